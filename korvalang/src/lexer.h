#pragma once
#include <string>

#include "token.h"

namespace kl {

/// Splits decoded source text into tokens; every line end and `:` becomes an
/// Eos token (text "\n" or ":"), and the list ends with an End token.
/// A character that starts no token (or an unterminated string) gives a Tok::Bad token
/// whose text is the error message; lexing goes on after it.
void Lex(const std::string& text, int file, Tokens& out);

std::string ToLower(const std::string& s);

}  // namespace kl

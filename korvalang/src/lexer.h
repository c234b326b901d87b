#pragma once
#include <string>

#include "token.h"

namespace kl {

/// Splits decoded source text into tokens; every line end and `:` becomes an
/// Eos token (text "\n" or ":"), and the list ends with an End token.
/// Returns false and fills `error`/`errorLine` on a character that starts no token.
bool Lex(const std::string& text, int file, Tokens& out, std::string& error, int& errorLine);

std::string ToLower(const std::string& s);

}  // namespace kl

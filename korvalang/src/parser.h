#pragma once
#include <functional>

#include "ast.h"
#include "diagnostics.h"
#include "source_table.h"
#include "token.h"

namespace kl {

/// Appends the tokens of the next statement to its argument; after the last, the End token,
/// and returns false.
using TokenSource = std::function<bool(Tokens&)>;

/// Builds the syntax tree from the preprocessed statement stream, which it pulls as it
/// goes. Recovers at the next statement after an error, so one pass reports as many errors
/// as it can. Returns false when any error was reported.
/// Parses the whole program into `ast`. `between`, when given, is called before each statement
/// of the main code is read and once at the end: whatever came since its last call is there.
bool Parse(const TokenSource& source, const SourceTable& table, Ast& ast, Diagnostics& diags,
           const std::function<void()>& between = {});

}  // namespace kl

#pragma once
#include "ast.h"
#include "diagnostics.h"
#include "source_table.h"
#include "token.h"

namespace kl {

/// Builds the syntax tree from the preprocessed statement stream. Recovers at the
/// next statement after an error, so one pass reports as many errors as it can.
/// Returns false when any error was reported.
bool Parse(const Tokens& tokens, const SourceTable& table, Ast& ast, Diagnostics& diags);

}  // namespace kl

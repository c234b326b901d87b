#pragma once
#include "diagnostics.h"
#include "program.h"

namespace kl {

/// Resolves every name of the parsed program to a slot, procedure, field or
/// library function, types every expression (inserting conversions) and reports
/// every error it finds with its place. Returns false when any error was found.
bool Check(Program& program, Diagnostics& diags);

}  // namespace kl

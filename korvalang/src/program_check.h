#pragma once
#include "program.h"

namespace kl {

/// Whether a program read from an image can run without reading or writing outside its own
/// tables: every node has the operands its kind reads, every variable slot lies inside the
/// frame that runs it, every procedure, prototype, library function and structure named
/// exists, library functions get their lists, arrays and maps where they take one, and no
/// node contains itself or nests deeper than the compiler lets a program nest. The compiler's
/// own programs always pass; an image made by hand is refused instead of trusted.
bool ProgramHoldsTogether(const Program& program);

}  // namespace kl

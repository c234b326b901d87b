#pragma once
#include "program.h"

namespace kl {

/// Whether a program read from an image can run without reading or writing outside its own
/// tables: every node has the operands its kind reads, every variable slot lies inside the
/// frame that runs it, every procedure, prototype, library function and structure named
/// exists, library functions get their lists, arrays and maps where they take one, and no
/// node contains itself or nests deeper than the compiler lets a program nest. The compiler's
/// own programs always pass; an image made by hand is refused instead of trusted.
/// In a program loaded with bodies decoded on their first call, a body is checked when it is
/// decoded (ProcedureHoldsTogether) instead.
/// `ids`: the ids its nodes have, each kind from `first` to below `end`.
struct NodeIds {
  uint32_t firstExpr = 0, endExpr = 0, firstStmt = 0, endStmt = 0;
};
bool ProgramHoldsTogether(const Program& program, NodeIds ids);

/// The same for the body of `proc` just decoded, whose nodes, naming only each other, have the
/// ids `ids`.
bool ProcedureHoldsTogether(const Program& program, const ProcInfo& proc, NodeIds ids);

}  // namespace kl

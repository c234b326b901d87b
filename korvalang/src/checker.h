#pragma once
#include <memory>

#include "diagnostics.h"
#include "program.h"

namespace kl {

/// Resolves every name of the parsed program to a slot, procedure, field or
/// library function, types every expression (inserting conversions) and reports
/// every error it finds with its place. Returns false when any error was found.
bool Check(Program& program, Diagnostics& diags);

/// Gives the nodes from number `from` on what the interpreter reads first (their first two
/// operands) and their fused forms: the last step of a check, for the nodes it covers.
void FinishNodes(Ast& ast, size_t from);

/// Checks the main code one statement at a time while it is parsed, in the same order as
/// Check, with what is declared up to there. A procedure's body is checked at its definition's
/// place, so that it may be written at once (see CheckNew). Where that could come out
/// otherwise than a check of the whole program (a name declared further on, any error), Ok
/// turns false: the program must then be checked whole.
class StatementChecker {
 public:
  StatementChecker(Program& program, Diagnostics& diags);
  ~StatementChecker();
  StatementChecker(const StatementChecker&) = delete;
  StatementChecker& operator=(const StatementChecker&) = delete;

  /// Declares what was parsed since the last call, then checks `s`. True when `s` is a
  /// procedure's definition whose nodes nothing else refers to (a default value, a Static
  /// variable's initial value, a Restore of a label further on): its body may be written and freed.
  bool CheckNew(Stmt*& s);
  /// The procedure number that definition statement `s` defines.
  size_t ProcedureOf(const Stmt* s) const;
  bool Ok() const;
  /// Declares and checks what is left after the last statement (data); Ok.
  bool Finish();

 private:
  struct State;
  Program& program_;
  Diagnostics& diags_;
  std::unique_ptr<State> state_;
};

}  // namespace kl

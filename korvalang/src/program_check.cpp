#include "program_check.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "builtins.h"

namespace kl {
namespace {

// Wider than the compiler allows (blocks 256 deep, expressions 2000 high, doubled at most by
// the conversions the checker adds), far below what the interpreter's stack holds.
constexpr int kMaxBlockNesting = 1024;
constexpr int kMaxExpressionHeight = 8192;
constexpr int kMaxStructureNesting = 1024;
// A frame of this many slots is still a small allocation; no compiled program comes near it.
constexpr int kMaxSlots = 1 << 20;

bool IsVariable(const Expr* e) { return e->kind == ExprKind::Local || e->kind == ExprKind::Global; }
bool IsCall(const Expr* e) {
  return e->kind == ExprKind::CallProc || e->kind == ExprKind::CallPtr ||
         e->kind == ExprKind::CallBuiltin;
}
bool NamesCollection(const Expr* e) {
  return !e->args.empty() && e->args[0]->kind == ExprKind::CollectionRef;
}
bool InRange(int v, size_t limit) { return v >= 0 && static_cast<size_t>(v) < limit; }

// The operands of a library function call against its parameter codes (see Builtin): a list,
// array or map parameter gets a variable that holds one (whose kind the function checks when
// it runs), no other parameter does.
bool FitsLibraryFunction(const Expr& e) {
  if (!InRange(e.slot, Builtins().size())) return false;
  const char* params = Builtins()[static_cast<size_t>(e.slot)].params;
  size_t total = std::strlen(params), required = std::strcspn(params, "|");
  if (required < total) --total;
  if (e.args.size() < required || e.args.size() > total) return false;
  size_t k = 0;
  for (const char* c = params; *c && k < e.args.size(); ++c) {
    if (*c == '|') continue;
    bool takesCollection = *c == 'L' || *c == 'A' || *c == 'M';
    if (takesCollection != (e.args[k++]->kind == ExprKind::CollectionRef)) return false;
  }
  return true;
}

class ProgramCheck {
 public:
  ProgramCheck(const Program& p, NodeIds ids)
      : p_(p),
        firstExpr_(ids.firstExpr),
        firstStmt_(ids.firstStmt),
        exprCheckedFor_(ids.endExpr - ids.firstExpr, INT_MAX),
        exprHeight_(ids.endExpr - ids.firstExpr, 0),
        exprOpen_(ids.endExpr - ids.firstExpr, false),
        stmtCheckedFor_(ids.endStmt - ids.firstStmt, INT_MAX),
        stmtHeight_(ids.endStmt - ids.firstStmt, 0),
        stmtOpen_(ids.endStmt - ids.firstStmt, false) {}

  bool Run() {
    if (!LinesFit()) return false;
    if (p_.nGlobals < 0 || p_.nGlobals > kMaxSlots || !StructuresAreFinite()) return false;
    int globals = p_.nGlobals;
    if (!SlotsFit(p_.structGlobals, globals) || !SlotsFit(p_.staticStructs, globals)) return false;
    for (const auto& [slot, init] : p_.staticInits)
      if (!InRange(slot, static_cast<size_t>(globals)) || !init || !CheckExpr(init, globals))
        return false;
    // Data items are read in whatever frame runs Read: they may name no local.
    for (const DataValue& v : p_.data)
      if (!v.value || !CheckExpr(v.value, 0)) return false;
    for (const Stmt* s : p_.mainCollections)
      if (!s || (s->kind != StmtKind::NewList && s->kind != StmtKind::NewMap) ||
          !CheckStmt(s, globals, 0))
        return false;
    if (!CheckBlock(p_.ast.main, globals, 0)) return false;
    for (const ProcInfo& proc : p_.procs)
      if (!CheckProcedure(proc)) return false;
    return true;
  }

  bool Procedure(const ProcInfo& proc) { return proc.body && CheckProcedure(proc); }

 private:
  const Program& p_;
  size_t firstExpr_, firstStmt_;
  // Per node (by its id less the first one checked): the smallest frame it was found sound in
  // (INT_MAX: not yet), the height of the tree below it, and whether it is on the path being
  // checked (met again: a cycle).
  std::vector<int> exprCheckedFor_, exprHeight_;
  std::vector<bool> exprOpen_;
  std::vector<int> stmtCheckedFor_, stmtHeight_;
  std::vector<bool> stmtOpen_;

  size_t E(const Expr* e) const { return e->id - firstExpr_; }
  size_t S(const Stmt* s) const { return s->id - firstStmt_; }

  // One list of executable lines per file, each ascending: a run that counts lines finds a
  // statement's counter by searching its file's list.
  bool LinesFit() const {
    if (p_.executableLines.size() != p_.table.paths.size()) return false;
    return std::all_of(p_.executableLines.begin(), p_.executableLines.end(), [](const auto& f) {
      return std::adjacent_find(f.lines.begin(), f.lines.end(), std::greater_equal<int>()) ==
                 f.lines.end() &&
             (f.lines.empty() || f.lines.front() > 0);
    });
  }

  bool SlotsFit(const std::vector<std::pair<int, Type>>& slots, int frame) const {
    return std::all_of(slots.begin(), slots.end(), [&](const auto& slot) {
      return InRange(slot.first, static_cast<size_t>(frame));
    });
  }

  // A structure holding itself by value would be built for ever; structures nested deeper
  // than any program writes are refused too (they are built by recursion).
  bool StructuresAreFinite() const {
    std::vector<int> height(p_.structs.size(), 0);  // 0: not yet, -1: being measured
    auto measure = [&](auto& self, size_t k, int depth) -> bool {
      if (height[k] != 0) return height[k] > 0;
      if (depth > kMaxStructureNesting) return false;
      height[k] = -1;
      int h = 1;
      for (const FieldInfo& f : p_.structs[k].fields) {
        if (!f.type.IsStruct()) continue;
        auto inner = static_cast<size_t>(f.type.id);
        if (!self(self, inner, depth + 1)) return false;
        h = std::max(h, height[inner] + 1);
      }
      height[k] = h;
      return h <= kMaxStructureNesting;
    };
    for (size_t k = 0; k < p_.structs.size(); ++k)
      if (!measure(measure, k, 0)) return false;
    return true;
  }

  bool CheckProcedure(const ProcInfo& proc) {
    if (proc.nLocals < static_cast<int>(proc.sig.params.size()) || proc.nLocals > kMaxSlots ||
        !SlotsFit(proc.structLocals, proc.nLocals))
      return false;
    if (!proc.defined) return true;  // never called: calls and addresses check `defined`
    if (!proc.body) return p_.bodies != nullptr;  // checked when it is decoded
    if (proc.returnsAtOnce && (proc.body->empty() || proc.body->front()->exprs.empty()))
      return false;
    return CheckBlock(*proc.body, proc.nLocals, 0);
  }

  bool CheckBlock(const Block& b, int frame, int depth) {
    return std::all_of(b.begin(), b.end(),
                       [&](const Stmt* s) { return s && CheckStmt(s, frame, depth); });
  }

  bool CheckStmt(const Stmt* s, int frame, int depth) {
    if (stmtCheckedFor_[S(s)] <= frame) return depth + stmtHeight_[S(s)] <= kMaxBlockNesting;
    if (stmtOpen_[S(s)] || depth >= kMaxBlockNesting || !StmtShape(*s)) return false;
    stmtOpen_[S(s)] = true;
    int height = 1;
    for (const Block& b : s->blocks) {
      if (!CheckBlock(b, frame, depth + 1)) return false;
      for (const Stmt* inner : b) height = std::max(height, stmtHeight_[S(inner)] + 1);
    }
    stmtOpen_[S(s)] = false;
    stmtHeight_[S(s)] = height;
    stmtCheckedFor_[S(s)] = frame;
    return StmtOperandsFit(*s, frame);
  }

  bool StmtOperandsFit(const Stmt& s, int frame) {
    auto fits = [&](const Expr* e) { return CheckExpr(e, frame); };
    if (!std::all_of(s.exprs.begin(), s.exprs.end(), fits)) return false;
    for (const VarDecl& d : s.decls)
      if ((d.target && !fits(d.target)) || (d.init && !fits(d.init)) ||
          !std::all_of(d.dims.begin(), d.dims.end(), fits))
        return false;
    for (const auto& values : s.cases)
      for (const auto& [a, b] : values)
        if (!fits(a) || (b && !fits(b))) return false;
    return true;
  }

  // What the interpreter reads of a statement of each kind, without looking.
  static bool StmtShape(const Stmt& s) {
    size_t n = s.exprs.size(), blocks = s.blocks.size();
    if (std::count(s.exprs.begin(), s.exprs.end(), nullptr) > 0) return false;
    for (const VarDecl& d : s.decls)
      if (std::count(d.dims.begin(), d.dims.end(), nullptr) > 0) return false;
    for (const auto& values : s.cases)
      for (const auto& value : values)
        if (!value.first) return false;
    switch (s.kind) {
      case StmtKind::ExprStmt: return n >= 1 && IsCall(s.exprs[0]);
      case StmtKind::Assign: return n >= 2;
      case StmtKind::AssignInt:
      case StmtKind::AssignDouble:
      case StmtKind::AddInt:
      case StmtKind::SubInt:
      case StmtKind::AddDouble:
      case StmtKind::SubDouble: return n >= 2 && IsVariable(s.exprs[0]);
      case StmtKind::AppendString:
      case StmtKind::Debug: return n >= 1;
      case StmtKind::If: return blocks >= n;
      case StmtKind::Select: return n >= 1 && blocks >= s.cases.size() + (s.hasDefault ? 1 : 0);
      case StmtKind::ForInt: return n >= 3 && IsVariable(s.exprs[0]) && blocks >= 1;
      case StmtKind::For: return n >= 3 && blocks >= 1;
      case StmtKind::ForEach:
        return n >= 1 && s.exprs[0]->kind == ExprKind::CollectionRef && blocks >= 1;
      case StmtKind::While: return n >= 1 && blocks >= 1;
      case StmtKind::Repeat: return (s.untilForever || n >= 1) && blocks >= 1;
      case StmtKind::Dim:
      case StmtKind::ReDim:
        return std::all_of(s.decls.begin(), s.decls.end(),
                           [](const VarDecl& d) { return d.target && !d.dims.empty(); });
      case StmtKind::NewList:
      case StmtKind::NewMap: return !s.decls.empty() && s.decls[0].target;
      case StmtKind::Probe: return false;  // added to a run's tree, with its counters
      default: return true;
    }
  }

  // Walks the tree below `root` without recursion: a chain of operands may be long.
  bool CheckExpr(const Expr* root, int frame) {
    std::vector<std::pair<const Expr*, size_t>> path;  // a node and its next operand
    if (exprCheckedFor_[E(root)] > frame && !Open(root, frame, path)) return false;
    while (!path.empty()) {
      auto [e, next] = path.back();
      if (next < e->args.size()) {
        ++path.back().second;
        const Expr* a = e->args[next];
        if (exprCheckedFor_[E(a)] > frame && !Open(a, frame, path)) return false;
        continue;
      }
      int height = 1;
      for (const Expr* a : e->args) height = std::max(height, exprHeight_[E(a)] + 1);
      if (height > kMaxExpressionHeight) return false;
      exprHeight_[E(e)] = height;
      exprCheckedFor_[E(e)] = frame;
      exprOpen_[E(e)] = false;
      path.pop_back();
    }
    return true;
  }

  bool Open(const Expr* e, int frame, std::vector<std::pair<const Expr*, size_t>>& path) {
    if (exprOpen_[E(e)] || !ExprShape(*e, frame)) return false;
    exprOpen_[E(e)] = true;
    path.emplace_back(e, 0);
    return true;
  }

  // What the interpreter reads of a node of each kind, without looking: its operands, its
  // slot in the frame that runs it, the procedure or function it calls.
  bool ExprShape(const Expr& e, int frame) const {
    size_t n = e.args.size();
    auto local = [&] { return InRange(e.slot, static_cast<size_t>(frame)); };
    auto global = [&] { return InRange(e.slot, static_cast<size_t>(p_.nGlobals)); };
    auto divisor = [&] { return e.ival != 0 && e.ival != -1; };
    if (e.kind >= ExprKind::IAdd && e.kind <= ExprKind::SGe) return n >= 2;
    switch (e.kind) {
      case ExprKind::Local: return local();
      case ExprKind::Global: return global();
      case ExprKind::CollectionRef: return e.ival ? global() : local();
      case ExprKind::LAddK:
      case ExprKind::LSubK:
      case ExprKind::LEqK:
      case ExprKind::LNeK:
      case ExprKind::LLtK:
      case ExprKind::LGtK:
      case ExprKind::LLeK:
      case ExprKind::LGeK:
      case ExprKind::LMulK: return local();
      case ExprKind::LModK: return local() && divisor();
      case ExprKind::FAddLK:
      case ExprKind::FSubLK:
      case ExprKind::FMulLK:
      case ExprKind::FDivLK: return local();
      case ExprKind::FAddLL:
      case ExprKind::FSubLL:
      case ExprKind::FMulLL:
      case ExprKind::FDivLL: return local() && e.ival >= 0 && e.ival < frame;
      case ExprKind::IModK: return n >= 1 && divisor();
      case ExprKind::INeg:
      case ExprKind::FNeg:
      case ExprKind::IBitNot:
      case ExprKind::LNot:
      case ExprKind::ToInt:
      case ExprKind::ToFloat:
      case ExprKind::FieldAt: return n >= 1;
      case ExprKind::LAnd:
      case ExprKind::LOr:
      case ExprKind::LXor: return n >= 2;
      case ExprKind::ArrayElem:
      case ExprKind::ListCur:
      case ExprKind::MapElem: return NamesCollection(&e);
      case ExprKind::CallProc:
        return InRange(e.slot, p_.procs.size()) && p_.procs[static_cast<size_t>(e.slot)].defined &&
               n >= p_.procs[static_cast<size_t>(e.slot)].sig.params.size();
      case ExprKind::CallPtr:
        return n >= 1 && InRange(e.slot, p_.protos.size()) &&
               n >= 1 + p_.protos[static_cast<size_t>(e.slot)].sig.params.size();
      case ExprKind::CallBuiltin: return FitsLibraryFunction(e);
      default: return true;  // constants, and kinds the interpreter refuses when it meets them
    }
  }
};

}  // namespace

bool ProgramHoldsTogether(const Program& program, NodeIds ids) {
  return ProgramCheck(program, ids).Run();
}

bool ProcedureHoldsTogether(const Program& program, const ProcInfo& proc, NodeIds ids) {
  return ProgramCheck(program, ids).Procedure(proc);
}

}  // namespace kl

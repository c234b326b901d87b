/*
 * Checks a parsed program and rewrites its nodes in place: names become variable slots, procedure,
 * prototype or builtin numbers, each expression gets a type, and generic operators become typed
 * kinds such as IAdd or FAdd, with conversions inserted. Check declares every structure, prototype
 * and procedure first, then checks the main code, where each procedure body is checked at its own
 * statement, then runs Finish and FinishNodes. FinishNodes caches each node's first two arguments
 * as left and right and fuses common shapes. StatementChecker drives the same Checker one
 * main-code statement at a time; each CheckNew first declares whatever the parser added since.
 * Fail records a message and throws CheckError, which abandons only the current statement, Data
 * item or procedure-body statement.
 */
#include "checker.h"

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "builtins.h"

namespace kl {
namespace {

// A variable as the checker sees it: a slot in the globals or in the current procedure's frame,
// its type, and its collection kind.
struct Var {
  int slot = -1;
  bool global = false;
  Type type;
  // kScalar for a plain variable; otherwise the collection kind, which must match wherever the
  // name is used with parentheses.
  uint8_t coll = kScalar;
  bool visible = false;  // main-code variable visible inside procedures
};

// Thrown by Fail after the message is recorded. It is caught in CheckBlock, CheckMain and
// CheckData, so one bad statement does not stop the check of the rest.
struct CheckError {};

// One instance serves both a whole-program check and the statement-by-statement check. DeclareNew
// only takes AST entries past the counts it has already declared, so it can be called again as the
// tree grows.
class Checker {
 public:
  Checker(Program& p, Diagnostics& d) : p_(p), ast_(p.ast), diags_(d) {}

  // Everything is declared before any statement is checked, so a call may come before the
  // procedure's text.
  void Run() {
    DeclareNew();
    CheckBlock(ast_.main);
    Finish();
  }

  // What the tree declares beyond what was declared before: prototypes' names first (a field
  // may have a prototype's type), structures, prototypes' signatures, procedures.
  void DeclareNew() {
    // In statement mode the parser keeps appending to ast_.protos, so only entries past
    // protosDeclared_ are new.
    size_t protosFrom = protosDeclared_;
    for (size_t k = protosFrom; k < ast_.protos.size(); ++k) {
      const ProtoAst& pr = ast_.protos[k];
      if (protos_.count(pr.key)) {
        Error(pr.pos, "Prototype already declared: " + pr.text);
        continue;
      }
      // Prototype numbers follow declaration order. TypeOf turns a prototype name into {Int,
      // number}, so a pointer variable's Type.id is this number.
      protos_[pr.key] = static_cast<int>(p_.protos.size());
      p_.protos.push_back({pr.key, pr.text, {}});
    }
    protosDeclared_ = ast_.protos.size();
    // Structures come after prototype names, so a field can have a prototype type. Signatures come
    // after structures, so a parameter may have a structure type.
    DeclareStructures();
    // Grown to the new prototype count before the loop below indexes it by prototype number.
    protoSigs_.resize(p_.protos.size());
    for (size_t k = protosFrom; k < ast_.protos.size(); ++k) {
      const ProtoAst& pr = ast_.protos[k];
      protoSigs_[protos_[pr.key]] = SignatureOf(pr.params, pr.retTypeName, pr.pos);
      p_.protos[protos_[pr.key]].sig = protoSigs_[protos_[pr.key]];
    }
    DeclareProcedures();
  }

  // The main code's statement `s`, checked in its place.
  void CheckMain(Stmt*& s) {
    // A failing statement keeps its unchecked node and checking goes on; the message is already in
    // diags_.
    try {
      s = CheckStmt(s);
    } catch (const CheckError&) {}
  }

  void Finish() {
    // A label still missing now is an error, as in a check of the whole program.
    byStatement_ = false;
    // Restores deferred in statement mode are checked now that all Data labels are known.
    // byStatement_ is off, so a label still missing fails. The exchange empties laterRestores_,
    // and Kept no longer counts them.
    for (Stmt* s : std::exchange(laterRestores_, {})) CheckMain(s);
    CheckData();
    for (size_t k = 0; k < p_.procs.size(); ++k) {
      ProcInfo& info = p_.procs[k];
      // Only a procedure that was called, or had its address taken, must have a body; an unused
      // Declare is accepted.
      if (!info.defined && called_[k])
        Error(ast_.procs[firstDeclared_[k]].pos,
              "Procedure declared but not defined: " + *ast_.procs[firstDeclared_[k]].text);
      // A procedure with a section in p_.written gets no body pointer. Any other defined procedure
      // points at the body of the ProcAst recorded as its definition.
      bool written = !p_.written.Section(k).empty();
      if (info.defined) info.body = written ? nullptr : &ast_.procs[definedAt_[k]].body;
    }
  }

  // Whether checking statements as they are parsed came out as checking the whole program
  // would: no procedure declared later has a name that resolved to something else before, and
  // no call took the default value of a procedure not defined yet.
  bool SameAsWhole() const { return sameAsWhole_; }

  // Checks the main code one statement at a time (StatementChecker): a Restore of a label
  // not read yet is resolved at the end.
  void CheckByStatement() { byStatement_ = true; }

  // Nodes that the program refers to beyond their statement: Static variables' initial values
  // and Restore statements resolved at the end.
  size_t Kept() const { return p_.staticInits.size() + laterRestores_.size(); }

  // Whether the body of procedure statement `s`, just checked, may be written and its nodes
  // freed: it is that procedure's definition, and nothing kept refers to its nodes (a
  // parameter's default value, Kept).
  bool BodyStandsAlone(const Stmt* s, size_t keptBefore) const {
    // A Declare statement or a second body fails the definedAt_ test. Only the statement
    // DeclareProcedures recorded as the definition counts. A default value is excluded because
    // Arguments places the signature's default node into calls elsewhere. A rise in Kept means a
    // Static initial value or a deferred Restore in the body now refers to its nodes.
    if (s->kind != StmtKind::Procedure) return false;
    const ProcAst& pa = ast_.procs[s->index];
    auto it = procs_.find(pa.key);
    return it != procs_.end() && definedAt_[it->second] == static_cast<size_t>(s->index) &&
           std::ranges::none_of(pa.params, [](const ParamDecl& p) { return p.def; }) &&
           Kept() == keptBefore;
  }

  // The procedure number of definition statement `s`.
  size_t ProcedureOf(const Stmt* s) const { return procs_.at(ast_.procs[s->index].key); }

 private:
  Program& p_;
  Ast& ast_;
  Diagnostics& diags_;
  // Keyed by name key; the values are indices into p_.structs and p_.protos.
  std::map<std::string, int> structs_, protos_;
  // Keyed by the shared strings of the compile (Ast::names): one entry per procedure of a file
  // of tests.
  std::unordered_map<const std::string*, int> procs_;
  // Main-code scope, also holding Global and Shared variables. Collections are stored under name +
  // "()", so a scalar and an array may share a name.
  std::map<std::string, Var> mainVars_;
  // Scope of the procedure being checked. It is cleared on entry to and exit from a body. A Shared
  // entry is a copy of the main Var, with the same slot.
  std::map<std::string, Var> locals_;
  std::vector<bool> called_;           // per procedure
  std::vector<size_t> firstDeclared_;  // per procedure: its first ProcAst, for messages
  std::vector<size_t> definedAt_;      // per procedure: the ProcAst of its definition
  size_t protosDeclared_ = 0, structsDeclared_ = 0, procsDeclared_ = 0;  // ASTs declared
  // Names a call resolved to no procedure: a procedure declared later by such a name would
  // have made the call another, in a check of the whole program.
  std::unordered_set<const std::string*> notProcedures_;
  // Cleared by DeclareProcedures and ProcCall when the statement-by-statement result could differ
  // from a whole-program check.
  bool sameAsWhole_ = true;
  bool byStatement_ = false;
  // Restore statements whose label was not yet known while checking by statement; resolved in
  // Finish.
  std::vector<Stmt*> laterRestores_;
  // Per procedure: the signature calls are checked against, the first Declare's until a definition
  // replaces it. protoSigs_ holds the same per prototype.
  std::vector<FrontSignature> procSigs_, protoSigs_;
  // The procedure whose body is being checked, or null in the main code. FindVar, Declare, NewVar
  // and VariableKind all depend on it.
  ProcInfo* proc_ = nullptr;
  // EnableExplicit in force; Procedure saves and restores it around a body.
  bool explicit_ = false;
  // Depth of enclosing loops, used to validate Break and Continue and their level.
  int loops_ = 0;

  // Records the message without unwinding. It is used where checking can go on with a fallback
  // type.
  void Error(const Pos& p, const std::string& message) { diags_.Add(p_.table.At(p, message)); }
  [[noreturn]] void Fail(const Pos& p, const std::string& message) {
    Error(p, message);
    throw CheckError{};
  }

  // ---- Types ----

  Type TypeOf(const std::string& name, const Pos& pos, Type fallback) {
    // An empty name means no type was written, so the caller's fallback is used. Lookup order is
    // basic suffix, then structure, then prototype. An unknown name reports an error and returns
    // the fallback, so checking continues.
    if (name.empty()) return fallback;
    Type t;
    if (BasicTypeFromSuffix(name, t)) return t;
    if (auto it = structs_.find(name); it != structs_.end()) return {Base::Struct, it->second};
    if (auto it = protos_.find(name); it != protos_.end()) return {Base::Int, it->second};
    Error(pos, "Structure not found: " + name);
    return fallback;
  }

  Type VarType(const std::string& key, const std::string& typeName, const Pos& pos) {
    // A name ending in $ defaults to string and must stay one. For example, a$ written with an
    // integer type reports an error but keeps the integer type.
    Type t = TypeOf(typeName, pos, key.back() == '$' ? StringType() : IntType());
    if (key.back() == '$' && !t.IsString())
      Error(pos, "A name ending in $ must be a string: " + key);
    return t;
  }

  void DeclareStructures() {
    // Advanced before the loop, so a later DeclareNew never revisits these entries, even ones
    // skipped as duplicates.
    size_t from = structsDeclared_;
    structsDeclared_ = ast_.structs.size();
    for (size_t k = from; k < ast_.structs.size(); ++k) {
      const StructAst& s = ast_.structs[k];
      if (structs_.count(s.key)) {
        Error(s.pos, "Structure already declared: " + s.text);
        continue;
      }
      // `v.S` always names the basic type, so such a structure could never be used.
      if (Type basic; BasicTypeFromSuffix(s.key, basic))
        Error(s.pos, "A structure cannot have the name of a basic type: " + s.text);
      structs_[s.key] = static_cast<int>(p_.structs.size());
      p_.structs.push_back({s.key, s.text, {}});
    }
    // Fields are typed in a second pass, after every structure of this batch has a number.
    for (size_t k = from; k < ast_.structs.size() && k < p_.structs.size(); ++k) {
      for (const FieldAst& f : ast_.structs[k].fields) {
        Type t = VarType(f.key, f.typeName, f.pos);
        // A field may only hold a structure with a smaller number, so no structure contains
        // itself, directly or through others. For example, structure 2 may hold structure 0 or 1,
        // but not 2 or 3; a refused field becomes an integer.
        if (t.IsStruct() && t.id >= static_cast<int>(k)) {
          Error(f.pos, "A structure field must use a structure declared before: " + f.text);
          t = IntType();
        }
        p_.structs[k].fields.push_back({f.key, f.text, t});
      }
    }
  }

  // The return type defaults to integer. A structure is refused as a return value and as a
  // by-value parameter, but allowed as a collection parameter.
  FrontSignature SignatureOf(const std::vector<ParamDecl>& params, const std::string& retName,
                             const Pos& pos) {
    FrontSignature sig;
    sig.ret = TypeOf(retName, pos, IntType());
    if (sig.ret.IsStruct()) {
      Error(pos, "A procedure cannot return a structure");
      sig.ret = IntType();
    }
    for (const ParamDecl& prm : params) {
      sig.params.push_back(VarType(prm.key, prm.typeName, prm.pos));
      sig.collections.push_back(static_cast<uint8_t>(prm.collection));
      if (sig.params.back().IsStruct() && !prm.collection)
        Error(prm.pos, "Structures cannot be passed by value: " + prm.text);
      // Default values are stored as unchecked parse nodes; Procedure checks them in procSigs_
      // when the body is checked.
      sig.defaults.push_back(prm.def);
    }
    return sig;
  }

  // Defaults are left out, so a Declare and its definition may differ in them.
  static bool SameSignature(const FrontSignature& a, const FrontSignature& b) {
    return a.ret == b.ret && a.params == b.params && a.collections == b.collections;
  }

  void DeclareProcedures() {
    for (size_t k = procsDeclared_; k < ast_.procs.size(); ++k) {
      const ProcAst& pa = ast_.procs[k];
      FrontSignature sig = SignatureOf(pa.params, *pa.retTypeName, pa.pos);
      auto it = procs_.find(pa.key);
      if (it == procs_.end()) {
        procs_[pa.key] = static_cast<int>(p_.procs.size());
        called_.push_back(false);
        definedAt_.push_back(0);
        // A call already failed to resolve this name as a procedure. A whole-program check would
        // have made that call go to this procedure, so the statement-by-statement result differs.
        if (notProcedures_.count(pa.key)) sameAsWhole_ = false;
        ProcInfo info;
        info.sig = sig;
        p_.procs.push_back(info);
        firstDeclared_.push_back(k);
        procSigs_.push_back(sig);
        it = procs_.find(pa.key);
      } else if (!SameSignature(procSigs_[it->second], sig)) {
        Error(pa.pos, "Declare does not match the procedure: " + *pa.text);
      }
      ProcInfo& info = p_.procs[it->second];
      if (pa.hasBody) {
        // A second body is reported, then replaces the first as the definition, because definedAt_
        // is overwritten.
        if (info.defined) Error(pa.pos, "Procedure already declared: " + *pa.text);
        info.defined = true;
        definedAt_[it->second] = k;
        info.sig = sig;  // the definition is what runs, even when a Declare disagreed
        procSigs_[it->second] = sig;
      }
    }
    procsDeclared_ = ast_.procs.size();
  }

  // ---- Variables ----

  Var* FindVar(const std::string& key) {
    // Inside a procedure, its locals are searched first, then only main variables marked visible.
    // The main code sees only mainVars_.
    if (proc_) {
      if (auto it = locals_.find(key); it != locals_.end()) return &it->second;
      if (auto it = mainVars_.find(key); it != mainVars_.end() && it->second.visible)
        return &it->second;
      return nullptr;
    }
    auto it = mainVars_.find(key);
    return it == mainVars_.end() ? nullptr : &it->second;
  }

  // Global slots count up in p_.nGlobals and local slots in the procedure's nLocals. A scalar
  // structure is also listed with its slot in structGlobals or structLocals. holdsObjects marks a
  // frame holding any structure or collection.
  Var NewVar(bool global, Type type, uint8_t coll) {
    Var v;
    v.global = global;
    v.type = type;
    v.coll = coll;
    if (global) {
      v.slot = p_.nGlobals++;
      if (type.IsStruct() && coll == kScalar) p_.structGlobals.push_back({v.slot, type});
    } else {
      v.slot = proc_->nLocals++;
      if (type.IsStruct() && coll == kScalar) proc_->structLocals.push_back({v.slot, type});
      if (type.IsStruct() || coll != kScalar) proc_->holdsObjects = true;
    }
    return v;
  }

  // Redeclaring in the same scope keeps the first slot. A different type or collection kind
  // reports an error but still returns the existing variable. visible can only turn on. In the
  // main code every new variable gets a global slot.
  Var& Declare(const std::string& key, const std::string& text, Type type, uint8_t coll,
               bool global, bool visible, const Pos& pos) {
    auto& scope = (proc_ && !global) ? locals_ : mainVars_;
    auto it = scope.find(key);
    if (it != scope.end()) {
      if (!(it->second.type == type) || it->second.coll != coll)
        Error(pos, "Variable already declared with another type: " + text);
      it->second.visible = it->second.visible || visible;
      return it->second;
    }
    Var v = NewVar(global || !proc_, type, coll);
    v.visible = visible;
    return scope[key] = v;
  }

  // The main code's frame is the globals: there its variables are locals, which the
  // interpreter reaches the fast way.
  ExprKind VariableKind(const Var& v) const {
    // For example, a main variable read in the main code is Local with its global slot; the same
    // variable read inside a procedure is Global.
    return v.global && proc_ ? ExprKind::Global : ExprKind::Local;
  }

  Expr* VarExpr(const Var& v, const Pos& pos) {
    Expr* e = ast_.NewExpr(VariableKind(v), pos);
    e->slot = v.slot;
    e->type = v.type;
    return e;
  }

  // Rewrites the parse node in place as a variable reference.
  Expr* AsVariable(Expr* e, const Var& v) {
    e->kind = VariableKind(v);
    e->slot = v.slot;
    e->type = v.type;
    return e;
  }

  // A plain name: an existing variable or a new one (unless EnableExplicit).
  Expr* NameRef(Expr* e) {
    // Scalars only: using a collection's name without parentheses fails. A type written on an
    // existing variable must equal its type.
    Var* v = FindVar(*Front(e)->name);
    Type declared =
        e->hasDeclType ? VarType(*Front(e)->name, ast_.DeclTypeName(e), Front(e)->pos) : Type{};
    if (v) {
      if (v->coll != kScalar)
        Fail(Front(e)->pos, "'" + Front(e)->Text() + "' is an array, list or map: write " +
                                Front(e)->Text() + "()");
      if (e->hasDeclType && !(declared == v->type))
        Fail(Front(e)->pos, "Variable already declared with another type: " + Front(e)->Text());
      return AsVariable(e, *v);
    }
    // Under EnableExplicit an unknown name fails instead of creating a variable.
    if (explicit_) Fail(Front(e)->pos, "Variable not declared: " + Front(e)->Text());
    // The new variable takes the written type or the type from its suffix. It is declared in the
    // current scope and is not visible to procedures.
    Type t = e->hasDeclType ? declared : VarType(*Front(e)->name, "", Front(e)->pos);
    return AsVariable(
        e, Declare(*Front(e)->name, Front(e)->Text(), t, kScalar, false, false, Front(e)->pos));
  }

  // ---- Statements ----

  void CheckBlock(Block& b) {
    // Each statement pointer is replaced by its checked form; a statement that fails keeps its
    // unchecked node.
    for (Stmt*& s : b) {
      try {
        s = CheckStmt(s);
      } catch (const CheckError&) {}
    }
  }

  Stmt* CheckStmt(Stmt* s) {
    switch (s->kind) {
      case StmtKind::ExprStmt: ExprStatement(s); break;
      case StmtKind::Assign: return Assign(s);
      case StmtKind::If:
        // Conditions become integers before the branches are checked.
        for (Expr*& c : s->exprs) c = Condition(c);
        for (Block& b : s->blocks) CheckBlock(b);
        break;
      case StmtKind::Select: Select(s); break;
      case StmtKind::For: return ForLoop(s);
      case StmtKind::ForEach: ForEach(s); break;
      case StmtKind::While:
      case StmtKind::Repeat:
        // The conditions are checked outside the loop count; only the body is inside it.
        for (Expr*& c : s->exprs) c = Condition(c);
        ++loops_;
        CheckBlock(s->blocks[0]);
        --loops_;
        break;
      case StmtKind::Break:
      case StmtKind::Continue:
        // s->count is the number of loops to leave; it may not exceed the loops enclosing the
        // statement.
        if (loops_ == 0)
          Error(s->pos,
                std::string(s->kind == StmtKind::Break ? "Break" : "Continue") + " outside a loop");
        else if (s->count > loops_)
          Error(s->pos, "Break level larger than the number of loops");
        break;
      case StmtKind::Return:
        // The value is coerced to the return type of the procedure being checked.
        if (!s->exprs.empty())
          s->exprs[0] = Coerce(CheckExpr(s->exprs[0]), proc_->sig.ret, "ProcedureReturn");
        break;
      case StmtKind::End:
        // The exit value of End is coerced to an integer.
        if (!s->exprs.empty()) s->exprs[0] = Coerce(CheckExpr(s->exprs[0]), IntType(), "End");
        break;
      case StmtKind::Define:
      case StmtKind::Global:
      case StmtKind::Protected:
      case StmtKind::Static:
      case StmtKind::Shared: Declaration(s); break;
      case StmtKind::Dim:
      case StmtKind::ReDim: Dim(s); break;
      case StmtKind::NewList:
      case StmtKind::NewMap: NewCollection(s); break;
      case StmtKind::Restore: {
        auto it = ast_.dataLabels.find(*s->word);
        // In a whole-program check every label is already known, so a missing one fails at once.
        if (it == ast_.dataLabels.end() && byStatement_) {
          laterRestores_.push_back(s);  // a data section often comes at the end
          break;
        }
        if (it == ast_.dataLabels.end()) Fail(s->pos, "Label not found: " + *s->word);
        // The statement keeps the label's position in the data for the later stages.
        s->index = static_cast<int>(it->second);
        break;
      }
      case StmtKind::Read: Read(s); break;
      case StmtKind::Debug:
        s->exprs[0] = CheckExpr(s->exprs[0]);
        // A call returning nothing, or a structure, has no value to print.
        if (s->exprs[0]->type.base == Base::Void || s->exprs[0]->type.IsStruct())
          Fail(s->pos, "Debug needs a value");
        break;
      case StmtKind::EnableExplicit: explicit_ = true; break;
      case StmtKind::DisableExplicit: explicit_ = false; break;
      case StmtKind::Procedure: Procedure(s); break;
      default: break;
    }
    return s;
  }

  // statement = true lets a builtin returning nothing stand here. Any expression that is not a
  // call is refused as a statement.
  void ExprStatement(Stmt* s) {
    Expr* e = CheckExpr(s->exprs[0], true);
    if (e->kind != ExprKind::CallProc && e->kind != ExprKind::CallPtr &&
        e->kind != ExprKind::CallBuiltin)
      Fail(s->pos, "Syntax error: a statement cannot be only a value");
    s->exprs[0] = e;
  }

  bool IsLvalue(const Expr* e) const {
    return e->kind == ExprKind::Local || e->kind == ExprKind::Global ||
           e->kind == ExprKind::FieldAt || e->kind == ExprKind::ArrayElem ||
           e->kind == ExprKind::ListCur || e->kind == ExprKind::MapElem;
  }

  Expr* Lvalue(Expr* e) {
    Expr* r = CheckExpr(e);
    if (!IsLvalue(r)) Fail(Front(e)->pos, "A variable, field or element is expected");
    return r;
  }

  // Matches plain variables only: both Local or both Global, with the same slot. Fields and
  // elements never match.
  static bool SameVar(const Expr* a, const Expr* b) {
    return (a->kind == ExprKind::Local || a->kind == ExprKind::Global) && a->kind == b->kind &&
           a->slot == b->slot;
  }

  Stmt* Assign(Stmt* s) {
    Expr* target = Lvalue(s->exprs[0]);
    if (target->type.IsStruct()) Fail(s->pos, "Structures cannot be assigned as a whole");
    // Coerce inserts an int/float conversion if needed and fails on a string/number mismatch.
    Expr* value = Coerce(CheckExpr(s->exprs[1]), target->type, "assignment");
    ast_.SetExprs(s, {target, value});
    // Plain integer and double variables get their own statement kinds; every other target keeps
    // the generic Assign. UpdateInPlace only acts on these two kinds.
    if ((target->kind == ExprKind::Local || target->kind == ExprKind::Global) &&
        target->type.base == Base::Int)
      s->kind = StmtKind::AssignInt;
    if ((target->kind == ExprKind::Local || target->kind == ExprKind::Global) &&
        target->type.base == Base::Double)
      s->kind = StmtKind::AssignDouble;
    UpdateInPlace(s, target, value);
    // s$ = s$ + a + b appends in place instead of copying the whole string.
    std::vector<Expr*> parts;
    // Unwinds the left-leaning SConcat chain. For s$ = s$ + a + b, the value is ((s$ + a) + b),
    // giving parts [a, b] and left s$.
    Expr* left = value;
    while (left->kind == ExprKind::SConcat) {
      parts.insert(parts.begin(), left->args[1]);
      left = left->args[0];
    }
    // This needs at least one concatenation, with the target itself leftmost. The statement
    // becomes AppendString with exprs [s$, a, b].
    if (!parts.empty() && SameVar(left, target)) {
      s->kind = StmtKind::AppendString;
      parts.insert(parts.begin(), target);
      ast_.SetExprs(s, parts);
    }
    return s;
  }

  // x = x + e and x = x - e on an integer or double variable read x once and store once.
  void UpdateInPlace(Stmt* s, Expr* target, Expr* value) {
    static const std::map<ExprKind, StmtKind> updates = {{ExprKind::IAdd, StmtKind::AddInt},
                                                         {ExprKind::ISub, StmtKind::SubInt},
                                                         {ExprKind::FAdd, StmtKind::AddDouble},
                                                         {ExprKind::FSub, StmtKind::SubDouble}};
    auto it = updates.find(value->kind);
    // Only x = x + e matches, not x = e + x: the target must be the left operand.
    if (it == updates.end() || !SameVar(value->args[0], target)) return;
    if (s->kind != StmtKind::AssignInt && s->kind != StmtKind::AssignDouble) return;
    s->kind = it->second;
    // For example, i = i + 1 becomes AddInt with exprs [i, 1].
    ast_.SetExprs(s, {target, value->args[1]});
  }

  void Select(Stmt* s) {
    Expr* subject = CheckExpr(s->exprs[0]);
    if (!subject->type.IsNumeric() && !subject->type.IsString())
      Fail(s->pos, "Select needs a number or a string");
    s->exprs[0] = subject;
    for (auto& values : s->cases)
      for (auto& [a, b] : values) {
        // Each Case value, and the upper end b of a range when there is one, is coerced to the
        // subject's type.
        a = Coerce(CheckExpr(a), subject->type, "Case");
        if (b) b = Coerce(CheckExpr(b), subject->type, "Case");
      }
    for (Block& b : s->blocks) CheckBlock(b);
  }

  // Accepts a literal, possibly negated or wrapped in ToFloat by Coerce, and fills both forms.
  // Step -2 gives i = -2 and d = -2.0; Step 0.5 gives d = 0.5 and i = 0, because the integer form
  // truncates.
  static bool ConstantStep(const Expr* e, int64_t& i, double& d) {
    if (e->kind == ExprKind::IntLit) {
      i = e->ival;
      d = static_cast<double>(i);
      return true;
    }
    if (e->kind == ExprKind::FloatLit) {
      d = e->fval;
      i = static_cast<int64_t>(d);
      return true;
    }
    if (e->kind == ExprKind::INeg || e->kind == ExprKind::FNeg) {
      if (!ConstantStep(e->args[0], i, d)) return false;
      i = -i;
      d = -d;
      return true;
    }
    if (e->kind == ExprKind::ToFloat) return ConstantStep(e->args[0], i, d);
    return false;
  }

  Stmt* ForLoop(Stmt* s) {
    Expr* var = Lvalue(s->exprs[0]);
    if (!var->type.IsNumeric()) Fail(s->pos, "For needs a numeric variable");
    s->exprs[0] = var;
    s->exprs[1] = Coerce(CheckExpr(s->exprs[1]), var->type, "For");
    s->exprs[2] = Coerce(CheckExpr(s->exprs[2]), var->type, "To");
    if (s->exprs.size() > 3) {
      Expr* step = CheckExpr(s->exprs[3]);
      // The step is only read as a constant, not coerced. Its value lives in s->step and s->fstep.
      if (!ConstantStep(step, s->step, s->fstep))
        Fail(Front(step)->pos, "Step needs a constant value");
      // Zero is tested on the double form.
      if (s->fstep == 0) Fail(Front(step)->pos, "Step cannot be 0");
      // The step expression is dropped from exprs once its value is stored.
      ast_.SetExprs(s, {s->exprs[0], s->exprs[1], s->exprs[2]});
    }
    // An integer plain variable as the counter gets the ForInt kind; fields, elements and floats
    // keep For.
    if (var->type.IsInt() && (var->kind == ExprKind::Local || var->kind == ExprKind::Global))
      s->kind = StmtKind::ForInt;
    ++loops_;
    CheckBlock(s->blocks[0]);
    --loops_;
    return s;
  }

  // Takes a name written with empty parentheses and finds the collection stored under name + "()".
  // With want set to kScalar, any collection kind is accepted. The node carries ival 1 for a
  // global collection and 0 for a local one, and the kind in `collection`.
  Expr* CollectionRef(Expr* e, uint8_t want) {
    if (e->kind != ExprKind::Call || !e->args.empty())
      Fail(Front(e)->pos, "A list, array or map is expected, written name()");
    Var* v = FindVar(*Front(e)->name + "()");
    if (!v || (want != kScalar && v->coll != want)) {
      const char* kind = want == kList    ? "List"
                         : want == kArray ? "Array"
                         : want == kMap   ? "Map"
                                          : "List or map";
      Fail(Front(e)->pos, std::string(kind) + " not found: " + Front(e)->Text() + "()");
    }
    Expr* r = VarExpr(*v, Front(e)->pos);
    r->kind = ExprKind::CollectionRef;
    r->ival = v->global ? 1 : 0;
    r->slot = v->slot;
    r->collection = v->coll;
    return r;
  }

  void ForEach(Stmt* s) {
    Expr* c = CollectionRef(s->exprs[0], kScalar);
    if (c->collection == kArray) Fail(s->pos, "ForEach needs a list or a map");
    s->exprs[0] = c;
    ++loops_;
    CheckBlock(s->blocks[0]);
    --loops_;
  }

  // Each declared name gets a Var in the scope its statement kind calls for, and the declaration
  // records the target expression for the later stages.
  void Declaration(Stmt* s) {
    for (VarDecl& d : s->decls) {
      // A type written on the name overrides the statement's type.
      Type t = VarType(d.key, d.typeName.empty() ? *s->typeName : d.typeName, d.pos);
      Var* v = nullptr;
      switch (s->kind) {
        // Define declares in the current scope, not visible to procedures; Global declares in the
        // main scope, visible to them.
        case StmtKind::Define: v = &Declare(d.key, d.text, t, kScalar, false, false, d.pos); break;
        case StmtKind::Global: v = &Declare(d.key, d.text, t, kScalar, true, true, d.pos); break;
        // Protected always makes a fresh local slot. Because locals are searched first, it hides a
        // visible main variable of that name.
        case StmtKind::Protected: {
          Var nv = NewVar(false, t, kScalar);
          v = &(locals_[d.key] = nv);
          break;
        }
        // Static gets a global slot, so its value persists across calls, but it is named only in
        // this procedure's locals.
        case StmtKind::Static: {
          Var nv = NewVar(true, t, kScalar);
          // NewVar listed this structure in structGlobals; it is moved to staticStructs instead.
          if (t.IsStruct()) {
            p_.structGlobals.pop_back();
            p_.staticStructs.push_back({nv.slot, t});
          }
          v = &(locals_[d.key] = nv);
          break;
        }
        case StmtKind::Shared: Shared(d); continue;
        default: break;
      }
      Expr* target = VarExpr(*v, d.pos);
      if (d.init && s->kind == StmtKind::Static) {
        Expr* init = Coerce(CheckExpr(d.init), t, "Static");
        // A float literal given to an integer Static is replaced by an integer literal holding
        // RoundToInt of its value.
        if (init->kind == ExprKind::ToInt && init->args[0]->kind == ExprKind::FloatLit) {
          init->args[0]->kind = ExprKind::IntLit;
          init->args[0]->ival = RoundToInt(init->args[0]->fval);
          init->args[0]->type = IntType();
          init = init->args[0];
        }
        // Only literals, or a ToFloat left by Coerce, are accepted as a Static initial value.
        if (init->kind != ExprKind::IntLit && init->kind != ExprKind::FloatLit &&
            init->kind != ExprKind::StrLit && init->kind != ExprKind::ToFloat)
          Fail(d.pos, "A Static variable needs a constant initial value");
        // Stored once before the program starts: give the value the variable's width now.
        if (init->kind == ExprKind::IntLit) init->ival = WrapInt(t.base, init->ival);
        // Narrowed to float precision now, matching a variable of type Float.
        if (init->kind == ExprKind::FloatLit && t.base == Base::Float)
          init->fval = static_cast<float>(init->fval);
        p_.staticInits.push_back({v->slot, init});
        // The value now lives only in p_.staticInits, with the variable's slot.
        d.init = nullptr;
      } else if (d.init) {
        // Other declarations keep their initial value on the statement, coerced to the declared
        // type.
        if (t.IsStruct()) Fail(d.pos, "Structures cannot be assigned as a whole");
        d.init = Coerce(CheckExpr(d.init), t, "initial value");
      }
      d.target = target;
    }
  }

  // Links a procedure-local name to the main variable of that name. A missing scalar is created in
  // the main scope as a global; a missing array fails. The copy in locals_ holds the same slot, so
  // both names reach the same storage.
  void Shared(VarDecl& d) {
    std::string key = d.isArray ? d.key + "()" : d.key;
    auto it = mainVars_.find(key);
    if (it == mainVars_.end()) {
      if (d.isArray) Fail(d.pos, "Array, list or map not found: " + d.text + "()");
      Var v = NewVar(true, VarType(d.key, d.typeName, d.pos), kScalar);
      it = mainVars_.emplace(key, v).first;
    }
    locals_[key] = it->second;
  }

  // In the main code, or with Global or Static, a collection gets a global slot.
  bool CollectionGlobal(const Stmt* s) const {
    return !proc_ || *s->word == "global" || *s->word == "static";
  }

  void Dim(Stmt* s) {
    for (VarDecl& d : s->decls) {
      Type elem = VarType(d.key, d.typeName, d.pos);
      std::string key = d.key + "()";
      Var* v = FindVar(key);
      // ReDim needs an existing array; it keeps that array's slot.
      if (s->kind == StmtKind::ReDim) {
        if (!v || v->coll != kArray) Fail(d.pos, "Array not found: " + d.text + "()");
      } else if (!v || *s->word == "protected") {
        bool global = CollectionGlobal(s);
        Var nv = NewVar(global, elem, kArray);
        nv.visible = *s->word == "global";
        // Kept in the procedure's locals when it is local or Static (a static array is global but
        // named only inside), otherwise in mainVars_.
        v = &((proc_ && !global) || (proc_ && *s->word == "static") ? locals_[key]
                                                                    : mainVars_[key]);
        *v = nv;
      } else if (!(v->type == elem) && !d.typeName.empty()) {
        Fail(d.pos, "Array already declared with another type: " + d.text);
      }
      // Each dimension is coerced to an integer.
      for (Expr*& e : d.dims) e = Coerce(CheckExpr(e), IntType(), "Dim");
      d.target = VarExpr(*v, d.pos);
    }
  }

  void NewCollection(Stmt* s) {
    VarDecl& d = s->decls[0];
    Type elem = VarType(d.key, d.typeName, d.pos);
    uint8_t coll = s->kind == StmtKind::NewList ? kList : kMap;
    std::string key = d.key + "()";
    Var* v = FindVar(key);
    if (!v || *s->word == "protected") {
      bool global = CollectionGlobal(s);
      Var nv = NewVar(global, elem, coll);
      nv.visible = *s->word == "global";
      v = &((proc_ && !global) || (proc_ && *s->word == "static") ? locals_[key] : mainVars_[key]);
      *v = nv;
    } else if (v->coll != coll || !(v->type == elem)) {
      Fail(d.pos, "Already declared with another type: " + d.text + "()");
    }
    d.target = VarExpr(*v, d.pos);
    // Main-code lists and maps are also collected in p_.mainCollections.
    if (!proc_) p_.mainCollections.push_back(s);
  }

  void Read(Stmt* s) {
    for (Expr*& e : s->exprs) {
      // Read.d v creates an undeclared v with the type read.
      if (e->kind == ExprKind::Name && !e->hasDeclType && !s->typeName->empty() &&
          !FindVar(*Front(e)->name)) {
        // Only for a plain name with no variable yet and no type of its own.
        ast_.SetDeclTypeName(e, s->typeName);
      }
      e = Lvalue(e);
      if (e->type.IsStruct()) Fail(Front(e)->pos, "Read needs a number or string variable");
      if (!s->typeName->empty()) {
        Type t = TypeOf(*s->typeName, s->pos, IntType());
        // Only string versus number must agree between the Read type and the variable.
        if (t.IsString() != e->type.IsString())
          Fail(Front(e)->pos, "Read type does not match the variable");
      }
    }
  }

  void Procedure(Stmt* s) {
    ProcAst& pa = ast_.procs[s->index];
    ProcInfo& info = p_.procs[procs_[pa.key]];
    std::vector<Expr*>& defaults = procSigs_[procs_[pa.key]].defaults;
    // A body is checked only at its defining statement. A Declare statement, a replaced body, or a
    // definition whose parameter count differs from the stored signature is skipped.
    if (definedAt_[procs_[pa.key]] != static_cast<size_t>(s->index) ||
        info.sig.params.size() != pa.params.size())
      return;
    proc_ = &info;
    // Each body starts with empty locals, so nothing declared in an earlier procedure is visible.
    locals_.clear();
    bool savedExplicit = explicit_;
    for (size_t k = 0; k < pa.params.size(); ++k) {
      const ParamDecl& prm = pa.params[k];
      Var v;
      // Parameters take the first local slots in order, before any local declared in the body.
      v.slot = proc_->nLocals++;
      v.type = info.sig.params[k];
      v.coll = static_cast<uint8_t>(prm.collection);
      // Collection parameters are stored under key + "()", like collections declared with Dim or
      // NewList.
      locals_[prm.collection ? prm.key + "()" : prm.key] = v;
      if (prm.collection) info.holdsObjects = true;
      // Defaults are checked in place in procSigs_, so later calls that use them get typed nodes.
      if (Expr* def = defaults[k]) defaults[k] = Coerce(CheckExpr(def), v.type, "default value");
    }
    CheckBlock(pa.body);
    // Set when the body is a single ProcedureReturn with a value.
    info.returnsAtOnce =
        pa.body.size() == 1 && pa.body[0]->kind == StmtKind::Return && !pa.body[0]->exprs.empty();
    // An EnableExplicit inside the body does not carry over to the main code.
    explicit_ = savedExplicit;
    proc_ = nullptr;
    locals_.clear();
  }

  // Literals, procedure addresses and Chr() joined by operators: what a data
  // table may hold ("a" + Chr(34) + "b" writes a quote).
  static bool IsConstant(const Expr* e) {
    switch (e->kind) {
      case ExprKind::IntLit:
      case ExprKind::FloatLit:
      case ExprKind::StrLit:
      case ExprKind::ProcAddress: return true;
      case ExprKind::Local:
      case ExprKind::Global:
      case ExprKind::FieldAt:
      case ExprKind::ArrayElem:
      case ExprKind::ListCur:
      case ExprKind::MapElem:
      case ExprKind::CollectionRef:
      case ExprKind::CallProc:
      case ExprKind::CallPtr: return false;
      case ExprKind::CallBuiltin:
        // Among builtins only Chr may appear, and its argument must itself be constant.
        if (std::string(Builtins()[static_cast<size_t>(e->slot)].name) != "chr") return false;
        break;
      default: break;
    }
    // A node not listed above is constant only when all its operands are constant.
    for (const Expr* a : e->args)
      if (!IsConstant(a)) return false;
    return true;
  }

  void CheckData() {
    for (DataItem& item : ast_.data) {
      try {
        Type t = TypeOf(*item.typeName, item.pos, IntType());
        if (t.IsStruct()) Fail(item.pos, "Data needs a number or string type");
        // The value is coerced to the item's type before the constant test, so a ToFloat wrapper
        // may be added.
        Expr* v = Coerce(CheckExpr(item.value), t, "Data");
        if (!IsConstant(v)) Fail(item.pos, "Data needs constant values");
        p_.data.push_back({t, v});
      } catch (const CheckError&) {}
    }
  }

  // ---- Expressions ----

  Expr* Coerce(Expr* e, Type to, const char* what) {
    Type from = e->type;
    if (to.IsString() != from.IsString() || from.base == Base::Void || from.IsStruct() ||
        to.IsStruct()) {
      if (from.base == Base::Void) Fail(Front(e)->pos, "This call does not return a value");
      if (to.IsString())
        Fail(Front(e)->pos,
             std::string("A string is expected (") + what + "); use Str() for numbers");
      Fail(Front(e)->pos, std::string("A number is expected (") + what + ")");
    }
    if (to.IsFloat() && from.IsInt()) return Convert(e, ExprKind::ToFloat, to);
    if (to.IsInt() && from.IsFloat()) return Convert(e, ExprKind::ToInt, to);
    return e;
  }

  // An integer literal becomes a float literal in place, so 3 becomes 3.0. Anything else is
  // wrapped in a new node, typed Double or Int whatever the width of `to`.
  Expr* Convert(Expr* e, ExprKind kind, Type to) {
    if (kind == ExprKind::ToFloat && e->kind == ExprKind::IntLit) {
      e->kind = ExprKind::FloatLit;
      e->fval = static_cast<double>(e->ival);
      e->type = to;
      return e;
    }
    Expr* c = ast_.NewExpr(kind, Front(e)->pos);
    ast_.SetArgs(c, {e});
    c->type = kind == ExprKind::ToFloat ? DoubleType() : IntType();
    return c;
  }

  // An integer is true when nonzero. A float becomes r <> 0.0 (FNe), so every condition comes out
  // an integer; strings and structures fail.
  Expr* Condition(Expr* e) {
    Expr* r = CheckExpr(e);
    if (r->type.IsInt()) return r;
    if (r->type.IsFloat()) {
      Expr* zero = ast_.NewExpr(ExprKind::FloatLit, Front(r)->pos);
      zero->type = DoubleType();
      return Typed(ExprKind::FNe, Front(r)->pos, {r, zero}, IntType());
    }
    Fail(Front(e)->pos, "A condition must be a number");
  }

  // The checked form of parse node `e`, in the same node: checking makes no second tree.
  Expr* Retyped(Expr* e, ExprKind kind, const std::vector<Expr*>& args, Type t) {
    e->kind = kind;
    ast_.SetArgs(e, args);
    e->type = t;
    return e;
  }

  // Unlike Retyped, makes a new node and leaves the parse node alone.
  Expr* Typed(ExprKind kind, const Pos& pos, const std::vector<Expr*>& args, Type t) {
    Expr* e = ast_.NewExpr(kind, pos);
    ast_.SetArgs(e, args);
    e->type = t;
    return e;
  }

  Expr* CheckExpr(Expr* e, bool statement = false) {
    switch (e->kind) {
      case ExprKind::IntLit: e->type = IntType(); return e;
      case ExprKind::FloatLit: e->type = DoubleType(); return e;
      case ExprKind::StrLit: e->type = StringType(); return e;
      // A ConstName reaching the checker is an unknown constant.
      case ExprKind::ConstName: Fail(Front(e)->pos, "Constant not found: " + Front(e)->Text());
      case ExprKind::Name: return NameRef(e);
      case ExprKind::Call: return Call(e, statement);
      case ExprKind::Field: return Field(e);
      case ExprKind::Unary: return Unary(e);
      case ExprKind::Binary: return Binary(e);
      case ExprKind::AddrOf: {
        auto it = procs_.find(Front(e)->name);
        if (it == procs_.end())
          Fail(Front(e)->pos, "Procedure not found: " + Front(e)->Text() + "()");
        // Taking a procedure's address counts as a call, so Finish requires the procedure to be
        // defined.
        called_[it->second] = true;
        e->kind = ExprKind::ProcAddress;
        e->slot = it->second;
        // Procedure n's address is kProcAddressBase + kProcAddressStep * n; procedure 2, for
        // example, gets the base plus two steps.
        e->ival = kProcAddressBase + kProcAddressStep * it->second;
        e->type = IntType();
        return e;
      }
      default: return e;
    }
  }

  Expr* Unary(Expr* e) {
    // Not works on a condition, so a float operand is first compared with 0.0.
    if (*Front(e)->name == "not")
      return Retyped(e, ExprKind::LNot, {Condition(e->args[0])}, IntType());
    Expr* a = CheckExpr(e->args[0]);
    if (!a->type.IsNumeric()) Fail(Front(e)->pos, "'" + *Front(e)->name + "' needs a number");
    if (*Front(e)->name == "~")
      return Retyped(e, ExprKind::IBitNot, {CoerceInt(a, "~")}, IntType());
    // A negated literal is folded into the literal. Integer negation goes through uint64_t, so the
    // most negative value wraps instead of overflowing.
    if (a->kind == ExprKind::IntLit) {
      a->ival = static_cast<int64_t>(0ULL - static_cast<uint64_t>(a->ival));
      return a;
    }
    if (a->kind == ExprKind::FloatLit) {
      a->fval = -a->fval;
      return a;
    }
    return a->type.IsFloat() ? Retyped(e, ExprKind::FNeg, {a}, DoubleType())
                             : Retyped(e, ExprKind::INeg, {a}, IntType());
  }

  // Only checks the type; it never converts.
  Expr* CoerceInt(Expr* a, const std::string& op) {
    if (!a->type.IsInt()) Fail(Front(a)->pos, "'" + op + "' needs integers");
    return a;
  }

  Expr* Binary(Expr* e) {
    const std::string& op = *Front(e)->name;
    // Logical operators take conditions on both sides and give an integer.
    if (op == "and" || op == "or" || op == "xor") {
      ExprKind k = op == "and" ? ExprKind::LAnd : op == "or" ? ExprKind::LOr : ExprKind::LXor;
      return Retyped(e, k, {Condition(e->args[0]), Condition(e->args[1])}, IntType());
    }
    Expr* a = CheckExpr(e->args[0]);
    Expr* b = CheckExpr(e->args[1]);
    bool cmp = op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
    // If either side is a string, both must be, and StringBinary picks the kind.
    if (a->type.IsString() || b->type.IsString()) return StringBinary(e, a, b, cmp);
    if (!a->type.IsNumeric() || !b->type.IsNumeric())
      Fail(Front(e)->pos, "'" + op + "' needs numbers");
    static const std::map<std::string, ExprKind> ints = {
        {"+", ExprKind::IAdd},  {"-", ExprKind::ISub}, {"*", ExprKind::IMul},
        {"/", ExprKind::IDiv},  {"%", ExprKind::IMod}, {"&", ExprKind::IAnd},
        {"|", ExprKind::IOr},   {"!", ExprKind::IXor}, {"<<", ExprKind::IShl},
        {">>", ExprKind::IShr}, {"=", ExprKind::IEq},  {"<>", ExprKind::INe},
        {"<", ExprKind::ILt},   {">", ExprKind::IGt},  {"<=", ExprKind::ILe},
        {">=", ExprKind::IGe}};
    static const std::map<std::string, ExprKind> floats = {
        {"+", ExprKind::FAdd}, {"-", ExprKind::FSub}, {"*", ExprKind::FMul}, {"/", ExprKind::FDiv},
        {"=", ExprKind::FEq},  {"<>", ExprKind::FNe}, {"<", ExprKind::FLt},  {">", ExprKind::FGt},
        {"<=", ExprKind::FLe}, {">=", ExprKind::FGe}};
    // If either side is a float, both are converted to double, and comparisons give an integer.
    // The integer-only operators (%, &, |, !, <<, >>) fail with a float operand.
    if (a->type.IsFloat() || b->type.IsFloat()) {
      auto it = floats.find(op);
      if (it == floats.end()) Fail(Front(e)->pos, "'" + op + "' needs integers");
      return Retyped(e, it->second,
                     {Coerce(a, DoubleType(), op.c_str()), Coerce(b, DoubleType(), op.c_str())},
                     cmp ? IntType() : DoubleType());
    }
    return Retyped(e, ints.at(op), {a, b}, IntType());
  }

  // Only + and the six comparisons apply to strings; + gives a string, comparisons give an
  // integer.
  Expr* StringBinary(Expr* e, Expr* a, Expr* b, bool cmp) {
    const std::string& op = *Front(e)->name;
    if (!a->type.IsString() || !b->type.IsString())
      Fail(Front(e)->pos, op == "+" ? "A string cannot be joined with a number; use Str()"
                                    : "A string cannot be compared with a number");
    static const std::map<std::string, ExprKind> ops = {
        {"+", ExprKind::SConcat}, {"=", ExprKind::SEq}, {"<>", ExprKind::SNe},
        {"<", ExprKind::SLt},     {">", ExprKind::SGt}, {"<=", ExprKind::SLe},
        {">=", ExprKind::SGe}};
    auto it = ops.find(op);
    if (it == ops.end()) Fail(Front(e)->pos, "'" + op + "' cannot be used with strings");
    return Retyped(e, it->second, {a, b}, cmp ? IntType() : StringType());
  }

  Expr* Field(Expr* e) {
    Expr* base = CheckExpr(e->args[0]);
    if (!base->type.IsStruct())
      Fail(Front(e)->pos, "'\\" + Front(e)->Text() + "' needs a structure");
    // The base's Type.id is its structure number in p_.structs.
    const StructInfo& st = p_.structs[base->type.id];
    for (size_t k = 0; k < st.fields.size(); ++k) {
      if (st.fields[k].key != *Front(e)->name) continue;
      // With parentheses, the field holds a prototype value being called. A new FieldAt node
      // becomes the callee and e becomes the CallPtr; without parentheses, e itself becomes the
      // FieldAt.
      Expr* f = e->parens ? Typed(ExprKind::FieldAt, Front(e)->pos, {base}, st.fields[k].type)
                          : Retyped(e, ExprKind::FieldAt, {base}, st.fields[k].type);
      // slot is the field's index within its structure.
      f->slot = static_cast<int>(k);
      if (!e->parens) return f;
      std::vector<Expr*> args(e->args.begin() + 1, e->args.end());
      return PointerCall(e, f, args);
    }
    Fail(Front(e)->pos, "Structure field not found: " + Front(e)->Text() + " (in " + st.text + ")");
  }

  // Resolution order for name(...) is: a collection variable (name + "()"), a procedure, a scalar
  // variable with a prototype type called through it, then a builtin. So a collection hides a
  // procedure of the same name.
  Expr* Call(Expr* e, bool statement) {
    if (Var* v = FindVar(*Front(e)->name + "()")) return Element(e, *v);
    if (auto it = procs_.find(Front(e)->name); it != procs_.end()) return ProcCall(e, it->second);
    // Recorded before the remaining lookups, so a later procedure of this name clears
    // sameAsWhole_.
    notProcedures_.insert(Front(e)->name);
    // A type id of 0 or more on a non-structure scalar is a prototype number from TypeOf.
    if (Var* v = FindVar(*Front(e)->name); v && v->type.id >= 0 && !v->type.IsStruct())
      return PointerCall(e, VarExpr(*v, Front(e)->pos), e->args.span());
    int b = FindBuiltin(*Front(e)->name);
    if (b >= 0) return BuiltinCall(e, b, statement);
    static const std::set<std::string> outside = {
        "createthread",     "waitthread",    "killthread",        "isthread",    "callfunction",
        "callfunctionfast", "callcfunction", "callcfunctionfast", "openlibrary", "createmutex"};
    // These names are recognised only to give a clearer message than "not found".
    if (outside.count(*Front(e)->name))
      Fail(Front(e)->pos,
           Front(e)->Text() +
               " is not supported (threads and imported functions are outside the language)");
    Fail(Front(e)->pos, "Procedure, array, list or map not found: " + Front(e)->Text() + "()");
  }

  // A list is read as name(), its current element. A map is read as name() or name(key$). An array
  // needs one or more integer indices. The collection node carries ival 1 when global, as in
  // CollectionRef.
  Expr* Element(Expr* e, const Var& v) {
    Expr* base = VarExpr(v, Front(e)->pos);
    base->kind = ExprKind::CollectionRef;
    base->ival = v.global ? 1 : 0;
    if (v.coll == kList) {
      if (!e->args.empty())
        Fail(Front(e)->pos, "A list element is written " + Front(e)->Text() + "()");
      return Retyped(e, ExprKind::ListCur, {base}, v.type);
    }
    if (v.coll == kMap) {
      if (e->args.size() > 1)
        Fail(Front(e)->pos, "A map element is written " + Front(e)->Text() + "(key$)");
      if (e->args.empty()) return Retyped(e, ExprKind::MapElem, {base}, v.type);
      return Retyped(e, ExprKind::MapElem,
                     {base, Coerce(CheckExpr(e->args[0]), StringType(), "map key")}, v.type);
    }
    if (e->args.empty())
      Fail(Front(e)->pos, "An array element needs an index: " + Front(e)->Text() + "(i)");
    std::vector<Expr*> args = {base};
    for (Expr* a : e->args) args.push_back(Coerce(CheckExpr(a), IntType(), "array index"));
    return Retyped(e, ExprKind::ArrayElem, args, v.type);
  }

  // Builds the argument list for a signature. A collection parameter needs a collection of the
  // same kind and element type. Any other parameter takes the given value, or the signature's
  // default node itself, coerced to the parameter type. For P(a, b = 5), the call P(1) gives [1,
  // 5].
  std::vector<Expr*> Arguments(Expr* e, std::span<Expr* const> given, const FrontSignature& sig,
                               const std::string& name) {
    if (given.size() > sig.params.size())
      Fail(Front(e)->pos, "Too many parameters for " + name + "()");
    std::vector<Expr*> out;
    for (size_t k = 0; k < sig.params.size(); ++k) {
      if (sig.collections[k]) {
        if (k >= given.size()) Fail(Front(e)->pos, "Missing parameter for " + name + "()");
        Expr* c = CollectionRef(given[k], sig.collections[k]);
        if (!(c->type == sig.params[k]))
          Fail(Front(given[k])->pos,
               "The element type does not match the parameter of " + name + "()");
        out.push_back(c);
        continue;
      }
      Expr* a = k < given.size() ? CheckExpr(given[k]) : sig.defaults[k];
      // A parameter not given and without a default fails.
      if (!a)
        Fail(Front(e)->pos, "Missing parameter for " + name +
                                "(): " + std::to_string(sig.params.size()) + " expected");
      out.push_back(Coerce(a, sig.params[k], (name + "()").c_str()));
    }
    return out;
  }

  Expr* ProcCall(Expr* e, int index) {
    const ProcInfo& info = p_.procs[index];
    const ProcAst& declared = ast_.procs[firstDeclared_[index]];
    called_[index] = true;
    // Such a call fills in defaults from a Declare, which a later definition may replace, so the
    // statement-by-statement result could differ.
    if (!info.defined && e->args.size() < procSigs_[index].params.size()) sameAsWhole_ = false;
    // Arguments follow procSigs_, while the result type comes from info.sig, the definition's once
    // one has been declared.
    Expr* c = Retyped(e, ExprKind::CallProc,
                      Arguments(e, e->args.span(), procSigs_[index], *declared.text), info.sig.ret);
    c->slot = index;
    return c;
  }

  // The callee must be a prototype-typed integer. The node's args are [callee, arguments...], and
  // its slot is the prototype number.
  Expr* PointerCall(Expr* e, Expr* callee, std::span<Expr* const> given) {
    if (callee->type.id < 0 || callee->type.IsStruct())
      Fail(Front(e)->pos, "'" + Front(e)->Text() + "' is not a prototype");
    const ProtoInfo& pr = p_.protos[callee->type.id];
    std::vector<Expr*> args = {callee};
    for (Expr* a : Arguments(e, given, protoSigs_[callee->type.id], Front(e)->Text()))
      args.push_back(a);
    Expr* c = Retyped(e, ExprKind::CallPtr, args, pr.sig.ret);
    c->slot = callee->type.id;
    return c;
  }

  // b.params is a string of parameter codes, and '|' starts the optional ones. Bit k of `floats`
  // is set when the k-th argument, coded 'n', is a float; a builtin returning 'n' then returns a
  // double. For params "n|n" with args (2, 1.5), floats is 0b10 and the result is a double.
  Expr* BuiltinCall(Expr* e, int index, bool statement) {
    const Builtin& b = Builtins()[index];
    std::vector<Expr*> args;
    uint64_t floats = 0;
    size_t k = 0;
    bool optional = false;
    for (const char* c = b.params; *c; ++c) {
      if (*c == '|') {
        optional = true;
        continue;
      }
      // A missing mandatory parameter fails; a missing optional one ends the list.
      if (k >= e->args.size()) {
        if (!optional) Fail(Front(e)->pos, "Missing parameter for " + Front(e)->Text() + "()");
        break;
      }
      args.push_back(BuiltinArg(e->args[k], *c, Front(e)->Text()));
      if (*c == 'n' && args.back()->type.IsFloat()) floats |= 1ULL << k;
      ++k;
    }
    if (k < e->args.size())
      Fail(Front(e)->pos, "Too many parameters for " + Front(e)->Text() + "()");
    Type ret = b.ret == 's'             ? StringType()
               : b.ret == 'd'           ? DoubleType()
               : b.ret == 'v'           ? VoidType()
               : b.ret == 'n' && floats ? DoubleType()
                                        : IntType();
    // A builtin returning nothing is allowed only as a statement.
    if (ret.base == Base::Void && !statement)
      Fail(Front(e)->pos, Front(e)->Text() + "() does not return a value");
    Expr* c = Retyped(e, ExprKind::CallBuiltin, args, ret);
    c->slot = index;
    // The float mask is kept in ival for the later stages.
    c->ival = static_cast<int64_t>(floats);
    return c;
  }

  // The codes are i, d and s (coerced), and L, A, M and C (a list, array, map or any collection).
  // Any other code accepts any number unconverted.
  Expr* BuiltinArg(Expr* a, char code, const std::string& name) {
    switch (code) {
      case 'i': return Coerce(CheckExpr(a), IntType(), (name + "()").c_str());
      case 'd': return Coerce(CheckExpr(a), DoubleType(), (name + "()").c_str());
      case 's': return Coerce(CheckExpr(a), StringType(), (name + "()").c_str());
      case 'L': return CollectionRef(a, kList);
      case 'A': return CollectionRef(a, kArray);
      case 'M': return CollectionRef(a, kMap);
      case 'C': return CollectionRef(a, kScalar);
      default: {
        Expr* r = CheckExpr(a);
        if (!r->type.IsNumeric()) Fail(Front(a)->pos, "A number is expected (" + name + "())");
        return r;
      }
    }
  }
};

// A float operation on a local and a constant or another local: read without a call.
void FuseFloat(Expr& e) {
  // For example, x * 2.0 with x a float local becomes FMulLK, with slot x and fval 2.0. x / y with
  // both float locals becomes FDivLL, with slot x and ival the slot of y.
  static const std::map<ExprKind, std::pair<ExprKind, ExprKind>> fused = {
      {ExprKind::FAdd, {ExprKind::FAddLK, ExprKind::FAddLL}},
      {ExprKind::FSub, {ExprKind::FSubLK, ExprKind::FSubLL}},
      {ExprKind::FMul, {ExprKind::FMulLK, ExprKind::FMulLL}},
      {ExprKind::FDiv, {ExprKind::FDivLK, ExprKind::FDivLL}}};
  auto it = fused.find(e.kind);
  if (it == fused.end() || e.left->kind != ExprKind::Local || !e.left->type.IsFloat()) return;
  if (e.right->kind == ExprKind::FloatLit) {
    e.kind = it->second.first;
    e.fval = e.right->fval;
  } else if (e.right->kind == ExprKind::Local && e.right->type.IsFloat()) {
    e.kind = it->second.second;
    e.ival = e.right->slot;
  } else {
    return;
  }
  e.slot = e.left->slot;
}

// Replaces common shapes by one node, saving dispatches in hot loops and calls.
void Fuse(Expr& e) {
  // Relies on left and right set by FinishNodes. The float fusion runs first; the integer cases
  // below need an integer left operand and an integer literal on the right.
  if (e.right && e.left->type.IsFloat()) FuseFloat(e);
  if (!e.right || e.right->kind != ExprKind::IntLit || !e.left->type.IsInt()) return;
  // x % k with a constant k other than 0 and -1 becomes LModK when x is a local, otherwise IModK,
  // with k in ival.
  if (e.kind == ExprKind::IMod && e.right->ival != 0 && e.right->ival != -1) {
    e.kind = e.left->kind == ExprKind::Local ? ExprKind::LModK : ExprKind::IModK;
    e.slot = e.left->slot;
    e.ival = e.right->ival;
    return;
  }
  // The remaining shapes need a local on the left. For example, i < 10 becomes LLtK with slot i
  // and ival 10.
  if (e.left->kind != ExprKind::Local) return;
  static const std::map<ExprKind, ExprKind> fused = {
      {ExprKind::IAdd, ExprKind::LAddK}, {ExprKind::ISub, ExprKind::LSubK},
      {ExprKind::IMul, ExprKind::LMulK}, {ExprKind::IEq, ExprKind::LEqK},
      {ExprKind::INe, ExprKind::LNeK},   {ExprKind::ILt, ExprKind::LLtK},
      {ExprKind::IGt, ExprKind::LGtK},   {ExprKind::ILe, ExprKind::LLeK},
      {ExprKind::IGe, ExprKind::LGeK}};
  auto it = fused.find(e.kind);
  if (it == fused.end()) return;
  e.kind = it->second;
  e.slot = e.left->slot;
  e.ival = e.right->ival;
}

}  // namespace

// Caches args[0] and args[1] as left and right for every node in ast.exprs from `from` on,
// including nodes the checker created, then fuses it.
void FinishNodes(Ast& ast, size_t from) {
  for (size_t k = from; k < ast.exprs.size(); ++k) {
    Expr& e = ast.exprs[k];
    e.left = e.args.size() > 0 ? e.args[0] : nullptr;
    e.right = e.args.size() > 1 ? e.args[1] : nullptr;
    Fuse(e);
  }
}

// Returns true when no diagnostic was added, whether by this check or earlier.
bool Check(Program& program, Diagnostics& diags) {
  Checker c(program, diags);
  c.Run();
  FinishNodes(program.ast, 0);
  return !diags.Any();
}

// Keeps the Checker alive across CheckNew calls, so its scopes and tables persist between
// statements.
struct StatementChecker::State {
  Checker checker;
};

StatementChecker::StatementChecker(Program& program, Diagnostics& diags)
    : program_(program), diags_(diags), state_(new State{Checker(program, diags)}) {
  state_->checker.CheckByStatement();
}
StatementChecker::~StatementChecker() = default;

// Call once per main-code statement, as it is parsed. Kept is sampled before the check, so a body
// that adds a Static initial value or a deferred Restore is not reported as standing alone. When
// true is returned, ProcedureOf gives the procedure's number.
bool StatementChecker::CheckNew(Stmt*& s) {
  Checker& checker = state_->checker;
  checker.DeclareNew();
  size_t kept = checker.Kept();
  checker.CheckMain(s);
  return checker.BodyStandsAlone(s, kept);
}

size_t StatementChecker::ProcedureOf(const Stmt* s) const { return state_->checker.ProcedureOf(s); }

// Ok also requires sameAsWhole_: any divergence from a whole-program check makes it false.
bool StatementChecker::Ok() const { return !diags_.Any() && state_->checker.SameAsWhole(); }

// Declares anything parsed after the last statement, then finishes exactly as Check does.
bool StatementChecker::Finish() {
  state_->checker.DeclareNew();
  state_->checker.Finish();
  FinishNodes(program_.ast, 0);
  return Ok();
}

}  // namespace kl

#include "checker.h"

#include <map>
#include <set>

#include "builtins.h"

namespace kl {
namespace {

struct Var {
  int slot = -1;
  bool global = false;
  Type type;
  uint8_t coll = kScalar;
  bool visible = false;  // main-code variable visible inside procedures
};

struct CheckError {};

class Checker {
 public:
  Checker(Program& p, Diagnostics& d) : p_(p), ast_(p.ast), diags_(d) {}

  void run() {
    for (ProtoAst& pr : ast_.protos) {
      if (protos_.count(pr.key)) {
        error(pr.pos, "Prototype already declared: " + pr.text);
        continue;
      }
      protos_[pr.key] = static_cast<int>(p_.protos.size());
      p_.protos.push_back({pr.key, pr.text, {}});
    }
    declareStructures();
    for (ProtoAst& pr : ast_.protos)
      p_.protos[protos_[pr.key]].sig = signature(pr.params, pr.retTypeName, pr.pos);
    declareProcedures();
    block(ast_.main);
    checkData();
    for (const ProcInfo& proc : p_.procs)
      if (!proc.defined && called_.count(proc.key))
        error(proc.pos, "Procedure declared but not defined: " + proc.text);
  }

 private:
  Program& p_;
  Ast& ast_;
  Diagnostics& diags_;
  std::map<std::string, int> structs_, protos_, procs_;
  std::map<std::string, Var> mainVars_;
  std::map<std::string, Var> locals_;
  std::map<std::string, bool> called_;
  ProcInfo* proc_ = nullptr;
  bool explicit_ = false;
  int loops_ = 0;

  void error(const Pos& p, const std::string& message) { diags_.add(p_.table.at(p, message)); }
  [[noreturn]] void fail(const Pos& p, const std::string& message) {
    error(p, message);
    throw CheckError{};
  }

  // ---- Types ----

  Type typeOf(const std::string& name, const Pos& pos, Type fallback) {
    if (name.empty()) return fallback;
    Type t;
    if (BasicTypeFromSuffix(name, t)) return t;
    if (auto it = structs_.find(name); it != structs_.end()) return {Base::Struct, it->second};
    if (auto it = protos_.find(name); it != protos_.end()) return {Base::Int, it->second};
    error(pos, "Structure not found: " + name);
    return fallback;
  }

  Type varType(const std::string& key, const std::string& typeName, const Pos& pos) {
    Type t = typeOf(typeName, pos, key.back() == '$' ? StringType() : IntType());
    if (key.back() == '$' && !t.isString())
      error(pos, "A name ending in $ must be a string: " + key);
    return t;
  }

  void declareStructures() {
    for (const StructAst& s : ast_.structs) {
      if (structs_.count(s.key)) {
        error(s.pos, "Structure already declared: " + s.text);
        continue;
      }
      // `v.S` always names the basic type, so such a structure could never be used.
      if (Type basic; BasicTypeFromSuffix(s.key, basic))
        error(s.pos, "A structure cannot have the name of a basic type: " + s.text);
      structs_[s.key] = static_cast<int>(p_.structs.size());
      p_.structs.push_back({s.key, s.text, {}});
    }
    for (size_t k = 0; k < ast_.structs.size() && k < p_.structs.size(); ++k) {
      for (const FieldAst& f : ast_.structs[k].fields) {
        Type t = varType(f.key, f.typeName, f.pos);
        if (t.isStruct() && t.id >= static_cast<int>(k)) {
          error(f.pos, "A structure field must use a structure declared before: " + f.text);
          t = IntType();
        }
        p_.structs[k].fields.push_back({f.key, f.text, t});
      }
    }
  }

  Signature signature(const std::vector<ParamDecl>& params, const std::string& retName,
                      const Pos& pos) {
    Signature sig;
    sig.ret = typeOf(retName, pos, IntType());
    if (sig.ret.isStruct()) {
      error(pos, "A procedure cannot return a structure");
      sig.ret = IntType();
    }
    for (const ParamDecl& prm : params) {
      sig.params.push_back(varType(prm.key, prm.typeName, prm.pos));
      sig.collections.push_back(static_cast<uint8_t>(prm.collection));
      if (sig.params.back().isStruct() && !prm.collection)
        error(prm.pos, "Structures cannot be passed by value: " + prm.text);
      sig.defaults.push_back(prm.def);
    }
    return sig;
  }

  static bool SameSignature(const Signature& a, const Signature& b) {
    return a.ret == b.ret && a.params == b.params && a.collections == b.collections;
  }

  void declareProcedures() {
    for (ProcAst& pa : ast_.procs) {
      Signature sig = signature(pa.params, pa.retTypeName, pa.pos);
      auto it = procs_.find(pa.key);
      if (it == procs_.end()) {
        procs_[pa.key] = static_cast<int>(p_.procs.size());
        ProcInfo info;
        info.key = pa.key;
        info.text = pa.text;
        info.pos = pa.pos;
        info.sig = sig;
        p_.procs.push_back(info);
        it = procs_.find(pa.key);
      } else if (!SameSignature(p_.procs[it->second].sig, sig)) {
        error(pa.pos, "Declare does not match the procedure: " + pa.text);
      }
      ProcInfo& info = p_.procs[it->second];
      if (pa.hasBody) {
        if (info.defined) error(pa.pos, "Procedure already declared: " + pa.text);
        info.defined = true;
        info.body = &pa.body;
        info.pos = pa.pos;
        info.sig = sig;  // the definition is what runs, even when a Declare disagreed
      }
    }
  }

  // ---- Variables ----

  Var* findVar(const std::string& key) {
    if (proc_) {
      if (auto it = locals_.find(key); it != locals_.end()) return &it->second;
      if (auto it = mainVars_.find(key); it != mainVars_.end() && it->second.visible)
        return &it->second;
      return nullptr;
    }
    auto it = mainVars_.find(key);
    return it == mainVars_.end() ? nullptr : &it->second;
  }

  Var newVar(bool global, Type type, uint8_t coll) {
    Var v;
    v.global = global;
    v.type = type;
    v.coll = coll;
    if (global) {
      v.slot = p_.nGlobals++;
      if (type.isStruct() && coll == kScalar) p_.structGlobals.push_back({v.slot, type});
    } else {
      v.slot = proc_->nLocals++;
      if (type.isStruct() && coll == kScalar) proc_->structLocals.push_back({v.slot, type});
      if (type.isStruct() || coll != kScalar) proc_->holdsObjects = true;
    }
    return v;
  }

  Var& declare(const std::string& key, const std::string& text, Type type, uint8_t coll,
               bool global, bool visible, const Pos& pos) {
    auto& scope = (proc_ && !global) ? locals_ : mainVars_;
    auto it = scope.find(key);
    if (it != scope.end()) {
      if (!(it->second.type == type) || it->second.coll != coll)
        error(pos, "Variable already declared with another type: " + text);
      it->second.visible = it->second.visible || visible;
      return it->second;
    }
    Var v = newVar(global || !proc_, type, coll);
    v.visible = visible;
    return scope[key] = v;
  }

  // The main code's frame is the globals: there its variables are locals, which the
  // interpreter reaches the fast way.
  EK VariableKind(const Var& v) const { return v.global && proc_ ? EK::Global : EK::Local; }

  Expr* varExpr(const Var& v, const Pos& pos) {
    Expr* e = ast_.newExpr(VariableKind(v), pos);
    e->slot = v.slot;
    e->type = v.type;
    return e;
  }

  Expr* asVariable(Expr* e, const Var& v) {
    e->kind = VariableKind(v);
    e->slot = v.slot;
    e->type = v.type;
    return e;
  }

  // A plain name: an existing variable or a new one (unless EnableExplicit).
  Expr* nameRef(Expr* e) {
    Var* v = findVar(*e->name);
    Type declared = e->hasDeclType ? varType(*e->name, *e->declTypeName, e->pos) : Type{};
    if (v) {
      if (v->coll != kScalar)
        fail(e->pos, "'" + *e->text + "' is an array, list or map: write " + *e->text + "()");
      if (e->hasDeclType && !(declared == v->type))
        fail(e->pos, "Variable already declared with another type: " + *e->text);
      return asVariable(e, *v);
    }
    if (explicit_) fail(e->pos, "Variable not declared: " + *e->text);
    Type t = e->hasDeclType ? declared : varType(*e->name, "", e->pos);
    return asVariable(e, declare(*e->name, *e->text, t, kScalar, false, false, e->pos));
  }

  // ---- Statements ----

  void block(Block& b) {
    for (Stmt*& s : b) {
      try {
        s = stmt(s);
      } catch (const CheckError&) {}
    }
  }

  Stmt* stmt(Stmt* s) {
    switch (s->kind) {
      case SK::ExprStmt: exprStatement(s); break;
      case SK::Assign: return assign(s);
      case SK::If:
        for (Expr*& c : s->exprs) c = condition(c);
        for (Block& b : s->blocks) block(b);
        break;
      case SK::Select: select(s); break;
      case SK::For: return forLoop(s);
      case SK::ForEach: forEach(s); break;
      case SK::While:
      case SK::Repeat:
        for (Expr*& c : s->exprs) c = condition(c);
        ++loops_;
        block(s->blocks[0]);
        --loops_;
        break;
      case SK::Break:
      case SK::Continue:
        if (loops_ == 0)
          error(s->pos,
                std::string(s->kind == SK::Break ? "Break" : "Continue") + " outside a loop");
        else if (s->count > loops_)
          error(s->pos, "Break level larger than the number of loops");
        break;
      case SK::Return:
        if (!s->exprs.empty())
          s->exprs[0] = coerce(expr(s->exprs[0]), proc_->sig.ret, "ProcedureReturn");
        break;
      case SK::End:
        if (!s->exprs.empty()) s->exprs[0] = coerce(expr(s->exprs[0]), IntType(), "End");
        break;
      case SK::Define:
      case SK::Global:
      case SK::Protected:
      case SK::Static:
      case SK::Shared: declaration(s); break;
      case SK::Dim:
      case SK::ReDim: dim(s); break;
      case SK::NewList:
      case SK::NewMap: newCollection(s); break;
      case SK::Restore: {
        auto it = ast_.dataLabels.find(*s->word);
        if (it == ast_.dataLabels.end()) fail(s->pos, "Label not found: " + *s->word);
        s->index = static_cast<int>(it->second);
        break;
      }
      case SK::Read: read(s); break;
      case SK::Debug:
        s->exprs[0] = expr(s->exprs[0]);
        if (s->exprs[0]->type.base == Base::Void || s->exprs[0]->type.isStruct())
          fail(s->pos, "Debug needs a value");
        break;
      case SK::EnableExplicit: explicit_ = true; break;
      case SK::DisableExplicit: explicit_ = false; break;
      case SK::Procedure: procedure(s); break;
      default: break;
    }
    return s;
  }

  void exprStatement(Stmt* s) {
    Expr* e = expr(s->exprs[0], true);
    if (e->kind != EK::CallProc && e->kind != EK::CallPtr && e->kind != EK::CallBuiltin)
      fail(s->pos, "Syntax error: a statement cannot be only a value");
    s->exprs[0] = e;
  }

  bool isLvalue(const Expr* e) const {
    return e->kind == EK::Local || e->kind == EK::Global || e->kind == EK::FieldAt ||
           e->kind == EK::ArrayElem || e->kind == EK::ListCur || e->kind == EK::MapElem;
  }

  Expr* lvalue(Expr* e) {
    Expr* r = expr(e);
    if (!isLvalue(r)) fail(e->pos, "A variable, field or element is expected");
    return r;
  }

  static bool SameVar(const Expr* a, const Expr* b) {
    return (a->kind == EK::Local || a->kind == EK::Global) && a->kind == b->kind &&
           a->slot == b->slot;
  }

  Stmt* assign(Stmt* s) {
    Expr* target = lvalue(s->exprs[0]);
    if (target->type.isStruct()) fail(s->pos, "Structures cannot be assigned as a whole");
    Expr* value = coerce(expr(s->exprs[1]), target->type, "assignment");
    s->exprs = {target, value};
    if ((target->kind == EK::Local || target->kind == EK::Global) && target->type.base == Base::Int)
      s->kind = SK::AssignInt;
    if ((target->kind == EK::Local || target->kind == EK::Global) &&
        target->type.base == Base::Double)
      s->kind = SK::AssignDouble;
    updateInPlace(s, target, value);
    // s$ = s$ + a + b appends in place instead of copying the whole string.
    std::vector<Expr*> parts;
    Expr* left = value;
    while (left->kind == EK::SConcat) {
      parts.insert(parts.begin(), left->args[1]);
      left = left->args[0];
    }
    if (!parts.empty() && SameVar(left, target)) {
      s->kind = SK::AppendString;
      s->exprs = {target};
      s->exprs.insert(s->exprs.end(), parts.begin(), parts.end());
    }
    return s;
  }

  // x = x + e and x = x - e on an integer or double variable read x once and store once.
  static void updateInPlace(Stmt* s, Expr* target, Expr* value) {
    static const std::map<EK, SK> updates = {{EK::IAdd, SK::AddInt},
                                             {EK::ISub, SK::SubInt},
                                             {EK::FAdd, SK::AddDouble},
                                             {EK::FSub, SK::SubDouble}};
    auto it = updates.find(value->kind);
    if (it == updates.end() || !SameVar(value->args[0], target)) return;
    if (s->kind != SK::AssignInt && s->kind != SK::AssignDouble) return;
    s->kind = it->second;
    s->exprs = {target, value->args[1]};
  }

  void select(Stmt* s) {
    Expr* subject = expr(s->exprs[0]);
    if (!subject->type.isNumeric() && !subject->type.isString())
      fail(s->pos, "Select needs a number or a string");
    s->exprs[0] = subject;
    for (auto& values : s->cases)
      for (auto& [a, b] : values) {
        a = coerce(expr(a), subject->type, "Case");
        if (b) b = coerce(expr(b), subject->type, "Case");
      }
    for (Block& b : s->blocks) block(b);
  }

  static bool ConstantStep(const Expr* e, int64_t& i, double& d) {
    if (e->kind == EK::IntLit) {
      i = e->ival;
      d = static_cast<double>(i);
      return true;
    }
    if (e->kind == EK::FloatLit) {
      d = e->fval;
      i = static_cast<int64_t>(d);
      return true;
    }
    if (e->kind == EK::INeg || e->kind == EK::FNeg) {
      if (!ConstantStep(e->args[0], i, d)) return false;
      i = -i;
      d = -d;
      return true;
    }
    if (e->kind == EK::ToFloat) return ConstantStep(e->args[0], i, d);
    return false;
  }

  Stmt* forLoop(Stmt* s) {
    Expr* var = lvalue(s->exprs[0]);
    if (!var->type.isNumeric()) fail(s->pos, "For needs a numeric variable");
    s->exprs[0] = var;
    s->exprs[1] = coerce(expr(s->exprs[1]), var->type, "For");
    s->exprs[2] = coerce(expr(s->exprs[2]), var->type, "To");
    if (s->exprs.size() > 3) {
      Expr* step = expr(s->exprs[3]);
      if (!ConstantStep(step, s->step, s->fstep)) fail(step->pos, "Step needs a constant value");
      if (s->fstep == 0) fail(step->pos, "Step cannot be 0");
      s->exprs.pop_back();
    }
    if (var->type.isInt() && (var->kind == EK::Local || var->kind == EK::Global))
      s->kind = SK::ForInt;
    ++loops_;
    block(s->blocks[0]);
    --loops_;
    return s;
  }

  Expr* collectionRef(Expr* e, uint8_t want) {
    if (e->kind != EK::Call || !e->args.empty())
      fail(e->pos, "A list, array or map is expected, written name()");
    Var* v = findVar(*e->name + "()");
    if (!v || (want != kScalar && v->coll != want)) {
      const char* kind = want == kList    ? "List"
                         : want == kArray ? "Array"
                         : want == kMap   ? "Map"
                                          : "List or map";
      fail(e->pos, std::string(kind) + " not found: " + *e->text + "()");
    }
    Expr* r = varExpr(*v, e->pos);
    r->kind = EK::CollectionRef;
    r->ival = v->global ? 1 : 0;
    r->slot = v->slot;
    r->collection = v->coll;
    return r;
  }

  void forEach(Stmt* s) {
    Expr* c = collectionRef(s->exprs[0], kScalar);
    if (c->collection == kArray) fail(s->pos, "ForEach needs a list or a map");
    s->exprs[0] = c;
    ++loops_;
    block(s->blocks[0]);
    --loops_;
  }

  void declaration(Stmt* s) {
    for (VarDecl& d : s->decls) {
      Type t = varType(d.key, d.typeName.empty() ? *s->typeName : d.typeName, d.pos);
      Var* v = nullptr;
      switch (s->kind) {
        case SK::Define: v = &declare(d.key, d.text, t, kScalar, false, false, d.pos); break;
        case SK::Global: v = &declare(d.key, d.text, t, kScalar, true, true, d.pos); break;
        case SK::Protected: {
          Var nv = newVar(false, t, kScalar);
          v = &(locals_[d.key] = nv);
          break;
        }
        case SK::Static: {
          Var nv = newVar(true, t, kScalar);
          if (t.isStruct()) {
            p_.structGlobals.pop_back();
            p_.staticStructs.push_back({nv.slot, t});
          }
          v = &(locals_[d.key] = nv);
          break;
        }
        case SK::Shared: shared(d); continue;
        default: break;
      }
      Expr* target = varExpr(*v, d.pos);
      if (d.init && s->kind == SK::Static) {
        Expr* init = coerce(expr(d.init), t, "Static");
        if (init->kind == EK::ToInt && init->args[0]->kind == EK::FloatLit) {
          init->args[0]->kind = EK::IntLit;
          init->args[0]->ival = RoundToInt(init->args[0]->fval);
          init->args[0]->type = IntType();
          init = init->args[0];
        }
        if (init->kind != EK::IntLit && init->kind != EK::FloatLit && init->kind != EK::StrLit &&
            init->kind != EK::ToFloat)
          fail(d.pos, "A Static variable needs a constant initial value");
        // Stored once before the program starts: give the value the variable's width now.
        if (init->kind == EK::IntLit) init->ival = WrapInt(t.base, init->ival);
        if (init->kind == EK::FloatLit && t.base == Base::Float)
          init->fval = static_cast<float>(init->fval);
        p_.staticInits.push_back({v->slot, init});
        d.init = nullptr;
      } else if (d.init) {
        if (t.isStruct()) fail(d.pos, "Structures cannot be assigned as a whole");
        d.init = coerce(expr(d.init), t, "initial value");
      }
      d.target = target;
    }
  }

  void shared(VarDecl& d) {
    std::string key = d.isArray ? d.key + "()" : d.key;
    auto it = mainVars_.find(key);
    if (it == mainVars_.end()) {
      if (d.isArray) fail(d.pos, "Array, list or map not found: " + d.text + "()");
      Var v = newVar(true, varType(d.key, d.typeName, d.pos), kScalar);
      it = mainVars_.emplace(key, v).first;
    }
    locals_[key] = it->second;
  }

  bool collectionGlobal(const Stmt* s) const {
    return !proc_ || *s->word == "global" || *s->word == "static";
  }

  void dim(Stmt* s) {
    for (VarDecl& d : s->decls) {
      Type elem = varType(d.key, d.typeName, d.pos);
      std::string key = d.key + "()";
      Var* v = findVar(key);
      if (s->kind == SK::ReDim) {
        if (!v || v->coll != kArray) fail(d.pos, "Array not found: " + d.text + "()");
      } else if (!v || *s->word == "protected") {
        bool global = collectionGlobal(s);
        Var nv = newVar(global, elem, kArray);
        nv.visible = *s->word == "global";
        v = &((proc_ && !global) || (proc_ && *s->word == "static") ? locals_[key]
                                                                    : mainVars_[key]);
        *v = nv;
      } else if (!(v->type == elem) && !d.typeName.empty()) {
        fail(d.pos, "Array already declared with another type: " + d.text);
      }
      for (Expr*& e : d.dims) e = coerce(expr(e), IntType(), "Dim");
      d.target = varExpr(*v, d.pos);
    }
  }

  void newCollection(Stmt* s) {
    VarDecl& d = s->decls[0];
    Type elem = varType(d.key, d.typeName, d.pos);
    uint8_t coll = s->kind == SK::NewList ? kList : kMap;
    std::string key = d.key + "()";
    Var* v = findVar(key);
    if (!v || *s->word == "protected") {
      bool global = collectionGlobal(s);
      Var nv = newVar(global, elem, coll);
      nv.visible = *s->word == "global";
      v = &((proc_ && !global) || (proc_ && *s->word == "static") ? locals_[key] : mainVars_[key]);
      *v = nv;
    } else if (v->coll != coll || !(v->type == elem)) {
      fail(d.pos, "Already declared with another type: " + d.text + "()");
    }
    d.target = varExpr(*v, d.pos);
    if (!proc_) p_.mainCollections.push_back(s);
  }

  void read(Stmt* s) {
    for (Expr*& e : s->exprs) {
      // Read.d v creates an undeclared v with the type read.
      if (e->kind == EK::Name && !e->hasDeclType && !s->typeName->empty() && !findVar(*e->name)) {
        e->hasDeclType = true;
        e->declTypeName = s->typeName;
      }
      e = lvalue(e);
      if (e->type.isStruct()) fail(e->pos, "Read needs a number or string variable");
      if (!s->typeName->empty()) {
        Type t = typeOf(*s->typeName, s->pos, IntType());
        if (t.isString() != e->type.isString())
          fail(e->pos, "Read type does not match the variable");
      }
    }
  }

  void procedure(Stmt* s) {
    ProcAst& pa = ast_.procs[s->index];
    ProcInfo& info = p_.procs[procs_[pa.key]];
    if (info.body != &pa.body || info.sig.params.size() != pa.params.size()) return;
    proc_ = &info;
    locals_.clear();
    bool savedExplicit = explicit_;
    for (size_t k = 0; k < pa.params.size(); ++k) {
      const ParamDecl& prm = pa.params[k];
      Var v;
      v.slot = proc_->nLocals++;
      v.type = info.sig.params[k];
      v.coll = static_cast<uint8_t>(prm.collection);
      locals_[prm.collection ? prm.key + "()" : prm.key] = v;
      if (prm.collection) info.holdsObjects = true;
      if (Expr* def = info.sig.defaults[k])
        info.sig.defaults[k] = coerce(expr(def), v.type, "default value");
    }
    block(pa.body);
    info.returnsAtOnce =
        pa.body.size() == 1 && pa.body[0]->kind == SK::Return && !pa.body[0]->exprs.empty();
    explicit_ = savedExplicit;
    proc_ = nullptr;
    locals_.clear();
  }

  // Literals, procedure addresses and Chr() joined by operators: what a data
  // table may hold ("a" + Chr(34) + "b" writes a quote).
  static bool IsConstant(const Expr* e) {
    switch (e->kind) {
      case EK::IntLit:
      case EK::FloatLit:
      case EK::StrLit:
      case EK::ProcAddress: return true;
      case EK::Local:
      case EK::Global:
      case EK::FieldAt:
      case EK::ArrayElem:
      case EK::ListCur:
      case EK::MapElem:
      case EK::CollectionRef:
      case EK::CallProc:
      case EK::CallPtr: return false;
      case EK::CallBuiltin:
        if (std::string(Builtins()[static_cast<size_t>(e->slot)].name) != "chr") return false;
        break;
      default: break;
    }
    for (const Expr* a : e->args)
      if (!IsConstant(a)) return false;
    return true;
  }

  void checkData() {
    for (DataItem& item : ast_.data) {
      try {
        Type t = typeOf(item.typeName, item.pos, IntType());
        if (t.isStruct()) fail(item.pos, "Data needs a number or string type");
        Expr* v = coerce(expr(item.value), t, "Data");
        if (!IsConstant(v)) fail(item.pos, "Data needs constant values");
        p_.data.push_back({t, v});
      } catch (const CheckError&) {}
    }
  }

  // ---- Expressions ----

  Expr* coerce(Expr* e, Type to, const char* what) {
    Type from = e->type;
    if (to.isString() != from.isString() || from.base == Base::Void || from.isStruct() ||
        to.isStruct()) {
      if (from.base == Base::Void) fail(e->pos, "This call does not return a value");
      if (to.isString())
        fail(e->pos, std::string("A string is expected (") + what + "); use Str() for numbers");
      fail(e->pos, std::string("A number is expected (") + what + ")");
    }
    if (to.isFloat() && from.isInt()) return convert(e, EK::ToFloat, to);
    if (to.isInt() && from.isFloat()) return convert(e, EK::ToInt, to);
    return e;
  }

  Expr* convert(Expr* e, EK kind, Type to) {
    if (kind == EK::ToFloat && e->kind == EK::IntLit) {
      e->kind = EK::FloatLit;
      e->fval = static_cast<double>(e->ival);
      e->type = to;
      return e;
    }
    Expr* c = ast_.newExpr(kind, e->pos);
    ast_.setArgs(c, {e});
    c->type = kind == EK::ToFloat ? DoubleType() : IntType();
    return c;
  }

  Expr* condition(Expr* e) {
    Expr* r = expr(e);
    if (r->type.isInt()) return r;
    if (r->type.isFloat()) {
      Expr* zero = ast_.newExpr(EK::FloatLit, r->pos);
      zero->type = DoubleType();
      return typed(EK::FNe, r->pos, {r, zero}, IntType());
    }
    fail(e->pos, "A condition must be a number");
  }

  // The checked form of parse node `e`, in the same node: checking makes no second tree.
  Expr* retyped(Expr* e, EK kind, const std::vector<Expr*>& args, Type t) {
    e->kind = kind;
    ast_.setArgs(e, args);
    e->type = t;
    return e;
  }

  Expr* typed(EK kind, const Pos& pos, const std::vector<Expr*>& args, Type t) {
    Expr* e = ast_.newExpr(kind, pos);
    ast_.setArgs(e, args);
    e->type = t;
    return e;
  }

  Expr* expr(Expr* e, bool statement = false) {
    switch (e->kind) {
      case EK::IntLit: e->type = IntType(); return e;
      case EK::FloatLit: e->type = DoubleType(); return e;
      case EK::StrLit: e->type = StringType(); return e;
      case EK::ConstName: fail(e->pos, "Constant not found: " + *e->text);
      case EK::Name: return nameRef(e);
      case EK::Call: return call(e, statement);
      case EK::Field: return field(e);
      case EK::Unary: return unary(e);
      case EK::Binary: return binary(e);
      case EK::AddrOf: {
        auto it = procs_.find(*e->name);
        if (it == procs_.end()) fail(e->pos, "Procedure not found: " + *e->text + "()");
        called_[*e->name] = true;
        e->kind = EK::ProcAddress;
        e->slot = it->second;
        e->ival = kProcAddressBase + kProcAddressStep * it->second;
        e->type = IntType();
        return e;
      }
      default: return e;
    }
  }

  Expr* unary(Expr* e) {
    if (*e->name == "not") return retyped(e, EK::LNot, {condition(e->args[0])}, IntType());
    Expr* a = expr(e->args[0]);
    if (!a->type.isNumeric()) fail(e->pos, "'" + *e->name + "' needs a number");
    if (*e->name == "~") return retyped(e, EK::IBitNot, {coerceInt(a, "~")}, IntType());
    if (a->kind == EK::IntLit) {
      a->ival = static_cast<int64_t>(0ULL - static_cast<uint64_t>(a->ival));
      return a;
    }
    if (a->kind == EK::FloatLit) {
      a->fval = -a->fval;
      return a;
    }
    return a->type.isFloat() ? retyped(e, EK::FNeg, {a}, DoubleType())
                             : retyped(e, EK::INeg, {a}, IntType());
  }

  Expr* coerceInt(Expr* a, const std::string& op) {
    if (!a->type.isInt()) fail(a->pos, "'" + op + "' needs integers");
    return a;
  }

  Expr* binary(Expr* e) {
    const std::string& op = *e->name;
    if (op == "and" || op == "or" || op == "xor") {
      EK k = op == "and" ? EK::LAnd : op == "or" ? EK::LOr : EK::LXor;
      return retyped(e, k, {condition(e->args[0]), condition(e->args[1])}, IntType());
    }
    Expr* a = expr(e->args[0]);
    Expr* b = expr(e->args[1]);
    bool cmp = op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
    if (a->type.isString() || b->type.isString()) return stringBinary(e, a, b, cmp);
    if (!a->type.isNumeric() || !b->type.isNumeric()) fail(e->pos, "'" + op + "' needs numbers");
    static const std::map<std::string, EK> ints = {
        {"+", EK::IAdd},  {"-", EK::ISub},  {"*", EK::IMul}, {"/", EK::IDiv},
        {"%", EK::IMod},  {"&", EK::IAnd},  {"|", EK::IOr},  {"!", EK::IXor},
        {"<<", EK::IShl}, {">>", EK::IShr}, {"=", EK::IEq},  {"<>", EK::INe},
        {"<", EK::ILt},   {">", EK::IGt},   {"<=", EK::ILe}, {">=", EK::IGe}};
    static const std::map<std::string, EK> floats = {
        {"+", EK::FAdd}, {"-", EK::FSub}, {"*", EK::FMul}, {"/", EK::FDiv}, {"=", EK::FEq},
        {"<>", EK::FNe}, {"<", EK::FLt},  {">", EK::FGt},  {"<=", EK::FLe}, {">=", EK::FGe}};
    if (a->type.isFloat() || b->type.isFloat()) {
      auto it = floats.find(op);
      if (it == floats.end()) fail(e->pos, "'" + op + "' needs integers");
      return retyped(e, it->second,
                     {coerce(a, DoubleType(), op.c_str()), coerce(b, DoubleType(), op.c_str())},
                     cmp ? IntType() : DoubleType());
    }
    return retyped(e, ints.at(op), {a, b}, IntType());
  }

  Expr* stringBinary(Expr* e, Expr* a, Expr* b, bool cmp) {
    const std::string& op = *e->name;
    if (!a->type.isString() || !b->type.isString())
      fail(e->pos, op == "+" ? "A string cannot be joined with a number; use Str()"
                             : "A string cannot be compared with a number");
    static const std::map<std::string, EK> ops = {
        {"+", EK::SConcat}, {"=", EK::SEq},  {"<>", EK::SNe}, {"<", EK::SLt},
        {">", EK::SGt},     {"<=", EK::SLe}, {">=", EK::SGe}};
    auto it = ops.find(op);
    if (it == ops.end()) fail(e->pos, "'" + op + "' cannot be used with strings");
    return retyped(e, it->second, {a, b}, cmp ? IntType() : StringType());
  }

  Expr* field(Expr* e) {
    Expr* base = expr(e->args[0]);
    if (!base->type.isStruct()) fail(e->pos, "'\\" + *e->text + "' needs a structure");
    const StructInfo& st = p_.structs[base->type.id];
    for (size_t k = 0; k < st.fields.size(); ++k) {
      if (st.fields[k].key != *e->name) continue;
      Expr* f = e->parens ? typed(EK::FieldAt, e->pos, {base}, st.fields[k].type)
                          : retyped(e, EK::FieldAt, {base}, st.fields[k].type);
      f->slot = static_cast<int>(k);
      if (!e->parens) return f;
      std::vector<Expr*> args(e->args.begin() + 1, e->args.end());
      return pointerCall(e, f, args);
    }
    fail(e->pos, "Structure field not found: " + *e->text + " (in " + st.text + ")");
  }

  Expr* call(Expr* e, bool statement) {
    if (Var* v = findVar(*e->name + "()")) return element(e, *v);
    if (auto it = procs_.find(*e->name); it != procs_.end()) return procCall(e, it->second);
    if (Var* v = findVar(*e->name); v && v->type.id >= 0 && !v->type.isStruct())
      return pointerCall(e, varExpr(*v, e->pos), e->args.span());
    int b = FindBuiltin(*e->name);
    if (b >= 0) return builtinCall(e, b, statement);
    static const std::set<std::string> outside = {
        "createthread",     "waitthread",    "killthread",        "isthread",    "callfunction",
        "callfunctionfast", "callcfunction", "callcfunctionfast", "openlibrary", "createmutex"};
    if (outside.count(*e->name))
      fail(
          e->pos,
          *e->text + " is not supported (threads and imported functions are outside the language)");
    fail(e->pos, "Procedure, array, list or map not found: " + *e->text + "()");
  }

  Expr* element(Expr* e, const Var& v) {
    Expr* base = varExpr(v, e->pos);
    base->kind = EK::CollectionRef;
    base->ival = v.global ? 1 : 0;
    if (v.coll == kList) {
      if (!e->args.empty()) fail(e->pos, "A list element is written " + *e->text + "()");
      return retyped(e, EK::ListCur, {base}, v.type);
    }
    if (v.coll == kMap) {
      if (e->args.size() > 1) fail(e->pos, "A map element is written " + *e->text + "(key$)");
      if (e->args.empty()) return retyped(e, EK::MapElem, {base}, v.type);
      return retyped(e, EK::MapElem, {base, coerce(expr(e->args[0]), StringType(), "map key")},
                     v.type);
    }
    if (e->args.empty()) fail(e->pos, "An array element needs an index: " + *e->text + "(i)");
    std::vector<Expr*> args = {base};
    for (Expr* a : e->args) args.push_back(coerce(expr(a), IntType(), "array index"));
    return retyped(e, EK::ArrayElem, args, v.type);
  }

  std::vector<Expr*> arguments(Expr* e, std::span<Expr* const> given, const Signature& sig,
                               const std::string& name) {
    if (given.size() > sig.params.size()) fail(e->pos, "Too many parameters for " + name + "()");
    std::vector<Expr*> out;
    for (size_t k = 0; k < sig.params.size(); ++k) {
      if (sig.collections[k]) {
        if (k >= given.size()) fail(e->pos, "Missing parameter for " + name + "()");
        Expr* c = collectionRef(given[k], sig.collections[k]);
        if (!(c->type == sig.params[k]))
          fail(given[k]->pos, "The element type does not match the parameter of " + name + "()");
        out.push_back(c);
        continue;
      }
      Expr* a = k < given.size() ? expr(given[k]) : sig.defaults[k];
      if (!a)
        fail(e->pos, "Missing parameter for " + name + "(): " + std::to_string(sig.params.size()) +
                         " expected");
      out.push_back(coerce(a, sig.params[k], (name + "()").c_str()));
    }
    return out;
  }

  Expr* procCall(Expr* e, int index) {
    const ProcInfo& info = p_.procs[index];
    called_[info.key] = true;
    Expr* c =
        retyped(e, EK::CallProc, arguments(e, e->args.span(), info.sig, info.text), info.sig.ret);
    c->slot = index;
    return c;
  }

  Expr* pointerCall(Expr* e, Expr* callee, std::span<Expr* const> given) {
    if (callee->type.id < 0 || callee->type.isStruct())
      fail(e->pos, "'" + *e->text + "' is not a prototype");
    const ProtoInfo& pr = p_.protos[callee->type.id];
    std::vector<Expr*> args = {callee};
    for (Expr* a : arguments(e, given, pr.sig, *e->text)) args.push_back(a);
    Expr* c = retyped(e, EK::CallPtr, args, pr.sig.ret);
    c->slot = callee->type.id;
    return c;
  }

  Expr* builtinCall(Expr* e, int index, bool statement) {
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
      if (k >= e->args.size()) {
        if (!optional) fail(e->pos, "Missing parameter for " + *e->text + "()");
        break;
      }
      args.push_back(builtinArg(e->args[k], *c, *e->text));
      if (*c == 'n' && args.back()->type.isFloat()) floats |= 1ULL << k;
      ++k;
    }
    if (k < e->args.size()) fail(e->pos, "Too many parameters for " + *e->text + "()");
    Type ret = b.ret == 's'             ? StringType()
               : b.ret == 'd'           ? DoubleType()
               : b.ret == 'v'           ? VoidType()
               : b.ret == 'n' && floats ? DoubleType()
                                        : IntType();
    if (ret.base == Base::Void && !statement) fail(e->pos, *e->text + "() does not return a value");
    Expr* c = retyped(e, EK::CallBuiltin, args, ret);
    c->slot = index;
    c->ival = static_cast<int64_t>(floats);
    return c;
  }

  Expr* builtinArg(Expr* a, char code, const std::string& name) {
    switch (code) {
      case 'i': return coerce(expr(a), IntType(), (name + "()").c_str());
      case 'd': return coerce(expr(a), DoubleType(), (name + "()").c_str());
      case 's': return coerce(expr(a), StringType(), (name + "()").c_str());
      case 'L': return collectionRef(a, kList);
      case 'A': return collectionRef(a, kArray);
      case 'M': return collectionRef(a, kMap);
      case 'C': return collectionRef(a, kScalar);
      default: {
        Expr* r = expr(a);
        if (!r->type.isNumeric()) fail(a->pos, "A number is expected (" + name + "())");
        return r;
      }
    }
  }
};

// Replaces common shapes by one node, saving dispatches in hot loops and calls.
void Fuse(Expr& e) {
  if (!e.a1 || e.a1->kind != EK::IntLit || !e.a0->type.isInt()) return;
  if (e.kind == EK::IMod && e.a1->ival != 0 && e.a1->ival != -1) {
    e.kind = e.a0->kind == EK::Local ? EK::LModK : EK::IModK;
    e.slot = e.a0->slot;
    e.ival = e.a1->ival;
    return;
  }
  if (e.a0->kind != EK::Local) return;
  static const std::map<EK, EK> fused = {
      {EK::IAdd, EK::LAddK}, {EK::ISub, EK::LSubK}, {EK::IMul, EK::LMulK},
      {EK::IEq, EK::LEqK},   {EK::INe, EK::LNeK},   {EK::ILt, EK::LLtK},
      {EK::IGt, EK::LGtK},   {EK::ILe, EK::LLeK},   {EK::IGe, EK::LGeK}};
  auto it = fused.find(e.kind);
  if (it == fused.end()) return;
  e.kind = it->second;
  e.slot = e.a0->slot;
  e.ival = e.a1->ival;
}

}  // namespace

bool Check(Program& program, Diagnostics& diags) {
  Checker c(program, diags);
  c.run();
  for (size_t k = 0; k < program.ast.exprs.size(); ++k) {
    Expr& e = program.ast.exprs[k];
    e.a0 = e.args.size() > 0 ? e.args[0] : nullptr;
    e.a1 = e.args.size() > 1 ? e.args[1] : nullptr;
    Fuse(e);
  }
  return !diags.any();
}

}  // namespace kl

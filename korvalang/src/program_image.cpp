#include "program_image.h"

#include <cstring>

#include "program_check.h"

namespace kl {
namespace {

// The stamp at the start of an image; the number changes with the layout below.
constexpr std::string_view kStamp = "KLIMAGE1";

// Numbers as variable-length integers (7 bits a byte), signed ones zig-zag encoded.
class Writer {
 public:
  std::string out;

  void u(uint64_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>(v | 0x80));
    out.push_back(static_cast<char>(v));
  }
  void i(int64_t v) { u((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void d(double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void str(const std::string& s) {
    u(s.size());
    out += s;
  }
  void type(Type t) {
    i(static_cast<int64_t>(t.base));
    i(t.id);
  }
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok = true;

  uint64_t u() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= in_.size()) return fail();
      auto byte = static_cast<uint8_t>(in_[pos_++]);
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return v;
    }
    return fail();
  }
  int64_t i() {
    uint64_t v = u();
    return static_cast<int64_t>((v >> 1) ^ (0 - (v & 1)));
  }
  int in(int limit) {  // a number below `limit`
    int64_t v = i();
    if (v < 0 || v >= limit) return static_cast<int>(fail());
    return static_cast<int>(v);
  }
  size_t count() {  // a number of items, each at least one byte long
    uint64_t n = u();
    if (n > in_.size() - pos_) return fail();
    return n;
  }
  double d() {
    double v = 0;
    if (in_.size() - pos_ < sizeof v) return static_cast<double>(fail());
    std::memcpy(&v, in_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string_view text() {
    size_t n = count();
    std::string_view s = in_.substr(pos_, ok ? n : 0);
    pos_ += s.size();
    return s;
  }
  std::string str() { return std::string(text()); }
  bool stamp() {
    if (in_.substr(0, kStamp.size()) != kStamp) return fail();
    pos_ = kStamp.size();
    return true;
  }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  uint64_t fail() {
    ok = false;
    pos_ = in_.size();
    return 0;
  }
};

class ImageWriter {
 public:
  explicit ImageWriter(const Program& p) : p_(p) {}

  std::string write() {
    // About 24 bytes a node: grown once, not by doubling through copies.
    w_.out.reserve(24 * (p_.ast.exprs.size() + p_.ast.stmts.size()) + (1 << 12));
    w_.out = kStamp;
    const CompileOptions& o = p_.options;
    w_.u(o.unicode | o.thread << 1 | o.debugger << 2);
    w_.u(p_.table.paths.size());
    for (const std::string& path : p_.table.paths) w_.str(path);
    w_.i(p_.table.mainFile);
    w_.u(p_.structs.size());
    for (const StructInfo& st : p_.structs) {
      w_.u(st.fields.size());
      for (const FieldInfo& f : st.fields) w_.type(f.type);
    }
    w_.u(p_.protos.size());
    for (const ProtoInfo& pr : p_.protos) signature(pr.sig);
    w_.u(p_.procs.size());
    w_.u(p_.ast.exprs.size());
    for (size_t k = 0; k < p_.ast.exprs.size(); ++k) expr(p_.ast.exprs[k]);
    w_.u(p_.ast.stmts.size());
    for (size_t k = 0; k < p_.ast.stmts.size(); ++k) stmt(p_.ast.stmts[k]);
    block(p_.ast.main);
    for (const ProcInfo& proc : p_.procs) procedure(proc);
    w_.u(p_.data.size());
    for (const DataValue& v : p_.data) {
      w_.type(v.type);
      ref(v.value);
    }
    w_.i(p_.nGlobals);
    slots(p_.structGlobals);
    slots(p_.staticStructs);
    w_.u(p_.staticInits.size());
    for (auto& [slot, init] : p_.staticInits) {
      w_.i(slot);
      ref(init);
    }
    w_.u(p_.mainCollections.size());
    for (const Stmt* s : p_.mainCollections) ref(s);
    return complete_ ? std::move(w_.out) : std::string();
  }

 private:
  const Program& p_;
  Writer w_;
  bool complete_ = true;

  // A node by its number + 1 (0: none); a node outside the tree cannot be written.
  template <typename Node>
  void node(const Node* n, const NodePool<Node>& nodes) {
    bool inTree = !n || (n->id < nodes.size() && &nodes[n->id] == n);
    complete_ = complete_ && inTree;
    w_.u(n && inTree ? n->id + 1 : 0);
  }
  void ref(const Expr* e) { node(e, p_.ast.exprs); }
  void ref(const Stmt* s) { node(s, p_.ast.stmts); }

  void block(const Block& b) {
    w_.u(b.size());
    for (const Stmt* s : b) ref(s);
  }

  void signature(const Signature& sig) {
    w_.type(sig.ret);
    w_.u(sig.params.size());
    for (Type t : sig.params) w_.type(t);
  }

  void slots(const std::vector<std::pair<int, Type>>& list) {
    w_.u(list.size());
    for (auto& [slot, type] : list) {
      w_.i(slot);
      w_.type(type);
    }
  }

  void expr(const Expr& e) {
    w_.i(static_cast<int64_t>(e.kind));
    w_.type(e.type);
    w_.i(e.slot);
    w_.i(e.ival);
    w_.d(e.fval);
    w_.i(e.collection);
    w_.str(e.kind == EK::StrLit ? *e.sval : std::string());
    w_.u(e.args.size());
    for (const Expr* a : e.args) ref(a);
  }

  void stmt(const Stmt& s) {
    w_.i(static_cast<int64_t>(s.kind));
    w_.i(s.pos.file);
    w_.i(s.pos.line);
    w_.u(s.exprs.size());
    for (const Expr* e : s.exprs) ref(e);
    w_.u(s.blocks.size());
    for (const Block& b : s.blocks) block(b);
    w_.u(s.decls.size());
    for (const VarDecl& d : s.decls) {
      ref(d.target);
      ref(d.init);
      w_.u(d.dims.size());
      for (const Expr* e : d.dims) ref(e);
    }
    w_.u(s.cases.size());
    for (const auto& values : s.cases) {
      w_.u(values.size());
      for (auto& [a, b] : values) {
        ref(a);
        ref(b);
      }
    }
    w_.u(s.hasDefault | s.untilForever << 1);
    w_.str(*s.word);
    w_.i(s.count);
    w_.i(s.index);
    w_.i(s.step);
    w_.d(s.fstep);
  }

  void procedure(const ProcInfo& proc) {
    w_.u(proc.defined | proc.holdsObjects << 1 | proc.returnsAtOnce << 2);
    signature(proc.sig);
    w_.i(proc.nLocals);
    slots(proc.structLocals);
    block(proc.body ? *proc.body : Block());
  }
};

class ImageReader {
 public:
  explicit ImageReader(std::string_view bytes) : r_(bytes) {}

  std::unique_ptr<Program> read() {
    if (!r_.stamp()) return nullptr;
    p_ = std::make_unique<Program>();
    uint64_t options = r_.u();
    p_->options = {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
    p_->table.paths.resize(r_.count());
    for (std::string& path : p_->table.paths) path = r_.str();
    p_->table.mainFile = static_cast<int>(r_.i());
    p_->structs.resize(r_.count());
    for (StructInfo& st : p_->structs) {
      st.fields.resize(r_.count());
      for (FieldInfo& f : st.fields) f.type = type();
    }
    p_->protos.resize(r_.count());
    for (ProtoInfo& pr : p_->protos) pr.sig = signature();
    p_->procs.resize(r_.count());
    exprs_.resize(r_.count());
    for (Expr*& e : exprs_) e = p_->ast.newExpr(EK::IntLit, Pos{});
    for (Expr* e : exprs_) expr(*e);
    stmts_.resize(r_.count());
    for (Stmt*& s : stmts_) s = p_->ast.newStmt(SK::Nop, Pos{});
    for (Stmt* s : stmts_) stmt(*s);
    p_->ast.main = block();
    p_->ast.procs.resize(p_->procs.size());  // the bodies live there, as after a compile
    for (size_t k = 0; k < p_->procs.size(); ++k) procedure(p_->procs[k], p_->ast.procs[k]);
    p_->data.resize(r_.count());
    for (DataValue& v : p_->data) {
      v.type = type();
      v.value = expr();
    }
    p_->nGlobals = static_cast<int>(r_.i());
    p_->structGlobals = slots();
    p_->staticStructs = slots();
    p_->staticInits.resize(r_.count());
    for (auto& [slot, init] : p_->staticInits) {
      slot = static_cast<int>(r_.i());
      init = expr();
    }
    p_->mainCollections.resize(r_.count());
    for (const Stmt*& s : p_->mainCollections) s = stmt();
    if (!r_.ok || !r_.atEnd() || !ProgramHoldsTogether(*p_)) return nullptr;
    return std::move(p_);
  }

 private:
  Reader r_;
  std::unique_ptr<Program> p_;
  std::vector<Expr*> exprs_;
  std::vector<Stmt*> stmts_;
  std::vector<Expr*> args_;  // a node's operands, on their way into the tree

  Type type() {
    Type t;
    t.base = static_cast<Base>(r_.in(static_cast<int>(Base::Struct) + 1));
    t.id = static_cast<int>(r_.i());
    if (t.isStruct() && (t.id < 0 || t.id >= static_cast<int>(p_->structs.size()))) r_.ok = false;
    return t;
  }

  template <typename Node>
  Node* node(const std::vector<Node*>& nodes) {
    uint64_t n = r_.u();
    if (n > nodes.size()) r_.ok = false;
    return n == 0 || n > nodes.size() ? nullptr : nodes[n - 1];
  }
  Expr* expr() { return node(exprs_); }
  Stmt* stmt() { return node(stmts_); }

  Block block() {
    Block b(r_.count());
    for (Stmt*& s : b) {
      s = stmt();
      if (!s) r_.ok = false;
    }
    return b;
  }

  Signature signature() {
    Signature sig;
    sig.ret = type();
    sig.params.resize(r_.count());
    for (Type& t : sig.params) t = type();
    return sig;
  }

  std::vector<std::pair<int, Type>> slots() {
    std::vector<std::pair<int, Type>> list(r_.count());
    for (auto& [slot, t] : list) {
      slot = static_cast<int>(r_.i());
      t = type();
    }
    return list;
  }

  void expr(Expr& e) {
    e.kind = static_cast<EK>(r_.in(static_cast<int>(EK::Count)));
    e.type = type();
    e.slot = static_cast<int>(r_.i());
    e.ival = r_.i();
    e.fval = r_.d();
    e.collection = static_cast<uint8_t>(r_.in(kMap + 1));
    if (std::string_view s = r_.text(); !s.empty()) e.sval = p_->ast.names.intern(s);
    args_.resize(r_.count());
    for (Expr*& a : args_) {
      a = expr();
      if (!a) r_.ok = false;
    }
    p_->ast.setArgs(&e, args_);
    e.a0 = args_.size() > 0 ? args_[0] : nullptr;
    e.a1 = args_.size() > 1 ? args_[1] : nullptr;
  }

  void stmt(Stmt& s) {
    s.kind = static_cast<SK>(r_.in(static_cast<int>(SK::Count)));
    s.pos.file = r_.in(static_cast<int>(p_->table.paths.size()));
    s.pos.line = static_cast<int>(r_.i());
    s.exprs.resize(r_.count());
    for (Expr*& e : s.exprs) e = expr();
    s.blocks.resize(r_.count());
    for (Block& b : s.blocks) b = block();
    s.decls.resize(r_.count());
    for (VarDecl& d : s.decls) {
      d.target = expr();
      d.init = expr();
      d.dims.resize(r_.count());
      for (Expr*& e : d.dims) e = expr();
    }
    s.cases.resize(r_.count());
    for (auto& values : s.cases) {
      values.resize(r_.count());
      for (auto& [a, b] : values) {
        a = expr();
        b = expr();
      }
    }
    uint64_t flags = r_.u();
    s.hasDefault = flags & 1;
    s.untilForever = flags & 2;
    if (std::string_view word = r_.text(); !word.empty()) s.word = p_->ast.names.intern(word);
    s.count = static_cast<int>(r_.i());
    s.index = static_cast<int>(r_.i());
    s.step = r_.i();
    s.fstep = r_.d();
  }

  void procedure(ProcInfo& proc, ProcAst& holder) {
    uint64_t flags = r_.u();
    proc.defined = flags & 1;
    proc.holdsObjects = flags & 2;
    proc.returnsAtOnce = flags & 4;
    proc.sig = signature();
    proc.nLocals = static_cast<int>(r_.i());
    proc.structLocals = slots();
    holder.body = block();
    proc.body = proc.defined ? &holder.body : nullptr;
  }
};

}  // namespace

std::string SaveProgramImage(const Program& program) { return ImageWriter(program).write(); }

std::unique_ptr<Program> LoadProgramImage(std::string_view bytes) {
  return ImageReader(bytes).read();
}

}  // namespace kl

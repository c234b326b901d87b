#include "program_image.h"

#include <cstring>

#include "program_check.h"

namespace kl {
namespace {

// The stamp at the start of an image; the number changes with the layout below.
constexpr std::string_view kStamp = "KLIMAGE2";

// Numbers as variable-length integers (7 bits a byte), signed ones zig-zag encoded.
class Writer {
 public:
  std::string out;

  void Unsigned(uint64_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>(v | 0x80));
    out.push_back(static_cast<char>(v));
  }
  void Signed(int64_t v) {
    Unsigned((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
  }
  void Double(double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void Str(const std::string& s) {
    Unsigned(s.size());
    out += s;
  }
  void WriteType(Type t) {
    Signed(static_cast<int64_t>(t.base));
    Signed(t.id);
  }
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok = true;

  uint64_t Unsigned() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= in_.size()) return Fail();
      auto byte = static_cast<uint8_t>(in_[pos_++]);
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return v;
    }
    return Fail();
  }
  int64_t Signed() {
    uint64_t v = Unsigned();
    return static_cast<int64_t>((v >> 1) ^ (0 - (v & 1)));
  }
  int Below(int limit) {  // a number below `limit`
    int64_t v = Signed();
    if (v < 0 || v >= limit) return static_cast<int>(Fail());
    return static_cast<int>(v);
  }
  size_t Count() {  // a number of items, each at least one byte long
    uint64_t n = Unsigned();
    if (n > in_.size() - pos_) return Fail();
    return n;
  }
  double Double() {
    double v = 0;
    if (in_.size() - pos_ < sizeof v) return static_cast<double>(Fail());
    std::memcpy(&v, in_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string_view Text() {
    size_t n = Count();
    std::string_view s = in_.substr(pos_, ok ? n : 0);
    pos_ += s.size();
    return s;
  }
  std::string Str() { return std::string(Text()); }
  bool Stamp() {
    if (in_.substr(0, kStamp.size()) != kStamp) return Fail();
    pos_ = kStamp.size();
    return true;
  }
  bool AtEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  uint64_t Fail() {
    ok = false;
    pos_ = in_.size();
    return 0;
  }
};

class ImageWriter {
 public:
  explicit ImageWriter(const Program& p) : p_(p) {}

  std::string Write() {
    // About 24 bytes a node: grown once, not by doubling through copies.
    w_.out.reserve(24 * (p_.ast.exprs.size() + p_.ast.stmts.size()) + (1 << 12));
    w_.out = kStamp;
    const CompileOptions& o = p_.options;
    w_.Unsigned(o.unicode | o.thread << 1 | o.debugger << 2);
    w_.Unsigned(p_.table.paths.size());
    for (const std::string& path : p_.table.paths) w_.Str(path);
    w_.Signed(p_.table.mainFile);
    w_.Unsigned(p_.structs.size());
    for (const StructInfo& st : p_.structs) {
      w_.Unsigned(st.fields.size());
      for (const FieldInfo& f : st.fields) w_.WriteType(f.type);
    }
    w_.Unsigned(p_.protos.size());
    for (const ProtoInfo& pr : p_.protos) WriteSignature(pr.sig);
    w_.Unsigned(p_.procs.size());
    w_.Unsigned(p_.ast.exprs.size());
    for (size_t k = 0; k < p_.ast.exprs.size(); ++k) WriteExpr(p_.ast.exprs[k]);
    w_.Unsigned(p_.ast.stmts.size());
    for (size_t k = 0; k < p_.ast.stmts.size(); ++k) WriteStmt(p_.ast.stmts[k]);
    WriteBlock(p_.ast.main);
    for (const ProcInfo& proc : p_.procs) WriteProcedure(proc);
    w_.Unsigned(p_.data.size());
    for (const DataValue& v : p_.data) {
      w_.WriteType(v.type);
      WriteRef(v.value);
    }
    w_.Signed(p_.nGlobals);
    WriteSlots(p_.structGlobals);
    WriteSlots(p_.staticStructs);
    w_.Unsigned(p_.staticInits.size());
    for (auto& [slot, init] : p_.staticInits) {
      w_.Signed(slot);
      WriteRef(init);
    }
    w_.Unsigned(p_.mainCollections.size());
    for (const Stmt* s : p_.mainCollections) WriteRef(s);
    w_.Unsigned(p_.executableLines.size());
    for (const ExecutableLines& file : p_.executableLines) {
      w_.Str(file.path);
      w_.Unsigned(file.lines.size());
      for (int line : file.lines) w_.Signed(line);
    }
    return complete_ ? std::move(w_.out) : std::string();
  }

 private:
  const Program& p_;
  Writer w_;
  bool complete_ = true;

  // A node by its number + 1 (0: none); a node outside the tree cannot be written.
  template <typename Node>
  void WriteNode(const Node* n, const NodePool<Node>& nodes) {
    bool inTree = !n || (n->id < nodes.size() && &nodes[n->id] == n);
    complete_ = complete_ && inTree;
    w_.Unsigned(n && inTree ? n->id + 1 : 0);
  }
  void WriteRef(const Expr* e) { WriteNode(e, p_.ast.exprs); }
  void WriteRef(const Stmt* s) { WriteNode(s, p_.ast.stmts); }

  void WriteBlock(const Block& b) {
    w_.Unsigned(b.size());
    for (const Stmt* s : b) WriteRef(s);
  }

  void WriteSignature(const Signature& sig) {
    w_.WriteType(sig.ret);
    w_.Unsigned(sig.params.size());
    for (Type t : sig.params) w_.WriteType(t);
  }

  void WriteSlots(const std::vector<std::pair<int, Type>>& list) {
    w_.Unsigned(list.size());
    for (auto& [slot, type] : list) {
      w_.Signed(slot);
      w_.WriteType(type);
    }
  }

  void WriteExpr(const Expr& e) {
    w_.Signed(static_cast<int64_t>(e.kind));
    w_.WriteType(e.type);
    w_.Signed(e.slot);
    w_.Signed(e.ival);
    w_.Double(e.fval);
    w_.Signed(e.collection);
    w_.Str(e.kind == ExprKind::StrLit ? *e.sval : std::string());
    w_.Unsigned(e.args.size());
    for (const Expr* a : e.args) WriteRef(a);
  }

  void WriteStmt(const Stmt& s) {
    w_.Signed(static_cast<int64_t>(s.kind));
    w_.Signed(s.pos.file);
    w_.Signed(s.pos.line);
    w_.Unsigned(s.exprs.size());
    for (const Expr* e : s.exprs) WriteRef(e);
    w_.Unsigned(s.blocks.size());
    for (const Block& b : s.blocks) WriteBlock(b);
    w_.Unsigned(s.decls.size());
    for (const VarDecl& d : s.decls) {
      WriteRef(d.target);
      WriteRef(d.init);
      w_.Unsigned(d.dims.size());
      for (const Expr* e : d.dims) WriteRef(e);
    }
    w_.Unsigned(s.cases.size());
    for (const auto& values : s.cases) {
      w_.Unsigned(values.size());
      for (auto& [a, b] : values) {
        WriteRef(a);
        WriteRef(b);
      }
    }
    w_.Unsigned(s.hasDefault | s.untilForever << 1);
    w_.Str(*s.word);
    w_.Signed(s.count);
    w_.Signed(s.index);
    w_.Signed(s.step);
    w_.Double(s.fstep);
  }

  void WriteProcedure(const ProcInfo& proc) {
    w_.Unsigned(proc.defined | proc.holdsObjects << 1 | proc.returnsAtOnce << 2);
    WriteSignature(proc.sig);
    w_.Signed(proc.nLocals);
    WriteSlots(proc.structLocals);
    WriteBlock(proc.body ? *proc.body : Block());
  }
};

class ImageReader {
 public:
  explicit ImageReader(std::string_view bytes) : r_(bytes) {}

  std::unique_ptr<Program> Read() {
    if (!r_.Stamp()) return nullptr;
    p_ = std::make_unique<Program>();
    uint64_t options = r_.Unsigned();
    p_->options = {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
    p_->table.paths.resize(r_.Count());
    for (std::string& path : p_->table.paths) path = r_.Str();
    p_->table.mainFile = static_cast<int>(r_.Signed());
    p_->structs.resize(r_.Count());
    for (StructInfo& st : p_->structs) {
      st.fields.resize(r_.Count());
      for (FieldInfo& f : st.fields) f.type = ReadType();
    }
    p_->protos.resize(r_.Count());
    for (ProtoInfo& pr : p_->protos) pr.sig = ReadSignature();
    p_->procs.resize(r_.Count());
    exprs_.resize(r_.Count());
    p_->ast.exprs.Reserve(exprs_.size());
    for (Expr*& e : exprs_) e = p_->ast.NewExpr(ExprKind::IntLit, Pos{});
    for (Expr* e : exprs_) ReadExpr(*e);
    stmts_.resize(r_.Count());
    p_->ast.stmts.Reserve(stmts_.size());
    for (Stmt*& s : stmts_) s = p_->ast.NewStmt(StmtKind::Nop, Pos{});
    for (Stmt* s : stmts_) ReadStmt(*s);
    p_->ast.main = ReadBlock();
    p_->ast.procs.resize(p_->procs.size());  // the bodies live there, as after a compile
    for (size_t k = 0; k < p_->procs.size(); ++k) ReadProcedure(p_->procs[k], p_->ast.procs[k]);
    p_->data.resize(r_.Count());
    for (DataValue& v : p_->data) {
      v.type = ReadType();
      v.value = ReadExprRef();
    }
    p_->nGlobals = static_cast<int>(r_.Signed());
    p_->structGlobals = ReadSlots();
    p_->staticStructs = ReadSlots();
    p_->staticInits.resize(r_.Count());
    for (auto& [slot, init] : p_->staticInits) {
      slot = static_cast<int>(r_.Signed());
      init = ReadExprRef();
    }
    p_->mainCollections.resize(r_.Count());
    for (const Stmt*& s : p_->mainCollections) s = ReadStmtRef();
    p_->executableLines.resize(r_.Count());
    for (ExecutableLines& file : p_->executableLines) {
      file.path = r_.Str();
      file.lines.resize(r_.Count());
      for (int& line : file.lines) line = static_cast<int>(r_.Signed());
    }
    if (!r_.ok || !r_.AtEnd() || !ProgramHoldsTogether(*p_)) return nullptr;
    return std::move(p_);
  }

 private:
  Reader r_;
  std::unique_ptr<Program> p_;
  std::vector<Expr*> exprs_;
  std::vector<Stmt*> stmts_;
  std::vector<Expr*> args_;  // a node's operands, on their way into the tree

  Type ReadType() {
    Type t;
    t.base = static_cast<Base>(r_.Below(static_cast<int>(Base::Struct) + 1));
    t.id = static_cast<int>(r_.Signed());
    if (t.IsStruct() && (t.id < 0 || t.id >= static_cast<int>(p_->structs.size()))) r_.ok = false;
    return t;
  }

  template <typename Node>
  Node* ReadNode(const std::vector<Node*>& nodes) {
    uint64_t n = r_.Unsigned();
    if (n > nodes.size()) r_.ok = false;
    return n == 0 || n > nodes.size() ? nullptr : nodes[n - 1];
  }
  Expr* ReadExprRef() { return ReadNode(exprs_); }
  Stmt* ReadStmtRef() { return ReadNode(stmts_); }

  Block ReadBlock() {
    Block b(r_.Count());
    for (Stmt*& s : b) {
      s = ReadStmtRef();
      if (!s) r_.ok = false;
    }
    return b;
  }

  Signature ReadSignature() {
    Signature sig;
    sig.ret = ReadType();
    sig.params.resize(r_.Count());
    for (Type& t : sig.params) t = ReadType();
    return sig;
  }

  std::vector<std::pair<int, Type>> ReadSlots() {
    std::vector<std::pair<int, Type>> list(r_.Count());
    for (auto& [slot, t] : list) {
      slot = static_cast<int>(r_.Signed());
      t = ReadType();
    }
    return list;
  }

  void ReadExpr(Expr& e) {
    e.kind = static_cast<ExprKind>(r_.Below(static_cast<int>(ExprKind::Count)));
    e.type = ReadType();
    e.slot = static_cast<int>(r_.Signed());
    e.ival = r_.Signed();
    e.fval = r_.Double();
    e.collection = static_cast<uint8_t>(r_.Below(kMap + 1));
    if (std::string_view s = r_.Text(); !s.empty()) e.sval = p_->ast.names.Intern(s);
    args_.resize(r_.Count());
    for (Expr*& a : args_) {
      a = ReadExprRef();
      if (!a) r_.ok = false;
    }
    p_->ast.SetArgs(&e, args_);
    e.left = args_.size() > 0 ? args_[0] : nullptr;
    e.right = args_.size() > 1 ? args_[1] : nullptr;
  }

  void ReadStmt(Stmt& s) {
    s.kind = static_cast<StmtKind>(r_.Below(static_cast<int>(StmtKind::Count)));
    s.pos.file = r_.Below(static_cast<int>(p_->table.paths.size()));
    s.pos.line = static_cast<int>(r_.Signed());
    s.exprs.resize(r_.Count());
    for (Expr*& e : s.exprs) e = ReadExprRef();
    s.blocks.resize(r_.Count());
    for (Block& b : s.blocks) b = ReadBlock();
    s.decls.resize(r_.Count());
    for (VarDecl& d : s.decls) {
      d.target = ReadExprRef();
      d.init = ReadExprRef();
      d.dims.resize(r_.Count());
      for (Expr*& e : d.dims) e = ReadExprRef();
    }
    s.cases.resize(r_.Count());
    for (auto& values : s.cases) {
      values.resize(r_.Count());
      for (auto& [a, b] : values) {
        a = ReadExprRef();
        b = ReadExprRef();
      }
    }
    uint64_t flags = r_.Unsigned();
    s.hasDefault = flags & 1;
    s.untilForever = flags & 2;
    if (std::string_view word = r_.Text(); !word.empty()) s.word = p_->ast.names.Intern(word);
    s.count = static_cast<int>(r_.Signed());
    s.index = static_cast<int>(r_.Signed());
    s.step = r_.Signed();
    s.fstep = r_.Double();
  }

  void ReadProcedure(ProcInfo& proc, ProcAst& holder) {
    uint64_t flags = r_.Unsigned();
    proc.defined = flags & 1;
    proc.holdsObjects = flags & 2;
    proc.returnsAtOnce = flags & 4;
    proc.sig = ReadSignature();
    proc.nLocals = static_cast<int>(r_.Signed());
    proc.structLocals = ReadSlots();
    holder.body = ReadBlock();
    proc.body = proc.defined ? &holder.body : nullptr;
  }
};

}  // namespace

std::string SaveProgramImage(const Program& program) { return ImageWriter(program).Write(); }

std::unique_ptr<Program> LoadProgramImage(std::string_view bytes) {
  return ImageReader(bytes).Read();
}

}  // namespace kl

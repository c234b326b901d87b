#include "program_image.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <tuple>

#include "program_check.h"

namespace kl {
namespace {

// The stamp at the start of an image; the number changes with the layout below.
constexpr std::string_view kStamp = "KLIMAGE3";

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

// An image is a header (the tables every run needs), the main section (the main code, the
// data and what starts the globals), then one section per defined procedure. A section holds
// the nodes reachable from its roots, numbered within it: a procedure's section can be decoded
// on its own, on its first call, and a run pays for the procedures it calls, not for all.
class ImageWriter {
 public:
  explicit ImageWriter(const Program& p) : p_(p) {}

  // The section of a procedure with this body, without its size.
  std::string Section(const Block& body) {
    Writer out;
    WriteSection(out, {body.begin(), body.end()}, {}, [&] { WriteBlock(body); });
    return std::move(out.out);
  }

  // False when a node lies outside the program's tree: what was sent is then no image.
  bool Write(const ImageSink& sink) {
    sink_ = &sink;
    w_.out = kStamp;
    WriteHeader();
    std::vector<const Expr*> exprRoots;
    for (const DataValue& v : p_.data) exprRoots.push_back(v.value);
    for (const auto& [slot, init] : p_.staticInits) exprRoots.push_back(init);
    std::vector<const Stmt*> stmtRoots(p_.ast.main.begin(), p_.ast.main.end());
    stmtRoots.insert(stmtRoots.end(), p_.mainCollections.begin(), p_.mainCollections.end());
    WriteSection(w_, stmtRoots, exprRoots, [&] { WriteMainRoots(); });
    for (size_t k = 0; k < p_.procs.size(); ++k) {
      if (!p_.procs[k].defined) continue;
      std::string fresh;
      std::string_view section = p_.written.Section(k);
      if (section.empty())
        section = fresh = Section(p_.procs[k].body ? *p_.procs[k].body : noBody_);
      w_.Unsigned(section.size());
      w_.out += section;
      Flush(kPart);
    }
    Flush(0);
    return complete_;
  }

 private:
  // The image goes out in parts of about this size: it is never held whole.
  static constexpr size_t kPart = 1 << 16;
  const Program& p_;
  const ImageSink* sink_ = nullptr;
  Writer w_;
  Writer* to_ = &w_;  // where the nodes and references go
  bool complete_ = true;
  const Block noBody_;
  // Per node of the tree: its number in the section being written + 1 (0: not in it). They
  // grow with the tree, which may grow between sections.
  std::vector<uint32_t> exprMark_, stmtMark_;
  std::vector<const Expr*> exprs_;  // the section's nodes, by their number in it
  std::vector<const Stmt*> stmts_;
  // Constants of the section, each stored once (a file of tests repeats the same texts and
  // numbers in each test's entries): the numbers of the nodes that stand for them, and the
  // nodes marked as another's copy.
  using Constant = std::tuple<ExprKind, Base, int, int, int64_t, uint64_t, const std::string*>;
  std::map<Constant, uint32_t> constants_;
  std::vector<const Expr*> copies_;

  void WriteHeader() {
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
    for (const ProcInfo& proc : p_.procs) WriteProcedure(proc);
    w_.Signed(p_.nGlobals);
    WriteSlots(p_.structGlobals);
    WriteSlots(p_.staticStructs);
    w_.Unsigned(p_.executableLines.size());
    for (const ExecutableLines& file : p_.executableLines) {
      w_.Str(file.path);
      w_.Unsigned(file.lines.size());
      for (int line : file.lines) w_.Signed(line);
    }
  }

  void WriteMainRoots() {
    WriteBlock(p_.ast.main);
    to_->Unsigned(p_.data.size());
    for (const DataValue& v : p_.data) {
      to_->WriteType(v.type);
      WriteRef(v.value);
    }
    to_->Unsigned(p_.staticInits.size());
    for (auto& [slot, init] : p_.staticInits) {
      to_->Signed(slot);
      WriteRef(init);
    }
    to_->Unsigned(p_.mainCollections.size());
    for (const Stmt* s : p_.mainCollections) WriteRef(s);
  }

  // Sends what is written so far once it is `atLeast` bytes long.
  void Flush(size_t atLeast) {
    if (w_.out.size() < atLeast) return;
    (*sink_)(w_.out);
    w_.out.clear();
  }

  // The nodes reachable from the roots, then what `writeRoots` writes of the roots themselves.
  // The main section is read to its end without its size, and sent as it is written.
  template <typename WriteRoots>
  void WriteSection(Writer& to, const std::vector<const Stmt*>& stmtRoots,
                    const std::vector<const Expr*>& exprRoots, WriteRoots writeRoots) {
    for (const Stmt* s : stmtRoots) Reach(s, stmtMark_, stmts_);
    for (const Expr* e : exprRoots) Reach(e, exprMark_, exprs_);
    // Both lists grow while they are walked: each node is visited once, without recursion.
    for (size_t ne = 0, ns = 0; ne < exprs_.size() || ns < stmts_.size();) {
      if (ns < stmts_.size()) {
        ReachFrom(*stmts_[ns++]);
      } else {
        for (const Expr* a : exprs_[ne++]->args) Reach(a, exprMark_, exprs_);
      }
    }
    to_ = &to;
    to.Unsigned(exprs_.size());
    to.Unsigned(stmts_.size());
    for (const Expr* e : exprs_) {
      WriteExpr(*e);
      if (to_ == &w_) Flush(kPart);
    }
    for (const Stmt* s : stmts_) {
      WriteStmt(*s);
      if (to_ == &w_) Flush(kPart);
    }
    writeRoots();
    to_ = &w_;
    for (const Expr* e : exprs_) exprMark_[e->id] = 0;
    for (const Expr* e : copies_) exprMark_[e->id] = 0;
    for (const Stmt* s : stmts_) stmtMark_[s->id] = 0;
    exprs_.clear();
    copies_.clear();
    stmts_.clear();
    constants_.clear();
  }

  void ReachFrom(const Stmt& s) {
    for (const Expr* e : s.exprs) Reach(e, exprMark_, exprs_);
    for (const Block& b : s.blocks)
      for (const Stmt* inner : b) Reach(inner, stmtMark_, stmts_);
    for (const VarDecl& d : s.decls) {
      Reach(d.target, exprMark_, exprs_);
      Reach(d.init, exprMark_, exprs_);
      for (const Expr* e : d.dims) Reach(e, exprMark_, exprs_);
    }
    for (const auto& values : s.cases)
      for (auto& [a, b] : values) {
        Reach(a, exprMark_, exprs_);
        Reach(b, exprMark_, exprs_);
      }
  }

  // Numbers `n` in this section when it is new to it and stored; a node outside the tree
  // cannot be written.
  template <typename Node>
  void Reach(const Node* n, std::vector<uint32_t>& marks, std::vector<const Node*>& nodes) {
    if (!n || !InTree(n)) return;
    if (marks.size() <= n->id) marks.resize(std::max<size_t>(n->id + 1, 2 * marks.size()));
    if (marks[n->id] != 0 || Skipped(n)) return;
    nodes.push_back(n);
    marks[n->id] = static_cast<uint32_t>(nodes.size());
  }
  bool Skipped(const Stmt* s) { return RunsNothing(s); }
  // A constant met before in this section: marked with the number of the first one.
  bool Skipped(const Expr* e) {
    if ((e->kind != ExprKind::IntLit && e->kind != ExprKind::FloatLit &&
         e->kind != ExprKind::StrLit) ||
        !e->args.empty() || e->collection != 0)
      return false;
    uint64_t bits;
    std::memcpy(&bits, &e->fval, sizeof bits);
    auto [it, added] = constants_.try_emplace(
        {e->kind, e->type.base, e->type.id, e->slot, e->ival, bits, e->sval}, exprs_.size() + 1);
    if (added) return false;
    exprMark_[e->id] = it->second;
    copies_.push_back(e);
    return true;
  }
  bool InTree(const Expr* e) const {
    return e->id < p_.ast.exprs.size() && &p_.ast.exprs[e->id] == e;
  }
  bool InTree(const Stmt* s) const {
    return s->id < p_.ast.stmts.size() && &p_.ast.stmts[s->id] == s;
  }

  // A node by its number in the section + 1 (0: none).
  template <typename Node>
  void WriteNode(const Node* n, const std::vector<uint32_t>& marks) {
    bool inTree = !n || InTree(n);
    complete_ = complete_ && inTree;
    to_->Unsigned(n && inTree && n->id < marks.size() ? marks[n->id] : 0);
  }
  void WriteRef(const Expr* e) { WriteNode(e, exprMark_); }
  void WriteRef(const Stmt* s) { WriteNode(s, stmtMark_); }

  void WriteBlock(const Block& b) {
    to_->Unsigned(b.size() - static_cast<size_t>(std::count_if(b.begin(), b.end(), RunsNothing)));
    for (const Stmt* s : b)
      if (!RunsNothing(s)) WriteRef(s);
  }

  // A statement the interpreter passes over (a procedure's definition in the main code, a
  // label, a marker): a program runs the same without it, and a file of tests has one
  // definition per test.
  static bool RunsNothing(const Stmt* s) {
    switch (s ? s->kind : StmtKind::ExprStmt) {
      case StmtKind::Procedure:
      case StmtKind::Nop:
      case StmtKind::Label:
      case StmtKind::EnableExplicit:
      case StmtKind::DisableExplicit:
      case StmtKind::Shared: return true;
      default: return false;
    }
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

  // A node's fields that hold their default value are left out; a bit tells each that is
  // written (most nodes are variables, operators and calls, with no number or text).
  void WriteExpr(const Expr& e) {
    Writer& w = *to_;
    bool text = e.kind == ExprKind::StrLit && !e.sval->empty();
    w.Signed(static_cast<int64_t>(e.kind));
    w.Unsigned((e.ival != 0) | IsSet(e.fval, 0) << 1 | text << 2 | (e.collection != 0) << 3);
    w.WriteType(e.type);
    w.Signed(e.slot);
    if (e.ival != 0) w.Signed(e.ival);
    if (IsSet(e.fval, 0)) w.Double(e.fval);
    if (text) w.Str(*e.sval);
    if (e.collection != 0) w.Signed(e.collection);
    w.Unsigned(e.args.size());
    for (const Expr* a : e.args) WriteRef(a);
  }

  void WriteStmt(const Stmt& s) {
    Writer& w = *to_;
    w.Signed(static_cast<int64_t>(s.kind));
    w.Signed(s.pos.file);
    w.Signed(s.pos.line);
    w.Unsigned(s.exprs.size());
    for (const Expr* e : s.exprs) WriteRef(e);
    w.Unsigned(s.blocks.size());
    for (const Block& b : s.blocks) WriteBlock(b);
    w.Unsigned(s.decls.size());
    for (const VarDecl& d : s.decls) {
      WriteRef(d.target);
      WriteRef(d.init);
      w.Unsigned(d.dims.size());
      for (const Expr* e : d.dims) WriteRef(e);
    }
    w.Unsigned(s.cases.size());
    for (const auto& values : s.cases) {
      w.Unsigned(values.size());
      for (auto& [a, b] : values) {
        WriteRef(a);
        WriteRef(b);
      }
    }
    bool word = !s.word->empty();
    w.Unsigned(s.hasDefault | s.untilForever << 1 | word << 2 | (s.count != 1) << 3 |
               (s.index != -1) << 4 | (s.step != 1) << 5 | IsSet(s.fstep, 1) << 6);
    if (word) w.Str(*s.word);
    if (s.count != 1) w.Signed(s.count);
    if (s.index != -1) w.Signed(s.index);
    if (s.step != 1) w.Signed(s.step);
    if (IsSet(s.fstep, 1)) w.Double(s.fstep);
  }

  // Whether `v` differs from the default `d` in any bit (-0.0 is kept).
  static bool IsSet(double v, double d) { return std::memcmp(&v, &d, sizeof v) != 0; }

  void WriteProcedure(const ProcInfo& proc) {
    w_.Unsigned(proc.defined | proc.holdsObjects << 1 | proc.returnsAtOnce << 2);
    WriteSignature(proc.sig);
    w_.Signed(proc.nLocals);
    WriteSlots(proc.structLocals);
  }
};

// Reads an image's header and main section at once, and each procedure's section on its call
// (or all at once: BodyLoading). Owns the decoded sections; a procedure's may be dropped and
// decoded again from the image, which stays mapped.
class ImageReader : public ProcedureBodies {
 public:
  ImageReader(std::string_view bytes, Program& p) : r_(bytes), p_(p) {}

  bool Read(BodyLoading loading) {
    if (!r_.Stamp()) return false;
    ReadHeader();
    // The main section, then one section per defined procedure.
    if (!r_.ok || !ReadMain()) return false;
    // The main section may be large (a file of tests has entries per test in its tables): its
    // scratch is not kept for the procedures' sections, which are small.
    operands_ = {};
    runs_ = {};
    texts_ = {};
    for (size_t k = 0; k < p_.procs.size(); ++k)
      if (p_.procs[k].defined) sections_[k].bytes = r_.Text();
    if (!r_.ok || !r_.AtEnd()) return false;
    if (loading == BodyLoading::kAtOnce)
      for (size_t k = 0; k < p_.procs.size(); ++k)
        if (p_.procs[k].defined && !Decode(k)) return false;
    return ProgramHoldsTogether(p_, {0, exprIds_, 0, stmtIds_});
  }

  // A body decoded on its call is checked on its own, on every decode: its nodes name only
  // each other, and their ids start again at 0.
  const Block* Load(size_t proc) override {
    exprIds_ = stmtIds_ = 0;
    if (!Decode(proc) || !ProcedureHoldsTogether(p_, p_.procs[proc], {0, exprIds_, 0, stmtIds_})) {
      Drop(proc);
      return nullptr;
    }
    return p_.procs[proc].body;
  }

  size_t Bytes(size_t proc) const override {
    const Decoded* d = sections_[proc].decoded.get();
    return d ? d->bytes : 0;
  }

  void Drop(size_t proc) override {
    p_.procs[proc].body = nullptr;
    sections_[proc].decoded.reset();
  }

 private:
  // A section's nodes, their operand lists and texts and the body that roots them, each
  // section's in allocations of its own: dropping it frees all that was decoded of it.
  struct Decoded {
    std::unique_ptr<Expr[]> exprs;
    std::unique_ptr<Stmt[]> stmts;
    std::unique_ptr<Expr*[]> lists;
    std::unique_ptr<std::string[]> texts;
    Block body;
    size_t bytes = 0;
  };
  // A procedure's part of the image, and what is decoded of it.
  struct Section {
    std::string_view bytes;
    std::unique_ptr<Decoded> decoded;
  };

  Reader r_;
  Program& p_;
  Decoded main_;
  std::vector<Section> sections_;  // per procedure
  // The nodes of the section being read, and the next ids: ids run across the sections read at
  // the start, for ProgramHoldsTogether's tables.
  std::span<Expr> exprs_;
  std::span<Stmt> stmts_;
  uint32_t exprIds_ = 0, stmtIds_ = 0;
  // The operands of the section's nodes, one run per node in their order, on their way into
  // the section's own list storage; and where each node's run starts.
  std::vector<Expr*> operands_;
  std::vector<uint32_t> runs_;
  // The texts of the section's nodes, with the field that is to point to each.
  std::vector<std::pair<const std::string**, std::string_view>> texts_;
  size_t blockBytes_ = 0;  // of the blocks read in the section

  void ReadHeader() {
    uint64_t options = r_.Unsigned();
    p_.options = {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
    p_.table.paths.resize(r_.Count());
    for (std::string& path : p_.table.paths) path = r_.Str();
    p_.table.mainFile = static_cast<int>(r_.Signed());
    p_.structs.resize(r_.Count());
    for (StructInfo& st : p_.structs) {
      st.fields.resize(r_.Count());
      for (FieldInfo& f : st.fields) f.type = ReadType();
    }
    p_.protos.resize(r_.Count());
    for (ProtoInfo& pr : p_.protos) pr.sig = ReadSignature();
    p_.procs.resize(r_.Count());
    sections_.resize(p_.procs.size());
    for (size_t k = 0; k < p_.procs.size(); ++k) ReadProcedure(k);
    p_.nGlobals = static_cast<int>(r_.Signed());
    p_.structGlobals = ReadSlots();
    p_.staticStructs = ReadSlots();
    p_.executableLines.resize(r_.Count());
    for (ExecutableLines& file : p_.executableLines) {
      file.path = r_.Str();
      file.lines.resize(r_.Count());
      for (int& line : file.lines) line = static_cast<int>(r_.Signed());
    }
  }

  bool Decode(size_t proc) {
    r_ = Reader(sections_[proc].bytes);
    auto decoded = std::make_unique<Decoded>();
    ReadNodes(*decoded);
    decoded->body = ReadBlock();
    decoded->bytes += blockBytes_;
    if (!r_.ok || !r_.AtEnd()) return false;
    p_.procs[proc].body = &decoded->body;
    sections_[proc].decoded = std::move(decoded);
    return true;
  }

  bool ReadMain() {
    ReadNodes(main_);
    p_.ast.main = ReadBlock();
    p_.data.resize(r_.Count());
    for (DataValue& v : p_.data) {
      v.type = ReadType();
      v.value = ReadExprRef();
    }
    p_.staticInits.resize(r_.Count());
    for (auto& [slot, init] : p_.staticInits) {
      slot = static_cast<int>(r_.Signed());
      init = ReadExprRef();
    }
    p_.mainCollections.resize(r_.Count());
    for (const Stmt*& s : p_.mainCollections) s = ReadStmtRef();
    return r_.ok;
  }

  // A section's nodes: allocated first, so that references between them resolve.
  void ReadNodes(Decoded& d) {
    size_t nExprs = r_.Count(), nStmts = r_.Count();
    d.exprs.reset(new Expr[nExprs]);
    d.stmts.reset(new Stmt[nStmts]);
    exprs_ = {d.exprs.get(), nExprs};
    stmts_ = {d.stmts.get(), nStmts};
    for (Expr& e : exprs_) e.id = exprIds_++;
    for (Stmt& s : stmts_) s.id = stmtIds_++;
    operands_.clear();
    runs_.clear();
    texts_.clear();
    blockBytes_ = 0;
    for (Expr& e : exprs_) ReadExpr(e);
    for (Stmt& s : stmts_) ReadStmt(s);
    runs_.push_back(static_cast<uint32_t>(operands_.size()));
    if (!operands_.empty()) {
      d.lists.reset(new Expr*[operands_.size()]);
      std::copy(operands_.begin(), operands_.end(), d.lists.get());
    }
    auto run = [&](size_t k) {
      return ExprList(d.lists.get() + runs_[k], runs_[k + 1] - runs_[k]);
    };
    for (size_t k = 0; k < nExprs; ++k) exprs_[k].args = run(k);
    for (size_t k = 0; k < nStmts; ++k) stmts_[k].exprs = run(nExprs + k);
    d.bytes = nExprs * sizeof(Expr) + nStmts * sizeof(Stmt) + operands_.size() * sizeof(Expr*);
    if (texts_.empty()) return;
    d.texts.reset(new std::string[texts_.size()]);
    for (size_t k = 0; k < texts_.size(); ++k) {
      auto [field, text] = texts_[k];
      d.texts[k] = text;
      *field = &d.texts[k];
      d.bytes += sizeof(std::string) + text.size();
    }
  }

  // `n` operands of the node being read, into its run.
  void ReadOperands(size_t n) {
    runs_.push_back(static_cast<uint32_t>(operands_.size()));
    for (size_t k = 0; k < n; ++k) operands_.push_back(ReadExprRef());
  }

  Type ReadType() {
    Type t;
    t.base = static_cast<Base>(r_.Below(static_cast<int>(Base::Struct) + 1));
    t.id = static_cast<int>(r_.Signed());
    if (t.IsStruct() && (t.id < 0 || t.id >= static_cast<int>(p_.structs.size()))) r_.ok = false;
    return t;
  }

  template <typename Node>
  Node* ReadNode(std::span<Node> nodes) {
    uint64_t n = r_.Unsigned();
    if (n > nodes.size()) r_.ok = false;
    return n == 0 || n > nodes.size() ? nullptr : &nodes[n - 1];
  }
  Expr* ReadExprRef() { return ReadNode(exprs_); }
  Stmt* ReadStmtRef() { return ReadNode(stmts_); }

  Block ReadBlock() {
    Block b(r_.Count());
    for (Stmt*& s : b) {
      s = ReadStmtRef();
      if (!s) r_.ok = false;
    }
    blockBytes_ += b.size() * sizeof(Stmt*);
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
    uint64_t written = r_.Unsigned();
    e.type = ReadType();
    e.slot = static_cast<int>(r_.Signed());
    e.ival = written & 1 ? r_.Signed() : 0;
    e.fval = written & 2 ? r_.Double() : 0;
    if (written & 4) texts_.emplace_back(&e.sval, r_.Text());
    e.collection = written & 8 ? static_cast<uint8_t>(r_.Below(kMap + 1)) : 0;
    size_t n = r_.Count();
    ReadOperands(n);
    Expr* const* args = operands_.data() + runs_.back();
    if (std::count(args, args + n, nullptr) > 0) r_.ok = false;
    e.left = n > 0 ? args[0] : nullptr;
    e.right = n > 1 ? args[1] : nullptr;
  }

  void ReadStmt(Stmt& s) {
    s.kind = static_cast<StmtKind>(r_.Below(static_cast<int>(StmtKind::Count)));
    s.pos.file = r_.Below(static_cast<int>(p_.table.paths.size()));
    s.pos.line = static_cast<int>(r_.Signed());
    ReadOperands(r_.Count());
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
    if (flags & 4) texts_.emplace_back(&s.word, r_.Text());
    if (flags & 8) s.count = static_cast<int>(r_.Signed());
    if (flags & 16) s.index = static_cast<int>(r_.Signed());
    if (flags & 32) s.step = r_.Signed();
    if (flags & 64) s.fstep = r_.Double();
  }

  void ReadProcedure(size_t k) {
    ProcInfo& proc = p_.procs[k];
    uint64_t flags = r_.Unsigned();
    proc.defined = flags & 1;
    proc.holdsObjects = flags & 2;
    proc.returnsAtOnce = flags & 4;
    proc.sig = ReadSignature();
    proc.nLocals = static_cast<int>(r_.Signed());
    proc.structLocals = ReadSlots();
  }
};

}  // namespace

bool SaveProgramImage(const Program& program, const ImageSink& sink) {
  return ImageWriter(program).Write(sink);
}

struct SectionWriter::State {
  ImageWriter writer;
};

SectionWriter::SectionWriter(const Program& program) : state_(new State{ImageWriter(program)}) {}
SectionWriter::~SectionWriter() = default;

std::string SectionWriter::Write(const Block& body) { return state_->writer.Section(body); }

std::string SaveProgramImage(const Program& program) {
  std::string image;
  bool complete = SaveProgramImage(program, [&](std::string_view part) { image += part; });
  return complete ? image : std::string();
}

std::unique_ptr<Program> LoadProgramImage(std::string_view bytes, BodyLoading loading) {
  auto program = std::make_unique<Program>();
  auto* reader = new ImageReader(bytes, *program);
  program->bodies.reset(reader);
  if (!reader->Read(loading)) return nullptr;
  return program;
}

}  // namespace kl

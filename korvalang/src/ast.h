#pragma once
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "names.h"
#include "types.h"

namespace kl {

/// Where a construct comes from (see Token).
struct Pos {
  int file = 0;
  int line = 0;
  int mainLine = 0;
  int macroLine = 0;
};

enum class ExprKind : uint8_t {
  // As parsed.
  IntLit,
  FloatLit,
  StrLit,
  ConstName,
  Name,
  Call,
  Field,
  Unary,
  Binary,
  AddrOf,
  // Resolved by the checker.
  Local,
  Global,
  FieldAt,
  ArrayElem,
  ListCur,
  MapElem,
  CollectionRef,
  ToFloat,
  ToInt,
  IAdd,
  ISub,
  IMul,
  IDiv,
  IMod,
  IAnd,
  IOr,
  IXor,
  IShl,
  IShr,
  IEq,
  INe,
  ILt,
  IGt,
  ILe,
  IGe,
  FAdd,
  FSub,
  FMul,
  FDiv,
  FEq,
  FNe,
  FLt,
  FGt,
  FLe,
  FGe,
  SConcat,
  SEq,
  SNe,
  SLt,
  SGt,
  SLe,
  SGe,
  INeg,
  FNeg,
  IBitNot,
  LNot,
  LAnd,
  LOr,
  LXor,
  CallProc,
  CallPtr,
  CallBuiltin,
  ProcAddress,
  // Fused forms for a local integer (slot) and a constant (ival), and a
  // remainder by a constant other than 0 and -1.
  LAddK,
  LSubK,
  LEqK,
  LNeK,
  LLtK,
  LGtK,
  LLeK,
  LGeK,
  LMulK,
  LModK,
  IModK,
  // Floating-point operations on a local (slot) and a constant (fval) or another local (its
  // slot in ival).
  FAddLK,
  FSubLK,
  FMulLK,
  FDivLK,
  FAddLL,
  FSubLL,
  FMulLL,
  FDivLL,
  Count,  // the number of kinds (for a program image's check)
};

struct Expr;

/// The operands of a node: a run of pointers in the tree's own storage (see Ast::SetArgs).
class ExprList {
 public:
  ExprList() = default;
  /// The `size` operands at `data`, in storage that its owner keeps (a section of a program
  /// image, which frees its lists with its nodes).
  ExprList(Expr** data, size_t size) : data_(data), size_(static_cast<uint32_t>(size)) {}
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Expr** begin() { return data_; }
  Expr** end() { return data_ + size_; }
  Expr* const* begin() const { return data_; }
  Expr* const* end() const { return data_ + size_; }
  Expr*& operator[](size_t k) { return data_[k]; }
  Expr* operator[](size_t k) const { return data_[k]; }
  std::span<Expr* const> span() const { return {data_, size_}; }

 private:
  friend struct Ast;
  Expr** data_ = nullptr;
  uint32_t size_ = 0;
};

/// A node as the interpreter runs it: what it reads first, in 80 bytes. The parser and the
/// checker make FrontExprs, which add what only they read; a program loaded from an image has
/// plain Exprs.
struct Expr {
  ExprKind kind = ExprKind::IntLit;
  uint8_t collection = 0;  // CollectionRef: list 1, array 2, map 3
  bool hasDeclType = false;
  bool parens = false;  // written as name(...)
  int slot = -1;        // variable slot, field index, procedure or builtin id
  Type type;            // result type (after checking)
  uint32_t id = 0;      // its place in Ast::exprs, or in its part of a program image
  int height = 1;       // of the tree below, bounded by the parser
  int64_t ival = 0;
  double fval = 0;
  Expr* left = nullptr;  // args[0] and args[1], copied after checking
  Expr* right = nullptr;
  // A string literal's value; a named node's name as written (Ast::names).
  const std::string* sval = &kNoText;
  ExprList args;
};

/// A node as the front end makes it: the node and its place and name, for messages. A file of
/// many tests has some twenty per test: what few nodes carry is kept aside (Ast::DeclTypeName),
/// or in a field their kind leaves free.
struct FrontExpr : Expr {
  Pos pos;
  const std::string* name = &kNoText;  // lower-cased name, operator text (Ast::names)

  /// The name as written, for messages: a named node is no string literal, so its `sval` is free.
  const std::string& Text() const { return *sval; }
  void SetText(const std::string* text) { sval = text; }
};

/// The front end's part of a node of a parsed program (every one is a FrontExpr).
inline FrontExpr* Front(Expr* e) { return static_cast<FrontExpr*>(e); }
inline const FrontExpr* Front(const Expr* e) { return static_cast<const FrontExpr*>(e); }

struct VarDecl {
  Pos pos;
  std::string key, text;
  std::string typeName;  // suffix key, "" for none
  Expr* init = nullptr;
  std::vector<Expr*> dims;  // Dim sizes
  Expr* target = nullptr;   // the declared variable (after checking)
  bool isArray = false;     // name(...) form
};

struct Stmt;
using Block = std::vector<Stmt*>;

enum class StmtKind : uint8_t {
  ExprStmt,
  Assign,
  If,
  Select,
  For,
  ForEach,
  While,
  Repeat,
  Break,
  Continue,
  Return,
  End,
  Define,
  Global,
  Protected,
  Static,
  Shared,
  Dim,
  ReDim,
  NewList,
  NewMap,
  Restore,
  Read,
  Debug,
  Label,
  EnableExplicit,
  DisableExplicit,
  Procedure,
  Nop,
  // Produced by the checker.
  AppendString,
  ForInt,
  AssignInt,
  AssignDouble,
  // x = x + e and x = x - e for an integer (.i) or double variable: exprs {x, e}.
  AddInt,
  SubInt,
  AddDouble,
  SubDouble,
  // Counts a run of its line (index: the line's counter); only in the tree of a run that
  // counts lines, never in a program image.
  Probe,
  Count,  // the number of kinds (for a program image's check)
};

struct Stmt {
  StmtKind kind = StmtKind::Nop;
  bool hasDefault = false;
  bool untilForever = false;
  uint32_t id = 0;  // its place in Ast::stmts
  Pos pos;
  ExprList exprs;  // see Ast::SetExprs
  std::vector<Block> blocks;
  std::vector<VarDecl> decls;
  std::vector<std::vector<std::pair<Expr*, Expr*>>> cases;  // Select
  const std::string* word = &kNoText;                       // label or collection keyword modifiers
  const std::string* typeName = &kNoText;                   // Read.type, Define.type
  int count = 1;                                            // Break n
  int index = -1;                                           // procedure index, data label index
  int64_t step = 1;                                         // For step
  double fstep = 1;
  Type type;
};

struct ParamDecl {
  Pos pos;
  std::string key, text, typeName;
  Expr* def = nullptr;
  int collection = 0;  // 0 plain, 1 list, 2 array, 3 map parameter
};

struct ProcAst {
  Pos pos;
  // Shared strings of the compile (Ast::names): a file of tests defines many procedures.
  const std::string* key = &kNoText;
  const std::string* text = &kNoText;
  const std::string* retTypeName = &kNoText;
  std::vector<ParamDecl> params;
  Block body;
  bool isDeclare = false;
  bool hasBody = false;
};

struct FieldAst {
  Pos pos;
  std::string key, text, typeName;
};

struct StructAst {
  Pos pos;
  std::string key, text;
  std::vector<FieldAst> fields;
};

struct ProtoAst {
  Pos pos;
  std::string key, text, retTypeName;
  std::vector<ParamDecl> params;
};

struct DataItem {
  Pos pos;
  const std::string* typeName = &kNoText;  // a shared string of the compile (Ast::names)
  Expr* value = nullptr;
};

/// Nodes in blocks of a fixed count: their addresses never change, a node is found by its
/// number, and no block space is lost to a node size that does not divide it.
template <typename Node>
class NodePool {
 public:
  Node& Add() {
    if (size_ / kBlock == blocks_.size()) blocks_.push_back(std::make_unique<Node[]>(kBlock));
    return (*this)[size_++];
  }
  size_t size() const { return size_; }
  /// Drops the nodes from number `n` on; their places are used again, cleared.
  void Truncate(size_t n) {
    for (; size_ > n; --size_) (*this)[size_ - 1] = Node{};
  }
  Node& operator[](size_t k) { return blocks_[k / kBlock][k % kBlock]; }
  const Node& operator[](size_t k) const { return const_cast<NodePool&>(*this)[k]; }

 private:
  static constexpr size_t kBlock = 1024;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  size_t size_ = 0;
};

/// Owns every node of one program, and the strings its tokens and nodes share.
struct Ast {
  Names names;
  NodePool<FrontExpr> exprs;
  NodePool<Stmt> stmts;
  Block main;
  std::vector<ProcAst> procs;
  std::vector<StructAst> structs;
  std::vector<ProtoAst> protos;
  std::vector<DataItem> data;
  std::map<std::string, size_t> dataLabels;  // label key -> first item index
  // The `.type` suffixes written on names, by node number: few names carry one.
  std::map<uint32_t, const std::string*> declTypes;
  /// How far the tree reaches: what FreeFrom keeps.
  struct Mark {
    size_t exprs = 0, stmts = 0, listBlocks = 0, listLeft = 0;
    Expr** listFree = nullptr;
  };
  Mark Here() const {
    return {exprs.size(), stmts.size(), listBlocks_.size(), listLeft_, listFree_};
  }
  /// Frees the nodes and operand lists made since `m`; nothing made before may refer to them.
  void FreeFrom(const Mark& m) {
    exprs.Truncate(m.exprs);
    stmts.Truncate(m.stmts);
    declTypes.erase(declTypes.lower_bound(static_cast<uint32_t>(m.exprs)), declTypes.end());
    listBlocks_.resize(m.listBlocks);
    listLeft_ = m.listLeft;
    listFree_ = m.listFree;
  }

  /// The `.type` suffix written on name `e`, "" for none.
  const std::string& DeclTypeName(const Expr* e) const {
    auto it = declTypes.find(e->id);
    return it == declTypes.end() ? kNoText : *it->second;
  }
  void SetDeclTypeName(Expr* e, const std::string* typeName) {
    e->hasDeclType = !typeName->empty();
    if (e->hasDeclType) declTypes[e->id] = typeName;
  }

  /// Gives `e` these operands, in the storage of its old ones when they fit.
  void SetArgs(Expr* e, Expr* const* first, size_t n) { SetList(e->args, first, n); }
  void SetArgs(Expr* e, const std::vector<Expr*>& args) { SetArgs(e, args.data(), args.size()); }
  void SetArgs(Expr* e, std::initializer_list<Expr*> args) {
    SetArgs(e, args.begin(), args.size());
  }
  /// Gives `s` these expressions, in the same way.
  void SetExprs(Stmt* s, std::span<Expr* const> exprs);
  void SetExprs(Stmt* s, std::initializer_list<Expr*> exprs) {
    SetExprs(s, std::span<Expr* const>(exprs.begin(), exprs.size()));
  }

  Expr* NewExpr(ExprKind k, Pos p) {
    FrontExpr& e = exprs.Add();
    e.kind = k;
    e.pos = p;
    e.id = static_cast<uint32_t>(exprs.size() - 1);
    return &e;
  }
  Stmt* NewStmt(StmtKind k, Pos p) {
    Stmt& s = stmts.Add();
    s.kind = k;
    s.pos = p;
    s.id = static_cast<uint32_t>(stmts.size() - 1);
    return &s;
  }

 private:
  // Operand lists are cut from large blocks: no allocation of its own per node.
  static constexpr size_t kListBlock = 1 << 14;
  std::vector<std::unique_ptr<Expr*[]>> listBlocks_;
  Expr** listFree_ = nullptr;
  size_t listLeft_ = 0;

  void SetList(ExprList& list, Expr* const* first, size_t n) {
    if (n > list.size_) list.data_ = NewList(n);
    std::copy(first, first + n, list.data_);
    list.size_ = static_cast<uint32_t>(n);
  }

  Expr** NewList(size_t n) {
    if (n > kListBlock / 8) return listBlocks_.emplace_back(new Expr*[n]).get();
    if (n > listLeft_) {
      listFree_ = listBlocks_.emplace_back(new Expr*[kListBlock]).get();
      listLeft_ = kListBlock;
    }
    listLeft_ -= n;
    listFree_ += n;
    return listFree_ - n;
  }
};

inline void Ast::SetExprs(Stmt* s, std::span<Expr* const> exprs) {
  SetList(s->exprs, exprs.data(), exprs.size());
}

}  // namespace kl

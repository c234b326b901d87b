#include "parser.h"

#include <deque>
#include <set>

#include "operators.h"

namespace kl {
namespace {

constexpr int kMaxNesting = 256;
// Later passes walk expressions recursively: a long chain like 1+1+...+1 is as
// deep as nested parentheses.
constexpr int kMaxExpressionHeight = 2000;

struct ParseError {};

class Parser {
 public:
  Parser(const TokenSource& source, const SourceTable& table, Ast& ast, Diagnostics& d)
      : source_(source), table_(table), ast_(ast), diags_(d) {}

  void program() {
    while (peek().kind != Tok::End) {
      Stmt* s = statementOrRecover({});
      if (s) ast_.main.push_back(s);
    }
  }

 private:
  const TokenSource& source_;
  bool more_ = true;
  Tokens pulled_;
  // The tokens from the statement being parsed on; earlier ones are dropped as each
  // statement starts (a deque keeps references to the others valid meanwhile).
  std::deque<Token> t_;
  const SourceTable& table_;
  Ast& ast_;
  Diagnostics& diags_;
  size_t pos_ = 0;
  int nesting_ = 0;
  bool inProcedure_ = false;

  void fill(size_t index) {
    while (more_ && t_.size() <= index) {
      pulled_.clear();
      more_ = source_(pulled_);
      t_.insert(t_.end(), pulled_.begin(), pulled_.end());
    }
  }
  void dropParsed() {
    t_.erase(t_.begin(), t_.begin() + static_cast<long>(pos_));
    pos_ = 0;
  }
  const Token& peek(size_t k = 0) {
    fill(pos_ + k);
    return t_[std::min(pos_ + k, t_.size() - 1)];
  }
  const Token& advance() {
    fill(pos_ + 1);
    const Token& t = t_[pos_];
    if (pos_ + 1 < t_.size()) ++pos_;
    return t;
  }
  Pos here() { return PosOf(peek()); }

  [[noreturn]] void fail(const Token& at, const std::string& message) {
    diags_.add(table_.at(PosOf(at), message));
    throw ParseError{};
  }
  bool atEos() { return peek().kind == Tok::Eos || peek().kind == Tok::End; }
  bool acceptOp(const char* op) {
    if (peek().isOp(op)) {
      advance();
      return true;
    }
    return false;
  }
  bool acceptWord(const char* w) {
    if (peek().isWord(w)) {
      advance();
      return true;
    }
    return false;
  }
  void expectOp(const char* op) {
    if (!acceptOp(op)) fail(peek(), std::string("'") + op + "' expected" + found());
  }
  std::string found() {
    const Token& t = peek();
    if (t.kind == Tok::Eos || t.kind == Tok::End) return " at the end of the line";
    return " instead of '" + t.text() + "'";
  }
  void endOfStatement() {
    if (peek().kind == Tok::Eos) {
      advance();
      return;
    }
    if (peek().kind == Tok::End) return;
    fail(peek(), "Unexpected '" + peek().text() + "'");
  }
  const Token& name(const char* what) {
    if (peek().kind != Tok::Ident) fail(peek(), std::string(what) + " expected" + found());
    return advance();
  }
  // An optional `.type` right after a name.
  std::string typeSuffix() {
    if (peek().isOp(".") && !peek().spaceBefore && peek(1).kind == Tok::Ident &&
        !peek(1).spaceBefore) {
      advance();
      return advance().key();
    }
    return "";
  }

  void synchronize() {
    while (peek().kind != Tok::Eos && peek().kind != Tok::End) advance();
    if (peek().kind == Tok::Eos) advance();
  }

  Stmt* statementOrRecover(const std::set<std::string>& ends) {
    try {
      return statement(ends);
    } catch (const ParseError&) {
      synchronize();
      return nullptr;
    }
  }

  // block -> statement* up to one of `ends` (not consumed)
  Block block(const std::set<std::string>& ends, const Token& opener) {
    if (++nesting_ > kMaxNesting) fail(opener, "Blocks nested too deeply");
    Block b;
    while (true) {
      const Token& t = peek();
      if (t.kind == Tok::End) fail(opener, opener.text() + " without " + closerName(opener.key()));
      if (t.kind == Tok::Ident && ends.count(t.key())) break;
      if (Stmt* s = statementOrRecover(ends)) b.push_back(s);
    }
    --nesting_;
    return b;
  }

  static std::string closerName(const std::string& opener) {
    static const std::map<std::string, std::string> closers = {{"if", "EndIf"},
                                                               {"elseif", "EndIf"},
                                                               {"else", "EndIf"},
                                                               {"select", "EndSelect"},
                                                               {"case", "EndSelect"},
                                                               {"default", "EndSelect"},
                                                               {"for", "Next"},
                                                               {"foreach", "Next"},
                                                               {"while", "Wend"},
                                                               {"repeat", "Until"},
                                                               {"procedure", "EndProcedure"},
                                                               {"datasection", "EndDataSection"},
                                                               {"structure", "EndStructure"}};
    auto it = closers.find(opener);
    return it == closers.end() ? "its end" : it->second;
  }

  Stmt* statement(const std::set<std::string>& ends) {
    dropParsed();
    const Token& t = peek();
    if (t.kind == Tok::Eos) {
      advance();
      return nullptr;
    }
    if (t.isOp("!")) fail(t, "Inline assembly (!) is not supported");
    if (t.kind == Tok::Ident && peek(1).kind == Tok::Eos && peek(1).text() == ":" &&
        !IsStatementWord(t.key()))
      return label();
    if (t.kind == Tok::Ident) {
      if (Stmt* s = keywordStatement(ends)) return s;
    }
    return assignmentOrCall();
  }

  Stmt* keywordStatement(const std::set<std::string>& ends) {
    const Token& t = peek();
    const std::string& k = t.key();
    if (k == "if") return ifStatement();
    if (k == "select") return selectStatement();
    if (k == "for") return forStatement();
    if (k == "foreach") return forEachStatement();
    if (k == "while") return whileStatement();
    if (k == "repeat") return repeatStatement();
    if (k == "break" || k == "continue") return jump();
    if (k == "procedurereturn") return returnStatement();
    if (k == "end") return endStatement();
    if (k == "define" || k == "global" || k == "protected" || k == "static" || k == "shared")
      return declaration();
    if (k == "dim" || k == "redim") return dim(k == "dim" ? SK::Dim : SK::ReDim, "");
    if (k == "newlist" || k == "newmap") return newCollection("");
    if (k == "restore") return restore();
    if (k == "read") return read();
    if (k == "debug") return debug();
    if (k == "procedure") return procedure();
    if (k == "declare") return declare();
    if (k == "structure") return structure();
    if (k == "prototype") return prototype();
    if (k == "datasection") return dataSection();
    if (k == "enableexplicit" || k == "disableexplicit") {
      Stmt* s =
          ast_.newStmt(k == "enableexplicit" ? SK::EnableExplicit : SK::DisableExplicit, here());
      advance();
      endOfStatement();
      return s;
    }
    static const std::set<std::string> unsupported = {"goto",
                                                      "gosub",
                                                      "return",
                                                      "fakereturn",
                                                      "createthread",
                                                      "waitthread",
                                                      "killthread",
                                                      "importc",
                                                      "import",
                                                      "endimport",
                                                      "!",
                                                      "enableasm",
                                                      "disableasm",
                                                      "threaded",
                                                      "with",
                                                      "endwith",
                                                      "module",
                                                      "declaremodule",
                                                      "usemodule",
                                                      "callfunctionfast",
                                                      "callfunction",
                                                      "procedurec",
                                                      "proceduredll",
                                                      "procedurecdll"};
    if (unsupported.count(k)) fail(t, t.text() + " is not supported");
    static const std::set<std::string> closers = {
        "endif",        "else",           "elseif",        "endselect",
        "case",         "default",        "next",          "wend",
        "until",        "forever",        "endprocedure",  "enddatasection",
        "endstructure", "endenumeration", "compilerendif", "compilerelse"};
    if (closers.count(k) && !ends.count(k)) fail(t, t.text() + " without its opening statement");
    if (k == "data") fail(t, "Data is only allowed inside a DataSection");
    return nullptr;
  }

  Stmt* label() {
    Stmt* s = ast_.newStmt(SK::Label, here());
    s->word = ast_.names.intern(advance().key());
    advance();
    return s;
  }

  // statement -> lvalue '=' expression | call
  Stmt* assignmentOrCall() {
    Pos p = here();
    if (peek().kind != Tok::Ident && !peek().isOp("*"))
      fail(peek(), peek().kind == Tok::Const ? "Constant not found: #" + peek().text()
                                             : "Syntax error at '" + peek().text() + "'");
    Expr* lhs = unary();
    if (acceptOp("=")) {
      Stmt* s = ast_.newStmt(SK::Assign, p);
      s->exprs = {lhs, expression()};
      endOfStatement();
      return s;
    }
    if (lhs->kind == EK::Name && lhs->hasDeclType && atEos()) {
      // `name.type` alone declares the variable.
      Stmt* s = ast_.newStmt(SK::Define, p);
      VarDecl d;
      d.pos = p;
      d.key = *lhs->name;
      d.text = *lhs->text;
      d.typeName = *lhs->declTypeName;
      s->decls.push_back(d);
      endOfStatement();
      return s;
    }
    if (lhs->kind != EK::Call && lhs->kind != EK::Field)
      fail(peek(), atEos() ? "Syntax error: '=' or '(' expected after '" + *lhs->text + "'"
                           : "Syntax error at '" + peek().text() + "'");
    Stmt* s = ast_.newStmt(SK::ExprStmt, p);
    s->exprs = {lhs};
    endOfStatement();
    return s;
  }

  // If expr ... [ElseIf expr ...]* [Else ...] EndIf
  Stmt* ifStatement() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.newStmt(SK::If, PosOf(opener));
    s->exprs.push_back(expression());
    endOfStatement();
    static const std::set<std::string> ends = {"elseif", "else", "endif"};
    s->blocks.push_back(block(ends, opener));
    while (peek().isWord("elseif")) {
      advance();
      s->exprs.push_back(expression());
      endOfStatement();
      s->blocks.push_back(block(ends, opener));
    }
    if (acceptWord("else")) {
      endOfStatement();
      s->blocks.push_back(block({"endif"}, opener));
    }
    advance();
    endOfStatement();
    return s;
  }

  // Select expr (Case v[, a To b]* ...)* [Default ...] EndSelect
  Stmt* selectStatement() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.newStmt(SK::Select, PosOf(opener));
    s->exprs.push_back(expression());
    endOfStatement();
    while (peek().kind == Tok::Eos) advance();
    static const std::set<std::string> ends = {"case", "default", "endselect"};
    while (peek().isWord("case") || peek().isWord("default")) {
      // A branch after Default is reported and read on, so EndSelect still closes the Select.
      if (s->hasDefault) diags_.add(table_.at(here(), "Default must be the last branch of Select"));
      if (acceptWord("default")) {
        endOfStatement();
        s->hasDefault = true;
        s->blocks.push_back(block(ends, opener));
        continue;
      }
      advance();
      std::vector<std::pair<Expr*, Expr*>> values;
      do {
        Expr* a = expression();
        Expr* b = acceptWord("to") ? expression() : nullptr;
        values.push_back({a, b});
      } while (acceptOp(","));
      endOfStatement();
      s->cases.push_back(values);
      s->blocks.push_back(block(ends, opener));
    }
    if (!acceptWord("endselect")) fail(peek(), "Case, Default or EndSelect expected" + found());
    endOfStatement();
    return s;
  }

  // For var = from To to [Step constant] ... Next [var]
  Stmt* forStatement() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.newStmt(SK::For, PosOf(opener));
    Expr* var = unary();
    expectOp("=");
    Expr* from = expression();
    if (!acceptWord("to")) fail(peek(), "'To' expected" + found());
    Expr* to = expression();
    s->exprs = {var, from, to};
    if (acceptWord("step")) s->exprs.push_back(expression());
    endOfStatement();
    s->blocks.push_back(block({"next"}, opener));
    advance();
    if (peek().kind == Tok::Ident) advance();
    endOfStatement();
    return s;
  }

  // ForEach collection() ... Next
  Stmt* forEachStatement() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.newStmt(SK::ForEach, PosOf(opener));
    s->exprs.push_back(unary());
    endOfStatement();
    s->blocks.push_back(block({"next"}, opener));
    advance();
    if (peek().kind == Tok::Ident) {
      advance();
      if (peek().isOp("(")) {
        advance();
        expectOp(")");
      }
    }
    endOfStatement();
    return s;
  }

  Stmt* whileStatement() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.newStmt(SK::While, PosOf(opener));
    s->exprs.push_back(expression());
    endOfStatement();
    s->blocks.push_back(block({"wend"}, opener));
    advance();
    endOfStatement();
    return s;
  }

  // Repeat ... Until expr | Forever
  Stmt* repeatStatement() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.newStmt(SK::Repeat, PosOf(opener));
    endOfStatement();
    s->blocks.push_back(block({"until", "forever"}, opener));
    if (acceptWord("forever"))
      s->untilForever = true;
    else {
      advance();
      s->exprs.push_back(expression());
    }
    endOfStatement();
    return s;
  }

  Stmt* jump() {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(w.key() == "break" ? SK::Break : SK::Continue, PosOf(w));
    if (s->kind == SK::Break && peek().kind == Tok::Int) {
      s->count = static_cast<int>(advance().ival);
      if (s->count < 1) fail(w, "Break needs a level of 1 or more");
    }
    endOfStatement();
    return s;
  }

  Stmt* returnStatement() {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(SK::Return, PosOf(w));
    if (!inProcedure_) fail(w, "ProcedureReturn outside a procedure");
    if (!atEos()) s->exprs.push_back(expression());
    endOfStatement();
    return s;
  }

  Stmt* endStatement() {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(SK::End, PosOf(w));
    if (!atEos()) s->exprs.push_back(expression());
    endOfStatement();
    return s;
  }

  // Define|Global|Protected|Static|Shared [.type] name[.type] [= expr], ... | Dim ... | NewList ...
  Stmt* declaration() {
    const Token& w = advance();
    std::string defaultType = typeSuffix();
    if (peek().isWord("dim") || peek().isWord("newlist") || peek().isWord("newmap")) {
      if (w.key() == "define" || w.key() == "global" || w.key() == "protected" ||
          w.key() == "static") {
        if (peek().isWord("dim")) return dim(SK::Dim, w.key());
        return newCollection(w.key());
      }
    }
    static const std::map<std::string, SK> kinds = {{"define", SK::Define},
                                                    {"global", SK::Global},
                                                    {"protected", SK::Protected},
                                                    {"static", SK::Static},
                                                    {"shared", SK::Shared}};
    if ((w.key() == "protected" || w.key() == "static" || w.key() == "shared") && !inProcedure_)
      fail(w, w.text() + " is only allowed inside a procedure");
    Stmt* s = ast_.newStmt(kinds.at(w.key()), PosOf(w));
    s->typeName = ast_.names.intern(defaultType);
    do {
      VarDecl d;
      d.pos = here();
      std::string prefix = acceptOp("*") ? "*" : "";
      const Token& n = name("Variable name");
      d.key = prefix + n.key();
      d.text = prefix + n.text();
      d.typeName = typeSuffix();
      if (w.key() == "shared" && acceptOp("(")) {
        expectOp(")");
        d.isArray = true;
      }
      if (acceptOp("=")) {
        if (w.key() == "shared") fail(peek(), "Shared variables cannot be initialised");
        d.init = expression();
      }
      s->decls.push_back(d);
    } while (acceptOp(","));
    endOfStatement();
    return s;
  }

  // Dim name.type(size[, size]) , ...
  Stmt* dim(SK kind, const std::string& scope) {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(kind, PosOf(w));
    s->word = ast_.names.intern(scope);
    do {
      VarDecl d;
      d.pos = here();
      const Token& n = name("Array name");
      d.key = n.key();
      d.text = n.text();
      d.typeName = typeSuffix();
      expectOp("(");
      do d.dims.push_back(expression());
      while (acceptOp(","));
      expectOp(")");
      d.isArray = true;
      s->decls.push_back(d);
    } while (acceptOp(","));
    endOfStatement();
    return s;
  }

  // NewList name.type() | NewMap name.type()
  Stmt* newCollection(const std::string& scope) {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(w.key() == "newlist" ? SK::NewList : SK::NewMap, PosOf(w));
    s->word = ast_.names.intern(scope);
    VarDecl d;
    d.pos = here();
    const Token& n = name(w.key() == "newlist" ? "List name" : "Map name");
    d.key = n.key();
    d.text = n.text();
    d.typeName = typeSuffix();
    expectOp("(");
    expectOp(")");
    s->decls.push_back(d);
    endOfStatement();
    return s;
  }

  Stmt* restore() {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(SK::Restore, PosOf(w));
    s->word = ast_.names.intern(name("Label").key());
    endOfStatement();
    return s;
  }

  // Read[.type] var, ...
  Stmt* read() {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(SK::Read, PosOf(w));
    s->typeName = ast_.names.intern(typeSuffix());
    do s->exprs.push_back(unary());
    while (acceptOp(","));
    endOfStatement();
    return s;
  }

  Stmt* debug() {
    const Token& w = advance();
    Stmt* s = ast_.newStmt(SK::Debug, PosOf(w));
    s->exprs.push_back(expression());
    endOfStatement();
    return s;
  }

  std::vector<ParamDecl> parameters() {
    std::vector<ParamDecl> params;
    expectOp("(");
    if (acceptOp(")")) return params;
    bool needDefault = false;
    do {
      ParamDecl p;
      p.pos = here();
      if (acceptWord("list"))
        p.collection = 1;
      else if (acceptWord("array"))
        p.collection = 2;
      else if (acceptWord("map"))
        p.collection = 3;
      std::string prefix = acceptOp("*") ? "*" : "";
      const Token& n = name("Parameter name");
      p.key = prefix + n.key();
      p.text = prefix + n.text();
      p.typeName = typeSuffix();
      if (p.collection) {
        expectOp("(");
        if (!peek().isOp(")")) expression();
        expectOp(")");
      }
      if (acceptOp("=")) {
        p.def = expression();
        needDefault = true;
      } else if (needDefault)
        fail(n, "Parameters after one with a default value need a default value too");
      params.push_back(p);
    } while (acceptOp(","));
    expectOp(")");
    return params;
  }

  // Procedure[.type] Name(params) ... EndProcedure
  Stmt* procedure() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    if (inProcedure_) fail(opener, "A procedure cannot be defined inside another procedure");
    ProcAst proc;
    proc.pos = PosOf(opener);
    proc.retTypeName = typeSuffix();
    const Token& n = name("Procedure name");
    proc.key = n.key();
    proc.text = n.text();
    proc.pos = PosOf(n);
    proc.params = parameters();
    endOfStatement();
    inProcedure_ = true;
    try {
      proc.body = block({"endprocedure"}, opener);
    } catch (const ParseError&) {
      inProcedure_ = false;
      throw;
    }
    inProcedure_ = false;
    advance();
    endOfStatement();
    proc.hasBody = true;
    Stmt* s = ast_.newStmt(SK::Procedure, proc.pos);
    s->index = static_cast<int>(ast_.procs.size());
    ast_.procs.push_back(std::move(proc));
    return s;
  }

  Stmt* declare() {
    const Token& w = advance();
    ProcAst proc;
    proc.retTypeName = typeSuffix();
    const Token& n = name("Procedure name");
    proc.key = n.key();
    proc.text = n.text();
    proc.pos = PosOf(w);
    proc.params = parameters();
    proc.isDeclare = true;
    endOfStatement();
    ast_.procs.push_back(std::move(proc));
    return nop();
  }

  Stmt* nop() { return ast_.newStmt(SK::Nop, here()); }

  // Structure Name  field.type ...  EndStructure
  Stmt* structure() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    StructAst st;
    const Token& n = name("Structure name");
    st.key = n.key();
    st.text = n.text();
    st.pos = PosOf(n);
    endOfStatement();
    while (!peek().isWord("endstructure")) {
      dropParsed();
      if (peek().kind == Tok::End) fail(opener, "Structure without EndStructure");
      if (peek().kind == Tok::Eos) {
        advance();
        continue;
      }
      do {
        FieldAst f;
        f.pos = here();
        std::string prefix = acceptOp("*") ? "*" : "";
        const Token& fn = name("Field name");
        f.key = prefix + fn.key();
        f.text = prefix + fn.text();
        f.typeName = typeSuffix();
        if (peek().isOp("[")) fail(peek(), "Array fields are not supported");
        st.fields.push_back(f);
      } while (acceptOp(","));
      endOfStatement();
    }
    advance();
    endOfStatement();
    ast_.structs.push_back(std::move(st));
    return nop();
  }

  Stmt* prototype() {
    advance();
    ProtoAst p;
    p.retTypeName = typeSuffix();
    const Token& n = name("Prototype name");
    p.key = n.key();
    p.text = n.text();
    p.pos = PosOf(n);
    p.params = parameters();
    endOfStatement();
    ast_.protos.push_back(std::move(p));
    return nop();
  }

  // DataSection (Label: | Data.type value, ...)* EndDataSection
  Stmt* dataSection() {
    Token opener = advance();  // a copy: its statement is dropped before the block ends
    endOfStatement();
    while (!peek().isWord("enddatasection")) {
      dropParsed();
      const Token& t = peek();
      if (t.kind == Tok::End) fail(opener, "DataSection without EndDataSection");
      if (t.kind == Tok::Eos) {
        advance();
        continue;
      }
      if (t.kind == Tok::Ident && peek(1).kind == Tok::Eos && peek(1).text() == ":") {
        if (ast_.dataLabels.count(t.key())) fail(t, "Label already declared: " + t.text());
        ast_.dataLabels[t.key()] = ast_.data.size();
        advance();
        advance();
        continue;
      }
      if (!acceptWord("data")) fail(t, "Only Data and labels are allowed inside a DataSection");
      std::string type = typeSuffix();
      if (type.empty()) fail(peek(), "Data needs a type: Data.i, Data.s, Data.d ...");
      do ast_.data.push_back({here(), type, expression()});
      while (acceptOp(","));
      endOfStatement();
    }
    advance();
    endOfStatement();
    return nop();
  }

  // ---- Expressions (precedence climbing over the operator table) ----

  int depth_ = 0;

  Expr* expression(int minPrec = 1) {
    if (++depth_ > kMaxNesting) fail(peek(), "Expression nested too deeply");
    Expr* lhs = peek().isWord("not") ? notExpression() : unary();
    while (true) {
      int prec = BinaryPrecedence(peek());
      if (prec == 0 || prec < minPrec) break;
      const Token& op = advance();
      Expr* e = ast_.newExpr(EK::Binary, PosOf(op));
      e->name = ast_.names.intern(op.kind == Tok::Ident ? op.key() : op.text());
      Expr* rhs = expression(prec + 1);
      ast_.setArgs(e, {lhs, rhs});
      lhs = measured(e);
    }
    --depth_;
    return lhs;
  }

  Expr* notExpression() {
    const Token& op = advance();
    Expr* e = ast_.newExpr(EK::Unary, PosOf(op));
    e->name = ast_.names.intern("not");
    ast_.setArgs(e, {expression(kNotPrecedence + 1)});
    return measured(e);
  }

  Expr* unary() {
    const Token& t = peek();
    if (t.isOp("-") || t.isOp("~") || t.isOp("+")) {
      advance();
      if (++depth_ > kMaxNesting) fail(t, "Expression nested too deeply");
      Expr* operand = unary();
      --depth_;
      if (t.text() == "+") return operand;
      Expr* e = ast_.newExpr(EK::Unary, PosOf(t));
      e->name = ast_.names.intern(t.text());
      ast_.setArgs(e, {operand});
      return measured(e);
    }
    if (t.isWord("not")) return notExpression();
    return postfix(primary());
  }

  Expr* primary() {
    const Token& t = peek();
    Pos p = PosOf(t);
    switch (t.kind) {
      case Tok::Int: {
        advance();
        Expr* e = ast_.newExpr(EK::IntLit, p);
        e->ival = t.ival;
        e->type = IntType();
        return e;
      }
      case Tok::Float: {
        advance();
        Expr* e = ast_.newExpr(EK::FloatLit, p);
        e->fval = t.fval;
        e->type = DoubleType();
        return e;
      }
      case Tok::Str: {
        advance();
        Expr* e = ast_.newExpr(EK::StrLit, p);
        e->sval = ast_.names.intern(t.text());
        e->type = StringType();
        return e;
      }
      case Tok::Const: {
        advance();
        Expr* e = ast_.newExpr(EK::ConstName, p);
        e->text = ast_.names.intern("#" + t.text());
        return e;
      }
      case Tok::Ident: return nameExpression("");
      case Tok::Op:
        if (t.text() == "(") {
          advance();
          Expr* e = expression();
          expectOp(")");
          return e;
        }
        if (t.text() == "*" && peek(1).kind == Tok::Ident && !peek(1).spaceBefore) {
          advance();
          return nameExpression("*");
        }
        if (t.text() == "@") return addressOf();
        break;
      default: break;
    }
    fail(t, t.kind == Tok::Eos || t.kind == Tok::End ? "Expression expected at the end of the line"
                                                     : "Syntax error at '" + t.text() + "'");
  }

  // Words that stand alone as statements, so `Break :` is no label.
  static bool IsStatementWord(const std::string& k) {
    static const std::set<std::string> words = {
        "break",           "continue",     "else",         "endif",          "wend",
        "repeat",          "forever",      "next",         "default",        "endselect",
        "procedurereturn", "end",          "endprocedure", "enableexplicit", "disableexplicit",
        "enddatasection",  "endstructure", "datasection"};
    return words.count(k) > 0;
  }

  static bool IsKeyword(const std::string& k) {
    static const std::set<std::string> words = {
        "if",           "else",  "elseif",  "endif",     "to",       "step", "next",
        "wend",         "until", "forever", "and",       "or",       "xor",  "not",
        "endprocedure", "case",  "default", "endselect", "procedure"};
    return words.count(k) > 0;
  }

  // name[.type] [( args )]
  Expr* nameExpression(const std::string& prefix) {
    const Token& n = advance();
    if (IsKeyword(n.key())) fail(n, "Syntax error at '" + n.text() + "'");
    Expr* e = ast_.newExpr(EK::Name, PosOf(n));
    e->name = ast_.names.intern(prefix + n.key());
    e->text = ast_.names.intern(prefix + n.text());
    e->declTypeName = ast_.names.intern(typeSuffix());
    e->hasDeclType = !e->declTypeName->empty();
    if (peek().isOp("(")) {
      advance();
      e->kind = EK::Call;
      e->parens = true;
      arguments(e);
    }
    return measured(e);
  }

  Expr* measured(Expr* e) {
    for (const Expr* a : e->args) e->height = std::max(e->height, a->height + 1);
    if (e->height > kMaxExpressionHeight) fail(peek(), "Expression too long or nested too deeply");
    return e;
  }

  // Appends the arguments up to the closing ")" to those `call` has.
  void arguments(Expr* call) {
    std::vector<Expr*> args(call->args.begin(), call->args.end());
    if (!acceptOp(")")) {
      do args.push_back(expression());
      while (acceptOp(","));
      expectOp(")");
    }
    ast_.setArgs(call, args);
  }

  // @Name() is a procedure address.
  Expr* addressOf() {
    const Token& at = advance();
    if (peek().kind != Tok::Ident) fail(at, "Procedure name expected after '@'");
    const Token& n = advance();
    Expr* e = ast_.newExpr(EK::AddrOf, PosOf(n));
    e->name = ast_.names.intern(n.key());
    e->text = ast_.names.intern(n.text());
    if (!acceptOp("(")) fail(at, "Address of a variable is not supported");
    expectOp(")");
    return e;
  }

  // postfix -> primary ('\' field [( args )])*
  Expr* postfix(Expr* e) {
    while (peek().isOp("\\")) {
      advance();
      const Token& f = name("Field name");
      Expr* field = ast_.newExpr(EK::Field, PosOf(f));
      field->name = ast_.names.intern(f.key());
      field->text = ast_.names.intern(f.text());
      ast_.setArgs(field, {e});
      if (peek().isOp("(")) {
        advance();
        field->parens = true;
        arguments(field);
      }
      e = measured(field);
    }
    return e;
  }
};

}  // namespace

bool Parse(const TokenSource& source, const SourceTable& table, Ast& ast, Diagnostics& diags) {
  Parser p(source, table, ast, diags);
  p.program();
  return !diags.any();
}

}  // namespace kl

/*
 * Builds the syntax tree of a program from a stream of tokens by recursive descent. Statements,
 * blocks and expressions become nodes in the Ast, while procedures, structures, prototypes and
 * data items go to the Ast's own lists and leave a Procedure or Nop statement in their place.
 * Tokens are pulled in batches from the TokenSource into a deque, and each statement drops the
 * ones before it, so only the statement in progress is held. An error is recorded in the
 * diagnostics and thrown as ParseError; StatementOrRecover catches it and skips to the next Eos,
 * so one parse reports an error per bad statement and still reads the rest. Expressions use
 * precedence climbing over BinaryPrecedence, with limits on nesting and height.
 */
#include "parser.h"

#include <array>
#include <cstring>
#include <deque>
#include <set>

#include "operators.h"

namespace kl {
namespace {

// Bounds both block nesting (nesting_) and the recursion of Expression and Unary (depth_), so the
// parser's own recursion stays within a fixed depth.
constexpr int kMaxNesting = 256;
// Later passes walk expressions recursively: a long chain like 1+1+...+1 is as
// deep as nested parentheses.
constexpr int kMaxExpressionHeight = 2000;

// Carries nothing: Fail has already put the message into the diagnostics before throwing it.
struct ParseError {};

class Parser {
 public:
  Parser(const TokenSource& source, const SourceTable& table, Ast& ast, Diagnostics& d)
      : source_(source), table_(table), ast_(ast), diags_(d) {}

  // `between` runs before every top-level statement and once more after the last, when Peek has
  // reached End. A null statement, from an empty line or one that failed, adds nothing to main.
  void ParseProgram(const std::function<void()>& between) {
    while (Peek().kind != Tok::End) {
      if (between) between();
      Stmt* s = StatementOrRecover({});
      if (s) ast_.main.push_back(s);
    }
    if (between) between();
  }

 private:
  const TokenSource& source_;
  // Turns false once the source reports it has no more tokens; Fill then stops pulling.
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
  struct DataLiteral {
    const std::string* type = nullptr;
    Expr* node = nullptr;
  };
  // A new literal overwrites whatever its slot held, so only recently read literals can be shared.
  std::array<DataLiteral, 256> dataLiterals_;  // by a hash of the value and type

  void Fill(size_t index) {
    // Each call of the source appends its batch through pulled_; the loop runs until `index`
    // exists or the source is exhausted.
    while (more_ && t_.size() <= index) {
      pulled_.clear();
      more_ = source_(pulled_);
      t_.insert(t_.end(), pulled_.begin(), pulled_.end());
    }
  }
  void DropParsed() {
    // Erasing at the front of a deque leaves references to the remaining tokens valid, so a token
    // a caller holds survives as long as it is not before pos_.
    t_.erase(t_.begin(), t_.begin() + static_cast<long>(pos_));
    pos_ = 0;
  }
  const Token& Peek(size_t k = 0) {
    Fill(pos_ + k);
    // Reading past the tokens held returns the last one, which at the end of the text is the End
    // token, so look-ahead beyond it needs no check of its own.
    return t_[std::min(pos_ + k, t_.size() - 1)];
  }
  const Token& Advance() {
    Fill(pos_ + 1);
    const Token& t = t_[pos_];
    // pos_ never moves past the last token held, so Advance at End keeps returning End.
    if (pos_ + 1 < t_.size()) ++pos_;
    return t;
  }
  Pos Here() { return PosOf(Peek()); }

  [[noreturn]] void Fail(const Token& at, const std::string& message) {
    diags_.Add(table_.At(PosOf(at), message));
    throw ParseError{};
  }
  bool AtEos() { return Peek().kind == Tok::Eos || Peek().kind == Tok::End; }
  bool AcceptOp(const char* op) {
    if (Peek().IsOp(op)) {
      Advance();
      return true;
    }
    return false;
  }
  bool AcceptWord(const char* w) {
    if (Peek().IsWord(w)) {
      Advance();
      return true;
    }
    return false;
  }
  void ExpectOp(const char* op) {
    if (!AcceptOp(op)) Fail(Peek(), std::string("'") + op + "' expected" + Found());
  }
  std::string Found() {
    const Token& t = Peek();
    if (t.kind == Tok::Eos || t.kind == Tok::End) return " at the end of the line";
    return " instead of '" + t.Text() + "'";
  }
  void EndOfStatement() {
    if (Peek().kind == Tok::Eos) {
      Advance();
      return;
    }
    // End is left unconsumed so that the loops in ParseProgram, ParseBlock and the section parsers
    // see it and stop.
    if (Peek().kind == Tok::End) return;
    Fail(Peek(), "Unexpected '" + Peek().Text() + "'");
  }
  const Token& Name(const char* what) {
    if (Peek().kind != Tok::Ident) Fail(Peek(), std::string(what) + " expected" + Found());
    return Advance();
  }
  // An optional `.type` right after a name.
  std::string TypeSuffix() {
    // A suffix is taken only when no space comes before the '.' nor before the name after it, so
    // `x.i` gives "i" and `x . i` gives none; the lowercase key is returned.
    if (Peek().IsOp(".") && !Peek().spaceBefore && Peek(1).kind == Tok::Ident &&
        !Peek(1).spaceBefore) {
      Advance();
      return Advance().Key();
    }
    return "";
  }

  void Synchronize() {
    while (Peek().kind != Tok::Eos && Peek().kind != Tok::End) Advance();
    if (Peek().kind == Tok::Eos) Advance();
  }

  Stmt* StatementOrRecover(const std::set<std::string>& ends) {
    try {
      return Statement(ends);
    } catch (const ParseError&) {
      // The error is already in the diagnostics; returning null lets the caller go on with the
      // next statement.
      Synchronize();
      return nullptr;
    }
  }

  // block -> statement* up to one of `ends` (not consumed)
  Block ParseBlock(const std::set<std::string>& ends, const Token& opener) {
    if (++nesting_ > kMaxNesting) Fail(opener, "Blocks nested too deeply");
    Block b;
    while (true) {
      const Token& t = Peek();
      // Reported at the opener, e.g. "If without EndIf", since the end of the text says nothing
      // about where the block began.
      if (t.kind == Tok::End) Fail(opener, opener.Text() + " without " + CloserName(opener.Key()));
      // Closers are matched by lowercase key and left for the caller, which knows which one it
      // accepts next.
      if (t.kind == Tok::Ident && ends.count(t.Key())) break;
      if (Stmt* s = StatementOrRecover(ends)) b.push_back(s);
    }
    --nesting_;
    return b;
  }

  static std::string CloserName(const std::string& opener) {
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

  Stmt* Statement(const std::set<std::string>& ends) {
    // Tokens of finished statements are let go here. Block statements therefore copy their opener,
    // since they still report at it after their inner statements have dropped it.
    DropParsed();
    const Token& t = Peek();
    if (t.kind == Tok::Eos) {
      Advance();
      return nullptr;
    }
    if (t.IsOp("!")) Fail(t, "Inline assembly (!) is not supported");
    // A name followed by a ':' Eos is a label, e.g. `Start:`, unless the word stands alone as a
    // statement, so `Else : x = 1` stays an Else.
    if (t.kind == Tok::Ident && Peek(1).kind == Tok::Eos && Peek(1).Text() == ":" &&
        !IsStatementWord(t.Key()))
      return Label();
    if (t.kind == Tok::Ident) {
      if (Stmt* s = KeywordStatement(ends)) return s;
    }
    // A name that KeywordStatement does not take is parsed as an assignment or a call.
    return AssignmentOrCall();
  }

  Stmt* KeywordStatement(const std::set<std::string>& ends) {
    const Token& t = Peek();
    const std::string& k = t.Key();
    if (k == "if") return IfStatement();
    if (k == "select") return SelectStatement();
    if (k == "for") return ForStatement();
    if (k == "foreach") return ForEachStatement();
    if (k == "while") return WhileStatement();
    if (k == "repeat") return RepeatStatement();
    if (k == "break" || k == "continue") return Jump();
    if (k == "procedurereturn") return ReturnStatement();
    if (k == "end") return EndStatement();
    if (k == "define" || k == "global" || k == "protected" || k == "static" || k == "shared")
      return Declaration();
    if (k == "dim" || k == "redim") return Dim(k == "dim" ? StmtKind::Dim : StmtKind::ReDim, "");
    if (k == "newlist" || k == "newmap") return NewCollection("");
    if (k == "restore") return Restore();
    if (k == "read") return Read();
    if (k == "debug") return Debug();
    if (k == "procedure") return Procedure();
    if (k == "declare") return Declare();
    if (k == "structure") return Structure();
    if (k == "prototype") return Prototype();
    if (k == "datasection") return DataSection();
    if (k == "enableexplicit" || k == "disableexplicit") {
      Stmt* s = ast_.NewStmt(
          k == "enableexplicit" ? StmtKind::EnableExplicit : StmtKind::DisableExplicit, Here());
      Advance();
      EndOfStatement();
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
    if (unsupported.count(k)) Fail(t, t.Text() + " is not supported");
    static const std::set<std::string> closers = {
        "endif",        "else",           "elseif",        "endselect",
        "case",         "default",        "next",          "wend",
        "until",        "forever",        "endprocedure",  "enddatasection",
        "endstructure", "endenumeration", "compilerendif", "compilerelse"};
    // A closer that the enclosing block is not waiting for, such as Wend inside an If or EndIf at
    // the top level, is an error here instead of being read as a call.
    if (closers.count(k) && !ends.count(k)) Fail(t, t.Text() + " without its opening statement");
    if (k == "data") Fail(t, "Data is only allowed inside a DataSection");
    return nullptr;
  }

  Stmt* Label() {
    Stmt* s = ast_.NewStmt(StmtKind::Label, Here());
    // The label's lowercase key is stored; the second Advance steps over the ':' after it.
    s->word = ast_.names.Intern(Advance().Key());
    Advance();
    return s;
  }

  // statement -> lvalue '=' expression | call
  Stmt* AssignmentOrCall() {
    Pos p = Here();
    // A statement has to start with a name or a '*' pointer; a leading constant gets its own
    // message.
    if (Peek().kind != Tok::Ident && !Peek().IsOp("*"))
      Fail(Peek(), Peek().kind == Tok::Const ? "Constant not found: #" + Peek().Text()
                                             : "Syntax error at '" + Peek().Text() + "'");
    // Unary, not Expression, so the '=' that follows is taken as assignment instead of being read
    // as a comparison.
    Expr* lhs = Unary();
    if (AcceptOp("=")) {
      Stmt* s = ast_.NewStmt(StmtKind::Assign, p);
      ast_.SetExprs(s, {lhs, Expression()});
      EndOfStatement();
      return s;
    }
    if (lhs->kind == ExprKind::Name && lhs->hasDeclType && AtEos()) {
      // `name.type` alone declares the variable.
      Stmt* s = ast_.NewStmt(StmtKind::Define, p);
      VarDecl d;
      d.pos = p;
      d.key = *Front(lhs)->name;
      d.text = Front(lhs)->Text();
      d.typeName = ast_.DeclTypeName(lhs);
      s->decls.push_back(d);
      EndOfStatement();
      return s;
    }
    if (lhs->kind != ExprKind::Call && lhs->kind != ExprKind::Field)
      Fail(Peek(), AtEos() ? "Syntax error: '=' or '(' expected after '" + Front(lhs)->Text() + "'"
                           : "Syntax error at '" + Peek().Text() + "'");
    Stmt* s = ast_.NewStmt(StmtKind::ExprStmt, p);
    ast_.SetExprs(s, {lhs});
    EndOfStatement();
    return s;
  }

  // If expr ... [ElseIf expr ...]* [Else ...] EndIf
  Stmt* IfStatement() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.NewStmt(StmtKind::If, PosOf(opener));
    // Conditions are set on the node only after all ElseIf branches are read. blocks[i] pairs with
    // condition i and an Else adds one more block, so If/ElseIf/Else gives 2 conditions and 3
    // blocks.
    std::vector<Expr*> conditions{Expression()};
    EndOfStatement();
    static const std::set<std::string> ends = {"elseif", "else", "endif"};
    s->blocks.push_back(ParseBlock(ends, opener));
    while (Peek().IsWord("elseif")) {
      Advance();
      conditions.push_back(Expression());
      EndOfStatement();
      s->blocks.push_back(ParseBlock(ends, opener));
    }
    ast_.SetExprs(s, conditions);
    if (AcceptWord("else")) {
      EndOfStatement();
      s->blocks.push_back(ParseBlock({"endif"}, opener));
    }
    // Consumes the EndIf. The last block stopped at it: after an Else only endif ends a block, and
    // an Else or ElseIf would have been taken above.
    Advance();
    EndOfStatement();
    return s;
  }

  // Select expr (Case v[, a To b]* ...)* [Default ...] EndSelect
  Stmt* SelectStatement() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.NewStmt(StmtKind::Select, PosOf(opener));
    ast_.SetExprs(s, {Expression()});
    EndOfStatement();
    while (Peek().kind == Tok::Eos) Advance();
    static const std::set<std::string> ends = {"case", "default", "endselect"};
    while (Peek().IsWord("case") || Peek().IsWord("default")) {
      // A branch after Default is reported and read on, so EndSelect still closes the Select.
      if (s->hasDefault) diags_.Add(table_.At(Here(), "Default must be the last branch of Select"));
      if (AcceptWord("default")) {
        EndOfStatement();
        s->hasDefault = true;
        s->blocks.push_back(ParseBlock(ends, opener));
        continue;
      }
      Advance();
      std::vector<std::pair<Expr*, Expr*>> values;
      do {
        Expr* a = Expression();
        // `Case 1, 3 To 5` gives the pairs (1, null) and (3, 5).
        Expr* b = AcceptWord("to") ? Expression() : nullptr;
        values.push_back({a, b});
      } while (AcceptOp(","));
      EndOfStatement();
      s->cases.push_back(values);
      s->blocks.push_back(ParseBlock(ends, opener));
    }
    if (!AcceptWord("endselect")) Fail(Peek(), "Case, Default or EndSelect expected" + Found());
    EndOfStatement();
    return s;
  }

  // For var = from To to [Step constant] ... Next [var]
  Stmt* ForStatement() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.NewStmt(StmtKind::For, PosOf(opener));
    // Unary keeps the '=' from being read as a comparison, so it stays the For's own '='.
    Expr* var = Unary();
    ExpectOp("=");
    Expr* from = Expression();
    if (!AcceptWord("to")) Fail(Peek(), "'To' expected" + Found());
    Expr* to = Expression();
    // The node has three expressions, or four when a Step is given.
    if (AcceptWord("step"))
      ast_.SetExprs(s, {var, from, to, Expression()});
    else
      ast_.SetExprs(s, {var, from, to});
    EndOfStatement();
    s->blocks.push_back(ParseBlock({"next"}, opener));
    Advance();
    // A name after Next is stepped over without being compared with the loop variable.
    if (Peek().kind == Tok::Ident) Advance();
    EndOfStatement();
    return s;
  }

  // ForEach collection() ... Next
  Stmt* ForEachStatement() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.NewStmt(StmtKind::ForEach, PosOf(opener));
    ast_.SetExprs(s, {Unary()});
    EndOfStatement();
    s->blocks.push_back(ParseBlock({"next"}, opener));
    Advance();
    if (Peek().kind == Tok::Ident) {
      Advance();
      // `Next name()` is accepted after a ForEach as well.
      if (Peek().IsOp("(")) {
        Advance();
        ExpectOp(")");
      }
    }
    EndOfStatement();
    return s;
  }

  Stmt* WhileStatement() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.NewStmt(StmtKind::While, PosOf(opener));
    ast_.SetExprs(s, {Expression()});
    EndOfStatement();
    s->blocks.push_back(ParseBlock({"wend"}, opener));
    Advance();
    EndOfStatement();
    return s;
  }

  // Repeat ... Until expr | Forever
  Stmt* RepeatStatement() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    Stmt* s = ast_.NewStmt(StmtKind::Repeat, PosOf(opener));
    EndOfStatement();
    s->blocks.push_back(ParseBlock({"until", "forever"}, opener));
    // The block stops at Until or Forever. untilForever is set only for Forever; otherwise the
    // single expression is the Until condition.
    if (AcceptWord("forever"))
      s->untilForever = true;
    else {
      Advance();
      ast_.SetExprs(s, {Expression()});
    }
    EndOfStatement();
    return s;
  }

  Stmt* Jump() {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(w.Key() == "break" ? StmtKind::Break : StmtKind::Continue, PosOf(w));
    // Only Break takes a level, e.g. `Break 2`; a Continue followed by a number fails at
    // EndOfStatement.
    if (s->kind == StmtKind::Break && Peek().kind == Tok::Int) {
      s->count = static_cast<int>(Advance().ival);
      if (s->count < 1) Fail(w, "Break needs a level of 1 or more");
    }
    EndOfStatement();
    return s;
  }

  Stmt* ReturnStatement() {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(StmtKind::Return, PosOf(w));
    if (!inProcedure_) Fail(w, "ProcedureReturn outside a procedure");
    // The value is optional: `ProcedureReturn` alone leaves the node without expressions.
    if (!AtEos()) ast_.SetExprs(s, {Expression()});
    EndOfStatement();
    return s;
  }

  Stmt* EndStatement() {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(StmtKind::End, PosOf(w));
    if (!AtEos()) ast_.SetExprs(s, {Expression()});
    EndOfStatement();
    return s;
  }

  // Define|Global|Protected|Static|Shared [.type] name[.type] [= expr], ... | Dim ... | NewList ...
  Stmt* Declaration() {
    const Token& w = Advance();
    // A suffix right after the word, as in `Define.i a, b`, is stored on the statement; each
    // name's own suffix goes in its VarDecl.
    std::string defaultType = TypeSuffix();
    // Define, Global, Protected and Static can come before Dim, NewList or NewMap; the word is
    // passed on as the scope stored on that statement.
    if (Peek().IsWord("dim") || Peek().IsWord("newlist") || Peek().IsWord("newmap")) {
      if (w.Key() == "define" || w.Key() == "global" || w.Key() == "protected" ||
          w.Key() == "static") {
        if (Peek().IsWord("dim")) return Dim(StmtKind::Dim, w.Key());
        return NewCollection(w.Key());
      }
    }
    static const std::map<std::string, StmtKind> kinds = {{"define", StmtKind::Define},
                                                          {"global", StmtKind::Global},
                                                          {"protected", StmtKind::Protected},
                                                          {"static", StmtKind::Static},
                                                          {"shared", StmtKind::Shared}};
    if ((w.Key() == "protected" || w.Key() == "static" || w.Key() == "shared") && !inProcedure_)
      Fail(w, w.Text() + " is only allowed inside a procedure");
    // Only the five words that KeywordStatement sends here reach this point, so kinds.at finds
    // each of them.
    Stmt* s = ast_.NewStmt(kinds.at(w.Key()), PosOf(w));
    s->typeName = ast_.names.Intern(defaultType);
    do {
      VarDecl d;
      d.pos = Here();
      // A '*' before the name is kept in both the key and the text.
      std::string prefix = AcceptOp("*") ? "*" : "";
      const Token& n = Name("Variable name");
      d.key = prefix + n.Key();
      d.text = prefix + n.Text();
      d.typeName = TypeSuffix();
      // `Shared a()` marks the shared name as an array.
      if (w.Key() == "shared" && AcceptOp("(")) {
        ExpectOp(")");
        d.isArray = true;
      }
      if (AcceptOp("=")) {
        if (w.Key() == "shared") Fail(Peek(), "Shared variables cannot be initialised");
        d.init = Expression();
      }
      s->decls.push_back(d);
    } while (AcceptOp(","));
    EndOfStatement();
    return s;
  }

  // Dim name.type(size[, size]) , ...
  Stmt* Dim(StmtKind kind, const std::string& scope) {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(kind, PosOf(w));
    // Plain Dim and ReDim store an empty scope.
    s->word = ast_.names.Intern(scope);
    do {
      VarDecl d;
      d.pos = Here();
      const Token& n = Name("Array name");
      d.key = n.Key();
      d.text = n.Text();
      d.typeName = TypeSuffix();
      ExpectOp("(");
      // One size expression per dimension, e.g. `Dim a(3, 4)` gives two.
      do d.dims.push_back(Expression());
      while (AcceptOp(","));
      ExpectOp(")");
      d.isArray = true;
      s->decls.push_back(d);
    } while (AcceptOp(","));
    EndOfStatement();
    return s;
  }

  // NewList name.type() | NewMap name.type()
  Stmt* NewCollection(const std::string& scope) {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(w.Key() == "newlist" ? StmtKind::NewList : StmtKind::NewMap, PosOf(w));
    s->word = ast_.names.Intern(scope);
    VarDecl d;
    d.pos = Here();
    const Token& n = Name(w.Key() == "newlist" ? "List name" : "Map name");
    d.key = n.Key();
    d.text = n.Text();
    d.typeName = TypeSuffix();
    ExpectOp("(");
    ExpectOp(")");
    s->decls.push_back(d);
    EndOfStatement();
    return s;
  }

  Stmt* Restore() {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(StmtKind::Restore, PosOf(w));
    s->word = ast_.names.Intern(Name("Label").Key());
    EndOfStatement();
    return s;
  }

  // Read[.type] var, ...
  Stmt* Read() {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(StmtKind::Read, PosOf(w));
    s->typeName = ast_.names.Intern(TypeSuffix());
    std::vector<Expr*> targets;
    do targets.push_back(Unary());
    while (AcceptOp(","));
    ast_.SetExprs(s, targets);
    EndOfStatement();
    return s;
  }

  Stmt* Debug() {
    const Token& w = Advance();
    Stmt* s = ast_.NewStmt(StmtKind::Debug, PosOf(w));
    ast_.SetExprs(s, {Expression()});
    EndOfStatement();
    return s;
  }

  std::vector<ParamDecl> Parameters() {
    std::vector<ParamDecl> params;
    ExpectOp("(");
    if (AcceptOp(")")) return params;
    bool needDefault = false;
    do {
      ParamDecl p;
      p.pos = Here();
      // The collection kind is coded as 1 for List, 2 for Array and 3 for Map.
      if (AcceptWord("list"))
        p.collection = 1;
      else if (AcceptWord("array"))
        p.collection = 2;
      else if (AcceptWord("map"))
        p.collection = 3;
      std::string prefix = AcceptOp("*") ? "*" : "";
      const Token& n = Name("Parameter name");
      p.key = prefix + n.Key();
      p.text = prefix + n.Text();
      p.typeName = TypeSuffix();
      if (p.collection) {
        ExpectOp("(");
        if (!Peek().IsOp(")")) Expression();
        ExpectOp(")");
      }
      if (AcceptOp("=")) {
        p.def = Expression();
        needDefault = true;
      } else if (needDefault)
        Fail(n, "Parameters after one with a default value need a default value too");
      params.push_back(p);
    } while (AcceptOp(","));
    ExpectOp(")");
    return params;
  }

  // Procedure[.type] Name(params) ... EndProcedure
  Stmt* Procedure() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    if (inProcedure_) Fail(opener, "A procedure cannot be defined inside another procedure");
    ProcAst proc;
    proc.pos = PosOf(opener);
    proc.retTypeName = ast_.names.Intern(TypeSuffix());
    const Token& n = Name("Procedure name");
    proc.key = ast_.names.Intern(n.Key());
    proc.text = ast_.names.Intern(n.Text());
    // The position kept is the name's, replacing the opener's.
    proc.pos = PosOf(n);
    proc.params = Parameters();
    EndOfStatement();
    inProcedure_ = true;
    try {
      proc.body = ParseBlock({"endprocedure"}, opener);
    } catch (const ParseError&) {
      // inProcedure_ is reset before the error passes on, so statements read after recovery are
      // not taken as inside a procedure.
      inProcedure_ = false;
      throw;
    }
    inProcedure_ = false;
    Advance();
    EndOfStatement();
    proc.hasBody = true;
    // The body stays in ast_.procs; the statement only carries the index of its entry there.
    Stmt* s = ast_.NewStmt(StmtKind::Procedure, proc.pos);
    s->index = static_cast<int>(ast_.procs.size());
    ast_.procs.push_back(std::move(proc));
    return s;
  }

  Stmt* Declare() {
    const Token& w = Advance();
    ProcAst proc;
    proc.retTypeName = ast_.names.Intern(TypeSuffix());
    const Token& n = Name("Procedure name");
    proc.key = ast_.names.Intern(n.Key());
    proc.text = ast_.names.Intern(n.Text());
    proc.pos = PosOf(w);
    proc.params = Parameters();
    // A Declare records the signature only, with no body, and leaves a Nop placed at the next
    // token.
    proc.isDeclare = true;
    EndOfStatement();
    ast_.procs.push_back(std::move(proc));
    return Nop();
  }

  Stmt* Nop() { return ast_.NewStmt(StmtKind::Nop, Here()); }

  // Structure Name  field.type ...  EndStructure
  Stmt* Structure() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    StructAst st;
    const Token& n = Name("Structure name");
    st.key = n.Key();
    st.text = n.Text();
    st.pos = PosOf(n);
    EndOfStatement();
    // Each line of the structure drops the tokens before it; one line may list several fields
    // separated by commas.
    while (!Peek().IsWord("endstructure")) {
      DropParsed();
      if (Peek().kind == Tok::End) Fail(opener, "Structure without EndStructure");
      if (Peek().kind == Tok::Eos) {
        Advance();
        continue;
      }
      do {
        FieldAst f;
        f.pos = Here();
        std::string prefix = AcceptOp("*") ? "*" : "";
        const Token& fn = Name("Field name");
        f.key = prefix + fn.Key();
        f.text = prefix + fn.Text();
        f.typeName = TypeSuffix();
        if (Peek().IsOp("[")) Fail(Peek(), "Array fields are not supported");
        st.fields.push_back(f);
      } while (AcceptOp(","));
      EndOfStatement();
    }
    Advance();
    EndOfStatement();
    ast_.structs.push_back(std::move(st));
    return Nop();
  }

  Stmt* Prototype() {
    Advance();
    ProtoAst p;
    p.retTypeName = TypeSuffix();
    const Token& n = Name("Prototype name");
    p.key = n.Key();
    p.text = n.Text();
    p.pos = PosOf(n);
    p.params = Parameters();
    EndOfStatement();
    ast_.protos.push_back(std::move(p));
    return Nop();
  }

  // DataSection (Label: | Data.type value, ...)* EndDataSection
  Stmt* DataSection() {
    Token opener = Advance();  // a copy: its statement is dropped before the block ends
    EndOfStatement();
    while (!Peek().IsWord("enddatasection")) {
      DropParsed();
      const Token& t = Peek();
      if (t.kind == Tok::End) Fail(opener, "DataSection without EndDataSection");
      if (t.kind == Tok::Eos) {
        Advance();
        continue;
      }
      // A label maps to the index the next data item will have in ast_.data; a second label with
      // the same name fails.
      if (t.kind == Tok::Ident && Peek(1).kind == Tok::Eos && Peek(1).Text() == ":") {
        if (ast_.dataLabels.count(t.Key())) Fail(t, "Label already declared: " + t.Text());
        ast_.dataLabels[t.Key()] = ast_.data.size();
        Advance();
        Advance();
        continue;
      }
      if (!AcceptWord("data")) Fail(t, "Only Data and labels are allowed inside a DataSection");
      const std::string* type = ast_.names.Intern(TypeSuffix());
      // An empty suffix means no type was given.
      if (type->empty()) Fail(Peek(), "Data needs a type: Data.i, Data.s, Data.d ...");
      do ast_.data.push_back({Here(), type, DataValue(type)});
      while (AcceptOp(","));
      EndOfStatement();
    }
    Advance();
    EndOfStatement();
    return Nop();
  }

  // A data value of type `type`. The tables of a generated program repeat the same kinds and
  // file names for every test: a literal that checking leaves as it is, equal to one read lately
  // for the same type, is that node (an image stores each constant once anyway).
  Expr* DataValue(const std::string* type) {
    Expr* e = Expression();
    // Only a literal whose node was the last one made can be shared, so taking it back off
    // ast_.exprs below removes nothing else.
    if (!UnchangedByCheck(*e, *type) || e->id + 1 != ast_.exprs.size()) return e;
    uint64_t bits;
    std::memcpy(&bits, &e->fval, sizeof bits);
    // fval enters through its bits, and strings and types through their interned pointers, so
    // equal values from one pool hash alike.
    uint64_t hash = static_cast<uint64_t>(e->ival) ^ bits * 0x9E3779B97F4A7C15 ^
                    reinterpret_cast<uintptr_t>(e->sval) * 0xC2B2AE3D27D4EB4F ^
                    reinterpret_cast<uintptr_t>(type) * 0x165667B19E3779F9 ^
                    static_cast<uint64_t>(e->kind);
    hash = (hash ^ hash >> 31) * 0xBF58476D1CE4E5B9;  // every bit counts in the slot
    DataLiteral& seen = dataLiterals_[(hash ^ hash >> 32) % dataLiterals_.size()];
    // All fields are compared in full, so two values that share a slot only by hash are never
    // merged; fval is compared bitwise, so 0.0 and -0.0 stay apart.
    if (seen.type == type && seen.node->kind == e->kind && seen.node->ival == e->ival &&
        std::memcmp(&seen.node->fval, &e->fval, sizeof bits) == 0 && seen.node->sval == e->sval) {
      // The new node is taken back off ast_.exprs and the earlier one returned: after `Data.s
      // "a.kl", "a.kl"` both items point to one node.
      ast_.exprs.Truncate(e->id);
      return seen.node;
    }
    seen = {type, e};
    return e;
  }

  // A literal that needs no conversion to `typeName`: checking it only sets its type again.
  static bool UnchangedByCheck(const Expr& e, const std::string& typeName) {
    Type t;
    // Only a suffix that BasicTypeFromSuffix turns into a basic type qualifies.
    if (!e.args.empty() || e.collection != 0 || !BasicTypeFromSuffix(typeName, t)) return false;
    return (e.kind == ExprKind::IntLit && t.IsInt()) ||
           (e.kind == ExprKind::FloatLit && t.IsFloat()) ||
           (e.kind == ExprKind::StrLit && t.IsString());
  }

  // ---- Expressions (precedence climbing over the operator table) ----

  int depth_ = 0;

  Expr* Expression(int minPrec = 1) {
    // depth_ counts the nested Expression and Unary calls in progress.
    if (++depth_ > kMaxNesting) Fail(Peek(), "Expression nested too deeply");
    Expr* lhs = Peek().IsWord("not") ? NotExpression() : Unary();
    while (true) {
      int prec = BinaryPrecedence(Peek());
      // Precedence climbing: an operator looser than minPrec is left for an outer call, and the
      // right side is read at prec + 1 so equal operators group to the left. For `1-2-3`, the
      // inner call reads 2 and stops at the second '-' (9 < 10), giving (1-2); the loop then adds
      // 3, giving ((1-2)-3).
      if (prec == 0 || prec < minPrec) break;
      const Token& op = Advance();
      Expr* e = ast_.NewExpr(ExprKind::Binary, PosOf(op));
      // Word operators are stored by lowercase key ("and"), symbols by their text.
      Front(e)->name = ast_.names.Intern(op.kind == Tok::Ident ? op.Key() : op.Text());
      Expr* rhs = Expression(prec + 1);
      ast_.SetArgs(e, {lhs, rhs});
      lhs = Measured(e);
    }
    --depth_;
    return lhs;
  }

  Expr* NotExpression() {
    const Token& op = Advance();
    Expr* e = ast_.NewExpr(ExprKind::Unary, PosOf(op));
    Front(e)->name = ast_.names.Intern("not");
    // The operand is read at precedence 5, so comparisons bind inside Not and And ends it: `Not a
    // = b And c` is (Not (a = b)) And c.
    ast_.SetArgs(e, {Expression(kNotPrecedence + 1)});
    return Measured(e);
  }

  Expr* Unary() {
    const Token& t = Peek();
    if (t.IsOp("-") || t.IsOp("~") || t.IsOp("+")) {
      Advance();
      if (++depth_ > kMaxNesting) Fail(t, "Expression nested too deeply");
      Expr* operand = Unary();
      --depth_;
      // A unary '+' makes no node; the operand itself is returned.
      if (t.Text() == "+") return operand;
      Expr* e = ast_.NewExpr(ExprKind::Unary, PosOf(t));
      Front(e)->name = ast_.names.Intern(t.Text());
      ast_.SetArgs(e, {operand});
      return Measured(e);
    }
    if (t.IsWord("not")) return NotExpression();
    return Postfix(Primary());
  }

  Expr* Primary() {
    const Token& t = Peek();
    Pos p = PosOf(t);
    switch (t.kind) {
      case Tok::Int: {
        Advance();
        Expr* e = ast_.NewExpr(ExprKind::IntLit, p);
        e->ival = t.ival;
        e->type = IntType();
        return e;
      }
      case Tok::Float: {
        Advance();
        Expr* e = ast_.NewExpr(ExprKind::FloatLit, p);
        e->fval = t.fval;
        e->type = DoubleType();
        return e;
      }
      case Tok::Str: {
        Advance();
        Expr* e = ast_.NewExpr(ExprKind::StrLit, p);
        // The string's text as read, without its quotes, interned in the Ast's pool.
        e->sval = ast_.names.Intern(t.Text());
        e->type = StringType();
        return e;
      }
      case Tok::Const: {
        Advance();
        Expr* e = ast_.NewExpr(ExprKind::ConstName, p);
        // The lexer leaves '#' out of a constant's text; it is put back here.
        Front(e)->SetText(ast_.names.Intern("#" + t.Text()));
        return e;
      }
      case Tok::Ident: return NameExpression("");
      case Tok::Op:
        if (t.Text() == "(") {
          Advance();
          Expr* e = Expression();
          ExpectOp(")");
          return e;
        }
        // `*p` counts as a pointer name only when the name follows the '*' with no space between.
        if (t.Text() == "*" && Peek(1).kind == Tok::Ident && !Peek(1).spaceBefore) {
          Advance();
          return NameExpression("*");
        }
        if (t.Text() == "@") return AddressOf();
        break;
      default: break;
    }
    // Fail throws, so nothing is returned on this path.
    Fail(t, t.kind == Tok::Eos || t.kind == Tok::End ? "Expression expected at the end of the line"
                                                     : "Syntax error at '" + t.Text() + "'");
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

  // Words that cannot be names inside an expression, so `a = EndIf` fails instead of reading a
  // variable.
  static bool IsKeyword(const std::string& k) {
    static const std::set<std::string> words = {
        "if",           "else",  "elseif",  "endif",     "to",       "step", "next",
        "wend",         "until", "forever", "and",       "or",       "xor",  "not",
        "endprocedure", "case",  "default", "endselect", "procedure"};
    return words.count(k) > 0;
  }

  // name[.type] [( args )]
  Expr* NameExpression(const std::string& prefix) {
    const Token& n = Advance();
    if (IsKeyword(n.Key())) Fail(n, "Syntax error at '" + n.Text() + "'");
    Expr* e = ast_.NewExpr(ExprKind::Name, PosOf(n));
    Front(e)->name = ast_.names.Intern(prefix + n.Key());
    Front(e)->SetText(ast_.names.Intern(prefix + n.Text()));
    // The suffix is interned even when empty, so each name node made here carries a type-name
    // pointer.
    ast_.SetDeclTypeName(e, ast_.names.Intern(TypeSuffix()));
    if (Peek().IsOp("(")) {
      Advance();
      e->kind = ExprKind::Call;
      e->parens = true;
      Arguments(e);
    }
    return Measured(e);
  }

  Expr* Measured(Expr* e) {
    // A node's height is one more than its tallest argument. In a chain 1+1+...+1 each '+' node
    // adds one, so the limit of 2000 is reached after about 2000 operators.
    for (const Expr* a : e->args) e->height = std::max(e->height, a->height + 1);
    if (e->height > kMaxExpressionHeight) Fail(Peek(), "Expression too long or nested too deeply");
    return e;
  }

  // Appends the arguments up to the closing ")" to those `call` has.
  void Arguments(Expr* call) {
    // Existing arguments come first, so for a field call `a\f(x)` the arguments are a, then x.
    std::vector<Expr*> args(call->args.begin(), call->args.end());
    if (!AcceptOp(")")) {
      do args.push_back(Expression());
      while (AcceptOp(","));
      ExpectOp(")");
    }
    ast_.SetArgs(call, args);
  }

  // @Name() is a procedure address.
  Expr* AddressOf() {
    const Token& at = Advance();
    if (Peek().kind != Tok::Ident) Fail(at, "Procedure name expected after '@'");
    const Token& n = Advance();
    Expr* e = ast_.NewExpr(ExprKind::AddrOf, PosOf(n));
    Front(e)->name = ast_.names.Intern(n.Key());
    Front(e)->SetText(ast_.names.Intern(n.Text()));
    // Only procedure addresses are taken: `@name` must be followed by `()`.
    if (!AcceptOp("(")) Fail(at, "Address of a variable is not supported");
    ExpectOp(")");
    return e;
  }

  // postfix -> primary ('\' field [( args )])*
  Expr* Postfix(Expr* e) {
    while (Peek().IsOp("\\")) {
      Advance();
      const Token& f = Name("Field name");
      Expr* field = ast_.NewExpr(ExprKind::Field, PosOf(f));
      Front(field)->name = ast_.names.Intern(f.Key());
      Front(field)->SetText(ast_.names.Intern(f.Text()));
      // The object comes first among the field's arguments, so `a\b\c` becomes field c of field b
      // of a.
      ast_.SetArgs(field, {e});
      if (Peek().IsOp("(")) {
        Advance();
        field->parens = true;
        Arguments(field);
      }
      e = Measured(field);
    }
    return e;
  }
};

}  // namespace

bool Parse(const TokenSource& source, const SourceTable& table, Ast& ast, Diagnostics& diags,
           const std::function<void()>& between) {
  Parser p(source, table, ast, diags);
  p.ParseProgram(between);
  // True when the diagnostics hold no entry after parsing.
  return !diags.Any();
}

}  // namespace kl

/*
 * Pulls statements one at a time from a stack of sources and turns each into tokens for the
 * parser. The stack holds lexers for files and token lists left over from multi-line macro
 * expansions. Next() alternates NextStatement() and Handle() until a statement yields output.
 * Handle() skips inactive CompilerIf branches, defines and expands macros, splits expansions at
 * their statement ends, and runs directives; any other statement goes to Emit(), which swaps
 * constants for value tokens and records names for Defined(). Macros, constants and defined names
 * in known_ outlast each statement, as do the open conditions, the enumeration and the current
 * procedure; begin() or GoOn() must stack sources before Next() is called.
 */
#include "preprocessor.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "lexer.h"

namespace kl {

namespace {

// Compared with the number of file sources on the stack, main source and residents included.
constexpr int kMaxIncludeDepth = 64;
// Compared with a macro name token's depth; each expansion gives its tokens the use's depth plus
// one.
constexpr int kMaxMacroDepth = 64;
// Checked before each expansion, so a statement may exceed it by one expansion's growth before it
// is stopped.
constexpr size_t kMaxStatementTokens = 200000;

// Used as the key for once-only inclusion, so "a/../b.kl" and "b.kl" from the same working
// directory give one key; if absolute() fails, the path as given is normalised instead.
std::string NormalisedPath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : abs).lexically_normal().string();
}

// Copies only the position fields, so a diagnostic on a replacement token still points at the
// token it replaces.
Token MakeToken(Tok kind, const Token& where) {
  Token t;
  t.kind = kind;
  t.file = where.file;
  t.line = where.line;
  t.mainLine = where.mainLine;
  t.macroLine = where.macroLine;
  t.depth = where.depth;
  t.spaceBefore = where.spaceBefore;
  return t;
}

// The kind follows the value's kind; the text is the string itself or std::to_string of the
// number, so 2.5 gives "2.500000", and the key is the same text.
Token ValueToken(const ConstValue& v, const Token& where, Names& names) {
  Token t = MakeToken(v.kind == ConstValue::Int     ? Tok::Int
                      : v.kind == ConstValue::Float ? Tok::Float
                                                    : Tok::Str,
                      where);
  t.ival = v.i;
  t.fval = v.d;
  t.textPtr = names.Intern(v.kind == ConstValue::Str   ? v.s
                           : v.kind == ConstValue::Int ? std::to_string(v.i)
                                                       : std::to_string(v.d));
  t.keyPtr = t.textPtr;
  return t;
}

}  // namespace

// Seeds the built-in constants; boolean options become 0 or 1, and kl_compiler_os has the value of
// kl_os_linux.
Preprocessor::Preprocessor(SourceProvider& files, SourceTable& table, Names& names,
                           Diagnostics& diags, const CompileOptions& options)
    : files_(files), table_(table), names_(names), diags_(diags), options_(options) {
  auto def = [&](const char* name, int64_t v) {
    known_.constants[name] = {ConstValue::Int, v, 0, ""};
  };
  auto defs = [&](const char* name, const char* s) {
    known_.constants[name] = {ConstValue::Str, 0, 0, s};
  };
  def("true", 1);
  def("false", 0);
  def("null", 0);
  def("kl_any", -1);
  defs("cr$", "\r");
  defs("lf$", "\n");
  defs("crlf$", "\r\n");
  defs("tab$", "\t");
  def("kl_utf8", 2);
  def("kl_ascii", 0);
  def("kl_unicode", 1);
  def("kl_constant", kKindConstant);
  def("kl_variable", kKindVariable);
  def("kl_procedure", kKindProcedure);
  def("kl_structure", kKindStructure);
  def("kl_prototype", kKindPrototype);
  def("kl_os_windows", 1);
  def("kl_os_linux", 2);
  def("kl_os_macos", 3);
  def("kl_compiler_os", 2);
  def("kl_compiler_version", kCompilerVersion);
  def("kl_compiler_unicode", options.unicode);
  def("kl_compiler_thread", options.thread);
  def("kl_compiler_debugger", options.debugger);
  def("kl_round_nearest", 0);
  def("kl_round_down", 1);
  def("kl_round_up", 2);
  // Both constructors need this, as ctx_'s lambdas capture this object.
  BindContext();
}

// Built-ins are not seeded here: every constant, macro and defined name comes from `known`.
Preprocessor::Preprocessor(SourceProvider& files, SourceTable& table, Names& names,
                           Diagnostics& diags, const CompileOptions& options,
                           PreprocessorState known)
    : files_(files),
      table_(table),
      names_(names),
      diags_(diags),
      options_(options),
      known_(std::move(known)) {
  BindContext();
}

// ctx_ is how EvalConstExpression looks up constants and answers Defined().
void Preprocessor::BindContext() {
  ctx_.constant = [this](const Token& name, ConstValue& out) { return ConstantValue(name, out); };
  ctx_.defined = [this](const std::string& key, int64_t kind) {
    if (kind == kKindConstant) {
      // A key given with its '#' is looked up without it.
      std::string k = key[0] == '#' ? key.substr(1) : key;
      return known_.constants.count(k) > 0;
    }
    // A procedure's locals count only for the variable kind and only while that procedure is being
    // read.
    if (kind == kKindVariable && localVariables_.count(key)) return true;
    // Kinds outside 1..5 are never defined; the constant kind returned above, so defined[1] is not
    // consulted.
    return kind > 0 && kind < 6 && known_.defined[kind].count(key) > 0;
  };
}

void Preprocessor::Error(const Token& at, const std::string& message) {
  diags_.Add(table_.At(PosOf(at), message));
}

// Three names are answered from the asking token itself: its file's path, its line and the
// procedure being read. They are not in known_.
bool Preprocessor::ConstantValue(const Token& name, ConstValue& out) const {
  if (name.Key() == "kl_compiler_file") {
    // Asking for the main file's path from the main source rules out a later pause (see PauseAt);
    // mainPathAsked_ is mutable for this const method.
    mainPathAsked_ = mainPathAsked_ || name.file == table_.mainFile;
    out = {ConstValue::Str, 0, 0, table_.paths[name.file]};
    return true;
  }
  if (name.Key() == "kl_compiler_line") {
    out = {ConstValue::Int, name.line, 0, ""};
    return true;
  }
  if (name.Key() == "kl_compiler_procedure") {
    out = {ConstValue::Str, 0, 0, currentProcedure_};
    return true;
  }
  auto it = known_.constants.find(name.Key());
  if (it == known_.constants.end()) return false;
  out = it->second;
  return true;
}

// The main source is pushed first and so is read last. The residents are pushed in reverse, so the
// first one named ends on top and is read first.
bool Preprocessor::begin(const std::vector<std::string>& residents, const std::string& mainFile,
                         const std::string& includePath) {
  // initialIncludePath_ is what an empty IncludePath returns to.
  includePath_ = initialIncludePath_ = includePath;
  // Stacked in reverse: the residents are read first, in name order, then the main source.
  table_.paths.push_back(mainFile);
  table_.mainFile = 0;
  if (!LoadFile(mainFile, nullptr, true)) return false;
  // A resident that cannot be read is reported but does not stop the run.
  for (auto it = residents.rbegin(); it != residents.rend(); ++it) LoadFile(*it, nullptr, false);
  // Marked so that an XIncludeFile of the main source is skipped.
  onceFiles_.insert(NormalisedPath(mainFile));
  return true;
}

// table_.mainFile must already be the main file's index from the paused run. No residents are
// stacked; their effect is already in `known`.
void Preprocessor::GoOn(std::string mainText, Pause at, const std::string& mainFile,
                        const std::string& includePath) {
  includePath_ = initialIncludePath_ = includePath;
  onceFiles_.insert(NormalisedPath(mainFile));
  Source src;
  src.lexer = std::make_unique<Lexer>(std::move(mainText), table_.mainFile, names_);
  src.lexer->StartAt(at.offset, at.line);
  // -1: tokens of the main source record their own lines as their main lines.
  src.leadLine = -1;
  stack_.push_back(std::move(src));
}

// Loops because many statements yield nothing: directives, macro definitions, inactive branches.
bool Preprocessor::Next(Tokens& out) {
  size_t before = out.size();
  while (out.size() == before) {
    // Set by PauseAt inside Handle. A default token is pushed and Finish is not run, so open
    // conditions are not reported at a pause.
    if (paused_) {
      out.push_back(Token{});
      return false;
    }
    if (!NextStatement(statement_)) {
      Finish(out);
      return false;
    }
    Handle(statement_, out);
  }
  return true;
}

// Runs once, even if Next is called again after the end.
void Preprocessor::Finish(Tokens& out) {
  if (finished_) return;
  finished_ = true;
  for (const Condition& c : conditions_)
    diags_.Add(table_.At(c.pos, "CompilerIf without CompilerEndIf"));
  if (inEnumeration_) diags_.Add(table_.At(Pos{}, "Enumeration without EndEnumeration"));
  Token end;
  end.kind = Tok::End;
  out.push_back(end);
}

// Reads and decodes a file and stacks it, to be lexed as it is read. Every token records the
// line of the main source that leads to it: its own line in the main source, the include
// statement's for included files, 0 for residents.
bool Preprocessor::LoadFile(const std::string& path, const Token* includer, bool isMain) {
  // Every path other than the main one gets a fresh table index, pushed even when reading fails,
  // so the error's file index is valid.
  int index = 0;
  if (!isMain) {
    index = static_cast<int>(table_.paths.size());
    table_.paths.push_back(path);
  }
  int leadLine = includer ? includer->mainLine : 0;
  std::string text;
  if (!files_.Read(path, text)) {
    if (includer)
      Error(*includer, "File not found: " + path);
    else
      diags_.Add(table_.At(Pos{index, 0, 0, 0}, "File not found: " + path));
    return false;
  }
  if (!DecodeSourceText(text)) {
    diags_.Add(table_.At(Pos{index, 1, isMain ? 1 : leadLine, 0}, "Unsupported source encoding"));
    return false;
  }
  Source src;
  src.lexer = std::make_unique<Lexer>(std::move(text), index, names_);
  // The text kept here is what PauseAt copies into the pause.
  if (isMain && pauseWanted_) src.lexer->KeepText();  // what comes before a pause is kept
  src.leadLine = isMain ? -1 : leadLine;
  stack_.push_back(std::move(src));
  return true;
}

// Reads up to and including the next Eos from the top source, popping sources as they run out. A
// source that ends mid-statement returns what it had, without joining it to the next source.
bool Preprocessor::NextStatement(Tokens& st) {
  st.clear();
  while (!stack_.empty()) {
    Source& src = stack_.back();
    if (src.lexer) {
      // The start of a statement is recorded only while the main source is alone on the stack, so
      // never while residents or includes are being read.
      if (st.empty() && stack_.size() == 1) {
        statementStart_ = {src.lexer->Offset(), src.lexer->Line(), {}};
        statementOwnLine_ = src.lexer->AtLineStart();
      }
      for (Token t = src.lexer->Next(); t.kind != Tok::End; t = src.lexer->Next()) {
        // Tokens of included files and residents take the include's main line (0 for residents)
        // set in LoadFile.
        t.mainLine = src.leadLine < 0 ? t.line : src.leadLine;
        st.push_back(t);
        if (t.kind == Tok::Eos) return true;
      }
    } else {
      while (src.pos < src.toks.size() && src.toks[src.pos].kind != Tok::End) {
        st.push_back(src.toks[src.pos++]);
        if (st.back().kind == Tok::Eos) return true;
      }
    }
    stack_.pop_back();
    if (!st.empty()) return true;
  }
  return false;
}

// Order matters: inactive branches are skipped before macros are defined or expanded, so nothing
// in them takes effect, and bad tokens are reported before expansion.
void Preprocessor::Handle(Tokens& st, Tokens& out) {
  // Empty statements and lone Eos tokens produce nothing.
  if (st.size() <= 1 && (st.empty() || st[0].kind == Tok::Eos)) return;
  if (!Active()) return SkipInactive(st);
  if (ReportBadToken(st)) return;
  if (st[0].IsWord("macro")) return DefineMacro(st);
  if (st[0].IsWord("endmacro")) return Error(st[0], "EndMacro without Macro");
  if (!ExpandMacros(st) || ReportBadToken(st)) return;
  // A multi-line macro yields several statements: handle the first, queue the rest.
  for (size_t i = 0; i + 1 < st.size(); ++i) {
    if (st[i].kind == Tok::Eos) {
      Source rest;
      rest.toks.assign(std::make_move_iterator(st.begin() + static_cast<long>(i) + 1),
                       std::make_move_iterator(st.end()));
      st.resize(i + 1);
      stack_.push_back(std::move(rest));
      break;
    }
  }
  // What is left may be just the Eos of an expansion that produced an empty first statement.
  if (st.size() <= 1) return;
  if (!Directive(st)) Emit(st, out);
}

// A statement that is compiled must not hold what the lexer could not read.
bool Preprocessor::ReportBadToken(const Tokens& st) {
  auto bad = std::find_if(st.begin(), st.end(), [](const Token& t) { return t.kind == Tok::Bad; });
  if (bad == st.end()) return false;
  Error(*bad, bad->Text());
  return true;
}

// A nested CompilerIf is stacked as inactive with `taken` set, so none of its later branches can
// turn on; its Else, ElseIf and EndIf go through CompilerIf only to keep the stack in step.
void Preprocessor::SkipInactive(const Tokens& st) {
  const Token& w = st[0];
  if (w.IsWord("compilerif")) {
    conditions_.push_back({false, true, false, PosOf(w)});
  } else if (w.IsWord("compilerelseif") || w.IsWord("compilerelse") || w.IsWord("compilerendif")) {
    // A copy, as CompilerIf takes a mutable statement.
    Tokens copy = st;
    CompilerIf(copy);
  }
}

// Macro Name[(a, b = default)] ... EndMacro
void Preprocessor::DefineMacro(const Tokens& head) {
  // Indexing past the name is bounded by the statement's final Eos, which none of the checks below
  // accept.
  size_t i = 1;
  if (head[i].kind != Tok::Ident) return Error(head[0], "Macro name expected");
  std::string name = head[i++].Key();
  Macro m;
  // Only a "(" touching the name opens the parameter list; after a space, no parameters are read.
  if (head[i].IsOp("(") && !head[i].spaceBefore) {
    m.hasParams = true;
    ++i;
    while (!head[i].IsOp(")")) {
      if (head[i].kind != Tok::Ident) return Error(head[i], "Macro parameter name expected");
      m.params.push_back(head[i++].Key());
      Tokens def;
      if (head[i].IsOp("=")) {
        ++i;
        // A default runs to the next "," or ")" at nesting zero, so `b = f(1, 2)` has default
        // `f(1, 2)`.
        int nest = 0;
        while (head[i].kind != Tok::Eos &&
               !(nest == 0 && (head[i].IsOp(",") || head[i].IsOp(")")))) {
          if (head[i].IsOp("(")) ++nest;
          if (head[i].IsOp(")")) --nest;
          def.push_back(head[i++]);
        }
      }
      // Pushed for every parameter, empty when none is given, to keep defaults parallel to params.
      m.defaults.push_back(def);
      if (head[i].IsOp(","))
        ++i;
      else if (!head[i].IsOp(")"))
        return Error(head[i], "Missing ')' in macro parameters");
    }
  }
  Tokens line;
  // Body statements are taken raw from the sources: they are not expanded, not checked for bad
  // tokens and not subject to CompilerIf.
  while (NextStatement(line)) {
    if (!line.empty() && line[0].IsWord("endmacro")) {
      // The last Eos is dropped, so a use ends with the Eos of the statement it stands in.
      if (!m.body.empty() && m.body.back().kind == Tok::Eos) m.body.pop_back();
      known_.macros[name] = std::move(m);
      return;
    }
    if (!line.empty() && line[0].IsWord("macro")) return Error(line[0], "Macro inside a macro");
    m.body.insert(m.body.end(), line.begin(), line.end());
  }
  Error(head[0], "Macro without EndMacro");
}

bool Preprocessor::ExpandMacros(Tokens& st) {
  for (size_t i = 0; i < st.size(); ++i) {
    const Token& t = st[i];
    if (t.kind != Tok::Ident) continue;
    auto it = known_.macros.find(t.Key());
    if (it == known_.macros.end()) continue;
    // A name after UndefineMacro, @ or Defined is kept as a name, not expanded.
    if (i > 0 && (st[i - 1].IsWord("undefinemacro") || st[i - 1].IsOp("@"))) continue;
    if (i > 0 && st[i - 1].IsWord("defined")) continue;
    // A macro that uses itself keeps raising the depth, so it is stopped here instead of expanding
    // forever.
    if (t.depth >= kMaxMacroDepth) {
      Error(t, "Macro expansion too deep (recursive macro?): " + t.Text());
      return false;
    }
    if (st.size() > kMaxStatementTokens) {
      Error(t, "Macro expansion too large: " + t.Text());
      return false;
    }
    if (!ExpandOne(st, i, it->second)) return false;
    // On unsigned wraparound, i = 0 becomes 0 again after ++i; the loop rescans from i, so macros
    // produced by the expansion are expanded too.
    --i;  // rescan what the expansion produced
  }
  return true;
}

// Collects the arguments of a macro use starting at the "(" at `end`, filling in
// defaults; `end` moves past the ")". Returns false after reporting an error.
bool Preprocessor::MacroArguments(const Tokens& st, size_t& end, const Token& use, const Macro& m,
                                  std::vector<Tokens>& args) {
  // A macro with parameters must be followed by "(".
  if (!st[end].IsOp("(")) {
    Error(use, "Macro needs arguments: " + use.Text());
    return false;
  }
  ++end;
  int nest = 0;
  Tokens cur;
  bool any = false;
  for (; st[end].kind != Tok::Eos && st[end].kind != Tok::End; ++end) {
    const Token& a = st[end];
    if (nest == 0 && (a.IsOp(",") || a.IsOp(")"))) {
      // `M()` gives no arguments at all, while `M(a,)` gives a second, empty argument.
      if (a.IsOp(")") && !any && cur.empty()) break;
      args.push_back(cur);
      cur.clear();
      any = true;
      if (a.IsOp(")")) break;
      continue;
    }
    any = true;
    if (a.IsOp("(")) ++nest;
    if (a.IsOp(")")) --nest;
    cur.push_back(a);
  }
  if (!st[end].IsOp(")")) {
    Error(use, "Missing ')' in macro call: " + use.Text());
    return false;
  }
  ++end;
  if (args.size() > m.params.size()) {
    Error(use, "Too many arguments for macro: " + use.Text());
    return false;
  }
  // Only missing trailing arguments take defaults: for M(a, b = 2), M(1) gets b = 2, while M()
  // fails, as a has no default.
  for (size_t k = args.size(); k < m.params.size(); ++k) {
    if (m.defaults[k].empty()) {
      Error(use, "Missing argument for macro: " + use.Text());
      return false;
    }
    args.push_back(m.defaults[k]);
  }
  return true;
}

bool Preprocessor::ExpandOne(Tokens& st, size_t i, const Macro& m) {
  Token use = st[i];
  size_t end = i + 1;
  std::vector<Tokens> args;
  if (m.hasParams && !MacroArguments(st, end, use, m, args)) return false;
  Tokens result;
  for (const Token& b : m.body) {
    size_t k = 0;
    // A body name that matches a parameter is replaced by the tokens of its argument.
    if (b.kind == Tok::Ident)
      for (; k < m.params.size() && m.params[k] != b.Key(); ++k) {}
    if (b.kind == Tok::Ident && k < m.params.size()) {
      for (size_t n = 0; n < args[k].size(); ++n) {
        result.push_back(args[k][n]);
        // Argument tokens keep their own places; only the first takes the spacing of the parameter
        // it replaces.
        if (n == 0) result.back().spaceBefore = b.spaceBefore;
      }
      continue;
    }
    // Other body tokens take the use's place, and macroLine keeps the line of the outermost use.
    Token t = b;
    t.file = use.file;
    t.line = use.line;
    t.mainLine = use.mainLine;
    t.macroLine = use.macroLine ? use.macroLine : use.line;
    t.depth = static_cast<uint8_t>(use.depth + 1);
    result.push_back(t);
  }
  // Argument tokens too are raised to at least the use's depth plus one, so names passed in count
  // toward the depth limit.
  for (Token& r : result)
    if (r.depth <= use.depth) r.depth = static_cast<uint8_t>(use.depth + 1);
  // Replaces the name and its parenthesised arguments with the expansion.
  st.erase(st.begin() + static_cast<long>(i), st.begin() + static_cast<long>(end));
  st.insert(st.begin() + static_cast<long>(i), result.begin(), result.end());
  // A statement that ends with the expansion ends inside the macro: an error found at
  // its end (an unfinished expression) comes out of the macro too.
  Token& after = st[i + result.size()];
  if (!result.empty() && after.kind == Tok::Eos && after.macroLine == 0)
    after.macroLine = use.macroLine ? use.macroLine : use.line;
  return true;
}

bool Preprocessor::Directive(Tokens& st) {
  const Token& w = st[0];
  // Until EndEnumeration, every statement is taken as a member, other directives included.
  if (inEnumeration_) {
    EnumerationMember(st);
    return true;
  }
  // `#Name = expression` outside an enumeration defines a constant.
  if (w.kind == Tok::Const && st[1].IsOp("=")) {
    DefineConstant(st, 0, false);
    return true;
  }
  if (w.kind != Tok::Ident) return false;
  const std::string& k = w.Key();
  // Reached only in an active branch; nested and inactive conditions go through SkipInactive.
  if (k == "compilerif" || k == "compilerelseif" || k == "compilerelse" || k == "compilerendif")
    CompilerIf(st);
  else if ((k == "includefile" || k == "xincludefile" || k == "includepath") && PauseAt(st))
    return true;
  else if (k == "includefile" || k == "xincludefile")
    Include(st, k == "xincludefile");
  else if (k == "includepath")
    IncludePath(st);
  else if (k == "compilererror") {
    ConstValue v;
    if (EvalToEnd(st, 1, v)) Error(w, v.kind == ConstValue::Str ? v.s : std::to_string(v.i));
  } else if (k == "undefinemacro") {
    // Undefining an unknown macro is silently accepted.
    if (st[1].kind != Tok::Ident)
      Error(w, "Macro name expected");
    else if (st[2].kind != Tok::Eos)
      Error(st[2], "Unexpected '" + st[2].Text() + "'");
    else
      known_.macros.erase(st[1].Key());
  } else if (k == "enumeration") {
    Enumeration(st, 1);
  } else {
    // Anything else is an ordinary statement for Emit.
    return false;
  }
  return true;
}

// Only the first include statement may pause: after it, what is read depends on other files.
bool Preprocessor::PauseAt(const Tokens& st) {
  if (!pauseWanted_) return false;
  pauseWanted_ = false;
  // The include must start a line of the main source read directly, not come from an include or a
  // macro.
  bool ownLine = statementOwnLine_ && stack_.size() == 1 && st[0].file == table_.mainFile &&
                 st[0].macroLine == 0;
  if (!ownLine || mainPathAsked_ || !conditions_.empty() || !currentProcedure_.empty())
    return false;
  // stack_.back() is the main source here, as ownLine required the stack to hold only it; its text
  // was kept because the pause was asked for before it was loaded.
  paused_ = statementStart_;
  paused_->text = stack_.back().lexer->Text().substr(0, paused_->offset);
  return true;
}

// A value that must be all that is left of the statement.
bool Preprocessor::EvalToEnd(Tokens& st, size_t pos, ConstValue& v) {
  // EvalAt moves pos past the value, so the Eos must follow at once.
  if (!EvalAt(st, pos, v)) return false;
  if (st[pos].kind == Tok::Eos) return true;
  Error(st[pos], "Unexpected '" + st[pos].Text() + "'");
  return false;
}

bool Preprocessor::EvalAt(Tokens& st, size_t& pos, ConstValue& v) {
  std::string err;
  size_t at = 0;
  if (EvalConstExpression(st, pos, ctx_, v, err, at)) return true;
  // An error position outside the statement falls back to its first token.
  Error(st[at < st.size() ? at : 0], err);
  return false;
}

void Preprocessor::CompilerIf(Tokens& st) {
  const Token& w = st[0];
  // Strings are true when not empty, numbers when not zero; an evaluation error counts as false,
  // so the branch is off.
  auto condition = [&]() {
    size_t pos = 1;
    ConstValue v;
    if (ReportBadToken(st) || !EvalAt(st, pos, v)) return false;
    if (st[pos].kind != Tok::Eos) {
      Error(st[pos], "Unexpected '" + st[pos].Text() + "' after the condition");
      return false;
    }
    return v.kind == ConstValue::Str     ? !v.s.empty()
           : v.kind == ConstValue::Float ? v.d != 0
                                         : v.i != 0;
  };
  if (w.Key() == "compilerif") {
    bool on = condition();
    // Reached only while active, so the parent counts as active.
    conditions_.push_back({on, on, true, PosOf(w)});
    return;
  }
  if (conditions_.empty()) return Error(w, w.Text() + " without CompilerIf");
  Condition& c = conditions_.back();
  if (w.Key() == "compilerendif") {
    conditions_.pop_back();
    return;
  }
  // Once a branch was taken, later ones stay off: CompilerIf 1 then CompilerElseIf 1 leaves the
  // second off.
  if (!c.parentActive || c.taken) {
    c.active = false;
    return;
  }
  c.active = w.Key() == "compilerelse" ? true : condition();
  c.taken = c.active;
}

// A path starting with '/' is kept as is, as is any path when there is no include path; otherwise
// it is prefixed with the include path, with a '/' added when missing.
std::string Preprocessor::ResolveInclude(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  if (includePath_.empty()) return name;
  return includePath_.back() == '/' ? includePath_ + name : includePath_ + "/" + name;
}

void Preprocessor::Include(Tokens& st, bool once) {
  ConstValue v;
  if (!EvalToEnd(st, 1, v)) return;
  if (v.kind != ConstValue::Str) return Error(st[0], "A file name (string) is expected");
  // Counts lexer sources only, so pending macro statements do not add depth.
  long depth = std::count_if(stack_.begin(), stack_.end(),
                             [](const Source& src) { return src.lexer != nullptr; });
  if (depth > kMaxIncludeDepth)
    return Error(st[0], "Include files nested too deeply (more than 64)");
  std::string path = ResolveInclude(v.s);
  std::string key = NormalisedPath(path);
  // XIncludeFile skips a file already seen; IncludeFile always loads it, but still records it, so
  // a later XIncludeFile of it is skipped.
  if (once && onceFiles_.count(key)) return;
  onceFiles_.insert(key);
  // The file goes on top of the stack, so its statements come next; read errors are reported at
  // the include statement.
  LoadFile(path, &st[0], false);
}

void Preprocessor::IncludePath(Tokens& st) {
  ConstValue v;
  if (!EvalToEnd(st, 1, v)) return;
  if (v.kind != ConstValue::Str) return Error(st[0], "A directory name (string) is expected");
  // An empty name restores the include path the run started with.
  if (v.s.empty()) {
    includePath_ = initialIncludePath_;
    return;
  }
  // Relative names build on the current path: "a" then "b" over "base/" gives "base/a/b/".
  includePath_ = ResolveInclude(v.s);
  if (!includePath_.empty() && includePath_.back() != '/') includePath_ += '/';
}

// #Name = expression
void Preprocessor::DefineConstant(Tokens& st, size_t at, bool enumerated) {
  const Token& name = st[at];
  // Without '=', an enumeration member takes the next enumeration value.
  ConstValue v{ConstValue::Int, enumNext_, 0, ""};
  size_t pos = at + 1;
  if (st[pos].IsOp("=")) {
    ++pos;
    if (!EvalAt(st, pos, v)) return;
  } else if (!enumerated) {
    return Error(name, "'=' expected after #" + name.Text());
  }
  if (st[pos].kind != Tok::Eos)
    return Error(st[pos], "Unexpected '" + st[pos].Text() + "' after the constant");
  // A name ending in '$' must hold a string, any other name a number.
  bool isString = name.Key().back() == '$';
  if (isString != (v.kind == ConstValue::Str))
    return Error(name, isString ? "A string constant needs a string value: #" + name.Text()
                                : "A numeric constant needs a numeric value: #" + name.Text());
  // Advances even when the redefinition below is rejected. For Enumeration 10, 5: #A is 10, #B is
  // 15, #C = 100 is 100, then #D is 105.
  if (enumerated) enumNext_ = v.i + enumStep_;
  auto it = known_.constants.find(name.Key());
  // Redefining with an equal value, a built-in included, is accepted.
  if (it != known_.constants.end() && !(it->second == v))
    return Error(name, "Constant already declared with another value: #" + name.Text());
  known_.constants[name.Key()] = v;
}

// Enumeration [start [, step]]: both integers, nothing after them.
void Preprocessor::Enumeration(Tokens& st, size_t pos) {
  // Reset and marked open before any error, so a later EndEnumeration still closes it.
  enumNext_ = 0;
  enumStep_ = 1;
  inEnumeration_ = true;
  ConstValue v;
  if (st[pos].kind == Tok::Eos) return;
  if (!EvalAt(st, pos, v)) return;
  if (v.kind != ConstValue::Int) return Error(st[0], "Enumeration needs an integer start value");
  enumNext_ = v.i;
  if (!st[pos].IsOp(",")) {
    if (st[pos].kind != Tok::Eos) Error(st[pos], "Unexpected '" + st[pos].Text() + "'");
    return;
  }
  if (!EvalToEnd(st, pos + 1, v)) return;
  if (v.kind != ConstValue::Int) return Error(st[0], "Enumeration needs an integer step");
  enumStep_ = v.i;
}

void Preprocessor::EnumerationMember(Tokens& st) {
  if (st[0].IsWord("endenumeration")) {
    inEnumeration_ = false;
    return;
  }
  if (st[0].kind != Tok::Const)
    return Error(st[0], "A constant (#Name) is expected inside Enumeration");
  DefineConstant(st, 0, true);
}

// Track sees the statement before constants are replaced.
void Preprocessor::Emit(Tokens& st, Tokens& out) {
  Track(st);
  for (size_t i = 0; i < st.size(); ++i) {
    Token& t = st[i];
    if (t.kind != Tok::Const) {
      out.push_back(std::move(t));
      continue;
    }
    ConstValue v;
    // The constant two tokens after `defined`, as in `Defined(#X, ...)`, is kept as a name; an
    // unknown constant is also passed on as is.
    bool inDefined = i >= 2 && st[i - 2].IsWord("defined");
    if (!inDefined && ConstantValue(t, v))
      out.push_back(ValueToken(v, t, names_));
    else
      out.push_back(std::move(t));
  }
}

// Records what Defined() can see: procedures, structures, prototypes, variables.
void Preprocessor::Track(const Tokens& st) {
  const Token& w = st[0];
  // Skips a ".type" after the keyword: `Procedure.i Foo(` yields Foo.
  auto nameAfter = [&](size_t i) -> const Token* {
    if (st[i].IsOp(".") && i + 1 < st.size()) i += 2;
    return st[i].kind == Tok::Ident ? &st[i] : nullptr;
  };
  if (w.IsWord("procedure") || w.IsWord("declare")) {
    if (const Token* n = nameAfter(1)) {
      known_.defined[kKindProcedure].insert(n->Key());
      // Only Procedure opens a body, not Declare; its own spelling is what kl_compiler_procedure
      // gives.
      if (w.Key() == "procedure") currentProcedure_ = n->Text();
    }
  } else if (w.IsWord("endprocedure")) {
    currentProcedure_.clear();
    localVariables_.clear();
  } else if (w.IsWord("structure")) {
    if (st[1].kind == Tok::Ident) known_.defined[kKindStructure].insert(st[1].Key());
  } else if (w.IsWord("prototype")) {
    if (const Token* n = nameAfter(1)) known_.defined[kKindPrototype].insert(n->Key());
  } else {
    TrackVariables(st);
  }
}

// Variables come from declarations (`Define.i a, b = 1`), from a first assignment
// (`x = 1`, `x.d = 1`), from `For x` and from `Read x`. Those of a procedure other than
// its Global ones are seen only inside it.
void Preprocessor::TrackVariables(const Tokens& st) {
  const Token& w = st[0];
  // Global statements, and any declaration outside a procedure, go to the global set.
  bool global = w.IsWord("global") || currentProcedure_.empty();
  auto add = [&](const Token& name) {
    if (name.kind == Tok::Ident)
      (global ? known_.defined[kKindVariable] : localVariables_).insert(name.Key());
  };
  auto typed = [&](size_t i) {
    return st[i].IsOp(".") && st[i + 1].kind == Tok::Ident ? i + 2 : i;
  };
  if (w.IsWord("global") || w.IsWord("define") || w.IsWord("protected") || w.IsWord("static") ||
      w.IsWord("shared")) {
    size_t first = typed(1);
    // Dim, NewList and NewMap after a keyword are not recorded as variables.
    if (st[first].IsWord("dim") || st[first].IsWord("newlist") || st[first].IsWord("newmap"))
      return;
    int nest = 0;
    // Records each name at nesting zero that opens the list or follows a comma: `Define.i a, b =
    // f(1, c)` adds a and b, not c.
    for (size_t i = first; i < st.size(); ++i) {
      if (st[i].IsOp("(")) ++nest;
      if (st[i].IsOp(")")) --nest;
      if (nest == 0 && (i == first || st[i - 1].IsOp(","))) add(st[i]);
    }
  } else if (w.IsWord("for") || w.IsWord("read")) {
    add(st[typed(1)]);
  } else if (w.kind == Tok::Ident && st[typed(1)].IsOp("=")) {
    add(w);
  }
}

}  // namespace kl

#include "preprocessor.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "lexer.h"

namespace kl {

namespace {

constexpr int kMaxIncludeDepth = 64;
constexpr int kMaxMacroDepth = 64;
constexpr size_t kMaxStatementTokens = 200000;

std::string NormalisedPath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : abs).lexically_normal().string();
}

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

Token ValueToken(const ConstValue& v, const Token& where, Names& names) {
  Token t = MakeToken(v.kind == ConstValue::Int     ? Tok::Int
                      : v.kind == ConstValue::Float ? Tok::Float
                                                    : Tok::Str,
                      where);
  t.ival = v.i;
  t.fval = v.d;
  t.textPtr = names.intern(v.kind == ConstValue::Str   ? v.s
                           : v.kind == ConstValue::Int ? std::to_string(v.i)
                                                       : std::to_string(v.d));
  t.keyPtr = t.textPtr;
  return t;
}

}  // namespace

Preprocessor::Preprocessor(SourceProvider& files, SourceTable& table, Names& names,
                           Diagnostics& diags, const CompileOptions& options)
    : files_(files), table_(table), names_(names), diags_(diags), options_(options) {
  auto def = [&](const char* name, int64_t v) { constants_[name] = {ConstValue::Int, v, 0, ""}; };
  auto defs = [&](const char* name, const char* s) {
    constants_[name] = {ConstValue::Str, 0, 0, s};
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
  ctx_.constant = [this](const Token& name, ConstValue& out) { return constantValue(name, out); };
  ctx_.defined = [this](const std::string& key, int64_t kind) {
    if (kind == kKindConstant) {
      std::string k = key[0] == '#' ? key.substr(1) : key;
      return constants_.count(k) > 0;
    }
    if (kind == kKindVariable && localVariables_.count(key)) return true;
    return kind > 0 && kind < 6 && defined_[kind].count(key) > 0;
  };
}

void Preprocessor::error(const Token& at, const std::string& message) {
  diags_.add(table_.at(PosOf(at), message));
}

bool Preprocessor::constantValue(const Token& name, ConstValue& out) const {
  if (name.key() == "kl_compiler_file") {
    out = {ConstValue::Str, 0, 0, table_.paths[name.file]};
    return true;
  }
  if (name.key() == "kl_compiler_line") {
    out = {ConstValue::Int, name.line, 0, ""};
    return true;
  }
  if (name.key() == "kl_compiler_procedure") {
    out = {ConstValue::Str, 0, 0, currentProcedure_};
    return true;
  }
  auto it = constants_.find(name.key());
  if (it == constants_.end()) return false;
  out = it->second;
  return true;
}

bool Preprocessor::begin(const std::vector<std::string>& residents, const std::string& mainFile,
                         const std::string& includePath) {
  includePath_ = initialIncludePath_ = includePath;
  // Stacked in reverse: the residents are read first, in name order, then the main source.
  table_.paths.push_back(mainFile);
  table_.mainFile = 0;
  if (!loadFile(mainFile, nullptr, true)) return false;
  for (auto it = residents.rbegin(); it != residents.rend(); ++it) loadFile(*it, nullptr, false);
  onceFiles_.insert(NormalisedPath(mainFile));
  return true;
}

bool Preprocessor::next(Tokens& out) {
  size_t before = out.size();
  while (out.size() == before) {
    if (!nextStatement(statement_)) {
      finish(out);
      return false;
    }
    handle(statement_, out);
  }
  return true;
}

void Preprocessor::finish(Tokens& out) {
  if (finished_) return;
  finished_ = true;
  for (const Condition& c : conditions_)
    diags_.add(table_.at(c.pos, "CompilerIf without CompilerEndIf"));
  if (inEnumeration_) diags_.add(table_.at(Pos{}, "Enumeration without EndEnumeration"));
  Token end;
  end.kind = Tok::End;
  out.push_back(end);
}

// Reads and decodes a file and stacks it, to be lexed as it is read. Every token records the
// line of the main source that leads to it: its own line in the main source, the include
// statement's for included files, 0 for residents.
bool Preprocessor::loadFile(const std::string& path, const Token* includer, bool isMain) {
  int index = 0;
  if (!isMain) {
    index = static_cast<int>(table_.paths.size());
    table_.paths.push_back(path);
  }
  int leadLine = includer ? includer->mainLine : 0;
  std::string text;
  if (!files_.read(path, text)) {
    if (includer)
      error(*includer, "File not found: " + path);
    else
      diags_.add(table_.at(Pos{index, 0, 0, 0}, "File not found: " + path));
    return false;
  }
  if (!DecodeSourceText(text)) {
    diags_.add(table_.at(Pos{index, 1, isMain ? 1 : leadLine, 0}, "Unsupported source encoding"));
    return false;
  }
  Source src;
  src.lexer = std::make_unique<Lexer>(std::move(text), index, names_);
  src.leadLine = isMain ? -1 : leadLine;
  stack_.push_back(std::move(src));
  return true;
}

bool Preprocessor::nextStatement(Tokens& st) {
  st.clear();
  while (!stack_.empty()) {
    Source& src = stack_.back();
    if (src.lexer) {
      for (Token t = src.lexer->next(); t.kind != Tok::End; t = src.lexer->next()) {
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

void Preprocessor::handle(Tokens& st, Tokens& out) {
  if (st.size() <= 1 && (st.empty() || st[0].kind == Tok::Eos)) return;
  if (!active()) return skipInactive(st);
  if (reportBadToken(st)) return;
  if (st[0].isWord("macro")) return defineMacro(st);
  if (st[0].isWord("endmacro")) return error(st[0], "EndMacro without Macro");
  if (!expandMacros(st) || reportBadToken(st)) return;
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
  if (st.size() <= 1) return;
  if (!directive(st)) emit(st, out);
}

// A statement that is compiled must not hold what the lexer could not read.
bool Preprocessor::reportBadToken(const Tokens& st) {
  auto bad = std::find_if(st.begin(), st.end(), [](const Token& t) { return t.kind == Tok::Bad; });
  if (bad == st.end()) return false;
  error(*bad, bad->text());
  return true;
}

void Preprocessor::skipInactive(const Tokens& st) {
  const Token& w = st[0];
  if (w.isWord("compilerif")) {
    conditions_.push_back({false, true, false, PosOf(w)});
  } else if (w.isWord("compilerelseif") || w.isWord("compilerelse") || w.isWord("compilerendif")) {
    Tokens copy = st;
    compilerIf(copy);
  }
}

// Macro Name[(a, b = default)] ... EndMacro
void Preprocessor::defineMacro(const Tokens& head) {
  size_t i = 1;
  if (head[i].kind != Tok::Ident) return error(head[0], "Macro name expected");
  std::string name = head[i++].key();
  Macro m;
  if (head[i].isOp("(") && !head[i].spaceBefore) {
    m.hasParams = true;
    ++i;
    while (!head[i].isOp(")")) {
      if (head[i].kind != Tok::Ident) return error(head[i], "Macro parameter name expected");
      m.params.push_back(head[i++].key());
      Tokens def;
      if (head[i].isOp("=")) {
        ++i;
        int nest = 0;
        while (head[i].kind != Tok::Eos &&
               !(nest == 0 && (head[i].isOp(",") || head[i].isOp(")")))) {
          if (head[i].isOp("(")) ++nest;
          if (head[i].isOp(")")) --nest;
          def.push_back(head[i++]);
        }
      }
      m.defaults.push_back(def);
      if (head[i].isOp(","))
        ++i;
      else if (!head[i].isOp(")"))
        return error(head[i], "Missing ')' in macro parameters");
    }
  }
  Tokens line;
  while (nextStatement(line)) {
    if (!line.empty() && line[0].isWord("endmacro")) {
      if (!m.body.empty() && m.body.back().kind == Tok::Eos) m.body.pop_back();
      macros_[name] = std::move(m);
      return;
    }
    if (!line.empty() && line[0].isWord("macro")) return error(line[0], "Macro inside a macro");
    m.body.insert(m.body.end(), line.begin(), line.end());
  }
  error(head[0], "Macro without EndMacro");
}

bool Preprocessor::expandMacros(Tokens& st) {
  for (size_t i = 0; i < st.size(); ++i) {
    const Token& t = st[i];
    if (t.kind != Tok::Ident) continue;
    auto it = macros_.find(t.key());
    if (it == macros_.end()) continue;
    if (i > 0 && (st[i - 1].isWord("undefinemacro") || st[i - 1].isOp("@"))) continue;
    if (i > 0 && st[i - 1].isWord("defined")) continue;
    if (t.depth >= kMaxMacroDepth) {
      error(t, "Macro expansion too deep (recursive macro?): " + t.text());
      return false;
    }
    if (st.size() > kMaxStatementTokens) {
      error(t, "Macro expansion too large: " + t.text());
      return false;
    }
    if (!expandOne(st, i, it->second)) return false;
    --i;  // rescan what the expansion produced
  }
  return true;
}

// Collects the arguments of a macro use starting at the "(" at `end`, filling in
// defaults; `end` moves past the ")". Returns false after reporting an error.
bool Preprocessor::macroArguments(const Tokens& st, size_t& end, const Token& use, const Macro& m,
                                  std::vector<Tokens>& args) {
  if (!st[end].isOp("(")) {
    error(use, "Macro needs arguments: " + use.text());
    return false;
  }
  ++end;
  int nest = 0;
  Tokens cur;
  bool any = false;
  for (; st[end].kind != Tok::Eos && st[end].kind != Tok::End; ++end) {
    const Token& a = st[end];
    if (nest == 0 && (a.isOp(",") || a.isOp(")"))) {
      if (a.isOp(")") && !any && cur.empty()) break;
      args.push_back(cur);
      cur.clear();
      any = true;
      if (a.isOp(")")) break;
      continue;
    }
    any = true;
    if (a.isOp("(")) ++nest;
    if (a.isOp(")")) --nest;
    cur.push_back(a);
  }
  if (!st[end].isOp(")")) {
    error(use, "Missing ')' in macro call: " + use.text());
    return false;
  }
  ++end;
  if (args.size() > m.params.size()) {
    error(use, "Too many arguments for macro: " + use.text());
    return false;
  }
  for (size_t k = args.size(); k < m.params.size(); ++k) {
    if (m.defaults[k].empty()) {
      error(use, "Missing argument for macro: " + use.text());
      return false;
    }
    args.push_back(m.defaults[k]);
  }
  return true;
}

bool Preprocessor::expandOne(Tokens& st, size_t i, const Macro& m) {
  Token use = st[i];
  size_t end = i + 1;
  std::vector<Tokens> args;
  if (m.hasParams && !macroArguments(st, end, use, m, args)) return false;
  Tokens result;
  for (const Token& b : m.body) {
    size_t k = 0;
    if (b.kind == Tok::Ident)
      for (; k < m.params.size() && m.params[k] != b.key(); ++k) {}
    if (b.kind == Tok::Ident && k < m.params.size()) {
      for (size_t n = 0; n < args[k].size(); ++n) {
        result.push_back(args[k][n]);
        if (n == 0) result.back().spaceBefore = b.spaceBefore;
      }
      continue;
    }
    Token t = b;
    t.file = use.file;
    t.line = use.line;
    t.mainLine = use.mainLine;
    t.macroLine = use.macroLine ? use.macroLine : use.line;
    t.depth = static_cast<uint8_t>(use.depth + 1);
    result.push_back(t);
  }
  for (Token& r : result)
    if (r.depth <= use.depth) r.depth = static_cast<uint8_t>(use.depth + 1);
  st.erase(st.begin() + static_cast<long>(i), st.begin() + static_cast<long>(end));
  st.insert(st.begin() + static_cast<long>(i), result.begin(), result.end());
  // A statement that ends with the expansion ends inside the macro: an error found at
  // its end (an unfinished expression) comes out of the macro too.
  Token& after = st[i + result.size()];
  if (!result.empty() && after.kind == Tok::Eos && after.macroLine == 0)
    after.macroLine = use.macroLine ? use.macroLine : use.line;
  return true;
}

bool Preprocessor::directive(Tokens& st) {
  const Token& w = st[0];
  if (inEnumeration_) {
    enumerationMember(st);
    return true;
  }
  if (w.kind == Tok::Const && st[1].isOp("=")) {
    defineConstant(st, 0, false);
    return true;
  }
  if (w.kind != Tok::Ident) return false;
  const std::string& k = w.key();
  if (k == "compilerif" || k == "compilerelseif" || k == "compilerelse" || k == "compilerendif")
    compilerIf(st);
  else if (k == "includefile" || k == "xincludefile")
    include(st, k == "xincludefile");
  else if (k == "includepath")
    includePath(st);
  else if (k == "compilererror") {
    ConstValue v;
    if (evalToEnd(st, 1, v)) error(w, v.kind == ConstValue::Str ? v.s : std::to_string(v.i));
  } else if (k == "undefinemacro") {
    if (st[1].kind != Tok::Ident)
      error(w, "Macro name expected");
    else if (st[2].kind != Tok::Eos)
      error(st[2], "Unexpected '" + st[2].text() + "'");
    else
      macros_.erase(st[1].key());
  } else if (k == "enumeration") {
    enumeration(st, 1);
  } else {
    return false;
  }
  return true;
}

// A value that must be all that is left of the statement.
bool Preprocessor::evalToEnd(Tokens& st, size_t pos, ConstValue& v) {
  if (!evalAt(st, pos, v)) return false;
  if (st[pos].kind == Tok::Eos) return true;
  error(st[pos], "Unexpected '" + st[pos].text() + "'");
  return false;
}

bool Preprocessor::evalAt(Tokens& st, size_t& pos, ConstValue& v) {
  std::string err;
  size_t at = 0;
  if (EvalConstExpression(st, pos, ctx_, v, err, at)) return true;
  error(st[at < st.size() ? at : 0], err);
  return false;
}

void Preprocessor::compilerIf(Tokens& st) {
  const Token& w = st[0];
  auto condition = [&]() {
    size_t pos = 1;
    ConstValue v;
    if (reportBadToken(st) || !evalAt(st, pos, v)) return false;
    if (st[pos].kind != Tok::Eos) {
      error(st[pos], "Unexpected '" + st[pos].text() + "' after the condition");
      return false;
    }
    return v.kind == ConstValue::Str     ? !v.s.empty()
           : v.kind == ConstValue::Float ? v.d != 0
                                         : v.i != 0;
  };
  if (w.key() == "compilerif") {
    bool on = condition();
    conditions_.push_back({on, on, true, PosOf(w)});
    return;
  }
  if (conditions_.empty()) return error(w, w.text() + " without CompilerIf");
  Condition& c = conditions_.back();
  if (w.key() == "compilerendif") {
    conditions_.pop_back();
    return;
  }
  if (!c.parentActive || c.taken) {
    c.active = false;
    return;
  }
  c.active = w.key() == "compilerelse" ? true : condition();
  c.taken = c.active;
}

std::string Preprocessor::resolveInclude(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  if (includePath_.empty()) return name;
  return includePath_.back() == '/' ? includePath_ + name : includePath_ + "/" + name;
}

void Preprocessor::include(Tokens& st, bool once) {
  ConstValue v;
  if (!evalToEnd(st, 1, v)) return;
  if (v.kind != ConstValue::Str) return error(st[0], "A file name (string) is expected");
  long depth = std::count_if(stack_.begin(), stack_.end(),
                             [](const Source& src) { return src.lexer != nullptr; });
  if (depth > kMaxIncludeDepth)
    return error(st[0], "Include files nested too deeply (more than 64)");
  std::string path = resolveInclude(v.s);
  std::string key = NormalisedPath(path);
  if (once && onceFiles_.count(key)) return;
  onceFiles_.insert(key);
  loadFile(path, &st[0], false);
}

void Preprocessor::includePath(Tokens& st) {
  ConstValue v;
  if (!evalToEnd(st, 1, v)) return;
  if (v.kind != ConstValue::Str) return error(st[0], "A directory name (string) is expected");
  if (v.s.empty()) {
    includePath_ = initialIncludePath_;
    return;
  }
  includePath_ = resolveInclude(v.s);
  if (!includePath_.empty() && includePath_.back() != '/') includePath_ += '/';
}

// #Name = expression
void Preprocessor::defineConstant(Tokens& st, size_t at, bool enumerated) {
  const Token& name = st[at];
  ConstValue v{ConstValue::Int, enumNext_, 0, ""};
  size_t pos = at + 1;
  if (st[pos].isOp("=")) {
    ++pos;
    if (!evalAt(st, pos, v)) return;
  } else if (!enumerated) {
    return error(name, "'=' expected after #" + name.text());
  }
  if (st[pos].kind != Tok::Eos)
    return error(st[pos], "Unexpected '" + st[pos].text() + "' after the constant");
  bool isString = name.key().back() == '$';
  if (isString != (v.kind == ConstValue::Str))
    return error(name, isString ? "A string constant needs a string value: #" + name.text()
                                : "A numeric constant needs a numeric value: #" + name.text());
  if (enumerated) enumNext_ = v.i + enumStep_;
  auto it = constants_.find(name.key());
  if (it != constants_.end() && !(it->second == v))
    return error(name, "Constant already declared with another value: #" + name.text());
  constants_[name.key()] = v;
}

// Enumeration [start [, step]]: both integers, nothing after them.
void Preprocessor::enumeration(Tokens& st, size_t pos) {
  enumNext_ = 0;
  enumStep_ = 1;
  inEnumeration_ = true;
  ConstValue v;
  if (st[pos].kind == Tok::Eos) return;
  if (!evalAt(st, pos, v)) return;
  if (v.kind != ConstValue::Int) return error(st[0], "Enumeration needs an integer start value");
  enumNext_ = v.i;
  if (!st[pos].isOp(",")) {
    if (st[pos].kind != Tok::Eos) error(st[pos], "Unexpected '" + st[pos].text() + "'");
    return;
  }
  if (!evalToEnd(st, pos + 1, v)) return;
  if (v.kind != ConstValue::Int) return error(st[0], "Enumeration needs an integer step");
  enumStep_ = v.i;
}

void Preprocessor::enumerationMember(Tokens& st) {
  if (st[0].isWord("endenumeration")) {
    inEnumeration_ = false;
    return;
  }
  if (st[0].kind != Tok::Const)
    return error(st[0], "A constant (#Name) is expected inside Enumeration");
  defineConstant(st, 0, true);
}

void Preprocessor::emit(Tokens& st, Tokens& out) {
  track(st);
  for (size_t i = 0; i < st.size(); ++i) {
    Token& t = st[i];
    if (t.kind != Tok::Const) {
      out.push_back(std::move(t));
      continue;
    }
    ConstValue v;
    bool inDefined = i >= 2 && st[i - 2].isWord("defined");
    if (!inDefined && constantValue(t, v))
      out.push_back(ValueToken(v, t, names_));
    else
      out.push_back(std::move(t));
  }
}

// Records what Defined() can see: procedures, structures, prototypes, variables.
void Preprocessor::track(const Tokens& st) {
  const Token& w = st[0];
  auto nameAfter = [&](size_t i) -> const Token* {
    if (st[i].isOp(".") && i + 1 < st.size()) i += 2;
    return st[i].kind == Tok::Ident ? &st[i] : nullptr;
  };
  if (w.isWord("procedure") || w.isWord("declare")) {
    if (const Token* n = nameAfter(1)) {
      defined_[kKindProcedure].insert(n->key());
      if (w.key() == "procedure") currentProcedure_ = n->text();
    }
  } else if (w.isWord("endprocedure")) {
    currentProcedure_.clear();
    localVariables_.clear();
  } else if (w.isWord("structure")) {
    if (st[1].kind == Tok::Ident) defined_[kKindStructure].insert(st[1].key());
  } else if (w.isWord("prototype")) {
    if (const Token* n = nameAfter(1)) defined_[kKindPrototype].insert(n->key());
  } else {
    trackVariables(st);
  }
}

// Variables come from declarations (`Define.i a, b = 1`), from a first assignment
// (`x = 1`, `x.d = 1`), from `For x` and from `Read x`. Those of a procedure other than
// its Global ones are seen only inside it.
void Preprocessor::trackVariables(const Tokens& st) {
  const Token& w = st[0];
  bool global = w.isWord("global") || currentProcedure_.empty();
  auto add = [&](const Token& name) {
    if (name.kind == Tok::Ident)
      (global ? defined_[kKindVariable] : localVariables_).insert(name.key());
  };
  auto typed = [&](size_t i) {
    return st[i].isOp(".") && st[i + 1].kind == Tok::Ident ? i + 2 : i;
  };
  if (w.isWord("global") || w.isWord("define") || w.isWord("protected") || w.isWord("static") ||
      w.isWord("shared")) {
    size_t first = typed(1);
    if (st[first].isWord("dim") || st[first].isWord("newlist") || st[first].isWord("newmap"))
      return;
    int nest = 0;
    for (size_t i = first; i < st.size(); ++i) {
      if (st[i].isOp("(")) ++nest;
      if (st[i].isOp(")")) --nest;
      if (nest == 0 && (i == first || st[i - 1].isOp(","))) add(st[i]);
    }
  } else if (w.isWord("for") || w.isWord("read")) {
    add(st[typed(1)]);
  } else if (w.kind == Tok::Ident && st[typed(1)].isOp("=")) {
    add(w);
  }
}

}  // namespace kl

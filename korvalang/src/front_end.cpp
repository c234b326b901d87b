#include "front_end.h"

#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "checker.h"
#include "line_coverage.h"
#include "parser.h"
#include "preprocessor.h"
#include "program_image.h"

namespace kl {

namespace {

constexpr size_t kKeptPrefixes = 4;  // option sets of one session (THREAD is per request)
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The files every compile of a request reads first: its main source and the residents.
struct StartFiles {
  std::string main;  // as read
  std::vector<std::string> residents;
};

bool ReadStart(const CompileRequest& request, SourceProvider& files, StartFiles& start) {
  if (!files.Read(request.mainFile, start.main)) return false;
  for (const std::string& path : request.residents)
    if (!files.Read(path, start.residents.emplace_back())) return false;
  return true;
}

// Serves the start files as they were read, so that the bytes compiled are the bytes a prefix
// is kept by, and reads every other file through `files`.
class StartSources : public SourceProvider {
 public:
  StartSources(const CompileRequest& request, const StartFiles& start, SourceProvider& files)
      : request_(request), start_(start), files_(files) {}
  bool Read(const std::string& path, std::string& bytes) override {
    if (path == request_.mainFile) {
      bytes = start_.main;
      return true;
    }
    for (size_t k = 0; k < request_.residents.size(); ++k)
      if (path == request_.residents[k]) {
        bytes = start_.residents[k];
        return true;
      }
    return files_.Read(path, bytes);
  }

 private:
  const CompileRequest& request_;
  const StartFiles& start_;
  SourceProvider& files_;
};

// The nodes of `from` into the empty tree `to`, at the same numbers and with the same links.
void CopyNodes(const Ast& from, Ast& to) {
  auto expr = [&](Expr* e) { return e ? &to.exprs[e->id] : nullptr; };
  auto stmt = [&](Stmt* s) { return s ? &to.stmts[s->id] : nullptr; };
  auto exprs = [&](std::vector<Expr*>& list) { std::ranges::transform(list, list.begin(), expr); };
  auto block = [&](Block& b) { std::ranges::transform(b, b.begin(), stmt); };
  auto params = [&](std::vector<ParamDecl>& list) {
    for (ParamDecl& p : list) p.def = expr(p.def);
  };
  for (size_t k = 0; k < from.exprs.size(); ++k) to.exprs.Add() = from.exprs[k];
  for (size_t k = 0; k < from.stmts.size(); ++k) to.stmts.Add() = from.stmts[k];
  // A copied list is the prefix's own storage: the copy gets its own, naming its own nodes.
  std::vector<Expr*> relinked;
  auto relink = [&](ExprList& list) {
    relinked.assign(list.begin(), list.end());
    exprs(relinked);
    list = ExprList{};
    return std::span<Expr* const>(relinked);
  };
  for (size_t k = 0; k < to.exprs.size(); ++k) {
    Expr& e = to.exprs[k];
    e.left = expr(e.left);
    e.right = expr(e.right);
    const std::span<Expr* const> args = relink(e.args);
    to.SetArgs(&e, args.data(), args.size());
  }
  for (size_t k = 0; k < to.stmts.size(); ++k) {
    Stmt& s = to.stmts[k];
    to.SetExprs(&s, relink(s.exprs));
    for (Block& b : s.blocks) block(b);
    for (VarDecl& d : s.decls) {
      d.init = expr(d.init);
      d.target = expr(d.target);
      exprs(d.dims);
    }
    for (auto& cases : s.cases)
      for (auto& [low, high] : cases) low = expr(low), high = expr(high);
  }
  to.main = from.main;
  block(to.main);
  to.procs = from.procs;
  for (ProcAst& p : to.procs) params(p.params), block(p.body);
  to.structs = from.structs;
  to.protos = from.protos;
  for (ProtoAst& p : to.protos) params(p.params);
  to.data = from.data;
  for (DataItem& d : to.data) d.value = expr(d.value);
  to.dataLabels = from.dataLabels;
  to.declTypes = from.declTypes;
}

// Checks the main code while it is parsed, and writes each procedure body that stands alone
// as soon as it is checked, then frees its nodes: a file of many tests is never held whole. It
// stops at the first error, or where the check could come out otherwise than a check of the
// whole program (see StatementChecker): the program is then compiled whole.
class BodyByBody {
 public:
  explicit BodyByBody(Program& p) : p_(p), checker_(p, errors_), sections_(p) {}

  bool Stopped() const { return stopped_; }

  // Before each statement of the main code is parsed, and at the end; `clean`: no error so far.
  void Between(bool clean) {
    stopped_ = stopped_ || !clean || !checker_.Ok();
    if (stopped_) return;
    Ast& ast = p_.ast;
    // What was parsed since the last call is one procedure's definition, with nothing else.
    bool fresh = started_ && ast.main.size() == checked_ + 1 && ast.data.size() == data_ &&
                 ast.protos.size() == protos_ && ast.procs.size() == procs_ + 1;
    while (checked_ < ast.main.size()) {
      bool alone = checker_.CheckNew(ast.main[checked_++]);
      if (fresh && alone && checker_.Ok()) Write();
    }
    // A body written later may take a default value made here: its nodes are final now, and
    // written as the whole program's would be.
    FinishNodes(ast, mark_.exprs);
    started_ = true;
    mark_ = ast.Here();
    data_ = ast.data.size();
    protos_ = ast.protos.size();
    procs_ = ast.procs.size();
    stopped_ = !checker_.Ok();
  }

  // Checks what is left; false when the program must be compiled whole.
  bool Finish() { return !stopped_ && checker_.Finish(); }

 private:
  Program& p_;
  Diagnostics errors_;
  StatementChecker checker_;
  SectionWriter sections_;
  bool stopped_ = false, started_ = false;
  size_t checked_ = 0;  // statements of the main code checked
  // How far the tree reached before the statement being parsed.
  Ast::Mark mark_;
  size_t data_ = 0, protos_ = 0, procs_ = 0;

  // The procedure defined by the last statement, just checked: its section, its lines, and
  // none of its nodes (they all come after the mark).
  void Write() {
    Ast& ast = p_.ast;
    Stmt* s = ast.main.back();
    size_t proc = checker_.ProcedureOf(s);
    Block& body = ast.procs[static_cast<size_t>(s->index)].body;
    FinishNodes(ast, mark_.exprs);
    NoteExecutableLines(p_, body);
    p_.written.Add(proc, sections_.Write(body));
    Block().swap(body);
    ast.main.pop_back();
    --checked_;
    ast.FreeFrom(mark_);
  }
};

// With `byBody`, the main code is checked as it is parsed; once it stopped, the rest of the
// input is not read. `found`: the preprocessor's errors.
bool ParseFrom(Preprocessor& pre, Program& program, Diagnostics& parseErrors,
               BodyByBody* byBody = nullptr, const Diagnostics* found = nullptr) {
  if (!byBody)
    return Parse([&pre](Tokens& out) { return pre.Next(out); }, program.table, program.ast,
                 parseErrors);
  auto next = [&](Tokens& out) {
    if (!byBody->Stopped()) return pre.Next(out);
    out.emplace_back().kind = Tok::End;
    return false;
  };
  auto between = [&] { byBody->Between(!parseErrors.Any() && !found->Any()); };
  return Parse(next, program.table, program.ast, parseErrors, between);
}

// A checked program that only runs now.
std::unique_ptr<Program> Finished(std::unique_ptr<Program> program) {
  // The checked data values are the program's now; a file of many tests holds several items
  // per test.
  std::vector<DataItem>().swap(program->ast.data);
  std::map<std::string, size_t>().swap(program->ast.dataLabels);
  MarkExecutableLines(*program);
  return program;
}

// The parser pulls statements from the preprocessor as it goes. The preprocessor's errors
// come first: when it found any (in `diags`), the parser's are not reported (as if it had not
// run).
std::unique_ptr<Program> Checked(std::unique_ptr<Program> program, bool parsed,
                                 const Diagnostics& parseErrors, Diagnostics& diags) {
  if (diags.Any()) return nullptr;
  if (!parsed) {
    for (const Diagnostic& d : parseErrors.List()) diags.Add(d);
    return nullptr;
  }
  if (!Check(*program, diags)) return nullptr;
  return Finished(std::move(program));
}

// A program checked as it was parsed (see BodyByBody); null when it must be compiled whole.
std::unique_ptr<Program> CheckedByBody(std::unique_ptr<Program> program, bool parsed,
                                       BodyByBody& byBody) {
  if (!parsed || !byBody.Finish()) return nullptr;
  return Finished(std::move(program));
}

}  // namespace

struct PrefixCache::Entry {
  CompileOptions options;
  std::vector<std::string> residentPaths;
  std::vector<std::string> residents;  // their bytes
  std::string mainStart;               // the main source's bytes before the pause
  Preprocessor::Pause pause;
  PreprocessorState known;
  std::unique_ptr<Program> parsed;  // the table and the syntax tree of the start, not checked

  bool Fits(const CompileRequest& request, const StartFiles& start) const {
    return options == request.options && residentPaths == request.residents &&
           residents == start.residents && start.main.starts_with(mainStart);
  }
};

PrefixCache::PrefixCache() = default;
PrefixCache::~PrefixCache() = default;

namespace {

// The compile of a request whose start `entry` holds: only the rest of the main source is read.
std::unique_ptr<Program> GoOn(const std::shared_ptr<const PrefixCache::Entry>& entry,
                              const CompileRequest& request, SourceProvider& files,
                              std::string main, Diagnostics& diags) {
  auto program = std::make_unique<Program>();
  program->options = request.options;
  program->table = entry->parsed->table;
  program->table.paths[program->table.mainFile] = request.mainFile;
  program->ast.names.GoOnFrom(std::shared_ptr<const Names>(entry, &entry->parsed->ast.names));
  CopyNodes(entry->parsed->ast, program->ast);
  Preprocessor pre(files, program->table, program->ast.names, diags, request.options, entry->known);
  DecodeSourceText(main);
  pre.GoOn(std::move(main), entry->pause, request.mainFile, request.includePath);
  Diagnostics parseErrors;
  if (request.onlyImage) {
    BodyByBody byBody(*program);
    bool parsed = ParseFrom(pre, *program, parseErrors, &byBody, &diags);
    return diags.Any() ? nullptr : CheckedByBody(std::move(program), parsed, byBody);
  }
  bool parsed = ParseFrom(pre, *program, parseErrors);
  return Checked(std::move(program), parsed, parseErrors, diags);
}

// The start of a compile that paused, kept.
std::shared_ptr<const PrefixCache::Entry> Kept(const CompileRequest& request, StartFiles& start,
                                               bool bom, const Preprocessor& pre,
                                               std::unique_ptr<Program> parsed) {
  auto entry = std::make_shared<PrefixCache::Entry>();
  entry->options = request.options;
  entry->residentPaths = request.residents;
  entry->residents = std::move(start.residents);
  entry->pause = *pre.Paused();
  entry->mainStart = (bom ? std::string(kByteOrderMark) : "") + entry->pause.text;
  entry->known = pre.Known();
  entry->parsed = std::move(parsed);
  return entry;
}

}  // namespace

// One attempt at a request: for a request with onlyImage, null when the program must be
// compiled whole (see BodyByBody).
struct OneCompile {
  static std::unique_ptr<Program> Run(const CompileRequest& request, SourceProvider& files,
                                      Diagnostics& diags, PrefixCache* cache);
};

std::unique_ptr<Program> CompileSource(const CompileRequest& request, SourceProvider& files,
                                       Diagnostics& diags, PrefixCache* cache) {
  if (request.onlyImage) {
    // The start (a test program's framework) is parsed before the rest is checked body by
    // body: its procedures may call each other in any order.
    PrefixCache once;
    Diagnostics ignored;  // a whole compile reports them
    if (auto program = OneCompile::Run(request, files, ignored, cache ? cache : &once))
      return program;
  }
  CompileRequest whole = request;
  whole.onlyImage = false;
  return OneCompile::Run(whole, files, diags, cache);
}

std::unique_ptr<Program> OneCompile::Run(const CompileRequest& request, SourceProvider& files,
                                         Diagnostics& diags, PrefixCache* cache) {
  StartFiles start;
  if (cache && ReadStart(request, files, start)) {
    auto& entries = cache->entries_;
    auto fits =
        std::ranges::find_if(entries, [&](const auto& e) { return e->Fits(request, start); });
    if (fits != entries.end()) {
      std::rotate(entries.begin(), fits, fits + 1);
      return GoOn(entries.front(), request, files, std::move(start.main), diags);
    }
  } else {
    cache = nullptr;  // an unreadable file is reported as always
  }
  auto program = std::make_unique<Program>();
  program->options = request.options;
  StartSources served(request, start, files);
  SourceProvider& source = cache ? static_cast<SourceProvider&>(served) : files;
  bool bom = std::string_view(start.main).starts_with(kByteOrderMark);
  Diagnostics found;
  auto pre = std::make_unique<Preprocessor>(source, program->table, program->ast.names, found,
                                            request.options);
  if (cache) pre->PauseBeforeInclude();
  if (!pre->begin(request.residents, request.mainFile, request.includePath)) {
    for (const Diagnostic& d : found.List()) diags.Add(d);
    return nullptr;
  }
  Diagnostics parseErrors;
  bool parsed = ParseFrom(*pre, *program, parseErrors);
  if (pre->Paused()) {
    // Errors before the pause are reported as a compile without the cache finds them, with
    // what comes after them.
    if (!parsed || found.Any()) {
      CompileRequest whole = request;
      whole.onlyImage = false;
      return Run(whole, files, diags, nullptr);
    }
    auto& entries = cache->entries_;
    entries.insert(entries.begin(), Kept(request, start, bom, *pre, std::move(program)));
    if (entries.size() > kKeptPrefixes) entries.pop_back();
    pre.reset();  // and the copy of the main source it reads
    return GoOn(entries.front(), request, files, std::move(start.main), diags);
  }
  for (const Diagnostic& d : found.List()) diags.Add(d);
  return Checked(std::move(program), parsed, parseErrors, diags);
}

std::vector<std::string> FindResidents(const std::string& home) {
  std::vector<std::string> out;
  if (home.empty()) return out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(home + "/residents", ec))
    if (entry.path().extension() == ".res" && entry.is_regular_file(ec))
      out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string InstallationHome() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::filesystem::path exe(std::string(buf, static_cast<size_t>(n)));
  return exe.parent_path().parent_path().string();
}

}  // namespace kl

#include "line_coverage.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace kl {
namespace {

// Declarations without an initial value, labels and markers do nothing when they run.
bool HoldsCode(const Stmt& s, bool debugger) {
  switch (s.kind) {
    case StmtKind::Nop:
    case StmtKind::Label:
    case StmtKind::EnableExplicit:
    case StmtKind::DisableExplicit:
    case StmtKind::Procedure:
    case StmtKind::Shared:
    case StmtKind::Probe: return false;
    case StmtKind::Define:
    case StmtKind::Global:
    case StmtKind::Protected:
    case StmtKind::Static:
      return std::any_of(s.decls.begin(), s.decls.end(), [](const VarDecl& d) { return d.init; });
    case StmtKind::Debug: return debugger;
    default: return true;
  }
}

bool SameLine(const Pos& a, const Pos& b) { return a.file == b.file && a.line == b.line; }

// The statements of a block that start running a line: the first one with code on each line,
// unless the statement holding the block stands on that line itself. A line's count is then how
// often it began to run: `a = 1 : b = 2` once per run, `If x : y : EndIf` as often as the If.
std::vector<size_t> LineStarts(const Block& b, const Pos* outer, bool debugger) {
  std::vector<size_t> starts;
  const Pos* last = outer;
  for (size_t k = 0; k < b.size(); ++k) {
    if (!HoldsCode(*b[k], debugger)) continue;
    if (!last || !SameLine(*last, b[k]->pos)) starts.push_back(k);
    last = &b[k]->pos;
  }
  return starts;
}

// Visits every block of the program that runs (the main code and the procedure bodies) with
// the position of the statement that holds it (null for the outermost ones). A block is
// visited before the blocks of its statements, so `visit` may change it.
template <typename Visit>
void ForEachBlock(Block& b, const Pos* outer, Visit& visit) {
  visit(b, outer);
  for (Stmt* s : b)
    for (Block& inner : s->blocks) ForEachBlock(inner, &s->pos, visit);
}

template <typename Visit>
void ForEachBlock(Program& program, Visit visit) {
  ForEachBlock(program.ast.main, nullptr, visit);
  for (ProcInfo& proc : program.procs)
    if (proc.body) ForEachBlock(*proc.body, nullptr, visit);
}

// Joined by hand: std::filesystem would bring the streams and locales into the runtime.
std::string AbsolutePath(const std::string& path) {
  char directory[PATH_MAX];
  if (path.empty() || path[0] == '/' || !getcwd(directory, sizeof directory)) return path;
  std::string absolute = directory;
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

void ToStandardError(std::string_view text) {
  ssize_t ignored = ::write(2, text.data(), text.size());
  (void)ignored;
}

void Complain(const std::string& text) { ToStandardError("Korvalang coverage: " + text + "\n"); }

// All of `text` into `fd`; false with errno set when a write fails.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

sigset_t TermSignal() {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  return term;
}

}  // namespace

void NoteExecutableLines(Program& program, Block& body) {
  bool debugger = program.options.debugger;
  auto note = [&](Block& b, const Pos* outer) {
    for (size_t k : LineStarts(b, outer, debugger))
      program.written.lines.emplace_back(b[k]->pos.file, b[k]->pos.line);
  };
  ForEachBlock(body, nullptr, note);
}

void MarkExecutableLines(Program& program) {
  std::vector<ExecutableLines> files(program.table.paths.size());
  for (size_t k = 0; k < files.size(); ++k) files[k].path = AbsolutePath(program.table.paths[k]);
  bool debugger = program.options.debugger;
  ForEachBlock(program, [&](Block& b, const Pos* outer) {
    for (size_t k : LineStarts(b, outer, debugger))
      files[static_cast<size_t>(b[k]->pos.file)].lines.push_back(b[k]->pos.line);
  });
  for (auto [file, line] : program.written.lines)
    files[static_cast<size_t>(file)].lines.push_back(line);
  for (ExecutableLines& file : files) {
    std::sort(file.lines.begin(), file.lines.end());
    file.lines.erase(std::unique(file.lines.begin(), file.lines.end()), file.lines.end());
  }
  program.executableLines = std::move(files);
}

namespace {

// Where the counts go; null when none are asked for.
const char* CountsPath() {
  const char* path = std::getenv("KORVALANG_COVERAGE");
  return path && *path ? path : nullptr;
}

}  // namespace

bool LineCounts::Wanted() { return CountsPath() != nullptr; }

LineCounts* LineCounts::Start(Program& program) {
  const char* path = CountsPath();
  if (!path) return nullptr;
  // Never freed: the thread that waits for SIGTERM may use it until the process is gone.
  auto* counts = new LineCounts(program, path);
  counts->Instrument(program);
  counts->WaitForTerm();
  return counts;
}

LineCounts::LineCounts(const Program& program, std::string path)
    : path_(std::move(path)), files_(program.executableLines) {
  size_t total = 0;
  for (const ExecutableLines& file : files_) {
    firstCounter_.push_back(total);
    total += file.lines.size();
  }
  counters_ = std::make_unique<std::atomic<uint64_t>[]>(total);
}

void LineCounts::Instrument(Program& program) {
  bool debugger = program.options.debugger;
  ForEachBlock(program, [&](Block& b, const Pos* outer) {
    std::vector<size_t> starts = LineStarts(b, outer, debugger);
    if (starts.empty()) return;
    Block probed;
    probed.reserve(b.size() + starts.size());
    auto next = starts.begin();
    for (size_t k = 0; k < b.size(); ++k) {
      if (next != starts.end() && *next == k) {
        ++next;
        const Pos& at = b[k]->pos;
        const std::vector<int>& lines = program.executableLines[static_cast<size_t>(at.file)].lines;
        auto line = std::lower_bound(lines.begin(), lines.end(), at.line);
        // A line the list lacks (only in an image made by hand) is not counted.
        if (line != lines.end() && *line == at.line) {
          Stmt* probe = program.ast.NewStmt(StmtKind::Probe, at);
          probe->index = static_cast<int>(firstCounter_[static_cast<size_t>(at.file)] +
                                          static_cast<size_t>(line - lines.begin()));
          probed.push_back(probe);
        }
      }
      probed.push_back(b[k]);
    }
    b = std::move(probed);
  });
  // A body of one ProcedureReturn is run without a walk through its statements: with its probe
  // it has two, and is walked.
  for (ProcInfo& proc : program.procs) proc.returnsAtOnce = false;
}

// SIGTERM is blocked in every thread of the run (they are started after this) and taken by a
// thread of its own, which writes the counts, then ends the process by the signal as before.
void LineCounts::WaitForTerm() {
  sigset_t term = TermSignal();
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  auto wait = [](void* self) -> void* {
    static_cast<LineCounts*>(self)->OnTerm();
    return nullptr;
  };
  pthread_t thread;
  if (pthread_create(&thread, nullptr, wait, this) == 0) {
    pthread_detach(thread);
    return;
  }
  pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  Complain("no thread to wait for SIGTERM: the counts are not written if it ends the program");
}

void LineCounts::OnTerm() {
  sigset_t term = TermSignal();
  int signal = 0;
  while (sigwait(&term, &signal) != 0) {}
  std::lock_guard<std::mutex> lock(writing_);
  WriteLocked();
  ::signal(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  raise(SIGTERM);
}

void LineCounts::Write() {
  std::lock_guard<std::mutex> lock(writing_);
  WriteLocked();
}

// Memory may have run out in the program: then the counts are lost, not its exit code.
void LineCounts::WriteLocked() {
  try {
    WriteFile();
  } catch (const std::bad_alloc&) {
    ToStandardError("Korvalang coverage: out of memory, the line counts are not written\n");
  }
}

void LineCounts::WriteFile() {
  std::string temporary = path_ + "." + std::to_string(getpid()) + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return Complain("cannot write the line counts to " + path_ + ": " + std::strerror(errno));
  bool written = WriteAll(fd, Text());
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), path_.c_str()) == 0) return;
  if (written) error = errno;
  ::unlink(temporary.c_str());
  Complain("cannot write the line counts to " + path_ + ": " + std::strerror(error));
}

// A file included more than once has one section: the counts of its copies add up. A path
// with a line break cannot be written in a line, and its file is left out.
std::string LineCounts::Text() const {
  std::vector<std::pair<std::string, std::map<int, uint64_t>>> sections;
  std::map<std::string, size_t> sectionOf;
  for (size_t f = 0; f < files_.size(); ++f) {
    const ExecutableLines& file = files_[f];
    if (file.path.find_first_of("\r\n") != std::string::npos) continue;
    auto [at, added] = sectionOf.emplace(file.path, sections.size());
    if (added) sections.emplace_back(file.path, std::map<int, uint64_t>());
    std::map<int, uint64_t>& counts = sections[at->second].second;
    for (size_t k = 0; k < file.lines.size(); ++k)
      counts[file.lines[k]] += counters_[firstCounter_[f] + k].load(std::memory_order_relaxed);
  }
  std::string text = "korvalang-coverage 1\n";
  for (const auto& [path, counts] : sections) {
    text += "file " + path + "\n";
    for (auto [line, count] : counts)
      text += std::to_string(line) + " " + std::to_string(count) + "\n";
  }
  return text + "end\n";
}

}  // namespace kl

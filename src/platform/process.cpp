#include "process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "termination.h"

namespace vorantis {

namespace {

// What the child reports back through its close-on-exec pipe when it cannot become the program.
struct ChildFailure {
  enum Step : int { Redirect, ChangeDirectory, Execute } step;
  int error;
};

// Everything the child needs, prepared before the fork so that the child only calls
// async-signal-safe functions.
struct ChildPlan {
  std::vector<char*> argv;
  std::vector<char*> environment;  // empty: Vorantis's own
  const char* workingDirectory = nullptr;
  FileDescriptor input;   // becomes descriptor 0 in the child
  FileDescriptor output;  // becomes descriptor 1 in the child
  int handed = -1;
  pid_t parent = -1;  // Vorantis, as it was before the fork
};

bool OpenNull(int flags, FileDescriptor* fd, std::string* error) {
  *fd = FileDescriptor(::open("/dev/null", flags | O_CLOEXEC));
  if (fd->IsOpen()) return true;
  *error = std::string("cannot open /dev/null: ") + std::strerror(errno);
  return false;
}

// Prepares one standard stream: the child's end in *child, Vorantis's end (pipes only) in *own.
bool OpenStream(StreamSetup setup, bool isInput, FileDescriptor* child, FileDescriptor* own,
                std::string* error) {
  if (setup == StreamSetup::Inherit) return true;
  if (setup == StreamSetup::Null) return OpenNull(isInput ? O_RDONLY : O_WRONLY, child, error);
  return isInput ? CreatePipe(child, own, error) : CreatePipe(own, child, error);
}

// Puts `fd` under the number `target` for the program. When the caller's own standard
// stream was closed, the pipe end may already carry that number; dup2 then does nothing, so
// the close-on-exec flag is cleared instead.
bool MoveTo(const FileDescriptor& fd, int target) {
  if (!fd.IsOpen()) return true;
  if (fd.Get() == target) return ::fcntl(target, F_SETFD, 0) == 0;
  return ::dup2(fd.Get(), target) == target;
}

// The program leads a process group of its own, so that ending the group ends whatever it
// started too, and it dies with Vorantis, even when Vorantis is killed outright; a child whose
// Vorantis went before that was arranged does not start at all.
void BecomeGroupLeader(const ChildPlan& plan, const TerminationSignalsBlock& signals) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != plan.parent) ::_exit(127);
  signals.RestoreInChild();
}

[[noreturn]] void BecomeProgram(const ChildPlan& plan, int reportFd,
                                const TerminationSignalsBlock& signals) {
  BecomeGroupLeader(plan, signals);
  ChildFailure failure{ChildFailure::Redirect, 0};
  // The input end is made first, so it has the lowest free number and the output end is
  // never on descriptor 0 while there is an input end to move there.
  bool redirected = MoveTo(plan.input, 0) && MoveTo(plan.output, 1) &&
                    (plan.handed < 0 || ::fcntl(plan.handed, F_SETFD, 0) == 0);
  if (redirected) {
    failure.step = ChildFailure::ChangeDirectory;
    if (!plan.workingDirectory || ::chdir(plan.workingDirectory) == 0) {
      failure.step = ChildFailure::Execute;
      if (plan.environment.empty())
        ::execvp(plan.argv[0], plan.argv.data());
      else
        ::execvpe(plan.argv[0], plan.argv.data(), plan.environment.data());
    }
  }
  failure.error = errno;
  [[maybe_unused]] ssize_t ignored = ::write(reportFd, &failure, sizeof failure);
  ::_exit(127);
}

std::string DescribeFailure(const ChildFailure& failure, const ProcessOptions& options) {
  std::string reason = std::strerror(failure.error);
  switch (failure.step) {
    case ChildFailure::Redirect:
      return "cannot redirect the streams of " + options.argv[0] + ": " + reason;
    case ChildFailure::ChangeDirectory:
      return "cannot change to directory " + options.workingDirectory + ": " + reason;
    case ChildFailure::Execute: break;
  }
  return "cannot execute " + options.argv[0] + ": " + reason;
}

// The child changes its directory before exec, so a relative program path with a "/" is fixed
// against Vorantis's own directory first.
std::string ProgramPath(const ProcessOptions& options) {
  const std::string& program = options.argv[0];
  if (options.workingDirectory.empty() || program.find('/') == std::string::npos) return program;
  std::error_code ignored;
  return std::filesystem::absolute(program, ignored).string();
}

// Vorantis's own environment with `changes` ("NAME=value") put over it, as the entries of the
// program's environment; empty when there are no changes.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& changes) {
  if (changes.empty()) return {};
  auto changed = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    return std::any_of(changes.begin(), changes.end(),
                       [&](const std::string& change) { return change.starts_with(name); });
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    if (!changed(*entry)) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), changes.begin(), changes.end());
  return entries;
}

// The report pipe closes without a word when exec succeeds.
bool ReceiveFailure(int fd, ChildFailure* failure) {
  ssize_t got;
  do {
    got = ::read(fd, failure, sizeof *failure);
  } while (got < 0 && errno == EINTR);
  return got == sizeof *failure;
}

ExitStatus DecodeChildInfo(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {ExitStatus::Kind::Exited, info.si_status};
  return {ExitStatus::Kind::Signaled, info.si_status};
}

void Reap(pid_t pid) {
  int ignored;
  while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
}

// Forks the child, which becomes its own group's leader, and registers that group before a
// termination signal can look for it. Returns the process id, or -1 when fork fails.
pid_t ForkGroupLeader(const ChildPlan& plan, int reportFd) {
  TerminationSignalsBlock signals;
  const pid_t pid = ::fork();
  if (pid == 0) BecomeProgram(plan, reportFd, signals);
  if (pid < 0) return pid;
  ::setpgid(pid, pid);  // the child does the same; whichever comes first
  RegisterChildGroup(pid);
  return pid;
}

// Forks the child and waits until it has either become the program or reported why not.
// Returns the process id, or -1 with *error filled.
pid_t Spawn(ChildPlan& plan, const ProcessOptions& options, std::string* error) {
  FileDescriptor reportRead, reportWrite;
  if (!CreatePipe(&reportRead, &reportWrite, error)) return -1;
  plan.parent = ::getpid();
  const pid_t pid = ForkGroupLeader(plan, reportWrite.Get());
  if (pid < 0) {
    *error = std::string("cannot start a process: ") + std::strerror(errno);
    return -1;
  }
  reportWrite.Close();
  plan.input.Close();
  plan.output.Close();
  ChildFailure failure{};
  if (!ReceiveFailure(reportRead.Get(), &failure)) return pid;
  ForgetChildGroup(pid);
  Reap(pid);
  *error = DescribeFailure(failure, options);
  return -1;
}

}  // namespace

bool Process::Start(const ProcessOptions& options, std::string* error) {
  Release();
  status_ = ExitStatus{};
  readTimedOut_ = false;
  if (options.argv.empty()) {
    *error = "no program given";
    return false;
  }
  ChildPlan plan;
  FileDescriptor ownInput, ownOutput;
  if (!OpenStream(options.input, true, &plan.input, &ownInput, error) ||
      !OpenStream(options.output, false, &plan.output, &ownOutput, error))
    return false;
  std::vector<std::string> argv = options.argv;
  argv[0] = ProgramPath(options);
  for (std::string& argument : argv) plan.argv.push_back(argument.data());
  plan.argv.push_back(nullptr);
  std::vector<std::string> environment = ProgramEnvironment(options.environment);
  for (std::string& entry : environment) plan.environment.push_back(entry.data());
  if (!environment.empty()) plan.environment.push_back(nullptr);
  if (!options.workingDirectory.empty()) plan.workingDirectory = options.workingDirectory.c_str();
  plan.handed = options.handedDescriptor;
  pid_t pid = Spawn(plan, options, error);
  if (pid < 0) return false;
  pid_ = pid;
  input_ = std::move(ownInput);
  output_ = std::move(ownOutput);
  lines_ = LineReader(output_.Get());
  return true;
}

bool Process::WriteLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  return input_.IsOpen() && WriteAll(input_.Get(), text.data(), text.size());
}

// The limit holds only while the program runs; after its end the grace bounds the reading.
std::optional<std::string> Process::ReadLine(const Deadline& limit) {
  readTimedOut_ = false;
  for (;;) {
    const bool running = IsRunning();
    if (!running) lines_.NoteWriterEnd();
    const auto wait = lines_.ReadWait(kRunningSlice, limit);
    auto line = lines_.ReadLine(wait.value_or(std::chrono::milliseconds(0)));
    if (line || lines_.Ended()) return line;
    if (running && limit.Passed()) {
      readTimedOut_ = true;
      return std::nullopt;
    }
  }
}

// Returns true once the program has ended (now or earlier) and its status is known. The program
// is not reaped here: while it stays a zombie its process id, which numbers its group, cannot
// be given to another process, so killing the group can never reach a stranger.
bool Process::LearnEnd(bool wait) {
  if (pid_ <= 0 || status_.kind != ExitStatus::Kind::Running) return true;
  siginfo_t info{};
  const int flags = WEXITED | WNOWAIT | (wait ? 0 : WNOHANG);
  int result;
  do {
    result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, flags);
  } while (result < 0 && errno == EINTR);
  // A failed wait means the child is no longer ours to wait for; count it as ended.
  if (result < 0) {
    status_ = ExitStatus{ExitStatus::Kind::Exited, -1};
    return true;
  }
  if (info.si_pid == 0) return false;
  status_ = DecodeChildInfo(info);
  return true;
}

bool Process::IsRunning() { return pid_ > 0 && !LearnEnd(false); }

// A process descriptor becomes readable when the process ends; where the system offers none
// (old kernels, strict sandboxes) the wait polls in short slices instead. The C library of
// some systems declares pidfd_open without C linkage, hence the system call.
bool Process::WaitFor(std::chrono::milliseconds timeout) {
  if (!IsRunning()) return true;
  FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  if (!pidfd.IsOpen()) return WaitBySlices(timeout);
  WaitReadable(pidfd.Get(), timeout);
  return !IsRunning();
}

bool Process::WaitBySlices(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (IsRunning()) {
    if (timeout.count() >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Process::Kill() {
  if (!IsRunning()) return;
  KillGroup();
  LearnEnd(true);
}

// The group is gone already when the program had no time to lead one of its own; the program
// itself is then killed alone.
void Process::KillGroup() {
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

void Process::Release() {
  input_.Close();
  output_.Close();
  lines_ = LineReader();
  if (pid_ > 0) {
    KillGroup();
    // Forgotten before the reap, after which the number may stand for someone else's group.
    ForgetChildGroup(pid_);
    Reap(pid_);
  }
  pid_ = -1;
}

}  // namespace vorantis

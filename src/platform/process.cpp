#include "process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "orphans.h"
#include "pipe.h"
#include "signal_defaults.h"
#include "termination.h"

namespace vorantis {

namespace {

// Why the child could not become the program; it writes this into the plan it shares with
// Vorantis before it ends.
struct ChildFailure {
  enum Step : int { None, Redirect, ChangeDirectory, Execute } step = None;
  int error = 0;
};

// Blocks every signal while alive. The child shares Vorantis's memory until it execs, so no
// handler of Vorantis may run in it; and the child's group is registered before a termination
// handler can look for it.
class SignalsBlock {
 public:
  SignalsBlock() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlock() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlock(const SignalsBlock&) = delete;
  SignalsBlock& operator=(const SignalsBlock&) = delete;
  const sigset_t& Old() const { return old_; }

 private:
  sigset_t old_;
};

// Everything the child needs, prepared before it starts, so that the child only calls
// async-signal-safe functions and writes to nothing but its own stack and `failure`.
struct ChildPlan {
  std::vector<char*> argv;
  std::vector<std::string> placesText;
  std::vector<char*> places;  // where the program is looked for, in order (see PlanPlaces)
  std::vector<std::string> environmentText;
  std::vector<char*> environment;  // the program's whole environment
  const char* workingDirectory = nullptr;
  FileDescriptor input;   // becomes descriptor 0 in the child
  FileDescriptor output;  // becomes descriptor 1 in the child
  FileDescriptor error;   // becomes descriptor 2 in the child
  int handed = -1;
  int descriptorLimit = 0;  // one above the highest descriptor number the child may hold
  pid_t parent = -1;        // Vorantis, as it was when the child started
  sigset_t mask{};          // Vorantis's signal mask, which the program starts with
  ChildFailure failure{};   // written by the child when it cannot become the program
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

// Standard error joins the output pipe when it is a pipe too: one pipe keeps the order in which
// the program wrote to the two.
bool OpenErrorStream(const ProcessOptions& options, ChildPlan& plan, std::string* error) {
  if (options.error != StreamSetup::Pipe) {
    FileDescriptor unused;
    return OpenStream(options.error, false, &plan.error, &unused, error);
  }
  if (options.output != StreamSetup::Pipe) {
    *error = "standard error can only join a standard output that is a pipe";
    return false;
  }
  plan.error = FileDescriptor(::fcntl(plan.output.Get(), F_DUPFD_CLOEXEC, 0));
  if (plan.error.IsOpen()) return true;
  *error = std::string("cannot share the output pipe: ") + std::strerror(errno);
  return false;
}

// The child's code runs on a stack of its own in Vorantis's memory; the sanitizers' records
// of that stack would outlive the exec that never returns to them.
#define VORANTIS_CHILD_CODE __attribute__((no_sanitize("address", "undefined")))

// Puts `fd` under the number `target` for the program. When the caller's own standard
// stream was closed, the pipe end may already carry that number; dup2 then does nothing, so
// the close-on-exec flag is cleared instead.
VORANTIS_CHILD_CODE bool MoveTo(const FileDescriptor& fd, int target) {
  if (!fd.IsOpen()) return true;
  if (fd.Get() == target) return ::fcntl(target, F_SETFD, 0) == 0;
  return ::dup2(fd.Get(), target) == target;
}

// The signals Vorantis changed get their ordinary handling before any is let in: a handler of
// Vorantis must never run in the child, and a signal Vorantis ignores for itself is not ignored
// by the program. Every other caught one is reset by exec; one ignored when Vorantis started
// stays so, as it would for any program started from there.
VORANTIS_CHILD_CODE void RestoreSignals(const sigset_t& mask) {
  struct sigaction ordinary {};
  ordinary.sa_handler = SIG_DFL;
  const std::uint64_t changed = ChangedSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if ((changed >> (signal - 1)) & 1) ::sigaction(signal, &ordinary, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// The program leads a process group of its own, so that ending the group ends whatever it
// started too, and it dies with Vorantis, even when Vorantis is killed outright; a child whose
// Vorantis went before that was arranged does not start at all.
VORANTIS_CHILD_CODE void BecomeGroupLeader(const ChildPlan& plan) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != plan.parent) ::_exit(127);
  RestoreSignals(plan.mask);
}

// Tries the places in order, as execvpe's own search does: one that is missing or refused is
// passed over, any other failure ends the search. Every place holds a "/", so execvpe looks
// nowhere else and reads no environment, but still runs a script without "#!" line with the
// shell. Returns the reason when no place could be executed.
VORANTIS_CHILD_CODE int ExecuteFirstFound(const ChildPlan& plan) {
  bool refused = false;
  for (char* const* place = plan.places.data(); *place; ++place) {
    ::execvpe(*place, plan.argv.data(), plan.environment.data());
    if (errno == EACCES) {
      refused = true;
    } else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV &&
               errno != ETIMEDOUT) {
      return errno;
    }
  }
  return refused ? EACCES : ENOENT;
}

// The program starts with its standard streams and the handed descriptor only: whatever else
// Vorantis holds, made by it or inherited from whoever started it, is closed on exec, however it
// was opened. The child's table of descriptors is its own copy, so Vorantis's stay as they are.
VORANTIS_CHILD_CODE bool KeepOnlyHanded(const ChildPlan& plan) {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < plan.descriptorLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return plan.handed < 0 || ::fcntl(plan.handed, F_SETFD, 0) == 0;
}

// The child's whole life: it becomes the program, or notes in the plan why not and ends.
VORANTIS_CHILD_CODE int BecomeProgram(void* argument) {
  ChildPlan& plan = *static_cast<ChildPlan*>(argument);
  BecomeGroupLeader(plan);
  ChildFailure failure{ChildFailure::Redirect, 0};
  // The ends are made in the order of their numbers, so each has a lower number than the ends
  // made after it, and none is on the number of a stream it has not yet been moved to.
  const bool redirected = MoveTo(plan.input, 0) && MoveTo(plan.output, 1) &&
                          MoveTo(plan.error, 2) && KeepOnlyHanded(plan);
  if (!redirected)
    failure.error = errno;
  else if (plan.workingDirectory && ::chdir(plan.workingDirectory) != 0)
    failure = {ChildFailure::ChangeDirectory, errno};
  else
    failure = {ChildFailure::Execute, ExecuteFirstFound(plan)};
  plan.failure = failure;
  ::_exit(127);
}

std::string DescribeFailure(const ChildFailure& failure, const ProcessOptions& options) {
  std::string reason = std::strerror(failure.error);
  switch (failure.step) {
    case ChildFailure::Redirect:
      return "cannot redirect the streams of " + options.argv[0] + ": " + reason;
    case ChildFailure::ChangeDirectory:
      return "cannot change to directory " + options.workingDirectory + ": " + reason;
    case ChildFailure::None:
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

// The places execvpe would look for the program, worked out before the clone: the child shares
// Vorantis's memory, where another thread may change the environment at any moment, so it must
// not read PATH itself. A name with "/" is its own place; an empty PATH entry is the current
// directory; without PATH the C library's own default is searched.
void PlanPlaces(const std::string& program, ChildPlan& plan) {
  if (program.find('/') != std::string::npos) {
    plan.placesText.push_back(program);
  } else {
    const char* path = std::getenv("PATH");
    std::string_view entries = path ? path : "/bin:/usr/bin";
    for (;;) {
      const std::string_view entry = entries.substr(0, entries.find(':'));
      plan.placesText.push_back((entry.empty() ? std::string(".") : std::string(entry)) + "/" +
                                program);
      if (entry.size() == entries.size()) break;
      entries.remove_prefix(entry.size() + 1);
    }
  }
  for (std::string& place : plan.placesText) plan.places.push_back(place.data());
  plan.places.push_back(nullptr);
}

// Where the system cannot mark a range of descriptors at once (before Linux 5.9), the child
// marks each number below the limit of open descriptors, learnt here: sysconf is no function
// the child may call.
int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

std::string_view EntryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Vorantis's own environment with `additions`, each replacing an entry of its name; an
// addition without "=" only removes its name.
void PlanEnvironment(const std::vector<std::string>& additions, ChildPlan& plan) {
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view name = EntryName(*entry);
    if (std::none_of(additions.begin(), additions.end(),
                     [&](const std::string& added) { return EntryName(added) == name; }))
      plan.environmentText.emplace_back(*entry);
  }
  std::copy_if(additions.begin(), additions.end(), std::back_inserter(plan.environmentText),
               [](const std::string& added) { return added.find('=') != std::string::npos; });
  for (std::string& entry : plan.environmentText) plan.environment.push_back(entry.data());
  plan.environment.push_back(nullptr);
}

ExitStatus DecodeChildInfo(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {ExitStatus::Kind::Exited, info.si_status};
  return {ExitStatus::Kind::Signaled, info.si_status};
}

void Reap(pid_t pid) {
  int ignored;
  while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
}

// Forgotten before the reap, after which the number may stand for someone else's group; never
// while processes left behind are looked for, which would take it for one of them.
void ForgetAndReap(pid_t pid) {
  std::shared_lock reaping(ChildrenLock());
  ForgetChildGroup(pid);
  Reap(pid);
}

// Waits for the child to end, leaving it unreaped.
void AwaitEnd(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
}

std::size_t WholePages(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// The child's stack: room for execvpe's own buffers (the arguments again for a script), which
// it keeps on the stack. Below it lies a page that may not be touched, so that a child that
// ever ran past its stack would end on a fault instead of writing into Vorantis's memory.
class ChildStack {
 public:
  explicit ChildStack(std::size_t arguments)
      : guard_(WholePages(1)),
        size_(guard_ + WholePages(64 * 1024 + PATH_MAX + (arguments + 3) * sizeof(char*))) {
    void* at = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return;
    base_ = static_cast<char*>(at);
    if (::mprotect(base_, guard_, PROT_NONE) != 0) {
      ::munmap(base_, size_);
      base_ = nullptr;
    }
  }
  ~ChildStack() {
    if (base_) ::munmap(base_, size_);
  }
  ChildStack(const ChildStack&) = delete;
  ChildStack& operator=(const ChildStack&) = delete;
  /// The start of the stack for clone (the stack grows down), or nullptr when none was had.
  char* Top() const { return base_ ? base_ + size_ : nullptr; }

 private:
  std::size_t guard_;
  std::size_t size_;
  char* base_ = nullptr;
};

// Starts the child as glibc's posix_spawn does, sharing Vorantis's memory and holding Vorantis
// until it has exec'd or ended, which costs neither a copy of the page tables nor copy-on-write
// faults afterwards; unlike posix_spawn it can ask to die with Vorantis. Its group is registered
// before a termination signal can look for it; a child whose group finds no place there is
// killed at once, as a signal could not reach it. Returns the process id; -1 with errno set, or
// 0 for a child killed that way.
pid_t CloneGroupLeader(ChildPlan& plan) {
  ChildStack stack(plan.argv.size());
  if (!stack.Top()) return -1;
  SignalsBlock signals;
  plan.mask = signals.Old();
  std::shared_lock starting(ChildrenLock());
  const pid_t pid = ::clone(BecomeProgram, stack.Top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  if (pid <= 0 || RegisterChildGroup(pid)) return pid;
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  Reap(pid);
  return 0;
}

// Starts the child, which has either become the program or noted why not by the time this
// returns. Returns the process id, or -1 with *error filled.
pid_t Spawn(ChildPlan& plan, const ProcessOptions& options, std::string* error) {
  plan.parent = ::getpid();
  const pid_t pid = CloneGroupLeader(plan);
  if (pid <= 0) {
    *error = pid < 0 ? std::string("cannot start a process: ") + std::strerror(errno)
                     : "cannot start a process: more than " + std::to_string(kMaxChildGroups) +
                           " programs at once";
    return -1;
  }
  plan.input.Close();
  plan.output.Close();
  plan.error.Close();
  if (plan.failure.step == ChildFailure::None) return pid;
  ForgetAndReap(pid);
  *error = DescribeFailure(plan.failure, options);
  return -1;
}

}  // namespace

bool Process::Start(const ProcessOptions& options, std::string* error) {
  Release();
  status_ = ExitStatus{};
  readTimedOut_ = false;
  outputHeld_ = false;
  if (options.argv.empty()) {
    *error = "no program given";
    return false;
  }
  ChildPlan plan;
  FileDescriptor ownInput, ownOutput;
  if (!OpenStream(options.input, true, &plan.input, &ownInput, error) ||
      !OpenStream(options.output, false, &plan.output, &ownOutput, error) ||
      !OpenErrorStream(options, plan, error))
    return false;
  std::vector<std::string> argv = options.argv;
  argv[0] = ProgramPath(options);
  PlanPlaces(argv[0], plan);
  for (std::string& argument : argv) plan.argv.push_back(argument.data());
  plan.argv.push_back(nullptr);
  if (!options.workingDirectory.empty()) plan.workingDirectory = options.workingDirectory.c_str();
  plan.handed = options.handedDescriptor;
  plan.descriptorLimit = DescriptorLimit();
  PlanEnvironment(options.environment, plan);
  pid_t pid = Spawn(plan, options, error);
  if (pid < 0) return false;
  pid_ = pid;
  pipes_ = {PipeName(ownInput.Get()), PipeName(ownOutput.Get()),
            PipeName(options.handedDescriptor)};
  input_ = std::move(ownInput);
  output_ = std::move(ownOutput);
  lines_ = LineReader(output_.Get());
  return true;
}

bool Process::Write(std::string_view text) {
  return input_.IsOpen() && WriteAll(input_.Get(), text.data(), text.size());
}

bool Process::WriteLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  return Write(text);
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

// The processes left behind are looked for once the program has ended, when those it started
// have come back to Vorantis, and before it is reaped, while its number still stands for its
// group alone.
void Process::Release() {
  input_.Close();
  lines_ = LineReader();
  if (pid_ > 0) {
    KillGroup();
    AwaitEnd(pid_);
    EndOrphans(pid_, pipes_);
    ForgetAndReap(pid_);
    outputHeld_ = PipeHeldOpen(output_.Get());
  }
  output_.Close();
  pipes_.clear();
  pid_ = -1;
}

}  // namespace vorantis

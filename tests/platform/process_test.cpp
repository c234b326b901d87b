#include "platform/process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "../support/processes.h"
#include "../support/temp_dir.h"
#include "platform/orphans.h"
#include "platform/pipe.h"
#include "platform/signal_defaults.h"
#include "platform/termination.h"

namespace vorantis {
namespace {

using test_support::CurrentDirectory;
using test_support::LiveOnes;
using test_support::ReadProcess;
using test_support::TempDir;

std::vector<std::string> Shell(const std::string& script, std::vector<std::string> arguments = {}) {
  std::vector<std::string> argv{"/bin/sh", "-c", script, "sh"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::vector<std::string> ReadAllLines(Process& process) {
  std::vector<std::string> lines;
  while (auto line = process.ReadLine()) lines.push_back(*line);
  return lines;
}

std::string ReadToEnd(int fd) {
  std::string text;
  char chunk[256];
  for (;;) {
    ReadResult result = ReadAvailable(fd, chunk, sizeof chunk, kWaitForever);
    if (result.kind != ReadResult::Kind::Data) return text;
    text.append(chunk, result.count);
  }
}

TEST(Process, PassesArgumentsWithoutAnyShellInterpretation) {
  std::vector<std::string> arguments{"a b", "$HOME", "*", "'q' \"r\"", ""};
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start(
      {.argv = Shell("printf '%s\\n' \"$@\"", arguments), .output = StreamSetup::Pipe}, &error))
      << error;
  EXPECT_EQ(ReadAllLines(process), arguments);
  EXPECT_TRUE(process.WaitFor(kWaitForever));
  EXPECT_EQ(process.Status().kind, ExitStatus::Kind::Exited);
  EXPECT_EQ(process.Status().number, 0);
}

TEST(Process, SetsVariablesForTheProgramAloneOverTheOwnEnvironment) {
  test_support::EnvironmentVariable kept("VORANTIS_TEST_KEPT", "kept");
  test_support::EnvironmentVariable longer("VORANTIS_TEST_AB", "a longer name");
  test_support::EnvironmentVariable replaced("VORANTIS_TEST_A", "old");
  Process process;
  std::string error;
  ASSERT_TRUE(
      process.Start({.argv = Shell("printf '%s\\n' \"$VORANTIS_TEST_KEPT\" \"$VORANTIS_TEST_AB\" "
                                   "\"$VORANTIS_TEST_A\" \"$VORANTIS_TEST_NEW\""),
                     .output = StreamSetup::Pipe,
                     .environment = {"VORANTIS_TEST_A=new", "VORANTIS_TEST_NEW=x=y"}},
                    &error))
      << error;
  EXPECT_EQ(ReadAllLines(process),
            (std::vector<std::string>{"kept", "a longer name", "new", "x=y"}));
  EXPECT_STREQ(std::getenv("VORANTIS_TEST_A"), "old");
  EXPECT_EQ(std::getenv("VORANTIS_TEST_NEW"), nullptr);
}

TEST(Process, RunsInTheGivenWorkingDirectory) {
  TempDir scratch;
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start(
      {.argv = Shell("pwd -P"), .workingDirectory = scratch.Path(), .output = StreamSetup::Pipe},
      &error))
      << error;
  EXPECT_EQ(process.ReadLine(), std::filesystem::canonical(scratch.Path()).string());
}

// The program's own variables: added, replaced or removed for it alone; the rest is ours.
TEST(Process, GivesTheProgramItsOwnVariablesAndKeepsTheCallersOnes) {
  test_support::EnvironmentVariable kept("PROCESS_TEST_KEPT", "kept");
  test_support::EnvironmentVariable replaced("PROCESS_TEST_REPLACED", "old");
  test_support::EnvironmentVariable removed("PROCESS_TEST_REMOVED", "there");
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start(
      {.argv = Shell("echo \"$PROCESS_TEST_KEPT,$PROCESS_TEST_REPLACED,$PROCESS_TEST_ADDED,"
                     "${PROCESS_TEST_REMOVED-unset}\""),
       .output = StreamSetup::Pipe,
       .environment = {"PROCESS_TEST_REPLACED=new", "PROCESS_TEST_ADDED=a=b",
                       "PROCESS_TEST_REMOVED"}},
      &error))
      << error;
  EXPECT_EQ(process.ReadLine(), "kept,new,a=b,unset");
  EXPECT_STREQ(std::getenv("PROCESS_TEST_REPLACED"), "old");
  EXPECT_EQ(std::getenv("PROCESS_TEST_ADDED"), nullptr);
}

TEST(Process, RelativeProgramPathIsTakenFromTheCallersDirectory) {
  TempDir scratch;
  scratch.Write("tools/hello.sh", "#!/bin/sh\necho hello from tools\n", true);
  std::filesystem::create_directory(scratch.Path() + "elsewhere");
  CurrentDirectory here(scratch.Path());
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start(
      {.argv = {"tools/hello.sh"}, .workingDirectory = "elsewhere", .output = StreamSetup::Pipe},
      &error))
      << error;
  EXPECT_EQ(process.ReadLine(), "hello from tools");
}

TEST(Process, TalksLinesThroughInputAndOutputPipes) {
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start(
      {.argv = {"cat"}, .input = StreamSetup::Pipe, .output = StreamSetup::Pipe}, &error))
      << error;
  EXPECT_TRUE(process.WriteLine("first\r"));
  EXPECT_EQ(process.ReadLine(), "first");  // the CR is dropped
  EXPECT_TRUE(process.WriteLine("sec\rond"));
  EXPECT_EQ(process.ReadLine(), "second");
  process.CloseInput();  // cat ends at the end of its input
  EXPECT_EQ(process.ReadLine(), std::nullopt);
  EXPECT_TRUE(process.WaitFor(kWaitForever));
  EXPECT_FALSE(process.IsRunning());
}

// Started with its own standard streams closed, Vorantis gets descriptors 0 and 1 for the
// child's ends of the pipes; they must still reach the program as its input and output.
TEST(Process, PipesWorkWhenTheCallersStandardStreamsAreClosed) {
  pid_t helper = ::fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    ::close(0);
    ::close(1);
    Process process;
    std::string error;
    bool talked =
        process.Start({.argv = {"cat"}, .input = StreamSetup::Pipe, .output = StreamSetup::Pipe},
                      &error) &&
        process.WriteLine("echo") && process.ReadLine() == "echo";
    process.Kill();
    ::_exit(talked ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(helper, &status, 0), helper);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Process, ClosedOutputEndsEveryReadAndKeepsAnUnfinishedLastLine) {
  Process process;
  std::string error;
  ASSERT_TRUE(
      process.Start({.argv = Shell("printf 'one\\ntwo'"), .output = StreamSetup::Pipe}, &error));
  EXPECT_EQ(process.ReadLine(), "one");
  EXPECT_EQ(process.ReadLine(), "two");
  EXPECT_EQ(process.ReadLine(), std::nullopt);
  EXPECT_EQ(process.ReadLine(), std::nullopt);
}

TEST(Process, WritingToAProgramThatHasGoneFailsWithoutEndingTheCaller) {
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start({.argv = {"true"}, .input = StreamSetup::Pipe}, &error));
  ASSERT_TRUE(process.WaitFor(kWaitForever));
  EXPECT_FALSE(process.WriteLine("anybody there?"));
}

TEST(Process, HandsTheGivenDescriptorToTheChildAlone) {
  AnonymousPipe handed, other;
  std::string error;
  ASSERT_TRUE(handed.Create(&error) && other.Create(&error)) << error;
  // $1 must be writable; $2 and $3 (close-on-exec ends that were not handed) must be closed.
  std::string script =
      "output=$(readlink /proc/$$/fd/1);"
      "echo handed >&$1;"
      "if { true >&$2; } 2>/dev/null; then echo leaked write end >&$1; fi;"
      "if { true <&$3; } 2>/dev/null; then echo leaked read end >&$1; fi;"
      "echo $output >&$1";
  Process process;
  ASSERT_TRUE(process.Start(
      {.argv = Shell(script, {std::to_string(handed.WriteEnd()), std::to_string(other.WriteEnd()),
                              std::to_string(handed.ReadEnd())}),
       .output = StreamSetup::Null,
       .handedDescriptor = handed.WriteEnd()},
      &error))
      << error;
  handed.CloseWriteEnd();
  EXPECT_EQ(ReadToEnd(handed.ReadEnd()), "handed\n/dev/null\n");
  EXPECT_TRUE(process.WaitFor(kWaitForever));
}

TEST(Process, ReportsWhatPreventedTheStart) {
  TempDir scratch;
  std::string plain = scratch.Write("not-executable", "#!/bin/sh\n");
  struct Case {
    ProcessOptions options;
    std::string expected;
  } cases[] = {
      {{.argv = {"/nonexistent/program"}}, "cannot execute /nonexistent/program"},
      {{.argv = {"no-such-program-anywhere"}}, "cannot execute no-such-program-anywhere"},
      {{.argv = {plain}}, "cannot execute " + plain},
      {{.argv = {"true"}, .workingDirectory = (scratch.Path() + "missing")},
       "cannot change to directory"},
      {{.argv = {}}, "no program given"},
  };
  for (const Case& c : cases) {
    Process process;
    std::string error;
    EXPECT_FALSE(process.Start(c.options, &error)) << c.expected;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_FALSE(process.IsStarted());
  }
}

// A program named without "/" is looked for along PATH as the shell does: an entry without it,
// or with a file of that name that may not be run, is passed over; an empty entry is the
// current directory.
TEST(Process, FindsAProgramNamedWithoutPathAlongPath) {
  TempDir scratch;
  scratch.Write("refused/vorantis-test-program", "#!/bin/sh\necho refused\n");
  scratch.Write("found/vorantis-test-program", "#!/bin/sh\necho found\n", true);
  scratch.Write("here/vorantis-test-program", "#!/bin/sh\necho here\n", true);
  const std::string top = scratch.Path();
  struct Case {
    std::string path;
    std::string said;
  } cases[] = {
      {top + "missing:" + top + "refused:" + top + "found", "found"},
      {top + "refused::" + top + "found", "here"},
  };
  for (const Case& c : cases) {
    test_support::EnvironmentVariable path("PATH", c.path.c_str());
    Process process;
    std::string error;
    ASSERT_TRUE(process.Start({.argv = {"vorantis-test-program"},
                               .workingDirectory = top + "here",
                               .output = StreamSetup::Pipe},
                              &error))
        << error;
    EXPECT_EQ(process.ReadLine(), c.said) << c.path;
  }
}

TEST(Process, TellsAnExitCodeFromASignal) {
  struct Case {
    std::string script;
    ExitStatus::Kind kind;
    int number;
  } cases[] = {
      {"exit 0", ExitStatus::Kind::Exited, 0},
      {"exit 3", ExitStatus::Kind::Exited, 3},
      {"kill -TERM $$", ExitStatus::Kind::Signaled, 15},
      {"kill -SEGV $$", ExitStatus::Kind::Signaled, 11},
  };
  for (const Case& c : cases) {
    Process process;
    std::string error;
    ASSERT_TRUE(process.Start({.argv = Shell(c.script)}, &error)) << error;
    EXPECT_TRUE(process.WaitFor(kWaitForever)) << c.script;
    EXPECT_EQ(process.Status().kind, c.kind) << c.script;
    EXPECT_EQ(process.Status().number, c.number) << c.script;
  }
}

TEST(Process, AWaitWithATimeOutReturnsAndKillEndsTheProgram) {
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start({.argv = Shell("exec sleep 60")}, &error)) << error;
  EXPECT_FALSE(process.WaitFor(std::chrono::milliseconds(20)));
  EXPECT_TRUE(process.IsRunning());
  EXPECT_EQ(process.Status().kind, ExitStatus::Kind::Running);
  process.Kill();
  EXPECT_FALSE(process.IsRunning());
  EXPECT_EQ(process.Status().kind, ExitStatus::Kind::Signaled);
  EXPECT_EQ(process.Status().number, 9);
}

// True while `pid` lives (a zombie does not).
bool Alive(pid_t pid) {
  const auto process = ReadProcess(pid);
  return process && process->state != 'Z';
}

// What a program starts in the background is ended with it: the program leads a process
// group of its own, so that nothing of it can be missed.
TEST(Process, ReleaseEndsWhatTheProgramLeftRunning) {
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start(
      {.argv = Shell("sleep 30 >/dev/null & echo $$ $!"), .output = StreamSetup::Pipe}, &error))
      << error;
  std::istringstream pids(process.ReadLine().value_or(""));
  pid_t program = 0, leftover = 0;
  ASSERT_TRUE(pids >> program >> leftover);
  EXPECT_EQ(::getpgid(leftover), program);
  EXPECT_TRUE(process.WaitFor(kWaitForever));
  EXPECT_TRUE(Alive(leftover)) << "running on until the program is released";
  process.Release();
  EXPECT_EQ(LiveOnes({leftover}), std::vector<pid_t>{});
}

// How the child `pid` ended, if it has, without reaping it.
std::string HowItEnded(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return "not a child";
  if (info.si_pid == 0) return "still running";
  if (info.si_code == CLD_EXITED) return "exited with " + std::to_string(info.si_status);
  return "ended by signal " + std::to_string(info.si_status);
}

// The children of this process that have not ended, of all its threads.
std::vector<pid_t> LiveChildren() {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t child; list >> child;)
      if (Alive(child)) children.push_back(child);
  }
  return children;
}

// A process the program leaves behind outside its process group comes back to the caller (a
// child subreaper) when the program ends, and is ended on release when it holds one of the
// program's pipes: its output, its standard error or the handed descriptor. One that holds none
// cannot be told from a stranger's and is left alone.
TEST(Process, ReleaseEndsWhatLeftTheGroupHoldingAPipeOfTheProgram) {
  AdoptOrphans();
  struct Case {
    std::string holding;  // the escaped process's redirections; H is the handed descriptor
    bool ended;
  } cases[] = {
      {"2>/dev/null H>&-", true},              // the output pipe
      {">/dev/null H>&-", true},               // the error pipe
      {">/dev/null 2>/dev/null", true},        // the handed pipe
      {">/dev/null 2>/dev/null H>&-", false},  // none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holding);
    AnonymousPipe handed;
    std::string error;
    ASSERT_TRUE(handed.Create(&error)) << error;
    Process process;
    const std::string holding =
        std::regex_replace(c.holding, std::regex("H"), std::to_string(handed.WriteEnd()));
    // Leaves the group but stays in the session: a process in a session of its own may be
    // ended by whatever watches the machine for daemons, which would look like a wrong kill.
    const std::string script =
        "perl -e 'setpgrp; exec @ARGV' sleep 60 " + holding + " </dev/null & echo $!";
    ASSERT_TRUE(process.Start({.argv = Shell(script),
                               .output = StreamSetup::Pipe,
                               .error = StreamSetup::Pipe,
                               .handedDescriptor = handed.WriteEnd()},
                              &error))
        << error;
    handed.CloseWriteEnd();
    pid_t escaped = 0;
    std::istringstream(process.ReadLine().value_or("")) >> escaped;
    ASSERT_GT(escaped, 0);
    while (::getpgid(escaped) > 0 && ::getpgid(escaped) != escaped) std::this_thread::yield();
    EXPECT_TRUE(process.WaitFor(kWaitForever));
    process.Release();
    EXPECT_EQ(Alive(escaped), !c.ended) << HowItEnded(escaped);
    if (!c.ended) {
      ::kill(escaped, SIGKILL);
      ::waitpid(escaped, nullptr, 0);
    }
  }
}

// Standard error as a pipe joins the output pipe: the caller reads both in the order they were
// written, and its own standard error gets nothing.
TEST(Process, StandardErrorJoinsTheOutputInTheOrderWritten) {
  ::testing::internal::CaptureStderr();
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start({.argv = Shell("echo first; echo second >&2; echo third"),
                             .output = StreamSetup::Pipe,
                             .error = StreamSetup::Pipe},
                            &error))
      << error;
  EXPECT_EQ(ReadAllLines(process), (std::vector<std::string>{"first", "second", "third"}));
  process.Release();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(process.Start({.argv = Shell("true"), .error = StreamSetup::Pipe}, &error));
  EXPECT_EQ(error, "standard error can only join a standard output that is a pipe");
}

// Every started program's group must be found by a termination signal: when no place is left
// for it, the start fails, and the program is not left running.
TEST(Process, StartingFailsWhenNoPlaceIsLeftForItsGroup) {
  // Numbers above the largest process id the system gives, standing for nobody.
  const pid_t nobody = 1 << 30;
  for (pid_t slot = 0; slot < kMaxChildGroups; ++slot) RegisterChildGroup(nobody + slot);
  Process process;
  std::string error;
  const bool started =
      process.Start({.argv = Shell("echo $$; exec sleep 60"), .output = StreamSetup::Pipe}, &error);
  for (pid_t slot = 0; slot < kMaxChildGroups; ++slot) ForgetChildGroup(nobody + slot);
  EXPECT_FALSE(started);
  EXPECT_EQ(error, "cannot start a process: more than 1024 programs at once");
  EXPECT_EQ(LiveChildren(), std::vector<pid_t>{});
}

// A program that has ended while a process it started holds its output open is read on for a
// moment only: what it wrote is kept, then the read gives up instead of waiting for ever.
TEST(Process, AnOutputHeldOpenByALeftoverEndsSoonAfterTheProgram) {
  struct Case {
    std::string script;
    std::vector<std::string> lines;
    bool abandoned;
  } cases[] = {
      {"echo first; printf last; sleep 30 & exit 0", {"first", "last"}, true},
      {"echo first; printf last", {"first", "last"}, false},
  };
  for (const Case& c : cases) {
    Process process;
    std::string error;
    ASSERT_TRUE(process.Start({.argv = Shell(c.script), .output = StreamSetup::Pipe}, &error));
    EXPECT_EQ(ReadAllLines(process), c.lines) << c.script;
    EXPECT_EQ(process.OutputAbandoned(), c.abandoned) << c.script;
  }
}

TEST(Process, ReadsALongLineWholeWhateverPiecesItComesIn) {
  Process process;
  std::string error;
  ASSERT_TRUE(process.Start({.argv = Shell("for i in $(seq 300); do printf '%01000d' 0; done; "
                                           "echo; echo next"),
                             .output = StreamSetup::Pipe},
                            &error));
  EXPECT_EQ(process.ReadLine(), std::string(300000, '0'));
  EXPECT_EQ(process.ReadLine(), "next");
}

std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// One of the signal sets of /proc/<pid>/status ("SigBlk", "SigIgn", "SigCgt"), as the started
// program's own copy of that file shows it.
std::uint64_t SignalSet(const std::vector<std::string>& status, const std::string& name) {
  for (const std::string& line : status)
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1), nullptr, 16);
  return ~std::uint64_t{0};
}

// What a started program holds of Vorantis's signal handling: the signals Vorantis handles or
// ignores for itself (SIGPIPE, and SIGURG here) come back to their default handling, a signal
// that was ignored when Vorantis started stays ignored, and the starting thread's mask is the
// program's. Forked, so that none of it stays in the test's process.
TEST(ProcessDeathTest, AProgramGetsTheSignalHandlingVorantisWasStartedWith) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        struct sigaction ordinary {};
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &ordinary, nullptr);
        ::sigaction(SIGUSR2, &ignore, nullptr);  // as if ignored by whoever started Vorantis
        NoteSignalChanged(SIGURG);
        ::sigaction(SIGURG, &ignore, nullptr);
        TerminationSignals handled;
        // SIGPIPE stays ignored in the program only when it was so before Vorantis ignored it.
        const std::uint64_t inherited = (ChangedSignals() & Bit(SIGPIPE)) ? 0 : Bit(SIGPIPE);
        sigset_t mask;
        sigemptyset(&mask);
        sigaddset(&mask, SIGUSR1);
        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        Process cat;
        std::string error;
        if (!cat.Start({.argv = {"cat", "/proc/self/status"}, .output = StreamSetup::Pipe}, &error))
          ::_exit(2);
        const std::vector<std::string> status = ReadAllLines(cat);
        const std::uint64_t looked =
            Bit(SIGPIPE) | Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP) | Bit(SIGURG) | Bit(SIGUSR2);
        const bool right = SignalSet(status, "SigBlk") == Bit(SIGUSR1) &&
                           (SignalSet(status, "SigIgn") & looked) == (Bit(SIGUSR2) | inherited) &&
                           SignalSet(status, "SigCgt") == 0;
        for (const std::string& line : status)
          if (line.starts_with("Sig")) std::fprintf(stderr, "%s\n", line.c_str());
        ::_exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorantis

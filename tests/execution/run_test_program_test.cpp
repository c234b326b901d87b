#include "execution/run_test_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>
#include <variant>

#include "platform/orphans.h"
#include "report/console_listener.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace vorantis {
namespace {

using test_support::EnvironmentVariable;
using test_support::TempDir;
using test_support::Watchdog;

// One launch of the stand-in test program, its events shown by the console listener.
struct LaunchRun {
  LaunchRun() { settings.BaseDirectory = "/work/"; }

  bool Launch(const std::string& scenario, RunListener& events) {
    EnvironmentVariable choice("STANDIN_SCENARIO", scenario.c_str());
    LaunchReporting reporting{settings, control, events, *clock};
    return RunTestProgram({STANDIN_PROGRAM, dir.Path() + "sample.kl", "/UNICODE", 1, 2}, variant,
                          fields, counters, reporting);
  }
  bool Launch(const std::string& scenario) { return Launch(scenario, console); }

  /// The console lines of the launch.
  std::vector<std::string> Output() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  RunSettings settings;
  RunControl control;
  const Clock* clock = &SteadyClock();  // the time limit's
  std::ostringstream out;
  ConsoleListener console{settings, out};
  TempDir dir;
  VariantState variant;
  MessageFields fields;
  RunCounters counters;
};

TEST(RunTestProgram, CountsWhatTheProgramReports) {
  struct Case {
    std::string scenario;
    bool failed;
    int failures, passed;
    std::vector<std::string> started;
  } cases[] = {
      {"normal", false, 0, 2, {"First", "Second"}},
      {"empty-frames", false, 0, 1, {}},         // frames of length 0 and below are skipped
      {"unknown-word", false, 0, 0, {"First"}},  // reading stops at the unknown word
      {"exit2", true, 1, 0, {}},  // the program could not open the pipe: its tests never ran
      {"dies", true, 1, 0, {"Crash"}},
      {"ends-in-test", true, 1, 1, {"First", "Second"}},
      // Exit code 2 means "no pipe" only while nothing came through it.
      {"exit2-in-test", true, 1, 0, {"First"}},
      // The program went in the middle of a message: it never said "END" either, and what
      // arrived of the message is not taken for one, so that failure is told once.
      {"cut-frame", true, 1, 0, {}},
      {"cut-fail", true, 1, 0, {"First"}},
      {"huge-frame", true, 1, 0, {"Big"}},  // not read: the program is killed at once
      // Ended without "END" while a process it started holds the pipe open.
      {"leaves-sleeper", true, 1, 0, {"First"}},
      // The same, the process writing into the pipe without pause.
      {"leaves-writer", true, 1, 1, {"First"}},
  };
  for (const Case& c : cases) {
    LaunchRun run;
    EXPECT_EQ(run.Launch(c.scenario), c.failed) << c.scenario;
    EXPECT_EQ(run.counters.Failures, c.failures) << c.scenario;
    EXPECT_EQ(run.counters.PassedTests, c.passed) << c.scenario;
    EXPECT_EQ(run.variant.ExclusionList, c.started) << c.scenario;
    EXPECT_EQ(run.variant.TestsStarted, static_cast<int>(c.started.size())) << c.scenario;
  }
}

TEST(RunTestProgram, AProgramEndingWithoutEndFailsTheRunningTest) {
  LaunchRun run;
  run.fields.Name = "EarlierProcedure";  // what came last from the pipe stays as it was
  run.Launch("dies");
  EXPECT_EQ(run.fields.Name, "EarlierProcedure");
  const std::vector<std::string> output = run.Output();
  ASSERT_GE(output.size(), 7u);
  EXPECT_EQ(output[3], "     Test: Crash()");
  EXPECT_EQ(output[4], "  Message: The program was ended by signal 11 (Segmentation fault).");
  EXPECT_EQ(output[6], "  Fatal error signal received!");
}

TEST(RunTestProgram, TheFieldsOfAFailurePersistIntoLaterLaunches) {
  LaunchRun run;
  run.fields = {"/src/x.kl", "12", "Old", "kept"};
  run.Launch("normal");
  EXPECT_EQ(run.fields.File, "/src/x.kl");
  EXPECT_EQ(run.fields.Message, "kept");
}

// A relaunch announces only the tests left; the variant's total adds those started before.
TEST(RunTestProgram, TheExpectedTestsAddTheAnnouncedCountToTheTestsStarted) {
  struct Case {
    const char* count;
    int startedBefore, expected;
  } cases[] = {
      {"2", 3, 5},
      {"0", 4, 4},
      {"many", 3, 3},                                      // not a number: read as 0
      {"2147483647", 3, std::numeric_limits<int>::max()},  // the total cannot wrap around
  };
  for (const Case& c : cases) {
    LaunchRun run;
    EnvironmentVariable count("STANDIN_COUNT", c.count);
    run.variant.TestsStarted = c.startedBefore;
    EXPECT_FALSE(run.Launch("count")) << c.count;
    EXPECT_EQ(run.variant.ExpectedTests, c.expected) << c.count;
  }
}

// A listener that wants to be polled often and takes its time over every turn of the read loop,
// as a window may.
class SlowListener : public RunListener {
 public:
  void OnEvent(const RunEvent&) override {}
  std::optional<std::chrono::milliseconds> PollInterval() const override {
    return std::chrono::milliseconds(20);
  }
  void Poll() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

// Once a program has gone, what it sent is still taken however long that takes; only then does
// a process it left holding the pipe end the launch.
TEST(RunTestProgram, WhatCameBeforeTheProgramEndedIsNeverCutOff) {
  LaunchRun run;
  SlowListener listener;
  EXPECT_TRUE(run.Launch("many-then-leaves-sleeper", listener));
  EXPECT_EQ(run.counters.PassedTests, 200);
  EXPECT_EQ(run.counters.Failures, 1) << "it never said \"END\"";
}

// A listener that wants to be polled often, and asks to cancel once the program has announced
// its tests, like a click on Abort in the window.
class CancellingListener : public RunListener {
 public:
  explicit CancellingListener(RunControl& control) : control_(control) {}
  void OnEvent(const RunEvent& event) override {
    if (const auto* announced = std::get_if<TestsAnnounced>(&event))
      announcedTests = announced->expectedTests;
  }
  std::optional<std::chrono::milliseconds> PollInterval() const override {
    return std::chrono::milliseconds(50);
  }
  void Poll() override {
    ++polls;
    if (announcedTests > 0) control_.RequestCancel();
  }

  int announcedTests = 0;
  int polls = 0;

 private:
  RunControl& control_;
};

// A result pipe that cannot be made (every descriptor the process may have is taken) is a
// failure of the launch, told with the system's reason.
TEST(RunTestProgram, APipeThatCannotBeMadeIsToldWithItsReason) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers check a virtual call's target through a pipe of their own; with no
  // descriptor left they report every such call as broken.
  GTEST_SKIP() << "needs every descriptor used up, which the sanitizers cannot work with";
#endif
  LaunchRun run;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const bool failed = run.Launch("normal");
  for (int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_FALSE(failed) << "nothing arrived from a program that never ran";
  EXPECT_EQ(run.counters.Failures, 1);
  const std::vector<std::string> output = run.Output();
  ASSERT_GE(output.size(), 3u);
  EXPECT_EQ(output[output.size() - 3], "    Error: Cannot create pipes for communication.");
  EXPECT_EQ(output[output.size() - 2], "  cannot create a pipe: Too many open files");
  EXPECT_EQ(output.back(), "");
}

TEST(RunTestProgram, ACancelKillsAHangingProgram) {
  LaunchRun run;
  CancellingListener listener(run.control);
  EXPECT_FALSE(run.Launch("hangs", listener));  // returns long before the program's 60 seconds
  EXPECT_EQ(run.counters.Failures, 0);
  EXPECT_EQ(run.variant.ExpectedTests, 1);
  EXPECT_EQ(listener.announcedTests, 1);
  EXPECT_GT(listener.polls, 1);
}

// A process left behind that writes into the pipe without pause does not keep the launch going:
// what the program sent is taken, then the rest is given up.
TEST(RunTestProgram, AWriterLeftBehindDoesNotHoldTheLaunchForEver) {
  Watchdog watchdog(50);
  AdoptOrphans();  // as vorantis does: the writer comes back here and is seen to end
  LaunchRun run;
  EXPECT_TRUE(run.Launch("leaves-writer"));
  EXPECT_EQ(run.counters.PassedTests, 1);
  const std::vector<std::string> output = run.Output();
  ASSERT_GE(output.size(), 5u);
  EXPECT_EQ(output[4],
            "  Message: The program ended with exit code 0. A process it left running kept the "
            "pipe open and was killed.");
}

// A clock that moves only when the test moves it.
class ManualClock : public Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override { return now_; }
  void Advance(std::chrono::milliseconds step) { now_ += step; }

 private:
  std::chrono::steady_clock::time_point now_;
};

// Passes the events on to `next`; from the first event that `starts` picks on, every poll moves
// the clock on by `step`, so that time passes only where the test wants it to.
class ClockMover : public RunListener {
 public:
  ClockMover(RunListener& next, ManualClock& clock, std::function<bool(const RunEvent&)> starts,
             std::chrono::milliseconds step)
      : next_(next), clock_(clock), starts_(std::move(starts)), step_(step) {}
  void OnEvent(const RunEvent& event) override {
    next_.OnEvent(event);
    moving_ = moving_ || starts_(event);
  }
  void Poll() override {
    if (moving_) clock_.Advance(step_);
  }

 private:
  RunListener& next_;
  ManualClock& clock_;
  std::function<bool(const RunEvent&)> starts_;
  std::chrono::milliseconds step_;
  bool moving_ = false;
};

template <typename Event>
bool Is(const RunEvent& event) {
  return std::holds_alternative<Event>(event);
}

// What runs longer than the time limit, counted from the start, from a test's "TEST:" or from
// its "TESTOK", is killed and fails the test that was running with kind "TIMEOUT"; debug output
// does not restart the clock. The clock moves only once the program has reached the point where
// it hangs, by less than the limit at a time.
TEST(RunTestProgram, WhatRunsPastTheTimeLimitIsKilledAndFails) {
  struct Case {
    std::string scenario;
    std::string test;
    int passed;
    std::function<bool(const RunEvent&)> hangsFrom;
  } cases[] = {
      {"hangs", "First", 0, Is<TestStarted>},
      {"hangs-in-startup", "", 0, Is<TestsAnnounced>},
      {"hangs-in-shutdown", "First", 1, Is<TestPassed>},
      {"chatters-for-ever", "First", 0, Is<DebugOutput>},
  };
  for (const Case& c : cases) {
    Watchdog watchdog(50);
    LaunchRun run;
    ManualClock clock;
    run.clock = &clock;
    run.settings.TimeoutSeconds = 1;
    ClockMover mover(run.console, clock, c.hangsFrom, std::chrono::milliseconds(600));
    EXPECT_TRUE(run.Launch(c.scenario, mover)) << c.scenario;
    EXPECT_EQ(run.counters.Failures, 1) << c.scenario;
    EXPECT_EQ(run.counters.PassedTests, c.passed) << c.scenario;
    const std::vector<std::string> output = run.Output();
    const std::vector<std::string> record{"     Test: " + c.test + "()",
                                          "  Message: The test ran longer than 1 seconds.", "",
                                          "  Time limit exceeded!", ""};
    ASSERT_GE(output.size(), record.size()) << c.scenario;
    EXPECT_EQ(std::vector<std::string>(output.end() - 5, output.end()), record) << c.scenario;
  }
}

// The "Slow:" lines of a launch's console output.
std::vector<std::string> SlowLines(const std::vector<std::string>& output) {
  std::vector<std::string> slow;
  for (const std::string& line : output)
    if (line.starts_with("  Slow: ")) slow.push_back(line);
  return slow;
}

// A test still running after the slow time is told, and again at each further multiple, until
// the time limit ends it; a clock that jumps past several multiples gives one notice. Start-up
// and shut-down are not tests, and 0 turns the notices off.
TEST(RunTestProgram, ASlowTestIsToldAtEachMultipleUntilTheTimeLimit) {
  struct Case {
    std::string scenario;
    int slowSeconds, timeoutSeconds;
    std::chrono::milliseconds step;
    std::function<bool(const RunEvent&)> hangsFrom;
    std::vector<std::string> told;
  } cases[] = {
      {"hangs",
       1,
       3,
       std::chrono::milliseconds(600),
       Is<TestStarted>,
       {"  Slow: First() has run for 1 s", "  Slow: First() has run for 2 s"}},
      {"hangs",
       1,
       6,
       std::chrono::milliseconds(2500),
       Is<TestStarted>,
       {"  Slow: First() has run for 2 s", "  Slow: First() has run for 5 s"}},
      {"hangs", 5, 3, std::chrono::milliseconds(600), Is<TestStarted>, {}},
      {"hangs", 0, 3, std::chrono::milliseconds(600), Is<TestStarted>, {}},
      {"hangs-in-startup", 1, 3, std::chrono::milliseconds(600), Is<TestsAnnounced>, {}},
      {"hangs-in-shutdown", 1, 3, std::chrono::milliseconds(600), Is<TestPassed>, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario + " after " + std::to_string(c.slowSeconds) + " s");
    Watchdog watchdog(50);
    LaunchRun run;
    ManualClock clock;
    run.clock = &clock;
    run.settings.SlowSeconds = c.slowSeconds;
    run.settings.TimeoutSeconds = c.timeoutSeconds;
    ClockMover mover(run.console, clock, c.hangsFrom, c.step);
    EXPECT_TRUE(run.Launch(c.scenario, mover));
    EXPECT_EQ(run.counters.Failures, 1) << "the time limit still ends it";
    EXPECT_EQ(SlowLines(run.Output()), c.told);
  }
}

// Moves the clock on by 2.5 seconds once after each test has started, then lets the stand-in go
// on (it waits for the file `go` before it ends the test).
class SlowTests : public RunListener {
 public:
  SlowTests(ManualClock& clock, std::string go) : clock_(clock), go_(std::move(go)) {}
  void OnEvent(const RunEvent& event) override { started_ = started_ || Is<TestStarted>(event); }
  void Poll() override {
    if (!started_) return;
    started_ = false;
    clock_.Advance(std::chrono::milliseconds(2500));
    std::ofstream(go_).put('\n');
  }

 private:
  ManualClock& clock_;
  std::string go_;
  bool started_ = false;
};

// Each test gets the whole limit, and is slow by its own time: two tests that each keep within
// the limit pass, though together they take longer, and each is told slow after its own two
// seconds, not after the four that both took.
TEST(RunTestProgram, EveryTestGetsTheWholeTimeLimitAndIsSlowByItsOwnTime) {
  Watchdog watchdog(50);
  LaunchRun run;
  ManualClock clock;
  run.clock = &clock;
  run.settings.TimeoutSeconds = 3;
  run.settings.SlowSeconds = 2;
  const std::string go = run.dir.Path() + "go";
  EnvironmentVariable goFile("STANDIN_GO", go.c_str());
  SlowTests listener(clock, go);
  EventFanOut both({&listener, &run.console});
  EXPECT_FALSE(run.Launch("two-tests-in-step", both));
  EXPECT_EQ(run.counters.PassedTests, 2);
  EXPECT_EQ(run.counters.Failures, 0);
  EXPECT_EQ(SlowLines(run.Output()),
            (std::vector<std::string>{"  Slow: First() has run for 2 s",
                                      "  Slow: Second() has run for 2 s"}));
}

// The limit holds also for a listener that polls in short slices and takes its time over each,
// as the window does.
TEST(RunTestProgram, TheTimeLimitHoldsWhileAWindowIsPolled) {
  Watchdog watchdog(50);
  LaunchRun run;
  run.settings.TimeoutSeconds = 1;
  SlowListener listener;
  EXPECT_TRUE(run.Launch("hangs", listener));
  EXPECT_EQ(run.counters.Failures, 1);
}

}  // namespace
}  // namespace vorantis

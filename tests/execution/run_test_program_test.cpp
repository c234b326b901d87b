#include "execution/run_test_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "../report/report_fixture.h"
#include "support/temp_dir.h"

namespace vorantis {
namespace {

using testing::EnvironmentVariable;
using testing::TempDir;

// One launch of the stand-in test program against the real reporters.
struct LaunchRun : ReportFixture {
  explicit LaunchRun(Mode mode) : ReportFixture(mode) {}

  bool Launch(const std::string& scenario, MessageSink& sink) {
    EnvironmentVariable choice("STANDIN_SCENARIO", scenario.c_str());
    LaunchReporting reporting{settings, sink, Log(), Record()};
    return RunTestProgram({STANDIN_PROGRAM, dir.Path() + "sample.kl", "/UNICODE", 1, 2}, variant,
                          fields, counters, reporting);
  }
  bool Launch(const std::string& scenario) { return Launch(scenario, Sink()); }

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
  };
  for (const Case& c : cases) {
    LaunchRun run(Mode::Console);
    EXPECT_EQ(run.Launch(c.scenario), c.failed) << c.scenario;
    EXPECT_EQ(run.counters.Failures, c.failures) << c.scenario;
    EXPECT_EQ(run.counters.PassedTests, c.passed) << c.scenario;
    EXPECT_EQ(run.variant.ExclusionList, c.started) << c.scenario;
    EXPECT_EQ(run.variant.TestsStarted, static_cast<int>(c.started.size())) << c.scenario;
  }
}

TEST(RunTestProgram, AProgramEndingWithoutEndFailsTheRunningTest) {
  LaunchRun run(Mode::Console);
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
  LaunchRun run(Mode::Console);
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
    LaunchRun run(Mode::Console);
    EnvironmentVariable count("STANDIN_COUNT", c.count);
    run.variant.TestsStarted = c.startedBefore;
    EXPECT_FALSE(run.Launch("count")) << c.count;
    EXPECT_EQ(run.variant.ExpectedTests, c.expected) << c.count;
  }
}

// A window that takes its time over every turn of the read loop.
class SlowWindow : public RecordingWindowSink {
 public:
  void PumpEvents() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

// Once a program has gone, what it sent is still taken however long that takes; only then does
// a process it left holding the pipe end the launch.
TEST(RunTestProgram, WhatCameBeforeTheProgramEndedIsNeverCutOff) {
  LaunchRun run(Mode::Window);
  SlowWindow window;
  EXPECT_TRUE(run.Launch("many-then-leaves-sleeper", window));
  EXPECT_EQ(run.counters.PassedTests, 200);
  EXPECT_EQ(run.counters.Failures, 1) << "it never said \"END\"";
}

// A window that asks to cancel once the program has announced its test.
class CancellingWindow : public RecordingWindowSink {
 public:
  explicit CancellingWindow(RunSettings& settings) : settings_(settings) {}
  void PumpEvents() override {
    RecordingWindowSink::PumpEvents();
    for (const std::string& e : events)
      if (e.starts_with("test bar max")) settings_.CancelRequested = true;
  }

 private:
  RunSettings& settings_;
};

TEST(RunTestProgram, AWindowCancelKillsAHangingProgram) {
  LaunchRun run(Mode::Window);
  CancellingWindow window(run.settings);
  EXPECT_FALSE(run.Launch("hangs", window));  // returns long before the program's 60 seconds
  EXPECT_EQ(run.counters.Failures, 0);
  EXPECT_EQ(run.variant.ExpectedTests, 1);
  EXPECT_NE(std::find(window.events.begin(), window.events.end(), "test bar max 1"),
            window.events.end());
}

}  // namespace
}  // namespace vorantis

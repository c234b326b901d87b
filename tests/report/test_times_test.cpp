// The time of each test, how the slowest are ranked, and how the console lists them after the
// statistics: with a clock the table moves, never the real one.

#include "report/test_times.h"

#include <gtest/gtest.h>

#include <sstream>

#include "report/console_listener.h"

namespace vorantis {
namespace {

using Lines = std::vector<std::string>;

class TableClock : public JunitClock {
 public:
  std::chrono::steady_clock::time_point Monotonic() const override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now));
  }
  std::int64_t WallSeconds() const override { return 0; }
  int now = 0;
};

// An event, raised when the clock shows `at` milliseconds.
struct Step {
  int at;
  RunEvent event;
};

TestFailed Failure(std::string procedure, ProcedureKind kind) {
  TestFailed failure;
  failure.testName = std::move(procedure);
  failure.procedure = kind;
  return failure;
}

// Two files, the second with two variants: what ran, failed, was cut off and stopped.
const std::vector<Step> kRun = {
    {0, RunStarted{"klcompiler 1.0", 2, 5}},
    {0, FileStarted{"/work/a.kl", 0, 2}},
    {0, VariantStarted{"(no parameters)", 0, 1}},
    {10, TestStarted{"Quick", 1, 3, 0, 1}},
    {12, TestPassed{}},
    {20, TestStarted{"Slow", 2, 3, 0, 1}},
    {2520, Failure("Slow", ProcedureKind::Test)},
    // A before procedure fails: no test was running, none ends.
    {2600, Failure("SetUp", ProcedureKind::Before)},
    {2700, ProgramRestarted{}},
    {2710, TestStarted{"Third", 3, 3, 0, 1}},
    {2730, TestPassed{}},
    {2740, FileStarted{"/work/sub/b.kl", 1, 2}},
    {2740, VariantStarted{"(no parameters)", 0, 2}},
    {2750, TestStarted{"Cut", 1, 1, 0, 2}},
    // The program ends in the test: the next launch starts anew.
    {3000, ProgramRestarted{}},
    {3000, VariantStarted{"/UNICODE", 1, 2}},
    {3100, TestStarted{"Cut", 1, 1, 1, 2}},
    {3400, TestPassed{}},
    {3500, TestStarted{"Stopped", 2, 2, 1, 2}},
    {9000, Cancelled{}},
    {9000, RunFinished{1, 3, 2, 9, RunStatus::RunAbortedByUser, 5}},
};

// The times after `runs` runs of `steps`, one after the other.
std::vector<TestTime> TimesOf(const std::vector<Step>& steps, int runs = 1) {
  TableClock clock;
  TestTimes times(clock);
  for (int run = 0; run < runs; ++run) {
    for (const Step& step : steps) {
      clock.now = step.at;
      times.OnEvent(step.event);
    }
  }
  return times.Times();
}

std::string Shown(const std::vector<TestTime>& times) {
  std::string text;
  for (const TestTime& t : times)
    text += t.file + " [" + t.variant + "] " + t.name + " " + std::to_string(t.milliseconds) + "\n";
  return text;
}

TEST(TestTimes, RunFromTheStartOfATestToItsEnd) {
  EXPECT_EQ(Shown(TimesOf(kRun)),
            "/work/a.kl [(no parameters)] Quick 2\n"
            "/work/a.kl [(no parameters)] Slow 2500\n"
            "/work/a.kl [(no parameters)] Third 20\n"
            "/work/sub/b.kl [/UNICODE] Cut 300\n");
  // A new run starts with none.
  EXPECT_EQ(Shown(TimesOf(kRun, 2)), Shown(TimesOf(kRun)));
}

// A skipped test ends like any other. The events of a test run again after its failure
// (/RETRIES) are passed on only after its runs again: it keeps the time of its first run, which
// the event that settles it carries, whether it passed at last or never did.
TEST(TestTimes, SkippedTestsAndTestsRunAgainHaveTheTimeOfTheirFirstRun) {
  const std::vector<Step> run = {
      {0, RunStarted{"klcompiler 1.0", 1, 5}},
      {0, FileStarted{"/work/a.kl", 0, 1}},
      {0, VariantStarted{"(no parameters)", 0, 1}},
      {10, TestStarted{"Skips", 1, 3, 0, 1}},
      {40, TestSkipped{"Skips", "no network here"}},
      {100, TestStarted{"Flaky", 2, 3, 0, 1}},
      {5000, TestFlaky{"Flaky", 2, 3, {}, 45}},
      {5000, TestPassed{}},
      {5100, TestStarted{"Failing", 3, 3, 0, 1}},
      {9000, Failure("Failing", ProcedureKind::Test)},
      {9000, TestRerunsFailed{"Failing", 3, {}, 70}},
  };
  EXPECT_EQ(Shown(TimesOf(run)),
            "/work/a.kl [(no parameters)] Skips 30\n"
            "/work/a.kl [(no parameters)] Flaky 45\n"
            "/work/a.kl [(no parameters)] Failing 70\n");
}

TEST(TestTimes, SlowestFirstEqualTimesInTheirOrder) {
  const std::vector<TestTime> times{
      {"/f", "v", "A", 5}, {"/f", "v", "B", 700}, {"/f", "v", "C", 5}, {"/f", "v", "D", 30}};
  EXPECT_EQ(Shown(Slowest(times, 3)), "/f [v] B 700\n/f [v] D 30\n/f [v] A 5\n");
  EXPECT_EQ(Shown(Slowest(times, 0)), "/f [v] B 700\n/f [v] D 30\n/f [v] A 5\n/f [v] C 5\n");
  EXPECT_EQ(Shown(Slowest(times, 9)), Shown(Slowest(times, 0)));
  EXPECT_EQ(Shown(Slowest({}, 2)), "");
}

TEST(TestTimes, LinesAlignTheirMilliseconds) {
  EXPECT_EQ(TimeLines({{"/work/sub/b.kl", "/UNICODE", "Cut", 12345},
                       {"/work/a.kl", "(no parameters)", "Quick", 7}},
                      "/work/"),
            (Lines{"  12345 ms  Cut() in sub/b.kl [/UNICODE]",
                   "      7 ms  Quick() in a.kl [(no parameters)]"}));
}

// The console's last lines: the n slowest after everything the statistics bring, also with
// /QUIET; nothing without /DURATIONS.
TEST(TestTimes, FollowTheStatisticsOnTheConsole) {
  auto printed = [](std::optional<int> durations, bool quiet) {
    RunSettings settings;
    settings.BaseDirectory = "/work/";
    settings.Durations = durations;
    settings.HideWarnings = quiet;
    TableClock clock;
    TestTimes times(clock);
    std::ostringstream out;
    ConsoleListener console(settings, out, false, &times);
    for (const Step& step : kRun) {
      clock.now = step.at;
      times.OnEvent(step.event);
      console.OnEvent(step.event);
    }
    const std::string text = out.str();
    return text.substr(text.find("Stats:"));
  };
  const std::string slowest =
      "\n"
      "Test times, slowest first (2 of 4 tests):\n"
      "  2500 ms  Slow() in a.kl [(no parameters)]\n"
      "   300 ms  Cut() in sub/b.kl [/UNICODE]\n";
  const std::string withoutTimes = printed(std::nullopt, false);
  EXPECT_EQ(printed(2, false), withoutTimes + slowest);
  EXPECT_EQ(printed(2, true), withoutTimes + slowest);
  EXPECT_NE(printed(0, false).find("(4 of 4 tests)"), std::string::npos);
  EXPECT_EQ(withoutTimes.find("Test times"), std::string::npos);
}

}  // namespace
}  // namespace vorantis

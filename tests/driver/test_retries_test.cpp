// The hold that keeps back a failed test's events while it runs again: what it passes on at
// once, what it holds, and how long the failed test ran, on a clock the table moves.

#include "driver/test_retries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorantis {
namespace {

class TableClock : public Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now));
  }
  int now = 0;
};

// The events passed on, by their place in RunEvent.
class Passed : public RunListener {
 public:
  void OnEvent(const RunEvent& event) override { kinds.push_back(event.index()); }
  std::vector<std::size_t> kinds;
};

template <typename Event>
std::size_t Kind() {
  return RunEvent(Event{}).index();
}

TestFailed FailureOf(std::string test) {
  TestFailed failure;
  failure.testName = std::move(test);
  return failure;
}

TEST(FailureHold, HoldsFromAFailedTestOnAndTimesItsRun) {
  TableClock clock;
  Passed passed;
  FailureHold hold(passed, clock);
  const struct {
    int at;
    RunEvent event;
  } steps[] = {
      {0, TestStarted{"Quick", 1, 3}},   {20, TestPassed{}},
      {100, TestStarted{"Fails", 2, 3}}, {350, FailureOf("Fails")},
      {900, TestStarted{"Later", 3, 3}},
  };
  for (const auto& step : steps) {
    clock.now = step.at;
    hold.OnEvent(step.event);
  }
  EXPECT_EQ(passed.kinds,
            (std::vector{Kind<TestStarted>(), Kind<TestPassed>(), Kind<TestStarted>()}));
  ASSERT_TRUE(hold.Holding());
  EXPECT_EQ(hold.FailedTest(), "Fails");
  EXPECT_EQ(hold.FailedAfter(), std::chrono::milliseconds(250));
  hold.Release();
  EXPECT_EQ(passed.kinds, (std::vector{Kind<TestStarted>(), Kind<TestPassed>(), Kind<TestStarted>(),
                                       Kind<TestFailed>(), Kind<TestStarted>()}));
}

}  // namespace
}  // namespace vorantis

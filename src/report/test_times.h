#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/junit_report.h"
#include "run/run_listener.h"

namespace vorantis {

/// How long one test ran, from its start to its end.
struct TestTime {
  std::string file;     ///< the input file, as the run holds it
  std::string variant;  ///< the label of its compiler variant
  std::string name;
  std::int64_t milliseconds = 0;
};

/// The time of every test of a run that ended, passed, failed or skipped, in the order they
/// ended: from its start to its end on `clock`, which tells the times a worker's events were
/// raised at while they are passed on. A test run again after a failure (/RETRIES) has the time
/// of its first run, as without runs again. A test that a cancel stopped has none. The console
/// lists the slowest after the statistics, the HTML report all of them.
class TestTimes : public RunListener {
 public:
  /// `clock` must outlive the object.
  explicit TestTimes(const JunitClock& clock) : clock_(clock) {}

  void OnEvent(const RunEvent& event) override;
  const std::vector<TestTime>& Times() const { return times_; }

 private:
  void Take(const RunStarted&);
  void Take(const FileStarted& e);
  void Take(const VariantStarted& e);
  void Take(const TestStarted& e);
  void Take(const TestPassed&) { EndTest(); }
  void Take(const TestFailed&) { EndTest(); }
  void Take(const TestSkipped&) { EndTest(); }
  void Take(const TestFlaky& e);
  void Take(const TestRerunsFailed& e);
  void Take(const ProgramRestarted&) { running_.reset(); }
  void Take(const Cancelled&) { running_.reset(); }
  template <typename Event>
  void Take(const Event&) {}
  void EndTest();
  void EndTest(std::int64_t milliseconds);

  const JunitClock& clock_;
  std::vector<TestTime> times_;
  std::string file_;
  std::string variant_;
  /// The test that runs, and since when; nullopt between tests.
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> running_;
};

/// The `count` slowest of `times` (all of them for 0), slowest first; equal times keep their
/// order.
std::vector<TestTime> Slowest(const std::vector<TestTime>& times, int count);

/// One line for each of `times`, in their order: the milliseconds, right-aligned to the widest
/// of them, then the test, its file (relative to `baseDirectory`) and its variant, as in
/// "  1502 ms  Waits() in slow/waits.kl [/UNICODE]".
std::vector<std::string> TimeLines(const std::vector<TestTime>& times,
                                   std::string_view baseDirectory);

}  // namespace vorantis

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "run/run_listener.h"

namespace vorantis {

/// Passes on the events of one launch until a running test fails; from that failure (and the
/// output that led to it) on, it holds them back, so that the test can be run again before the
/// outputs hear of it. Poll() and PollInterval() go straight through.
class FailureHold : public RunListener {
 public:
  /// `events` and `clock`, which times the test that fails, must outlive the object.
  FailureHold(RunListener& events, const Clock& clock) : events_(events), clock_(clock) {}

  void OnEvent(const RunEvent& event) override;
  std::optional<std::chrono::milliseconds> PollInterval() const override {
    return events_.PollInterval();
  }
  void Poll() override { events_.Poll(); }

  /// True once a running test's failure is held.
  bool Holding() const { return failure_.has_value(); }
  /// The test that failed, as it was started.
  const std::string& FailedTest() const { return runningTest_; }
  /// The held failure of the test, and the output that led to it.
  const FailedAttempt& Failure() const { return *failure_; }
  /// How long the test ran until it failed: its time, whatever its runs again take.
  std::chrono::milliseconds FailedAfter() const { return failedAfter_; }
  /// Passes on everything held, as it came.
  void Release();
  /// Passes on what is held except the failures of the test that failed (its own and those of the
  /// after procedures that ran for it) with the output that led to them, raising `instead` where
  /// its failure was; returns how many failures it left out.
  int ReleaseWithout(const std::vector<RunEvent>& instead);

 private:
  RunListener& events_;
  const Clock& clock_;
  std::string runningTest_;  ///< from its start until it ends, or for good once it failed
  std::chrono::steady_clock::time_point testStarted_;
  std::chrono::milliseconds failedAfter_{0};
  std::optional<ProgramOutput> pendingOutput_;  ///< output for a failure that comes next
  std::optional<FailedAttempt> failure_;
  std::vector<RunEvent> held_;
};

/// Takes the events of one more run of a test, passing none on: whether the test passed, and the
/// first failure of the run with the output that led to it.
class AttemptRecorder : public RunListener {
 public:
  /// `events` (for Poll() and PollInterval()) must outlive the object.
  explicit AttemptRecorder(RunListener& events) : events_(events) {}

  void OnEvent(const RunEvent& event) override;
  std::optional<std::chrono::milliseconds> PollInterval() const override {
    return events_.PollInterval();
  }
  void Poll() override { events_.Poll(); }

  bool Passed() const { return passed_ && !failure_; }
  /// The run's failure; one made from `fallback` when it raised none (the program could not be
  /// started, or did not run the test).
  FailedAttempt Failure(TestFailed fallback) const;

 private:
  RunListener& events_;
  bool passed_ = false;
  bool launchFailed_ = false;
  ProgramOutput pendingOutput_;
  std::optional<FailedAttempt> failure_;
};

}  // namespace vorantis

/*
 * Holds back and replays a launch's events so a failed test can be retried before the outputs hear
 * of it. FailureHold forwards events until a running test fails; from then on it keeps that
 * failure, its preceding output and everything after it. The caller then either releases all of it
 * unchanged, or drops the test's failures and puts replacement events in their place.
 * AttemptRecorder listens to a retry's launch, forwards nothing, and notes whether the test passed
 * and its first failure.
 */
#include "driver/test_retries.h"

#include <utility>

namespace vorantis {

void FailureHold::OnEvent(const RunEvent& event) {
  // Once a failure is held, every later event is held too, in arrival order, including other
  // tests' events.
  if (failure_) {
    held_.push_back(event);
    return;
  }
  if (const auto* started = std::get_if<TestStarted>(&event)) {
    runningTest_ = started->name;
    testStarted_ = clock_.Now();
  }
  // A pass or skip ends the running test, so a failure raised while no test runs is passed on
  // instead of held.
  if (std::holds_alternative<TestPassed>(event) || std::holds_alternative<TestSkipped>(event))
    runningTest_.clear();
  // The output that leads to a failure comes just before it; it waits to see which failure.
  if (const auto* output = std::get_if<ProgramOutput>(&event); output && output->forFailure) {
    pendingOutput_ = *output;
    return;
  }
  const auto* failed = std::get_if<TestFailed>(&event);
  // A failure is held only while a test is running.
  if (failed && !runningTest_.empty()) {
    failure_ = FailedAttempt{*failed, pendingOutput_.value_or(ProgramOutput{})};
    failedAfter_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - testStarted_);
    // The output goes in before the failure, so Release replays the original order.
    if (pendingOutput_) held_.push_back(*pendingOutput_);
    held_.push_back(event);
    return;
  }
  // Any other event flushes a buffered output first, so output that no failure follows still
  // arrives ahead of that event.
  if (pendingOutput_) events_.OnEvent(*std::exchange(pendingOutput_, std::nullopt));
  events_.OnEvent(event);
}

void FailureHold::Release() {
  for (const RunEvent& event : held_) events_.OnEvent(event);
  held_.clear();
}

int FailureHold::ReleaseWithout(const std::vector<RunEvent>& instead) {
  // runningTest_ still names the failed test, because OnEvent returns early after the failure and
  // never clears it.
  const std::string& test = runningTest_;
  int left = 0;
  std::optional<ProgramOutput> output;
  for (const RunEvent& event : held_) {
    if (const auto* text = std::get_if<ProgramOutput>(&event); text && text->forFailure) {
      output = *text;
      continue;
    }
    const auto* failed = std::get_if<TestFailed>(&event);
    // The first failure held is the test's own; after it, only failures of After procedures run
    // for this test are dropped. The output just before each dropped failure is dropped with it.
    const bool ownFailure =
        failed &&
        (left == 0 || (failed->procedure == ProcedureKind::After && failed->forTest == test));
    if (ownFailure) {
      // The replacements are raised once, where the first failure stood.
      if (left++ == 0)
        for (const RunEvent& replacement : instead) events_.OnEvent(replacement);
      output.reset();
      continue;
    }
    if (output) events_.OnEvent(*std::exchange(output, std::nullopt));
    events_.OnEvent(event);
  }
  held_.clear();
  return left;
}

void AttemptRecorder::OnEvent(const RunEvent& event) {
  if (std::holds_alternative<TestPassed>(event)) passed_ = true;
  if (std::holds_alternative<LaunchFailed>(event)) launchFailed_ = true;
  if (const auto* output = std::get_if<ProgramOutput>(&event); output && output->forFailure)
    pendingOutput_ = *output;
  const auto* failed = std::get_if<TestFailed>(&event);
  // Only the first failure is recorded; exchange empties the pending output so a later failure
  // cannot pair with it.
  if (failed && !failure_) failure_ = FailedAttempt{*failed, std::exchange(pendingOutput_, {})};
}

FailedAttempt AttemptRecorder::Failure(TestFailed fallback) const {
  if (failure_) return *failure_;
  // The message depends on why no failure came: either the launch failed, or the program ran
  // without raising one.
  fallback.message = launchFailed_ ? "The test program could not be started."
                                   : "The test program did not run the test again.";
  return {std::move(fallback)};
}

}  // namespace vorantis

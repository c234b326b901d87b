#pragma once

#include <string>
#include <vector>

#include "execution/pipe_messages.h"
#include "platform/descriptor.h"
#include "platform/run_control.h"
#include "run/run_counters.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// What the launches of one compiler variant share.
struct VariantState {
  int TestsStarted = 0;                    ///< TEST messages over all launches of the variant
  int ExpectedTests = 0;                   ///< the variant's total number of tests
  std::vector<std::string> ExclusionList;  ///< started tests, in order; skipped on a relaunch
  int TestsSkipped = 0;                    ///< SKIP messages over all launches of the variant
};

/// One launch: the compiled program, the input file it tests, the variant it was built with,
/// and the procedures of the file other than its tests.
struct LaunchTarget {
  std::string Executable;
  std::string InputFile;
  std::string VariantLabel;
  int VariantIndex = 0;
  int VariantCount = 1;
  std::vector<FixtureProcedure> Fixtures{};
  std::vector<std::string> TestNames{};  ///< the tests the launches may run
  std::string CountsDirectory{};         ///< where each launch gets its counts file (/COVERAGE)
};

/// What a launch reads and where it reports to: the settings, what stops the run, and the
/// run's events; the time limit is measured on `LimitClock`.
struct LaunchReporting {
  const RunSettings& Settings;
  const RunControl& Control;
  RunListener& Events;
  const Clock& LimitClock = SteadyClock();
};

/// Runs the test program once over a fresh result pipe and dispatches its messages until "END",
/// an unknown command word, or the end of the pipe, raising an event for each ("BEFORE:" + name,
/// sent before the before procedures of that test, only tells a failure in them or in the after
/// procedures that follow what they ran for; target.Fixtures tell those from tests). Every failure
/// raises its event and adds 1 to counters.Failures, including a pipe that cannot be made, a
/// program that cannot be started, a program that ends without "END" (kind "SIGNAL" for the
/// test that was running, with how it ended as its message: exit code 2 before anything came
/// through the pipe says that it could not connect) and a message longer than kMaxFrameLength
/// (the same kind, the program killed at once). With settings.TimeoutSeconds above 0, a test
/// that runs longer (from its "TEST:" to its "TESTOK" or failure), and the start-up before the
/// first test or what runs after the last, has the program's process group killed and fails
/// with kind "TIMEOUT". Once the program has ended, the pipe is read on while it holds
/// something, but after kLeftoverGrace no further than the pipe's capacity past the end, which
/// brings in all the program sent: a process it left behind holding the pipe open is killed and
/// the message says so (or that it still holds it, when it is beyond reach). The program's
/// standard output and standard error are read all along, and what they carry is raised as
/// ProgramOutput for the test that was running when it was written (the framework marks the
/// output before each message), at most kOutputKeptLines / kOutputKeptBytes of it. The pipe is read
/// in short slices, no longer than the listeners' poll interval, with Poll() between them; a cancel
/// or a termination signal (reporting.Control) kills the program at once, without an event. Nothing
/// the program started is left running, and nothing as a zombie. Returns true when a failure
/// arrived during this launch.
///
/// "SKIP" ends the running test as skipped (TestSkipped, with the last MESSAGE as its reason); the
/// program then ends by itself, and a relaunch runs the tests that remain.
///
/// A test still running after settings.SlowSeconds (above 0) raises TestSlow, and again at each
/// further multiple, measured on reporting.LimitClock.
bool RunTestProgram(const LaunchTarget& target, VariantState& variant, MessageFields& fields,
                    RunCounters& counters, LaunchReporting& reporting);

}  // namespace vorantis

// The lines after the statistics: what did not run and why, and which failures are not
// failures of tests, from the events of whole runs.

#include "report/run_tally.h"

#include <gtest/gtest.h>

namespace vorantis {

namespace {

using Events = std::vector<RunEvent>;
using Lines = std::vector<std::string>;

// Every scripted file event names this one path, so the cases tell their files apart only by the
// order of the events.
const std::string kFile = "/work/a.kl";

// The events of one file of `tests` tests and `variants` variants, up to its variants' starts;
// the tests and what else happens go in between with Then().
struct RunScript {
  // The events in the order the calls below append them; the test hands them to RunTally::Note in
  // that same order.
  Events events;

  // Announces how many files the run will process, with an empty compiler text; files announced
  // but never started count as not reached, so Start(26) with a single File() leaves 25 files in
  // the stopped case.
  RunScript& Start(int files) {
    events.push_back(RunStarted{"", files});
    return *this;
  }
  // Opens a file, always as index 0 of 1 whatever its place in the script, and says its test
  // program holds `tests` tests for each of `variants` variants; the cases count untested tests
  // from these numbers, so File(3, 2) gives 6 tests and, after one failing test, the stopped case
  // expects 5.
  RunScript& File(int tests, int variants) {
    events.push_back(FileStarted{kFile, 0, 1});
    events.push_back(TestProgramWritten{tests, variants});
    return *this;
  }
  // Each variant start carries the same fixed index and count; cases with two variants call it
  // twice, and a variant whose compile then fails leaves its `tests` tests untested.
  RunScript& Variant() {
    events.push_back(VariantStarted{"", 0, 1});
    return *this;
  }
  // Numbers the tests 1 to `tests` out of `tests` and passes each; a second call in the same
  // variant numbers from 1 again, as after a relaunch.
  RunScript& Passes(int tests) {
    for (int t = 0; t < tests; ++t) {
      events.push_back(TestStarted{"T", t + 1, tests});
      events.push_back(TestPassed{});
    }
    return *this;
  }
  // A single started test, 1 of 1, that then fails, so the failure belongs to a test, unlike
  // Fails() alone.
  RunScript& TestFails() {
    events.push_back(TestStarted{"T", 1, 1});
    return Fails();
  }
  RunScript& Fails() {
    events.push_back(TestFailed{FailureKind::Fail, "FAIL", kFile, "1", "", "m", "T"});
    return *this;
  }
  // The same failure, named Boot and marked as a start-up procedure; the cases expect all tests of
  // its variant to go untested, so File(3, 2) with both variants failing this way leaves 6.
  RunScript& StartupFails() {
    TestFailed failure{FailureKind::Fail, "FAIL", kFile, "1", "", "m", "Boot"};
    failure.procedure = ProcedureKind::Startup;
    events.push_back(failure);
    return *this;
  }
  // Appends any other event as it is: compile, launch and parser failures, restarts, cancellation,
  // or a FileStarted with its own numbering.
  RunScript& Then(RunEvent event) {
    events.push_back(std::move(event));
    return *this;
  }
  RunScript& EndFile() {
    events.push_back(FileFinished{kFile});
    return *this;
  }
};

// What RunFinished says of the run.
struct Ending {
  // Set by hand to agree with the script's failures; the expected lines quote it, as in "2 of the
  // 3 failures".
  int failures;
  // Files in which tests ran; the case of two skipped files gives 0, and its line says there were
  // no test procedures.
  int testedFiles;
  RunStatus status;
};

// One parameter: the name gtest prints, the scripted events, the ending, and the lines expected
// from Lines() in order, empty when nothing is added.
struct TallyCase {
  const char* name;
  Events events;
  Ending end;
  Lines lines;
};

// gtest calls this to print a parameter, so a failing case shows its name rather than a dump of
// its bytes.
void PrintTo(const TallyCase& c, std::ostream* out) { *out << c.name; }

class RunTallyTest : public testing::TestWithParam<TallyCase> {};

// Each case gets a fresh RunTally, so nothing carries over between cases; all events go in first
// and Lines() is asked once, with the ending.
TEST_P(RunTallyTest, SaysWhatTheStatisticsDoNot) {
  const TallyCase& c = GetParam();
  RunTally tally;
  for (const RunEvent& event : c.events) tally.Note(event);
  // Only the three fields the ending sets are filled; the others keep their defaults.
  RunFinished run;
  run.failures = c.end.failures;
  run.testedFiles = c.end.testedFiles;
  run.status = c.end.status;
  EXPECT_EQ(tally.Lines(run), c.lines);
}

// The three endings the cases cover: the run went through, it stopped at a failure, or it was
// stopped from outside.
constexpr RunStatus kCompleted = RunStatus::RunCompleted;
constexpr RunStatus kStopped = RunStatus::RunAbortedOnFailure;
constexpr RunStatus kCancelled = RunStatus::RunAbortedByUser;

// A compiler failure with no variant and the text "error"; each one in a script leaves a whole
// variant's tests untested.
const CompilerFailed kCompileError{"", "error", kFile};
// A test program that could not be started; the cases count its variant's tests among those the
// program did not get to.
const LaunchFailed kLaunchFailed{LaunchProblem::CannotStart, "", kFile};
// A parser error, not a warning; in the case of several kinds it adds a failure but no untested
// tests, since the 4 untested there are 2 from the compile and 2 from the launch.
const ParserProblem kParserError{false, "Cannot read sourcefile.", kFile, kFile};

// In "compile errors, going on after failures" both variants of the first file fail to compile, so
// its 2 × 2 = 4 tests go untested, and the second file's failing test makes 3 failures, 2 of them
// compile errors; when the last test of the only variant fails, all 2 × 1 tests ran, so nothing is
// added.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunTallyTest,
    testing::Values(
        TallyCase{"a clean run adds nothing",
                  RunScript()
                      .Start(1)
                      .File(2, 2)
                      .Variant()
                      .Passes(2)
                      .Variant()
                      .Passes(2)
                      .EndFile()
                      .events,
                  {0, 1, kCompleted},
                  {}},
        TallyCase{"a run without failures and without tests says why it failed",
                  RunScript()
                      .Start(2)
                      .Then(FileStarted{kFile, 0, 2})
                      .Then(FileSkipped{kFile})
                      .EndFile()
                      .Then(FileStarted{kFile, 1, 2})
                      .Then(FileSkipped{kFile})
                      .EndFile()
                      .events,
                  {0, 0, kCompleted},
                  {"Vorantis: No test procedures in the input files."}},
        // The rest of the failing variant, the variant after it and the files never reached.
        TallyCase{"stopped at the first failure",
                  RunScript().Start(26).File(3, 2).Variant().TestFails().EndFile().events,
                  {1, 1, kStopped},
                  {"Not tested: 25 files and 5 tests (the run stopped at the first failure; "
                   "/IGNORE runs past failures)."}},
        TallyCase{"stopped in the last test of the last variant: everything ran",
                  RunScript().Start(1).File(2, 1).Variant().Passes(1).TestFails().EndFile().events,
                  {1, 1, kStopped},
                  {}},
        TallyCase{"compile errors, going on after failures",
                  RunScript()
                      .Start(2)
                      .File(2, 2)
                      .Variant()
                      .Then(kCompileError)
                      .Variant()
                      .Then(kCompileError)
                      .EndFile()
                      .File(1, 1)
                      .Variant()
                      .TestFails()
                      .EndFile()
                      .events,
                  {3, 2, kCompleted},
                  {"Not tested: 4 tests (their compile failed).",
                   "2 of the 3 failures are compile errors."}},
        TallyCase{"a compile error that stops the run",
                  RunScript().Start(2).File(2, 2).Variant().Then(kCompileError).EndFile().events,
                  {1, 1, kStopped},
                  {"Not tested: 1 file and 4 tests (2 in a variant whose compile failed; the rest "
                   "because the run stopped at the first failure; /IGNORE runs past failures).",
                   "The failure is a compile error."}},
        // Before any test started nothing can be left out of a relaunch; there is none.
        TallyCase{"a start-up procedure that fails, going on after failures",
                  RunScript()
                      .Start(1)
                      .File(3, 2)
                      .Variant()
                      .StartupFails()
                      .Variant()
                      .StartupFails()
                      .EndFile()
                      .events,
                  {2, 1, kCompleted},
                  {"Not tested: 6 tests (their start-up procedure failed).",
                   "All 2 failures are outside the tests."}},
        TallyCase{"a start-up procedure that fails and stops the run",
                  RunScript().Start(2).File(3, 2).Variant().StartupFails().EndFile().events,
                  {1, 1, kStopped},
                  {"Not tested: 1 file and 6 tests (3 whose start-up procedure failed; the rest "
                   "because the run stopped at the first failure; /IGNORE runs past failures).",
                   "The failure is outside the tests."}},
        TallyCase{"a failure outside the tests before any started",
                  RunScript().Start(1).File(3, 1).Variant().Fails().EndFile().events,
                  {1, 1, kCompleted},
                  {"Not tested: 3 tests (their test program did not get to them).",
                   "The failure is outside the tests."}},
        // An after procedure runs once its test has passed; the relaunch runs the rest.
        TallyCase{"an after procedure that fails, going on after failures",
                  RunScript()
                      .Start(1)
                      .File(2, 1)
                      .Variant()
                      .Passes(1)
                      .Fails()
                      .Then(ProgramRestarted{})
                      .Passes(1)
                      .TestFails()
                      .EndFile()
                      .events,
                  {2, 1, kCompleted},
                  {"1 of the 2 failures is outside the tests."}},
        TallyCase{"failures of several kinds",
                  RunScript()
                      .Start(3)
                      .Then(FileStarted{kFile, 0, 3})
                      .Then(kParserError)
                      .EndFile()
                      .File(2, 2)
                      .Variant()
                      .Then(kCompileError)
                      .Variant()
                      .Then(kLaunchFailed)
                      .EndFile()
                      .File(1, 1)
                      .Variant()
                      .TestFails()
                      .EndFile()
                      .events,
                  {4, 2, kCompleted},
                  {"Not tested: 4 tests (2 in a variant whose compile failed; the rest because "
                   "their test program did not get to them).",
                   "3 of the 4 failures are not test failures: 1 compile error, 1 parser error "
                   "and 1 test program that could not be started."}},
        TallyCase{"none of the failures a test's",
                  RunScript()
                      .Start(1)
                      .File(1, 2)
                      .Variant()
                      .Then(kCompileError)
                      .Variant()
                      .Then(kLaunchFailed)
                      .EndFile()
                      .events,
                  {2, 1, kCompleted},
                  {"Not tested: 2 tests (1 in a variant whose compile failed; the rest because "
                   "their test program did not get to them).",
                   "None of the 2 failures is a test failure: 1 compile error and 1 test program "
                   "that could not be started."}},
        TallyCase{"a run stopped from outside",
                  RunScript()
                      .Start(2)
                      .File(1, 2)
                      .Variant()
                      .Then(TestStarted{"T", 1, 1})
                      .Then(Cancelled{})
                      .EndFile()
                      .events,
                  {0, 1, kCancelled},
                  {"Not tested: 1 file and 1 test (the run was stopped)."}},
        // A new run starts from nothing.
        TallyCase{"a second run in the same window",
                  RunScript()
                      .Start(5)
                      .File(1, 1)
                      .Variant()
                      .Then(kCompileError)
                      .EndFile()
                      .Start(1)
                      .File(1, 1)
                      .Variant()
                      .Passes(1)
                      .EndFile()
                      .events,
                  {0, 1, kCompleted},
                  {}}));

}  // namespace

}  // namespace vorantis

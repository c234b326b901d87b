#pragma once
// The events of a test run, in the order a run raises them. Each is a plain record of what
// happened; how it is shown (console lines, window lines, report fragments) is up to each
// listener. Paths are as the run holds them (full paths); listeners show them as they like.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vorantis {

/// The ways a test fails: the four a test program reports, and running past the time limit.
enum class FailureKind { Fail, AssertFail, OnError, Signal, Timeout };

/// Why a launch of a test program failed before the program could report anything.
enum class LaunchProblem { NoPipe, CannotStart };

/// How a run ended.
enum class RunStatus { RunCompleted, RunAbortedOnFailure, RunAbortedByUser };

/// Writes the HTML report of the run that has just ended; the progress window's View Report and
/// Save Report reach it through this interface.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  /// Writes the whole report to `path`, replacing any file there. Returns false when the file
  /// cannot be created or not be written completely.
  virtual bool WriteReport(const std::string& path) = 0;
};

/// The run ends before it starts: no input files were given.
struct NoInputFiles {};

/// The run ends before it starts: the compiler could not be started. `response` is what it
/// said ("" when it could not be started at all).
struct CompilerMissing {
  std::string response;
};

/// The run ends before it starts: an output (the debug copy, the report) would replace the file
/// `target` that it must not; `reason` says so, e.g. "/REPORT would overwrite an input file:".
struct OutputRefused {
  std::string reason;
  std::string target;
};

/// The run ends before it starts: no test of any input file is selected by the "/TEST" and
/// "/EXCLUDE" patterns, or, when only the tests are listed, the input files hold none.
struct NoTestMatches {};

/// The run only lists its tests: `name` is a selected test of input file `path`. Raised for
/// every selected test in input order, and nothing is compiled or run.
struct TestListed {
  std::string path;
  std::string name;
};

/// The compiler answered and the run begins over `fileCount` input files, its test programs
/// shuffling their tests with `seed`.
struct RunStarted {
  std::string compilerVersion;
  int fileCount = 0;
  std::uint64_t seed = 0;
};

/// Input file `index` (from 0) of `count` is taken up.
struct FileStarted {
  std::string path;
  int index = 0;
  int count = 0;
};

/// The kinds of procedure a test program runs: its tests and the procedures around them.
enum class ProcedureKind { Test, Startup, Shutdown, Before, After };

/// A start-up, shut-down, before or after procedure of a test file, by its name as written.
struct FixtureProcedure {
  std::string name;
  ProcedureKind kind = ProcedureKind::Startup;
};

/// The generated program of the current file holds `tests` tests, named `testNames` in the
/// order the scan found them, and is compiled once for each of `variantCount` compiler variants,
/// named `variantLabels`.
struct TestProgramWritten {
  int tests = 0;
  int variantCount = 0;
  std::vector<std::string> testNames{};
  std::vector<std::string> variantLabels{};
};

/// Compiler variant `index` (from 0) of `count`, named by `label`, is compiled.
struct VariantStarted {
  std::string label;
  int index = 0;
  int count = 0;
};

/// A test program announced its tests; `expectedTests` is the variant's total.
struct TestsAnnounced {
  int expectedTests = 0;
};

/// Test `number` (from 1, counting on over restarts) of `expected` starts, in variant
/// `variantIndex` (from 0) of `variantCount`.
struct TestStarted {
  std::string name;
  int number = 0;
  int expected = 0;
  int variantIndex = 0;
  int variantCount = 0;
};

/// The running test `name` has run for `seconds`, a multiple of the time after which a test is
/// called slow; raised again at each further multiple while it runs.
struct TestSlow {
  std::string name;
  std::int64_t seconds = 0;
};

/// The running test passed.
struct TestPassed {};

/// The running test `name` ended itself as skipped (UnitSkip), for `reason`.
struct TestSkipped {
  std::string name;
  std::string reason;
};

/// A test program reported a failure. `messageText` is the whole pipe message (an
/// ASSERTFAIL's expression is its text after "ASSERTFAIL:"); the other texts are the last
/// FILE, LINE, MESSAGE and NAME fields from the pipe, as received. `inputFile` is the test
/// file whose program failed, which `file` differs from when the failure lies in an include.
/// `testName` names the procedure that failed, of kind `procedure`; a before or after procedure
/// ran for the test `forTest` ("" when that is not known).
struct TestFailed {
  FailureKind kind = FailureKind::Fail;
  std::string messageText;
  std::string file;
  std::string line;
  std::string variantLabel;
  std::string message;
  std::string testName;
  std::string inputFile{};
  ProcedureKind procedure = ProcedureKind::Test;
  std::string forTest = "";
};

/// A launch of the test program of `inputFile` failed before the program ran; `reason` is the
/// system's word on why ("" when it is not told).
struct LaunchFailed {
  LaunchProblem problem = LaunchProblem::CannotStart;
  std::string variantLabel;
  std::string inputFile;
  std::string reason = "";
};

/// The compiler could not be started for a variant, or reported `errorText` for the input file.
struct CompilerFailed {
  std::string variantLabel;
  std::string errorText;
  std::string inputFile;
};

/// A parser error or warning in `file` (the input file `mainFile` or one it includes), at
/// `line` or -1 for none.
struct ParserProblem {
  bool warning = false;
  std::string message;
  std::string mainFile;
  std::string file;
  int line = -1;
};

/// The input file holds no test procedure and is not compiled.
struct FileSkipped {
  std::string path;
};

/// The message of a UnitDebug() statement.
struct DebugOutput {
  std::string message;
};

/// What the test program wrote to its standard output and standard error (in the order written)
/// since the last such event of its launch, when it wrote anything: the kept end of it and a note
/// of what was cut before ("" when nothing was). Raised before the event that ends that stretch:
/// the TestFailed it belongs to (`forFailure`), or the TestStarted, TestPassed or end of the
/// launch that closes it.
struct ProgramOutput {
  std::string text;
  std::string cutNote;
  bool forFailure = false;
};

/// One failed run of a test that was run again: its failure, and what the program wrote that led
/// to it (empty for nothing).
struct FailedAttempt {
  TestFailed failure;
  ProgramOutput output{};
};

/// The test `name`, which failed, passed when run again alone: on attempt `attempt` of at most
/// `attempts`, after the failed ones `failures`. It counts as passed; TestPassed follows.
/// `firstRunMilliseconds` is how long its first run took to fail: the test's time, as it would
/// be without runs again (the events around it are passed on only after them).
struct TestFlaky {
  std::string name;
  int attempt = 0;
  int attempts = 0;
  std::vector<FailedAttempt> failures;
  std::int64_t firstRunMilliseconds = 0;
};

/// The test `name` failed on every one of its `attempts` runs; its first failure has been raised
/// as TestFailed, the failures of the runs after it are `reruns`. `firstRunMilliseconds` is as
/// in TestFlaky.
struct TestRerunsFailed {
  std::string name;
  int attempts = 0;
  std::vector<FailedAttempt> reruns;
  std::int64_t firstRunMilliseconds = 0;
};

/// A test program starts again for the tests that have not run yet.
struct ProgramRestarted {};

/// Everything of the current input file is done (also when the run stops in it).
struct FileFinished {
  std::string path;
};

/// The run stopped early: the user asked it to (Abort) or a termination signal came.
struct Cancelled {};

/// After a cancel, with a JUnit file asked for: input file `path`, which the run never took up,
/// holds the selected tests `testNames` and would have been compiled as `variantLabels`.
struct FileNotTakenUp {
  std::string path;
  std::vector<std::string> testNames;
  std::vector<std::string> variantLabels;
};

/// The last file is done; the run's figures, and the seed that repeats its order of tests.
struct RunFinished {
  int failures = 0;
  int passedTests = 0;
  int testedFiles = 0;
  std::int64_t testingTime = 0;  ///< seconds
  RunStatus status = RunStatus::RunCompleted;
  std::uint64_t seed = 0;
  std::int64_t startTime = 0;     ///< when the run began, in seconds since the epoch
  std::string compilerVersion{};  ///< what the compiler started last said of its version
};

/// The copy of a generated program could not be written to the debug file `path` (told once a
/// run).
struct DebugCopyFailed {
  std::string path;
};

/// Asked to run only the tests that failed last time, the run runs all of them instead, because
/// `reason` (a record that is missing, holds no failure, or names none of the input files).
struct RerunningAll {
  std::string reason;
};

/// The record of the run's failed tests could not be written to `path`, for `reason`.
struct FailureRecordNotWritten {
  std::string path;
  std::string reason;
};

/// The line counts of one file under test over the whole run (/COVERAGE, /COBERTURA).
struct FileCoverage {
  std::string file;             ///< relative to the base directory
  int lines = 0;                ///< its executable lines
  int covered = 0;              ///< those that ran at least once
  std::vector<int> neverRun{};  ///< the line numbers of the others, ascending
};

/// After the statistics, the run's line coverage of the files under test; `counted` is false
/// when test programs ran but none wrote counts (a compiler other than the bundled toolchain),
/// and then no coverage file is written.
struct CoverageMeasured {
  std::vector<FileCoverage> files{};
  bool counted = false;
};

/// The coverage file `path` (`option` /COVERAGE or /COBERTURA) was written, or could not be.
struct CoverageWritten {
  std::string option;
  std::string path;
  bool written = false;
};

/// The report file `path` was written, or could not be.
struct ReportWritten {
  std::string path;
  bool written = false;
};

/// The JUnit file `path` was written, or could not be (not completely).
struct JunitWritten {
  std::string path;
  bool written = false;
};

/// The run is over; `report` writes its report for as long as the listeners need it (while
/// this event is being handled), and `temporaryDirectory` (ending with "/") is the run's own
/// directory, for the files they make meanwhile, which go with it.
struct RunEnded {
  ReportWriter& report;
  std::string temporaryDirectory;
};

/// One event of a run.
using RunEvent =
    std::variant<NoInputFiles, CompilerMissing, OutputRefused, RunStarted, FileStarted,
                 TestProgramWritten, VariantStarted, TestsAnnounced, TestStarted, TestPassed,
                 TestFailed, LaunchFailed, CompilerFailed, ParserProblem, FileSkipped, DebugOutput,
                 ProgramRestarted, FileFinished, Cancelled, RunFinished, ReportWritten,
                 JunitWritten, RunEnded, NoTestMatches, DebugCopyFailed, TestSlow, ProgramOutput,
                 FileNotTakenUp, TestListed, TestSkipped, TestFlaky, TestRerunsFailed, RerunningAll,
                 FailureRecordNotWritten, CoverageMeasured, CoverageWritten>;

}  // namespace vorantis

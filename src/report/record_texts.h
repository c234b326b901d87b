#pragma once
// Texts that more than one output of a run shows in the same words.

#include <string>
#include <string_view>
#include <vector>

#include "run/run_events.h"
#include "run/run_settings.h"

namespace vorantis {

/// Why a run has no test to take up (NoTestMatches): the patterns of `settings` that left none,
/// or the input files that hold none.
std::string_view NoTestText(const RunSettings& settings);

/// What a test failure is called: in the report's "Error" row, and in the closing line of the
/// console and the window (there after two blanks).
struct FailureTexts {
  std::string tableError;
  std::string closing;
};

/// The texts of a failure of `kind`; an ASSERTFAIL's expression is `messageText` from its
/// twelfth character on (empty when it is shorter).
FailureTexts TextsFor(FailureKind kind, std::string_view messageText);

/// What a failed launch is called in the report's "Error" row ("Cannot execute program") and in
/// the console and window lines ("Cannot execute program.").
struct LaunchProblemTexts {
  std::string_view tableError;
  std::string_view shown;
};
LaunchProblemTexts TextsFor(LaunchProblem problem);

/// The lines of a compiler's error text: every CR dropped, cut at every LF, and the file of an
/// "In included file: " line shown relative to `baseDirectory` as every other file is.
std::vector<std::string> ErrorLines(std::string_view text, std::string_view baseDirectory);

/// Where a test failure happened: the file as shown, and, when it is not the input file (a
/// failure in an include), " (tested by " and the input file as shown. Without either file
/// the file is shown alone.
std::string FailureFileText(const std::string& shownFile, const std::string& shownInputFile);

/// The procedure a failure names, with "()" and, for one that is not a test, what it was:
/// "Check() (after SumsUp())", "Boot() (start-up)", "SetUp() (before procedure)" when the test
/// it ran for is not known.
std::string ProcedureShown(const TestFailed& failure);

/// The console's lines of a record (without the gaps around it), which the JUnit file repeats
/// as the text of the record; `shownFile` is the record's file as it is shown (for a test
/// failure its FailureFileText).
std::vector<std::string> RecordLines(const TestFailed& failure, const std::string& shownFile);
std::vector<std::string> RecordLines(const LaunchFailed& failure, const std::string& shownFile);
std::vector<std::string> RecordLines(const CompilerFailed& failure, const std::string& shownFile,
                                     std::string_view baseDirectory);
/// A parser error's lines; a warning's differ and are the console's own.
std::vector<std::string> ParserErrorLines(const ParserProblem& error, const std::string& shownFile);

/// "  Slow: Name() has run for 60 s".
std::string SlowTestLine(const TestSlow& slow);

/// "  Flaky: Name() passed on attempt 2 of 3".
std::string FlakyTestLine(const TestFlaky& flaky);

/// "  Skipped: reason".
std::string SkippedTestLine(const TestSkipped& skipped);

/// The lines of a test program's output: the note of what was cut first, if anything was, then
/// the kept lines, each without its line break and a CR before it.
std::vector<std::string> OutputLines(const ProgramOutput& output);

/// "Stats: " and the run's figures, worded by whether it failed and went on after failures.
std::string StatisticsLine(const RunFinished& run, bool ignoreErrors);

/// After the statistics of a run with failures: how to run the tests in the same order again.
std::string RepeatOrderLine(std::uint64_t seed);

}  // namespace vorantis

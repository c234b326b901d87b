#include "report/console_listener.h"

#include <utility>

#include "platform/console.h"
#include "report/line_coverage.h"
#include "report/record_texts.h"
#include "run/version_banner.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// Where a record's lines name what went wrong: a test failure's closing line is its last, a
// failed launch or compile says "Error:" after its file and variant, a parser error after its
// file.
constexpr std::size_t kLaunchErrorLine = 2;
constexpr std::size_t kParserErrorLine = 1;

}  // namespace

void ConsoleListener::OnEvent(const RunEvent& event) {
  tally_.Note(event);
  std::visit([this](const auto& e) { Show(e); }, event);
}

// The basic eight-colour codes: every terminal has them, and they follow its own palette, so
// that the lines stay readable on a dark background as on a light one. The reset comes before
// the line break, so that a line cut off by the terminal leaves no colour behind.
void ConsoleListener::Line(std::string_view text, Colour colour) {
  lastLineEmpty_ = text.empty();
  static constexpr std::string_view kCodes[] = {"", "31", "33", "34", "2", "32"};
  const std::string_view code = kCodes[static_cast<int>(colour)];
  if (!colour_ || code.empty()) {
    PrintLine(out_, ConsoleText(text));
    return;
  }
  PrintLine(out_, "\x1B[" + std::string(code) + "m" + ConsoleText(text) + "\x1B[0m");
}

// Every record block ends with an empty line, which parts the blocks from each other and from
// what follows; the output that led to a failure belongs to its block.
void ConsoleListener::Record(const std::vector<std::string>& lines, std::size_t marked,
                             const std::vector<std::string>& output) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    Line(lines[i], i == marked ? Colour::Red : Colour::Plain);
  ShowOutput(output);
  Gap();
}

// One empty line, never two: the gap before a block or after it may meet the other.
void ConsoleListener::Gap() {
  if (!lastLineEmpty_) Line("");
}

void ConsoleListener::ShowOutput(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  Line("  Output:");
  for (const std::string& line : lines) Line("    " + line);
}

void ConsoleListener::VerboseGap() {
  if (settings_.Verbose) Gap();
}

std::string ConsoleListener::Shown(std::string_view path) const {
  return MakeRelativePath(settings_.BaseDirectory, path);
}

void ConsoleListener::Show(const NoInputFiles&) {
  Line("Vorantis: No input files given");
  Line("Try 'Vorantis /?' for more information");
}

void ConsoleListener::Show(const CompilerMissing& e) {
  Line("Vorantis: Cannot locate/start the Korvalang compiler");
  Line("Use '/COMPILER' to specify the executable");
  if (e.response.empty()) return;
  Line("");
  Line("Compiler response: " + e.response);
}

void ConsoleListener::Show(const OutputRefused& e) {
  Line("Vorantis: " + e.reason + " " + e.target);
}

void ConsoleListener::Show(const NoTestMatches&) {
  Line("Vorantis: " + std::string(NoTestText(settings_)));
}

void ConsoleListener::Show(const TestListed& e) { Line(Shown(e.path) + ": " + e.name); }

void ConsoleListener::Show(const RunStarted& e) {
  if (!settings_.Verbose) return;
  const std::string rule(VersionBanner().size() + 4, '-');
  Line(rule);
  Line("  " + std::string(VersionBanner()));
  Line(rule);
  Line("  Using compiler: " + e.compilerVersion);
  Line("");
  Line("Random seed: " + std::to_string(e.seed));
}

void ConsoleListener::Show(const FileStarted& e) {
  file_ = e.path;
  runningTest_.clear();
  if (!settings_.Verbose) return;
  Line("Preparing file " + std::to_string(e.index + 1) + " of " + std::to_string(e.count) + ": " +
       Shown(e.path));
}

void ConsoleListener::Show(const VariantStarted& e) {
  variant_ = e.label;
  runningTest_.clear();
  if (settings_.Verbose) Line("Compiling with: " + e.label);
}

void ConsoleListener::Show(const TestStarted& e) {
  runningTest_ = e.name;
  if (!settings_.Verbose) return;
  Line("  Test " + std::to_string(e.number) + " of " + std::to_string(e.expected) + ": " + e.name +
           "()",
       Colour::Dim);
}

void ConsoleListener::Show(const TestSlow& e) { Line(SlowTestLine(e), Colour::Yellow); }

void ConsoleListener::Show(const TestPassed&) { runningTest_.clear(); }

// A restart follows a failure's record, which ends with its gap, or a skipped or flaky test,
// which without Verbose shows nothing to set apart.
void ConsoleListener::Show(const ProgramRestarted&) {
  runningTest_.clear();
  if (!settings_.Verbose) return;
  Gap();
  Line("Restarting Program for remaining tests.");
}

void ConsoleListener::Show(const TestFailed& e) {
  runningTest_.clear();
  VerboseGap();
  const std::vector<std::string> lines =
      RecordLines(e, FailureFileText(Shown(e.file), Shown(e.inputFile)));
  Record(lines, lines.size() - 1, std::exchange(failureOutput_, {}));
}

void ConsoleListener::Show(const LaunchFailed& e) {
  VerboseGap();
  Record(RecordLines(e, Shown(e.inputFile)), kLaunchErrorLine);
}

void ConsoleListener::Show(const CompilerFailed& e) {
  VerboseGap();
  Record(RecordLines(e, Shown(e.inputFile), settings_.BaseDirectory), kLaunchErrorLine);
}

// Without Verbose a warning names its input file, since no progress line did; an error
// always does.
void ConsoleListener::Show(const ParserProblem& e) {
  if (!e.warning) {
    VerboseGap();
    Record(ParserErrorLines(e, Shown(e.mainFile)), kParserErrorLine);
    return;
  }
  if (settings_.HideWarnings) return;
  if (!settings_.Verbose) Line("         File : " + Shown(e.mainFile));
  Line("Parser Warning: " + e.message, Colour::Yellow);
  if (e.file != e.mainFile) Line(" IncludeFile: " + e.file, Colour::Yellow);
  if (e.line != -1) Line("        Line: " + std::to_string(e.line), Colour::Yellow);
  Gap();
}

void ConsoleListener::Show(const FileSkipped& e) {
  if (settings_.HideWarnings) return;
  if (!settings_.Verbose) Line("  File : " + Shown(e.path));
  Line("  Warning: No valid ProcedureUnit Keywords found. Skipping this file.", Colour::Yellow);
  Gap();
}

void ConsoleListener::Show(const DebugOutput& e) {
  if (settings_.Verbose) Line("  Debug: " + e.message, Colour::Blue);
}

// What follows the statistics is shown with /QUIET too: it tells why a run failed. A run cut
// short never looks like one that passed.
void ConsoleListener::Show(const RunFinished& e) {
  VerboseGap();
  const bool aborted = e.status == RunStatus::RunAbortedByUser;
  if (e.failures > 0 || !settings_.HideWarnings) {
    const Colour colour = e.failures > 0 ? Colour::Red : aborted ? Colour::Yellow : Colour::Green;
    Line(StatisticsLine(e, settings_.IgnoreErrors), colour);
  }
  for (const std::string& line : tally_.Lines(e)) Line(line);
  if (e.failures > 0) Line(RepeatOrderLine(e.seed));
  if (aborted) ShowAbort();
  ShowDurations();
}

// Asked for, so shown with /QUIET too.
void ConsoleListener::ShowDurations() {
  if (!settings_.Durations || !times_ || times_->Times().empty()) return;
  const std::vector<TestTime> slowest = Slowest(times_->Times(), *settings_.Durations);
  Gap();
  Line("Test times, slowest first (" + std::to_string(slowest.size()) + " of " +
       std::to_string(times_->Times().size()) + " tests):");
  for (const std::string& line : TimeLines(slowest, settings_.BaseDirectory)) Line(line);
}

// In the report's words, and where it stopped, so that a hanging test can be found.
void ConsoleListener::ShowAbort() {
  Line("Testing aborted by the user.", Colour::Yellow);
  if (runningTest_.empty()) return;
  Line("  Running: " + runningTest_ + "() in " + Shown(file_) + " [" + variant_ + "]");
}

void ConsoleListener::Show(const DebugCopyFailed& e) {
  Line("Cannot create debug source file: " + e.path);
}

void ConsoleListener::Show(const ReportWritten& e) {
  if (!e.written) {
    Line("Cannot create report file: " + e.path);
  } else if (settings_.Verbose) {
    Line("Report written to: " + e.path);
  }
}

void ConsoleListener::Show(const JunitWritten& e) {
  if (!e.written) {
    Line("Cannot create JUnit file: " + e.path);
  } else if (settings_.Verbose) {
    Line("JUnit file written to: " + e.path);
  }
}

// Asked for, so shown with /QUIET too.
void ConsoleListener::Show(const CoverageMeasured& e) {
  if (e.counted)
    Line("Coverage: " + CoverageFigures(e.files));
  else
    Line(
        "Warning: no test program wrote line counts (is the compiler the bundled toolchain?); "
        "no coverage file is written.");
}

void ConsoleListener::Show(const CoverageWritten& e) {
  if (!e.written) {
    Line("Cannot create " + e.option + " file: " + e.path);
  } else if (settings_.Verbose) {
    Line(e.option + " file written to: " + e.path);
  }
}

// Output that leads to a failure is shown under its record; other output, of a passing test or
// of what ran around the tests, only with Verbose, where it was written.
void ConsoleListener::Show(const ProgramOutput& e) {
  if (e.forFailure) {
    failureOutput_ = OutputLines(e);
  } else if (settings_.Verbose) {
    ShowOutput(OutputLines(e));
  }
}

void ConsoleListener::Show(const TestSkipped& e) {
  runningTest_.clear();
  if (settings_.Verbose) Line(SkippedTestLine(e), Colour::Yellow);
}

void ConsoleListener::Show(const TestFlaky& e) { Line(FlakyTestLine(e), Colour::Yellow); }

// Under the record of the test's first failure.
void ConsoleListener::Show(const TestRerunsFailed& e) {
  Line("  Retried: " + e.name + "() failed on all " + std::to_string(e.attempts) + " attempts",
       Colour::Yellow);
  Gap();
}

void ConsoleListener::Show(const RerunningAll& e) {
  Line("Vorantis: " + e.reason + "; running all tests.", Colour::Yellow);
}

// The record serves /FAILED; a run that does not ask for it, as a CI job with a read-only home
// does not, would only get one more line in every log.
void ConsoleListener::Show(const FailureRecordNotWritten& e) {
  if (!settings_.Verbose && !settings_.RerunFailed) return;
  Line("Vorantis: Cannot write the record of failed tests: " + e.path + " (" + e.reason + ")",
       Colour::Yellow);
}

}  // namespace vorantis

/*
 * Builds the wording that several outputs of a run share: why no test was found, the names of
 * failure kinds and launch problems, the label-aligned lines of each record, and one-line notes
 * for slow, flaky and skipped tests, program output and the closing statistics. Each function
 * takes event records or settings and returns text, leaving where it goes to the callers.
 */
#include "report/record_texts.h"

#include <algorithm>

#include "sources/path_helpers.h"

namespace vorantis {

std::string_view NoTestText(const RunSettings& settings) {
  const bool tests = !settings.TestPatterns.empty();
  if (settings.ExcludePatterns.empty())
    return tests ? "No test matches the /TEST patterns." : "The input files hold no test.";
  return tests ? "No test matches the /TEST patterns but not the /EXCLUDE patterns."
               : "No test is left after the /EXCLUDE patterns.";
}

FailureTexts TextsFor(FailureKind kind, std::string_view messageText) {
  switch (kind) {
    case FailureKind::Fail: return {"Fail() called", "Fail() called!"};
    case FailureKind::AssertFail: {
      // The expression starts at index 11. Clamping keeps substr in range, so a message of 11
      // characters or fewer gives "Assert() failed".
      std::string expression(messageText.substr(std::min<std::size_t>(11, messageText.size())));
      return {"Assert(" + expression + ") failed", "Assert(" + expression + ") failed!"};
    }
    case FailureKind::OnError:
      return {"Error caught by OnError library", "Error caught by OnError library!"};
    case FailureKind::Signal:
      return {"Received fatal error signal", "Fatal error signal received!"};
    case FailureKind::Timeout: return {"Time limit exceeded", "Time limit exceeded!"};
  }
  // Reached only for a value outside the listed kinds; both texts then come back empty.
  return {};
}

LaunchProblemTexts TextsFor(LaunchProblem problem) {
  switch (problem) {
    case LaunchProblem::CannotStart: return {"Cannot execute program", "Cannot execute program."};
    case LaunchProblem::NoPipe:
      return {"Cannot create pipes for communication.", "Cannot create pipes for communication."};
  }
  return {};
}

namespace {

// line -> "In included file: " file "(Line: " number ")", as the compiler control writes it.
void ShowIncludedFile(std::string& line, std::string_view baseDirectory) {
  constexpr std::string_view kLead = "In included file: ";
  const std::size_t lineField = line.rfind("(Line: ");
  // The line stays as it is unless it has the lead, ends in ")", and has a "(Line: " field after a
  // non-empty file name. rfind takes the last such field, so a file name containing "(Line: "
  // stays whole.
  if (!line.starts_with(kLead) || !line.ends_with(")") || lineField == std::string::npos ||
      lineField <= kLead.size())
    return;
  const std::string file = line.substr(kLead.size(), lineField - kLead.size());
  // Only the file part between the lead and "(Line: " is swapped for its relative form.
  line.replace(kLead.size(), file.size(), MakeRelativePath(baseDirectory, file));
}

}  // namespace

std::vector<std::string> ErrorLines(std::string_view text, std::string_view baseDirectory) {
  // Starting with one empty line means text without LF yields one line, empty text yields a single
  // empty line, and a trailing LF leaves an empty last line.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  for (std::string& line : lines) ShowIncludedFile(line, baseDirectory);
  return lines;
}

std::string FailureFileText(const std::string& shownFile, const std::string& shownInputFile) {
  // For example, "inc.kl" tested by "main.kl" gives "inc.kl (tested by main.kl)". An empty name on
  // either side returns the shown file unchanged.
  if (shownFile.empty() || shownInputFile.empty() || shownFile == shownInputFile) return shownFile;
  return shownFile + " (tested by " + shownInputFile + ")";
}

std::string ProcedureShown(const TestFailed& failure) {
  const std::string name = failure.testName + "()";
  const std::string test = failure.forTest.empty() ? "procedure" : failure.forTest + "()";
  switch (failure.procedure) {
    case ProcedureKind::Test: return name;
    case ProcedureKind::Startup: return name + " (start-up)";
    case ProcedureKind::Shutdown: return name + " (shut-down)";
    case ProcedureKind::Before: return name + " (before " + test + ")";
    case ProcedureKind::After: return name + " (after " + test + ")";
  }
  return name;
}

// The labels line their colons up.
std::vector<std::string> RecordLines(const TestFailed& failure, const std::string& shownFile) {
  return {"     File: " + shownFile,
          "     Line: " + failure.line,
          " Compiled: " + failure.variantLabel,
          "     Test: " + ProcedureShown(failure),
          "  Message: " + failure.message,
          "",
          "  " + TextsFor(failure.kind, failure.messageText).closing};
}

// The reason follows as a detail line, as the lines of a compiler error do.
std::vector<std::string> RecordLines(const LaunchFailed& failure, const std::string& shownFile) {
  std::vector<std::string> lines = {"    File : " + shownFile, " Compiled: " + failure.variantLabel,
                                    "    Error: " + std::string(TextsFor(failure.problem).shown)};
  if (!failure.reason.empty()) lines.push_back("  " + failure.reason);
  return lines;
}

std::vector<std::string> RecordLines(const CompilerFailed& failure, const std::string& shownFile,
                                     std::string_view baseDirectory) {
  std::vector<std::string> lines = {"    File : " + shownFile, " Compiled: " + failure.variantLabel,
                                    "    Error: Compiler Error"};
  // Every error line is indented two blanks under the "Error" line, including empty ones from
  // blank or trailing LFs.
  for (const std::string& line : ErrorLines(failure.errorText, baseDirectory))
    lines.emplace_back("  ").append(line);
  return lines;
}

std::vector<std::string> ParserErrorLines(const ParserProblem& error,
                                          const std::string& shownFile) {
  std::vector<std::string> lines = {"         File : " + shownFile,
                                    "  Parser Error: " + error.message};
  // The include is shown as given, not relative. The line row is left out when the line is -1.
  if (error.file != error.mainFile) lines.push_back(" IncludeFile: " + error.file);
  if (error.line != -1) lines.push_back("        Line: " + std::to_string(error.line));
  return lines;
}

std::string SlowTestLine(const TestSlow& slow) {
  return "  Slow: " + slow.name + "() has run for " + std::to_string(slow.seconds) + " s";
}

std::string FlakyTestLine(const TestFlaky& flaky) {
  return "  Flaky: " + flaky.name + "() passed on attempt " + std::to_string(flaky.attempt) +
         " of " + std::to_string(flaky.attempts);
}

std::string SkippedTestLine(const TestSkipped& skipped) { return "  Skipped: " + skipped.reason; }

std::vector<std::string> OutputLines(const ProgramOutput& output) {
  std::vector<std::string> lines;
  if (!output.cutNote.empty()) lines.push_back(output.cutNote);
  std::string_view text = output.text;
  while (!text.empty()) {
    // find gives npos on a last line without LF, and min() turns that into the text's end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    // Stepping past the LF, clamped at the end, means a trailing LF adds no empty line, unlike
    // ErrorLines.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string StatisticsLine(const RunFinished& run, bool ignoreErrors) {
  const std::int64_t seconds = run.testingTime;
  std::string line = "Stats: ";
  // With failures, ignoreErrors leads with their count ("3 failures, 12 successful tests ...");
  // otherwise the line reads "Failure after 12 successful tests ...". Seconds are split into
  // minutes and rest, so 125 gives "2 min, 5 sec".
  if (run.failures > 0 && ignoreErrors) line += std::to_string(run.failures) + " failures, ";
  if (run.failures > 0 && !ignoreErrors) line += "Failure after ";
  return line + std::to_string(run.passedTests) + " successful tests in " +
         std::to_string(run.testedFiles) + " files. (" + std::to_string(seconds / 60) + " min, " +
         std::to_string(seconds % 60) + " sec)";
}

std::string RepeatOrderLine(std::uint64_t seed) {
  const std::string n = std::to_string(seed);
  return "Random seed: " + n + " (repeat this order with /SEED " + n + ")";
}

}  // namespace vorantis

// The report document, written from the run settings, the run's figures and the ReportState.

#include <sstream>
#include <string_view>

#include "platform/files.h"
#include "platform/system_info.h"
#include "report/html_fragments.h"
#include "report/html_report.h"
#include "report/line_coverage.h"
#include "run/version_banner.h"

namespace vorantis {

namespace {

// Every line of the page ends in CR LF, like the literal breaks written throughout this file.
constexpr std::string_view kCrLf = "\r\n";

// Split a count of seconds for the Testing time row: 754 seconds gives Minutes "12" and Seconds
// "34".
std::string Minutes(std::int64_t seconds) { return std::to_string(seconds / 60); }
std::string Seconds(std::int64_t seconds) { return std::to_string(seconds % 60); }

// A titled block of the report body; `htmlText` is written as one line.
std::string Block(std::string_view title, std::string_view htmlText) {
  // The title stands on its own line above a pre element, so list lines joined by CR LF keep their
  // breaks and spacing; htmlText is inserted as it is, so callers escape plain text first.
  std::string block(title);
  block += kCrLf;
  block += "<blockquote><pre>\r\n";
  block += htmlText;
  block += "\r\n</pre></blockquote>\r\n\r\n";
  return block;
}

// A block written only when its list holds anything.
std::string BlockIfAny(std::string_view title, std::string_view htmlText) {
  // An empty list drops its title too; Block itself is used where a heading must always appear.
  return htmlText.empty() ? std::string() : Block(title, htmlText);
}

// The closing section of failures or warnings, with the back link of the last open entry.
std::string SectionsIfAny(std::string_view heading, std::string_view sections,
                          std::string_view backAnchor) {
  // OpenEntry closes each earlier entry with a back link and blockquote end when the next one
  // opens, so the last entry is still open here and gets its closing from this function.
  if (sections.empty()) return "";
  return std::string(heading) + "\r\n\r\n" + std::string(sections) + "\r\n<a href=\"#" +
         std::string(backAnchor) + "\">(back)</a>\r\n</blockquote>\r\n\r\n";
}

}  // namespace

// Always "Linux " followed by what KernelRelease returns.
std::string OperatingSystemName() { return "Linux " + KernelRelease(); }

std::string HtmlReport::StatisticsRows() const {
  // The three counts are disjoint: FileSkipped marks its file failed so FileFinished never counts
  // it correct, and OpenEntry counts a file as failed once. With 3 correct, 1 failed and 2 skipped
  // this gives "6  (3 correct, 1 with errors, 2 skipped)".
  const int files = state_.SkippedFileCount + state_.CorrectFileCount + state_.FailedFileCount;
  const std::string testFiles = std::to_string(files) + "  (" +
                                std::to_string(state_.CorrectFileCount) + " correct, " +
                                std::to_string(state_.FailedFileCount) + " with errors, " +
                                std::to_string(state_.SkippedFileCount) + " skipped)";
  std::string warnings = std::to_string(state_.WarningCount);
  // WarningCount includes hidden warnings, since ParserProblem counts before checking
  // HideWarnings, so the note explains a count with no listed sections.
  if (state_.WarningCount != 0 && settings_.HideWarnings) warnings += " (warnings not listed)";
  const std::string options =
      std::string(settings_.HideWarnings ? "Hide warnings, " : "") +
      (settings_.IgnoreErrors ? "Resume tests after errors." : "Abort tests on first error.");
  // The run status indexes both arrays, so these texts and cells follow the same order as
  // StatusName in the JSON stream: completed, stopped at a failure, aborted.
  static constexpr std::string_view kStatusTexts[] = {"All tests completed.",
                                                      "Testing aborted due to failed test.",
                                                      "Testing aborted by the user."};
  static constexpr std::string_view kStatusCells[] = {kPlainCell, kErrorCell, kWarningCell};
  const auto status = static_cast<std::size_t>(figures_.status);
  const int failures = figures_.failures;
  const std::int64_t time = figures_.testingTime;
  // Only Failures, Parser Warnings and Status take a colour other than plain; every value is
  // escaped by TextRow.
  return TextRow("Date", FormatLocalTime(figures_.startTime)) +
         TextRow("Vorantis Version", VersionBanner()) +
         TextRow("Compiler Version", figures_.compilerVersion) +
         TextRow("Operatingsystem", OperatingSystemName()) + TextRow("Testfiles", testFiles) +
         TextRow("Successful tests", std::to_string(figures_.passedTests)) +
         TextRow("Failures", std::to_string(failures), failures == 0 ? kPlainCell : kErrorCell) +
         TextRow("Parser Warnings", warnings,
                 state_.WarningCount == 0 ? kPlainCell : kWarningCell) +
         TextRow("Options", options) +
         TextRow("Testing time", Minutes(time) + " minutes, " + Seconds(time) + " seconds") +
         TextRow("Status", kStatusTexts[status], kStatusCells[status]);
}

// With /DURATIONS: every test's time, in the order the tests ended.
std::string HtmlReport::TestTimesBlock() const {
  // Empty without /DURATIONS, and also when no TestTimes was given, since the constructor allows a
  // null pointer.
  if (!settings_.Durations || !times_) return "";
  std::string lines;
  // Each line is escaped on its own before joining, so a test name holding markup shows as text.
  for (const std::string& line : TimeLines(times_->Times(), settings_.BaseDirectory)) {
    if (!lines.empty()) lines += kCrLf;
    lines += HtmlEscape(line);
  }
  return BlockIfAny("<b>Test times:</b>", lines);
}

// With /COVERAGE or /COBERTURA: each file under test, the share of its lines that ran and the
// lines that never did.
std::string HtmlReport::CoverageBlock() const {
  // coverage_ is set only by a CoverageMeasured event; nothing is written unless that event said
  // lines were counted.
  if (!coverage_.counted) return "";
  std::string rows;
  for (const FileCoverage& file : coverage_.files) {
    std::string text = PercentRun(file.covered, file.lines) + " (" + std::to_string(file.covered) +
                       " of " + std::to_string(file.lines) + " lines)";
    for (std::size_t i = 0; i < file.neverRun.size(); ++i)
      text += (i == 0 ? "; never run: " : ", ") + std::to_string(file.neverRun[i]);
    rows += TextRow(file.file, text, file.neverRun.empty() ? kPlainCell : kWarningCell);
  }
  return "<b>Coverage: " + HtmlEscape(CoverageFigures(coverage_.files)) +
         "</b>\r\n<blockquote>\r\n" + TableStart() + rows + TableEnd() +
         "</blockquote><br>\r\n\r\n";
}

bool HtmlReport::WriteReport(const std::string& path) {
  // The failure and warning link lists go in as they are, because OpenEntry already wrote them as
  // HTML with escaped names; every other list is plain text and escaped here. The failfiles and
  // warnfiles anchors are the targets of the entries' back links. Correct files always appears, as
  // "(none)" when empty.
  std::ostringstream page;
  page << kReportStart
       << "<body bgcolor=\"#FFFFDF\" link=\"#009999\" vlink=\"#006666\" alink=\"#00CCCC\">\r\n"
          "<BR><HR><center>\r\n"
          "<H2>Vorantis - Test report</H2></center>\r\n"
          "<HR><BR>\r\n"
          "\r\n"
          "<b>Statistics:</b>\r\n"
          "<blockquote>\r\n"
       << TableStart() << StatisticsRows() << TableEnd() << "</blockquote><br>\r\n\r\n"
       << Block("<b>Base Directory:</b>", HtmlEscape(settings_.BaseDirectory))
       << BlockIfAny("<b><a name=\"failfiles\">Files With failures:</a></b>",
                     state_.FailedFileLinks)
       << BlockIfAny("<b><a name=\"warnfiles\">Files with Parser warnings:</a></b>",
                     state_.WarnedFileLinks)
       << BlockIfAny("<b>Skipped files:</b>", HtmlEscape(state_.SkippedFiles))
       << Block("<b>Correct files:</b>",
                state_.CorrectFiles.empty() ? "(none)" : HtmlEscape(state_.CorrectFiles))
       << BlockIfAny("<b>Output from UnitDebug() statements:</b>", HtmlEscape(state_.DebugOutput))
       << BlockIfAny("<b>Skipped tests:</b>", HtmlEscape(state_.SkippedTests))
       << BlockIfAny("<b>Flaky tests (passed when run again):</b>", HtmlEscape(state_.FlakyTests))
       << SectionsIfAny("<HR><center><b>Failed Tests and Error messages</b></center><hr><br>",
                        state_.FailureSections, "failfiles")
       << SectionsIfAny("<HR><center><b>Parser warnings</b></center><hr><br>",
                        state_.WarningSections, "warnfiles")
       << TestTimesBlock() << CoverageBlock() << "<HR>\r\n</body></html>\r\n";
  // The page is built whole in memory without changing the state, so every call writes the same
  // text; the result is what WriteFileWhole returns.
  return WriteFileWhole(path, page.str());
}

}  // namespace vorantis

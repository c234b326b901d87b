/*
 * Ends a run in two steps. FinishRun settles the status from the cancel flag, the failures and
 * IgnoreErrors, stores the figures, closes the last file's records and shows the statistics line.
 * EndRun then writes the HTML report when a path is set, tells the outcome, and, in window mode,
 * hands the window this object as its report writer. WriteReport assembles the report from the
 * ReportState lists and StatisticsRows, using the figures FinishRun stored.
 */
#include "report/end_of_run.h"

#include <fstream>
#include <string_view>

#include "driver/version_banner.h"
#include "platform/system_info.h"
#include "report/html_fragments.h"

namespace {

// Every report line ends in CRLF.
constexpr std::string_view kCrLf = "\r\n";

// Whole minutes and leftover seconds: 125 gives "2" and "5".
std::string Minutes(std::int64_t seconds) { return std::to_string(seconds / 60); }
std::string Seconds(std::int64_t seconds) { return std::to_string(seconds % 60); }

// Escapes plain text before it goes into a cell.
std::string Row(std::string_view label, const std::string& text,
                std::string_view colour = kPlainCell) {
  return TableRow(label, HtmlEscape(text), colour);
}

// A titled block of the report body; `htmlText` is written as one line.
std::string Block(std::string_view title, std::string_view htmlText) {
  std::string block(title);
  block += kCrLf;
  block += "<blockquote><pre>\r\n";
  block += htmlText;
  block += "\r\n</pre></blockquote>\r\n\r\n";
  return block;
}

// A block written only when its list holds anything.
std::string BlockIfAny(std::string_view title, std::string_view htmlText) {
  return htmlText.empty() ? std::string() : Block(title, htmlText);
}

// The closing section of failures or warnings, with the back link of the last open entry.
std::string SectionsIfAny(std::string_view heading, std::string_view sections,
                          std::string_view backAnchor) {
  if (sections.empty()) return "";
  return std::string(heading) + "\r\n\r\n" + std::string(sections) + "\r\n<a href=\"#" +
         std::string(backAnchor) + "\">(back)</a>\r\n</blockquote>\r\n\r\n";
}

}  // namespace

std::string OperatingSystemName() { return "Linux " + KernelRelease(); }

void EndOfRun::FinishRun(int failures, int passedTests, int testedFiles, std::int64_t testingTime) {
  // A GUI cancel is checked first, so a cancelled run with failures counts as aborted by the user;
  // failures decide only when IgnoreErrors is off.
  if (settings_.GuiMode && settings_.CancelRequested)
    status_ = RunStatus::RunAbortedByUser;
  else if (failures > 0 && !settings_.IgnoreErrors)
    status_ = RunStatus::RunAbortedOnFailure;
  else
    status_ = RunStatus::RunCompleted;
  passedTests_ = passedTests;
  failures_ = failures;
  records_.FinishFile();
  const std::string line = StatisticsLine(testedFiles, testingTime);
  // The window shows the line framed by empty lines whatever HideWarnings says.
  if (log_.IsWindow()) {
    log_.Line("");
    log_.Line(line);
    log_.Line("");
    return;
  }
  if (settings_.Verbose) log_.Line("");
  // On the console, the Verbose empty line is still printed even when the line itself is dropped.
  if (failures_ == 0 && settings_.HideWarnings) return;
  log_.Line(line);
}

// With 2 failures, IgnoreErrors, 10 passed, 3 files and 125 seconds: "Stats: 2 failures, 10
// successful tests in 3 files. (2 min, 5 sec)"; without IgnoreErrors it reads "Stats: Failure
// after 10 successful ...".
std::string EndOfRun::StatisticsLine(int testedFiles, std::int64_t testingTime) const {
  std::string line = "Stats: ";
  if (failures_ > 0 && settings_.IgnoreErrors) line += std::to_string(failures_) + " failures, ";
  if (failures_ > 0 && !settings_.IgnoreErrors) line += "Failure after ";
  return line + std::to_string(passedTests_) + " successful tests in " +
         std::to_string(testedFiles) + " files. (" + Minutes(testingTime) + " min, " +
         Seconds(testingTime) + " sec)";
}

void EndOfRun::EndRun() {
  const std::string& path = settings_.ReportFile;
  if (!path.empty()) {
    const bool written = WriteReport(path);
    // On the console, success is told only with Verbose, while failure is always told; the window
    // gets only a message box on failure.
    if (!log_.IsWindow() && written && settings_.Verbose) log_.Line("Report written to: " + path);
    if (!log_.IsWindow() && !written) log_.Line("Cannot create report file: " + path);
    if (log_.IsWindow() && !written) sink_.ShowMessageBox("Cannot save report file:\r\n" + path);
  }
  if (!log_.IsWindow()) return;
  // With IgnoreErrors an abort only stopped the tests; the results are still worth a look.
  if (settings_.IgnoreErrors) settings_.CancelRequested = false;
  // Passes true unless a cancel still stands.
  sink_.FinishWindow(*this, !settings_.CancelRequested);
}

std::string EndOfRun::StatisticsRows() const {
  // Files counted are the skipped, correct and failed ones together.
  const int files = state_.SkippedFileCount + state_.CorrectFileCount + state_.FailedFileCount;
  const std::string testFiles = std::to_string(files) + "  (" +
                                std::to_string(state_.CorrectFileCount) + " correct, " +
                                std::to_string(state_.FailedFileCount) + " with errors, " +
                                std::to_string(state_.SkippedFileCount) + " skipped)";
  std::string warnings = std::to_string(state_.WarningCount);
  if (state_.WarningCount != 0 && settings_.HideWarnings) warnings += " (warnings not listed)";
  const std::string options =
      std::string(settings_.HideWarnings ? "Hide warnings, " : "") +
      (settings_.IgnoreErrors ? "Resume tests after errors." : "Abort tests on first error.");
  // Both arrays are indexed by RunStatus and must keep the enum's order: completed, aborted on
  // failure, aborted by user.
  static constexpr std::string_view kStatusTexts[] = {"All tests completed.",
                                                      "Testing aborted due to failed test.",
                                                      "Testing aborted by the user."};
  static constexpr std::string_view kStatusCells[] = {kPlainCell, kErrorCell, kWarningCell};
  const auto status = static_cast<std::size_t>(status_);
  // The report's time comes from the settings, not from the testingTime FinishRun was given.
  const std::int64_t time = settings_.TestingTime;
  return Row("Date", FormatLocalTime(settings_.RunStartTime)) +
         Row("Vorantis Version", std::string(VersionBanner())) +
         Row("Compiler Version", settings_.CompilerVersion) +
         Row("Operatingsystem", OperatingSystemName()) + Row("Testfiles", testFiles) +
         Row("Successful tests", std::to_string(passedTests_)) +
         Row("Failures", std::to_string(failures_), failures_ == 0 ? kPlainCell : kErrorCell) +
         Row("Parser Warnings", warnings, state_.WarningCount == 0 ? kPlainCell : kWarningCell) +
         Row("Options", options) +
         Row("Testing time", Minutes(time) + " minutes, " + Seconds(time) + " seconds") +
         Row("Status", std::string(kStatusTexts[status]), kStatusCells[status]);
}

bool EndOfRun::WriteReport(const std::string& path) {
  // Binary mode writes the CRLF endings unchanged; trunc replaces any earlier file.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file << kReportStart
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
       << SectionsIfAny("<HR><center><b>Failed Tests and Error messages</b></center><hr><br>",
                        state_.FailureSections, "failfiles")
       << SectionsIfAny("<HR><center><b>Parser warnings</b></center><hr><br>",
                        state_.WarningSections, "warnfiles")
       << "<HR>\r\n</body></html>\r\n";
  // A report cut short (a full disk, /dev/full) is no report.
  file.close();
  // close flushes the buffer, so a write error that shows only then still makes this false.
  return !file.fail();
}

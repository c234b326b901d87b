#include "report/html_report.h"

#include <utility>

#include "report/html_fragments.h"
#include "report/record_texts.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

constexpr std::string_view kCrLf = "\r\n";

void AppendListLine(std::string& list, std::string_view line) {
  if (!list.empty()) list += kCrLf;
  list += line;
}

// The entry heading shared by failure and warning sections; `prefix` names the anchors
// ("file" or "warn") and `backAnchor` the list the back link returns to.
struct EntryKind {
  bool ReportState::*open;
  int ReportState::*count;
  std::string ReportState::*links;
  std::string ReportState::*sections;
  std::string_view prefix;
  std::string_view backAnchor;
};

constexpr EntryKind kFailureEntry{&ReportState::CurrentFileFailed,
                                  &ReportState::FailedFileCount,
                                  &ReportState::FailedFileLinks,
                                  &ReportState::FailureSections,
                                  "file",
                                  "failfiles"};
constexpr EntryKind kWarningEntry{&ReportState::CurrentFileWarned,
                                  &ReportState::WarnedFileCount,
                                  &ReportState::WarnedFileLinks,
                                  &ReportState::WarningSections,
                                  "warn",
                                  "warnfiles"};

void OpenEntry(ReportState& state, const EntryKind& kind) {
  std::string& sections = state.*kind.sections;
  if (state.*kind.open) {
    sections += "\r\n<br>\r\n\r\n";
    return;
  }
  state.*kind.open = true;
  const std::string n = std::to_string(++(state.*kind.count));
  const std::string shown = HtmlEscape(state.CurrentFile);
  AppendListLine(state.*kind.links,
                 "<a href=\"#" + std::string(kind.prefix) + n + "\">" + shown + "</a>");
  if (!sections.empty()) {
    sections +=
        "<a href=\"#" + std::string(kind.backAnchor) + "\">(back)</a>\r\n</blockquote>\r\n\r\n";
  }
  sections += "<b><a name=\"" + std::string(kind.prefix) + n + "\">" + shown +
              "</a></b>\r\n<blockquote>\r\n";
}

std::string JoinEscaped(const std::vector<std::string>& lines, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += separator;
    joined += HtmlEscape(lines[i]);
  }
  return joined;
}

// The program's output as it was written, its spaces kept.
std::string OutputRow(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  return TableRow("Output", "<pre>" + JoinEscaped(lines, "\r\n") + "</pre>", kPlainCell);
}

}  // namespace

void HtmlReport::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Keep(e); }, event);
}

void HtmlReport::OpenFailureEntry() { OpenEntry(state_, kFailureEntry); }
void HtmlReport::OpenWarningEntry() { OpenEntry(state_, kWarningEntry); }

void HtmlReport::Keep(const RunStarted&) {
  state_ = ReportState{};
  figures_ = RunFinished{};
  debug_ = DebugBound();
}

void HtmlReport::Keep(const FileStarted& e) {
  state_.CurrentFile = MakeRelativePath(settings_.BaseDirectory, e.path);
  state_.CurrentFileFailed = false;
  state_.CurrentFileWarned = false;
}

// A line of an include names its file, or it would seem to point into the input file.
void HtmlReport::Keep(const TestFailed& e) {
  std::string lineInFile = e.line;
  const std::string shownFile = MakeRelativePath(settings_.BaseDirectory, e.file);
  if (!shownFile.empty() && shownFile != state_.CurrentFile) lineInFile += " (" + shownFile + ")";
  OpenFailureEntry();
  state_.FailureSections +=
      TableStart() + TextRow("Error", TextsFor(e.kind, e.messageText).tableError, kErrorCell) +
      TextRow("Message", e.message) + TextRow("Line", lineInFile) +
      TextRow("Test", ProcedureShown(e)) + TextRow("Compiled with", e.variantLabel) +
      OutputRow(std::exchange(failureOutput_, {})) + TableEnd();
}

void HtmlReport::Keep(const LaunchFailed& e) {
  OpenFailureEntry();
  state_.FailureSections +=
      TableStart() + TextRow("Error", TextsFor(e.problem).tableError, kErrorCell) +
      TextRow("Message", e.reason) + TextRow("Line", "") + TextRow("Test", "()") +
      TextRow("Compiled with", e.variantLabel) + TableEnd();
}

void HtmlReport::Keep(const CompilerFailed& e) {
  OpenFailureEntry();
  state_.FailureSections +=
      TableStart() + TextRow("Error", "Compiler Error", kErrorCell) +
      TableRow("Message", JoinEscaped(ErrorLines(e.errorText, settings_.BaseDirectory), "<br>"),
               kPlainCell) +
      TextRow("Compiled with", e.variantLabel) + TableEnd();
}

// Warnings are counted also when HideWarnings keeps them out of the report. The file holding
// the problem is named only when it is an include, as its full path.
void HtmlReport::Keep(const ParserProblem& e) {
  if (e.warning) {
    ++state_.WarningCount;
    if (settings_.HideWarnings) return;
    OpenWarningEntry();
  } else {
    OpenFailureEntry();
  }
  std::string table = TableStart();
  table += e.warning ? TextRow("Warning", e.message, kWarningCell)
                     : TextRow("Parser Error", e.message, kErrorCell);
  if (e.file != e.mainFile) table += TextRow("IncludeFile", e.file);
  if (e.line != -1) table += TextRow("Line", std::to_string(e.line));
  (e.warning ? state_.WarningSections : state_.FailureSections) += table + TableEnd();
}

// A skipped file is listed and never counted as correct, but opens no failure entry.
void HtmlReport::Keep(const FileSkipped& e) {
  ++state_.SkippedFileCount;
  AppendListLine(state_.SkippedFiles, MakeRelativePath(settings_.BaseDirectory, e.path));
  state_.CurrentFileFailed = true;
}

// Debug output is bounded per test: from one test's start to the next, or to the end of its file.
void HtmlReport::Keep(const TestStarted&) { EndDebugOfTest(); }

void HtmlReport::Keep(const DebugOutput& e) {
  if (const auto kept = debug_.Kept(e.message)) AppendListLine(state_.DebugOutput, *kept);
}

void HtmlReport::EndDebugOfTest() {
  const std::string note = debug_.Note();
  if (!note.empty()) AppendListLine(state_.DebugOutput, note);
  debug_ = DebugBound();
}

void HtmlReport::Keep(const FileFinished&) {
  EndDebugOfTest();
  if (state_.CurrentFile.empty() || state_.CurrentFileFailed) return;
  ++state_.CorrectFileCount;
  AppendListLine(state_.CorrectFiles, state_.CurrentFile);
}

void HtmlReport::Keep(const RunFinished& e) { figures_ = e; }

// Only a failure has a place for the output that led to it.
void HtmlReport::Keep(const ProgramOutput& e) {
  if (e.forFailure) failureOutput_ = OutputLines(e);
}

// "tests/math.kl [/UNICODE]: Adds()", as the JUnit file names a test's suite.
std::string HtmlReport::TestShown(const std::string& name) const {
  return state_.CurrentFile + " [" + variant_ + "]: " + name + "()";
}

void HtmlReport::Keep(const TestSkipped& e) {
  AppendListLine(state_.SkippedTests, TestShown(e.name) + " - " + e.reason);
}

void HtmlReport::Keep(const TestFlaky& e) {
  AppendListLine(state_.FlakyTests, TestShown(e.name) + " passed on attempt " +
                                        std::to_string(e.attempt) + " of " +
                                        std::to_string(e.attempts));
}

}  // namespace vorantis

/*
 * Records keeps a run's results in ReportState as events arrive and echoes each one through the
 * MessageLog. Each failure, launch problem, compiler error or parser problem is appended as an
 * HTML table to the current file's failure or warning section. It is also shown as detail lines in
 * the console or window layout. BeginFile closes the previous file through FinishFile, so a file
 * with no failure and no skip is listed as correct when the next file begins or FinishFile is
 * called.
 */
#include "report/records.h"

#include <algorithm>
#include <vector>

#include "report/html_fragments.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Lists are CR LF separated with no trailing separator, so the first line goes in bare.
void AppendListLine(std::string& list, std::string_view line) {
  if (!list.empty()) list += kCrLf;
  list += line;
}

// The entry heading shared by failure and warning sections; `prefix` names the anchors
// ("file" or "warn") and `backAnchor` the list the back link returns to.
struct EntryKind {
  // Pointers to members let one OpenEntry serve both failure and warning bookkeeping: the open
  // flag, file counter, link list and section text.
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

// The first entry of a file adds a link and an anchor numbered from 1; the third failed file, for
// example, gets "#file3". Before that heading it closes the previous file's blockquote with a back
// link. Later entries of the same file are only separated by a break.
void OpenEntry(ReportState& state, const EntryKind& kind) {
  std::string& sections = state.*kind.sections;
  if (state.*kind.open) {
    sections += "\r\n<br>\r\n\r\n";
    return;
  }
  // For failures the open flag is CurrentFileFailed, so opening any failure entry also keeps the
  // file out of FinishFile's correct list.
  state.*kind.open = true;
  const std::string n = std::to_string(++(state.*kind.count));
  const std::string shown = HtmlEscape(state.CurrentFile);
  AppendListLine(state.*kind.links,
                 "<a href=\"#" + std::string(kind.prefix) + n + "\">" + shown + "</a>");
  // An empty section text means this is the first file of its kind, with no blockquote to close.
  if (!sections.empty()) {
    sections +=
        "<a href=\"#" + std::string(kind.backAnchor) + "\">(back)</a>\r\n</blockquote>\r\n\r\n";
  }
  sections += "<b><a name=\"" + std::string(kind.prefix) + n + "\">" + shown +
              "</a></b>\r\n<blockquote>\r\n";
}

struct FailureTexts {
  std::string tableError;  // the "Error" row
  std::string closing;     // the last line shown, without the leading blanks
};

FailureTexts TextsFor(FailureKind kind, std::string_view messageText) {
  switch (kind) {
    case FailureKind::Fail: return {"Fail() called", "Fail() called!"};
    case FailureKind::AssertFail: {
      std::string expression(messageText.substr(std::min<std::size_t>(11, messageText.size())));
      return {"Assert(" + expression + ") failed", "Assert(" + expression + ") failed!"};
    }
    case FailureKind::OnError:
      return {"Error caught by OnError library", "Error caught by OnError library!"};
    case FailureKind::Signal:
      return {"Received fatal error signal", "Fatal error signal received!"};
  }
  // Any kind not listed above gives empty texts for both the table row and the closing line.
  return {};
}

std::string Concat(std::string_view a, std::string_view b) {
  return std::string(a) + std::string(b);
}

// The detail lines of a test failure; on the console the colons line up.
struct FailureLabels {
  std::string_view file, line, compiled, test, message;
};

constexpr FailureLabels kWindowLabels{"File: ", "Line: ", "Compiled: ", "Test: ", "Message: "};
constexpr FailureLabels kConsoleLabels{
    "     File: ", "     Line: ", " Compiled: ", "     Test: ", "  Message: "};

// The lines of a compiler's error text: CRs dropped, cut at every LF.
std::vector<std::string> ErrorLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  return lines;
}

// convert is applied to each piece before joining, so HtmlEscape escapes the error lines while the
// "<br>" separators stay raw.
std::string Join(const std::vector<std::string>& pieces, std::string_view separator,
                 std::string (*convert)(std::string_view)) {
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += separator;
    joined += convert(pieces[i]);
  }
  return joined;
}

}  // namespace

// Clears all counts, lists and sections for a new run.
void Records::ResetRecords() { state_ = ReportState{}; }

void Records::BeginFile(const std::string& path, int index, int count) {
  // The previous file is closed first, so no FinishFile call is needed between files; the last
  // file is closed only by an explicit FinishFile.
  FinishFile();
  state_.CurrentFile = log_.ShownPath(path);
  state_.CurrentFileFailed = false;
  state_.CurrentFileWarned = false;
  log_.LogFileStart(path, index, count);
}

void Records::FinishFile() {
  // Nothing is counted before the first file, nor for a file that failed or was skipped, since
  // both set CurrentFileFailed.
  if (state_.CurrentFile.empty() || state_.CurrentFileFailed) return;
  ++state_.CorrectFileCount;
  AppendListLine(state_.CorrectFiles, state_.CurrentFile);
}

void Records::OpenFailureEntry() { OpenEntry(state_, kFailureEntry); }
void Records::OpenWarningEntry() { OpenEntry(state_, kWarningEntry); }

void Records::RecordTestFailure(FailureKind kind, std::string_view messageText,
                                std::string_view file, std::string_view line,
                                std::string_view variantLabel, std::string_view failureMessage,
                                std::string_view testName) {
  const FailureTexts texts = TextsFor(kind, messageText);
  const std::string test = Concat(testName, "()");
  // A line of an include names its file, or it would seem to point into the input file.
  std::string lineInFile(line);
  const std::string shownFile = log_.ShownPath(file);
  // For example, a failure in "inc.kl" while testing "main.kl" shows line "12 (inc.kl)" in the
  // table. The log shows the raw line, because its File line already names inc.kl.
  if (!shownFile.empty() && shownFile != state_.CurrentFile) lineInFile += " (" + shownFile + ")";
  OpenFailureEntry();
  state_.FailureSections +=
      TableStart() + TableRow("Error", HtmlEscape(texts.tableError), kErrorCell) +
      TableRow("Message", HtmlEscape(failureMessage), kPlainCell) +
      TableRow("Line", HtmlEscape(lineInFile), kPlainCell) +
      TableRow("Test", HtmlEscape(test), kPlainCell) +
      TableRow("Compiled with", HtmlEscape(variantLabel), kPlainCell) + TableEnd();
  // The window and the verbose console put a blank line before the record; the quiet console
  // starts straight with the File line.
  const FailureLabels& labels = log_.IsWindow() ? kWindowLabels : kConsoleLabels;
  if (log_.IsWindow() || log_.VerboseConsole()) log_.Line("");
  log_.Line(Concat(labels.file, shownFile));
  log_.Line(Concat(labels.line, line));
  log_.Line(Concat(labels.compiled, variantLabel));
  log_.Line(Concat(labels.test, test));
  log_.Line(Concat(labels.message, failureMessage));
  log_.Line("");
  log_.Line("  " + texts.closing, LogColour::LogError);
  log_.PumpEvents();
}

void Records::RecordStartFailure(std::string_view variantLabel, const std::string& path) {
  RecordLaunchFailure(variantLabel, path, "Cannot execute program", "Cannot execute program.");
}

void Records::RecordPipeFailure(std::string_view variantLabel, const std::string& path) {
  RecordLaunchFailure(variantLabel, path, "Cannot create pipes for communication.",
                      "Cannot create pipes for communication.");
}

void Records::RecordLaunchFailure(std::string_view variantLabel, const std::string& path,
                                  std::string_view tableError, std::string_view logError) {
  OpenFailureEntry();
  // Launch failures carry no message, line or test, so those rows stay empty and Test shows only
  // "()".
  state_.FailureSections += TableStart() + TableRow("Error", HtmlEscape(tableError), kErrorCell) +
                            TableRow("Message", "", kPlainCell) + TableRow("Line", "", kPlainCell) +
                            TableRow("Test", "()", kPlainCell) +
                            TableRow("Compiled with", HtmlEscape(variantLabel), kPlainCell) +
                            TableEnd();
  ShowLaunchFailureHead(variantLabel, path);
  log_.Line(Concat(log_.IsWindow() ? "Error: " : "    Error: ", logError), LogColour::LogError);
  log_.PumpEvents();
}

// The lines before the error line, shared by launch failures and compiler errors.
void Records::ShowLaunchFailureHead(std::string_view variantLabel, const std::string& path) {
  const bool window = log_.IsWindow();
  // Same blank-line rule as for test failures. Console labels are padded and window labels are
  // not.
  if (log_.VerboseConsole() || window) log_.Line("");
  log_.Line((window ? "File : " : "    File : ") + log_.ShownPath(path));
  log_.Line(Concat(window ? "Compiled: " : " Compiled: ", variantLabel));
}

void Records::RecordCompilerError(std::string_view variantLabel, std::string_view errorText,
                                  const std::string& path) {
  // The lines are split once and used both for the HTML message, joined by "<br>", and for the log
  // lines.
  const std::vector<std::string> lines = ErrorLines(errorText);
  OpenFailureEntry();
  state_.FailureSections += TableStart() + TableRow("Error", "Compiler Error", kErrorCell) +
                            TableRow("Message", Join(lines, "<br>", HtmlEscape), kPlainCell) +
                            TableRow("Compiled with", HtmlEscape(variantLabel), kPlainCell) +
                            TableEnd();
  ShowLaunchFailureHead(variantLabel, path);
  if (log_.IsWindow()) {
    log_.Line("Error: Compiler Error", LogColour::LogError);
    // In the window only the heading line is in the error colour; the error text keeps the normal
    // colour.
    for (const std::string& line : lines) log_.Line(line);
  } else {
    // One console line per line of the text, so that none of its line ends is shown escaped.
    log_.Line("    Error: Compiler Error");
    for (const std::string& line : lines) log_.Line("  " + line);
  }
  log_.PumpEvents();
}

void Records::RecordParserError(std::string_view message, const std::string& mainFile,
                                const std::string& file, int line) {
  OpenFailureEntry();
  RecordParserProblem(true, message, mainFile, file, line);
}

void Records::RecordParserWarning(std::string_view message, const std::string& mainFile,
                                  const std::string& file, int line) {
  // Warnings are counted even when HideWarnings suppresses their entry and lines.
  ++state_.WarningCount;
  if (log_.Settings().HideWarnings) return;
  OpenWarningEntry();
  RecordParserProblem(false, message, mainFile, file, line);
}

// The table and lines of a parser error or warning. The file holding the problem is
// shown only when it is not the main file (then it is an include), as its full path.
void Records::RecordParserProblem(bool isError, std::string_view message,
                                  const std::string& mainFile, const std::string& file, int line) {
  const bool showFile = file != mainFile;
  const bool showLine = line != -1;
  const std::string lineText = std::to_string(line);
  std::string table = TableStart();
  // Errors go to the failure section with an error cell, and warnings to the warning section with
  // a warning cell.
  table += isError ? TableRow("Parser Error", HtmlEscape(message), kErrorCell)
                   : TableRow("Warning", HtmlEscape(message), kWarningCell);
  if (showFile) table += TableRow("IncludeFile", HtmlEscape(file), kPlainCell);
  if (showLine) table += TableRow("Line", lineText, kPlainCell);
  (isError ? state_.FailureSections : state_.WarningSections) += table + TableEnd();

  const LogColour error = LogColour::LogError;
  if (log_.IsWindow()) {
    if (isError) log_.Line("");
    log_.Line(Concat(isError ? "  Parser Error: " : "  Parser Warning: ", message), error);
    // Here an error's include line takes the normal colour, while a warning's keeps the error
    // colour.
    if (showFile) log_.Line("  IncludeFile: " + file, isError ? LogColour::LogNormal : error);
    if (showLine) log_.Line("  Line: " + lineText, error);
    log_.PumpEvents();
    return;
  }
  if (isError && log_.VerboseConsole()) log_.Line("");
  // On the console an error always names the main file. A warning names it only when Verbose is
  // off.
  if (isError || !log_.VerboseConsole()) log_.Line("         File : " + log_.ShownPath(mainFile));
  log_.Line(Concat(isError ? "  Parser Error: " : "Parser Warning: ", message));
  if (showFile) log_.Line(" IncludeFile: " + file);
  if (showLine) log_.Line("        Line: " + lineText);
}

void Records::RecordSkippedFile(const std::string& path) {
  const std::string shown = log_.ShownPath(path);
  ++state_.SkippedFileCount;
  AppendListLine(state_.SkippedFiles, shown);
  // The count, the list entry and the failed mark happen even with HideWarnings. The mark keeps a
  // skipped file out of FinishFile's correct list.
  state_.CurrentFileFailed = true;
  if (log_.Settings().HideWarnings) return;
  // LogFileStart prints nothing on the quiet console, so the file is named here.
  if (!log_.IsWindow() && !log_.VerboseConsole()) log_.Line("  File : " + shown);
  log_.Line("  Warning: No valid ProcedureUnit Keywords found. Skipping this file.",
            LogColour::LogError);
  log_.PumpEvents();
}

void Records::RecordDebugOutput(std::string_view message) {
  // Debug output is always kept in the state. It is echoed in the window in the debug colour, and
  // on the console only with Verbose.
  AppendListLine(state_.DebugOutput, message);
  if (log_.IsWindow()) {
    log_.Line(Concat("Debug: ", message), LogColour::LogDebug);
    log_.PumpEvents();
  } else if (log_.VerboseConsole()) {
    log_.Line(Concat("  Debug: ", message));
  }
}

/*
 * Shows a run's events in the progress window. Each event goes first to the RunTally and then to
 * the Show overload for its type. That overload writes log lines, sets the file, compilation and
 * test bars and labels, or opens a message box. Most overloads end with Pump, which lets the
 * window handle its events and turns a pressed Abort into a cancel request; Poll does the same
 * every 50 ms between events. A failed test's output is held until its failure record, and a
 * Cancelled event decides at RunEnded whether the window waits.
 */
#include "report/window_listener.h"

#include <utility>

#include "report/record_texts.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

std::string Number(int n) { return std::to_string(n); }

}  // namespace

bool WindowListener::OpenOutput() { return surface_.OpenProgressWindow(); }

void WindowListener::OnEvent(const RunEvent& event) {
  // Noting before showing means that when RunFinished is shown, the tally already holds every
  // earlier event.
  tally_.Note(event);
  std::visit([this](const auto& e) { Show(e); }, event);
}

std::optional<std::chrono::milliseconds> WindowListener::PollInterval() const {
  // A fixed interval keeps the window responsive and notices Abort even while no event arrives.
  return std::chrono::milliseconds{50};
}

void WindowListener::Poll() { Pump(); }

// The user's Abort reaches the run whenever the window has handled its events.
void WindowListener::Pump() {
  surface_.PumpEvents();
  // This only asks the run to cancel; whether the window then waits is settled later from
  // cancelled_.
  if (surface_.AbortRequested()) control_.RequestCancel();
}

void WindowListener::Line(std::string_view text, LogColour colour) {
  surface_.AddLogLine(text, colour);
}

std::string WindowListener::Shown(std::string_view path) const {
  // Paths in the log are shown relative to the base directory from the settings.
  return MakeRelativePath(settings_.BaseDirectory, path);
}

void WindowListener::Show(const NoInputFiles&) {
  surface_.ShowMessageBox("No input files given.\r\nTry 'Vorantis /?' for more information");
}

void WindowListener::Show(const CompilerMissing& e) {
  std::string text =
      "Cannot locate/start the Korvalang compiler.\r\nUse '/COMPILER' to specify the executable";
  // The compiler's own response is appended after an empty line, and only when it said something.
  if (!e.response.empty()) text += "\r\n\r\nCompiler response:\r\n" + e.response;
  surface_.ShowMessageBox(text);
}

void WindowListener::Show(const OutputRefused& e) {
  surface_.ShowMessageBox(e.reason + "\r\n" + e.target);
}

void WindowListener::Show(const NoTestMatches&) {
  surface_.ShowMessageBox(std::string(NoTestText(settings_)));
}

// The window is still hidden; it shows once its header is written.
void WindowListener::Show(const RunStarted& e) {
  // Cleared for each run, so an abort in an earlier run cannot affect how this run's window ends.
  cancelled_ = false;
  Line("Using compiler: " + e.compilerVersion);
  Line("");
  surface_.SetBarMaximum(ProgressBar::File, e.fileCount);
  // Folds the file progress when there is only one input file.
  surface_.FoldFileProgress(e.fileCount == 1);
  surface_.ShowWindow();
  Pump();
}

void WindowListener::Show(const FileStarted& e) {
  // The index is zero-based, so the first of three files reads "Processing file 1 of 3" and sets
  // the file bar to 1.
  surface_.SetFileLabel("Processing file " + Number(e.index + 1) + " of " + Number(e.count));
  surface_.SetStatusLabel("Preparing...");
  Line("Preparing file: " + Shown(e.path));
  surface_.SetBarValue(ProgressBar::File, e.index + 1);
  // The test and compilation bars restart at zero for each file.
  surface_.SetBarValue(ProgressBar::Test, 0);
  surface_.SetBarValue(ProgressBar::Compilation, 0);
  Pump();
}

void WindowListener::Show(const TestProgramWritten& e) {
  // The compilation bar runs to the number of variants; each VariantStarted sets it to its index
  // plus one.
  surface_.SetBarMaximum(ProgressBar::Compilation, e.variantCount);
}

void WindowListener::Show(const VariantStarted& e) {
  Line("Compiling with: " + e.label);
  surface_.SetStatusLabel("Compilation " + Number(e.index + 1) + " of " + Number(e.count) +
                          ": Compiling...");
  // Each variant starts the test bar over; the bar's maximum is set by TestsAnnounced.
  surface_.SetBarValue(ProgressBar::Test, 0);
  surface_.SetBarValue(ProgressBar::Compilation, e.index + 1);
  Pump();
}

void WindowListener::Show(const TestsAnnounced& e) {
  surface_.SetBarMaximum(ProgressBar::Test, e.expectedTests);
  Pump();
}

void WindowListener::Show(const TestStarted& e) {
  // The test number goes to the bar and the log as received, while the zero-based variant index is
  // shown plus one.
  const std::string t = Number(e.number), expected = Number(e.expected);
  surface_.SetBarValue(ProgressBar::Test, e.number);
  Line("  Test " + t + " of " + expected + ": " + e.name + "()", LogColour::LogTest);
  surface_.SetStatusLabel("Compilation " + Number(e.variantIndex + 1) + " of " +
                          Number(e.variantCount) + ": Test " + t + " of " + expected);
  Pump();
}

// In the colour of the window's other warnings.
void WindowListener::Show(const TestSlow& e) {
  Line(SlowTestLine(e), LogColour::LogError);
  Pump();
}

// The window shows every test's progress, so a skip too; both in the colour of its warnings.
void WindowListener::Show(const TestSkipped& e) {
  Line(SkippedTestLine(e), LogColour::LogError);
  Pump();
}

void WindowListener::Show(const TestFlaky& e) {
  Line(FlakyTestLine(e), LogColour::LogError);
  Pump();
}

void WindowListener::Show(const ProgramRestarted&) {
  Line("");
  Line("Restarting Program for remaining tests.");
  Pump();
}

void WindowListener::Show(const TestFailed& e) {
  Line("");
  Line("File: " + FailureFileText(Shown(e.file), Shown(e.inputFile)));
  Line("Line: " + e.line);
  Line("Compiled: " + e.variantLabel);
  Line("Test: " + ProcedureShown(e));
  Line("Message: " + e.message);
  Line("");
  Line("  " + TextsFor(e.kind, e.messageText).closing, LogColour::LogError);
  // Output held for this failure is shown under its record. The exchange empties it, so it cannot
  // reappear under a later failure.
  ShowOutput(std::exchange(failureOutput_, {}));
  Pump();
}

void WindowListener::ShowOutput(const std::vector<std::string>& lines) {
  // No lines means no "Output:" heading either.
  if (lines.empty()) return;
  Line("Output:");
  for (const std::string& line : lines) Line("  " + line);
}

// The log shows every test, and so the output of every test too: a failure's under its record,
// any other where it was written.
void WindowListener::Show(const ProgramOutput& e) {
  if (e.forFailure) {
    // The output is held until the next TestFailed shows it, replacing any output held earlier.
    failureOutput_ = OutputLines(e);
    return;
  }
  ShowOutput(OutputLines(e));
  Pump();
}

void WindowListener::ShowLaunchHead(std::string_view variantLabel, const std::string& path) {
  Line("");
  // The head shared by start and compile failures; the variant label is shown as given.
  Line("File : " + Shown(path));
  Line("Compiled: " + std::string(variantLabel));
}

void WindowListener::Show(const LaunchFailed& e) {
  ShowLaunchHead(e.variantLabel, e.inputFile);
  Line("Error: " + std::string(TextsFor(e.problem).shown), LogColour::LogError);
  // The reason text gets its own line only when there is one.
  if (!e.reason.empty()) Line(e.reason);
  Pump();
}

void WindowListener::Show(const CompilerFailed& e) {
  ShowLaunchHead(e.variantLabel, e.inputFile);
  Line("Error: Compiler Error", LogColour::LogError);
  // Error lines come from ErrorLines with the base directory and are logged one by one in normal
  // colour.
  for (const std::string& line : ErrorLines(e.errorText, settings_.BaseDirectory)) Line(line);
  Pump();
}

// The file holding the problem is named only when it is an include, as its full path.
void WindowListener::Show(const ParserProblem& e) {
  // Hidden warnings are not logged at all; the tally has already seen the event, but it counts
  // errors only.
  if (e.warning && settings_.HideWarnings) return;
  const LogColour error = LogColour::LogError;
  // Only errors are set apart by an empty line.
  if (!e.warning) Line("");
  Line((e.warning ? "  Parser Warning: " : "  Parser Error: ") + e.message, error);
  if (e.file != e.mainFile)
    Line("  IncludeFile: " + e.file, e.warning ? error : LogColour::LogNormal);
  // With a line of -1, the Line entry is left out.
  if (e.line != -1) Line("  Line: " + Number(e.line), error);
  Pump();
}

void WindowListener::Show(const FileSkipped&) {
  // A skipped file is reported as a warning, so HideWarnings hides it too.
  if (settings_.HideWarnings) return;
  Line("  Warning: No valid ProcedureUnit Keywords found. Skipping this file.",
       LogColour::LogError);
  Pump();
}

void WindowListener::Show(const DebugOutput& e) {
  Line("Debug: " + e.message, LogColour::LogDebug);
  Pump();
}

// Only remembered here; RunEnded reads it.
void WindowListener::Show(const Cancelled&) { cancelled_ = true; }

void WindowListener::Show(const RunFinished& e) {
  Line("");
  Line(StatisticsLine(e, settings_.IgnoreErrors));
  for (const std::string& line : tally_.Lines(e)) Line(line);
  // The seed line appears only when there was a failure.
  if (e.failures > 0) Line(RepeatOrderLine(e.seed));
  Line("");
}

void WindowListener::Show(const DebugCopyFailed& e) {
  surface_.ShowMessageBox("Cannot save debug source file:\r\n" + e.path);
}

void WindowListener::Show(const ReportWritten& e) {
  // A message box appears only when the report could not be saved; a save that works adds nothing.
  if (!e.written) surface_.ShowMessageBox("Cannot save report file:\r\n" + e.path);
}

void WindowListener::Show(const JunitWritten& e) {
  if (!e.written) surface_.ShowMessageBox("Cannot save JUnit file:\r\n" + e.path);
}

// A run the user aborted closes its window at once. With IgnoreErrors an abort only stopped
// the tests; the results are still worth a look, so the window waits for Close.
void WindowListener::Show(const RunEnded& e) {
  // Only an aborted run without IgnoreErrors passes false; a finished run and an aborted run with
  // IgnoreErrors both pass true.
  surface_.FinishWindow(e.report, !cancelled_ || settings_.IgnoreErrors, e.temporaryDirectory);
}

}  // namespace vorantis

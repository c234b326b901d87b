/*
 * Drives the progress window on the Qt toolkit. OpenProgressWindow builds the dialog from its
 * description, and every setter below changes the labels, bars or log only while that dialog is
 * open. PumpEvents and HandleProgressEvent turn this window's events into a refit, the aborted
 * flag or a report action. FinishWindow ends a run: it lends the report writer, optionally waits
 * for Close or a termination signal, then closes the dialog and removes any temporary report.
 * ViewReport and SaveReportAs act only while that writer is lent.
 */
#include "progress_window.h"

#include <filesystem>

#include "driver/temp_file_names.h"
#include "platform/termination.h"
#include "window_descriptions.h"

namespace vorantis {

namespace pw = progress_window;

namespace {

// This is the index of the HTML entry in SaveReportAs's filter list, and it is also the entry
// selected at first.
constexpr int kFirstFilter = 0;

bool HasExtension(const std::string& path) { return std::filesystem::path(path).has_extension(); }

}  // namespace

ProgressWindow::~ProgressWindow() { Close(); }

bool ProgressWindow::OpenProgressWindow() {
  // Closing first lets a repeated open replace the dialog. The aborted_ flag is reset so that an
  // abort from the earlier run does not end the new one.
  Close();
  aborted_ = false;
  dialog_ = OpenDialog(ProgressWindowDescription(), toolkit_, 0, nullptr);
  // After a failure dialog_ stays empty, so every setter and event handler below does nothing.
  if (!dialog_) {
    toolkit_.MessageBox(kMessageTitle, kCannotCreateWindow);
    return false;
  }
  toolkit_.SetWindowTitle(pw::kWindow, kMessageTitle);
  return true;
}

void ProgressWindow::Close() {
  if (!dialog_) return;
  dialog_->CloseDialog(nullptr);
  dialog_.reset();
}

void ProgressWindow::AddLogLine(std::string_view text, LogColour colour) {
  if (!dialog_) return;
  toolkit_.AddColouredLine(pw::kLog, std::string(text), static_cast<int>(colour));
}

void ProgressWindow::SetFileLabel(std::string_view text) {
  if (dialog_) toolkit_.SetGadgetText(pw::kFileLabel, std::string(text));
}

void ProgressWindow::SetStatusLabel(std::string_view text) {
  if (dialog_) toolkit_.SetGadgetText(pw::kStatusLabel, std::string(text));
}

int ProgressWindow::BarGadget(ProgressBar bar) const {
  switch (bar) {
    case ProgressBar::File: return pw::kFileBar;
    case ProgressBar::Compilation: return pw::kCompileBar;
    case ProgressBar::Test: return pw::kTestBar;
  }
  // This is reached only for a value outside the enum, which falls back to the test bar.
  return pw::kTestBar;
}

void ProgressWindow::SetBarMaximum(ProgressBar bar, int maximum) {
  if (dialog_) toolkit_.SetGadgetMaximum(BarGadget(bar), maximum);
}

void ProgressWindow::SetBarValue(ProgressBar bar, int value) {
  if (dialog_) toolkit_.SetGadgetState(BarGadget(bar), value);
}

void ProgressWindow::FoldFileProgress(bool folded) {
  if (dialog_) dialog_->FoldByName(pw::kFileProgress, folded);
}

void ProgressWindow::ShowWindow() {
  if (dialog_) toolkit_.ShowWindow(pw::kWindow, true);
}

void ProgressWindow::ShowMessageBox(std::string_view text) {
  toolkit_.MessageBox(kMessageTitle, std::string(text));
}

void ProgressWindow::PumpEvents() {
  // Drains every pending event until the toolkit reports None; each event passes through
  // HandleProgressEvent, so a click on Abort is never lost.
  while (HandleProgressEvent(toolkit_.PollEvent()).type != EventType::None) {}
}

ToolkitEvent ProgressWindow::HandleProgressEvent(const ToolkitEvent& event) {
  // Events of other windows, or any event while no dialog is open, are returned unchanged.
  if (!dialog_ || event.window != pw::kWindow) return event;
  switch (event.type) {
    case EventType::SizeWindow: dialog_->FitToWindow(); break;
    case EventType::CloseWindow: aborted_ = true; break;
    case EventType::Menu:
      if (event.number == pw::kAbort) aborted_ = true;
      break;
    case EventType::Gadget:
      // The same button serves as Abort during the run and as Close once FinishWindow has
      // relabelled it.
      if (event.number == pw::kAbort) aborted_ = true;
      if (event.number == pw::kViewReport) ViewReport();
      if (event.number == pw::kSaveReport) SaveReportAs();
      break;
    case EventType::None: break;
  }
  return event;
}

// Abort and Close are one button: what ends the wait is a click after the run, or a termination
// signal (the program's windows end every wait for it).
void ProgressWindow::FinishWindow(ReportWriter& report, bool waitForClose,
                                  const std::string& temporaryDirectory) {
  report_ = &report;
  temporaryDirectory_ = temporaryDirectory;
  if (dialog_ && waitForClose) {
    toolkit_.SetGadgetText(pw::kAbort, "Close");
    toolkit_.DisableGadget(pw::kViewReport, false);
    toolkit_.DisableGadget(pw::kSaveReport, false);
    // An Abort click during the run has already set the flag; without this reset, the wait for
    // Close would end at once.
    aborted_ = false;
    while (!aborted_ && TerminationSignal() == 0) HandleProgressEvent(toolkit_.WaitEvent());
  }
  Close();
  // Removes the file that the latest ViewReport wrote, after the dialog has closed.
  if (!temporaryReport_.empty()) {
    std::error_code ignored;  // a viewer may still hold it; nothing to tell the user
    std::filesystem::remove(temporaryReport_, ignored);
    temporaryReport_.clear();
  }
  // Cleared so that View and Save do nothing once the run has finished.
  report_ = nullptr;
}

void ProgressWindow::ViewReport() {
  if (!report_) return;
  temporaryReport_ = MakeTempFileName(temporaryDirectory_, ".html");
  // An empty name from MakeTempFileName is handled as a write failure.
  if (temporaryReport_.empty() || !report_->WriteReport(temporaryReport_)) {
    toolkit_.MessageBox(kMessageTitle, "Cannot save temporary file:\r\n" + temporaryReport_);
    return;
  }
  toolkit_.ShellOpen(temporaryReport_);
}

void ProgressWindow::SaveReportAs() {
  if (!report_) return;
  int filter = kFirstFilter;
  std::string name = toolkit_.SaveFileRequester("Choose target filename...", "",
                                                "Html files (*.html)|*.html|All files (*.*)|*.*",
                                                kFirstFilter, &filter);
  if (name.empty()) return;
  // ".html" is added only when the name has no extension and the HTML filter is selected: "report"
  // becomes "report.html", but "report" with "All files" stays as it is.
  if (!HasExtension(name) && filter == kFirstFilter) name += ".html";
  if (!report_->WriteReport(name)) {
    toolkit_.MessageBox(kMessageTitle, "Cannot save report file:\r\n" + name);
  }
}

}  // namespace vorantis

#pragma once
// The progress window of a GUI run: the surface the window listener writes into, the Abort
// button and the report buttons at the end of the run.

#include <memory>
#include <string>

#include "dialog_window.h"
#include "report/progress_surface.h"
#include "toolkit/qt_toolkit.h"

namespace vorantis {

/// The title of every message box and of the progress window.
inline constexpr char kMessageTitle[] = "Vorantis 1.1";
inline constexpr char kCannotCreateWindow[] = "Cannot create GUI window!";

class ProgressWindow : public ProgressSurface {
 public:
  /// `toolkit` must outlive the window.
  explicit ProgressWindow(QtToolkit& toolkit) : toolkit_(toolkit) {}
  ~ProgressWindow() override;

  /// Appends the line to the log and colours exactly that line.
  void AddLogLine(std::string_view text, LogColour colour) override;
  void SetFileLabel(std::string_view text) override;
  void SetStatusLabel(std::string_view text) override;
  void SetBarMaximum(ProgressBar bar, int maximum) override;
  void SetBarValue(ProgressBar bar, int value) override;
  void FoldFileProgress(bool folded) override;
  void ShowWindow() override;
  /// Handles every pending event without waiting.
  void PumpEvents() override;
  bool AbortRequested() const override { return aborted_; }

  /// Opens the window hidden, at its required size, centred, titled "Vorantis 1.1". A window
  /// of an earlier run is closed first, so every run starts with an empty log. Returns false
  /// (after the message box "Cannot create GUI window!") when it cannot be opened.
  bool OpenProgressWindow() override;
  void ShowMessageBox(std::string_view text) override;
  void FinishWindow(ReportWriter& report, bool waitForClose,
                    const std::string& temporaryDirectory) override;

  /// Handles one event of the queue and returns it unchanged (type None: the queue was empty).
  ToolkitEvent HandleProgressEvent(const ToolkitEvent& event);
  /// Writes the report to a fresh temporary ".html" file in the run's temporary directory and
  /// opens it in the desktop's viewer.
  void ViewReport();
  /// Asks for a file name and writes the report there; under the first filter a name
  /// without extension gets ".html".
  void SaveReportAs();

 private:
  int BarGadget(ProgressBar bar) const;
  void Close();

  QtToolkit& toolkit_;
  std::unique_ptr<DialogWindow> dialog_;
  bool aborted_ = false;
  ReportWriter* report_ = nullptr;  // set for the time after the run
  std::string temporaryDirectory_;  // the run's, for the time after it
  std::string temporaryReport_;
};

}  // namespace vorantis

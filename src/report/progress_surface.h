#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run_events.h"

namespace vorantis {

/// The colours of the progress window's log, as 0xRRGGBB.
enum class LogColour : std::uint32_t {
  LogNormal = 0x000000,  ///< progress lines, details of records
  LogError = 0xC00000,   ///< closing lines of failures, parser problems, skips
  LogTest = 0x808080,    ///< test start lines
  LogDebug = 0x0000C0,   ///< UnitDebug() output
};

/// The three bars of the progress window.
enum class ProgressBar { File, Compilation, Test };

/// What the window listener writes into: the progress window's log, labels and bars, its
/// message boxes and its time after the run. The Qt progress window implements it.
class ProgressSurface {
 public:
  virtual ~ProgressSurface() = default;
  /// Opens the (hidden) window, with an empty log. Returns false when it cannot be created,
  /// after telling the user so.
  virtual bool OpenProgressWindow() = 0;
  /// Appends one line to the log and gives exactly that line `colour`.
  virtual void AddLogLine(std::string_view text, LogColour colour) = 0;
  /// The file label above the file bar.
  virtual void SetFileLabel(std::string_view text) = 0;
  /// The status label above the compilation bar.
  virtual void SetStatusLabel(std::string_view text) = 0;
  virtual void SetBarMaximum(ProgressBar bar, int maximum) = 0;
  virtual void SetBarValue(ProgressBar bar, int value) = 0;
  /// Hides (true) or shows the file label and file bar.
  virtual void FoldFileProgress(bool folded) = 0;
  /// Shows the window, hidden until the run header is written.
  virtual void ShowWindow() = 0;
  /// Handles pending window events without waiting.
  virtual void PumpEvents() = 0;
  /// True once the user asked to abort (Abort, Return, Escape or the close box) since the
  /// window was opened.
  virtual bool AbortRequested() const = 0;
  /// A modal message box titled "Vorantis 1.1" showing `text` (lines split by CR LF).
  virtual void ShowMessageBox(std::string_view text) = 0;
  /// The time after a run. With `waitForClose` the Abort button becomes "Close", View Report
  /// and Save Report (written through `report`; a report to view goes into
  /// `temporaryDirectory`) are offered, and events are handled until the user closes the
  /// window (an Abort from the run does not count); then the window closes and any report
  /// written for viewing is deleted.
  virtual void FinishWindow(ReportWriter& report, bool waitForClose,
                            const std::string& temporaryDirectory) = 0;
};

}  // namespace vorantis

#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

/// The colours of the progress window's log, as 0xRRGGBB.
enum class LogColour : std::uint32_t {
  LogNormal = 0x000000,  ///< progress lines, details of records
  LogError = 0xC00000,   ///< closing lines of failures, parser problems, skips
  LogTest = 0x808080,    ///< test start lines
  LogDebug = 0x0000C0,   ///< UnitDebug() output
};

class ReportWriter;

/// The three bars of the progress window.
enum class ProgressBar { File, Compilation, Test };

/// Where everything a run tells the user goes: the console, or the progress window.
/// The reporters (MessageLog, Records) write each message once and choose the console
/// or window layout by IsWindow(); the window-only operations are no-ops on the console.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  /// True for the progress window, false for the console.
  virtual bool IsWindow() const = 0;
  /// Appends one line; the window gives exactly that line `colour`, the console ignores it.
  virtual void AddLogLine(std::string_view text, LogColour colour) = 0;
  /// Window only: the file label above the file bar.
  virtual void SetFileLabel(std::string_view) {}
  /// Window only: the status label above the compilation bar.
  virtual void SetStatusLabel(std::string_view) {}
  virtual void SetBarMaximum(ProgressBar, int) {}
  virtual void SetBarValue(ProgressBar, int) {}
  /// Window only: hides (true) or shows the file label and file bar ("FILEPROGRESS").
  virtual void FoldFileProgress(bool) {}
  /// Window only: shows the window, hidden until the run header is written.
  virtual void ShowWindow() {}
  /// Window only: handles pending window events without waiting.
  virtual void PumpEvents() {}
  /// Window only: opens the (hidden) progress window. Returns false when it cannot be
  /// created, after telling the user so; the run must then end with exit code 1.
  virtual bool OpenProgressWindow() { return true; }
  /// Window only: a modal message box titled "Vorantis 1.1" showing `text` (lines split by
  /// CR LF). The console shows nothing: its callers print their own lines.
  virtual void ShowMessageBox(std::string_view) {}
  /// Window only: the time after a run. With `waitForClose` the Abort button becomes "Close",
  /// View Report and Save Report (written through `report`) are offered, and events are handled
  /// until the user closes the window; then the window closes and any report written for
  /// viewing is deleted. Returns at once on the console.
  virtual void FinishWindow(ReportWriter& /*report*/, bool /*waitForClose*/) {}
};

/// `text` as the console shows it: text from test programs and sources must not move the
/// cursor or change the terminal, so every control character but tab is written visibly,
/// as "\x1B" (C0 controls and DEL) or "\u009B" (C1 controls, U+0080 to U+009F). All
/// other bytes stay as they are.
std::string ConsoleText(std::string_view text);

/// The console side: every line goes to an output stream with "\n" and is flushed, its
/// control characters shown by ConsoleText.
class ConsoleSink : public MessageSink {
 public:
  explicit ConsoleSink(std::ostream& out) : out_(out) {}
  bool IsWindow() const override { return false; }
  void AddLogLine(std::string_view text, LogColour) override;

 private:
  std::ostream& out_;
};

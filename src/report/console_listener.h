#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// `text` as the console shows it: text from test programs and sources must not move the
/// cursor or change the terminal, so every control character but tab is written visibly,
/// as "\x1B" (C0 controls and DEL) or "\u009B" (C1 controls, U+0080 to U+009F). All
/// other bytes stay as they are.
std::string ConsoleText(std::string_view text);

/// The console output of a run: one line per message, in the console layout, its control
/// characters shown by ConsoleText. Without Verbose only failures, problems and the
/// statistics are printed.
class ConsoleListener : public RunListener {
 public:
  /// Reads Verbose, HideWarnings, IgnoreErrors and BaseDirectory from `settings`; both must
  /// outlive the listener.
  ConsoleListener(const RunSettings& settings, std::ostream& out)
      : settings_(settings), out_(out) {}

  void OnEvent(const RunEvent& event) override;

 private:
  void Show(const NoInputFiles&);
  void Show(const CompilerMissing& e);
  void Show(const OutputRefused& e);
  void Show(const RunStarted& e);
  void Show(const FileStarted& e);
  void Show(const VariantStarted& e);
  void Show(const TestStarted& e);
  void Show(const ProgramRestarted&);
  void Show(const TestFailed& e);
  void Show(const LaunchFailed& e);
  void Show(const CompilerFailed& e);
  void Show(const ParserProblem& e);
  void Show(const FileSkipped& e);
  void Show(const DebugOutput& e);
  void Show(const RunFinished& e);
  void Show(const ReportWritten& e);
  void Show(const JunitWritten& e);
  /// Events the console does not show.
  template <typename Event>
  void Show(const Event&) {}

  void Line(std::string_view text);
  void Lines(const std::vector<std::string>& lines);
  /// With Verbose, the empty line that sets a record apart from the progress lines.
  void VerboseGap();
  std::string Shown(std::string_view path) const;

  const RunSettings& settings_;
  std::ostream& out_;
};

}  // namespace vorantis

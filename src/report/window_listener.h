#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_control.h"
#include "report/progress_surface.h"
#include "report/run_tally.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// The progress window's side of a run: its log lines and colours, its labels and bars, its
/// message boxes and its end-of-run wait, written through a ProgressSurface. After each write
/// the window handles its pending events, so that Abort can reach the run.
class WindowListener : public RunListener {
 public:
  /// Reads HideWarnings, IgnoreErrors and BaseDirectory from `settings`, and passes the user's
  /// Abort on to `control`; all must outlive the listener.
  WindowListener(const RunSettings& settings, ProgressSurface& surface, RunControl& control)
      : settings_(settings), surface_(surface), control_(control) {}

  /// Opens the progress window, still hidden.
  bool OpenOutput() override;
  void OnEvent(const RunEvent& event) override;
  /// Short enough that the window never feels stuck while a test runs.
  std::optional<std::chrono::milliseconds> PollInterval() const override;
  void Poll() override;

 private:
  void Show(const NoInputFiles&);
  void Show(const CompilerMissing& e);
  void Show(const OutputRefused& e);
  void Show(const NoTestMatches&);
  void Show(const RunStarted& e);
  void Show(const FileStarted& e);
  void Show(const TestProgramWritten& e);
  void Show(const VariantStarted& e);
  void Show(const TestsAnnounced& e);
  void Show(const TestStarted& e);
  void Show(const TestSlow& e);
  void Show(const ProgramRestarted&);
  void Show(const TestFailed& e);
  void Show(const LaunchFailed& e);
  void Show(const CompilerFailed& e);
  void Show(const ParserProblem& e);
  void Show(const FileSkipped& e);
  void Show(const DebugOutput& e);
  void Show(const Cancelled&);
  void Show(const RunFinished& e);
  void Show(const DebugCopyFailed& e);
  void Show(const ReportWritten& e);
  void Show(const JunitWritten& e);
  void Show(const RunEnded& e);
  void Show(const ProgramOutput& e);
  void Show(const TestSkipped& e);
  void Show(const TestFlaky& e);
  /// Events the window does not show.
  template <typename Event>
  void Show(const Event&) {}

  void Line(std::string_view text, LogColour colour = LogColour::LogNormal);
  void Pump();
  void ShowOutput(const std::vector<std::string>& lines);
  void ShowLaunchHead(std::string_view variantLabel, const std::string& path);
  std::string Shown(std::string_view path) const;

  const RunSettings& settings_;
  ProgressSurface& surface_;
  RunControl& control_;
  bool cancelled_ = false;
  RunTally tally_;
  std::vector<std::string> failureOutput_;  ///< shown under the failure record that comes next
};

}  // namespace vorantis

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/debug_bound.h"
#include "report/report_state.h"
#include "report/test_times.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// The first line of every report.
inline constexpr std::string_view kReportStart =
    "<HTML><HEAD><TITLE>Vorantis 1.1 - Test report</TITLE></HEAD>\r\n";

/// The HTML report of a run: every failure, warning, skip and debug event becomes a fragment or
/// a list line in the ReportState, and at the end the whole document can be written as often as
/// it is asked for (the report file, and each View Report and Save Report), the same each time.
class HtmlReport : public RunListener, public ReportWriter {
 public:
  /// Reads BaseDirectory, HideWarnings, IgnoreErrors and Durations from `settings`; the run's
  /// figures come from its RunFinished event. With Durations, the report lists every test's
  /// time from `times`. All must outlive the report.
  HtmlReport(const RunSettings& settings, ReportState& state, const TestTimes* times = nullptr)
      : settings_(settings), state_(state), times_(times) {}

  void OnEvent(const RunEvent& event) override;
  bool WriteReport(const std::string& path) override;

 private:
  void Keep(const RunStarted&);
  void Keep(const FileStarted& e);
  void Keep(const TestFailed& e);
  void Keep(const LaunchFailed& e);
  void Keep(const CompilerFailed& e);
  void Keep(const ParserProblem& e);
  void Keep(const FileSkipped& e);
  void Keep(const TestStarted&);
  void Keep(const DebugOutput& e);
  void Keep(const FileFinished&);
  void Keep(const RunFinished& e);
  void Keep(const ProgramOutput& e);
  void Keep(const VariantStarted& e) { variant_ = e.label; }
  void Keep(const TestSkipped& e);
  void Keep(const TestFlaky& e);
  void Keep(const CoverageMeasured& e) { coverage_ = e; }
  /// Events the report does not keep.
  template <typename Event>
  void Keep(const Event&) {}

  void OpenFailureEntry();
  void OpenWarningEntry();
  void EndDebugOfTest();
  std::string StatisticsRows() const;
  std::string TestShown(const std::string& name) const;
  std::string TestTimesBlock() const;
  std::string CoverageBlock() const;

  const RunSettings& settings_;
  ReportState& state_;
  const TestTimes* times_;
  RunFinished figures_;
  DebugBound debug_;  ///< of the test running, or of what ran since the last one
  std::vector<std::string> failureOutput_;  ///< for the failure that comes next
  std::string variant_;                     ///< the label of the variant compiled last
  CoverageMeasured coverage_;               ///< with /COVERAGE or /COBERTURA
};

/// The operating system as the report names it: "Linux " and the kernel release.
std::string OperatingSystemName();

}  // namespace vorantis

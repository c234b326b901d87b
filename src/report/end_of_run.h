#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_settings.h"
#include "report/message_log.h"
#include "report/message_sink.h"
#include "report/records.h"
#include "report/report_state.h"

/// The first line of every report.
inline constexpr std::string_view kReportStart =
    "<HTML><HEAD><TITLE>Vorantis 1.1 - Test report</TITLE></HEAD>\r\n";

/// How a run ended.
enum class RunStatus { RunCompleted, RunAbortedOnFailure, RunAbortedByUser };

/// Writes the HTML report of the run that has just ended. The progress window's View Report
/// and Save Report reach it through this interface.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  /// Writes the whole report to `path`, replacing any file there. Returns false when the file
  /// cannot be created or not be written completely.
  virtual bool WriteReport(const std::string& path) = 0;
};

/// The end of a run: the status and statistics line, the report file, and the hand-over to
/// the window for the time after the run. Keeps the run's figures for every report written
/// until the next run.
class EndOfRun : public ReportWriter {
 public:
  EndOfRun(RunSettings& settings, const ReportState& state, Records& records, MessageLog& log,
           MessageSink& sink)
      : settings_(settings), state_(state), records_(records), log_(log), sink_(sink) {}

  /// Fixes the run's status and figures, settles the last file and shows the statistics line
  /// (on the console not at all when nothing failed and HideWarnings is on).
  void FinishRun(int failures, int passedTests, int testedFiles, std::int64_t testingTime);
  /// Writes the report file when ReportFile is set and tells where it went (console with
  /// Verbose) or that it could not be created; then lets the window keep the run open until
  /// the user closes it.
  void EndRun();
  bool WriteReport(const std::string& path) override;

  RunStatus Status() const { return status_; }

 private:
  std::string StatisticsLine(int testedFiles, std::int64_t testingTime) const;
  std::string StatisticsRows() const;

  RunSettings& settings_;
  const ReportState& state_;
  Records& records_;
  MessageLog& log_;
  MessageSink& sink_;
  RunStatus status_ = RunStatus::RunCompleted;
  int failures_ = 0;
  int passedTests_ = 0;
};

/// The operating system as the report names it: "Linux " and the kernel release.
std::string OperatingSystemName();

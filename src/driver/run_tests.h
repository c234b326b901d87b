#pragma once

#include "compiler/compiler_control.h"
#include "driver/file_runner.h"
#include "driver/file_workers.h"
#include "platform/run_control.h"
#include "report/html_report.h"
#include "report/junit_report.h"
#include "report/report_state.h"
#include "report/test_times.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// How a run ended, as far as the exit code needs to know.
struct RunResult {
  int Failures = 0;        ///< the run's failure count (1 when it could not start at all)
  int TestedFiles = 0;     ///< input files that had tests (that had tests listed, with ListTests)
  bool Cancelled = false;  ///< stopped by the user's Abort or by a termination signal
};

/// The most times a failing test is run again.
inline constexpr int kMaxRetries = 100;

/// The most files a run takes on at once.
inline constexpr int kMaxJobs = 64;

/// How many workers a run over `files` input files uses for /JOBS `jobs`: one per processor for
/// 0, never more than kMaxJobs nor than there are files, and at least 1.
int WorkerCount(int jobs, int files);

/// The JUnit file's clocks: the system's, except while a worker's event is passed on, which
/// carries the times it was raised at.
class EventClock : public JunitClock {
 public:
  std::chrono::steady_clock::time_point Monotonic() const override;
  std::int64_t WallSeconds() const override;
  /// While `event` is not nullptr, the clocks tell its times.
  void PassingOn(const RecordedEvent* event) { event_ = event; }

 private:
  SystemJunitClock system_;
  const RecordedEvent* event_ = nullptr;
};

/// The outputs every run keeps besides the one it is shown on: its HTML report (kept in
/// `state`, written to ReportFile at the end, and offered to the window's View Report and Save
/// Report) and, when JunitFile is set, its JUnit file, dated by the clock the run sets while it
/// passes on a worker's events; with Durations, the times of its tests on that clock. Built by the
/// entry point for each run.
struct RunReports {
  /// `settings` and `state` must outlive the object.
  RunReports(const RunSettings& settings, ReportState& state);
  RunReports(const RunReports&) = delete;
  RunReports& operator=(const RunReports&) = delete;

  EventClock Clock;
  /// Told every event first when settings.Durations is set, for the report and the console.
  TestTimes Times;
  HtmlReport Html;
  JunitReport Junit;
};

/// Performs a whole test run over settings.InputFiles with the compilers `makeCompiler` makes:
/// one to check that the compiler works, which then stays for the files, and one per option
/// string and worker, kept from file to file (settings.Jobs workers, see WorkerCount; with
/// more than one, each has its own temporary names, compilers and test program, and the
/// outputs still see the events of one file after the other, in input order). Everything the run
/// has to tell goes as events to `shown` and to `reports`, whose report and JUnit file are
/// written at the end. Without input files, when an output target must not be written, when the
/// compiler cannot be started, or when `shown` cannot be opened, it returns a failure count of 1
/// without statistics or report. It stops early when `control` is cancelled. The run's temporary
/// files live in a directory of its own inside settings.TemporaryDirectory and go with it, also
/// after a cancel or a termination signal (SIGINT, SIGTERM, SIGHUP), which stops the run like a
/// cancel once the compiler and test program are killed. With settings.ListTests the run only
/// raises TestListed for each selected test, and NoTestMatches with a failure count of 1 when
/// there is none: no compiler is started, nothing is written.
RunResult RunTests(const RunSettings& settings, RunControl& control, RunReports& reports,
                   RunListener& shown, const vorantis::CompilerMaker& makeCompiler);

/// The same run with the standby compiler at settings.CompilerPath.
RunResult RunTests(const RunSettings& settings, RunControl& control, RunReports& reports,
                   RunListener& shown);

}  // namespace vorantis

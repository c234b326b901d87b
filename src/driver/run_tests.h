#pragma once

#include "compiler/compiler_control.h"
#include "report/report_state.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

namespace vorantis {

/// How a run ended, as far as the exit code needs to know.
struct RunResult {
  int Failures = 0;        ///< the run's failure count (1 when it could not start at all)
  int TestedFiles = 0;     ///< input files that had tests
  bool Cancelled = false;  ///< stopped by the user's Abort or by a termination signal
};

/// Performs a whole test run over settings.InputFiles with `compiler`. Everything the run has
/// to tell goes as events to `output` and to the run's HTML report, which is kept in `report`
/// and written to ReportFile at the end. Without input files, when an output target must not
/// be written, when the compiler cannot be started, or when `output` cannot be opened, it
/// returns a failure count of 1 without statistics or report. Copies the compiler's version
/// and last error into the settings. The run's temporary files live in a directory of its own
/// inside settings.TemporaryDirectory (which names that directory while the run lasts) and go
/// with it, also after a cancel or a termination signal (SIGINT, SIGTERM, SIGHUP), which stops
/// the run like a cancel once the compiler and test program are killed.
RunResult RunTests(RunSettings& settings, ReportState& report, RunListener& output,
                   vorantis::CompilerControl& compiler);

/// The same run with the standby compiler at settings.CompilerPath.
RunResult RunTests(RunSettings& settings, ReportState& report, RunListener& output);

}  // namespace vorantis

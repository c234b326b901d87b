#pragma once

#include "compiler/compiler_control.h"
#include "report/report_state.h"
#include "run/run_listener.h"
#include "run/run_settings.h"

/// Performs a whole test run over settings.InputFiles with `compiler` and returns the failure
/// count. Everything the run has to tell goes as events to `output` and to the run's HTML
/// report, which is kept in `report` and written to ReportFile at the end. Without input files,
/// when the compiler cannot be started, or when `output` cannot be opened, it returns 1 without
/// statistics or report. Copies the compiler's version and last error into the settings.
/// Temporary files are deleted after each input file.
int RunTests(RunSettings& settings, ReportState& report, RunListener& output,
             vorantis::CompilerControl& compiler);

/// The same run with the standby compiler at settings.CompilerPath.
int RunTests(RunSettings& settings, ReportState& report, RunListener& output);

#pragma once

#include "driver/run_settings.h"
#include "report/message_sink.h"
#include "report/report_state.h"

/// Performs a whole test run over settings.InputFiles with the compiler at
/// settings.CompilerPath and returns the failure count. Without input files, or when the
/// compiler cannot be started, it reports that and returns 1 without statistics or report.
/// Copies the compiler's version and last error into the settings. Temporary files are
/// deleted after each input file.
int RunTests(RunSettings& settings, ReportState& report, MessageSink& sink);

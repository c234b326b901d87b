#pragma once

#include "driver/run_settings.h"
#include "report/message_sink.h"
#include "report/report_state.h"

/// Performs a whole test run over settings.InputFiles and returns the failure count
/// (1 when the input list is empty or the compiler cannot be started).
int RunTests(RunSettings& settings, ReportState& report, MessageSink& console);

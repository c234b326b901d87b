#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "report/message_sink.h"
#include "report/records.h"
#include "report/report_state.h"

/// Writes the generated test program of one input file: fills `variants` with the file's
/// compiler variants and reports its problems to `records`. Returns the number of tests
/// (above 0: compile it), 0 when it has none (reported as skipped), below 0 when the program
/// cannot be made (reported).
class TestProgramWriter {
 public:
  virtual ~TestProgramWriter() = default;
  virtual int WriteTestProgram(const std::string& testFile, const std::string& generatedFile,
                               std::vector<std::string>& variants, Records& records) = 0;
};

/// Performs a whole test run over settings.InputFiles with the compiler at
/// settings.CompilerPath and returns the failure count. Without input files, or when the
/// compiler cannot be started, it reports that and returns 1 without statistics or report.
/// Copies the compiler's version and last error into the settings. Temporary files are
/// deleted after each input file.
int RunTests(RunSettings& settings, ReportState& report, MessageSink& sink, TestProgramWriter& writer);

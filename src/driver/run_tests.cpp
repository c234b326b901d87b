#include "driver/run_tests.h"

#include <ctime>
#include <string>

// Compiling and running test programs arrive with the compiler control; until then
// every run stops at the compiler check, which cannot succeed.
static bool StartCompiler(RunSettings& settings) {
  settings.CompilerError.clear();
  return false;
}

static void ReportCompilerUnavailable(const RunSettings& settings, MessageSink& console) {
  if (console.IsWindow()) {
    std::string text =
        "Cannot locate/start the Korvalang compiler.\r\nUse '/COMPILER' to specify the executable";
    if (!settings.CompilerError.empty()) {
      text += "\r\n\r\nCompiler response:\r\n" + settings.CompilerError;
    }
    console.MessageBox(text);
    return;
  }
  console.AddLogLine("Vorantis: Cannot locate/start the Korvalang compiler", LogColour::LogNormal);
  console.AddLogLine("Use '/COMPILER' to specify the executable", LogColour::LogNormal);
  if (settings.CompilerError.empty()) return;
  console.AddLogLine("", LogColour::LogNormal);
  console.AddLogLine("Compiler response: " + settings.CompilerError, LogColour::LogNormal);
}

int RunTests(RunSettings& settings, ReportState& /*report*/, MessageSink& console) {
  settings.RunStartTime = static_cast<std::int64_t>(std::time(nullptr));
  settings.CancelRequested = false;
  if (settings.InputFiles.empty() && console.IsWindow()) {
    console.MessageBox("No input files given.\r\nTry 'Vorantis /?' for more information");
    return 1;
  }
  if (settings.InputFiles.empty()) {
    console.AddLogLine("Vorantis: No input files given", LogColour::LogNormal);
    console.AddLogLine("Try 'Vorantis /?' for more information", LogColour::LogNormal);
    return 1;
  }
  if (!StartCompiler(settings)) {
    ReportCompilerUnavailable(settings, console);
    return 1;
  }
  return 0;
}

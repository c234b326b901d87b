// The vorantis entry point: reads the command line, runs the tests, and decides the
// exit code.

#include <iostream>
#include <string>
#include <vector>

#include "compiler/compiler_discovery.h"
#include "driver/command_line.h"
#include "driver/run_settings.h"
#include "driver/run_tests.h"
#include "driver/version_and_help.h"
#include "platform/files.h"
#include "report/message_sink.h"
#include "report/report_state.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

void Print(MessageSink& console, std::string_view line) {
  console.AddLogLine(line, LogColour::LogNormal);
}

int ReportUnreadableListFile(const RunSettings& settings, MessageSink& console,
                             const std::string& listFile) {
  const std::string message = "Vorantis: Cannot read listfile: " + listFile;
  // A "/GUI" before "/FILES" asks for a message box; until the windows exist the
  // message goes to standard error, as for a GUI start without a display.
  if (settings.GuiMode) {
    std::cerr << message << '\n';
  } else {
    Print(console, message);
  }
  return kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  RunSettings settings;
  settings.BaseDirectory = CurrentDirectory();
  settings.TemporaryDirectory = TemporaryDirectory();
  ConsoleSink console(std::cout);
  if (argc < 2) {
    std::cerr << "Vorantis: The start window is not available in this build; "
                 "give the test files on the command line (see 'vorantis /?').\n";
    return kFailure;
  }
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  const CommandLineResult commandLine = ReadCommandLine(parameters, settings);
  switch (commandLine.Action) {
    case CommandAction::ShowHelp:
      for (std::string_view line : HelpText()) Print(console, line);
      return kSuccess;
    case CommandAction::ShowVersion:
      Print(console, VersionBanner());
      return kSuccess;
    case CommandAction::ListFileUnreadable:
      return ReportUnreadableListFile(settings, console, commandLine.ListFile);
    case CommandAction::Run:
      break;
  }
  if (settings.CompilerPath.empty()) settings.CompilerPath = vorantis::FindCompiler();
  ReportState report;
  return RunTests(settings, report, console) == 0 ? kSuccess : kFailure;
}

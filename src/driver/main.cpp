// The vorantis entry point: reads the command line, runs the tests, and decides the
// exit code. Windows are reached only through ProgramWindows.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler_discovery.h"
#include "driver/command_line.h"
#include "driver/program_windows.h"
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

// No usable display is "the window cannot be created": said on standard error, exit 1.
std::unique_ptr<ProgramWindows> OpenWindows(RunSettings& settings) {
  std::string error;
  auto windows = CreateProgramWindows(settings, &error);
  if (!windows) std::cerr << "Cannot create GUI window!\n";
  return windows;
}

int ReportUnreadableListFile(RunSettings& settings, MessageSink& console,
                             const std::string& listFile) {
  if (!settings.GuiMode) {
    Print(console, "Vorantis: Cannot read listfile: " + listFile);
    return kFailure;
  }
  if (auto windows = OpenWindows(settings)) {
    windows->ProgressSink().ShowMessageBox("Cannot read listfile:\r\n" + listFile);
  } else {
    std::cerr << "Vorantis: Cannot read listfile: " << listFile << '\n';  // not lost either
  }
  return kFailure;
}

int RunFromCommandLine(RunSettings& settings, MessageSink& console) {
  if (settings.CompilerPath.empty()) settings.CompilerPath = vorantis::FindCompiler();
  ReportState report;
  if (!settings.GuiMode) return RunTests(settings, report, console) == 0 ? kSuccess : kFailure;
  auto windows = OpenWindows(settings);
  if (!windows) return kFailure;
  return RunTests(settings, report, windows->ProgressSink()) == 0 ? kSuccess : kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  RunSettings settings;
  settings.BaseDirectory = CurrentDirectory();
  settings.TemporaryDirectory = TemporaryDirectory();
  ConsoleSink console(std::cout);
  if (argc < 2) {
    auto windows = OpenWindows(settings);
    return windows ? windows->StartWindow() : kFailure;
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
  return RunFromCommandLine(settings, console);
}

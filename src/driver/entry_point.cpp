// The program after its start: the start window without arguments, else the command line
// and a run on the console or in the progress window.

#include "driver/entry_point.h"

#include <unistd.h>
#include <iostream>
#include "compiler/compiler_discovery.h"
#include "driver/command_line.h"
#include "driver/run_seed.h"
#include "driver/run_tests.h"
#include "driver/shard.h"
#include "driver/timings_file.h"
#include "driver/version_and_help.h"
#include "driver/watch_mode.h"

#include "platform/console.h"
#include "platform/files.h"
#include "platform/orphans.h"
#include "platform/standard_streams.h"
#include "platform/termination.h"
#include "report/console_listener.h"
#include "report/json_stream.h"
#include "report/report_state.h"
#include "report/window_listener.h"

namespace vorantis {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr const char* kTryHelp = "Try 'Vorantis /?' for more information";

void Print(std::ostream& out, std::string_view line) { PrintLine(out, ConsoleText(line)); }

// The parts of one program start that every step needs. `out` is the console's stream,
// `standardOutput` the process's, which /JSON - takes for itself.
struct Start {
  RunSettings& settings;
  std::ostream& out;
  std::ostream& errors;
  const WindowsFactory& createWindows;
  bool colourOut;
  const std::vector<std::string>& parameters;
  std::ostream& standardOutput;
};

// No usable display is "the window cannot be created": said on standard error with the reason
// before it, as the run words a problem on the console, exit 1.
std::unique_ptr<ProgramWindows> OpenWindows(const Start& start) {
  std::string error;
  auto windows = start.createWindows(start.settings, &error);
  if (!windows) start.errors << "Vorantis: " << error << "\nCannot create GUI window!\n";
  return windows;
}

// A command line that cannot run: `lines` on the console, or in a message box with GuiMode.
int ReportCommandLineProblem(const Start& start, const std::vector<std::string>& lines,
                             const std::string& boxText) {
  if (!start.settings.GuiMode) {
    for (const std::string& line : lines) Print(start.out, line);
    return kFailure;
  }
  if (auto windows = OpenWindows(start)) {
    windows->ShowMessageBox(boxText);
  } else {
    for (const std::string& line : lines) start.errors << line << '\n';  // not lost either
  }
  return kFailure;
}

// Success only when something was tested, nothing failed and nobody stopped the run; a run
// ended by a termination signal says which, the way a shell does.
int ExitCode(const RunResult& result) {
  if (const int signal = vorantis::TerminationSignal()) return 128 + signal;
  const bool passed = result.Failures == 0 && result.TestedFiles > 0 && !result.Cancelled;
  return passed ? kSuccess : kFailure;
}

// /TIMINGS: an earlier run's times, read before anything runs; a file that cannot be read as
// one stops the run, since shares dealt out without it would not be the ones asked for.
bool ReadTimings(const Start& start, FileTimes& times) {
  const RunSettings& settings = start.settings;
  std::string problem;
  if (settings.TimingsFile.empty() ||
      ReadTimingsFile(settings.TimingsFile, settings.BaseDirectory, times, problem))
    return true;
  ReportCommandLineProblem(start, {"Vorantis: " + problem}, problem);
  return false;
}

// With /SHARD the run takes its share of the input files. A share without files is no
// failure: a CI matrix may have more jobs than a suite has files.
bool TakeShare(const Start& start, const FileTimes& times) {
  RunSettings& settings = start.settings;
  if (settings.ShardCount == 0 || settings.InputFiles.empty()) return true;
  const std::size_t all = settings.InputFiles.size();
  settings.InputFiles =
      vorantis::ShareOf(settings.InputFiles, settings.ShardIndex, settings.ShardCount, times);
  if (!settings.InputFiles.empty()) return true;
  Print(start.out, "Vorantis: Share " + std::to_string(settings.ShardIndex) + "/" +
                       std::to_string(settings.ShardCount) + " holds none of the " +
                       std::to_string(all) + " input files; nothing to test.");
  return false;
}

// A run shown on `shown`, with every output a run has: the JSON stream (to `standardOutput` for
// "-"; its problems said on `console`) beside `shown` when it is asked for.
RunResult RunWithOutputs(const RunSettings& settings, RunControl& control, RunReports& reports,
                         RunListener& shown, std::ostream& standardOutput, std::ostream& console) {
  if (settings.JsonFile.empty()) return RunTests(settings, control, reports, shown);
  JsonStream json(settings, standardOutput, console);
  EventFanOut both({&shown, &json});
  return RunTests(settings, control, reports, both);
}

RunResult RunOnConsole(const Start& start, const RunSettings& settings) {
  RunControl control;
  ReportState state;
  RunReports reports(settings, state);
  ConsoleListener console(settings, start.out, start.colourOut, &reports.Times);
  return RunWithOutputs(settings, control, reports, console, start.standardOutput, start.out);
}

// The command line read again, for the files its patterns match now.
WatchedInputs InputsNow(const Start& start, const FileTimes& times) {
  RunSettings now = start.settings;
  now.InputFiles.clear();
  now.InputDirectories.clear();
  if (ReadCommandLine(start.parameters, now).Action != CommandAction::Run)
    return {start.settings.InputFiles, start.settings.InputDirectories};
  if (now.ShardCount != 0)
    now.InputFiles = vorantis::ShareOf(now.InputFiles, now.ShardIndex, now.ShardCount, times);
  return {std::move(now.InputFiles), std::move(now.InputDirectories)};
}

int Watch(const Start& start, const FileTimes& times) {
  const WatchedRuns runs{
      [&start](const RunSettings& settings) { return ExitCode(RunOnConsole(start, settings)); },
      [&start, &times] { return InputsNow(start, times); }};
  return WatchAndRun(start.settings, runs, start.out);
}

int RunFromCommandLine(const Start& start) {
  RunSettings& settings = start.settings;
  FileTimes times;
  if (!ReadTimings(start, times)) return kFailure;
  // A list that selects nothing fails, whatever the reason.
  if (!TakeShare(start, times)) return settings.ListTests ? kFailure : kSuccess;
  // A list compiles nothing and is read where it was asked for, also with /GUI.
  if (settings.ListTests) return ExitCode(RunOnConsole(start, settings));
  if (settings.CompilerPath.empty()) settings.CompilerPath = vorantis::FindCompiler();
  if (!settings.GuiMode && settings.Watch) return Watch(start, times);
  if (!settings.GuiMode) return ExitCode(RunOnConsole(start, settings));
  auto windows = OpenWindows(start);
  if (!windows) return kFailure;
  return ExitCode(RunInWindow(settings, windows->Progress()));
}

}  // namespace

// The window has no console: a stream that cannot be written is told on standard error.
RunResult RunInWindow(const RunSettings& settings, ProgressSurface& window) {
  RunControl control;
  ReportState state;
  RunReports reports(settings, state);
  WindowListener listener(settings, window, control);
  return RunWithOutputs(settings, control, reports, listener, std::cout, std::cerr);
}

int RunProgram(const std::vector<std::string>& parameters, RunSettings& settings, std::ostream& out,
               std::ostream& errors, const WindowsFactory& createWindows, bool colourOut) {
  const Start start{settings, out, errors, createWindows, colourOut, parameters, out};
  if (parameters.empty()) {
    auto windows = OpenWindows(start);
    return windows ? windows->StartWindow(RunInWindow) : kFailure;
  }
  const CommandLineResult commandLine = ReadCommandLine(parameters, settings);
  switch (commandLine.Action) {
    case CommandAction::ShowHelp:
      for (std::string_view line : HelpText()) Print(out, line);
      return kSuccess;
    case CommandAction::ShowVersion: Print(out, VersionBanner()); return kSuccess;
    case CommandAction::ListFileUnreadable:
      return ReportCommandLineProblem(start,
                                      {"Vorantis: Cannot read listfile: " + commandLine.ListFile},
                                      "Cannot read listfile:\r\n" + commandLine.ListFile);
    case CommandAction::BadArgument:
      return ReportCommandLineProblem(start, {"Vorantis: " + commandLine.Problem, kTryHelp},
                                      commandLine.Problem + "\r\n" + kTryHelp);
    case CommandAction::Run: break;
  }
  if (!commandLine.SeedGiven) settings.Seed = DefaultSeed();
  const bool colour =
      settings.Colour == ColourChoice::Auto ? colourOut : settings.Colour == ColourChoice::Always;
  // The stream on standard output leaves the console standard error, coloured only when asked
  // for: whether that is a terminal is not known here.
  if (!settings.JsonFile.empty() && JsonStreamFile(settings).empty()) {
    const bool asked = settings.Colour == ColourChoice::Always;
    return RunFromCommandLine({settings, errors, errors, createWindows, asked, parameters, out});
  }
  return RunFromCommandLine({settings, out, errors, createWindows, colour, parameters, out});
}

int ProgramMain(int argc, char** argv, const WindowsFactory& createWindows) {
  FillClosedStandardStreams();
  // Without it, a process a test program leaves behind outside its process group outlives it.
  AdoptOrphans();
  RunSettings settings;
  settings.BaseDirectory = CurrentDirectory();
  settings.TemporaryDirectory = TemporaryDirectory();
  settings.FailureRecordDirectory = UserCacheDirectory();
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  return RunProgram(parameters, settings, std::cout, std::cerr, createWindows,
                    ColourWanted(STDOUT_FILENO));
}

}  // namespace vorantis

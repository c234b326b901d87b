#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/program_windows.h"
#include "driver/run_tests.h"
#include "run/run_settings.h"

namespace vorantis {

/// Makes the windows when a start needs them; nullptr (filling *error) when none can be shown.
using WindowsFactory =
    std::function<std::unique_ptr<ProgramWindows>(RunSettings& settings, std::string* error)>;

/// A run of the tests that `settings` names, shown in the progress window `window`, with every
/// output a run has. The entry point builds every output of every run: here for the window, and
/// for the console in RunProgram.
RunResult RunInWindow(const RunSettings& settings, ProgressSurface& window);

/// Everything after the process start, with `settings` holding the start-up defaults. No
/// parameters: the start window. Otherwise the command line: help, version, a list-file error,
/// or a run on the console `out` or (with "/GUI") in the progress window. A GUI start without
/// windows writes "Cannot create GUI window!" to `errors`. Returns the exit code: 0 when a run
/// tested something and nothing failed, 1 when anything failed, nothing was tested or the run
/// was aborted in the window, and 128 + the signal number for a run ended by SIGINT, SIGTERM
/// or SIGHUP, which also ends a /WATCH. A run on the console colours its lines as "/COLOR" says;
/// with "auto" (the default) when `colourOut` (see ColourWanted). With "/JSON -" the stream takes
/// `out` and the console goes to `errors`, coloured only with "/COLOR always".
int RunProgram(const std::vector<std::string>& parameters, RunSettings& settings, std::ostream& out,
               std::ostream& errors, const WindowsFactory& createWindows, bool colourOut = false);

/// The whole program after its start: the run settings with their start-up defaults (the
/// current directory and the system's temporary directory), then RunProgram with the program's
/// parameters, the real console and the windows `createWindows` makes.
int ProgramMain(int argc, char** argv, const WindowsFactory& createWindows);

}  // namespace vorantis

#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "run/run_settings.h"

namespace vorantis {

/// The input files the command line names, and the directories its directory and pattern
/// entries searched for them (as RunSettings holds them).
struct WatchedInputs {
  std::vector<std::string> files;
  std::vector<std::string> directories;
};

/// What a watch asks of the entry point.
struct WatchedRuns {
  /// Runs the tests of settings.InputFiles on the console; returns the run's exit code.
  std::function<int(const RunSettings& settings)> run;
  /// The inputs the command line names now: its patterns matched again, so that a new file
  /// that matches takes part.
  std::function<WatchedInputs()> inputs;
};

/// Runs the tests of settings.InputFiles, then watches the directories of the input files, of
/// every file they include, and those that the command line's directory and pattern entries
/// search (settings.InputDirectories; also one that held no input file yet). After a change (once
/// nothing more has changed for 200 ms) it runs again, under a header line that names them, the
/// input files that read a changed file (one that no longer looks as their last run found it) and
/// the new ones that the command line's patterns match now. Each wait is announced on `console`.
/// Ends on a termination signal (SIGINT, SIGTERM, SIGHUP), when a run under way is stopped as any
/// run is, and returns 128 + the signal number. When the system gives no watch it says so, runs
/// once and returns that run's exit code.
int WatchAndRun(const RunSettings& settings, const WatchedRuns& runs, std::ostream& console);

}  // namespace vorantis

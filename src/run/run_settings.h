#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorantis {

/// /COLOR: whether the console colours its lines.
enum class ColourChoice {
  Auto,  ///< when standard output is a terminal and the environment does not say otherwise
  Always,
  Never,
};

/// The switches and paths of the process. Created once by the entry point, which with the
/// start window alone writes it; every part below reads it through a const reference. What
/// changes while a run lasts is not here: its cancel and termination signal are its
/// RunControl's, and what it learns (the compiler's version, its times) travels in its events.
/// Paths use "/" and directories end with "/".
struct RunSettings {
  std::string CompilerPath;        ///< compiler to start in standby mode
  std::string ReportFile;          ///< HTML report written at the end of a run; "" for none
  std::string DebugSourceFile;     ///< when set, every generated source is copied here
  bool GuiMode = false;            ///< progress window instead of console lines
  bool Verbose = false;            ///< console shows progress lines (ignored with GuiMode)
  bool HideWarnings = false;       ///< parser warnings are neither shown nor listed
  bool IgnoreErrors = false;       ///< go on after failures, relaunch for remaining tests
  std::string BaseDirectory;       ///< relative inputs resolve against it; names shown relative
  std::string TemporaryDirectory;  ///< where each run makes its own directory
  std::vector<std::string> InputFiles;
  /// The directories that directory and pattern entries searched for InputFiles, each once: where
  /// a new input file would appear.
  std::vector<std::string> InputDirectories;
  /// /TIMEOUT: the longest a test, start-up, shut-down or compile may take; 0 for no limit.
  int TimeoutSeconds = 0;
  /// /SLOW: a test still running after this many seconds is said to be slow, and again at each
  /// further multiple; 0 never.
  int SlowSeconds = 60;
  std::string JunitFile;  ///< /JUNIT: JUnit XML written at the end of a run; "" for none
  /// The run's random seed: /SEED, else KORVALANG_SEED of the environment, else random.
  std::uint64_t Seed = 0;
  /// /TEST: only tests whose names match one of these run; empty for all.
  std::vector<std::string> TestPatterns;
  int Jobs = 1;        ///< /JOBS: input files tested at once; 0 for one per processor core
  int ShardIndex = 0;  ///< /SHARD k/n: the run tests share k (from 1) of n; 0 for all files
  int ShardCount = 0;  ///< /SHARD k/n: n; 0 for all files
  /// /LIST: the selected tests are listed; nothing is compiled or run.
  bool ListTests = false;
  /// /EXCLUDE: tests whose names match one of these do not run.
  std::vector<std::string> ExcludePatterns;
  /// /JSON: the run's events written as JSON lines to this file, "-" for standard output (the
  /// console then goes to standard error); "" for none.
  std::string JsonFile;
  bool Watch = false;  ///< /WATCH: run again the input files whose sources change, until a signal
  /// /FAILED: only the tests that the record of the last run names as failed run.
  bool RerunFailed = false;
  /// /RETRIES: a failing test is run again alone up to this many times; 0 never.
  int Retries = 0;
  /// Where the records of failed tests are kept (ending with "/"); "" keeps none.
  std::string FailureRecordDirectory;
  /// /DURATIONS n: after the statistics, the n slowest tests (0 for all); none when not set.
  std::optional<int> Durations;
  ColourChoice Colour = ColourChoice::Auto;  ///< /COLOR
  /// /TIMINGS: a JUnit file of an earlier run whose times balance the shares; "" for none.
  std::string TimingsFile;
  /// /COVERAGE: the lcov tracefile of the run's line counts; "" for none.
  std::string CoverageFile;
  /// /COBERTURA: the same as Cobertura XML; "" for none.
  std::string CoberturaFile;
  /// /COVERTESTS: the test files' own lines are counted too, not only their includes'.
  bool CoverTestFiles = false;
};

/// Whether the test programs count their lines: a coverage file is asked for.
inline bool MeasuresCoverage(const RunSettings& settings) {
  return !settings.CoverageFile.empty() || !settings.CoberturaFile.empty();
}

}  // namespace vorantis

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorantis {

/// The switches, paths and run state of the process. Created once in main() and lent by
/// reference to every part that needs it. Paths use "/" and directories end with "/".
struct RunSettings {
  std::string CompilerPath;     ///< compiler to start in standby mode
  std::string ReportFile;       ///< HTML report written at the end of a run; "" for none
  std::string DebugSourceFile;  ///< when set, every generated source is copied here
  bool GuiMode = false;         ///< progress window instead of console lines
  bool Verbose = false;         ///< console shows progress lines (ignored with GuiMode)
  bool HideWarnings = false;    ///< parser warnings are neither shown nor listed
  bool IgnoreErrors = false;    ///< go on after failures, relaunch for remaining tests
  std::string BaseDirectory;    ///< relative inputs resolve against it; names shown relative
  std::string TemporaryDirectory;
  std::vector<std::string> InputFiles;
  bool CancelRequested = false;
  std::string CompilerVersion;
  std::string CompilerError;
  std::int64_t RunStartTime = 0;  ///< seconds since the epoch
  std::int64_t TestingTime = 0;   ///< seconds
  int TimeoutSeconds =
      0;  ///< /TIMEOUT: the longest a test, start-up, shut-down or compile may take; 0 for no limit
  std::string JunitFile;  ///< /JUNIT: JUnit XML written at the end of a run; "" for none
  std::uint64_t Seed =
      0;  ///< the run's random seed: /SEED, else KORVALANG_SEED of the environment, else random
  std::vector<std::string>
      TestPatterns;  ///< /TEST: only tests whose names match one of these run; empty for all
};

}  // namespace vorantis

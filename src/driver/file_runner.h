#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler_control.h"
#include "driver/compiler_variant.h"
#include "driver/test_selection.h"
#include "execution/run_test_program.h"
#include "platform/run_control.h"
#include "run/run_counters.h"
#include "run/run_listener.h"
#include "run/run_settings.h"
#include "sources/generated_program.h"

namespace vorantis {

class FailureHold;

/// Makes a standby compiler that is not running yet, whose waits end when `control` is
/// cancelled (it must outlive the compiler).
using CompilerMaker = std::function<std::unique_ptr<CompilerControl>(const RunControl& control)>;

/// What one input file came to, besides the events it raised.
struct FileOutcome {
  RunCounters Counters;  ///< this file's counts alone
  /// Set when a compiler was started or asked to compile for this file: the version it said
  /// last.
  std::optional<std::string> CompilerVersion;
  /// With DebugSourceFile set, the generated program of a file with tests; else "".
  std::string DebugSource;
  bool GoOn = true;  ///< false when the run stops after this file
};

/// The most standby compilers a runner keeps ready at once.
inline constexpr std::size_t kMaxKeptCompilers = 4;

/// The road of input files through writing, compiling and running, one file at a time: from
/// FileStarted to FileFinished, every event goes to `events`. Its standby compilers, one per
/// option string, stay ready from file to file, at most kMaxKeptCompilers of them: for another
/// option string the one used longest ago is ended first. One whose start or compile failed is
/// ended, and the next file that needs it starts a new one. It stops where `control` says so, and
/// writes nothing that another runner reads, so that runners on several threads share nothing but
/// what they only read.
class FileRunner {
 public:
  /// `settings`, `control`, `files`, `events` and `makeCompiler` must outlive the runner; the
  /// temporary files go into `temporaryDirectory` (ending with "/"). `ready`, when given, is a
  /// running compiler started without options, taken as the first one of those options. The
  /// launches' line counts go into `countsDirectory` ("" for `temporaryDirectory`), which must
  /// outlast the run, to be added up at its end.
  FileRunner(const RunSettings& settings, const RunControl& control, std::string temporaryDirectory,
             const std::vector<FileSelection>& files, RunListener& events,
             CompilerMaker makeCompiler, std::unique_ptr<CompilerControl> ready = nullptr,
             std::string countsDirectory = "");
  /// Ends the compilers that are still running.
  ~FileRunner();
  FileRunner(const FileRunner&) = delete;
  FileRunner& operator=(const FileRunner&) = delete;

  /// Takes file `index` of `files` through its whole road; the tests it leaves out are
  /// excluded from its first launch on.
  FileOutcome Run(int index);

 private:
  bool TestFile(const FileSelection& file, FileOutcome& outcome);
  void RunVariant(const FileSelection& file, const CompilerVariantSetup& setup,
                  const LaunchTarget& target, const std::string& source, FileOutcome& outcome);
  CompilerControl* ReadyCompiler(const std::string& options, FileOutcome& outcome,
                                 std::string* error);
  std::unique_ptr<CompilerControl>& KeptCompiler(const std::string& options);
  void DropCompiler(const std::string& options);
  void RunLaunches(const LaunchTarget& target, const std::vector<std::string>& excluded,
                   RunCounters& counters);
  bool RunLaunch(const LaunchTarget& target, const std::vector<std::string>& excluded,
                 VariantState& variant, RunCounters& counters, bool& endedEarly);
  bool RetryHeldTest(const LaunchTarget& target, const std::vector<std::string>& excluded,
                     FailureHold& hold, RunCounters& launch);
  int RetryTest(const LaunchTarget& target, const std::vector<std::string>& excluded,
                const std::string& test, std::vector<FailedAttempt>& failures);
  void RecordCompilerError(const std::string& label, const std::string& error,
                           const std::string& path, RunCounters& counters);
  bool ShouldStop(const RunCounters& counters);
  void Raise(const RunEvent& event) { events_.OnEvent(event); }

  const RunSettings& settings_;
  const RunControl& control_;
  std::string temporaryDirectory_;
  std::string countsDirectory_;
  const std::vector<FileSelection>& files_;
  RunListener& events_;
  CompilerMaker makeCompiler_;
  /// The kept compilers with their option strings, the one used last at the end.
  std::vector<std::pair<std::string, std::unique_ptr<CompilerControl>>> compilers_;
  LaunchReporting reporting_;
  MessageFields fields_;  ///< kept from file to file, as the pipe's fields are
  CompilerVariants variants_;
};

}  // namespace vorantis

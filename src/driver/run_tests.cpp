#include "driver/run_tests.h"

#include <unistd.h>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "compiler/standby_compiler.h"
#include "driver/compiler_variant.h"
#include "driver/output_targets.h"
#include "driver/temp_file_names.h"
#include "driver/test_selection.h"
#include "execution/run_test_program.h"
#include "platform/private_directory.h"
#include "platform/system_info.h"
#include "platform/termination.h"
#include "report/html_report.h"
#include "report/junit_report.h"
#include "sources/generated_program.h"

namespace vorantis {

namespace {

using vorantis::CompilerControl;
using vorantis::LaunchReporting;
using vorantis::LaunchTarget;
using vorantis::RunCancelled;
using vorantis::VariantState;

// The name of a run's own temporary directory: this, the process id, "_" and six characters.
constexpr const char* kRunDirectoryPrefix = "Vorantis_Run";

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// A run's temporary files go into a directory of its own inside TemporaryDirectory, so that
// runs sharing that directory never touch each other's files, and none of them outlives the
// run. While the run lasts, TemporaryDirectory names it, so that the progress window's viewed
// report goes there too. When it cannot be made the run works in TemporaryDirectory itself,
// where every name is still taken exclusively.
class RunDirectory {
 public:
  explicit RunDirectory(std::string& temporaryDirectory)
      : setting_(temporaryDirectory), shared_(temporaryDirectory) {
    if (directory_.Create(shared_, kRunDirectoryPrefix)) setting_ = directory_.Path();
  }
  ~RunDirectory() { setting_ = shared_; }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

 private:
  std::string& setting_;
  std::string shared_;
  vorantis::PrivateDirectory directory_;
};

// What the writer of the generated program finds, raised as events of the run.
class ScanEvents : public TestProgramReporter {
 public:
  explicit ScanEvents(RunListener& events) : events_(events) {}
  void RecordParserError(std::string_view message, const std::string& testFile,
                         const std::string& file, int line) override {
    events_.OnEvent(ParserProblem{false, std::string(message), testFile, file, line});
  }
  void RecordParserWarning(std::string_view message, const std::string& testFile,
                           const std::string& file, int line) override {
    events_.OnEvent(ParserProblem{true, std::string(message), testFile, file, line});
  }
  void RecordSkippedFile(const std::string& testFile) override {
    events_.OnEvent(FileSkipped{testFile});
  }

 private:
  RunListener& events_;
};

// One call of RunTests: the compiler, the listeners and the counts of the run.
class TestRun {
 public:
  TestRun(RunSettings& settings, ReportState& report, RunListener& output,
          CompilerControl& compiler)
      : directory_(settings.TemporaryDirectory),
        settings_(settings),
        report_(settings, report),
        junit_(settings, clock_, HostName()),
        events_(Listeners(output)),
        compiler_(compiler),
        scanEvents_(events_),
        reporting_{settings, events_} {}

  RunResult Run();

 private:
  bool CheckOutputTargets();
  bool CheckCompiler();
  bool SelectFiles();
  bool RunFile(int index);
  void RunVariant(const std::string& path, const std::string& variant, int index, int count,
                  const std::string& source, const std::string& executable);
  void RunLaunches(const LaunchTarget& target);
  void RecordCompilerError(const std::string& label, const std::string& path);
  void EndRun(bool cancelled);
  bool ShouldStop();
  void KeepDebugCopy(const std::string& source);
  void KeepCompilerTexts();
  void Raise(const RunEvent& event) { events_.OnEvent(event); }
  std::vector<RunListener*> Listeners(RunListener& output);

  // First, so that it goes last, once the test programs have gone.
  RunDirectory directory_;
  RunSettings& settings_;
  HtmlReport report_;
  SystemJunitClock clock_;
  JunitReport junit_;
  EventFanOut events_;
  CompilerControl& compiler_;
  ScanEvents scanEvents_;
  LaunchReporting reporting_;
  RunCounters counters_;
  vorantis::MessageFields fields_;
  CompilerVariants variants_;
  std::vector<FileSelection> files_;
  const std::vector<std::string>* excluded_ = nullptr;  // of the file being run
};

// The JUnit file is one more output, only when it is asked for.
std::vector<RunListener*> TestRun::Listeners(RunListener& output) {
  if (settings_.JunitFile.empty()) return {&report_, &output};
  return {&report_, &junit_, &output};
}

RunResult TestRun::Run() {
  settings_.RunStartTime = Now();
  settings_.CancelRequested = false;
  if (settings_.InputFiles.empty()) {
    Raise(NoInputFiles{});
    return {.Failures = 1};
  }
  if (!CheckOutputTargets() || !SelectFiles() || !CheckCompiler()) return {.Failures = 1};
  const int count = static_cast<int>(files_.size());
  for (int index = 0; index < count; ++index) {
    const bool goOn = RunFile(index);
    Raise(FileFinished{files_[index].path});
    if (!goOn) break;
  }
  // Taken before the window's Close button sets CancelRequested as well.
  const bool cancelled = RunCancelled(settings_);
  EndRun(cancelled);
  return {counters_.Failures, counters_.TestedFiles, cancelled};
}

// The debug copy and the report replace the file at their name: an input file, or a file
// that holds something else than an earlier output of their kind, is refused before the run.
bool TestRun::CheckOutputTargets() {
  struct Output {
    std::string_view option;
    const std::string& target;
    std::string_view ownStart;
    bool replacesLinks;
    std::string_view kind;
  };
  const Output outputs[] = {
      {"/DEBUG", settings_.DebugSourceFile, kGeneratedProgramStart, true, "a generated program"},
      {"/REPORT", settings_.ReportFile, kReportStart, false, "a Vorantis report"},
      {"/JUNIT", settings_.JunitFile, kJunitStart, false, "a JUnit file"},
  };
  for (const Output& output : outputs) {
    const TargetProblem problem =
        CheckOutputTarget(settings_, output.target, output.ownStart, output.replacesLinks);
    if (problem == TargetProblem::None) continue;
    const std::string reason =
        std::string(output.option) +
        (problem == TargetProblem::InputFile
             ? " would overwrite an input file:"
             : " would overwrite a file that is not " + std::string(output.kind) + ":");
    Raise(OutputRefused{reason, output.target});
    return false;
  }
  return true;
}

// With "/TEST", only the files with a selected test take part; a run without any ends here.
bool TestRun::SelectFiles() {
  TestSelection selection = SelectTests(settings_.InputFiles, settings_.TestPatterns);
  if (!settings_.TestPatterns.empty() && selection.selectedTests == 0) {
    Raise(NoTestMatches{});
    return false;
  }
  files_ = std::move(selection.files);
  return true;
}

bool TestRun::CheckCompiler() {
  const bool started = compiler_.StartCompiler("");
  KeepCompilerTexts();
  if (!started && RunCancelled(settings_)) return false;  // a termination signal: nothing to tell
  if (!started) {
    Raise(CompilerMissing{settings_.CompilerError});
    return false;
  }
  // The run cannot be shown at all when its output cannot be opened (exit code 1).
  if (!events_.OpenOutput()) {
    compiler_.StopCompiler();
    return false;
  }
  Raise(RunStarted{settings_.CompilerVersion, static_cast<int>(files_.size()), settings_.Seed});
  compiler_.StopCompiler();
  return true;
}

void TestRun::KeepCompilerTexts() {
  settings_.CompilerVersion = compiler_.CompilerVersion();
  settings_.CompilerError = compiler_.CompilerError();
}

// The road of one input file; false when the run stops here.
bool TestRun::RunFile(int index) {
  const std::string& path = files_[index].path;
  excluded_ = &files_[index].excluded;
  Raise(FileStarted{path, index, static_cast<int>(files_.size())});
  if (RunCancelled(settings_)) return false;
  const std::string source = MakeTempFileName(settings_.TemporaryDirectory, ".kl");
  const std::string executable = MakeTempFileName(settings_.TemporaryDirectory, "");
  std::vector<std::string> testNames;
  const int tests = WriteTestProgram(path, source, variants_, scanEvents_, &testNames);
  if (tests > 0) {
    const int count = static_cast<int>(variants_.size());
    std::erase_if(testNames, [&](const std::string& name) {
      return std::ranges::find(*excluded_, name) != excluded_->end();
    });
    Raise(TestProgramWritten{static_cast<int>(testNames.size()), count, testNames});
    if (!settings_.DebugSourceFile.empty()) KeepDebugCopy(source);
    for (int v = 0; v < count; ++v) {
      RunVariant(path, variants_[v], v, count, source, executable);
      if (ShouldStop()) break;
    }
    ++counters_.TestedFiles;
  } else if (tests < 0) {
    ++counters_.Failures;
  }
  ::unlink(source.c_str());
  ::unlink(executable.c_str());
  return !ShouldStop();
}

void TestRun::RunVariant(const std::string& path, const std::string& variant, int index, int count,
                         const std::string& source, const std::string& executable) {
  const CompilerVariantSetup setup = SetUpCompilerVariant(variant);
  Raise(VariantStarted{setup.Label, index, count});
  if (RunCancelled(settings_)) return;
  if (!compiler_.StartCompiler(setup.Options)) {
    KeepCompilerTexts();
    RecordCompilerError(setup.Label, path);
    return;
  }
  events_.Poll();
  const bool compiled =
      compiler_.CompileProgram(source, DirectoryOf(path), executable, setup.ThreadFlag);
  KeepCompilerTexts();
  if (!compiled)
    RecordCompilerError(setup.Label, path);
  else
    RunLaunches({executable, path, setup.Label, index, count});
  compiler_.StopCompiler();
}

// A compiler killed by a termination signal has nothing to tell.
void TestRun::RecordCompilerError(const std::string& label, const std::string& path) {
  if (RunCancelled(settings_)) return;
  Raise(CompilerFailed{label, settings_.CompilerError, path});
  ++counters_.Failures;
}

// With IgnoreErrors a launch that ended on a failure is repeated without the tests it started.
// A failure before any test started would only repeat itself, so it ends the launches. The tests
// that "/TEST" leaves out are excluded from the first launch on.
void TestRun::RunLaunches(const LaunchTarget& target) {
  VariantState variant;
  variant.ExclusionList = *excluded_;
  for (;;) {
    if (variant.TestsStarted > 0 && settings_.IgnoreErrors) Raise(ProgramRestarted{});
    events_.Poll();
    const int startedBefore = variant.TestsStarted;
    const bool failed = RunTestProgram(target, variant, fields_, counters_, reporting_);
    if (!failed || !settings_.IgnoreErrors || RunCancelled(settings_)) return;
    if (variant.TestsStarted == startedBefore) return;
  }
}

// The statistics, the report and JUnit files, and the time after the run that the outputs need.
void TestRun::EndRun(bool cancelled) {
  settings_.TestingTime = Now() - settings_.RunStartTime;
  const int failures = counters_.Failures;
  if (cancelled) Raise(Cancelled{});
  // A termination signal is the user stopping the run as much as Abort is: the report must not
  // call a run that was cut short complete.
  const RunStatus status = cancelled ? RunStatus::RunAbortedByUser
                           : failures > 0 && !settings_.IgnoreErrors
                               ? RunStatus::RunAbortedOnFailure
                               : RunStatus::RunCompleted;
  Raise(RunFinished{failures, counters_.PassedTests, counters_.TestedFiles, settings_.TestingTime,
                    status, settings_.Seed});
  const std::string& path = settings_.ReportFile;
  if (!path.empty()) Raise(ReportWritten{path, report_.WriteReport(path)});
  const std::string& junitPath = settings_.JunitFile;
  if (!junitPath.empty()) Raise(JunitWritten{junitPath, junit_.Write(junitPath)});
  Raise(RunEnded{report_});
}

// The old copy is removed first, so that a link standing at that name is replaced, never
// written through; unlink() leaves a directory of that name alone.
void TestRun::KeepDebugCopy(const std::string& source) {
  ::unlink(settings_.DebugSourceFile.c_str());
  std::error_code ignored;
  std::filesystem::copy_file(source, settings_.DebugSourceFile, ignored);
}

bool TestRun::ShouldStop() {
  return (counters_.Failures > 0 && !settings_.IgnoreErrors) || RunCancelled(settings_);
}

}  // namespace

RunResult RunTests(RunSettings& settings, ReportState& report, RunListener& output,
                   CompilerControl& compiler) {
  // Outlives the run, whose compiler and test programs it kills when a signal comes.
  vorantis::TerminationSignals signals;
  return TestRun(settings, report, output, compiler).Run();
}

RunResult RunTests(RunSettings& settings, ReportState& report, RunListener& output) {
  vorantis::StandbyCompiler compiler(settings.CompilerPath, settings.TimeoutSeconds);
  return RunTests(settings, report, output, compiler);
}

}  // namespace vorantis

#include "driver/run_tests.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <ctime>
#include <thread>

#include "compiler/standby_compiler.h"
#include "driver/file_workers.h"
#include "driver/output_targets.h"
#include "driver/test_selection.h"
#include "execution/run_test_program.h"
#include "platform/descriptor.h"
#include "platform/private_directory.h"
#include "platform/system_info.h"
#include "platform/termination.h"
#include "report/html_report.h"
#include "report/junit_report.h"
#include "sources/generated_program.h"

namespace vorantis {

namespace {

using vorantis::CompilerControl;
using vorantis::CompilerMaker;
using vorantis::FileOutcome;
using vorantis::FileProgress;
using vorantis::FileRunner;
using vorantis::FileWorkers;
using vorantis::kRunningSlice;
using vorantis::RecordedEvent;
using vorantis::RunCancelled;

// The name of a run's own temporary directory: this, the process id, "_" and six characters.
constexpr const char* kRunDirectoryPrefix = "Vorantis_Run";

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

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

// The JUnit file's clocks: the system's, except while a worker's event is passed on, which
// carries the times it was raised at.
class EventClock : public JunitClock {
 public:
  std::chrono::steady_clock::time_point Monotonic() const override {
    return event_ ? event_->Monotonic : system_.Monotonic();
  }
  std::int64_t WallSeconds() const override {
    return event_ ? event_->WallSeconds : system_.WallSeconds();
  }
  void PassingOn(const RecordedEvent* event) { event_ = event; }

 private:
  SystemJunitClock system_;
  const RecordedEvent* event_ = nullptr;
};

// One call of RunTests: the listeners, the compilers and the counts of the run.
class TestRun {
 public:
  TestRun(RunSettings& settings, ReportState& report, RunListener& output,
          CompilerMaker makeCompiler)
      : directory_(settings.TemporaryDirectory),
        settings_(settings),
        report_(settings, report),
        junit_(settings, clock_, HostName()),
        events_(Listeners(output)),
        makeCompiler_(std::move(makeCompiler)) {}

  RunResult Run();

 private:
  bool CheckOutputTargets();
  bool SelectFiles();
  std::unique_ptr<CompilerControl> CheckCompiler();
  void RunInOrder(std::unique_ptr<CompilerControl> ready);
  void RunAtOnce(int workers, std::unique_ptr<CompilerControl> ready);
  bool PassOnFile(FileWorkers& workers, int index);
  bool Settle(const FileOutcome& outcome);
  void EndRun(bool cancelled);
  void KeepDebugCopy(const std::string& text);
  void Raise(const RunEvent& event) { events_.OnEvent(event); }
  std::vector<RunListener*> Listeners(RunListener& output);

  // First, so that it goes last, once the test programs have gone.
  RunDirectory directory_;
  RunSettings& settings_;
  HtmlReport report_;
  EventClock clock_;
  JunitReport junit_;
  EventFanOut events_;
  CompilerMaker makeCompiler_;
  RunCounters counters_;
  std::vector<FileSelection> files_;  ///< what the run tests, in input order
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
  if (!CheckOutputTargets() || !SelectFiles()) return {.Failures = 1};
  std::unique_ptr<CompilerControl> ready = CheckCompiler();
  if (!ready) return {.Failures = 1};
  const int workers = WorkerCount(settings_.Jobs, static_cast<int>(files_.size()));
  if (workers > 1)
    RunAtOnce(workers, std::move(ready));
  else
    RunInOrder(std::move(ready));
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

// The compiler that answered the check stays ready for the first files.
std::unique_ptr<CompilerControl> TestRun::CheckCompiler() {
  std::unique_ptr<CompilerControl> compiler = makeCompiler_();
  const bool started = compiler->StartCompiler("");
  settings_.CompilerVersion = compiler->CompilerVersion();
  settings_.CompilerError = compiler->CompilerError();
  if (!started && RunCancelled(settings_)) return nullptr;  // a termination signal: nothing to tell
  if (!started) {
    Raise(CompilerMissing{settings_.CompilerError});
    return nullptr;
  }
  // The run cannot be shown at all when its output cannot be opened (exit code 1).
  if (!events_.OpenOutput()) {
    compiler->StopCompiler();
    return nullptr;
  }
  Raise(RunStarted{settings_.CompilerVersion, static_cast<int>(files_.size()), settings_.Seed});
  return compiler;
}

// One file after the other on this thread, every event passed on as it is raised.
void TestRun::RunInOrder(std::unique_ptr<CompilerControl> ready) {
  FileRunner runner(settings_, files_, events_, makeCompiler_, std::move(ready));
  const int count = static_cast<int>(files_.size());
  for (int index = 0; index < count; ++index) {
    if (!Settle(runner.Run(index))) break;
  }
}

// Several files at once; their events are passed on file by file in input order, those of the
// first unfinished file as they come, so that the outputs show the one-worker run.
void TestRun::RunAtOnce(int workers, std::unique_ptr<CompilerControl> ready) {
  FileWorkers files(settings_, files_, workers, makeCompiler_, std::move(ready));
  const int count = static_cast<int>(files_.size());
  for (int index = 0; index < count; ++index) {
    if (!PassOnFile(files, index)) break;
  }
}

// Passes on the events of file `index` until it is done; false when the run stops after it.
// A cancel stops every file, and the run ends once this one has told how it stopped.
bool TestRun::PassOnFile(FileWorkers& workers, int index) {
  const auto interval = events_.PollInterval().value_or(kRunningSlice);
  bool cancelled = false;
  for (;;) {
    FileProgress progress = workers.Take(index, interval);
    for (const RecordedEvent& recorded : progress.Events) {
      clock_.PassingOn(&recorded);
      Raise(recorded.Event);
      clock_.PassingOn(nullptr);
    }
    events_.Poll();
    if (!cancelled && RunCancelled(settings_)) {
      workers.Stop();
      cancelled = true;
    }
    if (progress.Done) return Settle(progress.Outcome) && !cancelled;
    if (cancelled && !progress.Taken) return false;
  }
}

// Adds a finished file to the run; false when the run stops after it.
bool TestRun::Settle(const FileOutcome& outcome) {
  counters_.Failures += outcome.Counters.Failures;
  counters_.PassedTests += outcome.Counters.PassedTests;
  counters_.TestedFiles += outcome.Counters.TestedFiles;
  if (outcome.Compiler) {
    settings_.CompilerVersion = outcome.Compiler->Version;
    settings_.CompilerError = outcome.Compiler->Error;
  }
  if (!outcome.DebugSource.empty()) KeepDebugCopy(outcome.DebugSource);
  return outcome.GoOn;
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
// written through; unlink() leaves a directory of that name alone, and the copy is then not
// made. Like the generated program, the copy is for this user alone.
void TestRun::KeepDebugCopy(const std::string& text) {
  const std::string& path = settings_.DebugSourceFile;
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return;
  vorantis::WriteAll(fd, text.data(), text.size());
  ::close(fd);
}

}  // namespace

int WorkerCount(int jobs, int files) {
  if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(std::min(jobs, kMaxJobs), 1, std::max(files, 1));
}

RunResult RunTests(RunSettings& settings, ReportState& report, RunListener& output,
                   const CompilerMaker& makeCompiler) {
  // Outlives the run, whose compilers and test programs it kills when a signal comes.
  vorantis::TerminationSignals signals;
  return TestRun(settings, report, output, makeCompiler).Run();
}

RunResult RunTests(RunSettings& settings, ReportState& report, RunListener& output) {
  const std::string path = settings.CompilerPath;
  const int timeout = settings.TimeoutSeconds;
  return RunTests(settings, report, output, [path, timeout] {
    return std::make_unique<vorantis::StandbyCompiler>(path, timeout);
  });
}

}  // namespace vorantis

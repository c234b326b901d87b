#include "driver/run_tests.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>

#include "compiler/standby_compiler.h"
#include "driver/compiler_variant.h"
#include "driver/file_workers.h"
#include "driver/output_targets.h"
#include "driver/test_selection.h"
#include "execution/run_test_program.h"
#include "execution/test_launch.h"
#include "platform/descriptor.h"
#include "platform/private_directory.h"
#include "platform/system_info.h"
#include "platform/termination.h"
#include "report/coverage_files.h"
#include "report/failure_record.h"
#include "report/html_report.h"
#include "report/json_stream.h"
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

// The name of a run's own temporary directory: this, the process id, "_" and six characters.
constexpr const char* kRunDirectoryPrefix = "Vorantis_Run";

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A run's temporary files go into a directory of its own inside TemporaryDirectory, so that
// runs sharing that directory never touch each other's files, and none of them outlives the
// run; the progress window's viewed report goes there too. When it cannot be made the run works
// in TemporaryDirectory itself, where every name is still taken exclusively.
class RunDirectory {
 public:
  explicit RunDirectory(const std::string& temporaryDirectory) : path_(temporaryDirectory) {
    if (directory_.Create(temporaryDirectory, kRunDirectoryPrefix)) path_ = directory_.Path();
  }
  const std::string& Path() const { return path_; }

 private:
  vorantis::PrivateDirectory directory_;
  std::string path_;
};

// One call of RunTests: the listeners, the compilers and the counts of the run.
class TestRun {
 public:
  TestRun(const RunSettings& settings, RunControl& control, RunReports& reports, RunListener& shown,
          CompilerMaker makeCompiler)
      : directory_(settings.TemporaryDirectory),
        settings_(settings),
        control_(control),
        reports_(reports),
        events_(Listeners(shown)),
        makeCompiler_(std::move(makeCompiler)) {}

  RunResult Run();

 private:
  bool CheckOutputTargets();
  bool SelectFiles();
  RunResult ListTests();
  void KeepFailedOnly(TestSelection& selection);
  void UpdateFailureRecord();
  std::string FailureRecordFile() const;
  std::unique_ptr<CompilerControl> CheckCompiler();
  void RunInOrder(std::unique_ptr<CompilerControl> ready);
  void RunAtOnce(std::unique_ptr<CompilerControl> ready);
  bool PassOnFile(FileWorkers& workers, int index);
  bool Settle(const FileOutcome& outcome);
  void EndRun(bool cancelled);
  void MeasureCoverage();
  void TellFilesNotTakenUp();
  void KeepDebugCopy(const std::string& text);
  void Raise(const RunEvent& event) { events_.OnEvent(event); }
  std::vector<RunListener*> Listeners(RunListener& shown);

  // First, so that it goes last, once the test programs have gone.
  RunDirectory directory_;
  const RunSettings& settings_;
  RunControl& control_;
  RunReports& reports_;
  FailureRecorder recorder_;
  EventFanOut events_;
  CompilerMaker makeCompiler_;
  std::vector<std::unique_ptr<RunControl>> workers_;  ///< a control for each worker
  RunCounters counters_;
  std::int64_t startTime_ = 0;
  std::string compilerVersion_;  ///< what the compiler started last said
  bool debugCopyFailed_ = false;
  std::vector<FileSelection> files_;  ///< what the run tests, in input order
  std::size_t takenUp_ = 0;           ///< files whose events have been passed on
  /// With /FAILED: why the run runs every test all the same; "" when it does not.
  std::string rerunAllReason_;
};

// The JUnit file and the record of failed tests are outputs only when they are asked for; the
// test times, when asked for, are kept first, for the outputs that show them.
std::vector<RunListener*> TestRun::Listeners(RunListener& shown) {
  std::vector<RunListener*> listeners;
  if (settings_.Durations) listeners.push_back(&reports_.Times);
  listeners.push_back(&reports_.Html);
  if (!settings_.JunitFile.empty()) listeners.push_back(&reports_.Junit);
  if (!settings_.FailureRecordDirectory.empty()) listeners.push_back(&recorder_);
  listeners.push_back(&shown);
  return listeners;
}

RunResult TestRun::Run() {
  startTime_ = Now();
  if (settings_.InputFiles.empty()) {
    Raise(NoInputFiles{});
    return {.Failures = 1};
  }
  if (settings_.ListTests) return ListTests();
  if (!CheckOutputTargets() || !SelectFiles()) return {.Failures = 1};
  const int workers = WorkerCount(settings_.Jobs, static_cast<int>(files_.size()));
  for (int w = 0; w < workers; ++w) workers_.push_back(std::make_unique<RunControl>(&control_));
  std::unique_ptr<CompilerControl> ready = CheckCompiler();
  if (!ready) return {.Failures = 1};
  if (workers > 1)
    RunAtOnce(std::move(ready));
  else
    RunInOrder(std::move(ready));
  const bool cancelled = control_.Cancelled();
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
  const std::string jsonFile = JsonStreamFile(settings_);
  const Output outputs[] = {
      {"/DEBUG", settings_.DebugSourceFile, kGeneratedProgramStart, true, "a generated program"},
      {"/REPORT", settings_.ReportFile, kReportStart, false, "a Vorantis report"},
      {"/JUNIT", settings_.JunitFile, kJunitStart, false, "a JUnit file"},
      {"/JSON", jsonFile, kJsonStreamStart, false, "a JSON event stream"},
      {"/COVERAGE", settings_.CoverageFile, kLcovStart, false, "an lcov tracefile"},
      {"/COBERTURA", settings_.CoberturaFile, kCoberturaStart, false, "a Cobertura file"},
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

// With "/TEST" or "/EXCLUDE", only the files with a selected test take part; a run without any
// ends here.
bool TestRun::SelectFiles() {
  const std::vector<std::string>& patterns = settings_.TestPatterns;
  const std::vector<std::string>& excludes = settings_.ExcludePatterns;
  TestSelection selection = SelectTests(settings_.InputFiles, patterns, excludes);
  if ((!patterns.empty() || !excludes.empty()) && selection.selectedTests == 0) {
    Raise(NoTestMatches{});
    return false;
  }
  if (settings_.RerunFailed) KeepFailedOnly(selection);
  files_ = std::move(selection.files);
  return true;
}

// The parser errors of the files a list scans, told as the run tells them: they would fail the
// files in a run.
class ListedFileErrors : public ParserProblemReporter {
 public:
  explicit ListedFileErrors(RunListener& events) : events_(events) {}
  void RecordParserError(std::string_view message, const std::string& testFile,
                         const std::string& file, int line) override {
    events_.OnEvent(ParserProblem{false, std::string(message), testFile, file, line});
    ++count;
  }
  void RecordParserWarning(std::string_view, const std::string&, const std::string&, int) override {
  }
  int count = 0;

 private:
  RunListener& events_;
};

// The selected tests are told instead of run, file by file in input order: the one place where
// the list is made, for every output. Nothing is compiled, so no compiler is needed. A list
// without a test, or with a file a run could not read or parse, fails.
// The list goes to the console and, with /JSON, into the stream; no report and no JUnit file.
RunResult TestRun::ListTests() {
  if (!CheckOutputTargets() || !SelectFiles() || !events_.OpenOutput()) return {.Failures = 1};
  if (!rerunAllReason_.empty()) Raise(RerunningAll{rerunAllReason_});  // as a run says it
  ListedFileErrors errors(events_);
  int listedFiles = 0;
  for (const FileSelection& file : files_) {
    FileTests tests = ScanFileTests(file.path, &errors);
    RemoveExcluded(tests.names, file);
    for (std::string& name : tests.names) Raise(TestListed{file.path, std::move(name)});
    if (!tests.names.empty()) ++listedFiles;
  }
  if (listedFiles == 0 && errors.count == 0) Raise(NoTestMatches{});
  Raise(RunEnded{reports_.Html, directory_.Path()});
  return {.Failures = listedFiles == 0 ? 1 : errors.count, .TestedFiles = listedFiles};
}

std::string TestRun::FailureRecordFile() const {
  return FailureRecordPath(settings_.FailureRecordDirectory, settings_.BaseDirectory);
}

// With "/FAILED", only the tests the record names take part; when it names none of the input
// files' tests, or cannot be read, all of them do, and the run says why once it has started.
void TestRun::KeepFailedOnly(TestSelection& selection) {
  if (settings_.FailureRecordDirectory.empty()) {
    rerunAllReason_ = "No cache directory keeps failed tests (set VORANTIS_CACHE_DIR or HOME)";
    return;
  }
  const std::string path = FailureRecordFile();
  std::vector<FailedTest> failed;
  std::string error;
  switch (ReadFailureRecord(path, settings_.BaseDirectory, &failed, &error)) {
    case RecordStatus::Missing: rerunAllReason_ = "No failed tests are recorded here"; return;
    case RecordStatus::Unreadable:
      rerunAllReason_ = "The record of failed tests " + path + " " + error;
      return;
    case RecordStatus::Read: break;
  }
  if (failed.empty())
    rerunAllReason_ = "No test failed in the last run here";
  else if (!KeepFailedTests(selection, failed))
    rerunAllReason_ = "None of the input files holds a test that failed";
}

// A record that cannot be written loses nothing of this run; the outputs decide whether to say so.
void TestRun::UpdateFailureRecord() {
  if (settings_.FailureRecordDirectory.empty()) return;
  const std::string path = FailureRecordFile();
  std::vector<FailedTest> earlier;
  std::string error;
  ReadFailureRecord(path, settings_.BaseDirectory, &earlier, &error);
  if (!WriteFailureRecord(path, settings_.BaseDirectory, recorder_.Merged(earlier), &error))
    Raise(FailureRecordNotWritten{path, error});
}

// The compiler that answered the check stays ready for the first files, with the first worker.
std::unique_ptr<CompilerControl> TestRun::CheckCompiler() {
  std::unique_ptr<CompilerControl> compiler = makeCompiler_(*workers_.front());
  const bool started = compiler->StartCompiler("");
  compilerVersion_ = compiler->CompilerVersion();
  if (!started && control_.Cancelled()) return nullptr;  // a termination signal: nothing to tell
  if (!started) {
    Raise(CompilerMissing{compiler->CompilerError()});
    return nullptr;
  }
  // The run cannot be shown at all when its output cannot be opened (exit code 1).
  if (!events_.OpenOutput()) {
    compiler->StopCompiler();
    return nullptr;
  }
  Raise(RunStarted{compilerVersion_, static_cast<int>(files_.size()), settings_.Seed});
  if (!rerunAllReason_.empty()) Raise(RerunningAll{rerunAllReason_});
  return compiler;
}

// One file after the other on this thread, every event passed on as it is raised.
void TestRun::RunInOrder(std::unique_ptr<CompilerControl> ready) {
  FileRunner runner(settings_, *workers_.front(), directory_.Path(), files_, events_, makeCompiler_,
                    std::move(ready));
  const int count = static_cast<int>(files_.size());
  for (int index = 0; index < count; ++index) {
    takenUp_ = index + 1;
    if (!Settle(runner.Run(index))) break;
  }
}

// Several files at once; their events are passed on file by file in input order, those of the
// first unfinished file as they come, so that the outputs show the one-worker run.
void TestRun::RunAtOnce(std::unique_ptr<CompilerControl> ready) {
  std::vector<RunControl*> controls;
  for (const auto& worker : workers_) controls.push_back(worker.get());
  FileWorkers files(settings_, std::move(controls), files_, directory_.Path(), makeCompiler_,
                    std::move(ready));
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
    if (progress.Taken) takenUp_ = index + 1;
    for (const RecordedEvent& recorded : progress.Events) {
      reports_.Clock.PassingOn(&recorded);
      Raise(recorded.Event);
      reports_.Clock.PassingOn(nullptr);
    }
    events_.Poll();
    if (!cancelled && control_.Cancelled()) {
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
  if (outcome.CompilerVersion) compilerVersion_ = *outcome.CompilerVersion;
  if (!outcome.DebugSource.empty()) KeepDebugCopy(outcome.DebugSource);
  return outcome.GoOn;
}

// The statistics, the report and JUnit files, and the time after the run that the outputs need.
void TestRun::EndRun(bool cancelled) {
  const std::int64_t testingTime = Now() - startTime_;
  const int failures = counters_.Failures;
  if (cancelled) {
    Raise(Cancelled{});
    TellFilesNotTakenUp();
  }
  // A termination signal is the user stopping the run as much as Abort is: the report must not
  // call a run that was cut short complete.
  const RunStatus status = cancelled ? RunStatus::RunAbortedByUser
                           : failures > 0 && !settings_.IgnoreErrors
                               ? RunStatus::RunAbortedOnFailure
                               : RunStatus::RunCompleted;
  Raise(RunFinished{failures, counters_.PassedTests, counters_.TestedFiles, testingTime, status,
                    settings_.Seed, startTime_, compilerVersion_});
  MeasureCoverage();
  const std::string& path = settings_.ReportFile;
  if (!path.empty()) Raise(ReportWritten{path, reports_.Html.WriteReport(path)});
  const std::string& junitPath = settings_.JunitFile;
  if (!junitPath.empty()) Raise(JunitWritten{junitPath, reports_.Junit.Write(junitPath)});
  UpdateFailureRecord();
  Raise(RunEnded{reports_.Html, directory_.Path()});
}

// Every launch, relaunch and variant, of every worker, left its counts file in the run's
// directory; they are added up once all have ended. A file without counts is a launch that
// wrote none: one killed, or a compiler other than the bundled toolchain. A run without any
// launch (every file failed to compile, say) counted no line, and says so.
void TestRun::MeasureCoverage() {
  if (!MeasuresCoverage(settings_)) return;
  LineCounts all;
  bool launched = false;
  bool counted = false;
  const std::string ending = CountsFileEnding();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory_.Path(), error)) {
    const std::string name = entry.path().string();
    if (!name.ends_with(ending)) continue;
    launched = true;
    counted = AddCountsFile(name, all) || counted;
    ::unlink(name.c_str());
  }
  const std::vector<std::string> testFiles =
      settings_.CoverTestFiles ? std::vector<std::string>{} : settings_.InputFiles;
  const LineCounts counts =
      FilesUnderTest(all, testFiles, directory_.Path(), settings_.BaseDirectory);
  counted = counted || !launched;
  Raise(CoverageMeasured{CoverageOf(counts), counted});
  if (!counted) return;
  if (const std::string& lcov = settings_.CoverageFile; !lcov.empty())
    Raise(CoverageWritten{"/COVERAGE", lcov, WriteLcovFile(lcov, counts)});
  if (const std::string& xml = settings_.CoberturaFile; !xml.empty())
    Raise(CoverageWritten{"/COBERTURA", xml,
                          WriteCoberturaFile(xml, counts, settings_.BaseDirectory, startTime_)});
}

// Only the JUnit file lists what never ran, and only there must a file be read once more.
void TestRun::TellFilesNotTakenUp() {
  if (settings_.JunitFile.empty()) return;
  for (std::size_t i = takenUp_; i < files_.size(); ++i) {
    FileTests tests = ScanFileTests(files_[i].path);
    RemoveExcluded(tests.names, files_[i]);
    if (tests.names.empty()) continue;
    Raise(FileNotTakenUp{files_[i].path, std::move(tests.names), VariantLabels(tests.variants)});
  }
}

// The old copy is removed first, so that a link standing at that name is replaced, never
// written through; unlink() leaves a directory of that name alone, and the copy is then not
// made. Like the generated program, the copy is for this user alone. A copy that cannot be
// written is told once: every later file would fail the same way.
void TestRun::KeepDebugCopy(const std::string& text) {
  const std::string& path = settings_.DebugSourceFile;
  ::unlink(path.c_str());
  vorantis::FileDescriptor file(
      ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
  if (file.IsOpen() && vorantis::WriteAll(file.Get(), text.data(), text.size())) return;
  if (!debugCopyFailed_) Raise(DebugCopyFailed{path});
  debugCopyFailed_ = true;
}

}  // namespace

int WorkerCount(int jobs, int files) {
  if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(std::min(jobs, kMaxJobs), 1, std::max(files, 1));
}

std::chrono::steady_clock::time_point EventClock::Monotonic() const {
  return event_ ? event_->Monotonic : system_.Monotonic();
}

std::int64_t EventClock::WallSeconds() const {
  return event_ ? event_->WallSeconds : system_.WallSeconds();
}

RunReports::RunReports(const RunSettings& settings, ReportState& state)
    : Times(Clock), Html(settings, state, &Times), Junit(settings, Clock, HostName()) {}

RunResult RunTests(const RunSettings& settings, RunControl& control, RunReports& reports,
                   RunListener& shown, const CompilerMaker& makeCompiler) {
  // Outlives the run, whose compilers and test programs it kills when a signal comes.
  vorantis::TerminationSignals signals;
  return TestRun(settings, control, reports, shown, makeCompiler).Run();
}

RunResult RunTests(const RunSettings& settings, RunControl& control, RunReports& reports,
                   RunListener& shown) {
  const std::string path = settings.CompilerPath;
  const int timeout = settings.TimeoutSeconds;
  return RunTests(settings, control, reports, shown, [path, timeout](const RunControl& stop) {
    return std::make_unique<vorantis::StandbyCompiler>(path, timeout, &stop);
  });
}

}  // namespace vorantis

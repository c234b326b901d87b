#include "driver/file_runner.h"

#include <unistd.h>
#include <algorithm>
#include <utility>

#include "driver/temp_file_names.h"
#include "driver/test_retries.h"
#include "platform/files.h"

namespace vorantis {

namespace {

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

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

}  // namespace

FileRunner::FileRunner(const RunSettings& settings, const RunControl& control,
                       std::string temporaryDirectory, const std::vector<FileSelection>& files,
                       RunListener& events, CompilerMaker makeCompiler,
                       std::unique_ptr<CompilerControl> ready, std::string countsDirectory)
    : settings_(settings),
      control_(control),
      temporaryDirectory_(std::move(temporaryDirectory)),
      countsDirectory_(countsDirectory.empty() ? temporaryDirectory_ : std::move(countsDirectory)),
      files_(files),
      events_(events),
      makeCompiler_(std::move(makeCompiler)),
      reporting_{settings, control, events} {
  if (ready) compilers_.emplace_back("", std::move(ready));
}

FileRunner::~FileRunner() {
  for (auto& [options, compiler] : compilers_) compiler->StopCompiler();
}

FileOutcome FileRunner::Run(int index) {
  const FileSelection& file = files_[index];
  const std::string& path = file.path;
  FileOutcome outcome;
  Raise(FileStarted{path, index, static_cast<int>(files_.size())});
  outcome.GoOn = !control_.Cancelled() && TestFile(file, outcome);
  Raise(FileFinished{path});
  return outcome;
}

// Writes, compiles and runs the file; false when the run stops here.
bool FileRunner::TestFile(const FileSelection& file, FileOutcome& outcome) {
  const std::string& path = file.path;
  RunCounters& counters = outcome.Counters;
  ReservedTempFile generated = ReserveTempFile(temporaryDirectory_, ".kl");
  const std::string& source = generated.Path;
  const std::string executable = MakeTempFileName(temporaryDirectory_, "");
  std::vector<std::string> testNames;
  std::vector<FixtureProcedure> fixtures;
  ScanEvents scanEvents(events_);
  const int tests = WriteTestProgram(path, std::move(generated.Descriptor), variants_, scanEvents,
                                     &testNames, &fixtures);
  if (tests > 0) {
    const int count = static_cast<int>(variants_.size());
    ++counters.TestedFiles;
    RemoveExcluded(testNames, file);
    Raise(TestProgramWritten{static_cast<int>(testNames.size()), count, testNames,
                             VariantLabels(variants_)});
    if (!settings_.DebugSourceFile.empty()) ReadToEnd(source, &outcome.DebugSource);
    for (int v = 0; v < count; ++v) {
      const CompilerVariantSetup setup = SetUpCompilerVariant(variants_[v]);
      RunVariant(file, setup,
                 {executable, path, setup.Label, v, count, fixtures, testNames, countsDirectory_},
                 source, outcome);
      if (ShouldStop(counters)) break;
    }
  } else if (tests < 0) {
    ++counters.Failures;
  }
  ::unlink(source.c_str());
  ::unlink(executable.c_str());
  return !ShouldStop(counters);
}

void FileRunner::RunVariant(const FileSelection& file, const CompilerVariantSetup& setup,
                            const LaunchTarget& target, const std::string& source,
                            FileOutcome& outcome) {
  const std::string& path = file.path;
  Raise(VariantStarted{setup.Label, target.VariantIndex, target.VariantCount});
  if (control_.Cancelled()) return;
  std::string error;
  CompilerControl* compiler = ReadyCompiler(setup.Options, outcome, &error);
  if (!compiler) {
    RecordCompilerError(setup.Label, error, path, outcome.Counters);
    return;
  }
  events_.Poll();
  const bool compiled =
      compiler->CompileProgram(source, DirectoryOf(path), target.Executable, setup.ThreadFlag);
  outcome.CompilerVersion = compiler->CompilerVersion();
  if (!compiled) {
    error = compiler->CompilerError();
    // A compiler that failed once may be in any state; the next file gets a new one.
    compiler->StopCompiler();
    DropCompiler(setup.Options);
    RecordCompilerError(setup.Label, error, path, outcome.Counters);
    return;
  }
  RunLaunches(target, file.excluded, outcome.Counters);
}

// The compiler kept for `options`, or a new one when there is none or it has ended since;
// nullptr, with *error saying why, when none can be started.
CompilerControl* FileRunner::ReadyCompiler(const std::string& options, FileOutcome& outcome,
                                           std::string* error) {
  std::unique_ptr<CompilerControl>& kept = KeptCompiler(options);
  if (kept && kept->IsRunning()) return kept.get();
  if (!kept) kept = makeCompiler_(control_);
  const bool started = kept->StartCompiler(options);
  outcome.CompilerVersion = kept->CompilerVersion();
  if (started) return kept.get();
  *error = kept->CompilerError();
  DropCompiler(options);
  return nullptr;
}

// The place of the compiler for `options`, moved to the end as the one used last; a new, empty
// place when there is none, for which the compiler used longest ago is ended when the runner
// keeps as many as it may.
std::unique_ptr<CompilerControl>& FileRunner::KeptCompiler(const std::string& options) {
  auto kept = std::ranges::find(compilers_, options, &decltype(compilers_)::value_type::first);
  if (kept != compilers_.end()) {
    std::rotate(kept, kept + 1, compilers_.end());
    return compilers_.back().second;
  }
  if (compilers_.size() >= kMaxKeptCompilers) {
    compilers_.front().second->StopCompiler();
    compilers_.erase(compilers_.begin());
  }
  return compilers_.emplace_back(options, nullptr).second;
}

void FileRunner::DropCompiler(const std::string& options) {
  std::erase_if(compilers_, [&](const auto& kept) { return kept.first == options; });
}

// A compiler stopped by a cancel or a termination signal has nothing to tell.
void FileRunner::RecordCompilerError(const std::string& label, const std::string& error,
                                     const std::string& path, RunCounters& counters) {
  if (control_.Cancelled()) return;
  Raise(CompilerFailed{label, error, path});
  ++counters.Failures;
}

// With IgnoreErrors a launch that ended on a failure is repeated without the tests it started,
// and so is, always, one that a skipped test or a flaky one ended while tests remain. A failure
// before any test started would only repeat itself, so it ends the launches. The tests that
// "/TEST" leaves out are excluded from the first launch on.
void FileRunner::RunLaunches(const LaunchTarget& target, const std::vector<std::string>& excluded,
                             RunCounters& counters) {
  VariantState variant;
  variant.ExclusionList = excluded;
  for (;;) {
    if (variant.TestsStarted > 0) Raise(ProgramRestarted{});
    events_.Poll();
    const int startedBefore = variant.TestsStarted;
    const int skippedBefore = variant.TestsSkipped;
    bool endedEarly = false;
    const bool failed = RunLaunch(target, excluded, variant, counters, endedEarly);
    if (control_.Cancelled() || variant.TestsStarted == startedBefore) return;
    endedEarly = endedEarly || variant.TestsSkipped > skippedBefore;
    const bool left = variant.TestsStarted < variant.ExpectedTests;
    if (failed ? !settings_.IgnoreErrors : !(endedEarly && left)) return;
  }
}

// One launch; with Retries, a test that failed in it is run again, alone, before anything after
// its failure is passed on. A test that then passes is flaky: it counts as passed, and the launch
// it ended early (`endedEarly`) did not fail for it. Returns true when the launch failed.
bool FileRunner::RunLaunch(const LaunchTarget& target, const std::vector<std::string>& excluded,
                           VariantState& variant, RunCounters& counters, bool& endedEarly) {
  if (settings_.Retries == 0) return RunTestProgram(target, variant, fields_, counters, reporting_);
  FailureHold hold(events_, reporting_.LimitClock);
  LaunchReporting reporting{settings_, control_, hold, reporting_.LimitClock};
  RunCounters launch;
  RunTestProgram(target, variant, fields_, launch, reporting);
  if (hold.Holding() && !control_.Cancelled())
    endedEarly = RetryHeldTest(target, excluded, hold, launch);
  else
    hold.Release();
  counters.Failures += launch.Failures;
  counters.PassedTests += launch.PassedTests;
  return launch.Failures > 0;
}

// Runs the test whose failure `hold` holds again and passes on what is held: as a flaky test
// that passed (returning true, with `launch` counting it passed instead of failed), or, when
// every run failed, as it came, followed by the failures of the runs again.
bool FileRunner::RetryHeldTest(const LaunchTarget& target, const std::vector<std::string>& excluded,
                               FailureHold& hold, RunCounters& launch) {
  const std::string test = hold.FailedTest();
  const std::int64_t firstRun = hold.FailedAfter().count();
  const int attempts = settings_.Retries + 1;
  std::vector<FailedAttempt> failures{hold.Failure()};
  if (const int attempt = RetryTest(target, excluded, test, failures); attempt > 0) {
    launch.Failures -= hold.ReleaseWithout(
        {TestFlaky{test, attempt, attempts, std::move(failures), firstRun}, TestPassed{}});
    ++launch.PassedTests;
    return true;
  }
  hold.Release();
  if (control_.Cancelled()) return false;
  failures.erase(failures.begin());
  Raise(TestRerunsFailed{test, attempts, std::move(failures), firstRun});
  return false;
}

// Runs `test` again, alone, in fresh launches, up to Retries times, adding the failure of each
// failed run to `failures`, the first of which is its first run's. Returns the attempt it passed
// on (the first run being attempt 1), or 0 when it never did or the run was cancelled.
int FileRunner::RetryTest(const LaunchTarget& target, const std::vector<std::string>& excluded,
                          const std::string& test, std::vector<FailedAttempt>& failures) {
  const TestFailed first = failures.front().failure;  // a copy: the vector grows
  for (int attempt = 2; attempt <= settings_.Retries + 1; ++attempt) {
    VariantState alone;
    alone.ExclusionList = excluded;
    for (const std::string& name : target.TestNames)
      if (name != test) alone.ExclusionList.push_back(name);
    AttemptRecorder recorder(events_);
    LaunchReporting reporting{settings_, control_, recorder, reporting_.LimitClock};
    MessageFields fields = fields_;
    RunCounters counters;
    RunTestProgram(target, alone, fields, counters, reporting);
    if (control_.Cancelled()) return 0;
    if (recorder.Passed()) return attempt;
    failures.push_back(recorder.Failure(first));
  }
  return 0;
}

bool FileRunner::ShouldStop(const RunCounters& counters) {
  return (counters.Failures > 0 && !settings_.IgnoreErrors) || control_.Cancelled();
}

}  // namespace vorantis

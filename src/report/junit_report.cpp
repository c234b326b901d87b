#include "report/junit_report.h"

#include <ctime>
#include <utility>

#include "report/record_texts.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// The failure kinds by the command words of the result pipe, as CI systems show the type.
std::string KindWord(FailureKind kind) {
  switch (kind) {
    case FailureKind::Fail: return "FAIL";
    case FailureKind::AssertFail: return "ASSERTFAIL";
    case FailureKind::OnError: return "ONERROR";
    case FailureKind::Signal: return "SIGNAL";
    case FailureKind::Timeout: return "TIMEOUT";
  }
  return "";
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string JoinedErrorLines(std::string_view errorText, std::string_view baseDirectory) {
  std::string text = Joined(ErrorLines(errorText, baseDirectory));
  text.pop_back();
  return text;
}

// Debug output goes to `output` a message a line, as far as `bound` keeps it.
void KeepDebug(DebugBound& bound, std::string& output, std::string_view message) {
  if (const auto kept = bound.Kept(message)) {
    output += *kept;
    output += '\n';
  }
}

// What a test that a cancel or a termination signal stopped says of itself.
constexpr std::string_view kInterrupted = "Interrupted: the run was cancelled while this test ran.";

constexpr std::string_view kStoppedEarlier = "Not run: the run stopped at an earlier failure.";

// Why the tests a failure of `failure`'s procedure left did not run.
std::string StopReason(const TestFailed& failure) {
  const std::string name = failure.testName + "()";
  switch (failure.procedure) {
    case ProcedureKind::Startup: return "Not run: the start-up procedure " + name + " failed.";
    case ProcedureKind::Before: return "Not run: the before procedure " + name + " failed.";
    default: return std::string(kStoppedEarlier);
  }
}

// At the end of a test or suite: what its bound cut, if anything.
void AddCutNote(const DebugBound& bound, std::string& output) {
  const std::string note = bound.Note();
  if (!note.empty()) output += note + "\n";
}

}  // namespace

std::chrono::steady_clock::time_point SystemJunitClock::Monotonic() const {
  return std::chrono::steady_clock::now();
}

std::int64_t SystemJunitClock::WallSeconds() const {
  return static_cast<std::int64_t>(std::time(nullptr));
}

JunitReport::Case JunitReport::NewCase(std::string name, Outcome outcome, std::string file) {
  Case testCase;
  testCase.name = std::move(name);
  testCase.outcome = outcome;
  testCase.file = std::move(file);
  return testCase;
}

void JunitReport::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Keep(e); }, event);
}

std::string JunitReport::Shown(const std::string& path) const {
  return MakeRelativePath(settings_.BaseDirectory, path);
}

void JunitReport::Keep(const RunStarted& e) {
  suites_.clear();
  suiteOpen_ = false;
  running_ = -1;
  cancelled_ = false;
  failureOutput_.clear();
  compilerVersion_ = e.compilerVersion;
}

void JunitReport::Keep(const FileStarted& e) {
  CloseSuite();
  file_ = e.path;
  testNames_.clear();
  variantLabels_.clear();
  variantsStarted_ = 0;
}

void JunitReport::Keep(const TestProgramWritten& e) {
  testNames_ = e.testNames;
  variantLabels_ = e.variantLabels;
}

// Every test of the file is in the suite from the start, so that each one appears exactly
// once, whether it runs or not.
void JunitReport::Keep(const VariantStarted& e) {
  CloseSuite();
  OpenSuite(e.label);
  ++variantsStarted_;
  AddTestCases(suites_.back());
}

// The file's tests, not run yet.
void JunitReport::AddTestCases(Suite& suite) const {
  for (const std::string& name : testNames_) {
    suite.waiting[name].push_back(suite.cases.size());
    suite.cases.push_back(NewCase(name));
  }
}

void JunitReport::OpenSuite(const std::string& variant) {
  Suite suite;
  suite.file = Shown(file_);
  suite.name = variant.empty() ? suite.file : suite.file + " [" + variant + "]";
  suite.variant = variant;
  suite.timestamp = clock_.WallSeconds();
  suite.started = clock_.Monotonic();
  suites_.push_back(std::move(suite));
  suiteOpen_ = true;
  running_ = -1;
}

// Problems found before any variant: the file's own suite.
JunitReport::Suite& JunitReport::FileSuite() {
  if (!suiteOpen_) OpenSuite("");
  return suites_.back();
}

// A test still running when its suite ends was stopped by a cancel.
void JunitReport::CloseSuite() {
  if (!suiteOpen_) return;
  if (Case* running = RunningCase()) {
    running->type = "INTERRUPTED";
    running->message = kInterrupted;
    running->text = std::string(kInterrupted) + "\n";
  }
  EndRunningCase(Outcome::Error);
  Suite& suite = suites_.back();
  suite.time =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Monotonic() - suite.started);
  AddCutNote(suite.debug, suite.output);
  suiteOpen_ = false;
}

JunitReport::Case* JunitReport::RunningCase() {
  return suiteOpen_ && running_ >= 0 ? &suites_.back().cases[running_] : nullptr;
}

void JunitReport::EndRunningCase(Outcome outcome) {
  Case* running = RunningCase();
  if (!running) return;
  running->outcome = outcome;
  running->time =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Monotonic() - running->started);
  AddCutNote(running->debug, running->output);
  running_ = -1;
}

void JunitReport::Keep(const TestStarted& e) {
  if (!suiteOpen_) return;
  Suite& suite = suites_.back();
  const std::size_t i = StartedCase(suite, e.name);
  suite.cases[i].outcome = Outcome::Running;
  suite.cases[i].started = clock_.Monotonic();
  suite.cases[i].file = suite.file;
  running_ = static_cast<int>(i);
}

// The place of the first case of `name` not run yet, which is no longer waiting; of a new case
// when there is none.
std::size_t JunitReport::StartedCase(Suite& suite, const std::string& name) {
  const auto waiting = suite.waiting.find(name);
  if (waiting == suite.waiting.end()) {
    suite.cases.push_back(NewCase(name));
    return suite.cases.size() - 1;
  }
  const std::size_t i = waiting->second.front();
  waiting->second.erase(waiting->second.begin());
  if (waiting->second.empty()) suite.waiting.erase(waiting);
  return i;
}

void JunitReport::Keep(const TestPassed&) { EndRunningCase(Outcome::Passed); }

// A failure in a test fails it; one in an after procedure is an error of the test it followed,
// when that is known.
void JunitReport::Keep(const TestFailed& e) {
  const std::vector<std::string> lines =
      RecordLines(e, FailureFileText(Shown(e.file), Shown(e.inputFile)));
  if (Case* running = RunningCase()) {
    AddFailure(*running, e, lines);
    EndRunningCase(Outcome::Failed);
  } else if (Case* owner = CaseRunFor(e)) {
    AddFailure(*owner, e, lines);
    owner->output += std::exchange(failureOutput_, {});
    if (owner->outcome != Outcome::Failed) owner->outcome = Outcome::Error;
  } else {
    std::string name = "Outside a test:";  // piece by piece: GCC 12 warns falsely of "lit" + string
    if (!e.testName.empty()) name.append(" ").append(ProcedureShown(e));
    AddError(name, KindWord(e.kind), e.message, lines);
  }
  Suite& suite = suites_.back();
  if (suite.stopReason.empty()) suite.stopReason = StopReason(e);
}

// The test a failing after procedure ran after. A before procedure's failure stays a case of its
// own: its test has not started, and a relaunch may still run it.
JunitReport::Case* JunitReport::CaseRunFor(const TestFailed& failure) {
  if (!suiteOpen_ || failure.procedure != ProcedureKind::After) return nullptr;
  for (Case& testCase : suites_.back().cases) {
    if (testCase.name == failure.forTest && testCase.outcome != Outcome::NotRun) return &testCase;
  }
  return nullptr;
}

// The first failure of a case is its result; a later one (an after procedure failing after the
// test did) adds its lines to the text.
void JunitReport::AddFailure(Case& testCase, const TestFailed& failure,
                             const std::vector<std::string>& lines) {
  if (!testCase.type.empty()) {
    testCase.text.append("\n").append(Joined(lines));
    return;
  }
  testCase.type = KindWord(failure.kind);
  testCase.message = failure.message;
  testCase.text = Joined(lines);
  const std::string shownFile = Shown(failure.file);
  if (!shownFile.empty()) testCase.file = shownFile;
  testCase.line = failure.line;
}

void JunitReport::Keep(const LaunchFailed& e) {
  const std::string problem(TextsFor(e.problem).shown);
  AddError("Test program: " + problem, "LAUNCH", problem, RecordLines(e, Shown(e.inputFile)));
  Suite& suite = suites_.back();
  if (suite.stopReason.empty()) suite.stopReason = kStoppedEarlier;
}

void JunitReport::Keep(const CompilerFailed& e) {
  AddError("Compiler error", "COMPILER", JoinedErrorLines(e.errorText, settings_.BaseDirectory),
           RecordLines(e, Shown(e.inputFile), settings_.BaseDirectory));
  suites_.back().notCompiled = true;
}

void JunitReport::Keep(const ParserProblem& e) {
  if (e.warning) return;
  AddError("Parser error", "PARSER", e.message, ParserErrorLines(e, Shown(e.mainFile)));
}

// A file without tests shows as one skipped case, so that CI lists it too.
void JunitReport::Keep(const FileSkipped&) {
  Suite& suite = FileSuite();
  Case skipped = NewCase("(no tests)", Outcome::Skipped, suite.file);
  skipped.message = "No valid ProcedureUnit Keywords found. Skipping this file.";
  suite.cases.push_back(std::move(skipped));
}

void JunitReport::AddError(std::string name, std::string type, std::string message,
                           const std::vector<std::string>& lines) {
  Suite& suite = FileSuite();
  Case error = NewCase(std::move(name), Outcome::Error, suite.file);
  error.type = std::move(type);
  error.message = std::move(message);
  error.text = Joined(lines);
  error.output = std::exchange(failureOutput_, {});
  suite.cases.push_back(std::move(error));
}

void JunitReport::Keep(const DebugOutput& e) {
  if (Case* running = RunningCase()) {
    KeepDebug(running->debug, running->output, e.message);
  } else if (suiteOpen_) {
    KeepDebug(suites_.back().debug, suites_.back().output, e.message);
  }
}

// The relaunch runs the tests the failure left.
void JunitReport::Keep(const ProgramRestarted&) {
  if (suiteOpen_) suites_.back().stopReason.clear();
}

void JunitReport::Keep(const FileFinished&) { CloseSuite(); }

void JunitReport::Keep(const Cancelled&) {
  CloseSuite();
  ListUnstartedVariants();
  cancelled_ = true;
}

void JunitReport::Keep(const FileNotTakenUp& e) {
  file_ = e.path;
  testNames_ = e.testNames;
  variantLabels_ = e.variantLabels;
  variantsStarted_ = 0;
  ListUnstartedVariants();
}

// So that every selected test of a cancelled run is listed once per variant.
void JunitReport::ListUnstartedVariants() {
  for (std::size_t v = variantsStarted_; v < variantLabels_.size(); ++v) {
    OpenSuite(variantLabels_[v]);
    AddTestCases(suites_.back());
    CloseSuite();
  }
  variantsStarted_ = variantLabels_.size();
}

void JunitReport::Keep(const RunFinished&) { CloseSuite(); }

// A test's output goes to its standard output, after its debug output, when it failed or with
// Verbose; output outside a test to the failure it led to, or with Verbose to its suite.
void JunitReport::Keep(const ProgramOutput& e) {
  if (!e.forFailure && !settings_.Verbose) return;
  const std::string text = Joined(OutputLines(e));
  if (Case* running = RunningCase()) {
    running->output += text;
  } else if (e.forFailure) {
    failureOutput_ = text;
  } else if (suiteOpen_) {
    suites_.back().output += text;
  }
}

// A test that skipped itself: its reason is the skip's message.
void JunitReport::Keep(const TestSkipped& e) {
  if (Case* running = RunningCase()) running->message = e.reason;
  EndRunningCase(Outcome::Skipped);
}

void JunitReport::Keep(const TestFlaky& e) {
  if (Case* running = RunningCase()) KeepAttempts(*running, "flakyFailure", e.failures);
}

void JunitReport::KeepAttempts(Case& testCase, std::string tag,
                               const std::vector<FailedAttempt>& attempts) {
  testCase.attemptTag = std::move(tag);
  for (const FailedAttempt& attempt : attempts) {
    const TestFailed& failure = attempt.failure;
    const std::vector<std::string> lines =
        RecordLines(failure, FailureFileText(Shown(failure.file), Shown(failure.inputFile)));
    testCase.attempts.push_back({KindWord(failure.kind), failure.message, Joined(lines),
                                 Joined(OutputLines(attempt.output))});
  }
}

// Raised once the test's first failure has ended its case.
void JunitReport::Keep(const TestRerunsFailed& e) {
  if (!suiteOpen_) return;
  for (Case& testCase : suites_.back().cases) {
    if (testCase.name != e.name || testCase.outcome != Outcome::Failed) continue;
    KeepAttempts(testCase, "rerunFailure", e.reruns);
    return;
  }
}

}  // namespace vorantis

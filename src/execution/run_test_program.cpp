#include "execution/run_test_program.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "execution/procedure_roles.h"
#include "execution/program_output.h"
#include "execution/result_pipe.h"
#include "execution/test_launch.h"
#include "platform/line_reader.h"
#include "platform/process.h"

namespace vorantis {
namespace {

// How the reading of one launch ended.
enum class LaunchEnd {
  Reading,
  SaidEnd,
  UnknownWord,
  PipeClosed,  // the program went without "END"
  PipeHeld,    // the same, and a process it left behind still holds the pipe open
  Oversized,
  TimedOut,  // the running test, start-up or shut-down took longer than the time limit
  Cancelled,
};

// One launch in progress: the program, its pipe, and what has arrived so far.
class Launch {
 public:
  Launch(const LaunchTarget& target, VariantState& variant, MessageFields& fields,
         RunCounters& counters, LaunchReporting& reporting)
      : target_(target),
        variant_(variant),
        fields_(fields),
        counters_(counters),
        out_(reporting),
        roles_(target.Fixtures) {}

  bool Run();

 private:
  bool Start();
  LaunchEnd ReadUntilEnd();
  void RestartClock();
  void TellSlowTest();
  LaunchEnd Dispatch(const std::string& text);
  void StartTest(const PipeMessage& message);
  void SetTestCount(const PipeMessage& message);
  void PassTest();
  void SkipTest();
  void RecordFailure(FailureKind kind, const std::string& text);
  void Raise(const RunEvent& event) { out_.Events.OnEvent(event); }
  void SettleProgramEnd(LaunchEnd end);
  void ReadLastOutput();
  void RaiseOutput(bool forFailure);
  void RecordProgramEnd(FailureKind kind, const std::string& word, const std::string& message);

  const LaunchTarget& target_;
  VariantState& variant_;
  MessageFields& fields_;
  RunCounters& counters_;
  LaunchReporting& out_;
  ResultPipe pipe_;
  Process program_;
  ProgramOutputReader outputReader_;
  OutputTail output_;  // since the last stretch was raised
  std::string runningTest_;
  ProcedureRoles roles_;
  bool heardFrom_ = false;  // something came through the pipe, so the program had opened it
  std::int32_t oversizedLength_ = 0;
  bool failed_ = false;
  Deadline limit_{kWaitForever};  // when what runs now has taken too long
  // When the running test started, on the limit's clock; unset between tests.
  std::optional<std::chrono::steady_clock::time_point> testSince_;
  std::int64_t slowAfter_ = 0;  // the seconds of the running test's next slow notice
};

bool Launch::Run() {
  if (!Start()) return false;
  const LaunchEnd end = ReadUntilEnd();
  // Closed first, so that a program still writing after an unknown word stops at once; a pipe
  // held open stays until whatever held it has been ended, to tell whether it was.
  if (end != LaunchEnd::PipeHeld) pipe_.CloseResultPipe();
  SettleProgramEnd(end);
  program_.Release();
  pipe_.CloseResultPipe();
  return failed_;
}

bool Launch::Start() {
  std::string reason;
  if (!pipe_.CreateResultPipe(&reason)) {
    Raise(LaunchFailed{LaunchProblem::NoPipe, target_.VariantLabel, target_.InputFile, reason});
    ++counters_.Failures;
    return false;
  }
  std::string error;
  const std::string countsFile =
      MeasuresCoverage(out_.Settings) ? ReserveCountsFile(target_.CountsDirectory) : "";
  if (!StartTestProgram(target_.Executable, target_.InputFile, variant_.ExclusionList,
                        out_.Settings.Seed, pipe_, program_, &error, countsFile)) {
    Raise(LaunchFailed{LaunchProblem::CannotStart, target_.VariantLabel, target_.InputFile});
    pipe_.CloseResultPipe();
    ++counters_.Failures;
    return false;
  }
  outputReader_ = ProgramOutputReader(program_.OutputDescriptor());
  RestartClock();  // for the start-up procedures
  return true;
}

// Every test, and what runs before the first and after the last, gets the whole time limit.
void Launch::RestartClock() {
  const int seconds = out_.Settings.TimeoutSeconds;
  limit_ = Deadline(seconds > 0 ? std::chrono::seconds(seconds) : kWaitForever, out_.LimitClock);
}

// The pipe is read in short slices, so that a window stays responsive, a cancel, a termination
// signal or the time limit is seen within moments, and the end of the program is noticed even
// while a process it left behind keeps the pipe open.
LaunchEnd Launch::ReadUntilEnd() {
  // A listener may ask for shorter slices, to handle its events more often.
  const std::chrono::milliseconds slice =
      std::min(kRunningSlice, out_.Events.PollInterval().value_or(kRunningSlice));
  for (;;) {
    out_.Events.Poll();
    outputReader_.Read(output_);
    if (out_.Control.Cancelled()) return LaunchEnd::Cancelled;
    if (!program_.IsRunning())
      pipe_.NoteProgramEnd();
    else if (limit_.Passed())
      return LaunchEnd::TimedOut;
    else
      TellSlowTest();
    // Once the grace after the program's end is over, the pipe is read only while it holds
    // something, and no further than what brings in all the program sent.
    const auto wait = pipe_.ReadWait(slice, limit_);
    const PipeRead read = pipe_.ReadPipeMessage(std::chrono::milliseconds(0));
    switch (read.kind) {
      case PipeRead::Kind::Nothing:
        if (!wait) return LaunchEnd::PipeHeld;
        // Woken by the output too, so that a program that writes much never waits for long.
        WaitReadable(pipe_.ReadDescriptor(), outputReader_.WaitDescriptor(), *wait);
        continue;
      case PipeRead::Kind::EndOfFile: return LaunchEnd::PipeClosed;
      case PipeRead::Kind::CutShort: heardFrom_ = true; return LaunchEnd::PipeClosed;
      case PipeRead::Kind::Oversized: oversizedLength_ = read.length; return LaunchEnd::Oversized;
      case PipeRead::Kind::Message: break;
    }
    heardFrom_ = true;
    // What the program wrote before it sent the message is all in the output pipe by now.
    outputReader_.Read(output_);
    const LaunchEnd end = Dispatch(read.text);
    if (end != LaunchEnd::Reading) return end;
    outputReader_.PassMark(output_);
  }
}

// The command table of the result pipe.
LaunchEnd Launch::Dispatch(const std::string& text) {
  const PipeMessage message = SplitPipeMessage(text);
  const std::string& word = message.command;
  if (word.empty() || word == "VORANTIS" || UpdateMessageFields(message, fields_))
    return LaunchEnd::Reading;
  if (word == "TESTCOUNT")
    SetTestCount(message);
  else if (word == "TEST")
    StartTest(message);
  else if (word == "BEFORE")
    roles_.BeforeProceduresOf(TestNameOf(message));
  else if (word == "TESTOK")
    PassTest();
  else if (word == "SKIP")
    SkipTest();
  else if (word == "FAIL")
    RecordFailure(FailureKind::Fail, text);
  else if (word == "ASSERTFAIL")
    RecordFailure(FailureKind::AssertFail, text);
  else if (word == "ONERROR")
    RecordFailure(FailureKind::OnError, text);
  else if (word == "SIGNAL")
    RecordFailure(FailureKind::Signal, text);
  else if (word == "UNITDEBUG")
    Raise(DebugOutput{fields_.Message});
  else if (word == "END")
    return LaunchEnd::SaidEnd;
  else
    return LaunchEnd::UnknownWord;
  return LaunchEnd::Reading;
}

void Launch::SetTestCount(const PipeMessage& message) {
  // The count is the program's word; a huge one must not wrap the total round.
  const long long total = static_cast<long long>(TestCountOf(message)) + variant_.TestsStarted;
  variant_.ExpectedTests =
      static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
  Raise(TestsAnnounced{variant_.ExpectedTests});
}

// Without /VERBOSE nothing is shown while a test runs, so a test that hangs would look like a
// hanging Vorantis. A clock that jumped (a suspended machine) gives one notice, of the highest
// multiple reached, not one for each multiple it jumped over.
void Launch::TellSlowTest() {
  const int every = out_.Settings.SlowSeconds;
  if (!testSince_ || every <= 0) return;
  const std::int64_t ran =
      std::chrono::duration_cast<std::chrono::seconds>(out_.LimitClock.Now() - *testSince_).count();
  if (ran < slowAfter_) return;
  const std::int64_t reached = ran / every * every;
  Raise(TestSlow{runningTest_, reached});
  slowAfter_ = reached + every;
}

void Launch::PassTest() {
  testSince_.reset();
  RestartClock();  // for the after procedures, the next test's before procedures or shut-down
  RaiseOutput(false);
  ++counters_.PassedTests;
  Raise(TestPassed{});
}

// The program ends after a skip, with the after and shut-down procedures; what they take gets
// the whole time limit.
void Launch::SkipTest() {
  testSince_.reset();
  RestartClock();
  RaiseOutput(false);
  ++variant_.TestsSkipped;
  Raise(TestSkipped{runningTest_, fields_.Message});
}

void Launch::StartTest(const PipeMessage& message) {
  runningTest_ = TestNameOf(message);
  roles_.TestStarted(runningTest_);
  RestartClock();
  testSince_ = out_.LimitClock.Now();
  slowAfter_ = out_.Settings.SlowSeconds;
  ++variant_.TestsStarted;
  RaiseOutput(false);  // of what ran before the test
  Raise(TestStarted{runningTest_, variant_.TestsStarted, variant_.ExpectedTests,
                    target_.VariantIndex, target_.VariantCount});
  variant_.ExclusionList.push_back(runningTest_);
}

void Launch::RecordFailure(FailureKind kind, const std::string& text) {
  testSince_.reset();
  RestartClock();  // for the after and shut-down procedures that the framework runs next
  RaiseOutput(true);
  TestFailed failure{kind,
                     text,
                     fields_.File,
                     fields_.Line,
                     target_.VariantLabel,
                     fields_.Message,
                     fields_.Name,
                     target_.InputFile};
  roles_.Describe(failure);
  Raise(failure);
  ++counters_.Failures;
  failed_ = true;
}

// Ends the program, so that no process is left and its executable is free to delete. A program
// that went without "END" did not finish its tests and must not pass unnoticed, nor one that
// could not even connect (exit code 2 before anything came through the pipe).
void Launch::SettleProgramEnd(LaunchEnd end) {
  if (end == LaunchEnd::Oversized) {
    program_.Kill();
    ReadLastOutput();
    RecordProgramEnd(FailureKind::Signal, "SIGNAL", DescribeOversizedFrame(oversizedLength_));
    return;
  }
  // A program killed because of a cancel or a termination signal has nothing to tell.
  if (end == LaunchEnd::Cancelled || out_.Control.Cancelled()) {
    program_.Kill();
    return;
  }
  if (end == LaunchEnd::TimedOut) {
    program_.Kill();
    ReadLastOutput();
    RecordProgramEnd(FailureKind::Timeout, "TIMEOUT",
                     DescribeTimeout(out_.Settings.TimeoutSeconds));
    return;
  }
  const ExitStatus status = WaitForTestProgramEnd(program_, [this] { ReadLastOutput(); });
  ReadLastOutput();
  if (end != LaunchEnd::PipeClosed && end != LaunchEnd::PipeHeld) {
    RaiseOutput(false);  // of the shut-down procedures
    return;
  }
  if (out_.Control.Cancelled()) return;
  std::string message = DescribeProgramEnd(status, heardFrom_);
  if (end == LaunchEnd::PipeHeld) {
    program_.Release();
    message.append(" ").append(LeftoverNote("it", "the pipe", pipe_.HeldOpen()));
  }
  RecordProgramEnd(FailureKind::Signal, "SIGNAL", message);
}

// Once the program has ended: what it wrote last, as far as the pipe's capacity goes (a process
// it left behind may write on).
void Launch::ReadLastOutput() { outputReader_.ReadRest(output_); }

void Launch::RaiseOutput(bool forFailure) {
  if (output_.Empty()) return;
  Raise(ProgramOutput{output_.Kept(), output_.Note(), forFailure});
  output_ = OutputTail();
}

// A failure of the test that was running, which the program could not report itself.
void Launch::RecordProgramEnd(FailureKind kind, const std::string& word,
                              const std::string& message) {
  RaiseOutput(true);
  Raise(TestFailed{kind, word, target_.InputFile, "", target_.VariantLabel, message, runningTest_,
                   target_.InputFile});
  ++counters_.Failures;
  failed_ = true;
}

}  // namespace

bool RunTestProgram(const LaunchTarget& target, VariantState& variant, MessageFields& fields,
                    RunCounters& counters, LaunchReporting& reporting) {
  return Launch(target, variant, fields, counters, reporting).Run();
}

}  // namespace vorantis

#include "execution/run_test_program.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "execution/result_pipe.h"
#include "execution/test_launch.h"
#include "platform/process.h"

namespace vorantis {
namespace {

// How the reading of one launch ended.
enum class LaunchEnd { Reading, SaidEnd, UnknownWord, PipeClosed, Cancelled };

// One launch in progress: the program, its pipe, and what has arrived so far.
class Launch {
 public:
  Launch(const LaunchTarget& target, VariantState& variant, MessageFields& fields,
         RunCounters& counters, LaunchReporting& reporting)
      : target_(target), variant_(variant), fields_(fields), counters_(counters), out_(reporting) {}

  bool Run();

 private:
  bool Start();
  LaunchEnd ReadUntilEnd();
  LaunchEnd Dispatch(const std::string& text);
  void StartTest(const PipeMessage& message);
  void SetTestCount(const PipeMessage& message);
  void PassTest();
  void RecordFailure(FailureKind kind, const std::string& text);
  void Raise(const RunEvent& event) { out_.Events.OnEvent(event); }
  void SettleProgramEnd(LaunchEnd end);

  const LaunchTarget& target_;
  VariantState& variant_;
  MessageFields& fields_;
  RunCounters& counters_;
  LaunchReporting& out_;
  ResultPipe pipe_;
  Process program_;
  std::string runningTest_;
  bool heardFrom_ = false;  // something came through the pipe, so the program had opened it
  bool failed_ = false;
};

bool Launch::Run() {
  if (!Start()) return false;
  const LaunchEnd end = ReadUntilEnd();
  // Closed first, so that a program still writing after an unknown word stops at once.
  pipe_.CloseResultPipe();
  SettleProgramEnd(end);
  program_.Release();
  return failed_;
}

bool Launch::Start() {
  if (!pipe_.CreateResultPipe()) {
    Raise(LaunchFailed{LaunchProblem::NoPipe, target_.VariantLabel, target_.InputFile});
    ++counters_.Failures;
    return false;
  }
  std::string error;
  if (!StartTestProgram(target_.Executable, target_.InputFile, variant_.ExclusionList, pipe_,
                        program_, &error)) {
    Raise(LaunchFailed{LaunchProblem::CannotStart, target_.VariantLabel, target_.InputFile});
    pipe_.CloseResultPipe();
    ++counters_.Failures;
    return false;
  }
  return true;
}

LaunchEnd Launch::ReadUntilEnd() {
  const std::chrono::milliseconds slice = out_.Events.PollInterval().value_or(kWaitForever);
  for (;;) {
    out_.Events.Poll();
    if (out_.Settings.CancelRequested) return LaunchEnd::Cancelled;
    PipeRead read = pipe_.ReadPipeMessage(slice);
    if (read.kind == PipeRead::Kind::EndOfFile) return LaunchEnd::PipeClosed;
    if (read.kind == PipeRead::Kind::Nothing) continue;
    heardFrom_ = true;
    const LaunchEnd end = Dispatch(read.text);
    // A message cut off by the end of the pipe: the program went before it could say "END".
    if (read.unfinished && end != LaunchEnd::SaidEnd) return LaunchEnd::PipeClosed;
    if (end != LaunchEnd::Reading) return end;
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
  else if (word == "TESTOK")
    PassTest();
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

void Launch::PassTest() {
  ++counters_.PassedTests;
  Raise(TestPassed{});
}

void Launch::StartTest(const PipeMessage& message) {
  runningTest_ = TestNameOf(message);
  ++variant_.TestsStarted;
  Raise(TestStarted{runningTest_, variant_.TestsStarted, variant_.ExpectedTests,
                    target_.VariantIndex, target_.VariantCount});
  variant_.ExclusionList.push_back(runningTest_);
}

void Launch::RecordFailure(FailureKind kind, const std::string& text) {
  Raise(TestFailed{kind, text, fields_.File, fields_.Line, target_.VariantLabel, fields_.Message,
                   fields_.Name});
  ++counters_.Failures;
  failed_ = true;
}

// Reaps the program, so that no zombie is left and its executable is free to delete. A program
// that went without "END" did not finish its tests and must not pass unnoticed; exit code 2 is
// the framework's own word for "no pipe", which ends the launch quietly as long as nothing came
// through the pipe (otherwise it is only a test ending the program with that code).
void Launch::SettleProgramEnd(LaunchEnd end) {
  if (end == LaunchEnd::Cancelled) {
    program_.Kill();
    return;
  }
  const ExitStatus status = WaitForTestProgramEnd(program_);
  if (end != LaunchEnd::PipeClosed) return;
  if (status.kind == ExitStatus::Kind::Exited && status.number == 2 && !heardFrom_) return;
  Raise(TestFailed{FailureKind::Signal, "SIGNAL", target_.InputFile, "", target_.VariantLabel,
                   DescribeProgramEnd(status), runningTest_});
  ++counters_.Failures;
  failed_ = true;
}

}  // namespace

bool RunTestProgram(const LaunchTarget& target, VariantState& variant, MessageFields& fields,
                    RunCounters& counters, LaunchReporting& reporting) {
  return Launch(target, variant, fields, counters, reporting).Run();
}

}  // namespace vorantis

#include "standby_compiler.h"

#include <vector>

#include "platform/line_reader.h"

namespace vorantis {

namespace {

constexpr const char* kOutputComplete = "OUTPUT\tCOMPLETE";
constexpr const char* kMacroComplete = "MACRO\tCOMPLETE";

// Field `number` (from 1) of a tab-separated line; "" when the line has fewer fields.
std::string Field(const std::string& line, int number) {
  std::size_t start = 0;
  for (int field = 1; field < number; ++field) {
    start = line.find('\t', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return line.substr(start, line.find('\t', start) - start);
}

// The variant's option string becomes separate arguments: no shell ever sees it.
std::vector<std::string> CompilerArguments(const std::string& path, const std::string& options) {
  std::vector<std::string> argv{path, "/STANDBY"};
  std::size_t start = 0;
  while ((start = options.find_first_not_of(" \t", start)) != std::string::npos) {
    std::size_t end = options.find_first_of(" \t", start);
    argv.push_back(options.substr(start, end - start));
    start = end;
  }
  return argv;
}

}  // namespace

bool StandbyCompiler::StartCompiler(const std::string& options) {
  StopCompiler();
  version_.clear();
  error_.clear();
  std::string startError;
  // The reason a program cannot start is the system's, not the compiler's response, so it
  // stays out of CompilerError; the driver has its own message for this case.
  if (!process_.Start({.argv = CompilerArguments(path_, options),
                       .input = StreamSetup::Pipe,
                       .output = StreamSetup::Pipe},
                      &startError))
    return false;
  StartClock();
  return CheckGreeting();
}

bool StandbyCompiler::CheckGreeting() {
  std::string first = ReadResponse();
  if (!first.starts_with("STARTING\t")) return FailStart("Unknown compiler response: " + first);
  version_ = Field(first, 3);
  std::string second = ReadResponse();
  if (second == "READY") return true;
  if (second.starts_with("ERROR\tSUBSYSTEM\t"))
    return FailStart("Missing Subsystem: " + Field(second, 3));
  if (second.starts_with("ERROR\t")) return FailStart(Field(second, 2));
  return FailStart("Unknown compiler response: " + second);
}

bool StandbyCompiler::FailStart(std::string error) {
  error_ = std::move(error);
  NoteHowItEnded();
  EndProcess();
  return false;
}

bool StandbyCompiler::CompileProgram(const std::string& source, const std::string& includeDirectory,
                                     const std::string& target, const std::string& threadFlag) {
  error_.clear();
  if (!process_.IsStarted()) {
    error_ = "Compiler not running.";
    return false;
  }
  for (const std::string* path : {&source, &includeDirectory, &target}) {
    // A line break inside a request field would end the line early and let the rest of the
    // name be read as a request of its own.
    if (path->find_first_of("\r\n") != std::string::npos) {
      error_ = "Cannot pass a path with a line break to the compiler: " + *path;
      return false;
    }
  }
  // A compiler that has died cannot take the lines; its silence shows in the response below.
  StartClock();
  // One write for the whole request: the compiler wakes once, and so does Vorantis.
  process_.Write("SOURCE\t" + source + "\nINCLUDEPATH\t" + includeDirectory + "\nTARGET\t" +
                 target + "\nCOMPILE" + threadFlag + "\tONERROR\n");
  std::string response = ReadResponse();
  if (response == "SUCCESS") return true;
  if (response.starts_with("ERROR\tSYNTAX")) {
    error_ = "On line: " + Field(response, 3);
    ReadSyntaxErrorDetails();
  } else if (response == "ERROR\tASSEMBLER" || response == "ERROR\tLINKER" ||
             response == "ERROR\tRESOURCE") {
    ReadStageMessages();
  } else {
    error_ = "Unknown compiler response: " + response;
  }
  NoteHowItEnded();
  return false;
}

void StandbyCompiler::StartClock() {
  limit_ = Deadline(timeoutSeconds_ > 0 ? std::chrono::seconds(timeoutSeconds_) : kWaitForever);
}

// A compiler that took too long, or whose run was cancelled, is killed at once, and its answer
// so far is no answer. One that went without its answer may have left a process behind that
// holds its output open; the read gave up on it after a moment, and the user learns why.
void StandbyCompiler::NoteHowItEnded() {
  if (stopped_) {
    error_.clear();
    process_.Kill();
    process_.Release();
  } else if (process_.ReadTimedOut()) {
    error_ = "The compiler took longer than " + std::to_string(timeoutSeconds_) + " seconds.";
    process_.Kill();
    process_.Release();
  } else if (process_.OutputAbandoned()) {
    process_.Release();  // what held the output is ended first, to tell whether it could be
    error_.append("\r\n").append(
        LeftoverNote("the compiler", "its output", process_.OutputHeldAfterRelease()));
  }
}

// Every block loop also ends when the compiler's output closes, keeping what came so far:
// a compiler that dies in the middle of a block must not leave Vorantis waiting for ever.
void StandbyCompiler::ReadSyntaxErrorDetails() {
  while (auto line = ReadLine()) {
    if (*line == kOutputComplete) return;
    if (line->starts_with("INCLUDEFILE\t"))
      error_ += "\r\nIn included file: " + Field(*line, 2) + "(Line: " + Field(*line, 3) + ")";
    else if (line->starts_with("MESSAGE\t"))
      error_ += "\r\nError: " + Field(*line, 2);
    else if (line->starts_with("MACRO\t"))
      SkipMacroBlock();
  }
}

void StandbyCompiler::SkipMacroBlock() {
  while (auto line = ReadLine()) {
    if (*line == kMacroComplete) return;
  }
}

void StandbyCompiler::ReadStageMessages() {
  while (auto line = ReadLine()) {
    if (*line == kOutputComplete) break;
    error_ += *line + "\r\n";
  }
  if (error_.ends_with("\r\n")) error_.resize(error_.size() - 2);
}

// A single expected line; a closed stream reads as "".
std::string StandbyCompiler::ReadResponse() { return ReadLine().value_or(""); }

// The compiler is read in slices, so that a cancelled run is seen even while a compiler that
// never answers holds its output open (nothing may have killed it: a termination signal that
// came before its process group was known, or the user's Abort, which kills nothing).
std::optional<std::string> StandbyCompiler::ReadLine() {
  stopped_ = false;
  for (;;) {
    if (control_ && control_->Cancelled()) {
      stopped_ = true;
      return std::nullopt;
    }
    auto line = process_.ReadLine(Deadline(limit_.Within(kRunningSlice)));
    if (line || !process_.ReadTimedOut() || limit_.Passed()) return line;
  }
}

void StandbyCompiler::StopCompiler() {
  if (!process_.IsStarted()) return;
  process_.WriteLine("END");
  EndProcess();
}

// Closing the input as well lets a compiler that waits for more requests see their end.
void StandbyCompiler::EndProcess() {
  process_.CloseInput();
  if (!process_.WaitFor(kCompilerGrace)) process_.Kill();
  process_.Release();
}

}  // namespace vorantis

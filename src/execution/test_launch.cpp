/*
 * Starts one launch of a compiled test program and puts into words how it ended.
 * TestProgramArguments and the counts-file helpers feed StartTestProgram, which hands the child
 * the write end of the result pipe and then drops Vorantis's own copy. Once the pipe has ended,
 * WaitForTestProgramEnd waits out a grace period, reading output meanwhile, and the Describe
 * functions turn the exit status, a timeout or an oversized frame into a sentence for the user.
 */
#include "test_launch.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>

namespace vorantis {

std::vector<std::string> TestProgramArguments(const std::string& executable,
                                              const std::vector<std::string>& exclusions) {
  std::vector<std::string> argv{executable, "--Vorantis"};
  // Each earlier-started test becomes its own argument, in order; for example, exclusions {"A",
  // "B"} give {executable, "--Vorantis", "-IA", "-IB"}.
  for (const std::string& name : exclusions) argv.push_back("-I" + name);
  return argv;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
std::string CountsFileEnding() {
  std::string ending(".");
  ending.append(std::to_string(::getpid())).append(".counts");
  return ending;
}

// The toolchain renames its own file over this one; until then it holds no counts.
std::string ReserveCountsFile(const std::string& directory) {
  const std::string ending = CountsFileEnding();
  std::string name = directory + "Vorantis_Counts.XXXXXX" + ending;
  // mkostemps replaces the six X's with unique characters and keeps the last ending.size() bytes
  // as the suffix, so ".1234.counts" stays intact; O_CLOEXEC keeps the descriptor from leaking
  // into launched programs.
  const int file = ::mkostemps(name.data(), static_cast<int>(ending.size()), O_CLOEXEC);
  if (file < 0) return "";
  ::close(file);
  return name;
}

bool StartTestProgram(const std::string& executable, const std::string& inputFile,
                      const std::vector<std::string>& exclusions, std::uint64_t seed,
                      ResultPipe& pipe, Process& program, std::string* error,
                      const std::string& countsFile) {
  // With no counts file, the entry is the bare variable name with no value, which
  // StartTestProgram's contract says leaves the variable out for the program.
  const std::string coverage =
      countsFile.empty() ? kCoverageVariable : std::string(kCoverageVariable) + "=" + countsFile;
  bool started = program.Start(
      {.argv = TestProgramArguments(executable, exclusions),
       .workingDirectory = std::filesystem::path(inputFile).parent_path().string(),
       .input = StreamSetup::Null,
       .output = StreamSetup::Pipe,
       .error = StreamSetup::Pipe,
       .handedDescriptor = pipe.ChildDescriptor(),
       .environment = {pipe.EnvironmentEntry(),
                       std::string(kSeedVariable) + "=" + std::to_string(seed), coverage}},
      error);
  // This runs whether or not the start succeeded, so Vorantis never holds a write end, and the end
  // of the pipe depends only on the program and what it started.
  pipe.ReleaseChildDescriptor();
  return started;
}

ExitStatus WaitForTestProgramEnd(Process& program, const std::function<void()>& meanwhile) {
  const Deadline grace(kProgramGrace);
  // Each wait lasts at most kRunningSlice and stays within the grace, so `meanwhile` can drain
  // output between waits; after kProgramGrace the program is killed.
  while (!program.WaitFor(grace.Within(kRunningSlice))) {
    if (meanwhile) meanwhile();
    if (grace.Passed()) {
      program.Kill();
      break;
    }
  }
  return program.Status();
}

std::string DescribeProgramEnd(const ExitStatus& status, bool heardFrom) {
  // Exit code 2 means "could not connect" only while nothing has come through the pipe; after any
  // message, it is reported as a plain exit code.
  if (!heardFrom && status.kind == ExitStatus::Kind::Exited && status.number == 2)
    return "The program could not connect to Vorantis (exit code 2).";
  switch (status.kind) {
    case ExitStatus::Kind::Signaled:
      return "The program was ended by signal " + std::to_string(status.number) + " (" +
             ::strsignal(status.number) + ").";
    case ExitStatus::Kind::Exited:
      return "The program ended with exit code " + std::to_string(status.number) + ".";
    case ExitStatus::Kind::Running: break;
  }
  return "The program is still running.";
}

std::string DescribeTimeout(int seconds) {
  return "The test ran longer than " + std::to_string(seconds) + " seconds.";
}

std::string DescribeOversizedFrame(std::int32_t length) {
  return "The program sent a message of " + std::to_string(length) + " bytes, more than the " +
         std::to_string(kMaxFrameLength) + " bytes allowed.";
}

}  // namespace vorantis

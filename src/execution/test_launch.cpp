#include "test_launch.h"

#include <cstring>
#include <filesystem>

namespace vorantis {

std::vector<std::string> TestProgramArguments(const std::string& executable,
                                              const std::vector<std::string>& exclusions) {
  std::vector<std::string> argv{executable, "--Vorantis"};
  for (const std::string& name : exclusions) argv.push_back("-I" + name);
  return argv;
}

bool StartTestProgram(const std::string& executable, const std::string& inputFile,
                      const std::vector<std::string>& exclusions, ResultPipe& pipe,
                      Process& program, std::string* error) {
  bool started =
      program.Start({.argv = TestProgramArguments(executable, exclusions),
                     .workingDirectory = std::filesystem::path(inputFile).parent_path().string(),
                     .output = StreamSetup::Null,
                     .handedDescriptor = pipe.ChildDescriptor()},
                    error);
  pipe.ReleaseChildDescriptor();
  return started;
}

ExitStatus WaitForTestProgramEnd(Process& program) {
  if (!program.WaitFor(kProgramGrace)) program.Kill();
  return program.Status();
}

std::string DescribeProgramEnd(const ExitStatus& status) {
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

}  // namespace vorantis

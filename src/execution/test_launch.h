#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "execution/result_pipe.h"
#include "platform/process.h"

namespace vorantis {

/// How long a test program may run on after its pipe has closed.
inline constexpr std::chrono::milliseconds kProgramGrace{2000};

/// The argument vector of one launch: the program, "--Vorantis", then "-I" + name for every
/// test already started in an earlier launch of the same variant, in the order they started.
std::vector<std::string> TestProgramArguments(const std::string& executable,
                                              const std::vector<std::string>& exclusions);

/// The environment variable that seeds the toolchain's random generator, with which the
/// framework shuffles the tests: the same seed gives the same order.
inline constexpr const char* kSeedVariable = "KORVALANG_SEED";

/// The environment variable that names the file where the toolchain writes a program's line
/// counts.
inline constexpr const char* kCoverageVariable = "KORVALANG_COVERAGE";

/// How the name of every counts file of this process ends: "." + its process id + ".counts",
/// so that a run that must share a temporary directory takes up only its own.
std::string CountsFileEnding();

/// A new empty file in `directory` (ending with "/") for the line counts of one launch; "" when
/// none can be made.
std::string ReserveCountsFile(const std::string& directory);

/// Starts the compiled test program for one launch, in the directory of `inputFile`, its
/// standard output and standard error one pipe (Process::OutputDescriptor), which must be read
/// on for the program not to block, standard input empty (in a process group of its own, a read
/// from the terminal would stop it for good), and the write end of `pipe` handed to it alone;
/// Vorantis's copy is dropped after the start. The program alone gets `seed` in kSeedVariable,
/// and `countsFile` in kCoverageVariable; without one it does not have the variable at all,
/// so that a user's own setting never makes it count.
/// Returns false and fills *error when the program cannot be started.
bool StartTestProgram(const std::string& executable, const std::string& inputFile,
                      const std::vector<std::string>& exclusions, std::uint64_t seed,
                      ResultPipe& pipe, Process& program, std::string* error,
                      const std::string& countsFile = "");

/// Once the result pipe has reached its end: waits for the program to end and tells how it
/// did, calling `meanwhile` (when given) every kRunningSlice, to read its output. A program that
/// closed the pipe but runs on is killed after kProgramGrace.
ExitStatus WaitForTestProgramEnd(Process& program, const std::function<void()>& meanwhile = {});

/// A sentence for the user about how a program ended, e.g. "The program was ended by signal 11
/// (Segmentation fault)." or "The program ended with exit code 1.". `heardFrom` tells whether
/// anything came through the pipe: a program that ended with exit code 2 before could not
/// connect to Vorantis (the framework's own exit code for that), and is said so.
std::string DescribeProgramEnd(const ExitStatus& status, bool heardFrom = true);

/// The message for a test that ran past the time limit of `seconds`.
std::string DescribeTimeout(int seconds);

/// The message for a frame announcing `length` bytes, more than kMaxFrameLength.
std::string DescribeOversizedFrame(std::int32_t length);

}  // namespace vorantis

// Starting a program and waiting for its end, three ways, from a process that holds the given
// megabytes of touched memory (Vorantis holds its Qt libraries and what the run has read):
// fork + exec, glibc's posix_spawn (which cannot ask the child to die with its parent), and
// Process::Start, which can. The program is /bin/true.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

extern char** environ;

namespace vorantis {
namespace {

char kTrue[] = "/bin/true";
char* kArguments[] = {kTrue, nullptr};

// Touched memory that stays mapped while the benchmark runs.
std::vector<char> Ballast(const benchmark::State& state) {
  std::vector<char> ballast(static_cast<std::size_t>(state.range(0)) << 20);
  std::memset(ballast.data(), 1, ballast.size());
  return ballast;
}

void WaitFor(pid_t pid, benchmark::State& state) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || status != 0)
    state.SkipWithError("the program did not run");
}

void ForkExec(benchmark::State& state) {
  const std::vector<char> ballast = Ballast(state);
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(kTrue, kArguments);
      ::_exit(127);
    }
    WaitFor(pid, state);
  }
}

void PosixSpawn(benchmark::State& state) {
  const std::vector<char> ballast = Ballast(state);
  for (auto _ : state) {
    pid_t pid = -1;
    if (::posix_spawn(&pid, kTrue, nullptr, nullptr, kArguments, environ) != 0) pid = -1;
    WaitFor(pid, state);
  }
}

void ProcessStart(benchmark::State& state) {
  const std::vector<char> ballast = Ballast(state);
  for (auto _ : state) {
    Process process;
    std::string error;
    if (!process.Start({.argv = {kTrue}}, &error) || !process.WaitFor(kWaitForever) ||
        process.Status().number != 0)
      state.SkipWithError(error.c_str());
  }
}

BENCHMARK(ForkExec)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(PosixSpawn)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessStart)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorantis

BENCHMARK_MAIN();

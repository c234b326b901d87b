// Reading one very long answer line from a program, as Vorantis reads the compiler's answers:
// the time should grow with the line's length, not with its square.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/process.h"

namespace {

void LongLine(benchmark::State& state) {
  const std::string bytes = std::to_string(state.range(0));
  for (auto _ : state) {
    vorantis::Process program;
    std::string error;
    program.Start({.argv = {"/bin/sh", "-c", "head -c " + bytes + " /dev/zero | tr '\\0' a; echo"},
                   .output = vorantis::StreamSetup::Pipe},
                  &error);
    const std::optional<std::string> line = program.ReadLine();
    if (!line || line->size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("the line did not arrive whole");
    program.WaitFor(vorantis::kWaitForever);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LongLine)->Arg(1 << 20)->Arg(10 << 20)->Arg(40 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

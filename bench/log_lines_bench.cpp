// Cost of appending one coloured line to the run log, for a short and a long log: the two
// figures should stay close, since a run may log many thousands of lines. With "pump" the
// queue is read after each line, as the progress window does, which repaints the log.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "progress_window.h"
#include "toolkit/qt_toolkit.h"

namespace {

using namespace vorantis;

// The toolkit, or nothing when no display can be had (the benchmark is then skipped).
std::unique_ptr<QtToolkit> CreateToolkit(benchmark::State& state) {
  std::string error;
  auto tk = QtToolkit::Create(&error);
  if (!tk) state.SkipWithError(error.c_str());
  return tk;
}

void AddColouredLine(benchmark::State& state) {
  auto tk = CreateToolkit(state);
  if (!tk) return;
  tk->OpenWindow(1, {0, 0, 600, 400}, "log", 0x00CF0000, 0);
  GadgetRequest editor;
  editor.kind = GadgetKind::Editor;
  editor.number = 14;
  editor.flags = 2048;
  tk->CreateGadget(editor);
  tk->ResizeGadget(14, {0, 0, 600, 400});
  for (int64_t i = 0; i < state.range(0); ++i)
    tk->AddColouredLine(14, "Preparing file: tests/a.kl", 0);
  for (auto _ : state) {
    tk->AddColouredLine(14, "  Assert(x = 1) failed!", 0xC00000);
    if (state.range(1)) tk->PollEvent();
  }
}
BENCHMARK(AddColouredLine)
    ->Args({100, 0})
    ->Args({50000, 0})
    ->Args({100, 1})
    ->Args({50000, 1})
    ->ArgNames({"lines", "pump"})
    ->Unit(benchmark::kMicrosecond);

// What a run costs the window: opening the progress window and appending 10,000 log lines
// through it, each followed by PumpEvents as the message log does.
void OpenProgressWindowAnd10000Lines(benchmark::State& state) {
  auto tk = CreateToolkit(state);
  if (!tk) return;
  ProgressWindow window(*tk);
  for (auto _ : state) {
    window.OpenProgressWindow();
    window.ShowWindow();
    for (int i = 0; i < 10000; ++i) {
      window.AddLogLine("  Test 3 of 5: Addition()", LogColour::LogTest);
      window.PumpEvents();
    }
  }
}
BENCHMARK(OpenProgressWindowAnd10000Lines)->Unit(benchmark::kMillisecond);

// One line through the progress window after `lines` lines: the figures for a short and a
// long log should stay close.
void ProgressWindowLine(benchmark::State& state) {
  auto tk = CreateToolkit(state);
  if (!tk) return;
  ProgressWindow window(*tk);
  window.OpenProgressWindow();
  window.ShowWindow();
  for (int64_t i = 0; i < state.range(0); ++i)
    window.AddLogLine("Preparing file: a.kl", LogColour::LogNormal);
  for (auto _ : state) {
    window.AddLogLine("  Assert(x = 1) failed!", LogColour::LogError);
    window.PumpEvents();
  }
}
BENCHMARK(ProgressWindowLine)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("lines")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

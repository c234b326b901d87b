// Cost of appending one coloured line to the run log, for a short and a long log: the two
// figures should stay close, since a run may log many thousands of lines. With "pump" the
// queue is read after each line, as the progress window does, which repaints the log.

#include <benchmark/benchmark.h>

#include "toolkit/qt_toolkit.h"

namespace {

using namespace vorantis;

void AddColouredLine(benchmark::State& state) {
  std::string error;
  auto tk = QtToolkit::Create(&error);
  if (!tk) {
    state.SkipWithError(error.c_str());
    return;
  }
  tk->OpenWindow(1, {0, 0, 600, 400}, "log", 0x00CF0000, 0);
  GadgetRequest editor;
  editor.kind = GadgetKind::Editor;
  editor.number = 14;
  editor.flags = 2048;
  tk->CreateGadget(editor);
  tk->ResizeGadget(14, {0, 0, 600, 400});
  for (int64_t i = 0; i < state.range(0); ++i) tk->AddColouredLine(14, "Preparing file: tests/a.kl", 0);
  for (auto _ : state) {
    tk->AddColouredLine(14, "  Assert(x = 1) failed!", 0xC00000);
    if (state.range(1)) tk->PollEvent();
  }
}
BENCHMARK(AddColouredLine)->Args({100, 0})->Args({50000, 0})->Args({100, 1})->Args({50000, 1})
    ->ArgNames({"lines", "pump"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

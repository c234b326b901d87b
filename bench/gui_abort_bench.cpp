// How quickly Abort stops a GUI run while a test program is busy: the time from the click to
// the end of RunTests, for a test that would otherwise sleep for a minute. Reported next to
// a whole GUI run of a quick test file, measured in the same process.

#include <benchmark/benchmark.h>

#include <QTimer>
#include <chrono>
#include <filesystem>

#include "driver/entry_point.h"
#include "progress_window.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"

namespace {

using namespace vorantis;
namespace pw = progress_window;
using Clock = std::chrono::steady_clock;

bool LastLineIsTest(QtToolkit& tk) {
  const int last = tk.CountEditorLines(pw::kLog) - 1;
  return last >= 0 && tk.EditorLine(pw::kLog, last).rfind("  Test ", 0) == 0;
}

/// Calls `act` on the first turn of the event loop at which `ready` holds.
void When(std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, ready, act] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

void GuiRun(benchmark::State& state, const char* file, bool abort) {
  std::string error;
  auto tk = QtToolkit::Create(&error);
  if (!tk) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  for (auto _ : state) {
    RunSettings settings;
    settings.GuiMode = true;
    settings.CompilerPath = KLCOMPILER;
    settings.BaseDirectory = std::string(FIXTURES) + "/";
    settings.TemporaryDirectory = temp;
    settings.InputFiles = {settings.BaseDirectory + file};
    ProgressWindow window(*tk);
    Clock::time_point clicked;
    if (abort) {
      When([&] { return tk->WindowExists(pw::kWindow) && LastLineIsTest(*tk); },
           [&] { clicked = Clock::now(), ClickGadget(*tk, pw::kAbort); });
    } else {
      When([&] { return tk->GadgetExists(pw::kAbort) && tk->GetGadgetText(pw::kAbort) == "Close"; },
           [&] { clicked = Clock::now(), ClickGadget(*tk, pw::kAbort); });
    }
    const Clock::time_point start = Clock::now();
    RunInWindow(settings, window);
    const Clock::time_point end = Clock::now();
    // The run itself for a quick file; from the click to the end for an aborted one.
    state.SetIterationTime(std::chrono::duration<double>(end - (abort ? clicked : start)).count());
  }
}

void AbortDuringAMinuteLongTest(benchmark::State& state) { GuiRun(state, "slow.kl", true); }
void WholeRunOfAQuickFile(benchmark::State& state) { GuiRun(state, "passing.kl", false); }

BENCHMARK(AbortDuringAMinuteLongTest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(WholeRunOfAQuickFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

// vorantis-run-screenshots: pictures of the windows at work, for a person to look at (the
// references in tests/gui/reference were taken with it under Xvfb). Runs two fixture files in
// the progress window with the real compiler and saves the window during a test and after the
// run, then the start window with its choices filled in.
// Usage: vorantis-run-screenshots <klcompiler> <fixtures-directory> <output-directory>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/entry_point.h"
#include "progress_window.h"
#include "start_window.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test_support.h"

namespace {

using namespace vorantis;
namespace pw = progress_window;

bool Shoot(QtToolkit& tk, int window, const std::string& path) {
  bool ok = tk.SaveScreenshot(window, path);
  std::printf("%s %s\n", ok ? "wrote" : "cannot write", path.c_str());
  return ok;
}

bool LogHas(QtToolkit& tk, const std::string& text) {
  for (int i = 0; i < tk.CountEditorLines(pw::kLog); ++i) {
    if (tk.EditorLine(pw::kLog, i) == text) return true;
  }
  return false;
}

bool ShootRun(QtToolkit& tk, RunSettings& settings, const std::string& out) {
  ProgressWindow window(tk);
  bool during = false, after = false;
  test_support::EveryTurnUntil([&] {
    if (!tk.WindowExists(pw::kWindow) || !LogHas(tk, "Preparing file: failing.kl")) return false;
    const int last = tk.CountEditorLines(pw::kLog) - 1;
    if (tk.EditorLine(pw::kLog, last).rfind("  Test ", 0) != 0) return false;  // in a test
    during = Shoot(tk, pw::kWindow, out + "progress-window-during-run.png");
    return true;
  });
  test_support::EveryTurnUntil([&] {
    if (!tk.GadgetExists(pw::kAbort) || tk.GetGadgetText(pw::kAbort) != "Close") return false;
    after = Shoot(tk, pw::kWindow, out + "progress-window-after-run.png");
    ClickGadget(tk, pw::kAbort);
    return true;
  });
  RunInWindow(settings, window);
  return during && after;
}

bool ShootStartWindow(QtToolkit& tk, RunSettings& settings, const std::string& out) {
  StartWindowDialog start(tk, settings, RunInWindow);
  if (!start.Open(out + "unused.prefs")) return false;
  tk.SetGadgetText(start_window::kSourcesField, "/home/me/korvalang/tests/");
  ClickGadget(tk, start_window::kWholeDirectory);
  for (ToolkitEvent e = tk.PollEvent(); e.type != EventType::None; e = tk.PollEvent()) {
    start.HandleEvent(e);
  }
  return Shoot(tk, start_window::kWindow, out + "start-window-filled.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vorantis-run-screenshots <klcompiler> <fixtures> <output-dir>\n");
    return 2;
  }
  const std::string fixtures = std::string(argv[2]) + "/", out = std::string(argv[3]) + "/";
  std::error_code ignored;  // a directory that cannot be made shows up as a failed write
  std::filesystem::create_directories(out, ignored);
  std::string error;
  auto tk = QtToolkit::Create(&error);
  if (!tk) {
    std::fprintf(stderr, "vorantis-run-screenshots: %s\n", error.c_str());
    return 1;
  }
  RunSettings settings;
  settings.GuiMode = true;
  settings.IgnoreErrors = true;
  settings.CompilerPath = argv[1];
  settings.BaseDirectory = fixtures;
  settings.TemporaryDirectory = out;
  settings.InputFiles = {fixtures + "passing.kl", fixtures + "failing.kl"};
  bool ok = ShootRun(*tk, settings, out) && ShootStartWindow(*tk, settings, out);
  return ok ? 0 : 1;
}

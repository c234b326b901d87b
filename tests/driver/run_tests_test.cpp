// RunTests with a recording progress window and the real compiler: what the window is asked to
// show and when a cancel stops the run. The console side is covered by the end-to-end tests.

#include "driver/run_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../report/recording_surface.h"
#include "report/window_listener.h"
#include "support/temp_dir.h"

namespace {

using vorantis::testing::TempDir;

// Asks to cancel at the given file label, like a click on Abort while that file runs.
class Window : public RecordingSurface {
 public:
  Window(RunSettings& settings, std::string cancelAt)
      : settings_(settings), cancelAt_(std::move(cancelAt)) {}
  void SetFileLabel(std::string_view text) override {
    RecordingSurface::SetFileLabel(text);
    if (text == cancelAt_) settings_.CancelRequested = true;
  }
  bool Saw(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }

 private:
  RunSettings& settings_;
  std::string cancelAt_;
};

class RunTestsInWindow : public ::testing::Test {
 protected:
  RunTestsInWindow() {
    settings.GuiMode = true;
    settings.CompilerPath = KLCOMPILER;
    settings.BaseDirectory = dir.Path();
    settings.TemporaryDirectory = dir.MakeDirectory("tmp");
    for (const char* name : {"a.kl", "b.kl"})
      settings.InputFiles.push_back(
          dir.Write(name, "ProcedureUnit Works()\n  Assert(#True)\nEndProcedure\n"));
  }

  int Run(Window& window) {
    WindowListener listener(settings, window);
    return RunTests(settings, report, listener);
  }

  TempDir dir;
  RunSettings settings;
  ReportState report;
};

TEST_F(RunTestsInWindow, ProblemsBeforeTheFirstFileGoToAMessageBox) {
  Window window(settings, "");
  settings.CompilerPath = dir.Path() + "no-compiler";
  EXPECT_EQ(Run(window), 1);
  settings.InputFiles.clear();
  EXPECT_EQ(Run(window), 1);
  EXPECT_EQ(window.events,
            (std::vector<std::string>{
                "box: Cannot locate/start the Korvalang compiler.\r\n"
                "Use '/COMPILER' to specify the executable",
                "box: No input files given.\r\nTry 'Vorantis /?' for more information"}));
}

TEST_F(RunTestsInWindow, AWindowThatCannotBeOpenedEndsTheRunAtOnce) {
  Window window(settings, "");
  window.opens = false;
  settings.ReportFile = dir.Path() + "report.html";
  EXPECT_EQ(Run(window), 1);
  EXPECT_EQ(window.events, std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(settings.ReportFile));
}

TEST_F(RunTestsInWindow, ACompleteRunWaitsForTheUserToClose) {
  Window window(settings, "");
  EXPECT_EQ(Run(window), 0);
  EXPECT_TRUE(window.Saw("compilation bar max 2"));
  EXPECT_TRUE(window.Saw("test bar max 1"));
  EXPECT_EQ(window.events.back(), "finish: wait for close");
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

TEST_F(RunTestsInWindow, ACancelStopsBeforeTheNextFileAndClosesTheWindow) {
  Window window(settings, "Processing file 2 of 2");
  EXPECT_EQ(Run(window), 0);
  const auto second =
      std::find(window.events.begin(), window.events.end(), "file label: Processing file 2 of 2");
  ASSERT_NE(second, window.events.end());
  EXPECT_EQ(std::count(window.events.begin(), second, "compilation bar max 2"), 1);
  EXPECT_EQ(std::count(second, window.events.end(), "compilation bar max 2"), 0);  // never compiled
  EXPECT_EQ(window.events.back(), "finish: close at once");
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
  // The cancelled file had no failure: it counts as correct, and the run as aborted by the user.
  EXPECT_EQ(report.CorrectFileCount, 2);
}

TEST_F(RunTestsInWindow, WithIgnoreErrorsACancelledRunStillWaitsForClose) {
  Window window(settings, "Processing file 2 of 2");
  settings.IgnoreErrors = true;
  EXPECT_EQ(Run(window), 0);
  EXPECT_FALSE(settings.CancelRequested);
  EXPECT_EQ(window.events.back(), "finish: wait for close");
}

}  // namespace

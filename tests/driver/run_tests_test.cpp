// RunTests in the progress window, with a recording window and the real compiler: what the
// window is asked to show and when a cancel stops the run. The console side is covered by the
// end-to-end tests.

#include "driver/run_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../report/recording_sink.h"
#include "support/temp_dir.h"

namespace {

using vorantis::testing::TempDir;

// Asks to cancel at the given file label, like a click on Abort while that file runs.
class Window : public RecordingWindowSink {
 public:
  Window(RunSettings& settings, std::string cancelAt)
      : settings_(settings), cancelAt_(std::move(cancelAt)) {}
  void SetFileLabel(std::string_view text) override {
    RecordingWindowSink::SetFileLabel(text);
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

  TempDir dir;
  RunSettings settings;
  ReportState report;
};

TEST_F(RunTestsInWindow, ProblemsBeforeTheFirstFileGoToAMessageBox) {
  Window window(settings, "");
  settings.CompilerPath = dir.Path() + "no-compiler";
  EXPECT_EQ(RunTests(settings, report, window).Failures, 1);
  settings.InputFiles.clear();
  EXPECT_EQ(RunTests(settings, report, window).Failures, 1);
  EXPECT_EQ(window.events,
            (std::vector<std::string>{
                "box: Cannot locate/start the Korvalang compiler.\r\n"
                "Use '/COMPILER' to specify the executable",
                "box: No input files given.\r\nTry 'Vorantis /?' for more information"}));
}

TEST_F(RunTestsInWindow, AnOutputThatWouldReplaceAnInputFileIsRefusedInAMessageBox) {
  Window window(settings, "");
  const std::string input = settings.InputFiles[1];
  settings.ReportFile = input;
  EXPECT_EQ(RunTests(settings, report, window).Failures, 1);
  EXPECT_EQ(window.events,
            (std::vector<std::string>{"box: /REPORT would overwrite an input file:\r\n" + input}));
  EXPECT_EQ(std::filesystem::file_size(input), 51u) << "the input file is unchanged";
}

TEST_F(RunTestsInWindow, ACompleteRunWaitsForTheUserToClose) {
  Window window(settings, "");
  const RunResult result = RunTests(settings, report, window);
  EXPECT_EQ(result.Failures, 0);
  EXPECT_EQ(result.TestedFiles, 2);
  EXPECT_FALSE(result.Cancelled) << "though closing the window sets CancelRequested";
  EXPECT_TRUE(window.Saw("compilation bar max 2"));
  EXPECT_TRUE(window.Saw("test bar max 1"));
  EXPECT_EQ(window.events.back(), "finish: wait for close");
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

TEST_F(RunTestsInWindow, ACancelStopsBeforeTheNextFileAndClosesTheWindow) {
  Window window(settings, "Processing file 2 of 2");
  const RunResult result = RunTests(settings, report, window);
  EXPECT_EQ(result.Failures, 0);
  EXPECT_EQ(result.TestedFiles, 1);
  EXPECT_TRUE(result.Cancelled);
  const auto second =
      std::find(window.events.begin(), window.events.end(), "file label: Processing file 2 of 2");
  ASSERT_NE(second, window.events.end());
  EXPECT_EQ(std::count(window.events.begin(), second, "compilation bar max 2"), 1);
  EXPECT_EQ(std::count(second, window.events.end(), "compilation bar max 2"), 0);  // never compiled
  EXPECT_EQ(window.events.back(), "finish: close at once");
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

TEST_F(RunTestsInWindow, WithIgnoreErrorsACancelledRunStillWaitsForClose) {
  Window window(settings, "Processing file 2 of 2");
  settings.IgnoreErrors = true;
  EXPECT_TRUE(RunTests(settings, report, window).Cancelled);
  EXPECT_FALSE(settings.CancelRequested);
  EXPECT_EQ(window.events.back(), "finish: wait for close");
}

}  // namespace

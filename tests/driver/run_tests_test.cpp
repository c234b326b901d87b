// RunTests with a recording progress window and the real compiler: what the window is asked to
// show and when a cancel stops the run; and with a compiler object that plays what the real
// compiler rarely does. The console side of real runs is covered by the end-to-end tests.

#include "driver/run_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "../report/recording_surface.h"
#include "report/console_listener.h"
#include "report/window_listener.h"
#include "support/temp_dir.h"

namespace vorantis {

namespace {

using vorantis::test_support::TempDir;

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

  RunResult Run(Window& window) {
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
  EXPECT_EQ(Run(window).Failures, 1);
  settings.InputFiles.clear();
  EXPECT_EQ(Run(window).Failures, 1);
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
  EXPECT_EQ(Run(window).Failures, 1);
  EXPECT_EQ(window.events, std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(settings.ReportFile));
}

TEST_F(RunTestsInWindow, AnOutputThatWouldReplaceAnInputFileIsRefusedInAMessageBox) {
  Window window(settings, "");
  const std::string input = settings.InputFiles[1];
  settings.ReportFile = input;
  EXPECT_EQ(Run(window).Failures, 1);
  EXPECT_EQ(window.events,
            (std::vector<std::string>{"box: /REPORT would overwrite an input file:\r\n" + input}));
  EXPECT_EQ(std::filesystem::file_size(input), 51u) << "the input file is unchanged";
}

TEST_F(RunTestsInWindow, ACompleteRunWaitsForTheUserToClose) {
  Window window(settings, "");
  const RunResult result = Run(window);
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
  const RunResult result = Run(window);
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
  // The cancelled file had no failure: it counts as correct, and the run as aborted by the user.
  EXPECT_EQ(report.CorrectFileCount, 2);
}

TEST_F(RunTestsInWindow, WithIgnoreErrorsACancelledRunStillWaitsForClose) {
  Window window(settings, "Processing file 2 of 2");
  settings.IgnoreErrors = true;
  EXPECT_TRUE(Run(window).Cancelled);
  EXPECT_FALSE(settings.CancelRequested);
  EXPECT_EQ(window.events.back(), "finish: wait for close");
}

// A compiler that plays a script: each start answers from `starts` (true once it runs out),
// and every compile fails with `compileError`.
class ScriptedCompiler : public vorantis::CompilerControl {
 public:
  bool StartCompiler(const std::string& options) override {
    calls.push_back("start \"" + options + "\"");
    const bool started = next_ >= starts.size() || starts[next_];
    ++next_;
    version_ = started ? "Scripted 1.0" : "";
    error_ = started ? "" : startError;
    return started;
  }
  bool CompileProgram(const std::string&, const std::string&, const std::string&,
                      const std::string& threadFlag) override {
    calls.push_back("compile" + threadFlag);
    error_ = compileError;
    return false;
  }
  void StopCompiler() override { calls.push_back("stop"); }
  const std::string& CompilerVersion() const override { return version_; }
  const std::string& CompilerError() const override { return error_; }

  std::vector<bool> starts;
  std::string startError;
  std::string compileError;
  std::vector<std::string> calls;

 private:
  std::size_t next_ = 0;
  std::string version_;
  std::string error_;
};

struct CompilerCase {
  const char* name;
  std::vector<bool> starts;
  std::string startError;
  bool ignoreErrors;
  int failures;
  std::vector<std::string> calls;
  std::vector<std::string> console;  // without the statistics line
};

TEST(RunTestsWithACompilerObject, ReportsWhatTheCompilerSays) {
  const CompilerCase cases[] = {
      {"a compile error",
       {},
       "",
       false,
       1,
       {"start \"\"", "stop", "start \"\"", "compile", "stop"},
       {"    File : t.kl", " Compiled: (no parameters)", "    Error: Compiler Error",
        "  t.kl (2): Syntax error.", "  Assert(",
        "Stats: Failure after 0 successful tests in 1 files.",
        "Random seed: 31 (repeat this order with /SEED 31)"}},
      {"a compiler that cannot be started at all",
       {false},
       "",
       false,
       1,
       {"start \"\""},
       {"Vorantis: Cannot locate/start the Korvalang compiler",
        "Use '/COMPILER' to specify the executable"}},
      {"a compiler that refuses its start with a response",
       {false},
       "bad installation",
       false,
       1,
       {"start \"\""},
       {"Vorantis: Cannot locate/start the Korvalang compiler",
        "Use '/COMPILER' to specify the executable", "", "Compiler response: bad installation"}},
      {"a compiler that does not start for either variant",
       {true, false, false},
       "Unknown option",
       true,
       2,
       {"start \"\"", "stop", "start \"\"", "start \" /UNICODE\""},
       {"    File : t.kl", " Compiled: (no parameters)", "    Error: Compiler Error",
        "  Unknown option", "    File : t.kl", " Compiled: /UNICODE", "    Error: Compiler Error",
        "  Unknown option", "Stats: 2 failures, 0 successful tests in 1 files.",
        "Random seed: 31 (repeat this order with /SEED 31)"}},
  };
  for (const CompilerCase& c : cases) {
    TempDir dir;
    RunSettings settings;
    settings.BaseDirectory = dir.Path();
    settings.TemporaryDirectory = dir.MakeDirectory("tmp");
    settings.IgnoreErrors = c.ignoreErrors;
    settings.Seed = 31;
    settings.InputFiles = {
        dir.Write("t.kl", "ProcedureUnit T()\n  Assert(#True)\nEndProcedureUnit\n")};
    ScriptedCompiler compiler;
    compiler.starts = c.starts;
    compiler.startError = c.startError;
    compiler.compileError = "t.kl (2): Syntax error.\r\nAssert(";
    std::ostringstream out;
    ConsoleListener console(settings, out);
    ReportState report;
    EXPECT_EQ(RunTests(settings, report, console, compiler).Failures, c.failures) << c.name;
    EXPECT_EQ(compiler.calls, c.calls) << c.name;
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The statistics line ends with the time the run took, which the test does not fix.
    for (std::string& line : lines)
      if (line.starts_with("Stats: ")) line.erase(line.find(" ("));
    EXPECT_EQ(lines, c.console) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory)) << c.name;
  }
}

}  // namespace

}  // namespace vorantis

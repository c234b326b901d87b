// RunTests with a recording progress window and the real compiler: what the window is asked to
// show and when a cancel stops the run; and with a compiler object that plays what the real
// compiler rarely does. The console side of real runs is covered by the end-to-end tests.

#include "driver/run_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "../report/recording_surface.h"
#include "report/console_listener.h"
#include "report/window_listener.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace vorantis {

namespace {

using vorantis::test_support::TempDir;

// Asks to cancel at the given file label, like a click on Abort while that file runs.
class Window : public RecordingSurface {
 public:
  explicit Window(std::string cancelAt) : cancelAt_(std::move(cancelAt)) {}
  void SetFileLabel(std::string_view text) override {
    RecordingSurface::SetFileLabel(text);
    if (text == cancelAt_) aborted = true;
  }
  bool Saw(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }

 private:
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
    RunControl control;
    RunReports reports(settings, report);
    WindowListener listener(settings, window, control);
    return RunTests(settings, control, reports, listener);
  }

  TempDir dir;
  RunSettings settings;
  ReportState report;
};

TEST_F(RunTestsInWindow, ProblemsBeforeTheFirstFileGoToAMessageBox) {
  Window window("");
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
  Window window("");
  window.opens = false;
  settings.ReportFile = dir.Path() + "report.html";
  EXPECT_EQ(Run(window).Failures, 1);
  EXPECT_EQ(window.events, std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(settings.ReportFile));
}

TEST_F(RunTestsInWindow, AnOutputThatWouldReplaceAnInputFileIsRefusedInAMessageBox) {
  Window window("");
  const std::string input = settings.InputFiles[1];
  settings.ReportFile = input;
  EXPECT_EQ(Run(window).Failures, 1);
  EXPECT_EQ(window.events,
            (std::vector<std::string>{"box: /REPORT would overwrite an input file:\r\n" + input}));
  EXPECT_EQ(std::filesystem::file_size(input), 51u) << "the input file is unchanged";
}

TEST_F(RunTestsInWindow, ACompleteRunWaitsForTheUserToClose) {
  Window window("");
  const RunResult result = Run(window);
  EXPECT_EQ(result.Failures, 0);
  EXPECT_EQ(result.TestedFiles, 2);
  EXPECT_FALSE(result.Cancelled) << "though the window's Close is its Abort button";
  EXPECT_TRUE(window.Saw("compilation bar max 2"));
  EXPECT_TRUE(window.Saw("test bar max 1"));
  EXPECT_EQ(window.events.back(), "finish: wait for close");
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

TEST_F(RunTestsInWindow, ACancelStopsBeforeTheNextFileAndClosesTheWindow) {
  Window window("Processing file 2 of 2");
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
  Window window("Processing file 2 of 2");
  settings.IgnoreErrors = true;
  EXPECT_TRUE(Run(window).Cancelled);
  EXPECT_EQ(window.events.back(), "finish: wait for close");
}

// The window's lines, labels and bars, without what depends on how long things take: the pumps
// between them and the time the run took.
std::vector<std::string> Shown(const Window& window) {
  std::vector<std::string> shown;
  for (const std::string& event : window.events) {
    if (event != "pump")
      shown.push_back(std::regex_replace(event, std::regex(R"(\(\d+ min, \d+ sec\))"), "(time)"));
  }
  return shown;
}

// Files tested at once show in the window as one worker shows them: each file's lines, labels
// and bars together and in input order, a failure and the files around it included.
TEST_F(RunTestsInWindow, FilesTestedAtOnceShowWhatOneWorkerShows) {
  settings.IgnoreErrors = true;
  settings.InputFiles.push_back(
      dir.Write("c.kl", "ProcedureUnit Breaks()\n  Assert(1 = 2)\nEndProcedure\n"));
  settings.InputFiles.push_back(dir.Write("d.kl", "ProcedureUnit Works()\nEndProcedure\n"));
  Window one("");
  Run(one);
  settings.Jobs = 2;
  Window two("");
  EXPECT_EQ(Run(two).Failures, 2);
  EXPECT_EQ(Shown(two), Shown(one));
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

// A cancel while files are tested at once stops them all: the file being shown tells how far
// it came, no later file is shown, and nothing is left behind.
TEST_F(RunTestsInWindow, ACancelStopsFilesTestedAtOnce) {
  settings.InputFiles.push_back(dir.Write("c.kl", "ProcedureUnit Works()\nEndProcedure\n"));
  settings.Jobs = 2;
  Window window("Processing file 2 of 3");
  const RunResult result = Run(window);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_FALSE(window.Saw("file label: Processing file 3 of 3"));
  EXPECT_EQ(window.events.back(), "finish: close at once");
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

// What the compilers of a run are told and answer: each start answers from `starts` (true once
// it runs out), and a compile succeeds only while `compiles` says so (false once it runs out).
struct CompilerScript {
  std::vector<bool> starts;
  std::string startError;
  std::vector<bool> compiles;
  std::string compileError;
  bool diesWhenIdle = false;  // a started compiler has gone by the time it is needed
  std::vector<std::string> calls;
  std::size_t nextStart = 0;
  std::size_t nextCompile = 0;
  int running = 0;      // compilers started and not stopped
  int mostRunning = 0;  // the most that ran at once
};

// One compiler of a run, playing the shared script; a compile that succeeds writes no program.
class ScriptedCompiler : public vorantis::CompilerControl {
 public:
  explicit ScriptedCompiler(CompilerScript& script) : script_(script) {}
  bool StartCompiler(const std::string& options) override {
    script_.calls.push_back("start \"" + options + "\"");
    running_ = script_.nextStart >= script_.starts.size() || script_.starts[script_.nextStart];
    ++script_.nextStart;
    if (running_) script_.mostRunning = std::max(script_.mostRunning, ++script_.running);
    version_ = running_ ? "Scripted 1.0" : "";
    error_ = running_ ? "" : script_.startError;
    return running_;
  }
  bool CompileProgram(const std::string&, const std::string&, const std::string&,
                      const std::string& threadFlag) override {
    script_.calls.push_back("compile" + threadFlag);
    const std::size_t n = script_.nextCompile++;
    const bool compiled = n < script_.compiles.size() && script_.compiles[n];
    error_ = compiled ? "" : script_.compileError;
    return compiled;
  }
  bool IsRunning() override { return running_ && !script_.diesWhenIdle; }
  void StopCompiler() override {
    if (running_) script_.calls.push_back("stop"), --script_.running;
    running_ = false;
  }
  const std::string& CompilerVersion() const override { return version_; }
  const std::string& CompilerError() const override { return error_; }

 private:
  CompilerScript& script_;
  bool running_ = false;
  std::string version_;
  std::string error_;
};

// Runs `settings` with compilers that follow `script`, the console lines going to `out`.
RunResult RunScripted(const RunSettings& settings, CompilerScript& script, std::ostream& out) {
  auto makeCompiler = [&script](const RunControl&) {
    return std::make_unique<ScriptedCompiler>(script);
  };
  ConsoleListener console(settings, out);
  ReportState report;
  RunReports reports(settings, report);
  RunControl control;
  return RunTests(settings, control, reports, console, makeCompiler);
}

struct CompilerCase {
  const char* name;
  std::vector<bool> starts;
  std::string startError;
  bool ignoreErrors;
  int failures;
  std::vector<std::string> calls;
  std::vector<std::string> console;  // without the statistics line
  std::vector<bool> compiles = {};
  std::vector<std::string> files = {"t.kl"};
  bool diesWhenIdle = false;
};

TEST(RunTestsWithACompilerObject, ReportsWhatTheCompilerSays) {
  const CompilerCase cases[] = {
      {"a compile error",
       {},
       "",
       false,
       1,
       {"start \"\"", "compile", "stop"},
       {"    File : t.kl", " Compiled: (no parameters)", "    Error: Compiler Error",
        "  t.kl (2): Syntax error.", "  Assert(", "",
        "Stats: Failure after 0 successful tests in 1 files.",
        "Not tested: 2 tests (1 in a variant whose compile failed; the rest because the run "
        "stopped at the first failure; /IGNORE runs past failures).",
        "The failure is a compile error.", "Random seed: 31 (repeat this order with /SEED 31)"}},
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
       {"start \"\"", "start \"\"", "start \" /UNICODE\""},
       {"    File : t.kl", " Compiled: (no parameters)", "    Error: Compiler Error",
        "  Unknown option", "", "    File : t.kl", " Compiled: /UNICODE",
        "    Error: Compiler Error", "  Unknown option", "",
        "Stats: 2 failures, 0 successful tests in 1 files.",
        "Not tested: 2 tests (their compile failed).", "All 2 failures are compile errors.",
        "Random seed: 31 (repeat this order with /SEED 31)"},
       {},
       {"t.kl"},
       true},
      {"compilers kept from file to file, and one that failed started anew",
       {},
       "",
       true,
       4,
       {"start \"\"", "compile", "start \" /UNICODE\"", "compile", "stop", "compile",
        "start \" /UNICODE\"", "compile", "stop", "stop"},
       // A compile that succeeds writes no program here, so every launch fails.
       {"    File : t.kl",
        " Compiled: (no parameters)",
        "    Error: Cannot execute program.",
        "",
        "    File : t.kl",
        " Compiled: /UNICODE",
        "    Error: Compiler Error",
        "  t.kl (2): Syntax error.",
        "  Assert(",
        "",
        "    File : u.kl",
        " Compiled: (no parameters)",
        "    Error: Cannot execute program.",
        "",
        "    File : u.kl",
        " Compiled: /UNICODE",
        "    Error: Cannot execute program.",
        "",
        "Stats: 4 failures, 0 successful tests in 2 files.",
        "Not tested: 4 tests (1 in a variant whose compile failed; the rest because their "
        "test program did not get to them).",
        "None of the 4 failures is a test failure: 1 compile error and 3 test programs "
        "that could not be started.",
        "Random seed: 31 (repeat this order with /SEED 31)"},
       {true, false, true, true},
       {"t.kl", "u.kl"}},
  };
  for (const CompilerCase& c : cases) {
    TempDir dir;
    RunSettings settings;
    settings.BaseDirectory = dir.Path();
    settings.TemporaryDirectory = dir.MakeDirectory("tmp");
    settings.IgnoreErrors = c.ignoreErrors;
    settings.Seed = 31;
    for (const std::string& file : c.files)
      settings.InputFiles.push_back(
          dir.Write(file, "ProcedureUnit T()\n  Assert(#True)\nEndProcedureUnit\n"));
    CompilerScript script{.starts = c.starts,
                          .startError = c.startError,
                          .compiles = c.compiles,
                          .compileError = "t.kl (2): Syntax error.\r\nAssert(",
                          .diesWhenIdle = c.diesWhenIdle,
                          .calls = {}};
    std::ostringstream out;
    EXPECT_EQ(RunScripted(settings, script, out).Failures, c.failures) << c.name;
    EXPECT_EQ(script.calls, c.calls) << c.name;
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

// A file may ask for many variants (here 16, each its own option string): a run keeps no more
// than a few compilers ready, ending the one used longest ago, and still tests every variant of
// every file.
TEST(RunTestsWithACompilerObject, KeepsAtMostAFewCompilersReadyForManyVariants) {
  TempDir dir;
  RunSettings settings;
  settings.BaseDirectory = dir.Path();
  settings.TemporaryDirectory = dir.MakeDirectory("tmp");
  settings.IgnoreErrors = true;
  const std::string test =
      "VorantisOptions(SubSystem[A], SubSystem[B], SubSystem[C])\n"
      "ProcedureUnit T()\nEndProcedureUnit\n";
  for (const char* file : {"t.kl", "u.kl"}) settings.InputFiles.push_back(dir.Write(file, test));
  CompilerScript script;
  script.compiles.assign(32, true);
  std::ostringstream out;
  RunScripted(settings, script, out);
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "compile"), 32);
  EXPECT_LE(script.mostRunning, static_cast<int>(kMaxKeptCompilers));
  EXPECT_EQ(script.running, 0) << "every compiler ended with the run";
}

// A compiler whose compiles of the files in a "waits" directory never answer until its run
// control is cancelled, as a hung compiler's read ends only then; the others succeed once such
// a compile is waiting.
class WaitingCompiler : public vorantis::CompilerControl {
 public:
  WaitingCompiler(const RunControl& control, std::atomic<bool>& waiting)
      : control_(control), waiting_(waiting) {}
  bool StartCompiler(const std::string&) override { return running_ = true; }
  bool CompileProgram(const std::string&, const std::string& includeDirectory, const std::string&,
                      const std::string&) override {
    const bool waits = includeDirectory.ends_with("/waits/");
    if (waits) waiting_ = true;
    while (waits ? !control_.Cancelled() : !waiting_)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !waits;
  }
  bool IsRunning() override { return running_; }
  void StopCompiler() override { running_ = false; }
  const std::string& CompilerVersion() const override { return version_; }
  const std::string& CompilerError() const override { return error_; }

 private:
  const RunControl& control_;
  std::atomic<bool>& waiting_;
  bool running_ = false;
  std::string version_ = "Waiting 1.0";
  std::string error_;
};

// Files tested at once: when a file fails, a worker that waits for its compiler on a later file
// is stopped at once, though it raises nothing that would let it notice, and the run ends.
TEST(RunTestsWithACompilerObject, AFailureStopsAWorkerThatWaitsForItsCompiler) {
  test_support::Watchdog watchdog(300);  // a worker nobody stops would wait for ever
  TempDir dir;
  RunSettings settings;
  settings.BaseDirectory = dir.Path();
  settings.TemporaryDirectory = dir.MakeDirectory("tmp");
  settings.Jobs = 2;
  const std::string test = "ProcedureUnit T()\nEndProcedureUnit\n";
  // The first file's program is never written, so that its launch fails.
  for (const char* file : {"fails/t.kl", "waits/u.kl"})
    settings.InputFiles.push_back(dir.Write(file, test));
  std::ostringstream out;
  ConsoleListener console(settings, out);
  ReportState report;
  RunReports reports(settings, report);
  RunControl control;
  std::atomic<bool> waiting{false};
  const RunResult result =
      RunTests(settings, control, reports, console, [&waiting](const RunControl& stop) {
        return std::make_unique<WaitingCompiler>(stop, waiting);
      });
  EXPECT_EQ(result.Failures, 1);
  EXPECT_FALSE(result.Cancelled) << "the run itself was not cancelled";
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
}

}  // namespace

}  // namespace vorantis

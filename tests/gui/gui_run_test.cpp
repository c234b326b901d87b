// Whole runs in GUI mode: the real driver, the real klcompiler and real test programs,
// reported into the real progress window (offscreen). What the window shows is checked while
// the end of the run waits for Close.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/entry_point.h"
#include "progress_window.h"
#include "report/window_listener.h"
#include "start_window.h"
#include "support/temp_dir.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test.h"

namespace vorantis {
namespace {

namespace pw = progress_window;
using test_support::Requesters;

// The trailing slash lets fixture names be appended directly. BaseDirectory gets the same string,
// so logged file names come out relative, such as "passing.kl".
const std::string kFixtures = std::string(GUI_FIXTURES) + "/";

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, because the
// failed stream yields no characters.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One line of the progress log with the colour value the editor reports for it. The defaulted ==
// lets whole lines be compared and searched with std::find and std::count.
struct LogLine {
  std::string text;
  int colour;
  bool operator==(const LogLine&) const = default;
};

// Each test builds its own RunSettings aimed at the real compiler and fixtures, with a fresh
// temporary directory and a ProgressWindow on the shared toolkit. RunInWindow then drives a whole
// run into that window.
class GuiRun : public test_support::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A fatal failure in the base setup leaves the toolkit unusable, so nothing further is
    // prepared.
    if (HasFatalFailure()) return;
    settings.GuiMode = true;
    settings.CompilerPath = KLCOMPILER;
    settings.BaseDirectory = kFixtures;
    settings.TemporaryDirectory = temp.MakeDirectory("tmp");
    window = std::make_unique<ProgressWindow>(*tk);
  }

  // Fixtures are named bare and stored as full paths under kFixtures.
  void Files(std::initializer_list<const char*> names) {
    for (const char* n : names) settings.InputFiles.push_back(kFixtures + n);
  }

  // Each callback here ends the end-of-run wait itself, by clicking Abort or pressing a key. The
  // window has to close before Run can return.
  void AtTheEnd(std::function<void()> atEnd) {
    test_support::AtTheEndOfTheRun(*tk, std::move(atEnd));
  }

  // Reads the editor line by line through the toolkit. The log must be read before the window
  // closes, which is why the tests copy it inside their AtTheEnd callbacks.
  std::vector<LogLine> Log() {
    std::vector<LogLine> out;
    for (int i = 0; i < tk->CountEditorLines(pw::kLog); ++i) {
      out.push_back({tk->EditorLine(pw::kLog, i), tk->EditorLineColour(pw::kLog, i)});
    }
    return out;
  }

  bool Logged(const LogLine& line) {
    auto log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Keeps the whole RunResult for checks such as Cancelled, and returns the failure count that the
  // tests compare.
  int Run() {
    result = RunInWindow(settings, *window);
    return result.Failures;
  }

  test_support::TempDir temp;
  RunSettings settings;
  std::unique_ptr<ProgressWindow> window;
  RunResult result;
};

TEST_F(GuiRun, OneFileFoldsTheFileBarAndLogsEveryStepInItsColour) {
  Files({"passing.kl"});
  std::vector<LogLine> log;
  bool folded = false;
  int compileMax = 0, testMax = 0, testValue = 0;
  std::string status;
  AtTheEnd([&] {
    log = Log();
    // With a single input file, the file label and bar are hidden, so only the compile and test
    // bars show progress.
    folded = tk->IsGadgetHidden(pw::kFileLabel) && tk->IsGadgetHidden(pw::kFileBar);
    compileMax = tk->GetGadgetMaximum(pw::kCompileBar);
    testMax = tk->GetGadgetMaximum(pw::kTestBar);
    testValue = tk->GetGadgetState(pw::kTestBar);
    status = tk->GetGadgetText(pw::kStatusLabel);
    EXPECT_FALSE(tk->IsGadgetDisabled(pw::kViewReport));
    ClickGadget(*tk, pw::kAbort);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(folded);
  EXPECT_FALSE(tk->WindowExists(pw::kWindow)) << "Close closed the window";
  // The banner's version text varies, so only its prefix is compared. The second line is not
  // checked.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].text.rfind("Using compiler: Korvalang ", 0), 0u) << log[0].text;
  EXPECT_EQ(log[0].colour, 0x000000);
  EXPECT_EQ(log[2], (LogLine{"Preparing file: passing.kl", 0x000000}));
  EXPECT_EQ(log[3].text.rfind("Compiling with: ", 0), 0u);
  // The compile bar's maximum is the number of compiler variants, and the expected counts below
  // scale by it. With 3 variants, each test line appears 3 times in all and the stats report 6
  // successful tests.
  const int variants = compileMax;
  EXPECT_GE(variants, 1);
  EXPECT_EQ(testMax, 2);
  EXPECT_EQ(testValue, 2);
  // The status label shows the last variant and the last test when the run ends.
  EXPECT_EQ(status, "Compilation " + std::to_string(variants) + " of " + std::to_string(variants) +
                        ": Test 2 of 2");
  auto count = [&](const LogLine& line) { return std::count(log.begin(), log.end(), line); };
  // Every variant runs both tests, in whatever order its program chooses.
  for (const char* test : {"Adds()", "Talks()"}) {
    // The test order may differ between variants, so each test's count is summed over both
    // positions, and the sum must equal the number of variants.
    EXPECT_EQ(count({std::string("  Test 1 of 2: ") + test, 0x808080}) +
                  count({std::string("  Test 2 of 2: ") + test, 0x808080}),
              variants)
        << test;
  }
  EXPECT_EQ(count({"Debug: hello from Talks", 0x0000C0}), variants);
  // The log ends in an empty line that reports colour -1, and the stats line comes just before it.
  EXPECT_EQ(log.back(), (LogLine{"", -1}));
  EXPECT_EQ(
      log[log.size() - 2].text.rfind(
          "Stats: " + std::to_string(2 * variants) + " successful tests in 1 files. (0 min, ", 0),
      0u);
}

TEST_F(GuiRun, TwoFilesShowTheFileBarAndAFailureInRed) {
  Files({"passing.kl", "failing.kl"});
  // IgnoreErrors lets the run go on past the failing file to the second one. A fixed seed makes
  // the closing lines name that seed.
  settings.IgnoreErrors = true;
  settings.Seed = 42;
  bool shown = false;
  int fileBar = 0, fileMax = 0;
  std::string fileLabel;
  std::vector<LogLine> log;
  AtTheEnd([&] {
    shown = !tk->IsGadgetHidden(pw::kFileLabel) && !tk->IsGadgetHidden(pw::kFileBar);
    fileBar = tk->GetGadgetState(pw::kFileBar);
    fileMax = tk->GetGadgetMaximum(pw::kFileBar);
    fileLabel = tk->GetGadgetText(pw::kFileLabel);
    log = Log();
    PressKey(*tk, pw::kWindow, 27);  // Escape closes it too
  });
  // Run returns the failure count, so here only a positive count is required.
  EXPECT_GT(Run(), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(fileBar, 2);
  EXPECT_EQ(fileMax, 2);
  EXPECT_EQ(fileLabel, "Processing file 2 of 2");
  EXPECT_NE(std::find(log.begin(), log.end(), LogLine{"Preparing file: failing.kl", 0}), log.end());
  bool red = false;
  // 0xC00000 is the colour the window gives error lines.
  for (const LogLine& l : log) red = red || l.colour == 0xC00000;
  EXPECT_TRUE(red) << "the failure record closes with a red line";
  ASSERT_GE(log.size(), 3u);
  // With a seed, the tail is the stats line, then the seed line, then the closing empty line, so
  // the stats line sits third from the end rather than second.
  EXPECT_EQ(log[log.size() - 3].text.rfind("Stats: ", 0), 0u);
  EXPECT_NE(log[log.size() - 3].text.find(" failures, "), std::string::npos);
  EXPECT_EQ(log[log.size() - 2],
            (LogLine{"Random seed: 42 (repeat this order with /SEED 42)", 0x000000}));
}

TEST_F(GuiRun, AbortDuringALongTestKillsTheProgramAndClosesTheWindow) {
  Files({"slow.kl", "passing.kl"});
  std::chrono::steady_clock::time_point clicked;
  // The condition stays false until the window exists and the slow test's start line is logged.
  // Log reads the kLog gadget, so the window has to exist first.
  test_support::EveryTurnUntil([&] {
    if (!tk->WindowExists(pw::kWindow) || !Logged({"  Test 1 of 1: Waits()", 0x808080}))
      return false;
    // Timing starts at the click rather than at the run's start, so the compile time is not
    // counted.
    clicked = std::chrono::steady_clock::now();
    ClickGadget(*tk, pw::kAbort);
    return true;
  });
  Run();
  const auto took = std::chrono::steady_clock::now() - clicked;
  // The test would sleep a minute; returning long before shows the program was killed at once.
  EXPECT_LT(took, std::chrono::seconds(20));
  // Abort marks the result as cancelled, and an aborted run skips the wait for Close, so no
  // AtTheEnd callback is set.
  EXPECT_TRUE(result.Cancelled);
  EXPECT_FALSE(tk->WindowExists(pw::kWindow)) << "an aborted run does not wait for Close";
}

// A test still running after the slow time is a log line in the colour of the window's warnings;
// the run is aborted once it is there.
TEST_F(GuiRun, ASlowTestIsALogLine) {
  Files({"slow.kl"});
  // With a one-second threshold, the warning line shows up while Waits() is still sleeping. The
  // run is then aborted instead of waiting the test out.
  settings.SlowSeconds = 1;
  bool seen = false;
  test_support::EveryTurnUntil([&] {
    if (!tk->WindowExists(pw::kWindow) || !Logged({"  Slow: Waits() has run for 1 s", 0xC00000}))
      return false;
    seen = true;
    ClickGadget(*tk, pw::kAbort);
    return true;
  });
  Run();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(result.Cancelled);
}

// The time limit holds while the window is pumped between the reads of the pipe: the test that
// would sleep a minute fails as on the console, its closing line in red.
TEST_F(GuiRun, ATestPastTheTimeLimitFailsInTheWindow) {
  Files({"slow.kl"});
  settings.TimeoutSeconds = 3;  // room for the compile, which the limit also holds
  std::vector<LogLine> log;
  AtTheEnd([&] {
    log = Log();
    ClickGadget(*tk, pw::kAbort);
  });
  // The single test breaks the limit, which makes exactly one failure.
  EXPECT_EQ(Run(), 1);
  auto logged = [&](const LogLine& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  EXPECT_TRUE(logged({"Test: Waits()", 0x000000}));
  EXPECT_TRUE(logged({"Message: The test ran longer than 3 seconds.", 0x000000}));
  EXPECT_TRUE(logged({"  Time limit exceeded!", 0xC00000}));
}

TEST_F(GuiRun, ReportsAreViewedAndSavedFromTheFinishedRun) {
  Files({"passing.kl"});
  const std::string saved = temp.Path() + "saved";
  // The queued reply names the save target without an extension, and the file is expected at that
  // path plus ".html".
  requesters.answers.push_back({{saved}, -1, {}});
  std::string viewedContents;
  // The hook reads the viewed file at the moment it is opened, because the temporary report goes
  // away with the run. It still passes the call to requesters so that the call is recorded and
  // answered.
  tk->SetRequesterHook([&](const RequesterCall& call) {
    if (call.kind == RequesterKind::ShellOpen) viewedContents = Bytes(call.text);
    return requesters.Answer(call);
  });
  AtTheEnd([&] {
    ClickGadget(*tk, pw::kViewReport);
    ClickGadget(*tk, pw::kSaveReport);
    PressKey(*tk, pw::kWindow, 13);  // Return closes as well
  });
  EXPECT_EQ(Run(), 0);
  auto opened = requesters.Of(RequesterKind::ShellOpen);
  ASSERT_EQ(opened.size(), 1u);
  // In the run's own directory, which went with the run.
  const std::filesystem::path viewed = opened[0].text;
  EXPECT_EQ(viewed.filename(), "Vorantis_TempFile0.html");
  // The viewed file lies one directory below TemporaryDirectory. Its parent's parent is therefore
  // that setting, which keeps a trailing slash, hence the added "/".
  EXPECT_EQ(viewed.parent_path().parent_path().string() + "/", settings.TemporaryDirectory);
  // The run's own subdirectory was removed along with the run, leaving the temporary directory
  // empty.
  EXPECT_TRUE(std::filesystem::is_empty(settings.TemporaryDirectory));
  EXPECT_EQ(
      viewedContents.rfind("<HTML><HEAD><TITLE>Vorantis 1.1 - Test report</TITLE></HEAD>\r\n", 0),
      0u);
  EXPECT_NE(viewedContents.find("passing.kl"), std::string::npos);
  EXPECT_EQ(Bytes(saved + ".html"), viewedContents) << "the same document, saved with .html";
}

// The JSON stream is written beside the window as beside the console.
TEST_F(GuiRun, TheJsonStreamIsWrittenBesideTheWindow) {
  Files({"passing.kl"});
  settings.JsonFile = temp.Path() + "run.jsonl";
  AtTheEnd([&] { ClickGadget(*tk, pw::kAbort); });
  EXPECT_EQ(Run(), 0);
  const std::string stream = Bytes(settings.JsonFile);
  // The stream is one JSON object per line: a stream header first, a run_finished record carrying
  // the failure count, and a stream_ended line last.
  EXPECT_EQ(stream.rfind("{\"type\":\"stream\",\"schema\":1,", 0), 0u) << stream;
  EXPECT_NE(stream.find("{\"type\":\"run_finished\",\"failures\":0,"), std::string::npos) << stream;
  EXPECT_TRUE(stream.ends_with("{\"type\":\"stream_ended\"}\n")) << stream;
}

TEST_F(GuiRun, NoInputFilesAndAMissingCompilerAreMessageBoxes) {
  struct Case {
    std::vector<std::string> files;
    std::string compiler;
    std::string message;
  } cases[] = {
      {{}, KLCOMPILER, "No input files given.\r\nTry 'Vorantis /?' for more information"},
      {{kFixtures + "passing.kl"},
       temp.Path() + "nothing-here",
       "Cannot locate/start the Korvalang compiler.\r\nUse '/COMPILER' to specify the executable"},
  };
  for (const Case& c : cases) {
    requesters.calls.clear();
    // The settings are shared across cases, so both fields are reset on every pass.
    settings.InputFiles = c.files;
    settings.CompilerPath = c.compiler;
    EXPECT_EQ(Run(), 1);
    auto boxes = requesters.Of(RequesterKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Vorantis 1.1");
    EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << boxes[0].text;
    // Both problems are found before the first file, so the progress window never opens and the
    // message appears as a box titled with the program's name.
    EXPECT_FALSE(tk->WindowExists(pw::kWindow)) << "no progress window before the first file";
  }
}

TEST_F(GuiRun, ARunFromTheStartWindowUsesTheProgressWindowAndHandsBack) {
  const std::string sources = temp.MakeDirectory("sources");
  std::filesystem::copy_file(kFixtures + "passing.kl", sources + "passing.kl");
  // The start window is given RunInWindow as its run function, so its run takes the same path as
  // the other tests here.
  StartWindowDialog start(*tk, settings, RunInWindow);
  ASSERT_TRUE(start.Open(temp.Path() + "Vorantis.prefs"));
  tk->SetGadgetText(start_window::kCompilerField, KLCOMPILER);
  tk->SetGadgetText(start_window::kSourcesField, sources);
  // WholeDirectory makes the run take the files of the sources directory, here just the one copied
  // fixture. Afterwards BaseDirectory is that directory.
  ClickGadget(*tk, start_window::kWholeDirectory);
  bool startDisabled = false;
  std::vector<LogLine> log;
  AtTheEnd([&] {
    // The start window stays disabled while the run's window waits for Close, and is enabled again
    // once the run hands back.
    startDisabled = tk->IsWindowDisabled(start_window::kWindow);
    log = Log();
    ClickGadget(*tk, pw::kAbort);
  });
  ClickGadget(*tk, start_window::kStart);
  // Pending events, including the Start click, are handed to the dialog until none remain. By then
  // the run has finished and the progress window is gone.
  for (ToolkitEvent e = tk->PollEvent(); e.type != EventType::None; e = tk->PollEvent()) {
    start.HandleEvent(e);
  }
  EXPECT_TRUE(startDisabled);
  EXPECT_NE(std::find(log.begin(), log.end(), LogLine{"Preparing file: passing.kl", 0}), log.end());
  EXPECT_EQ(settings.BaseDirectory, sources);
  EXPECT_FALSE(tk->WindowExists(pw::kWindow));
  EXPECT_FALSE(tk->IsWindowDisabled(start_window::kWindow));
  EXPECT_TRUE(requesters.calls.empty()) << "no message box: the run went through";
}

}  // namespace
}  // namespace vorantis

// The program's GUI starts through its entry point, with the real windows (offscreen): the
// start window without arguments, "/GUI" runs, and the message boxes before a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver/entry_point.h"
#include "platform/termination.h"
#include "program_windows.h"
#include "run/version_banner.h"
#include "support/temp_dir.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test.h"

namespace vorantis {
namespace {

using test_support::Requesters;

const std::string kFixtures = std::string(GUI_FIXTURES) + "/";

class EntryPoint : public test_support::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    settings.BaseDirectory = kFixtures;
    settings.TemporaryDirectory = temp.MakeDirectory("tmp");
  }

  int Run(const std::vector<std::string>& parameters) {
    WindowsFactory windows = [this](RunSettings& s, std::string*) {
      return MakeProgramWindows(*tk, s);
    };
    return RunProgram(parameters, settings, out, errors, windows);
  }

  test_support::TempDir temp;
  RunSettings settings;
  std::ostringstream out, errors;
};

TEST_F(EntryPoint, ProblemsBeforeAGuiRunAreMessageBoxesAndExitWith1) {
  const std::string listFile = temp.Path() + "missing.txt";
  struct Case {
    std::vector<std::string> parameters;
    std::string message;  // the start of the box's text
  } cases[] = {
      {{"/GUI", "/FILES", listFile}, "Cannot read listfile:\r\n" + listFile},
      {{"/gui", "/COMPILER", KLCOMPILER},
       "No input files given.\r\nTry 'Vorantis /?' for more information"},
      {{"/GUI", "/COMPILER", temp.Path() + "none", kFixtures + "passing.kl"},
       "Cannot locate/start the Korvalang compiler.\r\nUse '/COMPILER' to specify the executable"},
  };
  for (const Case& c : cases) {
    requesters.calls.clear();
    EXPECT_EQ(Run(c.parameters), 1) << c.message;
    ASSERT_EQ(requesters.calls.size(), 1u) << c.message;
    EXPECT_EQ(requesters.calls[0].title, "Vorantis 1.1");
    EXPECT_EQ(requesters.calls[0].text.rfind(c.message, 0), 0u) << requesters.calls[0].text;
  }
  EXPECT_EQ(out.str(), "") << "the console stays silent in GUI mode";
  EXPECT_EQ(errors.str(), "");
}

TEST_F(EntryPoint, AGuiSwitchAfterAnUnreadableListFileComesTooLate) {
  const std::string listFile = temp.Path() + "missing.txt";
  EXPECT_EQ(Run({"/FILES", listFile, "/GUI"}), 1);
  EXPECT_EQ(out.str(), "Vorantis: Cannot read listfile: " + listFile + "\n");
  EXPECT_TRUE(requesters.calls.empty());
}

TEST_F(EntryPoint, AGuiRunReportsInTheProgressWindowOnlyAndExitsByItsFailures) {
  struct Case {
    const char* file;
    int exitCode;
  } cases[] = {{"passing.kl", 0}, {"failing.kl", 1}};
  for (const Case& c : cases) {
    bool waited = false;
    test_support::AtTheEndOfTheRun(*tk, [&] {
      waited = true;
      ClickGadget(*tk, progress_window::kAbort);
    });
    EXPECT_EQ(Run({"/VERBOSE", "/GUI", "/IGNORE", "/COMPILER", KLCOMPILER, kFixtures + c.file}),
              c.exitCode)
        << c.file;
    EXPECT_TRUE(waited) << c.file;
  }
  EXPECT_EQ(out.str(), "") << "Verbose has no effect in GUI mode";
  EXPECT_TRUE(requesters.calls.empty());
}

// A run stopped with Abort has not passed, whether or not it goes on to show its results.
TEST_F(EntryPoint, AGuiRunEndedByAbortExitsWith1) {
  const std::string testStart = "  Test 1 of 1: Waits()";
  for (bool ignoreErrors : {false, true}) {
    test_support::EveryTurnUntil([&] {
      namespace pw = progress_window;
      const int lines = tk->GadgetExists(pw::kLog) ? tk->CountEditorLines(pw::kLog) : 0;
      if (lines == 0 || tk->EditorLine(pw::kLog, lines - 1) != testStart) return false;
      ClickGadget(*tk, pw::kAbort);
      return true;
    });
    std::vector<std::string> parameters{"/GUI", "/COMPILER", KLCOMPILER, kFixtures + "slow.kl"};
    if (ignoreErrors) {
      parameters.push_back("/IGNORE");
      test_support::AtTheEndOfTheRun(*tk, [&] { ClickGadget(*tk, progress_window::kAbort); });
    }
    EXPECT_EQ(Run(parameters), 1) << (ignoreErrors ? "with /IGNORE" : "without /IGNORE");
  }
}

// A signal that comes while the finished run waits for Close ends the wait, and the exit code
// tells the signal.
TEST_F(EntryPoint, ATerminationSignalEndsTheWaitForClose) {
  test_support::AtTheEndOfTheRun(*tk, [] { ::raise(SIGTERM); });
  EXPECT_EQ(Run({"/GUI", "/COMPILER", KLCOMPILER, kFixtures + "passing.kl"}), 128 + SIGTERM);
  EXPECT_FALSE(tk->WindowExists(progress_window::kWindow));
  TerminationSignals forget;  // the next run starts without the signal
}

// After a run from the start window that a signal stopped, the start window ends as well, with
// the signal's exit code, instead of waiting for the user (its waits end at once then).
TEST_F(EntryPoint, AStartWindowEndsAfterARunStoppedByASignal) {
  test_support::EnvironmentVariable config("XDG_CONFIG_HOME", (temp.Path() + "config").c_str());
  {
    TerminationSignals duringTheRun;
    ::raise(SIGTERM);
  }
  EXPECT_EQ(Run({}), 128 + SIGTERM);  // would spin for ever
  TerminationSignals forget;          // the next run starts without the signal
}

TEST_F(EntryPoint, NoArgumentsOpenTheStartWindowAndQuittingSavesTheChoices) {
  test_support::EnvironmentVariable config("XDG_CONFIG_HOME", (temp.Path() + "config").c_str());
  std::string title;
  test_support::Later([&] {
    title = tk->WindowTitle(start_window::kWindow);
    ClickGadget(*tk, start_window::kQuit);
  });
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(title, VersionBanner());
  EXPECT_TRUE(settings.GuiMode);
  EXPECT_TRUE(std::filesystem::exists(temp.Path() + "config/Korvalang/Vorantis.prefs"));
}

}  // namespace
}  // namespace vorantis

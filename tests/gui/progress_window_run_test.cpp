// The progress window during and after a run: what the message log writes into it, the ways
// the user cancels, and the end of run with its report buttons. Real widgets, offscreen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "progress_window.h"
#include "report/window_listener.h"
#include "support/temp_dir.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test.h"

namespace vorantis {
namespace {

namespace pw = progress_window;
using test_support::Later;
using test_support::Requesters;

// Reads a whole file into a string. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The report of a finished run, as the window's buttons write it.
class FixedReport : public ReportWriter {
 public:
  // Writes a fixed text in binary mode and returns whether the stream is still good. A path in a
  // missing directory therefore returns false, which drives the error-box tests.
  bool WriteReport(const std::string& path) override {
    std::ofstream out(path, std::ios::binary);
    out << "<HTML>the report</HTML>";
    return static_cast<bool>(out);
  }
};

// Each test gets a window that is opened but not yet shown. The scratch base directory makes
// logged file names relative to it, and a temporary directory holds the reports. Listeners share
// the fixture's RunControl unless a test makes its own.
class ProgressWindowRun : public test_support::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    settings.BaseDirectory = scratch.Path();
    window = std::make_unique<ProgressWindow>(*tk);
    ASSERT_TRUE(window->OpenProgressWindow());
    settings.TemporaryDirectory = scratch.MakeDirectory("tmp");
  }

  std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    for (int i = 0; i < tk->CountEditorLines(pw::kLog); ++i)
      out.push_back(tk->EditorLine(pw::kLog, i));
    return out;
  }

  test_support::TempDir scratch;
  RunSettings settings;
  RunControl control;
  std::unique_ptr<ProgressWindow> window;
  FixedReport report;
};

TEST_F(ProgressWindowRun, OpensHiddenTitledAndShowsOnTheRunHeader) {
  EXPECT_FALSE(tk->IsWindowVisible(pw::kWindow));
  EXPECT_EQ(tk->WindowTitle(pw::kWindow), "Vorantis 1.1");
  WindowListener log(settings, *window, control);
  // The run header is what shows the hidden window. Its count is the number of files, which
  // becomes the file bar's maximum: 2 here.
  log.OnEvent(RunStarted{"Korvalang 6.1 (Linux - x64)", 2});
  EXPECT_TRUE(tk->IsWindowVisible(pw::kWindow));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"Using compiler: Korvalang 6.1 (Linux - x64)", ""}));
  EXPECT_EQ(tk->GetGadgetMaximum(pw::kFileBar), 2);
  // The report buttons stay disabled until the run has finished.
  EXPECT_TRUE(tk->IsGadgetDisabled(pw::kViewReport));
  EXPECT_TRUE(tk->IsGadgetDisabled(pw::kSaveReport));
}

TEST_F(ProgressWindowRun, FileProgressIsFoldedForOneFileAndCountsForTwo) {
  WindowListener log(settings, *window, control);
  log.OnEvent(RunStarted{"v", 1});
  EXPECT_TRUE(tk->IsGadgetHidden(pw::kFileLabel));
  EXPECT_TRUE(tk->IsGadgetHidden(pw::kFileBar));

  // Opening again clears the log down to a single empty line, and the same listener carries on
  // with the next run.
  window->OpenProgressWindow();  // the next run starts afresh
  EXPECT_EQ(LogLines(), (std::vector<std::string>{""})) << "a new run has an empty log";
  log.OnEvent(RunStarted{"v", 2});
  EXPECT_FALSE(tk->IsGadgetHidden(pw::kFileLabel));
  EXPECT_FALSE(tk->IsGadgetHidden(pw::kFileBar));
  const std::string base = settings.BaseDirectory;
  // FileStarted takes a zero-based index and the bar shows index plus one, so 0 shows as 1 and 1
  // shows as 2. The logged name is relative to BaseDirectory, so base + "sub/b.kl" appears as
  // "sub/b.kl".
  log.OnEvent(FileStarted{base + "a.kl", 0, 2});
  EXPECT_EQ(tk->GetGadgetState(pw::kFileBar), 1);
  log.OnEvent(FileStarted{base + "sub/b.kl", 1, 2});
  EXPECT_EQ(tk->GetGadgetState(pw::kFileBar), 2);
  EXPECT_EQ(tk->GetGadgetText(pw::kFileLabel), "Processing file 2 of 2");
  EXPECT_EQ(tk->GetGadgetText(pw::kStatusLabel), "Preparing...");
  EXPECT_EQ(LogLines().back(), "Preparing file: sub/b.kl");
}

TEST_F(ProgressWindowRun, EachLineHasItsOwnColourAndTheBarsFollowTheRun) {
  WindowListener log(settings, *window, control);
  log.OnEvent(RunStarted{"v", 1});
  log.OnEvent(FileStarted{settings.BaseDirectory + "a.kl", 0, 1});
  // The bar maximums are set on the window directly, not by the events. VariantStarted's index 1
  // of 2 then shows as compilation 2 of 2.
  window->SetBarMaximum(ProgressBar::Compilation, 2);
  log.OnEvent(VariantStarted{"(default)", 1, 2});
  EXPECT_EQ(tk->GetGadgetText(pw::kStatusLabel), "Compilation 2 of 2: Compiling...");
  EXPECT_EQ(tk->GetGadgetState(pw::kCompileBar), 2);
  EXPECT_EQ(tk->GetGadgetMaximum(pw::kCompileBar), 2);
  window->SetBarMaximum(ProgressBar::Test, 5);
  // TestStarted's test number is shown as given, so 3 of 5 stays 3, while its variant index 1
  // still shows as compilation 2.
  log.OnEvent(TestStarted{"Addition", 3, 5, 1, 2});
  EXPECT_EQ(tk->GetGadgetState(pw::kTestBar), 3);
  EXPECT_EQ(tk->GetGadgetMaximum(pw::kTestBar), 5);
  EXPECT_EQ(tk->GetGadgetText(pw::kStatusLabel), "Compilation 2 of 2: Test 3 of 5");
  // AddLogLine writes straight into the log, and each LogColour maps to its own colour value, as
  // the rows below list.
  window->AddLogLine("Assert failed", LogColour::LogError);
  window->AddLogLine("debug text", LogColour::LogDebug);
  window->AddLogLine("after", LogColour::LogNormal);
  struct Row {
    std::string text;
    int colour;
  } rows[] = {
      {"Using compiler: v", 0x000000},
      {"", -1},
      {"Preparing file: a.kl", 0x000000},
      {"Compiling with: (default)", 0x000000},
      {"  Test 3 of 5: Addition()", 0x808080},
      {"Assert failed", 0xC00000},
      {"debug text", 0x0000C0},
      {"after", 0x000000},
  };
  ASSERT_EQ(tk->CountEditorLines(pw::kLog), static_cast<int>(std::size(rows)));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    EXPECT_EQ(tk->EditorLine(pw::kLog, i), rows[i].text) << i;
    EXPECT_EQ(tk->EditorLineColour(pw::kLog, i), rows[i].colour) << i;
  }
}

// One way the user can cancel or close, applied to the toolkit. All four ways are tried both
// during a run and at its end.
struct CancelWay {
  const char* name;
  std::function<void(QtToolkit&)> act;
};

const CancelWay kCancelWays[] = {
    {"Abort button", [](QtToolkit& tk) { ClickGadget(tk, pw::kAbort); }},
    {"Return", [](QtToolkit& tk) { PressKey(tk, pw::kWindow, 13); }},
    {"Escape", [](QtToolkit& tk) { PressKey(tk, pw::kWindow, 27); }},
    {"close box", [](QtToolkit& tk) { ClickCloseBox(tk, pw::kWindow); }},
};

TEST_F(ProgressWindowRun, EveryWayToCancelStopsTheRunAndKeepsTheWindowDuringTheRun) {
  for (const CancelWay& way : kCancelWays) {
    // Each way reopens the window and gets a fresh RunControl, so a cancel from the previous way
    // cannot carry over.
    window->OpenProgressWindow();
    RunControl run;
    WindowListener log(settings, *window, run);
    log.OnEvent(RunStarted{"v", 1});
    EXPECT_FALSE(run.Cancelled()) << way.name;
    way.act(*tk);
    // The flag is checked only after Poll, which is where the listener takes up the user's action.
    log.Poll();
    EXPECT_TRUE(run.Cancelled()) << way.name;
    // During a run, cancelling leaves the window open; it closes at the end of the run.
    EXPECT_TRUE(tk->IsWindowVisible(pw::kWindow)) << way.name;
  }
}

TEST_F(ProgressWindowRun, TheEndOfRunWaitsForCloseInEveryForm) {
  for (const CancelWay& way : kCancelWays) {
    window->OpenProgressWindow();
    // A temporary listener is enough to show the window here, since no cancel state is checked.
    WindowListener(settings, *window, control).OnEvent(RunStarted{"v", 1});
    bool checked = false;
    // If FinishWindow never waited, this callback would not run and checked would stay false.
    Later([&] {
      // At the end of a run, the Abort button reads Close and both report buttons are enabled.
      EXPECT_EQ(tk->GetGadgetText(pw::kAbort), "Close");
      EXPECT_FALSE(tk->IsGadgetDisabled(pw::kViewReport));
      EXPECT_FALSE(tk->IsGadgetDisabled(pw::kSaveReport));
      checked = true;
      way.act(*tk);
    });
    // Passing true makes the window wait for the user, and each of the four ways ends that wait
    // and destroys the window.
    window->FinishWindow(report, true, settings.TemporaryDirectory);
    EXPECT_TRUE(checked) << way.name << ": the window waited";
    EXPECT_FALSE(tk->WindowExists(pw::kWindow)) << way.name;
  }
}

TEST_F(ProgressWindowRun, ARunCancelledByTheUserClosesAtOnce) {
  WindowListener(settings, *window, control).OnEvent(RunStarted{"v", 1});
  window->FinishWindow(report, false, settings.TemporaryDirectory);  // would hang if it waited
  EXPECT_FALSE(tk->WindowExists(pw::kWindow));
}

TEST_F(ProgressWindowRun, ViewReportOpensATemporaryHtmlFileDeletedWithTheWindow) {
  WindowListener(settings, *window, control).OnEvent(RunStarted{"v", 1});
  Later([&] {
    ClickGadget(*tk, pw::kViewReport);
    ClickGadget(*tk, pw::kAbort);
  });
  std::string viewed, contents;
  requesters.calls.clear();
  // The hook reads the file while it still exists, because the temporary report is deleted with
  // the window. An empty list is its answer to the shell open.
  tk->SetRequesterHook([&](const RequesterCall& call) {
    requesters.calls.push_back(call);
    viewed = call.text;
    contents = ReadFile(viewed);
    return std::vector<std::string>{};
  });
  window->FinishWindow(report, true, settings.TemporaryDirectory);
  ASSERT_EQ(requesters.calls.size(), 1u);
  EXPECT_EQ(requesters.calls[0].kind, RequesterKind::ShellOpen);
  // The first temporary report goes straight into the directory passed to FinishWindow, with index
  // 0 in its name.
  EXPECT_EQ(viewed, settings.TemporaryDirectory + "Vorantis_TempFile0.html");
  EXPECT_EQ(contents, "<HTML>the report</HTML>");
  EXPECT_FALSE(std::filesystem::exists(viewed)) << "the temporary report goes with the window";
}

TEST_F(ProgressWindowRun, ATemporaryReportThatCannotBeWrittenIsToldAndTheWindowStays) {
  WindowListener(settings, *window, control).OnEvent(RunStarted{"v", 1});
  // Changed after the listener is built, the setting reaches the window only through
  // FinishWindow's argument.
  settings.TemporaryDirectory = scratch.Path() + "missing/";
  Later([&] {
    ClickGadget(*tk, pw::kViewReport);
    // The nested step runs after the error box, so that it can confirm the window is still there
    // before closing it.
    Later([&] {
      EXPECT_TRUE(tk->WindowExists(pw::kWindow));
      ClickGadget(*tk, pw::kAbort);
    });
  });
  window->FinishWindow(report, true, settings.TemporaryDirectory);
  ASSERT_EQ(requesters.calls.size(), 1u);
  EXPECT_EQ(requesters.calls[0].kind, RequesterKind::Message);
  EXPECT_EQ(requesters.calls[0].title, "Vorantis 1.1");
  EXPECT_EQ(requesters.calls[0].text,
            "Cannot save temporary file:\r\n" + scratch.Path() + "missing/Vorantis_TempFile0.html");
}

TEST_F(ProgressWindowRun, SaveReportAddsHtmlOnlyWithoutExtensionUnderTheFirstFilter) {
  const std::string dir = scratch.Path();
  // Only a name without an extension, under the first filter, gets .html: "plain" becomes
  // plain.html. Under filter 1, "every" is written as typed, and so is any name that already has
  // an extension.
  struct Case {
    std::string answer;
    int filter;
    std::string written;  // "" when nothing is written
  } cases[] = {
      {dir + "plain", 0, dir + "plain.html"},
      {dir + "every", 1, dir + "every"},
      {dir + "page.htm", 0, dir + "page.htm"},
      {dir + "notes.txt", 1, dir + "notes.txt"},
      {"", 0, ""},  // cancelled
  };
  WindowListener(settings, *window, control).OnEvent(RunStarted{"v", 1});
  for (const Case& c : cases) {
    Requesters::Reply a;
    // A reply with no paths is how a cancelled requester answers, and then nothing is written.
    if (!c.answer.empty()) a.paths = {c.answer};
    a.selectedFilter = c.filter;
    requesters.answers.push_back(a);
  }
  Later([&] {
    // All five saves are clicked in one go, each taking the next queued reply in order.
    for (size_t i = 0; i < std::size(cases); ++i) ClickGadget(*tk, pw::kSaveReport);
    ClickGadget(*tk, pw::kAbort);
  });
  window->FinishWindow(report, true, settings.TemporaryDirectory);
  auto saves = requesters.Of(RequesterKind::SaveFile);
  ASSERT_EQ(saves.size(), std::size(cases));
  EXPECT_EQ(saves[0].title, "Choose target filename...");
  EXPECT_EQ(saves[0].text, "");
  EXPECT_EQ(saves[0].filter, "Html files (*.html)|*.html|All files (*.*)|*.*");
  EXPECT_EQ(saves[0].filterIndex, 0);
  for (const Case& c : cases) {
    if (!c.written.empty()) {
      EXPECT_EQ(ReadFile(c.written), "<HTML>the report</HTML>") << c.written;
    }
  }
  // The extension is added to the name itself, not written as a second file beside it.
  EXPECT_FALSE(std::filesystem::exists(dir + "plain")) << "the typed name itself stays unwritten";
  // No error box appears, because every save that had a path succeeded.
  EXPECT_TRUE(requesters.Of(RequesterKind::Message).empty());
}

TEST_F(ProgressWindowRun, ASavedReportThatCannotBeCreatedIsToldAndTheWindowStays) {
  const std::string target = scratch.Path() + "no/such/dir/r.html";
  // The reply names a file inside directories that do not exist, so FixedReport's stream fails to
  // open.
  requesters.answers.push_back({{target}, -1, {}});
  WindowListener(settings, *window, control).OnEvent(RunStarted{"v", 1});
  Later([&] {
    ClickGadget(*tk, pw::kSaveReport);
    Later([&] {
      EXPECT_TRUE(tk->WindowExists(pw::kWindow));
      ClickGadget(*tk, pw::kAbort);
    });
  });
  window->FinishWindow(report, true, settings.TemporaryDirectory);
  auto messages = requesters.Of(RequesterKind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Cannot save report file:\r\n" + target);
}

}  // namespace
}  // namespace vorantis

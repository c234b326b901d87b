// The start window at work on real widgets (offscreen): saved choices in and out, the option
// boxes, the directory check, the whole-directory scan with its Abort, the file requester and
// the runs started from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "compiler/compiler_discovery.h"
#include "driver/entry_point.h"
#include "run/version_banner.h"
#include "start_window.h"
#include "support/temp_dir.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test.h"

namespace vorantis {
namespace {

namespace sw = start_window;
using test_support::Later;
using test_support::Requesters;

// The message a run gives when the compiler cannot be started. The tests point at a compiler that
// does not exist, so seeing this text shows that a run began.
constexpr char kNoCompiler[] =
    "Cannot locate/start the Korvalang compiler.\r\n"
    "Use '/COMPILER' to specify the executable";

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets a scratch folder with a prefs path that does not exist yet and a source tree:
// five .kl files across nested folders, plus notes.txt, which no *.kl pattern matches.
class StartWindowRun : public test_support::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    prefs = scratch.Path() + "Vorantis.prefs";
    src = scratch.Path() + "src/";
    for (const char* f :
         {"a.kl", "b.kl", "notes.txt", "sub/c.kl", "sub/deeper/d.kl", "sub2/e.kl"}) {
      scratch.Write(std::string("src/") + f, "ProcedureUnit T()\nEndProcedureUnit\n");
    }
  }

  void Open() {
    // RunInWindow is the run the start window starts; the dialog fills settings before calling it,
    // which is what the tests inspect.
    dialog = std::make_unique<StartWindowDialog>(*tk, settings, RunInWindow);
    ASSERT_TRUE(dialog->Open(prefs));
  }

  /// Handles what the user did, as the window's own loop would.
  void Handle() {
    for (ToolkitEvent e = tk->PollEvent(); e.type != EventType::None; e = tk->PollEvent()) {
      dialog->HandleEvent(e);
    }
  }

  bool Ticked(int box) { return tk->GetGadgetState(box) != 0; }

  /// Sets the fields for a run with a compiler that does not exist, so a run that starts
  /// ends at once with the compiler message box.
  void Choose(const std::string& directory, bool whole, bool recursive) {
    tk->SetGadgetText(sw::kCompilerField, scratch.Path() + "no-compiler");
    tk->SetGadgetText(sw::kSourcesField, directory);
    if (whole != Ticked(sw::kWholeDirectory)) ClickGadget(*tk, sw::kWholeDirectory);
    Handle();
    if (recursive != Ticked(sw::kRecursive)) ClickGadget(*tk, sw::kRecursive);
    Handle();
  }

  std::vector<std::string> Src(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(src + n);
    return out;
  }

  test_support::TempDir scratch;
  RunSettings settings;
  std::unique_ptr<StartWindowDialog> dialog;
  std::string prefs, src;
};

// With no prefs file, the compiler field holds FindCompiler's result and the pattern is *.kl.
// Recursive starts disabled because Whole directory is unticked.
TEST_F(StartWindowRun, FirstStartWithoutPrefsShowsTheDefaults) {
  Open();
  EXPECT_TRUE(settings.GuiMode);
  EXPECT_EQ(tk->WindowTitle(sw::kWindow), VersionBanner());
  EXPECT_EQ(tk->GetGadgetText(sw::kCompilerField), FindCompiler());
  EXPECT_EQ(tk->GetGadgetText(sw::kSourcesField), "");
  EXPECT_EQ(tk->GetGadgetText(sw::kPatternField), "*.kl");
  for (int box : {sw::kWholeDirectory, sw::kRecursive, sw::kIgnoreErrors, sw::kHideWarnings}) {
    EXPECT_FALSE(Ticked(box)) << box;
  }
  EXPECT_TRUE(tk->IsGadgetDisabled(sw::kRecursive));
}

TEST_F(StartWindowRun, WholeDirectoryEnablesIncludeSubdirectoriesAndUntickingClearsIt) {
  Open();
  ClickGadget(*tk, sw::kWholeDirectory);
  Handle();
  EXPECT_FALSE(tk->IsGadgetDisabled(sw::kRecursive));
  ClickGadget(*tk, sw::kRecursive);
  Handle();
  EXPECT_TRUE(Ticked(sw::kRecursive));
  // Unticking Whole directory also unticks Recursive as well as disabling it.
  ClickGadget(*tk, sw::kWholeDirectory);
  Handle();
  EXPECT_FALSE(Ticked(sw::kRecursive));
  EXPECT_TRUE(tk->IsGadgetDisabled(sw::kRecursive));
}

TEST_F(StartWindowRun, QuitAndTheCloseBoxWriteBackTheFileByteForByte) {
  const std::string original =
      "\xEF\xBB\xBF\r\nCompiler = /opt/kl/klcompiler\r\nSources = /home/t\xC3\xA9sts\r\n"
      "Pattern = t_*.kl\r\nWholeDirectory = 1\r\nRecursive = 1\r\nIgnoreErrors = 0\r\n"
      "HideWarnings = 1\r\n";
  // leave is kQuit for the Quit button and 0 for the close box. Either way the file must be
  // written back byte for byte, BOM, CR LF ends and UTF-8 Sources included. The click is queued
  // with Later so that it happens while RunUntilQuit is running.
  for (int leave : {sw::kQuit, 0}) {
    scratch.Write("Vorantis.prefs", original);
    Open();
    Later([&] { leave ? ClickGadget(*tk, leave) : ClickCloseBox(*tk, sw::kWindow); });
    dialog->RunUntilQuit();
    EXPECT_EQ(Bytes(prefs), original) << (leave ? "Quit" : "close box");
    // The dialog is dropped so that the next pass opens a fresh one on the rewritten file.
    dialog.reset();
  }
}

TEST_F(StartWindowRun, FieldsAreSavedAsTheyStandUntrimmed) {
  Open();
  TypeText(*tk, sw::kSourcesField, " /dir ");
  ClickGadget(*tk, sw::kIgnoreErrors);
  Later([&] { ClickGadget(*tk, sw::kQuit); });
  dialog->RunUntilQuit();
  // Sources keeps its blanks: " /dir " follows "Sources = ", giving two blanks.
  EXPECT_EQ(Bytes(prefs), "\xEF\xBB\xBF\r\nCompiler = " + FindCompiler() +
                              "\r\nSources =  /dir \r\nPattern = *.kl\r\nWholeDirectory = 0\r\n"
                              "Recursive = 0\r\nIgnoreErrors = 1\r\nHideWarnings = 0\r\n");
}

TEST_F(StartWindowRun, AnEditedPrefsFileIsReadBack) {
  struct Case {
    std::string text;
    bool recursiveTicked, recursiveEnabled;
  } cases[] = {
      {"compiler=/x/klc.exe\nWHOLEDIRECTORY=1\nrecursive=1\n", true, true},
      {"compiler=/x/klc.exe\r\nRecursive = 1\r\n", false, false},  // no whole directory: cleared
  };
  // Recursive is shown ticked and enabled only when Whole directory is also set. Keys match in any
  // case, and LF line ends are accepted.
  for (const Case& c : cases) {
    scratch.Write("Vorantis.prefs", c.text);
    Open();
    EXPECT_EQ(tk->GetGadgetText(sw::kCompilerField), "/x/klc.exe");
    EXPECT_EQ(Ticked(sw::kRecursive), c.recursiveTicked) << c.text;
    EXPECT_EQ(!tk->IsGadgetDisabled(sw::kRecursive), c.recursiveEnabled) << c.text;
    dialog.reset();
  }
}

TEST_F(StartWindowRun, CompilerAndDirectoryButtonsAskAndACancelChangesNothing) {
  Open();
  tk->SetGadgetText(sw::kCompilerField, "/old/klcompiler");
  tk->SetGadgetText(sw::kSourcesField, "/old/src/");
  // Four answers, used in order. On the first pass the compiler and directory requesters return
  // new paths; on the second they get empty answers, which cancel, and the fields must keep the
  // new values. A chosen directory gains a final slash.
  requesters.answers = {{{"/new/klcompiler"}, -1, {}}, {{"/new/src"}, -1, {}}, {}, {}};
  for (int i = 0; i < 2; ++i) {
    ClickGadget(*tk, sw::kCompilerButton);
    ClickGadget(*tk, sw::kSourcesButton);
    Handle();
    EXPECT_EQ(tk->GetGadgetText(sw::kCompilerField), "/new/klcompiler");
    EXPECT_EQ(tk->GetGadgetText(sw::kSourcesField), "/new/src/");
  }
  auto files = requesters.Of(RequesterKind::OpenFile);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].title, "Locate klcompiler...");
  EXPECT_EQ(files[0].text, "/old/klcompiler");
  EXPECT_EQ(files[0].filter, "Korvalang compiler (klcompiler)|klcompiler|All files (*.*)|*.*");
  EXPECT_FALSE(files[0].multiple);
  auto paths = requesters.Of(RequesterKind::Path);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].title, "Choose Source directory...");
  EXPECT_EQ(paths[0].text, "/old/src/");
}

TEST_F(StartWindowRun, AnInvalidDirectoryIsToldWithItsFinalSlashAndNothingRuns) {
  Open();
  const std::string missing = scratch.Path() + "missing";
  // The blanks around the path are dropped, and the message names the path with a final slash.
  Choose("  " + missing + "  ", true, false);
  // A marker value: a refused directory must leave InputFiles as it was.
  settings.InputFiles = {"kept"};
  ClickGadget(*tk, sw::kStart);
  Handle();
  ASSERT_EQ(requesters.calls.size(), 1u);
  EXPECT_EQ(requesters.calls[0].title, "Vorantis 1.1");
  EXPECT_EQ(requesters.calls[0].text, "This is not a valid directory: \r\n" + missing + "/");
  EXPECT_EQ(settings.InputFiles, (std::vector<std::string>{"kept"}));
  EXPECT_FALSE(tk->IsWindowDisabled(sw::kWindow));
}

TEST_F(StartWindowRun, AWholeDirectoryScanRunsItsFilesDepthFirstWithTheWindowDisabled) {
  Open();
  Choose(src.substr(0, src.size() - 1), true, true);
  ClickGadget(*tk, sw::kIgnoreErrors);
  bool disabledDuringRun = false;
  // The hook records whether the window is disabled at the moment the compiler message appears,
  // which is during the run.
  tk->SetRequesterHook([&](const RequesterCall& call) {
    disabledDuringRun = tk->IsWindowDisabled(sw::kWindow);
    return requesters.Answer(call);
  });
  PressKey(*tk, sw::kWindow, 13);  // Return works like Start
  Handle();
  // Depth first: the files of a folder come before its subfolders, and subfolders go in name order
  // (sub, sub/deeper, then sub2); notes.txt does not match. BaseDirectory gets the final slash
  // that the chosen path lacked.
  EXPECT_EQ(settings.InputFiles, Src({"a.kl", "b.kl", "sub/c.kl", "sub/deeper/d.kl", "sub2/e.kl"}));
  EXPECT_EQ(settings.BaseDirectory, src);
  EXPECT_TRUE(settings.IgnoreErrors);
  EXPECT_EQ(settings.ReportFile, "");
  ASSERT_EQ(requesters.calls.size(), 1u);
  EXPECT_EQ(requesters.calls[0].text, kNoCompiler) << "the run reached the compiler";
  EXPECT_TRUE(disabledDuringRun);
  EXPECT_FALSE(tk->IsWindowDisabled(sw::kWindow));
}

TEST_F(StartWindowRun, WithoutSubdirectoriesOnlyTheTopLevelMatches) {
  Open();
  Choose(src, true, false);
  // Blanks around the pattern are dropped, so it still matches.
  tk->SetGadgetText(sw::kPatternField, " *.kl ");
  ClickGadget(*tk, sw::kStart);
  Handle();
  EXPECT_EQ(settings.InputFiles, Src({"a.kl", "b.kl"}));
}

TEST_F(StartWindowRun, AbortInTheScanningWindowAfterSomeFilesRunsNothingAndSaysNothing) {
  Open();
  Choose(src, true, true);
  std::vector<std::string> shown;
  // The callback runs on each turn of the event loop until it returns true. It records every
  // folder the scanning window shows, and clicks Abort once the scan reaches src/sub/, after the
  // two top-level files were found.
  test_support::EveryTurnUntil([&] {
    const int text = scanning_window::kDirectoryText;
    if (!tk->GadgetExists(text)) return false;
    shown.push_back(tk->GetGadgetText(text));
    if (shown.back() != src + "sub/") return false;
    ClickGadget(*tk, scanning_window::kAbort);
    return true;
  });
  ClickGadget(*tk, sw::kStart);
  Handle();
  // The files found before the abort stay in InputFiles, but no run starts and no message is
  // shown; the first folder shown is the top folder.
  EXPECT_EQ(settings.InputFiles, Src({"a.kl", "b.kl"}));
  EXPECT_TRUE(requesters.calls.empty()) << "no message, no run";
  EXPECT_FALSE(tk->GadgetExists(scanning_window::kDirectoryText)) << "scanning window closed";
  EXPECT_FALSE(tk->IsWindowDisabled(sw::kWindow));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), src);
}

TEST_F(StartWindowRun, EscapeAbortsTheScanAndAScanWithoutFilesIsTold) {
  Open();
  Choose(src, true, true);
  // Escape on Abort stops the scan on its first turn, before any file is found. Since *.none
  // matches nothing in any case, the scan ends without files and the no-files message is shown
  // instead of a run.
  test_support::EveryTurnUntil([&] {
    if (!tk->GadgetExists(scanning_window::kDirectoryText)) return false;
    PressKeyOnGadget(*tk, scanning_window::kAbort, 27);
    return true;
  });
  tk->SetGadgetText(sw::kPatternField, "*.none");
  ClickGadget(*tk, sw::kStart);
  Handle();
  EXPECT_TRUE(settings.InputFiles.empty());
  ASSERT_EQ(requesters.calls.size(), 1u);
  EXPECT_EQ(requesters.calls[0].text, "No files of specified pattern found.");
}

TEST_F(StartWindowRun, ChosenFilesRunInTheRequestersOrderAndACancelRunsNothing) {
  Open();
  Choose(src, false, false);
  tk->SetGadgetText(sw::kPatternField, "t_*.kl");
  const auto chosen = Src({"sub2/e.kl", "a.kl", "sub/c.kl"});
  // One answer picking three files out of name order, then an empty answer that cancels the second
  // Start.
  requesters.answers = {{chosen, -1, {}}, {}};
  ClickGadget(*tk, sw::kStart);
  Handle();
  auto files = requesters.Of(RequesterKind::OpenFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].title, "Choose file(s) for testing...");
  EXPECT_EQ(files[0].text, src);
  // Without Whole directory, a multi-select file requester opens at the source folder with the
  // pattern as the first filter, at index 0.
  EXPECT_EQ(files[0].filter, "Selected Pattern (t_*.kl)|t_*.kl|All files (*.*)|*.*");
  EXPECT_EQ(files[0].filterIndex, 0);
  EXPECT_TRUE(files[0].multiple);
  // The files run in the order the requester returned them, not sorted. The single message is the
  // compiler failure, which shows that the run began.
  EXPECT_EQ(settings.InputFiles, chosen);
  ASSERT_EQ(requesters.Of(RequesterKind::Message).size(), 1u) << "the run started";

  requesters.calls.clear();
  ClickGadget(*tk, sw::kStart);  // the requester is cancelled this time
  Handle();
  // A cancelled requester starts no run, so no compiler message appears.
  EXPECT_TRUE(requesters.Of(RequesterKind::Message).empty());
}

}  // namespace
}  // namespace vorantis

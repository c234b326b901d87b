/*
 * Checks the progress window's layout in two ways. On FakeToolkit, gadget natural sizes are set by
 * hand, so every rectangle can be asserted exactly. On the real Qt toolkit, through the WindowTest
 * fixture, only relations between rectangles are asserted. Both follow the same order: OpenDialog
 * builds the window from ProgressWindowDescription, the window is resized, then FitToWindow lays
 * the gadgets out again, and FoldByName hides a named group inside the current window size. The Qt
 * tests also cover first placement, the Return, Escape and click events, and the setters a run
 * uses on the window.
 */
#include <gtest/gtest.h>

#include "dialog_window.h"
#include "fake_toolkit.h"
#include "toolkit/qt_toolkit.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test.h"

namespace vorantis {
namespace {

namespace pw = progress_window;

// The stand-in's natural sizes: report buttons 80 x 24, labels 60 x 13, Abort 70 x 24.
std::unique_ptr<DialogWindow> OpenOnStandIn(FakeToolkit& tk) {
  // required is filled before OpenDialog, which reads these natural sizes while it lays the window
  // out.
  tk.required = {{pw::kSaveReport, {80, 24}},
                 {pw::kViewReport, {80, 24}},
                 {pw::kFileLabel, {60, 13}},
                 {pw::kStatusLabel, {60, 13}},
                 {pw::kAbort, {70, 24}}};
  return OpenDialog(ProgressWindowDescription(), tk, 0, nullptr);
}

TEST(ProgressWindowLayout, ExtraHeightGoesToTheLogAndAbortStaysCentred) {
  FakeToolkit tk;
  auto dialog = OpenOnStandIn(tk);
  ASSERT_TRUE(dialog);
  // 370 x 324 is the size that follows from the natural sizes above; the window opens at it and
  // its minimum is the same, so it cannot be shrunk below it.
  EXPECT_EQ(tk.windows.at(pw::kWindow).inner, (Size{370, 324}));
  EXPECT_EQ(tk.windows.at(pw::kWindow).minimum, (Size{370, 324}));
  EXPECT_FALSE(tk.windows.at(pw::kWindow).visible) << "opened invisible";
  // The resize is followed by FitToWindow, as DragTo does on a size event, to lay the gadgets out
  // for the new size.
  tk.ResizeWindow(pw::kWindow, nullptr, {600, 500});
  dialog->FitToWindow();
  // The 176 extra pixels of height (500 - 324) all go to the log, so it grows from 120 to 296 and
  // every row below it moves down by 176. Width: 600 - 2 x 10 = 580 for the log, labels and bars.
  // The report buttons end at 590 with 10 between them. Abort, 120 wide, sits at x 240, so its
  // centre is 300, and it ends at y 490, 10 above the bottom.
  struct Row {
    int gadget;
    Rect rect;
  } rows[] = {
      {pw::kSaveReport, {380, 10, 100, 24}}, {pw::kViewReport, {490, 10, 100, 24}},
      {pw::kLog, {10, 44, 580, 296}},        {pw::kFileLabel, {10, 350, 580, 13}},
      {pw::kFileBar, {10, 363, 580, 20}},    {pw::kStatusLabel, {10, 393, 580, 13}},
      {pw::kCompileBar, {10, 406, 580, 20}}, {pw::kTestBar, {10, 431, 580, 20}},
      {pw::kAbort, {240, 466, 120, 24}},
  };
  for (const Row& row : rows) EXPECT_EQ(tk.R(row.gadget), row.rect) << "gadget " << row.gadget;
}

TEST(ProgressWindowLayout, FoldingTheFileGroupGivesItsHeightToTheLog) {
  FakeToolkit tk;
  auto dialog = OpenOnStandIn(tk);
  tk.ResizeWindow(pw::kWindow, nullptr, {600, 500});
  dialog->FitToWindow();
  // Folding the file group frees 43 pixels (label 13 + bar 20 + gap 10) while the window stays 600
  // x 500. The log becomes 296 + 43 = 339 high and ends at 383, so the status label stays at 393
  // and Abort stays where it was. The minimum height falls by the same 43, from 324 to 281.
  dialog->FoldByName("fileprogress", true);
  EXPECT_EQ(tk.windows.at(pw::kWindow).inner, (Size{600, 500})) << "the window keeps its size";
  EXPECT_TRUE(tk.G(pw::kFileLabel).hidden);
  EXPECT_TRUE(tk.G(pw::kFileBar).hidden);
  EXPECT_EQ(tk.R(pw::kLog), (Rect{10, 44, 580, 339}));
  EXPECT_EQ(tk.R(pw::kStatusLabel), (Rect{10, 393, 580, 13}));
  EXPECT_EQ(tk.R(pw::kAbort), (Rect{240, 466, 120, 24}));
  EXPECT_EQ(tk.windows.at(pw::kWindow).minimum, (Size{370, 281}));
}

class ProgressWindowOnQt : public test_support::WindowTest {
 protected:
  // Opens the window on Qt, records its required size before any resize, then shows it. Later
  // checks compare against required rather than fixed numbers, since real gadget sizes depend on
  // Qt.
  void SetUp() override {
    test_support::WindowTest::SetUp();
    if (HasFatalFailure()) return;
    dialog = OpenDialog(ProgressWindowDescription(), *tk, 0, nullptr);
    ASSERT_TRUE(dialog);
    required = dialog->RequestSize();
    tk->ShowWindow(pw::kWindow, true);
  }

  /// Resizes the window as a person would and handles the size event as the window's loop does.
  void DragTo(Size inner) {
    DragWindowSize(*tk, pw::kWindow, inner);
    // Drains every queued event; only SizeWindow needs handling, and without FitToWindow the
    // gadgets would keep their old rectangles.
    for (ToolkitEvent e = tk->PollEvent(); e.type != EventType::None; e = tk->PollEvent()) {
      if (e.type == EventType::SizeWindow) dialog->FitToWindow();
    }
  }

  std::unique_ptr<DialogWindow> dialog;
  Size required;
};

TEST_F(ProgressWindowOnQt, OpensHiddenAtItsRequiredSizeCentredOnTheScreen) {
  dialog->CloseDialog(nullptr);  // the fixture showed its window; open a fresh one
  auto hidden = OpenDialog(ProgressWindowDescription(), *tk, 0, nullptr);
  EXPECT_FALSE(tk->IsWindowVisible(pw::kWindow));
  Size inner = tk->WindowInnerSize(pw::kWindow), screen = tk->ScreenSize();
  EXPECT_EQ(inner, required);
  Size frame = tk->FrameSize();
  // Centred counting the frame: (screen - inner - frame) / 2 on each axis, with integer division.
  EXPECT_EQ(tk->WindowOuterPosition(pw::kWindow),
            (Point{(screen.width - inner.width - frame.width) / 2,
                   (screen.height - inner.height - frame.height) / 2}));
  EXPECT_EQ(tk->WindowTitle(pw::kWindow), "Vorantis");
}

TEST_F(ProgressWindowOnQt, At600x500TheLogTakesAllExtraHeightAndAbortIsCentred) {
  Rect logBefore = tk->GadgetRect(pw::kLog);
  EXPECT_EQ(logBefore.height, 120);
  DragTo({600, 500});
  ASSERT_EQ(tk->WindowInnerSize(pw::kWindow), (Size{600, 500}));
  Rect log = tk->GadgetRect(pw::kLog);
  // At the required size the log is 120 high, and all the added height goes to it.
  EXPECT_EQ(log.height, 120 + 500 - required.height);
  EXPECT_EQ(log.y, logBefore.y);
  EXPECT_EQ(log.width, 580);
  for (int bar : {pw::kFileBar, pw::kCompileBar, pw::kTestBar}) {
    EXPECT_EQ(tk->GadgetRect(bar).x, 10);
    EXPECT_EQ(tk->GadgetRect(bar).width, 580) << bar;
  }
  Rect abort = tk->GadgetRect(pw::kAbort);
  // The centre is compared within one pixel, because centring an integer width in 600 can round by
  // one.
  EXPECT_NEAR(abort.x + abort.width / 2.0, 300.0, 1.0);
  EXPECT_EQ(abort.y + abort.height, 490);
  Rect view = tk->GadgetRect(pw::kViewReport), save = tk->GadgetRect(pw::kSaveReport);
  EXPECT_EQ(view.x + view.width, 590) << "report buttons at the right edge";
  EXPECT_EQ(save.x + save.width + 10, view.x);
  EXPECT_EQ(view.y, 10);
}

TEST_F(ProgressWindowOnQt, CannotBeMadeSmallerThanRequiredAndKeepsItsSizeWhenFolding) {
  // A drag below the required size is held back at the required size.
  DragTo({100, 100});
  EXPECT_EQ(tk->WindowInnerSize(pw::kWindow), required);
  DragTo({600, 500});
  int logHeight = tk->GadgetRect(pw::kLog).height;
  dialog->FoldByName(pw::kFileProgress, true);
  EXPECT_EQ(tk->WindowInnerSize(pw::kWindow), (Size{600, 500}));
  EXPECT_TRUE(tk->IsGadgetHidden(pw::kFileLabel));
  EXPECT_TRUE(tk->IsGadgetHidden(pw::kFileBar));
  EXPECT_GT(tk->GadgetRect(pw::kLog).height, logHeight);
  // Unfolding must give back the exact earlier log height at the same window size.
  dialog->FoldByName(pw::kFileProgress, false);
  EXPECT_FALSE(tk->IsGadgetHidden(pw::kFileBar));
  EXPECT_EQ(tk->GadgetRect(pw::kLog).height, logHeight);
}

TEST_F(ProgressWindowOnQt, ReturnEscapeAndAbortAllDeliverEvent20AndReportButtonsWait) {
  EXPECT_TRUE(tk->IsGadgetDisabled(pw::kViewReport));
  EXPECT_TRUE(tk->IsGadgetDisabled(pw::kSaveReport));
  // A click on a disabled report button queues no event.
  ClickGadget(*tk, pw::kViewReport);
  EXPECT_EQ(tk->PollEvent().type, EventType::None) << "disabled during the run";
  // Return (13) and Escape (27) both arrive as a Menu event carrying kAbort, while a click gives a
  // Gadget event with the same id, so the window's loop can treat all three as Abort.
  PressKey(*tk, pw::kWindow, 13);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Menu, pw::kWindow, pw::kAbort}));
  PressKey(*tk, pw::kWindow, 27);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Menu, pw::kWindow, pw::kAbort}));
  ClickGadget(*tk, pw::kAbort);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Gadget, pw::kWindow, pw::kAbort}));
}

TEST_F(ProgressWindowOnQt, WhatTheRunWritesShowsInTheWindow) {
  // These are the calls a run makes on the window, each read back through the same toolkit. Editor
  // line index 1 is the second line added, so its colour is 0xC00000.
  tk->AddColouredLine(pw::kLog, "Using compiler: klcompiler 1.0", 0x000000);
  tk->AddColouredLine(pw::kLog, "  Fail() called!", 0xC00000);
  tk->SetGadgetText(pw::kStatusLabel, "Compiling...");
  tk->SetGadgetMaximum(pw::kFileBar, 3);
  tk->SetGadgetState(pw::kFileBar, 2);
  tk->SetGadgetText(pw::kAbort, "Close");
  tk->DisableGadget(pw::kViewReport, false);
  EXPECT_EQ(tk->EditorLineColour(pw::kLog, 1), 0xC00000);
  EXPECT_EQ(tk->GetGadgetText(pw::kStatusLabel), "Compiling...");
  EXPECT_EQ(tk->GetGadgetState(pw::kFileBar), 2);
  EXPECT_EQ(tk->GetGadgetText(pw::kAbort), "Close");
  EXPECT_FALSE(tk->IsGadgetDisabled(pw::kViewReport));
  // Closing destroys the window rather than hiding it.
  dialog->CloseDialog(nullptr);
  EXPECT_FALSE(tk->WindowExists(pw::kWindow));
}

}  // namespace
}  // namespace vorantis

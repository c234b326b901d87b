// The start window and the scanning window it opens.

#include <gtest/gtest.h>

#include "dialog_window.h"
#include "fake_toolkit.h"
#include "toolkit/qt_toolkit.h"
#include "toolkit/user_actions.h"
#include "window_descriptions.h"
#include "window_test.h"

namespace vorantis {
namespace {

namespace sw = start_window;
namespace sc = scanning_window;

// Runs the layout on FakeToolkit, whose requiredByText and required maps give the size each label
// and gadget asks for, then checks every rectangle against exact numbers.
TEST(StartWindowLayout, LabelsFieldsAndButtonsLineUpInTheirColumns) {
  FakeToolkit tk;
  // Labels are keyed by their text as written, trailing spaces included; the widest, 120, fixes
  // where the field column starts: 10 + 120 + 5 = 135.
  tk.requiredByText = {{"Compiler Executable:", {120, 13}},
                       {"Sources Directory: ", {110, 13}},
                       {"Sources Pattern: ", {100, 13}}};
  // Fields ask for 150 but are laid out 200 wide, so the requested sizes act only as lower bounds
  // here.
  tk.required = {{sw::kCompilerField, {150, 22}},
                 {sw::kSourcesField, {150, 22}},
                 {sw::kPatternField, {150, 22}},
                 {sw::kCompilerButton, {30, 24}},
                 {sw::kSourcesButton, {30, 24}},
                 {sw::kWholeDirectory, {180, 18}},
                 {sw::kIgnoreErrors, {150, 18}},
                 {sw::kRecursive, {150, 18}},
                 {sw::kHideWarnings, {100, 18}},
                 {sw::kStart, {75, 24}},
                 {sw::kQuit, {75, 24}}};
  auto dialog = OpenDialog(StartWindowDescription(), tk, 0, nullptr);
  ASSERT_TRUE(dialog);
  // 390 = 10 margin + 120 label + 5 + 200 field + 5 + 40 button + 10 margin; 187 is the buttons'
  // bottom at 147 + 30 = 177, plus a 10 margin.
  EXPECT_EQ(tk.windows.at(sw::kWindow).inner, (Size{390, 187}));
  EXPECT_TRUE(tk.windows.at(sw::kWindow).visible);
  // Field rows step 27 apart (10, 37, 64: a 22-high field plus 5) and checkbox rows 23 (96, 119);
  // the pattern field also takes the button column, 135 to 380; Start and Quit split (390 - 20 -
  // 10) / 2 = 180 each, so Quit starts at 10 + 180 + 10 = 200.
  struct Row {
    int gadget;
    Rect rect;
  } rows[] = {
      {tk.NumberOf("Compiler Executable:"), {10, 12, 120, 20}},
      {sw::kCompilerField, {135, 10, 200, 22}},
      {sw::kCompilerButton, {340, 10, 40, 22}},
      {sw::kSourcesField, {135, 37, 200, 22}},
      {sw::kSourcesButton, {340, 37, 40, 22}},
      {sw::kPatternField, {135, 64, 245, 22}},
      {sw::kWholeDirectory, {10, 96, 197, 18}},
      {sw::kIgnoreErrors, {212, 96, 167, 18}},
      {sw::kRecursive, {10, 119, 197, 18}},
      {sw::kHideWarnings, {212, 119, 167, 18}},
      {sw::kStart, {10, 147, 180, 30}},
      {sw::kQuit, {200, 147, 180, 30}},
  };
  // The gadget number is streamed so a failing row names itself.
  for (const Row& row : rows) EXPECT_EQ(tk.R(row.gadget), row.rect) << "gadget " << row.gadget;
}

TEST(ScanningWindowLayout, BorderedContainerBesideTheAbortButton) {
  FakeToolkit tk;
  // Only the text and Abort sizes are given; the layout widens both, 150 to 388 and 75 to 80.
  tk.required = {{sc::kDirectoryText, {150, 13}}, {sc::kAbort, {75, 24}}};
  auto dialog = OpenDialog(ScanningWindowDescription(), tk, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_GE(dialog->WindowNumber(), 100000) << "the toolkit chose the number";
  const FakeWindow& w = tk.windows.at(dialog->WindowNumber());
  // 495 = 5 + 400 container + 5 + 80 Abort + 5, and 35 = 5 + 25 + 5.
  EXPECT_EQ(w.inner, (Size{495, 35}));
  EXPECT_EQ(w.flags, 0x10C80000) << "system menu and close box added";
  // The fake stores the text gadget's container in its list string as one leading character
  // followed by the container's number; an empty string falls back to 0.
  int container =
      tk.G(sc::kDirectoryText).list == "" ? 0 : std::stoi(tk.G(sc::kDirectoryText).list.substr(1));
  EXPECT_EQ(tk.R(container), (Rect{5, 5, 400, 25}));
  // The text starts one pixel inside the container, and 388 = 400 - 2 - 10, the same bound the Qt
  // test checks.
  EXPECT_EQ(tk.R(sc::kDirectoryText), (Rect{6, 6, 388, 13}));
  // Abort starts 5 after the container's right edge at 405 and ends 5 before 495.
  EXPECT_EQ(tk.R(sc::kAbort), (Rect{410, 5, 80, 25}));
}

using StartWindowOnQt = test_support::WindowTest;

// On the real toolkit the widgets' sizes are not set by the test, so only relations between
// rectangles and the margins are checked.
TEST_F(StartWindowOnQt, OpensVisibleWithItsColumnsAndEqualButtons) {
  auto dialog = OpenDialog(StartWindowDescription(), *tk, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(tk->IsWindowVisible(sw::kWindow));
  Size inner = tk->WindowInnerSize(sw::kWindow);
  Rect f1 = tk->GadgetRect(sw::kCompilerField), f2 = tk->GadgetRect(sw::kSourcesField);
  Rect f3 = tk->GadgetRect(sw::kPatternField), b4 = tk->GadgetRect(sw::kCompilerButton);
  // 200 is the width the fake layout gives a field; here it is only a lower bound.
  EXPECT_GE(f1.width, 200);
  EXPECT_EQ(f1.x, f2.x);
  EXPECT_EQ(f1.x, f3.x);
  EXPECT_EQ(f3.x + f3.width, b4.x + b4.width) << "the pattern spans the field and button columns";
  EXPECT_EQ(b4.x + b4.width, inner.width - 10);
  EXPECT_EQ(tk->GadgetRect(sw::kWholeDirectory).x, tk->GadgetRect(sw::kRecursive).x);
  EXPECT_EQ(tk->GadgetRect(sw::kIgnoreErrors).x, tk->GadgetRect(sw::kHideWarnings).x);
  EXPECT_EQ(tk->GadgetRect(sw::kWholeDirectory).y, tk->GadgetRect(sw::kIgnoreErrors).y);
  EXPECT_LT(tk->GadgetRect(sw::kWholeDirectory).x, tk->GadgetRect(sw::kIgnoreErrors).x);
  Rect start = tk->GadgetRect(sw::kStart), quit = tk->GadgetRect(sw::kQuit);
  EXPECT_EQ(start.width, quit.width);
  EXPECT_EQ(start.y, quit.y);
  EXPECT_EQ(start.height, 30);
  EXPECT_NEAR(quit.x + quit.width, inner.width - 10, 1) << "equal shares are truncated";
  // As in the fake layout, the buttons end 10 above the inner bottom: 147 + 30 = 187 - 10.
  EXPECT_EQ(start.y + start.height, inner.height - 10);
}

// Each action is followed by PollEvent, so events are checked one at a time in the order they were
// caused.
TEST_F(StartWindowOnQt, ReturnStartsAndClicksReachTheQueue) {
  auto dialog = OpenDialog(StartWindowDescription(), *tk, 0, nullptr);
  ASSERT_TRUE(dialog);
  // Key 13 pressed in the sources field comes back as a Menu event naming kStart rather than as a
  // keystroke.
  PressKeyOnGadget(*tk, sw::kSourcesField, 13);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Menu, sw::kWindow, sw::kStart}));
  ClickGadget(*tk, sw::kWholeDirectory);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Gadget, sw::kWindow, sw::kWholeDirectory}));
  // The click also toggled the checkbox, leaving its state at 1.
  EXPECT_EQ(tk->GetGadgetState(sw::kWholeDirectory), 1);
  // The close box gives a CloseWindow event whose gadget is 0.
  ClickCloseBox(*tk, sw::kWindow);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::CloseWindow, sw::kWindow, 0}));
}

using ScanningWindowOnQt = test_support::WindowTest;

TEST_F(ScanningWindowOnQt, OwnedByTheStartWindowAndAbortedByReturnOrEscape) {
  auto start = OpenDialog(StartWindowDescription(), *tk, 0, nullptr);
  // The scanning dialog gets the start window's number as its owner, so closing it must leave the
  // owner open.
  auto scan = OpenDialog(ScanningWindowDescription(), *tk, start->WindowNumber(), nullptr);
  ASSERT_TRUE(scan);
  int window = scan->WindowNumber();
  // The toolkit numbers the scanning window itself, so the test only requires it to differ from
  // the start window.
  EXPECT_NE(window, sw::kWindow);
  EXPECT_EQ(tk->WindowTitle(window), "Exploring filesystem, please wait...");
  EXPECT_GE(tk->GadgetRect(sc::kAbort).width, 80);
  Rect text = tk->GadgetRect(sc::kDirectoryText);
  EXPECT_GE(text.width, 400 - 2 - 10) << "inside the container, in its coordinates";
  EXPECT_LT(text.x, 10);
  // Return (13) and Escape (27) each come back as a Menu event for kAbort on the scanning window.
  for (int key : {13, 27}) {
    PressKey(*tk, window, key);
    EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Menu, window, sc::kAbort})) << key;
  }
  // The directory text can change while the window is open and reads back unaltered.
  tk->SetGadgetText(sc::kDirectoryText, "/home/user/tests/");
  EXPECT_EQ(tk->GetGadgetText(sc::kDirectoryText), "/home/user/tests/");
  // Closing the scanning dialog removes its window only.
  scan->CloseDialog(nullptr);
  EXPECT_FALSE(tk->WindowExists(window));
  EXPECT_TRUE(tk->WindowExists(sw::kWindow));
}

}  // namespace
}  // namespace vorantis

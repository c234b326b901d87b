/*
 * Exercises the toolkit's window calls through the shared fixture, which the tests expect to have
 * opened window 1 hidden, 300 by 200 inside and titled "Test". Each test checks one behaviour:
 * numbering, resizing, minimum sizes, state, gadget cleanup on close and PNG screenshots. The last
 * test needs no fixture and expects toolkit creation to fail with a message when no display is
 * set.
 */
#include <cstdlib>

#include "toolkit_fixture.h"

namespace vorantis {
namespace {

using WindowTest = ToolkitTest;

TEST_F(WindowTest, OpensHiddenByNumberAndShowsOnRequest) {
  EXPECT_EQ(window, 1);
  EXPECT_FALSE(tk->IsWindowVisible(1));
  EXPECT_EQ(tk->WindowInnerSize(1), (Size{300, 200}));
  EXPECT_EQ(tk->WindowTitle(1), "Test");
  tk->ShowWindow(1, true);
  EXPECT_TRUE(tk->IsWindowVisible(1));
  tk->SetWindowTitle(1, "Vorantis 1.1");
  EXPECT_EQ(tk->WindowTitle(1), "Vorantis 1.1");
}

TEST_F(WindowTest, ChosenNumbersDoNotCollideWithGivenOnes) {
  // Both calls ask for any free number, so each result must differ from the fixture's window 1 and
  // from the other, and closing one must leave the other.
  int a = tk->OpenWindow(kAnyNumber, {0, 0, 10, 10}, "", kFlags, 1);
  int b = tk->OpenWindow(kAnyNumber, {0, 0, 10, 10}, "", kFlags, 0);
  EXPECT_NE(a, 1);
  EXPECT_NE(a, b);
  EXPECT_TRUE(tk->WindowExists(a));
  tk->CloseWindow(a);
  EXPECT_FALSE(tk->WindowExists(a));
  EXPECT_TRUE(tk->WindowExists(b));
}

TEST_F(WindowTest, ResizeMovesTheOuterCornerOnlyWhenAsked) {
  Point at{40, 50};
  tk->ResizeWindow(1, &at, {320, 240});
  EXPECT_EQ(tk->WindowOuterPosition(1), at);
  // A null corner keeps the outer position set by the previous call, so only the inner size
  // changes.
  tk->ResizeWindow(1, nullptr, {330, 250});
  EXPECT_EQ(tk->WindowOuterPosition(1), at);
  EXPECT_EQ(tk->WindowInnerSize(1), (Size{330, 250}));
}

TEST_F(WindowTest, MinimumSizeHoldsForSizableWindowsAndFixedOnesKeepTheirSize) {
  tk->ShowWindow(1, true);
  tk->SetWindowMinimumSize(1, {250, 150});
  DragWindowSize(*tk, 1, {100, 100});
  EXPECT_EQ(tk->WindowInnerSize(1), (Size{250, 150}));

  // Only the title bar flag is given, so the window has no sizing frame: a user drag is ignored
  // while ResizeWindow still applies.
  int fixed = tk->OpenWindow(2, {0, 0, 120, 80}, "", window_flags::kTitleBar, 0);
  DragWindowSize(*tk, fixed, {300, 300});
  EXPECT_EQ(tk->WindowInnerSize(fixed), (Size{120, 80})) << "no sizing frame";
  tk->ResizeWindow(fixed, nullptr, {130, 90});
  EXPECT_EQ(tk->WindowInnerSize(fixed), (Size{130, 90})) << "the program may still resize it";
}

TEST_F(WindowTest, DisableAndMaximize) {
  tk->DisableWindow(1, true);
  EXPECT_TRUE(tk->IsWindowDisabled(1));
  tk->DisableWindow(1, false);
  EXPECT_FALSE(tk->IsWindowDisabled(1));
  tk->MaximizeWindow(1);
  EXPECT_EQ(tk->GetWindowState(1), WindowState::Maximized);
}

TEST_F(WindowTest, ClosingDestroysTheGadgets) {
  int button = Make(GadgetKind::Button, "OK", 5);
  EXPECT_TRUE(tk->GadgetExists(button));
  tk->CloseWindow(1);
  EXPECT_FALSE(tk->GadgetExists(button));
  EXPECT_EQ(tk->GadgetSize(button), (Size{})) << "operations on a gone gadget do nothing";
  // There is no expectation here; the test only requires that resizing a destroyed gadget does not
  // crash.
  tk->ResizeGadget(button, {0, 0, 5, 5});
}

TEST_F(WindowTest, ScreenshotIsAPngOfTheInnerArea) {
  Make(GadgetKind::Button, "Shot", 5);
  tk->ResizeGadget(5, {10, 10, 100, 30});
  tk->ShowWindow(1, true);
  std::string path = ::testing::TempDir() + "toolkit_shot.png";
  ASSERT_TRUE(tk->SaveScreenshot(1, path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
  std::fclose(f);
  // A PNG file starts with the byte 0x89 followed by "PNG", so bytes 1 and 2 must read 'P' and
  // 'N'.
  EXPECT_EQ(magic[1], 'P');
  EXPECT_EQ(magic[2], 'N');
  EXPECT_FALSE(tk->SaveScreenshot(99, path)) << "no such window";
}

TEST(ToolkitCreation, WithoutADisplayThereIsNoToolkitAndAClearMessage) {
  std::string saved[3];
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  // Saves and unsets each variable a Qt backend could use to find a display; the loop below
  // restores those that held a non-empty value so later tests can still reach one.
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
    unsetenv(names[i]);
  }
  std::string error;
  EXPECT_FALSE(QtToolkit::Create(&error));
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  for (int i = 0; i < 3; ++i) {
    if (!saved[i].empty()) setenv(names[i], saved[i].c_str(), 1);
  }
}

}  // namespace
}  // namespace vorantis

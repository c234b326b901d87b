/*
 * Checks OpenDialog and the DialogWindow it returns: where and how large the window opens, which
 * flags and keys reach the toolkit, how unknown kinds and lower-case values are handled, and how
 * folding by name, name lookup, fitting and closing behave. BarWindow and FoldWindow build content
 * from bars of fixed size with no margin, so every expected window size and rectangle follows from
 * those bars by arithmetic.
 */
#include <gtest/gtest.h>

#include "attributes.h"
#include "layout_fixture.h"

namespace vorantis {
namespace {

namespace wf = window_flags;

// A window of the given flags and keys around one 101 x 51 bar, margin 0.
Element BarWindow(int flags, std::vector<std::pair<std::string, std::string>> keys = {}) {
  // Bare puts the bar in window 1 with margin 0, so the window's inner size is exactly 101 x 51.
  Element window = Bare(Bar(11, 101, 51)).Flags(flags);
  for (auto& [k, v] : keys) window.Key(k, v);
  return window;
}

TEST(OpenDialog, CentresTheOuterFrameOnTheScreen) {
  // The frame adds 8 x 31 to the inner size, so centring uses 109 x 82: (1024 - 109) / 2 = 457 and
  // (768 - 82) / 2 = 343 after integer division.
  Opened o(BarWindow(0), [](FakeToolkit& tk) {
    tk.screen = {1024, 768};
    tk.frame = {8, 31};
  });
  const FakeWindow& w = o.tk.windows.at(1);
  EXPECT_EQ(w.inner, (Size{101, 51}));
  EXPECT_EQ(w.outer, (Point{(1024 - 101 - 8) / 2, (768 - 51 - 31) / 2}));
  EXPECT_EQ(w.outer, (Point{457, 343})) << "the odd pixel goes right and below";
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(o.tk.R(11), (Rect{0, 0, 101, 51}));
}

TEST(OpenDialog, PlacementDecidesPositionAndSizeOfResizableWindows) {
  // Each row: window flags, whether FORCESIZE is set, the stored placement as x, y, width, height,
  // and the expected outer position and inner size.
  struct Row {
    const char* name;
    int flags;
    bool forceSize;
    WindowPlacement placement;
    Point outer;
    Size inner;
  } rows[] = {
      {"size and position", wf::kSizingFrame, false, {5, 6, 300, 40}, {5, 6}, {300, 40}},
      {"width unknown: size ignored, position kept",
       wf::kSizingFrame,
       false,
       {5, 6, -1, 40},
       {5, 6},
       {101, 51}},
      {"position unknown: centred",
       wf::kSizingFrame,
       false,
       {-1, 6, 300, 40},
       {(1024 - 300) / 2, (768 - 40) / 2},
       {300, 40}},
      {"forced size only grows", wf::kSizingFrame, true, {5, 6, 300, 40}, {5, 6}, {300, 51}},
      {"fixed frame ignores the size", 0, false, {5, 6, 300, 40}, {5, 6}, {101, 51}},
  };
  // Centring with an unknown x uses the placement's 300 x 40: (1024 - 300) / 2 = 362 and (768 -
  // 40) / 2 = 364, as the default frame is 0 x 0. With FORCESIZE the height 40 grows to the
  // content's 51 while the width 300 stays.
  for (const Row& row : rows) {
    Element window = BarWindow(row.flags, {{"CLOSEBUTTON", "no"}});
    if (row.forceSize) window.Key("FORCESIZE", "Yes");
    // A fresh toolkit per row, with OpenDialog called directly because Opened passes no placement.
    FakeToolkit tk;
    auto dialog = OpenDialog({window, {}}, tk, 0, &row.placement);
    ASSERT_TRUE(dialog) << row.name;
    EXPECT_EQ(tk.windows.at(1).outer, row.outer) << row.name;
    EXPECT_EQ(tk.windows.at(1).inner, row.inner) << row.name;
    // The bar fills the final inner size, so layout runs after the placement is applied.
    EXPECT_EQ(tk.R(11), (Rect{0, 0, row.inner.width, row.inner.height})) << row.name;
  }
}

TEST(OpenDialog, MaximizedPlacementLaysOutAtTheMaximizedSize) {
  FakeToolkit tk;
  // The last field asks for a maximized window; its 300 x 200 is not the size the content is laid
  // out at.
  WindowPlacement placement{1, 2, 300, 200, true};
  auto dialog = OpenDialog({BarWindow(wf::kMaximizeBox), {}}, tk, 0, &placement);
  EXPECT_EQ(tk.windows.at(1).state, WindowState::Maximized);
  // MaximizeWindow makes the inner size the screen, 1024 x 768, and the bar is laid out at that
  // size.
  EXPECT_EQ(tk.R(11), (Rect{0, 0, 1024, 768}));
}

TEST(OpenDialog, WindowFlagsGainHiddenAndTheCloseButtonUnlessAskedNot) {
  // In every row 0x10000000 is added, and 0x00C80000 is added as well unless CLOSEBUTTON is "no"
  // in any case: 0 with "" becomes 0x10C80000, while 0x00C00000 with "No" becomes 0x10C00000.
  struct Row {
    int flags;
    const char* closeButton;
    int toolkitFlags;
  } rows[] = {
      {0, "", 0x10C80000},          {0, "no", 0x10000000},          {0x00C00000, "No", 0x10C00000},
      {0x00CE0000, "", 0x10CE0000}, {0x00080000, "NO", 0x10080000},
  };
  for (const Row& row : rows) {
    Opened o(BarWindow(row.flags, {{"CLOSEBUTTON", row.closeButton}}));
    EXPECT_EQ(o.tk.windows.at(1).flags, row.toolkitFlags)
        << std::hex << row.flags << row.closeButton;
  }
}

TEST(OpenDialog, InvisibleWindowIsLaidOutButStaysHidden) {
  // Keys match in any case: INVISIBLE and disabled both take effect.
  Opened o(BarWindow(0, {{"INVISIBLE", "yes"}, {"disabled", "yes"}}));
  EXPECT_FALSE(o.tk.windows.at(1).visible);
  EXPECT_TRUE(o.tk.windows.at(1).disabled);
  // The bar is still placed although the window is not shown.
  EXPECT_EQ(o.tk.R(11), (Rect{0, 0, 101, 51}));
}

TEST(OpenDialog, RegistersShortcutsAndAppliesGadgetKeys) {
  Element window = Bare(Element::Of(K::VerticalBox)
                            .Add(Element::Of(K::Button, 20, "a").Key("DISABLED", "yes"))
                            .Add(Element::Of(K::Button, 21, "b").Key("invisible", "YES"))
                            .Add(Element::Of(K::Button, -1, "c")));
  // Shortcuts are (key code, event number) pairs, registered in the given order.
  Opened o(window, [](FakeToolkit&) {}, {{13, 20}, {27, 21}});
  EXPECT_EQ(o.tk.windows.at(1).shortcuts, (std::vector<std::pair<int, int>>{{13, 20}, {27, 21}}));
  EXPECT_TRUE(o.tk.G(20).disabled);
  EXPECT_TRUE(o.tk.G(21).hidden);
  // Button c asks for no number, so the toolkit's counter, which starts at 100000, picks one;
  // NumberOf finds it by its text.
  EXPECT_GE(o.tk.NumberOf("c"), 100000) << "the toolkit chose the number";
}

TEST(OpenDialog, KindsOutsideTheTableAreSkippedWithTheirChildren) {
  // A default Element given kind 2, which no table entry covers.
  Element unknown;
  unknown.kind = 2;
  unknown.Add(Bar(12, 10, 10));
  Opened o(
      Bare(Element::Of(K::VerticalBox).Add(Bar(11, 10, 10)).Add(unknown).Add(Bar(13, 10, 10))));
  EXPECT_EQ(o.tk.gadgets.count(12), 0u);
  // Bar 13 sits at y 15, right after bar 11's 10 pixels and one gap of 5, so the skipped element
  // takes neither space nor an extra gap.
  EXPECT_EQ(o.tk.R(13), (Rect{0, 15, 10, 10}));
}

TEST(OpenDialog, AnswersNothingWhenTheRootIsNotAWindow) {
  FakeToolkit tk;
  EXPECT_EQ(OpenDialog({Element::Of(K::VerticalBox), {}}, tk, 0, nullptr), nullptr);
  EXPECT_TRUE(tk.windows.empty());
}

TEST(OpenDialog, LowerCaseValuesBehaveAsUpperCase) {
  auto build = [](bool lower) {
    // The value is kept as written for the lower-case dialog and upper-cased for the other; keys
    // stay as written in both.
    auto v = [&](const char* s) { return lower ? std::string(s) : UpperCase(s); };
    return Bare(Element::Of(K::VerticalBox)
                    .Key("expand", v("item:2"))
                    .Key("Spacing", "4")
                    .Add(Bar(11, 10, 10))
                    .Add(Element::Of(K::HorizontalBox)
                             .Key("EXPAND", v("equal"))
                             .Add(Bar(12, 1, 10))
                             .Add(Bar(13, 5, 10)))
                    .Add(Bar(14, 10, 10).Key("folded", v("yes"))))
        .Key("forcesize", v("yes"));
  };
  Opened lower(build(true)), upper(build(false));
  lower.Place(100, 200);
  upper.Place(100, 200);
  for (int g : {11, 12, 13, 14}) {
    EXPECT_EQ(lower.tk.R(g), upper.tk.R(g)) << g;
    EXPECT_EQ(lower.tk.G(g).hidden, upper.tk.G(g).hidden) << g;
  }
  EXPECT_EQ(lower.tk.R(11), (Rect{0, 0, 100, 10}));
  // In a 100 x 200 area: bar 11 takes 10, the gap 4, and the folded bar 14 nothing, so the
  // horizontal box, the second child that item:2 expands, gets 186 at y 14; EXPAND equal splits
  // 100 minus its default gap of 5 into halves, 47 for bar 12.
  EXPECT_EQ(lower.tk.R(12), (Rect{0, 14, 47, 186}));
  EXPECT_TRUE(lower.tk.G(14).hidden);
  // The minimum is 1 + 5 + 5 = 11 wide and 10 + 4 + 10 = 24 high, without the folded bar.
  EXPECT_EQ(lower.tk.windows.at(1).minimum, (Size{11, 24}));
}

// A window whose box holds bar 11, a box named "PART" with bars 12 and 13 (13 folded on its
// own), and bar 14.
Element FoldWindow(int flags, bool forceSize) {
  // The content measures 100 x 70: bars 10 + 20 + 40 high with spacing 0, while the folded bar 13
  // takes neither its 200 width nor its 30 height.
  Element window = Bare(Element::Of(K::VerticalBox)
                            .Key("SPACING", "0")
                            .Add(Bar(11, 100, 10))
                            .Add(Element::Of(K::VerticalBox)
                                     .Named("PART")
                                     .Key("SPACING", "0")
                                     .Add(Bar(12, 100, 20))
                                     .Add(Bar(13, 200, 30).Key("FOLDED", "yes")))
                            .Add(Bar(14, 100, 40)))
                       .Flags(flags);
  if (forceSize) window.Key("FORCESIZE", "yes");
  return window.Key("CLOSEBUTTON", "no");
}

TEST(FoldByName, FoldingGivesTheSpaceAwayAndUnfoldingKeepsSelfFoldedPartsHidden) {
  Opened o(FoldWindow(wf::kTitleBar, false));
  EXPECT_EQ(o.tk.windows.at(1).inner, (Size{100, 70}));
  EXPECT_TRUE(o.tk.G(13).hidden);
  // Names match in any case. The 20 pixels PART gives up are shared by bar 11 and bar 14, each
  // growing by 10.
  o.dialog->FoldByName("part", true);
  EXPECT_TRUE(o.tk.G(12).hidden);
  EXPECT_EQ(o.tk.windows.at(1).inner, (Size{100, 70})) << "a titled window keeps its size";
  EXPECT_EQ(o.tk.R(14), (Rect{0, 20, 100, 50})) << "the space goes to the others";
  o.dialog->FoldByName("Part", false);
  EXPECT_FALSE(o.tk.G(12).hidden);
  EXPECT_TRUE(o.tk.G(13).hidden) << "folded by itself, it stays hidden";
  // Unfolding gives bar 12 its 20 back, which moves bar 14 to y 30 at its own height of 40.
  EXPECT_EQ(o.tk.R(14), (Rect{0, 30, 100, 40}));
}

TEST(FoldByName, WindowSizeAfterFoldingDependsOnItsFrame) {
  // Inner size after opening, after folding PART and after unfolding it; folding frees 20 pixels,
  // so only the plain window shrinks to 100 x 50.
  struct Row {
    const char* name;
    int flags;
    bool forceSize;
    Size before, folded, unfolded;
  } rows[] = {
      {"plain window follows its content", 0, false, {100, 70}, {100, 50}, {100, 70}},
      {"sizing frame keeps its size", wf::kSizingFrame, false, {100, 70}, {100, 70}, {100, 70}},
      {"forced size never shrinks", wf::kSizingFrame, true, {100, 70}, {100, 70}, {100, 70}},
  };
  for (const Row& row : rows) {
    Opened o(FoldWindow(row.flags, row.forceSize));
    EXPECT_EQ(o.tk.windows.at(1).inner, row.before) << row.name;
    o.dialog->FoldByName("PART", true);
    EXPECT_EQ(o.tk.windows.at(1).inner, row.folded) << row.name;
    o.dialog->FoldByName("PART", false);
    EXPECT_EQ(o.tk.windows.at(1).inner, row.unfolded) << row.name;
  }
}

TEST(FoldByName, ForcedSizeGrowsWhenTheContentGrows) {
  Opened o(FoldWindow(wf::kSizingFrame, true));
  o.dialog->FoldByName("PART", true);
  // Clearing the minimum and setting a smaller inner size directly make the window smaller than
  // its content without the dialog doing it.
  o.tk.windows.at(1).minimum = {};
  const_cast<FakeWindow&>(o.tk.windows.at(1)).inner = {90, 20};
  o.dialog->Relayout();
  // With FORCESIZE, Relayout grows the window back to the content, 100 x 50, in both directions.
  EXPECT_EQ(o.tk.windows.at(1).inner, (Size{100, 50}));
}

TEST(FoldByName, UnknownNameChangesNothing) {
  Opened o(FoldWindow(0, false));
  // The resize count and an overwritten rectangle show whether any layout pass ran.
  int resizes = o.tk.windows.at(1).resizes;
  o.tk.gadgets.at(14).rect = {9, 9, 9, 9};
  o.dialog->FoldByName("NOBODY", true);
  EXPECT_EQ(o.tk.windows.at(1).resizes, resizes);
  EXPECT_EQ(o.tk.R(14), (Rect{9, 9, 9, 9}));
}

TEST(FoldByName, UnfoldingInsideAFoldedAncestorShowsNothing) {
  Element window = FoldWindow(0, false);
  // children[0] is the outer box, its children[1] is PART, and that box's children[0] is bar 12,
  // named INNER here.
  window.children[0].children[1].children[0].Named("INNER");
  Opened o(window);
  o.dialog->FoldByName("PART", true);
  o.dialog->FoldByName("INNER", true);
  o.dialog->FoldByName("INNER", false);
  // Bar 12 stays hidden because PART is still folded.
  EXPECT_TRUE(o.tk.G(12).hidden);
  o.dialog->FoldByName("PART", false);
  EXPECT_FALSE(o.tk.G(12).hidden);
}

TEST(DialogWindow, GadgetByNameMatchesInAnyCase) {
  Element window =
      Bare(Element::Of(K::VerticalBox).Add(Element::Of(K::Button, 7, "x").Named("Go")));
  // Named stores the name upper-cased.
  EXPECT_EQ(window.children[0].children[0].name, "GO") << "stored in upper case";
  Opened o(window);
  EXPECT_EQ(o.dialog->GadgetByName("go"), 7);
  // An unknown name answers 0.
  EXPECT_EQ(o.dialog->GadgetByName("gone"), 0);
}

TEST(DialogWindow, FitToWindowFollowsTheCurrentInnerSize) {
  Opened o(BarWindow(wf::kSizingFrame));
  // The inner size is set on the toolkit directly, as if the user had resized the window.
  o.tk.windows.at(1).inner = {300, 200};
  o.dialog->FitToWindow();
  EXPECT_EQ(o.tk.R(11), (Rect{0, 0, 300, 200}));
}

TEST(DialogWindow, CloseDialogStoresThePlacementUnlessMinimized) {
  struct Row {
    WindowState state;
    WindowPlacement expected;
  } rows[] = {
      {WindowState::Normal, {30, 40, 101, 51, false}},
      {WindowState::Maximized, {-1, -1, -1, -1, true}},
      {WindowState::Minimized, {-1, -1, -1, -1, false}},
  };
  for (const Row& row : rows) {
    Opened o(BarWindow(0));
    // Position 30, 40 is set directly so the stored placement can be checked against it.
    o.tk.windows.at(1).outer = {30, 40};
    o.tk.windows.at(1).state = row.state;
    WindowPlacement placement;
    // A normal window stores its outer position and inner size; a maximized one stores -1 with the
    // maximized flag set; a minimized one leaves x and width at -1, not maximized.
    o.dialog->CloseDialog(&placement);
    EXPECT_EQ(placement.x, row.expected.x);
    EXPECT_EQ(placement.width, row.expected.width);
    EXPECT_EQ(placement.maximized, row.expected.maximized);
    // Closing the window also makes the toolkit drop every gadget.
    EXPECT_TRUE(o.tk.windows.empty());
    o.dialog->CloseDialog(nullptr);  // a second close does nothing
  }
}

}  // namespace
}  // namespace vorantis

/*
 * Tests for elements that make gadgets of their own: containers, scroll areas, frames, tab panels
 * and splitters. Each tree is opened against the fake toolkit, then required sizes, placed
 * rectangles and the gadget list of each child are checked. Lists are named g plus a gadget
 * number, with t and a tab index for panel pages, or w1 for the window. Later siblings show
 * whether an element closed its lists.
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"

namespace vorantis {
namespace {

TEST(Container, BorderAndMarginsAddToTheChildSize) {
  struct Row {
    int flags;
    const char* margin;
    Size required;
    Rect child;  // placed when the container gets its required size
  } rows[] = {
      {4, "5", {312, 32}, {6, 6, 300, 20}},  {1, "0", {302, 22}, {1, 1, 300, 20}},
      {5, "0", {302, 22}, {1, 1, 300, 20}},  {0, "0", {300, 20}, {0, 0, 300, 20}},
      {4, "", {322, 42}, {11, 11, 300, 20}},
  };
  // Flags 1, 4 and 5 each add 1 on every side and 0 adds none; MARGIN 5 puts the child at 1 + 5,
  // while an empty MARGIN counts 10, giving 300 + 2 * 11 = 322.
  for (const Row& row : rows) {
    Element container = Element::Of(K::Container, 30)
                            .Flags(row.flags)
                            .Key("MARGIN", row.margin)
                            .Add(Bar(31, 300, 20));
    Opened o(Bare(container));
    EXPECT_EQ(o.dialog->RequestSize(), row.required) << "flags " << row.flags;
    EXPECT_EQ(o.tk.R(30), (Rect{0, 0, row.required.width, row.required.height}));
    EXPECT_EQ(o.tk.R(31), row.child) << "flags " << row.flags;
    EXPECT_EQ(o.tk.G(31).list, "g30") << "children live inside the container";
  }
}

TEST(Container, ClosesItsGadgetListSoLaterSiblingsLandOutside) {
  Element box = Element::Of(K::VerticalBox)
                    .Add(Element::Of(K::Container, 30).Add(Bar(31, 10, 10)))
                    .Add(Bar(32, 10, 10));
  Opened o(Bare(box));
  EXPECT_EQ(o.tk.G(32).list, "w1");
}

TEST(ScrollArea, DirectionDecidesTheRequiredSizeAndTheScrollableArea) {
  struct Row {
    const char* scrolling;
    Size required;
    Size inner;  // scrollable size when placed at 200 x 150
  } rows[] = {
      {"vertical", {50 + 20 + 22, 100}, {178, 400 + 20}},
      {"HORIZONTAL", {60, 400 + 20 + 22}, {50 + 20, 128}},
      {"", {60, 100}, {50 + 20, 400 + 20}},
  };
  // Vertical scrolling requires the bar's 50 plus a 10 margin per side plus 22, and the inner
  // width is 200 - 22; horizontal does the same down; with no SCROLLING only the MinSize is
  // required and the inner size is content plus margins both ways.
  for (const Row& row : rows) {
    Element area = Element::Of(K::ScrollArea, 40)
                       .MinSize(60, 100)
                       .Key("SCROLLING", row.scrolling)
                       .Add(Bar(41, 50, 400));
    Opened o(Bare(area));
    EXPECT_EQ(o.dialog->RequestSize(), row.required) << row.scrolling;
    o.Place(200, 150);
    EXPECT_EQ(o.tk.G(40).innerSize, row.inner) << row.scrolling;
    EXPECT_EQ(o.tk.R(41), (Rect{10, 10, row.inner.width - 20, row.inner.height - 20}))
        << row.scrolling;
  }
}

TEST(ScrollArea, InnerSizeKeysRaiseOrLeaveTheScrollableSize) {
  Element area = Element::Of(K::ScrollArea, 40)
                     .Key("INNERWIDTH", "500")
                     .Key("INNERHEIGHT", "-1")
                     .Key("STEP", "3")
                     .Add(Bar(41, 50, 40));
  Opened o(Bare(area));
  // INNERWIDTH 500 raises the scrollable width above the content's 70, and STEP goes into the
  // gadget request as given.
  o.Place(200, 150);
  EXPECT_EQ(o.tk.G(40).innerSize, (Size{500, -2})) << "-1 leaves the height alone";
  EXPECT_EQ(o.tk.G(40).request.step, 3);
}

TEST(Frame, TitleHeightIsAtLeastTenAndTheChildSitsBesideTheFrame) {
  struct Row {
    int fontTitle;
    int titleHeight;
  } rows[] = {{6, 10}, {17, 17}};
  // The title height is frameTitleHeight raised to at least 10. The frame sits at y 9 + 5 = 14 and
  // adds 4 + 5 per side across, and the title, 5 above and below the bar and 4 at the bottom down.
  // Being no list, it has bar 51 placed in window coordinates.
  for (const Row& row : rows) {
    Element frame = Element::Of(K::Frame, 50, "Group").Add(Bar(51, 100, 30));
    Element window =
        Bare(Element::Of(K::VerticalBox).Add(Element::Of(K::Spacer).MinSize(0, 9)).Add(frame));
    window.children[0].Key("EXPAND", "no");
    Opened o(window, [&](FakeToolkit& tk) { tk.frameTitleHeight = row.fontTitle; });
    Size required = o.dialog->RequestSize();
    EXPECT_EQ(required, (Size{100 + 10 + 8, 9 + 5 + 30 + 10 + row.titleHeight + 4}));
    EXPECT_EQ(o.tk.R(50), (Rect{0, 14, 118, 30 + 10 + row.titleHeight + 4}));
    EXPECT_EQ(o.tk.R(51), (Rect{4 + 5, 14 + row.titleHeight + 5, 100, 30}));
    EXPECT_EQ(o.tk.G(51).list, "w1") << "a frame is not a gadget list";
  }
}

Element TwoTabPanel() {
  return Element::Of(K::Panel, 60)
      .Add(Element::Of(K::Tab, -1, "One").Key("MARGIN", "0").Add(Bar(61, 120, 40).Named("INSIDE")))
      .Add(Element::Of(K::Tab, -1, "Two").Named("TAB2").Key("MARGIN", "0").Add(Bar(62, 80, 70)));
}

TEST(Panel, RequiresItsWidestAndTallestTabPlusTheTabRow) {
  // Widest tab 120 plus 4 across; tallest tab 70 plus the 20 tab row plus 2 down.
  Opened o(Bare(TwoTabPanel()), [](FakeToolkit& tk) { tk.tabRowHeight = 20; });
  EXPECT_EQ(o.dialog->RequestSize(), (Size{124, 92}));
  EXPECT_EQ(o.tk.G(60).tabs, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(o.tk.G(61).list, "g60t0");
  EXPECT_EQ(o.tk.G(62).list, "g60t1");
  EXPECT_EQ(o.tk.R(61), (Rect{0, 0, 120, 70})) << "placed in the page's own coordinates";
}

TEST(Panel, NamesInsideAPanelAreNotFound) {
  Opened o(Bare(Element::Of(K::VerticalBox).Add(TwoTabPanel()).Add(Bar(63, 5, 5))));
  // Neither a gadget nor a tab inside a panel is found by name, so FoldByName leaves bar 61 shown.
  EXPECT_EQ(o.dialog->GadgetByName("inside"), 0);
  EXPECT_EQ(o.dialog->GadgetByName("TAB2"), 0);
  o.dialog->FoldByName("INSIDE", true);
  EXPECT_FALSE(o.tk.G(61).hidden);
  EXPECT_EQ(o.tk.G(63).list, "w1") << "the panel closed its list";
}

TEST(Panel, NestedPanelsTakeTheirOwnTabs) {
  Element inner = Element::Of(K::Panel, 70)
                      .Add(Element::Of(K::Tab, -1, "Inner A").Add(Bar(71, 10, 10)))
                      .Add(Element::Of(K::Tab, -1, "Inner B").Add(Bar(72, 10, 10)));
  Element outer = Element::Of(K::Panel, 60)
                      .Add(Element::Of(K::Tab, -1, "Outer 1").Add(inner))
                      .Add(Element::Of(K::Tab, -1, "Outer 2").Add(Bar(61, 10, 10)));
  // The inner panel sits on the first outer page; once its lists close, the second outer tab opens
  // g60t1.
  Opened o(Bare(outer));
  EXPECT_EQ(o.tk.G(60).tabs, (std::vector<std::string>{"Outer 1", "Outer 2"}));
  EXPECT_EQ(o.tk.G(70).tabs, (std::vector<std::string>{"Inner A", "Inner B"}));
  EXPECT_EQ(o.tk.G(70).list, "g60t0");
  EXPECT_EQ(o.tk.G(72).list, "g70t1");
  EXPECT_EQ(o.tk.G(61).list, "g60t1");
}

Element Splitter(int flags, std::vector<std::pair<std::string, std::string>> keys = {}) {
  Element splitter =
      Element::Of(K::Splitter, 70).Flags(flags).Add(Bar(71, 100, 30)).Add(Bar(72, 150, 20));
  for (auto& [k, v] : keys) splitter.Key(k, v);
  return splitter;
}

TEST(Splitter, RequiredSizeAndPaneMinimumsFollowTheContent) {
  struct Row {
    int flags;
    std::vector<std::pair<std::string, std::string>> keys;
    Size required;
    int firstMin, secondMin;
  } rows[] = {
      {1, {}, {254, 30}, 100, 150},
      {3, {}, {257, 30}, 100, 150},
      {0, {}, {150, 54}, 30, 20},
      {1, {{"FIRSTMIN", "request"}, {"SECONDMIN", "none"}}, {254, 30}, 100, 0},
  };
  // Flags 1 and 3 put the panes side by side, 100 + 150 plus 4, or 7 with flags 3, with minimums
  // from the widths; flags 0 stacks them, 30 + 20 + 4, with minimums from the heights. FIRSTMIN
  // request keeps the content size and SECONDMIN none gives 0.
  for (const Row& row : rows) {
    Opened o(Bare(Splitter(row.flags, row.keys)));
    EXPECT_EQ(o.dialog->RequestSize(), row.required) << row.flags;
    EXPECT_EQ(o.tk.G(70).paneMinimum[0], row.firstMin);
    EXPECT_EQ(o.tk.G(70).paneMinimum[1], row.secondMin);
  }
}

TEST(Splitter, PaneChildrenFollowTheirPaneContainers) {
  Opened o(Bare(Element::Of(K::VerticalBox).Add(Splitter(1)).Add(Bar(73, 5, 5))));
  // The request names both pane gadgets; children are placed in pane coordinates and follow a pane
  // that the fake resizes.
  int first = o.tk.G(70).request.firstPane;
  int second = o.tk.G(70).request.secondPane;
  EXPECT_EQ(o.tk.G(71).list, FakeToolkit::ListName('g', first));
  EXPECT_EQ(o.tk.G(72).list, FakeToolkit::ListName('g', second));
  EXPECT_EQ(o.tk.G(73).list, "w1");
  EXPECT_EQ(o.tk.R(72), (Rect{0, 0, o.tk.R(second).width, o.tk.R(second).height}));
  o.tk.ResizeGadget(first, {0, 0, 140, 30});  // the user drags the separator
  EXPECT_EQ(o.tk.R(71), (Rect{0, 0, 140, 30}));
}

TEST(Splitter, WithOneChildStillClosesItsPaneLists) {
  Element splitter = Element::Of(K::Splitter, 70).Flags(1).Add(Bar(71, 100, 30));
  Opened o(Bare(Element::Of(K::VerticalBox).Add(splitter).Add(Bar(73, 5, 5))));
  EXPECT_EQ(o.tk.G(73).list, "w1");
  // The missing second pane adds 0 beside the 4.
  EXPECT_EQ(o.dialog->RequestSize().width, 100 + 0 + 4);
}

TEST(Splitter, FoldHidesOnlyTheSplitterGadget) {
  Element window = Bare(Element::Of(K::VerticalBox).Add(Splitter(1).Named("SPLIT")));
  Opened o(window);
  o.dialog->FoldByName("split", true);
  EXPECT_TRUE(o.tk.G(70).hidden);
  EXPECT_FALSE(o.tk.G(71).hidden);
  // Unlike names inside a panel, the splitter's own name is found.
  EXPECT_EQ(o.dialog->GadgetByName("split"), 70);
}

}  // namespace
}  // namespace vorantis

/*
 * Layout tests that build element trees with the fixture's helpers, place them through Opened and
 * compare the rectangles the fake toolkit records for each gadget number. Boxes share their main
 * axis by EXPAND mode and count spacing only between visible children. Grids fill COLUMNS cells
 * per row, honour spans and share extra room by COLEXPAND and ROWEXPAND. Single-child boxes place
 * their child by MARGIN, expansion limits and ALIGN. Boxes and spacers have no gadget and only
 * move their children.
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"

namespace vorantis {
namespace {

// A vertical box of bars 11, 12, 13 with heights 20, 30, 20 and spacing 10.
Element ThreeBarBox(std::vector<std::pair<std::string, std::string>> keys) {
  Element box = Element::Of(K::VerticalBox).Key("SPACING", "10");
  for (auto& [k, v] : keys) box.Key(k, v);
  return box.Add(Bar(11, 50, 20)).Add(Bar(12, 50, 30).Named("MID")).Add(Bar(13, 50, 20));
}

TEST(BoxLayout, SharesTheMainAxisByExpandMode) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;
    int given;
    // The natural total is 20 + 30 + 20 plus two spacings of 10, that is 90, so at 120 there are
    // 30 over: they go to the middle bar, are split 10 each, or shift the bars by 15 or 30.
    std::array<int, 3> y, h;
  } rows[] = {
      {"item:2 takes all extra", {{"EXPAND", "item:2"}}, 120, {0, 30, 100}, {20, 60, 20}},
      {"none, centred", {{"EXPAND", "no"}, {"ALIGN", "center"}}, 120, {15, 45, 85}, {20, 30, 20}},
      {"none, at the end",
       {{"EXPAND", "NO"}, {"ALIGN", "bottom"}},
       120,
       {30, 60, 100},
       {20, 30, 20}},
      {"none, at the start", {{"EXPAND", "no"}}, 120, {0, 30, 70}, {20, 30, 20}},
      {"all share equally", {}, 120, {0, 40, 90}, {30, 40, 30}},
      {"too small shrinks in proportion", {{"EXPAND", "item:2"}}, 45, {0, 20, 45}, {10, 15, 10}},
      {"equal ignores natural sizes", {{"EXPAND", "equal"}}, 110, {0, 40, 80}, {30, 30, 30}},
      {"exact size", {}, 90, {0, 30, 70}, {20, 30, 20}},
  };
  for (const Row& row : rows) {
    Opened o(Bare(ThreeBarBox(row.keys)));
    // At 45, below the natural 90, each height is scaled by 45/90 while the spacing stays 10,
    // giving 10, 15, 10 at y 0, 20, 45; EXPAND equal at 110 gives each (110 - 20) / 3 = 30.
    o.Place(50, row.given);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(o.tk.R(11 + i), (Rect{0, row.y[i], 50, row.h[i]})) << row.name << " child " << i;
    }
  }
}

TEST(BoxLayout, EqualHorizontalButtonsIgnoreTheirNaturalWidths) {
  Element box = Element::Of(K::HorizontalBox)
                    .Key("SPACING", "10")
                    .Key("EXPAND", "equal")
                    .Add(Element::Of(K::Button, 10, "Start"))
                    .Add(Element::Of(K::Button, 11, "Quit"));
  // tk.required sets the natural sizes the fake reports for buttons 10 and 11, yet EXPAND equal
  // gives each (210 - 10) / 2 = 100.
  Opened o(Bare(box), [](FakeToolkit& tk) { tk.required = {{10, {60, 25}}, {11, {45, 25}}}; });
  o.Place(210, 30);
  EXPECT_EQ(o.tk.R(10), (Rect{0, 0, 100, 30}));
  EXPECT_EQ(o.tk.R(11), (Rect{110, 0, 100, 30}));
}

TEST(BoxLayout, RequiredSizeCountsSpacingOnlyBetweenVisibleChildren) {
  Opened o(Bare(ThreeBarBox({}).Key("EXPAND", "no")));
  EXPECT_EQ(o.dialog->RequestSize(), (Size{50, 90}));
  // Folding the middle bar, named here in another case, drops its 30 and one spacing: 20 + 10 + 20
  // = 50, with bar 13 at y 30.
  o.dialog->FoldByName("mid", true);
  EXPECT_EQ(o.dialog->RequestSize(), (Size{50, 50})) << "one spacing goes with the folded child";
  o.Place(50, 50);
  EXPECT_EQ(o.tk.R(13), (Rect{0, 30, 50, 20}));
  EXPECT_TRUE(o.tk.G(12).hidden);
}

TEST(BoxLayout, AllChildrenFoldedAnswersTheRecordSizeAndPlacesNothing) {
  Element box = Element::Of(K::HorizontalBox)
                    .MinSize(33, 44)
                    .Add(Bar(11, 50, 20).Key("FOLDED", "yes"))
                    .Add(Bar(12, 50, 20).Key("folded", "YES"));
  Opened o(Bare(box));
  EXPECT_EQ(o.dialog->RequestSize(), (Size{33, 44}));
  // A marker rectangle that is still there after Place shows that nothing was placed.
  o.tk.gadgets.at(11).rect = {1, 2, 3, 4};
  o.Place(300, 300);
  EXPECT_EQ(o.tk.R(11), (Rect{1, 2, 3, 4}));
}

TEST(BoxLayout, ObjectsWithoutGadgetsOffsetTheirChildrenByTheirOwnPosition) {
  Element outer = Element::Of(K::VerticalBox)
                      .Key("SPACING", "0")
                      .Key("EXPAND", "no")
                      .Add(Element::Of(K::Spacer).MinSize(0, 7))
                      .Add(Element::Of(K::HorizontalBox)
                               .Key("SPACING", "3")
                               .Key("EXPAND", "no")
                               .Add(Element::Of(K::Spacer).MinSize(9, 0))
                               .Add(Bar(20, 10, 10)));
  // Bar 20 lands at the window margin 4 plus the spacer's 9 and the inner spacing 3 across, and at
  // 4 plus the 7-high spacer down, since the outer spacing is 0.
  Opened o(Element::Of(K::Window, 1).Key("MARGIN", "4").Add(outer));
  o.Place(100, 100);
  EXPECT_EQ(o.tk.R(20).x, 4 + 9 + 3);
  EXPECT_EQ(o.tk.R(20).y, 4 + 7);
}

TEST(OverlayBox, GivesEveryChildTheSameAreaAndRequiresTheLargest) {
  Element overlay =
      Element::Of(K::OverlayBox).Add(Bar(11, 30, 80)).Add(Bar(12, 60, 10).Key("FOLDED", "yes"));
  Opened o(Bare(overlay));
  EXPECT_EQ(o.dialog->RequestSize(), (Size{30, 80}));
  o.Place(90, 90);
  EXPECT_EQ(o.tk.R(11), (Rect{0, 0, 90, 90}));
  EXPECT_EQ(o.tk.R(12), (Rect{0, 0, 90, 90})) << "folded children are placed too";
}

// A 3-column grid: bars 11..13 in row 0 (widths 10, 20, 30), bar 14 in row 1, and `last` after.
Element ThreeColumnGrid(Element last, std::vector<std::pair<std::string, std::string>> keys = {}) {
  // Children fill cells left to right, so `last` sits in row 1, column index 1; the widths plus
  // two default spacings of 5 come to 70.
  Element grid = Element::Of(K::Grid).Key("COLUMNS", "3");
  for (auto& [k, v] : keys) grid.Key(k, v);
  grid.Add(Bar(11, 10, 5)).Add(Bar(12, 20, 5)).Add(Bar(13, 30, 5)).Add(Bar(14, 10, 8));
  return grid.Add(std::move(last));
}

TEST(GridLayout, ColumnSpansCoverCellsAndAreCutAtTheLastColumn) {
  for (const char* span : {"2", "5"}) {
    // Bar 15 covers the last two columns, at x 10 + 5 with width 20 + 5 + 30 = 55, and a span of 5
    // is cut to the same two; bar 16 opens a row at y 5 + 5 + 8 + 5 = 23.
    Opened o(Bare(ThreeColumnGrid(Bar(15, 10, 6).Key("COLSPAN", span)).Add(Bar(16, 10, 7))));
    o.Place(70, 100);
    EXPECT_EQ(o.tk.R(15), (Rect{15, 10, 55, 8})) << "span " << span << ": columns 2 and 3";
    EXPECT_EQ(o.tk.R(16), (Rect{0, 23, 10, 7})) << "span " << span << ": next row";
  }
}

TEST(GridLayout, RowSpansCoverCellsOfTheRowsBelow) {
  Element grid = Element::Of(K::Grid)
                     .Key("COLUMNS", "2")
                     .Key("ROWSPACING", "1")
                     .Add(Bar(11, 10, 10).Key("ROWSPAN", "2"))
                     .Add(Bar(12, 10, 10))
                     .Add(Bar(13, 10, 10));
  Opened o(Bare(grid));
  // Columns 10 + 5 + 10 and rows 10 + 1 + 10 fill 25 x 21 exactly, so bar 11 covers both rows and
  // the spacing, 21 high.
  o.Place(25, 21);
  EXPECT_EQ(o.tk.R(11), (Rect{0, 0, 10, 21}));
  EXPECT_EQ(o.tk.R(13), (Rect{15, 11, 10, 10})) << "skips the covered cell of column 1";
}

TEST(GridLayout, ColumnExpansionSharesExtraWidthByMode) {
  struct Row {
    const char* mode;
    int given;  // the columns' total is 10 + 20 + 30 + 2 * 5 = 70
    std::array<int, 3> x, w;
  } rows[] = {
      {"item:2", 100, {0, 15, 70}, {10, 50, 30}},
      {"", 85, {0, 20, 50}, {15, 25, 35}},
      {"no", 85, {0, 15, 40}, {10, 20, 30}},
      {"equal", 85, {0, 30, 60}, {25, 25, 25}},
  };
  // At 100 column 2 takes all 30 over; an empty mode spreads 85 - 70 = 15 as 5 per column; equal
  // gives each (85 - 10) / 3 = 25.
  for (const Row& row : rows) {
    Opened o(Bare(ThreeColumnGrid(Bar(15, 1, 1), {{"COLEXPAND", row.mode}})));
    o.Place(row.given, 50);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(o.tk.R(11 + c).x, row.x[c]) << row.mode << " column " << c;
      EXPECT_EQ(o.tk.R(11 + c).width, row.w[c]) << row.mode << " column " << c;
    }
  }
}

TEST(GridLayout, RowsKeepTheirHeightsUnlessRowExpandAsks) {
  struct Row {
    const char* mode;
    int firstHeight, secondY;
  } rows[] = {{"", 5, 10}, {"yes", 17, 22}, {"item:2", 5, 10}, {"equal", 19, 24}};
  // Unlike COLEXPAND, an empty ROWEXPAND keeps rows 5 and 8; yes gives the first row 12 of the 25;
  // item:2 gives it to the second row; equal makes both (43 - 5) / 2 = 19.
  for (const Row& row : rows) {
    Opened o(Bare(ThreeColumnGrid(Bar(15, 1, 1), {{"ROWEXPAND", row.mode}})));
    o.Place(70, 43);  // rows 5 and 8 plus spacing 5: 18, so 25 more
    EXPECT_EQ(o.tk.R(11).height, row.firstHeight) << row.mode;
    EXPECT_EQ(o.tk.R(14).y, row.secondY) << row.mode;
  }
}

TEST(GridLayout, ShrinksColumnsInProportionWhenTooNarrow) {
  Opened o(Bare(ThreeColumnGrid(Bar(15, 1, 1))));
  // At half the natural 70 the widths become 5, 10, 15 while the spacing stays 5, putting columns
  // at 5 + 5 and 10 + 10 + 5.
  o.Place(35, 50);
  EXPECT_EQ(o.tk.R(12), (Rect{10, 0, 10, 5}));  // 35 * 20 / 70
  EXPECT_EQ(o.tk.R(13), (Rect{25, 0, 15, 5}));
}

TEST(GridLayout, SpanningChildWiderThanItsColumnsWidensThemByMode) {
  struct Row {
    const char* mode;
    std::array<int, 3> widths, placed;  // columns 2 and 3 hold 55 with their spacing; 85 needed
  } rows[] = {
      {"", {10, 35, 45}, {10, 35, 45}},       {"no", {10, 20, 60}, {10, 20, 60}},
      {"item:2", {10, 50, 30}, {10, 50, 30}}, {"item:1", {10, 20, 60}, {10, 20, 60}},
      {"equal", {10, 40, 40}, {30, 30, 30}},
  };
  // The 30 missing is split 15 and 15 under an empty mode and goes to the last spanned column
  // under no; item:1 names a column outside the span and ends like no. Under equal the spanned
  // columns are requested at 40, yet placing 100 gives each column (100 - 10) / 3 = 30.
  for (const Row& row : rows) {
    Opened o(Bare(ThreeColumnGrid(Bar(15, 85, 1).Key("COLSPAN", "2"), {{"COLEXPAND", row.mode}})));
    Size total = o.dialog->RequestSize();
    EXPECT_EQ(total.width, row.widths[0] + row.widths[1] + row.widths[2] + 10) << row.mode;
    o.Place(total.width, total.height);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(o.tk.R(11 + c).width, row.placed[c]) << row.mode << c;
  }
}

TEST(GridLayout, NeverShrinksWhenItsContentShrinks) {
  Element grid = Element::Of(K::Grid)
                     .Key("COLUMNS", "1")
                     .Add(Element::Of(K::Button, 11, "Wide"))
                     .Add(Bar(12, 10, 10));
  // The button first needs 80 x 20, so the answer is 80 x (20 + 5 + 10); it stays so after the
  // fake lowers the need to 30 x 10.
  Opened o(Bare(grid), [](FakeToolkit& tk) { tk.required[11] = {80, 20}; });
  EXPECT_EQ(o.dialog->RequestSize(), (Size{80, 35}));
  o.tk.required[11] = {30, 10};
  EXPECT_EQ(o.dialog->RequestSize(), (Size{80, 35}));
}

TEST(GridLayout, EmptyGridAnswersItsRecordSize) {
  Opened o(Bare(Element::Of(K::Grid).MinSize(12, 34)));
  EXPECT_EQ(o.dialog->RequestSize(), (Size{12, 34}));
  o.Place(100, 100);  // places nothing, must not fail
}

TEST(SingleChildPlacement, MarginValuesSetTheFourSides) {
  struct Row {
    const char* margin;
    Rect child;  // of a 10x10 bar in a 100x100 area, expanding both ways
  } rows[] = {
      {"10", {10, 10, 80, 80}},
      {"vertical:3", {0, 3, 100, 94}},
      {"LEFT:12", {12, 0, 88, 100}},
      {"top:4,horizontal:8", {8, 4, 84, 96}},
      {"TOP:4 BOTTOM:6 LEFT:1 RIGHT:2", {1, 4, 97, 90}},
      {"top:x", {0, 0, 100, 100}},
      {"", {0, 0, 100, 100}},
  };
  // MARGIN is one number for all sides or side:value words, where vertical and horizontal set two
  // sides, split by spaces or commas; top:x or an empty value gives 0.
  for (const Row& row : rows) {
    Opened o(Bare(Element::Of(K::SingleBox).Key("MARGIN", row.margin).Add(Bar(11, 10, 10))));
    o.Place(100, 100);
    EXPECT_EQ(o.tk.R(11), row.child) << '"' << row.margin << '"';
  }
}

TEST(SingleChildPlacement, ExpansionLimitsAndAlignment) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> keys;
    Rect child;  // of a 60x20 bar in a 300x100 area
  } rows[] = {
      {{{"EXPAND", "no"}, {"ALIGN", "center"}}, {120, 40, 60, 20}},
      {{{"EXPANDWIDTH", "100"}}, {0, 0, 100, 100}},
      {{{"EXPANDWIDTH", "40"}}, {0, 0, 60, 100}},
      {{{"EXPAND", "vertical"}, {"ALIGN", "right"}}, {240, 0, 60, 100}},
      {{{"EXPAND", "horizontal"}, {"ALIGN", "bottom center"}}, {0, 80, 300, 20}},
      {{{"EXPAND", "no"}, {"ALIGN", "top right center"}}, {240, 0, 60, 20}},
      {{{"EXPAND", "no"}, {"ALIGN", "TOP BOTTOM LEFT RIGHT"}}, {240, 80, 60, 20}},
      {{{"EXPANDHEIGHT", "30"}, {"ALIGN", "center"}}, {0, 35, 300, 30}},
  };
  // EXPANDWIDTH and EXPANDHEIGHT cap growth but never go below the natural 60 x 20; a named side
  // beats center, and with both sides named the bar goes to 300 - 60, 100 - 20.
  for (const Row& row : rows) {
    Element box = Element::Of(K::SingleBox).Add(Bar(11, 60, 20));
    for (auto& [k, v] : row.keys) box.Key(k, v);
    Opened o(Bare(box));
    o.Place(300, 100);
    EXPECT_EQ(o.tk.R(11), row.child) << row.keys[0].second;
  }
}

TEST(SingleChildPlacement, AnAreaSmallerThanTheChildIsUsedAsItIs) {
  Opened o(Bare(
      Element::Of(K::SingleBox).Key("EXPAND", "no").Key("ALIGN", "center").Add(Bar(11, 60, 20))));
  o.Place(40, 10);
  EXPECT_EQ(o.tk.R(11), (Rect{0, 0, 40, 10}));
}

}  // namespace
}  // namespace vorantis

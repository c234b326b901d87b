/*
 * Checks how a dialog sizes and fills single gadgets: record sizes of -1 and 0 against the
 * toolkit's required sizes, the shift of text gadgets in taller rows, list heights in whole lines,
 * the request each kind gets, and entries such as items and columns. Each test builds an Element
 * tree, opens it on a FakeToolkit through Opened, and compares RequestSize or what the toolkit
 * recorded.
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"

namespace vorantis {
namespace {

TEST(GadgetSize, HeightMinusOneReportsZeroSoTheRowDecides) {
  // Width 40 + column gap 5 + bar width 100 gives 145; the required height 25 is dropped, so the
  // row takes the bar's 21 and the button is stretched to it.
  Element grid = Element::Of(K::Grid)
                     .Key("COLUMNS", "2")
                     .Add(Element::Of(K::Button, 4, "...").MinSize(40, -1))
                     .Add(Bar(5, 100, 21));
  Opened o(Bare(grid), [](FakeToolkit& tk) { tk.required[4] = {30, 25}; });
  EXPECT_EQ(o.dialog->RequestSize(), (Size{145, 21}));
  EXPECT_EQ(o.tk.R(4), (Rect{0, 0, 40, 21}));
}

TEST(GadgetSize, WidthMinusOneReportsZeroButKeepsTheHeight) {
  // Width -1 reports 0 whatever the toolkit wants, while height 0 falls back to the required 25.
  Opened o(Bare(Element::Of(K::Button, 4, "x").MinSize(-1, 0)), [](FakeToolkit& tk) {
    tk.required[4] = {40, 25};
  });
  EXPECT_EQ(o.dialog->RequestSize(), (Size{0, 25}));
}

TEST(GadgetSize, NaturalGadgetsAreAtLeastTheirRecordSize) {
  Element box = Element::Of(K::VerticalBox)
                    .Add(Element::Of(K::CheckBox, 6, "a").MinSize(200, 0))
                    .Add(Element::Of(K::StringField, 7, "b").MinSize(10, 30));
  // Each side takes the larger of record and required size: check box 200 x 18, string field 80 x
  // 30; the box adds a gap of 5 between them.
  Opened o(Bare(box), [](FakeToolkit& tk) { tk.required = {{6, {120, 18}}, {7, {80, 22}}}; });
  EXPECT_EQ(o.dialog->RequestSize(), (Size{200, 18 + 5 + 30}));
}

TEST(TextGadget, SitsTwoPixelsLowerInARowWithRoomUnlessBordered) {
  // Each row: the text gadget's flags, its required height, and where it lands in a 25-high row. A
  // required height of 23 still leaves room for the 2 pixels and is shifted; 24 does not and fills
  // the row, as does the row with flags 0x20000.
  struct Row {
    int flags;
    int needed;
    Rect placed;
  } rows[] = {{0, 13, {0, 2, 50, 23}},
              {0x20000, 13, {0, 0, 50, 25}},
              {0, 24, {0, 0, 50, 25}},
              {0, 23, {0, 2, 50, 23}}};
  for (const Row& row : rows) {
    Element box = Element::Of(K::HorizontalBox)
                      .Key("SPACING", "0")
                      .Add(Element::Of(K::Text, 12, "label").Flags(row.flags))
                      .Add(Bar(13, 10, 25));
    // Capturing by reference lets the setup read the current row.
    Opened o(Bare(box), [&](FakeToolkit& tk) { tk.required[12] = {50, row.needed}; });
    // Text 50 wide plus the 10-wide bar with no spacing exactly fills 60.
    o.Place(60, 25);
    EXPECT_EQ(o.tk.R(12), row.placed) << "flags " << row.flags << " needed " << row.needed;
  }
}

TEST(ListGadget, HeightRoundsUpToWholeLines) {
  struct Row {
    // The expected heights fit two edges of 2 plus whole lines of itemHeight: 101 leaves 97,
    // rounded up to 7 lines of 16, 112 + 4 = 116; 5 leaves 1, one line, 20; 4 leaves none and
    // stays 4. An itemHeight of 0 keeps the recorded height.
    int recordHeight, itemHeight, required;
  } rows[] = {{100, 16, 100}, {101, 16, 116}, {4, 16, 4}, {5, 16, 20}, {50, 0, 50}};
  for (const Row& row : rows) {
    Opened o(Bare(Element::Of(K::List, 7).MinSize(80, row.recordHeight)), [&](FakeToolkit& tk) {
      tk.itemHeight = row.itemHeight;
      tk.edgeHeight = 2;
    });
    EXPECT_EQ(o.dialog->RequestSize(), (Size{80, row.required})) << row.recordHeight;
  }
}

// Keys match in any case, and values starting with $ and % are read in other bases: $10 gives a
// minimum of 16, %1000 a maximum of 8, and $FF0000 the colour 0xFF0000. Option buttons and
// shortcut fields drop their record flags; an editor keeps its text only with the text flag.
TEST(GadgetCreation, RangesAndFlagsFollowTheKind) {
  Element box =
      Element::Of(K::VerticalBox)
          .Add(Element::Of(K::ProgressBar, 1).Flags(3))
          .Add(Element::Of(K::TrackBar, 2))
          .Add(Element::Of(K::ScrollBar, 3).Key("min", "$10").Key("MAX", "%1000").Key("PAGE", "4"))
          .Add(Element::Of(K::OptionButton, 4, "opt").Flags(8))
          .Add(Element::Of(K::Hyperlink, 5, "link").Key("COLOR", "$FF0000"))
          .Add(Element::Of(K::Editor, 6, "content").Flags(2048).WithTextFlag())
          .Add(Element::Of(K::Editor, 7, "not content"))
          .Add(Element::Of(K::ShortcutField, 8, "key").Flags(9));
  Opened o(Bare(box));
  const auto& g = o.tk.gadgets;
  EXPECT_EQ(g.at(1).request.minimum, 0);
  EXPECT_EQ(g.at(1).request.maximum, 100);
  EXPECT_EQ(g.at(1).request.flags, 3);
  EXPECT_EQ(g.at(2).request.maximum, 10);
  EXPECT_EQ(g.at(3).request.minimum, 16);
  EXPECT_EQ(g.at(3).request.maximum, 8);
  EXPECT_EQ(g.at(3).request.page, 4);
  EXPECT_EQ(g.at(4).request.flags, 0) << "option buttons get no flags";
  EXPECT_EQ(g.at(4).request.text, "opt");
  EXPECT_EQ(g.at(5).request.colour, 0xFF0000);
  EXPECT_EQ(g.at(6).request.text, "content");
  EXPECT_EQ(g.at(6).request.flags, 2048);
  EXPECT_EQ(g.at(7).request.text, "") << "without the text flag an editor starts empty";
  EXPECT_EQ(g.at(8).request.flags, 0);
}

TEST(GadgetEntries, ColumnRecordsReplaceTheCreationColumn) {
  // The column records' titles and MinSize widths replace the "First" column the list was created
  // with.
  Element list = Element::Of(K::ColumnList, 8, "First")
                     .Add(Element::Of(K::Column, -1, "Name").MinSize(200, 0))
                     .Add(Element::Of(K::Column, -1, "Size").MinSize(60, 0))
                     .Add(Element::Of(K::Item, -1, "row"));
  Opened o(Bare(list));
  using Columns = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(o.tk.G(8).columns, (Columns{{"Name", 200}, {"Size", 60}}));
  EXPECT_EQ(o.tk.G(8).items, std::vector<std::string>{"row"}) << "items come after the columns";
}

TEST(GadgetEntries, ColumnListWithoutColumnRecordsKeepsItsFirstColumn) {
  // The expected width 300 is the column width the creation request carries.
  Opened o(Bare(Element::Of(K::ColumnList, 8, "Only").Add(Element::Of(K::Item, -1, "a"))));
  using Columns = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(o.tk.G(8).columns, (Columns{{"Only", 300}}));
}

TEST(GadgetEntries, UpdateTextsRestoresEntryTextsAndKeepsTheSelection) {
  Element combo = Element::Of(K::ComboBox, 11)
                      .Add(Element::Of(K::Item, -1, "one"))
                      .Add(Element::Of(K::Item, -1, "two"));
  Element window = Bare(Element::Of(K::VerticalBox)
                            .Add(std::move(combo))
                            .Add(Element::Of(K::Button, 3, "Go").WithTextFlag())
                            .Add(Element::Of(K::Image, 5, "never")));
  window.text = "Title";
  Opened o(window);
  // These lines change the toolkit's records directly, as a user or program would, before the
  // texts are restored.
  o.tk.gadgets.at(11).items = {"changed", "also"};
  o.tk.gadgets.at(11).state = 1;
  o.tk.gadgets.at(3).request.text = "Went";
  o.tk.gadgets.at(5).request.text = "kept";
  // Window 1 is the number Bare gives the window.
  o.tk.windows.at(1).title = "other";
  o.dialog->UpdateTitleAndTexts();
  EXPECT_EQ(o.tk.G(11).items, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(o.tk.G(11).state, 1);
  EXPECT_EQ(o.tk.G(3).request.text, "Go");
  EXPECT_EQ(o.tk.G(5).request.text, "kept") << "images have no text to update";
  EXPECT_EQ(o.tk.windows.at(1).title, "Title");
}

TEST(GadgetEntries, EntriesUnderGadgetsWithoutStorageAreIgnored) {
  // The Item child is skipped, so no AddGadgetItem call reaches the list.
  Opened o(Bare(Element::Of(K::List, 7).Add(Element::Of(K::Item, -1, "x"))));
  EXPECT_TRUE(o.tk.G(7).items.empty());
}

}  // namespace
}  // namespace vorantis

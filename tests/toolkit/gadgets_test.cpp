/*
 * Checks gadget creation and gadget properties through the Qt toolkit. It covers every gadget
 * kind, sizes measured from current text, text shown literally, numbering, and the gadget lists
 * that route new gadgets into containers, tab pages and splitters. It also covers states, ranges,
 * items, columns and coloured editor lines. Gadgets are made with the fixture's Make into window
 * 1's current gadget list, and WidgetOf reaches the QWidget behind a number so that parents can be
 * compared.
 */
#include <QWidget>

#include "toolkit/qt_toolkit_impl.h"
#include "toolkit_fixture.h"

namespace vorantis {
namespace {

using GadgetTest = ToolkitTest;

QWidget* WidgetOf(QtToolkit& tk, int gadget) { return tk.impl().Widget(gadget); }

TEST_F(GadgetTest, EveryKindCanBeCreatedPlacedHiddenAndDisabled) {
  const GadgetKind kinds[] = {
      GadgetKind::Button,       GadgetKind::CheckBox,    GadgetKind::Image,
      GadgetKind::OptionButton, GadgetKind::List,        GadgetKind::ColumnList,
      GadgetKind::Tree,         GadgetKind::ComboBox,    GadgetKind::Text,
      GadgetKind::StringField,  GadgetKind::Frame,       GadgetKind::Editor,
      GadgetKind::ScrollBar,    GadgetKind::ProgressBar, GadgetKind::ShortcutField,
      GadgetKind::ImageButton,  GadgetKind::TrackBar,    GadgetKind::Hyperlink,
  };
  // Every kind goes through the same sequence, and the kind's number in each message names the
  // kind that failed.
  for (GadgetKind kind : kinds) {
    int g = Make(kind, "Caption");
    ASSERT_TRUE(tk->GadgetExists(g)) << static_cast<int>(kind);
    tk->ResizeGadget(g, {3, 4, 50, 25});
    EXPECT_EQ(tk->GadgetRect(g), (Rect{3, 4, 50, 25})) << static_cast<int>(kind);
    tk->HideGadget(g, true);
    EXPECT_TRUE(tk->IsGadgetHidden(g));
    tk->HideGadget(g, false);
    EXPECT_FALSE(tk->IsGadgetHidden(g));
    tk->DisableGadget(g, true);
    EXPECT_TRUE(tk->IsGadgetDisabled(g));
  }
}

TEST_F(GadgetTest, RequiredSizeFollowsTheCaption) {
  for (GadgetKind kind : {GadgetKind::Button, GadgetKind::CheckBox, GadgetKind::Text,
                          GadgetKind::OptionButton, GadgetKind::Hyperlink}) {
    int shortOne = Make(kind, "OK");
    int longOne = Make(kind, "A much longer caption than that");
    Size a = tk->RequiredSize(shortOne), b = tk->RequiredSize(longOne);
    EXPECT_GT(a.height, 0) << static_cast<int>(kind);
    EXPECT_GT(b.width, a.width) << static_cast<int>(kind);
    tk->SetGadgetText(shortOne, "A much longer caption than that");
    // After SetGadgetText, the required width equals that of a gadget created with the long
    // caption. The size is measured from the current text, not from the creation caption.
    EXPECT_EQ(tk->RequiredSize(shortOne).width, b.width) << "measured for its current content";
  }
}

// Labels show names from disk (the directory being scanned); one that happens to look like
// markup must be shown as it is, not rendered. Rendered, "<b>x</b>" would need only the width
// of one bold letter, and "a&lt;b" that of three letters.
TEST_F(GadgetTest, ALabelShowsMarkupLikeTextLiterally) {
  struct Case {
    // `narrower` spells out letters of the markup. Shown literally, "<b>x</b>" is eight
    // characters, wider than the four of "bxbb"; rendered it would be a single bold x, narrower.
    std::string text, narrower;
  } cases[] = {
      {"<b>x</b>", "bxbb"},
      {"/tmp/<i>tests</i>", "/tmp/testsi"},
      {"a&lt;b", "altb"},
  };
  for (const Case& c : cases) {
    int label = Make(GadgetKind::Text, c.text);
    int plain = Make(GadgetKind::Text, c.narrower);
    EXPECT_GT(tk->RequiredSize(label).width, tk->RequiredSize(plain).width) << c.text;
    // Setting "x" first and then the markup again makes the check cover text set after creation as
    // well as text given at creation.
    tk->SetGadgetText(label, "x");
    tk->SetGadgetText(label, c.text);
    EXPECT_GT(tk->RequiredSize(label).width, tk->RequiredSize(plain).width)
        << "set later: " << c.text;
  }
}

TEST_F(GadgetTest, GivenNumbersAreKeptAndChosenOnesAreFree) {
  // A given number is returned as it is. With kAnyNumber the toolkit picks one that is neither 14
  // nor a number it has already given out.
  EXPECT_EQ(Make(GadgetKind::Button, "a", 14), 14);
  int chosen = Make(GadgetKind::Button, "b");
  EXPECT_NE(chosen, 14);
  EXPECT_NE(Make(GadgetKind::Button, "c"), chosen);
}

TEST_F(GadgetTest, ContainersScrollAreasAndPanelsReceiveTheGadgetsCreatedNext) {
  // Creating a container opens its gadget list, so gadgets created next go inside it until
  // CloseGadgetList.
  int container = Make(GadgetKind::Container, "", 30, 4);
  int inContainer = Make(GadgetKind::Button, "in", 31);
  tk->CloseGadgetList();
  int outside = Make(GadgetKind::Button, "out", 32);
  EXPECT_EQ(WidgetOf(*tk, inContainer)->parentWidget(), WidgetOf(*tk, container));
  // After closing, new gadgets go straight into window 1's own widget again.
  EXPECT_EQ(WidgetOf(*tk, outside)->parentWidget(), tk->impl().WindowWidget(1));

  // OpenGadgetList reopens the list of an existing container.
  tk->OpenGadgetList(container);
  int again = Make(GadgetKind::Button, "again", 33);
  tk->CloseGadgetList();
  EXPECT_EQ(WidgetOf(*tk, again)->parentWidget(), WidgetOf(*tk, container));

  int panel = Make(GadgetKind::Panel, "", 40);
  // AddTab opens a page, and gadgets created next go onto it until the next AddTab or
  // CloseGadgetList.
  tk->AddTab(panel, 0, "One");
  int first = Make(GadgetKind::Button, "p1", 41);
  tk->AddTab(panel, 1, "Two");
  int second = Make(GadgetKind::Button, "p2", 42);
  tk->CloseGadgetList();
  int after = Make(GadgetKind::Button, "after", 43);
  // The two buttons sit on different pages.
  EXPECT_NE(WidgetOf(*tk, first)->parentWidget(), WidgetOf(*tk, second)->parentWidget());
  EXPECT_EQ(WidgetOf(*tk, after)->parentWidget(), tk->impl().WindowWidget(1));
  tk->SetTabTitle(panel, 1, "Zwei");
  // A tab title can still be changed after the panel's list was closed.
  EXPECT_GT(tk->PanelTabRowHeight(panel), 0);
}

TEST_F(GadgetTest, SplitterPanesAreSizedAtOnceEvenWhileHidden) {
  // Each pane container's list is closed at once, so the second pane is not created inside the
  // first.
  GadgetRequest pane;
  pane.kind = GadgetKind::Container;
  int a = tk->CreateGadget(pane);
  tk->CloseGadgetList();
  int b = tk->CreateGadget(pane);
  tk->CloseGadgetList();
  GadgetRequest split;
  split.kind = GadgetKind::Splitter;
  split.flags = 1;
  // The splitter takes two existing gadgets as its panes.
  split.firstPane = a;
  split.secondPane = b;
  int splitter = tk->CreateGadget(split);
  int resizes = 0;
  tk->OnGadgetResized(a, [&] { ++resizes; });
  tk->SetSplitterPaneMinimum(splitter, 0, 120);
  // The window is still hidden here. 304 leaves 300 for the panes after the 4 between them, and
  // the first pane gets at least its minimum of 120.
  tk->ResizeGadget(splitter, {0, 0, 304, 100});
  Size first = tk->GadgetSize(a), second = tk->GadgetSize(b);
  EXPECT_GE(first.width, 120);
  EXPECT_EQ(first.width + second.width + 4, 304);
  EXPECT_EQ(first.height, 100);
  tk->ShowWindow(1, true);
  tk->ResizeGadget(splitter, {0, 0, 404, 100});
  // The callback only has to fire once the window is shown and the splitter widened to 404.
  EXPECT_GT(resizes, 0) << "size changes of the first pane are reported";
}

TEST_F(GadgetTest, StatesTextsAndRanges) {
  int check = Make(GadgetKind::CheckBox, "c", 6);
  tk->SetGadgetState(check, 1);
  EXPECT_EQ(tk->GetGadgetState(check), 1);
  int bar = Make(GadgetKind::ProgressBar, "", 17);
  // The maximum is set before the state, and both read back unchanged: 7 and 3.
  tk->SetGadgetMaximum(bar, 7);
  tk->SetGadgetState(bar, 3);
  EXPECT_EQ(tk->GetGadgetMaximum(bar), 7);
  EXPECT_EQ(tk->GetGadgetState(bar), 3);
  int field = Make(GadgetKind::StringField, "start", 1);
  // Backslashes come back verbatim.
  tk->SetGadgetText(field, "C:\\x.exe");
  EXPECT_EQ(tk->GetGadgetText(field), "C:\\x.exe");
  // A hyperlink's "<" and "&" come back as given.
  int link = Make(GadgetKind::Hyperlink, "a < b & c", 9);
  EXPECT_EQ(tk->GetGadgetText(link), "a < b & c");
  int button = Make(GadgetKind::Button, "Abort", 20);
  tk->SetGadgetText(button, "Close");
  EXPECT_EQ(tk->GetGadgetText(button), "Close");
  int frame = Make(GadgetKind::Frame, "Group", 50);
  EXPECT_GT(tk->FrameTitleHeight(frame), 0);
}

TEST_F(GadgetTest, ItemsAndColumns) {
  int combo = Make(GadgetKind::ComboBox, "", 11);
  // Both items go to position 0, so "a" lands before "b", and item 1 is then renamed "B".
  tk->AddGadgetItem(combo, 0, "b", 0);
  tk->AddGadgetItem(combo, 0, "a", 0);
  tk->SetGadgetItemText(combo, 1, "B");
  EXPECT_EQ(tk->CountGadgetItems(combo), 2);
  EXPECT_EQ(tk->GetGadgetItemText(combo, 0), "a");
  EXPECT_EQ(tk->GetGadgetItemText(combo, 1), "B");

  // The caption of a column list becomes the title of its first column.
  int columns = Make(GadgetKind::ColumnList, "First", 8);
  EXPECT_EQ(tk->GadgetColumnTitles(columns), std::vector<std::string>{"First"});
  tk->RemoveGadgetColumn(columns, 0);
  // Column 0 is removed, then two columns are added at 0 and 1, 200 and 60 wide.
  tk->AddGadgetColumn(columns, 0, "Name", 200);
  tk->AddGadgetColumn(columns, 1, "Size", 60);
  tk->SetGadgetColumnTitle(columns, 1, "Bytes");
  EXPECT_EQ(tk->GadgetColumnTitles(columns), (std::vector<std::string>{"Name", "Bytes"}));

  int list = Make(GadgetKind::List, "", 7);
  EXPECT_GT(tk->ListItemHeight(list), 0);
  // Measuring the item height leaves the list as empty as it was.
  EXPECT_EQ(tk->CountGadgetItems(list), 0) << "measuring leaves no item behind";
}

TEST_F(GadgetTest, ColouredLinesColourExactlyTheirOwnLine) {
  int editor = Make(GadgetKind::Editor, "", 14, 2048);
  tk->AddColouredLine(editor, "Using compiler: kl", 0x000000);
  tk->AddColouredLine(editor, "  Fail() called!", 0xC00000);
  tk->AddColouredLine(editor, "", 0x000000);
  tk->AddColouredLine(editor, "next", 0x0000C0);
  // Four lines for four calls: the first line is written on the first line, not after an empty
  // one.
  ASSERT_EQ(tk->CountEditorLines(editor), 4) << "no empty first line";
  EXPECT_EQ(tk->EditorLine(editor, 0), "Using compiler: kl");
  EXPECT_EQ(tk->EditorLine(editor, 1), "  Fail() called!");
  EXPECT_EQ(tk->EditorLineColour(editor, 0), 0x000000);
  EXPECT_EQ(tk->EditorLineColour(editor, 1), 0xC00000);
  // The empty line answers -1 instead of the colour it was added with.
  EXPECT_EQ(tk->EditorLineColour(editor, 2), -1);
  EXPECT_EQ(tk->EditorLineColour(editor, 3), 0x0000C0);
  // The whole text joins lines with "\n", so the empty third line shows as "\n\n".
  EXPECT_EQ(tk->GetGadgetText(editor), "Using compiler: kl\n  Fail() called!\n\nnext");
}

}  // namespace
}  // namespace vorantis

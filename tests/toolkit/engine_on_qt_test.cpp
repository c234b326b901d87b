// The dialog engine's container kinds on real widgets: gadgets land in the right gadget lists
// and are placed in their coordinates.

#include <QWidget>

#include "description.h"
#include "dialog_window.h"
#include "toolkit/qt_toolkit_impl.h"
#include "toolkit_fixture.h"

namespace vorantis {
namespace {

using K = ElementKind;

// Window 9 with a margin of 10 holds one vertical box of five containers. Their gadget numbers are
// what the tests look up: frame 50 with 51, panel 60 with 61 and 62 on two tabs, splitter 70 with
// panes holding 71 and 72, scroll area 80 with 81 and 82, and container 90 with 91.
Element Containers() {
  auto button = [](int number, const char* caption) {
    return Element::Of(K::Button, number, caption);
  };
  Element column =
      Element::Of(K::VerticalBox)
          .Key("EXPAND", "item:3")
          .Add(Element::Of(K::Frame, 50, "Group").Add(button(51, "In the frame")))
          .Add(Element::Of(K::Panel, 60)
                   .Add(Element::Of(K::Tab, -1, "One").Add(button(61, "First tab")))
                   .Add(Element::Of(K::Tab, -1, "Two").Add(Element::Of(K::Text, 62, "Second tab"))))
          .Add(Element::Of(K::Splitter, 70)
                   .Flags(1)
                   .Add(Element::Of(K::List, 71).MinSize(80, 60))
                   .Add(Element::Of(K::Editor, 72).MinSize(120, 60)))
          .Add(Element::Of(K::ScrollArea, 80)
                   .MinSize(200, 60)
                   .Key("SCROLLING", "vertical")
                   .Add(Element::Of(K::VerticalBox).Add(button(81, "a")).Add(button(82, "b"))))
          .Add(Element::Of(K::Container, 90).Flags(1).Add(Element::Of(K::CheckBox, 91, "Boxed")));
  return Element::Of(K::Window, 9, "Containers").Flags(0x00CE0000).Key("MARGIN", "10").Add(column);
}

class EngineOnQt : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // Each test gets a freshly opened dialog on the fixture's toolkit. The last argument is a null
    // placement, while the placement test below passes a filled one.
    dialog = OpenDialog({Containers(), {}}, *tk, 0, nullptr);
    ASSERT_TRUE(dialog);
  }
  // Maps a gadget number to the QWidget behind it, so that tests can compare widget parents.
  QWidget* W(int gadget) { return tk->impl().Widget(gadget); }
  // True when inner lies wholly within outer, edges included. For example {10, 10, 20, 20} lies
  // inside {0, 0, 30, 30}, since 10 + 20 <= 30 on both axes.
  static bool Inside(Rect inner, Rect outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
  }
  std::unique_ptr<DialogWindow> dialog;
};

TEST_F(EngineOnQt, FrameContentLiesOverTheFrameInTheSameList) {
  EXPECT_EQ(W(51)->parentWidget(), W(50)->parentWidget());
  EXPECT_TRUE(Inside(tk->GadgetRect(51), tk->GadgetRect(50)));
  // The frame's content starts at least 10 pixels below the frame's top.
  EXPECT_GE(tk->GadgetRect(51).y - tk->GadgetRect(50).y, 10) << "below the title";
}

TEST_F(EngineOnQt, TabContentIsPlacedInsideItsPage) {
  QWidget* page = W(61)->parentWidget();
  EXPECT_NE(page, W(62)->parentWidget());
  Size pageSize = tk->PanelPageSize(60);
  EXPECT_GT(pageSize.width, 0);
  // The page rectangle starts at 0,0, so gadget rectangles inside a tab are relative to the tab's
  // page and not to the window.
  EXPECT_TRUE(Inside(tk->GadgetRect(61), {0, 0, pageSize.width, pageSize.height}));
  EXPECT_EQ(tk->GadgetRect(61).x, 10) << "the tab's default margin";
}

TEST_F(EngineOnQt, SplitterPanesCarryTheirChildrenAndFollowTheWindow) {
  QWidget* first = W(71)->parentWidget();
  // The list fills its pane exactly.
  EXPECT_EQ(tk->GadgetRect(71), (Rect{0, 0, first->width(), first->height()}));
  EXPECT_GE(first->width(), 80);
  tk->ShowWindow(9, true);
  DragWindowSize(*tk, 9, {700, 700});
  // Size events are answered by refitting the dialog, as a dialog's event loop would. The queue is
  // drained until PollEvent answers None.
  for (ToolkitEvent e = tk->PollEvent(); e.type != EventType::None; e = tk->PollEvent()) {
    if (e.type == EventType::SizeWindow) dialog->FitToWindow();
  }
  QWidget* second = W(72)->parentWidget();
  EXPECT_EQ(tk->GadgetRect(72), (Rect{0, 0, second->width(), second->height()}));
  // The two pane widths plus 4 make up the whole splitter width, the same split the gadget tests
  // check with 304 = first + second + 4.
  EXPECT_EQ(first->width() + second->width() + 4, tk->GadgetRect(70).width);
}

TEST_F(EngineOnQt, ScrollAreaAndContainerPlaceTheirChildInside) {
  Rect area = tk->GadgetRect(80);
  // 22 goes to the scroll bar and 20 to the margins. If the area were 200 wide, the viewport would
  // be 178 and the button 158.
  EXPECT_EQ(tk->GadgetRect(81).width, area.width - 22 - 20)
      << "room for the scroll bar and margins";
  EXPECT_EQ(W(81)->parentWidget()->width(), area.width - 22);
  // Both coordinates are 1 + 10 in from the container's edge.
  EXPECT_EQ(tk->GadgetRect(91).x, 1 + 10);
  EXPECT_EQ(tk->GadgetRect(91).y, 1 + 10);
  EXPECT_EQ(W(91)->parentWidget(), W(90));
}

TEST_F(EngineOnQt, APlacementBringsTheDialogBackWhereItWasLeft) {
  tk->ShowWindow(9, true);
  Point at{30, 40};
  tk->ResizeWindow(9, &at, {720, 710});
  WindowPlacement placement;
  // Closing fills the placement with the window's last outer position and inner size.
  dialog->CloseDialog(&placement);
  EXPECT_EQ(placement.x, 30);
  EXPECT_EQ(placement.y, 40);
  EXPECT_EQ(placement.width, 720);
  EXPECT_EQ(placement.height, 710);
  EXPECT_FALSE(placement.maximized);
  // Reopening with that placement must restore both position and size.
  auto again = OpenDialog({Containers(), {}}, *tk, 0, &placement);
  EXPECT_EQ(tk->WindowOuterPosition(9), at);
  EXPECT_EQ(tk->WindowInnerSize(9), (Size{720, 710}));
  // 720 minus a margin of 10 on each side leaves 700 for the frame, which shows the layout used
  // the restored size.
  EXPECT_EQ(tk->GadgetRect(50).width, 700) << "laid out at the placement's size";
}

}  // namespace
}  // namespace vorantis

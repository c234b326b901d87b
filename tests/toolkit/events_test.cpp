/*
 * Checks how the Qt toolkit turns user actions on window 1 into queued ToolkitEvents, and how its
 * waits end. The tests drive clicks, keys, the close box and resizes through the user_actions
 * helpers, then read the queue with PollEvent, which answers an empty ToolkitEvent of type None
 * when nothing is queued. WaitEvent returns on an event, on its time-out, or when the condition
 * given to EndWaitsWhen holds.
 */
#include <QApplication>
#include <QTimer>

#include "toolkit_fixture.h"

namespace vorantis {
namespace {

using EventTest = ToolkitTest;

TEST_F(EventTest, AnEmptyQueueAnswersNoneWithoutWaiting) {
  // A default-constructed ToolkitEvent is the "nothing" answer for both calls.
  EXPECT_EQ(tk->PollEvent(), ToolkitEvent{});
  EXPECT_EQ(tk->WaitEvent(20), ToolkitEvent{}) << "a wait with a time-out ends";
}

// What Qt cannot see (a termination signal) ends a wait for the user: a wait for events as if
// it timed out, a message box as if cancelled.
TEST_F(EventTest, EveryWaitForTheUserEndsOnceTheGivenConditionHolds) {
  bool ended = false;
  tk->EndWaitsWhen([&ended] { return ended; });
  // A zero-delay timer fires from the event loop that the wait itself runs, so the condition only
  // becomes true while the toolkit is already waiting.
  QTimer::singleShot(0, [&ended] { ended = true; });
  EXPECT_EQ(tk->WaitEvent(), ToolkitEvent{});  // would wait for ever
  // The condition is reset so the message box has to end on its own timer.
  ended = false;
  QTimer::singleShot(0, [&ended] { ended = true; });
  tk->MessageBox("Vorantis 1.1", "Waits for OK");  // would wait for ever
  // No modal box may remain open after MessageBox has returned.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EventTest, ClicksBecomeGadgetEventsOfTheirWindow) {
  int button = Make(GadgetKind::Button, "Start", 10);
  int check = Make(GadgetKind::CheckBox, "Whole", 6);
  int link = Make(GadgetKind::Hyperlink, "link", 31);
  for (int g : {button, check, link}) tk->ResizeGadget(g, {0, 0, 80, 25});
  tk->ShowWindow(1, true);
  ClickGadget(*tk, button);
  ClickGadget(*tk, check);
  ClickGadget(*tk, link);
  // Events come in click order, each carrying window 1 and the gadget's number.
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Gadget, 1, 10}));
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Gadget, 1, 6}));
  // The click also toggled the check box's state.
  EXPECT_EQ(tk->GetGadgetState(check), 1);
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Gadget, 1, 31}));
  EXPECT_EQ(tk->PollEvent().type, EventType::None);
}

TEST_F(EventTest, DisabledGadgetsGiveNoEvents) {
  int button = Make(GadgetKind::Button, "Save Report", 22);
  tk->ResizeGadget(button, {0, 0, 100, 25});
  tk->DisableGadget(button, true);
  tk->ShowWindow(1, true);
  ClickGadget(*tk, button);
  EXPECT_EQ(tk->PollEvent().type, EventType::None);
}

TEST_F(EventTest, ShortcutsArriveAsMenuEventsWhereverTheFocusIs) {
  int field = Make(GadgetKind::StringField, "", 1);
  int editor = Make(GadgetKind::Editor, "", 14, 2048);
  tk->ResizeGadget(field, {0, 0, 100, 25});
  tk->ResizeGadget(editor, {0, 30, 100, 60});
  // Window 1 gets keys 13 and 27 mapped to menu events 10 and 20.
  tk->AddShortcut(1, 13, 10);
  tk->AddShortcut(1, 27, 20);
  tk->ShowWindow(1, true);
  tk->ActivateWindow(1);
  struct Row {
    int gadget, key, event;
  } rows[] = {{field, 13, 10}, {field, 27, 20}, {editor, 13, 10}, {editor, 27, 20}};
  for (const Row& row : rows) {
    PressKeyOnGadget(*tk, row.gadget, row.key);
    // The shortcut arrives as a menu event even while the multi-line editor has the focus.
    EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::Menu, 1, row.event}))
        << "gadget " << row.gadget << " key " << row.key;
  }
  PressKey(*tk, 1, 'X');
  EXPECT_EQ(tk->PollEvent().type, EventType::None) << "keys without a shortcut give nothing";
}

TEST_F(EventTest, TheCloseBoxOnlyAsks) {
  tk->ShowWindow(1, true);
  ClickCloseBox(*tk, 1);
  // The close box only queues a CloseWindow event; the window stays visible until the program
  // closes it.
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::CloseWindow, 1, 0}));
  EXPECT_TRUE(tk->IsWindowVisible(1));
}

TEST_F(EventTest, ResizingAShownWindowQueuesASizeEvent) {
  tk->ShowWindow(1, true);
  // Drains the events caused by showing the window, so the next one must come from the drag.
  while (tk->PollEvent().type != EventType::None) {}
  DragWindowSize(*tk, 1, {400, 300});
  EXPECT_EQ(tk->PollEvent(), (ToolkitEvent{EventType::SizeWindow, 1, 0}));
}

TEST_F(EventTest, WaitingReturnsAsSoonAsAnEventArrives) {
  int button = Make(GadgetKind::Button, "Abort", 20);
  tk->ResizeGadget(button, {0, 0, 80, 25});
  tk->ShowWindow(1, true);
  // After 10 ms a click arrives while WaitEvent is allowed up to 10 s, so WaitEvent must return
  // the click instead of timing out.
  QTimer::singleShot(10, [&] { ClickGadget(*tk, button); });
  EXPECT_EQ(tk->WaitEvent(10000), (ToolkitEvent{EventType::Gadget, 1, 20}));
}

TEST_F(EventTest, EventsOfAClosedWindowAreDropped) {
  // A second, visible window, made by clearing kHidden from the fixture's flags.
  int other = tk->OpenWindow(2, {0, 0, 100, 100}, "", kFlags & ~window_flags::kHidden, 0);
  ClickCloseBox(*tk, other);
  ClickCloseBox(*tk, 1);
  tk->ShowWindow(1, true);
  // Closing `other` after its close event was queued must drop that event, so whatever comes first
  // cannot belong to it.
  tk->CloseWindow(other);
  ToolkitEvent e = tk->PollEvent();
  EXPECT_NE(e.window, other);
}

}  // namespace
}  // namespace vorantis

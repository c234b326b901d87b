/*
 * Declares the records that FakeToolkit keeps and the toolkit that fills them. FakeGadget and
 * FakeWindow hold what the toolkit calls last set for each number. FakeToolkit's public metric
 * fields are what its size queries answer, and required and requiredByText feed RequiredSize.
 * Tests set these fields before opening a dialog, then read gadgets, windows and listStack
 * directly or through G, R and NumberOf.
 */
#pragma once
// A toolkit stand-in for layout tests: gadgets report the required sizes a test sets, and
// every call is recorded so that geometries and visibility can be checked exactly.

#include <map>
#include <string>
#include <vector>

#include "toolkit/dialog_toolkit.h"

namespace vorantis {

struct FakeGadget {
  GadgetRequest request;
  std::string list;  // the gadget list it was created in: "w<number>" or "g<number>"
  // The last rectangle given by ResizeGadget.
  Rect rect;
  bool hidden = false;
  bool disabled = false;
  // Read by GetGadgetState and written by SetGadgetState; tests also set it directly to act as a
  // user's selection.
  int state = 0;
  std::vector<std::string> items;
  // Title and width of each column, in display order.
  std::vector<std::pair<std::string, int>> columns;
  std::vector<std::string> tabs;
  // -2 marks a size never set, since SetScrollAreaInnerSize keeps a dimension when given -1.
  Size innerSize{-2, -2};  // scroll area scrollable size
  // Minimums for pane 0 and pane 1 of a splitter; ResizeGadget gives the first pane at least
  // paneMinimum[0].
  int paneMinimum[2] = {0, 0};
};

struct FakeWindow {
  std::string title;
  int flags = 0;
  int owner = 0;
  // Only the outer position is kept; no outer size is tracked.
  Point outer;
  Size inner;
  // ResizeWindow clamps the inner size to this; MaximizeWindow does not.
  Size minimum;
  bool visible = false;
  bool disabled = false;
  WindowState state = WindowState::Normal;
  // Pairs of key code and event number, in registration order, duplicates kept.
  std::vector<std::pair<int, int>> shortcuts;
  // Number of ResizeWindow calls.
  int resizes = 0;
};

class FakeToolkit : public DialogToolkit {
 public:
  // Settings a test may change before opening a dialog.
  Size screen{1024, 768};
  // Returned by FrameSize; at zero, outer and inner sizes are equal.
  Size frame{0, 0};
  // These metrics are returned as they are, whatever gadget the query names.
  int itemHeight = 16;
  int edgeHeight = 2;
  int borderWidth = 1;
  int frameTitleHeight = 13;
  // Also taken off the page height in PanelPageSize.
  int tabRowHeight = 20;
  std::map<int, Size> required;                // by gadget number
  // Matched against a gadget's current text, and only when no entry by number exists.
  std::map<std::string, Size> requiredByText;  // by caption, for toolkit-numbered gadgets

  std::map<int, FakeGadget> gadgets;
  std::map<int, FakeWindow> windows;
  // The last entry is the list the next created gadget joins.
  std::vector<std::string> listStack;

  /// Name of a gadget list: "w" or "g" followed by the number.
  static std::string ListName(char prefix, int number);
  // Both use at, so asking for a gadget that was never created throws; check gadgets.count first
  // when absence is expected.
  const FakeGadget& G(int number) const { return gadgets.at(number); }
  Rect R(int number) const { return gadgets.at(number).rect; }
  /// Number of the first gadget whose text is `text`; 0 when none.
  int NumberOf(const std::string& text) const;

  int OpenWindow(int number, Rect inner, const std::string& title, int flags, int owner) override;
  void CloseWindow(int window) override;
  void ResizeWindow(int window, const Point* outer, Size inner) override;
  Size WindowInnerSize(int window) override { return windows.at(window).inner; }
  Point WindowOuterPosition(int window) override { return windows.at(window).outer; }
  WindowState GetWindowState(int window) override { return windows.at(window).state; }
  void MaximizeWindow(int window) override;
  // Only stored; it limits later ResizeWindow calls and does not change the current inner size.
  void SetWindowMinimumSize(int window, Size inner) override { windows.at(window).minimum = inner; }
  void ShowWindow(int window, bool visible) override { windows.at(window).visible = visible; }
  void DisableWindow(int window, bool disabled) override { windows.at(window).disabled = disabled; }
  void SetWindowTitle(int window, const std::string& title) override {
    windows.at(window).title = title;
  }
  void AddShortcut(int window, int keyCode, int eventNumber) override;
  Size ScreenSize() override { return screen; }
  Size FrameSize() override { return frame; }

  int CreateGadget(const GadgetRequest& request) override;
  void ResizeGadget(int gadget, Rect rect) override;
  void HideGadget(int gadget, bool hidden) override { gadgets.at(gadget).hidden = hidden; }
  void DisableGadget(int gadget, bool disabled) override { gadgets.at(gadget).disabled = disabled; }
  Size RequiredSize(int gadget) override;
  Size GadgetSize(int gadget) override;
  // The new text is what NumberOf and requiredByText then match.
  void SetGadgetText(int gadget, const std::string& text) override {
    gadgets.at(gadget).request.text = text;
  }
  int GetGadgetState(int gadget) override { return gadgets.at(gadget).state; }
  void SetGadgetState(int gadget, int state) override { gadgets.at(gadget).state = state; }
  void AddGadgetItem(int gadget, int position, const std::string& text, int flags) override;
  void SetGadgetItemText(int gadget, int position, const std::string& text) override;
  void AddGadgetColumn(int gadget, int position, const std::string& title, int width) override;
  void RemoveGadgetColumn(int gadget, int column) override;
  void SetGadgetColumnTitle(int gadget, int column, const std::string& title) override;
  void CloseGadgetList() override;
  // Balanced by CloseGadgetList, which pops what this pushes.
  void OpenGadgetList(int gadget) override { listStack.push_back(ListName('g', gadget)); }
  void AddTab(int panel, int index, const std::string& title) override;
  void SetTabTitle(int panel, int index, const std::string& title) override;
  int ListItemHeight(int) override { return itemHeight; }
  int EdgeHeight() override { return edgeHeight; }
  int BorderWidth() override { return borderWidth; }
  int FrameTitleHeight(int) override { return frameTitleHeight; }
  int PanelTabRowHeight(int) override { return tabRowHeight; }
  Size PanelPageSize(int panel) override;
  void SetScrollAreaInnerSize(int gadget, int width, int height) override;
  void SetSplitterPaneMinimum(int splitter, int pane, int minimum) override;
  void OnGadgetResized(int gadget, std::function<void()> handler) override;

 private:
  std::map<int, std::function<void()>> resizeHandlers_;
  // Shared by windows and gadgets; toolkit-chosen numbers start at 100000 and rise by one per use.
  int nextNumber_ = 100000;
};

}  // namespace vorantis

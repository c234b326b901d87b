/*
 * Implements the DialogToolkit calls by storing every window and gadget in maps keyed by number,
 * so tests can read back positions, sizes, texts, items, columns and tabs. A number is either the
 * caller's or is taken from one counter that windows and gadgets share. listStack follows the open
 * gadget lists: OpenWindow resets it to the window's list, containers, scroll areas and panels
 * push their own, AddTab renames the top and CloseGadgetList pops, and each new gadget records the
 * top entry as its list. ResizeGadget also places splitter panes and runs the handlers registered
 * through OnGadgetResized.
 */
#include "fake_toolkit.h"

#include <algorithm>

namespace vorantis {

// Builds names such as "w1" for window 1 or "g30" for gadget 30.
std::string FakeToolkit::ListName(char prefix, int number) {
  std::string name(1, prefix);
  name += std::to_string(number);
  return name;
}

// Walks the map in ascending number order, so "first" means the lowest-numbered match; it compares
// the current text, which SetGadgetText overwrites.
int FakeToolkit::NumberOf(const std::string& text) const {
  for (const auto& [number, g] : gadgets) {
    if (g.request.text == text) return number;
  }
  return 0;
}

int FakeToolkit::OpenWindow(int number, Rect inner, const std::string& title, int flags,
                            int owner) {
  // The counter is read before it is incremented, so the first toolkit-chosen number is 100000.
  if (number == kAnyNumber) number = nextNumber_++;
  FakeWindow& w = windows[number];
  // Reopening a number wipes the old record, including its minimum size, shortcuts and resize
  // count.
  w = FakeWindow{};
  w.title = title;
  w.flags = flags;
  w.owner = owner;
  // The rectangle's position becomes the outer position and its size the inner size; no frame is
  // added.
  w.outer = {inner.x, inner.y};
  w.inner = {inner.width, inner.height};
  // The stack is replaced rather than pushed, so lists left open from an earlier window are
  // dropped.
  listStack = {ListName('w', number)};
  return number;
}

void FakeToolkit::CloseWindow(int window) {
  windows.erase(window);
  // Gadgets go with their window; approximated by dropping every gadget (tests use one window).
  gadgets.clear();
  resizeHandlers_.clear();
}

void FakeToolkit::ResizeWindow(int window, const Point* outer, Size inner) {
  FakeWindow& w = windows.at(window);
  if (outer) w.outer = *outer;
  // The inner size never drops below the minimum from SetWindowMinimumSize: with a minimum of 11 x
  // 24, asking for 5 x 30 gives 11 x 30.
  w.inner = {std::max(inner.width, w.minimum.width), std::max(inner.height, w.minimum.height)};
  // Counts every call, even one that changes nothing, so tests can tell whether a layout pass
  // resized the window.
  ++w.resizes;
}

void FakeToolkit::MaximizeWindow(int window) {
  FakeWindow& w = windows.at(window);
  w.state = WindowState::Maximized;
  w.outer = {0, 0};
  // The inner size becomes the whole screen with no frame taken off, and the minimum is not
  // applied.
  w.inner = screen;
}

void FakeToolkit::AddShortcut(int window, int keyCode, int eventNumber) {
  windows.at(window).shortcuts.emplace_back(keyCode, eventNumber);
}

int FakeToolkit::CreateGadget(const GadgetRequest& request) {
  int number = request.number == kAnyNumber ? nextNumber_++ : request.number;
  FakeGadget& g = gadgets[number];
  // Recreating an existing number replaces the whole record, dropping its items, columns, tabs and
  // state.
  g = FakeGadget{};
  g.request = request;
  g.list = listStack.empty() ? "" : listStack.back();
  // A column list's creation text and width make its first column, which AddGadgetColumn and
  // RemoveGadgetColumn then edit.
  if (request.kind == GadgetKind::ColumnList)
    g.columns.emplace_back(request.text, request.columnWidth);
  bool opensList = request.kind == GadgetKind::Container ||
                   request.kind == GadgetKind::ScrollArea || request.kind == GadgetKind::Panel;
  // Gadgets created after this one record "g<number>" as their list until CloseGadgetList pops it.
  if (opensList) listStack.push_back(ListName('g', number));
  return number;
}

void FakeToolkit::ResizeGadget(int gadget, Rect rect) {
  FakeGadget& g = gadgets.at(gadget);
  // Only a change of width or height counts; moving the gadget alone runs no handler.
  bool changed = g.rect.width != rect.width || g.rect.height != rect.height;
  g.rect = rect;
  if (g.request.kind == GadgetKind::Splitter) {
    // The first pane keeps at least its minimum; the second takes the rest.
    bool side = g.request.flags & 1;
    int separator = (g.request.flags & 2) ? 7 : 4;
    int along = (side ? rect.width : rect.height) - separator;
    // Example: stacked, no bit 2, 100 high: along is 96 and each pane gets 48, the second starting
    // at y 52; with a first-pane minimum of 60 the panes get 60 and 36.
    int first = std::max(g.paneMinimum[0], along / 2);
    int second = along - first;
    Rect a = side ? Rect{0, 0, first, rect.height} : Rect{0, 0, rect.width, first};
    Rect b = side ? Rect{first + separator, 0, second, rect.height}
                  : Rect{0, first + separator, rect.width, second};
    // Both panes must be known gadgets, or at throws. The panes' own handlers run inside these
    // calls, before the splitter's.
    ResizeGadget(g.request.firstPane, a);
    ResizeGadget(g.request.secondPane, b);
  }
  // The handler runs after the new rectangle and any pane rectangles are stored, so it sees the
  // new geometry.
  if (changed && resizeHandlers_.count(gadget)) resizeHandlers_[gadget]();
}

Size FakeToolkit::RequiredSize(int gadget) {
  // A size set by number wins over one set by text; a gadget with neither reports 0 x 0.
  if (auto it = required.find(gadget); it != required.end()) return it->second;
  const std::string& text = gadgets.at(gadget).request.text;
  if (auto it = requiredByText.find(text); it != requiredByText.end()) return it->second;
  return {};
}

Size FakeToolkit::GadgetSize(int gadget) {
  // Reports the last rectangle given to ResizeGadget, not the required size.
  const Rect& r = gadgets.at(gadget).rect;
  return {r.width, r.height};
}

void FakeToolkit::AddGadgetItem(int gadget, int position, const std::string& text, int) {
  auto& items = gadgets.at(gadget).items;
  // Out-of-range positions are clamped, so -1 inserts at the front and a large position appends;
  // the flags argument is ignored.
  position = std::clamp(position, 0, static_cast<int>(items.size()));
  items.insert(items.begin() + position, text);
}

void FakeToolkit::SetGadgetItemText(int gadget, int position, const std::string& text) {
  auto& items = gadgets.at(gadget).items;
  if (position >= 0 && position < static_cast<int>(items.size())) items[position] = text;
}

void FakeToolkit::AddGadgetColumn(int gadget, int position, const std::string& title, int width) {
  auto& columns = gadgets.at(gadget).columns;
  position = std::clamp(position, 0, static_cast<int>(columns.size()));
  columns.insert(columns.begin() + position, {title, width});
}

void FakeToolkit::RemoveGadgetColumn(int gadget, int column) {
  auto& columns = gadgets.at(gadget).columns;
  if (column >= 0 && column < static_cast<int>(columns.size()))
    columns.erase(columns.begin() + column);
}

void FakeToolkit::SetGadgetColumnTitle(int gadget, int column, const std::string& title) {
  auto& columns = gadgets.at(gadget).columns;
  if (column >= 0 && column < static_cast<int>(columns.size())) columns[column].first = title;
}

void FakeToolkit::CloseGadgetList() {
  if (!listStack.empty()) listStack.pop_back();
}

void FakeToolkit::AddTab(int panel, int index, const std::string& title) {
  auto& tabs = gadgets.at(panel).tabs;
  // The insert position is clamped, but the list name below uses the index as given: panel 30,
  // index 2 gives "g30t2".
  tabs.insert(tabs.begin() + std::clamp(index, 0, static_cast<int>(tabs.size())), title);
  // A tab page replaces the panel (or the previous page) as the current list.
  if (!listStack.empty()) listStack.back() = ListName('g', panel) + ListName('t', index);
}

void FakeToolkit::SetTabTitle(int panel, int index, const std::string& title) {
  // Unlike the item and column setters, a bad index throws std::out_of_range here.
  gadgets.at(panel).tabs.at(index) = title;
}

Size FakeToolkit::PanelPageSize(int panel) {
  const Rect& r = gadgets.at(panel).rect;
  // Example: a 200 x 150 panel with tabRowHeight 20 has a 196 x 128 page.
  return {r.width - 4, r.height - tabRowHeight - 2};
}

void FakeToolkit::SetScrollAreaInnerSize(int gadget, int width, int height) {
  FakeGadget& g = gadgets.at(gadget);
  // -1 leaves that dimension as it was.
  if (width != -1) g.innerSize.width = width;
  if (height != -1) g.innerSize.height = height;
}

void FakeToolkit::SetSplitterPaneMinimum(int splitter, int pane, int minimum) {
  gadgets.at(splitter).paneMinimum[pane] = minimum;
}

void FakeToolkit::OnGadgetResized(int gadget, std::function<void()> handler) {
  // A later registration for the same gadget replaces the earlier one.
  resizeHandlers_[gadget] = std::move(handler);
}

}  // namespace vorantis

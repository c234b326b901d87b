/*
 * DialogWindow is the root layout object that owns a toolkit window and exactly one child tree.
 * OpenDialog copies the description into a shared_ptr the window keeps, because every object's
 * record_ refers into it. It then constructs the window (opened hidden), runs CompleteObject on
 * it, registers the shortcuts, sizes and positions the window, and only then shows it. FoldByName
 * and Relayout recompute the layout afterwards, and CloseDialog can record where the window was so
 * that a WindowPlacement can reopen it in the same place.
 */
#include "dialog_window.h"

#include <algorithm>

#include "attributes.h"
#include "builder.h"

namespace vorantis {
namespace {

namespace wf = window_flags;
constexpr int kCloseButtonBits = wf::kTitleBar | wf::kSystemMenu;                     // 0x00C80000
constexpr int kResizableBits = wf::kTitleBar | wf::kSizingFrame;                      // 0x00C40000
constexpr int kMaximizableBits = wf::kTitleBar | wf::kSystemMenu | wf::kMaximizeBox;  // 0x00C90000

int OpenFor(const Element& record, DialogToolkit& toolkit, int owner) {
  // The window always opens hidden, so it is not seen before OpenDialog has built and laid out its
  // content.
  int flags = record.flags | wf::kHidden;
  if (!AttributeIs(record, "CLOSEBUTTON", "NO")) flags |= kCloseButtonBits;
  // The zero rectangle is a placeholder; OpenDialog sets the real position and size with
  // ResizeWindow.
  return toolkit.OpenWindow(record.number, {0, 0, 0, 0}, record.text, flags, owner);
}

}  // namespace

DialogWindow::DialogWindow(const Element& record, BuildContext& context, int owner)
    : SingleChildObject(record, context.toolkit, 10),
      window_(OpenFor(record, context.toolkit, owner)) {}

DialogWindow::~DialogWindow() {
  if (window_ != 0) CloseDialog(nullptr);
}

bool DialogWindow::ForceSize() const { return AttributeIs(record_, "FORCESIZE", "YES"); }

Size DialogWindow::CalculateSize() {
  Size size = SingleChildObject::CalculateSize();
  // With FORCESIZE, every measurement also resets the window's minimum size to the size the
  // content needs.
  if (ForceSize()) toolkit_.SetWindowMinimumSize(window_, size);
  return size;
}

int DialogWindow::GadgetByName(const std::string& name) {
  // FindByName compares exactly, so only records whose stored name is already upper case can match
  // here.
  DialogObject* found = FindByName(UpperCase(name));
  return found ? found->Gadget() : 0;
}

void DialogWindow::FoldByName(const std::string& name, bool state) {
  DialogObject* found = FindByName(UpperCase(name));
  if (!found) return;
  // The flag is set before folding, so the object reports 0x0 in the Relayout below.
  found->SetFolded(state);
  if (state) {
    found->Fold(true);
  } else {
    bool hiddenAbove = false;
    // The walk starts at the object itself, whose flag was just cleared, and checks every
    // ancestor; a part inside a folded part stays hidden.
    for (DialogObject* o = found; o; o = o->Parent()) hiddenAbove |= o->IsFolded();
    if (!hiddenAbove) found->Fold(false);
  }
  // Runs in both directions, because the folded part's size changed to or from 0x0.
  Relayout();
}

void DialogWindow::UpdateTitleAndTexts() {
  toolkit_.SetWindowTitle(window_, record_.text);
  UpdateTexts();
}

void DialogWindow::Relayout() {
  Size size = RequestSize();
  bool keepsSize =
      toolkit_.GetWindowState(window_) == WindowState::Maximized || HasAnyFlag(kResizableBits);
  Size current = toolkit_.WindowInnerSize(window_);
  if (keepsSize && ForceSize()) {
    // The window only grows here: a current 300x200 with a required 250x220 becomes 300x220.
    size = {std::max(size.width, current.width), std::max(size.height, current.height)};
    toolkit_.ResizeWindow(window_, nullptr, size);
  } else if (keepsSize) {
    // A resizable or maximized window without FORCESIZE keeps its size, and the content is fitted
    // to it.
    size = current;
  } else {
    toolkit_.ResizeWindow(window_, nullptr, size);
  }
  Resize({0, 0, size.width, size.height});
}

void DialogWindow::FitToWindow() {
  Size inner = toolkit_.WindowInnerSize(window_);
  Resize({0, 0, inner.width, inner.height});
}

void DialogWindow::CloseDialog(WindowPlacement* placement) {
  if (window_ == 0) return;
  WindowState state = toolkit_.GetWindowState(window_);
  // A minimized window leaves *placement untouched. A maximized one only sets maximized, keeping
  // the earlier position and size, so it can be restored to them.
  if (placement && state != WindowState::Minimized) {
    placement->maximized = state == WindowState::Maximized;
    if (!placement->maximized) {
      Point at = toolkit_.WindowOuterPosition(window_);
      Size inner = toolkit_.WindowInnerSize(window_);
      *placement = {at.x, at.y, inner.width, inner.height, false};
    }
  }
  toolkit_.CloseWindow(window_);
  // Cleared so that the destructor does not close the window a second time.
  window_ = 0;
  child_.reset();
}

namespace {

// The size OpenDialog gives the window: the required one, or the placement's.
Size OpeningSize(DialogWindow& window, const WindowPlacement* placement) {
  Size size = window.RequestSize();
  // The stored size is used only for a window with a title bar or sizing frame, and only when both
  // dimensions are known.
  if (!placement || !window.HasAnyFlag(kResizableBits) || placement->width == -1 ||
      placement->height == -1) {
    return size;
  }
  if (window.ForceSize()) {
    // With FORCESIZE the stored size cannot shrink the window below its content: a required
    // 200x150 with a placement of 180x300 gives 200x300.
    return {std::max(size.width, placement->width), std::max(size.height, placement->height)};
  }
  return {placement->width, placement->height};
}

// The outer top-left corner: the placement's, or centred on the primary screen.
Point OpeningPosition(DialogToolkit& toolkit, Size inner, const WindowPlacement* placement) {
  if (placement && placement->x != -1 && placement->y != -1) return {placement->x, placement->y};
  Size screen = toolkit.ScreenSize();
  Size frame = toolkit.FrameSize();
  // The frame size is subtracted along with the inner size, so the whole window is centred: a
  // 1920x1080 screen, a 400x300 inner size and a 16x39 frame give (752, 370).
  return {(screen.width - inner.width - frame.width) / 2,
          (screen.height - inner.height - frame.height) / 2};
}

}  // namespace

std::unique_ptr<DialogWindow> OpenDialog(const Description& description, DialogToolkit& toolkit,
                                         int owner, const WindowPlacement* placement) {
  if (description.root.kind != static_cast<int>(ElementKind::Window)) return nullptr;
  // The copy outlives the caller's description, because the object tree keeps references to its
  // records.
  auto kept = std::make_shared<const Description>(description);
  BuildContext context{toolkit, {}};
  auto window = std::make_unique<DialogWindow>(kept->root, context, owner);
  // If the window cannot be opened, the object is destroyed here; its destructor sees window 0 and
  // closes nothing.
  if (window->WindowNumber() == 0) return nullptr;
  window->description_ = kept;
  CompleteObject(*window, context);
  for (const Shortcut& s : kept->shortcuts) {
    toolkit.AddShortcut(window->WindowNumber(), s.keyCode, s.eventNumber);
  }
  Size size = OpeningSize(*window, placement);
  Point at = OpeningPosition(toolkit, size, placement);
  toolkit.ResizeWindow(window->WindowNumber(), &at, size);
  // The maximized state is restored only when the window has a title bar, system menu or maximize
  // box; the content is then laid out in the maximized inner size rather than the computed one.
  if (placement && placement->maximized && window->HasAnyFlag(kMaximizableBits)) {
    toolkit.MaximizeWindow(window->WindowNumber());
    window->FitToWindow();
  } else {
    window->Resize({0, 0, size.width, size.height});
  }
  const Element& root = kept->root;
  if (AttributeIs(root, "DISABLED", "YES")) toolkit.DisableWindow(window->WindowNumber(), true);
  // Shown last, after sizing and layout, because the window was opened hidden.
  if (!AttributeIs(root, "INVISIBLE", "YES")) toolkit.ShowWindow(window->WindowNumber(), true);
  return window;
}

}  // namespace vorantis

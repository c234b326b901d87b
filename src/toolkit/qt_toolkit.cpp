/*
 * Implements the window half of the Qt toolkit: it starts Qt's application object, keeps each
 * window as a NumberedWindow in Impl::windows under a number the program gives or the toolkit
 * chooses, and answers the window calls by looking that number up. The user's actions are not
 * acted on directly: the close box and resizes of a shown window become ToolkitEvents queued by
 * Impl::Push, which also ends a WaitEvent loop in progress. A close from the program goes through
 * AllowClose first, so that closeEvent lets the window go, and CloseWindow then drops its gadgets
 * and queued events. Objects come only from Create, which makes sure a QApplication exists first.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <cstdlib>

#include "qt_toolkit_impl.h"
#include "virtual_keys.h"

namespace vorantis {
namespace {

namespace wf = window_flags;

// CustomizeWindowHint makes the frame show only the hints added here. The title bar needs every
// bit of kTitleBar; a window without it is frameless, while its system menu, minimize and maximize
// bits still add their hints.
Qt::WindowFlags QtWindowFlags(int flags) {
  Qt::WindowFlags out = Qt::Window | Qt::CustomizeWindowHint;
  if ((flags & wf::kTitleBar) == wf::kTitleBar)
    out |= Qt::WindowTitleHint;
  else
    out |= Qt::FramelessWindowHint;
  if (flags & wf::kSystemMenu) out |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (flags & wf::kMinimizeBox) out |= Qt::WindowMinimizeButtonHint;
  if (flags & wf::kMaximizeBox) out |= Qt::WindowMaximizeButtonHint;
  return out;
}

bool Sizable(int flags) { return (flags & wf::kSizingFrame) != 0; }

}  // namespace

NumberedWindow::NumberedWindow(QtToolkit::Impl& toolkit, int number, QWidget* owner,
                               Qt::WindowFlags flags)
    : QWidget(owner, flags), toolkit_(toolkit), number_(number) {}

void NumberedWindow::closeEvent(QCloseEvent* event) {
  // Set by AllowClose: the program's own close is accepted without queuing a CloseWindow event.
  if (closing_) return event->accept();
  // The close box only asks; the program decides whether the window goes.
  event->ignore();
  toolkit_.Push({EventType::CloseWindow, number_, 0});
}

void NumberedWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only a shown window queues SizeWindow, so OpenWindow sizing the window before showing it
  // queues nothing.
  if (isVisible()) toolkit_.Push({EventType::SizeWindow, number_, 0});
}

bool QtToolkit::DisplayAvailable() {
  // True when any of the three is set to a non-empty value; an empty variable counts as unset.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

namespace {

bool PlatformChosen() {
  const char* value = std::getenv("QT_QPA_PLATFORM");
  return value && *value;
}

// Starts Qt's application object. Unless a platform was chosen, the display's platforms are
// tried first and the offscreen one last, so that a display that cannot be reached ends in a
// message rather than in Qt aborting the process.
void StartApplication() {
  // Qt keeps references to argc and argv for the application's lifetime.
  static char name[] = "vorantis";
  static char option[] = "-platform";
  static char platforms[] = "xcb;wayland;offscreen";
  static char* argv[] = {name, option, platforms, nullptr};
  // Computed once, at the first start: with QT_QPA_PLATFORM set only the program name is passed,
  // so the variable's platform applies instead of the list.
  static int argc = PlatformChosen() ? 1 : 3;
  new QApplication(argc, argv);  // lives until the process ends
}

}  // namespace

std::unique_ptr<QtToolkit> QtToolkit::Create(std::string* error) {
  if (!DisplayAvailable()) {
    *error = "no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset";
    return nullptr;
  }
  if (!QApplication::instance()) StartApplication();
  // Reaching offscreen without asking for it means every display platform in the list failed;
  // offscreen chosen through QT_QPA_PLATFORM is accepted.
  if (!PlatformChosen() && QGuiApplication::platformName() == QLatin1String("offscreen")) {
    *error = "cannot connect to the display";
    return nullptr;
  }
  return std::unique_ptr<QtToolkit>(new QtToolkit());
}

QtToolkit::QtToolkit() : impl_(std::make_unique<Impl>()) {}

QtToolkit::~QtToolkit() {
  for (auto& [number, window] : impl_->windows) {
    if (window.widget) {
      // AllowClose makes any close during deletion be accepted rather than queued; a null QPointer
      // means the widget is already gone.
      window.widget->AllowClose();
      delete window.widget;
    }
  }
}

int QtToolkit::Impl::ChooseNumber(int requested, bool isWindow) {
  // A given number is used as is, even if taken. For kAnyNumber the counter skips numbers already
  // in the map of that kind: with windows 0x10000 and 0x10001 open it returns 0x10002 and leaves
  // nextNumber at 0x10003.
  if (requested != kAnyNumber) return requested;
  while (isWindow ? windows.count(nextNumber) : gadgets.count(nextNumber)) ++nextNumber;
  return nextNumber++;
}

NumberedWindow* QtToolkit::Impl::WindowWidget(int window) const {
  auto it = windows.find(window);
  // Null for an unknown number and also when the widget was destroyed elsewhere, since the
  // QPointer clears itself.
  return it == windows.end() ? nullptr : it->second.widget.data();
}

void QtToolkit::Impl::Push(const ToolkitEvent& event) {
  events.push_back(event);
  // Quitting the loop of a WaitEvent in progress lets it return with the event just queued.
  if (waiting) waiting->quit();
}

int QtToolkit::OpenWindow(int number, Rect inner, const std::string& title, int flags, int owner) {
  number = impl_->ChooseNumber(number, true);
  // Reusing a number replaces the window: the old one is closed first, together with its gadgets
  // and queued events.
  if (impl_->WindowWidget(number)) CloseWindow(number);
  auto* widget =
      new NumberedWindow(*impl_, number, impl_->WindowWidget(owner), QtWindowFlags(flags));
  widget->setWindowTitle(Q(title));
  // The toolkit deletes its windows itself, so a close must not delete one behind the map.
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  impl_->windows[number] = {widget, flags};
  // The new window becomes the only open gadget list, so gadgets created next go straight into it.
  impl_->lists = {widget};
  impl_->currentWindow = number;
  // Needs the map entry above, since ResizeWindow reads the flags; the window is still hidden
  // here, so no SizeWindow event is queued.
  ResizeWindow(number, nullptr, {inner.width, inner.height});
  widget->move(inner.x, inner.y);
  if (!(flags & wf::kHidden)) widget->show();
  return number;
}

void QtToolkit::CloseWindow(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  if (!widget) return;
  widget->AllowClose();
  // AllowClose first makes closeEvent accept instead of queuing a CloseWindow event.
  widget->close();
  delete widget;
  impl_->windows.erase(window);
  // Dropping the window's gadgets and pending events keeps later polls from reporting a window
  // that no longer exists.
  std::erase_if(impl_->gadgets, [&](const auto& g) { return g.second.window == window; });
  std::erase_if(impl_->events, [&](const ToolkitEvent& e) { return e.window == window; });
}

void QtToolkit::ResizeWindow(int window, const Point* outer, Size inner) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  if (!widget) return;
  // A window without kSizingFrame gets a fixed size, which stops the user from dragging its frame;
  // a null outer keeps the position.
  if (Sizable(impl_->windows[window].flags))
    widget->resize(inner.width, inner.height);
  else
    widget->setFixedSize(inner.width, inner.height);
  if (outer) widget->move(outer->x, outer->y);
}

Size QtToolkit::WindowInnerSize(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  return widget ? Size{widget->width(), widget->height()} : Size{};
}

Point QtToolkit::WindowOuterPosition(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  return widget ? Point{widget->x(), widget->y()} : Point{};
}

WindowState QtToolkit::GetWindowState(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  if (!widget) return WindowState::Normal;
  // Minimized is tested first, so a maximized window that is minimized reports Minimized.
  if (widget->windowState() & Qt::WindowMinimized) return WindowState::Minimized;
  if (widget->windowState() & Qt::WindowMaximized) return WindowState::Maximized;
  return WindowState::Normal;
}

void QtToolkit::MaximizeWindow(int window) {
  if (NumberedWindow* widget = impl_->WindowWidget(window)) {
    // Adds the maximized bit and keeps the others, such as minimized.
    widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
  }
}

void QtToolkit::SetWindowMinimumSize(int window, Size inner) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  // A fixed-size window already has its minimum, so the call is ignored for it.
  if (widget && Sizable(impl_->windows[window].flags))
    widget->setMinimumSize(inner.width, inner.height);
}

void QtToolkit::ShowWindow(int window, bool visible) {
  if (NumberedWindow* widget = impl_->WindowWidget(window)) widget->setVisible(visible);
}

void QtToolkit::DisableWindow(int window, bool disabled) {
  if (NumberedWindow* widget = impl_->WindowWidget(window)) widget->setDisabled(disabled);
}

void QtToolkit::SetWindowTitle(int window, const std::string& title) {
  if (NumberedWindow* widget = impl_->WindowWidget(window)) widget->setWindowTitle(Q(title));
}

void QtToolkit::AddShortcut(int window, int keyCode, int eventNumber) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  if (!widget) return;
  // One QShortcut per Qt key: code 13 yields Return and Enter, both pushing the same Menu event,
  // and a code without counterpart adds none. Shortcuts are children of the window and go with it;
  // WindowShortcut makes them fire only while that window is active.
  for (int key : QtKeysFor(keyCode)) {
    auto* shortcut = new QShortcut(QKeySequence(key), widget);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, widget, [this, window, eventNumber] {
      impl_->Push({EventType::Menu, window, eventNumber});
    });
  }
}

Size QtToolkit::ScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? Size{screen->size().width(), screen->size().height()} : Size{};
}

// Qt knows a frame's size only once a window has been decorated; a shown window tells it.
Size QtToolkit::FrameSize() {
  // The first shown window with a title bar gives the answer, any kTitleBar bit counting here: a
  // frame of 810 by 630 around an inner 800 by 600 yields {10, 30}. Without such a window the size
  // is zero.
  for (auto& [number, window] : impl_->windows) {
    QWidget* w = window.widget;
    if (!w || !w->isVisible() || !(window.flags & wf::kTitleBar)) continue;
    QRect frame = w->frameGeometry(), inner = w->geometry();
    return {frame.width() - inner.width(), frame.height() - inner.height()};
  }
  return {};
}

bool QtToolkit::WindowExists(int window) const { return impl_->WindowWidget(window) != nullptr; }

bool QtToolkit::IsWindowVisible(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  return widget && widget->isVisible();
}

bool QtToolkit::IsWindowDisabled(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  return widget && !widget->isEnabled();
}

std::string QtToolkit::WindowTitle(int window) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  return widget ? S(widget->windowTitle()) : std::string();
}

void QtToolkit::ActivateWindow(int window) {
  if (NumberedWindow* widget = impl_->WindowWidget(window)) {
    widget->raise();
    widget->activateWindow();
  }
}

bool QtToolkit::SaveScreenshot(int window, const std::string& path) {
  NumberedWindow* widget = impl_->WindowWidget(window);
  // False for an unknown window or when the PNG cannot be written; grab renders the widget's own
  // area.
  return widget && widget->grab().save(Q(path), "PNG");
}

}  // namespace vorantis

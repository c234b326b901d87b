// The event queue: gadget signals, shortcuts and window events become queued events that the
// program reads with or without waiting.

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include "qt_toolkit_impl.h"

namespace vorantis {

// Turns gadget signals into queued events and hands them to the program one at a time.
// ConnectEvents tags each event with the window that was current when the gadget was created.
// PollEvent lets Qt process pending events once, then pops the oldest queued event or returns an
// empty one. WaitEvent blocks in a nested QEventLoop until a timeout or the predicate set by
// EndWaitsWhen ends it, then polls. CloseWindowsWhenWaiting makes an endless wait on an empty
// queue first close every visible, enabled window.
void QtToolkit::Impl::ConnectEvents(QWidget* widget, GadgetKind kind, int number) {
  int window = currentWindow;
  // The window is copied now, so the event names the gadget's window even after currentWindow
  // moves on.
  auto push = [this, window, number] { Push({EventType::Gadget, window, number}); };
  if (kind == GadgetKind::Hyperlink) {
    // A hyperlink is a QLabel, so its kind is checked first. Using the widget as context drops
    // each connection along with the widget.
    QObject::connect(static_cast<QLabel*>(widget), &QLabel::linkActivated, widget, push);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    QObject::connect(button, &QAbstractButton::clicked, widget, push);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    QObject::connect(combo, &QComboBox::activated, widget, push);
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    QObject::connect(list, &QListWidget::itemClicked, widget, push);
  } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
    QObject::connect(tree, &QTreeWidget::itemClicked, widget, push);
  }
}

ToolkitEvent QtToolkit::PollEvent() {
  if (impl_->events.empty()) QCoreApplication::processEvents();
  if (impl_->events.empty()) return {};
  ToolkitEvent event = impl_->events.front();
  impl_->events.pop_front();
  return event;
}

ToolkitEvent QtToolkit::WaitEvent(int timeoutMs) {
  if (impl_->events.empty()) QCoreApplication::processEvents();
  // When the end condition already holds, the call returns without blocking.
  if (impl_->WaitsEnded()) return PollEvent();
  if (impl_->events.empty() && timeoutMs < 0 && impl_->closeWhenWaiting)
    impl_->CloseWaitingWindows();
  if (impl_->events.empty()) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative timeout leaves the timer stopped, so only the end predicate or another quit of
    // the loop ends the wait.
    if (timeoutMs >= 0) timer.start(timeoutMs);
    // The polling timer is a child of the loop, so it is deleted when this wait returns.
    impl_->EndWhenWaitsEnd(&loop, [&loop] { loop.quit(); });
    impl_->waiting = &loop;
    loop.exec();
    impl_->waiting = nullptr;
  }
  // Returns an empty event when the timeout fired with nothing queued.
  return PollEvent();
}

void QtToolkit::CloseWindowsWhenWaiting() { impl_->closeWhenWaiting = true; }

void QtToolkit::EndWaitsWhen(std::function<bool()> ended) { impl_->waitsEnded = std::move(ended); }

void QtToolkit::Impl::EndWhenWaitsEnd(QObject* owner, std::function<void()> end) {
  if (!waitsEnded) return;
  constexpr int kLookMs = 100;
  auto* timer = new QTimer(owner);  // goes with the owner
  QObject::connect(timer, &QTimer::timeout, owner, [this, end = std::move(end)] {
    if (WaitsEnded()) end();
  });
  timer->start(kLookMs);
}

// A disabled window waits for another one (the start window during a run), so it stays.
void QtToolkit::Impl::CloseWaitingWindows() {
  for (auto& [number, window] : windows) {
    if (window.widget && window.widget->isVisible() && window.widget->isEnabled())
      window.widget->close();
  }
}

}  // namespace vorantis

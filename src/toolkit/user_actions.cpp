#include "user_actions.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "qt_toolkit_impl.h"
#include "virtual_keys.h"

namespace vorantis {
namespace {

QWidget* GadgetWidget(QtToolkit& toolkit, int gadget) { return toolkit.impl().Widget(gadget); }

// Keys go to the active window only, as they would for a person.
void Activate(QWidget* window) {
  if (QApplication::activeWindow() == window) return;
  window->activateWindow();
  // A window that cannot become active simply receives no shortcut, which a test then sees.
  (void)QTest::qWaitForWindowActive(window, 1000);
}

Qt::Key KeyOf(int virtualKey) {
  auto keys = QtKeysFor(virtualKey);
  return keys.empty() ? Qt::Key_unknown : static_cast<Qt::Key>(keys.front());
}

}  // namespace

void ClickGadget(QtToolkit& toolkit, int gadget) {
  QWidget* w = GadgetWidget(toolkit, gadget);
  if (!w) return;
  if (auto* label = qobject_cast<QLabel*>(w)) {
    emit label->linkActivated(QStringLiteral("#"));  // a link has no single point to click
    return;
  }
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void PressKey(QtToolkit& toolkit, int window, int virtualKey) {
  QWidget* w = toolkit.impl().WindowWidget(window);
  if (!w) return;
  Activate(w);
  QWidget* target = w->focusWidget() ? w->focusWidget() : w;
  QTest::keyClick(target, KeyOf(virtualKey));
}

void PressKeyOnGadget(QtToolkit& toolkit, int gadget, int virtualKey) {
  QWidget* w = GadgetWidget(toolkit, gadget);
  if (!w) return;
  Activate(w->window());
  w->setFocus();
  QTest::keyClick(w, KeyOf(virtualKey));
}

void ClickCloseBox(QtToolkit& toolkit, int window) {
  if (QWidget* w = toolkit.impl().WindowWidget(window)) w->close();
}

void TypeText(QtToolkit& toolkit, int gadget, const std::string& text) {
  if (QWidget* w = GadgetWidget(toolkit, gadget)) QTest::keyClicks(w, Q(text));
}

void DragWindowSize(QtToolkit& toolkit, int window, Size inner) {
  if (QWidget* w = toolkit.impl().WindowWidget(window)) w->resize(inner.width, inner.height);
}

}  // namespace vorantis

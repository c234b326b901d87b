#pragma once
// Inside of the Qt toolkit, shared by its source files only.

#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "toolkit/qt_toolkit.h"

namespace vorantis {

/// A toolkit window: its close box and size changes become queued events.
class NumberedWindow : public QWidget {
 public:
  NumberedWindow(QtToolkit::Impl& toolkit, int number, QWidget* owner, Qt::WindowFlags flags);
  /// Lets the next close through (the program closes the window itself).
  void AllowClose() { closing_ = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QtToolkit::Impl& toolkit_;
  int number_;
  bool closing_ = false;
};

struct QtToolkit::Impl {
  struct Window {
    QPointer<NumberedWindow> widget;
    int flags = 0;
  };
  struct Gadget {
    QPointer<QWidget> widget;
    QPointer<QWidget> inside;  // where children go: container, scroll area content, panel
    GadgetKind kind = GadgetKind::Button;
    int window = 0;
    int colour = 0;       // hyperlink
    QStringList columns;  // column list titles
  };

  std::map<int, Window> windows;
  std::map<int, Gadget> gadgets;
  std::vector<QPointer<QWidget>> lists;  // current gadget list last
  int currentWindow = 0;
  int nextNumber = 0x10000;  // numbers the toolkit chooses lie above given ones
  std::deque<ToolkitEvent> events;
  QEventLoop* waiting = nullptr;  // the loop of a WaitEvent in progress
  RequesterHook requesterHook;
  bool closeWhenWaiting = false;
  std::function<bool()> waitsEnded;

  void Push(const ToolkitEvent& event);
  int ChooseNumber(int requested, bool isWindow);
  NumberedWindow* WindowWidget(int window) const;
  /// Clicks the close box of every visible, enabled window.
  void CloseWaitingWindows();
  bool WaitsEnded() const { return waitsEnded && waitsEnded(); }
  /// Calls `end` once WaitsEnded() turns true while `owner` lives and runs an event loop.
  void EndWhenWaitsEnd(QObject* owner, std::function<void()> end);
  QWidget* Widget(int gadget) const;
  const Gadget* Find(int gadget) const;
  /// Creates the widget of a request inside `parent`; sets `inside` for containers.
  QWidget* MakeWidget(const GadgetRequest& request, QWidget* parent, Gadget& gadget, int number);
  void ConnectEvents(QWidget* widget, GadgetKind kind, int number);
  /// Applies a geometry at once, also to a hidden widget, so that sizes can be read back.
  static void ApplyGeometry(QWidget* widget, const QRect& rect);
};

/// Converts between the program's UTF-8 text and Qt strings.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

/// A requester filter "name|pattern|name|pattern" (patterns joined by ";") as Qt's list of
/// "name (pattern pattern)" entries.
QStringList QtFilters(const std::string& filter);

}  // namespace vorantis

// Creating, placing and measuring gadgets, and the gadget lists they are created in.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "hyperlink.h"
#include "qt_toolkit_impl.h"

namespace vorantis {
namespace {

// Builds Qt widgets for gadget requests and keeps them in the gadgets map by number. A stack of
// open gadget lists decides where each new widget goes: containers, panels and scroll areas push
// their inside widget, CloseGadgetList pops it, and AddTab swaps the top for the new page. Lookups
// go through Find, which treats a record whose widget pointer is null as absent. Geometry goes
// through ApplyGeometry, which sends resize events to hidden widgets, so splitter and tab layouts
// are ready before the window is shown. Measurement methods read Qt size hints and style metrics.
constexpr int kDefaultButtonFlag = 1;
constexpr int kReadOnlyFlag = 2048;
constexpr int kBorderedTextFlag = 0x20000;

QWidget* MakeContainer(int flags, QWidget* parent) {
  auto* frame = new QFrame(parent);
  // Flags of 0 leave the container without a frame.
  if (flags != 0) {
    // Bit 1 draws a flat single line; any other border style a sunken one.
    frame->setFrameStyle(flags & 1 ? QFrame::Box | QFrame::Plain : QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
  }
  return frame;
}

QWidget* MakeScrollArea(const GadgetRequest& r, QWidget* parent, QWidget** inside) {
  auto* area = new QScrollArea(parent);
  auto* content = new QWidget;
  // Negative inner sizes become 0.
  content->resize(std::max(r.innerWidth, 0), std::max(r.innerHeight, 0));
  area->setWidget(content);
  // The content keeps its own size, set later by SetScrollAreaInnerSize, instead of following the
  // viewport.
  area->setWidgetResizable(false);
  area->horizontalScrollBar()->setSingleStep(r.step);
  area->verticalScrollBar()->setSingleStep(r.step);
  *inside = content;
  return area;
}

QWidget* MakeColumnList(const GadgetRequest& r, QWidget* parent, QStringList* columns) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  *columns = {Q(r.text)};
  list->setHeaderLabels(*columns);
  list->setColumnWidth(0, r.columnWidth);
  return list;
}

QWidget* MakeSplitter(const GadgetRequest& r, QWidget* parent, const QtToolkit::Impl& impl) {
  // Bit 1 of the flags selects a horizontal splitter and bit 2 a wider handle.
  auto* splitter = new QSplitter(r.flags & 1 ? Qt::Horizontal : Qt::Vertical, parent);
  splitter->setHandleWidth(r.flags & 2 ? 7 : 4);
  // Panes cannot be dragged down to zero size.
  splitter->setChildrenCollapsible(false);
  for (int pane : {r.firstPane, r.secondPane}) {
    // Pane numbers that name no gadget are skipped. The named widgets are moved into the splitter.
    if (QWidget* widget = impl.Widget(pane)) splitter->addWidget(widget);
  }
  return splitter;
}

// Scroll bars and track bars: horizontal sliders over the request's range.
template <typename Slider>
QWidget* MakeSlider(const GadgetRequest& r, QWidget* parent) {
  auto* slider = new Slider(Qt::Horizontal, parent);
  slider->setRange(r.minimum, r.maximum);
  // A page of 0 or less keeps Qt's default page step.
  slider->setPageStep(r.page > 0 ? r.page : slider->pageStep());
  return slider;
}

QWidget* MakeEditor(const GadgetRequest& r, QWidget* parent) {
  auto* editor = new QPlainTextEdit(Q(r.text), parent);
  editor->setReadOnly(r.flags & kReadOnlyFlag);
  return editor;
}

QWidget* MakeText(const GadgetRequest& r, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Labels show names from disk; one that looks like markup must not be rendered as such.
  label->setTextFormat(Qt::PlainText);
  label->setText(Q(r.text));
  if (r.flags & kBorderedTextFlag) label->setFrameStyle(QFrame::Box | QFrame::Plain);
  return label;
}

QWidget* MakeButton(const GadgetRequest& r, QWidget* parent) {
  auto* button = new QPushButton(Q(r.text), parent);
  button->setDefault(r.flags & kDefaultButtonFlag);
  return button;
}

QWidget* MakeProgressBar(const GadgetRequest& r, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(r.minimum, r.maximum);
  // Starts empty, at the minimum, with no percentage text.
  bar->setValue(r.minimum);
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

// Creates the Qt widget for one request under `parent` and fills the gadget record. Only
// Container, Panel and ScrollArea set `inside`, the widget that later gadgets are created in.
QWidget* QtToolkit::Impl::MakeWidget(const GadgetRequest& r, QWidget* parent, Gadget& gadget,
                                     int number) {
  QWidget* inside = nullptr;
  QWidget* widget = nullptr;
  switch (r.kind) {
    case GadgetKind::Button: widget = MakeButton(r, parent); break;
    case GadgetKind::CheckBox: widget = new QCheckBox(Q(r.text), parent); break;
    case GadgetKind::Image: widget = new QLabel(parent); break;
    case GadgetKind::OptionButton: widget = new QRadioButton(Q(r.text), parent); break;
    case GadgetKind::List: widget = new QListWidget(parent); break;
    case GadgetKind::ColumnList: widget = MakeColumnList(r, parent, &gadget.columns); break;
    case GadgetKind::Tree: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      widget = tree;
      break;
    }
    case GadgetKind::Container: widget = inside = MakeContainer(r.flags, parent); break;
    case GadgetKind::ComboBox: widget = new QComboBox(parent); break;
    case GadgetKind::Text: widget = MakeText(r, parent); break;
    case GadgetKind::StringField: widget = new QLineEdit(Q(r.text), parent); break;
    // A panel's inside is the tab widget itself until AddTab replaces it on the stack with a page.
    case GadgetKind::Panel: widget = inside = new QTabWidget(parent); break;
    case GadgetKind::ScrollArea: widget = MakeScrollArea(r, parent, &inside); break;
    case GadgetKind::Frame: widget = new QGroupBox(Q(r.text), parent); break;
    case GadgetKind::Editor: widget = MakeEditor(r, parent); break;
    case GadgetKind::ScrollBar: widget = MakeSlider<QScrollBar>(r, parent); break;
    case GadgetKind::ProgressBar: widget = MakeProgressBar(r, parent); break;
    case GadgetKind::Splitter: widget = MakeSplitter(r, parent, *this); break;
    case GadgetKind::ShortcutField: widget = new QKeySequenceEdit(parent); break;
    case GadgetKind::ImageButton: widget = new QToolButton(parent); break;
    case GadgetKind::TrackBar: widget = MakeSlider<QSlider>(r, parent); break;
    case GadgetKind::Hyperlink: widget = MakeHyperlink(Q(r.text), r.colour, parent); break;
  }
  gadget.widget = widget;
  gadget.inside = inside;
  gadget.kind = r.kind;
  gadget.colour = r.colour;
  // Called after the record is filled; ConnectEvents reads currentWindow for the event's window.
  ConnectEvents(widget, r.kind, number);
  return widget;
}

int QtToolkit::CreateGadget(const GadgetRequest& request) {
  // The top of the list stack is the parent of the new widget.
  QWidget* parent = impl_->lists.empty() ? nullptr : impl_->lists.back().data();
  if (!parent) return 0;  // no open gadget list: nothing to create the gadget in
  int number = impl_->ChooseNumber(request.number, false);
  // A reused number first destroys the old widget; its record is overwritten below.
  if (impl_->Widget(number)) delete impl_->Widget(number);  // a number names one gadget
  Impl::Gadget gadget;
  gadget.window = impl_->currentWindow;
  QWidget* widget = impl_->MakeWidget(request, parent, gadget, number);
  // Every new gadget starts at 0,0 with size 0x0, as the interface requires; the engine places it
  // later.
  widget->setGeometry(0, 0, 0, 0);
  widget->show();  // shown with its window; hidden only on request
  impl_->gadgets[number] = gadget;
  // Later gadgets are created inside this one until CloseGadgetList.
  if (gadget.inside) impl_->lists.push_back(gadget.inside);
  return number;
}

// Returns null for unknown numbers and for records whose widget pointer has become null.
const QtToolkit::Impl::Gadget* QtToolkit::Impl::Find(int gadget) const {
  auto it = gadgets.find(gadget);
  return it == gadgets.end() || !it->second.widget ? nullptr : &it->second;
}

QWidget* QtToolkit::Impl::Widget(int gadget) const {
  const Gadget* g = Find(gadget);
  return g ? g->widget.data() : nullptr;
}

void QtToolkit::Impl::ApplyGeometry(QWidget* widget, const QRect& rect) {
  QSize old = widget->size();
  widget->setGeometry(rect);
  // A hidden widget gets its resize event only when shown; splitters and tab panels lay out
  // their panes on that event, and the engine reads the pane sizes right away.
  if (!widget->isVisible()) {
    QResizeEvent event(rect.size(), old);
    QApplication::sendEvent(widget, &event);
  }
}

bool QtToolkit::GadgetExists(int gadget) const { return impl_->Find(gadget) != nullptr; }

void QtToolkit::ResizeGadget(int gadget, Rect rect) {
  if (QWidget* w = impl_->Widget(gadget)) {
    // Negative sizes become 0.
    Impl::ApplyGeometry(w,
                        QRect(rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0)));
  }
}

void QtToolkit::HideGadget(int gadget, bool hidden) {
  if (QWidget* w = impl_->Widget(gadget)) w->setVisible(!hidden);
}

void QtToolkit::DisableGadget(int gadget, bool disabled) {
  if (QWidget* w = impl_->Widget(gadget)) w->setDisabled(disabled);
}

Size QtToolkit::RequiredSize(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  if (!w) return {};
  // Takes the larger of the size hint and the minimum size hint in each dimension; negative
  // results become 0.
  QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint());
  return {std::max(hint.width(), 0), std::max(hint.height(), 0)};
}

Size QtToolkit::GadgetSize(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  return w ? Size{w->width(), w->height()} : Size{};
}

Rect QtToolkit::GadgetRect(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  return w ? Rect{w->x(), w->y(), w->width(), w->height()} : Rect{};
}

bool QtToolkit::IsGadgetHidden(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  // isHidden reports an explicit hide, even while the window itself is not shown.
  return w && w->isHidden();
}

bool QtToolkit::IsGadgetDisabled(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  return w && !w->isEnabled();
}

void QtToolkit::CloseGadgetList() {
  // Closing with no open list does nothing.
  if (!impl_->lists.empty()) impl_->lists.pop_back();
}

void QtToolkit::OpenGadgetList(int gadget) {
  const Impl::Gadget* g = impl_->Find(gadget);
  // Only gadgets that have an inside widget can be reopened.
  if (g && g->inside) impl_->lists.push_back(g->inside);
}

void QtToolkit::AddTab(int panel, int index, const std::string& title) {
  auto* tabs = qobject_cast<QTabWidget*>(impl_->Widget(panel));
  if (!tabs) return;
  auto* page = new QWidget;
  tabs->insertTab(index, page, Q(title));
  // A new page takes the place of the panel or of the panel's previous page.
  auto& lists = impl_->lists;
  // The top is replaced when it is the panel itself or one of its pages. So after AddTab(p,0) and
  // AddTab(p,1) one CloseGadgetList leaves the panel.
  bool ofThisPanel = !lists.empty() && (lists.back() == tabs || tabs->indexOf(lists.back()) >= 0);
  if (ofThisPanel)
    lists.back() = page;
  else
    lists.push_back(page);
}

void QtToolkit::SetTabTitle(int panel, int index, const std::string& title) {
  if (auto* tabs = qobject_cast<QTabWidget*>(impl_->Widget(panel)))
    tabs->setTabText(index, Q(title));
}

int QtToolkit::ListItemHeight(int gadget) {
  auto* list = qobject_cast<QListWidget*>(impl_->Widget(gadget));
  if (!list) return 0;
  // Row height needs a row, so an empty list gets a sample item, which is measured and removed
  // again.
  if (list->count() > 0) return list->sizeHintForRow(0);
  list->addItem(QStringLiteral("Xy"));
  int height = list->sizeHintForRow(0);
  delete list->takeItem(0);
  return height;
}

int QtToolkit::EdgeHeight() {
  return QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

int QtToolkit::BorderWidth() { return 1; }

int QtToolkit::FrameTitleHeight(int frame) {
  QWidget* w = impl_->Widget(frame);
  // Uses the frame's font line height, whatever the title text is.
  return w ? w->fontMetrics().height() : 0;
}

int QtToolkit::PanelTabRowHeight(int panel) {
  auto* tabs = qobject_cast<QTabWidget*>(impl_->Widget(panel));
  return tabs ? tabs->tabBar()->sizeHint().height() : 0;
}

Size QtToolkit::PanelPageSize(int panel) {
  auto* tabs = qobject_cast<QTabWidget*>(impl_->Widget(panel));
  if (!tabs) return {};
  auto* stack = tabs->findChild<QStackedWidget*>();
  // A visible panel reports the real size of its page stack.
  if (stack && tabs->isVisible()) return {stack->width(), stack->height()};
  // A hidden tab panel lays its pages out only when shown; until then work the page out
  // from the tab row and the frame around the pages.
  int frame = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  int row = tabs->tabBar()->sizeHint().height();
  // For example, a 300x200 panel with a frame width of 2 and a tab row of 24 gives 296x172.
  return {std::max(tabs->width() - 2 * frame, 0), std::max(tabs->height() - row - 2 * frame, 0)};
}

void QtToolkit::SetScrollAreaInnerSize(int gadget, int width, int height) {
  const Impl::Gadget* g = impl_->Find(gadget);
  if (!g || !g->inside) return;
  QSize size = g->inside->size();
  // -1 keeps a dimension: (500,-1) on a 300x200 content gives 500x200.
  g->inside->resize(width == -1 ? size.width() : width, height == -1 ? size.height() : height);
}

void QtToolkit::SetSplitterPaneMinimum(int splitter, int pane, int minimum) {
  auto* s = qobject_cast<QSplitter*>(impl_->Widget(splitter));
  // The minimum applies along the splitter's axis; out-of-range panes are ignored.
  if (!s || pane < 0 || pane >= s->count()) return;
  if (s->orientation() == Qt::Horizontal)
    s->widget(pane)->setMinimumWidth(minimum);
  else
    s->widget(pane)->setMinimumHeight(minimum);
}

namespace {

// Calls a handler on each resize of its target. As a child of the target it is deleted with it,
// and it never consumes the event.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QObject* target, std::function<void()> handler)
      : QObject(target), handler_(std::move(handler)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) handler_();
    return false;
  }

 private:
  std::function<void()> handler_;
};

}  // namespace

void QtToolkit::OnGadgetResized(int gadget, std::function<void()> handler) {
  // Each call adds another watcher, so every handler registered for the gadget runs on each
  // resize.
  if (QWidget* w = impl_->Widget(gadget)) new ResizeWatcher(w, std::move(handler));
}

}  // namespace vorantis

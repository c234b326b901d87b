// Texts, states, entries and coloured log lines of gadgets.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>

#include "hyperlink.h"
#include "qt_toolkit_impl.h"

namespace vorantis {

// Reads and writes the content of gadgets by their number: texts, check and selection states,
// slider and progress ranges, list entries, column titles and coloured log lines. Each method
// finds the widget, then tries the widget kinds in turn with qobject_cast. Unknown numbers and
// kinds that match no branch are ignored, or yield 0, -1 or an empty value. Column titles are kept
// in the gadget record and the tree header is rebuilt from that list, so the record and the header
// stay in step.
void QtToolkit::SetGadgetText(int gadget, const std::string& text) {
  const Impl::Gadget* g = impl_->Find(gadget);
  if (!g) return;
  QWidget* w = g->widget;
  QString t = Q(text);
  // Hyperlinks are QLabels too, so they are handled first; this rewrites the markup in the stored
  // colour.
  if (g->kind == GadgetKind::Hyperlink)
    SetHyperlinkText(static_cast<QLabel*>(w), t, g->colour);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
    p->setPlainText(t);
  else if (auto* f = qobject_cast<QGroupBox*>(w))
    f->setTitle(t);
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
    c->setEditText(t);
}

std::string QtToolkit::GetGadgetText(int gadget) {
  const Impl::Gadget* g = impl_->Find(gadget);
  if (!g) return {};
  QWidget* w = g->widget;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return S(b->text());
  // Buttons are handled first; a hyperlink then returns its stored caption rather than the label's
  // markup.
  if (g->kind == GadgetKind::Hyperlink) return S(w->property(kHyperlinkCaption).toString());
  if (auto* l = qobject_cast<QLabel*>(w)) return S(l->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return S(e->text());
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return S(p->toPlainText());
  if (auto* f = qobject_cast<QGroupBox*>(w)) return S(f->title());
  // Returns the current entry's text, which is empty when nothing is selected.
  if (auto* c = qobject_cast<QComboBox*>(w)) return S(c->currentText());
  return {};
}

// A missing gadget gives a null widget, every cast fails, and the result is 0.
int QtToolkit::GetGadgetState(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? 1 : 0;
  if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) return s->value();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
  // Returns -1 when nothing is selected or the current item is not a top-level one.
  if (auto* t = qobject_cast<QTreeWidget*>(w)) return t->indexOfTopLevelItem(t->currentItem());
  if (auto* p = qobject_cast<QTabWidget*>(w)) return p->currentIndex();
  return 0;
}

void QtToolkit::SetGadgetState(int gadget, int state) {
  QWidget* w = impl_->Widget(gadget);
  // Any nonzero state checks the button.
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setChecked(state != 0);
  else if (auto* p = qobject_cast<QProgressBar*>(w))
    p->setValue(state);
  else if (auto* s = qobject_cast<QAbstractSlider*>(w))
    s->setValue(state);
  else if (auto* c = qobject_cast<QComboBox*>(w))
    c->setCurrentIndex(state);
  else if (auto* l = qobject_cast<QListWidget*>(w))
    l->setCurrentRow(state);
  else if (auto* t = qobject_cast<QTreeWidget*>(w))
    t->setCurrentItem(t->topLevelItem(state));
  else if (auto* tabs = qobject_cast<QTabWidget*>(w))
    tabs->setCurrentIndex(state);
}

void QtToolkit::SetGadgetMaximum(int gadget, int maximum) {
  QWidget* w = impl_->Widget(gadget);
  if (auto* p = qobject_cast<QProgressBar*>(w))
    p->setMaximum(maximum);
  else if (auto* s = qobject_cast<QAbstractSlider*>(w))
    s->setMaximum(maximum);
}

int QtToolkit::GetGadgetMaximum(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  if (auto* p = qobject_cast<QProgressBar*>(w)) return p->maximum();
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) return s->maximum();
  return 0;
}

void QtToolkit::AddGadgetItem(int gadget, int position, const std::string& text, int) {
  QWidget* w = impl_->Widget(gadget);
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    // Any out-of-range position is clamped. For example, -1 or 99 in a list of 3 inserts at 0 or
    // 3.
    l->insertItem(std::clamp(position, 0, l->count()), Q(text));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->insertItem(std::clamp(position, 0, c->count()), Q(text));
  } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
    // A column list item carries one text per column, separated by line feeds.
    auto* item = new QTreeWidgetItem(Q(text).split(QLatin1Char('\n')));
    t->insertTopLevelItem(std::clamp(position, 0, t->topLevelItemCount()), item);
  }
}

void QtToolkit::SetGadgetItemText(int gadget, int position, const std::string& text) {
  QWidget* w = impl_->Widget(gadget);
  // Out-of-range positions are ignored. For a column list only the first column's text is
  // replaced.
  if (auto* l = qobject_cast<QListWidget*>(w); l && l->item(position))
    l->item(position)->setText(Q(text));
  else if (auto* c = qobject_cast<QComboBox*>(w); c && position >= 0 && position < c->count())
    c->setItemText(position, Q(text));
  else if (auto* t = qobject_cast<QTreeWidget*>(w); t && t->topLevelItem(position))
    t->topLevelItem(position)->setText(0, Q(text));
}

int QtToolkit::CountGadgetItems(int gadget) {
  QWidget* w = impl_->Widget(gadget);
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
  if (auto* t = qobject_cast<QTreeWidget*>(w)) return t->topLevelItemCount();
  return 0;
}

std::string QtToolkit::GetGadgetItemText(int gadget, int position) {
  QWidget* w = impl_->Widget(gadget);
  if (auto* l = qobject_cast<QListWidget*>(w); l && l->item(position))
    return S(l->item(position)->text());
  if (auto* c = qobject_cast<QComboBox*>(w); c && position >= 0 && position < c->count())
    return S(c->itemText(position));
  if (auto* t = qobject_cast<QTreeWidget*>(w); t && t->topLevelItem(position))
    return S(t->topLevelItem(position)->text(0));
  return {};
}

void QtToolkit::AddGadgetColumn(int gadget, int position, const std::string& title, int width) {
  auto it = impl_->gadgets.find(gadget);
  auto* tree = it == impl_->gadgets.end() ? nullptr : qobject_cast<QTreeWidget*>(it->second.widget);
  if (!tree) return;
  // The stored titles are the source of the header. Inserting "C" at 1 into {A,B} gives {A,C,B},
  // and the width goes to the new column.
  QStringList& columns = it->second.columns;
  position = std::clamp(position, 0, static_cast<int>(columns.size()));
  columns.insert(position, Q(title));
  tree->setColumnCount(static_cast<int>(columns.size()));
  tree->setHeaderLabels(columns);
  tree->setColumnWidth(position, width);
}

void QtToolkit::RemoveGadgetColumn(int gadget, int column) {
  auto it = impl_->gadgets.find(gadget);
  auto* tree = it == impl_->gadgets.end() ? nullptr : qobject_cast<QTreeWidget*>(it->second.widget);
  QStringList* columns = tree ? &it->second.columns : nullptr;
  // An unknown gadget, a non-tree widget or an out-of-range column leaves everything unchanged.
  if (!columns || column < 0 || column >= columns->size()) return;
  columns->removeAt(column);
  tree->setColumnCount(static_cast<int>(columns->size()));
  tree->setHeaderLabels(*columns);
}

void QtToolkit::SetGadgetColumnTitle(int gadget, int column, const std::string& title) {
  auto it = impl_->gadgets.find(gadget);
  auto* tree = it == impl_->gadgets.end() ? nullptr : qobject_cast<QTreeWidget*>(it->second.widget);
  if (!tree || column < 0 || column >= it->second.columns.size()) return;
  // The stored list is updated as well, so later add or remove calls rebuild the header with this
  // title.
  it->second.columns[column] = Q(title);
  tree->headerItem()->setText(column, Q(title));
}

// Gadgets that never had columns have an empty list, so they return an empty vector.
std::vector<std::string> QtToolkit::GadgetColumnTitles(int gadget) {
  std::vector<std::string> out;
  auto it = impl_->gadgets.find(gadget);
  if (it == impl_->gadgets.end()) return out;
  for (const QString& title : it->second.columns) out.push_back(S(title));
  return out;
}

// Appends one line in the given 0xRRGGBB colour at the end of a plain-text editor, then scrolls to
// the bottom so the new line is visible.
void QtToolkit::AddColouredLine(int editor, const std::string& text, int rgb) {
  auto* log = qobject_cast<QPlainTextEdit*>(impl_->Widget(editor));
  if (!log) return;
  QTextDocument* document = log->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(QColor::fromRgb(static_cast<QRgb>(rgb)));
  // The first line of an empty log needs no line break before it.
  bool empty = document->characterCount() <= 1 && document->blockCount() == 1;
  // The new block is inserted with the colour format, so the line break and the text both carry
  // it.
  if (!empty) cursor.insertBlock(QTextBlockFormat(), format);
  cursor.insertText(Q(text), format);
  log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

// An empty editor still has one block, so this returns 1.
int QtToolkit::CountEditorLines(int editor) {
  auto* log = qobject_cast<QPlainTextEdit*>(impl_->Widget(editor));
  return log ? log->document()->blockCount() : 0;
}

std::string QtToolkit::EditorLine(int editor, int line) {
  auto* log = qobject_cast<QPlainTextEdit*>(impl_->Widget(editor));
  // An out-of-range line gives an invalid block, whose text is empty.
  return log ? S(log->document()->findBlockByNumber(line).text()) : std::string();
}

int QtToolkit::EditorLineColour(int editor, int line) {
  auto* log = qobject_cast<QPlainTextEdit*>(impl_->Widget(editor));
  if (!log) return -1;
  QTextBlock block = log->document()->findBlockByNumber(line);
  // Returns -1 for a missing editor, an out-of-range line or an empty line, because there is no
  // character to read a colour from.
  if (!block.isValid() || block.length() <= 1) return -1;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::NextCharacter);  // the format of the character before the cursor
  QColor colour = cursor.charFormat().foreground().color();
  // rgb() adds the alpha byte; masking it off returns what AddColouredLine stored, e.g. 0x123456.
  return static_cast<int>(colour.rgb() & 0xFFFFFF);
}

}  // namespace vorantis

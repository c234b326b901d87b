/*
 * Turns a leaf record into one toolkit gadget. kKinds maps each supported element kind to its
 * gadget kind, and also says whether the record text is re-applied on text updates and whether the
 * record flags reach the toolkit. The constructor chooses how the gadget is sized (from the
 * toolkit's required size, from the record alone, or in whole list lines) and creates it. AddEntry
 * forwards item and column records to list-like gadgets and keeps pointers to those records, so
 * that UpdateOwnTexts can later re-send their texts.
 */
#include "gadget_object.h"

#include <algorithm>

#include "attributes.h"

namespace vorantis {
namespace {

// A Text record with this flag bit set is placed at its full rectangle; Resize does not move it
// down.
constexpr int kTextBorderFlag = 0x20000;

struct KindInfo {
  ElementKind element;
  GadgetKind gadget;
  // Whether UpdateOwnTexts re-sends the record text when the record's text flag is set.
  bool textUpdate;
  // When false, the gadget is created with flags 0 instead of the record flags.
  bool passesFlags;
};

constexpr KindInfo kKinds[] = {
    {ElementKind::Button, GadgetKind::Button, true, true},
    {ElementKind::CheckBox, GadgetKind::CheckBox, true, true},
    {ElementKind::Image, GadgetKind::Image, false, true},
    {ElementKind::OptionButton, GadgetKind::OptionButton, true, false},
    {ElementKind::List, GadgetKind::List, false, true},
    {ElementKind::ColumnList, GadgetKind::ColumnList, false, true},
    {ElementKind::Tree, GadgetKind::Tree, false, true},
    {ElementKind::ComboBox, GadgetKind::ComboBox, false, true},
    {ElementKind::Text, GadgetKind::Text, true, true},
    {ElementKind::StringField, GadgetKind::StringField, true, true},
    {ElementKind::Editor, GadgetKind::Editor, true, true},
    {ElementKind::ScrollBar, GadgetKind::ScrollBar, true, true},
    {ElementKind::ProgressBar, GadgetKind::ProgressBar, true, true},
    {ElementKind::ShortcutField, GadgetKind::ShortcutField, true, false},
    {ElementKind::ImageButton, GadgetKind::ImageButton, false, true},
    {ElementKind::TrackBar, GadgetKind::TrackBar, true, true},
    {ElementKind::Hyperlink, GadgetKind::Hyperlink, true, true},
};

// A linear search of kKinds; returns nullptr for a kind the table lacks, which is how IsGadgetKind
// tells leaves from containers.
const KindInfo* FindKind(int kind) {
  for (const KindInfo& info : kKinds) {
    if (static_cast<int>(info.element) == kind) return &info;
  }
  return nullptr;
}

bool IsKind(const Element& e, ElementKind kind) { return e.kind == static_cast<int>(kind); }

// The creation arguments: which texts, keys and flags each kind hands to the toolkit.
GadgetRequest MakeRequest(const Element& e, const KindInfo& info) {
  GadgetRequest r;
  r.kind = info.gadget;
  r.number = e.number;
  r.flags = info.passesFlags ? e.flags : 0;
  // An Editor gets the record text as its initial content only when its text flag is set; image,
  // list, tree and similar kinds get no text at all.
  bool hasCaption = IsKind(e, ElementKind::Button) || IsKind(e, ElementKind::CheckBox) ||
                    IsKind(e, ElementKind::OptionButton) || IsKind(e, ElementKind::Text) ||
                    IsKind(e, ElementKind::StringField) || IsKind(e, ElementKind::Hyperlink) ||
                    IsKind(e, ElementKind::ColumnList) ||
                    (IsKind(e, ElementKind::Editor) && e.textFlag != 0);
  if (hasCaption) r.text = e.text;
  r.columnWidth = 300;
  r.minimum = NumberAttribute(e, "MIN", 0);
  // The default maximum depends on the kind: 10 for a track bar and 100 for everything else.
  r.maximum = NumberAttribute(e, "MAX", IsKind(e, ElementKind::TrackBar) ? 10 : 100);
  r.page = NumberAttribute(e, "PAGE", 10);
  r.colour = NumberAttribute(e, "COLOR", 0);
  return r;
}

}  // namespace

bool GadgetObject::IsGadgetKind(int kind) { return FindKind(kind) != nullptr; }

GadgetObject::GadgetObject(const Element& record, DialogToolkit& toolkit)
    : DialogObject(record, toolkit) {
  // FindKind's result is dereferenced without a check, so the record's kind must be one for which
  // IsGadgetKind is true.
  const KindInfo& info = *FindKind(record.kind);
  textUpdate_ = info.textUpdate;
  // The kinds listed here take their size from the record alone, a List is sized in whole lines,
  // and every other kind keeps the Natural variant, which asks the toolkit.
  switch (info.gadget) {
    case GadgetKind::ColumnList:
    case GadgetKind::Tree:
    case GadgetKind::Editor:
    case GadgetKind::ScrollBar:
    case GadgetKind::ProgressBar:
    case GadgetKind::TrackBar: variant_ = Variant::Fixed; break;
    case GadgetKind::List: variant_ = Variant::LineHeight; break;
    default: break;
  }
  gadget_ = toolkit.CreateGadget(MakeRequest(record, info));
}

// A list shows only whole lines: its height is rounded up to the edges plus n item heights.
Size GadgetObject::LineHeightSize() {
  int h = record_.height;
  // An item height of 0 or less leaves the record height unchanged.
  int itemHeight = toolkit_.ListItemHeight(gadget_);
  if (itemHeight > 0) {
    int edge = 2 * toolkit_.EdgeHeight();
    int n = (h - edge) / itemHeight;
    // The height is rounded up to whole lines. With an edge of 4 and an item height of 16, 90
    // gives n = 5; 84 < 90, so h becomes 100. A height of 100 gives n = 6 and stays 100.
    if (edge + n * itemHeight < h) h = edge + (n + 1) * itemHeight;
  }
  return {record_.width, h};
}

Size GadgetObject::CalculateSize() {
  switch (variant_) {
    case Variant::Fixed: return {record_.width, record_.height};
    case Variant::LineHeight: return LineHeightSize();
    case Variant::Natural: break;
  }
  // Natural gadgets ask the toolkit for the size their content needs, never going below the
  // record.
  return AtLeastRecord(toolkit_.RequiredSize(gadget_));
}

void GadgetObject::Resize(Rect rect) {
  bool text = IsKind(record_, ElementKind::Text) && !(record_.flags & kTextBorderFlag);
  if (text) {
    // Lines a label up with the text of the fields beside it when the row has room to spare.
    int needed = std::max(record_.height, toolkit_.RequiredSize(gadget_).height);
    // A label is moved 2 pixels down only if it still fits after the move: a needed 14 in a
    // 20-high row is placed at y + 2 with height 18.
    if (needed <= rect.height - 2) rect = {rect.x, rect.y + 2, rect.width, rect.height - 2};
  }
  toolkit_.ResizeGadget(gadget_, rect);
}

bool GadgetObject::KeepsEntries() const {
  return IsKind(record_, ElementKind::ColumnList) || IsKind(record_, ElementKind::Tree) ||
         IsKind(record_, ElementKind::ComboBox);
}

void GadgetObject::AddEntry(const Element& entry) {
  // Only column lists, trees and combo boxes keep entries, and at most kMaxEntries of them;
  // anything past that limit is ignored.
  if (!KeepsEntries() || entries_.size() >= kMaxEntries) return;
  // Items and columns share one position counter, which is the number of entries kept so far.
  int position = static_cast<int>(entries_.size());
  if (IsKind(entry, ElementKind::Item)) {
    toolkit_.AddGadgetItem(gadget_, position, entry.text, entry.flags);
  } else if (IsKind(entry, ElementKind::Column)) {
    if (!columnsStarted_ && IsKind(record_, ElementKind::ColumnList)) {
      // Before the first column record of a column list, the gadget's column 0 is removed.
      toolkit_.RemoveGadgetColumn(gadget_, 0);
    }
    columnsStarted_ = true;
    toolkit_.AddGadgetColumn(gadget_, position, entry.text, entry.width);
  } else {
    return;
  }
  // Keeps a pointer into the description, which stays alive with the dialog, so that
  // UpdateOwnTexts can re-send the entry's text later.
  entries_.push_back(&entry);
}

void GadgetObject::UpdateOwnTexts() {
  if (textUpdate_ && record_.textFlag != 0) toolkit_.SetGadgetText(gadget_, record_.text);
  if (IsKind(record_, ElementKind::ComboBox) || IsKind(record_, ElementKind::Tree)) {
    // The selection is read before the item texts are rewritten and set back afterwards, so a text
    // update keeps it.
    int selected = toolkit_.GetGadgetState(gadget_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      toolkit_.SetGadgetItemText(gadget_, static_cast<int>(i), entries_[i]->text);
    }
    toolkit_.SetGadgetState(gadget_, selected);
  } else if (IsKind(record_, ElementKind::ColumnList)) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      toolkit_.SetGadgetColumnTitle(gadget_, static_cast<int>(i), entries_[i]->text);
    }
  }
}

}  // namespace vorantis

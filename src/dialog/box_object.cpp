/*
 * Lays out the children of boxes and overlays. A box adds up its children's requested sizes along
 * its axis, puts spacing only between unfolded children, and keeps each child's length and the sum
 * in lengths_ and total_. Resize then shares the given length out through Lengths and places the
 * unfolded children one after another. CalculateSize must run before Resize, which does nothing
 * while lengths_ does not match the children. An overlay gives every child the whole rectangle and
 * asks for the largest width and height among them.
 */
#include "layout_objects.h"

#include <algorithm>

#include "attributes.h"

namespace vorantis {

ExpandMode ReadExpandMode(const std::string& value, ExpandMode fallback, int* item) {
  if (value == "EQUAL") return ExpandMode::Equal;
  // The value arrives upper-cased; "ITEM:2" selects the second child, stored as index 1.
  if (value.rfind("ITEM:", 0) == 0) {
    *item = ReadNumber(value.substr(5)) - 1;
    return ExpandMode::Item;
  }
  return fallback;
}

BoxObject::BoxObject(const Element& record, DialogToolkit& toolkit)
    : DialogObject(record, toolkit),
      horizontal_(record.kind == static_cast<int>(ElementKind::HorizontalBox)),
      spacing_(NumberAttribute(record, "SPACING", 5)) {
  std::string expand = UpperAttribute(record, "EXPAND");
  // "NO" keeps the requested lengths, while an empty or unrecognised value falls back to All.
  expand_ =
      expand == "NO" ? ExpandMode::None : ReadExpandMode(expand, ExpandMode::All, &expandItem_);
  std::string align = UpperAttribute(record, "ALIGN");
  if (align == "CENTER") align_ = Alignment::Centre;
  if (align == "BOTTOM" || align == "RIGHT") align_ = Alignment::End;
}

void BoxObject::AddChild(std::unique_ptr<DialogObject> child) {
  Append(children_, std::move(child));
}

Size BoxObject::CalculateSize() {
  Size size;
  foldedCount_ = 0;
  lengths_.clear();
  for (auto& child : children_) {
    Size c = child->RequestSize();
    if (child->IsFolded()) ++foldedCount_;
    int length = horizontal_ ? c.width : c.height;
    lengths_.push_back(length);
    if (horizontal_)
      size = {size.width + c.width, std::max(size.height, c.height)};
    else
      size = {std::max(size.width, c.width), size.height + c.height};
  }
  int visible = static_cast<int>(children_.size()) - foldedCount_;
  int& mainSum = horizontal_ ? size.width : size.height;
  // For example, three unfolded children of 40 with spacing 5 give 120 + 10 = 130.
  if (visible >= 1) mainSum += spacing_ * (visible - 1);
  total_ = mainSum;
  return AtLeastRecord(size);
}

std::vector<int> BoxObject::Lengths(int available, int* offset) const {
  int visible = static_cast<int>(children_.size()) - foldedCount_;
  std::vector<int> out(lengths_);
  int extra = available - total_;
  for (size_t i = 0; i < out.size(); ++i) {
    if (expand_ == ExpandMode::Equal) {
      // Equal ignores the requested lengths: 150 shared by two children with spacing 5 gives
      // (150-5)/2 = 72 each. Any remainder of the division is left unused.
      out[i] = (available - spacing_ * (visible - 1)) / visible;
    } else if (available > 0 && available < total_) {
      // When the box is narrower than requested, every mode except Equal shrinks in proportion, so
      // a child of 40 out of a total of 100 gets 24 when 60 is available. The product is taken in
      // long long so it cannot overflow int.
      out[i] = static_cast<int>(static_cast<long long>(available) * lengths_[i] / total_);
    } else if (expand_ == ExpandMode::All) {
      out[i] += extra / visible;
    } else if (expand_ == ExpandMode::Item && static_cast<int>(i) == expandItem_) {
      out[i] += extra;
    }
  }
  bool keepsLengths = expand_ == ExpandMode::None && !(available > 0 && available < total_);
  // Only lengths that are kept unchanged are aligned: with 50 to spare, Centre starts the children
  // 25 in and End starts them 50 in.
  if (keepsLengths && align_ == Alignment::Centre) *offset = extra / 2;
  if (keepsLengths && align_ == Alignment::End) *offset = extra;
  return out;
}

void BoxObject::Resize(Rect rect) {
  int visible = static_cast<int>(children_.size()) - foldedCount_;
  if (visible <= 0 || lengths_.size() != children_.size()) return;
  int offset = 0;
  std::vector<int> lengths = Lengths(horizontal_ ? rect.width : rect.height, &offset);
  int pos = (horizontal_ ? rect.x : rect.y) + offset;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->IsFolded()) continue;
    if (horizontal_)
      children_[i]->Resize({pos, rect.y, lengths[i], rect.height});
    else
      children_[i]->Resize({rect.x, pos, rect.width, lengths[i]});
    pos += lengths[i] + spacing_;
  }
}

std::vector<DialogObject*> BoxObject::Children() { return Pointers(children_); }

Size OverlayObject::CalculateSize() {
  Size size;
  for (auto& child : children_) {
    Size c = child->RequestSize();
    size = {std::max(size.width, c.width), std::max(size.height, c.height)};
  }
  return AtLeastRecord(size);
}

void OverlayObject::Resize(Rect rect) {
  for (auto& child : children_) child->Resize(rect);
}

void OverlayObject::AddChild(std::unique_ptr<DialogObject> child) {
  Append(children_, std::move(child));
}

std::vector<DialogObject*> OverlayObject::Children() { return Pointers(children_); }

}  // namespace vorantis

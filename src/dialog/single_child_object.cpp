/*
 * Places one child inside an area using margins, expansion flags with optional size limits, and
 * alignment, all read once from the record in the constructor. CalculateSize, through
 * MeasureChild, caches the child's requested size, and PlaceChild works from that cached size. A
 * size calculation must therefore come before the first placement.
 */
#include "single_child_object.h"

#include <algorithm>

#include "attributes.h"

namespace vorantis {
namespace {

// The run of decimal digits right after `key`; -1 when the key is absent, 0 when no digit
// follows it.
int SideValue(const std::string& value, std::string_view key) {
  // Example: in "TOP:5 LEFT:12" the key "LEFT:" yields 12 and "BOTTOM:" yields -1.
  size_t at = value.find(key);
  if (at == std::string::npos) return -1;
  size_t i = at + key.size();
  int n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10 + value[i] - '0';
  return n;
}

// One axis of PlaceChild: shrinks or moves (*pos, *length) for a child needing `required`.
void PlaceAxis(int required, bool expand, int limit, Alignment align, int* pos, int* length) {
  int available = *length;
  // When the area is no larger than the child needs, the child keeps the whole area and no
  // alignment is applied. Example: available 100, required 40 and no expansion with Centre moves
  // pos by 30 and sets length 40. Expansion limited to 60 with End gives length 60 at pos+40.
  if (available <= required) return;
  int size = available;
  if (!expand)
    size = required;
  else if (limit > 0 && limit < available)
    size = std::max(required, limit);
  if (align == Alignment::Centre) *pos += (available - size) / 2;
  if (align == Alignment::End) *pos += available - size;
  *length = size;
}

}  // namespace

SingleChildObject::SingleChildObject(const Element& record, DialogToolkit& toolkit,
                                     int defaultMargin)
    : DialogObject(record, toolkit) {
  ReadMargin(defaultMargin);
  std::string expand = UpperAttribute(record, "EXPAND");
  // An absent EXPAND expands both ways; "VERTICAL" keeps only height expansion and "HORIZONTAL"
  // keeps only width expansion.
  expandWidth = expand != "NO" && expand != "VERTICAL";
  expandHeight = expand != "NO" && expand != "HORIZONTAL";
  expandWidthLimit = NumberAttribute(record, "EXPANDWIDTH", 0);
  expandHeightLimit = NumberAttribute(record, "EXPANDHEIGHT", 0);
  ReadAlign();
}

void SingleChildObject::ReadMargin(int defaultMargin) {
  top = bottom = left = right = defaultMargin;
  std::string value = UpperAttribute(record_, "MARGIN");
  if (value.empty()) return;
  if (value.find(':') == std::string::npos) {
    top = bottom = left = right = ReadNumber(value);
    return;
  }
  // Once a colon is present, a side not named becomes 0 rather than the default margin. VERTICAL:
  // and HORIZONTAL: are read last, so they override TOP:, BOTTOM:, LEFT: and RIGHT:.
  top = std::max(SideValue(value, "TOP:"), 0);
  bottom = std::max(SideValue(value, "BOTTOM:"), 0);
  left = std::max(SideValue(value, "LEFT:"), 0);
  right = std::max(SideValue(value, "RIGHT:"), 0);
  if (int v = SideValue(value, "VERTICAL:"); v >= 0) top = bottom = v;
  if (int h = SideValue(value, "HORIZONTAL:"); h >= 0) left = right = h;
}

void SingleChildObject::ReadAlign() {
  std::string value = UpperAttribute(record_, "ALIGN");
  auto has = [&](std::string_view word) { return value.find(word) != std::string::npos; };
  bool verticalSet = has("TOP") || has("BOTTOM");
  bool horizontalSet = has("LEFT") || has("RIGHT");
  vertical = has("BOTTOM") ? Alignment::End : Alignment::Start;
  horizontal = has("RIGHT") ? Alignment::End : Alignment::Start;
  // A direction with no word of its own takes CENTER when present, so "CENTER LEFT" gives left
  // horizontally and centred vertically.
  Alignment unset = has("CENTER") ? Alignment::Centre : Alignment::Start;
  if (!verticalSet) vertical = unset;
  if (!horizontalSet) horizontal = unset;
}

void SingleChildObject::AddChild(std::unique_ptr<DialogObject> child) {
  if (!child) return;
  Adopt(*child);
  child_ = std::move(child);
}

Size SingleChildObject::MeasureChild() {
  childSize_ = child_ ? child_->RequestSize() : Size{};
  return childSize_;
}

Size SingleChildObject::CalculateSize() {
  Size c = MeasureChild();
  return AtLeastRecord({c.width + left + right, c.height + top + bottom});
}

void SingleChildObject::PlaceChild(Rect area) {
  if (!child_) return;
  Rect r{area.x + left, area.y + top, area.width - left - right, area.height - top - bottom};
  PlaceAxis(childSize_.width, expandWidth, expandWidthLimit, horizontal, &r.x, &r.width);
  PlaceAxis(childSize_.height, expandHeight, expandHeightLimit, vertical, &r.y, &r.height);
  child_->Resize(r);
}

std::vector<DialogObject*> SingleChildObject::Children() {
  if (!child_) return {};
  return {child_.get()};
}

}  // namespace vorantis

/*
 * Lays out a titled frame gadget with one child inside it. CalculateSize reads the toolkit's title
 * height and stores it, and Resize uses that stored value to inset the child, so the frame must be
 * measured before it is placed.
 */
#include <algorithm>

#include "container_objects.h"

namespace vorantis {
namespace {

constexpr int kFrameSide = 4;  // left, right and bottom inset of the frame's inner area

}  // namespace

FrameObject::FrameObject(const Element& record, BuildContext& context)
    : SingleChildObject(record, context.toolkit, 5) {
  GadgetRequest request = RequestFor(GadgetKind::Frame);
  request.text = record.text;
  gadget_ = toolkit_.CreateGadget(request);
}

Size FrameObject::CalculateSize() {
  // The title height is never taken as less than 10.
  titleHeight_ = std::max(toolkit_.FrameTitleHeight(gadget_), 10);
  Size c = MeasureChild();
  // With left, right, top and bottom at 0, a 100x50 child and a title height of 14 give 108x68.
  return AtLeastRecord({c.width + left + right + 2 * kFrameSide,
                        c.height + top + bottom + titleHeight_ + kFrameSide});
}

void FrameObject::Resize(Rect rect) {
  toolkit_.ResizeGadget(gadget_, rect);
  // The child is inset by kFrameSide on the left, right and bottom, and pushed down by the title
  // height at the top.
  PlaceChild({rect.x + kFrameSide, rect.y + titleHeight_, rect.width - 2 * kFrameSide,
              rect.height - titleHeight_ - kFrameSide});
}

}  // namespace vorantis

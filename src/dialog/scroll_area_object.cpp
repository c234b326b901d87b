/*
 * Builds a scroll area gadget around one child, with a default margin of 10, and sizes its inner
 * area so that the child plus margins fit. Along the scrolling direction the outer size stays the
 * record's own. Across it, the request grows to fit the child beside the scroll bar room.
 */
#include <algorithm>

#include "attributes.h"
#include "container_objects.h"

namespace vorantis {
namespace {

// Room taken by the scroll bar that the content must leave free.
constexpr int kScrollBarRoom = 22;

}  // namespace

ScrollAreaObject::ScrollAreaObject(const Element& record, BuildContext& context)
    : SingleChildObject(record, context.toolkit, 10),
      innerWidth_(NumberAttribute(record, "INNERWIDTH", 0)),
      innerHeight_(NumberAttribute(record, "INNERHEIGHT", 0)) {
  std::string scrolling = UpperAttribute(record, "SCROLLING");
  if (scrolling == "VERTICAL") scrolling_ = Scrolling::Vertical;
  if (scrolling == "HORIZONTAL") scrolling_ = Scrolling::Horizontal;
  GadgetRequest request = RequestFor(GadgetKind::ScrollArea);
  request.flags = record.flags;
  request.innerWidth = innerWidth_;
  request.innerHeight = innerHeight_;
  request.step = NumberAttribute(record, "STEP", 10);
  gadget_ = toolkit_.CreateGadget(request);
}

Size ScrollAreaObject::CalculateSize() {
  Size c = MeasureChild();
  Size size{record_.width, record_.height};
  if (scrolling_ == Scrolling::Vertical) {
    // Example: a 200-wide child with margins of 10 on each side asks for max(242, record width).
    size.width = std::max(c.width + left + right + kScrollBarRoom, record_.width);
  } else if (scrolling_ == Scrolling::Horizontal) {
    size.height = std::max(c.height + top + bottom + kScrollBarRoom, record_.height);
  }
  return size;
}

void ScrollAreaObject::Resize(Rect rect) {
  toolkit_.ResizeGadget(gadget_, rect);
  int iw = std::max(childSize_.width + left + right, innerWidth_);
  int ih = std::max(childSize_.height + top + bottom, innerHeight_);
  // Across the scrolling direction the inner size becomes the gadget's own size less the scroll
  // bar room. Along it, the child plus margins is kept, or INNERWIDTH/INNERHEIGHT when larger.
  if (scrolling_ == Scrolling::Vertical) iw = rect.width - kScrollBarRoom;
  if (scrolling_ == Scrolling::Horizontal) ih = rect.height - kScrollBarRoom;
  toolkit_.SetScrollAreaInnerSize(gadget_, innerWidth_ == -1 ? -1 : iw,
                                  innerHeight_ == -1 ? -1 : ih);
  PlaceChild({0, 0, iw, ih});
}

}  // namespace vorantis

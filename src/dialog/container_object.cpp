/*
 * Sizes and places the bordered container around its single child. Flag bit 1 gives a border of 2
 * and any other nonzero flags give twice the toolkit's border width. The child is placed inside at
 * half the border, relative to the container itself.
 */
#include "container_objects.h"

namespace vorantis {

ContainerObject::ContainerObject(const Element& record, BuildContext& context)
    : SingleChildObject(record, context.toolkit, 10) {
  GadgetRequest request = RequestFor(GadgetKind::Container);
  request.flags = record.flags;
  gadget_ = toolkit_.CreateGadget(request);
}

Size ContainerObject::CalculateSize() {
  if (record_.flags & 1)
    border_ = 2;
  else if (record_.flags != 0)
    border_ = 2 * toolkit_.BorderWidth();
  else
    border_ = 0;
  borderKnown_ = true;
  Size c = MeasureChild();
  return AtLeastRecord({c.width + left + right + border_, c.height + top + bottom + border_});
}

void ContainerObject::Resize(Rect rect) {
  toolkit_.ResizeGadget(gadget_, rect);
  int offset = borderKnown_ ? border_ / 2 : 0;
  PlaceChild({offset, offset, rect.width - border_, rect.height - border_});
}

}  // namespace vorantis

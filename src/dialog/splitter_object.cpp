/*
 * Builds a splitter gadget with two pane containers and puts the first two children added into
 * them, one per pane. The panes lie left-right when flag bit 1 is set and top-bottom otherwise.
 * The toolkit's open gadget list moves from the first pane to the second as children arrive, so
 * each child's gadgets, created while its pane's list is open, land in that pane. Children are
 * re-placed on Resize and through the toolkit's resize callback on the first pane's container.
 */
#include <algorithm>

#include "attributes.h"
#include "container_objects.h"

namespace vorantis {
namespace {

bool AutomaticMinimum(const Element& record, std::string_view key) {
  std::string value = UpperAttribute(record, key);
  return value.empty() || value == "REQUEST";
}

int PaneContainer(DialogToolkit& toolkit) {
  GadgetRequest request;
  request.kind = GadgetKind::Container;
  int number = toolkit.CreateGadget(request);
  toolkit.CloseGadgetList();
  return number;
}

}  // namespace

SplitterObject::SplitterObject(const Element& record, BuildContext& context)
    : DialogObject(record, context.toolkit), sideBySide_((record.flags & 1) != 0) {
  panes_[0].automaticMinimum = AutomaticMinimum(record, "FIRSTMIN");
  panes_[1].automaticMinimum = AutomaticMinimum(record, "SECONDMIN");
  panes_[0].container = PaneContainer(toolkit_);
  panes_[1].container = PaneContainer(toolkit_);
  GadgetRequest request = RequestFor(GadgetKind::Splitter);
  request.flags = record.flags;
  request.firstPane = panes_[0].container;
  request.secondPane = panes_[1].container;
  gadget_ = toolkit_.CreateGadget(request);
  toolkit_.OpenGadgetList(panes_[0].container);
  toolkit_.OnGadgetResized(panes_[0].container, [this] { PlacePanes(); });
}

void SplitterObject::AddChild(std::unique_ptr<DialogObject> child) {
  if (!child || filled_ >= 2) return;
  toolkit_.CloseGadgetList();
  // After the first child, the second pane's list is opened for the next child. After the second,
  // nothing is reopened, and a third or null child is dropped without touching the lists.
  if (filled_ == 0) toolkit_.OpenGadgetList(panes_[1].container);
  Adopt(*child);
  panes_[filled_++].child = std::move(child);
}

void SplitterObject::Finish() {
  // Each pane's list stays open until its child arrives; close whichever is still open so
  // that later gadgets land in the enclosing list.
  if (filled_ < 2) toolkit_.CloseGadgetList();
}

Size SplitterObject::CalculateSize() {
  int separator = (record_.flags & 2) ? 7 : 4;
  for (int i = 0; i < 2; ++i) {
    Pane& pane = panes_[i];
    if (!pane.child) continue;
    pane.required = pane.child->RequestSize();
    // With FIRSTMIN/SECONDMIN empty or "REQUEST", the pane's minimum follows its child's request
    // along the split axis.
    if (pane.automaticMinimum) {
      toolkit_.SetSplitterPaneMinimum(gadget_, i,
                                      sideBySide_ ? pane.required.width : pane.required.height);
    }
  }
  Size a = panes_[0].required, b = panes_[1].required;
  // Example: side by side, with panes of 100x50 and 80x70 and a 4-pixel separator, the request is
  // 184x70.
  Size size = sideBySide_ ? Size{a.width + b.width + separator, std::max(a.height, b.height)}
                          : Size{std::max(a.width, b.width), a.height + b.height + separator};
  return AtLeastRecord(size);
}

void SplitterObject::Resize(Rect rect) {
  toolkit_.ResizeGadget(gadget_, rect);
  PlacePanes();
}

void SplitterObject::PlacePanes() {
  for (Pane& pane : panes_) {
    if (!pane.child) continue;
    Size s = toolkit_.GadgetSize(pane.container);
    pane.child->Resize({0, 0, s.width, s.height});
  }
}

void SplitterObject::Fold(bool state) {
  if (!state && folded_) return;
  toolkit_.HideGadget(gadget_, state);
}

std::vector<DialogObject*> SplitterObject::Children() {
  std::vector<DialogObject*> out;
  for (Pane& pane : panes_) {
    if (pane.child) out.push_back(pane.child.get());
  }
  return out;
}

}  // namespace vorantis

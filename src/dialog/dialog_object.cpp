/*
 * Implements the behaviour every layout object shares: size requests that respect folding and -1
 * record dimensions, and recursive folding, name search and text updates that reach the children
 * through the virtual Children(). It also holds the helpers that subclasses use to keep child
 * lists, build gadget requests and apply the record's minimum size.
 */
#include "dialog_object.h"

#include <algorithm>

namespace vorantis {

DialogObject::DialogObject(const Element& record, DialogToolkit& toolkit)
    : record_(record), toolkit_(toolkit) {}

Size DialogObject::RequestSize() {
  // A folded object asks for 0x0, so the enclosing layout gives it no room.
  if (folded_) return {};
  Size size = CalculateSize();
  // A record width of -1 is reported as 0; a computed 120x30 with width -1 becomes 0x30.
  if (record_.width == -1) size.width = 0;
  if (record_.height == -1) size.height = 0;
  return size;
}

void DialogObject::AddChild(std::unique_ptr<DialogObject>) {}

void DialogObject::Fold(bool state) {
  // Children whose own folded flag is set return here when the show reaches them, so they stay
  // hidden.
  if (!state && folded_) return;
  // A gadget number of 0 means the object has no gadget of its own, only children.
  if (gadget_ != 0) toolkit_.HideGadget(gadget_, state);
  for (DialogObject* child : Children()) child->Fold(state);
}

DialogObject* DialogObject::FindByName(std::string_view name) {
  if (record_.name == name) return this;
  for (DialogObject* child : Children()) {
    if (DialogObject* found = child->FindByName(name)) return found;
  }
  return nullptr;
}

void DialogObject::UpdateTexts() {
  UpdateOwnTexts();
  for (DialogObject* child : Children()) child->UpdateTexts();
}

void DialogObject::AddEntry(const Element&) {}

void DialogObject::Append(ChildList& list, std::unique_ptr<DialogObject> child) {
  // A null child, or one beyond kMaxChildren, is destroyed when the unique_ptr parameter goes out
  // of scope.
  if (!child || list.size() >= kMaxChildren) return;
  Adopt(*child);
  list.push_back(std::move(child));
}

std::vector<DialogObject*> DialogObject::Pointers(const ChildList& list) {
  std::vector<DialogObject*> out;
  for (const auto& child : list) out.push_back(child.get());
  return out;
}

GadgetRequest DialogObject::RequestFor(GadgetKind kind) const {
  GadgetRequest request;
  request.kind = kind;
  request.number = record_.number;
  return request;
}

Size DialogObject::AtLeastRecord(Size size) const {
  // Each dimension is raised separately: 50x20 with a record of 80x-1 gives 80x20.
  return {std::max(size.width, record_.width), std::max(size.height, record_.height)};
}

}  // namespace vorantis

#include "dialog_object.h"

#include <algorithm>

namespace vorantis {

DialogObject::DialogObject(const Element& record, DialogToolkit& toolkit)
    : record_(record), toolkit_(toolkit) {}

Size DialogObject::RequestSize() {
  if (folded_) return {};
  Size size = CalculateSize();
  if (record_.width == -1) size.width = 0;
  if (record_.height == -1) size.height = 0;
  return size;
}

void DialogObject::AddChild(std::unique_ptr<DialogObject>) {}

void DialogObject::Fold(bool state) {
  if (!state && folded_) return;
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

Size DialogObject::AtLeastRecord(Size size) const {
  return {std::max(size.width, record_.width), std::max(size.height, record_.height)};
}

}  // namespace vorantis

/*
 * Builds a panel gadget whose pages are the tab objects added as its children, and sizes it to
 * hold the largest tab plus the tab row. Constructing a panel pushes its gadget with a tab counter
 * of 0 onto the build context's open panels. Each TabObject built afterwards takes the last entry,
 * draws the next page index from that counter and adds its title there.
 */
#include <algorithm>

#include "container_objects.h"

namespace vorantis {

PanelObject::PanelObject(const Element& record, BuildContext& context)
    : DialogObject(record, context.toolkit) {
  gadget_ = toolkit_.CreateGadget(RequestFor(GadgetKind::Panel));
  context.panels.push_back({gadget_, 0});
}

void PanelObject::AddChild(std::unique_ptr<DialogObject> child) { Append(tabs_, std::move(child)); }

Size PanelObject::CalculateSize() {
  Size largest;
  for (auto& tab : tabs_) {
    Size s = tab->RequestSize();
    largest = {std::max(largest.width, s.width), std::max(largest.height, s.height)};
  }
  // Example: tabs asking for 100x50 and 80x70 give a largest of 100x70, so the panel asks for 104
  // by 72 plus the toolkit's tab row height, before AtLeastRecord.
  return AtLeastRecord(
      {largest.width + 4, largest.height + toolkit_.PanelTabRowHeight(gadget_) + 2});
}

void PanelObject::Resize(Rect rect) {
  toolkit_.ResizeGadget(gadget_, rect);
  Size page = toolkit_.PanelPageSize(gadget_);
  for (auto& tab : tabs_) tab->Resize({0, 0, page.width, page.height});
}

DialogObject* PanelObject::FindByName(std::string_view name) {
  return record_.name == name ? this : nullptr;
}

std::vector<DialogObject*> PanelObject::Children() { return Pointers(tabs_); }

TabObject::TabObject(const Element& record, BuildContext& context)
    : SingleChildObject(record, context.toolkit, 10) {
  // A tab outside any panel has no page to live on; its content then stays in the
  // enclosing gadget list.
  if (context.panels.empty()) return;
  BuildContext::OpenPanel& panel = context.panels.back();
  panel_ = panel.gadget;
  index_ = panel.nextTab++;
  toolkit_.AddTab(panel_, index_, record.text);
}

DialogObject* TabObject::FindByName(std::string_view name) {
  return record_.name == name ? this : nullptr;
}

void TabObject::UpdateOwnTexts() {
  if (record_.textFlag != 0 && panel_ != 0) toolkit_.SetTabTitle(panel_, index_, record_.text);
}

}  // namespace vorantis

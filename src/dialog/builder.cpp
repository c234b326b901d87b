/*
 * Turns a description's element records into layout objects. CreateObject picks the class from the
 * record's kind, handing the whole context to container gadgets and only the toolkit to the
 * others. CompleteObject then builds the children in record order, so each child's gadget is
 * created before its parent's Finish runs, and applies the state attributes afterwards. A record
 * of an unknown kind yields nullptr and is left out of its parent.
 */
#include "builder.h"

#include "attributes.h"
#include "container_objects.h"
#include "gadget_object.h"
#include "layout_objects.h"

namespace vorantis {

std::unique_ptr<DialogObject> CreateObject(const Element& record, BuildContext& context) {
  DialogToolkit& tk = context.toolkit;
  switch (static_cast<ElementKind>(record.kind)) {
    case ElementKind::VerticalBox:
    case ElementKind::HorizontalBox: return std::make_unique<BoxObject>(record, tk);
    case ElementKind::OverlayBox: return std::make_unique<OverlayObject>(record, tk);
    case ElementKind::SingleBox: return std::make_unique<SingleBoxObject>(record, tk);
    case ElementKind::Grid: return std::make_unique<GridObject>(record, tk);
    case ElementKind::Spacer: return std::make_unique<SpacerObject>(record, tk);
    case ElementKind::Container: return std::make_unique<ContainerObject>(record, context);
    case ElementKind::ScrollArea: return std::make_unique<ScrollAreaObject>(record, context);
    case ElementKind::Frame: return std::make_unique<FrameObject>(record, context);
    case ElementKind::Panel: return std::make_unique<PanelObject>(record, context);
    case ElementKind::Tab: return std::make_unique<TabObject>(record, context);
    case ElementKind::Splitter: return std::make_unique<SplitterObject>(record, context);
    default: break;
  }
  // Any kind not in the switch that GadgetObject accepts becomes a plain gadget.
  if (GadgetObject::IsGadgetKind(record.kind)) return std::make_unique<GadgetObject>(record, tk);
  return nullptr;
}

void CompleteObject(DialogObject& object, BuildContext& context) {
  const Element& record = object.Record();
  for (const Element& child : record.children) {
    int kind = child.kind;
    if (kind == static_cast<int>(ElementKind::Item) ||
        kind == static_cast<int>(ElementKind::Column)) {
      object.AddEntry(child);
    } else if (auto built = BuildObject(child, context)) {
      object.AddChild(std::move(built));
    }
  }
  object.Finish();
  // Once a panel's tabs are built, the panel comes off context.panels, so tabs built later belong
  // to the panel outside it.
  if (record.kind == static_cast<int>(ElementKind::Panel) && !context.panels.empty()) {
    context.panels.pop_back();
  }
  // Only objects with a nonzero gadget are disabled or hidden, while FOLDED applies to every
  // object.
  if (object.Gadget() != 0) {
    if (AttributeIs(record, "DISABLED", "YES"))
      context.toolkit.DisableGadget(object.Gadget(), true);
    if (AttributeIs(record, "INVISIBLE", "YES")) context.toolkit.HideGadget(object.Gadget(), true);
  }
  if (AttributeIs(record, "FOLDED", "YES")) {
    object.SetFolded(true);
    object.Fold(true);
  }
}

std::unique_ptr<DialogObject> BuildObject(const Element& record, BuildContext& context) {
  std::unique_ptr<DialogObject> object = CreateObject(record, context);
  if (object) CompleteObject(*object, context);
  return object;
}

}  // namespace vorantis

#pragma once
// The interface every layout object implements, and the fields they all share.

#include <memory>
#include <string_view>
#include <vector>

#include "description.h"
#include "toolkit/dialog_toolkit.h"

namespace vorantis {

/// What constructors need while a description is being built: the toolkit and the panels whose
/// tabs are being built (innermost last).
/// Most children a box, overlay box or panel takes; later ones are dropped.
constexpr size_t kMaxChildren = 100;

struct BuildContext {
  struct OpenPanel {
    int gadget = 0;
    int nextTab = 0;
  };
  DialogToolkit& toolkit;
  std::vector<OpenPanel> panels;
};

class DialogObject {
 public:
  DialogObject(const Element& record, DialogToolkit& toolkit);
  virtual ~DialogObject() = default;
  DialogObject(const DialogObject&) = delete;
  DialogObject& operator=(const DialogObject&) = delete;

  /// 0x0 while folded; otherwise CalculateSize with a -1 record dimension reported as 0.
  Size RequestSize();
  /// The class's own required size, never below the record's width and height.
  virtual Size CalculateSize() = 0;
  /// Places the object (its gadget, then its children) in the enclosing gadget list.
  virtual void Resize(Rect rect) = 0;
  /// Takes a built child and becomes its parent; kinds without children drop it.
  virtual void AddChild(std::unique_ptr<DialogObject> child);
  /// Hides (true) or shows (false) the object's gadgets. Showing does nothing while the
  /// object's own folded flag is set.
  virtual void Fold(bool state);
  /// This object when its name equals `name` exactly, else the first match among the
  /// children searched depth first; nullptr when nothing matches.
  virtual DialogObject* FindByName(std::string_view name);
  /// Called once after all children have been added.
  virtual void Finish() {}
  /// Re-applies the record texts whose text flag is set, then the children's.
  virtual void UpdateTexts();
  /// Takes an item or column record; only list-like gadgets keep it.
  virtual void AddEntry(const Element& entry);

  const Element& Record() const { return record_; }
  DialogObject* Parent() const { return parent_; }
  int Gadget() const { return gadget_; }
  bool IsFolded() const { return folded_; }
  void SetFolded(bool folded) { folded_ = folded; }

 protected:
  /// The children in the order the name search and text updates visit them.
  virtual std::vector<DialogObject*> Children() { return {}; }
  /// Applies this object's own texts (not the children's).
  virtual void UpdateOwnTexts() {}
  using ChildList = std::vector<std::unique_ptr<DialogObject>>;

  void Adopt(DialogObject& child) { child.parent_ = this; }
  /// Appends the child to `list` (up to kMaxChildren) and becomes its parent.
  void Append(ChildList& list, std::unique_ptr<DialogObject> child);
  static std::vector<DialogObject*> Pointers(const ChildList& list);
  /// A creation request for this record's gadget: its number, no flags, no text.
  GadgetRequest RequestFor(GadgetKind kind) const;
  /// `size` raised to the record's minimum width and height.
  Size AtLeastRecord(Size size) const;

  const Element& record_;
  DialogToolkit& toolkit_;
  DialogObject* parent_ = nullptr;
  int gadget_ = 0;
  bool folded_ = false;
};

}  // namespace vorantis

#pragma once
// Gadgets that are also layout containers: the bordered container, the scroll area, the titled
// frame, the tabbed panel with its tabs, and the splitter with its two panes.

#include <array>

#include "single_child_object.h"

namespace vorantis {

/// Kind 10. Its inside is the gadget list of its child's gadgets.
class ContainerObject : public SingleChildObject {
 public:
  ContainerObject(const Element& record, BuildContext& context);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void Finish() override { toolkit_.CloseGadgetList(); }

 private:
  int border_ = 0;
  bool borderKnown_ = false;
};

/// Kind 16.
class ScrollAreaObject : public SingleChildObject {
 public:
  enum class Scrolling { Vertical, Horizontal, Both };
  ScrollAreaObject(const Element& record, BuildContext& context);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void Finish() override { toolkit_.CloseGadgetList(); }

 private:
  int innerWidth_;
  int innerHeight_;
  Scrolling scrolling_ = Scrolling::Both;
};

/// Kind 17. Not a gadget list: its child's gadgets lie beside it in the enclosing list.
class FrameObject : public SingleChildObject {
 public:
  FrameObject(const Element& record, BuildContext& context);
  Size CalculateSize() override;
  void Resize(Rect rect) override;

 private:
  int titleHeight_ = 10;
};

/// Kind 14. Its children are tabs; its name search does not look inside them.
class PanelObject : public DialogObject {
 public:
  PanelObject(const Element& record, BuildContext& context);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void AddChild(std::unique_ptr<DialogObject> child) override;
  DialogObject* FindByName(std::string_view name) override;
  void Finish() override { toolkit_.CloseGadgetList(); }

 protected:
  std::vector<DialogObject*> Children() override;

 private:
  ChildList tabs_;
};

/// Kind 15: one page of the innermost panel being built. It has no gadget of its own.
class TabObject : public SingleChildObject {
 public:
  TabObject(const Element& record, BuildContext& context);
  void Resize(Rect rect) override { PlaceChild({0, 0, rect.width, rect.height}); }
  DialogObject* FindByName(std::string_view name) override;

 protected:
  void UpdateOwnTexts() override;

 private:
  int panel_ = 0;
  int index_ = 0;
};

/// Kind 27: two panes, side by side or one above the other.
class SplitterObject : public DialogObject {
 public:
  SplitterObject(const Element& record, BuildContext& context);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void AddChild(std::unique_ptr<DialogObject> child) override;
  void Fold(bool state) override;
  /// Closes the gadget list of a pane left without a child.
  void Finish() override;

 protected:
  std::vector<DialogObject*> Children() override;

 private:
  struct Pane {
    bool automaticMinimum = true;
    Size required;
    int container = 0;
    std::unique_ptr<DialogObject> child;
  };
  void PlacePanes();

  bool sideBySide_;
  int filled_ = 0;
  std::array<Pane, 2> panes_;
};

}  // namespace vorantis

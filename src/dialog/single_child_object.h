#pragma once
// Objects that hold one child and place it by margins, expansion limits and alignment: the
// window, the single box and the container gadgets.

#include "dialog_object.h"

namespace vorantis {

enum class Alignment { Start, Centre, End };

class SingleChildObject : public DialogObject {
 public:
  /// Reads "MARGIN", "EXPAND", "EXPANDWIDTH", "EXPANDHEIGHT" and "ALIGN" from the record.
  SingleChildObject(const Element& record, DialogToolkit& toolkit, int defaultMargin);

  /// Keeps one child; a later child replaces the earlier one.
  void AddChild(std::unique_ptr<DialogObject> child) override;
  /// Child size plus margins, at least the record's size.
  Size CalculateSize() override;
  /// Places the child inside the area by the margins, expansion and alignment.
  void PlaceChild(Rect area);

  int top = 0, bottom = 0, left = 0, right = 0;
  bool expandWidth = true, expandHeight = true;
  int expandWidthLimit = 0, expandHeightLimit = 0;
  Alignment vertical = Alignment::Start, horizontal = Alignment::Start;

 protected:
  std::vector<DialogObject*> Children() override;
  /// Asks the child for its size and keeps it for PlaceChild; 0x0 without a child.
  Size MeasureChild();

  std::unique_ptr<DialogObject> child_;
  Size childSize_;

 private:
  void ReadMargin(int defaultMargin);
  void ReadAlign();
};

}  // namespace vorantis

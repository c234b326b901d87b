#pragma once
// The pure layout elements: they create no gadget and only size and place their children.

#include <array>

#include "single_child_object.h"

namespace vorantis {

/// How extra room is shared among the children, rows or columns of a box or grid.
enum class ExpandMode { All, None, Equal, Item };

/// Kinds 32 (children top to bottom) and 33 (left to right).
class BoxObject : public DialogObject {
 public:
  BoxObject(const Element& record, DialogToolkit& toolkit);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void AddChild(std::unique_ptr<DialogObject> child) override;

 protected:
  std::vector<DialogObject*> Children() override;

 private:
  /// Length of each visible child along the main axis for `available` pixels, and the
  /// offset of the first child.
  std::vector<int> Lengths(int available, int* offset) const;

  bool horizontal_;
  int spacing_;
  ExpandMode expand_ = ExpandMode::All;
  int expandItem_ = 0;
  Alignment align_ = Alignment::Start;
  int total_ = 0;
  int foldedCount_ = 0;
  ChildList children_;
  std::vector<int> lengths_;
};

/// Kind 34: every child on the same area.
class OverlayObject : public DialogObject {
 public:
  using DialogObject::DialogObject;
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void AddChild(std::unique_ptr<DialogObject> child) override;

 protected:
  std::vector<DialogObject*> Children() override;

 private:
  ChildList children_;
};

/// Kind 35: one child with margins (default 0), expansion limits and alignment.
class SingleBoxObject : public SingleChildObject {
 public:
  SingleBoxObject(const Element& record, DialogToolkit& toolkit)
      : SingleChildObject(record, toolkit, 0) {}
  void Resize(Rect rect) override { PlaceChild(rect); }
};

/// Kind 37: fixed room of the record's size.
class SpacerObject : public DialogObject {
 public:
  using DialogObject::DialogObject;
  Size CalculateSize() override { return {record_.width, record_.height}; }
  void Resize(Rect) override {}
};

/// Kind 36: rows and columns with spans. Column widths and row heights are kept from one
/// calculation to the next, so a grid never shrinks.
class GridObject : public DialogObject {
 public:
  static constexpr int kRows = 70;
  static constexpr int kColumns = 15;

  GridObject(const Element& record, DialogToolkit& toolkit);
  Size CalculateSize() override;
  void Resize(Rect rect) override;
  void AddChild(std::unique_ptr<DialogObject> child) override;
  void Finish() override;

 protected:
  std::vector<DialogObject*> Children() override;

 private:
  enum class CellState { Empty, Covered, Object };
  struct Cell {
    CellState state = CellState::Empty;
    DialogObject* object = nullptr;
    int columnSpan = 1;
    int rowSpan = 1;
  };
  struct Axis {
    int spacing = 5;
    ExpandMode expand = ExpandMode::All;
    int item = 0;
    int total = 0;
  };

  Cell& At(int row, int column) { return cells_[row * kColumns + column]; }
  void MeasureSingleCells();
  void MeasureSpanningCells();
  static void Widen(const Axis& axis, int* all, int first, int count, int needed);
  static std::vector<int> Share(const Axis& axis, const int* sizes, int count, int available,
                                bool roundEqual);

  int columns_;
  int rows_ = 0;
  int nextCell_ = 0;
  Axis columnAxis_, rowAxis_;
  std::array<Cell, kRows * kColumns> cells_{};
  std::array<int, kColumns> widths_{};
  std::array<int, kRows> heights_{};
  ChildList owned_;
};

/// Reads an upper-cased expand value "EQUAL" or "ITEM:n" (1-based, kept 0-based in *item);
/// anything else gives `fallback`.
ExpandMode ReadExpandMode(const std::string& upperValue, ExpandMode fallback, int* item);

}  // namespace vorantis

/*
 * Lays out children in a table with a fixed number of columns and rows. AddChild puts each child
 * into the next free cell in row order and marks the other cells its span covers. Finish counts
 * the rows in use, and CalculateSize first takes each column's and row's size from its single-cell
 * children, then widens them for spanning children and stores the totals in the two axes. Resize
 * hands out the available space with Share and places each child across the cells it spans. Finish
 * must run before CalculateSize, and CalculateSize before Resize.
 */
#include <algorithm>
#include <cmath>

#include "attributes.h"
#include "layout_objects.h"

namespace vorantis {

GridObject::GridObject(const Element& record, DialogToolkit& toolkit)
    : DialogObject(record, toolkit),
      // The cell table has room for kColumns; a description asking for more (or none) would
      // address cells outside it.
      columns_(std::clamp(NumberAttribute(record, "COLUMNS", 2), 1, kColumns)) {
  columnAxis_.spacing = NumberAttribute(record, "COLSPACING", 5);
  rowAxis_.spacing = NumberAttribute(record, "ROWSPACING", 5);
  std::string colExpand = UpperAttribute(record, "COLEXPAND");
  // "NO" turns off column expansion; any other value goes to ReadExpandMode with All passed as the
  // default, and ReadExpandMode may also set the axis's item.
  columnAxis_.expand = colExpand == "NO"
                           ? ExpandMode::None
                           : ReadExpandMode(colExpand, ExpandMode::All, &columnAxis_.item);
  std::string rowExpand = UpperAttribute(record, "ROWEXPAND");
  // Rows are the other way round: only "YES" turns on expansion for all rows, and other values go
  // to ReadExpandMode with None passed as the default.
  rowAxis_.expand = rowExpand == "YES"
                        ? ExpandMode::All
                        : ReadExpandMode(rowExpand, ExpandMode::None, &rowAxis_.item);
}

void GridObject::AddChild(std::unique_ptr<DialogObject> child) {
  if (!child) return;
  int i = nextCell_;
  while (i < kRows * columns_ && At(i / columns_, i % columns_).state != CellState::Empty) ++i;
  if (i >= kRows * columns_) return;  // the table is full
  int row = i / columns_, column = i % columns_;
  int cs = std::max(NumberAttribute(child->Record(), "COLSPAN", 1), 1);
  int rs = std::max(NumberAttribute(child->Record(), "ROWSPAN", 1), 1);
  // Spans are clipped to the table edges: in a 2-column grid, a COLSPAN of 3 at column 1 becomes
  // 1.
  cs = std::min(cs, columns_ - column);
  rs = std::min(rs, kRows - row);
  for (int a = 0; a < rs; ++a) {
    for (int b = 0; b < cs; ++b) At(row + a, column + b).state = CellState::Covered;
  }
  // The origin cell is written after the covering loop, so it holds the object and not Covered.
  // With 2 columns and a first child spanning 2 columns, that child takes cells 0 and 1, and the
  // next child goes to row 1, column 0.
  At(row, column) = {CellState::Object, child.get(), cs, rs};
  nextCell_ = i + 1;
  Adopt(*child);
  owned_.push_back(std::move(child));
}

void GridObject::Finish() {
  rows_ = 0;
  // Counts rows from the top until the first row with no used cell; covered cells count as used,
  // so rows reached only by a row span are included.
  while (rows_ < kRows) {
    bool used = false;
    for (int c = 0; c < columns_; ++c) used |= At(rows_, c).state != CellState::Empty;
    if (!used) break;
    ++rows_;
  }
}

void GridObject::MeasureSingleCells() {
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      Cell& cell = At(r, c);
      if (cell.state != CellState::Object) continue;
      Size s = cell.object->RequestSize();
      // Only children that span a single column or row set sizes here; spanning children are
      // handled afterwards, so they only add what the single cells leave missing.
      if (cell.columnSpan == 1) widths_[c] = std::max(widths_[c], s.width);
      if (cell.rowSpan == 1) heights_[r] = std::max(heights_[r], s.height);
    }
  }
}

// Widens the sizes all[first .. first+count-1] of a span, separated by the axis spacing, until
// together they hold `needed`.
void GridObject::Widen(const Axis& axis, int* all, int first, int count, int needed) {
  int spanned = axis.spacing * (count - 1);
  for (int k = first; k < first + count; ++k) spanned += all[k];
  // The current sizes plus the spacing between them already hold the child, so nothing changes.
  if (spanned >= needed) return;
  if (axis.expand == ExpandMode::Equal) {
    // With spacing 5, sizes {30, 40} and a need of 105, Equal raises both to 50; All adds 15 to
    // each, giving {45, 55}; otherwise the item column, or the last spanned one, takes all 30.
    int share = (needed - (count - 1) * axis.spacing) / count;
    for (int k = first; k < first + count; ++k) all[k] = std::max(all[k], share);
  } else if (axis.expand == ExpandMode::All) {
    for (int k = first; k < first + count; ++k) all[k] += (needed - spanned) / count;
  } else if (axis.expand == ExpandMode::Item && axis.item >= first && axis.item < first + count) {
    all[axis.item] += needed - spanned;
  } else {
    all[first + count - 1] += needed - spanned;
  }
}

void GridObject::MeasureSpanningCells() {
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      Cell& cell = At(r, c);
      if (cell.state != CellState::Object || (cell.columnSpan == 1 && cell.rowSpan == 1)) continue;
      Size s = cell.object->RequestSize();
      if (cell.columnSpan > 1) Widen(columnAxis_, widths_.data(), c, cell.columnSpan, s.width);
      if (cell.rowSpan > 1) Widen(rowAxis_, heights_.data(), r, cell.rowSpan, s.height);
    }
  }
}

Size GridObject::CalculateSize() {
  // A grid with no used rows takes the record's size and is never laid out.
  if (rows_ == 0) return {record_.width, record_.height};
  MeasureSingleCells();
  MeasureSpanningCells();
  // These totals are kept in the axes, because Share measures the space it hands out against them.
  columnAxis_.total = columnAxis_.spacing * (columns_ - 1);
  for (int c = 0; c < columns_; ++c) columnAxis_.total += widths_[c];
  rowAxis_.total = rowAxis_.spacing * (rows_ - 1);
  for (int r = 0; r < rows_; ++r) rowAxis_.total += heights_[r];
  return AtLeastRecord({columnAxis_.total, rowAxis_.total});
}

std::vector<int> GridObject::Share(const Axis& axis, const int* sizes, int count, int available,
                                   bool roundEqual) {
  // The Equal mode gives every track the same share of the space, whatever its measured size.
  std::vector<int> out(sizes, sizes + count);
  int extra = available - axis.total;
  for (int k = 0; k < count; ++k) {
    if (axis.expand == ExpandMode::Equal) {
      int free = available - (count - 1) * axis.spacing;
      // With 110 pixels free over 3 tracks, rounding gives 37 each and truncation gives 36.
      out[k] = roundEqual ? static_cast<int>(std::lround(static_cast<float>(free) / count))
                          : free / count;
    } else if (available > 0 && available < axis.total) {
      // When the space is smaller than the total, each track shrinks in proportion: a total of 100
      // with sizes {40, 55} in 50 pixels gives {20, 27}. The multiplication is done in long long
      // so that it cannot overflow.
      out[k] = static_cast<int>(static_cast<long long>(available) * sizes[k] / axis.total);
    } else if (axis.expand == ExpandMode::All) {
      // Any extra space is split evenly in All mode and goes only to the chosen track in Item
      // mode; in the None mode the sizes stay as measured.
      out[k] += extra / count;
    } else if (axis.expand == ExpandMode::Item && k == axis.item) {
      out[k] += extra;
    }
  }
  return out;
}

void GridObject::Resize(Rect rect) {
  if (rows_ == 0) return;
  // Rounding of equal shares is used only for grids with more than 10 columns.
  std::vector<int> w = Share(columnAxis_, widths_.data(), columns_, rect.width, columns_ > 10);
  std::vector<int> h = Share(rowAxis_, heights_.data(), rows_, rect.height, false);
  int y = rect.y;
  for (int r = 0; r < rows_; ++r) {
    int x = rect.x;
    for (int c = 0; c < columns_; ++c) {
      Cell& cell = At(r, c);
      if (cell.state == CellState::Object) {
        int width = w[c], height = h[r];
        // A spanning child also receives the spacing between the columns and rows it covers.
        for (int k = 1; k < cell.columnSpan; ++k) width += w[c + k] + columnAxis_.spacing;
        for (int k = 1; k < cell.rowSpan && r + k < rows_; ++k)
          height += h[r + k] + rowAxis_.spacing;
        cell.object->Resize({x, y, width, height});
      }
      // x advances past every column, covered or not, so each cell starts at its own column's
      // position.
      x += w[c] + columnAxis_.spacing;
    }
    y += h[r] + rowAxis_.spacing;
  }
}

std::vector<DialogObject*> GridObject::Children() {
  std::vector<DialogObject*> out;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      // Only origin cells are listed, so a spanning child is visited once, in row order.
      if (At(r, c).state == CellState::Object) out.push_back(At(r, c).object);
    }
  }
  return out;
}

}  // namespace vorantis

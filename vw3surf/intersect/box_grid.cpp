/*
 * Sorts boxes into grid cells once, at construction, and then answers overlap queries by testing
 * cell bits before any box. The constructor settles grid size, scales and exclusion flags in that
 * order, and Fill relies on all three. Filling and querying turn coordinates into cells through
 * the same Cell function, so both clamp alike and their ranges can be compared.
 */
#include "vw3surf/intersect/box_grid.h"

#include <cmath>

namespace {

constexpr size_t kInitialListCapacity = 16;

double Coordinate(const MbCartPoint3D& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

} // namespace

int GridSizeByCount(int count) {
  if (count > 100000) return 256;
  if (count > 10000) return 128;
  if (count > 500) return 64;
  if (count > 200) return 32;
  if (count > 50) return 16;
  return 8;
}

GridIndexArray::GridIndexArray(int size) : n(8), yShift(3), zShift(6) {
  // The shifts must match n, because a bit index ORs x, y and z together: size 64 gives shifts 6
  // and 12, so the fields stay apart.
  for (int log = 4; log <= 8; ++log)
    if (size == (1 << log)) {
      n = size;
      yShift = log;
      zShift = 2 * log;
    }
  for (auto* lists : {&xLists, &yLists, &zLists}) {
    lists->resize(size_t(n));
    for (std::vector<int>& list : *lists) list.reserve(kInitialListCapacity);
  }
  bits.assign(size_t(n) * size_t(n) * size_t(n) / 32, 0u);
}

void GridIndexArray::SetExcluded(const int* flags, int count) {
  if (!excluded.empty() || flags == nullptr || count <= 0) return;
  excluded.assign(flags, flags + count);
}

void GridIndexArray::Add(std::vector<std::vector<int>>& lists, int cell, int box) {
  // A cell outside the lists is dropped silently, whereas SetBit has no such check.
  if (cell < 0 || size_t(cell) >= lists.size()) return;
  std::vector<int>& list = lists[size_t(cell)];
  if (list.size() == list.capacity()) list.reserve(2 * list.capacity());
  list.push_back(box);
}

MbSortedCubeSet::MbSortedCubeSet(const SArray<MbCube>& boxes_, const MbCube& bounds_)
    : MbSortedCubeSet(boxes_, bounds_, nullptr) {}

MbSortedCubeSet::MbSortedCubeSet(const SArray<MbCube>& boxes_, const MbCube& bounds_, const int* excluded)
    : boxes(&boxes_), bounds(bounds_), scale{0.0, 0.0, 0.0}, n(GridSizeByCount(int(boxes_.Count()))),
      grid(n) {
  // Read back from the grid, which may have fallen back to 8, so the scales fit the real cell
  // count.
  n = grid.GetCellCount();
  for (int axis = 0; axis < 3; ++axis)
    scale[axis] = double(n) / (Coordinate(bounds.pmax, axis) - Coordinate(bounds.pmin, axis));
  if (excluded != nullptr) grid.SetExcluded(excluded, int(boxes_.Count()));
  Fill();
}

int MbSortedCubeSet::Cell(double coordinate, int axis) const {
  const double t = (coordinate - Coordinate(bounds.pmin, axis)) * scale[axis];
  // Bounds that are flat along an axis make the scale infinite, and the coordinates there all land
  // in cell 0.
  if (!std::isfinite(t)) return 0;
  // With bounds 0 to 10 and n = 8 the scale is 0.8: coordinate 10 gives 8 and is clamped to 7,
  // while -3 gives -2 and becomes 0. Boxes and queries beyond the bounds thus meet in the border
  // cells.
  const double clamped = std::min(std::max(std::trunc(t), 0.0), double(n - 1));
  return int(clamped);
}

void MbSortedCubeSet::CellRange(const MbCube& box, int axis, int& first, int& last) const {
  first = Cell(Coordinate(box.pmin, axis), axis);
  last = Cell(Coordinate(box.pmax, axis), axis);
}

void MbSortedCubeSet::Fill() {
  const int count = int(boxes->Count());
  for (int i = 0; i < count; ++i) {
    if (grid.IsExcluded(i)) continue;
    const MbCube& b = (*boxes)[size_t(i)];
    int x0, x1, y0, y1, z0, z1;
    CellRange(b, 0, x0, x1);
    CellRange(b, 1, y0, y1);
    CellRange(b, 2, z0, z1);
    for (int x = x0; x <= x1; ++x) grid.AddX(x, i);
    for (int y = y0; y <= y1; ++y) grid.AddY(y, i);
    for (int z = z0; z <= z1; ++z) {
      grid.AddZ(z, i);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) grid.SetBit(x, y, z);
    }
  }
}

bool MbSortedCubeSet::GetIntersected(const MbCube& box, SArray<int>& result) const {
  int x0, x1, y0, y1, z0, z1;
  CellRange(box, 0, x0, x1);
  CellRange(box, 1, y0, y1);
  CellRange(box, 2, z0, z1);
  // A set bit shows only that some box covers the cell, not that it touches the query, hence the
  // scan.
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (grid.GetBit(x, y, z)) return FindIntersected(box, result);
  return result.Count() != 0;
}

bool MbSortedCubeSet::FindIntersected(const MbCube& box, SArray<int>& result) const {
  const unsigned count = boxes->Count();
  // Existing entries are not checked, so repeating a query into the same array lists its boxes
  // twice.
  for (unsigned i = 0; i < count; ++i)
    if ((*boxes)[i].Intersect(box)) result.Add(int(i));
  return result.Count() != 0;
}

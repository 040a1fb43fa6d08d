// A uniform cubic grid over a set of boxes, from 8 to 256 cells per axis by the number of boxes:
// an occupancy bit per cell and, per cell index along each axis, the boxes covering it. A query
// looks at the occupancy bits under its box and scans every box with MbCube::Intersect only when
// one is set: the answer is exactly the boxes MbCube::Intersect accepts, in index order; the bits
// only reject. The per-axis lists are kept for callers; the queries do not read them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"
#include "vw3curve/base/cube.h"

// Cells per axis for a count of boxes: 256 above 100000, 128 above 10000, 64 above 500, 32 above
// 200, 16 above 50, else 8.
int GridSizeByCount(int count);

class GridIndexArray {
public:
  // n of 16, 32, 64, 128 or 256; any other n gives 8. The occupancy bits (n^3 / 32 words, all
  // clear), one 16-entry list per cell index and axis; no exclusion flags.
  explicit GridIndexArray(int n);

  // Copies count flags (non-zero keeps a box out of the grid) when there are none yet, flags is
  // not null and count is positive; otherwise nothing.
  void SetExcluded(const int* flags, int count);
  // Appends the box to the list of the cell along that axis (a full list doubles).
  void AddX(int cell, int box) { Add(xLists, cell, box); }
  void AddY(int cell, int box) { Add(yLists, cell, box); }
  void AddZ(int cell, int box) { Add(zLists, cell, box); }
  void SetBit(int x, int y, int z) {
    const uint32_t k = uint32_t(x) | (uint32_t(y) << yShift) | (uint32_t(z) << zShift);
    bits[k >> 5] |= uint32_t(1) << (k & 31);
  }
  bool GetBit(int x, int y, int z) const {
    const uint32_t k = uint32_t(x) | (uint32_t(y) << yShift) | (uint32_t(z) << zShift);
    return (bits[k >> 5] >> (k & 31)) & 1u;
  }
  bool IsExcluded(int box) const {
    return !excluded.empty() && box >= 0 && size_t(box) < excluded.size() && excluded[size_t(box)] != 0;
  }

  int GetCellCount() const { return n; }
  int GetWordCount() const { return int(bits.size()); }
  // The boxes listed for a cell index along axis 0 (x), 1 (y) or 2 (z).
  const std::vector<int>& GetList(int axis, int cell) const {
    return (axis == 0 ? xLists : axis == 1 ? yLists : zLists)[size_t(cell)];
  }

private:
  static void Add(std::vector<std::vector<int>>& lists, int cell, int box);

  int n;
  int yShift;
  int zShift;
  std::vector<std::vector<int>> xLists;
  std::vector<std::vector<int>> yLists;
  std::vector<std::vector<int>> zLists;
  std::vector<uint32_t> bits;
  std::vector<int> excluded;
};

class MbSortedCubeSet {
public:
  // boxes is referred to, not copied: it must outlive the set unchanged. The grid size follows
  // the number of boxes, the scales n / extent of bounds per axis; filled at once.
  MbSortedCubeSet(const SArray<MbCube>& boxes, const MbCube& bounds);
  // The same with exclusion flags (one per box) handed to the grid before it is filled.
  MbSortedCubeSet(const SArray<MbCube>& boxes, const MbCube& bounds, const int* excluded);
  MbSortedCubeSet(const MbSortedCubeSet&) = delete;
  MbSortedCubeSet& operator=(const MbSortedCubeSet&) = delete;

  // Appends to result the indices of the boxes meeting box (never emptied first) when a cell under
  // box is occupied; true when result is not empty afterwards.
  bool GetIntersected(const MbCube& box, SArray<int>& result) const;
  // The scan alone: every box MbCube::Intersect accepts, in index order, exclusion flags ignored.
  bool FindIntersected(const MbCube& box, SArray<int>& result) const;

  int GetCellCount() const { return n; }
  const GridIndexArray& GetGrid() const { return grid; }
  // The cell range of a box along axis 0, 1 or 2: trunc((coordinate - bounds min) scale), clamped
  // into [0, n - 1] in double before the conversion, a non-finite product counting as 0.
  void CellRange(const MbCube& box, int axis, int& first, int& last) const;

private:
  void Fill();
  int Cell(double coordinate, int axis) const;

  const SArray<MbCube>* boxes;
  MbCube bounds;
  double scale[3];
  int n;
  GridIndexArray grid;
};

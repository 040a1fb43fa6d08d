#pragma once
// The budgets of a surface's samples: how many lines a direction of a lattice may have, and how
// many points one grid, tesselation or lattice may have in all (both directions together), so that
// no count a surface answers, nor the product of two, can size storage or work without bound.

#include <algorithm>
#include <cstdint>

#include "core/containers/sarray.h"

namespace detail {

// The most sample intervals of one direction that a count of a surface may ask for.
constexpr int kMaxSampleCount = 1 << 14;
// The most points of one grid, tesselation or lattice of a surface, both directions together.
constexpr int64_t kMaxSurfacePoints = int64_t(1) << 16;

// The most pairs of start nodes that a pair search of two surfaces compares (as many as the pair
// searches of two curves compare of their samples).
constexpr int64_t kMaxSurfacePairs = int64_t(1) << 24;

// The most isoclinal searches that one box of a surface starts from the cells of its lattice that
// may hold an extreme. A smooth surface has such cells along the few lines where a derivative
// component changes sign, a handful per lattice row; beyond the budget, where a component
// nearly vanishes across whole regions of a fine lattice, an evenly spread share of the cells is
// searched (SearchStride).
constexpr size_t kMaxBoxSearches = 1024;

// A cell of a box's lattice to search: its middle and the axis (0 x, 1 y, 2 z).
struct BoxCell {
  double u, v;
  int axis;
};

// The stride at which a box takes its candidate cells: 1 while they fit kMaxBoxSearches, else the
// least that brings them within it.
inline size_t SearchStride(size_t cells) {
  return cells <= kMaxBoxSearches ? 1 : (cells + kMaxBoxSearches - 1) / kMaxBoxSearches;
}

// A count computed in double, as an int: truncated toward zero, with what an int cannot hold at
// the ends of its range and NaN as 0.
inline int TruncCount(double x) {
  if (!(x > -2147483647.0)) return x != x ? 0 : -2147483647;
  if (x >= 2147483647.0) return 2147483647;
  return static_cast<int>(x);
}

// A sample count as the lattices take it: at least 1, at most kMaxSampleCount.
inline int SampleCount(int n) { return std::clamp(n, 1, kMaxSampleCount); }

// Lowers the interval counts nu and nv (each at least 1) until the (nu + 1) x (nv + 1) nodes of
// their lattice fit kMaxSurfacePoints: the larger count is halved first, so that a thin lattice
// keeps its short direction.
inline void FitLattice(int& nu, int& nv) {
  nu = SampleCount(nu);
  nv = SampleCount(nv);
  while (int64_t(nu + 1) * int64_t(nv + 1) > kMaxSurfacePoints) {
    if (nu >= nv)
      nu = std::max(1, nu / 2);
    else
      nv = std::max(1, nv / 2);
  }
}

// Drops every other inner value of list from index start on (the first and last stay); false,
// nothing changed, when there is no inner value.
inline bool ThinLines(SArray<double>& list, unsigned start) {
  const unsigned n = list.Count();
  if (n - start <= 2) return false;
  unsigned w = start + 1;
  for (unsigned r = start + 2; r + 1 < n; r += 2) list[w++] = list[r];
  list[w++] = list[n - 1];
  list.SetCount(w);
  return true;
}

// Thins the parameter lines appended to us (from usStart on) and vs (from vsStart on), every other
// inner line of the longer list at a time, until the grid they make fits kMaxSurfacePoints.
inline void FitLines(SArray<double>& us, unsigned usStart, SArray<double>& vs, unsigned vsStart) {
  for (;;) {
    const int64_t nu = us.Count() - usStart, nv = vs.Count() - vsStart;
    if (nu * nv <= kMaxSurfacePoints) return;
    if (!(nu >= nv ? ThinLines(us, usStart) : ThinLines(vs, vsStart))) return;
  }
}

} // namespace detail

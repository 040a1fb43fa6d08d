// Triangle and quadrangle of a grid: vertex indices into the grid's arrays.
#pragma once

#include <cstdint>

#include "vw3curve/base/float_point3d.h"

template <class T>
class SArray;
class MbRect;

// Three vertex indices. The default constructor leaves them unset.
class MbTriangle {
public:
  uint32_t j0, j1, j2;

  MbTriangle() {}
  // orientation true stores (j0, j1, j2), false stores (j2, j1, j0).
  MbTriangle(uint32_t i0, uint32_t i1, uint32_t i2, bool orientation);

  // Overlap of the triangle's x-y bounds with r (touching counts); false with fewer than 3
  // points or an index not below pts' count.
  bool IntersectRect(const MbRect& r, const SArray<MbFloatPoint3D>& pts) const;
  // r := the triangle's x-y bounds; r unchanged with fewer than 3 points or a bad index.
  void GetGabRect(MbRect& r, const SArray<MbFloatPoint3D>& pts) const;
};

// Four vertex indices. The default constructor leaves them unset.
class MbQuadrangle {
public:
  uint32_t j0, j1, j2, j3;

  MbQuadrangle() {}
  // orientation true stores (j0, j1, j2, j3), false stores (j3, j2, j1, j0).
  MbQuadrangle(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, bool orientation);

  // As MbTriangle's, with at least 4 points.
  bool IntersectRect(const MbRect& r, const SArray<MbFloatPoint3D>& pts) const;
  void GetGabRect(MbRect& r, const SArray<MbFloatPoint3D>& pts) const;
};

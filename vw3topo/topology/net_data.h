#pragma once
// MbNetData: one node of a face's sample net, the surface point with its normal and parameters and
// the indices of its four neighbours in the net. A net is an owning PArray<MbNetData> stored row
// after row; the face keeps it as its net cache between hidden-line calculations and drops it
// whenever it changes. No base class, no virtual operations.

#include <cstdint>

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"

class MbNetData {
public:
  MbCartPoint3D point; // surface point
  MbVector3D normal;   // surface normal
  MbCartPoint uv;      // parameters (u, v)
  // Node indices of the neighbours: 0 previous u, 1 next u, 2 previous v, 3 next v; -1 for none.
  int32_t neighbours[4];
  uint8_t boundary; // set when some neighbour index is -1
  uint8_t interior; // set when no neighbour index is -1

  // The point at the origin, normal and parameters zero, no neighbours, both flags clear.
  MbNetData() : point(), normal(), uv(), neighbours{-1, -1, -1, -1}, boundary(0), interior(0) {}
  // The three copied, no neighbours, both flags clear.
  MbNetData(const MbCartPoint3D& p, const MbVector3D& n, const MbCartPoint& parameters)
      : point(p), normal(n), uv(parameters), neighbours{-1, -1, -1, -1}, boundary(0), interior(0) {}

  // Sets the neighbour of the node at (row, column) in one direction (0 column - 1, 1 column + 1,
  // 2 row - 1, 3 row + 1; any other changes nothing): -1 outside rows 0..lastRow and columns
  // 0..lastColumn, else column + row (lastColumn + 1).
  void Add(int32_t row, int32_t column, int32_t lastColumn, int32_t lastRow, int direction) {
    if (direction < 0 || direction > 3) return;
    if (direction == 0) --column;
    if (direction == 1) ++column;
    if (direction == 2) --row;
    if (direction == 3) ++row;
    const bool outside = row < 0 || column < 0 || row > lastRow || column > lastColumn;
    neighbours[direction] = outside ? -1 : column + row * (lastColumn + 1);
  }
};

#pragma once
// MbPolygon: an ordered 2D polyline of points (the plane image of a 3D display polygon, a loop
// in a parameter plane). A plain array of MbCartPoint with the array's whole interface; the
// points are appended in order and never re-sorted.

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"

class MbPolygon : public SArray<MbCartPoint> {
public:
  // Empty, with the array's growth step delta.
  explicit MbPolygon(uint16_t delta = 25) : SArray<MbCartPoint>(0, delta) {}

  // Appends the point (x, y) / p at the end.
  void AddPoint(double x, double y) { Add(MbCartPoint(x, y)); }
  void AddPoint(const MbCartPoint& p) { Add(p); }
  // The point at index i (no range check: i below Count()).
  const MbCartPoint& GetPoint(unsigned i) const { return (*this)[i]; }
};

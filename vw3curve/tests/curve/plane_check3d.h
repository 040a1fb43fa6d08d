#pragma once
// The placement of the plane curve tests and the image of a 2D point on a placement, by hand.

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/placement3d.h"

namespace plane3d_test {

// An oblique plane: unit orthogonal axes turned out of the coordinate planes.
inline MbPlacement3D Oblique() {
  return MbPlacement3D(MbCartPoint3D(1, -2, 0.5), MbVector3D(0.3, 0.2, 1.0), MbVector3D(1.0, -0.4, 0.1),
                       false);
}

// origin + q.x X + q.y Y, the axes as they stand.
inline MbCartPoint3D Image(const MbPlacement3D& pl, const MbCartPoint& q) {
  return pl.origin + pl.axisX * q.x + pl.axisY * q.y;
}

} // namespace plane3d_test

#pragma once
// The bases and offsets the tests of the offset surface share.

#include <cmath>

#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/tests/swept/revolution_fixture.h"

namespace swept {

// New bases (use count 0).
// The plane through the origin with X (1, 0, 0), Y (0, 1, 0): u in [-2, 2], v in [-1, 1].
inline MbPlane* SquarePlane() {
  return new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(0, 1, 0));
}
// The cylinder of radius r about z on the default placement, height 4: u the angle over [0, 2 pi]
// (closed), v over [0, 1]; its normal points away from the axis.
inline MbCylinderSurface* ZCylinder(double r = 10.0) {
  return new MbCylinderSurface(MbPlacement3D(), r, 4.0);
}
// The bicubic rational spline fixture (20 x 20 poles over [0, 1]^2).
inline MbSplineSurface* WavySpline() { return testkit::BenchSplineSurface(true); }
// The segment from (5, 0, 0) to (5, 0, 3) turned a full turn about z: its normal points to the
// axis, so an offset by 5 reaches it.
inline MbRevolutionSurface* TubeRevolution() {
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(5, 0, 0), MbCartPoint3D(5, 0, 3));
  return new MbRevolutionSurface(*seg, MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0, true);
}

// A new offset (use count 0) holding the new basis made (same).
inline MbOffsetSurface* OffsetOf(MbSurface* basis, double d) { return new MbOffsetSurface(*basis, d, true); }

} // namespace swept

#pragma once
// The revolutions the tests of the revolution surface share.

#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/swept/revolution_surface.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace swept {

constexpr double kFullTurn = 6.283185307179586;

// The z axis through the origin.
inline MbAxis3D AxisZ() { return MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)); }

// The plane x-z: origin 0, X = (1, 0, 0), Y = (0, 0, 1) (z along -y), so 2D (x, y) lies at (x, 0, y).
inline MbPlacement3D PlaneXZ() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
}

// The profile of the benchmark: the 20 points (5 + sin 0.7 i, 0.5 i) of the x-z plane.
inline std::vector<MbCartPoint3D> ProfilePoints() {
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < 20; ++i) pts.emplace_back(5.0 + std::sin(0.7 * i), 0.0, 0.5 * i);
  return pts;
}

// New revolutions (use count 0).
// A cone: the segment from the axis point (0, 0, 0) to (2, 0, 3), a full turn about z (pole at umin).
inline MbRevolutionSurface* ConeRevolution(double angle = 0.0) {
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 3));
  return new MbRevolutionSurface(*seg, AxisZ(), angle, true);
}
// A sphere: the plane NURBS half circle of radius 1.5 on the tilted placement, turned about the
// placement's x axis through its origin (both ends on the axis).
inline MbRevolutionSurface* ArcRevolution(double angle = 0.0) {
  const MbPlacement3D place = TiltedPlace();
  return new MbRevolutionSurface(*testkit::PlaneNurbsArc(place, 1.5), MbAxis3D(place.origin, place.axisX),
                                 angle, true);
}
// The benchmark's profile as a plane cubic NURBS (clamped uniform knots) in the x-z plane about z.
inline MbRevolutionSurface* ProfileRevolution(double angle = 0.0) {
  SArray<MbCartPoint> points;
  SArray<double> weights, knots;
  for (const MbCartPoint3D& p : ProfilePoints()) {
    points.Add(MbCartPoint(p.x, p.z));
    weights.Add(1.0);
  }
  for (int i = 0; i < 4; ++i) knots.Add(0.0);
  for (int i = 1; i <= 16; ++i) knots.Add(i / 17.0);
  for (int i = 0; i < 4; ++i) knots.Add(1.0);
  MbNurbs* c = new MbNurbs();
  c->Init(4, false, points, weights, knots, 0);
  return new MbRevolutionSurface(*new MbPlaneCurve(PlaneXZ(), *c, true), AxisZ(), angle, true);
}
// The same profile as a space NURBS (not a plane curve), as the benchmark has it.
inline MbRevolutionSurface* SpaceProfileRevolution(double angle = 0.0) {
  return new MbRevolutionSurface(*UniformNurbs3D(4, false, ProfilePoints()), AxisZ(), angle, true);
}
// The helix turned about an oblique axis (a generatrix out of any plane).
inline MbRevolutionSurface* HelixRevolution(double angle = 0.0) {
  return new MbRevolutionSurface(*HelixNurbs3D(false), MbCartPoint3D(30, 0, 0), ObliqueDirection(), angle,
                                 true);
}

} // namespace swept

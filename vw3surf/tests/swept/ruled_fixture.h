#pragma once
// The ruled, sector and expansion surfaces the tests share (new, use count 0).

#include <cmath>

#include "platform/vw2math/analytic/point_curve.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/swept/expansion_surface.h"
#include "vw3surf/swept/ruled_surface.h"
#include "vw3surf/swept/sector_surface.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace swept {

// The circle of radius 2 about the origin in the x-y plane, over [0, 2 pi].
inline MbCircle3D* XYCircle(double r = 2.0) { return new MbCircle3D(MbPlacement3D(), r); }

// The segment from (0, 0, 5) to (3, 1, 6) over [0, 1].
inline MbLineSegment3D* HighSegment() {
  return new MbLineSegment3D(MbCartPoint3D(0.0, 0.0, 5.0), MbCartPoint3D(3.0, 1.0, 6.0));
}

// The open NURBS through (0,0,0), (1,2,0), (3,2,1), (4,0,2), (5,1,1), order 4.
inline MbNurbs3D* OpenNurbs(const MbVector3D& shift = MbVector3D(0, 0, 0)) {
  std::vector<MbCartPoint3D> p = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}, {5, 1, 1}};
  for (MbCartPoint3D& q : p) q += shift;
  return UniformNurbs3D(4, false, p, {});
}

// A plane curve holding an MbPointCurve at the placement's origin (0, 0, 0), over [0, 1].
inline MbPlaneCurve* PointEnd(const MbCartPoint3D& at = MbCartPoint3D(0, 0, 0)) {
  MbPlacement3D place;
  place.origin = at;
  return new MbPlaneCurve(place, *new MbPointCurve(MbCartPoint(0.0, 0.0), 0.0, 1.0, false), true);
}

inline MbRuledSurface* CircleSegmentRuled() { return new MbRuledSurface(*XYCircle(), *HighSegment(), true); }
// From a point end at (0, 0, 0) to the open NURBS raised by 3 in z.
inline MbRuledSurface* ConeLikeRuled() {
  return new MbRuledSurface(*PointEnd(), *OpenNurbs(MbVector3D(0, 0, 3)), true);
}
// Between the open NURBS and its copy moved and tilted.
inline MbRuledSurface* TwoNurbsRuled() {
  MbNurbs3D* b = OpenNurbs(MbVector3D(1, -1, 4));
  b->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 4), MbVector3D(0, 0, 1)), 0.3);
  return new MbRuledSurface(*OpenNurbs(), *b, true);
}
// The circle of radius 2 and the circle of radius 1 raised by 3 (both closed).
inline MbRuledSurface* TwoCirclesRuled() {
  MbPlacement3D up;
  up.origin = MbCartPoint3D(0.5, 0, 3);
  return new MbRuledSurface(*XYCircle(), *new MbCircle3D(up, 1.0), true);
}

inline MbSectorSurface* CircleSector(const MbCartPoint3D& apex = MbCartPoint3D(1, 2, 4)) {
  return new MbSectorSurface(*XYCircle(), apex, true);
}
// The open NURBS with the apex off its plane.
inline MbSectorSurface* NurbsSector() {
  return new MbSectorSurface(*OpenNurbs(), MbCartPoint3D(2, 5, -3), true);
}

// The circle of radius 2 carried along the open NURBS guide.
inline MbExpansionSurface* CircleAlongNurbs(bool atGuide, const MbVector3D& v = MbVector3D(0.5, 0, 0)) {
  return new MbExpansionSurface(*XYCircle(), *OpenNurbs(), atGuide, v, true, true);
}

} // namespace swept

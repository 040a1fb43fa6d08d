#pragma once
// The chamfers the tests of the blend base and of the chamfer share (new, use count 0), on planes
// and a cylinder with known closed forms.

#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/swept/chamfer_surface.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace blend {

using swept::Held;

// The top face z = 0 of a box corner (u = x, v = y) and its side face x = 0 (u = y, v = z).
inline MbPlane* TopPlane() {
  return new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
}
inline MbPlane* SidePlane() {
  return new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
}

inline MbCurve2D* Segment(double x1, double y1, double x2, double y2) {
  return new MbLineSegment(MbCartPoint(x1, y1), MbCartPoint(x2, y2));
}

inline MbCurve2D* Through(const std::vector<MbCartPoint>& points, MbeObjType kind) {
  SArray<MbCartPoint> list;
  for (const MbCartPoint& p : points) list.Add(p);
  return CreatePolyCurve(list, kind);
}

// The chamfer of the corner edge along y: from (-1, 3u, 0) on the top to (0, 3u, -1) on the side,
// u in [0, 1]; P(u, v) = (v - 1, 3u, -v).
inline MbChamferSurface* CornerChamfer(double d1 = 1.0, double d2 = 1.0) {
  return new MbChamferSurface(*TopPlane(), *Segment(-1, 0, -1, 3), *SidePlane(), *Segment(0, -1, 3, -1), d1,
                              d2);
}

// The same edge chamfered along wavy cubic splines: twisted rulings.
inline MbChamferSurface* WavyChamfer() {
  MbCurve2D* a = Through({{-1, 0}, {-1.3, 1}, {-0.8, 2}, {-1.1, 3}}, mt_CubicSpline);
  MbCurve2D* b = Through({{0, -1}, {1, -1.4}, {2, -0.7}, {3, -1.2}}, mt_CubicSpline);
  return new MbChamferSurface(*TopPlane(), *a, *SidePlane(), *b, 1.0, 1.2);
}

// The cylinder of radius 2 and height 3 about the z axis (u the angle, v = z / 3).
inline MbCylinderSurface* Cylinder() { return new MbCylinderSurface(MbPlacement3D(), 2.0, 3.0); }
// The plane z = 3 (u = x, v = y).
inline MbPlane* Lid() {
  return new MbPlane(MbCartPoint3D(0, 0, 3), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
}

// Between the cylinder at z = 2.4 and the circle of radius 1.4 on the lid, half way round: the
// first contact curve runs over [0, 1], the lid's arc over [0, pi] is carried onto it.
inline MbChamferSurface* CylinderChamfer() {
  return new MbChamferSurface(*Cylinder(), *Segment(0, 0.8, M_PI, 0.8), *Lid(),
                              *new MbArc(MbCartPoint(0, 0), 1.4, 0.0, M_PI, 1), 1.0, 0.6);
}

// The whole way round: the lid's circle first (closed, [0, 2 pi]), the cylinder's line carried
// onto its range.
inline MbChamferSurface* ClosedChamfer() {
  return new MbChamferSurface(*Lid(), *new MbCircle(MbCartPoint(0, 0), 1.4), *Cylinder(),
                              *Segment(0, 0.8, 2 * M_PI, 0.8), 0.6, 1.0);
}

// Two contact curves that meet at (0, 0, 0) and (0, 3, 0): a blend closing to points at both ends.
inline MbChamferSurface* LensChamfer() {
  MbCurve2D* a = Through({{0, 0}, {-1, 1.5}, {0, 3}}, mt_CubicSpline);
  MbCurve2D* b = Through({{0, 0}, {1.5, -1}, {3, 0}}, mt_CubicSpline);
  return new MbChamferSurface(*TopPlane(), *a, *SidePlane(), *b, 1.0, 1.0);
}

// The corner chamfer along polylines of five vertices each, u in [0, 4]: (-1, 3u / 4, 0) to
// (0, 3u / 4, -1).
inline MbChamferSurface* PolylineChamfer() {
  MbCurve2D* a = Through({{-1, 0}, {-1, 0.75}, {-1, 1.5}, {-1, 2.25}, {-1, 3}}, mt_Polyline);
  MbCurve2D* b = Through({{0, -1}, {0.75, -1}, {1.5, -1}, {2.25, -1}, {3, -1}}, mt_Polyline);
  return new MbChamferSurface(*TopPlane(), *a, *SidePlane(), *b, 1.0, 1.0);
}

// Hermite contact curves with nodes at 0, 1, 2 and 3.5.
inline MbHermit* Hermite(double x, double y, double dx, double dy) {
  SArray<MbCartPoint> points;
  SArray<double> params;
  const double ts[] = {0.0, 1.0, 2.0, 3.5};
  for (double t : ts) {
    points.Add(MbCartPoint(x + dx * t, y + dy * t));
    params.Add(t);
  }
  return new MbHermit(points, params, false, MbVector(0, 0), MbVector(0, 0));
}
inline MbChamferSurface* HermiteChamfer() {
  return new MbChamferSurface(*TopPlane(), *Hermite(-1, 0, 0, 0.8), *SidePlane(), *Hermite(0, -1, 0.8, 0),
                              1.0, 1.0);
}

} // namespace blend

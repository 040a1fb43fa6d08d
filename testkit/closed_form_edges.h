#pragma once
// Blended edges of closed-form shape for the section solvers: a plane with a tilted cylinder or a
// tilted cone, whose spine ellipse is the section of the offset surfaces, and a plane with another
// blended edge on a straight spine. The surfaces' own geometry, computed apart from the solvers,
// answers where each arc end must lie.

#include <cmath>

#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"

namespace closed_form {

// The plane z = 0 (normal +Z) and the ball above it.
inline MbPlane* MakeFloor(const MbVector3D& shift = MbVector3D()) {
  return new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0) + shift));
}

// A cylinder of radius R about the axis through shift along d = (sin th, 0, cos th), a ball of
// radius r outside it and above the floor.
struct CylShape {
  double theta = 0.4;
  double R = 2.0;
  double r = 0.5;
  bool swap = false;     // the cylinder is the first surface
  bool sense = false;    // the edge's sense flag
  bool sineAxes = false; // the spine's X axis along the minor axis (the angle follows sin t)
  MbVector3D shift;
  MbVector3D Axis() const { return MbVector3D(std::sin(theta), 0.0, std::cos(theta)); }
};

inline MbBlendedEdge* MakeCylEdge(const CylShape& s) {
  const MbVector3D d = s.Axis();
  MbSurface* plane = MakeFloor(s.shift);
  MbSurface* cyl = new MbCylinderSurface(
      MbPlacement3D(MbCartPoint3D(0, 0, 0) + s.shift, d, MbVector3D(0, 1, 0), false), s.R, 10.0);
  const MbCartPoint3D o = MbCartPoint3D(s.r * std::tan(s.theta), 0.0, s.r) + s.shift;
  const double major = (s.R + s.r) / std::cos(s.theta), minor = s.R + s.r;
  MbEllipse3D* spine =
      s.sineAxes
          ? new MbEllipse3D(MbPlacement3D(o, MbVector3D(0, 0, 1), MbVector3D(0, 1, 0), false), minor, major)
          : new MbEllipse3D(MbPlacement3D(o, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), major, minor);
  MbBlendedEdge* e = s.swap ? new MbBlendedEdge('R', *cyl, *plane, *spine, s.sense, s.r, s.r)
                            : new MbBlendedEdge('R', *plane, *cyl, *spine, s.sense, s.r, s.r);
  e->CreateFun();
  return e;
}

// The distance of p from the cylinder's axis less R.
inline double CylGap(const CylShape& s, const MbCartPoint3D& p) {
  const MbVector3D w = p - (MbCartPoint3D(0, 0, 0) + s.shift);
  const MbVector3D d = s.Axis();
  return (w - d * (w * d)).Length() - s.R;
}

// A cone of half-angle alpha about the axis d = (sin th, 0, cos th) whose axis crosses the floor
// at shift, its apex 4 below that point along the axis; a ball of radius r outside it and above
// the floor. The spine is the ellipse in which the plane z = r cuts the offset cone.
struct ConeShape {
  double theta = 0.3;
  double alpha = 0.35;
  double r = 0.5;
  bool swap = false;
  bool sense = false;
  MbVector3D shift;
  MbVector3D Axis() const { return MbVector3D(std::sin(theta), 0.0, std::cos(theta)); }
  MbCartPoint3D Apex() const { return MbCartPoint3D(0, 0, 0) + shift - Axis() * 4.0; }
};

inline MbEllipse3D* ConeSpine(const ConeShape& s) {
  const MbVector3D d = s.Axis();
  const MbCartPoint3D v = s.Apex() - d * (s.r / std::sin(s.alpha)) - s.shift; // the offset cone's apex
  const double lo = (s.r - v.z) / std::cos(s.theta - s.alpha), hi = (s.r - v.z) / std::cos(s.theta + s.alpha);
  const double x1 = v.x + lo * std::sin(s.theta - s.alpha), x2 = v.x + hi * std::sin(s.theta + s.alpha);
  const double xc = 0.5 * (x1 + x2), major = 0.5 * (x2 - x1);
  const MbVector3D w0(xc - v.x, 0.0, s.r - v.z);
  const double c = std::cos(s.alpha);
  const double minor = std::sqrt((w0 * d) * (w0 * d) / (c * c) - w0 * w0);
  return new MbEllipse3D(
      MbPlacement3D(MbCartPoint3D(xc, 0.0, s.r) + s.shift, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false),
      major, minor);
}

inline MbBlendedEdge* MakeConeEdge(const ConeShape& s) {
  MbSurface* plane = MakeFloor(s.shift);
  const MbVector3D d = s.Axis();
  MbSurface* cone = new MbConeSurface(MbPlacement3D(s.Apex() + d, d, MbVector3D(0, 1, 0), false),
                                      std::tan(s.alpha), s.alpha, 8.0);
  MbCurve3D* spine = ConeSpine(s);
  MbBlendedEdge* e = s.swap ? new MbBlendedEdge('R', *cone, *plane, *spine, s.sense, s.r, s.r)
                            : new MbBlendedEdge('R', *plane, *cone, *spine, s.sense, s.r, s.r);
  e->CreateFun();
  return e;
}

// The distance of p from the cone (on its nappe, outside).
inline double ConeGap(const ConeShape& s, const MbCartPoint3D& p) {
  const MbVector3D w = p - s.Apex();
  const double along = w * s.Axis(), across = (w - s.Axis() * along).Length();
  return across * std::cos(s.alpha) - along * std::sin(s.alpha);
}

// The other blended edge: its spine the line along X through (0, 0, h) + shift, taken as a
// cylinder of radius R about that line; the floor; a ball of radius r touching both. With
// circle set the spine of the edge is an arc of radius R + r about the line in the plane x = 0
// (constant distance from the line: the derivatives are exact); otherwise the straight spine
// parallel to the line where the ball touches the floor and the cylinder.
struct BlendShape {
  double h = 1.5;
  double R = 1.0;
  double r = 0.4;
  bool swap = false;
  bool sense = false;
  bool circle = false;
  MbVector3D shift;
  MbCartPoint3D LinePoint() const { return MbCartPoint3D(0, 0, h) + shift; }
};

inline MbBlendedEdge* MakeOtherEdge(const BlendShape& s) {
  MbSurface* p1 = new MbPlane(MbPlacement3D(s.LinePoint()));
  MbSurface* p2 = new MbPlane(MbPlacement3D(s.LinePoint(), MbVector3D(0, 1, 0), false));
  MbCurve3D* line = new MbLine3D(s.LinePoint(), MbVector3D(1, 0, 0));
  return new MbBlendedEdge('R', *p1, *p2, *line, false, s.R, s.R);
}

inline MbBlendedEdge* MakeBlendEdge(const BlendShape& s) {
  MbSurface* plane = MakeFloor(s.shift);
  MbSurface* other = MakeOtherEdge(s);
  MbCurve3D* spine = nullptr;
  if (s.circle) {
    spine = new MbArc3D(s.LinePoint(), MbVector3D(1, 0, 0), MbVector3D(0, 1, -0.3), s.R + s.r, 2.0);
  } else {
    const double y = std::sqrt((s.R + s.r) * (s.R + s.r) - (s.h - s.r) * (s.h - s.r));
    const MbCartPoint3D p = MbCartPoint3D(0, y, s.r) + s.shift;
    spine = new MbLine3D(p, MbVector3D(1, 0, 0));
  }
  // The ball lies above the floor (radius > 0 reverses its normal) whatever the other radius.
  MbBlendedEdge* e = s.swap ? new MbBlendedEdge('E', *other, *plane, *spine, s.sense, s.r, s.r)
                            : new MbBlendedEdge('E', *plane, *other, *spine, s.sense, s.r, s.r);
  e->CreateFun();
  return e;
}

// The distance of p from the other edge's line less R.
inline double LineGap(const BlendShape& s, const MbCartPoint3D& p) {
  const MbVector3D w = p - s.LinePoint();
  return std::hypot(w.y, w.z) - s.R;
}

} // namespace closed_form

/*
 * Builds matched pairs of 2D curves for the lines, circles and ellipses in which a plane meets an
 * elementary surface, and offers helpers for circles on spheres and for lengthening a pair. The
 * circle builders bring the constant parameter into range, place the exact circle in the plane
 * through a matrix, refine the ends by Newton steps, draw the segment in the other surface's
 * parameters, shift it across a seam if asked and append both. The two curves share one parameter
 * range, so that equal parameters mean the same space point. Until they are appended the builder
 * owns them and drops both on failure.
 */
#include "vw3surf/intersect/plane_pairs.h"

#include <cmath>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_offset.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// Lets a parameter pushed just past a range end by rounding still count as inside.
constexpr double rangeTolerance = 1e-8;

bool Finite(double a) { return std::isfinite(a); }
bool Finite(const MbCartPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbVector3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Casts the argument directly without going to its base, so callers pass the result of
// GetSurface().
const MbPlacement3D& PlacementOf(const MbSurface& s) {
  return static_cast<const MbElementarySurface&>(s).GetPlacement();
}

MbCartPoint CurvePoint(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

// One inner point represents the curve when a side of the seam is chosen; an end could lie on the
// seam itself.
MbCartPoint Middle(const MbCurve2D& c) { return CurvePoint(c, 0.5 * (c.GetTMin() + c.GetTMax())); }

using detail::DropCurve;

// The partner's parameter range given to the segment, wrapped when its own differs.
MbCurve2D* OverRange(MbCurve2D* segment, const MbCurve2D& partner) {
  // Returns either the segment itself or a wrapper built on it, so the caller must go on with the
  // returned pointer. Without equal ranges the two curves of a pair would not run in step.
  const double t1 = partner.GetTMin(), t2 = partner.GetTMax();
  if (std::fabs(segment->GetTMin() - t1) <= Math3D::paramEpsilon &&
      std::fabs(segment->GetTMax() - t2) <= Math3D::paramEpsilon)
    return segment;
  return new MbReparamCurve(*segment, t1, t2);
}

// Moves curve (on surface, its partner on other) across the seam when ElementaryPairDomains asks.
void SeamShift(const MbSurface& surface, const MbSurface& other, bool sense, bool otherSense, int orientation,
               MbCurve2D& curve, const MbCurve2D& partner) {
  MbVector shift;
  ElementaryPairDomains(surface, other, sense, otherSense, orientation, Middle(curve), Middle(partner),
                        shift);
  if (shift.x != 0.0 || shift.y != 0.0) curve.Move(shift);
}

// Both curves finite at their ends and middle.
bool FinitePair(const MbCurve2D& a, const MbCurve2D& b) {
  for (const MbCurve2D* c : {&a, &b})
    for (double f : {0.0, 0.5, 1.0})
      if (!Finite(CurvePoint(*c, c->GetTMin() + f * (c->GetTMax() - c->GetTMin())))) return false;
  return true;
}

void AppendPair(PArray<MbCurve2D>& curves1, MbCurve2D* c1, PArray<MbCurve2D>& curves2, MbCurve2D* c2) {
  // Each call adds one curve to both lists, which keeps partners at matching positions.
  curves2.Add(c2);
  curves1.Add(c1);
}

} // namespace

// u is changed in place to the value moved into range. There is no result to test: a generator
// outside the range, or one with an end that is not finite, is dropped silently.
void AddGeneratorPair(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                      const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2, int orientation,
                      double& u, bool whole) {
  const double umin2 = surface2.GetUMin(), umax2 = surface2.GetUMax();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax();
  const double uRegion = surface2.GetURegion(), vRegion = surface2.GetVRegion();
  if (!Finite(u)) return;
  CorrectParameter(true, false, umin2, umax2, u, uRegion);
  // u is moved by whole turns before the test. With a range of 0 to pi, u = -pi/2 becomes 3pi/2
  // and is refused, while whole tests against 0 to 2 pi and accepts it.
  if (!SetInParamRgn(u, whole ? 0.0 : umin2, whole ? kTwoPi : umax2, kTwoPi, rangeTolerance)) return;
  const MbSurface& q = surface2.GetSurface();
  // The generator spans surface2's v range, not that of its base.
  MbCartPoint on2[2] = {MbCartPoint(u, vmin2), MbCartPoint(u, vmax2)};
  MbCartPoint on1[2];
  for (int end = 0; end < 2; ++end) {
    MbCartPoint3D p;
    q._PointOn(on2[end].x, on2[end].y, p);
    if (!Finite(p)) return;
    surface1.NearPointProjection(p, on1[end].x, on1[end].y, true);
    if (!Finite(on1[end])) return;
    // Newton works on copies, so a step that fails or runs off to infinity leaves the projected
    // end in use.
    double u1 = on1[end].x, v1 = on1[end].y, u2 = on2[end].x, v2 = on2[end].y;
    // At an apex u is free: nothing to refine there.
    if (!q.IsPole(u2, v2) &&
        surface1.SurfaceIntersectNewton(q, 0, Math3D::metricEpsilon, 8, u1, v1, u2, v2, true, true) == 1 &&
        Finite(MbCartPoint(u1, v1)) && Finite(MbCartPoint(u2, v2))) {
      // Refinement can land slightly past a range end, so both parameters are corrected before
      // they are kept.
      CorrectParameter(true, false, q.GetUMin(), q.GetUMax(), u2, uRegion);
      CorrectParameter(true, false, vmin2, vmax2, v2, vRegion);
      on1[end] = MbCartPoint(u1, v1);
      on2[end] = MbCartPoint(u2, v2);
    }
  }
  MbCurve2D* segment2 = new MbLineSegment(on2[0], on2[1]);
  MbCurve2D* segment1 = new MbLineSegment(on1[0], on1[1]);
  // Near the seam one generator has two valid positions, at either end of the u range. SeamShift
  // compares the middles, senses and orientation to choose between them.
  if (q.IsUClosed() && (std::fabs(u - q.GetUMin()) < uRegion || std::fabs(u - q.GetUMax()) < uRegion))
    SeamShift(q, surface1, sense2, sense1, orientation, *segment2, *segment1);
  AppendPair(curves1, segment1, curves2, segment2);
}

bool AddParallelPair(const MbPlane& plane, bool sense1, PArray<MbCurve2D>& curves1, const MbSurface& surface2,
                     bool sense2, const double& radius, PArray<MbCurve2D>& curves2, int orientation,
                     double& v, bool whole) {
  // With a positive radius u is the polar angle itself, so the circle needs no turn.
  return detail::AddTurnedParallelPair(plane, sense1, curves1, surface2, sense2, radius, 0.0, curves2,
                                       orientation, v, whole);
}

// turn offsets the circle's start angle from u, which lets a negative radius be drawn with a
// positive one: radius -5 comes in as 5 with a turn of pi. True includes the cases where nothing
// is appended because v is out of range or the circle has vanished; false means unusable numbers
// or no matrix between the placements.
bool detail::AddTurnedParallelPair(const MbPlane& plane, bool sense1, PArray<MbCurve2D>& curves1,
                                   const MbSurface& surface2, bool sense2, double radius, double turn,
                                   PArray<MbCurve2D>& curves2, int orientation, double& v, bool whole) {
  const MbSurface& s = surface2.GetSurface();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax(), vRegion = surface2.GetVRegion();
  if (!Finite(v) || !Finite(radius) || !Finite(turn)) return false;
  bool ok = true;
  if (s.IsVClosed()) {
    if (whole) {
      SetInParamRgn(v, -kPi, kPi, kTwoPi, rangeTolerance);
      CorrectParameter(true, false, -kPi, kPi, v, vRegion);
    } else {
      ok = SetInParamRgn(v, vmin2, vmax2, kTwoPi, rangeTolerance);
      CorrectParameter(true, false, vmin2, vmax2, v, vRegion);
    }
  }
  // A negative radius stops here too, which is how a level beyond a cone's apex ends without a
  // curve.
  if (!ok || radius <= Math3D::lengthEpsilon) return true;

  const MbPlacement3D& sPlace = PlacementOf(s);
  const MbVector3D& z = sPlace.GetAxisZ();
  const double zz = z * z;
  const double h = ((plane.GetPlacement().GetOrigin() - sPlace.GetOrigin()) * z) / zz;
  if (!Finite(h)) return false;
  // The matrix needs two placements in one plane, so a copy of the plane's placement slides along
  // the axis until it is level with the surface's origin. The slide runs along the plane's normal
  // and leaves its in-plane coordinates unchanged.
  MbPlacement3D level(plane.GetPlacement());
  level.Move(z * -h);
  MbMatrix toPlane;
  if (!sPlace.GetMatrixToPlace(level, toPlane)) return false;

  double t1 = 0.0, t2 = kTwoPi, span2 = kTwoPi, spanS = kTwoPi;
  if (!whole) {
    t1 = surface2.GetUMin();
    t2 = surface2.GetUMax();
    span2 = t2 - t1;
    spanS = s.GetUMax() - s.GetUMin();
  }
  // Full means closed in u and covering the base's range to within paramRegion: a range of 2 pi on
  // a base of 2 pi gives a difference of 0 and a closed ellipse, a range of pi gives -pi and an
  // arc.
  const bool full = (whole || s.IsUClosed()) && span2 - spanS > -Math3D::paramRegion;
  MbCurve2D* circle =
      full ? static_cast<MbCurve2D*>(new MbEllipse(radius, radius, MbCartPoint(0, 0), t1 + turn))
           : new MbArc(MbCartPoint(0, 0), radius, t1 + turn, t2 + turn, 1);
  circle->Transform(toPlane);

  double vs = v, ve = v;
  if (full) {
    // The segment then runs over exactly one period, even if surface2's own range is short of it
    // by the tolerance.
    t2 = t1 + spanS;
  } else {
    const double ends[2] = {t1, t2};
    // Each end gets its own v, so the segment can tilt slightly to follow a plane that is square
    // to the axis only within tolerance.
    double* levels[2] = {&vs, &ve};
    for (int end = 0; end < 2; ++end) {
      MbCartPoint p = CurvePoint(*circle, end == 0 ? circle->GetTMin() : circle->GetTMax());
      // Newton holds u at the end of the range and solves for v; if it fails, that end keeps the
      // common v.
      double us = ends[end], w = v;
      if (Finite(p) &&
          plane.SurfaceIntersectNewton(s, 1, Math3D::metricEpsilon, 8, p.x, p.y, us, w, true, true) == 1 &&
          Finite(w)) {
        CorrectParameter(true, false, s.GetVMin(), s.GetVMax(), w, vRegion);
        *levels[end] = w;
      }
    }
  }
  MbCurve2D* segment = OverRange(new MbLineSegment(MbCartPoint(t1, vs), MbCartPoint(t2, ve)), *circle);
  if (!FinitePair(*circle, *segment)) {
    DropCurve(circle);
    DropCurve(segment);
    return false;
  }
  if (s.IsVClosed() && (std::fabs(v - s.GetVMin()) < vRegion || std::fabs(v - s.GetVMax()) < vRegion))
    SeamShift(s, plane, sense2, sense1, orientation, *segment, *circle);
  AppendPair(curves1, circle, curves2, segment);
  return true;
}

// Draws the circle in a frame whose first axis points from the axis of revolution towards the
// meridian and whose second runs along the axis. The point at v is (centreX + radius * cos v,
// radius * sin v): for a torus with radii 10 and 5, v = pi/2 gives (10, 5).
bool AddMeridianPair(const MbPlane& plane, bool sense1, PArray<MbCurve2D>& curves1, const MbSurface& surface2,
                     bool sense2, double radius, double centreX, PArray<MbCurve2D>& curves2, int orientation,
                     double& u) {
  const double umin2 = surface2.GetUMin(), umax2 = surface2.GetUMax(), uRegion = surface2.GetURegion();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax();
  if (!Finite(u) || !Finite(radius) || !Finite(centreX)) return false;
  CorrectParameter(true, false, umin2, umax2, u, uRegion);
  // A meridian outside surface2's range is a settled answer, so the result is true with nothing
  // appended.
  if (!SetInParamRgn(u, umin2, umax2, kTwoPi, rangeTolerance)) return true;

  const MbSurface& s = surface2.GetSurface();
  const MbPlacement3D& sPlace = PlacementOf(s);
  MbVector3D z = sPlace.GetAxisZ();
  MbCartPoint3D p0;
  // The point at v = 0 shows which way the meridian faces. Removing its axial part below leaves a
  // direction square to the axis.
  s._PointOn(u, 0.0, p0);
  MbVector3D d = p0 - sPlace.GetOrigin();
  const double zz = z * z;
  d = d - z * ((d * z) / zz);
  // With that point on the axis there is no direction from which to build the frame.
  if (!Finite(d) || d.Length() <= Math3D::lengthEpsilon) return false;
  MbPlacement3D meridian(d, z, sPlace.GetOrigin());
  const double scale = sPlace.GetAxisX().Length();
  // radius and centreX are in units of the surface's placement, so both axes take the length of
  // its x axis; with unit axes a scaled placement would give a circle of the wrong size.
  const MbVector3D mx = meridian.GetAxisX() * scale, my = meridian.GetAxisY() * scale;
  meridian.InitXY(sPlace.GetOrigin(), mx, my, false);
  MbMatrix toPlane;
  if (!meridian.GetMatrixToPlace(plane.GetPlacement(), toPlane)) return false;

  const double span2 = vmax2 - vmin2, spanS = s.GetVMax() - s.GetVMin();
  // A base that is open in v gets an arc even when surface2 covers all of it, because closure is
  // required as well as coverage.
  const bool full = s.IsVClosed() && span2 - spanS > -Math3D::paramRegion;
  MbCurve2D* circle =
      full ? static_cast<MbCurve2D*>(new MbEllipse(radius, radius, MbCartPoint(centreX, 0), vmin2))
           : new MbArc(MbCartPoint(centreX, 0), radius, vmin2, vmax2, 1);
  circle->Transform(toPlane);

  double us = u, ue = u, top = vmax2;
  if (full) {
    top = vmin2 + spanS;
  } else {
    const double ends[2] = {vmin2, vmax2};
    double* at[2] = {&us, &ue};
    for (int end = 0; end < 2; ++end) {
      MbCartPoint p = CurvePoint(*circle, end == 0 ? circle->GetTMin() : circle->GetTMax());
      // Here v is held at the end of the range and u is solved for, the reverse of the refinement
      // of a parallel.
      double w = u, vv = ends[end];
      // At a pole u is free: nothing to refine there.
      if (Finite(p) && !s.IsPole(u, vv) &&
          plane.SurfaceIntersectNewton(s, 0, Math3D::metricEpsilon, 8, p.x, p.y, w, vv, true, true) == 1 &&
          Finite(w)) {
        CorrectParameter(true, false, s.GetUMin(), s.GetUMax(), w, uRegion);
        *at[end] = w;
      }
    }
  }
  MbCurve2D* segment = OverRange(new MbLineSegment(MbCartPoint(us, vmin2), MbCartPoint(ue, top)), *circle);
  if (!FinitePair(*circle, *segment)) {
    DropCurve(circle);
    DropCurve(segment);
    return false;
  }
  if (s.IsUClosed() && (std::fabs(u - s.GetUMin()) < uRegion || std::fabs(u - s.GetUMax()) < uRegion))
    SeamShift(s, plane, sense2, sense1, orientation, *segment, *circle);
  AppendPair(curves1, circle, curves2, segment);
  return true;
}

// The section's long axis follows a, which lies in the plane, and b is the matching direction
// square to the cylinder's axis; both are square to w. The whole ellipse goes to curves1 and a
// cosine wave in u and v to curves2, without regard to the v ranges, so the caller has to trim
// them.
bool PlaneCylinderSection(const MbPlane& plane, PArray<MbCurve2D>& curves1, const MbCylinderSurface& cylinder,
                          PArray<MbCurve2D>& curves2) {
  const MbPlacement3D& pp = plane.GetPlacement();
  const MbPlacement3D& cp = cylinder.GetPlacement();
  const MbVector3D& zp = pp.GetAxisZ();
  const MbVector3D& zc = cp.GetAxisZ();
  const MbVector3D w = zp | zc;
  // The cross product vanishes when the plane is square to the axis: that section is a circle,
  // with no long axis to find.
  if (!Finite(w) || w.Length() <= Math3D::angleRegion) return false;
  MbVector3D a = w | zp, b = w | zc;
  if (a.Length() <= Math3D::lengthEpsilon || b.Length() <= Math3D::lengthEpsilon) return false;
  a.Normalize();
  b.Normalize();
  const double c = a * b;
  const double along = zc * zp;
  const double t = ((pp.GetOrigin() - cp.GetOrigin()) * zp) / along;
  // The point where the axis pierces the plane is the centre of the ellipse.
  const MbCartPoint3D e = cp.GetOrigin() + zc * t;
  const double radius = cylinder.GetRadius();
  // c is the cosine of the angle between the plane's normal and the axis. Radius 5 at 60 degrees
  // gives a half length of 5 / 0.5 = 10.
  const double semiMajor = std::fabs(radius / c);
  // Half the axial rise of the section, divided by the height because v counts in heights. In the
  // same example it is 0.866 * 10 = 8.66, or 0.866 in v for a height of 10.
  const double amplitude = std::fabs(b * zp) * semiMajor / cylinder.GetHeight();
  // A plane exactly parallel to the axis makes both divisors zero, and the values that result are
  // refused here.
  if (!Finite(c) || !Finite(e) || !Finite(semiMajor) || !Finite(amplitude)) return false;
  // When the normal points against the axis, turning it round makes the ellipse run about the axis
  // the same way as u.
  const double sign = c > 0.0 ? 1.0 : -1.0;
  const MbPlacement3D place(e, zp * sign, a, cp.IsLeft());
  MbMatrix toPlane;
  if (!place.GetMatrixToPlace(pp, toPlane)) return false;
  MbEllipse ellipse(semiMajor, radius, MbCartPoint(0, 0), 0.0);
  ellipse.Transform(toPlane);
  const MbVector3D bs = b * sign;
  // The long axis end, at ellipse angle 0, lies at the u of bs, so the angle at any u is u + phi
  // and the section has to start at phi to begin at u = 0. With bs a quarter turn from the x axis,
  // phi is -pi/2 and becomes 3pi/2.
  double phi = -std::atan2(bs * cp.GetAxisY(), bs * cp.GetAxisX());
  if (phi < -Math3D::angleRegion) phi += kTwoPi;
  double uc = 0.0, vc = 0.0;
  // b is square to the axis, so this point is level with the centre and its v is the middle level
  // of the wave; uc is not used.
  cylinder.NearPointProjection(e + b * radius, uc, vc, true);
  if (!Finite(phi) || !Finite(vc)) return false;
  const bool shifted = std::fabs(phi) >= Math3D::angleRegion;
  MbCurve2D* wave =
      shifted ? new MbCosinusoid(amplitude, phi, false) : new MbCosinusoid(amplitude, 0.0, true);
  wave->Move(MbVector(0.0, vc));
  // Equal start and end angles make the arc a full turn that begins at phi, in step with the
  // wave's start at u = 0.
  MbCurve2D* section = shifted ? static_cast<MbCurve2D*>(new MbEllipseArc(ellipse, phi, phi, 1))
                               : static_cast<MbCurve2D*>(ellipse.Duplicate());
  wave = OverRange(wave, *section);
  if (!FinitePair(*wave, *section)) {
    DropCurve(wave);
    DropCurve(section);
    return false;
  }
  AppendPair(curves1, section, curves2, wave);
  return true;
}

bool SpherePlaneCircle(const MbSurface& sphere, const MbPlane& plane, MbCartPoint& centre, double& radius) {
  const MbSurface& s = sphere.GetSurface();
  const double r = std::fabs(s.GetRadius());
  const MbCartPoint3D& o = PlacementOf(s).GetOrigin();
  double x = 0, y = 0;
  plane.GetPlacement().PointProjection(o, x, y);
  MbCartPoint3D p;
  plane._PointOn(x, y, p);
  const double dist = (o - p).Length();
  // The plane must pass inside the sphere by a margin that grows with the radius, so a touching
  // plane gives false and leaves centre and radius unset. The negated form also refuses NaN.
  if (!Finite(dist) || !Finite(r) || !(dist + Math3D::lengthRegion * std::max(r, 1.0) < r)) return false;
  centre = MbCartPoint(x, y);
  // Radius 5 and a plane 3 from the centre give a circle of radius 4.
  radius = std::sqrt(r * r - dist * dist);
  return true;
}

// t changes only when a shift brings it into range. With a base of 0 to 2 pi and a range of -pi/2
// to pi/2, t = 3pi/2 fails as given but fits as -pi/2.
bool ParameterInSurfaceRange(const MbSurface& surface, double& t, bool isV) {
  const double lo = isV ? surface.GetVMin() : surface.GetUMin();
  const double hi = isV ? surface.GetVMax() : surface.GetUMax();
  const double tol = Math3D::paramRegion;
  auto inside = [&](double x) { return lo - tol < x && x < hi + tol; };
  if (inside(t)) return true;
  const MbSurface& b = surface.GetSurface();
  if (!(isV ? b.IsVClosed() : b.IsUClosed())) return false;
  const double bmin = isV ? b.GetVMin() : b.GetUMin(), bmax = isV ? b.GetVMax() : b.GetUMax();
  // The period is the length of the base's range, as the surface's own range may be shorter than a
  // full turn.
  const double period = bmax - bmin;
  // A shift down can help only when the range begins below the base's start; the test further on
  // treats the upper end in the same way.
  if (lo < bmin && inside(t - period)) {
    t -= period;
    return true;
  }
  if (hi > bmax && inside(t + period)) {
    t += period;
    return true;
  }
  return false;
}

bool SphereSphereCirclePoints(const MbSurface& sphere1, const MbSurface& sphere2,
                              SArray<MbCartPoint>& points1, SArray<MbCartPoint>& points2) {
  const MbSurface& s1 = sphere1.GetSurface();
  const MbSurface& s2 = sphere2.GetSurface();
  const double r1 = std::fabs(s1.GetRadius()), r2 = std::fabs(s2.GetRadius());
  const MbPlacement3D& p1 = PlacementOf(s1);
  const MbCartPoint3D& c1 = p1.GetOrigin();
  const MbCartPoint3D& c2 = PlacementOf(s2).GetOrigin();
  const double d = (c2 - c1).Length();
  if (!Finite(d) || !Finite(r1) || !Finite(r2)) return false;
  // Rejects concentric spheres, which have no direction n, and spheres that are apart or just
  // touch. One sphere inside the other passes, and is caught later by the absence of common
  // points.
  if (!(d > Math3D::metricEpsilon && r1 + r2 - d > Math3D::metricEpsilon)) return false;
  MbVector3D n = (c2 - c1) * (1.0 / d);
  // Picks whichever of the x and y axes is further from n, so that enough is left once the part
  // along n is removed: n = (0, 1, 0) takes (1, 0, 0).
  MbVector3D e = std::fabs(n.y) > std::fabs(n.x) ? MbVector3D(1, 0, 0) : MbVector3D(0, 1, 0);
  e = e - n * (e * n);
  if (e.Length() <= Math3D::lengthEpsilon) return false;
  e.Normalize();
  // The two circles in the frame (centre1; n, e): their common points.
  MbEllipse first(r1, r1, MbCartPoint(0, 0), 0.0), second(r2, r2, MbCartPoint(d, 0), 0.0);
  SArray<double> t1, t2;
  CurveCurveIntersection(first, second, t1, t2, p1.GetXEpsilon(), p1.GetYEpsilon(), true);
  if (t1.Count() == 0) return false;
  MbCartPoint q;
  // Either common point serves, because they mirror each other across n. q.x is the distance of
  // the circle's plane from the first centre and q.y its radius up to sign: radii 5 and 5 at
  // distance 6 give 3 and 4.
  first._PointOn(t1[0], q);
  const MbVector3D w = n | e;
  const unsigned start = points1.Count();
  // Eight points, 45 degrees apart, are tried around the common circle.
  for (int k = 0; k < 8; ++k) {
    const double a = k * kTwoPi / 8;
    const MbCartPoint3D p = c1 + n * q.x + (e * std::cos(a) + w * std::sin(a)) * q.y;
    MbCartPoint a1, a2;
    if (!Finite(p)) continue;
    sphere1.NearPointProjection(p, a1.x, a1.y, true);
    sphere2.NearPointProjection(p, a2.x, a2.y, true);
    // At a pole u is undetermined, so such a point is left out of both lists, which keeps them
    // matched.
    if (!Finite(a1) || !Finite(a2) || sphere1.IsPole(a1.x, a1.y) || sphere2.IsPole(a2.x, a2.y)) continue;
    points1.Add(a1);
    points2.Add(a2);
  }
  // Compared with the count at entry, because the list may already hold points from earlier calls.
  return points1.Count() > start;
}

// Both pointers are replaced when the pair is lengthened and stay untouched on an early return, so
// the caller should keep no other copies of them.
void ExtendCurvePair(MbCurve2D*& surfaceCurve, MbCurve2D*& planeCurve, double basisMin, double basisMax,
                     double surfaceMin, double surfaceMax) {
  const double eps = Math3D::paramEpsilon;
  if (surfaceCurve == nullptr || planeCurve == nullptr) return;
  // Nothing needs lengthening when the base already covers the surface's range; a closed plane
  // curve has no upper end to extend.
  if (surfaceMin + eps >= basisMin && (surfaceMax - eps <= basisMax || planeCurve->IsClosed())) return;
  double t0 = surfaceCurve->GetTMin(), t1 = surfaceCurve->GetTMax();
  // The gap between the ranges is used as a distance along the surface curve: a base starting at 0
  // and a surface at -2 move the start back by 2.
  if (basisMin > surfaceMin + eps && !surfaceCurve->DistanceAlong(t0, basisMin - surfaceMin, -1)) return;
  if (basisMax < surfaceMax - eps && !surfaceCurve->DistanceAlong(t1, surfaceMax - basisMax, +1)) return;
  if (!Finite(t0) || !Finite(t1)) return;
  // Both curves are extended over the same t0 and t1, so they still correspond point by point.
  MbCurve2D* s = CreateExtendeCurve(*surfaceCurve, t0, t1);
  MbCurve2D* p = CreateExtendeCurve(*planeCurve, t0, t1);
  if (s == nullptr || p == nullptr) {
    // A result may be the input curve itself, so it is dropped only when it differs; otherwise the
    // caller's curve would be lost.
    if (s != surfaceCurve) DropCurve(s);
    if (p != planeCurve) DropCurve(p);
    return;
  }
  if (s != surfaceCurve) DropCurve(surfaceCurve);
  if (p != planeCurve) DropCurve(planeCurve);
  surfaceCurve = s;
  planeCurve = p;
  // The plane curve's range leads, and the surface curve is fitted to it if extension left them
  // different.
  const double p0 = planeCurve->GetTMin(), p1 = planeCurve->GetTMax();
  if (std::fabs(surfaceCurve->GetTMin() - p0) > eps || std::fabs(surfaceCurve->GetTMax() - p1) > eps) {
    // A curve that is already a reparametrisation is given the new range in place, which avoids
    // wrapping one wrapper in another.
    if (surfaceCurve->IsA() == mt_ReparamCurve)
      static_cast<MbReparamCurve*>(surfaceCurve)->Init(p0, p1);
    else
      surfaceCurve = new MbReparamCurve(*surfaceCurve, p0, p1);
  }
}

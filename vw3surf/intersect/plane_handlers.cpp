/*
 * Recognises the special positions of a plane against a second surface and turns each into matched
 * 2D curves, one in each surface's parameters. A handler checks kinds and finite data, drops pairs
 * whose boxes cannot meet, then for a surface with an axis compares that axis with the plane's
 * normal. From this it derives the constant parameter of the section, a v for a parallel or a u
 * for a generator or meridian, and hands it to a builder that makes and appends the curves. True
 * means the pair is settled even if nothing was appended, while false leaves it to other methods.
 */
#include "vw3surf/intersect/plane_handlers.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/intersect/plane_pairs.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

bool Finite(double a) { return std::isfinite(a); }
bool Finite(const MbVector3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const MbPlacement3D& p) {
  const MbCartPoint3D& o = p.GetOrigin();
  return std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && Finite(p.GetAxisX()) &&
         Finite(p.GetAxisY()) && Finite(p.GetAxisZ());
}

// asin of a value pushed past +-1 by rounding.
double ClampedAsin(double s) { return std::asin(std::max(-1.0, std::min(1.0, s))); }

// The plane basis of surface1 and the basis of surface2 of the kind given, both placements finite.
bool Kinds(const MbSurface& surface1, const MbSurface& surface2, int kind) {
  const MbSurface& p = surface1.GetSurface();
  const MbSurface& q = surface2.GetSurface();
  // The kind tests must come first: the && chain stops before a base of another type is cast and
  // asked for its placement.
  return p.IsA() == gt_Plane && q.IsA() == kind &&
         Finite(static_cast<const MbElementarySurface&>(p).GetPlacement()) &&
         Finite(static_cast<const MbElementarySurface&>(q).GetPlacement());
}

// Valid only after Kinds has accepted the pair, as the static cast checks nothing itself.
const MbPlane& PlaneOf(const MbSurface& s) { return static_cast<const MbPlane&>(s.GetSurface()); }

const MbPlacement3D& PlacementOf(const MbSurface& s) {
  return static_cast<const MbElementarySurface&>(s.GetSurface()).GetPlacement();
}

// Whether the box of s (its cache filled when empty) may meet the plane.
bool MayMeet(const MbPlane& plane, const MbSurface& s) {
  return plane.CubeIntersection(const_cast<MbSurface&>(s));
}

MbVector3D UnitNormal(const MbPlane& plane) {
  MbVector3D n;
  // A plane has one normal everywhere, so any parameters would do.
  plane._Normal(0.0, 0.0, n);
  return n;
}

// The line q + t d in the parameters of a plane's placement.
void LineIn(const MbPlacement3D& place, const MbCartPoint3D& q, const MbVector3D& d, MbCartPoint& point,
            MbVector& direction) {
  const MbVector3D& x = place.GetAxisX();
  const MbVector3D& y = place.GetAxisY();
  const double xx = x * x, yy = y * y;
  const MbVector3D w = q - place.GetOrigin();
  // Dividing by the squared axis length turns a dot product into a parameter: with an x axis of
  // length 2 and w * x = 6 the parameter is 6 / 4 = 1.5, a distance of 3. A zero axis skips the
  // division, which would give an infinity or NaN.
  point = MbCartPoint(xx != 0.0 ? (w * x) / xx : w * x, yy != 0.0 ? (w * y) / yy : w * y);
  // The direction is scaled but not normalised, so one t names the same space point in the
  // parameters of both planes.
  direction = MbVector(xx != 0.0 ? (d * x) / xx : d * x, yy != 0.0 ? (d * y) / yy : d * y);
}

// phi is the angle of the plane's normal around the axis. A plane through the axis meets the
// surface a quarter turn to either side of it: a normal along the x axis gives phi = 0 and
// generators at u = -pi/2 and pi/2. The answer is true even when neither lies in surface2's range.
bool Generators(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1, const MbSurface& surface2,
                bool sense2, PArray<MbCurve2D>& curves2, int orientation, double phi) {
  const MbSurface& q = surface2.GetSurface();
  if (q.IsUClosed()) CorrectParameter(false, true, q.GetUMin(), q.GetUMax(), phi, q.GetURegion());
  // u is a fresh copy in each pass, which matters because AddGeneratorPair changes it in place.
  for (double u : {phi - kHalfPi, phi + kHalfPi})
    AddGeneratorPair(surface1, sense1, curves1, surface2, sense2, curves2, orientation, u, false);
  return true;
}

} // namespace

bool PlanePlaneIntersection(const MbSurface& surface1, bool, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool, PArray<MbCurve2D>& curves2, int) {
  if (!Kinds(surface1, surface2, gt_Plane)) return false;
  const MbPlane& p1 = PlaneOf(surface1);
  const MbPlane& p2 = PlaneOf(surface2);
  // Both directions are needed: one rectangle can cross the other's plane while the other stays
  // wholly on one side of the first.
  if (!MayMeet(p1, p2) || !MayMeet(p2, p1)) return true;
  MbCartPoint3D q;
  MbVector3D d;
  if (!p1.GetPlacement().PlanesIntersection(p2.GetPlacement(), q, d)) return false;
  MbCartPoint o1, o2;
  MbVector d1, d2;
  LineIn(p1.GetPlacement(), q, d, o1, d1);
  LineIn(p2.GetPlacement(), q, d, o2, d2);
  // One sum tests all eight values, since a NaN or an infinity in any of them carries through, and
  // opposite infinities add up to NaN.
  if (!std::isfinite(o1.x + o1.y + o2.x + o2.y + d1.x + d1.y + d2.x + d2.y)) return false;
  double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  const bool clip1 = LineClassification(o1, d1, surface1.GetUMin(), surface1.GetVMin(), surface1.GetUMax(),
                                        surface1.GetVMax(), a1, a2);
  const bool clip2 = LineClassification(o2, d2, surface2.GetUMin(), surface2.GetVMin(), surface2.GetUMax(),
                                        surface2.GetVMax(), b1, b2);
  double t1 = 0, t2 = 0;
  if (clip1 && clip2) {
    // The earlier exit must lie beyond the later entry by more than paramRegion, so rectangles
    // that merely touch along the line give no segment.
    if (std::min(a2, b2) - Math3D::paramRegion <= std::max(a1, b1)) return true;
    // Clips of 0 to 10 and 4 to 12 overlap, and give t1 = 2 and t2 = 11.
    t1 = 0.5 * (a1 + b1);
    t2 = 0.5 * (a2 + b2);
  } else if (clip1) {
    t1 = a1, t2 = a2;
  } else if (clip2) {
    t1 = b1, t2 = b2;
  } else {
    return true;
  }
  if (t2 - Math3D::paramRegion <= t1) return true;
  // s1 and s2 are the same space point seen in two parameter planes, as are e1 and e2, because the
  // same t is used on both lines.
  MbCartPoint s1 = o1 + d1 * t1, e1 = o1 + d1 * t2;
  MbCartPoint s2 = o2 + d2 * t1, e2 = o2 + d2 * t2;
  // Compares how fast the parameters change along the common line. The faster plane supplies the
  // coordinate held during refinement, the one that changes most, which keeps an end from sliding
  // along the line.
  const bool firstFaster =
      std::max(std::fabs(d1.x), std::fabs(d1.y)) >= std::max(std::fabs(d2.x), std::fabs(d2.y));
  for (int end = 0; end < 2; ++end) {
    // References, so the refined parameters go straight into the ends from which the segments are
    // built.
    MbCartPoint& on1 = end == 0 ? s1 : e1;
    MbCartPoint& on2 = end == 0 ? s2 : e2;
    if (firstFaster)
      p2.SurfaceIntersectNewton(p1, std::fabs(d1.x) >= std::fabs(d1.y) ? 1 : 0, Math3D::metricEpsilon, 8,
                                on2.x, on2.y, on1.x, on1.y, false, false);
    else
      p1.SurfaceIntersectNewton(p2, std::fabs(d2.x) >= std::fabs(d2.y) ? 1 : 0, Math3D::metricEpsilon, 8,
                                on1.x, on1.y, on2.x, on2.y, false, false);
  }
  curves1.Add(new MbLineSegment(s1, e1));
  curves2.Add(new MbLineSegment(s2, e2));
  return true;
}

bool PlaneConeIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                           int orientation) {
  if (!Kinds(surface1, surface2, gt_ConeSurface)) return false;
  const MbPlane& plane = PlaneOf(surface1);
  const auto& cone = static_cast<const MbConeSurface&>(surface2.GetSurface());
  if (!MayMeet(plane, surface2)) return true;
  // The branches below rest on one relation: at parameter v the circle lies v * h along the axis
  // and has radius r + v * h * tan(alpha).
  const double alpha = cone.GetAngle(), r = cone.GetRadius(), h = cone.GetHeight();
  if (!Finite(alpha) || !Finite(r) || !Finite(h)) return false;
  const MbPlacement3D& kp = cone.GetPlacement();
  if (std::fabs(alpha) <= Math3D::angleEpsilon) {
    // The cylinder of the base radius over the cone's own rectangle.
    MbCylinderSurface cylinder(kp, r, h);
    // The local cylinder has the cone's placement, height and parameter rectangle, so the u and v
    // written to curves2 hold for the cone as well.
    cylinder.SetLimit(surface2.GetUMin(), surface2.GetVMin(), surface2.GetUMax(), surface2.GetVMax());
    return PlaneCylinderIntersection(surface1, sense1, curves1, cylinder, sense2, curves2, orientation);
  }
  const MbPlacement3D& pp = plane.GetPlacement();
  const MbVector3D n = UnitNormal(plane);
  const MbVector3D& zk = kp.GetAxisZ();
  const double tanAlpha = std::tan(alpha);
  if (zk.Colinear(pp.GetAxisZ())) {
    // The axial distance divided by h gives v. With r = 5, h = 10, tan(alpha) = 0.5 and a plane 4
    // above the base, vp = 0.4 and rho = 0.4 * 10 * 0.5 + 5 = 7.
    double vp = ((pp.GetOrigin() - kp.GetOrigin()) * zk) / ((zk * zk) * h);
    const double rho = vp * h * tanAlpha + r;
    if (!Finite(vp) || !Finite(rho)) return false;
    // Beyond the apex rho is negative, and the builder answers true for such a radius without
    // appending anything.
    return AddParallelPair(plane, sense1, curves1, surface2, sense2, rho, curves2, orientation, vp, false);
  }
  if (zk.Ortogonal(pp.GetAxisZ())) {
    // The distance allowed between plane and axis grows with the cone: radii 5 at the base and 10
    // at the top allow 7.5 times paramRegion. Writing the test as a negated less-than also
    // declines a NaN distance.
    if (!(plane.DistanceToPoint(kp.GetOrigin()) < Math3D::paramRegion * (r + (r + h * tanAlpha)) / 2))
      return false;
    const double phi = std::atan2(n * kp.GetAxisY(), n * kp.GetAxisX());
    return Generators(surface1, sense1, curves1, surface2, sense2, curves2, orientation, phi);
  }
  double gamma = zk.Angle(pp.GetAxisZ());
  // Folded into 0 to pi/2, because the side to which the plane's normal points does not matter
  // here.
  if (gamma > kHalfPi) gamma = kPi - gamma;
  // A plane touching along a generator makes the angle |alpha| with the axis, so its normal makes
  // pi/2 - |alpha|: a half angle of 30 degrees needs gamma of 60. Parallel planes away from the
  // cone's surface pass this test too, hence the distance checks that follow.
  if (!(gamma > 0.0 && std::fabs(gamma + std::fabs(alpha) - kHalfPi) < Math3D::angleRegion)) return false;
  const double vm = 0.5 * (cone.GetVMin() + cone.GetVMax());
  const MbCartPoint3D c = kp.GetOrigin() + zk * (h * vm);
  MbCartPoint3D f;
  pp.PointProjection(c, f);
  const double rhoM = h * tanAlpha * vm + r;
  // From an axis point where the cone's radius is rhoM, a touching plane is rhoM * cos(alpha)
  // away: radius 10 and a half angle of 60 degrees give 5.
  if (!(std::fabs(std::cos(std::fabs(alpha)) * rhoM - (c - f).Length()) < Math3D::metricRegion)) return false;
  double uf = 0, vf = 0;
  // The foot of the perpendicular must also lie on the cone itself; its u is then the u of the
  // touching generator.
  cone.NearPointProjection(f, uf, vf, true);
  MbCartPoint3D onCone;
  cone._PointOn(uf, vf, onCone);
  if (!((onCone - f).Length() < Math3D::metricRegion)) return false;
  AddGeneratorPair(surface1, sense1, curves1, surface2, sense2, curves2, orientation, uf, false);
  return true;
}

bool PlaneCylinderIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation) {
  if (!Kinds(surface1, surface2, gt_CylinderSurface)) return false;
  const MbPlane& plane = PlaneOf(surface1);
  const auto& cylinder = static_cast<const MbCylinderSurface&>(surface2.GetSurface());
  if (!MayMeet(plane, surface2)) return true;
  const MbPlacement3D& pp = plane.GetPlacement();
  const MbPlacement3D& cp = cylinder.GetPlacement();
  const MbVector3D& zc = cp.GetAxisZ();
  const double radius = cylinder.GetRadius();
  if (!Finite(radius)) return false;
  if (zc.Colinear(pp.GetAxisZ())) {
    double u = 0, v = 0;
    // Only v is used here: it is the level at which the plane crosses the axis.
    cylinder.NearPointProjection(pp.GetOrigin(), u, v, true);
    // A negative radius puts the point of u on the far side of the axis.
    return detail::AddTurnedParallelPair(plane, sense1, curves1, surface2, sense2, std::fabs(radius),
                                         radius < 0.0 ? kPi : 0.0, curves2, orientation, v, false);
  }
  if (zc.Ortogonal(pp.GetAxisZ())) {
    const MbVector3D n = UnitNormal(plane);
    MbCartPoint a0, a1;
    cp.PointProjection(pp.GetOrigin(), a0.x, a0.y);
    cp.PointProjection(pp.GetOrigin() + (n | zc), a1.x, a1.y);
    double s[2] = {0, 0}, angles[2] = {0, 0};
    const int k = SegmentCircleParam(a0, a1, MbCartPoint(0, 0), std::fabs(radius), pp.GetXEpsilon(),
                                     pp.GetYEpsilon(), s, angles);
    // No crossing means that the plane passes beside the cylinder, which is a settled answer.
    if (k != 1 && k != 2) return true;
    for (int i = 0; i < k; ++i) {
      // The polar angle of a point is its u on a positive radius and u + pi on a negative one.
      double u = radius < 0.0 ? angles[i] + kPi : angles[i];
      if (!Finite(u)) continue;
      if (cylinder.IsUClosed())
        CorrectParameter(false, true, cylinder.GetUMin(), cylinder.GetUMax(), u, cylinder.GetURegion());
      AddGeneratorPair(surface1, sense1, curves1, surface2, sense2, curves2, orientation, u, false);
    }
    return true;
  }
  // The oblique section covers the whole ellipse: trimmed to both v ranges.
  if (!cp.IsUnit()) return false;
  if (!PlaneCylinderSection(plane, curves1, cylinder, curves2)) return false;
  TrimCurvePairsByV(surface1, curves1, surface2, curves2);
  return true;
}

bool PlaneSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation) {
  if (!Kinds(surface1, surface2, gt_SphereSurface)) return false;
  const MbPlane& plane = PlaneOf(surface1);
  const MbSurface& sphere = surface2.GetSurface();
  if (!MayMeet(plane, surface2)) return true;
  const double radius = sphere.GetRadius();
  // A negative radius is declined as well, since the latitude and the parallel's radius below are
  // computed from a positive one.
  if (!Finite(radius) || radius <= Math3D::lengthRegion) return false;
  const MbPlacement3D& pp = plane.GetPlacement();
  const MbPlacement3D& sp = PlacementOf(surface2);
  const MbVector3D n = UnitNormal(plane);
  const MbVector3D& zs = sp.GetAxisZ();
  if (n.Colinear(zs)) {
    const double h = ((pp.GetOrigin() - sp.GetOrigin()) * zs) / (zs * zs);
    if (!Finite(h)) return false;
    // A plane that misses the sphere or touches it at a pole is settled without a curve, as the
    // parallel would shrink to a point.
    if (!(std::fabs(h) < radius - Math3D::paramRegion * radius)) return true;
    // Radius 5 and h = 3 give sin(phi) = 0.6, so phi is about 0.6435 and rho = 5 * 0.8 = 4.
    double phi = ClampedAsin(h / radius);
    const double rho = radius * std::cos(phi);
    return AddParallelPair(plane, sense1, curves1, surface2, sense2, rho, curves2, orientation, phi, false);
  }
  const double tol = Math3D::paramRegion * radius;
  const double dist = plane.DistanceToPoint(sp.GetOrigin());
  if (!Finite(dist)) return false;
  // A miss is settled before the orientation is looked at, so an oblique plane clear of the sphere
  // gives true and not false.
  if (dist >= radius + tol) return true;
  if (!n.Ortogonal(zs) || dist >= tol) return false;
  // As with generators, the meridians lie a quarter turn to either side of the normal's angle.
  const double phi = std::atan2(n * sp.GetAxisY(), n * sp.GetAxisX());
  double u1 = phi - kHalfPi, u2 = phi + kHalfPi;
  // Both calls are made before their results are combined; joined directly by ||, the second half
  // circle would be skipped once the first succeeded.
  const bool first =
      AddMeridianPair(plane, sense1, curves1, surface2, sense2, radius, 0.0, curves2, orientation, u1);
  const bool second =
      AddMeridianPair(plane, sense1, curves1, surface2, sense2, radius, 0.0, curves2, orientation, u2);
  return first || second;
}

bool PlaneTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation) {
  if (!Kinds(surface1, surface2, gt_TorusSurface)) return false;
  const MbPlane& plane = PlaneOf(surface1);
  const auto& torus = static_cast<const MbTorusSurface&>(surface2.GetSurface());
  if (!MayMeet(plane, surface2)) return true;
  const double big = torus.GetMajorRadius(), small = torus.GetMinorRadius();
  if (!Finite(big) || !Finite(small) || std::fabs(small) <= Math3D::lengthRegion) return false;
  const MbPlacement3D& pp = plane.GetPlacement();
  const MbPlacement3D& tp = torus.GetPlacement();
  const MbVector3D n = UnitNormal(plane);
  const MbVector3D& zt = tp.GetAxisZ();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax();
  if (n.Colinear(zt)) {
    const double h = ((pp.GetOrigin() - tp.GetOrigin()) * zt) / (zt * zt);
    const double tol = Math3D::paramRegion * std::fabs(small);
    if (!Finite(h)) return false;
    // A level beyond the tube's top or bottom circle cannot meet the torus.
    if (std::fabs(h) >= std::fabs(small) + tol) return true;
    double phi = 0.0;
    // Within tol of the top or bottom circle the two parallels merge, so phi is set to exactly
    // pi/2 or -pi/2, with the sign asin(h / small) would have had.
    if (std::fabs(h) < std::fabs(small) - tol)
      phi = ClampedAsin(h / small);
    else
      phi = h * small > 0.0 ? kHalfPi : -kHalfPi;
    double vOut = phi;
    SetInParamRgn(vOut, vmin2, vmax2, kTwoPi, 1e-8);
    // The radius is taken from the shifted angle, which has the same cosine. Radii 10 and 5 with h
    // = 3 give phi of about 0.6435 and an outer radius of 10 + 5 * 0.8 = 14.
    const double rhoOut = big + small * std::cos(vOut);
    bool result =
        AddParallelPair(plane, sense1, curves1, surface2, sense2, rhoOut, curves2, orientation, vOut, false);
    // At the top or bottom circle the inner angle equals the outer one, and without this test the
    // same circle would be appended twice.
    if (std::fabs(std::fabs(phi) - kHalfPi) > Math3D::angleRegion) {
      // The mirrored tube angle has the same sine, hence the same level, and the opposite cosine.
      // In the example above it is about 2.498, with radius 10 - 4 = 6.
      double vIn = phi > 0.0 ? kPi - phi : -kPi - phi;
      SetInParamRgn(vIn, vmin2, vmax2, kTwoPi, 1e-8);
      const double rhoIn = big + small * std::cos(vIn);
      const bool inner =
          AddParallelPair(plane, sense1, curves1, surface2, sense2, rhoIn, curves2, orientation, vIn, false);
      result = result || inner;
    }
    return result;
  }
  if (n.Ortogonal(zt)) {
    const double tol = (std::fabs(big) + std::fabs(small)) * Math3D::paramRegion;
    const double dist = plane.DistanceToPoint(tp.GetOrigin());
    if (!Finite(dist)) return false;
    if (dist >= std::fabs(big) + std::fabs(small) + tol) return true;
    if (dist >= tol) return false;
    const double phi = std::atan2(n * tp.GetAxisY(), n * tp.GetAxisX());
    double u1 = phi - kHalfPi, u2 = phi + kHalfPi;
    // The tube circle has the minor radius and is centred the major radius away from the axis,
    // where the sphere's meridians are centred on it.
    const bool first =
        AddMeridianPair(plane, sense1, curves1, surface2, sense2, small, big, curves2, orientation, u1);
    const bool second =
        AddMeridianPair(plane, sense1, curves1, surface2, sense2, small, big, curves2, orientation, u2);
    return first || second;
  }
  return false;
}

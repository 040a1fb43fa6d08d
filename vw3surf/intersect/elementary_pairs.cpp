/*
 * Finds the curves where two elementary surfaces meet from formulas rather than by general surface
 * marching, and writes each as a pair of parameter-plane curves. Coaxial surfaces are reduced to a
 * plane problem: their meridians are laid in one plane and intersected, and each common point
 * becomes a line v = const on both surfaces, moved over a seam where needed. Cones with parallel
 * axes are sampled by angle about the first axis, a quadratic giving the radius at each angle.
 * Both routes check their data for non-finite values before touching the output lists and append
 * to the two lists in step.
 */
#include "vw3surf/intersect/elementary_pairs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double twoPi = 2.0 * M_PI;
constexpr double seamAngle = 1.2566370614359173e-6; // angular tolerance of the seam tests
constexpr double probeStep = 0.05;                  // the seam probe's step in space
constexpr double leastDerive = 1e-5;
constexpr int probeIterations = 8;

bool Finite(double x) { return std::isfinite(x); }
bool Finite(const MbVector3D& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const MbCartPoint3D& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
bool Finite(const MbPlacement3D& p) {
  return Finite(p.GetOrigin()) && Finite(p.GetAxisX()) && Finite(p.GetAxisY()) && Finite(p.GetAxisZ());
}

// One direction of the seam shift: `along` is the point's parameter in the seam direction, pmin
// and pmax its bounds; deriv(t) gives the derivative in that direction at the point moved by t,
// across the tangent of the other direction, probe(k) the surface point moved by k.
template <class Deriv, class Probe>
double SeamShift(const MbSurface& s1, const MbSurface& s2, bool sense1, const MbCartPoint& p1,
                 const MbCartPoint& p2, const MbVector3D& n2, double along, double pmin, double pmax,
                 const MbVector3D& across, Deriv deriv, Probe probe) {
  // side points into the range: +1 at pmin, -1 at pmax. A move is therefore side * period, which
  // takes a point at pmin to pmax and the reverse; with a range of 0 to 2 pi, a point at 0 moves
  // by +2 pi and one at 2 pi by -2 pi.
  const double period = pmax - pmin;
  double side = 0.0;
  if (std::fabs(along - pmin) < Math3D::paramRegion)
    side = 1.0;
  else if (std::fabs(along - pmax) < Math3D::paramRegion)
    side = -1.0;
  if (side == 0.0) return 0.0;
  // su points from the seam into the range, so the sign of d tells on which side of surface 2 the
  // surface continues there. Positive d keeps the point on its bound, negative d sends it to the
  // opposite one.
  const MbVector3D su = deriv() * side;
  const double d = su * n2;
  if (!Finite(d) || d > seamAngle) return 0.0;
  // The seam's own direction must be tangent to surface 2, that is, perpendicular to n2. Otherwise
  // the curve crosses the seam instead of running along it, and no side can be chosen for it as a
  // whole.
  if (std::fabs(across * n2) >= seamAngle) return 0.0;
  if (d < -seamAngle) return side * period;
  // Surface 2 is tangent to the seam direction too: probe into the range.
  const double len = su.Length();
  // To first order, dividing by the derivative's length turns the step in space into a step in the
  // parameter: a length of 2 gives k = 0.025. For a nearly vanishing derivative the quotient would
  // blow up, so the step is then used as a parameter step directly.
  const double k = len > leastDerive ? probeStep / len : probeStep;
  const MbCartPoint3D q = probe(side * k);
  // The Newton projection starts from the known common point on surface 2, which is near the probe
  // point.
  double u = p2.x, v = p2.y;
  if (s2.PointProjectionNewton(q, probeIterations, u, v, true) != 1) return 0.0;
  double e = 0.0;
  const double dist = s2.DistanceToBorder(MbCartPoint(u, v), e);
  double u1 = p1.x, v1 = p1.y;
  MbVector3D n1;
  s1.Normal(u1, v1, n1);
  if (!sense1) n1 = -n1;
  const double g = n1 * n2;
  // Both signs matter: the point moves when the normals agree and dist is above e, or when they
  // oppose and dist is below -e. A dist within e of zero, or normals nearly perpendicular to each
  // other, leaves the question open and moves nothing.
  if ((g > seamAngle && dist > e) || (g < -seamAngle && dist < -e)) return side * period;
  return 0.0;
}

} // namespace

void ElementaryPairDomains(const MbSurface& surface1, const MbSurface& surface2, bool sense1, bool sense2,
                           int orientation, const MbCartPoint& point1, const MbCartPoint& point2,
                           MbVector& shift) {
  // Cleared before the first test, so that each early return leaves a zero move and a caller can
  // reuse one vector for several calls.
  shift = MbVector(0.0, 0.0);
  if (!Finite(point1.x) || !Finite(point1.y) || !Finite(point2.x) || !Finite(point2.y)) return;
  const double umin = surface1.GetUMin(), umax = surface1.GetUMax();
  const double vmin = surface1.GetVMin(), vmax = surface1.GetVMax();
  bool closedU = surface1.IsUClosed(), closedV = surface1.IsVClosed();
  if (surface1.IsA() == gt_CurveBoundedSurface) {
    const MbSurface& basis = surface1.GetSurface();
    closedU = basis.IsUClosed() &&
              std::fabs((umax - umin) - (basis.GetUMax() - basis.GetUMin())) < basis.GetUEpsilon();
    closedV = basis.IsVClosed() &&
              std::fabs((vmax - vmin) - (basis.GetVMax() - basis.GetVMin())) < basis.GetVEpsilon();
  }
  if (!closedU && !closedV) return;
  MbVector3D n2;
  surface2._Normal(point2.x, point2.y, n2);
  // With sense2 set, an orientation of 1 keeps the normal and an orientation of -1 reverses it;
  // with sense2 unset it is the other way round.
  if (sense2 == (orientation < 0)) n2 = -n2;
  if (!Finite(n2)) return;
  const double u1 = point1.x, v1 = point1.y;
  if (closedU) {
    double tu = u1, tv = v1;
    MbVector3D across;
    surface1.TangentV(tu, tv, across);
    // The two directions are judged independently from the unmoved point, so a point at a corner
    // of the range can get a move in both u and v.
    shift.x = SeamShift(
        surface1, surface2, sense1, point1, point2, n2, u1, umin, umax, across,
        [&]() {
          MbVector3D d;
          surface1._DeriveU(u1, v1, d);
          return d;
        },
        [&](double k) {
          MbCartPoint3D q;
          surface1._PointOn(u1 + k, v1, q);
          return q;
        });
  }
  if (closedV) {
    double tu = u1, tv = v1;
    MbVector3D across;
    surface1.TangentU(tu, tv, across);
    shift.y = SeamShift(
        surface1, surface2, sense1, point1, point2, n2, v1, vmin, vmax, across,
        [&]() {
          MbVector3D d;
          surface1._DeriveV(u1, v1, d);
          return d;
        },
        [&](double k) {
          MbCartPoint3D q;
          surface1._PointOn(u1, v1 + k, q);
          return q;
        });
  }
  // One bad component discards both, so that a curve is not moved in one direction on the strength
  // of half an answer.
  if (!Finite(shift.x) || !Finite(shift.y)) shift = MbVector(0.0, 0.0);
}

// Only the cone and cylinder branch uses offset and projects into placement. The circles are
// written down directly around the origin, so for a sphere or torus the caller must pass a
// placement whose origin is the surface's own and whose Y axis runs along its axis.
MbCurve2D* MeridianCurve(const MbElementarySurface& surface, const MbPlacement3D& placement, double offset,
                         double vFrom, double vTo) {
  if (!Finite(offset) || !Finite(vFrom) || !Finite(vTo) || !Finite(placement)) return nullptr;
  const int kind = surface.IsA();
  if (kind == gt_ConeSurface || kind == gt_CylinderSurface) {
    // The rulings of these surfaces are straight, so two projected end points determine the whole
    // meridian. The points may project to negative x, which is how a cone beyond its apex shows up
    // in the plane.
    MbCartPoint3D a, b;
    surface._PointOn(offset, vFrom, a);
    surface._PointOn(offset, vTo, b);
    MbCartPoint pa, pb;
    placement.PointProjection(a, pa.x, pa.y);
    placement.PointProjection(b, pb.x, pb.y);
    if (!Finite(pa.x) || !Finite(pa.y) || !Finite(pb.x) || !Finite(pb.y)) return nullptr;
    return new MbLineSegment(pa, pb);
  }
  MbCartPoint centre(0.0, 0.0);
  double radius = 0.0;
  if (kind == gt_SphereSurface) {
    radius = surface.GetRadius();
  } else if (kind == gt_TorusSurface) {
    const auto& torus = static_cast<const MbTorusSurface&>(surface);
    centre.x = torus.GetMajorRadius();
    radius = torus.GetMinorRadius();
  } else {
    return nullptr;
  }
  if (!Finite(radius) || !Finite(centre.x)) return nullptr;
  // The tolerance lets a range that falls short of the full one by rounding still give a closed
  // curve. On a torus with v from 0 to 2 pi, vTo - vFrom = 2 pi gives the ellipse and pi gives the
  // arc. OnVSeam depends on this choice through IsClosed().
  if (surface.IsVClosed() && (vTo - vFrom) - (surface.GetVMax() - surface.GetVMin()) > -Math3D::paramEpsilon)
    return new MbEllipse(radius, radius, centre, vFrom);
  return new MbArc(centre, radius, vFrom, vTo, 1);
}

namespace {

bool IsRevolution(int kind) {
  return kind == gt_ConeSurface || kind == gt_CylinderSurface || kind == gt_SphereSurface ||
         kind == gt_TorusSurface;
}

// The parameter t of a meridian as the surface's v: linear between the meridian's ends.
double MeridianV(const MbCurve2D& meridian, double t, double vmin, double vmax) {
  const double tmin = meridian.GetTMin(), tmax = meridian.GetTMax();
  return vmin + (t - tmin) * (vmax - vmin) / (tmax - tmin);
}

// U of the direction of angle u0, moved by 2 pi towards [umin, umax].
double IntoRange(double u0, const MbSurface& s) {
  double u = u0;
  if (s.GetUMax() < u + Math3D::paramEpsilon) u -= twoPi;
  if (s.GetUMin() > u + twoPi - Math3D::paramEpsilon) u += twoPi;
  return u;
}

// An arc has no seam to cross even on a surface closed in v, hence the test of the meridian as
// well as of the basis.
bool OnVSeam(const MbCurve2D& meridian, const MbSurface& basis, double v) {
  return meridian.IsClosed() && basis.IsVClosed() &&
         (std::fabs(v - basis.GetVMin()) < Math3D::paramRegion ||
          std::fabs(v - basis.GetVMax()) < Math3D::paramRegion);
}

// The meridian reaches the far side of the axis (x below -eps): a cone whose v range crosses its
// apex.
bool ReachesFarSide(const MbCurve2D& meridian, double eps) {
  MbRect box;
  meridian.CalculateGabarit(box);
  return box.left < -eps;
}

// One common point of the two meridians: its parameters, and whether it was found on the mirror
// of meridian 2 (surface 2's point lies on the other side of the axis, at u + pi).
struct MeridianPoint {
  // t1 and t2 are parameters on meridians 1 and 2. A t2 found on the mirror is later read by
  // MeridianV as one of meridian 2 itself, which relies on the mirroring keeping the
  // parameterisation.
  double t1, t2;
  bool mirrored;
};

// The middles of a paired segment 1 and 2 are the same space point even after segment 2 is
// inverted, as ElementaryPairDomains requires. For a segment from 0 to 2 pi the middle at pi also
// keeps clear of the u seam at its ends.
MbCartPoint Middle(const MbCurve2D& c) {
  double t = 0.5 * (c.GetTMin() + c.GetTMax());
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

} // namespace

bool RevolutionPairIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation) {
  // The shape and the axes come from the basis surfaces, whereas the v ranges below come from the
  // arguments, so a trimmed surface contributes only its own stretch of meridian.
  const MbSurface& s1 = surface1.GetSurface();
  const MbSurface& s2 = surface2.GetSurface();
  if (!IsRevolution(s1.IsA()) || !IsRevolution(s2.IsA())) return false;
  const auto& b1 = static_cast<const MbElementarySurface&>(s1);
  const auto& b2 = static_cast<const MbElementarySurface&>(s2);
  const MbPlacement3D& pl1 = b1.GetPlacement();
  const MbPlacement3D& pl2 = b2.GetPlacement();
  if (!Finite(pl1) || !Finite(pl2)) return false;
  const MbVector3D& z1 = pl1.GetAxisZ();
  const MbVector3D& z2 = pl2.GetAxisZ();
  const MbVector3D& x1 = pl1.GetAxisX();
  const MbVector3D& x2 = pl2.GetAxisX();
  const MbVector3D& y2 = pl2.GetAxisY();
  const MbVector3D gap = pl2.GetOrigin() - pl1.GetOrigin();
  if (!z1.Colinear(z2) || !gap.Colinear(z2)) return false;

  // Each placement is a half-plane section's frame: x is the distance from the axis and y the
  // height along it.
  MbPlacement3D p1(x1, z1, pl1.GetOrigin());
  MbPlacement3D p2(x2, z2, pl2.GetOrigin());
  MbVector3D n = z1;
  n.Normalize();
  // turn is the angle from x2 to x1 about the common axis. With x1 = (1, 0, 0), x2 = (0, 1, 0) and
  // the axis along z, sine is -1 and cosine 0, so turn is -pi / 2. Rotating p2 by it lays both
  // section planes on each other, without which no plane matrix could relate them.
  const double sine = (x2 | x1) * n, cosine = x2 * x1;
  const double turn = (sine == 0.0 && cosine == 0.0) ? 0.0 : std::atan2(sine, cosine);
  if (!Finite(turn)) return false;
  if (std::fabs(turn) > Math3D::angleEpsilon) p2.Rotate(MbAxis3D(pl1.GetOrigin(), n), turn);
  MbMatrix into;
  if (!p2.GetMatrixToPlace(p1, into)) return false;

  const double vmin1 = surface1.GetVMin(), vmax1 = surface1.GetVMax();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax();
  MbCurve2D* m1 = MeridianCurve(b1, p1, 0.0, vmin1, vmax1);
  if (m1 == nullptr) return false;
  // The angle u on surface 2 of the direction x1, measured in surface 2's own axes, so it also
  // holds when the two axes oppose. Both meridians must be cut in this one direction for their
  // common points to be common circles.
  const double alpha = std::atan2(x1 * y2, x1 * x2);
  MbCurve2D* m2 = Finite(alpha) ? MeridianCurve(b2, p2, alpha, vmin2, vmax2) : nullptr;
  if (m2 == nullptr) {
    delete m1;
    return false;
  }
  // Brings meridian 2 into the coordinates of p1, taking up the distance between the origins along
  // the axis and an opposite sense of the axes.
  m2->Transform(into);

  const double xEps = p1.GetXEpsilon(), yEps = p1.GetYEpsilon();
  SArray<double> t1(2, 1), t2(2, 1);
  CurveCurveIntersection(*m1, *m2, t1, t2, xEps, yEps, false);
  std::vector<MeridianPoint> common;
  for (unsigned i = 0; i < std::min(t1.Count(), t2.Count()); ++i) common.push_back({t1[i], t2[i], false});

  // A meridian of a sphere or torus lies on the near side of the axis, but a cone across its apex
  // reaches the far side, where its circles meet those of the other surface's opposite meridian
  // (its section at u + pi, the mirror of meridian 2 in the axis). A circle met on both sides (a
  // point on the axis) is kept once.
  if (ReachesFarSide(*m1, xEps) || ReachesFarSide(*m2, xEps)) {
    MbCurve2D* mirror = m2->Duplicate();
    MbMatrix flip;
    // Reflection in the axis of revolution, here the y axis: (3, 5) becomes (-3, 5).
    flip.Symmetry(MbCartPoint(0.0, 0.0), MbVector(0.0, 1.0));
    mirror->Transform(flip);
    SArray<double> f1(2, 1), f2(2, 1);
    CurveCurveIntersection(*m1, *mirror, f1, f2, xEps, yEps, false);
    for (unsigned i = 0; i < std::min(f1.Count(), f2.Count()); ++i) {
      MbCartPoint q;
      double tq = f1[i];
      m1->PointOn(tq, q);
      bool seen = false;
      for (const MeridianPoint& c : common) {
        MbCartPoint r;
        double tr = c.t1;
        m1->PointOn(tr, r);
        // A circle is identified by its radius |x| and its height y, so hits at (2, 1) and (-2, 1)
        // on meridian 1 count as the same one. Without this the circle would be appended twice.
        seen = seen || (std::fabs(std::fabs(q.x) - std::fabs(r.x)) <= xEps && std::fabs(q.y - r.y) <= yEps);
      }
      if (!seen) common.push_back({f1[i], f2[i], true});
    }
    delete mirror;
  }

  // Built aside first, so that a non-finite parallel leaves the lists untouched.
  PArray<MbCurve2D> made1(static_cast<unsigned>(common.size())), made2(static_cast<unsigned>(common.size()));
  bool finite = true;
  for (const MeridianPoint& c : common) {
    const double v1 = MeridianV(*m1, c.t1, vmin1, vmax1);
    const double v2 = MeridianV(*m2, c.t2, vmin2, vmax2);
    const double u1 = IntoRange(0.0, surface1);
    const double u2 = IntoRange(c.mirrored ? alpha + M_PI : alpha, surface2);
    if (!Finite(v1) || !Finite(v2) || !Finite(u1) || !Finite(u2)) {
      finite = false;
      break;
    }
    auto* seg1 = new MbLineSegment(MbCartPoint(u1, v1), MbCartPoint(u1 + twoPi, v1));
    auto* seg2 = new MbLineSegment(MbCartPoint(u2, v2), MbCartPoint(u2 + twoPi, v2));
    made1.Add(seg1);
    made2.Add(seg2);
    MbVector3D d1, d2;
    s1._DeriveU(u1, v1, d1);
    s2._DeriveU(u2, v2, d2);
    // The derivatives are compared rather than the axes because beyond a cone's apex the signed
    // radius is negative and the direction of growing u turns round. On a point circle the product
    // is zero and nothing is inverted.
    if (d1 * d2 < 0.0) seg2->Inverse();
    MbVector shift;
    // Done after the inversion and for each surface in its own right: the second call swaps the
    // surfaces and their senses, because the first argument is the one whose seam is tested.
    if (OnVSeam(*m1, s1, v1)) {
      ElementaryPairDomains(s1, s2, sense1, sense2, orientation, Middle(*seg1), Middle(*seg2), shift);
      if (shift.Length() > 0.0) seg1->Move(shift);
    }
    if (OnVSeam(*m2, s2, v2)) {
      ElementaryPairDomains(s2, s1, sense2, sense1, orientation, Middle(*seg2), Middle(*seg1), shift);
      if (shift.Length() > 0.0) seg2->Move(shift);
    }
  }
  delete m1;
  delete m2;
  if (!finite) return false;
  for (unsigned i = 0; i < made1.Count(); ++i) {
    curves1.Add(made1[i]);
    curves2.Add(made2[i]);
  }
  // The segments now belong to curves1 and curves2, so the temporary arrays must give them up
  // before they go out of scope. On the false return above they keep them.
  made1.SetOwns(false);
  made2.SetOwns(false);
  return true;
}

namespace {

// The data of ParallelConesIntersection.
struct ConePair {
  // Heights are measured along cone 1's axis from its origin, and radii are signed: negative
  // beyond the apex. sgn is the relative sense of the axes, dz the height of cone 2's origin and l
  // the distance between the axes. A and B express cone 2's radius at the same height as rho2 = A
  // * rho + B.
  double r1, h1, t1, r2, h2, t2; // radius at v = 0, height, tangent of the angle
  double sgn, dz, l, k1, k2, phi1, phi2, A, B;

  double Rho1(double v) const { return r1 + v * h1 * t1; }
  double Rho2(double v) const { return r2 + v * h2 * t2; }
  // Roots in rho of (1 - A^2) rho^2 - 2 (l cos theta + A B) rho + (l^2 - B^2) = 0.
  int Roots(double theta, double& x1, double& x2) const {
    double a = 1.0 - A * A;
    if (std::fabs(a) < parallelConesLinearTolerance) a = 0.0;
    return QuadraticEquation(a, -2.0 * (l * std::cos(theta) + A * B), l * l - B * B, x1, x2,
                             Math3D::paramEpsilon);
  }
  double V1(double rho) const { return (rho - r1) / t1 / h1; }
  // Goes through the common height (rho - r1) / t1. With r1 = 1, t1 = 1, rho = 3, dz = 0.5, h2 = 1
  // and sgn = 1 the height is 2 and v is 1.5.
  double V2(double rho) const { return sgn * ((rho - r1) / t1 - dz) / h2; }
};

// The first point only records whether u lies in the first or last third of the range, below 2 pi
// / 3 or above 4 pi / 3 for 0 to 2 pi. Later points are compared with that to detect a jump over
// the seam, and the accumulated shift is added to u.
void AddPoint(SArray<MbCartPoint>& points, double u, double v, double umin, double umax, bool& inFirst,
              bool& inLast, double& shift) {
  if (points.Count() == 0) {
    inFirst = u < (2.0 * umin + umax) / 3.0;
    inLast = u > (umin + 2.0 * umax) / 3.0;
  } else {
    TrackPeriodShift(umin, umax, inFirst, inLast, shift, u);
  }
  points.Add(MbCartPoint(u + shift, v));
}

} // namespace

bool ParallelConesIntersection(const MbSurface& surface1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, PArray<MbCurve2D>& curves2) {
  // The kinds are checked only because reading a cone's data out of another class is not safe;
  // the other preconditions are the caller's.
  if (surface1.GetSurface().IsA() != gt_ConeSurface || surface2.GetSurface().IsA() != gt_ConeSurface)
    return false;
  const auto& c1 = static_cast<const MbConeSurface&>(surface1.GetSurface());
  const auto& c2 = static_cast<const MbConeSurface&>(surface2.GetSurface());
  const MbPlacement3D& pl1 = c1.GetPlacement();
  const MbPlacement3D& pl2 = c2.GetPlacement();
  const double vmin1 = surface1.GetVMin(), vmax1 = surface1.GetVMax();
  const double vmin2 = surface2.GetVMin(), vmax2 = surface2.GetVMax();

  ConePair k;
  k.r1 = c1.GetRadius();
  k.h1 = c1.GetHeight();
  k.t1 = std::tan(c1.GetAngle());
  k.r2 = c2.GetRadius();
  k.h2 = c2.GetHeight();
  k.t2 = std::tan(c2.GetAngle());
  const MbVector3D& z1 = pl1.GetAxisZ();
  k.sgn = z1 * pl2.GetAxisZ() >= 0.0 ? 1.0 : -1.0;
  const MbVector3D d = pl2.GetOrigin() - pl1.GetOrigin();
  k.dz = d * z1;
  MbVector3D e = z1 | d;
  const double elen = e.Length();
  // For coincident axes elen is zero and this yields non-finite values; they reach l and the
  // angles and are turned down by the setup test, before any curve is made.
  e = e * (1.0 / elen);
  MbVector3D f = e | z1;
  f = f * (1.0 / f.Length());
  // f is the unit vector from axis 1 towards axis 2, perpendicular to both, and theta is counted
  // from it. For z1 = (0, 0, 1) and d = (3, 0, 0), e is (0, 1, 0), f is (1, 0, 0) and l is 3.
  k.l = f * d;
  // k1 and k2 are the senses in which u grows about z1. Both are measured against z1, so k2 also
  // covers an opposite axis of cone 2. phi1 and phi2 are the angles of the X axes from f in those
  // senses, which gives u = k * angle - phi.
  k.k1 = z1 * (pl1.GetAxisX() | pl1.GetAxisY()) > 0.0 ? 1.0 : -1.0;
  k.k2 = z1 * (pl2.GetAxisX() | pl2.GetAxisY()) > 0.0 ? 1.0 : -1.0;
  k.phi1 = k.k1 * std::atan2(pl1.GetAxisX() * e, pl1.GetAxisX() * f);
  k.phi2 = k.k2 * std::atan2(pl2.GetAxisX() * e, pl2.GetAxisX() * f);
  k.A = k.sgn * k.t2 / k.t1;
  k.B = k.r2 - k.sgn * k.r1 * k.t2 / k.t1 - k.sgn * k.dz * k.t2;
  const double setup[] = {vmin1, vmax1, vmin2, vmax2, k.r1,   k.h1,   k.t1, k.r2,
                          k.h2,  k.t2,  k.dz,  k.l,   k.phi1, k.phi2, k.A,  k.B};
  for (double x : setup)
    if (!Finite(x)) return false;
  // Axes on one line, a zero height or a zero angle leave no trace to follow.
  if (elen <= Math3D::lengthRegion || k.l <= Math3D::lengthRegion || k.h1 == 0.0 || k.h2 == 0.0 ||
      k.t1 == 0.0 || k.t2 == 0.0)
    return false;

  double lo = 0.0, hi = 0.0;
  // The ends of cone 2's v range as v values of cone 1. With dz = 1, sgn = 1, h2 = 2, h1 = 4 and
  // v2 from 0 to 1 they are 0.25 and 0.75.
  const double w1 = (k.dz + k.sgn * vmin2 * k.h2) / k.h1;
  const double w2 = (k.dz + k.sgn * vmax2 * k.h2) / k.h1;
  if (!CommonInterval(vmin1, vmax1, w1, w2, lo, hi)) return true;

  std::vector<double> splits{-M_PI};
  for (double v1 : {lo, hi}) {
    const double rho1 = k.Rho1(v1);
    const double rho2 = k.Rho2(k.sgn * (k.h1 * v1 - k.dz) / k.h2);
    // The law of cosines for section circles of radii rho1 and rho2 with centres l apart: 3, 4 and
    // 5 give c = 0.6. Beyond |c| = 1 the circles do not meet at this height, and the trace has no
    // end there.
    const double c = (rho1 * rho1 - rho2 * rho2 + k.l * k.l) / (2.0 * k.l * rho1);
    if (Finite(c) && std::fabs(c) <= 1.0) {
      splits.push_back(-k.k1 * std::acos(c));
      splits.push_back(k.k1 * std::acos(c));
    }
  }
  splits.push_back(M_PI);
  std::sort(splits.begin(), splits.end());

  const double eps = 1.1920928955078125e-07;
  // The radius may fall as v grows, hence min and max. The slack keeps a root lying exactly on an
  // end circle.
  const double rho1lo = std::min(k.Rho1(vmin1), k.Rho1(vmax1)) - eps;
  const double rho1hi = std::max(k.Rho1(vmin1), k.Rho1(vmax1)) + eps;
  const double rho2lo = std::min(k.Rho2(vmin2), k.Rho2(vmax2)) - eps;
  const double rho2hi = std::max(k.Rho2(vmin2), k.Rho2(vmax2)) + eps;
  const double vreg1 = c1.GetVRegion(), vreg2 = c2.GetVRegion();
  const double ureg1 = c1.GetURegion(), ureg2 = c2.GetURegion();
  // u is wrapped over the range of the basis cones, not of the trimmed arguments.
  const double umin1 = c1.GetUMin(), umax1 = c1.GetUMax();
  const double umin2 = c2.GetUMin(), umax2 = c2.GetUMax();
  const double step = Math3D::deviateSag;

  SArray<MbCartPoint> points1, points2;
  bool first1 = false, last1 = false, first2 = false, last2 = false;
  for (size_t i = 0; i + 1 < splits.size(); ++i) {
    const double ta = splits[i], tb = splits[i + 1];
    double x1 = 0.0, x2 = 0.0;
    // The curve can enter or leave the common heights only at a split angle, so the middle of the
    // interval is tested on behalf of the whole of it.
    const int n = k.Roots(0.5 * (ta + tb), x1, x2);
    if (n == 0) continue;
    // Either root may be the one inside both radius ranges: the roots come in ascending order, and
    // the smaller is the valid one where the cones open towards each other.
    auto valid = [&](double rho) {
      const double rho2 = k.A * rho + k.B;
      return rho > rho1lo && rho < rho1hi && rho2 > rho2lo && rho2 < rho2hi;
    };
    if (!valid(x1) && !(n == 2 && valid(x2))) continue;

    // Resetting the shifts suits a carried-over point too: a lone point was stored as the first of
    // its run, with shift zero.
    double shift1 = 0.0, shift2 = 0.0;
    // The last sample is clamped to tb, so the polyline ends on the split angle. From 0 to 1 with
    // a step of 0.3 there are 5 samples: 0, 0.3, 0.6, 0.9 and 1. An interval of zero length gives
    // one sample at most.
    const double samples = std::floor((tb - ta) / step) + 2.0;
    for (double j = 0.0; j < samples; j += 1.0) {
      double theta = ta + j * step;
      const bool last = theta >= tb;
      if (last) theta = tb;
      if (k.Roots(theta, x1, x2) > 0) {
        double rho = x1;
        const double v1b = k.V1(x2), v2b = k.V2(x2);
        // The larger root is taken when its point lies in both v ranges, widened by the region
        // tolerances; otherwise the smaller one is used.
        if (v1b > vmin1 - vreg1 && v1b < vmax1 + vreg1 && v2b > vmin2 - vreg2 && v2b < vmax2 + vreg2)
          rho = x2;
        const double v1 = k.V1(rho), v2 = k.V2(rho);
        const double rho2 = k.Rho2(v2);
        if (std::fabs(rho) >= Math3D::lengthRegion && std::fabs(rho2) >= Math3D::lengthRegion) {
          // Dividing by the signed rho2 turns the direction by pi beyond cone 2's apex. With theta
          // = pi / 2, rho = 3, l = 4 and rho2 = 5 it is atan2(0.6, -0.8), about 2.498. The radius
          // test above keeps rho2 away from zero.
          double psi = std::atan2(rho * std::sin(theta) / rho2, (rho * std::cos(theta) - k.l) / rho2);
          if (psi < 0.0) psi += twoPi;
          double u1 = k.k1 * theta - k.phi1, u2 = k.k2 * psi - k.phi2;
          CorrectParameter(false, true, umin1, umax1, u1, ureg1);
          CorrectParameter(false, true, umin2, umax2, u2, ureg2);
          // A vertex goes to both lists or to neither, which keeps equal indices on the same space
          // point.
          if (Finite(u1) && Finite(u2) && Finite(v1) && Finite(v2)) {
            AddPoint(points1, u1, v1, umin1, umax1, first1, last1, shift1);
            AddPoint(points2, u2, v2, umin2, umax2, first2, last2, shift2);
          }
        }
      }
      if (last) break;
    }
    if (points2.Count() > 1) {
      curves1.Add(new MbPolyline(points1, false));
      curves2.Add(new MbPolyline(points2, false));
      points1.Flush();
      points2.Flush();
    }
  }
  return true;
}

// The ends of either interval may come in descending order, as cone 2's do when the axes oppose: 0
// to 1 with 0.75 to 0.25 gives lo = 0.25 and hi = 0.75.
bool CommonInterval(double a1, double a2, double b1, double b2, double& lo, double& hi) {
  lo = std::max(std::min(a1, a2), std::min(b1, b2));
  hi = std::min(std::max(a1, a2), std::max(b1, b2));
  return hi > lo;
}

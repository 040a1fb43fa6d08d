#include "vw3surf/intersect/rim_circles.h"

#include <cmath>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/vector.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3surf/elementary/elementary_surface.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/detail/pair_evaluation.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double twoPi = 2.0 * M_PI;
constexpr double halfPi = 0.5 * M_PI;

bool IsRevolution(int kind) {
  return kind == gt_ConeSurface || kind == gt_CylinderSurface || kind == gt_SphereSurface ||
         kind == gt_TorusSurface;
}

const MbPlacement3D& PlacementOf(const MbSurface& s) {
  return static_cast<const MbElementarySurface&>(s).GetPlacement();
}

MbVector3D Unit(const MbVector3D& v) {
  MbVector3D n = v;
  n.Normalize();
  return n;
}

// u moved by whole turns onto the bound it lies on (within Math3D::paramRegion); unchanged and
// false when it lies on neither.
bool OntoBound(double& u, double umin, double umax) {
  for (double bound : {umin, umax}) {
    const double moved = u + std::round((bound - u) / twoPi) * twoPi;
    if (std::fabs(moved - bound) < Math3D::paramRegion) {
      u = moved;
      return true;
    }
  }
  return false;
}

// Moves segment by the seam shift of surface1's curve through point1 (point2 on surface2) when the
// shift is longer than `least`.
void MoveBySeam(MbLineSegment& segment, const MbSurface& surface1, const MbSurface& surface2, bool sense1,
                bool sense2, int orientation, const MbCartPoint& point1, const MbCartPoint& point2,
                double least) {
  MbVector shift;
  ElementaryPairDomains(surface1, surface2, sense1, sense2, orientation, point1, point2, shift);
  if (shift.Length() > least) segment.Move(shift);
}

} // namespace

bool CentredSphereIntersection(const MbSurface& sphere, bool /*sense1*/, PArray<MbCurve2D>& curves1,
                               const MbSurface& other, bool /*sense2*/, PArray<MbCurve2D>& curves2,
                               int /*orientation*/) {
  const MbSurface& bs = sphere.GetSurface();
  const MbSurface& bt = other.GetSurface();
  if (bs.IsA() != gt_SphereSurface || !IsRevolution(bt.IsA())) return false;
  if (!detail::UsableRevolution(bs) || !detail::UsableRevolution(bt)) return false;
  const MbPlacement3D& ps = PlacementOf(bs);
  const MbPlacement3D& pt = PlacementOf(bt);
  const MbVector3D& zs = ps.GetAxisZ();
  const MbVector3D& zt = pt.GetAxisZ();
  const MbCartPoint3D& os = ps.GetOrigin();
  if (!zs.Ortogonal(zt)) return false;
  if (!(os - pt.GetOrigin()).Colinear(zt)) return false;

  // The equator points at the two u bounds: a whole number of half turns, in the plane through
  // the centre across the other axis.
  const double umin = sphere.GetUMin(), umax = sphere.GetUMax();
  MbCartPoint3D pa, pb;
  bs._PointOn(umin, 0.0, pa);
  bs._PointOn(umax, 0.0, pb);
  const MbVector3D a = pa - os, b = os - pb;
  if (!a.Colinear(b) || !a.Ortogonal(zt)) return false;

  double u = 0.0, v = 0.0;
  bt.NearPointProjection(pa, u, v, true);
  MbCartPoint3D foot;
  bt._PointOn(u, v, foot);
  if (!((foot - pa).Length() < Math3D::lengthRegion)) return false;
  const double vminT = other.GetVMin(), vmaxT = other.GetVMax();
  if (bt.IsVClosed()) CorrectParameter(false, true, vminT, vmaxT, v, other.GetVRegion());
  if (!(std::fabs(v - vminT) < Math3D::paramRegion || std::fabs(v - vmaxT) < Math3D::paramRegion))
    return false;

  const bool s = (a | zs) * (pt.GetAxisX() | pt.GetAxisY()) > 0.0;
  const double period = bs.GetUPeriod();
  const double uS = s ? umax : umin;
  const double uS2 = s ? umax - 0.5 * period : umin + 0.5 * period;
  double beta = std::atan2(zs * pt.GetAxisY(), zs * pt.GetAxisX());
  // The other surface's half parallel turns from the pole towards the equator point of the
  // meridian uS. For a whole sphere that is the sense s gives; for a half sphere the meridian at
  // the other bound lies on the other side, and the sense with it, so it is taken from the points.
  MbCartPoint3D equator;
  bs._PointOn(uS, 0.0, equator);
  const double sigma = (zs | (equator - os)) * (pt.GetAxisX() | pt.GetAxisY()) > 0.0 ? 1.0 : -1.0;
  // A cone's parallel beyond its apex lies at u + pi of the direction it is seen in.
  MbCartPoint3D pole, q0, q1;
  bs._PointOn(uS, halfPi, pole);
  bt._PointOn(beta, v, q0);
  bt._PointOn(beta + M_PI, v, q1);
  if ((q1 - pole).Length() < (q0 - pole).Length()) beta += M_PI;
  if (!std::isfinite(uS) || !std::isfinite(uS2) || !std::isfinite(beta) || !std::isfinite(v)) return false;

  // The meridians run pole to pole whatever the sphere's v range, so that each is the half circle
  // its partner is; the caller cuts both at the bounds.
  curves1.Add(new MbLineSegment(MbCartPoint(uS, halfPi), MbCartPoint(uS, -halfPi)));
  curves1.Add(new MbLineSegment(MbCartPoint(uS2, -halfPi), MbCartPoint(uS2, halfPi)));
  curves2.Add(new MbLineSegment(MbCartPoint(beta, v), MbCartPoint(beta + sigma * M_PI, v)));
  curves2.Add(
      new MbLineSegment(MbCartPoint(beta + sigma * M_PI, v), MbCartPoint(beta + 2.0 * sigma * M_PI, v)));
  return true;
}

bool SphereTorusContact(const MbSphereSurface& sphere, double uminS, double umaxS, bool senseS,
                        PArray<MbCurve2D>& curvesS, const MbTorusSurface& torus, double uminT, double umaxT,
                        bool senseT, PArray<MbCurve2D>& curvesT, int orientation) {
  if (!detail::UsableRevolution(sphere) || !detail::UsableRevolution(torus)) return false;
  if (!std::isfinite(uminS) || !std::isfinite(umaxS) || !std::isfinite(uminT) || !std::isfinite(umaxT))
    return false;
  const MbPlacement3D& ps = sphere.GetPlacement();
  const MbPlacement3D& pt = torus.GetPlacement();
  const double rho = std::fabs(sphere.GetRadius());
  const double R = torus.GetMajorRadius(), r = torus.GetMinorRadius();
  const MbVector3D d = ps.GetOrigin() - pt.GetOrigin();
  const MbVector3D zt = Unit(pt.GetAxisZ()), zs = Unit(ps.GetAxisZ());
  if (R <= Math3D::lengthRegion || std::fabs(d.Length() - R) >= Math3D::lengthRegion ||
      std::fabs(rho - r) >= Math3D::lengthRegion)
    return false;
  // On the spine circle: at the major radius and in the torus's plane (a centre at that distance
  // off the plane, or on the axis, touches no minor circle).
  if (std::fabs(d * zt) >= Math3D::lengthRegion) return false;

  const bool fullS = std::fabs(std::fabs(uminS - umaxS) - twoPi) < Math3D::paramRegion;
  const bool fullT = std::fabs(std::fabs(uminT - umaxT) - twoPi) < Math3D::paramRegion;
  if (fullS && fullT) return true;

  MbVector3D t = d | zt;
  if (!(t.Length() > Math3D::lengthRegion)) return false;
  t.Normalize();
  if (!(std::fabs(t * zs) < Math3D::angleRegion)) return false;

  const MbVector3D n = d * (1.0 / R);
  const MbVector3D w = Unit(zs | t);
  double uT = std::atan2(n * pt.GetAxisY(), n * pt.GetAxisX());
  const double vT = std::atan2(-(zt * zs), -(n * zs));
  double uS = std::atan2(w * ps.GetAxisY(), w * ps.GetAxisX());
  if (!std::isfinite(uT) || !std::isfinite(vT) || !std::isfinite(uS)) return false;
  // The angles are compared with the bounds by whole turns, and moved onto the bound they match.
  const bool onT = OntoBound(uT, uminT, umaxT);
  const bool onS = OntoBound(uS, uminS, umaxS);
  if (!onT && !onS) return true;

  auto* torusA = new MbLineSegment(MbCartPoint(uT, vT), MbCartPoint(uT, vT + M_PI));
  auto* torusB = new MbLineSegment(MbCartPoint(uT, vT + M_PI), MbCartPoint(uT, vT + twoPi));
  auto* sphereA = new MbLineSegment(MbCartPoint(uS, -halfPi), MbCartPoint(uS, halfPi));
  auto* sphereB = new MbLineSegment(MbCartPoint(uS + M_PI, halfPi), MbCartPoint(uS + M_PI, -halfPi));
  const MbCartPoint startSA(uS, -halfPi), startTA(uT, vT);
  const MbCartPoint startSB(uS + M_PI, halfPi), startTB(uT, vT + M_PI);
  MoveBySeam(*sphereA, sphere, torus, senseS, senseT, orientation, startSA, startTA, Math3D::paramRegion);
  MoveBySeam(*torusA, torus, sphere, senseT, senseS, orientation, startTA, startSA, Math3D::paramRegion);
  MoveBySeam(*sphereB, sphere, torus, senseS, senseT, orientation, startSB, startTB, Math3D::paramRegion);
  MoveBySeam(*torusB, torus, sphere, senseT, senseS, orientation, startTB, startSB, Math3D::paramRegion);
  curvesT.Add(torusA);
  curvesS.Add(sphereA);
  curvesT.Add(torusB);
  curvesS.Add(sphereB);
  return true;
}

void AddCommonMeridianPair(const MbTorusSurface& torus1, double u1, bool sense1, PArray<MbCurve2D>& curves1,
                           const MbTorusSurface& torus2, double u2, bool sense2, PArray<MbCurve2D>& curves2,
                           const MbCartPoint3D& centre, int orientation) {
  const MbVector3D& z1 = torus1.GetPlacement().GetAxisZ();
  const MbVector3D& z2 = torus2.GetPlacement().GetAxisZ();
  MbCartPoint3D p1, p2;
  torus1._PointOn(u1, 0.0, p1);
  torus2._PointOn(u2, 0.0, p2);
  const MbVector3D a = Unit(p1 - centre), b = Unit(p2 - centre);
  const double sine = a * z2, cosine = a * b;
  const double gamma = (sine == 0.0 && cosine == 0.0) ? 0.0 : std::atan2(sine, cosine);
  const bool same = (a | z1) * (b | z2) >= 0.0;
  const MbCartPoint at1(u1, 0.0), at2(u2, gamma);
  auto* segment1 = new MbLineSegment(MbCartPoint(u1, -M_PI), MbCartPoint(u1, M_PI));
  auto* segment2 = same ? new MbLineSegment(MbCartPoint(u2, gamma - M_PI), MbCartPoint(u2, gamma + M_PI))
                        : new MbLineSegment(MbCartPoint(u2, gamma + M_PI), MbCartPoint(u2, gamma - M_PI));
  MoveBySeam(*segment1, torus1, torus2, sense1, sense2, orientation, at1, at2, 0.0);
  MoveBySeam(*segment2, torus2, torus1, sense2, sense1, orientation, at2, at1, 0.0);
  curves1.Add(segment1);
  curves2.Add(segment2);
}

namespace detail {

namespace {

// One torus argument of the minor-circle stage: the elementary torus and the argument's u range.
struct TorusSide {
  const MbTorusSurface& torus;
  double umin, umax, ureg;
  bool closed;
  bool sense;
  PArray<MbCurve2D>& curves;

  bool Full() const { return !(umax - umin < twoPi - ureg); }
  // The u of this torus whose minor centre is nearest to the centre c, corrected towards the
  // range.
  double Nearest(const MbCartPoint3D& c) const {
    MbCartPoint3D p = c;
    double x = torus.MinorCentreProjection(p);
    CorrectNearParameter(false, closed, umin, umax, twoPi, x, ureg);
    return x;
  }
};

// The minor circle of `from` at w against `to`: x receives the u of `to`, c the centre; true when
// `to` has that circle within its range (the centres within tol).
bool MatchBound(const TorusSide& from, double w, const TorusSide& to, double tol, double& x,
                MbCartPoint3D& c) {
  from.torus.GetMinorCentre(w, c);
  x = to.Nearest(c);
  MbCartPoint3D c2;
  to.torus.GetMinorCentre(x, c2);
  return x > to.umin - to.ureg && x < to.umax + to.ureg && (c - c2).Length() < tol;
}

void AddPair(const TorusSide& a, double ua, const TorusSide& b, double ub, const MbCartPoint3D& c,
             int orientation) {
  AddCommonMeridianPair(a.torus, ua, a.sense, a.curves, b.torus, ub, b.sense, b.curves, c, orientation);
}

} // namespace

bool CommonMinorCircles(const MbSurface& torus1, bool sense1, PArray<MbCurve2D>& curves1,
                        const MbSurface& torus2, bool sense2, PArray<MbCurve2D>& curves2, int orientation) {
  if (torus1.GetSurface().IsA() != gt_TorusSurface || torus2.GetSurface().IsA() != gt_TorusSurface)
    return false;
  const auto& t1 = static_cast<const MbTorusSurface&>(torus1.GetSurface());
  const auto& t2 = static_cast<const MbTorusSurface&>(torus2.GetSurface());
  if (!UsableRevolution(t1) || !UsableRevolution(t2)) return false;
  const TorusSide s1{t1,     torus1.GetUMin(), torus1.GetUMax(), t1.GetURegion(), torus1.IsUClosed(),
                     sense1, curves1};
  const TorusSide s2{t2,     torus2.GetUMin(), torus2.GetUMax(), t2.GetURegion(), torus2.IsUClosed(),
                     sense2, curves2};
  const double r1 = t1.GetMinorRadius(), r2 = t2.GetMinorRadius();
  const double R1 = t1.GetMajorRadius(), R2 = t2.GetMajorRadius();
  const double tol = (std::fabs(r1) + std::fabs(r2)) * Math3D::paramRegion;
  if (!(std::fabs(r1 - r2) < tol)) return false;
  const MbPlacement3D& pl1 = t1.GetPlacement();
  const MbPlacement3D& pl2 = t2.GetPlacement();
  const MbCartPoint3D& o1 = pl1.GetOrigin();
  const MbCartPoint3D& o2 = pl2.GetOrigin();

  if (pl1.Complanar(pl2)) {
    const double gap = (o2 - o1).Length();
    if (!(std::fabs(gap - std::fabs(R1 + R2)) < tol || std::fabs(gap - std::fabs(R1 - R2)) < tol))
      return false;
    MbCartPoint3D c;
    double x2 = 0.0, x2b = 0.0, y = 0.0;
    const bool at1 = MatchBound(s1, s1.umin, s2, tol, x2, c);
    if (at1) AddPair(s1, s1.umin, s2, x2, c, orientation);
    bool at1b = false;
    if (!s1.Full()) {
      at1b = MatchBound(s1, s1.umax, s2, tol, x2b, c);
      if (at1b) AddPair(s1, s1.umax, s2, x2b, c, orientation);
    } else {
      // The upper bound is the lower one's circle, seen one turn on.
      x2b = x2 < s2.umin + M_PI + s2.ureg ? x2 + twoPi : x2 - twoPi;
      at1b = at1;
    }
    // A bound circle of the second torus is matched unless it was appended from the first's side;
    // a projection that met the bound without matching appended nothing and hides nothing.
    auto appended = [&](double bound) {
      return (at1 && std::fabs(bound - x2) <= s2.ureg) || (at1b && std::fabs(bound - x2b) <= s2.ureg);
    };
    if (!appended(s2.umin) && MatchBound(s2, s2.umin, s1, tol, y, c))
      AddPair(s2, s2.umin, s1, y, c, orientation);
    if (!appended(s2.umax) && !s2.Full() && MatchBound(s2, s2.umax, s1, tol, y, c))
      AddPair(s2, s2.umax, s1, y, c, orientation);
    return true;
  }

  // Planes meeting on a line: both spine circles must touch it at one point.
  MbCartPoint3D p;
  MbVector3D dir;
  if (!pl1.PlanesIntersection(pl2, p, dir)) return false;
  const MbLine3D line(p, dir);
  double p1 = 0.0, p2 = 0.0;
  line.NearPointProjection(o1, p1, true);
  line.NearPointProjection(o2, p2, true);
  if (!(std::fabs(p1 - p2) < tol)) return false;
  MbCartPoint3D f, g;
  line._PointOn(p1, f);
  line._PointOn(p2, g);
  if (!(std::fabs((f - o1).Length() - std::fabs(R1)) < tol) ||
      !(std::fabs((g - o2).Length() - std::fabs(R2)) < tol))
    return false;
  const double y1 = s1.Nearest(f), y2 = s2.Nearest(g);
  // The u found must carry the minor centre there (the inner part of a self-intersecting torus has
  // its centres on the far side of the axis).
  MbCartPoint3D c1, c2;
  t1.GetMinorCentre(y1, c1);
  t2.GetMinorCentre(y2, c2);
  if (!((c1 - f).Length() < tol) || !((c2 - g).Length() < tol)) return false;
  const bool onBound1 = std::fabs(y1 - s1.umin) <= s1.ureg || std::fabs(y1 - s1.umax) <= s1.ureg;
  const bool onBound2 = std::fabs(y2 - s2.umin) <= s2.ureg || std::fabs(y2 - s2.umax) <= s2.ureg;
  if (!onBound1 && !onBound2) return false;
  AddPair(s1, y1, s2, y2, f, orientation);
  return true;
}

bool UsableRevolution(const MbSurface& surface) {
  const int kind = surface.IsA();
  if (!IsRevolution(kind)) return false;
  const MbPlacement3D& pl = PlacementOf(surface);
  if (!IsFiniteXYZ(pl.GetOrigin()) || !IsFiniteXYZ(pl.GetAxisX()) || !IsFiniteXYZ(pl.GetAxisY()) ||
      !IsFiniteXYZ(pl.GetAxisZ()))
    return false;
  if (kind == gt_SphereSurface) {
    const double radius = std::fabs(surface.GetRadius());
    return std::isfinite(radius) && radius > Math3D::lengthRegion;
  }
  if (kind == gt_TorusSurface) {
    const auto& torus = static_cast<const MbTorusSurface&>(surface);
    const double R = std::fabs(torus.GetMajorRadius()), r = std::fabs(torus.GetMinorRadius());
    return std::isfinite(R) && std::isfinite(r) && R > Math3D::lengthRegion && r > Math3D::lengthRegion;
  }
  return std::isfinite(surface.GetRadius());
}

} // namespace detail

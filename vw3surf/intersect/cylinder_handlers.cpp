/*
 * Finds the intersection of a cylinder with another cylinder, a sphere or a torus in closed form
 * and appends it as paired curves, one in each surface's parameter plane. Formulas use the basis
 * surfaces behind GetSurface, while limits are read from the surfaces as passed. False tells the
 * caller that the case is not solved here; true with nothing appended means that no common curve
 * was found. Cylinders with parallel axes give generator segments; crossing ones give two ellipses
 * as cosinusoids, which are cut, paired, put over common parameters and then trimmed in v.
 */
#include "vw3surf/intersect/cylinder_handlers.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/curve_pair_tools.h"
#include "vw3surf/intersect/elementary_pairs.h"
#include "vw3surf/intersect/rim_circles.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTurn = 2.0 * kPi;

bool Finite(double a) { return std::isfinite(a); }
bool Finite(const MbCartPoint3D& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }

// A cylinder basis with a positive finite radius and height and a finite placement.
const MbCylinderSurface* UsableCylinder(const MbSurface& s) {
  if (s.IsA() != gt_CylinderSurface || !detail::UsableRevolution(s)) return nullptr;
  const auto* c = static_cast<const MbCylinderSurface*>(&s);
  const double r = c->GetRadius(), h = c->GetHeight();
  if (!Finite(r) || !Finite(h) || !(r > 0.0) || h == 0.0) return nullptr;
  const MbPlacement3D& pl = c->GetPlacement();
  if (!(pl.GetAxisZ().Length() > 0.0) || !(pl.GetAxisX().Length() > 0.0) || !(pl.GetAxisY().Length() > 0.0))
    return nullptr;
  return c;
}

MbVector3D Unit(MbVector3D v) {
  const double l = v.Length();
  // A zero vector turns into NaN, which runs through the later arithmetic and is caught by the
  // callers' Finite checks instead of needing a test at each use.
  return l > 0.0 ? v / l : MbVector3D(NAN, NAN, NAN);
}

double VOf(const MbSurface& s, const MbCartPoint3D& p, bool& ok) {
  double u = 0.0, v = 0.0;
  s.NearPointProjection(p, u, v, true);
  ok = ok && Finite(v);
  return v;
}

// An angle moved by whole turns to the first place at or above umin (less the region).
double FromUMin(double u, double umin) {
  // For umin = 0, an angle of -pi / 2 gives floor(-0.25) = -1 and becomes 3 pi / 2. Adding the
  // region leaves an angle just under umin in place instead of sending it to the far end of the
  // turn.
  return u - std::floor((u - umin + Math3D::paramRegion) / kTurn) * kTurn;
}

void DropFrom(PArray<MbCurve2D>& list, unsigned from) {
  while (list.Count() > from) detail::DropCurve(list.RemoveInd(list.Count() - 1, noDelete));
}

bool ParallelCylinders(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                       const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2, int orientation,
                       const MbCylinderSurface& c1, const MbCylinderSurface& c2) {
  const MbPlacement3D& pl1 = c1.GetPlacement();
  const MbPlacement3D& pl2 = c2.GetPlacement();
  const MbVector3D Z1 = pl1.GetAxisZ();
  // K counts lengths of Z1, so the axis need not be a unit vector: for an axis of length 2 and
  // origins 6 apart along it, K = 12 / 4 = 3. P is cylinder 2's origin slid along the axis to the
  // level of cylinder 1's.
  const double K = ((pl2.GetOrigin() - pl1.GetOrigin()) * Z1) / (Z1 * Z1);
  const MbCartPoint3D P = pl2.GetOrigin() - Z1 * K;
  const double d = (pl1.GetOrigin() - P).Length();
  const double r1 = c1.GetRadius(), r2 = c2.GetRadius();
  if (!Finite(K) || !Finite(d)) return false;
  if (r1 + r2 <= d) return true;
  // The common v range, by projections of cylinder 2's ends onto cylinder 1 and back.
  bool ok = true;
  MbCartPoint3D A, B;
  c2._PointOn(0.0, surface2.GetVMin(), A);
  c2._PointOn(0.0, surface2.GetVMax(), B);
  const double vA = VOf(c1, A, ok), vB = VOf(c1, B, ok);
  if (!ok) return false;
  double lo = 0.0, hi = 0.0;
  if (!CommonInterval(surface1.GetVMin(), surface1.GetVMax(), vA, vB, lo, hi)) return true;
  MbCartPoint3D L, H;
  c1._PointOn(0.0, lo, L);
  c1._PointOn(0.0, hi, H);
  // These are the same two heights on cylinder 2. With opposed axes v2lo can be above v2hi, which
  // is wanted: both segments then run the same way in space.
  const double v2lo = VOf(c2, L, ok), v2hi = VOf(c2, H, ok);
  if (!ok) return false;
  // The cross-sections in cylinder 1's placement plane.
  MbPlacement3D moved(pl2);
  moved.Move(-(Z1 * K));
  MbMatrix matrix;
  if (!moved.GetMatrixToPlace(pl1, matrix)) return false;
  // Cylinder 2's cross-section circle in cylinder 1's placement coordinates: its centre, the
  // direction of its u = 0 and its sense (the circles are met in closed form, so that touching
  // sections give their one point).
  MbCartPoint centre(0.0, 0.0), onX(1.0, 0.0);
  centre.Transform(matrix);
  onX.Transform(matrix);
  const double scale2 = std::hypot(onX.x - centre.x, onX.y - centre.y);
  const double angle2 = std::atan2(onX.y - centre.y, onX.x - centre.x);
  if (!Finite(centre.x) || !Finite(centre.y) || !Finite(scale2) || !(scale2 > 0.0)) return false;
  double par1[2] = {0.0, 0.0}, par2[2] = {0.0, 0.0};
  const int count = CircleCircleParam(MbCartPoint(0.0, 0.0), r1, 0.0, false, centre, r2 * scale2, angle2,
                                      matrix.IsLeft(), pl1.GetXEpsilon(), pl1.GetYEpsilon(), par1, par2);
  // At most two common points, each kept when it lies in both u ranges (a part of a turn).
  SArray<double> u1s(2, 2), u2s(2, 2);
  for (int i = 0; i < count && i < 2; ++i) {
    const double u1 = FromUMin(par1[i], surface1.GetUMin());
    const double u2 = FromUMin(par2[i], surface2.GetUMin());
    if (!Finite(u1) || !Finite(u2)) continue;
    if (u1 > surface1.GetUMax() + Math3D::paramRegion || u2 > surface2.GetUMax() + Math3D::paramRegion)
      continue;
    u1s.Add(u1);
    u2s.Add(u2);
  }
  for (unsigned i = 0; i < u1s.Count(); ++i) {
    // Both segments go from the height lo to hi, so equal fractions along them are one point. Each
    // call also names the other surface's start point, for the choice at a closed u border.
    AddGeneratorSegment(c1, u1s[i], lo, hi, sense1, c2, u2s[i], v2lo, sense2, orientation, curves1);
    AddGeneratorSegment(c2, u2s[i], v2lo, v2hi, sense2, c1, u1s[i], lo, sense1, orientation, curves2);
  }
  return true;
}

bool CrossingCylinders(const MbSurface& surface1, PArray<MbCurve2D>& curves1, const MbSurface& surface2,
                       PArray<MbCurve2D>& curves2, const MbCylinderSurface& c1, const MbCylinderSurface& c2) {
  const MbPlacement3D& pl1 = c1.GetPlacement();
  const MbPlacement3D& pl2 = c2.GetPlacement();
  const MbVector3D Z1 = pl1.GetAxisZ(), X1 = pl1.GetAxisX(), Y1 = pl1.GetAxisY();
  const MbVector3D Z2 = pl2.GetAxisZ(), X2 = pl2.GetAxisX(), Y2 = pl2.GetAxisY();
  const MbCartPoint3D O1 = pl1.GetOrigin(), O2 = pl2.GetOrigin();
  const MbVector3D N = Unit(Z1 | Z2);
  const MbVector3D A = Unit(N | Z2);
  // Cuts axis 1 with the plane through axis 2 that holds N, which gives its point nearest to axis
  // 2. With O1 = (-3, 0, 0), unit Z1 along x and y as axis 2, A = (-1, 0, 0) and t1 = 3 / 1, so P1
  // is the origin.
  const double t1 = (A * (O1 - O2)) / (-(A * Z1));
  const MbCartPoint3D P1 = O1 + Z1 * t1;
  const MbVector3D B = Unit(N | Z1);
  const double t2 = (B * (O2 - O1)) / (-(B * Z2));
  const MbCartPoint3D P2 = O2 + Z2 * t2;
  const double d = (P1 - P2).Length();
  const double r1 = c1.GetRadius(), r2 = c2.GetRadius();
  if (!Finite(d)) return false;
  if (r1 + r2 + Math3D::lengthRegion <= d) return true;
  // Two cylinders meet in plane ellipses when their axes cross and the radii are equal; other
  // meetings are not of this form and are left to the caller.
  if (d >= Math3D::lengthRegion || std::fabs(r1 - r2) >= Math3D::lengthRegion) return false;
  const double k = Z2.Length() / Z1.Length();
  const MbVector3D D1 = Unit(Z1 * k + Z2), D2 = Unit(Z1 * k - Z2);
  const MbVector3D T1 = Unit(N | Z1), T2 = Unit(Z2 | N);
  // q is minus the tangent of half the angle between the axes. At 60 degrees it is -0.577, so for
  // radius 1 the heights a1 and a2 are 1.732 and 0.577; at a right angle both are 1.
  const double q = (T1 * D1) / (T1 * D2);
  // The cosinusoid has its extreme at t = -phi1, the angle of T1 on cylinder 1. Dividing by the
  // squared lengths allows axes that are not unit vectors.
  const double phi1 = -std::atan2((T1 * Y1) / (Y1 * Y1), (T1 * X1) / (X1 * X1));
  const double phi2 = -std::atan2((T2 * Y2) / (Y2 * Y2), (T2 * X2) / (X2 * X2));
  bool ok = true;
  // Measured on the surface beside the axes' crossing, since a point on the axis has no single
  // nearest place.
  const double vBase1 = VOf(c1, P1 + T1 * r1, ok), vBase2 = VOf(c2, P2 + T2 * r2, ok);
  // v counts heights times the axis length along the axis.
  const double h1 = c1.GetHeight() * Z1.Length(), h2 = c2.GetHeight() * Z2.Length();
  const double a1 = std::fabs(r1 / q), a2 = std::fabs(r2 * q);
  const bool f = pl1.IsLeft() != pl2.IsLeft();
  if (!ok || !Finite(q) || q == 0.0 || !Finite(phi1) || !Finite(phi2) || !Finite(a1 / h1) ||
      !Finite(a2 / h1) || !Finite(a1 / h2) || !Finite(a2 / h2))
    return false;
  const unsigned from1 = curves1.Count(), from2 = curves2.Count();
  int ambiguous = 0;
  // Two calls per cylinder, one for each ellipse and in the same order, so the lists line up. The
  // other cylinder's phase puts the cut where that cylinder's u is 0, so no piece runs across the
  // start of a turn on either.
  AddCosinusoidPieces(0, a1 / h1, phi1, phi2, vBase1, curves1, f, ambiguous);
  // On the second ellipse the angles from T1 and T2 differ by half a turn. For phi1 = 0.5, phi2 =
  // 1 and f false, the cut falls at 3.642 on cylinder 1 and at 2.642 on cylinder 2; the shorter
  // piece spans 2.642 on both and is first in both lists.
  AddCosinusoidPieces(0, -a2 / h1, phi1, phi2 - kPi, vBase1, curves1, !f, ambiguous);
  AddCosinusoidPieces(1, a1 / h2, phi2, phi1, vBase2, curves2, f, ambiguous);
  AddCosinusoidPieces(1, -a2 / h2, phi2, phi1 + kPi, vBase2, curves2, !f, ambiguous);
  if (curves1.Count() - from1 != curves2.Count() - from2) {
    DropFrom(curves1, from1);
    DropFrom(curves2, from2);
    return false;
  }
  if (ambiguous != 0) {
    // A cut near half a turn may order an ellipse's two pieces differently on the two cylinders:
    // two neighbouring pairs that both mismatch at their middles are repaired by an exchange.
    bool flag = false;
    for (unsigned i = from1; i < curves1.Count(); ++i) {
      const MbCurve2D& k1 = *curves1[i];
      const MbCurve2D& k2 = *curves2[i];
      double m1 = 0.5 * (k1.GetTMin() + k1.GetTMax()), m2 = 0.5 * (k2.GetTMin() + k2.GetTMax());
      MbCartPoint w1, w2;
      k1.PointOn(m1, w1);
      k2.PointOn(m2, w2);
      MbCartPoint3D q1, q2;
      c1._PointOn(w1.x, w1.y, q1);
      c2._PointOn(w2.x, w2.y, q2);
      const bool mismatch = !(q1 == q2);
      // The flag remembers a mismatch in the pair just before, so i - 1 is never below from1. It
      // is cleared after the exchange, so that the next pair is judged afresh.
      if (flag && mismatch) {
        std::swap(curves1[i - 1], curves1[i]);
        flag = false;
      } else {
        flag = mismatch;
      }
    }
  }
  // The pieces on cylinder 2 may run over other parameters (a reversed piece counts down): each is
  // put over its partner's range, so that equal parameters give one point (both run linearly in
  // the angle about the ellipse's centre).
  for (unsigned i = from1, j = from2; i < curves1.Count(); ++i, ++j) {
    const double a = curves1[i]->GetTMin(), b = curves1[i]->GetTMax();
    if (std::fabs(curves2[j]->GetTMin() - a) > Math3D::paramEpsilon ||
        std::fabs(curves2[j]->GetTMax() - b) > Math3D::paramEpsilon) {
      MbCurve2D* own = curves2[j];
      curves2[j] = new MbReparamCurve(*own, a, b);
      detail::DropCurve(own);
    }
  }
  // Must come after the loop above, because trimming evaluates both curves at one t. It goes
  // through the whole lists, so pairs the caller already had are trimmed too.
  TrimCurvePairsByV(surface1, curves1, surface2, curves2);
  return true;
}

double Snap(double a, std::initializer_list<double> targets) {
  for (double t : targets)
    if (std::fabs(a - t) < Math3D::angleRegion) return t;
  return a;
}

} // namespace

bool CylinderCylinderIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                  const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                  int orientation) {
  const MbCylinderSurface* c1 = UsableCylinder(surface1.GetSurface());
  const MbCylinderSurface* c2 = UsableCylinder(surface2.GetSurface());
  if (c1 == nullptr || c2 == nullptr) return false;
  if (c1->GetPlacement().GetAxisZ().Colinear(c2->GetPlacement().GetAxisZ()))
    return ParallelCylinders(surface1, sense1, curves1, surface2, sense2, curves2, orientation, *c1, *c2);
  return CrossingCylinders(surface1, curves1, surface2, curves2, *c1, *c2);
}

bool CylinderSphereIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation) {
  const MbSurface& b2 = surface2.GetSurface();
  if (UsableCylinder(surface1.GetSurface()) == nullptr || b2.IsA() != gt_SphereSurface ||
      !detail::UsableRevolution(b2))
    return false;
  const MbPlacement3D& p1 = static_cast<const MbCylinderSurface&>(surface1.GetSurface()).GetPlacement();
  const MbPlacement3D& p2 = static_cast<const MbElementarySurface&>(b2).GetPlacement();
  if (MbAxis3D(p1.GetOrigin(), p1.GetAxisZ()).Colinear(MbAxis3D(p2.GetOrigin(), p2.GetAxisZ())))
    return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  // This routine takes the sphere first, so surface, sense and list are exchanged together and
  // curves2 still receives the sphere's curves.
  return CentredSphereIntersection(surface2, sense2, curves2, surface1, sense1, curves1, orientation);
}

bool CylinderTorusIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation) {
  const MbCylinderSurface* cyl = UsableCylinder(surface1.GetSurface());
  const MbSurface& b2 = surface2.GetSurface();
  if (cyl == nullptr || b2.IsA() != gt_TorusSurface || !detail::UsableRevolution(b2)) return false;
  const auto& torus = static_cast<const MbTorusSurface&>(b2);
  const MbPlacement3D& p1 = cyl->GetPlacement();
  const MbPlacement3D& p2 = torus.GetPlacement();
  const MbVector3D Z1 = p1.GetAxisZ(), Z2 = p2.GetAxisZ(), X2 = p2.GetAxisX(), Y2 = p2.GetAxisY();
  const MbCartPoint3D O1 = p1.GetOrigin(), O2 = p2.GetOrigin();
  if (MbAxis3D(O1, Z1).Colinear(MbAxis3D(O2, Z2)))
    return RevolutionPairIntersection(surface1, sense1, curves1, surface2, sense2, curves2, orientation);
  if (!Z1.Ortogonal(Z2) || !(O1 - O2).Ortogonal(Z2)) return false;
  const double rho = cyl->GetRadius() * p1.GetAxisX().Length();
  const double R = torus.GetMajorRadius() * X2.Length(), rt = torus.GetMinorRadius() * X2.Length();
  const MbVector3D zu = Unit(Z1);
  const double t = (O2 - O1) * zu;
  const MbCartPoint3D P = O1 + zu * t;
  const double d = (O2 - P).Length();
  if (!Finite(t) || !Finite(d) || !Finite(R) || !Finite(rt) || !Finite(rho)) return false;
  // The axis has to touch the circle of the tube's centres and the radii have to agree, so that
  // cylinder and tube share one cross-section: R = 10 and rt = 2 need d = 10 and rho = 2. A d of 0
  // fails here, so w below has a direction.
  if (!(std::fabs(R - d) < Math3D::paramRegion * d) || !(std::fabs(rt - rho) < Math3D::paramRegion * rho))
    return false;
  // t is a true length, while v counts axis length times height: t = 5 with a unit axis and a
  // height of 20 gives 0.25.
  const double vc = t / (Z1.Length() * cyl->GetHeight());
  const MbVector3D w = P - O2;
  const double wy = w * Y2, wx = w * X2;
  double uT = (wy == 0.0 && wx == 0.0) ? 0.0 : std::atan2(wy, wx);
  // Snapping comes before the turn is added: a rounded zero just below 0 becomes 0, where
  // otherwise it would land near 2 pi, and -pi / 2 becomes 3 pi / 2.
  uT = Snap(uT, {0.0, kPi, -kPi, kPi / 2, -kPi / 2});
  if (uT < 0.0) uT += kTurn;
  // A shared circle is answered only on a v border of the cylinder or a u border of the torus; one
  // well inside both ranges returns false.
  const bool border = std::fabs(vc - surface1.GetVMin()) < Math3D::paramRegion ||
                      std::fabs(vc - surface1.GetVMax()) < Math3D::paramRegion ||
                      std::fabs(uT - surface2.GetUMin()) < Math3D::paramRegion ||
                      std::fabs(uT - surface2.GetUMax()) < Math3D::paramRegion;
  if (!Finite(vc) || !Finite(uT) || !border) return false;
  MbCartPoint3D Q;
  cyl->_PointOn(0.0, vc, Q);
  const MbVector3D e = X2 * std::cos(uT) + Y2 * std::sin(uT);
  const MbVector3D w2 = Q - P;
  // The angle of Q round the tube, from the outward direction e towards Z2, so that both segments
  // start at the same point in space.
  const double wz = w2 * Z2, we = w2 * e;
  double vT = (wz == 0.0 && we == 0.0) ? 0.0 : std::atan2(wz, we);
  vT = Snap(vT, {kPi, -kPi, kPi / 2, -kPi / 2});
  if (!Finite(vT) || !Finite(Q)) return false;
  auto* seg1 = new MbLineSegment(MbCartPoint(0.0, vc), MbCartPoint(kTurn, vc));
  auto* seg2 = new MbLineSegment(MbCartPoint(uT, vT), MbCartPoint(uT, vT + kTurn));
  MbVector3D du, dv;
  cyl->_DeriveU(0.0, vc, du);
  torus._DeriveV(uT, vT, dv);
  // Both tangents are taken at that start point. Reversing a segment of one full turn keeps its
  // start there in space, so the pair matches again.
  if (du * dv < 0.0) seg2->Inverse();
  if (torus.IsVClosed() && (std::fabs(vT - torus.GetVMin()) < Math3D::paramRegion ||
                            std::fabs(vT - torus.GetVMax()) < Math3D::paramRegion)) {
    MbVector shift(0.0, 0.0);
    ElementaryPairDomains(torus, *cyl, sense2, sense1, orientation, MbCartPoint(uT, vT), MbCartPoint(0.0, vc),
                          shift);
    if (shift.x != 0.0 || shift.y != 0.0) seg2->Move(shift);
  }
  curves1.Add(seg1);
  curves2.Add(seg2);
  return true;
}

/*
 * Computes the cross-section of a blend between a plane and a straight-spined blended edge: two
 * contact directions, the angle between them, and their derivatives by the spine parameter. Init
 * takes the line, the plane's direction and the side from the edge. The section evaluators then go
 * through Bring, which keeps one section in the cache and adds derivative orders on demand.
 * Parallel contact directions are diverted to Flat, which fills the cache in one go. The owner's
 * spine and sense are read again at evaluation, so the edge has to outlive the solver.
 */
#include "vw3surf/blend/blended_edge_fun_plane_plane.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/detail/section_jet.h"
#include "vw3surf/blend/detail/section_rule.h"
#include "vw3surf/elementary/plane.h"

namespace {

bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// With '+' (the other edge is surface one) and IsSense() true this is false, so the plane's n is
// the first direction; reversing the owner's sense swaps the two without touching stored data.
inline bool PsBlendedEdgeFunPlanePlane::OtherFirst() const { return (sideMark == '+') != owner->IsSense(); }

// The whole component along the line goes because lineDir has unit length: for lineDir (0, 0, 1),
// v = (3, 4, 5) gives (3, 4, 0).
inline MbVector3D PsBlendedEdgeFunPlanePlane::Across(const MbVector3D& v) const {
  return v - lineDir * (v * lineDir);
}

inline MbVector3D PsBlendedEdgeFunPlanePlane::SpineAt(int k, double t) const {
  const MbCurve3D* spine = owner->GetSpine();
  MbVector3D d;
  // A missing spine gives the zero vector, which Bring and BoundDirection then meet as rho = 0 and
  // turn down.
  if (spine == nullptr) return d;
  switch (k) {
  case 0: {
    MbCartPoint3D p;
    spine->_PointOn(t, p);
    return p - linePoint;
  }
  case 1:
    spine->_FirstDer(t, d);
    break;
  case 2:
    spine->_SecondDer(t, d);
    break;
  default:
    spine->_ThirdDer(t, d);
    break;
  }
  return d;
}

template <int order>
inline __attribute__((always_inline)) bool PsBlendedEdgeFunPlanePlane::Bring(double t) const {
  if (owner == nullptr || sideMark == '?') return false;
  const bool otherFirst = OtherFirst();
  // The comparison is negated so that a NaN parameter counts as a miss and reaches the finite test
  // below. A change of the owner's sense also outdates the cached section, since a and b depend on
  // which side is first.
  if (!(std::fabs(t - cache.t) <= Math3D::constDoubleRegion) || cache.otherFirst != otherFirst) {
    const MbVector3D across = Across(SpineAt(0, t));
    const double rho = across.Length();
    // On the line (or a spine that cannot be evaluated) there is no direction: the last section
    // stays.
    if (!(rho >= Math3D::lengthEpsilon) || !std::isfinite(rho) || !std::isfinite(t))
      return cache.t != -Math3D::determinantMax;
    // The minus sign turns the offset from the line into a direction towards it: across = (0, 0,
    // 2) gives invRho = -0.5 and q0 = (0, 0, -1).
    const double invRho = -1.0 / rho;
    const MbVector3D q0 = across * invRho;
    // Rounding can carry the product of two unit vectors slightly past 1, where acos would give
    // NaN.
    const double x0 = std::max(-1.0, std::min(1.0, q0 * planeDir));
    const double s = std::sqrt(std::max(0.0, 1.0 - x0 * x0));
    if (s >= Math3D::constDoubleRegion) {
      // The section at t written in place (the orders above 0 are filled before they are read).
      // b = (e2 - x e1) / sin with e1 = q on the other edge's side, n on the plane's; each order
      // of the sides written out.
      const double invSin = 1.0 / s;
      // For n = (1, 0, 0) and q0 = (0.6, 0.8, 0), x0 = 0.6 and s = 0.8; with the plane first b0 =
      // (q0 - 0.6 n) / 0.8 = (0, 1, 0).
      const MbVector3D b0 = otherFirst ? (planeDir - q0 * x0) * invSin : (q0 - planeDir * x0) * invSin;
      // Tested before the first write, so a failed evaluation leaves the previous section whole.
      if (!Finite(otherFirst ? q0 : planeDir) || !Finite(b0)) return cache.t != -Math3D::determinantMax;
      cache.t = t;
      cache.order = 0;
      cache.otherFirst = otherFirst;
      cache.flat = false;
      cache.invRho = invRho;
      cache.invSin = invSin;
      cache.q[0] = q0;
      cache.x[0] = x0;
      cache.a[0] = otherFirst ? q0 : planeDir;
      cache.b[0] = b0;
      // The angle last, with little left to keep across the call.
      cache.angle[0] = std::acos(x0);
    } else if (!Flat(t, otherFirst, invRho, q0, x0, std::acos(x0))) {
      return cache.t != -Math3D::determinantMax;
    }
  }
  // Derivatives are taken at cache.t and not at t, which may differ within the tolerance, so they
  // belong to the section already stored. After Flat the order is 2 and both blocks are skipped.
  if (order >= 1 && cache.order < 1) {
    // The first derivatives written out, as Contacts and detail::DirBDerivative give them.
    cache.q[1] = Across(SpineAt(1, cache.t)) * cache.invRho;
    cache.x[1] = cache.q[1] * planeDir;
    detail::AngleDerivatives(cache.x, 1, cache.invSin, cache.angle);
    // u0 = e2 - x e1, u1 = e2' - x e1' - x' e1 (n' = 0), b' = u1 / sin - u0 x angle' / sin^2.
    const MbVector3D zero, &q0 = cache.q[0], &q1 = cache.q[1], &n = planeDir;
    const bool of = cache.otherFirst;
    cache.a[1] = of ? q1 : zero;
    if (cache.invSin == 0.0) {
      cache.b[1] = MbVector3D();
    } else {
      const double w = cache.invSin, x0 = cache.x[0], x1 = cache.x[1];
      const double f = x0 * cache.angle[1] * w * w;
      if (of)
        cache.b[1] = (zero - q1 * x0 - q0 * x1) * w - (n - q0 * x0) * f;
      else
        cache.b[1] = (q1 - zero * x0 - n * x1) * w - (q0 - n * x0) * f;
    }
    cache.order = 1;
  }
  if (order >= 2 && cache.order < 2) {
    cache.q[2] = Across(SpineAt(2, cache.t)) * cache.invRho;
    cache.x[2] = cache.q[2] * planeDir;
    detail::AngleDerivatives(cache.x, 2, cache.invSin, cache.angle);
    MbVector3D e1[4], e2[4];
    Contacts(2, cache.otherFirst, cache.q, e1, e2);
    cache.a[2] = e1[2];
    cache.b[2] = detail::DirBDerivative(2, e1, e2, cache.x, cache.angle, cache.invSin);
    cache.order = 2;
  }
  return true;
}

bool PsBlendedEdgeFunPlanePlane::Init(MbBlendedEdge& edge) {
  const MbCurve3D* curve = edge.GetSpine();
  const MbSurface* s1 = edge.GetSurfaceOne();
  const MbSurface* s2 = edge.GetSurfaceTwo();
  if (!edge.IsE() || curve == nullptr || s1 == nullptr || s2 == nullptr ||
      curve->IsA() == gt_ChartIntersection)
    return false;
  const auto straight = [](const MbSurface* s) {
    if (s->IsA() != gt_BlendedEdge) return false;
    const MbCurve3D* c = static_cast<const MbBlendedEdge*>(s)->GetSpine();
    return c != nullptr && (c->IsA() == gt_Line3D || c->IsA() == gt_LineSegment3D);
  };
  const bool otherIsOne = straight(s1) && s2->IsA() == gt_Plane;
  const bool otherIsTwo = straight(s2) && s1->IsA() == gt_Plane;
  if (!otherIsOne && !otherIsTwo) return false;
  const auto& other = static_cast<const MbBlendedEdge&>(otherIsOne ? *s1 : *s2);
  const auto& plane = static_cast<const MbPlane&>(otherIsOne ? *s2 : *s1);
  // Which point of the line is taken does not matter, since Across removes the part along it.
  other.GetSpine()->_PointOn(0.0, linePoint);
  other.GetSpine()->_FirstDer(0.0, lineDir);
  const double length = lineDir.Length();
  if (length > 0.0) lineDir /= length;
  // The radius is that of the plane's own side: when the other edge is surface one, the plane is
  // surface two and radius two applies.
  planeDir = detail::PlaneContactDir(plane, otherIsOne ? edge.GetRadiusTwo() : edge.GetRadiusOne());
  sideMark = otherIsOne ? '+' : '-';
  owner = &edge;
  cache = Cache();
  return true;
}

// Built anew through Init from o's own surfaces and spine, as the solver is tied to its owner; the
// cache starts empty.
PsBlendedEdgeFun* PsBlendedEdgeFunPlanePlane::Duplicate(MbBlendedEdge& o) const {
  return detail::CreatePlanePlaneFun(o);
}

void PsBlendedEdgeFunPlanePlane::Transform(const MbMatrix3D& matrix) {
  linePoint.Transform(matrix);
  lineDir.Transform(matrix);
  planeDir.Transform(matrix);
  for (int k = 0; k < 3; ++k) {
    cache.q[k].Transform(matrix);
    cache.a[k].Transform(matrix);
    cache.b[k].Transform(matrix);
  }
}

// Directions and rho do not change when line and spine move together, so the cached section stays
// in use.
void PsBlendedEdgeFunPlanePlane::Move(const MbVector3D& shift) { linePoint.Move(shift); }

// A rotation keeps dot products and distances, so x, angle, invRho and the cache parameter stay
// right for a spine rotated in the same way.
void PsBlendedEdgeFunPlanePlane::Rotate(const MbAxis3D& axis, double angle) {
  linePoint.Rotate(axis, angle);
  lineDir.Rotate(axis, angle);
  planeDir.Rotate(axis, angle);
  for (int k = 0; k < 3; ++k) {
    cache.q[k].Rotate(axis, angle);
    cache.a[k].Rotate(axis, angle);
    cache.b[k].Rotate(axis, angle);
  }
}

void PsBlendedEdgeFunPlanePlane::GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  // On false the outputs are not written and the caller's values stand.
  if (!Bring<0>(t)) return;
  if (a != nullptr) *a = cache.a[0];
  if (b != nullptr) *b = cache.b[0];
  if (angle != nullptr) *angle = cache.angle[0];
}

void PsBlendedEdgeFunPlanePlane::FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  if (!Bring<1>(t)) return;
  if (a != nullptr) *a = cache.a[1];
  if (b != nullptr) *b = cache.b[1];
  if (angle != nullptr) *angle = cache.angle[1];
}

void PsBlendedEdgeFunPlanePlane::SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  if (!Bring<2>(t)) return;
  if (a != nullptr) *a = cache.a[2];
  if (b != nullptr) *b = cache.b[2];
  if (angle != nullptr) *angle = cache.angle[2];
}

void PsBlendedEdgeFunPlanePlane::ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  if (!Bring<2>(t)) return;
  MbVector3D q3, e1[4], e2[4];
  // The third order is built in local arrays on top of the cached ones; a flat section leaves q3,
  // bv and phi[3] at zero.
  double x[4] = {cache.x[0], cache.x[1], cache.x[2], 0.0};
  double phi[4] = {cache.angle[0], cache.angle[1], cache.angle[2], 0.0};
  MbVector3D bv;
  if (!cache.flat) {
    q3 = Across(SpineAt(3, cache.t)) * cache.invRho;
    x[3] = q3 * planeDir;
    detail::AngleDerivatives(x, 3, cache.invSin, phi);
    const MbVector3D q[4] = {cache.q[0], cache.q[1], cache.q[2], q3};
    Contacts(3, cache.otherFirst, q, e1, e2);
    bv = detail::DirBDerivative(3, e1, e2, x, phi, cache.invSin);
  } else {
    phi[3] = 0.0;
  }
  if (a != nullptr) *a = cache.otherFirst ? q3 : MbVector3D();
  if (b != nullptr) *b = bv;
  if (angle != nullptr) *angle = phi[3];
}

double PsBlendedEdgeFunPlanePlane::GetMaxAngle(double, double) const { return Math::PI; }

void PsBlendedEdgeFunPlanePlane::BoundDirection(int side, double t, MbVector3D* dir,
                                                MbVector3D* dirDer) const {
  if (owner == nullptr || dir == nullptr || dirDer == nullptr) return;
  // Works straight from the spine and leaves the cache alone; rho is held constant in the
  // derivative, as in Bring. A spine point on the line leaves both outputs unwritten.
  if (OtherFirst() == (side != 0)) {
    const MbVector3D across = Across(SpineAt(0, t));
    const double rho = across.Length();
    if (!(rho >= Math3D::lengthEpsilon) || !std::isfinite(rho)) return;
    *dir = across / -rho;
    *dirDer = Across(SpineAt(1, t)) / -rho;
  } else {
    *dir = planeDir;
    *dirDer = MbVector3D();
  }
}

bool PsBlendedEdgeFunPlanePlane::Flat(double t, bool otherFirst, double invRho, const MbVector3D& q0,
                                      double x0, double angle0) const {
  // Assembled in a local copy that replaces the cache at the end, so the previous section survives
  // a failure.
  Cache c;
  c.t = t;
  c.otherFirst = otherFirst;
  c.invRho = invRho;
  c.q[0] = q0;
  c.x[0] = x0;
  c.angle[0] = angle0;
  MbVector3D e1[4], e2[4];
  // No plane of its own: the zero-width rule, with its first derivatives at once.
  c.flat = true;
  c.q[1] = Across(SpineAt(1, t)) * c.invRho;
  Contacts(1, c.otherFirst, c.q, e1, e2);
  BlendFunHeptaVector section;
  // True in the first half of the owner's parameter range: for 0 .. 10, t = 3 gives true and t = 7
  // false.
  const bool rising = t < 0.5 * (owner->GetUMin() + owner->GetUMax());
  detail::SectionFromContacts(e1[0], e1[1], e2[0], e2[1], SpineAt(1, t), SpineAt(2, t), rising, section);
  c.a[0] = section.dirA;
  c.a[1] = section.dirADer;
  c.b[0] = section.dirB;
  c.b[1] = section.dirBDer;
  c.angle[0] = section.angle;
  c.angle[1] = section.angleDer;
  c.order = 2; // higher derivatives stay zero
  if (!Finite(c.a[0]) || !Finite(c.b[0])) return false;
  cache = c;
  return true;
}

inline void PsBlendedEdgeFunPlanePlane::Contacts(int order, bool otherFirst, const MbVector3D* q,
                                                 MbVector3D* e1, MbVector3D* e2) const {
  for (int k = 0; k <= order; ++k) {
    // n is constant, so its derivatives are zero vectors and q carries the whole variation.
    const MbVector3D n = k == 0 ? planeDir : MbVector3D();
    e1[k] = otherFirst ? q[k] : n;
    e2[k] = otherFirst ? n : q[k];
  }
}

namespace detail {

PsBlendedEdgeFun* CreatePlanePlaneFun(MbBlendedEdge& edge) {
  // The caller owns the solver; for a refused edge the trial object is freed here and null
  // returned.
  auto* fun = new PsBlendedEdgeFunPlanePlane();
  if (fun->Init(edge)) return fun;
  delete fun;
  return nullptr;
}

} // namespace detail

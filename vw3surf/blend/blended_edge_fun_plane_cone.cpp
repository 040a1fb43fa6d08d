/*
 * Answers, for a spine parameter t, which two directions span the section of a plane and cone
 * blend, how wide its angle is, and how these change along the spine. Init vets the edge and
 * stores the plane's constant contact direction; the queries give results only after it succeeds.
 * Select then reuses a stored section or has CalculateSection build one from the cone normal that
 * ConeDirection finds by projection, and HermiteDer adds a second section close by for orders two
 * and three. The const queries rewrite these stored sections and the projector, so concurrent
 * calls on one object would collide.
 */
#include "vw3surf/blend/blended_edge_fun_plane_cone.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/detail/section_jet.h"
#include "vw3surf/blend/detail/section_rule.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/projector.h"

namespace {

bool Finite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// t reduced into [0, 2 pi).
double Reduce(double t) { return t - 2.0 * Math::PI * std::floor(t / (2.0 * Math::PI)); }

// Whether [t1, t2] (t2 < t1 + 4 pi) holds m or m + 2 pi, within region.
bool Holds(double m, double t1, double t2) {
  const double region = Math3D::constParamRegion;
  // The second candidate covers ranges that run past 2 pi: for m = pi/2 and the range [3 pi/2, 5
  // pi/2], pi/2 lies below t1 but 5 pi/2 meets the end within region.
  for (double p : {m, m + 2.0 * Math::PI})
    if (p + region > t1 && p - region < t2) return true;
  return false;
}

} // namespace

PsBlendedEdgeFunPlaneCone::~PsBlendedEdgeFunPlaneCone() { delete coneProjector; }

bool PsBlendedEdgeFunPlaneCone::Init(MbBlendedEdge& edge) {
  const MbCurve3D* curve = edge.GetSpine();
  const MbSurface* s1 = edge.GetSurfaceOne();
  const MbSurface* s2 = edge.GetSurfaceTwo();
  if (curve == nullptr || s1 == nullptr || s2 == nullptr || curve->IsA() != gt_Ellipse3D) return false;
  const char spineType = static_cast<const MbEllipse3D*>(curve)->CheckType();
  if (spineType != 'N' && spineType != 'E' && spineType != 'C') return false;
  const bool planeIsOne = s1->IsA() == gt_Plane && s2->IsA() == gt_ConeSurface;
  const bool planeIsTwo = s2->IsA() == gt_Plane && s1->IsA() == gt_ConeSurface;
  if (!planeIsOne && !planeIsTwo) return false;
  const auto& plane = static_cast<const MbPlane&>(planeIsOne ? *s1 : *s2);
  const auto& cone = static_cast<const MbConeSurface&>(planeIsOne ? *s2 : *s1);
  if (cone.CheckType() != 'N') return false;
  // Perpendicular axes give 0 and are refused; the negated comparison refuses a NaN product as
  // well.
  if (!(std::fabs(cone.GetPlacement().GetAxisZ() * plane.GetPlacement().GetAxisZ()) >
        Math3D::constParamRegion))
    return false;
  // Members are written only from here on, so a refused edge leaves the solver as it was. The
  // radius passed is the one of the plane's own side.
  planeDir = detail::PlaneContactDir(plane, planeIsOne ? edge.GetRadiusOne() : edge.GetRadiusTwo());
  sideMark = planeIsOne ? '+' : '-';
  // The edge is kept by address and read again at later evaluations, so it has to outlive the
  // solver.
  owner = &edge;
  return true;
}

// Goes through Init instead of copying, so the new solver starts with empty records and no
// projector.
PsBlendedEdgeFun* PsBlendedEdgeFunPlaneCone::Duplicate(MbBlendedEdge& o) const {
  return detail::CreatePlaneConeFun(o);
}

// The stored sections stay usable because their vectors turn with the edge while parameter and
// angle are left alone.
void PsBlendedEdgeFunPlaneCone::Transform(const MbMatrix3D& matrix) {
  planeDir.Transform(matrix);
  for (Record* r : {&current, &next}) {
    r->section.dirA.Transform(matrix);
    r->section.dirADer.Transform(matrix);
    r->section.dirB.Transform(matrix);
    r->section.dirBDer.Transform(matrix);
    r->cone.Transform(matrix);
    r->coneDer.Transform(matrix);
  }
  DropProjector();
}

void PsBlendedEdgeFunPlaneCone::Move(const MbVector3D&) { DropProjector(); }

void PsBlendedEdgeFunPlaneCone::Rotate(const MbAxis3D& axis, double angle) {
  planeDir.Rotate(axis, angle);
  for (Record* r : {&current, &next}) {
    r->section.dirA.Rotate(axis, angle);
    r->section.dirADer.Rotate(axis, angle);
    r->section.dirB.Rotate(axis, angle);
    r->section.dirBDer.Rotate(axis, angle);
    r->cone.Rotate(axis, angle);
    r->coneDer.Rotate(axis, angle);
  }
  DropProjector();
}

// Leaves the outputs untouched when Select fails, so a caller that needs a defined value sets one
// first, as GetMaxAngle does.
void PsBlendedEdgeFunPlaneCone::GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  if (!Select(t)) return;
  if (a != nullptr) *a = current.section.dirA;
  if (b != nullptr) *b = current.section.dirB;
  if (angle != nullptr) *angle = current.section.angle;
}

void PsBlendedEdgeFunPlaneCone::FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  if (!Select(t)) return;
  if (a != nullptr) *a = current.section.dirADer;
  if (b != nullptr) *b = current.section.dirBDer;
  if (angle != nullptr) *angle = current.section.angleDer;
}

void PsBlendedEdgeFunPlaneCone::SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  HermiteDer(2, t, a, b, angle);
}

void PsBlendedEdgeFunPlaneCone::ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  HermiteDer(3, t, a, b, angle);
}

double PsBlendedEdgeFunPlaneCone::GetMaxAngle(double t1, double t2) const {
  if (owner == nullptr || owner->GetSpine() == nullptr || owner->GetSpine()->IsA() != gt_Ellipse3D)
    return 0.0;
  const auto* ellipse = static_cast<const MbEllipse3D*>(owner->GetSpine());
  const auto angleAt = [this](double t) {
    double angle = 0.0;
    GetFun(t, nullptr, nullptr, &angle);
    return angle;
  };
  // The major axis ends lie at pi/2 and -pi/2 when radiusB is the larger, at 0 and pi otherwise.
  // Probing them may replace the current record.
  const bool big = std::fabs(ellipse->radiusB) > std::fabs(ellipse->radiusA);
  t1 = Reduce(t1);
  t2 = Reduce(t2);
  // An end at or below the start means a wrapped range: 3 pi/2 to pi/2 becomes 3 pi/2 to 5 pi/2,
  // and 0 to 2 pi, reduced to 0 and 0, becomes a full turn again.
  if (t1 + Math3D::constParamEpsilon > t2) t2 += 2.0 * Math::PI;
  if (big) {
    const double up = angleAt(Math::PI / 2.0), down = angleAt(-Math::PI / 2.0);
    if (up > down) {
      if (Holds(Math::PI / 2.0, t1, t2)) return up;
    } else if (Holds(3.0 * Math::PI / 2.0, t1, t2)) {
      return down;
    }
  } else {
    // Parameter 0 is held when the range starts there or reaches 2 pi, so its branch tests the
    // ends directly.
    const double zero = angleAt(0.0), half = angleAt(Math::PI);
    if (half > zero) {
      if (Holds(Math::PI, t1, t2)) return half;
    } else if (t1 < Math3D::constParamRegion || t2 > 2.0 * Math::PI - Math3D::constParamRegion) {
      return zero;
    }
  }
  return std::max(angleAt(t1), angleAt(t2));
}

// A nonzero side asks for the first contact direction and side 0 for the second, with PlaneFirst
// telling which of them is the plane's. If the cone direction can't be found, both outputs keep
// their values.
void PsBlendedEdgeFunPlaneCone::BoundDirection(int side, double t, MbVector3D* dir,
                                               MbVector3D* dirDer) const {
  if (owner == nullptr || dir == nullptr || dirDer == nullptr) return;
  const bool planeFirst = PlaneFirst();
  if ((!planeFirst && side != 0) || (planeFirst && side == 0)) {
    MbVector3D d, dd;
    if (ConeDirection(t, d, dd)) {
      *dir = d;
      *dirDer = dd;
    }
  } else {
    *dir = planeDir;
    *dirDer = MbVector3D();
  }
}

bool PsBlendedEdgeFunPlaneCone::PlaneFirst() const { return (sideMark == '+') != owner->IsSense(); }

const MbConeSurface* PsBlendedEdgeFunPlaneCone::Cone() const {
  const MbSurface* s = sideMark == '+' ? owner->GetSurfaceTwo() : owner->GetSurfaceOne();
  return s != nullptr && s->IsA() == gt_ConeSurface ? static_cast<const MbConeSurface*>(s) : nullptr;
}

// The spine runs at distance r from the cone along its normal, so the normal at the projected
// point gives the contact direction. Results are written at the very end, which lets
// CalculateSection fall back on the direction its record already holds.
bool PsBlendedEdgeFunPlaneCone::ConeDirection(double t, MbVector3D& dir, MbVector3D& dirDer) const {
  const MbConeSurface* cone = Cone();
  const MbCurve3D* spine = owner->GetSpine();
  if (cone == nullptr || spine == nullptr) return false;
  if (coneProjector == nullptr) coneProjector = CreateSurfacePrj(cone, 0.0);
  if (coneProjector == nullptr) return false;
  MbCartPoint3D p;
  spine->_PointOn(t, p);
  MbCartPoint uv(0.0, 0.0);
  if (!coneProjector->Project(p, uv) || !std::isfinite(uv.x) || !std::isfinite(uv.y)) return false;
  MbVector3D su, n, nu, tangent;
  cone->_DeriveU(uv.x, uv.y, su);
  cone->_Normal(uv.x, uv.y, n);
  cone->_NormalU(uv.x, uv.y, nu);
  const double r = sideMark == '+' ? owner->GetRadiusTwo() : owner->GetRadiusOne();
  // The u derivative of the cone offset by r, the surface the spine lies on.
  const MbVector3D q = su + nu * r;
  spine->_FirstDer(t, tangent);
  const double qq = q * q;
  if (!(qq > 0.0)) return false;
  // The rate of u along the spine. The normal doesn't change along a generator, so nu times this
  // rate is its whole derivative.
  const double s = (tangent * q) / qq;
  MbVector3D d = n, dd = nu * s;
  // With a positive radius the spine lies on the side the normal points to, so the way back to the
  // cone is against the normal.
  if (r > 0.0) {
    d = -d;
    dd = -dd;
  }
  if (!Finite(d) || !Finite(dd) || d.Length() < 0.5) return false;
  dir = d;
  dirDer = dd;
  return true;
}

void PsBlendedEdgeFunPlaneCone::CalculateSection(double t, Record& record) const {
  MbVector3D d, dd;
  if (ConeDirection(t, d, dd)) {
    record.cone = d;
    record.coneDer = dd;
    record.hasCone = true;
  } else if (!record.hasCone) {
    return;
  }
  const MbCurve3D* spine = owner->GetSpine();
  MbVector3D tangent, tangentDer;
  spine->_FirstDer(t, tangent);
  spine->_SecondDer(t, tangentDer);
  // Tells which half of the edge's range t is in: over 0 to 2 pi, t = 1 gives true and t = 4 gives
  // false.
  const bool rising = t < 0.5 * (owner->GetUMin() + owner->GetUMax());
  if (PlaneFirst())
    detail::SectionFromContacts(planeDir, MbVector3D(), record.cone, record.coneDer, tangent, tangentDer,
                                rising, record.section);
  else
    detail::SectionFromContacts(record.cone, record.coneDer, planeDir, MbVector3D(), tangent, tangentDer,
                                rising, record.section);
  // The key Select compares. The early return above skips it, so a failed calculation shows up as
  // a parameter that still differs from t.
  record.section.parameter = t;
}

// A caller that advances by kStep finds its section in next, which saves a projection. The negated
// test below counts a NaN parameter as a miss.
bool PsBlendedEdgeFunPlaneCone::Select(double t) const {
  if (owner == nullptr || sideMark == '?' || !std::isfinite(t)) return false;
  if (std::fabs(next.section.parameter - t) < Math3D::constDoubleRegion)
    current = next;
  else if (!(std::fabs(current.section.parameter - t) <= Math3D::constDoubleRegion))
    CalculateSection(t, current);
  return !current.section.IsEmpty() && std::fabs(current.section.parameter - t) <= Math3D::constDoubleRegion;
}

void PsBlendedEdgeFunPlaneCone::HermiteDer(int order, double t, MbVector3D* a, MbVector3D* b,
                                           double* angle) const {
  if (!Select(t)) return;
  // Measured from the stored parameter, not from t, so that h matches the two sections used.
  const double target = current.section.parameter + kStep;
  if (!(std::fabs(next.section.parameter - target) <= Math3D::constDoubleRegion))
    CalculateSection(target, next);
  if (!(std::fabs(next.section.parameter - target) <= Math3D::constDoubleRegion)) return;
  const BlendFunHeptaVector& s0 = current.section;
  const BlendFunHeptaVector& s1 = next.section;
  const double h = s1.parameter - s0.parameter;
  // Check with y = t^2 and h = 1: values 0 and 1, slopes 0 and 2 give -4 + 6 = 2 here and 12 - 12
  // = 0 in third.
  const auto second = [h](auto y0, auto d0, auto y1, auto d1) {
    return d0 * (-4.0 / h) - d1 * (2.0 / h) + (y1 - y0) * (6.0 / (h * h));
  };
  const auto third = [h](auto y0, auto d0, auto y1, auto d1) {
    return (d0 + d1) * (6.0 / (h * h)) - (y1 - y0) * (12.0 / (h * h * h));
  };
  // With the plane first, a is the constant planeDir and its derivatives are zero; b and the angle
  // still vary.
  const bool coneFirst = !PlaneFirst();
  if (order == 2) {
    if (a != nullptr) *a = coneFirst ? second(s0.dirA, s0.dirADer, s1.dirA, s1.dirADer) : MbVector3D();
    if (b != nullptr) *b = second(s0.dirB, s0.dirBDer, s1.dirB, s1.dirBDer);
    if (angle != nullptr) *angle = second(s0.angle, s0.angleDer, s1.angle, s1.angleDer);
  } else {
    if (a != nullptr) *a = coneFirst ? third(s0.dirA, s0.dirADer, s1.dirA, s1.dirADer) : MbVector3D();
    if (b != nullptr) *b = third(s0.dirB, s0.dirBDer, s1.dirB, s1.dirBDer);
    if (angle != nullptr) *angle = third(s0.angle, s0.angleDer, s1.angle, s1.angleDer);
  }
}

void PsBlendedEdgeFunPlaneCone::DropProjector() {
  delete coneProjector;
  coneProjector = nullptr;
}

namespace detail {

// The caller owns the result; null means that Init refused the edge.
PsBlendedEdgeFun* CreatePlaneConeFun(MbBlendedEdge& edge) {
  auto* fun = new PsBlendedEdgeFunPlaneCone();
  if (fun->Init(edge)) return fun;
  delete fun;
  return nullptr;
}

} // namespace detail

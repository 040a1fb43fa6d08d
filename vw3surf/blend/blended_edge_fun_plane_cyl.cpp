/*
 * Evaluates in closed form the section directions, the angle and their derivatives up to order
 * three for a plane and cylinder blend along an ellipse. Init reduces the geometry to three
 * vectors and a factor: the cylinder contact direction is axisXDir cos t + axisYDir sin t, and the
 * angle's cosine is planeFactor times cos t or sin t. Derivative combines these, while AngleAt and
 * DirAt cache results for the last t and ZeroWidth takes over where the angle's sine vanishes. The
 * spine also stores its last cosine and sine, so const queries change state in both objects.
 */
#include "vw3surf/blend/blended_edge_fun_plane_cyl.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/detail/section_jet.h"
#include "vw3surf/blend/detail/section_rule.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"

namespace {

// 2^-52: the key of both caches, as of the spine's cosine and sine.
constexpr double kCacheKey = 2.220446049250313e-16;

// The part of v in the plane of x and y (unit and orthogonal).
MbVector3D InPlane(const MbVector3D& v, const MbVector3D& x, const MbVector3D& y) {
  return x * (v * x) + y * (v * y);
}

} // namespace

// Works in locals until the last test has passed, so a refused edge leaves the members as they
// were.
bool PsBlendedEdgeFunPlaneCyl::Init(MbBlendedEdge& edge) {
  const MbCurve3D* curve = edge.GetSpine();
  const MbSurface* s1 = edge.GetSurfaceOne();
  const MbSurface* s2 = edge.GetSurfaceTwo();
  if (curve == nullptr || s1 == nullptr || s2 == nullptr || curve->IsA() != gt_Ellipse3D) return false;
  const bool planeIsOne = s1->IsA() == gt_Plane && s2->IsA() == gt_CylinderSurface;
  const bool planeIsTwo = s2->IsA() == gt_Plane && s1->IsA() == gt_CylinderSurface;
  if (!planeIsOne && !planeIsTwo) return false;
  const auto& plane = static_cast<const MbPlane&>(planeIsOne ? *s1 : *s2);
  const auto& cylinder = static_cast<const MbCylinderSurface&>(planeIsOne ? *s2 : *s1);
  if (cylinder.CheckType() != 'N') return false;
  const auto* ellipse = static_cast<const MbEllipse3D*>(curve);
  const double planeRadius = planeIsOne ? edge.GetRadiusOne() : edge.GetRadiusTwo();
  const double cylRadius = planeIsOne ? edge.GetRadiusTwo() : edge.GetRadiusOne();

  const MbPlacement3D& cylPlace = cylinder.GetPlacement();
  // True when the contact direction points from the spine towards the cylinder's axis. For a
  // positive height and a right-handed placement this is just cylRadius > 0; a negative height or
  // a left-handed placement each reverses it, and both together cancel.
  const bool f = (cylRadius > 0.0) != ((cylinder.GetHeight() > 0.0) == cylPlace.IsLeft());
  const MbPlacement3D& spinePlace = ellipse->GetPlacement();
  // Seen along the cylinder's axis the spine ellipse is a circle, so its axes, projected and
  // brought to unit length, can carry the contact direction with plain cos t and sin t.
  MbVector3D px = InPlane(spinePlace.GetAxisX(), cylPlace.GetAxisX(), cylPlace.GetAxisY());
  const double pxLength = px.Length();
  // An X axis parallel to the cylinder's axis projects to nothing and leaves no direction to
  // normalize.
  if (!(pxLength > Math3D::angleRegion)) return false;
  px /= pxLength;
  // At t = 0 and with a positive radiusA the spine point lies along +X from the centre, so an
  // inward direction needs -X. A negative radiusA puts the point on the other side and the sign
  // stays.
  if ((ellipse->radiusA > 0.0) == f) px = -px;
  MbVector3D py = InPlane(spinePlace.GetAxisY(), cylPlace.GetAxisX(), cylPlace.GetAxisY());
  const double pyLength = py.Length();
  if (pyLength != 0.0) py /= pyLength;
  if ((ellipse->radiusB > 0.0) == f) py = -py;

  spine = ellipse;
  planeDir = detail::PlaneContactDir(plane, planeRadius);
  axisXDir = px;
  axisYDir = py;
  // The cosine of the section angle is planeDir . (px cos t + py sin t). Only one term is kept:
  // the cosine term, unless its factor is below angleRegion and the sine factor is larger.
  planeFactor = planeDir * px;
  useSine = false;
  if (std::fabs(planeFactor) < Math3D::angleRegion) {
    const double k2 = planeDir * py;
    if (std::fabs(planeFactor) < std::fabs(k2)) {
      useSine = true;
      planeFactor = k2;
    }
  }
  // Fixed here from the sense flag; later evaluations use this stored order and don't ask the edge
  // again.
  planeFirst = planeIsOne != edge.IsSense();
  Invalidate();
  return true;
}

// Takes only the spine from the new owner. The directions, planeFactor and planeFirst are copied
// from this solver, so the owner has to have the same geometry and sense.
PsBlendedEdgeFun* PsBlendedEdgeFunPlaneCyl::Duplicate(MbBlendedEdge& owner) const {
  const MbCurve3D* curve = owner.GetSpine();
  if (curve == nullptr || curve->IsA() != gt_Ellipse3D) return nullptr;
  auto* copy = new PsBlendedEdgeFunPlaneCyl(*this);
  copy->spine = static_cast<const MbEllipse3D*>(curve);
  return copy;
}

// The caches are keyed by t alone, so they have to go when the vectors turn. planeFactor stays: it
// is a dot product, which rigid motions preserve.
void PsBlendedEdgeFunPlaneCyl::Transform(const MbMatrix3D& matrix) {
  Invalidate();
  planeDir.Transform(matrix);
  axisXDir.Transform(matrix);
  axisYDir.Transform(matrix);
}

// A shift changes neither the directions nor the angles, so the caches stay valid too.
void PsBlendedEdgeFunPlaneCyl::Move(const MbVector3D&) {}

bool PsBlendedEdgeFunPlaneCyl::Scale(double sx, double sy, double sz) {
  Invalidate();
  for (MbVector3D* v : {&planeDir, &axisXDir, &axisYDir}) {
    v->x *= sx;
    v->y *= sy;
    v->z *= sz;
  }
  return false;
}

void PsBlendedEdgeFunPlaneCyl::Rotate(const MbAxis3D& axis, double angle) {
  Invalidate();
  planeDir.Rotate(axis, angle);
  axisXDir.Rotate(axis, angle);
  axisYDir.Rotate(axis, angle);
}

void PsBlendedEdgeFunPlaneCyl::GetFun(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  // With the spine's cosine and the angle cache at t nothing below calls out: that case is
  // written apart from the others (Cold), so that it needs no frame of its own.
  if (Warm(t))
    Derivative<0, true>(t, a, b, angle);
  else
    Cold<0>(t, a, b, angle);
}

void PsBlendedEdgeFunPlaneCyl::FirstDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  // With the spine's cosine and the angle cache at t nothing below calls out: that case is
  // written apart from the others (Cold), so that it needs no frame of its own.
  if (Warm(t))
    Derivative<1, true>(t, a, b, angle);
  else
    Cold<1>(t, a, b, angle);
}

void PsBlendedEdgeFunPlaneCyl::SecondDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  Derivative<2, false>(t, a, b, angle);
}

void PsBlendedEdgeFunPlaneCyl::ThirdDer(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  Derivative<3, false>(t, a, b, angle);
}

// The angle is greatest where its cosine is least, at -|planeFactor|. That happens at pi for a
// positive cosine factor and at -pi/2 for a positive sine factor, half a turn further on for
// negative ones.
double PsBlendedEdgeFunPlaneCyl::GetMaxAngle(double t1, double t2) const {
  double m0 = useSine ? -Math::PI / 2.0 : -Math::PI;
  if (planeFactor < 0.0) m0 += Math::PI;
  // The first such parameter at or after t1. With a cosine factor of 0.5, t1 = 0 and t2 = 4, m is
  // pi, inside the range, so x = -0.5 and the angle is 2 pi/3. With t2 = 2 it lies outside, and
  // the end value 0.5 cos 2 = -0.208 gives about 1.78.
  const double m = m0 - 2.0 * Math::PI * std::floor((m0 - t1) / (2.0 * Math::PI));
  const double x =
      m < t2 ? -std::fabs(planeFactor) : std::min(planeFactor * G(0, t1), planeFactor * G(0, t2));
  // Rounding can carry x just past 1 in size, where acos would return NaN.
  if (std::fabs(x) >= 1.0) return x > 0.0 ? 0.0 : Math::PI;
  return std::acos(x);
}

// A nonzero side asks for the first contact direction, side 0 for the second.
void PsBlendedEdgeFunPlaneCyl::BoundDirection(int side, double t, MbVector3D* dir, MbVector3D* dirDer) const {
  if (dir == nullptr || dirDer == nullptr || spine == nullptr) return;
  if (planeFirst == (side != 0)) {
    *dir = planeDir;
    *dirDer = MbVector3D();
  } else {
    *dir = C(0, t);
    *dirDer = C(1, t);
  }
}

// The helpers below are inline so that the evaluation that uses them most, Derivative, has them
// in its own body.
template <bool warm, bool late>
inline __attribute__((always_inline)) const PsBlendedEdgeFunPlaneCyl::AngleCache&
PsBlendedEdgeFunPlaneCyl::AngleAt(double t, int order, double cs, double sn) const {
  // With warm set, the caller vouches that the cache is already at t. With late set, value[0] is
  // left stale and the caller has to fill it before anyone reads it.
  AngleCache& cache = angleCache;
  if (!warm && !(std::fabs(t - cache.t) <= kCacheKey)) {
    const double x = std::max(-1.0, std::min(1.0, planeFactor * G(0, cs, sn)));
    const double s = std::sqrt(std::max(0.0, 1.0 - x * x));
    cache.t = t;
    cache.cos = x;
    // Zero marks a section whose angle is 0 or pi within tolerance; callers test for it before
    // dividing by the sine.
    cache.invSin = s >= Math3D::constDoubleRegion ? 1.0 / s : 0.0;
    cache.order = 0;
    if (!late) cache.value[0] = std::acos(x);
  }
  if (order > cache.order) {
    // The third derivative of the cosine is left at 0, so this cache serves orders up to 2; Higher
    // works out order 3 itself.
    double x[4] = {cache.cos, planeFactor * G(1, cs, sn), planeFactor * G(2, cs, sn), 0.0};
    detail::AngleDerivatives(x, order, cache.invSin, cache.value);
    cache.order = order;
  }
  return cache;
}

// Fills the derivatives only as far as asked, and a later call at the same t adds the rest. At t =
// 0 the three entries are axisXDir, axisYDir and -axisXDir.
inline __attribute__((always_inline)) const PsBlendedEdgeFunPlaneCyl::DirCache&
PsBlendedEdgeFunPlaneCyl::DirAt(double t, int order, double cs, double sn) const {
  DirCache& cache = dirCache;
  if (!(std::fabs(t - cache.t) <= kCacheKey)) {
    cache.t = t;
    cache.c[0] = axisXDir * cs + axisYDir * sn;
    cache.order = 0;
  }
  if (order >= 1 && cache.order < 1) {
    cache.c[1] = axisYDir * cs - axisXDir * sn;
    cache.order = 1;
  }
  if (order >= 2 && cache.order < 2) {
    cache.c[2] = -cache.c[0];
    cache.order = 2;
  }
  return cache;
}

// Moves the spine's stored cosine and sine to t. The overload below takes a pair already at hand,
// which has to belong to the same t.
inline double PsBlendedEdgeFunPlaneCyl::G(int k, double t) const {
  spine->CalCosSin(t);
  return G(k, spine->lastCos, spine->lastSin);
}

inline double PsBlendedEdgeFunPlaneCyl::G(int k, double c, double s) const {
  // The derivatives of cos t and of sin t, in turn.
  const double cosDer[4] = {c, -s, -c, s};
  const double sinDer[4] = {s, c, -s, -c};
  // The derivatives repeat after four, hence the mask.
  return useSine ? sinDer[k & 3] : cosDer[k & 3];
}

inline MbVector3D PsBlendedEdgeFunPlaneCyl::C(int k, double t) const {
  spine->CalCosSin(t);
  return C(k, t, spine->lastCos, spine->lastSin);
}

// Serves orders 0 to 3; the third derivative of a circular motion is minus the first, so it needs
// no cache entry.
inline MbVector3D PsBlendedEdgeFunPlaneCyl::C(int k, double t, double cs, double sn) const {
  if (k <= 2) return DirAt(t, k, cs, sn).c[k];
  return -DirAt(t, 1, cs, sn).c[1];
}

// A zero-width section is refused here because the warm path has no branch for it. The angle
// itself is ready whenever the cache matches, since both exits of the late evaluation in
// Derivative fill it.
inline bool PsBlendedEdgeFunPlaneCyl::Warm(double t) const {
  return spine != nullptr && !(std::fabs(t - spine->lastT) > kCacheKey) &&
         std::fabs(t - angleCache.t) <= kCacheKey && angleCache.invSin != 0.0;
}

template <int k, bool warm>
inline void PsBlendedEdgeFunPlaneCyl::Derivative(double t, MbVector3D* a, MbVector3D* b,
                                                 double* angle) const {
  // Nothing is written without a spine, and with no output asked for the caches are left alone.
  if (spine == nullptr || (a == nullptr && b == nullptr && angle == nullptr)) return;
  // One cos t and sin t for everything below (the spine keeps them for its last t).
  if (!warm) spine->CalCosSin(t);
  const double cs = spine->lastCos, sn = spine->lastSin;
  if (k > 1) {
    if (a != nullptr) *a = planeFirst ? MbVector3D() : C(k, t, cs, sn);
    if (b == nullptr && angle == nullptr) return;
    // Order 2 is enough even for k = 3, as Higher extends it from there.
    const AngleCache& ac = AngleAt<false, false>(t, 2, cs, sn);
    if (ac.invSin == 0.0)
      ZeroWidth(k, t, cs, sn, b, angle);
    else
      Higher(k, t, cs, sn, ac, b, angle);
    return;
  }
  // The orders asked most often, written out: b = (e2 - x e1) / sin and its derivative, as
  // detail::DirBDerivative has them, the plane's direction constant.
  if (a != nullptr) {
    if (planeFirst)
      *a = k == 0 ? planeDir : MbVector3D();
    else
      *a = DirAt(t, k, cs, sn).c[k];
  }
  if (b == nullptr && angle == nullptr) return;
  if (k == 0 && !warm) {
    // A section at a new t: its angle (a call) taken last, with nothing left to keep across it.
    const bool fresh = !(std::fabs(t - angleCache.t) <= kCacheKey);
    AngleCache& ac = angleCache;
    // This call moves the cache's t, so fresh has to be read before it. If the cache was already
    // at t, value[0] is valid and acos is skipped.
    AngleAt<false, true>(t, 0, cs, sn);
    if (ac.invSin == 0.0) {
      if (fresh) ac.value[0] = std::acos(ac.cos);
      ZeroWidth(k, t, cs, sn, b, angle);
      return;
    }
    if (b != nullptr) {
      const MbVector3D &n = planeDir, &c0 = DirAt(t, 0, cs, sn).c[0];
      *b = planeFirst ? (c0 - n * ac.cos) * ac.invSin : (n - c0 * ac.cos) * ac.invSin;
    }
    if (fresh) ac.value[0] = std::acos(ac.cos);
    if (angle != nullptr) *angle = ac.value[0];
    return;
  }
  // Even a warm cache may hold only the angle itself; for k = 1 this call adds the derivatives.
  const AngleCache& ac = warm ? AngleAt<true, false>(t, k, cs, sn) : AngleAt<false, false>(t, k, cs, sn);
  if (!warm && ac.invSin == 0.0) {
    ZeroWidth(k, t, cs, sn, b, angle);
    return;
  }
  if (angle != nullptr) *angle = ac.value[k];
  if (b == nullptr) return;
  const DirCache& dc = DirAt(t, k, cs, sn);
  const double x0 = ac.cos, w = ac.invSin;
  const MbVector3D &n = planeDir, &c0 = dc.c[0];
  if (k == 0) {
    *b = planeFirst ? (c0 - n * x0) * w : (n - c0 * x0) * w;
    return;
  }
  // u0 = e2 - x e1, u1 = e2' - x e1' - x' e1, b' = u1 / sin - u0 x angle' / sin^2.
  const double x1 = planeFactor * G(1, cs, sn), f = x0 * ac.value[1] * w * w;
  const MbVector3D &c1 = dc.c[1], zero;
  if (planeFirst)
    *b = (c1 - zero * x0 - n * x1) * w - (c0 - n * x0) * f;
  else
    *b = (zero - c1 * x0 - c0 * x1) * w - (n - c0 * x0) * f;
}

template <int k>
void PsBlendedEdgeFunPlaneCyl::Cold(double t, MbVector3D* a, MbVector3D* b, double* angle) const {
  Derivative<k, false>(t, a, b, angle);
}

// Here the contact directions are parallel or opposite and dividing by the sine is impossible, so
// the spine's tangent and its derivative help to settle the section. Orders 2 and 3 are given as
// zero.
void PsBlendedEdgeFunPlaneCyl::ZeroWidth(int k, double t, double cs, double sn, MbVector3D* b,
                                         double* angle) const {
  // No plane of its own: the zero-width rule for values and first derivatives.
  if (k <= 1) {
    const MbVector3D c0 = C(0, t, cs, sn), c1 = C(1, t, cs, sn);
    MbVector3D tangent, tangentDer;
    spine->_FirstDer(t, tangent);
    spine->_SecondDer(t, tangentDer);
    BlendFunHeptaVector section;
    const double middle = 0.5 * (spine->GetTMin() + spine->GetTMax());
    if (planeFirst)
      detail::SectionFromContacts(planeDir, MbVector3D(), c0, c1, tangent, tangentDer, t < middle, section);
    else
      detail::SectionFromContacts(c0, c1, planeDir, MbVector3D(), tangent, tangentDer, t < middle, section);
    if (b != nullptr) *b = k == 0 ? section.dirB : section.dirBDer;
    if (angle != nullptr) *angle = k == 0 ? section.angle : section.angleDer;
  } else {
    if (b != nullptr) *b = MbVector3D();
    if (angle != nullptr) *angle = 0.0;
  }
}

// Needs a cache filled to order 2 with a nonzero invSin, which Derivative sees to. With a cosine
// factor of 0.5 at t = 0 and k = 3, x becomes 0.5, 0, -0.5, 0.
void PsBlendedEdgeFunPlaneCyl::Higher(int k, double t, double cs, double sn, const AngleCache& ac,
                                      MbVector3D* b, double* angle) const {
  double x[4] = {ac.cos, 0.0, 0.0, 0.0};
  double phi[4] = {ac.value[0], ac.value[1], ac.value[2], 0.0};
  for (int i = 1; i <= k; ++i) x[i] = planeFactor * G(i, cs, sn);
  // Worked out in the local copy, so the shared cache keeps its own order and values.
  if (k == 3) detail::AngleDerivatives(x, 3, ac.invSin, phi);
  if (angle != nullptr) *angle = phi[k];
  if (b == nullptr) return;
  MbVector3D plane[4] = {planeDir, MbVector3D(), MbVector3D(), MbVector3D()};
  MbVector3D cyl[4];
  for (int i = 0; i <= k; ++i) cyl[i] = C(i, t, cs, sn);
  *b = planeFirst ? detail::DirBDerivative(k, plane, cyl, x, phi, ac.invSin)
                  : detail::DirBDerivative(k, cyl, plane, x, phi, ac.invSin);
}

// Has to follow each change of planeDir, axisXDir, axisYDir or planeFactor; otherwise a query at
// the last t would return results of the old geometry.
void PsBlendedEdgeFunPlaneCyl::Invalidate() {
  angleCache = AngleCache();
  dirCache = DirCache();
}

namespace detail {

// The caller owns the solver; null means the edge isn't one that Init accepts.
PsBlendedEdgeFun* CreatePlaneCylFun(MbBlendedEdge& edge) {
  auto* fun = new PsBlendedEdgeFunPlaneCyl();
  if (fun->Init(edge)) return fun;
  delete fun;
  return nullptr;
}

} // namespace detail

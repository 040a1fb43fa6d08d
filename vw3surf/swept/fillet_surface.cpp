// The fillet surface: construction, the cross-section and its cache, evaluation, normals, steps,
// transformations, the middle curve, the spline form, the cross-section curve, the offset, the
// touching shortcut, the queries of simple fillets, carrier changes, the record and the factory.
#include "vw3surf/swept/fillet_surface.h"

#include <algorithm>
#include <cmath>

#include "core/containers/array2.h"
#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/detail/finite3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/curve2d/curve2d_newton.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// The cache's empty markers: after construction (and for the basis after a u-only fill), and
// after Refresh.
constexpr double kNotFilled = -999.0;
// Like kNotFilled it lies far beyond kCacheReach of the parameters in use, so the next
// CalculateCurves misses on u and reads the contact curves again.
constexpr double kRefreshed = -1e300;
// Parameters within this distance hit the cache.
constexpr double kCacheReach = 1e-10;
// Distances equal within this are equal.
constexpr double kEqualReach = 1e-10;
// The least weight of a middle control point.
constexpr double kLeastWeight = 3.141592653589793e-8;
// An opening angle below this is not carried onto v.
constexpr double kLeastAngle = 1.2566370614359173e-6;
// The share of the mean radius below which the offset of the two normals counts as none.
constexpr double kLeastOffset = 1e-10;
// Handed to CrtIntrpltnPr each time a contact curve, or a trimmed piece of one, is sampled for
// interpolation parameters.
constexpr int kInterpolationRounds = 3;
// Also keeps the divisor n - 1 in CalculateCurve at 3 or more.
constexpr int kLeastBezierPoints = 4;
// A Bezier middle curve gets one point per this many average deviation steps of the contact
// curves.
constexpr double kBezierStepFactor = 3.0;
// Weingarten's terms are taken while below this many times the metric.
constexpr double kNormalTermBound = 1000.0;
// The cross-section has shrunk when its v derivative is below 1e-10 of its u derivative.
constexpr double kShrunkShare = 1e-10;
// The most sample points of a Bezier middle curve: a stored range may be any length.
constexpr int kMostBezierPoints = 100000;

MbVector3D Zero() { return MbVector3D(0.0, 0.0, 0.0); }

MbVector3D Vec(const MbCartPoint3D& p) { return MbVector3D(p); }

MbCartPoint3D AsPoint(const MbVector3D& v) { return MbCartPoint3D(v.x, v.y, v.z); }

// A test by coordinate, not by distance: points may be up to sqrt(3) eps apart and still coincide.
// The comparison is strict, and a NaN coordinate makes it false.
bool Coincide(const MbCartPoint3D& a, const MbCartPoint3D& b, double eps) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// A zero vector comes back unchanged instead of dividing by zero, so callers may get a result of
// length 0 as well as 1.
MbVector3D Unit(const MbVector3D& v) {
  const double len = v.Length();
  return len != 0.0 ? v / len : v;
}

// d less its component along the unit of q.
MbVector3D Without(const MbVector3D& d, const MbVector3D& q) {
  // q need not be unit. For a zero q the unit is zero too and d is returned whole.
  const MbVector3D e = Unit(q);
  return d - e * (d * e);
}

// The interpolation parameters of c mapped onto [t1, t2]; false when it gives fewer than two.
bool InterpolationList(const MbCurve3D& c, double t1, double t2, SArray<double>& list) {
  // Only the parameters are wanted; the points and the closed flag that CrtIntrpltnPr also fills
  // are dropped. Mapping onto [t1, t2] puts the lists of both contact curves on one scale, so that
  // CreateStepParams can merge them.
  SArray<MbCartPoint3D> points;
  bool closed = false;
  CrtIntrpltnPr(kInterpolationRounds, Math::LengthEps, c, points, list, closed);
  if (list.Count() < 2) return false;
  SetLimitParam(list, t1, t2);
  return true;
}

// A copy of c that is IsSame with it: a weighted spline copied as one (its Duplicate drops the
// weights, and so would not be the same curve).
MbCurve3D* SameCopy(const MbCurve3D& c) {
  if (c.IsA() == gt_CubicSpline4D) return new MbCubicSpline4D(static_cast<const MbCubicSpline4D&>(c));
  return c.Duplicate();
}

// c held on a new reparametrised curve onto [t1, t2] when its range differs by more than
// Math3D::paramRegion at either end; c itself otherwise.
MbCurve3D* OntoRange(MbCurve3D* c, double t1, double t2) {
  // The result may be a new curve that nobody holds yet, so the caller has to pass it to
  // HoldMiddle or StoredOrEmpty.
  if (std::fabs(c->GetTMin() - t1) > Math3D::paramRegion ||
      std::fabs(c->GetTMax() - t2) > Math3D::paramRegion)
    return new MbReparamCurve3D(*c, t1, t2);
  return c;
}

// The middle curve made, when every point it was made through is within the stored magnitude
// (stored); otherwise it would not read back (the curves' readers refuse such points as damage)
// and the fillet written would read as another: it is deleted, and the empty curve such a reader
// leaves is given instead, which writes and reads back as itself.
MbCurve3D* StoredOrEmpty(MbCurve3D* made, const bool& stored) {
  // stored is taken by reference for a reason: callers write StoredOrEmpty(segment(), stored), and
  // segment() may clear the flag while the arguments are evaluated. The reference is read here,
  // after that; a copy could have been taken before it.
  if (made == nullptr || stored) return made;
  // A curve just made has use count 0, so it is counted once before Release takes that count away
  // and frees it.
  ++made->useCount;
  made->Release();
  return new MbCubicSpline3D();
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbFilletSurface::MbFilletSurface(MbSurfaceCurve& first, MbSurfaceCurve& second, double d1, double d2)
    : MbSmoothSurface(first, second), middle(nullptr), dist1(0.0), dist2(0.0), radius(0.0), equal(true),
      cu(kNotFilled), cv(kNotFilled), w(1.0), cosine(1.0), qUnit(), b(), bd(), W(0.0), Wd(0.0) {
  // The distances come first: CalculateCurve places its points through Section, which reads dist1,
  // dist2, radius and equal. It does not read middle, which is still null here.
  TakeDistances(d1, d2);
  HoldMiddle(CalculateCurve());
}

// Differs from the constructor above only in the order of the arguments.
MbFilletSurface::MbFilletSurface(MbSurfaceCurve& first, double d1, MbSurfaceCurve& second, double d2)
    : MbFilletSurface(first, second, d1, d2) {}

// The middle curve is given, not computed. When its range already agrees with [umin, umax] the
// surface holds m itself and shares it with the caller; otherwise it holds a reparametrised curve
// built on m.
MbFilletSurface::MbFilletSurface(MbSurface& surface1, MbCurve2D& c1, MbSurface& surface2, MbCurve2D& c2,
                                 MbCurve3D& m, double d1, double d2)
    : MbSmoothSurface(surface1, c1, surface2, c2), middle(nullptr), dist1(0.0), dist2(0.0), radius(0.0),
      equal(true), cu(kNotFilled), cv(kNotFilled), w(1.0), cosine(1.0), qUnit(), b(), bd(), W(0.0), Wd(0.0) {
  TakeDistances(d1, d2);
  HoldMiddle(OntoRange(&m, umin, umax));
}

// The evaluation cache is not copied but starts empty, so the copy fills it from its own curves.
// The middle curve goes through SameCopy to keep the copy IsSame with the other, weights included.
MbFilletSurface::MbFilletSurface(const MbFilletSurface& other)
    : MbSmoothSurface(other), middle(nullptr), dist1(other.dist1), dist2(other.dist2), radius(other.radius),
      equal(other.equal), cu(kNotFilled), cv(kNotFilled), w(1.0), cosine(1.0), qUnit(), b(), bd(), W(0.0),
      Wd(0.0) {
  if (other.middle != nullptr) HoldMiddle(SameCopy(*other.middle));
}

// Leaves middle null and the distances zero; Read fills them in.
MbFilletSurface::MbFilletSurface(TapeInit tag)
    : MbSmoothSurface(tag), middle(nullptr), dist1(0.0), dist2(0.0), radius(0.0), equal(true), cu(kNotFilled),
      cv(kNotFilled), w(1.0), cosine(1.0), qUnit(), b(), bd(), W(0.0), Wd(0.0) {}

MbFilletSurface::~MbFilletSurface() {
  if (middle != nullptr) middle->Release();
  middle = nullptr;
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbFilletSurface::IsA() const { return gt_FilletSurface; }

MbFilletSurface* MbFilletSurface::Duplicate() const { return new MbFilletSurface(*this); }

// Two fillets without a middle curve can be the same, one with and one without cannot. The
// distances are compared with their signs, so 2 and -2 differ although both give radius 2.
bool MbFilletSurface::IsSame(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbFilletSurface& o = static_cast<const MbFilletSurface&>(other);
  if ((middle == nullptr) != (o.middle == nullptr)) return false;
  if (middle != nullptr && !middle->IsSame(*o.middle)) return false;
  return curve1->IsSame(*o.curve1) && curve2->IsSame(*o.curve2) &&
         std::fabs(dist1 - o.dist1) < Math3D::lengthEpsilon &&
         std::fabs(dist2 - o.dist2) < Math3D::lengthEpsilon;
}

// Leaves the distances out and needs a middle curve on both sides: a fillet without one is not
// even equal to itself.
bool MbFilletSurface::IsEqual(const GeometricItem& other) const {
  if (other.IsA() != IsA()) return false;
  const MbFilletSurface& o = static_cast<const MbFilletSurface&>(other);
  if (middle == nullptr || o.middle == nullptr || !middle->IsEqual(*o.middle)) return false;
  return curve1->IsEqual(*o.curve1) && curve2->IsEqual(*o.curve2);
}

bool MbFilletSurface::SetEqual(const GeometricItem& other) {
  if (!IsEqual(other)) return false;
  const MbFilletSurface& o = static_cast<const MbFilletSurface&>(other);
  // The base takes over the other's data first. The middle curve is then changed in place where
  // its SetEqual allows it and replaced by a copy otherwise; it is skipped when both fillets hold
  // the same object.
  Init(o);
  if (middle != o.middle && !middle->SetEqual(*o.middle)) HoldMiddle(SameCopy(*o.middle));
  TakeDistances(o.dist1, o.dist2);
  Refresh();
  return true;
}

// The curves are transformed in place, the distances as lengths. For a matrix that reports
// IsInvert both distances change sign: the support normals are cross products of derivatives,
// which a mirroring map turns to the other side, and only the product of normal and distance
// places the section.
void MbFilletSurface::Transform(const MbMatrix3D& matrix) {
  if (middle != nullptr) middle->Transform(matrix);
  curve1->Transform(matrix);
  curve2->Transform(matrix);
  double d1 = dist1, d2 = dist2;
  matrix.TransformLength(d1, 1);
  matrix.TransformLength(d2, 1);
  if (matrix.IsInvert()) {
    d1 = -d1;
    d2 = -d2;
  }
  TakeDistances(d1, d2);
  Refresh();
}

// A shift leaves normals, weight and distances alone, so the box is moved along rather than reset
// through Refresh. The cache must still be emptied because it holds the contact and middle points
// at their old place.
void MbFilletSurface::Move(const MbVector3D& shift) {
  if (middle != nullptr) middle->Move(shift);
  curve1->Move(shift);
  curve2->Move(shift);
  cu = cv = kRefreshed;
  detail::MoveGabarit(gabarit, shift);
}

// Distances are lengths along the normals and turn with them, so only the curves change.
void MbFilletSurface::Rotate(const MbAxis3D& axis, double a) {
  if (middle != nullptr) middle->Rotate(axis, a);
  curve1->Rotate(axis, a);
  curve2->Rotate(axis, a);
  Refresh();
}

// Needed after every change to the contact curves, the middle curve or the distances. Without it
// an evaluation at the u used last would answer from the old points and weight.
void MbFilletSurface::Refresh() {
  MbSurface::Refresh();
  cu = cv = kRefreshed;
}

// ---- the surface's answers ------------------------------------------------------------------

bool MbFilletSurface::Scale(double sx, double sy, double sz, double&, double&) {
  if (middle != nullptr) {
    // The range is read before scaling so that SynchronizeParam can bring the scaled curve back to
    // it. That call works on a local pointer: if it puts another curve there, HoldMiddle makes the
    // exchange and keeps the use counts right.
    const double t1 = middle->GetTMin(), t2 = middle->GetTMax();
    double factor = 1.0;
    middle->Scale(sx, sy, sz, factor);
    MbCurve3D* c = middle;
    SynchronizeParam(t1, t2, c);
    if (c != middle) HoldMiddle(c);
  }
  TakeDistances(dist1 * sx, dist2 * sx);
  Refresh();
  return false;
}

void MbFilletSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // Corrects u and v in the caller's variables and fills the cache. On the borders the contact
  // points are returned as they are, so the fillet meets its supports without rounding from the
  // blend. Between them the point is a rational quadratic: with p1 = (1, 0), pm = (1, 1), p2 = (0,
  // 1), w = 0.7071 and v = 0.5, x is (0.25 + 0.3536) / 0.8536 = 0.7071, on the unit circle.
  CalculateCurves(u, v, false);
  if (std::fabs(v - vmin) < Math3D::paramEpsilon)
    p = p1;
  else if (std::fabs(v - vmax) < Math3D::paramEpsilon)
    p = p2;
  else if (Coincide(p1, p2, Math3D::metricRegion))
    p = pm;
  else
    p = AsPoint(Blend(b, 0, u) / W);
}

void MbFilletSurface::DeriveU(double& u, double& v, MbVector3D& d) const {
  // On the borders the answer is the contact curve's own derivative, already in the cache.
  CalculateCurves(u, v, false);
  if (std::fabs(v - vmin) < Math3D::paramEpsilon) {
    d = d1u;
    return;
  }
  if (std::fabs(v - vmax) < Math3D::paramEpsilon) {
    d = d2u;
    return;
  }
  // The blend is repeated with the derivatives of the three curves in place of their points, the
  // weight w being held fixed along u.
  d = Blend(b, 1, u) / W;
  // Takes away the part along n1 dist1 + n2 dist2. qUnit is zero when that sum is too short to
  // have a direction, and then nothing is removed.
  d -= qUnit * (d * qUnit);
}

void MbFilletSurface::DeriveV(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  // With both contacts in one point the section has no extent, and v moves nothing.
  if (p1 == p2) {
    d = Zero();
    return;
  }
  double c[3];
  // The quotient rule on b[i] / W. At v = 0 this gives -2w, 2w and 0, so the derivative is 2w (pm
  // - p1), pointing from the first contact to the middle control point.
  for (int i = 0; i < 3; ++i) c[i] = (bd[i] * W - b[i] * Wd) / (W * W);
  d = Blend(c, 0, u);
  // On a border the derivative has to lie in the support's tangent plane, so what rounding or the
  // middle point leaves along the support's normal is removed.
  if (std::fabs(v - vmin) < Math3D::paramEpsilon)
    d = Without(d, n1);
  else if (std::fabs(v - vmax) < Math3D::paramEpsilon)
    d = Without(d, n2);
}

void MbFilletSurface::DeriveUU(double& u, double& v, MbVector3D& d) const {
  // On the borders the second derivative comes from the contact curve itself, as the point and
  // first derivative do, so the border values belong to one curve.
  CalculateCurves(u, v, false);
  if (std::fabs(v - vmin) < Math3D::paramEpsilon)
    curve1->_SecondDer(u, d);
  else if (std::fabs(v - vmax) < Math3D::paramEpsilon)
    curve2->_SecondDer(u, d);
  else
    d = Blend(b, 2, u) / W;
}

void MbFilletSurface::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  // The second derivatives of the three basis functions, and W2 their sum; they do not depend on
  // v. For w = 1 the denominator W is 1 and both Wd and W2 vanish, so the formula reduces to a
  // plain parabola with coefficients 2, -4, 2.
  const double b2[3] = {2.0, -4.0 * w, 2.0};
  const double W2 = 4.0 - 4.0 * w;
  double c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = (b2[i] * W * W - 2.0 * bd[i] * Wd * W - b[i] * W2 * W + 2.0 * b[i] * Wd * Wd) / (W * W * W);
  d = Blend(c, 0, u);
}

void MbFilletSurface::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  // The v derivative of Blend(b, 1, u) / W by the quotient rule. Unlike DeriveU, it treats the
  // borders as the inside and removes nothing along qUnit.
  d = Blend(bd, 1, u) / W - Blend(b, 1, u) * (Wd / (W * W));
}

void MbFilletSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  if (std::fabs(v - vmin) < Math3D::paramEpsilon)
    curve1->_ThirdDer(u, d);
  else if (std::fabs(v - vmax) < Math3D::paramEpsilon)
    curve2->_ThirdDer(u, d);
  else
    d = Blend(b, 3, u) / W;
}

void MbFilletSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  // DeriveUV with the second derivatives of the three curves in place of the first.
  d = Blend(bd, 2, u) / W - Blend(b, 2, u) * (Wd / (W * W));
}

void MbFilletSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  const double b2[3] = {2.0, -4.0 * w, 2.0};
  const double W2 = 4.0 - 4.0 * w;
  // The second v derivative of Blend(b, 1, u) / W, grouped by the derivatives of the basis: b2
  // over W, bd with the first derivative of 1 / W, b with the second.
  d = Blend(b2, 1, u) / W - Blend(bd, 1, u) * (2.0 * Wd / (W * W)) -
      Blend(b, 1, u) * (W2 / (W * W) - 2.0 * Wd * Wd / (W * W * W));
}

void MbFilletSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CalculateCurves(u, v, false);
  const double b2[3] = {2.0, -4.0 * w, 2.0};
  const double W2 = 4.0 - 4.0 * w;
  // The basis and W are quadratic in v, so their third derivatives vanish and only products of
  // lower ones remain. s0, s1 and s2 are the numerator and its first two derivatives.
  const MbVector3D s0 = Blend(b, 0, u), s1 = Blend(bd, 0, u), s2 = Blend(b2, 0, u);
  const double W_2 = W * W, W_3 = W_2 * W, W_4 = W_3 * W;
  d = s2 * (-3.0 * Wd / W_2) + s1 * (6.0 * Wd * Wd / W_3 - 3.0 * W2 / W_2) +
      s0 * (6.0 * Wd * W2 / W_3 - 6.0 * Wd * Wd * Wd / W_4);
}

void MbFilletSurface::Normal(double& u, double& v, MbVector3D& n) const {
  // DeriveU also corrects u and v and fills the cache, so d1u, d2u, n1 and n2 below belong to this
  // u. The order of the calls matters for that.
  MbVector3D su, sv;
  DeriveU(u, v, su);
  DeriveV(u, v, sv);
  MbVector3D nr;
  // Where the section has shrunk to almost nothing, sv gives no direction. The two contact
  // derivatives are crossed instead, in opposite order in the two halves of the u range.
  if (su.Length() * Math3D::paramNear > sv.Length()) {
    nr = u < 0.5 * (umin + umax) ? d1u | d2u : d2u | d1u;
  } else {
    // The opposite case: su has nearly vanished against sv, and the mean of the contact
    // derivatives stands in for it.
    if (su.Length() < Math3D::paramNear * sv.Length()) su = (d1u + d2u) * 0.5;
    nr = su | sv;
  }
  nr = Unit(nr);
  // On a border the support's own normal is returned, so fillet and support agree there; the cross
  // product only decides its sign.
  if (std::fabs(v - vmin) < Math3D::paramEpsilon) {
    n = n1 * nr > 0.0 ? n1 : -n1;
    return;
  }
  if (std::fabs(v - vmax) < Math3D::paramEpsilon) {
    n = n2 * nr > 0.0 ? n2 : -n2;
    return;
  }
  // x stands across both scaled normals, that is, across the plane of the section. Removing the
  // part of nr along it keeps the normal in that plane. With nearly parallel normals x is too
  // short to trust and nr stays as it is.
  const MbVector3D x = (n1 * dist1) | (n2 * dist2);
  if (x.Length() > kLeastAngle * radius) nr = Unit(Without(nr, x));
  n = nr;
}

void MbFilletSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  MbVector3D su, sv, suu, suv, nr;
  DeriveU(u, v, su);
  DeriveV(u, v, sv);
  DeriveUU(u, v, suu);
  DeriveUV(u, v, suv);
  Normal(u, v, nr);
  // E and G are squared lengths and a the second derivative's share along the normal. The result
  // is Weingarten's formula in the form for perpendicular su and sv.
  const double E = su * su, G = sv * sv;
  const double a = suu * nr;
  // Since E and G are squares, the share of 1e-10 means a length ratio of 1e-5. Below it the v
  // term would divide by almost nothing, and only the u term is kept.
  if (kShrunkShare * E > G) {
    d = E != 0.0 ? su * (-a / E) : Zero();
    return;
  }
  const double c = suv * nr;
  // The strict comparisons also fail for E or G equal to zero, so the divisions are reached only
  // with both positive.
  if (std::fabs(a) < kNormalTermBound * E && std::fabs(c) < kNormalTermBound * G)
    d = su * (-a / E) - sv * (c / G);
  else
    d = Zero();
}

void MbFilletSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  MbVector3D su, sv, suv, svv, nr;
  DeriveU(u, v, su);
  DeriveV(u, v, sv);
  DeriveUV(u, v, suv);
  DeriveVV(u, v, svv);
  Normal(u, v, nr);
  const double E = su * su, G = sv * sv;
  // Across a section that has shrunk to a point the normal's change along v has no usable value,
  // so zero is given.
  if (kShrunkShare * E > G) {
    d = Zero();
    return;
  }
  const double a = suv * nr, c = svv * nr;
  if (std::fabs(a) < kNormalTermBound * E && std::fabs(c) < kNormalTermBound * G)
    d = su * (-a / E) - sv * (c / G);
  else
    d = Zero();
}

void MbFilletSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  // PointOn works on copies and leaves the corrected parameters in them. For v outside its range
  // the point continues along the border's tangent: with a range of [0, 1] and v = 1.2, c is 1 and
  // 0.2 times the derivative is added. u gets no such extension.
  double a = u, c = v;
  PointOn(a, c, p);
  if (v < vmin || v > vmax) {
    MbVector3D d;
    DeriveV(a, c, d);
    p += d * (v - c);
  }
}

// The parameters are passed by value, so the correction made inside does not reach the caller. The
// same holds for the other forwarding evaluators below.
void MbFilletSurface::_DeriveU(double u, double v, MbVector3D& d) const { DeriveU(u, v, d); }

void MbFilletSurface::_DeriveV(double u, double v, MbVector3D& d) const { DeriveV(u, v, d); }

void MbFilletSurface::_DeriveUU(double u, double v, MbVector3D& d) const { DeriveUU(u, v, d); }

// Outside the v range _PointOn runs along a straight line, whose second derivative is zero; the
// border's own value would contradict it.
void MbFilletSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  if (v < vmin || v > vmax)
    d = Zero();
  else
    DeriveVV(u, v, d);
}

void MbFilletSurface::_DeriveUV(double u, double v, MbVector3D& d) const { DeriveUV(u, v, d); }

void MbFilletSurface::_DeriveUUU(double u, double v, MbVector3D& d) const { DeriveUUU(u, v, d); }

void MbFilletSurface::_DeriveUUV(double u, double v, MbVector3D& d) const { DeriveUUV(u, v, d); }

// Zero outside the range for the same reason as _DeriveVV: the extension is linear in v.
void MbFilletSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  if (v < vmin || v > vmax)
    d = Zero();
  else
    DeriveUVV(u, v, d);
}

void MbFilletSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  if (v < vmin || v > vmax)
    d = Zero();
  else
    DeriveVVV(u, v, d);
}

void MbFilletSurface::_Normal(double u, double v, MbVector3D& n) const { Normal(u, v, n); }

void MbFilletSurface::_NormalU(double u, double v, MbVector3D& d) const { NormalU(u, v, d); }

void MbFilletSurface::_NormalV(double u, double v, MbVector3D& d) const { NormalV(u, v, d); }

// The finer of the two contact curves decides; the middle curve is not asked.
double MbFilletSurface::StepU(double u, double, double sag) const {
  return std::min(curve1->Step(u, sag), curve2->Step(u, sag));
}

double MbFilletSurface::DeviationStepU(double u, double, double a) const {
  return std::min(curve1->DeviationStep(u, a), curve2->DeviationStep(u, a));
}

double MbFilletSurface::StepV(double u, double v, double sag) const {
  const double span = vmax - vmin;
  const double opening = GetAngle(u, v);
  // A chord over the angle 2h departs from its arc by radius (1 - cos h), which gives h as an
  // angle. With radius 10 and sag 0.1, h = acos(0.99) = 0.1415. A sag of a tenth of the radius or
  // more skips the formula, which also covers radius 0.
  double h = 10.0 * sag >= radius ? 0.5 * span : std::acos(1.0 - sag / radius);
  // Carries the angle onto v: 0.1415 in an opening of 1.5708 is 0.090 of the span. The result is
  // then held between a least share of the span and a quarter of it.
  if (opening > kLeastAngle) h = span / opening * h;
  return std::min(std::max(h, span * Math3D::paramDeltaMin), 0.25 * span);
}

double MbFilletSurface::DeviationStepV(double u, double v, double a) const {
  const double span = vmax - vmin;
  const double opening = GetAngle(u, v);
  // The step is the share of the opening that a makes up: 0.1 of an opening of 1.5708 is 0.064 of
  // the span. The lower limit is applied last and therefore wins over the limit of a third.
  double h = opening > kLeastAngle ? span * a / opening : a;
  h = std::min(h, span / 3.0);
  return std::max(h, Math3D::paramDeltaMin);
}

bool MbFilletSurface::GetBreakInfoU(MbBreakInfo&) const { return false; }

bool MbFilletSurface::GetBreakInfoV(MbBreakInfo&) const { return false; }

double MbFilletSurface::CurvatureV(double, double v) const {
  v = std::min(std::max(v, vmin), vmax);
  // The radius across is taken linearly between the distances, |dist1| at v = 0 and |dist2| at v =
  // 1. With 2 and 4 at v = 0.25 it is 2.5, so the curvature is 0.4.
  const double across = std::fabs(dist2) * v + std::fabs(dist1) * (1.0 - v);
  // Zero distances: as sharp as the other curvatures say a degenerate line is.
  if (!(across > 0.0)) return 1.0 / Math3D::lengthEpsilon;
  return 1.0 / across;
}

// Answers a radius only where one exists: distances of 2 and 4 give 0 here, while GetFilletRadius
// gives their mean 3.
double MbFilletSurface::GetRadius() const {
  return std::fabs(std::fabs(dist1) - std::fabs(dist2)) < kEqualReach ? radius : 0.0;
}

double MbFilletSurface::GetFilletRadius() const { return radius; }

MbSplineSurface* MbFilletSurface::Nurbs(double ua, double ub, double va, double vb, bool) {
  // The spline form is an interpolation in u and exact across: the contact points, the middle
  // points and the weights are sampled at common parameters and become the three rows of the net.
  // The v range is only checked; the rows span the whole section.
  if (middle == nullptr || !ContactCurvesRead()) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, false, va, vb)) return nullptr;
  SArray<double> params;
  if (!SampleParams(ua, ub, params)) return nullptr;
  SArray<MbCartPoint3D> rows[3];
  SArray<double> weights;
  for (unsigned i = 0; i < params.Count(); ++i) {
    double u = params[i], v = vmin;
    // Only the points and the weight are needed, so the basis for v is not computed.
    CalculateCurves(u, v, true);
    // As the opening nears half a turn the weight goes to zero and the middle point moves away
    // without limit; such a section cannot be a row of the net.
    if (w < Math3D::constParamEpsilon) return nullptr;
    rows[0].Add(p1);
    rows[1].Add(pm);
    rows[2].Add(p2);
    weights.Add(w);
  }
  // The outer rows are interpolated without weights, the middle one with w. The shared parameter
  // list is what lets them use one knot vector, that of the middle row; the count check below
  // refuses rows that differ in size.
  MbNurbs3D curves[3];
  if (!curves[0].CreateNURBS4(rows[0], params, false) || !curves[2].CreateNURBS4(rows[2], params, false) ||
      !curves[1].CreateNURBS4(weights, rows[1], params, false))
    return nullptr;
  const unsigned n = curves[1].pointList.Count();
  for (const MbNurbs3D& c : curves)
    if (c.pointList.Count() != n || c.weights.Count() != n) return nullptr;
  Array2<MbCartPoint3D> net(3, n);
  Array2<double> wts(3, n);
  for (unsigned k = 0; k < 3; ++k)
    for (unsigned j = 0; j < n; ++j) {
      net(k, j) = curves[k].pointList[j];
      wts(k, j) = k == 1 ? curves[1].weights[j] : 1.0;
    }
  SArray<double> vKnots;
  for (double t : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) vKnots.Add(t);
  // Order 4 along u and order 3 along v. With the v knots three times 0 and three times 1, a line
  // of constant u is a single rational quadratic arc.
  MbSplineSurface* s = new MbSplineSurface(4, 3, false, false, net, wts, curves[1].knots, vKnots);
  // A degree of zero marks a surface the constructor did not accept. It has no holder yet and is
  // deleted directly.
  if (s->GetUDegree() == 0) {
    delete s;
    return nullptr;
  }
  return s;
}

MbSplineSurface* MbFilletSurface::Nurbs(bool flag) { return Nurbs(umin, umax, vmin, vmax, flag); }

MbSurface* MbFilletSurface::Offset(double distance, bool same) {
  // The section in the middle of the u range decides whether the offset exists. The sign of x * m
  // tells whether the distance makes the arc smaller or larger. With distances 5 and 3 and an
  // offset of 4, the smaller radius becomes -1 in the first case, giving null, and 7 in the
  // second.
  const double u = 0.5 * (umin + umax);
  MbCartPoint3D a, c;
  MbVector3D da, dc;
  curve1->_PointOn(u, a);
  curve2->_PointOn(u, c);
  curve1->_FirstDer(u, da);
  curve2->_FirstDer(u, dc);
  const MbVector3D x = ((da + dc) * 0.5) | (c - a);
  const MbVector3D m = SupportNormal(*curve1, u) * dist1 + SupportNormal(*curve2, u) * dist2;
  double rho = std::min(std::fabs(dist1), std::fabs(dist2));
  rho = x * m > 0.0 ? rho - distance : rho + distance;
  // Written as a negation so that a NaN is refused as well.
  if (!(rho >= Math3D::lengthEpsilon)) return nullptr;
  return MbSurface::Offset(distance, same);
}

MbCurve3D* MbFilletSurface::CurveV(double u, MbCartPoint* range) {
  // Copies take the correction of the parameters. The section is built as one rational quadratic
  // with weights 1, w, 1 over [0, 1], the same arc that PointOn evaluates.
  double a = u, c = vmin;
  CalculateCurves(a, c, true);
  SArray<MbCartPoint3D> points;
  points.Add(p1);
  points.Add(pm);
  points.Add(p2);
  SArray<double> wts, knots;
  for (double t : {1.0, w, 1.0}) wts.Add(t);
  for (double t : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.Add(t);
  MbNurbs3D* arc = new MbNurbs3D();
  // The arc is counted while Trimmed works on it and released afterwards; if Init refuses the
  // data, the arc goes and null is returned.
  ++arc->useCount;
  MbCurve3D* piece = nullptr;
  if (arc->Init(3, false, points, wts, knots, ncf_Circle))
    piece = arc->Trimmed(range != nullptr ? range->x : vmin, range != nullptr ? range->y : vmax, 1);
  arc->Release();
  return piece;
}

int MbFilletSurface::SurfaceTangentNewton(const MbSurface& other, int mode, double accuracy, int iterations,
                                          double& u1, double& v1, double& u2, double& v2, bool ext1,
                                          bool ext2) const {
  // The shortcut is the fillet's own: the other must be a fillet in both modes.
  const MbFilletSurface* fillet = dynamic_cast<const MbFilletSurface*>(&other.GetSurface());
  const bool onBorder = std::fabs(v2 - other.GetVMin()) < Math3D::paramRegion ||
                        std::fabs(v2 - other.GetVMax()) < Math3D::paramRegion;
  if (fillet != nullptr && other.GetSurface().IsA() == gt_FilletSurface &&
      (mode == 1 || (mode == 0 && onBorder))) {
    // The half of the section in which a start point lies selects the contact curve: with v over
    // [0, 1], v1 = 0.7 picks the second one.
    const double h = 0.5 * (vmax - vmin);
    const bool secondHere = v1 >= h, secondThere = v2 >= h;
    const MbSurfaceCurve& here = secondHere ? *curve2 : *curve1;
    const MbSurfaceCurve& there = secondThere ? fillet->GetCurve2() : fillet->GetCurve1();
    const MbSurface& support = here.GetSurface();
    // Each fillet touches its support along its contact curve. Where two such curves cross on a
    // common support, both fillets share the support's tangent plane, so the crossing of the 2D
    // curves is the tangency sought.
    if (&support == &there.GetSurface() || support.IsSame(there.GetSurface())) {
      MbCartPoint uv;
      here.GetCurve()._PointOn(u1, uv);
      double a = u1, c = u2;
      if (CurvesCrossNewton(here.GetCurve(), there.GetCurve(), support.GetUEpsilon(uv.x, uv.y),
                            support.GetVEpsilon(uv.x, uv.y), iterations, a, c, ext1, ext2) == 1) {
        // The caller's parameters are written only after a converged search, so the general method
        // below starts from the values that came in.
        u1 = a;
        u2 = c;
        v1 = secondHere ? vmax : vmin;
        v2 = secondThere ? vmax : vmin;
        return 1;
      }
    }
  }
  return MbSurface::SurfaceTangentNewton(other, mode, accuracy, iterations, u1, v1, u2, v2, ext1, ext2);
}

bool MbFilletSurface::Salient() const {
  // Judged at the middle of the patch alone: the fillet is salient when its normal there does not
  // point toward the centre of the section.
  double u = 0.5 * (umin + umax), v = 0.5 * (vmin + vmax);
  MbCartPoint3D p, centre;
  MbVector3D n;
  PointOn(u, v, p);
  Normal(u, v, n);
  GetCentrePoint(u, centre);
  return (p - centre) * n >= 0.0;
}

bool MbFilletSurface::GetCylinderAxis(MbAxis3D& axis) const {
  // Equal distances and one straight contact curve are enough. The axis runs through the section's
  // centre at umin along the u tangent there; on false it is not touched.
  if (std::fabs(std::fabs(dist1) - std::fabs(dist2)) >= Math3D::lengthEpsilon) return false;
  if (!curve1->IsStraight() && !curve2->IsStraight()) return false;
  double u = umin, v = 0.5 * (vmin + vmax);
  MbVector3D t;
  TangentU(u, v, t);
  MbCartPoint3D centre;
  GetCentrePoint(umin, centre);
  axis = MbAxis3D(centre, t);
  return true;
}

bool MbFilletSurface::CreateNormalPlacements(const MbVector3D& dir, double a, SArray<MbPlacement3D>& result) {
  // Placements are offered only where the contacts are both straight or the supports both planar;
  // for other fillets the result list is left alone.
  const bool simple = (curve1->IsStraight() && curve2->IsStraight()) ||
                      (curve1->GetSurface().IsPlanar() && curve2->GetSurface().IsPlanar());
  return simple && CreateUconstPlacements(dir, a, true, result);
}

bool MbFilletSurface::CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) {
  const bool simple = (curve1->IsStraight() && curve2->IsStraight()) ||
                      (curve1->GetSurface().IsPlanar() && curve2->GetSurface().IsPlanar());
  return simple && CreateUconstPlacements(dir, 0.0, false, result);
}

// Similar means the same here, so a fillet and its similar partner share their parameters and
// GetMatrixToSurface needs no search.
bool MbFilletSurface::IsSimilarToSurface(const MbSurface& other) const { return IsSame(other.GetSurface()); }

bool MbFilletSurface::GetMatrixToSurface(const MbSurface& other, MbMatrix& matrix) const {
  if (!IsSimilarToSurface(other)) return false;
  matrix.Init();
  return true;
}

void MbFilletSurface::ChangeCarrier(GeometricItem& old, GeometricItem& replacement) {
  // The middle curve may refer to the old carrier as well, so it is told along with the contact
  // curves.
  if (middle != nullptr) middle->ChangeCarrier(old, replacement);
  curve1->ChangeCarrier(old, replacement);
  curve2->ChangeCarrier(old, replacement);
  Refresh();
}

bool MbFilletSurface::ChangeCarrierBorne(MbSurface& old, MbSurface& replacement, MbMatrix& matrix) {
  // The first move may release the last count of the old support, which the second still asks
  // for: it is kept alive across both.
  MbSurface* kept = const_cast<MbSurface*>(&curve1->GetSurface());
  ++kept->useCount;
  // Two separate statements, since joining the calls with || would skip the second curve once the
  // first has moved.
  const bool moved1 = curve1->ChangeCarrierBorne(old, replacement, matrix);
  const bool moved2 = curve2->ChangeCarrierBorne(old, replacement, matrix);
  kept->Release();
  if (!moved1 && !moved2) return false;
  // A left-handed map of the parameters reverses the cross product of the support's derivatives
  // and with it the normal. The distance changes sign to compensate, but only on a side that
  // really moved.
  if (matrix.IsLeft()) TakeDistances(moved1 ? -dist1 : dist1, moved2 ? -dist2 : dist2);
  Refresh();
  return true;
}

// ---- the blend's answers --------------------------------------------------------------------

void MbFilletSurface::Init0() {
  // Brings radius and equal into step with the distances before the middle curve is computed from
  // them; Refresh comes last, when the curves are final.
  TakeDistances(dist1, dist2);
  HoldMiddle(CalculateCurve());
  Refresh();
}

double MbFilletSurface::GetSmoothRadius() const { return radius; }

// Signed, as stored: the sign tells on which side of the support's normal the centre lies.
double MbFilletSurface::GetDistance(bool first) const { return first ? dist1 : dist2; }

// ---- the operations the fillet adds ---------------------------------------------------------

MbCurve3D* MbFilletSurface::CalculateCurve() const {
  // Samples the middle control point of the section along u and lays a curve through it, in a kind
  // that suits the contact curves. The flag is cleared by the first point beyond the stored
  // magnitude and stays so, whichever curve is finally made.
  bool stored = true;
  // Goes through GetMiddlePoint, which uses neither the cache nor middle, so this can run in a
  // constructor.
  auto middleAt = [this, &stored](double u) {
    MbCartPoint3D m, a, c;
    MbVector3D work, m1, m2;
    MbCartPoint uv1, uv2;
    double weight = 1.0;
    GetMiddlePoint(u, m, a, c, work, m1, m2, uv1, uv2, weight);
    if (!detail::IsStored(m)) stored = false;
    return m;
  };
  auto segment = [&]() { return OntoRange(new MbLineSegment3D(middleAt(umin), middleAt(umax)), umin, umax); };
  const bool straight1 = curve1->IsStraight(), straight2 = curve2->IsStraight();
  if (straight1 || straight2) return StoredOrEmpty(segment(), stored);
  const double span = umax - umin;
  // An empty or non-finite range cannot be divided into steps and gets the segment between its
  // ends.
  if (!(span > 0.0) || !std::isfinite(span)) return StoredOrEmpty(segment(), stored);
  if (Math3D::smoothCurveType != mt_Bezier) {
    SArray<double>* first = new SArray<double>();
    SArray<double>* second = new SArray<double>();
    PArray<SArray<double>> lists(2, 1, true);
    lists.Add(first);
    lists.Add(second);
    SArray<double> params;
    // The merged list serves both contact curves, so that the parameters each of them needs are
    // represented in the middle curve.
    if (!InterpolationList(*curve1, umin, umax, *first) || !InterpolationList(*curve2, umin, umax, *second) ||
        !CreateStepParams(lists, params) || params.Count() < 2)
      return StoredOrEmpty(segment(), stored);
    SArray<MbCartPoint3D> points;
    // On a closed surface the last parameter is the first point again: the point is left out but
    // its parameter stays, since it closes the period. Five parameters then go with four points.
    const unsigned n = uclosed ? params.Count() - 1 : params.Count();
    for (unsigned i = 0; i < n; ++i) points.Add(middleAt(params[i]));
    MbCurve3D* made = nullptr;
    if (curve1->GetCurve().IsA() == mt_Hermit && curve2->GetCurve().IsA() == mt_Hermit)
      made = new MbHermit3D(points, params, uclosed, Zero(), Zero());
    else
      made = new MbCubicSpline3D(points, params, uclosed);
    return StoredOrEmpty(OntoRange(made, umin, umax), stored);
  }
  // Stays 1 when both contact curves are Bezier, which gives a point per unit of the parameter.
  double step = 1.0;
  if (curve1->GetCurve().IsA() != mt_Bezier || curve2->GetCurve().IsA() != mt_Bezier) {
    int n = std::max(kLeastBezierPoints,
                     static_cast<int>(std::lround(0.5 * (curve1->GetCount() + curve2->GetCount()))));
    n = std::min(n, kMostBezierPoints);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const double u = umin + span * i / (n - 1);
      sum += curve1->DeviationStep(u, Math3D::deviateSag) + curve2->DeviationStep(u, Math3D::deviateSag);
    }
    const double average = sum / (2.0 * n);
    // A zero or non-finite average step gives the least point count.
    if (average > 0.0 && std::isfinite(average)) {
      // With a span of 12 and an average of 0.5 the step is 1.5 and the count 8; n becomes 8 if it
      // was less, and the step 12 / 7. The limit is applied while the count is still a double, so
      // the conversion to int cannot overflow.
      step = kBezierStepFactor * average;
      const double count = std::min(std::round(span / step), static_cast<double>(kMostBezierPoints));
      n = std::max(n, static_cast<int>(count));
    }
    step = span / (n - 1);
  }
  // Rounds to a whole number of intervals and fits the step to it, so that the last point falls on
  // umax: a span of 10 with step 1 gives 11 points.
  const double count = std::min(std::round(span / step), static_cast<double>(kMostBezierPoints));
  const int points = std::max(2, static_cast<int>(count) + 1);
  step = span / (points - 1);
  SArray<MbCartPoint3D> list;
  const int taken = uclosed ? points - 1 : points;
  for (int i = 0; i < taken; ++i) list.Add(middleAt(umin + i * step));
  if (list.Count() < 2) return StoredOrEmpty(segment(), stored);
  return StoredOrEmpty(OntoRange(new MbBezier3D(list, uclosed, 0), umin, umax), stored);
}

void MbFilletSurface::CalculateCurves(double& u, double& v, bool uOnly) const {
  // Every evaluator comes through here. The corrected parameters go back to the caller, and the
  // cache is then asked by u first: the same u with another v needs only a new basis, while a new
  // u reads the contacts, the middle derivative and the section again.
  CheckParam(u, v);
  if (std::fabs(u - cu) < kCacheReach) {
    if (uOnly || std::fabs(v - cv) < kCacheReach) return;
    Basis(v);
    return;
  }
  cu = u;
  ContactAt(*curve1, u, p1, d1u, n1);
  ContactAt(*curve2, u, p2, d2u, n2);
  // Only the derivative comes from the middle curve. The middle point pm is computed by Section
  // for exactly this u, not read from the curve.
  if (middle != nullptr)
    middle->_FirstDer(u, dm);
  else
    dm = (d1u + d2u) * 0.5;
  MbVector3D m1, m2, work;
  Section(p1, p2, n1, n2, pm, w, cosine, m1, m2, work);
  const MbVector3D q = n1 * dist1 + n2 * dist2;
  const double len = q.Length();
  // Nearly opposite scaled normals cancel, and the direction of what remains would be noise; zero
  // switches off the correction in DeriveU.
  qUnit = len > kLeastOffset * radius ? q / len : Zero();
  if (uOnly) {
    // The basis still belongs to the weight of the former u. Marking it empty makes the next full
    // call at this u compute it even when v has not changed.
    cv = kNotFilled;
    return;
  }
  Basis(v);
}

void MbFilletSurface::GetCentrePoint(double u, MbCartPoint3D& centre) const {
  // The mean of the two centres a + n1 dist1 and c + n2 dist2, which fall together for a true arc.
  // For contacts (1, 0) and (0, 1) with scaled normals (-1, 0) and (0, -1) it is (0, 0).
  MbCartPoint3D a, c;
  curve1->_PointOn(u, a);
  curve2->_PointOn(u, c);
  centre = AsPoint((Vec(a) + Vec(c)) * 0.5 + SupportNormal(*curve1, u) * (0.5 * dist1) +
                   SupportNormal(*curve2, u) * (0.5 * dist2));
}

void MbFilletSurface::GetMiddlePoint(double u, MbCartPoint3D& m, MbCartPoint3D& a, MbCartPoint3D& c,
                                     MbVector3D& work, MbVector3D& N1, MbVector3D& N2, MbCartPoint& uv1,
                                     MbCartPoint& uv2, double& weight) const {
  // Works from the supports at u without correcting it and without touching the cache; the caller
  // gets the points, turned normals and 2D points along with the result.
  curve1->GetCurve()._PointOn(u, uv1);
  curve2->GetCurve()._PointOn(u, uv2);
  const MbSurface& s1 = curve1->GetSurface();
  const MbSurface& s2 = curve2->GetSurface();
  s1._PointOn(uv1.x, uv1.y, a);
  s2._PointOn(uv2.x, uv2.y, c);
  MbVector3D na = Zero(), nc = Zero();
  // The same test and tolerance as in Section, which returns before using the normals when it
  // holds. They need not be computed there and stay zero.
  if (!Coincide(a, c, Math3D::metricAccuracy)) {
    s1._Normal(uv1.x, uv1.y, na);
    s2._Normal(uv2.x, uv2.y, nc);
  }
  // A local that hides the field of the same name, so the cached section is left as it is.
  double cosine = 1.0;
  work = Zero();
  Section(a, c, na, nc, m, weight, cosine, N1, N2, work);
}

double MbFilletSurface::GetAngle(double u, double v) const {
  // The angle between the two normals after they are turned by the signs of the distances. Section
  // limits the cosine to [-1, 1], so acos is defined; coinciding contacts give pi.
  CalculateCurves(u, v, false);
  return std::acos(cosine);
}

double MbFilletSurface::GetWeight(double u) const {
  // v serves only to complete the call, because the weight depends on u alone.
  double v = vmin;
  CalculateCurves(u, v, true);
  return w;
}

void MbFilletSurface::Read(reader& in, MbFilletSurface* obj) {
  // The order is the one Write uses: base record, middle curve, the two distances.
  MbSmoothSurface::Read(in, obj);
  TapeBase* got = in.readObjectPointer();
  MbCurve3D* c = in.As<MbCurve3D>(got);
  if (c != nullptr) {
    obj->HoldMiddle(c);
  } else {
    // An object that is absent or not a curve is given up and the record marked as damaged, but
    // reading goes on so that the surface ends in a usable state.
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
  double d[2] = {0.0, 0.0};
  for (double& x : d) {
    in >> x;
    // A distance that is not finite would spread through every section, so it becomes 0 and the
    // error is set.
    if (!std::isfinite(x)) {
      x = 0.0;
      in.SetError(tapeBadObject);
    }
  }
  obj->TakeDistances(d[0], d[1]);
  // Records below this version carry a counted list of numbers here. They are read and dropped so
  // that whatever follows is read from the right position.
  if (in.Version() < 0x05800009) {
    int32_t n = 0;
    in >> n;
    if (n != 0 && in.CheckCount(static_cast<uint32_t>(n), sizeof(double))) {
      double dropped = 0.0;
      for (int32_t i = 0; i < n; ++i) in >> dropped;
    }
  }
  // Every evaluation reads the middle curve: one the record lacks is made again from the contact
  // curves.
  if (obj->middle == nullptr) obj->HoldMiddle(obj->CalculateCurve());
  obj->cu = obj->cv = kNotFilled;
}

void MbFilletSurface::Write(writer& out, const MbFilletSurface* obj) {
  MbSmoothSurface::Write(out, obj);
  // The flag tells whether the middle curve has another holder besides this surface; it is set
  // before the curve is written.
  if (obj->middle != nullptr) obj->middle->SetFlag(obj->middle->GetUseCount() > 1 ? 1 : 0);
  out.writeObjectPointer(obj->middle);
  out << obj->dist1;
  out << obj->dist2;
}

// ---- helpers --------------------------------------------------------------------------------

bool MbFilletSurface::SampleParams(double ua, double ub, SArray<double>& params) const {
  // Chooses the u values at which Nurbs samples the section. An open window is first cut to the
  // first contact curve's range: [-1, 4] on a curve over [0, 3] leaves [0, 3].
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return false;
  double t1 = ua, t2 = ub;
  const bool closed = curve1->IsClosed();
  if (!closed) {
    t1 = std::max(t1, curve1->GetTMin());
    t2 = std::min(t2, curve1->GetTMax());
  }
  params.Flush();
  // Too little left to interpolate, or a NaN: the two ends of the window are the whole list.
  if (!closed && !(t2 - t1 >= Math3D::constParamRegion)) {
    params.Add(ua);
    params.Add(ub);
    return true;
  }
  // A cubic middle curve already has suitable parameters, so those of its piece are used. They are
  // copied before the piece is deleted. For any other kind the contact curves are sampled again
  // and their lists merged.
  if (middle != nullptr && middle->IsA() == gt_CubicSpline3D) {
    MbCurve3D* piece = static_cast<MbCubicSpline3D*>(middle)->TrimmBreak(t1, t2, 1);
    const MbCubicSpline3D* spline = dynamic_cast<const MbCubicSpline3D*>(piece);
    if (spline != nullptr) params = spline->paramList;
    delete piece;
    if (params.Count() < 2) return false;
  } else {
    SArray<double>* first = new SArray<double>();
    SArray<double>* second = new SArray<double>();
    PArray<SArray<double>> lists(2, 1, true);
    lists.Add(first);
    lists.Add(second);
    for (MbSurfaceCurve* c : {curve1, curve2}) {
      MbTrimmedCurve3D* piece = new MbTrimmedCurve3D(*c, t1, t2, 1, true);
      ++piece->useCount;
      const bool made = InterpolationList(*piece, t1, t2, c == curve1 ? *first : *second);
      piece->Release();
      if (!made) return false;
    }
    if (!CreateStepParams(lists, params) || params.Count() < 2) return false;
  }
  SetLimitParam(params, t1, t2);
  return true;
}

// The one place where the distances are set, so radius and equal cannot fall out of step with
// them. The signs are kept in dist1 and dist2 only: 3 and -3 give radius 3 and equal, 2 and -4
// give radius 3 and not equal.
void MbFilletSurface::TakeDistances(double d1, double d2) {
  dist1 = d1;
  dist2 = d2;
  radius = 0.5 * (std::fabs(d1) + std::fabs(d2));
  equal = std::fabs(std::fabs(d1) - std::fabs(d2)) < kEqualReach;
}

// Null is ignored, so a failed computation leaves the former curve in place. The new curve is
// counted before the old one is released, because the two may depend on each other, as a
// reparametrised curve does on its base.
void MbFilletSurface::HoldMiddle(MbCurve3D* c) {
  if (c == nullptr || c == middle) return;
  ++c->useCount;
  if (middle != nullptr) middle->Release();
  middle = c;
}

// Finds the weight and the middle control point of the arc from a to c: the point where the
// tangents at both contacts meet. The normals are first turned by the signs of the distances, so
// that they point toward the centre.
void MbFilletSurface::Section(const MbCartPoint3D& a, const MbCartPoint3D& c, const MbVector3D& na,
                              const MbVector3D& nc, MbCartPoint3D& m, double& weight, double& cosineOut,
                              MbVector3D& m1, MbVector3D& m2, MbVector3D& work) const {
  m1 = dist1 < 0.0 ? -na : na;
  m2 = dist2 < 0.0 ? -nc : nc;
  work = Zero();
  if (Coincide(a, c, Math3D::metricAccuracy)) {
    weight = 1.0;
    cosineOut = -1.0; // the opening angle pi
    m = AsPoint((Vec(a) + Vec(c)) * 0.5);
    return;
  }
  // Rounding can push the product of two unit vectors slightly past 1, which would make the square
  // root below fail.
  const double cosine = std::min(std::max(m1 * m2, -1.0), 1.0);
  cosineOut = cosine;
  // The cosine of half the opening, the weight of a circular arc: a right angle has cosine 0 and
  // weight 0.7071. The lower limit keeps it positive, since radius is divided by it below.
  weight = std::max(std::sqrt(0.5 * (cosine + 1.0)), kLeastWeight);
  const double s = std::sqrt(1.0 - cosine * cosine);
  // With equal distances the point is found from the chord alone. Less its axial part and its part
  // along m1, the chord gives the tangent at a, and e2 / s is the length to walk along it. For a =
  // (1, 0), c = (0, 1) and normals (-1, 0), (0, -1): e2 = 1, s = 1, the direction is (0, 1) and m
  // = (1, 1).
  if (s > Math3D::angleEpsilon && equal) {
    const MbVector3D axis = (m1 | m2) / s;
    MbVector3D r = c - a;
    const double k = axis * r;
    r = r - axis * k;
    const double e1 = std::fabs(r * m1), e2 = std::fabs(r * m2);
    r = r - m1 * e1;
    const double L = r.Length() * s;
    if (L > Math3D::metricNear) {
      // Half of the chord's part along the axis is added, so that the point lies midway between
      // contacts that are displaced along it.
      work = r * (e2 / L) + axis * (0.5 * k);
      m = AsPoint(Vec(a) + work);
      return;
    }
  }
  // The general case starts from the mean centre and adds q, which satisfies q * m1 = -r1 and q *
  // m2 = -r2 and so reaches both tangent planes. With normals (-1, 0), (0, -1) and radii 2 and 3,
  // q is (2, 3). Parallel normals have no such solution and use their common direction.
  const MbVector3D bb = m1 | m2;
  const double r1 = std::fabs(dist1), r2 = std::fabs(dist2);
  const double b2 = bb * bb;
  MbVector3D q;
  if (b2 != 0.0)
    q = ((m1 * r2 - m2 * r1) | bb) / b2;
  else
    q = Unit(-(m1 + m2)) * (radius / weight);
  work = q;
  m = AsPoint((Vec(a) + Vec(c)) * 0.5 + m1 * (0.5 * r1) + m2 * (0.5 * r2) + q);
}

void MbFilletSurface::Basis(double v) const {
  // The quadratic Bernstein functions, the middle one weighted, with their v derivatives and the
  // sums. They need w, so Section must have run for the current u. At v = 0.5 and w = 0.7071: b =
  // 0.25, 0.3536, 0.25, W = 0.8536, bd = -1, 0, 1 and Wd = 0.
  const double t = 1.0 - v;
  b[0] = t * t;
  b[1] = 2.0 * v * t * w;
  b[2] = v * v;
  W = b[0] + b[1] + b[2];
  bd[0] = -2.0 * t;
  bd[1] = 2.0 * (t - v) * w;
  bd[2] = 2.0 * v;
  Wd = bd[0] + bd[1] + bd[2];
  cv = v;
}

MbVector3D MbFilletSurface::Blend(const double (&c)[3], int k, double u) const {
  // Combines the k-th u derivatives of the three curves with the coefficients c. Orders 0 and 1
  // come from the cache and ignore u; higher ones are evaluated at u, which therefore has to be
  // the parameter the cache was filled for.
  MbVector3D x0, x1, x2;
  switch (k) {
  case 0:
    x0 = Vec(p1), x1 = Vec(pm), x2 = Vec(p2);
    break;
  case 1:
    x0 = d1u, x1 = dm, x2 = d2u;
    break;
  case 2:
    curve1->_SecondDer(u, x0);
    curve2->_SecondDer(u, x2);
    if (middle != nullptr)
      middle->_SecondDer(u, x1);
    else
      x1 = (x0 + x2) * 0.5;
    break;
  default:
    curve1->_ThirdDer(u, x0);
    curve2->_ThirdDer(u, x2);
    if (middle != nullptr)
      middle->_ThirdDer(u, x1);
    else
      x1 = (x0 + x2) * 0.5;
    break;
  }
  return x0 * c[0] + x1 * c[1] + x2 * c[2];
}

void MbFilletSurface::ContactAt(const MbSurfaceCurve& c, double u, MbCartPoint3D& p, MbVector3D& d,
                                MbVector3D& n) {
  // The point and derivative come from the support at the 2D curve's point; the derivative follows
  // the chain rule, su times u' plus sv times v'.
  const MbCurve2D& trace = c.GetCurve();
  const MbSurface& support = c.GetSurface();
  MbCartPoint uv;
  MbVector duv;
  trace._PointOn(u, uv);
  trace._FirstDer(u, duv);
  MbVector3D su, sv;
  support._PointOn(uv.x, uv.y, p);
  support._DeriveU(uv.x, uv.y, su);
  support._DeriveV(uv.x, uv.y, sv);
  d = su * duv.x + sv * duv.y;
  // Where both derivatives stand, the support's normal is theirs made unit; elsewhere the support
  // repairs it.
  if (su.Length() >= Math3D::lengthRegion && sv.Length() >= Math3D::lengthRegion) {
    n = su | sv;
    const double len = n.Length();
    // Two long derivatives can still be parallel and have a zero product; that case also goes on
    // to the support's own normal.
    if (len > 0.0) {
      n /= len;
      return;
    }
  }
  support._Normal(uv.x, uv.y, n);
}

MbVector3D MbFilletSurface::SupportNormal(const MbSurfaceCurve& c, double u) {
  // The support's own answer, without the cache and without the shortcut of ContactAt; meant for
  // single questions such as the centre or the offset.
  MbCartPoint uv;
  c.GetCurve()._PointOn(u, uv);
  MbVector3D n;
  c.GetSurface()._Normal(uv.x, uv.y, n);
  return n;
}

// ---- the factory ----------------------------------------------------------------------------

MbFilletSurface* CreateFilletSurface(const MbSurface& surface1, SArray<MbCartPoint>& points1,
                                     const MbSurface& surface2, SArray<MbCartPoint>& points2, double dist1,
                                     double dist2) {
  MbSurfaceCurve* first = nullptr;
  MbSurfaceCurve* second = nullptr;
  CreateSmoothContactCurves(surface1, points1, surface2, points2, first, second);
  // A fillet needs both contact curves. If only one was made it has no holder yet and is deleted
  // here, and the caller gets null.
  if (first == nullptr || second == nullptr) {
    delete first;
    delete second;
    return nullptr;
  }
  return new MbFilletSurface(*first, *second, dist1, dist2);
}

TAPE_REGISTER(MbFilletSurface);

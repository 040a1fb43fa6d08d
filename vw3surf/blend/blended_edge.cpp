/*
 * Evaluates a blend swept by an arc of radius |r1| along a spine: the point is C(t) + |r1| N(t,
 * v), where N turns from the solver's vector a towards b through the angle v phi. An evaluator
 * first corrects its parameters, which stores u in lastT, and then combines SpineAt with
 * NormDerivative, which both read lastT. CreateFun chooses the solver that supplies a, b and phi;
 * without one the surface shrinks to its spine. The same pieces feed the step sizes, the
 * tessellation, the spline form and the stored record. Evaluation changes cached members, so an
 * edge serves one thread at a time.
 */
#include "vw3surf/blend/blended_edge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/curve/functions.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/blend/blended_edge_fun_common.h"
#include "vw3surf/blend/blended_edge_fun_plane_cone.h"
#include "vw3surf/blend/blended_edge_fun_plane_cyl.h"
#include "vw3surf/blend/blended_edge_fun_plane_plane.h"
#include "vw3surf/blend/intersection.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// A complex number with the plain product (no special handling of infinities, which the
// library's product takes a call for).
struct Complex {
  // The default imaginary part lets a plain real number be assigned where a Complex is wanted, as
  // the coefficients in NormDerivative do.
  double re, im;
  constexpr Complex(double r = 0.0, double i = 0.0) : re(r), im(i) {}
  Complex operator+(const Complex& o) const { return Complex(re + o.re, im + o.im); }
  Complex operator*(const Complex& o) const { return Complex(re * o.re - im * o.im, re * o.im + im * o.re); }
  Complex operator*(double k) const { return Complex(re * k, im * k); }
};

Complex operator*(double k, const Complex& c) { return c * k; }

// 2^-52: the angle of the cos/sin cache and the size test of the extended normals.
constexpr double kDoubleRound = 2.220446049250313e-16;

// The section's values and derivatives up to an order, as the solver gives them.
struct SectionJet {
  // The index is the order of the derivative by the spine parameter. Entries above the order asked
  // for stay zero.
  MbVector3D a[4], b[4];
  double phi[4] = {0.0, 0.0, 0.0, 0.0};
};

// The solver is asked only for the orders needed, so a plain point costs a single call.
void FillJet(const PsBlendedEdgeFun& fun, double t, int order, SectionJet& jet) {
  fun.GetFun(t, &jet.a[0], &jet.b[0], &jet.phi[0]);
  if (order >= 1) fun.FirstDer(t, &jet.a[1], &jet.b[1], &jet.phi[1]);
  if (order >= 2) fun.SecondDer(t, &jet.a[2], &jet.b[2], &jet.phi[2]);
  if (order >= 3) fun.ThirdDer(t, &jet.a[3], &jet.b[3], &jet.phi[3]);
}

// Re(k (a + i b)) for a complex factor k.
MbVector3D RealPart(const Complex& k, const MbVector3D& a, const MbVector3D& b) {
  // With k = cos x - i sin x this is a cos x + b sin x, the point of the unit arc at angle x.
  return a * k.re - b * k.im;
}

void HoldItem(GeometricItem* item) {
  if (item != nullptr) ++item->useCount;
}

void DropItem(GeometricItem* item) {
  if (item != nullptr) item->Release();
}

// A reference is moved with the edge only when the edge is its one holder.
bool OwnedAlone(const GeometricItem* item) { return item != nullptr && item->GetUseCount() < 2; }

bool SameItem(const GeometricItem* a, const GeometricItem* b) {
  // Two missing items count as the same, a missing and a present one do not.
  if (a == nullptr || b == nullptr) return a == b;
  return a == b || a->IsSame(*b);
}

// Switches a solver's exact mode for a scope and restores it on every way out.
class ExactModeScope {
public:
  // The saved mode is read before the new one is set. Without a solver the scope does nothing.
  ExactModeScope(const PsBlendedEdgeFun* f, bool exact) : fun(f), saved(f != nullptr && f->IsExact()) {
    if (fun != nullptr) fun->SetExact(exact);
  }
  ~ExactModeScope() {
    if (fun != nullptr) fun->SetExact(saved);
  }
  ExactModeScope(const ExactModeScope&) = delete;
  ExactModeScope& operator=(const ExactModeScope&) = delete;

private:
  const PsBlendedEdgeFun* fun;
  bool saved;
};

// The v step of an arc of radius r and angle phi for a chord within sag, kept so that one step
// turns between Math3D::higRenderAng and Math3D::lowRenderAng (1 for an angle below them).
double ArcStep(double r, double phi, double sag) {
  double s = 1.0;
  // A chord over the angle s phi leaves a sagitta of about r (s phi)^2 / 8; solving for s gives
  // the root. With r = 10, phi = 1 and sag = 0.05 it is sqrt(0.4 / 10) = 0.2, five chords for the
  // arc.
  if (r * phi * phi >= 8.0 * sag) s = std::sqrt(8.0 * sag / (r * phi * phi));
  const double lo = phi >= Math3D::higRenderAng ? Math3D::higRenderAng / phi : 1.0;
  // The negated test also catches a NaN, which then takes the smallest permitted step.
  if (!(s >= lo)) return lo;
  const double hi = phi >= Math3D::lowRenderAng ? Math3D::lowRenderAng / phi : 1.0;
  return std::min(s, hi);
}

// The most points of one section of the spline form.
constexpr unsigned kMaxTessValues = 1000000;
// The most nodes of a stored limit.
constexpr int32_t kMaxLimitNodes = 1 << 16;
// Bytes of one stored limit node: the point and the parameter.
constexpr size_t kLimitNodeBytes = 32;
// The last layout without the exact range and the limits.
constexpr int32_t kVersionWithoutLimits = 0x0590005A;

} // namespace

// The references are only counted here and no solver is made: until CreateFun has run, the edge
// evaluates as its bare spine. A type other than R or E sets no type flag. The value
// -determinantMax marks the exact range and the cached angle as empty.
MbBlendedEdge::MbBlendedEdge(char type, MbSurface& s1, MbSurface& s2, MbCurve3D& spineCurve, bool sense,
                             double r1, double r2)
    : MbSurface(), flags(0), surface1(&s1), surface2(&s2), spine(&spineCurve), radius1(r1), radius2(r2),
      exactUMin(-Math3D::determinantMax), exactUMax(-Math3D::determinantMax), startLimit(nullptr),
      endLimit(nullptr), fun(nullptr), lastT(0.0), angleKey(-Math3D::determinantMax), cosValue(1.0),
      sinValue(0.0) {
  if (type == 'R')
    flags |= flagR;
  else if (type == 'E')
    flags |= flagE;
  if (sense) flags |= flagSense;
  HoldItem(surface1);
  HoldItem(surface2);
  HoldItem(spine);
}

MbBlendedEdge::MbBlendedEdge(const MbBlendedEdge& other)
    : MbSurface(other), flags(other.flags), surface1(other.surface1), surface2(other.surface2),
      spine(other.spine), radius1(other.radius1), radius2(other.radius2), exactUMin(other.exactUMin),
      exactUMax(other.exactUMax), startLimit(nullptr), endLimit(nullptr), fun(nullptr), lastT(other.lastT),
      angleKey(other.angleKey), cosValue(other.cosValue), sinValue(other.sinValue) {
  HoldItem(surface1);
  HoldItem(surface2);
  HoldItem(spine);
  if (other.startLimit != nullptr) startLimit = new MbLimit(*other.startLimit);
  // Whether both ends share one limit carries meaning, since IsUClosed compares the pointers; the
  // copy must share exactly when the source does. Two missing limits take the same branch and stay
  // null.
  if (other.endLimit == other.startLimit)
    endLimit = startLimit;
  else if (other.endLimit != nullptr)
    endLimit = new MbLimit(*other.endLimit);
  // Made last, because the duplicate is tied to the new edge and may look at its surfaces, spine
  // and radii.
  if (other.fun != nullptr) fun = other.fun->Duplicate(*this);
}

MbBlendedEdge::MbBlendedEdge(TapeInit tag)
    : MbSurface(tag), flags(0), surface1(nullptr), surface2(nullptr), spine(nullptr), radius1(0.0),
      radius2(0.0), exactUMin(-Math3D::determinantMax), exactUMax(-Math3D::determinantMax),
      startLimit(nullptr), endLimit(nullptr), fun(nullptr), lastT(0.0), angleKey(-Math3D::determinantMax),
      cosValue(1.0), sinValue(0.0) {}

MbBlendedEdge::~MbBlendedEdge() {
  DropItem(surface1);
  DropItem(surface2);
  DropItem(spine);
  delete fun;
  // A limit shared by both ends is deleted once, through startLimit.
  if (endLimit != startLimit) delete endLimit;
  delete startLimit;
}

int MbBlendedEdge::IsA() const { return gt_BlendedEdge; }

MbBlendedEdge* MbBlendedEdge::Duplicate() const { return new MbBlendedEdge(*this); }

bool MbBlendedEdge::IsSame(const GeometricItem& other) const {
  if (other.IsA() != gt_BlendedEdge) return false;
  const MbBlendedEdge& e = static_cast<const MbBlendedEdge&>(other);
  return SameItem(surface1, e.surface1) && SameItem(surface2, e.surface2) && SameItem(spine, e.spine);
}

bool MbBlendedEdge::SetEqual(const GeometricItem& other) {
  if (other.IsA() != gt_BlendedEdge) return false;
  const MbBlendedEdge& e = static_cast<const MbBlendedEdge&>(other);
  // The solver belongs to the old surfaces, and CreateFun keeps an existing one, so it has to go
  // first.
  delete fun;
  fun = nullptr;
  MbSurface* s1 = e.surface1;
  MbSurface* s2 = e.surface2;
  MbCurve3D* c = e.spine;
  // The new items are held before the old ones are dropped: when both edges share an item, or the
  // edge is set equal to itself, dropping first could destroy what is about to be taken. Radii,
  // flags and limits remain this edge's own.
  HoldItem(s1);
  HoldItem(s2);
  HoldItem(c);
  DropItem(surface1);
  DropItem(surface2);
  DropItem(spine);
  surface1 = s1;
  surface2 = s2;
  spine = c;
  angleKey = -Math3D::determinantMax;
  gabarit.SetEmpty();
  CreateFun();
  return true;
}

void MbBlendedEdge::Transform(const MbMatrix3D& matrix) {
  // The solver keeps geometry of its own and is transformed together with the edge. Surfaces and
  // spine follow only when no one else counts them; a shared item is left to its other holders,
  // otherwise it would be transformed once per holder.
  if (fun != nullptr) fun->Transform(matrix);
  if (OwnedAlone(surface1)) surface1->Transform(matrix);
  if (OwnedAlone(surface2)) surface2->Transform(matrix);
  if (OwnedAlone(spine)) spine->Transform(matrix);
  if (startLimit != nullptr) startLimit->Transform(matrix);
  // A shared limit has already been transformed through startLimit; a second pass would apply the
  // matrix twice.
  if (endLimit != nullptr && endLimit != startLimit) endLimit->Transform(matrix);
  gabarit.SetEmpty();
}

void MbBlendedEdge::Move(const MbVector3D& shift) {
  if (fun != nullptr) fun->Move(shift);
  if (OwnedAlone(surface1)) surface1->Move(shift);
  if (OwnedAlone(surface2)) surface2->Move(shift);
  if (OwnedAlone(spine)) spine->Move(shift);
  if (startLimit != nullptr) startLimit->Move(shift);
  if (endLimit != nullptr && endLimit != startLimit) endLimit->Move(shift);
  // A shift leaves the box's shape alone, so it is moved along; Transform and Rotate empty it
  // instead.
  detail::MoveGabarit(gabarit, shift);
}

void MbBlendedEdge::Rotate(const MbAxis3D& axis, double angle) {
  if (fun != nullptr) fun->Rotate(axis, angle);
  if (OwnedAlone(surface1)) surface1->Rotate(axis, angle);
  if (OwnedAlone(surface2)) surface2->Rotate(axis, angle);
  if (OwnedAlone(spine)) spine->Rotate(axis, angle);
  if (startLimit != nullptr) startLimit->Rotate(axis, angle);
  if (endLimit != nullptr && endLimit != startLimit) endLimit->Rotate(axis, angle);
  gabarit.SetEmpty();
}

bool MbBlendedEdge::Scale(double, double, double, double&, double&) { return false; }

double MbBlendedEdge::GetUMin() const {
  double t = 0.0;
  // A start limit with a parameter overrides the start of the spine.
  if (LimitParameter(startLimit, t)) return t;
  return spine != nullptr ? spine->GetTMin() : 0.0;
}

double MbBlendedEdge::GetVMin() const { return 0.0; }

double MbBlendedEdge::GetUMax() const {
  double t = 0.0;
  if (endLimit != startLimit && LimitParameter(endLimit, t)) return t;
  if (spine == nullptr) return 0.0;
  double start = 0.0;
  // One limit shared by both ends of a closed spine means a full turn beginning at that limit. For
  // a spine from 0 to 10 and a limit at 3 the range is 3 to 13.
  if (endLimit == startLimit && LimitParameter(startLimit, start) && spine->IsClosed())
    return spine->GetTMax() + start - spine->GetTMin();
  return spine->GetTMax();
}

double MbBlendedEdge::GetVMax() const { return 1.0; }

bool MbBlendedEdge::IsUClosed() const {
  // Equal pointers cover two cases, no limits at all and one limit shared by both ends. Separate
  // limits make the edge open even on a closed spine.
  return startLimit == endLimit && spine != nullptr && spine->IsClosed();
}

bool MbBlendedEdge::IsVClosed() const { return false; }

void MbBlendedEdge::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  // Has to come first: it corrects the caller's u and v in place and stores u in lastT, from which
  // SpineAt and NormDerivative evaluate. The other evaluators of this group follow the same order.
  CheckParam(u, v);
  MbVector3D r = SpineAt(0);
  if (fun != nullptr) r += NormDerivative(0, 0, v) * std::fabs(radius1);
  p = MbCartPoint3D(r.x, r.y, r.z);
}

void MbBlendedEdge::DeriveU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = SpineAt(1);
  if (fun != nullptr) d += NormDerivative(1, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::DeriveV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  // The spine does not depend on v, so only the arc term remains; without a solver the derivative
  // is zero.
  d = fun != nullptr ? NormDerivative(0, 1, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::DeriveUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = SpineAt(2);
  if (fun != nullptr) d += NormDerivative(2, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::DeriveVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(0, 2, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::DeriveUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(1, 1, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::DeriveUUU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = SpineAt(3);
  if (fun != nullptr) d += NormDerivative(3, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::DeriveUUV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(2, 1, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::DeriveUVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(1, 2, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::DeriveVVV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(0, 3, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::Normal(double& u, double& v, MbVector3D& n) const {
  CheckParam(u, v);
  // The section direction itself serves as the normal, since the point lies along it from the ball
  // centre. No cross product is needed, so it also holds where the arc has no length.
  n = fun != nullptr ? NormDerivative(0, 0, v) : MbVector3D();
}

void MbBlendedEdge::NormalU(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(1, 0, v) : MbVector3D();
}

void MbBlendedEdge::NormalV(double& u, double& v, MbVector3D& d) const {
  CheckParam(u, v);
  d = fun != nullptr ? NormDerivative(0, 1, v) : MbVector3D();
}

// The forms with a leading underscore take u and v by value and accept values outside the range.
// Beyond an open end the surface continues along its tangent: P(end) + Pu(end) du, with du the
// overshoot. With an end at 10 and u = 12, lastT is 10 and du is 2.
void MbBlendedEdge::_PointOn(double u, double v, MbCartPoint3D& p) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  const double r = std::fabs(radius1);
  MbVector3D q = SpineAt(0);
  if (fun != nullptr) q += NormDerivative(0, 0, v) * r;
  if (extended) {
    MbVector3D d = SpineAt(1);
    if (fun != nullptr) d += NormDerivative(1, 0, v) * r;
    q += d * du;
  }
  p = MbCartPoint3D(q.x, q.y, q.z);
}

void MbBlendedEdge::_DeriveU(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  CheckParamExtended(u, v, du);
  // The continuation is linear in u, so its derivative by u is that of the end, whatever the
  // overshoot.
  d = SpineAt(1);
  if (fun != nullptr) d += NormDerivative(1, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::_DeriveV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  d = MbVector3D();
  if (fun == nullptr) return;
  d = NormDerivative(0, 1, v);
  // Differentiating P + Pu du by v adds Puv du. The same term, one v-order higher each time,
  // appears in _DeriveVV and _DeriveVVV.
  if (extended) d += NormDerivative(1, 1, v) * du;
  d *= std::fabs(radius1);
}

void MbBlendedEdge::_DeriveUU(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  d = MbVector3D();
  // A straight continuation has no second derivative by u, so zero is the result there. The third
  // derivative and the mixed one with two u-orders end the same way.
  if (CheckParamExtended(u, v, du)) return;
  d = SpineAt(2);
  if (fun != nullptr) d += NormDerivative(2, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::_DeriveVV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  d = MbVector3D();
  if (fun == nullptr) return;
  d = NormDerivative(0, 2, v);
  if (extended) d += NormDerivative(1, 2, v) * du;
  d *= std::fabs(radius1);
}

void MbBlendedEdge::_DeriveUV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  CheckParamExtended(u, v, du);
  // The mixed derivative of P + Pu du is Puv of the end, the same expression as inside the range,
  // so the two cases need no branch.
  d = fun != nullptr ? NormDerivative(1, 1, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::_DeriveUUU(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  d = MbVector3D();
  if (CheckParamExtended(u, v, du)) return;
  d = SpineAt(3);
  if (fun != nullptr) d += NormDerivative(3, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::_DeriveUUV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  d = MbVector3D();
  if (CheckParamExtended(u, v, du) || fun == nullptr) return;
  d = NormDerivative(2, 1, v) * std::fabs(radius1);
}

void MbBlendedEdge::_DeriveUVV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  CheckParamExtended(u, v, du);
  d = fun != nullptr ? NormDerivative(1, 2, v) * std::fabs(radius1) : MbVector3D();
}

void MbBlendedEdge::_DeriveVVV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  d = MbVector3D();
  if (fun == nullptr) return;
  d = NormDerivative(0, 3, v);
  if (extended) d += NormDerivative(1, 3, v) * du;
  d *= std::fabs(radius1);
}

namespace {

// The derivatives the extended normals need, of the continuation at (lastT, v) with overshoot du.
struct ExtendedFrame {
  MbVector3D du, dv, duv, dvv;
};

double Norm1(const MbVector3D& a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); }

// |n| when n = Du x Dv is large enough to be a normal, else 0.
double NormalLength(const ExtendedFrame& f, const MbVector3D& n) {
  const double len = n.Length();
  // The test is relative to the sizes of both derivatives, so that nearly parallel directions
  // count as having no normal at any scale of the model. The negated comparisons reject a NaN as
  // well.
  const double tol = kDoubleRound * Norm1(f.du) * Norm1(f.dv);
  if (!(len >= tol) || !(len >= Math3D::determinantMin)) return 0.0;
  return len;
}

// n_x / |n| - n (n . n_x) / |n|^3.
MbVector3D UnitDerivative(const MbVector3D& n, const MbVector3D& nx, double len) {
  // Differentiates n / |n|: the second term removes the part along n, which only changes the
  // length. On these vectors * is the dot product and | the cross product.
  return nx / len - n * ((n * nx) / (len * len * len));
}

} // namespace

void MbBlendedEdge::_Normal(double u, double v, MbVector3D& n) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  n = MbVector3D();
  if (fun == nullptr) return;
  // Inside the range the section direction is the normal. On the continuation the sections shear
  // as du grows, so the normal has to be built from the two derivatives.
  if (!extended) {
    n = NormDerivative(0, 0, v);
    return;
  }
  const double r = std::fabs(radius1);
  ExtendedFrame f;
  f.du = SpineAt(1) + NormDerivative(1, 0, v) * r;
  f.dv = (NormDerivative(0, 1, v) + NormDerivative(1, 1, v) * du) * r;
  const MbVector3D c = f.du | f.dv;
  const double len = NormalLength(f, c);
  // Where the derivatives span no plane the zero vector is returned, which a caller can tell from
  // a unit normal.
  if (len > 0.0) n = c / len;
}

void MbBlendedEdge::_NormalU(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  d = MbVector3D();
  if (fun == nullptr) return;
  if (!extended) {
    d = NormDerivative(1, 0, v);
    return;
  }
  const double r = std::fabs(radius1);
  ExtendedFrame f;
  f.du = SpineAt(1) + NormDerivative(1, 0, v) * r;
  f.duv = NormDerivative(1, 1, v) * r;
  f.dv = NormDerivative(0, 1, v) * r + f.duv * du;
  const MbVector3D c = f.du | f.dv;
  const double len = NormalLength(f, c);
  // The product rule for Du x Dv by u would also hold Duu x Dv, which drops out because the
  // continuation is linear in u.
  if (len > 0.0) d = UnitDerivative(c, f.du | f.duv, len);
}

void MbBlendedEdge::_NormalV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  d = MbVector3D();
  if (fun == nullptr) return;
  if (!extended) {
    d = NormDerivative(0, 1, v);
    return;
  }
  const double r = std::fabs(radius1);
  ExtendedFrame f;
  f.du = SpineAt(1) + NormDerivative(1, 0, v) * r;
  f.duv = NormDerivative(1, 1, v) * r;
  f.dv = NormDerivative(0, 1, v) * r + f.duv * du;
  f.dvv = (NormDerivative(0, 2, v) + NormDerivative(1, 2, v) * du) * r;
  const MbVector3D c = f.du | f.dv;
  const double len = NormalLength(f, c);
  // By v both factors change: Duv x Dv + Du x Dvv is the derivative of the unnormalised normal.
  if (len > 0.0) d = UnitDerivative(c, (f.duv | f.dv) + (f.du | f.dvv), len);
}

int MbBlendedEdge::GetUCount() const { return spine != nullptr ? spine->GetCount() : MbSurface::GetUCount(); }

int MbBlendedEdge::GetVCount() const { return 8; }

double MbBlendedEdge::StepFloor() const {
  const double span = GetUMax() - GetUMin();
  // The smallest u step is a fixed fraction of the range, so a walk over it stays bounded; for an
  // empty or infinite range the fraction itself is used.
  return std::isfinite(span) && span > 0.0 ? Math3D::constParamRegion * span : Math3D::constParamRegion;
}

double MbBlendedEdge::StepAngle(double u, double v) const {
  // Step sizes need only an estimate, so the solver's exact mode is off for the call and returns
  // afterwards. The solver is used without a test, so callers check fun first.
  const ExactModeScope inexact(fun, false);
  CheckParam(u, v);
  double phi = 0.0;
  fun->GetFun(u, nullptr, nullptr, &phi);
  return phi;
}

double MbBlendedEdge::StepU(double u, double v, double sag) const {
  const ExactModeScope inexact(fun, false);
  CheckParam(u, v);
  double s = spine != nullptr ? spine->Step(u, sag) : 1.0;
  if (fun != nullptr) {
    MbVector3D d;
    DeriveUU(u, v, d);
    const double len = d.Length();
    // A chord over the step h leaves about h^2 |Puu| / 8, which gives the root. With |Puu| = 100
    // and sag = 0.125 the step is sqrt(1 / 100) = 0.1. A flat surface gets 1, and the smaller of
    // this and the spine's own step is kept.
    const double e = 8.0 * sag > len ? 1.0 : std::sqrt(8.0 * sag / len);
    s = std::min(e, s);
  }
  const double floor = StepFloor();
  // The comparison fails for a NaN too, which then becomes the floor, so the step returned is
  // usable in either case.
  return s >= floor ? s : floor;
}

double MbBlendedEdge::StepV(double u, double v, double sag) const {
  if (fun == nullptr) return 1.0;
  const double s = ArcStep(std::fabs(radius1), StepAngle(u, v), sag);
  // An unusable step turns into 1, the full height of the arc in v.
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

double MbBlendedEdge::DeviationStepU(double u, double v, double angle) const {
  const ExactModeScope inexact(fun, false);
  CheckParam(u, v);
  const double s = spine != nullptr ? spine->DeviationStep(u, angle) : 1.0;
  const double floor = StepFloor();
  return s >= floor ? s : floor;
}

double MbBlendedEdge::DeviationStepV(double u, double v, double angle) const {
  if (fun == nullptr) return 1.0;
  const double phi = StepAngle(u, v);
  // The arc turns evenly in v, so the permitted share is a plain ratio: an angle of 1.5 with 0.5
  // allowed gives a step of one third.
  const double s = phi >= angle ? angle / phi : 1.0;
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

namespace {

// What the spline form samples: a guided spine (an MbIntersection) is the guide, and its guide
// curve, when it has one, is the curve sampled; any other spine is sampled itself, unguided.
struct SpineSample {
  const MbIntersection* guide = nullptr;
  MbCurve3D* curve = nullptr;
  // The guide's curve is a cubic spline: its own arrays are the sample.
  const MbCubicSpline3D* Spline() const {
    // The cast is tied to the guide test, so an unguided cubic spline goes through the general
    // sampling instead. Callers fill curve before asking.
    return guide != nullptr && curve->IsA() == gt_CubicSpline3D ? static_cast<const MbCubicSpline3D*>(curve)
                                                                : nullptr;
  }
};

SpineSample SampleOf(MbCurve3D& spine) {
  SpineSample s;
  s.curve = &spine;
  if (spine.IsA() == gt_Intersection) {
    s.guide = static_cast<const MbIntersection*>(&spine);
    // A trimmed piece over the guide curve only counts it while it is sampled.
    if (s.guide->GetGuide() != nullptr) s.curve = const_cast<MbCurve3D*>(s.guide->GetGuide());
  }
  return s;
}

// The spline's parameters and points as they are (a closed spline has one parameter more).
void TakeArrays(const MbCubicSpline3D& spline, SArray<double>& params, SArray<MbCartPoint3D>& centres,
                bool& closed) {
  params = spline.paramList;
  centres = spline.pointList;
  closed = spline.IsClosed();
}

} // namespace

MbSplineSurface* MbBlendedEdge::Nurbs(double ua, double ub, double va, double vb, bool) {
  if (fun == nullptr || spine == nullptr) return nullptr;
  if (va < 0.0) va = 0.0;
  if (vb > 1.0) vb = 1.0;
  // The window is checked against the edge's own range, which limits may have narrowed or moved on
  // by a period.
  if (!CheckExParamRgn(GetUMin(), GetUMax(), IsUClosed(), ua, ub)) return nullptr;
  if (!CheckExParamRgn(0.0, 1.0, false, va, vb)) return nullptr;
  SArray<double> params;
  SArray<MbCartPoint3D> centres;
  bool closed = false;
  const SpineSample sample = SampleOf(*spine);
  if (const MbCubicSpline3D* spline = sample.Spline()) {
    MbCurve3D* piece = spline->TrimmBreak(ua, ub, 1);
    if (piece == nullptr) return nullptr;
    // Counting the new piece lets Release destroy it. Its arrays are copied out before that, and
    // the release happens whether or not it was a spline.
    ++piece->useCount;
    // A window the spline refuses comes back as a segment, with no spline arrays to take.
    const bool cut = piece->IsA() == gt_CubicSpline3D;
    if (cut) TakeArrays(static_cast<const MbCubicSpline3D&>(*piece), params, centres, closed);
    piece->Release();
    if (!cut) return nullptr;
  } else {
    MbTrimmedCurve3D* piece = new MbTrimmedCurve3D(*sample.curve, ua, ub, 1, true);
    ++piece->useCount;
    CrtIntrpltnPr(3, Math3D::approxEpsilon, *piece, centres, params, closed);
    piece->Release();
  }
  // A closed sampling has one parameter more than points, so the first centre is repeated at the
  // end. The copy matters, as the argument would otherwise refer into the array that is growing.
  // With a guide it is not needed, because CreateNurbs computes the centres afresh.
  if (sample.guide == nullptr && closed && centres.Count() > 0) centres.Add(MbCartPoint3D(centres[0]));
  if (params.Count() < 2) return nullptr;
  // The parameters of the piece are mapped onto the window asked for, so that the spline surface
  // answers to the same u values as the edge.
  SetLimitParam(params, ua, ub);
  return CreateNurbs(sample.guide, params, centres, va, vb);
}

MbSplineSurface* MbBlendedEdge::Nurbs(bool) {
  if (fun == nullptr || spine == nullptr) return nullptr;
  SArray<double> params;
  SArray<MbCartPoint3D> centres;
  bool closed = false;
  const SpineSample sample = SampleOf(*spine);
  if (const MbCubicSpline3D* spline = sample.Spline())
    TakeArrays(*spline, params, centres, closed);
  else
    CrtIntrpltnPr(3, Math3D::approxEpsilon, *sample.curve, centres, params, closed);
  if (sample.guide == nullptr && closed && centres.Count() > 0) centres.Add(MbCartPoint3D(centres[0]));
  return CreateNurbs(sample.guide, params, centres, 0.0, 1.0);
}

MbSurface* MbBlendedEdge::Offset(double distance, bool) {
  MbBlendedEdge* copy = new MbBlendedEdge(*this);
  // The distance is added to the size of the radius and the sign is kept: offsetting -5 by 2 gives
  // -7.
  copy->radius1 = radius1 >= 0.0 ? radius1 + distance : radius1 - distance;
  copy->radius2 = radius2 >= 0.0 ? radius2 + distance : radius2 - distance;
  return copy;
}

MbCurve3D* MbBlendedEdge::CurveV(double u, MbCartPoint* range) {
  if (fun == nullptr || spine == nullptr) return nullptr;
  // On an open spine a parameter clearly outside has no section of its own, so the base class
  // handles it; the small margin lets rounding at the ends pass.
  if (!IsUClosed() &&
      (u < spine->GetTMin() - Math3D::constParamEpsilon || u > spine->GetTMax() + Math3D::constParamEpsilon))
    return MbSurface::CurveV(u, range);
  const ExactModeScope exact(fun, true);
  double v = 0.0;
  // After this u lies inside the edge's range, and the solver and the spine below are asked at
  // that same value.
  CheckParam(u, v);
  MbVector3D a, b;
  double phi = 0.0;
  fun->GetFun(u, &a, &b, &phi);
  MbCartPoint3D centre;
  spine->_PointOn(u, centre);
  // The arc is measured by angle from a towards b, so v maps to the angle v phi; with phi = 2 a
  // range of 0.25 to 0.75 cuts out the angles 0.5 to 1.5. An absent range, or one of 0 to 1,
  // returns the whole arc.
  MbArc3D* arc = new MbArc3D(MbPlacement3D(a, b, centre), std::fabs(radius1), phi);
  if (range == nullptr || (std::fabs(range->x) <= Math3D::constParamEpsilon &&
                           std::fabs(range->y - 1.0) <= Math3D::constParamEpsilon))
    return arc;
  const double t1 = range->x * phi;
  // The end is held to one full turn past the start, so the piece cannot overlap itself.
  const double t2 = std::min(range->y * phi, t1 + Math::PI2);
  MbCurve3D* piece = arc->Trimmed(t1, t2, 1);
  delete arc;
  return piece;
}

bool MbBlendedEdge::GetPoleUMin() const { return (flags & flagPoleUMin) != 0; }

bool MbBlendedEdge::GetPoleUMax() const { return (flags & flagPoleUMax) != 0; }

bool MbBlendedEdge::GetPoleVMin() const { return false; }

bool MbBlendedEdge::GetPoleVMax() const { return false; }

bool MbBlendedEdge::IsPole(double u, double) const {
  if (spine == nullptr) return false;
  // The test uses the ends of the spine and not those of the limits, since the pole flags describe
  // the spine's ends.
  return (GetPoleUMin() && u < spine->GetTMin() + Math3D::constParamRegion) ||
         (GetPoleUMax() && u > spine->GetTMax() - Math3D::constParamRegion);
}

void MbBlendedEdge::GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                                   SArray<double>& uParams, SArray<double>& vParams) const {
  if (fun == nullptr) return;
  const ExactModeScope inexact(fun, false);
  // The widest section in the window decides the v spacing, because one list of v values serves
  // all sections.
  const double phi = fun->GetMaxAngle(ua, ub);
  double s = 1.0;
  // For a positive kind sag is an angle between neighbours, otherwise the distance allowed between
  // arc and chord.
  if (kind > 0)
    s = phi >= sag ? sag / phi : 1.0;
  else
    s = ArcStep(std::fabs(radius1), phi, sag);
  if (!(s > 0.0) || !std::isfinite(s)) s = 1.0;
  // Both lists share one budget of grid points: the arcs take at most half of it, so that the
  // spine keeps two values at least, and the spine's walk takes what the arcs leave.
  const unsigned maxArcValues = unsigned(detail::kMaxSurfacePoints / 2);
  const double span = vb - va;
  unsigned n = 2;
  // A window hardly higher than a step gets just its two ends. Otherwise, with span 1 and s = 0.3,
  // the count is 5.33, so n = 5 and the spacing 0.25; n - 1 exceeds span / s, which keeps the
  // spacing below s.
  if (0.9 * span >= s) {
    const double count = span / s + 2.0;
    n = count < double(maxArcValues) ? unsigned(count) : maxArcValues;
  }
  vParams.Flush();
  vParams.Add(va);
  for (unsigned k = 1; k + 1 < n; ++k) vParams.Add(va + k * span / (n - 1));
  vParams.Add(vb);

  uParams.Flush();
  if (!std::isfinite(ua) || !std::isfinite(ub)) return;
  uParams.Add(ua);
  if (!(ub > ua)) {
    uParams.Add(ub);
    return;
  }
  const double floor = Math3D::constParamRegion * (ub - ua);
  const double vm = 0.5 * (va + vb);
  auto step = [&](double u) {
    double h = 0.0;
    if (kind > 0)
      h = DeviationStepU(u, va, sag);
    else
      h = std::min({StepU(u, va, sag), StepU(u, vm, sag), StepU(u, vb, sag)});
    // The floor guarantees progress. A NaN is passed on deliberately, so that the walk below stops
    // at it.
    return h >= floor || std::isnan(h) ? h : floor;
  };
  // The last inner value stays at least 0.3 of a step short of ub, which avoids a sliver of a
  // strip at the end.
  const double uLimit = ub - 0.3 * step(ub);
  const unsigned maxSpineValues = unsigned(detail::kMaxSurfacePoints / vParams.Count());
  double u = ua;
  // One place is kept free for ub, which is appended after the walk however it ends.
  while (uParams.Count() + 1 < maxSpineValues) {
    u += step(u);
    if (!std::isfinite(u) || !(u <= uLimit)) break;
    uParams.Add(u);
  }
  uParams.Add(ub);
}

namespace {

// The library's section solvers in the order they are tried: plane-cylinder, plane-cone,
// plane-blend, then the general solver.
constexpr detail::BlendFunCandidate kBlendFunCandidates[] = {
    detail::CreatePlaneCylFun, detail::CreatePlaneConeFun, detail::CreatePlanePlaneFun,
    detail::CreateCommonFun};

} // namespace

bool MbBlendedEdge::CreateFun() {
  // A vanishing radius counts as success without a solver: the blend is then its spine and needs
  // no section.
  if (std::fabs(radius1) <= Math3D::absEpsilon) return true;
  if (fun != nullptr) return true;
  if (surface1 == nullptr || surface2 == nullptr || spine == nullptr) return false;
  // A candidate installed from outside is asked before the built-in ones. The first that returns a
  // solver wins, and the general solver stands last so that a special one is preferred where it
  // applies.
  if (detail::BlendFunCandidate front = detail::GetBlendFunCandidate()) fun = front(*this);
  for (detail::BlendFunCandidate candidate : kBlendFunCandidates) {
    if (fun != nullptr) break;
    if (candidate != nullptr) fun = candidate(*this);
  }
  // The cosine and sine kept so far belong to another section, so the next evaluation has to
  // compute them again.
  angleKey = -Math3D::determinantMax;
  return fun != nullptr;
}

bool MbBlendedEdge::SetExact(bool exact) const { return fun != nullptr ? fun->SetExact(exact) : true; }

bool MbBlendedEdge::IsExact() const { return fun != nullptr ? fun->IsExact() : true; }

void MbBlendedEdge::GetFun(double t, MbVector3D& a, MbVector3D& b, double& angle) const {
  // The caller's value is corrected in a local copy, yet the result is remembered in lastT, so a
  // Norm call after this one refers to the same section.
  CorrectU(t);
  lastT = t;
  a = MbVector3D();
  b = MbVector3D();
  angle = 0.0;
  if (fun != nullptr) fun->GetFun(t, &a, &b, &angle);
}

MbSplineSurface* MbBlendedEdge::CreateNurbs(const MbIntersection* guide, SArray<double>& params,
                                            SArray<MbCartPoint3D>& centres, double v1, double v2) const {
  if (fun == nullptr) return nullptr;
  if (guide != nullptr) {
    // The guide itself gives the centres at the sampled parameters; the points taken from its
    // guide curve are replaced.
    centres.Flush();
    for (unsigned i = 0; i < params.Count(); ++i) {
      MbCartPoint3D p;
      guide->_PointOn(params[i], p);
      centres.Add(p);
    }
  }
  const unsigned count = std::min(params.Count(), centres.Count());
  if (count < 2) return nullptr;
  const double r = std::fabs(radius1);
  SArray<MbVector3D> as, bs;
  SArray<double> phis;
  as.Reserve(count);
  bs.Reserve(count);
  phis.Reserve(count);
  double phiMax = 0.0;
  for (unsigned i = 0; i < count; ++i) {
    MbVector3D a, b;
    double phi = 0.0;
    fun->GetFun(params[i], &a, &b, &phi);
    as.Add(a * r);
    bs.Add(b * r);
    phis.Add(phi);
    if (!std::isfinite(phi)) return nullptr;
    phiMax = std::max(phiMax, phi);
  }
  // About five points per radian of the widest section: for a quarter turn over the full height, 5
  // * 1.571 + 3 = 10.85, so 10 points. All sections use this count so that their control points
  // match one to one, and the lower limit of 2 keeps n - 1 from being zero.
  const double points = 5.0 * phiMax * (v2 - v1) + 3.0;
  if (!std::isfinite(points) || points < 2.0 || points > double(kMaxTessValues)) return nullptr;
  const unsigned n = unsigned(points);
  // Column k gathers control point k of every section.
  std::vector<SArray<MbCartPoint3D>> columns;
  MbNurbs3D section;
  for (unsigned i = 0; i < count; ++i) {
    SArray<MbCartPoint3D> arc;
    SArray<double> taus;
    arc.Reserve(n);
    taus.Reserve(n);
    const double delta = phis[i] * (v2 - v1) / (n - 1);
    double alpha = v1 * phis[i];
    double tau = alpha;
    for (unsigned j = 0; j < n; ++j) {
      if (j > 0) {
        alpha += delta;
        // Interpolation needs increasing parameters. Where a section has shrunk to almost no
        // angle, the points may coincide but their parameters still advance by a small fixed
        // amount.
        tau = delta >= Math3D::constParamEpsilon ? alpha : tau + Math3D::constParamEpsilon;
      }
      const MbVector3D q = as[i] * std::cos(alpha) + bs[i] * std::sin(alpha);
      arc.Add(MbCartPoint3D(centres[i].x + q.x, centres[i].y + q.y, centres[i].z + q.z));
      taus.Add(tau);
    }
    if (!section.CreateNURBS4(arc, taus, false)) return nullptr;
    const SArray<MbCartPoint3D>& control = section.pointList;
    // The first section sets the number of columns; one that disagrees cannot share the net, and
    // the whole form is given up.
    if (i == 0) columns.resize(control.Count());
    if (control.Count() != columns.size()) return nullptr;
    for (unsigned k = 0; k < control.Count(); ++k) {
      if (i == 0) columns[k].Reserve(count);
      columns[k].Add(control[k]);
    }
  }
  // The knots are in angle and are mapped to v here. Those of the last section stand for all,
  // since each section was sampled at n evenly spaced values.
  section.SetLimitParam(v1, v2);
  const SArray<double> vKnots = section.knots;
  const int vOrder = section.order;
  Array2<MbCartPoint3D> net(unsigned(columns.size()), count);
  MbNurbs3D column;
  for (unsigned k = 0; k < columns.size(); ++k) {
    // The second interpolation runs along u through control point k of the sections. Its count
    // must equal the number of sections, because the net has been sized for that.
    if (!column.CreateNURBS4(columns[k], params, false) || column.pointList.Count() != count) return nullptr;
    for (unsigned i = 0; i < count; ++i) net(k, i) = column.pointList[i];
  }
  Array2<double> weights(unsigned(columns.size()), count);
  // With equal weights the surface is not rational: the arcs are interpolated at their sample
  // points and not reproduced exactly.
  for (unsigned k = 0; k < columns.size(); ++k)
    for (unsigned i = 0; i < count; ++i) weights(k, i) = 1.0;
  return new MbSplineSurface(column.order, vOrder, false, false, net, weights, column.knots, vKnots);
}

namespace {

// A limit of kind with one node per point (the point; every other node field zero).
MbLimit* LimitOfPoints(const MbCartPoint3D* points, int count, int kind) {
  MbLimit* limit = new MbLimit(char(kind & 0xFF));
  limit->nodes.Reserve(unsigned(count));
  for (int i = 0; i < count; ++i) {
    MbHeptaVector node;
    node.point = points[i];
    limit->nodes.Add(node);
  }
  return limit;
}

// The foot of p on the spine, wrapped by the period into a closed spine's range or clamped into
// an open one's; false when the projection fails.
bool SpineFoot(const MbCurve3D& spine, const MbCartPoint3D& p, double& t) {
  double foot = spine.GetTMin();
  // t is written only on success, so a caller's preset value survives a failed projection.
  if (!spine.NearPointProjection(p, foot, false) || !std::isfinite(foot)) return false;
  const double tmin = spine.GetTMin(), tmax = spine.GetTMax();
  if (foot < tmin || foot > tmax) {
    const double period = tmax - tmin;
    if (spine.IsClosed() && period > 0.0)
      foot -= period * std::floor((foot - tmin) / period);
    else
      foot = std::min(std::max(foot, tmin), tmax);
  }
  t = foot;
  return true;
}

} // namespace

// 1. An edge without limits gets a start limit of the start points and an end limit of the end
//    points (the start limit itself when both are one array); an edge with a limit keeps its own.
// 2. With both limits, the start parameter is set to the spine's start and the end parameter to
//    its end; then each becomes its point's foot on the spine when the projection succeeds (the
//    shared limit only the start). For separate limits, a cleared sense flag exchanges them.
// 3. Separate limits whose end does not lie beyond the start: a closed spine moves the end one
//    period on, an open one loses both limits.
void MbBlendedEdge::InitLimit(const MbCartPoint3D* startPoints, int startCount, int startKind,
                              const MbCartPoint3D* endPoints, int endCount, int endKind) {
  if (startLimit == nullptr && endLimit == nullptr) {
    if (startPoints != nullptr && startCount > 0)
      startLimit = LimitOfPoints(startPoints, startCount, startKind);
    if (endPoints != nullptr && endCount > 0)
      endLimit = endPoints == startPoints && startLimit != nullptr
                     ? startLimit
                     : LimitOfPoints(endPoints, endCount, endKind);
  }
  if (startLimit == nullptr || endLimit == nullptr || spine == nullptr) return;
  if (startLimit->nodes.Count() == 0 || endLimit->nodes.Count() == 0) return;
  // The spine's ends are set first as a fallback: a failed projection then leaves that side of the
  // edge at full length.
  startLimit->nodes[0].parameter = spine->GetTMin();
  endLimit->nodes[0].parameter = spine->GetTMax();
  double t = 0.0;
  if (SpineFoot(*spine, startLimit->nodes[0].point, t)) startLimit->nodes[0].parameter = t;
  if (startLimit == endLimit) return;
  if (SpineFoot(*spine, endLimit->nodes[0].point, t)) endLimit->nodes[0].parameter = t;
  if (!IsSense()) std::swap(startLimit, endLimit);
  // Taken after the exchange, so it refers to the limit that is now the end.
  double& end = endLimit->nodes[0].parameter;
  if (startLimit->nodes[0].parameter + Math3D::constParamEpsilon > end) {
    if (spine->IsClosed()) {
      // On a closed spine from 0 to 10 a start at 8 and an end at 2 mean the piece across the
      // seam, stored as 8 to 12.
      end += spine->GetTMax() - spine->GetTMin();
    } else {
      delete startLimit;
      delete endLimit;
      startLimit = endLimit = nullptr;
    }
  }
}

void MbBlendedEdge::CorrectU(double& u) const {
  const double umin = GetUMin(), umax = GetUMax();
  // Both ends belong to the range, so umax itself is not wrapped back to umin.
  if (u >= umin && u <= umax) return;
  if (IsUClosed()) {
    const double period = umax - umin;
    if (period > 0.0 && std::isfinite(period)) {
      // The wrap counts from the edge's own start: in a range of 3 to 13 the value 1 becomes 11.
      // An empty or infinite period falls through to the clamp.
      u -= period * std::floor((u - umin) / period);
      return;
    }
  }
  if (u < umin)
    u = umin;
  else if (u > umax)
    u = umax;
}

void MbBlendedEdge::CheckParam(double& u, double& v) const {
  CorrectU(u);
  // Later SpineAt and Norm calls depend on this assignment; they have no parameter of their own
  // for u.
  lastT = u;
  if (v < 0.0)
    v = 0.0;
  else if (v > 1.0)
    v = 1.0;
}

// Unlike CheckParam this leaves an overshooting u of an open edge as it is and reports the excess
// in du, which it writes only then; callers therefore start du at zero. Also v may leave 0 to 1,
// so the arc continues round its circle.
bool MbBlendedEdge::CheckParamExtended(double& u, double& v, double& du) const {
  const double umin = GetUMin(), umax = GetUMax();
  bool extended = !IsUClosed() && (u < umin || u > umax);
  // At a pole there is no useful tangent to continue along, so u is held at the end and treated as
  // inside.
  if (extended && u < umin && GetPoleUMin()) {
    u = umin;
    extended = false;
  } else if (extended && u > umax && GetPoleUMax()) {
    u = umax;
    extended = false;
  }
  double t = u;
  CorrectU(t);
  lastT = t;
  if (extended) du = u - t;
  if (fun != nullptr && (v < -2.0 || v > 2.0)) {
    double phi = 0.0;
    fun->GetFun(lastT, nullptr, nullptr, &phi);
    double w = v * phi;
    // Whole turns are taken out so that a far v does not lose precision. With phi a quarter turn,
    // v = 5 is 450 degrees and becomes 90, that is v = 1. A zero phi gives w = 0 and never reaches
    // the division.
    if (std::fabs(w) > Math::PI2) {
      w -= Math::PI2 * std::floor(w / Math::PI2);
      v = w / phi;
    }
  }
  return extended;
}

void MbBlendedEdge::RegenerateCosSin(double angle) const {
  // Derivatives at one point repeat the same angle, and the last pair is kept for them. Any change
  // of more than 2^-52 computes it anew.
  if (std::fabs(angle - angleKey) > kDoubleRound) {
    cosValue = std::cos(angle);
    sinValue = std::sin(angle);
    angleKey = angle;
  }
}

// These hand out derivatives at whatever u the edge last stored, so a caller runs CheckParam or an
// evaluator first; MbBlendBound relies on this.
void MbBlendedEdge::Norm(double v, MbVector3D& n) const { n = NormDerivative(0, 0, v); }
void MbBlendedEdge::NormU(double v, MbVector3D& n) const { n = NormDerivative(1, 0, v); }
void MbBlendedEdge::NormV(double v, MbVector3D& n) const { n = NormDerivative(0, 1, v); }
void MbBlendedEdge::NormUU(double v, MbVector3D& n) const { n = NormDerivative(2, 0, v); }
void MbBlendedEdge::NormVV(double v, MbVector3D& n) const { n = NormDerivative(0, 2, v); }
void MbBlendedEdge::NormUV(double v, MbVector3D& n) const { n = NormDerivative(1, 1, v); }
void MbBlendedEdge::NormUUU(double v, MbVector3D& n) const { n = NormDerivative(3, 0, v); }
void MbBlendedEdge::NormUUV(double v, MbVector3D& n) const { n = NormDerivative(2, 1, v); }
void MbBlendedEdge::NormUVV(double v, MbVector3D& n) const { n = NormDerivative(1, 2, v); }
void MbBlendedEdge::NormVVV(double v, MbVector3D& n) const { n = NormDerivative(0, 3, v); }
void MbBlendedEdge::NormUVVV(double v, MbVector3D& n) const { n = NormDerivative(1, 3, v); }

void MbBlendedEdge::ExactForm(double u1, double u2) {
  if (fun == nullptr || u1 == -Math3D::determinantMax || u2 == -Math3D::determinantMax || !(u2 > u1)) return;
  CorrectU(u1);
  CorrectU(u2);
  // Correcting may wrap the end past the seam: on a range of 0 to 10, 8 to 12 turns into 8 to 2,
  // and a period brings the end back to 12.
  if (IsUClosed() && u1 + Math3D::constParamEpsilon > u2) u2 += GetUMax() - GetUMin();
  if (!(u2 > u1)) return;
  if (exactUMin == -Math3D::determinantMax || exactUMax == -Math3D::determinantMax) {
    exactUMin = u1;
    exactUMax = u2;
  } else {
    // The stored range grows to enclose all ranges requested so far, while the solver is given
    // just the new one.
    exactUMin = std::fmin(exactUMin, u1);
    exactUMax = std::fmax(exactUMax, u2);
  }
  fun->ExactForm(u1, u2);
}

// The edge takes over the limit and deletes the previous one, unless the other end still uses it.
// Setting the limit already held changes nothing.
void MbBlendedEdge::SetStartLimit(MbLimit* limit) {
  if (limit == startLimit) return;
  DropLimit(startLimit, endLimit);
  startLimit = limit;
}

void MbBlendedEdge::SetEndLimit(MbLimit* limit) {
  if (limit == endLimit) return;
  DropLimit(endLimit, startLimit);
  endLimit = limit;
}

namespace {

// One stored limit: count, kind, then point and parameter of each node. Null for a count of 0
// and for damage (a count beyond the record or above kMaxLimitNodes, a value that is not finite),
// which also sets bad.
MbLimit* ReadLimit(reader& in, bool& bad) {
  int32_t count = 0;
  in >> count;
  if (count == 0) return nullptr;
  // The count is compared with the record before memory is reserved, so a damaged number cannot
  // ask for a huge array.
  if (count < 0 || count > kMaxLimitNodes || !in.CheckCount(uint64_t(count), kLimitNodeBytes)) {
    bad = true;
    return nullptr;
  }
  char kind = 0;
  in >> kind;
  MbLimit* limit = new MbLimit(kind);
  limit->nodes.Reserve(unsigned(count));
  for (int32_t i = 0; i < count; ++i) {
    MbHeptaVector node;
    in >> node.point;
    in >> node.parameter;
    // Reading goes on after a bad value so that the remaining nodes are still consumed; Read
    // discards the limits afterwards.
    if (!std::isfinite(node.point.x) || !std::isfinite(node.point.y) || !std::isfinite(node.point.z) ||
        !std::isfinite(node.parameter))
      bad = true;
    limit->nodes.Add(node);
  }
  return limit;
}

void WriteLimit(writer& out, const MbLimit* limit) {
  const int32_t count = limit != nullptr ? int32_t(limit->nodes.Count()) : 0;
  out << count;
  // A missing limit and one without nodes are written alike, as a count of zero without a kind,
  // and both come back as null.
  if (count == 0) return;
  out << limit->kind;
  for (const MbHeptaVector& node : limit->nodes) {
    out << node.point;
    out << node.parameter;
  }
}

// Equal in kind, count and each node's point and parameter: what the record keeps of a limit.
bool SameStoredLimit(const MbLimit& a, const MbLimit& b) {
  if (a.kind != b.kind || a.nodes.Count() != b.nodes.Count()) return false;
  for (unsigned i = 0; i < a.nodes.Count(); ++i) {
    const MbHeptaVector &p = a.nodes[i], &q = b.nodes[i];
    if (p.point.x != q.point.x || p.point.y != q.point.y || p.point.z != q.point.z ||
        p.parameter != q.parameter)
      return false;
  }
  return true;
}

template <class T>
T* TakeObject(reader& in) {
  TapeBase* got = in.readObjectPointer();
  T* obj = in.As<T>(got);
  if (obj == nullptr) {
    in.Discard(got);
    return nullptr;
  }
  // The edge counts what it takes. An object of another class is discarded and reported as
  // missing, and the stream has still moved past it.
  ++obj->useCount;
  return obj;
}

void MarkShared(GeometricItem* item) {
  if (item != nullptr) item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
}

} // namespace

void MbBlendedEdge::Read(reader& in, MbBlendedEdge* obj) {
  MbSurface::Read(in, obj);
  in >> obj->flags;
  obj->surface1 = TakeObject<MbSurface>(in);
  obj->surface2 = TakeObject<MbSurface>(in);
  obj->spine = TakeObject<MbCurve3D>(in);
  in >> obj->radius1;
  in >> obj->radius2;
  bool bad = !std::isfinite(obj->radius1) || !std::isfinite(obj->radius2);
  double exact1 = -Math3D::determinantMax, exact2 = -Math3D::determinantMax;
  // The exact range and the limits exist only in records above this version; for older ones
  // InverseU is applied instead.
  if (in.Version() > kVersionWithoutLimits) {
    in >> exact1;
    in >> exact2;
    if (!std::isfinite(exact1) || !std::isfinite(exact2)) bad = true;
    MbLimit* start = ReadLimit(in, bad);
    // After damage the position in the record can no longer be relied on, so the second limit is
    // not attempted.
    MbLimit* end = bad ? nullptr : ReadLimit(in, bad);
    // The record holds two limits even when the edge shared one. Equal contents are joined again,
    // as otherwise a closed edge would come back open.
    if (start != nullptr && end != nullptr && SameStoredLimit(*start, *end)) {
      delete end;
      end = start;
    }
    obj->startLimit = start;
    obj->endLimit = end;
  } else {
    obj->InverseU();
  }
  // The exact range is cleared so that the ExactForm call below enters the stored one into a fresh
  // solver; an empty stored range makes that call return at once.
  obj->exactUMin = obj->exactUMax = -Math3D::determinantMax;
  obj->angleKey = -Math3D::determinantMax;
  obj->fun = nullptr;
  if (bad) {
    // The first call spares a limit that the end shares, and the second deletes it. Zeroed radii
    // keep the remaining object finite.
    obj->SetStartLimit(nullptr);
    obj->SetEndLimit(nullptr);
    if (!std::isfinite(obj->radius1)) obj->radius1 = 0.0;
    if (!std::isfinite(obj->radius2)) obj->radius2 = 0.0;
    in.SetError(tapeBadObject);
    return;
  }
  if (obj->surface1 != nullptr && obj->surface2 != nullptr && obj->spine != nullptr && obj->CreateFun())
    obj->ExactForm(exact1, exact2);
  else
    in.SetError(tapeBadObject);
}

void MbBlendedEdge::Write(writer& out, const MbBlendedEdge* obj) {
  MbSurface::Write(out, obj);
  out << obj->flags;
  // The shared mark must be current before the pointer is written, so it is refreshed from the use
  // count for each item.
  MarkShared(obj->surface1);
  out.writeObjectPointer(obj->surface1);
  MarkShared(obj->surface2);
  out.writeObjectPointer(obj->surface2);
  MarkShared(obj->spine);
  out.writeObjectPointer(obj->spine);
  out << obj->radius1;
  out << obj->radius2;
  out << obj->exactUMin;
  out << obj->exactUMax;
  WriteLimit(out, obj->startLimit);
  // Must keep the order in which Read takes the fields: start limit first, then end limit.
  WriteLimit(out, obj->endLimit);
}

// N = Re(E w) with E = exp(-i v phi) and w = a + i b. A derivative by u of (P E) is (P' + P p) E,
// p = -i v phi'; a derivative by v multiplies by q = -i phi. The partial derivative is then
// Re(sum over k of C(m, k) (D^k Q) E w^(m - k)), Q = q^n, D the u-derivative rule.
inline MbVector3D MbBlendedEdge::NormDerivative(int m, int n, double v) const {
  if (fun == nullptr) return MbVector3D();
  SectionJet jet;
  // Derivatives by v need no further solver calls, since v enters only through the exponential;
  // the order by u alone decides how much is fetched.
  FillJet(*fun, lastT, m, jet);
  RegenerateCosSin(v * jet.phi[0]);
  const Complex e(cosValue, -sinValue);
  // -i x for a real x.
  auto minusI = [](double x) { return Complex(0.0, -x); };
  // Each v-derivative multiplies by q. At v = 0 with E = 1, the first one is Re(-i phi (a + i b))
  // = phi b: the arc leaves a in the direction of b at a speed of phi.
  const Complex q = minusI(jet.phi[0]), q1 = minusI(jet.phi[1]), q2 = minusI(jet.phi[2]);
  const Complex p = minusI(v * jet.phi[1]), p1 = minusI(v * jet.phi[2]), p2 = minusI(v * jet.phi[3]);
  // D^k Q for k = 0 ... m.
  Complex c[4];
  // The cases go only as far as the evaluators ask: three u-orders for n = 0, two for n = 1 and
  // one for n = 2 or 3. A higher mix needs its coefficients added here, otherwise they would count
  // as zero.
  switch (n) {
  case 0:
    c[0] = 1.0;
    c[1] = p;
    c[2] = p1 + p * p;
    c[3] = p2 + 3.0 * p * p1 + p * p * p;
    break;
  case 1:
    c[0] = q;
    c[1] = q1 + q * p;
    c[2] = q2 + 2.0 * q1 * p + q * (p1 + p * p);
    break;
  case 2:
    c[0] = q * q;
    c[1] = 2.0 * q * q1 + q * q * p;
    break;
  default:
    c[0] = q * q * q;
    c[1] = 3.0 * q * q * q1 + q * q * q * p;
    break;
  }
  static const double kBinomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
  MbVector3D r;
  // The Leibniz sum for the product of Q E and w: k orders fall on the factor and m - k on the
  // section vectors. For m = 1 and n = 1 it is q E w' + (q1 + q p) E w.
  for (int k = 0; k <= m; ++k) r += RealPart(kBinomial[m][k] * c[k] * e, jet.a[m - k], jet.b[m - k]);
  return r;
}

inline MbVector3D MbBlendedEdge::SpineAt(int k) const {
  // A missing spine counts as the origin with zero derivatives, so an empty edge still evaluates.
  if (spine == nullptr) return MbVector3D();
  MbVector3D d;
  switch (k) {
  case 0: {
    MbCartPoint3D p;
    spine->_PointOn(lastT, p);
    return MbVector3D(p.x, p.y, p.z);
  }
  case 1:
    spine->_FirstDer(lastT, d);
    break;
  case 2:
    spine->_SecondDer(lastT, d);
    break;
  default:
    spine->_ThirdDer(lastT, d);
    break;
  }
  return d;
}

bool MbBlendedEdge::LimitParameter(const MbLimit* limit, double& t) {
  // Without a limit, or with one that yields no parameter, the caller falls back to the end of the
  // spine.
  return limit != nullptr && limit->GetParameter(t);
}

void MbBlendedEdge::DropLimit(MbLimit* limit, const MbLimit* other) {
  // The comparison protects a limit shared by both ends; the remaining pointer goes on owning it.
  if (limit != other) delete limit;
}

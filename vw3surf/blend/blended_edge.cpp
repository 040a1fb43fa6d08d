#include "vw3surf/blend/blended_edge.h"

#include <cmath>

#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/blend/blended_edge_fun_common.h"
#include "vw3surf/blend/blended_edge_fun_plane_cone.h"
#include "vw3surf/blend/blended_edge_fun_plane_cyl.h"
#include "vw3surf/blend/blended_edge_fun_plane_plane.h"

namespace {

// A complex number with the plain product (no special handling of infinities, which the
// library's product takes a call for).
struct Complex {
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
  MbVector3D a[4], b[4];
  double phi[4] = {0.0, 0.0, 0.0, 0.0};
};

void FillJet(const PsBlendedEdgeFun& fun, double t, int order, SectionJet& jet) {
  fun.GetFun(t, &jet.a[0], &jet.b[0], &jet.phi[0]);
  if (order >= 1) fun.FirstDer(t, &jet.a[1], &jet.b[1], &jet.phi[1]);
  if (order >= 2) fun.SecondDer(t, &jet.a[2], &jet.b[2], &jet.phi[2]);
  if (order >= 3) fun.ThirdDer(t, &jet.a[3], &jet.b[3], &jet.phi[3]);
}

// Re(k (a + i b)) for a complex factor k.
MbVector3D RealPart(const Complex& k, const MbVector3D& a, const MbVector3D& b) {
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
  if (a == nullptr || b == nullptr) return a == b;
  return a == b || a->IsSame(*b);
}

} // namespace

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
  if (other.endLimit == other.startLimit)
    endLimit = startLimit;
  else if (other.endLimit != nullptr)
    endLimit = new MbLimit(*other.endLimit);
  if (other.fun != nullptr) fun = other.fun->Duplicate(*this);
}

MbBlendedEdge::~MbBlendedEdge() {
  DropItem(surface1);
  DropItem(surface2);
  DropItem(spine);
  delete fun;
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
  delete fun;
  fun = nullptr;
  MbSurface* s1 = e.surface1;
  MbSurface* s2 = e.surface2;
  MbCurve3D* c = e.spine;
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
  if (fun != nullptr) fun->Transform(matrix);
  if (OwnedAlone(surface1)) surface1->Transform(matrix);
  if (OwnedAlone(surface2)) surface2->Transform(matrix);
  if (OwnedAlone(spine)) spine->Transform(matrix);
  if (startLimit != nullptr) startLimit->Transform(matrix);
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
  if (LimitParameter(startLimit, t)) return t;
  return spine != nullptr ? spine->GetTMin() : 0.0;
}

double MbBlendedEdge::GetVMin() const { return 0.0; }

double MbBlendedEdge::GetUMax() const {
  double t = 0.0;
  if (endLimit != startLimit && LimitParameter(endLimit, t)) return t;
  if (spine == nullptr) return 0.0;
  double start = 0.0;
  if (endLimit == startLimit && LimitParameter(startLimit, start) && spine->IsClosed())
    return spine->GetTMax() + start - spine->GetTMin();
  return spine->GetTMax();
}

double MbBlendedEdge::GetVMax() const { return 1.0; }

bool MbBlendedEdge::IsUClosed() const {
  return startLimit == endLimit && spine != nullptr && spine->IsClosed();
}

bool MbBlendedEdge::IsVClosed() const { return false; }

void MbBlendedEdge::PointOn(double& u, double& v, MbCartPoint3D& p) const {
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
  d = SpineAt(1);
  if (fun != nullptr) d += NormDerivative(1, 0, v) * std::fabs(radius1);
}

void MbBlendedEdge::_DeriveV(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  d = MbVector3D();
  if (fun == nullptr) return;
  d = NormDerivative(0, 1, v);
  if (extended) d += NormDerivative(1, 1, v) * du;
  d *= std::fabs(radius1);
}

void MbBlendedEdge::_DeriveUU(double u, double v, MbVector3D& d) const {
  double du = 0.0;
  d = MbVector3D();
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
  const double tol = kDoubleRound * Norm1(f.du) * Norm1(f.dv);
  if (!(len >= tol) || !(len >= Math3D::determinantMin)) return 0.0;
  return len;
}

// n_x / |n| - n (n . n_x) / |n|^3.
MbVector3D UnitDerivative(const MbVector3D& n, const MbVector3D& nx, double len) {
  return nx / len - n * ((n * nx) / (len * len * len));
}

} // namespace

void MbBlendedEdge::_Normal(double u, double v, MbVector3D& n) const {
  double du = 0.0;
  const bool extended = CheckParamExtended(u, v, du);
  n = MbVector3D();
  if (fun == nullptr) return;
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
  if (len > 0.0) d = UnitDerivative(c, (f.duv | f.dv) + (f.du | f.dvv), len);
}

bool MbBlendedEdge::GetPoleUMin() const { return (flags & flagPoleUMin) != 0; }

bool MbBlendedEdge::GetPoleUMax() const { return (flags & flagPoleUMax) != 0; }

bool MbBlendedEdge::GetPoleVMin() const { return false; }

bool MbBlendedEdge::GetPoleVMax() const { return false; }

namespace {

// The library's section solvers in the order they are tried: plane-cylinder, plane-cone,
// plane-blend, then the general solver.
constexpr detail::BlendFunCandidate kBlendFunCandidates[] = {
    detail::CreatePlaneCylFun, detail::CreatePlaneConeFun, detail::CreatePlanePlaneFun,
    detail::CreateCommonFun};

} // namespace

bool MbBlendedEdge::CreateFun() {
  if (std::fabs(radius1) <= Math3D::absEpsilon) return true;
  if (fun != nullptr) return true;
  if (surface1 == nullptr || surface2 == nullptr || spine == nullptr) return false;
  if (detail::BlendFunCandidate front = detail::GetBlendFunCandidate()) fun = front(*this);
  for (detail::BlendFunCandidate candidate : kBlendFunCandidates) {
    if (fun != nullptr) break;
    if (candidate != nullptr) fun = candidate(*this);
  }
  angleKey = -Math3D::determinantMax;
  return fun != nullptr;
}

bool MbBlendedEdge::SetExact(bool exact) const { return fun != nullptr ? fun->SetExact(exact) : true; }

bool MbBlendedEdge::IsExact() const { return fun != nullptr ? fun->IsExact() : true; }

void MbBlendedEdge::GetFun(double t, MbVector3D& a, MbVector3D& b, double& angle) const {
  CorrectU(t);
  lastT = t;
  a = MbVector3D();
  b = MbVector3D();
  angle = 0.0;
  if (fun != nullptr) fun->GetFun(t, &a, &b, &angle);
}

void MbBlendedEdge::CorrectU(double& u) const {
  const double umin = GetUMin(), umax = GetUMax();
  if (u >= umin && u <= umax) return;
  if (IsUClosed()) {
    const double period = umax - umin;
    if (period > 0.0 && std::isfinite(period)) {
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
  lastT = u;
  if (v < 0.0)
    v = 0.0;
  else if (v > 1.0)
    v = 1.0;
}

bool MbBlendedEdge::CheckParamExtended(double& u, double& v, double& du) const {
  const double umin = GetUMin(), umax = GetUMax();
  bool extended = !IsUClosed() && (u < umin || u > umax);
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
    if (std::fabs(w) > Math::PI2) {
      w -= Math::PI2 * std::floor(w / Math::PI2);
      v = w / phi;
    }
  }
  return extended;
}

void MbBlendedEdge::RegenerateCosSin(double angle) const {
  if (std::fabs(angle - angleKey) > kDoubleRound) {
    cosValue = std::cos(angle);
    sinValue = std::sin(angle);
    angleKey = angle;
  }
}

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
  if (IsUClosed() && u1 + Math3D::constParamEpsilon > u2) u2 += GetUMax() - GetUMin();
  if (!(u2 > u1)) return;
  if (exactUMin == -Math3D::determinantMax || exactUMax == -Math3D::determinantMax) {
    exactUMin = u1;
    exactUMax = u2;
  } else {
    exactUMin = std::fmin(exactUMin, u1);
    exactUMax = std::fmax(exactUMax, u2);
  }
  fun->ExactForm(u1, u2);
}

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

// N = Re(E w) with E = exp(-i v phi) and w = a + i b. A derivative by u of (P E) is (P' + P p) E,
// p = -i v phi'; a derivative by v multiplies by q = -i phi. The partial derivative is then
// Re(sum over k of C(m, k) (D^k Q) E w^(m - k)), Q = q^n, D the u-derivative rule.
inline MbVector3D MbBlendedEdge::NormDerivative(int m, int n, double v) const {
  if (fun == nullptr) return MbVector3D();
  SectionJet jet;
  FillJet(*fun, lastT, m, jet);
  RegenerateCosSin(v * jet.phi[0]);
  const Complex e(cosValue, -sinValue);
  // -i x for a real x.
  auto minusI = [](double x) { return Complex(0.0, -x); };
  const Complex q = minusI(jet.phi[0]), q1 = minusI(jet.phi[1]), q2 = minusI(jet.phi[2]);
  const Complex p = minusI(v * jet.phi[1]), p1 = minusI(v * jet.phi[2]), p2 = minusI(v * jet.phi[3]);
  // D^k Q for k = 0 ... m.
  Complex c[4];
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
  for (int k = 0; k <= m; ++k) r += RealPart(kBinomial[m][k] * c[k] * e, jet.a[m - k], jet.b[m - k]);
  return r;
}

inline MbVector3D MbBlendedEdge::SpineAt(int k) const {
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
  return limit != nullptr && limit->GetParameter(t);
}

void MbBlendedEdge::DropLimit(MbLimit* limit, const MbLimit* other) {
  if (limit != other) delete limit;
}

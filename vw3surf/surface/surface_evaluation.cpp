// Default evaluation of the surface interface: tangents, normals with the pole rule, Weingarten
// derivatives, the continuation beyond open borders, curvatures, and the point tests.
#include "vw3surf/surface/surface.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/thresholds.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/detail/fundamental_forms.h"

namespace {

// The part of the plane a direction is in: inside the range, or beyond it in an open direction
// (where the continuation takes over).
bool Extends(double t, double tmin, double tmax, bool closed) { return !closed && !(t >= tmin && t <= tmax); }

// t moved by the pole shift away from the nearer of its two bounds (upwards when equally near).
double ShiftOffBorder(double t, double tmin, double tmax) {
  // With a range of 0 to 10, t = 0 moves up and t = 10 moves down, so a parameter on a bound ends
  // up inside the range.
  return std::fabs(t - tmax) >= std::fabs(t - tmin) ? t + detail::kPoleShift : t - detail::kPoleShift;
}

MbVector3D Unit(MbVector3D v) {
  v.Normalize();
  return v;
}

using detail::Forms;

// The corrected pair of the continuation: copies of u and v passed through PointOn.
struct Corrected {
  double u, v;     // the caller's parameters
  double cu, cv;   // as PointOn corrected them
  bool uExt, vExt; // the direction lies beyond an open border
  // PointOn takes cu and cv by reference and may change them, so the caller's pair is kept apart
  // and the border tests use that pair, not the corrected one. A NaN fails both comparisons in
  // Extends and so counts as beyond an open border.
  Corrected(const MbSurface& s, double uu, double vv, MbCartPoint3D* p) : u(uu), v(vv), cu(uu), cv(vv) {
    MbCartPoint3D q;
    s.PointOn(cu, cv, p != nullptr ? *p : q);
    uExt = Extends(u, s.GetUMin(), s.GetUMax(), s.IsUClosed());
    vExt = Extends(v, s.GetVMin(), s.GetVMax(), s.IsVClosed());
  }
  // The overshoot past the border: with an open range of 0 to 10, u = 12 and a PointOn that clamps
  // to 10, it is 2. Use it only when uExt is set, since in a closed direction a correction by
  // whole periods would show up here as well.
  double du() const { return u - cu; }
  double dv() const { return v - cv; }
};

using Derivative = void (MbSurface::*)(double&, double&, MbVector3D&) const;

// The correcting derivative f at copies of the corrected pair.
MbVector3D At(const MbSurface& s, const Corrected& c, Derivative f) {
  // The derivatives take their parameters by reference, so each call gets fresh copies and c stays
  // valid for the next one.
  double u = c.cu, v = c.cv;
  MbVector3D d;
  (s.*f)(u, v, d);
  return d;
}

// |d1 x d2| / |d1|^3 of an iso-line with |d1| = len, checked by the caller.
double IsoCurvature(const MbVector3D& d1, const MbVector3D& d2, double len) {
  // The operator | is the cross product and * between vectors the dot product. For a circle of
  // radius 2 walked by angle both derivatives have length 2 and are perpendicular, giving 4 / 8 =
  // 0.5.
  return (d1 | d2).Length() / (len * len * len);
}

} // namespace

// ---- GeometricItem --------------------------------------------------------------------------

double MbSurface::DistanceToPoint(const MbCartPoint3D& p) const {
  double u = GetUMin(), v = GetVMin();
  // The answer is ignored: after a failed projection the distance is measured to the surface point
  // at whatever u, v were left behind.
  NearPointProjection(p, u, v, false);
  MbCartPoint3D q;
  PointOn(u, v, q);
  return q.DistanceToPoint(p);
}

// ---- tangents and normals ---------------------------------------------------------------------

void MbSurface::TangentU(double& u, double& v, MbVector3D& t) const {
  DeriveU(u, v, t);
  t.Normalize();
}

void MbSurface::TangentV(double& u, double& v, MbVector3D& t) const {
  DeriveV(u, v, t);
  t.Normalize();
}

// Where one tangent vanishes, as at a pole, it is taken again slightly off the border in the other
// parameter, because a zero factor would leave the cross product without a direction. Only
// directions matter here, as the result is normalized.
void MbSurface::Normal(double& u, double& v, MbVector3D& n) const {
  MbVector3D pu, pv;
  DeriveU(u, v, pu);
  DeriveV(u, v, pv);
  if (pu.Length() < Math3D::lengthRegion) {
    // The shift goes into copies because DeriveU takes references and the caller's u, v must not
    // move off the pole.
    double su = u, sv = ShiftOffBorder(v, GetVMin(), GetVMax());
    DeriveU(su, sv, pu);
  }
  if (pv.Length() < Math3D::lengthRegion) _DeriveV(ShiftOffBorder(u, GetUMin(), GetUMax()), v, pv);
  n = Unit(pu | pv);
}

// The Weingarten formula: the second derivatives are projected on the unit normal and combined
// with the tangents. The tangents are the unshifted ones, even where Normal had to step off a pole
// to find n.
void MbSurface::NormalU(double& u, double& v, MbVector3D& d) const {
  MbVector3D pu, pv, puu, puv, n;
  DeriveU(u, v, pu);
  DeriveV(u, v, pv);
  DeriveUU(u, v, puu);
  DeriveUV(u, v, puv);
  Normal(u, v, n);
  d = Forms(pu, pv).NormalU(puu * n, puv * n, pu, pv);
}

void MbSurface::NormalV(double& u, double& v, MbVector3D& d) const {
  MbVector3D pu, pv, pvv, puv, n;
  DeriveU(u, v, pu);
  DeriveV(u, v, pv);
  DeriveVV(u, v, pvv);
  DeriveUV(u, v, puv);
  Normal(u, v, n);
  d = Forms(pu, pv).NormalV(puv * n, pvv * n, pu, pv);
}

// ---- the continuation beyond open borders -------------------------------------------------------

void MbSurface::_PointOn(double u, double v, MbCartPoint3D& p) const {
  // The constructor has already put the corrected point into p; the terms below continue it
  // linearly in each direction. With overshoots 2 and 3 the result is p + 2 Su + 3 Sv + 6 Suv, all
  // taken at the corrected pair.
  const Corrected c(*this, u, v, &p);
  if (c.uExt) p = p + At(*this, c, &MbSurface::DeriveU) * c.du();
  if (c.vExt) p = p + At(*this, c, &MbSurface::DeriveV) * c.dv();
  if (c.uExt && c.vExt) p = p + At(*this, c, &MbSurface::DeriveUV) * (c.du() * c.dv());
}

void MbSurface::_DeriveU(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  d = At(*this, c, &MbSurface::DeriveU);
  // This is the u derivative of the expression in _PointOn. It is linear in u beyond a u border,
  // so du never appears, while the mixed term leaves Suv times dv.
  if (c.vExt) d += At(*this, c, &MbSurface::DeriveUV) * c.dv();
}

void MbSurface::_DeriveV(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  d = At(*this, c, &MbSurface::DeriveV);
  if (c.uExt) d += At(*this, c, &MbSurface::DeriveUV) * c.du();
}

void MbSurface::_DeriveUU(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  // The continuation is linear in u, so its second u derivative is zero there, whatever v is.
  if (c.uExt) {
    d.Init(0.0, 0.0, 0.0);
    return;
  }
  d = At(*this, c, &MbSurface::DeriveUU);
  if (c.vExt) d += At(*this, c, &MbSurface::DeriveUUV) * c.dv();
}

void MbSurface::_DeriveVV(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  if (c.vExt) {
    d.Init(0.0, 0.0, 0.0);
    return;
  }
  d = At(*this, c, &MbSurface::DeriveVV);
  if (c.uExt) d += At(*this, c, &MbSurface::DeriveUVV) * c.du();
}

void MbSurface::_DeriveUV(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  // No correction term is needed: differentiating the continuation once in u and once in v leaves
  // just Suv at the corrected pair, whichever borders are passed.
  d = At(*this, c, &MbSurface::DeriveUV);
}

void MbSurface::_DeriveUUU(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  // Beyond a v border alone, the value at that border is used as it stands.
  d = c.uExt ? MbVector3D() : At(*this, c, &MbSurface::DeriveUUU);
}

void MbSurface::_DeriveUUV(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  d = c.uExt ? MbVector3D() : At(*this, c, &MbSurface::DeriveUUV);
}

void MbSurface::_DeriveUVV(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  d = c.vExt ? MbVector3D() : At(*this, c, &MbSurface::DeriveUVV);
}

void MbSurface::_DeriveVVV(double u, double v, MbVector3D& d) const {
  const Corrected c(*this, u, v, nullptr);
  d = c.vExt ? MbVector3D() : At(*this, c, &MbSurface::DeriveVVV);
}

void MbSurface::_TangentU(double u, double v, MbVector3D& t) const {
  _DeriveU(u, v, t);
  t.Normalize();
}

void MbSurface::_TangentV(double u, double v, MbVector3D& t) const {
  _DeriveV(u, v, t);
  t.Normalize();
}

void MbSurface::_Normal(double u, double v, MbVector3D& n) const {
  MbVector3D pu, pv;
  _DeriveU(u, v, pu);
  _DeriveV(u, v, pv);
  if (pu.Length() < Math3D::lengthRegion) {
    // v is a by-value copy and may be overwritten. If pv vanishes too, it is therefore retaken at
    // the shifted v, whereas Normal retakes it at the original one.
    v = ShiftOffBorder(v, GetVMin(), GetVMax());
    _DeriveU(u, v, pu);
  }
  if (pv.Length() < Math3D::lengthRegion) _DeriveV(ShiftOffBorder(u, GetUMin(), GetUMax()), v, pv);
  n = Unit(pu | pv);
}

void MbSurface::_NormalU(double u, double v, MbVector3D& d) const {
  MbVector3D pu, pv, puu, puv, n;
  _DeriveU(u, v, pu);
  _DeriveV(u, v, pv);
  _DeriveUU(u, v, puu);
  _DeriveUV(u, v, puv);
  _Normal(u, v, n);
  // Beyond an open u border puu is zero, so the first coefficient drops out and only puv * n
  // contributes.
  d = Forms(pu, pv).NormalU(puu * n, puv * n, pu, pv);
}

void MbSurface::_NormalV(double u, double v, MbVector3D& d) const {
  MbVector3D pu, pv, pvv, puv, n;
  _DeriveU(u, v, pu);
  _DeriveV(u, v, pv);
  _DeriveVV(u, v, pvv);
  _DeriveUV(u, v, puv);
  _Normal(u, v, n);
  d = Forms(pu, pv).NormalV(puv * n, pvv * n, pu, pv);
}

// The change of the normal along (du, dv) by the chain rule. The direction is not normalized, so
// doubling it doubles d.
void MbSurface::_NormalD(double u, double v, double du, double dv, MbVector3D& d) const {
  MbVector3D pu, pv, puu, pvv, puv, n;
  _DeriveU(u, v, pu);
  _DeriveV(u, v, pv);
  _DeriveUU(u, v, puu);
  _DeriveVV(u, v, pvv);
  _DeriveUV(u, v, puv);
  _Normal(u, v, n);
  const Forms f(pu, pv);
  if (f.D == 0.0) {
    d.Init(0.0, 0.0, 0.0);
    return;
  }
  // K is the coefficient of pvv along the normal, not a Gaussian curvature.
  const double L = puu * n, M = puv * n, K = pvv * n;
  d = f.NormalU(L, M, pu, pv) * du + f.NormalV(M, K, pu, pv) * dv;
}

// ---- curvatures -----------------------------------------------------------------------------------

double MbSurface::CurvatureU(double u, double v) const {
  MbVector3D pu, puu;
  _DeriveU(u, v, pu);
  const double len = pu.Length();
  // A collapsed iso-line, as at a pole, reports 0 instead of dividing by a vanishing length.
  if (len < Math3D::lengthEpsilon) return 0.0;
  _DeriveUU(u, v, puu);
  return IsoCurvature(pu, puu, len);
}

double MbSurface::CurvatureV(double u, double v) const {
  MbVector3D pv, pvv;
  _DeriveV(u, v, pv);
  const double len = pv.Length();
  if (len < Math3D::lengthEpsilon) return 0.0;
  _DeriveVV(u, v, pvv);
  return IsoCurvature(pv, pvv, len);
}

// ---- helpers ----------------------------------------------------------------------------------------

double MbSurface::NormalCurvatureU(double u, double v) const {
  // Signed, and only the part of the bending along the normal, unlike CurvatureU. On a sphere of
  // radius 2 the parallel at 60 degrees has radius 1: CurvatureU gives 1, this gives 0.5 in size,
  // with the sign set by the side n points to.
  MbVector3D pu, puu, n;
  _DeriveU(u, v, pu);
  _DeriveUU(u, v, puu);
  _Normal(u, v, n);
  const double E = pu * pu;
  // E is a squared length, hence the squared tolerance.
  if (E < Math3D::lengthEpsilon * Math3D::lengthEpsilon) return 0.0;
  return (n * puu) / E;
}

double MbSurface::NormalCurvatureV(double u, double v) const {
  MbVector3D pv, pvv, n;
  _DeriveV(u, v, pv);
  _DeriveVV(u, v, pvv);
  _Normal(u, v, n);
  const double G = pv * pv;
  if (G < Math3D::lengthEpsilon * Math3D::lengthEpsilon) return 0.0;
  return (n * pvv) / G;
}

double MbSurface::NormalCurvature(double u, double v, double du, double dv) const {
  MbVector3D pu, pv, puu, pvv, puv, n;
  _DeriveU(u, v, pu);
  _DeriveV(u, v, pv);
  _DeriveUU(u, v, puu);
  _DeriveVV(u, v, pvv);
  _DeriveUV(u, v, puv);
  _Normal(u, v, n);
  // Both sums are quadratic in (du, dv), so the length and sign of the direction cancel in the
  // quotient; (1, 0) gives the same as NormalCurvatureU. A zero or extremely short direction falls
  // under the tolerance and yields 0.
  const double first = du * du * (pu * pu) + 2.0 * du * dv * (pu * pv) + dv * dv * (pv * pv);
  if (first < Math3D::lengthEpsilon * Math3D::lengthEpsilon) return 0.0;
  const double second = du * du * (puu * n) + 2.0 * du * dv * (puv * n) + dv * dv * (pvv * n);
  return second / first;
}

bool MbSurface::IsPointOn(const MbCartPoint3D& p) const {
  double u = GetUMin(), v = GetVMin();
  // Unlike in DistanceToPoint, a failed projection settles the answer here.
  if (!NearPointProjection(p, u, v, false)) return false;
  MbCartPoint3D q;
  PointOn(u, v, q);
  const double d = q.DistanceToPoint(p);
  if (d <= Math3D::metricRegion) return true;
  MbVector3D pu, pv;
  DeriveU(u, v, pu);
  DeriveV(u, v, pv);
  // The parameter tolerances are turned into lengths by the local tangents: a region of 0.001 with
  // a tangent of length 50 allows 0.05. Taking the larger one keeps a usable tolerance where one
  // tangent vanishes.
  return d <= std::max(GetURegion() * pu.Length(), GetVRegion() * pv.Length());
}

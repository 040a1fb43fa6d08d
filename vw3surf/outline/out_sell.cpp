// The silhouette cell and the generator searches: the closed forms of cylinders and cones, the
// numeric pair search along one v line and the scan of an extrusion's v line.
#include "vw3surf/outline/out_sell.h"

#include <algorithm>
#include <cmath>

#include "core/containers/rparray.h"
#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/outline/out_data.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// The start spacing of the numeric searches, pi / 10.
constexpr double kOutStep = 0.3141592653589793;
// 2^-52: the relative rounding of the closed-form zero tests.
constexpr double kRounding = 2.220446049250313e-16;

double Norm1(const MbVector3D& a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); }

double ViewZ(MbVector3D a, const MbMatrix3D& m) {
  a.Transform(m);
  return a.z;
}

// u moved by whole multiples of period so that it lies in [umin, umin + period).
double MoveInto(double u, double umin, double period) {
  const double k = std::floor((u - umin) / period);
  if (k != 0.0) u -= k * period;
  return u;
}

// The roots of J cos u + L sin u = 0 with zeroJ, zeroL the zero tests: u1 in [umin, umin + pi),
// u2 = u1 + pi. False when both vanish.
bool HalfTurnRoots(double J, double L, bool zeroJ, bool zeroL, double umin, double& u1, double& u2) {
  if (zeroJ && zeroL) return false;
  double u = zeroL ? 0.5 * Math::PI : zeroJ ? 0.0 : std::atan(-J / L);
  u1 = MoveInto(u, umin, Math::PI);
  u2 = u1 + Math::PI;
  return true;
}

// atan(t), or atan(t) + pi when the sign of a + b t (the cosine's multiple) disagrees with c's.
double TanRoot(double a, double b, double c, double t) {
  double u = std::atan(t);
  if ((a + b * t > 0.0) != (c > 0.0)) u += Math::PI;
  return u;
}

// The cell's value and step with u solved for at (u, v).
void EvaluateAt(MbOutSell& cell, double u, double v) {
  cell.x[0] = u;
  cell.x[1] = v;
  cell.Function();
  cell.NewtonDelta();
}

} // namespace

// ---- MbOutSell ------------------------------------------------------------------------------

MbOutSell::MbOutSell(const MbSurface& s, const MbOutData& d) : data(&d), surface(&s) {}

void MbOutSell::Function() {
  const bool swap = oneVariable && !variableU;
  double u = swap ? x[1] : x[0];
  double v = swap ? x[0] : x[1];
  u = std::min(std::max(u, data->umin), data->umax);
  v = std::min(std::max(v, data->vmin), data->vmax);
  x[0] = swap ? v : u;
  x[1] = swap ? u : v;
  const MbMatrix3D& m = *data->matrix;
  const bool psp = data->perspective;
  const double d = data->distance;
  surface->_DeriveU(u, v, Su);
  surface->_DeriveV(u, v, Sv);
  Su.Transform(m);
  Sv.Transform(m);
  if (psp) {
    surface->_PointOn(u, v, P);
    P.Transform(m);
  }
  const bool wantU = !oneVariable || variableU;
  const bool wantV = !oneVariable || !variableU;
  if (recompute) {
    surface->_DeriveUV(u, v, Suv);
    Suv.Transform(m);
    if (psp) Suv.PspDerivative2Mix(d, P, Su, Sv);
    if (wantU) {
      surface->_DeriveUU(u, v, Suu);
      Suu.Transform(m);
      if (psp) Suu.PspDerivative2(d, P, Su);
    }
    if (wantV) {
      surface->_DeriveVV(u, v, Svv);
      Svv.Transform(m);
      if (psp) Svv.PspDerivative2(d, P, Sv);
    }
  }
  if (psp) {
    Su.PspDerivative(d, P);
    Sv.PspDerivative(d, P);
  }
  f[0] = Su.x * Sv.y - Su.y * Sv.x;
  if (recompute) {
    const double fu = Suu.x * Sv.y + Su.x * Suv.y - Suu.y * Sv.x - Su.y * Suv.x;
    const double fv = Suv.x * Sv.y + Su.x * Svv.y - Suv.y * Sv.x - Su.y * Svv.x;
    if (oneVariable) {
      df[0][0] = variableU ? fu : fv;
    } else {
      df[0][0] = fu;
      df[1][0] = fv;
    }
  }
}

void MbOutSell::NewtonDelta() {
  if (oneVariable) {
    const double d1 = df[0][0];
    det = d1;
    deltaOk = std::fabs(d1) > Math3D::determinantMin && std::fabs(f[0]) < Math3D::determinantMax;
    if (deltaOk) dx[0] = f[0] / d1;
    return;
  }
  const double s0 = f[0] * df[0][0], s1 = f[0] * df[1][0];
  if (recompute) {
    const double g = df[0][0] * df[0][0] + df[1][0] * df[1][0];
    deltaOk = std::fabs(g) > Math3D::determinantMin && std::fabs(s0) < Math3D::determinantMax &&
              std::fabs(s1) < Math3D::determinantMax;
    if (deltaOk) det = 1.0 / g;
    recompute = count < fullCount;
  }
  if (deltaOk) {
    dx[0] = s0 * det;
    dx[1] = s1 * det;
  }
}

// ---- the generator searches -----------------------------------------------------------------

bool CylinderOutGenerators(const MbVector3D& X, const MbVector3D& Y, const MbVector3D& Z,
                           const MbMatrix3D& matrix, double umin, double& u1, double& u2) {
  const double J = ViewZ(Y | Z, matrix), L = ViewZ(Z | X, matrix);
  const bool zeroJ = std::fabs(J) < (Norm1(Y) + Norm1(Z) + 1.0) * kRounding;
  const bool zeroL = std::fabs(L) < (Norm1(X) + Norm1(Z) + 1.0) * kRounding;
  return HalfTurnRoots(J, L, zeroJ, zeroL, umin, u1, u2);
}

bool ConeOutGenerators(const MbConeSurface& cone, const MbOutData& data, double& u1, double& u2) {
  const MbPlacement3D& pl = cone.GetPlacement();
  const MbMatrix3D& m = *data.matrix;
  const double r = cone.GetRadius(), h = cone.GetHeight(), g = cone.GetHeightTan();
  if (data.perspective) {
    if (cone.CheckType() == 'N') {
      MbCartPoint3D O = pl.origin;
      O.Transform(m);
      MbVector3D X = pl.axisX, Y = pl.axisY, Z = pl.axisZ, o(O.x, O.y, O.z);
      X.Transform(m);
      Y.Transform(m);
      Z.Transform(m);
      const double c = (Z * o) * g / h - r;
      if (!std::isfinite(c)) return false;
      const double eps = (std::fabs(O.x) + std::fabs(O.y) + std::fabs(O.z) + 1.0) * kRounding;
      return CosSinRoots(X * o, Y * o, c, eps, data.umin, u1, u2);
    }
    const double ra = std::fabs(r + g * data.vmin), rb = std::fabs(r + g * data.vmax);
    return OutGeneratorsNewton(cone, data, ra >= rb ? data.vmin : data.vmax, u1, u2);
  }
  const MbVector3D &X = pl.axisX, &Y = pl.axisY, &Z = pl.axisZ;
  const MbVector3D A = Y | Z, B = Z | X, C = X | Y;
  const double J = ViewZ(A, m), L = ViewZ(B, m), K = std::tan(cone.GetAngle()) * ViewZ(C, m);
  const double tau = std::min({Norm1(A), Norm1(B), Norm1(C)}) * Math3D::paramEpsilon;
  const bool zeroJ = std::fabs(J) < tau, zeroL = std::fabs(L) < tau;
  if (std::fabs(K) < tau && !(zeroJ && zeroL)) return HalfTurnRoots(J, L, zeroJ, zeroL, data.umin, u1, u2);
  // (L^2 - K^2) t^2 + 2 J L t + J^2 - K^2 = 0 in t = tan u
  const double JL = J * L, dL = L * L - K * K;
  const double D = JL * JL - (J * J - K * K) * dL;
  if (!(D >= 0.0)) return false;
  double a, b;
  if (std::fabs(dL) < tau) {
    if (std::fabs(JL) < tau) return false;
    // |L| = |K|: sin u = K / L is one root; the other solves the equation left linear in tan u.
    // (The other root is 0 or pi only when |J| = |K| as well.)
    a = ((L > 0.0) == (K > 0.0)) ? 0.5 * Math::PI : 1.5 * Math::PI;
    b = TanRoot(J, L, K, (K * K - J * J) / (2.0 * JL));
  } else {
    const double s = std::sqrt(D);
    a = TanRoot(J, L, K, (s - JL) / dL);
    b = TanRoot(J, L, K, (-JL - s) / dL);
  }
  const bool same = std::fabs(a - b) < Math3D::paramRegion;
  u1 = MoveInto(a, data.umin, Math::PI2);
  u2 = same ? Math3D::determinantMax : MoveInto(b, data.umin, Math::PI2);
  return true;
}

bool CosSinRoots(double a, double b, double c, double eps, double umin, double& u1, double& u2) {
  if (std::fabs(a) < eps && std::fabs(b) < eps) return false;
  double r1, r2;
  if (std::fabs(std::fabs(b) - std::fabs(c)) < eps) {
    // the quadratic in tan u loses its square term: u = +-pi/2 and the root of the linear rest
    if (std::fabs(a) < eps) return false;
    r1 = ((b > 0.0) == (c > 0.0)) ? 0.5 * Math::PI : -0.5 * Math::PI;
    r2 = TanRoot(a, b, c, (c * c - a * a) / (2.0 * a * b));
  } else {
    const double q = a * a + b * b - c * c;
    if (!(q > eps * eps)) return false;
    if (std::fabs(c) < eps) {
      // c = 0: the sign test of TanRoot cannot tell the two roots apart (a + b t vanishes at
      // both), which lie half a turn apart
      r1 = std::atan(-a / b);
      r2 = r1 + Math::PI;
    } else {
      const double s = std::sqrt(c * c * q), d = b * b - c * c;
      r1 = TanRoot(a, b, c, (s - a * b) / d);
      r2 = TanRoot(a, b, c, (-a * b - s) / d);
    }
  }
  r1 = MoveInto(r1, umin, Math::PI2);
  r2 = MoveInto(r2, umin, Math::PI2);
  u1 = std::min(r1, r2);
  u2 = std::max(r1, r2);
  return true;
}

bool OutGeneratorsNewton(const MbSurface& surface, const MbOutData& data, double v, double& u1, double& u2) {
  u1 = u2 = Math3D::determinantMax;
  MbOutSell cell(surface, data);
  auto evaluate = [&cell, v](double u) { EvaluateAt(cell, u, v); };
  auto attempt = [&](double u) {
    evaluate(u);
    if (!cell.deltaOk || !(std::fabs(cell.dx[0]) < kOutStep)) return true;
    cell.x[0] = u - cell.dx[0];
    cell.x[1] = v;
    if (!cell.OneDimIterator()) return true;
    const double x = cell.x[0];
    if (u1 == Math3D::determinantMax) {
      u1 = x;
    } else if (std::fabs(u1 - x) > Math3D::paramRegion) {
      u2 = x;
      return false; // the second distinct root ends the search
    }
    return true;
  };
  const double span = (data.umax - data.umin) / kOutStep;
  if (!std::isfinite(span)) return true;
  detail::WalkRule rule;
  rule.endEps = Math3D::deltaMin;
  rule.maxIntervals =
      static_cast<int>(std::min<double>(std::max(span, 0.0) + 2.0, detail::kMaxWalkIntervals));
  if (!attempt(data.umin)) return true;
  detail::Walk(
      data.umin, data.umax, rule, [](double) { return kOutStep; },
      [&](double, double b) { return attempt(b); });
  return true;
}

void ScanOutParamsU(const MbSurface& surface, const MbOutData& data, double v, SArray<double>& roots) {
  const double umin = data.umin, umax = data.umax;
  if (!std::isfinite(umin) || !std::isfinite(umax) || !std::isfinite(v) || !(umax > umin)) return;
  MbOutSell cell(surface, data);
  auto evaluate = [&cell, v](double u) { EvaluateAt(cell, u, v); };
  evaluate(umin);
  bool prevOk = cell.deltaOk;
  double prevStep = cell.dx[0];
  MbBreakInfo info;
  surface.GetBreakInfoU(info);
  int hint = 0;
  auto step = [&](double u) {
    double h = surface.DeviationStepU(u, v, kOutStep);
    if (!std::isfinite(h)) return HUGE_VAL; // ends the walk
    h = std::max(h, Math3D::deltaMin);
    int index = -1;
    const double b = info.FindBound(u + Math3D::paramRegion, hint, index);
    if (index >= 0 && u + h > b) {
      const int kind = info.Kind(static_cast<unsigned>(index));
      if (kind >= 0 && kind <= 2) h = std::max(b - u - Math3D::paramRegion, Math3D::deltaMin);
    }
    return h;
  };
  auto visit = [&](double u0, double u) {
    const double h = u - u0;
    evaluate(u);
    const bool curOk = cell.deltaOk;
    const double cur = cell.dx[0];
    // a Newton step from either end that lands inside the interval brackets a sign change
    const bool left = prevOk && prevStep < 0.0 && std::fabs(prevStep) < h;
    const bool right = curOk && cur >= 0.0 && cur < h;
    const double fromLeft = u0 - prevStep, fromRight = u - cur;
    const bool rightFirst = !left || (right && !(std::fabs(cur) > std::fabs(prevStep)));
    prevOk = curOk;
    prevStep = cur;
    if (!left && !right) return;
    cell.x[0] = rightFirst ? fromRight : fromLeft;
    cell.x[1] = v;
    if (cell.OneDimIterator()) detail::InsertOutRoot(roots, cell.x[0]);
  };
  detail::WalkRule rule;
  rule.endEps = Math3D::deltaMin;
  rule.minStep = Math3D::deltaMin;
  detail::Walk(umin, umax, rule, step, visit);
}

namespace detail {

void InsertOutRoot(SArray<double>& roots, double u) {
  if (!std::isfinite(u)) return;
  unsigned i = 0;
  const unsigned n = roots.Count();
  while (i < n && roots[i] < u) ++i;
  if (i > 0 && std::fabs(roots[i - 1] - u) < Math3D::paramRegion) return;
  if (i < n && std::fabs(roots[i] - u) < Math3D::paramRegion) return;
  roots.InsertInd(i, u);
}

MbSurfaceCurve* NewOutGenerator(const MbSurface& surface, const MbOutData& data, double u) {
  MbLineSegment* segment = new MbLineSegment(MbCartPoint(u, data.vmin), MbCartPoint(u, data.vmax));
  return new MbSurfaceCurve(surface, *segment, true);
}

void AddOutGenerators(const MbSurface& surface, const MbOutData& data, double u) {
  if (data.curves == nullptr || u == Math3D::determinantMax || !std::isfinite(u)) return;
  for (int k = 0; k < kMaxOutRepeats && u < data.umax; ++k, u += Math::PI2)
    data.curves->Add(NewOutGenerator(surface, data, u));
}

bool OutRequestUsable(const MbOutData& data) {
  if (data.matrix == nullptr) return false;
  if (!std::isfinite(data.umin) || !std::isfinite(data.umax) || !std::isfinite(data.vmin) ||
      !std::isfinite(data.vmax))
    return false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(data.matrix->El(i, j))) return false;
  return !data.perspective || std::isfinite(data.distance);
}

} // namespace detail

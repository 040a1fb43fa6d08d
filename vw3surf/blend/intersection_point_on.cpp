#include "vw3surf/blend/intersection_point_on.h"

#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/blend/normal_derivatives.h"
#include "vw3surf/intcurve/detail/intersection_point_newton.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/swept/offset_surface.h"

MbIntersectionPointOn::MbIntersectionPointOn(MbSurface& s1, MbSurface& s2)
    : surface1(&s1), surface2(&s2), planeOrigin(), planeDirection(), planeResidual(0.0), planeOffset(),
      u1(0.0), v1(0.0), u2(0.0), v2(0.0), point1(), point2(), normal1(), normal2(), derU1(), derV1(), derU2(),
      derV2() {}

namespace {

constexpr int kIterationLimit = 30;
constexpr int kIterationCap = 100;
constexpr double kDoubleRound = 2.220446049250313e-16;
// The tangent turn of the step clamps.
constexpr double kClampAngle = 0.3;

bool Finite(const MbVector3D& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
bool Finite(const MbCartPoint3D& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

double Norm1(const MbVector3D& a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); }

// Point and first derivatives at (u, v) on the extending forms; an offset surface through its
// basis. False for a value that is not finite.
bool Evaluate(const MbSurface& s, double u, double v, MbCartPoint3D& p, MbVector3D& du, MbVector3D& dv,
              MbVector3D& normal) {
  if (s.IsA() == gt_OffsetSurface) {
    const MbOffsetSurface& offset = static_cast<const MbOffsetSurface&>(s);
    const MbSurface& basis = offset.GetBasisSurface();
    basis._PointOn(u, v, p);
    basis._DeriveU(u, v, du);
    basis._DeriveV(u, v, dv);
    const MbVector3D n = du | dv;
    normal = n;
    const double len = n.Length();
    if (len > Math3D::determinantMin) {
      MbVector3D nu, nv;
      NormalDerivatives(basis, u, v, n, 1.0 / len, du, dv, nu, nv);
      normal = n / len;
      const double d = offset.GetDistance();
      p = p + normal * d;
      du += nu * d;
      dv += nv * d;
    }
  } else {
    s._PointOn(u, v, p);
    s._DeriveU(u, v, du);
    s._DeriveV(u, v, dv);
  }
  return Finite(p) && Finite(du) && Finite(dv);
}

// Clamps step to the deviation step of s at (u, v) (along u, or v) once it exceeds
// Math3D::constParamRegion, unless that step is not a positive number; each clamp allows one more
// iteration.
void ClampStep(const MbSurface& s, bool alongU, double u, double v, double& step, int& limit) {
  if (!(std::fabs(step) > Math3D::constParamRegion)) return;
  const double most = alongU ? s.DeviationStepU(u, v, kClampAngle) : s.DeviationStepV(u, v, kClampAngle);
  // A surface without a deviation step (an offset plane answers 0) sets no bound: clamping to it
  // would freeze the iteration.
  if (!(most > 0.0) || !std::isfinite(most)) return;
  if (std::fabs(step) > most) {
    step = step > 0.0 ? most : -most;
    ++limit;
  }
}

bool ClampsU(int kind) { return kind != gt_Plane; }

bool ClampsV(int kind) {
  return kind != gt_Plane && kind != gt_ConeSurface && kind != gt_CylinderSurface &&
         kind != gt_ExtrusionSurface;
}

} // namespace

bool IntersectionPointNewton(MbIntersectionPointOn& r) {
  if (r.surface1 == nullptr || r.surface2 == nullptr) return false;
  const MbSurface& s1 = *r.surface1;
  const MbSurface& s2 = *r.surface2;
  const int kind1 = s1.IsA(), kind2 = s2.IsA();
  const MbVector3D& t = r.planeDirection;
  const double dTol = 0.1 * Math3D::absEpsilon;
  double pTol = Norm1(t) * dTol;
  if (!(pTol >= Math3D::constDoubleRegion)) pTol = Math3D::constDoubleRegion;
  if (!Finite(t) || !Finite(r.planeOrigin)) return false;

  int limit = kIterationLimit;
  for (int iteration = 0; iteration < limit; ++iteration) {
    if (!Evaluate(s1, r.u1, r.v1, r.point1, r.derU1, r.derV1, r.normal1) ||
        !Evaluate(s2, r.u2, r.v2, r.point2, r.derU2, r.derV2, r.normal2))
      return false;
    r.planeOffset = MbVector3D(r.planeOrigin, r.point1);
    const double f = r.planeOffset * t;
    r.planeResidual = f;
    const MbVector3D d(r.point1, r.point2);

    // Rows x, y, z: Su1 du1 + Sv1 dv1 - Su2 du2 - Sv2 dv2 = P1 - P2; row 4: a du1 + b dv1 = f.
    double m[16] = {r.derU1.x,   r.derV1.x,   -r.derU2.x, -r.derV2.x, r.derU1.y,  r.derV1.y,
                    -r.derU2.y,  -r.derV2.y,  r.derU1.z,  r.derV1.z,  -r.derU2.z, -r.derV2.z,
                    r.derU1 * t, r.derV1 * t, 0.0,        0.0};
    double step[4] = {-d.x, -d.y, -d.z, f};
    double size = 1.0;
    for (int c = 0; c < 4; ++c)
      size *= std::fabs(m[c]) + std::fabs(m[4 + c]) + std::fabs(m[8 + c]) + std::fabs(m[12 + c]);
    if (GaussN(4, m, step, Math3D::determinantMin) != 1) return false;
    const double det = std::fabs(m[0] * m[5] * m[10] * m[15]);
    if (!(det > kDoubleRound * size) || !(det > Math3D::determinantMin)) return false;
    for (double s : step)
      if (!std::isfinite(s) || std::fabs(s) > Math3D::lengthMax) return false;
    if (limit > kIterationCap) return false;

    double du1 = step[0], dv1 = step[1], du2 = step[2], dv2 = step[3];
    if (ClampsU(kind1)) ClampStep(s1, true, r.u1, r.v1, du1, limit);
    if (ClampsV(kind1)) ClampStep(s1, false, r.u1, r.v1, dv1, limit);
    if (ClampsU(kind2)) ClampStep(s2, true, r.u2, r.v2, du2, limit);
    if (ClampsV(kind2)) ClampStep(s2, false, r.u2, r.v2, dv2, limit);
    r.u1 -= du1;
    r.v1 -= dv1;
    r.u2 -= du2;
    r.v2 -= dv2;

    const double e = Math3D::constParamEpsilon;
    if (std::fabs(du1) < e && std::fabs(dv1) < e && std::fabs(du2) < e && std::fabs(dv2) < e &&
        std::fabs(d.x) < dTol && std::fabs(d.y) < dTol && std::fabs(d.z) < dTol && std::fabs(f) < pTol)
      return true;
  }
  return false;
}

bool detail::IntersectionPointNewton(IntersectionPointOn& record) {
  if (record.surface1 == nullptr || record.surface2 == nullptr) return false;
  // The solver only evaluates its surfaces; the intersection curve hands them as const.
  MbIntersectionPointOn r(const_cast<MbSurface&>(*record.surface1), const_cast<MbSurface&>(*record.surface2));
  r.planeOrigin = record.planeOrigin;
  r.planeDirection = record.planeDirection;
  r.u1 = record.u1;
  r.v1 = record.v1;
  r.u2 = record.u2;
  r.v2 = record.v2;
  if (!IntersectionPointNewton(r)) return false;
  record.planeResidual = r.planeResidual;
  record.planeOffset = r.planeOffset;
  record.u1 = r.u1;
  record.v1 = r.v1;
  record.u2 = r.u2;
  record.v2 = r.v2;
  record.point1 = r.point1;
  record.point2 = r.point2;
  record.normal1 = r.normal1;
  record.normal2 = r.normal2;
  record.derU1 = r.derU1;
  record.derV1 = r.derV1;
  record.derU2 = r.derU2;
  record.derV2 = r.derV2;
  return true;
}

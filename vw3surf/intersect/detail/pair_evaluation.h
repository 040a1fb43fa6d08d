#pragma once
// What the point solvers of two surfaces share: the start values and their restore, the
// evaluation of a surface by its extension flag (derivatives along the free parameter, normals),
// the finiteness tests and the refusal of an over-long Cramer step.

#include <algorithm>
#include <cmath>

#include "vw3curve/base/numeric.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_pair_newton.h"
#include "vw3surf/surface/surface_projection.h"

namespace detail {

// A step may move a parameter by this share of its range (the step limit).
constexpr double kPairStepShare = kProjectionSpanShare;
// CorrectNewtonParameter's second limit: a damped step is never longer.
constexpr double kPairStepCap = kProjectionStepCap;

inline int PairBudget(int iterations) { return std::min(std::max(iterations, 0), kPairBudgetCap); }

template <class V>
bool IsFiniteXYZ(const V& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The four parameters on entry: Restore puts them back.
struct PairStart {
  double u1, v1, u2, v2;
  PairStart(double a, double b, double c, double d) : u1(a), v1(b), u2(c), v2(d) {}
  bool Finite() const { return IsFinitePoint(u1, v1) && IsFinitePoint(u2, v2); }
  void Restore(double& a, double& b, double& c, double& d) const {
    a = u1;
    b = v1;
    c = u2;
    d = v2;
  }
};

// Point and first derivative along the free parameter (free 0: u, else v).
inline void IsoFirst(const MbSurface& s, bool ext, int free, double& u, double& v, MbCartPoint3D& p,
                     MbVector3D& t) {
  SurfacePoint(s, ext, u, v, p);
  if (ext)
    free == 0 ? s._DeriveU(u, v, t) : s._DeriveV(u, v, t);
  else
    free == 0 ? s.DeriveU(u, v, t) : s.DeriveV(u, v, t);
}

// The same with the second derivative along the free parameter.
inline void IsoSecond(const MbSurface& s, bool ext, int free, double& u, double& v, MbCartPoint3D& p,
                      MbVector3D& t, MbVector3D& tt) {
  IsoFirst(s, ext, free, u, v, p, t);
  if (ext)
    free == 0 ? s._DeriveUU(u, v, tt) : s._DeriveVV(u, v, tt);
  else
    free == 0 ? s.DeriveUU(u, v, tt) : s.DeriveVV(u, v, tt);
}

// Point, first derivatives, unit normal and its derivatives.
struct NormalFrame {
  MbCartPoint3D p;
  MbVector3D su, sv, n, nu, nv;
  void Evaluate(const MbSurface& s, bool ext, double& u, double& v) {
    SurfaceFirst(s, ext, u, v, p, su, sv);
    if (ext) {
      s._Normal(u, v, n);
      s._NormalU(u, v, nu);
      s._NormalV(u, v, nv);
    } else {
      s.Normal(u, v, n);
      s.NormalU(u, v, nu);
      s.NormalV(u, v, nv);
    }
  }
  bool Finite() const {
    return IsFiniteXYZ(p) && IsFiniteXYZ(su) && IsFiniteXYZ(sv) && IsFiniteXYZ(n) && IsFiniteXYZ(nu) &&
           IsFiniteXYZ(nv);
  }
};

// Point and first and second derivatives.
struct SecondFrame {
  MbCartPoint3D p;
  MbVector3D su, sv, suu, suv, svv;
  void Evaluate(const MbSurface& s, bool ext, double& u, double& v) {
    SurfaceFirst(s, ext, u, v, p, su, sv);
    SurfaceSecond(s, ext, u, v, suu, suv, svv);
  }
  bool Finite() const {
    return IsFiniteXYZ(p) && IsFiniteXYZ(su) && IsFiniteXYZ(sv) && IsFiniteXYZ(suu) && IsFiniteXYZ(suv) &&
           IsFiniteXYZ(svv);
  }
};

// The step limits of a surface: kPairStepShare of each range.
inline double PairLimitU(const MbSurface& s) { return kPairStepShare * (s.GetUMax() - s.GetUMin()); }
inline double PairLimitV(const MbSurface& s) { return kPairStepShare * (s.GetVMax() - s.GetVMin()); }

// The Cramer step (z1, z2, z3) / det is refused before the division when a numerator reaches
// s = |bound det| / (k + 1) times its step limit: z1 and z2 (the first surface's unknowns) unless
// limit1 is off, z3 (the free parameter) unless limit2 is off. det = 0 is refused too.
inline bool StepRefused(double det, double z1, double z2, double z3, double bound, int k, double l1,
                        double l2, double l3, bool limit1, bool limit2) {
  if (det == 0.0) return true;
  const double s = std::fabs(bound * det) / (k + 1);
  if (limit1 && (std::fabs(z1) >= s * l1 || std::fabs(z2) >= s * l2)) return true;
  return limit2 && std::fabs(z3) >= s * l3;
}

// The bound of the four-unknown solvers: a step beyond factor step limits (none for a surface
// without a range, whose limit is 0).
inline bool StepBeyond(double step, double limit, double factor) {
  if (!std::isfinite(step)) return true;
  return limit > 0.0 && std::fabs(step) > factor * limit;
}

// Whether every coordinate of d lies below accuracy in magnitude.
inline bool WithinCoordinates(const MbVector3D& d, double accuracy) {
  return std::fabs(d.x) < accuracy && std::fabs(d.y) < accuracy && std::fabs(d.z) < accuracy;
}

} // namespace detail

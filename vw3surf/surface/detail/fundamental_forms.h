#pragma once
// The first fundamental form at one point and the normal's derivatives from it by the Weingarten
// equations: the default normal derivatives of the surface interface and the spline surface's own,
// which take the same steps from its cached terms.

#include <cmath>

#include "vw3curve/base/vector3d.h"

namespace detail {

// A normal derivative whose coefficient reaches this multiple of E G - F^2 is taken as zero: the
// first fundamental form is too ill-conditioned there for the quotient to mean anything.
constexpr double kNormalDerivativeBound = 1000.0;

// (a/D) Pu + (b/D) Pv, or zero when a coefficient is not below the bound (D = 0 included).
inline MbVector3D Weingarten(double a, double b, double D, const MbVector3D& pu, const MbVector3D& pv) {
  const double bound = kNormalDerivativeBound * std::fabs(D);
  if (std::fabs(a) >= bound || std::fabs(b) >= bound) return MbVector3D();
  return pu * (a / D) + pv * (b / D);
}

// The fundamental forms at one point: E, F, G from Pu and Pv, and the second-form terms of the
// second derivatives along N.
struct Forms {
  double E, F, G, D;
  Forms(const MbVector3D& pu, const MbVector3D& pv)
      : E(pu * pu), F(pu * pv), G(pv * pv), D(pu * pu * (pv * pv) - (pu * pv) * (pu * pv)) {}
  // Nu from L = Puu . N and M = Puv . N.
  MbVector3D NormalU(double L, double M, const MbVector3D& pu, const MbVector3D& pv) const {
    return Weingarten(F * M - G * L, F * L - E * M, D, pu, pv);
  }
  // Nv from M = Puv . N and K = Pvv . N.
  MbVector3D NormalV(double M, double K, const MbVector3D& pu, const MbVector3D& pv) const {
    return Weingarten(F * K - G * M, F * M - E * K, D, pu, pv);
  }
};

} // namespace detail

#pragma once
// The 3D forms of the shared geometric expectations of testkit/expect.h, under the same names.

#include <gtest/gtest.h>

#include "testkit/expect.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/curve3d.h"

namespace testkit {

// A float keeps about seven digits: coordinates up to 100 hold to 1e-5.
constexpr double kFloatTolerance = 1e-5;

namespace detail {

template <class P>
void ExpectXYZ(const P& p, double x, double y, double z, double tol) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

template <>
struct Coords<MbVector3D> {
  static constexpr int count = 3;
  static double Get(const MbVector3D& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
};

} // namespace detail

inline void ExpectPoint(const MbCartPoint3D& p, double x, double y, double z, double tol = 1e-12) {
  detail::ExpectXYZ(p, x, y, z, tol);
}

inline void ExpectPoint(const MbCartPoint3D& p, const MbCartPoint3D& q, double tol = 1e-12) {
  detail::ExpectXYZ(p, q.x, q.y, q.z, tol);
}

inline void ExpectPoint(const MbFloatPoint3D& p, double x, double y, double z, double tol = kFloatTolerance) {
  detail::ExpectXYZ(p, x, y, z, tol);
}

inline void ExpectVector(const MbVector3D& v, double x, double y, double z, double tol = 1e-12) {
  detail::ExpectXYZ(v, x, y, z, tol);
}

inline void ExpectVector(const MbVector3D& v, const MbVector3D& w, double tol = 1e-12) {
  detail::ExpectXYZ(v, w.x, w.y, w.z, tol);
}

// As the 2D forms: derivatives 1 to 3 against central differences of the order below, by the
// extending or by the correcting forms.
inline void ExpectExtendingDerivatives(const MbCurve3D& c, double t, double tol = 1e-6, double h = 1e-5) {
  detail::ExpectDerivativesOf<MbVector3D, MbCartPoint3D>(c, t, tol, h, true);
}

inline void ExpectCorrectingDerivatives(const MbCurve3D& c, double t, double tol = 1e-6, double h = 1e-5) {
  detail::ExpectDerivativesOf<MbVector3D, MbCartPoint3D>(c, t, tol, h, false);
}

} // namespace testkit

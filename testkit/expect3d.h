#pragma once
// The 3D forms of the shared geometric expectations of testkit/expect.h, under the same names.

#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/expect.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/curve3d.h"

namespace testkit {

// A float keeps about seven digits: coordinates up to 100 hold to 1e-5.
constexpr double kFloatTolerance = 1e-5;

inline void ExpectPoint(const MbCartPoint3D& p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

inline void ExpectPoint(const MbCartPoint3D& p, const MbCartPoint3D& q, double tol = 1e-12) {
  ExpectPoint(p, q.x, q.y, q.z, tol);
}

inline void ExpectPoint(const MbFloatPoint3D& p, double x, double y, double z, double tol = kFloatTolerance) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

inline void ExpectVector(const MbVector3D& v, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

inline void ExpectVector(const MbVector3D& v, const MbVector3D& w, double tol = 1e-12) {
  ExpectVector(v, w.x, w.y, w.z, tol);
}

namespace detail {

// Derivative k (0: the point as a vector) of the extending or the correcting form at t.
inline MbVector3D Derivative3D(const MbCurve3D& c, int k, double t, bool extending) {
  MbCartPoint3D p;
  MbVector3D v;
  double s = t;
  switch (k) {
    case 0:
      if (extending) c._PointOn(t, p);
      else c.PointOn(s, p);
      return MbVector3D(p);
    case 1:
      if (extending) c._FirstDer(t, v);
      else c.FirstDer(s, v);
      return v;
    case 2:
      if (extending) c._SecondDer(t, v);
      else c.SecondDer(s, v);
      return v;
    default:
      if (extending) c._ThirdDer(t, v);
      else c.ThirdDer(s, v);
      return v;
  }
}

inline void ExpectDerivatives3D(const MbCurve3D& c, double t, double tol, double h, bool extending) {
  const char* form = extending ? "extending" : "correcting";
  for (int k = 1; k <= 3; ++k) {
    MbVector3D exact = Derivative3D(c, k, t, extending);
    MbVector3D fd = (Derivative3D(c, k - 1, t + h, extending) - Derivative3D(c, k - 1, t - h, extending)) / (2.0 * h);
    double scale = std::max(1.0, exact.Length());
    EXPECT_NEAR(exact.x, fd.x, tol * scale) << form << " derivative " << k << " x at " << t;
    EXPECT_NEAR(exact.y, fd.y, tol * scale) << form << " derivative " << k << " y at " << t;
    EXPECT_NEAR(exact.z, fd.z, tol * scale) << form << " derivative " << k << " z at " << t;
  }
}

}  // namespace detail

// As the 2D forms: derivatives 1 to 3 against central differences of the order below, by the
// extending or by the correcting forms.
inline void ExpectExtendingDerivatives(const MbCurve3D& c, double t, double tol = 1e-6, double h = 1e-5) {
  detail::ExpectDerivatives3D(c, t, tol, h, true);
}

inline void ExpectCorrectingDerivatives(const MbCurve3D& c, double t, double tol = 1e-6, double h = 1e-5) {
  detail::ExpectDerivatives3D(c, t, tol, h, false);
}

}  // namespace testkit

#pragma once
// Checks shared by the tests of the circle, the arc and the ellipse: derivatives against central
// differences, brute-force nearest points, points carried into a placement's plane, 2D curves
// against the projected 3D curve, and stream round trips.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/curve3d.h"

namespace conic_test {

constexpr double kPi = 3.141592653589793;
// Closed forms are checked to within this.
const double kExact = Math3D::lengthEpsilon;

// An oblique orthonormal system away from the origin.
inline MbPlacement3D Oblique() {
  return MbPlacement3D(MbCartPoint3D(1, -2, 0.5), MbVector3D(1, 2, 2), MbVector3D(2, -1, 0), false);
}

// Oblique() with its x axis of length lx and its y axis, still orthogonal to it, of length ly.
inline MbPlacement3D Stretched(double lx, double ly) {
  MbPlacement3D pl = Oblique();
  pl.axisX *= lx;
  pl.axisY *= ly;
  return pl;
}

inline void ExpectPoint(const MbCartPoint3D& p, const MbCartPoint3D& q, double tol) {
  EXPECT_NEAR(p.x, q.x, tol);
  EXPECT_NEAR(p.y, q.y, tol);
  EXPECT_NEAR(p.z, q.z, tol);
}

inline void ExpectVector(const MbVector3D& v, const MbVector3D& w, double tol) {
  EXPECT_NEAR(v.x, w.x, tol);
  EXPECT_NEAR(v.y, w.y, tol);
  EXPECT_NEAR(v.z, w.z, tol);
}

inline void ExpectPoint2D(const MbCartPoint& p, const MbCartPoint& q, double tol) {
  EXPECT_NEAR(p.x, q.x, tol);
  EXPECT_NEAR(p.y, q.y, tol);
}

inline MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

inline MbCartPoint At2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c._PointOn(t, p);
  return p;
}

// Derivatives of orders 1 to 3 at t against central differences of the order below (the
// non-correcting forms); the tolerance is relative to the size of the derivative.
inline void ExpectDerivatives(const MbCurve3D& c, double t) {
  const double h = 1e-5, tol = Math3D::metricAccuracy;
  MbVector3D d[3], a, b;
  c._FirstDer(t, d[0]);
  c._SecondDer(t, d[1]);
  c._ThirdDer(t, d[2]);
  MbVector3D fd[3];
  fd[0] = (At(c, t + h) - At(c, t - h)) / (2.0 * h);
  c._FirstDer(t + h, a);
  c._FirstDer(t - h, b);
  fd[1] = (a - b) / (2.0 * h);
  c._SecondDer(t + h, a);
  c._SecondDer(t - h, b);
  fd[2] = (a - b) / (2.0 * h);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    ExpectVector(d[k], fd[k], tol * std::max(1.0, d[k].Length()));
  }
}

// The nearest of n + 1 evenly spread samples of [t0, t1], and its distance.
inline double BruteNearest(const MbCurve3D& c, const MbCartPoint3D& p, double t0, double t1, int n,
                           double* where = nullptr) {
  double best = 1e300;
  for (int i = 0; i <= n; ++i) {
    double t = t0 + (t1 - t0) * i / n;
    double d = At(c, t).DistanceToPoint(p);
    if (d < best) {
      best = d;
      if (where != nullptr) *where = t;
    }
  }
  return best;
}

// The point carried into the placement's local coordinates, height dropped.
inline MbCartPoint Flat(const MbPlacement3D& place, const MbCartPoint3D& p) {
  MbCartPoint3D q(p);
  q.Transform(place.GetMatrixInto());
  return MbCartPoint(q.x, q.y);
}

// The 2D curve is the projection of the 3D one from t0 on, at the same speed of parameter:
// map(s0 + s) = flat(curve(t0 + s)) for s over [0, span]. s0 is the 2D parameter of the image of
// curve(t0), found by projection for a closed map and 0 for an open one.
inline void ExpectMapFollows(const MbCurve2D& map, const MbCurve3D& curve, const MbPlacement3D& place,
                             double t0, double span, double tol) {
  MbCartPoint start = Flat(place, At(curve, t0));
  double s0 = 0.0;
  if (map.IsClosed()) map.NearPointProjection(start, s0, false);
  for (int i = 0; i <= 16; ++i) {
    double s = span * i / 16;
    SCOPED_TRACE(s);
    ExpectPoint2D(At2D(map, s0 + s), Flat(place, At(curve, t0 + s)), tol);
  }
}

// Writes the object, reads it back; null when the read gives nothing of the class. The reader
// must report no failure.
template <class T>
T* RoundTrip(const T& obj) {
  writer w;
  w.writeObjectPointer(&obj);
  reader r(w.Bytes().data(), w.Bytes().size());
  TapeBase* b = r.readObjectPointer();
  EXPECT_TRUE(r.Good()) << std::hex << r.ErrorWord();
  T* got = dynamic_cast<T*>(b);
  if (got == nullptr) delete b;
  return got;
}

// The placement record: origin, X, Y, Z.
inline void WritePlacement(writer& w, const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y,
                           const MbVector3D& z) {
  w << o.x << o.y << o.z << x.x << x.y << x.z << y.x << y.y << y.z << z.x << z.y << z.z;
}

// Reads one object of class T from a crafted stream; the reader's error word goes to `error`.
template <class T>
T* ReadCrafted(const writer& w, uint32_t& error) {
  reader r(w.Bytes().data(), w.Bytes().size());
  TapeBase* b = r.readObjectPointer();
  error = r.ErrorWord();
  T* got = dynamic_cast<T*>(b);
  if (got == nullptr) delete b;
  return got;
}

} // namespace conic_test

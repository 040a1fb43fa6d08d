#pragma once
// Checks shared by the tests of the point-defined kinds: derivatives against central differences,
// stream round trips, polygons walked with a curve's own sag step, and sampling helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"
#include "core/containers/sarray.h"

namespace pointdef_test {

inline SArray<MbCartPoint> Points(std::initializer_list<MbCartPoint> l) {
  SArray<MbCartPoint> a;
  for (const MbCartPoint& p : l) a.Add(p);
  return a;
}
inline SArray<double> Values(std::initializer_list<double> l) {
  SArray<double> a;
  for (double v : l) a.Add(v);
  return a;
}

// Derivatives 1..3 against central differences of the order below at interior parameters.
inline void ExpectDerivatives(const MbCurve2D& c, double t, double tol = 1e-6, double h = 1e-5) {
  auto d = [&](int k, double s) {
    MbVector v;
    MbCartPoint p;
    double ss = s;
    switch (k) {
      case 0: c.PointOn(ss, p); return MbVector(p.x, p.y);
      case 1: c.FirstDer(ss, v); return v;
      case 2: c.SecondDer(ss, v); return v;
      default: c.ThirdDer(ss, v); return v;
    }
  };
  for (int k = 1; k <= 3; ++k) {
    MbVector exact = d(k, t);
    MbVector fd = (d(k - 1, t + h) - d(k - 1, t - h)) / (2.0 * h);
    double scale = std::max(1.0, exact.Length());
    EXPECT_NEAR(exact.x, fd.x, tol * scale) << "derivative " << k << " x at " << t;
    EXPECT_NEAR(exact.y, fd.y, tol * scale) << "derivative " << k << " y at " << t;
  }
}

// Largest distance between two curves at n + 1 equally spaced parameters of [t1, t2].
inline double MaxDistance(const MbCurve2D& a, const MbCurve2D& b, double t1, double t2, int n = 200) {
  double m = 0.0;
  for (int i = 0; i <= n; ++i) {
    double t = t1 + (t2 - t1) * i / n, s = t;
    MbCartPoint p, q;
    a.PointOn(t, p);
    b.PointOn(s, q);
    m = std::max(m, p.DistanceToPoint(q));
  }
  return m;
}

// Writes the curve as an object and reads it back (null when the stream gave something else).
template <class T>
T* RoundTrip(const T& c, uint32_t* error = nullptr) {
  writer w;
  w.writeObjectPointer(&c);
  const std::vector<uint8_t>& bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  TapeBase* b = r.readObjectPointer();
  if (error != nullptr) *error = r.ErrorWord();
  T* t = dynamic_cast<T*>(b);
  if (t == nullptr) delete b;
  return t;
}

// Walks the curve from tmin with its own Step(t, sag) and returns the largest distance of the curve
// from the chords of the polygon (sampled inside every chord); steps counts the chords.
inline double PolygonSag(const MbCurve2D& c, double sag, int* steps = nullptr, int samples = 16) {
  double a = c.GetTMin(), b = c.GetTMax();
  double t = a, worst = 0.0;
  int n = 0;
  while (t < b && n < 100000) {
    double h = c.Step(t, sag);
    double t2 = std::min(b, t + h);
    MbCartPoint p0, p1;
    double s0 = t, s1 = t2;
    c.PointOn(s0, p0);
    c.PointOn(s1, p1);
    for (int i = 1; i < samples; ++i) {
      double s = t + (t2 - t) * i / samples;
      MbCartPoint q;
      c.PointOn(s, q);
      worst = std::max(worst, q.DistanceToLineSeg(p0, p1));
    }
    t = t2;
    ++n;
  }
  if (steps != nullptr) *steps = n;
  return worst;
}

}  // namespace pointdef_test

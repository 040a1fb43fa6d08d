#pragma once
// What the tests of the point-defined curves share: point lists, owned curves, stream round trips,
// distances between curves and sampling helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace nurbs3d_test {

using Curve = std::unique_ptr<MbNurbs3D>;

inline std::vector<MbCartPoint3D> Points(std::initializer_list<MbCartPoint3D> l) { return {l}; }

// n points along a wavy line (open) or round a wavy ring (closed).
inline std::vector<MbCartPoint3D> Wave(int n, bool ring = false) {
  std::vector<MbCartPoint3D> p;
  for (int i = 0; i < n; ++i) {
    double a = 6.283185307179586 * i / n;
    if (ring)
      p.emplace_back(3.0 * std::cos(a), 2.0 * std::sin(a) + 0.3 * std::sin(3 * a), 0.5 * std::sin(2 * a));
    else
      p.emplace_back(i, std::sin(1.3 * i) + 0.2 * i * i / n, 0.3 * std::cos(0.7 * i));
  }
  return p;
}
inline std::vector<double> VariedWeights(int n) {
  std::vector<double> w;
  for (int i = 0; i < n; ++i) w.push_back(1.0 + 0.5 * std::sin(0.7 * i) * std::sin(0.7 * i));
  return w;
}

inline Curve Uniform(int order, bool closed, const std::vector<MbCartPoint3D>& p,
                     const std::vector<double>& w = {}) {
  return Curve(UniformNurbs3D(order, closed, p, w));
}
inline Curve Make(int order, bool closed, const std::vector<MbCartPoint3D>& p, const std::vector<double>& w,
                  const std::vector<double>& k, int form = 0) {
  return Curve(MakeNurbs3D(order, closed, p, w, k, form));
}

inline std::vector<double> Knots(const MbNurbs3D& c) {
  return std::vector<double>(c.knots.begin(), c.knots.end());
}

inline MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// Largest distance between the curves at n + 1 equally spaced parameters of [t1, t2] (the second
// curve's parameter shifted by shift).
inline double MaxDistance(const MbCurve3D& a, const MbCurve3D& b, double t1, double t2, double shift = 0.0,
                          int n = 200) {
  double m = 0.0;
  for (int i = 0; i <= n; ++i) {
    double t = t1 + (t2 - t1) * i / n;
    m = std::max(m, At(a, t).DistanceToPoint(At(b, t + shift)));
  }
  return m;
}

// Writes the object and reads it back (null when the stream gave something else); the reader's error
// word into error.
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

} // namespace nurbs3d_test

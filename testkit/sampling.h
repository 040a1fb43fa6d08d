#pragma once
// Arrays written as lists, and measures taken by sampling 2D curves, shared by the 2D tests.

#include <algorithm>
#include <initializer_list>

#include "core/containers/sarray.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/polyline.h"

namespace testkit {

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

// The polyline through the points in order.
inline MbPolyline MakePolyline(std::initializer_list<MbCartPoint> pts, bool closed) {
  return MbPolyline(Points(pts), closed);
}

// Largest distance between two curves at n + 1 equally spaced parameters of [t1, t2], both
// evaluated by the correcting forms at the same parameter.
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

} // namespace testkit

#pragma once
// Expectations shared by the tests of the 3D curve kinds.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"

namespace curve3d_test {

// Coordinates of a point or a vector within eps.
inline void ExpectXYZ(const MbCartPoint3D& p, double x, double y, double z, double eps = 1e-12) {
  testkit::ExpectPoint(p, x, y, z, eps);
}
inline void ExpectXYZ(const MbVector3D& v, double x, double y, double z, double eps = 1e-12) {
  testkit::ExpectVector(v, x, y, z, eps);
}

// Coordinate by coordinate within eps (Math3D::metricEpsilon by default).
inline void ExpectSame(const MbCartPoint3D& p, const MbCartPoint3D& q, double eps = Math3D::metricEpsilon) {
  testkit::ExpectPoint(p, q, eps);
}
inline void ExpectSame(const MbVector3D& p, const MbVector3D& q, double eps = Math3D::metricEpsilon) {
  testkit::ExpectVector(p, q, eps);
}

// The point at t by the non-correcting form.
inline MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// Nearest distance from p to the curve over its range: dense samples, then golden-section
// search about the best few. at, when given, receives the parameter of the nearest point.
inline double BruteDistance(const MbCurve3D& c, const MbCartPoint3D& p, int samples = 4000,
                            double* at = nullptr) {
  const double a = c.GetTMin(), b = c.GetTMax(), h = (b - a) / samples;
  auto dist = [&](double t) {
    MbCartPoint3D q;
    c.PointOn(t, q);
    return q.DistanceToPoint(p);
  };
  std::vector<std::pair<double, double>> s;
  for (int i = 0; i <= samples; ++i) {
    double t = i == samples ? b : a + i * h;
    s.push_back({dist(t), t});
  }
  std::sort(s.begin(), s.end());
  double best = s.front().first, bestAt = s.front().second;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  for (size_t i = 0; i < 6; ++i) {
    double lo = std::max(a, s[i].second - h), hi = std::min(b, s[i].second + h);
    for (int it = 0; it < 100; ++it) {
      double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
      if (dist(x1) < dist(x2))
        hi = x2;
      else
        lo = x1;
    }
    const double m = 0.5 * (lo + hi), d = dist(m);
    if (d < best) {
      best = d;
      bestAt = m;
    }
  }
  if (at != nullptr) *at = bestAt;
  return best;
}

// |p - PointOn(t)| for t from NearPointProjection(p, t, false); found receives its result.
inline double ProjectedDistance(const MbCurve3D& c, const MbCartPoint3D& p, bool& found) {
  double t = c.GetTMin();
  found = c.NearPointProjection(p, t, false);
  MbCartPoint3D q;
  c.PointOn(t, q);
  return q.DistanceToPoint(p);
}

// A test curve (one of testkit/test_curve3d.h) that reports the open breaks given, (parameter,
// kind) in order, or false when it has none to give.
template <class Curve>
class BreaksAsGiven : public Curve {
public:
  using Breaks = std::vector<std::pair<double, int>>;
  template <class... Shape>
  BreaksAsGiven(Breaks breaks, bool reports, Shape... shape)
      : Curve(shape...), breaks_(std::move(breaks)), reports_(reports) {}
  MbCurve3D* Duplicate() const override { return new BreaksAsGiven(*this); }
  bool GetBreakInfo(MbBreakInfo& info) const override {
    if (!reports_) return false;
    info.Flush();
    info.closed = false;
    info.period = 0.0;
    for (const auto& b : breaks_) info.Add(b.first, b.second);
    return true;
  }

private:
  Breaks breaks_;
  bool reports_;
};

} // namespace curve3d_test

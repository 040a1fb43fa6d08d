// Surface pairs with closed-form distances and samplers of their common curve, and chart curves
// built through sampled points, for the chart curve's tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "vw3curve/base/placement3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace chart_test {

using blend_test::Held;

constexpr double kPi = 3.14159265358979323846;

// Two surfaces with their closed-form distances and a sampler of their common curve.
struct Pair {
  std::unique_ptr<Held<MbSurface>> s1;
  std::unique_ptr<Held<MbSurface>> s2;
  std::function<double(const MbCartPoint3D&)> d1;
  std::function<double(const MbCartPoint3D&)> d2;
  std::function<MbCartPoint3D(double)> curve;
};

// Cylinder x^2 + y^2 = r^2 cut by the plane z = m x: the ellipse (r cos a, r sin a, m r cos a).
inline Pair PlaneCylinder() {
  const double r = 2.0;
  const double m = 0.5;
  Pair p;
  p.s1 = std::make_unique<Held<MbSurface>>(new MbCylinderSurface(MbPlacement3D(), r, 10.0));
  const double n = std::sqrt(1.0 + m * m);
  const MbVector3D z(-m / n, 0.0, 1.0 / n);
  const MbVector3D x(1.0 / n, 0.0, m / n);
  p.s2 = std::make_unique<Held<MbSurface>>(new MbPlane(MbPlacement3D(MbCartPoint3D(), z, x, false)));
  p.d1 = [r](const MbCartPoint3D& q) { return std::fabs(std::hypot(q.x, q.y) - r); };
  p.d2 = [z](const MbCartPoint3D& q) { return std::fabs(z.x * q.x + z.y * q.y + z.z * q.z); };
  p.curve = [r, m](double a) { return MbCartPoint3D(r * std::cos(a), r * std::sin(a), m * r * std::cos(a)); };
  return p;
}

// Cylinder about z of radius 2 and cylinder about x of radius 1.5: the branch (x(a), 1.5 cos a, 1.5 sin a).
inline Pair CylinderCylinder() {
  Pair p;
  p.s1 = std::make_unique<Held<MbSurface>>(new MbCylinderSurface(MbPlacement3D(), 2.0, 10.0));
  p.s2 = std::make_unique<Held<MbSurface>>(
      new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(-5.0, 0.0, 0.0), MbVector3D(1.0, 0.0, 0.0),
                                          MbVector3D(0.0, 1.0, 0.0), false),
                            1.5, 10.0));
  p.d1 = [](const MbCartPoint3D& q) { return std::fabs(std::hypot(q.x, q.y) - 2.0); };
  p.d2 = [](const MbCartPoint3D& q) { return std::fabs(std::hypot(q.y, q.z) - 1.5); };
  p.curve = [](double a) {
    const double y = 1.5 * std::cos(a);
    return MbCartPoint3D(std::sqrt(4.0 - y * y), y, 1.5 * std::sin(a));
  };
  return p;
}

// Sphere of radius 3 about the origin cut by the plane y = 0: the meridian (3 sin a, 0, 3 cos a).
inline Pair SpherePlane() {
  Pair p;
  p.s1 = std::make_unique<Held<MbSurface>>(new MbSphereSurface(MbCartPoint3D(), 3.0));
  p.s2 = std::make_unique<Held<MbSurface>>(new MbPlane(
      MbPlacement3D(MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0), MbVector3D(0.0, 0.0, 1.0), false)));
  p.d1 = [](const MbCartPoint3D& q) { return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) - 3.0); };
  p.d2 = [](const MbCartPoint3D& q) { return std::fabs(q.y); };
  p.curve = [](double a) { return MbCartPoint3D(3.0 * std::sin(a), 0.0, 3.0 * std::cos(a)); };
  return p;
}

inline std::vector<MbCartPoint3D> Sample(const Pair& p, double a0, double a1, int n) {
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < n; ++i) pts.push_back(p.curve(a0 + (a1 - a0) * i / (n - 1)));
  return pts;
}

// A curve through the sampled points with one-point limits of kind k at both ends.
inline std::unique_ptr<MbChartIntersection> Build(const Pair& p, const std::vector<MbCartPoint3D>& pts,
                                                  int kind = 'S') {
  auto c = std::make_unique<MbChartIntersection>(**p.s1, **p.s2);
  const MbCartPoint3D s = pts.front();
  const MbCartPoint3D e = pts.back();
  EXPECT_TRUE(
      c->Init(pts.data(), static_cast<int>(pts.size()), 0.0, 0.0, 0.0, 1.0, &s, 1, kind, &e, 1, kind));
  return c;
}

} // namespace chart_test

// Surface pairs with closed forms of their intersection curve, its parameters on both surfaces and
// each surface's distance, and the guide and UV curves that sample them on one parameter t, for
// the tests of the UV-curve evaluator, the chart builder and the guided intersection curve.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace guided_test {

using blend_test::Held;

struct Case {
  std::string name;
  std::function<MbSurface*()> make1, make2;
  std::function<MbCartPoint3D(double)> point;
  std::function<MbCartPoint(double)> uv1, uv2;
  std::function<double(const MbCartPoint3D&)> dist1, dist2;
  // The closed-form parameter of a point of the curve.
  std::function<double(const MbCartPoint3D&)> param;
  double t0 = 0.0, t1 = 2.0 * M_PI;
  bool closed = true;
};

inline MbVector3D AsVector(const MbCartPoint3D& p) { return MbVector3D(p.x, p.y, p.z); }

// The derivatives of the closed form by central differences (step 1e-4; errors near 1e-8).
inline MbVector3D Der1(const Case& c, double t) {
  const double e = 1e-4;
  return (c.point(t + e) - c.point(t - e)) / (2.0 * e);
}
inline MbVector3D Der2(const Case& c, double t) {
  const double e = 1e-4;
  return (AsVector(c.point(t + e)) - 2.0 * AsVector(c.point(t)) + AsVector(c.point(t - e))) / (e * e);
}

// The plane z = x / 2 through the origin and the cylinder r = 2 along Z: an ellipse.
inline Case PlaneCylinder() {
  Case c;
  c.name = "plane x cylinder";
  c.make1 = [] { return new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0.5), MbVector3D(0, 1, 0)); };
  c.make2 = [] { return new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0); };
  c.point = [](double t) { return MbCartPoint3D(2 * std::cos(t), 2 * std::sin(t), std::cos(t)); };
  c.uv1 = [](double t) { return MbCartPoint(2.5 * std::cos(t) / std::sqrt(1.25), 2 * std::sin(t)); };
  c.uv2 = [](double t) { return MbCartPoint(t, std::cos(t)); };
  c.dist1 = [](const MbCartPoint3D& p) { return std::fabs(-0.5 * p.x + p.z) / std::sqrt(1.25); };
  c.dist2 = [](const MbCartPoint3D& p) { return std::fabs(std::hypot(p.x, p.y) - 2.0); };
  c.param = [](const MbCartPoint3D& p) {
    double a = std::atan2(p.y, p.x);
    return a < -1e-9 ? a + 2 * M_PI : a;
  };
  return c;
}

// The cylinders r = 5 along Z and r = 4 along X: one of the two loops around X.
inline Case Cylinders() {
  Case c;
  c.name = "cylinder x cylinder";
  c.make1 = [] { return new MbCylinderSurface(MbPlacement3D(), 5.0, 1.0); };
  c.make2 = [] {
    return new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 4.0, 1.0);
  };
  auto x = [](double t) { return std::sqrt(25.0 - 16.0 * std::cos(t) * std::cos(t)); };
  c.point = [x](double t) { return MbCartPoint3D(x(t), 4 * std::cos(t), 4 * std::sin(t)); };
  c.uv1 = [x](double t) { return MbCartPoint(std::atan2(4 * std::cos(t), x(t)), 4 * std::sin(t)); };
  c.uv2 = [x](double t) { return MbCartPoint(t, x(t)); };
  c.dist1 = [](const MbCartPoint3D& p) { return std::fabs(std::hypot(p.x, p.y) - 5.0); };
  c.dist2 = [](const MbCartPoint3D& p) { return std::fabs(std::hypot(p.y, p.z) - 4.0); };
  c.param = [](const MbCartPoint3D& p) {
    double a = std::atan2(p.z, p.y);
    return a < -1e-9 ? a + 2 * M_PI : a;
  };
  return c;
}

// The sphere r = 3 at the origin and the plane x = -1: a circle of radius sqrt 8 off the seam.
inline Case SpherePlane() {
  Case c;
  c.name = "sphere x plane";
  c.make1 = [] { return new MbSphereSurface(MbCartPoint3D(), 3.0); };
  c.make2 = [] { return new MbPlane(MbCartPoint3D(-1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)); };
  const double r = std::sqrt(8.0);
  c.point = [r](double t) { return MbCartPoint3D(-1.0, r * std::cos(t), r * std::sin(t)); };
  c.uv1 = [r](double t) {
    return MbCartPoint(M_PI - std::atan(r * std::cos(t)), std::asin(r * std::sin(t) / 3.0));
  };
  c.uv2 = [r](double t) { return MbCartPoint(r * std::cos(t), r * std::sin(t)); };
  c.dist1 = [](const MbCartPoint3D& p) {
    return std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 3.0);
  };
  c.dist2 = [](const MbCartPoint3D& p) { return std::fabs(p.x + 1.0); };
  c.param = [](const MbCartPoint3D& p) {
    double a = std::atan2(p.z, p.y);
    return a < -1e-9 ? a + 2 * M_PI : a;
  };
  return c;
}

inline std::vector<Case> Cases() { return {PlaneCylinder(), Cylinders(), SpherePlane()}; }

// The open piece [t0, t1] of a case.
inline Case Piece(Case c, double t0, double t1) {
  c.name += " (open)";
  c.t0 = t0;
  c.t1 = t1;
  c.closed = false;
  return c;
}

// The guide and UV curves through n + 1 samples at equal steps of t (use count 0 each): the guide
// closed when the case is (n points, n + 1 parameters), the UV curves open; uvScale scales curve 1.
struct Parts {
  MbCurve3D* guide = nullptr;
  MbCurve2D* curve1 = nullptr;
  MbCurve2D* curve2 = nullptr;
};

inline Parts MakeParts(const Case& c, int n, double uvScale = 1.0) {
  SArray<MbCartPoint3D> points(0, 10);
  SArray<MbCartPoint> a(0, 10), b(0, 10);
  SArray<MbVector> a2(0, 10), b2(0, 10);
  SArray<double> params(0, 10);
  // The UV splines take the closed form's second derivatives at their points (central
  // differences): no end condition bends them away from the curve.
  const double e = 1e-4;
  auto second = [e](const std::function<MbCartPoint(double)>& f, double t, double k) {
    const MbCartPoint p = f(t + e), q = f(t), r = f(t - e);
    return MbVector((p.x - 2 * q.x + r.x) * k / (e * e), (p.y - 2 * q.y + r.y) * k / (e * e));
  };
  for (int i = 0; i <= n; ++i) {
    const double t = c.t0 + (c.t1 - c.t0) * i / n;
    params.Add(t);
    if (!c.closed || i < n) points.Add(c.point(t));
    a.Add(c.uv1(t) * uvScale);
    b.Add(c.uv2(t));
    a2.Add(second(c.uv1, t, uvScale));
    b2.Add(second(c.uv2, t, 1.0));
  }
  Parts p;
  p.guide = new MbCubicSpline3D(points, params, c.closed);
  auto* s1 = new MbCubicSpline();
  auto* s2 = new MbCubicSpline();
  s1->Init(a, a2, params, false);
  s2->Init(b, b2, params, false);
  p.curve1 = s1;
  p.curve2 = s2;
  return p;
}

} // namespace guided_test

#pragma once
// Blended edges over the closed-form test solver: an open edge on an arc spine and a u-closed one
// on a circle, between two planes that the solver does not read; the edge's point computed apart
// from the edge's code, from the solver's closed form and the spine.

#include <cmath>

#include "testkit/test_blend_fun.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/elementary/plane.h"

namespace blend_test {

// Holds an object by one use count for the scope.
template <class T>
class Held {
public:
  explicit Held(T* p) : ptr(p) { ++ptr->useCount; }
  ~Held() { ptr->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return ptr; }
  T& operator*() const { return *ptr; }
  T* get() const { return ptr; }

private:
  T* ptr;
};

constexpr double kSpineRadius = 3.0;
constexpr double kArcAngle = 2.5;
constexpr double kRadius = 0.5;

inline MbCurve3D* MakeSpine(bool closed) {
  const MbCartPoint3D c(0.0, 0.0, 1.0);
  if (closed) return new MbCircle3D(c, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kSpineRadius);
  return new MbArc3D(c, MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kSpineRadius, kArcAngle);
}

// A new edge (use count 0) on new planes and a new spine; with a solver when withFun (the test
// candidate must be installed).
inline MbBlendedEdge* MakeEdge(bool closed, bool withFun = true, double r1 = kRadius, bool sense = false,
                               char type = 'R') {
  MbSurface* s1 = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbSurface* s2 = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1));
  MbBlendedEdge* e = new MbBlendedEdge(type, *s1, *s2, *MakeSpine(closed), sense, r1, -r1);
  if (withFun) e->CreateFun();
  return e;
}

// C(t) + |r1| (cos(v f) a + sin(v f) b) from the test solver's closed form.
inline MbCartPoint3D ClosedFormPoint(const MbBlendedEdge& e, const testkit::TestBlendFun::Shape& shape,
                                     double t, double v) {
  MbCartPoint3D c;
  e.GetSpine()->_PointOn(t, c);
  const double w = shape.w * t;
  const MbVector3D a(std::cos(w), std::sin(w), 0.0);
  const MbVector3D b(-std::sin(w) * std::cos(shape.g), std::cos(w) * std::cos(shape.g), std::sin(shape.g));
  const double f = shape.f0 + shape.k * std::sin(t);
  const MbVector3D n = a * std::cos(v * f) + b * std::sin(v * f);
  const double r = std::fabs(e.GetRadiusOne());
  return MbCartPoint3D(c.x + r * n.x, c.y + r * n.y, c.z + r * n.z);
}

} // namespace blend_test

#pragma once
// Small 2D shapes shared by the tests of the algorithms over 2D curves.

#include <initializer_list>

#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/parabola2d.h"
#include "core/containers/sarray.h"

// The polyline through the points in order.
inline MbPolyline MakePolyline(std::initializer_list<MbCartPoint> pts, bool closed) {
  SArray<MbCartPoint> a;
  for (const MbCartPoint& p : pts)
    a.Add(p);
  return MbPolyline(a, closed);
}

// The parabola y = t^2 over [-1, 1] whose Step and DeviationStep both answer the given amount
// (zero, negative, NaN, infinite, or too small to move t): the walks over 2D curves (polygons,
// length sums, numeric areas) must end however the curve answers.
class BadStepParabola2D : public TestParabola2D {
public:
  explicit BadStepParabola2D(double step) : TestParabola2D(1.0, -1.0, 1.0), step_(step) {}
  double Step(double, double) const override { return step_; }
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};

#pragma once
// What the blends ask of an intersection curve (type code 37) without naming its class: its two
// surfaces, its two 2D curves on them and its build type. The intersection curve defines it; until
// then no curve is one.

class MbCurve2D;
class MbCurve3D;
class MbSurface;

namespace detail {

// The parts of an intersection curve, borrowed from it (no use count is raised): surface1 and
// curve1 (its 2D curve in surface1's parameters), surface2 and curve2, and its build type. A 2D
// curve the intersection curve does not hold is null.
struct IntersectionCurveParts {
  const MbSurface* surface1 = nullptr;
  const MbCurve2D* curve1 = nullptr;
  const MbSurface* surface2 = nullptr;
  const MbCurve2D* curve2 = nullptr;
  int buildType = 0;
};

// True with parts filled when curve is an intersection curve; false, parts untouched, otherwise.
bool GetIntersectionCurveParts(const MbCurve3D& curve, IntersectionCurveParts& parts);

} // namespace detail

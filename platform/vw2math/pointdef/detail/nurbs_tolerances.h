#pragma once
// Tolerances of the 2D NURBS operations that change the representation but not the curve.

namespace detail {

// Knot removal after an exact change (the knots an insertion, a Bezier join or an arc construction
// made redundant): relative and absolute bounds in homogeneous coordinates, a few thousand ulps of a
// unit-sized curve, so that only knots the curve does not need are removed.
constexpr double kNurbsRemoveRel = 1e-10;
constexpr double kNurbsRemoveAbs = 1e-10;

} // namespace detail

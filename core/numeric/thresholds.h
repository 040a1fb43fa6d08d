#pragma once
// Fixed thresholds of the curve algorithms, one spelling each. They are fixed rather than settable
// Math3D values because the algorithms that use them are defined by these very numbers: a host
// that changes Math3D's tolerances must not move them.

namespace detail {

// π to double precision, for code that has neither Math nor Math3D to hand.
constexpr double kPi = 3.141592653589793;

// π·4e-7: the sign-change, near-parallel and near-orthogonality tests of the curve and placement
// algorithms. Fixed: those tests name this number, not Math3D::angleRegion (whose default it is).
constexpr double kFixedAngleRegion = 1.2566370614359173e-6;
static_assert(kFixedAngleRegion == kPi * 4e-7, "pi * 4e-7 rounded once");

// π·1e-8: the in-plane and equal-angle tests of placements and axes. Fixed: those tests name
// this number, not Math3D::angleEpsilon (whose default it is).
constexpr double kFixedAngleEpsilon = 3.141592653589793e-8;
static_assert(kFixedAngleEpsilon == kPi * 1e-8, "pi * 1e-8 rounded once");

// 1e-4: the parameter shift by which a surface's normal steps off a point where a first
// derivative vanishes (a pole, a collapsed border). Fixed: an amount in the parameter itself,
// whatever the span, as the normals of every surface kind that falls back on it take it.
constexpr double kPoleShift = 1e-4;

// "Infinitely far": the start of a nearest-distance search and the open end of a parameter
// interval. Fixed: a finite stand-in compares and subtracts without producing inf or NaN, and no
// model distance (Math3D::lengthMax is 1e10) comes near it.
constexpr double kInfinitelyFar = 1e300;

// 1e-40: a determinant at or below this magnitude makes a matrix (or a placement's axes) singular,
// absolute and independent of scale: the inverse of MbMatrix3D::Div and the placement's map into
// its coordinates both fall back on the unit map there, so the two agree on which axes have none.
constexpr double kSingularDet = 1e-40;

// The largest magnitude of a coordinate, a control point or a parameter limit that a stored
// document may give a surface or a 3D curve: its cube stays finite (a normal and a curvature
// multiply three such values), so every evaluation of what was read stays a number. Fixed: the
// readers refuse beyond it as damage, whatever a host sets Math3D to (a model is within
// Math3D::lengthMax, 1e10, far below).
constexpr double kMaxStoredMagnitude = 1e100;

// Whether |x| is within kMaxStoredMagnitude (false for a value that is not a number).
constexpr bool WithinStoredMagnitude(double x) {
  return x >= -kMaxStoredMagnitude && x <= kMaxStoredMagnitude;
}

} // namespace detail

#pragma once
// Tolerances and constants of the 2D geometry library. Where the 3D kernel has a tolerance of
// the same meaning (Math3D) the value here is the same, so that 2D and 3D code agree.

#include "core/numeric/thresholds.h"

class Math {
public:
  static constexpr double PI = detail::kPi;
  static constexpr double PI2 = 6.283185307179586;   // 2π
  static constexpr double PI_2 = 1.5707963267948966; // π/2
  static constexpr double DEGRAD = PI / 180.0;       // one degree in radians

  // A length (or a coordinate difference) below LengthEps is zero.
  static constexpr double LengthEps = 1e-10;
  // Finer than LengthEps: directions of nearly coincident points, knot removal.
  static constexpr double FineEps = 1e-12;
  // Angle tolerance (radians).
  static constexpr double AngleEps = detail::kFixedAngleEpsilon;
  // Parameter tolerance and region.
  static constexpr double paramEpsilon = 1e-8;
  static constexpr double paramRegion = 2e-7;
  // Smallest default step, as a fraction of the parameter range.
  static constexpr double paramDeltaMin = 0.005;
  // Angular deviation of the walks along a curve (length, box, projection, crossings).
  static constexpr double deviateSag = 0.12566370614359174; // π/25
  // Relative tolerance of approximations (a curve sampled into a NURBS): a fraction of the size.
  static constexpr double approxEpsilon = 1e-6;
  // Largest radius (and length) of a model object.
  static constexpr double maxRadius = 1e10;
};

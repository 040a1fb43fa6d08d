#pragma once
// Math3D: the kernel's global tolerances and settings, read directly by every geometry library.
// Only the four static setters below write them; there is no lock, so set them while no geometric
// computation runs.
//
// Invariant kept by the setters for the metric and the parameter family, with c = sqrt(sqrt(1e-4 / eps)):
// region = 2 * eps * c, precision = c * region, accuracy = c * c * region (evaluated in that order).

#include <cstdint>

class Math3D {
public:
  // Not reset by SetDefaultValues.
  static double constDoubleRegion;  // relative noise of a double, 10 * 2^-52
  static double constParamEpsilon;  // fixed parameter tolerance, 1e-7
  static double constParamRegion;   // fixed parameter region, 1e-5
  static double determinantMax;     // larger than any distance, 1e137
  static double determinantMin;     // smallest divisor that counts as non-zero, 1e-171
  static double approxEpsilon;      // approximation tolerance, 1e-6
  static double absEpsilon;         // absolute tolerance, 1e-5
  static double lowRenderAng;       // largest angular step of an analytic curve, pi/6
  static double higRenderAng;       // smallest angular step of an analytic curve, pi/40
  static double lengthEpsilonByTwo; // smallest non-zero value in cubic-spline building, 1e-20
  static double lengthMax;          // largest length of a model object, 1e10

  // Reset by SetDefaultValues.
  static double epsilon;         // coordinate tolerance, 1e-7
  static double lengthEpsilon;   // a shorter vector is zero, 1e-10
  static double lengthRegion;    // length region, 1e-9
  static double metricEpsilon;   // metric tolerance, 1e-8 (SetMetricEpsilon)
  static double metricRegion;    // derived, 2e-7
  static double metricPrecision; // derived, 2e-6
  static double metricAccuracy;  // derived, 2e-5
  static double metricNear;      // metric nearness, 1e-4
  static double paramEpsilon;    // parameter tolerance, 1e-8 (SetParamEpsilon)
  static double paramRegion;     // derived, 2e-7
  static double paramPrecision;  // derived, 2e-6
  static double paramAccuracy;   // derived, 2e-5
  static double paramNear;       // parameter nearness, 1e-4
  static double angleEpsilon;    // angular tolerance, pi * 1e-8
  static double angleRegion;     // angular region, pi * 4e-7

  static double paramDeltaMin; // smallest default curve step as a fraction of the range, 0.005 (not reset)
  static double paramDeltaMax; // smallest step of a line's step functions, 1.0 (not reset)
  static double deltaMin;      // 0.001 (not reset)
  static double deltaMax;      // 1000.0 (not reset)
  static double deviateSag;    // angular deviation of curve walks, pi/25 (reset; SetDeviateSag)
  static double visualSag;     // drawing sag, 0.2 (reset)

  static int32_t newtonCount;     // iteration limit of Newton refinements, 8 (not reset)
  static int32_t curveDegree;     // default degree of 2D curves through points, 4 (reset)
  static int32_t uSurfaceDegree;  // 4 (reset)
  static int32_t vSurfaceDegree;  // 4 (reset)
  static int32_t drawFactor;      // 10 (not reset)
  static int32_t index;           // 0 (reset)
  static int32_t nameIndex;       // 0 (reset)
  static int32_t currentIndex;    // 0 (reset)
  static int32_t activeHWND;      // window handle slot, 0 (reset)
  static int32_t smoothCurveType; // 24 (reset)
  static int32_t mathState;       // 0 (not reset)

  // Stores eps = |eps| clamped to [1e-14, 1e-5] in metricEpsilon and the metric family derived from
  // it; returns the stored value. A NaN changes nothing and gives the current value.
  static double SetMetricEpsilon(double eps);
  // The same for paramEpsilon and the parameter family.
  static double SetParamEpsilon(double eps);
  // Stores |sag| clamped to [pi/100, pi/8] in deviateSag; returns it. A NaN changes nothing.
  static double SetDeviateSag(double sag);
  // Stores the initial values of the members marked "reset" above, as literals (no clamp, no
  // derivation); every other member keeps its value.
  static void SetDefaultValues();
};

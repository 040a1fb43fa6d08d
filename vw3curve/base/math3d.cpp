#include "vw3curve/base/math3d.h"

#include <cmath>

#include "core/numeric/thresholds.h"

namespace {

// The angles are the double nearest to pi times or divided by the factor, rounded once: written out
// so that they cannot depend on how a compiler folds the expression.
constexpr double kPiBy6 = 0.5235987755982988;
constexpr double kPiBy40 = 0.07853981633974483;
constexpr double kPiBy25 = 0.12566370614359174;
constexpr double kPiBy100 = 0.031415926535897934;
constexpr double kPiBy8 = 0.39269908169872414;

constexpr double kEpsilonMin = 1e-14;
constexpr double kEpsilonMax = 1e-5;

// |eps| within [1e-14, 1e-5]; a bound itself passes unchanged.
double ClampEpsilon(double eps) {
  double e = std::fabs(eps);
  if (e < kEpsilonMin) e = kEpsilonMin;
  if (e > kEpsilonMax) e = kEpsilonMax;
  return e;
}

// region = 2 eps c, precision = c region, accuracy = c c region with c = sqrt(sqrt(1e-4 / eps)), in
// this order of operations, so that eps = 1e-8 gives c = 10 exactly.
void Derive(double eps, double& region, double& precision, double& accuracy) {
  const double c = std::sqrt(std::sqrt(1e-4 / eps));
  region = 2.0 * eps * c;
  precision = c * region;
  accuracy = c * c * region;
}

} // namespace

double Math3D::constDoubleRegion = 10.0 * 0x1p-52;
double Math3D::constParamEpsilon = 1e-7;
double Math3D::constParamRegion = 1e-5;
double Math3D::determinantMax = 1e137;
double Math3D::determinantMin = 1e-171;
double Math3D::approxEpsilon = 1e-6;
double Math3D::absEpsilon = 1e-5;
double Math3D::lowRenderAng = kPiBy6;
double Math3D::higRenderAng = kPiBy40;
double Math3D::lengthEpsilonByTwo = 1e-20;
double Math3D::lengthMax = 1e10;

double Math3D::epsilon = 1e-7;
double Math3D::lengthEpsilon = 1e-10;
double Math3D::lengthRegion = 1e-9;
double Math3D::metricEpsilon = 1e-8;
double Math3D::metricRegion = 2e-7;
double Math3D::metricPrecision = 2e-6;
double Math3D::metricAccuracy = 2e-5;
double Math3D::metricNear = 1e-4;
double Math3D::paramEpsilon = 1e-8;
double Math3D::paramRegion = 2e-7;
double Math3D::paramPrecision = 2e-6;
double Math3D::paramAccuracy = 2e-5;
double Math3D::paramNear = 1e-4;
// The settable angles start at the fixed thresholds of the same meaning.
double Math3D::angleEpsilon = detail::kFixedAngleEpsilon;
double Math3D::angleRegion = detail::kFixedAngleRegion;

double Math3D::paramDeltaMin = 0.005;
double Math3D::paramDeltaMax = 1.0;
double Math3D::deltaMin = 0.001;
double Math3D::deltaMax = 1000.0;
double Math3D::deviateSag = kPiBy25;
double Math3D::visualSag = 0.2;

int32_t Math3D::newtonCount = 8;
int32_t Math3D::curveDegree = 4;
int32_t Math3D::uSurfaceDegree = 4;
int32_t Math3D::vSurfaceDegree = 4;
int32_t Math3D::drawFactor = 10;
int32_t Math3D::index = 0;
int32_t Math3D::nameIndex = 0;
int32_t Math3D::currentIndex = 0;
int32_t Math3D::activeHWND = 0;
int32_t Math3D::smoothCurveType = 24;
int32_t Math3D::mathState = 0;

// A NaN would pass every clamp and poison every comparison made with the tolerance: it leaves the
// current value in place.
double Math3D::SetMetricEpsilon(double eps) {
  if (std::isnan(eps)) return metricEpsilon;
  metricEpsilon = ClampEpsilon(eps);
  Derive(metricEpsilon, metricRegion, metricPrecision, metricAccuracy);
  return metricEpsilon;
}

double Math3D::SetParamEpsilon(double eps) {
  if (std::isnan(eps)) return paramEpsilon;
  paramEpsilon = ClampEpsilon(eps);
  Derive(paramEpsilon, paramRegion, paramPrecision, paramAccuracy);
  return paramEpsilon;
}

double Math3D::SetDeviateSag(double sag) {
  if (std::isnan(sag)) return deviateSag;
  double s = std::fabs(sag);
  if (s < kPiBy100) s = kPiBy100;
  if (s > kPiBy8) s = kPiBy8;
  deviateSag = s;
  return deviateSag;
}

void Math3D::SetDefaultValues() {
  epsilon = 1e-7;
  lengthEpsilon = 1e-10;
  lengthRegion = 1e-9;
  metricEpsilon = 1e-8;
  metricRegion = 2e-7;
  metricPrecision = 2e-6;
  metricAccuracy = 2e-5;
  metricNear = 1e-4;
  paramEpsilon = 1e-8;
  paramRegion = 2e-7;
  paramPrecision = 2e-6;
  paramAccuracy = 2e-5;
  paramNear = 1e-4;
  angleEpsilon = detail::kFixedAngleEpsilon;
  angleRegion = detail::kFixedAngleRegion;
  deviateSag = kPiBy25;
  visualSag = 0.2;
  curveDegree = 4;
  uSurfaceDegree = 4;
  vSurfaceDegree = 4;
  index = 0;
  nameIndex = 0;
  currentIndex = 0;
  activeHWND = 0;
  smoothCurveType = 24;
}

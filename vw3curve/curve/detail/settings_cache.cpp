// The snapshot of the kernel's settings that keeps cached walk values honest.
#include "vw3curve/curve/detail/settings_cache.h"

#include "vw3curve/base/math3d.h"

namespace detail {

namespace {

// The settings, read in place: a check compares them without copying them first. The counters
// and the window slot are no settings of a computation.
const double* const kDoubleSettings[] = {
    &Math3D::constDoubleRegion,  &Math3D::constParamEpsilon, &Math3D::constParamRegion,
    &Math3D::determinantMax,     &Math3D::determinantMin,    &Math3D::approxEpsilon,
    &Math3D::absEpsilon,         &Math3D::lowRenderAng,      &Math3D::higRenderAng,
    &Math3D::lengthEpsilonByTwo, &Math3D::lengthMax,         &Math3D::epsilon,
    &Math3D::lengthEpsilon,      &Math3D::lengthRegion,      &Math3D::metricEpsilon,
    &Math3D::metricRegion,       &Math3D::metricPrecision,   &Math3D::metricAccuracy,
    &Math3D::metricNear,         &Math3D::paramEpsilon,      &Math3D::paramRegion,
    &Math3D::paramPrecision,     &Math3D::paramAccuracy,     &Math3D::paramNear,
    &Math3D::angleEpsilon,       &Math3D::angleRegion,       &Math3D::paramDeltaMin,
    &Math3D::paramDeltaMax,      &Math3D::deltaMin,          &Math3D::deltaMax,
    &Math3D::deviateSag,         &Math3D::visualSag};
// Slot i here pairs with integers_[i] in every snapshot, so slot 0 carries newtonCount. The order
// is free, as both the copy and the comparisons go through this one table.
const int32_t* const kIntegerSettings[] = {
    &Math3D::newtonCount, &Math3D::curveDegree,     &Math3D::uSurfaceDegree, &Math3D::vSurfaceDegree,
    &Math3D::drawFactor,  &Math3D::smoothCurveType, &Math3D::mathState};

// The loops below run to kDoubles, which is private to the class, so its value is repeated here. A
// shorter table would be read past its end; extra entries in a longer one would never be compared.
static_assert(sizeof(kDoubleSettings) / sizeof(kDoubleSettings[0]) == 32, "one slot per setting");
static_assert(sizeof(kIntegerSettings) / sizeof(kIntegerSettings[0]) == 7, "one slot per setting");

} // namespace

// SettingsCache::Get calls this after take() has returned, so the snapshot holds the settings as
// they stand once the walk is over.
Math3DSettings Math3DSettings::Current() {
  Math3DSettings s;
  for (int i = 0; i < kDoubles; ++i) s.doubles_[i] = *kDoubleSettings[i];
  for (int i = 0; i < kIntegers; ++i) s.integers_[i] = *kIntegerSettings[i];
  return s;
}

bool Math3DSettings::IsCurrent() const {
  // Negating == rather than using < or a tolerance makes the smallest change count, and a NaN
  // setting makes Get take its value anew at every call.
  for (int i = 0; i < kDoubles; ++i)
    if (!(doubles_[i] == *kDoubleSettings[i])) return false;
  for (int i = 0; i < kIntegers; ++i)
    if (integers_[i] != *kIntegerSettings[i]) return false;
  return true;
}

// Compares two stored snapshots without reading Math3D, so both may be out of date and still be
// equal.
bool Math3DSettings::operator==(const Math3DSettings& other) const {
  for (int i = 0; i < kDoubles; ++i)
    if (!(doubles_[i] == other.doubles_[i])) return false;
  for (int i = 0; i < kIntegers; ++i)
    if (integers_[i] != other.integers_[i]) return false;
  return true;
}

} // namespace detail

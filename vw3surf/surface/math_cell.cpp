/*
 * Runs a damped-free Newton iteration shared by the four public iterators, which differ only in
 * the size they pass to Iterate. Each pass calls the derived class's Function and then
 * NewtonDelta, which communicate through f, df, dx, det and deltaOk. ModNwtnDelta is a ready step
 * rule that a NewtonDelta can call; it clears recompute once the fresh steps are used up, and
 * Iterate sets it again for the next run.
 */
#include "vw3surf/surface/math_cell.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/detail/cofactors.h"

namespace {

// The stall threshold as a share of the precision at construction.
constexpr double kStallShare = 0.1;
// The singular shift in fixed parameter regions.
constexpr double kSingularRegions = 10.0;
// A bounded unknown's step is wild beyond this many lengths of its interval.
constexpr double kMaxStepLengths = 10.0;

// |v|, with the magnitude of INT_MIN (which has none as an int) taken as INT_MAX.
int Magnitude(int v) { return v == INT_MIN ? INT_MAX : std::abs(v); }

} // namespace

// Members are initialised in declaration order, so precision must stay declared before
// stallPrecision, and limit before fullCount.
MbMathCell::MbMathCell()
    : limit(Math3D::newtonCount), precision(Math3D::constParamEpsilon),
      stallPrecision(kStallShare * precision), singularStep(kSingularRegions * Math3D::constParamRegion),
      success(false), stalled(false), deltaOk(false), recompute(true), degenerate(false), count(0),
      fullCount(limit), det(0.0), x{}, dx{}, bounds{}, f{}, df{}, cofactors{} {}

MbMathCell::~MbMathCell() = default;

void MbMathCell::SetNumber(int l, int full) {
  limit = Magnitude(l);
  fullCount = Magnitude(full);
  recompute = full != 0;
}

void MbMathCell::SetPrecision(double p) { precision = std::fabs(p); }

void MbMathCell::GoOutFromSingularity(double& t, MbRect1D& bound, bool bounded, double step) {
  // A move past a bound is turned back inside: in [0, 1], t = 0.95 with step 0.1 gives 1.05, so
  // the result is 1 - 0.1 = 0.9.
  double moved = t + step;
  if (bounded && moved > bound.zmax)
    moved = bound.zmax - std::fabs(step);
  else if (bounded && moved < bound.zmin)
    moved = bound.zmin + std::fabs(step);
  t = moved;
}

bool MbMathCell::OneDimIterator() { return Iterate(1); }
bool MbMathCell::TwoDimIterator() { return Iterate(2); }
bool MbMathCell::ThreeDimIterator() { return Iterate(3); }
bool MbMathCell::FourDimIterator() { return Iterate(4); }

void MbMathCell::ThreeDimModNwtnDelta() { ModNwtnDelta(3); }
void MbMathCell::FourDimModNwtnDelta() { ModNwtnDelta(4); }

bool MbMathCell::Iterate(int n) {
  success = false;
  stalled = false;
  recompute = fullCount != 0;
  count = 0;
  double prev[4], maxStep[4];
  bool bounded[4];
  for (int i = 0; i < n; ++i) {
    prev[i] = Math3D::determinantMax;
    bounded[i] = !bounds[i].IsEmpty();
    // An interval [0, 2] accepts steps up to 20; the clamp below then limits the actual move.
    maxStep[i] = bounded[i] ? kMaxStepLengths * (bounds[i].zmax - bounds[i].zmin) : Math3D::lengthMax;
  }
  // A step that is refused, too long or not finite (the negated test catches NaN).
  auto wild = [&](int i) { return !deltaOk || !(std::fabs(dx[i]) <= maxStep[i]); };
  auto anyWild = [&]() {
    for (int i = 0; i < n; ++i)
      if (wild(i)) return true;
    return false;
  };
  while (count < limit) {
    Function();
    NewtonDelta();
    if (anyWild()) {
      if (n == 2) {
        for (int i = 0; i < n; ++i) GoOutFromSingularity(x[i], bounds[i], bounded[i], singularStep);
      } else {
        for (int i = 0; i < n; ++i) {
          if (!wild(i)) continue;
          if (bounded[i] && x[i] + singularStep > bounds[i].zmax)
            x[i] -= singularStep;
          else
            x[i] += singularStep;
        }
      }
      // The retry at the shifted point belongs to the same iteration, so count does not advance.
      Function();
      NewtonDelta();
      if (anyWild()) break;
    }
    bool done = true;
    for (int i = 0; i < n; ++i)
      if (!(std::fabs(dx[i]) < precision)) done = false;
    // Tested before the step is applied, so on success f still belongs to the returned x.
    success = done;
    if (success) break;
    bool still = true;
    for (int i = 0; i < n; ++i) {
      x[i] -= dx[i];
      if (bounded[i]) x[i] = std::min(std::max(x[i], bounds[i].zmin), bounds[i].zmax);
      // Measured after clamping: an unknown pressed against its bound counts as still even while
      // its dx stays large, and the run then ends without success.
      if (!(std::fabs(prev[i] - x[i]) < stallPrecision)) still = false;
    }
    if (still) {
      if (n == 2) stalled = true;
      break;
    }
    for (int i = 0; i < n; ++i) prev[i] = x[i];
    ++count;
  }
  degenerate =
      success && (n == 1 ? std::fabs(det) < Math3D::lengthEpsilon : std::fabs(det) > Math3D::lengthMax);
  return success;
}

void MbMathCell::ModNwtnDelta(int n) {
  if (recompute) {
    detail::Cofactors(df, n, cofactors);
    const double determinant = detail::CofactorDeterminant(df, n, cofactors);
    det = determinant;
    deltaOk = std::fabs(determinant) > Math3D::determinantMin;
    if (deltaOk) det = 1.0 / determinant;
    // Decided after the fresh step: with fullCount 2, counts 0, 1 and 2 compute cofactors and
    // count 3 reuses them.
    recompute = count < fullCount;
  }
  double d[4];
  detail::CofactorProduct(cofactors, n, f, d);
  // Only the fresh branch can set deltaOk back to true, so a refusal on kept cofactors lasts until
  // the next fresh step.
  for (int i = 0; i < n && deltaOk; ++i)
    if (!(std::fabs(d[i]) < Math3D::determinantMax)) deltaOk = false;
  if (deltaOk)
    for (int i = 0; i < n; ++i) dx[i] = d[i] * det;
}

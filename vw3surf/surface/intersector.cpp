/*
 * Solves small systems of one to four equations by Newton's method. A caller picks the hooks with
 * an Init overload, sets the start in x and calls the matching iterator. Each round, Function
 * supplies f and df at x, Delta turns them into dx, x moves by minus dx and NewtonOut judges
 * convergence. All the steps share the object's state, and df can be frozen after some rounds to
 * reuse its factors. A run that gets past its opening check ends by clearing the hooks and limits,
 * so Init is needed before the next one.
 */
#include "vw3surf/surface/intersector.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/thresholds.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/detail/cofactors.h"

namespace {

// The unknowns count as no longer moving below one unit of the last place of 1: a fixed number of
// the algorithm, not a model tolerance.
constexpr double kNoMove = 0x1p-52;
// A one-unknown run that converged where the derivative is below this is degenerate.
constexpr double kDegenerateDerivative = 1e-10;
// The limits the reset gives, whatever Math3D::newtonCount says.
constexpr unsigned int kResetLimit = 8;

// What every Init puts in PostDelta.
void NoPostDelta(MbIntersector&) {}

void NewtonOutOf(MbIntersector& s, int n) {
  bool done = true;
  // Written as a negated comparison so that a NaN step counts as not converged.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(s.dx[i]) < Math3D::constParamEpsilon)) done = false;
  s.success = done;
  // Once recompute drops to false it stays so for the rest of the run, and later steps combine new
  // f values with the last determinant and cofactors.
  if (s.recompute && !s.success) s.recompute = static_cast<int>(s.count) < static_cast<int>(s.fullCount);
}

// Restarts the solve from the current x with the gradient step. The blank hook goes in first, so a
// second refusal ends the run instead of recursing. The degenerate flag outlives the reset and
// tells the caller that the fallback was used.
void NotDetOf(MbIntersector& s, MbIntersector::Step gradient, bool (MbIntersector::*run)()) {
  s.NotDet = BlankNotDet;
  s.Delta = gradient;
  s.degenerate = true;
  (s.*run)();
}

} // namespace

void OneDimNewtonOut(MbIntersector& s) { NewtonOutOf(s, 1); }
void TwoDimNewtonOut(MbIntersector& s) { NewtonOutOf(s, 2); }
void ThreeDimNewtonOut(MbIntersector& s) { NewtonOutOf(s, 3); }
void FourDimNewtonOut(MbIntersector& s) { NewtonOutOf(s, 4); }

void TwoDimNotDet(MbIntersector& s) {
  NotDetOf(s, &MbIntersector::TwoDimGradntDelta, &MbIntersector::TwoDimIterator);
}
void ThreeDimNotDet(MbIntersector& s) {
  NotDetOf(s, &MbIntersector::ThreeDimGradntDelta, &MbIntersector::ThreeDimIterator);
}
void FourDimNotDet(MbIntersector& s) {
  NotDetOf(s, &MbIntersector::FourDimGradntDelta, &MbIntersector::FourDimIterator);
}

void BlankNotDet(MbIntersector&) {}

MbIntersector::MbIntersector()
    : data(nullptr), limit(static_cast<unsigned int>(Math3D::newtonCount)), success(false), deltaOk(false),
      recompute(true), degenerate(false), count(0), fullCount(limit), det(0.0), x{}, dx{}, f{}, df{},
      Function(nullptr), NewtonOut(nullptr), NotDet(nullptr), PostDelta(nullptr),
      Delta(nullptr), cofactors{} {}

// With real data the limits are left alone, so SetNumber may come before or after. PostDelta is
// overwritten here, so a caller's own must be assigned afterwards.
void MbIntersector::Init(void* d, Hook function, Hook notDet, Hook newtonOut, Step delta) {
  data = d;
  Function = function;
  NotDet = notDet;
  NewtonOut = newtonOut;
  Delta = delta;
  PostDelta = NoPostDelta;
  if (d == nullptr) {
    limit = kResetLimit;
    fullCount = kResetLimit;
    recompute = true;
    count = 0;
  }
}

void MbIntersector::Init() { Init(nullptr, nullptr, nullptr, nullptr, nullptr); }

void MbIntersector::InitOne(void* d, Hook function) {
  Init(d, function, BlankNotDet, OneDimNewtonOut, &MbIntersector::OneDimNewtonDelta);
}
void MbIntersector::InitOne(void* d, Hook function, Hook newtonOut) {
  Init(d, function, BlankNotDet, newtonOut, &MbIntersector::OneDimNewtonDelta);
}

// Only the overloads with the default hooks clear degenerate; with a caller's own notDet it keeps
// its earlier value.
void MbIntersector::InitTwo(void* d, Hook function) {
  degenerate = false;
  Init(d, function, TwoDimNotDet, TwoDimNewtonOut, &MbIntersector::TwoDimNewtonDelta);
}
void MbIntersector::InitTwo(void* d, Hook function, Hook notDet) {
  Init(d, function, notDet, TwoDimNewtonOut, &MbIntersector::TwoDimNewtonDelta);
}
void MbIntersector::InitTwo(void* d, Hook function, Hook notDet, Hook newtonOut) {
  Init(d, function, notDet, newtonOut, &MbIntersector::TwoDimNewtonDelta);
}

void MbIntersector::InitThree(void* d, Hook function) {
  degenerate = false;
  Init(d, function, ThreeDimNotDet, ThreeDimNewtonOut, &MbIntersector::ThreeDimNewtonDelta);
}
void MbIntersector::InitThree(void* d, Hook function, Hook notDet) {
  Init(d, function, notDet, ThreeDimNewtonOut, &MbIntersector::ThreeDimNewtonDelta);
}
void MbIntersector::InitThree(void* d, Hook function, Hook notDet, Hook newtonOut) {
  Init(d, function, notDet, newtonOut, &MbIntersector::ThreeDimNewtonDelta);
}

void MbIntersector::InitFour(void* d, Hook function) {
  degenerate = false;
  Init(d, function, FourDimNotDet, FourDimNewtonOut, &MbIntersector::FourDimNewtonDelta);
}
void MbIntersector::InitFour(void* d, Hook function, Hook notDet) {
  Init(d, function, notDet, FourDimNewtonOut, &MbIntersector::FourDimNewtonDelta);
}
void MbIntersector::InitFour(void* d, Hook function, Hook notDet, Hook newtonOut) {
  Init(d, function, notDet, newtonOut, &MbIntersector::FourDimNewtonDelta);
}

void MbIntersector::SetNumber(unsigned int l, unsigned int full) {
  limit = l;
  recompute = full != 0;
  // NewtonOut tests count before it is incremented, hence the minus one: full = 3 stores 2, rounds
  // 0, 1 and 2 use a fresh matrix, and round 3 is the first frozen one.
  fullCount = full != 0 ? full - 1 : 0;
}

bool MbIntersector::OneDimIterator() { return Iterate(1); }
bool MbIntersector::TwoDimIterator() { return Iterate(2); }
bool MbIntersector::ThreeDimIterator() { return Iterate(3); }
bool MbIntersector::FourDimIterator() { return Iterate(4); }

void MbIntersector::OneDimNewtonDelta() {
  if (recompute) {
    det = df[0][0];
    deltaOk = std::fabs(det) > Math3D::determinantMin && std::fabs(f[0]) < Math3D::determinantMax;
  }
  if (deltaOk) dx[0] = f[0] / det;
}

void MbIntersector::__OneDimNewtonDelta() {
  OneDimNewtonDelta();
  if (PostDelta != nullptr) PostDelta(*this);
}

void MbIntersector::TwoDimNewtonDelta() {
  // Cramer's rule with numerators and determinant both negated, so the signs cancel. For df = {{2,
  // 0}, {0, 4}} and f = {2, 4}, d0 = d1 = d = -8 and the step is (1, 1).
  const double d0 = f[1] * df[1][0] - f[0] * df[1][1];
  const double d1 = f[0] * df[0][1] - f[1] * df[0][0];
  if (recompute) {
    const double d = df[1][0] * df[0][1] - df[0][0] * df[1][1];
    det = d;
    // The determinant is compared with the size of its rows, so nearly parallel rows are refused
    // even when their entries are large.
    const double scale =
        (std::fabs(df[0][0]) + std::fabs(df[0][1])) * (std::fabs(df[1][0]) + std::fabs(df[1][1]));
    const double threshold = std::max(scale * kNoMove, Math3D::determinantMin);
    deltaOk = std::fabs(d) > threshold && std::fabs(d0) < Math3D::determinantMax &&
              std::fabs(d1) < Math3D::determinantMax;
    if (!deltaOk) {
      // Callers that take one step by hand read the unscaled step and the determinant.
      dx[0] = d0;
      dx[1] = d1;
      return;
    }
    // From here det holds the reciprocal, which frozen rounds multiply by; after a refusal it is
    // the plain determinant.
    det = 1.0 / d;
  }
  dx[0] = d0 * det;
  dx[1] = d1 * det;
}

void MbIntersector::__TwoDimNewtonDelta() {
  TwoDimNewtonDelta();
  if (PostDelta != nullptr) PostDelta(*this);
}

void MbIntersector::TwoDimGradntDelta() { GradntDelta(2); }
void MbIntersector::ThreeDimNewtonDelta() { NewtonDeltaByCofactors(3); }
void MbIntersector::ThreeDimGradntDelta() { GradntDelta(3); }
void MbIntersector::FourDimNewtonDelta() { NewtonDeltaByCofactors(4); }
void MbIntersector::FourDimGradntDelta() { GradntDelta(4); }

bool MbIntersector::Iterate(int n) {
  success = false;
  if (data == nullptr || Function == nullptr || Delta == nullptr || NewtonOut == nullptr) return false;
  if (n == 1) degenerate = false;
  double prev[4];
  for (int i = 0; i < n; ++i) prev[i] = detail::kInfinitelyFar;
  count = 0;
  while (count < limit) {
    Function(*this);
    bool moved = false;
    for (int i = 0; i < n; ++i)
      if (!(std::fabs(prev[i] - x[i]) < kNoMove)) moved = true;
    // A stall ends the run without success, since a converged step would already have left the
    // loop.
    if (!moved) break;
    for (int i = 0; i < n; ++i) prev[i] = x[i];
    (this->*Delta)();
    if (!deltaOk) {
      // One and two unknowns stop on a refused step; the larger systems hand it to their hook,
      // which may run again with another step rule.
      if (n >= 3) (NotDet != nullptr ? NotDet : BlankNotDet)(*this);
      // A hook that ran the solve again has already reset the object, so this loop must not go on;
      // the inner run's success is what gets returned.
      break;
    }
    // A frozen derivative is not checked against the new f, so this bounds the step; NaN fails
    // too.
    if (n == 1 && !(std::fabs(dx[0]) <= Math3D::deltaMax)) break;
    bool finite = true;
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(dx[i])) finite = false;
    // Tested before x changes, so a bad component cannot leave x partly updated.
    if (!finite) break;
    for (int i = 0; i < n; ++i) x[i] -= dx[i];
    NewtonOut(*this);
    if (success) {
      if (n == 1) degenerate = std::fabs(det) < kDegenerateDerivative;
      break;
    }
    ++count;
  }
  // Also restores the default limit, so a SetNumber setting lasts for one run only.
  Init();
  return success;
}

void MbIntersector::NewtonDeltaByCofactors(int n) {
  if (recompute) detail::Cofactors(df, n, cofactors);
  double d[4];
  detail::CofactorProduct(cofactors, n, f, d);
  if (recompute) {
    const double determinant = detail::CofactorDeterminant(df, n, cofactors);
    det = determinant;
    // The verdict is kept through frozen rounds. On refusal dx keeps its old values, unlike the
    // two-unknown step.
    deltaOk = std::fabs(determinant) > Math3D::determinantMin;
    for (int i = 0; i < n && deltaOk; ++i)
      if (!(std::fabs(d[i]) < Math3D::determinantMax)) deltaOk = false;
    if (deltaOk) det = 1.0 / determinant;
  }
  if (deltaOk)
    for (int i = 0; i < n; ++i) dx[i] = d[i] * det;
}

// Steepest descent on the squared length of f: g is the gradient direction, h the change of f
// along it, and s / hh the length that minimises the linearised residual. For df = diag(1, 2) and
// f = (1, 1), g = (1, 2), h = (1, 4) and dx = 5/17 g. It ignores recompute and reads df every
// time.
void MbIntersector::GradntDelta(int n) {
  double g[4], h[4];
  for (int i = 0; i < n; ++i) {
    g[i] = 0.0;
    for (int j = 0; j < n; ++j) g[i] += f[j] * df[i][j];
  }
  double s = 0.0, hh = 0.0;
  for (int j = 0; j < n; ++j) {
    h[j] = 0.0;
    for (int i = 0; i < n; ++i) h[j] += df[i][j] * g[i];
    s += f[j] * h[j];
    hh += h[j] * h[j];
  }
  det = hh;
  double d[4];
  // A vanishing gradient makes hh zero and is refused here, before the division.
  deltaOk = det > Math3D::determinantMin;
  for (int i = 0; i < n; ++i) {
    d[i] = s * g[i];
    if (!(std::fabs(d[i]) < Math3D::determinantMax)) deltaOk = false;
  }
  if (deltaOk) {
    det = 1.0 / det;
    for (int i = 0; i < n; ++i) dx[i] = d[i] * det;
  }
}

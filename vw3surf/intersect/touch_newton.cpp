// The four-unknown solvers of two surfaces: the touch point (SurfaceToutchNewton) and the mutually
// nearest points (SurfacesNearestNewton).
#include "vw3surf/intersect/touch_newton.h"

#include <cmath>

#include "core/numeric/newton.h"
#include "platform/vw2math/base/matrix_nn.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/intersect/detail/pair_evaluation.h"

namespace {

// A step beyond this many step limits ends the four-unknown solvers.
constexpr double kRunawayFactor = 10000.0;
// A chord step component that goes on like the previous one (their difference below this share
// of their sum) is doubled.
constexpr double kAccelerateShare = 0.5;
// The ridge of the least-squares step of a singular touch system, a share of the mean diagonal
// of its normal matrix.
constexpr double kRidgeShare = 1e-12;
// From this step on the touch solver keeps its matrix while nothing changes sign.
constexpr int kFirstChordStep = 2;

using detail::newton_Broken;
using detail::newton_Budget;
using detail::newton_Found;

// The epsilons at the start and the step limits of the four unknowns u1, v1, u2, v2.
struct Four {
  double eps[4];
  double lim[4];
  Four(const MbSurface& s1, const MbSurface& s2, double u1, double v1, double u2, double v2)
      : eps{s1.GetUEpsilon(u1, v1), s1.GetVEpsilon(u1, v1), s2.GetUEpsilon(u2, v2), s2.GetVEpsilon(u2, v2)},
        lim{detail::PairLimitU(s1), detail::PairLimitV(s1), detail::PairLimitU(s2), detail::PairLimitV(s2)} {}
  bool Beyond(const double (&d)[4]) const {
    for (int i = 0; i < 4; ++i)
      if (detail::StepBeyond(d[i], lim[i], kRunawayFactor)) return true;
    return false;
  }
  bool Converged(const double (&d)[4]) const {
    for (int i = 0; i < 4; ++i)
      if (!(std::fabs(d[i]) < eps[i])) return false;
    return true;
  }
  // CorrectNewtonParameter without limiting (it only halves a step that turns back), then the
  // steps added.
  void Apply(double (&d)[4], double (&prev)[4], int k, double* const (&par)[4]) const {
    for (int i = 0; i < 4; ++i) {
      CorrectNewtonParameter(d[i], prev[i], lim[i], k, false, detail::kPairStepCap);
      *par[i] += d[i];
    }
  }
};

// The least-squares solution x of a x = b for a singular a: the normal equations a^T a x = a^T b
// with a ridge of kRidgeShare of the mean diagonal, so that a direction a does not see gets no
// step. false when the normal matrix is empty or not finite.
bool LeastSquaresStep(const MatrixNN& a, MatrixNN& normal, const double (&b)[4], double (&x)[4]) {
  double trace = 0.0;
  for (size_t i = 0; i < 4; ++i) {
    double g = 0.0;
    for (size_t r = 0; r < 4; ++r) g += a(r, i) * b[r];
    x[i] = g;
    for (size_t j = 0; j < 4; ++j) {
      double e = 0.0;
      for (size_t r = 0; r < 4; ++r) e += a(r, i) * a(r, j);
      normal(i, j) = e;
    }
    trace += normal(i, i);
  }
  if (!(trace > 0.0) || !std::isfinite(trace)) return false;
  for (size_t i = 0; i < 4; ++i) normal(i, i) += kRidgeShare * 0.25 * trace;
  return GaussEquation(normal, x, 0.0) == 1;
}

// Whether the feet of the start points on the other surface meet: P2 projected onto s1 (u1, v1
// move), then, from the start values again, P1 onto s2 (u2, v2 move); each kept when every
// coordinate of the pair's difference is below accuracy.
bool FeetMeet(const MbSurface& s1, const MbSurface& s2, double accuracy, int n,
              const detail::PairStart& start, double& u1, double& v1, double& u2, double& v2, bool ext1,
              bool ext2) {
  MbCartPoint3D p1, p2;
  start.Restore(u1, v1, u2, v2);
  detail::SurfacePoint(s2, ext2, u2, v2, p2);
  if (s1.PointProjectionNewton(p2, n, u1, v1, ext1) == newton_Found) {
    detail::SurfacePoint(s1, ext1, u1, v1, p1);
    if (detail::WithinCoordinates(p1 - p2, accuracy)) return true;
  }
  start.Restore(u1, v1, u2, v2);
  detail::SurfacePoint(s1, ext1, u1, v1, p1);
  if (s2.PointProjectionNewton(p1, n, u2, v2, ext2) == newton_Found) {
    detail::SurfacePoint(s2, ext2, u2, v2, p2);
    if (detail::WithinCoordinates(p1 - p2, accuracy)) return true;
  }
  return false;
}

} // namespace

int SurfaceToutchNewton(const MbSurface& s1, const MbSurface& s2, double accuracy, int iterations, double& u1,
                        double& v1, double& u2, double& v2, bool ext1, bool ext2) {
  const detail::PairStart start(u1, v1, u2, v2);
  if (!start.Finite()) return newton_Broken;
  const Four k(s1, s2, u1, v1, u2, v2);
  const int n = detail::PairBudget(iterations);
  double* const par[4] = {&u1, &v1, &u2, &v2};
  MatrixNN work(4), kept(4), normal(4);
  double prevStep[4] = {0.0, 0.0, 0.0, 0.0}, prevRhs[4] = {0.0, 0.0, 0.0, 0.0};
  bool rebuild = true;
  detail::NormalFrame f1, f2;
  for (int i = 0;; ++i) {
    f1.Evaluate(s1, ext1, u1, v1);
    f2.Evaluate(s2, ext2, u2, v2);
    if (!f1.Finite() || !f2.Finite()) return newton_Broken;
    const double nn = f1.n * f2.n;
    const double sigma = nn >= 0.0 ? 1.0 : -1.0;
    const MbVector3D d = f1.p - f2.p;
    const double rhs[4] = {d.x, d.y, d.z, sigma - nn};
    double step[4] = {rhs[0], rhs[1], rhs[2], rhs[3]};
    if (rebuild) {
      const double row4[4] = {f1.nu * f2.n, f1.nv * f2.n, f1.n * f2.nu, f1.n * f2.nv};
      const double rows[3][4] = {{-f1.su.x, -f1.sv.x, f2.su.x, f2.sv.x},
                                 {-f1.su.y, -f1.sv.y, f2.su.y, f2.sv.y},
                                 {-f1.su.z, -f1.sv.z, f2.su.z, f2.sv.z}};
      for (size_t c = 0; c < 4; ++c) {
        for (size_t r = 0; r < 3; ++r) work(r, c) = rows[r][c];
        work(3, c) = row4[c];
      }
      kept.Init(work);
    } else {
      work.Init(kept);
    }
    bool leastSquares = false;
    if (GaussEquation(work, step, accuracy) != 1) {
      // Singular: at the touch point itself the equations have a zero gradient.
      if (detail::WithinCoordinates(d, accuracy)) return newton_Found;
      // The system is singular wherever the touch is not isolated to first order: on two
      // umbilic surfaces (spheres, planes) at every pair, the normals' change along the common
      // tangent line being tangent itself, and along a line of contact (a cylinder on a plane).
      // The least-squares step of the kept matrix then goes on towards the nearest touch;
      // without it the solver could only stop where it started.
      if (!LeastSquaresStep(kept, normal, rhs, step))
        return FeetMeet(s1, s2, accuracy, n, start, u1, v1, u2, v2, ext1, ext2) ? newton_Found
                                                                                : newton_Broken;
      leastSquares = true;
    }
    if (k.Beyond(step)) return newton_Broken;
    if (k.Converged(step)) {
      if (!leastSquares || detail::WithinCoordinates(d, accuracy)) return newton_Found;
      // A least-squares step that stalls away from a common point: the feet, as for a singular
      // system.
      return FeetMeet(s1, s2, accuracy, n, start, u1, v1, u2, v2, ext1, ext2) ? newton_Found : newton_Broken;
    }
    if (i >= kFirstChordStep) {
      rebuild = false;
      for (int c = 0; c < 4; ++c)
        if (step[c] * prevStep[c] < 0.0 || rhs[c] * prevRhs[c] < 0.0) rebuild = true;
    }
    if (!rebuild)
      for (int c = 0; c < 4; ++c)
        if (std::fabs(prevStep[c] - step[c]) < kAccelerateShare * std::fabs(prevStep[c] + step[c]))
          step[c] *= 2.0;
    k.Apply(step, prevStep, i, par);
    for (int c = 0; c < 4; ++c) prevRhs[c] = rhs[c];
    if (i >= n) return newton_Budget;
  }
}

int SurfacesNearestNewton(const MbSurface& s1, const MbSurface& s2, double accuracy, int iterations,
                          double& u1, double& v1, double& u2, double& v2, bool ext1, bool ext2) {
  if (!detail::IsFinitePoint(u1, v1) || !detail::IsFinitePoint(u2, v2)) return newton_Broken;
  const Four k(s1, s2, u1, v1, u2, v2);
  const int n = detail::PairBudget(iterations);
  double* const par[4] = {&u1, &v1, &u2, &v2};
  MatrixNN work(4), current(4), previous(4);
  double prevStep[4] = {0.0, 0.0, 0.0, 0.0};
  detail::SecondFrame a, b;
  for (int i = 0;; ++i) {
    a.Evaluate(s1, ext1, u1, v1);
    b.Evaluate(s2, ext2, u2, v2);
    if (!a.Finite() || !b.Finite()) return newton_Broken;
    const MbVector3D r = b.p - a.p;
    const double f[4] = {r * a.su, r * a.sv, r * b.su, r * b.sv};
    double step[4] = {f[0], f[1], f[2], f[3]};
    // Minus the Jacobian of f by (u1, v1, u2, v2), row by row.
    const double m[4][4] = {
        {a.su * a.su - r * a.suu, a.su * a.sv - r * a.suv, -(a.su * b.su), -(a.su * b.sv)},
        {a.su * a.sv - r * a.suv, a.sv * a.sv - r * a.svv, -(a.sv * b.su), -(a.sv * b.sv)},
        {a.su * b.su, a.sv * b.su, -(b.su * b.su) - r * b.suu, -(b.su * b.sv) - r * b.suv},
        {a.su * b.sv, a.sv * b.sv, -(b.su * b.sv) - r * b.suv, -(b.sv * b.sv) - r * b.svv}};
    for (size_t row = 0; row < 4; ++row)
      for (size_t c = 0; c < 4; ++c) work(row, c) = m[row][c];
    current.Init(work);
    if (i == 0) previous.Init(work);
    if (GaussEquation(work, step, accuracy) != 1) {
      if (std::fabs(f[0]) < a.su.Length() * k.eps[0] && std::fabs(f[1]) < a.sv.Length() * k.eps[1] &&
          std::fabs(f[2]) < b.su.Length() * k.eps[2] && std::fabs(f[3]) < b.sv.Length() * k.eps[3])
        return newton_Found;
      // Not yet an extremum: the previous step's matrix gives the step, which is taken (a pair
      // that is no extremum is not reported as one).
      for (int c = 0; c < 4; ++c) step[c] = f[c];
      work.Init(previous);
      current.Init(previous);
      if (GaussEquation(work, step, accuracy) != 1) return newton_Broken;
    }
    if (k.Beyond(step)) return newton_Broken;
    if (k.Converged(step)) return newton_Found;
    k.Apply(step, prevStep, i, par);
    previous.Init(current);
    if (i >= n) return newton_Budget;
  }
}

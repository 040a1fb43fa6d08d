#include "vw3surf/surface/intersector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3surf/tests/surface/systems.h"

namespace {

using surface_test::System;
using surface_test::Vec4;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The problem record of a run: the system, and what the solver asked of it.
struct Record {
  Record() = default;
  explicit Record(System s) : system(std::move(s)) {}

  System system;
  std::vector<Vec4> visits; // x at each Function call
  std::vector<bool> fresh;  // recompute at each call
  int nanFrom = -1;         // from this call on the equations give NaN (-1: never)
};

// Evaluates the system at x. Without recompute it leaves df as the last fresh call left it, as the
// kernel's callers do.
void Evaluate(MbIntersector& s) {
  Record& r = *static_cast<Record*>(s.data);
  r.visits.push_back({s.x[0], s.x[1], s.x[2], s.x[3]});
  r.fresh.push_back(s.recompute);
  double jac[4][4] = {};
  r.system.eval(s.x, s.f, jac);
  if (r.nanFrom >= 0 && static_cast<int>(r.visits.size()) > r.nanFrom)
    for (double& v : s.f) v = kNaN;
  if (s.recompute) surface_test::ToSolverRows(jac, r.system.n, s.df);
}

void InitDefault(MbIntersector& s, int n, void* data) {
  switch (n) {
  case 1:
    s.InitOne(data, Evaluate);
    break;
  case 2:
    s.InitTwo(data, Evaluate);
    break;
  case 3:
    s.InitThree(data, Evaluate);
    break;
  default:
    s.InitFour(data, Evaluate);
  }
}

bool Iterate(MbIntersector& s, int n) {
  switch (n) {
  case 1:
    return s.OneDimIterator();
  case 2:
    return s.TwoDimIterator();
  case 3:
    return s.ThreeDimIterator();
  default:
    return s.FourDimIterator();
  }
}

MbIntersector::Step NewtonStep(int n) {
  switch (n) {
  case 1:
    return &MbIntersector::OneDimNewtonDelta;
  case 2:
    return &MbIntersector::TwoDimNewtonDelta;
  case 3:
    return &MbIntersector::ThreeDimNewtonDelta;
  default:
    return &MbIntersector::FourDimNewtonDelta;
  }
}

MbIntersector::Step GradientStep(int n) {
  switch (n) {
  case 2:
    return &MbIntersector::TwoDimGradntDelta;
  case 3:
    return &MbIntersector::ThreeDimGradntDelta;
  default:
    return &MbIntersector::FourDimGradntDelta;
  }
}

void SetX(MbIntersector& s, const Vec4& x) {
  for (int i = 0; i < 4; ++i) s.x[i] = x[i];
}

// Evaluates the system into the solver at x, with fresh derivatives.
void Load(MbIntersector& s, const System& sys, const Vec4& x, double (&jac)[4][4]) {
  SetX(s, x);
  sys.eval(s.x, s.f, jac);
  surface_test::ToSolverRows(jac, sys.n, s.df);
}

// The gradient step worked out the usual way round: g = J^T f, h = J g, and the move t g with
// t = (f . h) / |h|^2, the minimum of |f - t J g|.
Vec4 ExpectedGradientStep(const double (&jac)[4][4], const double* f, int n, double& hh) {
  Vec4 g{}, h{};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) g[i] += jac[j][i] * f[j];
  double fh = 0.0;
  hh = 0.0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) h[j] += jac[j][i] * g[i];
    fh += f[j] * h[j];
    hh += h[j] * h[j];
  }
  Vec4 step{};
  for (int i = 0; i < n; ++i) step[i] = fh / hh * g[i];
  return step;
}

double Distance(const Vec4& a, const double* b, int n) {
  double d = 0.0;
  for (int i = 0; i < n; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

void CustomOut(MbIntersector& s) { s.success = false; }
void CustomNotDet(MbIntersector&) {}

// ------------------------------------------------------------------------------------------------
// Set-up

TEST(IntersectorSetup, StartsEmpty) {
  MbIntersector s;
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.limit, static_cast<unsigned int>(Math3D::newtonCount));
  EXPECT_EQ(s.fullCount, s.limit);
  EXPECT_FALSE(s.success);
  EXPECT_FALSE(s.deltaOk);
  EXPECT_TRUE(s.recompute);
  EXPECT_FALSE(s.degenerate);
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.det, 0.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.x[i], 0.0);
    EXPECT_EQ(s.dx[i], 0.0);
    EXPECT_EQ(s.f[i], 0.0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(s.df[i][j], 0.0);
  }
  EXPECT_EQ(s.Function, nullptr);
  EXPECT_EQ(s.NewtonOut, nullptr);
  EXPECT_EQ(s.NotDet, nullptr);
  EXPECT_EQ(s.PostDelta, nullptr);
  EXPECT_EQ(s.Delta, nullptr);
}

struct InitCase {
  const char* name;
  void (*apply)(MbIntersector&, void*);
  MbIntersector::Hook notDet, newtonOut;
  MbIntersector::Step delta;
  bool clearsDegenerate;
};

// Every form stores the record and the hooks of its size, makes PostDelta the empty hook and keeps
// the limits and results; only the two-argument forms of two to four unknowns clear degenerate.
TEST(IntersectorSetup, InitFormsInstallTheirHooks) {
  const InitCase cases[] = {
      {"InitOne(d, F)", [](MbIntersector& s, void* d) { s.InitOne(d, Evaluate); }, BlankNotDet,
       OneDimNewtonOut, &MbIntersector::OneDimNewtonDelta, false},
      {"InitOne(d, F, out)", [](MbIntersector& s, void* d) { s.InitOne(d, Evaluate, CustomOut); },
       BlankNotDet, CustomOut, &MbIntersector::OneDimNewtonDelta, false},
      {"InitTwo(d, F)", [](MbIntersector& s, void* d) { s.InitTwo(d, Evaluate); }, TwoDimNotDet,
       TwoDimNewtonOut, &MbIntersector::TwoDimNewtonDelta, true},
      {"InitTwo(d, F, nd)", [](MbIntersector& s, void* d) { s.InitTwo(d, Evaluate, CustomNotDet); },
       CustomNotDet, TwoDimNewtonOut, &MbIntersector::TwoDimNewtonDelta, false},
      {"InitTwo(d, F, nd, out)",
       [](MbIntersector& s, void* d) { s.InitTwo(d, Evaluate, CustomNotDet, CustomOut); }, CustomNotDet,
       CustomOut, &MbIntersector::TwoDimNewtonDelta, false},
      {"InitThree(d, F)", [](MbIntersector& s, void* d) { s.InitThree(d, Evaluate); }, ThreeDimNotDet,
       ThreeDimNewtonOut, &MbIntersector::ThreeDimNewtonDelta, true},
      {"InitThree(d, F, nd)", [](MbIntersector& s, void* d) { s.InitThree(d, Evaluate, CustomNotDet); },
       CustomNotDet, ThreeDimNewtonOut, &MbIntersector::ThreeDimNewtonDelta, false},
      {"InitThree(d, F, nd, out)",
       [](MbIntersector& s, void* d) { s.InitThree(d, Evaluate, CustomNotDet, CustomOut); }, CustomNotDet,
       CustomOut, &MbIntersector::ThreeDimNewtonDelta, false},
      {"InitFour(d, F)", [](MbIntersector& s, void* d) { s.InitFour(d, Evaluate); }, FourDimNotDet,
       FourDimNewtonOut, &MbIntersector::FourDimNewtonDelta, true},
      {"InitFour(d, F, nd)", [](MbIntersector& s, void* d) { s.InitFour(d, Evaluate, CustomNotDet); },
       CustomNotDet, FourDimNewtonOut, &MbIntersector::FourDimNewtonDelta, false},
      {"InitFour(d, F, nd, out)",
       [](MbIntersector& s, void* d) { s.InitFour(d, Evaluate, CustomNotDet, CustomOut); }, CustomNotDet,
       CustomOut, &MbIntersector::FourDimNewtonDelta, false},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Record rec;
    MbIntersector s;
    s.SetNumber(15, 10);
    s.degenerate = s.success = s.deltaOk = true;
    s.count = 3;
    s.x[0] = 0.5;
    s.dx[1] = 0.25;
    s.det = 2.0;
    c.apply(s, &rec);
    EXPECT_EQ(s.data, &rec);
    EXPECT_EQ(s.Function, Evaluate);
    EXPECT_EQ(s.NotDet, c.notDet);
    EXPECT_EQ(s.NewtonOut, c.newtonOut);
    EXPECT_TRUE(s.Delta == c.delta);
    EXPECT_EQ(s.degenerate, !c.clearsDegenerate);
    EXPECT_TRUE(s.success);
    EXPECT_TRUE(s.deltaOk);
    EXPECT_EQ(s.limit, 15u);
    EXPECT_EQ(s.fullCount, 9u);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.x[0], 0.5);
    EXPECT_EQ(s.dx[1], 0.25);
    EXPECT_EQ(s.det, 2.0);
    // PostDelta is a hook that does nothing.
    ASSERT_NE(s.PostDelta, nullptr);
    s.PostDelta(s);
    EXPECT_EQ(s.dx[1], 0.25);
    EXPECT_EQ(s.x[0], 0.5);
  }
}

TEST(IntersectorSetup, ResetClearsHooksAndKeepsResults) {
  Record rec;
  MbIntersector s;
  s.SetNumber(40, 30);
  s.InitTwo(&rec, Evaluate);
  s.count = 5;
  s.x[1] = 7.0;
  s.f[0] = 1.5;
  s.det = 0.125;
  s.success = s.degenerate = true;
  s.Init();
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.Function, nullptr);
  EXPECT_EQ(s.NewtonOut, nullptr);
  EXPECT_EQ(s.NotDet, nullptr);
  EXPECT_EQ(s.Delta, nullptr);
  EXPECT_NE(s.PostDelta, nullptr);
  EXPECT_EQ(s.limit, 8u);
  EXPECT_EQ(s.fullCount, 8u);
  EXPECT_TRUE(s.recompute);
  EXPECT_EQ(s.count, 0u);
  EXPECT_EQ(s.x[1], 7.0);
  EXPECT_EQ(s.f[0], 1.5);
  EXPECT_EQ(s.det, 0.125);
  EXPECT_TRUE(s.success);
  EXPECT_TRUE(s.degenerate);
}

TEST(IntersectorSetup, SetNumberSchedulesFreshDerivatives) {
  struct Case {
    unsigned int limit, full, expectedFull;
    bool recompute;
  };
  const Case cases[] = {
      {15, 10, 9, true},
      {5, 1, 0, true},
      {8, 0, 0, false}, // a stale first step: callers pass full >= 1
      {20, 20, 19, true},
  };
  for (const Case& c : cases) {
    MbIntersector s;
    s.recompute = !c.recompute;
    s.SetNumber(c.limit, c.full);
    EXPECT_EQ(s.limit, c.limit);
    EXPECT_EQ(s.fullCount, c.expectedFull) << c.full;
    EXPECT_EQ(s.recompute, c.recompute) << c.full;
  }
}

// ------------------------------------------------------------------------------------------------
// One unknown

System OneUnknown(const char* name, double (*g)(double), double (*dg)(double)) {
  return {name, 1, [g, dg](const double* x, double* f, double(&jac)[4][4]) {
            f[0] = g(x[0]);
            jac[0][0] = dg(x[0]);
          }};
}

TEST(IntersectorOneUnknown, RunsOfTheCases) {
  struct Case {
    System system;
    double start;
    unsigned int limit; // 0: the default
    bool success;
    double x, tolerance;
    bool degenerate;
    size_t calls; // 0: not checked
  };
  const double root2 = std::sqrt(2.0);
  const Case cases[] = {
      {OneUnknown(
           "x^2 - 2", [](double x) { return x * x - 2.0; }, [](double x) { return 2.0 * x; }),
       1.0, 0, true, root2, Math3D::constParamEpsilon, false, 0},
      // Each step halves x exactly: the default 8 iterations end at 1/256, unconverged.
      {OneUnknown(
           "x^2", [](double x) { return x * x; }, [](double x) { return 2.0 * x; }),
       1.0, 0, false, 1.0 / 256.0, 0.0, false, 8},
      // A triple root: the run converges where the derivative has fallen below 1e-10.
      {OneUnknown(
           "(x - 1)^3", [](double x) { return (x - 1) * (x - 1) * (x - 1); },
           [](double x) { return 3 * (x - 1) * (x - 1); }),
       2.0, 100, true, 1.0, 2 * Math3D::constParamEpsilon, true, 0}, // off by twice the last step
      // A first step longer than Math3D::deltaMax stops the run without applying it.
      {OneUnknown(
           "x - 5 deltaMax", [](double x) { return x - 5.0 * Math3D::deltaMax; }, [](double) { return 1.0; }),
       0.0, 0, false, 0.0, 0.0, false, 1},
      {OneUnknown(
           "x - deltaMax / 2", [](double x) { return x - 0.5 * Math3D::deltaMax; },
           [](double) { return 1.0; }),
       0.0, 0, true, 0.5 * Math3D::deltaMax, 0.0, false, 2},
      // A zero derivative is refused at once.
      {OneUnknown(
           "x^2 + 1 at 0", [](double x) { return x * x + 1.0; }, [](double x) { return 2.0 * x; }),
       0.0, 0, false, 0.0, 0.0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system.name);
    Record rec{c.system};
    MbIntersector s;
    if (c.limit != 0) s.SetNumber(c.limit, c.limit);
    s.InitOne(&rec, Evaluate);
    s.x[0] = c.start;
    EXPECT_EQ(s.OneDimIterator(), c.success);
    EXPECT_EQ(s.success, c.success);
    EXPECT_NEAR(s.x[0], c.x, c.tolerance);
    EXPECT_EQ(s.degenerate, c.degenerate);
    if (c.calls != 0) {
      EXPECT_EQ(rec.visits.size(), c.calls);
    }
    EXPECT_LE(rec.visits.size(), c.limit != 0 ? c.limit : 8u);
    // Every run ends with the reset.
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.Function, nullptr);
    EXPECT_EQ(s.limit, 8u);
  }
}

// ------------------------------------------------------------------------------------------------
// The step rules and the orientation of df

// On f = A (x - root) with A far from symmetric, one Newton step from anywhere lands on the root;
// the step solves the system the usual way round, not its transpose.
TEST(IntersectorSteps, NewtonStepSolvesNonSymmetricLinearSystems) {
  std::mt19937 rng(38);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int n = 2; n <= 4; ++n) {
    for (int trial = 0; trial < 25; ++trial) {
      SCOPED_TRACE(::testing::Message() << n << " unknowns, trial " << trial);
      double a[4][4];
      surface_test::RandomMatrix(rng, n, a);
      const Vec4 root{u(rng), u(rng), u(rng), u(rng)};
      const Vec4 start{u(rng), u(rng), u(rng), u(rng)};
      const System sys = surface_test::Linear("linear", n, a, root);
      MbIntersector s;
      double jac[4][4] = {};
      Load(s, sys, start, jac);
      s.recompute = true;
      (s.*NewtonStep(n))();
      ASSERT_TRUE(s.deltaOk);
      double landed[4];
      for (int i = 0; i < n; ++i) landed[i] = s.x[i] - s.dx[i];
      EXPECT_LT(Distance(root, landed, n), Math3D::lengthEpsilon);
      // The reading the wrong way round would have stepped elsewhere: the case tells them apart.
      const Vec4 wrong = surface_test::Solve(jac, s.f, n, true);
      EXPECT_GT(Distance(wrong, s.dx, n), Math3D::paramNear);
      // The reciprocal of the determinant is kept.
      const Vec4 right = surface_test::Solve(jac, s.f, n, false);
      EXPECT_LT(Distance(right, s.dx, n), Math3D::lengthEpsilon);
    }
  }
}

// The iterators on the same systems: the first step lands, the second is below the tolerance.
TEST(IntersectorSteps, IteratorsConvergeOnLinearSystemsInTwoSteps) {
  std::mt19937 rng(3838);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int n = 1; n <= 4; ++n) {
    for (int trial = 0; trial < 10; ++trial) {
      SCOPED_TRACE(::testing::Message() << n << " unknowns, trial " << trial);
      double a[4][4];
      surface_test::RandomMatrix(rng, n, a);
      const Vec4 root{u(rng), u(rng), u(rng), u(rng)};
      Record rec{surface_test::Linear("linear", n, a, root)};
      MbIntersector s;
      InitDefault(s, n, &rec);
      SetX(s, {u(rng), u(rng), u(rng), u(rng)});
      EXPECT_TRUE(Iterate(s, n));
      EXPECT_EQ(rec.visits.size(), 2u);
      EXPECT_LT(Distance(root, s.x, n), Math3D::lengthEpsilon);
      EXPECT_FALSE(s.degenerate);
    }
  }
}

// Cramer's rule of two unknowns: a refused step keeps the unscaled step and the determinant (the
// hidden-line code reads them); the threshold is relative to the size of df, and never below
// Math3D::determinantMin.
TEST(IntersectorSteps, TwoUnknownStepThreshold) {
  const double eps = 0x1p-52;
  struct Case {
    const char* name;
    double jac[2][2]; // the usual way round
    double f[2];
    bool accepted;
  };
  const Case cases[] = {
      {"regular", {{2.0, 1.0}, {-1.0, 3.0}}, {1.0, 2.0}, true},
      {"equal equations", {{1.0, 2.0}, {1.0, 2.0}}, {1.0, 3.0}, false},
      {"one rounding unit off singular", {{1.0, 1.0}, {1.0, 1.0 + eps}}, {1.0, -1.0}, false},
      {"eight rounding units off singular", {{1.0, 1.0}, {1.0, 1.0 + 8 * eps}}, {1.0, -1.0}, true},
      {"regular but tiny", {{1e-100, 0.0}, {0.0, 1e-100}}, {1e-100, 1e-100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbIntersector s;
    double jac[4][4] = {{c.jac[0][0], c.jac[0][1]}, {c.jac[1][0], c.jac[1][1]}};
    surface_test::ToSolverRows(jac, 2, s.df);
    s.f[0] = c.f[0];
    s.f[1] = c.f[1];
    s.recompute = true;
    s.TwoDimNewtonDelta();
    EXPECT_EQ(s.deltaOk, c.accepted);
    // Cramer's numerators and the determinant of the system J y = f, with the solver's signs.
    const double d = c.jac[0][0] * c.jac[1][1] - c.jac[0][1] * c.jac[1][0];
    const double n0 = c.f[0] * c.jac[1][1] - c.jac[0][1] * c.f[1];
    const double n1 = c.jac[0][0] * c.f[1] - c.f[0] * c.jac[1][0];
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(s.det, 1.0 / -d);
      EXPECT_NEAR(s.dx[0], n0 / d, Math3D::lengthEpsilon * std::fabs(n0 / d));
      EXPECT_NEAR(s.dx[1], n1 / d, Math3D::lengthEpsilon * std::fabs(n1 / d));
    } else {
      EXPECT_EQ(s.det, -d);
      EXPECT_EQ(s.dx[0], -n0);
      EXPECT_EQ(s.dx[1], -n1);
    }
  }
}

// Without recompute the kept reciprocal (two unknowns) or cofactors (three, four) serve, with f of
// the new point: the chord step of the frozen matrix.
TEST(IntersectorSteps, FrozenStepReusesTheLastInverse) {
  const System systems[] = {surface_test::CircleLine(), surface_test::SpherePlaneCylinder(),
                            surface_test::CommonTangent()};
  const Vec4 first[] = {{3.5, 2.5}, {2.2, 1.5, 1.3}, {1.3, 4.6, 10.8, 2.7}};
  const Vec4 second[] = {{3.9, 3.2}, {2.6, 1.2, 0.9}, {0.9, 4.9, 10.5, 2.9}};
  for (int k = 0; k < 3; ++k) {
    const System& sys = systems[k];
    SCOPED_TRACE(sys.name);
    MbIntersector s;
    double jac[4][4] = {}, unused[4][4] = {};
    Load(s, sys, first[k], jac);
    s.recompute = true;
    (s.*NewtonStep(sys.n))();
    ASSERT_TRUE(s.deltaOk);
    SetX(s, second[k]);
    sys.eval(s.x, s.f, unused); // df stays that of the first point
    s.recompute = false;
    (s.*NewtonStep(sys.n))();
    EXPECT_TRUE(s.deltaOk);
    const Vec4 chord = surface_test::Solve(jac, s.f, sys.n, false);
    EXPECT_LT(Distance(chord, s.dx, sys.n), Math3D::lengthEpsilon);
  }
}

// The gradient steps against the move along g = J^T f that minimises the linearised residual,
// whatever recompute says.
TEST(IntersectorSteps, GradientStepMinimisesTheResidualAlongTheGradient) {
  std::mt19937 rng(138);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 2; n <= 4; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(::testing::Message() << n << " unknowns, trial " << trial);
      double jac[4][4] = {};
      surface_test::RandomMatrix(rng, n, jac);
      MbIntersector s;
      for (int j = 0; j < n; ++j) s.f[j] = u(rng);
      surface_test::ToSolverRows(jac, n, s.df);
      s.recompute = (trial % 2) == 0;
      (s.*GradientStep(n))();
      ASSERT_TRUE(s.deltaOk);
      double hh = 0.0;
      const Vec4 expected = ExpectedGradientStep(jac, s.f, n, hh);
      EXPECT_LT(Distance(expected, s.dx, n), Math3D::lengthEpsilon);
      EXPECT_NEAR(s.det, 1.0 / hh, Math3D::lengthEpsilon / hh);
      // The residual left is orthogonal to J g.
      double g[4] = {}, ortho = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) g[i] += jac[j][i] * s.f[j];
      for (int j = 0; j < n; ++j) {
        double r = s.f[j], h = 0.0;
        for (int i = 0; i < n; ++i) {
          r -= jac[j][i] * s.dx[i];
          h += jac[j][i] * g[i];
        }
        ortho += r * h;
      }
      EXPECT_NEAR(ortho, 0.0, Math3D::lengthEpsilon);
    }
  }
}

// A zero residual leaves no direction: the gradient step is refused and dx left alone.
TEST(IntersectorSteps, GradientStepRefusesAZeroResidual) {
  for (int n = 2; n <= 4; ++n) {
    MbIntersector s;
    double jac[4][4] = {{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 1}, {0, 1, 0, 5}};
    surface_test::ToSolverRows(jac, n, s.df);
    s.dx[0] = 0.5;
    (s.*GradientStep(n))();
    EXPECT_FALSE(s.deltaOk) << n;
    EXPECT_EQ(s.dx[0], 0.5) << n;
  }
}

void ClampStep(MbIntersector& s) {
  for (double& d : s.dx) d = std::max(-0.25, std::min(0.25, d));
}

// The hooked steps hand the computed step to PostDelta before the iterator applies it.
TEST(IntersectorSteps, PostDeltaSeesEveryStep) {
  const double a1[4][4] = {{1.0}};
  const double a2[4][4] = {{2.0, 1.0}, {-2.0, 3.0}};
  struct Case {
    System system;
    Vec4 root;
    MbIntersector::Step delta;
  };
  const Case cases[] = {
      {surface_test::Linear("one unknown", 1, a1, {3.0}), {3.0}, &MbIntersector::__OneDimNewtonDelta},
      {surface_test::Linear("two unknowns", 2, a2, {2.0, -1.5}),
       {2.0, -1.5},
       &MbIntersector::__TwoDimNewtonDelta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system.name);
    const int n = c.system.n;
    Record rec{c.system};
    MbIntersector s;
    s.SetNumber(30, 30);
    InitDefault(s, n, &rec);
    s.Delta = c.delta;
    s.PostDelta = ClampStep;
    SetX(s, {0.0, 0.0});
    EXPECT_TRUE(Iterate(s, n));
    EXPECT_LT(Distance(c.root, s.x, n), Math3D::lengthEpsilon);
    ASSERT_GT(rec.visits.size(), 8u); // 0.25 at a time
    for (size_t k = 1; k < rec.visits.size(); ++k)
      for (int i = 0; i < n; ++i) EXPECT_LE(std::fabs(rec.visits[k][i] - rec.visits[k - 1][i]), 0.25);
  }
  // With the empty PostDelta of Init the hooked steps are the plain ones.
  MbIntersector s;
  Record rec;
  s.InitTwo(&rec, Evaluate);
  double jac[4][4] = {{2.0, 1.0}, {-1.0, 3.0}};
  surface_test::ToSolverRows(jac, 2, s.df);
  s.f[0] = 0.75;
  s.f[1] = -2.0;
  s.__TwoDimNewtonDelta();
  const double hooked[2] = {s.dx[0], s.dx[1]};
  s.recompute = true;
  s.TwoDimNewtonDelta();
  EXPECT_EQ(hooked[0], s.dx[0]);
  EXPECT_EQ(hooked[1], s.dx[1]);
}

// ------------------------------------------------------------------------------------------------
// Runs of two to four unknowns

// Closed-form crossings: circle and line, sphere, plane and cylinder, and the four common tangents
// of two circles (four unknowns: the two touching points).
TEST(IntersectorRuns, ConvergeToClosedFormSolutions) {
  struct Case {
    System system;
    Vec4 root;
  };
  const Case cases[] = {
      {surface_test::CircleLine(), {4.0, 3.0}},
      {surface_test::CircleLine(), {0.0, -5.0}},
      {surface_test::SpherePlaneCylinder(), surface_test::SpherePlaneCylinderRoot(1.0)},
      {surface_test::SpherePlaneCylinder(), surface_test::SpherePlaneCylinderRoot(-1.0)},
      {surface_test::CommonTangent(), surface_test::CommonTangentRoot(true, 1.0)},
      {surface_test::CommonTangent(), surface_test::CommonTangentRoot(true, -1.0)},
      {surface_test::CommonTangent(), surface_test::CommonTangentRoot(false, 1.0)},
      {surface_test::CommonTangent(), surface_test::CommonTangentRoot(false, -1.0)},
  };
  const double offset[4] = {0.3, -0.2, 0.25, 0.15};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.system.name << " at " << c.root[0] << ", " << c.root[1]);
    const int n = c.system.n;
    Record rec{c.system};
    MbIntersector s;
    InitDefault(s, n, &rec);
    for (int i = 0; i < n; ++i) s.x[i] = c.root[i] + offset[i];
    EXPECT_TRUE(Iterate(s, n));
    EXPECT_LT(Distance(c.root, s.x, n), Math3D::lengthEpsilon);
    EXPECT_FALSE(s.degenerate);
  }
}

// Both equations the same: the step is refused after the first evaluation and the run ends, even
// though InitTwo installs TwoDimNotDet; degenerate stays false.
TEST(IntersectorRuns, TwoUnknownsNeverCallNotDet) {
  Record rec{{"equal equations", 2, [](const double* x, double* f, double(&jac)[4][4]) {
                f[0] = f[1] = x[0] * x[0] + x[1] - 3.0;
                jac[0][0] = jac[1][0] = 2.0 * x[0];
                jac[0][1] = jac[1][1] = 1.0;
              }}};
  MbIntersector s;
  s.InitTwo(&rec, Evaluate);
  ASSERT_EQ(s.NotDet, TwoDimNotDet);
  s.x[0] = s.x[1] = 1.0;
  EXPECT_FALSE(s.TwoDimIterator());
  EXPECT_FALSE(s.degenerate);
  EXPECT_EQ(rec.visits.size(), 1u);
  EXPECT_EQ(s.x[0], 1.0);
  EXPECT_EQ(s.x[1], 1.0);

  // A caller that calls the hook itself gets the gradient run, which slides onto the curve of
  // solutions x1 = 3 - x0^2.
  rec.visits.clear();
  s.SetNumber(200, 200);
  s.InitTwo(&rec, Evaluate);
  s.x[0] = s.x[1] = 1.0;
  TwoDimNotDet(s);
  EXPECT_TRUE(s.success);
  EXPECT_TRUE(s.degenerate);
  EXPECT_NEAR(s.x[1], 3.0 - s.x[0] * s.x[0], Math3D::constParamEpsilon);
  ASSERT_GE(rec.visits.size(), 2u);
  double jac[4][4] = {{2.0, 1.0}, {2.0, 1.0}};
  const double f[2] = {-1.0, -1.0};
  double hh = 0.0;
  const Vec4 step = ExpectedGradientStep(jac, f, 2, hh);
  EXPECT_NEAR(rec.visits[1][0], 1.0 - step[0], Math3D::lengthEpsilon);
  EXPECT_NEAR(rec.visits[1][1], 1.0 - step[1], Math3D::lengthEpsilon);
}

int notDetCalls = 0;
void CountingThreeDimNotDet(MbIntersector& s) {
  ++notDetCalls;
  ThreeDimNotDet(s);
}
void CountingFourDimNotDet(MbIntersector& s) {
  ++notDetCalls;
  FourDimNotDet(s);
}

// x0 x1 = 2 and x0 + 2 x1 = 5, with x2 = 3 (and x3 + x2 / 2 = 2.5): singular where x0 = 2 x1, for
// instance at (2, 1); the roots are (1, 2, 3, 1) and (4, 0.5, 3, 1).
System SingularAtStart(int n) {
  return {"singular at the start", n, [n](const double* x, double* f, double(&jac)[4][4]) {
            f[0] = x[0] * x[1] - 2.0;
            f[1] = x[0] + 2.0 * x[1] - 5.0;
            f[2] = x[2] - 3.0;
            jac[0][0] = x[1], jac[0][1] = x[0], jac[0][2] = 0.0;
            jac[1][0] = 1.0, jac[1][1] = 2.0, jac[1][2] = 0.0;
            jac[2][0] = 0.0, jac[2][1] = 0.0, jac[2][2] = 1.0;
            if (n == 4) {
              f[3] = x[3] + 0.5 * x[2] - 2.5;
              jac[0][3] = jac[1][3] = jac[2][3] = 0.0;
              jac[3][0] = jac[3][1] = 0.0, jac[3][2] = 0.5, jac[3][3] = 1.0;
            }
          }};
}

// A singular start of three or four unknowns goes to NotDet; the default hook reruns from there with
// the gradient step, whose first step is the closed-form one, and that run's result stands.
TEST(IntersectorRuns, SingularStartHandsOverToTheGradientRun) {
  for (int n = 3; n <= 4; ++n) {
    for (bool counting : {true, false}) {
      SCOPED_TRACE(::testing::Message() << n << " unknowns" << (counting ? ", counted hook" : ""));
      Record rec{SingularAtStart(n)};
      MbIntersector s;
      s.SetNumber(300, 300);
      if (counting)
        n == 3 ? s.InitThree(&rec, Evaluate, CountingThreeDimNotDet)
               : s.InitFour(&rec, Evaluate, CountingFourDimNotDet);
      else
        InitDefault(s, n, &rec);
      notDetCalls = 0;
      const Vec4 start{2.0, 1.0, 0.0, 0.0};
      SetX(s, start);
      EXPECT_TRUE(Iterate(s, n));
      EXPECT_TRUE(s.degenerate);
      EXPECT_EQ(notDetCalls, counting ? 1 : 0);
      // The start twice (once in each run), then the gradient step.
      ASSERT_GE(rec.visits.size(), 3u);
      EXPECT_EQ(Distance(start, rec.visits[1].data(), n), 0.0);
      double jac[4][4] = {}, f[4];
      rec.system.eval(start.data(), f, jac);
      double hh = 0.0;
      const Vec4 step = ExpectedGradientStep(jac, f, n, hh);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(rec.visits[2][i], start[i] - step[i], Math3D::lengthEpsilon);
      // One of the two roots, by the gradient steps alone.
      const Vec4 a{1.0, 2.0, 3.0, 1.0}, b{4.0, 0.5, 3.0, 1.0};
      EXPECT_LT(std::min(Distance(a, s.x, n), Distance(b, s.x, n)), Math3D::paramNear);
      EXPECT_EQ(s.data, nullptr);
    }
  }
}

// SetNumber(15, 10): fresh derivatives in iterations 0 to 9, the frozen inverse from 10 on, 15
// iterations at most. On x_i^2 = 0 each fresh step halves x_i; the frozen ones are chord steps with
// the slope 2 x_i of iteration 9.
TEST(IntersectorRuns, SetNumberFreezesTheInverseAfterFullIterations) {
  const Vec4 start{1.0, 2.0, 0.5, 4.0};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    Record rec{{"squares", n, [n](const double* x, double* f, double(&jac)[4][4]) {
                  for (int j = 0; j < n; ++j) {
                    f[j] = x[j] * x[j];
                    for (int i = 0; i < n; ++i) jac[j][i] = i == j ? 2.0 * x[j] : 0.0;
                  }
                }}};
    MbIntersector s;
    InitDefault(s, n, &rec);
    s.SetNumber(15, 10);
    SetX(s, start);
    EXPECT_FALSE(Iterate(s, n));
    ASSERT_EQ(rec.fresh.size(), 15u);
    for (size_t k = 0; k < rec.fresh.size(); ++k) EXPECT_EQ(rec.fresh[k], k < 10) << "iteration " << k;
    for (int i = 0; i < n; ++i) {
      double v = start[i], slope = 0.0;
      for (int k = 0; k < 15; ++k) {
        if (k < 10) slope = 2.0 * v;
        v -= v * v / slope;
      }
      EXPECT_NEAR(s.x[i], v, Math3D::lengthEpsilon * start[i]) << "unknown " << i;
    }
  }
}

// Null data: false at once, nothing else touched (no reset). A null Function, Delta or NewtonOut
// with a record set is refused the same way instead of being called.
TEST(IntersectorRuns, RunWithoutProblemChangesNothing) {
  for (int n = 1; n <= 4; ++n) {
    for (int missing = 0; missing < 4; ++missing) {
      SCOPED_TRACE(::testing::Message() << n << " unknowns, missing " << missing);
      Record rec{surface_test::CircleLine()};
      MbIntersector s;
      InitDefault(s, n, &rec);
      s.SetNumber(15, 10);
      s.success = true;
      s.x[0] = 0.5;
      if (missing == 0) s.data = nullptr;
      if (missing == 1) s.Function = nullptr;
      if (missing == 2) s.Delta = nullptr;
      if (missing == 3) s.NewtonOut = nullptr;
      EXPECT_FALSE(Iterate(s, n));
      EXPECT_FALSE(s.success);
      EXPECT_TRUE(rec.visits.empty());
      EXPECT_EQ(s.limit, 15u);
      EXPECT_EQ(s.fullCount, 9u);
      EXPECT_EQ(s.x[0], 0.5);
      EXPECT_NE(s.NotDet, nullptr);
      EXPECT_NE(s.PostDelta, nullptr);
      if (missing != 0) {
        EXPECT_EQ(s.data, &rec);
      }
    }
  }
}

void NeverDone(MbIntersector& s) { s.success = false; }

// A run stops when no unknown moved by 2^-52: here at the root, which the convergence test refuses
// to accept.
TEST(IntersectorRuns, StopsWhenTheUnknownsNoLongerMove) {
  // Determinants of powers of two: the steps land on the roots exactly.
  const double a1[4][4] = {{1.0}};
  const double a2[4][4] = {{2.0, 1.0}, {-2.0, 3.0}};
  const System systems[] = {surface_test::Linear("one", 1, a1, {3.0}),
                            surface_test::Linear("two", 2, a2, {2.0, -1.5})};
  for (const System& sys : systems) {
    SCOPED_TRACE(sys.name);
    Record rec{sys};
    MbIntersector s;
    s.SetNumber(50, 50);
    sys.n == 1 ? s.InitOne(&rec, Evaluate, NeverDone) : s.InitTwo(&rec, Evaluate, BlankNotDet, NeverDone);
    EXPECT_FALSE(Iterate(s, sys.n));
    // The landing step, a zero step, then the evaluation that sees no move.
    EXPECT_EQ(rec.visits.size(), 3u);
  }
}

// Non-finite equation values under a frozen inverse give a non-finite step: the run stops without
// applying it, x keeps the last finite iterate.
TEST(IntersectorRuns, NonFiniteStepStopsTheRun) {
  const System systems[] = {
      OneUnknown(
          "x^2 - 2", [](double x) { return x * x - 2.0; }, [](double x) { return 2.0 * x; }),
      surface_test::CircleLine(), surface_test::SpherePlaneCylinder(), surface_test::CommonTangent()};
  const Vec4 start{3.5, 2.5, 1.3, 2.7};
  for (const System& sys : systems) {
    SCOPED_TRACE(sys.name);
    Record rec{sys};
    rec.nanFrom = 1;
    MbIntersector s;
    InitDefault(s, sys.n, &rec);
    s.SetNumber(10, 1);
    SetX(s, start);
    EXPECT_FALSE(Iterate(s, sys.n));
    ASSERT_EQ(rec.visits.size(), 2u);
    for (int i = 0; i < sys.n; ++i) {
      EXPECT_TRUE(std::isfinite(s.x[i]));
      EXPECT_EQ(s.x[i], rec.visits[1][i]);
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Solvers side by side

// Two solvers of one size stepping in turn, each reusing the cofactors of its own fresh step: the
// frozen steps are the chord steps of each one's own matrix.
TEST(IntersectorSideBySide, InterleavedFrozenStepsKeepTheirOwnCofactors) {
  struct Pair {
    System system;
    Vec4 a0, a1, b0, b1;
  };
  const Pair pairs[] = {
      {surface_test::SpherePlaneCylinder(),
       {2.2, 1.5, 1.3},
       {2.6, 1.2, 0.9},
       {-1.0, 2.0, 3.0},
       {-0.5, 2.5, 2.0}},
      {surface_test::CommonTangent(),
       {1.3, 4.6, 10.8, 2.7},
       {0.9, 4.9, 10.5, 2.9},
       {4.2, -2.5, 7.9, -1.7},
       {4.0, -2.9, 7.4, -1.9}},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.system.name);
    const int n = p.system.n;
    MbIntersector a, b;
    double ja[4][4] = {}, jb[4][4] = {}, unused[4][4] = {};
    Load(a, p.system, p.a0, ja);
    (a.*NewtonStep(n))();
    Load(b, p.system, p.b0, jb);
    (b.*NewtonStep(n))();
    ASSERT_TRUE(a.deltaOk && b.deltaOk);
    for (MbIntersector* s : {&a, &b}) {
      SetX(*s, s == &a ? p.a1 : p.b1);
      p.system.eval(s->x, s->f, unused);
      s->recompute = false;
      (s->*NewtonStep(n))();
    }
    EXPECT_LT(Distance(surface_test::Solve(ja, a.f, n, false), a.dx, n), Math3D::lengthEpsilon);
    EXPECT_LT(Distance(surface_test::Solve(jb, b.f, n, false), b.dx, n), Math3D::lengthEpsilon);
  }
}

// The outer problem of a nested solve: its own record, and a second solver of the same size that
// its Function runs to the end at every evaluation (a caller's outline inside a projection).
struct Nested {
  Record outer;
  Record inner;
  bool runInner = false;
};

void NestedFunction(MbIntersector& s) {
  Nested& nest = *static_cast<Nested*>(s.data);
  if (nest.runInner) {
    MbIntersector inner;
    InitDefault(inner, nest.inner.system.n, &nest.inner);
    SetX(inner, {-1.0, 2.0, 3.0, 0.0});
    if (nest.inner.system.n == 4) SetX(inner, {4.2, -2.5, 7.9, -1.7});
    Iterate(inner, nest.inner.system.n);
  }
  // Evaluate the outer system through its record.
  s.data = &nest.outer;
  Evaluate(s);
  s.data = &nest;
}

// An outer three- or four-unknown run with frozen cofactors gives the same iterates, bit for bit,
// whether or not its Function runs another solver of the same size in between.
TEST(IntersectorSideBySide, NestedSolveLeavesTheOuterRunAlone) {
  struct Case {
    System system;
    Vec4 root, start;
  };
  const Case cases[] = {
      {surface_test::SpherePlaneCylinder(), surface_test::SpherePlaneCylinderRoot(1.0), {2.55, 1.28, 1.04}},
      {surface_test::CommonTangent(), surface_test::CommonTangentRoot(true, 1.0), {1.05, 4.85, 10.65, 2.9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system.name);
    const int n = c.system.n;
    std::vector<Vec4> visits[2];
    Vec4 result[2];
    for (int withInner = 0; withInner < 2; ++withInner) {
      Nested nest{Record(c.system), Record(c.system), withInner == 1};
      MbIntersector s;
      n == 3 ? s.InitThree(&nest, NestedFunction) : s.InitFour(&nest, NestedFunction);
      s.SetNumber(40, 1); // one fresh step, then chord steps
      SetX(s, c.start);
      EXPECT_TRUE(Iterate(s, n));
      visits[withInner] = nest.outer.visits;
      result[withInner] = {s.x[0], s.x[1], s.x[2], s.x[3]};
      // Chord steps converge linearly: the last step bounds the error only roughly.
      EXPECT_LT(Distance(c.root, s.x, n), Math3D::constParamEpsilon);
      if (withInner == 1) {
        EXPECT_FALSE(nest.inner.visits.empty());
      }
    }
    EXPECT_EQ(visits[0], visits[1]);
    EXPECT_EQ(result[0], result[1]);
  }
}

} // namespace

#include "vw3surf/surface/math_cell.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "vw3curve/base/math3d.h"
#include "vw3surf/tests/surface/systems.h"

namespace {

using surface_test::System;
using surface_test::Vec4;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A cell over one of the test systems. Its step is Newton's: by the derivative (one unknown), by
// Cramer's rule with det the reciprocal of the determinant (two), by the base's frozen-cofactor
// steps (three, four). It records what the iteration asked of it and can refuse steps on demand.
class SystemCell : public MbMathCell {
public:
  explicit SystemCell(System s) : system(std::move(s)) {}

  System system;
  std::vector<Vec4> visits; // x at each Function call
  std::vector<bool> fresh;  // recompute at each Function call
  int refusals = 0;         // the next NewtonDelta calls to refuse
  bool nanValues = false;   // the equations give NaN

  void Start(const Vec4& start) {
    for (int i = 0; i < 4; ++i) x[i] = start[i];
  }

  void Function() override {
    visits.push_back({x[0], x[1], x[2], x[3]});
    fresh.push_back(recompute);
    double jac[4][4] = {};
    system.eval(x, f, jac);
    if (nanValues)
      for (double& v : f) v = kNaN;
    if (recompute) surface_test::ToSolverRows(jac, system.n, df);
  }

  void NewtonDelta() override {
    switch (system.n) {
    case 1:
      det = df[0][0];
      deltaOk = std::fabs(det) > Math3D::determinantMin;
      if (deltaOk) dx[0] = f[0] / det;
      break;
    case 2: {
      // sum_i df[i][j] dx[i] = f[j] by Cramer's rule.
      const double d = df[0][0] * df[1][1] - df[1][0] * df[0][1];
      deltaOk = std::fabs(d) > Math3D::determinantMin;
      if (deltaOk) {
        det = 1.0 / d;
        dx[0] = (f[0] * df[1][1] - df[1][0] * f[1]) * det;
        dx[1] = (df[0][0] * f[1] - f[0] * df[0][1]) * det;
      }
      break;
    }
    case 3:
      ThreeDimModNwtnDelta();
      break;
    default:
      FourDimModNwtnDelta();
    }
    if (refusals > 0) {
      --refusals;
      deltaOk = false;
    }
  }
};

bool RunCell(MbMathCell& c, int n) {
  switch (n) {
  case 1:
    return c.OneDimIterator();
  case 2:
    return c.TwoDimIterator();
  case 3:
    return c.ThreeDimIterator();
  default:
    return c.FourDimIterator();
  }
}

double Distance(const Vec4& a, const double* b, int n) {
  double d = 0.0;
  for (int i = 0; i < n; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

System OneUnknown(const char* name, double (*g)(double), double (*dg)(double)) {
  return {name, 1, [g, dg](const double* x, double* f, double(&jac)[4][4]) {
            f[0] = g(x[0]);
            jac[0][0] = dg(x[0]);
          }};
}

System Squares(int n) {
  return {"squares", n, [n](const double* x, double* f, double(&jac)[4][4]) {
            for (int j = 0; j < n; ++j) {
              f[j] = x[j] * x[j];
              for (int i = 0; i < n; ++i) jac[j][i] = i == j ? 2.0 * x[j] : 0.0;
            }
          }};
}

// A linear system far from symmetric, root (3, 3, 3, 3) unless given.
System LinearSystem(int n, const Vec4& root = {3.0, 3.0, 3.0, 3.0}) {
  const double a[4][4] = {
      {4.0, 1.0, -0.5, 0.25}, {-1.0, 5.0, 0.75, 0.0}, {0.5, -2.0, 6.0, 1.0}, {0.0, 1.5, -1.0, 7.0}};
  return surface_test::Linear("linear", n, a, root);
}

// ------------------------------------------------------------------------------------------------
// Set-up

// The numbers start at 0 even over memory that held something else.
TEST(MathCellSetup, StartsAtDefaults) {
  alignas(SystemCell) unsigned char storage[sizeof(SystemCell)];
  std::memset(storage, 0xA5, sizeof(storage));
  SystemCell* c = new (storage) SystemCell(Squares(2));
  EXPECT_EQ(c->limit, Math3D::newtonCount);
  EXPECT_EQ(c->fullCount, Math3D::newtonCount);
  EXPECT_EQ(c->precision, Math3D::constParamEpsilon);
  EXPECT_EQ(c->stallPrecision, 0.1 * Math3D::constParamEpsilon);
  EXPECT_EQ(c->singularStep, 10.0 * Math3D::constParamRegion);
  EXPECT_FALSE(c->success);
  EXPECT_FALSE(c->stalled);
  EXPECT_FALSE(c->deltaOk);
  EXPECT_TRUE(c->recompute);
  EXPECT_FALSE(c->degenerate);
  EXPECT_EQ(c->count, 0);
  EXPECT_EQ(c->det, 0.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c->x[i], 0.0);
    EXPECT_EQ(c->dx[i], 0.0);
    EXPECT_EQ(c->f[i], 0.0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c->df[i][j], 0.0);
    EXPECT_TRUE(c->bounds[i].IsEmpty());
  }
  c->~SystemCell();
}

TEST(MathCellSetup, SetNumberTakesMagnitudes) {
  struct Case {
    int limit, full, expectedLimit, expectedFull;
    bool recompute;
  };
  const Case cases[] = {
      {-5, -2, 5, 2, true},
      {15, 10, 15, 10, true},
      {7, 0, 7, 0, false},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, true},
  };
  for (const Case& c : cases) {
    SystemCell cell(Squares(1));
    cell.recompute = !c.recompute;
    cell.SetNumber(c.limit, c.full);
    EXPECT_EQ(cell.limit, c.expectedLimit) << c.limit;
    EXPECT_EQ(cell.fullCount, c.expectedFull) << c.full;
    EXPECT_EQ(cell.recompute, c.recompute) << c.full;
  }
}

TEST(MathCellSetup, SetPrecisionLeavesTheStallThreshold) {
  SystemCell cell(Squares(1));
  cell.SetPrecision(-1e-6);
  EXPECT_EQ(cell.precision, 1e-6);
  EXPECT_EQ(cell.stallPrecision, 0.1 * Math3D::constParamEpsilon);
}

TEST(MathCellSetup, GoOutFromSingularity) {
  struct Case {
    double x, lo, hi;
    bool bounded;
    double step, expected;
  };
  const double s = 10.0 * Math3D::constParamRegion;
  const Case cases[] = {
      {0.5, 0.0, 1.0, true, s, 0.5 + s},  {1.0, 0.0, 1.0, true, s, 1.0 - s},  // past the maximum: back inside
      {0.0, 0.0, 1.0, true, -s, 0.0 + s}, {1.0, 0.0, 1.0, false, s, 1.0 + s}, // unbounded: the plain shift
      {-0.5, 0.0, 1.0, true, 0.1, 0.1},   {1.0, 0.0, 1.0, true, -s, 1.0 - s},
      {2.0, 0.0, 1.0, true, -0.25, 0.75},
  };
  for (const Case& c : cases) {
    double x = c.x;
    MbRect1D bound(c.lo, c.hi);
    MbMathCell::GoOutFromSingularity(x, bound, c.bounded, c.step);
    EXPECT_DOUBLE_EQ(x, c.expected) << c.x << " step " << c.step;
  }
}

// A problem derives from the cell and is deleted through it.
int destroyedCells = 0;
class OwningCell : public SystemCell {
public:
  OwningCell() : SystemCell(Squares(1)), work(64, 1.0) {}
  ~OwningCell() override { ++destroyedCells; }
  std::vector<double> work;
};

TEST(MathCellSetup, DeletedThroughTheBase) {
  static_assert(std::has_virtual_destructor<MbMathCell>::value, "cells are deleted through the base");
  destroyedCells = 0;
  MbMathCell* cell = new OwningCell();
  cell->x[0] = 0.5;
  EXPECT_FALSE(cell->OneDimIterator());
  delete cell; // under AddressSanitizer a missing virtual destructor shows as a size mismatch
  EXPECT_EQ(destroyedCells, 1);
}

// ------------------------------------------------------------------------------------------------
// One unknown

TEST(MathCellOneUnknown, RunsOfTheCases) {
  const double s = 10.0 * Math3D::constParamRegion;
  struct Case {
    const char* name;
    System system;
    double start, lo, hi; // lo > hi: unbounded
    int limit;            // 0: the default
    int refusals;
    bool nan;
    bool success;
    std::vector<double> visits; // the x of the first evaluations
    bool allVisits;             // visits lists every evaluation
    double x, tolerance;
    bool degenerate;
  };
  const Case cases[] = {
      // The step to 2 is clamped to 1 twice; then the stall test ends the run.
      {"clamped to [0, 1]",
       OneUnknown(
           "x - 2", [](double x) { return x - 2.0; }, [](double) { return 1.0; }),
       0.5,
       0.0,
       1.0,
       0,
       0,
       false,
       false,
       {0.5, 1.0},
       true,
       1.0,
       0.0,
       false},
      // The first step is exact; the second is zero and is not applied.
      {"exact step to 3",
       OneUnknown(
           "x - 3", [](double x) { return x - 3.0; }, [](double) { return 1.0; }),
       0.0,
       1.0,
       -1.0,
       0,
       0,
       false,
       true,
       {0.0, 3.0},
       true,
       3.0,
       0.0,
       false},
      // A refused first step: shifted by the singular step and evaluated again.
      {"retry after a refusal",
       OneUnknown(
           "x - 3", [](double x) { return x - 3.0; }, [](double) { return 1.0; }),
       0.0,
       1.0,
       -1.0,
       0,
       1,
       false,
       true,
       {0.0, s, 3.0},
       true,
       3.0,
       Math3D::lengthEpsilon,
       false},
      // Two refusals in a row end the run where the shift left x.
      {"second refusal stops",
       OneUnknown(
           "x - 3", [](double x) { return x - 3.0; }, [](double) { return 1.0; }),
       0.0,
       1.0,
       -1.0,
       0,
       2,
       false,
       false,
       {0.0, s},
       true,
       s,
       0.0,
       false},
      // At the maximum of its interval the shift goes down.
      {"shift down at the maximum",
       OneUnknown(
           "x - 3", [](double x) { return x - 3.0; }, [](double) { return 1.0; }),
       1.0,
       0.0,
       1.0,
       0,
       2,
       false,
       false,
       {1.0, 1.0 - s},
       true,
       1.0 - s,
       0.0,
       false},
      // A step of more than 10 interval lengths is as bad as a refused one.
      {"wild step",
       OneUnknown(
           "x - 50", [](double x) { return x - 50.0; }, [](double) { return 1.0; }),
       0.5,
       0.0,
       1.0,
       0,
       0,
       false,
       false,
       {0.5, 0.5 + s},
       true,
       0.5 + s,
       0.0,
       false},
      // A zero derivative: the shift leaves it, and Newton's iteration takes over.
      {"zero derivative at the start",
       OneUnknown(
           "x^2 - 4", [](double x) { return x * x - 4.0; }, [](double x) { return 2.0 * x; }),
       0.0,
       1.0,
       -1.0,
       40,
       0,
       false,
       true,
       {0.0, s},
       false,
       2.0,
       Math3D::constParamEpsilon,
       false},
      // A triple root: converged where the derivative is below Math3D::lengthEpsilon.
      {"triple root",
       OneUnknown(
           "(x - 1)^3", [](double x) { return (x - 1) * (x - 1) * (x - 1); },
           [](double x) { return 3 * (x - 1) * (x - 1); }),
       2.0,
       1.0,
       -1.0,
       100,
       0,
       false,
       true,
       {2.0},
       false,
       1.0,
       3 * Math3D::constParamEpsilon,
       true},
      // Non-finite values make every step wild.
      {"not a number",
       OneUnknown(
           "x - 3", [](double x) { return x - 3.0; }, [](double) { return 1.0; }),
       0.0,
       1.0,
       -1.0,
       0,
       0,
       true,
       false,
       {0.0, s},
       true,
       s,
       0.0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemCell cell(c.system);
    cell.bounds[0] = MbRect1D(c.lo, c.hi);
    if (c.limit != 0) cell.SetNumber(c.limit, c.limit);
    cell.refusals = c.refusals;
    cell.nanValues = c.nan;
    cell.x[0] = c.start;
    EXPECT_EQ(cell.OneDimIterator(), c.success);
    EXPECT_EQ(cell.success, c.success);
    EXPECT_NEAR(cell.x[0], c.x, c.tolerance);
    EXPECT_EQ(cell.degenerate, c.degenerate);
    EXPECT_FALSE(cell.stalled);
    if (c.allVisits) {
      EXPECT_EQ(cell.visits.size(), c.visits.size());
    }
    ASSERT_GE(cell.visits.size(), c.visits.size());
    for (size_t k = 0; k < c.visits.size(); ++k) EXPECT_DOUBLE_EQ(cell.visits[k][0], c.visits[k]) << k;
  }
}

// ------------------------------------------------------------------------------------------------
// Two to four unknowns

TEST(MathCellRuns, ConvergeToClosedFormSolutions) {
  struct Case {
    System system;
    Vec4 root;
  };
  std::vector<Case> cases = {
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
    SystemCell cell(c.system);
    for (int i = 0; i < n; ++i) cell.x[i] = c.root[i] + offset[i];
    EXPECT_TRUE(RunCell(cell, n));
    // The last step, below the precision, is not applied.
    EXPECT_LT(Distance(c.root, cell.x, n), cell.precision);
    EXPECT_FALSE(cell.degenerate);
    EXPECT_FALSE(cell.stalled);
  }
}

// The frozen-cofactor steps on non-symmetric linear systems: the first step lands on the root, the
// second is below the precision.
TEST(MathCellRuns, FrozenCofactorStepsSolveNonSymmetricLinearSystems) {
  std::mt19937 rng(1411);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int n = 3; n <= 4; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(::testing::Message() << n << " unknowns, trial " << trial);
      double a[4][4];
      surface_test::RandomMatrix(rng, n, a);
      const Vec4 root{u(rng), u(rng), u(rng), u(rng)};
      SystemCell cell(surface_test::Linear("linear", n, a, root));
      cell.Start({u(rng), u(rng), u(rng), u(rng)});
      double jac[4][4] = {};
      cell.system.eval(cell.x, cell.f, jac);
      surface_test::ToSolverRows(jac, n, cell.df);
      cell.recompute = true;
      n == 3 ? cell.ThreeDimModNwtnDelta() : cell.FourDimModNwtnDelta();
      ASSERT_TRUE(cell.deltaOk);
      EXPECT_LT(Distance(surface_test::Solve(jac, cell.f, n, false), cell.dx, n), Math3D::lengthEpsilon);
      EXPECT_GT(Distance(surface_test::Solve(jac, cell.f, n, true), cell.dx, n), Math3D::paramNear);

      cell.visits.clear();
      EXPECT_TRUE(RunCell(cell, n));
      EXPECT_EQ(cell.visits.size(), 2u);
      EXPECT_LT(Distance(root, cell.x, n), Math3D::lengthEpsilon);
    }
  }
}

// SetNumber(12, 3): the steps of count 0 to 3 use fresh cofactors, the later ones the frozen
// cofactors and determinant. On x_i^2 = 0 the fresh steps halve x_i; the frozen ones are chord steps
// with the slope 2 x_i of count 3.
TEST(MathCellRuns, FrozenCofactorsAfterFullCount) {
  const Vec4 start{1.0, 2.0, 0.5, 4.0};
  for (int n = 3; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    SystemCell cell(Squares(n));
    cell.SetNumber(12, 3);
    cell.Start(start);
    EXPECT_FALSE(RunCell(cell, n));
    ASSERT_EQ(cell.fresh.size(), 12u);
    for (size_t k = 0; k < cell.fresh.size(); ++k) EXPECT_EQ(cell.fresh[k], k <= 3) << "count " << k;
    for (int i = 0; i < n; ++i) {
      double v = start[i], slope = 0.0;
      for (int k = 0; k < 12; ++k) {
        if (k <= 3) slope = 2.0 * v;
        v -= v * v / slope;
      }
      EXPECT_NEAR(cell.x[i], v, Math3D::lengthEpsilon * start[i]) << "unknown " << i;
    }
  }
}

// SetNumber(limit, 0) on a new cell: no fresh cofactors ever, and none borrowed from another cell;
// every step is refused and the run fails after the one shift.
TEST(MathCellRuns, NoFreshCofactorsRefusesTheSteps) {
  const double s = 10.0 * Math3D::constParamRegion;
  for (int n = 3; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    SystemCell other(LinearSystem(n));
    other.Start({0.0, 0.0, 0.0, 0.0});
    ASSERT_TRUE(RunCell(other, n)); // fresh cofactors in another cell
    SystemCell cell(LinearSystem(n));
    cell.SetNumber(5, 0);
    cell.Start({0.0, 0.0, 0.0, 0.0});
    EXPECT_FALSE(RunCell(cell, n));
    EXPECT_EQ(cell.visits.size(), 2u);
    EXPECT_EQ(Distance({s, s, s, s}, cell.x, n), 0.0);
  }
}

// A refused step: two unknowns both leave by GoOutFromSingularity (back inside at a maximum); three
// and four unknowns shift every unknown (a refused step is bad in each).
TEST(MathCellRuns, RefusedStepMovesEveryUnknown) {
  const double s = 10.0 * Math3D::constParamRegion;
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    SystemCell cell(LinearSystem(n, {0.5, 0.5, 0.5, 0.5}));
    for (int i = 0; i < n; ++i) cell.bounds[i] = MbRect1D(0.0, 1.0);
    cell.Start({0.25, 1.0, 0.75, 1.0});
    cell.refusals = 1;
    EXPECT_TRUE(RunCell(cell, n));
    ASSERT_GE(cell.visits.size(), 2u);
    const Vec4 shifted{0.25 + s, 1.0 - s, 0.75 + s, 1.0 - s};
    EXPECT_LT(Distance(shifted, cell.visits[1].data(), n), Math3D::lengthEpsilon);
    EXPECT_LT(Distance({0.5, 0.5, 0.5, 0.5}, cell.x, n), Math3D::lengthEpsilon);
  }
}

// Only an unknown whose own step is wild is shifted (three and four unknowns); the same wild step
// after the shift ends the run.
TEST(MathCellRuns, WildStepShiftsOnlyItsUnknown) {
  const double s = 10.0 * Math3D::constParamRegion;
  for (int n = 3; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    // Unknown 1 is bounded to [0, 1] (steps up to 10) and its root lies at 100.
    SystemCell cell(surface_test::Linear(
        "diagonal", n,
        {{2.0, 0.0, 0.0, 0.0}, {0.0, 3.0, 0.0, 0.0}, {0.0, 0.0, 4.0, 0.0}, {0.0, 0.0, 0.0, 5.0}},
        {1.0, 100.0, 1.0, 1.0}));
    cell.bounds[1] = MbRect1D(0.0, 1.0);
    const Vec4 start{0.0, 0.5, 0.0, 0.0};
    cell.Start(start);
    EXPECT_FALSE(RunCell(cell, n));
    ASSERT_EQ(cell.visits.size(), 2u);
    Vec4 expected = start;
    expected[1] += s;
    EXPECT_EQ(Distance(expected, cell.x, n), 0.0);
  }
}

// Roots outside the box: every step is clamped back to the same corner. Two unknowns report the
// stall in stalled; three and four stop without it.
TEST(MathCellRuns, ClampedRunsStall) {
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    SystemCell cell(LinearSystem(n));
    for (int i = 0; i < n; ++i) cell.bounds[i] = MbRect1D(0.0, 1.0);
    cell.Start({0.5, 0.5, 0.5, 0.5});
    EXPECT_FALSE(RunCell(cell, n));
    EXPECT_EQ(cell.stalled, n == 2);
    EXPECT_EQ(Distance({1.0, 1.0, 1.0, 1.0}, cell.x, n), 0.0);
    EXPECT_LE(cell.visits.size(), 3u);
  }
}

// Converged where the determinant is below Math3D::lengthEpsilon: det, its reciprocal, is above
// Math3D::lengthMax.
TEST(MathCellRuns, DegenerateAtANearlySingularRoot) {
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(::testing::Message() << n << " unknowns");
    SystemCell cell({"cube and lines", n, [n](const double* x, double* f, double(&jac)[4][4]) {
                       f[0] = x[0] * x[0] * x[0];
                       jac[0][0] = 3 * x[0] * x[0];
                       for (int j = 1; j < n; ++j) {
                         f[j] = x[j] - 1.0 + 0.5 * x[j - 1];
                         jac[j][j] = 1.0;
                         jac[j][j - 1] = 0.5;
                       }
                     }});
    cell.SetNumber(100, 100);
    cell.Start({1.0, 0.0, 0.0, 0.0});
    EXPECT_TRUE(RunCell(cell, n));
    EXPECT_TRUE(cell.degenerate);
    EXPECT_GT(std::fabs(cell.det), Math3D::lengthMax);
    EXPECT_NEAR(cell.x[0], 0.0, 3 * Math3D::constParamEpsilon);
  }
}

// ------------------------------------------------------------------------------------------------
// Cells side by side

// Two cells stepping in turn with frozen cofactors: each uses its own.
TEST(MathCellSideBySide, InterleavedFrozenStepsKeepTheirOwnCofactors) {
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
    SystemCell a(p.system), b(p.system);
    a.SetNumber(10, 0); // recompute is cleared by the first fresh step (count 0 is not below 0)
    b.SetNumber(10, 0);
    double ja[4][4] = {}, jb[4][4] = {}, unused[4][4] = {};
    for (SystemCell* c : {&a, &b}) {
      c->Start(c == &a ? p.a0 : p.b0);
      p.system.eval(c->x, c->f, c == &a ? ja : jb);
      surface_test::ToSolverRows(c == &a ? ja : jb, n, c->df);
      c->recompute = true;
      c->NewtonDelta();
      ASSERT_TRUE(c->deltaOk);
      EXPECT_FALSE(c->recompute);
    }
    for (SystemCell* c : {&a, &b}) {
      c->Start(c == &a ? p.a1 : p.b1);
      p.system.eval(c->x, c->f, unused);
      c->NewtonDelta();
    }
    EXPECT_LT(Distance(surface_test::Solve(ja, a.f, n, false), a.dx, n), Math3D::lengthEpsilon);
    EXPECT_LT(Distance(surface_test::Solve(jb, b.f, n, false), b.dx, n), Math3D::lengthEpsilon);
  }
}

// A cell whose Function runs another cell of the same size to the end at every evaluation.
class NestingCell : public SystemCell {
public:
  NestingCell(System s, bool nest) : SystemCell(s), inner(std::move(s)), nest(nest) {}
  SystemCell inner;
  bool nest;
  void Function() override {
    if (nest) {
      inner.Start(inner.system.n == 3 ? Vec4{-1.0, 2.0, 3.0, 0.0} : Vec4{4.2, -2.5, 7.9, -1.7});
      RunCell(inner, inner.system.n);
    }
    SystemCell::Function();
  }
};

TEST(MathCellSideBySide, NestedRunLeavesTheOuterRunAlone) {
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
    for (int withInner = 0; withInner < 2; ++withInner) {
      NestingCell cell(c.system, withInner == 1);
      cell.SetNumber(40, 1); // fresh cofactors at count 0 and 1, then frozen
      cell.Start(c.start);
      EXPECT_TRUE(RunCell(cell, n));
      // Chord steps converge linearly: the last step bounds the error only roughly.
      EXPECT_LT(Distance(c.root, cell.x, n), Math3D::constParamEpsilon);
      visits[withInner] = cell.visits;
      if (withInner == 1) {
        EXPECT_FALSE(cell.inner.visits.empty());
      }
    }
    EXPECT_EQ(visits[0], visits[1]);
  }
}

} // namespace

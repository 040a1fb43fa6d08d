#include "vw3curve/base/numeric.h"

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kPi = 3.141592653589793;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CorrectCase {
  bool noWrap, closed;
  double tmin, tmax, t, eps, expected;
};

TEST(CorrectParameter, WrapsAndSnaps) {
  const CorrectCase cases[] = {
      {false, true, 0, 1, 1.0, 1e-6, 0.0}, // tmax is identified with tmin
      {false, true, 0, 1, 1.5, 1e-6, 0.5},
      {false, true, 0, 1, -0.25, 1e-6, 0.75},
      {false, true, 0, 1, 0.9999995, 1e-6, 0.0}, // within eps below tmax
      {false, true, 0, 1, 3.25, 1e-6, 0.25},
      {false, false, 0, 1, 1.0000005, 1e-6, 1.0}, // open: snapped only
      {false, false, 0, 1, 1.5, 1e-6, 1.5},
      {false, false, 0, 1, -0.0000005, 1e-6, 0.0},
      {true, true, 0, 1, 1.5, 1e-6, 1.5}, // no-wrap flag set
      {true, true, 0, 1, 0.9999995, 1e-6, 1.0},
  };
  for (const CorrectCase& c : cases) {
    double t = c.t;
    CorrectParameter(c.noWrap, c.closed, c.tmin, c.tmax, t, c.eps);
    EXPECT_NEAR(t, c.expected, 1e-12) << "t = " << c.t << " closed " << c.closed << " noWrap " << c.noWrap;
  }
}

// A far parameter ends in the range as the period-by-period walk would put it; NaN, infinity and
// a degenerate period are left alone instead of looping for ever.
TEST(CorrectParameter, EndsForFarAndNonFiniteInput) {
  double t = 1e6 + 0.25;
  CorrectParameter(false, true, 0, 1, t, 1e-6);
  EXPECT_NEAR(t, 0.25, 1e-9);
  t = -1e12 - 0.75;
  CorrectParameter(false, true, 0, 1, t, 1e-6);
  EXPECT_NEAR(t, 0.25, 1e-3);
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
  t = 1e300;
  CorrectParameter(false, true, 0, 2 * kPi, t, 1e-6);
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 2 * kPi);

  for (double bad : {kNaN, kInf, -kInf}) {
    double u = bad;
    CorrectParameter(false, true, 0, 1, u, 1e-6);
    if (std::isnan(bad))
      EXPECT_TRUE(std::isnan(u));
    else
      EXPECT_EQ(u, bad);
  }
  double u = 5.0;
  CorrectParameter(false, true, 1, 1, u, 1e-6); // period 0
  EXPECT_EQ(u, 5.0);
  u = 5.0;
  CorrectParameter(false, true, 2, 1, u, 1e-6); // period < 0
  EXPECT_EQ(u, 5.0);
}

TEST(CorrectNearParameter, ShiftsOpenRangeByPeriod) {
  const double tmax = kPi / 2;
  double t = 2 * kPi - 0.01;
  CorrectNearParameter(false, false, 0, tmax, 2 * kPi, t, 1e-6);
  EXPECT_NEAR(t, -0.01, 1e-12); // one downward shift, not snapped with a small eps
  t = 2 * kPi - 0.01;
  CorrectNearParameter(false, false, 0, tmax, 2 * kPi, t, 0.01);
  EXPECT_EQ(t, 0.0);
  t = -2 * kPi + 0.5; // one upward shift lands inside
  CorrectNearParameter(false, false, 0, tmax, 2 * kPi, t, 1e-6);
  EXPECT_NEAR(t, 0.5, 1e-12);
  t = 1.5 + 1000 * 2 * kPi; // far above: brought down like the walk
  CorrectNearParameter(false, false, 0, tmax, 2 * kPi, t, 1e-6);
  EXPECT_NEAR(t, 1.5, 1e-9);
  t = 1.5 - 1e6 * 2 * kPi;
  CorrectNearParameter(false, false, 0, tmax, 2 * kPi, t, 1e-6);
  EXPECT_NEAR(t, 1.5, 1e-6);
  // A closed range goes straight to the wrapping.
  t = 7.0;
  CorrectNearParameter(false, true, 0, 2 * kPi, 2 * kPi, t, 1e-6);
  EXPECT_NEAR(t, 7.0 - 2 * kPi, 1e-12);
}

TEST(CorrectNearParameter, EndsForBadPeriodAndNonFiniteInput) {
  for (double period : {0.0, -1.0, kNaN, kInf}) {
    double t = -3.0;
    CorrectNearParameter(false, false, 0, 1, period, t, 1e-6);
    EXPECT_EQ(t, -3.0) << period;
  }
  for (double bad : {kInf, -kInf}) {
    double t = bad;
    CorrectNearParameter(false, false, 0, 1, 2 * kPi, t, 1e-6);
    EXPECT_EQ(t, bad);
  }
  double t = kNaN;
  CorrectNearParameter(false, false, 0, 1, 2 * kPi, t, 1e-6);
  EXPECT_TRUE(std::isnan(t));
}

TEST(CorrectCycleParameter, CountsSeamCrossings) {
  bool first = false, last = false;
  double shift = 0.0;
  for (double t : {0.5, 0.9}) CorrectCycleParameter(0, 1, first, last, shift, t);
  EXPECT_TRUE(last);
  CorrectCycleParameter(0, 1, first, last, shift, 0.1);
  EXPECT_EQ(shift, 1.0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(last);

  first = last = false;
  shift = 0.0;
  for (double t : {0.1, 0.9}) CorrectCycleParameter(0, 1, first, last, shift, t);
  EXPECT_EQ(shift, -1.0);
  // Through the middle third nothing counts.
  for (double t : {0.5, 0.1}) CorrectCycleParameter(0, 1, first, last, shift, t);
  EXPECT_EQ(shift, -1.0);

  // A value that is not a number (or an infinite range) lies in no third: flags and shift stay.
  first = true;
  last = false;
  shift = 0.0;
  CorrectCycleParameter(0, 1, first, last, shift, std::nan(""));
  CorrectCycleParameter(0, HUGE_VAL, first, last, shift, 0.9);
  EXPECT_EQ(shift, 0.0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(last);
}

TEST(CorrectNewtonParameter, DampsSteps) {
  struct Case {
    double dt, prev;
    int i;
    bool flag;
    bool result;
    double expected;
  };
  const Case cases[] = {
      {5, 0, 1, true, true, 0.1},
      {-5, 0, 0, true, true, -0.1},
      {5, 0.2, 3, true, true, 1.0},
      {5, 0.2, 7, true, true, 2.5},
      {0.5, 0.2, 3, true, true, 0.5}, // keeps direction, below L2
      {5, -0.2, 3, true, true, 0.05}, // reversed: half the limit
      {0.05, -0.01, 3, true, false, 0.025},
      {0.05, -0.01, 0, true, false, 0.05}, // no halving at the first
                                           // iteration
      {5, -0.2, 3, false, false, 2.5},     // not limited, reversed: halved
  };
  for (const Case& c : cases) {
    double dt = c.dt, prev = c.prev;
    EXPECT_EQ(CorrectNewtonParameter(dt, prev, 0.1, c.i, c.flag, 1.0), c.result) << c.dt << " " << c.i;
    EXPECT_DOUBLE_EQ(dt, c.expected) << c.dt << " " << c.i;
    EXPECT_EQ(prev, dt);
  }
}

// ---- Newton solvers -----------------------------------------------------------------------

void SquareMinusTwo(double& t, Newton0Param* p, void*) {
  p->value = t * t - 2.0;
  p->derivative = 2.0 * t;
}

void CountingCos(double& t, Newton0Param* p, void* data) {
  ++*static_cast<int*>(data);
  p->value = std::cos(t) - t;
  p->derivative = -std::sin(t) - 1.0;
}

TEST(Newton0, ResultsOneZeroMinusOne) {
  double r = -1.0;
  EXPECT_EQ(Newton0(1.0, SquareMinusTwo, nullptr, 1e-12, 10, r), 1);
  EXPECT_NEAR(r, std::sqrt(2.0), 1e-14);

  r = -1.0;
  EXPECT_EQ(Newton0(0.0, SquareMinusTwo, nullptr, 1e-12, 10, r), -1); // f' = 0
  EXPECT_EQ(r, 0.0);

  int calls = 0;
  r = -1.0;
  EXPECT_EQ(Newton0(1.0, CountingCos, &calls, 1e-300, 3, r), 0); // eps never reached
  EXPECT_EQ(calls, 4);                                           // count + 1 evaluations
  EXPECT_EQ(r, 1.0);                                             // the start value, not the last iterate

  calls = 0;
  EXPECT_EQ(Newton0(1.0, CountingCos, &calls, 1e-300, 0, r), 0);
  EXPECT_EQ(calls, 1);
}

// F1 = t1^2 + t2^2 - 1, F2 = t1 - t2: root (1/sqrt2, 1/sqrt2).
void CircleLine(double& t1, double& t2, Newton1Param* p, void*) {
  p->value1 = t1 * t1 + t2 * t2 - 1.0;
  p->value2 = t1 - t2;
  p->deriv11 = 2 * t1;
  p->deriv12 = 2 * t2;
  p->deriv21 = 1;
  p->deriv22 = -1;
}

TEST(Newton1, SolvesAndKeepsStartOnFailure) {
  double r1 = 0, r2 = 0;
  EXPECT_EQ(Newton1(1.0, 0.5, CircleLine, nullptr, 1e-12, 20, r1, r2), 1);
  EXPECT_NEAR(r1, std::sqrt(0.5), 1e-14);
  EXPECT_NEAR(r2, std::sqrt(0.5), 1e-14);
  // At (0, 0) the Jacobian rows (0, 0) and (1, -1) are singular.
  EXPECT_EQ(Newton1(0.0, 0.0, CircleLine, nullptr, 1e-12, 20, r1, r2), -1);
  EXPECT_EQ(r1, 0.0);
  EXPECT_EQ(r2, 0.0);
  EXPECT_EQ(Newton1(3.0, 2.0, CircleLine, nullptr, 1e-12, 1, r1, r2), 0);
  EXPECT_EQ(r1, 3.0);
  EXPECT_EQ(r2, 2.0);
}

// Linear system with solution (1, 2, 3), converges in two steps.
void Linear3(double& a, double& b, double& c, Newton3Param* p, void*) {
  p->value1 = 2 * a + b - c - 1;
  p->value2 = a + 3 * b + c - 10;
  p->value3 = -a + b + 4 * c - 13;
  p->deriv11 = 2, p->deriv12 = 1, p->deriv13 = -1;
  p->deriv21 = 1, p->deriv22 = 3, p->deriv23 = 1;
  p->deriv31 = -1, p->deriv32 = 1, p->deriv33 = 4;
}

void Singular3(double&, double&, double&, Newton3Param* p, void*) {
  *p = Newton3Param{1, 1, 1, 1, 2, 3, 2, 4, 6, 1, 1, 1};
}

TEST(Newton3, SolvesAndKeepsStartOnFailure) {
  double r1, r2, r3;
  EXPECT_EQ(Newton3(0, 0, 0, Linear3, nullptr, 1e-10, 5, r1, r2, r3), 1);
  EXPECT_NEAR(r1, 1.0, 1e-12);
  EXPECT_NEAR(r2, 2.0, 1e-12);
  EXPECT_NEAR(r3, 3.0, 1e-12);
  EXPECT_EQ(Newton3(0.5, 0.25, 0.125, Singular3, nullptr, 1e-10, 5, r1, r2, r3), -1);
  EXPECT_EQ(r1, 0.5);
  EXPECT_EQ(r2, 0.25);
  EXPECT_EQ(r3, 0.125);
  EXPECT_EQ(Newton3(0, 0, 0, Linear3, nullptr, 1e-10, 0, r1, r2, r3), 0); // one step only
  EXPECT_EQ(r1, 0.0);
}

// Unknowns (a, b, x) where x is t3 or t4 as the selector says; the record is the same system.
void Linear4(int select, double& a, double& b, double& c, double& d, Newton3Param* p, void* data) {
  double& x = select == 0 ? c : d;
  *static_cast<int*>(data) = select;
  Linear3(a, b, x, p, nullptr);
}

TEST(Newton4, StepsTheSelectedThirdUnknown) {
  int seen = -1;
  double r1, r2, r3, r4;
  EXPECT_EQ(Newton4(1, 0, 0, 7, 0, Linear4, &seen, 1e-10, 5, r1, r2, r3, r4), 1);
  EXPECT_EQ(seen, 1);
  EXPECT_NEAR(r1, 1.0, 1e-12);
  EXPECT_NEAR(r2, 2.0, 1e-12);
  EXPECT_EQ(r3, 7.0); // untouched unknown, written back
  EXPECT_NEAR(r4, 3.0, 1e-12);
  EXPECT_EQ(Newton4(0, 0, 0, 0, 9, Linear4, &seen, 1e-10, 5, r1, r2, r3, r4), 1);
  EXPECT_NEAR(r3, 3.0, 1e-12);
  EXPECT_EQ(r4, 9.0);
}

// ---- linear algebra -----------------------------------------------------------------------

TEST(GaussN, PivotsAndSolves) {
  double a[] = {0, 1, 1, 0};
  double b[] = {2, 3};
  EXPECT_EQ(GaussN(2, a, b, 1e-12), 1);
  EXPECT_DOUBLE_EQ(b[0], 3.0);
  EXPECT_DOUBLE_EQ(b[1], 2.0);

  // A 3x3 system checked by substitution.
  const double A[] = {4, -2, 1, -2, 4, -2, 1, -2, 4};
  double m[9];
  std::copy(A, A + 9, m);
  double x[] = {11, -16, 17};
  EXPECT_EQ(GaussN(3, m, x, 1e-12), 1);
  const double rhs[] = {11, -16, 17};
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(A[r * 3] * x[0] + A[r * 3 + 1] * x[1] + A[r * 3 + 2] * x[2], rhs[r], 1e-12);

  double s[] = {1, 2, 2, 4};
  double sb[] = {1, 1};
  EXPECT_EQ(GaussN(2, s, sb, 1e-12), 0);
  EXPECT_EQ(GaussN(0, s, sb, 1e-12), 0);
}

TEST(CubicEquation, RootsInDecreasingOrder) {
  double r[3] = {0, 0, 0};
  EXPECT_EQ(CubicEquation(6, 11, 6, r, 1e-10), 3);
  EXPECT_NEAR(r[0], 3.0, 1e-12);
  EXPECT_NEAR(r[1], 2.0, 1e-12);
  EXPECT_NEAR(r[2], 1.0, 1e-12);

  EXPECT_EQ(CubicEquation(0, -3, -2, r, 1e-10), 2);
  EXPECT_NEAR(r[0], 1.0, 1e-12);
  EXPECT_NEAR(r[1], 1.0, 1e-12);
  EXPECT_NEAR(r[2], -2.0, 1e-12);

  EXPECT_EQ(CubicEquation(15, 75, 125, r, 1e-10), 1);
  for (double x : r) EXPECT_NEAR(x, 5.0, 1e-12);

  // x^3 - x^2 + x - 1 has the single real root 1: it is taken as the double-root case, as the
  // callers (invariants of symmetric matrices) expect.
  EXPECT_EQ(CubicEquation(1, 1, 1, r, 1e-10), 2);

  // Eigenvalues of a symmetric matrix through its invariants: diag(7, -1, 2.5).
  EXPECT_EQ(CubicEquation(8.5, -7 + 17.5 - 2.5, -17.5, r, 1e-10), 3);
  EXPECT_NEAR(r[0], 7.0, 1e-12);
  EXPECT_NEAR(r[1], 2.5, 1e-12);
  EXPECT_NEAR(r[2], -1.0, 1e-12);
}

TEST(EigenVector, NullVectorOfSingularMatrix) {
  double d[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  MbVector3D v;
  EigenVector(d, v);
  EXPECT_EQ(v.x, 1.0); // snapped exactly
  EXPECT_EQ(v.y, 0.0);
  EXPECT_EQ(v.z, 0.0);

  // M = A - 3I for A with eigenvector (1, 1, 0) of eigenvalue 3: M v = 0.
  double m[3][3] = {{-1, 1, 0}, {1, -1, 0}, {0, 0, 2}};
  EigenVector(m, v);
  EXPECT_NEAR(v.Length(), 1.0, 1e-15);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[r][0] * v.x + m[r][1] * v.y + m[r][2] * v.z, 0.0, 1e-14);
  EXPECT_NEAR(std::fabs(v.x), std::sqrt(0.5), 1e-15);

  // The zero matrix has no usable minor: the output is left alone.
  double z[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  MbVector3D keep(0.25, 0.5, 0.75);
  EigenVector(z, keep);
  EXPECT_EQ(keep.x, 0.25);
  EXPECT_EQ(keep.z, 0.75);
}

} // namespace

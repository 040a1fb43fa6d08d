// Dense square systems: solutions checked by multiplying back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/vw2math/base/matrix_nn.h"

namespace {

// A·x for the matrix given row by row.
std::vector<double> Times(const std::vector<std::vector<double>>& a, const std::vector<double>& x) {
  // Rows of a must hold at least x.size() entries, since the inner loop runs over x.
  std::vector<double> b(a.size(), 0.0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < x.size(); ++j) b[i] += a[i][j] * x[j];
  return b;
}

// The size is set before the elements because SetSize clears the matrix. The row count serves for
// both dimensions, so each row needs at least a.size() entries.
MatrixNN Make(const std::vector<std::vector<double>>& a) {
  MatrixNN m;
  m.SetSize(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a.size(); ++j) m(i, j) = a[i][j];
  return m;
}

} // namespace

TEST(GaussEquation, SolvesAndReportsSingular) {
  struct Case {
    std::vector<std::vector<double>> a;
    std::vector<double> x;
  };
  const Case cases[] = {
      {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, -4, 0}, {0, 0, 0, 0.5}}, {1, -2, 3, 4}},
      // A zero first pivot and rows of very different size: pivoting needed.
      {{{0, 1, 2, 3}, {1e-3, 0, 1, 0}, {4, 1, 0, 1}, {1, 1e4, 1, 1}}, {0.5, -1e-3, 7, -2}},
      {{{9, 2, 3, 1, 0, 1},
        {2, -8, 0, 1, 2, 3},
        {0, 1, 7, 0, 3, 1},
        {1, 5, 0, 12, 2, 1},
        {1, 0, 1, 0, -6, 0},
        {0, 1, 0, 1, 2, 5}},
       {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    MatrixNN m = Make(c.a);
    // The right side is built from a known x, and GaussEquation overwrites it with the solution,
    // so the same array is compared with x afterwards.
    std::vector<double> rhs = Times(c.a, c.x);
    ASSERT_EQ(GaussEquation(m, rhs.data(), 1e-12), 1);
    // The tolerance is near 1e-9 for a small unknown and grows with a large one: for x = 7 it is
    // 8e-9.
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(rhs[i], c.x[i], 1e-9 * (1 + std::fabs(c.x[i]))) << i;
  }
  // Singular, and singular within the tolerance: 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Bad {
    std::vector<std::vector<double>> a;
    double eps;
  };
  // In the first matrix row 2 is twice row 1, so elimination leaves a zero pivot. In the second
  // the pivot 1e-9 is below eps = 1e-8. In the third the pivot is NaN, for which every ordered
  // comparison is false, so a plain "smaller than eps" test would not catch it.
  const Bad bad[] = {
      {{{1, 2}, {2, 4}}, 1e-12},
      {{{1, 0}, {0, 1e-9}}, 1e-8},
      {{{1, 0}, {0, nan}}, 1e-8},
  };
  for (const Bad& b : bad) {
    MatrixNN m = Make(b.a);
    double rhs[2] = {1, 1};
    EXPECT_EQ(GaussEquation(m, rhs, b.eps), 0);
  }
  MatrixNN empty;
  double r = 1;
  EXPECT_EQ(GaussEquation(empty, &r, 1e-8), 0);
  MatrixNN one(1);
  one(0, 0) = 4;
  // A null right side is refused with 0 and leaves the matrix usable: the next call solves 4·r = 1
  // with the same object.
  EXPECT_EQ(GaussEquation(one, nullptr, 1e-8), 0);
  EXPECT_EQ(GaussEquation(one, &r, 1e-8), 1);
  EXPECT_DOUBLE_EQ(r, 0.25);
}

TEST(MatrixNN, SizeCopyAndAccess) {
  MatrixNN m(3);
  EXPECT_EQ(m.GetSize(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), 0.0);
  m.SetEl(1, 2, 5.0);
  m.El(2, 1) = -1.0;
  MatrixNN w;
  w.Init(m); // a working copy: solving it leaves m alone
  EXPECT_EQ(w.GetSize(), 3u);
  EXPECT_EQ(w(1, 2), 5.0);
  EXPECT_EQ(w.El(2, 1), -1.0);
  // Writing to the copy must not reach m, which shows that the two do not share storage.
  w(0, 0) = 9.0;
  EXPECT_EQ(m(0, 0), 0.0);
  m.SetSize(4); // resizing clears
  EXPECT_EQ(m(1, 2), 0.0);
  EXPECT_EQ(m.GetSize(), 4u);
}

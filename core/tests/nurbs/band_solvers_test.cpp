// The least-squares band solvers against dense Gaussian elimination on seeded random systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/nurbs/band_solvers.h"

namespace {

struct P3 {
  double x = 0, y = 0, z = 0;
};

// Seeded values in [-1, 1).
struct Random {
  // The state is a 64-bit unsigned integer, so the update wraps modulo 2^64. The same seed gives
  // the same sequence on each run.
  uint64_t s;
  double Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the top 53 bits, which a double holds exactly. Dividing by 2^53 gives [0,
    // 1), then scaling and shifting give [-1, 1).
    return double(s >> 11) / double(1ULL << 53) * 2.0 - 1.0;
  }
};

// Dense elimination without pivoting: the truth the band solvers must reproduce.
std::vector<P3> Dense(std::vector<std::vector<double>> a, std::vector<P3> r) {
  const int n = int(a.size());
  for (int c = 0; c < n; ++c)
    for (int i = c + 1; i < n; ++i) {
      // With no row exchange the pivot must not be zero. BandMatrix ensures this through its
      // dominant diagonal.
      const double f = a[i][c] / a[c][c];
      for (int j = c; j < n; ++j) a[i][j] -= f * a[c][j];
      r[i].x -= f * r[c].x;
      r[i].y -= f * r[c].y;
      r[i].z -= f * r[c].z;
    }
  std::vector<P3> x(n);
  // Back substitution runs from the last row up, since row i needs the unknowns after it.
  for (int i = n - 1; i >= 0; --i) {
    P3 s = r[i];
    for (int j = i + 1; j < n; ++j) {
      s.x -= a[i][j] * x[j].x;
      s.y -= a[i][j] * x[j].y;
      s.z -= a[i][j] * x[j].z;
    }
    x[i] = {s.x / a[i][i], s.y / a[i][i], s.z / a[i][i]};
  }
  return x;
}

// A symmetric diagonally dominant matrix whose entries lie within cyclic (or plain) distance k.
std::vector<std::vector<double>> BandMatrix(int n, int k, bool cyclic, Random& rnd) {
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i)
    for (int d = 1; d <= k; ++d) {
      int j = i + d;
      if (j >= n) {
        if (!cyclic) continue;
        j -= n;
      }
      const double v = rnd.Next();
      // Entries accumulate because a short cycle reaches a pair twice: for n = 3, k = 3, row 0 at
      // d = 1 and row 1 at d = 2 both add to (0, 1).
      a[i][j] += v;
      a[j][i] += v;
    }
  // The diagonal is set last, replacing anything a full wrap (d = n) added there. It is at least
  // 2k, while a row receives at most 2k off-diagonal terms of size up to 1.
  for (int i = 0; i < n; ++i) a[i][i] = 2.0 * k + 1.0 + rnd.Next();
  return a;
}

} // namespace

TEST(BandSolvers, CyclicBandMatchesDenseElimination) {
  Random rnd{42};
  for (int n : {3, 5, 8, 30, 101}) {
    for (int k : {1, 3}) {
      SCOPED_TRACE(testing::Message() << n << " " << k);
      const auto a = BandMatrix(n, k, true, rnd);
      std::vector<P3> r(n);
      for (auto& p : r) p = {rnd.Next(), rnd.Next(), rnd.Next()};
      nurbs_alg::CyclicBandMatrix m(n, k);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          if (a[i][j] != 0.0) {
            ASSERT_TRUE(m.Add(i, j, a[i][j]));
          }
        }
      std::vector<P3> x;
      ASSERT_TRUE(nurbs_alg::SolveCyclicBand(m, r, x));
      const std::vector<P3> want = Dense(a, r);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(x[i].x, want[i].x, 1e-12);
        EXPECT_NEAR(x[i].y, want[i].y, 1e-12);
        EXPECT_NEAR(x[i].z, want[i].z, 1e-12);
      }
    }
  }
}

TEST(BandSolvers, SymmetricBandMatchesDenseElimination) {
  Random rnd{7};
  for (int n : {1, 4, 9, 50}) {
    const int k = 3;
    const auto a = BandMatrix(n, k, false, rnd);
    std::vector<P3> r(n);
    for (auto& p : r) p = {rnd.Next(), rnd.Next(), rnd.Next()};
    std::vector<double> low(size_t(n) * (k + 1), 0.0);
    // Row i owns k + 1 slots, indexed by distance below the diagonal: with k = 3, a[2][1] goes to
    // 2 * 4 + 1 = 9. Slots left of column 0 stay zero.
    for (int i = 0; i < n; ++i)
      for (int j = std::max(0, i - k); j <= i; ++j) low[size_t(i) * (k + 1) + size_t(i - j)] = a[i][j];
    // The solver replaces the right-hand side with the solution, so r is kept for Dense.
    std::vector<P3> x = r;
    ASSERT_TRUE(nurbs_alg::SolveSymmetricBand(n, k, low, x));
    const std::vector<P3> want = Dense(a, r);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i].x, want[i].x, 1e-12) << n;
      EXPECT_NEAR(x[i].z, want[i].z, 1e-12) << n;
    }
  }
}

TEST(BandSolvers, SingularSystemsLeaveUnsolvedUnknownsAtZero) {
  // a zero row and column: the closed solve gives 0 there, the band solve zeroes the column
  nurbs_alg::CyclicBandMatrix m(5, 1);
  for (int i = 0; i < 5; ++i)
    if (i != 2) m.Add(i, i, 2.0);
  std::vector<P3> r(5, P3{1, 1, 1}), x;
  r[2] = P3{};
  ASSERT_TRUE(nurbs_alg::SolveCyclicBand(m, r, x));
  EXPECT_EQ(x[2].x, 0.0);
  EXPECT_EQ(x[0].x, 0.5);
  // Row 2 now reads 0 = 1, which has no solution, so the cyclic solve must report failure.
  r[2] = P3{1, 1, 1};
  nurbs_alg::CyclicBandMatrix m2(5, 1);
  for (int i = 0; i < 5; ++i)
    if (i != 2) m2.Add(i, i, 2.0);
  EXPECT_FALSE(nurbs_alg::SolveCyclicBand(m2, r, x));
  // Two slots per row, diagonal first: the diagonals are 2, 0, 2. Unlike the cyclic solve, this
  // one succeeds despite the 1 opposite the zero pivot.
  std::vector<double> low = {2, 0, 0, 0, 2, 0};
  std::vector<P3> y(3, P3{1, 1, 1});
  ASSERT_TRUE(nurbs_alg::SolveSymmetricBand(3, 1, low, y));
  EXPECT_EQ(y[1].x, 0.0);
  EXPECT_EQ(y[2].x, 0.5);
}

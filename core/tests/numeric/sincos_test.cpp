// The cosine and sine of one pass: against the library's cos and sin on seeded angles of several
// magnitudes, the identity c^2 + s^2 = 1, the quarter turns, the pair form against the single one
// bit for bit, and the angles left to the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numeric/sincos.h"

namespace {

const double kUlp = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// splitmix64 units in [0, 1).
struct Units {
  uint64_t state;
  double Next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return double(z >> 11) * 0x1p-53;
  }
};

// |a - b| in units of the last place of b.
double UlpsApart(double a, double b) {
  if (a == b) return 0.0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), kInf) - std::fabs(b));
}

TEST(SinCos, WithinAUnitOfTheLibrary) {
  Units units{1};
  for (double range : {1e-3, 1.0, 6.283185307179586, 100.0, detail::kSinCosReduceLimit}) {
    SCOPED_TRACE(range);
    double worstC = 0.0, worstS = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double t = (2.0 * units.Next() - 1.0) * range;
      double c = 0.0, s = 0.0;
      detail::SinCos(t, c, s);
      worstC = std::max(worstC, UlpsApart(c, std::cos(t)));
      worstS = std::max(worstS, UlpsApart(s, std::sin(t)));
      ASSERT_LE(std::fabs(c * c + s * s - 1.0), 4.0 * kUlp) << t;
    }
    EXPECT_LE(worstC, 1.0);
    EXPECT_LE(worstS, 1.0);
  }
}

TEST(SinCos, QuarterTurnsAndZero) {
  const double pi = 3.141592653589793;
  struct Case {
    double t;
  } cases[] = {{0.0}, {-0.0}, {0.5 * pi}, {pi}, {1.5 * pi}, {2.0 * pi}, {-0.5 * pi}, {-pi}, {1e4 * pi}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    double c = 0.0, s = 0.0;
    detail::SinCos(k.t, c, s);
    EXPECT_EQ(c, std::cos(k.t));
    EXPECT_EQ(s, std::sin(k.t));
    EXPECT_EQ(std::signbit(s), std::signbit(std::sin(k.t)));
  }
}

TEST(SinCos, PairGivesTheBitsOfTheSingleForm) {
  Units units{7};
  for (int i = 0; i < 100000; ++i) {
    const double a = (2.0 * units.Next() - 1.0) * 20.0, b = (2.0 * units.Next() - 1.0) * 2e4;
    double ca = 0.0, sa = 0.0, cb = 0.0, sb = 0.0, c = 0.0, s = 0.0;
    detail::SinCos2(a, b, ca, sa, cb, sb);
    detail::SinCos(a, c, s);
    ASSERT_EQ(ca, c);
    ASSERT_EQ(sa, s);
    detail::SinCos(b, c, s);
    ASSERT_EQ(cb, c);
    ASSERT_EQ(sb, s);
  }
}

TEST(SinCos, LeavesLargeAndNonFiniteAnglesToTheLibrary) {
  for (double t : {1e6, -3e9, 1e300, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(t);
    double c = 0.0, s = 0.0;
    detail::SinCos(t, c, s);
    if (std::isnan(std::cos(t))) {
      EXPECT_TRUE(std::isnan(c));
      EXPECT_TRUE(std::isnan(s));
    } else {
      EXPECT_EQ(c, std::cos(t));
      EXPECT_EQ(s, std::sin(t));
    }
    // one angle out of reach sends the pair to the single form
    double ca = 0.0, sa = 0.0, cb = 0.0, sb = 0.0;
    detail::SinCos2(0.25, t, ca, sa, cb, sb);
    detail::SinCos(0.25, c, s);
    EXPECT_EQ(ca, c);
    EXPECT_EQ(sa, s);
    EXPECT_EQ(std::isnan(cb), std::isnan(std::cos(t)));
  }
}

} // namespace

// Break information: appending without doubling, trimming, the bound search.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numeric/walk.h"
#include "platform/vw2math/base/break_info.h"

namespace {

void Expect(const MbBreakInfo& info, std::initializer_list<double> params, std::initializer_list<int> kinds) {
  ASSERT_EQ(info.Count(), params.size());
  ASSERT_EQ(info.items.Count(), kinds.size());
  unsigned i = 0;
  for (double p : params) EXPECT_NEAR(info.Param(i++), p, 1e-12) << i;
  i = 0;
  for (int k : kinds) EXPECT_EQ(info.Kind(i++), k) << i;
}

} // namespace

TEST(BreakInfo, AddSkipsAJointHeldAlready) {
  MbBreakInfo info;
  EXPECT_TRUE(info.Add(0.0, 2));
  EXPECT_FALSE(info.Add(0.5 * Math::paramRegion, 1)); // within the region of the last one
  EXPECT_TRUE(info.Add(1.0, 1));
  Expect(info, {0.0, 1.0}, {2, 1});

  // A contour of segments with parameter lengths 1, 2 and 3, each reporting its open ends
  // (kind 2), laid end to end as a composite curve does it.
  MbBreakInfo contour(10);
  contour.Add(0.0, 2);
  double o = 0.0;
  for (double len : {1.0, 2.0, 3.0}) {
    MbBreakInfo seg(10);
    seg.Add(0.0, 2);
    seg.Add(len, 2);
    seg.Trimmed(0.0, len);
    for (unsigned i = 0; i < seg.Count(); ++i) seg.params[i] += o;
    contour.Add(seg);
    o += len;
    unsigned last = contour.Count() - 1;
    if (std::fabs(contour.Param(last) - o) >= Math::paramRegion)
      contour.Add(o, 1);
    else {
      contour.params[last] = o;
      contour.items[last].kind = 1;
    }
  }
  contour.items[contour.Count() - 1].kind = 2;
  Expect(contour, {0, 1, 3, 6}, {2, 1, 1, 2});

  MbBreakInfo self;
  self.Add(0.0, 1);
  self.Add(1.0, 1);
  self.Add(self); // appending to itself reads a copy; only the last break is compared
  Expect(self, {0.0, 1.0, 0.0, 1.0}, {1, 1, 1, 1});
}

TEST(BreakInfo, TrimmedKeepsWhatLiesInside) {
  MbBreakInfo open;
  for (double t : {0.0, 1.0, 2.0, 3.0}) open.Add(t, 1);
  MbBreakInfo a = open;
  a.Trimmed(2.5, 0.5); // swapped
  Expect(a, {1.0, 2.0}, {1, 1});
  MbBreakInfo b = open;
  b.Trimmed(1.0 - 0.5 * Math::paramRegion, 3.0); // ends within the region are kept
  Expect(b, {1.0, 2.0, 3.0}, {1, 1, 1});
  EXPECT_FALSE(b.closed);

  // A closed direction: the breaks repeat by whole periods.
  MbBreakInfo c;
  c.closed = true;
  c.period = Math::PI2;
  c.Add(0.0, 1);
  c.Add(Math::PI, 3);
  MbBreakInfo d = c;
  d.Trimmed(-1.0, 7.0);
  Expect(d, {0.0, Math::PI, Math::PI2}, {1, 3, 1});
  EXPECT_FALSE(d.closed);
  EXPECT_EQ(d.period, 0.0);
  MbBreakInfo e = c;
  e.Trimmed(0.0, Math::PI2); // one whole period: still closed
  Expect(e, {0.0, Math::PI, Math::PI2}, {1, 3, 1});
  EXPECT_TRUE(e.closed);
  EXPECT_DOUBLE_EQ(e.period, Math::PI2);
  MbBreakInfo f = c;
  f.Trimmed(2.0, 2.5);
  EXPECT_EQ(f.Count(), 0u);
}

TEST(BreakInfo, TrimmedEndsOnHugeOrInfiniteIntervals) {
  // A double period counter stalls where r + 1 == r and never leaves an infinite end: each of
  // these once hung. They must end, with the breaks that the finite end still places.
  MbBreakInfo c;
  c.closed = true;
  c.period = 1.0;
  c.Add(0.0, 1);
  c.Add(0.5, 3);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MbBreakInfo a = c;
  a.Trimmed(1e20, 1e20 + 5.0); // no room for a repetition between doubles this large
  EXPECT_LE(a.Count(), 12u);
  MbBreakInfo b = c;
  b.Trimmed(-inf, 2.2); // counted down from the finite end: ends with 1.5, 2
  ASSERT_GE(b.Count(), 2u);
  EXPECT_DOUBLE_EQ(b.Param(b.Count() - 1), 2.0);
  EXPECT_DOUBLE_EQ(b.Param(b.Count() - 2), 1.5);
  for (unsigned i = 1; i < b.Count(); ++i) EXPECT_LT(b.Param(i - 1), b.Param(i));
  EXPECT_FALSE(b.closed);
  MbBreakInfo d = c;
  d.Trimmed(-0.2, inf); // counted up from the finite end
  ASSERT_GE(d.Count(), 2u);
  EXPECT_DOUBLE_EQ(d.Param(0), 0.0);
  EXPECT_DOUBLE_EQ(d.Param(1), 0.5);
  MbBreakInfo e = c;
  e.Trimmed(-inf, inf);
  EXPECT_EQ(e.Count(), 0u);
  MbBreakInfo f = c;
  f.Trimmed(nan, 1.0);
  EXPECT_EQ(f.Count(), 0u);
}

// The repetitions of a closed list over an interval of many periods are bounded as a whole (each
// is a stretch some walk will take), not only by the count of periods; a piece of one period
// keeps every break of its list however long the list is.
TEST(BreakInfo, TrimmedBoundsTheRepetitionsInAll) {
  const unsigned kBreaks = 100; // per period of 1
  MbBreakInfo c;
  c.closed = true;
  c.period = 1.0;
  for (unsigned i = 0; i < kBreaks; ++i) c.Add(double(i) / kBreaks, 3);
  MbBreakInfo many = c;
  many.Trimmed(0.0, 5000.0);
  // Over 10^4 periods the count alone would allow 10^6 breaks here.
  EXPECT_LE(many.Count(), unsigned(detail::kMaxWalkIntervals) + 2 * kBreaks);
  EXPECT_GE(many.Count(), unsigned(detail::kMaxWalkIntervals) / 2);
  for (unsigned i = 1; i < many.Count(); ++i) ASSERT_LT(many.Param(i - 1), many.Param(i)) << i;
  EXPECT_DOUBLE_EQ(many.Param(0), 0.0);

  // A list longer than the cap, trimmed to one period and a bit: each of its breaks once, the
  // seam's repetition at 1 too.
  const unsigned kLong = 3 * unsigned(detail::kMaxWalkIntervals);
  MbBreakInfo l;
  l.closed = true;
  l.period = 1.0;
  for (unsigned i = 0; i < kLong; ++i) l.Add(double(i) / kLong, 3);
  l.Trimmed(-0.5 / kLong, 1.0 + 0.5 / kLong);
  EXPECT_EQ(l.Count(), kLong + 1);
}

TEST(BreakInfo, FindBoundFromAnyHint) {
  MbBreakInfo info;
  for (double t : {0.0, 1.0, 2.0, 3.0}) info.Add(t, static_cast<int>(t));
  struct Case {
    double t;
    int hint;
    int index;
    double result;
  };
  const Case cases[] = {
      {0.5, 0, 1, 1.0},  {0.5, 3, 1, 1.0},  {1.0, 0, 1, 1.0},  {1.0 + 1e-12, 3, 1, 1.0},
      {-5.0, 2, 0, 0.0}, {2.5, -7, 3, 3.0}, {3.5, 1, -1, 3.5}, {3.5, 99, -1, 3.5},
  };
  for (const Case& c : cases) {
    int hint = c.hint, index = 7;
    double r = info.FindBound(c.t, hint, index);
    EXPECT_EQ(index, c.index) << c.t;
    EXPECT_DOUBLE_EQ(r, c.result) << c.t;
    EXPECT_GE(hint, 0);
    EXPECT_LT(hint, 4);
  }
  MbBreakInfo empty;
  int hint = 5, index = 0;
  EXPECT_EQ(empty.FindBound(1.0, hint, index), 1.0);
  EXPECT_EQ(index, -1);
}

// Raising the order of a 2D NURBS gives the exact elevation's knot vector (every interior knot's
// multiplicity raised by the increase, no copy more), also beside a very short span.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/sampling.h"

namespace {

int DistinctInterior(const MbNurbs& c) {
  int n = 0;
  for (unsigned i = 0; i < c.knots.Count(); ++i)
    if (c.knots[i] > c.GetTMin() && c.knots[i] < c.GetTMax() && (i == 0 || c.knots[i] != c.knots[i - 1])) ++n;
  return n;
}

} // namespace

TEST(NurbsRaiseDegree, ShortSpanKeepsNoExtraKnot) {
  struct Case {
    std::string name;
    std::vector<double> inner; // single interior knots
    int order, raiseTo;
    double offset;      // of the poles from the origin
    double range = 1.0; // the knots run over [0, range]
  };
  std::vector<Case> cases = {
      {"apart", {0.2, 0.35, 0.5, 0.65, 0.8}, 4, 5, 0.0},
      {"0.0015 apart", {0.2, 0.35, 0.5, 0.5015, 0.8}, 4, 5, 0.0},
      {"0.0015 apart, quadratic", {0.1, 0.3, 0.3015, 0.6, 0.8, 0.9}, 3, 5, 0.0},
      {"1e-4 apart", {0.2, 0.4, 0.4001, 0.7}, 4, 6, 0.0},
      {"0.0015 apart, far out", {0.2, 0.35, 0.5, 0.5015, 0.8}, 4, 5, 1e3},
      {"0.0015 apart, farther out", {0.2, 0.35, 0.5, 0.5015, 0.8}, 4, 5, 1e5},
      {"0.0015 apart, quadratic, far out", {0.1, 0.3, 0.3015, 0.6, 0.8, 0.9}, 3, 5, 1e4},
      // an order-6 curve whose raise once kept a third copy of the first of the pair
      {"0.0015 apart, order 6 to 7",
       {3.5, 8.2, 12.7, 16.951634036954601, 16.953111711850408, 19.1},
       6,
       7,
       0.0,
       21.0},
      {"1e-5 apart, order 8 to 11", {0.19, 0.35, 0.4, 0.45, 0.55, 0.69, 0.86115, 0.86116}, 8, 11, 0.0},
      {"1e-4 apart, order 7 to 10", {0.27, 0.752295, 0.752395}, 7, 10, 1e2, 1e3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int n = int(k.inner.size()) + k.order;
    SArray<MbCartPoint> pts;
    SArray<double> w, knots;
    for (int i = 0; i < n; ++i) {
      pts.Add(MbCartPoint(k.offset + 3.0 * i, 5.0 * std::sin(1.3 * i) + 0.5 * i));
      w.Add(1.0 + 0.4 * std::cos(0.9 * i));
    }
    for (int i = 0; i < k.order; ++i) knots.Add(0.0);
    for (double v : k.inner) knots.Add(v);
    for (int i = 0; i < k.order; ++i) knots.Add(k.range);
    MbNurbs c;
    ASSERT_TRUE(c.Init(k.order, false, pts, w, knots));
    // the exact elevation's knots: the ends at the new order, each single interior knot at 1 + the raise
    std::vector<double> exact(size_t(k.raiseTo), 0.0);
    for (double v : k.inner) exact.insert(exact.end(), size_t(1 + k.raiseTo - k.order), v);
    exact.insert(exact.end(), size_t(k.raiseTo), k.range);
    // The copies the elevation adds are redundant exactly: any tolerance, none too, removes them.
    for (double tol : {Math::LengthEps, 0.0}) {
      MbNurbs raised(c);
      ASSERT_TRUE(raised.RaiseDegree(k.raiseTo, tol));
      // Each of the s + 1 Bezier pieces gains raiseTo − order poles, and no joint keeps more
      // copies than its old multiplicity plus the raise.
      const int s = DistinctInterior(c);
      EXPECT_EQ(int(raised.pointList.Count()), n + (s + 1) * (k.raiseTo - k.order));
      EXPECT_EQ(DistinctInterior(raised), s);
      EXPECT_EQ(std::vector<double>(raised.knots.begin(), raised.knots.end()), exact);
      EXPECT_LT(testkit::MaxDistance(raised, c, c.GetTMin(), c.GetTMax(), 2000),
                Math::LengthEps * (1.0 + k.offset));
    }
  }
}

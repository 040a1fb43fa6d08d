// Raising the order of a 2D NURBS gives the fewest poles the continuity allows, also beside a
// very short span.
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
    double offset; // of the poles from the origin
  };
  std::vector<Case> cases = {
      {"apart", {0.2, 0.35, 0.5, 0.65, 0.8}, 4, 5, 0.0},
      {"0.0015 apart", {0.2, 0.35, 0.5, 0.5015, 0.8}, 4, 5, 0.0},
      {"0.0015 apart, quadratic", {0.1, 0.3, 0.3015, 0.6, 0.8, 0.9}, 3, 5, 0.0},
      {"1e-4 apart", {0.2, 0.4, 0.4001, 0.7}, 4, 6, 0.0},
      {"0.0015 apart, far out", {0.2, 0.35, 0.5, 0.5015, 0.8}, 4, 5, 1e3},
      {"0.0015 apart, farther out", {0.2, 0.35, 0.5, 0.5015, 0.8}, 4, 5, 1e5},
      {"0.0015 apart, quadratic, far out", {0.1, 0.3, 0.3015, 0.6, 0.8, 0.9}, 3, 5, 1e4},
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
    for (int i = 0; i < k.order; ++i) knots.Add(1.0);
    MbNurbs c;
    ASSERT_TRUE(c.Init(k.order, false, pts, w, knots));
    // The copies the elevation adds are redundant exactly: any tolerance, none too, removes them.
    for (double tol : {Math::LengthEps, 0.0}) {
      MbNurbs raised(c);
      ASSERT_TRUE(raised.RaiseDegree(k.raiseTo, tol));
      // Each of the s + 1 Bezier pieces gains raiseTo − order poles, and no joint keeps more
      // copies than its old multiplicity plus the raise.
      const int s = DistinctInterior(c);
      EXPECT_EQ(int(raised.pointList.Count()), n + (s + 1) * (k.raiseTo - k.order));
      EXPECT_EQ(DistinctInterior(raised), s);
      EXPECT_LT(testkit::MaxDistance(raised, c, c.GetTMin(), c.GetTMax(), 2000),
                Math::LengthEps * (1.0 + k.offset));
    }
  }
}

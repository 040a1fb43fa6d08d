// The spline surface's parameter nets: the turn of the iso-curves between neighbouring net values,
// the net's part within an interval (across the seam of a closed direction too), the walks along
// iso-curves, the skipping of flat rows, the display grid, the angle steps read from the net with
// their bounded recursion, and the net's life: built once per surface state, dropped by Refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/nurbs/knot_vector.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/param_interval.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/spline_surface_data.h"

namespace {

using Rows = std::vector<std::vector<MbCartPoint3D>>;
constexpr double kNetAngle = MbSplineSurfaceData::kNetAngle;

std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

std::vector<double> Vec(const SArray<double>& a) { return std::vector<double>(a.begin(), a.end()); }

// The angle between the tangents of the iso-curve (along u when alongU) at the fixed other parameter.
double Turn(const MbSplineSurface& s, bool alongU, double fixed, double a, double b) {
  double ua = alongU ? a : fixed, va = alongU ? fixed : a, ub = alongU ? b : fixed, vb = alongU ? fixed : b;
  MbVector3D da, db;
  alongU ? s.DeriveU(ua, va, da) : s.DeriveV(ua, va, da);
  alongU ? s.DeriveU(ub, vb, db) : s.DeriveV(ub, vb, db);
  return std::atan2((da | db).Length(), da * db);
}

// The largest distance of the u iso-line at v over [a, b] from its chord (dense sampling).
double ChordSagU(const MbSplineSurface& s, double v, double a, double b) {
  double ua = a, va = v, ub = b, vb = v;
  MbCartPoint3D pa, pb;
  s.PointOn(ua, va, pa);
  s.PointOn(ub, vb, pb);
  const MbVector3D chord = pb - pa;
  const double len = chord.Length();
  double worst = 0.0;
  for (int i = 1; i < 32; ++i) {
    double u = a + (b - a) * i / 32, w = v;
    MbCartPoint3D p;
    s.PointOn(u, w, p);
    const MbVector3D d = p - pa;
    const double along = len > 0.0 ? (d * chord) / len : 0.0;
    worst = std::max(worst, std::sqrt(std::max(d.Length2() - along * along, 0.0)));
  }
  return worst;
}

void ExpectAscending(const std::vector<double>& a) {
  for (size_t i = 1; i < a.size(); ++i) EXPECT_LT(a[i - 1], a[i]) << i;
}

// A ring closed in u: six points on the circle of radius 2 at three heights, order 4 in u
// (range [0, 6]), order 2 in v (range [0, 2]).
MbSplineSurface* Ring() {
  Rows ring;
  for (int i = 0; i < 3; ++i) {
    ring.emplace_back();
    for (int j = 0; j < 6; ++j) {
      const double a = 2 * M_PI * j / 6;
      ring.back().push_back(MbCartPoint3D(2 * std::cos(a), 2 * std::sin(a), i));
    }
  }
  return testkit::MakeSplineSurface(4, 2, true, false, ring, {}, nurbs_alg::DefineKnots(6, 4, true),
                                    nurbs_alg::DefineKnots(3, 2, false));
}

// A bowl whose v-min side collapses to the origin.
MbSplineSurface* PoleBowl() {
  Rows net;
  for (int i = 0; i < 4; ++i) {
    net.emplace_back();
    for (int j = 0; j < 4; ++j) {
      const double a = 0.4 * j, r = 0.8 * i;
      net.back().push_back(MbCartPoint3D(r * std::cos(a), r * std::sin(a), 0.3 * i * i));
    }
  }
  return testkit::MakeSplineSurface(3, 3, false, false, net, {}, {0, 0, 0, 0.5, 1, 1, 1},
                                    {0, 0, 0, 0.5, 1, 1, 1});
}

TEST(SplineSurfaceNet, NeighbouringValuesKeepTheTurnWithinTheNetAngle) {
  for (bool rational : {false, true}) {
    auto s = Own(testkit::BenchSplineSurface(rational));
    SArray<double> us, vs;
    ASSERT_TRUE(s->GetParamNet(us, vs, nullptr, nullptr));
    const std::vector<double> u = Vec(us), v = Vec(vs);
    ASSERT_GE(u.size(), 3u);
    ASSERT_GE(v.size(), 3u);
    ExpectAscending(u);
    ExpectAscending(v);
    EXPECT_EQ(u.front(), s->GetUMin());
    EXPECT_EQ(u.back(), s->GetUMax());
    EXPECT_EQ(v.front(), s->GetVMin());
    EXPECT_EQ(v.back(), s->GetVMax());
    EXPECT_EQ(s->GetUCount(), int(u.size()));
    EXPECT_EQ(s->GetVCount(), int(v.size()));
    // the border iso-curves are always walked; the v net follows every u iso-curve of the u net
    for (double fixed : {s->GetVMin(), s->GetVMax()})
      for (size_t i = 1; i < u.size(); ++i) EXPECT_LE(Turn(*s, true, fixed, u[i - 1], u[i]), 1.1 * kNetAngle);
    for (double fixed : u)
      for (size_t i = 1; i < v.size(); ++i)
        EXPECT_LE(Turn(*s, false, fixed, v[i - 1], v[i]), 1.1 * kNetAngle);
  }
}

TEST(SplineSurfaceNet, QuarterCylinderArcAndStraightLines) {
  auto s = Own(testkit::QuarterCylinderSurface(1.0, 2.0));
  SArray<double> us, vs;
  ASSERT_TRUE(s->GetParamNet(us, vs, nullptr, nullptr));
  // the arc turns by pi/2: at least that over the net angle intervals
  EXPECT_GE(int(us.Count()), int(std::ceil(M_PI / 2 / kNetAngle)) + 1);
  for (unsigned i = 1; i < us.Count(); ++i) EXPECT_LE(Turn(*s, true, 1.0, us[i - 1], us[i]), 1.1 * kNetAngle);
  // the rulings are straight: nothing to refine
  EXPECT_EQ(Vec(vs), (std::vector<double>{s->GetVMin(), s->GetVMax()}));
}

TEST(SplineSurfaceNet, SampleCountsFallBackToTheControlNet) {
  // the nets cannot be built on the empty surface: the counts are the control-net sizes
  MbSplineSurface empty;
  EXPECT_FALSE(empty.CreateParamNet());
  EXPECT_EQ(empty.GetUCount(), 0);
  EXPECT_EQ(empty.GetVCount(), 0);
  SArray<double> us, vs;
  us.Add(7.0);
  EXPECT_FALSE(empty.GetParamNet(us, vs, nullptr, nullptr));
  EXPECT_EQ(us.Count(), 0u);
}

TEST(SplineSurfaceNet, PartWithinAnOpenInterval) {
  auto s = Own(testkit::BenchSplineSurface(false));
  SArray<double> whole, wv;
  ASSERT_TRUE(s->GetParamNet(whole, wv, nullptr, nullptr));
  const std::vector<double> net = Vec(whole);
  struct Case {
    double a, b, ea, eb; // the interval and its corrected ends
  } cases[] = {{0.21, 0.77, 0.21, 0.77}, {-0.5, 0.5, 0.0, 0.5}, {0.8, 0.3, 0.3, 0.8}, {0.4, 1.5, 0.4, 1.0}};
  for (const Case& c : cases) {
    MbParamInterval ui(c.a, c.b);
    SArray<double> us, vs;
    ASSERT_TRUE(s->GetParamNet(us, vs, &ui, nullptr));
    EXPECT_EQ(ui.begin, c.ea);
    EXPECT_EQ(ui.end, c.eb);
    EXPECT_EQ(Vec(vs), Vec(wv)); // no v interval: the whole v net
    // truth: the start, the net values strictly inside, the end
    std::vector<double> expect{c.ea};
    for (double t : net)
      if (t > c.ea + Math3D::constParamEpsilon && t <= c.eb - Math3D::constParamEpsilon) expect.push_back(t);
    expect.push_back(c.eb);
    EXPECT_EQ(Vec(us), expect) << c.a << " " << c.b;
  }
}

TEST(SplineSurfaceNet, IntervalAcrossTheClosedSeamRunsPastTheRangeEnd) {
  auto s = Own(Ring());
  ASSERT_TRUE(s->IsUClosed());
  const double period = s->GetUMax() - s->GetUMin();
  SArray<double> whole, wv;
  ASSERT_TRUE(s->GetParamNet(whole, wv, nullptr, nullptr));
  const std::vector<double> net = Vec(whole);
  ASSERT_GE(net.size(), 3u);
  // from 5.5 across the seam to 0.5: the end moves up by one period
  MbParamInterval ui(5.5, 0.5);
  SArray<double> us, vs;
  ASSERT_TRUE(s->GetParamNet(us, vs, &ui, nullptr));
  EXPECT_EQ(ui.begin, 5.5);
  EXPECT_EQ(ui.end, 0.5 + period);
  std::vector<double> expect{5.5};
  for (double t : net)
    if (t > 5.5 + Math3D::constParamEpsilon) expect.push_back(t);
  for (size_t i = 1; i < net.size(); ++i)
    if (net[i] + period <= 0.5 + period - Math3D::constParamEpsilon) expect.push_back(net[i] + period);
  expect.push_back(0.5 + period);
  EXPECT_EQ(Vec(us), expect);
  ExpectAscending(Vec(us));
  EXPECT_GT(us[us.Count() - 2], s->GetUMax()); // values past u-max, shifted by the period
  // an interval given past the range is wrapped first; one of no length is the whole period
  MbParamInterval shifted(7.0, 8.0), full(2.0, 2.0);
  ASSERT_TRUE(s->GetParamNet(us, vs, &shifted, nullptr));
  EXPECT_EQ(shifted.begin, 1.0);
  EXPECT_EQ(shifted.end, 2.0);
  ASSERT_TRUE(s->GetParamNet(us, vs, &full, nullptr));
  EXPECT_EQ(full.end, 2.0 + period);
  EXPECT_EQ(us[0], 2.0);
  EXPECT_EQ(us[us.Count() - 1], 2.0 + period);
}

TEST(SplineSurfaceNet, TessellationAcrossTheClosedSeam) {
  auto s = Own(Ring());
  const double period = s->GetUMax() - s->GetUMin();
  SArray<double> us, vs;
  s->GetTesselation(0.01, 0, 5.5, 0.5, 0.0, 2.0, us, vs);
  const std::vector<double> u = Vec(us);
  ASSERT_GE(u.size(), 3u);
  EXPECT_EQ(u.front(), 5.5);
  EXPECT_EQ(u.back(), 0.5 + period);
  ExpectAscending(u);
  // the chords of the ring's border line within the sag, the seam crossed
  for (size_t i = 1; i < u.size(); ++i) EXPECT_LE(ChordSagU(*s, 0.0, u[i - 1], u[i]), 1.5 * 0.01) << u[i];
  EXPECT_EQ(Vec(vs).front(), 0.0);
  EXPECT_EQ(Vec(vs).back(), 2.0);
}

TEST(SplineSurfaceNet, SelectNetParamsTable) {
  SArray<double> net;
  for (double t : {0.0, 1.0, 2.0, 3.0, 4.0}) net.Add(t);
  const double e = 0.5 * Math3D::constParamEpsilon;
  struct Case {
    bool closed;
    double a, b;
    std::vector<double> list;
    double end;
  } cases[] = {
      {false, 0.0, 4.0, {0, 1, 2, 3, 4}, 4.0},
      {false, 0.5, 2.5, {0.5, 1, 2, 2.5}, 2.5},
      {false, 1.0 - e, 3.0 + e, {1.0 - e, 2, 3.0 + e}, 3.0 + e}, // values within eps of the ends skipped
      {true, 3.5, 1.5, {3.5, 4, 5, 5.5}, 5.5},
      {true, 1.0, 1.0, {1, 2, 3, 4, 5}, 5.0},
  };
  for (const Case& c : cases) {
    MbParamInterval in(c.a, c.b);
    SArray<double> out;
    MbSplineSurface::SelectNetParams(net, 0.0, 4.0, c.closed, in, out);
    EXPECT_EQ(Vec(out), c.list) << c.closed << " " << c.a << " " << c.b;
    EXPECT_EQ(in.end, c.end);
  }
}

TEST(SplineSurfaceNet, WalksAlongIsoCurves) {
  auto s = Own(testkit::QuarterCylinderSurface(1.0, 2.0));
  SArray<double> list;
  // angle mode: the tangent turns by at most the angle between neighbours
  MbSplineSurface::StepCurveUParams(true, *s, 0.2, 0.5, MbParamInterval(0.1, 0.9), list);
  ASSERT_GE(list.Count(), 3u);
  EXPECT_EQ(list[0], 0.1);
  EXPECT_EQ(list[list.Count() - 1], 0.9);
  ExpectAscending(Vec(list));
  for (unsigned i = 1; i < list.Count(); ++i) EXPECT_LE(Turn(*s, true, 0.5, list[i - 1], list[i]), 1.1 * 0.2);
  // sag mode: the chords within the sag
  MbSplineSurface::StepCurveUParams(false, *s, 0.001, 0.5, MbParamInterval(0.0, 1.0), list);
  ASSERT_GE(list.Count(), 3u);
  for (unsigned i = 1; i < list.Count(); ++i)
    EXPECT_LE(ChordSagU(*s, 0.5, list[i - 1], list[i]), 1.5 * 0.001);
  // straight v iso-curves: just the ends
  MbSplineSurface::StepCurveVParams(true, *s, 0.2, 0.3, MbParamInterval(0.0, 2.0), list);
  EXPECT_EQ(Vec(list), (std::vector<double>{0.0, 2.0}));
  // no iso-curve (the empty surface): the interval's two ends
  MbSplineSurface empty;
  list.Add(3.0);
  MbSplineSurface::StepCurveUParams(true, empty, 0.2, 0.5, MbParamInterval(0.25, 0.75), list);
  EXPECT_EQ(Vec(list), (std::vector<double>{0.25, 0.75}));
  // an angle or a sag that is not finite and positive: no walk, the interval's ends
  for (double x :
       {std::numeric_limits<double>::quiet_NaN(), 0.0, -0.1, std::numeric_limits<double>::infinity()}) {
    MbSplineSurface::StepCurveUParams(x != 0.0, *s, x, 0.5, MbParamInterval(0.0, 1.0), list);
    EXPECT_EQ(Vec(list), (std::vector<double>{0.0, 1.0})) << x;
  }
}

TEST(SplineSurfaceNet, SkipFlatRowsTable) {
  // rows along a line (flat), then a right-angle turn at row 3, and a repeated row 5
  auto net = [](std::vector<MbCartPoint3D> col) {
    Array2<MbCartPoint3D> a;
    a.SetSize(unsigned(col.size()), 2);
    for (unsigned i = 0; i < col.size(); ++i) {
      a[i][0] = col[i];
      a[i][1] = col[i] + MbVector3D(0, 0, 1);
    }
    return a;
  };
  const Array2<MbCartPoint3D> flat =
      net({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(3, 0, 0)});
  const Array2<MbCartPoint3D> bent =
      net({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 0), MbCartPoint3D(3, 0, 0),
           MbCartPoint3D(3, 1, 0), MbCartPoint3D(3, 2, 0), MbCartPoint3D(3, 2, 0), MbCartPoint3D(3, 3, 0)});
  struct Case {
    const Array2<MbCartPoint3D>* rows;
    int bound, in, out;
  } cases[] = {
      {&flat, 3, 0, 3},  // raised to 1, then every row flat up to the bound
      {&flat, 3, 2, 3},  //
      {&bent, 7, 1, 3},  // the turn at row 3 exceeds the limit
      {&bent, 7, 4, 5},  // row 5's leg to row 6 has no length
      {&bent, 7, 9, 9},  // already past the bound
      {&bent, 2, -4, 2}, // the bound ends the skipping
  };
  for (const Case& c : cases) {
    int i = c.in;
    MbSplineSurface::SkipFlatRows(*c.rows, 0.15, c.bound, i);
    EXPECT_EQ(i, c.out) << c.in << " " << c.bound;
  }
}

TEST(SplineSurfaceNet, PoleSidesShiftTheNetEnds) {
  auto s = Own(PoleBowl());
  ASSERT_TRUE(s->GetPoleVMin());
  SArray<double> us, vs;
  ASSERT_TRUE(s->GetParamNet(us, vs, nullptr, nullptr));
  ASSERT_GE(vs.Count(), 2u);
  // the first v value moved a third of the way to the second from v-min
  EXPECT_NEAR(vs[0] - s->GetVMin(), (vs[1] - vs[0]) / 2.0, Math3D::paramEpsilon);
  EXPECT_EQ(vs[vs.Count() - 1], s->GetVMax());
  EXPECT_EQ(us[0], s->GetUMin());
  EXPECT_EQ(us[us.Count() - 1], s->GetUMax());
}

TEST(SplineSurfaceNet, TessellationFollowsTheNetAndReplacesTheLists) {
  for (bool rational : {false, true}) {
    auto s = Own(testkit::BenchSplineSurface(rational));
    SArray<double> us, vs;
    us.Add(-9.0);
    vs.Add(-9.0);
    const double sag = 0.01;
    s->GetTesselation(sag, 0, 0.1, 0.9, 0.2, 0.6, us, vs);
    const std::vector<double> u = Vec(us), v = Vec(vs);
    ASSERT_GE(u.size(), 3u);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(u.front(), 0.1);
    EXPECT_EQ(u.back(), 0.9);
    EXPECT_EQ(v.front(), 0.2);
    EXPECT_EQ(v.back(), 0.6);
    ExpectAscending(u);
    ExpectAscending(v);
    // the chords of the u lines at the v values within the sag
    for (double fv : {0.2, 0.6})
      for (size_t i = 1; i < u.size(); ++i) EXPECT_LE(ChordSagU(*s, fv, u[i - 1], u[i]), 1.5 * sag);
    // angle mode: the turn between neighbours within the angle on the border line
    s->GetTesselation(0.1, 1, 0.0, 1.0, 0.0, 1.0, us, vs);
    for (unsigned i = 1; i < us.Count(); ++i) EXPECT_LE(Turn(*s, true, 0.0, us[i - 1], us[i]), 1.1 * 0.1);
  }
  // the empty surface: the default grid, no crash
  MbSplineSurface empty;
  SArray<double> us, vs;
  empty.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, us, vs);
  SUCCEED();
}

TEST(SplineSurfaceNet, AngleStepReadsTheLocalNetInterval) {
  auto s = Own(testkit::BenchSplineSurface(false));
  SArray<double> us, vs;
  ASSERT_TRUE(s->GetParamNet(us, vs, nullptr, nullptr));
  const std::vector<double> net = Vec(us);
  const int n = int(net.size());
  ASSERT_GE(n, 5);
  // the net interval bounded by the neighbouring intervals (truth written from the net alone)
  auto local = [&](double u) {
    int k = 0;
    while (k < n && net[size_t(k)] < u) ++k;
    if (k >= n) k = n - 1;
    double h = k == 0 ? net[1] - s->GetUMin() : net[size_t(k)] - net[size_t(k - 1)];
    if (k >= 2) h = std::min(h, u - net[size_t(k - 2)]);
    if (k < n - 1) h = std::min(h, net[size_t(k + 1)] - u);
    return h;
  };
  for (double u : {0.0, net[1], 0.5 * (net[2] + net[3]), 0.41, 0.77, 1.0}) {
    EXPECT_DOUBLE_EQ(s->DeviationStepU(u, 0.4, kNetAngle), local(u)) << u;
    // twice the angle: the smaller of the steps for the angle left, from both ends
    const double h = local(u);
    const double twice =
        h + std::min(s->DeviationStepU(u + h, 0.4, kNetAngle), s->DeviationStepU(u - h, 0.4, kNetAngle));
    EXPECT_DOUBLE_EQ(s->DeviationStepU(u, 0.4, 2 * kNetAngle), twice) << u;
    // a smaller angle: bounded by the curvature
    double a = u, b = 0.4;
    MbVector3D d1, d2;
    s->_DeriveU(a, b, d1);
    s->_DeriveUU(a, b, d2);
    const double small = s->DeviationStepU(u, 0.4, 0.1);
    EXPECT_LE(small, h + Math3D::constParamRegion);
    if (h * d2.Length() > 0.1 * d1.Length()) {
      EXPECT_DOUBLE_EQ(small, 0.1 * d1.Length() / d2.Length() + Math3D::constParamRegion);
    }
  }
  // the v direction reads the v net
  const std::vector<double> vnet = Vec(vs);
  ASSERT_GE(vnet.size(), 4u);
  const double vm = 0.5 * (vnet[1] + vnet[2]);
  EXPECT_DOUBLE_EQ(s->DeviationStepV(0.3, vm, kNetAngle),
                   std::min({vnet[2] - vnet[1], vm - vnet[0], vnet[3] - vm}));
}

TEST(SplineSurfaceNet, AngleStepAcrossTheClosedSeam) {
  auto s = Own(Ring());
  SArray<double> us, vs;
  ASSERT_TRUE(s->GetParamNet(us, vs, nullptr, nullptr));
  const std::vector<double> net = Vec(us);
  const size_t n = net.size();
  const double umin = s->GetUMin(), umax = s->GetUMax();
  // in the first interval the one before the seam bounds the step; in the last the one after it
  const double first = 0.5 * net[1];
  EXPECT_DOUBLE_EQ(s->DeviationStepU(first, 0.5, kNetAngle),
                   std::min({net[1] - net[0], (umax - net[n - 2]) + (first - umin), net[2] - first}));
  const double last = 0.5 * (net[n - 2] + net[n - 1]);
  EXPECT_DOUBLE_EQ(s->DeviationStepU(last, 0.5, kNetAngle),
                   std::min({net[n - 1] - net[n - 2], last - net[n - 3], (umax - last) + net[1] - umin}));
  // a parameter a period later gives the same step
  EXPECT_DOUBLE_EQ(s->DeviationStepU(first + (umax - umin), 0.5, kNetAngle),
                   s->DeviationStepU(first, 0.5, kNetAngle));
}

// Counts the calls of the angle step, the recursion's own included.
class CountingSurface : public MbSplineSurface {
public:
  explicit CountingSurface(const MbSplineSurface& s) : MbSplineSurface(s) {}
  double DeviationStepU(double u, double v, double angle) const override {
    ++calls;
    return MbSplineSurface::DeviationStepU(u, v, angle);
  }
  bool GetPoleVMin() const override {
    ++poleQueries;
    return MbSplineSurface::GetPoleVMin();
  }
  mutable int calls = 0;
  mutable int poleQueries = 0;
};

TEST(SplineSurfaceNet, AngleRecursionIsBounded) {
  auto base = Own(testkit::BenchSplineSurface(false));
  CountingSurface s(*base);
  // 0.9 = three net angles: two levels of two calls each
  s.DeviationStepU(0.5, 0.5, 3 * kNetAngle);
  EXPECT_EQ(s.calls, 1 + 2 + 4);
  // angle 6 would take 19 levels (2^20 calls): the cap ends it after kMaxNetStepDepth levels
  s.calls = 0;
  const double big = s.DeviationStepU(0.5, 0.5, 6.0);
  EXPECT_EQ(s.calls, (1 << (MbSplineSurface::kMaxNetStepDepth + 1)) - 1);
  EXPECT_TRUE(std::isfinite(big));
  EXPECT_GE(big, s.GetUMax() - s.GetUMin());
  // the recursion leaves no level behind: an ordinary step is read from the net again
  s.calls = 0;
  EXPECT_EQ(s.DeviationStepU(0.5, 0.5, kNetAngle), base->DeviationStepU(0.5, 0.5, kNetAngle));
  EXPECT_EQ(s.calls, 1);
}

TEST(SplineSurfaceNet, BuiltOncePerStateAndDroppedByRefresh) {
  auto base = Own(testkit::BenchSplineSurface(false));
  CountingSurface s(*base);
  const int count = s.GetUCount();
  const int built = s.poleQueries;
  EXPECT_GT(built, 0); // the build asks for the v-min pole
  EXPECT_EQ(s.GetUCount(), count);
  s.GetVCount();
  SArray<double> us, vs;
  s.GetParamNet(us, vs, nullptr, nullptr);
  EXPECT_EQ(s.poleQueries, built); // answered from the kept nets
  s.Refresh();
  EXPECT_EQ(s.GetUCount(), count);
  EXPECT_GT(s.poleQueries, built); // built again
  // a scale that changes the turns changes the net
  const std::vector<double> before = Vec(us);
  double ru = 0.0, rv = 0.0;
  s.Scale(1.0, 1.0, 8.0, ru, rv);
  s.GetParamNet(us, vs, nullptr, nullptr);
  EXPECT_GT(us.Count(), before.size());
  // every edit of the net or the knots builds the nets again at the next request
  const std::function<void()> edits[] = {
      [&] {
        double t = 0.37;
        s.InsertUKnots(t, 1);
      },
      [&] {
        double t = 0.61;
        s.InsertVKnots(t, 2);
      },
      [&] { s.ChangeWeight(3, 4, 0.5); },
      [&] { s.SetLimitParam(0.0, 2.0, 0.0, 1.0); },
      [&] { s.Transform(MbMatrix3D()); },
  };
  for (const auto& edit : edits) {
    edit();
    const int afterEdit = s.poleQueries;
    s.GetUCount();
    EXPECT_GT(s.poleQueries, afterEdit);
  }
  // the pole kinds stay known across all of it
  char kinds[4];
  s.GetPoleKinds(kinds);
  EXPECT_EQ(kinds[0], 'B');
}

} // namespace

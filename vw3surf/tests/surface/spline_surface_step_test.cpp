// The spline surface's sample counts and steps: the sag step against the chord it promises and against
// the 3D NURBS curve of a border row (the same march), the angle step against the turn of the tangent,
// a crease ending the angle march, the closed seam, the range bounds and the pole sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/nurbs/knot_vector.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using Rows = std::vector<std::vector<MbCartPoint3D>>;

std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

// The largest distance of the u iso-line at v over [a, b] from its chord.
double ChordSagU(const MbSplineSurface& s, double v, double a, double b) {
  double ua = a, va = v, ub = b, vb = v;
  MbCartPoint3D pa, pb;
  s.PointOn(ua, va, pa);
  s.PointOn(ub, vb, pb);
  const MbVector3D chord = pb - pa;
  const double len = chord.Length();
  double worst = 0.0;
  for (int i = 1; i < 64; ++i) {
    double u = a + (b - a) * i / 64, w = v;
    MbCartPoint3D p;
    s.PointOn(u, w, p);
    const MbVector3D d = p - pa;
    const double along = len > 0.0 ? (d * chord) / len : 0.0;
    worst = std::max(worst, std::sqrt(std::max(d.Length2() - along * along, 0.0)));
  }
  return worst;
}

TEST(SplineSurfaceStep, SampleCountsAreTheParameterNetSizes) {
  auto s = Own(testkit::QuarterCylinderSurface(1.0, 2.0));
  SArray<double> us, vs;
  ASSERT_TRUE(s->GetParamNet(us, vs, nullptr, nullptr));
  EXPECT_EQ(s->GetUCount(), int(us.Count()));
  EXPECT_EQ(s->GetVCount(), int(vs.Count()));
  EXPECT_GT(s->GetUCount(), 3); // the arc is refined beyond its three control points
  EXPECT_EQ(s->GetVCount(), 2); // the straight rulings are not
}

TEST(SplineSurfaceStep, SagStepKeepsTheChordWithinTheSag) {
  for (bool rational : {false, true}) {
    auto s = Own(testkit::BenchSplineSurface(rational));
    for (double sag : {0.01, 0.001})
      for (double u : {0.05, 0.33, 0.61})
        for (double v : {0.2, 0.7}) {
          const double h = s->StepU(u, v, sag);
          ASSERT_GT(h, 0.0);
          const double b = std::min(u + h, s->GetUMax());
          EXPECT_LE(ChordSagU(*s, v, u, b), 1.5 * sag) << u << " " << v << " " << h;
          const double hv = s->StepV(u, v, sag);
          EXPECT_GT(hv, 0.0);
          EXPECT_LE(hv, 2.0 * (s->GetVMax() - s->GetVMin()));
        }
  }
}

TEST(SplineSurfaceStep, BorderRowStepsAsItsNurbsCurve) {
  auto s = Own(testkit::BenchSplineSurface(true));
  const Array2<MbCartPoint3D>& net = s->GetPoints();
  std::vector<MbCartPoint3D> pts(net[0], net[0] + 20);
  std::vector<double> w(s->GetWeights()[0], s->GetWeights()[0] + 20);
  std::unique_ptr<MbNurbs3D> c(
      MakeNurbs3D(4, false, pts, w, std::vector<double>(s->GetUKnots().begin(), s->GetUKnots().end())));
  ASSERT_TRUE(c);
  for (double u : {0.1, 0.45, 0.8})
    for (double sag : {0.05, 0.002}) {
      const double hs = s->StepU(u, 0.0, sag), hc = c->StepD(u, sag, true, 0.39);
      EXPECT_NEAR(hs, hc, 1e-6 * hc) << u << " " << sag;
      // the angle march (the step the net falls back to)
      const double as = s->DeviationStepD(true, u, 0.0, 0.2), ac = c->DeviationStepD(u, 0.2);
      EXPECT_NEAR(as, ac, 1e-6 * ac) << u;
    }
}

TEST(SplineSurfaceStep, AngleStepBoundsTheTurnOfTheTangent) {
  auto s = Own(testkit::BenchSplineSurface(false));
  for (double angle : {0.3, 0.6})
    for (double u : {0.2, 0.5}) {
      const double h = s->DeviationStepU(u, 0.4, angle);
      ASSERT_GT(h, 0.0);
      double a = u, v = 0.4, b = std::min(u + h, s->GetUMax()), w = 0.4;
      MbVector3D da, db;
      s->DeriveU(a, v, da);
      s->DeriveU(b, w, db);
      const double turn = std::atan2((da | db).Length(), da * db);
      EXPECT_LE(turn, 1.5 * angle) << u << " " << angle;
    }
  // a large angle returns without trouble
  const double big = s->DeviationStepU(0.5, 0.5, 6.0);
  EXPECT_TRUE(std::isfinite(big));
  EXPECT_GT(big, 0.0);
}

TEST(SplineSurfaceStep, StepsBeyondAnOpenBorderRunHalfTheWayBack) {
  // The continuation beyond an open border is straight across it: the tangent across the border
  // keeps its direction everywhere out there, and the angle and sag steps add half the way back to
  // the border to what they are just outside.
  auto s = Own(testkit::BenchSplineSurface(false));
  using Step = std::function<double(double)>;
  std::vector<std::pair<std::string, Step>> steps;
  for (double angle : {Math3D::deviateSag, 0.3, 0.9}) {
    const std::string a = " angle " + std::to_string(angle);
    steps.push_back({"u-min" + a, [&s, angle](double d) { return s->DeviationStepU(-d, 0.4, angle); }});
    steps.push_back({"u-max" + a, [&s, angle](double d) { return s->DeviationStepU(1.0 + d, 0.4, angle); }});
    steps.push_back({"v-min" + a, [&s, angle](double d) { return s->DeviationStepV(0.6, -d, angle); }});
    steps.push_back({"v-max" + a, [&s, angle](double d) { return s->DeviationStepV(0.6, 1.0 + d, angle); }});
  }
  for (double sag : {0.05, 0.002}) {
    const std::string a = " sag " + std::to_string(sag);
    steps.push_back({"u-min" + a, [&s, sag](double d) { return s->StepU(-d, 0.4, sag); }});
    steps.push_back({"u-max" + a, [&s, sag](double d) { return s->StepU(1.0 + d, 0.4, sag); }});
    steps.push_back({"v-min" + a, [&s, sag](double d) { return s->StepV(0.6, -d, sag); }});
    steps.push_back({"v-max" + a, [&s, sag](double d) { return s->StepV(0.6, 1.0 + d, sag); }});
  }
  const double kNear = 0.25; // a quarter outside, where half the way back adds an eighth
  for (const auto& [name, step] : steps) {
    const double outside = step(kNear) - 0.5 * kNear;
    EXPECT_GT(outside, 0.0) << name;
    EXPECT_LT(outside, 1.0) << name;
    for (double d : {3.0, 1e6})
      EXPECT_NEAR(step(d) - 0.5 * d, outside, 1e-12 * (1.0 + d)) << name << " " << d;
  }
  for (double d : {0.25, 3.0, 1e6}) {
    MbVector3D at, out;
    s->_DeriveU(0.0, 0.4, at);
    s->_DeriveU(-d, 0.4, out);
    EXPECT_LE((at | out).Length(), 1e-12 * at.Length() * out.Length());
    EXPECT_GT(at * out, 0.0);
  }
  // within the range the step stays within it, and on the closed seam nothing is added
  EXPECT_LT(s->DeviationStepU(0.5, 0.4, 0.3), 1.0);
  EXPECT_LT(s->StepU(0.5, 0.4, 0.002), 1.0);
  Rows ring;
  for (int i = 0; i < 3; ++i) {
    ring.emplace_back();
    for (int j = 0; j < 6; ++j) {
      const double a = 2 * M_PI * j / 6;
      ring.back().push_back(MbCartPoint3D(2 * std::cos(a), 2 * std::sin(a), i));
    }
  }
  auto closed = Own(testkit::MakeSplineSurface(
      4, 2, true, false, ring, {}, nurbs_alg::DefineKnots(6, 4, true), nurbs_alg::DefineKnots(3, 2, false)));
  const double period = closed->GetUMax() - closed->GetUMin();
  EXPECT_DOUBLE_EQ(closed->DeviationStepU(closed->GetUMin() + 0.3 + 7 * period, 0.5, 0.3),
                   closed->DeviationStepU(closed->GetUMin() + 0.3, 0.5, 0.3));
  // a parameter that is not finite adds nothing: the step stays finite
  EXPECT_TRUE(std::isfinite(s->DeviationStepU(-HUGE_VAL, 0.4, 0.3)));
  EXPECT_TRUE(std::isfinite(s->StepV(0.6, HUGE_VAL, 0.002)));
}

TEST(SplineSurfaceStep, ACreaseEndsTheAngleMarch) {
  // u order 3 with the double knot 1: the columns 0-1-2 and 2-3-4 meet at a right angle
  Rows net;
  for (int i = 0; i < 2; ++i)
    net.push_back({MbCartPoint3D(0, i, 0), MbCartPoint3D(1, i, 0), MbCartPoint3D(2, i, 0),
                   MbCartPoint3D(2, i, 1), MbCartPoint3D(2, i, 2)});
  auto s =
      Own(testkit::MakeSplineSurface(3, 2, false, false, net, {}, {0, 0, 0, 1, 1, 2, 2, 2}, {0, 0, 1, 1}));
  ASSERT_EQ(s->GetUDegree(), 3);
  const double h = s->DeviationStepD(true, 0.9, 0.5, 0.5);
  EXPECT_LE(h, 0.1 + Math3D::paramRegion);
  // the sag step goes on across it (its chord test sees only the corner's sag)
  EXPECT_GT(s->StepU(0.9, 0.5, 10.0), 0.1);
}

TEST(SplineSurfaceStep, RangeBoundsAndTheClosedSeam) {
  // a flat bilinear patch: nothing bends, both marches reach the ends: the whole range
  auto flat = Own(testkit::MakeSplineSurface(
      2, 2, false, false,
      {{MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)}, {MbCartPoint3D(0, 1, 0), MbCartPoint3D(1, 1, 0)}},
      {}, {0, 0, 1, 1}, {0, 0, 1, 1}));
  EXPECT_DOUBLE_EQ(flat->StepU(0.3, 0.5, 0.01), 1.0);
  // a closed ring: the march crosses the seam; a huge sag gives at least the period
  Rows ring;
  for (int i = 0; i < 3; ++i) {
    ring.emplace_back();
    for (int j = 0; j < 6; ++j) {
      const double a = 2 * M_PI * j / 6;
      ring.back().push_back(MbCartPoint3D(2 * std::cos(a), 2 * std::sin(a), i));
    }
  }
  auto s = Own(testkit::MakeSplineSurface(4, 2, true, false, ring, {}, nurbs_alg::DefineKnots(6, 4, true),
                                          nurbs_alg::DefineKnots(3, 2, false)));
  // the same place in a span before the seam and before an inner knot: the seam is no border
  const double near = s->StepU(5.9, 0.5, 0.05);
  const double mid = s->StepU(2.9, 0.5, 0.05);
  EXPECT_GT(near, 0.1);
  EXPECT_NEAR(near, mid, 1e-6 * mid);
  EXPECT_GE(s->StepD(true, 1.0, 0.5, 1e6, false, 0.0), s->GetUMax() - s->GetUMin());
  // an open direction: the marches end at the range, one reaching it gives the other's step
  auto b = Own(testkit::BenchSplineSurface(false));
  const double atEnd = b->StepU(1.0, 0.5, 0.001);
  EXPECT_GT(atEnd, 0.0);
  EXPECT_LT(atEnd, 1.0);
}

TEST(SplineSurfaceStep, PoleSidesMoveTheOtherParameter) {
  // v-min collapses to one point
  Rows net;
  for (int i = 0; i < 4; ++i) {
    net.emplace_back();
    for (int j = 0; j < 4; ++j) {
      const double a = 0.4 * j, r = 0.8 * i;
      net.back().push_back(MbCartPoint3D(r * std::cos(a), r * std::sin(a), 0.3 * i * i));
    }
  }
  auto s = Own(testkit::MakeSplineSurface(3, 3, false, false, net, {}, {0, 0, 0, 0.5, 1, 1, 1},
                                          {0, 0, 0, 0.5, 1, 1, 1}));
  ASSERT_TRUE(s->GetPoleVMin());
  const double e = Math3D::paramEpsilon;
  EXPECT_EQ(s->StepU(0.4, 0.0, 0.01), s->StepU(0.4, e, 0.01));
  EXPECT_EQ(s->DeviationStepU(0.4, 0.3 * e, 0.2), s->DeviationStepU(0.4, e, 0.2));
  EXPECT_GT(s->StepU(0.4, 0.0, 0.01), 0.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isfinite(s->StepU(nan, nan, 0.01)));
  EXPECT_TRUE(std::isfinite(s->DeviationStepV(0.5, nan, 0.1)));
  EXPECT_EQ(s->StepU(0.5, 0.5, nan), Math3D::paramEpsilon);
}

TEST(SplineSurfaceStep, TheEmptySurfaceAnswersCoarseSteps) {
  // A point bends nothing: every step of the empty surface is the coarse unit step, never the
  // least step that would make a walk of a curve on it crawl.
  MbSplineSurface empty;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double x : {0.1, 1e-9, nan}) {
    EXPECT_EQ(empty.StepU(0.5, 0.5, x), MbSplineSurface::kEmptySurfaceStep) << x;
    EXPECT_EQ(empty.StepV(-3.0, 7.0, x), MbSplineSurface::kEmptySurfaceStep) << x;
    EXPECT_EQ(empty.DeviationStepU(0.5, 0.5, x), MbSplineSurface::kEmptySurfaceStep) << x;
    EXPECT_EQ(empty.DeviationStepV(0.5, 0.5, x), MbSplineSurface::kEmptySurfaceStep) << x;
  }
}

TEST(SplineSurfaceStep, ASagBelowTheFloorOfTheControlPointsIsTheFloor) {
  // A patch blown up to 1e80 with a sag of 0.05: the sag steps and the sag tesselation take the
  // floor, 1e-10 of the largest coordinate of a control point, and the chord keeps within it.
  auto s = Own(testkit::BenchSplineSurface(true));
  MbMatrix3D blow;
  blow.Scale(1e80);
  s->Transform(blow);
  double size = 0.0;
  const Array2<MbCartPoint3D>& net = s->GetPoints();
  for (unsigned i = 0; i < net.RowCount(); ++i)
    for (unsigned j = 0; j < net.ColumnCount(); ++j)
      size = std::max({size, std::fabs(net[i][j].x), std::fabs(net[i][j].y), std::fabs(net[i][j].z)});
  const double floor = MbSplineSurface::kMinRelativeSag * size;
  EXPECT_DOUBLE_EQ(s->SagFloor(), floor);
  for (double u : {0.1, 0.6})
    for (double v : {0.2, 0.7}) {
      EXPECT_EQ(s->StepU(u, v, 0.05), s->StepU(u, v, floor)) << u << " " << v;
      EXPECT_EQ(s->StepV(u, v, 0.05), s->StepV(u, v, floor)) << u << " " << v;
      const double b = std::min(u + s->StepU(u, v, 0.05), s->GetUMax());
      EXPECT_LE(ChordSagU(*s, v, u, b), 1.5 * floor) << u << " " << v;
    }
  SArray<double> us, vs, fu, fv;
  s->GetTesselation(0.05, 0, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), us, vs);
  s->GetTesselation(floor, 0, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), fu, fv);
  EXPECT_EQ(us.Count(), fu.Count());
  EXPECT_EQ(vs.Count(), fv.Count());
  // The patch as it was keeps the steps of every sag above its floor.
  auto plain = Own(testkit::BenchSplineSurface(true));
  EXPECT_LT(plain->SagFloor(), 1e-8);
  EXPECT_LT(plain->StepU(0.4, 0.5, 1e-6), plain->StepU(0.4, 0.5, 1e-4));
}

TEST(SplineSurfaceStep, TheTesselationWalksOfADirectionShareTheLatticeCap) {
  // A sag of 1e-12 on a quarter cylinder asks for tens of thousands of lines along the arc, while
  // the straight rulings need two: the arc's walks stop at as many intervals as a direction of a
  // lattice has, and the lines still run from end to end.
  auto s = Own(testkit::QuarterCylinderSurface(1.0, 2.0));
  SArray<double> us, vs;
  s->GetTesselation(1e-12, 0, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), us, vs);
  ASSERT_GE(us.Count(), 2u);
  // the cap, and the ends of the other iso-curves' walks merged in
  EXPECT_LE(us.Count(), unsigned(detail::kMaxSampleCount) + 64);
  EXPECT_GT(us.Count(), 1000u);
  EXPECT_EQ(us[0], s->GetUMin());
  EXPECT_EQ(us[us.Count() - 1], s->GetUMax());
  EXPECT_EQ(vs.Count(), 2u);
}

TEST(SplineSurfaceStep, FindKnotSpan) {
  SArray<double> k;
  for (double t : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 3.0, 3.0, 3.0}) k.Add(t);
  struct Case {
    double t;
    int span;
  } cases[] = {{-1, 2}, {0, 2}, {0.5, 2}, {1, 2}, {1.5, 3}, {2, 3}, {2.5, 5}, {3, 5}, {7, 5}};
  for (const Case& c : cases) {
    int span = -7;
    MbSplineSurface::FindKnotSpan(c.t, k, span, 2, 6);
    EXPECT_EQ(span, c.span) << c.t;
  }
}

} // namespace

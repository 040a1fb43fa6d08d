// The curve-building functions: deviation and chord parameters, the interpolation road, merged
// step parameters, range fitting and synchronising, basis unwrapping, relative steps, array
// reversal and model sampling; and the conversions every curve gains through a temporary spline.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/curve.h"
#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

using testkit::ExpectPoint;

SArray<double> Ts(std::initializer_list<double> l) {
  SArray<double> a(0, 2);
  for (double t : l) a.Add(t);
  return a;
}

std::vector<double> Vec(const SArray<double>& a) { return std::vector<double>(a.begin(), a.end()); }

MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// A straight test curve whose deviation step is always the given amount.
class FixedStep3D : public TestStraight3D {
public:
  // The curve has unit direction, and only the step and the range vary from test to test; both are
  // fixed here for the life of the object.
  FixedStep3D(double step, double tmin, double tmax)
      : TestStraight3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), tmin, tmax), step_(step) {}
  // Both arguments are ignored, so the 0.1 the tests pass as the angle has no effect on the step
  // and the walk is decided by step_ alone.
  double DeviationStep(double, double) const override { return step_; }
  MbCurve3D* Duplicate() const override { return new FixedStep3D(*this); }

private:
  double step_;
};

// A closed test curve: the unit circle over [0, 2 pi].
TestHelix3D Circle() { return TestHelix3D(1.0, 0.0, 0.0, 2.0 * M_PI, true); }

} // namespace

TEST(InterpolationParams, CreateDevParamAppendsTheWalk) {
  SArray<double> p = Ts({-7});
  CreateDevParam(FixedStep3D(0.5, 0.0, 1.0), 0.1, p);
  // The values lie 0.2 apart, not the curve's step of 0.5: the range [0, 1] comes back in five
  // equal parts. The -7 in front was there before the call and has to survive it.
  std::vector<double> want = {-7, 0, 0.2, 0.4, 0.6, 0.8, 1};
  ASSERT_EQ(p.Count(), want.size());
  for (unsigned i = 0; i < want.size(); ++i) EXPECT_NEAR(p[i], want[i], 1e-15);
  SArray<double> none(0, 2);
  // A range of only 1e-7 counts as empty: not even its two ends are added.
  CreateDevParam(FixedStep3D(0.5, 0.0, 1e-7), 0.1, none);
  EXPECT_EQ(none.Count(), 0u);
  // a step that is not finite and positive ends the walk; the end is appended all the same
  for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    SArray<double> q(0, 2);
    CreateDevParam(FixedStep3D(bad, 0.0, 1.0), 0.1, q);
    EXPECT_EQ(Vec(q), (std::vector<double>{0, 1}));
  }
}

// A walk of steps far too short for a spline fit (a surface curve on a cone of size 1e224 steps
// by 1e-224) stops at the cap and gives an even spread, ends kept, whatever came before kept.
TEST(InterpolationParams, CreateDevParamSpreadsWhatWouldOutnumberTheCap) {
  SArray<double> p = Ts({-7});
  CreateDevParam(FixedStep3D(1e-9, 2.0, 3.0), 0.1, p);
  // 4002 is the -7 kept from before plus 4001 values, the ends of 4000 equal intervals. Steps of
  // 1e-9 over a range of length 1 would have taken a thousand million.
  ASSERT_EQ(p.Count(), 4002u);
  EXPECT_EQ(p[0], -7.0);
  EXPECT_EQ(p[1], 2.0);
  EXPECT_EQ(p[p.Count() - 1], 3.0);
  // Starts at 2 because p[1] - p[0] is the jump from the old -7 to the range's start at 2, not a
  // step of the spread.
  for (unsigned i = 2; i < p.Count(); ++i) EXPECT_NEAR(p[i] - p[i - 1], 1.0 / 4000, 1e-12) << i;
}

TEST(InterpolationParams, CrtWastePointsAveragesParameters) {
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<double> out(0, 2);
  // Set to true so that the EXPECT_FALSE below can pass only if the call writes the flag.
  bool closed = true;
  CrtWastePoints(FixedStep3D(1.0, 0.0, 3.0), Ts({0, 1, 2, 3}), pts, out, closed);
  EXPECT_EQ(Vec(out), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(pts.Count(), 4u);
  EXPECT_FALSE(closed);
  // Each inner value becomes the mean of itself and its two neighbours, while the ends stay: (0 +
  // 0.5 + 2) / 3 = 2.5 / 3 and (0.5 + 2 + 3) / 3 = 5.5 / 3. The even sequence above is unchanged
  // by this, as (0 + 1 + 2) / 3 = 1. The arrays are reused, so each call has to replace what they
  // hold.
  CrtWastePoints(FixedStep3D(1.0, 0.0, 3.0), Ts({0, 0.5, 2, 3}), pts, out, closed);
  EXPECT_NEAR(out[1], 2.5 / 3.0, 1e-15);
  EXPECT_NEAR(out[2], 5.5 / 3.0, 1e-15);
  TestHelix3D c = Circle();
  // On a closed curve the last parameter marks the return to the first point, so four parameters
  // go with three points.
  CrtWastePoints(c, Ts({0, 1, 2, 3}), pts, out, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(pts.Count(), 3u);
  EXPECT_EQ(out.Count(), 4u);
  // fewer than two parameters: emptied, closed untouched
  closed = true;
  CrtWastePoints(c, Ts({1}), pts, out, closed);
  EXPECT_EQ(pts.Count(), 0u);
  EXPECT_TRUE(closed);
}

TEST(InterpolationParams, CrtIntrpltnPrFitsTheCurve) {
  struct Case {
    std::shared_ptr<MbCurve3D> curve;
    bool closed;
  } cases[] = {
      {std::make_shared<TestHelix3D>(2.0, 0.5, 0.0, 9.0), false},
      {std::make_shared<TestParabola3D>(0.7, -1.5, 2.0), false},
      {std::make_shared<TestHelix3D>(1.5, 0.0, 0.0, 2.0 * M_PI, true), true},
  };
  for (const Case& c : cases) {
    SArray<MbCartPoint3D> pts(0, 2);
    SArray<double> pars(0, 2);
    // Starts as the opposite of the expected answer, so a call that leaves the flag alone fails
    // the check.
    bool closed = !c.closed;
    CrtIntrpltnPr(3, Math3D::approxEpsilon, *c.curve, pts, pars, closed);
    EXPECT_EQ(closed, c.closed);
    MbCubicSpline3D s(pts, pars, closed);
    ASSERT_GT(s.uppParam, 3);
    for (int i = 0; i <= 400; ++i) {
      const double t = c.curve->GetTMin() + (c.curve->GetTMax() - c.curve->GetTMin()) * i / 400.0;
      // Both curves are evaluated at the same t, so this checks that the spline keeps the curve's
      // parametrisation, not merely its shape. The bound is a hundred times the tolerance handed
      // to the fit.
      EXPECT_LT(At(s, t).DistanceToPoint(At(*c.curve, t)), 100 * Math3D::approxEpsilon) << t;
    }
  }
}

TEST(InterpolationParams, GetIntKnotsGivesUpOnShortSplines) {
  SArray<MbCartPoint3D> pts(0, 2);
  for (int i = 0; i < 4; ++i) pts.Add(MbCartPoint3D(i, i * i, 0));
  MbCubicSpline3D s(pts, false);
  SArray<double> p = Ts({1, 2});
  // True is the answer for giving up. Four points are too few, and the two values already in the
  // array are cleared rather than left as if they were knots.
  EXPECT_TRUE(GetIntKnots(1e-6, s, p));
  EXPECT_EQ(p.Count(), 0u);
  pts.Add(MbCartPoint3D(4, 0, 1));
  pts.Add(MbCartPoint3D(5, 3, 1));
  MbCubicSpline3D l(pts, false);
  // Six points without given parameters make a spline over [0, 5], which is why the first and last
  // knots are compared with exactly 0 and 5.
  EXPECT_FALSE(GetIntKnots(1e-3, l, p));
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[p.Count() - 1], 5.0);
  // Neighbouring knots may lie right at the minimum distance; the factor 0.999 leaves room for
  // rounding in the subtraction.
  for (unsigned i = 1; i < p.Count(); ++i) EXPECT_GE(p[i] - p[i - 1], Math3D::paramRegion * 0.999);
  // a tolerance far too fine runs into the cap
  EXPECT_TRUE(GetIntKnots(1e-30, l, p));
}

TEST(InterpolationParams, CrtChordParamSumsChords) {
  SArray<MbCartPoint3D> pts(0, 2);
  pts.Add(MbCartPoint3D(0, 0, 0));
  pts.Add(MbCartPoint3D(3, 4, 0));
  pts.Add(MbCartPoint3D(3, 4, 12));
  SArray<double> p(0, 2);
  CrtChordParam(pts, p, false);
  // The chords are 5 (from the sides 3 and 4) and 12, which sum to 0, 5, 17. Closing adds the
  // chord back to the first point, sqrt(9 + 16 + 144) = 13, and so a fourth value, 30.
  EXPECT_EQ(Vec(p), (std::vector<double>{0, 5, 17}));
  CrtChordParam(pts, p, true);
  EXPECT_EQ(Vec(p), (std::vector<double>{0, 5, 17, 30}));
  SArray<MbCartPoint3D> one(0, 2);
  one.Add(MbCartPoint3D(1, 1, 1));
  p = Ts({4});
  // One point has no chord, and the array is left as it was: the 4 stays.
  CrtChordParam(one, p, false);
  EXPECT_EQ(Vec(p), (std::vector<double>{4}));
}

TEST(InterpolationParams, RemoveDivisibleThinsAndEnds) {
  struct Case {
    // Values closer than 0.1 are thinned. Between inner values the earlier one goes (1 before
    // 1.05), but the first and last stay in every row: 0.05 goes rather than 0, and in the closed
    // row 2 goes rather than the closing 2.01.
    std::vector<double> params;
    bool closed;
    std::vector<double> want;
  } cases[] = {
      {{0, 1, 1.05, 2, 3}, false, {0, 1.05, 2, 3}},
      {{0, 0.05, 1, 2}, false, {0, 1, 2}},
      {{0, 0.01}, false, {0, 0.01}},                   // two values: nothing
      {{0, 0.01, 0.02}, false, {0, 0.02}},             // never below two
      {{0, 0.01, 0.02, 0.03, 0.04}, false, {0, 0.04}}, // close values only: it still ends
      {{0, 1, 2, 2.01}, true, {0, 1, 2.01}},
  };
  for (const Case& c : cases) {
    SArray<MbCartPoint> pts(0, 2);
    SArray<double> par(0, 2);
    for (double t : c.params) par.Add(t);
    // A closed sequence has one parameter more than it has points, the last one standing for the
    // return to the start: {0, 1, 2, 2.01} comes with three points.
    const unsigned np = unsigned(c.params.size()) - (c.closed ? 1 : 0);
    for (unsigned i = 0; i < np; ++i) pts.Add(MbCartPoint(c.params[i], 0));
    RemoveDivisible(pts, par, c.closed, 0.1);
    EXPECT_EQ(Vec(par), c.want);
    // Points and parameters have to be removed together; this relation between the counts must
    // hold after thinning as it did before.
    EXPECT_EQ(pts.Count() + (c.closed ? 1u : 0u), par.Count());
  }
}

TEST(InterpolationParams, CreateStepParamsMergesSequences) {
  PArray<SArray<double>> arrays(0, 1, true);
  SArray<double> out(0, 2);
  EXPECT_FALSE(CreateStepParams(arrays, out));
  // Nothing in the test deletes the sequences made with new, so freeing them is left to the array
  // that holds them.
  arrays.Add(new SArray<double>(Ts({0, 0.5, 2})));
  EXPECT_TRUE(CreateStepParams(arrays, out));
  EXPECT_EQ(Vec(out), (std::vector<double>{0, 0.5, 2}));
  arrays.Add(new SArray<double>(Ts({0, 0.1, 0.2, 1, 2})));
  ASSERT_TRUE(CreateStepParams(arrays, out));
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[out.Count() - 1], 2.0);
  // Merging two sequences can bring values arbitrarily close together; the result has to keep a
  // minimum gap, here with a little room for rounding.
  for (unsigned i = 1; i < out.Count(); ++i)
    EXPECT_GE(out[i] - out[i - 1], Math3D::constParamEpsilon * 0.999);
  // A sequence of a single value spans no range, and it makes the whole merge fail although the
  // two sequences before it are good.
  arrays.Add(new SArray<double>(Ts({1})));
  EXPECT_FALSE(CreateStepParams(arrays, out));
}

TEST(InterpolationParams, CheckExParamRgn) {
  double t1 = 5, t2 = 1;
  // On a closed range of length 6 an end that lies before the start is moved on by a period: 1
  // becomes 7, so that t1 < t2.
  EXPECT_TRUE(CheckExParamRgn(0, 6, true, t1, t2));
  EXPECT_EQ(t2, 7.0);
  t1 = 5;
  t2 = 1;
  // Without the period there is no way to put the end after the start, so the call fails and
  // leaves t2 as it was.
  EXPECT_FALSE(CheckExParamRgn(0, 6, false, t1, t2));
  EXPECT_EQ(t2, 1.0);
  t1 = 1;
  t2 = 1e12;
  // An open range accepts an end far outside [0, 6] as long as it comes after the start.
  EXPECT_TRUE(CheckExParamRgn(0, 6, false, t1, t2));
  t1 = 1e6;
  t2 = -1e6;
  // The end starts two million behind the start, so many periods have to be added at once. The gap
  // must finish between paramRegion and one period more than that, which rules out both an empty
  // piece and a surplus turn.
  EXPECT_TRUE(CheckExParamRgn(0, 6, true, t1, t2));
  EXPECT_GE(t2 - t1, Math3D::paramRegion);
  EXPECT_LT(t2 - t1, 6.0 + Math3D::paramRegion);
  t1 = 0;
  t2 = NAN;
  EXPECT_FALSE(CheckExParamRgn(0, 6, true, t1, t2));
}

TEST(InterpolationParams, SynchronizeParamChangesOrWraps) {
  MbCurve3D* curve = nullptr;
  SynchronizeParam(0, 1, curve);
  EXPECT_EQ(curve, nullptr);
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  // The test takes its own hold on the segment. The wrapper made below also holds it, and without
  // this one the segment would go with the wrapper, before the Release at the end.
  ++seg->useCount;
  curve = seg;
  // The segment already runs over [0, 1], so the pointer must come back unchanged, without a
  // wrapper.
  SynchronizeParam(0, 1, curve);
  EXPECT_EQ(curve, seg);
  SynchronizeParam(2, 5, curve);
  ASSERT_NE(curve, seg);
  EXPECT_EQ(curve->IsA(), gt_ReparamCurve3D);
  EXPECT_DOUBLE_EQ(curve->GetTMin(), 2.0);
  EXPECT_DOUBLE_EQ(curve->GetTMax(), 5.0);
  // 3.5 is halfway through [2, 5], and (3.5 - 2) / 3 = 0.5 is the segment's own parameter there.
  ExpectPoint(At(*curve, 3.5), 0.5, 0, 0, 1e-12);
  delete curve;
  seg->Release();
  // a spline changes in place
  SArray<MbCartPoint3D> pts(0, 2);
  for (int i = 0; i < 4; ++i) pts.Add(MbCartPoint3D(i, i % 2, 0));
  MbCubicSpline3D* s = new MbCubicSpline3D(pts, false);
  curve = s;
  SynchronizeParam(-1, 1, curve);
  EXPECT_EQ(curve, s);
  EXPECT_EQ(s->GetTMin(), -1.0);
  EXPECT_EQ(s->GetTMax(), 1.0);
  delete s;
}

// A reparametrised curve handed over is replaced by one over its basis; the curve replaced, which
// nothing holds then, goes (LeakSanitizer watches), and the basis stays held once.
TEST(InterpolationParams, SynchronizeParamOfAReparametrisedCurveKeepsOneWrapper) {
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  MbCurve3D* curve = new MbReparamCurve3D(*seg, 0.0, 10.0);
  SynchronizeParam(2, 5, curve);
  ASSERT_EQ(curve->IsA(), gt_ReparamCurve3D);
  EXPECT_EQ(&curve->GetBasisCurve(), seg);
  // A count of 1 means that the new wrapper holds the segment and the old one has let go. The test
  // holds nothing itself, so deleting the curve frees the segment as well.
  EXPECT_EQ(seg->GetUseCount(), 1);
  // The range [2, 5] maps straight onto the segment's [0, 1]; the former range [0, 10] no longer
  // plays a part.
  ExpectPoint(At(*curve, 3.5), 0.5, 0, 0, 1e-12);
  delete curve;

  MbLineSegment* flat = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0));
  MbCurve2D* c = new MbReparamCurve(*flat, 0.0, 10.0);
  SynchronizeParam(10.0, 20.0, c);
  ASSERT_EQ(c->IsA(), mt_ReparamCurve);
  EXPECT_EQ(&c->GetBasisCurve(), flat);
  EXPECT_EQ(flat->GetUseCount(), 1);
  delete c;
}

TEST(InterpolationParams, AddCrvGetBasisCurveUnwraps) {
  MbCurve3D* none = nullptr;
  double t1 = 7, t2 = 7;
  int sense = 7;
  // A null curve gives false and leaves the outputs alone, which the 7 set beforehand shows.
  EXPECT_FALSE(AddCrvGetBasisCurve(none, t1, t2, sense));
  EXPECT_EQ(t1, 7.0);
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  MbTrimmedCurve3D* trimmed = new MbTrimmedCurve3D(*seg, 0.75, 0.25, -1, true);
  MbReparamCurve3D* rep = new MbReparamCurve3D(*trimmed, 10.0, 20.0);
  // The call moves c on to the segment, but the wrapper is still evaluated afterwards. This hold
  // keeps it, and through it the whole chain, alive until the Release at the end.
  ++rep->useCount;
  MbCurve3D* c = rep;
  ASSERT_TRUE(AddCrvGetBasisCurve(c, t1, t2, sense));
  EXPECT_EQ(c, seg);
  EXPECT_EQ(sense, -1);
  // The trimmed curve runs backwards, so 10 maps to 0.75 and 20 to 0.25. The results follow the
  // direction of the outer curve, and t1 > t2 is right when the sense is -1.
  EXPECT_NEAR(t1, 0.75, 1e-12);
  EXPECT_NEAR(t2, 0.25, 1e-12);
  // the mapped ends are the same points
  ExpectPoint(At(*rep, 10.0), At(*seg, t1), 1e-12);
  ExpectPoint(At(*rep, 20.0), At(*seg, t2), 1e-12);
  MbCurve3D* plain = seg;
  EXPECT_FALSE(AddCrvGetBasisCurve(plain, t1, t2, sense));
  rep->Release();
}

TEST(InterpolationParams, GetRelStep) {
  bool ok = true;
  TestStraight3D line(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0, 10);
  // A straight line has no second derivative to divide by, so no relative step exists; the
  // smallest step is returned and ok is cleared.
  EXPECT_EQ(GetRelStep(line, 0.5, 0.1, ok), Math3D::deltaMin);
  EXPECT_FALSE(ok);
  TestParabola3D par(1.0, -5, 5);
  // no third derivative: factor |D1| / |D2| = sqrt(1 + 4 t^2) / 2 at t
  const double h = GetRelStep(par, 1.0, 0.1, ok);
  EXPECT_TRUE(ok);
  // At t = 1 the factor is sqrt(5) / 2, about 1.118, so a relative step of 0.1 gives about 0.1118.
  EXPECT_NEAR(h, 0.1 * std::sqrt(5.0) / 2.0, 1e-12);
}

TEST(InterpolationParams, RestoreCurveParameterFindsThePoint) {
  TestHelix3D h(2.0, 0.5, 0.0, 6.0);
  double t = 2.9;
  // The search starts from the value t holds on entry, 2.9, and replaces it with the parameter
  // found near 3.2.
  EXPECT_EQ(RestoreCurveParameter(h, At(h, 3.2), t, false, Math3D::metricRegion), 1);
  EXPECT_NEAR(t, 3.2, 1e-6);
  t = 2.9;
  const MbCartPoint3D off(100, 100, 100);
  // A point far from the curve gives -1, and t keeps the starting value, so a caller can go on
  // using it after a failure.
  EXPECT_EQ(RestoreCurveParameter(h, off, t, false, Math3D::metricRegion), -1);
  EXPECT_EQ(t, 2.9);
}

TEST(InterpolationParams, ArInvertReversesARange) {
  SArray<MbCartPoint3D> p(0, 2);
  for (int i = 0; i < 5; ++i) p.Add(MbCartPoint3D(i, 0, 0));
  // Bounds outside the array are cut to its ends: -3 and 100 act as 0 and 4.
  ArInvert(-3, 100, p);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[unsigned(i)].x, 4.0 - i);
  // Works on the order left by the first call: 4 3 2 1 0 becomes 4 1 2 3 0, with the items outside
  // 1 to 3 untouched.
  ArInvert(1, 3, p);
  std::vector<double> want = {4, 1, 2, 3, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[unsigned(i)].x, want[unsigned(i)]);
  SArray<MbVector3D> v(0, 2);
  // An empty array has no index to cut the bounds to, so the call must do nothing.
  ArInvert(0, 10, v);
  EXPECT_EQ(v.Count(), 0u);
}

TEST(InterpolationParams, CreateModelCurveSamplesForASpline) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
  SArray<MbCartPoint3D> pts(0, 2);
  SArray<double> pars(0, 2);
  bool closed = true;
  CreateModelCurve(seg, false, pts, pars, closed);
  EXPECT_FALSE(closed);
  EXPECT_EQ(pts.Count(), pars.Count());
  EXPECT_GE(pts.Count(), 99u);
  EXPECT_LE(pts.Count(), 102u);
  // Compared exactly: the last parameter has to be tmax itself, not a sum of steps that comes
  // close to it.
  EXPECT_EQ(pars[pars.Count() - 1], 1.0);
  ExpectPoint(pts[pts.Count() - 1], 1, 2, 3);
  // steps of at most a hundredth of the range; the last one, to tmax past the margin, of two
  for (unsigned i = 1; i + 1 < pars.Count(); ++i) EXPECT_LE(pars[i] - pars[i - 1], 0.01 + 1e-15);
  EXPECT_LE(pars[pars.Count() - 1] - pars[pars.Count() - 2], 0.02 + 1e-15);
  MbCubicSpline3D s(pts, pars, closed);
  EXPECT_GT(s.uppParam, 90);
  // a closed curve: no end point, one parameter more
  TestHelix3D c = Circle();
  SArray<MbCartPoint3D> cp(0, 2);
  SArray<double> cpar(0, 2);
  CreateModelCurve(c, false, cp, cpar, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(cpar.Count(), cp.Count() + 1);
  // unit steps: points only
  SArray<MbCartPoint3D> up(0, 2);
  SArray<double> upar(0, 2);
  // The range [0, 4] in steps of 1 gives five points, and the parameter array stays empty.
  CreateModelCurve(TestStraight3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), 0, 4), true, up, upar, closed);
  EXPECT_EQ(upar.Count(), 0u);
  EXPECT_EQ(up.Count(), 5u);
  // a bad step ends the sampling
  SArray<MbCartPoint3D> bp(0, 2);
  SArray<double> bpar(0, 2);
  CreateModelCurve(FixedStep3D(NAN, 0, 1), false, bp, bpar, closed);
  EXPECT_LE(bp.Count(), 3u);
}

// The interpolation road keeps a spline within Math3D::approxEpsilon of the size of the curve inside;
// the end conditions from the end points' cubics leave the first and last segments a few times that.
constexpr double kRoadTolerance = 10.0 * 1e-6;

TEST(CurveSplineDefaults, NurbsOfTestCurvesFollowsTheCurve) {
  // The tolerance above is written with a literal; this check stops the test if the library's
  // setting no longer matches it.
  ASSERT_EQ(kRoadTolerance, 10.0 * Math3D::approxEpsilon);
  struct Case {
    std::shared_ptr<MbCurve3D> curve;
  } cases[] = {
      {std::make_shared<TestHelix3D>(2.0, 0.5, 0.0, 9.0)},
      {std::make_shared<TestParabola3D>(0.7, -1.5, 2.0)},
      {std::make_shared<TestHelix3D>(1.5, 0.0, 0.0, 2.0 * M_PI, true)},
  };
  for (const Case& c : cases) {
    MbNurbs3D n;
    ASSERT_TRUE(c.curve->Nurbs(n, false));
    EXPECT_DOUBLE_EQ(n.GetTMin(), c.curve->GetTMin());
    EXPECT_DOUBLE_EQ(n.GetTMax(), c.curve->GetTMax());
    double size = 0.0;
    MbCube box;
    c.curve->GetGabarit(box);
    // The box diagonal serves as the size of the curve, so the allowed distance grows with the
    // curve.
    size = box.GetDiagonal();
    for (int i = 0; i <= 300; ++i) {
      const double t = n.GetTMin() + (n.GetTMax() - n.GetTMin()) * i / 300.0;
      EXPECT_LT(At(n, t).DistanceToPoint(At(*c.curve, t)), kRoadTolerance * size) << t;
    }
    MbNurbs3D piece;
    // Half a unit is cut from each end. The shortest range here is 3.5, so a stays below b, and
    // the piece of the closed circle is open.
    const double a = c.curve->GetTMin() + 0.5, b = c.curve->GetTMax() - 0.5;
    ASSERT_TRUE(c.curve->Nurbs(piece, a, b, 1, false));
    for (int i = 0; i <= 100; ++i) {
      const double t = a + (b - a) * i / 100.0;
      // The piece keeps the parameters of the whole curve, so both are evaluated at the same t
      // without a shift.
      EXPECT_LT(At(piece, t).DistanceToPoint(At(*c.curve, t)), kRoadTolerance * size) << t;
    }
  }
}

TEST(CurveSplineDefaults, GetMapOfTheHelixIsItsCircle) {
  TestHelix3D h(2.0, 0.5, 0.0, 5.0);
  MbCube box;
  h.GetGabarit(box);
  const double tol = kRoadTolerance * box.GetDiagonal();
  MbPlacement3D place;
  std::unique_ptr<MbCurve2D> map(h.GetMap(place, Math3D::deviateSag, nullptr));
  ASSERT_NE(map, nullptr);
  for (int i = 0; i <= 50; ++i) {
    double u = map->GetTMin() + (map->GetTMax() - map->GetTMin()) * i / 50.0;
    MbCartPoint q;
    map->PointOn(u, q);
    // Only the distance from the origin is checked, since the flattened helix of radius 2 is a
    // circle there; nothing is assumed about how the map's parameter relates to the helix's.
    EXPECT_NEAR(std::hypot(q.x, q.y), 2.0, tol) << u;
  }
  // The point is used as a pair of parameters: x is the start of the piece and y its end.
  MbCartPoint range(1.0, 3.0);
  std::unique_ptr<MbCurve2D> piece(h.GetMap(place, Math3D::deviateSag, &range));
  ASSERT_NE(piece, nullptr);
  MbCartPoint q;
  piece->GetLimitPoint(1, q);
  // Limit point 1 is the start of the piece, the helix at t = 1, about (1.08, 1.68) in the plane.
  EXPECT_NEAR(q.x, 2.0 * std::cos(1.0), tol);
  EXPECT_NEAR(q.y, 2.0 * std::sin(1.0), tol);
}

TEST(InterpolationParams, TwoDimensionalFormsSynchronizeAndUnwrap) {
  MbLineSegment* seg = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0));
  seg->AddRef();
  MbCurve2D* c = seg;
  SynchronizeParam(seg->GetTMin(), seg->GetTMax(), c);
  EXPECT_EQ(c, seg);
  SynchronizeParam(10.0, 20.0, c);
  ASSERT_NE(c, seg);
  EXPECT_EQ(c->IsA(), mt_ReparamCurve);
  EXPECT_DOUBLE_EQ(c->GetTMin(), 10.0);
  EXPECT_DOUBLE_EQ(c->GetTMax(), 20.0);
  // This hold keeps the wrapper alive while u is moved on to the segment; the wrapper is released
  // first at the end, then the test's own hold on the segment.
  c->AddRef();
  // the reparametrised curve unwraps to the segment; no trimmed curve on the way
  MbCurve2D* u = c;
  double t1 = 0, t2 = 0;
  int sense = 0;
  // False does not mean that nothing changed: u still moves to the segment and the range is mapped
  // back. The result is true only where a trimmed curve was unwrapped.
  EXPECT_FALSE(AddCrvGetBasisCurve(u, t1, t2, sense));
  EXPECT_EQ(u, seg);
  EXPECT_NEAR(t1, seg->GetTMin(), 1e-12);
  EXPECT_NEAR(t2, seg->GetTMax(), 1e-12);
  EXPECT_EQ(sense, 1);
  MbCurve2D* none = nullptr;
  EXPECT_FALSE(AddCrvGetBasisCurve(none, t1, t2, sense));
  c->Release();
  seg->Release();
}

// Reparametrised curves in space, checked against their bases through the linear parameter map,
// closed forms and finite differences.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/expect3d.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/tests/curve/curve_check3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

using curve3d_test::At;
using curve3d_test::ExpectSame;

namespace {

const double kPi = 3.141592653589793;
const double kEps = Math3D::metricEpsilon;

// A parabola over [0, 2] with breaks at 0, 0.5 and 2 (or none to give) whose Scale reports as asked,
// with the factor 2.
class ScaledParabola : public curve3d_test::BreaksAsGiven<TestParabola3D> {
public:
  ScaledParabola(bool scales, bool breaks)
      : BreaksAsGiven({{0.0, 2}, {0.5, 1}, {2.0, 2}}, breaks, 0.5, 0.0, 2.0), scales_(scales) {}
  MbCurve3D* Duplicate() const override { return new ScaledParabola(*this); }
  bool Scale(double, double, double, double& factor) override {
    factor = 2.0;
    return scales_;
  }

private:
  bool scales_;
};

} // namespace

TEST(ReparamCurve3D, RunsTheBasisOverANewRange) {
  TestParabola3D* basis = new TestParabola3D(0.5, 0.0, 2.0);
  MbReparamCurve3D c(*basis, 10.0, 20.0);
  EXPECT_EQ(c.IsA(), gt_ReparamCurve3D);
  EXPECT_EQ(&c.GetBasisCurve(), basis);
  EXPECT_EQ(basis->GetUseCount(), 1);
  EXPECT_EQ(c.GetTMin(), 10.0);
  EXPECT_NEAR(c.GetDt(), 0.2, kEps);
  EXPECT_NEAR(c.GetTMax(), 20.0, kEps);
  double t = 15.0;
  MbCartPoint3D p;
  c.PointOn(t, p);
  EXPECT_EQ(t, 15.0);
  ExpectSame(p, At(*basis, 1.0));
  // Derivatives against central differences in the own parameter.
  for (double s : {10.5, 13.0, 19.0}) {
    const double h = 1e-3;
    MbVector3D d1, d2, d3, n, bn;
    t = s;
    c.FirstDer(t, d1);
    ExpectSame(d1, (At(c, s + h) - At(c, s - h)) / (2 * h), Math3D::metricPrecision);
    t = s;
    c.SecondDer(t, d2);
    ExpectSame(d2, (MbVector3D(At(c, s + h) - At(c, s)) + MbVector3D(At(c, s - h) - At(c, s))) / (h * h),
               Math3D::metricPrecision);
    t = s;
    c.ThirdDer(t, d3);
    EXPECT_EQ(d3.Length(), 0.0);
    MbVector3D e;
    c._FirstDer(s, e);
    ExpectSame(e, d1);
    c._SecondDer(s, e);
    ExpectSame(e, d2);
    // The normal and the curvature do not depend on the parameter.
    t = s;
    c.Normal(t, n);
    double w = c.BasisParameter(s);
    basis->Normal(w, bn);
    ExpectSame(n, bn);
    c._Normal(s, e);
    ExpectSame(e, bn);
    EXPECT_NEAR(c.Curvature(s), basis->Curvature(w), kEps);
  }
  // The basis clamps: t comes back from the corrected basis parameter.
  t = 25.0;
  c.PointOn(t, p);
  EXPECT_NEAR(t, 20.0, kEps);
  ExpectSame(p, At(*basis, 2.0));
  MbVector3D d;
  t = 5.0;
  c.FirstDer(t, d);
  EXPECT_NEAR(t, 10.0, kEps);
  // The unchecked forms run on the basis beyond its range.
  ExpectSame(At(c, 25.0), At(*basis, 3.0));
  // The order of the two parameters does not matter.
  MbReparamCurve3D swapped(*basis, 20.0, 10.0);
  EXPECT_TRUE(swapped.IsSame(c));
  EXPECT_EQ(basis->GetUseCount(), 2);
}

TEST(ReparamCurve3D, DegenerateRangesKeepTheBasisScale) {
  TestParabola3D basis(0.5, 1.0, 3.0);
  for (double t2 : {4.0, 4.0 + 0.5 * Math3D::paramEpsilon, std::numeric_limits<double>::quiet_NaN()}) {
    MbReparamCurve3D c(*basis.Duplicate(), 4.0, t2);
    EXPECT_EQ(c.GetDt(), 1.0) << t2;
    EXPECT_EQ(c.GetTMin(), 4.0);
    EXPECT_NEAR(c.GetTMax(), 6.0, kEps);
  }
}

TEST(ReparamCurve3D, AReparametrisedBasisIsUnwrapped) {
  TestParabola3D* basis = new TestParabola3D(1.0, 0.0, 2.0);
  MbCurve3D* inner = new MbReparamCurve3D(*basis, 0.0, 100.0);
  MbCurve3D* outer = new MbReparamCurve3D(*inner, 5.0, 6.0);
  MbReparamCurve3D& o = static_cast<MbReparamCurve3D&>(*outer);
  EXPECT_EQ(&o.GetBasisCurve(), basis);
  EXPECT_EQ(basis->GetUseCount(), 2);
  EXPECT_EQ(inner->GetUseCount(), 0); // the curve given stays the caller's
  EXPECT_NEAR(o.GetDt(), 2.0, kEps);  // from the basis's own range: exact
  ExpectSame(At(o, 5.5), At(*basis, 1.0));
  delete outer; // the basis stays with inner
  EXPECT_EQ(basis->GetUseCount(), 1);
  delete inner; // and goes with it (LeakSanitizer watches)
}

// An intermediate on the stack is never held, so a curve built on it cannot delete it.
TEST(ReparamCurve3D, TheCallersIntermediateIsNeverHeld) {
  auto* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
  MbReparamCurve3D b2(*seg, 0, 2);
  {
    MbReparamCurve3D r(b2, 10, 20);
    EXPECT_EQ(&r.GetBasisCurve(), seg);
    EXPECT_EQ(seg->GetUseCount(), 2);
    ExpectSame(At(r, 15.0), MbCartPoint3D(5, 0, 0));
  }
  EXPECT_EQ(b2.GetUseCount(), 0);
  EXPECT_EQ(seg->GetUseCount(), 1);
  ExpectSame(At(b2, 1.0), MbCartPoint3D(5, 0, 0));
  // A new intermediate deleted by its owner before the outer curve goes leaves the basis held.
  auto* mid = new MbReparamCurve3D(*seg, 0, 4);
  auto* out = new MbReparamCurve3D(*mid, 1, 2);
  EXPECT_EQ(mid->GetUseCount(), 0);
  EXPECT_EQ(seg->GetUseCount(), 3);
  delete mid;
  ExpectSame(At(*out, 1.5), MbCartPoint3D(5, 0, 0));
  delete out;
  EXPECT_EQ(seg->GetUseCount(), 1);
}

TEST(ReparamCurve3D, ForwardsShapeAndMeasures) {
  TestHelix3D* helix = new TestHelix3D(1.0, 0.5, 0.0, 4.0);
  MbReparamCurve3D c(*helix, -1.0, 1.0);
  EXPECT_EQ(c.GetMetricLength(), helix->GetMetricLength());
  EXPECT_EQ(c.CalculateMetricLength(), helix->CalculateMetricLength());
  EXPECT_EQ(c.GetLengthEvaluation(), helix->GetLengthEvaluation());
  EXPECT_NEAR(c.DistanceToPoint(MbCartPoint3D(0, 0, 1)), helix->DistanceToPoint(MbCartPoint3D(0, 0, 1)),
              kEps);
  MbCube a, b;
  c.GetGabarit(a);
  helix->GetGabarit(b);
  ExpectSame(a.pmax, b.pmax, 0.0);
  MbPolygon3D pc, ph;
  c.CalculatePolygon(0.01, pc);
  helix->CalculatePolygon(0.01, ph);
  EXPECT_EQ(pc.Count(), ph.Count());
  MbCartPoint3D wc, wh;
  c.CalculateWeightCentre(wc);
  helix->CalculateWeightCentre(wh);
  ExpectSame(wc, wh, 0.0);
  EXPECT_EQ(c.IsClosed(), helix->IsClosed());
  EXPECT_EQ(c.IsStraight(), helix->IsStraight());
  EXPECT_EQ(c.IsDegenerate(), helix->IsDegenerate());
  EXPECT_EQ(c.GetCount(), helix->GetCount());
  // Steps in own units.
  EXPECT_NEAR(c.Step(0.0, 0.01), helix->Step(2.0, 0.01) / 2.0, kEps);
  EXPECT_NEAR(c.DeviationStep(0.0, 0.1), helix->DeviationStep(2.0, 0.1) / 2.0, kEps);
  // Shape changes go to the basis.
  c.Move(MbVector3D(0, 0, 3));
  curve3d_test::ExpectXYZ(At(*helix, 0.0), 1.0, 0.0, 3.0);
  c.Inverse();
  ExpectSame(At(c, -1.0), At(*helix, 0.0));
  EXPECT_EQ(c.GetTMin(), -1.0);
  // A piece is the basis's piece, in the basis parameter.
  std::unique_ptr<MbCurve3D> piece(c.Trimmed(-0.5, 0.5, 1));
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(piece->GetTMax() - piece->GetTMin(), 2.0, kEps);
  ExpectSame(piece->GetLimitPoint(1), At(c, -0.5));
}

TEST(ReparamCurve3D, CurvatureDerivativeIsByTheOwnParameter) {
  TestParabola3D* basis = new TestParabola3D(0.7, -2.0, 2.0);
  MbReparamCurve3D c(*basis, 0.0, 1.0); // dt = 4
  for (double s : {0.1, 0.45, 0.8}) {
    const double h = 1e-6;
    double fd = (c.Curvature(s + h) - c.Curvature(s - h)) / (2 * h);
    EXPECT_NEAR(c.CrvtDer(s), fd, Math3D::metricPrecision * std::fabs(fd) + Math3D::metricRegion) << s;
  }
}

TEST(ReparamCurve3D, ScaleKeepsTheOwnRange) {
  for (bool scales : {true, false}) {
    MbReparamCurve3D c(*new ScaledParabola(scales, true), 10.0, 20.0);
    double f = 0.0;
    EXPECT_FALSE(c.Scale(2, 2, 2, f));
    EXPECT_NEAR(c.GetDt(), scales ? 0.4 : 0.2, kEps);
  }
  // A line's Scale scales its parameter: the own range stays and the points follow.
  MbLine3D* line = new MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
  MbReparamCurve3D c(*line, 0.0, 1.0);
  double f = 0.0;
  EXPECT_FALSE(c.Scale(3, 3, 3, f));
  EXPECT_EQ(f, 3.0);
  EXPECT_NEAR(c.GetTMin(), 0.0, kEps);
  EXPECT_NEAR(c.GetTMax(), 1.0, kEps);
  curve3d_test::ExpectXYZ(At(c, 1.0), 3000.0, 0.0, 0.0, Math3D::metricRegion);
}

TEST(ReparamCurve3D, CollectedParametersAreOwnParameters) {
  TestHelix3D* helix = new TestHelix3D(1.0, 0.05, 0.0, 4 * kPi);
  MbReparamCurve3D c(*helix, 0.0, 2.0); // dt = 2 pi
  // The feet of a point on the x axis: angles 0, pi, 2 pi, ... in own parameters 0, 0.5, 1, ...
  const MbCartPoint3D p(3.0, 0.0, 0.0);
  SArray<double> params;
  params.Add(-7.0);
  c.PointProjection(p, params, false);
  ASSERT_GE(params.Count(), 4u);
  EXPECT_EQ(params[0], -7.0);
  for (unsigned i = 1; i < params.Count(); ++i) {
    MbVector3D d;
    c._FirstDer(params[i], d);
    EXPECT_NEAR((At(c, params[i]) - p) * d, 0.0, Math3D::metricRegion) << params[i];
    EXPECT_TRUE(params[i] >= 0.0 && params[i] <= 2.0);
  }
  // A second search over the same array finds nothing new: the feet held are compared in the
  // basis's own parameter.
  const unsigned count = params.Count();
  std::vector<double> before(params.begin(), params.end());
  c.PointProjection(p, params, false);
  EXPECT_EQ(params.Count(), count);
  for (unsigned i = 0; i < count; ++i) EXPECT_EQ(params[i], before[i]);

  // Isoclines: the tangent is orthogonal to y at the angles pi/2 + k pi; the one held already (in
  // own parameters) is not found again.
  SArray<double> iso;
  iso.Add(0.25);
  c.GetIsoclinal(MbVector3D(0, 1, 0), iso);
  ASSERT_EQ(iso.Count(), 4u);
  EXPECT_EQ(iso[0], 0.25);
  EXPECT_NEAR(iso[1], 0.75, Math3D::metricRegion);
  EXPECT_NEAR(iso[2], 1.25, Math3D::metricRegion);
  EXPECT_NEAR(iso[3], 1.75, Math3D::metricRegion);

  // The projection converts back also when the basis reports failure.
  double t = 1.0;
  c.NearPointProjection(MbCartPoint3D(0, 1, 0.05 * kPi / 2), t, false);
  EXPECT_NEAR(t, 0.25, Math3D::metricRegion);
}

TEST(ReparamCurve3D, CrossingsAreOwnParameters) {
  // The segment from (0, 0, 0) to (4, 0, 0) run over [10, 12]; the other crosses it at x = 1.
  MbReparamCurve3D c(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0)), 10.0, 12.0);
  MbLineSegment3D other(MbCartPoint3D(1, -1, 0), MbCartPoint3D(1, 1, 0));
  SArray<double> t1s, t2s;
  t1s.Add(11.9);
  t2s.Add(0.9);
  EXPECT_EQ(c.CurveIntersection(other, t1s, t2s), 2);
  EXPECT_EQ(t1s[0], 11.9);
  EXPECT_NEAR(t1s[1], 10.5, Math3D::metricRegion);
  EXPECT_NEAR(t2s[1], 0.5, Math3D::metricRegion);
  // A second search adds nothing.
  EXPECT_EQ(c.CurveIntersection(other, t1s, t2s), 2);

  // The crossings are ordered by the distance of their points, the pairs held before included.
  MbLineSegment3D skew(MbCartPoint3D(3, -1, 1), MbCartPoint3D(3, 1, 1));
  SArray<double> s1, s2;
  s1.Add(10.2); // the point (0.4, 0, 0), 2.83 from (3, 0.5, 1)
  s2.Add(0.75);
  EXPECT_EQ(c.CurveCrossing(skew, s1, s2), 2);
  EXPECT_NEAR(s1[0], 11.5, Math3D::metricRegion); // distance 1
  EXPECT_NEAR(s2[0], 0.5, Math3D::metricRegion);
  EXPECT_EQ(s1[1], 10.2);
  EXPECT_EQ(s2[1], 0.75);
}

TEST(ReparamCurve3D, BreaksAtOwnParameters) {
  MbReparamCurve3D c(*new ScaledParabola(false, true), 10.0, 14.0); // dt = 0.5
  MbBreakInfo info;
  ASSERT_TRUE(c.GetBreakInfo(info));
  ASSERT_EQ(info.Count(), 3u);
  EXPECT_NEAR(info.Param(0), 10.0, kEps);
  EXPECT_NEAR(info.Param(1), 11.0, kEps);
  EXPECT_NEAR(info.Param(2), 14.0, kEps);
  EXPECT_EQ(info.Kind(1), 1);
  MbReparamCurve3D refused(*new ScaledParabola(false, false), 10.0, 14.0);
  EXPECT_FALSE(refused.GetBreakInfo(info));
  MbReparamCurve3D loop(*new TestHelix3D(1.0, 0.0, 0.0, 2 * kPi, true), 0.0, 1.0);
  ASSERT_TRUE(loop.GetBreakInfo(info));
  EXPECT_TRUE(info.closed);
  EXPECT_NEAR(info.period, 1.0, kEps);
}

TEST(ReparamCurve3D, MapsTheBasisOverTheMappedRange) {
  MbPlacement3D pl;
  MbReparamCurve3D c(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0)), 10.0, 12.0);
  std::unique_ptr<MbCurve2D> whole(c.GetMap(pl, 0.1, nullptr));
  ASSERT_NE(whole, nullptr);
  EXPECT_NEAR(whole->GetLimitPoint(2).x, 4.0, kEps);
  MbCartPoint range(10.5, 11.0);
  std::unique_ptr<MbCurve2D> piece(c.GetMap(pl, 0.1, &range));
  ASSERT_NE(piece, nullptr);
  EXPECT_NEAR(piece->GetLimitPoint(1).x, 1.0, kEps);
  EXPECT_NEAR(piece->GetLimitPoint(2).x, 2.0, kEps);
  EXPECT_EQ(range.x, 10.5); // not corrected: left exactly as given
  // The basis clamps the range; the corrections come back in own parameters.
  MbCartPoint wide(9.0, 13.0);
  std::unique_ptr<MbCurve2D> clamped(c.GetMap(pl, 0.1, &wide));
  ASSERT_NE(clamped, nullptr);
  EXPECT_NEAR(wide.x, 10.0, kEps);
  EXPECT_NEAR(wide.y, 12.0, kEps);
}

TEST(ReparamCurve3D, SameEqualAndBasisReplacement) {
  TestParabola3D par(0.5, 0.0, 2.0);
  MbReparamCurve3D a(*par.Duplicate(), 0.0, 1.0), b(*par.Duplicate(), 0.0, 1.0),
      c(*par.Duplicate(), 3.0, 5.0);
  EXPECT_TRUE(a.IsSame(b));
  EXPECT_FALSE(a.IsSame(c));
  EXPECT_TRUE(a.IsEqual(c));
  EXPECT_FALSE(a.IsEqual(par));
  EXPECT_TRUE(c.SetEqual(a));
  EXPECT_TRUE(c.IsSame(a));
  EXPECT_FALSE(c.SetEqual(MbLine3D()));
  std::unique_ptr<MbReparamCurve3D> dup(a.Duplicate());
  EXPECT_TRUE(dup->IsSame(a));
  EXPECT_NE(&dup->GetBasisCurve(), &a.GetBasisCurve());

  EXPECT_FALSE(a.SetBasisCurve(a));
  TestParabola3D* longer = new TestParabola3D(0.5, 0.0, 4.0);
  EXPECT_TRUE(a.SetBasisCurve(*longer));
  EXPECT_EQ(longer->GetUseCount(), 1);
  EXPECT_NEAR(a.GetTMax(), 2.0, kEps); // the own range follows the new basis
}

TEST(ReparamCurve3D, StreamKeepsTheMappingExactly) {
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 6, 3));
  MbReparamCurve3D a(*seg, 0.1, 0.7), b(*seg, -3.0, 11.0);
  uint32_t error = 0;
  std::vector<TapeBase*> back = stream3d_test::RoundTrip({&a, &b}, &error);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  std::unique_ptr<TapeBase> ra(back[0]), rb(back[1]);
  MbReparamCurve3D* pa = dynamic_cast<MbReparamCurve3D*>(ra.get());
  MbReparamCurve3D* pb = dynamic_cast<MbReparamCurve3D*>(rb.get());
  ASSERT_TRUE(pa != nullptr && pb != nullptr);
  EXPECT_EQ(pa->GetTMin(), a.GetTMin());
  EXPECT_EQ(pa->GetDt(), a.GetDt());
  EXPECT_EQ(pb->GetDt(), b.GetDt());
  EXPECT_EQ(&pa->GetBasisCurve(), &pb->GetBasisCurve());
  EXPECT_EQ(pa->GetBasisCurve().GetUseCount(), 2);
  EXPECT_TRUE(pa->IsSame(a));
}

TEST(ReparamCurve3D, StreamRefusesABadMapping) {
  const MbLineSegment3D seg(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const MbCurve3D* basis;
    double tmin, dt;
    double expectTMin, expectDt;
  };
  const Case cases[] = {{&seg, 0.0, 0.0, 0.0, 1.0},
                        {&seg, 2.0, -1.0, 2.0, 1.0},
                        {&seg, nan, 0.5, 0.0, 0.5},
                        {&seg, 1.0, std::numeric_limits<double>::infinity(), 1.0, 1.0},
                        {nullptr, 1.0, 0.5, 1.0, 0.5}};
  for (const Case& k : cases) {
    writer w;
    w.BeginRecord("MbReparamCurve3D");
    w.writeObjectPointer(k.basis);
    w << k.tmin << k.dt;
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    MbReparamCurve3D* c = dynamic_cast<MbReparamCurve3D*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    EXPECT_EQ(c->GetTMin(), k.expectTMin);
    EXPECT_EQ(c->GetDt(), k.expectDt);
    EXPECT_TRUE(std::isfinite(c->GetTMax()));
    MbCartPoint3D p;
    c->_PointOn(c->GetTMax(), p);
    EXPECT_TRUE(std::isfinite(p.x));
  }
}

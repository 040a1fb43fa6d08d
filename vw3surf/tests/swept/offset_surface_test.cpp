// The offset surface: folding and Init, the range and its correction, evaluation against the
// basis and finite differences, curvatures, the changes of shape, similarity, poles, limits,
// carrier changes, the generic offset of every surface and the bounded surface on an offset.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "testkit/sampling.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/tests/swept/offset_fixture.h"

namespace {

using swept::Held;
using testkit::At;

MbVector3D BasisNormal(const MbSurface& s, double u, double v) {
  MbVector3D n;
  s._Normal(u, v, n);
  return n;
}

// ---- folding, Init, the range ----------------------------------------------------------------

TEST(OffsetSurface, AnOffsetOfAnOffsetFoldsIntoOneWithoutDeltas) {
  MbPlane* plane = swept::SquarePlane();
  Held<MbOffsetSurface> inner(swept::OffsetOf(plane, 3.0));
  inner->SetLimit(-1.0, -0.5, 1.5, 0.5);
  ASSERT_NE(inner->GetDeltaUMin(), 0.0);
  for (bool same : {true, false}) {
    Held<MbOffsetSurface> outer(new MbOffsetSurface(*inner, 2.0, same));
    EXPECT_EQ(outer->GetDistance(), 5.0);
    EXPECT_EQ(outer->GetBasisSurface().IsA(), gt_Plane);
    EXPECT_EQ(&outer->GetBasisSurface() == plane, same);
    for (double d :
         {outer->GetDeltaUMin(), outer->GetDeltaUMax(), outer->GetDeltaVMin(), outer->GetDeltaVMax()})
      EXPECT_EQ(d, 0.0);
    EXPECT_EQ(outer->GetUMin(), -2.0);
    EXPECT_EQ(outer->GetUMax(), 2.0);
    // Offset folds the same way, and so does the generic one.
    std::unique_ptr<MbSurface> again(outer->Offset(-1.0, false));
    ASSERT_EQ(again->IsA(), gt_OffsetSurface);
    EXPECT_EQ(static_cast<MbOffsetSurface&>(*again).GetDistance(), 4.0);
    EXPECT_EQ(again->GetBasisSurface().IsA(), gt_Plane);
    std::unique_ptr<MbSurface> generic(outer->MbSurface::Offset(1.0, false));
    EXPECT_EQ(static_cast<MbOffsetSurface&>(*generic).GetDistance(), 6.0);
    testkit::ExpectPoint(At(*outer, 0.5, 0.25), MbCartPoint3D(0.5, 0.25, 5.0), 1e-14);
  }
  EXPECT_EQ(plane->GetUseCount(), 1); // the inner offset's
}

TEST(OffsetSurface, InitSnapsOnlyTheDeltasBelowTheParameterRegion) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::SquarePlane(), 1.0));
  s->Init(2.0, 1e-7, 3e-7, -1e-7, -3e-7);
  EXPECT_EQ(s->GetDistance(), 2.0);
  EXPECT_EQ(s->GetDeltaUMin(), 0.0);
  EXPECT_EQ(s->GetDeltaUMax(), 3e-7);
  EXPECT_EQ(s->GetDeltaVMin(), 0.0);
  EXPECT_EQ(s->GetDeltaVMax(), -3e-7);
  // SetLimit keeps small deltas as they are.
  s->SetLimit(-2.0 + 1e-7, -1.0, 2.0, 1.0);
  EXPECT_NEAR(s->GetDeltaUMin(), 1e-7, 1e-15);
}

TEST(OffsetSurface, AShorterRangeOfAClosedBasisIsOpenAndClamps) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(), 1.0));
  ASSERT_TRUE(s->IsUClosed());
  double u = -1.0, v = 0.5;
  s->CheckParam(u, v);
  EXPECT_NEAR(u, 2.0 * M_PI - 1.0, 1e-15); // wrapped by the whole period
  s->Init(1.0, 0.0, -1e-3, 0.0, 0.0);
  EXPECT_FALSE(s->IsUClosed());
  u = -1.0;
  s->CheckParam(u, v);
  EXPECT_EQ(u, 0.0);
  u = 7.0;
  s->CheckParam(u, v);
  EXPECT_EQ(u, 2.0 * M_PI - 1e-3);
  v = 3.0;
  s->CheckParam(u, v);
  EXPECT_EQ(v, 1.0);
}

// A basis with the default counts (12 open) over the unit square.
TEST(OffsetSurface, CountsFollowTheShareOfTheBasisSpan) {
  Held<MbOffsetSurface> s(
      new MbOffsetSurface(*new TestParaboloid(0.5, 0.5, 0.0, 0.0, 1.0, 0.0, 1.0), 1.0, true));
  ASSERT_EQ(s->GetBasisSurface().GetUCount(), 12);
  s->Init(1.0, -0.5, 0.0, 0.0, 0.0);
  EXPECT_EQ(s->GetUCount(), 18);
  EXPECT_EQ(s->GetVCount(), 12);
  s->Init(1.0, 0.0, 0.0, 0.1, -0.35);
  EXPECT_EQ(s->GetVCount(), 6); // 12 (1 - 0.45) = 6.6, truncated
  // Products beyond what a lattice takes are taken at its end; a share that is no number gives the
  // basis's.
  s->SetLimit(-1e300, 0.0, 1e300, 1.0);
  EXPECT_EQ(s->GetUCount(), detail::kMaxSampleCount);
  s->SetLimit(std::nan(""), 0.0, 1.0, 1.0);
  EXPECT_EQ(s->GetUCount(), 12);
  // A basis of zero span gives the basis's count whatever the deltas.
  Held<MbOffsetSurface> flat(
      new MbOffsetSurface(*new TestParaboloid(0.5, 0.5, 0.0, 1.0, 1.0, 0.0, 1.0), 1.0, true));
  flat->Init(1.0, -0.5, 0.5, 0.0, 0.0);
  EXPECT_EQ(flat->GetUCount(), 12);
}

// ---- evaluation --------------------------------------------------------------------------------

// Bases whose offsets the evaluation tests walk, with the distances.
struct EvaluationCase {
  const char* name;
  MbSurface* (*make)();
  double distance;
};

MbSurface* MakePlane() { return swept::SquarePlane(); }
MbSurface* MakeCylinder() { return swept::ZCylinder(3.0); }
MbSurface* MakeSpline() { return swept::WavySpline(); }

const EvaluationCase kEvaluationCases[] = {
    {"plane", MakePlane, 1.5},   {"cylinder out", MakeCylinder, 1.25}, {"cylinder in", MakeCylinder, -1.25},
    {"spline", MakeSpline, 0.5}, {"spline below", MakeSpline, -0.3},
};

// Inner parameters of s, kept h clear of its open borders.
std::vector<MbCartPoint> InnerParameters(const MbSurface& s, int n, uint64_t seed) {
  std::vector<MbCartPoint> uv;
  const std::vector<double> r = SplitMixUnits(2 * n, seed);
  const double mu = 0.05 * (s.GetUMax() - s.GetUMin()), mv = 0.05 * (s.GetVMax() - s.GetVMin());
  for (int k = 0; k < n; ++k)
    uv.emplace_back(s.GetUMin() + mu + (s.GetUMax() - s.GetUMin() - 2 * mu) * r[2 * k],
                    s.GetVMin() + mv + (s.GetVMax() - s.GetVMin() - 2 * mv) * r[2 * k + 1]);
  return uv;
}

TEST(OffsetEvaluation, EveryPointLiesAtTheDistanceAlongTheBasisNormal) {
  for (const EvaluationCase& c : kEvaluationCases) {
    SCOPED_TRACE(c.name);
    Held<MbOffsetSurface> s(swept::OffsetOf(c.make(), c.distance));
    const MbSurface& b = s->GetBasisSurface();
    for (const MbCartPoint& uv : InnerParameters(*s, 16, 7)) {
      const MbCartPoint3D p = At(*s, uv.x, uv.y);
      // Projected back onto the basis, the point lands where it came from, |d| away.
      double u = uv.x, v = uv.y;
      ASSERT_TRUE(b.NearPointProjection(p, u, v, false));
      EXPECT_NEAR(p.DistanceToPoint(At(b, u, v)), std::fabs(c.distance), 1e-9);
      testkit::ExpectPoint(p, At(b, uv.x, uv.y) + BasisNormal(b, uv.x, uv.y) * c.distance, 1e-13);
      testkit::ExpectVector(BasisNormal(*s, uv.x, uv.y), BasisNormal(b, uv.x, uv.y), 0.0);
    }
  }
}

// The first derivatives and the mixed one against central differences of the point and of the
// first derivatives; the others are the basis's own (without a distance term), and the normal's
// derivatives are the basis's.
TEST(OffsetEvaluation, FirstAndMixedDerivativesAgainstDifferencesTheRestFromTheBasis) {
  using namespace testkit::detail;
  for (const EvaluationCase& c : kEvaluationCases) {
    SCOPED_TRACE(c.name);
    Held<MbOffsetSurface> s(swept::OffsetOf(c.make(), c.distance));
    const MbSurface& b = s->GetBasisSurface();
    const double h = Math3D::constParamRegion;
    for (const MbCartPoint& uv : InnerParameters(*s, 12, 11)) {
      for (const SurfaceRelation& r : kSurfaceRelations) {
        if (r.k != sdU && r.k != sdV && r.k != sdUV) continue;
        const double du = r.byU ? h : 0.0, dv = r.byU ? 0.0 : h;
        for (bool extending : {true, false}) {
          const MbVector3D fd = (SurfaceDerivativeOf(*s, r.of, uv.x + du, uv.y + dv, extending) -
                                 SurfaceDerivativeOf(*s, r.of, uv.x - du, uv.y - dv, extending)) /
                                (2.0 * h);
          ExpectNearVector(SurfaceDerivativeOf(*s, r.k, uv.x, uv.y, extending), fd, Math3D::approxEpsilon,
                           SurfaceDerivativeName(r.k));
        }
      }
      for (int k : {sdUU, sdVV, sdUUU, sdUUV, sdUVV, sdVVV})
        testkit::ExpectVector(SurfaceDerivativeOf(*s, k, uv.x, uv.y, true),
                              SurfaceDerivativeOf(b, k, uv.x, uv.y, true), 0.0);
      testkit::ExpectNormalDerivatives(*s, uv.x, uv.y);
    }
    testkit::ExpectFormsAgree(*s);
  }
  // A plane's normal is constant: every relation of the harness holds.
  Held<MbOffsetSurface> plane(swept::OffsetOf(swept::SquarePlane(), 2.0));
  testkit::ExpectExtendingDerivatives(*plane, 0.3, -0.4);
  testkit::ExpectCorrectingDerivatives(*plane, 0.3, -0.4);
}

// The mixed second derivative of the basis normal against the central difference of _Normal in
// both parameters.
TEST(OffsetEvaluation, MixedNormalDerivativeAgainstDifferencesOfTheBasisNormal) {
  for (MbSurface* (*make)() : {MakeCylinder, MakeSpline}) {
    Held<MbOffsetSurface> s(swept::OffsetOf(make(), 0.5));
    const MbSurface& b = s->GetBasisSurface();
    const double h = 1e-4;
    for (const MbCartPoint& uv : InnerParameters(*s, 20, 3)) {
      const double u = uv.x, v = uv.y;
      const MbVector3D fd = (BasisNormal(b, u + h, v + h) - BasisNormal(b, u + h, v - h) -
                             BasisNormal(b, u - h, v + h) + BasisNormal(b, u - h, v - h)) /
                            (4.0 * h * h);
      MbVector3D buv, nuv;
      b._DeriveUV(u, v, buv);
      s->_NormalUV(u, v, buv, nuv);
      testkit::detail::ExpectNearVector(nuv, fd, 1e-5 * std::max(1.0, nuv.Length()), "Nuv");
    }
  }
}

TEST(OffsetEvaluation, ADegenerateBasisNormalGivesAZeroMixedDerivative) {
  // The apex of a cone cap: Pu and Pv both vanish there.
  Held<MbOffsetSurface> s(
      new MbOffsetSurface(*new TestConeCap(1.0, 2, 0.0, 2.0 * M_PI, 1.0, true), 0.5, true));
  MbVector3D nuv(1, 1, 1);
  s->_NormalUV(0.3, 0.0, MbVector3D(0, 0, 0), nuv);
  testkit::ExpectVector(nuv, 0, 0, 0, 0.0);
}

TEST(OffsetEvaluation, ACylindersOffsetScalesTheFirstDerivativeOnly) {
  for (double d : {2.0, -2.0}) {
    Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(10.0), d));
    const MbSurface& b = s->GetBasisSurface();
    const double u = 0.7, v = 0.3;
    MbVector3D su, bu, suu, buu;
    s->_DeriveU(u, v, su);
    b._DeriveU(u, v, bu);
    s->_DeriveUU(u, v, suu);
    b._DeriveUU(u, v, buu);
    testkit::ExpectVector(su, bu * ((10.0 + d) / 10.0), 1e-12);
    testkit::ExpectVector(suu, buu, 0.0);
  }
}

// ---- the answers taken from the basis or left to the defaults ----------------------------------

TEST(OffsetSurface, BreakInformationIsNoneStepsAndTesselationAreTheBasiss) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(3.0), 1.0));
  const MbSurface& b = s->GetBasisSurface();
  MbBreakInfo info;
  info.Add(0.25, 2);
  info.closed = true;
  info.period = 3.0;
  EXPECT_FALSE(s->GetBreakInfoU(info));
  EXPECT_FALSE(s->GetBreakInfoV(info));
  ASSERT_EQ(info.Count(), 1u);
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, 3.0);
  EXPECT_EQ(s->StepU(0.3, 0.4, 0.01), b.StepU(0.3, 0.4, 0.01));
  EXPECT_EQ(s->StepV(0.3, 0.4, 0.01), b.StepV(0.3, 0.4, 0.01));
  EXPECT_EQ(s->DeviationStepU(0.3, 0.4, 0.1), b.DeviationStepU(0.3, 0.4, 0.1));
  EXPECT_EQ(s->DeviationStepV(0.3, 0.4, 0.1), b.DeviationStepV(0.3, 0.4, 0.1));
  SArray<double> us, vs, bus, bvs;
  s->GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, us, vs);
  b.GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1.0, bus, bvs);
  EXPECT_EQ(us.Count(), bus.Count());
  EXPECT_EQ(vs.Count(), bvs.Count());
  EXPECT_EQ(s->IsPlanar(), b.IsPlanar());
  Held<MbOffsetSurface> plane(swept::OffsetOf(swept::SquarePlane(), 1.0));
  EXPECT_TRUE(plane->IsPlanar());
  MbAxis3D axis;
  EXPECT_EQ(s->GetCylinderAxis(axis), b.GetCylinderAxis(axis));
}

// A basis without a span (an empty spline surface, as a damaged record leaves it) gives no steps
// for the deltas beyond it: the offset walks its own span in one step.
TEST(OffsetSurface, ABasisWithoutASpanStepsOverTheWholeRange) {
  Held<MbOffsetSurface> s(swept::OffsetOf(new MbSplineSurface(), 0.3));
  s->SetLimit(-0.2, 0.1, 0.1, -0.1);
  ASSERT_GT(s->GetUMax() - s->GetUMin(), 0.29);
  EXPECT_EQ(s->StepU(0.0, 0.0, 0.01), s->GetUMax() - s->GetUMin());
  EXPECT_EQ(s->StepV(0.0, 0.0, 0.01), s->GetVMax() - s->GetVMin());
  EXPECT_EQ(s->DeviationStepU(0.0, 0.0, 0.1), s->GetUMax() - s->GetUMin());
  EXPECT_EQ(s->DeviationStepV(0.0, 0.0, 0.1), s->GetVMax() - s->GetVMin());
  MbPolygon3D polygon;
  s->CalculatePolygon(s->GetUMin(), s->GetUMax(), 0.0, 0, 0.01, polygon);
  EXPECT_LE(polygon.Count(), 2u);
}

// The conversion of a cylinder's offset follows it closely, after the range check on the basis's
// stored limits.
TEST(OffsetSurface, NurbsIsTheGenericConversionOfTheOffset) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(3.0), 1.0));
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  ASSERT_NE(n, nullptr);
  for (double u : {0.0, 1.0, 3.0})
    for (double v : {0.0, 0.5, 1.0}) {
      double a = u, b = v;
      MbCartPoint3D p;
      s->PointOn(a, b, p);
      // The generic form interpolates on its grid and follows the iso-lines closely between.
      EXPECT_NEAR(std::hypot(At(*n, u, v).x, At(*n, u, v).y), 4.0, 1e-3) << u << " " << v;
      EXPECT_NEAR(At(*n, u, v).z, p.z, 1e-9);
    }
  // An open direction refuses a range shorter than the parameter region; a closed one lengthens it
  // by a period.
  EXPECT_EQ(s->Nurbs(0.0, 1.0, 0.5, 0.5, false), nullptr);
  std::unique_ptr<MbSplineSurface> wrapped(s->Nurbs(1.0, 1.0, 0.0, 1.0, false));
  EXPECT_NE(wrapped, nullptr);
}

// ---- curvatures ------------------------------------------------------------------------------

TEST(OffsetCurvature, TheRadiusOfACylinderMovesByTheDistance) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(10.0), 2.0));
  // The normal points away from the axis.
  MbCartPoint3D p = At(s->GetBasisSurface(), 0.4, 0.5);
  EXPECT_GT(BasisNormal(s->GetBasisSurface(), 0.4, 0.5) * MbVector3D(p.x, p.y, 0.0), 0.0);
  EXPECT_NEAR(s->CurvatureU(0.4, 0.5), 1.0 / 12.0, 1e-14);
  s->Init(-2.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_NEAR(s->CurvatureU(0.4, 0.5), 1.0 / 8.0, 1e-14);
  s->Init(-10.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(s->CurvatureU(0.4, 0.5), 1.0 / Math3D::lengthEpsilon);
  // Straight along v: the basis's 0; and no distance, the basis's value.
  EXPECT_EQ(s->CurvatureV(0.4, 0.5), s->GetBasisSurface().CurvatureV(0.4, 0.5));
  s->Init(0.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(s->CurvatureU(0.4, 0.5), s->GetBasisSurface().CurvatureU(0.4, 0.5));
  // Bent away from the normal: a left-handed cylinder's normal points to the axis.
  Held<MbOffsetSurface> inward(new MbOffsetSurface(
      *new MbCylinderSurface(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1), 10.0, true), 2.0, true));
  ASSERT_LT(BasisNormal(inward->GetBasisSurface(), 0.4, 0.5) * MbVector3D(std::cos(0.4), std::sin(0.4), 0),
            0.0);
  EXPECT_NEAR(inward->CurvatureU(0.4, 0.5), 1.0 / 8.0, 1e-14);
}

// ---- changes of shape ------------------------------------------------------------------------

TEST(OffsetSurface, AMirrorNegatesTheDistanceAndAScaleMultipliesIt) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::WavySpline(), 0.5));
  const MbCartPoint3D before = At(*s, 0.3, 0.6);
  MbMatrix3D mirror;
  mirror.El(0, 0) = -1.0;
  s->Transform(mirror);
  EXPECT_EQ(s->GetDistance(), -0.5);
  testkit::ExpectPoint(At(*s, 0.3, 0.6), MbCartPoint3D(-before.x, before.y, before.z), 1e-12);
  MbMatrix3D scale;
  for (int i = 0; i < 3; ++i) scale.El(i, i) = 2.0;
  s->Transform(scale);
  EXPECT_EQ(s->GetDistance(), -1.0);
  testkit::ExpectPoint(At(*s, 0.3, 0.6), MbCartPoint3D(-2 * before.x, 2 * before.y, 2 * before.z), 1e-12);
  // Within TransformLength's tolerance of 1 the distance stays.
  MbMatrix3D almost;
  for (int i = 0; i < 3; ++i) almost.El(i, i) = 1.0 + 1e-8;
  s->Transform(almost);
  EXPECT_EQ(s->GetDistance(), -1.0);
}

TEST(OffsetSurface, ScaleChangesTheDistanceOnlyAndEmptiesTheBox) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(3.0), 1.0));
  MbCube box;
  s->AddYourGabaritTo(box);
  ASSERT_FALSE(s->gabarit.IsEmpty());
  const MbCartPoint3D basisPoint = At(s->GetBasisSurface(), 0.5, 0.5);
  double ru = 7.0, rv = 8.0;
  EXPECT_FALSE(s->Scale(2.0, 2.0, 2.0, ru, rv));
  EXPECT_EQ(ru, 7.0);
  EXPECT_EQ(rv, 8.0);
  EXPECT_EQ(s->GetDistance(), 2.0);
  testkit::ExpectPoint(At(s->GetBasisSurface(), 0.5, 0.5), basisPoint, 0.0);
  // The box stood for the distance 1: it goes.
  EXPECT_TRUE(s->gabarit.IsEmpty());
  MbCube again;
  s->AddYourGabaritTo(again);
  EXPECT_NEAR(again.pmax.x, 5.0, 1e-9);
}

TEST(OffsetSurface, ABasisHeldItselfChangesForAllItsHolders) {
  MbCylinderSurface* c = swept::ZCylinder(2.0);
  Held<MbCylinderSurface> holder(c);
  Held<MbOffsetSurface> shared(new MbOffsetSurface(*c, 1.0, true));
  Held<MbOffsetSurface> own(new MbOffsetSurface(*c, 1.0, false));
  EXPECT_EQ(&shared->GetBasisSurface(), c);
  EXPECT_NE(&own->GetBasisSurface(), c);
  EXPECT_EQ(c->GetUseCount(), 2);
  shared->Move(MbVector3D(0, 0, 5));
  testkit::ExpectPoint(At(*c, 0.0, 0.0), MbCartPoint3D(2, 0, 5), 1e-12);
  testkit::ExpectPoint(At(*own, 0.0, 0.0), MbCartPoint3D(3, 0, 0), 1e-12);
  testkit::ExpectPoint(At(*shared, 0.0, 0.0), MbCartPoint3D(3, 0, 5), 1e-12);
  // A copy holds a duplicate.
  std::unique_ptr<MbOffsetSurface> copy(shared->Duplicate());
  EXPECT_NE(&copy->GetBasisSurface(), c);
  EXPECT_TRUE(copy->IsSame(*shared));
  EXPECT_TRUE(copy->IsEqual(*own));
  EXPECT_FALSE(copy->IsSame(*own)); // moved apart
  EXPECT_TRUE(own->SetEqual(*shared));
  EXPECT_TRUE(own->IsSame(*shared));
  Held<MbPlane> plane(swept::SquarePlane());
  EXPECT_FALSE(own->SetEqual(*plane));
}

// ---- similarity ------------------------------------------------------------------------------

// Two planes on the same place, one right-handed and one left-handed (its normal turned over):
// offsets at 1 and -1 are the same plane.
TEST(OffsetSimilarity, OppositeDistancesAreSimilarOnlyWithALeftHandedMatrix) {
  MbPlacement3D right;
  MbPlacement3D left(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, -1), MbVector3D(1, 0, 0), false);
  Held<MbOffsetSurface> a(new MbOffsetSurface(*new MbPlane(right), 1.0, true));
  Held<MbOffsetSurface> b(new MbOffsetSurface(*new MbPlane(left), -1.0, true));
  Held<MbOffsetSurface> c(new MbOffsetSurface(*new MbPlane(right), -1.0, true));
  Held<MbOffsetSurface> d(new MbOffsetSurface(*new MbPlane(right), 1.0, true));
  MbMatrix m;
  ASSERT_TRUE(a->GetBasisSurface().GetMatrixToSurface(b->GetBasisSurface(), m));
  ASSERT_TRUE(m.IsLeft());
  EXPECT_TRUE(a->IsSimilarToSurface(*b));
  EXPECT_TRUE(a->GetMatrixToSurface(*b, m));
  EXPECT_TRUE(m.IsLeft());
  // Opposite distances on bases whose matrix is right-handed: not similar.
  EXPECT_FALSE(a->IsSimilarToSurface(*c));
  EXPECT_FALSE(a->GetMatrixToSurface(*c, m));
  // The same distance on similar bases.
  EXPECT_TRUE(a->IsSimilarToSurface(*d));
  EXPECT_TRUE(a->GetMatrixToSurface(*d, m));
  // Another distance altogether.
  Held<MbOffsetSurface> far(new MbOffsetSurface(*new MbPlane(right), 2.0, true));
  EXPECT_FALSE(a->IsSimilarToSurface(*far));
  // An offset by nothing is similar to a surface of its basis's kind; any other distance is not.
  Held<MbPlane> plane(new MbPlane(right));
  Held<MbOffsetSurface> zero(new MbOffsetSurface(*new MbPlane(right), 0.0, true));
  EXPECT_TRUE(zero->IsSimilarToSurface(*plane));
  EXPECT_TRUE(zero->GetMatrixToSurface(*plane, m));
  EXPECT_FALSE(a->IsSimilarToSurface(*plane));
  Held<MbCylinderSurface> cylinder(swept::ZCylinder());
  EXPECT_FALSE(zero->IsSimilarToSurface(*cylinder));
}

// ---- poles -----------------------------------------------------------------------------------

TEST(OffsetPoles, AnOffsetRevolutionReachingTheAxisHasPoles) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::TubeRevolution(), 5.0));
  EXPECT_TRUE(s->GetPoleUMin());
  EXPECT_TRUE(s->GetPoleUMax());
  EXPECT_TRUE(s->IsPole(0.4, 123.0));
  EXPECT_FALSE(s->GetPoleVMin());
  EXPECT_FALSE(s->GetPoleVMax());
  // The offset point there is on the axis indeed.
  const MbCartPoint3D p = At(*s, 0.4, 1.0);
  EXPECT_NEAR(std::hypot(p.x, p.y), 0.0, 1e-12);
  s->Init(3.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_FALSE(s->GetPoleUMin());
  EXPECT_FALSE(s->GetPoleUMax());
  // Where the form curve touches the axis there is no pole.
  Held<MbOffsetSurface> cone(swept::OffsetOf(swept::ConeRevolution(), 0.5));
  EXPECT_FALSE(cone->IsPole(0.0, 0.0));
  // Any other basis has none.
  Held<MbOffsetSurface> cylinder(swept::OffsetOf(swept::ZCylinder(5.0), -5.0));
  EXPECT_FALSE(cylinder->GetPoleUMin());
  EXPECT_FALSE(cylinder->GetPoleUMax());
  EXPECT_FALSE(cylinder->IsPole(0.0, 0.0));
}

// ---- limits ----------------------------------------------------------------------------------

TEST(OffsetLimits, SetLimitWiderThanAClosedBasisTakesOnePeriod) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(), 1.0));
  s->SetLimit(7.0, 0.2, -1.0, 0.8);
  EXPECT_TRUE(s->IsUClosed());
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), 2.0 * M_PI);
  EXPECT_EQ(s->GetVMin(), 0.2);
  EXPECT_EQ(s->GetVMax(), 0.8);
  s->SetLimit(1.0, 0.0, 2.0, 1.0);
  EXPECT_FALSE(s->IsUClosed());
  EXPECT_EQ(s->GetUMin(), 1.0);
  EXPECT_EQ(s->GetUMax(), 2.0);
  // Widened again past the period: closed over the basis's range.
  s->IncludePoint(-6.0, 0.5);
  EXPECT_TRUE(s->IsUClosed());
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), 2.0 * M_PI);
}

TEST(OffsetLimits, IncludePointInsideChangesNothingOutsideWidens) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::SquarePlane(), 1.0));
  MbCube box;
  s->AddYourGabaritTo(box);
  const uint64_t changes = s->gabarit.Changes();
  s->IncludePoint(0.5, 0.5);
  EXPECT_EQ(s->gabarit.Changes(), changes);
  EXPECT_FALSE(s->gabarit.IsEmpty());
  s->IncludePoint(std::nan(""), 0.5);
  EXPECT_FALSE(s->gabarit.IsEmpty());
  s->IncludePoint(3.0, -4.0);
  EXPECT_TRUE(s->gabarit.IsEmpty());
  EXPECT_EQ(s->GetUMax(), 3.0);
  EXPECT_EQ(s->GetVMin(), -4.0);
  EXPECT_EQ(s->GetUMin(), -2.0);
  EXPECT_EQ(s->GetVMax(), 1.0);
  EXPECT_FALSE(s->IsUClosed());
}

// ---- carrier changes ----------------------------------------------------------------------------

// A surface that names another as its carrier, as a blend names its supports.
class CarriedParaboloid : public TestParaboloid {
public:
  explicit CarriedParaboloid(MbSurface* carrier)
      : TestParaboloid(0.1, 0.1, 0.0, -1.0, 1.0, -1.0, 1.0), carrier_(carrier) {}
  CarriedParaboloid* Duplicate() const override { return new CarriedParaboloid(*this); }
  void AddCarriers(PArray<MbSurface>& list) override {
    if (carrier_ != nullptr) list.Add(carrier_);
  }

private:
  MbSurface* carrier_;
};

TEST(OffsetCarriers, TheBasisIsReplacedOrTheChangePassedOn) {
  MbPlane* plane = swept::SquarePlane();
  Held<MbOffsetSurface> s(swept::OffsetOf(plane, 1.0));
  Held<MbCylinderSurface> cylinder(swept::ZCylinder(2.0));
  MbCube box;
  s->AddYourGabaritTo(box);
  s->ChangeCarrier(*plane, *cylinder);
  EXPECT_EQ(&s->GetBasisSurface(), cylinder.obj);
  EXPECT_EQ(cylinder->GetUseCount(), 2);
  EXPECT_TRUE(s->gabarit.IsEmpty());
  EXPECT_EQ(s->GetUMin(), -2.0); // the limits stay
  EXPECT_EQ(s->GetDistance(), 1.0);
  // Borne: a left-handed matrix turns the side.
  Held<MbPlane> other(swept::SquarePlane());
  MbMatrix flip;
  flip.El(1, 1) = -1.0;
  EXPECT_TRUE(s->ChangeCarrierBorne(*cylinder, *other, flip));
  EXPECT_EQ(&s->GetBasisSurface(), other.obj);
  EXPECT_EQ(s->GetDistance(), -1.0);
  EXPECT_EQ(cylinder->GetUseCount(), 1);
  // A stranger is passed on to the basis, which answers nothing.
  Held<MbPlane> stranger(swept::SquarePlane());
  MbMatrix id;
  EXPECT_FALSE(s->ChangeCarrierBorne(*stranger, *cylinder, id));
  EXPECT_EQ(&s->GetBasisSurface(), other.obj);
  // A bounded surface hands over its own basis.
  Held<MbCurveBoundedSurface> bounded(new MbCurveBoundedSurface(*cylinder));
  s->ChangeCarrier(*other, *bounded);
  EXPECT_EQ(&s->GetBasisSurface(), cylinder.obj);
}

TEST(OffsetCarriers, AReplacementStandingOnThisOffsetIsRefused) {
  MbPlane* plane = swept::SquarePlane();
  Held<MbOffsetSurface> s(swept::OffsetOf(plane, 1.0));
  // This offset itself, a bounded surface on it, an offset of that, a surface naming it as its
  // carrier, and one naming such a one.
  Held<MbCurveBoundedSurface> bounded(new MbCurveBoundedSurface(*s));
  Held<MbOffsetSurface> outer(new MbOffsetSurface(*bounded, 0.5, true));
  Held<CarriedParaboloid> blend(new CarriedParaboloid(s.obj));
  Held<CarriedParaboloid> blendOfBlend(new CarriedParaboloid(outer.obj));
  MbSurface* cycles[] = {s.obj, bounded.obj, outer.obj, blend.obj, blendOfBlend.obj};
  MbMatrix id;
  for (MbSurface* r : cycles) {
    s->ChangeCarrier(*plane, *r);
    EXPECT_EQ(&s->GetBasisSurface(), plane);
    EXPECT_FALSE(s->ChangeCarrierBorne(*plane, *r, id));
    EXPECT_EQ(&s->GetBasisSurface(), plane);
    EXPECT_EQ(s->GetDistance(), 1.0);
  }
  // The basis itself is no change either.
  Held<MbCurveBoundedSurface> onPlane(new MbCurveBoundedSurface(*plane));
  EXPECT_FALSE(s->ChangeCarrierBorne(*plane, *onPlane, id));
  // Evaluation still ends.
  testkit::ExpectPoint(At(*outer, 0.0, 0.0), MbCartPoint3D(0, 0, 1.5), 1e-14);
  // A surface naming some other carrier is taken.
  Held<MbPlane> elsewhere(swept::SquarePlane());
  Held<CarriedParaboloid> unrelated(new CarriedParaboloid(elsewhere.obj));
  s->ChangeCarrier(*plane, *unrelated);
  EXPECT_EQ(&s->GetBasisSurface(), unrelated.obj);
}

// ---- the generic offset and the offsets that fall back to it ----------------------------------

TEST(GenericOffset, EveryTestSurfaceMakesAnOffsetThatHoldsIt) {
  MbSurface* (*makes[])() = {
      []() -> MbSurface* { return new TestParaboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0); },
      []() -> MbSurface* { return new TestTube(2.0, 0.5, 0.1, -1.0, 1.0); },
      []() -> MbSurface* { return new TestConeCap(1.0, 1, 0.0, 2.0 * M_PI, 1.0, true); },
  };
  for (auto make : makes) {
    for (bool same : {true, false}) {
      MbSurface* s = make();
      ASSERT_EQ(s->GetUseCount(), 0);
      MbSurface* off = s->Offset(0.75, same);
      ASSERT_NE(off, nullptr);
      EXPECT_EQ(off->IsA(), gt_OffsetSurface);
      EXPECT_EQ(off->GetUseCount(), 0);
      EXPECT_EQ(&off->GetBasisSurface() == s, same);
      EXPECT_EQ(s->GetUseCount(), same ? 1 : 0);
      EXPECT_TRUE(off->GetBasisSurface().IsSame(*s));
      const double u = 0.5 * (s->GetUMin() + s->GetUMax()), v = 0.5 * (s->GetVMin() + s->GetVMax());
      testkit::ExpectPoint(At(*off, u, v), At(*s, u, v) + BasisNormal(*s, u, v) * 0.75, 1e-13);
      if (!same) delete s; // the caller's still
      delete off;          // frees a surface held itself
    }
  }
}

TEST(GenericOffset, ASplitProfileOffsetsByTheOffsetSurface) {
  MbPolyline* poly = new MbPolyline(
      testkit::Points({MbCartPoint(0, 0), MbCartPoint(2, 0), MbCartPoint(2, 1), MbCartPoint(3, 2)}), false);
  Held<MbExtrusionSurface> s(
      new MbExtrusionSurface(*new MbPlaneCurve(MbPlacement3D(), *poly, true), MbVector3D(0, 0, 2), true));
  std::unique_ptr<MbSurface> off(s->Offset(0.25, false));
  ASSERT_NE(off, nullptr);
  ASSERT_EQ(off->IsA(), gt_OffsetSurface);
  EXPECT_EQ(static_cast<MbOffsetSurface&>(*off).GetDistance(), 0.25);
  EXPECT_TRUE(off->GetBasisSurface().IsSame(*s));
  for (double u : {0.5, 1.5, 2.5})
    testkit::ExpectPoint(At(*off, u, 0.5), At(*s, u, 0.5) + BasisNormal(*s, u, 0.5) * 0.25, 1e-13);
  // The revolution whose circle the offset shrinks to nothing.
  Held<MbRevolutionSurface> r(new MbRevolutionSurface(
      *testkit::PlaneCircle(
          MbPlacement3D(MbCartPoint3D(4, 0, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false), 1.5),
      MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.0, true));
  std::unique_ptr<MbSurface> shrunk(r->Offset(1.5, false));
  ASSERT_NE(shrunk, nullptr);
  if (shrunk->IsA() == gt_OffsetSurface) {
    EXPECT_EQ(static_cast<MbOffsetSurface&>(*shrunk).GetDistance(), 1.5);
  }
}

// ---- a bounded surface on an offset ------------------------------------------------------------

TEST(BoundedOnOffset, SimilarityMatrixAndLimits) {
  MbPlacement3D right;
  MbPlacement3D left(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, -1), MbVector3D(1, 0, 0), false);
  Held<MbOffsetSurface> a(new MbOffsetSurface(*new MbPlane(right), 1.0, true));
  Held<MbOffsetSurface> b(new MbOffsetSurface(*new MbPlane(left), -1.0, true));
  Held<MbPlane> plane(new MbPlane(right));
  Held<MbOffsetSurface> zero(new MbOffsetSurface(*new MbPlane(right), 0.0, true));
  // The limits of a bounded surface reach its offset basis through IncludePoint.
  Held<MbCurveBoundedSurface> onA(new MbCurveBoundedSurface(*a, -1.0, 2.0, -3.0, 4.0));
  onA->Refresh(); // recomputes the limits and pushes them to the basis
  EXPECT_LE(a->GetUMin(), onA->GetUMin());
  EXPECT_GE(a->GetUMax(), onA->GetUMax());
  EXPECT_LE(a->GetVMin(), onA->GetVMin());
  EXPECT_GE(a->GetVMax(), onA->GetVMax());
  // Similar to the other offset through the offset's own rule, both ways round.
  EXPECT_TRUE(onA->IsSimilarToSurface(*b));
  EXPECT_TRUE(b->IsSimilarToSurface(*onA));
  MbMatrix m;
  EXPECT_TRUE(onA->GetMatrixToSurface(*b, m));
  EXPECT_TRUE(m.IsLeft());
  // A bounded plane against an offset by nothing: the offset answers, inverted.
  Held<MbCurveBoundedSurface> onPlane(new MbCurveBoundedSurface(*plane, -1.0, 1.0, -1.0, 1.0));
  EXPECT_TRUE(onPlane->IsSimilarToSurface(*zero));
  MbMatrix back;
  EXPECT_TRUE(onPlane->GetMatrixToSurface(*zero, back));
  EXPECT_FALSE(onPlane->IsSimilarToSurface(*a));
  // The bounded surface's offset offsets the basis: one offset at the summed distance.
  std::unique_ptr<MbSurface> moved(onA->Offset(0.5, false));
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(moved->IsA(), gt_CurveBoundedSurface);
  ASSERT_EQ(moved->GetSurface().IsA(), gt_OffsetSurface);
  EXPECT_EQ(static_cast<const MbOffsetSurface&>(moved->GetSurface()).GetDistance(), 1.5);
  EXPECT_EQ(moved->GetUMin(), onA->GetUMin());
  EXPECT_EQ(moved->GetVMax(), onA->GetVMax());
}

} // namespace

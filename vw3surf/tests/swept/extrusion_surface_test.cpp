// The extrusion surface: construction and the held form curve, evaluation against the formula and
// against differences, parameter correction, the box and what changes it, iso-curves, the spline
// form, the planar offset, planarity by the corners and the break information.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "testkit/sampling.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace {

using swept::Held;

// Turns the output-argument form into a returned point, so that curve points can stand inside
// expressions. The parameter is passed by value and no correction of it is reported back.
MbCartPoint3D CurvePoint(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// ---- construction and the held curve --------------------------------------------------------

TEST(ExtrusionSurface, HoldsTheGivenCurveOrItsOwnDuplicate) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  {
    // With true as the last argument the surface holds the caller's curve itself, so the count is
    // 2: Held and the surface.
    MbExtrusionSurface shared(*seg, MbVector3D(0, 0, 2), true);
    EXPECT_EQ(&shared.GetCurve(), seg.obj);
    EXPECT_EQ(seg->GetUseCount(), 2);
    // A copy never shares the curve.
    std::unique_ptr<MbExtrusionSurface> copy(shared.Duplicate());
    EXPECT_NE(&copy->GetCurve(), seg.obj);
    EXPECT_EQ(seg->GetUseCount(), 2);
    EXPECT_TRUE(copy->IsSame(shared));
    // A curve held with same true changes for all its holders.
    shared.Move(MbVector3D(0, 1, 0));
    // The move went through the surface to the shared segment, so its start has gone from (0, 0,
    // 0) to (0, 1, 0) for the caller as well.
    testkit::ExpectPoint(CurvePoint(*seg, 0.0), 0.0, 1.0, 0.0);
  }
  // The block has ended and the surface in it has given up its hold; Held is the one holder left.
  EXPECT_EQ(seg->GetUseCount(), 1);
  // With false the surface makes and holds a duplicate, which leaves the caller's count untouched.
  MbExtrusionSurface own(*seg, MbVector3D(0, 0, 2), false);
  EXPECT_NE(&own.GetCurve(), seg.obj);
  EXPECT_EQ(own.GetCurve().GetUseCount(), 1);
  EXPECT_EQ(seg->GetUseCount(), 1);
}

TEST(ExtrusionSurface, LimitsComeFromTheCurveAndVSpansOne) {
  Held<MbExtrusionSurface> circle(swept::CircleExtrusion());
  EXPECT_EQ(circle->IsA(), gt_ExtrusionSurface);
  EXPECT_EQ(circle->GetUMin(), 0.0);
  // Compared exactly, because the limits are handed on from the curve without arithmetic.
  EXPECT_EQ(circle->GetUMax(), Math::PI2);
  EXPECT_TRUE(circle->IsUClosed());
  EXPECT_EQ(circle->GetUPeriod(), Math::PI2);
  EXPECT_EQ(circle->GetVMin(), 0.0);
  EXPECT_EQ(circle->GetVMax(), 1.0);
  EXPECT_FALSE(circle->IsVClosed());
  EXPECT_DOUBLE_EQ(circle->GetDistance(), 3.0);
  Held<MbExtrusionSurface> arc(swept::ArcExtrusion());
  EXPECT_FALSE(arc->IsUClosed());
  // An open direction reports a period of zero.
  EXPECT_EQ(arc->GetUPeriod(), 0.0);
}

TEST(ExtrusionSurface, ZeroVectorGivesZeroDirectionAndStaysSameAsItsCopy) {
  // No Held is needed: the surface below takes the segment itself and is its holder to the end of
  // the test.
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
  MbExtrusionSurface s(*seg, MbVector3D(0, 0, 0), true);
  EXPECT_EQ(s.GetDistance(), 0.0);
  testkit::ExpectVector(s.GetDirection(), 0, 0, 0, 0.0);
  double u = 0.5, v = 0.5;
  // The derivative along v is the whole extrusion vector, direction times distance, and so is zero
  // here.
  testkit::ExpectVector(s.DeriveV(u, v), 0, 0, 0, 0.0);
  // The lengths must differ by at most 1e-10 of the distance: 0 against 0 is no difference.
  std::unique_ptr<MbExtrusionSurface> copy(s.Duplicate());
  EXPECT_TRUE(s.IsSame(*copy));
  EXPECT_TRUE(copy->IsSame(s));
  // This one duplicates the segment, so it differs from the first surface in its vector alone. The
  // allowed difference scales with the distance, so beside a distance of zero even 1e-3 is too
  // much.
  const MbExtrusionSurface longer(*seg, MbVector3D(0, 0, 1e-3), false);
  EXPECT_FALSE(s.IsSame(longer));
}

TEST(ExtrusionSurface, IsSameComparesDirectionLengthAndCurve) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  const MbExtrusionSurface s(*seg, MbVector3D(0, 0, 2), false);
  // The distance is 2, so lengths may differ by 2e-10. The second case is off by 1e-10 and passes,
  // the third by 8e-10 and fails. In the fourth the length changes by only about 2.5e-13, so it is
  // the turned direction that tells them apart; the last has the same length and the opposite
  // direction.
  const struct {
    MbVector3D vector;
    bool same;
  } cases[] = {
      {MbVector3D(0, 0, 2), true},
      {MbVector3D(0, 0, 2 * (1 + 0.5e-10)), true},
      {MbVector3D(0, 0, 2 * (1 + 4e-10)), false},
      {MbVector3D(0, 1e-6, 2), false},
      {MbVector3D(0, 0, -2), false},
  };
  for (const auto& k : cases) {
    // Each surface duplicates the segment, so the curves are compared by their shape and not by
    // their address.
    const MbExtrusionSurface o(*seg, k.vector, false);
    EXPECT_EQ(s.IsSame(o), k.same) << k.vector.z;
    // IsEqual looks at the curves only.
    EXPECT_TRUE(s.IsEqual(o));
  }
  const MbExtrusionSurface other(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0)),
                                 MbVector3D(0, 0, 2), true);
  // The vector is the same and the segment is twice as long, so the curve alone decides.
  EXPECT_FALSE(s.IsSame(other));
}

TEST(ExtrusionSurface, LineConstructorMovesTheCurveOntoTheLine) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(1, 1, 0), MbCartPoint3D(2, 1, 0)));
  const MbLine3D line(MbCartPoint3D(0, 0, 5), MbVector3D(0, 0, 1));
  const MbExtrusionSurface s(line, MbCartPoint3D(1, 1, 0), *seg, true);
  // The point lands on the line's origin, the caller's curve moved with it.
  testkit::ExpectPoint(CurvePoint(*seg, 0.0), 0.0, 0.0, 5.0);
  // This constructor takes its direction from the line. The segment was shifted by (-1, -1, 5),
  // which takes the given point (1, 1, 0) to (0, 0, 5).
  testkit::ExpectVector(s.GetDirection(), 0, 0, 1);
  EXPECT_DOUBLE_EQ(s.GetDistance(), 1.0);
  EXPECT_EQ(s.GetUMin(), 0.0);
  EXPECT_EQ(s.GetUMax(), 1.0);
}

TEST(ExtrusionSurface, LineConstructorKeepsAShortDirectionWithDistanceOne) {
  MbLine3D line;
  // Init is given a zero direction, which leaves nothing to normalise.
  line.Init(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 0));
  const MbExtrusionSurface s(line, MbCartPoint3D(0, 0, 0),
                             *new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  // Unlike the constructor from a vector, where a zero vector gives distance 0, the one from a
  // line keeps distance 1 beside the zero direction.
  EXPECT_EQ(s.GetDistance(), 1.0);
  testkit::ExpectVector(s.GetDirection(), 0, 0, 0, 0.0);
}

// ---- evaluation ----------------------------------------------------------------------------

TEST(ExtrusionSurface, PointsFollowTheFormula) {
  for (MbExtrusionSurface* made : {swept::SegmentExtrusion(), swept::CircleExtrusion(), swept::ArcExtrusion(),
                                   swept::HelixExtrusion()}) {
    Held<MbExtrusionSurface> s(made);
    // The numbers are used in pairs, one for u and one for v, so 40 of them make 20 points on each
    // surface.
    const std::vector<double> r = SplitMixUnits(40, 7);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
      // v runs from -0.5 to 1.5, past both ends, because the extending form has to follow the same
      // formula outside the limits.
      const double v = -0.5 + 2.0 * r[i + 1];
      const MbCartPoint3D expected =
          CurvePoint(s->GetCurve(), u) + s->GetDirection() * (s->GetDistance() * v);
      // The tolerance grows with the size of the coordinates; the added 1 keeps it from vanishing
      // near the origin.
      testkit::ExpectPoint(testkit::At(*s, u, v), expected, 1e-12 * (1.0 + MbVector3D(expected).Length()));
    }
  }
}

TEST(ExtrusionSurface, DerivativesMatchDifferences) {
  struct Case {
    MbExtrusionSurface* s;
    double h, tol;
  };
  // The helix runs 10 turns over [0, 1]: its steps are small and its derivatives large.
  const Case cases[] = {{swept::SegmentExtrusion(), 1e-5, 1e-6},
                        {swept::CircleExtrusion(), 1e-5, 1e-6},
                        {swept::ArcExtrusion(), 1e-5, 1e-6},
                        {swept::HelixExtrusion(), 1e-6, 1e-5}};
  for (const Case& k : cases) {
    Held<MbExtrusionSurface> s(k.s);
    SCOPED_TRACE(s->GetCurve().IsA());
    const std::vector<double> r = SplitMixUnits(12, 3);
    for (size_t i = 0; i < r.size(); i += 2) {
      // The samples keep 5% of the range away from each border. The difference points at a step h
      // to either side then stay inside the limits, where the correcting forms neither clamp nor
      // wrap.
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      const double v = 0.05 + 0.9 * r[i + 1];
      testkit::ExpectExtendingDerivatives(*s, u, v, k.tol, k.h, testkit::Continuation::Analytic);
      testkit::ExpectCorrectingDerivatives(*s, u, v, k.tol, k.h);
      testkit::ExpectNormalDerivatives(*s, u, v, 1e-4, k.h);
    }
    testkit::ExpectFormsAgree(*s);
  }
}

TEST(ExtrusionSurface, PointOnClampsVAndTheExtendingFormGoesOn) {
  Held<MbExtrusionSurface> s(swept::ArcExtrusion());
  // PointOn corrects its arguments in place: v goes in as 2 and comes back as 1.
  double u = 0.25, v = 2.0;
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  testkit::ExpectPoint(p, testkit::At(*s, 0.25, 1.0));
  // The extending form leaves v = 2 as it is and lands two distances away from the curve.
  const MbCartPoint3D far = testkit::At(*s, 0.25, 2.0);
  testkit::ExpectPoint(far, CurvePoint(s->GetCurve(), 0.25) + s->GetDirection() * (2.0 * s->GetDistance()));
}

TEST(ExtrusionSurface, CheckParamWrapsAClosedCurveAndClampsAnOpenOne) {
  Held<MbExtrusionSurface> closed(swept::CircleExtrusion());
  // 7.0 lies past the full turn of about 6.283, so one period is taken off and about 0.717
  // remains. v has no period and is clamped from -1 to 0.
  double u = 7.0, v = -1.0;
  closed->CheckParam(u, v);
  EXPECT_EQ(u, 7.0 - Math::PI2);
  EXPECT_EQ(v, 0.0);
  u = 7.0;
  v = 0.5;
  // The derivative along v is the same at every u, yet u must still come back corrected like in
  // the other correcting calls.
  closed->DeriveV(u, v);
  EXPECT_EQ(u, 7.0 - Math::PI2);
  Held<MbExtrusionSurface> open(swept::ArcExtrusion());
  // The arc is open and its u range ends at 1, so 7.0 is clamped and not wrapped.
  u = 7.0;
  v = 3.0;
  open->CheckParam(u, v);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 1.0);
  // Values no loop of single periods would bring in return all the same.
  for (double bad : {std::nan(""), 1e300, -HUGE_VAL}) {
    u = bad;
    v = 0.5;
    closed->CheckParam(u, v);
    // Taking 6.28 from 1e300 does not change it, so repeated subtraction would not end. A finite
    // value must land in the range; for the others it is enough that the call returned.
    EXPECT_TRUE(!std::isfinite(bad) || (u >= 0.0 && u <= Math::PI2)) << bad;
  }
}

// ---- the box -------------------------------------------------------------------------------

MbCube BoxOf(MbSurface& s) {
  // Starts from an empty box and adds the surface to it. The call also fills the surface's cached
  // gabarit, which is why the surface is not const and why some tests call this for its effect.
  MbCube box;
  s.AddYourGabaritTo(box);
  return box;
}

void ExpectBoxNear(const MbCube& a, const MbCube& b, double tol) {
  testkit::ExpectPoint(a.pmin, b.pmin, tol);
  testkit::ExpectPoint(a.pmax, b.pmax, tol);
}

TEST(ExtrusionSurface, BoxHoldsBothEndPositionsOfTheCurve) {
  Held<MbExtrusionSurface> s(swept::SegmentExtrusion());
  const MbCube box = BoxOf(*s);
  testkit::ExpectPoint(box.pmin, 0.0, 0.0, 0.0);
  // The vector (0, 0.5, 2) carries the segment's own maximum (3, 1, 0) to (3, 1.5, 2).
  testkit::ExpectPoint(box.pmax, 3.0, 1.5, 2.0);
  // Against dense sampling of a curved one.
  Held<MbExtrusionSurface> h(swept::HelixExtrusion());
  const MbCube hb = BoxOf(*h);
  MbCube dense;
  // Sampling the two end positions is enough, since the surface is straight between them and
  // cannot reach further out. With ten turns this makes 400 steps to a turn.
  for (int i = 0; i <= 4000; ++i)
    for (double v : {0.0, 1.0}) dense |= testkit::At(*h, i / 4000.0, v);
  // Samples can miss the true extremes by a little, so the boxes need only be close; the two
  // checks after this one demand that the computed box is not the smaller one on those sides.
  ExpectBoxNear(hb, dense, 1e-3);
  EXPECT_LE(hb.pmin.x, dense.pmin.x);
  EXPECT_GE(hb.pmax.z, dense.pmax.z);
}

// Every change of the shape leaves the surface projecting as a fresh copy of it does: the box and
// the start grid of the projections follow the change.
TEST(ExtrusionSurface, ChangesRefreshTheBoxAndTheProjectionStart) {
  const MbCartPoint3D p(0.5, 2.5, 1.5);
  MbAxis3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  MbMatrix3D m;
  m.Scale(1.5);
  // keepsBox tells whether the cached box may outlive the change. Where it is false, the change
  // must leave the box empty so that it is worked out again.
  const struct {
    const char* what;
    std::function<void(MbExtrusionSurface&)> change;
    bool keepsBox;
  } cases[] = {
      {"Move", [](MbExtrusionSurface& s) { s.Move(MbVector3D(0.5, -1, 2)); }, true},
      {"Rotate", [&](MbExtrusionSurface& s) { s.Rotate(axis, 0.7); }, false},
      {"Transform", [&](MbExtrusionSurface& s) { s.Transform(m); }, false},
      {"SetEqual",
       [](MbExtrusionSurface& s) {
         // The other surface is a segment extrusion too, so SetEqual can take its shape over. It
         // is released at the end of the lambda, before the changed surface is used.
         Held<MbExtrusionSurface> o(swept::SegmentExtrusion());
         o->Move(MbVector3D(1, 1, 1));
         EXPECT_TRUE(s.SetEqual(*o));
       },
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Held<MbExtrusionSurface> s(swept::SegmentExtrusion());
    // The tilt takes the surface out of its simple starting position before anything is cached.
    s->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), 0.3);
    // Called so that the box is cached before the change; without it a box left stale by the
    // change could not show up.
    const MbCube before = BoxOf(*s);
    double u0 = 0.0, v0 = 0.0;
    s->NearPointProjection(p, u0, v0, false); // builds the start grid
    k.change(*s);
    if (!k.keepsBox) {
      EXPECT_TRUE(s->gabarit.IsEmpty());
    }
    // The reference is a duplicate of the changed surface, refreshed before use. Box, projection
    // result and foot point must agree between the two.
    std::unique_ptr<MbExtrusionSurface> fresh(s->Duplicate());
    fresh->Refresh();
    ExpectBoxNear(BoxOf(*s), BoxOf(*fresh), 1e-9);
    // Both projections begin from the same zeros but need their own variables, because the call
    // writes the foot parameters back.
    double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0;
    const bool a = s->NearPointProjection(p, u1, v1, false);
    const bool b = fresh->NearPointProjection(p, u2, v2, false);
    EXPECT_EQ(a, b);
    EXPECT_NEAR(u1, u2, 1e-9);
    EXPECT_NEAR(v1, v2, 1e-9);
    (void)before;
  }
  // A moved box is the box of the moved surface.
  Held<MbExtrusionSurface> s(swept::CircleExtrusion());
  const MbCube before = BoxOf(*s);
  s->Move(MbVector3D(1, 2, 3));
  // Move shifts the cached box along with the surface, so it is filled at once, without a new
  // computation.
  EXPECT_FALSE(s->gabarit.IsEmpty());
  testkit::ExpectPoint(s->gabarit.pmin, before.pmin + MbVector3D(1, 2, 3));
  // ChangeCarrier empties it.
  MbLineSegment3D a(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  // The old and the new carrier are the same object, and the box is emptied all the same.
  s->ChangeCarrier(a, a);
  EXPECT_TRUE(s->gabarit.IsEmpty());
}

// ---- iso-curves and the surface's answers ----------------------------------------------------

TEST(ExtrusionSurface, IsoCurvesLieOnTheSurface) {
  Held<MbExtrusionSurface> s(swept::CircleExtrusion());
  // CurveU takes the fixed v and an optional u range; null stands for the whole range.
  std::unique_ptr<MbCurve3D> cu(s->CurveU(0.4, nullptr));
  ASSERT_NE(cu, nullptr);
  EXPECT_EQ(cu->IsA(), gt_Circle3D);
  // The circle at constant v keeps the parameter of the surface, so t can be used directly as u.
  for (double t : {0.0, 1.0, 3.0, 5.5})
    testkit::ExpectPoint(CurvePoint(*cu, t), testkit::At(*s, t, 0.4), 1e-12);
  // The point is used as a pair of limits: u from 1 to 2. The piece may have a parameter range of
  // its own, so it is compared at its two ends.
  MbCartPoint range(1.0, 2.0);
  std::unique_ptr<MbCurve3D> part(s->CurveU(0.0, &range));
  ASSERT_NE(part, nullptr);
  testkit::ExpectPoint(CurvePoint(*part, part->GetTMin()), testkit::At(*s, 1.0, 0.0), 1e-12);
  testkit::ExpectPoint(CurvePoint(*part, part->GetTMax()), testkit::At(*s, 2.0, 0.0), 1e-12);
  std::unique_ptr<MbCurve3D> cv(s->CurveV(1.0, nullptr));
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(cv->IsA(), gt_LineSegment3D);
  // The segment runs from v = 0 to v = 1 at the fixed u = 1, and its ends are taken from its own
  // limits for the same reason.
  testkit::ExpectPoint(CurvePoint(*cv, cv->GetTMin()), testkit::At(*s, 1.0, 0.0), 1e-12);
  testkit::ExpectPoint(CurvePoint(*cv, cv->GetTMax()), testkit::At(*s, 1.0, 1.0), 1e-12);
  Held<MbExtrusionSurface> h(swept::HelixExtrusion());
  std::unique_ptr<MbCurve3D> hu(h->CurveU(0.5, nullptr));
  ASSERT_NE(hu, nullptr);
  for (double t : {0.0, 0.3, 1.0}) testkit::ExpectPoint(CurvePoint(*hu, t), testkit::At(*h, t, 0.5), 1e-9);
}

TEST(ExtrusionSurface, AnswersFromTheFormCurve) {
  Held<MbExtrusionSurface> s(swept::CircleExtrusion());
  EXPECT_EQ(s->GetUCount(), s->GetCurve().GetCount());
  EXPECT_EQ(s->GetVCount(), 8);
  // Lines of constant u are straight, so no sag limits the step and it spans the whole v range.
  EXPECT_EQ(s->StepV(0.3, 0.2, 0.01), 1.0);
  EXPECT_EQ(s->DeviationStepV(0.3, 0.2, 0.1), 0.5);
  // The position in v plays no part: the step is the one the form curve gives at this u.
  EXPECT_EQ(s->StepU(0.3, 0.2, 0.01), s->GetCurve().Step(0.3, 0.01));
  // The circle has radius 2, and its curvature is 1/2.
  EXPECT_NEAR(s->CurvatureU(0.3, 0.2), 0.5, 1e-12);
  EXPECT_EQ(s->CurvatureV(0.3, 0.2), 0.0);
  EXPECT_FALSE(s->IsPlanar());
  MbAxis3D axis;
  ASSERT_TRUE(s->GetCylinderAxis(axis));
  testkit::ExpectPoint(axis.GetOrigin(), swept::TiltedPlace().origin);
  Held<MbExtrusionSurface> seg(swept::SegmentExtrusion());
  EXPECT_TRUE(seg->IsPlanar());
  // A straight profile is planar and has no axis to offer.
  EXPECT_FALSE(seg->GetCylinderAxis(axis));
}

TEST(ExtrusionSurface, BreaksInUAreTheFormCurvesAndVIsSmooth) {
  SArray<MbCartPoint3D> pts;
  for (const MbCartPoint3D& p :
       {MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0), MbCartPoint3D(2, 1, 0)})
    pts.Add(p);
  // The surface below holds the polyline, so this pointer stays usable for as long as the surface
  // lives.
  MbPolyline3D* poly = new MbPolyline3D(pts, false);
  MbExtrusionSurface s(*poly, MbVector3D(0, 0, 1), true);
  MbBreakInfo expected, u, v;
  poly->GetBreakInfo(expected);
  ASSERT_TRUE(s.GetBreakInfoU(u));
  ASSERT_EQ(u.Count(), expected.Count());
  // Parameters and kinds must agree break by break, since the surface passes on what the curve
  // reports for its corners.
  for (unsigned i = 0; i < u.Count(); ++i) {
    EXPECT_EQ(u.Param(i), expected.Param(i));
    EXPECT_EQ(u.Kind(i), expected.Kind(i));
  }
  // A value is put in first to show that the call clears what the caller left there. True with a
  // count of zero means the direction has no breaks.
  v.params.Add(0.5); // emptied
  ASSERT_TRUE(s.GetBreakInfoV(v));
  EXPECT_EQ(v.Count(), 0u);
  EXPECT_FALSE(v.closed);
  EXPECT_EQ(v.period, 0.0);
}

TEST(ExtrusionSurface, PlanarityByTheCornersOnly) {
  Held<MbExtrusionSurface> seg(swept::SegmentExtrusion());
  EXPECT_TRUE(seg->CheckPlaneByLimitPoints());
  // The half circle: the corner normals at its two ends are opposite, which passes.
  Held<MbExtrusionSurface> arc(swept::ArcExtrusion());
  // The surface is curved and still passes: a true answer says that the corner normals agree, and
  // is no proof that the whole surface is flat.
  EXPECT_TRUE(arc->CheckPlaneByLimitPoints());
  // A quarter turn: the corner normals differ.
  MbExtrusionSurface quarter(*new MbArc3D(MbPlacement3D(), 1.0, Math::PI2 / 4.0), MbVector3D(0, 0, 1), true);
  // Between the two ends the normal turns by 90 degrees, which is neither equal nor opposite.
  EXPECT_FALSE(quarter.CheckPlaneByLimitPoints());
  // A zero vector: every normal is degenerate, and degenerate normals pass.
  MbExtrusionSurface flat(*new MbArc3D(MbPlacement3D(), 1.0, 1.0), MbVector3D(0, 0, 0), true);
  EXPECT_TRUE(flat.CheckPlaneByLimitPoints());
}

// ---- the spline form -----------------------------------------------------------------------

TEST(ExtrusionSurface, NurbsOfANurbsFormCurveIsExact) {
  std::vector<MbCartPoint3D> pts = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 2},
                                    {4, 3, 1}, {5, 1, 0}, {6, 0, -1}};
  // Seven points with unequal weights make a rational curve, so the weights have to reach the
  // surface as well.
  Held<MbNurbs3D> form(UniformNurbs3D(4, false, pts, {1, 0.8, 1.2, 1, 0.7, 1, 1}));
  MbExtrusionSurface s(*form, MbVector3D(0.2, -0.5, 3.0), false);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetUDegree(), 4);
  // Degree counts one more than the polynomial degree: the linear v direction reports 2. With two
  // rows of points that makes 2 + 2 = 4 knots, namely 0, 0, 1, 1.
  EXPECT_EQ(n->GetVDegree(), 2);
  EXPECT_EQ(n->GetUPointCount(), 7);
  EXPECT_EQ(n->GetVPointCount(), 2);
  ASSERT_EQ(n->GetVKnots().Count(), 4u);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(n->GetVKnots()[i], i < 2 ? 0.0 : 1.0);
  const std::vector<double> r = SplitMixUnits(200, 11);
  for (size_t i = 0; i < r.size(); i += 2) {
    // The spline has the same parameters as the surface, so both can be evaluated at one (u, v)
    // and compared directly.
    const double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * r[i], v = r[i + 1];
    testkit::ExpectPoint(testkit::At(*n, u, v), testkit::At(s, u, v), 1e-10);
  }
  // A part: the rows at va and vb, the u range as asked.
  std::unique_ptr<MbSplineSurface> part(s.Nurbs(0.2, 0.7, 0.25, 0.5, false));
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(part->GetUMin(), 0.2, 1e-12);
  EXPECT_NEAR(part->GetUMax(), 0.7, 1e-12);
  for (size_t i = 0; i < 40; i += 2) {
    // The part keeps the parameters of the whole: u covers 0.2 to 0.7 and v covers 0.25 to 0.5,
    // neither being rescaled to [0, 1].
    const double u = 0.2 + 0.5 * r[i], v = 0.25 + 0.25 * r[i + 1];
    testkit::ExpectPoint(testkit::At(*part, u, v), testkit::At(s, u, v), 1e-10);
  }
  // Ranges too short for an open direction.
  EXPECT_EQ(s.Nurbs(0.3, 0.3, 0.0, 1.0, false), nullptr);
  // Equal limits in v would put both rows of points in one place, so no spline is made.
  EXPECT_EQ(s.Nurbs(0.0, 1.0, 0.5, 0.5, false), nullptr);
}

TEST(ExtrusionSurface, NurbsOfCurvedFormsMatchesTheSurface) {
  for (MbExtrusionSurface* made :
       {swept::CircleExtrusion(), swept::ArcExtrusion(), swept::HelixExtrusion()}) {
    Held<MbExtrusionSurface> s(made);
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    const std::vector<double> r = SplitMixUnits(100, 5);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i], v = r[i + 1];
      // The spline is parametrised as the NURBS form of the curve: compare by the foot.
      const MbCartPoint3D p = testkit::At(*n, u, v);
      // The projection starts from the spline's parameters and overwrites them with those of the
      // foot.
      double a = u, b = v;
      s->NearPointProjection(p, a, b, false);
      // The spline point has to lie on the surface, though its foot may have a somewhat different
      // u.
      EXPECT_LT((p - testkit::At(*s, a, b)).Length(), 1e-9);
    }
  }
}

// ---- the offset ----------------------------------------------------------------------------

TEST(ExtrusionSurface, OffsetOfAPlaneCircleIsAConcentricExtrusion) {
  // Reversing the extrusion turns the surface normal over, so the two signs of h with the two
  // signs of d cover growing and shrinking the circle from either side.
  for (double h : {3.0, -3.0}) {
    SCOPED_TRACE(h);
    Held<MbExtrusionSurface> s(swept::CircleExtrusion(swept::TiltedPlace(), h));
    for (double d : {0.5, -0.5}) {
      std::unique_ptr<MbSurface> off(s->Offset(d, false));
      ASSERT_NE(off, nullptr);
      ASSERT_EQ(off->IsA(), gt_ExtrusionSurface);
      // The cast relies on the type check just before it, which ends the test for any other class.
      const MbExtrusionSurface& e = static_cast<const MbExtrusionSurface&>(*off);
      // The offset changes the profile and leaves the extrusion vector alone, in length as in
      // direction.
      testkit::ExpectVector(e.GetDirection() * e.GetDistance(), s->GetDirection() * s->GetDistance(), 1e-12);
      // Every point lies at d along the normal of the point it came from.
      for (double u : {0.0, 1.0, 2.5, 4.0})
        for (double v : {0.0, 0.5, 1.0}) {
          MbVector3D n;
          s->_Normal(u, v, n);
          // The parameters of the source point are the starting guess. Projecting, instead of
          // evaluating at the same pair, leaves the offset free to have its own parametrisation.
          double a = u, b = v;
          EXPECT_TRUE(e.NearPointProjection(testkit::At(*s, u, v) + n * d, a, b, false))
              << h << " " << d << " " << u << " " << v << " -> " << a << " " << b;
          testkit::ExpectPoint(testkit::At(e, a, b), testkit::At(*s, u, v) + n * d, 1e-9);
        }
    }
  }
}

TEST(ExtrusionSurface, OffsetOfASplitProfileFallsBackToTheGenericOffset) {
  MbPolyline* poly = new MbPolyline(
      testkit::Points({MbCartPoint(0, 0), MbCartPoint(2, 0), MbCartPoint(2, 1), MbCartPoint(3, 2)}), false);
  // Ownership is handed down: the plane curve takes the polyline, and the surface takes the plane
  // curve.
  MbExtrusionSurface s(*new MbPlaneCurve(MbPlacement3D(), *poly, true), MbVector3D(0, 0, 2), true);
  std::unique_ptr<MbSurface> off(s.Offset(0.25, false));
  // The qualified call passes over the extrusion's own Offset, so the base result can be compared
  // with it.
  std::unique_ptr<MbSurface> generic(s.MbSurface::Offset(0.25, false));
  ASSERT_NE(off, nullptr);
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(off->IsA(), gt_OffsetSurface);
  EXPECT_EQ(generic->IsA(), gt_OffsetSurface);
  EXPECT_TRUE(off->IsSame(*generic));
  // Not along the normal: the generic road too.
  Held<MbExtrusionSurface> oblique(
      new MbExtrusionSurface(*testkit::PlaneCircle(MbPlacement3D(), 1.0), MbVector3D(0.5, 0, 1), true));
  // The vector leans away from the normal of the profile's plane. Widening the circle by 0.25 in
  // that plane would move the surface at x = 1 by only 0.25 / sqrt(1.25), about 0.224, so
  // offsetting the profile cannot give the answer.
  std::unique_ptr<MbSurface> o2(oblique->Offset(0.25, false));
  ASSERT_NE(o2, nullptr);
  EXPECT_EQ(o2->IsA(), gt_OffsetSurface);
}

} // namespace

namespace {

using swept::Held;

TEST(ExtrusionSurface, InitTakesTheOthersCurveAndBox) {
  Held<MbExtrusionSurface> a(swept::SegmentExtrusion());
  Held<MbExtrusionSurface> b(swept::SegmentExtrusion());
  // The move makes the two otherwise equal surfaces differ, so that taking over the curve has a
  // visible effect.
  b->Move(MbVector3D(0, 0, 4));
  MbCube box;
  // Fills the cached box of b, which has to arrive in a with the shape.
  b->AddYourGabaritTo(box);
  const MbCurve3D* held = &a->GetCurve();
  a->Init_(*b);
  EXPECT_EQ(&a->GetCurve(), held); // taken over by SetEqual
  EXPECT_TRUE(a->GetCurve().IsSame(b->GetCurve()));
  testkit::ExpectSameGabarit(*a, *b);
  // A curve of another kind cannot take it over: a duplicate is held instead.
  Held<MbExtrusionSurface> c(swept::ArcExtrusion());
  a->Init_(*c);
  // From here on the surface holds another curve object, so the address kept above is not used
  // again.
  EXPECT_EQ(a->GetCurve().IsA(), c->GetCurve().IsA());
  EXPECT_NE(&a->GetCurve(), &c->GetCurve());
  EXPECT_EQ(a->GetCurve().GetUseCount(), 1);
}

TEST(ExtrusionSurface, PlacementsAndTessellationAreTheConstantVOnes) {
  Held<MbExtrusionSurface> s(swept::CircleExtrusion());
  const MbVector3D dir(1, 0.3, 0.2);
  SArray<MbPlacement3D> mine, base;
  // The constant-v call gets the same depth and true for normal placements; for tangent ones,
  // further down, it gets zero and false.
  EXPECT_EQ(s->CreateNormalPlacements(dir, 0.4, mine), s->CreateVconstPlacements(dir, 0.4, true, base));
  EXPECT_EQ(mine.Count(), base.Count());
  // Both arrays are emptied so that the second pair of counts stands for the second pair of calls
  // alone.
  mine.Flush();
  base.Flush();
  EXPECT_EQ(s->CreateTangentPlacements(dir, mine), s->CreateVconstPlacements(dir, 0.0, false, base));
  EXPECT_EQ(mine.Count(), base.Count());
  SArray<double> us, vs, us2, vs2;
  s->GetTesselation(0.01, 0, 0.0, Math::PI2, 0.0, 1.0, us, vs);
  s->AddTesselation(0.01, 0, 0, 0.0, Math::PI2, 0.0, 1.0, us2, vs2);
  ASSERT_EQ(us.Count(), us2.Count());
  // Two values of v are enough, one for each end, because the surface is straight between them.
  ASSERT_EQ(vs.Count(), 2u);
  for (unsigned i = 0; i < us.Count(); ++i) EXPECT_EQ(us[i], us2[i]);
}

// Two circles of one radius extruded along their normals in parallel planes: similar, whatever
// the lengths; the matrix takes a point of one to the parameters of the same point of the other.
TEST(ExtrusionSurface, SimilarityOfPlaneProfilesAlongTheirNormals) {
  const MbPlacement3D place = swept::TiltedPlace();
  Held<MbExtrusionSurface> a(swept::CircleExtrusion(place, 3.0));
  MbPlacement3D shifted(place);
  // The second circle starts one unit below the first, against the extrusion direction.
  shifted.Move(place.axisZ * -1.0);
  Held<MbExtrusionSurface> b(swept::CircleExtrusion(shifted, 5.0));
  EXPECT_TRUE(a->IsSimilarToSurface(*a));
  EXPECT_TRUE(a->IsSimilarToSurface(*b));
  MbMatrix m;
  ASSERT_TRUE(a->GetMatrixToSurface(*b, m));
  // A point of the first surface has height 3v, and the second has height -1 + 5v there, so v maps
  // to (3v + 1) / 5: 0.1 becomes 0.26 and 0.6 becomes 0.56.
  for (double u : {0.5, 2.0, 4.0})
    for (double v : {0.1, 0.6}) {
      const MbCartPoint uv = m.Apply(MbCartPoint(u, v));
      testkit::ExpectPoint(testkit::At(*b, uv.x, uv.y), testkit::At(*a, u, v), 1e-9);
    }
  Held<MbExtrusionSurface> wider(
      new MbExtrusionSurface(*testkit::PlaneCircle(place, 2.5), place.axisZ, true));
  // The radius is 2.5 against 2, so the surfaces do not coincide anywhere even though their axes
  // do.
  EXPECT_FALSE(a->IsSimilarToSurface(*wider));
  Held<MbExtrusionSurface> seg(swept::SegmentExtrusion());
  EXPECT_FALSE(a->IsSimilarToSurface(*seg));
}

} // namespace

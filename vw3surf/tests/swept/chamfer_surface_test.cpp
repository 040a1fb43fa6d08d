// The chamfer: the straight cross-section against the contact curves and differences, the normal
// and its repairs, steps, transformations and the distances, carrier changes, the spline form
// against the surface, the iso-curve across, similarity with a plane, and the record with its
// version gate and its damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using blend::Held;

// Returns the position as a vector rather than a point, so that callers can weight, add and
// subtract positions when they build an expected value.
MbVector3D Point(const MbSurfaceCurve& c, double u) {
  MbCartPoint3D p;
  c._PointOn(u, p);
  return MbVector3D(p);
}

MbVector3D Tangent(const MbSurfaceCurve& c, double u) {
  MbVector3D d;
  c._FirstDer(u, d);
  return d;
}

// There is no guard for a zero vector, so the argument must have a length. Tests that meet a
// vanishing ruling take it a little inside the range before they call this.
MbVector3D Unit(const MbVector3D& v) { return v / v.Length(); }

MbCartPoint3D AsPoint(const MbVector3D& v) { return MbCartPoint3D(v.x, v.y, v.z); }

// Each call builds new surfaces. The loops over this list wrap every pointer in a Held at the top
// of the body, and that is what owns it from then on.
std::vector<MbChamferSurface*> Shapes() {
  return {blend::CornerChamfer(), blend::WavyChamfer(), blend::CylinderChamfer(), blend::ClosedChamfer(),
          blend::LensChamfer()};
}

TEST(ChamferSurface, IsTheSegmentBetweenTheContactCurves) {
  for (MbChamferSurface* made : Shapes()) {
    Held<MbChamferSurface> s(made);
    EXPECT_EQ(s->IsA(), gt_ChamferSurface);
    const std::vector<double> r = SplitMixUnits(30, 3);
    for (size_t i = 0; i < r.size(); i += 2) {
      // The random units are used in pairs: the first is scaled into the surface's u range, the
      // second serves directly as v because the cross-section runs over 0 to 1.
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i], v = r[i + 1];
      const MbVector3D c1 = Point(s->GetCurve1(), u), c2 = Point(s->GetCurve2(), u);
      testkit::ExpectPoint(testkit::At(*s, u, v), AsPoint(c1 * (1.0 - v) + c2 * v), 1e-12);
      // At v = 0 the surface must give the first contact curve bit for bit, hence the zero
      // tolerance; at v = 1 a rounding error of 1e-15 is allowed.
      testkit::ExpectPoint(testkit::At(*s, u, 0.0), AsPoint(c1), 0.0);
      testkit::ExpectPoint(testkit::At(*s, u, 1.0), AsPoint(c2), 1e-15);
      // The correcting forms take the parameters by reference and may change them, so copies are
      // passed and u and v stay good for the next check.
      double a = u, b = v;
      // The cross-section is linear in v, so its second derivative and its curvature are exactly
      // zero, not merely small.
      testkit::ExpectVector(s->DeriveVV(a, b), 0, 0, 0, 0.0);
      EXPECT_EQ(s->CurvatureV(u, v), 0.0);
    }
  }
  // The corner's closed form.
  Held<MbChamferSurface> c(blend::CornerChamfer());
  // At u = 0.5 the contact points are (-1, 1.5, 0) and (0, 1.5, -1). Three quarters of the first
  // plus one quarter of the second gives (-0.75, 1.5, -0.25).
  testkit::ExpectPoint(testkit::At(*c, 0.5, 0.25), MbCartPoint3D(-0.75, 1.5, -0.25), 1e-15);
  // The correcting forms clamp v.
  double u = 0.5, v = 1.5;
  MbCartPoint3D p;
  c->PointOn(u, v, p);
  // The clamp is written back through the reference: 1.5 goes in, 1.0 comes out, and the point is
  // the one on the second contact curve.
  EXPECT_EQ(v, 1.0);
  testkit::ExpectPoint(p, MbCartPoint3D(0, 1.5, -1), 1e-15);
}

TEST(ChamferSurface, DerivativesMatchDifferences) {
  for (MbChamferSurface* made : Shapes()) {
    Held<MbChamferSurface> s(made);
    SCOPED_TRACE(s->GetCurve1().GetCurve().IsA());
    const std::vector<double> r = SplitMixUnits(12, 5);
    for (size_t i = 0; i < r.size(); i += 2) {
      // Both parameters are kept to the middle 90 percent of their ranges, which leaves room on
      // either side for the central differences taken below.
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      const double v = 0.05 + 0.9 * r[i + 1];
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, 1e-5, testkit::Continuation::Analytic);
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, 1e-5);
      // NormalU is the surface base's: the difference of the unit normal along u.
      const double h = 1e-5;
      double a = u, b = v;
      const MbVector3D nu = s->NormalU(a, b);
      MbVector3D n1, n0;
      s->_Normal(u + h, v, n1);
      s->_Normal(u - h, v, n0);
      // The tolerance is absolute for short vectors and relative for long ones: with a length of
      // 20 it grows to 2e-4, since the error of the difference grows with the size of the
      // derivative.
      testkit::ExpectVector(nu, (n1 - n0) / (2 * h), 1e-5 * std::max(1.0, nu.Length()));
      // The parameters are set again because NormalU received them by reference.
      a = u, b = v;
      testkit::ExpectVector(s->NormalV(a, b), 0, 0, 0, 0.0);
    }
    testkit::ExpectFormsAgree(*s);
  }
}

TEST(ChamferSurface, NormalIsSuCrossSvWithItsRepairs) {
  Held<MbChamferSurface> s(blend::CylinderChamfer());
  for (double v : {0.0, 0.3, 1.0}) {
    const double u = 0.4;
    double a = u, b = v;
    const MbVector3D n = s->Normal(a, b);
    // Between vectors the bar is the cross product and the star the scalar product. The order
    // matters: Su first, then Sv, fixes the side to which the normal points.
    testkit::ExpectVector(n, Unit(s->DeriveU(a, b) | s->DeriveV(a, b)), 1e-14);
  }
  // Opposed tangents: the plain average of the two, whatever v.
  Held<MbChamferSurface> opposed(new MbChamferSurface(*blend::TopPlane(), *blend::Segment(-1, 0, -1, 3),
                                                      *blend::SidePlane(), *blend::Segment(3, -1, 0, 0.5), 1,
                                                      1));
  const double u = 0.3;
  // The first tangent runs along +y and the second mostly along -y: (0, 3, 0) and (0, -3, 1.5). A
  // blend weighted by v would have its y part pass through zero and change sign across the
  // chamfer; the equal weights give (0, 0, 0.75) for every v.
  const MbVector3D t1 = Tangent(opposed->GetCurve1(), u), t2 = Tangent(opposed->GetCurve2(), u);
  // Guards the setup: if the scalar product were not negative, the surface would not be in the
  // opposed case and the checks below would prove nothing about it.
  ASSERT_LT(t1 * t2, 0.0);
  const MbVector3D expected =
      Unit((t1 * 0.5 + t2 * 0.5) | (Point(opposed->GetCurve2(), u) - Point(opposed->GetCurve1(), u)));
  for (double v : {0.1, 0.5, 0.9}) {
    double a = u, b = v;
    // The correcting and the extending form are both held to the same vector, so a change to the
    // repair has to reach both of them.
    testkit::ExpectVector(opposed->Normal(a, b), expected, 1e-14);
    MbVector3D e;
    opposed->_Normal(u, v, e);
    testkit::ExpectVector(e, expected, 1e-14);
  }
  // Where the contact curves meet, the ruling is taken paramRegion inside the range.
  Held<MbChamferSurface> lens(blend::LensChamfer());
  for (bool atMin : {true, false}) {
    // At such an end both contact points coincide, so Sv, their difference, is zero and the cross
    // product has no direction.
    const double end = atMin ? lens->GetUMin() : lens->GetUMax();
    const double inside = atMin ? end + Math3D::paramRegion : end - Math3D::paramRegion;
    for (double v : {0.2, 0.7}) {
      MbVector3D su, sv;
      // Only the ruling is taken from inside the range; Su still comes from the end itself.
      // Shifting both would give a slightly different normal.
      lens->_DeriveU(end, v, su);
      lens->_DeriveV(inside, v, sv);
      double a = end, b = v;
      const MbVector3D n = lens->Normal(a, b);
      testkit::ExpectVector(n, Unit(su | sv), 1e-9);
      EXPECT_NEAR(n.Length(), 1.0, 1e-12);
    }
  }
}

TEST(ChamferSurface, StepsBlendTheContactCurvesAcrossAndAreFixedAlong) {
  Held<MbChamferSurface> s(blend::CylinderChamfer());
  for (double v : {0.0, 0.4, 1.0})
    for (double sag : {0.001, 0.1}) {
      const double u = 0.35;
      // The weights are those of the points: at v = 0 the step is the first curve's alone, at v =
      // 1 the second's, and at v = 0.4 it is 0.6 of one plus 0.4 of the other.
      EXPECT_DOUBLE_EQ(s->StepU(u, v, sag),
                       (1 - v) * s->GetCurve1().Step(u, sag) + v * s->GetCurve2().Step(u, sag));
      EXPECT_DOUBLE_EQ(s->DeviationStepU(u, v, sag), (1 - v) * s->GetCurve1().DeviationStep(u, sag) +
                                                         v * s->GetCurve2().DeviationStep(u, sag));
      // A step of 1.0 crosses the whole ruling at once, whatever the sag, since a straight line
      // has none.
      EXPECT_EQ(s->StepV(u, v, sag), 1.0);
      // The parameters lie far outside the surface on purpose: the result is a constant and must
      // not depend on them.
      EXPECT_EQ(s->DeviationStepV(-5.0, 7.0, sag), 0.5);
    }
  MbBreakInfo info;
  EXPECT_FALSE(s->GetBreakInfoU(info));
  EXPECT_FALSE(s->GetBreakInfoV(info));
}

TEST(ChamferSurface, DistancesDescribeTheBlendAndFollowTheOrientation) {
  Held<MbChamferSurface> s(blend::CornerChamfer(3.0, 4.0));
  // The value agrees with half the hypotenuse of the two distances: sqrt(9 + 16) / 2 = 2.5, where
  // their plain mean would be 3.5.
  EXPECT_EQ(s->GetSmoothRadius(), 2.5);
  EXPECT_EQ(s->GetDistance(true), 3.0);
  EXPECT_EQ(s->GetDistance(false), 4.0);
  // A mirror negates both distances and mirrors the points.
  MbMatrix3D mirror;
  // The mirror plane passes through the origin and is spanned by y and z, so only x changes sign:
  // -0.75 becomes 0.75 in the point checked below.
  mirror.Symmetry(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1));
  ASSERT_TRUE(mirror.IsInvert());
  s->Transform(mirror);
  EXPECT_EQ(s->GetDistance(true), -3.0);
  EXPECT_EQ(s->GetDistance(false), -4.0);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.25), MbCartPoint3D(0.75, 1.5, -0.25), 1e-14);
  // A uniform scaling by 2 scales them.
  MbMatrix3D twice;
  twice.Scale(2.0);
  s->Transform(twice);
  // The sign left by the mirror survives the scaling: -3 times 2 is -6.
  EXPECT_DOUBLE_EQ(s->GetDistance(true), -6.0);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.25), MbCartPoint3D(1.5, 3.0, -0.5), 1e-14);
  // Scale changes the distances alone.
  Held<MbChamferSurface> c(blend::CornerChamfer(3.0, 4.0));
  MbCube box;
  // Fills the cached box first; otherwise the check below that Scale empties it would pass without
  // testing anything.
  c->AddYourGabaritTo(box);
  double ru = 7.0, rv = 8.0;
  // Both distances grow by the first factor alone: 3 and 4 become 6 and 8, while 3 and 4 as
  // factors play no part. The false result goes with ru and rv left as they were.
  EXPECT_FALSE(c->Scale(2, 3, 4, ru, rv));
  EXPECT_EQ(ru, 7.0);
  EXPECT_EQ(rv, 8.0);
  EXPECT_EQ(c->GetDistance(true), 6.0);
  EXPECT_EQ(c->GetDistance(false), 8.0);
  EXPECT_TRUE(c->gabarit.IsEmpty());
  // The same point as for the corner with its default distances: the distances are held beside the
  // contact curves and do not shape the surface.
  testkit::ExpectPoint(testkit::At(*c, 0.5, 0.25), MbCartPoint3D(-0.75, 1.5, -0.25), 1e-15);
}

TEST(ChamferSurface, MovesAndTurnsWithItsContactCurves) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  MbCube box;
  s->AddYourGabaritTo(box);
  ASSERT_FALSE(s->gabarit.IsEmpty());
  s->Move(MbVector3D(1, 2, 3));
  // A move shifts the cached box along with the surface, whereas the rotation below drops it,
  // because a box aligned to the axes cannot be turned and stay tight.
  EXPECT_FALSE(s->gabarit.IsEmpty());
  EXPECT_NEAR(s->gabarit.pmin.x, box.pmin.x + 1, 1e-12);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.25), MbCartPoint3D(0.25, 3.5, 2.75), 1e-14);
  s->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), M_PI / 2);
  EXPECT_TRUE(s->gabarit.IsEmpty());
  // A quarter turn about z sends (x, y) to (-y, x), so the moved point (0.25, 3.5, 2.75) lands on
  // (-3.5, 0.25, 2.75).
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.25), MbCartPoint3D(-3.5, 0.25, 2.75), 1e-14);
  EXPECT_TRUE(s->IsPlanar());
  Held<MbChamferSurface> c(blend::CylinderChamfer());
  EXPECT_FALSE(c->IsPlanar());
}

TEST(ChamferSurface, ChangeCarrierBorneMovesTheSidesOnTheOldSupport) {
  Held<MbChamferSurface> s(blend::CornerChamfer(2.0, 5.0));
  MbSurface& top = const_cast<MbSurface&>(s->GetCurve1().GetSurface());
  // The top plane seen with its y axis reversed: the 2D curve mirrored to keep the points.
  Held<MbPlane> flipped(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, -1, 0)));
  MbMatrix m;
  // The matrix sends (x, y) to (x, -y). Together with the reversed y axis of the new plane the two
  // sign changes cancel, and every contact point stays where it was in space.
  m.Scale(1.0, -1.0);
  ASSERT_TRUE(m.IsLeft());
  const MbCartPoint3D before = testkit::At(*s, 0.3, 0.6);
  Held<MbPlane> stranger(new MbPlane());
  // Neither contact curve lies on this plane, so the call must return false and leave the surface
  // alone; the unchanged distance shows that it did.
  EXPECT_FALSE(s->ChangeCarrierBorne(*stranger, *flipped, m));
  EXPECT_EQ(s->GetDistance(true), 2.0);
  ASSERT_TRUE(s->ChangeCarrierBorne(top, *flipped, m));
  EXPECT_EQ(&s->GetCurve1().GetSurface(), flipped.obj);
  // Only the side that changed its carrier is touched. The matrix is left-handed, so 2 becomes -2,
  // while the other side keeps its 5.
  EXPECT_EQ(s->GetDistance(true), -2.0);
  EXPECT_EQ(s->GetDistance(false), 5.0);
  testkit::ExpectPoint(testkit::At(*s, 0.3, 0.6), before, 1e-14);
  // A matrix that keeps the orientation keeps the sign.
  Held<MbPlane> moved(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  MbMatrix same;
  ASSERT_TRUE(s->ChangeCarrierBorne(const_cast<MbSurface&>(s->GetCurve2().GetSurface()), *moved, same));
  EXPECT_EQ(s->GetDistance(false), 5.0);
}

TEST(ChamferSurface, SplineFormIsCubicByLinearThroughTheSurface) {
  Held<MbChamferSurface> c(blend::CornerChamfer());
  std::unique_ptr<MbSplineSurface> n(c->Nurbs(0.0, 1.0, 0.2, 0.8, false));
  ASSERT_NE(n, nullptr);
  // The numbers returned are orders, one more than the degree: 4 is cubic along u and 2 is linear
  // along v.
  EXPECT_EQ(n->GetUDegree(), 4);
  EXPECT_EQ(n->GetVDegree(), 2);
  // Two rows of control points and order 2 make 2 + 2 = 4 knots, with each end of the requested v
  // range doubled.
  ASSERT_EQ(n->GetVKnots().Count(), 4u);
  const double vk[] = {0.2, 0.2, 0.8, 0.8};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(n->GetVKnots()[i], vk[i]);
  ASSERT_EQ(n->GetWeights().RowCount(), 2u);
  // With all weights equal to 1 the form is polynomial, not rational.
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned j = 0; j < n->GetWeights().ColumnCount(); ++j) EXPECT_EQ(n->GetWeights()(i, j), 1.0);
  for (MbChamferSurface* made : {blend::WavyChamfer(), blend::CylinderChamfer(), blend::LensChamfer()}) {
    Held<MbChamferSurface> s(made);
    std::unique_ptr<MbSplineSurface> f(s->Nurbs(false));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetUMin(), s->GetUMin());
    EXPECT_EQ(f->GetUMax(), s->GetUMax());
    // At the nodes (the knots of a not-a-knot interpolation) the form passes through the surface.
    const SArray<double>& uk = f->GetUKnots();
    for (unsigned i = 0; i < uk.Count(); ++i)
      for (double v : {0.0, 0.5, 1.0}) {
        // A knot beyond the surface's range is brought back to its edge, so both surfaces are
        // evaluated at a parameter they have. Between the nodes the form only approximates the
        // chamfer, and no agreement is asked for there.
        const double u = std::min(std::max(uk[i], s->GetUMin()), s->GetUMax());
        testkit::ExpectPoint(testkit::At(*f, u, v), testkit::At(*s, u, v), 1e-10);
      }
  }
  // A range the check refuses, and a missing contact curve: none.
  EXPECT_EQ(c->Nurbs(0.5, 0.5, 0.0, 1.0, false), nullptr);
  EXPECT_EQ(c->Nurbs(0.0, 1.0, 0.5, 0.5, false), nullptr);
}

TEST(ChamferSurface, CurveVIsTheRuling) {
  Held<MbChamferSurface> s(blend::CylinderChamfer());
  // A null range asks for the whole ruling. The curve is new and belongs to the caller.
  std::unique_ptr<MbCurve3D> all(s->CurveV(0.4, nullptr));
  ASSERT_EQ(all->IsA(), gt_LineSegment3D);
  MbCartPoint3D p;
  all->_PointOn(all->GetTMin(), p);
  testkit::ExpectPoint(p, testkit::At(*s, 0.4, 0.0), 1e-15);
  all->_PointOn(all->GetTMax(), p);
  testkit::ExpectPoint(p, testkit::At(*s, 0.4, 1.0), 1e-15);
  // The pair is used as a range of v, not as a place on the surface, so the part must end at v =
  // 0.5.
  MbCartPoint range(0.25, 0.5);
  std::unique_ptr<MbCurve3D> part(s->CurveV(0.4, &range));
  part->_PointOn(part->GetTMax(), p);
  testkit::ExpectPoint(p, testkit::At(*s, 0.4, 0.5), 1e-15);
}

TEST(ChamferSurface, APlanarChamferMapsOntoItsPlane) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  // The plane x + z = -1 through (-1, 0, 0): X along y, Y down the ruling.
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(-1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(1, 0, -1)));
  MbMatrix m;
  ASSERT_TRUE(s->GetMatrixToSurface(*plane, m));
  EXPECT_TRUE(s->IsSimilarToSurface(*plane));
  const std::vector<double> r = SplitMixUnits(10, 9);
  for (size_t i = 0; i < r.size(); i += 2) {
    MbCartPoint uv(r[i], r[i + 1]);
    const MbCartPoint3D on = testkit::At(*s, uv.x, uv.y);
    // The matrix takes chamfer parameters to plane parameters. At (0.5, 0.25) the point (-0.75,
    // 1.5, -0.25) lies 1.5 along y and 0.25 of (1, 0, -1) from the plane's origin, and the
    // transformed pair must lead back to that same point.
    uv.Transform(m);
    testkit::ExpectPoint(testkit::At(*plane, uv.x, uv.y), on, 1e-12);
  }
  // Another plane, a curved chamfer, a chamfer against its copy.
  Held<MbPlane> other(new MbPlane(MbCartPoint3D(-1, 0, 1), MbVector3D(0, 1, 0), MbVector3D(1, 0, -1)));
  EXPECT_FALSE(s->GetMatrixToSurface(*other, m));
  EXPECT_FALSE(s->IsSimilarToSurface(*blend::Held<MbPlane>(blend::TopPlane())));
  Held<MbChamferSurface> c(blend::CylinderChamfer());
  EXPECT_FALSE(c->IsSimilarToSurface(*plane));
  Held<MbChamferSurface> copy(c->Duplicate());
  MbMatrix id;
  // The matrix starts out as a scaling by 2, so that finding 1 in it afterwards proves the call
  // resets it rather than leaving it untouched.
  id.Scale(2.0, 2.0);
  ASSERT_TRUE(c->GetMatrixToSurface(*copy, id));
  EXPECT_EQ(id.El(0, 0), 1.0);
  EXPECT_TRUE(c->IsSimilarToSurface(*copy));
}

TEST(ChamferSurface, CopiesAndComparisons) {
  Held<MbChamferSurface> s(blend::WavyChamfer());
  Held<MbChamferSurface> copy(s->Duplicate());
  // A copy owns its contact curves but shares the surfaces they lie on, so a change made to a
  // carrier shows in both chamfers.
  EXPECT_NE(&copy->GetCurve1(), &s->GetCurve1());
  EXPECT_EQ(&copy->GetCurve1().GetSurface(), &s->GetCurve1().GetSurface());
  EXPECT_TRUE(copy->IsSame(*s));
  EXPECT_TRUE(copy->IsEqual(*s));
  // Built from copies of the same 2D curves, with the second distance nudged by 1e-6: enough for
  // IsSame to tell the two apart, too little for IsEqual.
  Held<MbChamferSurface> other(
      new MbChamferSurface(*blend::TopPlane(), *s->GetCurve1().GetCurve().Duplicate(), *blend::SidePlane(),
                           *s->GetCurve2().GetCurve().Duplicate(), 1.0, 1.2 + 1e-6));
  EXPECT_FALSE(other->IsSame(*s));
  EXPECT_TRUE(other->IsEqual(*s));
  ASSERT_TRUE(other->SetEqual(*s));
  EXPECT_TRUE(other->IsSame(*s));
  Held<MbChamferSurface> corner(blend::CornerChamfer());
  EXPECT_FALSE(corner->IsEqual(*s));
  // Shapes that do not match are refused, and the refusal leaves the target as it was, here seen
  // in its second distance.
  EXPECT_FALSE(corner->SetEqual(*s));
  EXPECT_EQ(corner->GetDistance(false), 1.0);
}

TEST(ChamferSurface, FactoryFromPoints) {
  Held<MbPlane> top(blend::TopPlane());
  Held<MbPlane> side(blend::SidePlane());
  SArray<MbCartPoint> a, b;
  a.Add(MbCartPoint(-1, 0));
  a.Add(MbCartPoint(-1, 3));
  b.Add(MbCartPoint(0, -1));
  b.Add(MbCartPoint(3, -1));
  Held<MbChamferSurface> s(CreateChamferSurface(*top, a, *side, b, 1.5, 2.0));
  EXPECT_EQ(s->GetDistance(false), 2.0);
  testkit::ExpectPoint(testkit::At(*s, 0.5, 0.25), MbCartPoint3D(-0.75, 1.5, -0.25), 1e-15);
  // Now one list holds two points and the other three. The contact curves are paired parameter by
  // parameter, so unequal counts give no surface.
  b.Add(MbCartPoint(4, -1));
  EXPECT_EQ(CreateChamferSurface(*top, a, *side, b, 1.5, 2.0), nullptr);
}

// ---- the record ------------------------------------------------------------------------------

double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
  double d;
  // Copied byte by byte because a double in the stream may start at any address. The caller must
  // leave eight bytes after the offset.
  std::memcpy(&d, b.data() + at, sizeof d);
  return d;
}

void UseChamfer(MbChamferSurface& s) {
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5;
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.Normal(u, v);
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.GetUCount();
  std::unique_ptr<MbCurve2D> bound(s.GetBound(true));
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  std::unique_ptr<MbSmoothSurface> total(s.TotalDuplicate());
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

TEST(ChamferRecord, RoundTripKeepsCurvesAndDistances) {
  for (MbChamferSurface* made : Shapes()) {
    Held<MbChamferSurface> s(made);
    MbCube box;
    // Computes the box before writing, so that the record carries a filled one.
    s->AddYourGabaritTo(box);
    std::unique_ptr<MbChamferSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->ContactCurvesRead());
    EXPECT_EQ(back->GetUMin(), s->GetUMin());
    EXPECT_EQ(back->GetUMax(), s->GetUMax());
    EXPECT_EQ(back->IsUClosed(), s->IsUClosed());
    EXPECT_EQ(back->GetPoleUMin(), s->GetPoleUMin());
    EXPECT_EQ(back->GetPoleUMax(), s->GetPoleUMax());
    EXPECT_EQ(back->GetDistance(true), s->GetDistance(true));
    EXPECT_EQ(back->GetDistance(false), s->GetDistance(false));
    // Doubles are stored whole, so the surface read back must evaluate to the same bits, hence the
    // tolerance of zero.
    testkit::ExpectPoint(testkit::At(*back, 0.5 * (s->GetUMin() + s->GetUMax()), 0.3),
                         testkit::At(*s, 0.5 * (s->GetUMin() + s->GetUMax()), 0.3), 0.0);
    testkit::ExpectStreamRoundTrip(*s);
  }
}

TEST(ChamferRecord, EndsWithTheTwoDistances) {
  Held<MbChamferSurface> s(blend::CornerChamfer(3.5, -4.25));
  writer w;
  w.writeObjectPointer(s.obj);
  const std::vector<uint8_t>& b = w.Bytes();
  // Two doubles of eight bytes end the record with nothing after them: the first distance is 16
  // bytes from the end, the second 8. Different values and signs would expose a swap.
  EXPECT_EQ(DoubleAt(b, b.size() - 16), 3.5);
  EXPECT_EQ(DoubleAt(b, b.size() - 8), -4.25);
}

// The record by hand: the box, the two contact curves, the two doubles of the old streams when
// asked for, the distances.
std::vector<uint8_t> Record(int32_t version, const TapeBase* c1, const TapeBase* c2, bool oldDoubles,
                            double d1, double d2) {
  writer w(version);
  w.BeginRecord("MbChamferSurface");
  // The minimum corner comes first and lies above the maximum, which makes it an empty box.
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
  w.writeObjectPointer(c1);
  w.writeObjectPointer(c2);
  // The values 11 and 12 differ from the distances used in the tests, so a reader that takes them
  // for distances fails the comparison.
  if (oldDoubles) w << 11.0 << 12.0;
  w << d1 << d2;
  w.EndRecord();
  return w.Bytes();
}

TEST(ChamferRecord, OldStreamsHoldTwoMoreDoubles) {
  Held<MbChamferSurface> s(blend::CornerChamfer(1.5, 2.5));
  struct Case {
    int32_t version;
    bool oldDoubles;
  };
  // The gate lies between 0x058000F1, the last version here with the extra doubles, and
  // 0x058000F2, the first without them. The other two stand further off on either side.
  const Case cases[] = {{0x058000F1, true}, {0x05800010, true}, {0x058000F2, false}, {0x0590005C, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::vector<uint8_t> bytes =
        Record(c.version, &s->GetCurve1(), &s->GetCurve2(), c.oldDoubles, 1.5, 2.5);
    reader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.Version(), c.version);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* back = dynamic_cast<MbChamferSurface*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(r.Good()) << r.ErrorWord();
    EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
    EXPECT_TRUE(back->IsSame(*s));
  }
}

TEST(ChamferRecord, AMissingContactCurveLeavesAStandInAndTheErrorBit) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  Held<MbPlane> plane(new MbPlane());
  // Two ways to have no contact curve: a null pointer, and a sound object of a class that is not
  // one. Both must end in the same state.
  for (const TapeBase* wrong :
       {static_cast<const TapeBase*>(nullptr), static_cast<const TapeBase*>(plane.obj)})
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(side);
      const std::vector<uint8_t> bytes = Record(0x0590005C, side == 0 ? wrong : &s->GetCurve1(),
                                                side == 1 ? wrong : &s->GetCurve2(), false, 1.0, 2.0);
      reader r(bytes.data(), bytes.size());
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* back = dynamic_cast<MbChamferSurface*>(got.get());
      ASSERT_NE(back, nullptr);
      EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
      EXPECT_FALSE(back->ContactCurvesRead());
      EXPECT_FALSE(back->IsUClosed());
      EXPECT_FALSE(back->GetPoleUMin());
      // Reading goes on after the bad pointer: the distances that follow it still arrive.
      EXPECT_EQ(back->GetDistance(false), 2.0);
      if (side == 0) {
        EXPECT_EQ(back->GetUMin(), 0.0);
        EXPECT_EQ(back->GetUMax(), 1.0);
      }
      EXPECT_EQ(back->Nurbs(false), nullptr);
      UseChamfer(*back);
    }
}

TEST(ChamferRecord, ADistanceThatIsNoNumberIsDamage) {
  Held<MbChamferSurface> s(blend::CornerChamfer());
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    for (int which = 0; which < 2; ++which) {
      const std::vector<uint8_t> bytes = Record(0x0590005C, &s->GetCurve1(), &s->GetCurve2(), false,
                                                which == 0 ? bad : 1.0, which == 1 ? bad : 2.0);
      reader r(bytes.data(), bytes.size());
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* back = dynamic_cast<MbChamferSurface*>(got.get());
      ASSERT_NE(back, nullptr);
      EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
      // Only the damaged value is replaced by zero. With the first one bad the pair reads 0 and 2;
      // with the second one bad, 1 and 0.
      EXPECT_EQ(back->GetDistance(which == 0), 0.0);
      EXPECT_EQ(back->GetDistance(which != 0), which == 0 ? 2.0 : 1.0);
      EXPECT_TRUE(back->ContactCurvesRead());
      UseChamfer(*back);
    }
}

TEST(ChamferRecord, EveryCutOfARecordReadsWithoutAFault) {
  Held<MbChamferSurface> s(blend::CylinderChamfer());
  writer w;
  w.writeObjectPointer(s.obj);
  // Tries each proper prefix of the record, starting with no bytes at all. The reader may return
  // null, which the cast below passes on as null, or a surface filled in part, which must then
  // stand full use.
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* c = dynamic_cast<MbChamferSurface*>(got.get())) UseChamfer(*c);
  }
}

TEST(ChamferRecord, ABlendStandingOnABlendIsStoredWithIt) {
  Held<MbChamferSurface> a(blend::CornerChamfer());
  Held<MbPlane> far(new MbPlane(MbCartPoint3D(0, 0, 5), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  // The first carrier is itself a chamfer. The segment lies in its parameters, along v = 0.5,
  // which is the middle line between its own two contact curves.
  Held<MbChamferSurface> b(
      new MbChamferSurface(*a, *blend::Segment(0, 0.5, 1, 0.5), *far, *blend::Segment(0, 0, 1, 0), 1, 1));
  std::unique_ptr<MbChamferSurface> back(testkit::RoundTrip(*b));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(*b));
  EXPECT_EQ(back->GetCurve1().GetSurface().IsA(), gt_ChamferSurface);
}

} // namespace

// The sector surface: evaluation against the formula and differences, the floor of the u
// derivative at the apex, the normal along a segment, the scaled conic iso-curves, the exact spline
// form, the box and the record with its damage.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/ruled_fixture.h"

namespace {

using swept::Held;

// Checks a surface made of straight segments from a curve to one apex, using the closed form S =
// (1 - v) * C(u) + v * A. CurvePoint and CurveDer read the curve directly, so the expected values
// do not pass through the surface. v = 0 is the curve and v = 1 the apex, where the u derivative
// would vanish, and many tests go to that end on purpose. Circles are followed separately from
// other curves, because their iso-curves and spline form have results that can be worked out by
// hand. The record tests write and cut streams and then use what is read back.
MbCartPoint3D CurvePoint(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

MbVector3D CurveDer(const MbCurve3D& c, double t) {
  MbVector3D d;
  c._FirstDer(t, d);
  return d;
}

TEST(SectorSurface, PointsBlendTheCurveWithTheApex) {
  for (MbSectorSurface* made : {swept::CircleSector(), swept::NurbsSector()}) {
    Held<MbSectorSurface> s(made);
    EXPECT_EQ(s->IsA(), gt_SectorSurface);
    EXPECT_EQ(s->IsUClosed(), s->GetCurve().IsClosed());
    EXPECT_FALSE(s->IsVClosed());
    EXPECT_FALSE(s->GetPoleVMax());
    EXPECT_FALSE(s->IsPole(0.1, 1.0));
    const std::vector<double> r = SplitMixUnits(40, 9);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
      // v stops at 1.0 here, unlike the lower side, which goes to -0.5: past the apex the surface
      // does not follow the formula but stays at the apex, as checked below with v = 2.
      const double v = -0.5 + 1.5 * r[i + 1];
      const MbCartPoint3D c = CurvePoint(s->GetCurve(), u);
      testkit::ExpectPoint(testkit::At(*s, u, v), c * (1.0 - v) + s->GetApex() * v, 1e-12 * 10);
    }
    // Beyond the apex the surface stops; below the curve it goes on.
    const MbCartPoint3D c = CurvePoint(s->GetCurve(), s->GetUMin());
    testkit::ExpectPoint(testkit::At(*s, s->GetUMin(), 2.0), s->GetApex(), 1e-15);
    // At v = -1 the blend is 2 * C - A, the segment continued backwards through the curve by its
    // own length.
    testkit::ExpectPoint(testkit::At(*s, s->GetUMin(), -1.0), c * 2.0 - MbVector3D(s->GetApex()), 1e-12);
  }
}

TEST(SectorSurface, DerivativesMatchDifferences) {
  for (MbSectorSurface* made : {swept::CircleSector(), swept::NurbsSector()}) {
    Held<MbSectorSurface> s(made);
    const std::vector<double> r = SplitMixUnits(12, 4);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      const double v = 0.05 + 0.9 * r[i + 1];
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, 1e-5, testkit::Continuation::Analytic);
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, 1e-5);
      // A cone over a curve is developable: the normal is constant along a segment.
      testkit::ExpectNormalDerivatives(*s, u, v, 1e-4, 1e-5);
    }
    testkit::ExpectFormsAgree(*s);
  }
}

TEST(SectorSurface, UDerivativeKeepsItsFloorAtTheApex) {
  Held<MbSectorSurface> s(swept::CircleSector());
  const double u = 1.2;
  double a = u, b = 1.0;
  // The true factor 1 - v is zero at the apex. The surface keeps 0.0001 instead, so the derivative
  // still shows the curve's direction there.
  testkit::ExpectVector(s->DeriveU(a, b), CurveDer(s->GetCurve(), u) * 0.0001, 1e-15);
  a = u, b = 1.0;
  // The second derivative has no such floor and is exactly zero at v = 1.
  testkit::ExpectVector(s->DeriveUU(a, b), 0, 0, 0, 0.0);
  a = u, b = 1.0;
  MbVector3D t;
  // The floor is what makes this possible: a zero vector could not be normalised, while the small
  // one gives the curve's unit tangent.
  s->TangentU(a, b, t);
  const MbVector3D d = CurveDer(s->GetCurve(), u);
  testkit::ExpectVector(t, d / d.Length(), 1e-15);
}

TEST(SectorSurface, NormalIsTheSameAlongASegmentAndZeroWithTheApexOnTheTangent) {
  Held<MbSectorSurface> s(swept::NurbsSector());
  const double u = s->GetUMin() + 0.3 * (s->GetUMax() - s->GetUMin());
  double a = u, b = 0.0;
  const MbVector3D n0 = s->Normal(a, b);
  for (double v : {0.25, 0.5, 0.99, 1.0}) {
    a = u, b = v;
    // v = 1 is among the samples, so the normal has to be found at the apex as well, with the same
    // value as on the curve.
    testkit::ExpectVector(s->Normal(a, b), n0, 1e-15);
  }
  // On the side of Pu x Pv below the apex.
  a = u, b = 0.5;
  // The operator | is the cross product and * the dot product here. A positive result fixes the
  // sign of the normal, which the comparison along the segment cannot do.
  EXPECT_GT((s->DeriveU(a, b) | s->DeriveV(a, b)) * n0, 0.0);
  // The apex on the tangent line at u = 0 of the circle: C(0) + C'(0).
  MbCircle3D* circle = swept::XYCircle();
  // The segment from C(0) to this apex is parallel to the tangent C'(0), so the cross product
  // vanishes and there is no direction to return. A zero vector is expected, not NaN from a
  // division by its length.
  const MbCartPoint3D apex = CurvePoint(*circle, 0.0) + CurveDer(*circle, 0.0);
  Held<MbSectorSurface> flat(new MbSectorSurface(*circle, apex, true));
  a = 0.0, b = 0.5;
  testkit::ExpectVector(flat->Normal(a, b), 0, 0, 0, 0.0);
}

TEST(SectorSurface, CircleIsoCurvesAreScaledCircles) {
  const MbCartPoint3D apex(1, 2, 4);
  Held<MbSectorSurface> s(swept::CircleSector(apex));
  std::unique_ptr<MbCurve3D> c(s->CurveU(0.25, nullptr));
  ASSERT_NE(c, nullptr);
  // At v = 0.25 the circle shrinks by 0.75 towards the apex: the centre moves to (0.25, 0.5, 1)
  // and the radius from 2 to 1.5.
  const MbCartPoint3D centre = MbCartPoint3D(0, 0, 0) * 0.75 + apex * 0.25;
  EXPECT_NEAR(c->GetRadius(), 1.5, 1e-15);
  for (double t : {0.0, 1.0, 2.5, 5.0}) {
    EXPECT_NEAR((CurvePoint(*c, t) - centre).Length(), 1.5, 1e-12);
    testkit::ExpectPoint(CurvePoint(*c, t), testkit::At(*s, t, 0.25), 1e-12);
  }
  // For a circle v = 1 still gives a curve, one shrunk to the apex point. The spline case below
  // returns null instead, so callers have to allow for both.
  std::unique_ptr<MbCurve3D> top(s->CurveU(1.0, nullptr));
  ASSERT_NE(top, nullptr);
  testkit::ExpectPoint(CurvePoint(*top, 1.0), apex, 1e-12);
  // Beyond the apex: the centre mirrored through it.
  std::unique_ptr<MbCurve3D> beyond(s->CurveU(2.0, nullptr));
  ASSERT_NE(beyond, nullptr);
  // A plane circle is converted to its conic first.
  MbPlacement3D place;
  Held<MbSectorSurface> plane(new MbSectorSurface(*testkit::PlaneCircle(place, 2.0), apex, true));
  std::unique_ptr<MbCurve3D> pc(plane->CurveU(0.25, nullptr));
  ASSERT_NE(pc, nullptr);
  for (double t : {0.0, 2.5}) testkit::ExpectPoint(CurvePoint(*pc, t), testkit::At(*plane, t, 0.25), 1e-12);
}

TEST(SectorSurface, OtherIsoCurves) {
  Held<MbSectorSurface> s(swept::NurbsSector());
  EXPECT_EQ(s->CurveU(1.0, nullptr), nullptr);
  std::unique_ptr<MbCurve3D> c0(s->CurveU(0.0, nullptr));
  ASSERT_NE(c0, nullptr);
  std::unique_ptr<MbCurve3D> half(s->CurveU(0.5, nullptr));
  ASSERT_NE(half, nullptr);
  std::unique_ptr<MbCurve3D> segment(s->CurveV(0.3, nullptr));
  // The segment runs from the curve to the apex, so its last parameter is the apex end.
  testkit::ExpectPoint(CurvePoint(*segment, segment->GetTMax()), s->GetApex(), 1e-15);
}

TEST(SectorSurface, NurbsIsExact) {
  // The rational quadratic half circle: its rows carry the arc's weights.
  MbPlacement3D place;
  for (MbSectorSurface* made :
       {swept::CircleSector(), swept::NurbsSector(),
        new MbSectorSurface(*testkit::PlaneNurbsArc(place, 1.5), MbCartPoint3D(0.5, 0.5, 2), true)}) {
    Held<MbSectorSurface> s(made);
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetVDegree(), 2);
    const Array2<double>& w = n->GetWeights();
    ASSERT_EQ(w.RowCount(), 2u);
    // Equal weights in both rows let the denominator cancel out of the v direction. The surface
    // then stays an exact linear blend in v; with different weights v would no longer be the plain
    // fraction along the segment.
    for (unsigned i = 0; i < w.ColumnCount(); ++i) EXPECT_EQ(w(0, i), w(1, i));
    const std::vector<double> r = SplitMixUnits(60, 13);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
      const double v = r[i + 1];
      MbCartPoint3D q;
      n->_PointOn(u, v, q);
      if (s->GetCurve().IsA() != gt_Circle3D) {
        testkit::ExpectPoint(q, testkit::At(*s, u, v), 1e-10);
        continue;
      }
      // The rational circle runs at another speed: its point, taken back from the apex, lies on
      // the circle of radius 2 in the x-y plane.
      const MbVector3D c = (MbVector3D(q) - MbVector3D(s->GetApex()) * v) / (1.0 - v);
      EXPECT_NEAR(std::hypot(c.x, c.y), 2.0, 1e-10 / (1.0 - v));
      EXPECT_NEAR(c.z, 0.0, 1e-10 / (1.0 - v));
    }
    // The apex row: every point of it is the apex.
    for (double k : {0.0, 0.3, 0.7, 1.0}) {
      MbCartPoint3D q;
      n->_PointOn(s->GetUMin() + k * (s->GetUMax() - s->GetUMin()), 1.0, q);
      testkit::ExpectPoint(q, s->GetApex(), 1e-12);
    }
  }
}

TEST(SectorSurface, IsSameLooksAtTheApexAndIsEqualDoesNot) {
  Held<MbSectorSurface> a(swept::CircleSector(MbCartPoint3D(1, 2, 4)));
  // The apex moves by 1e-6 in z. That is enough for IsSame to tell the surfaces apart, while
  // IsEqual still accepts them.
  Held<MbSectorSurface> b(swept::CircleSector(MbCartPoint3D(1, 2, 4 + 1e-6)));
  Held<MbSectorSurface> c(swept::CircleSector(MbCartPoint3D(1, 2, 4)));
  EXPECT_FALSE(a->IsSame(*b));
  EXPECT_TRUE(a->IsEqual(*b));
  EXPECT_TRUE(a->IsSame(*c));
}

TEST(SectorSurface, BoxHoldsTheCurveAndTheApexAndStepsSpanTheSegments) {
  Held<MbSectorSurface> s(swept::CircleSector(MbCartPoint3D(1, 2, 4)));
  MbCube box;
  s->AddYourGabaritTo(box);
  // The circle has radius 2 about the origin, so the box must reach x = -2, and the apex raises it
  // to z = 4.
  EXPECT_LE(box.pmin.x, -2.0 + 1e-12);
  EXPECT_GE(box.pmax.z, 4.0);
  EXPECT_EQ(s->StepV(0.1, 0.1, 0.01), 1.0);
  // The deviation step takes a quarter of the segment, while the sag step above takes the whole of
  // it.
  EXPECT_EQ(s->DeviationStepV(0.1, 0.1, 0.1), 0.25);
  SArray<double> us, vs;
  s->GetTesselation(0.01, 0, 0.0, Math::PI2, 0.0, 1.0, us, vs);
  EXPECT_EQ(vs.Count(), 2u);
}

TEST(SectorRecord, RoundTripKeepsCurveAndApex) {
  for (MbSectorSurface* made : {swept::CircleSector(), swept::NurbsSector()}) {
    Held<MbSectorSurface> s(made);
    std::unique_ptr<MbSectorSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    // A tolerance of 0.0 asks for the apex to return with unchanged coordinates.
    testkit::ExpectPoint(back->GetApex(), s->GetApex(), 0.0);
    EXPECT_EQ(back->GetVMax(), 1.0);
    EXPECT_EQ(back->GetUMax(), s->GetUMax());
    testkit::ExpectStreamRoundTrip(*s);
  }
}

TEST(SectorRecord, AnApexThatIsNoNumberIsDamage) {
  Held<MbCurve3D> c(swept::HighSegment());
  for (double bad : {std::nan(""), HUGE_VAL}) {
    writer w;
    w.BeginRecord("MbSectorSurface");
    for (double k : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << k;
    w.writeObjectPointer(c.obj);
    // The bad value is put in the y coordinate between two good ones.
    w << 1.0 << bad << 2.0;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbSectorSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    // One bad coordinate discards the whole apex: the good 1 and 2 are dropped as well and the
    // origin is used.
    testkit::ExpectPoint(s->GetApex(), 0, 0, 0);
  }
  Held<MbSectorSurface> s(swept::NurbsSector());
  writer w;
  w.writeObjectPointer(s.obj);
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // The cast gives null when the cut record yields no sector surface; otherwise the object must
    // stand evaluation and conversion.
    if (auto* e = dynamic_cast<MbSectorSurface*>(got.get())) {
      double u = 0.5, v = 0.5;
      e->PointOn(u, v);
      std::unique_ptr<MbSplineSurface> nurbs(e->Nurbs(false));
    }
  }
}

} // namespace

// The expansion surface: the two origin rules and the point constructor, evaluation against the
// formula and differences, iso-curves, the product spline form (also over a box wider than the
// limits, and of a surface nobody holds), the tessellation, IsSame and the record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/ruled_fixture.h"

namespace {

using swept::Held;

// Checks a surface swept by carrying a form curve along a guide without turning it, so that a
// point is curve(u) + (guide(v) - origin) + vector. The origin is either the guide's start or the
// form curve's weight centre, and most expected values below are rebuilt from that sum with
// CurvePoint and compared with the surface's own evaluation. From there the tests go on to the
// spline conversion, the tessellation, comparison, transformations and the tape record. New
// surfaces start at use count 0, so a test either wraps them in Held, which releases them at scope
// end, or deletes them itself.
MbCartPoint3D CurvePoint(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// The rational form curve of 5 poles and the guide of 4 poles.
MbNurbs3D* FivePoleForm() {
  // Order 3 with 5 poles needs 5 + 3 = 8 knots. The triple knots at both ends clamp the curve, and
  // its parameter runs from 0 to 1.
  return MakeNurbs3D(3, false, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0.5}, {3, 1, 0}, {4, 0, 0}},
                     {1, 0.7, 1.3, 0.9, 1}, {0, 0, 0, 0.3, 0.6, 1, 1, 1});
}
MbNurbs3D* FourPoleGuide() {
  // Order 3 with 4 poles, hence 7 knots, again over 0 to 1. Its weights differ from the form
  // curve's, so a mix-up of the two directions shows in the product weights.
  return MakeNurbs3D(3, false, {{0, 0, 0}, {0, 1, 2}, {1, 2, 3}, {0, 3, 5}}, {1, 0.8, 1.2, 1},
                     {0, 0, 0, 0.5, 1, 1, 1});
}

TEST(ExpansionSurface, OriginAtTheGuideKeepsTheFormCurveAtTheStart) {
  Held<MbExpansionSurface> s(swept::CircleAlongNurbs(true, MbVector3D(0, 0, 0)));
  EXPECT_EQ(s->IsA(), gt_ExpansionSurface);
  // The tolerance is zero because under this rule the origin is the guide's start point itself,
  // not a value computed from it.
  testkit::ExpectPoint(s->GetOrigin(), CurvePoint(s->GetGuide(), s->GetVMin()), 0.0);
  EXPECT_TRUE(s->IsUClosed());
  EXPECT_FALSE(s->IsVClosed());
  EXPECT_EQ(s->GetVMin(), s->GetGuide().GetTMin());
  EXPECT_EQ(s->GetVMax(), s->GetGuide().GetTMax());
  // At vmin the term guide(v) - origin vanishes and the vector is zero, so the first section must
  // be the form curve with the same u.
  for (double u : {0.0, 1.0, 4.0})
    testkit::ExpectPoint(testkit::At(*s, u, s->GetVMin()), CurvePoint(s->GetCurve(), u), 1e-14);
  const double v = 0.5 * (s->GetVMin() + s->GetVMax());
  std::unique_ptr<MbCurve3D> iso(s->CurveU(v, nullptr));
  ASSERT_NE(iso, nullptr);
  // The iso-curve at v is the form curve displaced by the guide's travel since vmin. It has to
  // keep the form curve's parameter too, since both are evaluated at the same u.
  const MbVector3D shift = CurvePoint(s->GetGuide(), v) - CurvePoint(s->GetGuide(), s->GetVMin());
  for (double u : {0.0, 2.0})
    testkit::ExpectPoint(CurvePoint(*iso, u), CurvePoint(s->GetCurve(), u) + shift, 1e-12);
}

TEST(ExpansionSurface, OriginAtTheWeightCentreCarriesTheCentreAlongTheGuide) {
  const MbVector3D V(0.5, -1, 2);
  Held<MbExpansionSurface> s(swept::CircleAlongNurbs(false, V));
  // The circle is centred at zero, so its weight centre is zero as well. It is computed from the
  // curve, hence a tolerance instead of exact equality.
  testkit::ExpectPoint(s->GetOrigin(), 0, 0, 0, 1e-12);
  const double v = s->GetVMin() + 0.3 * (s->GetVMax() - s->GetVMin());
  // With a zero origin the section's centre sits at guide(v) + V, and the points of the section
  // stay at the circle's radius of 2 from it.
  const MbCartPoint3D centre = CurvePoint(s->GetGuide(), v) + V;
  for (double u : {0.0, 1.0, 3.0, 5.0}) EXPECT_NEAR((testkit::At(*s, u, v) - centre).Length(), 2.0, 1e-12);
}

TEST(ExpansionSurface, PointConstructorCarriesThePoint) {
  MbNurbs3D* guide = swept::OpenNurbs();
  const MbCartPoint3D start = CurvePoint(*guide, guide->GetTMin());
  // The given point takes the place of the origin in the sum. When it equals the guide's start the
  // two cancel, and the stored vector must be exactly zero.
  Held<MbExpansionSurface> zero(new MbExpansionSurface(start, *swept::XYCircle(), *guide, true, false));
  testkit::ExpectVector(zero->GetVector(), 0, 0, 0, 0.0);
  // A point off the guide's start leaves a vector of start - point. The sum curve(u) + guide(v) -
  // start + (start - point) then reduces to curve(u) + guide(v) - point, which is what the loop
  // expects.
  const MbCartPoint3D point(1, 2, 3);
  Held<MbExpansionSurface> s(new MbExpansionSurface(point, *swept::XYCircle(), *guide, true, true));
  EXPECT_TRUE(s->IsOriginAtGuide());
  for (double u : {0.5, 2.0})
    for (double k : {0.0, 0.4, 1.0}) {
      const double v = s->GetVMin() + k * (s->GetVMax() - s->GetVMin());
      testkit::ExpectPoint(testkit::At(*s, u, v),
                           CurvePoint(s->GetCurve(), u) + (CurvePoint(s->GetGuide(), v) - point), 1e-12);
    }
}

TEST(ExpansionSurface, DerivativesMatchDifferences) {
  for (MbExpansionSurface* made :
       {swept::CircleAlongNurbs(true), swept::CircleAlongNurbs(false),
        new MbExpansionSurface(*FivePoleForm(), *FourPoleGuide(), false, MbVector3D(1, 1, 1), true, true)}) {
    Held<MbExpansionSurface> s(made);
    const std::vector<double> r = SplitMixUnits(12, 6);
    for (size_t i = 0; i < r.size(); i += 2) {
      // The factor maps 0 to 5% and 1 to 95% of the range, which leaves room for differences on
      // both sides of a sample without reaching the limits.
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      const double v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * (0.05 + 0.9 * r[i + 1]);
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, 1e-5, testkit::Continuation::Analytic);
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, 1e-5);
      testkit::ExpectNormalDerivatives(*s, u, v, 1e-4, 1e-5);
    }
    testkit::ExpectFormsAgree(*s);
    // DeriveU is the same for every v and leaves v alone.
    double a = 1.0, b = 17.0;
    const MbVector3D du = s->DeriveU(a, b);
    EXPECT_EQ(b, 17.0);
    // Both parameters go in by reference, so a is set again in case the first call changed it. The
    // second call takes a v within the limits and must give the identical vector.
    a = 1.0, b = s->GetVMin();
    testkit::ExpectVector(s->DeriveU(a, b), du, 0.0);
    // The surface is a function of u plus a function of v, so the mixed derivative is exactly
    // zero, not merely small.
    testkit::ExpectVector(s->DeriveUV(a, b), 0, 0, 0, 0.0);
  }
}

TEST(ExpansionSurface, TransformVectorCorrectsV) {
  Held<MbExpansionSurface> s(swept::CircleAlongNurbs(true, MbVector3D(0, 0, 1)));
  // The guide is open, so a v lying 3 past the end must come back as vmax through the reference.
  // The expected shift is then built from the corrected v.
  double v = s->GetVMax() + 3.0;
  MbVector3D shift;
  s->TransformVector(v, shift);
  EXPECT_EQ(v, s->GetVMax());
  // The shift is the whole displacement from the form curve to the section at v, with the
  // surface's own vector included.
  testkit::ExpectVector(shift, (CurvePoint(s->GetGuide(), v) - s->GetOrigin()) + MbVector3D(0, 0, 1), 1e-14);
}

TEST(ExpansionSurface, ProductNurbsHasTheWeightProductsAndIsExact) {
  Held<MbExpansionSurface> s(
      new MbExpansionSurface(*FivePoleForm(), *FourPoleGuide(), false, MbVector3D(1, 1, 1), true, true));
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  ASSERT_NE(n, nullptr);
  const Array2<double>& w = n->GetWeights();
  // Rows follow the guide's poles (v) and columns the form curve's (u), so w(j, i) is read with
  // the guide index first.
  ASSERT_EQ(w.RowCount(), 4u);
  ASSERT_EQ(w.ColumnCount(), 5u);
  const double a[] = {1, 0.7, 1.3, 0.9, 1}, b[] = {1, 0.8, 1.2, 1};
  // The weight of a product pole is the product of the two curve weights: row 1, column 2 gives
  // 1.3 * 0.8 = 1.04.
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(w(j, i), a[i] * b[j]);
  // Both curves run from 0 to 1, so the random units serve directly as u and v without scaling.
  const std::vector<double> r = SplitMixUnits(60, 17);
  for (size_t i = 0; i < r.size(); i += 2) {
    MbCartPoint3D q;
    n->_PointOn(r[i], r[i + 1], q);
    testkit::ExpectPoint(q, testkit::At(*s, r[i], r[i + 1]), 1e-10);
  }
}

TEST(ExpansionSurface, ProductOfAClosedFormCurveLiesOnTheSurface) {
  const MbVector3D V(0.5, -1, 2);
  Held<MbExpansionSurface> s(swept::CircleAlongNurbs(false, V));
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  ASSERT_NE(n, nullptr);
  // Each direction closed as the curve's NURBS form is, never clamped or reopened here.
  MbNurbs3D form;
  ASSERT_TRUE(s->GetCurve().Nurbs(form, s->GetUMin(), s->GetUMax(), 1, false));
  EXPECT_EQ(n->IsUClosed(), form.IsClosed());
  EXPECT_FALSE(n->IsVClosed());
  // The circle's rational form runs at its own speed in u; v is the guide's own parameter.
  const std::vector<double> r = SplitMixUnits(40, 23);
  for (size_t i = 0; i < r.size(); i += 2) {
    const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
    const double v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * r[i + 1];
    MbCartPoint3D q;
    n->_PointOn(u, v, q);
    // Because the spline's u does not match the circle's angle, the points cannot be compared at
    // equal u. The test instead asks that the point lie on the section at v: at radius 2 around
    // guide(v) + V, and in the plane of the circle, which is parallel to XY.
    const MbVector3D d = q - (CurvePoint(s->GetGuide(), v) + V);
    EXPECT_NEAR(std::hypot(d.x, d.y), 2.0, 1e-10);
    EXPECT_NEAR(d.z, 0.0, 1e-10);
  }
}

TEST(ExpansionSurface, AClosedNurbsFormCurveGivesAClosedExactDirection) {
  // Here the form curve is already a NURBS, so conversion keeps its parameter. Unlike with the
  // circle, the spline and the surface can be compared point for point at the same u and v.
  MbNurbs3D* loop =
      UniformNurbs3D(4, true, {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0.5}, {0, -2, 0}, {1, -1, 0.2}}, {});
  Held<MbExpansionSurface> s(
      new MbExpansionSurface(*loop, *FourPoleGuide(), true, MbVector3D(1, 0, 0), true, true));
  ASSERT_TRUE(s->IsUClosed());
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->IsUClosed());
  const std::vector<double> r = SplitMixUnits(40, 29);
  for (size_t i = 0; i < r.size(); i += 2) {
    const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * r[i];
    const double v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * r[i + 1];
    MbCartPoint3D q;
    n->_PointOn(u, v, q);
    testkit::ExpectPoint(q, testkit::At(*s, u, v), 1e-10);
  }
}

TEST(RuledSectorExpansion, BreakInformation) {
  MbBreakInfo info;
  Held<MbSectorSurface> sector(swept::CircleSector());
  // The sector is expected to report a break in v, the ruled and expansion surfaces none in either
  // direction. The returned flag is what counts here; the contents of info are not examined.
  EXPECT_TRUE(sector->GetBreakInfoV(info));
  Held<MbRuledSurface> ruled(swept::TwoNurbsRuled());
  EXPECT_FALSE(ruled->GetBreakInfoU(info));
  EXPECT_FALSE(ruled->GetBreakInfoV(info));
  Held<MbExpansionSurface> expansion(swept::CircleAlongNurbs(true));
  EXPECT_FALSE(expansion->GetBreakInfoU(info));
  EXPECT_FALSE(expansion->GetBreakInfoV(info));
}

TEST(ExpansionSurface, NurbsOverAWiderBoxReproducesTheSurface) {
  for (bool atGuide : {true, false}) {
    Held<MbExpansionSurface> s(new MbExpansionSurface(*swept::OpenNurbs(), *FourPoleGuide(), atGuide,
                                                      MbVector3D(2, -1, 3), true, true));
    // The box reaches past the limits on all four sides, so the conversion has to cover the
    // surface's continuation as well as its inside.
    const double ua = s->GetUMin() - 0.2, ub = s->GetUMax() + 0.2, va = s->GetVMin() - 0.1,
                 vb = s->GetVMax() + 0.1;
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(ua, ub, va, vb, false));
    ASSERT_NE(n, nullptr);
    MbCube box;
    s->AddYourGabaritTo(box);
    const std::vector<double> r = SplitMixUnits(60, 19);
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = ua + (ub - ua) * r[i], v = va + (vb - va) * r[i + 1];
      MbCartPoint3D q;
      n->_PointOn(u, v, q);
      // Outside the limits the spline may be an approximation, so the bound is relative: 1e-4 of
      // the diagonal of the surface's own box, not of the widened one.
      EXPECT_LT((q - testkit::At(*s, u, v)).Length(), 1e-4 * box.GetDiagonal()) << u << " " << v;
    }
  }
}

TEST(ExpansionSurface, ConvertingASurfaceNobodyHoldsLeavesItAlive) {
  // Count 0: the surface curves of the extension hold it for a while and must not delete it.
  MbExpansionSurface* s =
      new MbExpansionSurface(*swept::OpenNurbs(), *FourPoleGuide(), true, MbVector3D(), true, true);
  // Held would raise the count to 1 and hide the case, so a raw pointer is used. The box exceeds
  // the limits at umin and at vmax, which makes the conversion extend the surface in both
  // directions.
  std::unique_ptr<MbSplineSurface> n(
      s->Nurbs(s->GetUMin() - 0.5, s->GetUMax(), s->GetVMin(), s->GetVMax() + 0.5, false));
  ASSERT_NE(n, nullptr);
  // The temporary holders must have given back their counts without deleting the surface at zero.
  // It therefore still belongs to the test, which deletes it below.
  EXPECT_EQ(s->GetUseCount(), 0);
  delete s;
}

TEST(ExpansionSurface, TessellationStepsEachDirectionOnce) {
  // The step is the one the guide reports. With 0.3 the walk reaches 0.6 and has 0.4 left; that is
  // split into two steps of 0.2, giving 0.8 and 1, instead of 0.3 followed by a sliver of 0.1.
  // Steps of 0.5 and 1 fit evenly and need no such split.
  const struct {
    double step;
    std::vector<double> values;
  } cases[] = {{0.3, {0, 0.3, 0.6, 0.8, 1}}, {0.5, {0, 0.5, 1}}, {1.0, {0, 1}}};
  for (const auto& k : cases) {
    Held<MbExpansionSurface> s(new MbExpansionSurface(*swept::XYCircle(), *new BadStepStraight3D(k.step),
                                                      true, MbVector3D(), true, true));
    SArray<double> us, vs;
    // The v limits are passed in reverse, 1 before 0, yet the values must come out rising from 0
    // to 1.
    s->GetTesselation(0.01, 0, 0.0, Math::PI2, 1.0, 0.0, us, vs);
    ASSERT_EQ(vs.Count(), k.values.size()) << k.step;
    for (size_t i = 0; i < k.values.size(); ++i) EXPECT_NEAR(vs[unsigned(i)], k.values[i], 1e-15);
    // The guide's step governs v alone. The u values come from the circle, and their ends must
    // equal the requested limits exactly.
    EXPECT_GT(us.Count(), 2u);
    EXPECT_EQ(us[0], 0.0);
    EXPECT_EQ(us[us.Count() - 1], Math::PI2);
  }
  // Steps that are no number or do not move end the walk at the bound.
  for (double bad : {std::nan(""), 0.0, -1.0, HUGE_VAL}) {
    Held<MbExpansionSurface> s(new MbExpansionSurface(*swept::XYCircle(), *new BadStepStraight3D(bad), true,
                                                      MbVector3D(), true, true));
    SArray<double> us, vs;
    s->GetTesselation(0.01, 1, 0.0, 1.0, 0.0, 1.0, us, vs);
    // Returning at all is part of the check: a walk that added 0 or -1 would not arrive at the
    // bound. At least both ends are required, with the last one exact.
    ASSERT_GE(vs.Count(), 2u);
    EXPECT_EQ(vs[vs.Count() - 1], 1.0);
  }
}

TEST(ExpansionSurface, IsSameComparesTheVectorsAndIsEqualTheCurves) {
  Held<MbExpansionSurface> a(swept::CircleAlongNurbs(true, MbVector3D(1, 2, 3)));
  // A difference of 1e-6 in one vector component is enough to make IsSame fail, while IsEqual does
  // not look at the vector.
  Held<MbExpansionSurface> b(swept::CircleAlongNurbs(true, MbVector3D(1, 2, 3 + 1e-6)));
  Held<MbExpansionSurface> c(swept::CircleAlongNurbs(true, MbVector3D(1, 2, 3)));
  EXPECT_FALSE(a->IsSame(*b));
  EXPECT_TRUE(a->IsEqual(*b));
  EXPECT_TRUE(a->IsSame(*c));
  // Curves and vector match those of a; the origin rule alone differs, and IsSame must notice it.
  Held<MbExpansionSurface> d(swept::CircleAlongNurbs(false, MbVector3D(1, 2, 3)));
  EXPECT_FALSE(a->IsSame(*d));
}

// Moving, rotating and transforming the surface moves its points alike (apex, origin and vector
// included), and SetEqual makes an equal surface the same.
TEST(RuledSectorExpansion, TransformationsCarryEveryPoint) {
  MbMatrix3D m;
  m.Rotate(MbAxis3D(MbCartPoint3D(1, 0, 0), MbVector3D(1, 2, 2)), 0.7);
  m.Move(MbVector3D(3, -1, 2));
  const MbAxis3D axis(MbCartPoint3D(0, 1, 0), MbVector3D(0, 1, 1));
  const MbVector3D shift(1, 2, -3);
  std::vector<MbSurface*> made = {swept::CircleSegmentRuled(), swept::ConeLikeRuled(), swept::NurbsSector(),
                                  swept::CircleAlongNurbs(false, MbVector3D(1, 0, 2))};
  for (MbSurface* raw : made) {
    Held<MbSurface> s(raw);
    SCOPED_TRACE(s->IsA());
    for (int kind = 0; kind < 3; ++kind) {
      // A fresh copy for each kind keeps the three motions from adding up, and s stays unmoved as
      // the reference.
      std::unique_ptr<MbSurface> c(static_cast<MbSurface*>(s->Duplicate()));
      if (kind == 0) c->Transform(m);
      if (kind == 1) c->Move(shift);
      if (kind == 2) c->Rotate(axis, 0.4);
      for (double a : {0.1, 0.6})
        for (double b : {0.0, 0.3, 1.0}) {
          // Parameters come from the original's limits and are used on both surfaces, so a
          // transformation must also leave the parametrization unchanged.
          const double u = s->GetUMin() + a * (s->GetUMax() - s->GetUMin());
          const double v = s->GetVMin() + b * (s->GetVMax() - s->GetVMin());
          MbCartPoint3D p = testkit::At(*s, u, v);
          if (kind == 0) p.Transform(m);
          if (kind == 1) p += shift;
          if (kind == 2) p.Rotate(axis, 0.4);
          testkit::ExpectPoint(testkit::At(*c, u, v), p, 1e-12);
        }
      // IsEqual still holds after the motion, so it is no test of position; IsSame is. SetEqual
      // must then bring the copy back to the original's geometry.
      EXPECT_TRUE(s->IsEqual(*c));
      EXPECT_FALSE(s->IsSame(*c));
      EXPECT_TRUE(c->SetEqual(*s));
      EXPECT_TRUE(c->IsSame(*s));
    }
  }
}

TEST(ExpansionRecord, RoundTripRecomputesTheOrigin) {
  Held<MbExpansionSurface> s(swept::CircleAlongNurbs(false, MbVector3D(0.5, 0.25, 0)));
  std::unique_ptr<MbExpansionSurface> back(testkit::RoundTrip(*s));
  ASSERT_NE(back, nullptr);
  // The record holds the vector and the origin rule but no origin, as the record written by hand
  // in the next test shows. Reading derives the origin again from the curves, hence a small
  // tolerance here and exact equality for the vector.
  testkit::ExpectPoint(back->GetOrigin(), s->GetOrigin(), 1e-15);
  testkit::ExpectVector(back->GetVector(), s->GetVector(), 0.0);
  EXPECT_FALSE(back->IsOriginAtGuide());
  EXPECT_EQ(back->GetVMax(), s->GetVMax());
  testkit::ExpectStreamRoundTrip(*s);
}

TEST(ExpansionRecord, DamageKeepsTheStandInsAndTheErrorBit) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurve3D> form(swept::HighSegment());
  // The three cases are a null guide, an object that is not a curve, and a usable guide combined
  // with a vector whose y is not a number.
  const TapeBase* guides[] = {nullptr, plane.obj, form.obj};
  const double vectors[] = {0.0, 0.0, std::nan("")};
  for (int k = 0; k < 3; ++k) {
    writer w;
    w.BeginRecord("MbExpansionSurface");
    for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
    w.writeObjectPointer(form.obj);
    w.writeObjectPointer(guides[k]);
    w << 1.0 << vectors[k] << 0.0;
    w << static_cast<unsigned char>(1);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbExpansionSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    // All three records must still yield a surface, with the error bit set in the reader. The
    // guide counts as read in the last case, where the vector is what was damaged and must have
    // been replaced by finite values.
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << k;
    EXPECT_EQ(s->GuideRead(), k == 2);
    EXPECT_TRUE(std::isfinite(s->GetVector().y));
    double u = 0.5, v = 0.5;
    s->PointOn(u, v);
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    EXPECT_EQ(n != nullptr, k == 2);
  }
  Held<MbExpansionSurface> s(swept::CircleAlongNurbs(true));
  writer w;
  w.writeObjectPointer(s.obj);
  // The record is cut at each length from 0 to one byte short of complete. The reader may return
  // nothing, and the cast then gives null; if a surface does come back, it must survive evaluation
  // and conversion. The results themselves are not compared.
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* e = dynamic_cast<MbExpansionSurface*>(got.get())) {
      double u = 0.5, v = 0.5;
      e->PointOn(u, v);
      std::unique_ptr<MbSplineSurface> nurbs(e->Nurbs(false));
    }
  }
}

} // namespace

// The exaction surface: the evolution surface when the corrections are off, the cut edges in their
// planes (also after a scale), the switches, the corrections' terms, finite differences, copies,
// the base's scale, the offsets and the spline form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/evolution_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using swept::Held;
using swept::SpineHold;
using testkit::At;

// The largest distance of the edge P(u, v) from the plane through point perpendicular to normal.
double EdgeOffPlane(const MbSurface& s, double v, const MbCartPoint3D& point, MbVector3D normal) {
  // The normal must be of unit length for the dot product below to be a distance. It is passed by
  // value, so the caller's vector is not changed; it must not be zero.
  normal /= normal.Length();
  double worst = 0.0;
  // Seventeen samples, both ends included, run along the whole edge, and the worst one is
  // returned, so a single stray point is enough to fail a check.
  for (int i = 0; i <= 16; ++i) {
    const double u = s.GetUMin() + i / 16.0 * (s.GetUMax() - s.GetUMin());
    worst = std::fmax(worst, std::fabs((At(s, u, v) - point) * normal));
  }
  return worst;
}

TEST(ExactionSurface, WithTheCorrectionsOffItIsTheEvolutionSurface) {
  SpineHold spine(swept::HelixSpine());
  Held<MbEvolutionSurface> evolution(swept::PipeAlong(*spine, 1.0));
  // An angle within a tiny tolerance of zero counts as no cut, whichever its sign, so the three
  // values must lead to the same uncorrected surface.
  for (double angle : {0.0, kPi * 1e-8, -kPi * 1e-8}) {
    Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0, angle, angle));
    EXPECT_FALSE(s->UseCorrection0());
    EXPECT_FALSE(s->UseCorrection1());
    testkit::ExpectVector(s->GetCorrection0(), MbVector3D(), 0.0);
    // Each derivative in the testkit's table is compared, in both the extending and the correcting
    // form. The zero tolerance means that a correction switched off may not leave even rounding
    // behind.
    for (double u : {0.3, 4.0})
      for (double v : {0.0, 0.4, 1.0})
        for (int k = 0; k < testkit::detail::sdCount; ++k)
          for (bool ext : {true, false})
            testkit::ExpectVector(testkit::detail::SurfaceDerivativeOf(*s, k, u, v, ext),
                                  testkit::detail::SurfaceDerivativeOf(*evolution, k, u, v, ext), 0.0);
  }
}

TEST(ExactionSurface, TheCutEdgesLieInTheirPlanes) {
  SpineHold spine(swept::HelixSpine());
  Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0));
  ASSERT_TRUE(s->UseCorrection0());
  ASSERT_TRUE(s->UseCorrection1());
  const MbCurve3D& path = spine->GetCurve();
  // Limit point 1 is the start of the path and 2 its end. Each cut plane passes through the
  // spine's end point there, so the edge is measured against that point.
  EXPECT_LT(EdgeOffPlane(*s, s->GetVMin(), path.GetLimitPoint(1), swept::StartCut(*spine)), 1e-12);
  EXPECT_LT(EdgeOffPlane(*s, s->GetVMax(), path.GetLimitPoint(2), swept::EndCut(*spine)), 1e-11);
  // Not the plain section: the cuts tilt the edges.
  EXPECT_GT(EdgeOffPlane(*s, s->GetVMin(), path.GetLimitPoint(1), spine->GetStartTangent()), 0.1);
}

// The base's Scale goes through Transform: the cut planes are mapped as planes (the end one taken
// back to world space first), so that the edges stay cut under a uniform and a non-uniform scale.
TEST(ExactionSurface, TheCutEdgesStayInTheScaledPlanes) {
  SpineHold spine(swept::HelixSpine());
  struct Case {
    double sx, sy, sz;
  } cases[] = {{2, 2, 2}, {1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sy);
    Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0));
    // The ranges and two edge points are taken before the scale, because s is changed in place.
    const double umin = s->GetUMin(), umax = s->GetUMax(), vmin = s->GetVMin(), vmax = s->GetVMax();
    const MbCartPoint3D p0 = At(*s, 1.0, vmin), p1 = At(*s, 2.0, vmax);
    double ru = 0.0, rv = 0.0;
    // False and the zero factors say that the parameters are not rescaled, unlike the evolution
    // surface's Scale. The range checks confirm it, and the old u and v can be used again below.
    EXPECT_FALSE(s->Scale(c.sx, c.sy, c.sz, ru, rv));
    EXPECT_EQ(ru, 0.0);
    EXPECT_EQ(rv, 0.0);
    EXPECT_EQ(s->GetUMin(), umin);
    EXPECT_EQ(s->GetUMax(), umax);
    EXPECT_EQ(s->GetVMin(), vmin);
    EXPECT_EQ(s->GetVMax(), vmax);
    // The cut planes, scaled: normals n . diag(1/s).
    MbVector3D n0 = swept::StartCut(*spine), n1 = swept::EndCut(*spine);
    // Normals take the inverse factors to stay perpendicular to the stretched plane. Under (1, 2,
    // 3) the normal (0, 1, 1) becomes (0, 1/2, 1/3), and the in-plane direction (0, 1, -1) becomes
    // (0, 2, -3); their product is still zero.
    n0 = MbVector3D(n0.x / c.sx, n0.y / c.sy, n0.z / c.sz);
    n1 = MbVector3D(n1.x / c.sx, n1.y / c.sy, n1.z / c.sz);
    // The path comes from the surface's own spine, which has been scaled; the spine held by the
    // test has not.
    const MbCurve3D& path = s->GetSpine().GetCurve();
    EXPECT_LT(EdgeOffPlane(*s, vmin, path.GetLimitPoint(1), n0), 1e-10);
    EXPECT_LT(EdgeOffPlane(*s, vmax, path.GetLimitPoint(2), n1), 1e-10);
    // Points of the edges are the scaled points.
    testkit::ExpectPoint(At(*s, 1.0, vmin), MbCartPoint3D(p0.x * c.sx, p0.y * c.sy, p0.z * c.sz), 1e-9);
    // An uneven scale changes how the frame turns along the path, so at the far end just the plane
    // is checked. Under the uniform scale by 2 the end points must match as well.
    if (c.sx == c.sy)
      testkit::ExpectPoint(At(*s, 2.0, vmax), MbCartPoint3D(p1.x * 2, p1.y * 2, p1.z * 2), 1e-9);
  }
}

TEST(ExactionSurface, ARigidMotionKeepsTheCuts) {
  SpineHold spine(swept::HelixSpine());
  Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0));
  const MbAxis3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 1));
  MbMatrix3D m;
  m.Rotate(axis, 0.6);
  // One copy is turned by the matrix and the other by the axis and angle. Both have to carry the
  // cut planes along and arrive at the same points.
  std::unique_ptr<MbExactionSurface> byMatrix(s->Duplicate()), byRotate(s->Duplicate());
  byMatrix->Transform(m);
  byRotate->Rotate(axis, 0.6);
  for (double u : {0.5, 3.0})
    for (double v : {0.0, 0.5, 1.0}) {
      MbCartPoint3D p = At(*s, u, v);
      p.Rotate(axis, 0.6);
      testkit::ExpectPoint(At(*byMatrix, u, v), p, 1e-9);
      testkit::ExpectPoint(At(*byRotate, u, v), p, 1e-9);
    }
}

TEST(ExactionSurface, AStartNormalAlongTheTangentProjectsTheSectionAlongIt) {
  SpineHold spine(swept::HelixSpine());
  const MbVector3D t0 = spine->GetStartTangent();
  MbCircle3D* circle = new MbCircle3D(swept::StartPlacement(*spine), 1.0);
  Held<MbExactionSurface> s(
      new MbExactionSurface(*circle, *spine, true, MbVector3D(), t0, swept::EndCut(*spine), 0.5, 0.0, true));
  ASSERT_TRUE(s->UseCorrection0());
  EXPECT_FALSE(s->UseCorrection1());
  // The correction is the direction along which the section slides onto the cut plane, scaled by
  // the normal. When normal and tangent coincide it is simply -t0.
  testkit::ExpectVector(s->GetCorrection0(), -t0, 1e-15);
  // A section in the plane perpendicular to T0 is left as it is.
  for (double u : {0.0, 1.0, 2.5}) {
    MbCartPoint3D c;
    circle->_PointOn(u, c);
    // Points of this circle have no component along t0, so the projection has nothing to remove.
    testkit::ExpectPoint(At(*s, u, 0.0), c, 1e-12);
    MbVector3D x(1, 2, 3), y(x);
    double v = 0.0;
    s->AddTangent0(v, y);
    // At the start the correction has its full strength, and the end one is off. What remains of a
    // vector is therefore its part perpendicular to t0, tested with one that does have a component
    // along it.
    testkit::ExpectVector(y, x - t0 * (x * t0), 1e-14);
  }
}

// The section is slid along the tangent onto the cut plane. A plane that contains the tangent can
// never be reached that way, so such a normal must switch its correction off even though the angle
// is not zero.
TEST(ExactionSurface, ANormalPerpendicularToTheStartTangentLeavesItsCorrectionOff) {
  // A spine along z: T0 = (0, 0, 1) exactly, so that (1, 0, 0) is exactly perpendicular to it.
  SpineHold spine(
      new MbSpine(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 4)), false, true));
  // The case depends on the product of normal and tangent being exactly zero, so the tangent is
  // first checked without a tolerance.
  ASSERT_EQ(spine->GetStartTangent().z, 1.0);
  MbCircle3D* circle = new MbCircle3D(swept::StartPlacement(*spine), 1.0);
  Held<MbExactionSurface> s(new MbExactionSurface(*circle, *spine, true, MbVector3D(), MbVector3D(1, 0, 0),
                                                  MbVector3D(0, 1, 1), 0.5, 0.5, true));
  EXPECT_FALSE(s->UseCorrection0());
  EXPECT_TRUE(s->UseCorrection1());
}

TEST(ExactionSurface, TheCorrectionsHaveHalfTheirStrengthAtMidRange) {
  SpineHold spine(swept::HelixSpine());
  Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0));
  const MbVector3D x(0.2, -1.0, 0.5);
  const MbVector3D t0 = s->GetTangent0(), t1 = s->GetTangent1();
  const MbVector3D c0 = s->GetCorrection0(), c1 = s->GetCorrection1();
  double v = 0.5 * (s->GetVMin() + s->GetVMax());
  MbVector3D a(x);
  s->AddTangent0(v, a);
  // The start correction fades from 1 to 0 over the range while the end one grows from 0 to 1. In
  // the middle both count half, and each acts in proportion to the vector's component along its
  // own held normal.
  testkit::ExpectVector(a, x + c0 * (0.5 * (x * t0)) + c1 * (0.5 * (x * t1)), 1e-14);
  MbVector3D d(x);
  // AddTangent1 replaces the vector instead of adding to it, so x itself is absent from the
  // expected value. The weights are linear in v, so their slopes are plus and minus 1 / span, and
  // no v has to be passed.
  s->AddTangent1(d);
  const double span = s->GetVMax() - s->GetVMin();
  testkit::ExpectVector(d, c1 * ((x * t1) / span) - c0 * ((x * t0) / span), 1e-14);
  // DeriveUV carries the A'(C') . M term: without it the mixed derivative would be C' . M'.
  double u = 1.0, w = v;
  MbVector3D uv;
  s->DeriveUV(u, w, uv);
  MbVector3D c1d;
  s->GetCurve()._FirstDer(1.0, c1d);
  MbSpine& own = const_cast<MbSpine&>(s->GetSpine());
  // GetMatrix and GetMatrixDer give the frame last computed, so this call has to come first. It
  // changes the spine's stored state, hence the const_cast above.
  own.CalculateMatrix(w);
  MbVector3D plain(c1d);
  // The product rule for A(C') . M splits into A(C') . M' and A'(C') . M. They are built
  // separately here and then compared with DeriveUV as a sum.
  s->AddTangent0(w, plain);
  plain.Transform(own.GetMatrixDer());
  MbVector3D term(c1d);
  s->AddTangent1(term);
  term.Transform(own.GetMatrix());
  testkit::ExpectVector(uv, plain + term, 1e-12);
  // The second term must be large enough to notice, or the comparison above would also pass for a
  // derivative that lacks it.
  EXPECT_GT(term.Length(), 1e-3);
}

TEST(ExactionSurface, DerivativesAgreeWithFiniteDifferences) {
  SpineHold spine(swept::HelixSpine());
  Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0));
  for (double u : {0.4, 3.5})
    for (double v : {0.05, 0.5, 0.93}) {
      swept::ExpectCarriedDerivatives(*s, u, v, true, 1e-5, 1e-5);
      swept::ExpectCarriedDerivatives(*s, u, v, false, 1e-5, 1e-5);
    }
  // The corrections extrapolate linearly beyond the range.
  swept::ExpectCarriedDerivatives(*s, 0.4, 1.05, true, 1e-5, 1e-5);
  // Before the start the weights go on along their straight lines too: at v = -0.05 the start
  // correction counts 1.05 and the end one -0.05.
  swept::ExpectCarriedDerivatives(*s, 0.4, -0.05, true, 1e-5, 1e-5);
  testkit::ExpectFormsAgree(*s);
  MbVector3D s3;
  spine->GetCurve()._ThirdDer(0.3, s3);
  // As on the evolution surface, the third derivative in v is the spine curve's alone; neither the
  // corrections nor u may show in it.
  testkit::ExpectVector(testkit::detail::SurfaceDerivativeOf(*s, testkit::detail::sdVVV, 2.0, 0.3, true), s3,
                        0.0);
}

TEST(ExactionSurface, ACopyKeepsTheEndNormalAsHeldAndEvaluatesIdentically) {
  SpineHold spine(swept::HelixSpine());
  Held<MbExactionSurface> s(swept::CutPipeAlong(*spine, 1.0));
  std::unique_ptr<MbExactionSurface> copy(s->Duplicate());
  // The end normal is held in the start frame. A copy has to take it over as it is, since mapping
  // it into that frame a second time would turn the end cut.
  testkit::ExpectVector(copy->GetTangent1(), s->GetTangent1(), 0.0);
  EXPECT_TRUE(copy->IsSame(*s));
  EXPECT_TRUE(copy->IsEqual(*s));
  for (double u : {0.1, 2.0})
    for (double v : {0.0, 0.3, 1.0}) testkit::ExpectPoint(At(*copy, u, v), At(*s, u, v), 0.0);
}

TEST(ExactionSurface, AnOffsetWithACorrectionOnIsTheGenericOffset) {
  SpineHold spine(swept::HelixSpine());
  const MbPlacement3D start = swept::StartPlacement(*spine);
  // The two angles take the same surface through both branches: 0.5 switches the corrections on,
  // and 0.0 switches them off although the cut normals are still given.
  for (double angle : {0.5, 0.0}) {
    Held<MbExactionSurface> s(new MbExactionSurface(*testkit::PlaneCircle(start, 1.0), *spine, true,
                                                    MbVector3D(), swept::StartCut(*spine),
                                                    swept::EndCut(*spine), angle, angle, true));
    std::unique_ptr<MbSurface> off(s->Offset(0.25, false));
    if (angle != 0.0) {
      EXPECT_EQ(off->IsA(), gt_OffsetSurface);
      continue;
    }
    // Without corrections the offset can keep the type, which also makes the cast below valid.
    ASSERT_EQ(off->IsA(), 59);
    auto& e = static_cast<MbExactionSurface&>(*off);
    EXPECT_FALSE(e.UseCorrection0());
    testkit::ExpectVector(e.GetTangent1(), s->GetTangent1(), 1e-12); // still held in the start frame
    for (double v : {0.0, 0.5, 1.0}) {
      MbCartPoint3D sv;
      spine->GetCurve()._PointOn(v, sv);
      // The profile's radius has grown from 1.0 to 1.25, and it is carried along the unchanged
      // path.
      EXPECT_NEAR(At(e, 1.0, v).DistanceToPoint(sv), 1.25, 1e-9);
    }
  }
}

TEST(ExactionSurface, NurbsPassesThroughTheCutEdgesAndFollowsTheSurface) {
  MbLineSegment3D* line = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 1, 8));
  MbNurbs3D* bent = HelixNurbs3D(false);
  // The list type is written out because the line and the NURBS curve have different pointer
  // types, from which a bare braced list could not deduce a common one.
  for (MbCurve3D* path : std::initializer_list<MbCurve3D*>{line, bent}) {
    SpineHold spine(new MbSpine(*path, false, true));
    MbPlaneCurve* arc = testkit::PlaneNurbsArc(swept::StartPlacement(*spine), 2.0);
    // This case combines the weight-centre origin, a shift that is not zero and both cuts, so the
    // spline has to take all of them into account together.
    Held<MbExactionSurface> s(new MbExactionSurface(*arc, *spine, false, MbVector3D(0.1, 0.2, 0.0),
                                                    swept::StartCut(*spine), swept::EndCut(*spine), 0.5, 0.5,
                                                    true));
    MbExactionSurface* loose = s->Duplicate();
    std::unique_ptr<MbSplineSurface> n(loose->Nurbs(false));
    EXPECT_EQ(loose->GetUseCount(), 0);
    // The copy is deleted before the spline is evaluated, so the spline must not depend on the
    // surface it was made from.
    delete loose;
    ASSERT_NE(n, nullptr);
    MbCube box;
    s->AddYourGabaritTo(box);
    for (int i = 0; i <= 6; ++i)
      for (double fv : {0.0, 0.21, 0.5, 0.66, 1.0}) {
        const double u = i / 6.0, v = s->GetVMin() + fv * (s->GetVMax() - s->GetVMin());
        const double tol = (fv == 0.0 || fv == 1.0) ? 1e-10 : Math3D::approxEpsilon * box.GetDiagonal();
        // The profile is already a NURBS curve, so the spline and the surface are compared
        // directly at the same u, with no converted profile in between.
        testkit::ExpectPoint(At(*n, u, v), At(*s, u, v), tol);
      }
  }
}

} // namespace

// The rational blend of a fillet: equal to it at the fitted parameters, its exact derivatives
// against differences, the clamped v, the closed forms of the cross-section at v = 1/2, the moves
// that change it, its comparisons and copies, and the blend without a spine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/nurbs_blend.h"
#include "vw3surf/tests/swept/chamfer_fixture.h"

namespace {

using blend::Held;

// The distances cross over: r2 places the contact line on the top plane at x = |r2|, r1 the one on
// the side plane at height |r1|. CornerFillet(2.0, 1.0) thus touches the top at x = 1 and the side
// at z = 2. The absolute values keep both lines in place when a radius is negative.
MbFilletSurface* CornerFillet(double r1, double r2) {
  return new MbFilletSurface(
      *new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(std::fabs(r2), 0, std::fabs(r2), 3), true),
      *new MbSurfaceCurve(*blend::SidePlane(), *blend::Segment(0, std::fabs(r1), 3, std::fabs(r1)), true), r1,
      r2);
}

// The contact lines must match a ball of radius 2: the arc's radius is 5 + 2 = 7, and v = 0.2 on a
// cylinder of height 10 is height 2. The reparametrised segment runs over [0, pi] like the arc, so
// one u means the same angle on both sides.
MbFilletSurface* CylinderFillet() {
  return new MbFilletSurface(
      *new MbSurfaceCurve(*blend::TopPlane(), *new MbArc(MbCartPoint(0, 0), 7.0, 0.0, M_PI, 1), true),
      *new MbSurfaceCurve(*new MbCylinderSurface(MbPlacement3D(), 5.0, 10.0),
                          *new MbReparamCurve(*blend::Segment(0, 0.2, M_PI, 0.2), 0.0, M_PI), true),
      2.0, 2.0);
}

// Takes u and v by value because PointOn may clamp its arguments in place; the caller's numbers
// stay as they were.
MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  return p;
}

TEST(NurbsBlend, EqualsItsFilletAtTheFittedParameters) {
  for (MbFilletSurface* made : {CornerFillet(1.5, 1.5), CornerFillet(2.0, 1.0), CylinderFillet()}) {
    Held<MbFilletSurface> f(made);
    Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
    EXPECT_EQ(s->IsA(), gt_NurbsBlend);
    ASSERT_NE(s->GetSpine(), nullptr);
    EXPECT_EQ(s->GetUMin(), f->GetUMin());
    EXPECT_EQ(s->GetUMax(), f->GetUMax());
    EXPECT_EQ(s->GetVMin(), 0.0);
    EXPECT_EQ(s->GetVMax(), 1.0);
    const SArray<double>& params = s->GetSpine()->paramList;
    // The spine passes through its fitted data at these parameters, so the whole section must
    // agree to rounding, both contact lines (v = 0 and v = 1) included.
    for (unsigned i = 0; i < params.Count(); ++i)
      for (double v : {0.0, 0.2, 0.5, 0.9, 1.0})
        testkit::ExpectPoint(At(*s, params[i], v), At(*f, params[i], v), 1e-12);
    // Between them within the fit's accuracy.
    const std::vector<double> r = SplitMixUnits(20, 41);
    // The numbers are used in pairs, one for u and one for v, so 20 of them give ten points.
    for (size_t i = 0; i < r.size(); i += 2) {
      const double u = f->GetUMin() + (f->GetUMax() - f->GetUMin()) * r[i];
      EXPECT_LT(At(*s, u, r[i + 1]).DistanceToPoint(At(*f, u, r[i + 1])), 1e-4);
    }
  }
}

TEST(NurbsBlend, DerivativesAreExact) {
  for (MbFilletSurface* made : {CornerFillet(2.0, 1.0), CylinderFillet()}) {
    Held<MbFilletSurface> f(made);
    Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
    const std::vector<double> r = SplitMixUnits(12, 43);
    for (size_t i = 0; i < r.size(); i += 2) {
      // Maps the unit range to 0.05 to 0.95 of each parameter range, which keeps the difference
      // steps away from the edges, where clamping would spoil them.
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * (0.05 + 0.9 * r[i]);
      const double v = 0.05 + 0.9 * r[i + 1];
      testkit::ExpectCorrectingDerivatives(*s, u, v, 1e-6, 1e-5);
      testkit::ExpectExtendingDerivatives(*s, u, v, 1e-6, 1e-5);
    }
    testkit::ExpectFormsAgree(*s);
  }
}

TEST(NurbsBlend, VIsClampedInPlace) {
  Held<MbFilletSurface> f(CornerFillet(1.0, 1.0));
  Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
  // PointOn takes its parameters by reference, so the clamped v is written back into this variable
  // and can be checked after the call.
  double u = 0.5, v = -0.5;
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  EXPECT_EQ(v, 0.0);
  testkit::ExpectPoint(p, MbCartPoint3D(1, 1.5, 0), 1e-14);
  v = 2.0;
  s->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  testkit::ExpectPoint(p, MbCartPoint3D(0, 1.5, 1), 1e-14);
}

TEST(NurbsBlend, TheMiddleOfTheSectionFollowsTheWeight) {
  // The quarter circle: w = sqrt(1/2), X1 = w S.
  Held<MbFilletSurface> f(CornerFillet(1.0, 1.0));
  Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
  double t = 0.5, w = 0.0;
  MbCartPoint3D sp;
  s->GetSpine()->PointOn4(t, sp, w);
  EXPECT_NEAR(w, std::sqrt(0.5), 1e-15);
  const MbVector3D x0(1, 1.5, 0), x2(0, 1.5, 1), x1 = MbVector3D(sp) * w;
  // At v = 1/2 the quadratic Bernstein weights are 1/4, 1/2, 1/4; times four, the end points of
  // weight 1 and the middle of weight w give the divisor 2 + 2w. Here x is 1 / 3.4142 = 0.2929,
  // which is 1 - cos 45 degrees.
  const MbVector3D expected = (x0 + x1 * 2.0 + x2) / (2.0 + 2.0 * w);
  testkit::ExpectPoint(At(*s, 0.5, 0.5), MbCartPoint3D(expected.x, expected.y, expected.z), 1e-14);
  // Weight 1 (parallel ball-side normals): the plain quadratic, whose third v derivative is zero.
  MbPlane* high = new MbPlane(MbCartPoint3D(0, 0, 2), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  Held<MbFilletSurface> flat(
      new MbFilletSurface(*new MbSurfaceCurve(*blend::TopPlane(), *blend::Segment(0, 0, 0, 3), true),
                          *new MbSurfaceCurve(*high, *blend::Segment(1, 0, 1, 3), true), 1.0, 1.0));
  Held<MbNurbsBlend> q(new MbNurbsBlend(*flat));
  // t is set again because the earlier call took it by reference.
  q->GetSpine()->PointOn4(t = 0.5, sp, w);
  EXPECT_EQ(w, 1.0);
  const MbVector3D y0(0, 1.5, 0), y2(1, 1.5, 2);
  const MbVector3D plain = (y0 + MbVector3D(sp) * 2.0 + y2) / 4.0;
  testkit::ExpectPoint(At(*q, 0.5, 0.5), MbCartPoint3D(plain.x, plain.y, plain.z), 1e-14);
  double u = 0.5, v = 0.3;
  MbVector3D d;
  // With w = 1 the denominator is constant, so the section is a polynomial of degree two in v.
  q->DeriveVVV(u, v, d);
  testkit::ExpectVector(d, 0, 0, 0, 1e-14);
}

TEST(NurbsBlend, MovesChangeTheBlendAndCopiesStandAlone) {
  Held<MbFilletSurface> f(CylinderFillet());
  Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
  // This point comes from the blend, not the fillet, so the closing comparison with the fillet has
  // to allow for the fit's error.
  const MbCartPoint3D before = At(*s, 1.0, 0.4);
  Held<MbNurbsBlend> copy(s->Duplicate());
  testkit::ExpectPoint(At(*copy, 1.0, 0.4), before, 0.0);
  s->Move(MbVector3D(0, 0, 3));
  testkit::ExpectPoint(At(*s, 1.0, 0.4), before + MbVector3D(0, 0, 3), 1e-12);
  testkit::ExpectPoint(At(*copy, 1.0, 0.4), before, 0.0);
  // A quarter turn about z takes (x, y) to (-y, x); the height keeps the 3 added by the move
  // before it.
  s->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), M_PI / 2);
  const MbCartPoint3D turned = At(*s, 1.0, 0.4);
  testkit::ExpectPoint(turned, MbCartPoint3D(-before.y, before.x, before.z + 3), 1e-12);
  MbMatrix3D twice;
  twice.Scale(2.0);
  copy->Transform(twice);
  testkit::ExpectPoint(At(*copy, 1.0, 0.4), MbCartPoint3D(2 * before.x, 2 * before.y, 2 * before.z), 1e-12);
  // The fillet it was made from is left as it was.
  testkit::ExpectPoint(At(*f, 1.0, 0.4), before, 1e-4);
}

TEST(NurbsBlend, IsNeverTheSameButEqualInKind) {
  Held<MbFilletSurface> f(CornerFillet(1.0, 1.0));
  Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
  Held<MbNurbsBlend> other(new MbNurbsBlend(*f));
  // Even the object itself is not the same, so IsSame cannot serve as an identity test here.
  EXPECT_FALSE(s->IsSame(*s));
  EXPECT_TRUE(s->IsEqual(*other));
  EXPECT_FALSE(s->SetEqual(*other));
  EXPECT_FALSE(s->IsEqual(*f));
}

TEST(NurbsBlend, WithoutASpineTheUDerivativesLeaveTheirOutput) {
  // A fillet whose record gave no contact curves: nothing to fit.
  MbFilletSurface* empty = static_cast<MbFilletSurface*>(TapeClass::Find("MbFilletSurface")->Create()());
  Held<MbFilletSurface> f(empty);
  Held<MbNurbsBlend> s(new MbNurbsBlend(*f));
  EXPECT_EQ(s->GetSpine(), nullptr);
  EXPECT_EQ(s->GetUMin(), 0.0);
  EXPECT_EQ(s->GetUMax(), 0.0);
  EXPECT_FALSE(s->IsUClosed());
  double u = 0.3, v = 0.5;
  // Recognisable values rather than zeros: a derivative that wrote a zero vector would otherwise
  // pass unnoticed.
  MbVector3D d(7, 8, 9);
  using Derive = void (MbNurbsBlend::*)(double&, double&, MbVector3D&) const;
  const Derive derives[] = {&MbNurbsBlend::DeriveU,   &MbNurbsBlend::DeriveUU,  &MbNurbsBlend::DeriveUV,
                            &MbNurbsBlend::DeriveUUU, &MbNurbsBlend::DeriveUUV, &MbNurbsBlend::DeriveUVV};
  for (Derive derive : derives) {
    // Both are reset for each call, since the derivatives take them by reference and could change
    // them.
    u = 0.3, v = 0.5;
    ((*s).*derive)(u, v, d);
    testkit::ExpectVector(d, 7, 8, 9, 0.0);
  }
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  // Only finiteness is required of the point; its position without a spine is not fixed by this
  // test.
  EXPECT_TRUE(std::isfinite(p.x));
}

} // namespace

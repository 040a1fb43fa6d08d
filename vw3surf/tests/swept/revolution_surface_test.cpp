// The revolution surface: the angle rules, the poles, the formula against closed forms and
// differences, counts and steps, iso-curves, the tessellation's guards, the exact spline form, the
// planar offset and the similarity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "core/containers/array2.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/curve/curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/revolution_fixture.h"

namespace {

using swept::Held;
using swept::kFullTurn;

MbCartPoint3D CurvePoint(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

TEST(RevolutionSurface, InitTakesTheAngleAsItsRules) {
  struct Case {
    double angle, vmax;
    bool closed;
  } cases[] = {{0.0, kFullTurn, true},
               {7.0, kFullTurn, true},
               {-1.0, 1.0, false},
               {1e-9, kFullTurn, true},
               {kFullTurn - 1e-9, kFullTurn, true},
               {2.5, 2.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Held<MbRevolutionSurface> s(swept::ConeRevolution(c.angle));
    EXPECT_EQ(s->GetVMin(), 0.0);
    EXPECT_DOUBLE_EQ(s->GetVMax(), c.vmax);
    EXPECT_EQ(s->IsVClosed(), c.closed);
    EXPECT_EQ(s->GetUMin(), 0.0);
    EXPECT_EQ(s->GetUMax(), 1.0);
    EXPECT_EQ(s->IsA(), 57);
  }
  // The range constructor takes the range as it is.
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0, 1)));
  Held<MbRevolutionSurface> r(new MbRevolutionSurface(*seg, swept::AxisZ(), 1.0, 2.0, true));
  EXPECT_EQ(r->GetVMin(), 1.0);
  EXPECT_EQ(r->GetVMax(), 2.0);
  EXPECT_FALSE(r->IsVClosed());
  Held<MbRevolutionSurface> t(new MbRevolutionSurface(*seg, swept::AxisZ(), -1.0, kFullTurn - 1.0, true));
  EXPECT_TRUE(t->IsVClosed());
}

TEST(RevolutionSurface, TheConeHasItsPoleAtTheApex) {
  Held<MbRevolutionSurface> s(swept::ConeRevolution());
  EXPECT_TRUE(s->GetPoleUMin());
  EXPECT_FALSE(s->GetPoleUMax());
  EXPECT_TRUE(s->IsPole(1e-7, 0.3));
  EXPECT_TRUE(s->IsPole(1e-7, 100.0)); // v plays no part
  EXPECT_FALSE(s->IsPole(1.0, 0.3));
  // Past the pole u is clamped: the apex.
  double u = -1.0, v = 0.7;
  MbCartPoint3D p;
  s->PointOn(u, v, p);
  EXPECT_EQ(u, 0.0);
  testkit::ExpectPoint(p, 0, 0, 0, 1e-15);
  s->_PointOn(-1.0, 0.7, p);
  testkit::ExpectPoint(p, 0, 0, 0, 1e-15);
  // The v derivative is taken just inside the pole, the normal 0.005 inside.
  u = 0.0;
  v = 0.7;
  const MbVector3D dv = s->DeriveV(u, v);
  EXPECT_GT(dv.Length(), 0.0);
  EXPECT_NEAR(dv.Length(), 2.0 * Math3D::paramRegion, 1e-15);
  u = 0.0;
  const MbVector3D n = s->Normal(u, v);
  EXPECT_NEAR(n.Length(), 1.0, 1e-14);
  double a = 0.0, b = 0.7, w = 0.005;
  MbVector3D expect = s->DeriveU(a, b) | s->DeriveV(w, b);
  expect.Normalize();
  testkit::ExpectVector(n, expect, 1e-14);
  MbVector3D e;
  s->_Normal(0.0, 0.7, e);
  testkit::ExpectVector(e, expect, 1e-14);
  // Pu x Pv of this cone points towards the axis and up.
  EXPECT_LT(n.x * std::cos(0.7) + n.y * std::sin(0.7), 0.0);
  EXPECT_GT(n.z, 0.0);
  // A sphere has both.
  Held<MbRevolutionSurface> sphere(swept::ArcRevolution());
  EXPECT_TRUE(sphere->GetPoleUMin());
  EXPECT_TRUE(sphere->GetPoleUMax());
  // A transformation keeps the marks.
  sphere->Move(MbVector3D(1, 2, 3));
  sphere->Rotate(swept::AxisZ(), 1.0);
  EXPECT_TRUE(sphere->GetPoleUMin() && sphere->GetPoleUMax());
}

TEST(RevolutionSurface, VIsWrappedOnAFullTurnAndClampedOnAPart) {
  Held<MbRevolutionSurface> full(swept::ConeRevolution());
  double u = 0.5, v = 7.0;
  MbCartPoint3D p, q;
  full->PointOn(u, v, p);
  EXPECT_NEAR(v, 7.0 - kFullTurn, 1e-15);
  full->_PointOn(0.5, 7.0 - kFullTurn, q);
  testkit::ExpectPoint(p, q, 1e-14);
  Held<MbRevolutionSurface> part(swept::ConeRevolution(1.0));
  u = 0.5;
  v = 7.0;
  part->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  v = -3.0;
  part->PointOn(u, v, p);
  EXPECT_EQ(v, 0.0);
}

// P(u, v) of a profile in the x-z plane about z: (x cos v, x sin v, z).
TEST(RevolutionSurface, ThePointIsTheProfileTurned) {
  for (MbRevolutionSurface* made : {swept::ProfileRevolution(), swept::SpaceProfileRevolution()}) {
    Held<MbRevolutionSurface> s(made);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uu(s->GetUMin(), s->GetUMax()), vv(0.0, kFullTurn);
    for (int i = 0; i < 50; ++i) {
      double u = uu(rng), v = vv(rng);
      MbCartPoint3D c, p;
      s->GetCurve()._PointOn(u, c);
      EXPECT_NEAR(c.y, 0.0, 1e-14);
      s->PointOn(u, v, p);
      testkit::ExpectPoint(p, c.x * std::cos(v), c.x * std::sin(v), c.z, 1e-13);
    }
  }
}

TEST(RevolutionSurface, DerivativesAgreeWithDifferences) {
  for (MbRevolutionSurface* made : {swept::ConeRevolution(), swept::ArcRevolution(),
                                    swept::ProfileRevolution(2.0), swept::HelixRevolution()}) {
    Held<MbRevolutionSurface> s(made);
    SCOPED_TRACE(s->GetCurve().IsA());
    const double du = s->GetUMax() - s->GetUMin(), dv = s->GetVMax() - s->GetVMin();
    for (double fu : {0.23, 0.61, 0.81})
      for (double fv : {0.1, 0.45, 0.9}) {
        const double u = s->GetUMin() + fu * du, v = s->GetVMin() + fv * dv;
        testkit::ExpectExtendingDerivatives(*s, u, v, Math3D::approxEpsilon, Math3D::constParamRegion,
                                            testkit::Continuation::Analytic);
        testkit::ExpectCorrectingDerivatives(*s, u, v);
        // The normal turns fast where the profile bends sharply: differences of it are coarser.
        testkit::ExpectNormalDerivatives(*s, u, v, 1e-5);
      }
    // At a pole the correcting v derivatives step inside by design.
    if (!s->GetPoleUMin() && !s->GetPoleUMax()) testkit::ExpectFormsAgree(*s);
  }
}

TEST(RevolutionSurface, CountsAndSteps) {
  Held<MbRevolutionSurface> full(swept::ConeRevolution());
  EXPECT_EQ(full->GetVCount(), 44);
  EXPECT_EQ(Held<MbRevolutionSurface>(swept::ConeRevolution(1e-7))->GetVCount(), 4);
  EXPECT_EQ(Held<MbRevolutionSurface>(swept::ConeRevolution(1e-9))->GetVCount(), 44); // a full turn
  EXPECT_EQ(full->GetUCount(), full->GetCurve().GetCount());
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0, 1)));
  // The range constructor takes any range: the count stays within a full turn's.
  struct Case {
    double va, vb;
    int count;
  } cases[] = {{0.0, 1e-3, 4}, {0.0, 1e300, 44}, {0.0, HUGE_VAL, 44}, {0.0, std::nan(""), 4}, {0.0, -5.0, 4}};
  for (const Case& c : cases) {
    Held<MbRevolutionSurface> s(new MbRevolutionSurface(*seg, swept::AxisZ(), c.va, c.vb, true));
    EXPECT_EQ(s->GetVCount(), c.count) << c.vb;
  }
  // StepV: the chord step of the parallel circle; on the axis the largest.
  Held<MbRevolutionSurface> cyl(new MbRevolutionSurface(*seg, swept::AxisZ(), 0.0, true));
  EXPECT_NEAR(cyl->StepV(0.5, 0.0, 0.01), std::sqrt(0.08), 1e-15);
  EXPECT_EQ(full->StepV(0.0, 0.0, 0.01), Math3D::lowRenderAng);
  EXPECT_EQ(cyl->StepV(0.5, 0.0, 1e-12), Math3D::higRenderAng);
  EXPECT_EQ(cyl->StepV(0.5, 0.0, 100.0), Math3D::lowRenderAng);
  EXPECT_EQ(cyl->DeviationStepV(0.5, 0.0, 0.1), 0.1);
  EXPECT_EQ(cyl->StepU(0.5, 0.0, 0.01), seg->Step(0.5, 0.01));
  EXPECT_NEAR(cyl->CurvatureV(0.5, 0.0), 1.0, 1e-15);
  EXPECT_EQ(full->CurvatureV(0.0, 0.0), 1.0 / Math3D::lengthEpsilon);
}

TEST(RevolutionSurface, IsoCurvesLieOnTheSurface) {
  for (MbRevolutionSurface* made :
       {swept::ConeRevolution(2.0), swept::ProfileRevolution(), swept::ArcRevolution()}) {
    Held<MbRevolutionSurface> s(made);
    for (double v : {0.0, 0.4, 1.7}) {
      std::unique_ptr<MbCurve3D> c(s->CurveU(v, nullptr));
      ASSERT_NE(c, nullptr);
      for (double f : {0.0, 0.3, 1.0}) {
        const double t = c->GetTMin() + f * (c->GetTMax() - c->GetTMin());
        const double u = s->GetUMin() + f * (s->GetUMax() - s->GetUMin());
        testkit::ExpectPoint(CurvePoint(*c, t), testkit::At(*s, u, v), 1e-12);
      }
    }
    for (double u : {0.0, 0.35, 1.0}) {
      const double uu = s->GetUMin() + u * (s->GetUMax() - s->GetUMin());
      MbCartPoint range(0.2, 1.5);
      std::unique_ptr<MbCurve3D> c(s->CurveV(uu, &range));
      ASSERT_NE(c, nullptr);
      for (double f : {0.0, 0.5, 1.0}) {
        const double t = c->GetTMin() + f * (c->GetTMax() - c->GetTMin());
        testkit::ExpectPoint(CurvePoint(*c, t), testkit::At(*s, uu, 0.2 + 1.3 * f), 1e-12);
      }
    }
  }
}

TEST(RevolutionSurface, TesselationEndsOnEveryStep) {
  for (double step : {0.0, -1.0, std::nan(""), HUGE_VAL, 1e-300}) {
    SCOPED_TRACE(step);
    BadStepStraight3D* line = new BadStepStraight3D(step);
    Held<MbRevolutionSurface> s(
        new MbRevolutionSurface(*line, MbCartPoint3D(0, 0, 1), MbVector3D(0, 1, 0), 0.0, true));
    for (int kind : {0, 1}) {
      SArray<double> us, vs;
      s->GetTesselation(0.01, kind, 0.0, 1.0, 0.0, kFullTurn, us, vs);
      ASSERT_GE(us.Count(), 2u);
      EXPECT_EQ(us[0], 0.0);
      EXPECT_EQ(us[us.Count() - 1], 1.0);
      ASSERT_GE(vs.Count(), 2u);
      EXPECT_EQ(vs[vs.Count() - 1], kFullTurn);
      EXPECT_LE(vs.Count(), 1000001u);
    }
  }
  // A huge v range: m is capped.
  Held<MbRevolutionSurface> cone(swept::ConeRevolution());
  SArray<double> us, vs;
  cone->GetTesselation(0.01, 0, 0.0, 1.0, 0.0, 1e12, us, vs);
  EXPECT_EQ(vs.Count(), 1000001u);
  // The ordinary lists: appended, ordered, ending at the bounds, v equally spaced.
  SArray<double> u2, v2;
  u2.Add(-7.0);
  cone->GetTesselation(0.01, 0, 1.0, 0.0, kFullTurn, 0.0, u2, v2);
  EXPECT_EQ(u2[0], -7.0);
  EXPECT_EQ(u2[1], 0.0);
  EXPECT_EQ(u2[u2.Count() - 1], 1.0);
  for (unsigned i = 2; i < u2.Count(); ++i) EXPECT_GT(u2[i], u2[i - 1]);
  const double dv = v2[1] - v2[0];
  EXPECT_GT(v2.Count(), 2u);
  for (unsigned i = 1; i < v2.Count(); ++i) EXPECT_NEAR(v2[i] - v2[i - 1], dv, 1e-12);
}

// The spline form against the surface at random points of the range.
void ExpectNurbsIsTheSurface(MbRevolutionSurface& s, double ua, double ub, double va, double vb) {
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(ua, ub, va, vb, false));
  ASSERT_NE(n, nullptr);
  EXPECT_FALSE(n->IsUClosed());
  EXPECT_FALSE(n->IsVClosed());
  EXPECT_NEAR(n->GetUMin(), ua, 1e-14);
  EXPECT_NEAR(n->GetUMax(), ub, 1e-14);
  EXPECT_NEAR(n->GetVMin(), va, 1e-14);
  EXPECT_NEAR(n->GetVMax(), vb, 1e-14);
  // The rational circle runs through the turn at its own pace: the net's point at (u, v) lies on
  // the parallel circle of u (same height along the axis, same distance from it), and on the
  // surface's point itself at the v knots.
  const MbAxis3D& axis = s.GetAxis();
  auto split = [&](const MbCartPoint3D& p, double& along, double& across) {
    const MbVector3D r = p - axis.origin;
    along = r * axis.direction;
    across = (r - axis.direction * along).Length();
  };
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> f(0.0, 1.0);
  for (int i = 0; i < 200; ++i) {
    const double u = ua + f(rng) * (ub - ua), v = va + f(rng) * (vb - va);
    MbCartPoint3D p, q;
    s._PointOn(u, v, p);
    n->_PointOn(u, v, q);
    double pa, pr, qa, qr;
    split(p, pa, pr);
    split(q, qa, qr);
    ASSERT_NEAR(pa, qa, 1e-10) << u << " " << v;
    ASSERT_NEAR(pr, qr, 1e-10) << u << " " << v;
    // The angle grows with v.
    MbCartPoint3D q2;
    n->_PointOn(u, std::min(v + 1e-3, vb), q2);
    if (pr > 1e-3) {
      EXPECT_GT(((q - axis.origin) | (q2 - axis.origin)) * axis.direction, 0.0);
    }
  }
  const SArray<double>& knots = n->GetVKnots();
  for (unsigned k = 0; k < knots.Count(); ++k)
    for (double fu : {0.0, 0.37, 1.0}) {
      const double u = ua + fu * (ub - ua);
      ASSERT_LT((testkit::At(s, u, knots[k]) - testkit::At(*n, u, knots[k])).Length(), 1e-10)
          << u << " " << knots[k];
    }
}

TEST(RevolutionNurbs, TheExactFormIsTheSurface) {
  for (MbRevolutionSurface* made :
       {swept::ConeRevolution(), swept::ArcRevolution(), swept::ProfileRevolution(),
        swept::SpaceProfileRevolution(2.0), swept::HelixRevolution()}) {
    Held<MbRevolutionSurface> s(made);
    SCOPED_TRACE(s->GetCurve().IsA());
    ExpectNurbsIsTheSurface(*s, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax());
    const double du = s->GetUMax() - s->GetUMin();
    ExpectNurbsIsTheSurface(*s, s->GetUMin() + 0.2 * du, s->GetUMin() + 0.7 * du, 0.3, 1.8);
  }
}

// A segment parallel to the axis: a net of the circle's rows by 2 columns, the circle's weights in
// each column, its knots in v; a quarter turn has the quarter circle's.
TEST(RevolutionNurbs, ACylinderCarriesTheCircleWeights) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(2, 0, 0), MbCartPoint3D(2, 0, 3)));
  for (double angle : {0.0, 0.5 * M_PI}) {
    SCOPED_TRACE(angle);
    Held<MbRevolutionSurface> s(new MbRevolutionSurface(*seg, swept::AxisZ(), angle, false));
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    MbCircle3D circle(MbPlacement3D(), 1.0);
    MbNurbs3D c;
    ASSERT_TRUE(circle.Nurbs(c, 0.0, s->GetVMax(), 1, false));
    c.UnClamped(false);
    const Array2<double>& w = n->GetWeights();
    ASSERT_EQ(w.ColumnCount(), 2u);
    ASSERT_EQ(w.RowCount(), c.pointList.Count());
    EXPECT_EQ(n->GetVDegree(), c.order);
    for (unsigned k = 0; k < w.RowCount(); ++k)
      for (unsigned i = 0; i < 2; ++i) EXPECT_NEAR(w(k, i), c.weights[k], 1e-15);
    const SArray<double>& knots = n->GetVKnots();
    ASSERT_EQ(knots.Count(), c.knots.Count());
    for (unsigned k = 0; k < knots.Count(); ++k) EXPECT_NEAR(knots[k], c.knots[k], 1e-15);
    EXPECT_FALSE(n->IsUClosed());
    EXPECT_FALSE(n->IsVClosed());
  }
}

// A control point on the axis gives a column of coincident, finite points with the circle weights.
TEST(RevolutionNurbs, AControlPointOnTheAxisGivesOneRepeatedPoint) {
  Held<MbRevolutionSurface> s(swept::ConeRevolution());
  std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
  ASSERT_NE(n, nullptr);
  // The border u = umin of the net is its first column: every point of it is the apex.
  for (double v : {0.0, 0.7, 2.0, 5.5}) {
    const MbCartPoint3D p = testkit::At(*n, 0.0, v);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    testkit::ExpectPoint(p, 0, 0, 0, 1e-15);
  }
  const Array2<double>& w = n->GetWeights();
  for (unsigned k = 0; k < w.RowCount(); ++k) EXPECT_EQ(w(k, 0), w(k, 1));
  ExpectNurbsIsTheSurface(*s, 0.0, 1.0, 0.0, kFullTurn);
}

// The offset of a plane arc in a plane through the axis is a revolution at distance d along the
// normal; a 2D offset that gives no piece falls back to the generic offset.
TEST(RevolutionOffset, APlaneArcThroughTheAxisOffsetsExactly) {
  const MbPlacement3D place = swept::PlaneXZ();
  MbPlacement3D centre(place);
  centre.Move(MbVector3D(4, 0, 1));
  for (double d : {0.3, -0.4}) {
    SCOPED_TRACE(d);
    MbCurve3D* profile = testkit::PlaneCircle(centre, 1.5);
    Held<MbRevolutionSurface> s(new MbRevolutionSurface(*profile, swept::AxisZ(), 0.0, true));
    Held<MbSurface> off(s->Offset(d, false));
    ASSERT_NE(off.obj, nullptr);
    ASSERT_EQ(off->IsA(), 57);
    const MbRevolutionSurface& r = static_cast<const MbRevolutionSurface&>(*off);
    EXPECT_TRUE(r.GetAxis().Colinear(s->GetAxis()));
    EXPECT_EQ(r.GetUseCount(), 1);
    EXPECT_DOUBLE_EQ(r.GetVMax(), s->GetVMax());
    for (double u : {0.3, 2.0, 4.5})
      for (double v : {0.0, 1.0, 4.0}) {
        MbVector3D du, dv;
        s->_DeriveU(u, v, du);
        s->_DeriveV(u, v, dv);
        MbVector3D n = du | dv;
        n.Normalize();
        const MbCartPoint3D expect = testkit::At(*s, u, v) + n * d;
        double a = u, b = v;
        MbCartPoint3D got = testkit::At(r, u, v);
        EXPECT_LT((got - expect).Length(), 1e-9)
            << u << " " << v << " got " << got.x << "," << got.y << "," << got.z << " exp " << expect.x << ","
            << expect.y << "," << expect.z;
        (void)a;
        (void)b;
      }
  }
  // Shrinking the circle to nothing: no piece, the generic offset.
  Held<MbRevolutionSurface> s(
      new MbRevolutionSurface(*testkit::PlaneCircle(centre, 1.5), swept::AxisZ(), 0.0, true));
  std::unique_ptr<MbSurface> generic(s->MbSurface::Offset(1.5, false));
  std::unique_ptr<MbSurface> off(s->Offset(1.5, false));
  ASSERT_NE(generic, nullptr);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->IsA(), gt_OffsetSurface);
  EXPECT_TRUE(off->IsSame(*generic));
  // A polyline profile offsets into one piece per side: the generic offset too.
  SArray<MbCartPoint> corners;
  for (const MbCartPoint& c : {MbCartPoint(2, 0), MbCartPoint(3, 1), MbCartPoint(2.5, 2)}) corners.Add(c);
  MbPolyline* poly = new MbPolyline(corners, false);
  Held<MbRevolutionSurface> bent(
      new MbRevolutionSurface(*new MbPlaneCurve(place, *poly, true), swept::AxisZ(), 0.0, true));
  std::unique_ptr<MbSurface> genericBent(bent->MbSurface::Offset(0.1, false));
  std::unique_ptr<MbSurface> offBent(bent->Offset(0.1, false));
  ASSERT_NE(genericBent, nullptr);
  ASSERT_NE(offBent, nullptr);
  EXPECT_EQ(offBent->IsA(), gt_OffsetSurface);
  EXPECT_TRUE(offBent->IsSame(*genericBent));
}

// A profile and placement turned together by 90 degrees about the axis: similar, a = b = 1.
TEST(RevolutionSimilarity, AProfileTurnedAboutTheAxisIsSimilar) {
  Held<MbRevolutionSurface> s(swept::ProfileRevolution(2.0));
  Held<MbRevolutionSurface> turned(swept::ProfileRevolution(2.0));
  turned->Rotate(swept::AxisZ(), 0.5 * M_PI);
  EXPECT_FALSE(s->IsSame(*turned));
  EXPECT_TRUE(s->IsSimilarToSurface(*turned));
  MbMatrix m;
  ASSERT_TRUE(s->GetMatrixToSurface(*turned, m));
  EXPECT_NEAR(m.El(0, 0), 1.0, 1e-9);
  EXPECT_NEAR(m.El(1, 1), 1.0, 1e-9);
  EXPECT_NEAR(m.El(2, 0), 0.0, 1e-9);
  // The map sends this surface's points to the parameters of the same points on the other's
  // continuation, a quarter turn back.
  EXPECT_NEAR(std::cos(m.El(2, 1)), 0.0, 1e-9);
  EXPECT_NEAR(std::sin(m.El(2, 1)), -1.0, 1e-9);
  for (double u : {0.2, 0.6})
    for (double v : {0.1, 1.2}) {
      const MbCartPoint3D p = testkit::At(*s, u, v);
      const double u2 = m.El(0, 0) * u + m.El(2, 0), v2 = m.El(1, 1) * v + m.El(2, 1);
      MbCartPoint3D q = testkit::At(*turned, u2, v2);
      EXPECT_LT((p - q).Length(), 1e-7) << u << " " << v;
    }
  // The same surface: the identity.
  MbMatrix id;
  ASSERT_TRUE(s->GetMatrixToSurface(*s, id));
  EXPECT_EQ(id.El(0, 0), 1.0);
  EXPECT_EQ(id.El(2, 0), 0.0);
  // Another axis line, another class: not similar.
  Held<MbRevolutionSurface> moved(swept::ProfileRevolution(2.0));
  moved->Move(MbVector3D(1, 0, 0));
  EXPECT_FALSE(s->IsSimilarToSurface(*moved));
  Held<MbRevolutionSurface> cone(swept::ConeRevolution());
  EXPECT_FALSE(s->IsSimilarToSurface(*cone));
}

TEST(RevolutionSurface, PlacementsOnlyForAStraightGeneratrix) {
  Held<MbRevolutionSurface> cone(swept::ConeRevolution());
  SArray<MbPlacement3D> list;
  EXPECT_TRUE(cone->CreateNormalPlacements(MbVector3D(1, 0, 0), 0.0, list));
  Held<MbRevolutionSurface> sphere(swept::ArcRevolution());
  SArray<MbPlacement3D> none;
  EXPECT_FALSE(sphere->CreateNormalPlacements(MbVector3D(1, 0, 0), 0.0, none));
  EXPECT_FALSE(sphere->CreateTangentPlacements(MbVector3D(1, 0, 0), none));
  EXPECT_EQ(none.Count(), 0u);
}

TEST(RevolutionSurface, CopiesAndEquality) {
  Held<MbRevolutionSurface> s(swept::ArcRevolution(2.0));
  std::unique_ptr<MbRevolutionSurface> copy(s->Duplicate());
  EXPECT_TRUE(copy->IsSame(*s));
  EXPECT_NE(&copy->GetCurve(), &s->GetCurve());
  EXPECT_EQ(copy->GetPoleUMin(), s->GetPoleUMin());
  Held<MbRevolutionSurface> other(swept::ArcRevolution(1.0));
  EXPECT_FALSE(other->IsSame(*s));
  EXPECT_TRUE(other->IsEqual(*s));
  EXPECT_TRUE(other->SetEqual(*s));
  EXPECT_TRUE(other->IsSame(*s));
  Held<MbRevolutionSurface> cone(swept::ConeRevolution());
  EXPECT_FALSE(cone->SetEqual(*s));
}

} // namespace

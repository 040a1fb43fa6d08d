// The blend bound along one side of a blended edge: its ruling through the spine and the contact
// point, the side and the sense, its derivatives against central differences, copies, and the
// bound standing for its edge.
#include <gtest/gtest.h>

#include <cmath>

#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/intcurve/detail/blend_bound_edge.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace {

using blend_test::Held;
using blend_test::MakeEdge;

// The parameters are copies, so whatever PointOn does to them cannot reach the caller's values.
MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  return p;
}

class BlendBoundTest : public ::testing::Test {
protected:
  // Built before each test body and destroyed after it, so the solver candidate is in place when
  // MakeEdge calls CreateFun and outlasts the edges held in the body.
  testkit::TestBlendFunScope scope;
};

} // namespace

TEST_F(BlendBoundTest, RulingRunsFromTheSpineThroughTheContactPoint) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  Held<MbBlendBound> b(new MbBlendBound(*e, 0));
  EXPECT_EQ(b->GetSide(), 0);
  // One use is the holder's and one the bound's: the bound keeps its edge alive.
  EXPECT_EQ(e->GetUseCount(), 2);
  const double r = blend_test::kRadius;
  for (double u : {0.0, 0.8, 2.5}) {
    testkit::ExpectPoint(At(*b, u, 1.0), At(*e, u, 1.0), 1e-14);
    MbCartPoint3D c;
    e->GetSpine()->_PointOn(u, c);
    // On side 0 the contact point lies at v = 1 and the spine point a radius before it, here at v
    // = 0.5.
    testkit::ExpectPoint(At(*b, u, 1.0 - r), c, 1e-14);
    // v is a distance along the unit ruling and is never clamped.
    for (double v : {-2.0, 0.3, 5.0}) {
      // DeriveV gets variables of its own, so the check below can tell whether it changed v.
      double a = u, w = v;
      MbVector3D dv, dvv;
      b->DeriveV(a, w, dv);
      EXPECT_EQ(w, v);
      EXPECT_NEAR(dv.Length(), 1.0, 1e-15);
      // With r = 0.5, v = -2 lies 2.5 from the spine point, on its far side, v = 0.3 lies 0.2 away
      // and v = 5 lies 4.5 away.
      EXPECT_NEAR(At(*b, u, v).DistanceToPoint(c), std::fabs(r + v - 1.0), 1e-13);
      b->DeriveVV(a, w, dvv);
      testkit::ExpectVector(dvv, 0, 0, 0, 0.0);
    }
  }
}

TEST_F(BlendBoundTest, SenseInvertsTheSide) {
  Held<MbBlendedEdge> e(MakeEdge(false, true, blend_test::kRadius, true));
  Held<MbBlendBound> b(new MbBlendBound(*e, 0));
  EXPECT_EQ(b->GetSide(), 1);
  // With the sense set, 0 became 1 above; 7 counts as the other side and becomes 0.
  Held<MbBlendBound> c(new MbBlendBound(*e, 7));
  EXPECT_EQ(c->GetSide(), 0);
  for (double u : {0.3, 1.9}) {
    // Side 1 meets the edge at v = 0 and side 0 at v = 1, so each stored side is checked at its
    // own contact point.
    testkit::ExpectPoint(At(*b, u, 0.0), At(*e, u, 0.0), 1e-14);
    testkit::ExpectPoint(At(*c, u, 1.0), At(*e, u, 1.0), 1e-14);
  }
}

TEST_F(BlendBoundTest, DerivativesAgreeWithCentralDifferences) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  for (int side : {0, 1}) {
    Held<MbBlendBound> b(new MbBlendBound(*e, side));
    // The u values stay inside the arc's 0 to 2.5, leaving room for the differences; the v values
    // also leave the edge's own 0 to 1.
    for (double u : {0.3, 1.2, 2.2})
      for (double v : {-1.5, 0.2, 1.0, 1.8}) testkit::ExpectCorrectingDerivatives(*b, u, v, 1e-6, 1e-5);
  }
}

TEST_F(BlendBoundTest, CopiesDomainAndRefusals) {
  Held<MbBlendedEdge> e(MakeEdge(true));
  Held<MbBlendBound> b(new MbBlendBound(*e, 0));
  const MbCartPoint3D p = At(*b, 1.3, 0.6);
  Held<MbBlendBound> c(b->Duplicate());
  // The third use is the copy's: a duplicate shares the edge instead of cloning it.
  EXPECT_EQ(e->GetUseCount(), 3);
  testkit::ExpectPoint(At(*c, 1.3, 0.6), p, 0.0);
  EXPECT_EQ(c->IsA(), 89);
  EXPECT_EQ(b->GetUMin(), e->GetUMin());
  EXPECT_EQ(b->GetUMax(), e->GetUMax());
  EXPECT_TRUE(b->IsUClosed());
  // The v range is nominal, since points beyond it are still evaluated along the ruling.
  EXPECT_EQ(b->GetVMin(), -2.0);
  EXPECT_EQ(b->GetVMax(), 2.0);
  EXPECT_FALSE(b->IsVClosed());
  EXPECT_EQ(b->GetVCount(), 2);
  // The ruling is straight in v, so even a sag of 0 does not shorten the step.
  EXPECT_EQ(b->StepV(1.0, 0.0, 0.1), 1.0);
  EXPECT_EQ(b->DeviationStepV(1.0, 0.0, 0.1), 1.0);
  EXPECT_EQ(b->Nurbs(true), nullptr);
  // Even a duplicate giving identical points does not count as the same surface.
  EXPECT_FALSE(b->IsSame(*c));
  EXPECT_FALSE(b->SetEqual(*c));
  // Transformations are left to the edge's holders.
  b->Move(MbVector3D(1, 2, 3));
  testkit::ExpectPoint(At(*b, 1.3, 0.6), p, 0.0);
  // The u of a closed edge wraps.
  testkit::ExpectPoint(At(*b, 1.3 + e->GetUMax() - e->GetUMin(), 0.6), p, 1e-13);
}

TEST_F(BlendBoundTest, WithoutSolverTheBoundIsTheSpine) {
  Held<MbBlendedEdge> e(MakeEdge(false, false));
  Held<MbBlendBound> b(new MbBlendBound(*e, 0));
  MbCartPoint3D c;
  e->GetSpine()->_PointOn(0.7, c);
  // Without a contact point there is no ruling direction, so v = 1.4 has no effect and the v
  // derivatives below vanish.
  testkit::ExpectPoint(At(*b, 0.7, 1.4), c, 0.0);
  double u = 0.7, v = 1.4;
  MbVector3D d;
  b->DeriveV(u, v, d);
  testkit::ExpectVector(d, 0, 0, 0, 0.0);
  b->DeriveUV(u, v, d);
  testkit::ExpectVector(d, 0, 0, 0, 0.0);
}

TEST_F(BlendBoundTest, BoundStandsForItsEdge) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  Held<MbBlendBound> b(new MbBlendBound(*e, 1));
  EXPECT_EQ(detail::BlendBoundEdge(*b), e.get());
  EXPECT_EQ(detail::BlendBoundEdge(*e), e.get());
  // An intersection curve on the bound reaches the edge through it.
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  // On side 1, v = 0 is the contact line, so this curve follows it from u = 0.2 to 1.
  Held<MbSurfaceIntersectionCurve> c(new MbSurfaceIntersectionCurve(
      *b, MbCartPoint(0.2, 0.0), MbCartPoint(1.0, 0.0), *plane, MbCartPoint(0, 0), MbCartPoint(1, 1)));
  // The curve was given the bound but reports the edge, while the plane comes back as itself.
  EXPECT_EQ(c->GetOneSurfacePnt(), e.get());
  EXPECT_EQ(c->GetTwoSurfacePnt(), plane.get());
  EXPECT_TRUE(c->IsSmooth());
}

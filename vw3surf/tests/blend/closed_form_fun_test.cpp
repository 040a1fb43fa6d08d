// The closed-form section solvers: the arc ends on their surfaces and tangent to them against the
// surfaces' own geometry, derivatives against central differences, the largest angle against dense
// sampling, acceptance, the sides, the caches and the transformations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/test_blend_fun.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/blend/blended_edge_fun_plane_cone.h"
#include "vw3surf/blend/blended_edge_fun_plane_cyl.h"
#include "vw3surf/blend/blended_edge_fun_plane_plane.h"
#include "vw3surf/tests/blend/closed_form_fixture.h"

namespace {

using blend_test::Held;
using closed_form::BlendShape;
using closed_form::ConeShape;
using closed_form::CylShape;

// One answer of a solver: a points from the spine point to the start of the arc, b is the
// direction at right angles to it towards which the arc turns, and angle is the sweep from a. For
// the derivative orders the same three fields hold the derivatives of these values.
struct Section {
  MbVector3D a, b;
  double angle = 0.0;
};

// The k-th slot of the solver at t (0 GetFun, 1 FirstDer, ...).
Section Slot(const PsBlendedEdgeFun& f, int k, double t) {
  // The fields start at zero, so a solver that writes nothing returns a zero section here rather
  // than leftovers. Tests that must see whether anything was written preset their own marker
  // instead.
  Section s;
  switch (k) {
  case 0:
    f.GetFun(t, &s.a, &s.b, &s.angle);
    break;
  case 1:
    f.FirstDer(t, &s.a, &s.b, &s.angle);
    break;
  case 2:
    f.SecondDer(t, &s.a, &s.b, &s.angle);
    break;
  // Any k above 2 ends here, so callers keep k within 0 to 3.
  default:
    f.ThirdDer(t, &s.a, &s.b, &s.angle);
    break;
  }
  return s;
}

// Compares component by component. The tolerance is relative for vectors longer than 1 and
// absolute for shorter ones: a wanted length of 4 with tol 1e-12 allows 4e-12, a zero vector
// allows 1e-12. A tol of 0 demands equal components.
void ExpectVec(const MbVector3D& want, const MbVector3D& got, double tol, const std::string& what) {
  const double bound = tol * std::max(1.0, want.Length());
  EXPECT_NEAR(want.x, got.x, bound) << what;
  EXPECT_NEAR(want.y, got.y, bound) << what;
  EXPECT_NEAR(want.z, got.z, bound) << what;
}

// Slot k against the central difference of slot k - 1 with step h, relative tol.
void ExpectDerivatives(const PsBlendedEdgeFun& f, double t, int kmax, double h, const double* tol,
                       const std::string& what) {
  // Starts at 1 because order k is checked against differences of order k - 1; tol is indexed by
  // the order itself, so it needs kmax + 1 entries and tol[0] is not read. Each order is thus only
  // as trustworthy as the one below it, and order 0 has to be checked by geometry elsewhere.
  for (int k = 1; k <= kmax; ++k) {
    const Section lo = Slot(f, k - 1, t - h), hi = Slot(f, k - 1, t + h);
    const Section d = Slot(f, k, t);
    const std::string label = what + " order " + std::to_string(k) + " t " + std::to_string(t);
    ExpectVec((hi.a - lo.a) / (2 * h), d.a, tol[k], label + " a");
    ExpectVec((hi.b - lo.b) / (2 * h), d.b, tol[k], label + " b");
    const double da = (hi.angle - lo.angle) / (2 * h);
    // The same rule as in ExpectVec: relative to the difference quotient when that exceeds 1,
    // absolute otherwise.
    EXPECT_NEAR(da, d.angle, tol[k] * std::max(1.0, std::fabs(da))) << label << " angle";
  }
}

// The two arc ends of the edge's section at t.
void ArcEnds(const MbBlendedEdge& e, double t, MbCartPoint3D& c, MbCartPoint3D& p1, MbCartPoint3D& p2,
             Section& s) {
  e.GetSpine()->_PointOn(t, c);
  e.GetSectionFun()->GetFun(t, &s.a, &s.b, &s.angle);
  // Only the size of the radius is used; a negative value would mirror both ends through c.
  const double r = std::fabs(e.GetRadiusOne());
  p1 = c + s.a * r;
  // The angle is measured from a towards b: 0 gives p1 again, pi / 2 gives c + b * r and pi the
  // point opposite p1. This needs a and b to be unit vectors at right angles.
  p2 = c + (s.a * std::cos(s.angle) + s.b * std::sin(s.angle)) * r;
}

// ---- plane-cylinder ------------------------------------------------------------------------

TEST(PlaneCylFun, ArcEndsLieOnBothSurfacesAndTouchThem) {
  for (bool swap : {false, true})
    for (bool sense : {false, true})
      for (bool sine : {false, true}) {
        CylShape s;
        s.swap = swap;
        s.sense = sense;
        s.sineAxes = sine;
        Held<MbBlendedEdge> e(closed_form::MakeCylEdge(s));
        const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlaneCyl*>(e->GetSectionFun());
        ASSERT_NE(fun, nullptr) << swap << sense << sine;
        EXPECT_EQ(fun->IsUseSine(), sine);
        // a at the edge's first side: the plane unless swapped, exchanged by the sense flag.
        const bool planeFirst = !swap != sense;
        EXPECT_EQ(fun->IsPlaneFirst(), planeFirst);
        // The samples cover one full turn in steps of about 0.00628. The checks inside are
        // ASSERTs, so the first bad sample ends the test instead of printing up to a thousand
        // failures.
        for (int i = 0; i < 1000; ++i) {
          const double t = 2.0 * Math::PI * i / 1000.0;
          MbCartPoint3D c, p1, p2;
          Section sec;
          ArcEnds(*e, t, c, p1, p2, sec);
          const MbCartPoint3D& onPlane = planeFirst ? p1 : p2;
          const MbCartPoint3D& onCyl = planeFirst ? p2 : p1;
          // The floor is the plane z = 0, so the z coordinate is itself the distance to it.
          ASSERT_NEAR(onPlane.z, 0.0, 1e-9) << t;
          ASSERT_NEAR(closed_form::CylGap(s, onCyl), 0.0, 1e-9) << t;
          // Tangency: the section direction is normal to each surface at its end.
          const MbVector3D toPlane = onPlane - c, toCyl = onCyl - c;
          // The cross product with the floor's normal vanishes only when the two are parallel,
          // whichever way toPlane points.
          ASSERT_NEAR((toPlane | MbVector3D(0, 0, 1)).Length(), 0.0, 1e-9) << t;
          // A normal of a cylinder has no component along the cylinder's axis, so the dot product
          // must vanish.
          ASSERT_NEAR(toCyl * s.Axis(), 0.0, 1e-9) << t;
          ASSERT_NEAR(sec.a * sec.b, 0.0, 1e-12);
          ASSERT_NEAR(sec.b.Length(), 1.0, 1e-12);
        }
      }
}

TEST(PlaneCylFun, DerivativesMatchCentralDifferences) {
  // Indexed by order, entry 0 unused. With h = 1e-5 the truncation error goes with h * h = 1e-10
  // and the rounding error is about 1e-16 / 1e-5 = 1e-11, so 1e-7 leaves room for higher
  // derivatives well above 1.
  const double tol[4] = {0.0, 1e-7, 1e-7, 1e-7};
  for (bool sine : {false, true})
    for (bool planeSecond : {false, true}) {
      CylShape s;
      s.sineAxes = sine;
      s.swap = planeSecond;
      Held<MbBlendedEdge> e(closed_form::MakeCylEdge(s));
      ASSERT_NE(e->GetSectionFun(), nullptr);
      for (int i = 0; i < 50; ++i)
        ExpectDerivatives(*e->GetSectionFun(), 0.13 * i, 3, 1e-5, tol, sine ? "sine" : "cosine");
    }
}

TEST(PlaneCylFun, RefusesASpineAlongTheCylinderAxis) {
  // The spine's X axis along the cylinder's axis projects to nothing.
  MbSurface* plane = closed_form::MakeFloor();
  CylShape s;
  MbSurface* cyl =
      new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(), s.Axis(), MbVector3D(0, 1, 0), false), 2, 10);
  MbCurve3D* spine =
      new MbEllipse3D(MbPlacement3D(MbCartPoint3D(), MbVector3D(0, 1, 0), s.Axis(), false), 3, 2);
  Held<MbBlendedEdge> e(new MbBlendedEdge('R', *plane, *cyl, *spine, false, 0.5, 0.5));
  e->CreateFun();
  // The factory is called directly, so the null is its own refusal and does not depend on which
  // solver CreateFun may have chosen for the edge.
  EXPECT_EQ(detail::CreatePlaneCylFun(*e), nullptr);
  // Nor a plane with a cone or two planes.
  Held<MbBlendedEdge> cone(closed_form::MakeConeEdge(ConeShape()));
  EXPECT_EQ(detail::CreatePlaneCylFun(*cone), nullptr);
}

TEST(PlaneCylFun, MaxAngleMatchesDenseSampling) {
  // The fixed seed gives the same ranges on every run, so a failure can be repeated from the
  // printed t1 and t2.
  std::mt19937 rng(107);
  // The span is positive, which keeps t1 < t2, and reaches 7, more than 2 pi, so both short ranges
  // without an inner extremum and ranges of over a full turn can come up.
  std::uniform_real_distribution<double> start(-7.0, 7.0), span(0.01, 7.0);
  for (bool sine : {false, true})
    for (double radius : {0.5, -0.5}) {
      CylShape s;
      s.sineAxes = sine;
      s.r = 0.5;
      Held<MbBlendedEdge> e(closed_form::MakeCylEdge(s));
      const PsBlendedEdgeFun* fun = e->GetSectionFun();
      ASSERT_NE(fun, nullptr);
      (void)radius;
      for (int n = 0; n < 40; ++n) {
        const double t1 = start(rng), t2 = t1 + span(rng);
        double best = 0.0;
        for (int i = 0; i <= 10000; ++i) {
          double angle = 0.0;
          fun->GetFun(t1 + (t2 - t1) * i / 10000.0, nullptr, nullptr, &angle);
          best = std::max(best, angle);
        }
        // The samples are at most 7 / 10000 = 7e-4 apart, so one lies within 3.5e-4 of the true
        // maximum. Near a smooth maximum the loss is about half the second derivative times 3.5e-4
        // squared, some 6e-8 for a second derivative of 1, which fits in 1e-6.
        EXPECT_NEAR(fun->GetMaxAngle(t1, t2), best, 1e-6) << t1 << " " << t2;
      }
      // A range holding the smallest k g(t) gives acos(-|k|).
      const double k = dynamic_cast<const PsBlendedEdgeFunPlaneCyl*>(fun)->GetPlaneFactor();
      // The range is 20 long and so holds full periods of the sine or cosine. The cosine of the
      // angle then gets down to -|k| whatever the sign of k: for k = 0.5 or -0.5 the answer is
      // acos(-0.5), about 2.094.
      EXPECT_DOUBLE_EQ(fun->GetMaxAngle(-10.0, 10.0), std::acos(-std::fabs(k)));
    }
}

TEST(PlaneCylFun, BoundDirectionsAndTheCachesAskedFor) {
  CylShape s;
  Held<MbBlendedEdge> e(closed_form::MakeCylEdge(s));
  const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlaneCyl*>(e->GetSectionFun());
  ASSERT_NE(fun, nullptr);
  MbVector3D dir, der;
  fun->BoundDirection(1, 0.7, &dir, &der); // the plane is the first side
  // The spine runs above the floor, so the direction to the plane is straight down at every t and
  // its derivative is zero.
  ExpectVec(MbVector3D(0, 0, -1), dir, 1e-15, "plane");
  ExpectVec(MbVector3D(), der, 1e-15, "plane der");
  fun->BoundDirection(0, 0.7, &dir, &der);
  Section sec = Slot(*fun, 0, 0.7), d1 = Slot(*fun, 1, 0.7);
  // Index 1 answers for the end that a points to and index 0 for the far end of the arc, which is
  // why the expected value is a turned by the angle towards b.
  ExpectVec(sec.a * std::cos(sec.angle) + sec.b * std::sin(sec.angle), dir, 1e-14, "cylinder");
  // GetFun with nothing asked computes nothing: not even the spine's cosine cache moves.
  const auto* ellipse = static_cast<const MbEllipse3D*>(e->GetSpine());
  fun->GetFun(2.5, nullptr, nullptr, nullptr);
  // The value 2.5 is used nowhere else in this test, so finding it in lastT could only come from
  // the call above.
  EXPECT_NE(ellipse->lastT, 2.5);
  (void)d1;
  // Scale drops the caches, scales the directions (not the factor k) and refuses.
  std::unique_ptr<PsBlendedEdgeFun> copy(fun->Duplicate(*e));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->Scale(2, 3, 4));
  Section scaled = Slot(*copy, 0, 0.7);
  // Exact equality holds because the angle comes from the factor k, which the scaling leaves
  // alone. The plane direction (0, 0, -1) takes the z factor and becomes (0, 0, -4), also without
  // rounding.
  EXPECT_EQ(scaled.angle, sec.angle);
  ExpectVec(MbVector3D(0, 0, -4), scaled.a, 0.0, "scaled n");
}

TEST(PlaneCylFun, CopiesAndTransformsFollowTheEdge) {
  CylShape s;
  Held<MbBlendedEdge> e(closed_form::MakeCylEdge(s));
  Held<MbBlendedEdge> copy(e->Duplicate());
  ASSERT_NE(copy->GetSectionFun(), nullptr);
  // Each edge has a solver of its own. A shared one would make the rotation of the copy below
  // change the answers of the source edge, which serves as the reference in the loop.
  EXPECT_NE(copy->GetSectionFun(), e->GetSectionFun());
  const MbAxis3D axis(MbCartPoint3D(1, 2, 3), MbVector3D(0.3, -0.5, 0.8));
  copy->Rotate(axis, 0.9);
  Held<MbBlendedEdge> moved(e->Duplicate());
  moved->Move(MbVector3D(1, -2, 0.5));
  for (double t : {0.1, 1.7, 4.0}) {
    Section a = Slot(*e->GetSectionFun(), 0, t), b = Slot(*copy->GetSectionFun(), 0, t);
    // The expected section is the source's section with both directions turned about the same
    // axis. The angle lies between directions and so stays the same under a rotation.
    a.a.Rotate(axis, 0.9);
    a.b.Rotate(axis, 0.9);
    ExpectVec(a.a, b.a, 1e-12, "rotated a");
    ExpectVec(a.b, b.b, 1e-12, "rotated b");
    EXPECT_NEAR(a.angle, b.angle, 1e-12);
    const Section m = Slot(*moved->GetSectionFun(), 0, t), o = Slot(*e->GetSectionFun(), 0, t);
    // A shift moves points but not directions, so the section must stay as it was.
    ExpectVec(o.b, m.b, 1e-15, "moved");
  }
}

// ---- plane-cone ----------------------------------------------------------------------------

TEST(PlaneConeFun, ArcEndsLieOnBothSurfacesAndTouchThem) {
  for (bool swap : {false, true})
    for (bool sense : {false, true})
      for (double theta : {0.0, 0.3}) {
        ConeShape s;
        s.swap = swap;
        s.sense = sense;
        s.theta = theta;
        Held<MbBlendedEdge> e(closed_form::MakeConeEdge(s));
        const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlaneCone*>(e->GetSectionFun());
        ASSERT_NE(fun, nullptr) << swap << sense << theta;
        // The mark follows the order of the surfaces alone and not the sense flag. The plane-blend
        // solver uses the opposite signs for the same swap.
        EXPECT_EQ(fun->GetSideMark(), swap ? '-' : '+');
        // Reads as (!swap) != sense: the plane is first when neither flag or both are set, and
        // second when exactly one is.
        const bool planeFirst = !swap != sense;
        for (int i = 0; i < 1000; ++i) {
          const double t = 2.0 * Math::PI * i / 1000.0;
          MbCartPoint3D c, p1, p2;
          Section sec;
          ArcEnds(*e, t, c, p1, p2, sec);
          const MbCartPoint3D& onPlane = planeFirst ? p1 : p2;
          const MbCartPoint3D& onCone = planeFirst ? p2 : p1;
          // Checks the fixture before the solver: the spine must run at the distance r from the
          // cone, or no arc of radius r centred on it could touch the cone.
          ASSERT_NEAR(closed_form::ConeGap(s, c), s.r, 1e-9) << "spine " << t;
          ASSERT_NEAR(onPlane.z, 0.0, 1e-9) << t;
          ASSERT_NEAR(closed_form::ConeGap(s, onCone), 0.0, 1e-9) << t;
          // Tangency: the direction to the cone's end is orthogonal to the generatrix there.
          MbVector3D gen = onCone - s.Apex();
          // With unit length the dot product below is the component along the generatrix in model
          // units, so the tolerance does not depend on how far from the apex the contact lies.
          gen.Normalize();
          ASSERT_NEAR((onCone - c) * gen, 0.0, 1e-9) << t;
        }
      }
}

TEST(PlaneConeFun, DerivativesMatchDifferencesAndTheHermiteBound) {
  for (bool swap : {false, true}) {
    ConeShape s;
    s.swap = swap;
    Held<MbBlendedEdge> e(closed_form::MakeConeEdge(s));
    const PsBlendedEdgeFun* fun = e->GetSectionFun();
    ASSERT_NE(fun, nullptr);
    for (int i = 0; i < 40; ++i) {
      const double t = 0.157 * i;
      // First derivatives are exact.
      const double first[2] = {0.0, 1e-7};
      // Only order 1 is checked here, so two tolerances are enough. The higher orders need the
      // wider bounds below.
      ExpectDerivatives(*fun, t, 1, 1e-5, first, "cone");
      // Second and third: the end derivatives of the Hermite cubic over 0.0001, within its error
      // bounds: h^2 (second) and h (third) times the size of the higher derivatives (here below
      // 10), plus the rounding of the sections (1e-15) divided by h^2 and h^3.
      const double h = 1e-4, noise = 1e-15;
      Section lo = Slot(*fun, 1, t - 1e-4), hi = Slot(*fun, 1, t + 1e-4), d2 = Slot(*fun, 2, t);
      ExpectVec((hi.b - lo.b) / 2e-4, d2.b, 10 * h * h + 6 * noise / (h * h), "second b");
      EXPECT_NEAR((hi.angle - lo.angle) / 2e-4, d2.angle, 10 * h * h + 6 * noise / (h * h));
      // Swapped, a points at the cone and turns with t. Otherwise it is the constant direction to
      // the plane, and its second derivative must be zero exactly, not just within the bound.
      if (swap)
        ExpectVec((hi.a - lo.a) / 2e-4, d2.a, 10 * h * h + 6 * noise / (h * h), "second a");
      else
        ExpectVec(MbVector3D(), d2.a, 0.0, "plane a");
      // The step here is ten times h because the second derivatives carry rounding of up to 6e-7
      // themselves: divided by 1e-3 that is 6e-4, well inside the bound of 1.3e-2.
      const Section l2 = Slot(*fun, 2, t - 1e-3), h2 = Slot(*fun, 2, t + 1e-3), d3 = Slot(*fun, 3, t);
      ExpectVec((h2.b - l2.b) / 2e-3, d3.b, 10 * h + 12 * noise / (h * h * h), "third b");
      EXPECT_NEAR((h2.angle - l2.angle) / 2e-3, d3.angle, 10 * h + 12 * noise / (h * h * h));
    }
  }
}

TEST(PlaneConeFun, SecondDerivativeRecordIsReusedAtTheNextStep) {
  Held<MbBlendedEdge> e(closed_form::MakeConeEdge(ConeShape()));
  const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlaneCone*>(e->GetSectionFun());
  ASSERT_NE(fun, nullptr);
  const double t = 1.2;
  Slot(*fun, 2, t);
  // Taken by value, since the GetFun call below makes this parameter the current one and the
  // solver's own records change with it.
  const BlendFunHeptaVector next = fun->GetNext();
  EXPECT_DOUBLE_EQ(next.parameter, t + PsBlendedEdgeFunPlaneCone::kStep);
  Section s;
  fun->GetFun(next.parameter, &s.a, &s.b, &s.angle);
  // All bytes of the record must agree, not just the values within a tolerance, which is what a
  // record taken over as it stands gives.
  EXPECT_EQ(std::memcmp(&fun->GetCurrent(), &next, sizeof next), 0);
  EXPECT_EQ(s.angle, next.angle);
  // GetFun with nothing asked still brings the record to t.
  fun->GetFun(2.0, nullptr, nullptr, nullptr);
  // This differs from the plane-cylinder solver, where a call that asks for nothing leaves the
  // caches alone. Code that reads GetCurrent after such a call relies on it.
  EXPECT_EQ(fun->GetCurrent().parameter, 2.0);
}

TEST(PlaneConeFun, MaxAngleMatchesDenseSamplingAcrossTheTurn) {
  std::mt19937 rng(1107);
  std::uniform_real_distribution<double> start(0.0, 7.0), span(0.05, 6.0);
  for (double theta : {0.3, -0.3}) {
    ConeShape s;
    s.theta = theta;
    Held<MbBlendedEdge> e(closed_form::MakeConeEdge(s));
    const PsBlendedEdgeFun* fun = e->GetSectionFun();
    ASSERT_NE(fun, nullptr);
    // Only the angle is asked for; the null outputs are a permitted request. The lambda copies the
    // pointer fun, so the edge has to outlive it.
    const auto sampled = [fun](double t1, double t2) {
      double best = 0.0;
      for (int i = 0; i <= 10000; ++i) {
        double angle = 0.0;
        fun->GetFun(t1 + (t2 - t1) * i / 10000.0, nullptr, nullptr, &angle);
        best = std::max(best, angle);
      }
      return best;
    };
    // 5 .. 7 crosses 2 pi, where one end of the major axis lies.
    EXPECT_NEAR(fun->GetMaxAngle(5.0, 7.0), sampled(5.0, 7.0), 1e-6);
    // The ranges begin anywhere from 0 to 7 and can reach 13, so they fall on both sides of 2 pi
    // and can cross it, and some may cross 4 pi too.
    for (int n = 0; n < 40; ++n) {
      const double t1 = start(rng), t2 = t1 + span(rng);
      EXPECT_NEAR(fun->GetMaxAngle(t1, t2), sampled(t1, t2), 1e-6) << t1 << " " << t2;
    }
  }
}

TEST(PlaneConeFun, RefusesAConeAlongThePlane) {
  // The cone's axis lies in the plane's direction: |Zc . Zp| <= 1e-5.
  MbSurface* plane = closed_form::MakeFloor();
  MbSurface* cone = new MbConeSurface(
      MbPlacement3D(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 1.0, 0.3, 5.0);
  // The spine is the one of the default cone shape, which the solver accepts with its own cone.
  // The refusal is therefore owed to the direction of this cone: its axis (1, 0, 0) times the
  // floor's normal (0, 0, 1) is 0.
  MbCurve3D* spine = closed_form::ConeSpine(ConeShape());
  Held<MbBlendedEdge> e(new MbBlendedEdge('R', *plane, *cone, *spine, false, 0.5, 0.5));
  e->CreateFun();
  EXPECT_EQ(detail::CreatePlaneConeFun(*e), nullptr);
  // CreateFun has to respect the refusal as well. The check holds whether the edge ends up with
  // another kind of solver or with none.
  EXPECT_EQ(dynamic_cast<const PsBlendedEdgeFunPlaneCone*>(e->GetSectionFun()), nullptr);
}

TEST(PlaneConeFun, SenseFlagPointsAAtTheSecondSurface) {
  ConeShape s;
  Held<MbBlendedEdge> e(closed_form::MakeConeEdge(s));
  const PsBlendedEdgeFun* fun = e->GetSectionFun();
  ASSERT_NE(fun, nullptr);
  const Section before = Slot(*fun, 0, 0.8);
  e->InverseU();
  // The parameter differs slightly from the one just evaluated, so it is a new request to the
  // solver, while the motion of the section over 1e-9 stays below the tolerances used next.
  const Section after = Slot(*fun, 0, 0.8 + 1e-9);
  EXPECT_NEAR(after.angle, before.angle, 1e-9);
  // The old far end of the arc becomes the new a. The arc is the same and only run through from
  // its other end, which is why the angle does not change.
  ExpectVec(before.a * std::cos(before.angle) + before.b * std::sin(before.angle), after.a, 1e-8, "a");
  MbVector3D dir, der;
  fun->BoundDirection(1, 0.8 + 1e-9, &dir, &der);
  ExpectVec(after.a, dir, 1e-12, "bound");
}

TEST(PlaneConeFun, AFailedFirstProjectionWritesNothing) {
  // A spine through the cone's axis at t = 0: the projection there has no u.
  ConeShape s;
  s.theta = 0.0;
  MbSurface* plane = closed_form::MakeFloor();
  // The radius tan(alpha) at the placement's origin puts the apex tan(alpha) / tan(alpha) = 1 unit
  // back along the axis, that is at s.Apex() again when the axis has unit length.
  MbSurface* cone =
      new MbConeSurface(MbPlacement3D(s.Apex() + s.Axis(), s.Axis(), MbVector3D(0, 1, 0), false),
                        std::tan(s.alpha), s.alpha, 8.0);
  // The circle has radius 2 about (-2, 0, 0.5), so its point at t = 0 is (-2 + 2, 0, 0.5) = (0, 0,
  // 0.5), straight above the origin.
  MbCurve3D* spine = new MbEllipse3D(
      MbPlacement3D(MbCartPoint3D(-2, 0, 0.5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false), 2, 2);
  Held<MbBlendedEdge> e(new MbBlendedEdge('R', *plane, *cone, *spine, false, 0.5, 0.5));
  e->CreateFun();
  const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlaneCone*>(e->GetSectionFun());
  ASSERT_NE(fun, nullptr);
  // No section can give this value, since the directions are unit vectors, so a mark that survives
  // shows that the output was not written.
  const MbVector3D mark(7, 7, 7);
  for (int k = 0; k < 4; ++k) {
    Section out;
    out.a = out.b = mark;
    out.angle = 7;
    // The calls are spelled out because Slot starts from a section of its own and could not show
    // whether the marks were kept. All four orders run before any successful projection, so there
    // is no earlier cone direction to fall back on.
    switch (k) {
    case 0:
      fun->GetFun(0.0, &out.a, &out.b, &out.angle);
      break;
    case 1:
      fun->FirstDer(0.0, &out.a, &out.b, &out.angle);
      break;
    case 2:
      fun->SecondDer(0.0, &out.a, &out.b, &out.angle);
      break;
    default:
      fun->ThirdDer(0.0, &out.a, &out.b, &out.angle);
      break;
    }
    EXPECT_EQ(out.a, mark) << k;
    EXPECT_EQ(out.b, mark) << k;
    EXPECT_EQ(out.angle, 7.0) << k;
  }
  EXPECT_TRUE(fun->GetCurrent().IsEmpty());
  // After a section elsewhere the failed point keeps the last cone direction: finite values.
  Section good = Slot(*fun, 0, 0.3), kept = Slot(*fun, 0, 0.0);
  // The two declarators above are evaluated from left to right, so the good section at 0.3 is in
  // place before the failing point is asked for.
  EXPECT_TRUE(std::isfinite(kept.angle));
  ExpectVec(good.a, kept.a, 1e-15, "kept cone direction");
}

TEST(PlaneConeFun, MovedEdgeMatchesAFreshOne) {
  ConeShape s;
  Held<MbBlendedEdge> e(closed_form::MakeConeEdge(s));
  const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlaneCone*>(e->GetSectionFun());
  ASSERT_NE(fun, nullptr);
  Slot(*fun, 0, 0.4); // the projector is made
  // Confirms that a projector exists, so that the null after Move shows it was dropped and not
  // that it was never made.
  EXPECT_NE(fun->GetProjector(), nullptr);
  const MbVector3D shift(3, -1, 2);
  e->Move(shift);
  EXPECT_EQ(fun->GetProjector(), nullptr);
  s.shift = shift;
  Held<MbBlendedEdge> fresh(closed_form::MakeConeEdge(s));
  // The first parameter lies next to the one evaluated before the move, where anything left over
  // from the old position would be most likely to show.
  for (double t : {0.4 + 1e-9, 1.0, 2.5, 5.0}) {
    const Section a = Slot(*fun, 0, t), b = Slot(*fresh->GetSectionFun(), 0, t);
    ExpectVec(b.a, a.a, 1e-12, "a");
    ExpectVec(b.b, a.b, 1e-12, "b");
    EXPECT_NEAR(b.angle, a.angle, 1e-12);
  }
  e->Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), 0.5);
  // The loop has taken sections again since Move, so this checks that Rotate drops the projector
  // on its own account.
  EXPECT_EQ(fun->GetProjector(), nullptr);
}

// ---- plane-blend ---------------------------------------------------------------------------

TEST(PlaneBlendFun, ArcEndsLieOnTheFloorAndTheOtherEdge) {
  for (bool swap : {false, true})
    for (bool sense : {false, true}) {
      BlendShape s;
      s.swap = swap;
      s.sense = sense;
      Held<MbBlendedEdge> e(closed_form::MakeBlendEdge(s));
      const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlanePlane*>(e->GetSectionFun());
      ASSERT_NE(fun, nullptr) << swap << sense;
      // The signs are the reverse of those of the plane-cone solver, so the mark has no meaning
      // without knowing which solver gave it.
      EXPECT_EQ(fun->GetSideMark(), swap ? '+' : '-');
      const bool planeFirst = !swap != sense;
      for (int i = 0; i < 1000; ++i) {
        const double t = -5.0 + 0.01 * i;
        MbCartPoint3D c, p1, p2;
        Section sec;
        ArcEnds(*e, t, c, p1, p2, sec);
        const MbCartPoint3D& onPlane = planeFirst ? p1 : p2;
        const MbCartPoint3D& onOther = planeFirst ? p2 : p1;
        ASSERT_NEAR(onPlane.z, 0.0, 1e-9) << t;
        ASSERT_NEAR(closed_form::LineGap(s, onOther), 0.0, 1e-9) << t;
        // The other edge's line runs along X. Leaving out the X component of w gives the vector
        // from the line straight to the arc end, and the cross product vanishes when the spine
        // point lies on that same normal.
        const MbVector3D w = onOther - s.LinePoint();
        ASSERT_NEAR(((onOther - c) | MbVector3D(0, w.y, w.z)).Length(), 0.0, 1e-9) << t;
      }
      // The solver answers pi for any range without looking at its sections: it is an upper bound,
      // not the largest angle reached. A caller that needs the true maximum has to sample.
      EXPECT_EQ(fun->GetMaxAngle(0.0, 1.0), Math::PI);
      EXPECT_EQ(fun->GetMaxAngle(-100.0, 100.0), Math::PI);
    }
}

// The samples end at 0.03 * 39 = 1.17, so even with the step added they stay well short of 1.9,
// where the derivatives would grow without bound.
TEST(PlaneBlendFun, DerivativesMatchCentralDifferences) {
  const double tol[4] = {0.0, 1e-7, 1e-7, 1e-7};
  for (bool swap : {false, true}) {
    BlendShape s;
    s.circle = true;
    s.swap = swap;
    Held<MbBlendedEdge> e(closed_form::MakeBlendEdge(s));
    ASSERT_NE(e->GetSectionFun(), nullptr);
    // Away from t = 1.9, where the spine passes above the line and the section closes.
    for (int i = 0; i < 40; ++i)
      ExpectDerivatives(*e->GetSectionFun(), 0.03 * i, 3, 1e-5, tol, "plane-blend");
  }
}

TEST(PlaneBlendFun, UnacceptedAndOnTheLineWriteNothing) {
  const MbVector3D mark(7, 7, 7);
  // Default-constructed and bound to no edge: the solver has to recognise this state in each slot
  // before it touches any geometry.
  PsBlendedEdgeFunPlanePlane never;
  Section out;
  out.a = out.b = mark;
  out.angle = 7.0;
  never.GetFun(0.5, &out.a, &out.b, &out.angle);
  never.ThirdDer(0.5, &out.a, &out.b, &out.angle);
  EXPECT_EQ(out.a, mark);
  EXPECT_EQ(out.angle, 7.0);
  // A spine that crosses the other edge's line at t = 0: rho = 0 there.
  BlendShape s;
  MbSurface* plane = closed_form::MakeFloor();
  MbSurface* other = closed_form::MakeOtherEdge(s);
  // The line starts at the other edge's own line point and leaves it across X, so t = 0 is the one
  // parameter where the two meet.
  MbCurve3D* spine = new MbLine3D(s.LinePoint(), MbVector3D(0, 1, 0.2));
  Held<MbBlendedEdge> e(new MbBlendedEdge('E', *plane, *other, *spine, false, 0.4, 0.4));
  e->CreateFun();
  const PsBlendedEdgeFun* fun = e->GetSectionFun();
  ASSERT_NE(fun, nullptr);
  // out still holds the marks from the unaccepted solver above, so the same checks serve again.
  fun->GetFun(0.0, &out.a, &out.b, &out.angle);
  fun->FirstDer(0.0, &out.a, &out.b, &out.angle);
  EXPECT_EQ(out.a, mark);
  EXPECT_EQ(out.b, mark);
  EXPECT_EQ(out.angle, 7.0);
  // After a section elsewhere the cache keeps it.
  const Section last = Slot(*fun, 0, 0.5), onLine = Slot(*fun, 0, 0.0);
  // Tolerance 0: at the failing point the solver hands out the section of 0.5 unchanged. A caller
  // therefore cannot tell such an answer from a real one by its values.
  ExpectVec(last.b, onLine.b, 0.0, "kept");
  EXPECT_EQ(last.angle, onLine.angle);
}

TEST(PlaneBlendFun, ZeroWidthSectionIsFinite) {
  // The spine point straight above the other line: q and n coincide, the angle is 0.
  BlendShape s;
  s.h = -1.0;
  MbSurface* plane = closed_form::MakeFloor();
  MbSurface* other = closed_form::MakeOtherEdge(s);
  MbCurve3D* spine = new MbLine3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 1, 0));
  Held<MbBlendedEdge> e(new MbBlendedEdge('E', *plane, *other, *spine, false, 0.4, 0.4));
  e->CreateFun();
  const PsBlendedEdgeFun* fun = e->GetSectionFun();
  ASSERT_NE(fun, nullptr);
  // At angle 0 a derivative taken through acos would divide by sin(0), so the check here is that
  // no order gives an infinity or a NaN, not what the values are.
  for (int k = 0; k < 4; ++k) {
    const Section d = Slot(*fun, k, 0.0);
    EXPECT_TRUE(std::isfinite(d.angle) && std::isfinite(d.b.x) && std::isfinite(d.b.y) &&
                std::isfinite(d.b.z))
        << k;
  }
  const Section s0 = Slot(*fun, 0, 0.0);
  EXPECT_EQ(s0.angle, 0.0);
  // With q along n the section has no plane of its own. Any unit b at right angles to a describes
  // the empty arc equally well, so only these two properties are required.
  EXPECT_NEAR(s0.b.Length(), 1.0, 1e-12);
  EXPECT_NEAR(s0.a * s0.b, 0.0, 1e-12);
}

TEST(PlaneBlendFun, MovedEdgeMatchesAFreshOne) {
  BlendShape s;
  s.circle = true;
  Held<MbBlendedEdge> e(closed_form::MakeBlendEdge(s));
  const auto* fun = dynamic_cast<const PsBlendedEdgeFunPlanePlane*>(e->GetSectionFun());
  ASSERT_NE(fun, nullptr);
  // Order 2 fills the caches for the old position. After the move all four orders near this
  // parameter must come from the new one.
  Slot(*fun, 2, 0.3);
  const MbVector3D shift(2, 1, -3);
  e->Move(shift);
  s.shift = shift;
  Held<MbBlendedEdge> fresh(closed_form::MakeBlendEdge(s));
  for (double t : {0.3 + 1e-9, 0.9, 1.6})
    for (int k = 0; k < 4; ++k) {
      const Section a = Slot(*fun, k, t), b = Slot(*fresh->GetSectionFun(), k, t);
      ExpectVec(b.a, a.a, 1e-12, "a");
      ExpectVec(b.b, a.b, 1e-12, "b");
      EXPECT_NEAR(b.angle, a.angle, 1e-12);
    }
  // A copy runs acceptance again on the copy.
  Held<MbBlendedEdge> copy(e->Duplicate());
  ASSERT_NE(dynamic_cast<const PsBlendedEdgeFunPlanePlane*>(copy->GetSectionFun()), nullptr);
}

TEST(PlaneBlendFun, RefusesWhatIsNotItsShape) {
  BlendShape s;
  MbSurface* plane = closed_form::MakeFloor();
  MbSurface* other = closed_form::MakeOtherEdge(s);
  MbCurve3D* spine = new MbLine3D(MbCartPoint3D(0, 2, 0.4), MbVector3D(1, 0, 0));
  // Type 'R' is not taken.
  Held<MbBlendedEdge> r(new MbBlendedEdge('R', *plane, *other, *spine, false, 0.4, 0.4));
  EXPECT_EQ(detail::CreatePlanePlaneFun(*r), nullptr);
  // The other edge's spine must be straight.
  Held<MbBlendedEdge> curved(blend_test::MakeEdge(false, false));
  Held<MbBlendedEdge> e(new MbBlendedEdge('E', *plane, *curved, *spine, false, 0.4, 0.4));
  e->CreateFun();
  EXPECT_EQ(detail::CreatePlanePlaneFun(*e), nullptr);
}

// ---- plane-cylinder and plane-blend: caches --------------------------------------------------

// Slot k at t with only the outputs of mask (1 a, 2 b, 4 angle) asked; the others keep a marker.
Section Masked(const PsBlendedEdgeFun& f, int k, double t, int mask) {
  const double marker = 12345.678;
  Section s;
  s.a = s.b = MbVector3D(marker, marker, marker);
  s.angle = marker;
  MbVector3D* a = (mask & 1) != 0 ? &s.a : nullptr;
  MbVector3D* b = (mask & 2) != 0 ? &s.b : nullptr;
  double* angle = (mask & 4) != 0 ? &s.angle : nullptr;
  switch (k) {
  case 0:
    f.GetFun(t, a, b, angle);
    break;
  case 1:
    f.FirstDer(t, a, b, angle);
    break;
  case 2:
    f.SecondDer(t, a, b, angle);
    break;
  default:
    f.ThirdDer(t, a, b, angle);
    break;
  }
  return s;
}

// Stricter than ==, as it tells 0.0 from -0.0, and it also accepts two NaNs with the same bits.
bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }
bool SameBits(const MbVector3D& u, const MbVector3D& v) {
  return SameBits(u.x, v.x) && SameBits(u.y, v.y) && SameBits(u.z, v.z);
}

TEST(ClosedFormCaches, AnswersDoNotDependOnWhatWasAskedBefore) {
  // Each answer, whatever was asked before it at the same or at another parameter and whichever
  // outputs are asked with it, is bit for bit the answer of a fresh solver asked nothing else.
  std::vector<std::function<MbBlendedEdge*()>> makers;
  // The lambdas capture by value because they run after these loops have ended. The shapes are
  // numbered in order, 0 to 3 the cylinder and 4 to 7 the blend, so shape 5 in a message is the
  // blend with swap off and circle on.
  for (bool swap : {false, true})
    for (bool sine : {false, true})
      makers.push_back([=] {
        CylShape s;
        s.swap = swap;
        s.sineAxes = sine;
        return closed_form::MakeCylEdge(s);
      });
  for (bool swap : {false, true})
    for (bool circle : {false, true})
      makers.push_back([=] {
        BlendShape s;
        s.swap = swap;
        s.circle = circle;
        return closed_form::MakeBlendEdge(s);
      });
  const double marker = 12345.678;
  for (size_t m = 0; m < makers.size(); ++m) {
    Held<MbBlendedEdge> used(makers[m]());
    const PsBlendedEdgeFun* f = used->GetSectionFun();
    ASSERT_NE(f, nullptr) << m;
    for (int i = 0; i < 12; ++i) {
      // The parameters run from 0.1 to 0.1 + 0.15 * 11 = 1.75, which stays below 1.9, where the
      // section of the circular plane-blend shape closes.
      const double t = 0.1 + 0.15 * i;
      for (int k = 0; k <= 3; ++k) {
        // A new edge for each order, asked once, so no cache can have shaped the reference answer.
        Held<MbBlendedEdge> fresh(makers[m]());
        const Section want = Slot(*fresh->GetSectionFun(), k, t);
        // History 0 adds no request and meets whatever the previous rounds left, 1 first asks the
        // other three orders at the same t, and 2 asks the next order at another parameter, for k
        // = 3 order 0.
        for (int history = 0; history < 3; ++history) {
          if (history == 1)
            for (int j = 0; j <= 3; ++j)
              if (j != k) Slot(*f, j, t);
          if (history == 2) Slot(*f, (k + 1) % 4, t + 0.37);
          // The masks run one after another on the same solver, so a request for a alone precedes
          // one for b alone. This catches a cache marked as filled when only part of it was
          // computed.
          for (int mask = 1; mask < 8; ++mask) {
            const Section got = Masked(*f, k, t, mask);
            const std::string what = "shape " + std::to_string(m) + " t " + std::to_string(t) + " order " +
                                     std::to_string(k) + " history " + std::to_string(history) + " mask " +
                                     std::to_string(mask);
            EXPECT_TRUE(SameBits(got.a, (mask & 1) != 0 ? want.a : MbVector3D(marker, marker, marker)))
                << what;
            EXPECT_TRUE(SameBits(got.b, (mask & 2) != 0 ? want.b : MbVector3D(marker, marker, marker)))
                << what;
            EXPECT_TRUE(SameBits(got.angle, (mask & 4) != 0 ? want.angle : marker)) << what;
          }
        }
      }
    }
  }
}

} // namespace

namespace {

TEST(ClosedFormSelection, EachShapeGetsItsSolverAndTheTestHookGoesFirst) {
  Held<MbBlendedEdge> cyl(closed_form::MakeCylEdge(CylShape()));
  Held<MbBlendedEdge> cone(closed_form::MakeConeEdge(ConeShape()));
  Held<MbBlendedEdge> blend(closed_form::MakeBlendEdge(BlendShape()));
  EXPECT_NE(dynamic_cast<const PsBlendedEdgeFunPlaneCyl*>(cyl->GetSectionFun()), nullptr);
  EXPECT_NE(dynamic_cast<const PsBlendedEdgeFunPlaneCone*>(cone->GetSectionFun()), nullptr);
  EXPECT_NE(dynamic_cast<const PsBlendedEdgeFunPlanePlane*>(blend->GetSectionFun()), nullptr);
  for (const PsBlendedEdgeFun* f : {cyl->GetSectionFun(), cone->GetSectionFun(), blend->GetSectionFun()}) {
    EXPECT_TRUE(f->IsExact());
    // The request to become inexact is answered with true, yet the solver stays exact, so the
    // return value does not mean that the setting changed.
    EXPECT_TRUE(f->SetExact(false));
    EXPECT_TRUE(f->IsExact());
  }
  // The hook acts while this object lives. The three edges above were built before it and have
  // their solvers already; the edge below is built under it and, declared later, is destroyed
  // first.
  testkit::TestBlendFunScope scope;
  Held<MbBlendedEdge> tested(closed_form::MakeCylEdge(CylShape()));
  EXPECT_NE(dynamic_cast<const testkit::TestBlendFun*>(tested->GetSectionFun()), nullptr);
}

} // namespace

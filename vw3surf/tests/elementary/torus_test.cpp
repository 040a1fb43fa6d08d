// The torus: construction and the radius rules, the clip at the axis and the poles, evaluation and
// normals, the shape letter, counts and steps, limits, transformations, comparison and
// similarity, the exact spline form, offset and iso-curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using testkit::ExpectPoint;
using testkit::ExpectVector;

const double kTol = Math3D::lengthEpsilon;
const double kPi = Math::PI;
const double k2Pi = Math::PI2;

MbPlacement3D Axes(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, const MbVector3D& z,
                   bool left = false) {
  MbPlacement3D p;
  p.origin = o;
  p.axisX = x;
  p.axisY = y;
  p.axisZ = z;
  p.left = left;
  return p;
}

MbPlacement3D Standard(bool left = false) {
  return Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, left ? -1 : 1, 0),
              MbVector3D(0, 0, 1), left);
}

MbCartPoint3D P(const MbSurface& s, double u, double v) { return testkit::At(s, u, v); }

// The point of the defining formula, axes as stored.
MbCartPoint3D Formula(const MbPlacement3D& p, double big, double r, double u, double v) {
  return p.origin + (p.axisX * std::cos(u) + p.axisY * std::sin(u)) * (big + r * std::cos(v)) +
         p.axisZ * (r * std::sin(v));
}

struct Shape {
  const char* name;
  MbPlacement3D place;
  double major, minor;
  char letter;
};

std::vector<Shape> Shapes() {
  const MbCartPoint3D o(1, -2, 0.5);
  MbVector3D x(1, 1, 0), y(-1, 1, 0);
  x.Normalize();
  y.Normalize();
  return {
      {"round", Axes(o, x, y, MbVector3D(0, 0, 1)), 3.0, 1.0, 'N'},
      {"round left", Axes(o, x, -y, MbVector3D(0, 0, 1), true), 3.0, 1.0, 'N'},
      {"elliptic", Axes(o, x, y * 1.5, MbVector3D(0, 0, 1)), 3.0, 1.0, 'O'},
      {"oblique", Axes(o, x, y, MbVector3D(0.6, 0.0, 0.8)), 3.0, 1.0, 'C'},
      {"lemon", Axes(o, x, y, MbVector3D(0, 0, 1)), -0.5, 1.0, 'N'},
  };
}

// ---- construction, clip and poles -----------------------------------------------------------

TEST(TorusConstruction, RadiusRulesAndTheClipAtTheAxis) {
  struct Case {
    double major, minor;
    double big, vmin, vmax;
    bool vClosed;
  };
  const Case cases[] = {
      {3.0, -1.0, 3.0, -kPi, kPi, true},
      {0.5, 1.0, 0.5, -2 * kPi / 3, 2 * kPi / 3, false},
      {-0.5, 1.0, -0.5, -kPi / 3, kPi / 3, false},
      {-2.0, 1.0, 2.0, -kPi, kPi, true},
      {1.0, 1.0, 1.0, -kPi, kPi, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << " " << c.minor);
    const MbTorusSurface s(Standard(), c.major, c.minor);
    EXPECT_EQ(s.GetMajorRadius(), c.big);
    EXPECT_EQ(s.GetMinorRadius(), std::fabs(c.minor));
    EXPECT_NEAR(s.GetVMin(), c.vmin, 1e-15);
    EXPECT_NEAR(s.GetVMax(), c.vmax, 1e-15);
    EXPECT_EQ(s.IsVClosed(), c.vClosed);
    EXPECT_TRUE(s.IsUClosed());
    EXPECT_EQ(s.GetUMin(), 0.0);
    EXPECT_EQ(s.GetUMax(), k2Pi);
    EXPECT_EQ(s.IsA(), 50);
  }
  // The horn torus: poles at both ends of v.
  const MbTorusSurface horn(Standard(), 1.0, 1.0);
  EXPECT_TRUE(horn.GetPoleVMin());
  EXPECT_TRUE(horn.GetPoleVMax());
  EXPECT_TRUE(horn.IsPole(0.3, kPi));
  EXPECT_FALSE(horn.IsPole(0.3, 0.0));
  const MbTorusSurface ring(Standard(), 3.0, 1.0);
  EXPECT_FALSE(ring.GetPoleVMin() || ring.GetPoleVMax() || ring.IsPole(0.0, kPi));
  // The apple's poles lie where its tube meets the axis: R + r cos v = 0 there.
  const MbTorusSurface apple(Standard(), 0.5, 1.0);
  EXPECT_TRUE(apple.GetPoleVMin() && apple.GetPoleVMax());
  EXPECT_NEAR(P(apple, 0.7, apple.GetVMax()).DistanceToPoint(MbCartPoint3D(0, 0, std::sin(2 * kPi / 3))), 0.0,
              kTol);

  // Given v limits are neither ordered nor clipped until CalculateAngle runs.
  MbTorusSurface given(0.5, 1.0, Standard(), -kPi, kPi);
  EXPECT_EQ(given.GetVMin(), -kPi);
  EXPECT_EQ(given.GetVMax(), kPi);
  EXPECT_TRUE(given.IsVClosed());
  given.SetLimit(0.0, -kPi, k2Pi, kPi);
  EXPECT_NEAR(given.GetVMax(), 2 * kPi / 3, 1e-15);
  EXPECT_FALSE(given.IsVClosed());
  MbTorusSurface widened(0.5, 1.0, Standard(), -kPi, kPi);
  widened.IncludePoint(0.0, 4.0);
  EXPECT_NEAR(widened.GetVMax(), 2 * kPi / 3, 1e-15);

  // The three-point torus: p1 the tube centre at u = 0, p2 on its meridian.
  const MbCartPoint3D p0(1, 1, 1), p1(4, 1, 1), p2(4, 1, 2);
  const MbTorusSurface three(p0, p1, p2);
  EXPECT_EQ(three.GetMajorRadius(), 3.0);
  EXPECT_EQ(three.GetMinorRadius(), 1.0);
  ExpectPoint(P(three, 0.0, kPi / 2), p2, kTol);
  double u = 0.0;
  MbCartPoint3D c;
  three.GetMinorCentre(u, c);
  ExpectPoint(c, p1, kTol);

  // The four-point torus: p2 on the tube centre circle (its distance from the axis is R).
  const MbCartPoint3D q0(1, 2, 3), q1(1, 2, 7), q2(4, 6, 3);
  const MbTorusSurface four(q0, q1, q2, -0.5);
  EXPECT_NEAR(four.GetMajorRadius(), 5.0, kTol);
  EXPECT_EQ(four.GetMinorRadius(), 0.5);
  four.GetMinorCentre(0.0, c);
  ExpectPoint(c, q2, kTol);
  ExpectPoint(P(four, 0.0, kPi / 2), q2 + MbVector3D(0, 0, 0.5), kTol);
}

TEST(TorusConstruction, CopyInitAndSetEqual) {
  MbTorusSurface a(Shapes()[2].place, 3.0, 1.0);
  a.SetLimit(0.5, -1.0, 2.0, 1.5);
  EXPECT_EQ(a.CheckType(), 'O');
  const MbTorusSurface b(a);
  EXPECT_EQ(b.CheckType(), 'O');
  EXPECT_TRUE(b.IsSame(a));
  EXPECT_EQ(b.GetUMax(), 2.0);
  MbTorusSurface c(Standard(), 5.0, 2.0);
  EXPECT_TRUE(c.SetEqual(a));
  EXPECT_TRUE(c.IsSame(a));
  EXPECT_EQ(c.GetVMin(), -1.0);
  EXPECT_FALSE(c.IsVClosed());
  const MbSphereSurface sphere(Standard(), 1.0);
  EXPECT_FALSE(c.SetEqual(sphere));
  EXPECT_TRUE(c.IsSame(a));
}

// ---- evaluation -----------------------------------------------------------------------------

TEST(TorusEvaluation, HarnessOnRoundEllipticObliqueAndLemon) {
  for (const Shape& shape : Shapes())
    for (bool piece : {false, true}) {
      SCOPED_TRACE(testing::Message() << shape.name << (piece ? " piece" : " whole"));
      MbTorusSurface s(shape.place, shape.major, shape.minor);
      if (piece) s.SetLimit(0.3, -0.6, 4.0, 0.9);
      for (double u : {0.7, 2.9, 3.6})
        for (double v : {-0.5, 0.2, 0.8}) {
          testkit::ExpectExtendingDerivatives(s, u, v, Math3D::approxEpsilon, Math3D::constParamRegion,
                                              testkit::Continuation::Analytic);
          testkit::ExpectCorrectingDerivatives(s, u, v);
          testkit::ExpectNormalDerivatives(s, u, v);
          ExpectPoint(P(s, u, v), Formula(shape.place, shape.major, shape.minor, u, v), kTol);
          MbVector3D du, dv, n;
          s._DeriveU(u, v, du);
          s._DeriveV(u, v, dv);
          s._Normal(u, v, n);
          MbVector3D cross = du | dv;
          cross.Normalize();
          // 'N' ignores the sign of R + r cos v: only the lemon's normal turns against Pu x Pv.
          const double sense =
              shape.letter == 'N' && shape.major + shape.minor * std::cos(v) < 0.0 ? -1.0 : 1.0;
          ExpectVector(n, cross * sense, kTol);
        }
      testkit::ExpectFormsAgree(s);
      EXPECT_EQ(s.CheckType(), shape.letter);
    }
}

TEST(TorusEvaluation, WrapClampAndCache) {
  const MbTorusSurface s(Standard(), 3.0, 1.0);
  double u = 3 * kPi, v = 0.4;
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  EXPECT_NEAR(u, kPi, 1e-15);
  ExpectPoint(p, Formula(Standard(), 3.0, 1.0, kPi, 0.4), kTol);
  // v closed: wrapped too.
  u = 1.0;
  v = 0.4 + 2 * k2Pi;
  s.PointOn(u, v, p);
  EXPECT_NEAR(v, 0.4, 1e-14);
  MbTorusSurface open(Standard(), 3.0, 1.0);
  open.SetLimit(0.0, -1.0, kPi / 2, 1.0);
  u = 3 * kPi;
  v = 2.0;
  open.PointOn(u, v, p);
  EXPECT_EQ(u, kPi / 2);
  EXPECT_EQ(v, 1.0);
  // The extending forms evaluate anywhere.
  open._PointOn(3 * kPi, 2.0, p);
  ExpectPoint(p, Formula(Standard(), 3.0, 1.0, 3 * kPi, 2.0), kTol);
  // NaN in gives NaN out, after a finite angle and after a NaN.
  const double nan = std::nan("");
  open._PointOn(0.5, 0.2, p);
  open._PointOn(nan, 0.2, p);
  EXPECT_TRUE(std::isnan(p.x));
  open._PointOn(0.5, nan, p);
  EXPECT_TRUE(std::isnan(p.z));
  open._PointOn(0.5, 0.2, p);
  ExpectPoint(p, Formula(Standard(), 3.0, 1.0, 0.5, 0.2), kTol);
}

// The point and both first derivatives (the angles' cosines and sines of one pass, two angles at
// once when both are new) against the defining formula with the library's cos and sin, at seeded
// pairs, near and far from the range; and the same bits at a pair whatever the cache held before
// (both angles new, only u new, only v new).
TEST(TorusEvaluation, OnePassCosinesAgreeWithTheFormula) {
  const MbPlacement3D place = Shapes()[3].place;
  const double big = 10.0, r = 3.0;
  const MbTorusSurface s(place, big, r);
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> angle(-40.0, 40.0);
  // a few rounding units of the largest coordinate
  const double tol = 4.0 * std::numeric_limits<double>::epsilon() * (big + r);
  for (int i = 0; i < 20000; ++i) {
    const double u = angle(gen), v = angle(gen);
    MbCartPoint3D p;
    MbVector3D du, dv;
    s._PointOn(u, v, p);
    s._DeriveU(u, v, du);
    s._DeriveV(u, v, dv);
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const MbVector3D radial = place.axisX * cu + place.axisY * su;
    ExpectPoint(p, Formula(place, big, r, u, v), tol);
    ExpectVector(du, (place.axisY * cu - place.axisX * su) * (big + r * cv), tol);
    ExpectVector(dv, radial * (-r * sv) + place.axisZ * (r * cv), tol);
    // the same bits after a cache that held the other angle of the pair
    const MbTorusSurface fresh(place, big, r);
    MbCartPoint3D q;
    fresh._PointOn(u, v + 1.0, q);
    fresh._PointOn(u, v, q);
    ASSERT_TRUE(q.x == p.x && q.y == p.y && q.z == p.z) << u << " " << v;
    fresh._PointOn(u + 1.0, v, q);
    fresh._PointOn(u, v, q);
    ASSERT_TRUE(q.x == p.x && q.y == p.y && q.z == p.z) << u << " " << v;
  }
}

TEST(TorusEvaluation, RoundNormalsByTheLetter) {
  for (bool left : {false, true}) {
    const MbTorusSurface s(Standard(left), 3.0, 1.0);
    double u = 0.3, v = 0.7;
    MbVector3D n;
    s.Normal(u, v, n);
    const MbVector3D e(std::cos(0.3), left ? -std::sin(0.3) : std::sin(0.3), 0.0);
    const MbVector3D expected = (e * std::cos(0.7) + MbVector3D(0, 0, std::sin(0.7))) * (left ? -1.0 : 1.0);
    ExpectVector(n, expected, kTol);
  }
}

// ---- shape letter, counts and steps ---------------------------------------------------------

TEST(TorusShape, CheckTypeFoldsTheAxisLength) {
  // Z of length 2, unit orthogonal X and Y: radii doubled, all axes halved, letter 'O'.
  MbTorusSurface a(Axes(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 2)), 3.0,
                   1.0);
  const MbCartPoint3D before = P(a, 0.8, 0.6);
  EXPECT_EQ(a.CheckType(), 'O');
  EXPECT_EQ(a.GetMajorRadius(), 6.0);
  EXPECT_EQ(a.GetMinorRadius(), 2.0);
  EXPECT_EQ(a.GetPlacement().axisX.Length(), 0.5);
  EXPECT_EQ(a.GetPlacement().axisY.Length(), 0.5);
  EXPECT_EQ(a.GetPlacement().axisZ.Length(), 1.0);
  ExpectPoint(P(a, 0.8, 0.6), before, kTol);
  // X and Y of length 2 too: all axes unit, letter 'N'.
  MbTorusSurface b(Axes(MbCartPoint3D(), MbVector3D(2, 0, 0), MbVector3D(0, 2, 0), MbVector3D(0, 0, 2)), 3.0,
                   1.0);
  EXPECT_EQ(b.CheckType(), 'N');
  EXPECT_EQ(b.GetPlacement().axisX.Length(), 1.0);
  EXPECT_EQ(b.GetMajorRadius(), 6.0);
  // The other letters.
  struct Case {
    MbPlacement3D place;
    char letter;
  };
  const Case cases[] = {
      {Axes(MbCartPoint3D(), MbVector3D(1.005, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)), 'R'},
      {Axes(MbCartPoint3D(), MbVector3D(1.005, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0.6, 0, 0.8)), 'I'},
      {Axes(MbCartPoint3D(), MbVector3D(1.5, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0.6, 0, 0.8)), 'E'},
      {Axes(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0.5, 1, 0), MbVector3D(0, 0, 1)), 'A'},
      {Axes(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 0)), 'A'},
  };
  for (const Case& c : cases) {
    MbTorusSurface s(c.place, 3.0, 1.0);
    EXPECT_EQ(s.CheckType(), c.letter);
  }
  // Transform resets the letter.
  MbTorusSurface t(Standard(), 3.0, 1.0);
  EXPECT_EQ(t.CheckType(), 'N');
  MbMatrix3D m;
  m.ScaleY(2.0);
  t.Transform(m);
  EXPECT_EQ(t.CheckType(), 'O');
}

// A fold whose radii would overflow leaves the axes and the radii as they are, in the general form.
TEST(TorusShape, CheckTypeKeepsAFoldThatWouldOverflow) {
  const double big = 3e231;
  MbTorusSurface t(Axes(MbCartPoint3D(), MbVector3D(big, 0, 0), MbVector3D(0, big, 0), MbVector3D(0, 0, big)),
                   3.0 * big, big);
  EXPECT_EQ(t.CheckType(), 'A');
  EXPECT_EQ(t.GetMajorRadius(), 3.0 * big);
  EXPECT_EQ(t.GetMinorRadius(), big);
  EXPECT_EQ(t.GetPlacement().axisZ.z, big);
}

// Settling the letter folds the length of Z into both radii: the parameter scales are those of the
// radii the fold leaves, before the fold and after it.
TEST(TorusShape, ParameterScalesDoNotMoveWithTheFold) {
  for (double z : {1.0, 2.0, 1e-3, 4.7e7}) {
    SCOPED_TRACE(z);
    const MbPlacement3D place =
        Axes(MbCartPoint3D(1, 2, 3), MbVector3D(z, 0, 0), MbVector3D(0, z, 0), MbVector3D(0, 0, z));
    const MbTorusSurface fresh(place, 3.0, 1.0), settled(place, 3.0, 1.0);
    const double u = fresh.GetUParamToUnit(), v = fresh.GetVParamToUnit();
    EXPECT_EQ(settled.CheckType(), 'N');
    EXPECT_EQ(settled.GetUParamToUnit(), u);
    EXPECT_EQ(settled.GetVParamToUnit(), v);
    EXPECT_NEAR(u * (settled.GetMajorRadius() + settled.GetMinorRadius()), k2Pi, 1e-12);
    EXPECT_NEAR(v * settled.GetMinorRadius(), k2Pi, 1e-12);
  }
}

TEST(TorusCounts, CountsAndSteps) {
  MbTorusSurface s(Standard(), 7.0, 3.0);
  EXPECT_EQ(s.GetUCount(), 128);
  EXPECT_EQ(s.GetVCount(), 64);
  s.SetLimit(0.0, -0.1, kPi, 0.1);
  EXPECT_EQ(s.GetUCount(), 64);
  EXPECT_EQ(s.GetVCount(), 4);
  // A span that is no number (limits a caller set) gives the least count; a huge one is closed.
  const double nan = std::nan("");
  s.SetLimit(nan, nan, 0.0, 0.0);
  EXPECT_TRUE(std::isnan(s.GetUMax() - s.GetUMin()));
  EXPECT_TRUE(std::isnan(s.GetVMax() - s.GetVMin()));
  EXPECT_EQ(s.GetUCount(), 4);
  EXPECT_EQ(s.GetVCount(), 4);
  s.SetLimit(-1e300, -1e300, 1e300, 1e300);
  EXPECT_EQ(s.GetUCount(), 128);
  EXPECT_EQ(s.GetVCount(), 64);

  const MbTorusSurface t(Standard(), 7.0, 3.0);
  EXPECT_NEAR(t.StepU(0.0, 0.0, 0.01), std::sqrt(0.008), 1e-15);
  EXPECT_EQ(t.StepU(0.0, 0.0, 10.0), Math3D::lowRenderAng);
  EXPECT_EQ(t.StepU(0.0, 0.0, 1e-12), Math3D::higRenderAng);
  EXPECT_NEAR(t.StepV(0.0, 0.0, 0.01), std::sqrt(0.08 / 3), 1e-15);
  // A sag that gives no number, or a negative one, gives the largest step.
  EXPECT_EQ(t.StepU(0.0, 0.0, std::nan("")), Math3D::lowRenderAng);
  EXPECT_EQ(t.StepV(0.0, 0.0, -1.0), Math3D::lowRenderAng);
  EXPECT_EQ(t.DeviationStepU(0.0, 0.0, 0.2), 0.2);
  EXPECT_EQ(t.DeviationStepV(0.0, 0.0, 0.2), 0.2);
  // An elliptic equator shrinks the steps by its axis ratio.
  const MbTorusSurface e(Shapes()[2].place, 3.0, 1.0);
  EXPECT_EQ(e.DeviationStepU(0.0, 0.0, 0.2), 0.2);
  EXPECT_NEAR(e.DeviationStepU(kPi / 2, 0.0, 0.2), 0.2 / 1.5, 1e-15);
  for (double u : {0.0, 1.0, 2.5}) EXPECT_LE(e.StepU(u, 0.0, 0.01), Math3D::lowRenderAng);

  SArray<double> us, vs;
  t.GetTesselation(0.01, 0, 0.0, k2Pi, -kPi, kPi, us, vs);
  // 2 pi / sqrt(0.008) = 70.2 intervals in u, rounded up so that the chords keep the sag;
  // 2 pi / sqrt(0.08 / 3) = 38.5 in v, rounded up to 39.
  EXPECT_EQ(us.Count(), 72u);
  EXPECT_EQ(vs.Count(), 40u);
}

// Below the sag where the chord steps reach their smallest angle, the lattice keeps refining, its
// chords (closed form: rho (1 - cos(step / 2))) within the sag, until it meets the points budget.
TEST(TorusCounts, TesselationKeepsTheSagBelowTheSmallestAngle) {
  const MbTorusSurface t(Standard(), 10.0, 3.0);
  const MbSphereSurface sp(MbPlacement3D(), 10.0);
  struct Case {
    const MbSurface* s;
    double rhoU, rhoV;
  };
  for (const Case& c : {Case{&t, 13.0, 3.0}, Case{&sp, 10.0, 10.0}}) {
    for (const double sag : {0.003, 0.001}) {
      SCOPED_TRACE(sag);
      SArray<double> us, vs;
      c.s->GetTesselation(sag, 0, c.s->GetUMin(), c.s->GetUMax(), c.s->GetVMin(), c.s->GetVMax(), us, vs);
      ASSERT_GE(us.Count(), 2u);
      ASSERT_GE(vs.Count(), 2u);
      EXPECT_LE(c.rhoU * (1 - std::cos((us[1] - us[0]) / 2)), sag * (1 + 1e-9));
      EXPECT_LE(c.rhoV * (1 - std::cos((vs[1] - vs[0]) / 2)), sag * (1 + 1e-9));
      EXPECT_LT(us[1] - us[0], Math3D::higRenderAng);
    }
    // A sag far below any budget: the lattice fits the points budget.
    SArray<double> us, vs;
    c.s->GetTesselation(1e-12, 0, c.s->GetUMin(), c.s->GetUMax(), c.s->GetVMin(), c.s->GetVMax(), us, vs);
    EXPECT_LE(int64_t(us.Count()) * int64_t(vs.Count()), detail::kMaxSurfacePoints);
    EXPECT_GE(us.Count(), 2u);
  }
}

TEST(TorusCurvature, CurvatureFilletAndUnits) {
  const MbTorusSurface s(Standard(), 3.0, 1.0);
  EXPECT_DOUBLE_EQ(s.CurvatureU(0.0, 0.0), 0.25);
  EXPECT_DOUBLE_EQ(s.CurvatureU(0.0, kPi), 0.5);
  EXPECT_DOUBLE_EQ(s.CurvatureV(0.0, 0.3), 1.0);
  const MbTorusSurface horn(Standard(), 1.0, 1.0);
  EXPECT_EQ(horn.CurvatureU(0.0, kPi), 1.0 / Math3D::lengthEpsilon);
  EXPECT_EQ(s.GetRadius(), 0.0);
  EXPECT_DOUBLE_EQ(s.GetUParamToUnit(), k2Pi / 4.0);
  EXPECT_DOUBLE_EQ(s.GetVParamToUnit(), k2Pi);
  EXPECT_EQ(s.GetFilletRadius(), 0.0);
  MbTorusSurface piece(Standard(), 3.0, 1.0);
  piece.SetLimit(0.0, 0.0, kPi, kPi / 2);
  EXPECT_EQ(piece.GetFilletRadius(), 1.0);
  // An apple covering its whole clipped band is no fillet; a part of it is.
  MbTorusSurface apple(Standard(), 0.5, 1.0);
  EXPECT_EQ(apple.GetFilletRadius(), 0.0);
  apple.SetLimit(0.0, 0.0, k2Pi, 1.0);
  EXPECT_EQ(apple.GetFilletRadius(), 1.0);
  EXPECT_TRUE(s.Salient());
  EXPECT_FALSE(MbTorusSurface(Standard(true), 3.0, 1.0).Salient());
  MbBreakInfo info;
  EXPECT_TRUE(s.GetBreakInfoU(info));
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, k2Pi);
  EXPECT_TRUE(piece.GetBreakInfoV(info));
  EXPECT_FALSE(info.closed);
  EXPECT_EQ(info.period, 0.0);
}

// ---- limits, transformations ----------------------------------------------------------------

TEST(TorusLimits, SetLimitIncludePointAndScaleEmptyTheBox) {
  MbTorusSurface s(Standard(), 3.0, 1.0);
  MbCube box;
  s.AddYourGabaritTo(box);
  EXPECT_FALSE(s.gabarit.IsEmpty());
  s.SetLimit(2.0, 1.0, 0.0, -1.0);
  EXPECT_EQ(s.GetUMin(), 0.0);
  EXPECT_EQ(s.GetUMax(), 2.0);
  EXPECT_EQ(s.GetVMin(), -1.0);
  EXPECT_FALSE(s.IsUClosed());
  EXPECT_TRUE(s.gabarit.IsEmpty());
  s.AddYourGabaritTo(box);
  s.IncludePoint(3.0, 0.0);
  EXPECT_EQ(s.GetUMax(), 3.0);
  EXPECT_TRUE(s.gabarit.IsEmpty());
  s.AddYourGabaritTo(box);
  double ru = 7, rv = 8;
  EXPECT_FALSE(s.Scale(2.0, 2.0, 2.0, ru, rv));
  EXPECT_EQ(ru, 7);
  EXPECT_TRUE(s.gabarit.IsEmpty());
  EXPECT_EQ(s.GetMajorRadius(), 6.0);
  EXPECT_EQ(s.GetMinorRadius(), 2.0);
  EXPECT_EQ(s.CheckType(), 'N');
  // The box after a scale holds the scaled torus.
  s.AddYourGabaritTo(box);
  EXPECT_GE(box.pmax.x, 8.0 - kTol);
}

TEST(TorusLimits, MoveRotateTransform) {
  MbTorusSurface s(Standard(), 3.0, 1.0);
  const MbCartPoint3D p = P(s, 0.4, 0.9);
  s.Move(MbVector3D(1, 2, 3));
  ExpectPoint(P(s, 0.4, 0.9), p + MbVector3D(1, 2, 3), kTol);
  s.Rotate(MbAxis3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1)), kPi / 2);
  ExpectPoint(P(s, 0.4 - kPi / 2, 0.9), p + MbVector3D(1, 2, 3), kTol);
  EXPECT_EQ(s.CheckType(), 'N');
}

// ---- comparison ----------------------------------------------------------------------------

TEST(TorusComparison, CopyIsSameWhateverTheSign) {
  // A lemon, a torus with R = 0 and an ordinary one all match their copies; R and -R do not.
  for (double big : {3.0, -0.5, 0.5, 0.0}) {
    SCOPED_TRACE(big);
    const MbTorusSurface s(Standard(), big, 1.0);
    std::unique_ptr<MbTorusSurface> copy(s.Duplicate());
    EXPECT_TRUE(s.IsSame(*copy));
    EXPECT_TRUE(copy->IsSame(s));
    // -R keeps its sign only below r: the lemon and the apple of one tube.
    if (big != 0.0 && std::fabs(big) < 1.0) {
      EXPECT_FALSE(s.IsSame(MbTorusSurface(-big, 1.0, Standard(), -kPi, kPi)));
    }
  }
  const MbTorusSurface a(Standard(), 3.0, 1.0);
  EXPECT_TRUE(a.IsSame(MbTorusSurface(Standard(), 3.0 * (1 + 1e-12), 1.0)));
  EXPECT_FALSE(a.IsSame(MbTorusSurface(Standard(), 3.0 * (1 + 1e-9), 1.0)));
  EXPECT_FALSE(a.IsSame(MbTorusSurface(Standard(), 3.0, 1.0 + 1e-9)));
  EXPECT_FALSE(a.IsSame(MbSphereSurface(Standard(), 3.0)));
  // The limits are not compared.
  MbTorusSurface piece(a);
  piece.SetLimit(0.0, 0.0, 1.0, 1.0);
  EXPECT_TRUE(piece.IsSame(a));
}

TEST(TorusComparison, MatrixToATurnedCopy) {
  const MbTorusSurface a(Standard(), 3.0, 1.0);
  MbTorusSurface b(a);
  b.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), kPi / 2);
  EXPECT_FALSE(a.IsSame(b));
  EXPECT_TRUE(a.IsSimilarToSurface(b));
  MbMatrix m;
  ASSERT_TRUE(a.GetMatrixToSurface(b, m));
  EXPECT_NEAR(m.El(0, 0), 1.0, kTol);
  EXPECT_NEAR(m.El(1, 1), 1.0, kTol);
  EXPECT_NEAR(m.El(2, 0), 3 * kPi / 2, 1e-12);
  EXPECT_NEAR(m.El(2, 1), 0.0, 1e-12);
  // The map sends a point of a to the same point of b.
  for (double u : {0.3, 1.7})
    for (double v : {-0.4, 1.2}) {
      double u2 = m.El(0, 0) * u + m.El(2, 0), v2 = m.El(1, 1) * v + m.El(2, 1);
      ExpectPoint(P(b, u2, v2), P(a, u, v), 1e-9);
    }
  ASSERT_TRUE(a.GetMatrixToSurface(a, m));
  EXPECT_EQ(m.El(2, 0), 0.0);
  EXPECT_FALSE(a.IsSimilarToSurface(MbTorusSurface(Standard(), 3.0, 1.5)));
  EXPECT_FALSE(a.GetMatrixToSurface(MbTorusSurface(Standard(), 3.5, 1.0), m));
  EXPECT_FALSE(a.GetMatrixToSurface(MbSphereSurface(Standard(), 3.0), m));
}

// ---- conversions ----------------------------------------------------------------------------

TEST(TorusConversion, ExactNurbsLiesOnTheTorus) {
  struct Case {
    const char* name;
    Shape shape;
    double ua, ub, va, vb;
  };
  const std::vector<Shape> shapes = Shapes();
  const Case cases[] = {
      {"whole", shapes[0], 0.0, k2Pi, -kPi, kPi},
      {"band", shapes[0], 0.5, 2.5, -0.3, 1.9},
      {"left", shapes[1], 0.0, k2Pi, -kPi, kPi},
      {"elliptic", shapes[2], 0.0, k2Pi, -kPi, kPi},
      {"oblique", shapes[3], 1.0, 4.0, -kPi, kPi},
      {"lemon", shapes[4], 0.0, k2Pi, -kPi / 3, kPi / 3},
      {"apple", {"apple", Standard(), 0.5, 1.0, 'N'}, 0.0, k2Pi, -2 * kPi / 3, 2 * kPi / 3},
  };
  std::mt19937 rng(5011);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbTorusSurface s(c.shape.place, c.shape.major, c.shape.minor);
    std::unique_ptr<MbSplineSurface> n(s.Nurbs(c.ua, c.ub, c.va, c.vb, false));
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->GetUMin(), c.ua, 1e-12);
    EXPECT_NEAR(n->GetUMax(), c.ub, 1e-12);
    EXPECT_NEAR(n->GetVMin(), c.va, 1e-12);
    EXPECT_NEAR(n->GetVMax(), c.vb, 1e-12);
    // Corners are the torus's.
    ExpectPoint(P(*n, c.ua, c.va), P(s, c.ua, c.va), 1e-10);
    ExpectPoint(P(*n, c.ub, c.vb), P(s, c.ub, c.vb), 1e-10);
    std::uniform_real_distribution<double> fu(c.ua, c.ub), fv(c.va, c.vb);
    for (int k = 0; k < 40; ++k) {
      const MbCartPoint3D q = P(*n, fu(rng), fv(rng));
      // The distance from the torus by its own definition: the distance to the tube centre
      // circle in the local frame (a round torus after the fold) minus r.
      double u = 0, v = 0;
      s.NearPointProjection(q, u, v, true);
      EXPECT_LT(P(s, u, v).DistanceToPoint(q), 1e-10) << k;
    }
  }
  MbTorusSurface s(Standard(), 3.0, 1.0);
  std::unique_ptr<MbSplineSurface> whole(s.Nurbs(false));
  ASSERT_NE(whole, nullptr);
  MbTorusSurface open(Standard(), 3.0, 1.0);
  open.SetLimit(0.0, -1.0, 1.0, 1.0);
  EXPECT_EQ(open.Nurbs(0.5, 0.5, -1.0, 1.0, false), nullptr);
}

// A truth of its own for the exact form of a round torus: (sqrt(x^2 + y^2) - R)^2 + z^2 = r^2.
TEST(TorusConversion, NurbsOfARoundTorusMeetsTheImplicitEquation) {
  const MbTorusSurface s(Standard(), 3.0, 1.0);
  MbTorusSurface t(s);
  std::unique_ptr<MbSplineSurface> n(t.Nurbs(0.2, 5.5, -2.0, 2.5, false));
  ASSERT_NE(n, nullptr);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const MbCartPoint3D q = P(*n, 0.2 + 5.3 * i / 20, -2.0 + 4.5 * j / 20);
      const double rho = std::hypot(q.x, q.y) - 3.0;
      EXPECT_NEAR(std::sqrt(rho * rho + q.z * q.z), 1.0, 1e-10);
    }
}

// With the flag set the circles are approximated: the net still spans the requested ranges and
// keeps close to the torus.
TEST(TorusConversion, ApproximateNurbsKeepsClose) {
  MbTorusSurface s(Standard(), 3.0, 1.0);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(0.5, 2.5, -1.0, 1.5, true));
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->GetUMin(), 0.5, 1e-12);
  EXPECT_NEAR(n->GetVMax(), 1.5, 1e-12);
  ExpectPoint(P(*n, 0.5, -1.0), P(s, 0.5, -1.0), 1e-9);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const MbCartPoint3D q = P(*n, 0.5 + 2.0 * i / 8, -1.0 + 2.5 * j / 8);
      const double rho = std::hypot(q.x, q.y) - 3.0;
      EXPECT_NEAR(std::sqrt(rho * rho + q.z * q.z), 1.0, 1e-5);
    }
}

TEST(TorusConversion, OffsetAndIsoCurves) {
  MbTorusSurface s(Standard(), 3.0, 1.0);
  EXPECT_EQ(s.Offset(-1.0, true), nullptr);
  std::unique_ptr<MbSurface> grown(s.Offset(0.5, true));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(static_cast<MbTorusSurface&>(*grown).GetMinorRadius(), 1.5);
  EXPECT_TRUE(grown->gabarit.IsEmpty());
  MbTorusSurface left(Standard(true), 3.0, 1.0);
  std::unique_ptr<MbSurface> shrunk(left.Offset(0.5, true));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(static_cast<MbTorusSurface&>(*shrunk).GetMinorRadius(), 0.5);
  // An offset whose tube reaches the axis is clipped.
  std::unique_ptr<MbSurface> apple(s.Offset(2.5, true));
  ASSERT_NE(apple, nullptr);
  EXPECT_FALSE(apple->IsVClosed());
  EXPECT_NEAR(apple->GetVMax(), kPi - std::acos(3.0 / 3.5), 1e-15);

  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    MbTorusSurface t(shape.place, shape.major, shape.minor);
    t.SetLimit(0.5, -0.8, 2.5, 0.9);
    // The ends are the torus's points; between them the curve lies on the torus.
    auto expectOnTorus = [&t](const MbCurve3D& c, const MbCartPoint3D& start, const MbCartPoint3D& end) {
      MbCartPoint3D q;
      c._PointOn(c.GetTMin(), q);
      ExpectPoint(q, start, 1e-9);
      c._PointOn(c.GetTMax(), q);
      ExpectPoint(q, end, 1e-9);
      for (double f : {0.3, 0.6}) {
        c._PointOn(c.GetTMin() + f * (c.GetTMax() - c.GetTMin()), q);
        double u = 0, v = 0;
        t.NearPointProjection(q, u, v, true);
        EXPECT_LT(P(t, u, v).DistanceToPoint(q), 1e-9);
      }
    };
    for (double v : {-0.5, 0.7}) {
      std::unique_ptr<MbCurve3D> c(t.CurveU(v, nullptr));
      ASSERT_NE(c, nullptr);
      expectOnTorus(*c, P(t, 0.5, v), P(t, 2.5, v));
    }
    MbCartPoint range(-0.3, 0.6);
    std::unique_ptr<MbCurve3D> m(t.CurveV(1.1, &range));
    ASSERT_NE(m, nullptr);
    expectOnTorus(*m, P(t, 1.1, -0.3), P(t, 1.1, 0.6));
  }
}

} // namespace

// The deviation lattice (kind 1) of the torus, the sphere and the cylinder keeps its steps while it fits the
// points budget and is widened to fit it for a tiny angle, such as the default sag of a parameter grid: the
// sphere's grid at an angle of 1e-6 would otherwise ask for some 2e13 nodes.
TEST(ElementaryTesselation, DeviationLatticeFitsThePointsBudget) {
  const MbTorusSurface t(Standard(), 10.0, 3.0);
  const MbSphereSurface sp(MbPlacement3D(), 10.0);
  const MbCylinderSurface cy(MbPlacement3D(), 2.0, 40.0);
  for (const MbSurface* s : {static_cast<const MbSurface*>(&t), static_cast<const MbSurface*>(&sp),
                             static_cast<const MbSurface*>(&cy)}) {
    SArray<double> us, vs;
    s->GetTesselation(0.1, 1, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), us, vs);
    ASSERT_GE(us.Count(), 2u);
    // As the steps ask (evened over the span).
    const double step = s->DeviationStepU(0.0, 0.0, 0.1);
    EXPECT_LE(us[1] - us[0], step * (1 + 1e-12));
    EXPECT_GT(us[1] - us[0], 0.95 * step);
    for (double angle : {1e-4, 1e-6, 1e-12}) {
      us.Flush();
      vs.Flush();
      s->GetTesselation(angle, 1, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), us, vs);
      EXPECT_LE(int64_t(us.Count()) * int64_t(vs.Count()), detail::kMaxSurfacePoints) << angle;
      EXPECT_GE(us.Count(), 2u);
      EXPECT_GE(vs.Count(), 2u);
    }
  }
}

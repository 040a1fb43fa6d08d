// Default evaluation of the surface interface on the three test surfaces: derivatives against
// finite differences, the continuation beyond the borders, normals at poles, Weingarten
// derivatives, curvatures, and the point tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/numeric/thresholds.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"

namespace {

using testkit::ExpectPoint;
using testkit::ExpectVector;

constexpr double kTwoPi = 2.0 * detail::kPi;

// A cone whose apex is the border u = 0: u (c cos v, c sin v, 1) over [0, 1] x [0, pi]. Pv
// vanishes there, Pu does not.
class SideApexCone : public TestSurface {
public:
  explicit SideApexCone(double c) : TestSurface(0.0, 1.0, 0.0, detail::kPi, false, false), c_(c) {}
  int IsA() const override { return tc_ConeCap; }
  SideApexCone* Duplicate() const override { return new SideApexCone(*this); }
  bool IsSame(const GeometricItem& other) const override {
    const SideApexCone* o = dynamic_cast<const SideApexCone*>(&other);
    return o != nullptr && SameFrame(*o) && o->c_ == c_;
  }
  bool SetEqual(const GeometricItem& other) override { return TakeOver(*this, other); }

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override {
    const double cv = c_ * std::cos(v), sv = c_ * std::sin(v);
    p.Init(u * cv, u * sv, u);
    d[iU].Init(cv, sv, 1.0);
    d[iV].Init(-u * sv, u * cv, 0.0);
    d[iUU].Init(0.0, 0.0, 0.0);
    d[iVV].Init(-u * cv, -u * sv, 0.0);
    d[iUV].Init(-sv, cv, 0.0);
    d[iUUU].Init(0.0, 0.0, 0.0);
    d[iUUV].Init(0.0, 0.0, 0.0);
    d[iUVV].Init(-cv, -sv, 0.0);
    d[iVVV].Init(u * sv, -u * cv, 0.0);
  }

private:
  double c_;
};

struct Fixture {
  std::string name;
  std::unique_ptr<TestSurface> s;
  std::vector<MbCartPoint> inside;  // at least the difference step inside
  std::vector<MbCartPoint> outside; // beyond open borders, at least the step away from them
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> all;
  all.push_back({"paraboloid",
                 std::make_unique<TestParaboloid>(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0),
                 {{0.3, 0.4}, {-0.7, 1.6}, {0.9, -0.9}},
                 {{1.5, 0.4},
                  {-1.8, 0.4},
                  {0.3, 2.7},
                  {0.3, -1.5},
                  {1.5, 2.5},
                  {-1.5, -1.6},
                  {1.3, -1.2},
                  {-1.2, 2.9}}});
  auto placed = std::make_unique<TestParaboloid>(-0.75, 0.4, -0.6, -2.0, 0.5, 0.0, 1.0);
  placed->Rotate(MbAxis3D(MbCartPoint3D(1, 2, 0), MbVector3D(1, 1, 1)), 0.9);
  placed->Move(MbVector3D(-3, 0.5, 2));
  all.push_back({"placed paraboloid",
                 std::move(placed),
                 {{-1.0, 0.5}, {0.2, 0.1}},
                 {{1.5, 0.5}, {-2.5, 1.7}, {0.1, -0.8}, {0.9, 1.2}}});
  all.push_back({"tube",
                 std::make_unique<TestTube>(2.0, 0.5, 0.1, -1.0, 1.0),
                 {{1.0, 0.3}, {5.9, -0.8}, {7.5, 0.2}, {-2.0, 0.6}},
                 {{-2.0, 1.6}, {2.0, -1.7}, {8.0, 1.5}, {0.0, 1.25}}});
  all.push_back({"cone cap",
                 std::make_unique<TestConeCap>(1.5, 1, 0.0, kTwoPi, 1.0, true),
                 {{1.0, 0.5}, {4.0, 0.9}, {0.5, 0.01}},
                 {{1.0, 1.4}, {2.0, -0.5}, {7.0, 1.2}}});
  all.push_back({"open cone cap",
                 std::make_unique<TestConeCap>(1.5, 1, 0.0, detail::kPi, 1.0, false),
                 {{1.0, 0.5}, {3.0, 0.2}},
                 {{-0.5, 0.5}, {3.5, 1.3}, {-0.4, -0.3}, {4.0, -0.2}}});
  all.push_back({"flat cone cap",
                 std::make_unique<TestConeCap>(0.75, 2, 0.0, kTwoPi, 1.0, true),
                 {{1.0, 0.5}, {4.0, 0.9}},
                 {{1.0, 1.4}, {2.0, -0.5}}});
  all.push_back(
      {"side apex cone", std::make_unique<SideApexCone>(1.25), {{0.5, 1.0}}, {{1.5, 1.0}, {-0.5, -0.5}}});
  return all;
}

// ---- the harness over the test surfaces -----------------------------------------------------------

TEST(SurfaceEvaluation, DerivativesAgreeWithFiniteDifferences) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    for (const MbCartPoint& p : f.inside) {
      testkit::ExpectCorrectingDerivatives(*f.s, p.x, p.y);
      testkit::ExpectExtendingDerivatives(*f.s, p.x, p.y);
    }
    for (const MbCartPoint& p : f.outside) testkit::ExpectExtendingDerivatives(*f.s, p.x, p.y);
  }
}

TEST(SurfaceEvaluation, NormalDerivativesAgreeWithFiniteDifferencesOfTheNormal) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    for (const MbCartPoint& p : f.inside) testkit::ExpectNormalDerivatives(*f.s, p.x, p.y);
    for (const MbCartPoint& p : f.outside) testkit::ExpectNormalDerivatives(*f.s, p.x, p.y);
  }
}

TEST(SurfaceEvaluation, FormsAgreeInsideTheRectangle) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    testkit::ExpectFormsAgree(*f.s, 6);
  }
}

TEST(SurfaceEvaluation, RecordRoundTrip) {
  for (const Fixture& f : Fixtures()) {
    if (f.name == "side apex cone") continue; // not registered: a local shape
    SCOPED_TRACE(f.name);
    testkit::ExpectStreamRoundTrip(*f.s);
  }
}

// ---- the continuation -----------------------------------------------------------------------------

struct Corner {
  MbCartPoint3D P;
  MbVector3D Pu, Pv, Puv;
};

Corner At(const MbSurface& s, double u, double v) {
  Corner c;
  c.P = s.PointOn(u, v);
  c.Pu = s.DeriveU(u, v);
  c.Pv = s.DeriveV(u, v);
  c.Puv = s.DeriveUV(u, v);
  return c;
}

TEST(SurfaceContinuation, BilinearBeyondOpenBorders) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  struct Case {
    double u, v;   // where
    double bu, bv; // the border point the continuation starts from
  };
  const Case cases[] = {
      {2.0, 0.4, 1.0, 0.4}, // one beyond umax
      {2.0, 4.0, 1.0, 2.0}, // P + Pu + 2 Pv + 2 Puv at the corner (umax, vmax)
      {-1.5, -1.25, -1.0, -1.0}, {0.3, 3.5, 0.3, 2.0}, {-1.0, -3.0, -1.0, -1.0}, {0.3, 0.4, 0.3, 0.4},
  };
  for (const Case& c : cases) {
    const Corner b = At(s, c.bu, c.bv);
    const double a = c.u - c.bu, d = c.v - c.bv;
    const MbCartPoint3D expected = b.P + b.Pu * a + b.Pv * d + b.Puv * (a * d);
    ExpectPoint(testkit::At(s, c.u, c.v), expected, Math3D::lengthEpsilon);
  }
  // The corner case spelled out.
  const Corner b = At(s, 1.0, 2.0);
  ExpectPoint(testkit::At(s, 2.0, 4.0), b.P + b.Pu + b.Pv * 2.0 + b.Puv * 2.0, Math3D::lengthEpsilon);
}

TEST(SurfaceContinuation, BeyondAnOpenBorderTheOrdersAlongItVanish) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  MbVector3D d;
  for (double u : {1.5, -2.0}) {
    s._DeriveUU(u, 0.5, d);
    ExpectVector(d, 0, 0, 0, 0.0);
    s._DeriveUUU(u, 0.5, d);
    ExpectVector(d, 0, 0, 0, 0.0);
    s._DeriveUUV(u, 0.5, d);
    ExpectVector(d, 0, 0, 0, 0.0);
    s._DeriveUV(u, 0.5, d);
    double bu = u > 0 ? 1.0 : -1.0, bv = 0.5;
    ExpectVector(d, s.DeriveUV(bu, bv), 0.0);
  }
  // Beyond an open v border the v orders vanish and the u orders are the border's.
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  for (double v : {1.5, -1.75}) {
    const double u = 1.2;
    tube._DeriveVV(u, v, d);
    ExpectVector(d, 0, 0, 0, 0.0);
    tube._DeriveVVV(u, v, d);
    ExpectVector(d, 0, 0, 0, 0.0);
    tube._DeriveUVV(u, v, d);
    ExpectVector(d, 0, 0, 0, 0.0);
    double bu = u, bv = v > 0 ? 1.0 : -1.0;
    tube._DeriveUUV(u, v, d);
    ExpectVector(d, tube.DeriveUUV(bu, bv), 0.0);
    tube._DeriveUUU(u, v, d);
    ExpectVector(d, tube.DeriveUUU(bu, bv), 0.0);
  }
}

TEST(SurfaceContinuation, ClosedDirectionWrapsInsteadOfExtending) {
  TestTube s(2.0, 0.5, 0.1, -1.0, 1.0);
  const double period = s.GetUPeriod();
  for (double v : {-0.5, 0.0, 0.75}) {
    const double r = s.Radius(v);
    ExpectPoint(testkit::At(s, s.GetUMax() + 0.25 * period, v), 0.0, r, v, Math3D::lengthEpsilon);
    ExpectPoint(testkit::At(s, s.GetUMin() - 0.5 * period, v), -r, 0.0, v, Math3D::lengthEpsilon);
  }
  // Wrapped in u and continued in v.
  const Corner b = At(s, 0.5 * detail::kPi, 1.0);
  ExpectPoint(testkit::At(s, 2.5 * detail::kPi, 1.5), b.P + b.Pv * 0.5, Math3D::lengthEpsilon);
}

// ---- the correcting forms correct the caller's parameters ---------------------------------------------

TEST(SurfaceEvaluation, CorrectingFormsHandTheCorrectedParametersBack) {
  TestParaboloid paraboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  using Form = void (MbSurface::*)(double&, double&, MbVector3D&) const;
  const Form forms[] = {&MbSurface::TangentU, &MbSurface::TangentV, &MbSurface::Normal, &MbSurface::NormalU,
                        &MbSurface::NormalV};
  for (Form f : forms) {
    double u = 3.0, v = -4.0;
    MbVector3D d;
    (paraboloid.*f)(u, v, d);
    EXPECT_EQ(u, 1.0);
    EXPECT_EQ(v, -1.0);
    u = kTwoPi + 1.0, v = 0.5;
    (tube.*f)(u, v, d);
    EXPECT_NEAR(u, 1.0, Math3D::paramEpsilon);
    EXPECT_EQ(v, 0.5);
  }
}

// ---- normals ------------------------------------------------------------------------------------

MbVector3D UnitCross(const MbVector3D& a, const MbVector3D& b) {
  MbVector3D n = a | b;
  n.Normalize();
  return n;
}

TEST(SurfaceNormal, RegularPointsTakeTheUnitCrossProduct) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    for (const MbCartPoint& p : f.inside) {
      double u = p.x, v = p.y;
      const MbVector3D expected = UnitCross(f.s->DeriveU(u, v), f.s->DeriveV(u, v));
      u = p.x, v = p.y;
      ExpectVector(f.s->Normal(u, v), expected, Math3D::lengthEpsilon);
      MbVector3D n;
      f.s->_Normal(p.x, p.y, n);
      ExpectVector(n, expected, Math3D::lengthEpsilon);
    }
  }
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  double u = 0.0, v = 0.0;
  ExpectVector(s.Normal(u, v), 0, 0, 1, Math3D::lengthEpsilon);
}

// Where Pu vanishes (the apex border v = 0), Pu comes from v + the pole shift; the cone's normal is
// the same all along a generatrix, so it equals the normal higher up. The caller's v stays.
TEST(SurfaceNormal, PoleTakesPuFromTheShiftedParameter) {
  TestConeCap closed(1.5, 1, 0.0, kTwoPi, 1.0, true);
  TestConeCap open(1.5, 1, 0.0, detail::kPi, 1.0, false);
  for (TestConeCap* s : {&closed, &open})
    for (double u0 : {0.0, 1.0, 2.5, s->GetUMax()}) {
      double u = u0, v = 0.0;
      EXPECT_LT(s->DeriveU(u, v).Length(), Math3D::lengthRegion);
      double hu = u0, hv = 0.5;
      const MbVector3D higher = s->Normal(hu, hv);
      u = u0, v = 0.0;
      ExpectVector(s->Normal(u, v), higher, Math3D::lengthEpsilon);
      EXPECT_EQ(v, 0.0);
      EXPECT_NEAR(u, s->CorrectU(u0), 0.0);
      MbVector3D n;
      s->_Normal(u0, 0.0, n);
      ExpectVector(n, higher, Math3D::lengthEpsilon);
    }
}

// Where Pv vanishes (the apex border u = 0 of the side cone), Pv is the extending derivative at u
// shifted away from the nearer u border, at the unshifted v.
TEST(SurfaceNormal, PoleTakesPvFromTheShiftedParameter) {
  SideApexCone s(1.25);
  for (double v0 : {0.0, 1.0, 2.0}) {
    double u = 0.0, v = v0;
    EXPECT_LT(s.DeriveV(u, v).Length(), Math3D::lengthRegion);
    double hu = 0.5, hv = v0;
    const MbVector3D along = s.Normal(hu, hv);
    u = 0.0, v = v0;
    ExpectVector(s.Normal(u, v), along, Math3D::lengthEpsilon);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, v0);
    MbVector3D n;
    s._Normal(0.0, v0, n);
    ExpectVector(n, along, Math3D::lengthEpsilon);
  }
}

// Where Pu and Pv both vanish: Normal takes Pu at the shifted v and Pv at the shifted u but the
// unshifted v, where it still vanishes: the zero vector. _Normal keeps the shifted v for Pv and
// finds a normal.
TEST(SurfaceNormal, FullyDegeneratePoint) {
  TestConeCap s(0.75, 2, 0.0, kTwoPi, 1.0, true);
  const double shift = detail::kPoleShift;
  for (double u0 : {1.0, 5.5}) {
    double u = u0, v = 0.0;
    ASSERT_LT(s.DeriveU(u, v).Length(), Math3D::lengthRegion);
    ASSERT_LT(s.DeriveV(u, v).Length(), Math3D::lengthRegion);
    ExpectVector(s.Normal(u, v), 0, 0, 0, 0.0);
    EXPECT_EQ(v, 0.0);

    // The u shift goes away from the nearer u border.
    const double su = std::fabs(u0 - s.GetUMax()) >= std::fabs(u0 - s.GetUMin()) ? u0 + shift : u0 - shift;
    double au = u0, av = shift, bu = su, bv = shift;
    const MbVector3D expected = UnitCross(s.DeriveU(au, av), s.DeriveV(bu, bv));
    MbVector3D n;
    s._Normal(u0, 0.0, n);
    EXPECT_NEAR(n.Length(), 1.0, Math3D::lengthEpsilon);
    ExpectVector(n, expected, Math3D::lengthEpsilon);
  }
  // A surface squeezed into a point has no normal in either form.
  TestParaboloid point(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  double ru = 1.0, rv = 1.0;
  point.Scale(0.0, 0.0, 0.0, ru, rv);
  double u = 0.3, v = 0.4;
  ExpectVector(point.Normal(u, v), 0, 0, 0, 0.0);
  MbVector3D n;
  point._Normal(0.3, 0.4, n);
  ExpectVector(n, 0, 0, 0, 0.0);
}

// ---- Weingarten derivatives ----------------------------------------------------------------------

// On the cone cap (c = 1.5) N is constant along a generatrix, and dN/du = (-sin u, cos u, 0) /
// sqrt(1 + c^2). The Weingarten coefficient a grows as 1/v: it reaches 1000 |D| below
// v = 1 / (1000 c sqrt(1 + c^2)) (about 3.7e-4), where the derivative is taken as zero; at the
// apex D = 0.
TEST(SurfaceWeingarten, ZeroWhereTheFirstFormDegenerates) {
  const double c = 1.5;
  TestConeCap s(c, 1, 0.0, kTwoPi, 1.0, true);
  struct Case {
    double v;
    bool zero;
  };
  for (const Case& k : {Case{0.0, true}, Case{1e-6, true}, Case{1e-4, true}, Case{1e-3, false},
                        Case{0.01, false}, Case{0.5, false}}) {
    for (double u0 : {0.3, 2.0}) {
      SCOPED_TRACE("v = " + std::to_string(k.v));
      double u = u0, v = k.v;
      const MbVector3D nu = s.NormalU(u, v);
      MbVector3D enu;
      s._NormalU(u0, k.v, enu);
      if (k.zero) {
        ExpectVector(nu, 0, 0, 0, 0.0);
        ExpectVector(enu, 0, 0, 0, 0.0);
      } else {
        const double q = std::sqrt(1.0 + c * c);
        ExpectVector(nu, -std::sin(u0) / q, std::cos(u0) / q, 0.0, Math3D::approxEpsilon);
        ExpectVector(enu, nu, Math3D::lengthEpsilon);
      }
      // Along the generatrix the normal does not turn.
      u = u0, v = k.v;
      ExpectVector(s.NormalV(u, v), 0, 0, 0, Math3D::approxEpsilon);
    }
  }
  // D = 0 exactly at the apex: _NormalD is zero too.
  MbVector3D d;
  s._NormalD(1.0, 0.0, 0.5, 0.5, d);
  ExpectVector(d, 0, 0, 0, 0.0);
  s._NormalD(1.0, 0.5, 1.0, 0.0, d);
  MbVector3D nu;
  s._NormalU(1.0, 0.5, nu);
  ExpectVector(d, nu, Math3D::lengthEpsilon);
}

// ---- curvatures ----------------------------------------------------------------------------------

TEST(SurfaceCurvature, IsoLines) {
  TestTube tube(2.0, 0.5, 0.1, -1.0, 1.0);
  for (double v : {-0.9, 0.0, 0.6})
    for (double u : {0.0, 1.3, 5.0})
      EXPECT_NEAR(tube.CurvatureU(u, v), 1.0 / tube.Radius(v), Math3D::lengthEpsilon);
  // Beyond vmax the radius continues along its slope at the border.
  EXPECT_NEAR(tube.CurvatureU(1.0, 1.5), 1.0 / (tube.Radius(1.0) + 0.5 * (0.5 + 2.0 * 0.1)),
              Math3D::lengthEpsilon);

  TestTube cone(2.0, 0.5, 0.0, -1.0, 1.0);
  for (double v : {-0.9, 0.6, 1.7}) EXPECT_NEAR(cone.CurvatureV(0.4, v), 0.0, Math3D::lengthEpsilon);

  const double a = 0.5, c = 0.3;
  TestParaboloid paraboloid(a, -0.25, c, -1.0, 1.0, -1.0, 2.0);
  for (double u : {-0.6, 0.0, 0.8})
    for (double v : {-0.5, 1.5}) {
      const double slope = 2.0 * a * u + c * v;
      EXPECT_NEAR(paraboloid.CurvatureU(u, v), 2.0 * a / std::pow(1.0 + slope * slope, 1.5),
                  Math3D::lengthEpsilon);
    }
  // Beyond an open u border the continuation is straight along u.
  EXPECT_EQ(paraboloid.CurvatureU(1.5, 0.5), 0.0);
  TestParaboloid straight(0.0, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  EXPECT_NEAR(straight.CurvatureU(0.3, 0.7), 0.0, Math3D::lengthEpsilon);
  // A vanishing iso-line derivative gives 0.
  TestConeCap cap(1.5, 1, 0.0, kTwoPi, 1.0, true);
  EXPECT_EQ(cap.CurvatureU(1.0, 0.0), 0.0);
}

TEST(SurfaceCurvature, NormalCurvatures) {
  const double a = 0.5, b = -0.25, c = 0.3;
  TestParaboloid s(a, b, c, -1.0, 1.0, -1.0, 2.0);
  EXPECT_NEAR(s.NormalCurvatureU(0.0, 0.0), 2.0 * a, Math3D::lengthEpsilon);
  EXPECT_NEAR(s.NormalCurvatureV(0.0, 0.0), 2.0 * b, Math3D::lengthEpsilon);
  struct Dir {
    double du, dv;
  };
  for (const Dir& d : {Dir{1, 0}, Dir{0, 1}, Dir{1, 1}, Dir{0.3, -2}, Dir{-1, 0.25}}) {
    const double expected =
        (2.0 * a * d.du * d.du + 2.0 * c * d.du * d.dv + 2.0 * b * d.dv * d.dv) / (d.du * d.du + d.dv * d.dv);
    EXPECT_NEAR(s.NormalCurvature(0.0, 0.0, d.du, d.dv), expected, Math3D::lengthEpsilon);
  }
  EXPECT_EQ(s.NormalCurvature(0.0, 0.0, 0.0, 0.0), 0.0);

  // A cylinder bends away from its outward normal: -1/r along u, 0 along v.
  TestTube cylinder(2.0, 0.0, 0.0, -1.0, 1.0);
  EXPECT_NEAR(cylinder.NormalCurvatureU(0.7, 0.2), -0.5, Math3D::lengthEpsilon);
  EXPECT_NEAR(cylinder.NormalCurvatureV(0.7, 0.2), 0.0, Math3D::lengthEpsilon);
  EXPECT_NEAR(cylinder.NormalCurvature(0.7, 0.2, 1.0, 0.0), -0.5, Math3D::lengthEpsilon);
  EXPECT_NEAR(cylinder.NormalCurvature(0.7, 0.2, 2.0, 0.0), -0.5, Math3D::lengthEpsilon);

  // No first form at the apex: 0.
  TestConeCap cap(1.5, 1, 0.0, kTwoPi, 1.0, true);
  EXPECT_EQ(cap.NormalCurvatureU(1.0, 0.0), 0.0);
}

// ---- the point tests ------------------------------------------------------------------------------

// A paraboloid whose projection answers the point straight below or above (clamped), or fails.
class ProjectingParaboloid : public TestParaboloid {
public:
  ProjectingParaboloid(double a, bool found)
      : TestParaboloid(a, 0.0, 0.0, -2.0, 2.0, -2.0, 2.0), found_(found) {}
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool) const override {
    u = CorrectU(p.x);
    v = CorrectV(p.y);
    return found_;
  }

private:
  bool found_;
};

TEST(SurfacePointTests, DistanceAndIncidenceOnTheProjection) {
  const double a = 1.5; // slope 2 a u = 3 at u = 1: |Pu| = sqrt(10)
  ProjectingParaboloid s(a, true);
  const double z = a;
  EXPECT_NEAR(s.DistanceToPoint(MbCartPoint3D(1.0, 0.5, z + 0.25)), 0.25, Math3D::lengthEpsilon);
  EXPECT_TRUE(s.IsPointOn(MbCartPoint3D(1.0, 0.5, z)));
  EXPECT_TRUE(s.IsPointOn(MbCartPoint3D(1.0, 0.5, z + 0.5 * Math3D::metricRegion)));
  // Off by more than the metric region: within GetURegion() |Pu| = metricRegion sqrt(10).
  EXPECT_TRUE(s.IsPointOn(MbCartPoint3D(1.0, 0.5, z + 3.0 * Math3D::metricRegion)));
  EXPECT_FALSE(s.IsPointOn(MbCartPoint3D(1.0, 0.5, z + 4.0 * Math3D::metricRegion)));

  // A failed projection: never on the surface, and the distance measured from where it left (u, v).
  ProjectingParaboloid failing(a, false);
  EXPECT_FALSE(failing.IsPointOn(MbCartPoint3D(1.0, 0.5, z)));
  EXPECT_NEAR(failing.DistanceToPoint(MbCartPoint3D(1.0, 0.5, z + 0.25)), 0.25, Math3D::lengthEpsilon);

  // Without a projection of its own the surface measures from the foot its default projection
  // finds: nearer than the point straight above p, and a corner is on the surface.
  TestParaboloid plain(a, 0.0, 0.0, -2.0, 2.0, -2.0, 2.0);
  const MbCartPoint3D p(0.5, 0.5, 0.0);
  EXPECT_LT(plain.DistanceToPoint(p), a * 0.25);
  EXPECT_TRUE(plain.IsPointOn(MbCartPoint3D(-2.0, -2.0, 4.0 * a)));
}

} // namespace

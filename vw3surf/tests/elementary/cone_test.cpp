// The cone: construction and the Init forms, evaluation on both nappes, normals and tangents
// oriented by the middle of the range, the apex, the shape letter, counts and steps, comparison,
// projections, conversions, placements, box, tessellation and similarity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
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

MbCartPoint3D Formula(const MbPlacement3D& p, double r, double t, double h, double u, double v) {
  return p.origin + (p.axisX * std::cos(u) + p.axisY * std::sin(u)) * (r + t * v) + p.axisZ * (h * v);
}

// The cone r = 1, angle pi/4, h = 1 with the apex at v = -1.
MbConeSurface Unit45(bool left = false) { return MbConeSurface(Standard(left), 1.0, kPi / 4, 1.0); }

// ---- evaluation -----------------------------------------------------------------------------

TEST(ConeEvaluation, HarnessOnBothNappesAndObliquePlacements) {
  struct Shape {
    const char* name;
    MbPlacement3D place;
    double va, vb;
    char letter;
  };
  const MbCartPoint3D o(1, -2, 0.5);
  MbVector3D x(1, 1, 0), y(-1, 1, 0);
  x.Normalize();
  y.Normalize();
  const Shape shapes[] = {
      {"one nappe", Axes(o, x, y, MbVector3D(0, 0, 1)), 0.0, 1.0, 'N'},
      {"both nappes", Axes(o, x, y, MbVector3D(0, 0, 1)), -3.0, 1.0, 'N'},
      {"left, beyond the apex", Axes(o, x, -y, MbVector3D(0, 0, 1), true), -3.0, -2.0, 'N'},
      {"elliptic", Axes(o, x, y * 1.5, MbVector3D(0, 0, 1)), -3.0, 1.0, 'O'},
      {"oblique", Axes(o, x, y, MbVector3D(0.6, 0, 0.8)), -3.0, 1.0, 'C'},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    MbConeSurface c(1.5, 0.4, 2.0, shape.place, shape.va, shape.vb);
    c.SetLimit(0.2, shape.va, 5.5, shape.vb);
    const double t = 2.0 * std::tan(0.4);
    for (double u : {0.7, 2.9, 4.4})
      for (double f : {0.2, 0.5, 0.9}) {
        const double v = shape.va + (shape.vb - shape.va) * f;
        testkit::ExpectExtendingDerivatives(c, u, v, Math3D::approxEpsilon, Math3D::constParamRegion,
                                            testkit::Continuation::Analytic);
        testkit::ExpectCorrectingDerivatives(c, u, v);
        testkit::ExpectNormalDerivatives(c, u, v);
        ExpectPoint(P(c, u, v), Formula(shape.place, 1.5, t, 2.0, u, v), kTol);
        // The normal is that of the middle of the range: along +-(Pu x Pv), one orientation along a
        // whole generatrix.
        const double vm = 0.5 * (shape.va + shape.vb);
        MbVector3D du, dv, n;
        c._DeriveU(u, vm, du);
        c._DeriveV(u, vm, dv);
        c._Normal(u, v, n);
        ExpectVector(n, MbVector3D(du | dv).Normalize(), kTol);
        MbVector3D tu;
        c._TangentU(u, v, tu);
        ExpectVector(tu, MbVector3D(du).Normalize(), kTol);
      }
    testkit::ExpectFormsAgree(c);
    EXPECT_EQ(c.CheckType(), shape.letter);
  }
}

TEST(ConeEvaluation, ApexAndTheOtherNappe) {
  MbConeSurface c = Unit45();
  EXPECT_NEAR(c.GetHeightTan(), 1.0, 1e-15);
  c.SetLimit(0.0, -2.0, k2Pi, 1.0);
  double u = 0.0, v = -2.0;
  MbCartPoint3D p;
  c.PointOn(u, v, p);
  ExpectPoint(p, MbCartPoint3D(-1, 0, -2), kTol);
  MbVector3D d;
  c._DeriveU(1.0, -1.0, d);
  ExpectVector(d, MbVector3D(0, 0, 0), kTol);
  EXPECT_EQ(c.CurvatureU(0.0, -1.0), 1.0 / Math3D::lengthEpsilon);
  EXPECT_NEAR(c.CurvatureU(0.0, -3.0), 0.5, 1e-15);
  EXPECT_EQ(c.CurvatureV(0.0, 0.0), 0.0);
  EXPECT_TRUE(c.IsPole(2.0, -1.0));
  EXPECT_FALSE(c.IsPole(2.0, -0.5));
  EXPECT_FALSE(c.GetPoleVMin());
  c.SetLimit(0.0, -1.0, k2Pi, 1.0);
  EXPECT_TRUE(c.GetPoleVMin());
  EXPECT_FALSE(c.GetPoleVMax());
  c.SetLimit(0.0, -0.5, k2Pi, 1.0);
  EXPECT_FALSE(c.GetPoleVMin());
  // Every evaluation at the apex is finite.
  c.SetLimit(0.0, -1.0, k2Pi, -1.0);
  MbVector3D n, nu, t;
  c._Normal(0.3, -1.0, n);
  c._NormalU(0.3, -1.0, nu);
  c._TangentU(0.3, -1.0, t);
  EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(nu.x) && std::isfinite(t.x));
  EXPECT_NEAR(t.Length(), 1.0, kTol);
  EXPECT_TRUE(std::isfinite(c.StepU(0.0, -1.0, 0.01)));
}

// The middle of [-2, 0] is the apex (rho 0): the normal of shape 'N' is negated on a right-handed
// placement; over [-2, 1] the middle lies on the upper nappe and it is not. The u tangent of
// shape 'N' never vanishes, at the apex neither.
TEST(ConeEvaluation, NormalOrientedByTheMiddleOfTheRange) {
  const double h = std::sqrt(0.5);
  struct Case {
    double va, vb;
    bool left;
    double sign, tangent;
  };
  const Case cases[] = {{-2, 0, false, -1, 1},
                        {-2, 1, false, 1, 1},
                        {-2, 0, true, 1, 1},
                        {-2, 1, true, -1, 1},
                        {-3, -2, false, -1, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.va << " " << k.vb << " " << k.left);
    MbConeSurface c = Unit45(k.left);
    c.SetLimit(0.0, k.va, k2Pi, k.vb);
    ASSERT_EQ(c.CheckType(), 'N');
    for (double v : {k.va, -1.0, k.vb}) {
      double u = 0.0, w = v;
      MbVector3D n, t;
      c.Normal(u, w, n);
      ExpectVector(n, MbVector3D(h, 0, -h) * k.sign, kTol);
      u = 0.0, w = v;
      c.TangentU(u, w, t);
      ExpectVector(t, MbVector3D(0, k.left ? -1 : 1, 0) * k.tangent, kTol);
      u = 0.0, w = v;
      c.NormalU(u, w, n);
      ExpectVector(n, MbVector3D(0, k.left ? -h : h, 0) * k.sign, kTol);
      u = 0.0, w = v;
      c.NormalV(u, w, n);
      ExpectVector(n, MbVector3D(0, 0, 0), 0.0);
    }
  }
  // A general placement over [0, 1]: the normal at the apex v = -1 is that of v = 0.5.
  MbConeSurface e(
      1.0, kPi / 4, 1.0,
      Axes(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1.5, 0), MbVector3D(0, 0, 1)), 0.0,
      1.0);
  ASSERT_EQ(e.CheckType(), 'O');
  MbVector3D atApex, atMiddle;
  e._Normal(0.7, -1.0, atApex);
  e._Normal(0.7, 0.5, atMiddle);
  ExpectVector(atApex, atMiddle, 0.0);
  EXPECT_NEAR(atApex.Length(), 1.0, kTol);
}

// ---- construction ---------------------------------------------------------------------------

TEST(ConeConstruction, ConstructorsAndSimpleInitForms) {
  const MbConeSurface a(Standard(), -2.0, 0.3, 1.5);
  EXPECT_EQ(a.GetRadius(), 2.0);
  EXPECT_EQ(a.GetAngle(), 0.3);
  EXPECT_EQ(a.GetHeight(), 1.5);
  EXPECT_EQ(a.GetHeightTan(), std::tan(0.3) * 1.5);
  EXPECT_EQ(a.GetUMax(), k2Pi);
  EXPECT_EQ(a.GetVMax(), 1.0);
  EXPECT_TRUE(a.IsUClosed());
  EXPECT_EQ(a.IsA(), gt_ConeSurface);
  EXPECT_EQ(a.GetFilletRadius(), 0.0);
  EXPECT_EQ(a.GetFilletDirection(), 0);
  const MbConeSurface b(-2.0, 0.3, 1.5, Standard(), 3.0, -1.0);
  EXPECT_EQ(b.GetRadius(), -2.0);
  EXPECT_EQ(b.GetVMin(), 3.0);
  EXPECT_EQ(b.GetVMax(), -1.0);

  // Three points: apex p0, axis to p1, generatrix through p2.
  const MbCartPoint3D p0(1, 1, 1), p1(1, 1, 3), p2(2, 1, 2);
  const MbConeSurface c(p0, p1, p2);
  EXPECT_EQ(c.GetRadius(), 0.0);
  EXPECT_NEAR(c.GetAngle(), kPi / 4, 1e-15);
  ExpectPoint(P(c, 0.0, 0.0), p0, kTol);
  ExpectPoint(P(c, 0.0, 0.5), p2, kTol);
  // The same from a segment and a point.
  const MbConeSurface d(MbLineSegment3D(p0, p1), p2);
  EXPECT_TRUE(d.IsSame(c));
  // A point behind the apex: an angle above pi/2, a negative growth.
  MbConeSurface e(Standard(), 1.0, 0.1, 1.0);
  e.Init(MbLineSegment3D(p0, p1), MbCartPoint3D(2, 1, 0));
  EXPECT_NEAR(e.GetAngle(), 3 * kPi / 4, 1e-15);
  EXPECT_LT(e.GetHeightTan(), 0.0);

  MbConeSurface f(Standard(), 1.0, 0.1, 1.0);
  f.SetLimit(0.0, 0.0, 1.0, 2.0);
  f.Init(MbLine3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 2)), -2.0, 3.0, 0.2);
  EXPECT_EQ(f.GetRadius(), 2.0);
  EXPECT_EQ(f.GetHeight(), 3.0);
  EXPECT_EQ(f.GetAngle(), 0.2);
  ExpectVector(f.GetPlacement().axisX, MbVector3D(1, 0, 0), kTol);
  EXPECT_FALSE(f.IsUClosed()) << "limits kept";
  f.Init(MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), 1.0, 1.0, 0.2);
  ExpectVector(f.GetPlacement().axisX, MbVector3D(0, 0, 1), kTol);
  f.Init(MbCircle3D(Standard(), -3.0), 2.0, 0.1);
  EXPECT_EQ(f.GetRadius(), -3.0);
  f.Init(Standard(), -4.0, 2.0, 0.5);
  EXPECT_EQ(f.GetRadius(), 4.0);
  EXPECT_EQ(f.GetHeight(), 2.0);
  EXPECT_EQ(f.GetAngle(), 0.5);
  MbConeSurface g(Standard(), 9.0, 0.0, 9.0);
  EXPECT_TRUE(g.SetEqual(f));
  EXPECT_TRUE(g.IsSame(f));
  EXPECT_FALSE(g.SetEqual(MbCylinderSurface(Standard(), 1, 1)));
}

// Both ends of the segment lie on the cone swept about a line, on the other nappe when the segment
// crosses the line.
TEST(ConeConstruction, InitFromALineAndASegment) {
  const MbLine3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  struct Case {
    MbCartPoint3D a, b;
    double angle;
  };
  const Case cases[] = {
      {MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0, 1), kPi / 4},
      {MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0, 3), 0.0},
      {MbCartPoint3D(1, 0, 0), MbCartPoint3D(-1, 0, 2), -kPi / 4},
      {MbCartPoint3D(0, 0, 1), MbCartPoint3D(0, 2, 3), kPi / 4},
  };
  for (const Case& k : cases) {
    MbConeSurface c(Standard(), 5.0, 0.0, 1.0);
    ASSERT_TRUE(c.Init(axis, MbLineSegment3D(k.a, k.b)));
    EXPECT_NEAR(c.GetAngle(), k.angle, 1e-15);
    ExpectPoint(P(c, 0.0, 0.0), k.a, kTol);
    ExpectPoint(P(c, 0.0, 1.0), k.b, kTol);
  }
  MbConeSurface c(Standard(), 5.0, 0.0, 1.0);
  const MbConeSurface before(c);
  EXPECT_FALSE(c.Init(axis, MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 1))));
  EXPECT_TRUE(c.IsSame(before));
}

// The segment turns about its projection onto the placement's plane: both ends on the cone, the
// far one on the other nappe when the segment crosses the plane.
TEST(ConeConstruction, InitFromAPlacementAndASegment) {
  struct Case {
    MbCartPoint3D a, b;
  };
  const Case cases[] = {
      {MbCartPoint3D(0, 0, 1), MbCartPoint3D(3, 0, 2)},
      {MbCartPoint3D(0, 0, 1), MbCartPoint3D(3, 1, -2)},
      {MbCartPoint3D(0, 0, -1), MbCartPoint3D(3, 1, 2)},
      {MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 0, 2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.b.z);
    MbConeSurface c(Standard(), 5.0, 0.0, 1.0);
    ASSERT_TRUE(c.Init(Standard(), MbLineSegment3D(k.a, k.b)));
    ExpectPoint(P(c, 0.0, 0.0), k.a, kTol);
    ExpectPoint(P(c, 0.0, 1.0), k.b, kTol);
    EXPECT_EQ(c.GetRadius(), std::fabs(k.a.z));
  }
  MbConeSurface c(Standard(), 5.0, 0.0, 1.0);
  const MbConeSurface before(c);
  EXPECT_FALSE(c.Init(Standard(), MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0))));
  EXPECT_TRUE(c.IsSame(before));
}

// ---- the shape letter, counts, steps --------------------------------------------------------

TEST(ConeShape, CheckTypeFoldsLengthsWithoutMovingPoints) {
  struct Case {
    double lx, lz;
    double r, t, h;
  };
  for (const Case& k : {Case{2, 1, 3, 2, 1}, Case{1, 2, 1.5, 1, 2}}) {
    SCOPED_TRACE(k.lx);
    const MbConeSurface c(
        1.5, kPi / 4, 1.0,
        Axes(MbCartPoint3D(1, 2, 3), MbVector3D(k.lx, 0, 0), MbVector3D(0, k.lx, 0), MbVector3D(0, 0, k.lz)),
        -2.0, 1.0);
    // The parameter scales measure the lengths the fold settles, before it as after it: the
    // section at v = 0.5 of radius r + t / 2, v over [-2, 1] a height of 3 h.
    const double uToUnit = c.GetUParamToUnit(), vToUnit = c.GetVParamToUnit();
    EXPECT_DOUBLE_EQ(uToUnit, 2 * kPi / (k.r + k.t / 2));
    EXPECT_DOUBLE_EQ(vToUnit, 3.0 / k.h);
    std::vector<MbCartPoint3D> before;
    for (double u = 0; u < 6; u += 0.7)
      for (double v : {-2.0, 0.0, 0.6}) before.push_back(P(c, u, v));
    EXPECT_EQ(c.CheckType(), 'N');
    EXPECT_EQ(c.GetUParamToUnit(), uToUnit);
    EXPECT_EQ(c.GetVParamToUnit(), vToUnit);
    EXPECT_NEAR(c.GetRadius(), k.r, 1e-15);
    EXPECT_NEAR(c.GetHeightTan(), k.t, 1e-15);
    EXPECT_NEAR(c.GetHeight(), k.h, 1e-15);
    EXPECT_NEAR(c.GetAngle(), std::atan(k.t / k.h), 1e-15);
    size_t i = 0;
    for (double u = 0; u < 6; u += 0.7)
      for (double v : {-2.0, 0.0, 0.6}) ExpectPoint(P(c, u, v), before[i++], kTol);
  }
}

TEST(ConeCounts, CountsStepsAndLimits) {
  MbConeSurface c = Unit45();
  EXPECT_EQ(c.GetUCount(), 64);
  EXPECT_EQ(c.GetVCount(), 10);
  EXPECT_EQ(c.StepU(0.0, 0.0, 0.0), Math3D::higRenderAng);
  EXPECT_EQ(c.StepU(0.0, 0.0, 1e6), Math3D::lowRenderAng);
  // The largest section of the range (rho = 2 at vmax) decides.
  EXPECT_NEAR(c.StepU(0.0, 0.0, 0.01), std::sqrt(8 * 0.01 / 2.0), 1e-15);
  EXPECT_EQ(c.StepV(0.0, 0.0, 0.01), 1.0);
  EXPECT_EQ(c.DeviationStepV(0.0, 0.0, 0.1), 0.5);
  EXPECT_EQ(c.DeviationStepU(0.0, 0.0, 0.1), 0.1);
  EXPECT_NEAR(c.GetUParamToUnit(), k2Pi / 1.5, 1e-15);
  EXPECT_NEAR(c.GetVParamToUnit(), 1.0, 1e-15);
  EXPECT_EQ(MbConeSurface(-0.5, kPi / 4, 1.0, Standard(), 0.0, 1.0).GetUParamToUnit(), 1.0);
  c.SetLimit(0.0, 1.0, 0.28, 0.0);
  EXPECT_EQ(c.GetUCount(), 4);
  EXPECT_FALSE(c.IsUClosed());
  c.IncludePoint(7.0, -3.0);
  EXPECT_TRUE(c.IsUClosed());
  EXPECT_EQ(c.GetVMin(), -3.0);
  MbBreakInfo info;
  EXPECT_TRUE(c.GetBreakInfoU(info));
  EXPECT_TRUE(info.closed);
  EXPECT_EQ(info.period, 7.0);
  EXPECT_TRUE(c.GetBreakInfoV(info));
  EXPECT_FALSE(info.closed);
  // The apex cone of zero height: finite steps and parameter ratios.
  const MbConeSurface flat(0.0, 0.0, 0.0, Standard(), 0.0, 1.0);
  EXPECT_TRUE(std::isfinite(flat.StepU(0.0, 0.0, 0.01)));
  EXPECT_EQ(flat.GetVParamToUnit(), 1.0);
  double ru = 1, rv = 2;
  MbConeSurface scaled = Unit45();
  EXPECT_FALSE(scaled.Scale(2, 2, 2, ru, rv));
  EXPECT_EQ(ru, 1.0);
  EXPECT_NEAR(scaled.GetRadius(), 2.0, kTol);
  EXPECT_NEAR(scaled.GetHeight(), 2.0, kTol);
  EXPECT_NEAR(scaled.GetAngle(), kPi / 4, 1e-15);
  ExpectPoint(P(scaled, 0.0, 1.0), MbCartPoint3D(4, 0, 2), kTol);
}

// ---- comparison -----------------------------------------------------------------------------

TEST(ConeComparison, CopyIsSameWhateverTheSigns) {
  for (double r : {2.0, -2.0, 0.0})
    for (double h : {3.0, -3.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << r << " " << h);
      const MbConeSurface c(r, 0.3, h, Standard(), 0.0, 1.0);
      std::unique_ptr<MbConeSurface> copy(c.Duplicate());
      EXPECT_TRUE(c.IsSame(*copy));
      EXPECT_TRUE(copy->IsSame(c));
      if (r != 0.0) {
        EXPECT_FALSE(c.IsSame(MbConeSurface(-r, 0.3, h, Standard(), 0.0, 1.0)));
      }
    }
  EXPECT_TRUE(MbConeSurface(0.0, 0.3, 1.0, Standard(), 0, 1)
                  .IsSame(MbConeSurface(5e-11, 0.3, 1.0, Standard(), 0, 1)));
  EXPECT_FALSE(
      MbConeSurface(0.0, 0.3, 1.0, Standard(), 0, 1).IsSame(MbConeSurface(1e-9, 0.3, 1.0, Standard(), 0, 1)));
  EXPECT_FALSE(Unit45().IsSame(MbConeSurface(Standard(), 1.0, kPi / 4 + 1e-7, 1.0)));
  EXPECT_FALSE(Unit45().IsSame(MbCylinderSurface(Standard(), 1, 1)));
}

TEST(ConeComparison, SimilarityAndMatrix) {
  const MbConeSurface a = Unit45();
  // The same apex, axis and half-angle, the origin two heights up: r = 3 at v = 0, h = 2.
  MbPlacement3D up = Standard();
  up.origin = MbCartPoint3D(0, 0, 2);
  const MbConeSurface b(up, 3.0, kPi / 4, 2.0);
  EXPECT_TRUE(a.IsSimilarToSurface(b));
  MbMatrix m;
  ASSERT_TRUE(a.GetMatrixToSurface(b, m));
  EXPECT_NEAR(m.El(0, 0), 1.0, kTol);
  EXPECT_NEAR(m.El(1, 1), 0.5, kTol);
  for (double u : {0.3, 2.0, 5.5})
    for (double v : {-0.5, 0.7}) {
      const MbCartPoint q = m.Apply(MbCartPoint(u, v));
      ExpectPoint(P(b, q.x, q.y), P(a, u, v), kTol);
    }
  // Turned about the axis and of the opposite handedness.
  MbConeSurface turned = Unit45();
  turned.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 1.0);
  const MbConeSurface left = Unit45(true);
  for (const MbConeSurface* other : {static_cast<const MbConeSurface*>(&turned), &left}) {
    ASSERT_TRUE(a.GetMatrixToSurface(*other, m));
    for (double u : {0.3, 2.0, 5.5}) {
      const MbCartPoint q = m.Apply(MbCartPoint(u, 0.4));
      ExpectPoint(P(*other, q.x, q.y), P(a, u, 0.4), kTol);
    }
  }
  // Another half-angle: not similar.
  const MbConeSurface steeper(Standard(), 1.0, kPi / 3, 1.0);
  EXPECT_FALSE(a.IsSimilarToSurface(steeper));
  // This cone's parameter origin is its apex: no u scale, no matrix.
  const MbConeSurface apex(Standard(), 0.0, kPi / 4, 1.0);
  MbPlacement3D down = Standard();
  down.origin = MbCartPoint3D(0, 0, 1);
  const MbConeSurface upper(down, 1.0, kPi / 4, 1.0);
  EXPECT_TRUE(apex.IsSimilarToSurface(upper));
  MbMatrix untouched;
  untouched.El(0, 0) = 5.0;
  EXPECT_FALSE(apex.GetMatrixToSurface(upper, untouched));
  EXPECT_EQ(untouched.El(0, 0), 5.0);
}

// ---- projections ----------------------------------------------------------------------------

TEST(ConeProjection, ApexConeAndAxis) {
  // r = 0, angle pi/4, h = 1: the apex at O; p = O + X + Z lies on the surface.
  const MbConeSurface c(Standard(), 0.0, kPi / 4, 1.0);
  const MbCartPoint3D p(1, 0, 1);
  SArray<MbCartPoint> feet;
  c.PointProjection(p, feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  testkit::ExpectPoint(feet[0], 0.0, 1.0, kTol);
  testkit::ExpectPoint(feet[1], kPi, 0.0, kTol);
  double u = 9, v = 9;
  EXPECT_TRUE(c.NearPointProjection(p, u, v, false));
  EXPECT_NEAR(u, 0.0, kTol);
  EXPECT_NEAR(v, 1.0, kTol);
  EXPECT_NEAR(c.DistanceToPoint(p), 0.0, kTol);

  MbConeSurface d = Unit45();
  d.SetLimit(0.5, -2.0, 0.5 + k2Pi, 2.0);
  feet.Flush();
  d.PointProjection(MbCartPoint3D(0, 0, 1), feet, false);
  ASSERT_EQ(feet.Count(), 2u);
  EXPECT_EQ(feet[0].x, 0.5);
  EXPECT_NEAR(feet[1].x, 0.5 + kPi, kTol);
  EXPECT_NEAR(feet[0].y, feet[1].y, kTol);
  // From the axis point at height 1 (two units above the apex) the foot is 1 unit along the
  // generatrix from it: v = 0.
  EXPECT_NEAR(feet[0].y, 0.0, kTol);
}

// The nearest foot on a generatrix line of the meridian against dense sampling, away from the
// apex, on seeded random points.
TEST(ConeProjection, NearestFootAgreesWithBruteForce) {
  std::mt19937 rng(4801);
  std::uniform_real_distribution<double> coord(-3.0, 3.0);
  for (bool left : {false, true}) {
    MbPlacement3D place = Standard(left);
    place.origin = MbCartPoint3D(0.2, -0.4, 0.1);
    MbConeSurface c(place, 1.0, 0.5, 1.5);
    c.SetLimit(0.0, 0.0, k2Pi, 1.5);
    for (int trial = 0; trial < 40; ++trial) {
      const MbCartPoint3D p(coord(rng), coord(rng), coord(rng) + 1.5);
      double best = 1e300;
      const int n = 360, m = 150;
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
          best = std::min(best, P(c, k2Pi * i / n, 1.5 * j / m).DistanceToPoint(p));
      double u = 0, v = 0;
      c.NearPointProjection(p, u, v, false);
      const double got = P(c, u, v).DistanceToPoint(p);
      const double grid = 3.0 * k2Pi / n + 2.0 * 1.5 / m;
      EXPECT_GE(got, best - grid) << trial;
      // Inside the rectangle the closed form is the true nearest point.
      if (v > c.GetVMin() && v < c.GetVMax()) {
        EXPECT_LE(got, best + kTol) << trial;
      }
    }
  }
}

TEST(ConeProjection, TheNearestFootOnEitherNappe) {
  // A range across the apex (v from -1 to 1 of a 45-degree cone from its apex) and a cone of
  // negative radius: points on the far nappe are their own feet, and every foot is the nearest of
  // a dense sampling of the rectangle.
  std::mt19937 rng(4802);
  std::uniform_real_distribution<double> coord(-3.0, 3.0);
  MbConeSurface across(0.0, kPi / 4, 4.0, Standard(), -1.0, 1.0);
  MbConeSurface negative(Standard(), -0.5, 0.4, 2.0);
  negative.SetLimit(0.0, -1.0, k2Pi, 1.0);
  for (MbConeSurface* c : {&across, &negative}) {
    for (double v : {-0.6, -0.2, 0.3, 0.7})
      for (double u : {0.4, 2.0, 5.0}) {
        const MbCartPoint3D p = P(*c, u, v);
        double fu = 0, fv = 0;
        EXPECT_TRUE(c->NearPointProjection(p, fu, fv, false));
        EXPECT_LE(P(*c, fu, fv).DistanceToPoint(p), kTol) << u << " " << v;
      }
    for (int trial = 0; trial < 30; ++trial) {
      const MbCartPoint3D p(coord(rng), coord(rng), coord(rng));
      double best = 1e300;
      const int n = 360, m = 200;
      const double v0 = c->GetVMin(), v1 = c->GetVMax();
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
          best = std::min(best, P(*c, k2Pi * i / n, v0 + (v1 - v0) * j / m).DistanceToPoint(p));
      double u = 0, v = 0;
      c->NearPointProjection(p, u, v, false);
      const double got = P(*c, u, v).DistanceToPoint(p);
      EXPECT_LE(got, best + 1e-9) << trial;
    }
  }
}

// ---- conversions ----------------------------------------------------------------------------

TEST(ConeConversion, NurbsOffsetAndIsoCurves) {
  MbConeSurface c(Standard(), 1.0, kPi / 6, 1.0);
  std::unique_ptr<MbSurface> exact(c.Nurbs(false)); // checked in revolution_nurbs_test.cpp
  EXPECT_NE(exact, nullptr);
  std::unique_ptr<MbSurface> out(c.Offset(0.5, false));
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(out->GetRadius(), 1.0 + 0.5 * std::cos(kPi / 6), 1e-15);
  ExpectPoint(static_cast<MbConeSurface*>(out.get())->GetPlacement().origin, MbCartPoint3D(0, 0, -0.25),
              1e-15);
  for (double u : {0.0, 2.0})
    for (double v : {0.0, 0.8}) {
      MbVector3D n;
      c._Normal(u, v, n);
      // The offset point lies at distance 0.5 from the cone, along the normal.
      double fu = 0, fv = 0;
      const MbCartPoint3D moved = P(c, u, v) + n * 0.5;
      out->NearPointProjection(moved, fu, fv, true);
      EXPECT_NEAR(P(*out, fu, fv).DistanceToPoint(moved), 0.0, kTol);
    }
  EXPECT_EQ(c.Offset(-3.0, false), nullptr);

  MbConeSurface d = Unit45();
  d.SetLimit(0.5, -3.0, 2.5, 1.0);
  for (double v : {0.5, -2.5}) {
    std::unique_ptr<MbCurve3D> section(d.CurveU(v, nullptr));
    ASSERT_NE(section, nullptr);
    for (double u : {0.5, 1.5, 2.5}) {
      MbCartPoint3D p;
      section->_PointOn(section->GetTMin() + (u - 0.5), p);
      ExpectPoint(p, P(d, u, v), kTol);
    }
  }
  MbCartPoint range(-2.0, 0.5);
  std::unique_ptr<MbCurve3D> generatrix(d.CurveV(1.0, &range));
  ASSERT_NE(generatrix, nullptr);
  MbCartPoint3D p;
  generatrix->_PointOn(generatrix->GetTMin(), p);
  ExpectPoint(p, P(d, 1.0, -2.0), kTol);
  generatrix->_PointOn(generatrix->GetTMax(), p);
  ExpectPoint(p, P(d, 1.0, 0.5), kTol);
}

TEST(ConePlacements, PlacementsBoxAndTesselation) {
  MbConeSurface c = Unit45();
  SArray<MbPlacement3D> list;
  ASSERT_TRUE(c.CreateTangentPlacements(MbVector3D(1, 0, 0), list));
  ASSERT_EQ(list.Count(), 2u);
  ExpectPoint(list[0].origin, P(c, kPi / 2, 0.5), kTol);
  ExpectPoint(list[1].origin, P(c, 3 * kPi / 2, 0.5), kTol);
  MbVector3D n;
  c._Normal(kPi / 2, 0.5, n);
  ExpectVector(list[0].axisZ, n, kTol);
  EXPECT_FALSE(c.CreateTangentPlacements(MbVector3D(0, 0, 1), list));
  list.Flush();
  ASSERT_TRUE(c.CreateNormalPlacements(MbVector3D(1, 0, 0), 0.0, list));
  ASSERT_EQ(list.Count(), 1u);
  ExpectPoint(list[0].origin, MbCartPoint3D(0, 0, 0.5), kTol);
  ExpectVector(list[0].axisZ, MbVector3D(-1, 0, 0), kTol);

  MbConeSurface quarter = Unit45();
  quarter.SetLimit(0.0, -3.0, kPi / 2, 1.0);
  MbCube box;
  quarter.AddYourGabaritTo(box);
  ExpectPoint(box.pmin, MbCartPoint3D(-2, -2, -3), kTol);
  ExpectPoint(box.pmax, MbCartPoint3D(2, 2, 1), kTol);

  SArray<double> us, vs;
  c.GetTesselation(0.01, 0, 1.0, 1.0, 0.2, 0.8, us, vs);
  ASSERT_EQ(us.Count(), 3u);
  EXPECT_EQ(us[0], 1.0);
  EXPECT_EQ(us[2], 1.0);
  ASSERT_EQ(vs.Count(), 2u);
  EXPECT_EQ(vs[0], 0.2);
  EXPECT_EQ(vs[1], 0.8);
  us.Flush();
  c.GetTesselation(0.01, 0, 0.0, kPi, 0.0, 1.0, us, vs);
  EXPECT_EQ(us.Count(), static_cast<unsigned>(kPi / c.StepU(0.0, 0.0, 0.01) + 0.5) + 1);
  EXPECT_NEAR(us[us.Count() - 1], kPi, 1e-12);
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 2.0;
constexpr double kHeight = 0.5;
constexpr double kTilt = 0.3;

template <class T>
struct Held {
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T& operator*() const { return *p; }
  T* operator->() const { return p; }
  T* p;
};

using Curve = MbSurfaceIntersectionCurve;

// A curve whose steps answer a fixed value, as a damaged or careless host may build it.
class FixedStepCurve : public Curve {
public:
  FixedStepCurve(const MbSurface& s1, const MbCurve2D& c1, const MbSurface& s2, const MbCurve2D& c2, int type,
                 double step)
      : Curve(s1, c1, s2, c2, type, false, false), step_(step) {}
  double Step(double, double) const override { return step_; }
  double DeviationStep(double, double) const override { return step_; }

private:
  double step_;
};

// The cylinder x^2 + y^2 = 4 (u the angle, v the height); the plane through (0, 0, 0.5) tilted
// by the angle a about y: (u, v) -> (u cos a, v, 0.5 + u sin a).
MbCylinderSurface* NewCylinder() { return new MbCylinderSurface(MbPlacement3D(), kRadius, 1.0); }
MbPlane* NewPlane(double a = 0.0) {
  return new MbPlane(MbCartPoint3D(0.0, 0.0, kHeight), MbVector3D(std::cos(a), 0.0, std::sin(a)),
                     MbVector3D(0.0, 1.0, 0.0));
}

// The section of the tilted plane at angle theta: on the plane and on the cylinder.
MbCartPoint OnPlane(double theta, double a) {
  return MbCartPoint(kRadius * std::cos(theta) / std::cos(a), kRadius * std::sin(theta));
}
MbCartPoint OnCylinder(double theta, double a) {
  return MbCartPoint(theta, kHeight + kRadius * std::tan(a) * std::cos(theta));
}

struct Fixture {
  Held<MbPlane> plane{NewPlane()};
  Held<MbPlane> tilted{NewPlane(kTilt)};
  Held<MbCylinderSurface> cylinder{NewCylinder()};

  Curve* ExactCircle() const {
    MbCircle circle(MbCartPoint(0.0, 0.0), kRadius);
    MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(2.0 * kPi, kHeight));
    return new Curve(*plane, circle, *cylinder, line, 0, false, false);
  }
  // The section of the plane at angle a by UV polylines of n segments over the share turn of a
  // whole turn, build type 1.
  Curve* Polylines(int n, double a, double turn = 1.0) const {
    SArray<MbCartPoint> p, q;
    for (int k = 0; k <= n; ++k) {
      const double theta = 2.0 * kPi * turn * k / n;
      p.Add(OnPlane(theta, a));
      q.Add(OnCylinder(theta, a));
    }
    MbPolyline* one = new MbPolyline(p, false);
    MbPolyline* two = new MbPolyline(q, false);
    return new Curve(a == 0.0 ? *plane : *tilted, *one, *cylinder, *two, 1, true, true);
  }
};

double Dist(const MbCartPoint3D& a, const MbCartPoint3D& b) { return (a - b).Length(); }
MbCartPoint3D ToPoint(const MbFloatPoint3D& f) { return MbCartPoint3D(f.x, f.y, f.z); }

// The distance of p from the polyline through pts.
double DistanceToPolyline(const MbCartPoint3D& p, const std::vector<MbCartPoint3D>& pts) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const MbVector3D d = pts[i + 1] - pts[i], w = p - pts[i];
    const double l2 = d * d;
    const double s = l2 > 0.0 ? std::clamp((w * d) / l2, 0.0, 1.0) : 0.0;
    best = std::min(best, Dist(p, pts[i] + d * s));
  }
  return best;
}

// A dense sample of the curve lies within the sag of the polyline (float points: their rounding
// added).
void ExpectWithinSag(const Curve& c, const std::vector<MbCartPoint3D>& pts, double sag) {
  const int samples = 10000;
  double worst = 0.0;
  for (int i = 0; i <= samples; ++i) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / samples;
    MbCartPoint3D p;
    c.PointOn(t, p);
    worst = std::max(worst, DistanceToPolyline(p, pts));
  }
  // The halves' steps keep the sag to first order in the curvature.
  EXPECT_LT(worst, 1.05 * sag);
}

// |mean of the halves' _FirstDer| integrated by the composite 3-point Gauss rule (an open rule:
// the speed jumps at the vertices, where a closed rule would sample the next segment), m panels
// per piece between consecutive integers (the polyline vertices).
double FineLength(const Curve& c, double a, double b, int m) {
  auto speed = [&c](double s) {
    MbVector3D d1, d2;
    c.GetCurveOne()._FirstDer(s, d1);
    c.GetCurveTwo()._FirstDer(s, d2);
    return (0.5 * (d1 + d2)).Length();
  };
  const double x = std::sqrt(0.6);
  double sum = 0.0;
  for (double k = std::floor(a); k < b; k += 1.0) {
    const double lo = std::max(a, k), hi = std::min(b, k + 1.0);
    if (!(hi > lo)) continue;
    const double h = (hi - lo) / m;
    for (int i = 0; i < m; ++i) {
      const double mid = lo + (i + 0.5) * h;
      sum += 0.5 * h *
             (5.0 / 9.0 * speed(mid - 0.5 * h * x) + 8.0 / 9.0 * speed(mid) +
              5.0 / 9.0 * speed(mid + 0.5 * h * x));
    }
  }
  return sum;
}

} // namespace

// ---- lengths ---------------------------------------------------------------------------------

TEST(IntersectionCurveLength, CircleOfPlaneAndCylinder) {
  Fixture f;
  std::unique_ptr<Curve> c(f.ExactCircle());
  const double exact = 2.0 * kPi * kRadius;
  EXPECT_NEAR(c->CalculateLength(c->GetTMin(), c->GetTMax()), exact, 1e-9 * exact);
  EXPECT_NEAR(c->GetMetricLength(), exact, 1e-9 * exact);
  EXPECT_NEAR(c->GetLengthEvaluation(), exact, 1e-2 * exact);
  // A quarter, both ways round.
  EXPECT_NEAR(c->CalculateLength(0.0, 0.5 * kPi), 0.25 * exact, 1e-9 * exact);
  EXPECT_EQ(c->CalculateLength(0.5 * kPi, 0.0), c->CalculateLength(0.0, 0.5 * kPi));
}

TEST(IntersectionCurveLength, EllipseAgainstFineQuadratureAtEveryVertex) {
  Fixture f;
  for (int n : {8, 33, 64}) {
    std::unique_ptr<Curve> c(f.Polylines(n, kTilt));
    const double t0 = c->GetTMin(), t1 = c->GetTMax();
    const double ref = FineLength(*c, t0, t1, 200);
    EXPECT_NEAR(c->CalculateLength(t0, t1), ref, 1e-9 * ref) << n;
    // A piece that starts and ends between vertices, in both orders.
    const double a = 0.37 * (t1 - t0), b = 0.81 * (t1 - t0);
    const double part = FineLength(*c, a, b, 200);
    EXPECT_NEAR(c->CalculateLength(a, b), part, 1e-9 * part) << n;
    EXPECT_EQ(c->CalculateLength(b, a), c->CalculateLength(a, b)) << n;
    EXPECT_GE(c->CalculateLength(a, a), 0.0);
  }
}

TEST(IntersectionCurveLength, NonFiniteLimitsGiveZero) {
  Fixture f;
  std::unique_ptr<Curve> c(f.ExactCircle());
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(c->CalculateLength(nan, 1.0), 0.0);
  EXPECT_EQ(c->CalculateLength(0.0, inf), 0.0);
  EXPECT_EQ(c->CalculateLength(-inf, inf), 0.0);
}

TEST(IntersectionCurveLength, EstimateIsCachedUntilRefresh) {
  Fixture f;
  // Not on a plane: two cylinders' straight UV segments give the midpoint sum.
  Held<MbCylinderSurface> other(new MbCylinderSurface(MbPlacement3D(), 3.0, 1.0));
  std::unique_ptr<Curve> c(new Curve(*f.cylinder, MbCartPoint(0.0, 0.2), MbCartPoint(1.0, 0.2), *other,
                                     MbCartPoint(0.0, 0.2), MbCartPoint(1.0, 0.2)));
  const double first = c->GetLengthEvaluation();
  EXPECT_GT(first, 0.0);
  EXPECT_EQ(c->GetLengthEvaluation(), first);
  c->Refresh();
  EXPECT_EQ(c->GetLengthEvaluation(), first);
  // The mean of arcs of radius 2 and 3 over one radian.
  EXPECT_NEAR(c->CalculateLength(0.0, 1.0), 2.5, 1e-9);
}

// ---- weight centre ---------------------------------------------------------------------------

TEST(IntersectionCurveWeightCentre, ClosedForms) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  MbCartPoint3D centre(7.0, -3.0, 11.0);
  circle->CalculateWeightCentre(centre);
  EXPECT_NEAR(centre.x, 0.0, 1e-9);
  EXPECT_NEAR(centre.y, 0.0, 1e-9);
  EXPECT_NEAR(centre.z, kHeight, 1e-9);

  // The half circle over [0, pi]: its centre lies 2r/pi from the axis.
  MbCircle* full = new MbCircle(MbCartPoint(0.0, 0.0), kRadius);
  MbTrimmedCurve half(*full, 0.0, kPi, 1);
  MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(kPi, kHeight));
  std::unique_ptr<Curve> arc(new Curve(*f.plane, half, *f.cylinder, line, 0, false, false));
  arc->CalculateWeightCentre(centre);
  EXPECT_NEAR(centre.x, 0.0, 1e-9);
  EXPECT_NEAR(centre.y, 2.0 * kRadius / kPi, 1e-9);
  EXPECT_NEAR(centre.z, kHeight, 1e-9);
}

// ---- moving along by a length ------------------------------------------------------------------

TEST(IntersectionCurveDistanceAlong, ThereAndBack) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  std::unique_ptr<Curve> ellipse(f.Polylines(64, kTilt));
  struct Case {
    Curve* c;
    double t, len;
  } cases[] = {{circle.get(), 1.0, 1.5},
               {circle.get(), 3.0, 5.0},
               {ellipse.get(), 10.0, 2.0},
               {ellipse.get(), 20.5, 3.3}};
  for (const Case& k : cases) {
    double t = k.t;
    ASSERT_TRUE(k.c->DistanceAlong(t, k.len, 1));
    EXPECT_NEAR(k.c->CalculateLength(k.t, t), k.len, 1e-5 * k.len);
    ASSERT_TRUE(k.c->DistanceAlong(t, k.len, -1));
    EXPECT_NEAR(t, k.t, 1e-5);
  }
  // On the circle of radius 2 the parameter moves by half the length.
  double t = 1.0;
  ASSERT_TRUE(circle->DistanceAlong(t, 1.5, 1));
  EXPECT_NEAR(t, 1.75, 1e-6);
}

TEST(IntersectionCurveDistanceAlong, ZeroStallAndNonFiniteLeaveTheParameter) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  double t = 1.25;
  EXPECT_TRUE(circle->DistanceAlong(t, 0.0, 1));
  EXPECT_EQ(t, 1.25);
  EXPECT_FALSE(circle->DistanceAlong(t, std::numeric_limits<double>::quiet_NaN(), 1));
  EXPECT_EQ(t, 1.25);
  // Steps of zero cannot move: the walk stalls and leaves t as it was.
  MbCircle c2(MbCartPoint(0.0, 0.0), kRadius);
  MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(2.0 * kPi, kHeight));
  FixedStepCurve stuck(*f.plane, c2, *f.cylinder, line, 0, 0.0);
  t = 1.25;
  EXPECT_FALSE(stuck.DistanceAlong(t, 1.0, 1));
  EXPECT_EQ(t, 1.25);
}

// ---- polygons --------------------------------------------------------------------------------

TEST(IntersectionCurvePolygon, WithinSagAndExactEnds) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  std::unique_ptr<Curve> ellipse(f.Polylines(64, kTilt, 0.6));
  for (Curve* c : {circle.get(), ellipse.get()}) {
    for (double sag : {0.1, 0.01}) {
      MbPolygon3D poly;
      c->CalculatePolygon(sag, poly);
      ASSERT_GE(poly.Count(), 2u);
      std::vector<MbCartPoint3D> pts;
      for (unsigned i = 0; i < poly.Count(); ++i) pts.push_back(ToPoint(poly[i]));
      double t = c->GetTMin();
      MbCartPoint3D first, last;
      c->PointOn(t, first);
      c->_PointOn(c->GetTMax(), last);
      EXPECT_LT(Dist(pts.front(), first), 1e-6);
      EXPECT_LT(Dist(pts.back(), last), 1e-6);
      EXPECT_EQ(poly.Count(), poly.Capacity());
      ExpectWithinSag(*c, pts, sag);
    }
  }
}

TEST(IntersectionCurvePolygon, MeshHoldsThePolygon) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  MbMesh mesh;
  circle->CalculateMesh(0.01, mesh);
  ASSERT_EQ(mesh.PolygonsCount(), 1u);
  EXPECT_GT(mesh.GetPolygon(0)->Count(), 10u);
  EXPECT_EQ(mesh.item, circle.get());
  EXPECT_EQ(mesh.itemType, 2);
}

TEST(IntersectionCurveCreatePoly, BothSensesInStep) {
  Fixture f;
  std::unique_ptr<Curve> ellipse(f.Polylines(64, kTilt, 0.6));
  std::unique_ptr<Curve> circle(f.ExactCircle());
  for (Curve* c : {circle.get(), ellipse.get()}) {
    for (int mode : {0, 1}) {
      SArray<MbCartPoint> fwd, back;
      SArray<MbFloatPoint3D> fwdSpace, backSpace;
      const MbSurface& s = c->GetCurveOne().GetSurface();
      c->CreatePoly(s, true, true, 0.01, mode, fwd, &fwdSpace);
      // Behind what was there, the points of the call in decreasing order.
      back.Add(MbCartPoint(9.0, 9.0));
      backSpace.Add(MbFloatPoint3D(9.0, 9.0, 9.0));
      c->CreatePoly(s, true, false, 0.01, mode, back, &backSpace);
      ASSERT_GE(fwd.Count(), 3u);
      ASSERT_EQ(fwd.Count(), fwdSpace.Count());
      ASSERT_EQ(back.Count(), fwd.Count() + 1);
      ASSERT_EQ(backSpace.Count(), back.Count());
      EXPECT_EQ(back[0].x, 9.0);
      const unsigned n = fwd.Count();
      for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(back[1 + i].x, fwd[n - 1 - i].x);
        EXPECT_EQ(back[1 + i].y, fwd[n - 1 - i].y);
        // Each space point is the surface point of its parameter point (the curve lies on it).
        MbCartPoint3D onSurface;
        s.PointOn(fwd[i].x, fwd[i].y, onSurface);
        EXPECT_LT(Dist(onSurface, ToPoint(fwdSpace[i])), 1e-4) << i;
      }
      std::vector<MbCartPoint3D> pts;
      for (unsigned i = 0; i < n; ++i) pts.push_back(ToPoint(fwdSpace[i]));
      ExpectWithinSag(*c, pts, 0.01);
    }
  }
}

TEST(IntersectionCurveCreatePoly, OtherSurfaceAppendsNothing) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbPlacement3D(), 1.0));
  SArray<MbCartPoint> uv;
  SArray<MbFloatPoint3D> space;
  circle->CreatePoly(*sphere, true, true, 0.01, 0, uv, &space);
  EXPECT_EQ(uv.Count(), 0u);
  EXPECT_EQ(space.Count(), 0u);
}

TEST(IntersectionCurveCreatePoly, ShortPolylineTakesFiveVertexSteps) {
  Fixture f;
  // 100 segments over an arc of length about 0.006: far shorter than the sag.
  std::unique_ptr<Curve> c(f.Polylines(100, 0.0, 0.0005));
  ASSERT_EQ(c->GetTMax(), 100.0);
  for (int mode : {0, 1}) {
    SArray<MbCartPoint> uv;
    c->CreatePoly(*f.plane, true, true, 0.01, mode, uv, nullptr);
    EXPECT_GE(uv.Count(), 18u) << mode;
    EXPECT_LE(uv.Count(), 26u) << mode;
    EXPECT_EQ(uv[uv.Count() - 1].x, std::cos(2.0 * kPi * 0.0005) * kRadius) << mode;
  }
}

// ---- no step can hang a caller -------------------------------------------------------------------

TEST(IntersectionCurveSteps, BadStepsEndEveryLoop) {
  Fixture f;
  Held<MbCylinderSurface> other(new MbCylinderSurface(MbPlacement3D(), 3.0, 1.0));
  MbLineSegment l1(MbCartPoint(0.0, 0.2), MbCartPoint(1.0, 0.2));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Steps that are not finite end each walk at once; a step of 0 (raised to the region) runs into
  // the walk's cap, which is the bound being shown, on the exact curve only.
  for (double step : {nan, inf, -inf, 0.0}) {
    for (int type : {0, 1}) {
      if (step == 0.0 && type == 1) continue;
      FixedStepCurve c(*f.cylinder, l1, *other, l1, type, step);
      MbPolygon3D poly;
      c.CalculatePolygon(0.01, poly);
      EXPECT_GE(poly.Count(), 2u);
      EXPECT_LE(poly.Count(), 100001u + 1u);
      SArray<MbCartPoint> uv;
      SArray<MbFloatPoint3D> space;
      c.CreatePoly(*f.cylinder, true, true, 0.01, 0, uv, &space);
      c.CreatePoly(*f.cylinder, true, false, 0.01, 1, uv, &space);
      EXPECT_EQ(uv.Count(), space.Count());
      EXPECT_LE(uv.Count(), 2u * 100002u);
      const double e = c.GetLengthEvaluation();
      EXPECT_TRUE(std::isfinite(e));
      EXPECT_NEAR(c.CalculateLength(0.0, 1.0), 2.5, 1e-6);
      MbCartPoint3D centre;
      c.CalculateWeightCentre(centre);
      EXPECT_TRUE(std::isfinite(centre.x));
      SArray<double> params;
      EXPECT_FALSE(c.IsConvexoConcave(params));
      double t = 0.5;
      c.DistanceAlong(t, 0.3, 1);
      EXPECT_TRUE(std::isfinite(t));
    }
  }
}

// ---- convex-concave changes --------------------------------------------------------------------

TEST(IntersectionCurveConvexoConcave, OnlyForTheSurfacesItServes) {
  Fixture f;
  std::unique_ptr<Curve> circle(f.ExactCircle());
  SArray<double> params;
  EXPECT_FALSE(circle->IsConvexoConcave(params));
  EXPECT_EQ(params.Count(), 0u);
  params.Add(0.25);
  EXPECT_TRUE(circle->IsConvexoConcave(params));
  EXPECT_EQ(params.Count(), 1u);
}

TEST(IntersectionCurveConvexoConcave, NewtonOnTouchingCylinders) {
  // Two cylinders of radius 2 and 3 about one axis never meet transversally: their normals are
  // parallel along the whole curve, so the refinement confirms at once; a t that is not finite
  // breaks off unchanged.
  Fixture f;
  Held<MbCylinderSurface> other(new MbCylinderSurface(MbPlacement3D(), 3.0, 1.0));
  std::unique_ptr<Curve> c(new Curve(*f.cylinder, MbCartPoint(0.0, 0.2), MbCartPoint(1.0, 0.2), *other,
                                     MbCartPoint(0.0, 0.2), MbCartPoint(1.0, 0.2)));
  double t = 0.4;
  EXPECT_EQ(c->ConvexoConcaveNewton(12, t), 1);
  double bad = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(c->ConvexoConcaveNewton(12, bad), -1);
  EXPECT_TRUE(std::isnan(bad));
  // The whole curve has parallel normals: the search finds no start and adds nothing.
  SArray<double> params;
  EXPECT_FALSE(c->IsConvexoConcave(params));
}

// The parameters of p on s, the u of the closed direction moved by whole turns next to nearU.
MbCartPoint FootNear(const MbSurface& s, const MbCartPoint3D& p, double nearU) {
  double u = s.GetUMin(), v = s.GetVMin();
  s.NearPointProjection(p, u, v, true);
  u += std::round((nearU - u) / (2.0 * kPi)) * (2.0 * kPi);
  return MbCartPoint(u, v);
}

TEST(IntersectionCurveConvexoConcave, CrossingCylindersAgainstASignScan) {
  // Cylinders of radius 1 about z and about x meet in the ellipses x = z and x = -z, which cross
  // where the surfaces touch, at (0, +-1, 0). Along the ellipse x = z, (cos f, sin f, cos f), the
  // closed-form normals (x, y, 0) and (0, y, z) give T . (N1 x N2) = -cos f (1 + sin^2 f): the edge
  // turns from convex to concave at f = pi/2 and back at 3 pi/2. The curve is traced as two UV
  // polylines of 64 segments (build type 1).
  constexpr int n = 64;
  Held<MbCylinderSurface> upright(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held<MbCylinderSurface> across(
      new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(-2.0, 0.0, 0.0), MbVector3D(1.0, 0.0, 0.0),
                                          MbVector3D(0.0, 1.0, 0.0), false),
                            1.0, 4.0));
  SArray<MbCartPoint> one, two;
  double u1 = 0.0, u2 = 0.0;
  for (int k = 0; k <= n; ++k) {
    const double f = 2.0 * kPi * k / n;
    const MbCartPoint3D p(std::cos(f), std::sin(f), std::cos(f));
    const MbCartPoint a = FootNear(*upright, p, u1), b = FootNear(*across, p, k == 0 ? 0.0 : u2);
    u1 = a.x;
    u2 = b.x;
    one.Add(a);
    two.Add(b);
  }
  std::unique_ptr<Curve> c(
      new Curve(*upright, MbPolyline(one, false), *across, MbPolyline(two, false), 1, false, false));
  // The sign scan on 10^4 samples, independent of the search: the roots lie between sign changes.
  auto mixed = [&](double t) {
    MbCartPoint3D p;
    MbVector3D d;
    double tt = t;
    c->PointOn(tt, p);
    tt = t;
    c->FirstDer(tt, d);
    const MbVector3D n1(p.x, p.y, 0.0), n2(0.0, p.y, p.z);
    return d * (n1 | n2);
  };
  const double t0 = c->GetTMin(), t1 = c->GetTMax();
  constexpr int samples = 10000;
  std::vector<double> scanned;
  double prev = mixed(t0);
  for (int i = 1; i <= samples; ++i) {
    const double t = t0 + (t1 - t0) * i / samples;
    const double m = mixed(t);
    if (prev * m < 0.0) scanned.push_back(t - 0.5 * (t1 - t0) / samples);
    if (m != 0.0) prev = m;
  }
  ASSERT_EQ(scanned.size(), 2u);
  SArray<double> params;
  ASSERT_TRUE(c->IsConvexoConcave(params));
  ASSERT_EQ(params.Count(), 2u);
  std::vector<double> found{params[0], params[1]};
  std::sort(found.begin(), found.end());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(found[i], scanned[i], (t1 - t0) / samples) << i;
    EXPECT_NEAR(found[i], (t1 - t0) * (i == 0 ? 0.25 : 0.75), 1e-6) << i;
  }
}

// The tracers of surface intersections: whole intersections of the kit's pairs composed from the
// exported functions (every vertex and midpoint on both surfaces, no sign change of a 400 x 400
// scan missed), a loop around a cylinder cut by a spline, the backward pass after four refused
// steps, the touching branch, tracing along a known space curve, the start direction, the solvers'
// restore rules, seams and periods, and bounded walks on degenerate steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "platform/vw2math/curve/curve.h"
#include "testkit/spline_surfaces.h"
#include "testkit/surface_pairs.h"
#include "testkit/trace_branches.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/intersect/tracing.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

const MbCartPoint3D O(0, 0, 0);
const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

struct Held {
  MbSurface* s;
  explicit Held(MbSurface* surface) : s(surface) { ++s->useCount; }
  ~Held() { s->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

struct Curves {
  MbCurve2D* c1 = nullptr;
  MbCurve2D* c2 = nullptr;
  ~Curves() {
    delete c1;
    delete c2;
  }
};

MbPlane* Plane(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, double lo, double hi) {
  MbPlane* p = new MbPlane(o, x, y);
  p->SetLimit(lo, lo, hi, hi);
  return p;
}

MbCartPoint3D At(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

TEST(Tracing, WholeIntersectionsOfTheKit) {
  // Two planes are the closed forms' pair: a plane's marching step follows its line beyond the
  // other plane's range, so a march between planes ends only at the point limit.
  for (const char* name : {"plane x cylinder", "cylinders 5 x 4", "sphere x plane", "torus x plane", "cones",
                           "seam cut", "sphere x torus", "spline x plane"}) {
    std::unique_ptr<testkit::SurfacePair> k = testkit::MakeSurfacePair(name);
    ASSERT_TRUE(k) << name;
    const testkit::TracedBranches traced = testkit::TraceAllBranches(*k->s1, *k->s2, Math3D::deviateSag);
    EXPECT_FALSE(traced.curves.empty()) << name;
    const testkit::BranchCheck check = testkit::CheckBranches(*k->s1, *k->s2, k->signed1, k->signed2, traced);
    EXPECT_LE(check.worstVertex, 1e-7) << name;
    EXPECT_LE(check.worstMidpoint, 1e-7) << name;
    if (k->signed2) {
      EXPECT_GT(check.signCells, 0) << name;
    }
    EXPECT_EQ(check.missedCells, 0) << name << " of " << check.signCells;
  }
}

TEST(Tracing, ALoopAroundACylinderCutByASpline) {
  // The bicubic z = sin x cos y over [0, 10]^2 and the cylinder r = 1 about (5, 5) along Z: one loop
  // around the cylinder. Begin = end; the loop needs at least 10 points and ends shifted into the
  // cylinder's range after running on past its seam.
  Held spline(testkit::BenchSplineSurface(false));
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(5, 5, -3), Z, X, false), 1.0, 6.0));
  SArray<MbCartPoint> start1, start2;
  const MbSurface &a = *cyl.s, &b = *spline.s;
  a.InitIntersection(b, a.GetUMin(), a.GetUMax(), a.GetVMin(), a.GetVMax(), a.IsUClosed(), a.IsVClosed(),
                     b.GetUMin(), b.GetUMax(), b.GetVMin(), b.GetVMax(), b.IsUClosed(), b.IsVClosed(), start1,
                     start2);
  ASSERT_GT(start1.Count(), 0u);
  MbVector3D n1, n2;
  a._Normal(start1[0].x, start1[0].y, n1);
  b._Normal(start2[0].x, start2[0].y, n2);
  MbVector3D d = n1 | n2;
  d.Normalize();
  Curves c;
  ASSERT_EQ(MakeCurvesOn(a, start1[0], start1[0], b, start2[0], start2[0], d, Math3D::deviateSag, c.c1, c.c2,
                         false, false),
            1);
  ASSERT_GE(c.c1->GetPointsCount(), 10);
  double umin = 1e300, umax = -1e300;
  for (int i = 0; i < c.c1->GetPointsCount(); ++i) {
    double t = i;
    MbCartPoint p, q;
    c.c1->PointOn(t, p);
    t = i;
    c.c2->PointOn(t, q);
    umin = std::min(umin, p.x);
    umax = std::max(umax, p.x);
    EXPECT_LE((At(a, p) - At(b, q)).Length(), 1e-7) << i;
  }
  // One turn, continuous across the seam: the first point in the range, the rest running on.
  MbCartPoint first;
  double t0 = 0.0;
  c.c1->PointOn(t0, first);
  EXPECT_GE(first.x, a.GetUMin() - 1e-4);
  EXPECT_LE(first.x, a.GetUMax() + 1e-4);
  EXPECT_NEAR(umax - umin, 2.0 * M_PI, 0.2);
}

// A plane whose marching step refuses every step landing in y (its v) within [wall0, wall1].
class WalledPlane : public MbPlane {
public:
  WalledPlane(double w0, double w1) : MbPlane(MbCartPoint3D(0, 0, 0.5), X, Y), wall0(w0), wall1(w1) {
    SetLimit(-10, -10, 10, 10);
  }
  bool NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                        double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                        double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                        bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                        bool ext2) const override {
    const double k[4] = {u1, v1, u2, v2};
    const MbVector3D kd = direction;
    const bool ok =
        MbPlane::NextIntersection(other, direction, sag, umin1, umax1, vmin1, vmax1, uclosed1, vclosed1,
                                  umin2, umax2, vmin2, vmax2, uclosed2, vclosed2, u1, v1, u2, v2, ext1, ext2);
    if (ok && v1 >= wall0 && v1 <= wall1) {
      u1 = k[0], v1 = k[1], u2 = k[2], v2 = k[3];
      direction = kd;
      ++refusals;
      return false;
    }
    return ok;
  }
  double wall0, wall1;
  mutable int refusals = 0;
};

TEST(Tracing, FourRefusedStepsLeadToTheBackwardPass) {
  // The plane z = 0.5 cuts the cylinder r = 2 along Z in a circle; the branch runs from -60 to +60
  // degrees through a wall y in [-0.3, 0.3] where every step is refused: the forward pass ends at
  // its fourth refusal, the backward pass comes from the end, and the end points close the branch.
  Held plane(new WalledPlane(-0.3, 0.3));
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  const double a0 = -M_PI / 3, a1 = M_PI / 3;
  const MbCartPoint b1(2 * std::cos(a0), 2 * std::sin(a0)), e1(2 * std::cos(a1), 2 * std::sin(a1));
  MbCartPoint b2, e2;
  ASSERT_TRUE(cyl.s->NearPointProjection(At(*plane.s, b1), b2.x, b2.y, false));
  ASSERT_TRUE(cyl.s->NearPointProjection(At(*plane.s, e1), e2.x, e2.y, false));
  MbVector3D d(-std::sin(a0), std::cos(a0), 0);
  Curves c;
  const int r =
      MakeCurvesOn(*plane.s, b1, e1, *cyl.s, b2, e2, d, Math3D::deviateSag, c.c1, c.c2, false, false);
  ASSERT_EQ(r, 1);
  EXPECT_GE(static_cast<WalledPlane*>(plane.s)->refusals, 8) << "four refusals each way";
  // Points on both sides of the wall, none in it, every one on the circle, the given ends last.
  int below = 0, above = 0;
  const int n = c.c1->GetPointsCount();
  for (int i = 0; i < n; ++i) {
    double t = i;
    MbCartPoint p;
    c.c1->PointOn(t, p);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-7) << i;
    if (p.y < -0.3) ++below;
    if (p.y > 0.3) ++above;
    EXPECT_FALSE(p.y > -0.3 + 1e-9 && p.y < 0.3 - 1e-9) << i;
  }
  EXPECT_GT(below, 2);
  EXPECT_GT(above, 2);
  double t = n - 1;
  MbCartPoint last;
  c.c1->PointOn(t, last);
  EXPECT_NEAR(last.x, e1.x, 1e-12);
  EXPECT_NEAR(last.y, e1.y, 1e-12);
}

TEST(Tracing, ATouchingBranchGivesSegments) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  Held plane(new MbPlane(MbCartPoint3D(2, 0, 0), Y, Z));
  static_cast<MbPlane*>(plane.s)->SetLimit(-10, -10, 10, 10);
  // The generator x = 2, y = 0 from z = -4 to 4: u = 0 on the cylinder.
  const MbCartPoint b1(0.0, 0.1), e1(0.0, 0.9), b2(0.0, -4.0), e2(0.0, 4.0);
  MbVector3D d = Z;
  Curves c;
  EXPECT_EQ(MakeCurvesOn(*cyl.s, b1, e1, *plane.s, b2, e2, d, Math3D::deviateSag, c.c1, c.c2, false, false),
            0);
  ASSERT_NE(c.c1, nullptr);
  EXPECT_EQ(c.c1->IsA(), mt_LineSegment);
}

TEST(Tracing, AlongAKnownSpaceCurve) {
  // The plane z = 0.5 x cuts the cylinder r = 2 along Z in an ellipse; walk a quarter of it.
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  Held plane(Plane(O, MbVector3D(1, 0, 0.5), Y, -10, 10));
  const double a = 2.0 * std::sqrt(1.25);
  MbEllipse3D ellipse(MbPlacement3D(O, MbVector3D(-0.5, 0, 1), MbVector3D(1, 0, 0.5), false), a, 2.0);
  const double t1 = 0.2, t2 = 1.4;
  MbCartPoint3D p1, p2;
  ellipse._PointOn(t1, p1);
  ellipse._PointOn(t2, p2);
  MbCartPoint b1, e1, b2, e2;
  ASSERT_TRUE(cyl.s->NearPointProjection(p1, b1.x, b1.y, false));
  ASSERT_TRUE(cyl.s->NearPointProjection(p2, e1.x, e1.y, false));
  ASSERT_TRUE(plane.s->NearPointProjection(p1, b2.x, b2.y, false));
  ASSERT_TRUE(plane.s->NearPointProjection(p2, e2.x, e2.y, false));
  Curves byCurve;
  ASSERT_EQ(MakeCurvesBy(ellipse, t1, t2, false, *cyl.s, b1, e1, *plane.s, b2, e2, Math3D::deviateSag,
                         byCurve.c1, byCurve.c2, false, false),
            1);
  const int n = byCurve.c1->GetPointsCount();
  EXPECT_GE(n, 4);
  for (int i = 0; i < n; ++i) {
    double t = i;
    MbCartPoint u, v;
    byCurve.c1->PointOn(t, u);
    t = i;
    byCurve.c2->PointOn(t, v);
    const MbCartPoint3D x = At(*cyl.s, u), y = At(*plane.s, v);
    EXPECT_LE((x - y).Length(), 1e-7) << i;
    EXPECT_LE(ellipse.DistanceToPoint(x), 1e-7) << i;
  }
  // The marcher between the same points gives the same geometry.
  MbVector3D d;
  ellipse._FirstDer(t1, d);
  Curves marched;
  ASSERT_EQ(MakeCurvesOn(*cyl.s, b1, e1, *plane.s, b2, e2, d, Math3D::deviateSag, marched.c1, marched.c2,
                         false, false),
            1);
  for (int i = 0; i < marched.c1->GetPointsCount(); ++i) {
    double t = i;
    MbCartPoint u;
    marched.c1->PointOn(t, u);
    EXPECT_LE(ellipse.DistanceToPoint(At(*cyl.s, u)), 1e-7) << i;
  }
  // Straight, a range shorter than one step, and t1 > t2.
  Curves straight, shortRange, backwards;
  EXPECT_EQ(MakeCurvesBy(ellipse, t1, t2, true, *cyl.s, b1, e1, *plane.s, b2, e2, Math3D::deviateSag,
                         straight.c1, straight.c2, false, false),
            0);
  EXPECT_EQ(straight.c1->IsA(), mt_LineSegment);
  EXPECT_EQ(MakeCurvesBy(ellipse, t1, t1 + 1e-6, false, *cyl.s, b1, e1, *plane.s, b2, e2, Math3D::deviateSag,
                         shortRange.c1, shortRange.c2, false, false),
            0);
  EXPECT_EQ(MakeCurvesBy(ellipse, t2, t1, false, *cyl.s, b1, e1, *plane.s, b2, e2, Math3D::deviateSag,
                         backwards.c1, backwards.c2, false, false),
            -1);
  EXPECT_EQ(backwards.c1, nullptr);
}

// A segment whose deviation steps are zero or not finite.
class BadStepSegment : public MbLineSegment3D {
public:
  BadStepSegment(const MbCartPoint3D& a, const MbCartPoint3D& b, double step)
      : MbLineSegment3D(a, b), step(step) {}
  double DeviationStep(double, double) const override { return step; }
  double step;
};

TEST(Tracing, DegenerateCurveStepsEndTheWalk) {
  Held p1(Plane(O, X, Y, -10, 10)), p2(Plane(O, X, Z, -10, 10));
  for (double step : {0.0, double(NAN), -1.0}) {
    BadStepSegment line(MbCartPoint3D(-5, 0, 0), MbCartPoint3D(5, 0, 0), step);
    Curves c;
    const int r = MakeCurvesBy(line, line.GetTMin(), line.GetTMax(), false, *p1.s, MbCartPoint(-5, 0),
                               MbCartPoint(5, 0), *p2.s, MbCartPoint(-5, 0), MbCartPoint(5, 0),
                               Math3D::deviateSag, c.c1, c.c2, false, false);
    EXPECT_LE(r, 1) << step; // it ends, whatever it answers
  }
}

TEST(Tracing, TheStartDirectionRunsAlongTheIntersection) {
  // Two planes crossing in the Y axis: the probe's direction is the line itself.
  Held a(Plane(O, X, Y, -10, 10)), b(Plane(O, Y, MbVector3D(1, 0, 1), -10, 10));
  double r[8] = {a.s->GetUMin(), a.s->GetUMax(), a.s->GetVMin(), a.s->GetVMax(),
                 b.s->GetUMin(), b.s->GetUMax(), b.s->GetVMin(), b.s->GetVMax()};
  MbVector3D d(0, 0, 0);
  ASSERT_TRUE(detail::FindIntersectionDirection(*a.s, *b.s, r[0], r[1], r[2], r[3], false, false, r[4], r[5],
                                                r[6], r[7], false, false, MbCartPoint(0, 1),
                                                MbCartPoint(1, 0), 2.0, d));
  EXPECT_NEAR(d.Length(), 2.0, 1e-12);
  EXPECT_LE(std::fabs(std::fabs(d.y) - 2.0), 1e-6 * 2.0);
  // The plane x cylinder ellipse: along its closed-form tangent within the chord's angle.
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  Held slope(Plane(O, MbVector3D(1, 0, 0.5), Y, -10, 10));
  const double u = 0.7;
  const MbCartPoint3D p(2 * std::cos(u), 2 * std::sin(u), std::cos(u));
  MbCartPoint c1, c2;
  ASSERT_TRUE(cyl.s->NearPointProjection(p, c1.x, c1.y, false));
  ASSERT_TRUE(slope.s->NearPointProjection(p, c2.x, c2.y, false));
  double q[8] = {cyl.s->GetUMin(),   cyl.s->GetUMax(),   cyl.s->GetVMin(),   cyl.s->GetVMax(),
                 slope.s->GetUMin(), slope.s->GetUMax(), slope.s->GetVMin(), slope.s->GetVMax()};
  ASSERT_TRUE(detail::FindIntersectionDirection(*cyl.s, *slope.s, q[0], q[1], q[2], q[3], true, false, q[4],
                                                q[5], q[6], q[7], false, false, c1, c2, 1.0, d));
  MbVector3D tangent(-2 * std::sin(u), 2 * std::cos(u), -std::sin(u));
  tangent.Normalize();
  EXPECT_GT(std::fabs(d * tangent), 1.0 - 1e-4);
}

TEST(Tracing, SolversRestoreAndKeepPeriods) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  Held plane(new MbPlane(MbCartPoint3D(2, 0, 0), Y, Z));
  static_cast<MbPlane*>(plane.s)->SetLimit(-10, -10, 10, 10);
  // At a tangency the system is singular; the points coincide and the plane equation holds: 1 in place.
  double u1 = 0.0, v1 = 0.5, u2 = 0.0, v2 = 0.0;
  EXPECT_EQ(detail::CurveSurfacesNewton(*cyl.s, *plane.s, MbCartPoint3D(2, 0, 0), Z, Math3D::metricEpsilon, 8,
                                        u1, v1, u2, v2, false, false),
            1);
  EXPECT_EQ(u1, 0.0);
  EXPECT_EQ(v1, 0.5);
  // A crossing one period above the range stays above.
  Held slope(Plane(O, MbVector3D(1, 0, 0.5), Y, -10, 10));
  const double u = 0.7;
  const MbCartPoint3D p(2 * std::cos(u), 2 * std::sin(u), std::cos(u));
  double a1 = u + 2 * M_PI + 0.01, b1 = 0.5 + std::cos(u) / 10.0,
         a2 = 2 * std::cos(u) / std::sqrt(1.25) - 0.01, b2 = 2 * std::sin(u);
  MbVector3D t(-2 * std::sin(u), 2 * std::cos(u), -std::sin(u));
  ASSERT_EQ(SurfacesPointIntersection(*cyl.s, *slope.s, p, t, Math3D::metricEpsilon, 16, a1, b1, a2, b2,
                                      false, false),
            1);
  EXPECT_NEAR(a1, u + 2 * M_PI, 1e-7);
  // A failing solve leaves the parameters.
  double c1 = 1.0, d1 = 0.5, c2 = 50.0, d2 = 50.0;
  Held far(Plane(MbCartPoint3D(0, 0, 100), X, Y, -1, 1));
  const int code = SurfacesPointIntersection(*cyl.s, *far.s, MbCartPoint3D(0, 0, 100), X,
                                             Math3D::metricEpsilon, 8, c1, d1, c2, d2, false, false);
  EXPECT_NE(code, 1);
  EXPECT_EQ(c1, 1.0);
  EXPECT_EQ(c2, 50.0);
  // GetLimitParam: the curve's ends without surfaces, refined with them.
  MbLineSegment3D line(MbCartPoint3D(2, 0, -4), MbCartPoint3D(2, 0, 4));
  MbCartPoint q1(0.0, 0.5), q2(0.0, 0.0);
  double tl = -7.0;
  EXPECT_TRUE(GetLimitParam(&line, true, nullptr, plane.s, q1, q2, tl));
  EXPECT_EQ(tl, line.GetTMin());
  EXPECT_TRUE(GetLimitParam(&line, false, cyl.s, plane.s, q1, q2, tl));
  EXPECT_NEAR(tl, 0.5 * (line.GetTMin() + line.GetTMax()), 1e-6);
}

TEST(Tracing, ThreeSurfacesMeetAtOnePoint) {
  // The planes x = 1, y = 2 and z = 3 meet at (1, 2, 3); a cylinder r = 2 along Z, the plane z = 1
  // and the plane x = 0 meet at (0, 2, 1) and (0, -2, 1).
  Held px(new MbPlane(MbCartPoint3D(1, 0, 0), Y, Z)), py(new MbPlane(MbCartPoint3D(0, 2, 0), X, Z)),
      pz(new MbPlane(MbCartPoint3D(0, 0, 3), X, Y));
  double u1 = 0.3, v1 = -0.2, u2 = 0.5, v2 = 0.1, u3 = -0.4, v3 = 0.7;
  ASSERT_EQ(detail::ThreeSurfacesNewton(*px.s, *py.s, *pz.s, Math3D::metricEpsilon, 16, u1, v1, u2, v2, u3,
                                        v3, true, true, true),
            1);
  for (const auto& [s, u, v] :
       {std::make_tuple(px.s, u1, v1), std::make_tuple(py.s, u2, v2), std::make_tuple(pz.s, u3, v3)})
    EXPECT_LE((At(*s, MbCartPoint(u, v)) - MbCartPoint3D(1, 2, 3)).Length(), 1e-9);
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  Held low(new MbPlane(MbCartPoint3D(0, 0, 1), X, Y)), side(new MbPlane(O, Y, Z));
  double a1 = 1.4, b1 = 0.55, a2 = 0.3, b2 = 1.8, a3 = 1.7, b3 = 0.8;
  ASSERT_EQ(detail::ThreeSurfacesNewton(*cyl.s, *low.s, *side.s, Math3D::metricEpsilon, 16, a1, b1, a2, b2,
                                        a3, b3, false, true, true),
            1);
  EXPECT_LE((At(*cyl.s, MbCartPoint(a1, b1)) - MbCartPoint3D(0, 2, 1)).Length(), 1e-9);
  // Three parallel planes never meet: singular, the last iterate left as it is.
  Held q1(new MbPlane(O, X, Y)), q2(new MbPlane(MbCartPoint3D(0, 0, 1), X, Y)),
      q3(new MbPlane(MbCartPoint3D(0, 0, 2), X, Y));
  double c1 = 0.1, d1 = 0.2, c2 = 0.3, d2 = 0.4, c3 = 0.5, d3 = 0.6;
  EXPECT_EQ(detail::ThreeSurfacesNewton(*q1.s, *q2.s, *q3.s, Math3D::metricEpsilon, 8, c1, d1, c2, d2, c3, d3,
                                        true, true, true),
            -1);
  EXPECT_EQ(c1, 0.1);
  EXPECT_EQ(d3, 0.6);
}

TEST(Tracing, ProlongIntersectionHasNoLoopTest) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  Held slope(Plane(O, MbVector3D(1, 0, 0.5), Y, -10, 10));
  const double u = 0.7;
  const MbCartPoint3D p(2 * std::cos(u), 2 * std::sin(u), std::cos(u));
  MbCartPoint c1, c2;
  ASSERT_TRUE(cyl.s->NearPointProjection(p, c1.x, c1.y, false));
  ASSERT_TRUE(slope.s->NearPointProjection(p, c2.x, c2.y, false));
  MbVector3D d(-2 * std::sin(u), 2 * std::cos(u), -std::sin(u));
  SArray<MbCartPoint> l1, l2;
  int kind = -1;
  EXPECT_FALSE(
      ProlongIntersection(*cyl.s, c1, *slope.s, c2, d, Math3D::deviateSag, l1, l2, kind, false, false));
  EXPECT_EQ(l1.Count(), 0u);
  EXPECT_EQ(l2.Count(), 0u);
  // From an open end of a bounded branch it runs to the border and keeps its points.
  Held cut(Plane(O, MbVector3D(1, 0, 0.5), Y, -10, 10));
  Held band(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, -5), Z, X, false), 2.0, 10.0));
  static_cast<MbCylinderSurface*>(band.s)->SetLimit(0.0, 0.0, 2.0, 1.0);
  MbCartPoint e1, e2;
  ASSERT_TRUE(band.s->NearPointProjection(p, e1.x, e1.y, false));
  ASSERT_TRUE(cut.s->NearPointProjection(p, e2.x, e2.y, false));
  SArray<MbCartPoint> m1, m2;
  EXPECT_TRUE(
      ProlongIntersection(*band.s, e1, *cut.s, e2, d, Math3D::deviateSag, m1, m2, kind, false, false));
  EXPECT_GE(m1.Count(), 3u);
  EXPECT_EQ(m1.Count(), m2.Count());
}

} // namespace

// The general section solver: exact sections against the closed-form solvers and the surfaces'
// own geometry, the node cache (clamping, nodes, interpolation, exact requests and their reuse),
// refinement, the marks, the zero-width section, poles and the walk along spines with bad steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3surf/blend/blended_edge_fun_common.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/tests/blend/closed_form_fixture.h"

namespace {

using blend_test::Held;
using closed_form::ConeShape;
using closed_form::CylShape;

struct Section {
  MbVector3D a, b;
  double angle = 0.0;
};

Section Get(const PsBlendedEdgeFun& f, double t) {
  Section s;
  f.GetFun(t, &s.a, &s.b, &s.angle);
  return s;
}

double Gap(const Section& x, const Section& y) {
  const MbVector3D da = x.a - y.a, db = x.b - y.b;
  return std::max({std::fabs(da.x), std::fabs(da.y), std::fabs(da.z), std::fabs(db.x), std::fabs(db.y),
                   std::fabs(db.z), std::fabs(x.angle - y.angle)});
}

// The largest gap between the interpolated and the exact sections at 10^4 parameters of the edge
// (infinite where an exact section fails).
double WorstInterpolation(const PsBlendedEdgeFunCommon& f, const MbBlendedEdge& e) {
  double worst = 0.0;
  for (int i = 0; i < 10000; ++i) {
    const double t = e.GetUMin() + (e.GetUMax() - e.GetUMin()) * (i + 0.5) / 10000.0;
    BlendFunHeptaVector exact;
    if (!f.ExactSection(t, exact)) return HUGE_VAL;
    Section x;
    x.a = exact.dirA;
    x.b = exact.dirB;
    x.angle = exact.angle;
    worst = std::max(worst, Gap(x, Get(f, t)));
  }
  return worst;
}

std::unique_ptr<PsBlendedEdgeFunCommon> Common(MbBlendedEdge& e) {
  std::unique_ptr<PsBlendedEdgeFunCommon> f(new PsBlendedEdgeFunCommon());
  if (!f->Init(e)) return nullptr;
  return f;
}

// A sphere of radius 1 about (0, 0, 1.2), the floor, a ball of radius 0.4 outside the sphere and
// above the floor: the spine is an arc of the circle z = 0.4 about the axis.
constexpr double kSphereZ = 1.2, kSphereR = 1.0, kBall = 0.4;

MbBlendedEdge* SphereEdge() {
  MbSurface* plane = closed_form::MakeFloor();
  MbSurface* sphere = new MbSphereSurface(MbCartPoint3D(0, 0, kSphereZ), kSphereR);
  const double rho =
      std::sqrt((kSphereR + kBall) * (kSphereR + kBall) - (kSphereZ - kBall) * (kSphereZ - kBall));
  MbCurve3D* spine =
      new MbArc3D(MbCartPoint3D(0, 0, kBall), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), rho, 2.5);
  return new MbBlendedEdge('R', *plane, *sphere, *spine, false, kBall, kBall);
}

TEST(CommonFun, AgreesWithTheClosedFormsInExactMode) {
  for (int shape = 0; shape < 4; ++shape) {
    CylShape cs;
    ConeShape ks;
    cs.swap = ks.swap = shape % 2 == 1;
    Held<MbBlendedEdge> e(shape < 2 ? closed_form::MakeCylEdge(cs) : closed_form::MakeConeEdge(ks));
    ASSERT_NE(e->GetSectionFun(), nullptr);
    std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
    ASSERT_NE(f, nullptr) << shape;
    EXPECT_FALSE(f->IsExact());
    f->SetExact(true);
    for (int i = 0; i <= 200; ++i) {
      const double t = 0.001 + 6.28 * i / 200.0;
      const Section want = Get(*e->GetSectionFun(), t), got = Get(*f, t);
      ASSERT_LT(Gap(want, got), 1e-8) << shape << " " << t;
      Section wd, gd;
      e->GetSectionFun()->FirstDer(t, &wd.a, &wd.b, &wd.angle);
      f->FirstDer(t, &gd.a, &gd.b, &gd.angle);
      ASSERT_LT(Gap(wd, gd), 1e-7) << shape << " " << t;
    }
  }
}

TEST(CommonFun, SphereAndPlaneArcEndsLieOnBothAndTouch) {
  Held<MbBlendedEdge> e(SphereEdge());
  e->CreateFun();
  const auto* f = dynamic_cast<const PsBlendedEdgeFunCommon*>(e->GetSectionFun());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetSideMark(), '+');
  f->SetExact(true);
  for (int i = 0; i < 1000; ++i) {
    const double t = 2.5 * i / 999.0;
    MbCartPoint3D c;
    e->GetSpine()->_PointOn(t, c);
    const Section s = Get(*f, t);
    const MbCartPoint3D p1 = c + s.a * kBall,
                        p2 = c + (s.a * std::cos(s.angle) + s.b * std::sin(s.angle)) * kBall;
    ASSERT_NEAR(p1.z, 0.0, 1e-9) << t;
    const MbVector3D fromCentre = p2 - MbCartPoint3D(0, 0, kSphereZ);
    ASSERT_NEAR(fromCentre.Length(), kSphereR, 1e-9) << t;
    ASSERT_NEAR(((p2 - c) | fromCentre).Length(), 0.0, 1e-9) << t;
    ASSERT_NEAR(((p1 - c) | MbVector3D(0, 0, 1)).Length(), 0.0, 1e-9) << t;
  }
  f->SetExact(false);
}

TEST(CommonFun, CacheClampsReturnsNodesAndInterpolates) {
  Held<MbBlendedEdge> e(SphereEdge());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
  ASSERT_NE(f, nullptr);
  ASSERT_GE(f->NodeCount(), 3);
  EXPECT_EQ(f->NodeCapacity(), static_cast<size_t>(f->NodeCount())); // shrunk to its count
  for (int i = 1; i < f->NodeCount(); ++i) EXPECT_LT(f->NodeAt(i - 1).parameter, f->NodeAt(i).parameter);
  const BlendFunHeptaVector& first = f->NodeAt(0);
  const BlendFunHeptaVector& last = f->NodeAt(f->NodeCount() - 1);
  // Below the first node and above the last: that node's values.
  Section s = Get(*f, first.parameter - 1.0);
  EXPECT_EQ(s.a, first.dirA);
  EXPECT_EQ(s.b, first.dirB);
  EXPECT_EQ(s.angle, first.angle);
  s = Get(*f, last.parameter + 1.0);
  EXPECT_EQ(s.b, last.dirB);
  // At a node: its values and its derivatives unchanged.
  const BlendFunHeptaVector& mid = f->NodeAt(1);
  s = Get(*f, mid.parameter);
  EXPECT_EQ(s.b, mid.dirB);
  EXPECT_EQ(s.angle, mid.angle);
  Section d;
  f->FirstDer(mid.parameter, &d.a, &d.b, &d.angle);
  EXPECT_EQ(d.b, mid.dirBDer);
  EXPECT_EQ(d.angle, mid.angleDer);
  // Between nodes: the Hermite cubic, close to the exact section; its derivatives are its own.
  const double t = 0.5 * (f->NodeAt(0).parameter + f->NodeAt(1).parameter);
  BlendFunHeptaVector exact;
  ASSERT_TRUE(f->ExactSection(t, exact));
  s = Get(*f, t);
  EXPECT_LT((s.b - exact.dirB).Length(), 1e-3);
  const double h = 1e-6;
  const Section lo = Get(*f, t - h), hi = Get(*f, t + h);
  f->FirstDer(t, &d.a, &d.b, &d.angle);
  EXPECT_NEAR((hi.angle - lo.angle) / (2 * h), d.angle, 1e-6);
  EXPECT_LT(((hi.b - lo.b) / (2 * h) - d.b).Length(), 1e-6);
}

TEST(CommonFun, ExactRequestsAreInterpolatedNearNodesExactBeyondAndReused) {
  Held<MbBlendedEdge> e(SphereEdge());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
  ASSERT_NE(f, nullptr);
  f->SetExact(true);
  const double r = Math3D::constParamRegion;
  const double node = f->NodeAt(1).parameter;
  Get(*f, node + 0.5 * r);
  EXPECT_NE(f->GetCurrent().parameter, node + 0.5 * r); // interpolated
  const double far = 0.5 * (f->NodeAt(0).parameter + f->NodeAt(1).parameter);
  const Section s = Get(*f, far);
  EXPECT_EQ(f->GetCurrent().parameter, far); // exact
  EXPECT_EQ(s.angle, f->GetCurrent().angle);
  const Section again = Get(*f, far + 0.5 * r);
  EXPECT_EQ(f->GetCurrent().parameter, far); // reused
  EXPECT_EQ(again.angle, s.angle);
  // The second derivative from a pair of exact sections 5000 r apart.
  Section d2;
  f->SecondDer(far + 3 * r, &d2.a, &d2.b, &d2.angle);
  EXPECT_NEAR(f->GetNext().parameter - f->GetCurrent().parameter, 5000 * r, 1e-12);
  EXPECT_TRUE(std::isfinite(d2.angle));
}

TEST(CommonFun, ExactFormRefinesUntilTheMidpointsAgree) {
  Held<MbBlendedEdge> e(SphereEdge());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
  ASSERT_NE(f, nullptr);
  const int before = f->NodeCount();
  f->ExactForm(e->GetUMin(), e->GetUMax());
  EXPECT_FALSE(f->IsExact());
  EXPECT_GT(f->NodeCount(), before);
  EXPECT_EQ(f->NodeCapacity(), static_cast<size_t>(f->NodeCount()));
  EXPECT_LT(WorstInterpolation(*f, *e), Math::PI * Math3D::approxEpsilon);
  // A range far beyond the cache ends at once and adds nothing.
  const int refined = f->NodeCount();
  f->ExactForm(e->GetUMin(), 1e12);
  EXPECT_EQ(f->NodeCount(), refined);
}

TEST(CommonFun, MarksFollowTheRadiiForSpinesThatAreNoChart) {
  for (double r2 : {0.5, -0.5}) {
    MbSurface* s1 = new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, -0.5)));
    MbSurface* s2 = new MbPlane(MbPlacement3D(MbCartPoint3D(0, -0.5, 0), MbVector3D(0, 1, 0), false));
    MbCurve3D* spine = new MbLine3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0));
    Held<MbBlendedEdge> e(new MbBlendedEdge('R', *s1, *s2, *spine, false, 0.5, r2));
    std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSideMark(), '+');
    EXPECT_EQ(f->GetSign1(), '-');
    EXPECT_EQ(f->GetSign2(), r2 > 0 ? '-' : '+');
    // A plane's direction is constant, with a zero derivative, at any working distance.
    MbVector3D d1, d1d, d2, d2d, tangent;
    ASSERT_TRUE(f->ContactNormals(0.3, &d1, &d1d, &d2, &d2d, tangent));
    EXPECT_EQ(d1, MbVector3D(0, 0, -1));
    EXPECT_EQ(d1d, MbVector3D());
    EXPECT_EQ(d2d, MbVector3D());
    EXPECT_FALSE(f->ContactNormals(0.3, nullptr, nullptr, nullptr, nullptr, tangent));
    // Two sections on a straight spine: pi.
    EXPECT_EQ(f->GetMaxAngle(0.0, 1.0), Math::PI);
  }
}

TEST(CommonFun, ExpandVectorOfParallelBasesIsLengthMax) {
  double x = 0.0, y = 0.0;
  PsBlendedEdgeFunCommon::ExpandVector(MbVector3D(1, 0, 0), MbVector3D(2, 0, 0), MbVector3D(0, 1, 0), x, y);
  EXPECT_EQ(x, Math3D::lengthMax);
  EXPECT_EQ(y, Math3D::lengthMax);
  PsBlendedEdgeFunCommon::ExpandVector(MbVector3D(1, 0, 0), MbVector3D(1, 1, 0), MbVector3D(3, 2, 0), x, y);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 2.0);
}

TEST(CommonFun, CoincidentDirectionsGiveAZeroWidthSection) {
  // Two copies of the floor under the ball: both contact directions are -Z.
  MbSurface* s1 = closed_form::MakeFloor();
  MbSurface* s2 = closed_form::MakeFloor();
  MbCurve3D* spine =
      new MbArc3D(MbCartPoint3D(0, 0, 0.5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), 2.0, 2.0);
  Held<MbBlendedEdge> e(new MbBlendedEdge('R', *s1, *s2, *spine, false, 0.5, 0.5));
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
  ASSERT_NE(f, nullptr);
  for (double t : {0.3, 1.7}) {
    BlendFunHeptaVector s;
    ASSERT_TRUE(f->ExactSection(t, s));
    MbVector3D tangent;
    e->GetSpine()->_FirstDer(t, tangent);
    EXPECT_EQ(s.angle, 0.0);
    EXPECT_NEAR(s.dirB.Length(), 1.0, 1e-12);
    EXPECT_NEAR(s.dirB * s.dirA, 0.0, 1e-12);
    EXPECT_NEAR(s.dirB * tangent, 0.0, 1e-12);
    EXPECT_TRUE(std::isfinite(s.angleDer));
  }
  // Zero angles everywhere: pi.
  EXPECT_EQ(f->GetMaxAngle(0.0, 2.0), Math::PI);
  EXPECT_TRUE(e->GetPoleUMin() || !e->IsUClosed());
}

TEST(CommonFun, ZeroWidthSectionOpensInTheFirstHalfAndClosesInTheSecond) {
  // The floor and a cylinder under it whose axis runs at 45 degrees to the spine: the ball on the
  // spine touches both at one point at t = 1 (origin -1) or t = 2 (origin -2) of [0, 3], where the
  // two contact directions are -Z, and the cylinder's turns across the spine.
  for (double origin : {-1.0, -2.0}) {
    MbSurface* floor = closed_form::MakeFloor();
    const MbVector3D d = MbVector3D(1, 1, 0) / std::sqrt(2.0);
    MbSurface* cyl = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(0, 0, -1), d, MbVector3D(0, 0, 1), false), 1.0, 4.0);
    MbCurve3D* spine = new TestStraight3D(MbCartPoint3D(origin, 0, kBall), MbVector3D(1, 0, 0), 0.0, 3.0);
    Held<MbBlendedEdge> e(new MbBlendedEdge('R', *floor, *cyl, *spine, false, kBall, kBall));
    std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(*e);
    ASSERT_NE(f, nullptr);
    BlendFunHeptaVector s;
    ASSERT_TRUE(f->ExactSection(-origin, s));
    EXPECT_EQ(s.angle, 0.0);
    EXPECT_NEAR(s.dirB * MbVector3D(1, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(s.dirB * s.dirA, 0.0, 1e-12);
    if (origin == -1.0)
      EXPECT_GT(s.angleDer, 0.0);
    else
      EXPECT_LT(s.angleDer, 0.0);
  }
}

TEST(CommonFun, APoleFailsTheContactNormals) {
  // The spine passes over the sphere's top at t = 1, where the sphere has no normal.
  MbSurface* plane = closed_form::MakeFloor();
  MbSurface* sphere = new MbSphereSurface(MbCartPoint3D(0, 0, kSphereZ), kSphereR);
  MbCurve3D* spine = new MbLine3D(MbCartPoint3D(-1, 0, kSphereZ + kSphereR + kBall), MbVector3D(1, 0, 0));
  Held<MbBlendedEdge> e(new MbBlendedEdge('R', *plane, *sphere, *spine, false, kBall, kBall));
  PsBlendedEdgeFunCommon f;
  f.Init(*e);
  MbVector3D d1, d1d, d2, d2d, tangent;
  EXPECT_FALSE(f.ContactNormals(1.0, nullptr, nullptr, &d2, &d2d, tangent));
  BlendFunHeptaVector s;
  s.angle = 7.0;
  EXPECT_FALSE(f.ExactSection(1.0, s));
  EXPECT_EQ(s.angle, 7.0);
  EXPECT_TRUE(f.ContactNormals(0.5, &d1, &d1d, &d2, &d2d, tangent));
}

TEST(CommonFun, BadSpineStepsEndTheWalk) {
  struct Case {
    double step;
    bool accepted;
    int nodes;
  };
  const Case cases[] = {{0.0, true, 100001},
                        {-1.0, true, 100001},
                        {std::nan(""), false, 0},
                        {HUGE_VAL, false, 0},
                        {0.25, true, 5}};
  for (const Case& c : cases) {
    MbSurface* s1 = new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, -0.5)));
    MbSurface* s2 = new MbPlane(MbPlacement3D(MbCartPoint3D(0, -0.5, 0), MbVector3D(0, 1, 0), false));
    MbCurve3D* spine = new BadStepStraight3D(c.step);
    Held<MbBlendedEdge> e(new MbBlendedEdge('R', *s1, *s2, *spine, false, 0.5, 0.5));
    PsBlendedEdgeFunCommon f;
    EXPECT_EQ(f.Init(*e), c.accepted) << c.step;
    if (c.accepted) {
      EXPECT_NEAR(f.NodeCount(), c.nodes, 1) << c.step;
    }
  }
}

TEST(CommonFun, CopiesTransformsAndTheExactSwitch) {
  Held<MbBlendedEdge> e(SphereEdge());
  e->CreateFun();
  const auto* f = dynamic_cast<const PsBlendedEdgeFunCommon*>(e->GetSectionFun());
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->SetExact(true));
  EXPECT_TRUE(f->SetExact(true));
  EXPECT_FALSE(f->SetExact(false));
  Held<MbBlendedEdge> copy(e->Duplicate());
  const auto* g = dynamic_cast<const PsBlendedEdgeFunCommon*>(copy->GetSectionFun());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->NodeCount(), f->NodeCount());
  const MbAxis3D axis(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
  copy->Rotate(axis, 0.7);
  for (double t : {0.2, 1.1, 2.3}) {
    Section s = Get(*f, t);
    s.a.Rotate(axis, 0.7);
    s.b.Rotate(axis, 0.7);
    EXPECT_LT(Gap(s, Get(*g, t)), 1e-12);
  }
  // A moved edge whose surfaces are its own gives, in exact mode, the sections of the moved
  // surfaces (the projectors were dropped).
  e->SetExact(true);
  const Section before = Get(*f, 1.234);
  Held<MbBlendedEdge> alone(SphereEdge());
  alone->CreateFun();
  ASSERT_NE(alone->GetSectionFun(), nullptr);
  alone->SetExact(true);
  Get(*alone->GetSectionFun(), 1.0);
  alone->Rotate(axis, 0.7);
  Section want = Get(*f, 1.234);
  want.a.Rotate(axis, 0.7);
  want.b.Rotate(axis, 0.7);
  EXPECT_LT(Gap(want, Get(*alone->GetSectionFun(), 1.234)), 1e-9);
  EXPECT_EQ(Gap(before, want) > 0.0, true);
}

// ---- chart spines ------------------------------------------------------------------------------

// The plane and the tilted cylinder of a closed-form edge, and the same edge on a chart spine: the
// intersection of the two surfaces offset by the radius (or of surfaces standing where those
// offsets stand, as planes or cylinders of their own), through points of the closed-form spine
// ellipse over [a0, a1]. A 'T' start ends at the point 0.3 before a0, its neighbour 0.15 before.
struct ChartShape {
  bool offsets = true;    // the chart's surfaces offset the edge's (else stand-ins of their own)
  bool swapChart = false; // the chart's first surface belongs to the edge's second
  bool invert = false;    // the chart runs against itself
  char startKind = 'S';   // 'H' with a closed chart
  double a0 = 0.3, a1 = 2.8;
  int count = 25;
};

struct ChartEdges {
  CylShape shape;
  std::unique_ptr<Held<MbBlendedEdge>> closed, chart;
  const MbChartIntersection* spine = nullptr;
};

MbCartPoint3D EllipsePoint(const MbBlendedEdge& closed, double a) {
  MbCartPoint3D p;
  closed.GetSpine()->_PointOn(a, p);
  return p;
}

ChartEdges MakeChartEdges(const ChartShape& c) {
  ChartEdges out;
  out.closed = std::make_unique<Held<MbBlendedEdge>>(closed_form::MakeCylEdge(out.shape));
  const MbBlendedEdge& e = **out.closed;
  MbSurface& floor = const_cast<MbSurface&>(*e.GetSurfaceOne());
  MbSurface& cyl = const_cast<MbSurface&>(*e.GetSurfaceTwo());
  const double r = out.shape.r;
  MbSurface* w1 = nullptr;
  MbSurface* w2 = nullptr;
  if (c.offsets) {
    w1 = new MbOffsetSurface(floor, r, true);
    w2 = new MbOffsetSurface(cyl, r, true);
  } else {
    w1 = new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, r)));
    w2 = new MbCylinderSurface(
        MbPlacement3D(MbCartPoint3D(0, 0, 0), out.shape.Axis(), MbVector3D(0, 1, 0), false), out.shape.R + r,
        10.0);
  }
  auto* chart = c.swapChart ? new MbChartIntersection(*w2, *w1) : new MbChartIntersection(*w1, *w2);
  std::vector<MbCartPoint3D> pts;
  for (int i = 0; i < c.count; ++i) pts.push_back(EllipsePoint(e, c.a0 + (c.a1 - c.a0) * i / (c.count - 1)));
  const MbCartPoint3D terminal[2] = {EllipsePoint(e, c.a0 - 0.3), EllipsePoint(e, c.a0 - 0.15)};
  const MbCartPoint3D single = pts.front(), last = pts.back();
  const int kind = c.startKind;
  const bool built =
      kind == 'T' ? chart->Init(pts.data(), c.count, 0.0, 0.0, 0.0, 1.0, terminal, 2, 'T', &last, 1, 'S')
                  : chart->Init(pts.data(), c.count, 0.0, 0.0, 0.0, 1.0, &single, 1, kind, &last, 1, kind);
  EXPECT_TRUE(built);
  if (c.invert) chart->Inverse();
  out.spine = chart;
  out.chart = std::make_unique<Held<MbBlendedEdge>>(new MbBlendedEdge('R', floor, cyl, *chart, false, r, r));
  return out;
}

// The ellipse parameter of a point of the closed-form spine.
double EllipseParameter(const CylShape& s, const MbCartPoint3D& p) {
  const double major = (s.R + s.r) / std::cos(s.theta), minor = s.R + s.r;
  return std::atan2(p.y / minor, (p.x - s.r * std::tan(s.theta)) / major);
}

// How far the ball's contacts at the section of t miss the two surfaces and their normals.
double ContactMiss(const ChartEdges& c, const PsBlendedEdgeFun& f, double t) {
  MbCartPoint3D centre;
  c.spine->_PointOn(t, centre);
  const Section s = Get(f, t);
  const double r = c.shape.r;
  const MbVector3D toCyl = s.a * std::cos(s.angle) + s.b * std::sin(s.angle);
  const MbCartPoint3D p1 = centre + s.a * r, p2 = centre + toCyl * r;
  // The cylinder's normal at p2: across its axis.
  const MbVector3D w = p2 - MbCartPoint3D(0, 0, 0), d = c.shape.Axis();
  MbVector3D radial = w - d * (w * d);
  radial /= radial.Length();
  return std::max({std::fabs(p1.z), std::fabs(closed_form::CylGap(c.shape, p2)),
                   (s.a | MbVector3D(0, 0, 1)).Length(), (toCyl | radial).Length()});
}

TEST(CommonFunChart, ContactsLieOnBothSurfacesAtTheDistance) {
  for (bool offsets : {true, false}) {
    for (bool swapChart : {false, true}) {
      SCOPED_TRACE(testing::Message() << "offsets " << offsets << " swapped " << swapChart);
      ChartShape cs;
      cs.offsets = offsets;
      cs.swapChart = swapChart;
      const ChartEdges c = MakeChartEdges(cs);
      std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(**c.chart);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->GetSideMark(), swapChart ? '-' : '+');
      EXPECT_EQ(f->GetSign1(), '-');
      EXPECT_EQ(f->GetSign2(), '-');
      EXPECT_GE(f->NodeCount(), cs.count);
      const MbBlendedEdge& e = **c.chart;
      f->SetExact(true);
      EXPECT_TRUE(c.spine->GetExact()); // passed on to the chart
      double worst = 0.0, worstClosed = 0.0;
      for (int i = 0; i <= 200; ++i) {
        const double t = e.GetUMin() + (e.GetUMax() - e.GetUMin()) * i / 200.0;
        worst = std::max(worst, ContactMiss(c, *f, t));
        MbCartPoint3D centre;
        c.spine->_PointOn(t, centre);
        worstClosed =
            std::max(worstClosed,
                     Gap(Get(*(*c.closed)->GetSectionFun(), EllipseParameter(c.shape, centre)), Get(*f, t)));
      }
      EXPECT_LT(worst, 1e-8);
      EXPECT_LT(worstClosed, 1e-8);
      f->SetExact(false);
    }
  }
}

TEST(CommonFunChart, AClosedChartEndsOnItsFirstSection) {
  ChartShape cs;
  cs.startKind = 'H';
  cs.a0 = 0.0;
  cs.a1 = 2 * Math::PI;
  cs.count = 40;
  const ChartEdges c = MakeChartEdges(cs);
  ASSERT_TRUE(c.spine->IsClosed());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(**c.chart);
  ASSERT_NE(f, nullptr);
  const BlendFunHeptaVector& first = f->NodeAt(0);
  const BlendFunHeptaVector& last = f->NodeAt(f->NodeCount() - 1);
  const MbChart& chart = *c.spine->GetChart();
  EXPECT_EQ(last.parameter, chart.Ordered(chart.orderLast).parameter);
  EXPECT_EQ(last.dirA, first.dirA);
  EXPECT_EQ(last.dirB, first.dirB);
  EXPECT_EQ(last.angle, first.angle);
  const MbBlendedEdge& e = **c.chart;
  f->SetExact(true);
  double worst = 0.0;
  for (int i = 0; i <= 100; ++i)
    worst = std::max(worst, ContactMiss(c, *f, e.GetUMin() + (e.GetUMax() - e.GetUMin()) * i / 100.0));
  EXPECT_LT(worst, 1e-8);
  f->SetExact(false);
}

TEST(CommonFunChart, DerivativesMatchDifferences) {
  const ChartEdges c = MakeChartEdges(ChartShape());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(**c.chart);
  ASSERT_NE(f, nullptr);
  const MbBlendedEdge& e = **c.chart;
  const double h = 1e-4;
  for (bool exact : {false, true}) {
    SCOPED_TRACE(exact);
    f->SetExact(exact);
    for (int i = 1; i < 20; ++i) {
      const double t = e.GetUMin() + (e.GetUMax() - e.GetUMin()) * (i + 0.37) / 21.0;
      const Section lo = Get(*f, t - h), hi = Get(*f, t + h);
      Section d;
      f->FirstDer(t, &d.a, &d.b, &d.angle);
      EXPECT_NEAR((hi.angle - lo.angle) / (2 * h), d.angle, 1e-5) << t;
      EXPECT_LT(((hi.a - lo.a) / (2 * h) - d.a).Length(), 1e-5) << t;
      EXPECT_LT(((hi.b - lo.b) / (2 * h) - d.b).Length(), 1e-5) << t;
    }
  }
  f->SetExact(false);
}

TEST(CommonFunChart, ATerminalStartClosesAtAPole) {
  ChartShape cs;
  cs.startKind = 'T';
  const ChartEdges c = MakeChartEdges(cs);
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(**c.chart);
  ASSERT_NE(f, nullptr);
  const MbBlendedEdge& e = **c.chart;
  EXPECT_TRUE(e.GetPoleUMin());
  EXPECT_FALSE(e.GetPoleUMax());
  const MbLimit& start = *c.spine->GetStartLimit();
  ASSERT_EQ(start.nodes.Count(), 2u);
  EXPECT_EQ(f->NodeAt(0).parameter, start.nodes[0].parameter);
  EXPECT_EQ(f->NodeAt(0).angle, 0.0);
  EXPECT_EQ(f->NodeAt(1).parameter, start.nodes[1].parameter);
  EXPECT_GT(f->NodeAt(1).angle, 0.1);
  for (int i = 1; i < f->NodeCount(); ++i) EXPECT_LT(f->NodeAt(i - 1).parameter, f->NodeAt(i).parameter);
  // No exact request in the first bracket: the pole's (r = -1).
  f->SetExact(true);
  const double inside = 0.5 * (f->NodeAt(0).parameter + f->NodeAt(1).parameter);
  Get(*f, inside);
  EXPECT_NE(f->GetCurrent().parameter, inside);
  f->SetExact(false);
}

TEST(CommonFunChart, AChartRunningAgainstItselfIsTurnedAndTheEdgeWithIt) {
  ChartShape cs;
  cs.invert = true;
  const ChartEdges c = MakeChartEdges(cs);
  ASSERT_EQ(c.spine->GetSense(), '-');
  EXPECT_FALSE((*c.chart)->IsSense());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(**c.chart);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c.spine->GetSense(), '+');
  EXPECT_TRUE((*c.chart)->IsSense());
}

TEST(CommonFunChart, ExactRequestsExactFormAndTheSwitch) {
  const ChartEdges c = MakeChartEdges(ChartShape());
  std::unique_ptr<PsBlendedEdgeFunCommon> f = Common(**c.chart);
  ASSERT_NE(f, nullptr);
  const MbBlendedEdge& e = **c.chart;
  // The tolerance of exact requests is Math3D::absEpsilon in the chart's parameter.
  const double r = Math3D::absEpsilon * c.spine->GetChart()->paramScale;
  f->SetExact(true);
  const double node = f->NodeAt(2).parameter;
  Get(*f, node + 0.5 * r);
  EXPECT_NE(f->GetCurrent().parameter, node + 0.5 * r);
  Get(*f, node + 2 * r);
  EXPECT_EQ(f->GetCurrent().parameter, node + 2 * r);
  // An unchanged switch is not passed on.
  c.spine->SetExact(false);
  EXPECT_TRUE(f->SetExact(true));
  EXPECT_FALSE(c.spine->GetExact());
  EXPECT_FALSE(f->SetExact(false));
  // Refinement: afterwards the interpolation agrees with the exact sections within pi 1e-6.
  const int before = f->NodeCount();
  f->ExactForm(e.GetUMin(), e.GetUMax());
  EXPECT_FALSE(f->IsExact());
  EXPECT_GE(f->NodeCount(), before);
  EXPECT_EQ(f->NodeCapacity(), static_cast<size_t>(f->NodeCount()));
  for (int i = 1; i < f->NodeCount(); ++i) EXPECT_LT(f->NodeAt(i - 1).parameter, f->NodeAt(i).parameter);
  EXPECT_LT(WorstInterpolation(*f, e), Math::PI * Math3D::approxEpsilon);
}

} // namespace

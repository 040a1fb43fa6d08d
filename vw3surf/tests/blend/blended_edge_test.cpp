// The blended edge over a closed-form section solver: points against the closed form, every
// derivative and normal against central differences inside and beyond the range, the domain and
// its limits, the parameter checks and the continuation, copies, transformations and the solver
// selection.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace {

using blend_test::Held;
using blend_test::MakeEdge;
using testkit::TestBlendFun;
using testkit::TestBlendFunScope;

constexpr double kH = 1e-5;
constexpr double kRel = 1e-6;

MbCartPoint3D PointAt(const MbBlendedEdge& e, double u, double v) {
  MbCartPoint3D p;
  e.PointOn(u, v, p);
  return p;
}

// Coordinates within tol relative to max(1, |exact|).
void ExpectNear(const MbVector3D& exact, const MbVector3D& other, const std::string& what) {
  const double bound = kRel * std::max(1.0, exact.Length());
  EXPECT_NEAR(exact.x, other.x, bound) << what;
  EXPECT_NEAR(exact.y, other.y, bound) << what;
  EXPECT_NEAR(exact.z, other.z, bound) << what;
}

// N or one of its derivatives at (u, v), lastT set by the extending check (v is not clamped).
MbVector3D NormAt(const MbBlendedEdge& e, int which, double u, double v) {
  double du = 0.0;
  e.CheckParamExtended(u, v, du);
  MbVector3D n;
  switch (which) {
  case 0:
    e.Norm(v, n);
    break;
  case 1:
    e.NormU(v, n);
    break;
  case 2:
    e.NormV(v, n);
    break;
  case 3:
    e.NormUU(v, n);
    break;
  case 4:
    e.NormVV(v, n);
    break;
  case 5:
    e.NormUV(v, n);
    break;
  case 6:
    e.NormUUU(v, n);
    break;
  case 7:
    e.NormUUV(v, n);
    break;
  case 8:
    e.NormUVV(v, n);
    break;
  case 9:
    e.NormVVV(v, n);
    break;
  default:
    e.NormUVVV(v, n);
    break;
  }
  return n;
}

enum { nN, nU, nV, nUU, nVV, nUV, nUUU, nUUV, nUVV, nVVV, nUVVV };

struct NormRelation {
  int k, of;
  bool byU;
  const char* name;
};

const NormRelation kNormRelations[] = {
    {nU, nN, true, "Nu"},           {nV, nN, false, "Nv"},           {nUU, nU, true, "Nuu"},
    {nVV, nV, false, "Nvv"},        {nUV, nV, true, "Nuv/u"},        {nUV, nU, false, "Nuv/v"},
    {nUUU, nUU, true, "Nuuu"},      {nUUV, nUU, false, "Nuuv/v"},    {nUUV, nUV, true, "Nuuv/u"},
    {nUVV, nUV, false, "Nuvv/v"},   {nUVV, nVV, true, "Nuvv/u"},     {nVVV, nVV, false, "Nvvv"},
    {nUVVV, nVVV, true, "Nuvvv/u"}, {nUVVV, nUVV, false, "Nuvvv/v"},
};

class BlendedEdgeTest : public ::testing::Test {
protected:
  TestBlendFunScope scope;
};

} // namespace

TEST_F(BlendedEdgeTest, PointsFollowTheSectionModel) {
  const TestBlendFun::Shape shape;
  for (bool closed : {false, true}) {
    Held<MbBlendedEdge> e(MakeEdge(closed));
    ASSERT_NE(e->GetSectionFun(), nullptr);
    for (double u : {0.0, 0.3, 1.1, 2.5})
      for (double v : {0.0, 0.25, 0.5, 1.0})
        testkit::ExpectPoint(PointAt(*e, u, v), blend_test::ClosedFormPoint(*e, shape, u, v), 1e-14);
    // The arc ends: a at v = 0, the second contact direction at v = 1, |r1| from the spine.
    MbCartPoint3D c;
    e->GetSpine()->_PointOn(1.0, c);
    EXPECT_NEAR(PointAt(*e, 1.0, 0.3).DistanceToPoint(c), blend_test::kRadius, 1e-14);
  }
}

TEST_F(BlendedEdgeTest, NormDerivativesAgreeWithCentralDifferences) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  // Inside, on the continued arc (v beyond [0, 1] within [-2, 2]) and at parameters past the range
  // (the section is that of the end there).
  const double points[][2] = {{0.4, 0.3}, {1.7, 0.8}, {2.2, -1.4}, {0.9, 1.9}};
  for (const auto& p : points) {
    for (const NormRelation& r : kNormRelations) {
      const double du = r.byU ? kH : 0.0, dv = r.byU ? 0.0 : kH;
      const MbVector3D fd =
          (NormAt(*e, r.of, p[0] + du, p[1] + dv) - NormAt(*e, r.of, p[0] - du, p[1] - dv)) / (2.0 * kH);
      ExpectNear(NormAt(*e, r.k, p[0], p[1]), fd, std::string(r.name) + " at " + std::to_string(p[0]));
    }
    EXPECT_NEAR(NormAt(*e, nN, p[0], p[1]).Length(), 1.0, 1e-15);
  }
}

TEST_F(BlendedEdgeTest, DerivativesAgreeWithCentralDifferences) {
  for (bool closed : {false, true}) {
    Held<MbBlendedEdge> e(MakeEdge(closed));
    SCOPED_TRACE(closed ? "closed" : "open");
    // Correcting forms inside the rectangle.
    for (double u : {0.3, 1.2, 2.1})
      for (double v : {0.2, 0.5, 0.9}) testkit::ExpectCorrectingDerivatives(*e, u, v, kRel, kH);
    // Extending forms: inside, on the continued arc, and (open) beyond both ends of u.
    const double points[][2] = {{0.6, 0.4}, {1.3, 1.6},  {2.0, -1.2}, {2.6, 0.5},
                                {3.1, 1.4}, {-0.2, 0.7}, {-0.6, -0.5}};
    for (const auto& p : points)
      testkit::ExpectExtendingDerivatives(*e, p[0], p[1], kRel, kH, testkit::Continuation::Analytic);
  }
}

TEST_F(BlendedEdgeTest, NormalsAreTheSectionDirectionInsideAndTheSurfaceNormalBeyond) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  auto normal = [&](double u, double v) {
    MbVector3D n;
    e->_Normal(u, v, n);
    return n;
  };
  for (const auto& p : std::initializer_list<std::pair<double, double>>{{0.5, 0.3}, {2.0, 0.9}, {1.0, 1.5}}) {
    double u = p.first, v = p.second;
    MbVector3D n, nu, nv;
    e->_Normal(u, v, n);
    ExpectNear(NormAt(*e, nN, u, v), n, "_Normal inside");
    e->_NormalU(u, v, nu);
    e->_NormalV(u, v, nv);
    ExpectNear(nu, NormAt(*e, nU, u, v), "_NormalU inside");
    ExpectNear(nv, NormAt(*e, nV, u, v), "_NormalV inside");
    if (v <= 1.0) {
      double a = u, b = v;
      e->Normal(a, b, n);
      ExpectNear(NormAt(*e, nN, u, v), n, "Normal");
      a = u, b = v;
      e->NormalU(a, b, nu);
      ExpectNear((normal(u + kH, v) - normal(u - kH, v)) / (2 * kH), nu, "NormalU");
      a = u, b = v;
      e->NormalV(a, b, nv);
      ExpectNear((normal(u, v + kH) - normal(u, v - kH)) / (2 * kH), nv, "NormalV");
    }
  }
  // Beyond the range: the unit cross product of the continuation's derivatives and its
  // derivatives.
  for (const auto& p :
       std::initializer_list<std::pair<double, double>>{{2.8, 0.3}, {3.3, 0.7}, {-0.4, 0.5}}) {
    const double u = p.first, v = p.second;
    MbVector3D du, dv, n, nu, nv;
    e->_DeriveU(u, v, du);
    e->_DeriveV(u, v, dv);
    n = normal(u, v);
    ExpectNear((du | dv).Normalize(), n, "_Normal beyond");
    e->_NormalU(u, v, nu);
    e->_NormalV(u, v, nv);
    ExpectNear((normal(u + kH, v) - normal(u - kH, v)) / (2 * kH), nu, "_NormalU beyond");
    ExpectNear((normal(u, v + kH) - normal(u, v - kH)) / (2 * kH), nv, "_NormalV beyond");
  }
}

TEST_F(BlendedEdgeTest, ParameterChecksClampContinueAndReduce) {
  const TestBlendFun::Shape shape;
  Held<MbBlendedEdge> e(MakeEdge(false));
  // PointOn clamps v: 1.5 gives the second contact point, and the corrected v comes back.
  double u = 1.0, v = 1.5;
  MbCartPoint3D p;
  e->PointOn(u, v, p);
  EXPECT_EQ(v, 1.0);
  testkit::ExpectPoint(p, blend_test::ClosedFormPoint(*e, shape, 1.0, 1.0), 1e-14);
  // _PointOn continues the arc to 1.5 phi.
  e->_PointOn(1.0, 1.5, p);
  testkit::ExpectPoint(p, blend_test::ClosedFormPoint(*e, shape, 1.0, 1.5), 1e-14);
  // v = 7 with phi = 1 is reduced by one full turn.
  {
    TestBlendFun::Shape one;
    one.k = 0.0;
    TestBlendFunScope flat(one);
    Held<MbBlendedEdge> f(MakeEdge(false));
    double a = 0.7, b = 7.0, du = 0.0;
    EXPECT_FALSE(f->CheckParamExtended(a, b, du));
    EXPECT_NEAR(b, 7.0 - Math::PI2, 1e-15);
    f->_PointOn(0.7, 7.0, p);
    testkit::ExpectPoint(p, blend_test::ClosedFormPoint(*f, one, 0.7, 7.0), 1e-13);
    testkit::ExpectPoint(p, blend_test::ClosedFormPoint(*f, one, 0.7, 7.0 - Math::PI2), 1e-13);
  }
  // umax + 0.1 continues linearly along the u-derivative at umax; Puu is zero there.
  const double umax = e->GetUMax();
  EXPECT_EQ(umax, blend_test::kArcAngle);
  MbVector3D pu, puu;
  double a = umax, b = 0.4;
  e->DeriveU(a, b, pu);
  e->_PointOn(umax + 0.1, 0.4, p);
  const MbCartPoint3D end = PointAt(*e, umax, 0.4);
  testkit::ExpectPoint(p, MbCartPoint3D(end.x + 0.1 * pu.x, end.y + 0.1 * pu.y, end.z + 0.1 * pu.z), 1e-14);
  e->_DeriveUU(umax + 0.1, 0.4, puu);
  testkit::ExpectVector(puu, 0, 0, 0, 0.0);
  double du = 0.0;
  a = umax + 0.1, b = 0.4;
  EXPECT_TRUE(e->CheckParamExtended(a, b, du));
  EXPECT_NEAR(du, 0.1, 1e-15);
  // Held at a pole: the pole flag at the maximum stops the continuation.
  e->SetPoleUMax();
  EXPECT_TRUE(e->GetPoleUMax());
  EXPECT_FALSE(e->GetPoleUMin());
  e->_PointOn(umax + 0.1, 0.4, p);
  testkit::ExpectPoint(p, end, 1e-14);
  e->_DeriveUU(umax + 0.1, 0.4, puu);
  EXPECT_GT(puu.Length(), 0.0);
  // CorrectU and CheckParam clamp an open u.
  a = -1.0, b = -0.5;
  e->CheckParam(a, b);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  a = 9.0;
  e->CorrectU(a);
  EXPECT_EQ(a, umax);
}

TEST_F(BlendedEdgeTest, ClosedEdgeWrapsByThePeriod) {
  Held<MbBlendedEdge> e(MakeEdge(true));
  ASSERT_TRUE(e->IsUClosed());
  const double umin = e->GetUMin(), umax = e->GetUMax(), period = umax - umin;
  EXPECT_NEAR(period, Math::PI2, 1e-15);
  testkit::ExpectPoint(PointAt(*e, umax + period / 4, 0.3), PointAt(*e, umin + period / 4, 0.3), 1e-13);
  testkit::ExpectPoint(PointAt(*e, umin - period / 4, 0.3), PointAt(*e, umin + 3 * period / 4, 0.3), 1e-13);
  double u = umax + period / 4, v = 0.3, du = 0.0;
  EXPECT_FALSE(e->CheckParamExtended(u, v, du)); // a closed edge never extends
  EXPECT_EQ(du, 0.0);
  MbCartPoint3D p;
  e->_PointOn(umax + period / 4, 0.3, p);
  testkit::ExpectPoint(p, PointAt(*e, umin + period / 4, 0.3), 1e-13);
}

TEST_F(BlendedEdgeTest, EdgeWithoutSolverIsItsSpine) {
  // The constructor makes no solver.
  Held<MbBlendedEdge> e(MakeEdge(false, false));
  EXPECT_EQ(e->GetSectionFun(), nullptr);
  EXPECT_TRUE(e->IsExact());
  EXPECT_TRUE(e->SetExact(false));
  for (double u : {0.2, 1.4}) {
    MbCartPoint3D c;
    e->GetSpine()->_PointOn(u, c);
    testkit::ExpectPoint(PointAt(*e, u, 0.6), c, 0.0);
    double a = u, b = 0.6;
    MbVector3D d, n, cd;
    e->DeriveV(a, b, d);
    testkit::ExpectVector(d, 0, 0, 0, 0.0);
    e->Normal(a, b, n);
    testkit::ExpectVector(n, 0, 0, 0, 0.0);
    e->DeriveU(a, b, d);
    e->GetSpine()->_FirstDer(u, cd);
    testkit::ExpectVector(d, cd, 0.0);
    e->_Normal(u + 5.0, b, n);
    testkit::ExpectVector(n, 0, 0, 0, 0.0);
  }
  MbVector3D a, b;
  double angle = 1.0;
  e->GetFun(0.5, a, b, angle);
  EXPECT_EQ(angle, 0.0);
  testkit::ExpectVector(a, 0, 0, 0, 0.0);
}

TEST(BlendedEdgeCreateFun, AnswersFailureWhereNoSolverAccepts) {
  // A cylinder collapsed onto its axis has no normal anywhere: no candidate of the library accepts
  // the edge, which keeps no solver and evaluates as its spine.
  MbSurface* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0));
  MbSurface* collapsed = new MbCylinderSurface(MbPlacement3D(), 0.0, 5.0);
  Held<MbBlendedEdge> e(
      new MbBlendedEdge('R', *plane, *collapsed, *blend_test::MakeSpine(false), false, 0.5, 0.5));
  EXPECT_FALSE(e->CreateFun());
  EXPECT_EQ(e->GetSectionFun(), nullptr);
  // |r1| <= absEpsilon needs no solver: true, none made.
  TestBlendFunScope scope;
  Held<MbBlendedEdge> thin(MakeEdge(false, true, 0.5 * Math3D::absEpsilon));
  EXPECT_TRUE(thin->CreateFun());
  EXPECT_EQ(thin->GetSectionFun(), nullptr);
  // The test candidate accepts; a second call keeps the solver.
  EXPECT_TRUE(e->CreateFun());
  const PsBlendedEdgeFun* fun = e->GetSectionFun();
  ASSERT_NE(fun, nullptr);
  EXPECT_TRUE(e->CreateFun());
  EXPECT_EQ(e->GetSectionFun(), fun);
}

TEST_F(BlendedEdgeTest, FlagsFollowTypeAndSense) {
  struct Case {
    char type;
    bool sense;
    unsigned char flags;
  };
  const Case cases[] = {{'R', false, 0x04}, {'E', true, 0x0A}, {'X', true, 0x02}, {'E', false, 0x08}};
  for (const Case& c : cases) {
    Held<MbBlendedEdge> e(MakeEdge(false, false, 0.5, c.sense, c.type));
    EXPECT_EQ(e->GetFlags(), c.flags) << c.type;
    EXPECT_EQ(e->IsR(), c.type == 'R');
    EXPECT_EQ(e->IsE(), c.type == 'E');
    EXPECT_EQ(e->IsSense(), c.sense);
    e->InverseU();
    EXPECT_EQ(e->IsSense(), !c.sense);
    e->SetPoleUMin();
    e->SetPoleUMax();
    EXPECT_EQ(e->GetFlags(), (c.flags ^ 0x02) | 0x60);
    EXPECT_FALSE(e->GetPoleVMin());
    EXPECT_FALSE(e->GetPoleVMax());
    EXPECT_EQ(e->IsA(), 88);
  }
}

namespace {

MbLimit* LimitAt(char kind, double t, const MbCartPoint3D& p = MbCartPoint3D()) {
  MbLimit* l = new MbLimit(kind);
  MbHeptaVector n;
  n.point = p;
  n.parameter = t;
  l->nodes.Add(n);
  return l;
}

} // namespace

TEST_F(BlendedEdgeTest, DomainFollowsTheLimits) {
  struct Case {
    const char* name;
    bool closedSpine;
    double start; // < -100: no start limit
    double end;   // < -100: no end limit; > 100: the start limit shared
    double umin, umax;
    bool closed;
  };
  const double pi2 = Math::PI2;
  const Case cases[] = {
      {"none, open", false, -999, -999, 0.0, blend_test::kArcAngle, false},
      {"none, closed", true, -999, -999, 0.0, pi2, true},
      {"both, closed spine", true, 0.5, 2.0, 0.5, 2.0, false},
      {"shared, closed spine", true, 0.5, 999, 0.5, pi2 + 0.5, true},
      {"shared, open spine", false, 0.5, 999, 0.5, blend_test::kArcAngle, false},
      {"start only", true, 0.5, -999, 0.5, pi2, false},
      {"end only", false, -999, 2.0, 0.0, 2.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held<MbBlendedEdge> e(MakeEdge(c.closedSpine));
    if (c.start > -100) e->SetStartLimit(LimitAt('T', c.start));
    if (c.end > 100)
      e->SetEndLimit(const_cast<MbLimit*>(e->GetStartLimit()));
    else if (c.end > -100)
      e->SetEndLimit(LimitAt('T', c.end));
    EXPECT_NEAR(e->GetUMin(), c.umin, 1e-15);
    EXPECT_NEAR(e->GetUMax(), c.umax, 1e-15);
    EXPECT_EQ(e->IsUClosed(), c.closed);
    // The copy agrees, a shared limit shared again.
    Held<MbBlendedEdge> copy(e->Duplicate());
    EXPECT_EQ(copy->GetUMin(), e->GetUMin());
    EXPECT_EQ(copy->GetUMax(), e->GetUMax());
    EXPECT_EQ(copy->IsUClosed(), e->IsUClosed());
    EXPECT_EQ(copy->GetStartLimit() == copy->GetEndLimit(), e->GetStartLimit() == e->GetEndLimit());
    if (e->GetStartLimit() != nullptr) {
      EXPECT_NE(copy->GetStartLimit(), e->GetStartLimit());
    }
  }
  // A limit without nodes counts as none.
  Held<MbBlendedEdge> e(MakeEdge(false));
  e->SetEndLimit(new MbLimit('T'));
  EXPECT_EQ(e->GetUMax(), blend_test::kArcAngle);
}

TEST_F(BlendedEdgeTest, CopyDuplicatesTheSolverAndKeepsEverything) {
  Held<MbBlendedEdge> e(MakeEdge(false, true, 0.7, true, 'E'));
  e->ExactForm(0.5, 1.5);
  Held<MbBlendedEdge> c(e->Duplicate());
  EXPECT_EQ(c->GetFlags(), e->GetFlags());
  EXPECT_EQ(c->GetRadiusOne(), 0.7);
  EXPECT_EQ(c->GetRadiusTwo(), -0.7);
  EXPECT_EQ(c->GetExactUMin(), 0.5);
  EXPECT_EQ(c->GetExactUMax(), 1.5);
  EXPECT_EQ(c->GetSpine(), e->GetSpine());
  EXPECT_EQ(e->GetSpine()->GetUseCount(), 2);
  ASSERT_NE(c->GetSectionFun(), nullptr);
  EXPECT_NE(c->GetSectionFun(), e->GetSectionFun());
  EXPECT_EQ(static_cast<const TestBlendFun*>(c->GetSectionFun())->owner, c.get());
  EXPECT_TRUE(c->IsSame(*e));
  testkit::ExpectPoint(PointAt(*c, 1.2, 0.4), PointAt(*e, 1.2, 0.4), 0.0);
}

TEST_F(BlendedEdgeTest, SetEqualTakesTheReferencesAndKeepsRadiiFlagsAndLimits) {
  const TestBlendFun::Shape shape;
  Held<MbBlendedEdge> e(MakeEdge(false, true, 0.5, false, 'R'));
  Held<MbBlendedEdge> other(MakeEdge(true, false, 2.0, true, 'E'));
  e->SetStartLimit(LimitAt('T', 0.25));
  e->ExactForm(0.5, 1.0);
  Held<MbPlane> plane(new MbPlane());
  EXPECT_FALSE(e->SetEqual(*plane));
  EXPECT_TRUE(e->SetEqual(*other));
  EXPECT_EQ(e->GetSpine(), other->GetSpine());
  EXPECT_EQ(e->GetSurfaceOne(), other->GetSurfaceOne());
  EXPECT_EQ(other->GetSpine()->GetUseCount(), 2);
  EXPECT_EQ(e->GetRadiusOne(), 0.5);
  EXPECT_EQ(e->GetFlags(), 0x04);
  EXPECT_EQ(e->GetUMin(), 0.25);
  EXPECT_EQ(e->GetExactUMin(), 0.5);
  ASSERT_NE(e->GetSectionFun(), nullptr);
  // The new spine with the old radius.
  testkit::ExpectPoint(PointAt(*e, 4.0, 0.3), blend_test::ClosedFormPoint(*e, shape, 4.0, 0.3), 1e-14);
}

TEST_F(BlendedEdgeTest, TransformationsReachTheSolverAndSpareSharedReferences) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  e->SetStartLimit(LimitAt('T', 0.2, MbCartPoint3D(1, 1, 1)));
  e->SetEndLimit(const_cast<MbLimit*>(e->GetStartLimit()));
  const TestBlendFun& fun = *static_cast<const TestBlendFun*>(e->GetSectionFun());
  Held<MbCurve3D> spine(const_cast<MbCurve3D*>(e->GetSpine())); // shared now: count 2
  MbCartPoint3D s0;
  spine->_PointOn(0.5, s0);
  MbCartPoint3D f0;
  e->GetSurfaceOne()->_PointOn(0.3, 0.4, f0);
  const MbVector3D shift(1.0, -2.0, 0.5);
  // Move reaches the solver: its stored point is translated.
  const MbCartPoint3D anchor = fun.anchor;
  e->Move(shift);
  EXPECT_EQ(fun.moves, 1);
  testkit::ExpectPoint(fun.anchor, MbCartPoint3D(anchor.x + 1.0, anchor.y - 2.0, anchor.z + 0.5), 1e-15);
  MbCartPoint3D s1, f1;
  spine->_PointOn(0.5, s1);
  testkit::ExpectPoint(s1, s0, 0.0); // shared: left to its other holder
  e->GetSurfaceOne()->_PointOn(0.3, 0.4, f1);
  testkit::ExpectPoint(f1, MbCartPoint3D(f0.x + 1.0, f0.y - 2.0, f0.z + 0.5), 1e-15);
  // The shared limit moved once.
  testkit::ExpectPoint(e->GetStartLimit()->nodes[0].point, MbCartPoint3D(2.0, -1.0, 1.5), 1e-15);
  MbMatrix3D m;
  m.Move(shift);
  e->Transform(m);
  EXPECT_EQ(fun.transforms, 1);
  e->Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), 0.5);
  EXPECT_EQ(fun.rotations, 1);
  spine->_PointOn(0.5, s1);
  testkit::ExpectPoint(s1, s0, 0.0);
  // Scale refuses.
  double ru = 1.0, rv = 1.0;
  EXPECT_FALSE(e->Scale(2.0, 2.0, 2.0, ru, rv));
  EXPECT_EQ(e->GetRadiusOne(), blend_test::kRadius);
}

TEST_F(BlendedEdgeTest, ExactFormGathersTheRangesItIsGiven) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  const TestBlendFun& fun = *static_cast<const TestBlendFun*>(e->GetSectionFun());
  e->ExactForm(-Math3D::determinantMax, 1.0);
  e->ExactForm(1.0, 0.5);
  EXPECT_EQ(fun.exactForms, 0);
  EXPECT_EQ(e->GetExactUMin(), -Math3D::determinantMax);
  e->ExactForm(0.5, 1.0);
  e->ExactForm(1.5, 9.0); // corrected to the range: [1.5, umax]
  EXPECT_EQ(fun.exactForms, 2);
  EXPECT_EQ(fun.exactT1, 1.5);
  EXPECT_EQ(fun.exactT2, blend_test::kArcAngle);
  EXPECT_EQ(e->GetExactUMin(), 0.5);
  EXPECT_EQ(e->GetExactUMax(), blend_test::kArcAngle);
  // Closed: a range that wraps past the seam gains a period.
  Held<MbBlendedEdge> c(MakeEdge(true));
  c->ExactForm(5.0, 7.0);
  EXPECT_NEAR(c->GetExactUMin(), 5.0, 1e-15);
  EXPECT_NEAR(c->GetExactUMax(), 7.0, 1e-14);
  // Without a solver nothing happens.
  Held<MbBlendedEdge> bare(MakeEdge(false, false));
  bare->ExactForm(0.5, 1.0);
  EXPECT_EQ(bare->GetExactUMin(), -Math3D::determinantMax);
}

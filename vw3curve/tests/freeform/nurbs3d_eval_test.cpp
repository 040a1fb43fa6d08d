// The NURBS curve's evaluation: known values of the helix test curve, derivatives against finite
// differences and against the stateless evaluation, the 2D twin, parameter correction, the caches and
// their resets, no allocation, the basis functions.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "core/nurbs/evaluation.h"
#include "core/nurbs/knot_vector.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

namespace {
// Coordinates of a point or a vector within eps.
void ExpectNear(const MbCartPoint3D& p, double x, double y, double z, double eps = 1e-12) {
  testkit::ExpectPoint(p, x, y, z, eps);
}
void ExpectNear(const MbVector3D& v, double x, double y, double z, double eps = 1e-12) {
  testkit::ExpectVector(v, x, y, z, eps);
}
} // namespace

// Allocation count: the evaluation tests check that evaluating allocates nothing.
// The replacements below pair malloc with free; the compiler only sees new paired with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_countNews{false};
std::atomic<long> g_news{0};
} // namespace

namespace {
void* CountedAlloc(size_t n) noexcept {
  if (g_countNews.load(std::memory_order_relaxed)) g_news.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
} // namespace

// Every form the program may call, so that all of them allocate and free alike.
void* operator new(size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace nurbs3d_test;

namespace {

// The rational quadratic quarter circle of radius 2 in the plane z = 1.
Curve QuarterArc() {
  const double h = std::sqrt(0.5);
  return Make(3, false, Points({MbCartPoint3D(2, 0, 1), MbCartPoint3D(2, 2, 1), MbCartPoint3D(0, 2, 1)}),
              {1, h, 1}, {0, 0, 0, 1, 1, 1});
}

// Derivative k of the curve by central differences of derivative k - 1.
MbVector3D Difference(const MbNurbs3D& c, int k, double t, double h) {
  auto der = [&](int j, double s) {
    MbVector3D v;
    if (j == 0)
      v = At(c, s);
    else
      c.GetDerive(s, j, v);
    return v;
  };
  return (der(k - 1, t + h) - der(k - 1, t - h)) / (2.0 * h);
}

void ExpectDerivativesMatchDifferences(const MbNurbs3D& c, double t, double tol) {
  for (int k = 1; k <= 3; ++k) {
    double s = t;
    MbVector3D v;
    if (k == 1) c.FirstDer(s, v);
    if (k == 2) c.SecondDer(s, v);
    if (k == 3) c.ThirdDer(s, v);
    MbVector3D fd;
    if (k == 1) fd = Difference(c, 1, t, 1e-6);
    if (k > 1) {
      // one order lower through the same rules
      auto lower = [&](double u) {
        MbVector3D w;
        if (k == 2) c.FirstDer(u, w);
        if (k == 3) c.SecondDer(u, w);
        return w;
      };
      const double h = 1e-5;
      fd = (lower(t + h) - lower(t - h)) / (2.0 * h);
    }
    double scale = std::max(1.0, v.Length());
    EXPECT_NEAR(v.x, fd.x, tol * scale) << "derivative " << k << " at " << t;
    EXPECT_NEAR(v.y, fd.y, tol * scale) << "derivative " << k << " at " << t;
    EXPECT_NEAR(v.z, fd.z, tol * scale) << "derivative " << k << " at " << t;
  }
}

} // namespace

TEST(Nurbs3DEvaluation, HelixValues) {
  // the values hold to the six decimals they are given with
  const double eps = 5e-7;
  Curve c(HelixNurbs3D(false));
  ASSERT_TRUE(c);
  double t = 0.5;
  MbCartPoint3D p;
  MbVector3D d;
  c->PointOn(t, p);
  c->FirstDer(t, d);
  ExpectNear(p, 9.346539, 0, 10, eps);
  ExpectNear(d, 0, 575.875221, 19.595960, eps);
  Curve r(HelixNurbs3D(true));
  ASSERT_TRUE(r);
  r->PointOn(t, p);
  r->FirstDer(t, d);
  ExpectNear(p, 9.346539, 0.467808, 10.014854, eps);
  ExpectNear(d, 18.473503, 567.867443, 19.341687, eps);
}

TEST(Nurbs3DEvaluation, AgreesWithTheStatelessEvaluationToRounding) {
  // the stateless form recombines the basis derivatives from the points at every call
  for (bool rational : {false, true}) {
    Curve c(HelixNurbs3D(rational));
    std::vector<double> ts = SplitMixUnits(2000, 7);
    for (double t : ts) {
      double out[4][3];
      int b = nurbs_alg::FindSpan(c->knots.GetAddr(), int(c->knots.Count()), 4, t);
      ASSERT_TRUE(nurbs_alg::EvalDerivs(4, c->knots.GetAddr(), int(c->knots.Count()), c->pointList.GetAddr(),
                                        c->weights.GetAddr(), 100, b, t, 3, out));
      double s = t;
      MbCartPoint3D p;
      MbVector3D d1, d2, d3;
      c->PointOn(s, p);
      c->FirstDer(s, d1);
      c->SecondDer(s, d2);
      c->ThirdDer(s, d3);
      // to rounding relative to each derivative's length
      auto tol = [&](int k) {
        return 1e-14 * std::max(1.0, std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1] +
                                               out[k][2] * out[k][2]));
      };
      ExpectNear(p, out[0][0], out[0][1], out[0][2], tol(0));
      ExpectNear(d1, out[1][0], out[1][1], out[1][2], tol(1));
      ExpectNear(d2, out[2][0], out[2][1], out[2][2], tol(2));
      ExpectNear(d3, out[3][0], out[3][1], out[3][2], tol(3));
    }
  }
}

TEST(Nurbs3DEvaluation, DerivativesMatchFiniteDifferences) {
  // the rational arc and rational wavy curves of several orders, open and closed
  Curve arc = QuarterArc();
  for (double t : {0.1, 0.5, 0.8}) ExpectDerivativesMatchDifferences(*arc, t, 1e-5);
  for (int order : {2, 3, 4, 6}) {
    for (bool closed : {false, true}) {
      Curve c = Uniform(order, closed, Wave(9, closed), VariedWeights(9));
      ASSERT_TRUE(c);
      for (double f : {0.13, 0.41, 0.77})
        ExpectDerivativesMatchDifferences(*c, c->tMin + f * (c->tMax - c->tMin), 1e-5);
    }
  }
  // the arc is a circle: its point at the middle and its speed
  double t = 0.5;
  EXPECT_NEAR(At(*arc, t).DistanceToPoint(MbCartPoint3D(0, 0, 1)), 2.0, 1e-14);
}

TEST(Nurbs3DEvaluation, DerivativesBeyondTheOrder) {
  // a polynomial curve has none: zero vectors, t left as it is even outside the range
  Curve lin = Uniform(2, false, Wave(4));
  Curve quad = Uniform(3, false, Wave(5));
  double t = 7.5;
  MbVector3D v(1, 1, 1);
  lin->SecondDer(t, v);
  EXPECT_EQ(t, 7.5);
  ExpectNear(v, 0, 0, 0, 0.0);
  quad->ThirdDer(t, v);
  EXPECT_EQ(t, 7.5);
  ExpectNear(v, 0, 0, 0, 0.0);
  // a rational one has: the arc's third derivative is its quotient's, t again left as it is
  Curve arc = QuarterArc();
  t = 0.3;
  arc->ThirdDer(t, v);
  EXPECT_GT(v.Length(), 1.0);
  ExpectDerivativesMatchDifferences(*arc, 0.3, 1e-5);
  t = 1.7;
  arc->ThirdDer(t, v);
  EXPECT_EQ(t, 1.7);
  // GetDerive: k from 0 to the degree; k >= order gives zero and leaves t
  Curve c = Uniform(4, false, Wave(7), VariedWeights(7));
  t = 9.0;
  c->GetDerive(t, 5, v);
  EXPECT_EQ(t, 9.0);
  ExpectNear(v, 0, 0, 0, 0.0);
  t = 1.3;
  MbVector3D d2, p0;
  double s = 1.3;
  c->GetDerive(t, 2, v);
  c->SecondDer(s, d2);
  ExpectNear(v, d2.x, d2.y, d2.z, 0.0);
  c->GetDerive(t, 0, p0);
  MbCartPoint3D pt = At(*c, 1.3);
  ExpectNear(p0, pt.x, pt.y, pt.z, 0.0);
}

TEST(Nurbs3DEvaluation, ParameterCorrection) {
  Curve c = Uniform(4, false, Wave(6));
  double t = c->tMax + 1.0;
  MbCartPoint3D p;
  c->PointOn(t, p);
  EXPECT_EQ(t, c->tMax);
  EXPECT_TRUE(p == c->pointList[5]);
  t = -4.0;
  c->PointOn(t, p);
  EXPECT_EQ(t, c->tMin);
  EXPECT_TRUE(p == c->pointList[0]);
  // the extending forms continue the end tangent beyond an open curve
  MbCartPoint3D q;
  MbVector3D d;
  double e = c->tMax;
  c->FirstDer(e, d);
  c->_PointOn(c->tMax + 0.5, q);
  EXPECT_LT(q.DistanceToPoint(c->pointList[5] + d * 0.5), 1e-12);
  MbVector3D d2;
  c->_SecondDer(c->tMax + 0.5, d2);
  ExpectNear(d2, 0, 0, 0, 0.0);
}

TEST(Nurbs3DEvaluation, TheTwinOfThe2DCurve) {
  // the same curve in the plane z = 0 and as the 2D NURBS, before and after the knot edits
  for (bool closed : {false, true}) {
    std::vector<MbCartPoint3D> p3 = Wave(9, closed);
    SArray<MbCartPoint> p2;
    for (MbCartPoint3D& p : p3) {
      p.z = 0.0;
      p2.Add(MbCartPoint(p.x, p.y));
    }
    std::vector<double> w = VariedWeights(9);
    SArray<double> w2;
    for (double v : w) w2.Add(v);
    Curve c = Uniform(4, closed, p3, w);
    MbNurbs twin(4, p2, w2, closed);
    auto compare = [&](const char* what) {
      ASSERT_EQ(int(c->pointList.Count()), int(twin.pointList.Count())) << what;
      for (int i = 0; i <= 40; ++i) {
        double t = c->tMin + (c->tMax - c->tMin) * i / 40.0, s = t;
        MbCartPoint3D a;
        MbCartPoint b;
        MbVector3D da, d2a;
        MbVector db, d2b;
        c->PointOn(t, a);
        c->FirstDer(t, da);
        c->SecondDer(t, d2a);
        twin.PointOn(s, b);
        twin.FirstDer(s, db);
        twin.SecondDer(s, d2b);
        EXPECT_NEAR(a.x, b.x, 1e-12) << what;
        EXPECT_NEAR(a.y, b.y, 1e-12) << what;
        EXPECT_EQ(a.z, 0.0) << what;
        EXPECT_NEAR(da.x, db.x, 1e-10) << what;
        EXPECT_NEAR(da.y, db.y, 1e-10) << what;
        EXPECT_NEAR(d2a.y, d2b.y, 1e-8) << what;
      }
    };
    compare("as built");
    double t = c->tMin + 0.37 * (c->tMax - c->tMin), s = t;
    c->InsertKnots(t, 2, 0.0);
    twin.InsertKnots(s, 2, 0.0);
    compare("after insertion");
    int idx = 0;
    while (c->knots[unsigned(idx)] != t) ++idx;
    EXPECT_EQ(c->RemoveKnot(idx, 2, 1e-10, 1e-10), twin.RemoveKnot(idx, 2, 1e-10, 1e-10));
    compare("after removal");
    EXPECT_TRUE(c->RaiseDegree(5, 1e-10));
    EXPECT_TRUE(twin.RaiseDegree(5, 1e-10));
    compare("after raising");
  }
}

TEST(Nurbs3DEvaluation, CachesHoldUntilTheCurveChanges) {
  Curve c = Uniform(4, false, Wave(7), VariedWeights(7));
  double t = 1.7;
  MbCartPoint3D a, b;
  c->PointOn(t, a);
  EXPECT_EQ(c->lastParam, 1.7);
  int span = c->lastSpan;
  EXPECT_EQ(span, c->Interv(1.7));
  // a repeat comes from the point cache: the span tables are not read again
  c->spanNet[0].c[0] = 1e300;
  c->PointOn(t, b);
  EXPECT_TRUE(a == b);
  // a weight changed: the next evaluation at the same parameter sees it
  c->SetWeight(2, 3.0);
  EXPECT_EQ(c->lastSpan, nurbs_alg::kNoSpan);
  EXPECT_EQ(c->lastParam, -Math3D::determinantMax);
  c->PointOn(t, b);
  EXPECT_FALSE(a == b);
  Curve fresh = Uniform(4, false, Wave(7), VariedWeights(7));
  fresh->SetWeight(2, 3.0);
  EXPECT_LT(At(*fresh, 1.7).DistanceToPoint(b), 1e-15);
  // a move drops them too
  c->Move(MbVector3D(0, 0, 1));
  EXPECT_EQ(c->lastSpan, nurbs_alg::kNoSpan);
  EXPECT_LT(At(*c, 1.7).DistanceToPoint(b + MbVector3D(0, 0, 1)), 1e-12);
}

TEST(Nurbs3DEvaluation, EvaluatingAllocatesNothing) {
  Curve c(HelixNurbs3D(true));
  std::vector<double> ts = SplitMixUnits(1000, 3);
  double t0 = 0.5;
  MbCartPoint3D p;
  MbVector3D d;
  c->PointOn(t0, p); // the tables are sized once per order, before
  const nurbs_alg::Hom<3>* net = c->spanNet.GetAddr();
  const double* rows = c->pointDerivs.GetAddr();
  g_news = 0;
  g_countNews = true;
  for (double t : ts) {
    double s = t;
    c->PointOn(s, p);
    c->FirstDer(s, d);
    c->SecondDer(s, d);
    c->ThirdDer(s, d);
    c->_PointOn(t + 1.0, p);
  }
  g_countNews = false;
  EXPECT_EQ(g_news.load(), 0);
  EXPECT_EQ(c->spanNet.GetAddr(), net); // nor did the tables move
  EXPECT_EQ(c->pointDerivs.GetAddr(), rows);
}

TEST(Nurbs3DEvaluation, BasisFunctions) {
  Curve c = Make(4, false, Wave(7), {}, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3});
  SArray<double> out;
  out.SetCount(4);
  for (double x : {0.3, 1.5, 2.0, 2.9}) {
    int b = c->Interv(x);
    c->Bsplvb(x, b, out);
    double sum = 0.0;
    for (double v : out) {
      EXPECT_GE(v, 0.0);
      sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-15) << x;
    double values[8], t = x;
    int first = c->WeightFunctions(t, values);
    EXPECT_EQ(first, b - 3) << x;
    double dsum = 0.0;
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(values[j], out[unsigned(j)], 1e-15) << x;
      dsum += values[4 + j];
    }
    EXPECT_NEAR(dsum, 0.0, 1e-13) << x;
    // the point from the basis functions, and the first derivative from their derivatives
    MbCartPoint3D p;
    MbVector3D d;
    for (int j = 0; j < 4; ++j) {
      p += MbVector3D(c->pointList[unsigned(first + j)]) * values[j];
      d += MbVector3D(c->pointList[unsigned(first + j)]) * values[4 + j];
    }
    EXPECT_LT(p.DistanceToPoint(At(*c, x)), 1e-13);
    double s = x;
    MbVector3D fd;
    c->FirstDer(s, fd);
    EXPECT_LT((d - fd).Length(), 1e-12);
  }
  // a span outside or an array too short: out untouched
  out[0] = 42.0;
  c->Bsplvb(0.5, 9, out);
  EXPECT_EQ(out[0], 42.0);
  out.SetCount(3);
  c->Bsplvb(0.5, 3, out);
  EXPECT_EQ(out[0], 42.0);
}

TEST(Nurbs3DEvaluation, PeriodicWhenTheEndsJoinSmoothly) {
  Curve ring = Uniform(4, true, Wave(6, true));
  EXPECT_TRUE(ring->IsPeriodic());
  // closed in shape with a corner at the joint: not periodic; the flag is not consulted
  Curve corner = Uniform(2, false,
                         Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0),
                                 MbCartPoint3D(0, 0, 0)}));
  EXPECT_FALSE(corner->IsPeriodic());
  ASSERT_TRUE(ring->UnClamped(false));
  EXPECT_FALSE(ring->IsClosed());
  EXPECT_TRUE(ring->IsPeriodic());
}

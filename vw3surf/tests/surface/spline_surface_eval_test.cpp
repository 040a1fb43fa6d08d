// The spline surface's evaluation: known values of the benchmark surface, derivatives against finite
// differences, the polynomial case, the twin check against the 3D NURBS curve in both directions, the
// parameter corrections, the cache and its resets, poles and normals, and no allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/containers/array2.h"
#include "core/nurbs/knot_vector.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"

// Allocation count: evaluation must allocate nothing. The replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_countNews{false};
std::atomic<long> g_news{0};
void* CountedAlloc(size_t n) noexcept {
  if (g_countNews.load(std::memory_order_relaxed)) g_news.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
} // namespace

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

namespace {

using Rows = std::vector<std::vector<MbCartPoint3D>>;
using Weights = std::vector<std::vector<double>>;
using testkit::ExpectPoint;
using testkit::ExpectVector;

// Relative agreement of two evaluations of one value by different algorithms (rounding only).
const double kSame = 1e4 * Math3D::constDoubleRegion;

std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

// A wavy net of rows x cols points over [0, cols) x [0, rows) with heights from a fixed formula.
Rows WavyNet(int rows, int cols) {
  Rows net(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      net[unsigned(i)].push_back(
          MbCartPoint3D(j + 0.1 * i, i - 0.05 * j, std::sin(0.9 * j) * std::cos(0.7 * i)));
  return net;
}

Weights VaryingWeights(int rows, int cols) {
  Weights w(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      w[unsigned(i)][unsigned(j)] = 0.6 + 0.5 * std::fabs(std::sin(1.3 * i + 0.7 * j));
  return w;
}

// A net whose rows go round the z axis: closed in u with cols points per ring.
Rows RingNet(int rows, int cols) {
  Rows net(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const double a = 2.0 * M_PI * j / cols, r = 2.0 + 0.3 * std::sin(1.1 * i) + 0.2 * std::cos(2.0 * j);
      net[unsigned(i)].push_back(MbCartPoint3D(r * std::cos(a), r * std::sin(a), 0.8 * i));
    }
  return net;
}

// The fixtures of the derivative and twin tables.
struct Shape {
  const char* name;
  int pu, pv;
  bool uc, vc;
  int rows, cols;
  bool rational;
};

const Shape kShapes[] = {
    {"bicubic open", 4, 4, false, false, 6, 7, false},
    {"bicubic open rational", 4, 4, false, false, 6, 7, true},
    {"quadratic by quartic", 3, 5, false, false, 7, 5, true},
    {"closed in u", 4, 3, true, false, 5, 6, false},
    {"closed in u rational", 4, 3, true, false, 5, 6, true},
    {"closed in both rational", 3, 4, true, true, 5, 6, true},
    {"order 5 closed on 3 columns", 5, 2, true, false, 3, 3, true},
};

std::vector<double> Knots(int n, int p, bool closed) {
  // unequal spans, so that the spans differ: uniform knots stretched by a square
  std::vector<double> k = nurbs_alg::DefineKnots(n, p, closed);
  if (!closed)
    for (double& t : k) t = t + 0.05 * t * t;
  return k;
}

std::unique_ptr<MbSplineSurface> Build(const Shape& s) {
  const Rows net = s.uc ? RingNet(s.rows, s.cols) : WavyNet(s.rows, s.cols);
  const Weights w = s.rational ? VaryingWeights(s.rows, s.cols) : Weights();
  return Own(testkit::MakeSplineSurface(s.pu, s.pv, s.uc, s.vc, net, w, Knots(s.cols, s.pu, s.uc),
                                        Knots(s.rows, s.pv, s.vc)));
}

// Parameters inside the rectangle, h away from an open border.
std::vector<std::pair<double, double>> Inside(const MbSurface& s, int n) {
  std::vector<std::pair<double, double>> uv;
  const double a = s.GetUMin(), b = s.GetUMax(), c = s.GetVMin(), d = s.GetVMax();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      uv.push_back(
          {a + (b - a) * (0.03 + 0.94 * (i + 0.37) / n), c + (d - c) * (0.03 + 0.94 * (j + 0.61) / n)});
  return uv;
}

TEST(SplineSurfaceEval, BenchSurfaceKnownValues) {
  for (bool rational : {false, true}) {
    auto s = Own(testkit::BenchSplineSurface(rational));
    ASSERT_EQ(s->GetUDegree(), 4);
    double u = 0.5, v = 0.5;
    MbCartPoint3D p;
    MbVector3D su, sv;
    s->PointOn(u, v, p);
    s->DeriveU(u, v, su);
    s->DeriveV(u, v, sv);
    if (!rational) {
      ExpectPoint(p, 5, 5, -0.247916, Math3D::approxEpsilon);
      ExpectVector(su, 8.947368, 0, 0.656425, Math3D::approxEpsilon);
      ExpectVector(sv, 0, 8.947368, -7.501547, Math3D::approxEpsilon);
    }
    testkit::ExpectCorrectingDerivatives(*s, 0.5, 0.5);
    testkit::ExpectCorrectingDerivatives(*s, 0.123, 0.877);
  }
}

TEST(SplineSurfaceEval, DerivativesAgainstFiniteDifferences) {
  for (const Shape& sh : kShapes) {
    SCOPED_TRACE(sh.name);
    auto s = Build(sh);
    ASSERT_EQ(s->GetUDegree(), sh.pu);
    for (auto [u, v] : Inside(*s, 4)) testkit::ExpectCorrectingDerivatives(*s, u, v);
    testkit::ExpectFormsAgree(*s);
  }
}

TEST(SplineSurfaceEval, AllWeightsOneIsThePolynomialSpline) {
  // The same net with weights 1 and with weights 3: a common factor changes nothing, and the
  // polynomial path equals the rational one.
  const Rows net = WavyNet(5, 6);
  const auto k6 = Knots(6, 4, false), k5 = Knots(5, 3, false);
  auto a = Own(testkit::MakeSplineSurface(4, 3, false, false, net, {}, k6, k5));
  auto b = Own(
      testkit::MakeSplineSurface(4, 3, false, false, net, Weights(5, std::vector<double>(6, 3.0)), k6, k5));
  for (auto [u, v] : Inside(*a, 5)) {
    for (int k = 0; k < 10; ++k) {
      const MbVector3D da = testkit::detail::SurfaceDerivativeOf(*a, k, u, v, false);
      const MbVector3D db = testkit::detail::SurfaceDerivativeOf(*b, k, u, v, false);
      testkit::detail::ExpectNearVector(
          da, db, kSame, testkit::detail::Where(testkit::detail::SurfaceDerivativeName(k), u, v));
    }
  }
}

// The curve of the v-column i at parameter v: its homogeneous point (w P, w) through the 3D NURBS
// curve (the point) and a weight curve (x = the weight sum).
struct ColumnEval {
  std::unique_ptr<MbNurbs3D> curve, weight;
};

// The iso-curve of the surface at v (u-direction), made of the columns' points and weights at v,
// each found by the 3D NURBS curve; and the same transposed.
std::unique_ptr<MbNurbs3D> IsoCurve(const MbSplineSurface& s, double along, bool uDirection) {
  const Array2<MbCartPoint3D>& net = s.GetPoints();
  const Array2<double>& w = s.GetWeights();
  const int lines = uDirection ? s.GetUPointCount() : s.GetVPointCount();
  const int across = uDirection ? s.GetVPointCount() : s.GetUPointCount();
  const int pAcross = uDirection ? s.GetVDegree() : s.GetUDegree();
  const bool closedAcross = uDirection ? s.IsVClosed() : s.IsUClosed();
  const SArray<double>& kAcross = uDirection ? s.GetVKnots() : s.GetUKnots();
  const std::vector<double> knotsAcross(kAcross.begin(), kAcross.end());
  std::vector<MbCartPoint3D> pts;
  std::vector<double> wts;
  for (int l = 0; l < lines; ++l) {
    std::vector<MbCartPoint3D> line, weightLine;
    std::vector<double> lineW;
    for (int a = 0; a < across; ++a) {
      const unsigned r = unsigned(uDirection ? a : l), c = unsigned(uDirection ? l : a);
      line.push_back(net[r][c]);
      lineW.push_back(w[r][c]);
      weightLine.push_back(MbCartPoint3D(w[r][c], 0, 0));
    }
    std::unique_ptr<MbNurbs3D> curve(MakeNurbs3D(pAcross, closedAcross, line, lineW, knotsAcross));
    std::unique_ptr<MbNurbs3D> weight(
        MakeNurbs3D(pAcross, closedAcross, weightLine, std::vector<double>(lineW.size(), 1.0), knotsAcross));
    if (!curve || !weight) return nullptr;
    double t = along;
    MbCartPoint3D p, ws;
    curve->PointOn(t, p);
    t = along;
    weight->PointOn(t, ws);
    pts.push_back(p);
    wts.push_back(ws.x);
  }
  const SArray<double>& kAlong = uDirection ? s.GetUKnots() : s.GetVKnots();
  return std::unique_ptr<MbNurbs3D>(MakeNurbs3D(uDirection ? s.GetUDegree() : s.GetVDegree(),
                                                uDirection ? s.IsUClosed() : s.IsVClosed(), pts, wts,
                                                std::vector<double>(kAlong.begin(), kAlong.end())));
}

TEST(SplineSurfaceEval, TwinOfTheNurbsCurveInBothDirections) {
  for (const Shape& sh : kShapes) {
    SCOPED_TRACE(sh.name);
    if (sh.pu > sh.cols) continue; // the curve takes no more order than points
    auto s = Build(sh);
    for (auto [u, v] : Inside(*s, 3)) {
      auto uCurve = IsoCurve(*s, v, true);
      auto vCurve = IsoCurve(*s, u, false);
      ASSERT_TRUE(uCurve && vCurve);
      double t = u, uu = u, vv = v;
      MbCartPoint3D pc, ps;
      MbVector3D dc, ds;
      uCurve->PointOn(t, pc);
      t = u;
      uCurve->FirstDer(t, dc);
      s->PointOn(uu, vv, ps);
      ExpectPoint(ps, pc, kSame * (1.0 + MbVector3D(ps.x, ps.y, ps.z).Length()));
      s->DeriveU(uu, vv, ds);
      testkit::detail::ExpectNearVector(dc, ds, kSame, "Su");
      t = v;
      vCurve->PointOn(t, pc);
      t = v;
      vCurve->FirstDer(t, dc);
      ExpectPoint(ps, pc, kSame * (1.0 + MbVector3D(ps.x, ps.y, ps.z).Length()));
      s->DeriveV(uu, vv, ds);
      testkit::detail::ExpectNearVector(dc, ds, kSame, "Sv");
    }
  }
}

TEST(SplineSurfaceEval, NetRowsAtTheClampedEndsAreTheSurfaceBorders) {
  auto s = Own(testkit::BenchSplineSurface(true));
  const Array2<MbCartPoint3D>& net = s->GetPoints();
  for (unsigned row : {0u, 19u}) {
    std::vector<MbCartPoint3D> pts(net[row], net[row] + 20);
    std::vector<double> w(s->GetWeights()[row], s->GetWeights()[row] + 20);
    std::unique_ptr<MbNurbs3D> c(
        MakeNurbs3D(4, false, pts, w, std::vector<double>(s->GetUKnots().begin(), s->GetUKnots().end())));
    ASSERT_TRUE(c);
    for (double u : {0.0, 0.1, 0.37, 0.5, 0.93, 1.0}) {
      double t = u, uu = u, vv = row == 0 ? 0.0 : 1.0;
      MbCartPoint3D pc, ps;
      c->PointOn(t, pc);
      s->PointOn(uu, vv, ps);
      ExpectPoint(ps, pc, kSame * 10.0);
    }
  }
}

TEST(SplineSurfaceEval, ExactCylinderPatchLiesOnTheCylinder) {
  auto s = Own(testkit::QuarterCylinderSurface(2.5, 3.0));
  for (auto [u, v] : Inside(*s, 7)) {
    MbCartPoint3D p;
    s->PointOn(u, v, p);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.5, Math3D::metricEpsilon);
    EXPECT_NEAR(p.z, 3.0 * v, Math3D::metricEpsilon);
    MbVector3D n;
    s->Normal(u, v, n);
    // the outward radial direction, up to the orientation of the parameters
    EXPECT_NEAR(std::fabs(n.x * p.x + n.y * p.y) / 2.5, 1.0, Math3D::metricEpsilon);
  }
  testkit::ExpectCorrectingDerivatives(*s, 0.3, 0.4);
}

TEST(SplineSurfaceEval, BilinearHasNoSecondDerivativesAlongItsDirections) {
  auto s = Own(testkit::MakeSplineSurface(2, 2, false, false,
                                          {{MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0.5)},
                                           {MbCartPoint3D(0, 1, 0.25), MbCartPoint3D(1, 1, 2)}},
                                          {}, {0, 0, 1, 1}, {0, 0, 1, 1}));
  double u = 0.3, v = 0.6;
  MbVector3D d;
  s->DeriveUU(u, v, d);
  ExpectVector(d, 0, 0, 0);
  s->DeriveVV(u, v, d);
  ExpectVector(d, 0, 0, 0);
  s->DeriveUUU(u, v, d);
  ExpectVector(d, 0, 0, 0);
  s->DeriveVVV(u, v, d);
  ExpectVector(d, 0, 0, 0);
  s->DeriveUV(u, v, d);
  ExpectVector(d, 0, 0, 2 - 0.5 - 0.25 + 0);
}

// A closed ring over [0, 4] in u: order 4, 4 columns, the uniform periodic knots.
std::unique_ptr<MbSplineSurface> Ring() {
  return Own(testkit::MakeSplineSurface(4, 2, true, false, RingNet(3, 4), {},
                                        nurbs_alg::DefineKnots(4, 4, true),
                                        nurbs_alg::DefineKnots(3, 2, false)));
}

TEST(SplineSurfaceEval, ClosedDirectionWraps) {
  auto s = Ring();
  ASSERT_DOUBLE_EQ(s->GetUMin(), 0.0);
  ASSERT_DOUBLE_EQ(s->GetUMax(), 4.0);
  double u = -1.0, v = 0.7;
  MbCartPoint3D p, q;
  s->PointOn(u, v, p);
  EXPECT_DOUBLE_EQ(u, 3.0);
  double u3 = 3.0, v3 = 0.7;
  s->Refresh();
  s->PointOn(u3, v3, q);
  ExpectPoint(p, q);
  double u4 = 4.0, v4 = 0.7, u0 = 0.0, v0 = 0.7;
  s->PointOn(u4, v4, p);
  EXPECT_DOUBLE_EQ(u4, 4.0);
  s->PointOn(u0, v0, q);
  ExpectPoint(p, q, kSame * 10.0);
  // many periods away
  double uf = 4.0 * 1000 + 1.25, vf = 0.7, u1 = 1.25, v1 = 0.7;
  s->PointOn(uf, vf, p);
  s->PointOn(u1, v1, q);
  EXPECT_NEAR(uf, 1.25, 1e4 * Math3D::constDoubleRegion * 4000);
  ExpectPoint(p, q, Math3D::metricEpsilon);
}

TEST(SplineSurfaceEval, OpenDirectionClampsAndTheExtendingFormContinues) {
  auto s = Own(testkit::MakeSplineSurface(4, 3, false, false, WavyNet(4, 5), {},
                                          nurbs_alg::DefineKnots(5, 4, false),
                                          nurbs_alg::DefineKnots(4, 3, false)));
  ASSERT_DOUBLE_EQ(s->GetUMax(), 2.0);
  double u = 5.0, v = 0.5, ub = 2.0, vb = 0.5;
  MbCartPoint3D p, border, ext;
  s->PointOn(u, v, p);
  EXPECT_DOUBLE_EQ(u, 2.0);
  s->PointOn(ub, vb, border);
  ExpectPoint(p, border);
  s->_PointOn(5.0, 0.5, ext);
  MbVector3D du;
  s->DeriveU(ub, vb, du);
  ExpectPoint(ext, border + du * 3.0, kSame * 10.0);
}

// A net whose u-min column collapses to one point: a cone-like cap.
std::unique_ptr<MbSplineSurface> Cap() {
  Rows net;
  for (int i = 0; i < 4; ++i) {
    const double a = 0.5 * i;
    net.push_back({MbCartPoint3D(0, 0, 1), MbCartPoint3D(std::cos(a), std::sin(a), 0.6),
                   MbCartPoint3D(2 * std::cos(a), 2 * std::sin(a), 0.1),
                   MbCartPoint3D(3 * std::cos(a), 3 * std::sin(a), 0)});
  }
  return Own(testkit::MakeSplineSurface(3, 3, false, false, net, {}, {0, 0, 0, 0.5, 1, 1, 1},
                                        {0, 0, 0, 0.5, 1, 1, 1}));
}

TEST(SplineSurfaceEval, PoleSidesClampTheExtendingFormAndShiftTheNormal) {
  auto s = Cap();
  EXPECT_TRUE(s->GetPoleUMin());
  EXPECT_FALSE(s->GetPoleUMax());
  EXPECT_FALSE(s->GetPoleVMin());
  EXPECT_FALSE(s->GetPoleVMax());
  EXPECT_TRUE(s->IsPole(0.0, 0.4));
  EXPECT_FALSE(s->IsPole(0.5, 0.4));
  // beyond the pole: the pole itself
  MbCartPoint3D p;
  s->_PointOn(-0.5, 0.4, p);
  ExpectPoint(p, 0, 0, 1);
  // on the pole DeriveV vanishes; the normal still has unit length
  double u = 0.0, v = 0.4;
  MbVector3D dv, n;
  s->DeriveV(u, v, dv);
  EXPECT_LT(dv.Length(), Math3D::lengthEpsilon);
  s->Normal(u, v, n);
  EXPECT_NEAR(n.Length(), 1.0, Math3D::metricEpsilon);
  s->_Normal(-0.2, 0.4, n);
  EXPECT_NEAR(n.Length(), 1.0, Math3D::metricEpsilon);
}

TEST(SplineSurfaceEval, FlatSpotGivesTheZeroNormal) {
  // every control point on one line: Pu and Pv parallel everywhere
  Rows net;
  for (int i = 0; i < 3; ++i)
    net.push_back({MbCartPoint3D(i, 0, 0), MbCartPoint3D(i + 1, 0, 0), MbCartPoint3D(i + 3, 0, 0)});
  auto s = Own(testkit::MakeSplineSurface(2, 2, false, false, net, {}, {0, 0, 0.5, 1, 1}, {0, 0, 0.5, 1, 1}));
  double u = 0.3, v = 0.7;
  MbVector3D n;
  s->Normal(u, v, n);
  ExpectVector(n, 0, 0, 0);
}

TEST(SplineSurfaceEval, CacheServesTheSameParametersAndResetsOnTransform) {
  auto s = Own(testkit::BenchSplineSurface(true));
  double u = 0.41, v = 0.29;
  MbCartPoint3D p, q;
  s->PointOn(u, v, p);
  // within constDoubleRegion the cache answers (the same bits)
  double u2 = 0.41 + 0.1 * Math3D::constDoubleRegion, v2 = 0.29;
  s->PointOn(u2, v2, q);
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.z, q.z);
  // higher terms on demand at the same parameters agree with a fresh evaluation
  MbVector3D d1, d2;
  s->DeriveUUV(u, v, d1);
  auto fresh = Own(testkit::BenchSplineSurface(true));
  fresh->DeriveUUV(u, v, d2);
  ExpectVector(d1, d2, kSame * 100);
  // Transform empties the cache: the point is that of the moved net
  MbMatrix3D m;
  m.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), 0.5);
  s->Transform(m);
  s->PointOn(u, v, q);
  MbCartPoint3D moved = p;
  moved.Transform(m);
  ExpectPoint(q, moved, Math3D::metricEpsilon);
  // Scale keeps it valid
  double ru = 7, rv = 9;
  MbCartPoint3D before;
  s->PointOn(u, v, before);
  EXPECT_FALSE(s->Scale(2, 1, 1, ru, rv));
  EXPECT_EQ(ru, 7);
  EXPECT_EQ(rv, 9);
  s->PointOn(u, v, q);
  ExpectPoint(q, 2 * before.x, before.y, before.z, Math3D::metricEpsilon);
  s->Refresh();
  s->PointOn(u, v, p);
  ExpectPoint(p, q, Math3D::metricEpsilon);
}

// The extending forms against the continuation of the surface interface they stand for, on two
// copies of each fixture taken through the same seeded random calls at seeded random parameters,
// inside the ranges (where the forms evaluate directly) and beyond them: the same bits.
TEST(SplineSurfaceEval, ExtendingFormsGiveTheContinuationsBits) {
  using Vector = void (MbSurface::*)(double, double, MbVector3D&) const;
  const Vector derivatives[] = {&MbSurface::_DeriveU,   &MbSurface::_DeriveV,   &MbSurface::_DeriveUU,
                                &MbSurface::_DeriveVV,  &MbSurface::_DeriveUV,  &MbSurface::_DeriveUUU,
                                &MbSurface::_DeriveUUV, &MbSurface::_DeriveUVV, &MbSurface::_DeriveVVV};
  const std::vector<double> z = SplitMixUnits(6000, 145);
  for (const Shape& shape : kShapes) {
    auto fast = Build(shape), general = Build(shape);
    const double u0 = fast->GetUMin(), u1 = fast->GetUMax(), v0 = fast->GetVMin(), v1 = fast->GetVMax();
    for (size_t i = 0; i + 3 < z.size(); i += 4) {
      // A fifth of the pairs beyond the ranges; runs of calls at one pair, as callers make them.
      const double reach = i % 20 == 0 ? 0.6 : 0.0;
      const double u = u0 + (u1 - u0) * (z[i] * (1.0 + 2.0 * reach) - reach);
      const double v = v0 + (v1 - v0) * (z[i + 1] * (1.0 + 2.0 * reach) - reach);
      for (int call = 0; call < 4; ++call) {
        const int k = int(z[(i + 2 + call) % z.size()] * 10.0);
        if (k == 0 || k >= 10) {
          MbCartPoint3D a, b;
          fast->_PointOn(u, v, a);
          general->MbSurface::_PointOn(u, v, b);
          EXPECT_EQ(a.x, b.x) << shape.name << " " << u << " " << v;
          EXPECT_EQ(a.y, b.y) << shape.name;
          EXPECT_EQ(a.z, b.z) << shape.name;
        } else {
          MbVector3D a, b;
          (fast.get()->*derivatives[k - 1])(u, v, a);
          switch (k) {
          case 1:
            general->MbSurface::_DeriveU(u, v, b);
            break;
          case 2:
            general->MbSurface::_DeriveV(u, v, b);
            break;
          case 3:
            general->MbSurface::_DeriveUU(u, v, b);
            break;
          case 4:
            general->MbSurface::_DeriveVV(u, v, b);
            break;
          case 5:
            general->MbSurface::_DeriveUV(u, v, b);
            break;
          case 6:
            general->MbSurface::_DeriveUUU(u, v, b);
            break;
          case 7:
            general->MbSurface::_DeriveUUV(u, v, b);
            break;
          case 8:
            general->MbSurface::_DeriveUVV(u, v, b);
            break;
          default:
            general->MbSurface::_DeriveVVV(u, v, b);
            break;
          }
          EXPECT_EQ(a.x, b.x) << shape.name << " term " << k << " at " << u << " " << v;
          EXPECT_EQ(a.y, b.y) << shape.name << " term " << k;
          EXPECT_EQ(a.z, b.z) << shape.name << " term " << k;
        }
      }
    }
  }
}

// Inside the ranges the surface's own normal and normal derivatives take the steps of the defaults on
// the cached terms: the normal is Pu x Pv made unit, its derivatives those of MbSurface's Weingarten
// rule, to the bit, on every fixture at seeded random pairs asked in random order.
TEST(SplineSurfaceEval, NormalAndItsDerivativesGiveTheDefaultsBits) {
  const std::vector<double> z = SplitMixUnits(6000, 146);
  for (const Shape& shape : kShapes) {
    auto fast = Build(shape), general = Build(shape);
    const double u0 = fast->GetUMin(), u1 = fast->GetUMax(), v0 = fast->GetVMin(), v1 = fast->GetVMax();
    for (size_t i = 0; i + 3 < z.size(); i += 4) {
      const double u = u0 + (u1 - u0) * z[i], v = v0 + (v1 - v0) * z[i + 1];
      for (int call = 0; call < 3; ++call) {
        const int k = int(z[(i + 2 + call) % z.size()] * 3.0);
        MbVector3D a, b;
        if (k == 0) {
          fast->_Normal(u, v, a);
          MbVector3D pu, pv;
          general->_DeriveU(u, v, pu);
          general->_DeriveV(u, v, pv);
          b = pu | pv;
          const double len = b.Length();
          if (len > 0.0)
            b /= len;
          else
            b.Init(0.0, 0.0, 0.0);
        } else if (k == 1) {
          fast->_NormalU(u, v, a);
          general->MbSurface::_NormalU(u, v, b);
        } else {
          fast->_NormalV(u, v, a);
          general->MbSurface::_NormalV(u, v, b);
        }
        EXPECT_EQ(a.x, b.x) << shape.name << " form " << k << " at " << u << " " << v;
        EXPECT_EQ(a.y, b.y) << shape.name << " form " << k;
        EXPECT_EQ(a.z, b.z) << shape.name << " form " << k;
      }
    }
  }
}

// The second and third derivatives formed on top of the cached point (from the basis kept with it)
// agree with those of a fresh copy asked for them first, on every fixture at seeded random pairs.
TEST(SplineSurfaceEval, HigherTermsOnTopOfTheCachedPointAgreeWithAFreshEvaluation) {
  using Derive = void (MbSurface::*)(double&, double&, MbVector3D&) const;
  const Derive higher[] = {&MbSurface::DeriveUU,  &MbSurface::DeriveVV,  &MbSurface::DeriveUV,
                           &MbSurface::DeriveUUU, &MbSurface::DeriveUUV, &MbSurface::DeriveUVV,
                           &MbSurface::DeriveVVV};
  const std::vector<double> z = SplitMixUnits(400, 1451);
  for (const Shape& shape : kShapes) {
    auto s = Build(shape);
    for (size_t i = 0; i + 1 < z.size(); i += 2) {
      double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * z[i];
      double v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * z[i + 1];
      MbCartPoint3D p;
      s->PointOn(u, v, p);
      for (Derive f : higher) {
        MbVector3D d, e;
        double a = u, b = v;
        (s.get()->*f)(a, b, d);
        auto fresh = Build(shape);
        a = u;
        b = v;
        (fresh.get()->*f)(a, b, e);
        ExpectVector(d, e, kSame * 100 * (1.0 + e.Length()));
      }
    }
  }
}

// The point and the five derivatives of the tensor product, formed from the stateless basis of each
// direction (CalculateFunctions, the general recursion) and the quotient rule: the reference of
// the cached family.
void ReferenceFamily(const MbSplineSurface& s, double u, double v, MbVector3D out[6]) {
  const int pu = s.GetUDegree(), pv = s.GetVDegree();
  std::vector<double> nu(size_t(4 * pu)), nv(size_t(4 * pv));
  const int fu = MbSplineSurface::CalculateFunctions(pu, s.GetUKnots(), u, nu.data());
  const int fv = MbSplineSurface::CalculateFunctions(pv, s.GetVKnots(), v, nv.data());
  ASSERT_GE(fu, 0);
  ASSERT_GE(fv, 0);
  const Array2<MbCartPoint3D>& net = s.GetPoints();
  const Array2<double>& w = s.GetWeights();
  const int cols = s.GetUPointCount(), rows = s.GetVPointCount();
  // A[du][dv] (weighted point sums) and W[du][dv] for du + dv <= 2
  double A[3][3][3] = {}, W[3][3] = {};
  for (int j = 0; j < pv; ++j)
    for (int i = 0; i < pu; ++i) {
      const unsigned r = unsigned((fv + j) % rows), c = unsigned((fu + i) % cols);
      const double wt = w.RowCount() > 0 ? w[r][c] : 1.0;
      const MbCartPoint3D& q = net[r][c];
      for (int du = 0; du <= 2; ++du)
        for (int dv = 0; du + dv <= 2; ++dv) {
          const double b = nu[size_t(du * pu + i)] * nv[size_t(dv * pv + j)] * wt;
          A[du][dv][0] += b * q.x;
          A[du][dv][1] += b * q.y;
          A[du][dv][2] += b * q.z;
          W[du][dv] += b;
        }
    }
  auto a = [&](int du, int dv) { return MbVector3D(A[du][dv][0], A[du][dv][1], A[du][dv][2]); };
  const double inv = 1.0 / W[0][0];
  const MbVector3D p = a(0, 0) * inv;
  const MbVector3D pU = (a(1, 0) - p * W[1][0]) * inv, pV = (a(0, 1) - p * W[0][1]) * inv;
  out[0] = p;
  out[1] = pU;
  out[2] = pV;
  out[3] = (a(2, 0) - pU * (2.0 * W[1][0]) - p * W[2][0]) * inv;
  out[4] = (a(0, 2) - pV * (2.0 * W[0][1]) - p * W[0][2]) * inv;
  out[5] = (a(1, 1) - pU * W[0][1] - pV * W[1][0] - p * W[1][1]) * inv;
}

// The six evaluations at one point, in both forms and in the orders callers use (the point first,
// a second derivative first), against the reference at seeded points: within 1e-12 of the size of
// the value. Each second derivative also equals the one of a fresh surface bit for bit, whatever was
// asked first.
TEST(SplineSurfaceEval, FamilyAtOnePointAgreesWithTheGeneralBasis) {
  const std::vector<double> z = SplitMixUnits(600, 145);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    auto s = Build(shape);
    for (size_t i = 0; i + 1 < z.size(); i += 2) {
      const double u = s->GetUMin() + (s->GetUMax() - s->GetUMin()) * z[i];
      const double v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * z[i + 1];
      MbVector3D expect[6];
      ReferenceFamily(*s, u, v, expect);
      for (int form = 0; form < 3; ++form) {
        MbCartPoint3D p;
        MbVector3D d[6];
        double a = u, b = v;
        if (form == 2) { // a second derivative before the point
          s->DeriveUV(a, b, d[5]);
          s->DeriveUU(a, b, d[3]);
        }
        if (form == 1) {
          s->_PointOn(u, v, p);
          s->_DeriveU(u, v, d[1]);
          s->_DeriveV(u, v, d[2]);
          s->_DeriveUU(u, v, d[3]);
          s->_DeriveVV(u, v, d[4]);
          s->_DeriveUV(u, v, d[5]);
        } else {
          s->PointOn(a, b, p);
          s->DeriveU(a, b, d[1]);
          s->DeriveV(a, b, d[2]);
          if (form == 0) s->DeriveUU(a, b, d[3]);
          s->DeriveVV(a, b, d[4]);
          if (form == 0) s->DeriveUV(a, b, d[5]);
        }
        d[0] = MbVector3D(p.x, p.y, p.z);
        for (int k = 0; k < 6; ++k) {
          SCOPED_TRACE(std::to_string(form) + " " + std::to_string(k));
          ExpectVector(d[k], expect[k], 1e-12 * (1.0 + expect[k].Length()));
        }
        // the second derivatives of a fresh surface asked alone
        auto fresh = Build(shape);
        MbVector3D e;
        a = u;
        b = v;
        fresh->DeriveUU(a, b, e);
        EXPECT_TRUE(e.x == d[3].x && e.y == d[3].y && e.z == d[3].z) << "form " << form;
      }
    }
  }
}

// Where the point before asked for a second derivative, the fill at a new point forms the second
// level at once: the point and every derivative then equal, bit for bit, those of a surface that
// fills the first level and then the second, on every fixture at seeded pairs, knots, range ends
// and beyond them; and so do the normal and its derivatives.
TEST(SplineSurfaceEval, SecondLevelFormedAheadGivesTheBitsOfTheLevelsInTurn) {
  using Derive = void (MbSurface::*)(double&, double&, MbVector3D&) const;
  const Derive derivs[] = {&MbSurface::DeriveU,   &MbSurface::DeriveV,   &MbSurface::DeriveUU,
                           &MbSurface::DeriveVV,  &MbSurface::DeriveUV,  &MbSurface::DeriveUUU,
                           &MbSurface::DeriveUUV, &MbSurface::DeriveUVV, &MbSurface::DeriveVVV};
  const std::vector<double> z = SplitMixUnits(400, 1452);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    auto ahead = Build(shape);
    const double u0 = ahead->GetUMin(), u1 = ahead->GetUMax(), v0 = ahead->GetVMin(), v1 = ahead->GetVMax();
    std::vector<std::pair<double, double>> uv;
    for (size_t i = 0; i + 1 < z.size(); i += 2)
      uv.push_back({u0 + (u1 - u0) * (1.2 * z[i] - 0.1), v0 + (v1 - v0) * (1.2 * z[i + 1] - 0.1)});
    const SArray<double>& uk = ahead->GetUKnots();
    const SArray<double>& vk = ahead->GetVKnots();
    for (unsigned i = 0; i < uk.Count() && i < vk.Count(); ++i) uv.push_back({uk[i], vk[vk.Count() - 1 - i]});
    uv.push_back({u0, v0});
    uv.push_back({u1, v1});
    for (const auto& q : uv) {
      auto inTurn = Build(shape); // fills the first level, then the second
      MbVector3D d, e;
      double a = q.first, b = q.second, c = q.first, f = q.second;
      MbCartPoint3D p, r;
      ahead->PointOn(a, b, p);
      inTurn->PointOn(c, f, r);
      EXPECT_TRUE(p.x == r.x && p.y == r.y && p.z == r.z) << q.first << " " << q.second;
      for (Derive g : derivs) {
        (ahead.get()->*g)(a, b, d);
        (inTurn.get()->*g)(c, f, e);
        EXPECT_TRUE(d.x == e.x && d.y == e.y && d.z == e.z) << q.first << " " << q.second;
      }
      auto normals = Build(shape), primed = Build(shape);
      primed->_NormalU(q.second, q.first, d); // asks for the second level at another point
      primed->_Normal(q.first, q.second, d);
      normals->_Normal(q.first, q.second, e);
      EXPECT_TRUE(d.x == e.x && d.y == e.y && d.z == e.z) << q.first << " " << q.second;
      primed->_NormalU(q.first, q.second, d);
      normals->_NormalU(q.first, q.second, e);
      EXPECT_TRUE(d.x == e.x && d.y == e.y && d.z == e.z) << q.first << " " << q.second;
      primed->_NormalV(q.first, q.second, d);
      normals->_NormalV(q.first, q.second, e);
      EXPECT_TRUE(d.x == e.x && d.y == e.y && d.z == e.z) << q.first << " " << q.second;
    }
  }
}

// The parameters of a lattice along one direction: both ends, the inner knots and uneven values
// between them, ascending; a closed direction also a value before its start and one past its end,
// which wrap.
std::vector<double> LatticeParams(double a, double b, const SArray<double>& knots, bool closed) {
  std::vector<double> t;
  for (double f : {0.0, 0.07, 0.2, 0.33, 0.61, 0.8, 0.93, 1.0}) t.push_back(a + (b - a) * f);
  for (unsigned k = 0; k < knots.Count(); ++k)
    if (knots[k] > a && knots[k] < b) t.push_back(knots[k]);
  if (closed) {
    t.push_back(a - 0.3 * (b - a));
    t.push_back(b + 0.45 * (b - a));
  }
  std::sort(t.begin(), t.end());
  t.erase(std::unique(t.begin(), t.end()), t.end());
  return t;
}

// A lattice shares the basis of each parameter and the row sums of each u value within a v span:
// its points and unit tangents are the bits of one evaluation at a time (PointOn, _TangentU and
// _TangentV), on every fixture, mixed and equal orders of 2 to 5, open and closed, rational or not.
TEST(SplineSurfaceEval, LatticeGivesTheBitsOfOneEvaluationAtATime) {
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({"bilinear", 2, 2, false, false, 4, 5, false});
  shapes.push_back({"cubic by quadratic rational", 4, 3, false, false, 6, 5, true});
  shapes.push_back({"quadratic by linear closed", 3, 2, true, false, 5, 6, false});
  for (const Shape& sh : shapes) {
    auto s = Build(sh), ref = Build(sh);
    const std::vector<double> us = LatticeParams(s->GetUMin(), s->GetUMax(), s->GetUKnots(), sh.uc);
    const std::vector<double> vs = LatticeParams(s->GetVMin(), s->GetVMax(), s->GetVKnots(), sh.vc);
    const size_t nu = us.size(), nv = vs.size(), stride = nu + 2;
    std::vector<MbCartPoint3D> points(stride * nv), nodes(stride * nv);
    std::vector<MbVector3D> tu(stride * nv), tv(stride * nv);
    ASSERT_TRUE(
        s->LatticeTerms(us.data(), int(nu), vs.data(), int(nv), stride, points.data(), tu.data(), tv.data()))
        << sh.name;
    ASSERT_TRUE(
        s->LatticeTerms(us.data(), int(nu), vs.data(), int(nv), stride, nodes.data(), nullptr, nullptr))
        << sh.name;
    for (size_t j = 0; j < nv; ++j)
      for (size_t i = 0; i < nu; ++i) {
        const size_t k = j * stride + i;
        MbCartPoint3D p, q;
        MbVector3D a, b;
        double u = us[i], v = vs[j];
        ref->PointOn(u, v, q);
        ref->_PointOn(us[i], vs[j], p);
        ref->_TangentU(us[i], vs[j], a);
        ref->_TangentV(us[i], vs[j], b);
        const std::string at = std::string(sh.name) + " at " + std::to_string(i) + ", " + std::to_string(j);
        EXPECT_TRUE(points[k].x == p.x && points[k].y == p.y && points[k].z == p.z) << at;
        EXPECT_TRUE(nodes[k].x == q.x && nodes[k].y == q.y && nodes[k].z == q.z) << at;
        EXPECT_TRUE(tu[k].x == a.x && tu[k].y == a.y && tu[k].z == a.z) << at;
        EXPECT_TRUE(tv[k].x == b.x && tv[k].y == b.y && tv[k].z == b.z) << at;
      }
    // The cache is left empty: the next evaluation is a fresh one's, whatever it asks for.
    const double u = us[nu - 1], v = vs[nv - 1];
    MbVector3D d1, d2;
    s->_DeriveUV(u, v, d1);
    Build(sh)->_DeriveUV(u, v, d2);
    EXPECT_TRUE(d1.x == d2.x && d1.y == d2.y && d1.z == d2.z) << sh.name;
  }
}

// A parameter beyond an open range, where the extending forms continue the surface, and the empty
// surface give no lattice: nothing is written.
TEST(SplineSurfaceEval, LatticeRefusesParametersBeyondAnOpenRange) {
  auto s = Build(kShapes[0]);
  const double inside[] = {s->GetUMin(), 0.5 * (s->GetUMin() + s->GetUMax()), s->GetUMax()};
  const double vInside[] = {s->GetVMin(), s->GetVMax()};
  const double beyond[] = {s->GetUMin(), s->GetUMax() + 0.25};
  const double vBeyond[] = {s->GetVMin() - 1e-9, s->GetVMax()};
  const MbCartPoint3D mark(7, 8, 9);
  std::vector<MbCartPoint3D> points(6, mark);
  EXPECT_FALSE(s->LatticeTerms(beyond, 2, vInside, 2, 3, points.data(), nullptr, nullptr));
  EXPECT_FALSE(s->LatticeTerms(inside, 3, vBeyond, 2, 3, points.data(), nullptr, nullptr));
  MbSplineSurface empty;
  EXPECT_FALSE(empty.LatticeTerms(inside, 3, vInside, 2, 3, points.data(), nullptr, nullptr));
  for (const MbCartPoint3D& p : points) EXPECT_TRUE(p.x == 7 && p.y == 8 && p.z == 9);
}

TEST(SplineSurfaceEval, MoveAndRotateMapThePoints) {
  auto s = Own(testkit::BenchSplineSurface(false));
  double u = 0.6, v = 0.2;
  MbCartPoint3D p, q;
  s->PointOn(u, v, p);
  s->Move(MbVector3D(1, -2, 3));
  s->PointOn(u, v, q);
  ExpectPoint(q, p.x + 1, p.y - 2, p.z + 3, Math3D::metricEpsilon);
  const MbAxis3D axis(MbCartPoint3D(1, 1, 0), MbVector3D(1, 0, 0));
  s->Rotate(axis, 0.8);
  s->PointOn(u, v, p);
  q.Rotate(axis, 0.8);
  ExpectPoint(p, q, Math3D::metricEpsilon);
}

TEST(SplineSurfaceEval, ParametersThatAreNotNumbersIndexNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Shape& sh : kShapes) {
    auto s = Build(sh);
    for (double bad : {nan, inf, -inf}) {
      double u = bad, v = 0.5 * (s->GetVMin() + s->GetVMax());
      MbCartPoint3D p;
      MbVector3D d;
      s->PointOn(u, v, p);
      s->DeriveUVV(u, v, d);
      EXPECT_TRUE(u >= s->GetUMin() && u <= s->GetUMax()) << sh.name;
      u = 0.5;
      v = bad;
      s->DeriveVVV(u, v, d);
      s->_PointOn(bad, bad, p);
      s->_Normal(bad, 0.5, d);
    }
  }
  SArray<double> k;
  for (double t : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0}) k.Add(t);
  double t = nan;
  EXPECT_EQ(MbSplineSurface::KnotIndex(3, k, t), 3);
  EXPECT_EQ(t, 0.0);
}

TEST(SplineSurfaceEval, KnotIndexTakesTheLeftInterval) {
  SArray<double> k;
  for (double t : {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 3.0, 3.0, 3.0}) k.Add(t);
  struct Case {
    double t;
    int index;
    double clamped;
  } cases[] = {{-1.0, 3, 0.0}, {0.0, 3, 0.0}, {0.5, 3, 0.5}, {1.0, 3, 1.0}, {1.5, 4, 1.5},
               {2.0, 4, 2.0},  {2.5, 6, 2.5}, {3.0, 6, 3.0}, {4.0, 6, 3.0}};
  for (const Case& c : cases) {
    double t = c.t;
    EXPECT_EQ(MbSplineSurface::KnotIndex(3, k, t), c.index) << c.t;
    EXPECT_EQ(t, c.clamped);
  }
}

TEST(SplineSurfaceEval, BasisFunctionsSumToOneWithDerivatives) {
  SArray<double> k;
  for (double t : {0.0, 0.0, 0.0, 0.0, 0.3, 1.0, 1.7, 2.0, 2.0, 2.0, 2.0}) k.Add(t);
  for (double x : {0.0, 0.2, 0.3, 1.1, 2.0}) {
    double t = x, all[16], two[8], one[4];
    const int first = MbSplineSurface::CalculateFunctions(4, k, t, all);
    EXPECT_GE(first, 0);
    double sums[4] = {0, 0, 0, 0};
    for (int d = 0; d < 4; ++d)
      for (int i = 0; i < 4; ++i) sums[d] += all[d * 4 + i];
    EXPECT_NEAR(sums[0], 1.0, kSame);
    for (int d = 1; d < 4; ++d) EXPECT_NEAR(sums[d], 0.0, kSame * 100);
    t = x;
    EXPECT_EQ(MbSplineSurface::DeriveFunctions(4, k, t, two), first);
    t = x;
    EXPECT_EQ(MbSplineSurface::PointFunctions(4, k, t, one), first);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(one[i], all[i]);
      EXPECT_EQ(two[4 + i], all[4 + i]);
    }
  }
}

TEST(SplineSurfaceEval, EmptySurfaceAnswersTheOrigin) {
  MbSplineSurface s;
  double u = 0.3, v = 0.4;
  MbCartPoint3D p(1, 2, 3);
  MbVector3D d(1, 2, 3);
  s.PointOn(u, v, p);
  ExpectPoint(p, 0, 0, 0);
  for (int k = 1; k < 10; ++k) {
    d = testkit::detail::SurfaceDerivativeOf(s, k, 0.3, 0.4, false);
    ExpectVector(d, 0, 0, 0);
    d = testkit::detail::SurfaceDerivativeOf(s, k, 0.3, 0.4, true);
    ExpectVector(d, 0, 0, 0);
  }
  s.Normal(u, v, d);
  ExpectVector(d, 0, 0, 0);
  s._PointOn(7, 8, p);
  EXPECT_FALSE(s.GetPoleUMin());
  EXPECT_EQ(s.GetUMin(), 0.0);
  EXPECT_EQ(s.GetVMax(), 0.0);
}

TEST(SplineSurfaceEval, EvaluationAllocatesNothing) {
  auto s = Own(testkit::BenchSplineSurface(true));
  const std::vector<double> r = SplitMixUnits(2000, 1);
  const MbSurface& base = *s;
  MbCartPoint3D p;
  MbVector3D du, dv, d3;
  g_news = 0;
  g_countNews = true;
  for (size_t i = 0; i < 1000; ++i) {
    double u = r[2 * i], v = r[2 * i + 1];
    base.PointOn(u, v, p);
    base.DeriveU(u, v, du);
    base.DeriveV(u, v, dv);
    base.DeriveUVV(u, v, d3);
  }
  g_countNews = false;
  EXPECT_EQ(g_news.load(), 0);
}

} // namespace

// The generic conversion to a spline surface: the result reproduces the surface at its grid
// parameters (the distinct knots are grid parameters) and follows it between them; the region
// check, the extending forms beyond the range, the closed directions, the flag and the use count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/numeric/thresholds.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double kPi = detail::kPi;

std::vector<double> Distinct(const SArray<double>& knots) {
  std::vector<double> d(knots.begin(), knots.end());
  d.erase(std::unique(d.begin(), d.end()), d.end());
  return d;
}

MbCartPoint3D SplineAt(const MbSplineSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

double Size(MbSurface& s) {
  MbCube box;
  s.AddYourGabaritTo(box);
  return box.pmin.DistanceToPoint(box.pmax);
}

// Every distinct knot pair is a grid point: the result equals the surface there to 1e-10; at the
// middles between them it keeps within approxEpsilon of the surface's size.
void ExpectFollows(MbSurface& s, const MbSplineSurface& n) {
  const std::vector<double> us = Distinct(n.GetUKnots()), vs = Distinct(n.GetVKnots());
  ASSERT_GE(us.size(), 2u);
  ASSERT_GE(vs.size(), 2u);
  const double size = Size(s);
  double worstGrid = 0.0, worstMid = 0.0;
  for (size_t i = 0; i < us.size(); ++i)
    for (size_t j = 0; j < vs.size(); ++j) {
      worstGrid =
          std::max(worstGrid, SplineAt(n, us[i], vs[j]).DistanceToPoint(testkit::At(s, us[i], vs[j])));
      if (i + 1 < us.size() && j + 1 < vs.size()) {
        double u = 0.5 * (us[i] + us[i + 1]), v = 0.5 * (vs[j] + vs[j + 1]);
        worstMid = std::max(worstMid, SplineAt(n, u, v).DistanceToPoint(testkit::At(s, u, v)));
      }
    }
  EXPECT_LE(worstGrid, 1e-10 * std::max(size, 1.0));
  EXPECT_LE(worstMid, Math3D::approxEpsilon * size);
}

void ExpectOpenUnitWeights(const MbSplineSurface& n) {
  EXPECT_FALSE(n.IsUClosed());
  EXPECT_FALSE(n.IsVClosed());
  EXPECT_EQ(n.GetUDegree(), 4);
  EXPECT_EQ(n.GetVDegree(), 4);
  const Array2<double>& w = n.GetWeights();
  ASSERT_GT(w.RowCount(), 0u);
  for (unsigned r = 0; r < w.RowCount(); ++r)
    for (unsigned c = 0; c < w.ColumnCount(); ++c) EXPECT_EQ(w(r, c), 1.0);
}

TEST(SurfaceNurbs, TestShapesReproducedOnTheGridAndBetween) {
  TestParaboloid paraboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  TestTube tube(1.0, 0.2, 0.1, -1.0, 2.0);
  TestConeCap pole(0.5, 2, 0.0, 2.0 * kPi, 1.5, true);
  MbSurface* shapes[] = {&paraboloid, &tube, &pole};
  for (MbSurface* s : shapes) {
    SCOPED_TRACE(s->IsA());
    std::unique_ptr<MbSplineSurface> n(s->Nurbs(false));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetUseCount(), 0);
    EXPECT_DOUBLE_EQ(n->GetUMin(), s->GetUMin());
    EXPECT_DOUBLE_EQ(n->GetUMax(), s->GetUMax());
    EXPECT_DOUBLE_EQ(n->GetVMin(), s->GetVMin());
    EXPECT_DOUBLE_EQ(n->GetVMax(), s->GetVMax());
    ExpectOpenUnitWeights(*n);
    ExpectFollows(*s, *n);
  }
}

TEST(SurfaceNurbs, EndDerivativesAlongUAtTheRegionEnds) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(-1.0, 1.0, -1.0, 2.0, true));
  ASSERT_NE(n, nullptr);
  // The first row lies at v = vmin: its u derivatives at both ends are the surface's.
  for (double u : {-1.0, 1.0}) {
    MbVector3D a, b;
    n->_DeriveU(u, -1.0, a);
    s._DeriveU(u, -1.0, b);
    testkit::ExpectVector(a, b, 1e-9);
  }
}

TEST(SurfaceNurbs, UseCountUnchangedAndNothingLeaks) {
  // A surface nobody holds survives the conversion and keeps count 0; deleting it afterwards
  // leaves nothing behind (the sanitizer build checks the leaks).
  TestTube* tube = new TestTube(1.0, 0.0, 0.0, 0.0, 1.0);
  ASSERT_EQ(tube->GetUseCount(), 0);
  MbSplineSurface* n = tube->Nurbs(false);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(tube->GetUseCount(), 0);
  delete n;
  tube->useCount = 2;
  n = tube->Nurbs(true);
  EXPECT_EQ(tube->GetUseCount(), 2) << "a held surface keeps its count too";
  delete n;
  delete tube;
}

TEST(SurfaceNurbs, FlagHasNoEffect) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  std::unique_ptr<MbSplineSurface> a(s.Nurbs(true)), b(s.Nurbs(false));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(a->IsSame(*b));
}

TEST(SurfaceNurbs, RegionChecks) {
  TestParaboloid open(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  EXPECT_EQ(open.Nurbs(0.5, 0.5, -1.0, 2.0, false), nullptr) << "too short in an open u";
  EXPECT_EQ(open.Nurbs(0.5, 0.5 + 0.5 * Math3D::paramRegion, -1.0, 2.0, false), nullptr);
  EXPECT_EQ(open.Nurbs(-1.0, 1.0, 1.0, 0.0, false), nullptr) << "reversed in an open v";

  // Closed in u: a short region is moved up by a period.
  TestTube tube(1.0, 0.2, 0.0, 0.0, 1.0);
  std::unique_ptr<MbSplineSurface> n(tube.Nurbs(1.0, 1.0, 0.0, 1.0, false));
  ASSERT_NE(n, nullptr);
  EXPECT_DOUBLE_EQ(n->GetUMin(), 1.0);
  EXPECT_NEAR(n->GetUMax(), 1.0 + 2.0 * kPi, Math3D::paramEpsilon);
  ExpectOpenUnitWeights(*n);
  testkit::ExpectPoint(SplineAt(*n, 1.0, 0.5), SplineAt(*n, n->GetUMax(), 0.5), 1e-10);
}

TEST(SurfaceNurbs, RegionBeyondTheRangeFollowsTheExtendingForms) {
  TestParaboloid s(0.5, -0.25, 0.3, 0.0, 1.0, 0.0, 1.0);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(-0.5, 1.5, 0.25, 0.75, false));
  ASSERT_NE(n, nullptr);
  EXPECT_DOUBLE_EQ(n->GetUMin(), -0.5);
  EXPECT_DOUBLE_EQ(n->GetUMax(), 1.5);
  EXPECT_DOUBLE_EQ(n->GetVMin(), 0.25);
  EXPECT_DOUBLE_EQ(n->GetVMax(), 0.75);
  const std::vector<double> us = Distinct(n->GetUKnots()), vs = Distinct(n->GetVKnots());
  for (double u : us)
    for (double v : vs) testkit::ExpectPoint(SplineAt(*n, u, v), testkit::At(s, u, v), 1e-10);
}

TEST(SurfaceNurbs, RowsShareOneKnotVector) {
  // Equal parameter arrays give identical knot vectors: the rows can share the u knots.
  SArray<double> params;
  SArray<MbCartPoint3D> a, b;
  for (int i = 0; i < 6; ++i) {
    params.Add(0.1 * i * i);
    a.Add(MbCartPoint3D(i, std::sin(i), 0));
    b.Add(MbCartPoint3D(-i, 2 * i, std::cos(i)));
  }
  MbNurbs3D ra, rb;
  ASSERT_TRUE(ra.CreateNURBS4(a, params, MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false, true, true));
  ASSERT_TRUE(rb.CreateNURBS4(b, params, MbVector3D(0, 0, 1), MbVector3D(1, 1, 0), false, true, true));
  ASSERT_EQ(ra.knots.Count(), rb.knots.Count());
  for (unsigned i = 0; i < ra.knots.Count(); ++i) EXPECT_EQ(ra.knots[i], rb.knots[i]);
}

} // namespace

// The chart curve's parameter-plane images, object operations and point projection: UV points and
// polylines mapped back onto the surfaces against the closed-form curve, spline images on a surface
// that is not the chart's own, comparisons, copies and motions against the moved points, and
// projections against a dense search along the exact curve.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/tests/blend/chart_fixture.h"
#include "vw3surf/tests/blend/closed_form_fixture.h"

namespace {

using namespace chart_test;

MbCartPoint3D At(const MbChartIntersection& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

MbCartPoint3D SurfacePoint(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

std::unique_ptr<MbChartIntersection> OpenEllipse(const Pair& p) { return Build(p, Sample(p, 0.2, 2.5, 12)); }

std::unique_ptr<MbChartIntersection> ClosedEllipse(const Pair& p) {
  std::vector<MbCartPoint3D> pts = Sample(p, 0.0, 2.0 * kPi, 17);
  pts.back() = pts.front();
  return Build(p, pts, 'H');
}

// ---- parameter-plane images -------------------------------------------------------------------

// The UV points at any parameter map back onto the curve on both surfaces, in both senses.
TEST(ChartImages, ParmPointsMapBackOntoTheCurve) {
  const Pair p = PlaneCylinder();
  for (bool inverted : {false, true}) {
    auto c = OpenEllipse(p);
    if (inverted) c->Inverse();
    c->SetExact(true);
    std::mt19937 rng(109);
    std::uniform_real_distribution<double> uni(c->GetTMin(), c->GetTMax());
    for (int i = 0; i < 200; ++i) {
      const double t = uni(rng);
      MbCartPoint uv1;
      MbCartPoint uv2;
      ASSERT_TRUE(c->ParmPoints(t, uv1, uv2));
      const MbCartPoint3D q = At(*c, t);
      EXPECT_LT(MbVector3D(q, SurfacePoint(c->GetSurface1(), uv1)).Length(), 1e-7);
      EXPECT_LT(MbVector3D(q, SurfacePoint(c->GetSurface2(), uv2)).Length(), 1e-7);
      // GetNearPoint uses nodes and caches only: on the surface, near the curve.
      MbCartPoint near;
      ASSERT_TRUE(c->GetNearPoint(t, near, &c->GetSurface2()));
      EXPECT_LT(p.d1(SurfacePoint(c->GetSurface2(), near)), 1e-2);
    }
  }
}

// GetNearPoint answers false on an unbuilt curve and for a surface that is not the chart's.
TEST(ChartImages, NearPointRefusals) {
  const Pair p = PlaneCylinder();
  MbChartIntersection unbuilt(**p.s1, **p.s2);
  MbCartPoint uv(7.0, 7.0);
  EXPECT_FALSE(unbuilt.GetNearPoint(0.0, uv, &**p.s1));
  EXPECT_EQ(uv.x, 7.0);
  MbCartPoint a;
  MbCartPoint b;
  EXPECT_FALSE(unbuilt.ParmPoints(0.0, a, b));
  auto c = OpenEllipse(p);
  Held<MbSurface> other(
      new MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, 5), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false)));
  EXPECT_FALSE(c->GetNearPoint(c->GetTMin(), uv, other.get()));
  bool first = true;
  EXPECT_TRUE(c->IsSameNormal(&**p.s1, first));
  EXPECT_TRUE(first);
  EXPECT_TRUE(c->IsSameNormal(&**p.s2, first));
  EXPECT_FALSE(first);
  // An equal copy of a chart surface counts as that surface.
  std::unique_ptr<MbSurface> copy(static_cast<MbSurface*>((*p.s2)->Duplicate()));
  EXPECT_TRUE(c->IsSameNormal(copy.get(), first));
  EXPECT_FALSE(first);
  EXPECT_FALSE(c->IsSameNormal(other.get(), first));
}

TEST(ChartImages, PeriodsAndAdjustment) {
  Held<MbSurface> cyl(new MbCylinderSurface(MbPlacement3D(), 2.0, 10.0));
  const MbChartIntersection::Periods per = MbChartIntersection::SurfacePeriods(*cyl);
  EXPECT_NEAR(per.u, 2.0 * kPi, 1e-12);
  EXPECT_EQ(per.v, 0.0);
  const struct {
    double prev;
    double u;
    double want;
  } cases[] = {{0.1, 2.0 * kPi - 0.1, -0.1},
               {6.2, 0.1, 2.0 * kPi + 0.1},
               {1.0, 1.5, 1.5},
               {0.0, 4.0 * kPi + 0.2, 0.2}};
  for (const auto& k : cases) {
    MbCartPoint uv(k.u, 3.0);
    MbChartIntersection::AdjustToPeriod(per, MbCartPoint(k.prev, 0.0), uv);
    EXPECT_NEAR(uv.x, k.want, 1e-12);
    EXPECT_EQ(uv.y, 3.0);
  }
}

double WorstOffCurve(const MbPolyline& poly, const MbSurface& s, const Pair& p) {
  double worst = 0.0;
  for (unsigned i = 0; i < poly.pointList.Count(); ++i) {
    const MbCartPoint3D q = SurfacePoint(s, poly.pointList[i]);
    worst = std::max({worst, p.d1(q), p.d2(q)});
  }
  return worst;
}

// Ranges inside one segment, across the whole open curve, the whole closed curve and across its
// seam: every point maps back onto the curve, the polylines follow on across the seam, closed ones
// drop their duplicate end, and the reverse sense gives the reversed polylines.
TEST(ChartImages, ParamPolylines) {
  const Pair p = PlaneCylinder();
  auto open = OpenEllipse(p);
  auto closed = ClosedEllipse(p);
  const MbChart& oc = *open->GetChart();
  const double segMid = 0.5 * (oc.Ordered(3).parameter + oc.Ordered(4).parameter);
  const double segLen = oc.Ordered(4).parameter - oc.Ordered(3).parameter;
  const double T = closed->GetTMax() - closed->GetTMin();
  const struct {
    const char* name;
    const MbChartIntersection* curve;
    double t1;
    double t2;
    int expectCount; // -1: more than two
    bool closedPoly;
  } cases[] = {
      {"inside one segment", open.get(), segMid - 0.1 * segLen, segMid + 0.1 * segLen, 2, false},
      {"whole open curve", open.get(), open->GetTMin(), open->GetTMax(), -1, false},
      {"whole closed curve", closed.get(), closed->GetTMin(), closed->GetTMax(), -1, true},
      {"across the seam", closed.get(), closed->GetTMin() + 0.8 * T, closed->GetTMin() + 0.3 * T, -1, false},
  };
  open->SetExact(true);
  closed->SetExact(true);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MbPolyline a;
    MbPolyline b;
    k.curve->CreateParamPoly(a, b, 0.0, k.t1, k.t2, true);
    // The cylinder's image of a closed curve ends a period on and stays open; the plane's closes.
    ASSERT_EQ(a.GetPointsCount() + (a.IsClosed() ? 1 : 0), b.GetPointsCount() + (b.IsClosed() ? 1 : 0));
    if (k.expectCount > 0) {
      EXPECT_EQ(a.GetPointsCount(), k.expectCount);
    } else {
      EXPECT_GT(a.GetPointsCount(), 4);
    }
    EXPECT_EQ(b.IsClosed(), k.closedPoly);
    EXPECT_FALSE(a.IsClosed());
    if (k.closedPoly) {
      EXPECT_NEAR(a.pointList[a.pointList.Count() - 1].x - a.pointList[0].x, 2.0 * kPi, 1e-9);
    }
    EXPECT_LT(WorstOffCurve(a, k.curve->GetSurface1(), p), 1e-7);
    EXPECT_LT(WorstOffCurve(b, k.curve->GetSurface2(), p), 1e-7);
    // The cylinder's u follows on: no jump by a period between neighbours.
    for (unsigned i = 1; i < a.pointList.Count(); ++i)
      EXPECT_LT(std::fabs(a.pointList[i].x - a.pointList[i - 1].x), kPi) << i;
    // The ends are the curve's points at t1 and t2.
    if (!k.closedPoly) {
      testkit::ExpectPoint(SurfacePoint(k.curve->GetSurface2(), b.pointList[0]), At(*k.curve, k.t1), 1e-7);
      testkit::ExpectPoint(SurfacePoint(k.curve->GetSurface2(), b.pointList[b.pointList.Count() - 1]),
                           At(*k.curve, k.t2), 1e-7);
    }
    // The reverse sense: the same points in reverse order.
    MbPolyline ra;
    MbPolyline rb;
    k.curve->CreateParamPoly(ra, rb, 0.0, k.t2, k.t1, false);
    const unsigned n = b.pointList.Count();
    if (!k.closedPoly) {
      ASSERT_EQ(rb.GetPointsCount(), b.GetPointsCount());
      for (unsigned i = 0; i < n; ++i) {
        const MbCartPoint3D x = SurfacePoint(k.curve->GetSurface2(), b.pointList[i]);
        const MbCartPoint3D y = SurfacePoint(k.curve->GetSurface2(), rb.pointList[n - 1 - i]);
        testkit::ExpectPoint(x, y, 1e-7);
      }
    }
  }
}

// The polylines of a closed curve depend on the chart they are read from: each call first extends
// the chart by its deviation walk, which may insert a node that an earlier walk stepped over, so
// a later call can hold one point more whatever its sense. On one chart the reversed polylines
// are the forward ones reversed: the open one of the cylinder (which ends a period on, at the
// same space point) fully, the closed one of the plane keeping its point 0 first.
TEST(ChartImages, ReversedClosedPolylinesMatchOnOneChart) {
  const Pair p = PlaneCylinder();
  auto c = ClosedEllipse(p);
  c->SetExact(true);
  MbPolyline wa;
  MbPolyline wb;
  c->CreateParamPoly(wa, wb, 0.0, c->GetTMin(), c->GetTMax(), true);
  MbPolyline a;
  MbPolyline b;
  c->CreateParamPoly(a, b, 0.0, c->GetTMin(), c->GetTMax(), true);
  EXPECT_GE(a.GetPointsCount(), wa.GetPointsCount());
  MbPolyline ra;
  MbPolyline rb;
  c->CreateParamPoly(ra, rb, 0.0, c->GetTMax(), c->GetTMin(), false);
  ASSERT_EQ(ra.GetPointsCount(), a.GetPointsCount());
  ASSERT_EQ(rb.GetPointsCount(), b.GetPointsCount());
  EXPECT_FALSE(a.IsClosed());
  EXPECT_FALSE(ra.IsClosed());
  EXPECT_TRUE(b.IsClosed());
  EXPECT_TRUE(rb.IsClosed());
  const unsigned n = a.pointList.Count();
  for (unsigned i = 0; i < n; ++i) {
    EXPECT_EQ(ra.pointList[i].x, a.pointList[n - 1 - i].x) << i;
    EXPECT_EQ(ra.pointList[i].y, a.pointList[n - 1 - i].y) << i;
  }
  const unsigned m = b.pointList.Count();
  for (unsigned i = 0; i < m; ++i) {
    const unsigned j = i == 0 ? 0 : m - i;
    EXPECT_EQ(rb.pointList[i].x, b.pointList[j].x) << i;
    EXPECT_EQ(rb.pointList[i].y, b.pointList[j].y) << i;
  }
  EXPECT_NEAR(a.pointList[n - 1].x - a.pointList[0].x, 2.0 * kPi, 1e-9);
  testkit::ExpectPoint(SurfacePoint(c->GetSurface1(), a.pointList[0]),
                       SurfacePoint(c->GetSurface1(), a.pointList[n - 1]), 1e-9);
}

// An inverted curve gives the images of its own parameter range.
TEST(ChartImages, InvertedCurvePolylinesFollowItsSense) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  c->Inverse();
  c->SetExact(true);
  const double t1 = c->GetTMin() + 0.1 * (c->GetTMax() - c->GetTMin());
  const double t2 = c->GetTMin() + 0.7 * (c->GetTMax() - c->GetTMin());
  MbPolyline a;
  MbPolyline b;
  c->CreateParamPoly(a, b, 0.0, t1, t2, true);
  ASSERT_GE(b.GetPointsCount(), 2);
  EXPECT_EQ(c->GetSense(), '-');
  testkit::ExpectPoint(SurfacePoint(c->GetSurface2(), b.pointList[0]), At(*c, t1), 1e-7);
  testkit::ExpectPoint(SurfacePoint(c->GetSurface2(), b.pointList[b.pointList.Count() - 1]), At(*c, t2),
                       1e-7);
  EXPECT_LT(WorstOffCurve(a, c->GetSurface1(), p), 1e-7);
}

// CreateGlue: polylines (build type 1) for the chart's surfaces or equal copies, splines (type 0)
// for a surface that is not the chart's own, whose image comes from projection.
TEST(ChartImages, GlueCurves) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  std::unique_ptr<MbSurface> s1(static_cast<MbSurface*>((*p.s1)->Duplicate()));
  std::unique_ptr<MbSurface> s2(static_cast<MbSurface*>((*p.s2)->Duplicate()));
  ++s1->useCount;
  ++s2->useCount;
  const double t1 = c->GetTMin() + 0.1;
  const double t2 = c->GetTMax() - 0.1;
  {
    std::unique_ptr<MbSurfaceIntersectionCurve> glue(c->CreateGlue(*s2, *s1, t1, t2, true));
    ASSERT_NE(glue, nullptr);
    EXPECT_EQ(glue->GetBuildType(), 1);
    for (double w : {0.0, 0.3, 1.0}) {
      double t = glue->GetTMin() + (glue->GetTMax() - glue->GetTMin()) * w;
      MbCartPoint3D q;
      glue->PointOn(t, q);
      EXPECT_LT(std::max(p.d1(q), p.d2(q)), 1e-7);
    }
  }
  // The plane turned in itself about its normal: the same plane, another parametrisation.
  const MbPlacement3D& place = static_cast<const MbPlane&>(**p.s2).GetPlacement();
  MbPlacement3D turned(place);
  turned.Rotate(MbAxis3D(place.GetOrigin(), place.GetAxisZ()), 0.7);
  Held<MbSurface> other(new MbPlane(turned));
  {
    std::unique_ptr<MbSurfaceIntersectionCurve> glue(c->CreateGlue(**p.s1, *other, t1, t2, true));
    ASSERT_NE(glue, nullptr);
    EXPECT_EQ(glue->GetBuildType(), 0);
    for (double w : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      double t = glue->GetTMin() + (glue->GetTMax() - glue->GetTMin()) * w;
      MbCartPoint3D q;
      glue->PointOn(t, q);
      EXPECT_LT(std::max(p.d1(q), p.d2(q)), 1e-5);
    }
  }
  --s1->useCount;
  --s2->useCount;
}

// ---- blended edges and bounds as chart surfaces ------------------------------------------------

// A blended edge stands for a chart surface when that surface is a blended edge on the same spine
// object; an equal spine that is another object does not do, nor a bound of the edge.
TEST(ChartImages, SameNormalOfBlendedEdgesGoesByTheSpine) {
  Held<MbBlendedEdge> e(closed_form::MakeCylEdge(closed_form::CylShape()));
  MbSurface& plane = const_cast<MbSurface&>(*e->GetSurfaceOne());
  MbSurface& cyl = const_cast<MbSurface&>(*e->GetSurfaceTwo());
  MbCurve3D& spine = const_cast<MbCurve3D&>(*e->GetSpine());
  Held<MbBlendedEdge> sameSpine(new MbBlendedEdge('R', plane, cyl, spine, true, 0.7, 0.7));
  Held<MbCurve3D> copy(spine.Duplicate());
  Held<MbBlendedEdge> equalSpine(new MbBlendedEdge('R', plane, cyl, *copy, false, 0.5, 0.5));
  Held<MbBlendBound> bound(new MbBlendBound(*e, 0));
  const MbChartIntersection edgeFirst(*e, plane);
  const MbChartIntersection edgeSecond(cyl, *e);
  const struct {
    const char* name;
    const MbChartIntersection* chart;
    const MbSurface* s;
    bool same;
    bool first;
  } cases[] = {
      {"the edge itself, first", &edgeFirst, e.get(), true, true},
      {"an edge on the same spine, first", &edgeFirst, sameSpine.get(), true, true},
      {"an edge on the same spine, second", &edgeSecond, sameSpine.get(), true, false},
      {"an edge on an equal spine", &edgeFirst, equalSpine.get(), false, false},
      {"an edge on an equal spine, second", &edgeSecond, equalSpine.get(), false, false},
      {"the bound of the edge", &edgeFirst, bound.get(), false, false},
      {"the plane beside the edge", &edgeFirst, &plane, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    bool first = !k.first;
    EXPECT_EQ(k.chart->IsSameNormal(k.s, first), k.same);
    EXPECT_EQ(first, k.first);
  }
}

// A chart along the plane-side boundary of a plane-cylinder blended edge, on the edge's bound of
// that side and the plane: the bound's (u, v) there are the edge's own.
struct BoundChart {
  BoundChart() : edge(closed_form::MakeCylEdge(closed_form::CylShape())) {
    MbCartPoint3D p;
    double u = 1.0;
    double v = 0.0;
    edge->PointOn(u, v, p);
    vPlane = std::fabs(p.z) < 1e-9 ? 0.0 : 1.0;
    bound = std::make_unique<Held<MbBlendBound>>(new MbBlendBound(*edge, vPlane == 1.0 ? 0 : 1));
    std::vector<MbCartPoint3D> pts;
    for (int i = 0; i < 24; ++i) pts.push_back(EdgePoint(0.4 + 2.2 * i / 23.0));
    chart = std::make_unique<MbChartIntersection>(**bound, Plane());
    const MbCartPoint3D s = pts.front();
    const MbCartPoint3D e = pts.back();
    built = chart->Init(pts.data(), static_cast<int>(pts.size()), 0.0, 0.0, 0.0, 1.0, &s, 1, 'S', &e, 1, 'S');
  }
  MbSurface& Plane() const { return const_cast<MbSurface&>(*edge->GetSurfaceOne()); }
  MbCartPoint3D EdgePoint(double u) const {
    MbCartPoint3D p;
    double v = vPlane;
    edge->PointOn(u, v, p);
    return p;
  }
  Held<MbBlendedEdge> edge;
  double vPlane = 0.0;
  std::unique_ptr<Held<MbBlendBound>> bound;
  std::unique_ptr<MbChartIntersection> chart;
  bool built = false;
};

// CreateGlue with the blended edge that the chart's bound bounds: splines (build type 0) whose
// curve on the edge takes the chart's UV points of the bound, so it runs along the edge's
// boundary v = v' and its points lie on the plane; with the bound itself, polylines (type 1).
TEST(ChartImages, GlueOverTheEdgeOfABound) {
  BoundChart b;
  ASSERT_TRUE(b.built);
  const MbChartIntersection& c = *b.chart;
  const double t1 = c.GetTMin() + 0.05 * (c.GetTMax() - c.GetTMin());
  const double t2 = c.GetTMax() - 0.05 * (c.GetTMax() - c.GetTMin());
  {
    std::unique_ptr<MbSurfaceIntersectionCurve> glue(c.CreateGlue(*b.edge, b.Plane(), t1, t2, true));
    ASSERT_NE(glue, nullptr);
    EXPECT_EQ(glue->GetBuildType(), 0);
    const MbSurfaceCurve& onEdge = glue->GetCurveOne();
    ASSERT_EQ(&onEdge.GetSurface(), b.edge.get());
    for (int i = 0; i <= 20; ++i) {
      double w =
          onEdge.GetCurve().GetTMin() + (onEdge.GetCurve().GetTMax() - onEdge.GetCurve().GetTMin()) * i / 20;
      MbCartPoint uv;
      onEdge.GetCurve().PointOn(w, uv);
      EXPECT_NEAR(uv.y, b.vPlane, 1e-9) << w;
      MbCartPoint3D p;
      b.edge->PointOn(uv.x, uv.y, p);
      EXPECT_NEAR(p.z, 0.0, 1e-9) << w;
      testkit::ExpectPoint(p, b.EdgePoint(uv.x), 1e-9);
    }
    // The ends are the chart's points at t1 and t2.
    double w0 = glue->GetTMin();
    double w1 = glue->GetTMax();
    MbCartPoint3D q0;
    MbCartPoint3D q1;
    glue->PointOn(w0, q0);
    glue->PointOn(w1, q1);
    testkit::ExpectPoint(q0, At(c, t1), 1e-6);
    testkit::ExpectPoint(q1, At(c, t2), 1e-6);
  }
  std::unique_ptr<MbSurfaceIntersectionCurve> poly(c.CreateGlue(**b.bound, b.Plane(), t1, t2, true));
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetBuildType(), 1);
}

// The spline images of a closed curve: over the whole range the plane's list closes (its
// duplicate end dropped, a closed NURBS) while the cylinder's ends a period on and stays open; a
// short range inside one segment and a range across the seam stay open from the curve's point at
// t1 to its point at t2. Every image maps back onto the curve.
TEST(ChartImages, ParamSplinesOfAClosedCurve) {
  const Pair p = PlaneCylinder();
  auto c = ClosedEllipse(p);
  c->SetExact(true);
  const MbChart& chart = *c->GetChart();
  const double segMid = 0.5 * (chart.Ordered(3).parameter + chart.Ordered(4).parameter);
  const double segLen = chart.Ordered(4).parameter - chart.Ordered(3).parameter;
  const double T = c->GetTMax() - c->GetTMin();
  MbSurface& cyl = const_cast<MbSurface&>(c->GetSurface1());
  MbSurface& plane = const_cast<MbSurface&>(c->GetSurface2());
  const struct {
    const char* name;
    double t1;
    double t2;
    bool planeClosed;
    bool isShort; // a range shorter than a ten-thousandth of a segment
  } cases[] = {
      {"a short range inside one segment", segMid - 1e-4 * segLen, segMid + 1e-4 * segLen, false, true},
      {"whole curve", c->GetTMin(), c->GetTMax(), true, false},
      {"across the seam", c->GetTMin() + 0.8 * T, c->GetTMin() + 0.3 * T, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MbNurbs na;
    MbNurbs nb;
    ASSERT_TRUE(c->CreateParamSpline(cyl, na, plane, nb, 0.0, k.t1, k.t2, true));
    EXPECT_FALSE(na.IsClosed());
    EXPECT_EQ(nb.IsClosed(), k.planeClosed);
    // An open image runs from the curve's point at t1 to its point at t2.
    for (const MbNurbs* n : {&na, &nb}) {
      if (n->IsClosed()) continue;
      const MbSurface& s = n == &na ? cyl : plane;
      MbCartPoint uv0;
      MbCartPoint uv1;
      double w0 = n->GetTMin();
      double w1 = n->GetTMax();
      n->PointOn(w0, uv0);
      n->PointOn(w1, uv1);
      testkit::ExpectPoint(SurfacePoint(s, uv0), At(*c, k.t1), 1e-7);
      testkit::ExpectPoint(SurfacePoint(s, uv1), At(*c, k.t2), 1e-7);
    }
    if (k.planeClosed) {
      MbCartPoint a0;
      MbCartPoint a1;
      double s0 = na.GetTMin();
      double s1 = na.GetTMax();
      na.PointOn(s0, a0);
      na.PointOn(s1, a1);
      EXPECT_NEAR(a1.x - a0.x, 2.0 * kPi, 1e-9);
    }
    // Through the chart's nodes within 1e-7; between them within the interpolation's own error.
    for (const MbNurbs* n : {&na, &nb}) {
      const MbSurface& s = n == &na ? cyl : plane;
      auto off = [&](double w) {
        MbCartPoint uv;
        n->PointOn(w, uv);
        const MbCartPoint3D q = SurfacePoint(s, uv);
        return std::max(p.d1(q), p.d2(q));
      };
      int nodes = 0;
      for (int q = 0; q <= chart.orderLast; ++q)
        for (double w : {chart.Ordered(q).parameter, chart.Ordered(q).parameter + T})
          if (w > n->GetTMin() && w < n->GetTMax()) {
            EXPECT_LT(off(w), 1e-7) << w;
            ++nodes;
          }
      if (!k.isShort) {
        EXPECT_GT(nodes, 4);
      }
      double worst = 0.0;
      for (int i = 0; i <= 50; ++i)
        worst = std::max(worst, off(n->GetTMin() + (n->GetTMax() - n->GetTMin()) * i / 50));
      EXPECT_LT(worst, 1e-4);
    }
  }
}

// ---- object operations ------------------------------------------------------------------------

TEST(ChartOps, SameIgnoresLimitsSenseAndInsertedNodes) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  std::unique_ptr<MbChartIntersection> copy(c->Duplicate());
  copy->Inverse();
  double dev = 0.0;
  copy->ExtChartAbs(copy->GetTMin(), copy->GetTMax(), 1e-7, dev);
  copy->SetExact(true);
  EXPECT_TRUE(copy->IsSame(*c));
  EXPECT_TRUE(c->IsSame(*copy));
  // A moved chart is another curve.
  std::unique_ptr<MbChartIntersection> moved(c->Duplicate());
  moved->Move(MbVector3D(0.0, 0.0, 1e-3));
  EXPECT_FALSE(moved->IsSame(*c));
  // An unbuilt curve is the same as an unbuilt one on the same surfaces only, never as a built one.
  MbChartIntersection unbuilt(**p.s1, **p.s2);
  EXPECT_FALSE(unbuilt.IsSame(*c));
  EXPECT_FALSE(c->IsSame(unbuilt));
  EXPECT_TRUE(unbuilt.IsSame(unbuilt));
  MbChartIntersection again(**p.s1, **p.s2);
  EXPECT_TRUE(again.IsSame(unbuilt));
  MbChartIntersection swapped(**p.s2, **p.s1);
  EXPECT_FALSE(swapped.IsSame(unbuilt));
  MbChartIntersection none{TapeInit{}};
  EXPECT_FALSE(none.IsSame(unbuilt));
  EXPECT_FALSE(unbuilt.IsSame(none));
  EXPECT_TRUE(none.IsSame(none));
}

TEST(ChartOps, SetEqualCopiesClosureSenseAndSurfaces) {
  const Pair p = PlaneCylinder();
  auto closed = ClosedEllipse(p);
  closed->Inverse();
  const Pair q = CylinderCylinder();
  auto target = Build(q, Sample(q, -1.0, 1.0, 9));
  ASSERT_TRUE(target->SetEqual(*closed));
  EXPECT_TRUE(target->IsClosed());
  EXPECT_EQ(target->GetStartLimit(), target->GetEndLimit());
  EXPECT_EQ(target->GetSense(), '-');
  EXPECT_EQ(&target->GetSurface1(), &**p.s1);
  EXPECT_EQ((*p.s1)->GetUseCount(), 3);
  EXPECT_TRUE(target->IsSame(*closed));
  target->SetExact(true);
  closed->SetExact(true);
  for (double w : {0.1, 0.5, 0.9}) {
    const double t = closed->GetTMin() + w * (closed->GetTMax() - closed->GetTMin());
    testkit::ExpectPoint(At(*target, t), At(*closed, t), 1e-12);
  }
  // An unbuilt source: its surfaces, no chart.
  MbChartIntersection unbuilt(**q.s1, **q.s2);
  ASSERT_TRUE(target->SetEqual(unbuilt));
  EXPECT_FALSE(target->IsBuilt());
  EXPECT_EQ(&target->GetSurface1(), &**q.s1);
  EXPECT_EQ((*p.s1)->GetUseCount(), 2);
}

// A curve on surfaces of its own (use count 1).
struct OwnCurve {
  std::unique_ptr<MbChartIntersection> curve;
  MbSurface* s1;
  MbSurface* s2;
};

OwnCurve MakeOwn() {
  const Pair p = PlaneCylinder();
  OwnCurve k;
  k.s1 = static_cast<MbSurface*>((*p.s1)->Duplicate());
  k.s2 = static_cast<MbSurface*>((*p.s2)->Duplicate());
  k.curve = std::make_unique<MbChartIntersection>(*k.s1, *k.s2);
  const std::vector<MbCartPoint3D> pts = Sample(p, 0.2, 2.5, 12);
  EXPECT_TRUE(k.curve->Init(pts.data(), 12, 0.0, 0.0, 0.0, 1.0, &pts.front(), 1, 'S', &pts.back(), 1, 'S'));
  return k;
}

// Similarity matrices move chart and surfaces together; a non-uniform matrix changes nothing.
TEST(ChartOps, TransformBySimilaritiesOnly) {
  MbMatrix3D rotation;
  rotation.SetEl(0, 0, 0.0);
  rotation.SetEl(0, 1, -1.0);
  rotation.SetEl(1, 0, 1.0);
  rotation.SetEl(1, 1, 0.0);
  rotation.SetEl(3, 0, 1.0);
  rotation.SetEl(3, 2, -2.0);
  MbMatrix3D uniform;
  for (int i = 0; i < 3; ++i) uniform.SetEl(i, i, 2.5);
  MbMatrix3D skew;
  skew.SetEl(0, 0, 2.0);
  for (const MbMatrix3D* m : {&rotation, &uniform, &skew}) {
    OwnCurve k = MakeOwn();
    const bool similar = m != &skew;
    std::vector<MbCartPoint3D> before;
    const double t0 = k.curve->GetTMin();
    const double t1 = k.curve->GetTMax();
    for (int i = 0; i <= 8; ++i) before.push_back(At(*k.curve, t0 + (t1 - t0) * i / 8.0));
    const MbCartPoint3D surfBefore = SurfacePoint(*k.s2, MbCartPoint(0.3, 0.4));
    k.curve->Transform(*m);
    for (int i = 0; i <= 8; ++i) {
      MbCartPoint3D want = before[static_cast<size_t>(i)];
      if (similar) want.Transform(*m);
      testkit::ExpectPoint(At(*k.curve, t0 + (t1 - t0) * i / 8.0), want, 1e-9);
    }
    MbCartPoint3D surfWant = surfBefore;
    if (similar) surfWant.Transform(*m);
    testkit::ExpectPoint(SurfacePoint(*k.s2, MbCartPoint(0.3, 0.4)), surfWant, 1e-9);
    // The transformed chart still lies on its transformed surfaces.
    k.curve->SetExact(true);
    MbCartPoint uv1;
    MbCartPoint uv2;
    const double tm = 0.5 * (t0 + t1);
    ASSERT_TRUE(k.curve->ParmPoints(tm, uv1, uv2));
    testkit::ExpectPoint(SurfacePoint(*k.s1, uv1), At(*k.curve, tm), 1e-7);
  }
}

// Move with shared surfaces: the chart and the cached exact node move, the surfaces stay.
TEST(ChartOps, MoveLeavesSharedSurfaces) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  c->SetExact(true);
  const double t = c->GetTMin() + 0.37 * (c->GetTMax() - c->GetTMin());
  const MbCartPoint3D before = At(*c, t); // leaves the exact node at t
  const MbCartPoint3D surfBefore = SurfacePoint(**p.s1, MbCartPoint(0.3, 0.4));
  const MbVector3D v(1.0, -2.0, 0.5);
  c->Move(v);
  testkit::ExpectPoint(At(*c, t), MbCartPoint3D(before.x + v.x, before.y + v.y, before.z + v.z), 1e-12);
  testkit::ExpectPoint(SurfacePoint(**p.s1, MbCartPoint(0.3, 0.4)), surfBefore, 0.0);
  // Unshared surfaces move along.
  OwnCurve k = MakeOwn();
  const MbCartPoint3D own = SurfacePoint(*k.s1, MbCartPoint(0.3, 0.4));
  k.curve->Move(v);
  testkit::ExpectPoint(SurfacePoint(*k.s1, MbCartPoint(0.3, 0.4)),
                       MbCartPoint3D(own.x + v.x, own.y + v.y, own.z + v.z), 1e-12);
}

TEST(ChartOps, RotateAboutAUnitAxis) {
  OwnCurve k = MakeOwn();
  const double t = k.curve->GetTMin() + 0.4 * (k.curve->GetTMax() - k.curve->GetTMin());
  MbCartPoint3D want = At(*k.curve, t);
  const MbAxis3D axis(MbCartPoint3D(1, 0, 0), MbVector3D(0, 1, 1));
  want.Rotate(axis, 0.6);
  k.curve->Rotate(axis, 0.6);
  testkit::ExpectPoint(At(*k.curve, t), want, 1e-9);
}

// Scale answers false; a uniform factor rescales points and tangents and keeps the curve on its
// rescaled surfaces.
TEST(ChartOps, ScaleAnswersFalse) {
  OwnCurve k = MakeOwn();
  const double t = k.curve->GetTMin() + 0.4 * (k.curve->GetTMax() - k.curve->GetTMin());
  const MbCartPoint3D before = At(*k.curve, t);
  const double scaleBefore = k.curve->GetChart()->paramScale;
  double factor = 7.0;
  EXPECT_FALSE(k.curve->Scale(2.0, 2.0, 2.0, factor));
  EXPECT_EQ(factor, 7.0);
  testkit::ExpectPoint(At(*k.curve, t), MbCartPoint3D(2 * before.x, 2 * before.y, 2 * before.z), 1e-9);
  EXPECT_DOUBLE_EQ(k.curve->GetChart()->paramScale, scaleBefore / 2.0);
  k.curve->SetExact(true);
  MbCartPoint uv1;
  MbCartPoint uv2;
  ASSERT_TRUE(k.curve->ParmPoints(t, uv1, uv2));
  testkit::ExpectPoint(SurfacePoint(*k.s1, uv1), At(*k.curve, t), 1e-7);
  testkit::ExpectPoint(SurfacePoint(*k.s2, uv2), At(*k.curve, t), 1e-7);
  // Non-uniform: nothing changes.
  const MbCartPoint3D now = At(*k.curve, t);
  EXPECT_FALSE(k.curve->Scale(2.0, 1.0, 1.0, factor));
  testkit::ExpectPoint(At(*k.curve, t), now, 0.0);
}

TEST(ChartOps, ScaleLimitParamKeepsThePoints) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  auto ref = std::unique_ptr<MbChartIntersection>(c->Duplicate());
  ref->ExtChartDeviation(ref->GetTMin(), ref->GetTMax(), 0.3);
  const double t0 = c->GetTMin();
  const double t1 = c->GetTMax();
  std::vector<double> params;
  for (int i = 0; i <= c->GetChart()->lastIndex; ++i)
    params.push_back(c->GetChart()->chartNodes[static_cast<size_t>(i)].parameter);
  const MbVector3D tan0 = c->GetChart()->chartNodes[0].tangent;
  c->ScaleLimitParam(2.0);
  EXPECT_DOUBLE_EQ(c->GetTMin(), 2.0 * t0);
  EXPECT_DOUBLE_EQ(c->GetTMax(), 2.0 * t1);
  for (size_t i = 0; i < params.size(); ++i)
    EXPECT_DOUBLE_EQ(c->GetChart()->chartNodes[i].parameter, 2.0 * params[i]);
  testkit::ExpectVector(c->GetChart()->chartNodes[0].tangent, tan0 * 0.5, 1e-15);
  for (int i = 0; i <= 10; ++i) {
    const double t = t0 + (t1 - t0) * (i + 0.3) / 11.0;
    testkit::ExpectPoint(At(*c, 2.0 * t), At(*ref, t), 1e-9);
  }
}

TEST(ChartOps, InverseTwiceRestores) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  const double t = c->GetTMin() + 0.3 * (c->GetTMax() - c->GetTMin());
  const MbCartPoint3D a = At(*c, t);
  EXPECT_FALSE(c->IsInvert());
  c->Inverse();
  EXPECT_TRUE(c->IsInvert());
  c->Inverse();
  EXPECT_FALSE(c->IsInvert());
  testkit::ExpectPoint(At(*c, t), a, 0.0);
}

// ---- point projection -------------------------------------------------------------------------

// The nearest point of the exact curve by a dense search refined around its best sample.
double BruteNearest(const MbChartIntersection& c, const MbCartPoint3D& q, double& best) {
  const double t0 = c.GetTMin();
  const double t1 = c.GetTMax();
  auto dist = [&](double t) { return MbVector3D(q, At(c, t)).Length(); };
  double bt = t0;
  double bd = dist(t0);
  const int n = 2000;
  for (int i = 1; i <= n; ++i) {
    const double t = t0 + (t1 - t0) * i / n;
    const double d = dist(t);
    if (d < bd) bd = d, bt = t;
  }
  double h = (t1 - t0) / n;
  for (int round = 0; round < 4; ++round) {
    const double lo = bt - h;
    for (int i = 0; i <= 40; ++i) {
      const double t = std::min(std::max(lo + 2.0 * h * i / 40.0, t0), t1);
      const double d = dist(t);
      if (d < bd) bd = d, bt = t;
    }
    h /= 20.0;
  }
  best = bt;
  return bd;
}

// NearPointProjection against the dense search: points near open and closed curves in both senses.
TEST(ChartProjection, NearestFootMatchesDenseSearch) {
  const Pair p = PlaneCylinder();
  for (bool closed : {false, true}) {
    for (bool inverted : {false, true}) {
      SCOPED_TRACE(std::string(closed ? "closed" : "open") + (inverted ? " inverted" : ""));
      auto c = closed ? ClosedEllipse(p) : OpenEllipse(p);
      if (inverted) c->Inverse();
      c->SetExact(true);
      std::mt19937 rng(closed * 2 + inverted);
      std::uniform_real_distribution<double> uni(0.05, 0.95);
      std::uniform_real_distribution<double> off(-0.3, 0.3);
      for (int i = 0; i < 25; ++i) {
        const double ts = c->GetTMin() + uni(rng) * (c->GetTMax() - c->GetTMin());
        MbCartPoint3D q = At(*c, ts);
        q = MbCartPoint3D(q.x + off(rng), q.y + off(rng), q.z + off(rng));
        double bt = 0.0;
        const double bd = BruteNearest(*c, q, bt);
        double t = c->GetTMin();
        ASSERT_TRUE(c->NearPointProjection(q, t, false));
        EXPECT_NEAR(MbVector3D(q, At(*c, t)).Length(), bd, 1e-8) << i;
        EXPECT_NEAR(t, bt, 1e-4 * (c->GetTMax() - c->GetTMin())) << i;
      }
    }
  }
}

// ExactProj from a nearby parameter reaches the foot: the chord from q is normal to the curve.
TEST(ChartProjection, ExactProjFromThePreviousFoot) {
  const Pair p = PlaneCylinder();
  for (bool inverted : {false, true}) {
    auto c = OpenEllipse(p);
    if (inverted) c->Inverse();
    const double ts = c->GetTMin() + 0.43 * (c->GetTMax() - c->GetTMin());
    c->SetExact(true);
    const MbCartPoint3D on = At(*c, ts);
    MbVector3D d;
    double tt = ts;
    c->FirstDer(tt, d);
    MbVector3D n = d | MbVector3D(0.3, -0.2, 1.0);
    n.Normalize();
    const MbCartPoint3D q(on.x + 0.1 * n.x, on.y + 0.1 * n.y, on.z + 0.1 * n.z);
    double t = ts + 0.02;
    ASSERT_TRUE(c->ExactProj(q, t));
    EXPECT_NEAR(t, ts, 1e-6);
    MbVector3D der;
    tt = t;
    c->FirstDer(tt, der);
    EXPECT_LT(std::fabs(MbVector3D(q, At(*c, t)) * der) / der.Length(), 1e-9);
  }
}

TEST(ChartProjection, ShortcutsAndRefusals) {
  const Pair p = PlaneCylinder();
  auto c = OpenEllipse(p);
  // On the start's normal plane at the given distance: the start, at once.
  const MbHeptaVector& s = c->GetStartLimit()->nodes[0];
  MbVector3D n = s.tangent | MbVector3D(0.0, 0.0, 1.0);
  n.Normalize();
  const MbCartPoint3D q(s.point.x + 0.5 * n.x, s.point.y + 0.5 * n.y, s.point.z + 0.5 * n.z);
  double t = 123.0;
  EXPECT_TRUE(c->DistPointProjection(q, 0.5, t, false));
  EXPECT_EQ(t, c->GetTMin());
  // Beyond the open end along its tangent: the end.
  MbVector3D d;
  double te = c->GetTMax();
  c->FirstDer(te, d);
  d.Normalize();
  const MbCartPoint3D e = At(*c, c->GetTMax());
  const MbCartPoint3D beyond(e.x + 0.5 * d.x, e.y + 0.5 * d.y, e.z + 0.5 * d.z);
  t = c->GetTMin();
  c->NearPointProjection(beyond, t, false);
  EXPECT_NEAR(t, c->GetTMax(), 1e-9);
  // A point on the curve stops the search with the exact foot.
  const double ton = c->GetTMin() + 0.61 * (c->GetTMax() - c->GetTMin());
  c->SetExact(true);
  t = c->GetTMin();
  ASSERT_TRUE(c->NearPointProjection(At(*c, ton), t, false));
  EXPECT_NEAR(t, ton, 1e-8);
  // An unbuilt curve answers false and leaves t.
  MbChartIntersection unbuilt(**p.s1, **p.s2);
  t = 5.0;
  EXPECT_FALSE(unbuilt.DistPointProjection(q, 0.0, t, true));
  EXPECT_FALSE(unbuilt.NearPointProjection(q, t, true));
  EXPECT_FALSE(unbuilt.ExactProj(q, t));
  EXPECT_EQ(t, 5.0);
}

} // namespace

/*
 * Checks the functions that turn curves stored as 2D data on surfaces into plain 3D curves. The
 * first tests build an intersection curve or a surface curve, ask for its space curve and compare
 * its kind and points with the exact geometry. The later ones exercise the two steps for point
 * data: mapping a 2D point list through a surface, and laying a curve through the mapped 3D
 * points. Results come back as raw pointers that the tests own, and surfaces are held by a use
 * count for the whole test.
 */
#include "vw3surf/intcurve/space_curve_of_surface_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keeps one use of a counted object while the holder lives: the constructor raises the count and
// the destructor calls Release. Copying is deleted because a copied holder would release a use it
// had not counted.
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

MbPlane* NewPlane(double z) {
  return new MbPlane(MbCartPoint3D(0.0, 0.0, z), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0));
}

SArray<MbCartPoint> Wave(int n) {
  SArray<MbCartPoint> p;
  for (int k = 0; k < n; ++k) p.Add(MbCartPoint(0.3 * k, 0.5 * std::sin(0.7 * k)));
  return p;
}

} // namespace

TEST(SpaceCurveOfIntersection, TwoPlanesGiveOneSegment) {
  Held<MbPlane> a(NewPlane(0.0));
  Held<MbPlane> b(
      new MbPlane(MbCartPoint3D(0.0, 0.0, 0.0), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 0.0, 1.0)));
  // Both planes map (u, 0) to (u, 0, 0), so the halves describe the same piece of the x axis, from
  // 0 to 2.
  MbSurfaceIntersectionCurve c(*a, MbCartPoint(0.0, 0.0), MbCartPoint(2.0, 0.0), *b, MbCartPoint(0.0, 0.0),
                               MbCartPoint(2.0, 0.0));
  std::unique_ptr<MbCurve3D> s(SpaceCurveOfIntersection(c));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->IsA(), gt_LineSegment3D);
  MbCartPoint3D p, q;
  double t = c.GetTMin();
  c.PointOn(t, p);
  t = s->GetTMin();
  s->PointOn(t, q);
  EXPECT_LT((p - q).Length(), Math3D::metricEpsilon);
}

TEST(SpaceCurveOfIntersection, TakesTheCurveOnThePlaneAlsoSecond) {
  Held<MbPlane> plane(NewPlane(0.5));
  Held<MbCylinderSurface> cylinder(new MbCylinderSurface(MbPlacement3D(), 2.0, 1.0));
  MbCircle circle(MbCartPoint(0.0, 0.0), 2.0);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  // The cylinder's half first: its 2D line would give a line's image, the plane's the circle.
  MbSurfaceIntersectionCurve c(*cylinder, line, *plane, circle, 0, false, false);
  std::unique_ptr<MbCurve3D> s(SpaceCurveOfIntersection(c));
  ASSERT_NE(s, nullptr);
  // Seventeen samples with both ends included. Height 0.5 and radius 2 together pin each one to
  // the circle; a straight image would fail the radius check between its ends.
  for (int i = 0; i <= 16; ++i) {
    double t = s->GetTMin() + (s->GetTMax() - s->GetTMin()) * i / 16;
    MbCartPoint3D p;
    s->PointOn(t, p);
    EXPECT_NEAR(p.z, 0.5, 1e-9);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-9);
  }
}

TEST(SpaceCurveOfSurfaceCurve, NurbsOnAPlaneIsExact) {
  Held<MbPlane> plane(NewPlane(0.5));
  // A plane maps (u, v) to space affinely, and the affine image of a NURBS curve is the curve of
  // its mapped control points. That is why the points below may differ by rounding only.
  MbNurbs* flat = new MbNurbs(3, Wave(7), false);
  MbSurfaceCurve sc(*plane, *flat, true);
  std::unique_ptr<MbCurve3D> s(SpaceCurveOfSurfaceCurve(sc));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->IsA(), gt_Nurbs3D);
  for (int i = 0; i <= 40; ++i) {
    double t = flat->GetTMin() + (flat->GetTMax() - flat->GetTMin()) * i / 40;
    MbCartPoint uv;
    // PointOn gets a copy, so the space curve is evaluated at the same t whatever the call does to
    // its argument.
    double tu = t;
    flat->PointOn(tu, uv);
    MbCartPoint3D p, q;
    plane->PointOn(uv.x, uv.y, p);
    s->PointOn(t, q);
    EXPECT_LT((p - q).Length(), 1e-12) << t;
  }
}

TEST(SpaceCurveOfSurfaceCurve, TrimmedBackwardsHasSenseMinusOne) {
  Held<MbPlane> plane(NewPlane(0.0));
  MbPolyline* basis = new MbPolyline(Wave(8), false);
  // The 8 points give the basis the range 0 to 7; the trim runs from 5 down to 2 with sense -1,
  // which the 3D curve has to carry over.
  MbTrimmedCurve* trimmed = new MbTrimmedCurve(*basis, 5.0, 2.0, -1);
  MbSurfaceCurve sc(*plane, *trimmed, true);
  std::unique_ptr<MbCurve3D> s(SpaceCurveOfSurfaceCurve(sc));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->IsA(), gt_TrimmedCurve3D);
  EXPECT_EQ(static_cast<MbTrimmedCurve3D&>(*s).GetSense(), -1);
}

TEST(MapPointsOntoSurface, CarriedIndicesAndGrowth) {
  Held<MbPlane> plane(NewPlane(0.25));
  const SArray<MbCartPoint> nodes = Wave(11);
  MbBezier bezier(nodes, false);
  MbPolyline polyline(nodes, false);
  // first is the index of the first point taken and step the distance to the next. In a list of 11
  // points, first 3 and step 5 pick indices 3 and 8, so two points come out.
  struct Case {
    const MbPolyCurve* c;
    unsigned first, step;
  } cases[] = {{&polyline, 0, 1}, {&bezier, 1, 3}, {&polyline, 0, 2}, {&polyline, 3, 5}};
  for (const Case& k : cases) {
    SArray<MbCartPoint3D> out;
    MapPointsOntoSurface(*k.c, *plane, k.first, k.step, out);
    unsigned j = 0;
    for (unsigned i = k.first; i < k.c->pointList.Count(); i += k.step, ++j) {
      ASSERT_LT(j, out.Count());
      EXPECT_DOUBLE_EQ(out[j].x, k.c->pointList[i].x);
      EXPECT_DOUBLE_EQ(out[j].y, k.c->pointList[i].y);
      EXPECT_DOUBLE_EQ(out[j].z, 0.25);
    }
    EXPECT_EQ(out.Count(), j);
  }
  // A step of 0 appends nothing; a list longer than the growth step's 16 bits grows by the widest.
  SArray<MbCartPoint3D> none;
  MapPointsOntoSurface(polyline, *plane, 0, 0, none);
  EXPECT_EQ(none.Count(), 0u);
  SArray<MbCartPoint> many;
  for (int k = 0; k < 70000; ++k) many.Add(MbCartPoint(k * 1e-3, 0.0));
  MbPolyline longer(many, false);
  SArray<MbCartPoint3D> out;
  MapPointsOntoSurface(longer, *plane, 0, 1, out);
  EXPECT_EQ(out.Count(), 70000u);
  EXPECT_EQ(out.Delta(), UINT16_MAX);
}

TEST(CurveThroughPoints, CountsAndClosingPoint) {
  // One point gives no curve and a null result; two are enough for a NURBS curve.
  SArray<MbCartPoint3D> one;
  one.Add(MbCartPoint3D(0, 0, 0));
  EXPECT_EQ(CurveThroughPoints(one, false, true), nullptr);
  one.Add(MbCartPoint3D(1, 0, 0));
  std::unique_ptr<MbCurve3D> seg(CurveThroughPoints(one, false, true));
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->IsA(), gt_Nurbs3D);

  // Gives 24 points 15 degrees apart on the unit circle. With repeat the first point is added
  // again as the 25th, so the list itself closes.
  auto ring = [](bool repeat) {
    SArray<MbCartPoint3D> p;
    for (int k = 0; k < 24; ++k)
      p.Add(MbCartPoint3D(std::cos(2 * kPi * k / 24), std::sin(2 * kPi * k / 24), 0));
    if (repeat) p.Add(p[0]);
    return p;
  };
  SArray<MbCartPoint3D> open = ring(false), shut = ring(true);
  std::unique_ptr<MbCurve3D> a(CurveThroughPoints(open, true, true));
  std::unique_ptr<MbCurve3D> b(CurveThroughPoints(shut, true, true));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // CurveThroughPoints may change the list it is given: for a closed NURBS the missing closing
  // point is appended, 24 becoming 25. A list that already ends on its first point must stay at
  // 25.
  if (a->IsA() == gt_Nurbs3D) {
    EXPECT_EQ(open.Count(), 25u);
  }
  EXPECT_EQ(shut.Count(), 25u);
  // With the last argument false the result is a Bezier curve, and the list keeps its 24 points
  // even though the curve is closed.
  SArray<MbCartPoint3D> plain = ring(false);
  std::unique_ptr<MbCurve3D> bez(CurveThroughPoints(plain, true, false));
  ASSERT_NE(bez, nullptr);
  EXPECT_EQ(bez->IsA(), gt_Bezier3D);
  EXPECT_EQ(plain.Count(), 24u);
}

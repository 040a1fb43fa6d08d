// The bounded surface's queries restricted to its region: the box, the loops prepared for a
// triangulation, the mesh, the border pieces, curve intersections and distances, checked against
// closed forms on planes, cylinders and a paraboloid.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/test_curve3d.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/curve/detail/pair_budget.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/detail/bounded_grid_loops.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/tests/elementary/bounded_region_fixture.h"

namespace {

using namespace bounded_fixture;

constexpr double kPi = 3.14159265358979323846;

// Deletes a 2D curve or contour made for the caller (use count 0).
template <class T>
struct Owned {
  explicit Owned(T* o) : obj(o) {
    if (obj != nullptr) obj->AddRef();
  }
  ~Owned() {
    if (obj != nullptr) obj->Release();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return obj; }
  T* obj;
};

// The square [0, 4] x [0, 3] with the hole [1, 2] x [1, 2] on the plane z = 0 (u = x, v = y).
MbCurveBoundedSurface* SquareWithHole(MbPlane& plane) {
  return Bounded(plane, {Rect(0, 0, 4, 3, true), Rect(1, 1, 2, 2, false)});
}

double ShoelaceArea(const SArray<MbCartPoint>& p) {
  double a = 0.0;
  for (unsigned i = 0; i < p.Count(); ++i) {
    const MbCartPoint& q = p[i];
    const MbCartPoint& r = p[(i + 1) % p.Count()];
    a += q.x * r.y - r.x * q.y;
  }
  return 0.5 * a;
}

void ExpectBox(const MbCube& box, const MbCartPoint3D& lo, const MbCartPoint3D& hi, double eps) {
  EXPECT_NEAR(box.pmin.x, lo.x, eps);
  EXPECT_NEAR(box.pmin.y, lo.y, eps);
  EXPECT_NEAR(box.pmin.z, lo.z, eps);
  EXPECT_NEAR(box.pmax.x, hi.x, eps);
  EXPECT_NEAR(box.pmax.y, hi.y, eps);
  EXPECT_NEAR(box.pmax.z, hi.z, eps);
}

// ---- box ----------------------------------------------------------------------------------

TEST(CurveBoundedSurfaceRegion, PlaneBoxIsTheOuterContoursBox) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> holed(SquareWithHole(*plane));
  Held<MbCurveBoundedSurface> plain(Bounded(*plane, {Rect(0, 0, 4, 3, true)}));
  MbCube box, outer, same;
  holed->CalculateGabarit(box);
  holed->GetCurve(0)->AddYourGabaritTo(outer);
  plain->CalculateGabarit(same);
  const double eps = Math3D::metricAccuracy;
  ExpectBox(box, MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 3, 0), eps);
  ExpectBox(box, outer.pmin, outer.pmax, 0.0);
  ExpectBox(same, box.pmin, box.pmax, 0.0);
  // A box that held something is overwritten.
  MbCube stale(MbCartPoint3D(-9, -9, -9), MbCartPoint3D(9, 9, 9));
  holed->CalculateGabarit(stale);
  ExpectBox(stale, box.pmin, box.pmax, 0.0);
}

TEST(CurveBoundedSurfaceRegion, FullCoverOfACylinderUsesItsCachedBox) {
  MbPlacement3D place;
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 2.0));
  Held<MbCurveBoundedSurface> s(Bounded(*cyl, {Rect(0, 0, 2 * kPi, 1, true)}));
  cyl->gabarit.SetEmpty();
  MbCube box;
  s->CalculateGabarit(box);
  EXPECT_FALSE(cyl->gabarit.IsEmpty());
  MbCube expected;
  s->GetCurve(0)->AddYourGabaritTo(expected);
  expected |= cyl->gabarit;
  ExpectBox(box, expected.pmin, expected.pmax, 0.0);
  ExpectBox(box, MbCartPoint3D(-1, -1, 0), MbCartPoint3D(1, 1, 2), Math3D::metricAccuracy);
}

TEST(CurveBoundedSurfaceRegion, CylinderBandBoxHoldsTheRegion) {
  MbPlacement3D place;
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 1.0));
  Held<MbCurveBoundedSurface> s(Bounded(*cyl, {Rect(0.5, 0.2, 2.0, 0.8, true)}));
  MbCube box;
  s->CalculateGabarit(box);
  // x = cos u, y = sin u, z = v over u in [0.5, 2], v in [0.2, 0.8].
  const double eps = Math3D::metricAccuracy;
  ExpectBox(box, MbCartPoint3D(std::cos(2.0), std::min(std::sin(0.5), std::sin(2.0)), 0.2),
            MbCartPoint3D(std::cos(0.5), 1.0, 0.8), eps);
}

// z = u^2 + v^2 over [-2, 2]^2: the minimum at (0, 0) inside the lattice.
TEST(CurveBoundedSurfaceRegion, ExtremeInAHoleIsRejected) {
  Held<TestParaboloid> bowl(new TestParaboloid(1.0, 1.0, 0.0, -2.0, 2.0, -2.0, 2.0));
  const Loop outer = Rect(-1.0, -0.9, 1.3, 1.1, true);
  Held<MbCurveBoundedSurface> solid(Bounded(*bowl, {outer}));
  Held<MbCurveBoundedSurface> holed(Bounded(*bowl, {outer, Rect(-0.3, -0.25, 0.35, 0.3, false)}));
  MbCube full, cut;
  solid->CalculateGabarit(full);
  holed->CalculateGabarit(cut);
  const double eps = Math3D::metricAccuracy;
  // The Newton point of the whole region reaches the true minimum.
  EXPECT_NEAR(full.pmin.z, 0.0, eps);
  // In the hole it is rejected: the box keeps the lattice and contour points only, and still
  // holds the region (whose minimum is on the hole's border, 0.25^2 at (0, -0.25)).
  EXPECT_GT(cut.pmin.z, eps);
  EXPECT_LE(cut.pmin.z, 0.0625 + eps);
  EXPECT_NEAR(cut.pmax.z, 1.3 * 1.3 + 1.1 * 1.1, eps);
}

// ---- loops for a triangulation ------------------------------------------------------------

TEST(CurveBoundedSurfaceRegion, LoopsAreOrientedOuterFirst) {
  Held<MbPlane> plane(new MbPlane());
  struct Case {
    bool outerCcw, holeCcw;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const Case& c : cases) {
    Held<MbCurveBoundedSurface> s(
        Bounded(*plane, {Rect(0, 0, 4, 3, c.outerCcw), Rect(1, 1, 2, 2, c.holeCcw)}));
    PArray<SArray<MbCartPoint>> loops(0, 1, true);
    ASSERT_EQ(detail::BoundedGridLoops(*s, 0.01, grt_Params, loops), 2);
    ASSERT_EQ(loops.Count(), 2u);
    EXPECT_NEAR(ShoelaceArea(*loops[0]), 12.0, Math3D::paramAccuracy);
    EXPECT_NEAR(ShoelaceArea(*loops[1]), -1.0, Math3D::paramAccuracy);
  }
}

TEST(CurveBoundedSurfaceRegion, LoopsGrowByTheAutomaticStep) {
  // A polygon of many points must not copy its list again every few points.
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(Bounded(*plane, {Rect(0, 0, 4, 3, true), Rect(1, 1, 2, 2, false)}));
  PArray<SArray<MbCartPoint>> loops(0, 1, true);
  ASSERT_EQ(detail::BoundedGridLoops(*s, 0.01, grt_Params, loops), 2);
  for (const SArray<MbCartPoint>* loop : loops) EXPECT_LT(loop->Delta(), 3u);
}

TEST(CurveBoundedSurfaceRegion, CollapsedOuterLoopGivesNoLoops) {
  Held<MbPlane> plane(new MbPlane());
  // Earlier entries of the caller's list stay.
  PArray<SArray<MbCartPoint>> loops(0, 1, true);
  loops.Add(new SArray<MbCartPoint>(0, 1));
  const double tiny = 1e-9;
  Held<MbCurveBoundedSurface> s(
      Bounded(*plane, {Rect(0, 0, tiny, tiny, true), Rect(0.2, 0.2, 0.6, 0.6, false)}));
  EXPECT_EQ(detail::BoundedGridLoops(*s, 0.01, grt_PointsNormals, loops), 0);
  EXPECT_EQ(loops.Count(), 1u);
  // A collapsed hole is left out, the outer loop kept.
  Held<MbCurveBoundedSurface> t(
      Bounded(*plane, {Rect(0, 0, 1, 1, true), Rect(0.5, 0.5, 0.5 + tiny, 0.5 + tiny, false)}));
  EXPECT_EQ(detail::BoundedGridLoops(*t, 0.01, grt_PointsNormals, loops), 1);
  ASSERT_EQ(loops.Count(), 2u);
  EXPECT_NEAR(ShoelaceArea(*loops[1]), 1.0, Math3D::paramAccuracy);
}

TEST(CurveBoundedSurfaceRegion, LoopToleranceFromTheBox) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> big(Bounded(*plane, {Rect(0, 0, 400, 300, true)}));
  // Spans 700 over a diagonal of 500.
  EXPECT_NEAR(detail::BoundedGridTolerance(*big), Math3D::metricAccuracy * 700.0 / 500.0, 1e-15);
  Held<MbCurveBoundedSurface> small(Bounded(*plane, {Rect(0, 0, 1e-3, 1e-3, true)}));
  EXPECT_EQ(detail::BoundedGridTolerance(*small), std::max(Math3D::metricAccuracy * 2e-3, 1e-7));
}

// ---- mesh and area ------------------------------------------------------------------------

TEST(CurveBoundedSurfaceRegion, MeshOfTheContours) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  MbMesh mesh;
  s->CalculateMesh(0.01, mesh);
  EXPECT_EQ(mesh.PolygonsCount(), 8u);
  EXPECT_EQ(mesh.item, static_cast<const void*>(s.obj));
  EXPECT_EQ(mesh.itemType, mit_Surface);
  double area = 1, volume = 1;
  MbVector3D centre(1, 1, 1);
  EXPECT_FALSE(s->GetAreaVolume(area, volume, centre));
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(volume, 0.0);
  EXPECT_EQ(centre.x, 0.0);
}

// ---- border pieces ------------------------------------------------------------------------

TEST(CurveBoundedSurfaceRegion, LimitPointsWrapOverTheOuterContour) {
  Held<MbPlane> plane(new MbPlane());
  const Loop tri = {{0, 0}, {3, 0}, {1, 2}};
  Held<MbCurveBoundedSurface> s(Bounded(*plane, {tri, Rect(0.8, 0.3, 1.2, 0.6, false)}));
  struct Case {
    int k;
    int corner;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {0, 2}, {4, 0}, {-1, 1}, {7, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
  for (const Case& c : cases) {
    // INT_MIN = -2^31: (-2^31) mod 3 = 1, so corner index 0; INT_MAX = 2^31 - 1 mod 3 = 1 too.
    MbCartPoint uv;
    MbCartPoint3D p;
    s->GetLimitPoint(c.k, uv);
    s->GetLimitPoint(c.k, p);
    EXPECT_EQ(uv.x, tri[size_t(c.corner)].x) << c.k;
    EXPECT_EQ(uv.y, tri[size_t(c.corner)].y) << c.k;
    EXPECT_NEAR(p.x, tri[size_t(c.corner)].x, Math3D::metricAccuracy) << c.k;
    EXPECT_NEAR(p.y, tri[size_t(c.corner)].y, Math3D::metricAccuracy) << c.k;
    EXPECT_EQ(s->GetLimitPoint(c.k).x, p.x);
  }
}

TEST(CurveBoundedSurfaceRegion, SegmentsWrapAndCopy) {
  Held<MbPlane> plane(new MbPlane());
  const Loop tri = {{0, 0}, {3, 0}, {1, 2}};
  Held<MbCurveBoundedSurface> s(Bounded(*plane, {tri, Rect(0.8, 0.3, 1.2, 0.6, false)}));
  const MbContour& outer = s->GetCurve(0)->GetContour();
  const MbContour& hole = s->GetCurve(1)->GetContour();
  // GetSegment gives the segments themselves, both indices cyclic.
  EXPECT_EQ(s->GetSegment(0, 0), outer.GetSegment(0));
  EXPECT_EQ(s->GetSegment(0, -1), outer.GetSegment(2));
  EXPECT_EQ(s->GetSegment(-1, -1), hole.GetSegment(3));
  EXPECT_EQ(s->GetSegment(-2, 5), outer.GetSegment(2));
  EXPECT_EQ(s->GetSegment(INT_MIN, INT_MIN), outer.GetSegment(size_t((INT_MIN % 3) + 3)));
  // MakeSegment(-1, true): a copy of the last outer segment; false reverses it.
  Owned<MbLineSegment> last(s->MakeSegment(-1, true));
  ASSERT_NE(last.obj, nullptr);
  EXPECT_NE(static_cast<const MbCurve2D*>(last.obj), outer.GetSegment(2));
  EXPECT_EQ(last->GetPoint1().x, 1.0);
  EXPECT_EQ(last->GetPoint2().x, 0.0);
  Owned<MbLineSegment> back(s->MakeSegment(2, false));
  EXPECT_EQ(back->GetPoint1().x, 0.0);
  EXPECT_EQ(back->GetPoint2().y, 2.0);
  // Of a hole, and the rectangle's side for a contour out of range.
  Owned<MbCurve2D> h(s->MakeSegment(1, -4, true));
  MbCartPoint a;
  h->_PointOn(h->GetTMin(), a);
  EXPECT_EQ(a.x, 0.8);
  EXPECT_EQ(a.y, 0.3);
  Owned<MbCurve2D> side(s->MakeSegment(5, 0, true));
  Owned<MbLineSegment> base(s->MbSurface::MakeSegment(0, true));
  side->_PointOn(side->GetTMin(), a);
  EXPECT_EQ(a.x, base->GetPoint1().x);
  EXPECT_EQ(a.y, base->GetPoint1().y);
}

// A half disc: the line from (0, 0) to (2, 0), then the arc back over the top.
TEST(CurveBoundedSurfaceRegion, ArcSegmentsCopyOnlyAsCurves) {
  Held<MbPlane> plane(new MbPlane());
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(2, 0)));
  c->AddSegment(new MbArc(MbCartPoint(1, 0), 1.0, 0.0, kPi, 1));
  c->SetClosed(true);
  PArray<MbContour> contours(0, 1, false);
  contours.Add(c);
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*plane, contours, true));
  const MbCurve2D* arc = s->GetSegment(0, 1);
  ASSERT_NE(arc, nullptr);
  // The line-segment form has no arc to give.
  EXPECT_EQ(s->MakeSegment(1, true), nullptr);
  Owned<MbLineSegment> line(s->MakeSegment(0, true));
  ASSERT_NE(line.obj, nullptr);
  EXPECT_EQ(line->GetPoint2().x, 2.0);
  for (bool sense : {true, false}) {
    Owned<MbCurve2D> copy(s->MakeSegment(0, -1, sense));
    ASSERT_NE(copy.obj, nullptr);
    EXPECT_NE(copy.obj, arc);
    EXPECT_EQ(copy->IsA(), arc->IsA());
    MbCartPoint a, b;
    copy->_PointOn(copy->GetTMin(), a);
    arc->_PointOn(sense ? arc->GetTMin() : arc->GetTMax(), b);
    EXPECT_NEAR(a.x, b.x, Math3D::paramAccuracy) << sense;
    EXPECT_NEAR(a.y, b.y, Math3D::paramAccuracy) << sense;
    EXPECT_NEAR(a.x, sense ? 2.0 : 0.0, Math3D::paramAccuracy) << sense;
  }
}

TEST(CurveBoundedSurfaceRegion, BorderContourCopies) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  Owned<MbContour> forward(s->MakeContour(true));
  Owned<MbContour> backward(s->MakeContour(false));
  ASSERT_NE(forward.obj, nullptr);
  ASSERT_NE(backward.obj, nullptr);
  EXPECT_NE(forward.obj, &s->GetCurve(0)->GetContour());
  EXPECT_EQ(forward->GetSegmentsCount(), 4u);
  MbCartPoint p, q;
  forward->GetSegment(0)->_PointOn(forward->GetSegment(0)->GetTMin(), p);
  backward->GetSegment(3)->_PointOn(backward->GetSegment(3)->GetTMax(), q);
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, q.y);
  // The original is left as it was.
  EXPECT_GT(s->GetCurve(0)->Area(), 0.0);
}

// A first contour without segments has no corners: the rectangle's pieces stand in.
TEST(CurveBoundedSurfaceRegion, EmptyOuterContourGivesTheRectangle) {
  Held<MbPlane> plane(new MbPlane());
  PArray<MbContour> contours(0, 1, false);
  MbContour* empty = new MbContour();
  empty->SetClosed(true);
  contours.Add(empty);
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*plane, contours, true));
  s->SetLimit(0, 0, 2, 1);
  for (int k : {INT_MIN, -1, 0, 1, 5, INT_MAX}) {
    MbCartPoint uv, expected;
    s->GetLimitPoint(k, uv);
    s->MbSurface::GetLimitPoint(k, expected);
    EXPECT_EQ(uv.x, expected.x) << k;
    EXPECT_EQ(uv.y, expected.y) << k;
    Owned<MbLineSegment> side(s->MakeSegment(k, true));
    Owned<MbLineSegment> base(s->MbSurface::MakeSegment(k, true));
    ASSERT_NE(side.obj, nullptr);
    EXPECT_EQ(side->GetPoint1().x, base->GetPoint1().x);
    EXPECT_EQ(side->GetPoint2().y, base->GetPoint2().y);
    EXPECT_EQ(s->GetSegment(0, k), nullptr);
  }
  Owned<MbContour> border(s->MakeContour(true));
  EXPECT_EQ(border->GetSegmentsCount(), 4u);
}

// ---- curve intersections ------------------------------------------------------------------

// Vertical lines through the square with a hole: z from -1 to 1, so t = 0.5 on the plane.
TEST(CurveBoundedSurfaceRegion, LineThroughThePlaneRegion) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  struct Case {
    double x, y;
    bool ext;
    unsigned found;
  } cases[] = {{3.0, 1.5, false, 1}, {1.5, 1.5, false, 0}, {1.5, 1.5, true, 1},
               {5.0, 1.5, false, 0}, {5.0, 1.5, true, 1},  {0.5, 2.5, false, 1}};
  for (const Case& c : cases) {
    MbLineSegment3D line(MbCartPoint3D(c.x, c.y, -1.0), MbCartPoint3D(c.x, c.y, 1.0));
    // The caller's earlier entries, one of them in the hole, stay.
    SArray<MbCartPoint> uv(0, 4);
    SArray<double> t(0, 4);
    uv.Add(MbCartPoint(1.5, 1.5));
    t.Add(7.0);
    uv.Add(MbCartPoint(-3.0, -3.0));
    t.Add(8.0);
    s->CurveIntersection(line, uv, t, c.ext, false);
    ASSERT_EQ(uv.Count(), 2 + c.found) << c.x << " " << c.ext;
    ASSERT_EQ(t.Count(), uv.Count());
    EXPECT_EQ(uv[0].x, 1.5);
    EXPECT_EQ(t[0], 7.0);
    EXPECT_EQ(uv[1].x, -3.0);
    EXPECT_EQ(t[1], 8.0);
    if (c.found == 0) continue;
    EXPECT_NEAR(uv[2].x, c.x, Math3D::paramAccuracy);
    EXPECT_NEAR(uv[2].y, c.y, Math3D::paramAccuracy);
    EXPECT_NEAR(t[2], 0.5, Math3D::paramAccuracy);
  }
}

// Seeded slanted lines: each crosses z = 0 at t = 0.5 over (x, y); a point is kept with ext false
// exactly when it lies in the square and not in the hole (points near the border are skipped).
TEST(CurveBoundedSurfaceRegion, PlaneRegionCrossingsAgreeWithTheEvenOddRule) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  std::mt19937 rng(53);
  std::uniform_real_distribution<double> ux(-0.5, 4.5), uy(-0.5, 3.5), slope(-1.0, 1.0);
  auto inside = [](double x, double y) {
    const bool square = x > 0 && x < 4 && y > 0 && y < 3;
    const bool hole = x > 1 && x < 2 && y > 1 && y < 2;
    return square && !hole;
  };
  auto nearBorder = [](double x, double y) {
    const double m = 1e-3;
    auto near = [m](double a, double b) { return std::fabs(a - b) < m; };
    return near(x, 0) || near(x, 4) || near(y, 0) || near(y, 3) || near(x, 1) || near(x, 2) || near(y, 1) ||
           near(y, 2);
  };
  int tested = 0;
  for (int i = 0; i < 300; ++i) {
    const double x = ux(rng), y = uy(rng), dx = slope(rng), dy = slope(rng);
    if (nearBorder(x, y)) continue;
    ++tested;
    MbLineSegment3D line(MbCartPoint3D(x - dx, y - dy, -1.0), MbCartPoint3D(x + dx, y + dy, 1.0));
    for (bool ext : {false, true}) {
      SArray<MbCartPoint> uv(0, 2);
      SArray<double> t(0, 2);
      s->CurveIntersection(line, uv, t, ext, false);
      const unsigned expected = (ext || inside(x, y)) ? 1u : 0u;
      ASSERT_EQ(uv.Count(), expected) << x << " " << y << " " << ext;
      ASSERT_EQ(t.Count(), expected);
      if (expected == 0) continue;
      EXPECT_NEAR(uv[0].x, x, Math3D::paramAccuracy);
      EXPECT_NEAR(uv[0].y, y, Math3D::paramAccuracy);
      EXPECT_NEAR(t[0], 0.5, Math3D::paramAccuracy);
    }
  }
  EXPECT_GT(tested, 250);
}

// Without contours the base's search runs over the limits, also on a plane.
TEST(CurveBoundedSurfaceRegion, NoContoursIntersectOverTheLimits) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(new MbCurveBoundedSurface(*plane, 0.0, 2.0, 0.0, 1.0));
  struct Case {
    double x;
    unsigned found;
  } cases[] = {{0.5, 1}, {1.5, 1}, {3.0, 0}};
  for (const Case& c : cases) {
    MbLineSegment3D line(MbCartPoint3D(c.x, 0.5, -1.0), MbCartPoint3D(c.x, 0.5, 1.0));
    SArray<MbCartPoint> uv(0, 2);
    SArray<double> t(0, 2);
    s->CurveIntersection(line, uv, t, false, false);
    ASSERT_EQ(uv.Count(), c.found) << c.x;
    if (c.found == 0) continue;
    EXPECT_NEAR(uv[0].x, c.x, Math3D::paramAccuracy);
    EXPECT_NEAR(t[0], 0.5, Math3D::paramAccuracy);
  }
}

// The band u in [0.5, 2], v in [0.2, 0.8] of the unit cylinder, with or without a hole around
// the crossing of the line y = 0.6, z = 0.5 (at x = 0.8, u = atan2(0.6, 0.8)).
TEST(CurveBoundedSurfaceRegion, LineThroughACylinderBand) {
  MbPlacement3D place;
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(place, 1.0, 1.0));
  const double u0 = std::atan2(0.6, 0.8);
  Held<MbCurveBoundedSurface> band(Bounded(*cyl, {Rect(0.5, 0.2, 2.0, 0.8, true)}));
  Held<MbCurveBoundedSurface> holed(
      Bounded(*cyl, {Rect(0.5, 0.2, 2.0, 0.8, true), Rect(u0 - 0.1, 0.4, u0 + 0.1, 0.6, false)}));
  MbLineSegment3D line(MbCartPoint3D(2.0, 0.6, 0.5), MbCartPoint3D(-2.0, 0.6, 0.5));
  // t of x = 0.8 along the segment from x = 2 to x = -2.
  const double t0 = (2.0 - 0.8) / 4.0;
  struct Case {
    MbCurveBoundedSurface* s;
    bool ext;
    unsigned found;
  } cases[] = {{band.obj, false, 1}, {holed.obj, false, 0}, {holed.obj, true, 1}};
  for (const Case& c : cases) {
    SArray<MbCartPoint> uv(0, 4);
    SArray<double> t(0, 4);
    t.Add(-1.0);
    uv.Add(MbCartPoint(u0, 0.5));
    c.s->CurveIntersection(line, uv, t, c.ext, false);
    ASSERT_EQ(uv.Count(), 1 + c.found);
    ASSERT_EQ(t.Count(), uv.Count());
    EXPECT_EQ(t[0], -1.0);
    if (c.found == 0) continue;
    EXPECT_NEAR(uv[1].x, u0, Math3D::paramAccuracy);
    EXPECT_NEAR(uv[1].y, 0.5, Math3D::paramAccuracy);
    EXPECT_NEAR(t[1], t0, Math3D::paramAccuracy);
  }
}

// ---- distances ----------------------------------------------------------------------------

// The line x = y = 1.5 from z = 1 to 2 over the hole: the foot (1.5, 1.5) lies outside the region,
// so a contour is chosen, and the hole's is the nearer: its edge mid-point (1.5, 1) or the like.
TEST(CurveBoundedSurfaceRegion, DistanceToCurveTakesAContourWhenTheFootIsOutside) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  MbLineSegment3D line(MbCartPoint3D(1.5, 1.5, 1.0), MbCartPoint3D(1.5, 1.5, 2.0));
  double u = 0, v = 0, t = 0;
  const double d = s->DistanceToCurve(line, u, v, t);
  EXPECT_NEAR(d, std::sqrt(1.25), Math3D::metricAccuracy);
  EXPECT_NEAR(std::hypot(u - 1.5, v - 1.5), 0.5, Math3D::paramAccuracy);
  EXPECT_GE(s->PointClassification(MbCartPoint(u, v)), 0);
  EXPECT_NEAR(t, 0.0, Math3D::paramAccuracy);
  // Over the region itself the foot stands.
  MbLineSegment3D above(MbCartPoint3D(3.0, 2.5, 1.0), MbCartPoint3D(3.0, 2.5, 2.0));
  EXPECT_NEAR(s->DistanceToCurve(above, u, v, t), 1.0, Math3D::metricAccuracy);
  EXPECT_NEAR(u, 3.0, Math3D::paramAccuracy);
  EXPECT_NEAR(v, 2.5, Math3D::paramAccuracy);
}

// A damaged long curve (steps of 1e-9: every walk over it reaches the cap) above a region with
// many holes: the searches of the base and of every contour with it are one pair search, which
// walks it once (each contour's own search walked it again), and the foot under it stands.
TEST(CurveBoundedSurfaceRegion, DistanceToCurveOfManyContoursWalksADamagedCurveOnce) {
  Held<MbPlane> plane(new MbPlane());
  std::vector<Loop> loops{Rect(0, 0, 40, 3, true)};
  const int kHoles = 64;
  for (int k = 0; k < kHoles; ++k) loops.push_back(Rect(1 + 0.5 * k, 1, 1.25 + 0.5 * k, 1.25, false));
  Held<MbCurveBoundedSurface> s(Bounded(*plane, loops));
  BadStepStraight3D line(1e-9, MbCartPoint3D(0.5, 0.2, 1.0), MbVector3D(0, 1, 0), 0.0, 2.0);
  double u = 0, v = 0, t = 0;
  const double d = s->DistanceToCurve(line, u, v, t);
  // A few walks (the pair search's and the projections that polish its best pairs), never one per
  // contour (65 and more).
  EXPECT_LE(line.deviationSteps, 8 * long(detail::kMaxWalkIntervals));
  EXPECT_NEAR(d, 1.0, Math3D::metricAccuracy);
  EXPECT_NEAR(u, 0.5, Math3D::paramAccuracy);
  EXPECT_GE(s->PointClassification(MbCartPoint(u, v)), 0);
}

TEST(CurveBoundedSurfaceRegion, DistanceToAParallelPlane) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  MbPlacement3D high(MbCartPoint3D(0, 0, 2), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
  Held<MbPlane> other(new MbPlane(high));
  other->SetLimit(0, 0, 4, 3);
  double ua = 0, va = 0, ub = 0, vb = 0;
  const double d = s->DistanceToSurface(*other, ua, va, ub, vb);
  EXPECT_NEAR(d, 2.0, Math3D::metricAccuracy);
  EXPECT_GE(s->PointClassification(MbCartPoint(ua, va)), 0);
  MbCartPoint3D p, q;
  s->PointOn(ua, va, p);
  other->PointOn(ub, vb, q);
  EXPECT_NEAR(p.DistanceToPoint(q), d, Math3D::metricAccuracy);
}

// A ball of radius 0.5 over the hole's centre, 2 above the plane: the region's foot (1.5, 1.5)
// lies in the hole, so the nearest point of the hole's border is taken, an edge mid-point at
// sqrt(0.5^2 + 2^2) from the centre.
TEST(CurveBoundedSurfaceRegion, DistanceToSurfaceTakesAContourWhenTheFootIsOutside) {
  Held<MbPlane> plane(new MbPlane());
  Held<MbCurveBoundedSurface> s(SquareWithHole(*plane));
  Held<MbSphereSurface> ball(new MbSphereSurface(MbCartPoint3D(1.5, 1.5, 2.0), 0.5));
  double ua = 0, va = 0, ub = 0, vb = 0;
  const double d = s->DistanceToSurface(*ball, ua, va, ub, vb);
  EXPECT_NEAR(d, std::sqrt(4.25) - 0.5, Math3D::metricAccuracy);
  EXPECT_NEAR(std::hypot(ua - 1.5, va - 1.5), 0.5, Math3D::paramAccuracy);
  EXPECT_EQ(s->PointClassification(MbCartPoint(ua, va)), 0);
  MbCartPoint3D p, q;
  s->PointOn(ua, va, p);
  ball->PointOn(ub, vb, q);
  EXPECT_NEAR(p.DistanceToPoint(q), d, Math3D::metricAccuracy);
}

} // namespace

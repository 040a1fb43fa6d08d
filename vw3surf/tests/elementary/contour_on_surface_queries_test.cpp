// The queries of a contour on a surface in its carrier's parameter plane, checked against closed
// forms and against brute force over densely sampled contours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/contour_on_plane.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/plane.h"

namespace {

struct HeldPlane {
  HeldPlane() : plane(new MbPlane()) { ++plane->useCount; }
  ~HeldPlane() { plane->Release(); }
  HeldPlane(const HeldPlane&) = delete;
  HeldPlane& operator=(const HeldPlane&) = delete;
  MbPlane* plane;
};

using Points = std::vector<MbCartPoint>;

// The closed polygon through the points (closed back to the first), as line segments.
MbContour* Polygon(const Points& pts) {
  MbContour* c = new MbContour();
  for (size_t i = 0; i < pts.size(); ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % pts.size()]));
  return c;
}

Points Reversed(Points p) { return Points(p.rbegin(), p.rend()); }

const Points kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Points kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// The unit square with its top side bulging upwards as a half circle.
MbContour* SquareWithArc() {
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0)));
  c->AddSegment(new MbLineSegment(MbCartPoint(1.0, 0.0), MbCartPoint(1.0, 1.0)));
  c->AddSegment(new MbArc(MbCartPoint(0.5, 1.0), 0.5, 0.0, M_PI, 1));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 1.0), MbCartPoint(0.0, 0.0)));
  return c;
}

// The unit square less the half disc of radius 0.5 on the middle of its right side: the arc meets
// the square's sides tangentially, in two cusps at (1, 0) and (1, 1).
MbContour* Cusped() {
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(1.0, 0.0)));
  c->AddSegment(new MbArc(MbCartPoint(1.0, 0.5), 0.5, -M_PI / 2.0, M_PI / 2.0, -1));
  c->AddSegment(new MbLineSegment(MbCartPoint(1.0, 1.0), MbCartPoint(0.0, 1.0)));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 1.0), MbCartPoint(0.0, 0.0)));
  return c;
}

// A star-shaped polygon of n vertices about (0.5, 0.5), counterclockwise.
Points RandomStar(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> r(0.15, 0.5);
  Points p;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n, ri = r(rng);
    p.push_back(MbCartPoint(0.5 + ri * std::cos(a), 0.5 + ri * std::sin(a)));
  }
  return p;
}

// ---- brute force --------------------------------------------------------------------------

// The contour sampled densely along every segment, as a closed chain of points.
Points Sample(const MbContour& c, int perSegment) {
  Points out;
  for (size_t i = 0; i < c.GetSegmentsCount(); ++i) {
    const MbCurve2D* s = c.GetSegment(i);
    for (int k = 0; k < perSegment; ++k) {
      double t = s->GetTMin() + (s->GetTMax() - s->GetTMin()) * k / perSegment;
      MbCartPoint p;
      s->PointOn(t, p);
      out.push_back(p);
    }
  }
  return out;
}

double SegmentDistance(const MbCartPoint& p, const MbCartPoint& a, const MbCartPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double ChainDistance(const Points& chain, const MbCartPoint& p) {
  double best = 1e300;
  for (size_t i = 0; i < chain.size(); ++i)
    best = std::min(best, SegmentDistance(p, chain[i], chain[(i + 1) % chain.size()]));
  return best;
}

// Even-odd rule over the closed chain.
bool ChainInside(const Points& chain, const MbCartPoint& p) {
  bool in = false;
  for (size_t i = 0, j = chain.size() - 1; i < chain.size(); j = i++) {
    const MbCartPoint &a = chain[i], &b = chain[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

double Shoelace(const Points& p) {
  double s = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const MbCartPoint &a = p[i], &b = p[(i + 1) % p.size()];
    s += a.x * b.y - a.y * b.x;
  }
  return 0.5 * s;
}

// ---- pairs --------------------------------------------------------------------------------

void ExpectPairs(const SArray<MbCartPoint>& got, const Points& want) {
  ASSERT_EQ(got.Count(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, Math3D::paramRegion) << i;
    EXPECT_NEAR(got[i].y, want[i].y, Math3D::paramRegion) << i;
  }
}

TEST(ContourPairs, CrossingsOfIsoLines) {
  HeldPlane h;
  const struct {
    const char* what;
    Points polygon;
    bool alongU;
    double value;
    Points want;
  } cases[] = {
      {"unit square, v = 0.5", kSquare, true, 0.5, {{0, 0.5}, {1, 0.5}}},
      {"unit square, u = 0.5", kSquare, false, 0.5, {{0.5, 0}, {0.5, 1}}},
      {"clockwise square, v = 0.5", Reversed(kSquare), true, 0.5, {{0, 0.5}, {1, 0.5}}},
      {"through two vertices once each", {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, true, 0.0, {{-1, 0}, {1, 0}}},
      {"start point on the line",
       {{0, 0.5}, {0, 0}, {1, 0}, {1, 1}, {0, 1}},
       true,
       0.5,
       {{0, 0.5}, {1, 0.5}}},
      {"L shape, v = 1.5", kL, true, 1.5, {{0, 1.5}, {1, 1.5}}},
      {"L shape, u = 0.5", kL, false, 0.5, {{0.5, 0}, {0.5, 2}}},
      // The contour touches the line at (2, 1) after the crossing at (4, 1): dropped.
      {"touch after a crossing", {{0, 0}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}, true, 1.0, {{0, 1}, {4, 1}}},
      // Its apex is the first crossing met: kept, alone.
      {"touch met first", {{0, 0}, {2, 0}, {1, 1}}, true, 1.0, {{1, 1}}},
      {"line outside", kSquare, true, 1.5, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbContourOnSurface c(*h.plane, *Polygon(k.polygon), true);
    SArray<MbCartPoint> got;
    if (k.alongU)
      c.GetUPairs(k.value, got);
    else
      c.GetVPairs(k.value, got);
    ExpectPairs(got, k.want);
  }
}

TEST(ContourPairs, SortsWhatTheArrayHeldTooAndKeepsEqualOnesInOrder) {
  HeldPlane h;
  MbContourOnSurface outer(*h.plane, *Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), true);
  MbContourOnSurface hole(*h.plane, *Polygon(Reversed({{1, 1}, {2, 1}, {2, 2}, {1, 2}})), true);
  SArray<MbCartPoint> got;
  outer.GetUPairs(1.5, got);
  hole.GetUPairs(1.5, got);
  ExpectPairs(got, {{0, 1.5}, {1, 1.5}, {2, 1.5}, {4, 1.5}});

  // Many equal coordinates (a strict order is what the sort needs; the sanitizers watch it), and
  // their order is kept: the marks in y run up among the points of one u.
  SArray<MbCartPoint> many;
  for (int i = 0; i < 500; ++i) many.Add(MbCartPoint((i % 3) == 0 ? 4.0 : 0.0, 100.0 + i));
  outer.GetUPairs(2.0, many);
  ASSERT_EQ(many.Count(), 502u);
  for (unsigned i = 1; i < many.Count(); ++i) {
    EXPECT_LE(many[i - 1].x, many[i].x);
    if (many[i - 1].x == many[i].x && many[i].y != 2.0 && many[i - 1].y != 2.0) {
      EXPECT_LT(many[i - 1].y, many[i].y);
    }
  }
  // The new points come after the held ones of their u: (0, 2) after the zeros, (4, 2) last.
  EXPECT_EQ(many[333].y, 2.0);
  EXPECT_EQ(many[501].y, 2.0);

  // A line that misses the contour leaves the array as it was, unsorted.
  SArray<MbCartPoint> kept;
  kept.Add(MbCartPoint(3, 0));
  kept.Add(MbCartPoint(1, 0));
  outer.GetUPairs(10.0, kept);
  ASSERT_EQ(kept.Count(), 2u);
  EXPECT_EQ(kept[0].x, 3.0);
}

// Random lines against random stars: the pairs are the crossings, which brute force finds where the
// sampled sides change sides of the line.
TEST(ContourPairs, MatchTheCrossingsOfRandomStars) {
  HeldPlane h;
  std::mt19937 rng(51);
  std::uniform_real_distribution<double> level(0.0, 1.0);
  for (int round = 0; round < 20; ++round) {
    const Points star = RandomStar(rng, 7 + round % 5);
    MbContourOnSurface c(*h.plane, *Polygon(star), true);
    for (int k = 0; k < 10; ++k) {
      const double v = level(rng);
      std::vector<double> want;
      for (size_t i = 0; i < star.size(); ++i) {
        const MbCartPoint &a = star[i], &b = star[(i + 1) % star.size()];
        if ((a.y > v) != (b.y > v)) want.push_back(a.x + (b.x - a.x) * (v - a.y) / (b.y - a.y));
      }
      std::sort(want.begin(), want.end());
      SArray<MbCartPoint> got;
      c.GetUPairs(v, got);
      ASSERT_EQ(got.Count(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i].x, want[i], Math3D::paramEpsilon);
    }
  }
}

// ---- area ---------------------------------------------------------------------------------

TEST(ContourArea, ClosedFormsAndTheCache) {
  HeldPlane h;
  std::mt19937 rng(7);
  MbContourOnSurface square(*h.plane, *Polygon(kSquare), true);
  EXPECT_NEAR(square.Area(), 1.0, Math3D::paramEpsilon);
  EXPECT_NEAR(square.GetAreaCache(), 1.0, Math3D::paramEpsilon);
  square.Inverse(); // a change made through the class clears the cache
  EXPECT_EQ(square.GetAreaCache(), 0.0);
  EXPECT_NEAR(square.Area(), -1.0, Math3D::paramEpsilon);

  MbContourOnSurface arc(*h.plane, *SquareWithArc(), true);
  EXPECT_NEAR(arc.Area(), 1.0 + M_PI / 8.0, Math3D::paramEpsilon);
  MbContourOnSurface cusped(*h.plane, *Cusped(), true);
  EXPECT_NEAR(cusped.Area(), 1.0 - M_PI / 8.0, Math3D::paramEpsilon);
  for (int k = 0; k < 10; ++k) {
    const Points star = RandomStar(rng, 5 + k);
    MbContourOnSurface c(*h.plane, *Polygon(star), true);
    EXPECT_NEAR(c.Area(), Shoelace(star), Math::LengthEps);
  }
  MbContourOnSurface open(*h.plane, *Polygon(kSquare), true);
  open.SetContour().DeleteSegment(3);
  open.Refresh();
  EXPECT_FALSE(open.IsClosed());
  EXPECT_EQ(open.Area(), 0.0);
}

// ---- classification and distance ----------------------------------------------------------

TEST(ContourClassify, PointsOfTheSquareTheLAndAHole) {
  HeldPlane h;
  MbContourOnSurface square(*h.plane, *Polygon(kSquare), true);
  MbContourOnSurface l(*h.plane, *Polygon(kL), true);
  MbContourOnSurface hole(*h.plane, *Polygon(Reversed(kSquare)), true);
  MbContourOnSurface empty(*h.plane);
  EXPECT_EQ(square.PointClassification(MbCartPoint(0.5, 0.5)), 1);
  EXPECT_EQ(square.PointClassification(MbCartPoint(1.0, 0.5)), 0);
  EXPECT_EQ(square.PointClassification(MbCartPoint(1.5, 0.5)), -1);
  EXPECT_EQ(l.PointClassification(MbCartPoint(1.5, 1.5)), -1); // inside the rectangle, outside the L
  EXPECT_EQ(l.PointClassification(MbCartPoint(0.5, 1.5)), 1);
  EXPECT_EQ(hole.PointClassification(MbCartPoint(0.5, 0.5)), 1); // the sign follows the area
  EXPECT_EQ(empty.PointClassification(MbCartPoint(0.0, 0.0)), -1);
  EXPECT_EQ(empty.DistanceToBorder(MbCartPoint(0.0, 0.0)), 1e300);
}

TEST(ContourDistance, CornersAndCusps) {
  HeldPlane h;
  MbContourOnSurface square(*h.plane, *Polygon(kSquare), true);
  MbContourOnSurface cusped(*h.plane, *Cusped(), true);
  MbContourOnSurface l(*h.plane, *Polygon(kL), true);
  const double tol = Math3D::paramEpsilon;
  const struct {
    const char* what;
    const MbContourOnSurface* c;
    MbCartPoint p;
    double want;
  } cases[] = {
      {"beyond a convex corner", &square, {1.1, 1.2}, -std::hypot(0.1, 0.2)},
      {"on the corner's bisector outside", &square, {1.1, 1.1}, -std::hypot(0.1, 0.1)},
      {"inside near a corner", &square, {0.95, 0.9}, 0.05},
      {"beyond the cusp, along its tangent", &cusped, {1.2, 0.0}, -0.2},
      {"beyond the cusp, a little above", &cusped, {1.2, 0.01}, -std::hypot(0.2, 0.01)},
      {"beyond the cusp, a little below", &cusped, {1.2, -0.01}, -std::hypot(0.2, 0.01)},
      {"beyond the upper cusp", &cusped, {1.3, 1.0}, -0.3},
      {"in the cusp's wedge", &cusped, {0.9, 0.002}, 0.002},
      // Nearly square to the cusp's axis: the mean of the normals taken away from the cusp tilts
      // across the direction to the point; the turn at the cusp gives the side.
      {"beside the upper cusp", &cusped, {1.002, 0.689}, -std::hypot(0.002, 0.311)},
      {"beside the lower cusp", &cusped, {1.002, 0.311}, -std::hypot(0.002, 0.311)},
      {"inside at a reflex corner of the L", nullptr, {0.9, 0.9}, std::hypot(0.1, 0.1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR((k.c != nullptr ? k.c : &l)->DistanceToBorder(k.p), k.want, tol);
  }
  // An open contour gives the distance without a sign.
  MbContourOnSurface open(*h.plane, *Polygon(kSquare), true);
  open.SetContour().DeleteSegment(3);
  open.Refresh();
  EXPECT_NEAR(open.DistanceToBorder(MbCartPoint(0.5, 0.4)), 0.4, tol);
  EXPECT_NEAR(open.DistanceToBorder(MbCartPoint(0.5, -0.3)), 0.3, tol);
}

// A hole that touches the outer loop at one vertex, in one contour, either loop first: at the
// vertex the sides of the two loops meet.
TEST(ContourDistance, HoleTouchingTheOuterLoop) {
  HeldPlane h;
  const Points outer = {{2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const Points hole = {{2, 0}, {1, 1}, {2, 2}, {3, 1}}; // clockwise
  for (bool outerFirst : {true, false}) {
    SCOPED_TRACE(outerFirst ? "outer first" : "hole first");
    MbContour* c = new MbContour();
    for (int part = 0; part < 2; ++part) {
      const Points& loop = (part == 0) == outerFirst ? outer : hole;
      for (size_t i = 0; i < loop.size(); ++i)
        c->AddSegment(new MbLineSegment(loop[i], loop[(i + 1) % loop.size()]));
    }
    MbContourOnSurface both(*h.plane, *c, true);
    ASSERT_TRUE(both.IsClosed());
    EXPECT_NEAR(both.Area(), 14.0, Math3D::paramEpsilon);
    EXPECT_NEAR(both.DistanceToBorder(MbCartPoint(2.0, -0.1)), -0.1, Math3D::paramEpsilon);
    EXPECT_EQ(both.PointClassification(MbCartPoint(2.0, -0.1)), -1);
    EXPECT_EQ(both.PointClassification(MbCartPoint(2.0, 1.0)), -1); // in the hole
    EXPECT_EQ(both.PointClassification(MbCartPoint(0.5, 0.3)), 1);
    // Round the vertex against brute force.
    const Points chain = Sample(both.GetContour(), 500);
    for (int k = 0; k < 72; ++k) {
      for (double r : {0.05, 0.3}) {
        const MbCartPoint p(2.0 + r * std::cos(k * M_PI / 36.0 + 0.01), r * std::sin(k * M_PI / 36.0 + 0.01));
        const double d = both.DistanceToBorder(p);
        EXPECT_NEAR(std::fabs(d), ChainDistance(chain, p), Math3D::paramEpsilon) << k << " " << r;
        EXPECT_EQ(d > 0.0, ChainInside(chain, p)) << k << " " << r;
      }
    }
  }
}

// A hole joined to the outer loop by a bridge (a cut run up and back down), the runs in three
// orders: beside the bridge the two runs are equally near with opposite sides. The rays meet both
// runs in one point, which the intersection reports once, so they leave the tie open and the run
// met first gives the side: only the distance is pinned there.
TEST(ContourDistance, BesideABridgeToAHole) {
  HeldPlane h;
  const Points outer = {{2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const Points hole = {{2, 1}, {1.5, 1.5}, {2, 2}, {2.5, 1.5}}; // clockwise, from the bridge's top
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    MbContour* c = new MbContour();
    auto loop = [c](const Points& l) {
      for (size_t i = 0; i < l.size(); ++i) c->AddSegment(new MbLineSegment(l[i], l[(i + 1) % l.size()]));
    };
    auto up = [c] { c->AddSegment(new MbLineSegment(MbCartPoint(2, 0), MbCartPoint(2, 1))); };
    auto down = [c] { c->AddSegment(new MbLineSegment(MbCartPoint(2, 1), MbCartPoint(2, 0))); };
    if (order == 0) {
      loop(outer);
      up();
      loop(hole);
      down();
    }
    if (order == 1) {
      up();
      loop(hole);
      down();
      loop(outer);
    }
    if (order == 2) {
      loop(hole);
      down();
      loop(outer);
      up();
    }
    MbContourOnSurface bridged(*h.plane, *c, true);
    ASSERT_TRUE(bridged.IsClosed());
    EXPECT_NEAR(bridged.Area(), 15.5, Math3D::paramEpsilon);
    EXPECT_EQ(bridged.PointClassification(MbCartPoint(2.0, 1.5)), -1); // in the hole
    EXPECT_EQ(bridged.PointClassification(MbCartPoint(0.5, 0.5)), 1);
    EXPECT_EQ(bridged.PointClassification(MbCartPoint(3.5, 0.5)), 1);
    for (double x : {1.9, 2.1})
      for (double y : {0.3, 0.5, 0.7}) {
        EXPECT_NEAR(std::fabs(bridged.DistanceToBorder(MbCartPoint(x, y))), 0.1, Math3D::paramEpsilon)
            << x << ", " << y;
        EXPECT_NE(bridged.PointClassification(MbCartPoint(x, y)), 0);
      }
  }
}

// Seeded random points against dense samples of the contour: the distance and its sign.
TEST(ContourDistance, MatchesBruteForceOnRandomPoints) {
  HeldPlane h;
  std::mt19937 rng(2051);
  std::vector<std::pair<const char*, std::function<MbContour*()>>> shapes = {
      {"square with an arc", SquareWithArc},
      {"cusped", Cusped},
      {"L", [] { return Polygon(kL); }},
      {"clockwise L", [] { return Polygon(Reversed(kL)); }},
  };
  for (int k = 0; k < 4; ++k) {
    const Points star = RandomStar(rng, 9 + k);
    shapes.push_back({"star", [star] { return Polygon(star); }});
  }
  std::uniform_real_distribution<double> coord(-0.5, 2.5);
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.first);
    MbContourOnSurface c(*h.plane, *shape.second(), true);
    const Points chain = Sample(c.GetContour(), 2000);
    int measured = 0;
    for (int k = 0; k < 300; ++k) {
      const MbCartPoint p(coord(rng), coord(rng));
      const double truth = ChainDistance(chain, p);
      if (truth < 1e-4) continue; // too near the border for the samples to tell the side
      const bool inside = ChainInside(chain, p);
      const double d = c.DistanceToBorder(p);
      EXPECT_NEAR(std::fabs(d), truth, Math3D::paramRegion) << p.x << ", " << p.y;
      EXPECT_EQ(d > 0.0, inside) << p.x << ", " << p.y;
      EXPECT_EQ(c.PointClassification(p), inside ? 1 : -1) << p.x << ", " << p.y;
      ++measured;
    }
    EXPECT_GT(measured, 250);
  }
}

// The circle of radius 1 about the origin in n arcs of equal angle, the first from angle 0.
MbContour* SplitCircle(int n) {
  MbContour* c = new MbContour();
  for (int i = 0; i < n; ++i)
    c->AddSegment(new MbArc(MbCartPoint(0.0, 0.0), 1.0, 2.0 * M_PI * i / n, 2.0 * M_PI * (i + 1) / n, 1));
  return c;
}

// A quarter of the circle of radius 2 from (2, 0), on tangentially into a half circle of radius 1
// down to the origin, and back along the x axis: a tangent joint of two radii at (0, 2), a
// tangent joint of an arc and a line at the origin, a corner at (2, 0).
MbContour* TwoRadii() {
  MbContour* c = new MbContour();
  c->AddSegment(new MbArc(MbCartPoint(0.0, 0.0), 2.0, 0.0, M_PI / 2.0, 1));
  c->AddSegment(new MbArc(MbCartPoint(0.0, 1.0), 1.0, M_PI / 2.0, 3.0 * M_PI / 2.0, 1));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.0, 0.0), MbCartPoint(2.0, 0.0)));
  return c;
}

MbContour* Turned(MbContour* c) {
  c->Inverse();
  return c;
}

// Seeded points near joints of segments, smooth ones and corners, in both orientations: the sign
// agrees with the even-odd rule over a dense sampling and the magnitude with its distance.
TEST(ContourDistance, SidesNearJointsAgreeWithBruteForce) {
  HeldPlane h;
  std::mt19937 rng(3301);
  const std::vector<std::pair<const char*, std::function<MbContour*()>>> shapes = {
      {"square", [] { return Polygon(kSquare); }},
      {"clockwise square", [] { return Polygon(Reversed(kSquare)); }},
      {"L", [] { return Polygon(kL); }},
      {"clockwise L", [] { return Polygon(Reversed(kL)); }},
      {"two radii", TwoRadii},
      {"clockwise two radii", [] { return Turned(TwoRadii()); }},
      {"circle in 1 arc", [] { return SplitCircle(1); }},
      {"circle in 2 arcs", [] { return SplitCircle(2); }},
      {"circle in 4 arcs", [] { return SplitCircle(4); }},
      {"hole circle in 1 arc", [] { return Turned(SplitCircle(1)); }},
      {"hole circle in 2 arcs", [] { return Turned(SplitCircle(2)); }},
      {"hole circle in 4 arcs", [] { return Turned(SplitCircle(4)); }},
  };
  // 8,000 samples keep the chords' sag on these unit-sized shapes below the parameter region.
  const int samples = 8000;
  const double tol = Math3D::paramRegion;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.first);
    MbContourOnSurface c(*h.plane, *shape.second(), true);
    const MbContour& contour = c.GetContour();
    const size_t n = contour.GetSegmentsCount();
    const Points chain = Sample(contour, samples / static_cast<int>(n));
    Points joints, probes;
    for (size_t i = 0; i < n; ++i) {
      const MbCurve2D& in = *contour.GetSegment((i + n - 1) % n);
      const MbCurve2D& out = *contour.GetSegment(i);
      MbCartPoint q;
      out.GetLimitPoint(1, q);
      joints.push_back(q);
      // Square to the joint, on the mean of the two sides' normals, both ways (0.01 into a circle
      // beside its start among them): the nearest point is the joint itself.
      MbVector a, b;
      double ta = in.GetTMax(), tb = out.GetTMin();
      in.FirstDer(ta, a);
      out.FirstDer(tb, b);
      MbVector m(-(a.y / std::hypot(a.x, a.y) + b.y / std::hypot(b.x, b.y)),
                 a.x / std::hypot(a.x, a.y) + b.x / std::hypot(b.x, b.y));
      const double ml = std::hypot(m.x, m.y);
      if (ml > 0.0)
        for (double r : {0.01, -0.01, 1e-3 * unit(rng), -1e-3 * unit(rng)})
          probes.push_back(MbCartPoint(q.x + r * m.x / ml, q.y + r * m.y / ml));
    }
    for (const MbCartPoint& q : joints)
      for (int k = 0; k < 40; ++k) {
        const double a = 2.0 * M_PI * unit(rng), r = 1e-3 * (0.1 + 0.9 * unit(rng));
        probes.push_back(MbCartPoint(q.x + r * std::cos(a), q.y + r * std::sin(a)));
      }
    for (int k = 0; k < 200; ++k) {
      const MbCartPoint& q = chain[static_cast<size_t>(unit(rng) * chain.size()) % chain.size()];
      const double a = 2.0 * M_PI * unit(rng), r = 0.05 * unit(rng);
      probes.push_back(MbCartPoint(q.x + r * std::cos(a), q.y + r * std::sin(a)));
    }
    int measured = 0;
    for (const MbCartPoint& p : probes) {
      const double truth = ChainDistance(chain, p);
      if (truth < 1e-5) continue; // too near the border for the samples to tell the side
      const bool inside = ChainInside(chain, p);
      const double d = c.DistanceToBorder(p);
      EXPECT_NEAR(std::fabs(d), truth, tol) << p.x << ", " << p.y;
      EXPECT_EQ(d > 0.0, inside) << p.x << ", " << p.y;
      ++measured;
    }
    EXPECT_GT(measured, static_cast<int>(probes.size() * 9 / 10));
  }
}

// ---- contours against contours, curves, polygons -------------------------------------------

TEST(ContourClassify, OtherContours) {
  HeldPlane h;
  MbContourOnSurface outer(*h.plane, *Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), true);
  MbContourOnSurface hole(*h.plane, *Polygon(Reversed({{1, 1}, {2, 1}, {2, 2}, {1, 2}})), true);
  MbContourOnSurface crossing(*h.plane, *Polygon({{3, 3}, {5, 3}, {5, 5}, {3, 5}}), true);
  MbContourOnSurface away(*h.plane, *Polygon({{6, 6}, {7, 6}, {7, 7}}), true);
  MbContourOnSurface empty(*h.plane);
  EXPECT_EQ(outer.ContourClassification(hole, true), 1);
  EXPECT_EQ(outer.ContourClassification(hole, false), 1);
  EXPECT_EQ(outer.ContourClassification(crossing, true), 0);
  EXPECT_EQ(outer.ContourClassification(away, true), -1);
  EXPECT_EQ(outer.ContourClassification(empty, true), -1);
  EXPECT_EQ(hole.ContourClassification(outer, true), -1);
  // Brute force: a contour all of whose samples lie strictly inside classifies +1.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> at(0.6, 3.4);
  for (int k = 0; k < 20; ++k) {
    Points tri = {{at(rng), at(rng)}, {at(rng), at(rng)}, {at(rng), at(rng)}};
    if (std::fabs(Shoelace(tri)) < 1e-3) continue;
    MbContourOnSurface inner(*h.plane, *Polygon(tri), true);
    EXPECT_EQ(outer.ContourClassification(inner, true), 1);
  }
}

TEST(ContourIntersection, SegmentsAgainstSampledCrossings) {
  HeldPlane h;
  std::mt19937 rng(33);
  std::uniform_real_distribution<double> coord(-0.3, 1.8);
  MbContourOnSurface c(*h.plane, *SquareWithArc(), true);
  const Points chain = Sample(c.GetContour(), 2000);
  int total = 0;
  for (int k = 0; k < 40; ++k) {
    const MbCartPoint a(coord(rng), coord(rng)), b(coord(rng), coord(rng));
    MbLineSegment seg(a, b);
    // The crossings are where the sampled inside changes along the segment.
    int changes = 0;
    bool nearBorder = false;
    bool was = ChainInside(chain, a);
    const int n = 4000;
    for (int i = 1; i <= n; ++i) {
      const MbCartPoint p(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n);
      nearBorder = nearBorder || (i == n && ChainDistance(chain, p) < 1e-3);
      const bool now = ChainInside(chain, p);
      if (now != was) ++changes;
      was = now;
    }
    if (nearBorder || ChainDistance(chain, a) < 1e-3) continue;
    SArray<double> onContour, onSegment;
    onContour.Add(-7.0); // held entries stay and are counted
    onSegment.Add(-7.0);
    const int count = c.SegmentIntersection(seg, onContour, onSegment);
    ASSERT_EQ(count, static_cast<int>(onContour.Count()));
    EXPECT_EQ(onContour[0], -7.0);
    EXPECT_EQ(count - 1, changes) << k;
    for (unsigned i = 1; i < onContour.Count(); ++i) {
      double tc = onContour[i], ts = onSegment[i];
      MbCartPoint pc, ps;
      c.GetContour().PointOn(tc, pc);
      seg.PointOn(ts, ps);
      EXPECT_NEAR(pc.x, ps.x, Math3D::paramRegion);
      EXPECT_NEAR(pc.y, ps.y, Math3D::paramRegion);
    }
    total += changes;
  }
  EXPECT_GT(total, 10);

  MbContourOnSurface other(*h.plane, *Polygon({{0.5, 0.5}, {2, 0.5}, {2, 2}, {0.5, 2}}), true);
  SArray<double> t1, t2;
  EXPECT_EQ(c.ContourOnSurfaceIntersection(other, t1, t2), 2);
  for (unsigned i = 0; i < t1.Count(); ++i) {
    MbCartPoint p1, p2;
    double a = t1[i], b = t2[i];
    c.GetContour().PointOn(a, p1);
    other.GetContour().PointOn(b, p2);
    EXPECT_NEAR(p1.x, p2.x, Math3D::paramRegion);
    EXPECT_NEAR(p1.y, p2.y, Math3D::paramRegion);
  }
}

TEST(ContourPolygon, TwiceTheAreaWithoutTheClosingPoint) {
  HeldPlane h;
  MbContourOnSurface square(*h.plane, *Polygon(kSquare), true);
  SArray<MbCartPoint> poly;
  EXPECT_NEAR(square.CreatePoly(0.01, 0, poly), 2.0, Math::LengthEps);
  ASSERT_EQ(poly.Count(), 4u);
  EXPECT_EQ(poly[0].x, 0.0);
  EXPECT_EQ(poly[0].y, 0.0);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    MbContourOnSurface arc(*h.plane, *SquareWithArc(), true);
    SArray<MbCartPoint> p;
    const double sag = mode > 0 ? Math3D::deviateSag : 0.001;
    const double twice = arc.CreatePoly(sag, mode, p);
    Points pts(p.begin(), p.end());
    EXPECT_NEAR(twice, 2.0 * Shoelace(pts), Math::LengthEps); // the answer is the closed polygon's
    // The chords cut the arc's segments off: the polygon holds a little less than the contour.
    EXPECT_NEAR(0.5 * twice, 1.0 + M_PI / 8.0, 0.02);
    EXPECT_LT(0.5 * twice, 1.0 + M_PI / 8.0);
    EXPECT_GT(p.Count(), 8u);
    EXPECT_GT(std::hypot(p[p.Count() - 1].x, p[p.Count() - 1].y), 0.1); // not back at the start
  }
  // A contour shrunk to a point steps by 0: the walk ends at once.
  MbContour* dot = new MbContour();
  dot->AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(1, 1)));
  MbContourOnPlane degenerate(*h.plane, *dot, true);
  SArray<MbCartPoint> one;
  EXPECT_EQ(degenerate.CreatePoly(0.01, 0, one), 0.0);
  EXPECT_EQ(one.Count(), 1u);
  MbContourOnSurface none(*h.plane);
  EXPECT_EQ(none.CreatePoly(0.01, 0, one), 0.0);
  EXPECT_EQ(one.Count(), 1u);
}

} // namespace

/*
 * Tests MbSurfaceCurve, a space curve given by a surface and a 2D curve in its parameter plane,
 * mostly by comparing its points with the surface evaluated directly at the matching 2D point. A
 * test usually takes hold of a surface first and then lays curves on it, so the curves go before
 * the surface does. Two evaluation forms run through the tests: the plain ones correct the
 * parameter into the curve's range, and the underscored ones continue past it. The tables of
 * surfaces and 2D curves are combined where a property should hold for many shapes. Later tests
 * cover use counts, the one-parameter cache, projection, comparison, replacing the surface, and
 * reading back from a stream, damaged records included.
 */
#include "vw3surf/surface/surface_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"

namespace {

const double kPi = 3.141592653589793;

// A surface held by the test for as long as it runs (count 1), so that the curves' releases never
// delete it.
struct Held {
  explicit Held(MbSurface* s) : surface(s) { ++surface->useCount; }
  // Gives back the count taken in the constructor. Locals are destroyed in reverse order, so a
  // Held must be declared before the curves on its surface for this release to come last.
  ~Held() { surface->Release(); }
  // An implicit copy would take the pointer without raising the count, and the two destructors
  // would then release twice for one count.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  MbSurface* surface;
};

// The paraboloid that counts the evaluations the curve asks of it.
class CountingParaboloid : public TestParaboloid {
public:
  CountingParaboloid() : TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0) {}
  void _PointOn(double u, double v, MbCartPoint3D& p) const override {
    ++points;
    TestParaboloid::_PointOn(u, v, p);
  }
  void _DeriveU(double u, double v, MbVector3D& d) const override {
    ++derivesU;
    TestParaboloid::_DeriveU(u, v, d);
  }
  void _DeriveV(double u, double v, MbVector3D& d) const override {
    ++derivesV;
    TestParaboloid::_DeriveV(u, v, d);
  }
  // Mutable because the evaluation overrides are const; it also lets a test reset the counters
  // through a const reference.
  mutable int points = 0, derivesU = 0, derivesV = 0;
};

// The flat paraboloid (u, v, 0) whose iso-lines are straight segments over the range asked.
class FlatWithIsoLines : public TestParaboloid {
public:
  FlatWithIsoLines() : TestParaboloid(0.0, 0.0, 0.0, -1.0, 1.0, -1.0, 1.0) {}
  // Builds the segment from u = range->x to u = range->y at fixed v, so range must point to a
  // value. On this surface a parameter pair is also the x and y of the point, which makes the
  // expected iso-line exact.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override {
    return new MbLineSegment3D(MbCartPoint3D(range->x, v, 0), MbCartPoint3D(range->y, v, 0));
  }
  MbCurve3D* CurveV(double u, MbCartPoint* range) override {
    return new MbLineSegment3D(MbCartPoint3D(u, range->x, 0), MbCartPoint3D(u, range->y, 0));
  }
};

// Uses the extending form, so a t outside the range is followed along the continuation and not
// clamped. Pass a t within the range to get a point of the curve proper.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// The 2D curves of the table, drawn in the unit square.
MbCurve2D* NewLine() { return new MbLineSegment(MbCartPoint(0.2, 0.3), MbCartPoint(0.8, 0.7)); }
MbCurve2D* NewArc() { return new MbArc(MbCartPoint(0.5, 0.5), 0.3, 0.3, 4.0, 1); }
MbCurve2D* NewNurbs() {
  SArray<MbCartPoint> pts;
  SArray<double> w, k;
  const double xy[6][2] = {{0.2, 0.2}, {0.35, 0.7}, {0.5, 0.3}, {0.6, 0.8}, {0.75, 0.4}, {0.8, 0.6}};
  for (const auto& p : xy) {
    pts.Add(MbCartPoint(p[0], p[1]));
    w.Add(1.0);
  }
  w[2] = 0.7; // rational
  // Six poles and order 4 need 6 + 4 = 10 knots. The fourfold end knots pin the curve to its first
  // pole (0.2, 0.2) at t = 0 and its last pole (0.8, 0.6) at t = 1; the two inner knots split it
  // into three cubic spans.
  const double knots[10] = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
  for (double v : knots) k.Add(v);
  MbNurbs* c = new MbNurbs();
  c->Init(4, false, pts, w, k, 0);
  return c;
}

// The surfaces of the table, with the map of the unit square into the part of their rectangle
// that the curves run in (kept clear of the open borders, where the continuation changes form).
// The maps scale both directions alike: an arc stays an arc.
struct SurfaceCase {
  const char* name;
  // Makes a new surface per call with no holder yet, so the caller wraps it in Held or hands it to
  // a curve.
  std::function<MbSurface*()> make;
  // A unit-square point (x, y) goes to (u0 + du * x, v0 + dv * y). For the paraboloid x = 0.2
  // becomes -0.8 + 1.6 * 0.2 = -0.48 and x = 0.8 becomes 0.48, well inside its range of -1 to 1.
  double u0, du, v0, dv;
};

// The order matters: some tests take the tube's map as element 1.
std::vector<SurfaceCase> Surfaces() {
  return {
      {"paraboloid", [] { return new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0); }, -0.8, 1.6, -0.8,
       1.6},
      {"tube", [] { return new TestTube(1.0, 0.2, 0.1, -1.0, 1.0); }, 1.0, 1.6, -0.8, 1.6},
      {"cone cap", [] { return new TestConeCap(1.0, 2, 0.0, 2.0 * kPi, 1.0, true); }, 1.5, 0.8, 0.1, 0.8},
      {"rational spline", [] { return testkit::BenchSplineSurface(true); }, 0.1, 0.8, 0.1, 0.8},
      {"plane",
       [] { return new MbPlane(MbCartPoint3D(1, 2, 3), MbCartPoint3D(3, 2, 3), MbCartPoint3D(1, 4, 4)); },
       -1.5, 3.0, -1.5, 3.0},
  };
}

struct CurveCase {
  const char* name;
  std::function<MbCurve2D*()> make;
};

// The order matters here too: some tests take the spline as element 2.
const CurveCase kCurves[] = {{"line", NewLine}, {"arc", NewArc}, {"nurbs", NewNurbs}};

// Returns a new curve, so the caller must pass it on to an owner. The scaling is set before the
// shift so that u0 and v0 are added as they stand and not multiplied by du and dv.
MbCurve2D* Mapped(const CurveCase& c, const SurfaceCase& s) {
  MbCurve2D* curve = c.make();
  MbMatrix m;
  m.Scale(s.du, s.dv);
  m.Move(s.u0, s.v0);
  curve->Transform(m);
  return curve;
}

} // namespace

// ---- evaluation ---------------------------------------------------------------------------

TEST(SurfaceCurve, ChainRuleAgainstDifferences) {
  for (const SurfaceCase& sc : Surfaces()) {
    Held s(sc.make());
    for (const CurveCase& cc : kCurves) {
      SCOPED_TRACE(std::string(sc.name) + " / " + cc.name);
      // The curve below is built with true and so keeps this very object, which is why c2 can
      // still be evaluated directly further down.
      MbCurve2D* c2 = Mapped(cc, sc);
      MbSurfaceCurve c(*s.surface, *c2, true);
      const double a = c.GetTMin(), b = c.GetTMax(), r = b - a;
      // Interior fractions keep clear of the ends, where the correcting forms would clamp a
      // neighbouring parameter and spoil a comparison with differences.
      for (double f : {0.1, 0.37, 0.63, 0.9}) {
        testkit::ExpectExtendingDerivatives(c, a + f * r);
        testkit::ExpectCorrectingDerivatives(c, a + f * r);
        // The point is the surface's at the 2D point.
        MbCartPoint uv;
        c2->_PointOn(a + f * r, uv);
        testkit::ExpectPoint(At(c, a + f * r), testkit::At(*s.surface, uv.x, uv.y));
      }
      // Beyond the range the extending forms follow the 2D continuation.
      testkit::ExpectExtendingDerivatives(c, a - 0.04 * r);
      // Four percent past the end is still inside the surface's rectangle for the line: on the
      // paraboloid t = 1.04 gives x = 0.824 and u = 0.5184. There it is the 2D curve that is
      // continued, not the surface.
      testkit::ExpectExtendingDerivatives(c, b + 0.04 * r);
    }
  }
}

TEST(SurfaceCurve, CorrectingFormsClampAndExtendingFormsContinue) {
  // The rectangle reaches to 2 so that the continued 2D point at t = 1.5, (1.1, 0.9), still lies
  // on the surface proper.
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -2.0, 2.0, -2.0, 2.0));
  MbSurfaceCurve c(*s.surface, *NewLine(), true);
  double t = 1.5;
  MbCartPoint3D p, q;
  // PointOn takes t by reference and writes the corrected value back, here 1.0 for 1.5. A caller
  // that needs the original parameter again must keep its own copy.
  c.PointOn(t, p);
  EXPECT_DOUBLE_EQ(t, 1.0);
  testkit::ExpectPoint(p, At(c, 1.0));
  c._PointOn(1.5, q);
  testkit::ExpectPoint(q, testkit::At(*s.surface, 0.2 + 0.6 * 1.5, 0.3 + 0.4 * 1.5));
}

TEST(SurfaceCurve, OnAPlaneTheSecondDerivativeOfAStraightSegmentVanishes) {
  Held s(new MbPlane(MbCartPoint3D(1, 2, 3), MbCartPoint3D(3, 2, 3), MbCartPoint3D(1, 4, 4)));
  MbSurfaceCurve c(*s.surface, MbCartPoint(-1, 0.5), MbCartPoint(1, -0.5), mt_LineSegment);
  for (double t : {0.0, 0.4, 1.0}) {
    // The plane is linear in u and v and the segment linear in t, so the space curve is linear in
    // t and its higher derivatives are zero.
    MbVector3D d2, d3;
    c._SecondDer(t, d2);
    c._ThirdDer(t, d3);
    testkit::ExpectVector(d2, 0, 0, 0);
    testkit::ExpectVector(d3, 0, 0, 0);
  }
  EXPECT_TRUE(c.IsPlanar());
  EXPECT_TRUE(c.IsStraight());
  // Length and box by the plane's shortcuts: a unit-axis plane keeps UV lengths.
  EXPECT_NEAR(c.GetMetricLength(), std::hypot(2.0, 1.0), Math3D::metricEpsilon);
  MbCube box;
  c.CalculateGabarit(box);
  // The two ends are enough, since a straight segment takes its extreme coordinates there.
  for (double t : {0.0, 1.0}) {
    const MbCartPoint3D p = At(c, t);
    EXPECT_LE(box.pmin.x, p.x + Math3D::metricEpsilon);
    EXPECT_GE(box.pmax.x, p.x - Math3D::metricEpsilon);
    EXPECT_LE(box.pmin.z, p.z + Math3D::metricEpsilon);
    EXPECT_GE(box.pmax.z, p.z - Math3D::metricEpsilon);
  }
}

// ---- the cache -----------------------------------------------------------------------------

TEST(SurfaceCurve, PointAndFirstDerivativeAtOneParameterEvaluateOnce) {
  Held s(new CountingParaboloid());
  const CountingParaboloid& counted = static_cast<const CountingParaboloid&>(*s.surface);
  MbSurfaceCurve c(*s.surface, *NewNurbs(), true);
  // Clears whatever the construction evaluated, so that the counts below belong to the calls that
  // follow.
  counted.derivesU = counted.derivesV = counted.points = 0;
  double t = 0.4;
  MbCartPoint3D p;
  MbVector3D d;
  c.PointOn(t, p);
  c.FirstDer(t, d);
  c.SecondDer(t, d);
  // The three calls share one evaluation: the first fills the cache with the point and both first
  // derivatives, and the second derivative reuses those.
  EXPECT_EQ(counted.derivesU, 1);
  EXPECT_EQ(counted.derivesV, 1);
  EXPECT_EQ(counted.points, 1);
  c._FirstDer(0.4, d); // the other form: evaluated afresh
  EXPECT_EQ(counted.derivesU, 2);
  // Same form and same parameter as the call before, so the point comes from the cache although a
  // derivative was asked for then.
  c._PointOn(0.4, p);
  EXPECT_EQ(counted.derivesU, 2);
  c.Refresh();
  // After Refresh the cache is empty. Asking for the point alone raises the count of u derivatives
  // to 3, because the point and the first derivatives are filled in together.
  c._PointOn(0.4, p);
  EXPECT_EQ(counted.derivesU, 3);
}

TEST(SurfaceCurve, CacheIsKeyedByTheForm) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -2.0, 2.0, -2.0, 2.0));
  MbSurfaceCurve c(*s.surface, *NewLine(), true);
  // At t = 1.5 the two forms must differ: clamping gives the line's end (0.8, 0.7), continuing
  // gives (1.1, 0.9). A cache keyed by t alone would hand one form the other's point.
  const MbCartPoint3D clamped = testkit::At(*s.surface, 0.8, 0.7);
  const MbCartPoint3D extended = testkit::At(*s.surface, 0.2 + 0.6 * 1.5, 0.3 + 0.4 * 1.5);
  // Extending first, then correcting at the same t.
  MbCartPoint3D p;
  c._PointOn(1.5, p);
  testkit::ExpectPoint(p, extended);
  double t = 1.5;
  c.PointOn(t, p);
  testkit::ExpectPoint(p, clamped);
  EXPECT_DOUBLE_EQ(t, 1.0);
  // And the reverse.
  c.Refresh();
  // Set again because the earlier PointOn wrote 1.0 into t; without this the reverse order would
  // not be tested beyond the range.
  t = 1.5;
  c.PointOn(t, p);
  testkit::ExpectPoint(p, clamped);
  c._PointOn(1.5, p);
  testkit::ExpectPoint(p, extended);
}

// ---- construction and closedness ------------------------------------------------------------

TEST(SurfaceCurve, StraightCurvesBetweenTwoPoints) {
  Held s(new TestParaboloid(0.0, 0.0, 0.0, -3.0, 3.0, -3.0, 3.0));
  const struct {
    const char* what;
    MbCartPoint p2;
    MbeObjType type;
    int kind;
    double tmax;
  } cases[] = {
      {"length 1", MbCartPoint(0.6, 0.8), mt_Undefined, mt_LineSegment, 1.0},
      {"length 2", MbCartPoint(1.2, 1.6), mt_Undefined, mt_ReparamCurve, 2.0},
      {"length 2, segment asked", MbCartPoint(1.2, 1.6), mt_LineSegment, mt_LineSegment, 1.0},
  };
  // With no type asked, a UV length of 1 gives a plain segment, whose range 0 to 1 already equals
  // the length. From (0, 0) to (1.2, 1.6) the length is 2, so the segment is wrapped to run from 0
  // to 2. Asking for a segment keeps the range 0 to 1 whatever the length.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbSurfaceCurve c(*s.surface, MbCartPoint(0, 0), k.p2, k.type);
    EXPECT_EQ(c.GetCurve().IsA(), k.kind);
    EXPECT_DOUBLE_EQ(c.GetTMin(), 0.0);
    EXPECT_NEAR(c.GetTMax(), k.tmax, Math3D::paramEpsilon);
    testkit::ExpectPoint(At(c, c.GetTMax()), testkit::At(*s.surface, k.p2.x, k.p2.y));
  }
}

TEST(SurfaceCurve, ClosedAcrossThePeriod) {
  Held s(new TestTube(1.0, 0.2, 0.0, -1.0, 1.0));
  // The 2D ends differ by a full turn in u and so meet in space, which makes the curve closed.
  // Half a turn does not close it, and a curve shrunk to one point counts as open although its
  // ends coincide.
  MbSurfaceCurve around(*s.surface, MbCartPoint(0, 0.3), MbCartPoint(2 * kPi, 0.3), mt_LineSegment);
  MbSurfaceCurve half(*s.surface, MbCartPoint(0, 0.3), MbCartPoint(kPi, 0.3), mt_LineSegment);
  MbSurfaceCurve point(*s.surface, *new MbPointCurve(MbCartPoint(1, 0.3), 0.0, 1.0, false), true);
  EXPECT_TRUE(around.IsClosed());
  EXPECT_FALSE(half.IsClosed());
  EXPECT_FALSE(point.IsClosed());
  // A closed curve over an open 2D curve wraps t by the period.
  double t = 1.5;
  MbCartPoint3D p;
  around.PointOn(t, p);
  // The range has length 1, so 1.5 wraps to 0.5, which is u = 2 * pi * 0.5 = pi.
  EXPECT_NEAR(t, 0.5, Math3D::paramEpsilon);
  testkit::ExpectPoint(p, testkit::At(*s.surface, kPi, 0.3));
}

TEST(SurfaceCurve, CornersOfTheRectangle) {
  // The u range is lopsided, -1 to 2, so a mix-up of corners or of u and v shows in the points.
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 2.0, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, 1, 6, mt_LineSegment); // corner 6 is corner 2
  testkit::ExpectPoint(At(c, c.GetTMin()), testkit::At(*s.surface, -1.0, -1.0));
  testkit::ExpectPoint(At(c, c.GetTMax()), testkit::At(*s.surface, 2.0, -1.0));
}

TEST(SurfaceCurve, CurvesOwnASurfaceOfCountZero) {
  // Run under LeakSanitizer: the last curve to go deletes the surface and the 2D curve.
  MbSurface* s = new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0);
  MbCurve2D* line = NewLine();
  // With true the curve takes the given 2D curve itself, with false it makes its own copy. The
  // line is therefore counted once, while the surface is shared by both curves.
  auto* a = new MbSurfaceCurve(*s, *line, true);
  auto* b = new MbSurfaceCurve(*s, *line, false);
  MbSurfaceCurve* copy = a->Duplicate();
  // The three holders are a, b and the duplicate: Duplicate shares the surface but does not add to
  // the count of a's 2D curve.
  EXPECT_EQ(s->GetUseCount(), 3);
  EXPECT_EQ(line->GetUseCount(), 1);
  delete a;
  delete b;
  // Only the duplicate still holds the surface. The line went with a, its one holder, and must not
  // be used from here on.
  EXPECT_EQ(s->GetUseCount(), 1);
  MbCurve3D* piece = copy->Trimmed(0.2, 0.7, 1);
  ASSERT_NE(piece, nullptr);
  testkit::ExpectPoint(At(*piece, piece->GetTMin()), At(*copy, 0.2));
  delete piece;
  delete copy;
  // Starts with no 2D curve and receives one afterwards. No Held is involved, so the tube lives
  // and dies with this curve.
  MbSurfaceCurve taken(nullptr, *new TestTube(1.0, 0.0, 0.0, -1.0, 1.0));
  EXPECT_TRUE(taken.ChangeCurve(*NewArc()));
}

// ---- steps, projection, crossings -----------------------------------------------------------

TEST(SurfaceCurve, NearPointProjectionAgainstDenseSampling) {
  Held s(new TestTube(1.0, 0.2, 0.1, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, *Mapped(kCurves[2], Surfaces()[1]), true);
  const double a = c.GetTMin(), r = c.GetTMax() - c.GetTMin();
  std::vector<MbCartPoint3D> dense;
  // 4001 evenly spaced points, ends included, serve as a brute-force reference for the nearest
  // distance.
  for (int i = 0; i <= 4000; ++i) dense.push_back(At(c, a + r * i / 4000.0));
  for (const MbCartPoint3D& p : PointsNearCurve(c, 40, 44)) {
    double t = a;
    c.NearPointProjection(p, t, false);
    double best = 1e300;
    for (const MbCartPoint3D& q : dense) best = std::min(best, p.DistanceToPoint(q));
    // The bound is one-sided on purpose: a sample can only overestimate the true least distance,
    // so a projection may be nearer than the best sample but not farther by more than the
    // tolerance.
    EXPECT_LE(p.DistanceToPoint(At(c, t)), best + Math3D::metricRegion);
  }
  // A point curve answers its start.
  MbSurfaceCurve point(*s.surface, *new MbPointCurve(MbCartPoint(1, 0.3), 0.5, 2.0, false), true);
  // Starts away from the expected answer, so the check below fails if the projection leaves t
  // untouched.
  double t = 1.0;
  EXPECT_TRUE(point.NearPointProjection(MbCartPoint3D(5, 5, 5), t, false));
  EXPECT_DOUBLE_EQ(t, 0.5);
}

TEST(SurfaceCurve, AWalkFarOverTheContinuationCrossesItInFewSteps) {
  // A segment coming from far beyond the u-min border of a spline surface: the continuation is
  // straight across the border, so the angle walk crosses it in a step or two, then walks the
  // surface as finely as the part of the segment within the range alone (the last interval aside,
  // which the walk ends at the curve's end).
  Held s(testkit::BenchSplineSurface(false));
  const double v = 0.4;
  // Runs the walk over the whole range with the curve's own angle step and returns the interval
  // borders, beginning with the start parameter.
  auto walk = [&](const MbSurfaceCurve& c) {
    std::vector<double> ts{c.GetTMin()};
    detail::WalkRule rule;
    rule.endEps = Math3D::paramRegion;
    detail::Walk(
        c.GetTMin(), c.GetTMax(), rule, [&](double t) { return c.DeviationStep(t, Math3D::deviateSag); },
        [&](double, double b) { ts.push_back(b); });
    return ts;
  };
  // t is taken by value because the correcting PointOn may write into it. Results are compared in
  // u, since the same t means different places on segments of different length.
  auto uAt = [](const MbSurfaceCurve& c, double t) {
    MbCartPoint uv;
    c.GetCurve().PointOn(t, uv);
    return uv.x;
  };
  MbSurfaceCurve inside(*s.surface, *new MbLineSegment(MbCartPoint(0.0, v), MbCartPoint(0.8, v)), true);
  const std::vector<double> own = walk(inside);
  // Guards the comparison: with fewer intervals the widest step would say little about how finely
  // the surface is walked.
  ASSERT_GT(own.size(), 4u);
  double widest = 0.0;
  for (size_t i = 1; i < own.size(); ++i)
    widest = std::max(widest, uAt(inside, own[i]) - uAt(inside, own[i - 1]));
  // The start moves away while the end stays at u = 0.8. For far = 10 the segment spans 10.8 in u,
  // so the surface begins only at t = 10 / 10.8, about 0.926.
  for (double far : {10.0, 1e3, 1e6, 6e57}) {
    SCOPED_TRACE(far);
    MbSurfaceCurve c(*s.surface, *new MbLineSegment(MbCartPoint(-far, v), MbCartPoint(0.8, v)), true);
    const std::vector<double> ts = walk(c);
    EXPECT_LE(ts.size(), own.size() + 2);
    // Stops before the last interval, whose length is set by the curve's end and not by the step
    // rule.
    for (size_t i = 1; i + 1 < ts.size(); ++i) {
      const double a = uAt(c, ts[i - 1]), b = uAt(c, ts[i]);
      if (a >= 0.0) {
        // The slack is for rounding: at far = 1e6 the spacing of doubles just below t = 1 already
        // moves u by about 1e-10.
        EXPECT_LE(b - a, widest * (1.0 + 1e-6)) << a;
      } else {
        // the step over the continuation lands within the range
        EXPECT_GE(b, 0.0);
        // The step that leaves the continuation may overshoot the border by no more than one
        // ordinary step, or it would skip part of the surface.
        EXPECT_LE(b, widest * (1.0 + 1e-6));
      }
    }
  }
}

TEST(SurfaceCurve, StepsArePositive) {
  for (const SurfaceCase& sc : Surfaces()) {
    Held s(sc.make());
    for (const CurveCase& cc : kCurves) {
      SCOPED_TRACE(std::string(sc.name) + " / " + cc.name);
      MbSurfaceCurve c(*s.surface, *Mapped(cc, sc), true);
      for (double f : {0.0, 0.5, 0.9}) {
        const double t = c.GetTMin() + f * (c.GetTMax() - c.GetTMin());
        // A walk adds these steps to t, so a zero or negative one would keep it from moving
        // forward. The curve's end is left out, as no step starts there.
        EXPECT_GT(c.Step(t, Math3D::metricRegion * 100), 0.0);
        EXPECT_GT(c.DeviationStep(t, Math3D::deviateSag), 0.0);
      }
    }
  }
}

TEST(SurfaceCurve, CrossingsWithParameterLines) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, *NewLine(), true); // v from 0.3 to 0.7, u from 0.2 to 0.8
  SArray<MbCartPoint> pts;
  SArray<double> ts;
  // GetUPairs takes a fixed v. This one is just above the line's highest v of 0.7, so nothing is
  // found.
  c.GetUPairs(0.7 + 2 * Math::LengthEps, pts, ts);
  EXPECT_EQ(ts.Count(), 0u);
  c.GetUPairs(0.5, pts, ts);
  ASSERT_EQ(ts.Count(), 1u);
  // v = 0.3 + 0.4t reaches 0.5 at t = 0.5.
  EXPECT_NEAR(ts[0], 0.5, Math3D::paramEpsilon);
  EXPECT_DOUBLE_EQ(pts[0].y, 0.5);
  c.GetVPairs(0.8, pts, ts); // on the box's edge: still intersected
  // The results are appended and the arrays are not cleared between calls: the earlier crossing is
  // still at index 0 and the new one, t = (0.8 - 0.2) / 0.6 = 1, is at index 1.
  ASSERT_EQ(ts.Count(), 2u);
  EXPECT_NEAR(ts[1], 1.0, Math3D::paramEpsilon);
  EXPECT_DOUBLE_EQ(pts[1].x, 0.8);
}

TEST(SurfaceCurve, IsoCurvesOfStraightParameterLines) {
  Held s(new FlatWithIsoLines());
  const struct {
    const char* what;
    MbCartPoint p1, p2;
    bool made;
  } cases[] = {
      {"along u, backwards", MbCartPoint(0.8, 0.5), MbCartPoint(0.2, 0.5), true},
      {"along v", MbCartPoint(0.3, -0.5), MbCartPoint(0.3, 0.5), true},
      {"oblique", MbCartPoint(0.0, 0.0), MbCartPoint(0.5, 0.5), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbSurfaceCurve c(*s.surface, k.p1, k.p2, mt_Undefined); // reparametrised over the UV length
    // The caller owns the result, and null is the regular answer for a 2D curve that follows no
    // parameter line.
    std::unique_ptr<MbCurve3D> iso(c.CreateUV());
    ASSERT_EQ(iso != nullptr, k.made);
    if (!iso) continue;
    // The iso-line must share the curve's parameter as well as its shape. The backwards case has
    // UV length 0.6, so it runs from 0 to 0.6 and starts at u = 0.8.
    EXPECT_NEAR(iso->GetTMin(), c.GetTMin(), Math3D::paramEpsilon);
    EXPECT_NEAR(iso->GetTMax(), c.GetTMax(), Math3D::paramEpsilon);
    for (double f : {0.0, 0.3, 1.0}) {
      const double t = c.GetTMin() + f * (c.GetTMax() - c.GetTMin());
      testkit::ExpectPoint(At(*iso, t), At(c, t));
    }
  }
}

TEST(SurfaceCurve, SpaceCurveOfACurvedSurface) {
  // A cubic spline interpolating the curve: within the accuracy of its sampling.
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, *NewNurbs(), true);
  std::unique_ptr<MbCurve3D> space(c.MakeCurve(true));
  ASSERT_NE(space, nullptr);
  EXPECT_NEAR(space->GetTMin(), c.GetTMin(), Math3D::paramEpsilon);
  EXPECT_NEAR(space->GetTMax(), c.GetTMax(), Math3D::paramEpsilon);
  for (double t : {0.0, 0.25, 0.5, 0.8, 1.0})
    testkit::ExpectPoint(At(*space, t), At(c, t), Math3D::metricAccuracy);
  std::unique_ptr<MbCurve3D> piece(c.MakeCurve(0.2, 0.6, true));
  ASSERT_NE(piece, nullptr);
  // The piece is compared at its own range ends, so nothing is demanded of how it is parametrised.
  testkit::ExpectPoint(At(*piece, piece->GetTMin()), At(c, 0.2), Math3D::metricAccuracy);
  testkit::ExpectPoint(At(*piece, piece->GetTMax()), At(c, 0.6), Math3D::metricAccuracy);
}

TEST(SurfaceCurve, DistanceToPlaceOnAPlane) {
  Held s(new MbPlane(MbCartPoint3D(0, 0, 1), MbCartPoint3D(1, 0, 1), MbCartPoint3D(0, 1, 1)));
  MbSurfaceCurve c(*s.surface, MbCartPoint(-1, 0), MbCartPoint(1, 0), mt_LineSegment);
  double t = 0.0, angle = 0.0;
  // The plane lies at height 1 over the default placement, so the distance is 1 wherever along the
  // curve it is measured.
  EXPECT_NEAR(c.DistanceToPlace(MbPlacement3D(), t, angle), 1.0, Math3D::metricEpsilon);
}

// ---- comparison and carriers ----------------------------------------------------------------

TEST(SurfaceCurve, SameCurvePoints) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  // Same numbers but a separate object: curves on two such surfaces are expected not to match,
  // even with equal 2D curves.
  Held other(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve a(*s.surface, *NewLine(), true);
  MbSurfaceCurve reversed(*s.surface, MbCartPoint(0.8, 0.7), MbCartPoint(0.2, 0.3), mt_LineSegment);
  MbSurfaceCurve elsewhere(*other.surface, *NewLine(), true);
  MbSurfaceCurve copy(a);
  // The second argument is the direction: 1 asks for the same one, -1 for the opposite one, and 0
  // accepts a reversed curve as well.
  EXPECT_TRUE(a.IsSameCurvePoints(&copy, 1));
  EXPECT_TRUE(a.IsSameCurvePoints(&reversed, 0));
  EXPECT_TRUE(a.IsSameCurvePoints(&reversed, -1));
  EXPECT_FALSE(a.IsSameCurvePoints(&reversed, 1));
  EXPECT_FALSE(a.IsSameCurvePoints(&elsewhere, 1));
  EXPECT_FALSE(a.IsSameCurvePoints(nullptr, 0));
  // A polyline checked vertex by vertex.
  SArray<MbCartPoint> forward, backward;
  // The vertices lie on the line but are unevenly spaced, the middle one at (0.35, 0.4), so the
  // curves agree as point sets and in direction without agreeing in parameter.
  for (double f : {0.0, 0.25, 1.0}) forward.Add(MbCartPoint(0.2 + 0.6 * f, 0.3 + 0.4 * f));
  for (double f : {1.0, 0.5, 0.0}) backward.Add(MbCartPoint(0.2 + 0.6 * f, 0.3 + 0.4 * f));
  MbSurfaceCurve pf(*s.surface, *new MbPolyline(forward, false), true);
  MbSurfaceCurve pb(*s.surface, *new MbPolyline(backward, false), true);
  EXPECT_TRUE(pf.IsSameCurvePoints(&a, 1));
  EXPECT_FALSE(pb.IsSameCurvePoints(&a, 1));
  EXPECT_TRUE(pb.IsSameCurvePoints(&a, -1));
  EXPECT_TRUE(a.IsSameCurvePoints(&pb, -1));
}

TEST(SurfaceCurve, ChangeCarrier) {
  Held s1(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  Held s2(new TestParaboloid(0.1, 0.1, 0.0, -1.0, 1.0, -1.0, 1.0));
  Held s3(new TestTube(1.0, 0.0, 0.0, -1.0, 1.0));
  MbSurfaceCurve c(*s1.surface, *NewLine(), true);
  // The first argument names the surface to be replaced. As c does not lie on s3, the call changes
  // nothing.
  c.ChangeCarrier(*s3.surface, *s2.surface);
  EXPECT_EQ(&c.GetSurface(), s1.surface);
  c.ChangeCarrier(*s1.surface, *s2.surface);
  EXPECT_EQ(&c.GetSurface(), s2.surface);
  testkit::ExpectPoint(At(c, 0.5), testkit::At(*s2.surface, 0.5, 0.5));

  MbMatrix m;
  m.Move(0.1, -0.1);
  // A refusal must leave both parts alone: the surface stays s2, and the matrix is not applied to
  // the 2D curve, as the unchanged point at (0.5, 0.5) shows.
  EXPECT_FALSE(c.ChangeCarrierBorne(*s1.surface, *s3.surface, m));
  EXPECT_EQ(&c.GetSurface(), s2.surface);
  testkit::ExpectPoint(At(c, 0.5), testkit::At(*s2.surface, 0.5, 0.5));
  EXPECT_TRUE(c.ChangeCarrierBorne(*s2.surface, *s3.surface, m));
  EXPECT_EQ(&c.GetSurface(), s3.surface);
  // The matrix has moved the 2D curve together with the change of surface: (0.5, 0.5) became (0.6,
  // 0.4).
  testkit::ExpectPoint(At(c, 0.5), testkit::At(*s3.surface, 0.6, 0.4));
}

TEST(SurfaceCurve, SharedSurfaceIsNotMovedThroughTheCurve) {
  Held shared(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve a(*shared.surface, *NewLine(), true);
  const MbCartPoint3D before = At(a, 0.5);
  // The surface has two holders here, the test and the curve, so the curve leaves it in place.
  // Further down the curve is the sole holder and the surface does move.
  a.Move(MbVector3D(1, 2, 3));
  testkit::ExpectPoint(At(a, 0.5), before);
  MbSurfaceCurve sole(*new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0), *NewLine(), true);
  sole.Move(MbVector3D(1, 2, 3));
  testkit::ExpectPoint(At(sole, 0.5), before + MbVector3D(1, 2, 3));
}

TEST(SurfaceCurve, EqualityOfCurvesAndTheirCarriers) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  Held t(new TestParaboloid(0.1, 0.1, 0.0, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve a(*s.surface, MbCartPoint(0.2, 0.3), MbCartPoint(0.8, 0.7), mt_LineSegment);
  MbSurfaceCurve b(*s.surface, MbCartPoint(0.1, 0.1), MbCartPoint(0.5, 0.2), mt_LineSegment);
  MbSurfaceCurve arc(*s.surface, *NewArc(), true);
  // IsEqual asks only whether the two are of the same make, not whether they coincide: a and b lie
  // in different places. IsSame, below, compares the values.
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_TRUE(a.IsCurveEqual(b));
  EXPECT_FALSE(a.IsEqual(arc));
  EXPECT_FALSE(a.SetEqual(arc));
  // Copies a's 2D data into b, after which the two curves give the same points.
  EXPECT_TRUE(b.SetCurveEqual(a));
  EXPECT_TRUE(b.IsSame(a));
  for (double u : {0.0, 0.5, 1.0}) testkit::ExpectPoint(At(b, u), At(a, u));
  MbSurfaceCurve elsewhere(*t.surface, MbCartPoint(0.1, 0.1), MbCartPoint(0.5, 0.2), mt_LineSegment);
  EXPECT_FALSE(a.IsSame(elsewhere));
  // A copy on a copy of the surface.
  std::unique_ptr<MbCurve3D> dup(a.CurveDuplicate());
  const MbSurfaceCurve* d = dynamic_cast<const MbSurfaceCurve*>(dup.get());
  ASSERT_NE(d, nullptr);
  // Unlike Duplicate, which shares the surface, CurveDuplicate copies it too. IsSame still holds,
  // so it goes by the surface's values and not by its address.
  EXPECT_NE(&d->GetSurface(), s.surface);
  EXPECT_TRUE(d->IsSame(a));
}

TEST(SurfaceCurve, QueriesOnTheParameterPlane) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, *NewArc(), true);
  const double t0 = 0.3 * c.GetTMax();
  double t = t0, u = 0, v = 0;
  c.GetSurfacePar(t, u, v);
  MbCartPoint uv;
  c.GetCurve()._PointOn(t0, uv);
  EXPECT_DOUBLE_EQ(u, uv.x);
  EXPECT_DOUBLE_EQ(v, uv.y);
  MbVector3D n, w, d;
  c.SurfaceNormal(t, n);
  testkit::ExpectVector(n, s.surface->Normal(u, v));
  c.Transversal(t, w);
  c.FirstDer(t, d);
  // The transversal is a unit vector perpendicular to both the surface normal and the curve's
  // tangent, so it points across the curve within the tangent plane.
  EXPECT_NEAR(w.Length(), 1.0, Math3D::metricEpsilon);
  EXPECT_NEAR(w * n, 0.0, Math3D::metricEpsilon);
  EXPECT_NEAR(w * d, 0.0, Math3D::metricEpsilon);
  MbRect r(0.4, 0.0, 0.4, 0.0);
  c.CalculateUVLimits(r);
  // The arc's centre is at 0.5 and its radius is 0.3, so its leftmost point is at 0.2. Its v never
  // falls below 0.2 either, so the rectangle's bottom of 0 has to survive.
  EXPECT_NEAR(r.left, 0.2, Math3D::metricEpsilon);
  EXPECT_DOUBLE_EQ(r.bottom, 0.0); // widened, not emptied first
  // No break information: the info stays as it was.
  MbBreakInfo info;
  info.period = 7.0;
  EXPECT_FALSE(c.GetBreakInfo(info));
  EXPECT_DOUBLE_EQ(info.period, 7.0);
}

TEST(SurfaceCurve, BoxOfAPolylineHoldsItsVertices) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  SArray<MbCartPoint> pts;
  for (const MbCartPoint& p : {MbCartPoint(-0.5, 0.2), MbCartPoint(0.7, -0.6), MbCartPoint(0.1, 0.9)})
    pts.Add(p);
  MbSurfaceCurve c(*s.surface, *new MbPolyline(pts, false), true);
  MbCube box;
  c.CalculateGabarit(box);
  MbCube expected;
  for (const MbCartPoint& p : pts) expected |= testkit::At(*s.surface, p.x, p.y);
  // Both corners must agree within the tolerance, so a box larger than that of the vertices fails
  // as well as one too small.
  testkit::ExpectPoint(box.pmin, expected.pmin);
  testkit::ExpectPoint(box.pmax, expected.pmax);
}

TEST(SurfaceCurve, InverseRunsBackwards) {
  Held s(new TestTube(1.0, 0.2, 0.1, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, *Mapped(kCurves[2], Surfaces()[1]), true);
  // Taken before the call, because Inverse changes the curve in place.
  const MbCartPoint3D start = At(c, c.GetTMin()), end = At(c, c.GetTMax());
  c.Inverse();
  testkit::ExpectPoint(At(c, c.GetTMin()), end);
  testkit::ExpectPoint(At(c, c.GetTMax()), start);
}

// ---- stream ---------------------------------------------------------------------------------

TEST(SurfaceCurve, StreamKeepsSharedCarriers) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbCurve2D* shared = NewNurbs();
  // Both curves are given the same 2D object with true, so it is shared just as the surface is.
  MbSurfaceCurve a(*s.surface, *shared, true), b(*s.surface, *shared, true);
  writer w;
  w.writeObjectPointer(&a);
  w.writeObjectPointer(&b);
  reader r(w.Bytes().data(), w.Bytes().size());
  // Objects come back in the order they were written, ga before gb; the second record relies on
  // carriers already read with the first.
  std::unique_ptr<TapeBase> ga(r.readObjectPointer()), gb(r.readObjectPointer());
  EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
  MbSurfaceCurve* ra = dynamic_cast<MbSurfaceCurve*>(ga.get());
  MbSurfaceCurve* rb = dynamic_cast<MbSurfaceCurve*>(gb.get());
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(&ra->GetSurface(), &rb->GetSurface());
  EXPECT_EQ(&ra->GetCurve(), &rb->GetCurve());
  EXPECT_TRUE(ra->IsSame(a));
  // The values outside 0 to 1 check that the continuation survives the stream too.
  for (double t : {-0.1, 0.3, 1.1}) testkit::ExpectPoint(At(*ra, t), At(a, t));
}

TEST(SurfaceCurve, StreamOfDamagedRecords) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  // These two live on the stack and are only written from; they must not be handed to a curve,
  // which would take them over and delete them.
  MbLineSegment line(MbCartPoint(0.2, 0.3), MbCartPoint(0.8, 0.7));
  // Parameters so far beyond the surface's range that its points reach 1e240: every walk of the
  // curve took its whole cap of least steps.
  MbLineSegment far(MbCartPoint(0.0, 0.0), MbCartPoint(4.1e16, 2.3e223));
  const struct {
    const char* what;
    const TapeBase* surface;
    const TapeBase* curve;
  } cases[] = {{"no 2D curve", s.surface, nullptr},
               {"no surface", nullptr, &line},
               {"2D curve in the surface's place", &line, &line},
               {"2D curve beyond the stored magnitude", s.surface, &far}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    // The record is put together by hand, surface first and 2D curve second, so that a part can be
    // missing or of the wrong kind.
    w.BeginRecord("MbSurfaceCurve");
    w.writeObjectPointer(k.surface);
    w.writeObjectPointer(k.curve);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    MbSurfaceCurve* c = dynamic_cast<MbSurfaceCurve*>(got.get());
    ASSERT_NE(c, nullptr);
    // A damaged record still yields an object, with the failure noted in the reader's error word.
    // The object has to stay usable: finite points, and a box and a projection that come to an
    // end.
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    MbCartPoint3D p = At(*c, 0.5);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    MbCube box;
    c->AddYourGabaritTo(box);
    double t = 0.0;
    c->NearPointProjection(MbCartPoint3D(1, 1, 1), t, false);
  }
}

TEST(SurfaceCurve, StreamTakesParametersUpToTheStoredMagnitude) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  // The limit itself is among the accepted values, so the check on reading must be inclusive.
  for (double reach : {1.0, 1e50, detail::kMaxStoredMagnitude}) {
    SCOPED_TRACE(reach);
    MbSurfaceCurve c(*s.surface, *new MbLineSegment(MbCartPoint(0.2, 0.3), MbCartPoint(reach, -reach)), true);
    writer w;
    w.writeObjectPointer(&c);
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
    auto* back = dynamic_cast<MbSurfaceCurve*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsSame(c));
    // Exact equality, not a tolerance: numbers restored bit for bit lead to the same arithmetic
    // and the same point.
    for (double t : {0.0, 0.5, 1.0}) EXPECT_EQ(At(*back, t), At(c, t)) << t;
  }
}

TEST(SurfaceCurve, TruncatedStreamsNeverCrash) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbSurfaceCurve c(*s.surface, *NewArc(), true);
  writer w;
  w.writeObjectPointer(&c);
  const std::vector<uint8_t>& bytes = w.Bytes();
  // Tries every cut from nothing to one byte short of the whole; the complete record is left out.
  for (size_t n = 0; n < bytes.size(); ++n) {
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // A null result is acceptable for a cut stream. If a curve does come back, it must evaluate to
    // a finite point.
    if (MbSurfaceCurve* back = dynamic_cast<MbSurfaceCurve*>(got.get())) {
      MbCartPoint3D p = At(*back, 0.5);
      EXPECT_TRUE(std::isfinite(p.x));
    }
  }
}

// The point-defined curve base: point editing with clamped indices, the cached box and length, the
// closed flag, the base record and the polygon's storage, seen through the NURBS curve.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/containers/parray.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3curve/tests/freeform/nurbs3d_check.h"

using namespace nurbs3d_test;

namespace {

// Counts the computations behind the caches and the rebuilds.
class CountingNurbs : public MbNurbs3D {
public:
  // The copy takes over the cached box and length with the curve, so a source with filled caches
  // leads to no computation on the first request. The counters start at zero, and calls made while
  // the base is being constructed do not reach the overrides here.
  explicit CountingNurbs(const MbNurbs3D& c) : MbNurbs3D(c) {}
  // Each override counts and then passes on to the base, so the curve behaves as usual and the
  // counts show how often the virtual method was really reached.
  void CalculateGabarit(MbCube& c) override {
    ++boxes;
    MbNurbs3D::CalculateGabarit(c);
  }
  double CalculateMetricLength() const override {
    ++lengths;
    return MbNurbs3D::CalculateMetricLength();
  }
  void Rebuild() override {
    ++rebuilds;
    MbNurbs3D::Rebuild();
  }
  int boxes = 0;
  // Mutable because CalculateMetricLength is const and still has to count.
  mutable int lengths = 0;
  int rebuilds = 0;
};

// kA to kD are the corners of a unit square in order, and kE lies off its plane. The coordinates
// are small whole numbers, so the tests can compare points exactly.
const MbCartPoint3D kA(0, 0, 0), kB(1, 0, 0), kC(1, 1, 0), kD(0, 1, 0), kE(2, 2, 1);

} // namespace

TEST(PolyCurve3D, PointEditingClampsItsIndices) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing and work only on the
    // curve passed in.
    void (*edit)(MbNurbs3D&);
    std::vector<MbCartPoint3D> expect;
  } cases[] = {
      {"insert before the first", [](MbNurbs3D& c) { c.InsertPoint(-5, kE); }, {kE, kA, kB, kC, kD}},
      {"insert at the count appends", [](MbNurbs3D& c) { c.InsertPoint(4, kE); }, {kA, kB, kC, kD, kE}},
      {"insert beyond appends", [](MbNurbs3D& c) { c.InsertPoint(40, kE); }, {kA, kB, kC, kD, kE}},
      {"insert inside", [](MbNurbs3D& c) { c.InsertPoint(2, kE); }, {kA, kB, kE, kC, kD}},
      // the NURBS curve's own removal leaves indices outside its points alone
      {"remove beyond changes nothing", [](MbNurbs3D& c) { c.RemovePoint(99); }, {kA, kB, kC, kD}},
      {"remove before changes nothing", [](MbNurbs3D& c) { c.RemovePoint(-3); }, {kA, kB, kC, kD}},
      {"remove the last", [](MbNurbs3D& c) { c.RemovePoint(3); }, {kA, kB, kC}},
      {"remove the first", [](MbNurbs3D& c) { c.RemovePoint(0); }, {kB, kC, kD}},
      {"change before takes the first",
       [](MbNurbs3D& c) { EXPECT_TRUE(c.ChangePoint(-1, kE)); },
       {kE, kB, kC, kD}},
      {"add", [](MbNurbs3D& c) { c.AddPoint(kE); }, {kA, kB, kC, kD, kE}},
  };
  for (const Case& k : cases) {
    // Order 3 on four points leaves room to remove one: three points still carry order 3, so no
    // case here lowers the order.
    Curve c = Uniform(3, false, Points({kA, kB, kC, kD}));
    ASSERT_TRUE(c) << k.what;
    k.edit(*c);
    ASSERT_EQ(c->GetPointsCount(), int(k.expect.size())) << k.what;
    EXPECT_EQ(c->uppIndex, int(k.expect.size()) - 1) << k.what;
    // Every edit must keep one weight per point; a list out of step would give points the weights
    // of their neighbours.
    EXPECT_EQ(int(c->weights.Count()), c->GetPointsCount()) << k.what;
    for (size_t i = 0; i < k.expect.size(); ++i) {
      MbCartPoint3D p;
      c->GetPoint(int(i), p);
      EXPECT_TRUE(p == k.expect[i]) << k.what << " point " << i;
    }
    // the rebuilt curve has uniform knots for its new count and still evaluates
    EXPECT_EQ(int(c->knots.Count()), c->GetPointsCount() + c->order) << k.what;
    // The open knots are clamped, so the curve starts exactly at its first control point. An edit
    // that changed the points but not the curve data would be seen here.
    EXPECT_TRUE(At(*c, c->tMin) == k.expect.front()) << k.what;
  }
}

TEST(PolyCurve3D, EmptyCurveAnswersWithoutChange) {
  MbNurbs3D empty;
  CountingNurbs c(empty);
  // Values found nowhere in the curve show that GetPoint leaves its output alone when there is no
  // point to give.
  MbCartPoint3D p(7, 8, 9);
  c.GetPoint(0, p);
  EXPECT_TRUE(p == MbCartPoint3D(7, 8, 9));
  EXPECT_FALSE(c.ChangePoint(0, kA));
  c.RemovePoint(0);
  // Neither the refused change nor the removal before it may cause a rebuild. ChangePoint reports
  // the refusal by returning false, while the search for the nearest point answers with -1.
  EXPECT_EQ(c.rebuilds, 0);
  EXPECT_EQ(c.GetNearPointIndex(kA), -1);
  EXPECT_EQ(c.GetPointsCount(), 0);
  EXPECT_EQ(c.GetCount(), 0);
}

TEST(PolyCurve3D, NearestPointIndexTakesTheFirstOfEquals) {
  // The corners are stored out of their usual order, so index 0 is kB and kA is 1. In the second
  // query kA and kD, at indices 1 and 2, are both 0.5 away and the lower index wins. The last
  // query has a single nearest point, kC.
  Curve c = Uniform(2, false, Points({kB, kA, kD, kC}));
  // (0.5, 0.5, 0) is as near to all four points, (0, 0.5, 0) to kA and kD
  EXPECT_EQ(c->GetNearPointIndex(MbCartPoint3D(0.5, 0.5, 0)), 0);
  EXPECT_EQ(c->GetNearPointIndex(MbCartPoint3D(0, 0.5, 0)), 1);
  EXPECT_EQ(c->GetNearPointIndex(MbCartPoint3D(2, 2, 0)), 3);
}

TEST(PolyCurve3D, BoxAndLengthAreComputedOnceBetweenChanges) {
  Curve base = Uniform(4, false, Wave(7));
  CountingNurbs c(*base);
  MbCube a, b;
  c.GetGabarit(a);
  c.GetGabarit(b);
  EXPECT_EQ(c.boxes, 1);
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_TRUE(a.pmin == b.pmin && a.pmax == b.pmax);
  double l1 = c.GetMetricLength(), l2 = c.GetMetricLength();
  EXPECT_EQ(c.lengths, 1);
  EXPECT_EQ(l1, l2);
  // Refresh drops both caches, so the next request for each computes once more and both counts go
  // from 1 to 2.
  c.Refresh();
  c.GetGabarit(a);
  c.GetMetricLength();
  EXPECT_EQ(c.boxes, 2);
  EXPECT_EQ(c.lengths, 2);
  // a stored length of 0 is taken as computed
  c.metricLength = 0.0;
  EXPECT_EQ(c.GetMetricLength(), 0.0);
  EXPECT_EQ(c.lengths, 2);
}

TEST(PolyCurve3D, ReadCurveKeepsItsStoredCaches) {
  Curve c = Uniform(4, false, Wave(6));
  MbCube box;
  // Both caches are filled before writing, so the record carries real values. If they were still
  // empty, the curve read back would have to compute them and the zero counts below would fail.
  c->GetGabarit(box);
  double len = c->GetMetricLength();
  // This stands for a point cached at some parameter. Reading must not keep it: the parameter
  // comes back as -determinantMax, the value of a curve with no evaluated point.
  c->lastParam = 0.25;
  std::unique_ptr<MbNurbs3D> r(RoundTrip(*c));
  ASSERT_TRUE(r);
  CountingNurbs k(*r);
  MbCube got;
  k.GetGabarit(got);
  EXPECT_EQ(k.boxes, 0);
  EXPECT_TRUE(got.pmin == box.pmin && got.pmax == box.pmax);
  EXPECT_EQ(k.GetMetricLength(), len);
  EXPECT_EQ(k.lengths, 0);
  EXPECT_EQ(r->lastParam, -Math3D::determinantMax);
}

TEST(PolyCurve3D, SetClosedRebuildsOnlyOnAChange) {
  Curve base = Uniform(4, true, Wave(6, true));
  CountingNurbs c(*base);
  // The curve is closed already, so the call has nothing to change. A needless rebuild would also
  // replace the knots with uniform ones.
  c.SetClosed(true);
  EXPECT_EQ(c.rebuilds, 0);
  EXPECT_TRUE(c.IsClosed());
}

TEST(PolyCurve3D, AnyNonZeroClosedCharMeansClosed) {
  // an order-2 closed curve on three points, its closed char written as 5
  writer w;
  w.BeginRecord("MbNurbs3D");
  // The first number is the last point index, so 2 announces three points. The closed char comes
  // last in this part, after the length and the two corners of the box.
  w << int32_t(2) << kA << kB << kC << -1.0 << MbCartPoint3D(1e300, 1e300, 1e300)
    << MbCartPoint3D(-1e300, -1e300, -1e300) << char(5);
  // Order 2, last knot index 5, form 0, the range [0, 3] and three weights. A closed curve of
  // order 2 on three points needs 3 + 3 = 6 knots, which matches the index and the list from -1 to
  // 4 written next.
  w << int32_t(2) << int32_t(5) << int16_t(0) << 0.0 << 3.0 << 1.0 << 1.0 << 1.0;
  for (double k : {-1.0, 0.0, 1.0, 2.0, 3.0, 4.0}) w << k;
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<MbNurbs3D> c(dynamic_cast<MbNurbs3D*>(r.readObjectPointer()));
  ASSERT_TRUE(c);
  EXPECT_TRUE(r.Good());
  EXPECT_TRUE(c->IsClosed());
  EXPECT_EQ(c->lastParam, -Math3D::determinantMax);
  // With these knots the curve passes through point i at t = i. At 1.5 it is halfway between kB
  // and kC, which gives (1, 0.5, 0).
  EXPECT_TRUE(At(*c, 1.5).DistanceToPoint(MbCartPoint3D(1, 0.5, 0)) < 1e-12);
}

TEST(PolyCurve3D, PolygonStorageFollowsThePointCount) {
  Curve c(HelixNurbs3D(false));
  ASSERT_TRUE(c);
  MbPolygon3D poly;
  // A small growth step is set on purpose: CalculatePolygon has to raise it to at least 100, so
  // that a long polygon does not grow a few points at a time.
  poly.SetDelta(3);
  c->CalculatePolygon(0.01, poly);
  EXPECT_GE(poly.Delta(), 100);
  EXPECT_GT(poly.Count(), 100u);
  EXPECT_EQ(poly.Capacity(), poly.Count()); // trimmed at the end
  EXPECT_TRUE(poly[0].GetCartPoint() == At(*c, 0.0) ||
              poly[0].GetCartPoint().DistanceToPoint(At(*c, 0.0)) < 1e-5);
}

// The segments along the points: one per pair of consecutive distinct points, the closing pair when
// closed; entries already in the array are kept and room for every pair is reserved first.
TEST(PolyCurve3D, LineSegmentsJoinConsecutiveDistinctPoints) {
  // The offset is a quarter of epsilon along two axes, about 0.35 epsilon in all, so the two
  // points count as equal. The pair kA, kNearA gives no segment, and the first one starts from
  // kNearA, the later of the two.
  const MbCartPoint3D kNearA(Math3D::epsilon / 4, 0, -Math3D::epsilon / 4);
  struct Case {
    const char* what;
    std::vector<MbCartPoint3D> points;
    bool closed;
    std::vector<std::pair<MbCartPoint3D, MbCartPoint3D>> expect;
  } cases[] = {
      {"closed square", {kA, kB, kC, kD}, true, {{kA, kB}, {kB, kC}, {kC, kD}, {kD, kA}}},
      {"open square", {kA, kB, kC, kD}, false, {{kA, kB}, {kB, kC}, {kC, kD}}},
      {"a repeated point", {kA, kA, kB}, false, {{kA, kB}}},
      {"closed, last equal to first", {kA, kB, kC, kA}, true, {{kA, kB}, {kB, kC}, {kC, kA}}},
      {"equal within the tolerance", {kA, kNearA, kB, kB, kE}, false, {{kNearA, kB}, {kB, kE}}},
      {"one point", {kA}, true, {}},
      {"two equal points, closed", {kA, kA}, true, {}},
      {"two points, closed", {kA, kB}, true, {{kA, kB}, {kB, kA}}},
      {"no point", {}, true, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SArray<MbCartPoint3D> pts;
    for (const MbCartPoint3D& p : k.points) pts.Add(p);
    MbPolyline3D curve(pts, k.closed);
    ASSERT_EQ(curve.GetPointsCount(), int(k.points.size()));
    PArray<MbCurve3D> segments(0, 1, true);
    MbLineSegment3D* earlier = new MbLineSegment3D(kE, kC);
    segments.Add(earlier);
    curve.GetLineSegments(segments);
    // A closed curve has one pair per point and an open one has one fewer. The case of no points
    // is handled apart, because 0 - 1 in unsigned arithmetic would wrap to a huge number. Pairs of
    // equal points count here too, as the room is reserved before they are dropped.
    const unsigned pairs = k.points.empty() ? 0u : unsigned(k.points.size()) - (k.closed ? 0u : 1u);
    EXPECT_GE(segments.Capacity(), 1u + pairs);
    ASSERT_EQ(segments.Count(), 1u + k.expect.size());
    // The segment added beforehand must still be first and be the same object, which shows that
    // new segments are appended.
    EXPECT_EQ(segments[0], earlier);
    for (size_t i = 0; i < k.expect.size(); ++i) {
      // The type is checked first because the static_cast below is valid only for a line segment.
      ASSERT_EQ(segments[i + 1]->IsA(), gt_LineSegment3D);
      const auto& s = static_cast<const MbLineSegment3D&>(*segments[i + 1]);
      EXPECT_EQ(s.GetUseCount(), 0); // the caller's
      EXPECT_TRUE(s.GetPoint1() == k.expect[i].first) << i;
      EXPECT_TRUE(s.GetPoint2() == k.expect[i].second) << i;
      EXPECT_GT(s.GetPoint1().DistanceToPoint(s.GetPoint2()), Math3D::epsilon) << i;
    }
  }
}

// The NURBS curve's points are its control points: the segments are its control polygon, closed
// when the curve is.
TEST(PolyCurve3D, LineSegmentsOfANurbsAreItsControlPolygon) {
  for (bool closed : {false, true}) {
    Curve c = Uniform(3, closed, Points({kA, kB, kC, kD, kE}));
    PArray<MbCurve3D> segments(0, 1, true);
    c->GetLineSegments(segments);
    // Five control points give four segments when open and five when closed, the fifth leading
    // back to the first point.
    ASSERT_EQ(segments.Count(), closed ? 5u : 4u);
    MbCartPoint3D p;
    for (unsigned i = 0; i < segments.Count(); ++i) {
      c->GetPoint(int(i), p);
      EXPECT_TRUE(static_cast<const MbLineSegment3D&>(*segments[i]).GetPoint1() == p) << i;
      // The remainder matters only for the closing segment, where i = 4 leads to point 0. In the
      // open case i stops at 3 and nothing wraps.
      c->GetPoint(int((i + 1) % 5), p);
      EXPECT_TRUE(static_cast<const MbLineSegment3D&>(*segments[i]).GetPoint2() == p) << i;
    }
  }
}

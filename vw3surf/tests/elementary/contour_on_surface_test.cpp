/*
 * Checks a space curve built from a 2D contour in the parameter plane of a carrier surface. A
 * curve parameter is first mapped by FindSegment to a segment and that segment's own parameter,
 * the segment gives a point (u, v), and the carrier turns this into a point in space. The tests
 * follow that path through evaluation, projection, stepping and meshing, and compare it with
 * direct surface evaluation, dense sampling or a second way of computing. Carriers and contours
 * are reference counted, so a test that needs one beyond the curve's life takes its own reference
 * and releases it at the end. The tape tests write curves to memory and read them back, whole, cut
 * short or with wrong parts.
 */
#include "vw3surf/elementary/contour_on_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

// A surface held by the test for as long as it runs.
struct Held {
  // Takes a reference of its own, which the destructor gives back through Release. Copying is
  // deleted because a copy would release the same reference twice.
  explicit Held(MbSurface* s) : surface(s) { ++surface->useCount; }
  ~Held() { surface->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  MbSurface* surface;
};

// PointOn takes the parameter by reference and may write a corrected value back, so the by-value t
// here keeps the caller's parameter unchanged.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

MbCartPoint3D SurfaceAt(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

// The closed polygon through the points, as line segments.
MbContour* Polygon(std::initializer_list<MbCartPoint> pts) {
  // Nothing is closed automatically: n points give n - 1 segments, and the first point must be
  // repeated at the end to close the contour. Four distinct points, for example, give three
  // segments and an open contour.
  MbContour* c = new MbContour();
  const MbCartPoint* prev = nullptr;
  for (const MbCartPoint& p : pts) {
    if (prev != nullptr) c->AddSegment(new MbLineSegment(*prev, p));
    prev = &p;
  }
  return c;
}

// Square (0.1, 0.1)-(0.6, 0.6) with an arc for its top side: segment parameters not from 0.
MbContour* SquareWithArc() {
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0.1, 0.1), MbCartPoint(0.6, 0.1)));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.6, 0.1), MbCartPoint(0.6, 0.6)));
  // The half circle about (0.35, 0.6) starts at (0.6, 0.6), where the right side ends, and
  // finishes at (0.1, 0.6), where the left side begins. Its radius of 0.25 is half the side of the
  // square.
  c->AddSegment(new MbArc(MbCartPoint(0.35, 0.6), 0.25, 0.0, 3.141592653589793, 1));
  c->AddSegment(new MbLineSegment(MbCartPoint(0.1, 0.6), MbCartPoint(0.1, 0.1)));
  return c;
}

TEST(ContourOnSurface, BorderRectangleInBothSenses) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 2.0, -3.0, 4.0));
  // A sense of 0 is expected to behave as -1. Positive sense leaves the corner (-1, -3) along u
  // towards (2, -3), while the other two leave it along v towards (-1, 4).
  for (int sense : {1, 0, -1}) {
    MbContourOnSurface c(*s.surface, sense);
    ASSERT_EQ(c.GetSegmentsCount(), 4);
    EXPECT_TRUE(c.IsClosed());
    // Each side of the border rectangle spans 1 in the parameter whatever its length, so four
    // sides end at exactly 4.
    EXPECT_EQ(c.GetTMax(), 4.0);
    MbCartPoint p;
    c.FindCorner(1, p);
    if (sense > 0) {
      EXPECT_EQ(p.x, 2.0);
      EXPECT_EQ(p.y, -3.0);
    } else {
      EXPECT_EQ(p.x, -1.0);
      EXPECT_EQ(p.y, 4.0);
    }
    c.FindCorner(0, p);
    EXPECT_EQ(p.x, -1.0);
    EXPECT_EQ(p.y, -3.0);
    EXPECT_EQ(c.IsA(), 33);
  }
}

TEST(ContourOnSurface, FindSegmentTies) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContour* open = Polygon({{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}});
  MbContourOnSurface c(*s.surface, *open, true);
  ASSERT_FALSE(c.IsClosed());
  // Each row holds the parameter passed in, the value written back, the segment's own parameter
  // and the segment index. A joint belongs to the segment that starts there, so 1.0 gives segment
  // 1 at 0. The end of the contour has no following segment, so 3.0 stays in segment 2 at 1. On an
  // open contour outside values are clamped: -1.0 becomes 0.0 and 7.0 becomes 3.0.
  const struct {
    double t, t2, s;
    int i;
  } rows[] = {{0.0, 0.0, 0.0, 0}, {0.5, 0.5, 0.5, 0}, {1.0, 1.0, 0.0, 1},  {2.0, 2.0, 0.0, 2},
              {2.5, 2.5, 0.5, 2}, {3.0, 3.0, 1.0, 2}, {-1.0, 0.0, 0.0, 0}, {7.0, 3.0, 1.0, 2}};
  for (const auto& r : rows) {
    // The start value -5 appears in no row, so a segment parameter left unwritten would show up.
    double t = r.t, sp = -5.0;
    EXPECT_EQ(c.FindSegment(t, sp), r.i) << r.t;
    EXPECT_EQ(t, r.t2) << r.t;
    EXPECT_EQ(sp, r.s) << r.t;
  }
  // A closed one shifts by whole periods.
  MbContourOnSurface sq(*s.surface, 1);
  // The period is 4, so -0.5 becomes 3.5 in the last segment, and 9.0 loses two periods to become
  // 1.0, a joint that again goes to the segment starting there.
  double t = -0.5, sp = 0.0;
  EXPECT_EQ(sq.FindSegment(t, sp), 3);
  EXPECT_DOUBLE_EQ(t, 3.5);
  t = 9.0;
  EXPECT_EQ(sq.FindSegment(t, sp), 1);
  EXPECT_DOUBLE_EQ(t, 1.0);
  EXPECT_EQ(sp, 0.0);
  // The point written back by PointOn on an open contour.
  t = -2.0;
  MbCartPoint3D p;
  c.PointOn(t, p);
  EXPECT_EQ(t, 0.0);
  testkit::ExpectPoint(p, SurfaceAt(*s.surface, 0, 0));
}

TEST(ContourOnSurface, ParameterThatIsNoNumberFindsNoSegment) {
  // The search for the segment of a NaN would run to the end and answer the last segment, and
  // the evaluations would then give the end point as the point of no parameter.
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContour* open = Polygon({{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}});
  MbContourOnSurface c(*s.surface, *open, true);
  MbContourOnSurface sq(*s.surface, 1);
  const double nan = std::nan("");
  for (const MbContourOnSurface* k : {&c, &sq}) {
    SCOPED_TRACE(k->IsClosed() ? "closed" : "open");
    double t = nan, sp = -5.0;
    EXPECT_EQ(k->FindSegment(t, sp), -1);
    EXPECT_EQ(sp, 0.0);
    // A refused parameter must leave the output as it was, so the point and the vector are filled
    // with recognisable values first. The segment parameter differs: it is reset to 0 along with
    // the index -1.
    const MbCartPoint3D mark(7, 8, 9);
    MbCartPoint3D p = mark;
    t = nan;
    k->PointOn(t, p);
    testkit::ExpectPoint(p, mark);
    MbVector3D d(7, 8, 9);
    t = nan;
    k->FirstDer(t, d);
    EXPECT_EQ(d.x, 7.0);
    // A finite parameter still finds its segment.
    t = 2.5;
    EXPECT_EQ(k->FindSegment(t, sp), 2);
  }
}

TEST(ContourOnSurface, ChainRuleAgainstDifferences) {
  Held tube(new TestTube(1.0, 0.2, 0.1, -1.0, 1.0));
  Held par(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  for (MbSurface* s : {tube.surface, par.surface}) {
    MbContourOnSurface c(*s, *SquareWithArc(), true);
    ASSERT_TRUE(c.IsClosed());
    // The samples keep off the joints at 1 and 2, where the curve changes direction or speed and a
    // difference taken across the joint would match neither side's derivative.
    for (double t : {0.05, 0.3, 0.7, 1.4, 1.9, 2.5, 3.9, 4.6, 5.3, 5.9}) {
      SCOPED_TRACE(t);
      testkit::ExpectCorrectingDerivatives(c, t, 1e-5);
      testkit::ExpectExtendingDerivatives(c, t, 1e-5);
      MbCartPoint3D p, q;
      double tt = t;
      c.PointOn(tt, p);
      c._PointOn(t, q);
      // Inside the parameter range the correcting PointOn and the extending _PointOn have to
      // agree, since there is nothing to correct or extend.
      testkit::ExpectPoint(p, q, 1e-12);
    }
  }
}

TEST(ContourOnSurface, SeamCrossingOnTube) {
  Held tube(new TestTube(1.0, 0.2, 0.1, -1.0, 1.0));
  const double u0 = tube.surface->GetUMax();
  // The square is centred on the upper u limit, so half of it lies outside the surface's stated
  // range. The first side passes the limit at t = 0.5 and the third comes back over it at t = 2.5;
  // the samples lie on both sides of these crossings.
  MbContour* c =
      Polygon({{u0 - 0.5, -0.5}, {u0 + 0.5, -0.5}, {u0 + 0.5, 0.5}, {u0 - 0.5, 0.5}, {u0 - 0.5, -0.5}});
  MbContourOnSurface cs(*tube.surface, *c, true);
  EXPECT_TRUE(cs.IsClosed());
  for (double t : {0.1, 0.45, 0.8, 1.3, 2.6, 3.2, 3.95}) testkit::ExpectCorrectingDerivatives(cs, t, 1e-5);
  MbNurbs3D n;
  // The start is greater than the end, so with sense 1 the piece runs from 3.5 through the closing
  // point at 4 and on to 0.5. It keeps a continuous parameter from 3.5 to 4.5, a length of 1.
  ASSERT_TRUE(cs.Nurbs(n, 3.5, 0.5, 1, true)); // across the closing point
  EXPECT_NEAR(n.GetTMin(), 3.5, 1e-9);
  EXPECT_NEAR(n.GetTMax() - n.GetTMin(), 1.0, 1e-9);
  for (double d : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    MbCartPoint3D a, b;
    // Both parameters pass the contour's end at 4 once d exceeds 0.5. The contour must then carry
    // on from its start: 4.25 is the point at 0.25.
    double tn = 3.5 + d, tc = 3.5 + d;
    n.PointOn(tn, a);
    cs._PointOn(tc, b);
    testkit::ExpectPoint(a, b, 1e-4); // the approximation of a surface curve
  }
}

TEST(ContourOnSurface, ClosureGapAtLastJointOnly) {
  Held s(new TestParaboloid(0.0, 0.0, 0.1, -20.0, 20.0, -20.0, 20.0));
  // The last point misses the first by k.first in u. A gap of 0.004 still counts as closed and
  // 0.006 does not, so the limit lies between them on this carrier.
  for (const auto& k : {std::make_pair(0.004, true), std::make_pair(0.006, false)}) {
    MbContour* c = Polygon({{0, 0}, {10, 0}, {10, 0.5}, {k.first, 0.5}, {k.first, 0}});
    MbContourOnSurface cs(*s.surface, *c, true);
    EXPECT_EQ(cs.IsClosed(), k.second) << k.first;
  }
  // Inner gaps do not count.
  MbContour* c = new MbContour();
  c->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(10, 0)));
  // This segment starts at (10, 1) although the previous one ended at (10, 0). The jump of 1 is
  // ignored because closure compares just the contour's first and last points, both (0, 0).
  c->AddSegment(new MbLineSegment(MbCartPoint(10, 1), MbCartPoint(0, 0)));
  MbContourOnSurface cs(*s.surface, *c, true);
  EXPECT_TRUE(cs.IsClosed());
}

TEST(ContourOnSurface, WidensThePlane) {
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  Held s(plane);
  plane->SetLimit(0.0, 0.0, 1.0, 1.0);
  // Building the curve changes the carrier itself: the plane's limits grow until they take in the
  // contour's extent, u from -2 to 4 and v from -3 to 5. Anyone else using the same plane sees the
  // wider limits too.
  MbContourOnSurface c(*plane, *Polygon({{-2, -3}, {4, -3}, {4, 5}, {-2, -3}}), true);
  EXPECT_LE(plane->GetUMin(), -2.0);
  EXPECT_GE(plane->GetUMax(), 4.0);
  EXPECT_LE(plane->GetVMin(), -3.0);
  EXPECT_GE(plane->GetVMax(), 5.0);
}

TEST(ContourOnSurface, SharedCarrierIsNotTransformed) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface, 1);
  const MbCartPoint3D before = At(c, 0.5);
  MbMatrix3D m;
  m.Move(MbVector3D(1, 2, 3));
  // The carrier has a second holder in s, so moving it would also move the surface under that
  // holder. Transform and Move therefore leave the curve where it is, and Scale reports false.
  // SoleCarrierIsTransformed covers the opposite case.
  c.Transform(m);
  c.Move(MbVector3D(1, 0, 0));
  testkit::ExpectPoint(At(c, 0.5), before);
  double f = 0.0;
  EXPECT_FALSE(c.Scale(2, 2, 2, f));
}

TEST(ContourOnSurface, ProjectionsEvaluateBack) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface, *SquareWithArc(), true);
  for (double t : {0.3, 1.2, 2.4, 3.0, 3.7}) {
    const MbCartPoint3D p = At(c, t);
    double tn = 0.0;
    c.NearPointProjection(p, tn, false);
    EXPECT_NEAR(tn, t, 1e-6);
    testkit::ExpectPoint(At(c, tn), p, 1e-7);
    SArray<double> ts(0, 2);
    c.PointProjection(p, ts, false);
    bool hit = false;
    // The projection can return several parameters, such as other feet of perpendiculars, so it is
    // enough that one of them leads back to the point.
    for (size_t k = 0; k < ts.Count(); ++k) hit = hit || At(c, ts[k]).DistanceToPoint(p) < 1e-7;
    EXPECT_TRUE(hit) << t;
    EXPECT_LT(c.DistanceToPoint(p), 1e-7);
  }
  // An entry already near a new one keeps it out.
  const MbCartPoint3D p = At(c, 0.3);
  SArray<double> all(0, 2);
  c.PointProjection(p, all, false);
  SArray<double> ts(0, 2);
  // PointProjection appends to the array it is given. This entry lies half a paramRegion from the
  // solution at 0.3, so that solution is taken as already present. If a clean call finds n
  // parameters, the seeded call must also end with n, not n + 1.
  ts.Add(0.3 + 0.5 * Math3D::paramRegion);
  c.PointProjection(p, ts, false);
  EXPECT_EQ(ts.Count(), all.Count());
}

TEST(ContourOnSurface, EmptyContour) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface);
  double t = 0.5, sp = 7.0;
  // Without segments the index is -1 and the segment parameter 0. Evaluations rely on that index
  // to leave their outputs untouched, as the values kept in p and d below show.
  EXPECT_EQ(c.FindSegment(t, sp), -1);
  EXPECT_EQ(sp, 0.0);
  MbCartPoint3D p(7, 8, 9);
  c.PointOn(t, p);
  c._PointOn(t, p);
  testkit::ExpectPoint(p, 7, 8, 9);
  MbVector3D d(1, 2, 3);
  c.FirstDer(t, d);
  c._ThirdDer(t, d);
  c.SurfaceNormal(t, d);
  testkit::ExpectVector(d, 1, 2, 3);
  // With nothing to measure to, the distance is a huge value instead of 0, so a search for the
  // nearest curve passes over an empty one.
  EXPECT_EQ(c.DistanceToPoint(p), 1e150);
  EXPECT_FALSE(c.NearPointProjection(p, t, true));
  MbNurbs3D n;
  EXPECT_FALSE(c.Nurbs(n, true));
  EXPECT_FALSE(c.Nurbs(n, 0.0, 1.0, 1, true));
  // A step of 0 means that no progress is possible, so a loop that walks by these steps needs its
  // own way to stop.
  EXPECT_EQ(c.Step(0.0, 0.01), 0.0);
  EXPECT_EQ(c.DeviationStep(0.0, 0.1), 0.0);
}

TEST(ContourOnSurface, StepsReachTheJoints) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface, *SquareWithArc(), true);
  // 1.0 and 2.0 are exactly on joints. A step of 0 there would stall a walk at the end of a
  // segment.
  for (double t : {0.0, 0.7, 1.0, 2.0, 3.5}) {
    const double a = c.Step(t, 0.001), b = c.DeviationStep(t, 0.1);
    EXPECT_GT(a, 0.0);
    EXPECT_GT(b, 0.0);
  }
  // Just before the first joint the step reaches just past it.
  EXPECT_NEAR(c.Step(0.9, 1.0), 0.1 + Math3D::paramEpsilon, 1e-12);
}

TEST(ContourOnSurface, EditingAndCarriers) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  Held t(new TestTube(1.0, 0.2, 0.1, -1.0, 1.0));
  MbContourOnSurface c(*s.surface);
  MbLineSegment* a = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0));
  c.AddSegment(*a);
  // Adds the first half of the line reversed, from (0.5, 0) back to (0, 0). The contour's end is
  // therefore (0, 0), which the point check below relies on.
  c.AddSegment(*a, 0.0, 0.5, -1);
  EXPECT_EQ(c.GetSegmentsCount(), 2);
  // The first segment spans 1. The span of the trimmed one is read from the segment itself, so the
  // test makes no assumption about how trimming sets its parameters.
  EXPECT_DOUBLE_EQ(c.GetTMax(), 1.0 + (c.GetSegment(1)->GetTMax() - c.GetSegment(1)->GetTMin()));
  testkit::ExpectPoint(At(c, c.GetTMax()), SurfaceAt(*s.surface, 0, 0), 1e-12);
  EXPECT_TRUE(c.ChangeSurface(*t.surface));
  // The second call names the carrier already in use, so nothing changes and the answer is false.
  EXPECT_FALSE(c.ChangeSurface(*t.surface));
  EXPECT_EQ(&c.GetSurface(), t.surface);
  // The contour keeps its (u, v) values when the carrier is replaced, so the same start (0, 0) is
  // now evaluated on the tube.
  testkit::ExpectPoint(At(c, 0.0), SurfaceAt(*t.surface, 0, 0));
  // The trimmed curve is a new object that belongs to the caller, hence the delete below.
  MbCurve3D* piece = c.Trimmed(0.25, 0.75, 1);
  ASSERT_NE(piece, nullptr);
  testkit::ExpectPoint(At(*piece, piece->GetTMin()), At(c, 0.25), 1e-12);
  testkit::ExpectPoint(At(*piece, piece->GetTMax()), At(c, 0.75), 1e-12);
  delete piece;
  std::unique_ptr<MbContourOnSurface> d(c.Duplicate());
  EXPECT_TRUE(d->IsEqual(c));
  EXPECT_TRUE(d->IsSame(c));
  d->Inverse();
  testkit::ExpectPoint(At(*d, 0.0), At(c, c.GetTMax()), 1e-12);
  // Fails just when SetEqual refuses an object that counts as equal to c.
  EXPECT_TRUE(c.SetEqual(*d) || !c.IsEqual(*d));
}

TEST(ContourOnSurface, StreamSharesContourAndCarrier) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContour* shared = SquareWithArc();
  // This reference keeps the contour alive after both curves in the inner block are gone; the
  // Release at the end matches it.
  shared->AddRef();
  {
    MbContourOnSurface a(*s.surface, *shared, true), b(*s.surface, *shared, true);
    writer w;
    // Both curves go to one tape, so the contour and the carrier they share must come back as
    // single objects, not as a copy for each curve. The address comparisons below check this.
    w.writeObjectPointer(&a);
    w.writeObjectPointer(&b);
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> ga(r.readObjectPointer()), gb(r.readObjectPointer());
    // Bits within tapeNoFailureMask do not count as failures, so they are masked out before the
    // comparison with 0.
    EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
    auto* ra = dynamic_cast<MbContourOnSurface*>(ga.get());
    auto* rb = dynamic_cast<MbContourOnSurface*>(gb.get());
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(&ra->GetSurface(), &rb->GetSurface());
    EXPECT_EQ(&ra->GetContour(), &rb->GetContour());
    EXPECT_EQ(ra->GetAreaCache(), 0.0);
    EXPECT_TRUE(ra->IsEqual(a));
    for (double t : {0.1, 1.3, 2.9}) testkit::ExpectPoint(At(*ra, t), At(a, t), 1e-12);
  }
  shared->Release();
}

TEST(ContourOnSurface, StreamRefusesMissingParts) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContour* contour = SquareWithArc();
  contour->AddRef();
  MbLineSegment line(MbCartPoint(0.2, 0.3), MbCartPoint(0.8, 0.7));
  // A contour reaching parameters whose points leave every magnitude a model has.
  MbContour* far =
      Polygon({MbCartPoint(0, 0), MbCartPoint(1.9e166, 0.5), MbCartPoint(0, 1), MbCartPoint(0, 0)});
  far->AddRef();
  // Both slots are plain TapeBase pointers so that an object of the wrong class can be written
  // where a contour or a carrier is expected.
  const struct {
    const char* what;
    const TapeBase* contour;
    const TapeBase* surface;
  } cases[] = {{"no contour", nullptr, s.surface},
               {"no carrier", contour, nullptr},
               {"a line for the contour", &line, s.surface},
               {"a contour for the carrier", contour, contour},
               {"a contour beyond the stored magnitude", far, s.surface}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    // Builds the record by hand in the order the reader expects, contour first and carrier second,
    // because a real curve could not be made with these parts.
    w.BeginRecord("MbContourOnSurface");
    w.writeObjectPointer(k.contour);
    w.writeObjectPointer(k.surface);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* c = dynamic_cast<MbContourOnSurface*>(got.get());
    // A bad part does not make the reader return null. The object exists and the failure shows
    // only in the error word, so callers have to test that word.
    ASSERT_NE(c, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    MbCartPoint3D p(1, 2, 3);
    double t5 = 0.5;
    c->PointOn(t5, p);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Limited to the cases where the contour slot held nothing or a line. The object then behaves
    // like the one in EmptyContour, with index -1 and distance 1e150.
    if (k.contour != contour && k.contour != far) {
      double t = 0.5, sp = 0.0;
      EXPECT_EQ(c->FindSegment(t, sp), -1);
      EXPECT_EQ(c->DistanceToPoint(p), 1e150);
    }
  }
  // Every cut of a good record reads without fault.
  MbContourOnSurface good(*s.surface, *contour, true);
  writer w;
  w.writeObjectPointer(&good);
  // Each proper prefix of the record is read, from 0 bytes to one short of the whole. A cut may
  // yield no curve at all; if it yields one, evaluating it must still work.
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* c = dynamic_cast<MbContourOnSurface*>(got.get())) {
      MbCartPoint3D p;
      double t5 = 0.5;
      c->PointOn(t5, p);
    }
  }
  // A contour up to the stored magnitude reads as it was written.
  MbContour* wide =
      Polygon({MbCartPoint(0, 0), MbCartPoint(1e100, 0.5), MbCartPoint(0, 1), MbCartPoint(0, 0)});
  // The square of 1e100 is 1e200, which a double can hold, while the square of the 1.9e166 used
  // above is past the largest double, about 1.8e308.
  MbContourOnSurface reach(*s.surface, *wide, true);
  writer ww;
  ww.writeObjectPointer(&reach);
  reader rw(ww.Bytes().data(), ww.Bytes().size());
  std::unique_ptr<TapeBase> back(rw.readObjectPointer());
  EXPECT_EQ(rw.ErrorWord() & ~tapeNoFailureMask, 0u);
  auto* rc = dynamic_cast<MbContourOnSurface*>(back.get());
  ASSERT_NE(rc, nullptr);
  EXPECT_TRUE(rc->IsSame(reach));
  far->Release();
  contour->Release();
}

TEST(ContourOnSurface, StreamedContourFindsSegmentsAndBorderDistances) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContour* contour = SquareWithArc();
  contour->AddRef();
  MbContourOnSurface original(*s.surface, *contour, true);
  writer w;
  w.writeObjectPointer(&original);
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  auto* c = dynamic_cast<MbContourOnSurface*>(got.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
  EXPECT_TRUE(c->IsClosed());
  // The running sums of the segment spans, from the segments themselves.
  std::vector<double> ends;
  double sum = 0.0;
  for (size_t i = 0; i < contour->GetSegmentsCount(); ++i) {
    sum += contour->GetSegment(i)->GetTMax() - contour->GetSegment(i)->GetTMin();
    ends.push_back(sum);
  }
  EXPECT_DOUBLE_EQ(c->GetTMax() - c->GetTMin(), sum);
  for (int k = 0; k < 40; ++k) {
    // Samples the middle of 40 equal cells, which leaves out both ends of the contour.
    double t = sum * (k + 0.5) / 40.0, seg = 0.0;
    const int i = c->FindSegment(t, seg);
    size_t want = 0;
    while (want + 1 < ends.size() && t >= ends[want]) ++want;
    // The loop above moves on when t equals an end, matching the rule that a joint belongs to the
    // following segment, and it stops at the last segment. With line sides of span 1, t = 1.3 lies
    // in segment 1, at 0.3 past that segment's own start.
    ASSERT_EQ(i, static_cast<int>(want)) << t;
    const MbCurve2D* segment = contour->GetSegment(want);
    EXPECT_NEAR(seg, segment->GetTMin() + t - (want == 0 ? 0.0 : ends[want - 1]), 1e-14);
  }
  // The border distance against dense sampling of the segments.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-0.2, 0.9);
  for (int k = 0; k < 20; ++k) {
    const MbCartPoint p(coord(rng), coord(rng));
    double best = 1e300;
    for (size_t i = 0; i < contour->GetSegmentsCount(); ++i) {
      const MbCurve2D* segment = contour->GetSegment(i);
      // The longest segment is the arc, about 0.785 long, so 2000 steps put samples some 0.0004
      // apart. The nearest sample is then well within the 1e-3 allowed below.
      for (int j = 0; j <= 2000; ++j) {
        MbCartPoint q;
        segment->_PointOn(segment->GetTMin() + (segment->GetTMax() - segment->GetTMin()) * j / 2000.0, q);
        best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
      }
    }
    // The sampled distance has no sign, so the sign of DistanceToBorder is dropped. Both are
    // measured in the (u, v) plane, not in space.
    EXPECT_NEAR(std::fabs(c->DistanceToBorder(p)), best, 1e-3) << p.x << " " << p.y;
  }
  contour->Release();
}

TEST(ContourOnSurface, RecordWithoutPartsKeepsWhatAnObjectHolds) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContour* contour = SquareWithArc();
  contour->AddRef();
  // A record with neither a contour nor a carrier.
  writer w;
  w.BeginRecord("MbContourOnSurface");
  w.writeObjectPointer(nullptr);
  w.writeObjectPointer(nullptr);
  w.EndRecord();
  {
    // Read into an object that holds both: both stay, the segment data recomputed from them.
    MbContourOnSurface target(*s.surface, *contour, true);
    const MbCartPoint3D before = At(target, 1.3);
    reader r(w.Bytes().data(), w.Bytes().size());
    // readObject fills an existing object, whereas readObjectPointer creates one. The missing
    // parts are still reported as tapeBadObject even though the target stays usable.
    r.readObject(&target);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(&target.GetContour(), contour);
    EXPECT_EQ(&target.GetSurface(), s.surface);
    EXPECT_TRUE(target.IsClosed());
    // The tolerance is 0 because the same contour and carrier must give exactly the same point.
    testkit::ExpectPoint(At(target, 1.3), before, 0.0);
  }
  // Read as a new object: an empty contour on an empty spline surface.
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  auto* c = dynamic_cast<MbContourOnSurface*>(got.get());
  ASSERT_NE(c, nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_EQ(c->GetSegmentsCount(), 0);
  // A carrier is present even when the record had none, so GetSurface still has an object to refer
  // to.
  EXPECT_EQ(c->GetSurface().IsA(), gt_SplineSurface);
  contour->Release();
}

TEST(ContourOnSurface, WalksEndOnAnEmptyContour) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface);
  MbPolygon3D poly;
  c.CalculatePolygon(0.01, poly); // the steps are 0 there: the guarded walk ends
  EXPECT_EQ(c.CalculateMetricLength(), 0.0);
  MbMesh mesh;
  c.CalculateMesh(0.01, mesh);
  EXPECT_EQ(mesh.polygons.Count(), 0u);
  EXPECT_EQ(mesh.itemType, 3);
}

TEST(ContourOnSurface, OnAPointSurfaceStepsAsItsSegments) {
  // The empty spline surface a refused carrier leaves is one point: the contour's steps are its
  // segments' own, so the arc is refined as in the plane (a chord of 0.01 on radius 0.25 needs
  // about six steps over the half turn) and the lines are one step each, where least steps made
  // every walk run to the cap.
  Held s(new MbSplineSurface());
  MbContourOnSurface c(*s.surface, *SquareWithArc(), true);
  for (double t : {0.0, 0.7, 1.0, 2.0, 2.5, 3.5}) {
    EXPECT_GT(c.Step(t, 0.01), 0.05) << t;
    EXPECT_GT(c.DeviationStep(t, 0.1), 0.05) << t;
  }
  MbPolygon3D poly;
  c.CalculatePolygon(0.01, poly);
  // Three lines of one step each and about six steps on the arc make roughly ten points. The lower
  // bound shows that the arc is refined, and the upper bound that the walk does not run on in tiny
  // steps.
  EXPECT_GE(poly.Count(), 8u);
  EXPECT_LE(poly.Count(), 64u);
  for (int mode : {0, 1}) {
    SArray<MbCartPoint> uv;
    // The first argument follows the mode: mode 0 gets the 0.01 passed to Step above, and mode 1
    // the 0.1 passed to DeviationStep.
    EXPECT_NE(c.CreatePoly(mode == 0 ? 0.01 : 0.1, mode, uv), 0.0) << mode;
    EXPECT_GE(uv.Count(), 8u) << mode;
    EXPECT_LE(uv.Count(), 64u) << mode;
  }
}

TEST(ContourOnSurface, MeshBoxAndLength) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface, *SquareWithArc(), true);
  MbMesh mesh;
  c.CalculateMesh(0.001, mesh);
  // The mesh holds one polygon per contour segment, three lines and the arc, and points back to
  // the curve it was made from.
  EXPECT_EQ(mesh.polygons.Count(), 4u);
  EXPECT_EQ(mesh.item, &c);
  EXPECT_EQ(mesh.itemType, 3);
  MbCube box;
  c.CalculateGabarit(box);
  for (double t : {0.2, 1.5, 3.3, 5.5}) {
    const MbCartPoint3D p = At(c, t);
    EXPECT_TRUE(p.x >= box.pmin.x - 1e-9 && p.x <= box.pmax.x + 1e-9);
    EXPECT_TRUE(p.z >= box.pmin.z - 1e-9 && p.z <= box.pmax.z + 1e-9);
  }
  // A polyline through many points of the curve is a little shorter than the curve.
  double chord = 0.0;
  MbCartPoint3D prev = At(c, 0.0);
  for (int k = 1; k <= 4000; ++k) {
    // Dividing the range by 4000 makes the last sample fall on the end of the curve, so the chords
    // cover its whole length.
    const MbCartPoint3D p = At(c, c.GetTMax() * k / 4000.0);
    chord += p.DistanceToPoint(prev);
    prev = p;
  }
  EXPECT_NEAR(c.CalculateMetricLength(), chord, 1e-4 * chord);
}

TEST(ContourOnSurface, CarrierBorneMovesTheContour) {
  Held s(new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0));
  Held t(new TestParaboloid(0.1, 0.2, -0.3, -1.0, 1.0, -1.0, 1.0));
  MbContourOnSurface c(*s.surface, 1);
  MbMatrix m;
  m.Move(0.5, 0.25);
  // The first argument must be the current carrier. Otherwise the call returns false and the
  // carrier stays, which is why the next call can still name s.
  EXPECT_FALSE(c.ChangeCarrierBorne(*t.surface, *s.surface, m)); // t is not the carrier
  ASSERT_TRUE(c.ChangeCarrierBorne(*s.surface, *t.surface, m));
  EXPECT_EQ(&c.GetSurface(), t.surface);
  MbCartPoint p;
  c.FindCorner(0, p);
  // The matrix is applied to the contour in the parameter plane: the corner (-1, -1) shifted by
  // (0.5, 0.25) gives (-0.5, -0.75).
  EXPECT_DOUBLE_EQ(p.x, -0.5);
  EXPECT_DOUBLE_EQ(p.y, -0.75);
  c.ChangeCarrier(*t.surface, *s.surface);
  EXPECT_EQ(&c.GetSurface(), s.surface);
}

TEST(ContourOnSurface, SoleCarrierIsTransformed) {
  // No Held is used here on purpose of the check: the curve must be the carrier's only holder, so
  // that Move may shift the surface itself and every point of the curve moves by (1, 2, 3).
  MbContourOnSurface c(*new TestParaboloid(0.3, -0.2, 0.5, -1.0, 1.0, -1.0, 1.0), 1);
  const MbCartPoint3D before = At(c, 0.5);
  c.Move(MbVector3D(1, 2, 3));
  testkit::ExpectPoint(At(c, 0.5), MbCartPoint3D(before.x + 1, before.y + 2, before.z + 3), 1e-12);
}

} // namespace

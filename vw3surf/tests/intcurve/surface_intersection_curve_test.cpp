/*
 * Tests the curve along which two surfaces meet, stored as one 2D curve on each surface with a
 * common parameter range. Most tests use a circle of radius 2 at height 0.5, cut from a cylinder
 * by a plane, either exactly or as a pair of UV polylines whose points between vertices have to be
 * refined onto both surfaces. The model tests cover range matching, equality, copying and
 * reversal; the evaluation tests compare points and derivatives with the known geometry, also past
 * the ends and where refinement fails. The stream tests write curves to memory and read them back,
 * including damaged and shortened records. The last tests check how the curve's halves are handed
 * to projection code.
 */
#include "vw3surf/intcurve/surface_intersection_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/curve_projection.h"
#include "vw3surf/surface/detail/intersection_curve_parts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 2.0;
constexpr double kHeight = 0.5;

// A surface held for the length of a test.
template <class T>
struct Held {
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  // A copy would call Release on a use that it had not counted, so copying is deleted.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T& operator*() const { return *p; }
  T* operator->() const { return p; }
  T* p;
};

using Curve = MbSurfaceIntersectionCurve;

// The cylinder x^2 + y^2 = 4 with v the height, the plane z = 0.5 with (u, v) = (x, y).
MbCylinderSurface* NewCylinder() { return new MbCylinderSurface(MbPlacement3D(), kRadius, 1.0); }
MbPlane* NewPlane(double z = kHeight) {
  return new MbPlane(MbCartPoint3D(0.0, 0.0, z), MbVector3D(1.0, 0.0, 0.0), MbVector3D(0.0, 1.0, 0.0));
}

double OffPlane(const MbCartPoint3D& p) { return std::fabs(p.z - kHeight); }
double OffCylinder(const MbCartPoint3D& p) { return std::fabs(std::hypot(p.x, p.y) - kRadius); }

// Evaluates through PointOn, which brings an outside parameter into the range. t is taken by
// value, so a change made by the call does not reach the caller.
MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

// Evaluates through _PointOn, which takes t as it stands; the tests beyond the ends need this
// form.
MbCartPoint3D AtExt(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c._PointOn(t, p);
  return p;
}

// The UV polylines of the circle z = 0.5 on both surfaces, vertex k at the angle 2 pi k / n (times
// the arc's share of the whole turn), the plane's first.
void CirclePolylines(int n, double turn, MbPolyline*& plane, MbPolyline*& cylinder) {
  SArray<MbCartPoint> a, b;
  for (int k = 0; k <= n; ++k) {
    // For n = 8 and turn = 0.5, k = 8 gives u = pi: (-2, 0) on the plane and (pi, 0.5) on the
    // cylinder, the same point in space. Between vertices the two differ, since the plane's chord
    // cuts inside the circle while the cylinder's line stays on it. With n = 24 the gap is about
    // 0.017 at a chord's middle, and refinement has to close it.
    const double u = 2.0 * kPi * turn * k / n;
    a.Add(MbCartPoint(kRadius * std::cos(u), kRadius * std::sin(u)));
    b.Add(MbCartPoint(u, kHeight));
  }
  // Both polylines are new objects left to the caller, which hands them to a curve.
  plane = new MbPolyline(a, false);
  cylinder = new MbPolyline(b, false);
}

// Holds the two surfaces of the common circle. Tests declare it before their curves, so the curves
// are destroyed first and the surfaces are still there when the curves let go of them.
struct Fixture {
  Held<MbPlane> plane{NewPlane()};
  Held<MbCylinderSurface> cylinder{NewCylinder()};

  // The exact circle: the 2D circle on the plane, the straight line v = 0.5 on the cylinder.
  Curve* ExactCircle(int type = 0) const {
    // The circle and the line are locals, and the curve outlives this call, so the two false flags
    // are needed: they make the curve keep copies of its own.
    MbCircle circle(MbCartPoint(0.0, 0.0), kRadius);
    MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(2.0 * kPi, kHeight));
    return new Curve(*plane, circle, *cylinder, line, type, false, false);
  }
  // The approximate circle (or arc) of two UV polylines of n segments.
  Curve* Polylines(int n, double turn = 1.0) const {
    MbPolyline *a = nullptr, *b = nullptr;
    CirclePolylines(n, turn, a, b);
    // The true flags make the curve hold these very objects instead of copies, so nothing is
    // deleted here.
    Curve* c = new Curve(*plane, *a, *cylinder, *b, 1, true, true);
    return c;
  }
};

// ---- the data model ------------------------------------------------------------------------

TEST(IntersectionCurveModel, TypeRangeAndClosedness) {
  Fixture f;
  std::unique_ptr<Curve> exact(f.ExactCircle());
  EXPECT_EQ(exact->IsA(), 37);
  EXPECT_DOUBLE_EQ(exact->GetTMin(), 0.0);
  EXPECT_NEAR(exact->GetTMax(), 2.0 * kPi, 1e-12);
  EXPECT_TRUE(exact->IsClosed());
  EXPECT_EQ(exact->GetBuildType(), 0);

  // An open arc on the plane against the whole cylinder line: closed only when either half is.
  MbPolyline *a = nullptr, *b = nullptr;
  CirclePolylines(8, 0.5, a, b);
  std::unique_ptr<Curve> arc(new Curve(*f.plane, *a, *f.cylinder, *b, 1, true, true));
  EXPECT_FALSE(arc->IsClosed());
  // A polyline's parameter counts its segments, so 8 segments give a range that ends at 8.
  EXPECT_DOUBLE_EQ(arc->GetTMax(), 8.0);
}

TEST(IntersectionCurveModel, TwoSegmentsKeepTheirRanges) {
  Fixture f;
  // Not normalised: each half keeps its plain segment over [0, 1]; build type 0.
  std::unique_ptr<Curve> c(new Curve(*f.plane, MbCartPoint(2, 0), MbCartPoint(0, 2), *f.cylinder,
                                     MbCartPoint(0, kHeight), MbCartPoint(kPi / 2, kHeight)));
  EXPECT_EQ(c->GetBuildType(), 0);
  EXPECT_EQ(c->GetCurveOne().GetCurve().IsA(), mt_LineSegment);
  EXPECT_EQ(c->GetCurveTwo().GetCurve().IsA(), mt_LineSegment);
  EXPECT_DOUBLE_EQ(c->GetTMax(), 1.0);
  // A curve and a straight piece for its kind: a polyline's straight mate is reparametrised over
  // the polyline's range by the normalisation.
  SArray<MbCartPoint> pts;
  // Eight points make seven segments, so the polyline runs over [0, 7], and the straight mate, by
  // itself over [0, 1], has to be stretched to that range.
  for (int k = 0; k <= 7; ++k) pts.Add(MbCartPoint(k, 0.0));
  MbPolyline poly(pts, false);
  std::unique_ptr<Curve> d(new Curve(*f.plane, poly, *f.cylinder, MbCartPoint(0, 0), MbCartPoint(3, 4), 1));
  EXPECT_EQ(d->GetCurveTwo().GetCurve().IsA(), mt_ReparamCurve);
  EXPECT_NEAR(d->GetCurveTwo().GetCurve().GetTMax(), 7.0, 1e-12);
  std::unique_ptr<Curve> e(new Curve(*f.cylinder, MbCartPoint(0, 0), MbCartPoint(3, 4), *f.plane, poly, 1));
  EXPECT_EQ(e->GetCurveOne().GetCurve().IsA(), mt_ReparamCurve);
  EXPECT_NEAR(e->GetTMax(), 7.0, 1e-12);
  // The curve keeps its own copy of the 2D curve, so the local poly is not tied to it.
  EXPECT_NE(&e->GetCurveTwo().GetCurve(), &poly);
}

TEST(IntersectionCurveModel, NormalizeWrapsTheSegmentOverThePolyline) {
  Fixture f;
  SArray<MbCartPoint> pts;
  for (int k = 0; k <= 7; ++k) pts.Add(MbCartPoint(k, 0.5 * k));
  MbPolyline poly(pts, false);
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 1));
  const struct {
    const char* what;
    bool segmentFirst;
  } cases[] = {{"segment first", true}, {"segment second", false}};
  // The order of the halves is swapped as well: it must be the segment that gets wrapped, not
  // simply the first or the second curve.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<Curve> c(k.segmentFirst ? new Curve(*f.plane, seg, *f.cylinder, poly, 1, false, false)
                                            : new Curve(*f.cylinder, poly, *f.plane, seg, 1, false, false));
    const MbCurve2D& wrapped = (k.segmentFirst ? c->GetCurveOne() : c->GetCurveTwo()).GetCurve();
    const MbCurve2D& kept = (k.segmentFirst ? c->GetCurveTwo() : c->GetCurveOne()).GetCurve();
    EXPECT_EQ(wrapped.IsA(), mt_ReparamCurve);
    EXPECT_EQ(kept.IsA(), mt_Polyline);
    EXPECT_NEAR(wrapped.GetTMin(), 0.0, 1e-12);
    EXPECT_NEAR(wrapped.GetTMax(), 7.0, 1e-12);
    EXPECT_DOUBLE_EQ(c->GetTMax(), 7.0);
    // The segment's points are kept: its end at 7.
    MbCartPoint e;
    double t = 7.0;
    wrapped.PointOn(t, e);
    testkit::ExpectPoint(e, 1.0, 1.0, 1e-12);
  }
}

TEST(IntersectionCurveModel, NormalizeUnwrapsTwoReparametrisedCurves) {
  Fixture f;
  // Both wrappers run over [5, 9], so the ranges already agree on entry, yet the wrapping is
  // undone. In the first row both bases are segments over [0, 1] and stay bare. In the second the
  // polyline goes back to its own [0, 3], and the segment has to stay wrapped, now over [0, 3].
  const struct {
    const char* what;
    int polySegments; // the first basis: a polyline of this many segments, or a segment for 0
    int kindOne, kindTwo;
    double range;
  } cases[] = {
      {"bases of equal ranges: both bare", 0, mt_LineSegment, mt_LineSegment, 1.0},
      {"second basis a segment: the first unwrapped", 3, mt_Polyline, mt_ReparamCurve, 3.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbCurve2D* b1 = nullptr;
    if (k.polySegments > 0) {
      SArray<MbCartPoint> pts;
      for (int i = 0; i <= k.polySegments; ++i) pts.Add(MbCartPoint(i, 0.0));
      b1 = new MbPolyline(pts, false);
    } else {
      b1 = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0));
    }
    // The bases run along y = 0 and y = 1 of the same plane and so do not meet in space; this test
    // looks only at kinds, ranges and the direction of the second half.
    MbCurve2D* b2 = new MbLineSegment(MbCartPoint(0, 1), MbCartPoint(1, 1));
    MbReparamCurve* r1 = new MbReparamCurve(*b1, 5.0, 9.0);
    MbReparamCurve* r2 = new MbReparamCurve(*b2, 5.0, 9.0);
    std::unique_ptr<Curve> c(new Curve(*f.plane, *r1, *f.plane, *r2, 0, true, true));
    EXPECT_EQ(c->GetCurveOne().GetCurve().IsA(), k.kindOne);
    EXPECT_EQ(c->GetCurveTwo().GetCurve().IsA(), k.kindTwo);
    EXPECT_NEAR(c->GetCurveOne().GetCurve().GetTMax(), k.range, 1e-12);
    EXPECT_NEAR(c->GetCurveTwo().GetCurve().GetTMax(), k.range, 1e-12);
    EXPECT_NEAR(c->GetTMax(), k.range, 1e-12);
    // The second half still runs from its start to its end.
    MbCartPoint e;
    double t = k.range;
    c->GetCurveTwo().GetCurve().PointOn(t, e);
    testkit::ExpectPoint(e, 1.0, 1.0, 1e-12);
  }
}

TEST(IntersectionCurveModel, MatchParamRangesTable) {
  auto poly = [](int n) {
    SArray<MbCartPoint> pts;
    for (int i = 0; i <= n; ++i) pts.Add(MbCartPoint(i, i * i));
    return static_cast<MbCurve2D*>(new MbPolyline(pts, false));
  };
  auto seg = [] { return static_cast<MbCurve2D*>(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 2))); };
  // The piece that moves gets the other's range. A segment gives way to a polyline, and of two
  // polylines the shorter takes the longer's range: with 5 and 2 segments, q goes from [0, 2] to
  // [0, 5]. Two plain segments both run over [0, 1], so neither pointer changes.
  const struct {
    const char* what;
    int pn, qn;          // polyline segments, 0 for a line segment
    bool pMoves, qMoves; // which piece takes the other's range
  } cases[] = {
      {"equal ranges: nothing", 3, 3, false, false},
      {"q a segment takes p's range", 3, 0, false, true},
      {"p a segment takes q's range", 0, 3, true, false},
      {"both segments: q moves", 0, 0, false, false},
      {"the shorter q takes the longer p's", 5, 2, false, true},
      {"the shorter p takes the longer q's", 2, 5, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MbCurve2D* p = k.pn > 0 ? poly(k.pn) : seg();
    MbCurve2D* q = k.qn > 0 ? poly(k.qn) : seg();
    // MatchParamRanges takes the pointers by reference and may put a wrapper in place of a piece.
    // The old addresses are kept only to see whether that happened; deletion goes through p and q
    // as they stand after the call.
    MbCurve2D *p0 = p, *q0 = q;
    // The ranges are read before the call, because afterwards a moved piece reports its new range.
    const double pa = p->GetTMin(), pb = p->GetTMax(), qa = q->GetTMin(), qb = q->GetTMax();
    Curve::MatchParamRanges(p, q, 1e-9);
    EXPECT_EQ(p != p0, k.pMoves);
    EXPECT_EQ(q != q0, k.qMoves);
    if (k.pMoves) {
      EXPECT_EQ(p->IsA(), mt_ReparamCurve);
      EXPECT_NEAR(p->GetTMin(), qa, 1e-12);
      EXPECT_NEAR(p->GetTMax(), qb, 1e-12);
    }
    if (k.qMoves) {
      EXPECT_EQ(q->IsA(), mt_ReparamCurve);
      EXPECT_NEAR(q->GetTMin(), pa, 1e-12);
      EXPECT_NEAR(q->GetTMax(), pb, 1e-12);
    }
    EXPECT_NEAR(p->GetTMax(), q->GetTMax(), 1e-12);
    delete p;
    delete q;
  }
  // A reparametrised q is mapped in place.
  MbCurve2D* p = poly(4);
  MbCurve2D* q = new MbReparamCurve(*seg(), 0.0, 1.0);
  MbCurve2D* q0 = q;
  Curve::MatchParamRanges(p, q, 1e-9);
  EXPECT_EQ(q, q0);
  EXPECT_NEAR(q->GetTMax(), 4.0, 1e-12);
  delete p;
  delete q;
}

TEST(IntersectionCurveModel, EqualityAndCopies) {
  Fixture f;
  std::unique_ptr<Curve> a(f.ExactCircle(0));
  // The two circles differ only in build type, 0 and -1, and must still compare equal in all three
  // comparisons.
  std::unique_ptr<Curve> b(f.ExactCircle(-1));
  EXPECT_TRUE(a->IsSame(*b));
  EXPECT_TRUE(a->IsEqual(*b));
  EXPECT_TRUE(a->IsCurveEqual(*b));
  MbLineSegment3D line(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  EXPECT_FALSE(a->IsSame(line));
  EXPECT_FALSE(a->IsEqual(line));
  EXPECT_FALSE(a->SetEqual(line));

  // SetEqual copies the 2D data and keeps its own build type.
  std::unique_ptr<Curve> approx(f.Polylines(12));
  std::unique_ptr<Curve> other(f.Polylines(12));
  // Another build type, same surfaces and 2D curves.
  std::unique_ptr<Curve> exactCopy(new Curve(*f.plane, other->GetCurveOne().GetCurve(), *f.cylinder,
                                             other->GetCurveTwo().GetCurve(), 0, false, false));
  EXPECT_TRUE(approx->SetEqual(*exactCopy));
  EXPECT_EQ(approx->GetBuildType(), 1);
  EXPECT_EQ(exactCopy->GetBuildType(), 0);

  std::unique_ptr<MbCurve3D> dup(a->Duplicate());
  EXPECT_TRUE(dup->IsSame(*a));
  // Duplicate shares the surfaces and copies the 2D curves, whereas CurveDuplicate below copies
  // the surfaces too, so its result depends on nothing of the original.
  EXPECT_EQ(&static_cast<Curve&>(*dup).GetCurveOne().GetSurface(), f.plane.p);
  EXPECT_NE(&static_cast<Curve&>(*dup).GetCurveOne().GetCurve(), &a->GetCurveOne().GetCurve());
  std::unique_ptr<MbCurve3D> independent(a->CurveDuplicate());
  const Curve& ind = static_cast<Curve&>(*independent);
  EXPECT_NE(ind.GetOneSurfacePnt(), f.plane.p);
  EXPECT_NE(ind.GetTwoSurfacePnt(), f.cylinder.p);
  EXPECT_TRUE(ind.IsEqual(*a));
  for (double t : {0.0, 1.0, 4.0}) testkit::ExpectPoint(At(ind, t), At(*a, t), 1e-12);
}

TEST(IntersectionCurveModel, InverseOfSharedCurveReversesOnce) {
  Fixture f;
  MbLineSegment line(MbCartPoint(0.0, 0.25), MbCartPoint(1.0, 0.75));
  std::unique_ptr<Curve> c(new Curve(*f.plane, line, *f.plane, line, -1, false, false));
  // Hold one object in both halves, as a curve made for build type -1 does.
  Curve shared(*f.plane, c->GetCurveOne().GetCurve(), *f.plane, c->GetCurveOne().GetCurve(), -1, true, true);
  ASSERT_EQ(&shared.GetCurveOne().GetCurve(), &shared.GetCurveTwo().GetCurve());
  // The ends are read before the reversal. If Inverse turned each half in turn, the single shared
  // object would be turned twice and end up as it was, so swapped ends show that it was turned
  // once.
  const MbCartPoint3D start = At(shared, 0.0), end = At(shared, 1.0);
  shared.Inverse();
  testkit::ExpectPoint(At(shared, 0.0), end, 1e-12);
  testkit::ExpectPoint(At(shared, 1.0), start, 1e-12);
}

// ---- evaluation ----------------------------------------------------------------------------

TEST(IntersectionCurveEvaluation, ExactCircleLiesOnBothSurfaces) {
  Fixture f;
  std::unique_ptr<Curve> c(f.ExactCircle());
  for (int i = 0; i <= 40; ++i) {
    // In both halves t is the angle: the plane's circle gives (2 cos t, 2 sin t), and the
    // cylinder's line, stretched from [0, 1] to [0, 2 pi], gives u = t. So the expected point can
    // be written down directly.
    const double t = 2.0 * kPi * i / 40.0;
    const MbCartPoint3D p = At(*c, t);
    testkit::ExpectPoint(p, kRadius * std::cos(t), kRadius * std::sin(t), kHeight, 1e-12);
    MbCartPoint uv1, uv2;
    EXPECT_TRUE(c->PointOn(t, uv1, uv2));
  }
  for (double t : {0.3, 1.7, 4.0}) {
    testkit::ExpectCorrectingDerivatives(*c, t, 1e-5);
    MbVector3D v;
    double tt = t;
    c->Tangent(tt, v);
    testkit::ExpectVector(v, -std::sin(t), std::cos(t), 0.0, 1e-12);
    MbVector3D d;
    EXPECT_TRUE(c->Direction(tt, d));
    // N1 x N2 is along the tangent, not unit.
    EXPECT_NEAR(std::fabs(d * v), d.Length(), 1e-12);
  }
}

TEST(IntersectionCurveEvaluation, ExactLineOfPlaneAndCylinder) {
  Held<MbCylinderSurface> cyl(NewCylinder());
  // The plane y = 0 as (x, z): it cuts the cylinder along x = 2.
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  MbLineSegment onPlane(MbCartPoint(kRadius, 0.0), MbCartPoint(kRadius, 1.0));
  // On the cylinder u = 0 is the line x = 2, y = 0 with v as the height, so both halves give (2,
  // 0, t) over [0, 1].
  MbLineSegment onCyl(MbCartPoint(0.0, 0.0), MbCartPoint(0.0, 1.0));
  Curve c(*plane, onPlane, *cyl, onCyl, 0, false, false);
  for (double t : {0.0, 0.25, 0.5, 1.0}) testkit::ExpectPoint(At(c, t), kRadius, 0.0, t, 1e-12);
  testkit::ExpectCorrectingDerivatives(c, 0.5, 1e-6);
}

// Counts the calls that only the refinement makes of its surfaces.
class CountingParaboloid : public TestParaboloid {
public:
  CountingParaboloid() : TestParaboloid(0.0, 0.0, 0.0, -5.0, 5.0, -5.0, 5.0) {}
  // Counts the call and passes it on, so the geometry stays that of the base class and only the
  // number of calls is added.
  void _Normal(double u, double v, MbVector3D& n) const override {
    ++calls;
    TestParaboloid::_Normal(u, v, n);
  }
  int PointProjectionNewton(const MbCartPoint3D& p, int n, double& u, double& v, bool ext) const override {
    ++calls;
    return TestParaboloid::PointProjectionNewton(p, n, u, v, ext);
  }
  // Mutable because the counted methods are const.
  mutable int calls = 0;
};

TEST(IntersectionCurveEvaluation, ExactCurveNeverRefines) {
  // The flat paraboloid z = 0 against the cylinder x^2 + y^2 = 4 of heights from -0.5.
  Held<CountingParaboloid> flat(new CountingParaboloid());
  Held<MbCylinderSurface> cyl(NewCylinder());
  // The shift by -0.5 puts the cylinder's 2D line v = 0.5 at height 0, on the flat surface.
  cyl->Move(MbVector3D(0.0, 0.0, -0.5));
  MbCircle circle(MbCartPoint(0.0, 0.0), kRadius);
  MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  Curve c(*flat, circle, *cyl, line, 0, false, false);
  // Calls made while the curve was being built do not count; from here on, evaluating a curve of
  // build type 0 must make none.
  flat->calls = 0;
  for (int i = 0; i <= 20; ++i) {
    double t = 2.0 * kPi * i / 20.0;
    MbCartPoint3D p;
    MbVector3D d;
    MbCartPoint uv1, uv2;
    c.PointOn(t, p);
    c.FirstDer(t, d);
    c.SecondDer(t, d);
    EXPECT_TRUE(c.PointOn(t, uv1, uv2));
    EXPECT_NEAR(p.z, 0.0, 1e-12);
    EXPECT_NEAR(OffCylinder(p), 0.0, 1e-12);
  }
  EXPECT_EQ(flat->calls, 0);
}

TEST(IntersectionCurveEvaluation, CheckParam) {
  Fixture f;
  std::unique_ptr<Curve> closed(f.ExactCircle());
  std::unique_ptr<Curve> open(f.Polylines(8, 0.5));
  const double P = 2.0 * kPi;
  // A closed curve wraps by whole periods: 1.25 P becomes 0.25 P, and -0.25 P becomes 0.75 P. An
  // open one is clamped to its range [0, 8], so 8.25 becomes 8 and -3 becomes 0. NaN goes to the
  // start in both cases.
  const struct {
    const char* what;
    const Curve* c;
    double t, expected;
  } cases[] = {
      {"closed past the end", closed.get(), P + 0.25 * P, 0.25 * P},
      {"closed before the start", closed.get(), -0.25 * P, 0.75 * P},
      {"closed by many periods", closed.get(), 1000.0 * P + 1.0, 1.0},
      {"open past the end", open.get(), 8.25, 8.0},
      {"open before the start", open.get(), -3.0, 0.0},
      {"open NaN", open.get(), std::nan(""), 0.0},
      {"closed NaN", closed.get(), std::nan(""), 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    double t = k.t;
    k.c->CheckParam(t);
    EXPECT_NEAR(t, k.expected, 1e-9);
  }
  // A huge parameter ends (by whole periods at once) inside the range.
  for (double huge : {1e300, -1e300, 1e17}) {
    // At 1e17 neighbouring doubles are 16 apart, more than one period of about 6.28, so taking off
    // one period at a time could leave t unchanged for ever. What is left of such a number means
    // little as an angle, hence only the bounds are checked.
    double t = huge;
    closed->CheckParam(t);
    EXPECT_GE(t, closed->GetTMin());
    EXPECT_LE(t, closed->GetTMax());
  }
}

TEST(IntersectionCurveEvaluation, PolylineVerticesStandAsTheyAre) {
  Fixture f;
  const int n = 24;
  std::unique_ptr<Curve> c(f.Polylines(n));
  const MbCurve2D& a = c->GetCurveOne().GetCurve();
  const MbCurve2D& b = c->GetCurveTwo().GetCurve();
  for (int k = 0; k <= n; ++k) {
    // Parameters within half of paramRegion on either side of a vertex count as the vertex. There
    // both polylines are returned as they evaluate at t, with no refinement, so the comparison
    // allows no difference at all.
    for (double shift : {-0.5 * Math3D::paramRegion, 0.0, 0.5 * Math3D::paramRegion}) {
      const double t = k + shift;
      // Drops the two shifts that leave the range: below 0 at the first vertex and above n at the
      // last.
      if (t < 0.0 || t > n) continue;
      MbCartPoint uv1, uv2, v1, v2;
      EXPECT_TRUE(c->PointOn(t, uv1, uv2));
      a._PointOn(t, v1);
      b._PointOn(t, v2);
      testkit::ExpectPoint(uv1, v1, 0.0);
      testkit::ExpectPoint(uv2, v2, 0.0);
    }
  }
}

TEST(IntersectionCurveEvaluation, RefinedPointsLieOnBothSurfaces) {
  Fixture f;
  const int n = 24;
  std::unique_ptr<Curve> c(f.Polylines(n));
  // The generator has a fixed seed, so runs with the same library use the same parameters.
  std::mt19937 rng(87);
  std::uniform_real_distribution<double> at(0.0, double(n));
  double worst = 0.0;
  for (int i = 0; i < 1000; ++i) {
    const double t = at(rng);
    MbCartPoint uv1, uv2;
    ASSERT_TRUE(c->PointOn(t, uv1, uv2)) << t;
    MbCartPoint3D p1, p2;
    // The returned UV points go through the surfaces themselves, apart from the curve's own 3D
    // evaluation, so both forms of PointOn are checked. Unrefined, the middle of a plane chord
    // would lie about 0.017 inside the cylinder.
    f.plane->_PointOn(uv1.x, uv1.y, p1);
    f.cylinder->_PointOn(uv2.x, uv2.y, p2);
    const MbCartPoint3D p = At(*c, t);
    worst = std::max({worst, OffPlane(p), OffCylinder(p), (p1 - p2).Length()});
    // Near the polyline's own point: the refinement stays within the chord's sag.
    EXPECT_LT((p1 - p2).Length(), Math3D::metricRegion);
  }
  EXPECT_LT(worst, Math3D::metricRegion);
  // The refined derivative is tangent to the circle and points as the finite differences do; its
  // length is the weighted mean of the halves' (the refined points do not move uniformly in t).
  for (double t : {0.5, 3.3, 17.9}) {
    MbVector3D d;
    double tt = t;
    c->FirstDer(tt, d);
    // A central difference over t - h and t + h; the three parameters lie well away from vertices,
    // so the step does not cross from one segment into the next.
    const double h = 1e-5;
    const MbVector3D fd = (At(*c, t + h) - At(*c, t - h)) * (1.0 / (2.0 * h));
    // The length of the cross product over the product of lengths is the sine of the angle, here
    // below 1e-4. It is also small for opposite vectors, so the dot product on the next line has
    // to be positive.
    EXPECT_LT((d | fd).Length(), 1e-4 * d.Length() * fd.Length());
    EXPECT_GT(d * fd, 0.0);
    EXPECT_NEAR(d.Length(), fd.Length(), 1e-2 * fd.Length());
    const MbCartPoint3D p = At(*c, t);
    // (x, y, 0) is the circle's radius at p, and a tangent has no component along it.
    EXPECT_NEAR(d * MbVector3D(p.x, p.y, 0.0), 0.0, 1e-9);
  }
}

TEST(IntersectionCurveEvaluation, TwoCylindersLoop) {
  // x^2 + y^2 = 1 and y^2 + z^2 = 1/4 (about x, from x = -2): the loop at x > 0 through 32 points.
  Held<MbCylinderSurface> upright(new MbCylinderSurface(MbPlacement3D(), 1.0, 1.0));
  Held<MbCylinderSurface> across(new MbCylinderSurface(
      MbPlacement3D(MbCartPoint3D(-2, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false), 0.5, 4.0));
  SArray<MbCartPoint> one, two;
  const int n = 32;
  double last1 = 0.0, last2 = 0.0;
  for (int k = 0; k <= n; ++k) {
    // y = 0.5 cos phi and z = 0.5 sin phi put the point on the second cylinder, and x = sqrt(1 -
    // y^2) puts it on the first. At phi = 0 it is about (0.866, 0.5, 0), at phi = pi / 2 it is (1,
    // 0, 0.5).
    const double phi = 2.0 * kPi * k / n;
    const MbCartPoint3D p(std::sqrt(1.0 - 0.25 * std::cos(phi) * std::cos(phi)), 0.5 * std::cos(phi),
                          0.5 * std::sin(phi));
    double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0;
    ASSERT_TRUE(upright->NearPointProjection(p, u1, v1, true));
    ASSERT_TRUE(across->NearPointProjection(p, u2, v2, true));
    // Continuous in the parameter planes across the seams.
    u1 += std::round((last1 - u1) / (2.0 * kPi)) * 2.0 * kPi;
    // Adds the whole number of turns that brings the angle nearest to the previous one. If the
    // last was 6.2 and the projection gives 0.1, the quotient rounds to 1 and u becomes about
    // 6.38. Without this a segment would run back across the whole parameter plane. The first
    // point has no predecessor, so its u2 is kept.
    if (k > 0) u2 += std::round((last2 - u2) / (2.0 * kPi)) * 2.0 * kPi;
    last1 = u1;
    last2 = u2;
    one.Add(MbCartPoint(u1, v1));
    two.Add(MbCartPoint(u2, v2));
  }
  Curve c(*upright, MbPolyline(one, false), *across, MbPolyline(two, false), 1, false, false);
  // The second half makes a full turn in u, so its 2D ends differ by 2 pi, although the loop is
  // closed in space.
  EXPECT_TRUE(c.IsClosed());
  std::mt19937 rng(89);
  std::uniform_real_distribution<double> at(0.0, double(n));
  for (int i = 0; i < 500; ++i) {
    const double t = at(rng);
    MbCartPoint uv1, uv2;
    ASSERT_TRUE(c.PointOn(t, uv1, uv2)) << t;
    const MbCartPoint3D p = At(c, t);
    EXPECT_LT(std::fabs(std::hypot(p.x, p.y) - 1.0), Math3D::metricRegion);
    EXPECT_LT(std::fabs(std::hypot(p.y, p.z) - 0.5), Math3D::metricRegion);
  }
}

TEST(IntersectionCurveEvaluation, NonFiniteAndHugeParametersNeverIndex) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(8, 0.5));
  // No value is expected here; the calls only have to return. 3e9 is past the largest 32-bit
  // signed integer, and the others are larger still, infinite or not a number, so a segment index
  // cannot simply be cast from them.
  for (double t : {std::nan(""), 1e300, -1e300, 3e9, -3e9, HUGE_VAL, -HUGE_VAL}) {
    SCOPED_TRACE(t);
    MbCartPoint3D p;
    MbVector3D d;
    MbCartPoint uv1, uv2;
    c->_PointOn(t, p);
    c->_FirstDer(t, d);
    c->CalculatePointOn(t, p);
    c->PointOn(t, uv1, uv2);
    double tt = t;
    c->PointOn(tt, p);
  }
  // Polylines of one point and of none evaluate without indexing.
  for (int count : {0, 1}) {
    SArray<MbCartPoint> pts;
    for (int i = 0; i < count; ++i) pts.Add(MbCartPoint(1.0, 1.0));
    MbPolyline a(pts, false), b(pts, false);
    Curve d(*f.plane, a, *f.cylinder, b, 1, false, false);
    MbCartPoint3D p;
    for (double t : {0.0, 0.5, 1.0, 2.0}) d.CalculatePointOn(t, p);
  }
}

TEST(IntersectionCurveEvaluation, TangentPlaneTakesTheFrameFromTheDerivative) {
  // The plane x = 2 as (y, z) touches the cylinder along its generatrix u = 0.
  Held<MbCylinderSurface> cyl(NewCylinder());
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(kRadius, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  SArray<MbCartPoint> a, b;
  for (int k = 0; k <= 4; ++k) {
    a.Add(MbCartPoint(0.0, 0.25 * k));
    b.Add(MbCartPoint(0.0, 0.25 * k));
  }
  Curve c(*plane, MbPolyline(a, false), *cyl, MbPolyline(b, false), 1, false, false);
  // Along the line of contact the surface normals are parallel and their cross product vanishes,
  // so Direction returns false with a zero vector. Each segment climbs 0.25, so the derivative is
  // (0, 0, 0.25), and its unit vector (0, 0, 1) still serves as the tangent even when
  // TransversalReper returns false.
  for (double t : {0.5, 1.5, 2.75}) {
    double tt = t;
    const MbCartPoint3D p = At(c, t);
    testkit::ExpectPoint(p, kRadius, 0.0, 0.25 * t, 1e-9);
    MbVector3D v, s1, s2, d;
    c.Tangent(tt, v);
    testkit::ExpectVector(v, 0.0, 0.0, 1.0, 1e-12);
    EXPECT_FALSE(c.TransversalReper(tt, v, s1, s2));
    testkit::ExpectVector(v, 0.0, 0.0, 1.0, 1e-12);
    EXPECT_FALSE(c.Direction(tt, d));
    testkit::ExpectVector(d, 0.0, 0.0, 0.0, 0.0);
    c.FirstDer(tt, d);
    testkit::ExpectVector(d, 0.0, 0.0, 0.25, 1e-9);
  }
}

TEST(IntersectionCurveEvaluation, JustPastTheEnd) {
  Held<MbCylinderSurface> cyl(NewCylinder());
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  MbLineSegment onPlane(MbCartPoint(kRadius, 0.0), MbCartPoint(kRadius, 1.0));
  MbLineSegment onCyl(MbCartPoint(0.0, 0.0), MbCartPoint(0.0, 1.0));
  Curve c(*plane, onPlane, *cyl, onCyl, 0, false, false);
  const double tmax = c.GetTMax();
  // Half a tolerance beyond the end at 1. The three evaluations treat it differently: _FirstDer
  // falls back to the end, _PointOn uses t itself, and PointOn moves it to the end.
  const double t = tmax + 0.5 * Math3D::paramEpsilon;
  MbVector3D atEnd, past;
  double te = tmax;
  c.FirstDer(te, atEnd);
  c._FirstDer(t, past);
  testkit::ExpectVector(past, atEnd, 0.0); // evaluated at tmax
  // _PointOn takes t itself, with no tolerance.
  testkit::ExpectPoint(AtExt(c, t), kRadius, 0.0, t, 1e-15);
  testkit::ExpectPoint(At(c, t), kRadius, 0.0, tmax, 0.0);
}

TEST(IntersectionCurveEvaluation, FarBeyondAnOpenEnd) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(8, 0.5));
  // The range is [0, 8], so t is 13. The halves are extended past their ends, and the refinement
  // still has to bring the result onto both surfaces.
  const double t = c->GetTMax() + 5.0;
  MbCartPoint uv1, uv2;
  const bool found = c->PointOn(t, uv1, uv2);
  const MbCartPoint3D p = AtExt(*c, t);
  EXPECT_TRUE(found);
  EXPECT_LT(OffPlane(p), Math3D::metricRegion);
  EXPECT_LT(OffCylinder(p), Math3D::metricRegion);
  // Evaluating again keeps the cache.
  MbCartPoint w1, w2;
  // The second call with the same t has to repeat both the answer and the first UV point exactly.
  EXPECT_EQ(c->PointOn(t, w1, w2), found);
  testkit::ExpectPoint(w1, uv1, 0.0);
}

TEST(IntersectionCurveEvaluation, FailedRefinementReportsNotFound) {
  // A plane far above a sphere: no common point.
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbCartPoint3D(), 1.0));
  Held<MbPlane> plane(NewPlane(5.0));
  SArray<MbCartPoint> a, b;
  for (int k = 0; k <= 4; ++k) {
    a.Add(MbCartPoint(std::cos(0.3 * k), std::sin(0.3 * k)));
    b.Add(MbCartPoint(0.3 * k, 0.2));
  }
  MbPolyline pa(a, false), pb(b, false);
  Curve c(*plane, pa, *sphere, pb, 1, false, false);
  // The sphere reaches z = 1 and the plane lies at 5, so the gap is at least 4 and no refinement
  // can succeed. PointOn must say so by returning false, yet still give usable points near the
  // polylines.
  for (double t : {0.5, 1.5, 3.25}) {
    MbCartPoint uv1, uv2, v1, v2;
    EXPECT_FALSE(c.PointOn(t, uv1, uv2));
    pa._PointOn(t, v1);
    pb._PointOn(t, v2);
    // The polyline points, moved by at most one projection of less than 0.05.
    EXPECT_LT(std::fabs(uv1.x - v1.x), 0.05);
    EXPECT_LT(std::fabs(uv1.y - v1.y), 0.05);
    EXPECT_LT(std::fabs(uv2.x - v2.x), 0.05);
    EXPECT_LT(std::fabs(uv2.y - v2.y), 0.05);
  }
}

// A surface whose points are not numbers beyond |u| > 1: the refinement's iterate goes there.
class UndefinedBeyond : public TestParaboloid {
public:
  UndefinedBeyond() : TestParaboloid(0.0, 0.0, 0.0, -5.0, 5.0, -5.0, 5.0) {}
  // The base class is evaluated first and its point is overwritten where |u| is above 1, so inside
  // that strip the surface is the plain flat one.
  void _PointOn(double u, double v, MbCartPoint3D& p) const override {
    TestParaboloid::_PointOn(u, v, p);
    if (std::fabs(u) > 1.0) p.Init(std::nan(""), std::nan(""), std::nan(""));
  }
};

TEST(IntersectionCurveEvaluation, NonFiniteIterateRestoresThePoints) {
  // The flat z = 0 against a plane z = 0.1 u tilted about the y axis: they meet along u = 0, but
  // the polylines run at u = 3, where the first surface has no points.
  Held<UndefinedBeyond> flat(new UndefinedBeyond());
  // At u = 3 the planes are about 0.3 apart, so the polyline points do not coincide and a
  // refinement is started.
  Held<MbPlane> tilted(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0.1), MbVector3D(0, 1, 0)));
  SArray<MbCartPoint> a, b;
  for (int k = 0; k <= 3; ++k) {
    a.Add(MbCartPoint(3.0, 0.5 * k));
    b.Add(MbCartPoint(3.0, 0.5 * k));
  }
  MbPolyline pa(a, false), pb(b, false);
  Curve c(*flat, pa, *tilted, pb, 1, false, false);
  for (double t : {0.5, 1.25, 2.5}) {
    MbCartPoint uv1, uv2, v1, v2;
    EXPECT_FALSE(c.PointOn(t, uv1, uv2));
    pa._PointOn(t, v1);
    pb._PointOn(t, v2);
    // The first surface gives no numbers here, so its UV point has to come back exactly as the
    // polyline has it. The second may have moved by one small projection before the failure.
    testkit::ExpectPoint(uv1, v1, 0.0);
    EXPECT_LT(std::fabs(uv2.x - v2.x), 0.05);
    EXPECT_LT(std::fabs(uv2.y - v2.y), 0.05);
  }
}

// ---- the stream ----------------------------------------------------------------------------

TEST(IntersectionCurveStream, RoundTripSharesTheSurfaces) {
  Fixture f;
  std::unique_ptr<Curve> a(f.ExactCircle(-1));
  std::unique_ptr<Curve> b(f.Polylines(12));
  writer w;
  // Both curves go into one writer, so the surfaces they share are stored as references to the
  // same objects. Separate writers would not show whether the sharing survives.
  w.writeObjectPointer(a.get());
  w.writeObjectPointer(b.get());
  ASSERT_TRUE(w.Good());
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> ga(r.readObjectPointer()), gb(r.readObjectPointer());
  ASSERT_TRUE(r.Good()) << r.ErrorWord();
  Curve* ra = dynamic_cast<Curve*>(ga.get());
  Curve* rb = dynamic_cast<Curve*>(gb.get());
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(ra->GetOneSurfacePnt(), rb->GetOneSurfacePnt());
  EXPECT_EQ(ra->GetTwoSurfacePnt(), rb->GetTwoSurfacePnt());
  // The surface read back is held once by each of the two curves and by nothing else, so the count
  // is exactly 2. A count of 1 would mean that each curve got its own copy.
  EXPECT_EQ(ra->GetOneSurfacePnt()->GetUseCount(), 2);
  EXPECT_EQ(ra->GetBuildType(), -1);
  EXPECT_EQ(rb->GetBuildType(), 1);
  EXPECT_TRUE(ra->IsEqual(*a));
  EXPECT_TRUE(rb->IsEqual(*b));
  for (double t : {0.0, 0.7, 5.5, 11.2}) {
    testkit::ExpectPoint(At(*ra, t), At(*a, t), 0.0);
    testkit::ExpectPoint(At(*rb, t), At(*b, t), 0.0);
  }
}

TEST(IntersectionCurveStream, BuildTypesAreKeptAsRead) {
  Fixture f;
  // Values outside -1, 0 and 1 must come back unchanged too: reading does not correct or reject
  // them.
  for (int type : {-1, 0, 1, 2, 7, -100}) {
    std::unique_ptr<Curve> c(f.ExactCircle(type));
    std::unique_ptr<Curve> back(testkit::RoundTrip(*c));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetBuildType(), type);
  }
}

// Writes a half by hand: the curve part, then the two carriers as object pointers.
void WriteHalf(writer& w, const TapeBase* surface, const TapeBase* curve) {
  w.BeginRecord("MbSurfaceCurve");
  // A record starts with the data of the MbCurve3D base, so a throwaway segment is passed for that
  // part. The order of the parts must match what the reader expects; only the two pointers vary
  // between cases.
  MbLineSegment3D base(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  MbCurve3D::Write(w, &base);
  w.writeObjectPointer(surface);
  w.writeObjectPointer(curve);
  w.EndRecord();
}

// Uses every evaluation of a curve read from a damaged record.
void UseDamaged(const Curve& c) {
  // One parameter before the range, its start, its middle and one well past its end, so extension
  // and clamping are reached as well as plain evaluation.
  for (double t : {c.GetTMin() - 1.0, c.GetTMin(), 0.5 * (c.GetTMin() + c.GetTMax()), c.GetTMax() + 2.0}) {
    MbCartPoint3D p;
    MbVector3D v, s1, s2;
    MbCartPoint uv1, uv2;
    double tt = t;
    c.PointOn(tt, p);
    // The calls that take tt may move it into the range, so it is set back to t before each one.
    tt = t;
    c.FirstDer(tt, v);
    tt = t;
    c.SecondDer(tt, v);
    tt = t;
    c.ThirdDer(tt, v);
    c._PointOn(t, p);
    c._FirstDer(t, v);
    c._SecondDer(t, v);
    c.PointOn(t, uv1, uv2);
    tt = t;
    c.Tangent(tt, v);
    tt = t;
    c.TransversalReper(tt, v, s1, s2);
    tt = t;
    c.Direction(tt, v);
  }
  // Copying also walks through both halves and must cope with carriers that are missing or were
  // replaced. The results are only made and destroyed.
  std::unique_ptr<MbCurve3D> d(c.Duplicate());
  std::unique_ptr<MbCurve3D> e(c.CurveDuplicate());
}

TEST(IntersectionCurveStream, HostileRecordsEvaluateWithoutACrash) {
  Held<MbPlane> plane(NewPlane());
  Held<MbCylinderSurface> cyl(NewCylinder());
  Held<MbPlane> plane2(NewPlane());
  MbLineSegment line(MbCartPoint(0, 0), MbCartPoint(1, 1));
  MbLineSegment line2(MbCartPoint(0, 0.5), MbCartPoint(1, 0.5));
  MbLineSegment3D space(MbCartPoint3D(), MbCartPoint3D(0, 1, 0));
  // Each row spoils one carrier and leaves the other three good, so the error bit can be put down
  // to that one.
  const struct {
    const char* what;
    const TapeBase* s1;
    const TapeBase* c1;
    const TapeBase* s2;
    const TapeBase* c2;
    uint32_t bit;
  } cases[] = {
      {"a missing 2D curve", plane.p, &line, cyl.p, nullptr, tapeBadObject},
      {"a 3D curve where a 2D one belongs", plane.p, &space, cyl.p, &line2, tapeBadObject},
      {"a 2D curve where the surface belongs", &line, &line2, cyl.p, &line, tapeBadObject},
      {"a missing surface", nullptr, &line, cyl.p, &line2, tapeBadObject},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    writer w;
    w.BeginRecord("MbSurfaceIntersectionCurve");
    MbLineSegment3D base(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
    MbCurve3D::Write(w, &base);
    WriteHalf(w, k.s1, k.c1);
    WriteHalf(w, k.s2, k.c2);
    // Build type 1 marks an approximate curve, so evaluation also goes through the refinement with
    // the damaged half.
    w << int32_t(1);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    // A bad carrier does not make the reader give up the object: the curve is still returned, with
    // the error kept in the reader's word.
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    Curve* c = dynamic_cast<Curve*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(r.ErrorWord() & k.bit, 0u);
    UseDamaged(*c);
  }
  // A record of another class in a half's place.
  writer w;
  w.BeginRecord("MbSurfaceIntersectionCurve");
  MbLineSegment3D base(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  MbCurve3D::Write(w, &base);
  // A whole 3D segment record stands where the first half should begin. Here the reader only has
  // to report some failure; which bit it sets is left open.
  w.writeObject(&space);
  WriteHalf(w, cyl.p, &line2);
  w << int32_t(0);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  Curve* c = dynamic_cast<Curve*>(got.get());
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(r.Good());
  UseDamaged(*c);
}

TEST(IntersectionCurveStream, ErrorWordCases) {
  Held<MbPlane> plane(NewPlane());
  Held<MbCylinderSurface> cyl(NewCylinder());
  MbCircle circle(MbCartPoint(0.0, 0.0), kRadius);
  MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(2.0 * kPi, kHeight));
  const Curve truth(*plane, circle, *cyl, line, 0, false, false);
  // Taken from the finished curve, so the record holds the line already stretched over the
  // circle's range, as a written curve would.
  const MbCurve2D& wrapped = truth.GetCurveTwo().GetCurve();
  // Only the notice bits (a longer record than its reader takes: skipped): refreshed and whole.
  {
    writer w;
    w.BeginRecord("MbSurfaceIntersectionCurve");
    MbLineSegment3D base(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
    MbCurve3D::Write(w, &base);
    WriteHalf(w, plane.p, &circle);
    WriteHalf(w, cyl.p, &wrapped);
    // The build type is the last field, so the second number is left over at the end of the
    // record. The reader has to skip it, set the notice bit and still give the right curve.
    w << int32_t(0) << int32_t(12345);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    Curve* c = dynamic_cast<Curve*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeSkipped, 0u);
    // With the bits that do not mean failure masked out, nothing may be left.
    EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u);
    for (double t : {0.0, 1.0, 4.5}) testkit::ExpectPoint(At(*c, t), At(truth, t), 1e-12);
  }
  // A failure bit: left as read, and still safe to use.
  {
    writer w;
    w.BeginRecord("MbSurfaceIntersectionCurve");
    MbLineSegment3D base(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
    MbCurve3D::Write(w, &base);
    WriteHalf(w, plane.p, &circle);
    // The second half has no 2D curve, which sets a failure bit instead of a mere notice.
    WriteHalf(w, cyl.p, nullptr);
    w << int32_t(0);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    Curve* c = dynamic_cast<Curve*>(got.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    UseDamaged(*c);
  }
}

TEST(IntersectionCurveStream, EveryTruncationIsSurvived) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(6));
  writer w;
  w.writeObjectPointer(c.get());
  ASSERT_TRUE(w.Good());
  const std::vector<uint8_t> bytes = w.Bytes();
  // Tries each proper prefix, from no bytes up to one short of the whole, so the cut falls once at
  // each place within each field. The full length is left out because it reads without error.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    reader r(bytes.data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    EXPECT_FALSE(r.Good());
    // Depending on the cut there may be no object or a half-filled curve; a curve that does come
    // back must stand up to every evaluation and to copying.
    if (Curve* k = dynamic_cast<Curve*>(got.get())) UseDamaged(*k);
  }
}

TEST(IntersectionCurveStream, RegisteredUnderItsName) {
  Fixture f;
  std::unique_ptr<Curve> c(f.ExactCircle());
  writer w;
  w.writeObjectPointer(c.get());
  const std::vector<uint8_t>& b = w.Bytes();
  const std::string name = "MbSurfaceIntersectionCurve";
  // The class name has to stand in the bytes as plain characters, since the reader finds the class
  // to create by it.
  EXPECT_NE(std::search(b.begin(), b.end(), name.begin(), name.end()), b.end());
}

// ---- what the surface library asks of it ---------------------------------------------------

TEST(IntersectionCurveParts, GivesTheHalves) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(6));
  detail::IntersectionCurveParts parts;
  ASSERT_TRUE(detail::GetIntersectionCurveParts(*c, parts));
  EXPECT_EQ(parts.surface1, f.plane.p);
  EXPECT_EQ(parts.surface2, f.cylinder.p);
  // The parts point at the curve's own 2D curves, not at copies, so they are valid only while c
  // lives.
  EXPECT_EQ(parts.curve1, &c->GetCurveOne().GetCurve());
  EXPECT_EQ(parts.curve2, &c->GetCurveTwo().GetCurve());
  EXPECT_EQ(parts.buildType, 1);
  MbLineSegment3D line(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
  detail::IntersectionCurveParts none;
  // For a curve of another class the call returns false and the output keeps its null pointers.
  EXPECT_FALSE(detail::GetIntersectionCurveParts(line, none));
  EXPECT_EQ(none.surface1, nullptr);
}

TEST(IntersectionCurveParts, CurveProjectionTakesTheHalfOnTheSurface) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(12));
  const struct {
    const char* what;
    const MbSurface* s;
    const MbCurve2D* half;
  } cases[] = {{"onto the plane", f.plane.p, &c->GetCurveOne().GetCurve()},
               {"onto the cylinder", f.cylinder.p, &c->GetCurveTwo().GetCurve()}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The interval starts and ends in the middle of polyline segments, so the result cannot be
    // just a run of existing vertices. It has to equal the piece cut from the half that lies on
    // the given surface, with the same kind of curve and the same ends.
    std::unique_ptr<MbCurve2D> image(CurveProjection(*k.s, *c, 2.5, 7.5, Math3D::deviateSag, nullptr));
    std::unique_ptr<MbCurve2D> piece(CreateCurveSegment(*k.half, 2.5, 7.5, 1));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(image->IsA(), piece->IsA());
    EXPECT_TRUE(image->IsSame(*piece));
    MbCartPoint p, q;
    double a = image->GetTMin(), b = 2.5;
    image->PointOn(a, p);
    k.half->PointOn(b, q);
    testkit::ExpectPoint(p, q, 1e-12);
    a = image->GetTMax();
    b = 7.5;
    image->PointOn(a, p);
    k.half->PointOn(b, q);
    testkit::ExpectPoint(p, q, 1e-12);
  }
  // A surface that is neither: the sampled projection, a polyline of its own parametrisation.
  Held<MbPlane> other(NewPlane(kHeight));
  std::unique_ptr<MbCurve2D> image(CurveProjection(*other, *c, 0.0, 12.0, Math3D::deviateSag, nullptr));
  // This plane lies exactly where f.plane does but is a separate object. Only the existence of a
  // result is checked.
  ASSERT_NE(image, nullptr);
}

} // namespace

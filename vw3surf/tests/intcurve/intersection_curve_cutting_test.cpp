// Cutting the intersection curve: pieces, breaks and truncation, the nodes put into its UV
// polylines first, its polygon steps and its box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 2.0;
constexpr double kHeight = 0.5;
using Curve = MbSurfaceIntersectionCurve;

template <class T>
struct Held {
  explicit Held(T* s) : p(s) { ++p->useCount; }
  ~Held() { p->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  T* p;
};

MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

double OffBoth(const MbCartPoint3D& p) {
  return std::max(std::fabs(p.z - kHeight), std::fabs(std::hypot(p.x, p.y) - kRadius));
}

struct Fixture {
  Held<MbPlane> plane{new MbPlane(MbCartPoint3D(0, 0, kHeight), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0))};
  Held<MbCylinderSurface> cylinder{new MbCylinderSurface(MbPlacement3D(), kRadius, 1.0)};

  // Two UV polylines of n segments over the share turn of the circle z = 0.5.
  Curve* Polylines(int n, double turn) const {
    SArray<MbCartPoint> a, b;
    for (int k = 0; k <= n; ++k) {
      const double u = 2.0 * kPi * turn * k / n;
      a.Add(MbCartPoint(kRadius * std::cos(u), kRadius * std::sin(u)));
      b.Add(MbCartPoint(u, kHeight));
    }
    return new Curve(*plane, MbPolyline(a, false), *cylinder, MbPolyline(b, false), 1, false, false);
  }
  Curve* ExactArc(double a1) const {
    MbCircle circle(MbCartPoint(0.0, 0.0), kRadius);
    MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(2.0 * kPi, kHeight));
    std::unique_ptr<Curve> whole(new Curve(*plane, circle, *cylinder, line, 0, false, false));
    return static_cast<Curve*>(whole->Trimmed(0.0, a1, 1));
  }
};

// The end of a piece at its parameter t matches the original at its parameter u: an approximate
// curve cut between vertices gets a vertex of the two 2D curves' own points there (taken as they
// stand), an exact one the point itself.
void ExpectEnd(const Curve& piece, double t, const Curve& original, double u) {
  if (original.GetBuildType() == 1) {
    MbCartPoint a1, a2, b1, b2;
    piece.GetCurveOne().GetCurve()._PointOn(t, a1);
    piece.GetCurveTwo().GetCurve()._PointOn(t, a2);
    original.GetCurveOne().GetCurve()._PointOn(u, b1);
    original.GetCurveTwo().GetCurve()._PointOn(u, b2);
    testkit::ExpectPoint(a1, b1, 1e-12);
    testkit::ExpectPoint(a2, b2, 1e-12);
  } else {
    testkit::ExpectPoint(At(piece, t), At(original, u), 1e-12);
  }
}

// Points of c at seeded random parameters lie on both surfaces.
void ExpectOnBoth(const Curve& c, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> at(c.GetTMin(), c.GetTMax());
  for (int i = 0; i < 100; ++i) EXPECT_LT(OffBoth(At(c, at(rng))), Math3D::metricRegion);
}

TEST(IntersectionCurveCutting, TrimmedKeepsTheEndsAndBothSurfaces) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(12, 0.75));
  std::unique_ptr<MbCurve3D> piece(c->Trimmed(2.5, 8.25, 1));
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->IsA(), 37);
  const Curve& p = static_cast<const Curve&>(*piece);
  EXPECT_EQ(p.GetBuildType(), 1);
  ExpectEnd(p, p.GetTMin(), *c, 2.5);
  ExpectEnd(p, p.GetTMax(), *c, 8.25);
  ExpectOnBoth(p, 1);
  std::unique_ptr<Curve> arc(f.ExactArc(3.0));
  ASSERT_NE(arc, nullptr);
  testkit::ExpectPoint(At(*arc, arc->GetTMax()), kRadius * std::cos(3.0), kRadius * std::sin(3.0), kHeight,
                       1e-12);
}

TEST(IntersectionCurveCutting, TrimmedBetweenPoints) {
  Fixture f;
  MbCircle circle(MbCartPoint(0.0, 0.0), kRadius);
  MbLineSegment line(MbCartPoint(0.0, kHeight), MbCartPoint(2.0 * kPi, kHeight));
  // Closed: the plane's circle is closed, the cylinder's line one open period.
  Curve c(*f.plane, circle, *f.cylinder, line, 0, false, false);
  ASSERT_TRUE(c.IsClosed());
  const auto point = [](double a) {
    return MbCartPoint3D(kRadius * std::cos(a), kRadius * std::sin(a), kHeight);
  };

  // Forward, and reversed for sense false.
  std::unique_ptr<Curve> fwd(c.Trimmed(point(2.0), point(5.0), true));
  ASSERT_NE(fwd, nullptr);
  testkit::ExpectPoint(At(*fwd, fwd->GetTMin()), point(2.0), 1e-6);
  testkit::ExpectPoint(At(*fwd, fwd->GetTMax()), point(5.0), 1e-6);
  std::unique_ptr<Curve> back(c.Trimmed(point(2.0), point(5.0), false));
  ASSERT_NE(back, nullptr);
  testkit::ExpectPoint(At(*back, back->GetTMin()), point(2.0), 1e-6);
  testkit::ExpectPoint(At(*back, back->GetTMax()), point(5.0), 1e-6);
  // sense false runs from p1 back to p2 the other way round, through the seam: not over (2, 5).
  const MbCartPoint3D mid = At(*back, 0.5 * (back->GetTMin() + back->GetTMax()));
  const double angle = std::atan2(mid.y, mid.x);
  EXPECT_TRUE(angle < 2.0 && angle > 5.0 - 2.0 * kPi) << angle;

  // Across the seam: the cylinder's tail is moved by one period and continues its head.
  std::unique_ptr<Curve> across(c.Trimmed(point(5.0), point(1.0), true));
  ASSERT_NE(across, nullptr);
  const MbCurve2D& uv = across->GetCurveTwo().GetCurve();
  MbCartPoint e;
  double t = uv.GetTMax();
  uv.PointOn(t, e);
  EXPECT_NEAR(e.x, 2.0 * kPi + 1.0, 1e-6);
  double last = -1.0;
  for (int i = 0; i <= 40; ++i) {
    const double s = across->GetTMin() + (across->GetTMax() - across->GetTMin()) * i / 40.0;
    MbCartPoint q;
    double ss = s;
    uv.PointOn(ss, q);
    EXPECT_GT(q.x, last - 1e-12);
    last = q.x;
    // Each half stays on the circle (the pieces keep their own parametrisations).
    for (const MbSurfaceCurve* half : {&across->GetCurveOne(), &across->GetCurveTwo()}) {
      MbCartPoint3D h;
      double hs = s;
      half->PointOn(hs, h);
      EXPECT_LT(OffBoth(h), 1e-9);
    }
  }
  testkit::ExpectPoint(At(*across, across->GetTMax()), point(1.0), 1e-6);

  // The whole curve from its start: a copy.
  std::unique_ptr<Curve> whole(c.Trimmed(point(0.0), point(0.0), true));
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(whole->IsSame(c));

  // An open curve refuses a region of no length.
  std::unique_ptr<Curve> arc(f.ExactArc(3.0));
  EXPECT_EQ(arc->Trimmed(point(1.0), point(1.0), true), nullptr);
}

TEST(IntersectionCurveCutting, TrimmedApproximateGivesPolylinesThroughRefinedEnds) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(12, 0.75));
  MbCartPoint3D p1 = At(*c, 2.5), p2 = At(*c, 8.25);
  std::unique_ptr<Curve> piece(c->Trimmed(p1, p2, true));
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->GetCurveOne().GetCurve().IsA(), mt_Polyline);
  ASSERT_EQ(piece->GetCurveTwo().GetCurve().IsA(), mt_Polyline);
  MbCartPoint uv1, uv2, first;
  double ta = 0.0;
  c->NearPointProjection(p1, ta, false);
  c->PointOn(ta, uv1, uv2);
  static_cast<const MbPolyline&>(piece->GetCurveOne().GetCurve()).GetPoint(0, first);
  testkit::ExpectPoint(first, uv1, 0.0);
  testkit::ExpectPoint(At(*piece, piece->GetTMin()), p1, 1e-6);
  testkit::ExpectPoint(At(*piece, piece->GetTMax()), p2, 1e-6);
  EXPECT_LT(OffBoth(At(*piece, piece->GetTMin())), Math3D::metricRegion);
  ExpectOnBoth(*piece, 4);
}

TEST(IntersectionCurveCutting, BreakCurve) {
  Fixture f;
  const struct {
    const char* what;
    bool exact;
    double at;
    bool keepStart;
  } cases[] = {{"approximate, keeping the start", false, 4.5, true},
               {"approximate, keeping the end", false, 6.25, false},
               {"exact, keeping the start", true, 1.25, true},
               {"exact, keeping the end", true, 2.0, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<Curve> c(k.exact ? f.ExactArc(3.0) : f.Polylines(10, 0.75));
    std::unique_ptr<Curve> original(static_cast<Curve*>(c->Duplicate()));
    std::unique_ptr<Curve> other(c->BreakCurve(k.at, k.keepStart));
    ASSERT_NE(other, nullptr);
    const Curve& first = k.keepStart ? *c : *other;
    const Curve& second = k.keepStart ? *other : *c;
    ExpectEnd(first, first.GetTMin(), *original, original->GetTMin());
    ExpectEnd(first, first.GetTMax(), *original, k.at);
    ExpectEnd(second, second.GetTMin(), *original, k.at);
    ExpectEnd(second, second.GetTMax(), *original, original->GetTMax());
    for (const Curve* part : {&first, &second}) {
      EXPECT_NEAR(part->GetCurveOne().GetCurve().GetTMax(), part->GetCurveTwo().GetCurve().GetTMax(),
                  part->GetTRegion());
      ExpectOnBoth(*part, 2);
    }
  }
  // Within Math3D::paramEpsilon of an end: nothing is split off and nothing changes.
  std::unique_ptr<Curve> c(f.Polylines(10, 0.75));
  for (double t : {0.5 * Math3D::paramEpsilon, 10.0 - 0.5 * Math3D::paramEpsilon, std::nan("")}) {
    EXPECT_EQ(c->BreakCurve(t, true), nullptr);
    EXPECT_EQ(c->GetTMax(), 10.0);
  }
}

TEST(IntersectionCurveCutting, TruncateCurve) {
  Fixture f;
  // On polylines of 10 vertices (range [0, 9]). A cut end alone is made a refined node first,
  // so that end lies on both surfaces; with both ends cut, they are vertices of the 2D curves.
  const struct {
    const char* what;
    double t1, t2;
    bool cut;
    double from, to; // the original parameters of the new ends
    bool refinedStart, refinedEnd;
  } cases[] = {
      {"the whole range", 0.0, 9.0, false, 0.0, 9.0, false, false},
      {"nothing left", 4.0, 4.0 + 0.5 * Math3D::paramEpsilon, false, 0.0, 9.0, false, false},
      {"both ends", 2.25, 6.75, true, 2.25, 6.75, false, false},
      {"swapped ends", 6.75, 2.25, true, 2.25, 6.75, false, false},
      {"the end only", 0.0, 6.5, true, 0.0, 6.5, false, true},
      // The node put at 3.5 adds a vertex: the last segment must stay.
      {"the start only", 3.5, 9.0, true, 3.5, 9.0, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<Curve> c(f.Polylines(9, 0.75));
    std::unique_ptr<Curve> original(static_cast<Curve*>(c->Duplicate()));
    EXPECT_EQ(c->TruncateCurve(k.t1, k.t2), k.cut);
    if (k.refinedStart) {
      testkit::ExpectPoint(At(*c, c->GetTMin()), At(*original, k.from), Math3D::metricRegion);
      EXPECT_LT(OffBoth(At(*c, c->GetTMin())), Math3D::metricRegion);
    } else {
      ExpectEnd(*c, c->GetTMin(), *original, k.from);
    }
    if (k.refinedEnd) {
      testkit::ExpectPoint(At(*c, c->GetTMax()), At(*original, k.to), Math3D::metricRegion);
      EXPECT_LT(OffBoth(At(*c, c->GetTMax())), Math3D::metricRegion);
    } else {
      ExpectEnd(*c, c->GetTMax(), *original, k.to);
    }
    EXPECT_NEAR(c->GetCurveOne().GetCurve().GetTMax(), c->GetCurveTwo().GetCurve().GetTMax(),
                c->GetTRegion());
    ExpectOnBoth(*c, 3);
  }
}

TEST(IntersectionCurveCutting, InsertPoints) {
  Fixture f;
  std::unique_ptr<Curve> c(f.Polylines(10, 0.75));
  const MbPolyline& a = static_cast<const MbPolyline&>(c->GetCurveOne().GetCurve());
  // 0.003 from vertex 5: that vertex takes the refined points.
  MbCartPoint uv1, uv2;
  ASSERT_TRUE(c->PointOn(5.003, uv1, uv2));
  double t = 5.003;
  EXPECT_TRUE(c->InsertPoints(t));
  EXPECT_EQ(t, 5.0);
  EXPECT_EQ(a.GetPointsCount(), 11);
  MbCartPoint v;
  a.GetPoint(5, v);
  testkit::ExpectPoint(v, uv1, 0.0);
  // Between vertices: the refined points are inserted after vertex 6.
  ASSERT_TRUE(c->PointOn(6.5, uv1, uv2));
  t = 6.5;
  EXPECT_TRUE(c->InsertPoints(t));
  EXPECT_EQ(t, 7.0);
  EXPECT_EQ(a.GetPointsCount(), 12);
  a.GetPoint(7, v);
  testkit::ExpectPoint(v, uv1, 0.0);
  // On a vertex already: nothing changes.
  t = 3.0;
  EXPECT_TRUE(c->InsertPoints(t));
  EXPECT_EQ(a.GetPointsCount(), 12);
  // A parameter that is not finite, or beyond the end: false.
  for (double bad : {std::nan(""), 1e300, 50.5}) {
    t = bad;
    EXPECT_FALSE(c->InsertPoints(t));
  }
  // Exact curves have their nodes.
  std::unique_ptr<Curve> arc(f.ExactArc(2.0));
  t = 0.7;
  EXPECT_TRUE(arc->InsertPoints(t));
  EXPECT_EQ(t, 0.7);
}

TEST(IntersectionCurveCutting, InsertPointsNeverIndexesPastEitherPolyline) {
  Fixture f;
  const struct {
    const char* what;
    int n1, n2; // points
  } cases[] = {
      {"unequal counts", 6, 4}, {"no points", 0, 0}, {"one point", 1, 1}, {"one against many", 1, 5}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SArray<MbCartPoint> a, b;
    for (int i = 0; i < k.n1; ++i)
      a.Add(MbCartPoint(kRadius * std::cos(0.3 * i), kRadius * std::sin(0.3 * i)));
    for (int i = 0; i < k.n2; ++i) b.Add(MbCartPoint(0.3 * i, kHeight));
    Curve c(*f.plane, MbPolyline(a, false), *f.cylinder, MbPolyline(b, false), 1, false, false);
    std::unique_ptr<MbCurve3D> before(c.Duplicate());
    for (double t : {0.0, 0.5, 1.5, 2.5, 4.5}) {
      double tt = t;
      EXPECT_FALSE(c.InsertPoints(tt) && tt != t);
      EXPECT_TRUE(c.IsSame(*before));
    }
  }
  // Both bare polylines over [0, 4] (no normalisation changes them): a closed one of four points
  // against an open one of five. Their counts differ: refused, nothing changed.
  SArray<MbCartPoint> a, b;
  for (int i = 0; i < 4; ++i)
    a.Add(MbCartPoint(kRadius * std::cos(0.5 * kPi * i), kRadius * std::sin(0.5 * kPi * i)));
  for (int i = 0; i <= 4; ++i) b.Add(MbCartPoint(0.5 * kPi * i, kHeight));
  Curve c(*f.plane, MbPolyline(a, true), *f.cylinder, MbPolyline(b, false), 1, false, false);
  ASSERT_EQ(c.GetCurveOne().GetCurve().IsA(), mt_Polyline);
  ASSERT_EQ(c.GetCurveTwo().GetCurve().IsA(), mt_Polyline);
  std::unique_ptr<MbCurve3D> before(c.Duplicate());
  for (double t : {0.5, 2.5, 3.5}) {
    double tt = t;
    EXPECT_FALSE(c.InsertPoints(tt));
    EXPECT_EQ(tt, t);
    EXPECT_TRUE(c.IsSame(*before));
  }
}

TEST(IntersectionCurveCutting, StepsAndBox) {
  Fixture f;
  // A closed approximate pair of many segments: the step stays within 5 parameter units.
  std::unique_ptr<Curve> closed(f.Polylines(400, 1.0));
  ASSERT_TRUE(closed->IsClosed());
  for (double t : {0.0, 17.5, 200.0, 399.0}) {
    EXPECT_LE(closed->Step(t, 10.0), 5.0);
    EXPECT_GT(closed->Step(t, 10.0), 0.0);
  }
  // Polyline halves stop at their next vertex themselves.
  std::unique_ptr<Curve> open(f.Polylines(10, 0.25));
  for (double t : {2.3, 2.999, 5.0}) {
    const double step = open->DeviationStep(t, 10.0);
    EXPECT_GT(step, 0.0);
    EXPECT_LE(step, Math3D::paramDeltaMax);
  }
  // An exact curve on a plane steps as its half on the plane.
  std::unique_ptr<Curve> arc(f.ExactArc(3.0));
  EXPECT_EQ(arc->Step(1.0, 0.01), arc->GetCurveOne().Step(1.0, 0.01));
  MbCube box, planeBox;
  arc->CalculateGabarit(box);
  const_cast<MbSurfaceCurve&>(arc->GetCurveOne()).CalculateGabarit(planeBox);
  testkit::ExpectPoint(box.pmin, planeBox.pmin, 0.0);
  testkit::ExpectPoint(box.pmax, planeBox.pmax, 0.0);
}

} // namespace

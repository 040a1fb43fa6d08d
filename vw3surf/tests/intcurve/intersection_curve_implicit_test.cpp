// The intersection curve's implicit form, its cut at a gap and the angular refinement of its
// polylines, on the circle where a level plane meets an upright cylinder: every vertex checked on
// both surfaces in closed form, the pieces against their space curves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/counting_images.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 2.0;
constexpr double kLevel = 0.5;

using Curve = MbSurfaceIntersectionCurve;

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

MbCartPoint3D Surf(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

MbCartPoint UV(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

// The level plane z = 0.5 and the upright cylinder of radius 2 (height 1): they meet in a circle.
struct Pair {
  Held<MbCylinderSurface> cyl{new MbCylinderSurface(MbPlacement3D(), kRadius, 1.0)};
  Held<MbPlane> plane{new MbPlane(MbCartPoint3D(0, 0, kLevel), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0))};

  // A point of the plane is on the circle, and a point of the cylinder at the level.
  static double OffPlaneCircle(const MbCartPoint3D& p) {
    return std::fabs(std::hypot(p.x, p.y) - kRadius) + std::fabs(p.z - kLevel);
  }

  Curve* Exact() const {
    return new Curve(*plane, MbCircle(MbCartPoint(0, 0), kRadius), *cyl,
                     MbLineSegment(MbCartPoint(0, kLevel), MbCartPoint(2 * kPi, kLevel)), 0, false, false);
  }
  // Open cubic splines through n + 1 samples of the arc [0, span] on both surfaces, the plane's a
  // little off the circle (radius 2.01), both over [0, span].
  Curve* Splines(int n, double span) const {
    SArray<MbCartPoint> a, b;
    SArray<double> ts;
    for (int k = 0; k <= n; ++k) {
      const double u = span * k / n;
      a.Add(MbCartPoint(2.01 * std::cos(u), 2.01 * std::sin(u)));
      b.Add(MbCartPoint(u, kLevel + 0.01 * std::sin(3 * u)));
      ts.Add(u);
    }
    MbCubicSpline s1, s2;
    if (!s1.Init(a, ts, false) || !s2.Init(b, ts, false)) return nullptr;
    return new Curve(*plane, s1, *cyl, s2, 0, false, false);
  }
  // Polylines through n + 1 vertices of the arc [0, span], build type 1.
  Curve* Polylines(int n, double span) const {
    SArray<MbCartPoint> a, b;
    for (int k = 0; k <= n; ++k) {
      const double u = span * k / n;
      a.Add(MbCartPoint(kRadius * std::cos(u), kRadius * std::sin(u)));
      b.Add(MbCartPoint(u, kLevel));
    }
    return new Curve(*plane, MbPolyline(a, false), *cyl, MbPolyline(b, false), 1, false, false);
  }
};

// Every vertex of both polylines is a point of both surfaces, the two the same point.
void ExpectVerticesOnBoth(const Curve& c, double tol) {
  const MbCurve2D& c1 = c.GetCurveOne().GetCurve();
  const MbCurve2D& c2 = c.GetCurveTwo().GetCurve();
  ASSERT_EQ(c1.IsA(), mt_Polyline);
  ASSERT_EQ(c2.IsA(), mt_Polyline);
  const auto& p1 = static_cast<const MbPolyline&>(c1);
  const auto& p2 = static_cast<const MbPolyline&>(c2);
  ASSERT_GE(p1.GetPointsCount(), 2);
  for (int k = 0; k < p1.GetPointsCount() && k < p2.GetPointsCount(); ++k) {
    MbCartPoint a, b;
    p1.GetPoint(k, a);
    p2.GetPoint(k, b);
    const MbCartPoint3D A = Surf(c.GetCurveOne().GetSurface(), a), B = Surf(c.GetCurveTwo().GetSurface(), b);
    EXPECT_LT(Pair::OffPlaneCircle(A), tol) << k;
    EXPECT_LT(Pair::OffPlaneCircle(B), tol) << k;
    EXPECT_LT(std::sqrt((A.x - B.x) * (A.x - B.x) + (A.y - B.y) * (A.y - B.y) + (A.z - B.z) * (A.z - B.z)),
              tol)
        << k;
  }
}

} // namespace

// ---- the implicit form ---------------------------------------------------------------------

TEST(IntersectionCurveImplicit, BuildTypeOneAndExactCommonCurvesStayAsTheyAre) {
  Pair f;
  std::unique_ptr<Curve> approx(f.Polylines(8, kPi));
  const MbCurve2D* before = &approx->GetCurveOne().GetCurve();
  EXPECT_TRUE(approx->ConvertToImplicit(Math3D::deltaMin, false));
  EXPECT_EQ(&approx->GetCurveOne().GetCurve(), before);
  // The exact circle already runs through common points: nothing to convert.
  std::unique_ptr<Curve> exact(f.Exact());
  const MbCurve2D* one = &exact->GetCurveOne().GetCurve();
  EXPECT_FALSE(exact->ConvertToImplicit(Math3D::deltaMin, false));
  EXPECT_EQ(exact->GetBuildType(), 0);
  EXPECT_EQ(&exact->GetCurveOne().GetCurve(), one);
  // A NURBS of form 11 is never converted.
  std::unique_ptr<Curve> spline(f.Splines(8, kPi));
  ASSERT_NE(spline, nullptr);
  MbNurbs n;
  ASSERT_TRUE(spline->GetCurveOne().GetCurve().Nurbs(n, false));
  n.form = 11;
  Curve marked(*f.plane, n, *f.cyl, spline->GetCurveTwo().GetCurve(), 0, false, false);
  EXPECT_FALSE(marked.ConvertToImplicit(Math3D::deltaMin, false));
  EXPECT_EQ(marked.GetBuildType(), 0);
}

TEST(IntersectionCurveImplicit, SplinesBecomePolylinesThroughCommonPoints) {
  Pair f;
  std::unique_ptr<Curve> c(f.Splines(8, kPi));
  ASSERT_NE(c, nullptr);
  const MbCurve2D* old1 = &c->GetCurveOne().GetCurve();
  const MbCurve2D* old2 = &c->GetCurveTwo().GetCurve();
  ASSERT_TRUE(c->ConvertToImplicit(Math3D::deltaMin, false));
  EXPECT_EQ(c->GetBuildType(), 1);
  ExpectVerticesOnBoth(*c, 10 * Math3D::metricRegion);
  // The former 2D curves are kept as the images of the space curve.
  EXPECT_EQ(c->GetSpaceUVOne(), old1);
  EXPECT_EQ(c->GetSpaceUVTwo(), old2);
  // The samples follow the turning budget: at least the turn over deviateSag.
  const int n = c->GetCurveOne().GetCurve().GetPointsCount();
  EXPECT_GE(n, int(kPi / (2 * Math3D::deviateSag)));
  EXPECT_LE(n, int(20 * kPi / Math3D::deviateSag));
  // Each evaluation of the converted curve refines onto the circle.
  for (double t = c->GetTMin(); t <= c->GetTMax(); t += 0.37) {
    MbCartPoint3D p;
    double w = t;
    c->PointOn(w, p);
    EXPECT_LT(Pair::OffPlaneCircle(p), 10 * Math3D::metricRegion) << t;
  }
}

TEST(IntersectionCurveImplicit, ParallelNormalsInsideStopTheConversion) {
  // A tolerance above any cross product makes every sample tangential: the first one inside stops.
  Pair f;
  std::unique_ptr<Curve> c(f.Splines(8, kPi));
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->ConvertToImplicit(10.0, false));
  EXPECT_EQ(c->GetBuildType(), 0);
  // The spline 2D curves gave way to splines of their projection curves: on the plane, the space
  // curve's own x and y.
  const MbCurve2D& one = c->GetCurveOne().GetCurve();
  EXPECT_EQ(one.IsA(), mt_CubicSpline);
  ASSERT_NE(c->GetSpaceCurve(), nullptr);
  for (double t : {0.3, 1.5, 2.8}) {
    const MbCartPoint uv = UV(one, t);
    MbCartPoint3D p;
    double w = t;
    c->GetSpaceCurve()->PointOn(w, p);
    EXPECT_LT(std::hypot(uv.x - p.x, uv.y - p.y), 1e-4) << t;
  }
  // Exact 2D curves are left as they are.
  std::unique_ptr<Curve> exact(f.Exact());
  const MbCurve2D* before = &exact->GetCurveOne().GetCurve();
  EXPECT_FALSE(exact->ConvertToImplicit(10.0, false));
  EXPECT_EQ(&exact->GetCurveOne().GetCurve(), before);
}

// ---- the cut at a gap ----------------------------------------------------------------------

TEST(IntersectionCurveGap, PiecesOfAnImplicitCurveMapOntoTheirSpaceTrims) {
  Pair f;
  for (bool keepFirst : {true, false}) {
    SCOPED_TRACE(keepFirst);
    std::unique_ptr<Curve> c(f.Polylines(16, kPi));
    ASSERT_TRUE(c->CreateSpaceCrv());
    const MbCurve3D& space = *c->GetSpaceCurve();
    const double a0 = space.GetTMin(), b0 = space.GetTMax();
    // The implicit space curve runs over [0, n deviateSag + 1], not over the polylines' [0, 16].
    const double units = (b0 - a0 - 1.0) / Math3D::deviateSag;
    EXPECT_NEAR(units, std::round(units), 1e-9);
    EXPECT_LT(b0, 16.0);
    const double t1 = a0 + 0.35 * (b0 - a0), t2 = a0 + 0.45 * (b0 - a0);
    MbCartPoint3D at1, at2;
    double w = t1;
    space.PointOn(w, at1);
    w = t2;
    space.PointOn(w, at2);
    std::unique_ptr<Curve> other(c->BreakWithGap(t1, t2, keepFirst));
    ASSERT_NE(other, nullptr);
    const Curve& first = keepFirst ? *c : *other;
    const Curve& second = keepFirst ? *other : *c;
    for (const Curve* piece : {&first, &second}) {
      ASSERT_NE(piece->GetSpaceCurve(), nullptr);
      const MbCurve3D& s = *piece->GetSpaceCurve();
      EXPECT_NEAR(s.GetTMin(), piece->GetTMin(), 1e-9);
      EXPECT_NEAR(s.GetTMax(), piece->GetTMax(), 1e-9);
      // The 2D curves and the space piece run along one arc (within the polylines' chords): every
      // point of the piece has a near point on its space trim, and the ends agree.
      for (int k = 0; k <= 10; ++k) {
        const double t = piece->GetTMin() + (piece->GetTMax() - piece->GetTMin()) * k / 10.0;
        MbCartPoint3D q, p;
        double v = t;
        piece->GetCurveOne().PointOn(v, q);
        double u = t;
        s.NearPointProjection(q, u, false);
        s.PointOn(u, p);
        EXPECT_LT(std::hypot(p.x - q.x, p.y - q.y), 0.05) << k;
      }
      for (double t : {piece->GetTMin(), piece->GetTMax()}) {
        MbCartPoint3D p, q;
        double u = t, v = t;
        s.PointOn(u, p);
        piece->GetCurveOne().PointOn(v, q);
        EXPECT_LT(std::hypot(p.x - q.x, p.y - q.y), 0.05) << t;
      }
    }
    // The gap is where it was asked for.
    MbCartPoint3D end1, start2;
    double e = first.GetTMax(), s = second.GetTMin();
    first.GetCurveOne().PointOn(e, end1);
    second.GetCurveOne().PointOn(s, start2);
    EXPECT_LT(std::hypot(end1.x - at1.x, end1.y - at1.y), 0.02);
    EXPECT_LT(std::hypot(start2.x - at2.x, start2.y - at2.y), 0.02);
  }
}

TEST(IntersectionCurveGap, ShortPartsTakeTheUnitRange) {
  Pair f;
  std::unique_ptr<Curve> c(f.Polylines(16, kPi));
  ASSERT_TRUE(c->CreateSpaceCrv());
  const double a0 = c->GetSpaceCurve()->GetTMin(), b0 = c->GetSpaceCurve()->GetTMax();
  std::unique_ptr<Curve> other(c->BreakWithGap(a0 + 0.5, b0 - 0.4, true));
  ASSERT_NE(other, nullptr);
  for (const Curve* piece : {c.get(), other.get()}) {
    EXPECT_DOUBLE_EQ(piece->GetTMin(), 0.0);
    EXPECT_DOUBLE_EQ(piece->GetTMax(), 1.0);
  }
  // A gap a 2D curve cannot be cut at leaves the curve as it was.
  std::unique_ptr<Curve> whole(f.Polylines(16, kPi));
  const double tmax = whole->GetTMax();
  EXPECT_EQ(whole->BreakWithGap(std::nan(""), 1.0, true), nullptr);
  EXPECT_DOUBLE_EQ(whole->GetTMax(), tmax);
}

// ---- the angular refinement ----------------------------------------------------------------

TEST(IntersectionCurveAngular, ATurnOfThreeAndAHalfSagsGivesThreePieces) {
  Pair f;
  const double sag = Math3D::deviateSag;
  struct Case {
    double angle;
    int pieces; // per segment
  } cases[] = {
      {0.5, 3},  // m = floor(3.5 + 0.3) = 3, nmax = 5
      {0.1, 2},  // nmax = floor(0.1 / sag + 2) = 2
      {1.0, 1},  // refused: angle not below 1
      {0.0, 1},  // refused: angle not above 0
      {-0.3, 1}, // refused
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.angle);
    std::unique_ptr<Curve> c(f.Polylines(4, 4 * 3.5 * sag));
    c->AdeptAngularError(k.angle);
    EXPECT_EQ(c->GetCurveOne().GetCurve().GetPointsCount(), 4 * k.pieces + 1);
    EXPECT_EQ(c->GetCurveTwo().GetCurve().GetPointsCount(), 4 * k.pieces + 1);
    ExpectVerticesOnBoth(*c, 10 * Math3D::metricRegion);
    // Equal pieces of the first segment: the angles of the new vertices.
    const auto& p2 = static_cast<const MbPolyline&>(c->GetCurveTwo().GetCurve());
    for (int j = 0; j <= k.pieces; ++j) {
      MbCartPoint uv;
      p2.GetPoint(j, uv);
      EXPECT_NEAR(uv.x, 3.5 * sag * j / k.pieces, 2e-3) << j; // the chord's point refined
    }
  }
  // Exact curves are left alone.
  std::unique_ptr<Curve> exact(f.Exact());
  const MbCurve2D* before = &exact->GetCurveOne().GetCurve();
  exact->AdeptAngularError(0.5);
  EXPECT_EQ(&exact->GetCurveOne().GetCurve(), before);
  exact->PreciseNodeItem();
}

// ---- completing a curve on two surfaces ----------------------------------------------------

namespace {

// A blank curve on the two surfaces (straight UV segments), for the Init forms to complete.
Curve* Blank(const MbSurface& s1, const MbSurface& s2) {
  return new Curve(s1, MbCartPoint(0, 0), MbCartPoint(1, 0), s2, MbCartPoint(0, 0), MbCartPoint(1, 0));
}

void ExpectOnCircle(const Curve& c, double tol) {
  for (int k = 0; k <= 24; ++k) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * k / 24.0;
    MbCartPoint3D p;
    c.PointOn(t, p);
    EXPECT_LT(Pair::OffPlaneCircle(p), tol) << t;
  }
}

} // namespace

TEST(IntersectionCurveInit, FromTheSpaceCurveOnAPlaneAndACylinder) {
  Pair f;
  Held<MbCurve3D> circle(
      new MbCircle3D(MbCartPoint3D(0, 0, kLevel), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kRadius));
  // The space curve alone, and with the images made by the form of four arguments.
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    std::unique_ptr<Curve> c(Blank(*f.plane, *f.cyl));
    ASSERT_TRUE(form == 0 ? c->Init(*circle) : c->Init(*circle, nullptr, nullptr, 0));
    EXPECT_EQ(c->GetSpaceCurve(), circle.p);
    EXPECT_NEAR(c->GetTMin(), 0.0, 1e-12);
    EXPECT_NEAR(c->GetTMax(), 2 * kPi, 1e-9);
    ExpectOnCircle(*c, 1e-6);
    // A second Init releases the first space curve (and refreshes).
    Held<MbCurve3D> again(circle->Duplicate());
    ASSERT_TRUE(c->Init(*again));
    EXPECT_EQ(circle->GetUseCount(), 1);
    EXPECT_EQ(c->GetSpaceCurve(), again.p);
    ExpectOnCircle(*c, 1e-6);
  }
}

TEST(IntersectionCurveInit, AShortSpaceCurveIsBroughtToTheUnitRange) {
  Pair f;
  MbCircle3D circle(MbCartPoint3D(0, 0, kLevel), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kRadius);
  MbCurve3D* arc = circle.Trimmed(0.5, 0.8, 1);
  ASSERT_NE(arc, nullptr);
  ASSERT_LT(arc->GetTMax() - arc->GetTMin(), 0.5);
  Held<MbCurve3D> held(arc);
  std::unique_ptr<Curve> c(Blank(*f.plane, *f.cyl));
  ASSERT_TRUE(c->Init(*arc));
  EXPECT_NEAR(c->GetTMin(), 0.0, 1e-12);
  EXPECT_NEAR(c->GetTMax(), 1.0, 1e-12);
  ExpectOnCircle(*c, 1e-6);
  MbCartPoint3D p;
  double t = 0.0;
  c->PointOn(t, p);
  EXPECT_NEAR(std::atan2(p.y, p.x), 0.5, 1e-6);
}

TEST(IntersectionCurveInit, BuildTypeMinusOneSharesOne2DCurve) {
  Pair f;
  Held<MbCurve3D> circle(
      new MbCircle3D(MbCartPoint3D(0, 0, kLevel), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kRadius));
  std::unique_ptr<Curve> c(Blank(*f.plane, *f.plane));
  ASSERT_TRUE(c->Init(*circle, new MbCircle(MbCartPoint(0, 0), kRadius), nullptr, -1));
  EXPECT_EQ(c->GetBuildType(), -1);
  EXPECT_EQ(&c->GetCurveOne().GetCurve(), &c->GetCurveTwo().GetCurve());
  ExpectOnCircle(*c, 1e-9);
}

TEST(IntersectionCurveInit, FromATracedChain) {
  Pair f;
  std::vector<MbCartPoint3D> chain;
  for (int k = 0; k <= 12; ++k) {
    const double u = kPi * k / 12.0;
    chain.emplace_back(kRadius * std::cos(u), kRadius * std::sin(u), kLevel);
  }
  std::unique_ptr<Curve> c(Blank(*f.plane, *f.cyl));
  ASSERT_TRUE(c->Init(chain.data(), int(chain.size()), 0.0, 0.0, &chain.front(), 1, 0, &chain.back(), 1, 0));
  EXPECT_EQ(c->GetBuildType(), 1);
  EXPECT_EQ(c->GetCurveOne().GetCurve().GetPointsCount(), 13);
  ExpectVerticesOnBoth(*c, 10 * Math3D::metricRegion);
  ExpectOnCircle(*c, 10 * Math3D::metricRegion);
  // Ends inside the chain cut it there.
  const MbCartPoint3D a(kRadius * std::cos(0.4), kRadius * std::sin(0.4), kLevel);
  const MbCartPoint3D b(kRadius * std::cos(2.0), kRadius * std::sin(2.0), kLevel);
  std::unique_ptr<Curve> cut(Blank(*f.plane, *f.cyl));
  ASSERT_TRUE(cut->Init(chain.data(), int(chain.size()), 0.0, 0.0, &a, 1, 0, &b, 1, 0));
  MbCartPoint3D s, e;
  double t0 = cut->GetTMin(), t1 = cut->GetTMax();
  cut->PointOn(t0, s);
  cut->PointOn(t1, e);
  EXPECT_NEAR(std::atan2(s.y, s.x), 0.4, 1e-6);
  EXPECT_NEAR(std::atan2(e.y, e.x), 2.0, 1e-6);
  // With an angle above the sag the polylines are refined.
  std::unique_ptr<Curve> fine(Blank(*f.plane, *f.cyl));
  ASSERT_TRUE(
      fine->Init(chain.data(), int(chain.size()), 0.0, 0.9, &chain.front(), 1, 0, &chain.back(), 1, 0));
  EXPECT_GT(fine->GetCurveOne().GetCurve().GetPointsCount(), 13);
  // Hostile chains: nothing changed.
  const MbCartPoint3D bad[2] = {MbCartPoint3D(0, 0, 0), MbCartPoint3D(std::nan(""), 0, 0)};
  std::unique_ptr<Curve> blank(Blank(*f.plane, *f.cyl));
  EXPECT_FALSE(blank->Init(bad, 2, 0, 0, bad, 1, 0, bad, 1, 0));
  EXPECT_FALSE(blank->Init(nullptr, 5, 0, 0, nullptr, 0, 0, nullptr, 0, 0));
  EXPECT_FALSE(blank->Init(chain.data(), 1, 0, 0, nullptr, 0, 0, nullptr, 0, 0));
  EXPECT_FALSE(blank->Init(chain.data(), -3, 0, 0, nullptr, 0, 0, nullptr, 0, 0));
  EXPECT_EQ(blank->GetBuildType(), 0);
}

TEST(IntersectionCurveInit, PairEndsAtTheSpherePolesTakeThePoleCoordinate) {
  // The meridian where the plane y = 0 cuts the sphere of radius 2, from pole to pole.
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbPlacement3D(), kRadius));
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  std::vector<MbCartPoint3D> chain;
  for (int k = 0; k <= 16; ++k) {
    const double a = kPi * k / 16.0;
    chain.emplace_back(kRadius * std::sin(a), 0.0, kRadius * std::cos(a));
  }
  const MbCartPoint3D north[2] = {chain.front(),
                                  MbCartPoint3D(kRadius * std::sin(0.05), 0, kRadius * std::cos(0.05))};
  const MbCartPoint3D south[2] = {
      chain.back(), MbCartPoint3D(kRadius * std::sin(kPi - 0.05), 0, kRadius * std::cos(kPi - 0.05))};
  std::unique_ptr<Curve> c(Blank(*sphere, *plane));
  ASSERT_TRUE(c->Init(chain.data(), int(chain.size()), 0.0, 0.0, north, 2, 84, south, 2, 84));
  const auto& onSphere = static_cast<const MbPolyline&>(c->GetCurveOne().GetCurve());
  MbCartPoint first, last;
  onSphere.GetPoint(0, first);
  onSphere.GetPoint(onSphere.GetPointsCount() - 1, last);
  const double v0 = sphere->GetVMin(), v1 = sphere->GetVMax();
  EXPECT_TRUE(first.y == v0 || first.y == v1) << first.y;
  EXPECT_TRUE(last.y == v0 || last.y == v1) << last.y;
  EXPECT_NE(first.y, last.y);
  // The near points gave the u of the meridian, not a pole's undefined one.
  MbCartPoint3D p;
  sphere->_PointOn(first.x, 0.5 * (v0 + v1), p);
  EXPECT_NEAR(p.y, 0.0, 1e-6);
  // On the plane the ends are the poles themselves.
  MbCartPoint q;
  static_cast<const MbPolyline&>(c->GetCurveTwo().GetCurve()).GetPoint(0, q);
  MbCartPoint3D Q;
  plane->_PointOn(q.x, q.y, Q);
  EXPECT_NEAR(Q.z, kRadius, 1e-9);
}

// The Init forms map their space curve or chain through each surface's own GetPrj, once per
// surface (once for both when they are one object): on the plane and the cylinder the circle's
// images are the exact ones (a circle and a straight segment at the level), so the curve keeps
// build type 0 and lies on the circle to rounding.
TEST(IntersectionCurveInit, ImagesComeFromEachSurfacesGetPrj) {
  using CountingPlane = CountingImages<MbPlane>;
  using CountingCylinder = CountingImages<MbCylinderSurface>;
  Held<CountingPlane> plane(
      new CountingPlane(MbCartPoint3D(0, 0, kLevel), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<CountingCylinder> cyl(new CountingCylinder(MbPlacement3D(), kRadius, 1.0));
  Held<MbCurve3D> circle(
      new MbCircle3D(MbCartPoint3D(0, 0, kLevel), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), kRadius));
  {
    std::unique_ptr<Curve> c(Blank(*plane, *cyl));
    ASSERT_TRUE(c->Init(*circle));
    EXPECT_EQ(plane->images, 1);
    EXPECT_EQ(cyl->images, 1);
    EXPECT_EQ(c->GetBuildType(), 0);
    const MbCurve2D& onCylinder = c->GetCurveTwo().GetCurve();
    // The segment, brought onto the circle's range by a reparametrisation.
    EXPECT_EQ(onCylinder.GetBasisCurve().IsA(), mt_LineSegment);
    EXPECT_NEAR(UV(onCylinder, onCylinder.GetTMin()).y, kLevel, 1e-12);
    EXPECT_NEAR(UV(onCylinder, onCylinder.GetTMax()).y, kLevel, 1e-12);
    EXPECT_NEAR(std::fabs(UV(onCylinder, onCylinder.GetTMax()).x - UV(onCylinder, onCylinder.GetTMin()).x),
                2 * kPi, 1e-12);
    ExpectOnCircle(*c, 1e-12);
  }
  {
    plane->images = cyl->images = 0;
    std::unique_ptr<Curve> c(Blank(*plane, *cyl));
    ASSERT_TRUE(c->Init(*circle, nullptr, nullptr, 0));
    EXPECT_EQ(plane->images, 1);
    EXPECT_EQ(cyl->images, 1);
    ExpectOnCircle(*c, 1e-9);
  }
  // The chain: one image per surface, one for both on one surface.
  std::vector<MbCartPoint3D> chain;
  for (int k = 0; k <= 12; ++k) {
    const double u = kPi * k / 12.0;
    chain.emplace_back(kRadius * std::cos(u), kRadius * std::sin(u), kLevel);
  }
  for (int same = 0; same < 2; ++same) {
    SCOPED_TRACE(same);
    plane->images = cyl->images = 0;
    std::unique_ptr<Curve> c(same != 0 ? Blank(*cyl, *cyl) : Blank(*plane, *cyl));
    ASSERT_TRUE(
        c->Init(chain.data(), int(chain.size()), 0.0, 0.0, &chain.front(), 1, 0, &chain.back(), 1, 0));
    EXPECT_EQ(plane->images, same != 0 ? 0 : 1);
    EXPECT_EQ(cyl->images, 1);
    ASSERT_EQ(c->GetCurveTwo().GetCurve().IsA(), mt_Polyline);
    const auto& onCylinder = static_cast<const MbPolyline&>(c->GetCurveTwo().GetCurve());
    ASSERT_EQ(onCylinder.GetPointsCount(), 13);
    for (int k = 0; k <= 12; ++k) {
      MbCartPoint uv;
      onCylinder.GetPoint(k, uv);
      EXPECT_NEAR(uv.x, kPi * k / 12.0, 1e-12) << k; // the cylinder's closed form
      EXPECT_NEAR(uv.y, kLevel, 1e-12) << k;
    }
  }
}

// A meridian of the sphere from its north pole to its south pole, cut by the plane y = 0, completed
// from the space curve alone: the sphere's image is exact and ends on the pole lines, and the curve
// lies on both surfaces.
TEST(IntersectionCurveInit, APoleToPoleMeridianTakesTheSpheresExactImage) {
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbPlacement3D(), kRadius));
  Held<MbPlane> plane(new MbPlane(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 0, 1)));
  MbCircle3D full(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), kRadius);
  Held<MbCurve3D> meridian(full.Trimmed(0.0, kPi, 1));
  ASSERT_NE(meridian.p, nullptr);
  std::unique_ptr<Curve> c(Blank(*sphere, *plane));
  ASSERT_TRUE(c->Init(*meridian));
  const MbCurve2D& onSphere = c->GetCurveOne().GetCurve();
  const double halfPi = 0.5 * kPi;
  EXPECT_NEAR(std::fabs(UV(onSphere, onSphere.GetTMin()).y), halfPi, 1e-12);
  EXPECT_NEAR(std::fabs(UV(onSphere, onSphere.GetTMax()).y), halfPi, 1e-12);
  for (int k = 0; k <= 32; ++k) {
    double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * k / 32.0;
    MbCartPoint3D p;
    c->PointOn(t, p);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), kRadius, 1e-9) << t;
    EXPECT_NEAR(p.y, 0.0, 1e-9) << t;
    // The sphere's image itself is exact: its points are on the meridian.
    const double s = onSphere.GetTMin() + (onSphere.GetTMax() - onSphere.GetTMin()) * k / 32.0;
    const MbCartPoint3D q = Surf(*sphere, UV(onSphere, s));
    EXPECT_NEAR(q.y, 0.0, 1e-12) << s;
  }
}

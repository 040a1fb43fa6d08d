#include "vw3surf/surface/curve_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/nurbs_shapes.h"
#include "testkit/sampling.h"
#include "testkit/spline_surfaces.h"
#include "testkit/test_curve3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

constexpr double kPi = Math::PI;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A geometric object held by the test (its count raised), so that holders that take it over and
// give it back never delete it under the test.
template <class T>
struct Held {
  explicit Held(T* p) : item(p) { ++item->useCount; }
  ~Held() { item->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return item; }
  T& operator*() const { return *item; }
  T* item;
};

MbCartPoint3D SurfaceAt(const MbSurface& s, const MbCartPoint& uv) {
  MbCartPoint3D p;
  s._PointOn(uv.x, uv.y, p);
  return p;
}

// The vertices of an image: a polyline's points, a segment's ends.
std::vector<MbCartPoint> Vertices(const MbCurve2D& image) {
  std::vector<MbCartPoint> v;
  if (image.IsA() == mt_Polyline) {
    const auto& poly = static_cast<const MbPolyline&>(image);
    for (int i = 0; i < poly.GetPointsCount(); ++i) {
      MbCartPoint p;
      poly.GetPoint(i, p);
      v.push_back(p);
    }
  } else if (image.IsA() == mt_LineSegment) {
    const auto& seg = static_cast<const MbLineSegment&>(image);
    v.push_back(seg.GetPoint1());
    v.push_back(seg.GetPoint2());
  }
  return v;
}

std::vector<MbCartPoint> ListOf(const SArray<MbCartPoint>& a) {
  return std::vector<MbCartPoint>(a.begin(), a.end());
}

// How the image fits the curve. Each vertex's surface point S is matched with its nearest curve
// point C(t) (the curve's own projection). feet is the largest |S - C|. normal is the largest part
// of C - S along a unit surface tangent over what a true foot leaves there: none when the curve
// lies on the surface, and |C - S| |T . N| when it lies off it (the nearest curve point then sits
// that far along the curve from the point whose foot S is). step is the largest parameter gap
// between consecutive vertices, less that slack in parameter, over the walk's step bound: factor
// times the curve's own step for the sag (DeviationStep), at least Math3D::paramDeltaMin.
struct ImageFit {
  double feet = 0.0, normal = 0.0, step = 0.0;
  std::vector<double> params;
};

ImageFit FitOf(const MbSurface& s, const std::vector<MbCartPoint>& uv, const MbCurve3D& c, double sag,
               double factor) {
  ImageFit fit;
  std::vector<double> slacks;
  for (size_t i = 0; i < uv.size(); ++i) {
    const MbCartPoint3D q = SurfaceAt(s, uv[i]);
    double t = c.GetTMin();
    c.NearPointProjection(q, t, false);
    MbCartPoint3D p;
    MbVector3D T, su, sv, n, d1;
    c.PointOn(t, p);
    c.FirstDer(t, d1);
    c.Tangent(t, T);
    s._TangentU(uv[i].x, uv[i].y, su);
    s._TangentV(uv[i].x, uv[i].y, sv);
    s._Normal(uv[i].x, uv[i].y, n);
    const MbVector3D r = p - q;
    fit.feet = std::max(fit.feet, r.Length());
    const double allowed = r.Length() * std::fabs(T * n) + Math3D::metricPrecision;
    fit.normal = std::max({fit.normal, std::fabs(r * su) / allowed, std::fabs(r * sv) / allowed});
    const double slack = r.Length() * std::fabs(T * n) / d1.Length() + Math3D::paramRegion;
    if (i > 0) {
      const double before = fit.params.back();
      const double bound = std::max(factor * c.DeviationStep(before, sag), Math3D::paramDeltaMin);
      fit.step = std::max(fit.step, (t - before - slack - slacks.back()) / bound);
    }
    fit.params.push_back(t);
    slacks.push_back(slack);
  }
  return fit;
}

// The largest step of u between two vertices: a jump by a period inside the image shows here.
double LargestUStep(const std::vector<MbCartPoint>& uv) {
  double m = 0.0;
  for (size_t i = 1; i < uv.size(); ++i) m = std::max(m, std::fabs(uv[i].x - uv[i - 1].x));
  return m;
}

// Distance of q from the circle of radius r about the axis n through the origin.
double CircleDistance(const MbCartPoint3D& q, const MbVector3D& n, double r) {
  const MbVector3D w(q.x, q.y, q.z);
  const double h = w * n;
  const double radial = (w - n * h).Length();
  return std::hypot(h, radial - r);
}

// A cylinder of radius 2 and height 3 on the default placement: u the angle, v = z / 3.
MbCylinderSurface* Cylinder() { return new MbCylinderSurface(MbPlacement3D(), 2.0, 3.0); }

// The circle (2 cos t, 2 sin t, z) over [t1, t2].
TestHelix3D* CircleAt(double z, double t1, double t2) {
  auto* c = new TestHelix3D(2.0, 0.0, t1, t2);
  c->Move(MbVector3D(0.0, 0.0, z));
  return c;
}

} // namespace

// ---- exact paths and straight images ----------------------------------------------------------

TEST(CurveProjectionOnSurface, ACurveOnAPlaneIsMappedExactly) {
  // A plane through (0, 0, 1) whose axes are not unit: the map must use the plane's own
  // coordinates, so that the image evaluated on the plane is the curve.
  MbPlacement3D place;
  place.InitXY(MbCartPoint3D(0, 0, 1), MbVector3D(2, 0, 0), MbVector3D(0.5, 1.5, 0), false);
  MbPlane plane(place);
  const MbLineSegment3D segment(MbCartPoint3D(1, 2, 1), MbCartPoint3D(-3, 0.5, 1));
  std::unique_ptr<MbCurve2D> image(CurveProjection(plane, segment, 0.25, 0.75, Math3D::deviateSag, nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->IsA(), mt_LineSegment);
  for (int k = 0; k <= 10; ++k) {
    // The segment's piece runs over [0, 1] from the curve's point at 0.25 to the one at 0.75.
    double tau = image->GetTMin() + (image->GetTMax() - image->GetTMin()) * k / 10.0, t = 0.25 + 0.05 * k;
    MbCartPoint uv;
    image->PointOn(tau, uv);
    MbCartPoint3D c;
    segment.PointOn(t, c);
    EXPECT_LE(SurfaceAt(plane, uv).DistanceToPoint(c), Math3D::metricRegion) << k;
  }

  // An arc lying in the plane z = 0 keeps its kind: an exact 2D curve, not a polyline.
  MbPlane ground;
  const MbArc3D arc(MbPlacement3D(MbCartPoint3D(1, 1, 0)), 2.0, 1.5 * kPi);
  std::unique_ptr<MbCurve2D> arcImage(
      CurveProjection(ground, arc, arc.GetTMin() + 0.2, arc.GetTMax() - 0.3, Math3D::deviateSag, nullptr));
  ASSERT_NE(arcImage, nullptr);
  EXPECT_NE(arcImage->IsA(), mt_Polyline);
  EXPECT_NE(arcImage->IsA(), mt_LineSegment);
  for (int k = 0; k <= 20; ++k) {
    double tau = arcImage->GetTMin() + (arcImage->GetTMax() - arcImage->GetTMin()) * k / 20.0;
    MbCartPoint uv;
    arcImage->PointOn(tau, uv);
    const MbCartPoint3D q = SurfaceAt(ground, uv);
    EXPECT_NEAR(std::hypot(q.x - 1.0, q.y - 1.0), 2.0, Math3D::metricRegion) << k;
  }
  // Its ends are the curve's points at t1 and t2.
  for (const auto& [tau, t] : {std::pair<double, double>{arcImage->GetTMin(), arc.GetTMin() + 0.2},
                               {arcImage->GetTMax(), arc.GetTMax() - 0.3}}) {
    double a = tau, b = t;
    MbCartPoint uv;
    arcImage->PointOn(a, uv);
    MbCartPoint3D c;
    arc.PointOn(b, c);
    EXPECT_LE(SurfaceAt(ground, uv).DistanceToPoint(c), Math3D::metricRegion) << t;
  }
}

TEST(CurveProjectionOnSurface, ACurveWhoseMapRunsOverOtherParametersIsCutWhereItsPointsAre) {
  // A circle on a cylinder (its u line at v = 0.5, the surface curve over [0, 1]) maps onto the
  // plane z = 0.5 as an arc over its angle: the whole curve gives the whole circle, a part the
  // arc between its points.
  Held<MbCylinderSurface> cyl(new MbCylinderSurface(MbPlacement3D(MbCartPoint3D(0, 0, 0)), 2.0, 1.0));
  const MbLineSegment line(MbCartPoint(0.0, 0.5), MbCartPoint(2.0 * kPi, 0.5));
  const MbSurfaceCurve circle(*cyl, line, false);
  MbPlane plane(MbPlacement3D(MbCartPoint3D(0, 0, 0.5)));
  for (const auto& [t1, t2] : {std::pair<double, double>{circle.GetTMin(), circle.GetTMax()},
                               {circle.GetTMin() + 0.1 * (circle.GetTMax() - circle.GetTMin()),
                                circle.GetTMin() + 0.6 * (circle.GetTMax() - circle.GetTMin())}}) {
    std::unique_ptr<MbCurve2D> image(CurveProjection(plane, circle, t1, t2, Math3D::deviateSag, nullptr));
    ASSERT_NE(image, nullptr);
    for (const auto& [tau, t] : {std::pair<double, double>{image->GetTMin(), t1}, {image->GetTMax(), t2}}) {
      double a = tau, b = t;
      MbCartPoint uv;
      image->PointOn(a, uv);
      MbCartPoint3D c;
      circle.PointOn(b, c);
      EXPECT_LE(SurfaceAt(plane, uv).DistanceToPoint(c), Math3D::metricRegion) << t;
    }
    // Its length is the circle's share between the two points.
    const double share = (t2 - t1) / (circle.GetTMax() - circle.GetTMin());
    EXPECT_NEAR(image->GetMetricLength(), share * 4.0 * kPi, 1e-6) << t1 << " " << t2;
  }
}

TEST(CurveProjectionOnSurface, ASegmentAlongACylinderBecomesALineSegment) {
  Held<MbCylinderSurface> cyl(Cylinder());
  const double a = 1.2;
  const MbLineSegment3D segment(MbCartPoint3D(2 * std::cos(a), 2 * std::sin(a), 0.3),
                                MbCartPoint3D(2 * std::cos(a), 2 * std::sin(a), 2.7));
  std::unique_ptr<MbCurve2D> image(CurveProjection(*cyl, segment, 0.0, 1.0, Math3D::deviateSag, nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->IsA(), mt_LineSegment);
  const std::vector<MbCartPoint> ends = Vertices(*image);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].x, a, Math3D::paramPrecision);
  EXPECT_NEAR(ends[0].y, 0.1, Math3D::paramPrecision);
  EXPECT_NEAR(ends[1].x, a, Math3D::paramPrecision);
  EXPECT_NEAR(ends[1].y, 0.9, Math3D::paramPrecision);
}

TEST(CurveProjectionOnSurface, AHelixOnACylinderUnwindsIntoOneStraightSegment) {
  // (2 cos t, 2 sin t, 0.1 t) over two turns: u = t, v = 0.1 t / 3 in the unwound parameter plane.
  Held<MbCylinderSurface> cyl(Cylinder());
  const TestHelix3D helix(2.0, 0.1, 1.0, 13.0);
  for (double sag : {Math3D::deviateSag, 0.01}) {
    std::unique_ptr<MbCurve2D> image(CurveProjection(*cyl, helix, 1.0, 13.0, sag, nullptr));
    ASSERT_NE(image, nullptr) << sag;
    EXPECT_EQ(image->IsA(), mt_LineSegment) << sag;
    const std::vector<MbCartPoint> ends = Vertices(*image);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0].x, 1.0, Math3D::paramPrecision);
    EXPECT_NEAR(ends[0].y, 0.1 / 3.0, Math3D::paramPrecision);
    EXPECT_NEAR(ends[1].x, 13.0, Math3D::paramPrecision);
    EXPECT_NEAR(ends[1].y, 1.3 / 3.0, Math3D::paramPrecision);
  }
}

// ---- seams ------------------------------------------------------------------------------------

TEST(CurveProjectionOnSurface, ACircleAcrossTheSeamKeepsIncreasingPastUmax) {
  Held<MbCylinderSurface> cyl(Cylinder());
  std::unique_ptr<TestHelix3D> circle(CircleAt(1.5, 5.0, 7.5));
  std::unique_ptr<MbCurve2D> image(CurveProjection(*cyl, *circle, 5.0, 7.5, Math3D::deviateSag, nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->IsA(), mt_LineSegment);
  const std::vector<MbCartPoint> ends = Vertices(*image);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].x, 5.0, Math3D::paramPrecision);
  EXPECT_NEAR(ends[1].x, 7.5, Math3D::paramPrecision); // past umax = 2 pi, one period on
  EXPECT_NEAR(ends[0].y, 0.5, Math3D::paramPrecision);

  // Started beyond the range, the same circle comes back shifted into it.
  std::unique_ptr<TestHelix3D> later(CircleAt(1.5, 5.0 + 2 * Math::PI2, 7.5 + 2 * Math::PI2));
  std::unique_ptr<MbCurve2D> shifted(
      CurveProjection(*cyl, *later, later->GetTMin(), later->GetTMax(), Math3D::deviateSag, nullptr));
  ASSERT_NE(shifted, nullptr);
  const std::vector<MbCartPoint> e2 = Vertices(*shifted);
  ASSERT_EQ(e2.size(), 2u);
  EXPECT_NEAR(e2[0].x, 5.0, Math3D::paramPrecision);
  EXPECT_NEAR(e2[1].x, 7.5, Math3D::paramPrecision);

  // Run the other way from u = 0: the image starts on the upper seam and runs down from 2 pi.
  std::unique_ptr<TestHelix3D> back(CircleAt(1.5, -1.0, 0.0));
  back->Inverse();
  std::unique_ptr<MbCurve2D> down(CurveProjection(*cyl, *back, -1.0, 0.0, Math3D::deviateSag, nullptr));
  ASSERT_NE(down, nullptr);
  const std::vector<MbCartPoint> e3 = Vertices(*down);
  ASSERT_EQ(e3.size(), 2u);
  EXPECT_DOUBLE_EQ(e3[0].x, Math::PI2);
  EXPECT_NEAR(e3[1].x, Math::PI2 - 1.0, Math3D::paramPrecision);
}

TEST(CurveProjectionOnSurface, GreatCirclesOnASphereStayContinuousAcrossTheSeam) {
  // Seeded tilted great circles of the sphere of radius 3: the u image winds once round, never
  // jumps by a period, starts in the range and lies on the circle within the sag.
  Held<MbSphereSurface> sphere(new MbSphereSurface(MbPlacement3D(), 3.0));
  const std::vector<double> r = SplitMixUnits(40, 54);
  for (int k = 0; k < 10; ++k) {
    const double tilt = (30.0 + 50.0 * r[4 * k]) * kPi / 180.0, phase = Math::PI2 * r[4 * k + 1];
    const double start = Math::PI2 * r[4 * k + 2];
    TestHelix3D circle(3.0, 0.0, start, start + Math::PI2);
    circle.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), tilt);
    circle.Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), phase);
    const MbVector3D n(std::sin(phase) * std::sin(tilt), -std::cos(phase) * std::sin(tilt), std::cos(tilt));
    for (double sag : {Math3D::deviateSag, 0.02}) {
      SArray<MbCartPoint> pts;
      ASSERT_TRUE(CurveProjectionPoints(*sphere, circle, nullptr, start, start + Math::PI2, sag, pts)) << k;
      const std::vector<MbCartPoint> uv = ListOf(pts);
      ASSERT_GT(uv.size(), 10u);
      EXPECT_GE(uv.front().x, 0.0) << k;
      EXPECT_LE(uv.front().x, Math::PI2) << k;
      EXPECT_LT(LargestUStep(uv), kPi / 2) << k;
      EXPECT_NEAR(std::fabs(uv.back().x - uv.front().x), Math::PI2, Math3D::paramPrecision) << k;
      const ImageFit fit = FitOf(*sphere, uv, circle, sag, 1.0);
      EXPECT_LE(fit.feet, Math3D::metricPrecision) << k;
      EXPECT_LE(fit.normal, 1.0) << k;
      EXPECT_LE(fit.step, 1.0) << k;
      for (const MbCartPoint& p : uv)
        EXPECT_LE(CircleDistance(SurfaceAt(*sphere, p), n, 3.0), Math3D::metricPrecision);
    }
  }
}

// ---- a free-form curve on a spline surface ---------------------------------------------------------

namespace {

// A cubic NURBS curve of n poles through n points of the spline fixture along the parameter path
// u = 0.1 + 0.8 s, v = 0.5 + 0.3 sin(2 pi s).
MbNurbs3D* CurveOnFixture(const MbSurface& s, int n) {
  SArray<MbCartPoint3D> pts;
  for (int i = 0; i < n; ++i) {
    const double a = double(i) / (n - 1);
    pts.Add(SurfaceAt(s, MbCartPoint(0.1 + 0.8 * a, 0.5 + 0.3 * std::sin(Math::PI2 * a))));
  }
  auto* c = new MbNurbs3D(4, pts, false);
  c->ThroughPoints();
  return c;
}

} // namespace

// The distance of p from the surface by a 60 x 60 lattice and four zooms around the best node.
double DenseDistance(const MbSurface& s, const MbCartPoint3D& p) {
  const double umin = s.GetUMin(), umax = s.GetUMax(), vmin = s.GetVMin(), vmax = s.GetVMax();
  const int n = 60;
  double bu = umin, bv = vmin, best = 1e300;
  auto probe = [&](double u, double v) {
    u = std::clamp(u, umin, umax);
    v = std::clamp(v, vmin, vmax);
    const double d = SurfaceAt(s, MbCartPoint(u, v)).DistanceToPoint(p);
    if (d < best) {
      best = d;
      bu = u;
      bv = v;
    }
  };
  double du = (umax - umin) / n, dv = (vmax - vmin) / n;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) probe(umin + i * du, vmin + j * dv);
  for (int zoom = 0; zoom < 4; ++zoom) {
    const double cu = bu, cv = bv;
    for (int i = -n / 2; i <= n / 2; ++i)
      for (int j = -n / 2; j <= n / 2; ++j) probe(cu + i * du / (n / 4), cv + j * dv / (n / 4));
    du /= n / 4;
    dv /= n / 4;
  }
  return best;
}

TEST(CurveProjectionOnSurface, ANurbsCurveOnTheSplineFixtureLiesOnItsImage) {
  Held<MbSplineSurface> fixture(testkit::BenchSplineSurface(false));
  std::unique_ptr<MbNurbs3D> curve(CurveOnFixture(*fixture, 100));
  for (double sag : {0.01, 0.001}) {
    std::unique_ptr<MbCurve2D> image(
        CurveProjection(*fixture, *curve, curve->GetTMin(), curve->GetTMax(), sag, nullptr));
    ASSERT_NE(image, nullptr) << sag;
    EXPECT_EQ(image->IsA(), mt_Polyline) << sag;
    const std::vector<MbCartPoint> uv = Vertices(*image);
    ASSERT_GT(uv.size(), 20u);
    // The image runs along the path the curve was made from.
    EXPECT_NEAR(uv.front().x, 0.1, Math3D::paramAccuracy);
    EXPECT_NEAR(uv.front().y, 0.5, Math3D::paramAccuracy);
    EXPECT_NEAR(uv.back().x, 0.9, Math3D::paramAccuracy);
    EXPECT_NEAR(uv.back().y, 0.5, Math3D::paramAccuracy);
    // The curve lies near, not on, the surface: every vertex is a foot (nothing of C - S along
    // the surface), and the foot is as near as the dense search finds for that curve point.
    // The surface tangents need not be orthogonal: a step may run up to sqrt 2 curve steps.
    const ImageFit fit = FitOf(*fixture, uv, *curve, sag, std::sqrt(2.0));
    EXPECT_LE(fit.normal, 1.0) << sag;
    EXPECT_LE(fit.step, 1.0) << sag;
    for (size_t i = 0; i < uv.size(); i += uv.size() / 15) {
      MbCartPoint3D c;
      double t = fit.params[i];
      curve->PointOn(t, c);
      EXPECT_LE(SurfaceAt(*fixture, uv[i]).DistanceToPoint(c),
                DenseDistance(*fixture, c) + Math3D::metricPrecision)
          << sag << " vertex " << i;
    }
    // The parameters of the vertices run along the curve.
    for (size_t i = 1; i < fit.params.size(); ++i) EXPECT_GT(fit.params[i], fit.params[i - 1]) << i;
  }
}

// ---- directions -----------------------------------------------------------------------------------

TEST(CurveProjectionOnSurface, AlongADirectionTheImageIsSampledAndTheDirectionNormalised) {
  // The line (t, 0, 1) meets the plane z = 0 along (1, 0, -2) at (t + 0.5, 0): sampled, though a
  // plane, because a direction is given.
  MbPlane ground;
  const TestStraight3D line(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), 0.0, 1.0);
  MbVector3D d(1, 0, -2);
  std::unique_ptr<MbCurve2D> image(CurveProjection(ground, line, 0.0, 1.0, Math3D::deviateSag, &d));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->IsA(), mt_LineSegment);
  const std::vector<MbCartPoint> ends = Vertices(*image);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].x, 0.5, Math3D::paramPrecision);
  EXPECT_NEAR(ends[1].x, 1.5, Math3D::paramPrecision);
  EXPECT_NEAR(ends[0].y, 0.0, Math3D::paramPrecision);
  EXPECT_NEAR(d.Length(), 1.0, Math3D::paramEpsilon);
  EXPECT_NEAR(d.x * std::sqrt(5.0), 1.0, Math3D::paramEpsilon);

  // A line parallel to a cylinder's axis, projected across it along -x: each point meets the
  // cylinder where y = 0.5 on its near side, at its own height.
  Held<MbCylinderSurface> cyl(Cylinder());
  const TestStraight3D across(MbCartPoint3D(5, 0.5, 0.6), MbVector3D(0, 0, 1), 0.0, 1.8);
  MbVector3D x(-3, 0, 0);
  std::unique_ptr<MbCurve2D> onCyl(CurveProjection(*cyl, across, 0.0, 1.8, Math3D::deviateSag, &x));
  ASSERT_NE(onCyl, nullptr);
  const std::vector<MbCartPoint> e2 = Vertices(*onCyl);
  ASSERT_EQ(e2.size(), 2u);
  const double u = std::asin(0.5 / 2.0);
  EXPECT_NEAR(e2[0].x, u, Math3D::paramPrecision);
  EXPECT_NEAR(e2[0].y, 0.2, Math3D::paramPrecision);
  EXPECT_NEAR(e2[1].y, 0.8, Math3D::paramPrecision);
  EXPECT_NEAR(x.Length(), 1.0, Math3D::paramEpsilon);
}

TEST(CurveProjectionOnSurface, NoFirstFootNoImage) {
  // A direction parallel to the plane meets it nowhere.
  MbPlane ground;
  const TestStraight3D line(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), 0.0, 1.0);
  MbVector3D d(0, 1, 0);
  EXPECT_EQ(CurveProjection(ground, line, 0.0, 1.0, Math3D::deviateSag, &d), nullptr);
  // A range too short for a second foot, and ranges that are not finite.
  Held<MbCylinderSurface> cyl(Cylinder());
  std::unique_ptr<TestHelix3D> circle(CircleAt(1.5, 0.0, 1.0));
  SArray<MbCartPoint> pts = testkit::Points({{1.0, 1.0}});
  for (const auto& [t1, t2] : {std::pair<double, double>{0.5, 0.5},
                               {0.5, 0.5 + 0.5 * Math3D::paramRegion},
                               {0.7, 0.2},
                               {kNaN, 1.0},
                               {0.0, kInf}}) {
    EXPECT_EQ(CurveProjection(*cyl, *circle, t1, t2, Math3D::deviateSag, nullptr), nullptr)
        << t1 << " " << t2;
    EXPECT_FALSE(CurveProjectionPoints(*cyl, *circle, nullptr, t1, t2, Math3D::deviateSag, pts));
    EXPECT_EQ(pts.Count(), 0u);
  }
}

// ---- walks that end early -------------------------------------------------------------------------

namespace {

// The cylinder whose Newton refinement fails for points above the height `top`.
class CappedCylinder : public MbCylinderSurface {
public:
  explicit CappedCylinder(double top) : MbCylinderSurface(MbPlacement3D(), 2.0, 3.0), top_(top) {}
  int PointProjectionNewton(const MbCartPoint3D& p, int iterations, double& u, double& v,
                            bool ext) const override {
    if (p.z > top_) return -1;
    return MbCylinderSurface::PointProjectionNewton(p, iterations, u, v, ext);
  }

private:
  double top_;
};

// The line (t, 0, 1) over [0, 1] whose curve step is 0.1 up to t = 0.55 and `bad` after it.
class SpoilingLine : public TestStraight3D {
public:
  explicit SpoilingLine(double bad)
      : TestStraight3D(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), 0.0, 1.0), bad_(bad) {}
  double DeviationStep(double t, double) const override { return t > 0.55 ? bad_ : 0.1; }
  MbCurve3D* Duplicate() const override { return new SpoilingLine(*this); }

private:
  double bad_;
};

} // namespace

TEST(CurveProjectionOnSurface, ACurveThatStopsProjectingGivesTheImageOfItsFirstPart) {
  Held<CappedCylinder> cyl(new CappedCylinder(1.5));
  const MbLineSegment3D segment(MbCartPoint3D(2, 0, 0.3), MbCartPoint3D(2, 0, 2.7));
  std::unique_ptr<MbCurve2D> image(CurveProjection(*cyl, segment, 0.0, 1.0, Math3D::deviateSag, nullptr));
  ASSERT_NE(image, nullptr);
  const std::vector<MbCartPoint> ends = Vertices(*image);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].y, 0.1, Math3D::paramPrecision);
  EXPECT_GT(ends[1].y, 0.1 + Math3D::paramPrecision); // more than the first foot
  EXPECT_LE(ends[1].y, 0.5 + Math3D::paramPrecision); // nothing above the failing height
}

TEST(CurveProjectionOnSurface, ACurveStepThatIsNotFiniteAndPositiveEndsTheWalkThere) {
  MbPlane ground;
  for (double bad : {kNaN, kInf, -kInf, 0.0, -0.1}) {
    const SpoilingLine line(bad);
    MbVector3D d(0, 0, -1);
    SArray<MbCartPoint> pts;
    ASSERT_TRUE(CurveProjectionPoints(ground, line, &d, 0.0, 1.0, Math3D::deviateSag, pts)) << bad;
    // Straight: reduced to the ends; the last foot is the one at t = 0.6, where the step went bad,
    // and no foot was made at t = 1.
    ASSERT_EQ(pts.Count(), 2u) << bad;
    EXPECT_NEAR(pts[0].x, 0.0, Math3D::paramPrecision);
    EXPECT_NEAR(pts[1].x, 0.6, Math3D::paramPrecision) << bad;
  }
  // A step that goes bad at once leaves one foot: no image.
  const BadStepStraight3D never(kNaN);
  MbVector3D d(0, 0, -1);
  EXPECT_EQ(CurveProjection(ground, never, 0.0, 1.0, Math3D::deviateSag, &d), nullptr);
}

// ---- pieces on the surface --------------------------------------------------------------------------

namespace {

// A cylinder that reports no piece of any parameter curve inside its domain.
class NoPieceCylinder : public MbCylinderSurface {
public:
  NoPieceCylinder() : MbCylinderSurface(MbPlacement3D(), 2.0, 3.0) {}
  int CurveClassification(MbCurve2D&, SArray<double>& params, SArray<MbVector>&) const override {
    return static_cast<int>(params.Count());
  }
};

} // namespace

TEST(ProjectCurveOnSurface, CutsTheImageAtTheSeamAndShiftsEachPieceIntoTheDomain) {
  Held<MbCylinderSurface> cyl(Cylinder());
  std::unique_ptr<TestHelix3D> circle(CircleAt(1.5, 5.0, 7.5));
  PArray<MbSurfaceCurve> result;
  ProjectCurveOnSurface(*cyl, *circle, Math3D::deviateSag, result, nullptr);
  ASSERT_EQ(result.Count(), 2u);
  for (unsigned i = 0; i < result.Count(); ++i) {
    const MbSurfaceCurve& piece = *result[i];
    EXPECT_EQ(&piece.GetSurface(), cyl.item);
    const MbCurve2D& c2 = piece.GetCurve();
    for (int k = 0; k <= 10; ++k) {
      double t = c2.GetTMin() + (c2.GetTMax() - c2.GetTMin()) * k / 10.0;
      MbCartPoint uv;
      c2.PointOn(t, uv);
      EXPECT_GE(uv.x, -Math3D::paramRegion) << i;
      EXPECT_LE(uv.x, Math::PI2 + Math3D::paramRegion) << i;
      double s = piece.GetTMin() + (piece.GetTMax() - piece.GetTMin()) * k / 10.0;
      MbCartPoint3D q;
      piece.PointOn(s, q);
      EXPECT_LE(CircleDistance(q - MbVector3D(0, 0, 1.5), MbVector3D(0, 0, 1), 2.0), Math3D::metricRegion)
          << i;
    }
  }
  // The first piece runs from u = 5 to the seam, the second from the seam to 7.5 - 2 pi.
  MbCartPoint a, b;
  double t = result[0]->GetCurve().GetTMin();
  result[0]->GetCurve().PointOn(t, a);
  t = result[1]->GetCurve().GetTMax();
  result[1]->GetCurve().PointOn(t, b);
  EXPECT_NEAR(a.x, 5.0, Math3D::paramPrecision);
  EXPECT_NEAR(b.x, 7.5 - Math::PI2, Math3D::paramPrecision);
}

TEST(ProjectCurveOnSurface, AppendsNothingWithoutAnImageOrAPiece) {
  PArray<MbSurfaceCurve> result;
  // No image: a direction parallel to the plane.
  MbPlane ground;
  const TestStraight3D line(MbCartPoint3D(0, 0, 1), MbVector3D(1, 0, 0), 0.0, 1.0);
  MbVector3D d(0, 1, 0);
  ProjectCurveOnSurface(ground, line, Math3D::deviateSag, result, &d);
  EXPECT_EQ(result.Count(), 0u);
  // An image of which the surface keeps no piece.
  Held<NoPieceCylinder> cyl(new NoPieceCylinder());
  std::unique_ptr<TestHelix3D> circle(CircleAt(1.5, 5.0, 7.5));
  ProjectCurveOnSurface(*cyl, *circle, Math3D::deviateSag, result, nullptr);
  EXPECT_EQ(result.Count(), 0u);
}

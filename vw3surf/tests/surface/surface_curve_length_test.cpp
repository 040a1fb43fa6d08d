// The surface curve's length against Gauss integration of the chain rule's speed split at every
// knot of the 2D curve and every crossing of the 2D curve with a knot line (or a seam) of the
// surface, the crossings found by dense sign scans and bisection: across the creases of a spline
// surface, on smooth splines and on the cylinder, the cone and the sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/tests/surface/spline_surface_cases.h"

namespace {

constexpr double kTurn = 6.283185307179586;

// |S_u u' + S_v v'| from the surface and the 2D curve themselves.
double Speed(const MbSurface& s, const MbCurve2D& c, double t) {
  MbCartPoint q;
  MbVector d;
  c._PointOn(t, q);
  c._FirstDer(t, d);
  MbVector3D su, sv;
  s._DeriveU(q.x, q.y, su);
  s._DeriveV(q.x, q.y, sv);
  return (su * d.x + sv * d.y).Length();
}

// Composite 5-point Gauss-Legendre over n equal pieces of [a, b].
double Gauss(const std::function<double(double)>& f, double a, double b, int n = 64) {
  const double r = std::sqrt(10.0 / 7.0);
  const double x[] = {0.0, std::sqrt(5.0 - 2.0 * r) / 3.0, std::sqrt(5.0 + 2.0 * r) / 3.0};
  const double w[] = {128.0 / 225.0, (322.0 + 13.0 * std::sqrt(70.0)) / 900.0,
                      (322.0 - 13.0 * std::sqrt(70.0)) / 900.0};
  double sum = 0.0;
  const double h = (b - a) / n;
  for (int i = 0; i < n; ++i) {
    const double m = a + (i + 0.5) * h, k = 0.5 * h;
    sum += w[0] * f(m);
    for (int j = 1; j < 3; ++j) sum += w[j] * (f(m - k * x[j]) + f(m + k * x[j]));
  }
  return 0.5 * h * sum;
}

// The parameters in (a, b) where coordinate `axis` (0 u, 1 v) of the 2D curve crosses value.
void Crossings(const MbCurve2D& c, int axis, double value, double a, double b, std::vector<double>& at) {
  auto f = [&](double t) {
    MbCartPoint q;
    c._PointOn(t, q);
    return (axis == 0 ? q.x : q.y) - value;
  };
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    double x0 = a + (b - a) * i / n, x1 = a + (b - a) * (i + 1) / n;
    if ((f(x0) < 0) == (f(x1) < 0)) continue;
    for (int it = 0; it < 80; ++it) {
      const double xm = 0.5 * (x0 + x1);
      ((f(xm) < 0) == (f(x0) < 0) ? x0 : x1) = xm;
    }
    at.push_back(0.5 * (x0 + x1));
  }
}

// The length of the curve over [a, b] split at the 2D knots and the crossings with the lines.
double Reference(const MbSurface& s, const MbNurbs& c, double a, double b, const std::vector<double>& uLines,
                 const std::vector<double>& vLines) {
  std::vector<double> cuts{a, b};
  for (double k : c.knots)
    if (k > a && k < b) cuts.push_back(k);
  for (double x : uLines) Crossings(c, 0, x, a, b, cuts);
  for (double y : vLines) Crossings(c, 1, y, a, b, cuts);
  std::sort(cuts.begin(), cuts.end());
  double sum = 0.0;
  for (size_t i = 0; i + 1 < cuts.size(); ++i)
    if (cuts[i + 1] > cuts[i]) sum += Gauss([&](double t) { return Speed(s, c, t); }, cuts[i], cuts[i + 1]);
  return sum;
}

// The distinct inner knots of a spline direction.
std::vector<double> InnerKnots(const SArray<double>& knots, double lo, double hi) {
  std::vector<double> out;
  for (double k : knots)
    if (k > lo && k < hi && (out.empty() || k != out.back())) out.push_back(k);
  return out;
}

MbNurbs* Curve2D(int order, const std::vector<MbCartPoint>& pts, const std::vector<double>& w) {
  SArray<MbCartPoint> p;
  SArray<double> ws;
  for (const MbCartPoint& q : pts) p.Add(q);
  for (double x : w) ws.Add(x);
  return new MbNurbs(order, p, ws, false);
}

struct Case {
  std::string name;
  std::function<MbSurface*()> surface;
  std::function<MbNurbs*()> curve;
  bool seams; // the lines are the seams u = k 2 pi (and none in v); else the spline's knots
};

std::vector<Case> Cases() {
  const MbPlacement3D place(MbCartPoint3D(0.5, -1, 2), MbVector3D(0.2, 0.1, 1), MbVector3D(1, 0, -0.2),
                            false);
  auto around = [] {
    return Curve2D(4, {{0.3, 0.1}, {2.5, 0.9}, {4.0, 0.2}, {6.0, 0.8}, {7.5, 0.3}, {9.0, 0.6}},
                   {1.0, 1.3, 0.8, 1.1, 0.9, 1.0});
  };
  return {
      {"crease", [] { return spline_cases::CreaseLengthSurface(); },
       [] {
         return Curve2D(3,
                        {{8.2029710489363765, -1.3615338553092429},
                         {6.9967072300636666, -0.10902414972794851},
                         {2.8693742049610735, 1.0068712821273702},
                         {2.8582762386548199, -0.94027362878715914},
                         {7.6996179029228244, 0.022484458587372247}},
                        {0.83293884621093706, 1.2604515876072351, 1.9042081511284783, 1.0740797654772327,
                         1.4898042022189353});
       },
       false},
      {"smooth bicubic", [] { return testkit::BenchSplineSurface(false); },
       [] {
         return Curve2D(4, {{0.05, 0.1}, {0.3, 0.9}, {0.6, 0.05}, {0.8, 0.7}, {0.95, 0.4}},
                        {1, 1.4, 0.7, 1.2, 1});
       },
       false},
      {"rational bicubic", [] { return testkit::BenchSplineSurface(true); },
       [] {
         return Curve2D(3, {{0.9, 0.05}, {0.1, 0.2}, {0.5, 0.95}, {0.02, 0.6}}, {1, 0.6, 1.5, 1});
       },
       false},
      {"cylinder", [place] { return new MbCylinderSurface(place, 2.0, 3.0); }, around, true},
      {"cone", [place] { return new MbConeSurface(place, 2.0, 0.3, 3.0); }, around, true},
      {"sphere", [place] { return new MbSphereSurface(place, 2.0); },
       [] {
         return Curve2D(4, {{0.3, -1.2}, {2.5, 0.9}, {4.0, -0.2}, {6.0, 1.1}, {7.5, 0.3}, {9.0, -0.6}},
                        {1.0, 1.3, 0.8, 1.1, 0.9, 1.0});
       },
       true},
  };
}

TEST(SurfaceCurveLength, SplitAtEveryKnotAndCrossing) {
  for (const Case& k : Cases()) {
    SCOPED_TRACE(k.name);
    MbSurface* s = k.surface();
    ++s->useCount;
    MbNurbs* c = k.curve();
    MbSurfaceCurve sc(*s, *c, false);
    delete c;
    const MbCurve2D& uv = sc.GetCurve();
    const MbNurbs& c2 = static_cast<const MbNurbs&>(uv);
    std::vector<double> uLines, vLines;
    if (k.seams) {
      for (int j = -2; j <= 3; ++j) uLines.push_back(j * kTurn);
    } else {
      const MbSplineSurface& sp = static_cast<const MbSplineSurface&>(*s);
      uLines = InnerKnots(sp.GetUKnots(), s->GetUMin(), s->GetUMax());
      vLines = InnerKnots(sp.GetVKnots(), s->GetVMin(), s->GetVMax());
    }
    const double a = sc.GetTMin(), b = sc.GetTMax();
    const double whole = Reference(*s, c2, a, b, uLines, vLines);
    ASSERT_GT(whole, 0.0);
    // The whole curve, its length in either order, and pieces that start and end anywhere.
    EXPECT_NEAR(sc.CalculateLength(a, b), whole, 1e-9 * whole);
    EXPECT_NEAR(sc.CalculateLength(b, a), whole, 1e-9 * whole);
    EXPECT_NEAR(sc.GetMetricLength(), whole, 1e-9 * whole);
    const double cuts[] = {a, a + 0.13 * (b - a), a + 0.5 * (b - a), a + 0.71 * (b - a), b};
    double sum = 0.0;
    for (size_t i = 0; i + 1 < 5; ++i) {
      const double piece = Reference(*s, c2, cuts[i], cuts[i + 1], uLines, vLines);
      EXPECT_NEAR(sc.CalculateLength(cuts[i], cuts[i + 1]), piece, 1e-9 * whole) << i;
      sum += piece;
    }
    EXPECT_NEAR(sum, whole, 1e-11 * whole);
    s->Release();
  }
}

TEST(SurfaceCurveLength, CreaseCaseHasTheReviewersLength) {
  // Across the creases along the inner v knots the speed jumps: a walk that steps over them was
  // 10% short (14.619 for 16.2356).
  MbSurface* s = spline_cases::CreaseLengthSurface();
  ++s->useCount;
  MbNurbs* c = Cases()[0].curve();
  MbSurfaceCurve sc(*s, *c, true);
  EXPECT_NEAR(sc.GetMetricLength(), 16.2356, 1e-4);
  s->Release();
}

// A cylinder whose deviation steps are far below any walk's reach, counting the steps around its
// axis asked of it: one per interval of a surface curve's walk.
class CollapsedStepCylinder : public MbCylinderSurface {
public:
  using MbCylinderSurface::MbCylinderSurface;
  double DeviationStepU(double, double, double) const override {
    ++steps;
    return 1e-7;
  }
  double DeviationStepV(double, double, double) const override { return 1e-7; }
  mutable int steps = 0;
};

TEST(SurfaceCurveLength, PiecesBetweenSeamsShareOneWalkCap) {
  // A helix of eight turns: the seam cuts it into eight pieces, each of which the collapsed step
  // alone would walk to the whole cap of a walk.
  MbSurface* s = new CollapsedStepCylinder(MbPlacement3D(), 2.0, 3.0);
  ++s->useCount;
  const MbLineSegment line(MbCartPoint(0.0, 0.0), MbCartPoint(8.0 * kTurn, 1.0));
  MbSurfaceCurve sc(*s, line, false);
  const int before = static_cast<const CollapsedStepCylinder&>(*s).steps;
  const double length = sc.CalculateLength(sc.GetTMin(), sc.GetTMax());
  const int steps = static_cast<const CollapsedStepCylinder&>(*s).steps - before;
  EXPECT_LE(steps, detail::kMaxWalkIntervals + 8);
  EXPECT_GT(steps, 8);
  // The speed is constant along a helix, so a piece left one interval still has its length.
  const double helix = std::hypot(2.0 * 8.0 * kTurn, 3.0);
  EXPECT_NEAR(length, helix, 1e-12 * helix);
  s->Release();
}

} // namespace

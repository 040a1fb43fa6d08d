// Lengths of every 2D kind against closed forms and fine references computed here: the lengths
// of the library are its own and accurate to Math::FineEps relative.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/sampling.h"

namespace {

using testkit::Points;
using testkit::Values;

// ∫ f over [a, b] by the 7-point Gauss–Legendre rule on `pieces` equal pieces, in long double.
long double FineIntegral(const std::function<long double(long double)>& f, long double a, long double b,
                         int pieces) {
  static const long double x[7] = {
      -0.949107912342758524526189684047851L, -0.741531185599394439863864773280788L,
      -0.405845151377397166906606412076961L, 0.0L,
      0.405845151377397166906606412076961L,  0.741531185599394439863864773280788L,
      0.949107912342758524526189684047851L};
  static const long double w[7] = {0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
                                   0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L,
                                   0.381830050505118944950369775488975L, 0.279705391489276667901467771423780L,
                                   0.129484966168869693270611432679082L};
  long double sum = 0.0L, h = (b - a) / pieces;
  for (int k = 0; k < pieces; ++k) {
    long double m = a + (k + 0.5L) * h, s = 0.0L;
    for (int i = 0; i < 7; ++i) s += w[i] * f(m + 0.5L * h * x[i]);
    sum += 0.5L * h * s;
  }
  return sum;
}

// A curve's own speed integrated finely between the ascending parameters `at` (its joints and
// knots, from the data it was built of).
double FineLength(const MbCurve2D& c, const std::vector<double>& at, int pieces = 4000) {
  long double sum = 0.0L;
  for (size_t i = 0; i + 1 < at.size(); ++i)
    sum += FineIntegral(
        [&](long double u) {
          MbVector d;
          c._FirstDer(double(u), d);
          return std::hypot((long double)d.x, (long double)d.y);
        },
        at[i], at[i + 1], pieces);
  return double(sum);
}

// Perimeter of the ellipse of semi-axes a, b by the arithmetic-geometric mean:
// 2π·(a² − Σ 2^(n−1)·c_n²)/M, c_0² = a² − b², c_(n+1) = (x_n − y_n)/2, M = AGM(a, b).
double EllipsePerimeter(long double a, long double b) {
  long double x = a, y = b, sum = 0.5L * (a * a - b * b), weight = 0.5L;
  for (int i = 0; i < 40; ++i) {
    long double c = 0.5L * (x - y);
    long double nx = 0.5L * (x + y), ny = std::sqrt(x * y);
    weight *= 2.0L;
    sum += weight * c * c;
    x = nx;
    y = ny;
  }
  return double(2.0L * 3.14159265358979323846264338327950288L * (a * a - sum) / (0.5L * (x + y)));
}

// Speed of the ellipse P(t) = C + a cos t X + b sin t Y.
long double EllipseSpeed(long double a, long double b, long double t) {
  return std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
}

// The rational order-2 NURBS of the first reproducer: a polyline of its points.
MbNurbs KnotCrossingNurbs() {
  MbNurbs c;
  c.Init(2, false,
         Points({{9.7785175840450798, -9.9152066465716509},
                 {0.02588813158522818, 3.1441200792197073},
                 {6.5211710616511311, 8.5636100700356081},
                 {-8.6676482262917549, 5.0357849615307728},
                 {-2.524153126476576, 1.1522823777180236},
                 {7.0754754604943244, -9.1435734868357592},
                 {-7.4830938276776475, 7.8199113009473322}}),
         Values({4.5908579188875489, 2.3015442659409868, 3.9587943319260921, 0.79047165739407976,
                 0.70529477328414192, 3.5376976767420105, 4.2145292128721366}),
         Values({-0.38313949603519681, -0.38313949603519681, 0.58038152703522139, 1.6102532394840321,
                 2.0802991512887714, 2.6830624381985277, 5.8674018687483782, 10.723041505047192,
                 10.723041505047192}));
  return c;
}

double PolygonLength(const MbNurbs& c, int from, int to) {
  double s = 0.0;
  for (int i = from; i < to; ++i) s += c.pointList[unsigned(i)].DistanceToPoint(c.pointList[unsigned(i + 1)]);
  return s;
}

MbPlacement EccentricPlacement() {
  return MbPlacement(MbCartPoint(-6.6031144567895472, 9.7732070815362633),
                     MbVector(0.97370055020122281, -0.2278316012712813),
                     MbVector(0.2278316012712813, 0.97370055020122281));
}

} // namespace

TEST(LengthAccuracy, NurbsAcrossKnotsIsItsPolygon) {
  MbNurbs c = KnotCrossingNurbs();
  const double L = PolygonLength(c, 0, 6); // 84.0505925346471
  EXPECT_NEAR(L, 84.0505925346471, Math::FineEps * L);
  EXPECT_NEAR(c.GetMetricLength(), L, Math::FineEps * L);
  EXPECT_NEAR(c.CalculateMetricLength(), L, Math::FineEps * L);
  EXPECT_NEAR(c.CalculateLength(c.GetTMin(), c.GetTMax()), L, Math::FineEps * L);
  // Knot i + 1 is point i: a piece from knot to knot is the polygon's sides in between.
  const double part = PolygonLength(c, 1, 4);
  EXPECT_NEAR(c.CalculateLength(c.knots[5], c.knots[2]), part, Math::FineEps * part);
  // A piece from inside a side runs along it.
  MbCartPoint a, b;
  double ta = 0.3, tb = 7.5;
  c.PointOn(ta, a);
  c.PointOn(tb, b);
  const double inner =
      a.DistanceToPoint(c.pointList[1]) + PolygonLength(c, 1, 5) + c.pointList[5].DistanceToPoint(b);
  EXPECT_NEAR(c.CalculateLength(0.3, 7.5), inner, Math::FineEps * inner);
}

TEST(LengthAccuracy, DistanceAlongAcrossKnotsWalksThePolygon) {
  MbNurbs c = KnotCrossingNurbs();
  // From the start along the first three sides: the walk ends on point 3, at knot 4.
  double t = c.GetTMin();
  ASSERT_TRUE(c.DistanceAlong(t, PolygonLength(c, 0, 3), 1));
  MbCartPoint q;
  c.PointOn(t, q);
  EXPECT_LE(q.DistanceToPoint(c.pointList[3]), Math::paramRegion * PolygonLength(c, 0, 3));
}

TEST(LengthAccuracy, EccentricEllipse) {
  const double a = 0.14335572577643288, b = 11.860258998281889;
  MbEllipse e(a, b, EccentricPlacement());
  // The arithmetic-geometric mean and a fine quadrature agree on 47.459410671442903 and
  // 24.122627436564823; the walk's smallest step used to cost the flat ends 2.4e-5 and 1.2e-3.
  const double L = EllipsePerimeter(b, a);
  EXPECT_NEAR(L, 47.459410671442903, Math::FineEps * L);
  EXPECT_NEAR(e.GetMetricLength(), L, Math::FineEps * L);
  const double t1 = 1.3147215436399722, t2 = 4.7269749987127723;
  const double part =
      double(FineIntegral([&](long double t) { return EllipseSpeed(a, b, t); }, t1, t2, 20000));
  EXPECT_NEAR(part, 24.122627436564823, Math::FineEps * part);
  EXPECT_NEAR(e.CalculateLength(t2, t1), part, Math::FineEps * part);
}

// A range of many turns of a closed curve: whole turns measured once, the rest walked. The arc of
// the same ellipse over the same range, and the arithmetic-geometric mean per turn, agree.
TEST(LengthAccuracy, ManyTurnsOfAClosedCurve) {
  const double a = 5.0, b = 2.0;
  MbEllipse e(a, b, MbCartPoint(1, 1), 0.3);
  const double L = EllipsePerimeter(a, b);
  const double part =
      double(FineIntegral([&](long double t) { return EllipseSpeed(a, b, t); }, 0.25, 1.0, 2000));
  for (double turns : {1.0, 7.0, 1000.0, 1e9}) {
    const double t1 = 0.25, t2 = 1.0 + turns * 2.0 * M_PI;
    const double want = turns * L + part;
    EXPECT_NEAR(e.CalculateLength(t1, t2), want, 1e-12 * want) << turns;
    EXPECT_NEAR(e.CalculateLength(t2, t1), want, 1e-12 * want) << turns;
  }
  // A range of exactly one period is one turn.
  EXPECT_NEAR(e.CalculateLength(0.25, 0.25 + 2.0 * M_PI), L, Math::FineEps * L);
}

TEST(LengthAccuracy, EveryKindAgainstItsTruth) {
  struct Case {
    std::string name;
    std::function<MbCurve2D*()> make;
    std::function<double(const MbCurve2D&)> truth;
  };
  const double pi = Math::PI;
  auto ellipseArc = [](double a, double b, double t1, double t2) {
    return double(FineIntegral([&](long double t) { return EllipseSpeed(a, b, t); }, t1, t2, 20000));
  };
  std::vector<Case> cases = {
      {"circle", [] { return new MbCircle(MbCartPoint(1, 2), 3.5); },
       [&](const MbCurve2D&) { return 7.0 * pi; }},
      {"arc", [] { return new MbArc(MbCartPoint(1, 2), 3.5, 0.25, 2.5, 1); },
       [](const MbCurve2D&) { return 3.5 * 2.25; }},
      {"segment", [] { return new MbLineSegment(MbCartPoint(1, 2), MbCartPoint(4, -2)); },
       [](const MbCurve2D&) { return 5.0; }},
      {"trimmed line", [] { return new MbLineSeg(MbCartPoint(-1, 2), MbCartPoint(2, 6)); },
       [](const MbCurve2D&) { return 5.0; }},
      {"point curve", [] { return new MbPointCurve(MbCartPoint(1, 1), 0.0, 2.0, false); },
       [](const MbCurve2D&) { return 0.0; }},
      {"polyline",
       [] {
         return new MbPolyline(Points({{0, 0}, {3, 4}, {3, 10}}), false);
       },
       [](const MbCurve2D&) { return 11.0; }},
      {"ellipse", [] { return new MbEllipse(5.0, 2.0, MbCartPoint(1, 1), 0.3); },
       [](const MbCurve2D&) { return EllipsePerimeter(5.0, 2.0); }},
      {"flat ellipse", [] { return new MbEllipse(0.05, 9.0, MbCartPoint(0, 0), 0.0); },
       [](const MbCurve2D&) { return EllipsePerimeter(9.0, 0.05); }},
      {"ellipse arc",
       [] { return new MbEllipseArc(5.0, 0.1, MbPlacement(MbCartPoint(1, 1), 0.7), 0.5, 3.5, 1); },
       [&](const MbCurve2D&) { return ellipseArc(5.0, 0.1, 0.5, 3.5); }},
      {"eccentric ellipse arc",
       [] {
         return new MbEllipseArc(0.16456987673987583, 17.774641538390451, MbPlacement(MbCartPoint(0, 0)),
                                 5.4036998837614059, 2.9770158365904025, -1);
       },
       [&](const MbCurve2D&) {
         return ellipseArc(0.16456987673987583, 17.774641538390451, 2.9770158365904025, 5.4036998837614059);
       }},
      {"nurbs circle arc",
       [] {
         MbNurbs* n = new MbNurbs;
         CreateNURBS4FromUCircleNPar(*n, 2.5, 0.3, 5.1);
         return n;
       },
       [](const MbCurve2D&) { return 2.5 * 4.8; }},
      {"nurbs polygon", [] { return new MbNurbs(KnotCrossingNurbs()); },
       [](const MbCurve2D& c) { return PolygonLength(static_cast<const MbNurbs&>(c), 0, 6); }},
      {"offset of a circle",
       [] {
         MbCircle* c = new MbCircle(MbCartPoint(0, 0), 2.0);
         return new MbOffsetCurve(*c, 0.5, true);
       },
       [&](const MbCurve2D& c) {
         MbCartPoint q;
         double t = 0.0;
         c.PointOn(t, q);
         return 2.0 * pi * q.DistanceToPoint(MbCartPoint(0, 0)); // radius 2.5 or 1.5 by the side
       }},
      {"trimmed ellipse",
       [] {
         MbEllipse* e = new MbEllipse(4.0, 0.08, MbCartPoint(0, 0), 0.0);
         return new MbTrimmedCurve(*e, 0.2, 3.0, 1);
       },
       [&](const MbCurve2D&) { return ellipseArc(4.0, 0.08, 0.2, 3.0); }},
      {"reparametrised ellipse",
       [] {
         MbEllipse* e = new MbEllipse(3.0, 0.06, MbCartPoint(0, 0), 0.0);
         return new MbReparamCurve(*e, 10.0, 30.0);
       },
       [](const MbCurve2D&) { return EllipsePerimeter(3.0, 0.06); }},
      {"contour of arcs and segments",
       [] {
         MbContour* c = new MbContour;
         c->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(4, 0)));
         c->AddSegment(new MbArc(MbCartPoint(4, 1), 1.0, -Math::PI_2, Math::PI_2, 1));
         c->AddSegment(new MbLineSegment(MbCartPoint(4, 2), MbCartPoint(0, 2)));
         return c;
       },
       [&](const MbCurve2D&) { return 8.0 + pi; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<MbCurve2D> c(k.make());
    const double L = k.truth(*c);
    EXPECT_NEAR(c->CalculateMetricLength(), L, Math::FineEps * L);
    EXPECT_NEAR(c->CalculateLength(c->GetTMin(), c->GetTMax()), L, Math::FineEps * L);
  }
}

TEST(LengthAccuracy, SplineKindsAgainstAFineReference) {
  // The spline kinds against their own speed integrated finely between the parameters they
  // were built at: the quadrature and its walk are under test, not the evaluation.
  SArray<MbCartPoint> pts = Points({{0, 0}, {2, 3}, {5, -1}, {6, 4}, {9, 0.5}, {10, 6}});
  SArray<double> params = Values({0.0, 0.7, 2.0, 2.1, 3.5, 5.0});
  std::vector<double> at(params.begin(), params.end());
  {
    MbCubicSpline c;
    ASSERT_TRUE(c.Init(pts, params, false));
    const double L = FineLength(c, at);
    EXPECT_NEAR(c.CalculateMetricLength(), L, Math::FineEps * L);
  }
  {
    MbHermit c;
    c.Init(pts, params, false, MbVector(1, 0), MbVector(0, 1));
    const double L = FineLength(c, at);
    EXPECT_NEAR(c.CalculateMetricLength(), L, Math::FineEps * L);
  }
  {
    MbBezier c(pts, false);
    std::vector<double> joints;
    for (int i = 0; i <= int(c.GetTMax()); ++i) joints.push_back(i);
    const double L = FineLength(c, joints);
    EXPECT_NEAR(c.CalculateMetricLength(), L, Math::FineEps * L);
  }
  {
    MbNurbs c(4, pts, false);
    std::vector<double> knots;
    for (double k : c.knots)
      if (knots.empty() || k > knots.back()) knots.push_back(k);
    const double L = FineLength(c, knots);
    EXPECT_NEAR(c.CalculateMetricLength(), L, Math::FineEps * L);
  }
  {
    MbCosinusoid c(MbPlacement(MbCartPoint(1, 1), 0.4), 3.0, 0.5, 2.5, -1.0, 4.0);
    const double L = FineLength(c, {-1.0, 4.0}, 20000);
    EXPECT_NEAR(c.CalculateMetricLength(), L, Math::FineEps * L);
  }
}

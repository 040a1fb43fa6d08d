// The numeric area of 2D curves against closed forms: no quadrature interval crosses a break.
#include <gtest/gtest.h>

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_area.h"

namespace {

// Half of this is the signed area of the triangle origin, a, b: positive when the turn from a to b
// is counter-clockwise.
double Cross(const MbCartPoint& a, const MbCartPoint& b) { return a.x * b.y - a.y * b.x; }

} // namespace

TEST(AreaAccuracy, RationalPolygonNurbsAcrossKnots) {
  // Order 2, rational: the curve is the polyline of its points, whatever its weights.
  MbNurbs c;
  // Nine knots serve seven points at order 2. Both end knots are doubled, so the curve starts at
  // the first point and ends at the last; the unevenly spaced inner knots each put a corner where
  // a quadrature interval must not straddle.
  ASSERT_TRUE(
      c.Init(2, false,
             testkit::Points({{9.7785175840450798, -9.9152066465716509},
                              {0.02588813158522818, 3.1441200792197073},
                              {6.5211710616511311, 8.5636100700356081},
                              {-8.6676482262917549, 5.0357849615307728},
                              {-2.524153126476576, 1.1522823777180236},
                              {7.0754754604943244, -9.1435734868357592},
                              {-7.4830938276776475, 7.8199113009473322}}),
             testkit::Values({4.5908579188875489, 2.3015442659409868, 3.9587943319260921, 0.79047165739407976,
                              0.70529477328414192, 3.5376976767420105, 4.2145292128721366}),
             testkit::Values({-0.38313949603519681, -0.38313949603519681, 0.58038152703522139,
                              1.6102532394840321, 2.0802991512887714, 2.6830624381985277, 5.8674018687483782,
                              10.723041505047192, 10.723041505047192})));
  // Unclosed, the area is the sweep seen from the origin: one triangle for each of the six sides.
  double truth = 0.0;
  for (unsigned i = 0; i + 1 < c.pointList.Count(); ++i)
    truth += Cross(c.pointList[i], c.pointList[i + 1]) / 2.0;
  const double area = AreaSign(c, Math3D::deviateSag, false);
  EXPECT_NEAR(area, truth, Math::FineEps * std::fabs(truth));
  // The closing chord from the last point back to the first adds one more triangle.
  const double closed = truth + Cross(c.pointList[c.pointList.Count() - 1], c.pointList[0]) / 2.0;
  EXPECT_NEAR(AreaSign(c, Math3D::deviateSag, true), closed, Math::FineEps * std::fabs(closed));
}

TEST(AreaAccuracy, EccentricEllipseArc) {
  // P = C + a cos t X + b sin t Y sweeps (C × (P(t2) − P(t1)) + a b (t2 − t1)) / 2 for a right frame.
  const double a = 0.14335572577643288, b = 11.860258998281889, t1 = 1.3147215436399722,
               t2 = 4.7269749987127723;
  const MbCartPoint centre(-6.6031144567895472, 9.7732070815362633);
  // The second axis is the first turned by +90 degrees; a mirrored frame would flip the sign of
  // the a * b term in the truth.
  MbPlacement place(centre, MbVector(0.97370055020122281, -0.2278316012712813),
                    MbVector(0.2278316012712813, 0.97370055020122281));
  MbEllipseArc arc(a, b, place, t1, t2, 1);
  MbCartPoint p1 = arc.GetLimitPoint(1), p2 = arc.GetLimitPoint(2);
  // The a * b term is about 1.700 * 3.412 = 5.80 before halving; the cross product accounts for
  // the centre lying off the origin.
  const double truth = (Cross(centre, MbCartPoint(p2.x - p1.x, p2.y - p1.y)) + a * b * (t2 - t1)) / 2.0;
  EXPECT_NEAR(AreaSign(arc, Math3D::deviateSag, false), truth, Math::FineEps * std::fabs(truth));
}

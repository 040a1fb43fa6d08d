#include "vw3curve/curve2d/plane_polygon.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/expect3d.h"
#include "testkit/parabola2d.h"
#include "testkit/type_codes.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/base/vector3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace testkit;

namespace {

const double kPi = Math::PI;
// Polygon points are stored as floats.
const double kFloatEps = kFloatTolerance;

MbPlacement3D Raised(double z) { return MbPlacement3D(MbCartPoint3D(0, 0, z)); }

// Every chord of the polygon stays within sag of a circle of radius r about c. The step is evened
// out to the nearest whole number n of steps over the range, which lengthens it by at most half a
// step in n: the sag grows by at most the square of that factor.
void ExpectWithinSag(const MbPolygon3D& poly, double cx, double cy, double r, double sag) {
  ASSERT_GE(poly.Count(), 2u);
  const double n = poly.Count() - 1;
  const double bound = sag * (1 + 0.5 / n) * (1 + 0.5 / n) + kFloatEps * r;
  for (unsigned i = 0; i < poly.Count(); ++i) {
    const MbCartPoint3D p = poly[i].GetCartPoint();
    EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, kFloatEps * r);
    if (i == 0) continue;
    const MbCartPoint3D q = poly[i - 1].GetCartPoint();
    const double mx = 0.5 * (p.x + q.x) - cx, my = 0.5 * (p.y + q.y) - cy;
    EXPECT_LE(r - std::hypot(mx, my), bound) << "chord " << i;
  }
}

TEST(CalculatePolygon, SegmentOnRaisedPlane) {
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(1, 0));
  MbPolygon3D poly;
  CalculatePolygon(seg, Raised(5), 0.01, poly);
  ASSERT_EQ(poly.Count(), 2u);
  ExpectPoint(poly[0], 0, 0, 5);
  ExpectPoint(poly[1], 1, 0, 5);
  EXPECT_EQ(poly.Capacity(), poly.Count()); // trimmed to the count

  // Appends: a second call concatenates.
  CalculatePolygon(seg, Raised(5), 0.01, poly);
  EXPECT_EQ(poly.Count(), 4u);
  ExpectPoint(poly[2], 0, 0, 5);
}

TEST(CalculatePolygon, CircleEndsOnItsStartWithinSag) {
  MbCircle circle(MbCartPoint(1, 2), 10.0);
  MbPolygon3D poly;
  CalculatePolygon(circle, MbPlacement3D(), 0.01, poly);
  ASSERT_EQ(poly.Count(), 71u); // 70 equal steps
  ExpectPoint(poly[0], 11, 2, 0);
  ExpectPoint(poly[70], 11, 2, 0); // a closed curve ends on its start
  ExpectWithinSag(poly, 1, 2, 10, 0.01);
}

TEST(CalculatePolygon, ArcRunsFromEndToEndWithinSag) {
  MbArc arc(MbCartPoint(0, 0), 3.0, 0.5, 2.5, 1);
  MbPolygon3D arcPoly;
  CalculatePolygon(arc, MbPlacement3D(), 0.01, arcPoly); // an angle above the smallest step
  ExpectPoint(arcPoly[0], 3 * std::cos(0.5), 3 * std::sin(0.5), 0);
  ExpectPoint(arcPoly[arcPoly.Count() - 1], 3 * std::cos(2.5), 3 * std::sin(2.5), 0);
  ExpectWithinSag(arcPoly, 0, 0, 3, 0.01);
}

// The polygon of an ellipse keeps within its sag and comes close to it on every chord but the last
// (which only ends the turn): measured by dense sampling of the ellipse between the parameters of
// each chord's ends, for circle-like and eccentric ellipses, turned and mirrored, and an arc.
TEST(CalculatePolygon, EllipseKeepsWithinItsSagAndComesCloseToIt) {
  struct Case {
    const char* name;
    double a, b, angle;
    bool left;     // mirrored frame
    double t1, t2; // an arc of the ellipse when t1 < t2
  };
  const Case cases[] = {
      {"eccentric", 10.0, 4.0, 0.0, false, 0, 0},        {"circle-like", 10.0, 9.9, 0.0, false, 0, 0},
      {"flat, turned", 8.0, 1.0, 0.7, false, 0, 0},      {"mirrored", 10.0, 4.0, -1.2, true, 0, 0},
      {"elliptic arc", 10.0, 4.0, 0.3, false, 0.4, 4.0},
  };
  for (const Case& k : cases)
    for (double sag : {0.01, 0.001}) {
      SCOPED_TRACE(::testing::Message() << k.name << ", sag " << sag);
      MbPlacement frame(MbCartPoint(1, -2), k.angle);
      if (k.left) frame.InvertY();
      const MbEllipse ellipse(k.a, k.b, frame);
      const MbEllipseArc arc(ellipse, k.t1, k.t2, 1);
      const MbCurve2D& curve = k.t1 < k.t2 ? static_cast<const MbCurve2D&>(arc) : ellipse;
      MbPolygon3D poly;
      CalculatePolygon(curve, MbPlacement3D(), sag, poly);
      ASSERT_GE(poly.Count(), 3u);
      // The eccentric angle of a polygon point, unwrapped to follow the walk.
      auto angle = [&](const MbCartPoint3D& p, double near) {
        const MbDirection &x = frame.axisX, &y = frame.axisY;
        const double u = (p.x - 1) * x.ax + (p.y + 2) * x.ay, v = (p.x - 1) * y.ax + (p.y + 2) * y.ay;
        double t = std::atan2(v / k.b, u / k.a);
        while (t < near - kPi) t += 2 * kPi;
        while (t > near + kPi) t -= 2 * kPi;
        return t;
      };
      double t = k.t1 < k.t2 ? k.t1 : 0.0;
      const double bound = sag + kFloatEps * k.a;
      double smallest = sag;
      for (unsigned i = 1; i < poly.Count(); ++i) {
        const MbCartPoint3D p = poly[i - 1].GetCartPoint(), q = poly[i].GetCartPoint();
        const double from = angle(p, t), to = angle(q, from + 0.05);
        const double ex = q.x - p.x, ey = q.y - p.y, len = std::hypot(ex, ey);
        ASSERT_GT(len, 0.0) << "chord " << i;
        double worst = 0.0;
        for (int j = 1; j < 400; ++j) {
          MbCartPoint c;
          ellipse._PointOn(from + (to - from) * j / 400, c);
          worst = std::max(worst, std::fabs((c.x - p.x) * ey - (c.y - p.y) * ex) / len);
        }
        EXPECT_LE(worst, bound) << "chord " << i;
        if (i + 1 < poly.Count()) smallest = std::min(smallest, worst);
        t = to;
      }
      // Every full chord uses its sag: no more points than it needs.
      EXPECT_GT(smallest, 0.95 * sag);
    }
}

TEST(CalculatePolygon, PolylineGivesItsVertices) {
  SArray<MbCartPoint> pts;
  pts.Add(MbCartPoint(0, 0));
  pts.Add(MbCartPoint(2, 0));
  pts.Add(MbCartPoint(2, 3));
  MbPolyline line(pts, false);
  MbPolygon3D linePoly;
  CalculatePolygon(line, MbPlacement3D(), 0.01, linePoly);
  ASSERT_EQ(linePoly.Count(), 3u); // the vertices
  ExpectPoint(linePoly[1], 2, 0, 0);
  ExpectPoint(linePoly[2], 2, 3, 0);
}

TEST(CalculatePolygon, MapsThroughThePlacement) {
  // Local x along global y, local y along global z, origin (1, 2, 3).
  MbPlacement3D place(MbVector3D(0, 1, 0), MbVector3D(0, 0, 1), MbCartPoint3D(1, 2, 3));
  MbLineSegment seg(MbCartPoint(1, 0), MbCartPoint(0, 2));
  MbPolygon3D poly;
  CalculatePolygon(seg, place, 0.01, poly);
  ASSERT_EQ(poly.Count(), 2u);
  ExpectPoint(poly[0], 1, 3, 3);
  ExpectPoint(poly[1], 1, 2, 5);
}

TEST(CalculatePolygon, PointCurveOctagon) {
  MbPointCurve dot(MbCartPoint(1, 1), 0.0, 1.0, false);
  MbPolygon3D poly;
  CalculatePolygon(dot, MbPlacement3D(), 0.01, poly);
  ASSERT_EQ(poly.Count(), 9u);
  const double s = 0.3, c = 0.707 * s;
  ExpectPoint(poly[0], 1 - 0.15 - 0.2121, 0.85, 0);
  ExpectPoint(poly[1], 1 - 0.15 - c, 0.85 + s, 0);
  ExpectPoint(poly[8], poly[0].x, poly[0].y, 0);
}

// A curve whose own step is useless: the walk must still end, on the point at tmax.
TEST(CalculatePolygon, WalkEndsForBadSteps) {
  for (double step : {0.0, -0.5, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 1e-300}) {
    BadStepParabola2D curve(step);
    MbPolygon3D poly;
    CalculatePolygon(curve, MbPlacement3D(), 0.01, poly);
    ASSERT_EQ(poly.Count(), 2u) << step;
    ExpectPoint(poly[0], -1, 1, 0);
    ExpectPoint(poly[1], 1, 1, 0);
  }
}

class NotACurve : public MatObj {
public:
  int IsA() const override { return tc_NotACurve2D; }
};

TEST(CalculateMesh, ContourGivesOnePolygonPerSegment) {
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  contour.AddSegment(new MbArc(MbCartPoint(1, 1), 1.0, -kPi / 2, kPi / 2, 1));
  contour.AddSegment(new MbLineSegment(MbCartPoint(1, 2), MbCartPoint(0, 0)));
  MbMesh mesh;
  CalculateMesh(&contour, Raised(1), 0.01, &mesh);
  ASSERT_EQ(mesh.PolygonsCount(), 3u);
  EXPECT_EQ(mesh.itemType, mit_Contour2D);
  EXPECT_EQ(mesh.item, &contour);
  ExpectPoint((*mesh.GetPolygon(1))[0], 1, 0, 1);
  const MbPolygon3D& arcPoly = *mesh.GetPolygon(1);
  ExpectPoint(arcPoly[arcPoly.Count() - 1], 1, 2, 1);
  ExpectWithinSag(arcPoly, 1, 1, 1, 0.01);
}

TEST(CalculateMesh, SingleCurveGivesOnePolygon) {
  MbMesh dotMesh;
  MbPointCurve dot(MbCartPoint(1, 1), 0.0, 1.0, false);
  CalculateMesh(&dot, MbPlacement3D(), 0.01, &dotMesh);
  ASSERT_EQ(dotMesh.PolygonsCount(), 1u);
  EXPECT_EQ(dotMesh.GetPolygon(0)->Count(), 9u);
  EXPECT_EQ(dotMesh.itemType, mit_Curve2D);
  EXPECT_EQ(dotMesh.item, &dot);
}

TEST(CalculateMesh, ObjectThatIsNoCurveGivesNothing) {
  MbMesh other;
  NotACurve three;
  CalculateMesh(&three, MbPlacement3D(), 0.01, &other);
  EXPECT_EQ(other.PolygonsCount(), 0u);
  EXPECT_EQ(other.item, nullptr);
  EXPECT_EQ(other.itemType, 0);
  CalculateMesh(nullptr, MbPlacement3D(), 0.01, &other);
  EXPECT_EQ(other.PolygonsCount(), 0u);
}

} // namespace

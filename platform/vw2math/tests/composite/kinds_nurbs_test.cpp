// Conversion of the analytic and composite kinds to NURBS: exact forms for conics and segments.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/expect.h"

using namespace testkit;

TEST(KindsNurbs, ArcsSegmentsAndContoursConvertExactly) {
  // This arc runs counter-clockwise from 5.5 through the zero angle to 0.5, a sweep of 0.5 + 2π −
  // 5.5 ≈ 1.28. The next one runs clockwise.
  MbArc arc(MbCartPoint(1, 1), 2.0, 5.5, 0.5, 1);
  MbArc cw(MbCartPoint(1, 1), 2.0, 2.0, 0.5, -1);
  MbEllipseArc earc(MbEllipse(3, 1, MbCartPoint(0, 1), 0.4), 0.3, 2.9, 1);
  MbLineSegment seg(MbCartPoint(0, 0), MbCartPoint(3, 4));
  MbLineSeg lseg(MbCartPoint(0, 0), MbCartPoint(3, 4));
  MbContour contour;
  // The segment ends at (3, 0), where the clockwise arc about (2, 0) starts, so the chain is
  // connected and mixes a straight piece with a rational one.
  contour.AddSegment(new MbLineSegment(MbCartPoint(3, 1), MbCartPoint(3, 0)));
  contour.AddSegment(new MbArc(MbCartPoint(2, 0), 1.0, 0.0, M_PI, -1));
  for (const MbCurve2D* c :
       std::initializer_list<const MbCurve2D*>{&arc, &cw, &earc, &seg, &lseg, &contour}) {
    SCOPED_TRACE(c->IsA());
    MbNurbs n;
    ASSERT_TRUE(c->Nurbs(n, false));
    // The conversion keeps the parameter range of the source curve, not just its shape.
    EXPECT_NEAR(n.GetTMin(), c->GetTMin(), 1e-12);
    EXPECT_NEAR(n.GetTMax(), c->GetTMax(), 1e-12);
    // Same ends, and every point of the NURBS on the curve.
    MbCartPoint a = At(n, n.GetTMin()), b = At(*c, c->GetTMin());
    ExpectPoint(a, b.x, b.y, 1e-9);
    a = At(n, n.GetTMax());
    b = At(*c, c->GetTMax());
    ExpectPoint(a, b.x, b.y, 1e-9);
    for (int i = 1; i < 10; ++i) {
      MbCartPoint p = At(n, n.GetTMin() + (n.GetTMax() - n.GetTMin()) * i / 10);
      // Between the ends only the distance to the curve is checked, because a rational arc does
      // not run through its points at the same pace as the angle does.
      EXPECT_LT(c->DistanceToPoint(p), 1e-8) << i;
    }
  }
}

TEST(KindsNurbs, CircleIsRationalQuarterArcs) {
  MbCircle circle(MbCartPoint(0, 0), 1);
  MbNurbs n;
  // The range stays that of the angle, so a quarter turn can be used directly as a parameter of n.
  ASSERT_TRUE(circle.Nurbs(n, false));
  // Rational arcs meet the angle at their joints (quarter turns), lie on the circle between.
  for (double t : {0.0, M_PI / 2, M_PI, 1.5 * M_PI}) ExpectPoint(At(n, t), std::cos(t), std::sin(t), 1e-9);
  for (double t : {0.3, 1.7, 4.0}) EXPECT_NEAR(MbVector(At(n, t)).Length(), 1.0, 1e-12);
}

TEST(KindsNurbs, InfiniteLineConvertsOnlyAPiece) {
  MbNurbs n;
  MbLine line(MbCartPoint(1, 2), MbCartPoint(4, 6));
  // An unbounded line has no ends to place control points at, so the whole of it is refused. Given
  // the limits −1 and 2, the same line converts.
  EXPECT_FALSE(line.Nurbs(n, false));
  EXPECT_FALSE(MbLine().Nurbs(n, false));
  ASSERT_TRUE(line.Nurbs(n, -1, 2, 1, false));
  // The ends are looked up through the range of n itself, so the check does not depend on which
  // parameters the piece was given.
  ExpectPoint(At(n, n.GetTMin()), At(line, -1.0), 1e-12);
  ExpectPoint(At(n, n.GetTMax()), At(line, 2.0), 1e-12);
  EXPECT_TRUE(MbLine().Nurbs(n, -1, 2, 1, false));
}

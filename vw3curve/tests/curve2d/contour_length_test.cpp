// Length between two parameters on a closed contour: the stretch runs forward from the first,
// through the end when the second lies behind it, also on the first's own segment. The closed
// polyline over the same points is the truth it must agree with.
#include "vw3curve/curve2d/curve2d_step.h"

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/sampling.h"
#include "vw3curve/base/math3d.h"

#include <gtest/gtest.h>

namespace {

// The closed unit square (0,0) (1,0) (1,1) (0,1), each side over one unit of parameter.
void MakeSquare(MbContour& c) {
  const MbCartPoint p[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) c.AddSegment(new MbLineSegment(p[i], p[(i + 1) % 4]));
  c.Calculate();
}

TEST(ContourLength, ClosedStretchRunsForwardThroughTheEnd) {
  MbContour square;
  MakeSquare(square);
  ASSERT_TRUE(square.IsClosed());
  const MbPolyline polyline = testkit::MakePolyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  ASSERT_TRUE(polyline.IsClosed());
  struct Case {
    double t1, t2, length;
  } cases[] = {
      {1.8, 1.2, 3.4}, // behind on the same segment: round the whole contour
      {1.2, 1.8, 0.6}, // ahead on the same segment
      {0.7, 0.3, 3.6}, // the same on the first segment
      {3.9, 3.1, 3.2}, // and on the last
      {3.5, 0.5, 1.0}, // through the seam from another segment
      {0.5, 3.5, 3.0}, {2.5, 1.5, 3.0},
  };
  for (const Case& c : cases) {
    const double tol = Math3D::lengthEpsilon;
    EXPECT_NEAR(GetLengthEvaluation(square, c.t1, c.t2), c.length, tol) << c.t1 << " to " << c.t2;
    EXPECT_NEAR(GetLengthEvaluation(polyline, c.t1, c.t2), c.length, tol) << c.t1 << " to " << c.t2;
  }
}

// An open contour keeps measuring between the two parameters in either order.
TEST(ContourLength, OpenStretchTakesEitherOrder) {
  MbContour open;
  open.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  open.AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 1)));
  open.Calculate();
  ASSERT_FALSE(open.IsClosed());
  EXPECT_NEAR(GetLengthEvaluation(open, 0.8, 0.2), 0.6, Math3D::lengthEpsilon);
  EXPECT_NEAR(GetLengthEvaluation(open, 1.5, 0.5), 1.0, Math3D::lengthEpsilon);
}

} // namespace

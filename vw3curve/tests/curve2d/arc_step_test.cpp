// The step of circular and elliptic arcs is evened once, over the arc's own range.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/sampling.h"
#include "vw3curve/curve2d/curve2d_step.h"

TEST(ArcStep, EvenedOnceOverTheArc) {
  const double r = 9.3343535021856017, sag = 0.036980368278446689;
  MbArc arc(MbCartPoint(1.7936244703137305, 2.4916664570755831), r, 0.43994047011136672, -6.1125520882303359,
            1);
  const double range = arc.GetTMax() - arc.GetTMin();
  const double angle = 2.0 * std::acos(1.0 - sag / r); // 0.178087
  const double n = std::floor(range / angle + 0.5);    // 34 steps
  EXPECT_EQ(n, 34.0);
  EXPECT_NEAR(Step(arc, 0.3, sag), range / n, Math::FineEps);
  // Each chord stays within the sag: the evened step is no longer than the circle's angle.
  EXPECT_LE(Step(arc, 0.3, sag), angle);
  EXPECT_LE(r * (1.0 - std::cos(Step(arc, 0.3, sag) / 2.0)), sag);
}

TEST(ArcStep, ContoursInheritTheArcsStep) {
  const double r = 9.3343535021856017, sag = 0.036980368278446689;
  MbContour c;
  MbArc* arc = new MbArc(MbCartPoint(0, 0), r, 0.43994047011136672, -6.1125520882303359, 1);
  const double range = arc->GetTMax() - arc->GetTMin();
  c.AddSegment(arc);
  const double n = std::floor(range / (2.0 * std::acos(1.0 - sag / r)) + 0.5);
  EXPECT_NEAR(Step(c, 0.3, sag), range / n, Math::FineEps);
}

// The revolution's point projections: the nearest foot against a dense reference on seeded
// points, the point on the axis, an angle outside a partial range, and the angle snap whatever
// the generatrix's parameter scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/surface_samples.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/tests/swept/revolution_fixture.h"

namespace {

using swept::Held;
using swept::kFullTurn;

// The distance to the surface by brute force: n samples along the generatrix, each parallel circle
// at its point nearest to p within the angle range (any angle with ext), by its angle.
double BruteDistance(const MbRevolutionSurface& s, const MbCartPoint3D& p, int n, bool ext) {
  const MbAxis3D& axis = s.GetAxis();
  const MbVector3D& a = axis.direction;
  const MbVector3D q = p - axis.origin;
  const double qa = q * a;
  const MbVector3D qp = q - a * qa;
  double best = 1e300;
  for (int i = 0; i <= n; ++i) {
    const double t = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n;
    MbCartPoint3D c;
    s.GetCurve()._PointOn(t, c);
    const MbVector3D r = c - axis.origin;
    const double ra = r * a;
    const MbVector3D rp = r - a * ra;
    // The turn from r to q about the axis, in [0, 2 pi).
    double phi = std::atan2(a * (rp | qp), rp * qp);
    if (phi < s.GetVMin()) phi += kFullTurn * std::ceil((s.GetVMin() - phi) / kFullTurn);
    double gap = 0.0; // the angle between p's half-plane and the nearest allowed one
    if (!ext && !s.IsVClosed() && phi > s.GetVMax())
      gap = std::min(phi - s.GetVMax(), s.GetVMin() + kFullTurn - phi);
    const double rho = rp.Length(), sigma = qp.Length();
    const double d2 = (qa - ra) * (qa - ra) + rho * rho + sigma * sigma - 2.0 * rho * sigma * std::cos(gap);
    best = std::min(best, std::sqrt(std::max(d2, 0.0)));
  }
  return best;
}

TEST(RevolutionProjection, TheNearestFootIsNeverFartherThanADenseReference) {
  for (MbRevolutionSurface* made :
       {swept::ConeRevolution(), swept::ArcRevolution(), swept::ProfileRevolution(),
        swept::ProfileRevolution(2.0), swept::SpaceProfileRevolution(), swept::SpaceProfileRevolution(4.0),
        swept::HelixRevolution(), swept::HelixRevolution(1.5)}) {
    Held<MbRevolutionSurface> s(made);
    SCOPED_TRACE(s->GetCurve().IsA());
    SCOPED_TRACE(s->GetVMax());
    for (bool ext : {false, true}) {
      const std::vector<MbCartPoint3D> points = testkit::PointsNearSurface(*s, 150, 5);
      int farther = 0;
      for (const MbCartPoint3D& p : points) {
        double u = s->GetUMin(), v = s->GetVMin();
        s->NearPointProjection(p, u, v, ext);
        MbCartPoint3D f;
        if (ext)
          s->_PointOn(u, v, f);
        else
          s->PointOn(u, v, f);
        const double got = (p - f).Length();
        const double ref = BruteDistance(*s, p, 4000, ext);
        if (got > ref + 1e-9) ++farther;
        EXPECT_LE(got, ref + 1e-9) << p.x << " " << p.y << " " << p.z << " ext " << ext;
        if (!ext) {
          EXPECT_GE(v, s->GetVMin());
          EXPECT_LE(v, s->GetVMax());
        }
      }
      EXPECT_EQ(farther, 0);
    }
  }
}

TEST(RevolutionProjection, APointOnTheSurfaceIsFoundWhereItLies) {
  Held<MbRevolutionSurface> s(swept::ProfileRevolution(2.0));
  for (double u : {0.1, 0.5, 0.93})
    for (double v : {0.0, 0.7, 2.0}) {
      const MbCartPoint3D p = testkit::At(*s, u, v);
      double a = 0.0, b = 0.0;
      EXPECT_TRUE(s->NearPointProjection(p, a, b, false));
      EXPECT_LT((testkit::At(*s, a, b) - p).Length(), Math3D::metricRegion);
    }
}

// A point on the axis: every generatrix foot at vmin and again at vmax; the nearest foot is on
// the generatrix's nearest point.
TEST(RevolutionProjection, APointOnTheAxisGivesEveryFootTwice) {
  Held<MbRevolutionSurface> s(swept::ProfileRevolution(2.0));
  const MbCartPoint3D p(0, 0, 4.0);
  SArray<MbCartPoint> feet;
  s->PointProjection(p, feet, false);
  SArray<double> ts;
  s->GetCurve().PointProjection(p, ts, false);
  ASSERT_GT(ts.Count(), 0u);
  ASSERT_EQ(feet.Count(), 2 * ts.Count());
  for (unsigned i = 0; i < ts.Count(); ++i) {
    EXPECT_EQ(feet[i].x, ts[i]);
    EXPECT_EQ(feet[i].y, 0.0);
    EXPECT_EQ(feet[ts.Count() + i].x, ts[i]);
    EXPECT_EQ(feet[ts.Count() + i].y, 2.0);
  }
  double u = 0.0, v = 0.0;
  s->NearPointProjection(p, u, v, false);
  const double got = (testkit::At(*s, u, v) - p).Length(), ref = BruteDistance(*s, p, 20000, false);
  EXPECT_LE(got, ref + 1e-9);
  EXPECT_GE(got, ref - 1e-6);
}

// An angle outside a partial range with ext false: only the opposite half-plane gives feet.
TEST(RevolutionProjection, AnAngleOutsideThePartialRangeTriesTheOppositeHalfPlane) {
  Held<MbRevolutionSurface> s(swept::ProfileRevolution(1.0));
  MbCartPoint3D p(6.0, 0.0, 3.0);
  p.Rotate(swept::AxisZ(), 3.5); // the opposite half-plane lies at 3.5 - pi
  SArray<MbCartPoint> feet;
  s->PointProjection(p, feet, false);
  ASSERT_GT(feet.Count(), 0u);
  for (unsigned i = 0; i < feet.Count(); ++i) {
    EXPECT_NEAR(feet[i].y, 3.5 - M_PI, 1e-12);
    const MbVector3D r = testkit::At(*s, feet[i].x, feet[i].y) - p;
    MbVector3D du, dv;
    s->_DeriveU(feet[i].x, feet[i].y, du);
    s->_DeriveV(feet[i].x, feet[i].y, dv);
    EXPECT_NEAR(r * du / du.Length(), 0.0, 1e-8);
    EXPECT_NEAR(r * dv / dv.Length(), 0.0, 1e-8);
  }
  SArray<MbCartPoint> all;
  s->PointProjection(p, all, true);
  EXPECT_GT(all.Count(), feet.Count());
}

// The measured angle snaps to a bound within Math3D::angleRegion, for a generatrix of any
// parameter scale: a profile segment 1e-3 long and one 1e4 long.
TEST(RevolutionProjection, TheAngleSnapsWithinTheAngularRegion) {
  for (double length : {1e-3, 1.0, 1e4}) {
    SCOPED_TRACE(length);
    MbLineSegment* line = new MbLineSegment(MbCartPoint(2.0, 0.0), MbCartPoint(2.0, length));
    Held<MbRevolutionSurface> s(
        new MbRevolutionSurface(*new MbPlaneCurve(swept::PlaneXZ(), *line, true), swept::AxisZ(), 1.0, true));
    for (double off : {0.5, -0.5}) {
      MbCartPoint3D p(3.0, 0.0, 0.5 * length);
      p.Rotate(swept::AxisZ(), 1.0 + off * Math3D::angleRegion);
      SArray<MbCartPoint> feet;
      s->PointProjection(p, feet, false);
      ASSERT_EQ(feet.Count(), 1u);
      EXPECT_EQ(feet[0].y, 1.0);
      double u = 0.0, v = 0.0;
      // Inside the range the nearest point is a foot; beyond it the nearest point of the border.
      EXPECT_EQ(s->NearPointProjection(p, u, v, false), off < 0.0);
      EXPECT_NEAR(v, 1.0, 2.0 * Math3D::angleRegion);
      EXPECT_NEAR(u, 0.5, 1e-9);
    }
    // Three regions past the bound: not snapped, and outside the range.
    MbCartPoint3D p(3.0, 0.0, 0.5 * length);
    p.Rotate(swept::AxisZ(), 1.0 + 3.0 * Math3D::angleRegion);
    SArray<MbCartPoint> feet;
    s->PointProjection(p, feet, false);
    EXPECT_EQ(feet.Count(), 0u);
  }
}

} // namespace

// Border distances, nearest edges and inner points of faces against brute force: the edges'
// images sampled densely in the parameter plane, the sign by an even-odd test over the sampled
// loops, at random points of the holed box's top face at two model scales.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/curve/curve.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbFace* Face(int i) const { return p->GetShell()->GetFace(i); }
  MbSolid* p;
};

// The loops of a face as dense closed polygons of their images, in loop order.
std::vector<std::vector<MbCartPoint>> SampledLoops(const MbFace& f, int perEdge) {
  std::vector<std::vector<MbCartPoint>> out;
  for (unsigned i = 0; i < f.GetLoopsCount(); ++i) {
    const MbLoop* loop = f.GetLoop(static_cast<int>(i));
    std::vector<MbCartPoint> poly;
    for (unsigned j = 0; j < loop->GetEdgesCount(); ++j) {
      const MbOrientedEdge* oe = loop->GetOrientedEdge(static_cast<int>(j));
      const MbCurve2D* c = oe->GetCurveEdge()->ChooseCurve(&f, oe->GetOrientation());
      if (c == nullptr) continue;
      // Along the use: against the image's parameter where the loop runs the edge backwards.
      const bool along = oe->GetCurveEdge()->GetSense() == oe->GetOrientation();
      for (int k = 0; k < perEdge; ++k) {
        const double w = along ? double(k) / perEdge : 1.0 - double(k) / perEdge;
        double t = c->GetTMin() + (c->GetTMax() - c->GetTMin()) * w;
        MbCartPoint p;
        c->PointOn(t, p);
        poly.push_back(p);
      }
    }
    out.push_back(poly);
  }
  return out;
}

double BruteDistance(const std::vector<std::vector<MbCartPoint>>& loops, const MbCartPoint& uv) {
  double best = 1e300;
  bool inside = false;
  for (const auto& poly : loops) {
    for (size_t i = 0; i < poly.size(); ++i) {
      const MbCartPoint& a = poly[i];
      const MbCartPoint& b = poly[(i + 1) % poly.size()];
      const double ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
      double s = l2 > 0 ? ((uv.x - a.x) * ex + (uv.y - a.y) * ey) / l2 : 0.0;
      s = std::max(0.0, std::min(1.0, s));
      best = std::min(best, std::hypot(a.x + s * ex - uv.x, a.y + s * ey - uv.y));
      if ((a.y > uv.y) != (b.y > uv.y) && uv.x < a.x + (uv.y - a.y) * ex / ey) inside = !inside;
    }
  }
  return inside ? best : -best;
}

MbSolid* HoledBox() { return testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bare)); }

} // namespace

TEST(FaceBorder, DistanceMatchesDenseSamplingOnTheHoledTop) {
  SolidPtr box(HoledBox());
  const MbFace& top = *box.Face(1);
  const MbSurface& s = *top.GetSurface();
  const auto loops = SampledLoops(top, 2000);
  std::mt19937 rng(125);
  std::uniform_real_distribution<double> ux(s.GetUMin() - 5, s.GetUMax() + 5),
      vy(s.GetVMin() - 5, s.GetVMax() + 5);
  int mismatches = 0;
  for (int n = 0; n < 300; ++n) {
    const MbCartPoint uv(ux(rng), vy(rng));
    MbVector dir;
    int li = 0, ei = 0, side = 0;
    double t = 0, tol = 0;
    const double d = top.DistanceToBorder(uv, dir, li, ei, side, t, tol);
    const double brute = BruteDistance(loops, uv);
    // The sampled circles lie inside the true ones by at most r (1 - cos(pi / 2000)).
    if (std::fabs(d - brute) > 1e-4) {
      ++mismatches;
      ADD_FAILURE() << uv.x << " " << uv.y << ": " << d << " vs " << brute;
    }
    if (mismatches > 5) break;
  }
}

TEST(FaceBorder, BoxFacesAtTwoScalesAgainstSampling) {
  for (double scale : {1.0, 1000.0}) {
    SolidPtr box(testkit::WithIntersectionEdges(
        testkit::MakeBox(MbCartPoint3D(1, 2, 3), 4 * scale, 5 * scale, 6 * scale, testkit::BrepForm::Bare)));
    for (int fi = 0; fi < 6; ++fi) {
      const MbFace& f = *box.Face(fi);
      const auto loops = SampledLoops(f, 400);
      MbRect r;
      for (const auto& p : loops[0]) r.Include(p);
      std::mt19937 rng(7 + fi);
      std::uniform_real_distribution<double> ux(r.left - scale, r.right + scale),
          vy(r.bottom - scale, r.top + scale);
      for (int n = 0; n < 100; ++n) {
        const MbCartPoint uv(ux(rng), vy(rng));
        MbVector dir;
        int li = 0, ei = 0, side = 0;
        double t = 0, tol = 0;
        const double d = f.DistanceToBorder(uv, dir, li, ei, side, t, tol);
        EXPECT_NEAR(d, BruteDistance(loops, uv), 1e-9 * scale)
            << scale << " " << fi << " " << uv.x << " " << uv.y;
        EXPECT_GE(li, 0);
        EXPECT_NEAR(std::hypot(dir.x, dir.y), 1.0, Math::paramEpsilon);
        double dist = 0, w = 0;
        const MbCurveEdge* e = f.GetNearestEdge(uv, w, dist);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(dist, std::fabs(BruteDistance(loops, uv)), 1e-9 * scale);
        // w is the normalised edge parameter: the edge's own point there is the nearest point.
        MbCartPoint uvEdge;
        ASSERT_TRUE(e->Point(*f.GetSurface(), f.IsSameSense(), e->GetFacePlus() == &f, w, uvEdge));
        EXPECT_NEAR(std::hypot(uvEdge.x - uv.x, uvEdge.y - uv.y), dist, 1e-9 * scale);
      }
    }
  }
}

TEST(FaceBorder, EdgeCornerAndEmptyFace) {
  SolidPtr box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 4, 4, testkit::BrepForm::Bare)));
  const MbFace& f = *box.Face(1);
  const auto loops = SampledLoops(f, 4);
  const MbLoop* loop = f.GetLoop(0);
  MbVector dir;
  int li = 0, ei = 0, side = 0;
  double t = 0, tol = 0;
  // On an edge's middle: 0 and that edge.
  const MbCartPoint a = loops[0][0], b = loops[0][4], c = loops[0][8];
  const MbCartPoint mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
  EXPECT_EQ(f.DistanceToBorder(mid, dir, li, ei, side, t, tol), 0.0);
  EXPECT_EQ(li, 0);
  EXPECT_EQ(side, 0);
  // Beyond a convex corner along its bisector: outside, at the corner, the bisector inward.
  const MbVector in((a.x - b.x) + (c.x - b.x), (a.y - b.y) + (c.y - b.y));
  const double l = std::hypot(in.x, in.y);
  const MbCartPoint out(b.x - in.x / l, b.y - in.y / l);
  const double d = f.DistanceToBorder(out, dir, li, ei, side, t, tol);
  EXPECT_NEAR(d, -1.0, Math3D::metricAccuracy);
  EXPECT_NE(side, 0);
  EXPECT_NEAR(dir.x, in.x / l, 1e-9);
  EXPECT_NEAR(dir.y, in.y / l, 1e-9);
  EXPECT_GT(loop->GetEdgesCount(), 0u);
  // A face without usable edges: +1e300 inside the widened rectangle, -1e300 outside.
  MbFace empty(*f.GetSurface(), true);
  const MbSurface& s = *f.GetSurface();
  const MbCartPoint centre(0.5 * (s.GetUMin() + s.GetUMax()), 0.5 * (s.GetVMin() + s.GetVMax()));
  EXPECT_EQ(empty.DistanceToBorder(centre, dir, li, ei, side, t, tol), 1e300);
  EXPECT_EQ(li, -1);
  EXPECT_EQ(empty.DistanceToBorder(MbCartPoint(s.GetUMax() + 1, centre.y), dir, li, ei, side, t, tol),
            -1e300);
  // The short form of a face on a bare surface measures to its loops as the full form does; of a
  // face without loops it asks the surface.
  double tolS = 0, tolF = 0;
  EXPECT_EQ(f.DistanceToBorder(centre, tolF), f.DistanceToBorder(centre, dir, li, ei, side, t, tolS));
  EXPECT_EQ(tolF, tolS);
  EXPECT_EQ(empty.DistanceToBorder(centre, tolF), s.DistanceToBorder(centre, tolS));
  EXPECT_EQ(tolF, tolS);
  double w = 0, dist = 0;
  EXPECT_EQ(empty.GetNearestEdge(centre, w, dist), nullptr);
  EXPECT_EQ(dist, 1e300);
}

// The holed box on bare planes and cylinders, its edges surface curves on one of their faces'
// surfaces: every edge counts through its image on the face, the holes' circles on the top and the
// bottom included, so that each face measures as it does on its curve-bounded surface with edges on
// intersection curves. Points gathered about the holes' openings and over every face's rectangle.
TEST(FaceBorder, BareFacesCountEveryEdgeThroughItsImage) {
  SolidPtr bare(testkit::MakeHoledBox(testkit::BrepForm::Bare));
  SolidPtr bounded(testkit::WithIntersectionEdges(testkit::MakeHoledBox(testkit::BrepForm::Bounded)));
  std::mt19937 rng(4417);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // A hole's centre on the top face lies outside it, 2 from its circle.
  {
    const MbFace& top = *bare.Face(1);
    double u = 0, v = 0;
    top.GetSurface()->NearPointProjection(MbCartPoint3D(35, 25, 40), u, v, false);
    double tol = 0;
    EXPECT_NEAR(top.DistanceToBorder(MbCartPoint(u, v), tol), -2.0, Math3D::metricAccuracy);
  }
  int compared = 0, holes = 0;
  for (int fi = 0; fi < 66; ++fi) {
    const MbFace& fa = *bare.Face(fi);
    const MbFace& fb = *bounded.Face(fi);
    const MbSurface& sa = *fa.GetSurface();
    std::vector<MbCartPoint> probes;
    for (int k = 0; k < 60; ++k)
      probes.push_back(MbCartPoint(sa.GetUMin() + (1.2 * unit(rng) - 0.1) * (sa.GetUMax() - sa.GetUMin()),
                                   sa.GetVMin() + (1.2 * unit(rng) - 0.1) * (sa.GetVMax() - sa.GetVMin())));
    if (fi < 2)
      for (int k = 0; k < 200; ++k) {
        // About a random hole's opening, within 3 of its axis.
        const double x = 5 + 10 * static_cast<int>(10 * unit(rng)),
                     y = 5 + 10 * static_cast<int>(6 * unit(rng));
        const double a = 2 * M_PI * unit(rng), r = 3 * unit(rng);
        double u = 0, v = 0;
        sa.NearPointProjection(MbCartPoint3D(x + r * std::cos(a), y + r * std::sin(a), fi == 0 ? 0 : 40), u,
                               v, false);
        probes.push_back(MbCartPoint(u, v));
      }
    for (const MbCartPoint& uv : probes) {
      double ta = 0, tb = 0;
      const double da = fa.DistanceToBorder(uv, ta), db = fb.DistanceToBorder(uv, tb);
      // The images of the circles on the planes are exact; near the border the sides may differ by
      // the tolerances.
      if (std::fabs(db) < 10 * std::max(ta, tb)) continue;
      EXPECT_EQ(da > 0.0, db > 0.0) << fi << ": " << uv.x << " " << uv.y << ": " << da << " vs " << db;
      EXPECT_NEAR(da, db, Math3D::metricAccuracy) << fi << ": " << uv.x << " " << uv.y;
      ++compared;
      if (fi < 2 && db < 0.0) ++holes;
    }
  }
  EXPECT_GT(compared, 4000);
  EXPECT_GT(holes, 100);
}

TEST(FaceBorder, AnyPointOnNeedsIntersectionEdges) {
  SolidPtr bare(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 4, 4, testkit::BrepForm::Bare));
  MbCartPoint3D p(9, 9, 9);
  EXPECT_FALSE(bare.Face(1)->GetAnyPointOn(p));
  EXPECT_EQ(p.x, 9);
  SolidPtr box(testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 4, 4, 4, testkit::BrepForm::Bare)));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(box.Face(i)->GetAnyPointOn(p)) << i;
    for (double x : {p.x, p.y, p.z}) {
      EXPECT_GE(x, -Math3D::metricAccuracy);
      EXPECT_LE(x, 4 + Math3D::metricAccuracy);
    }
  }
}

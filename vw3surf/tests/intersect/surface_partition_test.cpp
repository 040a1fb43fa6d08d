// The surface partition of the interference search: the node counts by kind of surface and curve,
// node and patch numbering, the nodes by repeated addition, the partition box in its three forms,
// the built-once rule, clamped counts, and a whole-period patch at a pole kept in the search.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intersect/surface_partition.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

const MbCartPoint3D O(0, 0, 0);
const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

struct Held {
  MbSurface* s;
  explicit Held(MbSurface* surface) : s(surface) { ++s->useCount; }
  ~Held() { s->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

void WholeCounts(const MbSurface& s, int& nu, int& nv) {
  PartitionNodeCounts(s, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), nu, nv);
}

struct CountCase {
  const char* name;
  std::function<MbSurface*()> make;
  int nu, nv;
};

TEST(PartitionNodeCounts, TheTableOverWholeDomains) {
  auto segment = [] { return new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 0.3, 1)); };
  const CountCase cases[] = {
      {"plane z", [] { return new MbPlane(O, X, Y); }, 2, 2},
      {"plane (1, 1, 1)", [] { return new MbPlane(O, MbVector3D(1, -1, 0), MbVector3D(1, 1, -2)); }, 6, 6},
      {"cone", [] { return new MbConeSurface(MbPlacement3D(O, Z, X, false), 1.0, 0.4, 6.0); }, 11, 6},
      {"cylinder on Z", [] { return new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0); }, 11, 2},
      {"cylinder oblique",
       [] {
         return new MbCylinderSurface(MbPlacement3D(O, MbVector3D(1, 1, 1), MbVector3D(1, -1, 0), false), 2.0,
                                      5.0);
       },
       11, 6},
      {"sphere", [] { return new MbSphereSurface(O, 3.0); }, 11, 6},
      {"torus", [] { return new MbTorusSurface(MbPlacement3D(O, Z, X, false), 6.0, 2.0); }, 13, 11},
      {"spline 20 x 20", [] { return testkit::BenchSplineSurface(false); }, 20, 20},
      {"extrusion of an oblique segment", [&] { return new MbExtrusionSurface(*segment(), Z, true); }, 6, 6},
      {"revolution of a 3D arc of angle pi",
       [] {
         return new MbRevolutionSurface(
             *new MbArc3D(MbPlacement3D(MbCartPoint3D(3, 0, 0), Y, X, false), 1.0, M_PI), MbAxis3D(O, Z),
             2.0 * M_PI, true);
       },
       5, 11},
      {"offset of a torus",
       [] {
         return new MbOffsetSurface(*new MbTorusSurface(MbPlacement3D(O, Z, X, false), 6.0, 2.0), 0.5, true);
       },
       13, 11},
  };
  for (const CountCase& c : cases) {
    Held s(c.make());
    int nu = 0, nv = 0;
    WholeCounts(*s.s, nu, nv);
    EXPECT_EQ(nu, c.nu) << c.name;
    EXPECT_EQ(nv, c.nv) << c.name;
  }
}

TEST(PartitionNodeCounts, ScaledToTheRectangleExceptForPlanes) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0));
  int nu = 0, nv = 0;
  PartitionNodeCounts(*cyl.s, 0.0, M_PI, cyl.s->GetVMin(), cyl.s->GetVMax(), nu, nv);
  EXPECT_EQ(nu, 6); // max(2, trunc(11 x 0.5 + 0.5))
  PartitionNodeCounts(*cyl.s, 0.0, 0.01, cyl.s->GetVMin(), cyl.s->GetVMax(), nu, nv);
  EXPECT_EQ(nu, 2);
  Held plane(new MbPlane(O, MbVector3D(1, -1, 0), MbVector3D(1, 1, -2)));
  PartitionNodeCounts(*plane.s, 0.0, 0.01, 0.0, 0.01, nu, nv);
  EXPECT_EQ(nu, 6);
  EXPECT_EQ(nv, 6);
  // Non-finite or absurd rectangles stay within the bounds.
  PartitionNodeCounts(*cyl.s, 0.0, NAN, 0.0, 1e300, nu, nv);
  EXPECT_GE(nu, 2);
  EXPECT_LE(nv, kMaxPartitionNodes);
  // A bounded surface counts as its basis, scaled to the rectangle (a bounded basis is taken
  // apart when the bounded surface is made).
  Held bounded(new MbCurveBoundedSurface(*cyl.s, 0.0, M_PI, 0.0, 5.0));
  PartitionNodeCounts(*bounded.s, 0.0, M_PI, bounded.s->GetVMin(), bounded.s->GetVMax(), nu, nv);
  EXPECT_EQ(nu, 6);
}

TEST(SampleCounts, CurvesByKind) {
  // 3D: segments 2 or 6 by HasMinorCoordinate, arcs 11 angle / 2 pi, plane curves by their 2D curve.
  EXPECT_EQ(CurveSampleCount(MbLineSegment3D(O, MbCartPoint3D(1, 2, 0))), 2);
  EXPECT_EQ(CurveSampleCount(MbLineSegment3D(O, MbCartPoint3D(1, 2, 3))), 6);
  EXPECT_EQ(CurveSampleCount(MbArc3D(MbPlacement3D(O, Z, X, false), 1.0, M_PI)), 5);
  const MbPlacement3D place(O, Z, X, false);
  EXPECT_EQ(CurveSampleCount(MbPlaneCurve(place, MbCircle(MbCartPoint(0, 0), 1.0), false)), 11);
  // 2D, at least 2.
  EXPECT_EQ(Curve2DSampleCount(MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 1))), 6);
  EXPECT_EQ(Curve2DSampleCount(MbCircle(MbCartPoint(0, 0), 2.0)), 11);
  const MbArc halfArc(MbCartPoint(0, 0), 1.0, 0.0, M_PI, 1);
  ASSERT_NEAR(halfArc.GetTMax() - halfArc.GetTMin(), M_PI, 1e-12);
  EXPECT_EQ(Curve2DSampleCount(halfArc), 5);                                    // trunc(3 x 11 / 2 pi)
  EXPECT_EQ(Curve2DSampleCount(MbArc(MbCartPoint(0, 0), 1.0, 0.0, 1.0, 1)), 2); // 1, raised to 2
  SArray<MbCartPoint> points;
  for (int i = 0; i < 7; ++i) points.Add(MbCartPoint(i, i % 2));
  const MbPolyline polyline(points, false);
  EXPECT_EQ(Curve2DSampleCount(polyline), 14);
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  contour.AddSegment(new MbArc(MbCartPoint(1, 1), 1.0, -M_PI / 2, M_PI / 2, 1));
  EXPECT_EQ(Curve2DSampleCount(contour), 6 + 5);
}

TEST(SampleCounts, HasMinorCoordinate) {
  EXPECT_FALSE(HasMinorCoordinate(MbVector3D(0, 0, 0)));
  EXPECT_FALSE(HasMinorCoordinate(MbVector3D(1e-11, 0, 0)));
  EXPECT_TRUE(HasMinorCoordinate(MbVector3D(1, 1, 0.049)));
  EXPECT_FALSE(HasMinorCoordinate(MbVector3D(1, 1, 0.1)));
}

TEST(SurfacePartition, NumberingNodesAndPatches) {
  Held s(testkit::BenchSplineSurface(true));
  const double u0 = 1.0, u1 = 4.0, v0 = 2.0, v1 = 3.5;
  MbSurfacePartition p(*s.s, nullptr, u0, u1, 7, v0, v1, 5);
  ASSERT_EQ(p.GetUCount(), 7);
  ASSERT_EQ(p.GetVCount(), 5);
  ASSERT_EQ(p.GetPatchCount(), 24);
  double v = v0;
  for (int iv = 0; iv < 5; ++iv, v += p.GetDV()) {
    double u = u0;
    for (int iu = 0; iu < 7; ++iu, u += p.GetDU()) {
      const int i = iu + iv * 7;
      EXPECT_EQ(p.GetNodeU(i), u); // repeated addition, bit for bit
      EXPECT_EQ(p.GetNodeV(i), v);
      MbCartPoint3D q;
      s.s->_PointOn(u, v, q);
      EXPECT_EQ(p.GetNode(i), q);
    }
  }
  double a, b, c, d;
  p.GetPatchRange(8, a, b, c, d); // column 2, row 1
  EXPECT_EQ(a, p.GetNodeU(2 + 7));
  EXPECT_EQ(b, p.GetNodeU(3 + 14));
  EXPECT_EQ(c, p.GetNodeV(9));
  EXPECT_EQ(d, p.GetNodeV(17));
  // Every patch box holds its corner nodes; the partition box holds every patch box.
  for (int k = 0; k < p.GetPatchCount(); ++k) {
    const MbCube& box = p.GetBoxes()[k];
    EXPECT_FALSE(box.IsEmpty());
    const int l = k % 6 + (k / 6) * 7;
    for (int corner : {l, l + 1, l + 7, l + 8}) {
      const MbCartPoint3D& q = p.GetNode(corner);
      EXPECT_TRUE(q.x >= box.pmin.x && q.x <= box.pmax.x && q.y >= box.pmin.y && q.y <= box.pmax.y) << k;
    }
  }
  EXPECT_GE(p.GetThickness(), 1.05e-8);
}

TEST(SurfacePartition, PartitionBoxInItsThreeForms) {
  Held cyl(new MbCylinderSurface(MbPlacement3D(O, Z, X, false), 2.0, 5.0));
  // The surface's own box (computed first: a fresh surface has none), elementary: no widening.
  MbSurfacePartition own(*cyl.s, 5, 3);
  MbCube expected;
  cyl.s->AddYourGabaritTo(expected);
  EXPECT_EQ(own.GetBox().pmin, expected.pmin);
  EXPECT_EQ(own.GetBox().pmax, expected.pmax);
  // A given box, copied.
  const MbCube given(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1));
  MbSurfacePartition withBox(*cyl.s, &given, 0.0, 1.0, 3, 0.0, 1.0, 3);
  EXPECT_EQ(withBox.GetBox().pmax, given.pmax);
  // Accumulated: the union of the patches (of a quarter, so less than the whole surface's box).
  MbSurfacePartition acc(*cyl.s, 0.0, M_PI / 2, 0.0, 5.0);
  EXPECT_FALSE(acc.GetBox().IsEmpty());
  EXPECT_LT(acc.GetBox().pmin.x, 1e-6);
  EXPECT_GT(acc.GetBox().pmin.x, -0.5);
  // A spline's box is widened by the largest deviation of its patches.
  Held spline(testkit::BenchSplineSurface(false));
  MbSurfacePartition sp(*spline.s, 4, 4);
  MbCube sbox;
  spline.s->AddYourGabaritTo(sbox);
  EXPECT_LT(sp.GetBox().pmin.x, sbox.pmin.x);
  EXPECT_GT(sp.GetBox().pmax.z, sbox.pmax.z);
}

TEST(SurfacePartition, CountsBuiltOnceBorderPatchesAndClamps) {
  Held plane(new MbPlane(O, X, Y));
  MbSurfacePartition tiny(*plane.s, nullptr, 0.0, 1.0, 1, 0.0, 1.0, 0);
  EXPECT_EQ(tiny.GetUCount(), 2);
  EXPECT_EQ(tiny.GetVCount(), 2);
  EXPECT_EQ(tiny.GetPatchCount(), 1);
  const MbCartPoint3D* first = &tiny.GetNode(0);
  tiny.PartitionSurface(*plane.s, true, nullptr);
  EXPECT_EQ(&tiny.GetNode(0), first);
  EXPECT_EQ(tiny.GetPatchCount(), 1);

  MbSurfacePartition three(*plane.s, nullptr, 0.0, 1.0, 3, 0.0, 1.0, 3);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(three.IsBorderPatch(k));
  MbSurfacePartition five(*plane.s, nullptr, 0.0, 1.0, 5, 0.0, 1.0, 5);
  EXPECT_FALSE(five.IsBorderPatch(5));
  EXPECT_TRUE(five.IsBorderPatch(4));

  // A caller's absurd count is clamped before anything is allocated.
  MbSurfacePartition wide(*plane.s, nullptr, 0.0, 1.0, 100000000, 0.0, 1.0, 2);
  EXPECT_EQ(wide.GetUCount(), kMaxPartitionNodes);
  MbSurfacePartition square(*plane.s, nullptr, 0.0, 1.0, 2000, 0.0, 1.0, 2000);
  EXPECT_LE(size_t(square.GetUCount()) * size_t(square.GetVCount()), kMaxPartitionNodeTotal);
  EXPECT_GE(square.GetUCount(), 500);
}

TEST(SurfacePartition, AWholePeriodAtThePoleStaysInTheSearch) {
  // Two u nodes over the sphere's whole period: every patch has coincident u corners. Their boxes
  // hold the sphere's samples, so the plane z = 2.9 just below the pole meets the top patch.
  Held sphere(new MbSphereSurface(O, 3.0));
  MbSurfacePartition p(*sphere.s, 2, 4);
  ASSERT_EQ(p.GetPatchCount(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(p.GetBoxes()[k].IsEmpty()) << k;
  Held plane(new MbPlane(MbCartPoint3D(0, 0, 2.9), X, Y));
  MbSurfacePartition q(*plane.s, nullptr, -1.0, 1.0, 2, -1.0, 1.0, 2);
  EXPECT_TRUE(p.GetBoxes()[2].Intersect(q.GetBoxes()[0]));
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      double a, b, c, d;
      p.GetPatchRange(2, a, b, c, d);
      MbCartPoint3D x;
      sphere.s->_PointOn(a + (b - a) * i / 40.0, c + (d - c) * j / 40.0, x);
      const MbCube& box = p.GetBoxes()[2];
      EXPECT_TRUE(x.x >= box.pmin.x && x.x <= box.pmax.x && x.y >= box.pmin.y && x.y <= box.pmax.y &&
                  x.z >= box.pmin.z && x.z <= box.pmax.z);
    }
}

} // namespace

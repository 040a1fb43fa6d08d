// Lines of a view without occlusion: emptying of the outputs by their owning flag, outlines before
// edges in reverse edge order, pole edges and smooth seams left out, closed-form outlines of the
// cylinder, planar solids without outlines, lumps in their own places and order, polygons within
// their sag, the parallel distances and views that cannot be calculated.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/brep/lumps.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/outline_trace.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

using testkit::BrepForm;

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

// A parallel view looking along -y (the eye on the side of -y... the view z is -y).
MbPlacement3D SideView() {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
}

MbPolygon3D* Segment(double x) {
  auto* p = new MbPolygon3D();
  p->Add(MbFloatPoint3D(x, 0, 0));
  p->Add(MbFloatPoint3D(x, 1, 0));
  return p;
}

bool Near(const MbFloatPoint3D& a, const MbCartPoint3D& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

TEST(VisialLinesOutputs, OwningListsDeleteAndOthersOnlyReset) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, BrepForm::Bare));
  for (bool owns : {true, false}) {
    PArray<MbPolygon3D> lines(8, 4, owns);
    PArray<MbPolygon3D> smooth(8, 4, owns);
    MbPolygon3D* old = Segment(7);
    lines.Add(old);
    smooth.Add(Segment(8));
    MbPolygon3D* oldSmooth = smooth[0];
    CalculateVisialLines(*box.p, SideView(), 0, 0.01, lines, smooth);
    EXPECT_EQ(lines.Count(), 12u) << owns;
    EXPECT_EQ(smooth.Count(), 0u) << owns;
    EXPECT_GE(smooth.Capacity(), 8u) << "capacity kept";
    if (!owns) {
      // Still alive and the caller's; every new polygon is the caller's too.
      EXPECT_EQ(old->Count(), 2u);
      EXPECT_FLOAT_EQ((*oldSmooth)[0].x, 8.0f);
      delete old;
      delete oldSmooth;
      lines.HardFlush();
    }
  }
}

TEST(VisialLinesOutputs, TaggedOwningAndNonOwning) {
  SArray<MbLump> lumps;
  SolidPtr box(testkit::MakeTwoLumps(1, MbMatrix3D(), MbMatrix3D().Move(3, 0, 0), BrepForm::Bare, lumps));
  for (bool owns : {true, false}) {
    PArray<MbPolygon3DSolid> outs(4, 4, owns);
    auto* old = new MbPolygon3DSolid(nullptr, Segment(1));
    outs.Add(old);
    CalculateOuts(lumps, SideView(), 0, 0.01, outs);
    EXPECT_EQ(outs.Count(), 0u) << "planar faces have no outlines";
    EXPECT_GE(outs.Capacity(), 4u);
    if (!owns) {
      EXPECT_EQ(old->GetPolygon().Count(), 2u);
      delete old;
    }
  }
}

TEST(VisialLinesOrder, BoxEdgesInReverseEdgeOrderAndNoOutlines) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, BrepForm::Bare));
  PArray<MbPolygon3D> outs;
  CalculateOuts(*box.p, SideView(), 0, 0.01, outs);
  EXPECT_EQ(outs.Count(), 0u);

  PArray<MbPolygon3D> lines;
  PArray<MbPolygon3D> smooth;
  CalculateVisialLines(*box.p, SideView(), 0, 0.01, lines, smooth);
  PArray<MbCurveEdge> edges(0, 10, false);
  box.p->GetEdgesArray(edges);
  ASSERT_EQ(lines.Count(), edges.Count());
  for (unsigned k = 0; k < lines.Count(); ++k) {
    const MbCurve3D* curve = edges[edges.Count() - 1 - k]->GetSpaceCurve();
    ASSERT_NE(curve, nullptr);
    const MbPolygon3D& p = *lines[k];
    MbCartPoint3D start;
    MbCartPoint3D end;
    curve->_PointOn(curve->GetTMin(), start);
    curve->_PointOn(curve->GetTMax(), end);
    EXPECT_TRUE(Near(p[0], start, 1e-6)) << k;
    EXPECT_TRUE(Near(p[p.Count() - 1], end, 1e-6)) << k;
  }
}

// The cylinder from the side: the two generators at x = -r and x = r first, then its two circles
// once each; its smooth seam is left out.
TEST(VisialLinesCylinder, GeneratorsFirstThenCirclesWithoutSmoothSeam) {
  const double r = 1.5;
  const double h = 2.0;
  SolidPtr cyl(
      testkit::WithIntersectionEdges(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), r, h, BrepForm::Bare)));
  PArray<MbCurveEdge> edges(0, 10, false);
  cyl.p->GetEdgesArray(edges);
  unsigned drawn = 0;
  for (unsigned i = 0; i < edges.Count(); ++i) {
    const bool seamSmooth = edges[i]->IsSeam() && edges[i]->IsSmooth();
    if (!seamSmooth && !edges[i]->IsPole()) ++drawn;
  }
  ASSERT_EQ(drawn, 2u);

  PArray<MbPolygon3D> outs;
  CalculateOuts(*cyl.p, SideView(), 0, 0.01, outs);
  ASSERT_EQ(outs.Count(), 2u);
  std::vector<double> xs;
  for (unsigned k = 0; k < outs.Count(); ++k) {
    const MbPolygon3D& p = *outs[k];
    ASSERT_GE(p.Count(), 2u);
    for (unsigned i = 0; i < p.Count(); ++i) {
      EXPECT_NEAR(std::fabs(p[i].x), r, 1e-5);
      EXPECT_NEAR(p[i].y, 0.0, 1e-5);
    }
    EXPECT_NEAR(std::fabs(p[p.Count() - 1].z - p[0].z), h, 1e-5);
    xs.push_back(p[0].x);
  }
  EXPECT_LT(xs[0] * xs[1], 0.0) << "one on each side";

  PArray<MbPolygon3D> lines;
  PArray<MbPolygon3D> smooth;
  CalculateVisialLines(*cyl.p, SideView(), 0, 0.01, lines, smooth);
  ASSERT_EQ(lines.Count() + smooth.Count(), 2u + drawn);
  for (unsigned k = 0; k < 2; ++k) EXPECT_NEAR(std::fabs((*lines[k])[0].x), r, 1e-5) << "outlines first";
  // The circles: every point on its circle, every chord within the sag (up to the walk's rounding
  // of its step count to a whole number).
  const double sag = 0.01;
  unsigned circles = 0;
  for (unsigned k = 2; k < lines.Count(); ++k) {
    const MbPolygon3D& p = *lines[k];
    const double z = p[0].z;
    EXPECT_TRUE(std::fabs(z) < 1e-6 || std::fabs(z - h) < 1e-6);
    for (unsigned i = 0; i < p.Count(); ++i) {
      EXPECT_NEAR(std::hypot(p[i].x, p[i].y), r, 1e-5);
      EXPECT_NEAR(p[i].z, z, 1e-6);
      if (i == 0) continue;
      const double chord = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
      const double deviation = r - std::sqrt(std::max(0.0, r * r - chord * chord / 4));
      EXPECT_LE(deviation, 1.05 * sag) << k << " " << i;
    }
    ++circles;
  }
  EXPECT_EQ(circles, 2u);
}

// The sphere with its pole edges on intersection curves of the sphere with itself, as a modeller
// leaves them: neither they nor its smooth seam are drawn.
TEST(VisialLinesSphere, NoPoleEdgeAndNoSmoothSeam) {
  SolidPtr sphere(
      testkit::WithIntersectionEdges(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 2, BrepForm::Bare)));
  PArray<MbCurveEdge> edges(0, 10, false);
  sphere.p->GetEdgesArray(edges);
  unsigned poles = 0;
  for (MbCurveEdge* edge : edges) {
    const auto* c = dynamic_cast<const MbSurfaceCurve*>(edge->GetCurve());
    if (c == nullptr || (edge->GetFacePlus() != nullptr && edge->GetFaceMinus() != nullptr)) continue;
    MbCartPoint a, b;
    double ta = c->GetCurve().GetTMin();
    double tb = c->GetCurve().GetTMax();
    c->GetCurve().PointOn(ta, a);
    c->GetCurve().PointOn(tb, b);
    edge->ChangeCurve(
        *new MbSurfaceIntersectionCurve(c->GetSurface(), c->GetCurve(), c->GetSurface(), a, b, 0));
    ASSERT_TRUE(edge->IsPole());
    ++poles;
  }
  ASSERT_EQ(poles, 2u);
  PArray<MbPolygon3D> outs;
  CalculateOuts(*sphere.p, SideView(), 0, 0.01, outs);
  PArray<MbPolygon3D> lines;
  PArray<MbPolygon3D> smooth;
  CalculateVisialLines(*sphere.p, SideView(), 0, 0.01, lines, smooth);
  EXPECT_EQ(lines.Count(), outs.Count()) << "outlines only";
  EXPECT_EQ(smooth.Count(), 0u);
}

TEST(VisialLinesDistance, ZeroAndFarDistancesAreParallel) {
  SolidPtr cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, BrepForm::Bare));
  PArray<MbPolygon3D> reference;
  CalculateOuts(*cyl.p, SideView(), 0, 0.01, reference);
  ASSERT_EQ(reference.Count(), 2u);
  for (double d : {Math3D::lengthMax, -Math3D::lengthMax, 2 * Math3D::lengthMax, Math3D::lengthEpsilon / 2}) {
    PArray<MbPolygon3D> outs;
    CalculateOuts(*cyl.p, SideView(), d, 0.01, outs);
    ASSERT_EQ(outs.Count(), reference.Count()) << d;
    for (unsigned k = 0; k < outs.Count(); ++k) {
      ASSERT_EQ(outs[k]->Count(), reference[k]->Count()) << d;
      for (unsigned i = 0; i < outs[k]->Count(); ++i) {
        EXPECT_EQ((*outs[k])[i].x, (*reference[k])[i].x) << d;
        EXPECT_EQ((*outs[k])[i].z, (*reference[k])[i].z) << d;
      }
    }
  }
}

TEST(VisialLinesFailures, NonFiniteViewsGiveEmptyOutputs) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, BrepForm::Bare));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  MbPlacement3D bad = SideView();
  bad.origin.x = nan;
  struct Case {
    MbPlacement3D place;
    double distance;
    double sag;
  };
  const Case cases[] = {
      {bad, 0, 0.01}, {SideView(), nan, 0.01}, {SideView(), inf, 0.01}, {SideView(), 0, nan}};
  for (const Case& c : cases) {
    PArray<MbPolygon3D> lines;
    PArray<MbPolygon3D> smooth;
    lines.Add(Segment(1));
    CalculateVisialLines(*box.p, c.place, c.distance, c.sag, lines, smooth);
    EXPECT_EQ(lines.Count(), 0u);
    PArray<MbPolygon3D> outs;
    CalculateOuts(*box.p, c.place, c.distance, c.sag, outs);
    EXPECT_EQ(outs.Count(), 0u);
  }
}

TEST(VisialLinesPolygons, ZeroLengthCurveGivesNoneAndOthersStillConvert) {
  PArray<MbCurve3D> curves(0, 20, true);
  curves.Add(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  curves.Add(new MbLineSegment3D(MbCartPoint3D(2, 2, 2), MbCartPoint3D(2, 2, 2)));
  curves.Add(new MbLineSegment3D(MbCartPoint3D(0, 1, 0), MbCartPoint3D(0, 1, 3)));
  PArray<MbPolygon3D> polygons;
  CurvesToPolygons(curves, 0.01, polygons);
  EXPECT_EQ(curves.Count(), 0u);
  EXPECT_EQ(curves.Capacity(), 0u);
  ASSERT_EQ(polygons.Count(), 2u);
  EXPECT_FLOAT_EQ((*polygons[0])[1].x, 1.0f);
  EXPECT_FLOAT_EQ((*polygons[1])[1].z, 3.0f);
}

// Two lumps of one box: two sets of edges in lump order, each the box's own lines carried by its
// lump's matrix, tagged by its component; a lump whose matrix cannot be inverted is looked at
// with the view unchanged.
TEST(VisialLinesLumps, EachLumpInItsPlaceInLumpOrder) {
  auto* first = reinterpret_cast<IfComponent*>(0x10);
  auto* second = reinterpret_cast<IfComponent*>(0x20);
  MbMatrix3D a;
  a.Move(5, 0, 0);
  MbMatrix3D b;
  b.Rotate(2, 0.5).Move(0, -4, 1);
  SArray<MbLump> lumps;
  SolidPtr box(testkit::MakeTwoLumps(1, a, b, BrepForm::Bare, lumps, first, second));
  PArray<MbPolygon3D> own;
  PArray<MbPolygon3D> ownSmooth;
  CalculateVisialLines(*box.p, SideView(), 0, 0.01, own, ownSmooth);
  ASSERT_EQ(own.Count(), 12u);

  PArray<MbPolygon3DSolid> tagged;
  PArray<MbPolygon3DSolid> taggedSmooth;
  CalculateVisialLines(lumps, SideView(), 0, 0.01, tagged, taggedSmooth);
  PArray<MbPolygon3D> plain;
  PArray<MbPolygon3D> plainSmooth;
  CalculateVisialLines(lumps, SideView(), 0, 0.01, plain, plainSmooth);
  ASSERT_EQ(tagged.Count(), 24u);
  ASSERT_EQ(plain.Count(), 24u);
  EXPECT_EQ(taggedSmooth.Count() + plainSmooth.Count(), 0u);
  for (unsigned k = 0; k < 24; ++k) {
    const MbMatrix3D& m = k < 12 ? a : b;
    EXPECT_EQ(tagged[k]->GetTag(), k < 12 ? first : second);
    const MbPolygon3D& expected = *own[k % 12];
    const MbPolygon3D& got = tagged[k]->GetPolygon();
    ASSERT_EQ(got.Count(), expected.Count());
    for (unsigned i = 0; i < got.Count(); ++i) {
      MbCartPoint3D p = expected[i].GetCartPoint();
      p.Transform(m);
      EXPECT_TRUE(Near(got[i], p, 1e-5)) << k << " " << i;
      EXPECT_TRUE(Near((*plain[k])[i], p, 1e-5)) << k << " " << i;
    }
  }

  SArray<MbLump> flat;
  MbMatrix3D singular;
  singular.ScaleZ(0);
  SolidPtr cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, BrepForm::Bare));
  MbCube cube;
  flat.Add(MbLump(first, cyl.p, singular, 1.7, cube));
  PArray<MbPolygon3D> outs;
  CalculateOuts(flat, SideView(), 0, 0.01, outs);
  ASSERT_EQ(outs.Count(), 2u) << "the view unchanged finds the generators";
  for (unsigned i = 0; i < outs[0]->Count(); ++i)
    EXPECT_NEAR((*outs[0])[i].z, 0.0, 1e-9) << "carried by the matrix";
}

} // namespace

namespace {

// The sphere traced: one closed outline per view whose trace nodes lie on the great circle across
// the view (radius r, view depth 0) within the solver's tolerance, and whose polygon stays within
// the chord sag of the trace steps; in parallel views from several directions.
TEST(OutlineTrace, SphereGivesOneClosedCircle) {
  const double r = 2.0;
  SolidPtr sphere(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), r, BrepForm::Bare));
  const MbVector3D dirs[] = {MbVector3D(1, 1, 1), MbVector3D(0.3, -0.2, 0.9), MbVector3D(-0.5, 0.1, -0.4)};
  // A trace step is straight in the parameters and its u and v parts each turn the normal by at
  // most the deviation sag: its image stays within the sag of a chord of twice that angle.
  const double chordSag = r * (1 - std::cos(Math3D::deviateSag));
  for (const MbVector3D& z : dirs) {
    MbVector3D x = MbVector3D(0, 0, 1) | z;
    if (x.Length() < 1e-6) x = MbVector3D(1, 0, 0);
    const MbPlacement3D view(MbCartPoint3D(0, 0, 0), z, x, false);
    MbVector3D n = z;
    n.Normalize();
    PArray<MbCurve3D> curves(0, 10, true);
    CalculateOutCurves(*sphere.p, view, 0, curves);
    ASSERT_EQ(curves.Count(), 1u) << z.x << " " << z.y << " " << z.z;
    const MbCurve3D& c = *curves[0];
    MbCartPoint3D first, last;
    c._PointOn(c.GetTMin(), first);
    c._PointOn(c.GetTMax(), last);
    EXPECT_LT(first.DistanceToPoint(last), 1e-6) << "closed";
    unsigned nodes = 0;
    for (double t = c.GetTMin(); t <= c.GetTMax(); t += 1.0, ++nodes) {
      MbCartPoint3D q;
      c._PointOn(t, q);
      EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), r, 1e-9);
      EXPECT_NEAR(q.x * n.x + q.y * n.y + q.z * n.z, 0.0, 1e-6) << t;
    }
    EXPECT_GT(nodes, 20u);
    EXPECT_LE(nodes, 152u);
    PArray<MbPolygon3D> outs;
    CalculateOuts(*sphere.p, view, 0, 0.001, outs);
    ASSERT_EQ(outs.Count(), 1u);
    for (unsigned i = 0; i < outs[0]->Count(); ++i) {
      const MbCartPoint3D q = (*outs[0])[i].GetCartPoint();
      EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), r, chordSag);
      EXPECT_NEAR(q.x * n.x + q.y * n.y + q.z * n.z, 0.0, chordSag);
    }
  }
}

// Seen from the side the outline runs through both poles: open pieces between the poles, along
// the meridians u = pi and the seam, whose nodes all lie on the circle.
TEST(OutlineTrace, SphereFromTheSideRunsPoleToPole) {
  const double r = 2.0;
  SolidPtr sphere(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), r, BrepForm::Bare));
  PArray<MbCurve3D> curves(0, 10, true);
  CalculateOutCurves(*sphere.p, SideView(), 0, curves);
  ASSERT_GE(curves.Count(), 2u);
  double reach = 0.0;
  for (unsigned k = 0; k < curves.Count(); ++k) {
    const MbCurve3D& c = *curves[k];
    for (double t = c.GetTMin(); t <= c.GetTMax(); t += 1.0) {
      MbCartPoint3D q;
      c._PointOn(t, q);
      EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), r, 1e-9);
      EXPECT_NEAR(q.y, 0.0, 1e-6);
      reach = std::max(reach, std::fabs(q.z));
    }
  }
  EXPECT_GT(reach, 0.99 * r) << "up to the poles";
}

} // namespace

namespace {

// Su x Sv by central differences of the surface's points.
MbVector3D DiffNormal(const MbSurface& s, double u, double v) {
  const double h = 1e-6;
  MbCartPoint3D a, b, c, d;
  s._PointOn(u + h, v, a);
  s._PointOn(u - h, v, b);
  s._PointOn(u, v + h, c);
  s._PointOn(u, v - h, d);
  const MbVector3D su = (a - b) / (2 * h);
  const MbVector3D sv = (c - d) / (2 * h);
  MbVector3D n = su | sv;
  n.Normalize();
  return n;
}

// A face on a whole torus seen obliquely: every trace node has its normal across the view (by
// differences of the surface's points), and every sign change of that normal's view component on
// a dense parameter grid lies near a traced point.
TEST(OutlineTrace, TorusAgainstADenseScan) {
  const double major = 3.0, minor = 1.0;
  MbTorusSurface* torus = new MbTorusSurface(MbPlacement3D(), major, minor);
  std::unique_ptr<MbFace> holder(new MbFace(*torus, true));
  MbFace* face = holder.get();
  MbVector3D dir(0.3, -0.5, 0.8);
  dir.Normalize();
  const MbVector3D x = MbVector3D(0, 0, 1) | dir;
  const MbPlacement3D view(MbCartPoint3D(0, 0, 0), dir, x, false);
  MbDetachMatrix matrix(view, 0);
  {
    MbDetachBody body;
    RPArray<MbFace> faces(0, 1);
    faces.Add(face);
    body.AddFaces(&matrix, faces);
    PArray<MbCurve3D> curves(0, 10, true);
    ASSERT_TRUE(CalculateBodyOutlines(body, curves, Math3D::deviateSag));
    ASSERT_GE(curves.Count(), 2u);
    std::vector<MbCartPoint3D> points;
    for (unsigned k = 0; k < curves.Count(); ++k) {
      const auto& c = dynamic_cast<const MbSurfaceCurve&>(*curves[k]);
      ASSERT_LE(c.GetTMax() - c.GetTMin(), 2 * 150.0 + 1);
      for (double t = c.GetTMin(); t <= c.GetTMax(); t += 1.0) {
        MbCartPoint uv;
        double tt = t;
        c.GetCurve().PointOn(tt, uv);
        EXPECT_NEAR(DiffNormal(*torus, uv.x, uv.y) * dir, 0.0, 1e-5) << k << " " << t;
      }
      MbPolygon3D polygon;
      curves[k]->CalculatePolygon(0.001, polygon);
      for (unsigned i = 0; i < polygon.Count(); ++i) points.push_back(polygon[i].GetCartPoint());
    }
    const int n = 120;
    const double pu = torus->GetUMax() - torus->GetUMin(), pv = torus->GetVMax() - torus->GetVMin();
    const double cell = (major + minor) * 2 * M_PI / n;
    unsigned changes = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double u = torus->GetUMin() + pu * i / n, v = torus->GetVMin() + pv * j / n;
        const double z0 = DiffNormal(*torus, u, v) * dir;
        const double z1 = DiffNormal(*torus, u + pu / n, v) * dir;
        if ((z0 > 0) == (z1 > 0)) continue;
        ++changes;
        MbCartPoint3D q;
        torus->_PointOn(u + 0.5 * pu / n, v, q);
        double best = 1e300;
        for (const MbCartPoint3D& p : points) best = std::min(best, p.DistanceToPoint(q));
        EXPECT_LT(best, 2 * cell) << u << " " << v;
      }
    }
    EXPECT_GT(changes, 0u);
  }
}

// A face on a quarter of the torus (a curve-bounded surface): only the parts of the silhouettes
// inside its bounds come out.
TEST(OutlineTrace, BoundedFaceKeepsTheInsideParts) {
  MbTorusSurface& torus = *new MbTorusSurface(MbPlacement3D(), 3.0, 1.0);
  ++torus.useCount;
  const double u0 = 0.0, u1 = 0.5 * M_PI;
  std::unique_ptr<MbFace> face(
      new MbFace(*new MbCurveBoundedSurface(torus, u0, u1, torus.GetVMin(), torus.GetVMax()), true));
  MbVector3D dir(0.3, -0.5, 0.8);
  dir.Normalize();
  MbDetachMatrix matrix(MbPlacement3D(MbCartPoint3D(0, 0, 0), dir, MbVector3D(0, 0, 1) | dir, false), 0);
  MbDetachBody body;
  RPArray<MbFace> faces(0, 1);
  faces.Add(face.get());
  body.AddFaces(&matrix, faces);
  PArray<MbCurve3D> curves(0, 10, true);
  CalculateBodyOutlines(body, curves, Math3D::deviateSag);
  ASSERT_GE(curves.Count(), 1u);
  for (unsigned k = 0; k < curves.Count(); ++k) {
    const auto& c = dynamic_cast<const MbSurfaceCurve&>(*curves[k]);
    for (int i = 0; i <= 20; ++i) {
      MbCartPoint uv;
      double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / 20;
      c.GetCurve().PointOn(t, uv);
      EXPECT_GE(uv.x, u0 - 1e-6);
      EXPECT_LE(uv.x, u1 + 1e-6);
      EXPECT_NEAR(DiffNormal(torus, uv.x, uv.y) * dir, 0.0, 1e-2) << k << " " << i;
    }
  }
  curves.HardFlush();
  face.reset();
  torus.Release();
}

// Seeds at a pole give nothing; a seed on the path of an earlier trace gives no second polyline.
TEST(OutlineTrace, PoleSeedsAndSeedsOnEarlierTraces) {
  SolidPtr sphere(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 2, BrepForm::Bare));
  MbVector3D dir(1, 1, 1);
  dir.Normalize();
  MbDetachMatrix matrix(MbPlacement3D(MbCartPoint3D(0, 0, 0), dir, MbVector3D(0, 0, 1) | dir, false), 0);
  MbDetachBody body;
  PArraySort<MbFace> faces(1, false);
  CollectFaces(*sphere.p, faces);
  body.AddFaces(&matrix, faces);
  PrepareAllSurfaces(body, false);
  MbDetachSurface& s = *body.surfaces[0];
  ASSERT_GT(s.seeds.Count(), 1u) << "the net finds several seeds on the one outline";
  PArraySort<SArray<MbCartPoint>> out(2, true);
  EXPECT_TRUE(TraceOutlines(s, Math3D::deviateSag, out));
  EXPECT_EQ(out.Count(), 1u);
  EXPECT_EQ(s.seeds.Count(), 0u);

  out.Flush(defDelete);
  s.seeds.Add(new MbCartPoint(1.0, 0.5 * M_PI));
  s.seeds.Add(new MbCartPoint(2.0, -0.5 * M_PI));
  EXPECT_FALSE(TraceOutlines(s, Math3D::deviateSag, out));
  EXPECT_EQ(out.Count(), 0u);
}

// A fine sag makes the circle longer than 150 steps: a forward trace is cut after 150 points
// (the 151st ends it) and has no backward pass; no polyline is longer than both directions.
TEST(OutlineTrace, TracesAreCutAfter150Points) {
  SolidPtr sphere(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 2, BrepForm::Bare));
  MbVector3D dir(1, 1, 1);
  dir.Normalize();
  MbDetachMatrix matrix(MbPlacement3D(MbCartPoint3D(0, 0, 0), dir, MbVector3D(0, 0, 1) | dir, false), 0);
  MbDetachBody body;
  PArraySort<MbFace> faces(1, false);
  CollectFaces(*sphere.p, faces);
  body.AddFaces(&matrix, faces);
  PrepareAllSurfaces(body, false);
  PArraySort<SArray<MbCartPoint>> out(2, true);
  ASSERT_TRUE(TraceOutlines(*body.surfaces[0], 0.004, out));
  ASSERT_GE(out.Count(), 1u);
  EXPECT_EQ(out[0]->Count(), 1u + 151u) << "the seed and the forward points only";
  for (unsigned k = 0; k < out.Count(); ++k) EXPECT_LE(out[k]->Count(), 1u + 2 * 151u);
}

} // namespace

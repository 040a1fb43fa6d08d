// The outline crossings: the cusps of an outline's projection against a dense scan of the projected
// tangent, the crossings of an edge with an outline against a dense scan of both curves in the
// face's parameter plane, and the whole step on the cylinder, the sphere and the holed box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/outline_crossings.h"
#include "vw3topo/hidden/outline_trace.h"
#include "vw3topo/hidden/piece_split.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/hidden/visial_lines.h"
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

// The view from the side: looking along +y, x to the right, z up.
MbPlacement3D SideView() {
  return MbPlacement3D(MbCartPoint3D(0, -50, 0), MbVector3D(0, -1, 0), MbVector3D(1, 0, 0), false);
}

MbPlacement3D ObliqueView() {
  MbVector3D z(0.37, 0.52, 0.77);
  z.Normalize();
  MbCartPoint3D o(0.3, -0.2, 0.1);
  o.Move(z * 300.0);
  return MbPlacement3D(o, z, MbVector3D(1, -1, 0.2), false);
}

// The solid taken in as the engine takes it in: faces, prepared surfaces with hot places, edges,
// then the exact outlines of the surfaces and the traced ones.
struct Scene {
  // outlined: the index of a face marked as having outlines before the edges are taken in, or -1.
  Scene(MbSolid* s, const MbPlacement3D& view, bool outlines = true, int outlined = -1)
      : solid(s), matrix(view, 0.0) {
    PArraySort<MbFace> faces(1, false);
    CollectFaces(*solid.p, faces);
    body.AddFaces(&matrix, faces);
    PrepareAllSurfaces(body, true);
    if (outlined >= 0) body.surfaces[static_cast<unsigned>(outlined)]->hasOutlines = true;
    PArray<MbCurveEdge> edges(0, 1, false);
    solid.p->GetEdgesArray(edges);
    body.AddEdges(&matrix, edges);
    for (MbDetachSurface* surface : body.surfaces) {
      if (!outlines) break;
      for (unsigned i = 0; i < surface->outlines.Count(); ++i) {
        MbSurfaceCurve* c = surface->outlines[i];
        if (c == nullptr) continue;
        ++c->useCount;
        body.AddOutlineCurve(&matrix, *c, surface);
        c->Release();
        surface->outlines[i] = nullptr;
      }
      if (surface->seeds.Count() != 0) {
        PArraySort<SArray<MbCartPoint>> chains(2, true);
        TraceOutlines(*surface, Math3D::deviateSag, chains);
        body.AddOutlineCurves(&matrix, surface, chains);
      }
      surface->seeds.Flush(defDelete);
      surface->outlines.Flush(defDelete);
    }
  }
  SolidPtr solid;
  MbDetachMatrix matrix;
  MbDetachBody body;
};

MbCartPoint3D PointAt(const MbDetachCurve& c, double t) {
  MbCartPoint3D p;
  c.edge->curve->PointOn(t, p);
  return p;
}

} // namespace

// Cusps: an outline on a plane seen edge-on (the plane holds the view direction), so that the
// projected face normal is constant and at right angles to the projected curve, which runs back
// and forth along one line. The truth is a dense scan of the projected x along the curve.
TEST(FindOutlineCusps, ParametersWhereTheProjectionTurnsBackAgainstADenseScan) {
  MbDetachMatrix matrix(SideView(), 0.0); // view x = world x, the plane z = 0 seen edge-on
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  std::unique_ptr<MbFace> face(new MbFace(*plane, true));
  MbDetachSurface surface(&matrix, face.get());
  surface.surface = plane;
  ++plane->useCount;
  std::mt19937 random(131);
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
  unsigned checked = 0;
  for (int round = 0; round < 40; ++round) {
    SArray<MbCartPoint> points;
    SArray<double> ts;
    const unsigned n = 4 + static_cast<unsigned>(round % 5);
    for (unsigned i = 0; i < n; ++i) {
      points.Add(MbCartPoint(coordinate(random), i + 0.3 * coordinate(random)));
      ts.Add(i);
    }
    MbCubicSpline* spline = new MbCubicSpline();
    ASSERT_TRUE(spline->Init(points, ts, false));
    MbDetachBody body;
    MbDetachEdge* edge = nullptr;
    {
      MbSurfaceCurve outline(*plane, *spline, true);
      edge = new MbDetachEdge(&matrix, outline, &surface);
    }
    body.edges.Add(edge);
    ASSERT_NE(edge->curve, nullptr);
    const double t0 = edge->curve->GetTMin(), t1 = edge->curve->GetTMax();
    // The truth: where the world x along the curve turns back.
    std::vector<double> truth;
    const int steps = 20000;
    double previous = 0.0;
    for (int i = 0; i < steps; ++i) {
      MbCartPoint3D a, b;
      edge->curve->_PointOn(t0 + (t1 - t0) * i / steps, a);
      edge->curve->_PointOn(t0 + (t1 - t0) * (i + 1) / steps, b);
      const double dx = b.x - a.x;
      if (i > 0 && dx * previous < 0) truth.push_back(t0 + (t1 - t0) * i / steps);
      previous = dx;
    }
    // A sub-range and the whole range.
    for (const std::pair<double, double>& range :
         {std::make_pair(t0, t1), std::make_pair(t0 + 0.3 * (t1 - t0), t0 + 0.8 * (t1 - t0))}) {
      MbDetachCurve piece(edge, range.first, range.second, nullptr, nullptr);
      SArray<double> found;
      FindOutlineCusps(piece, found);
      const PArraySort<MbHotCurve>& samples = edge->hotCurves;
      ASSERT_GE(samples.Count(), 2u);
      double gap = 0.0;
      for (unsigned i = 1; i < samples.Count(); ++i)
        gap = std::max(gap, samples[i]->parameter - samples[i - 1]->parameter);
      std::vector<double> inside;
      for (double t : truth)
        if (t > range.first + gap && t < range.second - gap) inside.push_back(t);
      bool apart = true;
      for (size_t i = 1; i < truth.size(); ++i) apart = apart && truth[i] - truth[i - 1] > 3 * gap;
      for (unsigned k = 0; k < found.Count(); ++k) {
        EXPECT_GE(found[k], range.first);
        EXPECT_LE(found[k], range.second);
        if (k > 0) {
          EXPECT_GT(found[k], found[k - 1]);
        }
        double nearest = 1e300;
        for (double t : truth) nearest = std::min(nearest, std::fabs(t - found[k]));
        EXPECT_LE(nearest, gap) << round << " a cusp found where the projection goes on";
        bool isSample = false;
        for (unsigned i = 0; i < samples.Count(); ++i)
          isSample = isSample || samples[i]->parameter == found[k];
        EXPECT_TRUE(isSample);
      }
      for (double t : inside) {
        double nearest = 1e300;
        for (unsigned k = 0; k < found.Count(); ++k) nearest = std::min(nearest, std::fabs(t - found[k]));
        EXPECT_LE(nearest, gap) << round << " a cusp missed at " << t;
      }
      if (apart && truth.size() == inside.size()) {
        EXPECT_EQ(found.Count(), inside.size()) << round;
      }
      checked += static_cast<unsigned>(inside.size());
    }
  }
  EXPECT_GT(checked, 40u) << "the random curves turn back often enough";
}

// A curve that never turns back has no cusps; a piece without samples before its end none either.
TEST(FindOutlineCusps, NoneOnACurveThatGoesOn) {
  MbDetachMatrix matrix(SideView(), 0.0);
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  std::unique_ptr<MbFace> face(new MbFace(*plane, true));
  MbDetachSurface surface(&matrix, face.get());
  surface.surface = plane;
  ++plane->useCount;
  SArray<MbCartPoint> points;
  SArray<double> ts;
  for (int i = 0; i < 6; ++i) {
    points.Add(MbCartPoint(0.5 * i + 0.1 * std::sin(i), std::cos(1.3 * i)));
    ts.Add(i);
  }
  MbCubicSpline* spline = new MbCubicSpline();
  ASSERT_TRUE(spline->Init(points, ts, false));
  MbDetachBody body;
  MbDetachEdge* edge = nullptr;
  {
    MbSurfaceCurve outline(*plane, *spline, true);
    edge = new MbDetachEdge(&matrix, outline, &surface);
  }
  body.edges.Add(edge);
  MbDetachCurve piece(edge, edge->curve->GetTMin(), edge->curve->GetTMax(), nullptr, nullptr);
  SArray<double> found;
  FindOutlineCusps(piece, found);
  EXPECT_EQ(found.Count(), 0u);
  EXPECT_GE(edge->hotCurves.Count(), 2u);
  MbDetachCurve empty(edge, edge->curve->GetTMin(), edge->curve->GetTMin(), nullptr, nullptr);
  FindOutlineCusps(empty, found);
  EXPECT_EQ(found.Count(), 0u);
}

namespace {

// What CrossOutlines must leave: every list but edgeCurves empty, outlineCurves not owning, each
// outline piece on a detach edge of its own (owned by edges) with vertices of kind 5 or 4 at its
// ends standing at its curve's end points.
void ExpectMovedOutlines(const MbDetachBody& b) {
  EXPECT_EQ(b.outlineCurves.Count(), 0u);
  EXPECT_FALSE(b.outlineCurves.Owns());
  EXPECT_EQ(b.outlineSideCurves.Count(), 0u);
  EXPECT_FALSE(b.outlineSideCurves.Owns());
  std::vector<const MbDetachEdge*> seen;
  for (const MbDetachCurve* c : b.edgeCurves) {
    EXPECT_NE(c->state, 7);
    bool owned = false;
    for (const MbDetachEdge* e : b.edges) owned = owned || e == c->edge;
    EXPECT_TRUE(owned);
    if (!c->edge->outline) continue;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c->edge), 0) << "an outline edge of its own";
    seen.push_back(c->edge);
    EXPECT_EQ(c->state, 4);
    for (const MbDetachVertex* v : {c->start, c->finish}) {
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->kind == 5 || v->kind == 4) << v->kind;
    }
    for (bool atStart : {true, false}) {
      const MbDetachVertex* v = atStart ? c->start : c->finish;
      if (v->vertex == nullptr) continue;
      EXPECT_LT((v->vertex->GetCartPoint() - PointAt(*c, atStart ? c->tmin : c->tmax)).Length(), 1e-6);
    }
  }
}

// The angles u of the cylinder's outline generators for a parallel view: the side normal
// (cos u, sin u, 0) at right angles to the view direction.
std::vector<double> GeneratorAngles(const MbPlacement3D& view) {
  const double u = std::atan2(-view.axisZ.x, view.axisZ.y);
  return {u, u + M_PI};
}

} // namespace

// The cylinder from the side and from an oblique view: the two outline generators end on the two
// circles, and each circle is cut there into a front and a back half that share the outline's end
// vertices; no piece is lost, and the seam makes none.
TEST(CrossOutlines, CylinderOutlinesEndOnTheCirclesWhichSplitIntoHalves) {
  const double r = 1.5, h = 2.0;
  const MbPlacement3D views[] = {SideView(), ObliqueView()};
  for (const MbPlacement3D& view : views) {
    Scene scene(
        testkit::WithIntersectionEdges(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), r, h, BrepForm::Bare)),
        view);
    MbDetachBody& b = scene.body;
    ASSERT_EQ(b.outlineCurves.Count(), 2u);
    ASSERT_EQ(b.edgeCurves.Count(), 2u);
    ASSERT_EQ(b.outlineSideCurves.Count(), 2u);
    const unsigned edges = b.edges.Count();
    b.CrossOutlines();
    ExpectMovedOutlines(b);
    EXPECT_EQ(b.edges.Count(), edges) << "no outline was cut, so no copies";
    std::vector<double> angles = GeneratorAngles(view);
    std::vector<const MbDetachCurve*> outlines, arcs;
    for (const MbDetachCurve* c : b.edgeCurves) (c->edge->outline ? outlines : arcs).push_back(c);
    ASSERT_EQ(outlines.size(), 2u);
    // From the side the generators pass through the circles' own vertex (on the seam at u = 0):
    // two halves per circle; obliquely the seam's vertex cuts one of the halves once more.
    const bool side = &view == &views[0];
    ASSERT_EQ(arcs.size(), side ? 4u : 6u);
    auto atGenerator = [&](const MbCartPoint3D& p) {
      double best = 1e300;
      for (double u : angles) best = std::min(best, std::hypot(p.x - r * std::cos(u), p.y - r * std::sin(u)));
      return best < 1e-6;
    };
    for (const MbDetachCurve* o : outlines) {
      const MbCartPoint3D p = PointAt(*o, o->tmin), q = PointAt(*o, o->tmax);
      EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-9);
      EXPECT_NEAR(std::fabs(q.z - p.z), h, 1e-9) << "from circle to circle";
      EXPECT_TRUE(atGenerator(p)) << "at a generator of the view";
      // Each end is an end of two arcs of its circle.
      for (const MbDetachVertex* v : {o->start, o->finish}) {
        int meets = 0;
        for (const MbDetachCurve* c : arcs) meets += (c->start == v) + (c->finish == v);
        EXPECT_EQ(meets, 2);
        EXPECT_EQ(v->kind, 5);
      }
    }
    double turns[2] = {0.0, 0.0};
    for (const MbDetachCurve* c : arcs) {
      turns[PointAt(*c, c->tmin).z > 0.5 * h ? 1 : 0] += c->tmax - c->tmin;
      for (double t : {c->tmin, c->tmax}) {
        const MbCartPoint3D p = PointAt(*c, t);
        EXPECT_TRUE(atGenerator(p) || std::fabs(t) < 1e-12 || std::fabs(t - 2 * M_PI) < 1e-9)
            << "cut at an outline or at its own vertex";
      }
      ASSERT_NE(c->start, nullptr);
      ASSERT_NE(c->finish, nullptr);
      EXPECT_EQ(c->breaks.Count(), 0u);
      // A front or a back arc: the middle's depth tells which, and no arc spans both.
      const MbCartPoint3D m = PointAt(*c, 0.5 * (c->tmin + c->tmax));
      EXPECT_GT(std::fabs(MbVector3D(m.x, m.y, 0.0) * view.axisZ), 0.1 * r);
      EXPECT_LE(c->tmax - c->tmin, M_PI + 1e-6);
    }
    EXPECT_NEAR(turns[0], 2 * M_PI, 1e-9);
    EXPECT_NEAR(turns[1], 2 * M_PI, 1e-9);
  }
}

// The sphere has no edge pieces: its outlines are traced, end at vertices of their own and move to
// edgeCurves, each on its own detach edge.
TEST(CrossOutlines, SphereOutlinesMoveWithEndVertices) {
  for (const MbPlacement3D& view : {SideView(), ObliqueView()}) {
    Scene scene(
        testkit::WithIntersectionEdges(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 2.0, BrepForm::Bare)),
        view);
    MbDetachBody& b = scene.body;
    ASSERT_EQ(b.edgeCurves.Count(), 0u);
    ASSERT_GE(b.outlineCurves.Count(), 1u);
    b.CrossOutlines();
    ExpectMovedOutlines(b);
    ASSERT_GE(b.edgeCurves.Count(), 1u);
    for (const MbDetachCurve* c : b.edgeCurves) {
      EXPECT_TRUE(c->edge->outline);
      for (double t : {c->tmin, 0.5 * (c->tmin + c->tmax), c->tmax}) {
        const MbCartPoint3D p = PointAt(*c, t);
        MbVector3D n(p.x, p.y, p.z);
        EXPECT_NEAR(n.Length(), 2.0, 1e-6);
        EXPECT_NEAR(n * view.axisZ, 0.0, 1e-3) << "on the silhouette";
      }
    }
  }
}

// The holed box from the side: its hole cylinders have outlines, and the hole circles of the top
// and bottom, seen edge-on, are excluded (state 7): they are deleted. Without outline pieces the
// step changes nothing, state 7 pieces included. From the top (no outlines at all) likewise.
TEST(CrossOutlines, HoledBoxDeletesExcludedPiecesOnlyWhenOutlinesExist) {
  for (int form = 0; form < 3; ++form) {
    const bool withOutlines = form == 0;
    const MbPlacement3D top(MbCartPoint3D(0, 0, 50), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false);
    Scene scene(testkit::WithIntersectionEdges(testkit::MakeHoledBox(BrepForm::Bare)),
                form == 2 ? top : SideView(), withOutlines);
    MbDetachBody& b = scene.body;
    unsigned excluded = 0;
    for (const MbDetachCurve* c : b.edgeCurves) excluded += c->state == 7;
    if (form < 2) {
      EXPECT_EQ(excluded, 120u) << "the hole circles of top and bottom";
    } else {
      EXPECT_EQ(b.outlineCurves.Count(), 0u);
    }
    std::vector<std::pair<const MbDetachCurve*, std::pair<double, double>>> before;
    for (const MbDetachCurve* c : b.edgeCurves) before.push_back({c, {c->tmin, c->tmax}});
    const unsigned edges = b.edges.Count(), vertices = b.vertices.Count(), side = b.outlineSideCurves.Count();
    const unsigned outlines = b.outlineCurves.Count();
    b.CrossOutlines();
    EXPECT_FALSE(b.outlineCurves.Owns());
    if (!withOutlines) {
      ASSERT_EQ(b.edgeCurves.Count(), before.size()) << form;
      for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(b.edgeCurves[static_cast<unsigned>(i)], before[i].first);
        EXPECT_EQ(b.edgeCurves[static_cast<unsigned>(i)]->tmin, before[i].second.first);
        EXPECT_EQ(b.edgeCurves[static_cast<unsigned>(i)]->tmax, before[i].second.second);
        EXPECT_EQ(b.edgeCurves[static_cast<unsigned>(i)]->breaks.Count(), 0u);
      }
      EXPECT_EQ(b.edges.Count(), edges);
      EXPECT_EQ(b.vertices.Count(), vertices);
      EXPECT_EQ(b.outlineSideCurves.Count(), side);
      continue;
    }
    ExpectMovedOutlines(b);
    unsigned fromOutlines = 0;
    for (const MbDetachCurve* c : b.edgeCurves) fromOutlines += c->edge->outline;
    EXPECT_EQ(fromOutlines, outlines) << "each hole generator runs from circle to circle";
    EXPECT_EQ(b.edgeCurves.Count() - fromOutlines, before.size() - excluded)
        << "the hole circles the generators end on are deleted, the box edges stay whole";
  }
}

namespace {

// The crossings of two curves by a dense scan: sampled as polylines of na and nb segments over
// their ranges, every pair of crossing segments giving the interpolated parameters.
std::vector<std::pair<double, double>> DenseCrossings(const MbCurve2D& a, double a0, double a1,
                                                      const MbCurve2D& b, double b0, double b1, int na,
                                                      int nb) {
  auto polyline = [](const MbCurve2D& c, double t0, double t1, int n) {
    std::vector<std::pair<double, MbCartPoint>> p;
    for (int i = 0; i <= n; ++i) {
      double t = t0 + (t1 - t0) * i / n;
      MbCartPoint q;
      c.PointOn(t, q);
      p.push_back({t0 + (t1 - t0) * i / n, q});
    }
    return p;
  };
  const auto pa = polyline(a, a0, a1, na), pb = polyline(b, b0, b1, nb);
  std::vector<std::pair<double, double>> out;
  for (size_t i = 0; i + 1 < pa.size(); ++i) {
    const MbCartPoint& p = pa[i].second;
    const MbVector r(pa[i + 1].second.x - p.x, pa[i + 1].second.y - p.y);
    for (size_t j = 0; j + 1 < pb.size(); ++j) {
      const MbCartPoint& q = pb[j].second;
      const MbVector s(pb[j + 1].second.x - q.x, pb[j + 1].second.y - q.y);
      const double d = r.x * s.y - r.y * s.x;
      if (d == 0.0) continue;
      const double u = ((q.x - p.x) * s.y - (q.y - p.y) * s.x) / d;
      const double v = ((q.x - p.x) * r.y - (q.y - p.y) * r.x) / d;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      out.push_back({pa[i].first + u * (pa[i + 1].first - pa[i].first),
                     pb[j].first + v * (pb[j + 1].first - pb[j].first)});
    }
  }
  return out;
}

} // namespace

// Random segments and splines on the top face of a box crossed with the face's four edges, the
// face on the plus side of some and on the minus side of others: every crossing the dense scan
// finds is a break point of the outline, on one vertex of kind 5 shared with the edge's break point;
// the outline's flags let only the part inside the face keep its state.
TEST(CrossOutlineEdge, BreakPointsAtTheCrossingsOfADenseScan) {
  Scene scene(
      testkit::WithIntersectionEdges(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, BrepForm::Bare)),
      ObliqueView(), false);
  MbDetachBody& b = scene.body;
  std::mt19937 random(1310);
  unsigned crossings = 0, plusTried = 0, minusTried = 0;
  for (MbDetachSurface* top : b.surfaces) {
    struct Side {
      MbDetachCurve* piece;
      bool plus;
      const MbCurve2D* curve;
    };
    std::vector<Side> sides;
    double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
    for (MbDetachCurve* c : b.edgeCurves) {
      for (bool plus : {true, false}) {
        if ((plus ? c->edge->plus : c->edge->minus) != top) continue;
        const MbCurve2D* curve = plus ? c->edge->curves2D->plusCurve : c->edge->curves2D->minusCurve;
        ASSERT_NE(curve, nullptr);
        sides.push_back({c, plus, curve});
        for (double t : {c->tmin, c->tmax}) {
          MbCartPoint p;
          curve->PointOn(t, p);
          umin = std::min(umin, p.x);
          umax = std::max(umax, p.x);
          vmin = std::min(vmin, p.y);
          vmax = std::max(vmax, p.y);
        }
      }
    }
    ASSERT_EQ(sides.size(), 4u);
    const auto plusSides = std::count_if(sides.begin(), sides.end(), [](const Side& s) { return s.plus; });
    plusTried += static_cast<unsigned>(plusSides);
    minusTried += static_cast<unsigned>(4 - plusSides);
    const double w = umax - umin, hgt = vmax - vmin;
    std::uniform_real_distribution<double> ru(umin - 0.5 * w, umax + 0.5 * w),
        rv(vmin - 0.5 * hgt, vmax + 0.5 * hgt);
    const MbSurface& plane = *top->face->GetSurface();
    for (int round = 0; round < 16; ++round) {
      MbCurve2D* curve = nullptr;
      if (round % 2 == 0) {
        curve = new MbLineSegment(MbCartPoint(ru(random), rv(random)), MbCartPoint(ru(random), rv(random)));
      } else {
        SArray<MbCartPoint> points;
        SArray<double> ts;
        for (int i = 0; i < 3 + round % 3; ++i) {
          points.Add(MbCartPoint(ru(random), rv(random)));
          ts.Add(i);
        }
        auto* spline = new MbCubicSpline();
        ASSERT_TRUE(spline->Init(points, ts, false));
        curve = spline;
      }
      MbDetachEdge* oe = nullptr;
      {
        MbSurfaceCurve sc(const_cast<MbSurface&>(plane), *curve, true);
        oe = new MbDetachEdge(&scene.matrix, sc, top);
      }
      b.edges.Add(oe);
      const MbCurve2D& oc = *oe->curves2D->plusCurve;
      MbDetachCurve o(oe, oc.GetTMin(), oc.GetTMax(), nullptr, nullptr);
      std::vector<std::unique_ptr<MbDetachCurve>> pieces;
      struct Truth {
        double te, to;
        size_t side;
      };
      std::vector<Truth> truth;
      for (size_t k = 0; k < sides.size(); ++k) {
        const Side& s = sides[k];
        pieces.emplace_back(
            new MbDetachCurve(s.piece->edge, s.piece->tmin, s.piece->tmax, s.piece->start, s.piece->finish));
        for (const auto& x :
             DenseCrossings(*s.curve, s.piece->tmin, s.piece->tmax, oc, o.tmin, o.tmax, 64, 4000))
          truth.push_back({x.first, x.second, k});
        b.CrossOutlineEdge(*pieces.back(), o, s.plus);
      }
      ASSERT_EQ(o.breaks.Count(), truth.size()) << round;
      crossings += static_cast<unsigned>(truth.size());
      for (const Truth& x : truth) {
        const MbBreakPoint* bp = nullptr;
        for (const MbBreakPoint* q : o.breaks)
          if (std::fabs(q->t - x.to) < 1e-6 * (o.tmax - o.tmin)) bp = q;
        ASSERT_NE(bp, nullptr) << round << " " << x.to;
        // Inside after the crossing: the outline's point a little further on lies in the face.
        MbCartPoint further;
        double t = x.to + 1e-4 * (o.tmax - o.tmin);
        oc.PointOn(t, further);
        const bool inside = further.x > umin && further.x < umax && further.y > vmin && further.y < vmax;
        EXPECT_EQ(bp->flag1, inside) << round;
        EXPECT_EQ(bp->flag0, !inside) << round;
        ASSERT_NE(bp->vertex, nullptr);
        EXPECT_EQ(bp->vertex->kind, 5);
        const MbDetachCurve& e = *pieces[x.side];
        const MbBreakPoint* ep = nullptr;
        for (const MbBreakPoint* q : e.breaks)
          if (std::fabs(q->t - x.te) < 1e-6 * (e.tmax - e.tmin)) ep = q;
        ASSERT_NE(ep, nullptr) << round << " " << x.te;
        EXPECT_EQ(ep->vertex, bp->vertex);
        EXPECT_TRUE(ep->flag0 && ep->flag1);
      }
      for (const auto& e : pieces) {
        unsigned expected = 0;
        for (const Truth& x : truth) expected += pieces[x.side].get() == e.get();
        EXPECT_EQ(e->breaks.Count(), expected);
      }
      // Crossing again records nothing new.
      const unsigned before = o.breaks.Count(), vertices = b.vertices.Count();
      for (size_t k = 0; k < sides.size(); ++k) b.CrossOutlineEdge(*pieces[k], o, sides[k].plus);
      EXPECT_EQ(o.breaks.Count(), before);
      EXPECT_EQ(b.vertices.Count(), vertices);
    }
  }
  EXPECT_GT(crossings, 60u);
  EXPECT_GT(plusTried, 0u);
  EXPECT_GT(minusTried, 0u);
}

namespace {

// A new outline edge (owned by the body's edges) over the 2D curve on the surface's face.
MbDetachEdge* OutlineEdge(Scene& scene, MbDetachSurface* s, MbCurve2D* curve) {
  MbDetachEdge* e = nullptr;
  {
    MbSurfaceCurve sc(const_cast<MbSurface&>(*s->face->GetSurface()), *curve, true);
    e = new MbDetachEdge(&scene.matrix, sc, s);
  }
  scene.body.edges.Add(e);
  return e;
}

MbCartPoint Point2D(const MbCurve2D& c, double t) {
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

} // namespace

// The special places: an outline through a corner of the face gets one break point on the corner's
// own vertex and cuts neither edge; a crossing either curve already carries shares its vertex; one
// both carry, and one at an angle below the tolerance, record nothing; an edge end without a
// vertex gets a new one; a piece without 2D curves is left alone.
TEST(CrossOutlineEdge, AtTheEdgesVerticesAndAtExistingBreakPoints) {
  Scene scene(
      testkit::WithIntersectionEdges(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, BrepForm::Bare)),
      ObliqueView(), false);
  MbDetachBody& b = scene.body;
  MbDetachSurface* face = b.surfaces[1];
  std::vector<std::pair<MbDetachCurve*, bool>> sides;
  for (MbDetachCurve* c : b.edgeCurves)
    for (bool plus : {true, false})
      if ((plus ? c->edge->plus : c->edge->minus) == face) sides.push_back({c, plus});
  ASSERT_EQ(sides.size(), 4u);
  auto sideCurve = [](const std::pair<MbDetachCurve*, bool>& s) {
    return s.second ? s.first->edge->curves2D->plusCurve : s.first->edge->curves2D->minusCurve;
  };
  MbCartPoint centre(0, 0);
  for (const auto& s : sides) {
    const MbCartPoint p = Point2D(*sideCurve(s), s.first->tmin);
    centre = MbCartPoint(centre.x + 0.25 * p.x, centre.y + 0.25 * p.y);
  }
  auto fresh = [](const MbDetachCurve* c) {
    return std::unique_ptr<MbDetachCurve>(new MbDetachCurve(c->edge, c->tmin, c->tmax, c->start, c->finish));
  };

  // Through the corner at the start of the first side, from outside into the face.
  {
    const MbCartPoint corner = Point2D(*sideCurve(sides[0]), sides[0].first->tmin);
    const MbCartPoint out(2 * corner.x - centre.x, 2 * corner.y - centre.y);
    MbDetachEdge* oe = OutlineEdge(scene, face, new MbLineSegment(out, centre));
    MbDetachCurve o(oe, 0.0, 1.0, nullptr, nullptr);
    std::vector<std::unique_ptr<MbDetachCurve>> pieces;
    for (const auto& s : sides) {
      pieces.push_back(fresh(s.first));
      b.CrossOutlineEdge(*pieces.back(), o, s.second);
    }
    for (const auto& p : pieces) EXPECT_EQ(p->breaks.Count(), 0u) << "no edge is cut at its vertex";
    ASSERT_EQ(o.breaks.Count(), 1u);
    EXPECT_NEAR(o.breaks[0]->t, 0.5, 1e-6);
    EXPECT_EQ(o.breaks[0]->vertex, sides[0].first->start);
    EXPECT_EQ(o.breaks[0]->vertex->kind, 5);
    EXPECT_NE(o.breaks[0]->vertex->vertex, nullptr) << "the topological vertex";
    EXPECT_FALSE(o.breaks[0]->flag0);
    EXPECT_TRUE(o.breaks[0]->flag1) << "the part after the corner lies in the face";
  }

  // Across the middle of the first side, with break points already there.
  const auto& s0 = sides[0];
  const double tm = 0.5 * (s0.first->tmin + s0.first->tmax);
  const MbCartPoint mid = Point2D(*sideCurve(s0), tm);
  const MbCartPoint beyond(2 * mid.x - centre.x, 2 * mid.y - centre.y);
  struct Case {
    bool onEdge, onOutline;
    unsigned edgeBreaks, outlineBreaks;
  };
  for (const Case& c :
       {Case{false, false, 1, 1}, Case{true, false, 1, 1}, Case{false, true, 1, 1}, Case{true, true, 1, 1}}) {
    MbDetachEdge* oe = OutlineEdge(scene, face, new MbLineSegment(centre, beyond)); // leaves the face
    MbDetachCurve o(oe, 0.0, 1.0, nullptr, nullptr);
    auto e = fresh(s0.first);
    MbDetachVertex* ve = b.AddCrossingVertex(nullptr);
    MbDetachVertex* vo = b.AddCrossingVertex(nullptr);
    if (c.onEdge) e->breaks.Add(new MbBreakPoint(ve, tm, true, true));
    if (c.onOutline) o.breaks.Add(new MbBreakPoint(vo, 0.5, true, true));
    const unsigned vertices = b.vertices.Count();
    b.CrossOutlineEdge(*e, o, s0.second);
    ASSERT_EQ(e->breaks.Count(), c.edgeBreaks);
    ASSERT_EQ(o.breaks.Count(), c.outlineBreaks);
    EXPECT_NEAR(o.breaks[0]->t, 0.5, 1e-6);
    EXPECT_NEAR(e->breaks[0]->t, tm, 1e-6);
    if (c.onEdge && c.onOutline) {
      EXPECT_EQ(e->breaks[0]->vertex, ve);
      EXPECT_EQ(o.breaks[0]->vertex, vo);
      EXPECT_EQ(ve->kind, 1) << "nothing recorded";
      continue;
    }
    MbDetachVertex* shared = c.onEdge ? ve : c.onOutline ? vo : e->breaks[0]->vertex;
    EXPECT_EQ(e->breaks[0]->vertex, shared);
    EXPECT_EQ(o.breaks[0]->vertex, shared);
    EXPECT_EQ(shared->kind, 5);
    EXPECT_EQ(b.vertices.Count(), vertices + (c.onEdge || c.onOutline ? 0u : 1u));
    if (!c.onOutline) {
      EXPECT_TRUE(o.breaks[0]->flag0) << "the part before the crossing lies in the face";
      EXPECT_FALSE(o.breaks[0]->flag1);
    }
  }

  // A line crossing the first side at its middle at an angle below the angle tolerance: it runs
  // along the edge there and records nothing.
  for (double angle : {0.5 * Math3D::angleEpsilon, 1e-3}) {
    const MbCartPoint a = Point2D(*sideCurve(s0), s0.first->tmin),
                      z = Point2D(*sideCurve(s0), s0.first->tmax);
    const double len = std::hypot(z.x - a.x, z.y - a.y);
    const MbVector along((z.x - a.x) / len, (z.y - a.y) / len), across(-along.y, along.x);
    const double c = std::cos(angle), sn = std::sin(angle);
    const MbVector d(c * along.x + sn * across.x, c * along.y + sn * across.y);
    const double half = 0.25 * len;
    MbDetachEdge* oe = OutlineEdge(scene, face,
                                   new MbLineSegment(MbCartPoint(mid.x - half * d.x, mid.y - half * d.y),
                                                     MbCartPoint(mid.x + half * d.x, mid.y + half * d.y)));
    MbDetachCurve o(oe, 0.0, 1.0, nullptr, nullptr);
    SArray<double> te, to;
    s0.first->edge->curves2D->IntersectWith(te, *oe->curves2D, to, s0.second);
    ASSERT_EQ(te.Count(), 1u) << angle << " the crossing is found";
    auto e = fresh(s0.first);
    b.CrossOutlineEdge(*e, o, s0.second);
    const unsigned expected = angle < Math3D::angleEpsilon ? 0u : 1u;
    EXPECT_EQ(e->breaks.Count(), expected) << angle;
    EXPECT_EQ(o.breaks.Count(), expected) << angle;
  }

  // Near the start of an edge piece that has no start vertex.
  {
    const MbCartPoint corner = Point2D(*sideCurve(s0), s0.first->tmin);
    const MbCartPoint out(2 * corner.x - centre.x, 2 * corner.y - centre.y);
    MbDetachEdge* oe = OutlineEdge(scene, face, new MbLineSegment(out, centre));
    MbDetachCurve o(oe, 0.0, 1.0, nullptr, nullptr);
    MbDetachCurve e(s0.first->edge, s0.first->tmin, s0.first->tmax, nullptr, nullptr);
    const unsigned vertices = b.vertices.Count();
    b.CrossOutlineEdge(e, o, s0.second);
    EXPECT_EQ(e.breaks.Count(), 0u);
    ASSERT_EQ(o.breaks.Count(), 1u);
    ASSERT_NE(o.breaks[0]->vertex, nullptr);
    EXPECT_EQ(o.breaks[0]->vertex->kind, 5);
    EXPECT_EQ(b.vertices.Count(), vertices + 1);
  }

  // Without 2D curves nothing happens.
  {
    MbDetachEdge* oe = OutlineEdge(scene, face, new MbLineSegment(centre, beyond));
    MbDetachCurve o(oe, 0.0, 1.0, nullptr, nullptr);
    MbDetachEdge bare(*s0.first->edge);
    delete bare.curves2D;
    bare.curves2D = nullptr;
    MbDetachCurve e(&bare, s0.first->tmin, s0.first->tmax, nullptr, nullptr);
    b.CrossOutlineEdge(e, o, s0.second);
    EXPECT_EQ(o.breaks.Count(), 0u);
  }
}

// Two outlines on a box face (on a curve-bounded plane, so that the face's surface knows its
// border), one across the whole face and one from outside to the face's middle:
// the first is cut by the second, both by the edges they cross; the parts outside the face go,
// every remaining part has a detach edge of its own on the samples of its outline, the second's
// inner end a vertex of its own, and the three edges crossed are cut in two.
TEST(CrossOutlines, SplitOutlinesGetDetachEdgesOfTheirOwn) {
  Scene scene(
      testkit::WithIntersectionEdges(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, BrepForm::Bounded)),
      ObliqueView(), false, 1);
  MbDetachBody& b = scene.body;
  MbDetachSurface* face = b.surfaces[1];
  ASSERT_EQ(b.edgeCurves.Count(), 12u);
  ASSERT_EQ(b.outlineSideCurves.Count(), 4u);
  double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
  for (const MbDetachCurve* c : b.outlineSideCurves) {
    const bool plus = c->edge->plus == face;
    const MbCurve2D* curve = plus ? c->edge->curves2D->plusCurve : c->edge->curves2D->minusCurve;
    for (double t : {c->tmin, c->tmax}) {
      const MbCartPoint p = Point2D(*curve, t);
      umin = std::min(umin, p.x);
      umax = std::max(umax, p.x);
      vmin = std::min(vmin, p.y);
      vmax = std::max(vmax, p.y);
    }
  }
  const double w = umax - umin, h = vmax - vmin, um = 0.5 * (umin + umax), vm = 0.4 * vmin + 0.6 * vmax;
  const MbSurface& plane = *face->face->GetSurface();
  for (MbCurve2D* c : {static_cast<MbCurve2D*>(new MbLineSegment(MbCartPoint(umin - 0.5 * w, vm),
                                                                 MbCartPoint(umax + 0.5 * w, vm))),
                       static_cast<MbCurve2D*>(new MbLineSegment(MbCartPoint(um, vmin - 0.5 * h),
                                                                 MbCartPoint(um, vm + 0.2 * h)))}) {
    MbSurfaceCurve sc(const_cast<MbSurface&>(plane), *c, true);
    b.AddOutlineCurve(&scene.matrix, sc, face);
  }
  ASSERT_EQ(b.outlineCurves.Count(), 2u);
  const MbDetachEdge* across = b.outlineCurves[0]->edge;
  const MbDetachEdge* upwards = b.outlineCurves[1]->edge;
  const unsigned edges = b.edges.Count();
  b.CrossOutlines();
  ExpectMovedOutlines(b);
  EXPECT_EQ(b.edges.Count(), edges + 2) << "one copy for each outline cut in two";
  std::vector<const MbDetachCurve*> parts[2];
  unsigned edgePieces = 0;
  for (const MbDetachCurve* c : b.edgeCurves) {
    if (!c->edge->outline) {
      ++edgePieces;
      continue;
    }
    const bool first = c->edge->curves2D->plusCurve == across->curves2D->plusCurve;
    EXPECT_TRUE(first || c->edge->curves2D->plusCurve == upwards->curves2D->plusCurve);
    parts[first ? 0 : 1].push_back(c);
    // Inside the face (or on its border) from end to end.
    for (double t : {c->tmin, 0.5 * (c->tmin + c->tmax), c->tmax}) {
      const MbCartPoint p = Point2D(*c->edge->curves2D->plusCurve, t);
      EXPECT_GE(p.x, umin - 1e-9);
      EXPECT_LE(p.x, umax + 1e-9);
      EXPECT_GE(p.y, vmin - 1e-9);
      EXPECT_LE(p.y, vmax + 1e-9);
    }
  }
  EXPECT_EQ(edgePieces, 15u) << "the two sides and the bottom cut in two";
  ASSERT_EQ(parts[0].size(), 2u);
  ASSERT_EQ(parts[1].size(), 2u);
  for (auto& list : parts) {
    std::sort(list.begin(), list.end(),
              [](const MbDetachCurve* x, const MbDetachCurve* y) { return x->tmin < y->tmin; });
    EXPECT_NE(list[0]->edge, list[1]->edge);
    EXPECT_EQ(&list[0]->edge->Samples(), &list[1]->edge->Samples()) << "on one sampling of the outline";
    EXPECT_EQ(list[0]->finish, list[1]->start) << "the two parts meet at the crossing";
    EXPECT_EQ(list[0]->finish->kind, 5);
    EXPECT_EQ(list[0]->finish->vertex, nullptr);
  }
  EXPECT_EQ(parts[0][0]->finish, parts[1][0]->finish) << "the outlines cross at one vertex";
  EXPECT_EQ(parts[1][1]->tmax, 1.0) << "the inner end stays";
  ASSERT_NE(parts[1][1]->finish->vertex, nullptr) << "and gets a vertex of its own";
  EXPECT_EQ(parts[1][1]->finish->kind, 5);
  // The ends on the face's border are the ends of the cut edges' pieces.
  for (const MbDetachVertex* v : {parts[0][0]->start, parts[0][1]->finish, parts[1][0]->start}) {
    int meets = 0;
    for (const MbDetachCurve* c : b.edgeCurves)
      if (!c->edge->outline) meets += (c->start == v) + (c->finish == v);
    EXPECT_EQ(meets, 2);
  }
}

// A zigzag outline on a plane seen edge-on turns back three times: it is cut there into four
// parts on cusp vertices (kind 4), appended to outlineCurves; the work list ends empty and not
// owning. While outlineCurves owns nothing the step does nothing.
TEST(SplitOutlinesAtCusps, CutsAtEveryTurnIntoOutlineCurves) {
  for (bool owning : {true, false}) {
    MbDetachMatrix matrix(SideView(), 0.0);
    MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    std::unique_ptr<MbFace> face(new MbFace(*plane, true));
    MbDetachSurface surface(&matrix, face.get());
    surface.surface = plane;
    ++plane->useCount;
    SArray<MbCartPoint> points;
    SArray<double> ts;
    for (int i = 0; i < 5; ++i) {
      points.Add(MbCartPoint(i % 2 == 0 ? 0.0 : 2.0, i));
      ts.Add(i);
    }
    MbCubicSpline* spline = new MbCubicSpline();
    ASSERT_TRUE(spline->Init(points, ts, false));
    MbDetachBody body;
    {
      MbSurfaceCurve outline(*plane, *spline, true);
      body.AddOutlineCurve(&matrix, outline, &surface);
    }
    ASSERT_EQ(body.outlineCurves.Count(), 1u);
    body.outlineCurves.SetOwns(owning);
    MbDetachCurve* whole = body.outlineCurves[0];
    const double t0 = whole->tmin, t1 = whole->tmax;
    body.SplitOutlinesAtCusps();
    EXPECT_EQ(body.outlineSideCurves.Count(), 0u);
    EXPECT_FALSE(body.outlineSideCurves.Owns());
    if (!owning) {
      EXPECT_EQ(body.outlineCurves.Count(), 1u);
      EXPECT_EQ(body.vertices.Count(), 0u);
      body.outlineCurves.SetOwns(true);
      continue;
    }
    ASSERT_EQ(body.outlineCurves.Count(), 4u);
    EXPECT_EQ(body.outlineCurves[0], whole) << "the first part stays in place";
    std::vector<const MbDetachCurve*> parts(body.outlineCurves.begin(), body.outlineCurves.end());
    std::sort(parts.begin(), parts.end(),
              [](const MbDetachCurve* a, const MbDetachCurve* b) { return a->tmin < b->tmin; });
    EXPECT_EQ(parts.front()->tmin, t0);
    EXPECT_EQ(parts.back()->tmax, t1);
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i]->state, 4);
      EXPECT_EQ(parts[i]->edge, whole->edge) << "parts of a split share their detach edge";
      if (i == 0) continue;
      EXPECT_EQ(parts[i]->tmin, parts[i - 1]->tmax);
      ASSERT_NE(parts[i]->start, nullptr);
      EXPECT_EQ(parts[i]->start, parts[i - 1]->finish);
      EXPECT_EQ(parts[i]->start->kind, 4);
      // At a turn: the world x there is a local extreme (0 or 2 at the spline's nodes, near them).
      MbCartPoint3D p;
      whole->edge->curve->_PointOn(parts[i]->tmin, p);
      EXPECT_LT(std::min(std::fabs(p.x), std::fabs(p.x - 2.0)), 0.2) << i;
    }
  }
}

TEST(OutlineOrders, EndsBySideSurfaceAndOutlinesByPlusSurface) {
  MbDetachMatrix matrix(SideView(), 0.0);
  MbDetachSurface s1(&matrix, nullptr), s2(&matrix, nullptr);
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  ++plane->useCount;
  MbLineSegment* segment = new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0));
  std::unique_ptr<MbDetachEdge> e12, e21;
  {
    MbSurfaceCurve sc(*plane, *segment, true);
    e12.reset(new MbDetachEdge(&matrix, sc, &s1));
    e21.reset(new MbDetachEdge(&matrix, sc, &s2));
  }
  plane->Release();
  e12->minus = &s2; // plus s1, minus s2
  e21->minus = &s1; // plus s2, minus s1
  MbDetachCurve a(e12.get(), 0, 1, nullptr, nullptr), b(e21.get(), 0, 1, nullptr, nullptr);
  MbDtchBinary aBegin(&a, true), aEnd(&a, false), bBegin(&b, true), bEnd(&b, false);
  MbDtchBinary *p1 = &aBegin, *p2 = &bEnd, *q1 = &aEnd, *q2 = &bBegin;
  EXPECT_EQ(CompareEndSurface(&p1, &p2), 0) << "both on s1";
  EXPECT_EQ(CompareEndSurface(&q1, &q2), 0) << "both on s2";
  const int sign = reinterpret_cast<uintptr_t>(&s1) < reinterpret_cast<uintptr_t>(&s2) ? -1 : 1;
  EXPECT_EQ(CompareEndSurface(&p1, &q1), sign);
  EXPECT_EQ(CompareEndSurface(&q1, &p1), -sign);
  MbDetachCurve *ca = &a, *cb = &b;
  EXPECT_EQ(CompareOutlineSurface(&ca, &ca), 0);
  EXPECT_EQ(CompareOutlineSurface(&ca, &cb), sign);
  EXPECT_EQ(CompareOutlineSurface(&cb, &ca), -sign);
}

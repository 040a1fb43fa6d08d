// The flat results: the merge of a group's curves by its kinds, end snapping, the flat groups of a
// calculation (orientation, snapping at vertices, joining), the piece conversion of edge-on planes
// and the flat view's lengths against the engine's polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/numeric/walk.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3topo/hidden/detach_curve.h"
#include "vw3topo/hidden/detach_flat.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/hidden/vestige.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/hidden/visial_lines.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

MbCartPoint Start(const MbCurve2D& c) {
  double t = c.GetTMin();
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

MbCartPoint End(const MbCurve2D& c) {
  double t = c.GetTMax();
  MbCartPoint p;
  c.PointOn(t, p);
  return p;
}

// The length of a 2D curve by dense sampling (independent of the curve's own length).
double SampledLength(const MbCurve2D& c) {
  const int n = 2000;
  double s = 0;
  MbCartPoint prev = Start(c);
  for (int i = 1; i <= n; ++i) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * i / n;
    MbCartPoint p;
    c.PointOn(t, p);
    s += p.DistanceToPoint(prev);
    prev = p;
  }
  return s;
}

struct Curves {
  PArray<MbCurve2D> list{0, 2, true};
  Curves& Add(MbCurve2D* c) {
    list.Add(c);
    return *this;
  }
};

void ExpectPoint(const MbCartPoint& a, const MbCartPoint& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

MbPlacement3D ViewFrom(const MbVector3D& z) {
  MbVector3D up(0, 0, 1);
  MbVector3D x = up | z;
  if (x.Length() < 1e-9) x = MbVector3D(1, 0, 0);
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), z, x, false);
}

MbPlacement3D GenericView() { return ViewFrom(MbVector3D(1, 0.8, 0.6)); }

struct HeldSolid {
  MbSolid* solid;
  explicit HeldSolid(MbSolid* s) : solid(s) {}
  ~HeldSolid() { solid->Release(); }
  SArray<MbLump> Lumps() const {
    SArray<MbLump> lumps(1, 1);
    lumps.Add(MbLump(nullptr, solid, MbMatrix3D(), 1.7, MbCube()));
    return lumps;
  }
};

} // namespace

TEST(FlatMerge, CollinearSegmentsGiveTheOutermostEnds) {
  struct Case {
    const char* name;
    MbCartPoint a0, a1, b0, b1, from, to;
  };
  const Case cases[] = {
      {"end to end", {0, 0}, {1, 1}, {1, 1}, {3, 3}, {0, 0}, {3, 3}},
      {"second reversed", {0, 0}, {1, 0}, {4, 0}, {1, 0}, {0, 0}, {4, 0}},
      {"second before the first", {2, 0}, {3, 0}, {0, 0}, {2, 0}, {0, 0}, {3, 0}},
      {"overlapping", {0, 0}, {2, 0}, {1, 0}, {1.5, 0}, {0, 0}, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curves g;
    g.Add(new MbLineSeg(c.a0, c.a1)).Add(new MbLineSeg(c.b0, c.b1));
    std::unique_ptr<MbCurve2D> m(MergeCurves(g.list));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->IsA(), mt_LineSeg);
    ExpectPoint(Start(*m), c.from);
    ExpectPoint(End(*m), c.to);
    EXPECT_EQ(g.list.Count(), 2u); // the list is left as it was
  }
}

TEST(FlatMerge, ArcsOfOneCircleInEitherSense) {
  const MbCartPoint o(1, 2);
  const double r = 3, pi = Math::PI;
  struct Case {
    const char* name;
    double s1, e1;
    int sense1;
    double s2, e2;
    int sense2;
    bool whole;
    double from, to; // expected angles of the result's ends
  };
  const Case cases[] = {
      {"two halves make the circle", 0, pi, 1, pi, 2 * pi, 1, true, 0, 0},
      {"quarter and half", 0, pi / 2, 1, pi / 2, 1.5 * pi, 1, false, 0, 1.5 * pi},
      {"opposite sense: its start is the new end", 0, pi / 2, 1, pi, pi / 2, -1, false, 0, pi},
      {"backwards pair", pi, pi / 2, -1, pi / 2, 0.25 * pi, -1, false, pi, 0.25 * pi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curves g;
    g.Add(new MbArc(o, r, c.s1, c.e1, c.sense1)).Add(new MbArc(o, r, c.s2, c.e2, c.sense2));
    std::unique_ptr<MbCurve2D> m(MergeCurves(g.list));
    ASSERT_NE(m, nullptr);
    if (c.whole) {
      EXPECT_EQ(m->IsA(), mt_Circle);
      EXPECT_NEAR(m->GetRadius(), r, 1e-12);
      continue;
    }
    ASSERT_EQ(m->IsA(), mt_Arc);
    ExpectPoint(Start(*m), MbCartPoint(o.x + r * std::cos(c.from), o.y + r * std::sin(c.from)));
    ExpectPoint(End(*m), MbCartPoint(o.x + r * std::cos(c.to), o.y + r * std::sin(c.to)));
  }
}

TEST(FlatMerge, EllipticArcsWithParallelOrSwappedAxes) {
  const double pi = Math::PI;
  const MbPlacement place(MbCartPoint(1, 1), 0.0);
  // The same ellipse described three ways: as it is, with its axes pointing back, and with
  // its axes swapped (a along the first's y).
  const MbPlacement back(MbCartPoint(1, 1), pi);
  const MbPlacement swapped(MbCartPoint(1, 1), pi / 2);
  const MbEllipse first(3, 2, place);
  auto at = [&](double t) { return MbCartPoint(1 + 3 * std::cos(t), 1 + 2 * std::sin(t)); };
  struct Case {
    const char* name;
    MbEllipse second;
    double s2, e2;
    double to;
  };
  const Case cases[] = {
      {"parallel", MbEllipse(3, 2, place), pi / 2, pi, pi},
      {"parallel, pointing back", MbEllipse(3, 2, back), -pi / 2, 0, pi},
      {"swapped axes", MbEllipse(2, 3, swapped), 0, pi / 2, pi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second arc lies on the first ellipse: check the case itself.
    MbCartPoint p;
    double t = c.e2;
    c.second.PointOn(t, p);
    ExpectPoint(p, at(c.to));
    Curves g;
    g.Add(new MbEllipseArc(first, 0, pi / 2, 1)).Add(new MbEllipseArc(c.second, c.s2, c.e2, 1));
    std::unique_ptr<MbCurve2D> m(MergeCurves(g.list));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->IsA(), mt_EllipseArc);
    ExpectPoint(Start(*m), at(0));
    ExpectPoint(End(*m), at(c.to));
  }
  // A full turn gives the ellipse itself.
  Curves g;
  g.Add(new MbEllipseArc(first, 0, pi, 1)).Add(new MbEllipseArc(first, pi, 2 * pi, 1));
  std::unique_ptr<MbCurve2D> m(MergeCurves(g.list));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->IsA(), mt_Ellipse);
}

TEST(FlatMerge, MixedKindsGiveOneNurbsAndOneCurveGivesNone) {
  Curves g;
  g.Add(new MbLineSeg(MbCartPoint(-3, 0), MbCartPoint(0, 0)))
      .Add(new MbArc(MbCartPoint(0, 1), 1, -Math::PI / 2, 0, 1));
  std::unique_ptr<MbCurve2D> m(MergeCurves(g.list));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->IsA(), mt_Nurbs);
  ExpectPoint(Start(*m), MbCartPoint(-3, 0));
  ExpectPoint(End(*m), MbCartPoint(1, 1));
  EXPECT_NEAR(SampledLength(*m), 3 + Math::PI / 2, 1e-4);
  // Non-parallel segments fall back to the NURBS too.
  Curves bent;
  bent.Add(new MbLineSeg(MbCartPoint(0, 0), MbCartPoint(1, 0)))
      .Add(new MbLineSeg(MbCartPoint(1, 0), MbCartPoint(1, 1)));
  std::unique_ptr<MbCurve2D> b(MergeCurves(bent.list));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->IsA(), mt_Nurbs);
  Curves one;
  one.Add(new MbLineSeg(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  EXPECT_EQ(MergeCurves(one.list), nullptr);
  Curves none;
  EXPECT_EQ(MergeCurves(none.list), nullptr);
}

TEST(FlatMerge, NonFiniteInputsGiveNoCurve) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<MbCurve2D*()> bad;
  };
  const Case cases[] = {
      {"segment to NaN", [&] { return new MbLineSeg(MbCartPoint(1, 0), MbCartPoint(nan, 0)); }},
      {"arc of infinite radius", [&] { return new MbArc(MbCartPoint(0, 0), inf, 0, 1, 1); }},
      {"arc of NaN angle", [&] { return new MbArc(MbCartPoint(0, 0), 1, 0, nan, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curves g;
    g.Add(new MbLineSeg(MbCartPoint(0, 0), MbCartPoint(1, 0))).Add(c.bad());
    EXPECT_EQ(MergeCurves(g.list), nullptr);
    EXPECT_EQ(g.list.Count(), 2u);
  }
}

TEST(FlatSnap, OnlyNurbsAndSegmentsMoveTheirEnds) {
  const MbCartPoint p(0.5, -0.25);
  {
    MbLineSeg s(MbCartPoint(0, 0), MbCartPoint(2, 1));
    SnapCurveEnd(s, p, true);
    ExpectPoint(Start(s), p);
    ExpectPoint(End(s), MbCartPoint(2, 1));
    SnapCurveEnd(s, MbCartPoint(4, 4), false);
    ExpectPoint(Start(s), p);
    ExpectPoint(End(s), MbCartPoint(4, 4));
    EXPECT_NEAR(s.GetTMax(), p.DistanceToPoint(MbCartPoint(4, 4)), 1e-12);
    SnapCurveEnd(s, MbCartPoint(4, 4), true); // onto its other end: a degenerate piece there
    ExpectPoint(Start(s), MbCartPoint(4, 4));
  }
  {
    SArray<MbCartPoint> pts(4, 1);
    pts.Add(MbCartPoint(0, 0));
    pts.Add(MbCartPoint(1, 1));
    pts.Add(MbCartPoint(2, -1));
    pts.Add(MbCartPoint(3, 0));
    MbNurbs n(4, pts, false);
    SnapCurveEnd(n, p, true);
    ExpectPoint(Start(n), p);
    ExpectPoint(End(n), MbCartPoint(3, 0));
    SnapCurveEnd(n, MbCartPoint(3, 1), false);
    ExpectPoint(End(n), MbCartPoint(3, 1));
  }
  {
    MbArc a(MbCartPoint(0, 0), 1, 0, 1, 1);
    const MbCartPoint s = Start(a);
    SnapCurveEnd(a, p, true);
    ExpectPoint(Start(a), s);
  }
  {
    MbLineSeg s(MbCartPoint(0, 0), MbCartPoint(2, 1));
    SnapCurveEnd(s, MbCartPoint(std::nan(""), 0), true);
    ExpectPoint(Start(s), MbCartPoint(0, 0));
  }
}

TEST(FlatGroups, BoxEndsCoincideAtVerticesAndGroupsRunAlongTheirPieces) {
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  const SArray<MbLump> lumps = box.Lumps();
  MbDetachVisLines3D engine;
  CalculateLumps(engine, GenericView(), 0, lumps, true, true);
  PArraySort<MbDetachFlat> groups(1, true);
  MakeFlatGroups(engine, groups);
  EXPECT_EQ(groups.Count(), engine.body.edgeCurves.Count());
  // Sorted by edge, then tmin; the pieces of one edge make one group when of one visibility.
  unsigned nonEmpty = 0;
  for (unsigned i = 0; i < groups.Count(); ++i) {
    if (groups[i]->curves.Count() != 0) ++nonEmpty;
    if (i == 0) continue;
    const MbDetachCurve* a = groups[i - 1]->piece;
    const MbDetachCurve* b = groups[i]->piece;
    if (a->edge == b->edge) {
      EXPECT_LE(a->tmin, b->tmin);
    }
  }
  EXPECT_GE(nonEmpty, 12u);
  // Each group starts at the projection of its piece's start and the curves follow on.
  for (const MbDetachFlat* g : groups) {
    if (g->curves.Count() == 0) continue;
    double t = g->piece->tmin;
    MbCartPoint p;
    ProjectCurvePoint(*g->piece, t, p);
    ExpectPoint(Start(*g->curves[0]), p);
    for (unsigned k = 1; k < g->curves.Count(); ++k)
      ExpectPoint(Start(*g->curves[k]), End(*g->curves[k - 1]));
  }
  // The segment ends at each box corner are one point: a start is put there exactly, an end as
  // the start plus its direction times its length (rounding only).
  for (unsigned i = 0; i < 8; ++i) {
    const MbCartPoint3D corner = testkit::BoxCorner(MbCartPoint3D(0, 0, 0), 1, 1, 1, static_cast<int>(i));
    std::vector<MbCartPoint> at;
    MbCartPoint3D q = corner;
    GenericView().PointInto(q);
    for (const MbDetachFlat* g : groups)
      for (const MbCurve2D* c : g->curves)
        for (const MbCartPoint& e : {Start(*c), End(*c)})
          if (e.DistanceToPoint(MbCartPoint(q.x, q.y)) < 1e-7) at.push_back(e);
    ASSERT_EQ(at.size(), 3u) << "corner " << i;
    for (const MbCartPoint& e : at) {
      EXPECT_NEAR(e.x, at[0].x, 1e-14);
      EXPECT_NEAR(e.y, at[0].y, 1e-14);
    }
  }
}

TEST(FlatGroups, EdgeOnPlanarPieceIsAStraightSegment) {
  // From the side, the cylinder's disks are seen edge-on: their circles become segments.
  HeldSolid cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, testkit::BrepForm::Bare));
  const SArray<MbLump> lumps = cyl.Lumps();
  PArray<MbCurve2D> v(0, 4, true), h(0, 4, true);
  DetachVisialLines(ViewFrom(MbVector3D(1, 0.3, 0)), 0, lumps, &v, &h, nullptr, nullptr, true);
  unsigned segments = 0;
  for (const PArray<MbCurve2D>* list : {&v, &h})
    for (const MbCurve2D* c : *list) {
      EXPECT_TRUE(c->IsStraight()) << c->IsA();
      if (c->IsA() == mt_LineSeg) ++segments;
    }
  EXPECT_GT(segments, 0u);
}

TEST(DetachVisialLines, FourListsAppendAndNullListsDrop) {
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  const SArray<MbLump> lumps = box.Lumps();
  PArray<MbCurve2D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
  MbLineSeg* kept = new MbLineSeg(MbCartPoint(9, 9), MbCartPoint(10, 9));
  v.Add(kept);
  DetachVisialLines(GenericView(), 0, lumps, &v, &h, &sv, &sh, true);
  ASSERT_GT(v.Count(), 1u);
  EXPECT_EQ(v[0], kept);
  EXPECT_EQ(sv.Count() + sh.Count(), 0u); // a box has no smooth edge
  // Without occlusion every piece is visible; the total length is the twelve projected edges.
  PArray<MbCurve2D> all(0, 4, true);
  DetachVisialLines(GenericView(), 0, lumps, &all, nullptr, nullptr, nullptr, false);
  double length = 0;
  for (const MbCurve2D* c : all) length += SampledLength(*c);
  double expected = 0;
  for (int i = 0; i < 3; ++i) {
    MbVector3D axis(i == 0, i == 1, i == 2);
    const MbPlacement3D view = GenericView();
    const double along = axis * view.GetAxisZ();
    expected += 4 * std::sqrt(1 - along * along / view.GetAxisZ().Length2());
  }
  EXPECT_NEAR(length, expected, 1e-6);
  // Null lists drop their pieces: the hidden ones are gone, the visible ones the same.
  PArray<MbCurve2D> onlyVisible(0, 4, true);
  DetachVisialLines(GenericView(), 0, lumps, &onlyVisible, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(onlyVisible.Count(), v.Count() - 1);
}

TEST(DetachVisialLines, FlatLengthsMatchTheEnginePolygonsPerVisibility) {
  struct Case {
    const char* name;
    MbSolid* (*make)();
  };
  const Case cases[] = {
      {"box", [] { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 1, 1, testkit::BrepForm::Bare); }},
      {"cylinder",
       [] { return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, testkit::BrepForm::Bare); }},
  };
  const MbPlacement3D view = ViewFrom(MbVector3D(1, 1, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldSolid solid(c.make());
    const SArray<MbLump> lumps = solid.Lumps();
    PArray<MbCurve2D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
    DetachVisialLines(view, 0, lumps, &v, &h, &sv, &sh, true);
    PArray<MbPolygon3D> pv(0, 4, true), ph(0, 4, true), psv(0, 4, true), psh(0, 4, true);
    CalculateHiddenLines(lumps, view, 0, 1e-5, pv, ph, psv, psh);
    auto flat = [](const PArray<MbCurve2D>& l) {
      double s = 0;
      for (const MbCurve2D* x : l) s += SampledLength(*x);
      return s;
    };
    auto projected = [&](const PArray<MbPolygon3D>& l) {
      double s = 0;
      for (const MbPolygon3D* p : l)
        for (unsigned i = 1; i < p->Count(); ++i) {
          MbCartPoint3D a = (*p)[i - 1].GetCartPoint(), b = (*p)[i].GetCartPoint();
          view.PointInto(a);
          view.PointInto(b);
          s += std::hypot(a.x - b.x, a.y - b.y);
        }
      return s;
    };
    EXPECT_NEAR(flat(v), projected(pv), 1e-3 * (1 + flat(v)));
    EXPECT_NEAR(flat(h), projected(ph), 1e-3 * (1 + flat(h)));
    EXPECT_NEAR(flat(sv), projected(psv), 1e-3 * (1 + flat(sv)));
    EXPECT_NEAR(flat(sh), projected(psh), 1e-3 * (1 + flat(sh)));
  }
}

TEST(FlatGroups, AFaceWithoutASurfaceIsLeftOutOfTheView) {
  // A face as a damaged document leaves it (read without its surface) next to a whole box: the
  // view is the box's, and no step of the calculation reaches for the missing surface.
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  const TapeClass* cls = TapeClass::Find("MbFace");
  ASSERT_NE(cls, nullptr);
  MbFace* bare = static_cast<MbFace*>(cls->Create()());
  ASSERT_EQ(bare->GetSurface(), nullptr);
  box.solid->GetShell()->AddFace(*bare);
  PArraySort<MbFace> faces(1, false);
  CollectFaces(*box.solid, faces);
  EXPECT_EQ(faces.Count(), 6u);
  PArray<MbCurve2D> v(0, 4, true), h(0, 4, true);
  DetachVisialLines(GenericView(), 0, box.Lumps(), &v, &h, nullptr, nullptr, true);
  EXPECT_GE(v.Count() + h.Count(), 12u);
  PArray<MbPolygon3D> pv(0, 4, true), ph(0, 4, true), psv(0, 4, true), psh(0, 4, true);
  CalculateHiddenLines(*box.solid, GenericView(), 0, 0.01, pv, ph, psv, psh);
  EXPECT_GE(pv.Count() + ph.Count(), 12u);
}

TEST(FlatGroups, PiecesOfOneVisibilityJoinAlongTheEdgeAndAcrossTheSeam) {
  // The cylinder's circles are cut into pieces by the crossings; where the pieces of one edge share
  // a visibility they make one group, the one on a closed edge across its seam too.
  HeldSolid cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, testkit::BrepForm::Bare));
  const SArray<MbLump> lumps = cyl.Lumps();
  MbDetachVisLines3D engine;
  CalculateLumps(engine, GenericView(), 0, lumps, true, true);
  PArraySort<MbDetachFlat> groups(1, true);
  MakeFlatGroups(engine, groups);
  for (unsigned from = 0; from < groups.Count();) {
    unsigned to = from + 1;
    while (to < groups.Count() && groups[to]->piece->edge == groups[from]->piece->edge) ++to;
    // Visibility changes along the edge, counted round a closed edge.
    unsigned changes = 0, nonEmpty = 0;
    for (unsigned k = from; k < to; ++k) {
      if (groups[k]->curves.Count() != 0) ++nonEmpty;
      if (k + 1 < to && groups[k]->IsHidden() != groups[k + 1]->IsHidden()) ++changes;
    }
    const MbDetachCurve* first = groups[from]->piece;
    const MbDetachCurve* last = groups[to - 1]->piece;
    const bool closed = last->finish != nullptr && last->finish == first->start && to - from > 1;
    if (closed && groups[from]->IsHidden() != groups[to - 1]->IsHidden()) ++changes;
    if (first->edge->curve != nullptr) {
      EXPECT_LE(nonEmpty, std::max(1u, changes + (closed ? 0u : 1u)));
    }
    from = to;
  }
}

namespace {
// An open arc whose polygon step is as small as a damaged spline's: its own walk runs to the cap.
class FineArc3D : public MbArc3D {
public:
  explicit FineArc3D(double r) : MbArc3D(MbPlacement3D(), r, 5.0) {}
  double Step(double, double) const override { return 1e-9; }
};

size_t PointCount(const PArray<MbPolygon3D>& polygons) {
  size_t n = 0;
  for (const MbPolygon3D* p : polygons) n += p->Count();
  return n;
}
} // namespace

// Many curves that each walk to the cap (the visible and hidden pieces of a damaged spline edge):
// the polygons of one call share the cap, the first taking it whole, each later one its two ends;
// every polygon still runs from the curve's start to exactly its end.
TEST(FlatPolygons, TheCurvesOfOneCallShareOneWalk) {
  const int n = 8;
  std::vector<std::unique_ptr<MbCurve3D>> own;
  PArray<MbCurve3D> curves(0, 4, false);
  for (int i = 0; i < n; ++i) {
    own.push_back(std::make_unique<FineArc3D>(1.0 + i));
    curves.Add(own.back().get());
  }
  PArray<MbPolygon3D> polygons(0, 4, true);
  CurvesToPolygons(curves, 0.01, polygons);
  ASSERT_EQ(polygons.Count(), static_cast<unsigned>(n));
  EXPECT_LE(PointCount(polygons),
            static_cast<size_t>(detail::kMaxWalkIntervals) + (detail::kPolygonIntervalsPerCurve + 2) * n);
  EXPECT_EQ(polygons[0]->Count(), static_cast<unsigned>(detail::kMaxWalkIntervals) + 1);
  for (int i = 0; i < n; ++i) {
    MbCartPoint3D a, b;
    own[i]->_PointOn(own[i]->GetTMin(), a);
    own[i]->_PointOn(own[i]->GetTMax(), b);
    const MbPolygon3D& p = *polygons[i];
    EXPECT_NEAR(p[0].x, a.x, 1e-6) << i;
    EXPECT_NEAR(p[p.Count() - 1].x, b.x, 1e-6) << i;
    EXPECT_NEAR(p[p.Count() - 1].y, b.y, 1e-6) << i;
  }
}

// The visible and hidden pieces of one curve that walks to the cap (an outline cut at a thousand
// cusps) together bring about one curve's allowance to the shared walk, not one each; every piece
// still runs from its start to exactly its end.
TEST(FlatPolygons, ThePiecesOfOneCurveShareItsAllowance) {
  const int n = 1000;
  FineArc3D arc(1.0);
  std::vector<std::unique_ptr<MbCurve3D>> own;
  PArray<MbCurve3D> curves(0, 4, false);
  for (int i = 0; i < n; ++i) {
    own.push_back(std::make_unique<MbTrimmedCurve3D>(arc, 5.0 * i / n, 5.0 * (i + 1) / n, 1, false));
    curves.Add(own.back().get());
  }
  EXPECT_EQ(detail::PolygonAllowance(*own[0]), detail::kPolygonIntervalsPerPiece);
  EXPECT_EQ(detail::PolygonAllowance(arc), detail::kPolygonIntervalsPerCurve);
  PArray<MbPolygon3D> polygons(0, 4, true);
  CurvesToPolygons(curves, 0.01, polygons);
  ASSERT_EQ(polygons.Count(), static_cast<unsigned>(n));
  EXPECT_LE(PointCount(polygons), static_cast<size_t>(detail::kMaxWalkIntervals) +
                                      detail::kPolygonIntervalsPerCurve +
                                      static_cast<size_t>(detail::kPolygonIntervalsPerPiece + 2) * n);
  for (int i = 0; i < n; ++i) {
    MbCartPoint3D a, b;
    own[i]->_PointOn(own[i]->GetTMin(), a);
    own[i]->_PointOn(own[i]->GetTMax(), b);
    const MbPolygon3D& p = *polygons[i];
    ASSERT_NEAR(p[0].x, a.x, 1e-6) << i;
    ASSERT_NEAR(p[p.Count() - 1].x, b.x, 1e-6) << i;
    ASSERT_NEAR(p[p.Count() - 1].y, b.y, 1e-6) << i;
  }
}

// Curves of ordinary steps get from the shared walk exactly the points of their own polygons.
TEST(FlatPolygons, OrdinaryCurvesGiveTheirOwnPolygons) {
  std::vector<std::unique_ptr<MbCurve3D>> own;
  own.push_back(std::make_unique<MbArc3D>(MbPlacement3D(), 2.0, 2.0 * M_PI));
  own.push_back(std::make_unique<MbArc3D>(MbPlacement3D(), 0.5, 1.0));
  own.push_back(std::make_unique<MbLineSegment3D>(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3)));
  MbArc3D circle(MbPlacement3D(), 3.0, 2.0 * M_PI);
  for (int i = 0; i < 4; ++i)
    own.push_back(std::make_unique<MbTrimmedCurve3D>(circle, 0.5 * M_PI * i, 0.5 * M_PI * (i + 1), 1, false));
  PArray<MbCurve3D> curves(0, 4, false);
  for (auto& c : own) curves.Add(c.get());
  PArray<MbPolygon3D> polygons(0, 4, true);
  CurvesToPolygons(curves, 0.001, polygons);
  ASSERT_EQ(polygons.Count(), own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    MbPolygon3D expected;
    own[i]->CalculatePolygon(0.001, expected);
    const MbPolygon3D& got = *polygons[static_cast<unsigned>(i)];
    ASSERT_EQ(got.Count(), expected.Count()) << i;
    for (unsigned k = 0; k < got.Count(); ++k) {
      EXPECT_EQ(got[k].x, expected[k].x) << i << " " << k;
      EXPECT_EQ(got[k].y, expected[k].y) << i << " " << k;
      EXPECT_EQ(got[k].z, expected[k].z) << i << " " << k;
    }
  }
}

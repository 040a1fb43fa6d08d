// The detach body: intake of faces, edges and outlines, the lookups by face and vertex with
// whole-word addresses, crossing vertices, the outline chains, the curve ends, and the initial
// states of every edge of the box, cylinder and holed box against the faces' view normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw2math/base/mb_math.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {

struct SolidPtr {
  explicit SolidPtr(MbSolid* s) : p(s) {}
  ~SolidPtr() { p->Release(); }
  SolidPtr(const SolidPtr&) = delete;
  SolidPtr& operator=(const SolidPtr&) = delete;
  MbSolid* p;
};

struct Parts {
  PArray<MbFace> faces{0, 1, false};
  PArray<MbCurveEdge> edges{0, 1, false};
  explicit Parts(const MbSolid& s) {
    s.GetFacesArray(faces);
    s.GetEdgesArray(edges);
  }
};

MbPlacement3D ObliqueView() {
  MbVector3D z(0.37, 0.52, 0.77);
  z.Normalize();
  MbCartPoint3D o(0.3, -0.2, 0.1);
  o.Move(z * 300.0);
  return MbPlacement3D(o, z, MbVector3D(1, -1, 0.2), false);
}

// Every face of the solid taken in and prepared, every edge taken in.
void TakeIn(MbDetachBody& body, MbDetachMatrix& m, const Parts& parts) {
  body.AddFaces(&m, parts.faces);
  PrepareAllSurfaces(body, true);
  body.AddEdges(&m, parts.edges);
}

} // namespace

TEST(DetachBody, KeysCompareWholeAddresses) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  Parts parts(*box.p);
  MbDetachMatrix m(ObliqueView(), 0.0);
  // Two faces and two vertices whose addresses differ only above the low 32 bits.
  const uintptr_t base = reinterpret_cast<uintptr_t>(parts.faces[0]);
  if (sizeof(uintptr_t) < 8) GTEST_SKIP();
  MbFace* f1 = reinterpret_cast<MbFace*>(base);
  MbFace* f2 = reinterpret_cast<MbFace*>(base + (uintptr_t(1) << 32));
  MbDetachSurface a(&m, f1), b(&m, f2);
  MbDetachSurface* pa = &a;
  MbDetachSurface* pb = &b;
  EXPECT_EQ(CompareSurfaceKey(&pa, &pb), -1);
  EXPECT_EQ(CompareSurfaceKey(&pb, &pa), 1);
  EXPECT_EQ(CompareSurfaceKey(&pa, &pa), 0);
  MbDetachVertex va(nullptr, 5, 0), vb(nullptr, 5, 0);
  va.vertex = reinterpret_cast<MbVertex*>(base);
  vb.vertex = reinterpret_cast<MbVertex*>(base + (uintptr_t(1) << 32));
  MbDetachVertex* qa = &va;
  MbDetachVertex* qb = &vb;
  EXPECT_EQ(CompareVertexKey(&qa, &qb), -1);
  EXPECT_EQ(CompareVertexKey(&qb, &qa), 1);
  va.vertex = vb.vertex = nullptr;
  // The key goes first, compared unsigned.
  MbDetachVertex big(nullptr, 0x80000000u, 0), small(nullptr, 1, 0);
  MbDetachVertex* pbig = &big;
  MbDetachVertex* psmall = &small;
  EXPECT_EQ(CompareVertexKey(&pbig, &psmall), 1);
}

TEST(DetachBody, FacesTakenInLaterAreFound) {
  SolidPtr one(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  SolidPtr two(testkit::MakeBox(MbCartPoint3D(3, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  Parts p1(*one.p), p2(*two.p);
  MbDetachMatrix m1(ObliqueView(), 0.0), m2(ObliqueView(), 0.0);
  m2.index = 1;
  MbDetachBody body;
  body.AddFaces(&m1, p1.faces);
  for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(body.FindSurface(p1.faces[k], &m1), body.surfaces[k]);
  body.AddFaces(&m2, p2.faces);
  for (unsigned k = 0; k < 6; ++k) {
    EXPECT_EQ(body.FindSurface(p1.faces[k], &m1), body.surfaces[k]);
    EXPECT_EQ(body.FindSurface(p2.faces[k], &m2), body.surfaces[6 + k]);
    EXPECT_EQ(body.FindSurface(p2.faces[k], &m1), nullptr); // another solid's key
  }
}

TEST(DetachBody, OneVertexPerSolidAndVertex) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare));
  Parts parts(*box.p);
  MbDetachMatrix m1(ObliqueView(), 0.0), m2(ObliqueView(), 0.0);
  m2.index = 1;
  MbDetachBody body;
  TakeIn(body, m1, parts);
  EXPECT_EQ(body.edgeCurves.Count(), 12u);
  EXPECT_EQ(body.vertices.Count(), 8u);
  // The same solid as a second lump: its own eight vertices.
  TakeIn(body, m2, parts);
  EXPECT_EQ(body.vertices.Count(), 16u);
  for (unsigned k = 1; k < body.vertices.Count(); ++k)
    EXPECT_LT(CompareVertexKey(&body.vertices[k - 1], &body.vertices[k]), 0);
  // Every piece ends at the detach vertices of its edge's vertices along the curve.
  for (const MbDetachCurve* c : body.edgeCurves) {
    const MbCurveEdge* e = c->edge->GetEdge();
    ASSERT_NE(c->start, nullptr);
    EXPECT_EQ(c->start->vertex, e->GetSense() ? e->GetBegVertex() : e->GetEndVertex());
    EXPECT_EQ(c->finish->vertex, e->GetSense() ? e->GetEndVertex() : e->GetBegVertex());
    EXPECT_EQ(c->start->key, c->edge->matrix->index);
    EXPECT_EQ(c->tmin, c->edge->curve->GetTMin());
    EXPECT_EQ(c->tmax, c->edge->curve->GetTMax());
  }
  // Crossing vertices follow the largest key.
  MbDetachBody empty;
  EXPECT_EQ(empty.AddCrossingVertex(nullptr)->key, 0x7FFFFFFFu);
  EXPECT_EQ(empty.AddCrossingVertex(nullptr)->key, 0x80000000u);
  EXPECT_EQ(empty.vertices[1]->kind, 1);
  EXPECT_EQ(body.AddCrossingVertex(parts.edges[0]->GetBegVertex())->key, 2u);
  // The curve ends: begin then finish of every piece.
  PArray<MbDtchBinary> ends(0, 1, true);
  ASSERT_EQ(MakeCurveEnds(body.edgeCurves, ends), 2 * body.edgeCurves.Count());
  for (unsigned k = 0; k < body.edgeCurves.Count(); ++k) {
    EXPECT_TRUE(ends[2 * k]->begin);
    EXPECT_FALSE(ends[2 * k + 1]->begin);
    EXPECT_EQ(ends[2 * k]->curve, body.edgeCurves[k]);
    EXPECT_EQ(ends[2 * k + 1]->curve, body.edgeCurves[k]);
  }
}

TEST(DetachBody, EdgesWithoutTwoSurfacesOrBetweenEdgeOnFacesStayOut) {
  SolidPtr sheet(testkit::MakeSquareSheet(MbCartPoint3D(0, 0, 0), 2, testkit::BrepForm::Bare));
  Parts parts(*sheet.p);
  MbDetachMatrix m(ObliqueView(), 0.0);
  MbDetachBody body;
  TakeIn(body, m, parts);
  EXPECT_EQ(body.edges.Count(), 0u);
  EXPECT_EQ(body.vertices.Count(), 0u);
  // A box whose faces are all left edge-on (never prepared): nothing taken in.
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare));
  Parts bp(*box.p);
  MbDetachBody raw;
  raw.AddFaces(&m, bp.faces);
  raw.AddEdges(&m, bp.edges);
  EXPECT_EQ(raw.edges.Count(), 0u);
}

TEST(DetachBody, HoleEdgesOfAnEdgeOnFaceStayOutWhileItsOuterLoopStays) {
  SolidPtr holed(testkit::MakeHoledBox(testkit::BrepForm::Bare));
  Parts parts(*holed.p);
  MbDetachMatrix m(ObliqueView(), 0.0);
  MbDetachBody body;
  body.AddFaces(&m, parts.faces);
  // The top seen edge-on, everything else facing the viewer, no outlines anywhere.
  for (MbDetachSurface* s : body.surfaces) {
    s->edgeOn = false;
    s->hasOutlines = false;
  }
  MbDetachSurface* top = body.surfaces[1];
  top->edgeOn = true;
  body.AddEdges(&m, parts.edges);
  unsigned outer = 0;
  for (const MbDetachEdge* e : body.edges) {
    if (e->plus != top && e->minus != top) continue;
    EXPECT_FALSE(IsInnerLoopEdge(*e->GetEdge(), *top));
    ++outer;
  }
  EXPECT_EQ(outer, 4u); // the outer loop's four edges; none of the 60 hole circles
  // With outlines beside them the hole edges are taken in, excluded (state 7).
  MbDetachBody again;
  again.AddFaces(&m, parts.faces);
  for (MbDetachSurface* s : again.surfaces) {
    s->edgeOn = false;
    s->hasOutlines = s->face->GetSurface()->GetSurface().IsA() != gt_Plane;
  }
  again.surfaces[1]->edgeOn = true;
  again.AddEdges(&m, parts.edges);
  unsigned excluded = 0;
  for (const MbDetachEdge* e : again.edges)
    if (e->state == 7) ++excluded;
  EXPECT_EQ(excluded, 60u);
}

TEST(DetachBody, InitialStatesFollowTheFacesViewNormals) {
  const MbPlacement3D view = ObliqueView();
  MbSolid* solids[] = {testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare),
                       testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1.5, 3, testkit::BrepForm::Bare),
                       testkit::MakeHoledBox(testkit::BrepForm::Bare)};
  for (MbSolid* solid : solids) {
    SolidPtr hold(solid);
    Parts parts(*solid);
    MbDetachMatrix m(view, 0.0);
    MbDetachBody body;
    TakeIn(body, m, parts);
    // The truth: a plane faces the viewer when its oriented normal has a positive view z; a curved
    // face with normals of both signs has outlines.
    auto front = [&](const MbFace* f) {
      MbVector3D n;
      const MbSurface& s = *f->GetSurface();
      s._Normal(0.5 * (s.GetUMin() + s.GetUMax()), 0.5 * (s.GetVMin() + s.GetVMax()), n);
      if (!f->IsSameSense()) n = n * -1.0;
      return n * view.axisZ > 0;
    };
    unsigned taken = 0;
    for (MbCurveEdge* edge : parts.edges) {
      const MbFace* fp = edge->GetFacePlus();
      const MbFace* fm = edge->GetFaceMinus();
      const bool planeP = fp->GetSurface()->GetSurface().IsA() == gt_Plane;
      const bool planeM = fm->GetSurface()->GetSurface().IsA() == gt_Plane;
      const MbDetachEdge* found = nullptr;
      for (const MbDetachEdge* e : body.edges)
        if (e->item == edge) found = e;
      ASSERT_NE(found, nullptr);
      ++taken;
      if (edge->IsSeam() && edge->IsSmooth()) {
        EXPECT_EQ(found->curve, nullptr);
        EXPECT_EQ(found->state, 0);
        continue;
      }
      EXPECT_EQ(found->plus->hasOutlines, !planeP);
      EXPECT_EQ(found->minus->hasOutlines, !planeM);
      EXPECT_FALSE(found->plus->edgeOn);
      EXPECT_FALSE(found->minus->edgeOn);
      int expected;
      if (!planeP || !planeM) {
        expected = 0; // decided per piece beside outlines
      } else {
        const bool a = front(fp), b = front(fm);
        EXPECT_EQ(found->plus->hotPlaces.Count() != 0, a);
        EXPECT_EQ(found->minus->hotPlaces.Count() != 0, b);
        expected = a && b ? 2 : (a || b) ? 4 : 1;
      }
      EXPECT_EQ(found->state, expected);
    }
    EXPECT_EQ(taken, body.edges.Count());
  }
}

TEST(DetachBody, OutlineChains) {
  SolidPtr box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 3, 4, testkit::BrepForm::Bare));
  Parts parts(*box.p);
  MbDetachMatrix m(ObliqueView(), 0.0);
  MbDetachBody body;
  TakeIn(body, m, parts);
  MbDetachSurface* s = body.surfaces[1];
  const double sag = Math3D::deviateSag;
  struct Row {
    std::vector<MbCartPoint> points;
    int type;       // 0 skipped, else the 2D curve's type
    unsigned nodes; // parameters of the spline
  };
  const double tiny = 1e-16; // far below the step tolerance squared
  const Row rows[] = {
      {{{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}, 0, 0},              // confluent
      {{{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}}, mt_LineSegment, 0}, // on a line
      {{{0.1, 0.1}, {0.5, 0.9}, {0.9, 0.2}, {1.2, 0.8}}, mt_CubicSpline, 4},
      {{{0.1, 0.1}, {0.5, 0.9}, {0.9, 0.2}, {0.9 + tiny, 0.2}}, mt_CubicSpline, 3}, // a repeated last point
      {{{0.1, 0.1}, {0.5, 0.9}, {0.5 + tiny, 0.9}, {0.9, 0.2}}, mt_CubicSpline, 3},
  };
  for (const Row& r : rows) {
    SArray<MbCartPoint> chain;
    for (const MbCartPoint& p : r.points) chain.Add(p);
    RPArray<SArray<MbCartPoint>> chains;
    chains.Add(&chain);
    const unsigned before = body.outlineCurves.Count();
    body.AddOutlineCurves(&m, s, chains);
    if (r.type == 0) {
      EXPECT_EQ(body.outlineCurves.Count(), before);
      continue;
    }
    ASSERT_EQ(body.outlineCurves.Count(), before + 1);
    EXPECT_TRUE(body.outlineCurves.Owns());
    const MbDetachCurve* c = body.outlineCurves[before];
    EXPECT_TRUE(c->edge->outline);
    EXPECT_EQ(c->edge->state, 4);
    EXPECT_EQ(c->edge->plus, s);
    const MbCurve2D* curve = c->edge->curves2D->plusCurve;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->IsA(), r.type) << r.points.size();
    if (r.type == mt_CubicSpline) {
      EXPECT_EQ(curve->GetTMin(), 0.0);
      EXPECT_NEAR(curve->GetTMax(), r.nodes * sag + 1.0, 1e-14);
      MbCartPoint end;
      double t = curve->GetTMax();
      curve->PointOn(t, end);
      EXPECT_NEAR(end.x, r.points.back().x, 1e-12); // the last point is kept
      EXPECT_NEAR(end.y, r.points.back().y, 1e-12);
    }
  }
  // The body deletes every outline piece once (AddressSanitizer watches).
}

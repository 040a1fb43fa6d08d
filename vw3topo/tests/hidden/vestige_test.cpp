// The vestige records (full projection, taking it out, AddSegment, EatupOtherStructure) and the
// vestige forms of DetachVisialLines over the fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/vw2math/analytic/line_seg.h"
#include "testkit/brep/brep_fixtures.h"
#include "vw3topo/hidden/vestige.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"
#include "vw3topo/topology/vertex.h"

namespace {

// The segment runs from x to x + 1 on the x axis, so Seg(0) and Seg(1) meet at x = 1. It is a raw
// heap object: a test must either delete it or leave it with a holder that does.
MbLineSeg* Seg(double x) { return new MbLineSeg(MbCartPoint(x, 0), MbCartPoint(x + 1, 0)); }

// The view's x axis is the cross product of the world Z and z, hence perpendicular to both. A z
// parallel to the world Z would make that product zero, so such a direction must not be passed.
MbPlacement3D ViewFrom(const MbVector3D& z) {
  return MbPlacement3D(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
}

// No component of the direction is zero, so no axis-parallel box edge shrinks to a point and no
// box face is seen edge-on.
MbPlacement3D GenericView() { return ViewFrom(MbVector3D(1, 0.8, 0.6)); }

// There is no object at this address. It serves only for comparing tags and must not be
// dereferenced.
IfComponent* Tag() { return reinterpret_cast<IfComponent*>(static_cast<uintptr_t>(0x4000)); }

// Takes over the caller's reference and gives it up at the end of the test. The tests declare it
// before their vestiges, so the edges, vertices and faces those point to outlive them.
struct HeldSolid {
  MbSolid* solid;
  explicit HeldSolid(MbSolid* s) : solid(s) {}
  ~HeldSolid() { solid->Release(); }
  SArray<MbLump> Lumps() const {
    SArray<MbLump> lumps(1, 1);
    // The identity matrix keeps lump and model coordinates equal, which lets the tests project a
    // vertex's own point with the view alone.
    lumps.Add(MbLump(Tag(), solid, MbMatrix3D(), 1.7, MbCube()));
    return lumps;
  }
};

} // namespace

TEST(Vestige, FullProjectionFallsBackToASinglePiece) {
  MbVestige v;
  EXPECT_EQ(v.GetFullProjection(), nullptr);
  MbLineSeg* only = Seg(0);
  v.allPieces.Add(only);
  v.hiddenPieces.Add(only);
  EXPECT_EQ(v.GetFullProjection(), only);
  // The same pointer sits in both lists, so both must be emptied; an entry left behind would
  // dangle after the delete below.
  v.ClearFullProjection(); // the caller takes it over
  EXPECT_EQ(v.hiddenPieces.Count(), 0u);
  EXPECT_EQ(v.allPieces.Count(), 0u);
  EXPECT_EQ(v.GetFullProjection(), nullptr);
  delete only;
  // Two visible pieces and no full projection: nothing to take.
  MbLineSeg *a = Seg(0), *b = Seg(1);
  v.allPieces.Add(a);
  v.allPieces.Add(b);
  v.visiblePieces.Add(a);
  v.visiblePieces.Add(b);
  EXPECT_EQ(v.GetFullProjection(), nullptr);
  // With nothing to hand out, clearing leaves the lists alone. That is why a and b, unlike the
  // segments taken over, are not deleted here.
  v.ClearFullProjection();
  EXPECT_EQ(v.visiblePieces.Count(), 2u);
  EXPECT_EQ(v.allPieces.Count(), 2u);
  // A full projection goes first and is handed out.
  MbLineSeg* full = new MbLineSeg(MbCartPoint(0, 0), MbCartPoint(2, 0));
  v.fullProjection = full;
  EXPECT_EQ(v.GetFullProjection(), full);
  v.ClearFullProjection();
  EXPECT_EQ(v.fullProjection, nullptr);
  delete full;
}

TEST(VestigeCurve, AddSegmentMakesNonOwningListsThatGrowWithThePieces) {
  MbVestigeCurve c;
  MbLineSeg *a = Seg(0), *b = Seg(1), *d = Seg(2);
  c.AddSegment(*a, true);
  ASSERT_NE(c.visiblePieces, nullptr);
  EXPECT_EQ(c.hiddenPieces, nullptr);
  EXPECT_FALSE(c.visiblePieces->Owns());
  // With a single piece in all, the growth step is 4, not 1.
  EXPECT_EQ(c.visiblePieces->Delta(), 4);
  // The null entries only raise the total: a, five nulls and b make the 7 expected below, and d
  // makes it 8.
  for (int i = 0; i < 5; ++i) c.allPieces.Add(nullptr);
  c.AddSegment(*b, false);
  ASSERT_NE(c.hiddenPieces, nullptr);
  EXPECT_EQ(c.hiddenPieces->Delta(), 7); // the count of all pieces
  c.AddSegment(*d, true);
  EXPECT_EQ(c.visiblePieces->Delta(), 8);
  EXPECT_EQ(c.GetFullProjection(), b); // the visible list holds two: the single hidden one
  // Each removal shifts the rest down, so index 1 meets the five nulls in turn and a, b and d
  // remain.
  for (int i = 0; i < 5; ++i) c.allPieces.RemoveInd(1, noDelete);
  EXPECT_EQ(c.allPieces.Count(), 3u);
  delete a;
  delete b;
  delete d;
}

TEST(VestigeCurve, EatupOtherStructureOnlyIntoAnEmptyOne) {
  MbLineSeg* a = Seg(0);
  MbVestigeCurve other(5, true);
  other.AddSegment(*a, true);
  other.fullProjection = Seg(5);
  MbVestigeCurve full;
  MbLineSeg* b = Seg(1);
  full.AddSegment(*b, false);
  // A refusal must change neither side, or pieces would be lost or held twice.
  EXPECT_FALSE(full.EatupOtherStructure(other));
  EXPECT_EQ(full.allPieces.Count(), 1u);
  EXPECT_EQ(other.allPieces.Count(), 1u);
  EXPECT_NE(other.visiblePieces, nullptr);
  EXPECT_NE(other.fullProjection, nullptr);
  MbVestigeCurve empty(5, true);
  // The pointers move rather than being copied, and the source ends up empty, so each segment has
  // one holder.
  EXPECT_TRUE(empty.EatupOtherStructure(other));
  EXPECT_EQ(empty.allPieces.Count(), 1u);
  EXPECT_EQ(empty.allPieces[0], a);
  EXPECT_NE(empty.visiblePieces, nullptr);
  EXPECT_NE(empty.fullProjection, nullptr);
  EXPECT_EQ(other.allPieces.Count(), 0u);
  EXPECT_EQ(other.visiblePieces, nullptr);
  EXPECT_EQ(other.fullProjection, nullptr);
  // By now the target holds a, so it is refused like any other filled one.
  EXPECT_FALSE(empty.EatupOtherStructure(empty));
  delete b;
}

TEST(DetachVisialLines, VestigeListHasOneVestigePerEdgeWithItsVertices) {
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  PArray<MbVestige> vestiges(0, 4, true);
  MbVestige* kept = new MbVestige();
  vestiges.Add(kept);
  DetachVisialLines(GenericView(), 0, box.Lumps(), vestiges);
  // The entry already present stays first and the box's 12 edges are appended: 1 + 12 = 13.
  ASSERT_EQ(vestiges.Count(), 13u);
  EXPECT_EQ(vestiges[0], kept);
  const MbPlacement3D view = GenericView();
  for (unsigned i = 1; i < vestiges.Count(); ++i) {
    const MbVestige& v = *vestiges[i];
    EXPECT_EQ(v.tag, Tag());
    EXPECT_EQ(v.kind, 2);
    ASSERT_NE(v.item, nullptr);
    EXPECT_EQ(v.item->IsA(), 1); // a curve edge
    const MbCurveEdge& edge = *static_cast<const MbCurveEdge*>(v.item);
    ASSERT_NE(v.begin, nullptr);
    ASSERT_NE(v.end, nullptr);
    EXPECT_EQ(v.begin->vertex, edge.GetBegVertex());
    EXPECT_EQ(v.end->vertex, edge.GetEndVertex());
    for (const MbVestigeVertex* r : {v.begin, v.end}) {
      MbCartPoint3D q = r->vertex->GetCartPoint();
      // PointInto changes q in place. The view is parallel, so its x and y are already the
      // projection.
      view.PointInto(q);
      EXPECT_NEAR(r->point.x, q.x, 1e-9);
      EXPECT_NEAR(r->point.y, q.y, 1e-9);
    }
    EXPECT_EQ(v.allPieces.Count(), v.visiblePieces.Count() + v.hiddenPieces.Count());
    ASSERT_NE(v.GetFullProjection(), nullptr);
    // A lone piece already serves as the full projection, so no second curve is stored for it.
    if (v.allPieces.Count() == 1) {
      EXPECT_EQ(v.fullProjection, nullptr);
    }
  }
}

TEST(DetachVisialLines, BoxGivesVertexVestigesAtItsCornersOnly) {
  HeldSolid box(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare));
  MbVEFVestiges vef;
  DetachVisialLines(GenericView(), 0, box.Lumps(), vef);
  EXPECT_EQ(vef.edges.Count(), 12u);
  EXPECT_EQ(vef.faces.Count(), 0u);
  // The 12 edges have 24 ends, three at each corner, so one vestige per vertex gives 24 / 3 = 8.
  ASSERT_EQ(vef.vertices.Count(), 8u);
  EXPECT_EQ(vef.vertices.Capacity(), 8u);
  const MbPlacement3D view = GenericView();
  for (const MbVestigeVertex1* v : vef.vertices) {
    EXPECT_EQ(v->tag, Tag());
    ASSERT_NE(v->item, nullptr);
    EXPECT_EQ(v->item->IsA(), 0);
    MbCartPoint3D q = static_cast<const MbVertex*>(v->item)->GetCartPoint();
    view.PointInto(q);
    EXPECT_NEAR(v->point.x, q.x, 1e-9);
    EXPECT_NEAR(v->point.y, q.y, 1e-9);
  }
  for (const MbVestigeEdge* e : vef.edges) {
    EXPECT_EQ(e->kind, 2);
    EXPECT_FALSE(e->curve.allPieces.Owns());
    EXPECT_NE(e->curve.GetFullProjection(), nullptr);
  }
}

TEST(DetachVisialLines, SilhouettesOfOneFaceShareOneFaceVestige) {
  HeldSolid cyl(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, testkit::BrepForm::Bare));
  MbVEFVestiges vef;
  DetachVisialLines(GenericView(), 0, cyl.Lumps(), vef);
  EXPECT_TRUE(vef.faces.Owns());
  // The view is oblique to the axis, so the side face has two silhouette lines, while the flat
  // caps have none. Both lines are gathered under one vestige.
  ASSERT_EQ(vef.faces.Count(), 1u);
  const MbVestigeFace& f = *vef.faces[0];
  EXPECT_EQ(f.tag, Tag());
  EXPECT_EQ(f.kind, 2);
  EXPECT_EQ(f.item, cyl.solid->GetFace(0));
  EXPECT_EQ(f.silhouettes.Count(), 2u);
  for (const MbVestigeCurve* c : f.silhouettes) EXPECT_GT(c->allPieces.Count(), 0u);
}

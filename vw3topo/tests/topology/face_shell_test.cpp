// Face shells: face management by use counts, the one walk order that every collector and index
// query follows (pinned by the box's tables), the two paths of the collectors, estimates, labels,
// flags, evaluators and boxes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testkit/brep/box.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3topo/tests/topology/id_lists.h"

using testkit::Box;
using testkit::kBoxEdges;
using testkit::kBoxVertexOrder;

namespace {

// Reduces any list to plain addresses, so lists of edges, vertices or mixed items compare against
// one expected vector. Equality then means the same objects in the same order; two items of equal
// geometry still differ.
template <class T>
std::vector<const void*> Items(const RPArray<T>& list) {
  std::vector<const void*> out;
  for (const T* item : list) out.push_back(item);
  return out;
}

// The box's edges (vertices) in the walk order of the tables.
std::vector<const void*> WalkEdges(const Box& box) {
  std::vector<const void*> out;
  for (const MbCurveEdge* e : box.edges) out.push_back(e);
  return out;
}
std::vector<const void*> WalkVertices(const Box& box) {
  std::vector<const void*> out;
  // box.vertices is stored by vertex number, not by walk position, so the table translates:
  // position i of the walk is vertex kBoxVertexOrder[i]. The edges need no such table, since
  // box.edges already stands in walk order.
  for (int i : kBoxVertexOrder) out.push_back(box.vertices[i]);
  return out;
}

// No label of the shell's items is left set.
void ExpectLabelsClear(const Box& box) {
  // Zero is the resting value of a label. A walk that left another value behind would hand it on
  // to the next user of the same items.
  for (const MbCurveEdge* e : box.edges) EXPECT_EQ(e->GetLabel(), 0);
  for (const MbVertex* v : box.vertices) EXPECT_EQ(v->GetLabel(), 0);
}

} // namespace

// The other tests compare against these tables, so a failure here makes their expected orders
// meaningless and should be looked at first.
TEST(FaceShell, TheBoxTablesFollowFromTheConstruction) {
  Box box;
  for (int j = 0; j < 12; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(box.VertexNumber(box.edges[j]->GetBegVertex()), kBoxEdges[j][0]);
    EXPECT_EQ(box.VertexNumber(box.edges[j]->GetEndVertex()), kBoxEdges[j][1]);
    EXPECT_NE(box.edges[j]->GetFacePlus(), nullptr);
    EXPECT_NE(box.edges[j]->GetFaceMinus(), nullptr);
    EXPECT_NE(box.edges[j]->GetFacePlus(), box.edges[j]->GetFaceMinus());
    // Two faces meet at an edge and each uses it once, hence two holders; each face in turn has
    // one holder, the shell.
    EXPECT_EQ(box.edges[j]->GetUseCount(), 2);
  }
  for (const MbVertex* v : box.vertices) EXPECT_EQ(v->GetUseCount(), 3); // three edges meet there
  for (const MbFace* f : box.faces) EXPECT_EQ(f->GetUseCount(), 1);
  EXPECT_EQ(box.shell->IsA(), 5);
  EXPECT_TRUE(box.shell->IsClosed());
}

TEST(FaceShell, AnEmptyShell) {
  MbFaceShell shell;
  // The arrays start as owning, so the Owns() checks below show that a collector turns the flag
  // off even when it has nothing to append.
  PArray<MbCurveEdge> edges(0, 1, true);
  PArray<MbVertex> vertices(0, 1, true);
  PArray<MbFace> faces(0, 1, true);
  PArray<TopologicItem> items(0, 1, true);
  shell.GetEdgesArray(edges);
  shell.GetVerticesArray(vertices);
  shell.GetFacesArray(faces);
  shell.GetTopologicItem(items);
  EXPECT_EQ(edges.Count() + vertices.Count() + faces.Count() + items.Count(), 0u);
  EXPECT_FALSE(edges.Owns());
  EXPECT_FALSE(vertices.Owns());
  EXPECT_FALSE(faces.Owns());
  EXPECT_FALSE(items.Owns());
  PArray<MbCurveEdge> e2(0, 1, true);
  PArray<MbVertex> v2(0, 1, true);
  shell.GetItemsArray(v2, e2);
  EXPECT_FALSE(e2.Owns() || v2.Owns());
  EXPECT_EQ(shell.GetVertex(0), nullptr);
  EXPECT_EQ(shell.GetEdge(0), nullptr);
  EXPECT_EQ(shell.GetFace(0), nullptr);
  EXPECT_EQ(shell.GetSurface(0), nullptr);
  MbVertex v(MbCartPoint3D(0, 0, 0));
  EXPECT_EQ(shell.GetVertexIndex(v), -1);
  // Both setters return an estimate of the item count, not the number labelled: with no faces it
  // is 1 + 4 * 0 = 1.
  EXPECT_EQ(shell.SetEdgesLabel(1), 1);
  EXPECT_EQ(shell.SetVerticesLabel(1), 1);
  MbCube box;
  // The cube is filled beforehand, so finding it empty afterwards proves that CalculateGabarit
  // starts afresh instead of joining to what the caller passed in.
  box.IncludePoint(MbCartPoint3D(1, 1, 1));
  shell.CalculateGabarit(box);
  EXPECT_TRUE(box.IsEmpty());
  EXPECT_TRUE(shell.IsClosed());
}

TEST(FaceShell, TheWalkOrderOfABox) {
  Box box;
  PArray<MbCurveEdge> edges(0, 1, false);
  box.shell->GetEdgesArray(edges);
  EXPECT_EQ(Items(edges), WalkEdges(box));
  ExpectLabelsClear(box);
  PArray<MbVertex> vertices(0, 1, false);
  box.shell->GetVerticesArray(vertices);
  EXPECT_EQ(Items(vertices), WalkVertices(box));
  ExpectLabelsClear(box);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    MbCurveEdge* e = box.shell->GetEdge(i);
    EXPECT_EQ(e, box.edges[i]);
    ASSERT_NE(e, nullptr);
    // The position lookup and the index lookup must be inverses over the whole range, 0 to 11 for
    // edges and 0 to 7 for vertices.
    EXPECT_EQ(box.shell->GetEdgeIndex(*e), i);
  }
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    MbVertex* v = box.shell->GetVertex(i);
    EXPECT_EQ(v, box.vertices[kBoxVertexOrder[i]]);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(box.shell->GetVertexIndex(*v), i);
  }
  ExpectLabelsClear(box);
  EXPECT_EQ(box.shell->GetEdge(12), nullptr);
  EXPECT_EQ(box.shell->GetEdge(-1), nullptr);
  EXPECT_EQ(box.shell->GetVertex(8), nullptr);
  EXPECT_EQ(box.shell->GetVertex(-1), nullptr);
  Box other;
  // The second box has the same geometry and numbering, so -1 here shows that the index queries
  // search by identity.
  EXPECT_EQ(box.shell->GetEdgeIndex(*other.edges[0]), -1);
  EXPECT_EQ(box.shell->GetVertexIndex(*other.vertices[0]), -1);
  // Both in one walk, and faces, edges and vertices interleaved.
  PArray<MbCurveEdge> e2(0, 1, false);
  PArray<MbVertex> v2(0, 1, false);
  box.shell->GetItemsArray(v2, e2);
  EXPECT_EQ(Items(e2), WalkEdges(box));
  EXPECT_EQ(Items(v2), WalkVertices(box));
  ExpectLabelsClear(box);
  PArray<MbFace> faces(0, 1, false);
  box.shell->GetFacesArray(faces);
  box.shell->GetFacesArray(faces); // appended as a block, no duplicate test
  ASSERT_EQ(faces.Count(), 12u);
  // Each call appends six faces, so position 6 is the first face again, at the head of the second
  // block.
  EXPECT_EQ(faces[6], box.faces[0]);
}

TEST(FaceShell, TheItemsOfTwoFacesInterleave) {
  Box box;
  PArray<MbFace> two(0, 1, false);
  two.Add(box.faces[0]);
  two.Add(nullptr); // skipped
  two.Add(box.faces[2]);
  MbFaceShell shell(two);
  EXPECT_EQ(shell.GetFacesCount(), 2u);
  // One count from the box's shell and one from this shell; the null entry took no position, as
  // the face count of 2 shows.
  EXPECT_EQ(box.faces[2]->GetUseCount(), 2);
  PArray<TopologicItem> items(0, 1, true);
  shell.GetTopologicItem(items);
  EXPECT_FALSE(items.Owns());
  // The explicit return type lets faces, edges and vertices of different classes stand in one
  // initializer list.
  auto E = [&](int j) -> const void* { return box.edges[j]; };
  auto V = [&](int i) -> const void* { return box.vertices[i]; };
  // Bottom 0 -> 2 -> 3 -> 1, then front 0 -> 1 -> 5 -> 4 (edges 3, 8, 4, 9).
  const std::vector<const void*> expect = {
      box.faces[0], E(0),         V(0), V(2), E(1), V(3), E(2), V(1),
      E(3),         box.faces[2], E(8), V(5), E(4), V(4), E(9),
  };
  // Each face is followed by its edges, each edge by its begin and end vertices, and an item
  // already listed is left out. The front face starts on edge 3, which the bottom listed with
  // vertices 0 and 1, so it adds only itself, edges 8, 4 and 9 and vertices 5 and 4: 9 items from
  // the bottom plus 6 make 15.
  EXPECT_EQ(Items(items), expect);
  ExpectLabelsClear(box);
}

TEST(FaceShell, AFilledOutputTakesTheFaceByFacePathInTheSameOrder) {
  Box box;
  // The first, a middle and the last edge of the walk, so the item to be skipped turns up at
  // either end as well as inside.
  for (int held : {0, 5, 11}) {
    SCOPED_TRACE(held);
    PArray<MbCurveEdge> edges(0, 1, true); // its owning flag is turned off
    edges.Add(box.edges[held]);
    box.shell->GetEdgesArray(edges);
    EXPECT_FALSE(edges.Owns());
    // What the caller put in keeps its place at the front and is not repeated; the remaining items
    // follow in walk order.
    std::vector<const void*> expect = {box.edges[held]};
    for (const void* e : WalkEdges(box))
      if (e != box.edges[held]) expect.push_back(e);
    EXPECT_EQ(Items(edges), expect);
    EXPECT_GE(edges.Delta(), 12);

    PArray<MbVertex> vertices(0, 1, false);
    // There are twelve edges but eight vertices, so the position wraps: 0, 5 and 11 give 0, 5 and
    // 3.
    MbVertex* first = box.vertices[kBoxVertexOrder[held % 8]];
    vertices.Add(first);
    box.shell->GetVerticesArray(vertices);
    std::vector<const void*> expectV = {first};
    for (const void* v : WalkVertices(box))
      if (v != first) expectV.push_back(v);
    EXPECT_EQ(Items(vertices), expectV);

    PArray<MbCurveEdge> e2(0, 1, false);
    PArray<MbVertex> v2(0, 1, false);
    // Only the vertex list is filled here. The edge list is empty, yet both must come out in the
    // usual order.
    v2.Add(first);
    box.shell->GetItemsArray(v2, e2);
    EXPECT_EQ(Items(e2), WalkEdges(box));
    EXPECT_EQ(Items(v2), expectV);
  }
}

TEST(FaceShell, EstimatesOfTheLabelWalks) {
  Box box;
  // Up to four faces n is returned as it is; from five on it is divided, by 2 for edges and by 3
  // for vertices, in whole numbers. Five faces give 21, so 10 and 7; six give 25, so 12 and 8, the
  // true counts of the box.
  const struct {
    unsigned faces;
    int edges, vertices; // n = 1 + 4 per face
  } cases[] = {{0, 1, 1}, {1, 5, 5}, {4, 17, 17}, {5, 21 / 2, 21 / 3}, {6, 25 / 2, 25 / 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.faces);
    MbFaceShell shell;
    for (unsigned i = 0; i < k.faces; ++i) shell.AddFace(*box.faces[i]);
    EXPECT_EQ(shell.SetEdgesLabel(2), k.edges);
    EXPECT_EQ(shell.SetVerticesLabel(2), k.vertices);
    if (k.faces > 0) {
      EXPECT_EQ(box.edges[0]->GetLabel(), 2);
    }
    // The faces are shared with the box, so labels left at 2 would outlive this shell and reach
    // the next case and the collector below.
    shell.SetEdgesLabel(0);
    shell.SetVerticesLabel(0);
  }
  // The estimates only reserve: the order of the box's edges stands whatever they are.
  PArray<MbCurveEdge> edges(0, 1, false);
  box.shell->GetEdgesArray(edges);
  EXPECT_EQ(edges.Count(), 12u);
}

TEST(FaceShell, FaceManagementByUseCounts) {
  Box box;
  MbFace* bottom = box.faces[0];
  // A face added twice stands twice, counted twice; its edges appear once.
  box.shell->AddFace(*bottom);
  EXPECT_EQ(bottom->GetUseCount(), 2);
  EXPECT_EQ(box.shell->GetFacesCount(), 7u);
  PArray<MbCurveEdge> edges(0, 1, false);
  box.shell->GetEdgesArray(edges);
  EXPECT_EQ(edges.Count(), 12u);
  PArray<MbFace> faces(0, 1, false);
  box.shell->GetFacesArray(faces);
  EXPECT_EQ(faces[6], bottom);
  box.shell->DeleteFace(6);
  // Only the second entry went: the face still stands at position 0 with the count that entry
  // holds.
  EXPECT_EQ(bottom->GetUseCount(), 1);
  // Out of range: nothing.
  box.shell->DeleteFace(6);
  box.shell->DeleteFace(-1);
  box.shell->ChangeFace(6, *bottom);
  EXPECT_EQ(box.shell->DetachFace(6), nullptr);
  EXPECT_EQ(box.shell->DetachFace(-1), nullptr);
  box.shell->DetachFace(nullptr);
  Box other;
  box.shell->DetachFace(other.faces[0]); // not held
  EXPECT_EQ(box.shell->GetFacesCount(), 6u);
  EXPECT_EQ(other.faces[0]->GetUseCount(), 1);
  // ChangeFace: the new one counted, the old one released (deleted: the shell was its holder).
  other.faces[1]->useCount++;
  box.shell->ChangeFace(1, *other.faces[1]);
  EXPECT_EQ(box.shell->GetFace(1), other.faces[1]);
  // Three holders: the other box's shell, the count taken by hand above, and now this shell.
  EXPECT_EQ(other.faces[1]->GetUseCount(), 3);
  // The exchange deleted the old face, so the table must not keep its address.
  box.faces[1] = nullptr;
  other.faces[1]->Release();
  box.shell->ChangeFace(1, *other.faces[1]); // the same face: counted, released, in place
  // The count goes from 2 to 3 and back to 2. Counting before releasing matters: in the reverse
  // order a face held only by this shell would be deleted before it was put back.
  EXPECT_EQ(other.faces[1]->GetUseCount(), 2);
  // DetachFace of a face only the shell held: alive at count 0, the caller's.
  MbFace* detached = box.shell->DetachFace(0);
  EXPECT_EQ(detached, bottom);
  EXPECT_EQ(bottom->GetUseCount(), 0);
  EXPECT_EQ(box.shell->GetFacesCount(), 5u);
  EXPECT_EQ(bottom->GetLoop(0)->GetEdgesCount(), 4u); // alive: AddressSanitizer checks the read
  bottom->Release();                                  // count -1: deleted
  box.faces[0] = nullptr;
  // DetachFace by pointer, DetachFaces, DeleteFaces.
  box.faces[2]->useCount++;
  box.shell->DetachFace(box.faces[2]);
  // The count taken by hand is what remains after the shell gave up its own; the Release below
  // ends it.
  EXPECT_EQ(box.faces[2]->GetUseCount(), 1);
  EXPECT_EQ(box.shell->GetFacesCount(), 4u);
  box.faces[2]->Release();
  // DetachFaces gives up the faces without deleting them, so another shell must hold them first or
  // those at count 0 would have no owner.
  MbFaceShell keeper;
  for (unsigned i = 0; i < box.shell->GetFacesCount(); ++i) keeper.AddFace(*box.shell->GetFace(int(i)));
  box.shell->DetachFaces();
  EXPECT_EQ(box.shell->GetFacesCount(), 0u);
  // After the removals above the shell held the other box's face 1, then its own faces 3, 4 and 5.
  // Position 0 therefore has two holders, position 1 only the keeper.
  EXPECT_EQ(keeper.GetFace(0)->GetUseCount(), 2); // the other box holds it too
  EXPECT_EQ(keeper.GetFace(1)->GetUseCount(), 1);
  keeper.DeleteFaces();
  EXPECT_EQ(keeper.GetFacesCount(), 0u);
}

TEST(FaceShell, MakeRightRestoresTheBackPointers) {
  Box box;
  for (MbCurveEdge* e : box.edges) {
    // With both sides cleared, any face found on an edge below was put there by MakeRight.
    e->SetFacePlus(nullptr);
    e->SetFaceMinus(nullptr);
  }
  box.shell->MakeRight();
  for (int j = 0; j < 12; ++j) {
    SCOPED_TRACE(j);
    // Made by the first face that uses it, on its plus side.
    int plus = -1, minus = -1;
    for (int k = 0; k < 6; ++k) {
      const MbFace* f = box.faces[k];
      if (box.edges[j]->GetFacePlus() == f) plus = k;
      if (box.edges[j]->GetFaceMinus() == f) minus = k;
    }
    EXPECT_GE(plus, 0);
    // Being greater than plus also rules out a missing minus face (-1) and the same face on both
    // sides. Edge 3, shared by the bottom (0) and the front (2), must give plus 0 and minus 2.
    EXPECT_GT(minus, plus);
  }
}

TEST(FaceShell, LabelsAndFlags) {
  Box box;
  box.shell->SetLabelTrough(4);
  EXPECT_EQ(box.faces[3]->GetLabel(), 4);
  EXPECT_EQ(box.faces[3]->GetLoop(0)->GetLabel(), 4);
  EXPECT_EQ(box.edges[11]->GetLabel(), 4);
  // InitFlags has to undo the label 4 set above as well as the changed flags, at each level down
  // to the oriented edges.
  box.shell->InitFlags();
  for (const MbFace* f : box.faces) {
    EXPECT_FALSE(f->IsChanged());
    EXPECT_EQ(f->GetLabel(), 0);
    EXPECT_EQ(f->GetLoop(0)->GetLabel(), 0);
    EXPECT_EQ(f->GetLoop(0)->GetOrientedEdge(2)->GetLabel(), 0);
  }
  for (const MbCurveEdge* e : box.edges) EXPECT_FALSE(e->IsChanged());
  for (const MbVertex* v : box.vertices) EXPECT_FALSE(v->IsChanged());
  ExpectLabelsClear(box);
  box.shell->SetChanged(true);
  for (const MbFace* f : box.faces) EXPECT_TRUE(f->IsChanged());
  for (const MbCurveEdge* e : box.edges) EXPECT_TRUE(e->IsChanged());
  for (const MbVertex* v : box.vertices) EXPECT_TRUE(v->IsChanged());
  box.shell->SetChanged(false);
  EXPECT_FALSE(box.vertices[7]->IsChanged());
  EXPECT_FALSE(box.faces[5]->IsChanged());
}

TEST(FaceShell, EvaluatorsAndBoxes) {
  Box box(2.0);
  // Reversing turns the face's normal but not its surface's, so for face 1 the shell's answer must
  // be the negated surface normal, while face 0 agrees with its surface.
  box.faces[1]->Reverse(); // the top now faces down
  for (int k : {0, 1}) {
    SCOPED_TRACE(k);
    double u = 0.5, v = 0.5;
    MbVector3D n, surfaceNormal;
    box.shell->Normal(k, u, v, n);
    // A separate pair of parameters, so that whatever the shell call does to u and v cannot
    // influence the surface's result.
    double su = 0.5, sv = 0.5;
    box.shell->GetSurface(k)->Normal(su, sv, surfaceNormal);
    EXPECT_TRUE(n == (k == 1 ? -surfaceNormal : surfaceNormal));
    EXPECT_NEAR(n.z, -1.0, Math3D::lengthEpsilon); // bottom outward, top turned round
    MbCartPoint3D p, q;
    box.shell->PointOn(k, u, v, p);
    box.shell->GetSurface(k)->PointOn(su, sv, q);
    EXPECT_TRUE(p == q);
    MbVector3D du, dv;
    box.shell->DeriveU(k, u, v, du);
    box.shell->DeriveV(k, u, v, dv);
    EXPECT_NEAR(du.Length(), 1.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(dv.Length(), 1.0, Math3D::lengthEpsilon);
  }
  double u = 0, v = 0;
  // Recognizable values show that a face number out of range, 6 or -1, leaves the output as it
  // was.
  MbCartPoint3D untouched(7, 7, 7);
  box.shell->PointOn(6, u, v, untouched);
  EXPECT_TRUE(untouched == MbCartPoint3D(7, 7, 7));
  MbVector3D n(1, 2, 3);
  box.shell->Normal(-1, u, v, n);
  EXPECT_TRUE(n == MbVector3D(1, 2, 3));

  // The box of the surfaces, their own boxes joined (the trimming plays no part).
  MbCube expect;
  for (int k = 0; k < 6; ++k) box.shell->GetSurface(k)->AddYourGabaritTo(expect);
  MbCube got;
  box.shell->CalculateGabarit(got);
  EXPECT_TRUE(got.pmin == expect.pmin);
  EXPECT_TRUE(got.pmax == expect.pmax);
  // Only inequalities against the solid's extent from 0 to 2, because the box of an untrimmed
  // surface may reach beyond the face.
  EXPECT_LE(got.pmin.x, 0.0);
  EXPECT_GE(got.pmax.z, 2.0);
  // A face without a surface adds nothing.
  MbFaceShell lone(*new MbFace(TapeInit()));
  MbCube empty;
  lone.AddYourGabaritTo(empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(lone.GetSurface(0), nullptr);
}

TEST(FaceShell, EdgeFacesIndexesRecord) {
  // Three different values, so swapped fields would show; -1 checks the sign, and 123456 would not
  // survive being cut to 16 bits.
  const MbEdgeFacesIndexes given{7, -1, 123456};
  writer w;
  w << given;
  const std::vector<uint8_t> bytes = topotest::BodyOf(w);
  EXPECT_EQ(bytes.size(), 12u);
  reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
  MbEdgeFacesIndexes back;
  // A new record starts at -1, so the 7 read below can only have come from the stream.
  EXPECT_EQ(back.edgeIndex, -1);
  r >> back;
  EXPECT_EQ(topotest::Failure(r), 0u);
  EXPECT_EQ(back.edgeIndex, 7);
  EXPECT_EQ(back.plusIndex, -1);
  EXPECT_EQ(back.minusIndex, 123456);
}

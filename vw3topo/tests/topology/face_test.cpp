// Faces: the back pointers they keep, loop editing, change and reversal, labels and traversal, the
// edges' searches through their faces, scaling, and the stored record with damaged and hostile ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/brep/box.h"
#include "vw3curve/base/cube.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3topo/tests/topology/edges.h"
#include "vw3topo/tests/topology/id_lists.h"

using testkit::Box;
using topotest::Failure;
using topotest::Segment;

namespace {

MbCurveEdge* EdgeBetween(double x0, double x1) {
  return new MbCurveEdge(*Segment(MbCartPoint3D(x0, 0, 0), MbCartPoint3D(x1, 0, 0)), true);
}

// A loop of fresh edges with the orientations.
MbLoop* LoopOf(std::initializer_list<bool> orientations) {
  auto* loop = new MbLoop();
  double x = 0;
  for (bool o : orientations) {
    loop->AddEdge(*new MbOrientedEdge(*EdgeBetween(x, x + 1), o));
    x += 1;
  }
  return loop;
}

MbCurveEdge* EdgeOf(const MbLoop* loop, int k) { return loop->GetOrientedEdge(k)->GetCurveEdge(); }

// The face the loop's edges point to on the side of each use.
bool PointsTo(const MbLoop* loop, const MbFace* face) {
  for (int k = 0; k < static_cast<int>(loop->GetEdgesCount()); ++k) {
    const MbOrientedEdge* use = loop->GetOrientedEdge(k);
    const MbFace* side =
        use->GetOrientation() ? use->GetCurveEdge()->GetFacePlus() : use->GetCurveEdge()->GetFaceMinus();
    if (side != face) return false;
  }
  return true;
}

PArray<MbNetData>* NetOf(unsigned nodes) {
  auto* net = new PArray<MbNetData>(nodes, 1, true);
  for (unsigned i = 0; i < nodes; ++i) net->Add(new MbNetData());
  return net;
}

} // namespace

TEST(Face, ConstructorsCountTheSurfaceAndSetTheBackPointers) {
  auto* plane = new MbPlane();
  plane->useCount++; // kept here to watch the count
  {
    MbFace bare(*plane, false);
    EXPECT_EQ(plane->GetUseCount(), 2);
    EXPECT_EQ(bare.IsA(), 4);
    EXPECT_EQ(bare.GetLoopsCount(), 0u);
    EXPECT_FALSE(bare.IsSameSense());
    EXPECT_EQ(bare.GetNetCache(), nullptr);
    EXPECT_TRUE(bare.IsChanged());
    EXPECT_EQ(bare.GetLoop(0), nullptr);
  }
  EXPECT_EQ(plane->GetUseCount(), 1);
  MbLoop* a = LoopOf({true, false});
  MbLoop* b = LoopOf({false});
  {
    MbFace two(*a, *b, *plane, true);
    EXPECT_EQ(two.GetLoopsCount(), 2u);
    EXPECT_TRUE(PointsTo(a, &two));
    EXPECT_TRUE(PointsTo(b, &two));
    EXPECT_EQ(EdgeOf(a, 1)->GetFacePlus(), nullptr); // the other side is nobody's yet
  }
  PArray<MbLoop> list(0, 1, false);
  list.Add(LoopOf({true}));
  list.Add(LoopOf({true, true}));
  {
    MbFace many(list, *plane, true);
    EXPECT_EQ(many.GetLoopsCount(), 2u);
    EXPECT_EQ(many.GetLoop(1), list[1]);
    EXPECT_TRUE(PointsTo(list[1], &many));
  }
  EXPECT_EQ(plane->GetUseCount(), 1);
  plane->Release();
}

TEST(Face, TheDestructorClearsOnlyItsOwnBackPointers) {
  Box box;
  MbCurveEdge* shared = box.edges[3]; // bottom (plus) and front (minus)
  ASSERT_EQ(shared->GetFacePlus(), box.faces[0]);
  ASSERT_EQ(shared->GetFaceMinus(), box.faces[2]);
  shared->useCount++; // kept beyond the faces
  box.shell->DeleteFace(2);
  EXPECT_EQ(shared->GetFacePlus(), box.faces[0]);
  EXPECT_EQ(shared->GetFaceMinus(), nullptr);
  box.shell->DeleteFace(0);
  EXPECT_EQ(shared->GetFacePlus(), nullptr);
  shared->Release();
}

TEST(Face, AddLoopAgainstTheEdgesThenReverse) {
  MbFace face(*new MbPlane(), true);
  MbLoop* loop = LoopOf({false});
  face.AddLoop(*loop);
  MbCurveEdge* edge = EdgeOf(loop, 0);
  EXPECT_EQ(edge->GetFaceMinus(), &face);
  EXPECT_EQ(edge->GetFacePlus(), nullptr);
  face.SetChangedFlag(false);
  face.SetNetCache(NetOf(3));
  face.Reverse();
  EXPECT_FALSE(face.IsSameSense());
  EXPECT_TRUE(face.IsChanged());
  EXPECT_EQ(face.GetNetCache(), nullptr);
  EXPECT_TRUE(loop->GetOrientedEdge(0)->GetOrientation()); // the loop runs the other way
  EXPECT_EQ(edge->GetFaceMinus(), &face);                  // the pointers stay as they were
  // Adding a loop the face holds already changes nothing (it would be deleted twice).
  face.AddLoop(*loop);
  face.InsertLoop(0, *loop);
  EXPECT_EQ(face.GetLoopsCount(), 1u);
}

TEST(Face, InsertLoopPositions) {
  const struct {
    int index;
    unsigned expectAt;
  } cases[] = {{-1, 2}, {2 + 5, 2}, {0, 0}, {1, 1}, {2, 2}, {INT32_MIN, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.index);
    MbFace face(*new MbPlane(), true);
    face.AddLoop(*LoopOf({true}));
    face.AddLoop(*LoopOf({true}));
    face.SetChangedFlag(false);
    MbLoop* loop = LoopOf({true, false});
    face.InsertLoop(k.index, *loop);
    ASSERT_EQ(face.GetLoopsCount(), 3u);
    EXPECT_EQ(face.GetLoop(static_cast<int>(k.expectAt)), loop);
    EXPECT_TRUE(PointsTo(loop, &face));
    EXPECT_FALSE(face.IsChanged());
  }
}

TEST(Face, ChangeLoopCases) {
  // Not in the face: b appended, a left alive (AddressSanitizer would see its deletion below).
  {
    MbFace face(*new MbPlane(), true);
    face.AddLoop(*LoopOf({true}));
    std::unique_ptr<MbLoop> a(LoopOf({true}));
    MbLoop* b = LoopOf({false});
    face.SetChangedFlag(false);
    face.ChangeLoop(*a, *b);
    EXPECT_EQ(face.GetLoopsCount(), 2u);
    EXPECT_EQ(face.GetLoop(1), b);
    EXPECT_TRUE(PointsTo(b, &face));
    EXPECT_TRUE(face.IsChanged());
    EXPECT_EQ(a->GetEdgesCount(), 1u);
  }
  // In the face: a deleted, b in its place.
  {
    MbFace face(*new MbPlane(), true);
    MbLoop* first = LoopOf({true});
    MbLoop* a = LoopOf({true, true});
    face.AddLoop(*first);
    face.AddLoop(*a);
    MbCurveEdge* aEdge = EdgeOf(a, 0);
    aEdge->useCount++; // watched beyond a's deletion
    MbLoop* b = LoopOf({false});
    face.ChangeLoop(*a, *b);
    EXPECT_EQ(face.GetLoopsCount(), 2u);
    EXPECT_EQ(face.GetLoop(0), first);
    EXPECT_EQ(face.GetLoop(1), b);
    EXPECT_TRUE(PointsTo(b, &face));
    EXPECT_EQ(aEdge->GetUseCount(), 1);     // a's use of it went with a
    EXPECT_EQ(aEdge->GetFacePlus(), &face); // the edges of a are not cleared
    aEdge->SetFacePlus(nullptr);
    aEdge->Release();
  }
  // The same loop twice: it stays (it is not deleted under its own slot).
  {
    MbFace face(*new MbPlane(), true);
    MbLoop* a = LoopOf({true});
    face.AddLoop(*a);
    face.ChangeLoop(*a, *a);
    EXPECT_EQ(face.GetLoopsCount(), 1u);
    EXPECT_EQ(face.GetLoop(0)->GetEdgesCount(), 1u);
  }
  // The new loop is another of the face's: nothing, so that it never stands twice.
  {
    MbFace face(*new MbPlane(), true);
    MbLoop* a = LoopOf({true});
    MbLoop* b = LoopOf({true});
    face.AddLoop(*a);
    face.AddLoop(*b);
    face.SetChangedFlag(false);
    face.ChangeLoop(*a, *b);
    EXPECT_EQ(face.GetLoop(0), a);
    EXPECT_EQ(face.GetLoop(1), b);
    EXPECT_FALSE(face.IsChanged());
  }
}

TEST(Face, ExchangeDetachDeleteAndNullLoops) {
  MbFace face(*new MbPlane(), true);
  MbLoop* a = LoopOf({true});
  MbLoop* b = LoopOf({true});
  face.AddLoop(*a);
  face.AddLoop(*b);
  const struct {
    int i, j;
    bool changes;
  } exchanges[] = {{0, 2, false}, {-1, 0, false}, {0, 0, true}, {0, 1, true}};
  for (const auto& k : exchanges) {
    face.SetChangedFlag(false);
    face.ExchangeLoops(k.i, k.j);
    EXPECT_EQ(face.IsChanged(), k.changes) << k.i << " " << k.j;
  }
  EXPECT_EQ(face.GetLoop(0), b);
  EXPECT_EQ(face.GetLoop(1), a);
  // GetLoop wraps around the count; a negative index is nothing.
  EXPECT_EQ(face.GetLoop(-1), nullptr);
  EXPECT_EQ(face.GetLoop(2), b);
  EXPECT_EQ(face.GetLoop(3), a);
  // Out of range: nothing.
  face.SetChangedFlag(false);
  EXPECT_EQ(face.DetachLoop(2), nullptr);
  face.DeleteLoop(-1);
  face.SetNullLoop(5);
  EXPECT_EQ(face.GetLoopsCount(), 2u);
  EXPECT_FALSE(face.IsChanged());
  // SetNullLoop then DeleteLoop: the slot goes, the loop is the caller's.
  MbCurveEdge* bEdge = EdgeOf(b, 0);
  face.SetNullLoop(0);
  EXPECT_EQ(bEdge->GetFacePlus(), nullptr);
  EXPECT_TRUE(face.IsChanged());
  face.DeleteLoop(0);
  EXPECT_EQ(face.GetLoopsCount(), 1u);
  EXPECT_EQ(face.GetLoop(0), a);
  delete b;
  // DetachLoop of the last loop: the face has none, the edges still point to it.
  std::unique_ptr<MbLoop> detached(face.DetachLoop(0));
  EXPECT_EQ(detached.get(), a);
  EXPECT_EQ(face.GetLoopsCount(), 0u);
  EXPECT_EQ(EdgeOf(a, 0)->GetFacePlus(), &face);
  EdgeOf(a, 0)->SetFacePlus(nullptr);
  // DeleteLoops clears and deletes.
  MbLoop* c = LoopOf({true, false});
  face.AddLoop(*c);
  face.DeleteLoops();
  EXPECT_EQ(face.GetLoopsCount(), 0u);
}

TEST(Face, ChangeSurfaceAndTheNetCache) {
  auto* first = new MbPlane();
  MbFace face(*first, true);
  face.SetChangedFlag(false);
  face.ChangeSurface(*first);
  EXPECT_FALSE(face.IsChanged());
  auto* second = new MbSphereSurface(MbCartPoint3D(), 2.0);
  second->useCount++;
  face.SetNetCache(NetOf(4));
  face.ChangeSurface(*second); // the first plane goes
  EXPECT_EQ(face.GetSurface(), second);
  EXPECT_EQ(second->GetUseCount(), 2);
  EXPECT_TRUE(face.IsChanged());
  EXPECT_EQ(face.GetNetCache(), nullptr);
  PArray<MbNetData>* net = NetOf(2);
  face.SetNetCache(net);
  face.SetNetCache(net); // the same: kept
  EXPECT_EQ(face.GetNetCache(), net);
  face.SetNetCache(NetOf(1)); // the old one deleted
  face.SetChanged();
  EXPECT_EQ(face.GetNetCache(), nullptr);
  second->Release();
}

TEST(Face, Sameness) {
  auto* plane = new MbPlane();
  MbFace a(*plane, true);
  MbFace b(*plane, true);
  MbFace against(*plane, false);
  MbFace copy(*new MbPlane(*plane), true);
  MbFace elsewhere(*new MbPlane(MbPlacement3D(), 5.0), true);
  MbFace unread{TapeInit()};
  EXPECT_TRUE(a.IsSame(a));
  EXPECT_TRUE(a.IsSame(b));
  EXPECT_FALSE(a.IsSame(against));
  EXPECT_TRUE(a.IsSame(copy));
  EXPECT_FALSE(a.IsSame(elsewhere));
  EXPECT_FALSE(a.IsSame(unread));
  EXPECT_FALSE(unread.IsSame(a));
  EXPECT_TRUE(unread.IsSame(unread));
}

TEST(Face, ScaleCases) {
  const struct {
    double u, v;
    bool senseAfter;
    bool netKept;
  } cases[] = {{2, -1, false, false},
               {0, 3, true, true},
               {3, 0, true, true},
               {2, 2, true, false},
               {-1, -2, true, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.u << " " << k.v);
    MbFace face(*new MbPlane(), true);
    face.SetChangedFlag(false);
    face.SetNetCache(NetOf(2));
    face.Scale(k.u, k.v);
    EXPECT_EQ(face.IsSameSense(), k.senseAfter);
    EXPECT_EQ(face.GetNetCache() != nullptr, k.netKept);
    EXPECT_FALSE(face.IsChanged());
  }
  // A curve-bounded surface has its contours and limits scaled with it.
  auto* contour = new MbContour();
  contour->AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  contour->AddSegment(new MbLineSegment(MbCartPoint(1, 0), MbCartPoint(1, 1)));
  contour->AddSegment(new MbLineSegment(MbCartPoint(1, 1), MbCartPoint(0, 0)));
  PArray<MbContour> contours(1, 1, false);
  contour->SetClosed(true);
  contours.Add(contour);
  auto* basis = new MbPlane();
  basis->useCount++;
  auto* bounded = new MbCurveBoundedSurface(*basis, contours, true);
  basis->Release();
  MbFace face(*bounded, true);
  EXPECT_NEAR(bounded->GetUMax(), 1.0, Math::paramEpsilon);
  face.Scale(2.0, 3.0);
  EXPECT_NEAR(bounded->GetUMax(), 2.0, Math::paramEpsilon);
  EXPECT_NEAR(bounded->GetVMax(), 3.0, Math::paramEpsilon);
}

TEST(Face, LabelsReachTheLoops) {
  Box box;
  MbFace* face = box.faces[0];
  face->SetLabelTrough(3);
  EXPECT_EQ(face->GetLabel(), 3);
  EXPECT_EQ(face->GetLoop(0)->GetLabel(), 3);
  EXPECT_EQ(face->GetLoop(0)->GetOrientedEdge(2)->GetLabel(), 3);
  EXPECT_EQ(box.edges[2]->GetLabel(), 3);
  EXPECT_EQ(box.vertices[1]->GetLabel(), 3);
  face->SetLabelTrough(0);
  face->SetOrientedLabel(*box.edges[1], 5);
  EXPECT_EQ(face->GetLoop(0)->GetOrientedEdge(1)->GetLabel(), 5);
  EXPECT_EQ(face->GetLoop(0)->GetOrientedEdge(0)->GetLabel(), 0);
  face->SetOrientedLabel(*box.edges[6], 5); // not this face's: nothing
  for (int k = 0; k < 4; ++k) EXPECT_EQ(face->GetLoop(0)->GetOrientedEdge(k)->GetLabel(), k == 1 ? 5 : 0);
}

TEST(Face, TraversalOfABoxFace) {
  Box box;
  const MbFace* front = box.faces[2]; // 0 -> 1 -> 5 -> 4: edges 3 (against), 8, 4 (against), 9
  RPArray<MbCurveEdge> edges;
  front->GetEdgesArray(edges);
  front->GetEdgesArray(edges);
  ASSERT_EQ(edges.Count(), 4u);
  const int expectEdges[] = {3, 8, 4, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(box.EdgeNumber(edges[i]), expectEdges[i]) << i;
  EXPECT_GE(edges.Capacity(), 10u);
  RPArray<MbVertex> vertices;
  front->GetVerticesArray(vertices);
  const int expectVertices[] = {0, 1, 5, 4}; // the oriented begins and ends, along the loop
  ASSERT_EQ(vertices.Count(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(box.VertexNumber(vertices[i]), expectVertices[i]) << i;

  int loopIndex = -1, edgeIndex = -1;
  EXPECT_TRUE(front->IsVertexOn(box.vertices[5], &loopIndex, &edgeIndex));
  EXPECT_EQ(loopIndex, 0);
  EXPECT_EQ(edgeIndex, 1); // the edge 1 -> 5 ends there
  EXPECT_FALSE(front->IsVertexOn(box.vertices[7], &loopIndex, &edgeIndex));
  EXPECT_TRUE(front->IsVertexOn(box.vertices[0], nullptr, nullptr));

  EXPECT_TRUE(front->IsConnectedWith(box.faces[0]));
  EXPECT_TRUE(front->IsConnectedWith(box.faces[5]));
  EXPECT_FALSE(front->IsConnectedWith(box.faces[3])); // the back face
  EXPECT_FALSE(front->IsConnectedWith(front));
  EXPECT_FALSE(front->IsConnectedWith(nullptr));

  loopIndex = edgeIndex = 7;
  EXPECT_FALSE(front->FindEdgeIndex(*box.edges[3], true, loopIndex, edgeIndex));
  EXPECT_EQ(loopIndex, 7); // untouched
  EXPECT_TRUE(front->FindEdgeIndex(*box.edges[3], false, loopIndex, edgeIndex));
  EXPECT_EQ(edgeIndex, 0);
  EXPECT_TRUE(front->FindEdgeIndex(*box.edges[9], true, loopIndex, edgeIndex));
  EXPECT_EQ(edgeIndex, 3);

  EXPECT_EQ(front->GetEdgeByIndex(0, 1), box.edges[8]);
  EXPECT_EQ(front->GetEdgeByIndex(0, 4), nullptr);
  EXPECT_EQ(front->GetEdgeByIndex(0, -1), nullptr);
  EXPECT_EQ(front->GetEdgeByIndex(1, 0), nullptr);
  EXPECT_EQ(front->GetEdgeByIndex(-1, 0), nullptr);

  MbCurveEdge* neighbour = nullptr;
  bool orientation = true;
  EXPECT_TRUE(front->FindNeighbourEdge(*box.edges[3], false, false, neighbour, orientation));
  EXPECT_EQ(neighbour, box.edges[9]); // before the first: the last
  EXPECT_TRUE(orientation);
  EXPECT_TRUE(front->FindNeighbourEdge(*box.edges[3], false, true, neighbour, orientation));
  EXPECT_EQ(neighbour, box.edges[8]);
  neighbour = nullptr;
  EXPECT_FALSE(front->FindNeighbourEdge(*box.edges[3], true, true, neighbour, orientation));
  EXPECT_FALSE(
      front->FindNeighbourEdge(*box.edges[6], false, true, neighbour, orientation)); // another face's
  EXPECT_EQ(neighbour, nullptr);

  EXPECT_FALSE(front->IsBoundaryFace()); // every edge has two faces
  box.shell->DeleteFace(0);              // the bottom goes: edge 3 borders only the front now
  EXPECT_TRUE(front->IsBoundaryFace());
}

TEST(Face, TheEdgesFindTheirUsesThroughTheirFaces) {
  Box box;
  MbCurveEdge* edge = box.edges[3]; // bottom's position 3 (true), front's position 0 (false)
  int loopIndex = -1, index = -1;
  MbLoop* loop = nullptr;
  ASSERT_TRUE(edge->FindOrientedEdgePlus(loopIndex, loop, index));
  EXPECT_EQ(loop, box.faces[0]->GetLoop(0));
  EXPECT_EQ(loopIndex, 0);
  EXPECT_EQ(index, 3);
  ASSERT_TRUE(edge->FindOrientedEdgeMinus(loopIndex, loop, index));
  EXPECT_EQ(loop, box.faces[2]->GetLoop(0));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(edge->FindOrientedEdge(false, box.faces[2], loop, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(edge->FindOrientedEdge(true, box.faces[2], loop, index)); // not used so there
  EXPECT_EQ(loop, nullptr);
  EXPECT_FALSE(edge->FindOrientedEdge(true, box.faces[1], loop, index)); // not its face
  EXPECT_FALSE(edge->FindOrientedEdge(true, nullptr, loop, index));

  edge->SetOrientedEdgesLabel(6);
  EXPECT_EQ(box.faces[0]->GetLoop(0)->GetOrientedEdge(3)->GetLabel(), 6);
  EXPECT_EQ(box.faces[0]->GetLoop(0)->GetLabel(), 6);
  EXPECT_EQ(box.faces[2]->GetLoop(0)->GetOrientedEdge(0)->GetLabel(), 6);
  EXPECT_EQ(box.faces[2]->GetLoop(0)->GetOrientedEdge(1)->GetLabel(), 0);

  // The edge's changed flag reaches its faces and drops their nets.
  box.shell->InitFlags();
  box.faces[0]->SetNetCache(NetOf(2));
  edge->SetChanged();
  EXPECT_TRUE(box.faces[0]->IsChanged());
  EXPECT_TRUE(box.faces[2]->IsChanged());
  EXPECT_FALSE(box.faces[1]->IsChanged());
  EXPECT_EQ(box.faces[0]->GetNetCache(), nullptr);

  // Both uses deleted: the edge, counted only by them, goes with the second.
  edge->DeleteOrientedEdges();
  EXPECT_EQ(box.faces[0]->GetLoop(0)->GetEdgesCount(), 3u);
  EXPECT_EQ(box.faces[2]->GetLoop(0)->GetEdgesCount(), 3u);
  EXPECT_EQ(box.shell->GetEdgeIndex(*box.edges[4]), 3); // edge 3 no longer counts
  box.edges[3] = nullptr;
  // An edge whose plus use is missing still loses its minus use.
  MbCurveEdge* other = box.edges[8]; // front (true) and right (false)
  other->useCount++;
  box.faces[2]->GetLoop(0)->DeleteEdge(box.faces[2]->GetLoop(0)->GetEdgeIndex(*other, true));
  other->DeleteOrientedEdges();
  EXPECT_EQ(other->GetUseCount(), 1); // kept here
  EXPECT_EQ(box.faces[5]->GetLoop(0)->GetEdgesCount(), 3u);
  other->SetFacePlus(nullptr);
  other->SetFaceMinus(nullptr);
  other->Release();
}

TEST(Face, PolesAndBoundariesOfEdgesOnOneFace) {
  Box box;
  box.shell->DeleteFace(1); // the top goes: its four edges keep only the side faces
  for (int j : {4, 5, 6, 7}) {
    SCOPED_TRACE(j);
    EXPECT_FALSE(box.edges[j]->IsPole()); // on a plane
    EXPECT_TRUE(box.edges[j]->IsBoundaryFace());
  }
  EXPECT_FALSE(box.edges[0]->IsPole()); // two faces
  EXPECT_FALSE(box.edges[0]->IsBoundaryFace());
  // A face without a surface answers as no pole either.
  MbFace unread{TapeInit()};
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  edge.SetFaceMinus(&unread);
  EXPECT_FALSE(edge.IsPole());
  EXPECT_TRUE(edge.IsBoundaryFace());
  edge.SetFaceMinus(nullptr);
}

TEST(Face, DistanceOfAVertexToAFace) {
  Box box;
  const MbFace* bottom = box.faces[0]; // z = 0, the square [0, 1] x [0, 1]
  MbCartPoint3D p, q;
  const struct {
    MbCartPoint3D at;
    double distance;
  } cases[] = {{{0.5, 0.25, 3}, 3},
               {{-0.5, -0.5, 0}, 0} /* outside the loop: the loops play no part */,
               {{0.2, 0.2, -1.5}, 1.5}};
  for (const auto& k : cases) {
    const MbVertex v(k.at);
    EXPECT_NEAR(v.DistanceToFace(*bottom, p, q), k.distance, Math3D::lengthEpsilon);
    EXPECT_TRUE(p == k.at);
    EXPECT_NEAR(q.z, 0.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(q.x, k.at.x, Math3D::lengthEpsilon);
  }
  const MbFace unread{TapeInit()};
  const MbVertex v(MbCartPoint3D(1, 2, 3));
  EXPECT_EQ(v.DistanceToFace(unread, p, q), 0.0);
  EXPECT_TRUE(q == MbCartPoint3D(1, 2, 3));
}

TEST(Face, AnEdgeInsertedIntoItsLoopMarksTheFaceChanged) {
  Box box;
  MbFace* bottom = box.faces[0];
  box.shell->InitFlags();
  bottom->SetNetCache(NetOf(2));
  MbCurveEdge* extra = EdgeBetween(0, 1);
  bottom->GetLoop(0)->InsertEdge(0, *new MbOrientedEdge(*extra, false));
  EXPECT_EQ(extra->GetFaceMinus(), bottom); // learnt from its neighbour
  EXPECT_TRUE(bottom->IsChanged());
  EXPECT_EQ(bottom->GetNetCache(), nullptr);
  EXPECT_FALSE(box.faces[1]->IsChanged());
}

// Oriented edges and loops: the oriented view, loop editing with the face step, shared vertices,
// neighbours and labels, and the stored loop with damaged and hostile records.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "vw3topo/tests/topology/edges.h"
#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/loop.h"

using topotest::Body;
using topotest::BodyOf;
using topotest::Face;
using topotest::Failure;
using topotest::Segment;

namespace {

// The edge comes back with no use counted; the oriented edge that takes it adds the first. Each
// call makes its own two vertices, so edges that meet at a point do not share a vertex there.
MbCurveEdge* EdgeBetween(double x0, double x1) {
  return new MbCurveEdge(*Segment(MbCartPoint3D(x0, 0, 0), MbCartPoint3D(x1, 0, 0)), true);
}

// A loop of n oriented edges on edges 0..n-1 (edge i from i to i + 1), with the orientations.
std::unique_ptr<MbLoop> LoopOf(std::initializer_list<bool> orientations) {
  auto loop = std::make_unique<MbLoop>();
  double x = 0;
  for (bool o : orientations) {
    // The loop takes over the heap-made oriented edge, which in turn holds its curve edge. A false
    // orientation turns the use around but not the edge, so edge i still runs from i to i + 1.
    loop->AddEdge(*new MbOrientedEdge(*EdgeBetween(x, x + 1), o));
    x += 1;
  }
  return loop;
}

double BeginX(const MbOrientedEdge* e) { return e->GetCurveEdge()->GetBegVertex()->GetCartPoint().x; }

} // namespace

TEST(OrientedEdge, TheOrientedView) {
  for (bool sense : {true, false}) {
    for (bool orientation : {true, false}) {
      MbCurveEdge* edge = new MbCurveEdge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0)), sense);
      edge->SetFacePlus(Face(0));
      edge->SetFaceMinus(Face(1));
      MbOrientedEdge use(*edge, orientation);
      EXPECT_EQ(edge->GetUseCount(), 1);
      EXPECT_EQ(use.IsA(), 2);
      // Sense relates the edge to its curve, orientation the use to the edge; two reversals
      // cancel, so false with false counts as the same sense.
      EXPECT_EQ(use.IsSameSense(), sense == orientation);
      EXPECT_EQ(use.GetBegVertex(), orientation ? edge->GetBegVertex() : edge->GetEndVertex());
      EXPECT_EQ(use.GetFacePlus(), orientation ? Face(0) : Face(1));
      EXPECT_EQ(use.GetFaceMinus(), orientation ? Face(1) : Face(0));
      MbCartPoint3D begin, end, p;
      use.GetBegPoint(begin);
      use.GetEndPoint(end);
      EXPECT_TRUE(begin == use.GetBegVertex()->GetCartPoint());
      EXPECT_TRUE(end == use.GetEndVertex()->GetCartPoint());
      // The parameter is a fraction of the way along the use and is held to 0..1, so -0.5 gives
      // the begin point and 2 the end. Going from x = 0 to 2, 0.25 gives 0.5; going the other way
      // it gives 1.5.
      use.Point(-0.5, p);
      EXPECT_TRUE(p == begin);
      use.Point(2, p);
      EXPECT_TRUE(p == end);
      use.Point(0.25, p);
      EXPECT_NEAR(p.x, begin.x + (end.x - begin.x) * 0.25, Math3D::lengthEpsilon);
      MbVector3D t;
      use.GetBegTangent(t);
      EXPECT_NEAR(t.x, end.x > begin.x ? 1.0 : -1.0, Math3D::lengthEpsilon); // unit, along the loop
      RPArray<MbVertex> out;
      use.GetVerticesArray(out);
      use.GetVerticesArray(out);
      ASSERT_EQ(out.Count(), 2u);
      EXPECT_EQ(out[0], use.GetBegVertex());
      // A non-null start value, compared but not dereferenced in this test: GetFin has to write
      // the null itself. Face(2) is on neither side of the edge.
      MbCurve2D* fin = reinterpret_cast<MbCurve2D*>(1);
      bool same = true;
      use.GetFin(*Face(2)->GetSurface(), true, fin, same);
      EXPECT_EQ(fin, nullptr);
    }
  }
}

TEST(OrientedEdge, InitHoldsTheNewEdgeOnly) {
  MbCurveEdge* a = EdgeBetween(0, 1);
  MbCurveEdge* b = EdgeBetween(1, 2);
  b->useCount++; // kept here
  MbOrientedEdge use(*a, true);
  use.Init(*a, false); // the same edge: the count stays
  EXPECT_EQ(a->GetUseCount(), 1);
  EXPECT_FALSE(use.GetOrientation());
  use.Init(*b, true); // a goes
  EXPECT_EQ(use.GetCurveEdge(), b);
  // One use is the test's own and one the oriented edge's; Release below drops the test's, and the
  // last goes with the oriented edge.
  EXPECT_EQ(b->GetUseCount(), 2);
  b->Release();
}

TEST(Loop, ReverseAndInverse) {
  auto loop = LoopOf({true, true, false});
  MbCurveEdge* e0 = loop->GetOrientedEdge(0)->GetCurveEdge();
  MbCurveEdge* e2 = loop->GetOrientedEdge(2)->GetCurveEdge();
  // Reverse turns the walk around: the order of the entries is reversed and each orientation
  // flipped, so {true, true, false} becomes {true, false, false}.
  loop->Reverse();
  const bool expectReversed[] = {true, false, false};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loop->GetOrientedEdge(i)->GetOrientation(), expectReversed[i]) << i;
  EXPECT_EQ(loop->GetOrientedEdge(0)->GetCurveEdge(), e2);
  EXPECT_EQ(loop->GetOrientedEdge(2)->GetCurveEdge(), e0);
  // Inverse reverses the order and leaves the orientations alone. The entries stand in their first
  // order again but flipped against the start: {false, false, true}, not {true, true, false}.
  loop->Inverse();
  const bool expectInversed[] = {false, false, true};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loop->GetOrientedEdge(i)->GetOrientation(), expectInversed[i]) << i;
  EXPECT_EQ(loop->GetOrientedEdge(0)->GetCurveEdge(), e0);
  EXPECT_EQ(loop->IsA(), 3);
  EXPECT_EQ(loop->GetOrientedEdge(-1), nullptr);
  EXPECT_EQ(loop->GetOrientedEdge(3), nullptr);
}

TEST(Loop, NeighboursWrapAround) {
  auto loop = LoopOf({true, false, true});
  MbCurveEdge* first = loop->GetOrientedEdge(0)->GetCurveEdge();
  MbCurveEdge* last = loop->GetOrientedEdge(2)->GetCurveEdge();
  MbCurveEdge* neighbour = nullptr;
  bool orientation = false;
  // The second argument is the orientation in which the edge is used; the third asks for the next
  // entry (true) or the previous one (false). Before entry 0 comes entry 2, and after entry 2
  // comes entry 0.
  ASSERT_TRUE(loop->FindNeighbourEdge(*first, true, false, neighbour, orientation));
  EXPECT_EQ(neighbour, last);
  EXPECT_TRUE(orientation);
  ASSERT_TRUE(loop->FindNeighbourEdge(*last, true, true, neighbour, orientation));
  EXPECT_EQ(neighbour, first);
  EXPECT_FALSE(loop->FindNeighbourEdge(*first, false, true, neighbour, orientation)); // not used so
  EXPECT_EQ(loop->GetEdgeIndex(*last, true), 2);
  EXPECT_EQ(loop->GetEdgeIndex(*last, false), -1);
  int index = -1;
  EXPECT_TRUE(loop->IsVertexOn(loop->GetOrientedEdge(1)->GetEndVertex(), &index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(loop->IsVertexOn(loop->GetOrientedEdge(1)->GetEndVertex(), nullptr));
  EXPECT_FALSE(loop->IsVertexOn(nullptr, &index));
}

TEST(Loop, InsertionsTeachTheNewEdgeItsFace) {
  const struct {
    const char* what;
    bool after; // AddEdgeAfter, else InsertEdge
    int index;
    bool orientation;
    unsigned expectPos;
  } cases[] = {
      {"InsertEdge(0, e)", false, 0, true, 0},      {"InsertEdge(0, e) against", false, 0, false, 0},
      {"InsertEdge at the end", false, 2, true, 2}, {"InsertEdge beyond", false, 9, true, 2},
      {"InsertEdge below 0", false, -3, true, 2},   {"AddEdgeAfter(0, e)", true, 0, true, 1},
      {"AddEdgeAfter the last", true, 1, false, 2}, {"AddEdgeAfter beyond", true, 7, true, 2},
      {"AddEdgeAfter below 0", true, -1, true, 2},
  };
  // An index outside the loop appends: -3, -1, 7 and 9 all end at position 2. InsertEdge also
  // accepts 2, the place just past the last entry, while AddEdgeAfter puts the edge one past its
  // index.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    auto loop = LoopOf({true, false});
    // The loop's face: the plus face of the first edge, the minus face of the second.
    loop->GetOrientedEdge(0)->GetCurveEdge()->SetFacePlus(Face(0));
    loop->GetOrientedEdge(1)->GetCurveEdge()->SetFaceMinus(Face(0));
    MbCurveEdge* edge = EdgeBetween(5, 6);
    auto* e = new MbOrientedEdge(*edge, k.orientation);
    if (k.after)
      loop->AddEdgeAfter(*e, k.index);
    else
      loop->InsertEdge(k.index, *e);
    ASSERT_EQ(loop->GetEdgesCount(), 3u);
    EXPECT_EQ(loop->GetOrientedEdge(static_cast<int>(k.expectPos)), e);
    // The new edge learns the loop's face on the side its own orientation names, plus for true and
    // minus for false, whichever side the neighbour has it on. The other side stays open for a
    // face beyond.
    EXPECT_EQ(k.orientation ? edge->GetFacePlus() : edge->GetFaceMinus(), Face(0));
    EXPECT_EQ(k.orientation ? edge->GetFaceMinus() : edge->GetFacePlus(), nullptr);
  }
  // Into an empty loop: no neighbour, no face.
  MbLoop empty;
  MbCurveEdge* edge = EdgeBetween(0, 1);
  empty.InsertEdge(4, *new MbOrientedEdge(*edge, true));
  EXPECT_EQ(empty.GetEdgesCount(), 1u);
  EXPECT_EQ(edge->GetFacePlus(), nullptr);
}

TEST(Loop, DetachAndDelete) {
  auto loop = LoopOf({true, true, true});
  EXPECT_EQ(loop->DetachEdge(3), nullptr);
  EXPECT_EQ(loop->DetachEdge(-1), nullptr);
  loop->DeleteEdge(5);
  EXPECT_EQ(loop->GetEdgesCount(), 3u);
  // The detached entry still holds its curve edge and now belongs to the caller, hence the
  // unique_ptr.
  std::unique_ptr<MbOrientedEdge> detached(loop->DetachEdge(1));
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->GetCurveEdge()->GetUseCount(), 1);
  loop->DeleteEdge(0);
  EXPECT_EQ(loop->GetEdgesCount(), 1u);
  MbOrientedEdge* kept = loop->GetOrientedEdge(0);
  // DetachEdges empties the loop without deleting the entry, so kept is still good and can go back
  // in. DeleteEdges then frees it.
  loop->DetachEdges();
  EXPECT_EQ(loop->GetEdgesCount(), 0u);
  loop->AddEdge(*kept);
  loop->DeleteEdges();
  EXPECT_EQ(loop->GetEdgesCount(), 0u);
}

TEST(Loop, CheckVerticesKeepsTheMoreUsedVertex) {
  for (int extraUses : {2, 0}) {
    SCOPED_TRACE(extraUses);
    // Two edges 0 -> 1 and 1 -> 0 with distinct vertices at both joints.
    auto* a = EdgeBetween(0, 1);
    auto* b = EdgeBetween(1, 0);
    MbLoop loop;
    loop.AddEdge(*new MbOrientedEdge(*a, true));
    loop.AddEdge(*new MbOrientedEdge(*b, true));
    MbVertex* aEnd = a->GetEndVertex();
    MbVertex* bBegin = b->GetBegVertex();
    MbVertex* aBegin = a->GetBegVertex();
    bBegin->useCount += extraUses; // count 3 against 1, or 1 against 1
    // At a joint the vertex with the higher count replaces the other. In the first pass a takes
    // over bBegin, whose 3 uses become 4; in the second b takes over aEnd, which goes from 1 to 2.
    loop.CheckVertices();
    if (extraUses > 0) {
      EXPECT_EQ(a->GetEndVertex(), bBegin); // the one with count 3
      EXPECT_EQ(bBegin->GetUseCount(), 4);
      // The added uses have no holder behind them; unless they are taken back, the vertex would
      // outlive both edges.
      bBegin->useCount -= extraUses;
    } else {
      EXPECT_EQ(b->GetBegVertex(), aEnd); // equal: the earlier edge's end stays
      EXPECT_EQ(aEnd->GetUseCount(), 2);
    }
    // The closing joint has equal counts (1 and 1): the earlier edge's end, b's, replaces a's begin.
    EXPECT_EQ(a->GetBegVertex(), b->GetEndVertex());
    EXPECT_NE(a->GetBegVertex(), aBegin);
  }
}

TEST(Loop, LabelsAndCollections) {
  auto loop = LoopOf({true, false, true});
  loop->SetLabelTrough(4);
  EXPECT_EQ(loop->GetLabel(), 4);
  EXPECT_EQ(loop->GetOrientedEdge(1)->GetLabel(), 4);
  EXPECT_EQ(loop->GetOrientedEdge(1)->GetCurveEdge()->GetBegVertex()->GetLabel(), 4);
  loop->CheckEdgesLabel();
  EXPECT_EQ(loop->GetLabel(), 4); // the edges still have labels
  loop->SetCurveEdgesLabel(0);
  EXPECT_EQ(loop->GetOrientedEdge(1)->GetCurveEdge()->GetBegVertex()->GetLabel(), 4); // not the vertices
  // With the curve edges back at 0 the loop drops its own label too, although the vertices still
  // carry 4.
  loop->CheckEdgesLabel();
  EXPECT_EQ(loop->GetLabel(), 0);

  RPArray<MbCurveEdge> edges;
  loop->GetEdgesArray(edges);
  loop->GetEdgesArray(edges);
  EXPECT_EQ(edges.Count(), 3u);
  EXPECT_GE(edges.Delta(), 3);
  RPArray<MbVertex> vertices;
  loop->GetVerticesArray(vertices);
  EXPECT_EQ(vertices.Count(), 6u); // the segments do not share vertices
  EXPECT_GE(vertices.Delta(), 6);
  RPArray<MbOrientedEdge> uses;
  loop->GetOrientedEdgesArray(uses);
  loop->GetOrientedEdgesArray(uses);
  EXPECT_EQ(uses.Count(), 3u);
  // Edges with no face on either side do not make a boundary; a single edge with a face on one
  // side does.
  EXPECT_FALSE(loop->IsBoundaryFace());
  loop->GetOrientedEdge(0)->GetCurveEdge()->SetFacePlus(Face(0));
  EXPECT_TRUE(loop->IsBoundaryFace());

  // A loop made from an array holds the same oriented edges.
  PArray<MbOrientedEdge> list(0, 1, false);
  loop->GetOrientedEdgesArray(list);
  // The first loop must let go of the entries before another takes them, or both would delete the
  // same ones. The list is made non-owning for the same reason.
  loop->DetachEdges();
  MbLoop made(list);
  EXPECT_EQ(made.GetEdgesCount(), 3u);
  EXPECT_EQ(made.GetOrientedEdge(2), list[2]);
}

namespace {

// A loop record: the count, then per entry an object pointer (written by put) and a bool.
template <class Put>
std::vector<uint8_t> LoopRecord(int32_t count, unsigned entries, Put put) {
  // The count is written as given, apart from the number of entries, so a record can announce more
  // than it holds. The orientations alternate, starting with true.
  writer w;
  w << count;
  for (unsigned i = 0; i < entries; ++i) {
    put(w, i);
    w << (i % 2 == 0);
  }
  return BodyOf(w);
}

} // namespace

TEST(Loop, RecordRoundTripSharesTheEdges) {
  auto loop = LoopOf({true, false, true});
  // The same edge used twice, as a seam would be.
  loop->AddEdge(*new MbOrientedEdge(*loop->GetOrientedEdge(0)->GetCurveEdge(), false));
  writer w;
  w.writeObjectPointer(loop.get());
  const std::vector<uint8_t> bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  auto* back = dynamic_cast<MbLoop*>(r.readObjectPointer());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Failure(r), 0u);
  ASSERT_EQ(back->GetEdgesCount(), 4u);
  // Both entries must get one edge object, not two equal ones, and its count is one use for each
  // entry.
  EXPECT_EQ(back->GetOrientedEdge(0)->GetCurveEdge(), back->GetOrientedEdge(3)->GetCurveEdge());
  EXPECT_EQ(back->GetOrientedEdge(0)->GetCurveEdge()->GetUseCount(), 2);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(back->GetOrientedEdge(i)->GetOrientation(), loop->GetOrientedEdge(i)->GetOrientation());
  EXPECT_EQ(BeginX(back->GetOrientedEdge(1)), 1.0);
  // Nothing holds the loop that came from the stream yet; one use taken and released frees it.
  back->useCount++;
  back->Release();
}

TEST(Loop, DamagedAndHostileRecords) {
  MbLineSegment3D curve(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  MbCurveEdge edge(*new MbLineSegment3D(curve), true);
  edge.SetFlag(1);
  MbVertex vertex(MbCartPoint3D(1, 1, 1));
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    unsigned edges;
    uint32_t failure; // 0: none
  } cases[] = {
      {"three entries", LoopRecord(3, 3, [&](writer& w, unsigned) { w.writeObjectPointer(&edge); }), 3, 0},
      {"a missing edge dropped",
       LoopRecord(3, 3, [&](writer& w, unsigned i) { w.writeObjectPointer(i == 1 ? nullptr : &edge); }), 2,
       0},
      {"an entry of another class dropped",
       LoopRecord(2, 2,
                  [&](writer& w, unsigned i) {
                    w.writeObjectPointer(i == 0 ? static_cast<const TapeBase*>(&vertex) : &edge);
                  }),
       1, 0},
      {"a negative count", LoopRecord(-1, 0, [&](writer&, unsigned) {}), 0, 0},
      {"a hostile count", LoopRecord(INT32_MAX, 2, [&](writer& w, unsigned) { w.writeObjectPointer(&edge); }),
       0, tapeBadCount},
  };
  // A dropped entry costs its own place and no more: its orientation is still read, so the entries
  // after it line up and no bytes are left over. A negative count reads as an empty loop without
  // failure, while INT32_MAX fails and keeps neither of the two entries present.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    reader r(k.bytes.data(), k.bytes.size(), TAPE_CURRENT_VERSION);
    MbLoop loop;
    loop.AddEdge(*new MbOrientedEdge(*EdgeBetween(7, 8), true)); // emptied by the read
    MbLoop::Read(r, &loop);
    EXPECT_EQ(loop.GetEdgesCount(), k.edges);
    if (k.failure == 0) {
      EXPECT_EQ(Failure(r), 0u);
      EXPECT_EQ(r.BytesLeft(), 0u);
    } else {
      EXPECT_NE(Failure(r) & k.failure, 0u);
    }
  }
  // A truncated entry: the entries before it stay.
  std::vector<uint8_t> cut = LoopRecord(2, 2, [&](writer& w, unsigned) { w.writeObjectPointer(&edge); });
  cut.pop_back(); // the second orientation
  reader r(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
  MbLoop loop;
  // The second entry has its edge but not the byte for its orientation, so it is not added; the
  // complete entry before it stays.
  MbLoop::Read(r, &loop);
  EXPECT_NE(Failure(r), 0u);
  EXPECT_EQ(loop.GetEdgesCount(), 1u);
}

TEST(Loop, AnOrientedEdgeRecord) {
  MbCurveEdge* edge = EdgeBetween(0, 1);
  MbOrientedEdge use(*edge, false);
  use.SetLabel(3);
  writer w;
  MbOrientedEdge::Write(w, &use);
  EXPECT_EQ(edge->GetFlag(), 1);
  const std::vector<uint8_t> bytes = BodyOf(w);
  reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
  MbOrientedEdge back{TapeInit()};
  MbOrientedEdge::Read(r, &back);
  EXPECT_EQ(Failure(r), 0u);
  ASSERT_NE(back.GetCurveEdge(), nullptr);
  EXPECT_EQ(back.GetCurveEdge()->GetUseCount(), 1);
  EXPECT_FALSE(back.GetOrientation());
  // The label 3 set before writing does not come back, while the orientation does.
  EXPECT_EQ(back.GetLabel(), 0);
}

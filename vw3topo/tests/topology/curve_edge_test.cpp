// Curve edges: their vertices made or found, the counts they hold, replacing vertices, reversal,
// connection, the normalised parameter, the stored record and damaged ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testkit/expect3d.h"
#include "vw3topo/tests/topology/edges.h"
#include "vw3topo/tests/topology/id_lists.h"

using topotest::Body;
using topotest::BodyOf;
using topotest::Circle;
using topotest::Face;
using topotest::Failure;
using topotest::IdsOf;
using topotest::Segment;

namespace {

bool At(const MbVertex* v, double x, double y, double z) {
  return v != nullptr && v->GetCartPoint() == MbCartPoint3D(x, y, z);
}

} // namespace

TEST(CurveEdge, OwnVerticesOfOpenAndClosedCurves) {
  for (bool sense : {true, false}) {
    auto* open = new MbCurveEdge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), sense);
    open->useCount++;
    EXPECT_EQ(open->GetCurve()->GetUseCount(), 1);
    EXPECT_NE(open->GetBegVertex(), open->GetEndVertex());
    EXPECT_TRUE(At(open->GetBegVertex(), sense ? 0 : 1, 0, 0));
    EXPECT_TRUE(At(open->GetEndVertex(), sense ? 1 : 0, 0, 0));
    EXPECT_TRUE(At(open->GetTMinVertex(), 0, 0, 0));
    EXPECT_TRUE(At(open->GetTMaxVertex(), 1, 0, 0));
    EXPECT_EQ(open->GetTBegVertex(), sense ? 0.0 : 1.0);
    EXPECT_EQ(open->GetBegVertex()->GetUseCount(), 1);
    EXPECT_EQ(open->Release(), 0); // vertices and curve go with it

    auto* closed = new MbCurveEdge(*Circle(2), sense);
    closed->useCount++;
    EXPECT_EQ(closed->GetBegVertex(), closed->GetEndVertex());
    EXPECT_EQ(closed->GetBegVertex()->GetUseCount(), 2);
    EXPECT_TRUE(At(closed->GetBegVertex(), 2, 0, 0));
    EXPECT_EQ(closed->Release(), 0);
  }
}

TEST(CurveEdge, MissingVerticesAreFoundOrMade) {
  // A closed curve without vertices: two distinct vertices at one point.
  {
    MbCurveEdge edge(nullptr, nullptr, *Circle(1), true);
    EXPECT_NE(edge.GetBegVertex(), edge.GetEndVertex());
    EXPECT_TRUE(edge.GetBegVertex()->GetCartPoint() == edge.GetEndVertex()->GetCartPoint());
    EXPECT_EQ(edge.GetBegVertex()->GetUseCount(), 1);
  }
  // One vertex given: used at both ends of a closed curve, counted twice.
  for (bool givenAtBegin : {true, false}) {
    auto* v = new MbVertex(MbCartPoint3D(1, 0, 0));
    v->useCount++;
    {
      MbCurveEdge edge(givenAtBegin ? v : nullptr, givenAtBegin ? nullptr : v, *Circle(1), false);
      EXPECT_EQ(edge.GetBegVertex(), v);
      EXPECT_EQ(edge.GetEndVertex(), v);
      EXPECT_EQ(v->GetUseCount(), 3);
    }
    EXPECT_EQ(v->Release(), 0);
  }
  // An open curve: the missing end made at the curve's end by the sense.
  {
    auto* v = new MbVertex(MbCartPoint3D(5, 5, 5));
    MbCurveEdge edge(v, nullptr, *Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), false);
    EXPECT_EQ(edge.GetBegVertex(), v);
    EXPECT_TRUE(At(edge.GetEndVertex(), 0, 0, 0));
  }
}

TEST(CurveEdge, SetVertexReplacesAndCounts) {
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  MbVertex* begin = edge.GetBegVertex();
  edge.SetBegVertex(*begin); // already there: nothing
  EXPECT_EQ(edge.GetBegVertex(), begin);
  EXPECT_EQ(begin->GetUseCount(), 1);
  // The end vertex at the begin too: the old begin goes (AddressSanitizer sees any later use).
  edge.SetBegVertex(*edge.GetEndVertex());
  EXPECT_EQ(edge.GetBegVertex(), edge.GetEndVertex());
  EXPECT_EQ(edge.GetEndVertex()->GetUseCount(), 2);
  auto* fresh = new MbVertex(MbCartPoint3D(9, 9, 9));
  edge.SetTMaxVertex(*fresh); // the end vertex along the sense
  EXPECT_EQ(edge.GetEndVertex(), fresh);
  EXPECT_EQ(edge.GetBegVertex()->GetUseCount(), 1);
  edge.Reverse();
  auto* other = new MbVertex(MbCartPoint3D(8, 8, 8));
  edge.SetTMinVertex(*other); // against the sense now: the end vertex
  EXPECT_EQ(edge.GetEndVertex(), other);
  EXPECT_EQ(edge.GetBegVertex(), fresh);
}

TEST(CurveEdge, ReverseTwiceRestoresTheEdge) {
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  edge.SetFacePlus(Face(0));
  edge.SetFaceMinus(Face(1));
  MbVertex* b = edge.GetBegVertex();
  MbVertex* e = edge.GetEndVertex();
  edge.SetChangedFlag(false);
  edge.Reverse();
  EXPECT_TRUE(edge.IsChanged());
  EXPECT_EQ(edge.GetBegVertex(), e);
  EXPECT_EQ(edge.GetFacePlus(), Face(1));
  EXPECT_FALSE(edge.GetSense());
  MbCartPoint3D p;
  edge.Point(0, p);
  EXPECT_TRUE(p == MbCartPoint3D(1, 0, 0)); // the points keep their places
  edge.Reverse();
  EXPECT_EQ(edge.GetBegVertex(), b);
  EXPECT_EQ(edge.GetEndVertex(), e);
  EXPECT_EQ(edge.GetFacePlus(), Face(0));
  EXPECT_EQ(edge.GetFaceMinus(), Face(1));
  EXPECT_TRUE(edge.GetSense());
}

TEST(CurveEdge, NormalisedParameterIsClampedAndFollowsTheSense) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double w;
    double clamped;
  } cases[] = {{0, 0}, {1, 1}, {0.25, 0.25}, {-0.5, 0}, {2, 1}, {nan, 0}, {-INFINITY, 0}, {INFINITY, 1}};
  for (bool sense : {true, false}) {
    MbCurveEdge edge(*Circle(1), sense); // the range [0, 2 pi]
    const double tmin = edge.GetCurve()->GetTMin(), tmax = edge.GetCurve()->GetTMax();
    ASSERT_LT(tmin, tmax);
    for (const auto& k : cases) {
      const double along = tmin * (1 - k.clamped) + tmax * k.clamped;
      const double against = tmin * k.clamped + tmax * (1 - k.clamped);
      EXPECT_EQ(edge.GetParam(k.w), sense ? along : against) << k.w;
    }
  }
}

TEST(CurveEdge, ConnectionPrefersTheEndVertex) {
  MbCurveEdge a(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  // Both ends shared by identity: the end vertex.
  MbCurveEdge b(*a.GetEndVertex(), *a.GetBegVertex(),
                *Segment(MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 0, 0)), true);
  EXPECT_EQ(a.IsConnectedWith(b), a.GetEndVertex());
  // Only the begin by identity.
  MbCurveEdge c(*new MbVertex(MbCartPoint3D(0, 5, 0)), *a.GetBegVertex(),
                *Segment(MbCartPoint3D(0, 5, 0), MbCartPoint3D(0, 0, 0)), true);
  EXPECT_EQ(a.IsConnectedWith(c), a.GetBegVertex());
  // By position: distinct vertices at the same points.
  MbCurveEdge d(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), false);
  EXPECT_EQ(a.IsConnectedWith(d), a.GetEndVertex());
  MbCurveEdge far(*Segment(MbCartPoint3D(5, 5, 5), MbCartPoint3D(6, 5, 5)), true);
  EXPECT_EQ(a.IsConnectedWith(far), nullptr);
}

TEST(CurveEdge, QueriesOnPlainCurves) {
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  EXPECT_TRUE(edge.IsStraight());
  EXPECT_TRUE(edge.IsColinear(MbPlacement3D()));
  EXPECT_FALSE(edge.IsColinear(MbPlacement3D(MbCartPoint3D(), MbVector3D(1, 0, 0), false)));
  EXPECT_FALSE(edge.IsBoundaryFace()); // no face
  EXPECT_FALSE(edge.IsPole());
  edge.SetFacePlus(Face(0));
  EXPECT_TRUE(edge.IsBoundaryFace()); // one face, not on an intersection curve
  EXPECT_FALSE(edge.IsPole());
  EXPECT_FALSE(edge.IsSeam());
  EXPECT_FALSE(edge.IsSmooth()); // one face
  edge.SetFaceMinus(Face(0));
  EXPECT_FALSE(edge.IsBoundaryFace());
  EXPECT_FALSE(edge.IsSeam()); // the same face on both sides, but not an intersection curve
  EXPECT_FALSE(edge.IsAdvancedSeam());
  EXPECT_FALSE(edge.IsSplit());
  EXPECT_FALSE(edge.IsSame(edge));
  EXPECT_EQ(edge.GetSpaceCurve(), edge.GetCurve());
  MbCurve3D* copy = edge.MakeCurve();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, edge.GetCurve());
  EXPECT_EQ(copy->GetUseCount(), 0);
  edge.SetChangedFlag(false);
  edge.ChangeCurve(*copy);
  EXPECT_EQ(edge.GetCurve(), copy);
  EXPECT_EQ(copy->GetUseCount(), 1);
  EXPECT_TRUE(edge.IsChanged());
  edge.ChangeCurve(*copy);
  EXPECT_EQ(copy->GetUseCount(), 1);
  MbLoop* loop = reinterpret_cast<MbLoop*>(1);
  int index = 5;
  EXPECT_FALSE(edge.FindOrientedEdge(true, Face(3), loop, index));
  EXPECT_EQ(loop, nullptr);
  EXPECT_EQ(index, -1);
  edge.DeleteOrientedEdges(); // held for the call: the edge lives
  EXPECT_EQ(edge.GetUseCount(), 0);
}

TEST(CurveEdge, LabelsReachTheVertices) {
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), true);
  edge.SetLabelTrough(7);
  EXPECT_EQ(edge.GetLabel(), 7);
  EXPECT_EQ(edge.GetBegVertex()->GetLabel(), 7);
  EXPECT_EQ(edge.GetEndVertex()->GetLabel(), 7);
  RPArray<MbVertex> out;
  edge.GetVerticesArray(out);
  edge.GetVerticesArray(out);
  EXPECT_EQ(out.Count(), 2u);
}

TEST(CurveEdge, DistanceOfAVertexToAnEdge) {
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0)), true);
  const MbVertex v(MbCartPoint3D(1, 3, 0));
  MbCartPoint3D p, q;
  EXPECT_NEAR(v.DistanceToEdge(edge, p, q), 3.0, Math3D::lengthEpsilon);
  EXPECT_TRUE(p == MbCartPoint3D(1, 3, 0));
  EXPECT_NEAR(q.x, 1.0, Math3D::lengthEpsilon);
  const MbVertex beyond(MbCartPoint3D(7, 4, 0)); // no extension: the nearer end
  EXPECT_NEAR(beyond.DistanceToEdge(edge, p, q), 5.0, Math3D::lengthEpsilon);
}

namespace {

// The record of an edge: the curve slot, the sense, two vertices, and for old versions the name.
std::vector<uint8_t> EdgeRecord(const TapeBase* curveSlot, const TapeBase* b, const TapeBase* e) {
  writer w;
  w << MbName();
  w.writeObjectPointer(curveSlot);
  w << true;
  w.writeObjectPointer(b);
  w.writeObjectPointer(e);
  return BodyOf(w);
}

} // namespace

TEST(CurveEdge, RecordsAtEachLayout) {
  MbCurveEdge edge(*Segment(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)), false);
  edge.SetName().Ids().Add(7);
  edge.SetName().Ids().Add(8);
  for (int32_t version : {0x0580000B, 0x0580000C, TAPE_CURRENT_VERSION}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    std::vector<uint8_t> bytes;
    if (version == TAPE_CURRENT_VERSION) {
      writer w;
      MbCurveEdge::Write(w, &edge);
      bytes = BodyOf(w);
    } else {
      // The old layouts, crafted: below 0x0580000C the name (general form) ends the records of the
      // edge and of its vertices, at 0x0580000C it leads them.
      writer w(version);
      const bool atFront = version >= 0x0580000C;
      auto name = [&] { w << uint32_t(2) << uint32_t(7) << uint32_t(8); };
      if (atFront) name();
      w.writeObjectPointer(edge.GetCurve());
      w << false;
      for (const MbVertex* v : {edge.GetBegVertex(), edge.GetEndVertex()}) {
        w.BeginRecord("MbVertex");
        if (atFront) w << uint32_t(0);
        w << v->GetCartPoint();
        if (!atFront) w << uint32_t(0);
        w.EndRecord();
      }
      if (!atFront) name();
      bytes = BodyOf(w);
    }
    reader r(bytes.data(), bytes.size(), version);
    MbCurveEdge back{TapeInit()};
    MbCurveEdge::Read(r, &back);
    EXPECT_EQ(Failure(r), 0u);
    EXPECT_EQ(r.BytesLeft(), 0u);
    ASSERT_NE(back.GetCurve(), nullptr);
    EXPECT_EQ(back.GetCurve()->GetUseCount(), 1);
    EXPECT_FALSE(back.GetSense());
    ASSERT_NE(back.GetBegVertex(), nullptr);
    EXPECT_TRUE(At(back.GetBegVertex(), 1, 0, 0));
    EXPECT_TRUE(At(back.GetEndVertex(), 0, 0, 0));
    EXPECT_EQ(back.GetBegVertex()->GetUseCount(), 1);
    EXPECT_EQ(IdsOf(back.GetName().Ids()), (std::vector<unsigned int>{7, 8}));
  }
}

TEST(CurveEdge, AnEdgeWithoutCurveOrVerticesAnswersThroughTheNulls) {
  // The curve slot holds a vertex, the vertex slots a curve and nothing.
  MbVertex v(MbCartPoint3D(1, 1, 1));
  MbLineSegment3D curve(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  const std::vector<uint8_t> bytes = EdgeRecord(&v, &curve, nullptr);
  reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
  MbCurveEdge back{TapeInit()};
  MbCurveEdge::Read(r, &back);
  EXPECT_EQ(back.GetCurve(), nullptr);
  EXPECT_EQ(back.GetBegVertex(), nullptr);
  EXPECT_EQ(back.GetEndVertex(), nullptr);
  MbCartPoint3D p(5, 5, 5);
  back.Point(0.5, p);
  EXPECT_TRUE(p == MbCartPoint3D());
  EXPECT_EQ(back.GetParam(0.5), 0.0);
  EXPECT_FALSE(back.IsStraight());
  EXPECT_FALSE(back.IsColinear(MbPlacement3D()));
  EXPECT_EQ(back.MakeCurve(), nullptr);
  EXPECT_EQ(back.GetTBegVertex(), 0.0);
  RPArray<MbVertex> out;
  back.GetVerticesArray(out);
  EXPECT_EQ(out.Count(), 0u);
  back.SetLabelTrough(1);
  MbCurveEdge other(*new MbLineSegment3D(curve), true);
  EXPECT_EQ(back.IsConnectedWith(other), nullptr);
  EXPECT_EQ(other.IsConnectedWith(back), nullptr);
  MbCartPoint3D q;
  EXPECT_EQ(v.DistanceToEdge(back, p, q), 0.0);
}

TEST(CurveEdge, ACycleInItsRecordReadsAsAMissingVertex) {
  // An edge whose begin vertex slot refers back to the edge itself (object 0, still being read).
  MbLineSegment3D curve(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  MbVertex end(MbCartPoint3D(1, 0, 0));
  writer w;
  w.BeginRecord("MbCurveEdge");
  w << MbName();
  w.writeObjectPointer(&curve);
  w << true;
  const uint8_t backToTheEdge[] = {1, 0, 0, 0, 0}; // a back reference to object 0
  w.putln(backToTheEdge, sizeof backToTheEdge);
  w.writeObjectPointer(&end);
  w.EndRecord();
  const std::vector<uint8_t> bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  auto* edge = dynamic_cast<MbCurveEdge*>(r.readObjectPointer());
  ASSERT_NE(edge, nullptr);
  EXPECT_NE(r.ErrorWord() & tapeCycle, 0u);
  EXPECT_EQ(edge->GetBegVertex(), nullptr);
  ASSERT_NE(edge->GetEndVertex(), nullptr);
  EXPECT_EQ(edge->GetEndVertex()->GetUseCount(), 1);
  ASSERT_NE(edge->GetCurve(), nullptr);
  RPArray<MbVertex> out;
  edge->GetVerticesArray(out);
  EXPECT_EQ(out.Count(), 1u);
  edge->useCount++;
  EXPECT_EQ(edge->Release(), 0);
}

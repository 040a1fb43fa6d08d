// The records of the blended edge and its bound: round trips at both sides of the version gate,
// shared objects and limits, the older layout, and damaged records (cuts, changed bytes, other
// classes, huge counts, values that are no number, missing objects) that never fault, say so in
// the error word and leave the next object readable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/tests/blend/blend_fixture.h"

namespace {

using blend_test::Held;
using blend_test::MakeEdge;
using testkit::TestBlendFunScope;

// Writes blended edges and their bounds into memory streams, reads them back, and checks the
// result by comparison or by use. Whole objects go through ReadAll, WriteAll and the testkit round
// trips, while hand-built records between BeginRecord and EndRecord supply the older layout and
// the damage. UseEdge and UseBound then evaluate what was read and write it again, so a damaged
// object has to stay usable as well as readable. Each test runs inside a TestBlendFunScope, which
// supplies the section solver for the edges made and read. The gate is the last version with the
// older layout: kGate reads without limits, kGate + 1 with them.
constexpr int32_t kGate = 0x0590005A;

MbCartPoint3D SpinePoint(const MbBlendedEdge& e, double t) {
  MbCartPoint3D p;
  e.GetSpine()->PointOn(t, p);
  return p;
}

// Limits from two spine points (exchanged for the cleared sense: [0.5, 2]).
void AddLimits(MbBlendedEdge& e, bool shared) {
  // The second start node is an arbitrary point, so the start array carries two nodes and the end
  // array one; a reader that mixed up the two counts would show.
  MbCartPoint3D starts[2] = {SpinePoint(e, 2.0), MbCartPoint3D(1, 2, 3)};
  MbCartPoint3D ends[1] = {SpinePoint(e, 0.5)};
  // Passing the same array for both ends is what produces one shared limit object; separate arrays
  // give two limits.
  e.InitLimit(starts, 2, 'S', shared ? starts : ends, 1, 'E');
}

// Writes the objects into one stream at a version and reads them back; the reader's word.
std::vector<TapeBase*> ReadAll(const std::vector<uint8_t>& bytes, size_t count, uint32_t& error) {
  // One reader serves all objects, so references between them resolve and the word returned covers
  // the whole sequence. The caller owns the raw pointers.
  reader r(bytes.data(), bytes.size());
  std::vector<TapeBase*> out;
  for (size_t i = 0; i < count; ++i) out.push_back(r.readObjectPointer());
  error = r.ErrorWord();
  return out;
}

// A single writer takes the whole list, so an object reached from several entries is stored once
// and referred to afterwards.
std::vector<uint8_t> WriteAll(const std::vector<const TapeBase*>& objects, int32_t version) {
  writer w(version);
  for (const TapeBase* o : objects) w.writeObjectPointer(o);
  EXPECT_TRUE(w.Good());
  return w.Bytes();
}

// Compares with zero tolerance, since stored doubles must come back exactly. A failed ASSERT here
// leaves only this helper, and the calling test goes on.
void ExpectSameLimit(const MbLimit* a, const MbLimit* b) {
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr) return;
  EXPECT_EQ(a->kind, b->kind);
  ASSERT_EQ(a->nodes.Count(), b->nodes.Count());
  for (unsigned i = 0; i < a->nodes.Count(); ++i) {
    testkit::ExpectPoint(a->nodes[i].point, b->nodes[i].point, 0.0);
    EXPECT_EQ(a->nodes[i].parameter, b->nodes[i].parameter);
    // A node's record holds just its point and parameter, so the remaining fields of the limit
    // read back must be zero.
    EXPECT_EQ(b->nodes[i].firstU, 0.0);
    EXPECT_EQ(b->nodes[i].secondV, 0.0);
    EXPECT_EQ(b->nodes[i].tangent.Length(), 0.0);
  }
}

// Uses what a host uses of an edge read from a stream.
void UseEdge(MbBlendedEdge& e) {
  // The parameters are variables because the correcting forms such as PointOn may write a clamped
  // value back into them.
  double u = 0.5 * (e.GetUMin() + e.GetUMax()), v = 0.5;
  MbCartPoint3D p;
  e.PointOn(u, v, p);
  MbVector3D d;
  e.DeriveUU(u, v, d);
  // One unit past the maximum, which takes the extending path instead of the clamping one.
  e._PointOn(e.GetUMax() + 1.0, 0.3, p);
  e.StepU(u, v, 0.01);
  e.StepV(u, v, 0.01);
  SArray<double> us, vs;
  e.GetTesselation(0.05, 0, e.GetUMin(), e.GetUMax(), 0.0, 1.0, us, vs);
  std::unique_ptr<MbCurve3D> arc(e.CurveV(u, nullptr));
  // Writing the edge again must succeed even if it was read from a damaged record and lacks a
  // spine or solver.
  writer w;
  w.writeObjectPointer(&e);
  EXPECT_TRUE(w.Good());
}

// Checks no values: the calls have to return and the bound has to be writable, whatever state its
// edge is in.
void UseBound(MbBlendBound& b) {
  double u = 0.5 * (b.GetUMin() + b.GetUMax()), v = 0.5;
  MbCartPoint3D p;
  b.PointOn(u, v, p);
  MbVector3D d;
  b.DeriveUU(u, v, d);
  b.StepU(u, v, 0.01);
  writer w;
  w.writeObjectPointer(&b);
  EXPECT_TRUE(w.Good());
}

// Six doubles with the first corner above the second, an inverted and therefore empty box. The
// hand-built records need it ahead of the fields of their class.
void WriteBox(writer& w) {
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
}

class BlendedEdgeRecord : public ::testing::Test {
protected:
  // Constructed before the test body and destroyed after it, so the test solver is available both
  // when MakeEdge runs and when the reader rebuilds an edge.
  TestBlendFunScope scope;
};

} // namespace

TEST_F(BlendedEdgeRecord, RoundTripsKeepFlagsRadiiReferencesRangeAndLimits) {
  for (int32_t version : {kGate + 1, TAPE_CURRENT_VERSION}) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << version << " " << closed);
      // A negative radius, a cleared sense and type 'E' are chosen so that a lost sign or flag
      // cannot pass unnoticed.
      Held<MbBlendedEdge> e(MakeEdge(closed, true, -0.75, false, 'E'));
      e->SetPoleUMax();
      AddLimits(*e, false);
      // The exact range has to be set before writing, because it is part of the record compared
      // below.
      e->ExactForm(0.75, 1.5);
      ASSERT_NE(e->GetStartLimit(), nullptr);
      uint32_t error = 0;
      std::vector<TapeBase*> got = ReadAll(WriteAll({e.get()}, version), 1, error);
      std::unique_ptr<TapeBase> own(got[0]);
      // The mask ignores bits 0 and 20 of the error word; any other bit fails the test.
      EXPECT_EQ(error & 0xFFEFFFFEu, 0u) << std::hex << error;
      auto* back = dynamic_cast<MbBlendedEdge*>(got[0]);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->GetFlags(), e->GetFlags());
      EXPECT_EQ(back->GetRadiusOne(), e->GetRadiusOne());
      EXPECT_EQ(back->GetRadiusTwo(), e->GetRadiusTwo());
      EXPECT_TRUE(back->IsSame(*e));
      EXPECT_EQ(back->GetExactUMin(), e->GetExactUMin());
      EXPECT_EQ(back->GetExactUMax(), e->GetExactUMax());
      ExpectSameLimit(e->GetStartLimit(), back->GetStartLimit());
      ExpectSameLimit(e->GetEndLimit(), back->GetEndLimit());
      // Limits that were separate when written must not be merged into one object by the reader.
      EXPECT_NE(back->GetStartLimit(), back->GetEndLimit());
      EXPECT_NE(back->GetSectionFun(), nullptr);
      // Nobody holds the edge just read, so its count is 0 and the unique_ptr may delete it; its
      // surface is held once, by the edge.
      EXPECT_EQ(back->GetUseCount(), 0);
      EXPECT_EQ(back->GetSurfaceOne()->GetUseCount(), 1);
      testkit::ExpectPoint(blend_test::ClosedFormPoint(*back, testkit::TestBlendFun::Shape(), 1.0, 0.4),
                           blend_test::ClosedFormPoint(*e, testkit::TestBlendFun::Shape(), 1.0, 0.4), 0.0);
    }
  }
}

// A shared limit is stored twice; read back as two it made a closed edge one of zero width.
TEST_F(BlendedEdgeRecord, ASharedLimitReadsBackShared) {
  Held<MbBlendedEdge> e(MakeEdge(true));
  AddLimits(*e, true);
  ASSERT_EQ(e->GetStartLimit(), e->GetEndLimit());
  // One limit shared by both ends of a closed spine means a full turn starting at that limit: at t
  // the range is [t, t + 2 pi], not [t, t].
  ASSERT_TRUE(e->IsUClosed());
  std::unique_ptr<MbBlendedEdge> back(testkit::RoundTrip(*e));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetStartLimit(), back->GetEndLimit());
  EXPECT_TRUE(back->IsUClosed());
  EXPECT_EQ(back->GetUMin(), e->GetUMin());
  EXPECT_EQ(back->GetUMax(), e->GetUMax());
  EXPECT_NEAR(back->GetUMax() - back->GetUMin(), 2 * M_PI, 1e-12);
  ExpectSameLimit(e->GetStartLimit(), back->GetStartLimit());
}

TEST_F(BlendedEdgeRecord, SharedObjectsAreWrittenOnce) {
  Held<MbBlendedEdge> a(MakeEdge(false));
  // Built on the very surfaces and spine of the first edge, not on copies, which is what makes
  // them shared in the stream.
  Held<MbBlendedEdge> b(new MbBlendedEdge('R', const_cast<MbSurface&>(*a->GetSurfaceOne()),
                                          const_cast<MbSurface&>(*a->GetSurfaceTwo()),
                                          const_cast<MbCurve3D&>(*a->GetSpine()), true, 0.25, 0.25));
  // The constructor makes no solver, so it has to be requested.
  b->CreateFun();
  Held<MbBlendBound> bound(new MbBlendBound(*a, 0));
  // The bound holds the first edge; both edges hold the same surfaces and spine.
  std::vector<MbSurface*> back = testkit::RoundTripAll<MbSurface>({b.get(), bound.get()});
  auto* rb = dynamic_cast<MbBlendedEdge*>(back[0]);
  auto* rbound = dynamic_cast<MbBlendBound*>(back[1]);
  ASSERT_NE(rb, nullptr);
  ASSERT_NE(rbound, nullptr);
  // The first edge was never listed for writing; it arrives only through the bound that holds it.
  const MbBlendedEdge* ra = &rbound->GetBlendedEdge();
  EXPECT_EQ(ra->GetSpine(), rb->GetSpine());
  EXPECT_EQ(ra->GetSurfaceOne(), rb->GetSurfaceOne());
  EXPECT_EQ(ra->GetSurfaceTwo(), rb->GetSurfaceTwo());
  // One hold from each edge read. Separate copies of the spine would give a count of 1 here.
  EXPECT_EQ(ra->GetSpine()->GetUseCount(), 2);
  EXPECT_EQ(ra->GetUseCount(), 1);
  EXPECT_TRUE(ra->IsSame(*a));
  EXPECT_EQ(rbound->GetSide(), bound->GetSide());
  testkit::ExpectPoint(testkit::At(*rbound, 1.0, 0.3), testkit::At(*bound, 1.0, 0.3), 0.0);
  // Deleting the bound releases its edge, and with it one hold on the spine, so the count drops
  // from 2 to 1. The pointer ra is dangling from here on.
  delete rbound;
  EXPECT_EQ(rb->GetSpine()->GetUseCount(), 1);
  delete rb;
}

TEST_F(BlendedEdgeRecord, TheOlderLayoutTogglesTheSenseAndHasNoLimits) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  AddLimits(*e, false);
  for (int32_t version : {kGate, 0x05800010}) {
    writer w(version);
    w.BeginRecord("MbBlendedEdge");
    WriteBox(w);
    // The sense bit is left clear in the stored flags, yet the edge must read back with the sense
    // set, because the older layout toggles it.
    w << static_cast<unsigned char>(MbBlendedEdge::flagR);
    w.writeObjectPointer(e->GetSurfaceOne());
    w.writeObjectPointer(e->GetSurfaceTwo());
    w.writeObjectPointer(e->GetSpine());
    // The older record ends with the two radii; neither an exact range nor limit counts follow.
    w << 0.5 << -0.5;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* back = dynamic_cast<MbBlendedEdge*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(r.Good()) << r.ErrorWord();
    // A set skipped bit would mean the reader left part of the record unread.
    EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
    EXPECT_TRUE(back->IsSense());
    EXPECT_TRUE(back->IsR());
    EXPECT_EQ(back->GetStartLimit(), nullptr);
    EXPECT_EQ(back->GetEndLimit(), nullptr);
    // This value marks an exact range that was never set.
    EXPECT_EQ(back->GetExactUMin(), -Math3D::determinantMax);
    EXPECT_NE(back->GetSectionFun(), nullptr);
  }
}

namespace {

// An edge record of the current layout with the given radius, exact range and limit counts; the
// nodes written are `written` of them, then an edge record that is whole.
std::vector<uint8_t> EdgeRecord(const MbBlendedEdge& e, double r1, double exact, int32_t startCount,
                                int32_t written, bool withSpine = true, const TapeBase* spine = nullptr) {
  writer w;
  w.BeginRecord("MbBlendedEdge");
  WriteBox(w);
  w << static_cast<unsigned char>(0);
  w.writeObjectPointer(e.GetSurfaceOne());
  w.writeObjectPointer(e.GetSurfaceTwo());
  w.writeObjectPointer(withSpine ? (spine != nullptr ? spine : e.GetSpine()) : nullptr);
  // In order: first radius, second radius, then the lower and upper ends of the exact range.
  w << r1 << -0.5 << exact << 1.5;
  // The declared count is independent of the nodes written: 1000000000 with 2 written makes the
  // reader run out of record. A count of 0 has no kind byte after it.
  w << startCount;
  if (startCount != 0) {
    w << 'S';
    for (int32_t i = 0; i < written; ++i) w << MbCartPoint3D(1, 2, 3) << 0.5;
  }
  // No end limit, so no kind byte follows this count either.
  w << int32_t(0);
  w.EndRecord();
  // This edge shares its surfaces with the damaged record, so it refers back to objects stored
  // there. It reads correctly only if the reader kept them despite the damage.
  w.writeObjectPointer(&e);
  return w.Bytes();
}

} // namespace

// Counts beyond the record or above 2^16, values that are no number, a missing or foreign spine:
// bit 8, an edge without limits (and, for damage, without solver), and the next object reads.
TEST_F(BlendedEdgeRecord, DamagedRecordsSetTheErrorBitAndTheNextObjectReads) {
  Held<MbBlendedEdge> e(MakeEdge(false));
  const double nan = std::nan("");
  struct Case {
    const char* name;
    double r1, exact;
    int32_t count, written;
    bool withSpine;
    const TapeBase* spine;
    // False means the limits are not checked for that case, not that they must be present.
    bool limitsGone;
  } const cases[] = {
      {"whole", 0.5, 0.5, 1, 1, true, nullptr, false},
      {"count beyond the record", 0.5, 0.5, 1000000000, 2, true, nullptr, true},
      {"negative count", 0.5, 0.5, -3, 0, true, nullptr, true},
      {"count above 2^16", 0.5, 0.5, 65537, 65537, true, nullptr, true},
      {"radius no number", nan, 0.5, 1, 1, true, nullptr, true},
      {"range no number", 0.5, HUGE_VAL, 1, 1, true, nullptr, true},
      {"missing spine", 0.5, 0.5, 1, 1, false, nullptr, false},
      {"foreign spine", 0.5, 0.5, 1, 1, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TapeBase* spine = std::string(c.name) == "foreign spine"
                                ? static_cast<const TapeBase*>(
                                      new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)))
                                : c.spine;
    const std::vector<uint8_t> bytes = EdgeRecord(*e, c.r1, c.exact, c.count, c.written, c.withSpine, spine);
    // The bytes no longer depend on the plane. The table's own spine entries are all null, so
    // deleting is harmless there; an entry pointing to a borrowed object would be destroyed here.
    delete spine;
    uint32_t error = 0;
    std::vector<TapeBase*> got = ReadAll(bytes, 2, error);
    std::unique_ptr<TapeBase> first(got[0]), second(got[1]);
    auto* damaged = dynamic_cast<MbBlendedEdge*>(got[0]);
    ASSERT_NE(damaged, nullptr);
    const bool whole = std::string(c.name) == "whole";
    // The bit must be set for each damaged case and clear for the whole one, so false alarms fail
    // too.
    EXPECT_EQ((error & tapeBadObject) != 0, !whole) << std::hex << error;
    if (c.limitsGone) {
      EXPECT_EQ(damaged->GetStartLimit(), nullptr);
      EXPECT_EQ(damaged->GetEndLimit(), nullptr);
    }
    if (!whole) {
      EXPECT_EQ(damaged->GetSectionFun(), nullptr);
    }
    // A radius that is no number must be replaced by a finite one rather than kept.
    EXPECT_TRUE(std::isfinite(damaged->GetRadiusOne()));
    UseEdge(*damaged);
    auto* next = dynamic_cast<MbBlendedEdge*>(got[1]);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsSame(*e));
    EXPECT_NE(next->GetSectionFun(), nullptr);
  }
}

TEST_F(BlendedEdgeRecord, EveryCutAndEveryChangedByteReadsWithoutAFault) {
  Held<MbBlendedEdge> e(MakeEdge(true));
  AddLimits(*e, false);
  Held<MbBlendBound> bound(new MbBlendBound(*e, 1));
  // Writing the bound brings in its edge, the limits, surfaces and spine, so the loops below reach
  // all of those records.
  const std::vector<uint8_t> bytes = WriteAll({bound.get()}, TAPE_CURRENT_VERSION);
  auto use = [](const uint8_t* data, size_t size) {
    reader r(data, size);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // Damage may yield another class or no object at all; both are accepted and simply not used.
    if (auto* b = dynamic_cast<MbBlendBound*>(got.get())) {
      UseBound(*b);
      UseEdge(b->SetBlendedEdge());
    } else if (auto* edge = dynamic_cast<MbBlendedEdge*>(got.get())) {
      UseEdge(*edge);
    }
    return r.ErrorWord();
  };
  // Takes each proper prefix, from the empty stream to one byte short, and each must leave an
  // error in the word.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const uint32_t error = use(bytes.data(), n);
    EXPECT_NE(error, 0u) << n;
  }
  // Starts behind the stream header. The word is not checked, since a changed coordinate can still
  // be a valid number.
  for (size_t i = tapeHeaderSize; i < bytes.size(); ++i) {
    std::vector<uint8_t> changed = bytes;
    // The mask is not zero, so the byte always changes, for example 0x01 to 0xA4; the fresh copy
    // keeps it the only difference.
    changed[i] ^= 0xA5;
    use(changed.data(), changed.size());
  }
}

TEST(BlendBoundRecord, AMissingOrForeignEdgeStillConsumesTheSideByte) {
  TestBlendFunScope scope;
  Held<MbBlendedEdge> e(MakeEdge(false));
  Held<MbLineSegment3D> segment(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  // The casts give both entries one pointer type, which the braced list needs.
  for (const TapeBase* edge :
       {static_cast<const TapeBase*>(nullptr), static_cast<const TapeBase*>(segment.get())}) {
    writer w;
    w.BeginRecord("MbBlendBound");
    WriteBox(w);
    w.writeObjectPointer(edge);
    w << static_cast<unsigned char>(1);
    w.EndRecord();
    w.writeObjectPointer(e.get());
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> first(r.readObjectPointer());
    std::unique_ptr<TapeBase> second(r.readObjectPointer());
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    // Giving up at the bad edge would leave the side byte behind and set this bit.
    EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u) << "the side byte was read";
    auto* b = dynamic_cast<MbBlendBound*>(first.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetSide(), 1);
    UseBound(*b);
    auto* next = dynamic_cast<MbBlendedEdge*>(second.get());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsSame(*e));
  }
}

TEST(BlendBoundRecord, TheSideIsStoredAsHeld) {
  TestBlendFunScope scope;
  Held<MbBlendedEdge> e(MakeEdge(false, true, blend_test::kRadius, true));
  Held<MbBlendBound> bound(new MbBlendBound(*e, 0));
  // With the sense set, side 0 given to the constructor is held as 1. Applying that exchange again
  // while reading would turn the stored 1 back into 0.
  ASSERT_EQ(bound->GetSide(), 1);
  std::unique_ptr<MbBlendBound> back(testkit::RoundTrip(*bound));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetSide(), 1);
  EXPECT_TRUE(back->GetBlendedEdge().IsSense());
  testkit::ExpectPoint(testkit::At(*back, 1.2, 0.0), testkit::At(*bound, 1.2, 0.0), 0.0);
}

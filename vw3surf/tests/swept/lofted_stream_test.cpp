// The lofted surface's record: the round trip, the layouts of the older streams, shared sections,
// and damaged records (a surface in a section slot, wrong counts, parameters that are no numbers
// or do not increase, cuts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/lofted_fixture.h"

namespace {

using lofted::Held;

// The damaged-record tests craft records in this layout. It must be at least 0x05900027, or Craft
// would leave out the directions or the parameters those tests mean to spoil.
constexpr int32_t kNow = TAPE_CURRENT_VERSION;

// Uses everything of a surface read from a stream.
void UseLofted(MbLoftedSurface& s) {
  // The middle of the domain, held in variables because the correcting forms take u and v by
  // reference and may change them.
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5 * (s.GetVMin() + s.GetVMax());
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.DeriveVV(u, v);
  s.Normal(u, v);
  // The extending form takes values far outside both ranges, so the continuation of a repaired
  // surface is exercised too.
  s._PointOn(u + 10.0, v - 10.0, p);
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.StepV(u, v, 0.01);
  s.DeviationStepV(u, v, 0.1);
  SArray<double> us, vs;
  s.GetTesselation(0.1, 0, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
  // The callers own these results, and a null result is accepted here: the calls themselves are
  // what is exercised, not what they return.
  std::unique_ptr<MbCurve3D> cu(s.CurveU(v, nullptr));
  std::unique_ptr<MbCurve3D> cv(s.CurveV(u, nullptr));
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  std::unique_ptr<MbLoftedSurface> copy(s.Duplicate());
  // A surface repaired while reading must also be one that can be written again without an error.
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

// A record of the lofted surface as a stream of `version` lays it out: the sections (any objects,
// null included), then the n int32 of the oldest streams, the limits, the flags, the end directions
// and the parameters where the version holds them. m is written as given.
struct Record {
  // Borrowed pointers: the surface or plane they come from must outlive the record. The base type
  // lets a slot hold something that is no curve.
  std::vector<const TapeBase*> slots;
  // In stream order: umin, vmin, umax, vmax. The parameter test overwrites index 3, the vmax.
  double limits[4] = {0, 0, 1, 2};
  bool uclosed = false, vclosed = false;
  MbVector3D start, end;
  int32_t m = -1; // -1: the count of params
  std::vector<double> params;
};

// Writes the fields one by one without the surface's own writer, so a test can produce records
// that no valid surface would give. The version goes to the writer as well as to the branches
// below, which keeps the stream's stated version and its layout in agreement.
std::vector<uint8_t> Craft(int32_t version, const Record& r) {
  writer w(version);
  w.BeginRecord("MbLoftedSurface");
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
  // Null and foreign slots are counted as well, so the reader sees the full number and has to
  // lower it itself when it drops some.
  w << int32_t(r.slots.size());
  for (const TapeBase* t : r.slots) w.writeObjectPointer(t);
  if (version < 0x0580000C)
    for (size_t i = 0; i < r.slots.size(); ++i) w << int32_t(1000 + i);
  for (double l : r.limits) w << l;
  // The closed flag in v is written as 7, not 1: a reader that compares the byte with 1 would lose
  // the closure, and the tests that expect IsVClosed would fail.
  w << static_cast<unsigned char>(r.uclosed ? 1 : 0) << static_cast<unsigned char>(r.vclosed ? 7 : 0);
  if (version >= 0x0580001D) w << r.start << r.end;
  if (version >= 0x05900027) {
    // The stated count can differ from the number of doubles that follow: m = 0x7fffffff with
    // three params puts a huge count in front of three values.
    w << (r.m >= 0 ? r.m : int32_t(r.params.size()));
    for (double p : r.params) w << p;
  }
  w.EndRecord();
  return w.Bytes();
}

// The record of s's own fields.
Record RecordOf(const MbLoftedSurface& s) {
  Record r;
  // Takes addresses only. The sections stay with s, and a test may replace a slot afterwards
  // without touching s.
  for (size_t i = 0; i < s.GetSectionsCount(); ++i) r.slots.push_back(&s.GetSection(i));
  r.limits[0] = s.GetUMin();
  r.limits[1] = s.GetVMin();
  r.limits[2] = s.GetUMax();
  r.limits[3] = s.GetVMax();
  r.uclosed = s.IsUClosed();
  r.vclosed = s.IsVClosed();
  r.start = s.GetStartTangent();
  r.end = s.GetEndTangent();
  r.params.assign(s.GetParams().begin(), s.GetParams().end());
  return r;
}

struct Read {
  std::unique_ptr<TapeBase> obj;
  uint32_t error = 0;
  // Null when nothing was read and also when an object of another class came back. The pointer
  // belongs to obj and must not be deleted.
  MbLoftedSurface* surface() const { return dynamic_cast<MbLoftedSurface*>(obj.get()); }
};

// The error word is copied after the read, since the reader ends with this function. Ownership of
// the object passes to the returned struct.
Read ReadBack(const std::vector<uint8_t>& bytes) {
  reader r(bytes.data(), bytes.size());
  Read out;
  out.obj.reset(r.readObjectPointer());
  out.error = r.ErrorWord();
  return out;
}

void ExpectParams(const MbLoftedSurface& s, const std::vector<double>& expected) {
  // A failed assertion leaves only this helper, which keeps the loop from indexing past a shorter
  // list; the calling test goes on.
  ASSERT_EQ(s.GetParams().Count(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.GetParams()[unsigned(i)], expected[i]) << i;
}

// The last fixture asks two sections to close. Its closed flag stays false, yet it has three
// parameters, 0, 1 and 2, so the record must carry the parameter count apart from the flag.
TEST(LoftedRecord, RoundTripKeepsSectionsParametersLimitsFlagsAndDirections) {
  for (MbLoftedSurface* made :
       {lofted::ThreeOpen(MbVector3D(0, 0.5, 1), MbVector3D(1, 0, 0)), lofted::FiveOpen(),
        lofted::FourClosed(), lofted::PointStart(),
        lofted::LoftAt({swept::OpenNurbs(), lofted::TurnedNurbs(MbVector3D(0, 0, 3), 0.2)}, {0.0, 1.0},
                       true)}) {
    Held<MbLoftedSurface> s(made);
    MbCube box;
    s->AddYourGabaritTo(box);
    std::unique_ptr<MbLoftedSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetSectionsCount(), s->GetSectionsCount());
    ExpectParams(*back, std::vector<double>(s->GetParams().begin(), s->GetParams().end()));
    EXPECT_EQ(back->GetUMax(), s->GetUMax());
    EXPECT_EQ(back->GetVMin(), s->GetVMin());
    EXPECT_EQ(back->GetVMax(), s->GetVMax());
    EXPECT_EQ(back->IsUClosed(), s->IsUClosed());
    EXPECT_EQ(back->IsVClosed(), s->IsVClosed());
    EXPECT_EQ(back->IsStartTangentSet(), s->IsStartTangentSet());
    EXPECT_EQ(back->IsEndTangentSet(), s->IsEndTangentSet());
    testkit::ExpectVector(back->GetStartTangent(), s->GetStartTangent(), 0.0);
    for (double x : {0.1, 0.6})
      for (double y : {0.0, 0.45, 1.0}) {
        const double u = s->GetUMax() * x, v = s->GetVMin() + (s->GetVMax() - s->GetVMin()) * y;
        // No tolerance: the doubles are stored as they are, so the same arithmetic on both
        // surfaces must give identical points.
        testkit::ExpectPoint(testkit::At(*back, u, v), testkit::At(*s, u, v), 0.0);
      }
    testkit::ExpectStreamRoundTrip(*s);
    // Every section is written as shared, whatever its count.
    for (size_t i = 0; i < s->GetSectionsCount(); ++i) EXPECT_EQ(s->GetSection(i).GetFlag(), 1);
  }
}

TEST(LoftedRecord, ASectionSharedByTwoSurfacesIsStoredOnce) {
  MbNurbs3D* shared = swept::OpenNurbs();
  Held<MbLoftedSurface> a(lofted::Loft({shared, lofted::TurnedNurbs(MbVector3D(0, 0, 3), 0.2)}, false));
  Held<MbLoftedSurface> b(lofted::Loft({lofted::TurnedNurbs(MbVector3D(0, 0, -3), 0.2), shared}, false));
  EXPECT_EQ(shared->GetUseCount(), 2);
  // Both surfaces go through one round trip. Read back separately, they would each get a section
  // object of their own.
  std::vector<MbSurface*> back = testkit::RoundTripAll<MbSurface>({a.obj, b.obj});
  ASSERT_EQ(back.size(), 2u);
  auto* ra = dynamic_cast<MbLoftedSurface*>(back[0]);
  auto* rb = dynamic_cast<MbLoftedSurface*>(back[1]);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  // Compares addresses, not shapes: the section was first in one surface and second in the other,
  // and must come back as one object.
  EXPECT_EQ(&ra->GetSection(0), &rb->GetSection(1));
  EXPECT_EQ(ra->GetSection(0).GetUseCount(), 2);
  // The surfaces come back as plain pointers that the test has to delete. The use count of 2
  // checked above lets the shared section outlive the first of them.
  delete back[0];
  delete back[1];
}

// Each old version lies just below the one at which Craft changes the layout: 0x0580000B still has
// the extra integers, 0x0580001C has no directions yet, and 0x05900026 has directions but no
// parameters.
TEST(LoftedRecord, OlderLayoutsReadWithTheirDefaults) {
  struct Case {
    int32_t version;
    bool directions, params;
  };
  const Case cases[] = {
      {0x0580000B, false, false}, // n int32 after the sections
      {0x0580001C, false, false}, // no end directions
      {0x05900026, true, false},  // no section parameters
      {kNow, true, true},
  };
  for (MbLoftedSurface* made :
       {lofted::ThreeOpen(MbVector3D(0, 1, 1), MbVector3D(1, 0, 1)), lofted::FourClosed()}) {
    Held<MbLoftedSurface> s(made);
    const Record record = RecordOf(*s);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.version);
      Read got = ReadBack(Craft(c.version, record));
      MbLoftedSurface* back = got.surface();
      ASSERT_NE(back, nullptr);
      // Bits inside tapeNoFailureMask may be set; any other bit counts as a failure.
      EXPECT_EQ(got.error & ~tapeNoFailureMask, 0u);
      EXPECT_EQ(got.error & tapeSkipped, 0u) << "the record was read to its end";
      ASSERT_EQ(back->GetSectionsCount(), s->GetSectionsCount());
      // Limits and flags as stored.
      EXPECT_EQ(back->GetVMax(), s->GetVMax());
      EXPECT_EQ(back->IsVClosed(), s->IsVClosed());
      EXPECT_EQ(back->IsStartTangentSet(), c.directions && s->IsStartTangentSet());
      if (!c.directions) testkit::ExpectVector(back->GetEndTangent(), MbVector3D(), 0.0);
      if (c.params) {
        ExpectParams(*back, record.params);
      } else {
        // Missing parameters become 0, 1, 2 and so on, one more than the sections when the surface
        // is closed: FourClosed gets 0 to 4.
        std::vector<double> counted;
        for (size_t i = 0; i < s->GetParams().Count(); ++i) counted.push_back(double(i));
        ExpectParams(*back, counted);
      }
      UseLofted(*back);
    }
  }
}

TEST(LoftedRecord, ASurfaceInASectionSlotIsDroppedAndTheRestKeepTheirOrder) {
  Held<MbLoftedSurface> s(lofted::FiveOpen());
  Held<MbPlane> plane(new MbPlane());
  Record record = RecordOf(*s);
  // Only the slot changes. The limits and parameters still describe five sections, so the reader
  // has to bring them into line.
  record.slots[2] = plane.obj;
  for (int32_t version : {0x05900026, kNow}) {
    Read got = ReadBack(Craft(version, record));
    MbLoftedSurface* back = got.surface();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(got.error & tapeBadObject, 0u);
    ASSERT_EQ(back->GetSectionsCount(), 4u);
    const size_t from[4] = {0, 1, 3, 4};
    // The sections read back are new objects, so they are compared by shape. The index table skips
    // 2, the slot that held the plane.
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(back->GetSection(i).IsSame(s->GetSection(from[i])));
    // The stored parameters belonged to five sections: the kept ones are numbered 0 .. 3.
    ExpectParams(*back, {0, 1, 2, 3});
    // Four sections numbered from 0 end at 3, and vmax has to follow, or v could run past the last
    // section.
    EXPECT_EQ(back->GetVMax(), 3.0);
    UseLofted(*back);
  }
  // A null slot is dropped too.
  record.slots[2] = nullptr;
  Read got = ReadBack(Craft(kNow, record));
  ASSERT_NE(got.surface(), nullptr);
  EXPECT_NE(got.error & tapeBadObject, 0u);
  EXPECT_EQ(got.surface()->GetSectionsCount(), 4u);
}

TEST(LoftedRecord, ParametersThatDoNotFitTheSectionsAreReplaced) {
  Held<MbLoftedSurface> s(lofted::ThreeOpen());
  Held<MbLoftedSurface> closed(lofted::FourClosed());
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    bool closed;
    int32_t m;
    std::vector<double> params;
    double limit; // put in for vmax when finite or not a number
  };
  const Case cases[] = {
      {"m = n - 1", false, -1, {0, 1}, 2},
      {"m = n + 2", false, -1, {0, 1, 2, 3, 4}, 2},
      {"a huge m", false, 0x7fffffff, {0, 1, 2}, 2},
      {"a negative m", false, -5, {}, 2},
      {"a NaN parameter", false, -1, {0, nan, 2}, 2},
      {"an infinite parameter", false, -1, {0, 1, inf}, 2},
      {"equal parameters", false, -1, {0, 1, 1}, 2},
      {"falling parameters", false, -1, {0, 2, 1}, 2},
      {"a NaN limit", false, -1, {0, 1, 2}, nan},
      {"closed with m = n", true, -1, {0, 1, 2, 3}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record record = RecordOf(c.closed ? *closed : *s);
    record.m = c.m;
    record.params = c.params;
    // Overwritten in every case. Only the NaN case spoils the limit itself; the others give a
    // finite value next to parameters that do not fit.
    record.limits[3] = c.limit;
    Read got = ReadBack(Craft(kNow, record));
    MbLoftedSurface* back = got.surface();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(got.error & tapeBadObject, 0u);
    const size_t n = back->GetSectionsCount();
    ASSERT_EQ(n, c.closed ? 4u : 3u);
    // The expected replacement: 0, 1, 2 for the three open sections and 0 to 4 for the four closed
    // ones. In the closed case vmax therefore becomes 4 although the record says 3.
    std::vector<double> counted;
    for (size_t i = 0; i < (c.closed ? n + 1 : n); ++i) counted.push_back(double(i));
    ExpectParams(*back, counted);
    // The limits are those of the parameters.
    EXPECT_EQ(back->GetVMin(), 0.0);
    EXPECT_EQ(back->GetVMax(), counted.back());
    EXPECT_EQ(back->GetUMin(), 0.0);
    // The u range was stored correctly and must survive the repair of the v parameters.
    EXPECT_EQ(back->GetUMax(), (c.closed ? *closed : *s).GetUMax());
    UseLofted(*back);
  }
}

TEST(LoftedRecord, DirectionsThatAreNoNumbersAreDropped) {
  Held<MbLoftedSurface> s(lofted::ThreeOpen(MbVector3D(0, 0, 1), MbVector3D(0, 1, 0)));
  Record record = RecordOf(*s);
  // One bad component is enough: the whole direction is dropped, although y and z are ordinary
  // numbers.
  record.start = MbVector3D(std::numeric_limits<double>::quiet_NaN(), 0, 1);
  Read got = ReadBack(Craft(kNow, record));
  ASSERT_NE(got.surface(), nullptr);
  EXPECT_NE(got.error & tapeBadObject, 0u);
  EXPECT_FALSE(got.surface()->IsStartTangentSet());
  UseLofted(*got.surface());
}

TEST(LoftedRecord, EveryCutOfARecordReadsWithoutAFault) {
  for (MbLoftedSurface* made : {lofted::ThreeOpen(MbVector3D(0, 0, 1), MbVector3D()), lofted::FourClosed()}) {
    Held<MbLoftedSurface> s(made);
    writer w;
    w.writeObjectPointer(s.obj);
    // Cuts from the empty stream upwards in steps of three bytes, always short of the full length,
    // so none of these reads sees a complete record.
    for (size_t n = 0; n < w.Bytes().size(); n += 3) {
      reader r(w.Bytes().data(), n);
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      // Getting no object is a valid outcome of a cut. If a surface does come back, the reader
      // must report the error and the surface must still be usable.
      if (auto* e = dynamic_cast<MbLoftedSurface*>(got.get())) {
        EXPECT_FALSE(r.Good());
        double u = 0.5, v = 0.5;
        e->PointOn(u, v);
        e->Normal(u, v);
        e->StepV(u, v, 0.1);
        std::unique_ptr<MbSplineSurface> nurbs(e->Nurbs(false));
        std::unique_ptr<MbCurve3D> iso(e->CurveU(v, nullptr));
      }
    }
  }
}

} // namespace

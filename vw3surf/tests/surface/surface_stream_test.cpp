// The surface's part of every surface record: the cached box, the old gate with its two int32, and
// damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/numeric/thresholds.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect_surface.h"
#include "testkit/test_surface.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"

namespace {

using testkit::ExpectPoint;

void AppendDouble(std::vector<uint8_t>& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void AppendInt(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

void AppendBox(std::vector<uint8_t>& b, const MbCube& box) {
  for (double d : {box.pmin.x, box.pmin.y, box.pmin.z, box.pmax.x, box.pmax.y, box.pmax.z})
    AppendDouble(b, d);
}

// The three test surfaces, one of them placed, with the cache empty or filled.
std::vector<std::unique_ptr<MbSurface>> Surfaces(bool filled) {
  std::vector<std::unique_ptr<MbSurface>> all;
  all.emplace_back(new TestParaboloid(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0));
  all.emplace_back(new TestTube(2.0, 0.5, 0.1, -1.0, 1.0));
  all.emplace_back(new TestConeCap(1.5, 2, 0.0, detail::kPi, 1.0, false));
  all[1]->Rotate(MbAxis3D(MbCartPoint3D(1, 0, 0), MbVector3D(0, 1, 1)), 0.7);
  all[1]->Move(MbVector3D(3, -1, 2));
  if (filled)
    for (auto& s : all) s->gabarit = MbCube(MbCartPoint3D(-1.25, -2.5, 0.125), MbCartPoint3D(3, 4.5, 6.75));
  return all;
}

TEST(SurfaceRecord, RoundTripKeepsTheShapeAndTheBox) {
  for (bool filled : {false, true})
    for (auto& s : Surfaces(filled)) {
      SCOPED_TRACE(s->IsA());
      testkit::ExpectStreamRoundTrip(*s);
    }
}

TEST(SurfaceRecord, BeginsWithTheBoxCorners) {
  TestParaboloid s(0.5, -0.25, 0.3, -1.0, 1.0, -1.0, 2.0);
  s.gabarit = MbCube(MbCartPoint3D(-1.25, -2.5, 0.125), MbCartPoint3D(3, 4.5, 6.75));
  writer w;
  w.writeObjectPointer(&s);
  const std::vector<uint8_t>& b = w.Bytes();
  const size_t name = sizeof("TestParaboloid") - 1;
  const size_t record = tapeHeaderSize + 3 + name + 4;
  std::vector<uint8_t> box;
  AppendBox(box, s.gabarit);
  ASSERT_GE(b.size(), record + box.size());
  EXPECT_TRUE(std::equal(box.begin(), box.end(), b.begin() + static_cast<std::ptrdiff_t>(record)));
}

TEST(SurfaceRecord, StreamsBeforeTheGateCarryTwoInts) {
  for (bool filled : {false, true})
    for (auto& s : Surfaces(filled)) {
      SCOPED_TRACE(s->IsA());
      testkit::ExpectOldBaseRoundTrip(*s, 0x05800009);
      testkit::ExpectOldBaseRoundTrip(*s, 0x05700000);
    }
}

// The base part alone, read from bare bytes at a chosen version.
TEST(SurfaceRecord, BaseReaderConsumesTheIntsOnlyBeforeTheGate) {
  const MbCube box(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6));
  std::vector<uint8_t> bytes;
  AppendBox(bytes, box);
  AppendInt(bytes, 17);
  AppendInt(bytes, -3);
  struct Case {
    int32_t version;
    uint64_t left;
  };
  for (const Case& c : {Case{0x05800009, 0}, Case{0x0580000A, 8}, Case{TAPE_CURRENT_VERSION, 8}}) {
    reader r(bytes.data(), bytes.size(), c.version);
    TestParaboloid s{TapeInit()};
    MbSurface::Read(r, &s);
    EXPECT_TRUE(r.Good()) << std::hex << c.version;
    EXPECT_EQ(r.BytesLeft(), c.left) << std::hex << c.version;
    ExpectPoint(s.gabarit.pmin, box.pmin, 0.0);
    ExpectPoint(s.gabarit.pmax, box.pmax, 0.0);
  }
}

TEST(SurfaceRecord, EmptyBoxStaysEmpty) {
  TestTube s(2.0, 0.5, 0.1, -1.0, 1.0);
  MbSurface* back = testkit::RoundTrip<MbSurface>(s);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->gabarit.IsEmpty());
  EXPECT_EQ(back->gabarit.pmin.x, 1e300);
  EXPECT_EQ(back->gabarit.pmax.z, -1e300);
  delete back;
}

// A stored box inverted on one axis only is no box: it reads as the one empty box, so that the box
// query that replaces an empty box leaves nothing else to change in what the surface writes.
TEST(SurfaceRecord, AnInvertedBoxReadsAsTheEmptyBox) {
  for (int axis = 0; axis < 3; ++axis) {
    double corners[6] = {1, 2, 3, 4, 5, 6};
    std::swap(corners[axis], corners[axis + 3]);
    std::vector<uint8_t> bytes;
    for (double d : corners) AppendDouble(bytes, d);
    reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    TestParaboloid s{TapeInit()};
    MbSurface::Read(r, &s);
    EXPECT_EQ(r.ErrorWord() & ~tapeNoFailureMask, 0u) << axis;
    EXPECT_EQ(s.gabarit.pmin.x, 1e300) << axis;
    EXPECT_EQ(s.gabarit.pmin.z, 1e300) << axis;
    EXPECT_EQ(s.gabarit.pmax.y, -1e300) << axis;
  }
}

// A record cut inside the box reads as an empty box; the reader reports the end of its data.
TEST(SurfaceRecord, TruncatedBoxReadsEmpty) {
  const MbCube box(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6));
  std::vector<uint8_t> full;
  AppendBox(full, box);
  for (size_t keep : {size_t(0), size_t(8), size_t(24), size_t(47)}) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    reader r(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
    TestParaboloid s{TapeInit()};
    MbSurface::Read(r, &s);
    EXPECT_TRUE(s.gabarit.IsEmpty()) << keep;
    EXPECT_NE(r.ErrorWord() & tapeEndOfData, 0u) << keep;
    EXPECT_NE(r.ErrorWord() & tapeTruncated, 0u) << keep;
  }
  // The same inside an object record of the stream: the object is made, its box is empty.
  writer w;
  w.BeginRecord("TestParaboloid");
  for (double d : {1.0, 2.0, 3.0}) w << d;
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  TapeBase* got = r.readObjectPointer();
  TestParaboloid* s = dynamic_cast<TestParaboloid*>(got);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->gabarit.IsEmpty());
  EXPECT_NE(r.ErrorWord() & tapeTruncated, 0u);
  delete got;
}

TEST(SurfaceRecord, BoxThatIsNotFiniteIsRefused) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double x : bad)
    for (int at = 0; at < 6; ++at) {
      double corners[6] = {1, 2, 3, 4, 5, 6};
      corners[at] = x;
      std::vector<uint8_t> bytes;
      for (double d : corners) AppendDouble(bytes, d);
      reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
      TestParaboloid s{TapeInit()};
      MbSurface::Read(r, &s);
      EXPECT_TRUE(s.gabarit.IsEmpty()) << at;
      EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << at;
      EXPECT_EQ(r.BytesLeft(), 0u) << at;
    }
}

} // namespace

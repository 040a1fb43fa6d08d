// The cone's record: its field order, the round trip at the current version and at the
// version before the limits, and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/cone.h"

namespace {

void AppendDouble(std::vector<uint8_t>& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Reverses AppendDouble. The checked at() throws when fewer than eight bytes remain, so a short
// record fails the test instead of reading past the buffer.
double ReadDouble(const std::vector<uint8_t>& b, size_t at) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b.at(at + i)) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Each component has its own value, so a swapped, repeated or dropped field shows up in the
// comparison. The axes are neither unit nor perpendicular, and since X + Z = 2Y they lie in one
// plane; use this placement to check storage, not geometry.
MbPlacement3D Distinct() {
  MbPlacement3D p;
  p.origin = MbCartPoint3D(1.5, 2.5, 3.5);
  p.axisX = MbVector3D(4.5, 5.5, 6.5);
  p.axisY = MbVector3D(7.5, 8.5, 9.5);
  p.axisZ = MbVector3D(10.5, 11.5, 12.5);
  return p;
}

// SetLimit takes umin, vmin, umax, vmax, while the record holds umin, umax, vmin, vmax, so the
// limits appear below in another order. The box is assigned outright, not computed from the
// surface, which gives its six numbers known values too.
MbConeSurface DistinctCone() {
  MbConeSurface c(13.5, 14.5, 15.5, Distinct(), -23.5, 24.5);
  c.SetLimit(-21.5, -23.5, 22.5, 24.5);
  c.gabarit = MbCube(MbCartPoint3D(-31.5, -32.5, -33.5), MbCartPoint3D(34.5, 35.5, 36.5));
  return c;
}

// The record's doubles after the class name and the record length: box, placement (origin, X, Y,
// Z), radius, angle, height, umin, umax, vmin, vmax.
TEST(ConeRecord, FieldOrder) {
  // 6 box, 12 placement, 3 shape and 4 limit values make 25 doubles. All are halves, exact in
  // binary, so they can be compared with EXPECT_EQ.
  const double fields[] = {-31.5, -32.5, -33.5, 34.5, 35.5, 36.5, 1.5,  2.5,  3.5,   4.5,  5.5,   6.5, 7.5,
                           8.5,   9.5,   10.5,  11.5, 12.5, 13.5, 14.5, 15.5, -21.5, 22.5, -23.5, 24.5};
  const MbConeSurface c = DistinctCone();
  writer w;
  w.writeObjectPointer(&c);
  const std::vector<uint8_t>& b = w.Bytes();
  const size_t name = sizeof("MbConeSurface") - 1;
  // Three bytes stand between the tape header and the 13 characters of the name, so the length
  // starts 16 bytes after the header.
  const size_t lengthAt = tapeHeaderSize + 3 + name;
  ASSERT_EQ(std::string(b.begin() + tapeHeaderSize + 3, b.begin() + static_cast<std::ptrdiff_t>(lengthAt)),
            "MbConeSurface");
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(b.at(lengthAt + i)) << (8 * i);
  const size_t count = sizeof(fields) / sizeof(fields[0]);
  // The length counts only the payload, 8 * 25 = 200 bytes, and not its own four bytes; the
  // doubles therefore start at lengthAt + 4.
  ASSERT_EQ(length, 8 * count);
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(ReadDouble(b, lengthAt + 4 + 8 * i), fields[i]) << i;
}

TEST(ConeRecord, RoundTripKeepsEveryField) {
  for (bool normal : {false, true}) {
    SCOPED_TRACE(normal);
    MbConeSurface c = normal ? MbConeSurface(MbPlacement3D(), 2.0, 0.3, 2.0) : DistinctCone();
    if (normal) c.SetLimit(0.5, -1.0, 2.5, 1.2);
    // CheckType can fold the axis lengths into the radius, angle and height, so it runs before the
    // cone is written. Called between the writing and the comparisons, it could change c but not
    // the copy.
    const char letter = c.CheckType();
    std::unique_ptr<MbConeSurface> back(testkit::RoundTrip(c));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRadius(), c.GetRadius());
    EXPECT_EQ(back->GetUMin(), c.GetUMin());
    EXPECT_EQ(back->GetUMax(), c.GetUMax());
    EXPECT_EQ(back->GetVMin(), c.GetVMin());
    EXPECT_EQ(back->GetVMax(), c.GetVMax());
    EXPECT_EQ(back->IsUClosed(), c.IsUClosed());
    // The distinct placement's axes span no volume: its flag is rounding.
    if (normal) {
      EXPECT_EQ(back->GetPlacement().left, c.GetPlacement().left);
    }
    EXPECT_EQ(back->CheckType(), letter);
    testkit::ExpectStreamRoundTrip(c);
    testkit::ExpectOldBaseRoundTrip(c);
  }
  // Signs kept, and the growth t = h tan(angle) recomputed.
  const MbConeSurface odd(-2.0, 0.3, 2.0, MbPlacement3D(), 0.0, 1.0);
  std::unique_ptr<MbConeSurface> back(testkit::RoundTrip(odd));
  ASSERT_NE(back, nullptr);
  // The constructor that takes the radius first keeps its sign, while the one that takes the
  // placement first stores the absolute value; reading must behave like the former.
  EXPECT_EQ(back->GetRadius(), -2.0);
  EXPECT_TRUE(back->IsSame(odd));
}

// The cylinder's part of the record after a valid elementary part, read at a chosen version.
std::vector<uint8_t> Record(const std::vector<double>& own) {
  std::vector<uint8_t> b;
  const MbCube empty;
  for (double d : {empty.pmin.x, empty.pmin.y, empty.pmin.z, empty.pmax.x, empty.pmax.y, empty.pmax.z})
    AppendDouble(b, d);
  // The origin, then unit X, Y and Z axes. With the box these are the 18 doubles that precede the
  // caller's own values.
  for (double d : {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) AppendDouble(b, d);
  for (double d : own) AppendDouble(b, d);
  return b;
}

TEST(ConeRecord, StreamsBeforeTheLimitsReadTheDefaultDomain) {
  // Written at the last version without limits, with limits set: they are not carried.
  MbConeSurface c(MbPlacement3D(), 2.0, 0.3, 2.0);
  c.SetLimit(1.0, 0.5, 2.0, 0.7);
  writer w(0x0580001C);
  w.writeObjectPointer(&c);
  reader r(w.Bytes().data(), w.Bytes().size());
  EXPECT_EQ(r.Version(), 0x0580001C);
  // The reader hands back an object that the test must delete; back below only borrows it.
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  EXPECT_TRUE(r.Good()) << r.ErrorWord();
  EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
  const MbConeSurface* back = dynamic_cast<const MbConeSurface*>(got.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetUMin(), 0.0);
  EXPECT_EQ(back->GetUMax(), Math::PI2);
  EXPECT_EQ(back->GetVMin(), 0.0);
  EXPECT_EQ(back->GetVMax(), 1.0);
  EXPECT_EQ(back->GetHeightTan(), 2.0 * std::tan(0.3));
  EXPECT_TRUE(back->IsUClosed());
  EXPECT_EQ(back->GetRadius(), 2.0);

  // Bare records: at 0x0580001C the limits that follow are not read; at 0x0580001D they are.
  const std::vector<uint8_t> bytes = Record({2.0, 0.3, 2.0, 0.0, 1.0, 0.0, 1.5});
  // Both passes read the same bytes, so only the version passed to the reader can account for a
  // difference.
  for (int32_t version : {0x0580001C, 0x0580001D}) {
    reader in(bytes.data(), bytes.size(), version);
    MbConeSurface read{TapeInit()};
    MbConeSurface::Read(in, &read);
    EXPECT_TRUE(in.Good());
    const bool limits = version == 0x0580001D;
    EXPECT_EQ(read.GetUMax(), limits ? 1.0 : Math::PI2);
    EXPECT_EQ(read.GetVMax(), limits ? 1.5 : 1.0);
    EXPECT_EQ(read.GetHeightTan(), 2.0 * std::tan(0.3));
    // The stored u range [0, 1] is less than a full turn and leaves the cone open; the default [0,
    // 2 pi] closes it.
    EXPECT_EQ(read.IsUClosed(), !limits);
  }
}

TEST(ConeRecord, DamagedValuesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One non-finite value in turn for the radius, the angle and the height, with valid limits in
  // each row.
  const std::vector<std::vector<double>> badShape = {
      {nan, 0, 1, 0, 1, 0, 1}, {1, inf, 1, 0, 1, 0, 1}, {1, 0, -inf, 0, 1, 0, 1}};
  for (const auto& own : badShape) {
    const std::vector<uint8_t> bytes = Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbConeSurface c{TapeInit()};
    MbConeSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    // A bad shape value leaves the whole shape at zero: in the second row the radius 1 was
    // readable, yet it is not kept.
    EXPECT_EQ(c.GetRadius(), 0.0);
    EXPECT_EQ(c.GetHeightTan(), 0.0);
  }
  // The first three rows hold a non-finite umin, umax or vmin; the last two are finite but
  // reversed, umin 2 over umax 1 and vmin 3 over vmax 1.
  const std::vector<std::vector<double>> badLimits = {{1, 0, 1, nan, 1, 0, 1},
                                                      {1, 0, 1, 0, inf, 0, 1},
                                                      {1, 0, 1, 0, 1, -inf, 1},
                                                      {1, 0, 1, 2, 1, 0, 1},
                                                      {1, 0, 1, 0, 1, 3, 1}};
  for (const auto& own : badLimits) {
    const std::vector<uint8_t> bytes = Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbConeSurface c{TapeInit()};
    MbConeSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(c.GetUMin(), 0.0);
    // The limits fall back together: in the fourth row only umin is out of order, yet the stored
    // umax of 1 gives way to 2 pi as well. The radius, which precedes them in the record, is kept.
    EXPECT_EQ(c.GetUMax(), Math::PI2);
    EXPECT_EQ(c.GetVMax(), 1.0);
    EXPECT_EQ(c.GetRadius(), 1.0);
  }
}

TEST(ConeRecord, TruncatedAndChangedBytesNeverCrash) {
  const std::vector<uint8_t> full = Record({2.0, 0.3, 2.0, 0.0, 1.0, 0.0, 1.5});
  // Lengths 0, 5, ... 195 of the 200 bytes: most cuts fall inside a double, and every eighth falls
  // between two. The full length is never reached, so each read must fail.
  for (size_t keep = 0; keep < full.size(); keep += 5) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    reader in(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
    MbConeSurface c{TapeInit()};
    MbConeSurface::Read(in, &c);
    EXPECT_FALSE(in.Good()) << keep;
    // Even after a failed read the object must stay usable, with a finite step.
    EXPECT_TRUE(std::isfinite(c.StepU(0.0, 0.0, 0.01)));
  }
  const MbConeSurface c = DistinctCone();
  writer w;
  w.writeObjectPointer(&c);
  const std::vector<uint8_t> good = w.Bytes();
  std::mt19937 rng(4803);
  // The distribution includes both ends, hence size() - 1.
  std::uniform_int_distribution<size_t> where(0, good.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = good;
    // One to four writes a round. Positions may repeat and a new byte may equal the old one, so a
    // round can leave the record intact.
    for (int k = 0; k < 1 + round % 4; ++k) bytes[where(rng)] = static_cast<uint8_t>(value(rng));
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    const MbConeSurface* back = dynamic_cast<const MbConeSurface*>(got.get());
    // Refusing the record, or reading an object of another class, is an acceptable outcome; only a
    // cone that was accepted has to meet the conditions below.
    if (back == nullptr) continue;
    EXPECT_TRUE(std::isfinite(back->GetRadius())) << round;
    EXPECT_LE(back->GetUMin(), back->GetUMax()) << round;
    EXPECT_LE(back->GetVMin(), back->GetVMax()) << round;
    SArray<double> us, vs;
    back->GetTesselation(0.01, 0, back->GetUMin(), back->GetUMax(), back->GetVMin(), back->GetVMax(), us, vs);
    // N intervals have N + 1 nodes. The cap must hold even when changed bytes give a huge radius
    // or range, or the node array could grow without bound.
    EXPECT_LE(us.Count(), static_cast<unsigned>(MbElementarySurface::kMaxTesselationIntervals) + 1) << round;
  }
}

} // namespace

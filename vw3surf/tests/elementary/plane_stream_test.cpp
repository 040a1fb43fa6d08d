// The plane's record: its field order, the round trip bit for bit, and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"

namespace {

// Writes the bits of d with the lowest byte first, so the bytes don't depend on the machine's byte
// order, and NaN or infinity goes in unchanged. For 1.0 the last two bytes are F0 3F.
void AppendDouble(std::vector<uint8_t>& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Reverses AppendDouble. The checked at() throws past the end, so a record that is too short fails
// the test instead of being read out of bounds.
double ReadDouble(const std::vector<uint8_t>& b, size_t at) {
  uint64_t bits = 0;
  // The cast comes before the shift: an uncast byte would be promoted to int, and shifting that by
  // 32 or more is undefined.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b.at(at + i)) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// A plane whose every stored number differs from the others.
MbPlane Distinct() {
  // The numbers are multiples of one half, exact in binary, so they can be compared with
  // EXPECT_EQ. Z is not along X x Y, which is (-3, 6, -3), so the record shows whether Z is stored
  // as given.
  MbPlacement3D p;
  p.origin = MbCartPoint3D(1.5, 2.5, 3.5);
  p.axisX = MbVector3D(4.5, 5.5, 6.5);
  p.axisY = MbVector3D(7.5, 8.5, 9.5);
  p.axisZ = MbVector3D(10.5, 11.5, 12.5);
  MbPlane plane(p);
  // The arguments are u, v of one corner and then u, v of the other, while the record holds umin,
  // umax, vmin, vmax.
  plane.SetLimit(-21.5, -23.5, 22.5, 24.5);
  // Set after the limits, because a change of limits empties the box.
  plane.gabarit = MbCube(MbCartPoint3D(-31.5, -32.5, -33.5), MbCartPoint3D(34.5, 35.5, 36.5));
  return plane;
}

// The record's doubles in their order, after the class name and the record length: the surface's
// box, the placement (origin, X, Y, Z; its flag is not stored), then umin, umax, vmin, vmax.
TEST(PlaneRecord, FieldOrder) {
  struct Field {
    const char* name;
    double value;
  };
  const Field fields[] = {
      {"box min x", -31.5}, {"box min y", -32.5}, {"box min z", -33.5}, {"box max x", 34.5},
      {"box max y", 35.5},  {"box max z", 36.5},  {"origin x", 1.5},    {"origin y", 2.5},
      {"origin z", 3.5},    {"X x", 4.5},         {"X y", 5.5},         {"X z", 6.5},
      {"Y x", 7.5},         {"Y y", 8.5},         {"Y z", 9.5},         {"Z x", 10.5},
      {"Z y", 11.5},        {"Z z", 12.5},        {"umin", -21.5},      {"umax", 22.5},
      {"vmin", -23.5},      {"vmax", 24.5},
  };
  const MbPlane plane = Distinct();
  writer w;
  w.writeObjectPointer(&plane);
  const std::vector<uint8_t>& b = w.Bytes();
  const size_t name = sizeof("MbPlane") - 1;
  const size_t lengthAt = tapeHeaderSize + 3 + name;
  // An ASSERT, since the offsets below are meaningless if the name is not here.
  ASSERT_EQ(std::string(b.begin() + tapeHeaderSize + 3, b.begin() + static_cast<std::ptrdiff_t>(lengthAt)),
            "MbPlane");
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(b.at(lengthAt + i)) << (8 * i);
  const size_t record = lengthAt + 4;
  const size_t count = sizeof(fields) / sizeof(fields[0]);
  // 22 doubles take 176 bytes; this keeps the reads below inside the buffer.
  ASSERT_GE(b.size(), record + 8 * count);
  // The record holds the geometric item's part (if any) before the box: find where the box starts.
  const size_t start = record + length - 8 * count;
  // Counted back from the record's end, the start equals the record's beginning just when the
  // length is 176.
  EXPECT_EQ(start, record) << "nothing before the box";
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(ReadDouble(b, start + 8 * i), fields[i].value) << fields[i].name;
}

TEST(PlaneRecord, RoundTripIsExactAndResetsTheLetter) {
  for (bool normal : {false, true}) {
    SCOPED_TRACE(normal);
    MbPlane plane = normal ? MbPlane() : Distinct();
    if (normal) plane.SetLimit(-1.0, 0.25, 3.0, 7.0);
    // Called before writing because CheckType may settle the axes; the comparison then refers to
    // the axes that were stored.
    ASSERT_EQ(plane.CheckType(), normal ? 'N' : 'A');
    std::unique_ptr<MbPlane> back(testkit::RoundTrip(plane));
    ASSERT_NE(back, nullptr);
    const MbPlacement3D &a = back->GetPlacement(), &b = plane.GetPlacement();
    for (int k = 0; k < 3; ++k) {
      // Index k steps from x to y and z, so these members must stay adjacent and in this order.
      const double* pa[4] = {&a.origin.x, &a.axisX.x, &a.axisY.x, &a.axisZ.x};
      const double* pb[4] = {&b.origin.x, &b.axisX.x, &b.axisY.x, &b.axisZ.x};
      for (int f = 0; f < 4; ++f) EXPECT_EQ(pa[f][k], pb[f][k]) << f << " " << k;
    }
    // The flag is not in the record, so this holds only if reading restores it from the rest.
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(back->GetUMin(), plane.GetUMin());
    EXPECT_EQ(back->GetUMax(), plane.GetUMax());
    EXPECT_EQ(back->GetVMin(), plane.GetVMin());
    EXPECT_EQ(back->GetVMax(), plane.GetVMax());
    testkit::ExpectSameGabarit(*back, plane);
    // '?' after reading: the ratio reads the lengths even for a normal plane (here of unit axes).
    if (!normal) {
      // X = (4.5, 5.5, 6.5) is about 9.63 long, so the ratio is about 0.104.
      EXPECT_NE(back->GetUParamToUnit(), 1.0);
    }
    EXPECT_EQ(back->CheckType(), plane.CheckType());
    testkit::ExpectStreamRoundTrip(plane);
    testkit::ExpectOldBaseRoundTrip(plane);
  }
}

TEST(PlaneRecord, LeftHandedPlacementComesBackLeftHanded) {
  const MbPlane plane(MbPlacement3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), true));
  ASSERT_TRUE(plane.GetPlacement().left);
  std::unique_ptr<MbPlane> back(testkit::RoundTrip(plane));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->GetPlacement().left);
  // IsSame compares just the origin and the axes, which is why the flag has its own check above.
  EXPECT_TRUE(back->IsSame(plane));
}

// The plane's part of the record, read from bare bytes after a valid elementary part.
std::vector<uint8_t> Record(const std::vector<double>& placement, const std::vector<double>& limits) {
  std::vector<uint8_t> b;
  // The empty box stands for the elementary part; with 12 placement numbers and 4 limits the
  // record has 22 doubles, as in FieldOrder.
  const MbCube empty;
  for (double d : {empty.pmin.x, empty.pmin.y, empty.pmin.z, empty.pmax.x, empty.pmax.y, empty.pmax.z})
    AppendDouble(b, d);
  for (double d : placement) AppendDouble(b, d);
  for (double d : limits) AppendDouble(b, d);
  return b;
}

// Indices 0 to 2 are the origin, 3 to 5 X, 6 to 8 Y and 9 to 11 Z.
const std::vector<double> kUnitPlacement = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(PlaneRecord, DamagedLimitsReadAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each row is umin, umax, vmin, vmax. The first three hold a number that is not finite; the last
  // two are reversed, 2 > 1 in u and 3 > 1 in v. One bad number resets all four limits.
  const std::vector<std::vector<double>> bad = {
      {nan, 1, 0, 1}, {0, inf, 0, 1}, {0, 1, -inf, 1}, {2, 1, 0, 1}, {0, 1, 3, 1},
  };
  for (const auto& limits : bad) {
    SCOPED_TRACE(limits[0]);
    const std::vector<uint8_t> bytes = Record(kUnitPlacement, limits);
    reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbPlane plane{TapeInit()};
    MbPlane::Read(r, &plane);
    // Tests the single bit, as the error word may hold others too.
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(plane.GetUMin(), 0.0);
    EXPECT_EQ(plane.GetUMax(), 0.0);
    EXPECT_EQ(plane.GetVMin(), 0.0);
    EXPECT_EQ(plane.GetVMax(), 0.0);
  }
  // The counterpart: valid limits, negative ones included, must pass the same checks untouched.
  const std::vector<uint8_t> good = Record(kUnitPlacement, {-1, 2, -3, 4});
  reader r(good.data(), good.size(), TAPE_CURRENT_VERSION);
  MbPlane plane{TapeInit()};
  MbPlane::Read(r, &plane);
  EXPECT_TRUE(r.Good());
  EXPECT_EQ(plane.GetUMin(), -1.0);
  EXPECT_EQ(plane.GetVMax(), 4.0);
  EXPECT_EQ(plane.CheckType(), 'N');
}

TEST(PlaneRecord, DamagedPlacementReadsAsDefault) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Hits the origin's x, then the y of X, the z of Y and the z of Z, so the origin and the three
  // axes are each damaged once.
  for (size_t at : {size_t(0), size_t(4), size_t(8), size_t(11)}) {
    SCOPED_TRACE(at);
    std::vector<double> placement = kUnitPlacement;
    placement[at] = nan;
    // The limits are valid, so the error bit can come from the placement alone.
    const std::vector<uint8_t> bytes = Record(placement, {0, 1, 0, 1});
    reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbPlane plane{TapeInit()};
    MbPlane::Read(r, &plane);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_TRUE(plane.IsSame(MbPlane()));
  }
}

// Cut anywhere, the record reads without a crash and the reader reports it.
TEST(PlaneRecord, TruncatedRecordIsReported) {
  const std::vector<uint8_t> full = Record(kUnitPlacement, {-1, 2, -3, 4});
  // A step of 7 against 8-byte doubles puts most cuts inside a number. It starts with no bytes at
  // all and ends at 175 of 176, one byte short.
  for (size_t keep = 0; keep < full.size(); keep += 7) {
    SCOPED_TRACE(keep);
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    reader r(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
    MbPlane plane{TapeInit()};
    MbPlane::Read(r, &plane);
    EXPECT_FALSE(r.Good());
    MbVector3D n;
    plane._Normal(0.0, 0.0, n);
    // Even a partly read plane must give a unit normal or a zero one, nothing between.
    EXPECT_TRUE(n.Length() == 0.0 || std::fabs(n.Length() - 1.0) < Math3D::lengthEpsilon);
  }
}

// Stored documents are untrusted: a plane's stream with bytes changed at random reads without a
// crash, and whatever plane comes back has finite, ordered limits.
TEST(PlaneRecord, ChangedBytesNeverCrash) {
  const MbPlane plane = Distinct();
  writer w;
  w.writeObjectPointer(&plane);
  const std::vector<uint8_t> good = w.Bytes();
  // The fixed seed repeats the same damage on every run with the same standard library, so a
  // failing round can be replayed.
  std::mt19937 rng(4302);
  std::uniform_int_distribution<size_t> where(0, good.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = good;
    // Changes one to four bytes, the stream's header included. A place may be hit twice or get its
    // old value back, so a round can leave the stream intact.
    for (int k = 0; k < 1 + round % 4; ++k) bytes[where(rng)] = static_cast<uint8_t>(value(rng));
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    const MbPlane* back = dynamic_cast<const MbPlane*>(got.get());
    // Covers both a failed read and an object of another class, as dynamic_cast of null is null.
    if (back == nullptr) continue;
    EXPECT_TRUE(std::isfinite(back->GetUMin()) && std::isfinite(back->GetUMax())) << round;
    // A comparison with NaN is false, so the two range checks also reject NaN limits.
    EXPECT_LE(back->GetUMin(), back->GetUMax()) << round;
    EXPECT_LE(back->GetVMin(), back->GetVMax()) << round;
  }
}

} // namespace

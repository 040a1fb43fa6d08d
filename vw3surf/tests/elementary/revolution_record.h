#pragma once
// What the record tests of the cylinder, cone and sphere share: doubles in little-endian bytes, a
// placement whose every number differs, a bare record after a valid elementary part, the field
// order of a written object, and streams with bytes changed at random.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/placement3d.h"
#include "vw3surf/elementary/elementary_surface.h"

namespace record {

inline void AppendDouble(std::vector<uint8_t>& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

inline double ReadDouble(const std::vector<uint8_t>& b, size_t at) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b.at(at + i)) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Origin 1.5, 2.5, 3.5; X 4.5 ..; Y 7.5 ..; Z 10.5 .. 12.5.
inline MbPlacement3D Distinct() {
  MbPlacement3D p;
  p.origin = MbCartPoint3D(1.5, 2.5, 3.5);
  p.axisX = MbVector3D(4.5, 5.5, 6.5);
  p.axisY = MbVector3D(7.5, 8.5, 9.5);
  p.axisZ = MbVector3D(10.5, 11.5, 12.5);
  return p;
}

// The box -31.5 .. 36.5 of the distinct records.
inline MbCube DistinctBox() {
  return MbCube(MbCartPoint3D(-31.5, -32.5, -33.5), MbCartPoint3D(34.5, 35.5, 36.5));
}

// The distinct box and placement in the record's order, then the class's own values.
inline std::vector<double> DistinctFields(const std::vector<double>& own) {
  std::vector<double> f = {-31.5, -32.5, -33.5, 34.5, 35.5, 36.5, 1.5,  2.5,  3.5,
                           4.5,   5.5,   6.5,   7.5,  8.5,  9.5,  10.5, 11.5, 12.5};
  f.insert(f.end(), own.begin(), own.end());
  return f;
}

// The bytes after the class name and length: an empty box, the unit placement, then own.
inline std::vector<uint8_t> Record(const std::vector<double>& own) {
  std::vector<uint8_t> b;
  const MbCube empty;
  for (double d : {empty.pmin.x, empty.pmin.y, empty.pmin.z, empty.pmax.x, empty.pmax.y, empty.pmax.z})
    AppendDouble(b, d);
  for (double d : {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) AppendDouble(b, d);
  for (double d : own) AppendDouble(b, d);
  return b;
}

// The object written alone holds exactly these doubles after its class name and record length.
inline void ExpectFields(const TapeBase& object, const std::string& name, const std::vector<double>& fields) {
  writer w;
  w.writeObjectPointer(&object);
  const std::vector<uint8_t>& b = w.Bytes();
  const size_t lengthAt = tapeHeaderSize + 3 + name.size();
  ASSERT_EQ(std::string(b.begin() + tapeHeaderSize + 3, b.begin() + static_cast<std::ptrdiff_t>(lengthAt)),
            name);
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(b.at(lengthAt + i)) << (8 * i);
  ASSERT_EQ(length, 8 * fields.size());
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(ReadDouble(b, lengthAt + 4 + 8 * i), fields[i]) << i;
}

// The object's stream with one to four bytes changed at random, 300 times: every read ends, and
// whatever surface of the class comes back has finite, ordered limits, passes check and gives a
// bounded tessellation.
template <class T>
void ExpectChangedBytesNeverCrash(const T& object, unsigned seed,
                                  const std::function<void(const T&)>& check) {
  writer w;
  w.writeObjectPointer(&object);
  const std::vector<uint8_t> good = w.Bytes();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> where(0, good.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> bytes = good;
    for (int k = 0; k < 1 + round % 4; ++k) bytes[where(rng)] = static_cast<uint8_t>(value(rng));
    reader r(bytes.data(), bytes.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    const T* back = dynamic_cast<const T*>(got.get());
    if (back == nullptr) continue;
    EXPECT_TRUE(std::isfinite(back->GetUMin()) && std::isfinite(back->GetUMax()));
    EXPECT_LE(back->GetUMin(), back->GetUMax());
    EXPECT_LE(back->GetVMin(), back->GetVMax());
    check(*back);
    SArray<double> us, vs;
    back->GetTesselation(0.01, 0, back->GetUMin(), back->GetUMax(), back->GetVMin(), back->GetVMax(), us, vs);
    EXPECT_LE(us.Count(), static_cast<unsigned>(MbElementarySurface::kMaxTesselationIntervals) + 1);
    EXPECT_LE(vs.Count(), static_cast<unsigned>(MbElementarySurface::kMaxTesselationIntervals) + 1);
  }
}

} // namespace record

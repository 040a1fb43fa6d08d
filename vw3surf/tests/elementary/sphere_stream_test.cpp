// The sphere's record: its field order, the round trip at the current version and at the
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
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/tests/elementary/revolution_record.h"

namespace {

MbSphereSurface DistinctSphere() {
  MbSphereSurface c(13.5, record::Distinct());
  // SetLimit keeps v within the poles; IncludePoint does not clamp.
  c.SetLimit(-21.5, -0.5, 22.5, 0.5);
  c.IncludePoint(0.0, -23.5);
  c.IncludePoint(0.0, 24.5);
  c.gabarit = record::DistinctBox();
  return c;
}

// The record's doubles after the class name and the record length: box, placement (origin, X, Y,
// Z), radius, umin, umax, vmin, vmax.
TEST(SphereRecord, FieldOrder) {
  record::ExpectFields(DistinctSphere(), "MbSphereSurface",
                       record::DistinctFields({13.5, -21.5, 22.5, -23.5, 24.5}));
}

TEST(SphereRecord, RoundTripKeepsEveryField) {
  for (bool normal : {false, true}) {
    SCOPED_TRACE(normal);
    MbSphereSurface c = normal ? MbSphereSurface(MbPlacement3D(), 2.0) : DistinctSphere();
    if (normal) c.SetLimit(0.5, -1.0, 2.5, 1.2);
    const char letter = c.CheckType();
    std::unique_ptr<MbSphereSurface> back(testkit::RoundTrip(c));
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
  // Signs kept: a negative radius comes back as it was.
  const MbSphereSurface odd(-2.0, MbPlacement3D());
  std::unique_ptr<MbSphereSurface> back(testkit::RoundTrip(odd));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetRadius(), -2.0);
  EXPECT_TRUE(back->IsSame(odd));
}

TEST(SphereRecord, StreamsBeforeTheLimitsReadTheDefaultDomain) {
  // Written at the last version without limits, with limits set: they are not carried.
  MbSphereSurface c(MbPlacement3D(), 2.0);
  c.SetLimit(1.0, 0.5, 2.0, 0.7);
  writer w(0x0580001C);
  w.writeObjectPointer(&c);
  reader r(w.Bytes().data(), w.Bytes().size());
  EXPECT_EQ(r.Version(), 0x0580001C);
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  EXPECT_TRUE(r.Good()) << r.ErrorWord();
  EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
  const MbSphereSurface* back = dynamic_cast<const MbSphereSurface*>(got.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetUMin(), 0.0);
  EXPECT_EQ(back->GetUMax(), Math::PI2);
  EXPECT_EQ(back->GetVMin(), -Math::PI / 2);
  EXPECT_EQ(back->GetVMax(), Math::PI / 2);
  EXPECT_TRUE(back->IsUClosed());
  EXPECT_EQ(back->GetRadius(), 2.0);

  // Bare records: at 0x0580001C the limits that follow are not read; at 0x0580001D they are.
  const std::vector<uint8_t> bytes = record::Record({2.0, 0.0, 1.0, 0.0, 1.5});
  for (int32_t version : {0x0580001C, 0x0580001D}) {
    reader in(bytes.data(), bytes.size(), version);
    MbSphereSurface read{TapeInit()};
    MbSphereSurface::Read(in, &read);
    EXPECT_TRUE(in.Good());
    const bool limits = version == 0x0580001D;
    EXPECT_EQ(read.GetUMax(), limits ? 1.0 : Math::PI2);
    EXPECT_EQ(read.GetVMax(), limits ? 1.5 : Math::PI / 2);
    EXPECT_EQ(read.IsUClosed(), !limits);
  }
}

TEST(SphereRecord, DamagedValuesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> badShape = {{nan, 0, 1, 0, 1}, {inf, 0, 1, 0, 1}};
  for (const auto& own : badShape) {
    const std::vector<uint8_t> bytes = record::Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbSphereSurface c{TapeInit()};
    MbSphereSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(c.GetRadius(), 0.0);
  }
  const std::vector<std::vector<double>> badLimits = {
      {1, nan, 1, 0, 1}, {1, 0, inf, 0, 1}, {1, 0, 1, -inf, 1}, {1, 2, 1, 0, 1}, {1, 0, 1, 3, 1}};
  for (const auto& own : badLimits) {
    const std::vector<uint8_t> bytes = record::Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbSphereSurface c{TapeInit()};
    MbSphereSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(c.GetUMin(), 0.0);
    EXPECT_EQ(c.GetUMax(), Math::PI2);
    EXPECT_EQ(c.GetVMax(), Math::PI / 2);
    EXPECT_EQ(c.GetRadius(), 1.0);
  }
}

TEST(SphereRecord, TruncatedAndChangedBytesNeverCrash) {
  const std::vector<uint8_t> full = record::Record({2.0, 0.0, 1.0, 0.0, 1.5});
  for (size_t keep = 0; keep < full.size(); keep += 5) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    reader in(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
    MbSphereSurface c{TapeInit()};
    MbSphereSurface::Read(in, &c);
    EXPECT_FALSE(in.Good()) << keep;
    EXPECT_TRUE(std::isfinite(c.StepU(0.0, 0.0, 0.01)));
  }
  record::ExpectChangedBytesNeverCrash<MbSphereSurface>(
      DistinctSphere(), 4803, [](const MbSphereSurface& s) { EXPECT_TRUE(std::isfinite(s.GetRadius())); });
}

} // namespace

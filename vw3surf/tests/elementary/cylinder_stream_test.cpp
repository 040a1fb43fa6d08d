// The cylinder's record: its field order, the round trip at the current version and at the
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
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/tests/elementary/revolution_record.h"

namespace {

// The constructor that takes the radius first keeps the values it is given, and no two numbers set
// here are equal, so swapping two fields on writing or reading shows up.
MbCylinderSurface DistinctCylinder() {
  MbCylinderSurface c(13.5, 14.5, record::Distinct());
  // The arguments run umin, vmin, umax, vmax, while the record holds umin, umax, vmin, vmax, so
  // -23.5 and 22.5 change places in the list that FieldOrder expects.
  c.SetLimit(-21.5, -23.5, 22.5, 24.5);
  c.gabarit = record::DistinctBox();
  return c;
}

// The record's doubles after the class name and the record length: box, placement (origin, X, Y,
// Z), radius, height, umin, umax, vmin, vmax.
TEST(CylinderRecord, FieldOrder) {
  record::ExpectFields(DistinctCylinder(), "MbCylinderSurface",
                       record::DistinctFields({13.5, 14.5, -21.5, 22.5, -23.5, 24.5}));
}

TEST(CylinderRecord, RoundTripKeepsEveryField) {
  for (bool normal : {false, true}) {
    SCOPED_TRACE(normal);
    MbCylinderSurface c = normal ? MbCylinderSurface(MbPlacement3D(), 2.0, 3.0) : DistinctCylinder();
    if (normal) c.SetLimit(0.5, -1.0, 2.5, 4.0);
    // Asked before writing because CheckType may move axis lengths into radius and height. Asked
    // later, it could leave the exact comparisons below setting a folded surface against an
    // unfolded one.
    const char letter = c.CheckType();
    std::unique_ptr<MbCylinderSurface> back(testkit::RoundTrip(c));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRadius(), c.GetRadius());
    EXPECT_EQ(back->GetHeight(), c.GetHeight());
    EXPECT_EQ(back->GetUMin(), c.GetUMin());
    EXPECT_EQ(back->GetUMax(), c.GetUMax());
    EXPECT_EQ(back->GetVMin(), c.GetVMin());
    EXPECT_EQ(back->GetVMax(), c.GetVMax());
    EXPECT_EQ(back->IsUClosed(), c.IsUClosed());
    EXPECT_EQ(back->GetPlacement().left, c.GetPlacement().left);
    EXPECT_EQ(back->CheckType(), letter);
    testkit::ExpectStreamRoundTrip(c);
    testkit::ExpectOldBaseRoundTrip(c);
  }
  // Signs kept: a negative radius and a zero height come back as they were.
  const MbCylinderSurface odd(-2.0, 0.0, MbPlacement3D());
  std::unique_ptr<MbCylinderSurface> back(testkit::RoundTrip(odd));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetRadius(), -2.0);
  EXPECT_TRUE(back->IsSame(odd));
}

TEST(CylinderRecord, StreamsBeforeTheLimitsReadTheDefaultDomain) {
  // Written at the last version without limits, with limits set: they are not carried.
  MbCylinderSurface c(MbPlacement3D(), 2.0, 3.0);
  // All four differ from the default domain (u from 0 to 2 pi, v from 0 to 1), so a limit carried
  // by the stream would show in the checks below.
  c.SetLimit(1.0, 0.5, 2.0, 0.7);
  writer w(0x0580001C);
  w.writeObjectPointer(&c);
  reader r(w.Bytes().data(), w.Bytes().size());
  EXPECT_EQ(r.Version(), 0x0580001C);
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  EXPECT_TRUE(r.Good()) << r.ErrorWord();
  EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
  const MbCylinderSurface* back = dynamic_cast<const MbCylinderSurface*>(got.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetUMin(), 0.0);
  EXPECT_EQ(back->GetUMax(), Math::PI2);
  EXPECT_EQ(back->GetVMin(), 0.0);
  EXPECT_EQ(back->GetVMax(), 1.0);
  EXPECT_TRUE(back->IsUClosed());
  EXPECT_EQ(back->GetRadius(), 2.0);

  // Bare records: at 0x0580001C the limits that follow are not read; at 0x0580001D they are.
  const std::vector<uint8_t> bytes = record::Record({2.0, 3.0, 0.0, 1.0, 0.0, 2.0});
  for (int32_t version : {0x0580001C, 0x0580001D}) {
    // A bare record is read with its version passed in. The older version stops after radius 2 and
    // height 3, and the four doubles left unread are no error. The newer one takes u from 0 to 1
    // and v from 0 to 2, and less than a turn leaves the surface open.
    reader in(bytes.data(), bytes.size(), version);
    MbCylinderSurface read{TapeInit()};
    MbCylinderSurface::Read(in, &read);
    EXPECT_TRUE(in.Good());
    const bool limits = version == 0x0580001D;
    EXPECT_EQ(read.GetUMax(), limits ? 1.0 : Math::PI2);
    EXPECT_EQ(read.GetVMax(), limits ? 2.0 : 1.0);
    EXPECT_EQ(read.IsUClosed(), !limits);
  }
}

TEST(CylinderRecord, DamagedValuesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One bad number throws out both values: the second row has a sound radius of 1, yet radius and
  // height must both come back as 0.
  const std::vector<std::vector<double>> badShape = {{nan, 1, 0, 1, 0, 1}, {1, inf, 0, 1, 0, 1}};
  for (const auto& own : badShape) {
    const std::vector<uint8_t> bytes = record::Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbCylinderSurface c{TapeInit()};
    MbCylinderSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(c.GetRadius(), 0.0);
    EXPECT_EQ(c.GetHeight(), 0.0);
  }
  // The last four numbers are umin, umax, vmin, vmax: three rows with a value that is not finite,
  // then a reversed u (2 to 1) and a reversed v (3 to 1). Reading refuses a reversed pair, where
  // SetLimit sorts it. The limits fall back together, so the last row loses its good u range too,
  // but the radius stays.
  const std::vector<std::vector<double>> badLimits = {{1, 1, nan, 1, 0, 1},
                                                      {1, 1, 0, inf, 0, 1},
                                                      {1, 1, 0, 1, -inf, 1},
                                                      {1, 1, 2, 1, 0, 1},
                                                      {1, 1, 0, 1, 3, 1}};
  for (const auto& own : badLimits) {
    const std::vector<uint8_t> bytes = record::Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbCylinderSurface c{TapeInit()};
    MbCylinderSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(c.GetUMin(), 0.0);
    EXPECT_EQ(c.GetUMax(), Math::PI2);
    EXPECT_EQ(c.GetVMax(), 1.0);
    EXPECT_EQ(c.GetRadius(), 1.0);
  }
}

TEST(CylinderRecord, TruncatedAndChangedBytesNeverCrash) {
  const std::vector<uint8_t> full = record::Record({2.0, 3.0, 0.0, 1.0, 0.0, 2.0});
  // Five shares no factor with 8, so the cuts fall at every offset within a double, and keep = 0
  // gives an empty buffer. At least one byte is lacking each time, so no cut may read as good.
  for (size_t keep = 0; keep < full.size(); keep += 5) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    reader in(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
    MbCylinderSurface c{TapeInit()};
    MbCylinderSurface::Read(in, &c);
    EXPECT_FALSE(in.Good()) << keep;
    EXPECT_TRUE(std::isfinite(c.StepU(0.0, 0.0, 0.01)));
  }
  // A changed byte can still spell a valid number, so the check asks for finite values and not for
  // the original ones.
  record::ExpectChangedBytesNeverCrash<MbCylinderSurface>(
      DistinctCylinder(), 4803, [](const MbCylinderSurface& s) {
        EXPECT_TRUE(std::isfinite(s.GetRadius()) && std::isfinite(s.GetHeight()));
      });
}

} // namespace

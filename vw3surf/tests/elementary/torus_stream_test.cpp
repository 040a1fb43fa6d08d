// The torus's record: its field order, the round trip at the current version and at the version
// before the limits, and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/tests/elementary/revolution_record.h"

namespace {

const double kPi = Math::PI;

MbTorusSurface DistinctTorus() {
  MbTorusSurface c(15.5, 14.5, record::Distinct(), -23.5, 24.5);
  c.SetLimit(-21.5, -23.5, 22.5, 24.5);
  c.gabarit = record::DistinctBox();
  return c;
}

// The record's doubles after the class name and the record length: box, placement (origin, X, Y,
// Z), then the torus's own fields in this order (the limits are stored u first, unlike their
// declared order umin, vmin, umax, vmax).
TEST(TorusRecord, FieldOrder) {
  struct Field {
    const char* name;
    double value;
  };
  const Field own[] = {
      {"major radius", 15.5}, {"minor radius", 14.5}, {"umin", -21.5},
      {"umax", 22.5},         {"vmin", -23.5},        {"vmax", 24.5},
  };
  std::vector<double> values;
  for (const Field& f : own) values.push_back(f.value);
  const MbTorusSurface c = DistinctTorus();
  EXPECT_EQ(c.GetUMin(), own[2].value);
  EXPECT_EQ(c.GetUMax(), own[3].value);
  EXPECT_EQ(c.GetVMin(), own[4].value);
  EXPECT_EQ(c.GetVMax(), own[5].value);
  record::ExpectFields(c, "MbTorusSurface", record::DistinctFields(values));
}

TEST(TorusRecord, RoundTripKeepsEveryField) {
  std::vector<MbTorusSurface> tori = {DistinctTorus(), MbTorusSurface(MbPlacement3D(), 3.0, 1.0),
                                      MbTorusSurface(MbPlacement3D(), -0.5, 1.0),
                                      MbTorusSurface(MbPlacement3D(), 0.5, 1.0)};
  tori[1].SetLimit(0.5, -1.0, 2.5, 1.2);
  for (const MbTorusSurface& c : tori) {
    SCOPED_TRACE(c.GetMajorRadius());
    const char letter = MbTorusSurface(c).CheckType();
    std::unique_ptr<MbTorusSurface> back(testkit::RoundTrip(c));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMajorRadius(), c.GetMajorRadius());
    EXPECT_EQ(back->GetMinorRadius(), c.GetMinorRadius());
    EXPECT_EQ(back->GetUMin(), c.GetUMin());
    EXPECT_EQ(back->GetUMax(), c.GetUMax());
    EXPECT_EQ(back->GetVMin(), c.GetVMin());
    EXPECT_EQ(back->GetVMax(), c.GetVMax());
    EXPECT_EQ(back->IsUClosed(), c.IsUClosed());
    EXPECT_EQ(back->IsVClosed(), c.IsVClosed());
    EXPECT_EQ(back->CheckType(), letter);
    testkit::ExpectStreamRoundTrip(c);
    testkit::ExpectOldBaseRoundTrip(c);
  }
}

TEST(TorusRecord, StreamsBeforeTheLimitsReadTheWholeTorus) {
  // Bare records: at 0x0580001C the limits that follow are not read; at 0x0580001D they are.
  const std::vector<uint8_t> bytes = record::Record({0.5, 1.0, 0.0, 1.0, -0.5, 1.5});
  for (int32_t version : {0x0580001C, 0x0580001D}) {
    SCOPED_TRACE(version);
    reader in(bytes.data(), bytes.size(), version);
    MbTorusSurface read{TapeInit()};
    MbTorusSurface::Read(in, &read);
    EXPECT_TRUE(in.Good());
    const bool limits = version == 0x0580001D;
    EXPECT_EQ(read.GetUMin(), 0.0);
    EXPECT_EQ(read.GetUMax(), limits ? 1.0 : Math::PI2);
    EXPECT_EQ(read.IsUClosed(), !limits);
    // The apple's band is clipped at the axis after reading: v within 2 pi / 3.
    EXPECT_NEAR(read.GetVMin(), limits ? -0.5 : -2 * kPi / 3, 1e-15);
    EXPECT_NEAR(read.GetVMax(), limits ? 1.5 : 2 * kPi / 3, 1e-15);
    EXPECT_FALSE(read.IsVClosed());
    EXPECT_EQ(read.CheckType(), 'N');
    // Written again, the torus stores its four limits.
    if (!limits) {
      std::unique_ptr<MbTorusSurface> back(testkit::RoundTrip(read));
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->GetUMax(), Math::PI2);
      EXPECT_NEAR(back->GetVMax(), 2 * kPi / 3, 1e-15);
    }
  }
  // A ring read at the old version keeps the whole tube, v-closed.
  const std::vector<uint8_t> ring = record::Record({3.0, 1.0});
  reader in(ring.data(), ring.size(), 0x0580001C);
  MbTorusSurface read{TapeInit()};
  MbTorusSurface::Read(in, &read);
  EXPECT_TRUE(in.Good());
  EXPECT_EQ(read.GetVMin(), -kPi);
  EXPECT_EQ(read.GetVMax(), kPi);
  EXPECT_TRUE(read.IsVClosed());
}

TEST(TorusRecord, DamagedValuesLeaveTheEmptyTorus) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> bad = {
      {nan, 1, 0, 1, 0, 1},  {3, inf, 0, 1, 0, 1}, {3, 1, nan, 1, 0, 1},
      {3, 1, 0, -inf, 0, 1}, {3, 1, 2, 1, 0, 1},   {3, 1, 0, 1, 3, 1},
  };
  for (const auto& own : bad) {
    const std::vector<uint8_t> bytes = record::Record(own);
    reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
    MbTorusSurface c{TapeInit()};
    MbTorusSurface::Read(in, &c);
    EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(c.GetMajorRadius(), 0.0);
    EXPECT_EQ(c.GetMinorRadius(), 0.0);
    EXPECT_EQ(c.GetUMin(), 0.0);
    EXPECT_EQ(c.GetUMax(), Math::PI2);
    EXPECT_EQ(c.GetVMin(), -kPi);
    EXPECT_EQ(c.GetVMax(), kPi);
  }
  // A placement that is no number: the empty torus too, its radii included.
  std::vector<uint8_t> bytes = record::Record({3, 1, 0, 1, 0, 1});
  const std::vector<uint8_t> nanBytes = [] {
    std::vector<uint8_t> b;
    record::AppendDouble(b, std::numeric_limits<double>::quiet_NaN());
    return b;
  }();
  std::copy(nanBytes.begin(), nanBytes.end(), bytes.begin() + 6 * 8); // the origin's x
  reader in(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
  MbTorusSurface c{TapeInit()};
  MbTorusSurface::Read(in, &c);
  EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
  EXPECT_EQ(c.GetMajorRadius(), 0.0);
  EXPECT_EQ(c.GetUMax(), Math::PI2);
}

TEST(TorusRecord, TruncatedAndChangedBytesNeverCrash) {
  const std::vector<uint8_t> full = record::Record({3.0, 1.0, 0.0, 1.0, 0.0, 1.5});
  for (size_t keep = 0; keep < full.size(); keep += 5) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    reader in(cut.data(), cut.size(), TAPE_CURRENT_VERSION);
    MbTorusSurface c{TapeInit()};
    MbTorusSurface::Read(in, &c);
    EXPECT_FALSE(in.Good()) << keep;
    EXPECT_TRUE(std::isfinite(c.StepU(0.0, 0.0, 0.01)));
    EXPECT_TRUE(std::isfinite(c.StepV(0.0, 0.0, 0.01)));
  }
  record::ExpectChangedBytesNeverCrash<MbTorusSurface>(DistinctTorus(), 5021, [](const MbTorusSurface& s) {
    EXPECT_TRUE(std::isfinite(s.GetMajorRadius()) && std::isfinite(s.GetMinorRadius()));
    EXPECT_GE(s.GetUCount(), 4);
    EXPECT_GE(s.GetVCount(), 4);
  });
}

} // namespace

/*
 * Checks the stream form of the view projection record and the seven standard view orientations.
 * Records are written to memory and read back whole, with bad values or cut short. The rule under
 * test is that a failed read leaves the target untouched, so targets hold a zoom unlike the one in
 * the stream. MakeStandartOrts is tested apart from streams, both for its axes and for numbers it
 * does not know.
 */
#include "vw3scene/model/view_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vw3curve/base/math3d.h"

namespace {

double Dot(const MbVector3D& a, const MbVector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

TEST(ViewProjection, DefaultStreamHoldsTheEightFieldsInOrder) {
  const ViewProjection vp;
  writer out;
  out << vp;
  // The same fields written one by one. Comparing the bytes fixes their order and their widths,
  // which is why the integer types are spelled out.
  writer expected;
  MbPlacement3D place;
  ASSERT_TRUE(MakeStandartOrts(1, place));
  expected << int32_t(1) << place << 50.0 << 50.0 << 1.0 << 3.0 << false << uint32_t(0);
  EXPECT_EQ(out.Bytes(), expected.Bytes());

  ViewProjection read;
  // Values unlike the defaults, so that the checks show the stream's fields replacing them.
  read.orientation = 5;
  read.zoom = 7;
  read.mode = 3;
  reader in(out.Bytes().data(), out.Bytes().size());
  in >> read;
  EXPECT_TRUE(in.Good());
  EXPECT_EQ(read.orientation, 1);
  EXPECT_EQ(read.halfSize, 50.0);
  EXPECT_EQ(read.depth, 50.0);
  EXPECT_EQ(read.zoom, 1.0);
  EXPECT_EQ(read.distanceFactor, 3.0);
  EXPECT_FALSE(read.perspective);
  EXPECT_EQ(read.mode, 0u);
  EXPECT_EQ(read.placement.axisZ.z, 1.0);
}

// Reading does not check these two against the values in use, so whoever applies a record has to
// deal with numbers such as 99.
TEST(ViewProjection, OutOfRangeOrientationAndModeAreKept) {
  ViewProjection vp;
  vp.orientation = 99;
  vp.mode = 17;
  vp.perspective = true;
  writer out;
  out << vp;
  ViewProjection read;
  reader in(out.Bytes().data(), out.Bytes().size());
  in >> read;
  EXPECT_TRUE(in.Good());
  EXPECT_EQ(read.orientation, 99);
  EXPECT_EQ(read.mode, 17u);
  EXPECT_TRUE(read.perspective);
}

TEST(ViewProjection, NonFiniteFieldsAreDamageAndLeaveTheRecord) {
  const double bad[2] = {std::nan(""), std::numeric_limits<double>::infinity()};
  // Field 0: the placement's origin; 1 to 4: the four doubles.
  for (int field = 0; field < 5; ++field)
    for (double b : bad) {
      ViewProjection vp;
      if (field == 0) vp.placement.origin.y = b;
      if (field == 1) vp.halfSize = b;
      if (field == 2) vp.depth = b;
      if (field == 3) vp.zoom = b;
      if (field == 4) vp.distanceFactor = b;
      writer out;
      out << vp;
      ViewProjection read;
      // The record that is written has zoom 1 or the bad value, so a remaining 4 shows that no
      // zoom was assigned, even where the damage lies in a later field.
      read.zoom = 4.0;
      reader in(out.Bytes().data(), out.Bytes().size());
      in >> read;
      EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u) << field;
      EXPECT_EQ(read.zoom, 4.0) << field;
    }
}

// A stored placement that is no frame (a damaged file's axes, seen by the document fuzz target
// to give page extents that are not finite) is damage; a turned frame is read as it stands.
TEST(ViewProjection, PlacementThatIsNoFrameIsDamage) {
  struct Case {
    const char* what;
    MbPlacement3D placement;
    bool frame;
  };
  // The two directions are at right angles, 1 * -2 + 2 * 1 + 3 * 0 = 0, so this makes a proper
  // frame that is merely turned and moved.
  MbPlacement3D turned(MbCartPoint3D(3, -4, 5), MbVector3D(1, 2, 3), MbVector3D(-2, 1, 0), false);
  MbPlacement3D scaled, flat, zero, askew, far, found;
  scaled.axisX = MbVector3D(-3.10504e+231, 0, 0);
  scaled.axisZ = MbVector3D(0, 0, -7.34832e+201);
  flat.axisZ = MbVector3D(1, 0, 0);
  zero.axisY = MbVector3D(0, 0, 0);
  // Normalized below, so that the length is right and only the angle is wrong: the X axis leans by
  // about 0.01 towards Z.
  askew.axisX = MbVector3D(1, 0, 0.01);
  askew.axisX.Normalize();
  // The axes stay good here; only the origin lies outside the permitted range.
  far.origin = MbCartPoint3D(0, 2 * Math3D::lengthMax, 0);
  found.axisX = MbVector3D(-3.10504e+231, 3.11261e-322, 0);
  found.axisY = MbVector3D(0, 6.32404e-322, 0);
  found.axisZ = MbVector3D(0, 0, -7.34832e+201);
  const Case cases[] = {
      {"turned", turned, true},   {"standard", ViewProjection().placement, true},
      {"scaled", scaled, false},  {"flat", flat, false},
      {"zero axis", zero, false}, {"askew", askew, false},
      {"far", far, false},        {"fuzz finding", found, false},
  };
  for (const Case& c : cases) {
    ViewProjection vp;
    vp.placement = c.placement;
    writer out;
    out << vp;
    ViewProjection read;
    read.zoom = 4.0;
    reader in(out.Bytes().data(), out.Bytes().size());
    in >> read;
    EXPECT_EQ(in.Good(), c.frame) << c.what;
    // A good record brings its own zoom of 1, a refused one leaves the 4 set above.
    EXPECT_EQ(read.zoom, c.frame ? 1.0 : 4.0) << c.what;
    if (c.frame) {
      EXPECT_EQ(read.placement.origin.x, c.placement.origin.x) << c.what;
    }
  }
}

TEST(ViewProjection, TruncatedRecordLeavesItAsItWas) {
  ViewProjection vp;
  vp.zoom = 2.0;
  writer out;
  out << vp;
  // Runs from a header with nothing after it to a record one byte short. Even when the zoom itself
  // was complete, the 2 in the stream must not reach the target.
  for (size_t cut = tapeHeaderSize; cut < out.Bytes().size(); ++cut) {
    ViewProjection read;
    reader in(out.Bytes().data(), cut);
    in >> read;
    EXPECT_FALSE(in.Good()) << cut;
    EXPECT_EQ(read.zoom, 1.0) << cut;
  }
}

TEST(MakeStandartOrts, SevenOrientationsAreOrthonormalAndKeepTheOrigin) {
  // The X axis expected for orientation n, in row n - 1. The seventh is the isometric view, whose
  // X axis lies halfway between X and -Z.
  const double expectedX[7][3] = {{1, 0, 0},
                                  {-1, 0, 0},
                                  {1, 0, 0},
                                  {1, 0, 0},
                                  {0, 0, 1},
                                  {0, 0, -1},
                                  {1 / std::sqrt(2.0), 0, -1 / std::sqrt(2.0)}};
  for (int n = 1; n <= 7; ++n) {
    MbPlacement3D p;
    p.origin = MbCartPoint3D(1, 2, 3);
    ASSERT_TRUE(MakeStandartOrts(n, p)) << n;
    EXPECT_EQ(p.origin.x, 1.0);
    EXPECT_EQ(p.origin.z, 3.0);
    const double eps = Math3D::metricEpsilon;
    EXPECT_NEAR(Dot(p.axisX, p.axisX), 1.0, eps) << n;
    EXPECT_NEAR(Dot(p.axisY, p.axisY), 1.0, eps) << n;
    EXPECT_NEAR(Dot(p.axisZ, p.axisZ), 1.0, eps) << n;
    EXPECT_NEAR(Dot(p.axisX, p.axisY), 0.0, eps) << n;
    EXPECT_NEAR(Dot(p.axisX, p.axisZ), 0.0, eps) << n;
    EXPECT_NEAR(Dot(p.axisY, p.axisZ), 0.0, eps) << n;
    EXPECT_FALSE(p.left) << n;
    EXPECT_NEAR(p.axisX.x, expectedX[n - 1][0], eps) << n;
    EXPECT_NEAR(p.axisX.y, expectedX[n - 1][1], eps) << n;
    EXPECT_NEAR(p.axisX.z, expectedX[n - 1][2], eps) << n;
  }
}

TEST(MakeStandartOrts, OtherNumbersLeaveThePlacement) {
  for (int n : {0, 8, -1}) {
    // A tilted placement that matches none of the standard ones in the values compared, so a
    // partial write would show.
    MbPlacement3D p(MbCartPoint3D(4, 5, 6), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
    const MbPlacement3D before = p;
    EXPECT_FALSE(MakeStandartOrts(n, p)) << n;
    EXPECT_EQ(p.axisZ.y, before.axisZ.y);
    EXPECT_EQ(p.axisX.x, before.axisX.x);
    EXPECT_EQ(p.origin.z, before.origin.z);
  }
}

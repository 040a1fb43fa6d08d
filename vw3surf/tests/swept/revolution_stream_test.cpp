// The revolution's record: the round trip, the dropped fields of older streams, the angle range
// that reads back from 0, and damaged records (no generatrix, an axis or angle that is no number,
// cuts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/revolution_fixture.h"

namespace {

using swept::Held;
using swept::kFullTurn;

// Uses everything of a surface read from a stream.
void UseRevolution(MbRevolutionSurface& s) {
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5;
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.DeriveV(u, v);
  s.Normal(u, v);
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.StepV(u, v, 0.01);
  s.GetVCount();
  SArray<double> us, vs;
  s.GetTesselation(0.1, 0, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
  s.NearPointProjection(MbCartPoint3D(1, 2, 3), u, v, false);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

TEST(RevolutionRecord, RoundTripKeepsTheGeneratrixAxisAndAngle) {
  for (MbRevolutionSurface* made : {swept::ConeRevolution(), swept::ArcRevolution(1.5),
                                    swept::ProfileRevolution(), swept::HelixRevolution(2.0)}) {
    Held<MbRevolutionSurface> s(made);
    SCOPED_TRACE(s->GetCurve().IsA());
    MbCube box;
    s->AddYourGabaritTo(box);
    std::unique_ptr<MbRevolutionSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->FormCurveRead());
    EXPECT_EQ(back->GetVMax(), s->GetVMax());
    EXPECT_EQ(back->IsVClosed(), s->IsVClosed());
    EXPECT_EQ(back->GetPoleUMin(), s->GetPoleUMin());
    EXPECT_EQ(back->GetPoleUMax(), s->GetPoleUMax());
    testkit::ExpectPoint(back->GetAxis().origin, s->GetAxis().origin, 0.0);
    testkit::ExpectVector(back->GetAxis().direction, s->GetAxis().direction, 0.0);
    testkit::ExpectStreamRoundTrip(*s);
  }
}

// vmin is not stored: a surface over [1, 2] is written with the angle 2 and reads back over [0, 2].
TEST(RevolutionRecord, AnAngleRangeReadsBackFromZero) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0, 1)));
  Held<MbRevolutionSurface> s(new MbRevolutionSurface(*seg, swept::AxisZ(), 1.0, 2.0, false));
  std::unique_ptr<MbRevolutionSurface> back(testkit::RoundTrip(*s));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetVMin(), 0.0);
  EXPECT_EQ(back->GetVMax(), 2.0);
  // The stored angle is used unchanged, even where Init would make it a full turn.
  Held<MbRevolutionSurface> z(new MbRevolutionSurface(*seg, swept::AxisZ(), 0.0, 1e-9, false));
  std::unique_ptr<MbRevolutionSurface> zb(testkit::RoundTrip(*z));
  EXPECT_EQ(zb->GetVMax(), 1e-9);
  EXPECT_FALSE(zb->IsVClosed());
}

// A record written by hand: box, (two int32 of the base below 0x0580000A), the generatrix, the axis,
// the dropped field of the version, the angle.
std::vector<uint8_t> Record(int32_t version, const TapeBase* curve, const MbAxis3D& axis, double angle,
                            int dropped) {
  writer w(version);
  w.BeginRecord("MbRevolutionSurface");
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
  if (version < 0x0580000A) w << int32_t(0) << int32_t(0);
  w.writeObjectPointer(curve);
  w << axis;
  if (dropped == 4) w << int32_t(0x7fffffff);
  if (dropped == 1) w << uint8_t(0xff);
  w << angle;
  w.EndRecord();
  return w.Bytes();
}

TEST(RevolutionRecord, OlderStreamsCarryADroppedField) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 1)));
  struct Case {
    int32_t version;
    int dropped;
  } cases[] = {{0x05800009, 4}, {0x0580000B, 4}, {0x0580000C, 1},
               {0x058FFFFF, 1}, {0x05900000, 0}, {TAPE_CURRENT_VERSION, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::vector<uint8_t> b = Record(c.version, seg.obj, swept::AxisZ(), 1.25, c.dropped);
    reader r(b.data(), b.size());
    EXPECT_EQ(r.Version(), c.version);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbRevolutionSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(r.Good()) << r.ErrorWord();
    EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u) << "read to its end";
    EXPECT_EQ(s->GetVMax(), 1.25);
    EXPECT_EQ(s->GetVMin(), 0.0);
    EXPECT_TRUE(s->GetPoleUMin());
    EXPECT_FALSE(s->GetPoleUMax());
    EXPECT_TRUE(s->FormCurveRead());
  }
}

// A record whose pointer gives no curve: the stand-in, u over [0, 1], no poles, the error bit.
TEST(RevolutionRecord, AMissingGeneratrixLeavesTheStandIn) {
  Held<MbPlane> plane(new MbPlane());
  const TapeBase* wrong[] = {nullptr, plane.obj};
  for (const TapeBase* curve : wrong) {
    const std::vector<uint8_t> b = Record(TAPE_CURRENT_VERSION, curve, swept::AxisZ(), 1.0, 0);
    reader r(b.data(), b.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbRevolutionSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_FALSE(s->FormCurveRead());
    EXPECT_EQ(s->GetUMin(), 0.0);
    EXPECT_EQ(s->GetUMax(), 1.0);
    EXPECT_FALSE(s->GetPoleUMin());
    EXPECT_FALSE(s->GetPoleUMax());
    EXPECT_EQ(s->GetVMax(), 1.0);
    EXPECT_EQ(s->Nurbs(false), nullptr);
    UseRevolution(*s);
  }
}

// An axis or an angle that is no number, or a zero direction: damage, the default axis, a full turn.
TEST(RevolutionRecord, ABadAxisOrAngleIsDamage) {
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0, 1)));
  const double nan = std::nan("");
  struct Case {
    MbAxis3D axis;
    double angle;
  };
  MbAxis3D badOrigin, badDirection, zero, infinite;
  badOrigin.origin.x = nan;
  badDirection.direction.y = nan;
  zero.direction = MbVector3D(0, 0, 0);
  infinite.origin.z = HUGE_VAL;
  const Case cases[] = {{badOrigin, 1.0},
                        {badDirection, 1.0},
                        {zero, 1.0},
                        {infinite, 1.0},
                        {swept::AxisZ(), nan},
                        {swept::AxisZ(), HUGE_VAL},
                        {swept::AxisZ(), -HUGE_VAL}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = Record(TAPE_CURRENT_VERSION, seg.obj, c.axis, c.angle, 0);
    reader r(b.data(), b.size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbRevolutionSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    testkit::ExpectPoint(s->GetAxis().origin, 0, 0, 0, 0.0);
    testkit::ExpectVector(s->GetAxis().direction, 1, 0, 0, 0.0);
    EXPECT_EQ(s->GetVMax(), kFullTurn);
    EXPECT_TRUE(s->IsVClosed());
    UseRevolution(*s);
  }
}

TEST(RevolutionRecord, EveryCutOfARecordReadsWithoutAFault) {
  Held<MbRevolutionSurface> s(swept::ArcRevolution(2.0));
  writer w;
  w.writeObjectPointer(s.obj);
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* e = dynamic_cast<MbRevolutionSurface*>(got.get())) UseRevolution(*e);
  }
}

} // namespace

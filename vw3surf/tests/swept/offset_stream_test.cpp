// The offset's record: the round trip, a basis shared by two offsets, the field order, and damaged
// records (no basis, another class for it, values that are no number, cuts); the box a scale
// leaves is not stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/offset_fixture.h"

namespace {

using swept::Held;

// Uses everything of an offset read from a stream: evaluation, box, steps, projections, counts,
// poles, spline form, write-back.
void UseOffset(MbOffsetSurface& s) {
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5 * (s.GetVMin() + s.GetVMax());
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.DeriveV(u, v);
  s.DeriveUV(u, v);
  s.Normal(u, v);
  s.CurvatureU(u, v);
  s.CurvatureV(u, v);
  s.GetUCount();
  s.GetVCount();
  s.GetPoleUMin();
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.NearPointProjection(MbCartPoint3D(1, 2, 3), u, v, false);
  SArray<MbCartPoint> feet;
  s.PointProjection(MbCartPoint3D(1, 2, 3), feet, false);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

TEST(OffsetRecord, RoundTripRestoresDistanceAndDeltasAndTakesTheLimitsFromTheBasis) {
  Held<MbOffsetSurface> plane(swept::OffsetOf(swept::SquarePlane(), 1.0));
  plane->SetLimit(-1.0 + 3e-7, -0.25, 1.5, 0.75);
  Held<MbOffsetSurface> cylinder(swept::OffsetOf(swept::ZCylinder(3.0), -1.25));
  cylinder->SetLimit(0.5, 0.0, 2.0, 1.0);
  Held<MbOffsetSurface> spline(swept::OffsetOf(swept::WavySpline(), 0.5));
  for (MbOffsetSurface* s : {plane.obj, cylinder.obj, spline.obj}) {
    SCOPED_TRACE(s->GetBasisSurface().IsA());
    MbCube box;
    s->AddYourGabaritTo(box); // the cached box travels too
    std::unique_ptr<MbOffsetSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->BasisRead());
    EXPECT_EQ(back->GetBasisSurface().IsA(), s->GetBasisSurface().IsA());
    EXPECT_EQ(back->GetDistance(), s->GetDistance());
    EXPECT_EQ(back->GetDeltaUMin(), s->GetDeltaUMin());
    EXPECT_EQ(back->GetDeltaUMax(), s->GetDeltaUMax());
    EXPECT_EQ(back->GetDeltaVMin(), s->GetDeltaVMin());
    EXPECT_EQ(back->GetDeltaVMax(), s->GetDeltaVMax());
    EXPECT_EQ(back->GetUMin(), s->GetUMin());
    EXPECT_EQ(back->GetUMax(), s->GetUMax());
    EXPECT_EQ(back->GetVMin(), s->GetVMin());
    EXPECT_EQ(back->GetVMax(), s->GetVMax());
    EXPECT_EQ(back->IsUClosed(), s->IsUClosed());
    testkit::ExpectPoint(testkit::At(*back, 0.6, 0.4), testkit::At(*s, 0.6, 0.4), 0.0);
    // (Not ExpectOldBaseRoundTrip: the basis's own record, nested in this one, keeps the newest
    // layout.)
    testkit::ExpectStreamRoundTrip(*s);
  }
}

// The record after the box: the basis pointer, then distance, dUMin, dUMax, dVMin, dVMax.
TEST(OffsetRecord, EndsWithTheDistanceAndTheFourDeltas) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::SquarePlane(), 1.5));
  s->SetLimit(-1.0, -0.5, 1.75, 0.25);
  writer w;
  w.writeObjectPointer(s.obj);
  const std::vector<uint8_t>& b = w.Bytes();
  auto at = [&](size_t back) {
    double d;
    std::memcpy(&d, b.data() + b.size() - back, sizeof d);
    return d;
  };
  EXPECT_EQ(at(40), 1.5);
  EXPECT_EQ(at(32), 1.0);   // -1 - (-2)
  EXPECT_EQ(at(24), -0.25); // 1.75 - 2
  EXPECT_EQ(at(16), 0.5);   // -0.5 - (-1)
  EXPECT_EQ(at(8), -0.75);  // 0.25 - 1
}

TEST(OffsetRecord, ASharedBasisIsStoredOnce) {
  MbCylinderSurface* c = swept::ZCylinder(2.0);
  Held<MbOffsetSurface> a(new MbOffsetSurface(*c, 1.0, true));
  Held<MbOffsetSurface> b(new MbOffsetSurface(*c, -0.5, true));
  std::vector<MbSurface*> back = testkit::RoundTripAll<MbSurface>({a.obj, b.obj});
  ASSERT_EQ(back.size(), 2u);
  auto* ra = dynamic_cast<MbOffsetSurface*>(back[0]);
  auto* rb = dynamic_cast<MbOffsetSurface*>(back[1]);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(&ra->GetBasisSurface(), &rb->GetBasisSurface());
  EXPECT_EQ(ra->GetBasisSurface().GetUseCount(), 2);
  EXPECT_TRUE(ra->IsSame(*a));
  EXPECT_TRUE(rb->IsSame(*b));
  delete ra;
  EXPECT_EQ(rb->GetBasisSurface().GetUseCount(), 1);
  delete rb;
}

// A scale changes the distance: a box kept from before would be stored for a surface it does not
// bound.
TEST(OffsetRecord, TheBoxAScaleLeavesIsNotStored) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(3.0), 1.0));
  MbCube box;
  s->AddYourGabaritTo(box);
  double ru = 0.0, rv = 0.0;
  s->Scale(3.0, 3.0, 3.0, ru, rv);
  std::unique_ptr<MbOffsetSurface> back(testkit::RoundTrip(*s));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetDistance(), 3.0);
  EXPECT_TRUE(back->gabarit.IsEmpty());
  MbCube fresh;
  back->AddYourGabaritTo(fresh);
  EXPECT_NEAR(fresh.pmax.x, 6.0, 1e-9);
}

void WriteBox(writer& w) {
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
}

// A record whose pointer gives no surface: the offset keeps its stand-in, the stream says so, and
// every operation works; the spline form is null.
TEST(OffsetRecord, AMissingOrForeignBasisLeavesTheStandInAndTheErrorBit) {
  Held<MbLineSegment3D> segment(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  const TapeBase* wrong[] = {nullptr, segment.obj};
  for (const TapeBase* basis : wrong) {
    SCOPED_TRACE(basis == nullptr ? "null" : "a curve");
    writer w;
    w.BeginRecord("MbOffsetSurface");
    WriteBox(w);
    w.writeObjectPointer(basis);
    w << 2.0 << 0.0 << 0.0 << 0.0 << 0.0;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbOffsetSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << r.ErrorWord();
    EXPECT_FALSE(s->BasisRead());
    EXPECT_EQ(s->GetBasisSurface().IsA(), gt_SplineSurface);
    EXPECT_EQ(s->GetDistance(), 2.0);
    EXPECT_EQ(s->Nurbs(false), nullptr);
    std::unique_ptr<MbOffsetSurface> copy(s->Duplicate());
    EXPECT_FALSE(copy->BasisRead());
    EXPECT_EQ(copy->Nurbs(false), nullptr);
    UseOffset(*s);
  }
}

TEST(OffsetRecord, ValuesThatAreNoNumberAreDamageReadAsZero) {
  Held<MbPlane> plane(swept::SquarePlane());
  for (int field = 0; field < 5; ++field)
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
      double values[5] = {1.0, -0.5, 0.5, -0.25, 0.25};
      values[field] = bad;
      writer w;
      w.BeginRecord("MbOffsetSurface");
      WriteBox(w);
      w.writeObjectPointer(plane.obj);
      for (double x : values) w << x;
      w.EndRecord();
      reader r(w.Bytes().data(), w.Bytes().size());
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* s = dynamic_cast<MbOffsetSurface*>(got.get());
      ASSERT_NE(s, nullptr);
      EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
      EXPECT_TRUE(s->BasisRead());
      const double read[5] = {s->GetDistance(), s->GetDeltaUMin(), s->GetDeltaUMax(), s->GetDeltaVMin(),
                              s->GetDeltaVMax()};
      for (int k = 0; k < 5; ++k) EXPECT_EQ(read[k], k == field ? 0.0 : values[k]) << field << " " << k;
      UseOffset(*s);
    }
}

// No operation leaves a range wider than a closed basis's period (SetLimit takes one period
// then): a record that holds one reads as that period, closed, its box dropped.
TEST(OffsetRecord, ARangeWiderThanAClosedBasisReadsAsOnePeriod) {
  Held<MbCylinderSurface> cylinder(swept::ZCylinder(2.0));
  for (double wide : {-1.0, -7e174}) {
    writer w;
    w.BeginRecord("MbOffsetSurface");
    for (double c : {-3.0, -3.0, 0.0, 3.0, 3.0, 4.0}) w << c;
    w.writeObjectPointer(cylinder.obj);
    w << 1.0 << wide << 1.0 << 0.25 << 0.0;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbOffsetSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(r.Good());
    EXPECT_TRUE(s->IsUClosed());
    EXPECT_EQ(s->GetUMin(), 0.0);
    EXPECT_EQ(s->GetUMax(), 2.0 * M_PI);
    EXPECT_EQ(s->GetDeltaUMin(), 0.0);
    EXPECT_EQ(s->GetDeltaVMin(), 0.25); // the open direction as stored
    EXPECT_TRUE(s->gabarit.IsEmpty());
    UseOffset(*s);
  }
  // A range within the period keeps its deltas and its box.
  writer w;
  w.BeginRecord("MbOffsetSurface");
  for (double c : {-3.0, -3.0, 0.0, 3.0, 3.0, 4.0}) w << c;
  w.writeObjectPointer(cylinder.obj);
  w << 1.0 << 0.5 << -0.5 << 0.0 << 0.0;
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<TapeBase> got(r.readObjectPointer());
  auto* s = dynamic_cast<MbOffsetSurface*>(got.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetDeltaUMin(), 0.5);
  EXPECT_FALSE(s->IsUClosed());
  EXPECT_FALSE(s->gabarit.IsEmpty());
}

TEST(OffsetRecord, EveryCutOfARecordReadsWithoutAFault) {
  Held<MbOffsetSurface> s(swept::OffsetOf(swept::ZCylinder(2.0), 0.5));
  s->SetLimit(0.5, 0.25, 2.0, 0.75);
  writer w;
  w.writeObjectPointer(s.obj);
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    if (auto* o = dynamic_cast<MbOffsetSurface*>(got.get())) UseOffset(*o);
  }
}

} // namespace

// The extrusion's record: the round trip, a form curve shared by two surfaces, the field order,
// and damaged records (no form curve, another class for it, a vector that is no number, cuts).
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
#include "vw3surf/elementary/plane.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/extrusion_fixture.h"

namespace {

using swept::Held;

// Uses everything of a surface read from a stream: evaluation, box, steps, projection, spline
// form, write-back.
void UseExtrusion(MbExtrusionSurface& s) {
  // Both values are variables because the correcting calls below take them by reference and may
  // write a clamped or wrapped value back.
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5;
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.DeriveV(u, v);
  s.Normal(u, v);
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.NearPointProjection(MbCartPoint3D(1, 2, 3), u, v, false);
  // A surface without its form curve answers null here, which the pointer accepts, so the result
  // is held for release and not checked.
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  writer w;
  // Whatever damage the surface was read with, it must be possible to write it out again.
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

TEST(ExtrusionRecord, RoundTripKeepsCurveDirectionAndLength) {
  // All four surfaces are made when the list is built; each pass hands one to Held, which keeps it
  // for that pass.
  for (MbExtrusionSurface* made : {swept::SegmentExtrusion(), swept::CircleExtrusion(), swept::ArcExtrusion(),
                                   swept::HelixExtrusion()}) {
    Held<MbExtrusionSurface> s(made);
    SCOPED_TRACE(s->GetCurve().IsA());
    MbCube box;
    s->AddYourGabaritTo(box); // the cached box travels too
    std::unique_ptr<MbExtrusionSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->FormCurveRead());
    EXPECT_EQ(back->GetCurve().IsA(), s->GetCurve().IsA());
    // The record holds direction and distance as one product, so the reader has to divide the
    // length out again. That may cost a last digit, hence the small tolerances here and on the
    // distance, while the u limits below come straight from the curve and must match exactly.
    testkit::ExpectVector(back->GetDirection(), s->GetDirection(), 1e-15);
    EXPECT_DOUBLE_EQ(back->GetDistance(), s->GetDistance());
    EXPECT_EQ(back->GetUMin(), s->GetUMin());
    EXPECT_EQ(back->GetUMax(), s->GetUMax());
    EXPECT_EQ(back->IsUClosed(), s->IsUClosed());
    EXPECT_EQ(back->GetVMin(), 0.0);
    EXPECT_EQ(back->GetVMax(), 1.0);
    testkit::ExpectStreamRoundTrip(*s);
    testkit::ExpectOldBaseRoundTrip(*s);
  }
}

TEST(ExtrusionRecord, ASharedFormCurveIsStoredOnce) {
  // The plain pointer does not count as a holder: the use count of 2 below comes from the two
  // surfaces alone.
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 0));
  Held<MbExtrusionSurface> a(new MbExtrusionSurface(*seg, MbVector3D(0, 0, 1), true));
  Held<MbExtrusionSurface> b(new MbExtrusionSurface(*seg, MbVector3D(0, 1, 1), true));
  EXPECT_EQ(seg->GetUseCount(), 2);
  // Both surfaces go through one stream, so the second can refer to the curve that was written
  // with the first.
  std::vector<MbSurface*> back = testkit::RoundTripAll<MbSurface>({a.obj, b.obj});
  ASSERT_EQ(back.size(), 2u);
  auto* ra = dynamic_cast<MbExtrusionSurface*>(back[0]);
  auto* rb = dynamic_cast<MbExtrusionSurface*>(back[1]);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(&ra->GetCurve(), &rb->GetCurve());
  EXPECT_EQ(ra->GetCurve().GetUseCount(), 2);
  EXPECT_TRUE(ra->IsSame(*a));
  EXPECT_TRUE(rb->IsSame(*b));
  // The surfaces read back are deleted by hand, one at a time: the first must give up its hold on
  // the curve and leave it alive for the second, with the count going from 2 to 1.
  delete ra;
  EXPECT_EQ(rb->GetCurve().GetUseCount(), 1);
  delete rb;
  // One curve alone is written as its own object.
  writer one, two;
  one.writeObjectPointer(a.obj);
  two.writeObjectPointer(a.obj);
  two.writeObjectPointer(b.obj);
  EXPECT_LT(two.Bytes().size(), 2 * one.Bytes().size());
}

// Copies the bytes because the offset need not be aligned for a double. The caller must leave
// eight bytes from the offset on.
double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
  double d;
  std::memcpy(&d, b.data() + at, sizeof d);
  return d;
}

// The record ends with the vector distance direction; the reader splits it again.
TEST(ExtrusionRecord, EndsWithTheVector) {
  Held<MbExtrusionSurface> s(swept::SegmentExtrusion());
  writer w;
  w.writeObjectPointer(s.obj);
  const std::vector<uint8_t>& b = w.Bytes();
  const size_t end = b.size();
  // The segment fixture is extruded by (0, 0.5, 2), whose length is about 2.06. The last 24 bytes
  // hold these three numbers themselves, not a unit direction.
  EXPECT_EQ(DoubleAt(b, end - 24), 0.0);
  EXPECT_EQ(DoubleAt(b, end - 16), 0.5);
  EXPECT_EQ(DoubleAt(b, end - 8), 2.0);
}

// A record whose pointer gives no curve: the surface keeps its stand-in, the stream says so, and
// every operation works; the spline form is null.
TEST(ExtrusionRecord, AMissingFormCurveLeavesTheStandInAndTheErrorBit) {
  Held<MbPlane> plane(new MbPlane());
  // Two ways to have no usable curve: a null pointer, and a sound object that is not a 3D curve.
  const TapeBase* wrong[] = {nullptr, plane.obj};
  for (const TapeBase* curve : wrong) {
    SCOPED_TRACE(curve == nullptr ? "null" : "a plane");
    writer w;
    w.BeginRecord("MbExtrusionSurface");
    for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
    w.writeObjectPointer(curve);
    // The vector follows the bad pointer and must still be read: (0, 0, 4) gives the distance 4
    // expected below.
    w << 0.0 << 0.0 << 4.0;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbExtrusionSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    // Other bits may be set as well, so the bad-object bit is tested by its mask.
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << r.ErrorWord();
    EXPECT_FALSE(s->FormCurveRead());
    EXPECT_EQ(s->GetUMin(), 0.0);
    EXPECT_EQ(s->GetUMax(), 1.0);
    EXPECT_FALSE(s->IsUClosed());
    EXPECT_EQ(s->GetDistance(), 4.0);
    EXPECT_EQ(s->Nurbs(false), nullptr);
    // A duplicate is as incomplete.
    std::unique_ptr<MbExtrusionSurface> copy(s->Duplicate());
    EXPECT_EQ(copy->Nurbs(false), nullptr);
    UseExtrusion(*s);
  }
}

TEST(ExtrusionRecord, AVectorThatIsNoNumberIsDamage) {
  // The form curve is sound here, so the vector is the only damage in the record.
  Held<MbLineSegment3D> seg(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    writer w;
    w.BeginRecord("MbExtrusionSurface");
    for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
    w.writeObjectPointer(seg.obj);
    // One bad component spoils the whole vector: the sound z of 1 is dropped too, and direction
    // and distance both come out zero.
    w << 0.0 << bad << 1.0;
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    auto* s = dynamic_cast<MbExtrusionSurface*>(got.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_EQ(s->GetDistance(), 0.0);
    testkit::ExpectVector(s->GetDirection(), 0, 0, 0, 0.0);
    EXPECT_TRUE(s->FormCurveRead());
    UseExtrusion(*s);
  }
}

TEST(ExtrusionRecord, EveryCutOfARecordReadsWithoutAFault) {
  Held<MbExtrusionSurface> s(swept::ArcExtrusion());
  writer w;
  w.writeObjectPointer(s.obj);
  // The cuts run from no bytes at all to one byte short of the full record.
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    // A short cut may yield no object, so the surface is used only if one came back; what is
    // checked is that reading and using it do not crash.
    if (auto* e = dynamic_cast<MbExtrusionSurface*>(got.get())) UseExtrusion(*e);
  }
}

} // namespace

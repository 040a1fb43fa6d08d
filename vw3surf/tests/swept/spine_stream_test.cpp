// The spine's record: the round trip, the older record without a direction curve, one spine shared
// by two holders, and damaged records (no curve, another class for it, a direction that is no
// number, a foreign direction curve, cuts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/nurbs_shapes.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/swept/spine.h"

namespace {

struct HeldSpine {
  explicit HeldSpine(MbSpine* s) : obj(s) {
    if (obj != nullptr) ++obj->useCount;
  }
  ~HeldSpine() {
    if (obj != nullptr) obj->Release();
  }
  MbSpine* operator->() const { return obj; }
  MbSpine* obj;
};

// Takes what the reader gave as a spine (held), or null (the rest given back to the reader).
MbSpine* TakeSpine(reader& r, TapeBase* got) {
  MbSpine* s = dynamic_cast<MbSpine*>(got);
  if (s == nullptr) r.Discard(got);
  return s;
}

// Uses everything of a spine read from a stream.
void UseSpine(MbSpine& s) {
  const double t0 = s.GetCurve().GetTMin(), t1 = s.GetCurve().GetTMax();
  for (double t : {t0, 0.5 * (t0 + t1), t1, t1 + 1.0}) {
    double tt = t;
    s.CalculateMatrix(tt);
    s._CalculateMatrix(t);
    MbMatrix3D m;
    s.TransformMatrix(t, m);
    MbVector3D v;
    s.MoveVector(tt, v);
    s.GetPlacement(t);
    s.Step(t, 0.01);
    s.DeviationStep(t, 0.1);
  }
  s.GetSegmentsCount();
  std::unique_ptr<MbSpine> copy(s.Duplicate());
  EXPECT_TRUE(copy->IsEqual(s));
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

std::unique_ptr<MbSpine> RoundTrip(const MbSpine& s) {
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
  reader r(w.Bytes().data(), w.Bytes().size());
  std::unique_ptr<MbSpine> back(TakeSpine(r, r.readObjectPointer()));
  EXPECT_TRUE(r.Good()) << r.ErrorWord();
  return back;
}

TEST(SpineRecord, RoundTripKeepsCurvesDirectionAndFlag) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 1, 0));
  MbLineSegment3D guide(MbCartPoint3D(0, 0, 1), MbCartPoint3D(4, 1, 3));
  const MbPlacement3D pl(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 1), MbVector3D(1, -1, 0), false);
  HeldSpine spines[] = {HeldSpine(new MbSpine(MbCircle3D(pl, 2.0), false, false)),
                        HeldSpine(new MbSpine(seg, true, false)),
                        HeldSpine(new MbSpine(seg, false, guide, false, false))};
  for (const HeldSpine& s : spines) {
    std::unique_ptr<MbSpine> back(RoundTrip(*s.obj));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->CurveRead());
    EXPECT_EQ(back->GetCurve().IsA(), s->GetCurve().IsA());
    EXPECT_EQ(back->IsFixedFrame(), s->IsFixedFrame());
    EXPECT_EQ(back->GetDirectionCurve() != nullptr, s->GetDirectionCurve() != nullptr);
    testkit::ExpectVector(back->GetDirection(), s->GetDirection(), 0.0);
    testkit::ExpectVector(back->GetStartNormal(), s->GetStartNormal(), 0.0);
    EXPECT_TRUE(back->IsSame(*s.obj));
    EXPECT_EQ(back->useCount, 0);
  }
}

// The reader keeps the stored direction (Reset, not InitDirection): a direction the curve would
// not give by default comes back as it was.
TEST(SpineRecord, TheStoredDirectionIsKept) {
  writer w;
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0));
  w.BeginRecord("MbSpine");
  w.writeObjectPointer(&seg);
  w << MbVector3D(0, 3, 4);
  w << false;
  w.writeObjectPointer(nullptr);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  HeldSpine s(TakeSpine(r, r.readObjectPointer()));
  ASSERT_NE(s.obj, nullptr);
  EXPECT_TRUE(r.Good());
  testkit::ExpectVector(s->GetDirection(), 0, 0.6, 0.8, 1e-15);
}

// Up to 0x05900026 the record ends with the flag: no direction curve is read, and the bytes after
// the record are the next object's.
TEST(SpineRecord, AnOlderRecordHasNoDirectionCurve) {
  for (int32_t version : {0x05900026, 0x05900020}) {
    writer w(version);
    MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0));
    w.BeginRecord("MbSpine");
    w.writeObjectPointer(&seg);
    w << MbVector3D(0, 0, 1);
    w << true;
    w.EndRecord();
    w.writeObjectPointer(&seg);
    reader r(w.Bytes().data(), w.Bytes().size());
    EXPECT_EQ(r.Version(), version);
    HeldSpine s(TakeSpine(r, r.readObjectPointer()));
    ASSERT_NE(s.obj, nullptr);
    EXPECT_TRUE(r.Good()) << r.ErrorWord();
    EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u);
    EXPECT_EQ(s->GetDirectionCurve(), nullptr);
    EXPECT_TRUE(s->IsFixedFrame());
    testkit::ExpectVector(s->GetDirection(), 0, 0, 1, 0.0);
    std::unique_ptr<TapeBase> next(r.readObjectPointer());
    EXPECT_NE(dynamic_cast<MbLineSegment3D*>(next.get()), nullptr);
  }
}

// Two holders of one spine: written once, read back as one object that both hold.
TEST(SpineRecord, OneStoredSpineIsReadByTwoHolders) {
  HeldSpine s(new MbSpine(*HelixNurbs3D(false), false, true));
  ++s->useCount; // a second holder
  writer w;
  for (int i = 0; i < 2; ++i) {
    s->SetFlag(s->useCount > 1 ? 1 : 0);
    w.writeObjectPointer(s.obj);
  }
  s->Release();
  writer one;
  one.writeObjectPointer(s.obj);
  EXPECT_LT(w.Bytes().size(), 2 * one.Bytes().size() - 8);
  reader r(w.Bytes().data(), w.Bytes().size());
  MbSpine* a = TakeSpine(r, r.readObjectPointer());
  MbSpine* b = TakeSpine(r, r.readObjectPointer());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  ++a->useCount;
  ++b->useCount;
  EXPECT_EQ(a->useCount, 2);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(b->Release(), 0);
}

// A record whose spine curve is missing or another class: the stand-in curve, the error bit, and
// a spine that works.
TEST(SpineRecord, AMissingOrForeignCurveLeavesTheStandIn) {
  MbPlane plane;
  const TapeBase* wrong[] = {nullptr, &plane};
  for (const TapeBase* curve : wrong) {
    SCOPED_TRACE(curve == nullptr ? "null" : "a plane");
    writer w;
    w.BeginRecord("MbSpine");
    w.writeObjectPointer(curve);
    w << MbVector3D(0, 0, 1);
    w << false;
    w.writeObjectPointer(nullptr);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    HeldSpine s(TakeSpine(r, r.readObjectPointer()));
    ASSERT_NE(s.obj, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_FALSE(s->CurveRead());
    EXPECT_EQ(s->GetCurve().IsA(), gt_LineSegment3D);
    UseSpine(*s.obj);
  }
}

TEST(SpineRecord, ADirectionThatIsNoNumberIsDamage) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    writer w;
    w.BeginRecord("MbSpine");
    w.writeObjectPointer(&seg);
    w << MbVector3D(0, bad, 1);
    w << false;
    w.writeObjectPointer(nullptr);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    HeldSpine s(TakeSpine(r, r.readObjectPointer()));
    ASSERT_NE(s.obj, nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    testkit::ExpectVector(s->GetDirection(), 0, 0, 0, 0.0);
    testkit::ExpectVector(s->GetStartNormal(), 0, 0, 0, 0.0);
    s->_CalculateMatrix(0.5);
    testkit::ExpectVector(s->GetTangent(), 1, 0, 0, 0.0);
    testkit::ExpectVector(s->GetNormal(), 0, 0, 0, 0.0);
    UseSpine(*s.obj);
  }
}

TEST(SpineRecord, AForeignDirectionCurveGivesNone) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  MbPlane plane;
  writer w;
  w.BeginRecord("MbSpine");
  w.writeObjectPointer(&seg);
  w << MbVector3D(0, 0, 1);
  w << false;
  w.writeObjectPointer(&plane);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  HeldSpine s(TakeSpine(r, r.readObjectPointer()));
  ASSERT_NE(s.obj, nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_EQ(s->GetDirectionCurve(), nullptr);
  testkit::ExpectVector(s->GetDirection(), 0, 0, 1, 0.0);
  UseSpine(*s.obj);
}

TEST(SpineRecord, EveryCutOfARecordReadsWithoutAFault) {
  MbLineSegment3D guide(MbCartPoint3D(0, 3, 1), MbCartPoint3D(4, 1, 3));
  HeldSpine s(new MbSpine(*HelixNurbs3D(false), true, guide, false, false));
  writer w;
  w.writeObjectPointer(s.obj);
  for (size_t n = 0; n < w.Bytes().size(); ++n) {
    reader r(w.Bytes().data(), n);
    HeldSpine got(TakeSpine(r, r.readObjectPointer()));
    if (got.obj != nullptr) UseSpine(*got.obj);
  }
}

} // namespace

// The records of the evolution and exaction surfaces: the round trip, a spine shared by two
// surfaces, the field order, damaged records (no spine, another class for it, values that are no
// number) and every cut of a record.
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
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/tests/swept/evolution_fixture.h"

namespace {

using swept::Held;
using swept::SpineHold;
using testkit::At;

// Uses everything of a surface read from a stream.
void UseCarried(MbSurface& s) {
  double u = 0.5 * (s.GetUMin() + s.GetUMax()), v = 0.5 * (s.GetVMin() + s.GetVMax());
  MbCartPoint3D p;
  s.PointOn(u, v, p);
  s.DeriveU(u, v);
  s.DeriveV(u, v);
  s.DeriveUV(u, v);
  s.DeriveVVV(u, v);
  s.Normal(u, v);
  s.CurvatureU(u, v);
  s.GetUCount();
  s.GetVCount();
  MbCube box;
  s.AddYourGabaritTo(box);
  s.StepU(u, v, 0.01);
  s.StepV(u, v, 0.01);
  SArray<double> us, vs;
  s.GetTesselation(0.1, 1, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
  std::unique_ptr<MbSplineSurface> n(s.Nurbs(false));
  std::unique_ptr<MbSurface> off(s.Offset(0.1, false));
  writer w;
  w.writeObjectPointer(&s);
  EXPECT_TRUE(w.Good());
}

// The three fixtures, each new.
std::vector<MbSurface*> Fixtures(MbSpine& spine) {
  // All three surfaces stand on the one spine passed in, so the caller keeps its own count on it,
  // and each surface still has to be wrapped by whoever takes the list.
  return {swept::PipeAlong(spine, 1.0), swept::ArcAlong(spine), swept::CutPipeAlong(spine, 1.0)};
}

TEST(EvolutionRecord, RoundTripRecomputesTheLimitsAndEvaluatesIdentically) {
  // This count keeps the spine alive while the surfaces of the loop are made and released one
  // after another.
  SpineHold spine(swept::HelixSpine());
  for (MbSurface* made : Fixtures(*spine)) {
    Held<MbSurface> s(made);
    SCOPED_TRACE(s->IsA());
    std::unique_ptr<MbSurface> back(testkit::RoundTrip(*s));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->IsA(), s->IsA());
    EXPECT_TRUE(back->IsSame(*s));
    EXPECT_EQ(back->GetUMin(), s->GetUMin());
    EXPECT_EQ(back->GetVMax(), s->GetVMax());
    EXPECT_EQ(back->IsUClosed(), s->IsUClosed());
    for (double fu : {0.0, 0.4})
      for (double fv : {0.0, 0.5, 1.0}) {
        const double u = s->GetUMin() + fu * (s->GetUMax() - s->GetUMin());
        const double v = s->GetVMin() + fv * (s->GetVMax() - s->GetVMin());
        // Zero tolerance: the limits are worked out anew on reading, but the points have to match
        // bit for bit.
        testkit::ExpectPoint(At(*back, u, v), At(*s, u, v), 0.0);
      }
    if (auto* e = dynamic_cast<MbExactionSurface*>(back.get())) {
      const auto& o = static_cast<const MbExactionSurface&>(*s);
      testkit::ExpectVector(e->GetTangent1(), o.GetTangent1(), 0.0); // stored as held
      EXPECT_EQ(e->UseCorrection1(), o.UseCorrection1());
    }
    testkit::ExpectStreamRoundTrip(*s);
  }
}

// Writes the surface part and the form curve of a swept record by the real writers, then the
// given spine pointer and the rest.
template <class Rest>
std::vector<uint8_t> Record(const char* name, const MbCurve3D& form, const TapeBase* spine, Rest rest) {
  // The order written here is the layout the reader expects: the empty box, the form curve, the
  // spine. The callable then adds what differs by class, starting with the shift and the flag.
  writer w;
  w.BeginRecord(name);
  for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
  w.writeObjectPointer(&form);
  w.writeObjectPointer(spine);
  rest(w);
  w.EndRecord();
  return w.Bytes();
}

// A document whose two surfaces held one spine: written once, read back as one spine of count 2.
TEST(EvolutionRecord, TwoSurfacesReadFromOneStreamShareTheirSpine) {
  SpineHold spine(swept::HelixSpine());
  Held<MbCircle3D> form(new MbCircle3D(swept::StartPlacement(*spine), 1.0));
  spine->SetFlag(1);
  writer w;
  for (const char* name : {"MbEvolutionSurface", "MbExactionSurface"}) {
    w.BeginRecord(name);
    for (double c : {1e300, 1e300, 1e300, -1e300, -1e300, -1e300}) w << c;
    form->SetFlag(1);
    w.writeObjectPointer(form.obj);
    w.writeObjectPointer(spine.obj);
    w << MbVector3D(0, 0, 0) << true;
    // The fourth letter tells the names apart: v for the evolution surface, x for the exaction
    // surface. Only the latter goes on with two cut normals and two angles, and its first angle of
    // 0.5 is what turns on the correction checked below.
    if (name[3] == 'x') w << swept::StartCut(*spine) << MbVector3D(0, 0, 1) << 0.5 << 0.0;
    w.EndRecord();
  }
  reader r(w.Bytes().data(), w.Bytes().size());
  // The declarators are initialised from left to right, so a takes the first record and b the
  // second; swapping them would make both casts fail.
  std::unique_ptr<TapeBase> a(r.readObjectPointer()), b(r.readObjectPointer());
  EXPECT_TRUE(r.Good()) << r.ErrorWord();
  auto* ea = dynamic_cast<MbEvolutionSurface*>(a.get());
  auto* eb = dynamic_cast<MbExactionSurface*>(b.get());
  ASSERT_NE(ea, nullptr);
  ASSERT_NE(eb, nullptr);
  EXPECT_EQ(&ea->GetSpine(), &eb->GetSpine());
  // One count for each surface and none left behind by the reader; an extra count would keep the
  // spine from ever being released.
  EXPECT_EQ(ea->GetSpine().useCount, 2);
  EXPECT_TRUE(eb->UseCorrection0());
  // Written back, the shared spine is stored once again.
  std::vector<MbSurface*> back = testkit::RoundTripAll<MbSurface>({ea, eb});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(&static_cast<MbEvolutionSurface*>(back[0])->GetSpine(),
            &static_cast<MbExactionSurface*>(back[1])->GetSpine());
  // Deletes the evolution surface, so ea must not be used from here on. The spine lives on with
  // the single count of the exaction surface.
  a.reset();
  EXPECT_EQ(eb->GetSpine().useCount, 1);
  for (MbSurface* s : back) delete s;
}

TEST(EvolutionRecord, AMissingOrForeignSpineHoldsTheStandInAndSetsTheErrorBit) {
  // A curve in the place of the spine: it reads well as an object but has the wrong class, and
  // must be treated like a null pointer.
  Held<MbLineSegment3D> segment(new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0)));
  Held<MbLineSegment3D> form(new MbLineSegment3D(MbCartPoint3D(0, 1, 0), MbCartPoint3D(1, 1, 0)));
  for (const char* name : {"MbEvolutionSurface", "MbExactionSurface"})
    for (const TapeBase* spine :
         {static_cast<const TapeBase*>(nullptr), static_cast<const TapeBase*>(segment.obj)}) {
      SCOPED_TRACE(name);
      const std::vector<uint8_t> bytes = Record(name, *form, spine, [&](writer& w) {
        w << MbVector3D(0, 0, 0) << true;
        if (name[2] == 'E' && name[3] == 'x') w << MbVector3D(0, 0, 1) << MbVector3D(0, 0, 1) << 0.5 << 0.5;
      });
      reader r(bytes.data(), bytes.size());
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* s = dynamic_cast<MbSurface*>(got.get());
      ASSERT_NE(s, nullptr);
      EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u) << r.ErrorWord();
      if (auto* e = dynamic_cast<MbEvolutionSurface*>(s)) {
        EXPECT_FALSE(e->SpineRead());
        EXPECT_EQ(e->GetSpine().useCount, 1);
      } else {
        EXPECT_FALSE(static_cast<MbExactionSurface*>(s)->SpineRead());
      }
      EXPECT_EQ(s->Nurbs(false), nullptr);
      // Written and read again, the surface over the stand-in is the same one.
      std::unique_ptr<MbSurface> again(testkit::RoundTrip(*s));
      ASSERT_NE(again, nullptr);
      EXPECT_TRUE(again->IsSame(*s));
      EXPECT_EQ(again->GetUMax(), s->GetUMax());
      EXPECT_EQ(again->GetVMax(), s->GetVMax());
      EXPECT_EQ(s->GetUMax(), 1.0); // the form curve's range, also beside a stand-in spine
      testkit::ExpectPoint(At(*again, 0.5, 0.5), At(*s, 0.5, 0.5), 0.0);
      UseCarried(*s);
    }
}

TEST(EvolutionRecord, ValuesThatAreNoNumberAreDamageReadAsZero) {
  SpineHold spine(swept::HelixSpine());
  Held<MbCircle3D> form(new MbCircle3D(swept::StartPlacement(*spine), 1.0));
  // Evolution: the shift; exaction: the shift, both normals and both angles (coordinate 0 of the
  // vectors).
  for (int field = 0; field < 6; ++field)
    for (double bad : {std::nan(""), HUGE_VAL}) {
      // Field 0 tests the shift through the evolution surface; the others go through the exaction
      // surface. Field 1 is never written, which makes it the undamaged control that must leave
      // the error bit clear.
      const bool exaction = field > 0;
      double x[6] = {0.5, 0.0, 0.0, 0.0, 0.5, 0.5};
      x[field] = bad;
      const std::vector<uint8_t> bytes =
          Record(exaction ? "MbExactionSurface" : "MbEvolutionSurface", *form, spine.obj, [&](writer& w) {
            w << MbVector3D(field == 0 ? x[0] : 0.5, 0, 0) << true;
            // The bad value sits in the first coordinate of a normal whose z is 1, so a normal
            // read with zero in its place still has a direction.
            if (exaction) w << MbVector3D(x[2], 0, 1) << MbVector3D(x[3], 0, 1) << x[4] << x[5];
          });
      reader r(bytes.data(), bytes.size());
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* s = dynamic_cast<MbSurface*>(got.get());
      ASSERT_NE(s, nullptr);
      const bool damaged = field != 1; // field 1 is not written
      EXPECT_EQ((r.ErrorWord() & tapeBadObject) != 0, damaged) << field;
      if (auto* e = dynamic_cast<MbExactionSurface*>(s)) {
        if (field == 2) {
          EXPECT_EQ(e->GetTangent0().x, 0.0);
        }
        if (field == 4) {
          EXPECT_EQ(e->GetAngle0(), 0.0);
          // An angle of zero means no correction at that end, so the damaged angle switches it
          // off.
          EXPECT_FALSE(e->UseCorrection0());
        }
      } else {
        EXPECT_EQ(static_cast<MbEvolutionSurface*>(s)->GetShift().x, 0.0);
      }
      UseCarried(*s);
    }
}

TEST(EvolutionRecord, EveryCutOfARecordReadsWithoutAFault) {
  SpineHold spine(swept::HelixSpine());
  for (MbSurface* made : Fixtures(*spine)) {
    Held<MbSurface> s(made);
    writer w;
    w.writeObjectPointer(s.obj);
    // Steps by one through the first 64 lengths and near the end, where fewer than 200 bytes are
    // missing, and by 37 in between. For 1000 bytes that is 0 to 63, then 64, 101 and so on up to
    // 804, then each length to 999.
    for (size_t n = 0; n < w.Bytes().size(); n += (n < 64 || n + 200 > w.Bytes().size()) ? 1 : 37) {
      reader r(w.Bytes().data(), n);
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      if (auto* o = dynamic_cast<MbSurface*>(got.get())) UseCarried(*o);
    }
  }
}

} // namespace

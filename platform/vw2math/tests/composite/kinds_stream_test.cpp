// Stream records of the analytic and composite kinds: round trips, shared bases, damage.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "testkit/expect.h"

using namespace testkit;

namespace {
// A persistent object that is not a curve, for slots of damaged streams; counts its live objects.
class StrayObject : public TapeBase {
public:
  StrayObject() { ++live; }
  explicit StrayObject(TapeInit) { ++live; }
  ~StrayObject() override { --live; }
  static void Read(reader& in, StrayObject* obj) { in >> obj->value; }
  static void Write(writer& out, const StrayObject* obj) { out << obj->value; }
  int32_t value = 0;
  static int live;
};
int StrayObject::live = 0;
} // namespace

TAPE_REGISTER(StrayObject);

TEST(KindsStream, EveryKindReadsBackTheSame) {
  MbPlacement left(MbCartPoint(1, 2), MbVector(0.6, 0.8), MbVector(0.8, -0.6));
  MbContour contour;
  contour.AddSegment(new MbLineSegment(MbCartPoint(0, 0), MbCartPoint(1, 0)));
  contour.AddSegment(new MbArc(MbCartPoint(1, 1), 1.0, -M_PI / 2, 0.0, 1));
  contour.Calculate();
  std::vector<std::unique_ptr<MbCurve2D>> curves;
  curves.emplace_back(new MbLine(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  curves.emplace_back(new MbLineSegment(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  curves.emplace_back(new MbLineSeg(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  curves.emplace_back(new MbCircle(left, 2.5));
  curves.emplace_back(new MbEllipse(3, 1, left));
  curves.emplace_back(new MbArc(MbCartPoint(0, 0), 2.0, 5.5, 0.5, 1));
  curves.emplace_back(new MbEllipseArc(MbEllipse(3, 1, left), 2.0, 1.0, -1));
  curves.emplace_back(new MbCosinusoid(left, 1.5, 0.3, 2.0, -1.0, 4.0));
  curves.emplace_back(new MbTrimmedCurve(*new MbEllipse(2, 1, left), 0.5, 2.0, -1));
  curves.emplace_back(new MbLenTrimmedCurve(*new MbCircle(left, 1), 0.5, 2.0, 1));
  curves.emplace_back(new MbReparamCurve(*new MbCircle(left, 1), 3.0, 5.0));
  curves.emplace_back(new MbOffsetCurve(*new MbCircle(left, 3), 0.5, true));
  curves.emplace_back(
      new MbOffsetExtendedCurve(*new MbLineSegment(MbCartPoint(), MbCartPoint(2, 1)), 0.5, -1, 2, true));
  curves.emplace_back(new MbPointCurve(MbCartPoint(4, 5), 1.0, 3.0, true));
  curves.emplace_back(contour.Duplicate());
  for (const auto& c : curves) {
    SCOPED_TRACE(c->IsA());
    ExpectStreamRoundTrip(*c);
  }
  // Kinds 17 to 20 share a code family but keep their own classes.
  std::vector<MbCurve2D*> back = RoundTripAll<MbCurve2D>({curves[2].get(), curves[9].get()});
  EXPECT_NE(dynamic_cast<MbLineSeg*>(back[0]), nullptr);
  EXPECT_NE(dynamic_cast<MbLenTrimmedCurve*>(back[1]), nullptr);
  for (MbCurve2D* c : back) delete c;
}

TEST(KindsStream, SharedBasesStayShared) {
  MbCircle* circle = new MbCircle(MbCartPoint(0, 0), 2);
  MbContour contour;
  contour.AddSegment(new MbTrimmedCurve(*circle, 0.0, 1.0, 1));
  contour.AddSegment(new MbTrimmedCurve(*circle, 1.0, 2.0, 1));
  contour.AddSegment(new MbReparamCurve(*circle, 0.0, 1.0));
  contour.Calculate();
  MbContour* c = RoundTrip(contour);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetSegmentsCount(), 3u);
  const MbCurve2D* b0 = &c->GetSegment(0)->GetBasisCurve();
  EXPECT_EQ(b0, &c->GetSegment(1)->GetBasisCurve());
  EXPECT_EQ(b0, &c->GetSegment(2)->GetBasisCurve());
  EXPECT_EQ(b0->GetUseCount(), 3);
  EXPECT_TRUE(c->IsSame(contour));
  ExpectPoint(At(*c, 1.5), At(contour, 1.5), 1e-15);
  delete c;
}

TEST(KindsStream, DamagedRecordsNeverCrash) {
  MbContour contour;
  contour.AddSegment(new MbArc(MbCartPoint(1, 1), 2.0, 0.5, 2.0, 1));
  contour.AddSegment(new MbReparamCurve(*new MbEllipse(2, 1, MbCartPoint(), 0), 0, 1));
  contour.AddSegment(new MbOffsetCurve(*new MbLineSegment(MbCartPoint(), MbCartPoint(1, 1)), 0.2, true));
  writer w;
  w.writeObjectPointer(&contour);
  const std::vector<uint8_t>& bytes = w.Bytes();
  // Every truncation reads something valid or nothing, and reports it.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    reader r(bytes.data(), n);
    MbCurve2D* c = dynamic_cast<MbCurve2D*>(r.readObjectPointer());
    if (c != nullptr) {
      MbCartPoint p;
      c->_PointOn(0.5 * (c->GetTMin() + c->GetTMax()), p);
      MbRect box;
      c->AddYourGabaritTo(box);
      delete c;
    }
    EXPECT_FALSE(r.Good()) << n;
  }
}

TEST(KindsStream, MissingBasisLeavesAStandIn) {
  // An arc record without its circle: the arc keeps a degenerate stand-in circle and reports.
  writer w;
  w.BeginRecord("MbArc");
  w.writeObjectPointer(nullptr);
  w << 0.0 << 1.0 << int32_t(1);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  MbArc* arc = dynamic_cast<MbArc*>(r.readObjectPointer());
  ASSERT_NE(arc, nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_EQ(arc->GetBasisCurve().IsA(), mt_Circle);
  MbCartPoint p;
  arc->_PointOn(0.5, p);
  MbRect box;
  arc->AddYourGabaritTo(box);
  delete arc;
}

TEST(KindsStream, ContourCountBeyondTheDataIsRefused) {
  writer w;
  w.BeginRecord("MbContour");
  w << int32_t(1000000);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  MbContour* c = dynamic_cast<MbContour*>(r.readObjectPointer());
  ASSERT_NE(c, nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadCount, 0u);
  EXPECT_EQ(c->GetSegmentsCount(), 0u);
  delete c;
}

TEST(KindsStream, ObjectOfAnotherClassInABasisSlotIsRefusedWithoutALeak) {
  // Hand-made records whose basis (or segment) slot holds what the kind cannot take: an object
  // that is no curve, or a curve an arc refuses. The refused object is followed by a top-level
  // reference to it, read only when `takeAgain`: then the caller keeps it and it must outlive
  // the reader; otherwise the reader must free it (LeakSanitizer watches the line segment).
  StrayObject stray;
  stray.value = 7;
  stray.SetFlag(1); // shared: the second reference is a back reference
  MbLineSegment segment(MbCartPoint(0, 0), MbCartPoint(1, 1));
  segment.SetFlag(1);
  struct Case {
    const char* kind;
    const TapeBase* wrong;
    void (*before)(writer&); // fields ahead of the slot
    void (*after)(writer&);  // fields behind it
  };
  const Case cases[] = {
      {"MbTrimmedCurve", &stray, [](writer&) {}, [](writer& w) { w << 0.0 << 1.0 << int32_t(1); }},
      {"MbArc", &segment, [](writer&) {}, [](writer& w) { w << 0.0 << 1.0 << int32_t(1); }},
      {"MbArc", &stray, [](writer&) {}, [](writer& w) { w << 0.0 << 1.0 << int32_t(1); }},
      {"MbReparamCurve", &stray, [](writer&) {}, [](writer& w) { w << 0.0 << 1.0; }},
      {"MbOffsetCurve", &stray, [](writer&) {}, [](writer& w) { w << 0.5; }},
      {"MbContour", &stray, [](writer& w) { w << int32_t(1); },
       [](writer& w) { w << 0.0 << -1.0 << false << 0.0 << 0.0 << 0.0 << 0.0; }},
  };
  for (const Case& c : cases) {
    for (bool takeAgain : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (takeAgain ? " taken again" : " alone"));
      writer w;
      w.BeginRecord(c.kind);
      c.before(w);
      w.writeObjectPointer(c.wrong);
      c.after(w);
      w.EndRecord();
      w.writeObjectPointer(c.wrong);
      ASSERT_TRUE(w.Good());
      const int strays = StrayObject::live;
      std::unique_ptr<TapeBase> kept;
      {
        reader r(w.Bytes().data(), w.Bytes().size());
        std::unique_ptr<TapeBase> got(r.readObjectPointer());
        MbCurve2D* curve = dynamic_cast<MbCurve2D*>(got.get());
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(TapeClass::FindOf(curve)->Name(), c.kind);
        EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
        EXPECT_NE(&curve->GetBasisCurve(), c.wrong);
        MbCartPoint p;
        curve->_PointOn(0.5 * (curve->GetTMin() + curve->GetTMax()), p);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        if (takeAgain) {
          kept.reset(r.readObjectPointer());
          ASSERT_NE(kept, nullptr);
          EXPECT_EQ(kept.get(), r.RegisteredObject(1));
        }
      }
      if (takeAgain) {
        // The caller's object survived the reader, whole.
        if (StrayObject* back = dynamic_cast<StrayObject*>(kept.get())) {
          EXPECT_EQ(back->value, 7);
        } else {
          EXPECT_TRUE(dynamic_cast<MbLineSegment*>(kept.get())->IsSame(segment));
        }
        EXPECT_EQ(StrayObject::live, strays + (c.wrong == &stray ? 1 : 0));
        kept.reset();
      }
      EXPECT_EQ(StrayObject::live, strays);
    }
  }
}

// Trims a piece is never built with are damage: beyond the magnitude a stored curve may have (a
// line trimmed to [0, 2e300]), or so large that the doubles next to them lie farther apart than the
// basis's range (an arc over its circle at 1e300). Trims the basis still resolves read as written.
TEST(KindsStream, TrimsBeyondWhatTheBasisResolvesAreDamage) {
  struct Case {
    bool line; // over a line, else over a unit circle
    double t1, t2;
    bool damaged;
  } cases[] = {
      {true, 0.0, 2e300, true},  {true, -1e101, 0.0, true},       {true, 0.0, 1e15, false},
      {false, 0.0, 1e300, true}, {false, 1e17, 1e17 + 1.0, true}, {false, 1e15, 1e15 + 1.0, false},
      {false, 0.5, 2.0, false},
  };
  for (const Case& c : cases) {
    writer w;
    w.BeginRecord("MbTrimmedCurve");
    MbCurve2D* basis = c.line ? static_cast<MbCurve2D*>(new MbLine(MbCartPoint(0, 0), MbCartPoint(1, 0)))
                              : static_cast<MbCurve2D*>(new MbCircle(MbPlacement(), 1.0));
    basis->SetFlag(1);
    w.writeObjectPointer(basis);
    w << c.t1 << c.t2 << int32_t(1);
    w.EndRecord();
    delete basis;
    reader r(w.Bytes().data(), w.Bytes().size());
    MbTrimmedCurve* piece = dynamic_cast<MbTrimmedCurve*>(r.readObjectPointer());
    ASSERT_NE(piece, nullptr) << c.t2;
    EXPECT_EQ((r.ErrorWord() & tapeBadObject) != 0, c.damaged) << c.t1 << " " << c.t2;
    if (c.damaged) {
      // The degenerate piece at the basis's parameter 0, which writes and reads back cleanly.
      EXPECT_EQ(piece->GetTMin(), piece->GetTMax()) << c.t2;
      writer again;
      piece->SetFlag(1);
      again.writeObjectPointer(piece);
      reader back(again.Bytes().data(), again.Bytes().size());
      TapeBase* copy = back.readObjectPointer();
      EXPECT_TRUE(back.Good()) << c.t2;
      delete copy;
    }
    delete piece;
  }
}

// Over an open basis other than a line a piece lies in the basis's range (InitParam clamps it
// there): trims beyond it are damage and are clamped as InitParam does it, so that the piece read
// writes and reads back as it stands. Over an empty basis (a refused NURBS) that is the degenerate
// piece: a piece running beyond it would stand still over its whole range, walked at every cap.
TEST(KindsStream, TrimsBeyondAnOpenBasisAreClampedIntoIt) {
  struct Case {
    double t1, t2;
    double r1, r2; // the trims read
    bool damaged;
  } cases[] = {
      {0.25, 0.75, 0.25, 0.75, false}, {0.0, 1.0, 0.0, 1.0, false}, {0.25, 3.0, 0.25, 1.0, true},
      {-2.0, -1.0, 0.0, 0.0, true},    {-1.0, 2.0, 0.0, 1.0, true},
  };
  for (const Case& c : cases) {
    writer w;
    w.BeginRecord("MbTrimmedCurve");
    MbLineSegment basis(MbCartPoint(0, 0), MbCartPoint(4, 0));
    ASSERT_EQ(basis.GetTMin(), 0.0);
    ASSERT_EQ(basis.GetTMax(), 1.0);
    basis.SetFlag(1);
    w.writeObjectPointer(&basis);
    w << c.t1 << c.t2 << int32_t(1);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    std::unique_ptr<TapeBase> got(r.readObjectPointer());
    MbTrimmedCurve* piece = dynamic_cast<MbTrimmedCurve*>(got.get());
    ASSERT_NE(piece, nullptr) << c.t1 << " " << c.t2;
    EXPECT_EQ((r.ErrorWord() & tapeBadObject) != 0, c.damaged) << c.t1 << " " << c.t2;
    EXPECT_EQ(piece->GetTrim1(), c.r1) << c.t1 << " " << c.t2;
    EXPECT_EQ(piece->GetTrim2(), c.r2) << c.t1 << " " << c.t2;
    writer again;
    piece->SetFlag(1);
    again.writeObjectPointer(piece);
    reader back(again.Bytes().data(), again.Bytes().size());
    std::unique_ptr<TapeBase> copy(back.readObjectPointer());
    EXPECT_TRUE(back.Good()) << c.t1 << " " << c.t2;
    auto* same = dynamic_cast<MbTrimmedCurve*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetTrim1(), c.r1);
    EXPECT_EQ(same->GetTrim2(), c.r2);
  }
}

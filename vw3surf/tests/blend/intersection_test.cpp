// The guided intersection curve: window nodes and interpolated points against closed-form
// distances at seeded parameters, derivatives against central differences of the closed form,
// the closed curve across its seam, the node spacing and the window's recycling, Init from point
// lists, the record's round trip and damaged records, and the guards of an object that is not
// ready.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/blend/intersection.h"
#include "vw3surf/tests/blend/guided_fixture.h"

namespace {

using guided_test::Case;
using guided_test::Held;
using guided_test::MakeParts;
using guided_test::Parts;

// Exact nodes: the mid-point of two surface points one correction below constParamEpsilon behind.
const double kNearSurface = 5.0 * Math3D::constParamEpsilon;

MbIntersection* MakeCurve(const Case& c, MbSurface& s1, MbSurface& s2, int n = 128) {
  const Parts p = MakeParts(c, n);
  return new MbIntersection(*p.guide, s1, s2, *p.curve1, *p.curve2);
}

std::vector<Case> OpenAndClosedCases() {
  std::vector<Case> all = guided_test::Cases();
  all.push_back(guided_test::Piece(guided_test::Cylinders(), 0.2, 2.0));
  return all;
}

void ExpectNodesOnSurfaces(const Case& c, const MbIntersection& curve) {
  for (unsigned i = 0; i < curve.WindowCount(); ++i) {
    const PsHeptaVector& node = curve.WindowNode(i);
    EXPECT_LE(c.dist1(node.point), kNearSurface) << node.parameter;
    EXPECT_LE(c.dist2(node.point), kNearSurface) << node.parameter;
    if (i > 0) {
      EXPECT_GT(node.parameter, curve.WindowNode(i - 1).parameter);
    }
  }
}

// Two planes crossing along the Y axis with a segment guide on [0, 1] and exact UV segments.
struct LinePair {
  Held<MbSurface> s1{new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0))};
  Held<MbSurface> s2{new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1))};
  MbCurve3D* guide = new MbLineSegment3D(MbCartPoint3D(0, -1, 0), MbCartPoint3D(0, 1, 0));
  MbCurve2D* c1 = new MbLineSegment(MbCartPoint(0, -1), MbCartPoint(0, 1));
  MbCurve2D* c2 = new MbLineSegment(MbCartPoint(-1, 0), MbCartPoint(1, 0));
  Held<MbIntersection> curve{new MbIntersection(*guide, *s1, *s2, *c1, *c2)};
};

// The bytes of one object written alone.
struct RoundTrip {
  explicit RoundTrip(const MbIntersection& obj) {
    writer w;
    w.writeObjectPointer(&obj);
    bytes = w.Bytes();
  }
  std::vector<uint8_t> bytes;
};

// The next object of the reader as an MbIntersection (null, given back, for anything else).
MbIntersection* ReadBack(reader& r) {
  TapeBase* got = r.readObjectPointer();
  auto* obj = dynamic_cast<MbIntersection*>(got);
  if (obj == nullptr) {
    r.Discard(got);
    return nullptr;
  }
  return obj; // use count 0: the caller's Held takes it
}

} // namespace

TEST(MbIntersection, NodesLieOnBothSurfacesAndPointsBetweenThemWithinTheChordSag) {
  std::mt19937 rng(111);
  for (const Case& c : OpenAndClosedCases()) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    Held<MbIntersection> curve(MakeCurve(c, *s1, *s2));
    EXPECT_EQ(curve->IsA(), 40);
    EXPECT_EQ(curve->IsClosed(), c.closed);
    std::uniform_real_distribution<double> pick(c.t0, c.t1);
    for (int i = 0; i < 1000; ++i) {
      // Random jumps refill the window; every other parameter walks a little from the last.
      double t = pick(rng);
      MbCartPoint3D p;
      curve->PointOn(t, p);
      double s = t + 0.7 * curve->GetNodeStep();
      curve->PointOn(s, p);
      ExpectNodesOnSurfaces(c, *curve);
      // Linear interpolation between exact nodes: within h^2 / 8 |P''| of the curve.
      const double h = curve->GetNodeStep();
      const double sag = 0.125 * h * h * guided_test::Der2(c, s).Length() * 1.5 + kNearSurface;
      EXPECT_LE(c.dist1(p), sag) << s;
      EXPECT_LE(c.dist2(p), sag) << s;
    }
  }
}

TEST(MbIntersection, DerivativesMatchCentralDifferencesOfTheClosedForm) {
  std::mt19937 rng(112);
  for (const Case& c : OpenAndClosedCases()) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    // Dense UV curves: their own error, which moves the exact points along the curve, stays below
    // what the differences resolve.
    Held<MbIntersection> curve(MakeCurve(c, *s1, *s2, 2048));
    std::uniform_real_distribution<double> pick(c.t0, c.t1);
    for (int i = 0; i < 40; ++i) {
      // The ends too, where the differences are extrapolated.
      double t = i == 0 ? c.t0 : i == 1 ? c.t1 : pick(rng);
      const double t0 = t;
      MbVector3D d1, d2;
      // From an empty window the differences run over exact nodes (a window filled before
      // interpolates them, within the chord sag).
      curve->Move(MbVector3D());
      curve->FirstDer(t, d1);
      t = t0;
      curve->Move(MbVector3D());
      curve->SecondDer(t, d2);
      const MbVector3D e1 = guided_test::Der1(c, t0), e2 = guided_test::Der2(c, t0);
      EXPECT_LE((d1 - e1).Length(), 1e-5 * e1.Length()) << t0;
      EXPECT_LE((d2 - e2).Length(), 1e-3 * (e2.Length() + e1.Length())) << t0;
      // The first derivative lies along the interpolated tangent.
      MbVector3D tangent;
      curve->Cal(t0, nullptr, nullptr, nullptr, &tangent);
      EXPECT_LE((d1 | tangent).Length(), 1e-12 * d1.Length()) << t0;
      MbVector3D d3;
      t = t0;
      curve->ThirdDer(t, d3);
      EXPECT_TRUE(std::isfinite(d3.x) && std::isfinite(d3.y) && std::isfinite(d3.z));
    }
  }
}

TEST(MbIntersection, FirstDerAtTheStartIsExtrapolatedAlongTheTangent) {
  const Case c = guided_test::Piece(guided_test::PlaneCylinder(), 0.3, 2.5);
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  Held<MbIntersection> curve(MakeCurve(c, *s1, *s2, 2048));
  double t = c.t0;
  MbVector3D d;
  curve->FirstDer(t, d);
  const double h = curve->GetNodeStep();
  MbVector3D tangent;
  curve->Cal(c.t0, nullptr, nullptr, nullptr, &tangent);
  EXPECT_LE((d | tangent).Length(), 1e-12 * d.Length());
  // The window walked to tmin + 2h and beyond in steps of h.
  bool reached = false;
  for (unsigned i = 0; i < curve->WindowCount(); ++i)
    reached = reached || std::fabs(curve->WindowNode(i).parameter - (c.t0 + 2 * h)) < 1e-12;
  EXPECT_TRUE(reached);
  const MbVector3D e = guided_test::Der1(c, c.t0);
  EXPECT_LE((d - e).Length(), 1e-5 * e.Length());
}

TEST(MbIntersection, ClosedCurveRunsOnAcrossItsSeam) {
  for (const Case& c : guided_test::Cases()) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    Held<MbIntersection> curve(MakeCurve(c, *s1, *s2, 2048));
    const double period = curve->GetTMax() - curve->GetTMin();
    for (double d : {1e-3, 0.01, 0.2}) {
      MbCartPoint3D a, b;
      double ta = curve->GetTMax() + d, tb = curve->GetTMin() + d;
      curve->PointOn(ta, a);
      EXPECT_NEAR(ta, tb, 1e-12);
      curve->PointOn(tb, b);
      testkit::ExpectPoint(a, b, 1e-12);
      double tc = curve->GetTMin() - d, td = curve->GetTMax() - d;
      curve->PointOn(tc, a);
      EXPECT_NEAR(tc, td, 1e-12 * period);
      // Both sides of the seam meet the closed form.
      MbVector3D before, after;
      double t1 = curve->GetTMax() - d, t2 = curve->GetTMin() + d;
      curve->Move(MbVector3D());
      curve->FirstDer(t1, before);
      curve->Move(MbVector3D());
      curve->FirstDer(t2, after);
      const MbVector3D e1 = guided_test::Der1(c, c.t1 - d), e2 = guided_test::Der1(c, c.t0 + d);
      EXPECT_LE((before - e1).Length(), 1e-5 * e1.Length());
      EXPECT_LE((after - e2).Length(), 1e-5 * e2.Length());
    }
  }
}

TEST(MbIntersection, NodeSpacing) {
  // A segment guide on [0, 1]: its step is large, so h is the cap 0.0005.
  LinePair pair;
  EXPECT_EQ(pair.curve->CalDelta(0.5), 0.0005);
  EXPECT_EQ(pair.curve->CalDelta(0.0), 0.0005);
  // A spline guide follows its span rule, never above the cap.
  const Case c = guided_test::PlaneCylinder();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  for (int n : {8, 64, 1024}) {
    Held<MbIntersection> curve(MakeCurve(c, *s1, *s2, n));
    const double span = 2 * M_PI / n;
    for (double t : {0.01, 1.0, 3.0}) {
      const int i = static_cast<int>(t / span);
      const double chord = c.point(span * (i + 1)).DistanceToPoint(c.point(span * i));
      const double cap = 0.0005;
      const double rule =
          0.001 * span < cap * chord ? std::max(0.001 * span / chord, Math3D::constParamEpsilon) : cap;
      EXPECT_NEAR(curve->CalDelta(t), std::min(cap, rule), 1e-12) << n << " " << t;
    }
  }
}

TEST(MbIntersection, TheWindowGrowsToSevenNodesAndRecyclesFromTheFarEnd) {
  LinePair pair;
  MbIntersection& curve = *pair.curve;
  const double h = 0.0005;
  MbCartPoint3D p;
  std::vector<const PsHeptaVector*> nodes;
  for (int k = 0; k < 7; ++k) {
    double t = 0.3 + k * h;
    curve.PointOn(t, p);
    ASSERT_EQ(curve.WindowCount(), static_cast<unsigned>(k + 1));
    nodes.push_back(&curve.WindowNode(static_cast<unsigned>(k)));
    EXPECT_TRUE(curve.InPool(nodes.back()));
    testkit::ExpectPoint(p, 0, -1 + 2 * t, 0, 1e-12);
  }
  // The eighth node takes the place of the one of smallest parameter.
  double t = 0.3 + 7 * h;
  curve.PointOn(t, p);
  ASSERT_EQ(curve.WindowCount(), 7u);
  EXPECT_EQ(&curve.WindowNode(6), nodes[0]);
  EXPECT_NEAR(curve.WindowNode(0).parameter, 0.3 + h, 1e-15);
  EXPECT_NEAR(curve.WindowNode(6).parameter, 0.3 + 7 * h, 1e-15);
  // Going back below the window recycles the node of largest parameter.
  const PsHeptaVector* largest = &curve.WindowNode(6);
  t = 0.3 + 0.5 * h;
  curve.PointOn(t, p);
  EXPECT_EQ(&curve.WindowNode(0), largest);
  EXPECT_NEAR(curve.WindowNode(0).parameter, 0.3, 1e-15);
  EXPECT_NEAR(curve.WindowNode(6).parameter, 0.3 + 6 * h, 1e-15);
  // A jump beyond the window refills it from one node.
  t = 0.9;
  curve.PointOn(t, p);
  EXPECT_EQ(curve.WindowCount(), 1u);
}

TEST(MbIntersection, PointsAtNodesAreExactAndHalfWayTheMidPoint) {
  const Case c = guided_test::PlaneCylinder();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  Held<MbIntersection> curve(MakeCurve(c, *s1, *s2));
  MbCartPoint3D p;
  double t = 1.0;
  curve->PointOn(t, p);
  const double h = curve->GetNodeStep();
  t = 1.0 + h;
  curve->PointOn(t, p);
  ASSERT_EQ(curve->WindowCount(), 2u);
  const PsHeptaVector a = curve->WindowNode(0), b = curve->WindowNode(1);
  PsHeptaVector exact;
  curve->Cal(1.0 + h, exact);
  testkit::ExpectPoint(p, exact.point, 0.0);
  t = 1.0 + 0.5 * Math3D::lengthEpsilon;
  curve->PointOn(t, p);
  testkit::ExpectPoint(p, a.point, 0.0);
  t = 1.0 + 0.5 * h;
  curve->PointOn(t, p);
  testkit::ExpectPoint(p, (a.point + b.point) * 0.5, 1e-14);
  MbCartPoint uv1, uv2;
  curve->ParmOnePointOn(t, uv1);
  curve->ParmTwoPointOn(t, uv2);
  EXPECT_NEAR(uv1.x, 0.5 * (a.firstU + b.firstU), 1e-14);
  EXPECT_NEAR(uv2.y, 0.5 * (a.secondV + b.secondV), 1e-14);
  // The contents depend on the history, the values do not.
  Held<MbIntersection> fresh(MakeCurve(c, *s1, *s2));
  double u = 1.0 + h;
  MbCartPoint3D q;
  fresh->PointOn(u, q);
  testkit::ExpectPoint(q, exact.point, 0.0);
}

TEST(MbIntersection, CopyKeepsItsPartsAndAWindowOverItsOwnPool) {
  const Case c = guided_test::SpherePlane();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  Held<MbIntersection> curve(MakeCurve(c, *s1, *s2));
  MbCartPoint3D p;
  for (int k = 0; k < 4; ++k) {
    double t = 2.0 + k * 0.0001;
    curve->PointOn(t, p);
  }
  Held<MbCurve3D> copy(curve->Duplicate());
  auto* dup = static_cast<MbIntersection*>(copy.get());
  EXPECT_EQ(dup->GetGuide(), curve->GetGuide());
  EXPECT_EQ(dup->GetSurface1(), curve->GetSurface1());
  EXPECT_EQ(dup->GetCurve2(), curve->GetCurve2());
  EXPECT_EQ(s1->GetUseCount(), 3); // this test, the curve and the copy
  EXPECT_EQ(curve->GetGuide()->GetUseCount(), 2);
  ASSERT_EQ(dup->WindowCount(), curve->WindowCount());
  for (unsigned i = 0; i < dup->WindowCount(); ++i) {
    EXPECT_TRUE(dup->InPool(&dup->WindowNode(i)));
    EXPECT_FALSE(curve->InPool(&dup->WindowNode(i)));
    EXPECT_EQ(dup->WindowNode(i).parameter, curve->WindowNode(i).parameter);
  }
  EXPECT_FALSE(dup->IsSame(*curve));
  EXPECT_FALSE(dup->SetEqual(*curve));
}

TEST(MbIntersection, TransformMoveAndRotateEmptyTheWindow) {
  const Case c = guided_test::Piece(guided_test::SpherePlane(), 0.5, 2.0);
  const MbVector3D shift(1, 2, 3);
  MbMatrix3D m;
  m.Move(shift);
  const std::function<void(MbIntersection&)> ops[] = {
      [&](MbIntersection& x) { x.Transform(m); },
      [&](MbIntersection& x) { x.Move(shift); },
      [&](MbIntersection& x) { x.Rotate(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 0, 1)), 0.5); },
  };
  for (const auto& op : ops) {
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    Held<MbIntersection> curve(MakeCurve(c, *s1, *s2));
    MbCartPoint3D before;
    double t = 1.0;
    curve->PointOn(t, before);
    ASSERT_GT(curve->WindowCount(), 0u);
    // The owners of the carriers move them; the curve itself moves nothing.
    s1->Move(shift);
    s2->Move(shift);
    const_cast<MbCurve3D*>(curve->GetGuide())->Move(shift);
    op(*curve);
    EXPECT_EQ(curve->WindowCount(), 0u);
    MbCartPoint3D after;
    t = 1.0;
    curve->PointOn(t, after);
    testkit::ExpectPoint(after, before + shift, 1e-9);
  }
}

TEST(MbIntersection, AnObjectThatIsNotReadyAnswersTheGuideOrNothing) {
  Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  // Made from two surfaces, before Init: no guide, outputs untouched.
  Held<MbIntersection> inert(new MbIntersection(*s1, *s2));
  EXPECT_FALSE(inert->IsReady());
  const MbCartPoint3D mark(7, 8, 9);
  MbCartPoint3D p = mark;
  MbVector3D d(7, 8, 9);
  MbCartPoint uv(7, 8);
  double t = 0.5;
  inert->PointOn(t, p);
  inert->FirstDer(t, d);
  inert->SecondDer(t, d);
  inert->ThirdDer(t, d);
  inert->ParmOnePointOn(t, uv);
  inert->ParmTwoPointOn(t, uv);
  PsHeptaVector node;
  inert->Cal(t, node);
  testkit::ExpectPoint(p, mark, 0.0);
  testkit::ExpectVector(d, 7, 8, 9, 0.0);
  EXPECT_EQ(uv.x, 7.0);
  EXPECT_EQ(inert->GetTMin(), 0.0);
  EXPECT_EQ(inert->GetTMax(), 0.0);
  EXPECT_EQ(inert->GetCount(), 0);
  EXPECT_EQ(inert->Step(0.0, 0.1), 0.0);
  // Written and read back: the missing parts set bit 8 and the object stays inert.
  RoundTrip bytes(*inert);
  reader r(bytes.bytes.data(), bytes.bytes.size());
  Held<MbIntersection> back(ReadBack(r));
  ASSERT_NE(back.get(), nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_FALSE(back->IsReady());
  back->PointOn(t, p);
  testkit::ExpectPoint(p, mark, 0.0);
}

TEST(MbIntersection, ARecordWithAMissingCurveAnswersTheGuide) {
  LinePair pair;
  // The record of the pair with the second UV curve left out.
  writer w;
  w.BeginRecord("MbIntersection");
  MbCurve3D::Write(w, pair.curve.get());
  w.writeObjectPointer(pair.guide);
  w.writeObjectPointer(pair.s1.get());
  w.writeObjectPointer(pair.s2.get());
  w.writeObjectPointer(pair.c1);
  w.writeObjectPointer(nullptr);
  w.EndRecord();
  reader r(w.Bytes().data(), w.Bytes().size());
  Held<MbIntersection> back(ReadBack(r));
  ASSERT_NE(back.get(), nullptr);
  EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
  EXPECT_FALSE(back->IsReady());
  double t = 0.75;
  MbCartPoint3D p;
  MbVector3D d;
  back->PointOn(t, p);
  testkit::ExpectPoint(p, 0, 0.5, 0, 1e-12);
  back->FirstDer(t, d);
  testkit::ExpectVector(d, 0, 2, 0, 1e-12);
  MbCartPoint uv(7, 8);
  back->ParmTwoPointOn(t, uv);
  EXPECT_EQ(uv.x, 7.0); // no curve to answer
  back->ParmOnePointOn(t, uv);
  EXPECT_NEAR(uv.y, 0.5, 1e-12);
}

TEST(MbIntersection, RecordRoundTripKeepsThePartsAndEvaluatesAlike) {
  for (const Case& c : OpenAndClosedCases()) {
    SCOPED_TRACE(c.name);
    Held<MbSurface> s1(c.make1()), s2(c.make2());
    Held<MbIntersection> curve(MakeCurve(c, *s1, *s2, 32));
    RoundTrip bytes(*curve);
    reader r(bytes.bytes.data(), bytes.bytes.size());
    Held<MbIntersection> back(ReadBack(r));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_TRUE(r.Good()) << r.ErrorWord();
    ASSERT_TRUE(back->IsReady());
    EXPECT_FALSE(back->IsSame(*curve));
    EXPECT_TRUE(back->GetGuide()->IsSame(*curve->GetGuide()));
    EXPECT_TRUE(back->GetSurface1()->IsSame(*curve->GetSurface1()));
    EXPECT_TRUE(back->GetSurface2()->IsSame(*curve->GetSurface2()));
    EXPECT_TRUE(back->GetCurve1()->IsSame(*curve->GetCurve1()));
    EXPECT_TRUE(back->GetCurve2()->IsSame(*curve->GetCurve2()));
    EXPECT_EQ(back->GetGuide()->GetUseCount(), 1);
    EXPECT_EQ(back->WindowCount(), 0u);
    for (int k = 0; k <= 20; ++k) {
      double t = c.t0 + (c.t1 - c.t0) * k / 20, u = t;
      MbCartPoint3D a, b;
      curve->PointOn(t, a);
      back->PointOn(u, b);
      testkit::ExpectPoint(a, b, 0.0);
    }
  }
}

TEST(MbIntersection, SharedPartsAreWrittenOnce) {
  const Case c = guided_test::Cylinders();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  Held<MbIntersection> a(MakeCurve(c, *s1, *s2, 16)), b(MakeCurve(c, *s1, *s2, 16));
  writer w;
  w.writeObjectPointer(a.get());
  w.writeObjectPointer(b.get());
  reader r(w.Bytes().data(), w.Bytes().size());
  Held<MbIntersection> ra(ReadBack(r)), rb(ReadBack(r));
  ASSERT_NE(ra.get(), nullptr);
  ASSERT_NE(rb.get(), nullptr);
  EXPECT_TRUE(r.Good());
  EXPECT_EQ(ra->GetSurface1(), rb->GetSurface1());
  EXPECT_NE(ra->GetGuide(), rb->GetGuide());
}

TEST(MbIntersection, DamagedRecordsNeverCrashAndSetTheErrorWord) {
  const Case c = guided_test::PlaneCylinder();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  Held<MbIntersection> curve(MakeCurve(c, *s1, *s2, 8));
  RoundTrip bytes(*curve);
  // Every prefix: an object comes back or not, the error word says the stream failed.
  for (size_t n = 0; n < bytes.bytes.size(); ++n) {
    reader r(bytes.bytes.data(), n);
    Held<MbIntersection>* held = nullptr;
    if (MbIntersection* back = ReadBack(r)) {
      held = new Held<MbIntersection>(back);
      double t = 1.0;
      MbCartPoint3D p;
      MbVector3D d;
      back->PointOn(t, p);
      back->FirstDer(t, d);
    }
    EXPECT_NE(r.ErrorWord(), 0u) << n;
    delete held;
  }
  // A wrong class in every slot.
  for (int slot = 0; slot < 5; ++slot) {
    SCOPED_TRACE(slot);
    writer w;
    w.BeginRecord("MbIntersection");
    MbCurve3D::Write(w, curve.get());
    const TapeBase* parts[5] = {curve->GetGuide(), curve->GetSurface1(), curve->GetSurface2(),
                                curve->GetCurve1(), curve->GetCurve2()};
    // A surface where a curve belongs, a curve where a surface does.
    const TapeBase* wrong = slot == 1 || slot == 2 ? static_cast<const TapeBase*>(curve->GetGuide())
                                                   : static_cast<const TapeBase*>(curve->GetSurface1());
    for (int k = 0; k < 5; ++k) w.writeObjectPointer(k == slot ? wrong : parts[k]);
    w.EndRecord();
    reader r(w.Bytes().data(), w.Bytes().size());
    Held<MbIntersection> back(ReadBack(r));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_NE(r.ErrorWord() & tapeBadObject, 0u);
    EXPECT_FALSE(back->IsReady());
    double t = 1.0;
    MbCartPoint3D p;
    back->PointOn(t, p);
  }
}

TEST(MbIntersection, InitOfAClosedHCurveGivesClosedGuideAndUVCurves) {
  const Case c = guided_test::SpherePlane();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  std::vector<MbCartPoint3D> points;
  const int n = 48;
  for (int i = 0; i <= n; ++i) points.push_back(c.point(2 * M_PI * (i % n) / n));
  Held<MbIntersection> curve(new MbIntersection(*s1, *s2));
  MbCartPoint3D start[1] = {points[0]}, end[1] = {points[0]};
  ASSERT_TRUE(curve->Init(points.data(), n + 1, 0.0, 0.0, 0.0, 1.0, start, 1, 'H', end, 1, 'H'));
  ASSERT_TRUE(curve->IsReady());
  EXPECT_TRUE(curve->IsClosed());
  EXPECT_EQ(curve->GetGuide()->IsA(), gt_CubicSpline3D);
  EXPECT_TRUE(curve->GetCurve1()->IsClosed());
  EXPECT_TRUE(curve->GetCurve2()->IsClosed());
  EXPECT_EQ(curve->GetTMin(), 0.0);
  // Chord parameters: the range is near the polygon's length.
  EXPECT_NEAR(curve->GetTMax(), 2 * n * std::sqrt(8.0) * std::sin(M_PI / n), 1e-3);
  std::mt19937 rng(113);
  std::uniform_real_distribution<double> pick(curve->GetTMin(), curve->GetTMax());
  for (int i = 0; i < 200; ++i) {
    double t = pick(rng);
    MbCartPoint3D p;
    curve->PointOn(t, p);
    ExpectNodesOnSurfaces(c, *curve);
  }
  // A second Init replaces and releases what the first made.
  Held<MbCurve3D> first(const_cast<MbCurve3D*>(curve->GetGuide()));
  EXPECT_EQ(first->GetUseCount(), 2);
  ASSERT_TRUE(curve->Init(points.data(), n + 1, 0.0, 0.0, 1.0, 2.0, start, 1, 'H', end, 1, 'H'));
  EXPECT_EQ(first->GetUseCount(), 1);
  EXPECT_EQ(curve->GetTMin(), 1.0);
}

TEST(MbIntersection, InitOfAnOpenPieceCutsTheGuideBetweenItsEnds) {
  const Case c = guided_test::Cylinders();
  Held<MbSurface> s1(c.make1()), s2(c.make2());
  std::vector<MbCartPoint3D> points;
  for (int i = 0; i <= 30; ++i) points.push_back(c.point(0.1 + 0.1 * i));
  // The ends lie inside the first and the last segment.
  MbCartPoint3D start[1] = {c.point(0.15)}, end[1] = {c.point(2.95)};
  Held<MbIntersection> curve(new MbIntersection(*s1, *s2));
  ASSERT_TRUE(curve->Init(points.data(), 31, 0.0, 0.0, 0.0, 1.0, start, 1, 'H', end, 1, 'H'));
  EXPECT_FALSE(curve->IsClosed());
  MbCartPoint3D p;
  double t = curve->GetTMin();
  curve->PointOn(t, p);
  testkit::ExpectPoint(p, start[0], 1e-6);
  t = curve->GetTMax();
  curve->PointOn(t, p);
  testkit::ExpectPoint(p, end[0], 1e-6);
  ExpectNodesOnSurfaces(c, *curve);
}

TEST(MbIntersection, InitFailsOnAChordAcrossItsTangent) {
  // Planes z = 0 and x = 0 meet along Y; the third point steps off across the tangent.
  Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  MbCartPoint3D points[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}};
  Held<MbIntersection> curve(new MbIntersection(*s1, *s2));
  MbCartPoint3D start[1] = {points[0]}, end[1] = {points[3]};
  EXPECT_FALSE(curve->Init(points, 4, 0.0, 0.0, 0.0, 1.0, start, 1, 'H', end, 1, 'H'));
  EXPECT_FALSE(curve->IsReady());
  double t = 0.5;
  MbCartPoint3D p;
  curve->PointOn(t, p); // answers the polyline guide, no crash
}

TEST(MbIntersection, CutGuidePolylineTakesTheVerticesBetweenTheEnds) {
  const struct {
    MbCartPoint3D a, b;
    int count;
  } rows[] = {
      {{0, 0, 0}, {4, 0, 0}, 5},     // the ends already: unchanged
      {{0.5, 0, 0}, {3.5, 0, 0}, 5}, // inside the end segments
      {{1, 0, 0}, {3, 0, 0}, 3},     // on vertices
      {{1.5, 0, 0}, {2.5, 0, 0}, 3},
  };
  for (const auto& r : rows) {
    SArray<MbCartPoint3D> pts;
    for (int i = 0; i <= 4; ++i) pts.Add(MbCartPoint3D(i, 0, 0));
    MbPolyline3D* poly = new MbPolyline3D(pts, false);
    MbIntersection::CutGuidePolyline(r.a, r.b, poly, false);
    ASSERT_EQ(static_cast<int>(poly->pointList.Count()), r.count);
    testkit::ExpectPoint(poly->pointList[0], r.a, 0.0);
    testkit::ExpectPoint(poly->pointList[poly->pointList.Count() - 1], r.b, 0.0);
    delete poly;
  }
}

TEST(MbIntersection, DerivativesEndOnParametersTooLargeToResolveTheTolerance) {
  // At 1e7 a parameter's last bit (2e-9) is above the window's tolerance: the end rules must not
  // chase each other.
  for (double start : {0.0, 1e7, -3e9}) {
    SCOPED_TRACE(start);
    Held<MbSurface> s1(new MbPlane(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
    Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
    SArray<MbCartPoint3D> pts;
    SArray<MbCartPoint> a, b;
    SArray<double> params;
    for (int i = 0; i < 3; ++i) {
      pts.Add(MbCartPoint3D(0, i - 1.0, 0));
      a.Add(MbCartPoint(0, i - 1.0));
      b.Add(MbCartPoint(i - 1.0, 0));
      params.Add(start + i);
    }
    auto* c1 = new MbCubicSpline();
    auto* c2 = new MbCubicSpline();
    ASSERT_TRUE(c1->Init(a, params, false));
    ASSERT_TRUE(c2->Init(b, params, false));
    Held<MbIntersection> curve(
        new MbIntersection(*new MbCubicSpline3D(pts, params, false), *s1, *s2, *c1, *c2));
    for (double t : {start, start + 1.0, start + 2.0}) {
      MbVector3D d1, d2, d3;
      double u = t;
      curve->FirstDer(u, d1);
      u = t;
      curve->SecondDer(u, d2);
      u = t;
      curve->ThirdDer(u, d3);
      testkit::ExpectVector(d1, 0, 1, 0, 1e-3);
      EXPECT_LE(d2.Length(), 10.0);
      EXPECT_TRUE(std::isfinite(d3.Length()));
    }
  }
}

TEST(MbIntersection, InitWithTerminalEndsAtThePolesTakesThePoleParameters) {
  // The sphere r = 3 (poles on Z) and the plane x = 0: the half great circle from pole to pole.
  Held<MbSurface> s1(new MbSphereSurface(MbCartPoint3D(), 3.0));
  Held<MbSurface> s2(new MbPlane(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(0, 0, 1)));
  auto at = [](double s) { return MbCartPoint3D(0, 3 * std::cos(s), 3 * std::sin(s)); };
  std::vector<MbCartPoint3D> points;
  const int n = 40;
  for (int i = 0; i <= n; ++i) points.push_back(at(-M_PI / 2 + M_PI * i / n));
  MbCartPoint3D start[2] = {at(-M_PI / 2), at(-M_PI / 2 + 0.01)};
  MbCartPoint3D end[2] = {at(M_PI / 2), at(M_PI / 2 - 0.01)};
  Held<MbIntersection> curve(new MbIntersection(*s1, *s2));
  ASSERT_TRUE(curve->Init(points.data(), n + 1, 0.0, 0.0, 0.0, 1.0, start, 2, 'T', end, 2, 'T'));
  ASSERT_TRUE(curve->IsReady());
  EXPECT_FALSE(curve->IsClosed());
  MbCartPoint uv;
  curve->ParmOnePointOn(curve->GetTMin(), uv);
  EXPECT_NEAR(uv.y, -M_PI / 2, 1e-12);
  curve->ParmOnePointOn(curve->GetTMax(), uv);
  EXPECT_NEAR(uv.y, M_PI / 2, 1e-12);
  MbCartPoint3D p;
  double t = curve->GetTMin();
  curve->PointOn(t, p);
  testkit::ExpectPoint(p, start[0], 1e-6);
  t = curve->GetTMax();
  curve->PointOn(t, p);
  testkit::ExpectPoint(p, end[0], 1e-6);
  // A wrong type for a 'T' end: nothing is cut, the polyline is taken whole.
  Held<MbIntersection> whole(new MbIntersection(*s1, *s2));
  ASSERT_TRUE(whole->Init(points.data(), n + 1, 0.0, 0.0, 0.0, 1.0, start, 1, 'T', end, 2, 'T'));
}

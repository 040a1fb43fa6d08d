// The chart curve's record: round trips of open, closed, 'T' and extended curves, the fixed end of
// an unbuilt curve (which reads back as that curve), hostile records (each leaves the curve
// unbuilt, flags the stream and lets the next object read correctly, and the unbuilt curve then
// writes a record that reads back cleanly as itself), every truncation and every single-byte change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/tests/blend/chart_fixture.h"

namespace {

using namespace chart_test;

// A built curve and what its record holds, for writing records by hand.
struct Fields {
  const MbChartIntersection* curve;
  const TapeBase* s1;
  const TapeBase* s2;
  char sense;
  double paramStart;
  double paramScale;
  int32_t lastIndex;
  double reserved[4];
  std::vector<std::vector<double>> nodes;
  char startKind;
  std::vector<std::vector<double>> startNodes;
  bool closed;
  char endKind;
  std::vector<std::vector<double>> endNodes;
};

std::vector<double> Uv(const MbHeptaVector& n) { return {n.firstU, n.firstV, n.secondU, n.secondV}; }

Fields FieldsOf(const MbChartIntersection& c) {
  Fields f{};
  f.curve = &c;
  f.s1 = &c.GetSurface1();
  f.s2 = &c.GetSurface2();
  f.sense = c.GetSense();
  const MbChart& ch = *c.GetChart();
  f.paramStart = ch.paramStart;
  f.paramScale = ch.paramScale;
  f.lastIndex = ch.lastIndex;
  f.reserved[0] = ch.distanceSlack;
  f.reserved[1] = ch.reserved1;
  f.reserved[2] = ch.reserved2;
  f.reserved[3] = ch.reserved3;
  for (int i = 0; i <= ch.lastIndex; ++i) f.nodes.push_back(Uv(ch.chartNodes[static_cast<size_t>(i)]));
  f.startKind = c.GetStartLimit()->kind;
  for (unsigned i = 0; i < c.GetStartLimit()->nodes.Count(); ++i)
    f.startNodes.push_back(Uv(c.GetStartLimit()->nodes[i]));
  f.closed = c.IsClosed();
  f.endKind = c.GetEndLimit()->kind;
  for (unsigned i = 0; i < c.GetEndLimit()->nodes.Count(); ++i)
    f.endNodes.push_back(Uv(c.GetEndLimit()->nodes[i]));
  return f;
}

// The record as the class writes it, from the fields; `count` overrides a limit's stored count.
void WriteFields(writer& w, const Fields& f, int32_t startCount = -1) {
  w.BeginRecord("MbChartIntersection");
  MbCurve3D::Write(w, f.curve);
  for (const TapeBase* s : {f.s1, f.s2}) {
    if (s != nullptr) const_cast<TapeBase*>(s)->SetFlag(1);
    w.writeObjectPointer(s);
  }
  w << f.sense << f.paramStart << f.paramScale << f.lastIndex;
  for (double r : f.reserved) w << r;
  auto nodes = [&w](const std::vector<std::vector<double>>& ns) {
    for (const auto& n : ns)
      for (double x : n) w << x;
  };
  nodes(f.nodes);
  w << f.startKind << (startCount >= 0 ? startCount : int32_t(f.startNodes.size()));
  nodes(f.startNodes);
  w << f.closed;
  if (!f.closed) {
    w << f.endKind << int32_t(f.endNodes.size());
    nodes(f.endNodes);
  }
  w.EndRecord();
}

// Reads a chart curve and then a plane; checks that the plane reads back whole.
std::unique_ptr<MbChartIntersection> ReadWithFollower(const std::vector<uint8_t>& bytes, const MbPlane& plane,
                                                      uint32_t& error) {
  reader r(bytes.data(), bytes.size());
  TapeBase* got = r.readObjectPointer();
  auto* c = dynamic_cast<MbChartIntersection*>(got);
  EXPECT_NE(c, nullptr);
  if (c != nullptr) ++c->useCount;
  TapeBase* next = r.readObjectPointer();
  auto* p = dynamic_cast<MbPlane*>(next);
  EXPECT_NE(p, nullptr);
  if (p != nullptr) {
    EXPECT_TRUE(p->IsSame(plane));
    delete p;
  }
  error = r.ErrorWord();
  if (c != nullptr) --c->useCount;
  return std::unique_ptr<MbChartIntersection>(c);
}

struct Curves {
  Pair pair;
  std::unique_ptr<MbChartIntersection> curve;
};

Curves OpenCurve() {
  Curves k{PlaneCylinder(), nullptr};
  k.curve = Build(k.pair, Sample(k.pair, 0.2, 2.5, 12));
  return k;
}

Curves ClosedCurve() {
  Curves k{PlaneCylinder(), nullptr};
  std::vector<MbCartPoint3D> pts = Sample(k.pair, 0.0, 2.0 * kPi, 17);
  pts.back() = pts.front();
  k.curve = Build(k.pair, pts, 'H');
  return k;
}

Curves TerminalCurve() {
  Curves k{SpherePlane(), nullptr};
  const std::vector<MbCartPoint3D> pts = Sample(k.pair, 0.3, 2.5, 10);
  const MbCartPoint3D start[2] = {k.pair.curve(0.0), k.pair.curve(0.15)};
  const MbCartPoint3D end = pts.back();
  k.curve = std::make_unique<MbChartIntersection>(**k.pair.s1, **k.pair.s2);
  EXPECT_TRUE(k.curve->Init(pts.data(), 10, 0.0, 0.0, 0.0, 1.0, start, 2, 'T', &end, 1, 'S'));
  return k;
}

Curves ExtendedCurve() {
  Curves k = OpenCurve();
  double deviation = 0.0;
  k.curve->ExtChartAbs(k.curve->GetTMin(), k.curve->GetTMax(), 1e-6, deviation);
  return k;
}

Curves InvertedClosedCurve() {
  Curves k = ClosedCurve();
  k.curve->Inverse();
  return k;
}

const MbPlane& Follower() {
  static MbPlane plane(
      MbPlacement3D(MbCartPoint3D(1.0, 2.0, 3.0), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0), false));
  return plane;
}

std::vector<uint8_t> WriteWithFollower(const MbChartIntersection& c) {
  writer w;
  w.writeObjectPointer(&c);
  w.writeObjectPointer(&Follower());
  EXPECT_TRUE(w.Good());
  return w.Bytes();
}

struct RoundTripCase {
  const char* name;
  Curves (*make)();
};

class ChartRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A read curve IsSame the written one, keeps closure and sense, and has only the 0.3 extension.
TEST_P(ChartRoundTrip, ReadsBackTheSameCurve) {
  Curves k = GetParam().make();
  ASSERT_TRUE(k.curve->IsBuilt());
  uint32_t error = 0;
  auto back = ReadWithFollower(WriteWithFollower(*k.curve), Follower(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  EXPECT_EQ(error & tapeSkipped, 0u);
  ASSERT_TRUE(back->IsBuilt());
  EXPECT_TRUE(back->IsSame(*k.curve));
  EXPECT_TRUE(k.curve->IsSame(*back));
  EXPECT_EQ(back->IsClosed(), k.curve->IsClosed());
  EXPECT_EQ(back->GetSense(), k.curve->GetSense());
  EXPECT_EQ(back->GetStartLimit()->kind, k.curve->GetStartLimit()->kind);
  EXPECT_EQ(back->GetSurface1().GetUseCount(), 1);
  // Only the deviation extension of a fresh curve: a copy (no inserted nodes) extended the same way.
  std::unique_ptr<MbChartIntersection> fresh(k.curve->Duplicate());
  fresh->ExtChartDeviation(fresh->GetTMin(), fresh->GetTMax(), 0.3);
  EXPECT_EQ(back->GetChart()->insertedNodes.Count(), fresh->GetChart()->insertedNodes.Count());
  EXPECT_NEAR(back->GetTMin(), k.curve->GetTMin(), 1e-12);
  EXPECT_NEAR(back->GetTMax(), k.curve->GetTMax(), 1e-9);
  for (int i = 0; i <= 10; ++i) {
    double t = k.curve->GetTMin() + (k.curve->GetTMax() - k.curve->GetTMin()) * i / 10.0;
    double tb = t;
    MbCartPoint3D a;
    MbCartPoint3D b;
    fresh->PointOn(t, a);
    back->PointOn(tb, b);
    testkit::ExpectPoint(a, b, 1e-9);
  }
}

const RoundTripCase kRoundTrips[] = {
    {"Open", OpenCurve},
    {"Closed", ClosedCurve},
    {"Terminal", TerminalCurve},
    {"ExtendedByDeviation", ExtendedCurve},
    {"InvertedClosed", InvertedClosedCurve},
};

INSTANTIATE_TEST_SUITE_P(Curves, ChartRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripCase>& i) {
                           return std::string(i.param.name);
                         });

// The 'T' limit's terminal node comes back as the midpoint of both surfaces' points there.
TEST(ChartStream, TerminalNodeIsTheMidpointOfTheSurfacePoints) {
  Curves k = TerminalCurve();
  uint32_t error = 0;
  auto back = ReadWithFollower(WriteWithFollower(*k.curve), Follower(), error);
  ASSERT_TRUE(back != nullptr && back->IsBuilt());
  const MbHeptaVector& n = back->GetStartLimit()->nodes[0];
  MbCartPoint3D p1;
  MbCartPoint3D p2;
  back->GetSurface1()._PointOn(n.firstU, n.firstV, p1);
  back->GetSurface2()._PointOn(n.secondU, n.secondV, p2);
  testkit::ExpectPoint(n.point, MbCartPoint3D(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y), 0.5 * (p1.z + p2.z)),
                       1e-15);
}

// Writes a curve with the follower and reads both back: the curve must come back clean and the
// same as what was written (an unbuilt curve included).
void ExpectReadsBackAsItself(const MbChartIntersection& c) {
  uint32_t error = 0;
  auto back = ReadWithFollower(WriteWithFollower(c), Follower(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsBuilt(), c.IsBuilt());
  EXPECT_EQ(error & ~(tapeNoFailureMask | tapeEndOfData), 0u) << std::hex << error;
  EXPECT_TRUE(back->IsSame(c));
  EXPECT_TRUE(c.IsSame(*back));
}

// An unbuilt curve writes 0.0, 0.0 and index 0 after its sense; that fixed end reads back as the
// unbuilt curve on the same surfaces (or on none), without a failure bit.
TEST(ChartStream, UnbuiltCurveWritesAFixedEnd) {
  Held<MbSurface> s1(new MbPlane(MbPlacement3D()));
  Held<MbSurface> s2(
      new MbPlane(MbPlacement3D(MbCartPoint3D(), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), false)));
  MbChartIntersection c(*s1, *s2);
  ++c.useCount;
  writer w;
  w.writeObjectPointer(&c);
  w.writeObjectPointer(&Follower());
  writer expected;
  expected.BeginRecord("MbChartIntersection");
  MbCurve3D::Write(expected, &c);
  expected.writeObjectPointer(s1.get());
  expected.writeObjectPointer(s2.get());
  expected << '+' << 0.0 << 0.0 << int32_t(0);
  expected.EndRecord();
  expected.writeObjectPointer(&Follower());
  EXPECT_EQ(w.Bytes(), expected.Bytes());
  uint32_t error = 0;
  auto back = ReadWithFollower(w.Bytes(), Follower(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsBuilt());
  EXPECT_EQ(error & ~(tapeNoFailureMask | tapeEndOfData), 0u) << std::hex << error;
  EXPECT_TRUE(back->IsSame(c));
  ExpectReadsBackAsItself(c);
  // Without its surfaces (as the reading constructor makes it).
  MbChartIntersection none{TapeInit{}};
  ++none.useCount;
  ExpectReadsBackAsItself(none);
  EXPECT_FALSE(none.IsSame(c));
  --none.useCount;
  --c.useCount;
}

// A record that ends below index 1 other than by the fixed end, or whose fixed end names an object
// of another class for a surface or an unknown sense, is damage.
TEST(ChartStream, OtherShortRecordsAreDamage) {
  Held<MbSurface> s1(new MbPlane(MbPlacement3D()));
  Held<MbLine3D> line(new MbLine3D(MbCartPoint3D(), MbVector3D(1, 0, 0)));
  MbChartIntersection c(*s1, *s1);
  struct Short {
    const char* name;
    const TapeBase* second;
    char sense;
    double paramStart;
    double paramScale;
    int32_t index;
  };
  const Short cases[] = {
      {"index 0 after a parameter scale", s1.get(), '+', 0.0, 1.0, 0},
      {"index 0 after a start parameter", s1.get(), '+', 0.5, 0.0, 0},
      {"negative index", s1.get(), '+', 0.0, 0.0, -1},
      {"a curve for a surface", line.get(), '+', 0.0, 0.0, 0},
      {"unknown sense", s1.get(), 'x', 0.0, 0.0, 0},
  };
  for (const Short& k : cases) {
    SCOPED_TRACE(k.name);
    writer w;
    w.BeginRecord("MbChartIntersection");
    MbCurve3D::Write(w, &c);
    const_cast<MbSurface*>(s1.get())->SetFlag(1);
    w.writeObjectPointer(s1.get());
    w.writeObjectPointer(k.second);
    w << k.sense << k.paramStart << k.paramScale << k.index;
    w.EndRecord();
    w.writeObjectPointer(&Follower());
    uint32_t error = 0;
    auto back = ReadWithFollower(w.Bytes(), Follower(), error);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsBuilt());
    EXPECT_NE(error & tapeBadObject, 0u);
  }
}

struct HostileCase {
  const char* name;
  std::function<void(Fields&)> damage;
  int32_t startCount;
  bool wholeRecordRead; // nothing of the record is left unread
};

// Each damage leaves the curve unbuilt, sets the bad-object bit, and the next object reads whole.
TEST(ChartStream, HostileRecordsLeaveTheCurveUnbuilt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Curves terminal = TerminalCurve();
  const HostileCase cases[] = {
      {"missing first surface", [](Fields& f) { f.s1 = nullptr; }, -1, true},
      {"missing second surface", [](Fields& f) { f.s2 = nullptr; }, -1, true},
      {"huge node index", [](Fields& f) { f.lastIndex = 0x7FFFFFF0; }, -1, false},
      {"node index beyond the nodes", [](Fields& f) { f.lastIndex += 3; }, -1, false},
      {"negative node index", [](Fields& f) { f.lastIndex = -5; }, -1, false},
      {"huge limit count", [](Fields&) {}, 0x3FFFFFFF, false},
      {"'T' limit of one node",
       [](Fields& f) {
         f.startKind = 'T';
         f.startNodes.resize(1);
       },
       -1, true},
      {"limit of no nodes", [](Fields& f) { f.startNodes.clear(); }, -1, false},
      {"NaN node parameter", [nan](Fields& f) { f.nodes[3][1] = nan; }, -1, true},
      {"infinite limit parameter", [](Fields& f) { f.endNodes[0][0] = HUGE_VAL; }, -1, true},
      {"NaN parameter scale", [nan](Fields& f) { f.paramScale = nan; }, -1, true},
      {"zero parameter scale", [](Fields& f) { f.paramScale = 0.0; }, -1, true},
      {"NaN reserved value", [nan](Fields& f) { f.reserved[2] = nan; }, -1, true},
      {"coincident nodes", [](Fields& f) { f.nodes[2] = f.nodes[1]; }, -1, true},
      {"unknown sense", [](Fields& f) { f.sense = 'x'; }, -1, true},
  };
  for (const HostileCase& k : cases) {
    SCOPED_TRACE(k.name);
    Curves good = OpenCurve();
    Fields f = FieldsOf(*good.curve);
    k.damage(f);
    writer w;
    WriteFields(w, f, k.startCount);
    w.writeObjectPointer(&Follower());
    uint32_t error = 0;
    auto back = ReadWithFollower(w.Bytes(), Follower(), error);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsBuilt());
    EXPECT_NE(error & tapeBadObject, 0u);
    if (k.wholeRecordRead) {
      EXPECT_EQ(error & tapeSkipped, 0u);
    }
    // The unbuilt curve answers nothing and survives every use.
    double t = 0.5;
    MbCartPoint3D p;
    back->PointOn(t, p);
    EXPECT_FALSE(back->NearPointProjection(p, t, false));
    std::unique_ptr<MbChartIntersection> copy(back->Duplicate());
    EXPECT_FALSE(copy->IsBuilt());
    EXPECT_TRUE(copy->IsSame(*back));
    // What the damaged record left is a curve its own writer and reader agree on.
    ExpectReadsBackAsItself(*back);
  }
  // A 'T' end limit of one node on a curve that had a terminal start.
  Fields f = FieldsOf(*terminal.curve);
  f.startNodes.resize(1);
  writer w;
  WriteFields(w, f);
  w.writeObjectPointer(&Follower());
  uint32_t error = 0;
  auto back = ReadWithFollower(w.Bytes(), Follower(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsBuilt());
  EXPECT_NE(error & tapeBadObject, 0u);
}

// The hand-written record of a good curve reads back as the class's own.
TEST(ChartStream, HandWrittenRecordMatchesTheClasses) {
  Curves k = OpenCurve();
  writer w;
  WriteFields(w, FieldsOf(*k.curve));
  w.writeObjectPointer(&Follower());
  uint32_t error = 0;
  auto back = ReadWithFollower(w.Bytes(), Follower(), error);
  ASSERT_TRUE(back != nullptr && back->IsBuilt());
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  EXPECT_TRUE(back->IsSame(*k.curve));
}

// Every prefix and every single-byte change: no crash; a curve left unbuilt has flagged the
// stream, a built one is usable.
TEST(ChartStream, TruncationsAndByteChangesAreSurvived) {
  for (Curves (*make)() : {OpenCurve, TerminalCurve}) {
    Curves k = make();
    writer w;
    w.writeObjectPointer(k.curve.get());
    const std::vector<uint8_t> bytes = w.Bytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
      reader r(bytes.data(), n);
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      EXPECT_FALSE(r.Good()) << n;
      if (auto* c = dynamic_cast<MbChartIntersection*>(got.get())) {
        EXPECT_FALSE(c->IsBuilt()) << n;
      }
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (uint8_t x : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
        std::vector<uint8_t> changed = bytes;
        changed[i] ^= x;
        reader r(changed.data(), changed.size());
        std::unique_ptr<TapeBase> got(r.readObjectPointer());
        auto* c = dynamic_cast<MbChartIntersection*>(got.get());
        if (c == nullptr) continue;
        if (!c->IsBuilt()) {
          EXPECT_FALSE(r.Good()) << i;
          continue;
        }
        const double t0 = c->GetTMin();
        const double t1 = c->GetTMax();
        ASSERT_TRUE(std::isfinite(t0) && std::isfinite(t1)) << i;
        for (double w01 : {0.0, 0.37, 1.0}) {
          double t = t0 + (t1 - t0) * w01;
          MbCartPoint3D p;
          c->PointOn(t, p);
          MbCartPoint uv1;
          MbCartPoint uv2;
          c->ParmPoints(t, uv1, uv2);
        }
      }
    }
  }
}

} // namespace

// The spline surface's record: round trips, the layout before and from the pole-flag gate, the order of
// the net in the stream, and damaged records refused cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/nurbs/knot_vector.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect3d.h"
#include "testkit/expect_surface.h"
#include "testkit/spline_surfaces.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/spline_surface.h"

namespace {

using testkit::ExpectPoint;

constexpr int32_t kBeforePoleFlags = 0x05900022;
constexpr int32_t kWithPoleFlags = 0x05900023;

std::unique_ptr<MbSplineSurface> Own(MbSplineSurface* s) { return std::unique_ptr<MbSplineSurface>(s); }

// The fields of a record, written by hand.
struct Record {
  bool uc = false, vc = false;
  int32_t rows = 2, cols = 3;
  std::vector<MbCartPoint3D> points;
  int32_t pu = 2, pv = 2;
  std::vector<double> weights;
  int32_t uCount = -2, vCount = -2; // -2: the size of the vector
  std::vector<double> uKnots{0, 0, 1, 2, 2}, vKnots{0, 0, 1, 1};
  bool flags = true;
  bool poles[4] = {false, false, false, false};
  size_t cut = 0; // bytes dropped from the end of the body

  Record() {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) points.push_back(MbCartPoint3D(j, i, i * j));
    weights.assign(size_t(rows * cols), 1.0);
  }

  std::vector<uint8_t> Bytes(int32_t version) const {
    writer w(version);
    w.BeginRecord("MbSplineSurface");
    w << MbCartPoint3D(1e300, 1e300, 1e300) << MbCartPoint3D(-1e300, -1e300, -1e300);
    w << static_cast<unsigned char>(uc) << static_cast<unsigned char>(vc) << rows << cols;
    for (const MbCartPoint3D& p : points) w << p;
    w << pu << pv;
    for (double d : weights) w << d;
    w << (uCount == -2 ? int32_t(uKnots.size()) : uCount);
    for (double d : uKnots) w << d;
    w << (vCount == -2 ? int32_t(vKnots.size()) : vCount);
    for (double d : vKnots) w << d;
    if (flags)
      for (bool b : poles) w << b;
    w.EndRecord();
    std::vector<uint8_t> b = w.Bytes();
    // the record's length field stays: a cut shortens the data under it (a truncated document)
    b.resize(b.size() - cut);
    return b;
  }
};

// Reads one object; the surface (null for another class) and the reader's error word.
std::unique_ptr<MbSplineSurface> ReadOne(const std::vector<uint8_t>& bytes, uint32_t& word) {
  reader r(bytes.data(), bytes.size());
  TapeBase* b = r.readObjectPointer();
  word = r.ErrorWord();
  auto* s = dynamic_cast<MbSplineSurface*>(b);
  if (s == nullptr) delete b;
  return std::unique_ptr<MbSplineSurface>(s);
}

std::vector<uint8_t> Written(const MbSurface& s, int32_t version = TAPE_CURRENT_VERSION) {
  writer w(version);
  w.writeObjectPointer(&s);
  return w.Bytes();
}

TEST(SplineSurfaceRecord, RoundTrips) {
  std::vector<std::unique_ptr<MbSplineSurface>> all;
  all.push_back(Own(testkit::BenchSplineSurface(false)));
  all.push_back(Own(testkit::BenchSplineSurface(true)));
  all.push_back(Own(testkit::QuarterCylinderSurface(1.5, 2.0)));
  all.push_back(Own(new MbSplineSurface()));
  all.back()->gabarit = MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
  for (auto& s : all) {
    testkit::ExpectStreamRoundTrip(*s);
    uint32_t word = 0;
    auto back = ReadOne(Written(*s), word);
    ASSERT_TRUE(back);
    EXPECT_EQ(word & ~tapeNoFailureMask, 0u);
    EXPECT_EQ(back->GetUDegree(), s->GetUDegree());
    if (s->GetUDegree() > 0) {
      double u = 0.4, v = 0.6, u2 = 0.4, v2 = 0.6;
      MbCartPoint3D p, q;
      s->PointOn(u, v, p);
      back->PointOn(u2, v2, q);
      EXPECT_EQ(p.x, q.x);
      EXPECT_EQ(p.y, q.y);
      EXPECT_EQ(p.z, q.z);
    }
  }
}

// A surface read back evaluates every derivative up to the third bit for bit as its source, at
// parameters of several spans and in either order of the queries (the work arrays a read sizes
// serve every term).
TEST(SplineSurfaceRecord, ReadBackEvaluatesAsItsSource) {
  using Deriv = void (MbSurface::*)(double&, double&, MbVector3D&) const;
  const Deriv derivs[] = {&MbSurface::DeriveU,   &MbSurface::DeriveV,   &MbSurface::DeriveUU,
                          &MbSurface::DeriveVV,  &MbSurface::DeriveUV,  &MbSurface::DeriveUUU,
                          &MbSurface::DeriveUUV, &MbSurface::DeriveUVV, &MbSurface::DeriveVVV};
  const double params[][2] = {{0.0, 0.0}, {0.13, 0.71}, {0.5, 0.5}, {0.87, 0.29}, {1.0, 1.0}};
  std::vector<std::unique_ptr<MbSplineSurface>> all;
  all.push_back(Own(testkit::BenchSplineSurface(false)));
  all.push_back(Own(testkit::BenchSplineSurface(true)));
  all.push_back(Own(testkit::QuarterCylinderSurface(1.5, 2.0)));
  for (auto& s : all) {
    uint32_t word = 0;
    auto back = ReadOne(Written(*s), word);
    ASSERT_TRUE(back);
    const double u0 = s->GetUMin(), du = s->GetUMax() - s->GetUMin();
    const double v0 = s->GetVMin(), dv = s->GetVMax() - s->GetVMin();
    for (const auto& uv : params)
      for (Deriv d : derivs) {
        double u1 = u0 + uv[0] * du, v1 = v0 + uv[1] * dv, u2 = u1, v2 = v1;
        MbVector3D a, b;
        (s.get()->*d)(u1, v1, a);
        (back.get()->*d)(u2, v2, b);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
      }
  }
}

TEST(SplineSurfaceRecord, NetRowsGoAlongU) {
  // 3 columns, 2 rows: the stream holds row 0 (v index 0) from column 0, then row 1
  Record r;
  uint32_t word = 0;
  auto s = ReadOne(r.Bytes(TAPE_CURRENT_VERSION), word);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->GetUDegree(), 2);
  EXPECT_EQ(s->GetUPointCount(), 3);
  EXPECT_EQ(s->GetVPointCount(), 2);
  ExpectPoint(s->GetPoints()[0][2], 2, 0, 0);
  ExpectPoint(s->GetPoints()[1][1], 1, 1, 1);
  // and the writer gives back the same bytes
  EXPECT_EQ(Written(*s), r.Bytes(TAPE_CURRENT_VERSION));
}

TEST(SplineSurfaceRecord, PoleFlagsFromTheirGate) {
  Record r;
  r.poles[0] = true;
  uint32_t word = 0;
  auto s = ReadOne(r.Bytes(kWithPoleFlags), word);
  ASSERT_TRUE(s);
  EXPECT_EQ(word & ~tapeNoFailureMask, 0u);
  char kinds[4];
  s->GetPoleKinds(kinds);
  EXPECT_EQ(kinds[0], 'D');
  EXPECT_EQ(kinds[1], 'B');
  EXPECT_TRUE(s->GetPoleUMin()); // as stored, never recomputed from the net
  // before the gate: no flags, the kinds found from the net on first use
  r.flags = false;
  auto old = ReadOne(r.Bytes(kBeforePoleFlags), word);
  ASSERT_TRUE(old);
  EXPECT_EQ(word & ~tapeNoFailureMask, 0u);
  EXPECT_EQ(word & tapeSkipped, 0u);
  old->GetPoleKinds(kinds);
  EXPECT_EQ(kinds[0], '?');
  EXPECT_FALSE(old->GetPoleUMin());
  // written again, the record has the four flags
  const std::vector<uint8_t> again = Written(*old);
  r.flags = true;
  r.poles[0] = false;
  EXPECT_EQ(again, r.Bytes(TAPE_CURRENT_VERSION));
}

TEST(SplineSurfaceRecord, ReaderDoesNotClamp) {
  // an open direction on unclamped knots is read as it stands
  Record r;
  r.uKnots = {0, 1, 2, 3, 4};
  uint32_t word = 0;
  auto s = ReadOne(r.Bytes(TAPE_CURRENT_VERSION), word);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetUMin(), 1.0);
  EXPECT_EQ(s->GetUMax(), 3.0);
  EXPECT_EQ(s->GetUKnots()[0], 0.0);
}

TEST(SplineSurfaceRecord, DamagedRecordsAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(Record&);
    uint32_t expect; // bits that must be set (0: any failure)
  };
  const Case cases[] = {
      {"negative rows", [](Record& r) { r.rows = -1; }, tapeBadCount},
      {"a billion rows", [](Record& r) { r.rows = 1000000000; }, tapeBadCount},
      {"rows x columns overflowing", [](Record& r) { r.rows = r.cols = 0x7FFFFFFF; }, tapeBadCount},
      {"u knot count beyond the data", [](Record& r) { r.uCount = 100000000; }, tapeBadCount},
      {"negative u knot count", [](Record& r) { r.uCount = -5; }, tapeBadObject},
      {"negative v knot count", [](Record& r) { r.vCount = -1; }, tapeBadObject},
      {"decreasing knots",
       [](Record& r) {
         r.uKnots = {0, 0, 2, 1, 2};
       },
       tapeBadObject},
      {"a knot not a number", [](Record& r) { r.uKnots[2] = std::numeric_limits<double>::quiet_NaN(); },
       tapeBadObject},
      {"an infinite knot", [](Record& r) { r.vKnots[3] = std::numeric_limits<double>::infinity(); },
       tapeBadObject},
      {"a weight not a number", [](Record& r) { r.weights[4] = std::numeric_limits<double>::quiet_NaN(); },
       tapeBadObject},
      {"a point not finite", [](Record& r) { r.points[1].y = std::numeric_limits<double>::infinity(); },
       tapeBadObject},
      {"a weight beyond the stored magnitude", [](Record& r) { r.weights[2] = 1e101; }, tapeBadObject},
      {"order 1", [](Record& r) { r.pu = 1; }, tapeBadObject},
      {"order 0 with a net", [](Record& r) { r.pu = r.pv = 0; }, tapeBadObject},
      {"order above the largest", [](Record& r) { r.pv = 1000; }, tapeBadObject},
      {"negative order", [](Record& r) { r.pu = -4; }, tapeBadObject},
      {"too few u knots", [](Record& r) { r.uKnots.pop_back(); }, tapeBadObject},
      {"knots of the open form on a closed flag", [](Record& r) { r.uc = true; }, tapeBadObject},
      {"an order above the column count", [](Record& r) { r.pu = 4; }, tapeBadObject},
      {"an empty range",
       [](Record& r) {
         r.vKnots = {1, 1, 1, 1};
       },
       tapeBadObject},
      {"record cut in the knots", [](Record& r) { r.cut = 30; }, 0},
      {"record cut in the points", [](Record& r) { r.cut = 150; }, 0},
  };
  for (const Case& c : cases) {
    Record r;
    c.damage(r);
    uint32_t word = 0;
    auto s = ReadOne(r.Bytes(TAPE_CURRENT_VERSION), word);
    EXPECT_EQ(word & c.expect, c.expect) << c.what << " word " << std::hex << word;
    EXPECT_NE(word & ~tapeNoFailureMask, 0u) << c.what;
    if (!s) continue; // a record the framing dropped gives no object
    EXPECT_EQ(s->GetUDegree(), 0) << c.what;
    EXPECT_EQ(s->GetUPointCount(), 0) << c.what;
    EXPECT_EQ(s->GetWeights().RowCount(), 0u) << c.what;
    // the empty surface is safe to use
    double u = 0.5, v = 0.5;
    MbCartPoint3D p(1, 1, 1);
    MbVector3D d;
    s->PointOn(u, v, p);
    ExpectPoint(p, 0, 0, 0);
    s->DeriveUVV(u, v, d);
    s->_PointOn(2, -3, p);
    s->Normal(u, v, d);
    testkit::ExpectStreamRoundTrip(*s);
  }
}

} // namespace

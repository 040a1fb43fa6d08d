// The damaged documents found by fuzzing the 2D curve streams: each reads with the error word
// saying what was wrong (or cleanly, where the damage is in values the reader accepts), every
// object read is used through every operation without a crash or a hang, and what was read is
// written and read back with the same points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw3doc/tape.h"
#include "testkit/stream_use.h"
#include "vw3curve/base/math3d.h"

namespace {

std::vector<uint8_t> Load(const std::string& name) {
  std::ifstream in(std::string(VW3CURVE_DAMAGED_DOCUMENTS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Damaged {
  const char* file;
  uint32_t error; // the reader's error word, less the notices
};

class DamagedDocument : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedDocument, ReadsWithItsErrorUsesEverythingAndWritesBack) {
  const Damaged& d = GetParam();
  const std::vector<uint8_t> bytes = Load(d.file);
  ASSERT_FALSE(bytes.empty()) << d.file;
  const testkit::StreamUse use = testkit::UseStream(bytes.data(), bytes.size());
  EXPECT_EQ(use.readError & ~tapeNoFailureMask, d.error) << d.file << std::hex << " read 0x" << use.readError;
  EXPECT_TRUE(use.written) << d.file << std::hex << " write 0x" << use.writeError;
  EXPECT_TRUE(use.readBack) << d.file << std::hex << " read back 0x" << use.readBackError;
  EXPECT_TRUE(use.samePoints) << d.file;
}

// Huge but finite values the basis still resolves (trims of 1e15 on a line) are geometry the reader
// accepts: those documents read cleanly and only their use must stay bounded. A trim beyond the
// magnitude a stored curve may have (a range of 1e300) is damage.
const Damaged kDamaged[] = {
    {"hang-arc-box-fuzzed.tape", tapeTruncated | tapeBadObject | tapeBadReference},
    {"hang-arc-box-huge-trims.tape", 0},
    {"hang-cubic-spline-huge-second-derivatives.tape", tapeBadObject},
    {"hang-length-evaluation-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"hang-length-evaluation-unbounded.tape", tapeBadObject},
    {"hang-nurbs-knots-short-of-range-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"hang-nurbs-knots-short-of-range.tape", tapeBadObject},
    {"hang-nurbs-nan-knot-breakinfo.tape", tapeBadObject},
    {"hang-point-curve-infinite-range.tape", tapeBadObject},
    {"hang-polygon-nan-contour-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"hang-trimmed-nurbs2d-measures.tape", tapeBadObject},
    {"hang-walk-infinite-range.tape", tapeBadObject},
    {"oom-polygon-unbounded-walk.tape", tapeBadObject},
    {"roundtrip-infinite-axis.tape", tapeBadObject},
    {"roundtrip-ulp-drift.tape", tapeTruncated},
    {"slow-and-roundtrip-deep-chain.tape", tapeBadObject | tapeDepth},
    {"slow-chain-clamped-levels.tape", tapeBadObject | tapeDepth},
    {"slow-chain-projection-regions.tape", tapeTruncated | tapeBadObject | tapeBadReference},
    {"slow-nurbs-step-fuzzed.tape", tapeBadReference},
    {"ub-bezier-nan-parameter.tape", tapeBadObject},
    {"ub-polyline-nan-parameter.tape", tapeBadObject},
};

// A piece read over a piece evaluates its whole chain in one step: every level still gives, by both
// forms, what its basis gives at the mapped parameter (inside and beyond its range).
TEST(DamagedChain, EvaluatesAsItsLevels) {
  const std::vector<uint8_t> bytes = Load("slow-and-roundtrip-deep-chain.tape");
  ASSERT_FALSE(bytes.empty());
  reader r(bytes.data(), bytes.size());
  std::vector<MbCurve2D*> top;
  while (r.BytesLeft() > 0 && r.Good()) {
    TapeBase* got = r.readObjectPointer();
    if (MbCurve2D* c = dynamic_cast<MbCurve2D*>(got)) {
      c->AddRef();
      top.push_back(c);
    } else {
      r.Discard(got);
    }
  }
  unsigned chained = 0;
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i) {
    const MbTrimmedCurve* c = dynamic_cast<const MbTrimmedCurve*>(r.RegisteredObject(i));
    if (c == nullptr || dynamic_cast<const MbTrimmedCurve*>(&c->GetBasisCurve()) == nullptr) continue;
    ++chained;
    const MbCurve2D& b = c->GetBasisCurve();
    const double len = c->GetTMax();
    for (double t : {0.0, 0.3 * len, len, -0.25, len + 0.5}) {
      double w = t;
      c->ParameterFrom(w);
      MbCartPoint p, q;
      MbVector d, e;
      c->_PointOn(t, p);
      b._PointOn(w, q);
      EXPECT_NEAR(p.x, q.x, Math3D::metricEpsilon) << i << " " << t;
      EXPECT_NEAR(p.y, q.y, Math3D::metricEpsilon) << i << " " << t;
      c->_FirstDer(t, d);
      b._FirstDer(w, e);
      EXPECT_NEAR(std::fabs(d.x), std::fabs(e.x), Math3D::metricEpsilon) << i << " " << t;
      EXPECT_NEAR(std::fabs(d.y), std::fabs(e.y), Math3D::metricEpsilon) << i << " " << t;
      if (t < 0.0 || t > len) continue;
      double u = t;
      c->PointOn(u, p);
      b.PointOn(w, q);
      EXPECT_NEAR(p.x, q.x, Math3D::metricEpsilon) << i << " " << t;
      EXPECT_NEAR(p.y, q.y, Math3D::metricEpsilon) << i << " " << t;
    }
  }
  EXPECT_GT(chained, 100u);
  for (MbCurve2D* c : top) c->Release();
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, DamagedDocument, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<Damaged>& param) {
                           std::string name = param.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

} // namespace

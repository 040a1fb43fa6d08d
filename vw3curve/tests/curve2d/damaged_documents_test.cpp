// The damaged documents found by fuzzing the 2D curve streams: each reads with the error word
// saying what was wrong (or cleanly, where the damage is in values the reader accepts), every
// object read is used through every operation without a crash or a hang, and what was read is
// written and read back with the same points.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/stream_use.h"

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

// Huge but finite values (trims of 1e15, a range of 1e300) are geometry the reader accepts: those
// documents read cleanly and only their use must stay bounded.
const Damaged kDamaged[] = {
    {"hang-arc-box-fuzzed.tape", tapeTruncated | tapeBadObject | tapeBadReference},
    {"hang-arc-box-huge-trims.tape", 0},
    {"hang-length-evaluation-fuzzed.tape", tapeBadReference},
    {"hang-length-evaluation-unbounded.tape", 0},
    {"hang-nurbs-knots-short-of-range-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"hang-nurbs-knots-short-of-range.tape", tapeBadObject},
    {"hang-nurbs-nan-knot-breakinfo.tape", tapeBadObject},
    {"hang-point-curve-infinite-range.tape", tapeBadObject},
    {"hang-polygon-nan-contour-fuzzed.tape", tapeBadObject | tapeBadReference},
    {"hang-walk-infinite-range.tape", tapeBadObject},
    {"oom-polygon-unbounded-walk.tape", tapeBadObject},
    {"roundtrip-infinite-axis.tape", tapeBadObject},
    {"roundtrip-ulp-drift.tape", tapeTruncated},
    {"slow-and-roundtrip-deep-chain.tape", tapeBadObject | tapeDepth},
    {"ub-bezier-nan-parameter.tape", tapeBadObject},
    {"ub-polyline-nan-parameter.tape", tapeBadObject},
};

INSTANTIATE_TEST_SUITE_P(Fuzzed, DamagedDocument, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<Damaged>& param) {
                           std::string name = param.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

} // namespace

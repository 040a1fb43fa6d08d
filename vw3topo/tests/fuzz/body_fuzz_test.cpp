// The body fuzz target run as a test over its corpus (the seeds, the hostile records and every
// finding mended so far); the hostile records in the corpus are current; and the findings each
// used the way that found them: the use leaves every byte the shell writes as it was, and what is
// written reads back to itself.
#include "vw3topo/fuzz/body_fuzz.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vw3doc/fuzz/file_bytes.h"
#include "platform/vw3doc/tape.h"
#include "testkit/brep/hostile_records.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3topo/hidden/hidden_lines.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

const std::string kCorpus = VW3TOPO_BODY_CORPUS;

std::vector<std::string> CorpusNames() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(kCorpus.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> Bytes(const MbFaceShell& shell) {
  writer out;
  out.writeObjectPointer(&shell);
  return out.Bytes();
}

// The shell at the top of the bytes in a solid without a construction step (as the target wraps
// it), with the reader's error word less its notices; null when there is no shell.
MbSolid* ReadSolid(const std::vector<uint8_t>& bytes, uint32_t& error) {
  reader in(bytes.data(), bytes.size());
  TapeBase* top = in.readObjectPointer();
  error = in.ErrorWord() & ~tapeNoFailureMask;
  auto* shell = dynamic_cast<MbFaceShell*>(top);
  if (shell == nullptr) {
    in.Discard(top);
    return nullptr;
  }
  auto* solid = new MbSolid(shell, nullptr);
  ++solid->useCount;
  return solid;
}

void BoxQuery(MbSolid& solid) {
  MbCube box;
  solid.CalculateGabarit(box);
}

// A grid of every face, which evaluates each surface (and settles an elementary surface's form).
void FaceGrids(MbSolid& solid) {
  PArray<MbFace> faces(0, 1, false);
  solid.GetFacesArray(faces);
  for (MbFace* face : faces) {
    MbGrid grid;
    face->CalculateGrid(0.01, grt_PointsNormals, true, grid);
  }
}

// The hidden lines from (1, 1, 1), as the target draws them.
void HiddenLines(MbSolid& solid) {
  const MbVector3D z(1, 1, 1);
  const MbPlacement3D view(MbCartPoint3D(0, 0, 0), z, MbVector3D(0, 0, 1) | z, false);
  PArray<MbPolygon3D> v(0, 4, true), h(0, 4, true), sv(0, 4, true), sh(0, 4, true);
  CalculateHiddenLines(solid, view, 0, 0.01, v, h, sv, sh);
}

void Nothing(MbSolid&) {}

struct Finding {
  const char* file;
  uint32_t error; // the first read's error word, less the notices
  void (*use)(MbSolid&);
};

class BodyFuzzFinding : public ::testing::TestWithParam<Finding> {};

} // namespace

TEST(BodyFuzz, EveryCorpusFileHolds) {
  const std::vector<std::string> names = CorpusNames();
  ASSERT_GE(names.size(), 31u);
  for (const std::string& name : names) {
    const std::vector<uint8_t> bytes = file_bytes::Read(kCorpus + "/" + name);
    const char* failed = CheckBodyFuzzInput(bytes.data(), bytes.size());
    EXPECT_EQ(failed, nullptr) << name << ": " << failed;
  }
}

// The hostile records are seeds of the target as the seed writer writes them now.
TEST(BodyFuzz, TheHostileRecordsAreCurrentSeeds) {
  for (const testkit::HostileRecord& record : testkit::HostileTopologyRecords())
    EXPECT_EQ(file_bytes::Read(kCorpus + "/" + record.name), record.bytes)
        << record.name << ": run body_fuzz_seeds into the corpus";
}

TEST_P(BodyFuzzFinding, TheUseLeavesWhatIsWrittenAndItReadsBackToItself) {
  const Finding& f = GetParam();
  const std::vector<uint8_t> bytes = file_bytes::Read(kCorpus + "/" + f.file);
  ASSERT_FALSE(bytes.empty()) << f.file;
  uint32_t error = 0;
  MbSolid* solid = ReadSolid(bytes, error);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(error, f.error) << std::hex << error;
  const std::vector<uint8_t> before = Bytes(*solid->GetShell());
  f.use(*solid);
  const std::vector<uint8_t> after = Bytes(*solid->GetShell());
  EXPECT_EQ(after, before);
  uint32_t againError = 0;
  MbSolid* again = ReadSolid(after, againError);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(againError, 0u) << std::hex << againError;
  EXPECT_EQ(again->GetShell()->GetFacesCount(), solid->GetShell()->GetFacesCount());
  EXPECT_EQ(Bytes(*again->GetShell()), after);
  EXPECT_EQ(CheckBodyFuzzInput(bytes.data(), bytes.size()), nullptr);
  again->Release();
  solid->Release();
}

// A sphere of huge axes with an inverted stored box: the box query replaced the box, and the first
// evaluation folded the length of Z into an overflowing radius. Plane faces bounded by loops that
// reach beyond the stored magnitude widened their shared basis to limits its reader refuses.
// Damaged shells whose surface nets grew to a million nodes: the hidden lines made and freed a record
// for each node and dropped the thin hot places one at a time, each drop moving all the rest (the
// hidden lines run within the corpus check; minutes before the nets were capped). Cylinders of a
// thousand hot places over every test point: each point's face-point solves ran through all of them
// (seconds before the tests of a calculation shared one count of solves).
// Damaged shells whose hidden lines walked every piece of a spline edge to the full walk cap, for
// its samples and for its polygon, each piece afresh: they end now that the pieces of one
// calculation share one cap (under the test's timeout, where they ran for a minute and more).
const Finding kFindings[] = {
    {"sphere-box-writes-infinite-radius", tapeBadObject, BoxQuery},
    {"sphere-box-writes-infinite-radius", tapeBadObject, FaceGrids},
    {"shell-with-empty-loop-reads-back-fewer-faces", tapeBadObject, Nothing},
    {"hang-hidden-lines-hot-places", tapeBadObject, Nothing},
    {"hang-hidden-lines-hot-places-2", tapeBadObject, Nothing},
    {"hang-hidden-lines-hot-places-3", tapeBadCount, Nothing},
    {"hang-hidden-lines-node-records", tapeBadCount, Nothing},
    {"hang-hidden-lines-node-records-2", tapeBadCount, Nothing},
    {"hang-hidden-lines-face-points", tapeTruncated | tapeBadReference, Nothing},
    {"hang-hidden-lines-face-points-2", tapeTruncated | tapeBadReference, Nothing},
    {"hang-hidden-lines-spline-piece-polygons", tapeBadObject, HiddenLines},
    {"hang-hidden-lines-spline-piece-polygons-2", tapeBadObject, HiddenLines},
    {"hang-hidden-lines-spline-piece-polygons-3",
     tapeBadObject | tapeBadReference | tapeBadCount | tapeTruncated, HiddenLines},
    {"hang-hidden-lines-spline-piece-polygons-4", 0u, HiddenLines},
    {"hang-hidden-lines-spline-piece-polygons-5", tapeBadObject, HiddenLines},
    {"hang-hidden-lines-sample-params", tapeBadReference | tapeTruncated, HiddenLines},
    {"hang-hidden-lines-hot-curves", tapeBadCount, HiddenLines},
    // Damaged shells whose hidden lines (run by the check) crossed every pair of projected pieces
    // or outlines over every pair of their hot boxes, each pair with a count of its own.
    {"hang-hidden-lines-piece-crossings", tapeTruncated | tapeBadCount, Nothing},
    {"hang-hidden-lines-piece-crossings-2", tapeBadObject, Nothing},
    {"hang-hidden-lines-piece-crossings-3", tapeBadObject, Nothing},
    {"hang-hidden-lines-piece-crossings-4", tapeTruncated | tapeBadReference, Nothing},
    {"hang-hidden-lines-outline-pairs", tapeTruncated | tapeBadReference, Nothing},
    // A damaged shell whose outline, cut at a thousand cusps, gave every part a detach edge of its
    // own that walked the outline's samples anew: the parts now share one sampling of their curve.
    {"hang-hidden-lines-detach-curve-sort", tapeBadObject, HiddenLines},
    {"hang-hidden-lines-sample-params-2", tapeBadObject, HiddenLines},
    // A cylinder of long Z and short X under a contour a hair below its end: its v region was
    // measured with the lengths folded in only after the first evaluation, so what the use wrote
    // read back with the contour taken into wider limits and an emptied box.
    {"roundtrip-face-read-widens-folded-cylinder-limits", tapeBadObject, Nothing},
};

INSTANTIATE_TEST_SUITE_P(Corpus, BodyFuzzFinding, ::testing::ValuesIn(kFindings));

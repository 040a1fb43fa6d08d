// The topology library as a whole through the object stream: every fixture in both forms reads
// back IsSame with the same walk, names and counts and rewrites to the same bytes; every prefix and
// every single-byte change of a small document is read without harm; the hostile records read with
// their failures and round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/hostile_records.h"
#include "vw3topo/fuzz/body_fuzz.h"
#include "vw3topo/tests/topology/shells.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

using topotest::Fixtures;
using topotest::FormName;
using topotest::Held;
using topotest::kForms;

TEST(TopologyPersistence, FixturesReadBackTheSameAndRewriteToTheSameBytes) {
  for (const topotest::Fixture& f : Fixtures())
    for (testkit::BrepForm form : kForms) {
      SCOPED_TRACE(std::string(f.name) + ", " + FormName(form));
      Held held(f.make(form));
      const std::vector<uint8_t> bytes = testkit::SolidBytes(*held.solid);
      uint32_t failure = ~0u;
      Held back(testkit::ReadSolid(bytes, failure));
      ASSERT_NE(back.solid, nullptr);
      EXPECT_EQ(failure, 0u);
      EXPECT_TRUE(back.solid->IsSame(*held.solid));
      EXPECT_EQ(back.solid->GetFacesCount(), f.faces);
      const std::vector<std::string> d = testkit::CompareWalks(held.shell(), back.shell());
      EXPECT_TRUE(d.empty()) << d.front();
      EXPECT_EQ(testkit::SolidBytes(*back.solid), bytes);
    }
}

TEST(TopologyPersistence, EveryPrefixAndByteChangeOfASmallDocumentIsReadWithoutHarm) {
  const topotest::Fixture* small[] = {&Fixtures()[0], &Fixtures()[2]}; // box and cylinder
  for (const topotest::Fixture* f : small)
    for (testkit::BrepForm form : kForms) {
      SCOPED_TRACE(std::string(f->name) + ", " + FormName(form));
      Held held(f->make(form));
      const std::vector<uint8_t> bytes = testkit::SolidBytes(*held.solid);
      for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        uint32_t failure = 0;
        MbSolid* s = testkit::ReadSolid(prefix, failure);
        // A cut document is never read as whole without a failure.
        if (s != nullptr) {
          EXPECT_NE(failure, 0u) << "prefix " << n;
          s->Release();
        }
      }
      for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        changed[i] ^= 0xA5;
        uint32_t failure = 0;
        MbSolid* s = testkit::ReadSolid(changed, failure);
        if (s != nullptr) {
          // Whatever was read can be written and walked again.
          EXPECT_FALSE(testkit::SolidBytes(*s).empty());
          s->Release();
        }
      }
    }
}

// Each hostile record reads without harm, its reader setting the failure it must; the shell read
// is used as the body fuzz target uses it, and what it writes, before the use and after it, reads
// back cleanly to itself.
TEST(TopologyPersistence, HostileRecordsReadWithTheirFailureAndRoundTrip) {
  const std::vector<testkit::HostileRecord> records = testkit::HostileTopologyRecords();
  ASSERT_EQ(records.size(), 13u);
  for (const testkit::HostileRecord& k : records) {
    SCOPED_TRACE(k.name);
    reader r(k.bytes.data(), k.bytes.size());
    TapeBase* top = r.readObjectPointer();
    auto* shell = dynamic_cast<MbFaceShell*>(top);
    ASSERT_NE(shell, nullptr);
    const uint32_t failure = r.ErrorWord() & ~tapeNoFailureMask;
    if (k.failure == 0) {
      EXPECT_EQ(failure, 0u) << std::hex << failure;
    } else {
      EXPECT_NE(failure & k.failure, 0u) << std::hex << failure;
    }
    auto* solid = new MbSolid(shell, nullptr);
    ++solid->useCount;
    Held held(solid);
    EXPECT_EQ(held.shell().GetFacesCount(), k.faces);
    const std::vector<uint8_t> written = testkit::SolidBytes(*held.solid);
    uint32_t again = ~0u;
    Held back(testkit::ReadSolid(written, again));
    ASSERT_NE(back.solid, nullptr);
    EXPECT_EQ(again, 0u) << std::hex << again;
    EXPECT_EQ(back.solid->GetFacesCount(), k.faces);
    EXPECT_EQ(testkit::SolidBytes(*back.solid), written);
    const char* failed = CheckBodyFuzzInput(k.bytes.data(), k.bytes.size());
    EXPECT_EQ(failed, nullptr) << failed;
  }
}

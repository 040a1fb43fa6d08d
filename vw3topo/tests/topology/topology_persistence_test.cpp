// The topology library as a whole through the object stream: every fixture in both forms reads
// back IsSame with the same walk, names and counts and rewrites to the same bytes; every prefix and
// every single-byte change of a small document is read without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/brep/brep_stream.h"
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

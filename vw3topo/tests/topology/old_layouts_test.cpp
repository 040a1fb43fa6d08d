// The topology readers over every record layout of the stream: the kit's fixtures written in the
// layout of each version (testkit/brep/old_records.h) read back to the same walk, and the crafted
// bytes of the current version equal to the system writer's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/old_records.h"
#include "vw3topo/tests/topology/shells.h"

using testkit::BrepForm;
using topotest::Fixture;
using topotest::Fixtures;
using topotest::FormName;
using topotest::Held;
using topotest::kForms;

namespace {

// Each version on both sides of the gates of the topology records, from the oldest crafted on.
const int32_t kVersions[] = {0x0580000A, 0x0580000B, 0x0580000C, 0x0580000D, 0x0580001C,
                             0x05900016, 0x05900017, 0x0590004E, 0x0590004F, TAPE_CURRENT_VERSION};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 8; ++i) text += lines[i] + "\n";
  return text;
}

} // namespace

TEST(OldLayouts, EveryFixtureReadsBackFromEveryLayout) {
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) {
      Held held(f.make(form));
      for (int32_t version : kVersions) {
        SCOPED_TRACE(testing::Message()
                     << f.name << ", " << FormName(form) << ", version " << std::hex << version);
        const std::vector<uint8_t> bytes = testkit::SolidBytesAt(*held.solid, version);
        ASSERT_FALSE(bytes.empty());
        reader header(bytes.data(), bytes.size());
        EXPECT_EQ(header.Version(), version);
        uint32_t failure = 0;
        Held back(testkit::ReadSolid(bytes, failure));
        EXPECT_EQ(failure, 0u);
        ASSERT_NE(back.solid, nullptr);
        ASSERT_NE(back.solid->GetShell(), nullptr);
        const std::vector<std::string> differences = testkit::CompareWalks(held.shell(), back.shell());
        EXPECT_TRUE(differences.empty()) << Lines(differences);
      }
    }
}

TEST(OldLayouts, TheCurrentLayoutIsTheWritersOwn) {
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) {
      SCOPED_TRACE(std::string(f.name) + ", " + FormName(form));
      Held held(f.make(form));
      EXPECT_EQ(testkit::SolidBytesAt(*held.solid, TAPE_CURRENT_VERSION), testkit::SolidBytes(*held.solid));
    }
}

TEST(OldLayouts, EachLayoutBelongsToItsVersions) {
  // The bytes of the last version before a gate, read as a body of the gate's version (and the
  // gate's read as the version before), do not give the solid back: the layouts really differ.
  Held held(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, BrepForm::Bare));
  for (int32_t gate : {0x0580000C, 0x0580000D, 0x05900017, 0x0590004F}) {
    for (int32_t written : {gate - 1, gate}) {
      const int32_t readAs = written == gate ? gate - 1 : gate;
      SCOPED_TRACE(testing::Message() << std::hex << "written " << written << " read as " << readAs);
      const std::vector<uint8_t> bytes = testkit::SolidBytesAt(*held.solid, written);
      reader in(bytes.data() + tapeHeaderSize, bytes.size() - tapeHeaderSize, readAs);
      TapeBase* top = in.readObjectPointer();
      auto* solid = dynamic_cast<MbSolid*>(top);
      const bool failed = (in.ErrorWord() & ~tapeNoFailureMask) != 0;
      bool same = false;
      if (solid != nullptr && solid->GetShell() != nullptr)
        same = testkit::CompareWalks(held.shell(), *solid->GetShell()).empty();
      EXPECT_TRUE(failed || !same);
      if (solid != nullptr) {
        ++solid->useCount;
        solid->Release();
      } else {
        in.Discard(top);
      }
    }
  }
}

TEST(OldLayouts, VersionsOutsideTheCraftedRangeGiveNoBytes) {
  Held held(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, BrepForm::Bare));
  EXPECT_TRUE(testkit::SolidBytesAt(*held.solid, testkit::oldestCraftedVersion - 1).empty());
  EXPECT_TRUE(testkit::SolidBytesAt(*held.solid, TAPE_CURRENT_VERSION + 1).empty());
  EXPECT_FALSE(testkit::SolidBytesAt(*held.solid, testkit::oldestCraftedVersion).empty());
}

// Stored names and name makers: one table of crafted records per type, each read at its document
// version and then written and read back at the current one; damaged records; what writers write.
#include <gtest/gtest.h>

#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/name.h"

using topotest::Body;
using topotest::BodyOf;
using topotest::ExpectReadExactly;
using topotest::Failure;
using topotest::IdsOf;
using topotest::Range;
using Ids = std::vector<unsigned int>;

namespace {

// The document versions on each side of every gate of the stored names.
constexpr int32_t kOldest = 0x0580000B;      // general lists, no version byte
constexpr int32_t kLastGeneral = 0x0580000C; // general lists, no version byte
constexpr int32_t kFirstSmall = 0x0580000D;  // small lists, no version byte
constexpr int32_t kNoByte = 0x0590004E;      // small lists, no version byte
constexpr int32_t kByte = 0x0590004F;        // small lists and the version byte

// Writes the object, reads it back at the current version and gives what was read.
template <class T>
T WrittenAndRead(const T& object, std::vector<uint8_t>* bytes = nullptr) {
  writer w;
  w << object;
  EXPECT_EQ(Failure(w), 0u);
  const std::vector<uint8_t> body = BodyOf(w);
  if (bytes) *bytes = body;
  reader r(body.data(), body.size(), TAPE_CURRENT_VERSION);
  T back;
  r >> back;
  EXPECT_EQ(Failure(r), 0u);
  EXPECT_EQ(r.BytesLeft(), 0u);
  return back;
}

} // namespace

TEST(NameStream, CraftedNamesReadAtEachVersionGate) {
  const struct Case {
    int32_t version;
    Body body;
    Ids held; // the ids the name held before the read
    Ids ids;
    unsigned char nameVersion;
  } cases[] = {
      // At 0x0580000C and below: a general list appended to the held ids; the version from the document.
      {kOldest, Body().U32(2).Ids({11, 12}), {}, {11, 12}, 0},
      {kOldest, Body().U32(2).Ids({11, 12}), {1, 2}, {1, 2, 11, 12}, 0},
      {kLastGeneral, Body().U32(3).Ids({5, 6, 7}), {9}, {9, 5, 6, 7}, 0},
      {kLastGeneral, Body().U32(0), {9}, {9}, 0},
      // Above it: a small list in place of the held ids.
      {kFirstSmall, Body().U8(2).Ids({11, 12}), {1, 2}, {11, 12}, 0},
      {kFirstSmall, Body().U8(0), {1, 2}, {}, 0},
      {kNoByte, Body().U8(1).Ids({3}), {}, {3}, 4},
      {0x05900019, Body().U8(1).Ids({3}), {}, {3}, 2},
      {0x05900022, Body().U8(1).Ids({3}), {}, {3}, 3},
      // From 0x0590004F on: the version byte.
      {kByte, Body().U8(2).Ids({11, 12}).U8(1), {1}, {11, 12}, 1},
      {TAPE_CURRENT_VERSION, Body().U8(3).Ids({1, 2, 3}).U8(4), {}, {1, 2, 3}, 4},
      {TAPE_CURRENT_VERSION, Body().U8(254).Run(0, 254).U8(2), {}, Range(0, 254), 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " " << k.ids.size() << " ids");
    MbName name;
    for (unsigned int id : k.held) name.Ids().Add(id);
    name.Ids().SetTag(1);
    ExpectReadExactly(k.body, k.version, name);
    EXPECT_EQ(IdsOf(name.Ids()), k.ids);
    EXPECT_EQ(name.Ids().GetVersion(), k.nameVersion);
    EXPECT_EQ(name.Ids().GetTag(), 1); // never stored
    EXPECT_EQ(name.AltIds(), nullptr);

    std::vector<uint8_t> written;
    const MbName back = WrittenAndRead(name, &written);
    EXPECT_EQ(IdsOf(back.Ids()), k.ids);
    EXPECT_EQ(back.Ids().GetVersion(), k.nameVersion);
    EXPECT_EQ(back.Ids().GetTag(), 0);
    Body expect;
    expect.U8(static_cast<unsigned>(k.ids.size()));
    for (unsigned int id : k.ids) expect.U32(id);
    expect.U8(k.nameVersion);
    EXPECT_EQ(written, expect.bytes);
  }
}

TEST(NameStream, TheAlternativeIdsAreNotStored) {
  MbName name;
  name.Ids().Add(5);
  name.Names(2).Add(6);
  std::vector<uint8_t> written;
  const MbName back = WrittenAndRead(name, &written);
  EXPECT_EQ(written, Body().U8(1).U32(5).U8(4).bytes);
  EXPECT_EQ(back.AltIds(), nullptr);
}

TEST(NameStream, DamagedNamesFailTheRead) {
  Ids fullAfterOne = Range(100, 253);
  fullAfterOne.push_back(5); // the first old id fits, the second does not
  const struct Case {
    const char* what;
    int32_t version;
    Body body;
    Ids held;
    Ids ids;
    uint32_t failure;
  } cases[] = {
      {"a count byte of 255", TAPE_CURRENT_VERSION, Body().U8(255).Run(0, 255).U8(4), {1}, {}, tapeBadObject},
      {"a count byte of 255, old small form",
       kFirstSmall,
       Body().U8(255).Run(0, 255),
       {1},
       {},
       tapeBadObject},
      {"more old ids than a name holds",
       kOldest,
       Body().U32(300).Run(0, 300),
       {},
       Range(0, 254),
       tapeBadObject},
      {"old ids beyond the held ones", kLastGeneral, Body().U32(2).Ids({5, 6}), Range(100, 253), fullAfterOne,
       tapeBadObject},
      {"a hostile old count", kOldest, Body().U32(0xFFFFFFF0u).Ids({1, 2}), {7}, {7}, tapeBadCount},
      {"an old count beyond the bytes", kOldest, Body().U32(3).Ids({1, 2}).U8(0), {7}, {7}, tapeBadCount},
      {"cut short", TAPE_CURRENT_VERSION, Body().U8(3).Ids({1}), {}, {1}, tapeTruncated},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reader r(k.body.bytes.data(), k.body.bytes.size(), k.version);
    MbName name;
    for (unsigned int id : k.held) name.Ids().Add(id);
    r >> name;
    EXPECT_NE(Failure(r) & k.failure, 0u);
    EXPECT_EQ(IdsOf(name.Ids()), k.ids);
  }
}

TEST(NameStream, AFailedReaderLeavesANameEmpty) {
  const Body body = Body().U8(2).Ids({1, 2}).U8(4);
  reader r(body.bytes.data(), body.bytes.size(), TAPE_CURRENT_VERSION);
  r.SetError(tapeBadObject);
  MbName name;
  name.Ids().Add(8);
  r >> name;
  EXPECT_EQ(name.Ids().Count(), 0u);
  EXPECT_EQ(name.Ids().GetAddr(), nullptr);
}

TEST(NameStream, CraftedNameMakersReadAtEachVersionGate) {
  const struct Case {
    int32_t version;
    Body body;
    unsigned int mainName;
    unsigned char nameVersion;
  } cases[] = {
      {kOldest, Body().U32(70), 70, 0},     {kLastGeneral, Body().U32(70), 70, 0},
      {kFirstSmall, Body().U32(70), 70, 0}, {kNoByte, Body().U32(0xFFFFFFFFu), 0xFFFFFFFFu, 4},
      {kByte, Body().U32(70).U8(2), 70, 2}, {TAPE_CURRENT_VERSION, Body().U32(71).U8(4), 71, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    MbNameMaker maker(1, 3);
    ExpectReadExactly(k.body, k.version, maker);
    EXPECT_EQ(maker.GetMainName(), k.mainName);
    EXPECT_EQ(maker.GetVersion(), k.nameVersion);
    std::vector<uint8_t> written;
    const MbNameMaker back = WrittenAndRead(maker, &written);
    EXPECT_EQ(written, Body().U32(k.mainName).U8(k.nameVersion).bytes);
    EXPECT_EQ(back.GetMainName(), k.mainName);
    EXPECT_EQ(back.GetVersion(), k.nameVersion);
  }
}

TEST(NameStream, CraftedSequenceMakersReadAtEachVersionGate) {
  const struct Case {
    int32_t version;
    Body body;
    Ids ids;
    unsigned int mainName;
    unsigned char nameVersion; // 3: left as it was
    unsigned int offset;
  } cases[] = {
      // At 0x0580000C and below: one general list whose first id is the main name.
      {kOldest, Body().U32(3).Ids({50, 1, 2}), {1, 2}, 50, 3, 0},
      {kLastGeneral, Body().U32(1).Ids({50}), {}, 50, 3, 0},
      {kLastGeneral, Body().U32(0), {}, 0, 3, 0},
      // Above: the ids, the maker, the offset.
      {kFirstSmall, Body().U32(2).Ids({1, 2}).U32(50).U32(6), {1, 2}, 50, 0, 6},
      {kNoByte, Body().U32(0).U32(50).U32(6), {}, 50, 4, 6},
      {kByte, Body().U32(1).Ids({9}).U32(50).U8(1).U32(6), {9}, 50, 1, 6},
      {TAPE_CURRENT_VERSION, Body().U32(300).Run(1, 300).U32(50).U8(4).U32(0xFFFFFFFFu), Range(1, 300), 50, 4,
       0xFFFFFFFFu},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    MbSNameMaker maker(1, 3);
    maker.Add(99);
    maker.SetEndFaceOffset(8);
    maker.SetFlag(5);
    ExpectReadExactly(k.body, k.version, maker);
    EXPECT_EQ(IdsOf(maker), k.ids);
    EXPECT_EQ(maker.GetMainName(), k.mainName);
    EXPECT_EQ(maker.GetVersion(), k.nameVersion);
    EXPECT_EQ(maker.GetEndFaceOffset(), k.offset);
    EXPECT_EQ(maker.GetFlag(), 5); // never stored

    const MbSNameMaker back = WrittenAndRead(maker);
    EXPECT_EQ(IdsOf(back), k.ids);
    EXPECT_EQ(back.GetMainName(), k.mainName);
    EXPECT_EQ(back.GetVersion(), k.nameVersion);
    EXPECT_EQ(back.GetEndFaceOffset(), k.offset);
    EXPECT_EQ(back.GetFlag(), 0);
  }
}

TEST(NameStream, AHostileSequenceCountFailsFast) {
  const Body body = Body().U32(0xFFFFFFFFu).Ids({1, 2}).U32(50).U8(4).U32(0);
  reader r(body.bytes.data(), body.bytes.size(), TAPE_CURRENT_VERSION);
  MbSNameMaker maker;
  r >> maker;
  EXPECT_NE(Failure(r) & tapeBadCount, 0u);
  EXPECT_EQ(maker.Count(), 0u);
}

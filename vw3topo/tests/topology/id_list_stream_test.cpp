// The two stream forms of id lists: crafted records read back, damaged and hostile counts, failed
// streams, and what the writers write.
#include <gtest/gtest.h>

#include "vw3topo/tests/topology/id_lists.h"
#include "vw3topo/topology/id_arr.h"

using topotest::Body;
using topotest::BodyOf;
using topotest::Failure;
using topotest::IdsOf;
using topotest::Range;

namespace {

// A zero failure asks for a read that succeeds and takes exactly the body; otherwise ids says what
// survives the failure.
struct ListCase {
  const char* what;
  Body body;
  std::vector<unsigned int> ids; // what the list holds after the read
  uint32_t failure;              // the failure bits expected (0: none)
};

// Reads the body into a list that held ids before; a read that succeeds takes exactly its bytes.
template <class List>
void ExpectRead(const ListCase& k) {
  SCOPED_TRACE(k.what);
  List list;
  // The list starts with two ids, so a read that added to the old contents, or left them in place
  // on failure, would show up in the final comparison.
  list.Add(42);
  list.Add(43);
  if (k.failure == 0) {
    topotest::ExpectReadExactly(k.body, TAPE_CURRENT_VERSION, list);
  } else {
    reader r(k.body.bytes.data(), k.body.bytes.size(), TAPE_CURRENT_VERSION);
    r >> list;
    // Masking with the expected bit lets the reader raise further bits as well; the test asks just
    // for this one.
    EXPECT_EQ(Failure(r) & k.failure, k.failure);
  }
  EXPECT_EQ(IdsOf(list), k.ids);
}

} // namespace

TEST(IdListStream, SmallListsReadAsStoredOrFailSafely) {
  // A cut list keeps the ids that were read whole: five announced and two present leaves {1, 2},
  // and a stray byte 9 after the id 1 is not enough for a second id. A count of 255 leaves
  // nothing, although all its ids are there.
  const ListCase cases[] = {
      {"count 0", Body().U8(0), {}, 0},
      {"three ids", Body().U8(3).Ids({7, 8, 0xFFFFFFFFu}), {7, 8, 0xFFFFFFFFu}, 0},
      {"254 ids, the most a list holds", Body().U8(254).Run(1000, 254), Range(1000, 254), 0},
      {"count 255, more than a list holds", Body().U8(255).Run(1000, 255), {}, tapeBadObject},
      {"cut in the middle", Body().U8(5).Ids({1, 2}), {1, 2}, tapeTruncated},
      {"cut inside an id", Body().U8(2).U32(1).U8(9), {1}, tapeTruncated},
      {"no count", Body(), {}, tapeTruncated},
  };
  for (const ListCase& k : cases) ExpectRead<LiSArray<unsigned int>>(k);
}

TEST(IdListStream, ASmallListOfCountZeroHasNoStorage) {
  const Body body = Body().U8(0);
  reader r(body.bytes.data(), body.bytes.size(), TAPE_CURRENT_VERSION);
  MbIdArr list;
  list.Add(1);
  r >> list;
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.GetAddr(), nullptr);
}

TEST(IdListStream, AShortSmallListKeepsItsRoomRounded) {
  const Body body = Body().U8(200).Ids({1, 2, 3});
  reader r(body.bytes.data(), body.bytes.size(), TAPE_CURRENT_VERSION);
  MbIdArr list;
  r >> list;
  ASSERT_EQ(list.Count(), 3u);
  // The room follows the three ids that arrived, 3 rounded up to 4, not the 200 announced, so the
  // next Add still fits.
  EXPECT_EQ(list.Room(), 4u);
  EXPECT_TRUE(list.Add(4));
  EXPECT_EQ(IdsOf(list), (std::vector<unsigned int>{1, 2, 3, 4}));
}

TEST(IdListStream, GeneralListsReadAsStoredOrFailSafely) {
  // Here the count takes four bytes and is checked against the bytes left: four ids need 16 and 12
  // are there, so the read fails with nothing kept, where a small list would keep the three.
  const ListCase cases[] = {
      {"count 0", Body().U32(0), {}, 0},
      {"three ids", Body().U32(3).Ids({7, 8, 9}), {7, 8, 9}, 0},
      {"more than a small list holds", Body().U32(3000).Run(5, 3000), Range(5, 3000), 0},
      {"a hostile count", Body().U32(0xFFFFFFFFu).Ids({1, 2, 3}), {}, tapeBadCount},
      {"a count a little beyond the bytes", Body().U32(4).Ids({1, 2, 3}), {}, tapeBadCount},
      {"no count", Body().U8(1), {}, tapeTruncated},
  };
  for (const ListCase& k : cases) ExpectRead<SArray<unsigned int>>(k);
}

TEST(IdListStream, AFailedReaderLeavesListsEmpty) {
  const Body small = Body().U8(2).Ids({1, 2});
  const Body general = Body().U32(2).Ids({1, 2});
  {
    reader r(small.bytes.data(), small.bytes.size(), TAPE_CURRENT_VERSION);
    // The error is set before the read although the body itself is sound. The id 5 must still go,
    // so that old ids are not mistaken for read ones.
    r.SetError(tapeBadObject);
    MbIdArr list;
    list.Add(5);
    r >> list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.GetAddr(), nullptr);
  }
  {
    reader r(general.bytes.data(), general.bytes.size(), TAPE_CURRENT_VERSION);
    r.SetError(tapeBadObject);
    SArray<unsigned int> list;
    list.Add(5);
    r >> list;
    EXPECT_EQ(list.Count(), 0u);
  }
}

TEST(IdListStream, WritersWriteCountThenIds) {
  MbIdArr small;
  for (unsigned int v : {1u, 0x01020304u}) small.Add(v);
  SArray<unsigned int> general;
  for (unsigned int v : {9u, 8u, 7u}) general.Add(v);
  writer w;
  w << small << general;
  EXPECT_EQ(Failure(w), 0u);
  EXPECT_EQ(BodyOf(w), Body().U8(2).Ids({1, 0x01020304u}).U32(3).Ids({9, 8, 7}).bytes);

  // Read back: the same ids.
  const std::vector<uint8_t> bytes = BodyOf(w);
  reader r(bytes.data(), bytes.size(), TAPE_CURRENT_VERSION);
  MbIdArr small2;
  SArray<unsigned int> general2;
  r >> small2 >> general2;
  EXPECT_EQ(Failure(r), 0u);
  EXPECT_EQ(IdsOf(small2), IdsOf(small));
  EXPECT_EQ(IdsOf(general2), IdsOf(general));
}

TEST(IdListStream, AFailedWriterStopsBeforeTheIds) {
  MbIdArr small;
  small.Add(1);
  SArray<unsigned int> general;
  general.Add(2);
  writer w;
  w.SetError(tapeIoError);
  w << small << general;
  // These five bytes are the two counts, one byte for small and four for general. The ids 1 and 2
  // are absent, because the writer had failed before the first list.
  EXPECT_EQ(BodyOf(w), Body().U8(1).U32(1).bytes);
}

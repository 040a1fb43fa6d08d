/*
 * Checks the image table through the loaded library, as a host would use it: reference counts,
 * lookup of known and unknown pairs, the contents of the three lists, loading and caching of
 * groups, and life after the last unload. Pictures are compared as drawn pixels against the
 * library's own bitmaps. The library's lists and table can outlast a single test, so the tests
 * that load groups measure against the image count they find at their start rather than a fixed
 * number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vw3doc/system/hash.h"
#include "platform/winui/image/bitmap.h"
#include "vrtres/imgtable/img_data.h"
#include "vrtres/tests/host.h"

namespace {

short HashOf(const char* name) { return static_cast<short>(hash(name) & 0xFFFF); }

// The list's image `index` against bitmap `id` of the library, both as drawn pixels.
void ExpectImageIsBitmap(const TImageList& list, int32_t index, HINSTANCE instance, uint32_t id) {
  // The bitmap goes through a list of its own with the same image width and mask, so that masked
  // pixels come out alike on both sides of the comparison.
  TImageList expected(TBitmap(instance, id), list.GetImageWidth(), 1, MakeColor(0xC0, 0xC0, 0xC0));
  ASSERT_EQ(expected.GetImageCount(), 1) << id;
  std::vector<uint32_t> got, want;
  ASSERT_TRUE(list.GetImage(index, got));
  ASSERT_TRUE(expected.GetImage(0, want));
  EXPECT_EQ(got, want) << "image " << index << " bitmap " << id;
}

// The group that one test breaks; no other test loads it, so the tests also pass in one process.
const int32_t brokenGroup = 298;

// Gives the caller's reference back at the end of a test.
struct TableRef {
  IfImgTable* table;
  ~TableRef() {
    // A failed ASSERT_NE on a null table returns from the test, and this destructor still runs
    // then.
    if (table) table->Release();
  }
  IfImgTable* operator->() const { return table; }
};

} // namespace

TEST_F(VrtresHost, TheFactoryGivesTheOneTableFor10000Only) {
  TableRef first{factory_(IID_IfImgTable)};
  TableRef second{factory_(IID_IfImgTable)};
  ASSERT_NE(first.table, nullptr);
  EXPECT_EQ(first.table, second.table);
  // 0 is in the list on purpose: QueryInterface answers it as the identity number, but the factory
  // does not.
  for (unsigned id : {0u, 1u, 2021u, 9999u, 10001u}) EXPECT_EQ(factory_(id), nullptr) << id;
  // The library's holder and our two references.
  EXPECT_EQ(first->AddRef(), 4u);
  EXPECT_EQ(first->Release(), 3u);
}

TEST_F(VrtresHost, TheTableAnswersIdentityAndItsOwnNumber) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  // AddRef gives the new total, so one less is the count before it. With the library's holder and
  // our reference that is 2: AddRef gives 3, count is 2, and Release goes back to 2.
  const unsigned count = table->AddRef() - 1;
  table->Release();
  for (unsigned id : {IID_IfIdentity, IID_IfImgTable}) {
    IfSomething* p = table->QueryInterface(id);
    EXPECT_EQ(p, static_cast<IfSomething*>(table.table)) << id;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Release(), count) << id; // the query added one reference
  }
  for (unsigned id : {1u, 2021u, 8001u, 10001u}) EXPECT_EQ(table->QueryInterface(id), nullptr) << id;
}

TEST_F(VrtresHost, TheClassHashesAreDistinctInTheirLowBits) {
  std::set<std::string> names;
  std::set<uint16_t> hashes;
  for (const ImgClassRow& row : imgClassRows) {
    names.insert(row.name);
    hashes.insert(static_cast<uint16_t>(HashOf(row.name)));
  }
  // The 73 rows hold 69 names, because PartInstance and AssemblyInstance each appear with three
  // variants.
  EXPECT_EQ(names.size(), 69u);
  // Two names with the same low bits would be equal keys wherever their variants match, and the
  // table would refuse the second row, leaving its class with the other one's picture.
  EXPECT_EQ(hashes.size(), names.size());
  // Some are negative as a host's short: the order and the lookup must take them as unsigned.
  EXPECT_GT(std::count_if(hashes.begin(), hashes.end(), [](uint16_t h) { return h >= 0x8000; }), 0);
  EXPECT_GT(std::count_if(hashes.begin(), hashes.end(), [](uint16_t h) { return h < 0x8000; }), 0);
}

TEST_F(VrtresHost, TheTableKeepsItsRowsInUnsignedOrder) {
  ImgDataTable table(imgClassRowCount);
  std::vector<ImgData> rows;
  for (const ImgClassRow& row : imgClassRows) {
    const ImgData data = {static_cast<uint16_t>(HashOf(row.name)), row.variant, row.group, 0};
    unsigned at = 0;
    EXPECT_NE(table.Add(data, at), nullptr) << row.name << " " << row.variant;
    EXPECT_EQ(table.Add(data, at), nullptr); // equal pairs go in once
    rows.push_back(data);
  }
  // The expected order is worked out without ImgData's own operator, so a mistake there shows up.
  // Hash 2 with variant 1 sorts as 131073, after every variant of hash 1.
  std::sort(rows.begin(), rows.end(), [](const ImgData& a, const ImgData& b) {
    return static_cast<unsigned>(a.hash) * 65536u + a.variant <
           static_cast<unsigned>(b.hash) * 65536u + b.variant;
  });
  ASSERT_EQ(table.Count(), rows.size());
  for (unsigned i = 0; i < table.Count(); ++i) {
    EXPECT_EQ(table[i].hash, rows[i].hash) << i;
    EXPECT_EQ(table[i].variant, rows[i].variant) << i;
    EXPECT_EQ(table[i].group, rows[i].group) << i;
  }
}

TEST_F(VrtresHost, UnknownPairsGiveTheDocumentPicture) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  // Asking for the list first makes it exist with its page and overlays, so the count at the end
  // can only differ if a lookup loaded a group.
  const int32_t count = table->GetImageList()->GetImageCount();
  struct Case {
    const char* name;
    short variant;
  };
  const Case cases[] = {{"NoSuchClass", 0}, {"PartInstance", 3}, {"Detail3D", 1}, {"Detail3D", -1}, {"", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(table->GetImageIndex(HashOf(c.name), c.variant), 0) << c.name << c.variant;
  // A probe value below could happen to be the hash of a real class, which would rightly have a
  // picture, so such values are left out.
  std::set<uint16_t> known;
  for (const ImgClassRow& row : imgClassRows) known.insert(static_cast<uint16_t>(HashOf(row.name)));
  for (int h : {0, 1, 0x7FFF, 0x8000, 0xFFFF}) // the ends of both signed halves
    if (!known.count(static_cast<uint16_t>(h))) {
      EXPECT_EQ(table->GetImageIndex(static_cast<short>(static_cast<uint16_t>(h)), 0), 0) << h;
    }
  EXPECT_EQ(table->GetImageList()->GetImageCount(), count); // nothing loaded
}

TEST_F(VrtresHost, TheMainListStartsWithThePageAndTheOverlays) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  TImageList* list = table->GetImageList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(table->GetImageList(), list);
  // At least 4 rather than exactly 4, since groups loaded by other tests in the same process come
  // after the page and the overlays.
  ASSERT_GE(list->GetImageCount(), 4);
  EXPECT_EQ(list->GetImageWidth(), 20);
  EXPECT_EQ(list->GetImageHeight(), 20);
  ExpectImageIsBitmap(*list, 0, instance_, IDB_IMG_DOCUMENT);
  const uint32_t overlays[] = {IDB_IMG_ERROR, IDB_IMG_CHECK, IDB_IMG_ERRCHECK};
  for (int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(list->GetOverlayImage(k), k);
    ExpectImageIsBitmap(*list, k, instance_, overlays[k - 1]);
  }
  EXPECT_EQ(list->GetOverlayImage(4), -1);
}

TEST_F(VrtresHost, TheMarkListsAreStripsOfThree) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  TImageList* lock = table->GetLockImageList();
  TImageList* box = table->GetBoxImageList();
  ASSERT_NE(lock, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(lock, box);
  EXPECT_EQ(table->GetLockImageList(), lock);
  EXPECT_EQ(table->GetBoxImageList(), box);
  for (TImageList* list : {lock, box}) {
    EXPECT_EQ(list->GetImageCount(), 3);
    EXPECT_EQ(list->GetImageWidth(), 8);
    EXPECT_EQ(list->GetImageHeight(), 16);
    std::vector<uint32_t> blank;
    ASSERT_TRUE(list->GetImage(0, blank));
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](uint32_t p) { return p == 0; })); // all mask
  }
}

TEST_F(VrtresHost, AGroupLoadsOnceBlueAtTheIndexGiven) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  TImageList* list = table->GetImageList();
  const int32_t before = list->GetImageCount();
  const int32_t index = table->GetImageIndex(HashOf("BaseLoft"), 0);
  // Four pictures are added at before to before + 3, and blue goes in last. This holds only while
  // group 128 is not loaded yet: the test further down that walks through every row loads it too,
  // so in one process this test has to run before that one.
  EXPECT_EQ(index, before + 3);
  EXPECT_EQ(list->GetImageCount(), before + 4);
  for (int32_t k = 0; k < 4; ++k) ExpectImageIsBitmap(*list, index - k, instance_, 128 + k);
  EXPECT_EQ(table->GetImageIndex(HashOf("BaseLoft"), 0), index);
  EXPECT_EQ(table->GetImageIndex(HashOf("BossLoft"), 0), index); // the same group, not loaded again
  EXPECT_EQ(list->GetImageCount(), before + 4);
}

TEST_F(VrtresHost, PartInstanceVariantsHaveTheirOwnPictures) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  const int32_t v0 = table->GetImageIndex(HashOf("PartInstance"), 0);
  const int32_t v1 = table->GetImageIndex(HashOf("PartInstance"), 1);
  const int32_t v2 = table->GetImageIndex(HashOf("PartInstance"), 2);
  EXPECT_GT(v0, 0);
  EXPECT_GT(v1, 0);
  EXPECT_GT(v2, 0);
  EXPECT_NE(v0, v1);
  EXPECT_NE(v1, v2);
  EXPECT_NE(v0, v2);
  EXPECT_EQ(table->GetImageIndex(HashOf("PartInstance"), 3), 0);
  EXPECT_EQ(table->GetImageIndex(HashOf("Detail3D"), 0), v0);         // group 100
  EXPECT_EQ(table->GetImageIndex(HashOf("AssemblyInstance"), 1), v1); // group 254
  EXPECT_EQ(table->GetImageIndex(HashOf("SymbolicThread"), 0), v2);   // group 250
}

TEST_F(VrtresHost, EveryRowHasAPictureSharedWithinItsGroup) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  TImageList* list = table->GetImageList();
  std::map<int32_t, int32_t> indexOfGroup;
  std::set<int32_t> indices;
  for (const ImgClassRow& row : imgClassRows) {
    if (row.group == brokenGroup) continue; // left unloaded for the test that breaks it
    const int32_t index = table->GetImageIndex(HashOf(row.name), static_cast<short>(row.variant));
    // Images 0 to 3 are the page and the overlays, so a group's blue picture cannot be below 4.
    ASSERT_GE(index, 4) << row.name << " " << row.variant;
    auto it = indexOfGroup.find(row.group);
    if (it == indexOfGroup.end()) {
      indexOfGroup[row.group] = index;
      // The set refuses an index it already holds, which would mean that two groups share one
      // picture.
      EXPECT_TRUE(indices.insert(index).second) << row.name;
      ExpectImageIsBitmap(*list, index, instance_, static_cast<uint32_t>(row.group));
    } else {
      EXPECT_EQ(index, it->second) << row.name;
    }
  }
  EXPECT_EQ(indexOfGroup.size(), 48u); // the table's 49 groups (none uses 148) but the broken one
}

TEST_F(VrtresHost, AGroupWithoutItsBluePictureGivesMinusOneCached) {
  TableRef table{factory_(IID_IfImgTable)};
  ASSERT_NE(table.table, nullptr);
  TImageList* list = table->GetImageList();
  const int32_t before = list->GetImageCount();
  {
    // A later table of the library's instance answers for 298 with a picture the list refuses.
    const ModuleImages broken(instance_, {{brokenGroup, TBitmap(10, 10, 4, {MakeColor(0xC0, 0xC0, 0xC0)})}});
    EXPECT_EQ(table->GetImageIndex(HashOf("UnionComponentsOperation"), 0), -1);
    // LoadGroup goes from 301 down to 298, so three pictures are in before the blue one, 10 x 10
    // in a list of 20 x 20, is refused.
    EXPECT_EQ(list->GetImageCount(), before + 3); // grey, red and green went in
  }
  // The replacement picture went out of scope with the block, so a second attempt at loading would
  // add images. The same -1 and an unchanged count show that the stored result is used instead.
  EXPECT_EQ(table->GetImageIndex(HashOf("UnionComponentsOperation"), 0), -1); // cached
  EXPECT_EQ(list->GetImageCount(), before + 3);
}

TEST_F(VrtresHost, TheTableOutlivesTheLastUnload) {
  // A plain pointer instead of TableRef, because the last line checks what Release returns.
  IfImgTable* table = factory_(IID_IfImgTable);
  ASSERT_NE(table, nullptr);
  // The path is read while the handle is still ours, for the check after it has been given back.
  const std::string path = GetLibraryPath(library_);
  ASSERT_TRUE(FreeLibrary(library_));
  // Keeps TearDown from freeing the library a second time.
  library_ = nullptr;
  // No reference of ours is left; the library stays mapped, and the table answers.
  EXPECT_GT(table->GetImageIndex(HashOf("Sketch"), 0), 0);
  EXPECT_EQ(table->GetImageIndex(HashOf("NoSuchClass"), 0), 0);
  EXPECT_TRUE(IsModuleLoaded(path));
  // The count left is the reference of the library's own holder.
  EXPECT_EQ(table->Release(), 1u);
}

/*
 * Finds the image in the main list that belongs to a class and variant, loading pictures only when
 * they are first asked for. GetImageIndex searches the sorted class table, LoadGroup adds the four
 * pictures of a group to the main list, and the resulting index is written back into the table.
 * All of this is kept in the one static object, state, so ImgTableImp itself holds nothing but its
 * reference count.
 */
#include "vrtres/imgtable/img_table_imp.h"

#include "platform/vw3doc/system/hash.h"
#include "platform/winui/base/module.h"
#include "platform/winui/base/pointer.h"
#include "vrtres/imgtable/img_data.h"
#include "vw3scene/component/if_ptr.h"

namespace {

// Everything the library keeps, made when it loads; lists, table and object wait for first use.
// Members go in reverse order of their unloading: the object's reference first, the module last.
struct ImgModule {
  TPointer<TModule> module{new TModule("imgtable", ThisInstance())};
  COLORREF mask = MakeColor(0xC0, 0xC0, 0xC0);
  TPointer<TImageList> imageList;
  TPointer<TImageList> boxList;
  TPointer<TImageList> lockList;
  TPointer<ImgDataTable> table;
  IfPtr<IfImgTable, IID_IfImgTable> imgTable;
};

ImgModule state;

TImageList* MainList() {
  if (!state.imageList) {
    TImageList* list = new TImageList(*state.module, IDB_IMG_DOCUMENT, 20, 4, state.mask);
    const uint32_t overlays[] = {IDB_IMG_ERROR, IDB_IMG_CHECK, IDB_IMG_ERRCHECK};
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t index = list->Add(TBitmap(*state.module, overlays[k]), state.mask);
      // The overlay number follows k, not the index, so a bitmap that did not go in leaves the
      // later ones their own numbers.
      if (index > 0) list->SetOverlayImage(index, k + 1);
    }
    state.imageList = list;
  }
  return state.imageList;
}

ImgDataTable& Table() {
  if (!state.table) {
    ImgDataTable* table = new ImgDataTable(imgClassRowCount);
    for (const ImgClassRow& row : imgClassRows) {
      const ImgData data = {static_cast<uint16_t>(hash(row.name) & 0xFFFF), row.variant, row.group,
                            row.group == 0 ? -1 : 0};
      unsigned at = 0;
      table->Add(data, at);
    }
    state.table = table;
  }
  return *state.table;
}

// Adds group `group`'s pictures grey to blue, so that the blue one is at the index given; -1 for a
// group out of range or one whose blue picture could not be added.
int32_t LoadGroup(int32_t group) {
  if (group < IDB_IMG_FIRST || group > IDB_IMG_LAST) return -1;
  TImageList* list = MainList();
  int32_t index = -1;
  // Only the last result is kept, which is the blue picture's. With 4 images in the list, group
  // 128 puts 131, 130, 129 and 128 at 4 to 7 and gives 7.
  for (int32_t k = 3; k >= 0; --k)
    index = list->Add(TBitmap(*state.module, static_cast<uint32_t>(group + k)), state.mask);
  return index >= 1 ? index : -1;
}

} // namespace

IfSomething* ImgTableImp::QueryInterface(unsigned id) {
  if (id != IID_IfIdentity && id != IID_IfImgTable) return nullptr;
  AddRef();
  return this;
}

unsigned ImgTableImp::AddRef() { return ++count_; }

unsigned ImgTableImp::Release() {
  if (count_ <= 1) {
    delete this;
    return 0;
  }
  return --count_;
}

TImageList* ImgTableImp::GetImageList() { return MainList(); }

TImageList* ImgTableImp::GetLockImageList() {
  if (!state.lockList) state.lockList = new TImageList(*state.module, IDB_IMG_LOCK, 8, 1, state.mask);
  return state.lockList;
}

TImageList* ImgTableImp::GetBoxImageList() {
  if (!state.boxList) state.boxList = new TImageList(*state.module, IDB_IMG_BOX, 8, 1, state.mask);
  return state.boxList;
}

int32_t ImgTableImp::GetImageIndex(short hash, short variant) {
  ImgDataTable& table = Table();
  const ImgData key = {static_cast<uint16_t>(hash), static_cast<uint16_t>(variant), 0, 0};
  const int found = table.Find(key);
  if (found < 0) return 0;
  ImgData& row = table[static_cast<size_t>(found)];
  if (row.index != 0) return row.index;
  const int32_t group = row.group;
  const int32_t index = group == 0 ? -1 : LoadGroup(group);
  // Every row of the group gets the result, -1 included, so neither a sibling class nor a failed
  // group loads again. The index takes no part in the order, so the table stays sorted.
  for (ImgData& other : table)
    if (other.group == group) other.index = index;
  return index;
}

extern "C" IfImgTable* _ClassFactoryImp(unsigned id) {
  if (id != IID_IfImgTable) return nullptr;
  // A new object counts 0 and the holder's reference makes it 1, so hosts that give back only
  // their own references leave it alive.
  if (!state.imgTable) state.imgTable = new ImgTableImp;
  state.imgTable->AddRef();
  return state.imgTable;
}

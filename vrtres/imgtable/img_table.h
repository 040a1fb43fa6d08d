// The image table: three image lists of the pictures of a model tree, and the picture of any model
// object, named by the low 16 bits of the hash of its class name and a variant number.
#pragma once

#include <cstdint>

#include "platform/winui/image/image_list.h"
#include "vw3scene/component/something.h"

// Bitmap resources of the library.
enum : int32_t {
  IDB_IMG_ERROR = 50,    // overlay: a red exclamation circle
  IDB_IMG_CHECK = 51,    // overlay: a red check mark
  IDB_IMG_ERRCHECK = 52, // overlay: both
  IDB_IMG_LOCK = 54,     // strip of three 8 x 16: blank, padlock, cross
  IDB_IMG_BOX = 55,      // strip of three 8 x 16: blank, filled box, cross
  IDB_IMG_DOCUMENT = 56, // the document page, the picture of every unknown class
  IDB_IMG_FIRST = 100,   // groups of four: n blue, n + 1 green, n + 2 red, n + 3 grey
  IDB_IMG_LAST = 301,    // (248 and 249 are not used)
  IDI_IMG_FIRST = 2,     // icon groups 2 to 23, 32 x 32 and 16 x 16, for the host
  IDI_IMG_LAST = 23,
};

// Interface number 10000. The lists belong to the library; a host draws from them and never
// deletes them.
class IfImgTable : public IfSomething {
public:
  // The main list of 20 x 20 pictures: image 0 the document page, images 1 to 3 the overlays 1 to 3,
  // then the groups as they are loaded. Made on the first call.
  virtual TImageList* GetImageList() = 0;
  // The 8 x 16 lock marks (blank, padlock, cross). Made on the first call.
  virtual TImageList* GetLockImageList() = 0;
  // The 8 x 16 box marks (blank, filled box, cross). Made on the first call.
  virtual TImageList* GetBoxImageList() = 0;
  // The index in the main list of the picture of class `hash` (low 16 bits of the class name's
  // hash) in `variant`; both compared as unsigned. 0 for a pair the table does not know; -1 when
  // its pictures could not be loaded. Loads the pictures on first use.
  virtual int32_t GetImageIndex(short hash, short variant) = 0;

protected:
  ~IfImgTable() = default;
};

// The library's entry point: for 10000 the one image table, with a reference added for the caller;
// null for any other number.
extern "C" IfImgTable* _ClassFactoryImp(unsigned id);

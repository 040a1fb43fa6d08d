// Checking, converting and opening type-library files. Stateless; used through LibTypeAttr::openLib.
#pragma once

#include <string>

#include "platform/winui/base/pointer.h"
#include "vrtattr/model/lib_type_attr.h"

class OpenLibTypeAttr {
public:
  // Whether `path` holds a usable type library (an old layout converted first). A missing file
  // gives `missing` set and true when `mayCreate`, else false. False for an empty path.
  bool IsLibraryTypeAtrr(const std::string& path, bool mayCreate, bool& missing);
  // Converts the open library `lib` (opened from `path`) to the current layout when it is older:
  // its in-use types, renumbered, go to a new file written beside it, given the old file's
  // permission bits and renamed over it once a copy of the old file (named by string 16224,
  // numbered when that name is taken) is verified. A type that cannot be read whole, and any other
  // failure, leaves the file whole, shows message 16223 and gives false. `lib` is deleted and null
  // afterwards unless it was current (true, `lib` untouched).
  bool CheckAndMakeConvertOldVersion(LibTypeAttr*& lib, const std::string& path);
  // Opens `path` into `lib` (mode 3 when `forWriting`, else 1); false, `lib` empty and message 16046
  // when `showErrors`, when it is not a library or cannot be opened.
  bool OpenLibraryTypeAtrr(TPointer<LibTypeAttr>& lib, const std::string& path, bool forWriting,
                           bool showErrors);
  // For look-ups whose path comes from a stored value: the library read-only, or for an old layout
  // a library in memory holding its in-use types renumbered as a conversion would; the file is never
  // changed. Null when `path` holds no library (nothing shown). Owned by the caller.
  LibTypeAttr* OpenForLookup(const std::string& path);
};

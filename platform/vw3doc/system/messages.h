// Message boxes of the document library: a string resource of a module, and the file-error
// messages, whose texts are this library's. Boxes go to the window system's handler
// (platform/winui/window/message_box.h), owned by the application's main window, without caption.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/winui/base/handles.h"

// The file-error messages; each text names the file by "%s".
enum FileErrorId : int32_t {
  fileErrorFormat = 23400,     // not a document of a format this system reads
  fileErrorRead = 23404,       // the document could not be read
  fileErrorOpen = 23409,       // the file could not be opened
  fileErrorNotLibrary = 23410, // the file is not a library of 3D documents
};

// Shows the file-error message `id` for the file `fileName` (an OS path; null is empty) with the
// exclamation icon and gives the answer; 0, and no box, for an id without a text.
int32_t FileErrorStrMessage(int32_t id, const char* fileName);

// Shows string resource `id` of `module` with `flags` and gives the answer; 0, and no box, when
// the module has no such string.
int32_t SysMessageBoxIdRes(uint32_t id, HINSTANCE module, uint32_t flags);

namespace detail {
// Shows a box of UTF-8 texts owned by the application's main window: the one way the system
// libraries' boxes go.
int32_t ShowSystemMessage(std::string_view text, std::string_view caption, uint32_t flags);
} // namespace detail

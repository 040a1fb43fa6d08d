// Paths shortened to a width, for labels that show a file.
//
// The form: a path that fits stands as it is. Otherwise the first directory and the file name are
// kept and the directories between them give way to "..." one at a time from the left:
//
//   /home/user/libs/old/types.qla  →  /home/.../libs/old/types.qla  →  /home/.../old/types.qla
//   →  /home/.../types.qla  →  types.qla  →  typ...  →  ...  →  ..  →  .  →  (empty)
//
// When even the first directory and the name do not fit, the name alone stands; a name that does
// not fit alone is cut (by characters, never inside one) and ends in "...", down to as much of
// "..." as fits. Widths are measured as GetTextExtent does in `font`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winui/base/handles.h"
#include "platform/winui/window/metrics.h"

// The UTF-8 path shortened to `width` pixels in `font`.
std::string CompressPath(std::string_view path, int32_t width, const TFontMetrics& font);
// The path shortened to the client width of window `label` in the dialog font; the path as it is
// for a window that is not there.
std::string CompressPath(std::string_view path, HWND label);

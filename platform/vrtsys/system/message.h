// Message boxes of the system library, owned by the application's main window. Texts of the system
// are code-page (CP1251) text and become UTF-8 for the box; a text argument of a message is an OS
// path or other UTF-8 text (code-page text goes through Cp1251ToUtf8 first). Answers are the
// window system's: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
#pragma once

#include <cstdint>

#include "platform/winui/base/handles.h"

// The application's main window, null when there is none.
HWND GetMainWindow();

// Shows the code-page `text` with the code-page `caption` (null: empty) and `flags`.
int32_t SysMessageBox(const char* text, const char* caption, uint32_t flags);
// Shows string resource `id` of `module` (code-page text) with its conversions filled by `arg`
// (FormatText: "%s" takes it as it stands, so a pattern never reads what is not there), without
// caption. 0, and no box, when the module has no such string.
int32_t SysMessageBoxStr(const char* arg, uint32_t id, HINSTANCE module, uint32_t flags);

// The mouse cursor. Nothing is drawn: the current cursor is kept, and every change is recorded so
// that a test or a host can see what was shown. The process starts with the arrow.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winui/base/handles.h"

// The system's cursors, by their numbers.
enum : int32_t { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514 };

// The cursor `id` of `instance`; with a null instance one of the system's cursors. Null when there
// is no such cursor (modules carry no cursors yet).
HCURSOR LoadCursor(HINSTANCE instance, int32_t id);
// Makes `cursor` current (null: none) and gives the one it replaces. Records `cursor`.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Every cursor set since the last clear, in order.
const std::vector<HCURSOR>& CursorHistory();
void ClearCursorHistory();

// Shows the wait cursor for its lifetime and then restores the cursor it replaced.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  HCURSOR previous_;
};

/*
 * Keeps the current cursor and the history of changes in one process-wide state. LoadCursor hands
 * out addresses from a constant table, so the same id gives the same handle each time. SetCursor
 * records each change, even to null, and returns the replaced handle, which TWaitCursor keeps for
 * its destructor.
 */
#include "platform/winui/window/cursor.h"

namespace {

// The system's cursors are fixed objects; their handles are their addresses.
struct SystemCursor {
  int32_t id;
};

const SystemCursor systemCursors[] = {{IDC_ARROW}, {IDC_IBEAM}, {IDC_WAIT}};

HCURSOR HandleOf(const SystemCursor& c) { return reinterpret_cast<HCURSOR>(const_cast<SystemCursor*>(&c)); }

struct CursorState {
  HCURSOR current = HandleOf(systemCursors[0]);
  std::vector<HCURSOR> history;
};

CursorState& State() {
  static CursorState state;
  return state;
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, int32_t id) {
  if (instance) return nullptr;
  for (const SystemCursor& c : systemCursors)
    if (c.id == id) return HandleOf(c);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& s = State();
  const HCURSOR previous = s.current;
  s.current = cursor;
  s.history.push_back(cursor);
  return previous;
}

HCURSOR GetCursor() { return State().current; }

const std::vector<HCURSOR>& CursorHistory() { return State().history; }

void ClearCursorHistory() { State().history.clear(); }

// One lifetime adds two history entries, the wait cursor and the restored one; nested lifetimes
// unwind in order.
TWaitCursor::TWaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}

TWaitCursor::~TWaitCursor() { SetCursor(previous_); }

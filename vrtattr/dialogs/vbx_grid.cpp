/*
 * Adds row editing, cell scrolling and deferred editor deletion to the base grid control, working
 * through its numbered properties and cell texts. Row edits shift texts and heights cell by cell,
 * with column 0 left alone, so row numbers stay in place until the caller renumbers. Closed
 * in-cell editors wait in a list that a posted message or the grid's destructor empties. The
 * derived thin grid tells its owner before a scroll and caches the current cell. A one-time
 * registration lets dialog templates create the base grid by class name.
 */
#include "vrtattr/dialogs/vbx_grid.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"

namespace {

constexpr uint32_t wmDeleteEditors = WM_APP + 0x6C4;

} // namespace

// ---- TVbxGrid ----

const TResponseTableEntry TVbxGrid::table_[] = {
    EvMessage<TVbxGrid, &TVbxGrid::EvDeleteEditors>(wmDeleteEditors),
    {},
};

TVbxGrid::TVbxGrid(TWindow* parent, int32_t resourceId, TModule* module)
    : TVbxControl(parent, resourceId, module) {}

// The fixed 2, 2 gives the title row and title column plus one data cell.
TVbxGrid::TVbxGrid(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, TModule* module)
    : TVbxControl(parent, id, x, y, w, h, 2, 2, module) {}

// Editors still waiting are deleted here, because the grid's posted message can no longer do it.
TVbxGrid::~TVbxGrid() { DeleteClosedEditors(); }

bool TVbxGrid::Find(TEventInfo& info) { return SearchEntries(table_, info) || TVbxControl::Find(info); }

void TVbxGrid::SetupWindow() { TVbxControl::SetupWindow(); }

const char* TVbxGrid::GetClassName() { return TVbxControl::GetClassName(); }

bool TVbxGrid::PerformCreate() { return TVbxControl::PerformCreate(); }

int32_t TVbxGrid::GetLineWidth() const {
  int32_t line = 0;
  GetProp(VBXP_GRIDLINEWIDTH, line);
  return line;
}

TPoint TVbxGrid::GetControlPos() const {
  int32_t left = 0;
  int32_t top = 0;
  GetProp(VBXP_LEFT, left);
  GetProp(VBXP_TOP, top);
  return TPoint(left, top);
}

std::string TVbxGrid::GetCellTextCp(int32_t row, int32_t col) const {
  return Utf8ToCp1251(GetCellText(row, col));
}

bool TVbxGrid::SetCellTextCp(int32_t row, int32_t col, std::string_view cp1251) {
  return SetCellText(row, col, Cp1251ToUtf8(cp1251));
}

void TVbxGrid::NumberRows() {
  for (int32_t r = 1; r < GetRows(); ++r) SetCellText(r, 0, std::to_string(r));
}

// Takes column before row, while CellRect and the cell text methods take row before column. The
// rectangle is read again after each step, since every scroll moves the cell.
TRect TVbxGrid::ScrollCellIntoView(int32_t col, int32_t row, int32_t visibleWidth, int32_t visibleHeight) {
  if (row < 0 || row >= GetRows() || col < 0 || col >= GetCols()) return {};
  TRect r = TVbxControl::CellRect(row, col);
  int32_t first = 0;
  // Each loop stops at the first or last scrolling column (row), so a cell wider than the area
  // ends at the last one.
  if (r.left < 0) {
    // Stops at 1, so the title column never becomes the first scrolling column.
    GetProp(VBXP_LEFTCOL, first);
    while (first >= 2 && r.left < 0) {
      SetProp(VBXP_LEFTCOL, --first);
      r = TVbxControl::CellRect(row, col);
    }
  } else if (r.top < 0) {
    GetProp(VBXP_TOPROW, first);
    while (first >= 2 && r.top < 0) {
      SetProp(VBXP_TOPROW, --first);
      r = TVbxControl::CellRect(row, col);
    }
  } else if (r.right > visibleWidth - GetSystemMetrics(SM_CXVSCROLL)) {
    // With a visible width of 300 and a scroll bar of 17, columns advance until the cell's right
    // edge is at 283 or less.
    GetProp(VBXP_LEFTCOL, first);
    while (first < GetCols() - 1 && r.right > visibleWidth - GetSystemMetrics(SM_CXVSCROLL)) {
      SetProp(VBXP_LEFTCOL, ++first);
      r = TVbxControl::CellRect(row, col);
    }
  } else if (r.bottom > visibleHeight - GetSystemMetrics(SM_CYHSCROLL)) {
    GetProp(VBXP_TOPROW, first);
    while (first < GetRows() - 1 && r.bottom > visibleHeight - GetSystemMetrics(SM_CYHSCROLL)) {
      SetProp(VBXP_TOPROW, ++first);
      r = TVbxControl::CellRect(row, col);
    }
  }
  return r;
}

TRect TVbxGrid::CellRectInParent(int32_t col, int32_t row) const {
  if (row < 0 || row >= GetRows() || col < 0 || col >= GetCols()) return {};
  const TRect r = TVbxControl::CellRect(row, col);
  const int32_t line = GetLineWidth();
  const TPoint at = GetControlPos();
  // With line width 1 and the control at (10, 20), a cell whose corner is (30, 40) comes out at
  // (41, 61).
  return r.Offset(line + at.x, line + at.y);
}

// When the height of `from` can't be read, `to` keeps its own height.
void TVbxGrid::CopyRowUnchecked(int32_t from, int32_t to) {
  for (int32_t c = 1; c < GetCols(); ++c) SetCellText(to, c, GetCellText(from, c));
  int32_t height = 0;
  if (GetProp(VBXP_ROWHEIGHT, height, from)) SetProp(VBXP_ROWHEIGHT, height, to);
}

bool TVbxGrid::CopyRowCells(int32_t from, int32_t to) {
  if (!IsDataRow(from) || !IsDataRow(to)) return false;
  CopyRowUnchecked(from, to);
  return true;
}

bool TVbxGrid::InsertRowAfter(int32_t row) {
  const int32_t rows = GetRows();
  if (row < 0 || row >= rows) return false;
  int32_t height = defaultRowHeight;
  // The new row keeps the height of the row it pushes down; a new last row takes the height of the
  // one above it (unless that is the title row).
  if (row + 1 < rows)
    GetProp(VBXP_ROWHEIGHT, height, row + 1);
  else if (row >= 1)
    GetProp(VBXP_ROWHEIGHT, height, row);
  if (!SetProp(VBXP_ROWS, rows + 1)) return false;
  // Runs from the bottom up so that each row is read before it is overwritten. With 4 rows and
  // `row` 1, row 3 goes to 4, then 2 to 3, and row 2 is free.
  for (int32_t r = rows; r > row + 1; --r) CopyRowUnchecked(r - 1, r);
  // The new row still holds the texts of the row just pushed down, so they are cleared.
  for (int32_t c = 1; c < GetCols(); ++c) SetCellText(row + 1, c, "");
  SetProp(VBXP_ROWHEIGHT, height, row + 1);
  return true;
}

bool TVbxGrid::RemoveRow(int32_t row) {
  const int32_t rows = GetRows();
  // Two rows are the title and one data row, the fewest this keeps.
  if (!IsDataRow(row) || rows <= 2) return false;
  // Runs from the top down and leaves the last row doubled; lowering the count then cuts off the
  // copy. Removing row 2 of 5 copies 3 to 2 and 4 to 3, then leaves 4 rows.
  for (int32_t r = row; r + 1 < rows; ++r) CopyRowUnchecked(r + 1, r);
  return SetProp(VBXP_ROWS, rows - 1);
}

bool TVbxGrid::MoveRowTo(int32_t from, int32_t to) {
  if (!IsDataRow(from) || !IsDataRow(to) || from == to) return false;
  std::vector<std::string> texts;
  // The first copy in the loop below overwrites row `from`, so its texts and height are saved
  // beforehand.
  for (int32_t c = 1; c < GetCols(); ++c) texts.push_back(GetCellText(from, c));
  int32_t height = defaultRowHeight;
  GetProp(VBXP_ROWHEIGHT, height, from);
  const int32_t step = from < to ? 1 : -1;
  // Moving 2 to 4 copies 3 to 2 and 4 to 3, then the saved row is written to 4. Moving 4 to 2 runs
  // the same way with step -1.
  for (int32_t r = from; r != to; r += step) CopyRowUnchecked(r + step, r);
  for (int32_t c = 1; c < GetCols(); ++c) SetCellText(to, c, texts[static_cast<size_t>(c - 1)]);
  SetProp(VBXP_ROWHEIGHT, height, to);
  return true;
}

void TVbxGrid::DeleteEditorLater(TWindow* editor) {
  // ParentHolds only compares pointers, so this test comes before anything reads through `editor`.
  if (!editor || !ParentHolds(editor)) return;
  if (editor->GetHandle()) editor->Destroy();
  closedEditors_.push_back(editor);
  // Without a window there is no queue to post to, so the object is deleted at once.
  if (GetHandle())
    PostMessage(wmDeleteEditors);
  else
    DeleteClosedEditors();
}

// One message empties the whole list; further ones already queued find nothing to do.
LRESULT TVbxGrid::EvDeleteEditors(WPARAM, LPARAM) {
  DeleteClosedEditors();
  return 0;
}

bool TVbxGrid::ParentHolds(const TWindow* child) const {
  const TWindow* parent = GetParentO();
  if (!parent) return false;
  const std::vector<TWindow*>& children = parent->GetChildren();
  return std::find(children.begin(), children.end(), child) != children.end();
}

void TVbxGrid::DeleteClosedEditors() {
  // A parent that goes first deletes its children itself: only the objects it still holds are ours.
  std::vector<TWindow*> closed;
  // The list is emptied before the first delete, so a call arriving during a deletion can't
  // process the same batch again.
  closed.swap(closedEditors_);
  for (TWindow* editor : closed)
    if (ParentHolds(editor)) delete editor;
}

// ---- AtTypeVbxGrid ----

const TResponseTableEntry AtTypeVbxGrid::table_[] = {
    EvMessage<AtTypeVbxGrid, &AtTypeVbxGrid::EvHScroll>(WM_HSCROLL),
    EvMessage<AtTypeVbxGrid, &AtTypeVbxGrid::EvVScroll>(WM_VSCROLL),
    {},
};

// `owner` and `busy` are kept as plain pointers and read at every scroll, so both must stay valid
// while the grid handles messages.
AtTypeVbxGrid::AtTypeVbxGrid(TWindow* parent, int32_t resourceId, TWindow* owner, bool* busy, TModule* module)
    : TVbxGrid(parent, resourceId, module), owner_(owner), busy_(busy) {}

AtTypeVbxGrid::~AtTypeVbxGrid() = default;

// Until the first set or live read the answer is 1, the first data row. A failed read also gives
// the cached value.
int32_t AtTypeVbxGrid::GetRow() {
  int32_t value = 0;
  if (live_ && GetProp(VBXP_ROW, value)) cachedRow_ = value;
  return cachedRow_;
}

void AtTypeVbxGrid::SetRow(int32_t row) {
  SetProp(VBXP_ROW, row);
  cachedRow_ = row;
}

int32_t AtTypeVbxGrid::GetCol() {
  int32_t value = 0;
  if (live_ && GetProp(VBXP_COL, value)) cachedCol_ = value;
  return cachedCol_;
}

void AtTypeVbxGrid::SetCol(int32_t col) {
  SetProp(VBXP_COL, col);
  cachedCol_ = col;
}

// The own table is searched first, so scroll messages reach Scrolling before the base class can
// handle them.
bool AtTypeVbxGrid::Find(TEventInfo& info) { return SearchEntries(table_, info) || TVbxGrid::Find(info); }

LRESULT AtTypeVbxGrid::EvHScroll(WPARAM wParam, LPARAM) { return Scrolling(wParam); }

LRESULT AtTypeVbxGrid::EvVScroll(WPARAM wParam, LPARAM) { return Scrolling(wParam); }

LRESULT AtTypeVbxGrid::Scrolling(WPARAM wParam) {
  // Returning without DefaultProcessing swallows the scroll: the owner isn't told and the table
  // stays where it is.
  if (busy_ && *busy_) return 0;
  if (LoWord(wParam) == SB_ENDSCROLL) return DefaultProcessing(); // the end of a scroll moves nothing
  // Sent, not posted: the owner's editor must be gone before the cells move under it.
  if (owner_ && owner_->GetHandle()) owner_->SendMessage(wmGridScrolling);
  return DefaultProcessing();
}

// ---- support ----

namespace {

bool& SupportLoaded() {
  static bool loaded = false;
  return loaded;
}

// Uses the template constructor, which takes no position or size.
TWindow* MakeGrid(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TVbxGrid(parent, id, module);
}

} // namespace

namespace detail {

bool EnsureVbxSupport() {
  // The local static is constructed on the first call only, so repeated calls don't register the
  // class again.
  static const ControlClassRegistration grids("VBControl", MakeGrid);
  SupportLoaded() = true;
  return true;
}

bool IsVbxSupportLoaded() { return SupportLoaded(); }

} // namespace detail

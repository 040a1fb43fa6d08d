/*
 * Keeps a report list as a vector of columns and a vector of rows, each row holding its texts,
 * state bits and data, and draws and hit-tests them from `top_`, the first row below the header.
 * Mouse, keyboard and scripted input go through ChooseByUser, and SetItemState goes straight to
 * ChangeState, where the state bits are written and LVN_ITEMCHANGED is sent. That message is sent
 * synchronously, so the owner may change the rows before it returns; row indexes and references
 * must be checked or taken again afterwards. Edits also work before there is a handle, and then
 * nothing is redrawn or notified.
 */
#include "platform/winui/common/list_window.h"

#include <algorithm>

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"

TListWindow::TListWindow(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t style, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= WS_TABSTOP | WS_BORDER | style;
}

TListWindow::TListWindow(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

// Every row holds one text per column and at least one even without columns, so an item's own text
// always has a place. Existing rows are resized here to keep that: a row made before any column
// has one text, still has one after the first column and two after the second. A negative width
// becomes 0.
int32_t TListWindow::InsertColumn(std::string_view text, int32_t width) {
  columns_.push_back(Column{std::string(text), std::max(width, 0)});
  for (Row& row : rows_) row.texts.resize(std::max<size_t>(columns_.size(), 1));
  if (GetHandle()) Invalidate();
  return GetColumnCount() - 1;
}

std::string TListWindow::GetColumnText(int32_t column) const {
  return column >= 0 && column < GetColumnCount() ? columns_[static_cast<size_t>(column)].text
                                                  : std::string();
}

int32_t TListWindow::GetColumnWidth(int32_t column) const {
  return column >= 0 && column < GetColumnCount() ? columns_[static_cast<size_t>(column)].width : 0;
}

bool TListWindow::SetColumnWidth(int32_t column, int32_t width) {
  if (column < 0 || column >= GetColumnCount() || width < 0) return false;
  columns_[static_cast<size_t>(column)].width = width;
  if (GetHandle()) Invalidate();
  return true;
}

// An index past the end appends: with 2 rows, index 99 becomes 2, and 2 is returned. The new row
// starts without state and with empty texts in the other columns.
int32_t TListWindow::InsertItem(int32_t index, std::string_view text, uintptr_t data) {
  if (index < 0) return -1;
  index = std::min(index, GetItemCount());
  Row row;
  row.texts.resize(std::max<size_t>(columns_.size(), 1));
  row.texts[0] = std::string(text);
  row.data = data;
  rows_.insert(rows_.begin() + index, std::move(row));
  if (GetHandle()) Invalidate();
  return index;
}

bool TListWindow::SetItemText(int32_t item, int32_t column, std::string_view text) {
  // Without columns, column 0 is still accepted, matching the one text that each row then has.
  if (item < 0 || item >= GetItemCount() || column < 0 || column >= std::max(GetColumnCount(), 1))
    return false;
  rows_[static_cast<size_t>(item)].texts[static_cast<size_t>(column)] = std::string(text);
  if (GetHandle()) Invalidate();
  return true;
}

std::string TListWindow::GetItemText(int32_t item, int32_t column) const {
  if (item < 0 || item >= GetItemCount() || column < 0) return {};
  const Row& row = rows_[static_cast<size_t>(item)];
  return static_cast<size_t>(column) < row.texts.size() ? row.texts[static_cast<size_t>(column)]
                                                        : std::string();
}

uintptr_t TListWindow::GetItemData(int32_t item) const {
  return item >= 0 && item < GetItemCount() ? rows_[static_cast<size_t>(item)].data : 0;
}

bool TListWindow::SetItemData(int32_t item, uintptr_t data) {
  if (item < 0 || item >= GetItemCount()) return false;
  rows_[static_cast<size_t>(item)].data = data;
  return true;
}

bool TListWindow::DeleteItem(int32_t item) {
  if (item < 0 || item >= GetItemCount()) return false;
  // The row's state goes with it, and no LVN_ITEMCHANGED is sent.
  rows_.erase(rows_.begin() + item);
  // Keeps `top_` on an existing row, or at 0 for an empty list: with 5 rows and `top_` 4, deleting
  // one gives 3.
  top_ = std::clamp(top_, 0, std::max(GetItemCount() - 1, 0));
  if (GetHandle()) Invalidate();
  return true;
}

bool TListWindow::DeleteAllItems() {
  rows_.clear();
  top_ = 0;
  if (GetHandle()) Invalidate();
  return true;
}

uint32_t TListWindow::GetItemState(int32_t item, uint32_t mask) const {
  return item >= 0 && item < GetItemCount() ? rows_[static_cast<size_t>(item)].state & mask : 0;
}

// True means that the item exists, not that its state changed. The point (-1, -1) stands for a
// change without a mouse position.
bool TListWindow::SetItemState(int32_t item, uint32_t state, uint32_t mask) {
  if (item < 0 || item >= GetItemCount()) return false;
  ChangeState(item, state, mask, TPoint(-1, -1));
  return true;
}

int32_t TListWindow::GetNextItem(int32_t start, uint32_t flags) const {
  // The LVNI_* flags have the values of the matching LVIS_* bits, so they can be tested against
  // the state directly. With LVNI_ALL nothing is wanted and the first item after `start` matches;
  // with both flags one item must have both states.
  const uint32_t want = flags & (LVIS_FOCUSED | LVIS_SELECTED);
  for (int32_t i = std::max(start + 1, 0); i < GetItemCount(); ++i)
    if ((rows_[static_cast<size_t>(i)].state & want) == want) return i;
  return -1;
}

// Scrolls as little as possible. With room for 4 rows and `top_` 0, item 6 gives 6 - 4 + 1 = 3, so
// rows 3 to 6 show and the item is the last of them.
bool TListWindow::EnsureVisible(int32_t item) {
  if (item < 0 || item >= GetItemCount()) return false;
  const int32_t shown = RowsShown();
  if (item < top_)
    top_ = item;
  else if (item >= top_ + shown)
    top_ = item - shown + 1;
  if (GetHandle()) Invalidate();
  return true;
}

bool TListWindow::GetItemRect(int32_t item, TRect& rect) const {
  if (item < top_ || item >= GetItemCount() || item >= top_ + RowsShown()) return false;
  // The 1 skips the header: item 5 with `top_` 3 starts at 16 * (1 + 5 - 3) = 48. HitTest inverts
  // this: y 50 gives 3 + 50 / 16 - 1 = 5.
  const int32_t top = rowHeight * (1 + item - top_);
  rect = TRect(0, top, GetClientRect().right, top + rowHeight);
  return true;
}

int32_t TListWindow::HitTest(TPoint point) const {
  // The header has to be excluded here, as a point in it would otherwise give the row before
  // `top_`.
  if (!GetClientRect().Contains(point) || point.y < rowHeight) return -1;
  const int32_t item = top_ + point.y / rowHeight - 1;
  return item < GetItemCount() ? item : -1;
}

const char* TListWindow::GetClassName() { return "SysListView32"; }

LRESULT TListWindow::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE:
    // Asks the dialog for the arrow keys, which it would otherwise use to move the focus between
    // controls.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  // The selection changes before NM_CLICK is sent, so the owner's handler sees the new one. A
  // click on the header or below the last row keeps the selection but still sends NM_CLICK.
  case WM_LBUTTONDOWN: {
    const int32_t item = HitTest(TPoint(PointXOf(lParam), PointYOf(lParam)));
    if (item >= 0) ChooseByUser(item);
    NotifyParentNm(NM_CLICK);
    return 0;
  }
  // Selects nothing itself, since the button press that begins a double click has already done so.
  case WM_LBUTTONDBLCLK:
    NotifyParentNm(NM_DBLCLK);
    return 0;
  case WM_KEYDOWN: {
    // An empty list must leave here, because the clamp below would get an upper bound of -1, under
    // its lower bound of 0.
    if (GetItemCount() == 0 || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
    const int32_t at = GetNextItem(-1, LVNI_FOCUSED);
    // Without a focused item either key goes to row 0. At the ends the focus stays: Down on row 2
    // of 3 gives 3, clamped to 2.
    const int32_t next = std::clamp(at < 0 ? 0 : at + (wParam == VK_DOWN ? 1 : -1), 0, GetItemCount() - 1);
    ChooseByUser(next);
    EnsureVisible(next);
    return 0;
  }
  case WM_SETFOCUS:
    NotifyParentNm(NM_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    NotifyParentNm(NM_KILLFOCUS);
    return 0;
  case WM_SCRIPTCHOICE: {
    const auto* choice = reinterpret_cast<const ScriptChoice*>(lParam);
    if (!choice || (choice->kind != ScriptChoice::listRow && choice->kind != ScriptChoice::itemIndex))
      return 0;
    // The row has to be scrolled into view first, as GetItemRect fails for rows that are not
    // shown. The clicks then take the same path as a user's, notifications included.
    TRect rect;
    if (!EnsureVisible(choice->index) || !GetItemRect(choice->index, rect)) return 0;
    const LPARAM at = MakePointLParam(rect.left + 2, rect.top + rowHeight / 2);
    ::SendMessage(GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(GetHandle(), WM_LBUTTONUP, 0, at);
    if (choice->doubleClick) {
      ::SendMessage(GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      ::SendMessage(GetHandle(), WM_LBUTTONUP, 0, at);
    }
    return 1;
  }
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TListWindow::Paint(TDC& dc, bool, const TRect&) {
  const TRect client = GetClientRect();
  dc.FillRect(client, GetSysColor(COLOR_WINDOW));
  int32_t x = 0;
  for (const Column& column : columns_) {
    const TRect head(x, 0, x + column.width, rowHeight);
    dc.FillRect(head, GetSysColor(COLOR_BTNFACE));
    dc.IntersectClip(head);
    dc.TextOut(TPoint(x + 2, 1), column.text, GetSysColor(COLOR_BTNTEXT));
    dc.RestoreClip();
    x += column.width;
  }
  // Without LVS_SHOWSELALWAYS the selection is highlighted only while the list has the focus.
  const bool focused = ::GetFocus() == GetHandle();
  for (int32_t i = top_; i < GetItemCount() && i < top_ + RowsShown(); ++i) {
    const Row& row = rows_[static_cast<size_t>(i)];
    TRect rect;
    GetItemRect(i, rect);
    const bool shown = (row.state & LVIS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS));
    if (shown) dc.FillRect(rect, GetSysColor(COLOR_HIGHLIGHT));
    int32_t left = 0;
    for (size_t c = 0; c < row.texts.size(); ++c) {
      // Without columns the single text gets the whole width of the row.
      const int32_t width = c < columns_.size() ? columns_[c].width : rect.Width();
      const TRect cell(left, rect.top, left + width, rect.bottom);
      if (!row.texts[c].empty() && !cell.IsEmpty()) {
        // Each cell is clipped on its own, so that a long text does not run into the next column.
        dc.IntersectClip(cell);
        dc.TextOut(TPoint(left + 2, rect.top + 1), row.texts[c],
                   GetSysColor(shown ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        dc.RestoreClip();
      }
      left += width;
    }
  }
}

// With LVS_SINGLESEL each other item loses selection and focus in one change; without it, other
// items lose the focus but stay selected.
void TListWindow::ChooseByUser(int32_t item) {
  // Single selection: the item selected before loses it first.
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (i != item && (rows_[static_cast<size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED)) &&
        (GetStyle() & LVS_SINGLESEL))
      ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED, TPoint(-1, -1));
    else if (i != item && (rows_[static_cast<size_t>(i)].state & LVIS_FOCUSED))
      ChangeState(i, 0, LVIS_FOCUSED, TPoint(-1, -1));
  // Tested again because owners notified in the loop may have deleted rows.
  if (item >= 0 && item < GetItemCount())
    ChangeState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, TPoint(-1, -1));
}

void TListWindow::ChangeState(int32_t item, uint32_t state, uint32_t mask, TPoint at) {
  const uint32_t old = rows_[static_cast<size_t>(item)].state;
  // Bits outside `mask` survive: old 1 (focused) with state 2 and mask 2 gives 3, focused and
  // selected. An unchanged result ends the call without a notification.
  const uint32_t now = (old & ~mask) | (state & mask);
  if (now == old) return;
  // A programmatic selection in a single-selection list also clears the other items.
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL))
    for (int32_t i = 0; i < GetItemCount(); ++i)
      if (i != item && (rows_[static_cast<size_t>(i)].state & LVIS_SELECTED))
        ChangeState(i, 0, LVIS_SELECTED, at);
  if (item >= GetItemCount()) return; // an owner took items away meanwhile
  // Taken only after the loop above, since its notifications may insert or delete rows and so move
  // the vector's elements.
  Row& row = rows_[static_cast<size_t>(item)];
  row.state = now;
  if (GetHandle()) Invalidate();
  const HWND owner = GetHandle() ? ::GetParent(GetHandle()) : nullptr;
  if (!owner) return;
  NMLISTVIEW info;
  info.hdr.hwndFrom = GetHandle();
  info.hdr.idFrom = static_cast<uintptr_t>(GetId());
  info.hdr.code = LVN_ITEMCHANGED;
  info.iItem = item;
  info.uNewState = now;
  info.uOldState = old;
  info.uChanged = LVIF_STATE;
  info.ptAction = at;
  info.lParam = row.data;
  ::SendMessage(owner, WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&info));
}

// One row height goes to the header and a partly visible last row does not count: height 90 gives
// 90 / 16 - 1 = 4. The minimum of 1 lets scrolling and painting work in a tiny window.
int32_t TListWindow::RowsShown() const { return std::max(GetClientRect().Height() / rowHeight - 1, 1); }

namespace {

TWindow* MakeList(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TListWindow(parent, id, module);
}

// Constructed during static initialisation; the name has to stay the same as the one GetClassName
// returns.
const ControlClassRegistration lists("SysListView32", MakeList);

} // namespace

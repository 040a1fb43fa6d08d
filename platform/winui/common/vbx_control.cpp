/*
 * Keeps a table of text cells whose row 0 and column 0 stay in place while the rest scrolls, and
 * reports mouse, key and focus events to the parent window. Three arrays (row heights, column
 * widths, texts) hold the table; resizing changes them together and then pulls the current cell
 * and the first scrolling row and column back into range. Painting and scripted clicks get cell
 * positions from those arrays through one shared calculation, and hit testing walks the same sizes
 * the other way. Window messages are turned into clicks, scrolling or plain events, and the events
 * leave as WM_NOTIFY.
 */
#include "platform/winui/common/vbx_control.h"

#include <algorithm>

#include "platform/winui/base/detail/utf8.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"

namespace {

// Compared without regard to case, and only as the beginning of a longer text; see NamesGrid.
constexpr char gridPrefix[] = "GRID.VBX;Grid;";

} // namespace

TVbxControl::TVbxControl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t rows, int32_t cols, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= WS_TABSTOP | WS_BORDER;
  // At least one row and one column must exist: the geometry code reads element 0 of each size
  // array unchecked, and Clamp needs an upper bound that is not negative.
  Resize(std::max(rows, 1), std::max(cols, 1));
}

TVbxControl::TVbxControl(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {
  // Starts with a fixed row, a fixed column and a single scrolling cell; VBXP_ROWS and VBXP_COLS
  // change the size later.
  Resize(2, 2);
}

bool TVbxControl::GetProp(int32_t prop, int32_t& value, int32_t index) const {
  const bool indexed =
      prop == VBXP_ROWHEIGHT || prop == VBXP_COLWIDTH || prop == VBXP_ROWPOS || prop == VBXP_COLPOS;
  // A per-row or per-column property needs an index, and the others must be given -1. A mismatch
  // fails and leaves `value` untouched.
  if (indexed != (index != -1)) return false;
  if (indexed) {
    const bool byRow = prop == VBXP_ROWHEIGHT || prop == VBXP_ROWPOS;
    if (index < 0 || index >= (byRow ? GetRows() : GetCols())) return false;
    const auto i = static_cast<size_t>(index);
    switch (prop) {
    case VBXP_ROWHEIGHT:
      value = rowHeights_[i];
      return true;
    case VBXP_COLWIDTH:
      value = colWidths_[i];
      return true;
    case VBXP_ROWPOS:
      // Relative to the client area and dependent on the scroll position, so it is negative for a
      // row scrolled off the top.
      value = RowTop(index);
      return true;
    default:
      value = ColLeft(index);
      return true;
    }
  }
  switch (prop) {
  case VBXP_LEFT:
  case VBXP_TOP:
  case VBXP_WIDTH:
  case VBXP_HEIGHT: {
    // Before the window exists the creation attributes are the answer. Afterwards the real window
    // rectangle is, moved from screen to parent client coordinates with its size kept.
    TRect r(Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H);
    if (GetHandle()) {
      r = GetWindowRect();
      TPoint origin = r.TopLeft();
      if (const HWND parent = ::GetParent(GetHandle())) ::ScreenToClient(parent, origin);
      r = TRect(origin, r.Size());
    }
    value = prop == VBXP_LEFT    ? r.left
            : prop == VBXP_TOP   ? r.top
            : prop == VBXP_WIDTH ? r.Width()
                                 : r.Height();
    return true;
  }
  case VBXP_ROWS:
    value = GetRows();
    return true;
  case VBXP_COLS:
    value = GetCols();
    return true;
  case VBXP_ROW:
    value = row_;
    return true;
  case VBXP_COL:
    value = col_;
    return true;
  case VBXP_SCROLLBARS:
    value = scrollBars_;
    return true;
  case VBXP_TOPROW:
    value = topRow_;
    return true;
  case VBXP_LEFTCOL:
    value = leftCol_;
    return true;
  case VBXP_GRIDLINEWIDTH:
    value = line_;
    return true;
  default:
    return false;
  }
}

bool TVbxControl::SetProp(int32_t prop, int32_t value, int32_t index) {
  // The position properties are left out because they can't be set: with an index they fail the
  // next check, and with -1 they reach the default case.
  const bool indexed = prop == VBXP_ROWHEIGHT || prop == VBXP_COLWIDTH;
  if (indexed != (index != -1)) return false;
  if (indexed) {
    const bool byRow = prop == VBXP_ROWHEIGHT;
    if (index < 0 || index >= (byRow ? GetRows() : GetCols()) || value < 0) return false;
    (byRow ? rowHeights_ : colWidths_)[static_cast<size_t>(index)] = value;
    Invalidate();
    return true;
  }
  switch (prop) {
  case VBXP_LEFT:
  case VBXP_TOP:
  case VBXP_WIDTH:
  case VBXP_HEIGHT: {
    // All four values are read first because MoveWindow takes the whole rectangle; one is then
    // replaced and the other three go back unchanged.
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetProp(VBXP_LEFT, x);
    GetProp(VBXP_TOP, y);
    GetProp(VBXP_WIDTH, w);
    GetProp(VBXP_HEIGHT, h);
    if ((prop == VBXP_WIDTH || prop == VBXP_HEIGHT) && value < 0) return false;
    (prop == VBXP_LEFT ? x : prop == VBXP_TOP ? y : prop == VBXP_WIDTH ? w : h) = value;
    if (GetHandle()) return MoveWindow(x, y, w, h);
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    return true;
  }
  case VBXP_ROWS:
  case VBXP_COLS:
    if (value < 1) return false;
    // Shrinking drops the texts outside the new size and can move the current cell: with row_ at
    // 7, going from 10 rows to 4 leaves it at 3.
    Resize(prop == VBXP_ROWS ? value : GetRows(), prop == VBXP_COLS ? value : GetCols());
    Invalidate();
    return true;
  case VBXP_ROW:
  case VBXP_COL:
    // Row 0 and column 0 are accepted here, although a click can't select them in a table with
    // more than one row and column. Setting the cell this way sends no VBXN_SELCHANGE.
    if (value < 0 || value >= (prop == VBXP_ROW ? GetRows() : GetCols())) return false;
    (prop == VBXP_ROW ? row_ : col_) = value;
    Invalidate();
    return true;
  case VBXP_SCROLLBARS:
    if (value < 0 || value > 3) return false;
    scrollBars_ = value;
    return true;
  case VBXP_TOPROW:
  case VBXP_LEFTCOL: {
    const int32_t count = prop == VBXP_TOPROW ? GetRows() : GetCols();
    // The range is 1 to count - 1, as index 0 is the fixed part. With a count of 1 or 2 the limit
    // becomes 2, so 1 is still accepted and nothing else is.
    if (value < 1 || value >= std::max(count, 2)) return false;
    (prop == VBXP_TOPROW ? topRow_ : leftCol_) = value;
    Invalidate();
    return true;
  }
  case VBXP_GRIDLINEWIDTH:
    if (value < 0) return false;
    line_ = value;
    Invalidate();
    return true;
  default:
    return false;
  }
}

bool TVbxControl::GetProp(int32_t prop, std::string& value, int32_t index) const {
  if (prop != VBXP_TEXT || index != -1) return false;
  // The text belongs to the current cell, so a caller sets VBXP_ROW and VBXP_COL before using
  // VBXP_TEXT.
  value = GetCellText(row_, col_);
  return true;
}

bool TVbxControl::SetProp(int32_t prop, std::string_view value, int32_t index) {
  if (prop != VBXP_TEXT || index != -1) return false;
  return SetCellText(row_, col_, value);
}

std::string TVbxControl::GetCellText(int32_t row, int32_t col) const {
  // A cell outside the table reads the same as an empty one.
  if (row < 0 || row >= GetRows() || col < 0 || col >= GetCols()) return {};
  return texts_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

bool TVbxControl::SetCellText(int32_t row, int32_t col, std::string_view text) {
  if (row < 0 || row >= GetRows() || col < 0 || col >= GetCols()) return false;
  texts_[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::string(text);
  Invalidate();
  return true;
}

namespace {

// Left of `index` along one axis of `sizes` with the first visible scrolling index `first`.
int32_t Position(const std::vector<int32_t>& sizes, int32_t first, int32_t line, int32_t index) {
  if (index <= 0 || index >= static_cast<int32_t>(sizes.size())) return 0;
  // Scrolling cells follow the fixed one, beginning with `first`. With sizes 20, 50, 60, 70, a
  // line of 1 and `first` 2, index 2 lies at 21 and index 3 at 21 + 61 = 82.
  int32_t at = sizes[0] + line;
  if (index >= first) {
    for (int32_t k = first; k < index; ++k) at += sizes[static_cast<size_t>(k)] + line;
    return at;
  }
  // Cells before `first` are laid out leftwards from 0, not from the edge of the fixed part, so
  // they end outside the client area instead of under the fixed cells. In the same example index 1
  // lies at -51 and ends at -1.
  int32_t back = 0;
  for (int32_t k = index; k < first; ++k) back += sizes[static_cast<size_t>(k)] + line;
  return -back;
}

} // namespace

int32_t TVbxControl::ColLeft(int32_t col) const { return Position(colWidths_, leftCol_, line_, col); }

int32_t TVbxControl::RowTop(int32_t row) const { return Position(rowHeights_, topRow_, line_, row); }

// The rectangle excludes the grid line, which lies just past its right and bottom edges. A cell
// outside the table gives an empty rectangle.
TRect TVbxControl::CellRect(int32_t row, int32_t col) const {
  if (row < 0 || row >= GetRows() || col < 0 || col >= GetCols()) return {};
  const int32_t left = ColLeft(col);
  const int32_t top = RowTop(row);
  return TRect(left, top, left + colWidths_[static_cast<size_t>(col)],
               top + rowHeights_[static_cast<size_t>(row)]);
}

bool TVbxControl::CellFromPoint(TPoint point, int32_t& row, int32_t& col) const {
  const TRect client = GetClientRect();
  if (!client.Contains(point)) return false;
  // Along one axis: the fixed part snaps to the first visible scrolling index; a line belongs to
  // the cell before it.
  auto find = [this](const std::vector<int32_t>& sizes, int32_t first, int32_t p, int32_t& out) {
    const auto count = static_cast<int32_t>(sizes.size());
    // With more than one cell on the axis the answer is therefore never 0; with exactly one, each
    // point in the client area gives 0.
    if (p < sizes[0] + line_ || count == 1) {
      out = count > 1 ? first : 0;
      return true;
    }
    int32_t at = sizes[0] + line_;
    for (int32_t k = first; k < count; ++k) {
      // With sizes 20, 50, 60, 70, a line of 1 and `first` 2, the first boundary is 21 + 61 = 82:
      // point 81 gives index 2, point 82 gives index 3, and 153 or more is past the last cell and
      // fails.
      at += sizes[static_cast<size_t>(k)] + line_;
      if (p < at) {
        out = k;
        return true;
      }
    }
    return false;
  };
  int32_t r = 0, c = 0;
  // Both axes must hit before anything is stored, so the caller's `row` and `col` keep their
  // values on failure.
  if (!find(rowHeights_, topRow_, point.y, r) || !find(colWidths_, leftCol_, point.x, c)) return false;
  row = r;
  col = c;
  return true;
}

// Draws nothing here. Paint calls it last, so whatever it draws lies over the cells and the
// selection frame.
void TVbxControl::PaintOver(TDC&) {}

const char* TVbxControl::GetClassName() { return "VBCONTROL"; }

bool TVbxControl::PerformCreate() {
  // A control from a resource states in its title what it is to be, and creation fails unless that
  // names the grid. Controls made at run time skip the check.
  if (IsFromResource() && !NamesGrid(GetTitle())) return false;
  return TControl::PerformCreate();
}

LRESULT TVbxControl::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE:
    // Without this a dialog would take the arrow keys to move between its controls, and they would
    // not arrive as WM_KEYDOWN.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_LBUTTONDOWN:
    ClickAt(TPoint(PointXOf(lParam), PointYOf(lParam)), false, GetKeyModifiers());
    return 0;
  case WM_LBUTTONDBLCLK:
    ClickAt(TPoint(PointXOf(lParam), PointYOf(lParam)), true, GetKeyModifiers());
    return 0;
  case WM_MOUSEMOVE:
    Fire(VBXN_MOUSEMOVE, TPoint(PointXOf(lParam), PointYOf(lParam)), 0, GetKeyModifiers());
    return 0;
  case WM_KEYDOWN:
    // The key is only passed on to the parent; the current cell does not move by itself.
    Fire(VBXN_KEYDOWN, {}, static_cast<uint32_t>(wParam), GetKeyModifiers());
    return 0;
  case WM_KILLFOCUS:
    Fire(VBXN_LOSTFOCUS);
    return 0;
  case WM_HSCROLL:
  case WM_VSCROLL:
    // The position is read as signed 16 bits, so 0xFFFF becomes -1, which Scroll then limits to 1.
    Scroll(msg == WM_VSCROLL, LoWord(wParam), static_cast<int16_t>(HiWord(wParam)));
    return 0;
  case WM_SCRIPTCHOICE: {
    const auto* choice = reinterpret_cast<const ScriptChoice*>(lParam);
    if (!choice || choice->kind != ScriptChoice::gridCell) return 0;
    // Cutting the cell to the client area puts the click in the middle of the part that can be
    // seen: a cell from 80 to 140 in a client 100 wide is clicked at 90.
    const TRect cell = CellRect(choice->index, choice->column).Intersect(GetClientRect());
    if (cell.IsEmpty()) return 0; // not in the table, or scrolled off
    // The cell's centre, unless a snapping fixed row or column would take the click elsewhere.
    int32_t r = 0, c = 0;
    if (!CellFromPoint(cell.Center(), r, c) || r != choice->index || c != choice->column) {
      // The fixed row and column snap; a click on them lands on the first visible scrolling cell.
      if (!(choice->index == 0 || choice->column == 0)) return 0;
    }
    // The messages are sent, not posted, so the parent has handled the events before the answer 1
    // is returned. A double click comes after a complete single click, giving VBXN_CLICK before
    // VBXN_DBLCLK.
    const LPARAM at = MakePointLParam(cell.Center().x, cell.Center().y);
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

void TVbxControl::Paint(TDC& dc, bool, const TRect&) {
  const TRect client = GetClientRect();
  dc.FillRect(client, GetSysColor(COLOR_WINDOW));
  const COLORREF lineColor = GetSysColor(COLOR_BTNSHADOW);
  // Scrolling cells first, then the fixed row and column over them.
  auto paintCell = [&](int32_t r, int32_t c) {
    const TRect cell = CellRect(r, c);
    if (cell.Intersect(client).IsEmpty()) return;
    const bool fixed = r == 0 || c == 0;
    if (fixed) dc.FillRect(cell, GetSysColor(COLOR_BTNFACE));
    const std::string& text = texts_[static_cast<size_t>(r)][static_cast<size_t>(c)];
    if (!text.empty()) {
      // Long text must not run into the next cell. The clip is lifted before the lines are drawn,
      // because they lie outside the cell rectangle.
      dc.IntersectClip(cell);
      dc.TextOut(TPoint(cell.left + 2, cell.top + 1), text,
                 GetSysColor(fixed ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
      dc.RestoreClip();
    }
    if (line_ > 0) {
      dc.Line(TPoint(cell.right, cell.top), TPoint(cell.right, cell.bottom + line_), lineColor);
      dc.Line(TPoint(cell.left, cell.bottom), TPoint(cell.right + line_, cell.bottom), lineColor);
    }
  };
  // Both loops stop at the first cell starting beyond the client edge, so the cost follows what is
  // visible and not the table size. In a table with one row topRow_ is 1 and this loop does
  // nothing.
  for (int32_t r = topRow_; r < GetRows() && RowTop(r) < client.bottom; ++r)
    for (int32_t c = leftCol_; c < GetCols() && ColLeft(c) < client.right; ++c) paintCell(r, c);
  for (int32_t c = leftCol_; c < GetCols() && ColLeft(c) < client.right; ++c) paintCell(0, c);
  for (int32_t r = topRow_; r < GetRows() && RowTop(r) < client.bottom; ++r) paintCell(r, 0);
  // The corner comes last because it belongs to both the fixed row and the fixed column and must
  // cover whatever reaches into it.
  paintCell(0, 0);
  // No frame is drawn while the current cell lies in the fixed row or column.
  if (row_ > 0 && col_ > 0) dc.FrameRect(CellRect(row_, col_), GetSysColor(COLOR_WINDOWTEXT));
  PaintOver(dc);
}

bool TVbxControl::NamesGrid(std::string_view text) {
  const std::string_view prefix(gridPrefix);
  // Something must follow the prefix; the prefix alone is refused.
  return text.size() > prefix.size() && detail::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

void TVbxControl::Fire(int32_t code, TPoint point, uint32_t key, uint32_t modifiers) {
  const HWND parent = ::GetParent(GetHandle());
  if (!parent) return;
  // The event lives on the stack for the duration of the send, so a parent that needs it later
  // must copy it.
  NMVBXEVENT event;
  event.hdr.hwndFrom = GetHandle();
  event.hdr.idFrom = static_cast<uintptr_t>(GetId());
  event.hdr.code = code;
  // These are the current cell, not the one under `point`; on a mouse move the two can differ.
  event.row = row_;
  event.col = col_;
  event.key = key;
  event.modifiers = modifiers;
  event.point = point;
  ::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&event));
}

void TVbxControl::ClickAt(TPoint point, bool twice, uint32_t modifiers) {
  int32_t r = 0, c = 0;
  // The new cell is stored before VBXN_SELCHANGE goes out, so that event and the click after it
  // both carry it. A click on the current cell, or past the last one, sends only the click event
  // with the cell unchanged.
  if (CellFromPoint(point, r, c) && (r != row_ || c != col_)) {
    row_ = r;
    col_ = c;
    Invalidate();
    Fire(VBXN_SELCHANGE, point, 0, modifiers);
  }
  Fire(twice ? VBXN_DBLCLK : VBXN_CLICK, point, 0, modifiers);
}

void TVbxControl::Scroll(bool vertical, uint32_t code, int32_t position) {
  int32_t& first = vertical ? topRow_ : leftCol_;
  const int32_t count = vertical ? GetRows() : GetCols();
  // Kept at 1 or more so that the clamp below has valid bounds even in a table with a single row
  // or column.
  const int32_t last = std::max(count - 1, 1);
  const int32_t page = VisibleScrolling(vertical);
  int32_t next = first;
  switch (code) {
  case SB_LINEUP:
    next = first - 1;
    break;
  case SB_LINEDOWN:
    next = first + 1;
    break;
  case SB_PAGEUP:
    next = first - page;
    break;
  case SB_PAGEDOWN:
    next = first + page;
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    // The thumb position is taken directly as a row or column index.
    next = position;
    break;
  case SB_TOP:
    next = 1;
    break;
  case SB_BOTTOM:
    next = last;
    break;
  default:
    return;
  }
  // With 11 rows, first row 8 and a page of 5, paging down asks for 13 and gets 10. A request that
  // changes nothing returns without a repaint.
  next = std::clamp(next, 1, last);
  if (next == first) return;
  first = next;
  Invalidate();
}

int32_t TVbxControl::VisibleScrolling(bool vertical) const {
  const TRect client = GetClientRect();
  const std::vector<int32_t>& sizes = vertical ? rowHeights_ : colWidths_;
  const int32_t first = vertical ? topRow_ : leftCol_;
  const int32_t extent = vertical ? client.bottom : client.right;
  int32_t at = sizes[0] + line_;
  int32_t n = 0;
  for (int32_t k = first; k < static_cast<int32_t>(sizes.size()); ++k) {
    at += sizes[static_cast<size_t>(k)] + line_;
    // Only cells that fit completely, line included, are counted. With sizes 20, 50, 60, 70, a
    // line of 1, `first` 1 and an extent of 100, the ends are 72 and 133, so the count is 1.
    if (at > extent) break;
    ++n;
  }
  // At least 1, so that paging still moves when not even one cell fits.
  return std::max(n, 1);
}

void TVbxControl::Resize(int32_t rows, int32_t cols) {
  rowHeights_.resize(static_cast<size_t>(rows), defaultRowHeight);
  colWidths_.resize(static_cast<size_t>(cols), defaultColWidth);
  texts_.resize(static_cast<size_t>(rows));
  // Every row is resized, not just the new ones, because existing rows must follow a change in the
  // column count. Texts and sizes within the new bounds are kept.
  for (std::vector<std::string>& row : texts_) row.resize(static_cast<size_t>(cols));
  Clamp();
}

// Needs at least one row and one column, or the bounds given to std::clamp would be reversed. The
// scroll indexes stay at 1 or more even when there is no scrolling cell.
void TVbxControl::Clamp() {
  row_ = std::clamp(row_, 0, GetRows() - 1);
  col_ = std::clamp(col_, 0, GetCols() - 1);
  topRow_ = std::clamp(topRow_, 1, std::max(GetRows() - 1, 1));
  leftCol_ = std::clamp(leftCol_, 1, std::max(GetCols() - 1, 1));
}

namespace {

TWindow* MakeGrid(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TVbxControl(parent, id, module);
}

// Constructed during static initialisation, tying the class name to MakeGrid. That uses the
// resource constructor, so the table begins at 2 by 2.
const ControlClassRegistration grids("VBControl", MakeGrid);

} // namespace

// The grid control: a table with a fixed title row (row 0) and title column (column 0), per-row
// heights and per-column widths, a current cell, scrolling and cell texts, worked through numbered
// properties as the control's own interface has them. Window class "VBCONTROL" (class names
// compare without letter case). Made from a template control of class "VBControl" whose text is
// "GRID.VBX;Grid;<name>" (any other text fails the dialog's creation), or at run time.
//
// Units are pixels. Geometry: left(0) = 0; left(first visible) = width(0) + line; each later
// column adds the previous column's width and a line; a column scrolled off (1 <= c < first
// visible) has a negative left, -sum over k = c .. first visible - 1 of (width(k) + line), the
// distance back from the scroll origin. Rows likewise with tops and heights.
//
// Events go to the parent as WM_NOTIFY with an NMVBXEVENT (codes VBXN_*), so owners take them in
// their response tables (EvNmNotify(id, VBXN_CLICK)). A click or double click first makes the cell
// under the point current (SelChange when it changed), then fires Click (or DblClick); a point on
// the fixed row or column snaps to the first visible scrolling row or column on that axis. Keys
// fire KeyDown and move nothing; setting properties fires nothing. WM_HSCROLL and WM_VSCROLL pass the
// window's response tables first and then move the first visible column (44) or row (43) by a line, a page or
// to a position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/controls/control.h"

// Property numbers.
enum : int32_t {
  VBXP_LEFT = 4,
  VBXP_TOP = 5,
  VBXP_WIDTH = 6,
  VBXP_HEIGHT = 7,
  VBXP_TEXT = 22,          // the current cell's text (string)
  VBXP_ROWS = 23,          // at least 1 (the title row)
  VBXP_COLS = 24,          // at least 1 (the title column)
  VBXP_ROW = 27,           // the current row
  VBXP_COL = 28,           // the current column
  VBXP_SCROLLBARS = 29,    // 0 none, 1 horizontal, 2 vertical, 3 both
  VBXP_ROWHEIGHT = 30,     // indexed by row
  VBXP_COLWIDTH = 31,      // indexed by column
  VBXP_TOPROW = 43,        // the first visible scrolling row
  VBXP_LEFTCOL = 44,       // the first visible scrolling column
  VBXP_GRIDLINEWIDTH = 48, // the line between cells
  VBXP_ROWPOS = 51,        // indexed, read only: the top of row i
  VBXP_COLPOS = 52,        // indexed, read only: the left of column i
};

// Events, the header codes of the WM_NOTIFY the grid sends to its parent.
enum : int32_t {
  VBXN_CLICK = -2100,
  VBXN_DBLCLK = -2101,
  VBXN_KEYDOWN = -2102,
  VBXN_MOUSEMOVE = -2103,
  VBXN_LOSTFOCUS = -2104,
  VBXN_SELCHANGE = -2105,
};

// One event of the grid: the header (the grid, its id, the VBXN_ code) and its arguments.
struct NMVBXEVENT {
  NMHDR hdr;
  int32_t row = 0; // the current cell when the event fires
  int32_t col = 0;
  uint32_t key = 0;       // KeyDown: the virtual key
  uint32_t modifiers = 0; // KeyDown, Click, DblClick, MouseMove: modShift, modCtrl, modAlt
  TPoint point;           // Click, DblClick, MouseMove: the point in client pixels
};

class TVbxControl : public TControl {
public:
  // Sizes a new row or column gets.
  static constexpr int32_t defaultRowHeight = 16;
  static constexpr int32_t defaultColWidth = 64;

  // A grid made at run time, a tab stop, of `rows` × `cols` (each at least 1).
  TVbxControl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rows = 2,
              int32_t cols = 2, TModule* module = nullptr);
  // The object of template control `resourceId`; 2 × 2 until set.
  TVbxControl(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // Numeric property `prop` (of row or column `index` for the indexed ones, -1 for the others)
  // into `value`; false, `value` unchanged, for a property not known, an index out of range or an
  // index given to a plain property (or none to an indexed one).
  bool GetProp(int32_t prop, int32_t& value, int32_t index = -1) const;
  // Sets numeric property `prop`; false, nothing changed, for a property not known or read only,
  // an index out of range or a value out of range (counts below 1, sizes below 0, a row or
  // column beyond the table). 23 and 24 keep the texts and sizes of the rows and columns that
  // remain; the current and first visible cells move back into the table.
  bool SetProp(int32_t prop, int32_t value, int32_t index = -1);
  // String property 22 (the current cell's text); false for any other.
  bool GetProp(int32_t prop, std::string& value, int32_t index = -1) const;
  bool SetProp(int32_t prop, std::string_view value, int32_t index = -1);

  int32_t GetRows() const { return static_cast<int32_t>(rowHeights_.size()); }
  int32_t GetCols() const { return static_cast<int32_t>(colWidths_.size()); }
  int32_t GetRow() const { return row_; }
  int32_t GetCol() const { return col_; }
  // The text of any cell; empty outside the table.
  std::string GetCellText(int32_t row, int32_t col) const;
  // Sets the text of a cell; false outside the table.
  bool SetCellText(int32_t row, int32_t col, std::string_view text);
  // Left of column `col` and top of row `row` as the geometry above; 0 outside the table.
  int32_t ColLeft(int32_t col) const;
  int32_t RowTop(int32_t row) const;
  // The rectangle of cell (row, col) in client pixels; empty outside the table.
  TRect CellRect(int32_t row, int32_t col) const;
  // The cell under a client point, with the fixed row and column snapping to the first visible
  // scrolling one; false for a point outside the client area or the table.
  bool CellFromPoint(TPoint point, int32_t& row, int32_t& col) const;

  // Draws after the cells and lines, over them: nothing here.
  virtual void PaintOver(TDC& dc);

  const char* GetClassName() override;
  bool PerformCreate() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

  // True for a template text that names the grid ("GRID.VBX;Grid;<name>", without letter case).
  static bool NamesGrid(std::string_view text);

private:
  // Sends event `code` with the current cell to the parent.
  void Fire(int32_t code, TPoint point = {}, uint32_t key = 0, uint32_t modifiers = 0);
  // A click (twice: a double click) at a client point.
  void ClickAt(TPoint point, bool twice, uint32_t modifiers);
  void Scroll(bool vertical, uint32_t code, int32_t position);
  // How many scrolling columns (rows) from the first visible fit the client area, at least 1.
  int32_t VisibleScrolling(bool vertical) const;
  void Resize(int32_t rows, int32_t cols);
  void Clamp();

  std::vector<int32_t> rowHeights_;
  std::vector<int32_t> colWidths_;
  std::vector<std::vector<std::string>> texts_; // by row, then column
  int32_t row_ = 1;
  int32_t col_ = 1;
  int32_t topRow_ = 1;
  int32_t leftCol_ = 1;
  int32_t line_ = 1;
  int32_t scrollBars_ = 3;
};

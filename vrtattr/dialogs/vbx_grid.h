// The attribute dialogs' grid: the grid control (platform/winui/common/vbx_control.h) as the
// dialogs use it, and the thin table of the type-structure, record-structure and query dialogs.
//
// Units are pixels. Cells hold window text (UTF-8); the *Cp operations convert from and to the
// model's code-page (CP1251) text. Row 0 is the title row and column 0 the title column; rows
// 1 .. rows - 1 are the data rows (a table may have none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/common/vbx_control.h"

// The grid's own private message: the thin table is about to scroll (sent to its owner, which
// closes its in-cell editor before the table moves).
enum : uint32_t { wmGridScrolling = 1743 };

class TVbxGrid : public TVbxControl {
public:
  // The object of template control `resourceId` (a "VBControl" naming the grid).
  TVbxGrid(TWindow* parent, int32_t resourceId, TModule* module = nullptr);
  // A grid made at run time of 2 × 2 cells.
  TVbxGrid(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
           TModule* module = nullptr);
  ~TVbxGrid() override;

  bool Find(TEventInfo& info) override;
  void SetupWindow() override;
  const char* GetClassName() override;
  bool PerformCreate() override;

  // Property 48.
  int32_t GetLineWidth() const;
  // Properties 4 and 5: the control's top left in its parent's client pixels.
  TPoint GetControlPos() const;
  // The cell's text as code-page text; empty outside the table.
  std::string GetCellTextCp(int32_t row, int32_t col) const;
  // Sets a cell from code-page text; false outside the table.
  bool SetCellTextCp(int32_t row, int32_t col, std::string_view cp1251);
  // Column 0 of every data row shows its row number ("1", "2", ...).
  void NumberRows();

  // Scrolls the first visible column or row one step at a time until cell (col, row) lies in a
  // visible area of `visibleWidth` × `visibleHeight` less a scroll bar on each side; only the first
  // of the four cases that applies is worked (left of it, above it, right of it, below it). Gives
  // the cell's rectangle afterwards (client pixels); an empty rectangle, nothing scrolled, for a
  // cell outside the table.
  TRect ScrollCellIntoView(int32_t col, int32_t row, int32_t visibleWidth, int32_t visibleHeight);
  // The cell's rectangle in the parent's client pixels, as an in-cell editor is placed over it:
  // the client rectangle moved by (line width + control left, line width + control top).
  TRect CellRectInParent(int32_t col, int32_t row) const;

  // Row operations on the texts of columns 1 .. cols - 1 and the row heights (column 0 stays, so
  // NumberRows after them renumbers). Each is false, nothing changed, for a row outside the data
  // rows.
  // Writes row `from` over row `to`.
  bool CopyRowCells(int32_t from, int32_t to);
  // Adds a row after `row` (0 .. rows - 1; 0 with no data rows): the rows below move down and the
  // new row row + 1 is empty, with the height of the row it pushed down, or of `row` when it is
  // the new last row (the default height when it is the first data row).
  bool InsertRowAfter(int32_t row);
  // Removes data row `row`: the rows below move up and the row count drops by one. False when it is
  // the only data row.
  bool RemoveRow(int32_t row);
  // Puts row `from` at `to`, the rows between moving one step towards `from`. False for equal rows.
  bool MoveRowTo(int32_t from, int32_t to);

  // Closes the window of an in-cell editor (a child of the grid's parent) at once and deletes the
  // object when the queue next runs, or with the grid: an editor may close while one of its own
  // messages is being handled (Enter in an edit field sends 1736). Nothing for null or for an
  // object the parent no longer holds.
  void DeleteEditorLater(TWindow* editor);
  // Deletes the editors whose windows DeleteEditorLater closed.
  LRESULT EvDeleteEditors(WPARAM wParam, LPARAM lParam);

protected:
  // Row `from` (texts of columns 1.., height) over row `to`; both in the table.
  void CopyRowUnchecked(int32_t from, int32_t to);
  bool IsDataRow(int32_t row) const { return row >= 1 && row < GetRows(); }

private:
  // Whether the parent still holds `child` among its child objects.
  bool ParentHolds(const TWindow* child) const;
  void DeleteClosedEditors();

  std::vector<TWindow*> closedEditors_;

  static const TResponseTableEntry table_[];
};

class AtTypeVbxGrid : public TVbxGrid {
public:
  // The table of template control `resourceId` (440 in the type-structure dialog). `owner` gets
  // message 1743 before the table scrolls; while *busy is true the table does not scroll. Both may
  // be null.
  AtTypeVbxGrid(TWindow* parent, int32_t resourceId, TWindow* owner, bool* busy, TModule* module = nullptr);
  ~AtTypeVbxGrid() override;

  // The current cell. A set writes the control and the cache; a get reads the control while the
  // live flag is set (keeping what it read in the cache) and gives the cache otherwise.
  int32_t GetRow();
  void SetRow(int32_t row);
  int32_t GetCol();
  void SetCol(int32_t col);
  // The live flag, clear after construction: set by the owner while it handles a click.
  void SetLive(bool live) { live_ = live ? 1 : 0; }
  bool IsLive() const { return live_ != 0; }

  bool Find(TEventInfo& info) override;

  // Scrolling: nothing while *busy; otherwise 1743 is sent to the owner (which closes its editor)
  // and then the table scrolls. The end of a scroll (SB_ENDSCROLL) sends nothing.
  LRESULT EvHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT EvVScroll(WPARAM wParam, LPARAM lParam);

private:
  LRESULT Scrolling(WPARAM wParam);

  TWindow* owner_;
  bool* busy_;
  int32_t cachedRow_ = 1;
  int32_t cachedCol_ = 1;
  uint8_t live_ = 0;

  static const TResponseTableEntry table_[];
};

namespace detail {

// Makes template controls of class "VBControl" that the dialog gives no object of their own
// TVbxGrid objects, from the first call on until the library unloads. Called before a dialog with
// a grid is shown; true once the support is there.
bool EnsureVbxSupport();
bool IsVbxSupportLoaded();

} // namespace detail

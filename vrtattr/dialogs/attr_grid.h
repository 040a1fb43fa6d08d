// The value table of the attribute dialogs: a grid whose cells are edited in place by the in-cell
// editors (vrtattr/dialogs/cell_editors.h), one column description per grid column.
//
// The owning dialog builds the table from its template control, keeps the descriptions alive as
// long as the table, routes the editors' messages 1732-1736 to MoveLeft, MoveRight, MoveUp,
// MoveDown and ReopenEditor and its own 1737 to OpenEditor, and learns of a new current cell by
// 1742 (first parameter: the column). At most one editor is open; it is a child of the dialog, in
// the dialog's client pixels over the current cell; when it closes its window goes at once and its
// object when the queue next runs (it may close while handling one of its own messages). While the open
// edit field holds a number its validator refuses (the error flag) the table does not move, open
// another editor, scroll sideways or close the field unless forced.
//
// Descriptions hold the model's code-page (CP1251) text; cells and editors window text (UTF-8).
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/winui/window/metrics.h"
#include "vrtattr/dialogs/vbx_grid.h"

class EditTbl;
class ButtonTbl;
class ComboBoxTbl;

// Bits of ControlColumnDescrib::flags and textFlags.
enum : uint8_t {
  ccEditorMask = 0x03,     // the editor kind:
  ccEditField = 0,         //   an edit field
  ccList = 1,              //   a drop-down list of the column's choices
  ccButton = 2,            //   a button sending the column's command
  ccForbidden = 0x04,      // a forbidden column (no editor; dots over its title)
  ccRestrictedEdit = 0x08, // editable in restricted mode
  ctFreeText = 0x01,       // textFlags: free text (multi-line, no validator)
  ctInteger = 0x02,        // textFlags: a whole number (neither bit: a real number)
};

// The description of one column of an AtVbxGrid. Owns its list of choices.
class ControlColumnDescrib {
public:
  ControlColumnDescrib();
  ~ControlColumnDescrib();
  ControlColumnDescrib(const ControlColumnDescrib&) = delete;
  ControlColumnDescrib& operator=(const ControlColumnDescrib&) = delete;

  uint8_t EditorKind() const { return flags & ccEditorMask; }
  bool IsForbidden() const { return (flags & ccForbidden) != 0; }
  bool IsRestrictedEdit() const { return (flags & ccRestrictedEdit) != 0; }
  // Makes the column a list column with its own copy of `choices`.
  void CopyList(const PArray<std::string>& choices);
  // Takes `choices` over (null: none), deleting the list held before.
  void SetList(PArray<std::string>* choices);

  std::string name;       // title shown in row 0
  int16_t width = 0;      // pixels; 0: worked out at set-up (and stored here then)
  uint8_t flags = 0;      // cc* bits
  uint16_t maxLength = 0; // longest text the edit field takes; 0: no limit
  double minimum = -1e300;
  double maximum = 1e300;
  uint8_t textFlags = 0;               // ct* bits
  PArray<std::string>* list = nullptr; // the choices of a list column (owned)
  uint16_t command = 0;                // control id a button column sends
  std::string caption;                 // text of a button column
};

class AtVbxGrid : public TVbxGrid {
public:
  // The control ids of the edit field and the list editor.
  static constexpr int32_t editId = 334;
  static constexpr int32_t listId = 16291;
  // The most characters an edit field's text gives a cell.
  static constexpr int32_t cellTextMax = 253;

  // The table of template control `resourceId` of `parent` (332 in the value dialog, 396 in the
  // record dialog) with one description per column (kept, not owned); `restricted` opens editors
  // only on columns editable in restricted mode; *changed is set whenever an editor stores a text
  // other than the one it opened with (may be null).
  AtVbxGrid(TWindow* parent, int32_t resourceId, PArray<ControlColumnDescrib>* columns, bool restricted,
            bool* changed, TModule* module = nullptr);
  // Deletes the editors the dialog still holds.
  ~AtVbxGrid() override;

  bool Find(TEventInfo& info) override;
  // Builds the table: line width, the parent's font and the width of "A", one column per
  // description (widths worked out for width 0: title + 4; a list at least its widest choice + 12; a
  // button at least its caption + 20; never below 8), the titles, the control's position; column 1,
  // row 1 current.
  void SetupWindow() override;

  // The current cell, as AtTypeVbxGrid's (cache 1, 1 after construction; live flag clear).
  int32_t GetRow();
  void SetRow(int32_t row);
  int32_t GetCol();
  void SetCol(int32_t col);
  void SetLive(bool live) { live_ = live ? 1 : 0; }
  bool IsLive() const { return live_ != 0; }

  // The cell (column, row) in client pixels (note the order: column first); empty outside.
  TRect CellRect(int32_t col, int32_t row) const;
  // Scrolls until the cell lies in the visible area (ScrollCellIntoView) and keeps its rectangle
  // as the cell rectangle.
  void EnsureVisible(int32_t col, int32_t row);
  // Takes the current cell from the getters, makes it visible and posts 1742 (the column) to the
  // parent.
  void SyncCurrentCell();
  // Opens the editor of the current cell: nothing while the error flag is set or when the cell is
  // not a data cell (a table without data rows opens nothing); a cell whose column is forbidden,
  // or not editable in restricted mode, opens nothing and the grid takes the focus. A list shows
  // the cell's choice, or its first choice for an empty cell (" " counts as empty), which then is
  // the opening text.
  void OpenEditor();
  // Closes the open editor and stores its text in its cell (an empty edit stores " "; the changed
  // flag is set when the text differs from the opening text). While the error flag is set only a
  // forced close is done, and it keeps the cell's old text. Clears the pending flag; the grid
  // takes the focus.
  void CloseEditor(bool force);
  // Each does nothing while the error flag is set; otherwise closes the editor, moves one cell
  // (never into row 0 or column 0; at an edge it stays) and opens the editor there.
  void MoveLeft();
  void MoveRight();
  void MoveUp();
  void MoveDown();
  // Closes the editor and opens it again on the current cell.
  void ReopenEditor();
  // Flips the forbidden bit of column `index` (nothing beyond the descriptions), recounts and
  // repaints.
  void ToggleForbidden(int32_t index);

  // Row operations (data rows 1 .. rows - 1); see TVbxGrid for the texts and heights they move.
  // Adds an empty row after the current one (the first data row of a table without any).
  void InsertRow();
  // Closes the editor; deletes the current row, the current row keeping its index (the previous
  // row when the last was deleted). False, nothing changed, for the only data row or none.
  bool DeleteRow();
  // Writes row `from` over row `to`; nothing unless both are data rows.
  void CopyRow(int32_t from, int32_t to);
  // Moves row `from` into row `to` and empties the texts of `from`; false unless both are data rows.
  bool ShiftRow(int32_t from, int32_t to);
  // Closes the editor; puts row `from` at `to` (the rows between move towards `from`) and makes
  // `to` current. False for equal rows or rows outside the data rows.
  bool MoveRow(int32_t from, int32_t to);

  // The control's width or height, remembered as the visible size.
  void SetGridWidth(int32_t size);
  void SetGridHeight(int32_t size);

  // The dots over the titles of the forbidden columns, right of the title column.
  void PaintOver(TDC& dc) override;
  // Sideways: ignored while the error flag is set; otherwise the editor closes, the table scrolls
  // and a table with forbidden columns is repainted. Up and down: while the error flag is set the
  // edit field's validator shows its message and nothing scrolls; otherwise the editor closes and
  // the table scrolls. The end of a scroll (SB_ENDSCROLL) does neither.
  LRESULT EvHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT EvVScroll(WPARAM wParam, LPARAM lParam);

  bool IsEditorOpen() const { return (state_ & editorOpen) != 0; }
  bool IsRestricted() const { return (state_ & restrictedMode) != 0; }
  // The open editors (null when closed).
  EditTbl* GetEditEditor() const { return edit_; }
  ButtonTbl* GetButtonEditor() const { return button_; }
  ComboBoxTbl* GetListEditor() const { return list_; }
  const std::string& GetOpeningText() const { return openingText_; }
  // The error flag the edit field's validator keeps.
  bool HasError() const { return error_ != 0; }
  char* GetErrorFlag() { return &error_; }
  // The pending flag of the dialog's move-row mode (cleared whenever an editor closes).
  void SetPending(bool pending) { pending_ = pending ? 1 : 0; }
  bool IsPending() const { return pending_ != 0; }
  int32_t GetForbiddenCount() const { return forbiddenCount_; }
  PArray<ControlColumnDescrib>* GetColumns() const { return columns_; }
  const TFontMetrics& GetFont() const { return font_; }
  // The width of "A" in the dialog's font (set-up).
  int32_t GetCharWidth() const { return charWidth_; }
  int32_t GetGridLineWidth() const { return lineWidth_; }
  int32_t GetVisibleWidth() const { return visibleWidth_; }
  int32_t GetVisibleHeight() const { return visibleHeight_; }
  // The cell rectangle kept by EnsureVisible and moved into the parent's pixels by OpenEditor.
  const TRect& GetCellRect() const { return cellRect_; }

private:
  enum : uint8_t { editorOpen = 0x01, restrictedMode = 0x02 };

  // The description of grid column `col`, null beyond them.
  ControlColumnDescrib* Column(int32_t col) const;
  bool IsDataCell(int32_t col, int32_t row) const;
  void CountForbidden();
  // Writes `text` into cell (currentRow_, currentCol_) through the control's current cell, which is
  // restored afterwards.
  void StoreCellText(const std::string& text);
  // Closes the open editor's window; its object goes when the queue next runs.
  void DeleteEditors();

  int32_t forbiddenCount_ = 0;
  EditTbl* edit_ = nullptr;
  ButtonTbl* button_ = nullptr;
  ComboBoxTbl* list_ = nullptr;
  uint8_t state_ = 0;
  std::string openingText_;
  bool* changed_;
  int32_t cellParts_[4] = {0, 0, 0, 0}; // top, left, height, width
  TRect cellRect_;
  PArray<ControlColumnDescrib>* columns_;
  TWindow* parent_;
  TFontMetrics font_;
  int32_t charWidth_ = 0;
  int32_t controlLeft_ = 0;
  int32_t controlTop_ = 0;
  int32_t currentCol_ = 1;
  int32_t currentRow_ = 1;
  int32_t visibleWidth_ = 0;
  int32_t visibleHeight_ = 0;
  int32_t lineWidth_ = 0;
  uint8_t pending_ = 0;
  char error_ = 0;
  int32_t cachedRow_ = 1;
  int32_t cachedCol_ = 1;
  uint8_t live_ = 0;

  static const TResponseTableEntry table_[];
};

// The shared body of the type-structure and record-structure dialogs: a grid of column headers
// (row i shows header i; header 0 is never shown), the in-cell editors over it, the navigation
// between cells, the sizing of grid and window, and the row commands. The two dialogs differ in
// what holds the headers, in the ids of their controls and cell commands, and in the few rules
// StructureGridIds and the virtual operations below carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/dialogs/detail/column_rules.h"

class AtTypeVbxGrid;
class EditTbl;
class StHeader;
struct NMVBXEVENT;

namespace detail {

// Control and command ids and the rules in which the two dialogs differ.
struct StructureGridIds {
  int32_t grid;              // the grid control
  int32_t ok;                // the OK button
  int32_t typeButton;        // cell button "Сменить тип"
  int32_t rangeButton;       // cell button "Сменить пределы"
  int32_t recordButton;      // cell button "Показать запись"; 0: none (records show no range)
  int32_t listButton;        // cell button "Показать список"
  int32_t combo;             // the default cell's drop-down list
  int32_t editChars;         // the most characters a cell edit gives
  StructureGrid gridKind;    // range texts and natural cell ranges
  bool recordFieldsEditable; // the default cell of a record row opens a plain edit
  bool allowRecordKind;      // "Сменить тип" offers the record kind
};

// The ids every structure dialog shares.
enum : int32_t {
  idStructAdd = 348,
  idStructDelete = 350,
  idStructMove = 358,
  idCellEdit = 334,
};

class StructureGridDialog : public SiDialog {
public:
  // `changed` is the caller's byte (may be null); `readOnly` opens only the list and record buttons.
  StructureGridDialog(TWindow* parent, uint32_t resource, TModule* module, const StructureGridIds& ids,
                      bool readOnly, bool* changed);
  ~StructureGridDialog() override;

  bool Find(TEventInfo& info) override;

  // Opens the editor of the grid's current cell; nothing while a refused number is in the cell
  // edit or an editor is open.
  virtual void BeginCellEdit();
  // Stores the open editor's text in the cell and the header and closes it; an edit holding a
  // refused number stays open. Drops a pending move unless `keepMove`.
  virtual void EndCellEdit(bool keepMove = false);

  AtTypeVbxGrid* GetGrid() const { return grid_; }
  bool IsReadOnly() const { return readOnly_; }
  bool HasValidationError() const { return validationError_; }
  bool IsMovePending() const { return movePending_; }
  // The open in-cell editor, or null.
  TWindow* GetCellEditor() const { return editor_; }
  int32_t GetFontHeight() const { return fontHeight_; }

protected:
  // The headers shown (header i in row i); may be null.
  virtual PArray<StHeader>* Headers() const = 0;
  // The structure edits, each reporting to the structure-changed byte; false changes nothing.
  virtual bool AddHeader(StHeader* header, int32_t after) = 0;
  virtual bool DeleteHeader(int32_t index) = 0;
  virtual bool MoveHeader(int32_t from, int32_t to) = 0;
  virtual void RecordKind(int32_t index, unsigned char kind) = 0;
  // Stored width `i` (1 to 4) of the grid's columns.
  virtual int32_t ColumnSize(int32_t i) const = 0;
  virtual void SetColumnSize(int32_t i, int32_t width) = 0;
  // The record button of row `row`: the record's own structure. Nothing here.
  virtual void ShowRecordStructure(int32_t row);
  // The value cell (column 4) of `row` in the read-only form, placed at `cell` (already made
  // visible): true when it opened an editor (a cell button); false lets the grid take the focus.
  // Nothing here.
  virtual bool OpenReadOnlyValueCell(int32_t row, const TRect& cell);

  // Measures the window, fills the grid, sizes it and fits the dialog: `right` is the right edge
  // (client pixels) the client area must reach; with `widenGrid` the grid reaches it as well.
  void SetUpGrid(int32_t right, bool widenGrid);
  // The current cell becomes row 1, column 1 (scrolled to the start), and the first cell opens
  // once the dialog is shown.
  void StartEditing();
  // Every header takes its row's height, the stored widths those of columns 1 to 4.
  void StoreSizes();
  // Header of row `row`, or null.
  StHeader* HeaderAt(int32_t row) const;
  void SetChanged();
  bool* ChangedByte() const { return changed_; }
  // Shows the refused cell edit's message again; true when there is one.
  bool ReportValidationError();
  // The screen point of the top-left corner of `row`, `col`.
  TPoint CellScreenPoint(int32_t row, int32_t col) const;
  // Control `id`'s rectangle in the client area.
  TRect ControlRect(int32_t id) const;
  // A cell button of command `id` with string `textId` over `cell`, kept as the open editor (closed
  // by EndCellEdit); it takes the focus.
  void MakeCellButton(int32_t id, uint32_t textId, const TRect& cell);
  // The row of the open editor (or of the last one).
  int32_t EditRow() const { return editRow_; }
  // Gives the open editor the focus, if there is one.
  void FocusEditor();

  void CmAdd();
  void CmDelete();
  void CmMove();
  void CmTypeButton();
  void CmRangeButton();
  void CmRecordButton();
  void CmListButton();

private:
  enum class Editor : uint8_t {
    none,
    edit,
    typeButton,
    rangeButton,
    recordButton,
    listButton,
    combo,
    cellButton
  };

  void FillRow(int32_t row);
  void MakeButton(Editor kind, int32_t id, uint32_t textId, const TRect& cell);
  void MakeEdit(StHeader& header, const TRect& cell);
  void MakeCombo(StHeader& header, const TRect& cell);
  void CloseEditor();
  static void Raise(TWindow& editor);
  void Navigate(int32_t dCol, int32_t dRow);
  void MoveRow(int32_t from, int32_t to);
  void FitWindow(int32_t right, bool widenGrid);
  int32_t GridWidth() const;
  int32_t GridHeight() const;

  LRESULT EvCellLeft(WPARAM, LPARAM);
  LRESULT EvCellRight(WPARAM, LPARAM);
  LRESULT EvCellUp(WPARAM, LPARAM);
  LRESULT EvCellDown(WPARAM, LPARAM);
  LRESULT EvCellEnter(WPARAM, LPARAM);
  LRESULT EvCellOpen(WPARAM, LPARAM);
  LRESULT EvGridScrolling(WPARAM, LPARAM);
  LRESULT EvGridClick(NMHDR& header);
  LRESULT EvGridKeyDown(NMHDR& header);
  LRESULT EvGridLostFocus(NMHDR& header);
  LRESULT EvGridSelChange(NMHDR& header);

  StructureGridIds ids_;
  bool readOnly_;
  bool* changed_;
  AtTypeVbxGrid* grid_;
  // The cell edit's validators write their error flag here as a char (0 or 1); the grid reads it as
  // its busy flag.
  bool validationError_ = false;
  Editor editorKind_ = Editor::none;
  TWindow* editor_ = nullptr;
  int32_t editRow_ = 1;
  int32_t editCol_ = 1;
  std::string textBefore_;
  bool movePending_ = false;
  int32_t moveSource_ = 0;
  int32_t fontHeight_ = 0;
  int32_t nonClientWidth_ = 0;
  int32_t nonClientHeight_ = 0;
  int32_t lineWidth_ = 0;
  TPoint gridPos_;
  int32_t gridWidth_ = 0;
  int32_t gridHeight_ = 0;
  std::vector<TResponseTableEntry> table_;
};

} // namespace detail

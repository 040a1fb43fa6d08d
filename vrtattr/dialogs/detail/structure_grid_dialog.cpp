/*
 * Edits a list of column headers in a grid by laying one temporary control (edit, combo box or
 * button) over the current cell. BeginCellEdit opens that control and EndCellEdit writes its value
 * to the header and the cell; navigation goes through end, move, begin. The control, its kind, its
 * cell, the text before editing and the error flag are shared state of all handlers, and a refused
 * number blocks them until it is corrected. Grid rows equal indexes in the header list, with index
 * 0 lying under the title row. SetUpGrid must run before StartEditing, since it measures the font
 * and grid size that cell editing uses.
 */
#include "vrtattr/dialogs/detail/structure_grid_dialog.h"

#include <algorithm>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/winui/common/vbx_control.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/cell_editors.h"
#include "vrtattr/dialogs/column_dialogs.h"
#include "vrtattr/dialogs/validators.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"

namespace detail {
namespace {

// MakeEdit passes the address of the bool validationError_ to the validators as a char pointer;
// with a wider bool they would set just a part of it.
static_assert(sizeof(bool) == 1, "the validators write the error flag as one byte");

const ModuleResources strings(ThisInstance(), {
                                                  {16059, "Номер"},
                                                  {16060, "Название  колонки"},
                                                  {16062, "Тип колонки"},
                                                  {16064, "Диапазон значений"},
                                                  {16066, "Значение по умолчанию"},
                                                  {16067, "Условие выбора"},
                                                  {16156, "Сменить тип"},
                                                  {16158, "Сменить пределы"},
                                                  {16159, "Показать условие"},
                                              });

// Indexed by grid column: 0 number, 1 name, 2 type, 3 range, 4 default value. The methods below
// test these column numbers as plain literals, so a new order here means changing them too.
constexpr uint32_t titleIds[5] = {16059, 16060, 16062, 16064, 16066};
constexpr int32_t gridMargin = 6;

int32_t Prop(const AtTypeVbxGrid& grid, int32_t prop, int32_t index = -1) {
  int32_t value = 0;
  grid.GetProp(prop, value, index);
  return value;
}

} // namespace

StructureGridDialog::StructureGridDialog(TWindow* parent, uint32_t resource, TModule* module,
                                         const StructureGridIds& ids, bool readOnly, bool* changed)
    : SiDialog(parent, resource, module), ids_(ids), readOnly_(readOnly), changed_(changed) {
  grid_ = new AtTypeVbxGrid(this, ids_.grid, this, &validationError_, module);
  using D = StructureGridDialog;
  // Built for each object rather than as a static table, because several control ids come from
  // `ids_` and differ between the derived dialogs.
  table_ = {
      EvCommand<D, &D::CmAdd>(idStructAdd),
      EvCommand<D, &D::CmDelete>(idStructDelete),
      EvCommand<D, &D::CmMove>(idStructMove),
      EvCommand<D, &D::CmTypeButton>(static_cast<uint32_t>(ids_.typeButton)),
      EvCommand<D, &D::CmRangeButton>(static_cast<uint32_t>(ids_.rangeButton)),
      EvCommand<D, &D::CmListButton>(static_cast<uint32_t>(ids_.listButton)),
      EvMessage<D, &D::EvCellLeft>(wmCellLeft),
      EvMessage<D, &D::EvCellRight>(wmCellRight),
      EvMessage<D, &D::EvCellUp>(wmCellUp),
      EvMessage<D, &D::EvCellDown>(wmCellDown),
      EvMessage<D, &D::EvCellEnter>(wmCellEnter),
      EvMessage<D, &D::EvCellOpen>(wmCellOpen),
      EvMessage<D, &D::EvGridScrolling>(wmGridScrolling),
      EvNmNotify<D, &D::EvGridClick>(static_cast<uint32_t>(ids_.grid), VBXN_CLICK),
      EvNmNotify<D, &D::EvGridClick>(static_cast<uint32_t>(ids_.grid), VBXN_DBLCLK),
      EvNmNotify<D, &D::EvGridKeyDown>(static_cast<uint32_t>(ids_.grid), VBXN_KEYDOWN),
      EvNmNotify<D, &D::EvGridLostFocus>(static_cast<uint32_t>(ids_.grid), VBXN_LOSTFOCUS),
      EvNmNotify<D, &D::EvGridSelChange>(static_cast<uint32_t>(ids_.grid), VBXN_SELCHANGE),
  };
  // An id of 0 means the dialog has no record button; BeginCellEdit makes the same test before it
  // creates one, so the button does not appear without its handler.
  if (ids_.recordButton != 0)
    table_.push_back(EvCommand<D, &D::CmRecordButton>(static_cast<uint32_t>(ids_.recordButton)));
  // The empty entry ends the table. Find passes no length to SearchEntries, so it must stay last.
  table_.push_back({});
}

StructureGridDialog::~StructureGridDialog() = default;

bool StructureGridDialog::Find(TEventInfo& info) {
  return SearchEntries(table_.data(), info) || SiDialog::Find(info);
}

// Chooses the control by column, header and read-only state, and leaves the focus on the grid
// where nothing can be edited. It does nothing while an editor is open or a value is refused, so
// callers first run EndCellEdit. The title row and rows without a header are turned away by
// HeaderAt.
void StructureGridDialog::BeginCellEdit() {
  if (validationError_ || editor_) return;
  const int32_t row = grid_->GetRow();
  const int32_t col = grid_->GetCol();
  StHeader* header = HeaderAt(row);
  if (!header || col < 0 || col > 4) return;
  editRow_ = row;
  editCol_ = col;

  // Rows and columns are brought up to two font heights so that the control has room: with a font
  // height of 16, a row of 20 becomes 32. StoreSizes later saves the enlarged size.
  const int32_t least = 2 * fontHeight_;
  if (Prop(*grid_, VBXP_ROWHEIGHT, row) <= least) grid_->SetProp(VBXP_ROWHEIGHT, least, row);
  if (Prop(*grid_, VBXP_COLWIDTH, col) <= least) grid_->SetProp(VBXP_COLWIDTH, least, col);
  // Scrolling comes after the resizing and before the cell rectangle is taken, because both steps
  // move the cell and the control is placed just once.
  grid_->ScrollCellIntoView(col, row, gridWidth_, gridHeight_);
  const TRect cell = grid_->CellRectInParent(col, row);

  // The record and list buttons open in a read-only dialog too, since they also serve for viewing;
  // the range button needs write access. A record comes before a list when both tests hold.
  if (col == 3) {
    if (ids_.recordButton != 0 && header->IsRecord())
      MakeButton(Editor::recordButton, ids_.recordButton, 16154, cell);
    else if (header->HasValueList())
      MakeButton(Editor::listButton, ids_.listButton, 16162, cell);
    else if (!readOnly_) {
      SetChanged();
      MakeButton(Editor::rangeButton, ids_.rangeButton, 16158, cell);
    } else {
      grid_->SetFocus();
    }
    return;
  }
  if (readOnly_) {
    if (col != 4 || !OpenReadOnlyValueCell(row, cell)) grid_->SetFocus();
    return;
  }
  // The changed flag is raised when an editable cell is opened, before the user has altered a
  // value.
  SetChanged();
  if (col == 2) {
    MakeButton(Editor::typeButton, ids_.typeButton, 16156, cell);
    return;
  }
  if (col == 0) return;
  // MakeEdit and MakeCombo start from this text and EndCellEdit compares the result with it, so it
  // must be read before either control is made.
  textBefore_ = grid_->GetCellTextCp(row, col);
  if (col == 4 && header->IsRecord() && !ids_.recordFieldsEditable) {
    grid_->SetFocus();
    return;
  }
  // A header with an empty value list gets no control, because MakeCombo relies on an entry at
  // index 0.
  if (col == 4 && header->HasValueList()) {
    if (header->GetValueList() && header->GetValueList()->Count() != 0) MakeCombo(*header, cell);
    return;
  }
  MakeEdit(*header, cell);
}

// Stores to editRow_ and editCol_ and not to the grid's current cell: on a click the grid has
// already moved to the new cell when this runs. A pending row move is dropped unless the caller
// asks to keep it, as EvGridClick does.
void StructureGridDialog::EndCellEdit(bool keepMove) {
  if (!keepMove) movePending_ = false;
  if (!editor_) return;
  StHeader* header = HeaderAt(editRow_);
  if (editorKind_ == Editor::edit) {
    // The refused edit stays open and nothing is stored; BeginCellEdit then also returns at once
    // because `editor_` is still set.
    if (validationError_) return;
    std::string text = Utf8ToCp1251(static_cast<TEdit*>(editor_)->GetText(ids_.editChars));
    if (text != textBefore_) SetChanged();
    CloseEditor();
    // An emptied name or default is kept as one space in both the cell and the header, the same
    // blank that FillRow shows for an empty name.
    if (text.empty()) text = " ";
    grid_->SetCellTextCp(editRow_, editCol_, text);
    if (header && editCol_ == 1) header->SetName(text);
    if (header && editCol_ == 4) header->SetDefault(text);
  } else if (editorKind_ == Editor::combo) {
    const std::string text = Utf8ToCp1251(static_cast<TComboBox*>(editor_)->GetText());
    if (header) header->SetDefault(text);
    grid_->SetCellTextCp(editRow_, editCol_, text);
    if (text != textBefore_) SetChanged();
    CloseEditor();
  } else {
    // Buttons hold no value of their own: their dialogs have already updated the header and cells
    // by now.
    CloseEditor();
  }
}

// Does nothing in the base class. CmRecordButton gets here just in dialogs whose `ids_` names a
// record button, and those override it to show the fields.
void StructureGridDialog::ShowRecordStructure(int32_t) {}

// False tells BeginCellEdit that no control was opened, so it puts the focus back on the grid.
bool StructureGridDialog::OpenReadOnlyValueCell(int32_t, const TRect&) { return false; }

void StructureGridDialog::SetUpGrid(int32_t right, bool widenGrid) {
  const TRect window = GetWindowRect();
  const TRect client = GetClientRect();
  // Frame and caption size, the difference between window and client area. FitWindow adds it to
  // turn a client size into a window size.
  nonClientWidth_ = (window.right - window.left) - (client.right - client.left);
  nonClientHeight_ = (window.bottom - window.top) - (client.bottom - client.top);
  gridPos_ = grid_->GetControlPos();

  grid_->SetProp(VBXP_COLS, 5);
  fontHeight_ = GetFontMetrics().Height;
  // The title row is two and a half font heights: a font height of 16 gives 40.
  grid_->SetProp(VBXP_ROWHEIGHT, fontHeight_ * 5 / 2, 0);
  for (int32_t c = 0; c < 5; ++c) grid_->SetCellTextCp(0, c, GetAtrModule()->LoadString(titleIds[c]));
  for (int32_t c = 1; c < 5; ++c) grid_->SetProp(VBXP_COLWIDTH, std::max(0, ColumnSize(c)), c);

  lineWidth_ = grid_->GetLineWidth();
  const PArray<StHeader>* headers = Headers();
  const int32_t count = headers ? static_cast<int32_t>(headers->Count()) : 0;
  // The count includes element 0, which matches the title row, so it is also the row count. A
  // missing or empty list still leaves the title row.
  grid_->SetProp(VBXP_ROWS, std::max(1, count));
  for (int32_t row = 1; row < count; ++row) FillRow(row);

  // Limits the grid to what fits on the screen: with a screen of 1024, the grid at x 10 and 6 of
  // frame, at most 1024 - 1 - 10 - 6 - 6 = 1001.
  gridWidth_ =
      std::min(GridWidth(), GetSystemMetrics(SM_CXSCREEN) - 1 - gridPos_.x - nonClientWidth_ - gridMargin);
  grid_->NumberRows();
  FitWindow(right, widenGrid);
}

void StructureGridDialog::StartEditing() {
  grid_->SetProp(VBXP_TOPROW, 1);
  grid_->SetProp(VBXP_LEFTCOL, 1);
  grid_->SetRow(1);
  grid_->SetCol(1);
  // Posted rather than called, so the first editor opens after the running handler has returned.
  PostMessage(wmCellOpen);
}

// The reverse of FillRow and SetUpGrid, which apply these sizes. The title row and the number
// column are left out, as neither has a stored size.
void StructureGridDialog::StoreSizes() {
  for (int32_t row = 1; row < grid_->GetRows(); ++row)
    if (StHeader* header = HeaderAt(row)) header->SetRowHeight(Prop(*grid_, VBXP_ROWHEIGHT, row));
  for (int32_t c = 1; c < 5; ++c) SetColumnSize(c, Prop(*grid_, VBXP_COLWIDTH, c));
}

// Row 0 gives null although the list has an element there. Callers should ask again after adding,
// deleting or moving, because the row of a header changes then.
StHeader* StructureGridDialog::HeaderAt(int32_t row) const {
  const PArray<StHeader>* headers = Headers();
  if (!headers || row < 1 || row >= static_cast<int32_t>(headers->Count())) return nullptr;
  return (*headers)[static_cast<size_t>(row)];
}

void StructureGridDialog::SetChanged() {
  if (changed_) *changed_ = true;
}

// True tells the caller to stop, because the refused value must be corrected first. The kind is
// tested before the cast, as the editor may also be a button or a combo box.
bool StructureGridDialog::ReportValidationError() {
  if (!validationError_) return false;
  if (editorKind_ == Editor::edit && editor_) {
    static_cast<TEdit*>(editor_)->IsValid(true);
    FocusEditor();
  }
  return true;
}

// The grid gives client coordinates of this dialog, while the column dialogs are placed in screen
// coordinates.
TPoint StructureGridDialog::CellScreenPoint(int32_t row, int32_t col) const {
  const TRect cell = grid_->CellRectInParent(col, row);
  TPoint point(cell.left, cell.top);
  ::ClientToScreen(GetHandle(), point);
  return point;
}

// An id without a control gives the default rectangle, since GetWindowRect then fails.
TRect StructureGridDialog::ControlRect(int32_t id) const {
  TRect rect;
  if (!::GetWindowRect(GetDlgItem(id), rect)) return rect;
  TPoint topLeft(rect.left, rect.top);
  TPoint bottomRight(rect.right, rect.bottom);
  ::ScreenToClient(GetHandle(), topLeft);
  ::ScreenToClient(GetHandle(), bottomRight);
  return TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void StructureGridDialog::MakeCellButton(int32_t id, uint32_t textId, const TRect& cell) {
  MakeButton(Editor::cellButton, id, textId, cell);
}

void StructureGridDialog::FocusEditor() {
  if (editor_ && editor_->GetHandle()) editor_->SetFocus();
}

// Inserts a new int column after the current row and opens its name. The row is taken before
// EndCellEdit and limited to the list: with just element 0 present the row is 0 and the new header
// becomes row 1.
void StructureGridDialog::CmAdd() {
  if (ReportValidationError()) return;
  SetChanged();
  const PArray<StHeader>* headers = Headers();
  const int32_t count = headers ? static_cast<int32_t>(headers->Count()) : 0;
  const int32_t row = std::clamp(grid_->GetRow(), 0, std::max(0, count - 1));
  EndCellEdit();
  auto* header = new StHeader();
  header->SetKind(colInt);
  header->SetName(std::string());
  header->SetDefault("0");
  // On refusal the header still belongs to this method and is deleted here. On success AddHeader
  // must have kept this very object, as KindText reads it below.
  if (!AddHeader(header, row)) {
    delete header;
    return;
  }
  grid_->InsertRowAfter(row);
  grid_->NumberRows();
  grid_->SetCellTextCp(row + 1, 1, " ");
  grid_->SetCellTextCp(row + 1, 2, KindText(*header));
  grid_->SetCellTextCp(row + 1, 3, "");
  grid_->SetCellTextCp(row + 1, 4, "0");
  grid_->SetRow(row + 1);
  grid_->SetCol(1);
  BeginCellEdit();
}

void StructureGridDialog::CmDelete() {
  if (ReportValidationError()) return;
  const int32_t row = grid_->GetRow();
  const int32_t col = grid_->GetCol();
  EndCellEdit();
  const int32_t rows = grid_->GetRows();
  // The title row counts too, so at 2 rows the last header cannot be deleted.
  if (rows <= 2 || row < 1 || row >= rows) return;
  SetChanged();
  if (!DeleteHeader(row)) return;
  grid_->RemoveRow(row);
  grid_->NumberRows();
  // Deleting row 4 of 5 rows leaves 4, and the current row becomes 3. EndCellEdit ran earlier, so
  // no open editor can write into the row that moved up.
  grid_->SetRow(std::min(row, grid_->GetRows() - 1));
  grid_->SetCol(col);
}

// First half of a move: it just remembers the source row. The next click in the grid gives the
// target, and EvGridClick carries the move out.
void StructureGridDialog::CmMove() {
  if (ReportValidationError()) return;
  moveSource_ = grid_->GetRow();
  movePending_ = true;
}

void StructureGridDialog::CmTypeButton() {
  const int32_t row = editRow_;
  StHeader* header = HeaderAt(row);
  if (!header) return;
  // The dialog edits a copy so that Cancel leaves the header as it was, even if kinds were
  // switched meanwhile.
  StHeader copy(*header);
  const TPoint at = CellScreenPoint(row, editCol_);
  TypeColAtrDlg dialog(this, copy, at.x, at.y, ids_.allowRecordKind);
  if (dialog.Execute() == IDOK) {
    const bool kindChanged = copy.GetKind() != header->GetKind();
    const bool listChanged = copy.HasValueList() != header->HasValueList();
    // The new kind's empty default goes into the copy as well, so that the header holds what its
    // cell shows.
    if (kindChanged) {
      copy.SetDefault(EmptyDefaultFor(copy.GetKind()));
      RecordKind(row, copy.GetKind());
    }
    *header = copy;
    grid_->SetCellTextCp(row, 2, KindText(*header));
    // RangeText may rewrite the default, so column 4 is filled after column 3.
    if (kindChanged || listChanged) grid_->SetCellTextCp(row, 3, RangeText(*header, ids_.gridKind));
    grid_->SetCellTextCp(row, 4, header->GetDefault());
  }
  FocusEditor();
}

void StructureGridDialog::CmRangeButton() {
  const int32_t row = editRow_;
  StHeader* header = HeaderAt(row);
  if (!header) return;
  // Taken before the dialog runs, because the dialog edits the header itself and may change its
  // kind: bounds of 0 to 300 turn a char column into int. This is why the type cell is rewritten
  // as well.
  const unsigned char before = header->GetKind();
  const TPoint at = CellScreenPoint(row, editCol_);
  RangeValColAtrDlg dialog(this, idRangeValColAtrDlg, *header, at.x, at.y);
  if (dialog.Execute() == IDOK) {
    grid_->SetCellTextCp(row, 3, RangeText(*header, ids_.gridKind));
    grid_->SetCellTextCp(row, 4, header->GetDefault());
    grid_->SetCellTextCp(row, 2, KindText(*header));
    if (header->GetKind() != before) RecordKind(row, header->GetKind());
  }
  FocusEditor();
}

void StructureGridDialog::CmRecordButton() {
  ShowRecordStructure(editRow_);
  FocusEditor();
}

void StructureGridDialog::CmListButton() {
  StHeader* header = HeaderAt(editRow_);
  if (!header || !header->GetValueList()) return;
  const TPoint at = CellScreenPoint(editRow_, editCol_);
  LstString dialog(this, idLstStringDlg, readOnly_, *header->GetValueList(), header->GetKind(), at.x, at.y);
  // The result is not needed: the dialog refills the list itself on OK, and the range cell of a
  // list column shows a fixed text.
  dialog.Execute();
  FocusEditor();
}

void StructureGridDialog::FillRow(int32_t row) {
  StHeader* header = HeaderAt(row);
  if (!header) return;
  grid_->SetProp(VBXP_ROWHEIGHT, std::max(0, header->GetRowHeight()), row);
  // The empty default is filled first and the range text comes before column 4, so the cell shows
  // the default as corrected by both.
  FillEmptyDefault(*header);
  grid_->SetCellTextCp(row, 1, header->GetName().empty() ? std::string(" ") : header->GetName());
  grid_->SetCellTextCp(row, 2, KindText(*header));
  grid_->SetCellTextCp(row, 3, RangeText(*header, ids_.gridKind));
  grid_->SetCellTextCp(row, 4, header->GetDefault());
}

// Model and string texts are CP1251 while the controls take UTF-8, hence the conversion here and
// in the other two editors.
void StructureGridDialog::MakeButton(Editor kind, int32_t id, uint32_t textId, const TRect& cell) {
  auto* button = new ButtonTbl(this, id, Cp1251ToUtf8(GetAtrModule()->LoadString(textId)).c_str(), cell.left,
                               cell.top, cell.right - cell.left, cell.bottom - cell.top, true, GetModule());
  button->Create();
  Raise(*button);
  editor_ = button;
  editorKind_ = kind;
  FocusEditor();
}

void StructureGridDialog::MakeEdit(StHeader& header, const TRect& cell) {
  const unsigned char kind = header.GetKind();
  const bool textDefault = editCol_ == 4 && kind == colString;
  const bool recordDefault = editCol_ == 4 && header.IsRecord();
  const bool multiline = editCol_ == 1 || textDefault;
  auto* edit = new EditTbl(this, idCellEdit, Cp1251ToUtf8(textBefore_).c_str(), cell.left, cell.top,
                           cell.right - cell.left + 1, cell.bottom - cell.top + 1,
                           textDefault ? header.GetMaxLength() : 0u, multiline, GetModule());
  char* flag = reinterpret_cast<char*>(&validationError_);
  // Just number defaults get a validator. Names, texts and records accept free text, so they leave
  // the error flag alone.
  if (editCol_ == 4 && kind < colString && !recordDefault) {
    if (kind >= colFloat) {
      double min = 0.0, max = 0.0;
      RealCellRange(header, min, max);
      edit->SetValidator(new TFloatValidator(min, max, flag));
    } else {
      int32_t min = 0, max = 0;
      WholeCellRange(header, ids_.gridKind, min, max);
      edit->SetValidator(new TLongRangeValidator(min, max, flag));
    }
    edit->SetErrorFlag(flag);
  }
  edit->Create();
  Raise(*edit);
  edit->SetCodePageFilter(true);
  editor_ = edit;
  editorKind_ = Editor::edit;
  // Checks the initial text without a message, unlike the IsValid(true) of ReportValidationError.
  edit->IsValid(false);
  edit->SelectAll();
  FocusEditor();
}

void StructureGridDialog::MakeCombo(StHeader& header, const TRect& cell) {
  // The height of a combo box includes its drop-down list, so a low cell still gets 80 plus 1.
  const int32_t height = std::max<int32_t>(cell.bottom - cell.top, 80) + 1;
  auto* combo = new ComboBoxTbl(this, ids_.combo, cell.left, cell.top, cell.right - cell.left + 1, height,
                                CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, GetModule());
  combo->Create();
  Raise(*combo);
  for (const std::string* text : *header.GetValueList())
    if (text) combo->AddString(Cp1251ToUtf8(*text));
  int32_t index = -1;
  if (!textBefore_.empty() && textBefore_ != " ") index = combo->FindStringExact(Cp1251ToUtf8(textBefore_));
  // A blank default or one missing from the list selects the first entry. textBefore_ takes that
  // entry as well, and EndCellEdit stores it as the default even if the user leaves without
  // choosing.
  if (index < 0) {
    index = 0;
    textBefore_ = Utf8ToCp1251(combo->GetString(0));
  }
  combo->SetSelIndex(index);
  editor_ = combo;
  editorKind_ = Editor::combo;
  FocusEditor();
}

// The members are cleared before the window is handed over, so a handler that runs while it goes
// away finds neither an editor nor a refused value.
void StructureGridDialog::CloseEditor() {
  TWindow* editor = editor_;
  editor_ = nullptr;
  editorKind_ = Editor::none;
  validationError_ = false;
  grid_->DeleteEditorLater(editor);
}

void StructureGridDialog::Raise(TWindow& editor) {
  // Made after the grid, the editor must still lie over it.
  editor.BringWindowToTop();
}

// Steps of 0 and 0 store the value and reopen the same cell. The clamp keeps the place off the
// titles and numbers: in a grid of 4 rows, going down from row 3 stays at 3.
void StructureGridDialog::Navigate(int32_t dCol, int32_t dRow) {
  if (ReportValidationError()) return;
  EndCellEdit();
  const int32_t lastRow = std::max(1, grid_->GetRows() - 1);
  const int32_t lastCol = std::max(1, grid_->GetCols() - 1);
  grid_->SetRow(std::clamp(grid_->GetRow() + dRow, 1, lastRow));
  grid_->SetCol(std::clamp(grid_->GetCol() + dCol, 1, lastCol));
  BeginCellEdit();
}

void StructureGridDialog::MoveRow(int32_t from, int32_t to) {
  const int32_t rows = grid_->GetRows();
  if (from == to || from < 1 || to < 1 || from >= rows || to >= rows) return;
  SetChanged();
  // The grid row follows just when the list was changed, which keeps row numbers equal to list
  // indexes.
  if (MoveHeader(from, to)) grid_->MoveRowTo(from, to);
}

void StructureGridDialog::FitWindow(int32_t right, bool widenGrid) {
  const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  gridHeight_ = GridHeight();
  // An editable grid gets spare height, since BeginCellEdit may raise a row to two font heights.
  // With a font height of 16 that is 33, and 50 more when there is a single header row.
  if (!readOnly_) {
    gridHeight_ += 2 * fontHeight_ + 1;
    if (grid_->GetRows() == 2) gridHeight_ += 3 * fontHeight_ + 2;
  }
  // The grid's top, the frame and the grid fit on the screen with the bottom edge on its last line.
  gridHeight_ = std::min(gridHeight_, screenHeight - 1 - gridPos_.y - nonClientHeight_ - gridMargin);
  int32_t clientWidth = gridPos_.x + gridWidth_;
  // `right` is the client x that must stay visible. With the grid at 10, 300 wide, and `right`
  // 400, the client becomes 400 plus the margin, and a widened grid becomes 390.
  if (right > clientWidth) {
    clientWidth = right;
    if (widenGrid) gridWidth_ = right - gridPos_.x;
  }
  clientWidth += gridMargin;
  const int32_t width = clientWidth + nonClientWidth_;
  const int32_t height = gridPos_.y + gridHeight_ + gridMargin + nonClientHeight_;
  const TRect window = GetWindowRect();
  int32_t left = window.left;
  int32_t top = window.top;
  // Moves the window up just as far as needed, but not above the screen: a height of 500 at top
  // 400 on a screen of 768 gives 267.
  if (top + height > screenHeight - 1) top = std::max(0, screenHeight - 1 - height);
  if (left + width > screenWidth - 1) left = std::max(0, screenWidth - 1 - width);
  SetWindowPos(nullptr, left, top, width, height, SWP_NOZORDER);
  grid_->SetWindowPos(nullptr, 0, 0, gridWidth_, gridHeight_, SWP_NOMOVE | SWP_NOZORDER);
}

int32_t StructureGridDialog::GridWidth() const {
  int32_t width = lineWidth_;
  for (int32_t c = 0; c < grid_->GetCols(); ++c) width += Prop(*grid_, VBXP_COLWIDTH, c) + lineWidth_;
  return width + GetSystemMetrics(SM_CXVSCROLL);
}

// One line above the first row and one below each: rows of 40, 20 and 20 with lines of 1 give 84,
// plus the scroll bar.
int32_t StructureGridDialog::GridHeight() const {
  int32_t height = lineWidth_;
  for (int32_t r = 0; r < grid_->GetRows(); ++r) height += Prop(*grid_, VBXP_ROWHEIGHT, r) + lineWidth_;
  return height + GetSystemMetrics(SM_CYHSCROLL);
}

LRESULT StructureGridDialog::EvCellLeft(WPARAM, LPARAM) {
  Navigate(-1, 0);
  return 0;
}

LRESULT StructureGridDialog::EvCellRight(WPARAM, LPARAM) {
  Navigate(1, 0);
  return 0;
}

LRESULT StructureGridDialog::EvCellUp(WPARAM, LPARAM) {
  Navigate(0, -1);
  return 0;
}

LRESULT StructureGridDialog::EvCellDown(WPARAM, LPARAM) {
  Navigate(0, 1);
  return 0;
}

LRESULT StructureGridDialog::EvCellEnter(WPARAM, LPARAM) {
  Navigate(0, 0);
  return 0;
}

LRESULT StructureGridDialog::EvCellOpen(WPARAM, LPARAM) {
  BeginCellEdit();
  return 0;
}

// The editor is a window of its own that does not move with the cells, so it is closed when the
// grid scrolls.
LRESULT StructureGridDialog::EvGridScrolling(WPARAM, LPARAM) {
  EndCellEdit();
  return 0;
}

LRESULT StructureGridDialog::EvGridClick(NMHDR&) {
  if (validationError_) {
    // The refused cell keeps the current place.
    grid_->SetRow(editRow_);
    grid_->SetCol(editCol_);
    ReportValidationError();
    return 0;
  }
  grid_->SetLive(true);
  // Keeps the pending move, which EndCellEdit would otherwise cancel just before it is carried out
  // below.
  EndCellEdit(true);
  if (movePending_) {
    movePending_ = false;
    MoveRow(moveSource_, grid_->GetRow());
  }
  BeginCellEdit();
  grid_->SetLive(false);
  return 0;
}

// Handles arrow keys that reach the grid itself while no editor has the focus. Other keys leave
// the place unchanged and open the editor of the current cell.
LRESULT StructureGridDialog::EvGridKeyDown(NMHDR& header) {
  // This cast relies on the response table, which binds the handler to VBXN_KEYDOWN alone.
  const auto& event = reinterpret_cast<const NMVBXEVENT&>(header);
  if (ReportValidationError()) return 0;
  EndCellEdit();
  int32_t dCol = 0;
  int32_t dRow = 0;
  switch (event.key) {
  case VK_LEFT:
    dCol = -1;
    break;
  case VK_RIGHT:
    dCol = 1;
    break;
  case VK_UP:
    dRow = -1;
    break;
  case VK_DOWN:
    dRow = 1;
    break;
  default:
    break;
  }
  const int32_t lastRow = std::max(1, grid_->GetRows() - 1);
  const int32_t lastCol = std::max(1, grid_->GetCols() - 1);
  grid_->SetRow(std::clamp(grid_->GetRow() + dRow, 1, lastRow));
  grid_->SetCol(std::clamp(grid_->GetCol() + dCol, 1, lastCol));
  BeginCellEdit();
  return 0;
}

LRESULT StructureGridDialog::EvGridLostFocus(NMHDR&) {
  // A refused number keeps the focus in its edit (taking it back to the grid would fight the edit).
  if (validationError_ && editor_ && ::GetFocus() != editor_->GetHandle()) FocusEditor();
  return 0;
}

LRESULT StructureGridDialog::EvGridSelChange(NMHDR&) {
  // Takes the grid out of the pending repaint, so a change of selection does not redraw it.
  grid_->ValidateRect();
  return 0;
}

} // namespace detail

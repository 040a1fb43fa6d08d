/*
 * Shows and edits one attribute value in a modal dialog: an edit for text or a number, a grid for
 * a table, a one-row grid for a record cell opened from the table. EditAttributeValue picks the
 * dialog by the value's structure; AtViewEditAttrMast runs it on a copy with a type library set.
 * The grid dialogs share a base that turns model cells into texts and stores back those that
 * differ. Typed texts wait in the controls until the dialog is confirmed, while keys, password,
 * column permission and row changes reach the value at once. One modified flag is shared by all
 * the nested dialogs.
 */
#include "vrtattr/dialogs/value_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/cell_editors.h"
#include "vrtattr/dialogs/detail/column_rules.h"
#include "vrtattr/dialogs/key_dialog.h"
#include "vrtattr/dialogs/record_structure_dialog.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/dialogs/type_structure_dialogs.h"
#include "vrtattr/dialogs/validators.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
// The edit is created with one more than this, and its text is read back with this limit.
constexpr int32_t textChars = 254;
constexpr int32_t promptOffset = 20;
// A column holding this field key takes the key of its header when the table dialog opens for
// editing.
constexpr unsigned char noFieldKey = 255;
// The bound in both directions, about a tenth of the largest double.
constexpr double numberLimit = 1.7e307;

// The buttons and the dialog's height follow from the edit's height, in dialog units. For 60 the
// edit ends at 66, the buttons start at 72 and end at 86, and the dialog is 92 high; for 12 the
// buttons start at 24 and the dialog is 44 high.
DialogTemplate ValueTemplate(uint32_t id, uint32_t editStyle, int32_t editHeight) {
  return DialogTemplate{
      id,
      "",
      dialogStyle,
      "MS Sans Serif",
      8,
      0,
      0,
      260,
      static_cast<int16_t>(editHeight + 32),
      {
          {"", idValueEdit, "Edit", editStyle, 6, 6, 248, static_cast<int16_t>(editHeight)},
          {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, static_cast<int16_t>(editHeight + 12), 30,
           14},
          {"Отмена", IDCANCEL, "Button", buttonStyle, 38, static_cast<int16_t>(editHeight + 12), 34, 14},
          {"С&правка", 9, "Button", buttonStyle, 74, static_cast<int16_t>(editHeight + 12), 34, 14},
          {"&<<", idValuePrevious, "Button", buttonStyle, 110, static_cast<int16_t>(editHeight + 12), 24, 14},
          {"&>>", idValueNext, "Button", buttonStyle, 136, static_cast<int16_t>(editHeight + 12), 24, 14},
          {"Паро&ль", idValuePassword, "Button", buttonStyle, 162, static_cast<int16_t>(editHeight + 12), 40,
           14},
          {"Клю&чи", idValueKeys, "Button", buttonStyle, 204, static_cast<int16_t>(editHeight + 12), 40, 14},
      }};
}

// The multiline edit has ES_WANTRETURN, so Enter starts a new line there instead of pressing the
// default OK button. The record dialog has neither OK nor Cancel among its buttons, only the exit
// button, whose handler stores the edits.
const ModuleDialogs
    dialogs(ThisInstance(),
            {
                ValueTemplate(idStringValueDlg,
                              WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL |
                                  ES_AUTOHSCROLL | WS_VSCROLL,
                              60),
                ValueTemplate(idNumberValueDlg, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 12),
                // The row buttons lie above the client area until a variable table brings them into view.
                DialogTemplate{idTableValueDlg,
                               "Атрибут",
                               dialogStyle,
                               "MS Sans Serif",
                               8,
                               0,
                               0,
                               330,
                               140,
                               {
                                   {"&Добавить", idTableAdd, "Button", buttonStyle, 6, -16, 44, 14},
                                   {"&Удалить", idTableDelete, "Button", buttonStyle, 52, -16, 44, 14},
                                   {"Пе&реместить", idTableMove, "Button", buttonStyle, 98, -16, 50, 14},
                                   {"OK", idTableOk, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 4, 24, 14},
                                   {"Отмена", IDCANCEL, "Button", buttonStyle, 32, 4, 32, 14},
                                   {"С&правка", 9, "Button", buttonStyle, 66, 4, 32, 14},
                                   {"&<<", idValuePrevious, "Button", buttonStyle, 100, 4, 20, 14},
                                   {"&>>", idValueNext, "Button", buttonStyle, 122, 4, 20, 14},
                                   {"Паро&ль", idValuePassword, "Button", buttonStyle, 144, 4, 34, 14},
                                   {"Клю&чи", idValueKeys, "Button", buttonStyle, 180, 4, 34, 14},
                                   {"&Запретить", idValueForbid, "Button", buttonStyle, 216, 4, 44, 14},
                                   {"Ключ п&оля", idTableFieldKey, "Button", buttonStyle, 262, 4, 44, 14},
                                   {"GRID.VBX;Grid;GridATR_VBX_GRID_BODY", idTableGrid, "VBControl",
                                    WS_TABSTOP, 6, 22, 318, 112},
                               }},
                DialogTemplate{
                    idRecordValueDlg,
                    "",
                    dialogStyle,
                    "MS Sans Serif",
                    8,
                    0,
                    0,
                    240,
                    80,
                    {
                        {"&Выход", idRecordValueExit, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 4, 34, 14},
                        {"С&правка", 9, "Button", buttonStyle, 42, 4, 34, 14},
                        {"&Запретить", idValueForbid, "Button", buttonStyle, 78, 4, 44, 14},
                        {"GRID.VBX;Grid;GridATR_VBX_GRID_REC_BODY", idRecordValueGrid, "VBControl",
                         WS_TABSTOP, 6, 22, 228, 52},
                    }},
            });

const ModuleResources
    strings(ThisInstance(),
            {
                {idsAskStoreChange, "Атрибут был изменен.\nЗаписать изменения?"},
                {idsNumberTitle, "Номер"},
                {idsTypeNotFound, "Тип атрибута в библиотеке не найден.\nПоказывается содержимое атрибута."},
                {idsForbidColumn, "Запретить"},
                {idsAllowColumn, "Разрешить"},
                {idsForbiddenColumn, "Запрещенная колонка"},
            });

std::string AtrString(uint32_t id) { return GetAtrModule()->LoadString(id); }

// Only Yes counts: any other answer, a failed message box included, means that the changes are not
// stored.
bool AskStoreChange() {
  return SysMessageBox(AtrString(idsAskStoreChange).c_str(), nullptr, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// The flag is only ever raised here, so a later dialog that changes nothing cannot hide an earlier
// change. A null pointer is accepted.
void SetByte(bool* byte) {
  if (byte) *byte = true;
}

// The corner of the small dialogs a value dialog opens.
TPoint PromptPlace(const TWindow& dialog) {
  // The rectangle is in screen pixels: a dialog with its corner at (100, 50) gives (120, 70), so
  // its own caption stays visible.
  const TRect corner = dialog.GetWindowRect();
  return TPoint(corner.left + promptOffset, corner.top + promptOffset);
}

// The value's first three keys in KeyDlg; they change only when it ends with OK.
void RunKeyDialog(TWindow& dialog, AtObjAttribute& value, bool* modified, bool readOnly) {
  // KeyDlg works on these copies, so leaving it without OK has nothing to undo in the value. The
  // modified flag is handed on to KeyDlg, as nothing in this function raises it.
  uint32_t keys[3] = {value.GetKey(0), value.GetKey(1), value.GetKey(2)};
  const TPoint at = PromptPlace(dialog);
  KeyDlg keyDialog(&dialog, idKeyDlg, modified, &keys[0], &keys[1], &keys[2], at.x, at.y, readOnly);
  if (keyDialog.Execute() != IDOK || readOnly) return;
  for (int i = 0; i < 3; ++i) value.SetKey(i, keys[i]);
}

// A new password typed into an empty entry, kept only in its stored form.
void RunPasswordDialog(TWindow& dialog, AtObjAttribute& value, bool* modified) {
  std::string typed;
  const TPoint at = PromptPlace(dialog);
  PasswordDlg prompt(&dialog, idPasswordDlg, 0, typed, value.GetTypeName(), at.x, at.y);
  // A cancelled prompt, or a password that SetPassword turns down, leaves the modified flag as it
  // was.
  if (prompt.Execute() == IDOK && value.SetPassword(typed)) SetByte(modified);
  // The typed text leaves no copy behind in this frame's memory.
  for (char& c : typed) c = 0;
}

void Hide(TWindow& dialog, int32_t id) { ::ShowWindow(dialog.GetDlgItem(id), SW_HIDE); }

// Control `id`'s rectangle in the client pixels of `dialog`.
TRect ClientRectOf(const TWindow& dialog, int32_t id) {
  TRect rect;
  // The call fails when the dialog has no such control, and the rectangle is then returned as
  // constructed.
  if (!::GetWindowRect(dialog.GetDlgItem(id), rect)) return rect;
  // ScreenToClient converts one point at a time, so the two corners are mapped separately.
  TPoint topLeft(rect.left, rect.top);
  TPoint bottomRight(rect.right, rect.bottom);
  ::ScreenToClient(dialog.GetHandle(), topLeft);
  ::ScreenToClient(dialog.GetHandle(), bottomRight);
  return TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

int32_t Prop(AtVbxGrid& grid, int32_t prop, int32_t index = 0) {
  // Zero is the answer when GetProp writes nothing. The index names the row or the column for
  // sizes and positions and is left at 0 for properties of the whole grid.
  int32_t value = 0;
  grid.GetProp(prop, value, index);
  return value;
}

// The whole number a cell of kinds 1 to 5 (or a row column) holds.
long WholeCell(const Column& column, int32_t row) {
  // A missing cell counts as 0 and reals lose their fraction, 2.9 giving 2. Strings, records and
  // raw blocks must not be passed in: the default branch would read their memory as a 32-bit
  // integer.
  const void* cell = column[row];
  if (!cell) return 0;
  switch (column.GetKind()) {
  case colChar:
    return *static_cast<const signed char*>(cell);
  case colUnsignedChar:
    return *static_cast<const unsigned char*>(cell);
  case colUnsignedInt:
    // A long has 32 bits on Windows, so 3000000000 turns into -1294967296 here. CellText casts the
    // result to unsigned long, which restores 3000000000.
    return static_cast<long>(*static_cast<const uint32_t*>(cell));
  case colFloat:
    return static_cast<long>(*static_cast<const float*>(cell));
  case colDouble:
    return static_cast<long>(*static_cast<const double*>(cell));
  default:
    return *static_cast<const int32_t*>(cell);
  }
}

// The kind's range when a header gives none.
void DefaultRange(unsigned char kind, double& min, double& max) {
  // The limits lie inside what the cells can hold for the 32-bit and the real kinds: an unsigned
  // cell stops at 2147483647, as a signed one does, and a signed one starts at -2147483647.
  switch (kind) {
  case colChar:
    min = -128, max = 127;
    break;
  case colUnsignedChar:
    min = 0, max = 255;
    break;
  case colUnsignedInt:
    min = 0, max = 2147483647.0;
    break;
  case colFloat:
    min = -3.4e37, max = 3.4e37;
    break;
  case colDouble:
    min = -1e300, max = 1e300;
    break;
  default:
    min = -2147483647.0, max = 2147483647.0;
  }
}

} // namespace

// ---- the string or number dialog ----

const TResponseTableEntry ViewBodyStrAtrDlg::table_[] = {
    EvCommand<ViewBodyStrAtrDlg, &ViewBodyStrAtrDlg::CmNext>(idValueNext),
    EvCommand<ViewBodyStrAtrDlg, &ViewBodyStrAtrDlg::CmPrevious>(idValuePrevious),
    EvCommand<ViewBodyStrAtrDlg, &ViewBodyStrAtrDlg::CmKeys>(idValueKeys),
    EvCommand<ViewBodyStrAtrDlg, &ViewBodyStrAtrDlg::CmPassword>(idValuePassword),
    {},
};

// One class serves both templates: the resource decides between the multiline and the single-line
// edit, and IsNumber decides how the text is filled in, checked and stored.
ViewBodyStrAtrDlg::ViewBodyStrAtrDlg(TWindow* parent, uint32_t resource, const ValueDialogArgs& args)
    : SiDialog(parent, resource, GetAtrModule()), args_(args),
      edit_(new TEdit(this, idValueEdit, textChars + 1)) {}

ViewBodyStrAtrDlg::~ViewBodyStrAtrDlg() = default;

bool ViewBodyStrAtrDlg::IsNumber() const { return args_.value->GetStructure() == structNumber; }

// The shared flag covers the key and password dialogs, the edit's own flag covers typing. A new
// password alone is therefore enough for the question on leaving and for storing the text again on
// OK.
bool ViewBodyStrAtrDlg::TextChanged() const {
  return (args_.modified && *args_.modified) || edit_->IsModified();
}

void ViewBodyStrAtrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  AtObjAttribute& value = *args_.value;
  SetCaption(Cp1251ToUtf8(args_.caption.empty() ? value.GetTypeName() : args_.caption));
  if (args_.readOnly) EnableDlgItem(IDOK, false);
  // The two bytes have two uses. On entry a nonzero byte says that there is a neighbour to go to
  // and enables its button; afterwards it reports the button that ended the dialog. They must be
  // read here before they are cleared.
  EnableDlgItem(idValuePrevious, *args_.previous != 0);
  EnableDlgItem(idValueNext, *args_.next != 0);
  *args_.previous = 0;
  *args_.next = 0;
  const StructureKind structure = value.GetStructure();
  // A table does not fit into one edit, so the dialog ends at once and the rest of the setup is
  // skipped. EditAttributeValue sends tables to the grid dialog and does not come this way.
  if (structure == structFixedTable || structure == structVariableTable) {
    EndDialog(IDCANCEL);
    return;
  }
  if (IsNumber()) {
    // A single value lives in column 1, row 0; column 0 is the row column, which holds row heights
    // in a table.
    const auto* number = static_cast<const double*>(value.GetVal(1, 0));
    char text[64];
    // Fifteen significant digits are shown, so 0.1 reads 1.00000000000000e-01. A missing value
    // reads as zero.
    std::snprintf(text, sizeof text, "%.14e", number ? *number : 0.0);
    edit_->SetText(text);
    // The validator writes its outcome into this dialog's own byte, which therefore has to live as
    // long as the validator does.
    edit_->SetValidator(new TFloatValidator(-numberLimit, numberLimit, &error_));
  } else {
    const auto* text = static_cast<const std::string*>(value.GetVal(1, 0));
    edit_->SetText(Cp1251ToUtf8(text ? *text : std::string()));
  }
  // Filling the edit must not count as typing, or leaving an untouched dialog would ask whether to
  // store changes.
  edit_->ClearModify();
  EnableDlgItem(idValuePassword, args_.passwordEnabled);
  // The text can still be selected and copied. The neighbour buttons stay in view, so values can
  // be browsed without being edited.
  if (args_.readOnly) {
    Hide(*this, idValueKeys);
    Hide(*this, idValuePassword);
    edit_->SendMessage(EM_SETREADONLY, 1);
    SetDlgItemTextCp(IDCANCEL, AtrString(idsExit));
  }
}

bool ViewBodyStrAtrDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void ViewBodyStrAtrDlg::CmOk() {
  if (args_.readOnly) return;
  // With nothing changed the shown text is not converted back, so a number keeps the digits beyond
  // the fifteen that are shown.
  if (TextChanged()) {
    // A refused number stays in the edit: nothing reaches the value until it passes.
    if (IsNumber() && !edit_->IsValid(true)) return;
    SetByte(args_.modified);
    const std::string text = Utf8ToCp1251(edit_->GetText(textChars));
    if (IsNumber()) {
      double number = detail::ReadReal(text);
      args_.value->SetVal(&number, 1, 0);
    } else {
      std::string copy = text;
      args_.value->SetVal(&copy, 1, 0);
    }
  }
  EndDialog(IDOK);
}

// Storing goes through CmOk, so a number passes the same check as with the OK button; without
// storing the dialog ends as cancelled. Either way the caller learns from the byte which neighbour
// was asked for.
void ViewBodyStrAtrDlg::Leave(char* byte) {
  *byte = 1;
  if (!args_.readOnly && TextChanged() && AskStoreChange())
    CmOk();
  else
    EndDialog(IDCANCEL);
}

void ViewBodyStrAtrDlg::CmNext() { Leave(args_.next); }

void ViewBodyStrAtrDlg::CmPrevious() { Leave(args_.previous); }

void ViewBodyStrAtrDlg::CmKeys() {
  if (!args_.readOnly) RunKeyDialog(*this, *args_.value, args_.modified, false);
}

void ViewBodyStrAtrDlg::CmPassword() {
  if (!args_.readOnly && args_.passwordEnabled) RunPasswordDialog(*this, *args_.value, args_.modified);
}

// ---- the shared grid body ----

namespace detail {

// Both grids, of the table and of the record dialog, send the same four events to EvGridNotify,
// which tells them apart by the notification code. An event added for one of the grids usually
// needs an entry for the other too.
const TResponseTableEntry ValueGridDialog::table_[] = {
    EvCommand<ValueGridDialog, &ValueGridDialog::CmForbid>(idValueForbid),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvLeft>(wmCellLeft),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvRight>(wmCellRight),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvUp>(wmCellUp),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvDown>(wmCellDown),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvEnter>(wmCellEnter),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvOpen>(wmCellOpen),
    EvMessage<ValueGridDialog, &ValueGridDialog::EvCellChanged>(wmCellChanged),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idTableGrid, VBXN_CLICK),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idTableGrid, VBXN_DBLCLK),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idTableGrid, VBXN_KEYDOWN),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idTableGrid, VBXN_MOUSEMOVE),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idRecordValueGrid, VBXN_CLICK),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idRecordValueGrid, VBXN_DBLCLK),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idRecordValueGrid, VBXN_KEYDOWN),
    EvNmNotify<ValueGridDialog, &ValueGridDialog::EvGridNotify>(idRecordValueGrid, VBXN_MOUSEMOVE),
    {},
};

// The grid is still null here. A derived constructor has to fill columns_ first and then create
// the grid, which is given the address of columns_; the handlers use grid_ without testing it.
ValueGridDialog::ValueGridDialog(TWindow* parent, uint32_t resource, int32_t gridId, bool readOnly,
                                 bool* modified)
    : SiDialog(parent, resource, GetAtrModule()), grid_(nullptr), readOnly_(readOnly), modified_(modified),
      gridId_(gridId) {}

ValueGridDialog::~ValueGridDialog() = default;

bool ValueGridDialog::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

// Elsewhere CloseEditor gets false and the code then tests whether the editor has stayed open.
// Here the dialog ends whatever the cell holds.
void ValueGridDialog::CmCancel() {
  grid_->CloseEditor(true);
  EndDialog(IDCANCEL);
}

// Switches the current column between allowed and forbidden. The state is kept both in the model
// column and in the grid, so both are switched, and the cells are then refilled from the model.
void ValueGridDialog::CmForbid() {
  if (readOnly_) return;
  grid_->CloseEditor(false);
  // A text that was refused keeps its editor open. The column must not be stored or relabelled
  // under it.
  if (grid_->IsEditorOpen()) return;
  const int32_t c = grid_->GetCol();
  Column* column = ModelColumn(c);
  if (c < 1 || !column) return;
  // The typed texts go to the model while the column is still allowed: StoreColumn skips a
  // forbidden column, and FillColumn is about to replace the texts by the forbidden label. A
  // column being allowed again shows only that label, so there is nothing to store.
  if (column->IsAllowed()) StoreColumn(c);
  column->SetAllowed(!column->IsAllowed());
  grid_->ToggleForbidden(c);
  SetModified();
  FillColumn(c);
  grid_->SetFocus();
  grid_->ReopenEditor();
}

// Builds the grid's description of one column; the caller takes ownership. The first match wins: a
// list of values, then a button that opens a record, then a typed cell with its length and range.
// The header is null when the type is not found or has no header for the column.
ControlColumnDescrib* ValueGridDialog::Describe(const StHeader* header, const Column& column,
                                                bool recordButton) {
  // The description is held by a unique_ptr until the end, so an exception from one of the string
  // or list copies does not leak it.
  auto describ = std::make_unique<ControlColumnDescrib>();
  const unsigned char kind = column.GetKind();
  if (header) describ->name = header->GetName();
  // The 50 is a stopgap for a column without a header; callers that prefer the column's own width
  // put it in afterwards.
  describ->width = static_cast<int16_t>(header ? column.GetWidth() : 50);
  if (!column.IsAllowed()) describ->flags |= ccForbidden;
  const PArray<std::string>* list = header ? header->GetValueList() : nullptr;
  // A header may announce a list that is null or empty. Such a column is then treated by its kind,
  // or the user would have nothing to choose from.
  if (header && header->HasValueList() && list && list->Count() > 0) {
    describ->CopyList(*list);
  } else if (kind == colRecord && recordButton) {
    // Inside a record dialog recordButton is false, so a nested record cell falls through to the
    // last branch and cannot be opened further.
    describ->flags |= ccButton | ccRestrictedEdit;
    describ->caption = AtrString(idsShowRecord);
    describ->command = idRecordCellCommand;
  } else {
    describ->maxLength = header ? header->GetMaxLength() : 0;
    if (kind >= colChar && kind <= colDouble) {
      describ->minimum = header ? header->GetMin() : 0;
      describ->maximum = header ? header->GetMax() : 0;
      // Two zero bounds stand for no range. An unsigned char column whose header gives 0 and 0
      // therefore accepts 0 to 255, and so does one without a header.
      if (describ->minimum == 0 && describ->maximum == 0)
        DefaultRange(kind, describ->minimum, describ->maximum);
    }
    // These comparisons rest on the order of the kinds: whole numbers up to colLong, numbers up to
    // colDouble, then strings and the rest. A new kind has to be placed to match. Real kinds keep
    // the initial text flags.
    if (kind >= colChar && kind <= colLong) describ->textFlags = ctInteger;
    // Free text for strings and for the cells that only show a word (records, raw blocks).
    if (kind >= colString) describ->textFlags = ctFreeText;
  }
  return describ.release();
}

// Gives the text of a grid cell from the model, in grid coordinates. StoreColumn compares the grid
// against this same text to find what was edited, so filling and comparing must go on using one
// format; a difference would make untouched cells look edited.
std::string ValueGridDialog::CellText(int32_t col, int32_t row) const {
  const Column* column = ModelColumn(col);
  if (!column) return std::string();
  // The label replaces the content in each row of a forbidden column, while the cells keep their
  // data for the time the column is allowed again.
  if (!column->IsAllowed()) return AtrString(idsForbiddenColumn);
  const int32_t at = ModelRow(row);
  const void* cell = (*column)[at];
  char text[64] = "";
  switch (column->GetKind()) {
  case colChar:
  case colInt:
    std::snprintf(text, sizeof text, "%ld", WholeCell(*column, at));
    break;
  case colUnsignedChar:
  case colUnsignedInt:
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(WholeCell(*column, at)));
    break;
  case colLong:
    std::snprintf(text, sizeof text, "%ld", WholeCell(*column, at));
    break;
  case colFloat:
    // A float gets seven significant digits and a double fifteen, so one third reads 3.333333e-01
    // or 3.33333333333333e-01.
    std::snprintf(text, sizeof text, "%.6e",
                  cell ? static_cast<double>(*static_cast<const float*>(cell)) : 0.0);
    break;
  case colDouble:
    std::snprintf(text, sizeof text, "%.14e", cell ? *static_cast<const double*>(cell) : 0.0);
    break;
  case colString: {
    const auto* s = static_cast<const std::string*>(cell);
    // An empty or missing string is shown as one space. StoreColumn sees the same space and leaves
    // the cell alone, so the space does not get into the value.
    return s && !s->empty() ? *s : std::string(" ");
  }
  case colRecord:
    return AtrString(idsRecordCell);
  default:
    break;
  }
  return text;
}

void ValueGridDialog::FillCell(int32_t col, int32_t row) {
  const Column* column = ModelColumn(col);
  // An allowed raw block has no text form, so its cell is left alone; a forbidden one still gets
  // its label.
  if (column && (column->GetKind() == colRawBlock && column->IsAllowed())) return;
  grid_->SetCellTextCp(row, col, CellText(col, row));
}

void ValueGridDialog::FillColumn(int32_t col) {
  // Row 0 holds the titles and is included in GetRows: three rows of values make four grid rows,
  // filled from 1 to 3.
  for (int32_t row = 1; row < grid_->GetRows(); ++row) FillCell(col, row);
}

// Writes edited cells of one column back to the model. Callers close the cell editor first, as
// only texts that have reached the grid are seen here.
void ValueGridDialog::StoreColumn(int32_t col) {
  Column* column = ModelColumn(col);
  if (!column || !column->IsAllowed()) return;
  const unsigned char kind = column->GetKind();
  // Records and raw blocks are not edited as text. Storing the word shown in a record cell would
  // damage its content.
  if (kind < colChar || kind > colString) return;
  for (int32_t row = 1; row < grid_->GetRows(); ++row) {
    const std::string text = grid_->GetCellTextCp(row, col);
    // The shown text of a real number carries fewer digits than the cell: an untouched cell keeps
    // its exact value.
    if (text == CellText(col, row)) continue;
    // The comparison above is by text and not by value: a cell reading 1 where
    // 1.00000000000000e+00 was shown is stored again.
    column->SetDef(ModelRow(row), text.c_str());
  }
}

void ValueGridDialog::SetModified() { SetByte(modified_); }

void ValueGridDialog::SetScrollBars() { grid_->SetProp(VBXP_SCROLLBARS, IsPlatformNT() ? 0 : 3); }

LRESULT ValueGridDialog::EvLeft(WPARAM, LPARAM) { return grid_->MoveLeft(), 0; }
LRESULT ValueGridDialog::EvRight(WPARAM, LPARAM) { return grid_->MoveRight(), 0; }
LRESULT ValueGridDialog::EvUp(WPARAM, LPARAM) {
  // The record dialog clears upDown_, since it has a single row. The message is then consumed
  // without effect.
  if (upDown_) grid_->MoveUp();
  return 0;
}
LRESULT ValueGridDialog::EvDown(WPARAM, LPARAM) {
  if (upDown_) grid_->MoveDown();
  return 0;
}
LRESULT ValueGridDialog::EvEnter(WPARAM, LPARAM) { return grid_->ReopenEditor(), 0; }
LRESULT ValueGridDialog::EvOpen(WPARAM, LPARAM) { return grid_->OpenEditor(), 0; }

// wParam is the grid column now current. The button names what a press would do next: allow a
// forbidden column, otherwise forbid it. A column missing from the model counts as allowed.
LRESULT ValueGridDialog::EvCellChanged(WPARAM wParam, LPARAM) {
  const Column* column = ModelColumn(static_cast<int32_t>(wParam));
  const bool allowed = !column || column->IsAllowed();
  SetDlgItemTextCp(idValueForbid, AtrString(allowed ? idsForbidColumn : idsAllowColumn));
  return 0;
}

LRESULT ValueGridDialog::EvGridNotify(NMHDR& header) {
  // The cast holds for the codes listed in the response table, which are all events of the grid
  // control; a plain notification must not be routed here.
  const auto& event = reinterpret_cast<const NMVBXEVENT&>(header);
  switch (static_cast<int32_t>(header.code)) {
  // Validating the whole client area drops any pending repaint, so moving the mouse over the grid
  // does not redraw it.
  case VBXN_MOUSEMOVE:
    ::ValidateRect(grid_->GetHandle(), nullptr);
    return 0;
  case VBXN_KEYDOWN:
    switch (event.key) {
    case VK_MENU:
      if (upDown_) break;
      grid_->OpenEditor();
      break;
    case VK_LEFT:
      grid_->MoveLeft();
      break;
    case VK_RIGHT:
      grid_->MoveRight();
      break;
    case VK_UP:
    case VK_DOWN:
      if (upDown_) {
        event.key == VK_UP ? grid_->MoveUp() : grid_->MoveDown();
        break;
      }
      // With one row there is nowhere to go up or down, so these keys open the cell's editor in
      // the record dialog.
      grid_->OpenEditor();
      break;
    default:
      // A key not handled above settles a row move in progress before it opens an editor. The
      // arrows do not, so they can carry the current cell to the target row first.
      CompleteMove();
      grid_->OpenEditor();
    }
    return 0;
  default:
    break;
  }
  // Only clicks and double clicks get this far; the other two events have returned already.
  const bool twice = static_cast<int32_t>(header.code) == VBXN_DBLCLK;
  // Live mode must be switched off again below, so no path may return in between.
  grid_->SetLive(true);
  // When PassClickOn reports the click as dealt with, neither the pending move nor the editor is
  // touched.
  if (!grid_->PassClickOn(event.point)) {
    CompleteMove();
    const int32_t row = grid_->GetRow();
    const int32_t col = grid_->GetCol();
    const int32_t rowTop = Prop(*grid_, VBXP_ROWPOS, row);
    const int32_t colLeft = Prop(*grid_, VBXP_COLPOS, col);
    if (twice && !upDown_) {
      grid_->CloseEditor(false);
      // A click above or to the left of the current cell, when that cell is in the first row or
      // column, hit a title or a row number. With row 1 starting at 20, a click at y = 8 is on the
      // titles: the editor is closed and not opened again.
      grid_->OpenEditor();
    } else if (!twice && (row == 1 || col == 1) && (event.point.y < rowTop || event.point.x < colLeft)) {
      grid_->CloseEditor(false);
      if (upDown_) grid_->SyncCurrentCell();
    } else {
      grid_->ReopenEditor();
    }
  }
  grid_->SetLive(false);
  return 0;
}

} // namespace detail

namespace {

// The number column: titled "Номер", as wide as the stored width (0: worked out).
ControlColumnDescrib* NumberColumn(int32_t width) {
  // Also stands in for a column missing from the model, so that descriptions, grid columns and
  // model columns keep the same index. The caller takes ownership.
  auto* describ = new ControlColumnDescrib();
  describ->name = AtrString(idsNumberTitle);
  describ->width = static_cast<int16_t>(std::max(0, width));
  return describ;
}

// The grid's height: one line, each row and its line, and the horizontal scroll bar.
int32_t GridHeight(AtVbxGrid& grid) {
  const int32_t line = grid.GetGridLineWidth();
  int32_t height = line;
  for (int32_t r = 0; r < grid.GetRows(); ++r) height += Prop(grid, VBXP_ROWHEIGHT, r) + line;
  return height + GetSystemMetrics(SM_CYHSCROLL);
}

int32_t GridWidth(AtVbxGrid& grid) {
  const int32_t line = grid.GetGridLineWidth();
  int32_t width = line;
  for (int32_t c = 0; c < grid.GetCols(); ++c) width += Prop(grid, VBXP_COLWIDTH, c) + line;
  return width + GetSystemMetrics(SM_CXVSCROLL);
}

// The window keeps its corner and grows to hold the grid of `width` and `height` (each limited by
// the screen) and reach `right` in its client area; it stays on the screen.
void FitDialog(TWindow& dialog, AtVbxGrid& grid, int32_t width, int32_t height, int32_t right) {
  const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const TRect window = dialog.GetWindowRect();
  const TRect client = dialog.GetClientRect();
  // Window size less client size is what the borders and the caption take. The grid is measured in
  // client pixels and the screen limit in window pixels, so this difference converts between them.
  const int32_t frameWidth = (window.right - window.left) - (client.right - client.left);
  const int32_t frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
  const TPoint at = grid.GetControlPos();
  width = std::max(1, std::min(width, screenWidth - frameWidth - at.x));
  height = std::max(1, std::min(height, screenHeight - frameHeight - at.y));
  // The grid's distance from the left edge is repeated on the right and below it.
  const int32_t margin = std::max(0, at.x);
  const int32_t clientWidth = std::max(at.x + width, right) + margin;
  int32_t windowWidth = clientWidth + frameWidth;
  int32_t windowHeight = at.y + height + margin + frameHeight;
  int32_t left = window.left;
  int32_t top = window.top;
  // The window moves up first and shrinks only if that is not enough. On a screen 768 high, a
  // window of 400 at 500 moves to 367 and keeps its size; one of 778 goes to 0, is cut to 767, and
  // the grid loses the same 11 pixels.
  if (top + windowHeight > screenHeight - 1) {
    top = std::max(0, screenHeight - 1 - windowHeight);
    windowHeight = std::min(windowHeight, screenHeight - 1 - top);
    height = std::max(1, std::min(height, windowHeight - frameHeight - margin - at.y));
  }
  if (left + windowWidth > screenWidth - 1) left = std::max(0, screenWidth - 1 - windowWidth);
  dialog.SetWindowPos(nullptr, left, top, windowWidth, windowHeight, SWP_NOZORDER);
  grid.SetGridHeight(height);
  grid.SetGridWidth(width);
}

} // namespace

// ---- the table dialog ----

const TResponseTableEntry ViewBodyAtrDlg::table_[] = {
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmTableOk>(idTableOk),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmNext>(idValueNext),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmPrevious>(idValuePrevious),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmAdd>(idTableAdd),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmDelete>(idTableDelete),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmMove>(idTableMove),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmKeys>(idValueKeys),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmFieldKey>(idTableFieldKey),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmPassword>(idValuePassword),
    EvCommand<ViewBodyAtrDlg, &ViewBodyAtrDlg::CmRecord>(idRecordCellCommand),
    {},
};

// Works out the type, the read-only state and the column descriptions before the grid is created
// from them. The entry state of the neighbour bytes is saved here because SetupWindow clears the
// bytes, while the buttons are enabled from it more than once.
ViewBodyAtrDlg::ViewBodyAtrDlg(TWindow* parent, const ValueDialogArgs& args)
    : ValueGridDialog(parent, idTableValueDlg, idTableGrid, args.readOnly, args.modified), args_(args),
      type_(TapeInit()), typeFound_(false), nextOnEntry_(*args.next != 0),
      previousOnEntry_(*args.previous != 0) {
  AtObjAttribute& value = *args_.value;
  typeFound_ = value.SetTypeFromLib(type_);
  const PArray<StHeader>& headers = type_.GetHeaders();
  const int32_t count = static_cast<int32_t>(value.GetColumns().Count());
  if (typeFound_) {
    // A read-only dialog leaves the value as it is.
    for (int32_t i = 1; i < count && !readOnly_; ++i) {
      Column* column = value.GetColumn(i);
      // Only a column that still has no field key takes one from its header; columns without a
      // header stay as they are.
      if (!column || column->GetFieldKey() != noFieldKey || static_cast<size_t>(i) >= headers.Count() ||
          !headers[static_cast<size_t>(i)])
        continue;
      // Filling in a key changes the value, so it raises the flag, and leaving the dialog then
      // asks about storing even if the user typed nothing.
      column->SetFieldKey(headers[static_cast<size_t>(i)]->GetFieldKey());
      SetModified();
    }
  } else {
    SysMessageBox(AtrString(idsTypeNotFound).c_str(), nullptr, MB_OK | MB_ICONWARNING);
    // Without its type the content can only be shown. From here on readOnly_ may differ from
    // args_.readOnly, so the methods of this dialog must test readOnly_.
    readOnly_ = true;
  }
  const Column* rowColumn = value.GetColumn(0);
  columns_.Add(NumberColumn(typeFound_ && rowColumn ? rowColumn->GetWidth() : 0));
  for (int32_t i = 1; i < count; ++i) {
    const Column* column = value.GetColumn(i);
    if (!column) {
      columns_.Add(NumberColumn(50));
      continue;
    }
    const StHeader* header =
        typeFound_ && static_cast<size_t>(i) < headers.Count() ? headers[static_cast<size_t>(i)] : nullptr;
    ControlColumnDescrib* describ = Describe(header, *column, true);
    // Describe gives 50 to a column without a header; when the type is known the stored width is
    // used instead.
    if (typeFound_ && !header) describ->width = static_cast<int16_t>(column->GetWidth());
    columns_.Add(describ);
  }
  // The grid comes last because it needs the finished descriptions and the final read-only state.
  grid_ = new AtVbxGrid(this, idTableGrid, &columns_, readOnly_, modified_);
}

ViewBodyAtrDlg::~ViewBodyAtrDlg() = default;

bool ViewBodyAtrDlg::IsVariable() const { return args_.value->GetStructure() == structVariableTable; }

Column* ViewBodyAtrDlg::ModelColumn(int32_t col) const {
  return col >= 0 ? args_.value->GetColumn(col) : nullptr;
}

// Grid row r shows value row r - 1, since grid row 0 holds the titles. Each row's height comes
// from the value's column 0.
void ViewBodyAtrDlg::FillRows() {
  const Column* rowColumn = args_.value->GetColumn(0);
  for (int32_t row = 1; row < grid_->GetRows(); ++row) {
    if (rowColumn) grid_->SetProp(VBXP_ROWHEIGHT, static_cast<int32_t>(WholeCell(*rowColumn, row - 1)), row);
    for (int32_t col = 1; col < grid_->GetCols(); ++col) FillCell(col, row);
  }
  grid_->NumberRows();
}

void ViewBodyAtrDlg::SetupWindow() {
  ValueGridDialog::SetupWindow();
  AtObjAttribute& value = *args_.value;
  SetCaption(Cp1251ToUtf8(args_.caption.empty() ? value.GetTypeName() : args_.caption));
  EnableDlgItem(idValuePrevious, previousOnEntry_);
  EnableDlgItem(idValueNext, nextOnEntry_);
  *args_.previous = 0;
  *args_.next = 0;
  // One more row for the titles: five rows of values make six grid rows. The count has to be set
  // before FillRows, which loops up to it.
  grid_->SetProp(VBXP_ROWS, value.RowCount() + 1);
  grid_->SetProp(VBXP_ROWHEIGHT, 2 * grid_->GetCharWidth(), 0);
  FillRows();
  // The row buttons come into view before the grid is fitted, so that the grid's new top counts.
  if (!readOnly_ && IsVariable()) ShowRowButtons();
  FitToGrid();
  EnableDlgItem(idValuePassword, args_.passwordEnabled);
  if (readOnly_) {
    for (const int32_t id : {static_cast<int32_t>(idTableOk), static_cast<int32_t>(idTableAdd),
                             static_cast<int32_t>(idTableDelete), static_cast<int32_t>(idTableMove)})
      EnableDlgItem(id, false);
    for (const int32_t id : {static_cast<int32_t>(idValueKeys), static_cast<int32_t>(idValuePassword),
                             static_cast<int32_t>(idValueForbid), static_cast<int32_t>(idTableFieldKey)})
      Hide(*this, id);
    SetDlgItemTextCp(IDCANCEL, AtrString(idsExit));
  }
  grid_->SetProp(VBXP_TOPROW, 1);
  grid_->SetProp(VBXP_LEFTCOL, 1);
  grid_->SetCol(1);
  grid_->SetRow(1);
  grid_->SetFocus();
  SetScrollBars();
  // The message is posted, not sent, so the first cell's editor opens after the setup has
  // returned.
  PostMessage(wmCellOpen);
}

void ViewBodyAtrDlg::ShowRowButtons() {
  const TRect add = ClientRectOf(*this, idTableAdd);
  // Brings the top of the buttons to 3 pixels: from -26 the shift is 29. A second call finds the
  // top at 3, gets a shift of 0 and returns without moving anything.
  const int32_t shift = -add.top + 3;
  if (shift <= 0) return;
  // The whole content moves down by the same shift, the grid included. A control added to the
  // template must be added to this list, or it would stay behind and be overlapped.
  for (const int32_t id : {static_cast<int32_t>(idTableAdd), static_cast<int32_t>(idTableDelete),
                           static_cast<int32_t>(idTableMove), static_cast<int32_t>(idTableOk),
                           static_cast<int32_t>(IDCANCEL), 9, static_cast<int32_t>(idValuePrevious),
                           static_cast<int32_t>(idValueNext), static_cast<int32_t>(idValuePassword),
                           static_cast<int32_t>(idValueKeys), static_cast<int32_t>(idValueForbid),
                           static_cast<int32_t>(idTableFieldKey), static_cast<int32_t>(idTableGrid)}) {
    const TRect r = ClientRectOf(*this, id);
    ::MoveWindow(GetDlgItem(id), r.left, r.top + shift, r.right - r.left, r.bottom - r.top);
  }
  EnableDlgItem(idValuePrevious, previousOnEntry_);
  EnableDlgItem(idValueNext, nextOnEntry_);
}

void ViewBodyAtrDlg::FitToGrid() {
  const TPoint at = grid_->GetControlPos();
  // The window must not cut off the last visible button, which is the next-value button in a
  // read-only dialog, where the ones after it are hidden.
  const int32_t reach = ClientRectOf(*this, readOnly_ ? idValueNext : idTableFieldKey).right;
  const int32_t width = std::max(GridWidth(*grid_), reach - at.x);
  int32_t height = GridHeight(*grid_);
  // An editable variable table gets spare height, and more of it with a single row of values. For
  // a character width of 8 that is 17 pixels, or 17 + 26 = 43 with one row.
  if (!readOnly_ && IsVariable()) {
    const int32_t a = grid_->GetCharWidth();
    height += 2 * a + 1;
    if (grid_->GetRows() == 2) height += 3 * a + 2;
  }
  FitDialog(*this, *grid_, width, height, 0);
}

// The dialog's own entries are tried first, then those of the shared grid body, then those of
// SiDialog, so an entry here overrides the same one below.
bool ViewBodyAtrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || ValueGridDialog::Find(info);
}

uint32_t ViewBodyAtrDlg::GetDlgHelpID() { return readOnly_ ? idTableValueReadOnlyHelp : idTableValueDlg; }

void ViewBodyAtrDlg::CmTableOk() {
  if (readOnly_) return;
  grid_->CloseEditor(false);
  // A refused text keeps its editor and the dialog.
  if (grid_->IsEditorOpen()) return;
  AtObjAttribute& value = *args_.value;
  // Row heights and column widths are stored on each OK, even if no cell was edited. The second
  // bound protects a row column shorter than the grid.
  if (Column* rowColumn = value.GetColumn(0))
    for (int32_t row = 1; row < grid_->GetRows() && row - 1 < rowColumn->Count(); ++row)
      rowColumn->SetDef(row - 1, std::to_string(Prop(*grid_, VBXP_ROWHEIGHT, row)).c_str());
  // Starts at 0, so the width of the number column is kept as well; the constructor reads it back.
  for (int32_t col = 0; col < grid_->GetCols(); ++col)
    value.SetWidthCol(Prop(*grid_, VBXP_COLWIDTH, col), col);
  if (Modified())
    for (int32_t col = 1; col < grid_->GetCols(); ++col) StoreColumn(col);
  EndDialog(IDOK);
}

// Unlike in the edit dialog, the editor is closed before the byte is set: a refused text keeps the
// dialog open and the caller's byte at 0.
void ViewBodyAtrDlg::Leave(char* byte) {
  grid_->CloseEditor(false);
  if (grid_->IsEditorOpen()) return;
  *byte = 1;
  if (!readOnly_ && Modified() && AskStoreChange())
    CmTableOk();
  else
    EndDialog(IDCANCEL);
}

void ViewBodyAtrDlg::CmNext() { Leave(args_.next); }

void ViewBodyAtrDlg::CmPrevious() { Leave(args_.previous); }

void ViewBodyAtrDlg::CmAdd() {
  if (readOnly_ || !IsVariable()) return;
  AtObjAttribute& value = *args_.value;
  const int32_t r = grid_->GetRow();
  grid_->CloseEditor(false);
  if (grid_->IsEditorOpen()) return;
  // A table without rows gains its first one.
  const bool empty = value.RowCount() == 0;
  // The value is changed first, so if it refuses the row the grid stays as it was. From grid row 3
  // the new row goes after value row 2 and appears as grid row 4.
  if (!(empty ? value.AddRow(type_) : value.AddAfterRow(r - 1, type_))) return;
  SetModified();
  grid_->InsertRow();
  grid_->NumberRows();
  // An empty table has only the title row, so its first row lands at 1. Otherwise the new row
  // follows the old one, limited to the last row of the grid.
  const int32_t row = empty ? 1 : std::min(r + 1, grid_->GetRows() - 1);
  if (const Column* rowColumn = value.GetColumn(0))
    grid_->SetProp(VBXP_ROWHEIGHT, static_cast<int32_t>(WholeCell(*rowColumn, row - 1)), row);
  for (int32_t col = 1; col < grid_->GetCols(); ++col) FillCell(col, row);
  grid_->SetRow(row);
  grid_->SetCol(1);
  grid_->OpenEditor();
}

void ViewBodyAtrDlg::CmDelete() {
  if (readOnly_ || !IsVariable() || args_.value->RowCount() == 0) return;
  const int32_t r = grid_->GetRow();
  // The grid decides first here: if it does not delete the row, the value keeps it too. The row
  // number was taken beforehand, as deleting may move the current cell.
  if (!grid_->DeleteRow()) return;
  SetModified();
  args_.value->DeleteRow(r - 1);
  grid_->NumberRows();
}

// Only starts a move: it remembers the source row and marks the grid as pending. The next click,
// or a key other than Alt and the arrows, calls CompleteMove with the then current row as the
// target.
void ViewBodyAtrDlg::CmMove() {
  if (readOnly_ || !IsVariable() || args_.value->RowCount() == 0) return;
  moveFrom_ = grid_->GetRow();
  grid_->SetPending(true);
}

void ViewBodyAtrDlg::CompleteMove() {
  if (!grid_->IsPending()) return;
  // Pending ends before the move is tried, so a move the grid refuses is over as well and does not
  // repeat on the next click.
  grid_->SetPending(false);
  const int32_t to = grid_->GetRow();
  if (!grid_->MoveRow(moveFrom_, to)) return;
  SetModified();
  // Grid rows are one ahead of value rows: moving grid row 4 to 2 moves value row 3 to 1.
  args_.value->MoveRow(moveFrom_ - 1, to - 1);
}

void ViewBodyAtrDlg::CmKeys() {
  grid_->CloseEditor(false);
  if (!readOnly_) RunKeyDialog(*this, *args_.value, modified_, false);
  grid_->SetFocus();
}

void ViewBodyAtrDlg::CmFieldKey() {
  if (readOnly_) return;
  grid_->CloseEditor(false);
  if (grid_->IsEditorOpen()) return;
  const int32_t c = grid_->GetCol();
  Column* column = ModelColumn(c);
  if (c < 1 || !column) return;
  // The column's typed texts go to the value before the key prompt, whatever the prompt's outcome.
  StoreColumn(c);
  const PArray<StHeader>& headers = type_.GetHeaders();
  std::string name = static_cast<size_t>(c) < headers.Count() && headers[static_cast<size_t>(c)]
                         ? headers[static_cast<size_t>(c)]->GetName()
                         : std::string();
  unsigned char key = column->GetFieldKey();
  // The prompt works on a local copy of the key; the column gets it only when the prompt reports
  // success.
  if (EditColumnKey(this, name, &key)) {
    column->SetFieldKey(key);
    SetModified();
  }
  grid_->SetFocus();
}

void ViewBodyAtrDlg::CmPassword() {
  if (!readOnly_ && args_.passwordEnabled) RunPasswordDialog(*this, *args_.value, modified_);
}

// Opens the record cell under the cursor in a dialog of its own. This also works in a read-only
// table, whose state is handed on. The modified flag is shared, so an edit in the record makes the
// table count as changed.
void ViewBodyAtrDlg::CmRecord() {
  if (!typeFound_) return;
  const int32_t c = grid_->GetCol();
  const int32_t r = grid_->GetRow();
  Column* column = ModelColumn(c);
  const PArray<StHeader>& headers = type_.GetHeaders();
  const StHeader* header =
      static_cast<size_t>(c) < headers.Count() ? headers[static_cast<size_t>(c)] : nullptr;
  // The column needs both its sub-columns and the type's headers for them. The last test also
  // covers a table without rows, where the current row has no value row behind it.
  if (!column || !header || column->GetKind() != colRecord || !column->GetSubColumns() ||
      !header->GetFieldHeaders() || r < 1 || r > args_.value->RowCount())
    return;
  // The record dialog keeps references to the headers and sub-columns. They belong to type_ and to
  // the value, which must stay unchanged until Execute returns.
  ViewBRecAtrDlg record(this, *header->GetFieldHeaders(), *column->GetSubColumns(), r - 1, type_.GetName(),
                        header->GetName(), modified_, readOnly_);
  record.Execute();
  grid_->SetFocus();
}

// ---- the record dialog ----

const TResponseTableEntry ViewBRecAtrDlg::table_[] = {
    EvCommand<ViewBRecAtrDlg, &ViewBRecAtrDlg::CmExit>(idRecordValueExit),
    {},
};

// Shows one row of a record's sub-columns. Descriptions start with the number column, like the
// sub-columns with their row column, so the indexes agree.
ViewBRecAtrDlg::ViewBRecAtrDlg(TWindow* parent, PArray<StHeader>& headers, PArray<Column>& subColumns,
                               int32_t row, std::string typeName, std::string columnName, bool* modified,
                               bool readOnly)
    : ValueGridDialog(parent, idRecordValueDlg, idRecordValueGrid, readOnly, modified), headers_(headers),
      subColumns_(subColumns), row_(row), typeName_(std::move(typeName)), columnName_(std::move(columnName)) {
  // There is one row only, so the up and down keys open the editor instead of moving.
  upDown_ = false;
  columns_.Add(NumberColumn(0));
  for (size_t i = 1; i < subColumns_.Count(); ++i) {
    const Column* column = subColumns_[i];
    const StHeader* header = i < headers_.Count() ? headers_[i] : nullptr;
    if (!column) {
      columns_.Add(NumberColumn(50));
      continue;
    }
    ControlColumnDescrib* describ = Describe(header, *column, false);
    // Replaces the width from Describe, so that a sub-column without a header also keeps its
    // stored width.
    describ->width = static_cast<int16_t>(column->GetWidth());
    columns_.Add(describ);
  }
  grid_ = new AtVbxGrid(this, idRecordValueGrid, &columns_, readOnly_, modified_);
}

ViewBRecAtrDlg::~ViewBRecAtrDlg() = default;

Column* ViewBRecAtrDlg::ModelColumn(int32_t col) const {
  return col >= 0 && static_cast<size_t>(col) < subColumns_.Count() ? subColumns_[static_cast<size_t>(col)]
                                                                    : nullptr;
}

void ViewBRecAtrDlg::SetupWindow() {
  ValueGridDialog::SetupWindow();
  const std::string caption = Cp1251ToUtf8(FormatText(AtrString(idsRecordCaption), {typeName_, columnName_}));
  SetCaption(caption);
  // The caption is measured in the grid's font, so that the window can be made wide enough to show
  // it.
  captionWidth_ = GetTextExtent(grid_->GetFont(), caption).cx;
  if (readOnly_) Hide(*this, idValueForbid);
  grid_->SetProp(VBXP_ROWS, 2);
  grid_->SetProp(VBXP_ROWHEIGHT, 2 * grid_->GetCharWidth(), 0);
  if (const Column* rowColumn = ModelColumn(0))
    grid_->SetProp(VBXP_ROWHEIGHT, static_cast<int32_t>(WholeCell(*rowColumn, row_)), 1);
  // The record always sits in grid row 1, so FillCell and StoreColumn depend on ModelRow turning
  // that into row_.
  for (int32_t col = 1; col < grid_->GetCols(); ++col) FillCell(col, 1);
  // The number is the record's place in the table, not in this grid: row_ 4 shows 5.
  grid_->SetCellText(1, 0, std::to_string(row_ + 1));
  const int32_t a = grid_->GetCharWidth();
  // The window reaches at least the right edge of the forbid button and 20 pixels past the
  // caption's text.
  const int32_t reach = std::max({ClientRectOf(*this, idValueForbid).right, captionWidth_ + 20});
  FitDialog(*this, *grid_, GridWidth(*grid_), GridHeight(*grid_) + 2 * a + 1, reach);
  SetScrollBars();
  grid_->SetCol(1);
  grid_->SetRow(1);
  grid_->SetFocus();
  PostMessage(wmCellOpen);
}

bool ViewBRecAtrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || ValueGridDialog::Find(info);
}

uint32_t ViewBRecAtrDlg::GetDlgHelpID() { return readOnly_ ? idRecordValueReadOnlyHelp : idRecordValueDlg; }

// Writes the texts straight into the sub-columns of the value being edited. The table's own
// StoreColumn skips record cells, so nothing is stored twice, but cancelling the table afterwards
// does not take these edits back.
void ViewBRecAtrDlg::CmExit() {
  grid_->CloseEditor(false);
  if (grid_->IsEditorOpen()) return;
  // A read-only record changes nothing, not even its sizes.
  if (!readOnly_) {
    // The height goes to the record's own row of the row column, from where the setup read it.
    if (Column* rowColumn = ModelColumn(0))
      rowColumn->SetDef(row_, std::to_string(Prop(*grid_, VBXP_ROWHEIGHT, 1)).c_str());
    for (int32_t col = 0; col < grid_->GetCols(); ++col)
      if (Column* column = ModelColumn(col)) column->SetWidth(Prop(*grid_, VBXP_COLWIDTH, col));
    if (Modified())
      for (int32_t col = 1; col < grid_->GetCols(); ++col) StoreColumn(col);
  }
  EndDialog(IDOK);
}

// ---- entry points ----

bool EditAttributeValue(TWindow* parent, char* next, char* previous, AtObjAttribute* value, bool readOnly,
                        bool passwordEnabled, std::string caption) {
  // A true result means confirmed with OK in an editable dialog. After false the value may still
  // hold new keys, a new password or moved rows, as these are applied at once; a caller that needs
  // Cancel to undo them must pass a copy. Both neighbour bytes are required.
  if (!value || !next || !previous) return false;
  detail::EnsureVbxSupport();
  // The flag lives in this frame. That is enough because the dialogs are modal and end before the
  // function returns.
  bool modified = false;
  ValueDialogArgs args;
  args.value = value;
  args.readOnly = readOnly;
  args.next = next;
  args.previous = previous;
  args.modified = &modified;
  args.passwordEnabled = passwordEnabled;
  args.caption = std::move(caption);
  int32_t result = IDCANCEL;
  switch (value->GetStructure()) {
  case structFixedTable:
  case structVariableTable: {
    ViewBodyAtrDlg dialog(parent, args);
    result = dialog.Execute();
    break;
  }
  case structNumber: {
    ViewBodyStrAtrDlg dialog(parent, idNumberValueDlg, args);
    result = dialog.Execute();
    break;
  }
  // Strings and any structure not named above go to the multiline text edit.
  default: {
    ViewBodyStrAtrDlg dialog(parent, idStringValueDlg, args);
    result = dialog.Execute();
  }
  }
  const bool confirmed = result == IDOK && !readOnly;
  // Confirming without a change returns true but does not mark the catalogue as changed.
  if (confirmed && modified) TypeCatalogueChanged = true;
  return confirmed;
}

// Mode 2 edits, any other mode only shows and returns false. The types passed in serve as the
// current library while the dialog runs.
bool AtViewEditAttrMast(TWindow* parent, AtObjAttribute& value, unsigned char mode,
                        PArray<AtAttributeType>& localTypes) {
  CurrentTypeLibrary = new LibTypeAttr(localTypes);
  // With both bytes at 0 the neighbour buttons start disabled, and what the bytes hold afterwards
  // is not used.
  char next = 0;
  char previous = 0;
  // Both modes work on a copy: only a confirmed edit reaches the caller's value.
  AtObjAttribute copy(true);
  copy = value;
  bool result = false;
  if (mode == 2) {
    result = EditAttributeValue(parent, &next, &previous, &copy, false, false, std::string());
    // The copy goes back on each OK, even with the modified flag clear, because row heights and
    // column widths are stored without raising it.
    if (result) value = copy;
  } else {
    EditAttributeValue(parent, &next, &previous, &copy, true, false, std::string());
  }
  // The types are written back to the caller in both modes and whatever the result. This must come
  // before the library is cleared.
  if (CurrentTypeLibrary != nullptr) CurrentTypeLibrary->PutFromCatalogToArray(localTypes);
  CurrentTypeLibrary = nullptr;
  return result;
}

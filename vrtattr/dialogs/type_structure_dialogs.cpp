#include "vrtattr/dialogs/type_structure_dialogs.h"

#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/low_range_validator.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/button.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/detail/column_rules.h"
#include "vrtattr/dialogs/key_dialog.h"
#include "vrtattr/dialogs/record_structure_dialog.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/module.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t editStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr int32_t nameChars = 249;
constexpr int32_t rowCountChars = 4;
// The type dialog places the dialogs it opens this far right of and below its corner.
constexpr int32_t besideOffset = 20;

const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            static_cast<uint32_t>(idViewTypeAtrDlg),
            "Структура типа",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            330,
            210,
            {
                {"&Название", -1, "Static", SS_LEFT, 6, 6, 42, 10},
                {"", idTypeName, "Edit", editStyle, 50, 4, 200, 12},
                {"Номер", -1, "Static", SS_LEFT, 6, 22, 42, 10},
                {"", idTypeNumber, "Edit", editStyle | ES_READONLY, 50, 20, 120, 12},
                {"Посто&янной длины ", idTypeFixed, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 6,
                 38, 90, 12},
                {"Пере&менной длины", idTypeVariable, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 6, 52, 90,
                 12},
                {"&Число строк", idTypeRowCountLabel, "Static", SS_LEFT, 110, 40, 50, 10},
                {"", idTypeRowCount, "Edit", editStyle, 165, 38, 30, 12},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 68, 44, 14},
                {"Отмена", IDCANCEL, "Button", buttonStyle, 52, 68, 44, 14},
                {"&Добавить", detail::idStructAdd, "Button", buttonStyle, 98, 68, 44, 14},
                {"&Удалить", detail::idStructDelete, "Button", buttonStyle, 144, 68, 44, 14},
                {"П&ереместить", detail::idStructMove, "Button", buttonStyle, 190, 68, 50, 14},
                {"Паро&ль", idTypePassword, "Button", buttonStyle, 242, 68, 40, 14},
                {"Клю&чи", idTypeKeys, "Button", buttonStyle, 284, 68, 40, 14},
                {"GRID.VBX;Grid;GridATR_VBX_GRID1", idTypeGrid, "VBControl", WS_TABSTOP, 4, 88, 320, 110},
            }},
        DialogTemplate{static_cast<uint32_t>(idViewSimpleTypeAtrDlg),
                       "Тип атрибута",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       260,
                       64,
                       {
                           {"&Название", -1, "Static", SS_LEFT, 6, 6, 42, 10},
                           {"", idTypeName, "Edit", editStyle, 50, 4, 200, 12},
                           {"Номер", -1, "Static", SS_LEFT, 6, 22, 42, 10},
                           {"", idTypeNumber, "Edit", editStyle | ES_READONLY, 50, 20, 120, 12},
                           {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 42, 50, 14},
                           {"Отмена", IDCANCEL, "Button", buttonStyle, 104, 42, 50, 14},
                           {"Клю&чи", idTypeKeys, "Button", buttonStyle, 158, 42, 50, 14},
                       }},
    });

const ModuleResources strings(ThisInstance(), {
                                                  {idsExit, "Выход"},
                                                  {idsStringTypeCaption, "Тип атрибута - строка"},
                                                  {idsNumberTypeCaption, "Тип атрибута - число"},
                                              });

const detail::StructureGridIds typeGridIds{idTypeGrid,
                                           IDOK,
                                           idTypeCellType,
                                           idTypeCellRange,
                                           idTypeCellRecord,
                                           idTypeCellList,
                                           idTypeCellCombo,
                                           nameChars,
                                           detail::StructureGrid::typeGrid,
                                           false,
                                           true};

bool IsTable(const AtAttributeType& type) {
  return type.GetStructure() == structFixedTable || type.GetStructure() == structVariableTable;
}

void SetTypeCaption(TWindow& dialog, const AtAttributeType& type) {
  if (type.GetStructure() == structString)
    dialog.SetCaption(Cp1251ToUtf8(GetAtrModule()->LoadString(idsStringTypeCaption)));
  else if (type.GetStructure() == structNumber)
    dialog.SetCaption(Cp1251ToUtf8(GetAtrModule()->LoadString(idsNumberTypeCaption)));
}

// Runs KeyDlg beside `owner` for the type's first three keys; the fourth stays.
void EditKeys(TWindow& owner, AtAttributeType& type, bool* changed, bool readOnly) {
  uint32_t keys[3] = {type.GetKey(0), type.GetKey(1), type.GetKey(2)};
  const TRect corner = owner.GetWindowRect();
  KeyDlg dialog(&owner, idKeyDlg, changed, &keys[0], &keys[1], &keys[2], corner.left + besideOffset,
                corner.top + besideOffset, readOnly);
  if (dialog.Execute() == IDOK)
    for (int i = 0; i < 3; ++i) type.SetKey(i, keys[i]);
}

} // namespace

// ---- ViewTypeAtrDlg ----

const TResponseTableEntry ViewTypeAtrDlg::table_[] = {
    EvCommand<ViewTypeAtrDlg, &ViewTypeAtrDlg::CmPassword>(idTypePassword),
    EvCommand<ViewTypeAtrDlg, &ViewTypeAtrDlg::CmKeys>(idTypeKeys),
    EvCommand<ViewTypeAtrDlg, &ViewTypeAtrDlg::CmFixed>(idTypeFixed),
    EvCommand<ViewTypeAtrDlg, &ViewTypeAtrDlg::CmVariable>(idTypeVariable),
    {},
};

ViewTypeAtrDlg::ViewTypeAtrDlg(TWindow* parent, uint32_t resource, AtAttributeType& type, bool readOnly,
                               bool* changed)
    : StructureGridDialog(parent, resource, GetAtrModule(), typeGridIds, readOnly, changed), type_(type) {
  if (changed) *changed = false;
  nameEdit_ = new TEdit(this, idTypeName, nameChars + 1);
  rowCountEdit_ = new TEdit(this, idTypeRowCount, rowCountChars + 1);
  SetTypeCaption(*this, type_);
}

ViewTypeAtrDlg::~ViewTypeAtrDlg() = default;

void ViewTypeAtrDlg::SetupWindow() {
  StructureGridDialog::SetupWindow();
  SetDlgItemTextCp(idTypeName, type_.GetName());
  char number[64];
  std::snprintf(number, sizeof number, "%.14e", type_.GetNumber());
  SetDlgItemTextCp(idTypeNumber, number);
  nameEdit_->ClearModify();
  if (IsReadOnly()) {
    nameEdit_->SetReadOnly(true);
    for (const int32_t id : {int32_t{detail::idStructAdd}, int32_t{detail::idStructDelete},
                             int32_t{detail::idStructMove}, int32_t{idTypePassword}})
      ::ShowWindow(GetDlgItem(id), SW_HIDE);
    EnableDlgItem(IDOK, false);
    SetDlgItemTextCp(IDCANCEL, GetAtrModule()->LoadString(idsExit));
  }
  SetUpGrid(ControlRect(idTypeRowCount).right + 8, true);

  SendDlgItemMessage(idTypeFixed, BM_SETCHECK, BST_UNCHECKED);
  SendDlgItemMessage(idTypeVariable, BM_SETCHECK, BST_UNCHECKED);
  rowCountEdit_->SetValidator(new ItLowRangeValidator(int32_t{1}, int32_t{100}));
  SetDlgItemTextCp(idTypeRowCount, std::to_string(type_.GetRowCount()));
  if (!IsTable(type_)) {
    EndDialog(IDCANCEL);
    return;
  }
  const bool fixed = type_.GetStructure() == structFixedTable;
  SendDlgItemMessage(fixed ? idTypeFixed : idTypeVariable, BM_SETCHECK, BST_CHECKED);
  ShowRowCount(fixed);
  if (IsReadOnly()) {
    rowCountEdit_->SetReadOnly(true);
    EnableDlgItem(idTypeFixed, false);
    EnableDlgItem(idTypeVariable, false);
  }
  StartEditing();
}

bool ViewTypeAtrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || StructureGridDialog::Find(info);
}

bool ViewTypeAtrDlg::CanClose() {
  if (ReportValidationError()) return false;
  EndCellEdit();
  // A hidden row count is not asked for (a variable table has none to give).
  if (::IsWindowVisible(rowCountEdit_->GetHandle()) && !rowCountEdit_->IsValid(true)) {
    rowCountEdit_->SetFocus();
    return false;
  }
  return true;
}

void ViewTypeAtrDlg::CmOk() {
  // Every check comes first: a refused OK leaves the type as the edits left it, and the steps below run
  // once, so that a second OK cannot renumber again.
  if (!CanClose()) return;
  if (structureChanged_) SetChanged();
  const bool changed = ChangedByte() ? *ChangedByte() : false;
  if (!IsReadOnly() && (changed || nameEdit_->IsModified())) {
    type_.SetName(GetDlgItemTextCp(idTypeName, nameChars));
    if (rowCountEdit_->IsValid(false))
      type_.SetRowCount(
          static_cast<int32_t>(detail::ReadWhole(GetDlgItemTextCp(idTypeRowCount, rowCountChars), 1, 100)));
  }
  StoreSizes();
  if (structureChanged_) {
    type_.SetPrevNumber(type_.GetNumber());
    type_.SetNumber(type_.SetNumbType());
  }
  EndDialog(IDOK);
}

void ViewTypeAtrDlg::CmPassword() {
  std::string typed;
  const TRect corner = GetWindowRect();
  PasswordDlg dialog(this, idPasswordDlg, idsEnterPasswordOf, typed, type_.GetName(),
                     corner.left + besideOffset, corner.top + besideOffset);
  if (dialog.Execute() == IDOK && type_.SetPassword(typed)) SetChanged();
  typed.assign(typed.size(), '\0');
}

void ViewTypeAtrDlg::CmKeys() {
  EndCellEdit();
  EditKeys(*this, type_, ChangedByte(), IsReadOnly());
  BeginCellEdit();
}

void ViewTypeAtrDlg::CmFixed() {
  ShowRowCount(true);
  type_.SetStructure(structFixedTable);
  structureChanged_ = true;
}

void ViewTypeAtrDlg::CmVariable() {
  ShowRowCount(false);
  type_.SetStructure(structVariableTable);
  structureChanged_ = true;
}

PArray<StHeader>* ViewTypeAtrDlg::Headers() const { return &type_.GetHeaders(); }

bool ViewTypeAtrDlg::AddHeader(StHeader* header, int32_t after) {
  return type_.Add(header, after, structureChanged_);
}

bool ViewTypeAtrDlg::DeleteHeader(int32_t index) { return type_.Del(index, structureChanged_); }

bool ViewTypeAtrDlg::MoveHeader(int32_t from, int32_t to) { return type_.Move(from, to, structureChanged_); }

void ViewTypeAtrDlg::RecordKind(int32_t index, unsigned char kind) {
  type_.ChangeType(index, kind, structureChanged_);
}

int32_t ViewTypeAtrDlg::ColumnSize(int32_t i) const { return type_.GetColumnWidth(i); }

void ViewTypeAtrDlg::SetColumnSize(int32_t i, int32_t width) { type_.SetColumnWidth(i, width); }

void ViewTypeAtrDlg::ShowRecordStructure(int32_t row) {
  StHeader* header = HeaderAt(row);
  if (!header || !header->IsRecord()) return;
  int32_t sizes[4] = {type_.GetColumnWidth(1), type_.GetColumnWidth(2), type_.GetColumnWidth(3),
                      type_.GetColumnWidth(4)};
  ViewTRecAtrDlg dialog(this, idViewTRecAtrDlg, GetAtrModule(), *header, type_.GetName(), &structureChanged_,
                        ChangedByte(), IsReadOnly(), &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
  if (dialog.Execute() == IDOK)
    for (int32_t i = 1; i <= 4; ++i) type_.SetColumnWidth(i, sizes[i - 1]);
}

void ViewTypeAtrDlg::ShowRowCount(bool show) {
  ::ShowWindow(GetDlgItem(idTypeRowCount), show ? SW_SHOW : SW_HIDE);
  ::ShowWindow(GetDlgItem(idTypeRowCountLabel), show ? SW_SHOW : SW_HIDE);
}

// ---- ViewSimpleTypeAtrDlg ----

const TResponseTableEntry ViewSimpleTypeAtrDlg::table_[] = {
    EvCommand<ViewSimpleTypeAtrDlg, &ViewSimpleTypeAtrDlg::CmKeys>(idTypeKeys),
    {},
};

ViewSimpleTypeAtrDlg::ViewSimpleTypeAtrDlg(TWindow* parent, AtAttributeType& type, bool readOnly,
                                           bool* changed)
    : SiDialog(parent, idViewSimpleTypeAtrDlg, GetAtrModule()), readOnly_(readOnly), changed_(changed),
      type_(type) {
  nameEdit_ = new TEdit(this, idTypeName, nameChars + 1);
  SetTypeCaption(*this, type_);
}

ViewSimpleTypeAtrDlg::~ViewSimpleTypeAtrDlg() = default;

void ViewSimpleTypeAtrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  nameEdit_->SetReadOnly(readOnly_);
  SetDlgItemTextCp(idTypeName, type_.GetName());
  nameEdit_->ClearModify();
  std::string number;
  CreateNameFromNumber(type_.GetNumber(), number);
  SetDlgItemTextCp(idTypeNumber, number);
  EnableDlgItem(IDOK, !readOnly_);
}

bool ViewSimpleTypeAtrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || SiDialog::Find(info);
}

void ViewSimpleTypeAtrDlg::CmOk() {
  if (!readOnly_ && nameEdit_->IsModified()) {
    type_.SetName(GetDlgItemTextCp(idTypeName, nameChars));
    if (changed_) *changed_ = true;
  }
  EndDialog(IDOK);
}

void ViewSimpleTypeAtrDlg::CmKeys() { EditKeys(*this, type_, changed_, readOnly_); }

// ---- entry points ----

void ViewOwnType(TWindow* parent, AtAttributeType& type) {
  detail::EnsureVbxSupport();
  bool changed = false;
  if (IsTable(type)) {
    ViewTypeAtrDlg dialog(parent, idViewTypeAtrDlg, type, true, &changed);
    dialog.Execute();
  } else {
    ViewSimpleTypeAtrDlg dialog(parent, type, true, &changed);
    dialog.Execute();
  }
}

bool ChangeNewType(TWindow* parent, AtAttributeType& type) {
  detail::EnsureVbxSupport();
  bool changed = false;
  if (IsTable(type)) {
    ViewTypeAtrDlg dialog(parent, idViewTypeAtrDlg, type, false, &changed);
    return dialog.Execute() == IDOK && changed;
  }
  ViewSimpleTypeAtrDlg dialog(parent, type, false, &changed);
  return dialog.Execute() == IDOK && changed;
}

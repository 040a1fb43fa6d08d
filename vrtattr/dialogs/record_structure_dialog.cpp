/*
 * Turns the shared structure grid into an editor for the fields of one record column. The base
 * dialog works on the grid and reaches the record through the overrides here: they supply the
 * field headers, carry out adding, deleting, moving and changing the kind of a field, and lend out
 * the four column widths. The record is held by reference, so nothing here takes those changes
 * back when the dialog is left without OK.
 */
#include "vrtattr/dialogs/record_structure_dialog.h"

#include <string>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;

// The move button ends the top row at 190 + 50 = 240 dialog units; SetupWindow hands its right
// edge to SetUpGrid, so a button added to the right of it needs that call changed too.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            static_cast<uint32_t>(idViewTRecAtrDlg),
            "Запись",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            320,
            150,
            {
                {"OK", idRecordOk, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 6, 44, 14},
                {"Отмена", IDCANCEL, "Button", buttonStyle, 52, 6, 44, 14},
                {"&Добавить", detail::idStructAdd, "Button", buttonStyle, 98, 6, 44, 14},
                {"&Удалить", detail::idStructDelete, "Button", buttonStyle, 144, 6, 44, 14},
                {"П&ереместить", detail::idStructMove, "Button", buttonStyle, 190, 6, 50, 14},
                {"GRID.VBX;Grid;GridATR_VBX_GRID2", idRecordGrid, "VBControl", WS_TABSTOP, 4, 26, 310, 110},
            }},
    });

const ModuleResources strings(ThisInstance(), {
                                                  {idsRecordCaption, "Запись в типе \"%s\" колонка \"%s\""},
                                              });

const detail::StructureGridIds recordGridIds{idRecordGrid,
                                             idRecordOk,
                                             idRecordCellType,
                                             idRecordCellRange,
                                             0,
                                             idRecordCellList,
                                             idRecordCellCombo,
                                             254,
                                             detail::StructureGrid::recordGrid,
                                             true,
                                             false};

} // namespace

// The OK button carries idRecordOk (335), not IDOK, so its click needs an entry of its own to
// reach CmOk. The empty entry ends the table.
const TResponseTableEntry ViewTRecAtrDlg::table_[] = {
    EvCommand<ViewTRecAtrDlg, &ViewTRecAtrDlg::CmOk>(idRecordOk),
    {},
};

// A null module falls back to the library module. The record, both flags and the four sizes are
// kept by reference or pointer, so they must outlive the dialog.
ViewTRecAtrDlg::ViewTRecAtrDlg(TWindow* parent, uint32_t resource, TModule* module, StHeader& record,
                               std::string typeName, bool* structureChanged, bool* changed, bool readOnly,
                               int32_t* size1, int32_t* size2, int32_t* size3, int32_t* size4)
    : StructureGridDialog(parent, resource, module ? module : GetAtrModule(), recordGridIds, readOnly,
                          changed),
      record_(record), typeName_(std::move(typeName)),
      structureChanged_(structureChanged), sizes_{size1, size2, size3, size4} {}

ViewTRecAtrDlg::~ViewTRecAtrDlg() = default;

void ViewTRecAtrDlg::SetupWindow() {
  StructureGridDialog::SetupWindow();
  // Both names and the template string are code-page text, so the conversion to UTF-8 comes once,
  // after formatting.
  SetCaption(
      Cp1251ToUtf8(FormatText(GetAtrModule()->LoadString(idsRecordCaption), {typeName_, record_.GetName()})));
  // The buttons are hidden, not destroyed: the move button keeps its rectangle, which the grid
  // set-up below still measures.
  if (IsReadOnly())
    for (const int32_t id : {detail::idStructAdd, detail::idStructDelete, detail::idStructMove})
      ::ShowWindow(GetDlgItem(id), SW_HIDE);
  SetUpGrid(ControlRect(detail::idStructMove).right, false);
  GetGrid()->SetFocus();
  StartEditing();
}

bool ViewTRecAtrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || StructureGridDialog::Find(info);
}

// A refused number returns early and leaves the dialog open. The cell edit has to end before the
// sizes are stored and the dialog closes, so that a pending entry is not left behind.
void ViewTRecAtrDlg::CmOk() {
  if (ReportValidationError()) return;
  EndCellEdit();
  StoreSizes();
  EndDialog(IDOK);
}

PArray<StHeader>* ViewTRecAtrDlg::Headers() const { return record_.GetFieldHeaders(); }

// StructureChanged() gives the caller's flag, or the dialog's own when the caller passed null, so
// the record gets a valid reference either way.
bool ViewTRecAtrDlg::AddHeader(StHeader* header, int32_t after) {
  return record_.AddInRec(header, after, StructureChanged());
}

bool ViewTRecAtrDlg::DeleteHeader(int32_t index) { return record_.DelInRec(index, StructureChanged()); }

bool ViewTRecAtrDlg::MoveHeader(int32_t from, int32_t to) {
  return record_.MoveInRec(from, to, StructureChanged());
}

void ViewTRecAtrDlg::RecordKind(int32_t index, unsigned char kind) {
  record_.ChangeTypeInRec(index, kind, StructureChanged());
}

// Grid columns count from 1 and the array from 0: column 4 reads sizes_[3], while columns 0 and 5
// give 0. The range test comes first so that the array is not indexed outside its four places.
int32_t ViewTRecAtrDlg::ColumnSize(int32_t i) const {
  return i >= 1 && i <= 4 && sizes_[i - 1] ? *sizes_[i - 1] : 0;
}

// A width for a column outside 1 to 4, or one without a size pointer, is dropped.
void ViewTRecAtrDlg::SetColumnSize(int32_t i, int32_t width) {
  if (i >= 1 && i <= 4 && sizes_[i - 1]) *sizes_[i - 1] = width;
}

/*
 * Lays out and runs two dialogs that edit the chosen document system and the transfer format, the
 * full one also a list of attribute links. SetupWindow loads the stored settings into the
 * controls, the handlers change only the dialog's own data, and CmOk checks that data before it
 * writes anything. In the full dialog list row i shows links_[i], selected_ remembers the row the
 * edit controls were last filled from, and updating_ mutes the handlers while rows are inserted or
 * deleted and controls filled. Texts are CP1251 in the data and UTF-8 in the controls, so they are
 * converted on the way in and out.
 */
#include "odmagate/provider/options_dialogs.h"

#include <algorithm>

#include "odmagate/provider/dictionary.h"
#include "odmagate/provider/messages.h"
#include "odmagate/provider/server.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/button.h"
#include "platform/winui/controls/combo_box.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/controls/static.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// LVS_SINGLESEL lets SelectedRow stand for the whole selection; LVS_SHOWSELALWAYS keeps the row
// marked while the focus is in the edit controls.
constexpr uint32_t listStyle = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
constexpr uint32_t dropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Unlike dropList this accepts typed text, so a format outside the offered ones can reach CmOk.
constexpr uint32_t dropEdit = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;

// The four radio buttons form one group: WS_GROUP on optMainId opens it and WS_GROUP on the static
// text after optWriteId closes it. A control put between them without care for this would change
// which buttons clear one another.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            optionsDialogId,
            "Vertal.ODMA Connection Manager",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            320,
            273,
            {
                {"Cистема управления документами", -1, "Static", SS_LEFT, 7, 7, 150, 8},
                {"", optDmsId, "ComboBox", dropList, 7, 18, 306, 14},
                {"Связь атрибутов документа", -1, "Button", BS_GROUPBOX, 7, 36, 306, 150},
                {"", optLinksId, "SysListView32", listStyle, 13, 48, 240, 96},
                {"Добавить", optAddId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 259, 48, 48, 14},
                {"Удалить", optDeleteId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 259, 66, 48, 14},
                {"", optNameId, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 13, 150, 117, 12},
                {"", optAttrId, "ComboBox", dropList, 136, 150, 117, 14},
                {"Разрешить передачу пустого значения атрибута", optEmptyId, "Button",
                 BS_AUTOCHECKBOX | WS_TABSTOP, 13, 168, 240, 10},
                {"Приоритет изменения атрибута из ВЕРТАЛ", -1, "Button", BS_GROUPBOX, 7, 190, 306, 52},
                {"главный при одновременном редактировании", optMainId, "Button",
                 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13, 202, 145, 10},
                {"подчиненный при одновременном редактировании", optSubordinateId, "Button",
                 BS_AUTORADIOBUTTON, 13, 216, 145, 10},
                {"всегда перечитывается", optReadId, "Button", BS_AUTORADIOBUTTON, 163, 202, 145, 10},
                {"всегда перезаписывается", optWriteId, "Button", BS_AUTORADIOBUTTON, 163, 216, 145, 10},
                {"Формат передачи атрибута с типом ODM_DMS_DEFINED", -1, "Static", SS_LEFT | WS_GROUP, 7, 250,
                 190, 8},
                {"", optFormatId, "ComboBox", dropEdit, 200, 248, 50, 14},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 256, 234 + 14, 26, 14},
                {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 284, 234 + 14, 30, 14},
            }},
        DialogTemplate{
            simpleOptionsDialogId,
            "Vertal.ODMA Connection Manager",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            320,
            88,
            {
                {"Cистема управления документами", -1, "Static", SS_LEFT, 7, 7, 200, 8},
                {"", optDmsId, "ComboBox", dropList, 7, 18, 250, 80},
                {"", -1, "Static", SS_ETCHEDHORZ, 7, 38, 306, 1},
                {"Формат передачи атрибута с типом ODM_DMS_DEFINED", -1, "Static", SS_LEFT, 7, 48, 190, 8},
                {"", optFormatId, "ComboBox", dropEdit, 200, 46, 57, 80},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 263, 7, 50, 14},
                {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 263, 24, 50, 14},
            }},
    });

TModule* OwnModule() { return const_cast<TModule*>(&ProviderModule()); }

// Copies the text at once, because ResourceText returns a shared buffer that its next call
// overwrites. A missing string becomes an empty one.
std::string ResourceString(uint32_t id) {
  const char* text = ResourceText(id);
  return text ? text : "";
}

// The default value of `subKey` below HKEY_CLASSES_ROOT; empty when missing.
std::string ReadSetting(const char* subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subKey, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  std::string text;
  uint32_t type = REG_NONE;
  uint32_t size = 0;
  // The first query has no buffer and only learns type and size; a value of another type than
  // REG_SZ counts as missing.
  if (RegQueryValueEx(key, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // The size includes the stored NUL, if there is one, so the text is cut at the first NUL
    // afterwards: "ABC" stored in 4 bytes gives 3 characters. With the NUL kept, comparing with an
    // id in SetupCommon would fail.
    std::string data(size, '\0');
    if (RegQueryValueEx(key, nullptr, &type, reinterpret_cast<uint8_t*>(data.data()), &size) == ERROR_SUCCESS)
      text = std::string(data.c_str());
  }
  RegCloseKey(key);
  return text;
}

// Steps 1 to 3 of the set-up, shared by both dialogs.
void SetupCommon(TDialog& dialog, const std::string& caption, PArray<ItemDMS>& dms, TComboBox& dmsBox,
                 TComboBox& formatBox) {
  Dictionary()->TranslateWindow(dialog.GetHandle());
  dialog.SetCaption(Cp1251ToUtf8(caption));
  for (const char* format : offeredFormats) formatBox.AddString(format);
  formatBox.SetText(Cp1251ToUtf8(ReadSetting(formatKey)));
  InstalledDms(dms);
  const std::string chosen = ReadSetting(dmsKey);
  // Entries are added in the order of `dms`, and dropList has no CBS_SORT, so a combo index is
  // also an index into `dms`; ChosenDms relies on this. A stored id that is not installed leaves
  // nothing selected.
  for (unsigned i = 0; i < dms.Count(); ++i) {
    dmsBox.AddString(Cp1251ToUtf8(dms[i]->displayName));
    if (!chosen.empty() && dms[i]->id == chosen) dmsBox.SetSelIndex(static_cast<int32_t>(i));
  }
}

// Gives an empty id when nothing is selected (index -1).
std::string ChosenDms(const PArray<ItemDMS>& dms, const TComboBox& dmsBox) {
  const int32_t index = dmsBox.GetSelIndex();
  return index >= 0 && index < static_cast<int32_t>(dms.Count()) ? dms[index]->id : std::string();
}

void ShowFault(TDialog& dialog, const std::string& caption, uint32_t id) {
  MessageBox(dialog.GetHandle(), Cp1251ToUtf8(ResourceString(id)), Cp1251ToUtf8(caption),
             MB_OK | MB_ICONERROR);
}

} // namespace

// Values outside 1 to 3, 0 included, share text 1106, just as FillControls checks radio 1 for
// them.
std::string PriorityText(int32_t priority) {
  switch (priority) {
  case 1:
    return ResourceString(1105);
  case 2:
    return ResourceString(1107);
  case 3:
    return ResourceString(1108);
  default:
    return ResourceString(1106);
  }
}

std::string EmptyValueText(bool allowEmpty) { return ResourceString(allowEmpty ? 1110 : 1109); }

XItListWindow::XItListWindow(TWindow* parent, int32_t resourceId, TModule* module)
    : TListWindow(parent, resourceId, module) {}

const TResponseTableEntry ODMAOptions::table_[] = {
    EvNmNotify<ODMAOptions, &ODMAOptions::EvListChanged>(optLinksId, LVN_ITEMCHANGED),
    EvNotify<ODMAOptions, &ODMAOptions::EvNameChanged>(optNameId, EN_CHANGE),
    EvNotify<ODMAOptions, &ODMAOptions::EvAttrChanged>(optAttrId, CBN_SELCHANGE),
    EvCommand<ODMAOptions, &ODMAOptions::CmAdd>(optAddId),
    EvCommand<ODMAOptions, &ODMAOptions::CmDelete>(optDeleteId),
    EvCommand<ODMAOptions, &ODMAOptions::EvOptionClicked>(optMainId),
    EvCommand<ODMAOptions, &ODMAOptions::EvOptionClicked>(optSubordinateId),
    EvCommand<ODMAOptions, &ODMAOptions::EvOptionClicked>(optReadId),
    EvCommand<ODMAOptions, &ODMAOptions::EvOptionClicked>(optWriteId),
    EvCommand<ODMAOptions, &ODMAOptions::EvOptionClicked>(optEmptyId),
    {}};

ODMAOptions::ODMAOptions(TWindow* parent, const PArray<AttrID>& offered, const std::string& caption)
    : TDialog(parent, optionsDialogId, OwnModule()), offered_(offered), caption_(caption) {
  dmsBox_ = new TComboBox(this, optDmsId);
  list_ = new XItListWindow(this, optLinksId);
  name_ = new TEdit(this, optNameId);
  attr_ = new TComboBox(this, optAttrId);
  add_ = new TButton(this, optAddId);
  delete_ = new TButton(this, optDeleteId);
  formatBox_ = new TComboBox(this, optFormatId);
  // The index is the button's place, not the priority: indexes 0, 1, 2, 3 stand for priorities 1,
  // 0, 2, 3. FillControls and EvOptionClicked both depend on this order.
  radios_[0] = new TRadioButton(this, optMainId);
  radios_[1] = new TRadioButton(this, optSubordinateId);
  radios_[2] = new TRadioButton(this, optReadId);
  radios_[3] = new TRadioButton(this, optWriteId);
  empty_ = new TCheckBox(this, optEmptyId);
}

bool ODMAOptions::Find(TEventInfo& info) { return SearchEntries(table_, info) || TDialog::Find(info); }

// An id that is not offered gives an empty name; the link itself keeps the id.
std::string ODMAOptions::AttrName(int32_t id) const {
  for (unsigned i = 0; i < offered_.Count(); ++i)
    if (offered_[i]->id == id) return offered_[i]->name;
  return "";
}

// The row must already exist both in the list and in links_.
void ODMAOptions::ShowRow(int32_t row) {
  const AttrTransfer& link = *links_[row];
  list_->SetItemText(row, 0, Cp1251ToUtf8(link.name));
  list_->SetItemText(row, 1, Cp1251ToUtf8(AttrName(link.id)));
  list_->SetItemText(row, 2, Cp1251ToUtf8(PriorityText(link.priority)));
  list_->SetItemText(row, 3, Cp1251ToUtf8(EmptyValueText(link.allowEmpty)));
}

int32_t ODMAOptions::SelectedRow() const { return list_->GetNextItem(-1, LVNI_SELECTED); }

void ODMAOptions::SelectRow(int32_t row) {
  if (row < 0) {
    const int32_t old = SelectedRow();
    if (old >= 0) list_->SetItemState(old, 0, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    list_->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list_->EnsureVisible(row);
  }
  // Selecting a row normally sends LVN_ITEMCHANGED, and EvListChanged has then filled the controls
  // already, so this call returns early. It matters when the row was selected before and no notice
  // comes.
  FillControls(SelectedRow());
}

void ODMAOptions::SetupWindow() {
  TDialog::SetupWindow();
  SetupCommon(*this, caption_, dms_, *dmsBox_, *formatBox_);
  const int32_t w = list_->GetWindowRect().Width();
  const uint32_t titles[4] = {1101, 1102, 1103, 1104};
  // The shares add up to 1 and each column gives up 2 pixels: a list 400 wide gets 138, 138, 78
  // and 38, which leaves 8 for the borders.
  const double shares[4] = {0.35, 0.35, 0.2, 0.1};
  for (int32_t c = 0; c < 4; ++c)
    list_->InsertColumn(Cp1251ToUtf8(ResourceString(titles[c])), static_cast<int32_t>(shares[c] * w - 2));
  // Keeps EvListChanged from acting on a list that is still being filled.
  updating_ = true;
  LoadLinks(links_);
  for (unsigned i = 0; i < links_.Count(); ++i) {
    list_->InsertItem(static_cast<int32_t>(i), "");
    ShowRow(static_cast<int32_t>(i));
  }
  for (unsigned i = 0; i < offered_.Count(); ++i) attr_->AddString(Cp1251ToUtf8(offered_[i]->name));
  updating_ = false;
  if (links_.Count() != 0) list_->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  selected_ = -2; // fill the controls whatever the selection
  FillControls(SelectedRow());
}

void ODMAOptions::FillControls(int32_t row) {
  // One click can send several change notices; this refills only when the selected row differs.
  // Code that puts another link behind the same row number must reset selected_ first.
  if (row == selected_) return;
  selected_ = row;
  // SetText makes the edit control send EN_CHANGE. Unmuted, TakeEdits would run while attr_ still
  // shows the previous link's attribute and store that id in the new link.
  updating_ = true;
  if (row < 0) {
    name_->SetText("");
    attr_->SetSelIndex(-1);
    attr_->SetText("");
    for (int32_t i = 0; i < 4; ++i) radios_[i]->SetCheck(i == 1 ? BST_CHECKED : BST_UNCHECKED);
    empty_->SetCheck(BST_UNCHECKED);
  } else {
    const AttrTransfer& link = *links_[row];
    name_->SetText(Cp1251ToUtf8(link.name));
    int32_t index = -1;
    for (unsigned i = 0; i < offered_.Count() && index < 0; ++i)
      if (offered_[i]->id == link.id) index = static_cast<int32_t>(i);
    attr_->SetSelIndex(index);
    if (index < 0) attr_->SetText("");
    // The inverse of the mapping in EvOptionClicked: priority 1 checks radio 0, 2 and 3 check the
    // radio of the same index, anything else checks radio 1.
    const int32_t radio = link.priority == 1 ? 0 : link.priority == 2 ? 2 : link.priority == 3 ? 3 : 1;
    for (int32_t i = 0; i < 4; ++i) radios_[i]->SetCheck(i == radio ? BST_CHECKED : BST_UNCHECKED);
    empty_->SetCheck(link.allowEmpty ? BST_CHECKED : BST_UNCHECKED);
  }
  updating_ = false;
  // The name, attribute and empty-value controls stay enabled without a row; TakeEdits and
  // EvOptionClicked ignore their input through their own row tests.
  delete_->EnableWindow(row >= 0);
  for (TRadioButton* radio : radios_) radio->EnableWindow(row >= 0);
}

LRESULT ODMAOptions::EvListChanged(NMHDR&) {
  if (!updating_) FillControls(SelectedRow());
  return 0;
}

// Stores name and attribute together, whichever of the two changed, and updates just those two
// cells of the row.
void ODMAOptions::TakeEdits() {
  const int32_t row = SelectedRow();
  if (updating_ || row < 0 || row >= static_cast<int32_t>(links_.Count())) return;
  AttrTransfer& link = *links_[row];
  link.name = Utf8ToCp1251(name_->GetText());
  list_->SetItemText(row, 0, name_->GetText());
  const int32_t index = attr_->GetSelIndex();
  // With no attribute selected the link keeps its id, so editing only the name does not lose an id
  // that is not offered.
  if (index >= 0 && index < static_cast<int32_t>(offered_.Count())) {
    link.id = offered_[index]->id;
    list_->SetItemText(row, 1, Cp1251ToUtf8(offered_[index]->name));
  }
}

void ODMAOptions::EvNameChanged() { TakeEdits(); }
void ODMAOptions::EvAttrChanged() { TakeEdits(); }

void ODMAOptions::CmAdd() {
  const int32_t row = SelectedRow();
  // The new link goes below the selected one (row 2 gives 3), or to the top without a selection.
  // It enters links_ before the list because ShowRow reads links_[at].
  const int32_t at = row < 0 ? 0 : row + 1;
  links_.InsertInd(static_cast<unsigned>(at), new AttrTransfer());
  updating_ = true;
  list_->InsertItem(at, "");
  ShowRow(at);
  updating_ = false;
  SelectRow(at);
  name_->SetFocus();
}

void ODMAOptions::CmDelete() {
  const int32_t row = SelectedRow();
  if (row < 0) return;
  // Until RemoveInd has run, the list is one row shorter than links_, so a notice handled in
  // between would pair rows with the wrong links.
  updating_ = true;
  list_->DeleteItem(row);
  updating_ = false;
  links_.RemoveInd(static_cast<unsigned>(row), doDelete);
  // The next link may now have the deleted one's number. Deleting row 1 of 3 selects min(1, 1) = 1
  // again, and without this reset FillControls would return early and go on showing the deleted
  // link.
  selected_ = -2;
  const int32_t count = static_cast<int32_t>(links_.Count());
  SelectRow(count == 0 ? -1 : std::min(row, count - 1));
}

void ODMAOptions::EvOptionClicked() {
  const int32_t row = SelectedRow();
  if (updating_ || row < 0) return;
  AttrTransfer& link = *links_[row];
  // The automatic buttons change their state before the click is reported, so the checks read here
  // are the new ones. Radio 1, or none checked, gives priority 0.
  link.priority = radios_[0]->GetCheck() == BST_CHECKED   ? 1
                  : radios_[2]->GetCheck() == BST_CHECKED ? 2
                  : radios_[3]->GetCheck() == BST_CHECKED ? 3
                                                          : 0;
  link.allowEmpty = empty_->GetCheck() == BST_CHECKED;
  ShowRow(row);
}

void ODMAOptions::CmOk() {
  format_ = Utf8ToCp1251(formatBox_->GetText());
  // Stays -1 when the fault belongs to no row; the focus then goes to the format box instead of
  // the failing link.
  int32_t failing = -1;
  const uint32_t fault = CheckFullOptions(links_, offered_, format_, &failing);
  if (fault != 0) {
    ShowFault(*this, caption_, fault);
    if (failing >= 0) {
      SelectRow(failing);
      list_->SetFocus();
    } else {
      formatBox_->SetFocus();
    }
    return;
  }
  // Reached only when the check found no fault; until here the edits exist only in this dialog, so
  // leaving it by Cancel stores none of them.
  WriteOptions(ChosenDms(dms_, *dmsBox_), format_, &links_);
  EndDialog(IDOK);
}

ODMAOptionsSimple::ODMAOptionsSimple(TWindow* parent, const std::string& caption)
    : TDialog(parent, simpleOptionsDialogId, OwnModule()), caption_(caption) {
  dmsBox_ = new TComboBox(this, optDmsId);
  formatBox_ = new TComboBox(this, optFormatId);
}

void ODMAOptionsSimple::SetupWindow() {
  TDialog::SetupWindow();
  SetupCommon(*this, caption_, dms_, *dmsBox_, *formatBox_);
}

void ODMAOptionsSimple::CmOk() {
  format_ = Utf8ToCp1251(formatBox_->GetText());
  // Whatever the fault code, message 1115 is shown, since the format is the only thing checked
  // here.
  if (CheckSimpleOptions(format_) != 0) {
    ShowFault(*this, caption_, 1115);
    formatBox_->SetFocus();
    return;
  }
  // The null pointer stands for the links, which this dialog does not edit.
  WriteOptions(ChosenDms(dms_, *dmsBox_), format_, nullptr);
  EndDialog(IDOK);
}

/*
 * Holds the template of the document information dialog and fills its two read-only pages.
 * SetupWindow copies the caller's record and file list into the controls, turning types and kinds
 * into words, and then selects the first page. The attribute page gets its controls from the
 * template but no content here.
 */
#include "platform/vrtsys/dialogs/document_info_dialog.h"

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/detail/own_module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"

namespace {

DialogItemTemplate Item(const char* text, int32_t id, const char* className, uint32_t style, int32_t x,
                        int32_t y, int32_t w, int32_t h) {
  return DialogItemTemplate{text, id, className, style, x, y, w, h};
}
// A static text with a fixed height of 8 dialog units; the value fields start with empty text and
// are filled in SetupWindow.
DialogItemTemplate Text(const char* text, int32_t id, int32_t x, int32_t y, int32_t w) {
  return Item(text, id, "Static", SS_LEFT, x, y, w, 8);
}
// Buttons share one size, 70 by 14, and can be reached with Tab; only the default one differs in
// style.
DialogItemTemplate Button(const char* text, int32_t id, int32_t x, int32_t y, bool isDefault = false) {
  return Item(text, id, "Button", (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, x, y, 70, 14);
}

// The tab control's text pairs each page title with the ids of that page's controls, so a control
// added to a page needs an id within its range. The list box and the tree view may share the
// corner 15, 25 because they belong to different pages. OK, Cancel and Help are in no range and so
// belong to no page.
const ModuleDialogs dialogs(
    ThisInstance(),
    {DialogTemplate{
        static_cast<uint32_t>(documentInfoDialogId),
        "Информация о документе",
        DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        "MS Sans Serif",
        8,
        0,
        0,
        300,
        220,
        {
            Item("Информация=110-119|Внешние файлы=130|Атрибуты=121-128", docInfoTabId, "SysTabControl32",
                 WS_TABSTOP, 5, 5, 290, 185),
            Text("Документ:", 110, 15, 25, 60),
            Text("", docInfoNameId, 80, 25, 205),
            Text("Файл:", 112, 15, 40, 60),
            Text("", docInfoFileId, 80, 40, 205),
            Text("Тип:", 114, 15, 55, 60),
            Text("", docInfoTypeId, 80, 55, 205),
            Text("Изменение:", 116, 15, 70, 60),
            Text("", docInfoStampId, 80, 70, 205),
            Text("Листов:", 118, 15, 85, 60),
            Text("", docInfoPagesId, 80, 85, 205),
            Item("", docInfoFilesId, "ListBox", WS_TABSTOP | WS_VSCROLL | WS_BORDER, 15, 25, 270, 155),
            Item("", docInfoTreeId, "SysTreeView32", WS_TABSTOP | WS_BORDER, 15, 25, 190, 155),
            Button("&Новый...", 122, 210, 25),
            Button("Про&смотреть...", 123, 210, 43),
            Button("&Редактировать...", 124, 210, 61),
            Button("&Удалить", 125, 210, 79),
            Button("&Копия в буфер", 126, 210, 97),
            Button("Перенос в бу&фер", 127, 210, 115),
            Button("Взять &из буфера", 128, 210, 133),
            Button("OK", IDOK, 70, 198, true),
            Button("Отмена", IDCANCEL, 150, 198),
            Button("С&правка", IDHELP, 225, 198),
        }}});

// For UTF-8 text; a control that the dialog does not have is skipped.
void SetItemText(TWindow& dialog, int32_t id, const std::string& utf8) {
  if (const HWND item = dialog.GetDlgItem(id)) ::SetWindowText(item, utf8);
}

} // namespace

// The record and the file list are held by reference, while the name is copied. A null name is
// replaced first, since a std::string cannot be built from a null pointer.
VrtDocumentInfoDialog::VrtDocumentInfoDialog(TWindow* parent, VertalDocInfo& info, bool readOnly,
                                             const char* documentName, uint8_t* modified,
                                             SPArray<VrtDocExternalFileUse>& files)
    : SiDialog(parent, documentInfoDialogId, &detail::VrtsysModule()), info_(info), readOnly_(readOnly),
      documentName_(documentName ? documentName : ""), modified_(modified), files_(files) {}

void VrtDocumentInfoDialog::SetupWindow() {
  // Cleared before anything else, so that a repeated set-up also counts as not ready.
  ready_ = 0;
  SiDialog::SetupWindow();
  // The name is code-page text and takes its own setter; the fields after it are UTF-8.
  SetDlgItemTextCp(docInfoNameId, documentName_);
  SetItemText(*this, docInfoFileId, info_.fileName);
  SetItemText(*this, docInfoTypeId, DocTypeText(info_.docType));
  SetItemText(*this, docInfoStampId, std::to_string(info_.changeStamp));
  SetItemText(*this, docInfoPagesId, std::to_string(info_.pageCount));
  // The cast gives null when the control is missing or is not a list box, and the page then stays
  // unfilled.
  if (TListBox* list = dynamic_cast<TListBox*>(ChildWithId(docInfoFilesId))) {
    // Emptied first, so that running the set-up again does not list the files twice. Null entries
    // in the array are passed over.
    list->ClearList();
    for (unsigned i = 0; i < files_.Count(); ++i)
      if (const VrtDocExternalFileUse* use = files_[i])
        list->AddString(FileKindText(use->GetKind()) + "\t" + use->GetFileName());
  }
  if (ItTabControl* tab = GetTabControl(docInfoTabId)) {
    tab->SetSel(0);
    // Called directly while ready_ is still 0, so that an override can tell this first selection
    // from one the user makes.
    TabControlSelectionProcessing(tab);
  }
  // Must stay the last step: setting it earlier would make the selection above look like the
  // user's.
  ready_ = 1;
}

// A type without a word of its own is shown as its decimal number, so the field is not left blank.
std::string VrtDocumentInfoDialog::DocTypeText(SysDocumentType type) {
  switch (type) {
  case docTypeDrawing:
    return "Чертёж";
  case docTypePart:
    return "Деталь";
  case docTypePartsList:
    return "Спецификация";
  case docTypeAssembly:
    return "Сборка";
  default:
    return std::to_string(type);
  }
}

// Gives the first column of a list line: a part file a.qla becomes "Деталь", a tab and "a.qla".
// Other kinds show their number.
std::string VrtDocumentInfoDialog::FileKindText(int32_t kind) {
  switch (kind) {
  case externalPartFile:
    return "Деталь";
  case externalAssemblyFile:
    return "Сборка";
  case externalFragmentFile:
    return "Библиотека фрагментов";
  default:
    return std::to_string(kind);
  }
}

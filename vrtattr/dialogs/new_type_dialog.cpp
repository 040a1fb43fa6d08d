/*
 * Collects the name, structure and optional prototype of a new attribute type, then passes table
 * types on to the structure dialog. The radio handlers record the choice in structure_, and CmOk
 * builds the target from that index, the edits and, while the panel is open, prototype_. The panel
 * lies outside the compact window and is reached by resizing; expanded_, assigned_ and reopened_
 * track whether it is open, whether a type was taken from the tree, and whether the tree can be
 * reused without loading. CreateNewAttributeType is the entry: it owns the new type until it is
 * returned and settles its number last.
 */
#include "vrtattr/dialogs/new_type_dialog.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/compress_path.h"
#include "platform/vrtsys/dialogs/low_range_validator.h"
#include "platform/vrtsys/system/message.h"
#include "platform/vrtsys/system/random.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/common/notifications.h"
#include "platform/winui/common/tree_window.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/cursor.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/type_attr_tree.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/dialogs/type_structure_dialogs.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/obj_attribute.h"

std::string PrototypeLibraryPath = "undef";

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t radioStyle = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The number below which a type counts as not numbered.
constexpr double unnumbered = 1.1920929e-7;
// The margin of the expanded dialog beyond the prototype tree, in pixels.
constexpr int32_t expandMargin = 5;
constexpr int32_t nameMaxChars = 253;
// Nine digits stay below the 32-bit limit (999999999 < 2147483647), so the number read in CmOk
// fits an int32_t.
constexpr int32_t rowCountMaxChars = 9;

// The compact client area is 200 × 150; the prototype panel lies to the right of and below it.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            static_cast<uint32_t>(idNewTypeAtrDlg),
            "Параметры типа атрибута",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            200,
            150,
            {
                {"&Имя типа:", -1, "Static", SS_LEFT, 10, 8, 120, 10},
                {"", idNewTypeName, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 20, 120, 12},
                {"&Строка", idStructString, "Button", radioStyle, 10, 40, 120, 10},
                {"&Число", idStructNumber, "Button", radioStyle, 10, 52, 120, 10},
                {"Таблица &фиксированной длины ", idStructFixed, "Button", radioStyle, 10, 64, 120, 10},
                {"Таблица п&еременной длины", idStructVariable, "Button", radioStyle, 10, 76, 120, 10},
                {"Число строк", idRowCountLabel, "Static", SS_LEFT, 10, 92, 60, 10},
                {"", idRowCount, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 75, 90, 40, 12},
                {"На&значить прототип", idOpenPrototype, "Button", buttonStyle, 10, 110, 110, 14},
                {"От&менить прототип", idCancelPrototype, "Button", buttonStyle, 10, 128, 110, 14},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 20, 50, 14},
                {"Отмена", IDCANCEL, "Button", buttonStyle, 140, 38, 50, 14},
                {"С&правка", IDHELP, "Button", buttonStyle, 140, 56, 50, 14},
                {"Прототип", idPrototypeGroup, "Static", SS_LEFT, 205, 5, 80, 10},
                {"", idPrototypeName, "Edit", WS_TABSTOP | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 205, 18,
                 194, 12},
                {"П&росмотр", idViewPrototype, "Button", buttonStyle, 205, 34, 45, 14},
                {"Н&азначить", idAssignPrototype, "Button", buttonStyle, 253, 34, 45, 14},
                {"&Документ", idPrototypeDocument, "Button", buttonStyle, 301, 34, 45, 14},
                {"&Библиотеки...", idPrototypeLibraries, "Button", buttonStyle, 349, 34, 50, 14},
                {"", idPrototypeLabel, "Static", SS_LEFT, 205, 52, 194, 10},
                {"", idPrototypeTree, "SysTreeView32", WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES,
                 205, 64, 194, 100},
            }},
    });

const ModuleResources strings(ThisInstance(), {{idsNeedTypeName, "Необходимо определить имя типа"}});

// Two headers of a new string or number type: a default one and one of `kind`.
void SimpleHeaders(AtAttributeType& type, unsigned char kind) {
  // The old headers must go first: the target may hold a prototype's columns or the pair made by
  // an earlier press of OK. The array deletes its headers, so the new ones are not freed here.
  PArray<StHeader>& headers = type.GetHeaders();
  headers.Flush(defDelete);
  headers.Add(new StHeader);
  auto* value = new StHeader;
  value->SetKind(kind);
  headers.Add(value);
}

} // namespace

// The radio buttons are handled as commands, which keeps structure_ in step with them; CmOk does
// not query their check state.
const TResponseTableEntry NewTypeAtrDlg::table_[] = {
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmString>(idStructString),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmNumber>(idStructNumber),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmFixed>(idStructFixed),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmVariable>(idStructVariable),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmOpenPrototype>(idOpenPrototype),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmAssign>(idAssignPrototype),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmCancelPrototype>(idCancelPrototype),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmView>(idViewPrototype),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmLibraries>(idPrototypeLibraries),
    EvCommand<NewTypeAtrDlg, &NewTypeAtrDlg::CmDocument>(idPrototypeDocument),
    EvNmNotify<NewTypeAtrDlg, &NewTypeAtrDlg::EvTreeSelChanged>(idPrototypeTree, TVN_SELCHANGED),
    EvNmNotify<NewTypeAtrDlg, &NewTypeAtrDlg::EvTreeDblClk>(idPrototypeTree, NM_DBLCLK),
    {},
};

// prototype_ starts as a copy of the target, so pressing OK with the panel open but nothing
// assigned copies the target's own content back.
NewTypeAtrDlg::NewTypeAtrDlg(TWindow* parent, uint32_t resource, AtAttributeType& target,
                             const std::string& libPath)
    : SiDialog(parent, resource, GetAtrModule()), target_(target), prototype_(target) {
  // Once a path has been kept, a later caller's libPath is ignored. The exception is an empty path
  // with no local types, where the tree would have nothing to show.
  if (PrototypeLibraryPath == "undef" || (PrototypeLibraryPath.empty() && CurrentTypeLibrary == nullptr))
    PrototypeLibraryPath = libPath;
  local_ = PrototypeLibraryPath.empty() && CurrentTypeLibrary != nullptr;
  tree_ = new TypeAttrTree("", CurrentTypeLibrary, this, idPrototypeTree);
  new TEdit(this, idNewTypeName, nameMaxChars + 1);
  auto* rows = new TEdit(this, idRowCount, rowCountMaxChars + 1);
  // Accepts 1 to 100 rows. The check takes effect through CanClose at the end of CmOk.
  rows->SetValidator(new ItLowRangeValidator(int32_t{1}, int32_t{100}));
}

NewTypeAtrDlg::~NewTypeAtrDlg() = default;

void NewTypeAtrDlg::Destroy(int32_t retVal) { SiDialog::Destroy(retVal); }

void NewTypeAtrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  SetDlgItemTextCp(idNewTypeName, target_.GetName());
  SetDlgItemTextCp(idPrototypeName, target_.GetName());
  ShowLibraryLabel();

  // The measurements must be taken while the window still has its compact size, since both the
  // growth and the way back depend on it. They are in pixels, because the template's dialog units
  // scale with the font.
  compact_ = GetWindowRect();
  TRect client = GetClientRect();
  TRect tree;
  ::GetWindowRect(tree_->GetHandle(), tree);
  TPoint origin(0, 0);
  ClientToScreen(GetHandle(), origin);
  expandedRect_ = compact_;
  // Grows the window by what the client area lacks to reach the tree's edge plus the margin. With
  // a client 300 wide starting at screen x 100 and the tree ending at x 700, the growth is 700 -
  // 100 + 5 - 300 = 305. The client becomes 605 wide, 5 pixels past the tree's edge at 600.
  expandedRect_.right += tree.right - origin.x + expandMargin - client.Width();
  expandedRect_.bottom += tree.bottom - origin.y + expandMargin - client.Height();

  SetDlgItemTextCp(idRowCount, std::to_string(target_.GetRowCount()));
  ShowItem(idRowCount, false);
  ShowItem(idRowCountLabel, false);

  for (int32_t id : {idStructString, idStructNumber, idStructFixed, idStructVariable})
    SendDlgItemMessage(id, BM_SETCHECK, BST_UNCHECKED);
  // The position in this array is the structure index: 0 string, 1 number, 2 fixed table, 3
  // variable table. CmOk's switch uses the same numbering, so the two must change together.
  static const int32_t radios[] = {idStructString, idStructNumber, idStructFixed, idStructVariable};
  SendDlgItemMessage(radios[structure_], BM_SETCHECK, BST_CHECKED);
  // A prototype supplies columns, so the button is offered for the two table structures alone.
  ShowItem(idOpenPrototype, structure_ >= 2);
  ShowItem(idCancelPrototype, false);
}

bool NewTypeAtrDlg::EvInitDialog(HWND focus) {
  SiDialog::EvInitDialog(focus);
  // These controls lie outside the compact window. Left enabled, they could be reached with Tab
  // while the user cannot see them.
  for (int32_t id : {idPrototypeTree, idViewPrototype, idPrototypeLibraries, idPrototypeDocument,
                     idAssignPrototype, idPrototypeName})
    EnableDlgItem(id, false);
  ::SetFocus(GetDlgItem(idNewTypeName));
  // False tells Windows that the focus has already been set; true would let it move the focus to
  // its default control.
  return false;
}

bool NewTypeAtrDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void NewTypeAtrDlg::CmOk() {
  // Must come first, because the assignment overwrites the whole target, including the number,
  // name and structure set below.
  if (expanded_) target_ = prototype_;
  target_.SetPassword("");
  target_.SetNumber(RandNumber());
  target_.SetPrevNumber(-1.0);
  switch (structure_) {
  case 0:
    target_.SetStructure(structString);
    // Replaces any columns copied from a prototype. The table cases below leave the headers alone,
    // which is how a prototype's columns get into the new type.
    SimpleHeaders(target_, 8);
    break;
  case 1:
    target_.SetStructure(structNumber);
    SimpleHeaders(target_, 7);
    break;
  case 2:
    target_.SetStructure(structFixedTable);
    // Text without leading digits gives 0 here; the validator refuses it afterwards in CanClose,
    // and the dialog stays open.
    target_.SetRowCount(static_cast<int32_t>(
        std::strtol(GetDlgItemTextCp(idRowCount, rowCountMaxChars).c_str(), nullptr, 10)));
    break;
  default:
    target_.SetStructure(structVariableTable);
    break;
  }
  target_.SetName(GetDlgItemTextCp(idNewTypeName, nameMaxChars));
  if (target_.GetName().empty()) {
    SysMessageBox(GetAtrModule()->LoadString(idsNeedTypeName).c_str(), nullptr, MB_OK);
    return;
  }
  if (CanClose()) EndDialog(IDOK);
}

void NewTypeAtrDlg::CmString() { SimpleStructure(0); }
void NewTypeAtrDlg::CmNumber() { SimpleStructure(1); }

void NewTypeAtrDlg::CmFixed() {
  structure_ = 2;
  ShowItem(idRowCount, true);
  ShowItem(idRowCountLabel, true);
  // While the panel is open there is nothing to open, so the button stays hidden.
  if (!expanded_) ShowItem(idOpenPrototype, true);
}

void NewTypeAtrDlg::CmVariable() {
  structure_ = 3;
  ShowItem(idRowCount, false);
  ShowItem(idRowCountLabel, false);
  if (!expanded_) ShowItem(idOpenPrototype, true);
}

void NewTypeAtrDlg::SimpleStructure(int index) {
  structure_ = index;
  if (expanded_) CmCancelPrototype();
  for (int32_t id : {idRowCount, idRowCountLabel, idOpenPrototype, idCancelPrototype}) ShowItem(id, false);
  // Has to follow CmCancelPrototype, which sets this flag. Cleared, it makes the next opening load
  // the catalogue again instead of reusing the tree.
  reopened_ = false;
  SetDlgItemTextCp(idPrototypeName, "");
}

// Widens the window over the panel and enables its controls. The first opening loads the tree; one
// after a cancel keeps the tree and the earlier loaded_ result, and shows the cancel button at
// once although nothing is assigned yet.
void NewTypeAtrDlg::CmOpenPrototype() {
  if (expanded_) return;
  SetWindowPos(nullptr, 0, 0, expandedRect_.Width(), expandedRect_.Height(), SWP_NOMOVE | SWP_NOZORDER);
  EnableDlgItem(idPrototypeTree, true);
  if (reopened_) {
    ShowItem(idCancelPrototype, true);
  } else {
    TWaitCursor wait;
    // Local types come from the overload without a path. Otherwise an empty path counts as not
    // loaded, and the tree is not asked.
    if (local_)
      loaded_ = tree_->SetNewNameCatalog();
    else
      loaded_ = !PrototypeLibraryPath.empty() && tree_->SetNewNameCatalog(PrototypeLibraryPath);
  }
  EnableViewAndAssign(loaded_ && tree_->IsSelNodeAbleToView());
  EnableDlgItem(idPrototypeLibraries, true);
  EnableDlgItem(idPrototypeDocument, CurrentTypeLibrary != nullptr);
  EnableDlgItem(idPrototypeName, true);
  // The tree was enabled above, as a disabled window cannot take the focus. The focus moves before
  // the pressed button is hidden, so it is not left on an invisible control.
  tree_->SetFocus();
  ShowItem(idOpenPrototype, false);
  expanded_ = true;
}

// Copies the selected type into prototype_ and frees the one read. The target stays untouched
// until CmOk, and a failed read keeps the earlier assignment.
void NewTypeAtrDlg::CmAssign() {
  if (!tree_->IsSelNodeAbleToView()) return;
  std::unique_ptr<AtAttributeType> read(tree_->ReadTypeAttr());
  if (!read) return;
  prototype_ = *read;
  assigned_ = true;
  ShowItem(idCancelPrototype, true);
  SetDlgItemTextCp(idPrototypeName, prototype_.GetName());
}

void NewTypeAtrDlg::CmCancelPrototype() {
  // There is something to cancel after an assignment, or when the panel was opened again after a
  // cancel. Assign, cancel, open, cancel takes the second way: assigned_ is false, but expanded_
  // and reopened_ are both true.
  if (!assigned_ && !(expanded_ && reopened_)) return;
  reopened_ = true;
  ShowItem(idCancelPrototype, false);
  ShowItem(idOpenPrototype, true);
  assigned_ = false;
  expanded_ = false;
  SetWindowPos(nullptr, 0, 0, compact_.Width(), compact_.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

void NewTypeAtrDlg::CmView() {
  if (!tree_->IsSelNodeAbleToView()) return;
  std::unique_ptr<AtAttributeType> read(tree_->ReadTypeAttr());
  if (read) ViewOwnType(this, *read);
}

void NewTypeAtrDlg::CmLibraries() {
  loaded_ = SelectLibraryForTree(*tree_, PrototypeLibraryPath, GetDlgItem(idPrototypeLabel), local_);
  EnableViewAndAssign(loaded_);
}

void NewTypeAtrDlg::CmDocument() {
  if (CurrentTypeLibrary == nullptr) return;
  local_ = true;
  loaded_ = tree_->SetNewNameCatalog();
  // Enabled on a successful load alone; EvTreeSelChanged narrows this to viewable nodes as soon as
  // the selection moves.
  EnableViewAndAssign(loaded_);
  // The label text depends on local_, so the flag has to be set before this call.
  ShowLibraryLabel();
}

LRESULT NewTypeAtrDlg::EvTreeSelChanged(NMHDR&) {
  EnableViewAndAssign(tree_->IsSelNodeAbleToView());
  return 0;
}

LRESULT NewTypeAtrDlg::EvTreeDblClk(NMHDR&) {
  // A double click shows the type without assigning it. CmView itself ignores nodes that cannot be
  // viewed.
  CmView();
  return 0;
}

void NewTypeAtrDlg::EnableViewAndAssign(bool enable) {
  EnableDlgItem(idViewPrototype, enable);
  EnableDlgItem(idAssignPrototype, enable);
}

void NewTypeAtrDlg::ShowItem(int32_t id, bool show) {
  if (HWND item = GetDlgItem(id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void NewTypeAtrDlg::ShowLibraryLabel() {
  if (local_)
    SetDlgItemTextCp(idPrototypeLabel, GetAtrModule()->LoadString(idsLocalTypes));
  else
    ::SetWindowText(GetDlgItem(idPrototypeLabel),
                    CompressPath(PrototypeLibraryPath, GetDlgItem(idPrototypeLabel)));
}

AtAttributeType* CreateNewAttributeType(TWindow* parent, const std::string& libPath) {
  std::unique_ptr<AtAttributeType> type(new AtAttributeType);
  {
    NewTypeAtrDlg dialog(parent, idNewTypeAtrDlg, *type, libPath);
    if (dialog.Execute() != IDOK) return nullptr;
  }
  // The number is set aside and zeroed so that a renumbering by ChangeNewType can be told from
  // none. If the dialog gave 5.0 and the structure is left as it was, the type still has 0.0 below
  // and gets 5.0 back; a new number is kept.
  const double number = type->GetNumber();
  type->SetNumber(0.0);
  const StructureKind kind = type->GetStructure();
  if (kind == structFixedTable || kind == structVariableTable) ChangeNewType(parent, *type);
  // The structure dialog renumbers only a changed structure; otherwise the dialog's number stands.
  if (std::fabs(type->GetNumber()) < unnumbered) type->SetNumber(number);
  return type.release();
}

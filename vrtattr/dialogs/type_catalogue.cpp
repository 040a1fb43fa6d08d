/*
 * Runs the catalogue dialog, where types are managed in two trees side by side, and the dialog
 * that picks one type. The entry points wrap the document's types in the memory library
 * CurrentTypeLibrary before a dialog is built, because the trees take it in their constructors,
 * and write it back to the array afterwards. An empty library path stands for the document's types
 * throughout. In the catalogue the focus decides which pane is active: commands work on that pane,
 * with the other as target of a copy or move, and CatalogueButtonStates derives the allowed
 * buttons from the state of both.
 */
#include "vrtattr/dialogs/type_catalogue.h"

#include <sys/stat.h>

#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/compress_path.h"
#include "platform/vrtsys/dialogs/select_file_name.h"
#include "platform/vrtsys/system/message.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/winui/classlib/application.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/common/notifications.h"
#include "platform/winui/common/tree_window.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/new_type_dialog.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/type_attr_tree.h"
#include "vrtattr/dialogs/type_structure_dialogs.h"
#include "vrtattr/model/ini_lib.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/model/open_lib_type_attr.h"

// Reset by each CreateEditAtributeTypes and returned by it. It concerns the document's types: the
// commands call MarkChanged only when a pane showing the memory catalog was changed, so work on
// library files alone leaves it false.
bool TypeCatalogueChanged = false;

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t treeStyle = WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS;
// The file dialog of a library: no read-only box, ask before a missing file, no test creation.
constexpr uint32_t libraryDialogFlags = OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_NOTESTFILECREATE;
// The password prompt's offset from the catalogue's corner, in pixels.
constexpr int32_t promptOffset = 20;

// Both templates use the same control ids, so an id can mean different things: idExitCmd closes
// the catalogue but is the choosing button of the second dialog. The tree ids must match those
// given to the TypeAttrTree constructors.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{static_cast<uint32_t>(idLstTypeDlg),
                       "Типы атрибутов",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       400,
                       215,
                       {
                           {"", idLeftLabel, "Static", SS_LEFT, 10, 5, 150, 10},
                           {"", idLeftFrame, "Static", SS_BLACKFRAME, 10, 16, 150, 2},
                           {"", idLeftTree, "SysTreeView32", treeStyle, 10, 20, 150, 188},
                           {"", idRightLabel, "Static", SS_LEFT, 165, 5, 150, 10},
                           {"", idRightFrame, "Static", SS_BLACKFRAME, 165, 16, 150, 2},
                           {"", idRightTree, "SysTreeView32", treeStyle, 165, 20, 150, 188},
                           {"Новый ра&здел", idNewSectionCmd, "Button", buttonStyle, 325, 20, 70, 14},
                           {"&Новый тип...", idNewTypeCmd, "Button", buttonStyle, 325, 36, 70, 14},
                           {"Про&смотреть...", idViewCmd, "Button", buttonStyle, 325, 52, 70, 14},
                           {"&Редактировать...", idEditCmd, "Button", buttonStyle, 325, 68, 70, 14},
                           {"&Удалить", idDeleteCmd, "Button", buttonStyle, 325, 84, 70, 14},
                           {"&Копировать", idCopyCmd, "Button", buttonStyle, 325, 100, 70, 14},
                           {"П&еренести", idMoveCmd, "Button", buttonStyle, 325, 116, 70, 14},
                           {"&Документ", idDocumentCmd, "Button", buttonStyle, 325, 132, 70, 14},
                           {"&Библиотеки...", idLibrariesCmd, "Button", buttonStyle, 325, 148, 70, 14},
                           {"&Выход", idExitCmd, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 325, 174, 70, 14},
                           {"С&правка", IDHELP, "Button", buttonStyle, 325, 192, 70, 14},
                       }},
        DialogTemplate{static_cast<uint32_t>(idChoiceTypeDlg),
                       "Выберите тип нового атрибута",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       300,
                       200,
                       {
                           {"", idLeftLabel, "Static", SS_LEFT, 10, 5, 200, 10},
                           {"", idLeftTree, "SysTreeView32", treeStyle, 10, 18, 200, 175},
                           {"&Выбрать", idExitCmd, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 18, 70, 14},
                           {"&Новый...", idNewTypeCmd, "Button", buttonStyle, 220, 36, 70, 14},
                           {"Про&смотреть", idViewCmd, "Button", buttonStyle, 220, 54, 70, 14},
                           {"&Библиотеки...", idLibrariesCmd, "Button", buttonStyle, 220, 72, 70, 14},
                           {"&Документ", idDocumentCmd, "Button", buttonStyle, 220, 90, 70, 14},
                           {"Отмена", IDCANCEL, "Button", buttonStyle, 220, 150, 70, 14},
                           {"С&правка", IDHELP, "Button", buttonStyle, 220, 168, 70, 14},
                       }},
    });

const ModuleResources strings(ThisInstance(), {
                                                  {idsLocalTypes, "Локальные типы документа"},
                                                  {idsLibraryOpen, "Библиотека \"%s\" \n уже открыта "},
                                              });

bool FileExists(const std::string& path) {
  struct stat st {};
  // True for anything that stands at the path, a directory included; an empty path is never looked
  // up.
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// An empty type library at `path` when there is no file there; failures show nothing.
void CreateMissingLibrary(const std::string& path) {
  if (path.empty() || FileExists(path)) return;
  // Opened only to bring the file into being. The result is not checked, because the caller opens
  // the path through its tree next and sees there whether that works.
  TPointer<LibTypeAttr> lib;
  LibTypeAttr::openLib.OpenLibraryTypeAtrr(lib, path, true, false);
}

void ShowLocalTypes(HWND label) {
  SetWindowText(label, Cp1251ToUtf8(GetAtrModule()->LoadString(idsLocalTypes)));
}

// Only the shown text is shortened to suit the label; the full path stays in the caller's string.
void ShowPath(HWND label, const std::string& path) { SetWindowText(label, CompressPath(path, label)); }

TWindow* MainWindowIfNull(TWindow* parent) {
  if (parent) return parent;
  TApplication* app = GetApplicationObject();
  // Without an application object the parent stays null and the dialog has no owner window.
  return app ? app->GetMainWindow() : nullptr;
}

} // namespace

namespace detail {

CatalogueButtons CatalogueButtonStates(const CataloguePane& a, const CataloguePane& b) {
  CatalogueButtons s;
  // A section can be edited too, which then means renaming it; the root and plain files cannot.
  s.edit = a.loaded && !a.readOnly && (a.type || (!a.root && !a.file));
  s.view = a.loaded && a.type;
  // The document takes single types but no sections: with a library section selected and the
  // document as target, copying is off, and it comes on when a type is selected. Two panes that
  // both show the document never copy, as they share one library.
  s.copy = a.loaded && b.loaded && !b.readOnly && !(b.memory && !a.type) && !(a.memory && b.memory);
  // Moving adds the conditions of a deletion at the source: it must be writable and not the root.
  s.move = s.copy && !a.readOnly && !a.root;
  s.del = a.loaded && !a.root && !a.readOnly;
  return s;
}

} // namespace detail

// ---- LstTypeDlg ----

const TResponseTableEntry LstTypeDlg::table_[] = {
    EvCommand<LstTypeDlg, &LstTypeDlg::CmNewSection>(idNewSectionCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmNewType>(idNewTypeCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmView>(idViewCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmEdit>(idEditCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmDelete>(idDeleteCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmCopy>(idCopyCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmMove>(idMoveCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmDocument>(idDocumentCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmLibraries>(idLibrariesCmd),
    EvCommand<LstTypeDlg, &LstTypeDlg::CmOk>(idExitCmd),
    EvNmNotify<LstTypeDlg, &LstTypeDlg::EvLeftFocus>(idLeftTree, NM_SETFOCUS),
    EvNmNotify<LstTypeDlg, &LstTypeDlg::EvRightFocus>(idRightTree, NM_SETFOCUS),
    EvNmNotify<LstTypeDlg, &LstTypeDlg::EvSelChanged>(idLeftTree, TVN_SELCHANGED),
    EvNmNotify<LstTypeDlg, &LstTypeDlg::EvSelChanged>(idRightTree, TVN_SELCHANGED),
    EvNmNotify<LstTypeDlg, &LstTypeDlg::EvDblClk>(idLeftTree, NM_DBLCLK),
    EvNmNotify<LstTypeDlg, &LstTypeDlg::EvDblClk>(idRightTree, NM_DBLCLK),
    {},
};

// CurrentTypeLibrary has to be set before this runs, since both trees take their memory catalog
// from it here. The two paths are kept as pointers to the caller's strings, which the dialog
// changes in place and which must outlive it.
LstTypeDlg::LstTypeDlg(TWindow* parent, uint32_t resource, std::string& leftPath, std::string& rightPath,
                       bool* changed)
    : SiDialog(parent, resource, GetAtrModule()), paths_{&leftPath, &rightPath}, changed_(changed) {
  trees_[0] = new TypeAttrTree("", CurrentTypeLibrary, this, idLeftTree);
  trees_[1] = new TypeAttrTree("", CurrentTypeLibrary, this, idRightTree);
}

LstTypeDlg::~LstTypeDlg() = default;

void LstTypeDlg::Destroy(int32_t retVal) { SiDialog::Destroy(retVal); }

void LstTypeDlg::SetupWindow() {
  SiDialog::SetupWindow();
  for (int p = 0; p < 2; ++p) EnableDlgItem(labels_[p], !paths_[p]->empty());
  if (CurrentTypeLibrary == nullptr) {
    localTypesMask_ = 0;
  } else {
    // Bit 1 stands for the left pane and bit 2 for the right one, set while the pane shows the
    // document's types. Left empty and right with a path gives 1, the reverse gives 2, both empty
    // gives 3. Refresh relies on the mask, so it is worked out first.
    localTypesMask_ = paths_[0]->empty() ? 1 : 0;
    if (paths_[1]->empty()) localTypesMask_ = localTypesMask_ == 1 ? 3 : 2;
  }
  Refresh(0);
  Refresh(1);
  // Nothing can be copied when both panes show the document, or when there is no document and one
  // pane has no library either.
  if (localTypesMask_ == 3 || (localTypesMask_ == 0 && (paths_[0]->empty() || paths_[1]->empty()))) {
    EnableDlgItem(idCopyCmd, false);
    EnableDlgItem(idMoveCmd, false);
  }
  // Both frames start hidden; FocusUpdate shows that of the active pane.
  for (int32_t frame : frames_) ShowWindow(GetDlgItem(frame), SW_HIDE);
  // Set last: the notification handlers do nothing until then, so messages sent while the trees
  // are being filled cannot reach a half-built dialog.
  ready_ = true;
}

bool LstTypeDlg::EvInitDialog(HWND focus) {
  SiDialog::EvInitDialog(focus);
  active_ = 0;
  trees_[0]->SetFocus();
  // Called directly, so that the buttons are right from the start and do not depend on the focus
  // notification.
  FocusUpdate(0);
  // False tells Windows that the focus has been set here; with true it would move to the
  // template's first control.
  return false;
}

// The dialog's own table is searched first; what it does not list, such as the help button, goes
// on to the base class. The choosing dialog does the same.
bool LstTypeDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void LstTypeDlg::CmOk() { EndDialog(IDOK); }

void LstTypeDlg::CmNewSection() {
  TypeAttrTree* a = trees_[active_];
  // The document's types have no sections of the user's making. FocusUpdate disables the button
  // for them as well.
  if (!a->ShowsMemoryCatalog()) {
    a->CreateNode();
    Refresh(active_);
  }
  EndCommand();
}

void LstTypeDlg::CmNewType() {
  TypeAttrTree* a = trees_[active_];
  a->SetSelectionPrevSelNode();
  std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(this, a->GetPath()));
  // Null means that no type was made; then nothing is stored and only the focus and the buttons
  // are restored.
  if (type) {
    const bool written = a->WriteTypeAttr(*type);
    Refresh(active_);
    if (written && a->ShowsMemoryCatalog()) MarkChanged();
  }
  EndCommand();
}

void LstTypeDlg::CmView() {
  TypeAttrTree* a = trees_[active_];
  a->SetSelectionPrevSelNode();
  if (a->IsSelNodeAbleToView()) {
    std::unique_ptr<AtAttributeType> type(a->ReadTypeAttr());
    if (type) ViewOwnType(this, *type);
  }
  EndCommand();
}

void LstTypeDlg::CmEdit() {
  TypeAttrTree* a = trees_[active_];
  a->SetSelectionPrevSelNode();
  // Taken as text before the work starts, because Refresh loads the tree again and an item kept
  // from before would no longer be valid. SetCurrentNode finds the place again from this path.
  const std::string path = a->GetPathInCatalog();
  bool done = false;
  if (a->IsSelNodeAbleToView()) {
    std::unique_ptr<AtAttributeType> type(a->ReadTypeAttr());
    // Each step runs only if the one before succeeded: a missing type, a refused password or a
    // cancelled dialog leaves the library as it was.
    if (type && CheckTypePassword(*this, *type) && ChangeNewType(this, *type)) done = a->WriteTypeAttr(*type);
    type.reset();
    Refresh(active_);
    a->SetCurrentNode(path);
  } else if (a->IsDirOrIsFile() != 0) {
    // The selection is a section or a plain entry, and for these editing means a new name.
    a->Rename();
  }
  if (done && a->ShowsMemoryCatalog()) MarkChanged();
  EndCommand();
}

void LstTypeDlg::CmDelete() {
  TypeAttrTree* a = trees_[active_];
  a->SetSelectionPrevSelNode();
  // As in CmEdit, the place is remembered as a path that survives the reload.
  const std::string path = a->GetPathInCatalog();
  if (!a->IsReadOnly()) {
    const bool deleted = a->DeleteNode(true);
    Refresh(active_);
    a->SetCurrentNode(path);
    if (deleted && a->ShowsMemoryCatalog()) MarkChanged();
  }
  EndCommand();
}

void LstTypeDlg::CmCopy() { CopyOrMove(false); }

void LstTypeDlg::CmMove() { CopyOrMove(true); }

// Both commands copy first and paste into the other pane; a move then deletes the source as a
// separate last step. The cut of CopyOrCutToBuf is not used, because it would delete the source
// before the paste is known to have worked.
void LstTypeDlg::CopyOrMove(bool move) {
  TypeAttrTree* a = trees_[active_];
  TypeAttrTree* b = trees_[1 - active_];
  if (localTypesMask_ == 3) return;
  a->SetSelectionPrevSelNode();
  // The rules are checked again for the selection as it is now, since SetSelectionPrevSelNode may
  // have changed it after the buttons were last set.
  const detail::CatalogueButtons allowed =
      detail::CatalogueButtonStates(PaneState(active_), PaneState(1 - active_));
  if (move ? !allowed.move : !allowed.copy) {
    EndCommand();
    return;
  }
  // A copy that did not reach the clipboard whole is never pasted, so a move never loses its source.
  if (a->CopyOrCutToBuf(true) && b->InsertFromBuf()) {
    // The document changes when it receives something or when something is moved out of it.
    // Copying from the document into a library changes only that library.
    if (b->ShowsMemoryCatalog() || (move && a->ShowsMemoryCatalog())) MarkChanged();
    // Reached only after InsertFromBuf returned true, that is, after the paste ran to its end and
    // was committed.
    if (move) a->DeleteNode(false);
    // The target pane has already reloaded itself in InsertFromBuf, so what remains is the pane of
    // the source.
    RefreshAfterCommand();
  }
  EndCommand();
}

void LstTypeDlg::CmDocument() {
  if (!ready_ || CurrentTypeLibrary == nullptr) return;
  TypeAttrTree* a = trees_[active_];
  // Adds the bit of the active pane: with the document already on the right (2), choosing it on
  // the left gives 3.
  localTypesMask_ |= active_ == 0 ? 1 : 2;
  // Without a path the tree shows its memory catalog.
  a->SetNewNameCatalog();
  ShowLocalTypes(GetDlgItem(labels_[active_]));
  // The empty path goes back to the caller and is stored in the options, so the pane opens with
  // the document's types next time.
  paths_[active_]->clear();
  a->SetFocus();
  UpdateButtons();
}

void LstTypeDlg::CmLibraries() {
  TypeAttrTree* a = trees_[active_];
  std::string& path = *paths_[active_];
  // The file dialog works on a copy, so cancelling it leaves the pane's path untouched.
  std::string name = path;
  if (!SelectFileName(this, fileKindTypeLibrary, libraryDialogFlags, name)) {
    EndCommand();
    return;
  }
  // Checked against both panes, the active one included: the same file must not be open in two
  // catalogs at once.
  if (FileNameCompare(name.c_str(), paths_[0]->c_str()) ||
      FileNameCompare(name.c_str(), paths_[1]->c_str())) {
    SysMessageBoxStr(name.c_str(), idsLibraryOpen, GetAtrModule()->GetHandle(), MB_OK | MB_ICONEXCLAMATION);
    EndCommand();
    return;
  }
  if (!name.empty()) {
    // `path` refers to the string of CreateEditAtributeTypes, so this is also the value that ends
    // up in the options.
    path = name;
    CreateMissingLibrary(path);
  }
  if (a->SetNewNameCatalog(path)) {
    HWND label = GetDlgItem(labels_[active_]);
    ShowPath(label, path);
    ::EnableWindow(label, true);
    // Clears the bit of the active pane only: with 3 and the right pane active, 1 remains and the
    // left pane still shows the document.
    localTypesMask_ &= ~(active_ == 0 ? 1 : 2);
  }
  EndCommand();
}

LRESULT LstTypeDlg::EvLeftFocus(NMHDR&) {
  if (ready_) FocusUpdate(0);
  return 0;
}

LRESULT LstTypeDlg::EvRightFocus(NMHDR&) {
  if (ready_) FocusUpdate(1);
  return 0;
}

LRESULT LstTypeDlg::EvSelChanged(NMHDR&) {
  if (ready_) UpdateButtons();
  return 0;
}

LRESULT LstTypeDlg::EvDblClk(NMHDR&) {
  // A double click on a section or the root has no effect, as CmView tests for a type itself.
  if (ready_) CmView();
  return 0;
}

void LstTypeDlg::Refresh(int pane) {
  TypeAttrTree* tree = trees_[pane];
  HWND label = GetDlgItem(labels_[pane]);
  const int bit = pane == 0 ? 1 : 2;
  // The mask comes before the path. A pane with neither its bit nor a path is left alone and stays
  // empty.
  if ((localTypesMask_ & bit) != 0) {
    tree->SetNewNameCatalog();
    tree->SetCurrentNodeOrUnfreeze();
    if (CurrentTypeLibrary != nullptr) ShowLocalTypes(label);
  } else if (!paths_[pane]->empty() && tree->SetNewNameCatalog(*paths_[pane])) {
    ShowPath(label, *paths_[pane]);
    tree->SetCurrentNodeOrUnfreeze();
  }
}

void LstTypeDlg::RefreshAfterCommand() {
  if (localTypesMask_ == 3) {
    Refresh(0);
    Refresh(1);
  } else {
    Refresh(active_);
  }
}

void LstTypeDlg::FocusUpdate(int pane) {
  // Set before UpdateButtons, which treats this pane as the source and the other as the target.
  active_ = pane;
  TypeAttrTree* a = trees_[pane];
  const bool writable = a->GetCatalog() != nullptr && !a->IsReadOnly();
  // These three depend on the catalog and not on the selected node, so they are set when the pane
  // changes and not with each new selection.
  EnableDlgItem(idNewTypeCmd, writable);
  EnableDlgItem(idNewSectionCmd, writable && !a->ShowsMemoryCatalog());
  EnableDlgItem(idDocumentCmd, !a->ShowsMemoryCatalog() && CurrentTypeLibrary != nullptr);
  UpdateButtons();
  // The enabled label and the visible frame show the user on which pane the commands will work.
  EnableDlgItem(labels_[pane], true);
  EnableDlgItem(labels_[1 - pane], false);
  ShowWindow(GetDlgItem(frames_[pane]), SW_SHOW);
  ShowWindow(GetDlgItem(frames_[1 - pane]), SW_HIDE);
}

void LstTypeDlg::UpdateButtons() {
  const detail::CatalogueButtons s =
      detail::CatalogueButtonStates(PaneState(active_), PaneState(1 - active_));
  EnableDlgItem(idEditCmd, s.edit);
  EnableDlgItem(idViewCmd, s.view);
  EnableDlgItem(idCopyCmd, s.copy);
  EnableDlgItem(idMoveCmd, s.move);
  EnableDlgItem(idDeleteCmd, s.del);
}

void LstTypeDlg::EndCommand() {
  // A click on a button takes the focus away from the tree; giving it back lets the keyboard go on
  // working in the pane.
  trees_[active_]->SetFocus();
  UpdateButtons();
}

detail::CataloguePane LstTypeDlg::PaneState(int pane) const {
  TypeAttrTree* tree = trees_[pane];
  detail::CataloguePane s;
  s.loaded = tree->GetCatalog() != nullptr;
  s.readOnly = tree->IsReadOnly();
  s.memory = tree->ShowsMemoryCatalog();
  s.type = tree->IsSelNodeAbleToView();
  const HTREEITEM sel = tree->GetSelectedItem();
  // No selection counts as the root, which turns off deleting and moving.
  s.root = !sel || sel == tree->RootNode().GetHandle();
  s.file = tree->IsDirOrIsFile() == 2;
  return s;
}

// ---- ChoiceTypeDlg ----

const TResponseTableEntry ChoiceTypeDlg::table_[] = {
    EvCommand<ChoiceTypeDlg, &ChoiceTypeDlg::CmOk>(idExitCmd),
    EvCommand<ChoiceTypeDlg, &ChoiceTypeDlg::CmNew>(idNewTypeCmd),
    EvCommand<ChoiceTypeDlg, &ChoiceTypeDlg::CmView>(idViewCmd),
    EvCommand<ChoiceTypeDlg, &ChoiceTypeDlg::CmLibraries>(idLibrariesCmd),
    EvCommand<ChoiceTypeDlg, &ChoiceTypeDlg::CmDocument>(idDocumentCmd),
    EvNmNotify<ChoiceTypeDlg, &ChoiceTypeDlg::EvSelChanged>(idLeftTree, TVN_SELCHANGED),
    EvNmNotify<ChoiceTypeDlg, &ChoiceTypeDlg::EvDblClk>(idLeftTree, NM_DBLCLK),
    {},
};

// `target`, `libPath` and `pathInCatalog` are the caller's objects and must outlive the dialog.
// `target` and `pathInCatalog` are written only in CmOk, whereas `libPath` changes as soon as
// another library is chosen. `fromDocument` may be null.
ChoiceTypeDlg::ChoiceTypeDlg(TWindow* parent, uint32_t resource, std::string& libPath,
                             std::string& pathInCatalog, AtAttributeType& target, bool* fromDocument)
    : SiDialog(parent, resource, GetAtrModule()), target_(target), libPath_(libPath),
      pathInCatalog_(pathInCatalog), fromDocument_(fromDocument) {
  tree_ = new TypeAttrTree("", CurrentTypeLibrary, this, idLeftTree);
}

ChoiceTypeDlg::~ChoiceTypeDlg() = default;

void ChoiceTypeDlg::SetupWindow() {
  SiDialog::SetupWindow();
  Reload();
  HWND label = GetDlgItem(idLeftLabel);
  if (libPath_.empty())
    ShowLocalTypes(label);
  else
    ShowPath(label, libPath_);
  ready_ = true;
  EnableDlgItem(idDocumentCmd, !libPath_.empty());
  if (fromDocument_ && libPath_.empty()) *fromDocument_ = true;
  // Only a type can be chosen, so the button starts according to the selection and then follows it
  // in EvSelChanged.
  EnableDlgItem(idExitCmd, tree_->IsSelNodeAbleToView());
}

bool ChoiceTypeDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void ChoiceTypeDlg::CmOk() {
  tree_->SetSelectionPrevSelNode();
  if (!tree_->IsSelNodeAbleToView()) return;
  std::unique_ptr<AtAttributeType> read(tree_->ReadTypeAttr());
  // The type is read before any result is written: if reading fails the dialog stays open and the
  // caller's values are unchanged.
  if (!read) return;
  pathInCatalog_ = tree_->GetPathInCatalog();
  target_ = *read;
  // Taken from the path in use at this moment, whatever was chosen and dropped before.
  if (fromDocument_) *fromDocument_ = libPath_.empty();
  EndDialog(IDOK);
}

void ChoiceTypeDlg::CmNew() {
  tree_->SetSelectionPrevSelNode();
  std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(this, tree_->GetPath()));
  if (type) {
    tree_->WriteTypeAttr(*type);
    // Loaded again whether or not the type was stored, so the tree shows what the library really
    // holds.
    Reload();
  }
  tree_->SetFocus();
}

void ChoiceTypeDlg::CmView() {
  tree_->SetSelectionPrevSelNode();
  if (!tree_->IsSelNodeAbleToView()) return;
  std::unique_ptr<AtAttributeType> read(tree_->ReadTypeAttr());
  if (read) ViewOwnType(this, *read);
}

void ChoiceTypeDlg::CmLibraries() {
  bool unused = false;
  // SelectLibraryForTree needs a bool to write to, so `unused` takes the answer when the caller
  // gave no pointer.
  SelectLibraryForTree(*tree_, libPath_, GetDlgItem(idLeftLabel), fromDocument_ ? *fromDocument_ : unused);
  EnableDlgItem(idDocumentCmd, !libPath_.empty());
}

void ChoiceTypeDlg::CmDocument() {
  if (!ready_ || CurrentTypeLibrary == nullptr) return;
  EnableDlgItem(idDocumentCmd, false);
  tree_->SetNewNameCatalog();
  ShowLocalTypes(GetDlgItem(idLeftLabel));
  // The empty path is what makes CmOk report the choice as one from the document.
  libPath_.clear();
  tree_->SetFocus();
}

LRESULT ChoiceTypeDlg::EvSelChanged(NMHDR&) {
  if (ready_) EnableDlgItem(idExitCmd, tree_->IsSelNodeAbleToView());
  return 0;
}

LRESULT ChoiceTypeDlg::EvDblClk(NMHDR&) {
  // A double click chooses like the button; on a section it does nothing, because CmOk returns
  // unless a type is selected.
  if (ready_) CmOk();
  return 0;
}

void ChoiceTypeDlg::Reload() {
  if (libPath_.empty())
    tree_->SetNewNameCatalog();
  else
    tree_->SetNewNameCatalog(libPath_);
}

// ---- entry points ----

bool CreateEditAtributeTypes(PArray<AtAttributeType>* types, TWindow* parent) {
  TypeCatalogueChanged = false;
  parent = MainWindowIfNull(parent);
  // With a null array there is no memory library, and the catalogue then works on library files
  // only.
  CurrentTypeLibrary = types ? new LibTypeAttr(*types) : nullptr;
  IniLib& options = GetIniLib();
  std::string left = options.FirstPath().GetValue();
  std::string right = options.SecondPath().GetValue();
  // One library is not opened in both panes. If both options name the same file, the right path
  // becomes empty and that pane shows the document's types, when there are any.
  if (left == right) right.clear();
  {
    // The inner block destroys the dialog before the memory library is written back and released.
    LstTypeDlg dialog(parent, idLstTypeDlg, left, right, &TypeCatalogueChanged);
    dialog.Execute();
  }
  // Done on every way out of the dialog and not only after a change; the returned flag tells the
  // caller whether there was one.
  if (CurrentTypeLibrary != nullptr && types) CurrentTypeLibrary->PutFromCatalogToArray(*types);
  CurrentTypeLibrary = nullptr;
  IniLib::StorePath(options.FirstPath(), left);
  IniLib::StorePath(options.SecondPath(), right);
  return TypeCatalogueChanged;
}

double AtChoiceTypeMast(char* libPath, char* pathInCatalog, PArray<AtAttributeType>& types, TWindow* parent) {
  parent = MainWindowIfNull(parent);
  CurrentTypeLibrary = new LibTypeAttr(types);
  std::string library = libPath ? libPath : "";
  std::string inCatalog = pathInCatalog ? pathInCatalog : "";
  bool fromDocument = true;
  std::unique_ptr<AtAttributeType> chosen(ChooseAttributeType(parent, fromDocument, library, inCatalog));
  // 0.0 means that no type was chosen.
  const double result = chosen ? chosen->GetNumber() : 0.0;
  chosen.reset();
  // Types made in the dialog with the new-type button reach the document's array even when the
  // dialog was then cancelled.
  CurrentTypeLibrary->PutFromCatalogToArray(types);
  CurrentTypeLibrary = nullptr;
  return result;
}

AtAttributeType* ChooseAttributeType(TWindow* parent, bool& fromDocument, std::string& libPath,
                                     std::string& pathInCatalog) {
  // The dialog fills this object on OK. On any other end it is freed here and the caller gets
  // null; otherwise the caller owns it.
  std::unique_ptr<AtAttributeType> type(new AtAttributeType);
  ChoiceTypeDlg dialog(parent, idChoiceTypeDlg, libPath, pathInCatalog, *type, &fromDocument);
  if (dialog.Execute() != IDOK) return nullptr;
  return type.release();
}

bool CheckTypePassword(TDialog& dialog, AtAttributeType& type) {
  // A type without a password is open to editing and brings up no prompt.
  if (!type.HasPassword()) return true;
  std::string typed;
  const TRect corner = dialog.GetWindowRect();
  // Placed 20 pixels right of and below the corner of the dialog, so a corner at (100, 80) puts
  // the prompt at (120, 100) and the dialog behind it stays recognisable.
  PasswordDlg prompt(&dialog, idPasswordDlg, idsEnterPasswordOf, typed, type.GetName(),
                     corner.left + promptOffset, corner.top + promptOffset);
  // Cancelling and a wrong password give the same answer, false, and no message is shown here.
  const bool passes = prompt.Execute() == IDOK && type.CmpPassword(typed);
  // The typed text leaves no copy behind in this frame's memory.
  for (char& c : typed) c = 0;
  return passes;
}

// Switches the tree to a library picked by the user and falls back to the former one when the
// dialog is cancelled or the new library does not load. `path` and `localTypes` are updated to
// match what the tree is asked to show in the end.
bool SelectLibraryForTree(TypeAttrTree& tree, std::string& path, HWND label, bool& localTypes) {
  // Kept because `path` is overwritten before it is known whether the new library can be loaded.
  const std::string remembered = path;
  std::string name = path;
  bool loaded = false;
  const bool chosen = SelectFileName(tree.GetParentO(), fileKindTypeLibrary, libraryDialogFlags, name);
  if (chosen) {
    path = name;
    localTypes = false;
    CreateMissingLibrary(path);
    loaded = tree.SetNewNameCatalog(path);
  }
  if (!chosen || !loaded) {
    path = remembered;
    // The fallback loads the former library again, also after a mere cancel. If `path` was empty
    // the document's types come back, and `localTypes`, perhaps set to false above, becomes true
    // again once they are shown.
    if (!path.empty()) {
      tree.SetNewNameCatalog(path);
    } else if (CurrentTypeLibrary != nullptr) {
      localTypes = tree.SetNewNameCatalog();
    }
  }
  if (tree.ShowsMemoryCatalog())
    ShowLocalTypes(label);
  else
    ShowPath(label, path);
  // Tells whether the tree shows some catalog now and not whether a new one was chosen: after a
  // cancel with the former library back in place it is true.
  return tree.GetCatalog() != nullptr;
}

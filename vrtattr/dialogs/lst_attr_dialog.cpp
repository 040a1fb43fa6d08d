/*
 * Runs the modal list of attribute values and brackets it with a temporary library of the caller's
 * types. CreateEditObjAttributes installs CurrentTypeLibrary, executes the dialog, writes the
 * types back and clears the pointer, in that order. The dialog holds little logic of its own: its
 * response table routes buttons and tree notifications to handlers that call the AttrTree, which
 * does the work on the arrays. The outcome reaches the caller through a bool pointer that CmOk
 * fills.
 */
#include "vrtattr/dialogs/lst_attr_dialog.h"

#include "platform/winui/classlib/application.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
// TVS_SHOWSELALWAYS keeps the selected node marked while the focus is on a button, so the user
// still sees what a command will act on.
constexpr uint32_t treeStyle = WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                               TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
// The tree receives bare control ids, so an id's position alone tells which command it belongs to.
// Keep the order when adding or moving a button.
constexpr int32_t buttons[attrCommandCount] = {idAttrNew,  idAttrView, idAttrEdit, idAttrDelete,
                                               idAttrCopy, idAttrCut,  idAttrPaste};

const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{static_cast<uint32_t>(idLstAttrDlg),
                       "Имеющиеся атрибуты ",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       300,
                       200,
                       {
                           {"", idAttrTree, "SysTreeView32", treeStyle, 10, 10, 200, 180},
                           {"&Выход", idAttrExit, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 10, 70, 14},
                           {"&Новый...", idAttrNew, "Button", buttonStyle, 220, 32, 70, 14},
                           {"Про&смотреть...", idAttrView, "Button", buttonStyle, 220, 50, 70, 14},
                           {"&Редактировать...", idAttrEdit, "Button", buttonStyle, 220, 68, 70, 14},
                           {"&Удалить", idAttrDelete, "Button", buttonStyle, 220, 86, 70, 14},
                           {"&Копия в буфер", idAttrCopy, "Button", buttonStyle, 220, 104, 70, 14},
                           {"Перенос в бу&фер", idAttrCut, "Button", buttonStyle, 220, 122, 70, 14},
                           {"Взять &из буфера", idAttrPaste, "Button", buttonStyle, 220, 140, 70, 14},
                           {"С&правка", IDHELP, "Button", buttonStyle, 220, 176, 70, 14},
                       }},
    });

// Module-wide, from load: the parity of the double-click notifications seen.
bool& DoubleClickToggle() {
  static bool odd = false;
  return odd;
}

TWindow* MainWindowIfNull(TWindow* parent) {
  if (parent) return parent;
  TApplication* app = GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

} // namespace

// The exit button has its own id rather than IDOK, so it needs an entry here to reach CmOk.
const TResponseTableEntry LstAttrDlg::table_[] = {
    EvCommand<LstAttrDlg, &LstAttrDlg::CmOk>(idAttrExit),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmNew>(idAttrNew),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmView>(idAttrView),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmEdit>(idAttrEdit),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmDelete>(idAttrDelete),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmCopy>(idAttrCopy),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmCut>(idAttrCut),
    EvCommand<LstAttrDlg, &LstAttrDlg::CmPaste>(idAttrPaste),
    EvNmNotify<LstAttrDlg, &LstAttrDlg::EvSelChanged>(idAttrTree, TVN_SELCHANGED),
    EvNmNotify<LstAttrDlg, &LstAttrDlg::EvDblClk>(idAttrTree, NM_DBLCLK),
    {},
};

LstAttrDlg::LstAttrDlg(TWindow* parent, PArray<AtObjAttribute>& objects, PArray<AtObjAttribute>& group,
                       PArray<AtObjAttribute>* document, bool* result)
    : SiDialog(parent, idLstAttrDlg, GetAtrModule()), result_(result) {
  tree_ = new AttrTree(this, idAttrTree, &objects, &group, document, false, buttons);
}

LstAttrDlg::~LstAttrDlg() = default;

bool LstAttrDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void LstAttrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  // Comes after the base set-up, because the button states can be applied once the controls exist.
  tree_->UpdateButtons();
}

void LstAttrDlg::CmOk() {
  EndDialog(IDOK);
  // Leaving by Escape does not pass here, so the caller's initial value stands. The modified flag
  // is read before CommitNewValues, so the result describes the tree as the user left it.
  if (result_) *result_ = tree_->IsModified();
  tree_->CommitNewValues();
}

LRESULT LstAttrDlg::EvSelChanged(NMHDR&) {
  tree_->UpdateButtons();
  return 0;
}

LRESULT LstAttrDlg::EvDblClk(NMHDR&) {
  bool& odd = DoubleClickToggle();
  odd = !odd;
  // On NT the flag goes false to true on the first notification, which opens the value, and true
  // to false on the second, which is ignored. Elsewhere the flag still flips but does not matter.
  if (!IsPlatformNT() || odd) tree_->ShowValue(true);
  return 0;
}

bool CreateEditObjAttributes(PArray<AtAttributeType>& types, PArray<AtObjAttribute>& objects,
                             PArray<AtObjAttribute>& group, PArray<AtObjAttribute>* document,
                             TWindow* parent) {
  parent = MainWindowIfNull(parent);
  CurrentTypeLibrary = new LibTypeAttr(types);
  bool result = false;
  {
    // The inner scope destroys the dialog and its tree before the library is written back and the
    // global pointer cleared.
    LstAttrDlg dialog(parent, objects, group, document, &result);
    dialog.Execute();
  }
  // Does not depend on the result: types that came in with pasted values are kept after a cancel
  // too.
  CurrentTypeLibrary->PutFromCatalogToArray(types);
  CurrentTypeLibrary = nullptr;
  return result;
}

namespace detail {

void ResetAttrDoubleClickToggle() { DoubleClickToggle() = false; }

} // namespace detail

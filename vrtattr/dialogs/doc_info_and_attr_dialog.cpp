/*
 * Runs a document's information dialog with an attribute tree on one page, and carries the outcome
 * back to the document. EditDocInfoAndAttributes finds or makes the type and value containers,
 * lists the held values in a working array, sets CurrentTypeLibrary and executes the dialog. The
 * dialog sends button commands, selection changes and double clicks to the tree, which works on
 * that array. After OK the function compares the array with the container, removing what is gone
 * and adding what is new.
 */
#include "vrtattr/dialogs/doc_info_and_attr_dialog.h"

#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/winui/window/window.h"
#include "vrtattr/model/doc_attr_container.h"
#include "vrtattr/model/local_attr_types.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

// Serves both the tree, which gets the ids in its constructor, and the loop that raises the
// buttons on the attribute page. The ids are the ones table_ binds to commands, so the two must
// change together.
constexpr int32_t buttons[attrCommandCount] = {122, 123, 124, 125, 126, 127, 128};

} // namespace

const TResponseTableEntry VrtDocInfoAndAttrDialog::table_[] = {
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmNew>(122),
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmView>(123),
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmEdit>(124),
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmDelete>(125),
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmCopy>(126),
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmCut>(127),
    EvCommand<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::CmPaste>(128),
    EvNmNotify<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::EvSelChanged>(docInfoTreeId,
                                                                                TVN_SELCHANGED),
    EvNmNotify<VrtDocInfoAndAttrDialog, &VrtDocInfoAndAttrDialog::EvDblClk>(docInfoTreeId, NM_DBLCLK),
    {},
};

VrtDocInfoAndAttrDialog::VrtDocInfoAndAttrDialog(TWindow* parent, VertalDocInfo& info, bool readOnly,
                                                 const char* documentName, uint8_t* modified,
                                                 SPArray<VrtDocExternalFileUse>& files,
                                                 PArray<AtObjAttribute>& values)
    : VrtDocumentInfoDialog(parent, info, readOnly, documentName, modified, files) {
  tree_ = new AttrTree(this, docInfoTreeId, nullptr, nullptr, &values, readOnly, buttons);
}

VrtDocInfoAndAttrDialog::~VrtDocInfoAndAttrDialog() = default;

// Entries of this class are looked up first, so an id bound here takes precedence over the base
// dialog's.
bool VrtDocInfoAndAttrDialog::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || VrtDocumentInfoDialog::Find(info);
}

void VrtDocInfoAndAttrDialog::TabControlSelectionProcessing(ItTabControl* tab) {
  // The reset comes before the base call, so the base and the page test below both see tab 0
  // during set-up.
  if (tab && !IsReady()) tab->SetSel(0);
  VrtDocumentInfoDialog::TabControlSelectionProcessing(tab);
  if (tab && tab->GetSel() == docInfoAttributePage) {
    tree_->BringWindowToTop();
    // The page's buttons lie on the tab control too: above it, so that they can be reached.
    for (int32_t id : buttons)
      if (const HWND button = GetDlgItem(id)) ::BringWindowToTop(button);
    tree_->SetFocus();
    tree_->UpdateButtons();
  }
}

// The base's CmOk gives no result to test, so CanClose is asked first; otherwise a refused OK
// would still set the byte and commit the new values. A null byte skips only the flag, not the
// commit.
void VrtDocInfoAndAttrDialog::CmOk() {
  if (!CanClose()) return;
  VrtDocumentInfoDialog::CmOk();
  if (uint8_t* modified = GetModifiedByte()) *modified = (*modified != 0 || tree_->IsModified()) ? 1 : 0;
  tree_->CommitNewValues();
}

LRESULT VrtDocInfoAndAttrDialog::EvSelChanged(NMHDR&) {
  tree_->UpdateButtons();
  return 0;
}

// Opens the value the way CmView does, even when the dialog allows editing.
LRESULT VrtDocInfoAndAttrDialog::EvDblClk(NMHDR&) {
  tree_->ShowValue(true);
  return 0;
}

bool EditDocInfoAndAttributes(VertalDocument& document, bool readOnly) {
  // Filled only when the document yields no container; `types` points to the usable one in both
  // cases, and ownership stays here unless released below.
  std::unique_ptr<MdLocalAttrTypesContainer> madeTypes;
  MdLocalAttrTypesContainer* types = GetDocAttrTYPESContainer(document);
  if (!types) {
    madeTypes = std::make_unique<MdLocalAttrTypesContainer>();
    types = madeTypes.get();
  }
  std::unique_ptr<MdDocAttrContainer> madeValues;
  MdDocAttrContainer* container = GetDocAttrContainer(document);
  if (!container) {
    madeValues = std::make_unique<MdDocAttrContainer>();
    container = madeValues.get();
  }
  MdDocAttrArray& held = container->GetValues();
  PArray<AtObjAttribute> working(held.Count() > 0 ? held.Count() : 1, 1, false);
  for (unsigned i = 0; i < held.Count(); ++i) working.Add(held[i]);

  CurrentTypeLibrary = new LibTypeAttr(types->GetTypes());
  SPArray<VrtDocExternalFileUse> files;
  document.GetExternalFilesNames(files);
  VertalDocInfo info;
  document.FillInformation(info);
  const std::string name = Utf8ToCp1251(document.GetFileName());
  uint8_t modified = 0;
  int32_t closedWith = 0;
  {
    // The inner scope destroys the dialog while CurrentTypeLibrary is still set.
    VrtDocInfoAndAttrDialog dialog(nullptr, info, readOnly, name.c_str(), &modified, files, working);
    closedWith = dialog.Execute();
  }
  CurrentTypeLibrary->PutFromCatalogToArray(types->GetTypes());
  CurrentTypeLibrary = nullptr;

  if (closedWith == IDOK) {
    // Runs from the end because a removal shifts later elements down. With held A, B, C and
    // working A, C, D, B goes at index 1 and C moves into a place already visited; the next loop
    // then adds only D.
    for (unsigned i = held.Count(); i-- > 0;)
      if (!working.IsExist(held[i])) held.RemoveInd(i, defDelete);
    for (unsigned i = 0; i < working.Count(); ++i)
      if (!held.IsExist(working[i])) held.Add(working[i]);
    // A container made here goes to the document only when it holds something and the document has
    // no container of its own that it would replace.
    if (madeTypes && types->GetTypes().Count() > 0 && document.GetAttrTypesContainer() == nullptr)
      document.SetAttrTypesContainer(madeTypes.release());
    if (madeValues && held.Count() > 0 && document.GetDocAttrContainer() == nullptr)
      document.SetDocAttrContainer(madeValues.release());
  }
  return modified != 0;
}

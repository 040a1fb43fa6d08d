// A document's information together with its own attribute values: the system library's document
// information dialog with an AttrTree over the document's values on its attribute page (tab 2, tree
// 121, buttons 122-128), and the host's entry EditDocInfoAndAttributes.
//
// While the dialog runs the document's local types are CurrentTypeLibrary (a memory library), so
// values can be made from them and pasted values bring their types along; every type goes back into
// the local types at the end, also after Cancel. Removals and new values reach the document's
// container only with OK; edits of its values change them at once.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/document_info_dialog.h"
#include "vrtattr/dialogs/attr_tree.h"

class AtObjAttribute;

class VrtDocInfoAndAttrDialog : public VrtDocumentInfoDialog {
public:
  // The base dialog's arguments and the working array of document values (the caller's), shown in
  // the tree with neither an object nor a group branch; `readOnly` holds for the tree too.
  VrtDocInfoAndAttrDialog(TWindow* parent, VertalDocInfo& info, bool readOnly, const char* documentName,
                          uint8_t* modified, SPArray<VrtDocExternalFileUse>& files,
                          PArray<AtObjAttribute>& values);
  ~VrtDocInfoAndAttrDialog() override;

  bool Find(TEventInfo& info) override;
  // Keeps tab 0 until set-up is done; on the attribute page the tree comes to the top with the focus
  // and the buttons are brought up to date.
  void TabControlSelectionProcessing(ItTabControl* tab) override;
  // The base's OK; once the dialog may close, the tree's modified flag is or-ed into the caller's
  // byte and the new values are committed into the working array.
  void CmOk() override;

  AttrTree* GetTree() const { return tree_; }

private:
  void CmNew() { tree_->NewValue(); }
  void CmView() { tree_->ShowValue(true); }
  void CmEdit() { tree_->ShowValue(false); }
  void CmDelete() { tree_->DeleteValue(); }
  void CmCopy() { tree_->CopyToClipboard(); }
  void CmCut() { tree_->CutToClipboard(); }
  void CmPaste() { tree_->PasteFromClipboard(); }
  LRESULT EvSelChanged(NMHDR&);
  LRESULT EvDblClk(NMHDR&);

  AttrTree* tree_;

  static const TResponseTableEntry table_[];
};

// Shows the document's information and attribute values (read-only with `readOnly`). On OK values
// removed leave the container (destroyed, as it owns them), new ones join it, and containers made
// for the dialog are given to the document when they hold anything; otherwise they are destroyed.
// The result is the modified byte: true when something was changed and confirmed with OK.
bool EditDocInfoAndAttributes(VertalDocument& document, bool readOnly);

// The attributes of an object, its group and its document: the dialog "Имеющиеся атрибуты "
// (LstAttrDlg, template 16715 of "atr.dll") around an AttrTree, and the host's entry
// CreateEditObjAttributes.
//
// While the dialog runs, CurrentTypeLibrary is a memory library made from the caller's local types,
// so values can be made from them and pasted values bring their types along; everything in it goes
// back into the caller's array at the end (pasted types included, also after Escape).
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/dialogs/attr_tree.h"
#include "vrtattr/model/attribute_type.h"

class AtObjAttribute;

enum : uint32_t { idLstAttrDlg = 16715 };

enum : int32_t {
  idAttrTree = 398,
  idAttrExit = 335,
  idAttrNew = 360,
  idAttrView = 344,
  idAttrEdit = 412,
  idAttrDelete = 350,
  idAttrCopy = 394,
  idAttrCut = 392,
  idAttrPaste = 362,
};

class LstAttrDlg : public SiDialog {
public:
  // The dialog over the three arrays (the document's may be null; the caller's) and the caller's
  // result byte, set on OK to whether anything was changed through the tree.
  LstAttrDlg(TWindow* parent, PArray<AtObjAttribute>& objects, PArray<AtObjAttribute>& group,
             PArray<AtObjAttribute>* document, bool* result);
  ~LstAttrDlg() override;

  bool Find(TEventInfo& info) override;
  void SetupWindow() override;
  // "&Выход" or OK: ends with IDOK, copies the modified flag into the result, commits new values.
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
  bool* result_;

  static const TResponseTableEntry table_[];
};

// Runs LstAttrDlg over `types` (the document's local types, written back on return), the object's,
// the group's and the document's values (null: no document branch) with `parent` (null: the main
// window). True when the user closed with "&Выход" or OK and something was changed through the tree.
bool CreateEditObjAttributes(PArray<AtAttributeType>& types, PArray<AtObjAttribute>& objects,
                             PArray<AtObjAttribute>& group, PArray<AtObjAttribute>* document,
                             TWindow* parent);

namespace detail {
// On the NT family the double-click notifications of LstAttrDlg alternate (the first, third, ...
// act); this starts the count again as at load.
void ResetAttrDoubleClickToggle();
} // namespace detail

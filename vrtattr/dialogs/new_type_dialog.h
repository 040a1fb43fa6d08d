// The new-type dialog: the name and structure of a new attribute type (string, number, table of a
// fixed or a variable row count) and, in an expanded panel with a type tree, an existing type whose
// columns the new one copies (the prototype). Table types then go to the structure dialog so that
// the user defines their columns. Texts of the model are code-page (CP1251) text; the template and
// strings are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <string>

#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/model/attribute_type.h"

class TypeAttrTree;

enum : uint32_t {
  idNewTypeAtrDlg = 16650,
  idsNeedTypeName = 16146, // "Необходимо определить имя типа"
};

enum : int32_t {
  idNewTypeName = 400,
  idPrototypeName = 420,
  idRowCount = 430,
  idRowCountLabel = 432,
  idStructString = 424,
  idStructNumber = 492,
  idStructFixed = 426,
  idStructVariable = 428,
  idOpenPrototype = 402,
  idCancelPrototype = 410,
  idAssignPrototype = 408,
  idViewPrototype = 404,
  idPrototypeLibraries = 406,
  idPrototypeDocument = 343,
  idPrototypeGroup = 378,
  idPrototypeTree = 379,
  idPrototypeLabel = 381,
};

// The library last shown in the prototype tree (empty: the local types); "undef" until the first
// new-type dialog of the run sets it. Kept from one dialog to the next.
extern std::string PrototypeLibraryPath;

class NewTypeAtrDlg : public SiDialog {
public:
  // A dialog that fills `target` on OK. `libPath` is the library of the calling tree, taken for the
  // prototype tree when PrototypeLibraryPath is "undef", or empty without local types.
  NewTypeAtrDlg(TWindow* parent, uint32_t resource, AtAttributeType& target, const std::string& libPath);
  ~NewTypeAtrDlg() override;

  void Destroy(int32_t retVal = 0) override;
  void SetupWindow() override;
  bool EvInitDialog(HWND focus) override;
  bool Find(TEventInfo& info) override;
  // Builds the target (prototype copy when the panel is open, no password, a new random number,
  // previous number -1.0, the chosen structure, the name); closes with OK unless the name is empty
  // (message 16146) or the row count is refused. Every press builds the target anew.
  void CmOk() override;

  bool IsExpanded() const { return expanded_; }
  bool IsPrototypeAssigned() const { return assigned_; }
  int GetStructureIndex() const { return structure_; }

private:
  void CmString();
  void CmNumber();
  void CmFixed();
  void CmVariable();
  void SimpleStructure(int index);
  void CmOpenPrototype();
  void CmAssign();
  void CmCancelPrototype();
  void CmView();
  void CmLibraries();
  void CmDocument();
  LRESULT EvTreeSelChanged(NMHDR&);
  LRESULT EvTreeDblClk(NMHDR&);
  void EnableViewAndAssign(bool enable);
  void ShowItem(int32_t id, bool show);
  void ShowLibraryLabel();

  AtAttributeType& target_;
  AtAttributeType prototype_;
  TypeAttrTree* tree_;
  TRect compact_;
  TRect expandedRect_;
  int structure_ = 0;
  bool expanded_ = false;
  bool assigned_ = false;
  bool reopened_ = false;
  bool local_ = false;
  bool loaded_ = false;

  static const TResponseTableEntry table_[];
};

// Runs the new-type dialog for a tree showing `libPath` (empty: the local types). Null when it was
// cancelled; else a new type (the caller deletes it) with a non-zero number: table types have been
// through the structure dialog, and when that did not renumber them they keep the dialog's number.
AtAttributeType* CreateNewAttributeType(TWindow* parent, const std::string& libPath);

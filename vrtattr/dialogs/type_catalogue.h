// The type catalogue and the type chooser: the user's entry into attribute types.
//
// - `CreateEditAtributeTypes` runs `LstTypeDlg`, a two-pane catalogue in which each pane shows a type
//   library (".qla") or the document's local types; the user makes sections and types, views,
//   edits, renames and deletes them, and copies or moves them between the panes.
// - `AtChoiceTypeMast` and `ChooseAttributeType` run `ChoiceTypeDlg`, in which the user picks the
//   type of a new attribute value.
// While either runs, `CurrentTypeLibrary` is a memory library built from the caller's local types;
// everything done to the local types happens there and reaches the caller's array by the write-back
// at the end. Texts of the model are code-page (CP1251) text, paths are OS (UTF-8) paths; templates
// and strings are the library module's ("atr.dll").
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/model/attribute_type.h"

class TWindow;
class TypeAttrTree;

enum : uint32_t {
  idChoiceTypeDlg = 16710,
  idLstTypeDlg = 16720,
  idsLocalTypes = 16148,  // "Локальные типы документа"
  idsLibraryOpen = 16170, // "Библиотека \"%s\" \n уже открыта "
};

enum : int32_t {
  idLeftTree = 379,
  idRightTree = 380,
  idLeftLabel = 381,
  idRightLabel = 382,
  idLeftFrame = 490,
  idRightFrame = 491,
  idNewSectionCmd = 383,
  idNewTypeCmd = 360,
  idViewCmd = 344,
  idEditCmd = 412,
  idDeleteCmd = 350,
  idCopyCmd = 352,
  idMoveCmd = 358,
  idDocumentCmd = 343,
  idLibrariesCmd = 342,
  idExitCmd = 335, // "&Выход" in the catalogue, "&Выбрать" in the chooser
};

// Module-wide: set when the catalogue (or a value dialog) changed the local types.
// `CreateEditAtributeTypes` clears it on entry and returns it.
extern bool TypeCatalogueChanged;

namespace detail {
// What the button states of the catalogue depend on, for one pane.
struct CataloguePane {
  bool loaded = false;   // a catalog is loaded
  bool readOnly = false; // it cannot be written
  bool memory = false;   // it is the local types
  bool type = false;     // the selected node is a type
  bool root = false;     // the selected node is the root
  bool file = false;     // the selected node is a file entry
};
struct CatalogueButtons {
  bool edit = false;
  bool view = false;
  bool copy = false;
  bool move = false;
  bool del = false;
};
// The buttons of the active pane `a` with `b` the other one: sections go only into libraries, only
// types into the local types, and the local types are never copied onto themselves.
CatalogueButtons CatalogueButtonStates(const CataloguePane& a, const CataloguePane& b);
} // namespace detail

class LstTypeDlg : public SiDialog {
public:
  // The catalogue over `leftPath` and `rightPath` (changed in place: empty, a pane shows no
  // library) and CurrentTypeLibrary; `changed` is set when the local types change.
  LstTypeDlg(TWindow* parent, uint32_t resource, std::string& leftPath, std::string& rightPath,
             bool* changed);
  ~LstTypeDlg() override;

  void Destroy(int32_t retVal = 0) override;
  void SetupWindow() override;
  // After the set-up: the left pane active with the focus.
  bool EvInitDialog(HWND focus) override;
  bool Find(TEventInfo& info) override;
  void CmOk() override;

  // Bit value 1: the left pane shows the local types; 2: the right one does.
  int GetLocalTypesMask() const { return localTypesMask_; }
  // 0 left, 1 right.
  int GetActivePane() const { return active_; }
  TypeAttrTree* GetTree(int pane) const { return trees_[pane]; }

private:
  void CmNewSection();
  void CmNewType();
  void CmView();
  void CmEdit();
  void CmDelete();
  void CmCopy();
  void CmMove();
  void CmDocument();
  void CmLibraries();
  LRESULT EvLeftFocus(NMHDR&);
  LRESULT EvRightFocus(NMHDR&);
  LRESULT EvSelChanged(NMHDR&);
  LRESULT EvDblClk(NMHDR&);

  void CopyOrMove(bool move);
  void Refresh(int pane);
  void RefreshAfterCommand();
  void FocusUpdate(int pane);
  void UpdateButtons();
  void EndCommand();
  detail::CataloguePane PaneState(int pane) const;
  void MarkChanged() {
    if (changed_) *changed_ = true;
  }

  TypeAttrTree* trees_[2];
  std::string* paths_[2];
  int32_t labels_[2] = {idLeftLabel, idRightLabel};
  int32_t frames_[2] = {idLeftFrame, idRightFrame};
  int localTypesMask_ = 0;
  int active_ = 0;
  bool ready_ = false;
  bool* changed_;

  static const TResponseTableEntry table_[];
};

class ChoiceTypeDlg : public SiDialog {
public:
  // The chooser over `libPath` (empty: the local types); on OK `target` becomes a copy of the
  // chosen type, `pathInCatalog` its path in the catalog, `fromDocument` whether it came from the
  // local types.
  ChoiceTypeDlg(TWindow* parent, uint32_t resource, std::string& libPath, std::string& pathInCatalog,
                AtAttributeType& target, bool* fromDocument);
  ~ChoiceTypeDlg() override;

  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  void CmOk() override;

  TypeAttrTree* GetTree() const { return tree_; }

private:
  void CmNew();
  void CmView();
  void CmLibraries();
  void CmDocument();
  LRESULT EvSelChanged(NMHDR&);
  LRESULT EvDblClk(NMHDR&);
  void Reload();

  AtAttributeType& target_;
  TypeAttrTree* tree_;
  std::string& libPath_;
  std::string& pathInCatalog_;
  bool* fromDocument_;
  bool ready_ = false;

  static const TResponseTableEntry table_[];
};

// Runs the type catalogue (modal, on the caller's thread) over the current type library and, when
// `types` is not null, the document's local types in `types`: they are edited in a memory library
// and written back into `types` on return. A null `parent` means the application's main window.
// The panes' libraries come from the options 16001 and 16002 and are stored back into them (marked
// modified) when they changed. Returns whether the local types were changed (`TypeCatalogueChanged`).
bool CreateEditAtributeTypes(PArray<AtAttributeType>* types, TWindow* parent);

// Runs the type chooser over `libPath` (empty: the local types), the local types `types` taken into
// CurrentTypeLibrary for the run and written back at the end (types made meanwhile included, also
// when nothing was chosen). The number of the chosen type; 0.0 when none was chosen.
double AtChoiceTypeMast(char* libPath, char* pathInCatalog, PArray<AtAttributeType>& types, TWindow* parent);

// Runs the type chooser; a new type (the caller deletes it) or null when it was cancelled.
// `libPath` and `fromDocument` say where the chooser ended, `pathInCatalog` the chosen type's path.
AtAttributeType* ChooseAttributeType(TWindow* parent, bool& fromDocument, std::string& libPath,
                                     std::string& pathInCatalog);

// True when `type` has no password, or the user typed it into the masked, empty prompt 16635 placed
// 20 pixels from the corner of `dialog`. A wrong password or a cancel gives false without a message.
bool CheckTypePassword(TDialog& dialog, AtAttributeType& type);

// Lets the user choose a library file (created empty when missing) for `tree`; on no choice or a
// failed load the former library (or the local types, when `path` was empty) comes back. `path` is
// the library shown (empty: none or the local types), `localTypes` whether the tree shows the local
// types; `label` shows string 16148 or the shortened path. True when the tree has a catalog loaded.
bool SelectLibraryForTree(TypeAttrTree& tree, std::string& path, HWND label, bool& localTypes);

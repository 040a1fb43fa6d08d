// The selection of objects by attribute values: the host gives the values of its candidate objects,
// the user picks among their types those to select by and edits a condition for each (substrings for
// a string type, comparisons for a number type, conditions per column for a table type), and OK
// gives the values that satisfy them. The conditions outlive the call: the next one starts with them.
#pragma once

#include <cstdint>

#include "core/containers/parray.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "vrtattr/model/list.h"
#include "vrtattr/query/type_and_query.h"

class AtAttributeType;
class AtObjAttribute;
class ItGlyphButton;
class TListBox;

enum : uint32_t {
  idChoiceSelectAttrDlg = 16755,
  idArrowDownBitmap = 16200,
  idArrowUpBitmap = 16201,
};

enum : int32_t {
  idSelectUsedTypes = 478,
  idSelectChosenTypes = 479,
  idSelectMoveDown = 495,
  idSelectMoveUp = 497,
  idSelectEditCondition = 481,
  idSelectClearCondition = 480,
};

// The conditions of the selection, one entry per type number, the most recently touched last.
// Created empty at load, destroyed with its entries at unload.
extern PArray<AtTypeAndQuery> SelectionQueries;

namespace detail {
// The entry whose number equals `number` exactly, searched from the end; null when there is none.
AtTypeAndQuery* FindSelectionEntry(double number);
// The entry of `number` (created empty when there is none), moved to the end.
AtTypeAndQuery* TouchSelectionEntry(double number);
} // namespace detail

class ChoiceSelectAttrDlg : public SiDialog {
public:
  // Every argument after `parent` is the caller's state, shared by the runs of one selection: the
  // values (kept by the list), the used and the chosen types (owning), the result (filled on OK),
  // which list had the focus last, the index of the type being edited in it and the entry being
  // edited (null: none; set on leaving means "edit this table type's conditions").
  ChoiceSelectAttrDlg(TWindow* parent, List<AtObjAttribute>& values, PArray<AtAttributeType>& usedTypes,
                      PArray<AtAttributeType>& chosenTypes, int32_t& chosenListFlag, int32_t& selectedIndex,
                      PArray<AtObjAttribute>& selected, AtTypeAndQuery*& currentEntry);
  ~ChoiceSelectAttrDlg() override;

  // The two lists; a table type whose conditions were cancelled while it had none leaves the chosen
  // types; the focus goes to the list named by the flag, the type being edited selected again.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // Selects: `selected` is emptied and gets, in the values' order, each value of a chosen type whose
  // entry is missing, empty, or satisfied; the current entry is cleared; IDOK.
  void CmOk() override;

  void CmMoveToChosen();
  void CmRemoveFromChosen();
  // The one selected type's condition: a string or number type in its dialog (the copy kept on OK);
  // a table type ends the dialog with IDOK and the current entry set.
  void CmEditCondition();
  // Every selected type's entry loses its queries.
  void CmClearCondition();

private:
  void EvUsedFocus();
  void EvChosenFocus();
  void UsedStateRule();
  void ChosenStateRule();
  LRESULT EvStart(WPARAM, LPARAM);
  TListBox* FlaggedList() const;
  PArray<AtAttributeType>& FlaggedTypes() const;

  List<AtObjAttribute>& values_;
  PArray<AtAttributeType>& usedTypes_;
  PArray<AtAttributeType>& chosenTypes_;
  int32_t& chosenListFlag_;
  int32_t& selectedIndex_;
  PArray<AtObjAttribute>& selected_;
  AtTypeAndQuery*& currentEntry_;
  TListBox* usedList_;
  TListBox* chosenList_;
  ItGlyphButton* moveDown_;
  ItGlyphButton* moveUp_;
  // The list named by the flag at set-up: the dialog's first focus (on the used list) resets the flag
  // before the start runs.
  bool startInChosen_ = false;

  static const TResponseTableEntry table_[];
};

// Runs the selection over `values`: `documentTypes` (the document's local types) serve as the current
// type library for the call and hold new objects of the same content afterwards; `selected` gets the
// chosen values on OK and stays as it was on cancel; `parent` null means the host's main window.
void ChoiceAtributeValueForSelectObj(List<AtObjAttribute>& values, PArray<AtAttributeType>& documentTypes,
                                     PArray<AtObjAttribute>& selected, TWindow* parent);

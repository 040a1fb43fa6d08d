/*
 * Lets the user choose attribute types and a condition for each, then collects the values that
 * satisfy them. The entry function finds the distinct types of the values and runs the selection
 * dialog in a loop; the dialog works on references to the function's locals, so a new run resumes
 * where the last one stopped. String and number conditions are edited on top of the dialog, but a
 * table type ends it with the current entry set, and the loop opens the table editor before
 * starting the dialog again. The conditions sit in a global array keyed by type number.
 */
#include "vrtattr/dialogs/choice_select_attr_dialog.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/glyph_button.h"
#include "platform/winui/classlib/application.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/image/bitmap.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/query_dialogs.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/lib_type_attr.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/query/attr_query.h"
#include "vrtattr/query/match.h"

PArray<AtTypeAndQuery> SelectionQueries;

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
// There is no LBS_SORT, because the handlers use a line's index as the index into the matching
// type array. LBS_NOTIFY makes the list send the selection and double-click notifications that the
// response table handles.
constexpr uint32_t listStyle = WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY;
// Posted to itself once the dialog is shown: the focus goes to the list the state names.
constexpr uint32_t wmSelectStart = WM_USER + 0x165;

// Both arrow buttons occupy the same rectangle between the lists; the focus handlers hide the one
// that does not belong to the list being entered.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            static_cast<uint32_t>(idChoiceSelectAttrDlg),
            "Выбор значений атрибутов ",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            250,
            200,
            {
                {"Типы, используемые в документе", -1, "Static", SS_LEFT, 6, 4, 170, 10},
                {"", idSelectUsedTypes, "ListBox", listStyle, 6, 16, 170, 70},
                {"", idSelectMoveDown, "Button", buttonStyle, 80, 88, 20, 16},
                {"", idSelectMoveUp, "Button", buttonStyle, 80, 88, 20, 16},
                {"Выбранные типы", -1, "Static", SS_LEFT, 6, 106, 170, 10},
                {"", idSelectChosenTypes, "ListBox", listStyle, 6, 118, 170, 70},
                {"Редактирование условия", idSelectEditCondition, "Button", buttonStyle, 182, 16, 62, 24},
                {"Очистка условия", idSelectClearCondition, "Button", buttonStyle, 182, 44, 62, 24},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 182, 130, 62, 14},
                {"Отмена", IDCANCEL, "Button", buttonStyle, 182, 150, 62, 14},
                {"С&правка", IDHELP, "Button", buttonStyle, 182, 170, 62, 14},
            }},
    });

// An arrow of 16 × 9 pixels in black on white, its point down or up.
TBitmap Arrow(bool down) {
  TBitmap picture(16, 9, 4, {MakeColor(255, 255, 255), MakeColor(0, 0, 0)});
  picture.Fill(0, 0, 16, 9, 0);
  // Each step draws a row two pixels narrower. Pointing down, i = 0 fills row 0 from 0 to 16 and i
  // = 7 fills row 7 from 7 to 9, so row 8 stays white; pointing up, the rows run from 8 back to 1
  // and row 0 stays white.
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t y = down ? i : 8 - i;
    picture.Fill(i, y, 16 - i, y + 1, 1);
  }
  return picture;
}

const ModuleImages images(ThisInstance(),
                          {{idArrowDownBitmap, Arrow(true)}, {idArrowUpBitmap, Arrow(false)}});

void ShowControl(TDialog& dialog, int32_t id, bool show) {
  ::ShowWindow(dialog.GetDlgItem(id), show ? SW_SHOW : SW_HIDE);
}

bool IsTable(const AtAttributeType& type) {
  return type.GetStructure() == structFixedTable || type.GetStructure() == structVariableTable;
}

TWindow* MainWindowIfNull(TWindow* parent) {
  if (parent) return parent;
  TApplication* app = GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

// The cell of column 1, row 0 when the column is of `kind`; null otherwise.
const void* ValueCell(const AtObjAttribute& value, unsigned char kind) {
  // The caller casts the untyped cell pointer to the type that goes with `kind`, so this check is
  // what keeps the cast valid. The mask drops the other bits of the column's kind before the
  // comparison.
  const Column* column = value.GetColumn(1);
  if (!column || (column->GetKind() & columnKindMask) != kind) return nullptr;
  return value.GetVal(1, 0);
}

// Whether the value satisfies the entry's conditions for a type of `structure`.
bool Satisfies(const AtObjAttribute& value, const AtTypeAndQuery& entry, StructureKind structure) {
  // No queries means no restriction: a value whose cell is missing still passes here, while in the
  // string and number cases below a missing cell fails.
  if (entry.queries.Count() == 0) return true;
  switch (structure) {
  case structString: {
    // String and number types use only their first query; a null query, a null cell or a column of
    // another kind counts as not satisfied.
    const auto* text = static_cast<const std::string*>(ValueCell(value, colString));
    return entry.queries[0] && text && MatchText(*text, *entry.queries[0]);
  }
  case structNumber: {
    const auto* number = static_cast<const double*>(ValueCell(value, colDouble));
    return entry.queries[0] && number && MatchNumber(*number, *entry.queries[0]);
  }
  default:
    return MatchTable(entry.queries, value);
  }
}

} // namespace

namespace detail {

AtTypeAndQuery* FindSelectionEntry(double number) {
  // Testing before decrementing keeps the unsigned index in range: three entries are visited as 2,
  // 1, 0, and an empty array not at all.
  for (unsigned i = SelectionQueries.Count(); i-- > 0;)
    if (SelectionQueries[i] && SelectionQueries[i]->typeNumber == number) return SelectionQueries[i];
  return nullptr;
}

AtTypeAndQuery* TouchSelectionEntry(double number) {
  AtTypeAndQuery* entry = FindSelectionEntry(number);
  // noDelete takes the entry out without destroying it, so the same object goes back in at the end
  // and pointers to it, such as the dialog's current entry, stay valid.
  if (entry)
    SelectionQueries.RemoveInd(static_cast<unsigned>(SelectionQueries.Find(entry)), noDelete);
  else
    entry = new AtTypeAndQuery(number);
  SelectionQueries.Add(entry);
  return entry;
}

} // namespace detail

// ---- ChoiceSelectAttrDlg ----

const TResponseTableEntry ChoiceSelectAttrDlg::table_[] = {
    EvNotify<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::EvUsedFocus>(idSelectUsedTypes, LBN_SETFOCUS),
    EvNotify<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::EvChosenFocus>(idSelectChosenTypes, LBN_SETFOCUS),
    EvNotify<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::UsedStateRule>(idSelectUsedTypes, LBN_SELCHANGE),
    EvNotify<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::ChosenStateRule>(idSelectChosenTypes, LBN_SELCHANGE),
    EvNotify<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::CmMoveToChosen>(idSelectUsedTypes, LBN_DBLCLK),
    EvNotify<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::CmEditCondition>(idSelectChosenTypes, LBN_DBLCLK),
    EvCommand<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::CmMoveToChosen>(idSelectMoveDown),
    EvCommand<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::CmRemoveFromChosen>(idSelectMoveUp),
    EvCommand<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::CmEditCondition>(idSelectEditCondition),
    EvCommand<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::CmClearCondition>(idSelectClearCondition),
    EvMessage<ChoiceSelectAttrDlg, &ChoiceSelectAttrDlg::EvStart>(wmSelectStart),
    {},
};

ChoiceSelectAttrDlg::ChoiceSelectAttrDlg(TWindow* parent, List<AtObjAttribute>& values,
                                         PArray<AtAttributeType>& usedTypes,
                                         PArray<AtAttributeType>& chosenTypes, int32_t& chosenListFlag,
                                         int32_t& selectedIndex, PArray<AtObjAttribute>& selected,
                                         AtTypeAndQuery*& currentEntry)
    : SiDialog(parent, idChoiceSelectAttrDlg, GetAtrModule()), values_(values), usedTypes_(usedTypes),
      chosenTypes_(chosenTypes), chosenListFlag_(chosenListFlag), selectedIndex_(selectedIndex),
      selected_(selected), currentEntry_(currentEntry) {
  usedList_ = new TListBox(this, idSelectUsedTypes);
  chosenList_ = new TListBox(this, idSelectChosenTypes);
  moveDown_ = new ItGlyphButton(this, idSelectMoveDown, idArrowDownBitmap, ThisInstance());
  moveUp_ = new ItGlyphButton(this, idSelectMoveUp, idArrowUpBitmap, ThisInstance());
}

ChoiceSelectAttrDlg::~ChoiceSelectAttrDlg() = default;

void ChoiceSelectAttrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  // A null type still gets an empty line, so that line n of the list remains type n of the array.
  for (const AtAttributeType* type : usedTypes_)
    usedList_->AddString(Cp1251ToUtf8(type ? type->GetName() : ""));
  for (const AtAttributeType* type : chosenTypes_)
    chosenList_->AddString(Cp1251ToUtf8(type ? type->GetName() : ""));
  // The table conditions were cancelled on a type that had none: it is not chosen after all.
  if (currentEntry_ && chosenListFlag_ == 1 && currentEntry_->queries.Count() == 0) {
    // The index was stored by CmEditCondition in the previous run. The line and the type are
    // removed together to keep list and array in step.
    if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int32_t>(chosenTypes_.Count())) {
      chosenList_->DeleteString(selectedIndex_);
      chosenTypes_.RemoveInd(static_cast<unsigned>(selectedIndex_), doDelete);
    }
    // The old index would now name the following type or none, so the start falls back to the
    // first used type.
    chosenListFlag_ = 0;
    selectedIndex_ = 0;
  }
  if (usedTypes_.Count() == 0) {
    EnableDlgItem(idSelectEditCondition, false);
    EnableDlgItem(idSelectClearCondition, false);
  }
  startInChosen_ = chosenListFlag_ == 1;
  PostMessage(wmSelectStart);
}

bool ChoiceSelectAttrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || SiDialog::Find(info);
}

void ChoiceSelectAttrDlg::CmOk() {
  // IDOK with a null entry tells the calling loop that the selection is complete; with the entry
  // left set, the loop would carry on instead of ending.
  currentEntry_ = nullptr;
  selected_.Flush(defDelete);
  LIterator<AtObjAttribute> it(values_);
  for (int32_t n = values_.Count(); n > 0; --n) {
    AtObjAttribute* value = it.Next();
    if (!value) continue;
    // With types 5 and 9 chosen and a condition on 5 alone, every value of type 9 is taken and
    // those of type 5 only when they match. The break below keeps a value from being added twice.
    for (const AtAttributeType* type : chosenTypes_) {
      if (!type || type->GetNumber() != value->GetTypeNumber()) continue;
      const AtTypeAndQuery* entry = detail::FindSelectionEntry(type->GetNumber());
      if (!entry || Satisfies(*value, *entry, type->GetStructure())) {
        selected_.Add(value);
        break;
      }
    }
  }
  EndDialog(IDOK);
}

void ChoiceSelectAttrDlg::CmMoveToChosen() {
  for (const int32_t index : usedList_->GetSelIndexes()) {
    if (index < 0 || index >= static_cast<int32_t>(usedTypes_.Count()) || !usedTypes_[index]) continue;
    const AtAttributeType& used = *usedTypes_[static_cast<size_t>(index)];
    // Duplicates are recognised by type number, since the chosen array holds copies and pointers
    // would never match.
    bool chosen = false;
    for (const AtAttributeType* type : chosenTypes_)
      chosen = chosen || (type && type->GetNumber() == used.GetNumber());
    if (chosen) continue;
    // A copy is needed because both arrays own their types: removing a chosen type deletes it,
    // which must not touch the used one.
    chosenTypes_.Add(new AtAttributeType(used));
    chosenList_->AddString(Cp1251ToUtf8(used.GetName()));
    // This creates the entry if there is none. One left from earlier keeps its queries, so the
    // type arrives with its previous condition.
    detail::TouchSelectionEntry(used.GetNumber());
  }
}

void ChoiceSelectAttrDlg::CmRemoveFromChosen() {
  const std::vector<int32_t> selected = chosenList_->GetSelIndexes();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it < 0 || *it >= static_cast<int32_t>(chosenTypes_.Count())) continue;
    // Only the type goes; its entry stays in SelectionQueries, so choosing the type again brings
    // its condition back.
    chosenTypes_.RemoveInd(static_cast<unsigned>(*it), doDelete);
    chosenList_->DeleteString(*it);
  }
  usedList_->SetFocus();
  EvUsedFocus();
  for (int32_t i = 0; i < usedList_->GetCount(); ++i) usedList_->SetSel(i, i == 0);
  // SetSel sends no LBN_SELCHANGE, so the buttons have to be updated by hand after the selection
  // is changed in code.
  UsedStateRule();
}

void ChoiceSelectAttrDlg::CmEditCondition() {
  const std::vector<int32_t> selected = FlaggedList()->GetSelIndexes();
  PArray<AtAttributeType>& types = FlaggedTypes();
  // A double-click gets here without passing the Edit button's enabled state, so the selection may
  // be empty or hold several lines; the first one is used.
  if (selected.empty() || selected.front() < 0 || selected.front() >= static_cast<int32_t>(types.Count()))
    return;
  selectedIndex_ = selected.front();
  AtAttributeType* type = types[static_cast<size_t>(selectedIndex_)];
  if (!type) return;
  AtTypeAndQuery* entry = detail::TouchSelectionEntry(type->GetNumber());
  currentEntry_ = entry;
  const StructureKind structure = type->GetStructure();
  if (structure == structFixedTable || structure == structVariableTable) {
    // CmOk is bypassed on purpose of the table route: `selected_` stays untouched, and the entry
    // and index stored above tell the calling loop which type to edit.
    EndDialog(IDOK);
    return;
  }
  if (entry->queries.Count() == 0 || !entry->queries[0])
    entry->queries.Add(new AtAttrQuery(structure == structString ? querySubstring : queryReal));
  AtAttrQuery& first = *entry->queries[0];
  // The dialog works on a copy, so cancelling leaves the stored query as it was.
  AtAttrQuery copy(first);
  int32_t result = IDCANCEL;
  if (structure == structString) {
    EditQueryStrDlg dialog(this, &copy, type->GetName());
    result = dialog.Execute();
  } else {
    EditQueryNumDlg dialog(this, &copy, type->GetName());
    result = dialog.Execute();
  }
  if (result == IDOK) first = copy;
}

void ChoiceSelectAttrDlg::CmClearCondition() {
  PArray<AtAttributeType>& types = FlaggedTypes();
  for (const int32_t index : FlaggedList()->GetSelIndexes()) {
    if (index < 0 || index >= static_cast<int32_t>(types.Count()) || !types[index]) continue;
    // The entry belongs to the type number and not to a list, so clearing a used type also clears
    // the condition of the same type among the chosen ones.
    AtTypeAndQuery* entry = detail::TouchSelectionEntry(types[static_cast<size_t>(index)]->GetNumber());
    currentEntry_ = entry;
    entry->queries.Flush(defDelete);
  }
}

void ChoiceSelectAttrDlg::EvUsedFocus() {
  // Only one list keeps a selection at a time, so the flag, the arrow shown and the state of the
  // condition buttons all refer to the same list.
  for (int32_t i = 0; i < chosenList_->GetCount(); ++i) chosenList_->SetSel(i, false);
  chosenListFlag_ = 0;
  ShowControl(*this, idSelectMoveUp, false);
  UsedStateRule();
}

void ChoiceSelectAttrDlg::EvChosenFocus() {
  for (int32_t i = 0; i < usedList_->GetCount(); ++i) usedList_->SetSel(i, false);
  chosenListFlag_ = 1;
  ShowControl(*this, idSelectMoveDown, false);
  ChosenStateRule();
}

void ChoiceSelectAttrDlg::UsedStateRule() {
  // Editing needs exactly one type, because it opens one dialog for it; moving and clearing work
  // on any number of selected types.
  const int32_t count = usedList_->GetSelCount();
  ShowControl(*this, idSelectMoveDown, count > 0);
  EnableDlgItem(idSelectEditCondition, count == 1);
  EnableDlgItem(idSelectClearCondition, count > 0);
}

void ChoiceSelectAttrDlg::ChosenStateRule() {
  const int32_t count = chosenList_->GetSelCount();
  ShowControl(*this, idSelectMoveUp, count > 0);
  EnableDlgItem(idSelectEditCondition, count == 1);
  EnableDlgItem(idSelectClearCondition, count > 0);
}

LRESULT ChoiceSelectAttrDlg::EvStart(WPARAM, LPARAM) {
  if (startInChosen_) {
    chosenList_->SetFocus();
    // Called directly so that the flag is 1 again, whatever the first focus did to it, before the
    // selection is restored.
    EvChosenFocus();
    if (chosenTypes_.Count() != 0) {
      chosenList_->SetSel(selectedIndex_, true);
      ChosenStateRule();
    }
  } else {
    usedList_->SetFocus();
    EvUsedFocus();
    if (usedTypes_.Count() != 0) {
      usedList_->SetSel(selectedIndex_, true);
      UsedStateRule();
    }
  }
  return 0;
}

TListBox* ChoiceSelectAttrDlg::FlaggedList() const { return chosenListFlag_ == 1 ? chosenList_ : usedList_; }

// This must pick by the same test as FlaggedList, since indexes read from that list are used in
// this array.
PArray<AtAttributeType>& ChoiceSelectAttrDlg::FlaggedTypes() const {
  return chosenListFlag_ == 1 ? chosenTypes_ : usedTypes_;
}

// ---- the entry point ----

void ChoiceAtributeValueForSelectObj(List<AtObjAttribute>& values, PArray<AtAttributeType>& documentTypes,
                                     PArray<AtObjAttribute>& selected, TWindow* parent) {
  TWindow* owner = MainWindowIfNull(parent);
  PArray<AtAttributeType> usedTypes;
  PArray<AtAttributeType> chosenTypes;

  // The global library is in place only while the types are collected; its contents go back to
  // `documentTypes` and it is cleared before the first dialog opens.
  CurrentTypeLibrary = new LibTypeAttr(documentTypes);
  // Each type number is taken once, in order of first appearance: values of types 5, 9, 5 give two
  // used types.
  std::set<double> seen;
  LIterator<AtObjAttribute> it(values);
  for (int32_t n = values.Count(); n > 0; --n) {
    AtObjAttribute* value = it.Next();
    // A number that is not finite equals nothing, so none of its values could be selected.
    if (!value || !std::isfinite(value->GetTypeNumber()) || !seen.insert(value->GetTypeNumber()).second)
      continue;
    auto* type = new AtAttributeType();
    if (value->SetTypeFromLib(*type))
      usedTypes.Add(type);
    else
      delete type;
  }
  CurrentTypeLibrary->PutFromCatalogToArray(documentTypes);
  CurrentTypeLibrary = nullptr;

  // These live outside the loop because each run of the dialog reads what the previous one left:
  // the list, the line and the entry being edited.
  int32_t chosenListFlag = 0;
  int32_t selectedIndex = 0;
  AtTypeAndQuery* currentEntry = nullptr;
  for (;;) {
    int32_t result = IDCANCEL;
    {
      // The inner block destroys the dialog before a table editor opens; only the state held by
      // reference survives it.
      ChoiceSelectAttrDlg dialog(owner, values, usedTypes, chosenTypes, chosenListFlag, selectedIndex,
                                 selected, currentEntry);
      result = dialog.Execute();
    }
    // Cancel ends the loop, and so does a completed OK, which has cleared the entry. IDOK with an
    // entry set means a table type waits to be edited.
    if (result != IDOK || !currentEntry) break;
    PArray<AtAttributeType>& types = chosenListFlag == 1 ? chosenTypes : usedTypes;
    if (selectedIndex < 0 || selectedIndex >= static_cast<int32_t>(types.Count())) continue;
    AtAttributeType* type = types[static_cast<size_t>(selectedIndex)];
    if (!type || !IsTable(*type)) continue;
    detail::EnsureVbxSupport();
    AtTypeAndQuery copy(*currentEntry);
    bool changed = false;
    QueryValAttrDlg dialog(owner, idViewTypeAtrDlg, *type, &copy, &changed);
    // On cancel the entry keeps its old queries. Either way the loop shows the selection dialog
    // again, whose set-up drops a chosen type that still has none.
    if (dialog.Execute() == IDOK) *currentEntry = copy;
  }
}

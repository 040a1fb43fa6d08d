/*
 * Edits the selection conditions of attribute types: two dialogs for a single query and two grid
 * dialogs that show one query per row. The grid dialogs put a button in the condition cell; its
 * command passes the row's query to detail::EditQueryOfKind, which picks the number or substring
 * dialog by kind. That dialog changes a copy, and the caller's query is overwritten on IDOK alone.
 * Record rows lead from QueryValAttrDlg to QueryValRecAtrDlg, which works on the record query's
 * own array of field queries. Queries and headers are matched by index throughout, with grid row r
 * standing for element r.
 */
#include "vrtattr/dialogs/query_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/low_range_validator.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/combo_box.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"
#include "vrtattr/query/attr_query.h"
#include "vrtattr/query/default_query.h"
#include "vrtattr/query/query_text.h"
#include "vrtattr/query/type_and_query.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t editStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Without LBS_SORT, AddString appends, so an item's index is also its index in the query's array.
// Both CmRemove methods depend on that. Extended selection lets several items be removed at once.
constexpr uint32_t listStyle = WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY;
// The edits are created with this limit plus one, leaving room for the terminator, and read back
// with the limit itself.
constexpr int32_t valueChars = 15;
constexpr int32_t substringChars = 255;
// The range used for integers is symmetric, so -2147483648 is refused although 32 bits could hold
// it.
constexpr int32_t wholeBound = 2147483647;
constexpr double realBound = 1e300;

const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{
            static_cast<uint32_t>(idEditQueryNumDlg),
            "Условия селектирования по значению числа",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            250,
            170,
            {
                {"", idQueryTitle, "Static", SS_LEFT, 6, 4, 238, 10},
                {"Условия выбора", -1, "Static", SS_LEFT, 6, 16, 120, 10},
                {"", idQueryList, "ListBox", listStyle, 6, 28, 150, 90},
                {"Значение", -1, "Static", SS_LEFT, 162, 16, 80, 10},
                {"", idQueryValue, "Edit", editStyle, 162, 28, 82, 12},
                {"Добавить в список", idQueryAdd, "Button", buttonStyle, 162, 44, 82, 14},
                {"Удалить из списка", idQueryRemove, "Button", buttonStyle, 162, 62, 82, 14},
                // Below the buttons: the dropped list covers nothing.
                {"Отношение", -1, "Static", SS_LEFT, 162, 80, 80, 10},
                {"", idQueryRelation, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 162, 92, 82,
                 50},
                {" и   ", idQueryAnd, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 6, 124, 40, 12},
                {" или", idQueryOr, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 50, 124, 40, 12},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 148, 60, 14},
                {"Отмена", IDCANCEL, "Button", buttonStyle, 72, 148, 60, 14},
                {"С&правка", IDHELP, "Button", buttonStyle, 138, 148, 60, 14},
            }},
        DialogTemplate{
            static_cast<uint32_t>(idEditQueryStrDlg),
            "Условия селектирования по содержимому строки",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            250,
            170,
            {
                {"", idQueryTitle, "Static", SS_LEFT, 6, 4, 238, 10},
                {"Текст подстроки для выбора", -1, "Static", SS_LEFT, 6, 16, 150, 10},
                {"", idQuerySubstring, "Edit", editStyle, 6, 28, 150, 12},
                {"Список подстрок для выбора", -1, "Static", SS_LEFT, 6, 44, 150, 10},
                {"", idQueryList, "ListBox", listStyle, 6, 56, 150, 64},
                {"Учитывать регистр символов", idQueryCase, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 162, 28,
                 82, 20},
                {"Добавить в список", idQueryAdd, "Button", buttonStyle, 162, 56, 82, 14},
                {"Удалить из списка", idQueryRemove, "Button", buttonStyle, 162, 74, 82, 14},
                {" и   ", idQueryAnd, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 6, 124, 40, 12},
                {" или", idQueryOr, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, 50, 124, 40, 12},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 148, 60, 14},
                {"Отмена", IDCANCEL, "Button", buttonStyle, 72, 148, 60, 14},
                {"С&правка", IDHELP, "Button", buttonStyle, 138, 148, 60, 14},
            }},
    });

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The value as "%ld" writes a number truncated toward zero; one beyond 64 bits (or not a number)
// as "%g", since no whole number stands for it.
std::string WholeText(double value) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also takes
  // this way. The bound lies just below 2^63 (about 9.223e18), which keeps the cast below defined.
  // For example, -3.7 becomes "-3", while 1e19 becomes "1e+19".
  if (!(std::fabs(value) < 9.2e18)) return Format("%g", value);
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

// Both buttons are set explicitly, because a BM_SETCHECK sent by the program does not clear the
// other radio button as a click does.
void CheckJoiner(TDialog& dialog, const AtAttrQuery& query) {
  dialog.SendDlgItemMessage(idQueryAnd, BM_SETCHECK, query.isAnd ? BST_CHECKED : BST_UNCHECKED);
  dialog.SendDlgItemMessage(idQueryOr, BM_SETCHECK, query.isAnd ? BST_UNCHECKED : BST_CHECKED);
}

// Selects the first item (and enables removal) or disables removal of an empty list.
void SelectFirst(SiDialog& dialog, TListBox& list) {
  // The list allows multiple selection, so selecting one item does not clear the others; each has
  // to be switched off.
  for (int32_t i = 0; i < list.GetCount(); ++i) list.SetSel(i, false);
  if (list.GetCount() > 0) list.SetSel(0, true);
  dialog.EnableDlgItem(idQueryRemove, list.GetCount() > 0);
}

// Used after an addition, so that a following removal takes the new item and not what was selected
// before it.
void SelectOnly(TListBox& list, int32_t index) {
  for (int32_t i = 0; i < list.GetCount(); ++i) list.SetSel(i, i == index);
}

} // namespace

namespace detail {

bool EditQueryOfKind(TWindow* parent, AtAttrQuery& query, const std::string& title) {
  // The dialogs write into the query they are given while they are open. Working on a copy is what
  // makes Cancel undo additions, removals and the and/or choice together.
  AtAttrQuery copy(query);
  int32_t result = IDCANCEL;
  if (query.kind == queryInteger || query.kind == queryReal) {
    EditQueryNumDlg dialog(parent, &copy, title);
    result = dialog.Execute();
  } else if (query.kind == querySubstring) {
    EditQueryStrDlg dialog(parent, &copy, title);
    result = dialog.Execute();
  } else {
    // Kinds without an editor open nothing and report no change, which leaves the query as it was.
    return false;
  }
  if (result != IDOK) return false;
  query = copy;
  return true;
}

} // namespace detail

// ---- EditQueryNumDlg ----

const TResponseTableEntry EditQueryNumDlg::table_[] = {
    EvCommand<EditQueryNumDlg, &EditQueryNumDlg::CmAdd>(idQueryAdd),
    EvCommand<EditQueryNumDlg, &EditQueryNumDlg::CmRemove>(idQueryRemove),
    EvCommand<EditQueryNumDlg, &EditQueryNumDlg::CmAnd>(idQueryAnd),
    EvCommand<EditQueryNumDlg, &EditQueryNumDlg::CmOr>(idQueryOr),
    {},
};

EditQueryNumDlg::EditQueryNumDlg(TWindow* parent, AtAttrQuery* query, const std::string& title)
    : SiDialog(parent, idEditQueryNumDlg, GetAtrModule()), query_(query), title_(title) {
  list_ = new TListBox(this, idQueryList);
  relation_ = new TComboBox(this, idQueryRelation);
  value_ = new TEdit(this, idQueryValue, valueChars + 1);
}

EditQueryNumDlg::~EditQueryNumDlg() = default;

void EditQueryNumDlg::SetupWindow() {
  SiDialog::SetupWindow();
  // The combo index serves directly as the relation code in CmAdd and ShowCondition. The texts
  // must therefore be added in enum order, starting from a relation numbered zero, and the combo
  // must stay unsorted.
  for (int32_t r = relEqual; r <= relLessOrEqual; ++r)
    relation_->AddString(Cp1251ToUtf8(GetAtrModule()->LoadString(RelationTextId(r))));
  relation_->SetSelIndex(0);
  SetDlgItemTextCp(idQueryTitle, title_);
  // Without a query the dialog still opens with its title and relations, but the list stays empty
  // and the command handlers do nothing.
  if (!query_) return;
  for (const AtStCondition* condition : query_->conditions)
    if (condition) list_->AddString(Cp1251ToUtf8(ConditionText(*condition)));
  // The validator stands from the start, so that no text atof would misread becomes a condition.
  if (query_->kind == queryInteger)
    value_->SetValidator(new ItLowRangeValidator(-wholeBound, wholeBound));
  else
    value_->SetValidator(new ItLowRangeValidator(-realBound, realBound));
  // The first condition is offered for editing, in step with SelectFirst below, which marks the
  // first list item.
  if (query_->conditions.Count() != 0 && query_->conditions[0]) {
    const AtStCondition& first = *query_->conditions[0];
    SetDlgItemTextCp(idQueryValue,
                     query_->kind == queryInteger ? WholeText(first.value) : Format("%g", first.value));
    // A relation outside the known range leaves the combo on the entry selected above.
    if (first.relation >= relEqual && first.relation <= relLessOrEqual)
      relation_->SetSelIndex(first.relation);
  }
  SelectFirst(*this, *list_);
  CheckJoiner(*this, *query_);
}

bool EditQueryNumDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

// Takes the list as it stands: a value typed but not added is dropped, unlike in the substring
// dialog.
void EditQueryNumDlg::CmOk() { EndDialog(IDOK); }

void EditQueryNumDlg::CmAdd() {
  if (!query_) return;
  const std::string text = GetDlgItemTextCp(idQueryValue, valueChars);
  if (text.empty()) return;
  // Checked before the conversion, since atof reports no errors and would turn unreadable text
  // into 0. The argument true asks the check to report the problem, and the focus then goes back
  // for correction.
  if (!value_->IsValid(true)) {
    value_->SetFocus();
    return;
  }
  // With no selection the index is negative, and the condition falls back to equality.
  const int32_t relation = relation_->GetSelIndex() >= 0 ? relation_->GetSelIndex() : relEqual;
  const AtStCondition condition(std::atof(text.c_str()), relation);
  // The condition goes into the query and the list in the same call, which keeps their indexes
  // equal.
  query_->AddCondition(condition);
  const int32_t index = list_->AddString(Cp1251ToUtf8(ConditionText(condition)));
  SelectOnly(*list_, index);
  EnableDlgItem(idQueryRemove, true);
  value_->SetFocus();
}

void EditQueryNumDlg::CmRemove() {
  if (!query_) return;
  const std::vector<int32_t> selected = list_->GetSelIndexes();
  // Goes from the highest index down, so that a removal does not shift those still to come. With
  // items 1 and 3 selected, 3 goes first and 1 still names the right element; the other way round,
  // index 3 would hit the former item 4.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it < 0 || *it >= static_cast<int32_t>(query_->conditions.Count())) continue;
    query_->conditions.RemoveInd(static_cast<unsigned>(*it), defDelete);
    list_->DeleteString(*it);
  }
  if (list_->GetCount() > 0) list_->SetSel(0, true);
  const int32_t count = list_->GetSelCount();
  // Loads the condition now selected into the edit and combo, so the fields match the marked item.
  if (count == 1) ShowCondition(list_->GetSelIndexes().front());
  EnableDlgItem(idQueryRemove, count > 0);
  value_->SetFocus();
}

void EditQueryNumDlg::CmAnd() {
  if (query_) query_->isAnd = 1;
}

void EditQueryNumDlg::CmOr() {
  if (query_) query_->isAnd = 0;
}

void EditQueryNumDlg::ShowCondition(int32_t index) {
  // Relies on the caller having checked query_. A bad index or a null element leaves the fields as
  // they are.
  if (index < 0 || index >= static_cast<int32_t>(query_->conditions.Count()) || !query_->conditions[index])
    return;
  const AtStCondition& condition = *query_->conditions[static_cast<size_t>(index)];
  if (condition.relation >= relEqual && condition.relation <= relLessOrEqual)
    relation_->SetSelIndex(condition.relation);
  SetDlgItemTextCp(idQueryValue, Format("%g", condition.value));
}

// ---- EditQueryStrDlg ----

const TResponseTableEntry EditQueryStrDlg::table_[] = {
    EvCommand<EditQueryStrDlg, &EditQueryStrDlg::CmAdd>(idQueryAdd),
    EvCommand<EditQueryStrDlg, &EditQueryStrDlg::CmRemove>(idQueryRemove),
    EvCommand<EditQueryStrDlg, &EditQueryStrDlg::CmAnd>(idQueryAnd),
    EvCommand<EditQueryStrDlg, &EditQueryStrDlg::CmOr>(idQueryOr),
    EvCommand<EditQueryStrDlg, &EditQueryStrDlg::CmCase>(idQueryCase),
    {},
};

EditQueryStrDlg::EditQueryStrDlg(TWindow* parent, AtAttrQuery* query, const std::string& title)
    : SiDialog(parent, idEditQueryStrDlg, GetAtrModule()), query_(query), title_(title) {
  list_ = new TListBox(this, idQueryList);
  new TEdit(this, idQuerySubstring, substringChars + 1);
}

EditQueryStrDlg::~EditQueryStrDlg() = default;

void EditQueryStrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  SetDlgItemTextCp(idQueryTitle, title_);
  if (!query_) return;
  // Substrings are stored in CP1251 and converted to UTF-8 for the list box, whereas the Cp
  // helpers for dialog items take the stored text directly.
  for (const std::string* text : query_->substrings)
    if (text) list_->AddString(Cp1251ToUtf8(*text));
  if (query_->substrings.Count() != 0 && query_->substrings[0])
    SetDlgItemTextCp(idQuerySubstring, *query_->substrings[0]);
  SelectFirst(*this, *list_);
  CheckJoiner(*this, *query_);
  SendDlgItemMessage(idQueryCase, BM_SETCHECK, query_->caseSensitive ? BST_CHECKED : BST_UNCHECKED);
}

bool EditQueryStrDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void EditQueryStrDlg::CmOk() {
  // A substring typed but not added still counts when the user presses OK. Pressing OK at once
  // after opening changes nothing, because the edit then holds the first substring and Add skips
  // duplicates.
  Add();
  EndDialog(IDOK);
}

void EditQueryStrDlg::CmAdd() {
  Add();
  if (HWND edit = GetDlgItem(idQuerySubstring)) ::SetFocus(edit);
}

void EditQueryStrDlg::CmRemove() {
  if (!query_) return;
  const std::vector<int32_t> selected = list_->GetSelIndexes();
  // Runs backwards for the same reason as in the number dialog: the remaining indexes must stay
  // valid in both the array and the list.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it < 0 || *it >= static_cast<int32_t>(query_->substrings.Count())) continue;
    query_->substrings.RemoveInd(static_cast<unsigned>(*it), defDelete);
    list_->DeleteString(*it);
  }
  if (list_->GetCount() > 0) list_->SetSel(0, true);
  EnableDlgItem(idQueryRemove, list_->GetSelCount() > 0);
  if (HWND edit = GetDlgItem(idQuerySubstring)) ::SetFocus(edit);
}

void EditQueryStrDlg::CmAnd() {
  if (query_) query_->isAnd = 1;
}

void EditQueryStrDlg::CmOr() {
  if (query_) query_->isAnd = 0;
}

void EditQueryStrDlg::CmCase() {
  // The automatic check box has already toggled when its click arrives, so the state read here is
  // the new one.
  if (query_) query_->caseSensitive = SendDlgItemMessage(idQueryCase, BM_GETCHECK) == BST_CHECKED ? 1 : 0;
}

void EditQueryStrDlg::Add() {
  if (!query_) return;
  const std::string text = GetDlgItemTextCp(idQuerySubstring, substringChars);
  if (text.empty()) return;
  // The comparison is exact whatever the case option says, so "abc" and "ABC" are held as two
  // substrings. An empty text is not added either.
  for (const std::string* held : query_->substrings)
    if (held && *held == text) return;
  query_->AddSubstring(text);
  SelectOnly(*list_, list_->AddString(Cp1251ToUtf8(text)));
  EnableDlgItem(idQueryRemove, true);
}

// ---- QueryValAttrDlg ----

const TResponseTableEntry QueryValAttrDlg::table_[] = {
    EvCommand<QueryValAttrDlg, &QueryValAttrDlg::CmShowCondition>(idQueryShowCondition),
    {},
};

QueryValAttrDlg::QueryValAttrDlg(TWindow* parent, uint32_t resource, AtAttributeType& type,
                                 AtTypeAndQuery* queries, bool* changed)
    : ViewTypeAtrDlg(parent, resource, type, true, changed), type_(type), queries_(queries) {}

QueryValAttrDlg::~QueryValAttrDlg() = default;

void QueryValAttrDlg::SetupWindow() {
  ViewTypeAtrDlg::SetupWindow();
  if (!queries_) return;
  const PArray<StHeader>& headers = type_.GetHeaders();
  // A differing count means the queries do not belong to these headers, so they are all replaced
  // by defaults. With 3 headers and 2 queries, both old queries are deleted and 3 made. Equal
  // counts keep the user's conditions. A null header still gets a placeholder, so the indexes stay
  // aligned.
  if (queries_->queries.Count() != headers.Count()) {
    queries_->queries.Flush(defDelete);
    for (const StHeader* header : headers)
      queries_->queries.Add(header ? MakeDefaultQuery(*header) : new AtAttrQuery(queryInteger));
  }
  AtTypeVbxGrid* grid = GetGrid();
  grid->SetCellTextCp(0, 4, GetAtrModule()->LoadString(idsConditionColumn));
  // Row 0 carries the captions, so query 0 is not displayed. The second bound covers a grid with
  // more rows than there are queries.
  for (int32_t row = 1; row < grid->GetRows() && row < static_cast<int32_t>(queries_->queries.Count());
       ++row) {
    const AtAttrQuery* query = queries_->queries[static_cast<size_t>(row)];
    grid->SetCellTextCp(row, 4, query ? QueryText(*query) : std::string());
  }
  EnableDlgItem(IDOK, true);
}

bool QueryValAttrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || ViewTypeAtrDlg::Find(info);
}

void QueryValAttrDlg::EndCellEdit(bool keepMove) {
  ViewTypeAtrDlg::EndCellEdit(keepMove);
  // Cleared after the base has closed the cell, because the button made by OpenReadOnlyValueCell
  // belongs to that one edit.
  conditionButton_ = false;
}

void QueryValAttrDlg::CmShowCondition() {
  const int32_t row = EditRow();
  StHeader* header = HeaderAt(row);
  // A header may exist for a row that has no query, so both are checked before anything opens.
  if (!queries_ || !header || row >= static_cast<int32_t>(queries_->queries.Count())) return;
  AtAttrQuery* query = queries_->queries[static_cast<size_t>(row)];
  if (!query) return;
  detail::EditQueryOfKind(this, *query, header->GetName());
  // Written whether or not the editor ended with OK; after a cancel the query is unchanged and the
  // text comes out the same.
  GetGrid()->SetCellTextCp(row, 4, QueryText(*query));
  FocusEditor();
}

bool QueryValAttrDlg::OpenReadOnlyValueCell(int32_t row, const TRect& cell) {
  const StHeader* header = HeaderAt(row);
  // A record's conditions are its fields', reached through "Показать запись".
  if (!header || header->IsRecord()) return false;
  conditionButton_ = true;
  // The command id given here is the one table_ maps to CmShowCondition, so the two must agree.
  MakeCellButton(idQueryShowCondition, idsShowCondition, cell);
  return true;
}

void QueryValAttrDlg::ShowRecordStructure(int32_t row) {
  StHeader* header = HeaderAt(row);
  if (!header || !header->IsRecord()) return;
  // Stays null when the row has no query. The record dialog still opens then and shows empty
  // condition cells.
  PArray<AtAttrQuery>* fieldQueries = nullptr;
  if (queries_ && row < static_cast<int32_t>(queries_->queries.Count()) && queries_->queries[row])
    fieldQueries = queries_->queries[static_cast<size_t>(row)]->fieldQueries;
  // Element i - 1 holds the width of column i. The nested dialog gets pointers to these locals,
  // which therefore have to outlive it.
  int32_t sizes[4] = {type_.GetColumnWidth(1), type_.GetColumnWidth(2), type_.GetColumnWidth(3),
                      type_.GetColumnWidth(4)};
  bool structureChanged = false;
  QueryValRecAtrDlg dialog(this, idViewTRecAtrDlg, GetAtrModule(), *header, fieldQueries, type_.GetName(),
                           &structureChanged, ChangedByte(), &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
  // IDOK decides here about the column widths alone. Field conditions are changed directly in the
  // record's array as each condition dialog is accepted.
  if (dialog.Execute() == IDOK)
    for (int32_t i = 1; i <= 4; ++i) type_.SetColumnWidth(i, sizes[i - 1]);
}

// ---- QueryValRecAtrDlg ----

const TResponseTableEntry QueryValRecAtrDlg::table_[] = {
    EvCommand<QueryValRecAtrDlg, &QueryValRecAtrDlg::CmShowCondition>(idQueryShowFieldCondition),
    {},
};

QueryValRecAtrDlg::QueryValRecAtrDlg(TWindow* parent, uint32_t resource, TModule* module, StHeader& record,
                                     PArray<AtAttrQuery>* fieldQueries, std::string typeName,
                                     bool* structureChanged, bool* changed, int32_t* size1, int32_t* size2,
                                     int32_t* size3, int32_t* size4)
    : ViewTRecAtrDlg(parent, resource, module, record, std::move(typeName), structureChanged, changed, true,
                     size1, size2, size3, size4),
      fieldQueries_(fieldQueries) {}

QueryValRecAtrDlg::~QueryValRecAtrDlg() = default;

void QueryValRecAtrDlg::SetupWindow() {
  ViewTRecAtrDlg::SetupWindow();
  AtTypeVbxGrid* grid = GetGrid();
  grid->SetCellTextCp(0, 4, GetAtrModule()->LoadString(idsConditionColumn));
  // Unlike the type dialog, this one does not build missing queries: a field without one gets an
  // empty cell.
  for (int32_t row = 1; row < grid->GetRows(); ++row) {
    const AtAttrQuery* query = FieldQuery(row);
    grid->SetCellTextCp(row, 4, query ? QueryText(*query) : std::string());
  }
  // The first cell opened (posted by the base's set-up) is the first field's condition.
  grid->SetCol(4);
}

bool QueryValRecAtrDlg::Find(TEventInfo& info) {
  return SearchEntries(table_, info) || ViewTRecAtrDlg::Find(info);
}

void QueryValRecAtrDlg::EndCellEdit(bool keepMove) {
  ViewTRecAtrDlg::EndCellEdit(keepMove);
  conditionButton_ = false;
}

void QueryValRecAtrDlg::CmShowCondition() {
  const int32_t row = EditRow();
  StHeader* header = HeaderAt(row);
  AtAttrQuery* query = FieldQuery(row);
  // The button is made for any row, so a field without a query is turned away here.
  if (!header || !query) return;
  detail::EditQueryOfKind(this, *query, header->GetName());
  GetGrid()->SetCellTextCp(row, 4, QueryText(*query));
  FocusEditor();
}

bool QueryValRecAtrDlg::OpenReadOnlyValueCell(int32_t, const TRect& cell) {
  conditionButton_ = true;
  MakeCellButton(idQueryShowFieldCondition, idsShowCondition, cell);
  return true;
}

AtAttrQuery* QueryValRecAtrDlg::FieldQuery(int32_t row) const {
  // Row 0 is the caption row and has no query. The lower bound also keeps a negative row from
  // becoming a huge size_t index below.
  if (!fieldQueries_ || row < 1 || row >= static_cast<int32_t>(fieldQueries_->Count())) return nullptr;
  return (*fieldQueries_)[static_cast<size_t>(row)];
}

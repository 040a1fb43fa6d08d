// The condition dialogs driven by scripts: comparisons and substrings added, removed and joined, the
// value box's validator, and the conditions per column of a table type and per field of a record.
#include "vrtattr/dialogs/query_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/combo_box.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/detail/structure_grid_dialog.h"
#include "vrtattr/dialogs/record_structure_dialog.h"
#include "vrtattr/dialogs/type_structure_dialogs.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/header.h"
#include "vrtattr/query/attr_query.h"
#include "vrtattr/query/default_query.h"
#include "vrtattr/query/query_text.h"
#include "vrtattr/query/type_and_query.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

// Drives the condition dialogs with queued user steps and compares what was on screen, and what
// the query objects hold afterwards, with what is expected. A test queues its steps on `script`
// first, because Execute blocks until the dialog closes; Inspect steps copy window state into
// locals while the windows still exist, and the expectations follow. The numeric and substring
// dialogs edit one AtAttrQuery, while the table and record dialogs edit a list of them and open
// those two as nested dialogs within the same script. Model text is CP1251 and window text is
// compared as UTF-8, so the helpers convert between them.
class QueryDialogTest : public ScriptedDialogTest {
protected:
  void SetUp() override {
    // The table and record dialogs host a VBX grid, so its support is in place before a script can
    // open one.
    detail::EnsureVbxSupport();
    ScriptedDialogTest::SetUp();
  }
};

// Gives an empty vector when the control is missing or is not a TListBox, so a wrong id ends as a
// failed comparison and not as a null dereference.
std::vector<std::string> ListTexts(TDialog& d, int32_t id) {
  std::vector<std::string> texts;
  auto* list = dynamic_cast<TListBox*>(d.ChildWithId(id));
  if (!list) return texts;
  for (int32_t i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetString(i));
  return texts;
}

// Row indexes count from 0. A missing list reads the same as a list with nothing selected.
std::vector<int32_t> ListSelection(TDialog& d, int32_t id) {
  auto* list = dynamic_cast<TListBox*>(d.ChildWithId(id));
  return list ? list->GetSelIndexes() : std::vector<int32_t>{};
}

// The index is tested before the text is fetched, because a combo with nothing selected gives a
// negative index; that case reads as an empty string.
std::string RelationShown(TDialog& d) {
  auto* combo = dynamic_cast<TComboBox*>(d.ChildWithId(idQueryRelation));
  return combo && combo->GetSelIndex() >= 0 ? combo->GetString(combo->GetSelIndex()) : std::string();
}

bool Checked(TDialog& d, int32_t id) { return d.SendDlgItemMessage(id, BM_GETCHECK) == BST_CHECKED; }

// `title` has to be CP1251, like the model's names. The dialog works on `query` through the
// pointer, so the caller reads the outcome from its own object after the return.
int32_t RunNum(AtAttrQuery& query, const std::string& title = "T") {
  EditQueryNumDlg dialog(nullptr, &query, title);
  return dialog.Execute();
}

int32_t RunStr(AtAttrQuery& query, const std::string& title = "T") {
  EditQueryStrDlg dialog(nullptr, &query, title);
  return dialog.Execute();
}

// ---- EditQueryNumDlg ----

TEST_F(QueryDialogTest, NumericDialogShowsTheFirstConditionByTheQueryKind) {
  // `shown` is the text expected in the value box for `value` under the query's `kind`.
  struct Case {
    uint32_t kind;
    double value;
    const char* shown;
  };
  // An integer query drops the fraction towards zero: 3.5 shows as 3, and -3.9 as -3, not as the
  // -4 that rounding or flooring would give. A real query keeps the fraction and turns to an
  // exponent for small values, so 1e-7 shows as 1e-07.
  for (const Case& c : {Case{queryReal, 3.5, "3.5"}, Case{queryInteger, 3.5, "3"},
                        Case{queryInteger, -3.9, "-3"}, Case{queryReal, 1e-7, "1e-07"}}) {
    AtAttrQuery query(c.kind);
    query.AddCondition(AtStCondition(c.value, relGreater));
    // The second condition differs in both relation and value, so the boxes prove that they were
    // filled from the first one.
    query.AddCondition(AtStCondition(1.0, relLess));
    query.isAnd = 0;
    std::string relation, value, title;
    std::vector<std::string> items;
    std::vector<int32_t> selection;
    // The flags start as the opposite of what is expected below, so an Inspect step that did not
    // run cannot pass unnoticed.
    bool removeEnabled = false, andChecked = true, orChecked = false;
    script
        .Inspect([&](TDialog& d) {
          relation = RelationShown(d);
          value = GetWindowText(d.GetDlgItem(idQueryValue));
          title = GetWindowText(d.GetDlgItem(idQueryTitle));
          items = ListTexts(d, idQueryList);
          selection = ListSelection(d, idQueryList);
          removeEnabled = IsWindowEnabled(d.GetDlgItem(idQueryRemove));
          andChecked = Checked(d, idQueryAnd);
          orChecked = Checked(d, idQueryOr);
        })
        .Click(IDCANCEL);
    // The title goes in as CP1251 and comes back from the window as UTF-8, hence the plain literal
    // in the comparison below.
    EXPECT_EQ(RunNum(query, Utf8ToCp1251("Длина")), IDCANCEL);
    EXPECT_EQ(relation, "Больше") << c.shown;
    EXPECT_EQ(value, c.shown);
    EXPECT_EQ(title, "Длина");
    // The list keeps the order of `conditions` and uses ConditionText for its lines; that text is
    // CP1251 and needs converting.
    EXPECT_EQ(items, (std::vector<std::string>{Cp1251ToUtf8(ConditionText(*query.conditions[0])),
                                               Cp1251ToUtf8(ConditionText(*query.conditions[1]))}));
    EXPECT_EQ(selection, std::vector<int32_t>{0});
    EXPECT_TRUE(removeEnabled);
    EXPECT_FALSE(andChecked);
    EXPECT_TRUE(orChecked);
  }
  ExpectNoRefusal();
}

TEST_F(QueryDialogTest, NumericDialogAddsConditionsWithTheChosenRelation) {
  AtAttrQuery query(queryReal);
  std::vector<std::string> items;
  std::vector<int32_t> selection;
  bool removeEnabledAtStart = true;
  // With no conditions yet there is nothing to remove, so the button starts disabled; the flag
  // starts true to make that visible.
  script.Inspect([&](TDialog& d) { removeEnabledAtStart = IsWindowEnabled(d.GetDlgItem(idQueryRemove)); })
      .ChooseItem(idQueryRelation, "Больше")
      .SetText(idQueryValue, "1")
      .Click(idQueryAdd)
      .ChooseItem(idQueryRelation, "Меньше или равно")
      .SetText(idQueryValue, "-2.5e3")
      .Click(idQueryAdd)
      .Click(idQueryOr)
      .Inspect([&](TDialog& d) {
        // Read after the second Add and before 7 is typed, so the list shows the added conditions
        // alone.
        items = ListTexts(d, idQueryList);
        selection = ListSelection(d, idQueryList);
      })
      .SetText(idQueryValue, "7")
      .Click(IDOK);
  EXPECT_EQ(RunNum(query), IDOK);
  ExpectNoRefusal();
  EXPECT_FALSE(removeEnabledAtStart);
  ASSERT_EQ(query.conditions.Count(), 2u); // the typed 7 is not taken
  EXPECT_EQ(query.conditions[0]->relation, relGreater);
  EXPECT_EQ(query.conditions[0]->value, 1.0);
  EXPECT_EQ(query.conditions[1]->relation, relLessOrEqual);
  // The exponent form is accepted as typed: -2.5e3 is stored as -2500 and listed in the plain
  // form.
  EXPECT_EQ(query.conditions[1]->value, -2500.0);
  EXPECT_EQ(query.isAnd, 0);
  EXPECT_EQ(items, (std::vector<std::string>{"Больше  1", "Меньше или равно  -2500"}));
  // The selection moves to the newest condition. After two additions that is row 1, and row 0 is
  // no longer selected.
  EXPECT_EQ(selection, std::vector<int32_t>{1});
}

TEST_F(QueryDialogTest, NumericDialogRefusesWhatItsValidatorRefusesEvenWithoutConditions) {
  struct Case {
    uint32_t kind;
    const char* typed;
  };
  // Each of these would read as a number by atof (0, 0, 1, 1e301...) without the validator.
  for (const Case& c : {Case{queryReal, "-"}, Case{queryReal, "e"}, Case{queryReal, "1e301"},
                        Case{queryInteger, "2147483648"}, Case{queryInteger, "-2147483648"},
                        Case{queryInteger, "-"}, Case{queryInteger, "+"}}) {
    AtAttrQuery query(c.kind);
    // Add raises a message box, which the Box step answers; the dialog stays open, and the OK
    // button then closes it with nothing added.
    script.SetText(idQueryValue, c.typed).Click(idQueryAdd).Box(IDOK).Click(IDOK);
    EXPECT_EQ(RunNum(query), IDOK) << c.typed;
    EXPECT_EQ(query.conditions.Count(), 0u) << c.typed;
    // Checked inside the loop because the cases share one script: a leftover step would run in the
    // next case's dialog, and the message here names the text that caused it.
    EXPECT_EQ(script.PendingSteps(), 0u) << c.typed << script.Record().Describe();
  }
  // The bounds themselves are taken.
  AtAttrQuery whole(queryInteger);
  // The range for whole numbers is symmetric. -2147483648 is refused above although a 32-bit
  // integer can hold it, so the lowest value taken is -2147483647.
  script.SetText(idQueryValue, "-2147483647")
      .Click(idQueryAdd)
      .SetText(idQueryValue, "2147483647")
      .Click(idQueryAdd)
      .Click(IDOK);
  EXPECT_EQ(RunNum(whole), IDOK);
  ASSERT_EQ(whole.conditions.Count(), 2u);
  EXPECT_EQ(whole.conditions[0]->value, -2147483647.0);
  EXPECT_EQ(whole.conditions[1]->value, 2147483647.0);
}

TEST_F(QueryDialogTest, NumericDialogEmptyValueAddsNothing) {
  AtAttrQuery query(queryReal);
  // No Box step is queued: an empty value box is passed over without a message, unlike a lone "-",
  // which the validator refuses.
  script.Click(idQueryAdd).Click(IDOK);
  EXPECT_EQ(RunNum(query), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(query.conditions.Count(), 0u);
}

TEST_F(QueryDialogTest, NumericDialogRemovesTheSelectedConditions) {
  AtAttrQuery query(queryReal);
  for (double v : {1.0, 2.0, 3.0, 4.0}) query.AddCondition(AtStCondition(v, relNotEqual));
  // Makes the condition that will survive differ from its neighbours in relation as well as value,
  // so the expectations can tell that the right one was left.
  query.conditions[2]->relation = relGreaterOrEqual;
  std::vector<std::string> items;
  std::string relation, value;
  bool removeEnabled = false;
  // Item 0 is selected at set-up; add 1 and 3, remove three: 2 (>= 3) is left and shown.
  script.ChooseListRow(idQueryList, 1)
      .ChooseListRow(idQueryList, 3)
      .Click(idQueryRemove)
      .Inspect([&](TDialog& d) {
        // Read between the two removals, when one condition is left; the boxes have been refilled
        // from it.
        items = ListTexts(d, idQueryList);
        relation = RelationShown(d);
        value = GetWindowText(d.GetDlgItem(idQueryValue));
        // This value is overwritten by the next Inspect step, so the expectation on
        // `removeEnabled` speaks of the list once it is empty.
        removeEnabled = IsWindowEnabled(d.GetDlgItem(idQueryRemove));
      })
      .Click(idQueryRemove)
      .Inspect([&](TDialog& d) { removeEnabled = IsWindowEnabled(d.GetDlgItem(idQueryRemove)); })
      .Click(IDOK);
  EXPECT_EQ(RunNum(query), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(items, std::vector<std::string>{"Больше или равно  3"});
  EXPECT_EQ(relation, "Больше или равно");
  EXPECT_EQ(value, "3");
  // The last removal empties the list, and the button goes back to disabled as it is for a query
  // without conditions.
  EXPECT_FALSE(removeEnabled);
  EXPECT_EQ(query.conditions.Count(), 0u);
}

// ---- EditQueryStrDlg ----

TEST_F(QueryDialogTest, SubstringDialogAddsOnceAndOkTakesTheTypedText) {
  AtAttrQuery query(querySubstring);
  std::vector<std::string> items;
  // The same text is added twice to show that a duplicate is dropped: the list read afterwards has
  // a single line.
  script.SetText(idQuerySubstring, "ab")
      .Click(idQueryAdd)
      .SetText(idQuerySubstring, "ab")
      .Click(idQueryAdd)
      .Inspect([&](TDialog& d) { items = ListTexts(d, idQueryList); })
      .Check(idQueryCase, false)
      .Click(idQueryOr)
      .SetText(idQuerySubstring, "Мир")
      .Click(IDOK);
  EXPECT_EQ(RunStr(query), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(items, std::vector<std::string>{"ab"});
  // One substring comes from Add and the other from OK, which takes the text still in the edit
  // box. The numeric dialog differs here, since its OK leaves a typed value out.
  ASSERT_EQ(query.substrings.Count(), 2u);
  EXPECT_EQ(*query.substrings[0], "ab");
  // Substrings are kept in CP1251, so the expected text is converted before comparing.
  EXPECT_EQ(*query.substrings[1], Utf8ToCp1251("Мир"));
  EXPECT_EQ(query.caseSensitive, 0);
  EXPECT_EQ(query.isAnd, 0);
}

TEST_F(QueryDialogTest, SubstringDialogShowsAndRemoves) {
  AtAttrQuery query(querySubstring);
  query.AddSubstring("ab");
  query.AddSubstring("cd");
  query.AddSubstring("ef");
  // Set away from the expected default so that the unchecked case box proves the dialog read the
  // query. `isAnd` is left alone, and the And button is then found checked.
  query.caseSensitive = 0;
  std::string edit, title;
  std::vector<std::string> items;
  std::vector<int32_t> selection;
  bool caseChecked = true, andChecked = false, removeEnabled = false;
  script
      .Inspect([&](TDialog& d) {
        // The edit box starts with the first substring, which matters at the end, where OK takes
        // its text again.
        edit = GetWindowText(d.GetDlgItem(idQuerySubstring));
        title = GetWindowText(d.GetDlgItem(idQueryTitle));
        caseChecked = Checked(d, idQueryCase);
        andChecked = Checked(d, idQueryAnd);
      })
      .ChooseListRow(idQueryList, 2)
      .Click(idQueryRemove)
      .Inspect([&](TDialog& d) {
        // Row 0 was already selected when row 2 was chosen, so Remove took both: of ab, cd and ef,
        // cd is left.
        items = ListTexts(d, idQueryList);
        selection = ListSelection(d, idQueryList);
        removeEnabled = IsWindowEnabled(d.GetDlgItem(idQueryRemove));
      })
      .Click(IDOK); // the edit box still holds ab, which OK adds again
  EXPECT_EQ(RunStr(query, "Name"), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(edit, "ab");
  EXPECT_EQ(title, "Name");
  EXPECT_FALSE(caseChecked);
  EXPECT_TRUE(andChecked);
  EXPECT_EQ(items, std::vector<std::string>{"cd"});
  // The first remaining row is selected after a removal, which keeps Remove enabled for a further
  // click.
  EXPECT_EQ(selection, std::vector<int32_t>{0});
  EXPECT_TRUE(removeEnabled);
  ASSERT_EQ(query.substrings.Count(), 2u);
  EXPECT_EQ(*query.substrings[0], "cd");
  // The text taken by OK goes to the end and does not return to its former place, so the order
  // changes from ab, cd to cd, ab.
  EXPECT_EQ(*query.substrings[1], "ab");
}

TEST_F(QueryDialogTest, CancelThroughTheCopyLeavesTheQuery) {
  AtAttrQuery query(querySubstring);
  query.AddSubstring("ab");
  script.SetText(idQuerySubstring, "zz").Click(idQueryAdd).Click(idQueryOr).Click(IDCANCEL);
  // Add and Or are both clicked before Cancel, yet the caller's query keeps its one substring and
  // its `isAnd` of 1. The false result tells the caller that nothing was accepted.
  EXPECT_FALSE(detail::EditQueryOfKind(nullptr, query, "T"));
  ASSERT_EQ(query.substrings.Count(), 1u);
  EXPECT_EQ(query.isAnd, 1);
  AtAttrQuery record(queryRecord);
  EXPECT_FALSE(detail::EditQueryOfKind(nullptr, record, "T")); // no dialog for a record query
  ExpectNoRefusal();
}

// ---- QueryValAttrDlg and QueryValRecAtrDlg ----

StHeader* Header(unsigned char kind, const char* name) {
  auto* header = new StHeader();
  header->SetKind(kind);
  header->SetName(Utf8ToCp1251(name));
  return header;
}

// Header 0, "Длина" (int), "Имя" (string), "Узел" (record of field 0, "Вес" double, "Код" string and
// "Вложенная" record of one int field).
AtAttributeType TableType() {
  AtAttributeType type;
  type.SetName(Utf8ToCp1251("Деталь"));
  type.SetStructure(structVariableTable);
  PArray<StHeader>& headers = type.GetHeaders();
  // Clears out any headers the type has after its structure is set, deleting them, so that the
  // indexes the tests rely on start from 0.
  headers.Flush(defDelete);
  // The blank header at index 0 keeps columns counting from 1, in step with the grid's rows, whose
  // row 0 is the heading. The field arrays below follow the same rule.
  headers.Add(new StHeader());
  headers.Add(Header(colInt, "Длина"));
  headers.Add(Header(colString, "Имя"));
  StHeader* record = Header(colRecord, "Узел");
  auto* fields = new PArray<StHeader>();
  fields->Add(new StHeader());
  fields->Add(Header(colDouble, "Вес"));
  fields->Add(Header(colString, "Код"));
  StHeader* nested = Header(colRecord, "Вложенная");
  auto* nestedFields = new PArray<StHeader>();
  nestedFields->Add(new StHeader());
  nestedFields->Add(Header(colInt, "x"));
  nested->SetFieldHeaders(nestedFields);
  fields->Add(nested);
  record->SetFieldHeaders(fields);
  headers.Add(record);
  return type;
}

// The cast is unchecked, so `d` must be a dialog built on StructureGridDialog that has its grid.
// Call this, Cell and EditorId from steps that run while such a dialog is the current one, not
// while a numeric or substring dialog is open over it.
AtTypeVbxGrid& GridOf(TDialog& d) { return *static_cast<detail::StructureGridDialog&>(d).GetGrid(); }
std::string Cell(TDialog& d, int32_t row, int32_t col) {
  return Cp1251ToUtf8(GridOf(d).GetCellTextCp(row, col));
}
// Gives 0 when no cell editor is open. Tests expecting 0 start their variable from another value
// where the difference matters.
int32_t EditorId(TDialog& d) {
  TWindow* editor = static_cast<detail::StructureGridDialog&>(d).GetCellEditor();
  return editor ? editor->GetId() : 0;
}

// The dialog's `changed` flag is required by its constructor but dropped here; tests judge by the
// contents of `entry`.
int32_t RunTable(AtAttributeType& type, AtTypeAndQuery& entry) {
  bool changed = false;
  QueryValAttrDlg dialog(nullptr, idViewTypeAtrDlg, type, &entry, &changed);
  return dialog.Execute();
}

TEST_F(QueryDialogTest, TableDialogGivesAnEntryWithoutQueriesTheDefaultQueries) {
  AtAttributeType type = TableType();
  AtTypeAndQuery entry(type.GetNumber());
  std::vector<std::string> column4;
  int32_t firstEditor = -1;
  bool okEnabled = false;
  script
      .Inspect([&](TDialog& d) {
        // Row 0 is the heading, so its cell holds the column's title, while rows 1 to 3 are the
        // columns of the type and are blank under default queries.
        for (int32_t row = 0; row < 4; ++row) column4.push_back(Cell(d, row, 4));
        firstEditor = EditorId(d);
        okEnabled = IsWindowEnabled(d.GetDlgItem(IDOK));
      })
      .Click(IDOK);
  EXPECT_EQ(RunTable(type, entry), IDOK);
  ExpectNoRefusal();
  // One query per header, the blank one included, so that a query and its column share an index: 4
  // headers give 4 queries.
  ASSERT_EQ(entry.queries.Count(), 4u);
  // The blank header gets an integer query, which holds the place at index 0.
  EXPECT_EQ(entry.queries[0]->kind, queryInteger);
  EXPECT_EQ(entry.queries[1]->kind, queryInteger);
  EXPECT_EQ(entry.queries[2]->kind, querySubstring);
  EXPECT_EQ(entry.queries[3]->kind, queryRecord);
  ASSERT_NE(entry.queries[3]->fieldQueries, nullptr);
  // The record's own field queries follow the same rule: the blank field, "Вес", "Код" and
  // "Вложенная" make 4.
  EXPECT_EQ(entry.queries[3]->fieldQueries->Count(), 4u);
  EXPECT_EQ(column4, (std::vector<std::string>{"Условие выбора", "", "", ""}));
  EXPECT_EQ(firstEditor, 0); // column 1 of row 1 opens nothing in the read-only grid
  EXPECT_TRUE(okEnabled);
}

TEST_F(QueryDialogTest, TableDialogKeepsQueriesOfTheHeadersCountEvenOfOtherKinds) {
  AtAttributeType type = TableType();
  AtTypeAndQuery entry(type.GetNumber());
  // The count matches the 4 headers while the kinds do not suit the int and record columns.
  // Matching by count is enough for the dialog to keep them.
  for (int i = 0; i < 4; ++i) entry.queries.Add(new AtAttrQuery(querySubstring));
  entry.queries[1]->AddSubstring("ab");
  std::string shown;
  script.Inspect([&](TDialog& d) { shown = Cell(d, 1, 4); }).Click(IDOK);
  EXPECT_EQ(RunTable(type, entry), IDOK);
  ASSERT_EQ(entry.queries.Count(), 4u);
  for (const AtAttrQuery* q : entry.queries) EXPECT_EQ(q->kind, querySubstring);
  EXPECT_EQ(shown, "ab");
  // A count that differs is rebuilt.
  entry.queries.RemoveInd(3);
  script.Click(IDOK);
  EXPECT_EQ(RunTable(type, entry), IDOK);
  ASSERT_EQ(entry.queries.Count(), 4u);
  // With 3 queries against 4 headers the whole list is made afresh from the headers: column 1 is
  // an integer query again and its substring "ab" is gone.
  EXPECT_EQ(entry.queries[1]->kind, queryInteger);
  EXPECT_EQ(entry.queries[1]->substrings.Count(), 0u);
  ExpectNoRefusal();
}

TEST_F(QueryDialogTest, TableDialogEditsColumnConditionsTitledByTheColumn) {
  AtAttributeType type = TableType();
  AtTypeAndQuery entry(type.GetNumber());
  std::string numTitle, strTitle, cell1, cell2;
  int32_t buttonAt14 = 0, editorAtRecord = -1;
  // Choosing the condition cell opens a button in it, and clicking that button runs the dialog
  // that suits the column's kind: numeric for row 1, substring for row 2.
  script.ChooseGridCell(idTypeGrid, 1, 4)
      .Inspect([&](TDialog& d) { buttonAt14 = EditorId(d); })
      .Click(idQueryShowCondition)
      .Inspect([&](TDialog& d) { numTitle = GetWindowText(d.GetDlgItem(idQueryTitle)); })
      .In(idEditQueryNumDlg)
      .ChooseItem(idQueryRelation, "Больше")
      .SetText(idQueryValue, "10")
      .Click(idQueryAdd)
      .Click(IDOK)
      .ChooseGridCell(idTypeGrid, 2, 4)
      .Click(idQueryShowCondition)
      .Inspect([&](TDialog& d) { strTitle = GetWindowText(d.GetDlgItem(idQueryTitle)); })
      .In(idEditQueryStrDlg)
      .SetText(idQuerySubstring, "ab")
      .Click(IDOK)
      .ChooseGridCell(idTypeGrid, 3, 4)
      .Inspect([&](TDialog& d) {
        // A record column has no condition of its own to edit, so its cell opens no button; its
        // fields are reached through the type cell instead.
        editorAtRecord = EditorId(d);
        // Read once both nested dialogs have closed, to show that the grid cells were refreshed
        // from the edited queries.
        cell1 = Cell(d, 1, 4);
        cell2 = Cell(d, 2, 4);
      })
      .Click(IDOK);
  EXPECT_EQ(RunTable(type, entry), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(buttonAt14, idQueryShowCondition);
  EXPECT_EQ(numTitle, "Длина");
  EXPECT_EQ(strTitle, "Имя");
  EXPECT_EQ(editorAtRecord, 0);
  EXPECT_EQ(cell1, "Больше  10");
  EXPECT_EQ(cell2, "ab");
  ASSERT_EQ(entry.queries.Count(), 4u);
  ASSERT_EQ(entry.queries[1]->conditions.Count(), 1u);
  EXPECT_EQ(entry.queries[1]->conditions[0]->value, 10.0);
  // Add was not clicked in the substring dialog; its OK took the typed "ab".
  ASSERT_EQ(entry.queries[2]->substrings.Count(), 1u);
}

TEST_F(QueryDialogTest, RecordDialogEditsFieldConditions) {
  AtAttributeType type = TableType();
  AtTypeAndQuery entry(type.GetNumber());
  std::string title, caption, fieldCell, nestedCell;
  int32_t firstEditor = 0, nestedEditor = 0;
  // Column 3 of the record's row offers the button that opens the record dialog over the table
  // dialog.
  script.ChooseGridCell(idTypeGrid, 3, 3)
      .Click(idTypeCellRecord)
      .Inspect([&](TDialog& d) {
        caption = d.GetWindowText();
        firstEditor = EditorId(d); // column 4 of row 1 opened at once
      })
      .In(idViewTRecAtrDlg)
      .Click(idQueryShowFieldCondition)
      .Inspect([&](TDialog& d) { title = GetWindowText(d.GetDlgItem(idQueryTitle)); })
      .In(idEditQueryNumDlg)
      .SetText(idQueryValue, "2.5")
      .Click(idQueryAdd)
      .Click(IDOK)
      .ChooseGridCell(idRecordGrid, 3, 4)
      .Inspect([&](TDialog& d) { nestedEditor = EditorId(d); })
      .Click(idQueryShowFieldCondition) // a record field: no dialog
      .Inspect([&](TDialog& d) {
        // These cells belong to the record dialog's grid, which is still the current dialog at
        // this step.
        fieldCell = Cell(d, 1, 4);
        nestedCell = Cell(d, 3, 4);
      })
      .In(idViewTRecAtrDlg)
      .Click(idRecordOk)
      .Click(IDOK);
  EXPECT_EQ(RunTable(type, entry), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(caption, "Запись в типе \"Деталь\" колонка \"Узел\"");
  EXPECT_EQ(firstEditor, idQueryShowFieldCondition);
  EXPECT_EQ(title, "Вес");
  EXPECT_EQ(nestedEditor, idQueryShowFieldCondition);
  // No relation was chosen in the script, so the condition was added with the one the dialog
  // starts with, equality.
  EXPECT_EQ(fieldCell, "Равно  2.5");
  EXPECT_EQ(nestedCell, "");
  const AtAttrQuery& record = *entry.queries[3];
  ASSERT_NE(record.fieldQueries, nullptr);
  // Index 1 is "Вес", because index 0 is the blank field. The value has passed from the numeric
  // dialog through the record dialog into the table entry.
  ASSERT_EQ((*record.fieldQueries)[1]->conditions.Count(), 1u);
  EXPECT_EQ((*record.fieldQueries)[1]->conditions[0]->value, 2.5);
}

TEST_F(QueryDialogTest, RecordDialogWithFewerFieldQueriesReadsAndWritesOnlyThoseThere) {
  AtAttributeType type = TableType();
  StHeader& record = *type.GetHeaders()[3];
  // Three cases of a short list: -1 stands for a null pointer, 0 for an empty list, and 2 for
  // queries covering fields 0 and 1 but not 2 and 3.
  for (int held : {-1, 0, 2}) {
    PArray<AtAttrQuery> fieldQueries;
    // The loop body does not run for -1 and 0, so the list stays empty in both.
    for (int i = 0; i < held; ++i) fieldQueries.Add(new AtAttrQuery(queryReal));
    // Gives field 1 a visible condition, so row 1 must show text while rows 2 and 3, beyond the
    // end of the list, stay blank.
    if (held == 2) fieldQueries[1]->AddCondition(AtStCondition(1.0, relEqual));
    std::vector<std::string> column4;
    int32_t editor = 0;
    script
        .Inspect([&](TDialog& d) {
          for (int32_t row = 1; row <= 3; ++row) column4.push_back(Cell(d, row, 4));
        })
        .ChooseGridCell(idRecordGrid, 2, 4)
        .Inspect([&](TDialog& d) { editor = EditorId(d); })
        .Click(idQueryShowFieldCondition) // field 2 has no query: nothing opens
        .Click(idRecordOk);
    int32_t sizes[4] = {120, 120, 120, 120};
    bool structureChanged = false, changed = false;
    // The dialog is run directly, not through the table dialog, because a table entry with default
    // queries has a full list.
    QueryValRecAtrDlg dialog(nullptr, idViewTRecAtrDlg, nullptr, record, held < 0 ? nullptr : &fieldQueries,
                             "T", &structureChanged, &changed, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    EXPECT_EQ(dialog.Execute(), IDOK);
    // The button opens even where the field has no query, so it is the click that has to cope with
    // the short list.
    EXPECT_EQ(editor, idQueryShowFieldCondition) << held;
    EXPECT_EQ(column4, (std::vector<std::string>{held == 2 ? "Равно  1" : "", "", ""})) << held;
    // The dialog does not lengthen the list to match the fields: its count is the same before and
    // after.
    EXPECT_EQ(fieldQueries.Count(), static_cast<unsigned>(held < 0 ? 0 : held));
    // Checked for each case, since steps left over from one would run in the next one's dialog.
    EXPECT_EQ(script.PendingSteps(), 0u) << script.Record().Describe();
  }
  ExpectNoRefusal();
}

} // namespace

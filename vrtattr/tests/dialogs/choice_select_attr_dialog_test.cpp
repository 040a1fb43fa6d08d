// The selection by attribute values driven by scripts over values of a string, a number and a table
// type (with a record column): types moved to and from the chosen list, conditions edited in the four
// condition dialogs and cleared, and the values OK gives checked against the matching functions.
#include "vrtattr/dialogs/choice_select_attr_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/query_dialogs.h"
#include "vrtattr/dialogs/record_structure_dialog.h"
#include "vrtattr/dialogs/type_structure_dialogs.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/query/default_query.h"
#include "vrtattr/query/match.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

// The fractions .5 and .25 are exact in binary, so these numbers can be compared with == here and
// in the entry look-up.
constexpr double stringNumber = 1001.5;
constexpr double numberNumber = 1002.25;
constexpr double tableNumber = 1003.0;

// The sources hold UTF-8 while the model's names are in code page 1251, so names are converted on
// the way in. The caller takes over the new header.
StHeader* Header(unsigned char kind, const char* name) {
  auto* header = new StHeader();
  header->SetKind(kind);
  header->SetName(Utf8ToCp1251(name));
  return header;
}

AtAttributeType* SimpleType(StructureKind structure, double number, const char* name, unsigned char kind) {
  auto* type = new AtAttributeType();
  type->SetStructure(structure);
  type->SetNumber(number);
  type->SetName(Utf8ToCp1251(name));
  // Headers present in a new type are dropped first so that the indexes are known: 0 is a blank
  // header and 1 the value. AddString and AddNumber write to column 1 for this reason.
  type->GetHeaders().Flush(defDelete);
  type->GetHeaders().Add(new StHeader());
  type->GetHeaders().Add(Header(kind, "v"));
  return type;
}

// Header 0, "Длина" (int), "Имя" (string), "Узел" (record: field 0, "Вес" double, "Код" string).
AtAttributeType* TableType() {
  auto* type = new AtAttributeType();
  type->SetStructure(structVariableTable);
  type->SetNumber(tableNumber);
  type->SetName(Utf8ToCp1251("Деталь"));
  PArray<StHeader>& headers = type->GetHeaders();
  headers.Flush(defDelete);
  headers.Add(new StHeader());
  headers.Add(Header(colInt, "Длина"));
  headers.Add(Header(colString, "Имя"));
  StHeader* record = Header(colRecord, "Узел");
  // The record's fields are laid out like the type's own headers, with a blank at index 0. "Вес"
  // is therefore field 1 and "Код" field 2, the indexes AddTable uses.
  auto* fields = new PArray<StHeader>();
  fields->Add(new StHeader());
  fields->Add(Header(colDouble, "Вес"));
  fields->Add(Header(colString, "Код"));
  record->SetFieldHeaders(fields);
  headers.Add(record);
  return type;
}

struct TableRow {
  int32_t length;
  std::string name;
  double weight;
  std::string code;
};

// A test fills `values`, queues script steps and calls Run, which plays them against the real
// dialogs. Selected() is then compared with Expected(), which works out the answer from the stored
// conditions without any dialog. Both give pointers into `values`, so the comparison covers
// identity and order.
class SelectionTest : public ScriptedDialogTest {
protected:
  void SetUp() override {
    // The stored conditions are global and outlast a dialog call, so they are emptied before and
    // after each test; otherwise one test's conditions would filter the values of the next.
    SelectionQueries.Flush(defDelete);
    ScriptedDialogTest::SetUp();
    types.Add(SimpleType(structString, stringNumber, "Марка", colString));
    types.Add(SimpleType(structNumber, numberNumber, "Масса", colDouble));
    types.Add(TableType());
  }
  void TearDown() override {
    ScriptedDialogTest::TearDown();
    SelectionQueries.Flush(defDelete);
  }

  const AtAttributeType& Type(double number) const {
    for (const AtAttributeType* t : types)
      if (t->GetNumber() == number) return *t;
    // A number that is not found falls back to the first type, the string one, so callers should
    // pass one of the three constants. Look a type up again after Run instead of keeping the
    // reference, because the call replaces the objects in `types`.
    return *types[0];
  }
  AtObjAttribute* AddString(const char* text) {
    auto* v = new AtObjAttribute(StHeaderAttr(), Type(stringNumber), "", "");
    std::string s = Utf8ToCp1251(text);
    // SetVal takes the address of a value of the column's own kind, here a std::string in column
    // 1, row 0.
    v->SetVal(&s, 1, 0);
    values.Add(v);
    return v;
  }
  AtObjAttribute* AddNumber(double x) {
    auto* v = new AtObjAttribute(StHeaderAttr(), Type(numberNumber), "", "");
    v->SetVal(&x, 1, 0);
    values.Add(v);
    return v;
  }
  AtObjAttribute* AddTable(const std::vector<TableRow>& rows) {
    const AtAttributeType& type = Type(tableNumber);
    // The two loops below bring the value to the wanted row count whatever count it starts with.
    // Surplus rows go from the end, and an empty `rows` leaves a table with no rows.
    auto* v = new AtObjAttribute(StHeaderAttr(), type, "", "");
    while (v->RowCount() < static_cast<int>(rows.size())) EXPECT_TRUE(v->AddRow(type));
    while (v->RowCount() > static_cast<int>(rows.size())) v->DeleteRow(v->RowCount() - 1);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      // A copy is taken because the name is re-encoded, and the caller's rows are const.
      TableRow x = rows[static_cast<size_t>(r)];
      x.name = Utf8ToCp1251(x.name);
      v->SetVal(&x.length, 1, r);
      v->SetVal(&x.name, 2, r);
      // For the record column, GetVal takes a field index and gives that field's Column, which is
      // then filled at row r. Plain columns are set directly on the value.
      static_cast<Column*>(v->GetVal(3, 1))->SetVal(r, &x.weight);
      static_cast<Column*>(v->GetVal(3, 2))->SetVal(r, &x.code);
    }
    values.Add(v);
    return v;
  }
  // The usual candidates: strings, numbers and tables interleaved.
  void AddAll() {
    // This gives three strings, three numbers and four tables, one of them empty. Mixing the kinds
    // makes the order of the result count: a selection gathered type by type would not equal
    // Expected().
    AddString("abc");
    AddNumber(3.0);
    AddTable({{1, "x", 1.0, "k"}, {5, "y", 20.0, "m"}});
    AddString("xyz");
    AddNumber(7.5);
    AddTable({{3, "ab", 5.0, "n"}});
    AddString("ABD");
    AddNumber(5.0);
    AddTable({});
    AddTable({{2, "z", 9.5, "q"}, {9, "w", 3.0, "r"}});
  }

  // Returns when the dialogs have closed, so the steps must be queued beforehand. Results in
  // `selected` and the stored conditions are ready to check afterwards.
  void Run() { ChoiceAtributeValueForSelectObj(values, types, selected, nullptr); }

  // What the entries of the chosen type numbers select, by the matching functions.
  std::vector<AtObjAttribute*> Expected(const std::vector<double>& chosen) {
    // The outer loop runs over the values, so the result follows their order whatever the order of
    // `chosen`. Call this after Run, since it reads the conditions the dialogs left behind.
    std::vector<AtObjAttribute*> out;
    LIterator<AtObjAttribute> it(values);
    for (int32_t n = values.Count(); n > 0; --n) {
      AtObjAttribute* v = it.Next();
      bool take = false;
      for (double number : chosen) {
        if (v->GetTypeNumber() != number) continue;
        const AtTypeAndQuery* entry = detail::FindSelectionEntry(number);
        // A chosen type without an entry, or with an entry that has no queries, is unfiltered and
        // all its values are taken. Simple types use the first query alone, a table passes its
        // whole query list.
        if (!entry || entry->queries.Count() == 0)
          take = true;
        else if (number == stringNumber)
          take = MatchText(*static_cast<const std::string*>(v->GetVal(1, 0)), *entry->queries[0]);
        else if (number == numberNumber)
          take = MatchNumber(*static_cast<const double*>(v->GetVal(1, 0)), *entry->queries[0]);
        else
          take = MatchTable(entry->queries, *v);
      }
      if (take) out.push_back(v);
    }
    return out;
  }
  std::vector<AtObjAttribute*> Selected() const {
    return std::vector<AtObjAttribute*>(selected.begin(), selected.end());
  }

  PArray<AtAttributeType> types;
  List<AtObjAttribute> values;
  // Holds the same pointers as `values`, not objects of its own.
  PArray<AtObjAttribute> selected{0, 1, false};
};

std::vector<std::string> ListTexts(TDialog& d, int32_t id) {
  std::vector<std::string> texts;
  // A missing control or one that is not a list box gives an empty result, so the test fails in
  // its comparison and not on a null pointer.
  auto* list = dynamic_cast<TListBox*>(d.ChildWithId(id));
  if (list)
    for (int32_t i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetString(i));
  return texts;
}

std::vector<int32_t> ListSelection(TDialog& d, int32_t id) {
  auto* list = dynamic_cast<TListBox*>(d.ChildWithId(id));
  return list ? list->GetSelIndexes() : std::vector<int32_t>{};
}

// Moves the used types of `rows` to the chosen list (the selection made at the start dropped first).
UserScript& Move(UserScript& script, const std::vector<int32_t>& rows) {
  // The first used type is selected when the dialog opens, and choosing rows adds to the
  // selection, so without this step row 0 would move along with the rows asked for.
  script.Inspect([](TDialog& d) {
    if (auto* list = dynamic_cast<TListBox*>(d.ChildWithId(idSelectUsedTypes)))
      for (int32_t i = 0; i < list->GetCount(); ++i) list->SetSel(i, false);
  });
  // Rows are numbers in the used list, which keeps its entries when types are moved. The steps are
  // only queued here; nothing moves until Run.
  for (int32_t row : rows) script.ChooseListRow(idSelectUsedTypes, row);
  return script.Click(idSelectMoveDown);
}

// Selects chosen type `row` alone (the focus passing through the used list clears the selection).
UserScript& PickChosen(UserScript& script, int32_t row) {
  // Needs at least one used type, as the first step picks row 0 of that list.
  return script.ChooseListRow(idSelectUsedTypes, 0).ChooseListRow(idSelectChosenTypes, row);
}

TEST_F(SelectionTest, ConditionsOfAllThreeKindsSelectTheMatchingValues) {
  AddAll();
  std::vector<std::string> used, chosen;
  std::vector<int32_t> chosenSelection;
  // In the chains below, In names the dialog in which the step before it must take place, so a
  // dialog that opens or closes at the wrong moment is noticed.
  Move(script, {0, 1, 2});
  // With case ignored, "ab" takes "abc" and "ABD" but not "xyz".
  PickChosen(script, 0)
      .Click(idSelectEditCondition)
      .Inspect([&](TDialog& d) { EXPECT_EQ(GetWindowText(d.GetDlgItem(idQueryTitle)), "Марка"); })
      .In(idEditQueryStrDlg)
      .Check(idQueryCase, false)
      .SetText(idQuerySubstring, "ab")
      .Click(IDOK);
  // "Greater than 4" takes 7.5 and 5 of the three numbers and leaves 3.
  PickChosen(script, 1)
      .Click(idSelectEditCondition)
      .ChooseItem(idQueryRelation, "Больше")
      .In(idEditQueryNumDlg)
      .SetText(idQueryValue, "4")
      .Click(idQueryAdd)
      .Click(IDOK);
  // Two conditions are set, a length of at least 2 and, inside the record, a weight below 10. In
  // the first table row (1, 1.0) fails the length and row (5, 20.0) the weight, so it is left out:
  // a single row has to meet both. The table with (3, 5.0) and the one with (2, 9.5) and (9, 3.0)
  // are taken.
  PickChosen(script, 2)
      .Click(idSelectEditCondition) // the selection closes, the table dialog opens
      .ChooseGridCell(idTypeGrid, 1, 4)
      .In(idViewTypeAtrDlg)
      .Click(idQueryShowCondition)
      .ChooseItem(idQueryRelation, "Больше или равно")
      .In(idEditQueryNumDlg)
      .SetText(idQueryValue, "2")
      .Click(idQueryAdd)
      .Click(IDOK)
      .ChooseGridCell(idTypeGrid, 3, 3)
      .Click(idTypeCellRecord)
      .Click(idQueryShowFieldCondition)
      .In(idViewTRecAtrDlg)
      .ChooseItem(idQueryRelation, "Меньше")
      .In(idEditQueryNumDlg)
      .SetText(idQueryValue, "10")
      .Click(idQueryAdd)
      .Click(IDOK)
      .Click(idRecordOk)
      .Click(IDOK)
      .Inspect([&](TDialog& d) { // the selection again, the table type still selected
        used = ListTexts(d, idSelectUsedTypes);
        chosen = ListTexts(d, idSelectChosenTypes);
        chosenSelection = ListSelection(d, idSelectChosenTypes);
      })
      .In(idChoiceSelectAttrDlg)
      .Click(IDOK);
  Run();
  ExpectNoRefusal();
  EXPECT_EQ(used, (std::vector<std::string>{"Марка", "Масса", "Деталь"}));
  EXPECT_EQ(chosen, used);
  EXPECT_EQ(chosenSelection, std::vector<int32_t>{2});
  ASSERT_EQ(SelectionQueries.Count(), 3u);
  EXPECT_EQ(SelectionQueries[2]->typeNumber, tableNumber); // touched last
  // Worked out after Run, from the entries the dialogs have just stored.
  const std::vector<AtObjAttribute*> expected = Expected({stringNumber, numberNumber, tableNumber});
  EXPECT_EQ(Selected(), expected);
  // abc, ABD (no case); 7.5, 5; the table with (5, 20) fails the record, (3, 5) holds, the empty
  // table never matches, (9, 3) holds.
  EXPECT_EQ(expected.size(), 6u);
  // The local types hold new objects of the same content.
  ASSERT_EQ(types.Count(), 3u);
  for (double number : {stringNumber, numberNumber, tableNumber}) EXPECT_EQ(Type(number).GetNumber(), number);
}

TEST_F(SelectionTest, ASecondCallStartsWithTheConditionsUntilCleared) {
  AddAll();
  // The conditions outlive the call but the chosen list does not, which is why each of the three
  // runs moves the type again.
  Move(script, {0});
  PickChosen(script, 0)
      .Click(idSelectEditCondition)
      .SetText(idQuerySubstring, "x")
      .In(idEditQueryStrDlg)
      .Click(IDOK);
  // The earlier OK closed the condition dialog; this one closes the selection and produces the
  // result.
  script.Click(IDOK);
  Run();
  const std::vector<AtObjAttribute*> first = Selected();
  EXPECT_EQ(first.size(), 1u); // xyz

  // The type is chosen again: the old substrings filter it.
  Move(script, {0}).Click(IDOK);
  Run();
  EXPECT_EQ(Selected(), first);

  // Cleared: every value of the type.
  Move(script, {0});
  // Clearing leaves the type chosen but unfiltered, so "abc", "xyz" and "ABD" all come back.
  PickChosen(script, 0).Click(idSelectClearCondition).Click(IDOK);
  Run();
  EXPECT_EQ(Selected().size(), 3u);
  EXPECT_EQ(Selected(), Expected({stringNumber}));
  ExpectNoRefusal();
}

TEST_F(SelectionTest, NoChosenTypeGivesNothingAndCancelKeepsTheResult) {
  AddAll();
  LIterator<AtObjAttribute> it(values);
  AtObjAttribute* kept = it.Next();
  // The result starts with one value so that the two ways out can be told apart: Cancel must leave
  // it there, while OK with nothing chosen must remove it.
  selected.Add(kept);
  script.Click(IDCANCEL);
  Run();
  EXPECT_EQ(Selected(), std::vector<AtObjAttribute*>{kept});
  // `selected` still holds the kept value at this point, so an empty result shows that OK clears
  // old contents.
  script.Click(IDOK);
  Run();
  EXPECT_TRUE(Selected().empty());
  ExpectNoRefusal();
}

TEST_F(SelectionTest, ValuesOfOneTypeGiveOneUsedTypeAndUnknownTypesNone) {
  AddString("a");
  AddString("b");
  AddNumber(1.0);
  // The number 77.0 belongs to none of the fixture's types, so the value made from this type must
  // not add a row to the used list.
  auto* unknown = SimpleType(structString, 77.0, "Чужой", colString);
  values.Add(new AtObjAttribute(StHeaderAttr(), *unknown, "", ""));
  delete unknown;
  std::vector<std::string> used;
  bool editEnabled = false;
  script
      .Inspect([&](TDialog& d) {
        used = ListTexts(d, idSelectUsedTypes);
        editEnabled = IsWindowEnabled(d.GetDlgItem(idSelectEditCondition));
      })
      .Click(IDCANCEL);
  Run();
  // Two strings give one row, and "Деталь" is absent because no table value was added. The rows
  // follow the order of `types`.
  EXPECT_EQ(used, (std::vector<std::string>{"Марка", "Масса"}));
  EXPECT_TRUE(editEnabled); // the first used type is selected at the start
  ExpectNoRefusal();
}

TEST_F(SelectionTest, WithoutUsedTypesEditAndClearAreDisabled) {
  // Both flags start as true, the opposite of what is expected, so the test also fails if the
  // inspecting step does not run. No values are added, which leaves the used list empty.
  bool editEnabled = true, clearEnabled = true;
  script
      .Inspect([&](TDialog& d) {
        editEnabled = IsWindowEnabled(d.GetDlgItem(idSelectEditCondition));
        clearEnabled = IsWindowEnabled(d.GetDlgItem(idSelectClearCondition));
      })
      .Click(IDOK);
  Run();
  EXPECT_FALSE(editEnabled);
  EXPECT_FALSE(clearEnabled);
  EXPECT_TRUE(Selected().empty());
  ExpectNoRefusal();
}

TEST_F(SelectionTest, MovingSkipsTypesAlreadyChosenAndRemovingKeepsEntries) {
  AddAll();
  std::vector<std::string> chosen, afterRemove;
  std::vector<int32_t> usedSelection;
  // Each flag starts at the wrong answer, so a skipped inspection cannot pass.
  bool downShown = false, upShown = true;
  Move(script, {1});
  // Row 1, "Масса", is already chosen and is passed over. Rows 0 and 2 are appended in list order,
  // giving "Масса", "Марка", "Деталь".
  Move(script, {1, 0, 2}).Inspect([&](TDialog& d) { chosen = ListTexts(d, idSelectChosenTypes); });
  // Row 1 of the chosen list is now "Марка". Moving it up selects its row 0 in the used list, and
  // the button for moving down appears in place of the one for moving up.
  PickChosen(script, 1)
      .Click(idSelectMoveUp)
      .Inspect([&](TDialog& d) {
        afterRemove = ListTexts(d, idSelectChosenTypes);
        usedSelection = ListSelection(d, idSelectUsedTypes);
        downShown = IsWindowVisible(d.GetDlgItem(idSelectMoveDown));
        upShown = IsWindowVisible(d.GetDlgItem(idSelectMoveUp));
      })
      .Click(IDOK);
  Run();
  ExpectNoRefusal();
  EXPECT_EQ(chosen, (std::vector<std::string>{"Масса", "Марка", "Деталь"}));
  EXPECT_EQ(afterRemove, (std::vector<std::string>{"Масса", "Деталь"}));
  EXPECT_EQ(usedSelection, std::vector<int32_t>{0});
  EXPECT_TRUE(downShown);
  EXPECT_FALSE(upShown);
  EXPECT_EQ(SelectionQueries.Count(), 3u); // the removed type's entry stays
  EXPECT_EQ(Selected(), Expected({numberNumber, tableNumber}));
}

TEST_F(SelectionTest, EditingAnotherTypeCreatesItsEntryAndLeavesTheFirst) {
  AddAll();
  Move(script, {0, 1});
  // The number is edited before the string, so the string's entry is the one touched last and must
  // stand at the end of the stored entries.
  PickChosen(script, 1)
      .Click(idSelectEditCondition)
      .SetText(idQueryValue, "3")
      .In(idEditQueryNumDlg)
      .Click(idQueryAdd)
      .Click(IDOK);
  // Cancelling the string dialog still leaves an entry with one empty substring query. It filters
  // nothing, so all three strings remain selected.
  PickChosen(script, 0).Click(idSelectEditCondition).Click(IDCANCEL).In(idEditQueryStrDlg).Click(IDOK);
  Run();
  ExpectNoRefusal();
  ASSERT_EQ(SelectionQueries.Count(), 2u);
  const AtTypeAndQuery* number = detail::FindSelectionEntry(numberNumber);
  const AtTypeAndQuery* text = detail::FindSelectionEntry(stringNumber);
  // Stops here if an entry is missing, since the checks below go through both pointers.
  ASSERT_TRUE(number && text);
  EXPECT_EQ(SelectionQueries[1], text);
  ASSERT_EQ(number->queries.Count(), 1u);
  ASSERT_EQ(number->queries[0]->conditions.Count(), 1u);
  EXPECT_EQ(number->queries[0]->kind, queryReal);
  ASSERT_EQ(text->queries.Count(), 1u); // the cancelled dialog's empty substring query
  EXPECT_EQ(text->queries[0]->kind, querySubstring);
  EXPECT_EQ(Selected(), Expected({stringNumber, numberNumber}));
  EXPECT_EQ(Selected().size(), 4u); // three strings and the 3
}

TEST_F(SelectionTest, CancellingTheTableDialogWithoutConditionsUnchoosesTheType) {
  AddAll();
  std::vector<std::string> chosen;
  // The order 2, 1 has no effect, as types move in list order: "Масса" becomes chosen row 0 and
  // "Деталь" row 1, the row edited next.
  Move(script, {2, 1});
  PickChosen(script, 1)
      .Click(idSelectEditCondition)
      .Click(IDCANCEL)
      .In(idViewTypeAtrDlg)
      .Inspect([&](TDialog& d) { chosen = ListTexts(d, idSelectChosenTypes); })
      .In(idChoiceSelectAttrDlg)
      .Click(IDOK);
  Run();
  ExpectNoRefusal();
  EXPECT_EQ(chosen, std::vector<std::string>{"Масса"});
  EXPECT_EQ(Selected(), Expected({numberNumber}));
  const AtTypeAndQuery* table = detail::FindSelectionEntry(tableNumber);
  ASSERT_NE(table, nullptr);
  // The entry was made when editing began and stays after the cancel, but without queries. The
  // type itself is no longer chosen, so only the numbers are selected.
  EXPECT_EQ(table->queries.Count(), 0u);
}

TEST_F(SelectionTest, CancellingTheTableDialogLeavesTheEntryAndTheChoice) {
  AddAll();
  // The entry holds the default queries of the type with a condition on "Длина".
  auto* entry = new AtTypeAndQuery(tableNumber);
  // One query is made per header, including the blank header 0, so a query's index equals its
  // header's index and queries[1] belongs to "Длина".
  for (const StHeader* h : Type(tableNumber).GetHeaders()) entry->queries.Add(MakeDefaultQuery(*h));
  entry->queries[1]->AddCondition(AtStCondition(4.0, relGreater));
  // The stored list takes the entry over and deletes it when flushed. The raw pointer stays usable
  // below only while the entry is in that list.
  SelectionQueries.Add(entry);
  std::vector<std::string> chosen;
  Move(script, {2});
  // The inner dialog is confirmed with "or" and a second condition, then the table dialog around
  // it is cancelled. The inner OK must not reach the stored entry, which keeps its single
  // condition and its "and". As the entry already had queries, the type stays chosen, unlike in
  // the test before.
  PickChosen(script, 0)
      .Click(idSelectEditCondition)
      .ChooseGridCell(idTypeGrid, 1, 4)
      .Click(idQueryShowCondition)
      .In(idViewTypeAtrDlg)
      .Click(idQueryOr)
      .SetText(idQueryValue, "0")
      .Click(idQueryAdd)
      .Click(IDOK)
      .Click(IDCANCEL)
      .In(idViewTypeAtrDlg)
      .Inspect([&](TDialog& d) { chosen = ListTexts(d, idSelectChosenTypes); })
      .In(idChoiceSelectAttrDlg)
      .Click(IDOK);
  Run();
  ExpectNoRefusal();
  EXPECT_EQ(chosen, std::vector<std::string>{"Деталь"});
  ASSERT_EQ(SelectionQueries.Count(), 1u);
  // The same object is still stored, so the checks through `entry` look at the live conditions and
  // not at a leftover.
  EXPECT_EQ(SelectionQueries[0], entry);
  ASSERT_EQ(entry->queries[1]->conditions.Count(), 1u);
  EXPECT_EQ(entry->queries[1]->isAnd, 1);
  EXPECT_EQ(Selected(), Expected({tableNumber}));
  EXPECT_EQ(Selected().size(), 2u); // the tables with a length above 4: (5, y) and (9, w)
}

TEST_F(SelectionTest, EmptyOrQuerySelectsNoneAndEmptyAndQueryAll) {
  AddAll();
  for (const unsigned char isAnd : {0, 1}) {
    // The entry of the previous pass has to go first, or two entries would carry the same number.
    SelectionQueries.Flush(defDelete);
    auto* entry = new AtTypeAndQuery(numberNumber);
    entry->queries.Add(new AtAttrQuery(queryReal));
    // With no conditions the joining mode alone decides: "or" has nothing that could hold and
    // takes none, "and" has nothing that could fail and takes all three numbers.
    entry->queries[0]->isAnd = isAnd;
    SelectionQueries.Add(entry);
    Move(script, {1}).Click(IDOK);
    Run();
    EXPECT_EQ(Selected().size(), isAnd ? 3u : 0u);
    EXPECT_EQ(Selected(), Expected({numberNumber}));
  }
  ExpectNoRefusal();
}

// A script that edits the table conditions again and again is ended by its step limit: every pass
// made and destroyed its dialogs (LeakSanitizer watches them), and the call returns.
TEST(SelectionLoop, EndsWithTheScriptsStepLimit) {
  // This test does not use the fixture, so it empties the stored conditions and installs the
  // script itself, and undoes both at the end.
  SelectionQueries.Flush(defDelete);
  PArray<AtAttributeType> types;
  types.Add(TableType());
  List<AtObjAttribute> values;
  values.Add(new AtObjAttribute(StHeaderAttr(), *types[0], "", ""));
  PArray<AtObjAttribute> selected(0, 1, false);
  UserScript script;
  script.Install();
  // The queue below holds 1 + 2 + 3 * 100 = 303 steps, far more than the limit. After the first
  // three, 37 remain, enough for 12 full passes of three steps.
  script.SetStepLimit(40);
  script.Inspect([](TDialog& d) {
    if (auto* list = dynamic_cast<TListBox*>(d.ChildWithId(idSelectUsedTypes))) list->SetSel(0, false);
  });
  script.ChooseListRow(idSelectUsedTypes, 0).Click(idSelectMoveDown);
  for (int pass = 0; pass < 100; ++pass)
    script.ChooseListRow(idSelectChosenTypes, 0).Click(idSelectEditCondition).Click(IDOK);
  ChoiceAtributeValueForSelectObj(values, types, selected, nullptr);
  EXPECT_EQ(script.StepsRun(), 40);
  // Steps left in the queue show that the limit ended the run, not a lack of steps.
  EXPECT_GT(script.PendingSteps(), 0u);
  size_t tableDialogs = 0;
  for (const auto& dialog : script.Record().Dialogs) tableDialogs += dialog.Id == idViewTypeAtrDlg ? 1 : 0;
  // Each pass opens the table dialog once, so about 12 are expected; the bound of 10 leaves some
  // room.
  EXPECT_GE(tableDialogs, 10u);
  EXPECT_TRUE(selected.Count() == 0);
  script.Uninstall();
  SelectionQueries.Flush(defDelete);
}

TEST(SelectionQueries, LookUpTakesOnlyAnExactNumberFromTheEnd) {
  SelectionQueries.Flush(defDelete);
  // Touching a number without an entry creates one, and touching it again gives the same object
  // back.
  AtTypeAndQuery* a = detail::TouchSelectionEntry(2.0);
  AtTypeAndQuery* b = detail::TouchSelectionEntry(3.0);
  EXPECT_NE(a, b);
  EXPECT_EQ(detail::FindSelectionEntry(2.0), a);
  // This is the next double above 2.0, so the look-up has no tolerance at all.
  EXPECT_EQ(detail::FindSelectionEntry(2.0000000000000004), nullptr);
  EXPECT_EQ(detail::FindSelectionEntry(4.0), nullptr);
  EXPECT_EQ(detail::TouchSelectionEntry(2.0), a); // moved to the end, not made again
  ASSERT_EQ(SelectionQueries.Count(), 2u);
  // The entries began as a, b; touching 2.0 again moved `a` behind `b`.
  EXPECT_EQ(SelectionQueries[0], b);
  EXPECT_EQ(SelectionQueries[1], a);
  SelectionQueries.Flush(defDelete);
}

} // namespace

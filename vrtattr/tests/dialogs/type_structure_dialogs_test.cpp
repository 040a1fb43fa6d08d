// The type structure dialogs driven by scripts: cells edited, columns added, deleted, moved and
// changed through the column dialogs, records opened, keys and passwords set, and the resulting types
// checked field by field with their numbers.
#include "vrtattr/dialogs/type_structure_dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/common/vbx_control.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/column_dialogs.h"
#include "vrtattr/dialogs/detail/structure_grid_dialog.h"
#include "vrtattr/dialogs/key_dialog.h"
#include "vrtattr/dialogs/record_structure_dialog.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/header.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

using detail::idCellEdit;
using detail::idStructAdd;
using detail::idStructDelete;
using detail::idStructMove;

// Steps are queued on the inherited `script` before the dialog function is called, and the lambdas
// given to Inspect run only while a dialog is up. What they see is therefore copied into locals
// and compared after the call returns.
class TypeStructureTest : public ScriptedDialogTest {
protected:
};

// A table type whose visible columns are `kinds` (header 0 kept as the service column).
AtAttributeType TableType(const std::vector<unsigned char>& kinds,
                          StructureKind structure = structVariableTable) {
  // Kinds {colInt, colString} give three headers: index 0 stays the service column, and the
  // visible ones become index 1, named "c1", and index 2, named "c2".
  AtAttributeType type;
  type.SetName(Utf8ToCp1251("Деталь"));
  type.SetStructure(structure);
  // Del and Add demand a flag to report through; nobody reads it here. Deleting index 1 until one
  // header is left drops whatever columns a new type starts with and never touches header 0.
  bool changed = false;
  while (type.GetHeaders().Count() > 1) type.Del(1, changed);
  for (const unsigned char kind : kinds) {
    auto* header = new StHeader();
    header->SetKind(kind);
    // The count is taken before the header goes in, so it equals the index the column is about to
    // get: with only header 0 present the name is "c1".
    header->SetName("c" + std::to_string(type.GetHeaders().Count()));
    // The second argument is the index of the last header present, and the new column lands behind
    // it, so the order of `kinds` is kept. With one header it is 0 and the column becomes index 1.
    type.Add(header, static_cast<int>(type.GetHeaders().Count()) - 1, changed);
  }
  return type;
}

// Since header 0 is hidden and grid row 0 holds the titles, index i here is also the row of that
// column in the grid.
StHeader& Column(AtAttributeType& type, int i) { return *type.GetHeaders()[static_cast<size_t>(i)]; }

// The cast is unchecked, so call this only while the inspected dialog is the type grid or the
// record grid, not the kind, range, list or key dialog.
AtTypeVbxGrid& GridOf(TDialog& d) { return *static_cast<detail::StructureGridDialog&>(d).GetGrid(); }

// The grid holds CP1251 text; converting it lets results be compared with the UTF-8 literals of
// this file.
std::string Cell(TDialog& d, int32_t row, int32_t col) {
  return Cp1251ToUtf8(GridOf(d).GetCellTextCp(row, col));
}

TEST_F(TypeStructureTest, OkWithoutTouchingCountsAsChangedAndKeepsTheNumber) {
  AtAttributeType type = TableType({colInt});
  const double number = type.GetNumber();
  int32_t editorId = 0;
  script
      .Inspect([&](TDialog& d) {
        // No cell has been chosen yet, so this records which editor the dialog opens by itself. A
        // null editor is noted as 0, which would fail the check below.
        TWindow* editor = static_cast<detail::StructureGridDialog&>(d).GetCellEditor();
        editorId = editor ? editor->GetId() : 0;
      })
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(editorId, idCellEdit);
  EXPECT_EQ(type.GetNumber(), number);
  // The previous number is still -1 because no renumbering took place; a renumbered type carries
  // its former number here.
  EXPECT_EQ(type.GetPrevNumber(), -1.0);
  EXPECT_EQ(type.GetHeaders().Count(), 2u);
}

TEST_F(TypeStructureTest, GridShowsTheColumns) {
  AtAttributeType type = TableType({colInt, colDouble, colString, colRecord});
  Column(type, 1).SetName(Utf8ToCp1251("Длина"));
  // 500 lies outside 0 .. 100, so the grid replaces the default with "0", the lower bound and not
  // the nearer upper one. The empty default of the real column likewise becomes its lower bound,
  // 0.5, shown as 5.00000000000000e-01.
  Column(type, 1).SetMin(0), Column(type, 1).SetMax(100), Column(type, 1).SetDefault("500");
  Column(type, 2).SetMin(0.5), Column(type, 2).SetMax(2.5), Column(type, 2).SetDefault("");
  // Empty text is displayed as a single space, for the name as well as for the default.
  Column(type, 3).SetName(""), Column(type, 3).SetDefault("");
  Column(type, 4).SetFieldHeaders(new PArray<StHeader>());
  std::vector<std::string> cells;
  std::string caption, number;
  script
      .Inspect([&](TDialog& d) {
        caption = d.GetWindowText();
        number = GetWindowText(d.GetDlgItem(idTypeNumber));
        // Row 0 is the title row, so four columns give five rows of five cells, collected row by
        // row in the order of `want`.
        for (int32_t row = 0; row <= 4; ++row)
          for (int32_t col = 0; col <= 4; ++col) cells.push_back(Cell(d, row, col));
      })
      .Click(IDCANCEL);
  EXPECT_FALSE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(caption, "Структура типа");
  char expected[64];
  // The table dialog prints the type number in exponent form with 14 decimals; the expected text
  // must use the same format because the comparison is by string.
  std::snprintf(expected, sizeof expected, "%.14e", type.GetNumber());
  EXPECT_EQ(number, expected);
  const std::vector<std::string> want = {
      "Номер",
      "Название  колонки",
      "Тип колонки",
      "Диапазон значений",
      "Значение по умолчанию", //
      "1",
      "Длина",
      "Целый",
      "0 .. 100",
      "0", //
      "2",
      "c2",
      "Действительный",
      "0.5 .. 2.5",
      "5.00000000000000e-01", //
      "3",
      " ",
      "Строка",
      "0",
      " ", //
      "4",
      "c4",
      "Запись",
      "Показать запись",
      "0", //
  };
  EXPECT_EQ(cells, want);
  // The replaced defaults are in the type itself although the dialog was cancelled: merely showing
  // the columns writes them back.
  EXPECT_EQ(Column(type, 1).GetDefault(), "0");
  EXPECT_EQ(Column(type, 3).GetDefault(), " ");
}

TEST_F(TypeStructureTest, CellEditsGoIntoTheTypeAndStayAfterCancel) {
  AtAttributeType type = TableType({colInt, colString});
  const double number = type.GetNumber();
  // The dialog opens with the name of column 1 in the editor, so the first text needs no cell to
  // be chosen. Enter commits each edit straight into the type, which is why Cancel cannot take it
  // back.
  script.SetText(idCellEdit, "Высота")
      .Key(VK_RETURN)
      .ChooseGridCell(idTypeGrid, 2, 4)
      .SetText(idCellEdit, "")
      .Key(VK_DELETE)
      .Key(VK_RETURN)
      .Click(IDCANCEL);
  EXPECT_FALSE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(Cp1251ToUtf8(Column(type, 1).GetName()), "Высота");
  EXPECT_EQ(Column(type, 2).GetDefault(), " ");
  // Cancel returns false and skips the renumbering, but it is no rollback.
  EXPECT_EQ(type.GetNumber(), number);
}

TEST_F(TypeStructureTest, AddedColumnRenumbersOnOkOnly) {
  AtAttributeType type = TableType({colInt});
  const double number = type.GetNumber();
  std::string kind;
  // Adding appends a row and moves the editor to its name cell, so the text that follows names the
  // new column. There is no Enter here: OK commits the open editor first.
  script.Click(idStructAdd)
      .Inspect([&](TDialog& d) { kind = Cell(d, 2, 2); })
      .SetText(idCellEdit, "Ширина")
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(kind, "Целый");
  ASSERT_EQ(type.GetHeaders().Count(), 3u);
  EXPECT_EQ(Cp1251ToUtf8(Column(type, 2).GetName()), "Ширина");
  EXPECT_EQ(Column(type, 2).GetKind(), colInt);
  EXPECT_EQ(Column(type, 2).GetDefault(), "0");
  EXPECT_NE(type.GetNumber(), number);
  // Renumbering hands the old number over to the previous number, which links the new structure to
  // the one it came from.
  EXPECT_EQ(type.GetPrevNumber(), number);

  const double second = type.GetNumber();
  // The same type goes through a second time. The added column survives Cancel (4 headers), while
  // both numbers stay as the first OK left them.
  script.Click(idStructAdd).Click(IDCANCEL);
  EXPECT_FALSE(ChangeNewType(nullptr, type));
  EXPECT_EQ(type.GetHeaders().Count(), 4u);
  EXPECT_EQ(type.GetNumber(), second);
  EXPECT_EQ(type.GetPrevNumber(), number);
}

TEST_F(TypeStructureTest, TableKindSwitchedAndBackRenumbers) {
  AtAttributeType type = TableType({colInt});
  const double number = type.GetNumber();
  bool rowCountShown = false;
  // The row count field is visible once the fixed table is chosen. Going back to the variable
  // table restores the old structure, yet the type is still renumbered on OK: the switch itself
  // counts, with no comparison of start and end.
  script.Click(idTypeFixed)
      .Inspect([&](TDialog& d) { rowCountShown = IsWindowVisible(d.GetDlgItem(idTypeRowCount)); })
      .Click(idTypeVariable)
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_TRUE(rowCountShown);
  EXPECT_EQ(type.GetStructure(), structVariableTable);
  EXPECT_EQ(type.GetPrevNumber(), number);
}

TEST_F(TypeStructureTest, RefusedRowCountThenValidRenumbersOnce) {
  AtAttributeType type = TableType({colInt}, structFixedTable);
  type.SetRowCount(3);
  const double number = type.GetNumber();
  // The added column already calls for a new number when the row count 500 is refused. The refusal
  // takes two message boxes, after which the dialog is still open and accepts 7.
  script.Click(idStructAdd)
      .SetText(idTypeRowCount, "500")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .SetText(idTypeRowCount, "7")
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(type.GetRowCount(), 7);
  // This shows that the refused OK did not renumber. Had it done so, the second OK would have
  // pushed an intermediate number into the previous number instead of the original one.
  EXPECT_EQ(type.GetPrevNumber(), number);
  EXPECT_NE(type.GetNumber(), number);
}

TEST_F(TypeStructureTest, RealCellAcceptsItsRangeOnly) {
  AtAttributeType type = TableType({colFloat});
  Column(type, 1).SetMin(0.5), Column(type, 1).SetMax(2.5), Column(type, 1).SetDefault("1");
  // 3 is above 2.5, so Enter brings up the box and leaves the editor open for the next text. 1.7
  // is accepted and stored as typed, not in the exponent form used for a replaced default.
  script.ChooseGridCell(idTypeGrid, 1, 4)
      .SetText(idCellEdit, "3")
      .Key(VK_RETURN)
      .Box(IDOK, "Ошибка ввода действительного числа. \n Разрешенный диапазон: 0.5 .. 2.5.")
      .SetText(idCellEdit, "1.7")
      .Key(VK_RETURN)
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(Column(type, 1).GetDefault(), "1.7");
}

TEST_F(TypeStructureTest, IntCellWithoutRangeTakesShortRange) {
  AtAttributeType type = TableType({colInt, colUnsignedInt});
  // Neither column has a range set, so the 16-bit limits of the kind apply. 32768 is one above the
  // signed maximum and 65536 one above the unsigned one; -32768 and 65535 are the last values that
  // pass.
  script.ChooseGridCell(idTypeGrid, 1, 4)
      .SetText(idCellEdit, "32768")
      .Key(VK_RETURN)
      .Box(IDOK)
      .SetText(idCellEdit, "-32768")
      .Key(VK_RETURN)
      .ChooseGridCell(idTypeGrid, 2, 4)
      .SetText(idCellEdit, "65536")
      .Key(VK_RETURN)
      .Box(IDOK)
      .SetText(idCellEdit, "65535")
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(Column(type, 1).GetDefault(), "-32768");
  EXPECT_EQ(Column(type, 2).GetDefault(), "65535");
}

TEST_F(TypeStructureTest, OkRefusedWhileTheCellHoldsARefusedNumber) {
  AtAttributeType type = TableType({colInt});
  const double number = type.GetNumber();
  // The added column would cause a renumbering if OK got through, so the unchanged number below
  // proves that it did not.
  script.Click(idStructAdd)
      .ChooseGridCell(idTypeGrid, 1, 4)
      .SetText(idCellEdit, "99999")
      .Key(VK_RETURN)
      .Box(IDOK)
      .Click(IDOK) // the refused edit keeps the focus: the click does not reach OK
      .Box(IDOK)
      .Click(IDCANCEL);
  EXPECT_FALSE(ChangeNewType(nullptr, type));
  EXPECT_EQ(type.GetNumber(), number);
  EXPECT_EQ(type.GetHeaders().Count(), 3u);
  // The refused text 99999 never reaches the type; Cancel drops it and the former default remains.
  EXPECT_EQ(Column(type, 1).GetDefault(), "0");
}

TEST_F(TypeStructureTest, TextLengthCutsLongDefaultsWhenShown) {
  AtAttributeType type = TableType({colString, colString});
  Column(type, 1).SetMaxLength(3), Column(type, 1).SetDefault("abcde");
  Column(type, 2).SetMaxLength(3), Column(type, 2).SetDefault("abcd");
  script.Click(IDCANCEL);
  // Even the read-only view writes the shortened default back: "abcde" with a maximum length of 3
  // is "abc" afterwards.
  ViewOwnType(nullptr, type);
  EXPECT_EQ(Column(type, 1).GetDefault(), "abc");
  EXPECT_EQ(Column(type, 2).GetDefault(), "abcd");
}

TEST_F(TypeStructureTest, EmptyValueListOpensNoEditorAndAFullOneAList) {
  AtAttributeType type = TableType({colInt, colString});
  // An empty list differs from no list: the column still takes its values from a list, but there
  // is nothing to choose from, so the default cell opens no editor.
  Column(type, 1).SetValueList(new PArray<std::string>());
  auto* list = new PArray<std::string>();
  list->Add(new std::string(Utf8ToCp1251("Сталь")));
  list->Add(new std::string(Utf8ToCp1251("Медь")));
  Column(type, 2).SetValueList(list);
  // Starting with true makes the check below fail if the lambda never runs.
  bool emptyOpened = true;
  std::string shown;
  script.ChooseGridCell(idTypeGrid, 1, 4)
      .Inspect(
          [&](TDialog& d) { emptyOpened = static_cast<detail::StructureGridDialog&>(d).GetCellEditor(); })
      .ChooseGridCell(idTypeGrid, 2, 4)
      .Inspect([&](TDialog& d) { shown = GetWindowText(d.GetDlgItem(idTypeCellCombo)); })
      .ChooseItem(idTypeCellCombo, "Медь")
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_FALSE(emptyOpened);
  // The combo box opens on the first entry of the list. The choice made in it is stored by OK
  // without an Enter.
  EXPECT_EQ(shown, "Сталь");
  EXPECT_EQ(Cp1251ToUtf8(Column(type, 2).GetDefault()), "Медь");
}

TEST_F(TypeStructureTest, KindChangedThroughTheKindDialog) {
  AtAttributeType type = TableType({colInt, colInt});
  Column(type, 2).SetDefault("12");
  const double number = type.GetNumber();
  std::vector<std::string> row;
  // Cell 2 of a row opens a button that leads to the kind dialog. The first OK closes that dialog,
  // the second one the type dialog.
  script.ChooseGridCell(idTypeGrid, 2, 2)
      .Click(idTypeCellType)
      .Check(idKindString)
      .Click(IDOK)
      .Inspect([&](TDialog& d) {
        row = {Cell(d, 2, 2), Cell(d, 2, 3), Cell(d, 2, 4)};
      })
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  // Changing the kind resets what belonged to the old one: the default "12" does not survive as
  // text but becomes a space, the empty default of a string.
  EXPECT_EQ(row, (std::vector<std::string>{"Строка", "0", " "}));
  EXPECT_EQ(Column(type, 2).GetKind(), colString);
  EXPECT_EQ(Column(type, 2).GetDefault(), " ");
  EXPECT_EQ(Column(type, 1).GetKind(), colInt);
  EXPECT_EQ(type.GetPrevNumber(), number);
}

TEST_F(TypeStructureTest, RangeNarrowsTheKindAndRenumbers) {
  AtAttributeType type = TableType({colChar});
  const double number = type.GetNumber();
  std::string range;
  // The range 0 .. 200 does not fit a signed char, which ends at 127, so the column turns into
  // colUnsignedChar. That change of kind is what renumbers the type.
  script.ChooseGridCell(idTypeGrid, 1, 3)
      .Click(idTypeCellRange)
      .SetText(idRangeMin, "0")
      .SetText(idRangeMax, "200")
      .Click(IDOK)
      .Inspect([&](TDialog& d) { range = Cell(d, 1, 3); })
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(range, "0 .. 200");
  EXPECT_EQ(Column(type, 1).GetKind(), colUnsignedChar);
  EXPECT_EQ(Column(type, 1).GetMax(), 200.0);
  EXPECT_EQ(type.GetPrevNumber(), number);

  // A range that the kind holds changes no structure.
  const double second = type.GetNumber();
  // Only the maximum is entered, the minimum stays 0 from before. 0 .. 100 would also fit a signed
  // char, but the present kind already holds it and is kept, so the number stays too.
  script.ChooseGridCell(idTypeGrid, 1, 3)
      .Click(idTypeCellRange)
      .SetText(idRangeMax, "100")
      .Click(IDOK)
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  EXPECT_EQ(type.GetNumber(), second);
  EXPECT_EQ(Column(type, 1).GetKind(), colUnsignedChar);
}

TEST_F(TypeStructureTest, ListMadeAndFilledThroughTheColumnDialogs) {
  AtAttributeType type = TableType({colInt});
  std::string range;
  // Choosing "from list" changes the range cell into the entry to the list dialog, so the kind
  // dialog has to come first. The list is filled there, closed with its own OK button, and only
  // then can the default cell offer "20".
  script.ChooseGridCell(idTypeGrid, 1, 2)
      .Click(idTypeCellType)
      .Check(idKindFromList)
      .Click(IDOK)
      .Inspect([&](TDialog& d) { range = Cell(d, 1, 3); })
      .ChooseGridCell(idTypeGrid, 1, 3)
      .Click(idTypeCellList)
      .SetText(idListEntry, "10")
      .Click(idListAdd)
      .SetText(idListEntry, "20")
      .Click(idListAdd)
      .Click(idListOk)
      .ChooseGridCell(idTypeGrid, 1, 4)
      .ChooseItem(idTypeCellCombo, "20")
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(range, "Показать список");
  ASSERT_TRUE(Column(type, 1).HasValueList());
  ASSERT_EQ(Column(type, 1).GetValueList()->Count(), 2u);
  EXPECT_EQ(*(*Column(type, 1).GetValueList())[1], "20");
  EXPECT_EQ(Column(type, 1).GetDefault(), "20");
}

TEST_F(TypeStructureTest, DeleteAndMoveColumns) {
  AtAttributeType type = TableType({colInt, colString, colDouble});
  // Addresses are taken before the dialog runs so that the surviving column can be recognised by
  // identity and not only by name.
  StHeader* second = &Column(type, 2);
  StHeader* third = &Column(type, 3);
  std::vector<std::string> names;
  // Deleting row 1 leaves c2, c3. Move takes the column of the current row, c3, and the next cell
  // chosen names its destination, row 1, giving c3, c2. The next delete removes c3, and the last
  // one has no effect.
  script.ChooseGridCell(idTypeGrid, 1, 1)
      .Click(idStructDelete)
      .ChooseGridCell(idTypeGrid, 2, 1)
      .Click(idStructMove)
      .ChooseGridCell(idTypeGrid, 1, 1)
      .Inspect([&](TDialog& d) {
        names = {Cell(d, 1, 1), Cell(d, 1, 2), Cell(d, 2, 1), Cell(d, 2, 2)};
      })
      .Click(idStructDelete)
      .Click(idStructDelete) // one visible column left: nothing
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(names, (std::vector<std::string>{"c3", "Действительный", "c2", "Строка"}));
  ASSERT_EQ(type.GetHeaders().Count(), 2u);
  // The remaining header is the very object that was column 2 at the start: deleting and moving
  // keep the headers and do not rebuild them.
  EXPECT_EQ(&Column(type, 1), second);
  (void)third;
}

TEST_F(TypeStructureTest, RecordOpenedAndItsFieldsEdited) {
  AtAttributeType type = TableType({colRecord});
  auto* fields = new PArray<StHeader>();
  // As in a table, field 0 is the hidden service field, so a record with one visible field needs
  // two headers.
  fields->Add(new StHeader());
  fields->Add(new StHeader());
  Column(type, 1).SetFieldHeaders(fields);
  const double number = type.GetNumber();
  std::string caption;
  // Inside the record dialog the editor again starts on the first visible name, so "Поле" goes to
  // field 1 and "Второе" to the added field 2.
  script.ChooseGridCell(idTypeGrid, 1, 3)
      .Click(idTypeCellRecord)
      .Inspect([&](TDialog& d) { caption = d.GetWindowText(); })
      .SetText(idCellEdit, "Поле")
      .Click(idStructAdd)
      .SetText(idCellEdit, "Второе")
      .Click(idRecordOk)
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(caption, "Запись в типе \"Деталь\" колонка \"c1\"");
  PArray<StHeader>* got = Column(type, 1).GetFieldHeaders();
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->Count(), 3u);
  EXPECT_EQ(Cp1251ToUtf8((*got)[1]->GetName()), "Поле");
  EXPECT_EQ(Cp1251ToUtf8((*got)[2]->GetName()), "Второе");
  EXPECT_EQ((*got)[2]->GetKind(), colInt);
  // Editing the fields of a record alters the structure of the type that contains it, so the outer
  // type is renumbered.
  EXPECT_EQ(type.GetPrevNumber(), number);
}

TEST_F(TypeStructureTest, KeysAndPasswordChangeWithoutRenumbering) {
  AtAttributeType type = TableType({colInt});
  // The dialog steps fill only the first and third keys; this fourth one is set beforehand to show
  // that confirming the key dialog leaves it alone.
  type.SetKey(3, 99);
  const double number = type.GetNumber();
  script.Click(idTypeKeys)
      .SetText(idKeyFirst, "5")
      .SetText(idKeyThird, "7")
      .Click(IDOK)
      .Click(idTypePassword)
      .SetText(idPasswordEdit, "sekret")
      .Click(IDOK)
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(type.GetKey(0), 5u);
  EXPECT_EQ(type.GetKey(1), 0u);
  EXPECT_EQ(type.GetKey(2), 7u);
  EXPECT_EQ(type.GetKey(3), 99u);
  EXPECT_TRUE(type.HasPassword());
  EXPECT_TRUE(type.CmpPassword("sekret"));
  EXPECT_FALSE(type.CmpPassword("other"));
  // Keys and password are not part of the structure: the call reports a change, but the number
  // stays.
  EXPECT_EQ(type.GetNumber(), number);
  // The script keeps a record of what it did, and the typed password must not appear in its
  // description.
  EXPECT_EQ(script.Record().Describe().find("sekret"), std::string::npos);
}

TEST_F(TypeStructureTest, RefusedKeysThenCancelLeaveTheKeys) {
  AtAttributeType type = TableType({colInt});
  type.SetKey(0, 4);
  // 70000 is refused with two boxes and the key dialog stays open. The first Cancel closes it, the
  // second closes the type dialog, and key 0 keeps its 4.
  script.Click(idTypeKeys)
      .SetText(idKeyFirst, "70000")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .Click(IDCANCEL)
      .Click(IDCANCEL);
  EXPECT_FALSE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(type.GetKey(0), 4u);
}

TEST_F(TypeStructureTest, ReadOnlyOpensOnlyListsAndRecords) {
  AtAttributeType type = TableType({colInt, colRecord});
  auto* list = new PArray<std::string>();
  list->Add(new std::string("a"));
  Column(type, 1).SetValueList(list);
  auto* fields = new PArray<StHeader>();
  fields->Add(new StHeader());
  fields->Add(new StHeader());
  Column(type, 2).SetFieldHeaders(fields);
  const double number = type.GetNumber();
  // Each flag starts with the value that would fail its check, so a lambda that never ran cannot
  // pass unnoticed.
  bool okEnabled = true, addVisible = true, nameOpened = true, entryEnabled = true, recordAdd = true;
  std::string cancel;
  // In read-only mode the name cell opens no editor, but the list and record cells still lead to
  // their dialogs, which are then read-only as well: the list entry is disabled and the record has
  // no visible Add button.
  script
      .Inspect([&](TDialog& d) {
        okEnabled = IsWindowEnabled(d.GetDlgItem(IDOK));
        addVisible = IsWindowVisible(d.GetDlgItem(idStructAdd));
        cancel = GetWindowText(d.GetDlgItem(IDCANCEL));
      })
      .ChooseGridCell(idTypeGrid, 1, 1)
      .Inspect([&](TDialog& d) { nameOpened = static_cast<detail::StructureGridDialog&>(d).GetCellEditor(); })
      .ChooseGridCell(idTypeGrid, 1, 3)
      .Click(idTypeCellList)
      .Inspect([&](TDialog& d) { entryEnabled = IsWindowEnabled(d.GetDlgItem(idListEntry)); })
      .Click(IDCANCEL)
      .ChooseGridCell(idTypeGrid, 2, 3)
      .Click(idTypeCellRecord)
      .Inspect([&](TDialog& d) { recordAdd = IsWindowVisible(d.GetDlgItem(idStructAdd)); })
      .Click(idRecordOk)
      .Click(IDCANCEL);
  ViewOwnType(nullptr, type);
  ExpectNoRefusal();
  EXPECT_FALSE(okEnabled);
  EXPECT_FALSE(addVisible);
  EXPECT_EQ(cancel, "Выход");
  EXPECT_FALSE(nameOpened);
  EXPECT_FALSE(entryEnabled);
  EXPECT_FALSE(recordAdd);
  EXPECT_EQ(type.GetNumber(), number);
  // The type dialog was opened first, yet the list and record dialogs hold entries 0 and 1:
  // entries follow the order in which dialogs close, so the outer one comes last.
  ASSERT_EQ(script.Record().Dialogs.size(), 3u);
  EXPECT_EQ(script.Record().Dialogs[0].Id, static_cast<uint32_t>(idLstStringDlg));
  EXPECT_EQ(script.Record().Dialogs[1].Id, static_cast<uint32_t>(idViewTRecAtrDlg));
}

TEST_F(TypeStructureTest, SimpleTypesShowNameAndFixedNumber) {
  AtAttributeType text;
  text.SetStructure(structString);
  text.SetName("old");
  text.SetNumber(12.5);
  std::string caption, number;
  script
      .Inspect([&](TDialog& d) {
        caption = d.GetWindowText();
        number = GetWindowText(d.GetDlgItem(idTypeNumber));
      })
      .SetText(idTypeName, "Марка")
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, text));
  ExpectNoRefusal();
  EXPECT_EQ(caption, "Тип атрибута - строка");
  // Types without columns print their number with six plain decimals, unlike the exponent form of
  // the table dialog.
  EXPECT_EQ(number, "12.500000");
  EXPECT_EQ(Cp1251ToUtf8(text.GetName()), "Марка");
  // A new name counts as a change but leaves the number alone.
  EXPECT_EQ(text.GetNumber(), 12.5);

  AtAttributeType value;
  value.SetStructure(structNumber);
  script.Inspect([&](TDialog& d) { caption = d.GetWindowText(); }).Click(IDOK);
  EXPECT_FALSE(ChangeNewType(nullptr, value)); // nothing changed
  EXPECT_EQ(caption, "Тип атрибута - число");

  bool okEnabled = true;
  script.Inspect([&](TDialog& d) { okEnabled = IsWindowEnabled(d.GetDlgItem(IDOK)); })
      .Click(idTypeKeys)
      .Click(IDCANCEL)
      .Click(IDCANCEL);
  ViewOwnType(nullptr, value);
  ExpectNoRefusal();
  EXPECT_FALSE(okEnabled);
}

TEST_F(TypeStructureTest, SimpleTypeKeysCountAsChanged) {
  AtAttributeType value;
  value.SetStructure(structNumber);
  // The same kind of type reports false when OK is pressed with nothing touched; a key edited in
  // the nested dialog is enough to make it true.
  script.Click(idTypeKeys).SetText(idKeySecond, "33").Click(IDOK).Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, value));
  ExpectNoRefusal();
  EXPECT_EQ(value.GetKey(1), 33u);
}

TEST_F(TypeStructureTest, ArrowsAndScrollingMoveTheEditor) {
  AtAttributeType type = TableType({colInt, colString});
  std::vector<int32_t> editors;
  // Notes the id of the open editor after each move, or 0 when none is open.
  const auto note = [&](TDialog& d) {
    TWindow* editor = static_cast<detail::StructureGridDialog&>(d).GetCellEditor();
    editors.push_back(editor ? editor->GetId() : 0);
  };
  // The trace starts at row 1, column 1. Ctrl+Right leaves the text edit for the kind button,
  // Right goes on to the range button, Down reaches the range button of row 2, Left its kind
  // button, and scrolling closes the editor, hence the final 0.
  script.SetText(idCellEdit, "Имя")
      .Key(VK_RIGHT, modCtrl)
      .Inspect(note)
      .Key(VK_RIGHT)
      .Inspect(note)
      .Key(VK_DOWN)
      .Inspect(note)
      .Key(VK_LEFT)
      .Inspect(note)
      .Scroll(idTypeGrid, true, 1)
      .Inspect(note)
      .Click(IDOK);
  EXPECT_TRUE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(editors,
            (std::vector<int32_t>{idTypeCellType, idTypeCellRange, idTypeCellRange, idTypeCellType, 0}));
  // Leaving the cell with the arrow key committed the name; no Enter was sent.
  EXPECT_EQ(Cp1251ToUtf8(Column(type, 1).GetName()), "Имя");
}

TEST_F(TypeStructureTest, RecordMadeThroughTheKindDialogShowsItsFields) {
  AtAttributeType type = TableType({colString});
  int32_t fieldRows = 0;
  script.ChooseGridCell(idTypeGrid, 1, 2)
      .Click(idTypeCellType)
      .Check(idKindRecord)
      .Click(IDOK)
      .ChooseGridCell(idTypeGrid, 1, 3)
      .Click(idTypeCellRecord)
      .Inspect([&](TDialog& d) { fieldRows = GridOf(d).GetRows(); })
      .Inspect([&](TDialog& d) { GridOf(d).SetProp(VBXP_COLWIDTH, 77, 2); })
      .Click(idRecordOk)
      .Click(IDCANCEL);
  EXPECT_FALSE(ChangeNewType(nullptr, type));
  ExpectNoRefusal();
  EXPECT_EQ(Column(type, 1).GetKind(), colRecord);
  ASSERT_NE(Column(type, 1).GetFieldHeaders(), nullptr);
  // A record made through the kind dialog starts with two headers, the service field and one
  // visible field. The grid therefore has two rows, the titles and that field.
  EXPECT_EQ(Column(type, 1).GetFieldHeaders()->Count(), 2u);
  EXPECT_EQ(fieldRows, 2);
  // The width was set in the grid of the record dialog but is read from the type: the record grid
  // stores its column widths there.
  EXPECT_EQ(type.GetColumnWidth(2), 77);
}

TEST_F(TypeStructureTest, GridFitsTheRowCountEditAndTheScreen) {
  AtAttributeType narrow = TableType({colInt}, structFixedTable);
  // Four columns of 10 make the grid narrower than the row count edit needs, so the edit decides
  // the width and the grid ends 8 pixels to its right.
  for (int i = 1; i <= 4; ++i) narrow.SetColumnWidth(i, 10);
  TRect grid, edit, window;
  script
      .Inspect([&](TDialog& d) {
        ::GetWindowRect(GridOf(d).GetHandle(), grid);
        ::GetWindowRect(d.GetDlgItem(idTypeRowCount), edit);
      })
      .Click(IDCANCEL);
  ChangeNewType(nullptr, narrow);
  EXPECT_EQ(grid.right, edit.right + 8);

  // 80 rows and four columns of 600, 2400 in all, ask for a very large window; it must still be
  // placed and limited so that it lies wholly on the screen.
  std::vector<unsigned char> many(80, colInt);
  AtAttributeType tall = TableType(many);
  for (int i = 1; i <= 4; ++i) tall.SetColumnWidth(i, 600);
  script.Inspect([&](TDialog& d) { window = d.GetWindowRect(); }).Click(IDCANCEL);
  ChangeNewType(nullptr, tall);
  EXPECT_GE(window.top, 0);
  EXPECT_GE(window.left, 0);
  EXPECT_LE(window.bottom, GetSystemMetrics(SM_CYSCREEN) - 1);
  EXPECT_LE(window.right, GetSystemMetrics(SM_CXSCREEN) - 1);
  ExpectNoRefusal();
}

TEST_F(TypeStructureTest, NonTableGivenToTheGridDialogCancels) {
  AtAttributeType text;
  text.SetStructure(structString);
  bool changed = true;
  ViewTypeAtrDlg dialog(nullptr, idViewTypeAtrDlg, text, false, &changed);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  // No steps were queued, so Execute has to return IDCANCEL of its own accord; a step count of 0
  // confirms that no script step took part.
  EXPECT_EQ(script.StepsRun(), 0);
}

} // namespace

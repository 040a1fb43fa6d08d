// The value dialogs driven by scripts: string, number, fixed and variable table values with record
// columns. Every value is compared cell by cell with one built directly through the model.
#include "vrtattr/dialogs/value_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/cell_editors.h"
#include "vrtattr/dialogs/key_dialog.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

// Plays scripted user steps into the attribute value dialogs and compares the edited value with a
// second one, built from the same type and changed directly through the model. A test first queues
// its steps and then opens the dialog, so the lambdas given to Inspect run while the dialog is up
// and leave their findings in locals that are checked afterwards. Table tests must also put their
// type into the current type library before opening, because the dialog looks it up there. That
// library pointer and the flag for a changed catalogue are globals, which the fixture resets
// around each test.
std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// Texts are converted to the code page here, so callers write plain UTF-8 literals. The new header
// is handed on to a header array by its callers.
StHeader* Header(unsigned char kind, const char* def, const char* name = "") {
  auto* h = new StHeader();
  h->SetKind(kind);
  h->SetDefault(Cp(def));
  h->SetName(Cp(name));
  return h;
}

// Builds a type with the row column and one value column. The value therefore sits in column 1,
// row 0, which is the cell the string and number tests read and set.
std::unique_ptr<AtAttributeType> ScalarType(StructureKind structure) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetName(Cp(structure == structNumber ? "Число" : "Строка"));
  t->SetStructure(structure);
  PArray<StHeader>& h = t->GetHeaders();
  h.Flush(defDelete);
  h.Add(Header(colUnsignedInt, "25"));
  h.Add(structure == structNumber ? Header(colDouble, "12") : Header(colString, "текст"));
  return t;
}

// Row column; "Целое" int 5 (keys 3); "Вещ" float 1.5 (header range 0, 0); "Имя" string "abc"; "Запись"
// record (row field, int 7, double 0.5).
std::unique_ptr<AtAttributeType> TableType(StructureKind structure, int rows = 1) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetName(Cp("Таблица"));
  t->SetStructure(structure);
  t->SetRowCount(rows);
  PArray<StHeader>& h = t->GetHeaders();
  // Emptied first so that the column numbers are fixed by the Add calls below: 0 for the row
  // column, 1 to 4 for the data columns.
  h.Flush(defDelete);
  h.Add(Header(colUnsignedInt, "25"));
  h.Add(Header(colInt, "5", "Целое"));
  // Key 3 is the value that the test of missing field keys expects to find again in column 1.
  h[1]->SetFieldKey(3);
  h.Add(Header(colFloat, "1.5", "Вещ"));
  h.Add(Header(colString, "abc", "Имя"));
  StHeader* rec = Header(colRecord, "0", "Запись");
  // The record's row field takes index 0, so the int is field 1 and the double field 2. These are
  // the numbers Sub() is called with.
  auto* fields = new PArray<StHeader>();
  fields->Add(Header(colUnsignedInt, "25"));
  fields->Add(Header(colInt, "7", "Поле"));
  fields->Add(Header(colDouble, "0.5", "Дробь"));
  rec->SetFieldHeaders(fields);
  h.Add(rec);
  return t;
}

// Relies on the order of the kind constants: up to colUnsignedChar one byte, colDouble eight, the
// rest four. It has no answer for strings or records, so the caller asks only for kinds from
// colChar to colDouble.
size_t CellSize(unsigned char kind) { return kind <= colUnsignedChar ? 1 : kind == colDouble ? 8 : 4; }

// Kind byte, field key and every cell alike (widths are the grid's and not compared).
void ExpectSameColumn(const Column& got, const Column& want, const std::string& where) {
  // An ASSERT leaves this function at once, so with different kinds the cells below are not cast
  // to a wrong type. The whole kind byte is compared, while GetKind() chooses the branch.
  ASSERT_EQ(got.GetKindByte(), want.GetKindByte()) << where;
  EXPECT_EQ(got.GetFieldKey(), want.GetFieldKey()) << where;
  const unsigned char kind = got.GetKind();
  if (kind == colRecord) {
    // A record column is compared through its sub-columns, field by field. The path grows with the
    // depth: a difference in the second data field of column 4 is reported as "column 4/2".
    ASSERT_TRUE(got.GetSubColumns() && want.GetSubColumns()) << where;
    ASSERT_EQ(got.GetSubColumns()->Count(), want.GetSubColumns()->Count()) << where;
    for (size_t i = 0; i < got.GetSubColumns()->Count(); ++i)
      ExpectSameColumn(*(*got.GetSubColumns())[i], *(*want.GetSubColumns())[i],
                       where + "/" + std::to_string(i));
    return;
  }
  ASSERT_EQ(got.Count(), want.Count()) << where;
  for (int r = 0; r < got.Count(); ++r) {
    if (kind == colString) {
      EXPECT_EQ(*static_cast<std::string*>(got[r]), *static_cast<std::string*>(want[r]))
          << where << " row " << r;
    } else if (kind >= colChar && kind <= colDouble) {
      // Compares the bytes, not the numbers, so a real that was written out as text and read back
      // with a tiny loss counts as different.
      EXPECT_EQ(std::memcmp(got[r], want[r], CellSize(kind)), 0) << where << " row " << r;
    }
  }
}

// Passwords are not compared here. Tests that change one check it separately with CmpPassword().
void ExpectSameValue(const AtObjAttribute& got, const AtObjAttribute& want) {
  ASSERT_EQ(got.GetColumns().Count(), want.GetColumns().Count());
  for (size_t c = 0; c < got.GetColumns().Count(); ++c)
    ExpectSameColumn(*got.GetColumns()[c], *want.GetColumns()[c], "column " + std::to_string(c));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(got.GetKey(k), want.GetKey(k)) << "key " << k;
}

// For a record column the second index of GetVal() picks a field, not a row, and the pointer leads
// to that field's Column. The cast holds for record columns only; in TableType() that is column 4.
Column& Sub(const AtObjAttribute& v, int col, int field) {
  return *static_cast<Column*>(v.GetVal(col, field));
}

bool Enabled(TDialog& d, int32_t id) { return ::IsWindowEnabled(d.GetDlgItem(id)); }
bool Visible(TDialog& d, int32_t id) { return ::IsWindowVisible(d.GetDlgItem(id)); }

// The local types of a document: the tested type is found in the current type library.
class ValueDialogTest : public ScriptedDialogTest {
protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    TypeCatalogueChanged = false;
  }
  void TearDown() override {
    // Cleared so that the next test does not find this test's type. The test of a missing type
    // depends on an empty library.
    CurrentTypeLibrary = nullptr;
    TypeCatalogueChanged = false;
    ScriptedDialogTest::TearDown();
  }
  // The library gets a copy, and the test keeps its own type to build the expected value from. A
  // repeated call, as from the loops that open a table several times, replaces the earlier type.
  void UseTypes(const AtAttributeType& type) {
    types_.Flush(defDelete);
    types_.Add(new AtAttributeType(type));
    CurrentTypeLibrary = new LibTypeAttr(types_);
  }
  // Runs the dialog to its end and returns its verdict: true when it was left with the change
  // accepted, false after Cancel. The steps must be queued before the call. Each run is followed
  // by a check that the script noted no refused step, so a step that finds no place fails the
  // test.
  bool Edit(AtObjAttribute& value, bool readOnly = false, bool password = true) {
    const bool result = EditAttributeValue(nullptr, &next, &previous, &value, readOnly, password, "");
    ExpectNoRefusal();
    return result;
  }

  PArray<AtAttributeType> types_;
  // The two neighbour flags go to the dialog by address. A test that needs the Next button sets
  // `next` to 1 before it calls Edit().
  char next = 0;
  char previous = 0;
};

// ---- string and number values ----

TEST_F(ValueDialogTest, ANumberIsShownWithFourteenDecimalsAndOkWithoutChangeStoresNothing) {
  auto t = ScalarType(structNumber);
  AtObjAttribute value(StHeaderAttr(), *t, "", "");
  std::string shown;
  std::string caption;
  script
      .Inspect([&](TDialog& d) {
        shown = ::GetWindowText(d.GetDlgItem(idValueEdit));
        caption = d.GetWindowText();
      })
      .Click(IDOK);
  // OK returns true even without a change, so only the catalogue flag tells that nothing was
  // stored.
  EXPECT_TRUE(Edit(value));
  EXPECT_EQ(shown, "1.20000000000000e+01");
  EXPECT_EQ(caption, "Число");
  EXPECT_FALSE(TypeCatalogueChanged);
  ExpectSameValue(value, AtObjAttribute(StHeaderAttr(), *t, "", ""));
}

TEST_F(ValueDialogTest, ARefusedNumberLeavesTheValueUntouchedUntilCorrected) {
  auto t = ScalarType(structNumber);
  AtObjAttribute value(StHeaderAttr(), *t, "", "");
  // Filled by a step that runs after both boxes while the dialog is still open. It must read 12,
  // the default of the header, which shows that the refused text did not reach the value.
  double during = 0;
  // The edit reports as it loses the focus to OK, and OK reports again.
  script.SetText(idValueEdit, "1e400")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .Inspect([&](TDialog&) { during = *static_cast<double*>(value.GetVal(1, 0)); })
      .SetText(idValueEdit, "2.5")
      .Click(IDOK);
  EXPECT_TRUE(Edit(value));
  EXPECT_EQ(during, 12.0);
  ASSERT_EQ(script.Record().Boxes.size(), 2u);
  AtObjAttribute want(StHeaderAttr(), *t, "", "");
  // The expected value takes the same text through the model, so both sides hold the same bits and
  // can be compared byte by byte.
  want.SetDef("2.5", 1, 0);
  ExpectSameValue(value, want);
  EXPECT_TRUE(TypeCatalogueChanged);
}

TEST_F(ValueDialogTest, AStringIsStoredAsCodePageText) {
  auto t = ScalarType(structString);
  AtObjAttribute value(StHeaderAttr(), *t, "", "");
  // The script types UTF-8, while the expected value below is set with code-page bytes. The two
  // agree only if the dialog converts the text when it stores it.
  script.SetText(idValueEdit, "Привет, мир").Click(IDOK);
  EXPECT_TRUE(Edit(value));
  AtObjAttribute want(StHeaderAttr(), *t, "", "");
  want.SetDef(Cp("Привет, мир").c_str(), 1, 0);
  ExpectSameValue(value, want);
  EXPECT_TRUE(TypeCatalogueChanged);
}

TEST_F(ValueDialogTest, NavigationAsksOnlyAfterAChange) {
  struct Case {
    const char* what;
    const char* typed; // null: no change
    int32_t answer;    // 0: no question
    bool result;
    const char* stored;
  };
  const Case cases[] = {
      {"no change", nullptr, 0, false, "текст"},
      {"typed, answered no", "новый", IDNO, false, "текст"},
      {"typed, answered yes", "новый", IDYES, true, "новый"},
  };
  for (const Case& c : cases) {
    auto t = ScalarType(structString);
    AtObjAttribute value(StHeaderAttr(), *t, "", "");
    // A nonzero flag enables its button, so Next must be usable and Previous must not. After the
    // dialog has closed through Next the pair must still read 1 and 0.
    next = 1;
    previous = 0;
    bool nextEnabled = false;
    bool previousEnabled = true;
    script.Inspect([&](TDialog& d) {
      nextEnabled = Enabled(d, idValueNext);
      previousEnabled = Enabled(d, idValuePrevious);
    });
    if (c.typed) script.SetText(idValueEdit, c.typed);
    script.Click(idValueNext);
    // Without a change no answer is queued and no box may come up. After typing, No gives false
    // and keeps the old text, Yes gives true and stores the new one.
    if (c.answer) script.Box(c.answer, "Атрибут был изменен.\nЗаписать изменения?");
    EXPECT_EQ(Edit(value), c.result) << c.what;
    EXPECT_EQ(next, 1) << c.what;
    EXPECT_EQ(previous, 0) << c.what;
    EXPECT_TRUE(nextEnabled) << c.what;
    EXPECT_FALSE(previousEnabled) << c.what;
    EXPECT_EQ(script.Record().Boxes.size(), c.answer ? 1u : 0u) << c.what;
    AtObjAttribute want(StHeaderAttr(), *t, "", "");
    want.SetDef(Cp(c.stored).c_str(), 1, 0);
    ExpectSameValue(value, want);
    // The script and its record live through the whole loop. Without the clearing the third case
    // would count two boxes, its own and that of the second case.
    script.Record().Boxes.clear();
  }
}

TEST_F(ValueDialogTest, PasswordStartsEmptyAndIsStoredInItsStoredForm) {
  auto t = ScalarType(structString);
  StHeaderAttr protectedValue;
  protectedValue.password = "старый";
  AtObjAttribute value(protectedValue, *t, "", "");
  // The question mark can only disappear if the step runs and reads the entry field, so an empty
  // result really comes from the dialog.
  std::string entry = "?";
  // Two dialogs are stacked here: the first OK closes the password entry, the second closes the
  // value dialog below it.
  script.Click(idValuePassword)
      .Inspect([&](TDialog& d) { entry = ::GetWindowText(d.GetDlgItem(idPasswordEdit)); })
      .SetText(idPasswordEdit, "secret")
      .Click(IDOK)
      .Click(IDOK);
  EXPECT_TRUE(Edit(value));
  EXPECT_EQ(entry, "");
  EXPECT_TRUE(value.CmpPassword("secret"));
  EXPECT_FALSE(value.CmpPassword("старый"));
  EXPECT_TRUE(value.GetStoredPassword().IsHashed());
  EXPECT_TRUE(TypeCatalogueChanged);
  // The script keeps a record of what it did. The typed password must not be readable in its
  // description, which is printed when a test fails.
  EXPECT_EQ(script.Record().Describe().find("secret"), std::string::npos);
}

TEST_F(ValueDialogTest, KeysAreSetFromTheKeyDialog) {
  auto t = ScalarType(structNumber);
  AtObjAttribute value(StHeaderAttr(), *t, "", "");
  // The first and third fields map to keys 0 and 2. The first OK closes the key dialog, the second
  // the value dialog, and the keys left alone must equal those of a fresh value.
  script.Click(idValueKeys).SetText(idKeyFirst, "7").SetText(idKeyThird, "65535").Click(IDOK).Click(IDOK);
  EXPECT_TRUE(Edit(value));
  AtObjAttribute want(StHeaderAttr(), *t, "", "");
  want.SetKey(0, 7);
  want.SetKey(2, 65535);
  ExpectSameValue(value, want);
  EXPECT_TRUE(TypeCatalogueChanged);
}

TEST_F(ValueDialogTest, TheHostEntryEditsACopyAndShowsReadOnlyInOtherModes) {
  auto t = ScalarType(structString);
  struct Case {
    const char* what;
    unsigned char mode;
    bool ok; // OK, else Cancel
    bool result;
    const char* stored;
  };
  const Case cases[] = {
      {"mode 2, OK", 2, true, true, "другой"},
      {"mode 2, Cancel", 2, false, false, "текст"},
      {"mode 1", 1, false, false, "текст"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh value, so the "другой" stored by the first case cannot pass
    // for a result of the next.
    AtObjAttribute value(StHeaderAttr(), *t, "", "");
    PArray<AtAttributeType> local;
    local.Add(new AtAttributeType(*t));
    bool okEnabled = true;
    bool keysVisible = true;
    script.Inspect([&](TDialog& d) {
      okEnabled = Enabled(d, IDOK);
      keysVisible = Visible(d, idValueKeys);
    });
    // Only mode 2 lets the text be changed. In mode 1 OK is disabled, so that case types nothing
    // and leaves by Cancel.
    if (c.mode == 2) script.SetText(idValueEdit, "другой");
    script.Click(c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(AtViewEditAttrMast(nullptr, value, c.mode, local), c.result) << c.what;
    ExpectNoRefusal();
    EXPECT_EQ(okEnabled, c.mode == 2) << c.what;
    EXPECT_EQ(keysVisible, c.mode == 2) << c.what;
    // The call must leave its surroundings as they were: the caller's list still holds its one
    // type, and the global library pointer is null again.
    EXPECT_EQ(local.Count(), 1u) << c.what;
    EXPECT_TRUE(CurrentTypeLibrary == nullptr) << c.what;
    AtObjAttribute want(StHeaderAttr(), *t, "", "");
    want.SetDef(Cp(c.stored).c_str(), 1, 0);
    ExpectSameValue(value, want);
  }
}

// ---- table values ----

ViewBodyAtrDlg& Table(TDialog& d) { return dynamic_cast<ViewBodyAtrDlg&>(d); }
// A cast to a reference throws when the dialog is of another class, instead of giving a null
// pointer that a step would then use.
ViewBRecAtrDlg& Record(TDialog& d) { return dynamic_cast<ViewBRecAtrDlg&>(d); }

// Holds a pair of values made from one type. The dialog works on `value`, the test repeats the
// expected effect on `want`, and any difference between them comes from the dialog.
class TableValueTest : public ValueDialogTest {
protected:
  // Can be called again inside a loop: type, library and both values are replaced together, so no
  // round sees the edits of the one before.
  void Open(StructureKind structure, int rows = 1) {
    type = TableType(structure, rows);
    UseTypes(*type);
    value = std::make_unique<AtObjAttribute>(StHeaderAttr(), *type, "", "");
    want = std::make_unique<AtObjAttribute>(StHeaderAttr(), *type, "", "");
  }
  // A change made on both values before the dialog opens.
  template <class F>
  void Both(F&& f) {
    // The callable runs twice, once for each value, so it must do the same both times and keep no
    // state between the runs.
    f(*value);
    f(*want);
  }

  std::unique_ptr<AtAttributeType> type;
  std::unique_ptr<AtObjAttribute> value;
  std::unique_ptr<AtObjAttribute> want;
};

TEST_F(TableValueTest, TypedCellsReachTheValueOnlyThroughOk) {
  for (const bool ok : {true, false}) {
    Open(structVariableTable);
    // Ctrl with an arrow leaves the open cell editor for the next column. The steps fill columns 1
    // and 2, empty column 3 and go back to column 2, so the last edited cell is already closed
    // when the button is pressed.
    script.Type("42")
        .Key(VK_RIGHT, modCtrl)
        .Type("3.3e37")
        .Key(VK_RIGHT, modCtrl)
        .Key(VK_DELETE) // an emptied text comes back as one space
        .Key(VK_LEFT, modCtrl)
        .Click(ok ? static_cast<int32_t>(idTableOk) : static_cast<int32_t>(IDCANCEL));
    EXPECT_EQ(Edit(*value), ok);
    // After Cancel `want` stays as it was built, which makes the same comparison prove that none
    // of the three cells was stored.
    if (ok) {
      want->SetDef("42", 1, 0);
      want->SetDef("3.3e37", 2, 0);
      want->SetDef(" ", 3, 0);
    }
    ExpectSameValue(*value, *want);
    EXPECT_EQ(TypeCatalogueChanged, ok);
    TypeCatalogueChanged = false;
  }
}

TEST_F(TableValueTest, AFloatColumnWithoutRangeRefusesWhatAFloatCannotHold) {
  Open(structVariableTable);
  // The limit lies between 3.3e37, which the test before stores, and 3.5e37, which is refused
  // here. The dialog stays open after the box, so Cancel is needed to end it.
  script.Key(VK_RIGHT, modCtrl).Type("3.5e37").Click(idTableOk).Box(IDOK).Click(IDCANCEL);
  EXPECT_FALSE(Edit(*value));
  ASSERT_EQ(script.Record().Boxes.size(), 1u);
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, RowsAreAddedDeletedAndMoved) {
  struct Case {
    const char* what;
    int rows;
    int32_t button;
    int32_t clickRow; // a move: the row chosen next
    void (*expect)(AtObjAttribute& want, const AtAttributeType& type);
  };
  const Case cases[] = {
      {"add after row 1", 2, idTableAdd, 0,
       [](AtObjAttribute& w, const AtAttributeType& t) {
         w.AddAfterRow(0, t);
         w.SetDef("8", 1, 1);
       }},
      {"delete row 1", 2, idTableDelete, 0,
       [](AtObjAttribute& w, const AtAttributeType&) { w.DeleteRow(0); }},
      {"delete the only row", 1, idTableDelete, 0, [](AtObjAttribute&, const AtAttributeType&) {}},
      {"move row 1 to 3", 3, idTableMove, 3,
       [](AtObjAttribute& w, const AtAttributeType&) { w.MoveRow(0, 2); }},
  };
  for (const Case& c : cases) {
    Open(structVariableTable);
    // Open() gives one row, so the loop adds the others to both values. The next loop writes 1, 2,
    // 3 down column 1, so that every row can be recognised after a move.
    for (int r = 1; r < c.rows; ++r) Both([&](AtObjAttribute& v) { v.AddRow(*type); });
    for (int r = 0; r < c.rows; ++r)
      Both([&](AtObjAttribute& v) { v.SetDef(std::to_string(r + 1).c_str(), 1, r); });
    script.Click(c.button);
    // Typing straight after Add goes into the new row: the expected 8 stands in column 1 of row
    // index 1, just below the first row.
    if (c.button == idTableAdd) script.Type("8");
    // A move takes two steps, the button and then the target row. The grid counts its title row as
    // 0, so grid row 3 is row index 2 in the model.
    if (c.clickRow) script.ChooseGridCell(idTableGrid, c.clickRow, 2);
    script.Click(idTableOk);
    EXPECT_TRUE(Edit(*value)) << c.what;
    c.expect(*want, *type);
    ExpectSameValue(*value, *want);
  }
}

TEST_F(TableValueTest, ATableWithoutRowsGainsItsFirstRow) {
  Open(structVariableTable);
  // The model can give up its last row, whereas the dialog's Delete keeps it, as the case "delete
  // the only row" shows. An empty table therefore has to be made before the dialog opens.
  Both([](AtObjAttribute& v) { v.DeleteRow(0); });
  // The three locals start with the opposite of what is expected, so a step that does not run
  // makes the test fail.
  bool editorOpen = true;
  int32_t gridRows = 0;
  bool pending = true;
  script.Inspect([&](TDialog& d) { editorOpen = Table(d).GetGrid()->IsEditorOpen(); })
      .Click(idTableDelete)
      .Click(idTableMove)
      .Inspect([&](TDialog& d) {
        gridRows = Table(d).GetGrid()->GetRows();
        pending = Table(d).GetGrid()->IsPending();
      })
      .Click(idTableAdd)
      .Type("9")
      .Click(idTableOk);
  EXPECT_TRUE(Edit(*value));
  EXPECT_FALSE(editorOpen);
  // The one grid row left is the title row. Delete and Move were pressed on the empty table before
  // this count, and Move must not be left waiting for a target.
  EXPECT_EQ(gridRows, 1);
  EXPECT_FALSE(pending);
  want->AddRow(*type);
  want->SetDef("9", 1, 0);
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, AForbiddenColumnKeepsItsCells) {
  Open(structVariableTable);
  std::string shown;
  std::string button;
  // The plain arrow moves on from the forbidden column, and the typed 2.5 must land in column 2.
  script.Click(idValueForbid)
      .Inspect([&](TDialog& d) {
        shown = Table(d).GetGrid()->GetCellText(1, 1);
        button = ::GetWindowText(d.GetDlgItem(idValueForbid));
      })
      .Key(VK_RIGHT)
      .Type("2.5")
      .Click(idTableOk);
  EXPECT_TRUE(Edit(*value));
  EXPECT_EQ(shown, "Запрещенная колонка");
  EXPECT_EQ(button, "Разрешить");
  // Only the mark changes: the cell keeps its 5 below the notice, because OK must not store the
  // notice text as a value.
  want->GetColumn(1)->SetAllowed(false);
  want->SetDef("2.5", 2, 0);
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, MissingFieldKeysComeFromTheHeaders) {
  // Cancel comes first on purpose. The catalogue flag is not reset between the rounds, and the OK
  // round sets it.
  for (const bool ok : {false, true}) {
    Open(structVariableTable);
    Both([](AtObjAttribute& v) {
      // 255 stands for a field key that is missing. Column 0, the row column, is left out.
      for (int c = 1; c < 5; ++c) v.SetKeyColumn(c, 255);
    });
    for (int c = 1; c < 5; ++c)
      want->SetKeyColumn(c, type->GetHeaders()[static_cast<size_t>(c)]->GetFieldKey());
    script.Click(ok ? static_cast<int32_t>(idTableOk) : static_cast<int32_t>(IDCANCEL));
    EXPECT_EQ(Edit(*value), ok);
    // Holds in both rounds: the keys are filled in even when the dialog is cancelled. Column 1
    // gets 3 from its header.
    EXPECT_EQ(value->GetKeyColumn(1), 3);
    ExpectSameValue(*value, *want);
    EXPECT_EQ(TypeCatalogueChanged, ok);
  }
}

TEST_F(TableValueTest, NextAfterAnEditAnsweredNoKeepsOnlyTheRowChanges) {
  Open(structVariableTable);
  next = 1;
  // Add changes the value at once, while the typed 42 waits to be stored. Answering No drops the
  // text but does not take the new row back, although the dialog returns false.
  script.Click(idTableAdd)
      .Type("42")
      .Click(idValueNext)
      .Box(IDNO, "Атрибут был изменен.\nЗаписать изменения?");
  EXPECT_FALSE(Edit(*value));
  EXPECT_EQ(next, 1);
  want->AddAfterRow(0, *type);
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, RowButtonsOnlyForAnEditableVariableTable) {
  struct Case {
    StructureKind structure;
    bool readOnly;
    bool shown;
  };
  for (const Case& c : {Case{structVariableTable, false, true}, Case{structFixedTable, false, false},
                        Case{structVariableTable, true, false}}) {
    Open(c.structure, 2);
    bool inView = false;
    int rowsAfterAdd = 0;
    bool okEnabled = false;
    bool forbidVisible = false;
    script
        .Inspect([&](TDialog& d) {
          TRect button;
          ::GetWindowRect(d.GetDlgItem(idTableAdd), button);
          // A button that is not offered is placed above the client area instead of being hidden,
          // so visibility alone would not tell. Both points are brought to screen coordinates, and
          // a top edge above the client origin counts as out of view.
          TPoint origin(0, 0);
          ::ClientToScreen(d.GetHandle(), origin);
          inView = button.top >= origin.y;
          okEnabled = Enabled(d, idTableOk);
          forbidVisible = Visible(d, idValueForbid);
          // Calls the command directly, without its button, to show that the command itself
          // declines for a fixed or read-only table.
          Table(d).CmAdd();
          rowsAfterAdd = value->RowCount();
        })
        .Click(IDCANCEL);
    EXPECT_FALSE(Edit(*value, c.readOnly));
    EXPECT_EQ(inView, c.shown) << c.structure << c.readOnly;
    // The row stays although the dialog is cancelled: the variable table goes from 2 rows to 3,
    // the other two cases keep 2.
    EXPECT_EQ(rowsAfterAdd, want->RowCount() + (c.shown ? 1 : 0));
    EXPECT_EQ(okEnabled, !c.readOnly);
    EXPECT_EQ(forbidVisible, !c.readOnly);
  }
}

TEST_F(TableValueTest, ATypeMissingFromItsLibraryIsShownReadOnly) {
  // Builds the three members by hand, because Open() would also enter the type in the library and
  // so make it findable.
  type = TableType(structVariableTable);
  value = std::make_unique<AtObjAttribute>(StHeaderAttr(), *type, "", "");
  want = std::make_unique<AtObjAttribute>(StHeaderAttr(), *type, "", "");
  int32_t width = 0;
  bool okEnabled = true;
  std::string exitText;
  std::string title;
  script.Box(IDOK, "Тип атрибута в библиотеке не найден.\nПоказывается содержимое атрибута.")
      .Inspect([&](TDialog& d) {
        Table(d).GetGrid()->GetProp(VBXP_COLWIDTH, width, 2);
        okEnabled = Enabled(d, idTableOk);
        exitText = ::GetWindowText(d.GetDlgItem(IDCANCEL));
        title = Table(d).GetGrid()->GetCellText(0, 2);
      })
      .Click(IDCANCEL);
  EXPECT_FALSE(Edit(*value));
  // With no type there are no headers to take widths and titles from: the columns get the width 50
  // and an empty title.
  EXPECT_EQ(width, 50);
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(exitText, "Выход");
  EXPECT_EQ(title, "");
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, KeysAndPasswordChangeTheValueAtOnce) {
  Open(structFixedTable, 1);
  // Each OK closes one of the small dialogs, and the final Cancel closes the table.
  script.Click(idValueKeys)
      .SetText(idKeySecond, "12")
      .Click(IDOK)
      .Click(idValuePassword)
      .SetText(idPasswordEdit, "пароль")
      .Click(IDOK)
      .Click(IDCANCEL);
  // Cancel gives false, yet the key and the password set before it remain in the value. Callers
  // cannot take false to mean that nothing changed.
  EXPECT_FALSE(Edit(*value));
  want->SetKey(1, 12);
  ExpectSameValue(*value, *want);
  // The password was typed as UTF-8 and is compared in its code-page form, so the dialog has to
  // convert it as it does other texts.
  EXPECT_TRUE(value->CmpPassword(Cp("пароль")));
  EXPECT_FALSE(value->CmpPassword(""));
}

TEST_F(TableValueTest, TheFieldKeyOfTheCurrentColumnIsSetAtOnce) {
  Open(structVariableTable);
  // One step to the right makes column 2 current, and the key 9 must go to that column alone. Like
  // the keys of the value, it survives Cancel.
  script.Key(VK_RIGHT, modCtrl)
      .Click(idTableFieldKey)
      .SetText(idColumnKeyEdit, "9")
      .Click(IDOK)
      .Click(IDCANCEL);
  EXPECT_FALSE(Edit(*value));
  want->SetKeyColumn(2, 9);
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, CellTextsFollowTheKinds) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetName(Cp("Виды"));
  t->SetStructure(structFixedTable);
  PArray<StHeader>& h = t->GetHeaders();
  h.Flush(defDelete);
  h.Add(Header(colUnsignedInt, "25"));
  h.Add(Header(colChar, "-5"));
  h.Add(Header(colUnsignedChar, "200"));
  // 4000000000 is beyond a signed 32-bit integer, so the cell shows it rightly only when it is
  // read as unsigned.
  h.Add(Header(colUnsignedInt, "4000000000"));
  h.Add(Header(colLong, "-70000"));
  h.Add(Header(colFloat, "0.125"));
  h.Add(Header(colDouble, "12"));
  StHeader* list = Header(colString, "два");
  auto* choices = new PArray<std::string>();
  for (const char* c : {"один", "два"}) choices->Add(new std::string(Cp(c)));
  list->SetValueList(choices);
  h.Add(list);
  UseTypes(*t);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  std::vector<std::string> texts;
  bool listColumn = false;
  script
      .Inspect([&](TDialog& d) {
        AtVbxGrid& grid = *Table(d).GetGrid();
        for (int32_t c = 0; c < grid.GetCols(); ++c) texts.push_back(grid.GetCellText(1, c));
        // Descriptions are counted like the columns. Number 7 is the string column whose header
        // has a list of choices, and this list turns its editor into a list.
        listColumn = Table(d).GetDescriptions()[7]->EditorKind() == ccList;
      })
      .Click(IDCANCEL);
  EXPECT_FALSE(Edit(v));
  // Column 0 shows the row number, not the 25 of its header. A float has six decimals and a double
  // fourteen, so the two kinds differ on the screen.
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "-5", "200", "4000000000", "-70000", "1.250000e-01",
                                             "1.20000000000000e+01", "два"}));
  EXPECT_TRUE(listColumn);
}

TEST_F(TableValueTest, StoringBackKeepsTheExactValueOfAnUntouchedReal) {
  Open(structVariableTable);
  // Seven significant digits ("%.6e") do not give this float back.
  const float wide = 16777215.0f;
  Both([&](AtObjAttribute& v) {
    float f = wide;
    v.SetVal(&f, 2, 0);
  });
  // Editing column 1 makes OK store the table back, so the untouched real in column 2 passes
  // through the same storing step.
  script.Type("6").Click(idTableOk);
  EXPECT_TRUE(Edit(*value));
  want->SetDef("6", 1, 0);
  ExpectSameValue(*value, *want);
  // With "%.6e" the number reads 1.677722e+07, which is 16777220 and itself a valid float.
  // Rebuilding the cell from the shown text would thus be off by 5 without any error.
  EXPECT_EQ(*static_cast<float*>(value->GetVal(2, 0)), wide);
}

// ---- record values ----

TEST_F(TableValueTest, ARecordIsEditedAndAForbiddenFieldKeepsItsCell) {
  Open(structVariableTable);
  int32_t clientWidth = 0;
  int32_t captionWidth = 0;
  // Three steps lead to column 4, the record, and the command opens its own dialog on top. There
  // field 1 is forbidden and field 2 gets 0.25. The record dialog is left first, then OK stores
  // the table.
  script.Key(VK_RIGHT, modCtrl)
      .Key(VK_RIGHT, modCtrl)
      .Key(VK_RIGHT, modCtrl)
      .Click(idRecordCellCommand)
      .Inspect([&](TDialog& d) {
        clientWidth = d.GetClientRect().right;
        captionWidth = Record(d).GetCaptionWidth();
      })
      .Click(idValueForbid)
      .Key(VK_RIGHT)
      .Type("0.25")
      .Click(idRecordValueExit)
      .Click(idTableOk);
  EXPECT_TRUE(Edit(*value));
  // The dialog must be at least 20 wider than its caption. The check below that the caption width
  // is above 0 keeps this comparison from passing on an unset number.
  EXPECT_GE(clientWidth, captionWidth + 20);
  EXPECT_GT(captionWidth, 0);
  // The forbidden field only loses its permission and keeps its 7. The second field takes the
  // typed text.
  Sub(*want, 4, 1).SetAllowed(false);
  Sub(*want, 4, 2).SetDef(0, "0.25");
  ExpectSameValue(*value, *want);
}

TEST_F(TableValueTest, AReadOnlyTableOpensItsRecordReadOnly) {
  // Open() is not used, since it would set the global library. Here the types reach the dialog
  // through the host call and its local list.
  type = TableType(structVariableTable);
  value = std::make_unique<AtObjAttribute>(StHeaderAttr(), *type, "", "");
  want = std::make_unique<AtObjAttribute>(StHeaderAttr(), *type, "", "");
  PArray<AtAttributeType> local;
  local.Add(new AtAttributeType(*type));
  bool forbidVisible = true;
  bool editorOpen = true;
  uint32_t help = 0;
  // No cell editor opens in a read-only table, so plain arrows are enough to reach the record
  // column.
  script.Key(VK_RIGHT)
      .Key(VK_RIGHT)
      .Key(VK_RIGHT)
      .Click(idRecordCellCommand)
      .Inspect([&](TDialog& d) {
        forbidVisible = Visible(d, idValueForbid);
        editorOpen = Record(d).GetGrid()->IsEditorOpen();
        help = Record(d).GetDlgHelpID();
      })
      .Click(idRecordValueExit)
      .Click(IDCANCEL);
  // Mode 0 must give a read-only table, and the record dialog opened from it must take this over:
  // no Forbid button, no open editor and the help number for reading only.
  EXPECT_FALSE(AtViewEditAttrMast(nullptr, *value, 0, local));
  ExpectNoRefusal();
  EXPECT_FALSE(forbidVisible);
  EXPECT_FALSE(editorOpen);
  EXPECT_EQ(help, static_cast<uint32_t>(idRecordValueReadOnlyHelp));
  ExpectSameValue(*value, *want);
}

} // namespace

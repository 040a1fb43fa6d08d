// The record structure dialog run by scripts on a record header: the fields' cell ranges, kind
// changes, adding and deleting fields, read-only mode and the sizes written back on OK.
#include "vrtattr/dialogs/record_structure_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/common/vbx_control.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/column_dialogs.h"
#include "vrtattr/dialogs/vbx_grid.h"
#include "vrtattr/model/header.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

using detail::idCellEdit;
using detail::idStructAdd;
using detail::idStructDelete;

// Runs the record structure dialog over a record header built for the test and then checks the
// header itself, the two change flags and the column sizes. Run passes the fixture's members to
// the dialog as its outputs, so a test sets any sizes it needs before calling it and reads them
// after. The dialog edits the header in place, which is why edits applied before a Cancel can
// still be seen. Field 0 is blank, so grid row n shows field n.
class RecordStructureTest : public ScriptedDialogTest {
protected:
  void SetUp() override {
    detail::EnsureVbxSupport();
    ScriptedDialogTest::SetUp();
  }

  // Runs the dialog on `record`; gives its result.
  int32_t Run(StHeader& record, bool readOnly = false) {
    // The header is passed by reference and is not copied here. Steps must already be queued,
    // because Execute does not return until they close the dialog.
    ViewTRecAtrDlg dialog(nullptr, idViewTRecAtrDlg, nullptr, record, "T", &structureChanged, &changed,
                          readOnly, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    return dialog.Execute();
  }

  // Separate flags: editing a default sets `changed` and leaves this one false, while a new kind
  // or a change in the number of fields sets this one.
  bool structureChanged = false;
  bool changed = false;
  // Widths of grid columns 1 to 4, so sizes[0] belongs to column 1. They are written back on OK
  // and left alone on Cancel.
  int32_t sizes[4] = {120, 120, 120, 120};
};

// A record header whose fields (after field 0) have `kinds`.
StHeader Record(const std::vector<unsigned char>& kinds) {
  StHeader record;
  record.SetKind(colRecord);
  record.SetName("R");
  auto* fields = new PArray<StHeader>();
  fields->Add(new StHeader());
  for (const unsigned char kind : kinds) {
    auto* field = new StHeader();
    field->SetKind(kind);
    // The count is taken before the field is added and includes the blank one, so the first name
    // is f1 and the numbers match the field indexes.
    field->SetName("f" + std::to_string(fields->Count()));
    fields->Add(field);
  }
  record.SetFieldHeaders(fields);
  return record;
}

// Gives a reference into the record's field array; it must not be used after that field is deleted
// or the array replaced.
StHeader& Field(StHeader& record, int i) { return *(*record.GetFieldHeaders())[static_cast<size_t>(i)]; }

TEST_F(RecordStructureTest, WholeFieldsTakeTheWideNaturalRanges) {
  StHeader record = Record({colInt, colUnsignedInt, colLong});
  // Both ends of the 32-bit range are tried as defaults, the lowest on the int field. The last
  // cell gets no Return: clicking OK applies the editor that is still open.
  script.ChooseGridCell(idRecordGrid, 1, 4)
      .SetText(idCellEdit, "-2147483648")
      .Key(VK_RETURN)
      .ChooseGridCell(idRecordGrid, 2, 4)
      .SetText(idCellEdit, "2147483647")
      .Key(VK_RETURN)
      .ChooseGridCell(idRecordGrid, 3, 4)
      .SetText(idCellEdit, "2147483647")
      .Click(idRecordOk);
  EXPECT_EQ(Run(record), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(Field(record, 1).GetDefault(), "-2147483648");
  EXPECT_EQ(Field(record, 2).GetDefault(), "2147483647");
  EXPECT_EQ(Field(record, 3).GetDefault(), "2147483647");
  EXPECT_TRUE(changed);
  // A new default alone does not count as a change of structure.
  EXPECT_FALSE(structureChanged);
}

TEST_F(RecordStructureTest, RealFieldRangeAcceptsWithin) {
  StHeader record = Record({colDouble});
  // Limits the field to 0.5..2.5. The 0.4 typed below falls short and raises a box, and the editor
  // stays open, so 1.7 is typed without choosing the cell again.
  Field(record, 1).SetMin(0.5), Field(record, 1).SetMax(2.5), Field(record, 1).SetDefault("1");
  script.ChooseGridCell(idRecordGrid, 1, 4)
      .SetText(idCellEdit, "0.4")
      .Key(VK_RETURN)
      .Box(IDOK)
      .SetText(idCellEdit, "1.7")
      .Click(idRecordOk);
  EXPECT_EQ(Run(record), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(Field(record, 1).GetDefault(), "1.7");
}

TEST_F(RecordStructureTest, IntToStringShowsABlankDefault) {
  StHeader record = Record({colInt});
  // Gives the int field a default that must not be carried over into the string field.
  Field(record, 1).SetDefault("12");
  std::vector<std::string> row;
  bool recordEnabled = true;
  script.ChooseGridCell(idRecordGrid, 1, 2)
      .Click(idRecordCellType)
      .Inspect([&](TDialog& d) { recordEnabled = IsWindowEnabled(d.GetDlgItem(idKindRecord)); })
      .Check(idKindString)
      .Click(IDOK)
      .Inspect([&](TDialog& d) {
        // By now the kind dialog has closed and `d` is the record dialog again, which the
        // unchecked cast requires.
        AtTypeVbxGrid& grid = *static_cast<detail::StructureGridDialog&>(d).GetGrid();
        row = {Cp1251ToUtf8(grid.GetCellTextCp(1, 2)), grid.GetCellTextCp(1, 3), grid.GetCellTextCp(1, 4)};
      })
      .Click(idRecordOk);
  EXPECT_EQ(Run(record), IDOK);
  ExpectNoRefusal();
  EXPECT_FALSE(recordEnabled);
  EXPECT_EQ(row, (std::vector<std::string>{"Строка", "0", " "}));
  EXPECT_EQ(Field(record, 1).GetKind(), colString);
  // The blank default is a single space and not an empty string, both in the cell and in the
  // header.
  EXPECT_EQ(Field(record, 1).GetDefault(), " ");
  EXPECT_TRUE(structureChanged);
}

TEST_F(RecordStructureTest, RangeChangeOfKindSetsTheStructureByte) {
  // A char field cannot hold 1000, so accepting the range 0..1000 turns its kind into int. A range
  // edit can therefore set the structure flag without the kind dialog being opened.
  StHeader record = Record({colChar});
  script.ChooseGridCell(idRecordGrid, 1, 3)
      .Click(idRecordCellRange)
      .SetText(idRangeMin, "0")
      .SetText(idRangeMax, "1000")
      .Click(IDOK)
      .Click(idRecordOk);
  EXPECT_EQ(Run(record), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(Field(record, 1).GetKind(), colInt);
  EXPECT_TRUE(structureChanged);
}

TEST_F(RecordStructureTest, FieldsAddedAfterTheLastAndDeletedDownToOne) {
  StHeader record = Record({colInt});
  // The two heights start apart, so they cannot compare equal unless they have been read.
  int32_t lastHeight = 0, addedHeight = -1;
  script
      .Inspect([&](TDialog& d) {
        static_cast<detail::StructureGridDialog&>(d).GetGrid()->GetProp(VBXP_ROWHEIGHT, lastHeight, 1);
      })
      .Click(idStructAdd)
      .Inspect([&](TDialog& d) {
        // The new field is row 2, after the original one. Its name cell is already open, so the
        // next step types into it without choosing a cell.
        static_cast<detail::StructureGridDialog&>(d).GetGrid()->GetProp(VBXP_ROWHEIGHT, addedHeight, 2);
      })
      .SetText(idCellEdit, "Новое")
      .Key(VK_RETURN)
      .ChooseGridCell(idRecordGrid, 1, 1)
      .Click(idStructDelete)
      .Click(idStructDelete) // a single field left: nothing
      .Click(idRecordOk);
  EXPECT_EQ(Run(record), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(addedHeight, lastHeight);
  // The blank field and one real field. The first delete removed the original int field, and the
  // second found a single field and did nothing.
  ASSERT_EQ(record.GetFieldHeaders()->Count(), 2u);
  EXPECT_EQ(Cp1251ToUtf8(Field(record, 1).GetName()), "Новое");
  EXPECT_TRUE(structureChanged);
}

TEST_F(RecordStructureTest, ReadOnlyHidesTheRowCommandsAndStillWritesSizes) {
  StHeader record = Record({colInt, colString});
  // The value list gives the field a list button in column 3, used below to show that lists can
  // still be opened in read-only mode.
  auto* list = new PArray<std::string>();
  list->Add(new std::string("x"));
  Field(record, 2).SetValueList(list);
  sizes[2] = 150;
  bool addVisible = true, okVisible = false, nameOpened = true;
  std::string caption;
  script
      .Inspect([&](TDialog& d) {
        addVisible = IsWindowVisible(d.GetDlgItem(idStructAdd));
        okVisible = IsWindowVisible(d.GetDlgItem(idRecordOk));
        caption = d.GetWindowText();
        // Narrows column 1 so that the size written back on OK differs from the 120 passed in.
        static_cast<detail::StructureGridDialog&>(d).GetGrid()->SetProp(VBXP_COLWIDTH, 90, 1);
      })
      .ChooseGridCell(idRecordGrid, 1, 1)
      .Inspect([&](TDialog& d) { nameOpened = static_cast<detail::StructureGridDialog&>(d).GetCellEditor(); })
      .ChooseGridCell(idRecordGrid, 2, 3)
      .Click(idRecordCellList)
      .Click(idListOk)
      .Click(idRecordOk);
  EXPECT_EQ(Run(record, true), IDOK);
  ExpectNoRefusal();
  EXPECT_FALSE(addVisible);
  EXPECT_TRUE(okVisible);
  EXPECT_FALSE(nameOpened);
  EXPECT_EQ(caption, "Запись в типе \"T\" колонка \"R\"");
  // Sizes are written back even in read-only mode, and without setting either change flag. The 150
  // passed for column 3 comes back as it went in.
  EXPECT_EQ(sizes[0], 90);
  EXPECT_EQ(sizes[2], 150);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(structureChanged);
}

TEST_F(RecordStructureTest, CancelKeepsAppliedEditsAndLeavesTheSizes) {
  StHeader record = Record({colInt});
  // The name cell of row 1 is open from the start, so the text goes straight into it. Return
  // applies it before Cancel is clicked.
  script.SetText(idCellEdit, "Имя").Key(VK_RETURN).Click(idStructAdd).Click(IDCANCEL);
  sizes[1] = 77;
  EXPECT_EQ(Run(record), IDCANCEL);
  ExpectNoRefusal();
  EXPECT_EQ(Cp1251ToUtf8(Field(record, 1).GetName()), "Имя");
  // The blank field, the original and the added one: Cancel undoes neither the new name nor the
  // new row.
  EXPECT_EQ(record.GetFieldHeaders()->Count(), 3u);
  EXPECT_EQ(sizes[1], 77);
}

} // namespace

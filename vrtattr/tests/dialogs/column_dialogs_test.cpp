// The column dialogs run by scripts: the kind of a column, its range or text length, its value list.
#include "vrtattr/dialogs/column_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/model/header.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

// The script object and ExpectNoRefusal used throughout come from the base fixture. The steps of a
// script are queued before Execute and run while the dialog is open, so locals captured by
// reference must outlive that call.
class ColumnDialogsTest : public ScriptedDialogTest {
protected:
};

StHeader Header(unsigned char kind, double min = 0, double max = 0) {
  StHeader header;
  header.SetKind(kind);
  header.SetMin(min);
  header.SetMax(max);
  return header;
}

// A null entry becomes "<null>", so a hole in the list shows up as a readable mismatch instead of
// a crash on dereferencing it.
std::vector<std::string> Texts(const PArray<std::string>& list) {
  std::vector<std::string> texts;
  for (const std::string* text : list) texts.push_back(text ? *text : "<null>");
  return texts;
}

// Reads the check state from the button itself through BM_GETCHECK, so what is tested is what the
// user would see and not the header behind it. A third, indeterminate state would count as not
// checked.
bool Checked(TDialog& d, int32_t id) {
  return SendMessage(d.GetDlgItem(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- TypeColAtrDlg ----

TEST_F(ColumnDialogsTest, KindShowsTheHeaderAndKeyOf255AsZero) {
  // These start at the opposite of the expected values. If the Inspect step did not run, the
  // expectations after Execute would fail instead of passing by luck.
  bool real = false, listChecked = true, recordEnabled = false;
  std::string key, ctype;
  script
      .Inspect([&](TDialog& d) {
        real = Checked(d, idKindReal);
        listChecked = Checked(d, idKindFromList);
        recordEnabled = IsWindowEnabled(d.GetDlgItem(idKindRecord));
        key = GetWindowText(d.GetDlgItem(idKindFieldKey));
        ctype = GetWindowText(d.GetDlgItem(idKindCType));
      })
      .Click(IDOK);
  StHeader header = Header(colDouble);
  // A key of 255 appears in the edit as "0", and OK writes back what the edit holds. Confirming
  // the dialog without touching anything therefore changes the stored key from 255 to 0.
  header.SetFieldKey(255);
  TypeColAtrDlg dialog(nullptr, header, 50, 60, true);
  EXPECT_EQ(dialog.Execute(), IDOK);
  ExpectNoRefusal();
  EXPECT_TRUE(real);
  EXPECT_FALSE(listChecked);
  EXPECT_TRUE(recordEnabled);
  EXPECT_EQ(key, "0");
  // Window text is compared with the literal as it stands in the source, while the entries of a
  // value list further down are compared in code page 1251.
  EXPECT_EQ(ctype, "Соответствует в языке С - \"double\"");
  EXPECT_EQ(header.GetFieldKey(), 0);
  EXPECT_EQ(header.GetKind(), colDouble);
}

TEST_F(ColumnDialogsTest, KindChoicesKeepOrSetTheKind) {
  struct Case {
    unsigned char from;
    int32_t choice;
    unsigned char expected;
  };
  // Integer and Real are groups of kinds. A kind already in the chosen group stays, so colLong and
  // colChar survive Integer and colDouble survives Real. One from outside gets the group's
  // default: colFloat or colString becomes colInt, and colInt becomes colFloat.
  const Case cases[] = {
      {colLong, idKindInteger, colLong},  {colChar, idKindInteger, colChar},
      {colFloat, idKindInteger, colInt},  {colString, idKindInteger, colInt},
      {colDouble, idKindReal, colDouble}, {colInt, idKindReal, colFloat},
      {colInt, idKindString, colString},  {colString, idKindString, colString},
  };
  for (const Case& c : cases) {
    // The steps are used up by the dialog that runs them, so each pass queues its own before
    // opening the next one.
    script.Check(c.choice).Click(IDOK);
    StHeader header = Header(c.from);
    TypeColAtrDlg dialog(nullptr, header, 0, 0, true);
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(header.GetKind(), c.expected) << int(c.from) << " " << c.choice;
  }
  ExpectNoRefusal();
}

TEST_F(ColumnDialogsTest, KindChoicesClearBoundsAndLengths) {
  script.Check(idKindInteger).Click(IDOK);
  // A text column that becomes a whole number must not bring its old 3 .. 9 along as a range, so
  // both bounds return to 0.
  StHeader text = Header(colString, 3, 9);
  text.SetMaxLength(12);
  TypeColAtrDlg toInt(nullptr, text, 0, 0, true);
  toInt.Execute();
  EXPECT_EQ(text.GetMin(), 0.0);
  EXPECT_EQ(text.GetMax(), 0.0);

  script.Check(idKindReal).Click(IDOK);
  // Going from one numeric kind to another keeps the bounds, since 3 .. 9 still makes sense for a
  // real column.
  StHeader whole = Header(colInt, 3, 9);
  TypeColAtrDlg toReal(nullptr, whole, 0, 0, true);
  toReal.Execute();
  EXPECT_EQ(whole.GetMin(), 3.0);
  EXPECT_EQ(whole.GetMax(), 9.0);

  script.Check(idKindString).Click(IDOK);
  // The length of 7 was set while the column was a number. Choosing the text kind resets it to 0
  // instead of letting it become a limit.
  StHeader number = Header(colInt);
  number.SetMaxLength(7);
  TypeColAtrDlg toText(nullptr, number, 0, 0, true);
  toText.Execute();
  EXPECT_EQ(number.GetMaxLength(), 0);
  ExpectNoRefusal();
}

// One header goes through two dialogs. Choosing the record kind creates two field headers and
// disables the value list box. Choosing Integer afterwards drops the fields again, which shows as
// a null pointer and not as an empty list.
TEST_F(ColumnDialogsTest, RecordGetsTwoFieldsAndLosesThemAgain) {
  std::string ctype;
  bool listEnabled = true;
  script.Check(idKindRecord)
      .Inspect([&](TDialog& d) {
        ctype = GetWindowText(d.GetDlgItem(idKindCType));
        listEnabled = IsWindowEnabled(d.GetDlgItem(idKindFromList));
      })
      .Click(IDOK);
  StHeader header = Header(colString);
  TypeColAtrDlg toRecord(nullptr, header, 0, 0, true);
  EXPECT_EQ(toRecord.Execute(), IDOK);
  EXPECT_EQ(ctype, "Соответствует в языке С - \"record\"");
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(header.GetKind(), colRecord);
  // An assertion and not an expectation, because the next line dereferences the pointer.
  ASSERT_NE(header.GetFieldHeaders(), nullptr);
  EXPECT_EQ(header.GetFieldHeaders()->Count(), 2u);

  script.Check(idKindInteger).Click(IDOK);
  TypeColAtrDlg back(nullptr, header, 0, 0, true);
  EXPECT_EQ(back.Execute(), IDOK);
  EXPECT_EQ(header.GetKind(), colInt);
  EXPECT_EQ(header.GetFieldHeaders(), nullptr);
  ExpectNoRefusal();
}

// The last constructor argument, false here, forbids the record kind. The button is disabled, so
// the scripted Check on it is noted as a refusal and the script goes on to OK. That one refusal is
// the expected result, which is why ExpectNoRefusal is not called, and the header stays colInt
// without fields.
TEST_F(ColumnDialogsTest, RecordKindRefusedWhereNotAllowed) {
  bool enabled = true;
  script.Inspect([&](TDialog& d) { enabled = IsWindowEnabled(d.GetDlgItem(idKindRecord)); })
      .Check(idKindRecord)
      .Click(IDOK);
  StHeader field = Header(colInt);
  TypeColAtrDlg dialog(nullptr, field, 0, 0, false);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(script.Record().Refused.size(), 1u) << script.Record().Describe();
  EXPECT_EQ(field.GetKind(), colInt);
  EXPECT_EQ(field.GetFieldHeaders(), nullptr);
}

// Three dialogs share one header: the first creates the list, the second is told No when asked to
// destroy it, the third is told Yes. Their order matters, as each starts from the state the one
// before left behind.
TEST_F(ColumnDialogsTest, ListFlagMadeAndDestroyedOnlyWhenConfirmed) {
  bool kindsEnabled = true;
  script.Check(idKindFromList)
      .Inspect([&](TDialog& d) { kindsEnabled = IsWindowEnabled(d.GetDlgItem(idKindReal)); })
      .Click(IDOK);
  StHeader header = Header(colInt);
  TypeColAtrDlg make(nullptr, header, 0, 0, true);
  EXPECT_EQ(make.Execute(), IDOK);
  EXPECT_FALSE(kindsEnabled);
  // A newly made list is empty but present, so HasValueList must test for the list and not for its
  // entries. While it is there, the choice of the real kind is disabled.
  ASSERT_TRUE(header.HasValueList());
  EXPECT_EQ(header.GetValueList()->Count(), 0u);
  // With one entry in the list, the next dialog can show that answering No keeps the contents and
  // not just a list object.
  header.GetValueList()->Add(new std::string("a"));

  bool stillChecked = false;
  // The Box step follows the Check that raises the question, because the message box is open at
  // that moment. After No the box must be checked again; otherwise OK would go on to confirm a
  // removal the user had declined.
  script.Check(idKindFromList, false)
      .Box(IDNO, "Список значений будет уничтожен! Уничтожить ?")
      .Inspect([&](TDialog& d) { stillChecked = Checked(d, idKindFromList); })
      .Click(IDOK);
  TypeColAtrDlg keep(nullptr, header, 0, 0, true);
  EXPECT_EQ(keep.Execute(), IDOK);
  EXPECT_TRUE(stillChecked);
  ASSERT_TRUE(header.HasValueList());
  EXPECT_EQ(header.GetValueList()->Count(), 1u);

  // kindsEnabled is still false from the first dialog, so finding it true below proves that the
  // choices came back once the list was destroyed.
  script.Check(idKindFromList, false)
      .Box(IDYES)
      .Inspect([&](TDialog& d) { kindsEnabled = IsWindowEnabled(d.GetDlgItem(idKindReal)); })
      .Click(IDOK);
  TypeColAtrDlg drop(nullptr, header, 0, 0, true);
  EXPECT_EQ(drop.Execute(), IDOK);
  EXPECT_TRUE(kindsEnabled);
  EXPECT_FALSE(header.HasValueList());
  ExpectNoRefusal();
}

TEST_F(ColumnDialogsTest, KeyRefusedThenTaken) {
  // 300 lies above the limit of 254, so OK does not close the dialog and the script can go on to
  // type a valid key. The two Box steps must stand between the attempts, since an open message box
  // has to be answered before the edit can be used again.
  script.SetText(idKindFieldKey, "300")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .SetText(idKindFieldKey, "254")
      .Click(IDOK);
  StHeader header = Header(colInt);
  header.SetFieldKey(4);
  TypeColAtrDlg dialog(nullptr, header, 0, 0, true);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(header.GetFieldKey(), 254);
  ExpectNoRefusal();
  // The edit reports as the focus leaves it, and OK reports again.
  ASSERT_EQ(script.Record().Boxes.size(), 2u);
  // The message names the accepted range. 255 lies outside it, although a header may hold that
  // value when the dialog opens.
  EXPECT_NE(script.Record().Boxes[1].Text.find("0 .. 254"), std::string::npos);

  // The typed 9 must be dropped on Cancel, so the header still has 254 from the run before.
  script.SetText(idKindFieldKey, "9").Click(IDCANCEL);
  TypeColAtrDlg cancelled(nullptr, header, 0, 0, true);
  EXPECT_EQ(cancelled.Execute(), IDCANCEL);
  EXPECT_EQ(header.GetFieldKey(), 254);
}

TEST_F(ColumnDialogsTest, PlacedAtThePointOrBeforeIt) {
  struct Case {
    int32_t x, y;
    bool rightAtX, bottomAtY;
  };
  const int32_t sw = GetSystemMetrics(SM_CXSCREEN);
  const int32_t sh = GetSystemMetrics(SM_CYSCREEN);
  // The first point leaves room for the dialog on both axes. The other two lie 10 pixels from the
  // right or the bottom edge, where a dialog starting at the point would leave the screen. On a
  // screen 1920 wide, x is 1910 and the right edge is expected there instead of the left.
  const Case cases[] = {{100, 120, false, false}, {sw - 10, 120, true, false}, {100, sh - 10, false, true}};
  for (const Case& c : cases) {
    TRect rect;
    // The rectangle is taken by the script while the window is open, and Cancel then closes it
    // without touching the header.
    script.Inspect([&](TDialog& d) { rect = d.GetWindowRect(); }).Click(IDCANCEL);
    StHeader header;
    TypeColAtrDlg dialog(nullptr, header, c.x, c.y, true);
    dialog.Execute();
    EXPECT_EQ(c.rightAtX ? rect.right : rect.left, c.x);
    EXPECT_EQ(c.bottomAtY ? rect.bottom : rect.top, c.y);
  }
}

// ---- RangeValColAtrDlg ----

TEST_F(ColumnDialogsTest, RangeNarrowsOrWidensTheKind) {
  struct Case {
    unsigned char kind;
    const char* min;
    const char* max;
    unsigned char expected;
    double expectedMax;
  };
  // The kind changes when it cannot hold the bounds: 200 is too much for colChar but fits
  // colUnsignedChar, 1000 needs colInt, and -5 turns colUnsignedChar into colChar. A kind that is
  // wide enough stays, so colLong with 0 .. 5 is not narrowed. Bounds of 0 and 0 mean no range and
  // leave the kind alone.
  const Case cases[] = {
      {colChar, "0", "200", colUnsignedChar, 200},
      {colChar, "0", "1000", colInt, 1000},
      {colFloat, "0", "1e38", colDouble, 1e38},
      {colLong, "-2147483647", "2147483647", colLong, 2147483647.0},
      {colLong, "0", "5", colLong, 5},
      {colUnsignedChar, "-5", "5", colChar, 5},
      {colDouble, "0", "1", colDouble, 1},
      {colInt, "0", "0", colInt, 0},
  };
  for (const Case& c : cases) {
    script.SetText(idRangeMin, c.min).SetText(idRangeMax, c.max).Click(IDOK);
    StHeader header = Header(c.kind);
    RangeValColAtrDlg dialog(nullptr, idRangeValColAtrDlg, header, 0, 0);
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(header.GetKind(), c.expected) << c.min << " " << c.max;
    EXPECT_EQ(header.GetMax(), c.expectedMax);
  }
  ExpectNoRefusal();
}

TEST_F(ColumnDialogsTest, RangeSwapsDisorderedBoundsAndShowsWhatItHolds) {
  std::string min, max;
  bool lengthVisible = true, minVisible = false, minFocused = false;
  script
      .Inspect([&](TDialog& d) {
        min = GetWindowText(d.GetDlgItem(idRangeMin));
        max = GetWindowText(d.GetDlgItem(idRangeMax));
        lengthVisible = IsWindowVisible(d.GetDlgItem(idRangeLength));
        minVisible = IsWindowVisible(d.GetDlgItem(idRangeMin));
        minFocused = GetFocus() == d.GetDlgItem(idRangeMin);
      })
      .SetText(idRangeMin, "2.5")
      .SetText(idRangeMax, "0.5")
      .Click(IDOK);
  // These bounds are exact in binary, so they can be compared as short texts without rounding
  // noise.
  StHeader header = Header(colFloat, 0.25, 1.5);
  RangeValColAtrDlg dialog(nullptr, idRangeValColAtrDlg, header, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(min, "0.25");
  EXPECT_EQ(max, "1.5");
  EXPECT_FALSE(lengthVisible);
  EXPECT_TRUE(minVisible);
  EXPECT_TRUE(minFocused);
  EXPECT_EQ(header.GetMin(), 0.5);
  EXPECT_EQ(header.GetMax(), 2.5);
  EXPECT_EQ(header.GetKind(), colFloat);
}

// A whole kind shows its bounds cut toward zero, so 99.9 appears as "99". 3000000000 is above
// 2147483647 and is refused with two messages. Cancel then leaves 99.9 in the header: the cut
// value seen in the edit is not written back just by opening the dialog.
TEST_F(ColumnDialogsTest, RangeOfWholeKindsRefusesWhatSignedLongCannotHold) {
  std::string shown;
  script.Inspect([&](TDialog& d) { shown = GetWindowText(d.GetDlgItem(idRangeMax)); })
      .SetText(idRangeMax, "3000000000")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .Click(IDCANCEL);
  StHeader header = Header(colInt, -7.9, 99.9);
  RangeValColAtrDlg dialog(nullptr, idRangeValColAtrDlg, header, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  ExpectNoRefusal();
  EXPECT_EQ(shown, "99");
  EXPECT_EQ(header.GetMax(), 99.9);
  EXPECT_EQ(header.GetKind(), colInt);
}

// For a text column the dialog hides the bounds and puts the focus in the length edit. Lengths of
// 0 and 4001 are refused and leave the dialog open, and 25 is then stored in place of 3.
TEST_F(ColumnDialogsTest, RangeOfTextIsItsLength) {
  bool lengthFocused = false, minVisible = true;
  script
      .Inspect([&](TDialog& d) {
        lengthFocused = GetFocus() == d.GetDlgItem(idRangeLength);
        minVisible = IsWindowVisible(d.GetDlgItem(idRangeMin));
      })
      .SetText(idRangeLength, "0")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .SetText(idRangeLength, "4001")
      .Click(IDOK)
      .Box(IDOK)
      .Box(IDOK)
      .SetText(idRangeLength, "25")
      .Click(IDOK);
  StHeader header = Header(colString);
  header.SetMaxLength(3);
  RangeValColAtrDlg dialog(nullptr, idRangeValColAtrDlg, header, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDOK);
  ExpectNoRefusal();
  EXPECT_TRUE(lengthFocused);
  EXPECT_FALSE(minVisible);
  EXPECT_EQ(header.GetMaxLength(), 25);
  // Two refused lengths with two messages each, one as the focus leaves the edit and one from OK.
  EXPECT_EQ(script.Record().Boxes.size(), 4u);
}

// A record has neither a range nor a length, so Execute must return by itself. No script is queued
// here, and StepsRun confirms that none was needed to close the dialog.
TEST_F(ColumnDialogsTest, RangeOfRecordCancelsAtOnce) {
  StHeader header = Header(colRecord);
  RangeValColAtrDlg dialog(nullptr, idRangeValColAtrDlg, header, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(script.StepsRun(), 0);
  EXPECT_EQ(header.GetKind(), colRecord);
}

// ---- LstString ----

TEST_F(ColumnDialogsTest, ListInsertsBeforeTheSelectionAndKeepsOrder) {
  // "Латунь" goes in before the selected "Медь" and not at the end. The second Add click relies on
  // the first having cleared the entry; otherwise "Латунь" would be there twice. Deleting "Сталь"
  // leaves the new entries after "Олово", which was in the list from the start.
  script.SetText(idListEntry, "Сталь")
      .Click(idListAdd)
      .SetText(idListEntry, "Медь")
      .Click(idListAdd)
      .ChooseItem(idListBox, "Медь")
      .SetText(idListEntry, "Латунь")
      .Click(idListAdd)
      .Click(idListAdd) // an empty entry adds nothing
      .ChooseItem(idListBox, "Сталь")
      .Click(idListDelete)
      .Click(idListOk);
  PArray<std::string> list;
  // The list holds its texts in code page 1251, while the script types the literals as written in
  // the source. The dialog has to convert in both directions for the final comparison to match.
  list.Add(new std::string(Utf8ToCp1251("Олово")));
  LstString dialog(nullptr, idLstStringDlg, false, list, colString, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDOK);
  ExpectNoRefusal();
  EXPECT_EQ(Texts(list),
            (std::vector<std::string>{Utf8ToCp1251("Олово"), Utf8ToCp1251("Латунь"), Utf8ToCp1251("Медь")}));
}

// The entry added in the dialog must not reach the caller's list before it is confirmed, so Cancel
// leaves just "a".
TEST_F(ColumnDialogsTest, ListCancelLeavesTheList) {
  script.SetText(idListEntry, "x").Click(idListAdd).Click(IDCANCEL);
  PArray<std::string> list;
  list.Add(new std::string("a"));
  LstString dialog(nullptr, idLstStringDlg, false, list, colString, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(Texts(list), std::vector<std::string>{"a"});
}

TEST_F(ColumnDialogsTest, ListEntryValidatorByKind) {
  struct Case {
    unsigned char kind;
    const char* refused;
    const char* taken;
  };
  // Each pair has a value beyond the kind's limit and one it must accept. colUnsignedInt stops at
  // 2147483647, the same top as colInt, and not at the 4294967295 a 32-bit unsigned type could
  // hold. The real kinds stop at 3.4e37 and 1.7e307, below what float and double can store.
  const Case cases[] = {
      {colChar, "128", "-128"},
      {colUnsignedChar, "256", "255"},
      {colUnsignedInt, "2147483648", "2147483647"},
      {colInt, "2147483648", "-2147483648"},
      {colFloat, "4e37", "3.4e37"},
      {colDouble, "1e308", "1.7e307"},
  };
  for (const Case& c : cases) {
    script.SetText(idListEntry, c.refused)
        .Click(idListAdd)
        .Box(IDOK)
        .Box(IDOK)
        .SetText(idListEntry, c.taken)
        .Click(idListAdd)
        .Click(idListOk);
    PArray<std::string> list;
    LstString dialog(nullptr, idLstStringDlg, false, list, c.kind, 0, 0);
    EXPECT_EQ(dialog.Execute(), IDOK);
    // The accepted entry is stored as typed: "3.4e37" is checked as a number but not reformatted.
    EXPECT_EQ(Texts(list), std::vector<std::string>{c.taken}) << int(c.kind);
  }
  ExpectNoRefusal();
  script.SetText(idListEntry, "any text").Click(idListAdd).Click(idListOk);
  PArray<std::string> texts;
  // The kind arrives here with the list flag set as well. The dialog must look past the flag to
  // find colString and accept free text.
  LstString dialog(nullptr, idLstStringDlg, false, texts, colString | columnListFlag, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(Texts(texts), std::vector<std::string>{"any text"});
}

// With the read-only argument true, the entry, Add and Delete are disabled but the list box is
// still filled. OK works and leaves both entries in their order.
TEST_F(ColumnDialogsTest, ListReadOnlyOnlyShows) {
  bool entry = true, add = true, del = true;
  int32_t count = 0;
  script
      .Inspect([&](TDialog& d) {
        entry = IsWindowEnabled(d.GetDlgItem(idListEntry));
        add = IsWindowEnabled(d.GetDlgItem(idListAdd));
        del = IsWindowEnabled(d.GetDlgItem(idListDelete));
        count = static_cast<int32_t>(SendMessage(d.GetDlgItem(idListBox), LB_GETCOUNT, 0, 0));
      })
      .Click(idListOk);
  PArray<std::string> list;
  list.Add(new std::string("a"));
  list.Add(new std::string("b"));
  LstString dialog(nullptr, idLstStringDlg, true, list, colInt, 0, 0);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_FALSE(entry);
  EXPECT_FALSE(add);
  EXPECT_FALSE(del);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
}

} // namespace

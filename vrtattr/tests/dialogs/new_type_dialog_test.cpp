// The new-type dialog run by scripts: the structures and their headers, the number rules of a new
// type, an empty name and a refused row count, the prototype panel (open, assign, cancel), the
// prototype library kept between runs, and the dialog's opening state.
#include "vrtattr/dialogs/new_type_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/type_attr_tree.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

// First part of the paths given to ChooseTreeNode, whose parts are joined by "|", as in "Типы
// атрибутов|Parts|Proto". It has to match the text of the tree's root.
const std::string rootLabel = "Типы атрибутов";
// The range of the random type numbers.
constexpr double lowestNumber = 1e11;
// The upper bound is exclusive: ExpectFreshNumber accepts 1e11 itself but not 1e12.
constexpr double highestNumber = 1e12;

// Gives each test its own directory with two closed library files: the first holds the type Proto
// under "Parts", the second is empty. The script is installed before a dialog runs, and the
// globals the dialog works with are reset on both sides, so no test depends on the one before it.
class NewTypeTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/new_type_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    first = dir + "/first.qla";
    second = dir + "/second.qla";
    {
      // The inner scope ends the library's life before a test opens the same file through the
      // dialog.
      LibTypeAttr lib(first, catalogReadWrite);
      AtAttributeType proto;
      proto.SetName("Proto");
      // Lies inside the range of the random numbers on purpose, and a double holds it exactly. A
      // number copied from Proto would pass the range check, so the prototype test also compares
      // with this value.
      proto.SetNumber(1e11 + 1);
      proto.SetStructure(structVariableTable);
      proto.SetRowCount(3);
      ASSERT_TRUE(proto.SetPassword("pw"));
      // Comes after the two default columns, so a type built from Proto is recognised by a third
      // header.
      auto* extra = new StHeader;
      extra->SetName("Diameter");
      extra->SetKind(7);
      proto.GetHeaders().Add(extra);
      lib.AddToLib(proto, "Parts", false);
      lib.Close();
    }
    {
      LibTypeAttr lib(second, catalogReadWrite);
      lib.Close();
    }
    // The value for "no library chosen yet". A path left by an earlier test would name a file in a
    // directory already removed.
    PrototypeLibraryPath = "undef";
  }
  void TearDown() override {
    script.Uninstall();
    CurrentTypeLibrary = nullptr;
    PrototypeLibraryPath = "undef";
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Both halves matter: a dialog that closes too early refuses nothing but leaves steps pending.
  // Tests that end with OK on a table structure check Refused alone.
  bool Clean() { return script.Record().Refused.empty() && script.PendingSteps() == 0; }
  std::string Why() { return script.Record().Describe(); }

  UserScript script;
  std::string dir, first, second;
};

// The cast to a reference throws std::bad_cast if a step is handed some other dialog, where a
// pointer cast would give null.
NewTypeAtrDlg& Dialog(TDialog& d) { return dynamic_cast<NewTypeAtrDlg&>(d); }

void ExpectFreshNumber(const AtAttributeType& type) {
  EXPECT_GE(type.GetNumber(), lowestNumber);
  EXPECT_LT(type.GetNumber(), highestNumber);
  EXPECT_EQ(type.GetPrevNumber(), -1.0);
  EXPECT_FALSE(type.HasPassword());
}

// The steps are queued first, and CreateNewAttributeType then runs the dialog through them and
// returns the result, which the caller owns.
TEST_F(NewTypeTest, StringAndNumberTypesHaveTwoHeaders) {
  struct Case {
    int32_t radio;
    StructureKind kind;
    unsigned char second;
  };
  for (const Case& c : {Case{idStructString, structString, 8}, Case{idStructNumber, structNumber, 7}}) {
    // Choosing a table first and coming back changes nothing of the result.
    script.SetText(idNewTypeName, "Simple").Click(idStructVariable).Click(c.radio).Click(IDOK);
    std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(nullptr, first));
    ASSERT_NE(type, nullptr) << Why();
    EXPECT_TRUE(Clean()) << Why();
    EXPECT_EQ(type->GetName(), "Simple");
    EXPECT_EQ(type->GetStructure(), c.kind);
    ASSERT_EQ(type->GetHeaders().Count(), 2u);
    EXPECT_EQ(type->GetHeaders()[1]->GetKind(), c.second);
    // Compared with a default header, so the test does not fix the first column's kind as a
    // number.
    EXPECT_EQ(type->GetHeaders()[0]->GetKind(), StHeader().GetKind());
    ExpectFreshNumber(*type);
  }
}

TEST_F(NewTypeTest, TableTypeKeepsItsNumberWhenTheStructureDialogChangesNothing) {
  script.SetText(idNewTypeName, "Table").Click(idStructFixed).SetText(idRowCount, "12").Click(IDOK);
  std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(nullptr, first));
  ASSERT_NE(type, nullptr) << Why();
  EXPECT_TRUE(script.Record().Refused.empty()) << Why();
  EXPECT_EQ(type->GetStructure(), structFixedTable);
  EXPECT_EQ(type->GetRowCount(), 12);
  // The default columns of a new type stay.
  EXPECT_EQ(type->GetHeaders().Count(), AtAttributeType().GetHeaders().Count());
  ExpectFreshNumber(*type);
}

TEST_F(NewTypeTest, CancelGivesNothing) {
  script.SetText(idNewTypeName, "Gone").Click(IDCANCEL);
  EXPECT_EQ(CreateNewAttributeType(nullptr, first), nullptr);
  EXPECT_TRUE(Clean()) << Why();
}

// Each message must leave the dialog open, or the later steps would have nothing to act on. The
// counts sit on both sides of the limit: 101 is refused, 100 is accepted.
TEST_F(NewTypeTest, EmptyNameAndRefusedRowCountKeepTheDialogOpen) {
  script.Click(IDOK)
      .Box(IDOK, "Необходимо определить имя типа")
      .SetText(idNewTypeName, "Rows")
      .Click(idStructFixed)
      .SetText(idRowCount, "101")
      .Click(IDOK)
      .Box(IDOK, "Значение должно быть в диапазоне от 1 до 100.") // as the focus leaves the edit
      .Box(IDOK, "Значение должно быть в диапазоне от 1 до 100.") // as OK asks the edits
      .SetText(idRowCount, "100")
      .Click(IDOK);
  std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(nullptr, first));
  ASSERT_NE(type, nullptr) << Why();
  EXPECT_TRUE(script.Record().Refused.empty()) << Why();
  EXPECT_EQ(type->GetName(), "Rows");
  EXPECT_EQ(type->GetRowCount(), 100);
}

TEST_F(NewTypeTest, OpensWithStringCheckedAndThePanelClosed) {
  // Each flag starts as the opposite of what is expected, so the test fails if the first Inspect
  // step never runs.
  bool stringChecked = false, openShown = true, treeEnabled = true, expanded = true;
  TRect before, after;
  int32_t treeRight = 0, clientRight = 0;
  script
      .Inspect([&](TDialog& d) {
        stringChecked = SendMessage(d.GetDlgItem(idStructString), BM_GETCHECK) == BST_CHECKED;
        openShown = IsWindowVisible(d.GetDlgItem(idOpenPrototype));
        treeEnabled = IsWindowEnabled(d.GetDlgItem(idPrototypeTree));
        expanded = Dialog(d).IsExpanded();
        before = d.GetWindowRect();
      })
      .Click(idStructVariable)
      .Click(idOpenPrototype)
      .Inspect([&](TDialog& d) {
        after = d.GetWindowRect();
        TRect tree;
        GetWindowRect(d.GetDlgItem(idPrototypeTree), tree);
        TPoint origin(0, 0);
        ClientToScreen(d.GetHandle(), origin);
        // GetWindowRect gives screen coordinates, while the client width counts from the client
        // area's left edge. With the tree's right edge at 640 and the origin at 200, treeRight is
        // 440 and the client width must be 445.
        treeRight = tree.right - origin.x;
        clientRight = d.GetClientRect().Width();
      })
      .Click(IDCANCEL);
  EXPECT_EQ(CreateNewAttributeType(nullptr, first), nullptr);
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_TRUE(stringChecked);
  EXPECT_FALSE(openShown);
  EXPECT_FALSE(treeEnabled);
  EXPECT_FALSE(expanded);
  // The panel opens to the right: the top left corner stays where it was and only the width is
  // checked for growth.
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_GT(after.Width(), before.Width());
  // The expanded client area reaches 5 pixels beyond the tree.
  EXPECT_EQ(clientRight, treeRight + 5);
}

TEST_F(NewTypeTest, PrototypeGivesItsColumnsButNotItsPasswordOrNumber) {
  std::string prototypeName;
  script.SetText(idNewTypeName, "From proto")
      .Click(idStructFixed)
      .SetText(idRowCount, "4")
      .Click(idOpenPrototype)
      .ChooseTreeNode(idPrototypeTree, rootLabel + "|Parts|Proto")
      .Click(idAssignPrototype)
      .Inspect([&](TDialog& d) {
        // Read while the dialog is still open, since the control is gone once OK has closed it.
        prototypeName = GetWindowText(d.GetDlgItem(idPrototypeName));
        EXPECT_TRUE(Dialog(d).IsPrototypeAssigned());
        EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(idCancelPrototype)));
      })
      .Click(IDOK);
  std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(nullptr, first));
  ASSERT_NE(type, nullptr) << Why();
  EXPECT_TRUE(script.Record().Refused.empty()) << Why();
  EXPECT_EQ(prototypeName, "Proto");
  EXPECT_EQ(type->GetName(), "From proto");
  // Structure and row count come from the dialog and not from Proto, which is a variable table
  // with 3 rows.
  EXPECT_EQ(type->GetStructure(), structFixedTable);
  EXPECT_EQ(type->GetRowCount(), 4);
  ASSERT_EQ(type->GetHeaders().Count(), 3u);
  EXPECT_EQ(type->GetHeaders()[2]->GetName(), "Diameter");
  EXPECT_NE(type->GetNumber(), 1e11 + 1);
  ExpectFreshNumber(*type);
}

TEST_F(NewTypeTest, CancelledPrototypeLeavesTheDefaultColumns) {
  script.SetText(idNewTypeName, "No proto")
      .Click(idStructVariable)
      .Click(idOpenPrototype)
      .ChooseTreeNode(idPrototypeTree, rootLabel + "|Parts|Proto")
      .Click(idAssignPrototype)
      .Click(idCancelPrototype)
      .Inspect([&](TDialog& d) {
        EXPECT_FALSE(Dialog(d).IsExpanded());
        EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(idOpenPrototype)));
      })
      // Reopened: the tree is not loaded again, and "От&менить прототип" can close it at once.
      .Click(idOpenPrototype)
      .Inspect([&](TDialog& d) { EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(idCancelPrototype))); })
      .Click(idCancelPrototype)
      .Click(IDOK);
  std::unique_ptr<AtAttributeType> type(CreateNewAttributeType(nullptr, first));
  ASSERT_NE(type, nullptr) << Why();
  EXPECT_TRUE(script.Record().Refused.empty()) << Why();
  // Had the cancelled prototype still been used, "Diameter" would make this count one higher.
  EXPECT_EQ(type->GetHeaders().Count(), AtAttributeType().GetHeaders().Count());
}

TEST_F(NewTypeTest, PrototypeLibraryIsKeptBetweenRuns) {
  EXPECT_EQ(PrototypeLibraryPath, "undef");
  PArray<AtAttributeType> none;
  // A library over an empty local list, set before the run because the panel's "&Документ" button
  // shows the local types.
  CurrentTypeLibrary = new LibTypeAttr(none);
  // The first run takes the caller's library; the panel then chooses another one.
  script.Click(idStructVariable)
      .Click(idOpenPrototype)
      .Click(idPrototypeLibraries)
      .FileName(second)
      .Click(idPrototypeDocument)
      .Click(IDCANCEL);
  EXPECT_EQ(CreateNewAttributeType(nullptr, first), nullptr);
  EXPECT_TRUE(Clean()) << Why();
  // "&Документ" showed the local types but kept the library for the next run.
  EXPECT_EQ(PrototypeLibraryPath, second);
  std::string shown;
  script.Click(idStructVariable)
      .Click(idOpenPrototype)
      .Inspect(
          [&](TDialog& d) { shown = dynamic_cast<TypeAttrTree*>(d.ChildWithId(idPrototypeTree))->GetPath(); })
      .Click(IDCANCEL);
  // The caller passes the first library again, yet the tree must show the second: the remembered
  // path goes before the argument.
  EXPECT_EQ(CreateNewAttributeType(nullptr, first), nullptr);
  EXPECT_EQ(shown, second);
  EXPECT_EQ(PrototypeLibraryPath, second);
}

// Runs the dialog directly on a target the test holds, so the target can be read between two
// presses of OK. The first OK is refused for the missing name but has already given the target a
// number; the second must give it a different one.
TEST_F(NewTypeTest, EveryOkBuildsTheTargetAnew) {
  AtAttributeType target;
  NewTypeAtrDlg dialog(nullptr, idNewTypeAtrDlg, target, first);
  // Zero is below lowestNumber, so the later check fails if the Inspect step did not run.
  double firstNumber = 0;
  script.Click(IDOK)
      .Box(IDOK)
      .Inspect([&](TDialog&) { firstNumber = target.GetNumber(); })
      .SetText(idNewTypeName, "Again")
      .Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(Clean()) << Why();
  ExpectFreshNumber(target);
  EXPECT_GE(firstNumber, lowestNumber);
  EXPECT_NE(target.GetNumber(), firstNumber);
  EXPECT_EQ(target.GetName(), "Again");
}

} // namespace

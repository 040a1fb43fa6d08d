// The type catalogue and the type chooser run by scripts over two library files and an array of
// local types: the panes' states, the button-state table, sections and types made, viewed, edited
// behind a password, renamed, deleted, copied and moved between panes and libraries, the panes
// switched, types chosen; afterwards the files, the array, the changed flag and the options.
#include "vrtattr/dialogs/type_catalogue.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/name_dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/new_type_dialog.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/type_attr_tree.h"
#include "vrtattr/model/ini_lib.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

// Scripts name tree nodes by their labels, starting with this one. Paths in a library leave the
// root out and use directory names for types.
const std::string rootLabel = "Типы атрибутов";

// Needed where a result is a library path, because the last part of such a path is the directory
// of the type and not its label.
std::string DirName(double number) {
  std::string name;
  EXPECT_TRUE(CreateNameFromNumber(number, name));
  return name;
}

// The caller owns the new type and passes it to Put() or to the array of local types.
AtAttributeType* MakeType(const std::string& name, StructureKind kind, double number) {
  auto* type = new AtAttributeType;
  type->SetName(name);
  type->SetStructure(kind);
  type->SetNumber(number);
  return type;
}

// Owns the type for the length of the call; AddToLib() gets a reference.
void Put(LibTypeAttr& lib, const std::string& section, AtAttributeType* type) {
  std::unique_ptr<AtAttributeType> owned(type);
  lib.AddToLib(*owned, section, false);
}

// The section where a type of `number` is in a library file; "-" when it is not there.
std::string SectionIn(const std::string& path, double number) {
  // Reads the file anew after the dialog has closed. The root gives an empty string, so "" and "-"
  // are different results.
  LibTypeAttr lib(path, catalogRead);
  std::string found;
  return lib.FindEntryInLib("", number, found) ? found : "-";
}

// Looks for the number and not for a pointer, so the answer does not depend on whether a run of
// the catalogue put the same objects back into the array.
bool HoldsNumber(const PArray<AtAttributeType>& types, double number) {
  for (size_t i = 0; i < types.Count(); ++i)
    if (types[i]->GetNumber() == number) return true;
  return false;
}

// The two library paths and the array decide what the panes show. Tests call SetPaths() again to
// put the local types into a pane, which an empty path does as long as an array is passed. Paths
// and changed flag are global, so they are set anew for each test.
class TypeCatalogueTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    // The dialogs are modal, so their answers must be queued before the call that opens them.
    script.Install();
    char pattern[] = "/tmp/type_catalogue_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    first = dir + "/first.qla";
    second = dir + "/second.qla";
    {
      LibTypeAttr lib(first, catalogReadWrite);
      Put(lib, "Parts", MakeType("Mass", structNumber, 1e11 + 1));
      Put(lib, "Parts|Bolts", MakeType("Thread", structVariableTable, 1e11 + 2));
      lib.Close();
    }
    {
      LibTypeAttr lib(second, catalogReadWrite);
      Put(lib, "Other", MakeType("Colour", structString, 1e11 + 10));
      lib.Close();
    }
    local.Add(MakeType("Local text", structString, 1e11 + 20));
    auto* secret = MakeType("Secret", structFixedTable, 1e11 + 21);
    // The password makes editing this type ask first; the other local type opens without a prompt.
    ASSERT_TRUE(secret->SetPassword("pw"));
    local.Add(secret);
    SetPaths(first, second);
    // A flag left set by an earlier test would make the next run report a change that it did not
    // make.
    TypeCatalogueChanged = false;
  }
  void TearDown() override {
    script.Uninstall();
    ReleaseClipBoardForCatalog();
    // The options outlive the test, and the files these paths name are removed just below.
    SetPaths("", "");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  static void SetPaths(const std::string& left, const std::string& right) {
    GetIniLib().FirstPath().SetValue(left);
    GetIniLib().SecondPath().SetValue(right);
    // The marks are cleared after the values are set, so that a mark found after a run comes from
    // the catalogue and not from the test's own preparation.
    GetIniLib().FirstPath().SetModified(false);
    GetIniLib().SecondPath().SetModified(false);
  }
  bool Clean() { return script.Record().Refused.empty() && script.PendingSteps() == 0; }
  std::string Why() { return script.Record().Describe(); }

  UserScript script;
  std::string dir, first, second;
  PArray<AtAttributeType> local;
};

// The cast to a reference throws std::bad_cast when the step runs in another dialog, so a script
// that is out of step fails at once.
LstTypeDlg& Catalogue(TDialog& d) { return dynamic_cast<LstTypeDlg&>(d); }
bool Enabled(TDialog& d, int32_t id) { return IsWindowEnabled(d.GetDlgItem(id)); }

// ---- the button-state table ----

TEST(CatalogueButtons, StatesOverBothPanes) {
  using detail::CataloguePane;
  // `a` is the pane the command works on and `b` the other one, the target of a copy or move.
  struct Case {
    const char* what;
    CataloguePane a, b;
    bool edit, view, copy, move, del;
  };
  // loaded, readOnly, memory, type, root, file
  const CataloguePane libType{true, false, false, true, false, false};
  // A section is what remains when none of the type, root and file marks is set.
  const CataloguePane libSection{true, false, false, false, false, false};
  const CataloguePane libRoot{true, false, false, false, true, false};
  const CataloguePane libFile{true, false, false, false, false, true};
  const CataloguePane roType{true, true, false, true, false, false};
  const CataloguePane memType{true, false, true, true, false, false};
  const CataloguePane memRoot{true, false, true, false, true, false};
  // With every mark false the pane is not even loaded; it stands both for a missing target and for
  // a missing source.
  const CataloguePane none{};
  // Copying needs a loaded, writable target, and moving also a writable source. Sections and the
  // root differ: a library root can be copied but not moved, edited or deleted. A section is
  // refused by the local types, which take single types only, and two panes on the local types
  // never exchange anything. Viewing needs a type and works in a read-only library too.
  const Case cases[] = {
      {"type to a library", libType, libSection, true, true, true, true, true},
      {"section to a library", libSection, libRoot, true, false, true, true, true},
      {"section to the local types", libSection, memRoot, true, false, false, false, true},
      {"type to the local types", libType, memRoot, true, true, true, true, true},
      {"local type to a library", memType, libRoot, true, true, true, true, true},
      {"local types onto themselves", memType, memRoot, true, true, false, false, true},
      {"root of a library", libRoot, libSection, false, false, true, false, false},
      {"a file entry", libFile, libSection, false, false, true, true, true},
      {"read-only source", roType, libSection, false, true, true, false, false},
      {"read-only target", libType, roType, true, true, false, false, true},
      {"no target", libType, none, true, true, false, false, true},
      {"nothing loaded", none, libSection, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The order of the arguments matters: swapping the panes turns "read-only source" into
    // "read-only target", and the expected states differ.
    const detail::CatalogueButtons s = detail::CatalogueButtonStates(c.a, c.b);
    EXPECT_EQ(s.edit, c.edit) << c.what;
    EXPECT_EQ(s.view, c.view) << c.what;
    EXPECT_EQ(s.copy, c.copy) << c.what;
    EXPECT_EQ(s.move, c.move) << c.what;
    EXPECT_EQ(s.del, c.del) << c.what;
  }
}

// ---- panes at the start ----

TEST_F(TypeCatalogueTest, PanesAtTheStartFollowThePathsAndTheArray) {
  struct Case {
    std::string left, right;
    bool array;
    // Bit 1 stands for local types in the left pane and bit 2 for the right, so 3 means both.
    int mask;
    bool leftMemory, rightMemory;
    bool copyEnabled;
  };
  // The same file on both sides opens just once: the left pane takes it, and the right one falls
  // back to the local types, giving mask 2. Without an array there is nothing to fall back to, so
  // the mask stays 0 even where a path is empty or repeated.
  const Case cases[] = {
      {first, second, true, 0, false, false, true},  {first, first, true, 2, false, true, true},
      {first, first, false, 0, false, false, false}, {"", "", true, 3, true, true, false},
      {"", second, true, 1, true, false, true},      {first, "", false, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SetPaths(c.left, c.right);
    // No pane state gives -1, so a scripted inspection that never ran cannot pass for an expected
    // mask.
    int mask = -1;
    bool leftMemory = false, rightMemory = false, copy = false;
    std::string leftLabel;
    script
        .Inspect([&](TDialog& d) {
          LstTypeDlg& cat = Catalogue(d);
          mask = cat.GetLocalTypesMask();
          leftMemory = cat.GetTree(0)->ShowsMemoryCatalog();
          rightMemory = cat.GetTree(1)->ShowsMemoryCatalog();
          // Either button counts, so a false value means that both copying and moving are closed
          // at the start.
          copy = Enabled(d, idCopyCmd) || Enabled(d, idMoveCmd);
          leftLabel = GetWindowText(d.GetDlgItem(idLeftLabel));
        })
        .Click(idExitCmd);
    // The return value tells whether the local types changed, and looking at the panes must not
    // count as a change. A null array runs the catalogue without local types.
    EXPECT_FALSE(CreateEditAtributeTypes(c.array ? &local : nullptr, nullptr));
    EXPECT_TRUE(Clean()) << Why();
    EXPECT_EQ(mask, c.mask) << c.left << " / " << c.right;
    EXPECT_EQ(leftMemory, c.leftMemory) << c.left << " / " << c.right;
    EXPECT_EQ(rightMemory, c.rightMemory) << c.left << " / " << c.right;
    if (c.leftMemory) {
      EXPECT_EQ(leftLabel, "Локальные типы документа");
    }
    // A copy of a library pane's root is allowed only when the other pane can take it.
    if (!c.copyEnabled) {
      EXPECT_FALSE(copy) << c.left << " / " << c.right;
    }
    // The catalogue must not leave its library of local types in the global pointer after it
    // closes.
    EXPECT_EQ(CurrentTypeLibrary, nullptr);
  }
  // The local types came back whole every time.
  EXPECT_TRUE(HoldsNumber(local, 1e11 + 20));
  EXPECT_TRUE(HoldsNumber(local, 1e11 + 21));
}

TEST_F(TypeCatalogueTest, EscapeClosesAsExit) {
  script.Escape();
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  // Closing with Escape hands the local types back just as the exit button does.
  EXPECT_EQ(local.Count(), 2u);
}

// ---- commands ----

TEST_F(TypeCatalogueTest, NewSectionAndNewTypeGoIntoTheLibrary) {
  // A new section is made below the selected one. The new node is then chosen, so the type goes
  // into "Nuts" and not beside it. The In() after a click on OK names the dialog that the click is
  // meant for.
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Parts")
      .Click(idNewSectionCmd)
      .SetText(nameDialogEditId, "Nuts")
      .Click(IDOK)
      .In(nameDialogId)
      .ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Nuts")
      .Click(idNewTypeCmd)
      .SetText(idNewTypeName, "Steel")
      .Click(IDOK)
      .In(idNewTypeAtrDlg)
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  LibTypeAttr lib(first, catalogRead);
  PArray<AtAttributeType> all;
  lib.PutFromCatalogToArray(all);
  // The two types from SetUp() and the new one.
  ASSERT_EQ(all.Count(), 3u);
  const AtAttributeType* steel = nullptr;
  for (size_t i = 0; i < all.Count(); ++i)
    if (all[i]->GetName() == "Steel") steel = all[i];
  ASSERT_NE(steel, nullptr);
  // The number was given by the catalogue and is not known beforehand, so the type is found by its
  // name first and its section then by its number.
  EXPECT_EQ(SectionIn(first, steel->GetNumber()), "Parts|Nuts");
  // The script touches nothing but the name, so this is the structure that the new type dialog
  // offers by default.
  EXPECT_EQ(steel->GetStructure(), structString);
}

TEST_F(TypeCatalogueTest, NewTypeInTheLocalTypesSetsTheChangedFlag) {
  // The empty path puts the local types into the left pane. That pane is active at the start, so
  // the command works there without a node being chosen first.
  SetPaths("", second);
  script.Click(idNewTypeCmd).SetText(idNewTypeName, "Fresh").Click(IDOK).In(idNewTypeAtrDlg).Click(idExitCmd);
  // The local types belong to the caller's array, so a type added to them makes the catalogue
  // return true.
  EXPECT_TRUE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  ASSERT_EQ(local.Count(), 3u);
  bool found = false;
  for (size_t i = 0; i < local.Count(); ++i) found = found || local[i]->GetName() == "Fresh";
  EXPECT_TRUE(found);
}

TEST_F(TypeCatalogueTest, EditBehindAPasswordAsksWithAMaskedEmptyPrompt) {
  SetPaths("", second);
  const std::string secretNode = rootLabel + "|Secret";
  std::string caption, start;
  uint32_t style = 0;
  // Two attempts in one run: the first enters a wrong password, the second cancels the prompt. The
  // node is chosen again before the second, so the edit command has the same type to work on.
  script.ChooseTreeNode(idLeftTree, secretNode)
      .Click(idEditCmd)
      .Inspect([&](TDialog& d) {
        // The prompt is read before any text is typed, so `start` shows what the field holds when
        // it opens.
        caption = d.GetWindowText();
        start = GetWindowText(d.GetDlgItem(idPasswordEdit));
        style = GetWindowLong(d.GetDlgItem(idPasswordEdit), GWL_STYLE);
      })
      .SetText(idPasswordEdit, "wrong")
      .Click(IDOK)
      .In(idPasswordDlg)
      .ChooseTreeNode(idLeftTree, secretNode)
      .Click(idEditCmd)
      .Click(IDCANCEL)
      .In(idPasswordDlg)
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(caption, "Введите пароль Secret");
  EXPECT_EQ(start, "");
  // Tests the one style bit that makes an edit field hide its characters; the other bits are free
  // to differ.
  EXPECT_NE(style & ES_PASSWORD, 0u);
  // A wrong password or a cancel shows nothing and changes nothing.
  EXPECT_EQ(Why().find("wrong"), std::string::npos);
  EXPECT_EQ(local.Count(), 2u);
}

TEST_F(TypeCatalogueTest, EditWithTheRightPasswordReachesTheStructureDialog) {
  // The structure dialog reports no change here, so the type is not written back and the flag
  // stays clear; with the password passed the dialog ran once.
  SetPaths("", second);
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Secret")
      .Click(idEditCmd)
      .SetText(idPasswordEdit, "pw")
      .Click(IDOK)
      .In(idPasswordDlg)
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_EQ(script.Record().Refused.size(), 0u) << Why();
  EXPECT_EQ(local.Count(), 2u);
  // The type is still in the array under its number after the password let the edit go ahead.
  EXPECT_TRUE(HoldsNumber(local, 1e11 + 21));
}

TEST_F(TypeCatalogueTest, RenameOfASectionIsNoChange) {
  // Local types on the left, the library on the right, so the rename runs in a pane that is not
  // the active one at the start.
  SetPaths("", first);
  // The right pane shows the library; rename "Parts" there.
  script.ChooseTreeNode(idRightTree, rootLabel + "|Parts")
      .Click(idEditCmd)
      .SetText(nameDialogEditId, "Pieces")
      .Click(IDOK)
      .In(nameDialogId)
      .Box(IDYES)
      .Click(idExitCmd);
  // The library file changes, but the return value speaks of the local types alone.
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  // The type was not touched itself; it is found under the new name because its section was
  // renamed in place.
  EXPECT_EQ(SectionIn(first, 1e11 + 1), "Pieces");
}

TEST_F(TypeCatalogueTest, DeleteAsksAndRemovesTheType) {
  // The first round answers No and the second Yes. The second needs the node to be still there, so
  // a deletion in spite of No would already break the script.
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Mass")
      .Click(idDeleteCmd)
      .Box(IDNO)
      .ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Mass")
      .Click(idDeleteCmd)
      .Box(IDYES)
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(SectionIn(first, 1e11 + 1), "-");
  // Deleting one type leaves the neighbouring sub-section and its type alone.
  EXPECT_EQ(SectionIn(first, 1e11 + 2), "Parts|Bolts");
}

TEST_F(TypeCatalogueTest, DeleteOfALocalTypeSetsTheChangedFlag) {
  SetPaths("", second);
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Local text").Click(idDeleteCmd).Box(IDYES).Click(idExitCmd);
  // The same command as in a library, but here it takes a type out of the caller's array, so the
  // run counts as a change.
  EXPECT_TRUE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_FALSE(HoldsNumber(local, 1e11 + 20));
  EXPECT_TRUE(HoldsNumber(local, 1e11 + 21));
}

TEST_F(TypeCatalogueTest, CopyBetweenLibrariesLeavesTheFlagClear) {
  // The target is chosen first and the source last: choosing a node makes its pane active, and the
  // copy goes from the active pane into the section selected in the other one.
  script.ChooseTreeNode(idRightTree, rootLabel + "|Other")
      .ChooseTreeNode(idLeftTree, rootLabel + "|Parts")
      .Click(idCopyCmd)
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  // The copied section arrives below "Other" with its own name and its sub-section.
  EXPECT_EQ(SectionIn(second, 1e11 + 1), "Other|Parts");
  EXPECT_EQ(SectionIn(second, 1e11 + 2), "Other|Parts|Bolts");
  EXPECT_EQ(SectionIn(first, 1e11 + 1), "Parts");
}

TEST_F(TypeCatalogueTest, MoveBetweenLibrariesDeletesTheSourceAfterThePaste) {
  // No node is chosen on the right, so the type goes into the root of that library.
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Bolts|Thread").Click(idMoveCmd).Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  // An empty string is the root. A single type moves without the section it was in, so no
  // "Parts|Bolts" is made in the target.
  EXPECT_EQ(SectionIn(second, 1e11 + 2), "");
  EXPECT_EQ(SectionIn(first, 1e11 + 2), "-");
  EXPECT_EQ(SectionIn(first, 1e11 + 1), "Parts");
}

TEST_F(TypeCatalogueTest, MoveIntoTheLocalTypesSetsTheFlagAndCopyOutDoesNot) {
  SetPaths(first, "");
  // Right: local types. A type moves from the library in; a section may not go there.
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Parts")
      .Inspect([](TDialog& d) {
        // The local types hold no sections, so with a section selected neither button may be used;
        // a single type in the same pane can be moved right afterwards.
        EXPECT_FALSE(Enabled(d, idCopyCmd));
        EXPECT_FALSE(Enabled(d, idMoveCmd));
      })
      .ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Mass")
      .Click(idMoveCmd)
      .Click(idExitCmd);
  // The move adds a type to the local types, which is the change reported here; its removal from
  // the library file would not count.
  EXPECT_TRUE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_TRUE(HoldsNumber(local, 1e11 + 1));
  EXPECT_EQ(SectionIn(first, 1e11 + 1), "-");

  // Copying a local type into a library is no change of the local types.
  SetPaths(first, "");
  // The left root is chosen as the target, and then the local type, which makes the right pane the
  // active one and the source.
  script.ChooseTreeNode(idLeftTree, rootLabel)
      .ChooseTreeNode(idRightTree, rootLabel + "|Local text")
      .Click(idCopyCmd)
      .Click(idExitCmd);
  // The flag starts clear for this run too, although the run before it in the same test returned
  // true.
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(SectionIn(first, 1e11 + 20), "");
  EXPECT_TRUE(HoldsNumber(local, 1e11 + 20));
}

TEST_F(TypeCatalogueTest, BothPanesOnTheLocalTypesNeverCopy) {
  SetPaths("", "");
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Local text")
      .Inspect([](TDialog& d) {
        EXPECT_FALSE(Enabled(d, idCopyCmd));
        EXPECT_FALSE(Enabled(d, idMoveCmd));
        // The pane already shows the local types, so there is nothing for this button to switch
        // to.
        EXPECT_FALSE(Enabled(d, idDocumentCmd));
      })
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(local.Count(), 2u);
}

TEST_F(TypeCatalogueTest, DocumentAndLibrariesSwitchOnlyTheActivePane) {
  const std::string third = dir + "/third.qla";
  // The starting values are the opposite of what is expected below, so an inspection that did not
  // run shows up as a failure.
  int maskAfterDocument = -1, maskAfterLibrary = -1;
  bool leftMemory = false, rightMemory = true;
  // The mask goes from 0 to 1 when the left pane switches to the local types, to 3 when the right
  // one follows, and back to 1 when the right one gets a library. Choosing a root each time sets
  // the pane that the next button works on.
  script.ChooseTreeNode(idLeftTree, rootLabel)
      .Click(idDocumentCmd)
      .Inspect([&](TDialog& d) { maskAfterDocument = Catalogue(d).GetLocalTypesMask(); })
      .ChooseTreeNode(idRightTree, rootLabel)
      .Click(idDocumentCmd)
      .ChooseTreeNode(idRightTree, rootLabel)
      .Click(idLibrariesCmd)
      .FileName(third)
      .Box(IDYES) // "does not exist, create it?"
      .Inspect([&](TDialog& d) {
        maskAfterLibrary = Catalogue(d).GetLocalTypesMask();
        leftMemory = Catalogue(d).GetTree(0)->ShowsMemoryCatalog();
        rightMemory = Catalogue(d).GetTree(1)->ShowsMemoryCatalog();
      })
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(maskAfterDocument, 1);
  EXPECT_EQ(maskAfterLibrary, 1);
  EXPECT_TRUE(leftMemory);
  EXPECT_FALSE(rightMemory);
  EXPECT_TRUE(std::filesystem::exists(third));
  // The panes' paths are stored for the next run: the left shows no library now.
  EXPECT_EQ(GetIniLib().FirstPath().GetValue(), "");
  // The right pane's option takes the file made during the run, and both options are marked as
  // modified because both panes ended on something other than they started with.
  EXPECT_EQ(GetIniLib().SecondPath().GetValue(), third);
  EXPECT_TRUE(GetIniLib().FirstPath().IsModified());
  EXPECT_TRUE(GetIniLib().SecondPath().IsModified());
}

TEST_F(TypeCatalogueTest, TheLibraryOfAPaneIsRefusedForTheOther) {
  // The left pane has this file open, so the right one must refuse it with a message and go on
  // showing its own library.
  script.ChooseTreeNode(idRightTree, rootLabel)
      .Click(idLibrariesCmd)
      .FileName(first)
      .Box(IDOK, "Библиотека \"" + first + "\" \n уже открыта ")
      .Inspect([&](TDialog& d) { EXPECT_EQ(Catalogue(d).GetTree(1)->GetPath(), second); })
      .Click(idExitCmd);
  EXPECT_FALSE(CreateEditAtributeTypes(&local, nullptr));
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(GetIniLib().SecondPath().GetValue(), second);
  // A refused library leaves neither a new path nor a mark in the options.
  EXPECT_FALSE(GetIniLib().SecondPath().IsModified());
}

// ---- the chooser ----

TEST_F(TypeCatalogueTest, ChooserGivesTheNumberOfTheChosenType) {
  // The function takes a plain char pointer, so it is given the string's own writable buffer.
  std::string lib = first;
  // Before a type is selected the button that accepts the choice is disabled.
  script.Inspect([](TDialog& d) { EXPECT_FALSE(Enabled(d, idExitCmd)); })
      .ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Mass")
      .Click(idExitCmd);
  // The result is the number of the type, not an object, so there is nothing to free.
  EXPECT_EQ(AtChoiceTypeMast(lib.data(), nullptr, local, nullptr), 1e11 + 1);
  EXPECT_TRUE(Clean()) << Why();
  EXPECT_EQ(local.Count(), 2u);
  EXPECT_EQ(CurrentTypeLibrary, nullptr);
}

TEST_F(TypeCatalogueTest, ChooserWithoutChoiceKeepsTypesMadeMeanwhile) {
  // An array gives the function writable memory, which a string literal would not.
  char empty[] = "";
  script.Click(idNewTypeCmd).SetText(idNewTypeName, "Made").Click(IDOK).In(idNewTypeAtrDlg).Escape();
  // Zero stands for no choice. With both paths empty the chooser shows the local types, so the
  // type made before Escape went into them.
  EXPECT_EQ(AtChoiceTypeMast(empty, empty, local, nullptr), 0.0);
  EXPECT_TRUE(Clean()) << Why();
  ASSERT_EQ(local.Count(), 3u);
  bool made = false;
  for (size_t i = 0; i < local.Count(); ++i) made = made || local[i]->GetName() == "Made";
  EXPECT_TRUE(made);
}

TEST_F(TypeCatalogueTest, ChooseAttributeTypeReportsWhereTheTypeCameFrom) {
  // ChooseAttributeType() gets no array; it finds the local types through this global pointer, so
  // the test has to set it up first.
  CurrentTypeLibrary = new LibTypeAttr(local);
  // Starts as the opposite of the expected answer, so the check below fails if the function does
  // not write it.
  bool fromDocument = true;
  std::string lib = first, path;
  script.ChooseTreeNode(idLeftTree, rootLabel + "|Parts|Bolts|Thread").DoubleClick(idLeftTree);
  // The caller owns the returned type. A double click on a type accepts it just as the button
  // does.
  std::unique_ptr<AtAttributeType> chosen(ChooseAttributeType(nullptr, fromDocument, lib, path));
  ASSERT_NE(chosen, nullptr) << Why();
  EXPECT_EQ(chosen->GetName(), "Thread");
  EXPECT_FALSE(fromDocument);
  // The node was chosen by its labels, but the reported path ends in the directory name, the form
  // in which a library finds the type again.
  EXPECT_EQ(path, "Parts|Bolts|" + DirName(1e11 + 2));

  // "&Документ" switches to the local types; the library path is emptied.
  script.Click(idDocumentCmd).ChooseTreeNode(idLeftTree, rootLabel + "|Local text").Click(idExitCmd);
  chosen.reset(ChooseAttributeType(nullptr, fromDocument, lib, path));
  ASSERT_NE(chosen, nullptr) << Why();
  EXPECT_EQ(chosen->GetNumber(), 1e11 + 20);
  EXPECT_TRUE(fromDocument);
  // `lib` is both input and output: it names the library to open with, and afterwards tells which
  // one was shown last.
  EXPECT_EQ(lib, "");

  script.Escape();
  EXPECT_EQ(ChooseAttributeType(nullptr, fromDocument, lib, path), nullptr);
  // Set back to null, because other tests check that no library is left in this global.
  CurrentTypeLibrary = nullptr;
}

TEST_F(TypeCatalogueTest, SelectLibraryForTreeFallsBackOnCancel) {
  CurrentTypeLibrary = new LibTypeAttr(local);
  bool fromDocument = false;
  std::string lib = first, path;
  // Cancel: the former library comes back. Then a new library file is made and shown.
  const std::string third = dir + "/third.qla";
  // The cancelled file dialog comes first and must bring the former library back. The second
  // attempt names a file that does not exist yet, and the question about creating it is answered
  // with Yes.
  script.Click(idLibrariesCmd)
      .FileCancel()
      .Inspect([&](TDialog& d) { EXPECT_EQ(dynamic_cast<ChoiceTypeDlg&>(d).GetTree()->GetPath(), first); })
      .Click(idLibrariesCmd)
      .FileName(third)
      .Box(IDYES)
      .Inspect([&](TDialog& d) {
        EXPECT_EQ(dynamic_cast<ChoiceTypeDlg&>(d).GetTree()->GetPath(), third);
        // With a library shown, the button for switching to the local types is available.
        EXPECT_TRUE(Enabled(d, idDocumentCmd));
      })
      .Escape();
  EXPECT_EQ(ChooseAttributeType(nullptr, fromDocument, lib, path), nullptr);
  EXPECT_TRUE(Clean()) << Why();
  // Escape chooses no type, yet the library switched to in the dialog is still reported to the
  // caller.
  EXPECT_EQ(lib, third);
  EXPECT_TRUE(std::filesystem::exists(third));
  CurrentTypeLibrary = nullptr;
}

} // namespace

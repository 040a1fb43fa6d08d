// The type-library tree over library files and a memory library: labels, hidden entries and the
// key filter, one read of each type file per load, storing with the overwrite question, copy, cut
// and paste through the clipboard library, and the failures that must keep the source or stop the
// paste.
#include "vrtattr/dialogs/type_attr_tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/si_dialog.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/model/module.h"

namespace {

// The key filter tests put this id both in their dialog template and in the tree's constructor, so
// the control and the object must keep the same number.
constexpr int32_t treeId = 379;

// Gives the name of the directory that a type has in a library. Paths in a catalog are built from
// it and not from the label shown in the tree. The check is an EXPECT because gtest's ASSERT
// macros need a function that returns void.
std::string DirName(double number) {
  std::string name;
  EXPECT_TRUE(CreateNameFromNumber(number, name));
  return name;
}

// The caller owns the result. Keys are indexed from zero, so `key2` goes to index 1; with the
// default 0 the type carries no value that the filter tests look for.
AtAttributeType* MakeType(const std::string& name, StructureKind kind, double number, uint32_t key2 = 0) {
  auto* type = new AtAttributeType;
  type->SetName(name);
  type->SetStructure(kind);
  type->SetNumber(number);
  type->SetKey(1, key2);
  return type;
}

// A type stored under `section` of `lib` (sections made on the way).
void Put(LibTypeAttr& lib, const std::string& section, AtAttributeType* type) {
  // Takes the type over and frees it when AddToLib() is done, so callers can pass MakeType()
  // directly.
  std::unique_ptr<AtAttributeType> owned(type);
  lib.AddToLib(*owned, section, false);
}

// The section path where a type of `number` is in a library file; "-" when it is not there.
std::string SectionOf(const std::string& path, double number) {
  // Opens the file again for reading, so the answer comes from what is stored in it and not from
  // what a tree shows. A type in the root gives an empty string, which is why absence needs the
  // separate mark "-".
  LibTypeAttr lib(path, catalogRead);
  std::string found;
  return lib.FindEntryInLib("", number, found) ? found : "-";
}

// A bare top-level window that serves as the parent of the trees.
class Owner : public TWindow {
public:
  Owner() : TWindow(nullptr, "owner") {}
};

// Each test gets two new library files: the first with three types on three levels, the second
// with one type in "Other". The numbers 1e11 + 1, + 2, + 3 and + 10 identify these types in the
// tests, so new types there use other numbers unless a clash is wanted.
class TypeAttrTreeTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    // Installed before a test can open a dialog or message box, because the scripted steps have to
    // answer it.
    script.Install();
    ASSERT_TRUE(owner.Create());
    // A writable array and not a pointer to a literal, since mkdtemp() replaces the X characters
    // in place.
    char pattern[] = "/tmp/type_tree_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    first = dir + "/first.qla";
    second = dir + "/second.qla";
    {
      // The block closes the library and ends its life before a tree opens the same file.
      LibTypeAttr lib(first, catalogReadWrite);
      // The last argument is key 2: 5 for this type and for the one in the root, 7 for "Thread".
      // The filter tests depend on this split.
      Put(lib, "Parts", MakeType("Mass", structNumber, 1e11 + 1, 5));
      Put(lib, "Parts|Bolts", MakeType("Thread", structVariableTable, 1e11 + 2, 7));
      // The name is stored in code page 1251, while the labels read from the tree are compared
      // with plain literals of this source file.
      Put(lib, "", MakeType(Utf8ToCp1251("Материал"), structString, 1e11 + 3, 5));
      lib.Close();
    }
    {
      LibTypeAttr lib(second, catalogReadWrite);
      Put(lib, "Other", MakeType("Colour", structString, 1e11 + 10));
      lib.Close();
    }
  }
  void TearDown() override {
    script.Uninstall();
    // The clipboard library is global and would live on into the next test, where checks that
    // GetClipBoardForCatalog() is null would then fail.
    ReleaseClipBoardForCatalog();
    // With an error code remove_all() does not throw, so a failed removal cannot end the teardown
    // with an exception.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Makes a tree as a child of `owner` and loads `path` into it. An empty path leaves the tree
  // without a library, for tests that count loads or show the memory library.
  TypeAttrTree* MakeTree(const std::string& path) {
    // `memory` is handed over here, so a test that needs a memory library has to set it before it
    // calls MakeTree().
    auto* tree = new TypeAttrTree("", memory, &owner, treeId, 0, 0, 200, 300);
    EXPECT_TRUE(tree->Create());
    if (!path.empty()) {
      EXPECT_TRUE(tree->SetNewNameCatalog(path));
    }
    return tree;
  }
  // Both halves are needed: a step still pending means that a dialog or box the test counted on
  // never came, which the list of refusals alone would not show.
  bool Clean() { return script.Record().Refused.empty() && script.PendingSteps() == 0; }

  UserScript script;
  Owner owner;
  // Filled by the failed-store test alone; the other tests work on library files.
  TPointer<LibTypeAttr> memory;
  std::string dir, first, second;
};

// Walks from the given item along its next siblings, without going into children. Pass the first
// child of a node to list the whole level; a null item gives an empty list. The order of the
// labels is part of what the tests compare.
std::vector<std::string> Labels(TTreeWindow& tree, HTREEITEM first) {
  std::vector<std::string> out;
  for (HTREEITEM i = first; i; i = tree.GetNextSiblingItem(i)) out.push_back(tree.GetItemText(i));
  return out;
}

TEST_F(TypeAttrTreeTest, LabelsSectionsAndTypesAndHidesTypeFiles) {
  TypeAttrTree* tree = MakeTree(first);
  TTreeNode root = tree->RootNode();
  EXPECT_EQ(root.GetText(), "Типы атрибутов");
  // Sections and types of the root stand side by side in one level. The second label is the name
  // of a type, read from its file, although its directory is named by its number.
  EXPECT_EQ(Labels(*tree, root.GetChild()), (std::vector<std::string>{"Parts", "Материал"}));
  TTreeNode parts = root.GetChild();
  EXPECT_EQ(Labels(*tree, parts.GetChild()), (std::vector<std::string>{"Mass", "Bolts"}));
  // A type leaf has no children: its file is the leaf itself.
  EXPECT_FALSE(parts.GetChild().GetChild().IsValid());
  EXPECT_EQ(Labels(*tree, parts.GetChild().GetNextSibling().GetChild()),
            (std::vector<std::string>{"Thread"}));
  EXPECT_EQ(tree->GetImageList()->GetImageCount(), 6);
  EXPECT_EQ(tree->GetImageList()->GetImageWidth(), 20);
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TypeAttrTreeTest, TextOfALeafIsItsNameOrItsDirectoryName) {
  TypeAttrTree* tree = MakeTree(first);
  // A path mixes section names with the directory name of the type, so "Parts|Mass" would not be
  // the path of this leaf.
  const std::string massPath = "Parts|" + DirName(1e11 + 1);
  ASSERT_TRUE(tree->SetCurrentNode(massPath));
  EXPECT_EQ(tree->GetPathInCatalog(), massPath);
  TTreeNode sel = tree->GetSelection();
  char buffer[256];
  // The last argument chooses the text: true gives the name of the type, false the name of its
  // directory.
  tree->GetTextFromNode(sel, buffer, sizeof buffer, true);
  EXPECT_STREQ(buffer, "Mass");
  tree->GetTextFromNode(sel, buffer, sizeof buffer, false);
  EXPECT_EQ(std::string(buffer), DirName(1e11 + 1));
  // A buffer too small for the directory name gives an empty text.
  tree->GetTextFromNode(sel, buffer, 6, false);
  // The buffer still held the directory name from the call before, so an empty text shows that the
  // failing call itself writes the terminator.
  EXPECT_STREQ(buffer, "");
}

TEST_F(TypeAttrTreeTest, ViewAndEditAbilityFollowTheSelectedNode) {
  TypeAttrTree* tree = MakeTree(first);
  struct Case {
    std::string path;
    bool view;
    bool edit;
  };
  // The root and a section can be neither viewed nor edited. Of the three types, the number and
  // the string can be viewed but not edited, and only the variable table allows both.
  for (const Case& c :
       {Case{"", false, false}, Case{"Parts", false, false}, Case{"Parts|" + DirName(1e11 + 1), true, false},
        Case{DirName(1e11 + 3), true, false}, Case{"Parts|Bolts|" + DirName(1e11 + 2), true, true}}) {
    ASSERT_TRUE(tree->SetCurrentNode(c.path)) << c.path;
    EXPECT_EQ(tree->IsSelNodeAbleToView(), c.view) << c.path;
    EXPECT_EQ(tree->IsSelNodeAbleToEdit(), c.edit) << c.path;
    // ReadTypeAttr() hands over a new object that the caller frees, and null when the node is not
    // a type. It has to agree with IsSelNodeAbleToView(), so the same expected value serves for
    // both.
    std::unique_ptr<AtAttributeType> read(tree->ReadTypeAttr());
    EXPECT_EQ(read != nullptr, c.view) << c.path;
  }
  ASSERT_TRUE(tree->SetCurrentNode("Parts|Bolts|" + DirName(1e11 + 2)));
  std::unique_ptr<AtAttributeType> thread(tree->ReadTypeAttr());
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetName(), "Thread");
  // Comparing doubles exactly is right here: whole numbers near 1e11 are far below 2^53 and are
  // held without rounding.
  EXPECT_EQ(thread->GetNumber(), 1e11 + 2);
}

TEST_F(TypeAttrTreeTest, ALoadReadsEachTypeFileOnce) {
  // Made without a path, so that the counter covers just the loads below.
  TypeAttrTree* tree = MakeTree("");
  ASSERT_TRUE(tree->SetNewNameCatalog(first));
  // The counter adds up over loads. The first library holds three types, so it gives 3, then 6
  // when the same file is loaded again, since nothing is reused; the second library adds its
  // single type for 7.
  EXPECT_EQ(tree->TypeFilesRead(), 3);
  ASSERT_TRUE(tree->SetNewNameCatalog(first));
  EXPECT_EQ(tree->TypeFilesRead(), 6);
  ASSERT_TRUE(tree->SetNewNameCatalog(second));
  EXPECT_EQ(tree->TypeFilesRead(), 7);
}

TEST_F(TypeAttrTreeTest, OldLibraryIsConvertedWhenLoaded) {
  const std::string old = dir + "/old.qla";
  {
    // The old layout: every type a file entry in "dir_type", named by its number.
    Catalog cat(old.c_str(), catalogNewReadWrite, EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY));
    ASSERT_TRUE(cat.SetVersion(0x05600000));
    // The new directory is made current first, so that the file entry created next lands inside
    // it.
    ASSERT_TRUE(cat.Enter(cat.md("dir_type", 0)));
    FileEntry* f = cat.create(DirName(5.0), 0, 0x05600000);
    ASSERT_TRUE(cat.Open(f, entryWrite));
    AtAttributeType t;
    t.SetName("Old");
    t.SetNumber(5.0);
    cat.Out().writeObjectPointer(&t);
    // Ends the entry's stream before the catalog goes out of scope and the tree opens the file.
    cat.CloseStream();
  }
  TypeAttrTree* tree = MakeTree(old);
  ASSERT_NE(tree->GetLibrary(), nullptr);
  EXPECT_FALSE(tree->GetLibrary()->IsOldLayout());
  EXPECT_FALSE(tree->IsReadOnly());
  // The type has moved to the root and "dir_type" does not appear as a section.
  EXPECT_EQ(Labels(*tree, tree->RootNode().GetChild()), (std::vector<std::string>{"Old"}));
  // A second library object reads the file itself, which shows that the conversion was written and
  // not just done in the tree's memory.
  LibTypeAttr reread(old, catalogRead);
  EXPECT_FALSE(reread.IsOldLayout());
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TypeAttrTreeTest, KeyFilterShowsOnlyMatchingTypes) {
  // Only key 2 is used: its value 5 passes whatever the other keys hold.
  DialogTemplate t{0,
                   "host",
                   DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                   "MS Sans Serif",
                   8,
                   0,
                   0,
                   200,
                   200,
                   {{"", treeId, "SysTreeView32", WS_TABSTOP | WS_BORDER, 5, 5, 190, 190}}};
  SiDialog dialog(nullptr, t, GetAtrModule());
  // Four key values are followed by four flags that say which of them count. Only the second flag
  // is set, so 5 is compared with key 2, while the 99s, which SetUp() gives to no type, must have
  // no effect.
  auto* tree = new TypeAttrTree("", &dialog, treeId, 99, 5, 99, 99, false, true, false, false);
  std::vector<std::string> top, inParts;
  script
      .Inspect([&](TDialog&) {
        // Loading happens inside the running dialog, when the tree's control exists. An ASSERT in
        // a lambda leaves just the lambda; the lists would then stay empty and the comparisons
        // after Execute() would fail.
        ASSERT_TRUE(tree->SetNewNameCatalog(first));
        top = Labels(*tree, tree->RootNode().GetChild());
        inParts = Labels(*tree, tree->RootNode().GetChild().GetChild());
      })
      .Escape();
  dialog.Execute();
  EXPECT_EQ(top, (std::vector<std::string>{"Parts", "Материал"}));
  // "Mass" passes with key 5. "Bolts" is listed although its one type has key 7, because the
  // filter applies to types and not to sections.
  EXPECT_EQ(inParts, (std::vector<std::string>{"Mass", "Bolts"}));
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TypeAttrTreeTest, KeyFilterHidesTypesOfOtherKeys) {
  DialogTemplate t{0,
                   "host",
                   DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                   "MS Sans Serif",
                   8,
                   0,
                   0,
                   200,
                   200,
                   {{"", treeId, "SysTreeView32", WS_TABSTOP | WS_BORDER, 5, 5, 190, 190}}};
  SiDialog dialog(nullptr, t, GetAtrModule());
  // The same flags as in the test before, now with the value 7 for key 2, which "Thread" alone
  // has.
  auto* tree = new TypeAttrTree("", &dialog, treeId, 0, 7, 0, 0, false, true, false, false);
  std::vector<std::string> top, inParts, inBolts;
  script
      .Inspect([&](TDialog&) {
        ASSERT_TRUE(tree->SetNewNameCatalog(first));
        TTreeNode parts = tree->RootNode().GetChild();
        top = Labels(*tree, parts);
        inParts = Labels(*tree, parts.GetChild());
        // With "Mass" hidden, the first child of "Parts" is "Bolts". If "Mass" were still there,
        // this would list the children of a type leaf and come back empty.
        inBolts = Labels(*tree, parts.GetChild().GetChild());
      })
      .Escape();
  dialog.Execute();
  // The sections stay; only "Thread" (key 2 = 7) is shown.
  EXPECT_EQ(top, (std::vector<std::string>{"Parts"}));
  EXPECT_EQ(inParts, (std::vector<std::string>{"Bolts"}));
  EXPECT_EQ(inBolts, (std::vector<std::string>{"Thread"}));
}

TEST_F(TypeAttrTreeTest, WriteStoresInTheSectionOfTheSelection) {
  TypeAttrTree* tree = MakeTree(first);
  struct Case {
    std::string select;
    double number;
    std::string section;
  };
  // The three selections are the root, a section and a type. A selected type stands for the
  // section that holds it, so the last case stores beside "Thread". The numbers are new to the
  // library, so no question is expected and no answer is scripted.
  for (const Case& c : {Case{"", 1e11 + 20, ""}, Case{"Parts", 1e11 + 21, "Parts"},
                        Case{"Parts|Bolts|" + DirName(1e11 + 2), 1e11 + 22, "Parts|Bolts"}}) {
    ASSERT_TRUE(tree->SetCurrentNode(c.select)) << c.select;
    std::unique_ptr<AtAttributeType> type(MakeType("New", structString, c.number));
    EXPECT_TRUE(tree->WriteTypeAttr(*type)) << c.select;
    EXPECT_EQ(SectionOf(first, c.number), c.section);
  }
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TypeAttrTreeTest, RenumberedTypeAsksAboutItsPreviousNumber) {
  struct Case {
    int32_t answer;
    bool stored;
    bool oldKept;
  };
  // The order matters: cancelling and keeping leave the old "Mass" in the file for the next round,
  // while replacing removes it and so has to come last.
  for (const Case& c : {Case{idOverWriteCancel, false, true}, Case{idOverWriteKeep, true, true},
                        Case{idOverWriteReplace, true, false}}) {
    TypeAttrTree* tree = MakeTree(first);
    ASSERT_TRUE(tree->SetCurrentNode("Parts|" + DirName(1e11 + 1)));
    std::unique_ptr<AtAttributeType> edited(tree->ReadTypeAttr());
    ASSERT_NE(edited, nullptr);
    // The previous number is what tells WriteTypeAttr() that this is a stored type under a new
    // number, and which entry the question is about.
    edited->SetPrevNumber(edited->GetNumber());
    // Adding the button id gives every round its own number, so a type stored in one round cannot
    // be taken for the result of another.
    const double renumbered = 1e11 + 30 + c.answer;
    edited->SetNumber(renumbered);
    // Queued before the call, because WriteTypeAttr() does not return until the question is
    // answered.
    script.Click(c.answer).In(idOverWriteTypeDlg);
    EXPECT_EQ(tree->WriteTypeAttr(*edited), c.stored);
    EXPECT_TRUE(Clean()) << script.Record().Describe();
    EXPECT_EQ(SectionOf(first, renumbered), c.stored ? "Parts" : "-");
    EXPECT_EQ(SectionOf(first, 1e11 + 1), c.oldKept ? "Parts" : "-");
    // The next round starts from a new tree that reads the file as this round left it.
    delete tree;
  }
}

TEST_F(TypeAttrTreeTest, CopiedSectionPastesWithItsSubSectionsIntoAnotherLibrary) {
  TypeAttrTree* from = MakeTree(first);
  TypeAttrTree* to = MakeTree(second);
  ASSERT_TRUE(from->SetCurrentNode("Parts"));
  // True copies and false cuts.
  ASSERT_TRUE(from->CopyOrCutToBuf(true));
  ClipBoardForCatalog* clip = GetClipBoardForCatalog();
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->IsFilled());
  ASSERT_TRUE(to->SetCurrentNode("Other"));
  EXPECT_TRUE(to->InsertFromBuf());
  EXPECT_TRUE(Clean()) << script.Record().Describe();
  // The section itself is pasted below the selected one, not just its contents, so "Parts" becomes
  // a child of "Other".
  EXPECT_EQ(SectionOf(second, 1e11 + 1), "Other|Parts");
  EXPECT_EQ(SectionOf(second, 1e11 + 2), "Other|Parts|Bolts");
  // A copy leaves the source as it was.
  EXPECT_EQ(SectionOf(first, 1e11 + 1), "Parts");
  // The tree shows what was pasted.
  EXPECT_TRUE(to->SetCurrentNode("Other|Parts|Bolts|" + DirName(1e11 + 2)));
}

TEST_F(TypeAttrTreeTest, CutSectionMovesIntoAnotherLibrary) {
  TypeAttrTree* from = MakeTree(first);
  TypeAttrTree* to = MakeTree(second);
  ASSERT_TRUE(from->SetCurrentNode("Parts"));
  ASSERT_TRUE(from->CopyOrCutToBuf(false));
  // The cut removes the types from the file at once, before any paste; from here until the paste
  // they exist in the clipboard library only.
  EXPECT_EQ(SectionOf(first, 1e11 + 1), "-");
  EXPECT_EQ(SectionOf(first, 1e11 + 2), "-");
  EXPECT_FALSE(from->SetCurrentNode("Parts"));
  // No node was chosen in the second tree, so the section goes into its root.
  EXPECT_TRUE(to->InsertFromBuf());
  EXPECT_EQ(SectionOf(second, 1e11 + 1), "Parts");
  EXPECT_EQ(SectionOf(second, 1e11 + 2), "Parts|Bolts");
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TypeAttrTreeTest, PasteAsksOncePerExistingNumberAndNoStopsTheRest) {
  {
    LibTypeAttr lib(second, catalogReadWrite);
    // The old type has the number of "Mass" but another name and section. The number alone makes
    // it the same type for the paste.
    Put(lib, "Other", MakeType("Mass old", structNumber, 1e11 + 1));
    Put(lib, "", MakeType("Thread old", structString, 1e11 + 2));
    lib.Close();
  }
  TypeAttrTree* from = MakeTree(first);
  ASSERT_TRUE(from->SetCurrentNode("Parts"));
  ASSERT_TRUE(from->CopyOrCutToBuf(true));
  // Yes: "Mass" goes over the old one where it was found; No at "Thread" stops the paste.
  {
    TypeAttrTree* to = MakeTree(second);
    // The question shows the place where the number was found together with the name of the
    // incoming type: "Other|Mass", not "Parts|Mass" or "Mass old". For "Thread" the place is the
    // root, so no section precedes the name.
    script.Box(IDYES, "Тип \"Other|Mass\" в библиотеке cуществует. Перезаписать?")
        .Box(IDNO, "Тип \"Thread\" в библиотеке cуществует. Перезаписать?");
    EXPECT_FALSE(to->InsertFromBuf());
    EXPECT_TRUE(Clean()) << script.Record().Describe();
    delete to;
  }
  LibTypeAttr lib(second, catalogRead);
  std::unique_ptr<AtAttributeType> mass(lib.FindInLib("", 1e11 + 1));
  ASSERT_NE(mass, nullptr);
  EXPECT_EQ(mass->GetName(), "Mass");
  std::unique_ptr<AtAttributeType> thread(lib.FindInLib("", 1e11 + 2));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetName(), "Thread old");
  std::string found;
  ASSERT_NE(lib.FindEntryInLib("", 1e11 + 1, found), nullptr);
  // Overwriting keeps the place of the old entry; the type does not move to the "Parts" section it
  // was copied from.
  EXPECT_EQ(found, "Other");
}

TEST_F(TypeAttrTreeTest, CutKeepsTheSourceWhenTheClipboardCannotBeMade) {
  // A TMPDIR inside a plain file: no directory for the temporary file can be made.
  const std::string blocker = dir + "/blocker";
  std::ofstream(blocker) << "x";
  const char* was = std::getenv("TMPDIR");
  // Copied at once, since setenv() may invalidate the pointer that getenv() returned.
  const std::string saved = was ? was : "";
  // "blocker" is a plain file, so no path below it can exist or be created.
  setenv("TMPDIR", (blocker + "/tmp").c_str(), 1);
  TypeAttrTree* tree = MakeTree(first);
  ASSERT_TRUE(tree->SetCurrentNode("Parts"));
  // The result is kept and checked only after TMPDIR has its former value again.
  const bool cut = tree->CopyOrCutToBuf(false);
  if (was)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(cut);
  EXPECT_EQ(GetClipBoardForCatalog(), nullptr);
  EXPECT_EQ(SectionOf(first, 1e11 + 1), "Parts");
  EXPECT_EQ(SectionOf(first, 1e11 + 2), "Parts|Bolts");
  EXPECT_TRUE(tree->SetCurrentNode("Parts"));
  TypeAttrTree* to = MakeTree(second);
  // Without a clipboard library there is nothing to insert, and the paste reports failure.
  EXPECT_FALSE(to->InsertFromBuf());
}

TEST_F(TypeAttrTreeTest, CutKeepsTheSourceWhenATypeCannotBeRead) {
  TypeAttrTree* tree = MakeTree(first);
  ASSERT_TRUE(tree->SetCurrentNode("Parts"));
  {
    // Damage "Thread" behind the tree's back: its file now holds no type.
    LibTypeAttr* lib = tree->GetLibrary();
    DirEntry* bolts = lib->SetCatalogPointer("Parts|Bolts");
    ASSERT_NE(bolts, nullptr);
    DirEntry* typeDir = bolts->FindDir(EntryName(DirName(1e11 + 2)));
    ASSERT_NE(typeDir, nullptr);
    FileEntry* file = typeDir->FindFile(EntryName(LibTypeAttr::TYPE_FILE_NAME));
    ASSERT_TRUE(lib->Open(file, entryWrite));
    // Opened for writing and closed with nothing written, the entry stays in the directory but
    // holds no object.
    lib->CloseStream();
    // The tree uses this same library object, so its current directory is set back to the root.
    lib->Enter(lib->Root());
  }
  script.Box(IDOK).Box(IDOK);
  EXPECT_FALSE(tree->CopyOrCutToBuf(false));
  // "Mass" is readable, but one unreadable type fails the whole cut, and no partly filled
  // clipboard remains for a later paste.
  EXPECT_EQ(GetClipBoardForCatalog(), nullptr);
  // Nothing was deleted: the section and "Mass" are still in the library and the tree.
  EXPECT_TRUE(tree->SetCurrentNode("Parts|" + DirName(1e11 + 1)));
  LibTypeAttr* lib = tree->GetLibrary();
  std::string found;
  EXPECT_NE(lib->FindEntryInLib("", 1e11 + 1, found), nullptr);
  EXPECT_NE(lib->SetCatalogPointer("Parts|Bolts"), nullptr);
}

TEST_F(TypeAttrTreeTest, ASectionHoldingTheDirectoryOfADeletedTypeIsCopiedWithoutIt) {
  {
    LibTypeAttr lib(first, catalogReadWrite);
    std::unique_ptr<AtAttributeType> thread(MakeType("Thread", structVariableTable, 1e11 + 2));
    lib.DeleteAttributeType("", *thread); // its directory stays, empty
    // Checks what the test is built on: the directory of the deleted type is still in the section.
    ASSERT_NE(lib.SetCatalogPointer(("Parts|Bolts|" + DirName(1e11 + 2)).c_str()), nullptr);
    lib.Close();
  }
  TypeAttrTree* from = MakeTree(first);
  TypeAttrTree* to = MakeTree(second);
  ASSERT_TRUE(from->SetCurrentNode("Parts"));
  ASSERT_TRUE(from->CopyOrCutToBuf(true));
  ASSERT_TRUE(to->SetCurrentNode("Other"));
  EXPECT_TRUE(to->InsertFromBuf());
  EXPECT_TRUE(Clean()) << script.Record().Describe();
  EXPECT_EQ(SectionOf(second, 1e11 + 1), "Other|Parts");
  EXPECT_EQ(SectionOf(second, 1e11 + 2), "-");
  LibTypeAttr lib(second, catalogRead);
  // "Bolts" is made in the target although no type arrives in it.
  EXPECT_NE(lib.SetCatalogPointer("Other|Parts|Bolts"), nullptr);
}

TEST_F(TypeAttrTreeTest, PasteStopsAtAFailedStoreAndKeepsWhatWasStored) {
  // A memory library whose sections go as deep as a catalog allows: below "deep" a section can
  // be made, but no type directory inside it.
  PArray<AtAttributeType> none;
  memory = new LibTypeAttr(none);
  DirEntry* at = memory->Root();
  // Nests sections called "s", two fewer than the limit. With a limit of 8, for example, `depth`
  // runs from 0 to 5 and makes six of them.
  for (uint32_t depth = 0; depth + 2 < catalogMaxDepth; ++depth) {
    memory->Enter(at);
    at = memory->md(EntryName("s"), libSection);
    ASSERT_NE(at, nullptr) << depth;
  }
  memory->Enter(memory->Root());
  {
    // The clipboard: a section holding a type and then a sub-section with another type.
    LibTypeAttr lib(first, catalogReadWrite);
    // The outer type is there to be stored before the paste reaches the sub-section and fails, so
    // the test can tell a stop from an undo.
    Put(lib, "Copy", MakeType("Upper", structString, 1e11 + 50));
    Put(lib, "Copy|Sub", MakeType("Lower", structString, 1e11 + 51));
    lib.Close();
  }
  TypeAttrTree* from = MakeTree(first);
  ASSERT_TRUE(from->SetCurrentNode("Copy"));
  ASSERT_TRUE(from->CopyOrCutToBuf(true));
  TypeAttrTree* to = MakeTree("");
  // Without an argument the tree shows the memory library it was given when it was made.
  ASSERT_TRUE(to->SetNewNameCatalog());
  std::string path = "s";
  // Starts with one "s" and counts from 1, so the path has as many parts as the loop above made
  // sections: six for a limit of 8.
  for (uint32_t depth = 1; depth + 2 < catalogMaxDepth; ++depth) path += "|s";
  ASSERT_TRUE(to->SetCurrentNode(path));
  // Below the selected section, "Copy" is one level down, the directory of "Upper" and the section
  // "Sub" two, the directory of "Lower" three. The limit leaves room for two levels, so "Upper" is
  // stored and "Lower" is not.
  EXPECT_FALSE(to->InsertFromBuf());
  std::string found;
  EXPECT_NE(memory->FindEntryInLib("", 1e11 + 50, found), nullptr);
  EXPECT_EQ(memory->FindEntryInLib("", 1e11 + 51, found), nullptr);
}

TEST_F(TypeAttrTreeTest, ClipboardFileIsPrivateAndGoesWithTheClipboard) {
  TypeAttrTree* tree = MakeTree(first);
  ASSERT_TRUE(tree->SetCurrentNode(DirName(1e11 + 3)));
  ASSERT_TRUE(tree->CopyOrCutToBuf(true));
  ClipBoardForCatalog* clip = GetClipBoardForCatalog();
  ASSERT_NE(clip, nullptr);
  // Copied out of the clipboard object, because the second copy below replaces that object and the
  // name is still needed afterwards.
  const std::string file = clip->FileName();
  ASSERT_FALSE(file.empty());
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must let the owner read and write and give
  // group and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
  // A second copy replaces the clipboard and its file.
  ASSERT_TRUE(tree->CopyOrCutToBuf(true));
  // This also needs the new clipboard file to have another name, since a file under the old one
  // would make stat() succeed.
  EXPECT_NE(stat(file.c_str(), &st), 0);
  const std::string next = GetClipBoardForCatalog()->FileName();
  ReleaseClipBoardForCatalog();
  EXPECT_NE(stat(next.c_str(), &st), 0);
}

} // namespace

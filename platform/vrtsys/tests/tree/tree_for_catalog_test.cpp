// The catalog tree window over a memory and a file catalog: filling and labels, catalog paths,
// sections made, renamed and deleted with and without confirmation, name clashes, frozen nodes,
// the previous selection, commits of the file, read-only and refused catalogs.
#include "platform/vrtsys/tree/tree_for_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/name_dialog.h"
#include "platform/vrtsys/tests/scratch_dir.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/window.h"

namespace {

// Drives the catalog tree window with scripted user input and compares the tree, its catalog and,
// where there is one, the file. A test loads a catalog with SetNewNameCatalog, selects a node by
// its path, queues the dialog answers and expected boxes, and then runs the command. The queue
// must be filled first, because the command consumes it before returning. Clean() tells afterwards
// whether the script and the command agreed. The fixture supplies a parent window, a freshly
// filled memory catalog and a scratch directory.
constexpr int32_t treeId = 379;
constexpr int32_t buttonId = 383;
constexpr uint32_t dialogId = 16990;
// Files of this version or later must carry libraryName as their catalog name; 0x05400000, one
// below, loads with another name.
constexpr int32_t version = 0x05400001;
const char* const libraryName = "types attributes library";

const ModuleResources
    strings(ThisInstance(),
            {{16213, "Типы атрибутов"},
             {16214, "Введите имя раздела"},
             {16215, "Введите новое имя"},
             {16216, "Ошибка создания раздела с данным именем"},
             {16217, "Удалить \"%s\"?"},
             {16218, "Переименовывать \"%s\"?"},
             {16219, "Неверная структура библиотеки типов атрибутов"},
             {16220, "Ошибка открытия библиотеки"},
             {16221, "Раздел с таким именем уже существует"},
             {16222, "Невозможно  удалить, переименовать или перезаписать\n раздел \"%s\"."}});

// The order matters: the tree takes a text by its place in the array, so swapping two numbers
// would swap their boxes or prompts.
constexpr std::array<uint32_t, TreeForCatalog::messageCount> messages = {16213, 16214, 16215, 16216, 16217,
                                                                         16218, 16219, 16220, 16221, 16222};
// The root shows image 4, or 5 when selected; a section shows 0 and a leaf directory 2.
constexpr std::array<int32_t, TreeForCatalog::imageCount> images = {4, 5, 0, 1, 2, 3};

// Extra data of a leaf, counting the live ones.
int liveExtras = 0;
struct LeafExtra : NodeExtra {
  LeafExtra() { ++liveExtras; }
  // Runs when the tree frees a node's data through the base pointer, so the count shows whether
  // data was left behind.
  ~LeafExtra() override { --liveExtras; }
};

// A subclass as the type trees are: leaves carry data of their own; "hidden" entries are not shown.
class TestTree : public TreeForCatalog {
public:
  // The attributes 4 and 8 tell section directories from leaf directories and must match those
  // FillLibrary gives.
  TestTree(TWindow* parent, CatalogForTree* memory, bool readOnly = false)
      : TreeForCatalog("", parent, libraryName, 4, 8, treeId, 0, 0, 200, 160, messages, 16202, images, "",
                       ThisInstance(), version, memory),
        readOnly_(readOnly) {}
  // Takes no position or size, because in a dialog the template item with the number treeId sets
  // them.
  TestTree(TDialog* parent, CatalogForTree* memory)
      : TreeForCatalog("", parent, libraryName, 4, 8, treeId, messages, 16202, images, "", ThisInstance(),
                       version, memory),
        readOnly_(false) {}

  CatalogForTree* CreateCatalog(const char* path, unsigned short mode, const char* name,
                                bool reserved) override {
    ++created;
    // A read-only tree opens its catalogs for reading whatever mode was asked for, so a command
    // cannot gain write access by reopening.
    return TreeForCatalog::CreateCatalog(path, readOnly_ ? static_cast<unsigned short>(catalogRead) : mode,
                                         name, reserved);
  }
  bool MakeNameFromEntry(EntryIterator& it, char* buffer, int size, bool& numbered, void*& nodeData,
                         int& dataKind) override {
    // Returning false leaves the entry out of the tree, though it stays in the catalog.
    if (it.Current()->Name() == EntryName("hidden")) return false;
    if (!TreeForCatalog::MakeNameFromEntry(it, buffer, size, numbered, nodeData, dataKind)) return false;
    if (dataKind == nodeKindLeaf) {
      // Cast to the base class before it becomes a void pointer, since the tree knows only
      // NodeExtra and must get back exactly that address.
      nodeData = static_cast<NodeExtra*>(new LeafExtra);
      // The new kind marks the node as carrying data of the subclass. Files and sections keep the
      // kind the base class gave them.
      dataKind = nodeKindUser;
    }
    return true;
  }
  int created = 0;

private:
  bool readOnly_;
};

// A window that counts the double-click notifications of the tree.
class Owner : public TWindow {
public:
  Owner() : TWindow(nullptr, "owner") {}
  int doubleClicks = 0;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    // The message is tested first, because only for WM_NOTIFY does lParam point to an NMHDR. The
    // control number then leaves out notifications from other controls.
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_DBLCLK &&
        reinterpret_cast<NMHDR*>(lParam)->idFrom == static_cast<uintptr_t>(treeId))
      ++doubleClicks;
    // Counted messages are still passed on, so the default handling is unchanged.
    return TWindow::DefWindowProc(msg, wParam, lParam);
  }
};

// A library: A (section) > B (section) > 7 (leaf directory) and a file "notes"; 140 (numbered
// section); a hidden file.
void FillLibrary(Catalog& c) {
  // New entries go into the current directory, so each Enter decides where the next ones land.
  DirEntry* a = c.md(EntryName("A"), 4);
  c.Enter(a);
  DirEntry* b = c.md(EntryName("B"), 4);
  c.Enter(b);
  c.md(EntryName(7), 8);
  c.create(EntryName("notes"), 0, 1);
  // Without this step back to the root, 140 and "hidden" would end up inside B.
  c.Enter(c.Root());
  c.md(EntryName(140), 4);
  c.create(EntryName("hidden"), 0, 1);
}

// Walks the siblings from the given item on, itself included, without going down to children. A
// null item gives an empty list.
std::vector<std::string> Labels(TTreeWindow& tree, HTREEITEM first) {
  std::vector<std::string> out;
  for (HTREEITEM i = first; i; i = tree.GetNextSiblingItem(i)) out.push_back(tree.GetItemText(i));
  return out;
}

// Builds the expected box text by replacing the first "%s"; a pattern without one is returned
// unchanged.
std::string Box(const char* pattern, const std::string& arg = "") {
  std::string p = pattern;
  const size_t at = p.find("%s");
  return at == std::string::npos ? p : p.replace(at, 2, arg);
}

class TreeTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
    ASSERT_TRUE(owner.Create());
    // Filled anew for each test, so tests may delete sections without affecting one another.
    FillLibrary(memory);
  }
  void TearDown() override { script.Uninstall(); }
  TestTree* MakeTree(CatalogForTree* mem, bool readOnly = false) {
    auto* tree = new TestTree(&owner, mem, readOnly);
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(tree->Create());
    return tree;
  }
  // Refused steps mean that a dialog or box did not fit the script; pending ones mean that
  // something expected did not appear. Both must be absent.
  bool Clean() { return script.Record().Refused.empty() && script.PendingSteps() == 0; }

  UserScript script;
  Owner owner;
  CatalogForTree memory{EntryName(libraryName)};
  vrtsys_test::ScratchDir dir;
};

TEST_F(TreeTest, FillsDepthFirstWithLabelsAndHidesEntries) {
  TestTree* tree = MakeTree(&memory);
  ASSERT_TRUE(tree->SetNewNameCatalog());
  TTreeNode root = tree->RootNode();
  EXPECT_EQ(root.GetText(), "Типы атрибутов");
  EXPECT_EQ(root.GetImageIndex(), 4);
  EXPECT_EQ(root.GetSelectedImageIndex(), 5);
  // The number 140 is shown as text, and "hidden" is missing although the catalog holds it.
  EXPECT_EQ(Labels(*tree, root.GetChild()), (std::vector<std::string>{"A", "140"}));
  TTreeNode b = root.GetChild().GetChild();
  EXPECT_EQ(Labels(*tree, b.GetHandle()), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Labels(*tree, b.GetChild().GetHandle()), (std::vector<std::string>{"7", "notes"}));
  EXPECT_EQ(b.GetImageIndex(), 0);
  EXPECT_EQ(b.GetChild().GetImageIndex(), 2);
  EXPECT_EQ(tree->GetNodeData(b.GetChild())->kind, nodeKindUser);
  // Only the leaf directory 7 carries extra data; "notes" is a file.
  EXPECT_EQ(liveExtras, 1);
  // The six nodes are the root, A, B, 7, "notes" and 140.
  EXPECT_EQ(tree->GetCount(), 6);
  // Loading again replaces the nodes and their data.
  ASSERT_TRUE(tree->SetNewNameCatalog());
  EXPECT_EQ(liveExtras, 1);
  // Drops the nodes together with their extra data, so both counts fall to zero.
  tree->DeleteCatalog();
  EXPECT_EQ(liveExtras, 0);
  EXPECT_EQ(tree->GetCount(), 0);
}

TEST_F(TreeTest, CatalogPathsOfNumberedAndNamedEntries) {
  TestTree* tree = MakeTree(&memory);
  ASSERT_TRUE(tree->SetNewNameCatalog());
  struct Case {
    std::string path;
    int dirOrFile;
  };
  // The second value is 1 for a directory and 2 for a file; the root, tested at the end, gives 0.
  for (const Case& c : {Case{"A", 1}, Case{"A|B|7", 1}, Case{"A|B|notes", 2}, Case{"140", 1}}) {
    ASSERT_TRUE(tree->SetCurrentNode(c.path)) << c.path;
    EXPECT_EQ(tree->GetPathInCatalog(), c.path);
    EXPECT_EQ(tree->IsDirOrIsFile(), c.dirOrFile) << c.path;
    Entry* e = tree->FindEntry(tree->GetSelection());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->IsDir(), c.dirOrFile == 1);
  }
  // The path list of the last walk: numbers as numbers, texts with the number -1.
  ASSERT_TRUE(tree->SetCurrentNode("A|B|7"));
  // Called for its effect: the walk fills the list that PathList returns, so it must come after
  // the selection and before the checks.
  tree->GetPathInCatalog();
  ASSERT_EQ(tree->PathList().size(), 3u);
  EXPECT_EQ(tree->PathList()[0].text, "A");
  EXPECT_EQ(tree->PathList()[0].number, -1);
  EXPECT_EQ(tree->PathList()[2].number, 7);
  EXPECT_TRUE(tree->PathList()[2].text.empty());
  EXPECT_FALSE(tree->SetCurrentNode("A|C"));
  // The entry exists in the catalog, but only shown nodes can be selected.
  EXPECT_FALSE(tree->SetCurrentNode("hidden"));
  // An empty path selects the root, and the root's own path is empty again.
  ASSERT_TRUE(tree->SetCurrentNode(""));
  EXPECT_EQ(tree->GetPathInCatalog(), "");
  EXPECT_EQ(tree->IsDirOrIsFile(), 0);
}

TEST_F(TreeTest, SectionsMadeRenamedAndDeleted) {
  TestTree* tree = MakeTree(&memory);
  ASSERT_TRUE(tree->SetNewNameCatalog());
  // A section under A; one under a leaf goes to the leaf's section.
  ASSERT_TRUE(tree->SetCurrentNode("A"));
  script.SetText(nameDialogEditId, "Крепёж").Click(IDOK);
  ASSERT_TRUE(tree->CreateNode());
  // The new section becomes the selected node, and its name is kept in code page 1251.
  EXPECT_EQ(tree->GetPathInCatalog(), Utf8ToCp1251("A|Крепёж"));
  DirEntry* a = memory.Root()->FindDir(EntryName("A"));
  DirEntry* made = a->FindDir(EntryName(Utf8ToCp1251("Крепёж")));
  ASSERT_NE(made, nullptr);
  // The new directory gets the section attribute, so later loads show it as a section.
  EXPECT_EQ(made->Attribute(), 4);
  ASSERT_TRUE(tree->SetCurrentNode("A|B|notes"));
  script.SetText(nameDialogEditId, "C").Click(IDOK);
  ASSERT_TRUE(tree->CreateNode());
  // "notes" cannot hold sections, so C was made beside it in B.
  EXPECT_EQ(tree->GetPathInCatalog(), "A|B|C");
  // A clash, and a name that cannot be an entry's.
  ASSERT_TRUE(tree->SetCurrentNode("A|B"));
  script.SetText(nameDialogEditId, "C").Click(IDOK).Box(IDOK, "Раздел с таким именем уже существует");
  EXPECT_FALSE(tree->CreateNode());
  // The bar separates the parts of a catalog path, so a name containing it could not be found
  // again.
  script.SetText(nameDialogEditId, "x|y").Click(IDOK).Box(IDOK, "Ошибка создания раздела с данным именем");
  EXPECT_FALSE(tree->CreateNode());
  EXPECT_TRUE(Clean()) << script.Record().Describe();
  // Rename: prompt, question, clash.
  ASSERT_TRUE(tree->SetCurrentNode("A|B|C"));
  // The name is asked for first; the question that follows names the section by its old name.
  script.SetText(nameDialogEditId, "D").Click(IDOK).Box(IDYES, Box("Переименовывать \"%s\"?", "C"));
  ASSERT_TRUE(tree->Rename());
  EXPECT_EQ(tree->GetPathInCatalog(), "A|B|D");
  EXPECT_NE(a->FindDir(EntryName("B"))->FindDir(EntryName("D")), nullptr);
  // The clash is reported only after the question is answered Yes. The typed text "7" clashes with
  // the entry numbered 7.
  script.SetText(nameDialogEditId, "7")
      .Click(IDOK)
      .Box(IDYES)
      .Box(IDOK, "Раздел с таким именем уже существует");
  EXPECT_FALSE(tree->Rename());
  script.SetText(nameDialogEditId, "E").Click(IDOK).Box(IDNO);
  // After No there is no further box, and the section keeps its name.
  EXPECT_FALSE(tree->Rename());
  EXPECT_EQ(tree->GetPathInCatalog(), "A|B|D");
  // Delete answered No, then Yes; without confirmation no box.
  script.Box(IDNO, Box("Удалить \"%s\"?", "D"));
  EXPECT_FALSE(tree->DeleteNode(true));
  // The node can still be selected, so the refused deletion removed nothing.
  EXPECT_TRUE(tree->SetCurrentNode("A|B|D"));
  script.Box(IDYES, Box("Удалить \"%s\"?", "D"));
  EXPECT_TRUE(tree->DeleteNode(true));
  EXPECT_FALSE(tree->SetCurrentNode("A|B|D"));
  EXPECT_EQ(a->FindDir(EntryName("B"))->FindDir(EntryName("D")), nullptr);
  ASSERT_TRUE(tree->SetCurrentNode("A|B"));
  const uint32_t before = memory.EntryCount();
  EXPECT_TRUE(tree->DeleteNode(false));
  EXPECT_EQ(memory.EntryCount(), before - 3); // B with 7 and notes
  // The extra data of 7 went with its parent B.
  EXPECT_EQ(liveExtras, 0);
  // The root is never deleted.
  tree->SetCurrentNode("");
  // Refused even without confirmation, and without a box, since none is scripted.
  EXPECT_FALSE(tree->DeleteNode(false));
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TreeTest, FrozenNodesAreRefused) {
  TestTree* tree = MakeTree(&memory);
  ASSERT_TRUE(tree->SetNewNameCatalog());
  ASSERT_TRUE(tree->SetCurrentNode("A|B|7"));
  TTreeNode grandchild = tree->GetSelection();
  // Freezing starts at 7 and works upwards through its parents, so A two levels above is refused
  // as well.
  tree->GetParentName(grandchild, freezeRaise);
  const std::string refusal =
      Box("Невозможно  удалить, переименовать или перезаписать\n раздел \"%s\".", "A");
  ASSERT_TRUE(tree->SetCurrentNode("A"));
  script.Box(IDOK, refusal);
  EXPECT_FALSE(tree->DeleteNode(false));
  script.Box(IDOK, refusal);
  // The refusal comes before the name dialog: only a box is scripted, no text input.
  EXPECT_FALSE(tree->Rename());
  // A sibling branch is free.
  TTreeNode a = tree->GetSelection();
  TTreeNode other = tree->RootNode().GetChild().GetNextSibling();
  // Node 140 shares only the root with the frozen branch, so the check returns false and shows
  // nothing.
  EXPECT_FALSE(tree->CheckAndWarningFrozen(other));
  EXPECT_NE(memory.Root()->FindDir(EntryName("A")), nullptr);
  // Unfrozen, the deletion goes through.
  tree->GetParentName(grandchild, freezeLower);
  EXPECT_FALSE(tree->CheckAndWarningFrozen(a));
  ASSERT_TRUE(tree->SetCurrentNode("A"));
  EXPECT_TRUE(tree->DeleteNode(false));
  EXPECT_EQ(memory.Root()->FindDir(EntryName("A")), nullptr);
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TreeTest, FileRewrittenAfterEachCommand) {
  const std::string path = dir.File("lib.qla");
  {
    // The block closes the file before the tree opens it.
    Catalog c(path.c_str(), catalogNewReadWrite, EntryName(libraryName));
    FillLibrary(c);
    ASSERT_TRUE(c.SetVersion(version));
  }
  TestTree* tree = MakeTree(&memory);
  ASSERT_TRUE(tree->SetNewNameCatalog(path));
  EXPECT_FALSE(tree->IsReadOnly());
  ASSERT_TRUE(tree->SetCurrentNode("140"));
  script.SetText(nameDialogEditId, "new").Click(IDOK);
  ASSERT_TRUE(tree->CreateNode());
  {
    // A second catalog reads the file from disk, so it sees the new section only if the command
    // really wrote it. The block closes it before the next command writes again.
    Catalog check(path.c_str(), catalogRead);
    DirEntry* n = check.Root()->FindDir(EntryName(140));
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->FindDir(EntryName("new")), nullptr);
  }
  // The tree keeps showing the file: more commands work on the reopened catalog.
  EXPECT_EQ(tree->GetPathInCatalog(), "140|new");
  ASSERT_TRUE(tree->SetCurrentNode("A|B"));
  EXPECT_TRUE(tree->DeleteNode(false));
  {
    Catalog check(path.c_str(), catalogRead);
    EXPECT_EQ(check.Root()->FindDir(EntryName("A"))->FindDir(EntryName("B")), nullptr);
  }
  // The memory catalog and back to the file.
  ASSERT_TRUE(tree->SetNewNameCatalog());
  EXPECT_TRUE(tree->ShowsMemoryCatalog());
  EXPECT_TRUE(tree->SetCurrentNode("A|B"));
  ASSERT_TRUE(tree->SetNewNameCatalog(path));
  // Back in the file, the deletion and the new section are both found as they were left.
  EXPECT_FALSE(tree->SetCurrentNode("A|B"));
  EXPECT_TRUE(tree->SetCurrentNode("140|new"));
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TreeTest, ReadOnlyFileRefusesEveryWrite) {
  const std::string path = dir.File("lib.qla");
  {
    Catalog c(path.c_str(), catalogNewReadWrite, EntryName(libraryName));
    FillLibrary(c);
  }
  std::ifstream in(path, std::ios::binary);
  // The inner parentheses are needed; without them the line would declare a function instead of
  // reading the file.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TestTree* tree = MakeTree(&memory, true);
  // Loading succeeds, since only changes are refused.
  ASSERT_TRUE(tree->SetNewNameCatalog(path));
  EXPECT_TRUE(tree->IsReadOnly());
  EXPECT_FALSE(tree->OpenCatalog());
  ASSERT_TRUE(tree->SetCurrentNode("A"));
  // No input is scripted for these three commands, so a dialog or box would make Clean() fail:
  // they refuse silently.
  EXPECT_FALSE(tree->CreateNode());
  EXPECT_FALSE(tree->DeleteNode(false));
  EXPECT_FALSE(tree->Rename());
  EXPECT_TRUE(tree->SetCurrentNode("A")); // the node stays
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TreeTest, CatalogNameCheckedFromTheVersionOn) {
  struct Case {
    int32_t version;
    const char* name;
    bool loads;
  };
  // The wrong name is refused at 0x05400001 and above but accepted just below; the right name
  // loads at the limit itself.
  for (const Case& c : {Case{0x05400001, "other", false}, Case{0x05400001, libraryName, true},
                        Case{0x05400000, "other", true}, Case{0x05700002, "other", false}}) {
    const std::string path = dir.File("v.qla");
    {
      Catalog cat(path.c_str(), catalogNewReadWrite, EntryName(c.name));
      FillLibrary(cat);
      ASSERT_TRUE(cat.SetVersion(c.version));
    }
    TestTree* tree = MakeTree(&memory);
    if (!c.loads) script.Box(IDOK, "Неверная структура библиотеки типов атрибутов");
    // A refusal leaves no catalog and no nodes, not even the root, which the two checks below
    // confirm.
    EXPECT_EQ(tree->SetNewNameCatalog(path), c.loads) << std::hex << c.version << " " << c.name;
    EXPECT_EQ(tree->GetCatalog() != nullptr, c.loads);
    EXPECT_EQ(tree->GetCount(), c.loads ? 6 : 0);
    EXPECT_TRUE(Clean()) << script.Record().Describe();
    // Deleted in each round, before the next one rewrites the same file.
    delete tree;
  }
}

TEST_F(TreeTest, MissingAndDamagedFilesAreRefused) {
  TestTree* tree = MakeTree(&memory);
  const std::string missing = dir.File("missing.qla");
  // A missing file and a damaged one get different texts: the first cannot be opened, the second
  // has no valid structure.
  script.Box(IDOK, "Ошибка открытия библиотеки");
  EXPECT_FALSE(tree->SetNewNameCatalog(missing));
  EXPECT_FALSE(std::ifstream(missing).good()); // not created
  const std::string damaged = dir.File("damaged.qla");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // tree reads them.
  std::ofstream(damaged, std::ios::binary) << "VWCT garbage that is no catalog at all";
  script.Box(IDOK, "Неверная структура библиотеки типов атрибутов");
  EXPECT_FALSE(tree->SetNewNameCatalog(damaged));
  EXPECT_EQ(tree->GetCatalog(), nullptr);
  EXPECT_EQ(tree->GetCount(), 0);
  // Without a catalog the command fails before it asks for a name.
  EXPECT_FALSE(tree->CreateNode());
  EXPECT_TRUE(Clean()) << script.Record().Describe();
}

TEST_F(TreeTest, OneDoubleClickNotificationIsPosted) {
  TestTree* tree = MakeTree(&memory);
  ASSERT_TRUE(tree->SetNewNameCatalog());
  TRect rect;
  ASSERT_TRUE(tree->GetItemRect(tree->RootNode().GetChild(), rect));
  // The low word holds x and the high word y, both two pixels inside the item. An item at left 20
  // and top 18 gives (20 << 16) | 22.
  SendMessage(tree->GetHandle(), WM_LBUTTONDBLCLK, 0,
              static_cast<LPARAM>(((rect.top + 2) << 16) | ((rect.left + 2) & 0xFFFF)));
  EXPECT_EQ(owner.doubleClicks, 0); // posted, not sent
  // Delivers the posted notification; exactly one must arrive for one double click.
  PumpMessages();
  EXPECT_EQ(owner.doubleClicks, 1);
}

TEST_F(TreeTest, TenThousandEntriesLoad) {
  CatalogForTree big{EntryName(libraryName)};
  for (int s = 0; s < 100; ++s) {
    // Each round goes back to the root, or the sections would nest a hundred levels deep.
    big.Enter(big.Root());
    big.Enter(big.md(EntryName("S" + std::to_string(s)), 4));
    // Numbers do not repeat across sections: S0 holds 0 to 98 and S99 holds 9900 to 9998.
    for (int t = 0; t < 99; ++t) big.md(EntryName(s * 100 + t), 8);
  }
  TestTree* tree = MakeTree(&big);
  ASSERT_TRUE(tree->SetNewNameCatalog());
  // The root, plus 100 sections that each count as one node with 99 leaves.
  EXPECT_EQ(tree->GetCount(), 1 + 100 * 100);
  EXPECT_EQ(liveExtras, 9900);
  // The very last leaf, so the search has to pass all the sections before it.
  ASSERT_TRUE(tree->SetCurrentNode("S99|9998"));
  EXPECT_EQ(tree->GetPathInCatalog(), "S99|9998");
  tree->DeleteCatalog();
  EXPECT_EQ(liveExtras, 0);
}

// In a dialog: the user picks a node, presses a button (the focus leaves the tree) and the
// command works on the node picked.
TEST_F(TreeTest, PreviousSelectionRestoredAfterTheFocusMoved) {
  DialogTemplate t;
  t.Id = dialogId;
  t.Caption = "Типы";
  t.Style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.FontName = "MS Sans Serif";
  t.PointSize = 8;
  t.W = 200;
  t.H = 150;
  t.Items = {
      DialogItemTemplate{"", treeId, "SysTreeView32",
                         TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP, 5,
                         5, 150, 100},
      DialogItemTemplate{"Новый раздел", buttonId, "Button", BS_PUSHBUTTON | WS_TABSTOP, 5, 120, 60, 14}};
  TDialog dialog(nullptr, t);
  // Made before the dialog runs, so that it can take over the template's tree control when the
  // dialog opens.
  auto* tree = new TestTree(&dialog, &memory);
  std::string picked;
  std::string restored;
  // The steps run inside Execute, when the controls exist; the catalog is therefore loaded in the
  // first step, not before it. The path picked next starts with the root's label, unlike a catalog
  // path.
  script.Inspect([&](TDialog&) { ASSERT_TRUE(tree->SetNewNameCatalog()); })
      .ChooseTreeNode(treeId, "Типы атрибутов|A|B")
      .Click(buttonId)
      .Inspect([&](TDialog&) {
        // Read after the button click, it shows that losing the focus did not change the
        // selection.
        picked = tree->GetPathInCatalog();
        tree->SetCurrentNode(""); // the selection moved meanwhile
        // Returns to the node selected when the focus left the tree, not to the root chosen just
        // before.
        tree->SetSelectionPrevSelNode();
        restored = tree->GetPathInCatalog();
      })
      .Escape();
  // Returns once Escape closes the dialog, so both paths are set by the time they are compared.
  dialog.Execute();
  EXPECT_EQ(picked, "A|B");
  EXPECT_EQ(restored, "A|B");
  EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe();
}

} // namespace

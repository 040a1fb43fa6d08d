// The attribute tree of an object, its group and its document run by scripts through
// CreateEditObjAttributes: the branches, the button rules, new values from local types, viewing and
// editing (behind passwords, across ">>" and "<<"), deleting, and the clipboard within a call and
// into a later one; afterwards the arrays, the local types and the clipboard file are checked. The
// value dialog is replaced by a recording stand-in, so these tests check what the tree does around it.
#include "vrtattr/dialogs/lst_attr_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/dialogs/value_dialogs.h"
#include "vrtattr/model/ini_lib.h"
#include "vrtattr/model/lib_type_attr.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/tests/dialogs/fake_value_editor.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

using attr_test::FakeValueEditor;

// A double click on the node at `path` of tree `id`, as the user's mouse makes it.
void DoubleClickTree(UserScript& script, int32_t id, const std::string& path) {
  // The step runs later, when the dialog is open, so the id and the path are captured by value;
  // the caller's string is often a temporary that is gone by then.
  script.Inspect([id, path](TDialog& d) {
    ScriptChoice choice;
    choice.kind = ScriptChoice::treePath;
    choice.text = path;
    choice.doubleClick = true;
    EXPECT_NE(::SendMessage(d.GetDlgItem(id), WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&choice)), 0);
  });
}

const std::string objectRoot = "Атрибуты объекта";
const std::string groupRoot = "Атрибуты группы объектов";
const std::string documentRoot = "Атрибуты документа";
const std::string typeRoot = "Типы атрибутов";

// The numbers identify the types, so they must differ from each other. They are whole numbers
// small enough to be exact in a double, which makes comparing with == reliable.
constexpr double massNumber = 1e11 + 1;
constexpr double colourNumber = 1e11 + 2;
constexpr double lostNumber = 1e11 + 3;
constexpr double secretNumber = 1e11 + 4;
constexpr double tableNumber = 1e11 + 5;

AtAttributeType* MakeType(const std::string& name, StructureKind kind, double number) {
  auto* type = new AtAttributeType;
  type->SetName(name);
  type->SetStructure(kind);
  type->SetNumber(number);
  if (kind == structString || kind == structNumber) {
    // A row column and the one cell of the text or number.
    PArray<StHeader>& headers = type->GetHeaders();
    // Emptied first so that the row column gets index 0 and the cell column index 1, the index
    // that TextOf reads.
    headers.Flush(defDelete);
    // Without the casts the two elements could differ in type and the list would not compile. A
    // number type gets colUnsignedInt and colDouble, a string type colUnsignedInt and colString.
    for (unsigned char k : {static_cast<unsigned char>(colUnsignedInt),
                            static_cast<unsigned char>(kind == structNumber ? colDouble : colString)}) {
      auto* header = new StHeader();
      header->SetKind(k);
      headers.Add(header);
    }
  }
  return type;
}

// A value of a local type (no library file name) or of a library type.
AtObjAttribute* MakeValue(const AtAttributeType& type, const std::string& library = "") {
  // The caller owns the result. Most tests pass it straight to an array, which owns its elements
  // unless SetOwns(false) was called.
  return new AtObjAttribute(StHeaderAttr{}, type, library, "");
}

// The text of a string value.
std::string TextOf(const AtObjAttribute& value) {
  // Column 1 is the text column that MakeType adds after the row column. The cast is valid only
  // for a string type; the cell of a number type holds no std::string.
  const auto* text = static_cast<const std::string*>(value.GetVal(1, 0));
  return text ? *text : "(none)";
}

bool Enabled(TDialog& d, int32_t id) { return IsWindowEnabled(d.GetDlgItem(id)); }
// Casting to a reference throws if the dialog is of another class, so a step that runs in the
// chooser or a value dialog by mistake fails instead of reading a wrong object.
AttrTree& TreeOf(TDialog& d) { return *dynamic_cast<LstAttrDlg&>(d).GetTree(); }

int CountNumber(const PArray<AtAttributeType>& types, double number) {
  int n = 0;
  for (unsigned i = 0; i < types.Count(); ++i) n += types[i]->GetNumber() == number ? 1 : 0;
  return n;
}

// The arrays stand for what the host program passes in: the local types and the values of an
// object, its group and its document. A test fills them, queues the user's steps, calls Run and
// then compares the arrays, the editor's recorded calls and the clipboard file.
class LstAttrDlgTest : public ScriptedDialogTest {
protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    editor.Install();
    detail::ReleaseAttrClipboard();
    // The state of the double-click toggle survives a dialog call. After an odd number of double
    // clicks in an earlier test, the first one of the next test would be ignored.
    detail::ResetAttrDoubleClickToggle();
    SetPlatformNT(false);
    GetIniLib().FirstPath().SetValue("");
    // Cleared after the value is set, because the library test checks whether the dialog itself
    // marks this option as changed.
    GetIniLib().FirstPath().SetModified(false);
    mass.reset(MakeType("Mass", structNumber, massNumber));
    colour.reset(MakeType("Colour", structString, colourNumber));
    lost.reset(MakeType("Lost", structString, lostNumber));
    secret.reset(MakeType("Secret", structString, secretNumber));
    table.reset(MakeType("Table", structVariableTable, tableNumber));
    // The array gets copies, so a test can flush it and still make values from the templates. Lost
    // is left out on purpose: its values have a type that the document doesn't know.
    types.Add(new AtAttributeType(*mass));
    types.Add(new AtAttributeType(*colour));
    types.Add(new AtAttributeType(*secret));
    types.Add(new AtAttributeType(*table));
  }
  void TearDown() override {
    editor.Uninstall();
    detail::ReleaseAttrClipboard();
    SetPlatformNT(false);
    ScriptedDialogTest::TearDown();
  }
  // The parameter hides the member of the same name. A test has to pass &document to get a
  // document branch; null leaves the branch out, even if the member holds values.
  bool Run(PArray<AtObjAttribute>* document) {
    const bool result = CreateEditObjAttributes(types, objects, group, document, nullptr);
    // The library pointer is global and must be cleared again after every call, however the dialog
    // was closed.
    EXPECT_EQ(CurrentTypeLibrary, nullptr);
    return result;
  }
  std::string Why() { return script.Record().Describe(); }

  FakeValueEditor editor;
  std::unique_ptr<AtAttributeType> mass, colour, lost, secret, table;
  PArray<AtAttributeType> types;
  PArray<AtObjAttribute> objects, group, document;
};

// ---- the branches ----

TEST_F(LstAttrDlgTest, BranchesFollowTheArrays) {
  struct Case {
    const char* what;
    bool groupValues;
    bool withDocument;
    std::vector<std::string> roots;
  };
  const Case cases[] = {
      {"all three", true, true, {objectRoot, groupRoot, documentRoot}},
      {"an empty group array", false, true, {objectRoot, documentRoot}},
      {"a null document array", true, false, {objectRoot, groupRoot}},
      {"only the object", false, false, {objectRoot}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arrays are members and still hold the values of the previous case, so they are destroyed
    // before the next one is set up.
    objects.Flush(doDelete);
    group.Flush(doDelete);
    document.Flush(doDelete);
    objects.Add(MakeValue(*mass));
    objects.Add(MakeValue(*table));
    if (c.groupValues) group.Add(MakeValue(*colour));
    document.Add(MakeValue(*colour));
    std::vector<std::string> roots;
    std::vector<std::pair<int32_t, int32_t>> images;
    // Capturing by reference is fine here: the step runs inside Run, while roots and images still
    // exist.
    script.Inspect([&](TDialog& d) {
      AttrTree& tree = TreeOf(d);
      for (HTREEITEM r = tree.GetRootItem(); r; r = tree.GetNextSiblingItem(r)) {
        roots.push_back(tree.GetItemText(r));
        EXPECT_TRUE(tree.GetItemState(r) & TVIS_EXPANDED);
      }
      const HTREEITEM first = tree.GetChildItem(tree.GetRootItemOf(ownerObject));
      for (HTREEITEM i = first; i; i = tree.GetNextSiblingItem(i))
        images.emplace_back(tree.GetItemImage(i), tree.GetItemSelectedImage(i));
      EXPECT_EQ(tree.GetItemText(first), "Mass");
      // A value from the caller's array is only shown by the tree, not owned by it. If the tree
      // owned it, closing the dialog would destroy a value that the array still holds.
      EXPECT_FALSE(tree.GetPlace(first)->owns);
      EXPECT_EQ(tree.GetImageList()->GetImageCount(), 12);
    });
    script.Escape();
    EXPECT_FALSE(Run(c.withDocument ? &document : nullptr)) << Why();
    EXPECT_EQ(roots, c.roots);
    // A number shows image 5, a table image 3; selected images are six further on.
    EXPECT_EQ(images, (std::vector<std::pair<int32_t, int32_t>>{{5, 11}, {3, 9}}));
    EXPECT_EQ(types.Count(), 4u); // the local types come back
  }
}

// ---- the button rules ----

TEST_F(LstAttrDlgTest, ButtonsFollowTheBranchOfTheSelection) {
  objects.Add(MakeValue(*mass));
  group.Add(MakeValue(*colour));
  document.Add(MakeValue(*colour));
  PArray<AtObjAttribute> emptyObjects;
  struct Case {
    std::string path;
    //      New    View   Edit   Delete Copy   Cut    Paste
    bool on[7];
  };
  // The group branch takes neither new nor pasted values, but its existing ones can be edited, cut
  // and deleted. Paste is on for the object branch only because the script copies a value before
  // it checks the first row.
  const Case cases[] = {
      {objectRoot, {true, false, false, false, true, false, true}},
      {objectRoot + "|Mass", {true, true, true, true, true, true, true}},
      {groupRoot, {false, false, false, false, true, false, false}},
      {groupRoot + "|Colour", {false, true, true, true, true, true, false}},
      // In this dialog every document value is only viewed.
      {documentRoot, {false, false, false, false, true, false, false}},
      {documentRoot + "|Colour", {false, true, false, false, true, false, false}},
  };
  const int32_t ids[7] = {idAttrNew,  idAttrView, idAttrEdit, idAttrDelete,
                          idAttrCopy, idAttrCut,  idAttrPaste};
  // A clipboard to paste from.
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCopy);
  for (const Case& c : cases) {
    // c refers to an element of the array, not to a loop-local copy, so the captured reference is
    // still good when the steps run after the loop.
    script.ChooseTreeNode(idAttrTree, c.path).Inspect([&c, &ids](TDialog& d) {
      for (int k = 0; k < 7; ++k) EXPECT_EQ(Enabled(d, ids[k]), c.on[k]) << c.path << " button " << k;
    });
  }
  script.Escape();
  EXPECT_FALSE(Run(&document)) << Why();
  ExpectNoRefusal();
  // The copy is kept although the dialog was left with Escape.
  EXPECT_FALSE(AttrClipboardFile().empty());
}

TEST_F(LstAttrDlgTest, NothingSelectedDisablesEveryCommandAndAnEmptyRootCannotBeCopied) {
  // The object root has no values: nothing to copy; with nothing selected nothing is enabled.
  const int32_t ids[7] = {idAttrNew,  idAttrView, idAttrEdit, idAttrDelete,
                          idAttrCopy, idAttrCut,  idAttrPaste};
  script
      .Inspect([&](TDialog& d) {
        // The selection is cleared by hand, so the check doesn't depend on what the dialog selects
        // when it opens.
        TreeOf(d).SelectItem(nullptr);
        for (int32_t id : ids) EXPECT_FALSE(Enabled(d, id));
      })
      .ChooseTreeNode(idAttrTree, objectRoot)
      .Inspect([](TDialog& d) {
        EXPECT_TRUE(Enabled(d, idAttrNew));
        EXPECT_FALSE(Enabled(d, idAttrCopy));
        // Paste is allowed on this branch, but SetUp has emptied the clipboard.
        EXPECT_FALSE(Enabled(d, idAttrPaste));
      })
      .Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
}

// ---- new values ----

TEST_F(LstAttrDlgTest, NewValueLeftUnfilledIsStillAddedOnOk) {
  editor.Answer(false); // the fill dialog cancelled
  // In names the dialog for the step just before it: the node is chosen in the type chooser that
  // the New button opened, not in the attribute dialog.
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Mass")
      .In(idChoiceTypeDlg)
      .Click(idExitCmd)
      .Inspect([](TDialog& d) {
        AttrTree& tree = TreeOf(d);
        const HTREEITEM item = tree.GetChildItem(tree.GetRootItemOf(ownerObject));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree.GetItemText(item), "Mass");
        // Until OK the new value belongs to the tree, in contrast to the caller's values. OK moves
        // it to the caller's array, and any other way out destroys it.
        EXPECT_TRUE(tree.GetPlace(item)->owns);
        EXPECT_TRUE(tree.IsModified());
      })
      .Click(idAttrExit);
  EXPECT_TRUE(Run(&document)) << Why();
  ExpectNoRefusal();
  // The value was added although the fill dialog was cancelled: choosing the type creates it, and
  // filling it is a separate step.
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0]->GetTypeNumber(), massNumber);
  EXPECT_TRUE(objects[0]->GetLibName().GetFileName().empty()); // made from a local type
  ASSERT_EQ(editor.calls.size(), 1u);
  // The editor is handed the caption in code page 1251, so the UTF-8 literal is converted before
  // comparing. Window texts read back through a script step compare with UTF-8 directly.
  EXPECT_EQ(editor.calls[0].caption, Utf8ToCp1251("Заполните содержимое атрибута"));
  EXPECT_FALSE(editor.calls[0].readOnly);
  EXPECT_TRUE(editor.calls[0].passwordEnabled);
  // Both navigation flags are 0, as there is nowhere to go from a value that is just being made.
  EXPECT_EQ(editor.calls[0].nextIn + editor.calls[0].previousIn, 0);
}

TEST_F(LstAttrDlgTest, NewValueFilledTakesTheFilledContentAndEscapeCommitsNothing) {
  // Key 41 marks the content filled in. Finding it on the tree's value shows that the editor's
  // result was taken over before Escape threw the value away.
  editor.Answer(true, 0, 0, 41);
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Colour")
      .In(idChoiceTypeDlg)
      .Click(idExitCmd)
      .Inspect([](TDialog& d) {
        AttrTree& tree = TreeOf(d);
        const HTREEITEM item = tree.GetChildItem(tree.GetRootItemOf(ownerObject));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree.GetPlace(item)->value->GetKey(0), 41u);
      })
      .Escape();
  EXPECT_FALSE(Run(&document)) << Why();
  EXPECT_EQ(objects.Count(), 0u); // destroyed with the tree (LeakSanitizer watches)
}

TEST_F(LstAttrDlgTest, NewIsRefusedWithoutAChoice) {
  // Leaving the chooser with Escape ends the command: no value is made and the editor is not run.
  // The attribute dialog is then closed with its exit button, and the result is still false
  // because nothing changed.
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .Escape()
      .In(idChoiceTypeDlg)
      .Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  EXPECT_EQ(objects.Count(), 0u);
  EXPECT_TRUE(editor.calls.empty());
}

TEST_F(LstAttrDlgTest, NewValueFromALibraryKeepsItsLibraryAndTheChooserPathIsRemembered) {
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/lst_attr_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string library = dir + "/types.qla";
  {
    // The library lives in its own block and is closed there, so the file is complete before the
    // chooser opens it.
    LibTypeAttr lib(library, catalogReadWrite);
    std::unique_ptr<AtAttributeType> bolt(MakeType("Bolt", structNumber, 1e11 + 70));
    lib.AddToLib(*bolt, "Parts", false);
    lib.Close();
  }
  GetIniLib().FirstPath().SetValue(library);
  GetIniLib().FirstPath().SetModified(false);
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Parts|Bolt")
      .In(idChoiceTypeDlg)
      .Click(idExitCmd)
      .Click(idAttrExit);
  // The value keeps the file name of its library next to the type number, and the document's own
  // types are not involved.
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0]->GetLibName().GetFileName(), library);
  EXPECT_EQ(objects[0]->GetTypeNumber(), 1e11 + 70);
  EXPECT_FALSE(GetIniLib().FirstPath().IsModified()); // the same library
  // The chooser switched to the document's types: the option follows, marked changed.
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .Click(idDocumentCmd)
      .In(idChoiceTypeDlg)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Mass")
      .Click(idExitCmd)
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  // The first value is still in the array from the run above, so the second run brings the count
  // to 2 and its value is at index 1.
  ASSERT_EQ(objects.Count(), 2u);
  EXPECT_TRUE(objects[1]->GetLibName().GetFileName().empty());
  EXPECT_EQ(GetIniLib().FirstPath().GetValue(), "");
  EXPECT_TRUE(GetIniLib().FirstPath().IsModified());
  // The option belongs to the whole process, so the mark is taken off again once it has been
  // checked.
  GetIniLib().FirstPath().SetModified(false);
  // With an error code the clean-up reports a failure there instead of throwing out of the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// ---- viewing and editing ----

TEST_F(LstAttrDlgTest, EditReplacesACallersValueAtOnceEvenWhenTheDialogIsEscaped) {
  objects.Add(MakeValue(*mass));
  // The address is kept to show that editing changes the content of the caller's object. The array
  // must still hold the same pointer, as the host may have others to it.
  AtObjAttribute* held = objects[0];
  editor.Answer(true, 0, 0, 7);
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrEdit).Escape();
  // Escape gives false although the value now has key 7. The result tells how the dialog was left,
  // not whether an edit was accepted.
  EXPECT_FALSE(Run(nullptr)) << Why();
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0], held);
  EXPECT_EQ(held->GetKey(0), 7u);
  ASSERT_EQ(editor.calls.size(), 1u);
  EXPECT_FALSE(editor.calls[0].readOnly);
  EXPECT_EQ(editor.calls[0].caption, "");
}

TEST_F(LstAttrDlgTest, ViewShowsReadOnlyAndAChangeIsNotKept) {
  objects.Add(MakeValue(*mass));
  document.Add(MakeValue(*colour));
  // Both replies write key 9 into whatever value the editor is given. The object's value still
  // having key 0 at the end shows that viewing does not work on the caller's value itself.
  editor.Answer(false, 0, 0, 9).Answer(false, 0, 0, 9);
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass")
      .Click(idAttrView)
      .ChooseTreeNode(idAttrTree, documentRoot + "|Colour")
      .Click(idAttrView)
      .Click(idAttrExit);
  EXPECT_FALSE(Run(&document)) << Why();
  ASSERT_EQ(editor.calls.size(), 2u);
  EXPECT_TRUE(editor.calls[0].readOnly);
  EXPECT_TRUE(editor.calls[1].readOnly);
  EXPECT_EQ(objects[0]->GetKey(0), 0u);
}

TEST_F(LstAttrDlgTest, GroupValueOpenedForEditingHasTheGroupCaption) {
  group.Add(MakeValue(*colour));
  editor.Answer(true, 0, 0, 3);
  script.ChooseTreeNode(idAttrTree, groupRoot + "|Colour").Click(idAttrEdit).Click(idAttrExit);
  // An accepted edit followed by the exit button gives true, whereas the same edit followed by
  // Escape gives false.
  EXPECT_TRUE(Run(nullptr)) << Why();
  ASSERT_EQ(editor.calls.size(), 1u);
  // The prefix warns that the value is shared by a group. It appears also when the group value is
  // opened directly and not reached by navigation.
  EXPECT_EQ(editor.calls[0].caption, Utf8ToCp1251("Атрибут группы. Colour"));
  EXPECT_EQ(group[0]->GetKey(0), 3u);
}

TEST_F(LstAttrDlgTest, NavigationCrossesFromObjectToGroupAskingFirstAndBack) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*table));
  group.Add(MakeValue(*colour));
  // Last object value ">>" -> first group value (question 16038, yes); "<<" from there goes to the
  // first object value; then leave.
  editor.Answer(false, 1, 0).Answer(false, 0, 1).Answer(false, 0, 0);
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Table")
      .Click(idAttrEdit)
      .Box(IDYES, "Вы начинаете редактировать групповые атрибуты!\nРедактировать?")
      .Inspect([](TDialog& d) {
        AttrTree& tree = TreeOf(d);
        EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Mass");
      })
      .Click(idAttrExit);
  // None of the three replies reports a change, so walking through the values leaves the result
  // false.
  EXPECT_FALSE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(editor.calls.size(), 3u);
  EXPECT_EQ(editor.calls[0].typeName, "Table");
  // Table is the last value of the object, yet "next" is offered because the search goes on into
  // the group branch. Mass before it makes "previous" available.
  EXPECT_EQ(editor.calls[0].nextIn, 1); // the group value follows
  EXPECT_EQ(editor.calls[0].previousIn, 1);
  EXPECT_EQ(editor.calls[1].typeName, "Colour");
  // Colour is the only group value and there is no document branch, so nothing follows it.
  EXPECT_EQ(editor.calls[1].nextIn, 0);
  EXPECT_EQ(editor.calls[1].previousIn, 1);
  EXPECT_EQ(editor.calls[1].caption, Utf8ToCp1251("Атрибут группы. Colour"));
  // Going back over the branch border lands on the first value of the object, Mass, and not on its
  // direct neighbour Table. Nothing comes before Mass, so "previous" is 0 in this call.
  EXPECT_EQ(editor.calls[2].typeName, "Mass"); // the first value of the object root
  EXPECT_EQ(editor.calls[2].previousIn, 0);
}

TEST_F(LstAttrDlgTest, NavigationStopsWhenTheGroupQuestionIsDeclined) {
  objects.Add(MakeValue(*mass));
  group.Add(MakeValue(*colour));
  editor.Answer(false, 1, 0);
  // The question comes up when only viewing, too. Answering no ends the navigation, so the editor
  // has run just once.
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrView).Box(IDNO).Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  EXPECT_EQ(editor.calls.size(), 1u);
}

TEST_F(LstAttrDlgTest, DocumentValuesAreViewedInNavigationToo) {
  objects.Add(MakeValue(*mass));
  document.Add(MakeValue(*colour));
  editor.Answer(false, 1, 0).Answer(false, 0, 0);
  // There is no group value between the two, so the step goes from the object straight to the
  // document, and the script has no question to answer. Edit was pressed for the object's value,
  // but the document's value still opens read-only.
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrEdit).Click(idAttrExit);
  EXPECT_FALSE(Run(&document)) << Why();
  ASSERT_EQ(editor.calls.size(), 2u);
  EXPECT_FALSE(editor.calls[0].readOnly);
  EXPECT_TRUE(editor.calls[1].readOnly); // document-locked
}

// ---- passwords ----

TEST_F(LstAttrDlgTest, ProtectedValueAsksAMaskedEmptyPrompt) {
  objects.Add(MakeValue(*secret));
  ASSERT_TRUE(objects[0]->SetPassword("pw"));
  // This makes sure that the value really is protected. A value that accepted an empty password
  // would open without the prompt that the test is about.
  ASSERT_FALSE(objects[0]->CmpPassword(""));
  editor.Answer(true, 0, 0, 5);
  // Runs as a step inside the prompt. The title carries the type name of the value, so the user
  // knows which password is meant, and the edit has to be masked and empty.
  auto promptIsMaskedAndEmpty = [](TDialog& d) {
    EXPECT_EQ(d.GetWindowText(), "Введите пароль Secret");
    const HWND edit = d.GetDlgItem(idPasswordEdit);
    EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(GetWindowTextLength(edit), 0);
  };
  script
      .ChooseTreeNode(idAttrTree, objectRoot + "|Secret")
      // wrong: message 16010, nothing shown
      .Click(idAttrEdit)
      .Inspect(promptIsMaskedAndEmpty)
      .In(idPasswordDlg)
      .SetText(idPasswordEdit, "wrong")
      .Click(IDOK)
      .Box(IDOK, "Пароль некорректен")
      // cancel: silent
      .Click(idAttrEdit)
      .Escape()
      .In(idPasswordDlg)
      // right: the value dialog runs
      .Click(idAttrEdit)
      .SetText(idPasswordEdit, "pw")
      .In(idPasswordDlg)
      .Click(IDOK)
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  // Of the three attempts only the one with the right password reached the editor.
  ASSERT_EQ(editor.calls.size(), 1u);
  EXPECT_EQ(objects[0]->GetKey(0), 5u);
  // The stored password is the value's own and still tests as before.
  EXPECT_TRUE(objects[0]->CmpPassword("pw"));
  EXPECT_FALSE(objects[0]->CmpPassword("wrong"));
  // The typed texts never reached a record.
  EXPECT_EQ(Why().find("wrong"), std::string::npos);
}

TEST(AskValuePassword, AnswersAtOnceForAValueWithoutPassword) {
  std::unique_ptr<AtAttributeType> type(MakeType("Plain", structString, 1e11 + 50));
  std::unique_ptr<AtObjAttribute> value(MakeValue(*type));
  // No parent window is needed, because a value without a password is answered before any prompt
  // is made.
  EXPECT_TRUE(AskValuePassword(nullptr, *value));
}

// ---- deleting ----

TEST_F(LstAttrDlgTest, DeletingACallersValueTakesItOutAndAnOwningArrayDestroysIt) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*table));
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass")
      .Click(idAttrDelete)
      .Box(IDYES, "Вы желаете удалить атрибут?")
      .Inspect([](TDialog& d) {
        AttrTree& tree = TreeOf(d);
        // The selected node is gone with its value, so the selection has to move to a node that
        // still exists: the root of the same branch.
        EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItemOf(ownerObject));
      })
      .Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(objects.Count(), 1u); // a removal stays, also after Escape
  EXPECT_EQ(objects[0]->GetTypeName(), "Table");
}

TEST_F(LstAttrDlgTest, DetachingAGroupValueFromASharedArrayKeepsTheValue) {
  // The host's group array shares its values with other objects: it does not own them.
  std::unique_ptr<AtObjAttribute> shared(MakeValue(*colour));
  // Ownership is switched off before the value is added. Otherwise both the array and the
  // unique_ptr would destroy it.
  group.SetOwns(false);
  group.Add(shared.get());
  script.ChooseTreeNode(idAttrTree, groupRoot + "|Colour")
      .Click(idAttrDelete)
      .Box(IDYES, "Атрибут группы будет отключен от текущего объекта.\n Выполнять ?")
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  // The value has only been taken out of the array. Reading its name afterwards would touch freed
  // memory if the dialog had deleted it.
  EXPECT_EQ(group.Count(), 0u);
  EXPECT_EQ(shared->GetTypeName(), "Colour"); // still alive (AddressSanitizer watches)
}

TEST_F(LstAttrDlgTest, DeletingANewValueDestroysItAndNoAnswerKeepsIt) {
  objects.Add(MakeValue(*mass));
  // Colour is still owned by the tree when it is deleted, so the tree has to destroy it itself.
  // Mass belongs to the caller and stays, as its question is answered with no.
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Colour")
      .In(idChoiceTypeDlg)
      .Click(idExitCmd)
      .ChooseTreeNode(idAttrTree, objectRoot + "|Colour")
      .Click(idAttrDelete)
      .Box(IDYES)
      .ChooseTreeNode(idAttrTree, objectRoot + "|Mass")
      .Click(idAttrDelete)
      .Box(IDNO)
      .Click(idAttrExit);
  // The array ends as it began, but the result is true: adding and then deleting a value still
  // counts as a change.
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0]->GetTypeName(), "Mass");
}

TEST_F(LstAttrDlgTest, DeletingAProtectedValueNeedsItsPassword) {
  objects.Add(MakeValue(*secret));
  ASSERT_TRUE(objects[0]->SetPassword("pw"));
  // The question comes first and the password second. Yes followed by Escape in the prompt leaves
  // the value alone, and the dialog reports no change.
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Secret")
      .Click(idAttrDelete)
      .Box(IDYES)
      .Escape()
      .In(idPasswordDlg)
      .Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  EXPECT_EQ(objects.Count(), 1u);
}

// ---- the clipboard ----

TEST_F(LstAttrDlgTest, CopyAndPasteWithinACallAndIntoALaterCall) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*colour, "/no/such/library.qla")); // a library value: no type travels
  document.Add(MakeValue(*table));
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrCopy)
      .ChooseTreeNode(idAttrTree, objectRoot + "|Mass")
      .Inspect([](TDialog& d) { EXPECT_TRUE(Enabled(d, idAttrPaste)); })
      .Click(idAttrPaste)
      .Click(idAttrExit);
  // Paste works with a value node selected as well; the pasted values then join the branch of that
  // node.
  EXPECT_TRUE(Run(&document)) << Why();
  ExpectNoRefusal();
  // Two values were there and two were pasted. They are added behind the old ones in the order
  // they were copied, so they sit at indexes 2 and 3.
  ASSERT_EQ(objects.Count(), 4u);
  EXPECT_EQ(objects[2]->GetTypeName(), "Mass");
  EXPECT_EQ(objects[3]->GetTypeName(), "Colour");
  EXPECT_EQ(objects[3]->GetLibName().GetFileName(), "/no/such/library.qla");
  // A paste makes new objects. If the array held the same pointer twice, it would destroy the
  // value twice.
  EXPECT_NE(objects[2], objects[0]);
  const std::string file = AttrClipboardFile();
  ASSERT_FALSE(file.empty());

  // A later call: the group branch takes nothing, the object branch takes the values again.
  group.Add(MakeValue(*colour));
  script.ChooseTreeNode(idAttrTree, groupRoot)
      .Inspect([](TDialog& d) { EXPECT_FALSE(Enabled(d, idAttrPaste)); })
      .ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrPaste)
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  // The four values of the first call and the same two pasted again make 6.
  EXPECT_EQ(objects.Count(), 6u);
  EXPECT_EQ(group.Count(), 1u);
  // Pasting neither uses up nor rewrites the clipboard file.
  EXPECT_EQ(AttrClipboardFile(), file);
  // Mass has been pasted twice into a document that knows its type. The type is recognised by its
  // number and not added again.
  EXPECT_EQ(CountNumber(types, massNumber), 1);
}

TEST_F(LstAttrDlgTest, PastedTypeJoinsTheLocalTypesAlsoAfterEscape) {
  objects.Add(MakeValue(*mass));
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCopy).Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  // Another document without that type.
  types.Flush(doDelete);
  // With types and values both emptied, the arrays now look like those of a document that has
  // never seen Mass.
  objects.Flush(doDelete);
  script.ChooseTreeNode(idAttrTree, objectRoot).Click(idAttrPaste).Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  // Escape drops the pasted value, but the type that came with it has already joined the local
  // types and stays there.
  EXPECT_EQ(objects.Count(), 0u);
  ASSERT_EQ(types.Count(), 1u);
  EXPECT_EQ(types[0]->GetNumber(), massNumber);
  EXPECT_EQ(types[0]->GetName(), "Mass");
}

TEST_F(LstAttrDlgTest, TwoValuesOfOneTypePasteWithOneStoredType) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*mass));
  script.ChooseTreeNode(idAttrTree, objectRoot).Click(idAttrCopy).Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  // The file holds two values and one type: the type's second reference is a back reference.
  {
    // The file is read directly to see how it is laid out. Each value of a local type is followed
    // by its type.
    reader in(AttrClipboardFile().c_str(), 1, nullptr);
    std::vector<TapeBase*> got;
    while (in.Good() && (in.ErrorWord() & tapeEndOfData) == 0) got.push_back(in.readObjectPointer());
    // Two values give four entries: value, type, value, type. Entries 1 and 3 are the same object.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NE(dynamic_cast<AtObjAttribute*>(got[0]), nullptr);
    EXPECT_NE(dynamic_cast<AtAttributeType*>(got[1]), nullptr);
    EXPECT_EQ(got[1], got[3]);
    // The objects go back through the reader. Deleting the entries one by one would free the
    // shared type twice.
    for (TapeBase* obj : got) in.Discard(obj);
  }
  types.Flush(doDelete);
  objects.Flush(doDelete);
  script.ChooseTreeNode(idAttrTree, objectRoot).Click(idAttrPaste).Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  EXPECT_EQ(objects.Count(), 2u);
  // Both values were pasted into a document without types, and the type they share was added once.
  EXPECT_EQ(types.Count(), 1u);
}

TEST_F(LstAttrDlgTest, ValuesWhoseTypesAreMissingLeaveTheClipboardEmpty) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*lost)); // "Lost" is no local type
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCopy).Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  const std::string first = AttrClipboardFile();
  ASSERT_FALSE(first.empty());
  // Copying only the value without type gives nothing: the old file goes, the clipboard is empty.
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Lost")
      .Inspect([](TDialog& d) {
        // The command is called on the tree directly, because its result is wanted: false, as a
        // local value without its type is not written.
        EXPECT_FALSE(TreeOf(d).CopyToClipboard());
        EXPECT_TRUE(AttrClipboardFile().empty());
      })
      .ChooseTreeNode(idAttrTree, objectRoot)
      .Inspect([](TDialog& d) { EXPECT_FALSE(Enabled(d, idAttrPaste)); })
      .Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  // A copy that yields nothing still replaces the old one, so the file of the first copy has to be
  // removed and not just forgotten.
  EXPECT_FALSE(std::filesystem::exists(first));
}

TEST_F(LstAttrDlgTest, ACopyReplacingTheClipboardReleasesTheOldFile) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*colour));
  std::string first, second;
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass")
      .Click(idAttrCopy)
      .Inspect([&](TDialog&) { first = AttrClipboardFile(); })
      .ChooseTreeNode(idAttrTree, objectRoot + "|Colour")
      .Click(idAttrCopy)
      .Inspect([&](TDialog&) { second = AttrClipboardFile(); })
      .Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Every copy goes to a file with a new name, and the file of the copy before it is deleted.
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::filesystem::exists(first));
  // The file is the user's alone, in a directory of the user's own.
  struct stat st {};
  ASSERT_EQ(stat(second.c_str(), &st), 0);
  // st_mode also holds the kind of file, so only the permission bits are compared: 0600 lets only
  // the owner read and write, and 0700 below keeps others out of the directory.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, getuid());
  ASSERT_EQ(stat(std::filesystem::path(second).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  detail::ReleaseAttrClipboard();
  EXPECT_TRUE(AttrClipboardFile().empty());
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(LstAttrDlgTest, CutOfARootKeepsTheValueWhoseTypeIsMissing) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*lost));
  objects.Add(MakeValue(*colour));
  // The cut is called on the tree directly, since the Cut button is disabled while a root is
  // selected.
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Inspect([](TDialog& d) { TreeOf(d).CutToClipboard(); })
      .Box(IDYES, "Перенести атрибут в буфер?")
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  // Mass and Colour were written to the clipboard and taken out. Lost could not be stored without
  // its type, and cutting it all the same would have lost the value.
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0]->GetTypeName(), "Lost");
  // The two cut values paste back.
  script.ChooseTreeNode(idAttrTree, objectRoot).Click(idAttrPaste).Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  // Lost stayed at index 0, so the two pasted values follow it at 1 and 2.
  ASSERT_EQ(objects.Count(), 3u);
  EXPECT_EQ(objects[1]->GetTypeName(), "Mass");
  EXPECT_EQ(objects[2]->GetTypeName(), "Colour");
}

TEST_F(LstAttrDlgTest, CutOfAValueMovesItToAnotherCall) {
  group.Add(MakeValue(*colour));
  script.ChooseTreeNode(idAttrTree, groupRoot + "|Colour")
      .Click(idAttrCut)
      .Box(IDYES)
      .Inspect([](TDialog& d) {
        AttrTree& tree = TreeOf(d);
        // As after deleting, the selection moves to the root of the branch the value was in.
        EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItemOf(ownerGroup));
      })
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  EXPECT_EQ(group.Count(), 0u);
  // Declining the question leaves everything.
  objects.Add(MakeValue(*mass));
  // The name is copied before the declined cut. An equal name afterwards shows that the earlier
  // clipboard was not replaced.
  const std::string file = AttrClipboardFile();
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCut).Box(IDNO).Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  EXPECT_EQ(objects.Count(), 1u);
  EXPECT_EQ(AttrClipboardFile(), file);
}

// A clipboard file damaged on purpose: a value, then an object of another class.
TEST_F(LstAttrDlgTest, AForeignObjectInTheClipboardEndsThePasteAndEmptiesIt) {
  for (const bool typeWhereAValueBelongs : {true, false}) {
    SCOPED_TRACE(typeWhereAValueBelongs ? "a type where a value belongs" : "a value where a type belongs");
    objects.Flush(doDelete);
    // A value from a library is written without its type, so the entry after it is read as the
    // next value.
    objects.Add(MakeValue(*mass, "/lib.qla"));
    script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCopy).Escape();
    EXPECT_FALSE(Run(nullptr)) << Why();
    const std::string damaged = AttrClipboardFile();
    ASSERT_FALSE(damaged.empty());
    {
      std::unique_ptr<AtObjAttribute> good(MakeValue(*mass, "/lib.qla"));
      std::unique_ptr<AtObjAttribute> local(MakeValue(*colour));
      std::unique_ptr<AtAttributeType> foreign(MakeType("Foreign", structString, 1e11 + 60));
      // The writer puts new content into the file that the clipboard already names, so the next
      // paste reads the damaged data.
      writer out(damaged.c_str(), 2, nullptr);
      out.writeObjectPointer(good.get());
      // One case writes a value, a type and a value. The other writes a value, Colour's value,
      // another value where Colour's type is expected, and one more value.
      if (typeWhereAValueBelongs) {
        out.writeObjectPointer(foreign.get());
      } else {
        out.writeObjectPointer(local.get());
        out.writeObjectPointer(good.get()); // where Colour's type belongs
      }
      out.writeObjectPointer(good.get());
      // The file has to be closed before the dialog opens it, and a failed write would make the
      // rest of the test meaningless.
      ASSERT_TRUE(out.Close());
    }
    objects.Flush(doDelete);
    const unsigned typesBefore = types.Count();
    script.ChooseTreeNode(idAttrTree, objectRoot)
        .Click(idAttrPaste)
        .Inspect([](TDialog& d) { EXPECT_FALSE(Enabled(d, idAttrPaste)); })
        .Click(idAttrExit);
    EXPECT_TRUE(Run(nullptr)) << Why();
    ExpectNoRefusal();
    // What was read before the damage stays; the clipboard is empty and its file gone.
    ASSERT_EQ(objects.Count(), 1u);
    EXPECT_EQ(objects[0]->GetLibName().GetFileName(), "/lib.qla");
    // The foreign type must not slip in among the local types just because it was read from the
    // file.
    EXPECT_EQ(types.Count(), typesBefore);
    EXPECT_TRUE(AttrClipboardFile().empty());
    EXPECT_FALSE(std::filesystem::exists(damaged));
  }
}

TEST_F(LstAttrDlgTest, ATruncatedClipboardEndsThePasteAsAFailure) {
  objects.Add(MakeValue(*mass));
  objects.Add(MakeValue(*colour));
  script.ChooseTreeNode(idAttrTree, objectRoot).Click(idAttrCopy).Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  const std::string file = AttrClipboardFile();
  const auto size = std::filesystem::file_size(file);
  // The file holds value, type, value, type, so removing three bytes from the end damages only the
  // last entry, Colour's type.
  std::filesystem::resize_file(file, size - 3);
  objects.Flush(doDelete);
  script.ChooseTreeNode(idAttrTree, objectRoot).Click(idAttrPaste).Click(idAttrExit);
  // The result is true although the paste broke off, because the first value had already been
  // added.
  EXPECT_TRUE(Run(nullptr)) << Why();
  // The first value and its type were whole; the second's type is cut short.
  EXPECT_EQ(objects.Count(), 1u);
  EXPECT_TRUE(AttrClipboardFile().empty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(LstAttrDlgTest, AClipboardFileThatCannotBeOpenedEmptiesTheClipboard) {
  objects.Add(MakeValue(*mass));
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCopy).Escape();
  EXPECT_FALSE(Run(nullptr)) << Why();
  const std::string file = AttrClipboardFile();
  // The clipboard still has its name, so Paste stays enabled; that the file is gone shows only
  // when the paste tries to open it.
  ASSERT_TRUE(std::filesystem::remove(file));
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrPaste)
      .Inspect([](TDialog& d) {
        EXPECT_FALSE(Enabled(d, idAttrPaste));
        // A paste that brought nothing must not mark the tree as modified. That is why the dialog
        // reports no change even when left with the exit button.
        EXPECT_FALSE(TreeOf(d).IsModified());
      })
      .Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  EXPECT_EQ(objects.Count(), 1u);
  EXPECT_TRUE(AttrClipboardFile().empty());
}

TEST(AttrClipboard, NoFileIsLeftWhenTheLibraryUnloads) {
  // A child process copies and ends normally: the library's unload releases the clipboard file.
  int fds[2];
  // The child has its own memory after the fork, so the name of its clipboard file has to come
  // back through a pipe.
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    std::unique_ptr<AtAttributeType> type(MakeType("Mass", structNumber, massNumber));
    PArray<AtAttributeType> types;
    PArray<AtObjAttribute> objects, group;
    // The value belongs to a library, so it can be copied although the array of local types is
    // empty.
    objects.Add(MakeValue(*type, "/lib.qla"));
    UserScript script;
    script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass").Click(idAttrCopy).Escape();
    script.Install();
    CreateEditObjAttributes(types, objects, group, nullptr, nullptr);
    script.Uninstall();
    const std::string& name = AttrClipboardFile();
    // _exit leaves without running any exit handlers. It is meant for the case in which the name
    // did not get through and the test has failed anyway.
    if (write(fds[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) _exit(2);
    close(fds[1]);
    // exit, unlike _exit, runs the static destructors and exit handlers, and the release of the
    // clipboard file depends on them. Code 3 tells the parent that nothing was copied.
    exit(name.empty() ? 3 : 0);
  }
  // The parent has to close its own writing end, or the read loop below would never see the end of
  // the data.
  close(fds[1]);
  std::string name;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) name.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // The file is looked for only after the child has ended, as it still exists while the child is
  // running.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(name.empty());
  EXPECT_FALSE(std::filesystem::exists(name));
}

// ---- double clicks ----

TEST_F(LstAttrDlgTest, DoubleClickRunsViewOnEveryNotificationOutsideTheNtFamily) {
  objects.Add(MakeValue(*mass));
  editor.Answer(false).Answer(false).Answer(false);
  // Without the platform flag every double click counts: three clicks, three views.
  for (int i = 0; i < 3; ++i) DoubleClickTree(script, idAttrTree, objectRoot + "|Mass");
  script.Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(editor.calls.size(), 3u);
  EXPECT_TRUE(editor.calls[0].readOnly);
}

TEST_F(LstAttrDlgTest, DoubleClickOnTheNtFamilyActsOnTheFirstThirdFifth) {
  SetPlatformNT(true);
  objects.Add(MakeValue(*mass));
  editor.Answer(false).Answer(false).Answer(false);
  // With the flag on, the toggle lets the clicks 1, 3 and 5 through and swallows 2 and 4. Five
  // clicks therefore give three views.
  for (int i = 0; i < 5; ++i) DoubleClickTree(script, idAttrTree, objectRoot + "|Mass");
  script.Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  EXPECT_EQ(editor.calls.size(), 3u);
}

TEST_F(LstAttrDlgTest, DoubleClickOnARootViewsNothing) {
  objects.Add(MakeValue(*mass));
  // A root has no value to show, so the double click must not reach the editor.
  DoubleClickTree(script, idAttrTree, objectRoot);
  script.Click(idAttrExit);
  EXPECT_FALSE(Run(nullptr)) << Why();
  EXPECT_TRUE(editor.calls.empty());
}

// ---- with the library's own value dialogs ----

class LstAttrDlgWithValueDialogsTest : public LstAttrDlgTest {
protected:
  void SetUp() override {
    LstAttrDlgTest::SetUp();
    editor.Uninstall();
  }
  void TearDown() override {
    editor.Install();
    LstAttrDlgTest::TearDown();
  }
};

TEST_F(LstAttrDlgWithValueDialogsTest, ANewStringValueIsFilledInTheStringDialog) {
  script.ChooseTreeNode(idAttrTree, objectRoot)
      .Click(idAttrNew)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Colour")
      .In(idChoiceTypeDlg)
      .Click(idExitCmd)
      .Inspect([](TDialog& d) { EXPECT_EQ(d.GetWindowText(), "Заполните содержимое атрибута"); })
      .In(idStringValueDlg)
      .SetText(idValueEdit, "красный")
      .Click(IDOK)
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(objects.Count(), 1u);
  // The text is typed as UTF-8 and stored in code page 1251, so the expected text is converted.
  EXPECT_EQ(TextOf(*objects[0]), Utf8ToCp1251("красный"));
}

TEST_F(LstAttrDlgWithValueDialogsTest, NextInTheNumberDialogWalksIntoTheGroupBranch) {
  objects.Add(MakeValue(*mass));
  group.Add(MakeValue(*colour));
  script.ChooseTreeNode(idAttrTree, objectRoot + "|Mass")
      .Click(idAttrEdit)
      .Click(idValueNext)
      .In(idNumberValueDlg)
      .Box(IDYES, "Вы начинаете редактировать групповые атрибуты!\nРедактировать?")
      .Inspect([](TDialog& d) {
        // By now the number dialog for Mass has closed and the string dialog for Colour has
        // opened: each type gets its own dialog while walking on.
        EXPECT_EQ(d.GetWindowText(), "Атрибут группы. Colour");
        // Colour is the last value that can be reached and Mass lies before it, so only the way
        // back is offered.
        EXPECT_FALSE(Enabled(d, idValueNext));
        EXPECT_TRUE(Enabled(d, idValuePrevious));
      })
      .In(idStringValueDlg)
      .SetText(idValueEdit, "синий")
      .Click(IDOK)
      .Click(idAttrExit);
  EXPECT_TRUE(Run(nullptr)) << Why();
  ExpectNoRefusal();
  // The edit made after crossing into the group branch is written to the caller's group value.
  EXPECT_EQ(TextOf(*group[0]), Utf8ToCp1251("синий"));
}

} // namespace

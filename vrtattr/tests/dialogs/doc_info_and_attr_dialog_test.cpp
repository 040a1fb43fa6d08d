// The document information dialog with the document's attribute values, run by scripts through
// EditDocInfoAndAttributes on a test document: removals and new values reach the document's
// container only with OK, pasted types arrive among its local types, containers made for the dialog
// and left empty are destroyed, and the read-only dialog only views and copies. The value dialog is
// the recording stand-in.
#include "vrtattr/dialogs/doc_info_and_attr_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/metrics.h"
#include "platform/winui/window/window.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtattr/model/doc_attr_container.h"
#include "vrtattr/model/ini_lib.h"
#include "vrtattr/model/local_attr_types.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/tests/dialogs/fake_value_editor.h"
#include "vrtattr/tests/dialogs/scripted_dialog_test.h"

namespace {

using attr_test::FakeValueEditor;

// The captions are UTF-8 and serve as script paths too: a tree path is the root caption, a bar and
// the type name of a value, as in documentRoot + "|Mass".
const std::string attributesTab = "Атрибуты";
const std::string documentRoot = "Атрибуты документа";
const std::string typeRoot = "Типы атрибутов";
// Whole numbers of this size are exact in a double, so the tests can compare type numbers with ==.
constexpr double massNumber = 1e11 + 101;
constexpr double colourNumber = 1e11 + 102;

// The smallest document that can be created: it answers only the document type. Both attribute
// containers start as null, and the tests rely on that to tell "no container" from "an empty one".
class TestDocument : public VertalDocument {
public:
  SysDocumentType GetDocType() const override { return docTypePart; }
};

// Gives the caller a new type to own. Only the string and number kinds get their columns set here;
// another kind keeps the headers it was made with.
AtAttributeType* MakeType(const std::string& name, StructureKind kind, double number) {
  auto* type = new AtAttributeType;
  type->SetName(name);
  type->SetStructure(kind);
  type->SetNumber(number);
  if (kind == structString || kind == structNumber) {
    // A row column and the one cell of the text or number.
    PArray<StHeader>& headers = type->GetHeaders();
    // The old columns must go first, so that the two added below are columns 0 and 1.
    headers.Flush(defDelete);
    // Both elements are cast because a braced list in a loop needs one element type. structNumber
    // gives colUnsignedInt then colDouble, structString gives colUnsignedInt then colString.
    for (unsigned char k : {static_cast<unsigned char>(colUnsignedInt),
                            static_cast<unsigned char>(kind == structNumber ? colDouble : colString)}) {
      auto* header = new StHeader();
      header->SetKind(k);
      headers.Add(header);
    }
  }
  return type;
}

bool Enabled(TDialog& d, int32_t id) { return IsWindowEnabled(d.GetDlgItem(id)); }

// Each test fills a TestDocument with copies of the two template types, queues the user's steps in
// the script and only then calls EditDocInfoAndAttributes, which plays the steps while the dialog
// is open. The document is examined after the call returns.
class DocInfoAndAttrTest : public ScriptedDialogTest {
protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    // This puts a pointer to the fixture's own editor into a process-wide hook. TearDown has to
    // take it out again, or the hook would point to a destroyed fixture.
    editor.Install();
    // The clipboard outlives a dialog call, so a copy left by an earlier test would enable Paste
    // (128) where a test expects it disabled.
    detail::ReleaseAttrClipboard();
    GetIniLib().FirstPath().SetValue("");
    mass.reset(MakeType("Mass", structNumber, massNumber));
    colour.reset(MakeType("Colour", structString, colourNumber));
  }
  void TearDown() override {
    editor.Uninstall();
    detail::ReleaseAttrClipboard();
    // The platform flag is global and one test here switches it on; later tests expect it off.
    SetPlatformNT(false);
    ScriptedDialogTest::TearDown();
  }
  // Gives `doc` local types of `types` and values of `values` (each made from one of them).
  static void Fill(VertalDocument& doc, std::initializer_list<const AtAttributeType*> types,
                   std::initializer_list<const AtAttributeType*> values) {
    // An empty list leaves the document without that container instead of giving it an empty one,
    // so the dialog has to make its own.
    if (types.size() > 0) {
      auto* container = new MdLocalAttrTypesContainer;
      // The document gets copies, as the fixture keeps its templates in unique_ptr and uses them
      // again for the next case.
      for (const AtAttributeType* t : types) container->GetTypes().Add(new AtAttributeType(*t));
      doc.SetAttrTypesContainer(container);
    }
    if (values.size() > 0) {
      auto* container = new MdDocAttrContainer;
      for (const AtAttributeType* t : values)
        container->GetValues().Add(new AtObjAttribute(StHeaderAttr{}, *t, "", ""));
      doc.SetDocAttrContainer(container);
    }
  }
  // Answers 0 both for a missing and for an empty container. A test that must tell them apart has
  // to look at the container pointer itself.
  static unsigned ValueCount(const VertalDocument& doc) {
    const MdDocAttrContainer* c = GetDocAttrContainer(doc);
    return c ? c->GetValues().Count() : 0;
  }
  static unsigned TypeCount(const VertalDocument& doc) {
    const MdLocalAttrTypesContainer* c = GetDocAttrTYPESContainer(doc);
    return c ? c->GetTypes().Count() : 0;
  }
  // Queues the switch to the attribute tab and returns the script, so that further steps can be
  // chained. Nothing happens until the dialog runs.
  UserScript& OpenAttributes() { return script.ChooseItem(docInfoTabId, attributesTab); }
  // Streamed into a failing expectation, this is evaluated after the dialog has returned, so the
  // record covers the whole run.
  std::string Why() { return script.Record().Describe(); }

  FakeValueEditor editor;
  std::unique_ptr<AtAttributeType> mass, colour;
};

// Both cases play the same removal and differ only in the closing button. Button 128 is expected
// to be disabled because nothing has been copied since SetUp emptied the clipboard.
TEST_F(DocInfoAndAttrTest, ARemovalReachesTheDocumentOnlyWithOk) {
  struct Case {
    const char* what;
    int32_t close;
    unsigned left;
    bool modified;
  };
  for (const Case& c : {Case{"OK", IDOK, 1, true}, Case{"Cancel", IDCANCEL, 2, false}}) {
    SCOPED_TRACE(c.what);
    TestDocument doc;
    Fill(doc, {mass.get(), colour.get()}, {mass.get(), colour.get()});
    OpenAttributes()
        .ChooseTreeNode(docInfoTreeId, documentRoot + "|Mass")
        .Inspect([](TDialog& d) {
          // Without object and group branches the document's values are edited here.
          for (int32_t id = 122; id <= 128; ++id) EXPECT_EQ(Enabled(d, id), id != 128) << id;
        })
        .Click(125)
        .Box(IDYES, "Вы желаете удалить атрибут?")
        .Click(c.close);
    EXPECT_EQ(EditDocInfoAndAttributes(doc, false), c.modified) << Why();
    ExpectNoRefusal();
    // This must stop the test on a mismatch, as the next line uses the count to index the array.
    ASSERT_EQ(ValueCount(doc), c.left);
    // Colour is the last value either way: after OK one value is left and Colour moved to index 0,
    // after Cancel two are left and it is still at index 1.
    EXPECT_EQ(GetDocAttrContainer(doc)->GetValues()[c.left - 1]->GetTypeName(), "Colour");
    EXPECT_EQ(TypeCount(doc), 2u); // the local types come back either way
    EXPECT_EQ(CurrentTypeLibrary, nullptr);
  }
}

TEST_F(DocInfoAndAttrTest, ANewValueJoinsTheContainerWithOk) {
  TestDocument doc;
  Fill(doc, {mass.get()}, {});
  // The fill dialog is answered with success, no navigation and key 12. The key marks the value,
  // so the check at the end can recognise the filled content.
  editor.Answer(true, 0, 0, 12);
  OpenAttributes()
      .ChooseTreeNode(docInfoTreeId, documentRoot)
      .Click(122)
      .ChooseTreeNode(idLeftTree, typeRoot + "|Mass")
      .In(idChoiceTypeDlg)
      .Click(idExitCmd)
      .Click(IDOK);
  EXPECT_TRUE(EditDocInfoAndAttributes(doc, false)) << Why();
  ExpectNoRefusal();
  // The attribute container was made for the dialog and, holding a value now, given to the document.
  ASSERT_EQ(ValueCount(doc), 1u);
  EXPECT_EQ(GetDocAttrContainer(doc)->GetValues()[0]->GetKey(0), 12u);
  // Choosing Mass from the local types must not add the type a second time.
  EXPECT_EQ(TypeCount(doc), 1u);
}

// Unlike a removal or a new value, an accepted edit is written into the document's own value at
// once. A false result therefore doesn't mean that the values are unchanged: key 8 stays although
// Cancel was pressed.
TEST_F(DocInfoAndAttrTest, AnEditOfADocumentValueHoldsAlsoAfterCancel) {
  TestDocument doc;
  Fill(doc, {mass.get()}, {mass.get()});
  editor.Answer(true, 0, 0, 8);
  OpenAttributes().ChooseTreeNode(docInfoTreeId, documentRoot + "|Mass").Click(124).Click(IDCANCEL);
  EXPECT_FALSE(EditDocInfoAndAttributes(doc, false)) << Why();
  ASSERT_EQ(ValueCount(doc), 1u);
  EXPECT_EQ(GetDocAttrContainer(doc)->GetValues()[0]->GetKey(0), 8u);
  ASSERT_EQ(editor.calls.size(), 1u);
  EXPECT_FALSE(editor.calls[0].readOnly);
}

// A document without local types gets the pasted type through a container made for the dialog,
// which is handed over only with OK. A document that had local types has its own container filled
// directly, so the type stays even after Cancel: Colour plus the pasted Mass makes 2.
TEST_F(DocInfoAndAttrTest, APastedValueBringsItsTypeOnlyWithOkUnlessTheDocumentHadLocalTypes) {
  // The clipboard from another document.
  {
    // The source document is gone before the first paste, so the clipboard cannot depend on it.
    // Cancel doesn't empty the clipboard either.
    TestDocument source;
    Fill(source, {mass.get()}, {mass.get()});
    OpenAttributes().ChooseTreeNode(docInfoTreeId, documentRoot + "|Mass").Click(126).Click(IDCANCEL);
    EXPECT_FALSE(EditDocInfoAndAttributes(source, false)) << Why();
    ASSERT_FALSE(AttrClipboardFile().empty());
  }
  struct Case {
    const char* what;
    bool hadLocalTypes;
    int32_t close;
    unsigned values;
    unsigned types;
  };
  const Case cases[] = {
      {"OK", false, IDOK, 1, 1},
      {"Cancel", false, IDCANCEL, 0, 0},
      {"Cancel with local types before", true, IDCANCEL, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDocument doc;
    if (c.hadLocalTypes) Fill(doc, {colour.get()}, {});
    // Pasting doesn't use up the clipboard: all three cases paste the one copy made above.
    OpenAttributes().ChooseTreeNode(docInfoTreeId, documentRoot).Click(128).Click(c.close);
    EXPECT_EQ(EditDocInfoAndAttributes(doc, false), c.close == IDOK) << Why();
    ExpectNoRefusal();
    EXPECT_EQ(ValueCount(doc), c.values);
    EXPECT_EQ(TypeCount(doc), c.types);
    if (c.close == IDOK) {
      EXPECT_EQ(GetDocAttrContainer(doc)->GetValues()[0]->GetTypeName(), "Mass");
    }
    // With no types expected the container may be null, so it is only dereferenced when there is
    // something to find.
    if (c.types > 0) {
      const MdLocalAttrTypesArray& types = GetDocAttrTYPESContainer(doc)->GetTypes();
      bool found = false;
      for (unsigned i = 0; i < types.Count(); ++i) found = found || types[i]->GetNumber() == massNumber;
      EXPECT_TRUE(found);
    }
  }
}

// The pointers themselves are checked at the end, because ValueCount and TypeCount would also be 0
// if an empty container had been handed to the document.
TEST_F(DocInfoAndAttrTest, ADocumentWithoutAttributesKeepsHavingNone) {
  TestDocument doc;
  OpenAttributes()
      .Inspect([](TDialog& d) {
        // Nothing selected yet: every command is disabled.
        for (int32_t id = 122; id <= 128; ++id) EXPECT_FALSE(Enabled(d, id)) << id;
      })
      .Click(IDOK);
  EXPECT_FALSE(EditDocInfoAndAttributes(doc, false)) << Why();
  EXPECT_EQ(doc.GetAttrTypesContainer(), nullptr);
  EXPECT_EQ(doc.GetDocAttrContainer(), nullptr);
}

TEST_F(DocInfoAndAttrTest, ReadOnlyViewsAndCopiesOnly) {
  TestDocument doc;
  Fill(doc, {mass.get()}, {mass.get()});
  editor.Answer(true, 0, 0, 4);
  OpenAttributes()
      .ChooseTreeNode(docInfoTreeId, documentRoot + "|Mass")
      .Inspect([](TDialog& d) {
        EXPECT_TRUE(Enabled(d, 123));
        EXPECT_TRUE(Enabled(d, 126));
        for (int32_t id : {122, 124, 125, 127, 128}) EXPECT_FALSE(Enabled(d, id)) << id;
      })
      .Click(123)
      .Click(126)
      .ChooseTreeNode(docInfoTreeId, documentRoot)
      .Inspect([](TDialog& d) {
        EXPECT_FALSE(Enabled(d, 128)); // a clipboard now, but read-only
        EXPECT_TRUE(Enabled(d, 126));
      })
      .Click(IDOK);
  EXPECT_FALSE(EditDocInfoAndAttributes(doc, true)) << Why();
  ExpectNoRefusal();
  ASSERT_EQ(editor.calls.size(), 1u);
  EXPECT_TRUE(editor.calls[0].readOnly);
  EXPECT_EQ(GetDocAttrContainer(doc)->GetValues()[0]->GetKey(0), 0u);
  EXPECT_FALSE(AttrClipboardFile().empty());
}

// Here two double clicks give two views even with the platform flag on, whereas the tree of the
// object dialog acts only on every second one then.
TEST_F(DocInfoAndAttrTest, DoubleClickViewsOnEveryNotificationAlsoOnTheNtFamily) {
  SetPlatformNT(true);
  TestDocument doc;
  Fill(doc, {mass.get()}, {mass.get()});
  OpenAttributes();
  for (int i = 0; i < 2; ++i) {
    script.Inspect([](TDialog& d) {
      ScriptChoice choice;
      choice.kind = ScriptChoice::treePath;
      choice.text = documentRoot + "|Mass";
      choice.doubleClick = true;
      // SendMessage returns only after the tree has handled the choice, so a structure on the
      // stack is enough.
      EXPECT_NE(
          ::SendMessage(d.GetDlgItem(docInfoTreeId), WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&choice)),
          0);
    });
  }
  script.Click(IDCANCEL);
  EXPECT_FALSE(EditDocInfoAndAttributes(doc, false)) << Why();
  EXPECT_EQ(editor.calls.size(), 2u);
}

TEST_F(DocInfoAndAttrTest, TheAttributePageUpdatesTheButtonsWhenShown) {
  TestDocument doc;
  Fill(doc, {mass.get()}, {mass.get()});
  script
      .Inspect([](TDialog& d) {
        // Set-up keeps the first tab.
        EXPECT_EQ(static_cast<SiDialog&>(d).GetTabControl(docInfoTabId)->GetSel(), 0);
        // The value is selected through the tree while its page is still hidden, and button 123 is
        // then disabled by hand. Only an update made when the page is shown can enable it again.
        auto& dialog = dynamic_cast<VrtDocInfoAndAttrDialog&>(d);
        AttrTree& tree = *dialog.GetTree();
        tree.SelectItem(tree.GetChildItem(tree.GetRootItemOf(ownerDocument)));
        ::EnableWindow(d.GetDlgItem(123), false);
      })
      .ChooseItem(docInfoTabId, attributesTab)
      .Inspect([](TDialog& d) {
        EXPECT_TRUE(Enabled(d, 123));
        EXPECT_EQ(GetFocus(), d.GetDlgItem(docInfoTreeId));
      })
      .Click(IDCANCEL);
  EXPECT_FALSE(EditDocInfoAndAttributes(doc, false)) << Why();
  ExpectNoRefusal();
}

} // namespace

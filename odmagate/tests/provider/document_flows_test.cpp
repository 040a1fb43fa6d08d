/*
 * Drives the provider through open, save, access change, relation and close, with a hosted
 * document management system on one side and a host sink on the other. A test calls Start(), sets
 * up the answers the system is to give, makes the provider call and then compares the provider's
 * records, the system's call log and open modes, and the message boxes. The use count links the
 * tests: selecting a document lists it with count 0, XFSVC_JustOpen adds one, XFSVC_JustClose
 * takes one off, and the close that leaves nothing counted ends the checkout. Injected codes and
 * scripted selections must be in place before the call that uses them.
 */
#include <gtest/gtest.h>

#include "odmagate/provider/messages.h"
#include "odmagate/tests/provider/hosted_provider.h"

using odmagate_test::Boxes;
using odmagate_test::HostedProviderTest;
using odmagate_test::Utf8;

namespace {

// Messages are compared by resource id, so that rewording a text does not break the tests.
std::string Text(uint32_t id) { return Utf8(ResourceText(id)); }

class DocumentFlowTest : public HostedProviderTest {
protected:
  // A constructor cannot hold gtest's fatal assertions, so it just returns when the system is not
  // ready; no documents are added then.
  DocumentFlowTest() {
    if (!dms_->Ok()) return;
    for (const char* id : {"DOC-1", "DOC-2", "DOC-3"})
      Dms().AddDocument(id, std::string("Title of ") + id, id);
  }
};

} // namespace

// A letter without a format is skipped and leaves no gap: "hAg" gives QAS and SAT only. Each name
// ends with a NUL and one more NUL ends the list, so "AT" takes 4 + 4 + 1 = 9 bytes. An empty list
// is still two NULs. The explicit lengths are needed because std::string would otherwise stop at
// the first NUL.
TEST_F(DocumentFlowTest, TheFormatListHasOneNamePerKnownLetter) {
  const struct {
    const char16_t* letters;
    std::string list;
  } cases[] = {
      {u"AT", std::string("QAS\0BMP\0\0", 9)},
      {u"h", std::string("\0\0", 2)},
      {u"", std::string("\0\0", 2)},
      {u"hAg", std::string("QAS\0SAT\0\0", 9)},
      {u"cdef", std::string("DXF\0DWG\0IGS\0X_T\0\0", 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(Utf16ToCp1251(c.letters)));
    hostSink_->answers.docTypes = c.letters;
    Start();
    EXPECT_EQ(provider_->FormatList(), c.list);
    // Ends this case's session, so that the next Start() runs with the next letters.
    provider_->XFSVC_Shutdown();
  }
  // Without a sink there are no letters.
  EXPECT_EQ(ODMA_OSProvider().FormatList(), std::string("\0\0", 2));
}

// The access mode is 2 for modification, 1 for viewing and 0 for a file that is not in the list.
// An unlisted file's title is the path itself.
TEST_F(DocumentFlowTest, OpenNameOpensTheChosenDocumentForModification) {
  Start();
  const std::string file = Open("DOC-1");
  EXPECT_EQ(file, Dms().FileOf("DOC-1"));
  EXPECT_FALSE(file.empty());
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Record(0).docId, "DOC-1");
  EXPECT_EQ(Record(0).title, "Title of DOC-1");
  EXPECT_EQ(Record(0).readOnly, 0);
  // Choosing a document does not count as a use; the count grows only when the host reports its
  // own open through XFSVC_JustOpen.
  EXPECT_EQ(Record(0).useCount, 0);
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "modify");
  EXPECT_TRUE(provider_->XFSVC_IsProvided(file));
  EXPECT_EQ(provider_->XFSVC_GetAccessMode(file), 2);
  EXPECT_EQ(provider_->XFSVC_Title(file), "Title of DOC-1");
  EXPECT_EQ(provider_->XFSVC_Title("/other"), "/other");
  EXPECT_EQ(provider_->XFSVC_GetAccessMode("/other"), 0);
  // Must stand before the second Open() below, which would add another entry to the log.
  EXPECT_EQ(Calls("ODMSelectDocEx"), std::vector<std::string>{"ODMSelectDocEx 256 1 QAS|BMP"});
  // Opened read-only, the file is in view mode.
  EXPECT_EQ(provider_->XFSVC_GetAccessMode(Open("DOC-2", true)), 1);
  EXPECT_EQ(Dms().OpenMode("DOC-2"), "view");
  EXPECT_TRUE(Boxes().empty());
}

// The chosen files come back through XFSVC_Name() as one string, joined with "|" in the order of
// the selection. The logged 2,560 is ten times the 256 of a single selection.
TEST_F(DocumentFlowTest, OpenNamesOpensSeveralAndNamesThemAll) {
  Start();
  Dms().ScriptSelection({"DOC-1", "DOC-2", "DOC-3"}, 0);
  EXPECT_EQ(provider_->XFSVC_OpenNames(false), 1);
  EXPECT_EQ(provider_->XFSVC_Name(),
            Dms().FileOf("DOC-1") + "|" + Dms().FileOf("DOC-2") + "|" + Dms().FileOf("DOC-3"));
  EXPECT_EQ(provider_->GetDocuments().Count(), 3u);
  EXPECT_EQ(Calls("ODMSelectDocEx"), std::vector<std::string>{"ODMSelectDocEx 2560 10 QAS|BMP"});
}

TEST_F(DocumentFlowTest, OpenNamesWhoseSecondDocumentFailsKeepsTheFirst) {
  Start();
  // The codes are used up one per call: 0 lets the first open through, and ODM_E_DOCID fails the
  // second.
  Dms().Inject("ODMOpenDoc", {0, ODM_E_DOCID});
  Dms().ScriptSelection({"DOC-1", "DOC-2"}, 0);
  // The result is 0 although DOC-1 stays open and listed, so a caller cannot take 0 to mean that
  // nothing was opened.
  EXPECT_EQ(provider_->XFSVC_OpenNames(false), 0);
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Record(0).docId, "DOC-1");
  EXPECT_EQ(provider_->XFSVC_Name(), Dms().FileOf("DOC-1"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, Text(1005));
}

// No selection is scripted, which the provider sees as the user's cancel. It returns 0 as a
// failure does; only the absence of a box tells the two apart here.
TEST_F(DocumentFlowTest, ACancelledSelectionOpensNothingWithoutAMessage) {
  Start();
  EXPECT_EQ(provider_->XFSVC_OpenName(false), 0);
  EXPECT_TRUE(provider_->GetDocuments().Count() == 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DocumentFlowTest, AConnectionManagerOfVersion100SelectsOneDocumentTheOldWay) {
  // Set before Start(), so that the version is already limited when the session begins.
  Dms().AcceptVersions(false, true);
  Start();
  Open("DOC-1");
  EXPECT_TRUE(Calls("ODMSelectDocEx").empty());
  EXPECT_EQ(Calls("ODMSelectDoc").size(), 1u);
  EXPECT_EQ(provider_->GetDocuments().Count(), 1u);
}

// The selection fills the whole buffer with text, so the provider has to find the end of the id
// from the buffer's length. Exactly one open with 2,558 characters shows that nothing is read past
// it and that no second id is made up.
TEST_F(DocumentFlowTest, ASelectionFillingItsBufferIsReadWithinItsLength) {
  Start();
  Dms().SetCareless(true);
  Dms().ScriptSelection({"DOC-1"}, 0);
  EXPECT_EQ(provider_->XFSVC_OpenNames(false), 0); // no such document: message 1005
  const std::vector<std::string> opens = Calls("ODMOpenDoc");
  ASSERT_EQ(opens.size(), 1u);
  // The declared 2,560 bytes end with two NULs: one id of 2,558 bytes.
  EXPECT_EQ(opens[0], "ODMOpenDoc 0 " + std::string(2558, 'x'));
}

TEST_F(DocumentFlowTest, AnInteractiveOpenRefusedForModificationFallsBackToViewMode) {
  Start();
  for (const ODMSTATUS code : {ODM_E_ACCESS, ODM_E_INUSE}) {
    SCOPED_TRACE(code);
    // Only one code is queued, so the modify attempt fails and the second attempt, in view mode,
    // gets the system's normal answer.
    Dms().Inject("ODMOpenDoc", {code});
    Open("DOC-1");
    ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
    EXPECT_EQ(Record(0).readOnly, 1);
    EXPECT_EQ(Dms().OpenMode("DOC-1"), "view");
    // Takes the record out again, since each pass expects to find exactly one.
    provider_->ReleaseDocument(0, true);
  }
  EXPECT_TRUE(Boxes().empty());
  // The view mode refused too: its code's message.
  Dms().Inject("ODMOpenDoc", {ODM_E_INUSE, ODM_E_OFFLINE});
  Dms().ScriptSelection({"DOC-1"}, 0);
  // Both attempts are refused, first with ODM_E_INUSE and then with ODM_E_OFFLINE. The single box
  // carries the text for the second code; the first refusal is not shown.
  EXPECT_EQ(provider_->XFSVC_OpenName(false), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, Text(1008));
}

// The count runs 0, 2, 1 and then 0. At 1 the document stays checked out because the sink still
// reports it as being edited; at 0 the record goes and the system is told.
TEST_F(DocumentFlowTest, OpensAndClosesAreCountedAndTheLastCloseEndsTheCheckout) {
  Start();
  const std::string file = Open("DOC-1");
  EXPECT_TRUE(provider_->XFSVC_JustOpen(file, nullptr));
  EXPECT_TRUE(provider_->XFSVC_JustOpen(file, nullptr));
  EXPECT_EQ(Record(0).useCount, 2);
  EXPECT_TRUE(provider_->XFSVC_JustClose(file));
  EXPECT_EQ(Record(0).useCount, 1);
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "modify"); // the host still edits it
  EXPECT_TRUE(provider_->XFSVC_JustClose(file));
  EXPECT_EQ(provider_->GetDocuments().Count(), 0u);
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "closed");
  // One entry for two closes: the close that only lowered the count was not passed on.
  EXPECT_EQ(Calls("ODMCloseDoc"), std::vector<std::string>{"ODMCloseDoc DOC-1 4294967295 4294967295 0"});
}

TEST_F(DocumentFlowTest, ADocumentTheHostNoLongerEditsGoesBackToViewModeKeepingItsCount) {
  Start();
  const std::string file = Open("DOC-1");
  provider_->XFSVC_JustOpen(file, nullptr);
  provider_->XFSVC_JustOpen(file, nullptr);
  provider_->XFSVC_JustOpen(file, nullptr);
  // From here the sink answers that the host is not editing the document, which is what makes the
  // next close give up the modify mode while uses remain.
  hostSink_->answers.editing = false;
  EXPECT_TRUE(provider_->XFSVC_JustClose(file));
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Record(0).readOnly, 1);
  // Three opens less one close. The reopening in view mode must carry the count over, or the
  // remaining closes would no longer match their opens.
  EXPECT_EQ(Record(0).useCount, 2);
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "view");
  // Already in view mode: no further reopen.
  const size_t opens = Calls("ODMOpenDoc").size();
  EXPECT_TRUE(provider_->XFSVC_JustClose(file));
  EXPECT_EQ(Calls("ODMOpenDoc").size(), opens);
  EXPECT_EQ(Record(0).useCount, 1);
}

// Asking for the mode the document already has succeeds and leaves it alone. Asking for
// modification reopens it and updates the same record, so the list still holds one entry.
TEST_F(DocumentFlowTest, SetAccessReopensAViewModeDocumentForModification) {
  Start();
  const std::string file = Open("DOC-1", true);
  provider_->XFSVC_JustOpen(file, nullptr);
  EXPECT_TRUE(provider_->XFSVC_SetAccess(file, true)); // nothing to do
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "view");
  EXPECT_TRUE(provider_->XFSVC_SetAccess(file, false));
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Record(0).readOnly, 0);
  EXPECT_EQ(Record(0).useCount, 1); // kept, also as the only record
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "modify");
}

// Opening an id that is already listed adds a second record with the same file name and its own
// mode, rather than reusing the first. Neither record is counted. As a failure returns the id
// passed in, callers have to compare the result with it.
TEST_F(DocumentFlowTest, StartOpenDocOpensSilentlyWithoutCountingAndListsAnIdTwice) {
  Start();
  const std::string file = provider_->XFSVC_StartOpenDoc("DOC-1", false);
  EXPECT_EQ(file, Dms().FileOf("DOC-1"));
  EXPECT_EQ(provider_->XFSVC_StartOpenDoc("DOC-1", true), file);
  ASSERT_EQ(provider_->GetDocuments().Count(), 2u);
  EXPECT_EQ(Record(0).useCount, 0);
  EXPECT_EQ(Record(1).readOnly, 1);
  // Failures give the id back without a message.
  EXPECT_EQ(provider_->XFSVC_StartOpenDoc("NO-SUCH", false), "NO-SUCH");
  EXPECT_TRUE(Boxes().empty());
  // A record never counted is closed by the host's close.
  EXPECT_TRUE(provider_->XFSVC_JustClose(file));
  EXPECT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Calls("ODMCloseDoc").size(), 1u);
}

// The current name is a plain path not in the list, so saving first asks for a new document,
// NEW-1, and then saves that one under the format. The system answers with the final id, SAVED-1,
// which is opened with count 1 and whose file becomes the current name.
TEST_F(DocumentFlowTest, SavingANewDocumentMakesItInTheDmsAndOpensItCounted) {
  Start();
  provider_->XFSVC_Name("/home/user/new.cdw");
  EXPECT_EQ(provider_->XFSVC_SaveName(), 1);
  EXPECT_EQ(Calls("ODMNewDoc"), std::vector<std::string>{"ODMNewDoc 16 QAS"});
  EXPECT_EQ(Calls("ODMSaveAs"), std::vector<std::string>{"ODMSaveAs NEW-1 QAS"});
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Record(0).docId, "SAVED-1");
  EXPECT_EQ(Record(0).useCount, 1);
  EXPECT_EQ(Record(0).readOnly, 0);
  EXPECT_EQ(provider_->XFSVC_Name(), Dms().FileOf("SAVED-1"));
}

TEST_F(DocumentFlowTest, ANewDocumentNeedingTheUserIsAskedForOnce) {
  Start();
  provider_->XFSVC_Name("/home/user/new.cdw");
  // Fails the first, silent call (flag 16). The provider then repeats it with flag 0, which lets
  // the system show its dialog.
  Dms().Inject("ODMNewDoc", {ODM_E_USERINT});
  EXPECT_EQ(provider_->XFSVC_SaveName(), 1);
  EXPECT_EQ(Calls("ODMNewDoc"), (std::vector<std::string>{"ODMNewDoc 16 QAS", "ODMNewDoc 0 QAS"}));
  // Another code of the silent call is reported.
  provider_->XFSVC_Name("/home/user/other.cdw");
  Dms().Inject("ODMNewDoc", {ODM_E_FAIL});
  EXPECT_EQ(provider_->XFSVC_SaveName(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().text, Text(1006));
}

TEST_F(DocumentFlowTest, ASecondUserInterruptLeavingNoIdIsACancel) {
  Start();
  provider_->XFSVC_Name("/home/user/new.cdw");
  EXPECT_EQ(provider_->XFSVC_SaveName(), 1);
  // A second 7 without an id is the user's choice: 0, and nothing more is asked of the connection
  // manager or shown.
  Dms().ClearLog();
  provider_->XFSVC_Name("/home/user/other.cdw");
  Dms().Inject("ODMNewDoc", {ODM_E_USERINT, ODM_E_USERINT});
  EXPECT_EQ(provider_->XFSVC_SaveName(), 0);
  EXPECT_EQ(Dms().Log(), (std::vector<std::string>{"ODMNewDoc 16 QAS", "ODMNewDoc 0 QAS"}));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(provider_->GetDocuments().Count(), 1u); // the one saved before
  EXPECT_EQ(provider_->XFSVC_Name(), "/home/user/other.cdw");
  EXPECT_EQ(Record(0).useCount, 1);
}

// XFSVC_SaveName finds the current name in the list and saves that document directly, without
// ODMNewDoc. The new document starts with count 1 while the old one falls from 1 to 0 and is
// closed, so the host's single use moves from one to the other.
TEST_F(DocumentFlowTest, SaveAsOfAListedDocumentOpensTheNewOneAndReleasesTheOld) {
  Start();
  const std::string file = Open("DOC-1");
  provider_->XFSVC_JustOpen(file, nullptr);
  provider_->XFSVC_Name(file);
  EXPECT_EQ(provider_->XFSVC_SaveName(), 1);
  EXPECT_EQ(Calls("ODMSaveAs"), std::vector<std::string>{"ODMSaveAs DOC-1 QAS"});
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u); // the old one's count reached 0
  EXPECT_EQ(Record(0).docId, "SAVED-1");
  EXPECT_EQ(Record(0).useCount, 1);
  EXPECT_EQ(provider_->XFSVC_Name(), Dms().FileOf("SAVED-1"));
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "closed");
}

// The system gives back the same id, so there is no old document to release. The count goes from 1
// to 2, and both the record and the current name stay.
TEST_F(DocumentFlowTest, SaveAsInPlaceCountsTheDocumentOnceMore) {
  Start();
  const std::string file = Open("DOC-1");
  provider_->XFSVC_JustOpen(file, nullptr);
  Dms().SetSaveAsInPlace(true);
  provider_->XFSVC_Name(file);
  EXPECT_EQ(provider_->XFSVC_SaveName(), 1);
  ASSERT_EQ(provider_->GetDocuments().Count(), 1u);
  EXPECT_EQ(Record(0).docId, "DOC-1");
  EXPECT_EQ(Record(0).useCount, 2);
  EXPECT_EQ(provider_->XFSVC_Name(), file);
}

TEST_F(DocumentFlowTest, JustSaveTakesTheNewVersionsId) {
  Start();
  const std::string file = Open("DOC-1");
  Dms().SetNewIdOnSave("DOC-1", true);
  // The save may hand back a different id for the same file. The record has to take it, because
  // later calls to the system go by the record's id.
  EXPECT_TRUE(provider_->XFSVC_JustSave(file, nullptr));
  EXPECT_EQ(Record(0).docId, "DOC-1.1");
  // A failed save keeps the id, without a message.
  Dms().Inject("ODMSaveDoc", {ODM_E_FAIL});
  EXPECT_TRUE(provider_->XFSVC_JustSave(file, nullptr));
  EXPECT_EQ(Record(0).docId, "DOC-1.1");
  EXPECT_TRUE(Boxes().empty());
  // A read-only document is not saved.
  const std::string viewed = Open("DOC-2", true);
  // The two saves above are in the log and would hide whether this one reached the system.
  Dms().ClearLog();
  EXPECT_TRUE(provider_->XFSVC_JustSave(viewed, nullptr));
  EXPECT_TRUE(Calls("ODMSaveDoc").empty());
}

// Saving a relation turns a listed file into its document id and gives an empty string for an
// empty or unlisted name. Opening one adds a use when the file is already listed, and otherwise
// opens the id read-only as a new record.
TEST_F(DocumentFlowTest, RelationsNameAndReopenDocumentsById) {
  Start();
  const std::string file = Open("DOC-1");
  EXPECT_EQ(provider_->XFSVC_SaveRelation("/main", file), "DOC-1");
  EXPECT_EQ(provider_->XFSVC_SaveRelation("/main", ""), "");
  EXPECT_EQ(provider_->XFSVC_SaveRelation("/main", "/other"), "");
  EXPECT_TRUE(provider_->XFSVC_OpenRelation("/main", file, "DOC-1"));
  EXPECT_EQ(Record(0).useCount, 1);
  EXPECT_TRUE(provider_->XFSVC_OpenRelation("/main", "/related", "DOC-2"));
  ASSERT_EQ(provider_->GetDocuments().Count(), 2u);
  EXPECT_EQ(Record(1).docId, "DOC-2");
  EXPECT_EQ(Record(1).readOnly, 1);
  // An empty file name is accepted but opens nothing, so DOC-3 is not listed.
  EXPECT_TRUE(provider_->XFSVC_OpenRelation("/main", "", "DOC-3"));
  EXPECT_EQ(provider_->GetDocuments().Count(), 2u);
}

// One document has a use and the other has none; unregistering closes both, whatever the count.
TEST_F(DocumentFlowTest, UnregisterClosesEveryListedDocument) {
  Start();
  Open("DOC-1");
  Open("DOC-2");
  provider_->XFSVC_JustOpen(Record(0).fileName, nullptr);
  provider_->Unregister();
  EXPECT_EQ(provider_->GetDocuments().Count(), 0u);
  EXPECT_EQ(Dms().OpenMode("DOC-1"), "closed");
  EXPECT_EQ(Dms().OpenMode("DOC-2"), "closed");
}

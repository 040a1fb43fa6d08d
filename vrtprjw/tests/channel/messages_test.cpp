// The response table of the channel window, one row per case: the fixture it starts from, the
// message and its parameters, the calls into the editors in order, what is written back, and the
// result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vrtsys/dialogs/file_observer.h"
#include "platform/vrtsys/files/file_names.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "vrtattr/dialogs/type_catalogue.h"
#include "vrtprjw/tests/channel/channel_fixture.h"

namespace {

using channel_test::ChannelFixture;
using channel_test::Lines;
using channel_test::P;
using F = ChannelFixture;
using Params = std::pair<WPARAM, LPARAM>;

// Counterpart of P for the first message parameter. T is deduced with its const, so string
// literals and constant objects can be passed as well as writable ones.
template <class T>
WPARAM W(T* object) {
  return reinterpret_cast<WPARAM>(object);
}

// A row is built before its fixture exists. It therefore holds functions that receive the fixture
// later, and no pointers into it.
struct Row {
  const char* name;
  uint32_t msg;
  // Runs in the test body before the log is cleared: it fills the objects, sets the recorder's
  // answers and returns both message parameters. Data those parameters point to must outlive the
  // function, so it lives in the fixture or in a static.
  std::function<Params(F&)> prepare;
  // The complete log in order. In this text &5 is a pointer to a value that was 5 at the time of
  // the call, and ptr is an object without a name in the recorder.
  Lines calls;
  // Looks at what the handler wrote back; left empty where the calls and the result say
  // everything.
  std::function<void(F&)> check = {};
  LRESULT result = 1;
};

// Lets gtest print a failing row by its name; without it gtest would fall back to dumping the
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Row& row) { return os << row.name; }

// Documents whose type is read from their catalog (message 0x68A).
std::string DocumentFile(SysDocumentType type) {
  // The type number gives each kind of document a file of its own, and the process id separates
  // test programs that run at the same time.
  const std::string path = std::string(::testing::TempDir()) + "vrtprjw_" + std::to_string(::getpid()) + "_" +
                           std::to_string(type) + ".doc";
  // The entry named after the type is what marks the file as a drawing, a parts list or a part.
  // The catalog object ends with this function, before a row reads the file.
  Catalog made(path.c_str(), catalogNewReadWrite, EntryName(type));
  return path;
}

// Builds the whole table in one pass. Rows that differ in one value are made in loops whose
// lambdas capture the loop variable by value, because they run long after the loop has ended.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  auto add = [&rows](Row row) { rows.push_back(std::move(row)); };

  // 0x606 and the file notice.
  add({"FileNoticeOfAChange",
       0x606,
       [](F& f) {
         // The notice is static because the message reads it after this function has returned.
         // Each lambda has its own, so a kind set in one row does not leak into another.
         static SyFileNotice notice;
         std::strcpy(notice.path, "/home/пользователь/спец.spw");
         return Params{W(&f.cm), P(&notice)};
       },
       {"SpcBlindArr::FilesChanged(\"/home/пользователь/спец.spw\")"}});
  add({"FileNoticeOfAPathFillingTheRecord",
       0x606,
       [](F&) {
         static SyFileNotice notice;
         std::memset(notice.path, 'a', sizeof notice.path); // no terminator: the record bounds it
         return Params{0, P(&notice)};
       },
       {"SpcBlindArr::FilesChanged(\"" + std::string(SyFileNotice::pathSize, 'a') + "\")"}});
  // With kind 1 the notice is no change of a file, so its path is ignored and the description in
  // the first parameter is registered instead.
  add({"FileNoticeRegistersTheDescription",
       0x606,
       [](F& f) {
         static SyFileNotice notice;
         notice.kind = 1;
         return Params{W(&f.cm), P(&notice)};
       },
       {"SpcBlindArr::RegisterObservedFiles(cm)"}});
  // Without a description the window registers itself, which is the same call it makes when it is
  // created.
  add({"FileNoticeRegistersTheWindow",
       0x606,
       [](F&) {
         static SyFileNotice notice;
         notice.kind = 0;
         return Params{0, P(&notice)};
       },
       {"SpcBlindArr::RegisterObservedFiles(channel)"}});
  // A drawing's description is present but of the wrong class. That is not treated like a missing
  // one: the window does not register itself in its place.
  add({"FileNoticeWithAnotherClassCallsNothing",
       0x606,
       [](F& f) {
         static SyFileNotice notice;
         notice.kind = 0;
         return Params{W(&f.gr), P(&notice)};
       },
       {}});

  // 0x685: deleting a parts list document.
  add({"DeleteDocumentOfADocumentDescription",
       0x685,
       [](F& f) {
         // The message carries the description, whereas the call receives the document behind it,
         // logged as spcdoc.
         return Params{0, P(&f.doc)};
       },
       {"SpcBlindArr::DeleteSpcDocument(spcdoc)"}});
  // A model's description has no parts list document of its own to delete, so the class decides
  // and nothing is called.
  add({"DeleteDocumentOfAnotherContainer", 0x685, [](F& f) { return Params{0, P(&f.cm)}; }, {}});

  // 0x687: the dialogs adding files and parameters.
  static void* madeWindow = reinterpret_cast<void*>(0x1234);
  // Shared by the three rows below, each of which fills it again. Its window field works both
  // ways: it brings the window for the dialog and takes back the one that was made.
  static SpcDialogRecord record;
  // Kinds 1 and 2 choose the dialog. Kind 3 makes none, and the window field must then end as
  // null, so that the sender does not take the window it passed in for a new dialog.
  for (int kind : {1, 2, 3}) {
    Lines calls;
    if (kind == 1) calls = {"SpcCreateDlgAddFiles(null, win, container)"};
    if (kind == 2) calls = {"SpcCreateDlgAddParam(null, win, container)"};
    add({kind == 1   ? "AddFilesDialog"
         : kind == 2 ? "AddParametersDialog"
                     : "AddDialogOfAnotherKind",
         0x687,
         [kind](F& f) {
           record.container = &f.doc;
           record.window = &f.editWindow;
           f.recorder.Name(&f.doc, "container");
           // The answer is the address of madeWindow, while the check expects the pointer stored
           // there, so one dereference lies between the dialog's result and the field. The pointer
           // value itself is only compared.
           f.recorder.Answer(kind == 1 ? "SpcCreateDlgAddFiles" : "SpcCreateDlgAddParam",
                             EdValue(&madeWindow));
           return Params{W(&record), static_cast<LPARAM>(kind)};
         },
         calls, [kind](F&) { EXPECT_EQ(record.window, kind == 3 ? nullptr : madeWindow); }});
  }

  // 0x688: synchronisation.
  add({"SynchronizeADocumentDescription",
       0x688,
       [](F& f) {
         // The document's description goes through its description editor: the partner text is
         // handed over first, and only then are the rows filled again and the edit window redrawn.
         f.doc.code = 1;
         return Params{W("partner text"), P(&f.doc)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)",
        "ded->InfoSynchronizationSPtoGR(\"partner text\", partner, true)", "doc->FillCommonArray(0, 0, true)",
        "doc->InvalidateEditWindow(false)"}});
  // A null editor ends the work at once. The rows are not filled again, since nothing can have
  // changed.
  add({"SynchronizeADrawingDescriptionWithoutEditor",
       0x688,
       [](F& f) {
         f.recorder.Answer("SpcBlindArr::GetSpcDescriptionEditor", EdValue(nullptr));
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(gr)"}});
  // The default answer is the editor of a document that is already open. It belongs to someone
  // else, so it is neither saved nor deleted: the change is marked with flag 0x01 and
  // SetAutoModified, and the window is redrawn.
  add({"SynchronizeAModelDescriptionIntoAnOpenDocument",
       0x688,
       [](F& f) {
         f.cm.documentName = "a.spw";
         return Params{0, P(&f.cm)};
       },
       {"SpcBlindArr::InfoSynchronization3dModel(null, cm)", "GetSpcDocumentEditor(\"a.spw\", &0, true)",
        "sed->InfoSynchronizationGrtoSP(cm, false)", "doc->FillCommonArray(0, 0, true)",
        "spcdoc->SetAutoModified(true)", "doc->InvalidateEditWindow(false)"},
       [](F& f) { EXPECT_EQ(f.spcDocument.flags, 0x01u); }});
  // Here the editor was opened for this message, so the handler has to save the document and
  // delete the editor. Flag 0x10 is gone afterwards. The non-null first parameter also turns both
  // booleans round: false when opening and true when synchronising, against true and false in the
  // row above.
  add({"SynchronizeAModelDescriptionIntoADocumentOpenedForIt",
       0x688,
       [](F& f) {
         f.cm.documentName = "a.spw";
         f.spcDocument.flags = 0x10;
         f.OpenAnswers({"a.spw"});
         return Params{W("full"), P(&f.cm)};
       },
       {"SpcBlindArr::InfoSynchronization3dModel(null, cm)", "GetSpcDocumentEditor(\"a.spw\", &0, false)",
        "newed->InfoSynchronizationGrtoSP(cm, true)", "spcdoc->Save(null, false)", "delete newed"},
       [](F& f) { EXPECT_EQ(f.spcDocument.flags, 0u); }});
  // With no document name the model itself is still synchronised, but no parts list is looked up.
  add({"SynchronizeAModelDescriptionWithoutDocument",
       0x688,
       [](F& f) {
         return Params{0, P(&f.cm)};
       },
       {"SpcBlindArr::InfoSynchronization3dModel(null, cm)"}});

  // 0x689: strict lookup of a linked document.
  static char strictName[32];
  // The answer sets the flag behind its second argument to say that the editor was opened for the
  // caller. This is why the log ends with delete newed; with the flag left at false the editor
  // would count as borrowed. Nothing is saved, because only the target changes.
  add({"StrictLookupGivesTheTargetThePartsList",
       0x689,
       [](F& f) {
         std::strcpy(strictName, "b.spw");
         f.recorder.Answer("SpcLinkObject::GetTarget", EdValue(&f.target));
         f.recorder.Answer("GetStrictSpcDocumentEditor", [&f](const EdCall& call) {
           *call.Arg<bool>(1) = true;
           auto* editor = new SpcDocumentEditor(&f.spcDocument);
           f.recorder.Name(editor, "newed");
           return EdValue(editor);
         });
         return Params{W(&f.link), P(strictName)};
       },
       {"link->GetTarget(0)", "GetStrictSpcDocumentEditor(\"b.spw\", &0, false, \"link\", 2.5)",
        "target->SetPartsList(doc)", "delete newed"},
       [](F&) { EXPECT_STREQ(strictName, "b.spw"); }});
  // No editor is found in either row, so the handler asks whether the document is new. A new one
  // has no file yet and keeps its name, while for a missing one the sender's buffer is emptied:
  // c.spw becomes an empty string. The buffer must therefore be writable.
  for (bool isNew : {false, true})
    add({isNew ? "StrictLookupKeepsTheNameOfANewDocument" : "StrictLookupForgetsTheNameOfAMissingDocument",
         0x689,
         [isNew](F& f) {
           std::strcpy(strictName, "c.spw");
           f.recorder.Answer("SpcLinkObject::GetTarget", EdValue(&f.target));
           f.recorder.Answer("IsDocumentNew", EdValue(isNew));
           return Params{W(&f.link), P(strictName)};
         },
         {"link->GetTarget(0)", "GetStrictSpcDocumentEditor(\"c.spw\", &0, false, \"link\", 2.5)",
          "IsDocumentNew(\"c.spw\")"},
         [isNew](F&) { EXPECT_STREQ(strictName, isNew ? "c.spw" : ""); }});
  // A link without a target stops before the lookup, so the name is left alone even though no
  // document was found for it.
  add({"StrictLookupWithoutTarget",
       0x689,
       [](F& f) {
         std::strcpy(strictName, "d.spw");
         return Params{W(&f.link), P(strictName)};
       },
       {"link->GetTarget(0)"},
       [](F&) { EXPECT_STREQ(strictName, "d.spw"); }});

  // 0x68A: stamp refresh by the document's type.
  static std::string stampName;
  // The files are made once, while the table is built, and the rows capture their paths by value.
  // The message passes the address of a std::string, unlike 0x689, which passes a character
  // buffer.
  const std::string drawing = DocumentFile(docTypeDrawing);
  const std::string partsList = DocumentFile(docTypePartsList);
  const std::string part = DocumentFile(docTypePart);
  // A drawing is reached through its own editor: the stamp of its sheet gives the target that
  // receives the link. The description is shown, so its rows are refreshed too, and the drawing
  // ends with flag 0x02.
  add({"StampRefreshOfADrawing",
       0x68A,
       [drawing](F& f) {
         stampName = drawing;
         f.gr.visual = true;
         f.recorder.Answer("SpcBlindArr::GetGrDocumentEditor", EdValue(&f.ged));
         f.recorder.Answer("GrSheet::GetStamp", EdValue(&f.target));
         return Params{W(&f.link), P(&stampName)};
       },
       {"IsDocumentNew(\"" + drawing + "\")",
        "SpcBlindArr::GetGrDocumentEditor(true, \"" + drawing + "\", null, &0, 1)", "sheet->GetStamp()",
        "target->SetLinkObject(link)", "gr->FillCommonArray(0, 0, true)", "gr->InvalidateEditWindow(false)"},
       [](F& f) { EXPECT_EQ(f.drawing.flags, 0x02u); }});
  // A parts list takes the link on its description instead of on a stamp. The editor is opened for
  // the message, so the document is saved before the editor is deleted.
  add({"StampRefreshOfAPartsList",
       0x68A,
       [partsList](F& f) {
         stampName = partsList;
         f.OpenAnswers({partsList});
         return Params{W(&f.link), P(&stampName)};
       },
       {"IsDocumentNew(\"" + partsList + "\")", "GetSpcDocumentEditor(\"" + partsList + "\", &0, true)",
        "doc->SetLinkObject(link)", "spcdoc->Save(null, false)", "delete newed"}});
  // For a part the type is read but has no branch, so the log ends after the question whether the
  // document is new.
  add({"StampRefreshOfAnotherType",
       0x68A,
       [part](F& f) {
         stampName = part;
         return Params{W(&f.link), P(&stampName)};
       },
       {"IsDocumentNew(\"" + part + "\")"}});
  // The file is the same valid drawing as above; only the answer of IsDocumentNew differs, and
  // that alone stops the refresh.
  add({"StampRefreshOfANewDocument",
       0x68A,
       [drawing](F& f) {
         stampName = drawing;
         f.recorder.Answer("IsDocumentNew", EdValue(true));
         return Params{W(&f.link), P(&stampName)};
       },
       {"IsDocumentNew(\"" + drawing + "\")"}});

  // 0x68B: style change and sheet move.
  add({"SheetMovesToThePartsListOfTheChangedStyle",
       0x68B,
       [](F& f) {
         // Both names matter: OpenAnswers opens an editor just for new.spw, so old.spw gets the
         // fixture's open one. The sheet is added to the new list before it is deleted from the
         // old one, so a failed addition need not cost the sheet. Afterwards the old list, being
         // open, is redrawn and marked, while the new one is saved and closed.
         f.cm.documentName = "old.spw";
         f.buffer.name = "new.spw";
         f.buffer.styleName = "Форма 1";
         f.buffer.value = 2;
         f.recorder.Answer("CmSpcDescription::IsChangedStyle", EdValue(true));
         f.recorder.Answer("SpcDocument::AddSheetToSPC", EdValue(true));
         f.OpenAnswers({"new.spw"});
         return Params{0, P(&f.cm)};
       },
       {"GetSpcDocumentEditor(\"old.spw\", &0, false)", "cm->GetBufferStyle(false)", "cm->IsChangedStyle(1)",
        "GetSpcDocumentEditor(\"new.spw\", &0, false)", "name->GetText()", "cm->IsChangedStyle(2)",
        "spcdoc->ChangeStyle(\"Лист 1\", \"Форма 1\", 2, cm)", "cm->SetChangedStyle(false)",
        "spcdoc->AddSheetToSPC(cm, false)", "sed->DeleteSheetFromSPC(\"Лист 1\", true)",
        "doc->FillCommonArray(0, 0, true)", "spcdoc->SetAutoModified(true)",
        "doc->InvalidateEditWindow(false)", "spcdoc->Save(null, false)", "delete newed"}});
  // There is no old document, so nothing is deleted. The lookup of new.spw gives null, and a new
  // document is registered for the description.
  add({"SheetMovesIntoANewPartsList",
       0x68B,
       [](F& f) {
         f.buffer.name = "new.spw";
         // Answers true for argument 1 and false for 2, so the sheet moves to another list but
         // ChangeStyle is not called.
         f.recorder.Answer("CmSpcDescription::IsChangedStyle",
                           [](const EdCall& call) { return EdValue(call.args[0].i == 1); });
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         f.recorder.Answer("GetSpcDocumentEditor", EdValue(nullptr));
         // The names are given while the call runs. The registration itself is therefore logged
         // with ptr, and the later lines say newdoc and newed.
         f.recorder.Answer("SpcBlindArr::RegisterNewSpcDocument", [&f](const EdCall& call) {
           auto* editor = new SpcDocumentEditor(call.Arg<SpcDocument>(0), true);
           f.recorder.Name(call.args[0].p, "newdoc");
           f.recorder.Name(editor, "newed");
           EXPECT_EQ(call.Arg<SpcDocument>(0)->description, &f.cm);
           return EdValue(editor);
         });
         return Params{0, P(&f.cm)};
       },
       {"cm->GetBufferStyle(false)", "cm->IsChangedStyle(1)", "GetSpcDocumentEditor(\"new.spw\", &0, false)",
        "name->GetText()", "cm->IsChangedStyle(2)", "cm->SetChangedStyle(false)", "cm->GetSpcStyle()",
        "SpcBlindArr::RegisterNewSpcDocument(ptr)", "newdoc->Save(null, false)", "delete newed"}});
  // Both questions are answered with no, so the sheet stays and no second document is opened. The
  // changed mark is cleared all the same.
  add({"StyleUnchangedKeepsTheSheet",
       0x68B,
       [](F& f) {
         f.cm.documentName = "old.spw";
         return Params{0, P(&f.cm)};
       },
       {"GetSpcDocumentEditor(\"old.spw\", &0, false)", "cm->GetBufferStyle(false)", "cm->IsChangedStyle(1)",
        "name->GetText()", "cm->IsChangedStyle(2)", "cm->SetChangedStyle(false)"}});

  // 0x68C: the parts list style dialog, its three branches and a cancel.
  add({"StyleDialogOfAModelDescriptionWithAnEditWindow",
       0x68C,
       [](F& f) {
         // The option is set before the dialog and cleared by it, which is the change that leads
         // to ClearPosAndZone. Columns go from 1 to 2 in the same dialog, so this row takes the
         // longest path through the handler.
         f.tuning.options = 0x04;
         f.tuning.columns = 1;
         f.cm.visual = true;
         f.cm.grDocument = &f.drawing;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         // Traces the row through the sort: FindNumb turns row 5 into the number 6.5 before
         // sorting, and FillCommonArray gets 6.5 afterwards to find the same object again. The
         // sender's row then changes from 5 to 9.
         f.recorder.Answer("SpcVisualDescription::FindNumb", EdValue(6.5));
         // The function plays the user: it edits the values given to the dialog, and the 1 is the
         // result of Execute that accepts them.
         f.StyleDialog(1, [](SpcStyle&, SpcTuningStyle& t, int32_t& sortMode) {
           t.changed = true;
           t.columns = 2;
           t.options = 0;
           sortMode = 3;
         });
         return Params{W(&f.row), P(&f.cm)};
       },
       {"cm->GetSpcStyle()",
        "CreateSpcStyleDlg(null, ptr, ptr, &0, true)",
        "dlg->Execute()",
        "win->SetChanged()",
        "win->SetTuning(ptr)",
        "cm->StopSubProcess()",
        "cm->FindNumb(5, 0)",
        "cm->SetUnSornedNumb(true, null)",
        "cm->Sort(null, true)",
        "sort->ClearPosAndZone()",
        "SpcBlindArr::GetGrDocumentVisualEditor(drawing)",
        "SpcBlindArr::WillActivate(ged)",
        "cm->ClearPosLeaders()",
        "cm->SetPositionOnLeader()",
        "cm->SortPosLeadersText()",
        "vis->Refresh(0)",
        "SpcBlindArr::WillDeactivate(ged)",
        "cm->CheckPutColumns()",
        "cm->GetParentBlockNumb(5)",
        "cm->FillCommonArray(6.5, 4, true)",
        "cm->Update(true)",
        "delete dlg"},
       [](F& f) {
         EXPECT_EQ(f.tuning.columns, 2);
         // The changed mark is only a signal from the dialog to the handler, so it must be off
         // again once the tuning has been applied.
         EXPECT_FALSE(f.tuning.changed);
         EXPECT_TRUE(f.cm.columns);
         EXPECT_EQ(f.cm.exchange, 3);
         EXPECT_EQ(f.row, 9);
       }});
  // Without an edit window the tuning goes straight into the parts list named in the buffer style.
  // The dialog's sort mode 1 becomes the first argument of ChangeDrawTable and the new column
  // count makes the second one true.
  add({"StyleDialogOfAModelDescriptionWithoutEditWindowSavesTheDocumentItOpened",
       0x68C,
       [](F& f) {
         f.cm.editWindow = nullptr;
         f.spcDocument.state = 7;
         f.spcDocument.flags = 0x10;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         f.StyleDialog(1, [](SpcStyle&, SpcTuningStyle& t, int32_t& sortMode) {
           t.changed = true;
           t.columns = 2;
           sortMode = 1;
         });
         f.OpenAnswers({"parts.spw"});
         return Params{W(&f.row), P(&f.cm)};
       },
       {"cm->GetSpcStyle()", "CreateSpcStyleDlg(null, ptr, ptr, &0, false)", "dlg->Execute()",
        "cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, true)",
        "spcdoc->SetAutoModified(true)", "newed->ChangeDrawTable(1, true, &5, cm, false)",
        "spcdoc->Save(null, false)", "delete newed", "delete dlg"},
       [](F& f) {
         // The opened document takes over the tuning, its state falls from 7 to 0, and its flags
         // change from 0x10 to 0x01. The editor is deleted before the dialog, after the save.
         EXPECT_EQ(f.spcDocument.tuning.columns, 2);
         EXPECT_EQ(f.spcDocument.state, 0);
         EXPECT_EQ(f.spcDocument.flags, 0x01u);
         EXPECT_EQ(f.cm.exchange, 3);
       }});
  // A document's own description needs no lookup by name: its document is at hand and its editor
  // is borrowed, so the log has neither a save nor a deletion of an editor.
  add({"StyleDialogOfADocumentDescription",
       0x68C,
       [](F& f) {
         f.tuning.options = 0x04;
         f.spcDocument.state = 7;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         f.StyleDialog(1, [](SpcStyle&, SpcTuningStyle& t, int32_t&) {
           t.changed = true;
           t.options = 0; // positions and zones are kept only when the dialog clears the option
         });
         return Params{W(&f.row), P(&f.doc)};
       },
       {"doc->GetSpcStyle()", "CreateSpcStyleDlg(null, ptr, ptr, &0, false)", "dlg->Execute()",
        "doc->Update(true)", "SpcBlindArr::GetSpcDocumentEditor(spcdoc)",
        "sed->ChangeDrawTable(0, false, &5, null, true)", "delete dlg"},
       [](F& f) {
         EXPECT_EQ(f.spcDocument.state, 0);
         EXPECT_EQ(f.doc.exchange, 3);
         EXPECT_FALSE(f.tuning.changed);
       }});
  // The dialog has already put 5 into its tuning when it is cancelled, yet the description still
  // has 0. The dialog must therefore work on a copy. The exchange value is reset from 2 to 0, and
  // the dialog is deleted on this path as well.
  add({"StyleDialogCancelled",
       0x68C,
       [](F& f) {
         f.doc.exchange = 2;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         f.StyleDialog(2, [](SpcStyle&, SpcTuningStyle& t, int32_t&) {
           t.changed = true;
           t.columns = 5;
         });
         return Params{W(&f.row), P(&f.doc)};
       },
       {"doc->GetSpcStyle()", "CreateSpcStyleDlg(null, ptr, ptr, &0, false)", "dlg->Execute()", "delete dlg"},
       [](F& f) {
         EXPECT_EQ(f.tuning.columns, 0);
         EXPECT_EQ(f.doc.exchange, 0);
       }});
  // The style is needed to build the dialog, so a null style ends the message before there is
  // anything to execute or delete.
  add({"StyleDialogWithoutStyle",
       0x68C,
       [](F& f) {
         return Params{W(&f.row), P(&f.doc)};
       },
       {"doc->GetSpcStyle()"}});

  // 0x68D, 0x690, 0x691, 0x696: new object, comment, section and copy.
  add({"NewObjectInADrawing",
       0x68D,
       [](F& f) {
         // CreateSPCObj answers the number of the new object, 7, and FillCommonArray receives it
         // to place the current row: the sender's row goes from 5 to 9. The exchange value 2 is
         // what the sender reads as the outcome.
         f.recorder.Answer("CreateSPCObj", EdValue(7.0));
         return Params{W(&f.row), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "CreateSPCObj(null, gr, ged, 5)",
        "gr->GetParentBlockNumb(5)", "gr->FillCommonArray(7, 4, true)", "gr->GetSpcStyle()",
        "vis->Refresh(-1)"},
       [](F& f) {
         EXPECT_EQ(f.row, 9);
         EXPECT_EQ(f.gr.exchange, 2);
       }});
  // A model has no drawing editor, so null is passed and no view is refreshed. With a style of
  // kind 9 the outcome is 3 instead of the 2 of the drawing above, which has no style set.
  add({"NewObjectInAModelWithAStyleOfKindOne",
       0x68D,
       [](F& f) {
         f.style.kind = 9;
         f.recorder.Answer("CreateSPCObj", EdValue(7.0));
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         return Params{W(&f.row), P(&f.cm)};
       },
       {"CreateSPCObj(null, cm, null, 5)", "cm->GetParentBlockNumb(5)", "cm->FillCommonArray(7, 4, true)",
        "cm->GetSpcStyle()"},
       [](F& f) { EXPECT_EQ(f.cm.exchange, 3); }});
  // Unanswered, the call makes no object. The old exchange value 3 must not survive, since the
  // sender would take it for an outcome, and the row stays at 5.
  add({"NewObjectNotMade",
       0x68D,
       [](F& f) {
         f.gr.exchange = 3;
         return Params{W(&f.row), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "CreateSPCObj(null, gr, ged, 5)"},
       [](F& f) {
         EXPECT_EQ(f.gr.exchange, 0);
         EXPECT_EQ(f.row, 5);
       }});
  add({"NewCommentThatAddsABlock",
       0x690,
       [](F& f) {
         // The block count grows during the call, so the handler can notice it only by comparing
         // the count before and after. The extra block raises the outcome to 3 without any style
         // being set.
         f.recorder.Answer("CreateSPCCommentObj", [&f](const EdCall&) {
           ++f.doc.blockCount;
           return EdValue(3.0);
         });
         return Params{W(&f.row), P(&f.doc)};
       },
       {"CreateSPCCommentObj(null, doc, null, 5)", "doc->GetParentBlockNumb(5)",
        "doc->FillCommonArray(3, 4, true)", "doc->GetSpcStyle()"},
       [](F& f) { EXPECT_EQ(f.doc.exchange, 3); }});
  // A section gives 3 regardless of style or block count, and neither is asked for. Note that
  // CreateSPCSection takes the row before the editor, unlike CreateSPCObj.
  add({"NewSectionInADrawing",
       0x691,
       [](F& f) {
         f.recorder.Answer("CreateSPCSection", EdValue(7.0));
         return Params{W(&f.row), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "CreateSPCSection(null, gr, 5, ged)",
        "gr->GetParentBlockNumb(5)", "gr->FillCommonArray(7, 4, true)", "vis->Refresh(-1)"},
       [](F& f) {
         EXPECT_EQ(f.gr.exchange, 3);
         EXPECT_EQ(f.row, 9);
       }});
  // The same outcome as in a drawing, but with a null editor and without the refresh at the end.
  add({"NewSectionInAModel",
       0x691,
       [](F& f) {
         f.recorder.Answer("CreateSPCSection", EdValue(7.0));
         return Params{W(&f.row), P(&f.cm)};
       },
       {"CreateSPCSection(null, cm, 5, null)", "cm->GetParentBlockNumb(5)",
        "cm->FillCommonArray(7, 4, true)"},
       [](F& f) { EXPECT_EQ(f.cm.exchange, 3); }});
  for (int blocks : {1, 2})
    add({blocks == 1 ? "CopyInOneBlock" : "CopyInSeveralBlocks",
         0x696,
         [blocks](F& f) {
           // The number of blocks decides the outcome: 1 block gives exchange 2 and 2 blocks give
           // 3. The copy itself is reported separately through the copied flag.
           f.recorder.Answer("CopySpcObj", EdValue(7.0));
           f.recorder.Answer("SpcDescription::GetCountBlock", EdValue(blocks));
           return Params{W(&f.row), P(&f.gr)};
         },
         {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "CopySpcObj(gr, ged)",
          "gr->GetParentBlockNumb(5)", "gr->FillCommonArray(7, 4, true)", "gr->GetCountBlock()"},
         [blocks](F& f) {
           EXPECT_TRUE(f.gr.copied);
           EXPECT_EQ(f.gr.exchange, 1 + blocks);
           EXPECT_EQ(f.row, 9);
         }});
  // With no copy made the handler does not go on to the blocks or the rows, and the copied flag
  // stays false.
  add({"CopyNotMade",
       0x696,
       [](F& f) {
         return Params{W(&f.row), P(&f.cm)};
       },
       {"CopySpcObj(cm, null)"},
       [](F& f) { EXPECT_FALSE(f.cm.copied); }});

  // 0x68E: nothing.
  add({"Nothing", 0x68E, [](F& f) { return Params{W(&f.row), P(&f.gr)}; }, {}});

  // 0x68F: deleting an object.
  add({"DeleteObjectInADrawing",
       0x68F,
       [](F& f) {
         // The second parameter is the address of a pointer to the description, not the
         // description itself. A class that reads it directly would see the wrong object.
         f.slot = &f.gr;
         return Params{W(&f.graphObject), P(&f.slot)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "SpcBlindArr::WillActivate(ged)",
        "ged->DeleteSpcObject(gobj, null, 1, true)", "SpcBlindArr::WillDeactivate(ged)", "vis->Refresh(-1)"},
       [](F& f) {
         EXPECT_EQ(f.drawing.flags, 0x03u);
         EXPECT_EQ(f.ged.flags, 0x02u);
       }});
  // A missing object skips activation and deletion but not the refresh. The drawing's flags stay
  // 0, so a mere refresh does not mark it as changed.
  add({"DeleteNoObjectInADrawingRefreshes",
       0x68F,
       [](F& f) {
         f.slot = &f.gr;
         return Params{0, P(&f.slot)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "vis->Refresh(-1)"},
       [](F& f) { EXPECT_EQ(f.drawing.flags, 0u); }});
  // Deleting in a model is left to the main window, so the recorder sees nothing and the request
  // is found on the host. Its answer 42 is passed through as the result in place of the usual 1.
  add({"DeleteObjectOfAModelAsksTheMainWindow",
       0x68F,
       [](F& f) {
         f.slot = &f.cm;
         f.host.answer = 42;
         return Params{W(&f.graphObject), P(&f.slot)};
       },
       {},
       [](F& f) {
         ASSERT_EQ(f.host.requests.size(), 1u);
         const auto& request = f.host.requests[0];
         EXPECT_EQ(request.kind, 5u);
         // The record is compared byte by byte because the receiver reads it by its layout: object
         // pointer at 0, description pointer at 8, an int at 28, 32 bytes in all. The offsets
         // assume pointers of eight bytes and the lowest byte of an int first.
         std::vector<uint8_t> expected(32, 0);
         const void* object = &f.graphObject;
         const void* description = &f.cm;
         std::memcpy(expected.data(), &object, sizeof object);
         std::memcpy(expected.data() + 8, &description, sizeof description);
         expected[28] = 1; // the int 1 at the end; the eight bytes left open are zero
         EXPECT_EQ(request.record, expected);
       },
       42});

  // 0x692: selection by byte code.
  struct Selection {
    const char* name;
    char kind; // d: a document's description, c: a model's
    uint8_t code;
    // Read by code 1 only in these rows: true selects the object, false unselects.
    bool selectFlag;
    // The answer of CheckSelectGroup, which code 5 asks for first.
    bool checkGroup;
    // Tells whether the description has a current object, the second thing code 5 depends on.
    bool withCurrent;
    Lines calls;
  };
  // Codes act through the description editor for both documents and models. Code 4 unselects
  // before it selects, so that one object remains. Code 5 has three ends: no group gives
  // UnSelectObj(false), a group with a current object selects that object, and a group without one
  // gives UnSelectObj(true). Code 6 has no branch and only fetches the editor.
  const Selection selections[] = {
      {"SelectionCode0InADocument", 'd', 0, false, false, false, {"ded->IsSelectGroup()"}},
      {"SelectionCode1SelectedInAModel", 'c', 1, true, false, false, {"ded->SelectObj(obj, false)"}},
      {"SelectionCode1UnselectedInADocument", 'd', 1, false, false, false, {"ded->UnSelectObj(true)"}},
      {"SelectionCode2InAModel", 'c', 2, false, false, false, {"ded->UnSelectAllSheets()"}},
      {"SelectionCode3InADocument", 'd', 3, false, false, false, {"ded->UnSelectObj(true)"}},
      {"SelectionCode4InAModel",
       'c',
       4,
       false,
       false,
       false,
       {"ded->UnSelectObj(true)", "ded->SelectObj(obj, true)"}},
      {"SelectionCode5WithoutGroup",
       'd',
       5,
       false,
       false,
       true,
       {"ded->CheckSelectGroup()", "ded->UnSelectObj(false)"}},
      {"SelectionCode5WithCurrentObject",
       'd',
       5,
       false,
       true,
       true,
       {"ded->CheckSelectGroup()", "ded->SelectObj(current, true)"}},
      {"SelectionCode5WithoutCurrentObject",
       'c',
       5,
       false,
       true,
       false,
       {"ded->CheckSelectGroup()", "ded->UnSelectObj(true)"}},
      {"SelectionCode6InADocument", 'd', 6, false, false, false, {}},
  };
  for (const Selection& c : selections)
    add({c.name, 0x692,
         [c](F& f) {
           // Both kinds are handled through their common base, so one lambda can fill either
           // description.
           SpcVisualDescription* d = c.kind == 'd' ? static_cast<SpcVisualDescription*>(&f.doc) : &f.cm;
           d->code = c.code;
           d->selectFlag = c.selectFlag;
           d->currentKind = 2;
           if (c.withCurrent) d->currentObject = &f.current;
           f.recorder.Answer("DocSpcDescriptionEditor::CheckSelectGroup", EdValue(c.checkGroup));
           f.recorder.Answer("DocSpcDescriptionEditor::IsSelectGroup", EdValue(true));
           static uint8_t byte;
           byte = 7;
           // The first parameter changes its meaning with the code: for 0 it is the address of a
           // byte, for the other codes the object.
           return Params{c.code == 0 ? W(&byte) : W(&f.object), P(d)};
         },
         [c] {
           // The expected log is put together at once by calling the lambda on the spot: the
           // lookup of the editor is common to all rows, and the calls of the code follow it.
           Lines calls{std::string("SpcBlindArr::GetSpcDescriptionEditor(") + (c.kind == 'd' ? "doc" : "cm") +
                       ")"};
           calls.insert(calls.end(), c.calls.begin(), c.calls.end());
           return calls;
         }()});
  // A drawing selects through a group. The object found under identifier 3 is rebuilt first and
  // the identifier is cleared, so it is not rebuilt again next time. The new group is then filled,
  // tested, selected and added, and the object itself is rebuilt because its rebuild flag is set.
  // The refresh at the start depends on a window being visible.
  add({"SelectionCode1InADrawingSelectsTheGroupOfTheObject",
       0x692,
       [](F& f) {
         f.gr.code = 1;
         f.gr.selectFlag = true;
         f.gr.identifier = 3;
         f.gr.exchange = 2;
         f.object.rebuild = true;
         f.groups.groups = {&f.firstGroup};
         f.recorder.Answer("GrDocumentVisualEditor::IsAnyWindowVisible", EdValue(true));
         f.recorder.Answer("SpcDescription::FindObj", EdValue(&f.found));
         f.recorder.Answer("SelectObjectGroup::IsGroup", EdValue(true));
         // The group is checked inside the call because type and mask have to be set before Fill
         // uses them, and because the handler's group has no name under which it could be found
         // later.
         f.recorder.Answer("SelectObjectGroup::Fill", [](const EdCall& call) {
           const auto* group = static_cast<const SelectObjectGroup*>(call.self);
           EXPECT_EQ(group->docType, 1);
           EXPECT_EQ(group->mask, 0xFFFFu);
           return EdValue();
         });
         return Params{W(&f.object), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "vis->IsAnyWindowVisible()", "vis->Refresh(0)",
        "SpcBlindArr::WillActivate(ged)", "ged->UnselectAllObjects()", "gr->FindObj(3, true)",
        "vis->SpcRebuildInsFrg(found, &0)", "ptr->Fill(obj)", "ptr->IsEmpty()", "ptr->IsGroup()",
        "ged->SelectGroup(ptr, true)", "groups->AddSelectGroup(ptr, 11)", "vis->SpcRebuildInsFrg(obj, &1)",
        "SpcBlindArr::WillDeactivate(ged)"},
       [](F& f) {
         EXPECT_EQ(f.gr.identifier, 0);
         EXPECT_TRUE(f.groups.groups.empty());
         EXPECT_EQ(f.gr.exchange, 0);
       }});
  // Code 2 neither unselects nor selects, yet the editor is activated and released. No window is
  // visible here, so the refresh is left out.
  add({"SelectionCode2InADrawingKeepsTheOtherObjects",
       0x692,
       [](F& f) {
         f.gr.code = 2;
         return Params{W(&f.object), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "vis->IsAnyWindowVisible()",
        "SpcBlindArr::WillActivate(ged)", "SpcBlindArr::WillDeactivate(ged)"}});
  // The first selected group equals the group of the description, so nothing has to be selected
  // again; clearing the select flag is what suppresses the rest.
  add({"SelectionCode0InADrawingOfTheSameGroupClearsTheFlag",
       0x692,
       [](F& f) {
         f.gr.code = 0;
         f.gr.selectFlag = true;
         f.gr.currentKind = 2;
         f.gr.currentObject = &f.current;
         f.firstGroup.kind = 1;
         f.groups.groups = {&f.firstGroup};
         f.recorder.Answer("MdBaseGroup::Compare", EdValue(true));
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "group->Compare(visgroup)",
        "vis->IsAnyWindowVisible()", "SpcBlindArr::WillActivate(ged)", "SpcBlindArr::WillDeactivate(ged)"},
       [](F& f) { EXPECT_FALSE(f.gr.selectFlag); }});
  // The comparison fails, so the flag stays set and the current object replaces the selection. The
  // old groups are emptied first. The new group is filled, but IsGroup is not answered with true,
  // so it is neither selected nor added.
  add({"SelectionCode0InADrawingOfAnotherGroupSelectsTheCurrentObject",
       0x692,
       [](F& f) {
         f.gr.code = 0;
         f.gr.selectFlag = true;
         f.gr.currentKind = 2;
         f.gr.currentObject = &f.current;
         f.firstGroup.kind = 2;
         f.groups.groups = {&f.firstGroup};
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "group->Compare(visgroup)",
        "vis->IsAnyWindowVisible()", "SpcBlindArr::WillActivate(ged)", "ged->UnselectAllObjects()",
        "ptr->Fill(current)", "ptr->IsEmpty()", "ptr->IsGroup()", "SpcBlindArr::WillDeactivate(ged)"},
       [](F& f) {
         EXPECT_TRUE(f.gr.selectFlag);
         EXPECT_TRUE(f.groups.groups.empty());
       }});
  // The kind is tested before the comparison: 1 and 2 in the rows above are compared, 3 is not.
  add({"SelectionCode0InADrawingWithAGroupOfAnotherKind",
       0x692,
       [](F& f) {
         f.gr.code = 0;
         f.firstGroup.kind = 3; // not a group: not compared
         f.groups.groups = {&f.firstGroup};
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "vis->IsAnyWindowVisible()",
        "SpcBlindArr::WillActivate(ged)", "SpcBlindArr::WillDeactivate(ged)"}});
  // Code 4 works for documents and models but has no branch for drawings. The exchange value is
  // still reset from 2 to 0.
  add({"SelectionOtherCodeInADrawing",
       0x692,
       [](F& f) {
         f.gr.code = 4;
         f.gr.exchange = 2;
         return Params{W(&f.object), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)"},
       [](F& f) { EXPECT_EQ(f.gr.exchange, 0); }});

  // 0x693: geometry.
  static int32_t geometryValue = 17;
  // In a drawing the first parameter is an object, and the change is bracketed by activation and
  // release.
  add({"GeometryInADrawing",
       0x693,
       [](F& f) {
         f.slot = &f.gr;
         return Params{W(&f.object), P(&f.slot)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "SpcBlindArr::WillActivate(ged)",
        "ChangeGeometry(obj, ged)", "SpcBlindArr::WillDeactivate(ged)"}});
  // For a document the first parameter is the address of an int instead, and its value 17 reaches
  // the editor. The class of the description decides how the pointer is read, so sender and
  // description must agree.
  add({"GeometryThroughTheDescriptionEditor",
       0x693,
       [](F& f) {
         f.slot = &f.doc;
         return Params{W(&geometryValue), P(&f.slot)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)", "ded->ChangeGeometry(17)"}});
  // A model without a description editor falls through to Change3DGeometry, and the first
  // parameter is an object again.
  add({"GeometryOfAModel",
       0x693,
       [](F& f) {
         f.slot = &f.cm;
         f.recorder.Answer("SpcBlindArr::GetSpcDescriptionEditor", EdValue(nullptr));
         return Params{W(&f.object), P(&f.slot)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(cm)", "Change3DGeometry(obj, cm)"}});

  // 0x694: new parts list.
  add({"NewPartsListOfAnExistingDocument",
       0x694,
       [](F& f) {
         // The style asked for differs from that of the existing list, since Equal answers no. The
         // list is then not opened, and the edit request stays set for the sender to see.
         f.buffer.styleName = "Форма 1";
         f.buffer.value = 2;
         f.buffer.editRequest = true;
         return Params{0, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, false)",
        "doc->Equal(\"Форма 1\", 2)"},
       [](F& f) { EXPECT_TRUE(f.buffer.editRequest); }});
  // With an equal style the request is fulfilled and cleared. The editor opened for the comparison
  // has to be deleted before the document is opened for editing, otherwise two editors would hold
  // the same document.
  add({"NewPartsListOpenedToEditWithEqualStyle",
       0x694,
       [](F& f) {
         f.buffer.editRequest = true;
         f.OpenAnswers({"parts.spw"});
         f.recorder.Answer("SpcDescription::Equal", EdValue(true));
         return Params{0, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, false)", "doc->Equal(\"\", 0)",
        "delete newed", "_EditSpecificationDocument(\"parts.spw\", false, false, true, null)"},
       [](F& f) { EXPECT_FALSE(f.buffer.editRequest); }});
  add({"NewPartsListMadeAndEdited",
       0x694,
       [](F& f) {
         f.buffer.editRequest = true;
         f.recorder.Answer("GetSpcDocumentEditor", EdValue(nullptr));
         // The handler builds the document, links it to the description and the buffer style, and
         // hands it over for registration. The answer checks both links at this point and returns
         // an editor, which the handler has to delete.
         f.recorder.Answer("SpcBlindArr::RegisterNewSpcDocument", [&f](const EdCall& call) {
           SpcDocument* made = call.Arg<SpcDocument>(0);
           EXPECT_EQ(made->description, &f.cm);
           EXPECT_EQ(made->bufferStyle, &f.buffer);
           made->flags = 0x11;
           auto* editor = new SpcDocumentEditor(made, true);
           f.recorder.Name(made, "newdoc");
           f.recorder.Name(editor, "newed");
           return EdValue(editor);
         });
         // The options are checked during the call, since the handler may drop them once the
         // message is done. They must be empty for a list that was just made.
         f.recorder.Answer("CmSpcDescription::SetEditOptions", [](const EdCall& call) {
           const auto* options = call.Arg<SpcEditOptions>(0);
           EXPECT_EQ(options->text, "");
           EXPECT_EQ(options->first, 0);
           EXPECT_EQ(options->second, 0);
           return EdValue();
         });
         return Params{0, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, false)",
        "SpcBlindArr::RegisterNewSpcDocument(ptr)", "newdoc->Init(null)", "newdoc->Save(null, false)",
        "cm->ReplaceDefTuningOnNew()", "delete newed", "cm->SetEditOptions(ptr)",
        "_EditSpecificationDocument(\"parts.spw\", false, false, true, ptr)"},
       [](F& f) { EXPECT_FALSE(f.buffer.editRequest); }});
  // Registration gives no editor, so there is nothing to initialise, save or delete. The default
  // tuning is replaced all the same.
  add({"NewPartsListNotTakenByTheLibrary",
       0x694,
       [](F& f) {
         f.recorder.Answer("GetSpcDocumentEditor", EdValue(nullptr));
         return Params{0, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, false)",
        "SpcBlindArr::RegisterNewSpcDocument(ptr)", "cm->ReplaceDefTuningOnNew()"}});

  // 0x695: leaders.
  add({"RegulateLeaders",
       0x695,
       [](F& f) {
         // The second parameter is the drawing itself and not a description. The first is reduced
         // to a boolean, so 1 arrives as true and the 0 of the next row as false.
         return Params{1, P(&f.drawing)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "RegulatePosLeaders(ged, true)"}});
  // A missing editor does not stop this message, unlike most others here: null is passed on to
  // RegulatePosLeaders.
  add({"RegulateLeadersWithoutVisualEditor",
       0x695,
       [](F& f) {
         f.recorder.Answer("SpcBlindArr::GetGrDocumentVisualEditor", EdValue(nullptr));
         return Params{0, P(&f.drawing)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "RegulatePosLeaders(null, false)"}});

  // 0x697 to 0x69D: linked documents.
  static SpcTextList list;
  // Plain targets for the pointer parameters, shared by the rows below. Their content is not read
  // in this table; only their identity shows in the log.
  static SpcDocumentLinker linker;
  static double linkId = 4.5;
  // The recorder belongs to the fixture and is new for each row, so the statics have to be named
  // again every time.
  auto names = [](F& f) {
    f.recorder.Name(&list, "list");
    f.recorder.Name(&linker, "linker");
  };
  add({"CreateLinkedDocument",
       0x697,
       [names](F& f) {
         names(f);
         return Params{W(&list), P(&linker)};
       },
       {"SpcBlindArr::CreateDocument(linker, list)"}});
  // The same message as above with a null list: it then asks for the linker's documents instead of
  // creating one.
  add({"LinkerDocuments",
       0x697,
       [names](F& f) {
         names(f);
         return Params{0, P(&linker)};
       },
       {"SpcBlindArr::LinkerDocuments(linker)"}});
  // The order is reversed here: 0x698 takes the linker first and the list second, while 0x697 and
  // 0x69A take the list first. The call has the linker in front in all of them.
  add({"RefreshLinkedValue",
       0x698,
       [names](F& f) {
         names(f);
         return Params{W(&linker), P(&list)};
       },
       {"SpcBlindArr::RefreshValue(linker, list)"}});
  // The link number is a double and is passed by address, as it cannot go through an integer
  // parameter by value. The name is a plain character string.
  add({"RemoveLinkedDocument",
       0x699,
       [](F&) {
         return Params{W(&linkId), P("a.spw")};
       },
       {"SpcBlindArr::RemoveLinkerDocument(4.5, \"a.spw\")"}});
  add({"RefreshLinkedStamp",
       0x69A,
       [names](F& f) {
         names(f);
         return Params{W(&list), P(&linker)};
       },
       {"SpcBlindArr::RefreshStamp(linker, list)"}});
  for (bool locked : {false, true})
    add({locked ? "AdditionParametersOfALockedDescription" : "AdditionParametersRedrawTheObject", 0x69B,
         [locked](F& f) {
           // A locked description keeps its drawn object, so UpdateObject is left out. The
           // exchange value is 1 in both rows, because the parameters did change.
           f.gr.locked = locked;
           f.recorder.Answer("SpcEditAdditionParametrs", EdValue(true));
           return Params{1, P(&f.object)};
         },
         locked ? Lines{"SpcEditAdditionParametrs(null, obj, true)"}
                : Lines{"SpcEditAdditionParametrs(null, obj, true)", "gr->UpdateObject(obj, true)"},
         [](F& f) { EXPECT_EQ(f.gr.exchange, 1); }});
  // The editor reports no change, so the old exchange value 5 is replaced by 0 and the object is
  // not redrawn.
  add({"AdditionParametersUnchanged",
       0x69B,
       [](F& f) {
         f.gr.exchange = 5;
         return Params{0, P(&f.object)};
       },
       {"SpcEditAdditionParametrs(null, obj, false)"},
       [](F& f) { EXPECT_EQ(f.gr.exchange, 0); }});
  // The description is needed for the answer, so an object without one does not even open the
  // parameter editor.
  add({"AdditionParametersOfAnObjectWithoutDescription",
       0x69B,
       [](F& f) {
         f.object.description = nullptr;
         return Params{0, P(&f.object)};
       },
       {}});
  static std::vector<SpcRemoval> removals;
  add({"RemoveLinkedDocuments",
       0x69C,
       [](F&) {
         // One call is made for each name, with the number of its entry: two for 1.5, none for 2.5
         // with its empty list and one for 3.5.
         removals = {{1.5, {"a.spw", "b.spw"}}, {2.5, {}}, {3.5, {"c.spw"}}};
         return Params{0, P(&removals)};
       },
       {"SpcBlindArr::RemoveLinkerDocument(1.5, \"a.spw\")",
        "SpcBlindArr::RemoveLinkerDocument(1.5, \"b.spw\")",
        "SpcBlindArr::RemoveLinkerDocument(3.5, \"c.spw\")"}});
  static bool inWork;
  static std::string workName = "a.spw";
  add({"DocumentInWork",
       0x69D,
       [](F& f) {
         // Set to false first, so that the true found afterwards can only have been written by the
         // handler.
         inWork = false;
         f.recorder.Answer("SpcBlindArr::CheckSpcDocInWork", EdValue(true));
         return Params{W(&inWork), P(&workName)};
       },
       {"SpcBlindArr::CheckSpcDocInWork(\"a.spw\")"},
       [](F&) { EXPECT_TRUE(inWork); }});

  // 0x69E: a sheet leaves its parts lists; the list is emptied.
  static SpcSheetRecord sheetRecord;
  // Shows both ways of leaving a list in one message. The editor for a.spw is opened here, so the
  // document is saved and the editor deleted. That for b.spw is already open, so its rows are
  // refreshed and the document is marked. The names are removed from the record, so sending it
  // again would find no list to change.
  add({"DeleteSheetFromPartsLists",
       0x69E,
       [](F& f) {
         sheetRecord = {"Лист 2", {"a.spw", "b.spw"}};
         f.OpenAnswers({"a.spw"});
         return Params{0, P(&sheetRecord)};
       },
       {"GetSpcDocumentEditor(\"a.spw\", &0, false)", "newed->DeleteSheetFromSPC(\"Лист 2\", true)",
        "spcdoc->Save(null, false)", "delete newed", "GetSpcDocumentEditor(\"b.spw\", &0, false)",
        "sed->DeleteSheetFromSPC(\"Лист 2\", true)", "doc->FillCommonArray(0, 0, true)",
        "spcdoc->SetAutoModified(true)", "doc->InvalidateEditWindow(false)"},
       [](F&) { EXPECT_TRUE(sheetRecord.documents.empty()); }});

  // 0x69F: buffer style from a parts list.
  add({"BufferStyleFromAPartsList",
       0x69F,
       [](F& f) {
         // The parts list is opened only to read its style, so its editor is deleted without a
         // save. Name and number of the style go into the model's buffer, and exchange 1 reports
         // success.
         f.OpenAnswers({"a.spw"});
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         return Params{W("a.spw"), P(&f.cm)};
       },
       {"GetSpcDocumentEditor(\"a.spw\", &0, true)", "doc->GetSpcStyle()", "cm->GetBufferStyle(true)",
        "delete newed"},
       [](F& f) {
         EXPECT_EQ(f.buffer.styleName, "ГОСТ 2.106");
         EXPECT_EQ(f.buffer.value, 1.5);
         EXPECT_EQ(f.cm.exchange, 1);
       }});
  // No parts list means no style to copy. The buffer style is not even fetched, and exchange 0
  // tells the sender so.
  add({"BufferStyleWithoutPartsList",
       0x69F,
       [](F& f) {
         f.recorder.Answer("GetSpcDocumentEditor", EdValue(nullptr));
         return Params{W("a.spw"), P(&f.cm)};
       },
       {"GetSpcDocumentEditor(\"a.spw\", &0, true)"},
       [](F& f) { EXPECT_EQ(f.cm.exchange, 0); }});

  // 0x6A1: tuning section by byte code.
  for (uint8_t code = 0; code <= 4; ++code)
    for (int kind : {0, 1}) {
      // A row keeps only the pointer to its name, so names cannot be put together in a temporary
      // string; the table is static for that reason.
      static const char* const tuningNames[2][5] = {
          {"TuningSectionCode0", "TuningSectionCode1", "TuningSectionCode2", "TuningSectionCode3",
           "TuningSectionCode4"},
          {"TuningSectionCode0OfKind1", "TuningSectionCode1OfKind1", "TuningSectionCode2OfKind1",
           "TuningSectionCode3OfKind1", "TuningSectionCode4OfKind1"}};
      Lines calls{"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, false)",
                  "doctuning->GetSpcTuningSection(2)", "section->Assign(cmsection)",
                  "spcdoc->SetAutoModified(true)"};
      // The code becomes the sort mode of the redraw: 1 and 2 are passed on as they are, 0 and 3
      // both give 0, and 4 does not redraw at all. The section is assigned and the document marked
      // in every case.
      if (code == 0 || code == 3) calls.push_back("sed->ChangeDrawTable(0, false, &5, cm, false)");
      if (code == 1 || code == 2)
        calls.push_back("sed->ChangeDrawTable(" + std::to_string(code) + ", false, &5, cm, false)");
      const bool drawn = code <= 3;
      add({tuningNames[kind][code], 0x6A1,
           [code, kind](F& f) {
             f.cm.code = code;
             // The 2 set here matches the section number in the expected call
             // GetSpcTuningSection(2).
             f.cm.exchange = 2;
             f.cm.currentKind = kind;
             f.recorder.Answer("SpcTuningStyle::GetSpcTuningSection", EdValue(&f.section));
             f.recorder.Answer("SpcDocumentEditor::ChangeDrawTable", [](const EdCall& call) {
               *call.Arg<int32_t>(2) = 8;
               return EdValue();
             });
             return Params{W(&f.row), P(&f.cm)};
           },
           calls,
           [drawn, kind](F& f) {
             // The redraw writes 8 through its row pointer, but the sender's row becomes 8 only
             // when the table was drawn and the kind is not 1. For kind 1 it stays 5, so the
             // handler has to pass a copy and write it back itself.
             EXPECT_EQ(f.row, drawn && kind != 1 ? 8 : 5);
             EXPECT_EQ(f.spcDocument.flags, 0x01u);
           }});
    }
  // The section is missing, so nothing is assigned or drawn. The document was opened before that
  // was known, and it is still saved and closed.
  add({"TuningSectionMissingClosesTheDocument",
       0x6A1,
       [](F& f) {
         f.OpenAnswers({"parts.spw"});
         return Params{W(&f.row), P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, false)",
        "doctuning->GetSpcTuningSection(0)", "spcdoc->Save(null, false)", "delete newed"}});

  // 0x6A3: partners.
  static SArray<uint16_t> partners;
  // For a model the partners are not handed on. The open parts list is only told that its
  // description has changed, which needs the visual editor in the buffer style.
  add({"PartnersOfAModelMarkTheVisualPartsList",
       0x6A3,
       [](F& f) {
         f.slot = &f.cm;
         f.buffer.visualEditor = &f.sed;
         return Params{W(&partners), P(&f.slot)};
       },
       {"cm->GetBufferStyle(true)", "doc->SetDescrChanged(true)"}});
  // A document has a description editor, and that receives the list of partners directly.
  add({"PartnersOfADocument",
       0x6A3,
       [](F& f) {
         f.slot = &f.doc;
         f.recorder.Name(&partners, "partners");
         return Params{W(&partners), P(&f.slot)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)", "ded->ChangePartner(partners)"}});

  // 0x6A4: position leaders.
  for (uint8_t code = 1; code <= 3; ++code) {
    // Codes 1 and 3 set the position on the leader, codes 2 and 3 rebuild the current object, so 3
    // does both, position first. The loop begins at 1, which is why the first name in the table is
    // empty.
    Lines calls{"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "SpcBlindArr::WillActivate(ged)",
                "vis->Refresh(0)"};
    if (code != 2) calls.push_back("vis->SetPositionOnLeader(group, 6, 12)");
    if (code != 1) calls.push_back("vis->SpcRebuildInsFrg(current, null)");
    calls.push_back("SpcBlindArr::WillDeactivate(ged)");
    static const char* const leaderNames[] = {"", "PositionLeaderCode1", "PositionLeaderCode2",
                                              "PositionLeaderCode3"};
    add({leaderNames[code], 0x6A4,
         [code](F& f) {
           f.gr.code = code;
           // The position call takes its numbers from two places: 6 from the description and 12
           // from the current object.
           f.gr.value16 = 6;
           f.gr.currentObject = &f.current;
           f.current.flag = true;
           f.current.group = &f.firstGroup;
           f.current.number = 12;
           return Params{1, P(&f.gr)};
         },
         calls,
         [](F& f) {
           EXPECT_EQ(f.drawing.flags, 0x03u);
           EXPECT_EQ(f.ged.flags, 0x02u);
         }});
  }
  // The value -2 suppresses the refresh and nothing else. It travels in an unsigned parameter,
  // hence the cast, and the handler has to read it back as signed.
  add({"PositionLeaderModeMinus2DoesNotRefresh",
       0x6A4,
       [](F& f) {
         f.gr.code = 2;
         f.gr.currentObject = &f.current;
         f.current.flag = true;
         return Params{static_cast<WPARAM>(-2), P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "SpcBlindArr::WillActivate(ged)",
        "vis->SpcRebuildInsFrg(current, null)", "SpcBlindArr::WillDeactivate(ged)"}});
  // A single leader needs a current object. Without one the editor is looked up but not activated,
  // and the drawing stays unmarked.
  add({"PositionLeaderWithoutCurrentObject",
       0x6A4,
       [](F& f) {
         return Params{1, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)"},
       [](F& f) { EXPECT_EQ(f.drawing.flags, 0u); }});
  // A first parameter of 0 means all leaders: the old positions have to be cleared before new ones
  // are set, the texts are sorted last, and the view is redrawn as a whole instead of refreshed.
  add({"PositionLeadersAllAnew",
       0x6A4,
       [](F& f) {
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "SpcBlindArr::WillActivate(ged)",
        "gr->ClearPosLeaders()", "gr->SetPositionOnLeader()", "gr->SortPosLeadersText()", "vis->Redraw()",
        "SpcBlindArr::WillDeactivate(ged)"},
       [](F& f) { EXPECT_EQ(f.drawing.flags, 0x03u); }});
  add({"PositionLeadersOfAModelCallNothing", 0x6A4, [](F& f) { return Params{0, P(&f.cm)}; }, {}});

  // 0x6A5: editability.
  static bool editable;
  // The drawing's answer depends on its visual editor: a list count of 0 leaves it editable and 2
  // does not.
  for (int count : {0, 2})
    add({count ? "DrawingWithAListIsNotEditable" : "DrawingWithoutListIsEditable",
         0x6A5,
         [count](F& f) {
           editable = count == 0;
           f.ged.listCount = count;
           f.slot = &f.gr;
           return Params{W(&editable), P(&f.slot)};
         },
         {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)"},
         [count](F&) { EXPECT_EQ(editable, count == 0); }});
  // For a model the main window is asked, with kind 18 and the name of the sheet, and its answer
  // is turned round: 0 means editable. The flag starts with the opposite of the expected value, so
  // an unwritten flag would fail the row.
  for (LRESULT answer : {0, 1})
    add({answer ? "ModelTheMainWindowRefusesIsNotEditable" : "ModelTheMainWindowAcceptsIsEditable",
         0x6A5,
         [answer](F& f) {
           editable = answer != 0;
           f.host.answer = answer;
           f.slot = &f.cm;
           return Params{W(&editable), P(&f.slot)};
         },
         {"name->GetText()"},
         [answer](F& f) {
           EXPECT_EQ(editable, answer == 0);
           ASSERT_EQ(f.host.requests.size(), 1u);
           EXPECT_EQ(f.host.requests[0].kind, 18u);
           EXPECT_EQ(f.host.requests[0].text, "Лист 1");
         }});
  add({"DocumentIsEditable",
       0x6A5,
       [](F& f) {
         // Starts as false, so the true has to come from the handler. A document needs no further
         // question, hence the empty log.
         editable = false;
         f.slot = &f.doc;
         return Params{W(&editable), P(&f.slot)};
       },
       {},
       [](F&) { EXPECT_TRUE(editable); }});

  // 0x6A6: column check.
  add({"ColumnCheckOfTheFirstKindSavesWhatItOpened",
       0x6A6,
       [](F& f) {
         // The document is opened for the check, so its columns are put in place first and the
         // editor is deleted at the end. The first parameter 1 permits saving, and flag 0x10 is
         // cleared with it.
         f.OpenAnswers({"parts.spw"});
         f.spcDocument.flags = 0x10;
         f.recorder.Answer("SpcVisualDescription::CheckColumns", EdValue(true));
         return Params{1, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, true)", "doc->CheckPutColumns()",
        "doc->CheckColumns(1, true, true)", "spcdoc->Save(null, false)", "delete newed"},
       [](F& f) {
         EXPECT_TRUE(f.cm.columnResult1);
         EXPECT_FALSE(f.cm.columnResult2);
         EXPECT_EQ(f.spcDocument.flags, 0u);
       }});
  add({"ColumnCheckOfTheSecondKindWithoutSaving",
       0x6A6,
       [](F& f) {
         // The code selects the kind that is checked, one higher than itself: 0 checks kind 1 and
         // fills columnResult1, while 1 checks kind 2 and fills columnResult2.
         f.cm.code = 1;
         f.OpenAnswers({"parts.spw"});
         f.recorder.Answer("SpcVisualDescription::CheckColumns", EdValue(true));
         return Params{0, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, true)", "doc->CheckPutColumns()",
        "doc->CheckColumns(2, false, true)", "delete newed"},
       [](F& f) { EXPECT_TRUE(f.cm.columnResult2); }});
  // An open document already has its columns, so CheckPutColumns is left out. Saving was
  // permitted, but the document is borrowed and so is neither saved nor closed.
  add({"ColumnCheckOfAnOpenDocument",
       0x6A6,
       [](F& f) {
         return Params{1, P(&f.cm)};
       },
       {"cm->GetBufferStyle(true)", "GetSpcDocumentEditor(\"parts.spw\", &0, true)",
        "doc->CheckColumns(1, true, true)"}});

  // 0x6A7, 0x6A8: the sheet's parts list and zones.
  add({"SheetPartsListClearedWhenInvalid",
       0x6A7,
       [](F& f) {
         // The validity check is not answered with true, so the sheet loses its parts list before
         // visibility is set. The first parameter is passed on as the visibility.
         return Params{1, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "gr->CheckSheetSpc()",
        "sheet->SetSheetSpc(null, true)", "vis->SetSheetSpcEnableVisible(true)"}});
  add({"SheetPartsListKeptWhenValid",
       0x6A7,
       [](F& f) {
         f.recorder.Answer("SpcVisualDescription::CheckSheetSpc", EdValue(true));
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "gr->CheckSheetSpc()",
        "vis->SetSheetSpcEnableVisible(false)"}});
  // The lookup gives a visual editor of the base class, which lacks what this message needs. It
  // has to be treated as no editor at all, even before the sheet is checked.
  add({"SheetPartsListWithAVisualEditorOfAnotherClass",
       0x6A7,
       [](F& f) {
         static GrDocumentVisualEditor plain;
         f.recorder.Answer("SpcBlindArr::GetGrDocumentVisualEditor", EdValue(&plain));
         return Params{0, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)"}});
  // The first parameter has three meanings in this message: a number for a drawing, a name for a
  // document with code 1, and a switch for a model.
  add({"ZoneOfADrawing",
       0x6A8,
       [](F& f) {
         return Params{1, P(&f.gr)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "vis->RefreshSheet(1, 0, 0, 0, 0)"}});
  add({"ZoneNameOfADocument",
       0x6A8,
       [](F& f) {
         f.doc.code = 1;
         return Params{W("Зона A"), P(&f.doc)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)", "ded->GetNameZone(\"Зона A\")"}});
  add({"ZoneEnabledInAModel",
       0x6A8,
       [](F& f) {
         return Params{1, P(&f.cm)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(cm)", "ded->SetEnableZone(true)"}});

  // 0x6A9: attribute types of the active parts list.
  static bool typesResult;
  // The path through the catalogue itself: attribute_types_test.cpp.
  add({"AttributeTypesWithAWorkWindowOfAnotherClass",
       0x6A9,
       [](F& f) {
         // Starts as true, so that false proves the handler wrote it. The frame is a window but no
         // work window, so no editor is asked for.
         typesResult = true;
         f.recorder.Answer("GetActiveWorkWindow", EdValue(&f.frame));
         return Params{W(&typesResult), 0};
       },
       {"GetActiveWorkWindow()"},
       [](F&) { EXPECT_FALSE(typesResult); }});
  // The window has the right class but no active parts list editor. The cast to TWindow fixes
  // which base address goes into the answer, since the answer holds a bare pointer.
  add({"AttributeTypesWithoutActivePartsList",
       0x6A9,
       [](F& f) {
         typesResult = true;
         f.recorder.Answer("GetActiveWorkWindow", EdValue(static_cast<TWindow*>(&f.work)));
         return Params{W(&typesResult), 0};
       },
       {"GetActiveWorkWindow()", "SpcBlindArr::GetActiveSpcDocumentEditor(work)"},
       [](F&) { EXPECT_FALSE(typesResult); }});

  // 0x6AA to 0x6BB: the description editor and the document's editor.
  static SpcEditOptions options;
  // The rows from here to 0x6AE mostly check plain forwarding: the second parameter picks the
  // editor and the first becomes the argument.
  add({"EditList",
       0x6AA,
       [names](F& f) {
         names(f);
         return Params{W(&list), P(&f.doc)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)", "ded->EditList(list)"}});
  add({"OptionsChanged",
       0x6AB,
       [](F& f) {
         f.recorder.Name(&options, "options");
         return Params{W(&options), P(&f.cm)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(cm)", "ded->OptionsChanged(options)"}});
  // Besides the new name the editor receives the present name of the document, which the handler
  // has to take from the document itself.
  add({"CheckAndSaveAs",
       0x6AC,
       [](F& f) {
         return Params{W("новая.spw"), P(&f.spcDocument)};
       },
       {"SpcBlindArr::GetSpcDocumentEditor(spcdoc)", "sed->CheckAndSaveAs(\"новая.spw\", \"parts.spw\")"}});
  // Sort mode and columns are not in the message; they come from the document as it stands, as
  // does the description.
  add({"ChangeDrawTableOfADocument",
       0x6AD,
       [](F& f) {
         f.spcDocument.sortMode = 2;
         f.spcDocument.columns = true;
         return Params{W(&f.row), P(&f.spcDocument)};
       },
       {"SpcBlindArr::GetSpcDocumentEditor(spcdoc)", "sed->ChangeDrawTable(2, true, &5, doc, false)"}});
  for (int exchange : {0, 1})
    add({exchange ? "CommentObjectByNumber" : "ObjectByNumber",
         0x6AE,
         [exchange](F& f) {
           // The exchange value is an input here: 0 looks for an object and 1 for a comment.
           // Identifier and code come from the description too.
           f.doc.exchange = exchange;
           f.doc.identifierSlot = 6.5;
           f.doc.code = 2;
           f.recorder.Answer(exchange ? "DocSpcDescriptionEditor::GetCommentObject"
                                      : "DocSpcDescriptionEditor::GetSpcObject",
                             EdValue(&f.found));
           // Only the lower half is used: 0x10012 becomes 0x0012, which is the 18 in the log. The
           // object found is stored in the description, not returned.
           return Params{0x10012, P(&f.doc)}; // the number is 16 bits
         },
         {"SpcBlindArr::GetSpcDescriptionEditor(doc)",
          std::string("ded->") + (exchange ? "GetCommentObject" : "GetSpcObject") + "(18, 6.5, 2)"},
         [](F& f) { EXPECT_EQ(f.doc.foundObject, &f.found); }});
  // The parts list on a sheet is hidden while its rows are filled again and shown when it is done.
  // The style must have kind 1 for this.
  add({"SheetPartsListRefreshOfADrawing",
       0x6AF,
       [](F& f) {
         f.style.kind = 1;
         f.documentSlot = &f.drawing;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         return Params{0, P(&f.documentSlot)};
       },
       {"SpcBlindArr::GetGrDocumentVisualEditor(drawing)", "gr->GetSpcStyle()",
        "vis->SetSheetSpcEnableVisible(false)", "gr->FillCommonArray(0, 0, true)",
        "gr->InvalidateEditWindow(false)", "vis->SetSheetSpcEnableVisible(true)"}});
  // A parts list document needs a style of kind 9. It has no sheet view to hide, so only the rows
  // and the edit window are refreshed.
  add({"SheetPartsListRefreshOfAPartsList",
       0x6AF,
       [](F& f) {
         f.style.kind = 9;
         f.documentSlot = &f.spcDocument;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         return Params{0, P(&f.documentSlot)};
       },
       {"doc->GetSpcStyle()", "doc->FillCommonArray(0, 0, true)", "doc->InvalidateEditWindow(false)"}});
  // Kind 2 fits neither case, so the work ends once the style is known.
  add({"SheetPartsListRefreshOfAnotherStyleKind",
       0x6AF,
       [](F& f) {
         f.style.kind = 2;
         f.documentSlot = &f.spcDocument;
         f.recorder.Answer("SpcDescription::GetSpcStyle", EdValue(&f.style));
         return Params{0, P(&f.documentSlot)};
       },
       {"doc->GetSpcStyle()"}});
  // The slot points to a description although a document is expected, so not even a style is asked
  // for.
  add({"SheetPartsListRefreshOfAnotherClass",
       0x6AF,
       [](F& f) {
         f.documentSlot = &f.cm;
         return Params{0, P(&f.documentSlot)};
       },
       {}});
  add({"OpenDocs",
       0x6B0,
       [](F& f) {
         return Params{W(&f.row), P(&f.doc)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)", "ded->OpenDocs(&5)"}});
  // The description is the first parameter here and the object the second, the reverse of the
  // usual order. The answer is stored in the description.
  add({"EqualObjects",
       0x6BB,
       [](F& f) {
         f.recorder.Answer("DocSpcDescriptionEditor::CheckEqualObjects", EdValue(true));
         return Params{W(&f.doc), P(&f.object)};
       },
       {"SpcBlindArr::GetSpcDescriptionEditor(doc)", "ded->CheckEqualObjects(obj)"},
       [](F& f) { EXPECT_TRUE(f.doc.equal); }});

  // 0x6EC: the stamp's parameters answer their own result.
  static bool stamped;
  // This message answers with the editor's own number and not with 1. The bool only tells whether
  // the number differs from 0, so 1 and 2 both give true. It starts with the opposite value to
  // prove the write.
  for (int32_t result : {0, 1, 2})
    add({result == 0   ? "StampParametersUnchanged"
         : result == 1 ? "StampParametersChanged"
                       : "StampParametersOther",
         0x6EC,
         [result](F& f) {
           stamped = result == 0;
           f.recorder.Answer("StampEditAdditionParametrs", EdValue(result));
           return Params{W(&stamped), P(&f.sheet)};
         },
         {"StampEditAdditionParametrs(null, sheet)"},
         [result](F&) { EXPECT_EQ(stamped, result != 0); },
         result});
  // The bool is optional: without it the editor still runs and its result 0 is returned. The empty
  // check is skipped.
  add({"StampParametersWithoutBool",
       0x6EC,
       [](F& f) {
         f.recorder.Answer("StampEditAdditionParametrs", EdValue(0));
         return Params{0, P(&f.sheet)};
       },
       {"StampEditAdditionParametrs(null, sheet)"},
       {},
       0});
  return rows;
}

// Joins the fixture with the parameter, so each row runs with fresh objects and its own recorder.
class ChannelMessages : public ChannelFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(ChannelMessages, CallWriteBackAndResult) {
  const Row& row = GetParam();
  // Has to come before the clearing, which removes what the set-up logged but must keep the
  // answers and names set by the row.
  const Params params = row.prepare(*this);
  recorder.Clear();
  EXPECT_EQ(Send(row.msg, params.first, params.second), row.result);
  // Compares the whole list, so an extra, missing or misplaced call fails the row.
  EXPECT_EQ(Calls(), row.calls);
  if (row.check) row.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelMessages, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& param) {
                           // gtest needs unique names made of letters, digits and underscores
                           // here; a repeated name in the table would stop the program from
                           // registering the tests.
                           return std::string(param.param.name);
                         });

} // namespace

namespace {

// Window messages only; the two commands are tested apart, as they share WM_COMMAND. A message
// added to the window has to be added here and in the count below, or the tests for missing
// objects will pass it by.
const uint32_t everyMessage[] = {0x605, 0x606, 0x685, 0x687, 0x688, 0x689, 0x68A, 0x68B, 0x68C, 0x68D,
                                 0x68E, 0x68F, 0x690, 0x691, 0x692, 0x693, 0x694, 0x695, 0x696, 0x697,
                                 0x698, 0x699, 0x69A, 0x69B, 0x69C, 0x69D, 0x69E, 0x69F, 0x6A1, 0x6A3,
                                 0x6A4, 0x6A5, 0x6A6, 0x6A7, 0x6A8, 0x6A9, 0x6AA, 0x6AB, 0x6AC, 0x6AD,
                                 0x6AE, 0x6AF, 0x6B0, 0x6BB, 0x6DA, 0x6EC};

using ChannelObjects = ChannelFixture;

TEST_F(ChannelObjects, TheTableHasEveryMessage) {
  EXPECT_EQ(std::size(everyMessage), 46u);
  for (uint32_t msg : everyMessage) {
    // Looks the message up without sending it, so a missing row is found even where sending would
    // show nothing.
    TEventInfo info(msg);
    EXPECT_TRUE(channel->Find(info)) << std::hex << msg;
  }
  for (uint32_t command : {0x6D8u, 0x6D9u}) {
    TEventInfo info(WM_COMMAND, command, 0);
    EXPECT_TRUE(channel->Find(info)) << std::hex << command;
  }
  // A number inside the range but absent from the table, which shows that the lookup does not
  // simply accept everything.
  TEventInfo other(0x6A0);
  EXPECT_FALSE(channel->Find(other));
}

TEST_F(ChannelObjects, AMissingObjectAnswersOneWithoutACall) {
  for (uint32_t msg : everyMessage) {
    recorder.Clear();
    // Expects 1 even for 0x6EC, which otherwise answers with the editor's result: without a sheet
    // that editor is not reached.
    EXPECT_EQ(Send(msg, 0, 0), 1) << std::hex << msg;
    if (msg == 0x6A9) {
      // Its bool is the sender's to give; without one the work is done and nothing written.
      EXPECT_EQ(Calls(), (Lines{"GetActiveWorkWindow()"}));
      continue;
    }
    EXPECT_EQ(Calls(), Lines{}) << std::hex << msg;
  }
  // A pointer to a missing description.
  slot = nullptr;
  // Some messages take the address of a pointer, so there are two things to be missing. The loop
  // above covers a null address, and this part a valid address with null behind it.
  documentSlot = nullptr;
  for (uint32_t msg : {0x68Fu, 0x693u, 0x6A3u, 0x6A5u}) {
    recorder.Clear();
    EXPECT_EQ(Send(msg, W(&row), P(&slot)), 1) << std::hex << msg;
    EXPECT_EQ(Calls(), Lines{}) << std::hex << msg;
  }
  EXPECT_EQ(Send(0x6AF, 0, P(&documentSlot)), 1);
  EXPECT_EQ(Calls(), Lines{});
  // Requests to the main window do not pass through the recorder, so an empty log alone would not
  // show that 0x68F and 0x6A5 stayed quiet.
  EXPECT_TRUE(host.requests.empty());
}

TEST_F(ChannelObjects, AnObjectOfAnotherClassAnswersOneWithoutACall) {
  // A sheet where a description, a document, a container or an object is expected, and a drawing
  // where a sheet is.
  const uint32_t byObject[] = {0x685, 0x688, 0x68B, 0x68C, 0x68D, 0x690, 0x691, 0x692,
                               0x694, 0x695, 0x696, 0x69B, 0x69F, 0x6A1, 0x6A4, 0x6A6,
                               0x6A7, 0x6A8, 0x6AA, 0x6AB, 0x6AC, 0x6AD, 0x6AE, 0x6B0};
  // The sheet is a real object of the wrong class, so the handlers have to check the class and not
  // just for null. The expected answer is the same as for a missing object.
  for (uint32_t msg : byObject) {
    recorder.Clear();
    EXPECT_EQ(Send(msg, W(&row), P(&sheet)), 1) << std::hex << msg;
    EXPECT_EQ(Calls(), Lines{}) << std::hex << msg;
  }
  // These do not fit the loop: 0x6EC expects a sheet and so gets a drawing, and 0x6BB, 0x689 and
  // 0x68A have the checked object in the first parameter, with a valid second one beside it.
  EXPECT_EQ(Send(0x6DA, 3, P(&sheet)), 1);
  EXPECT_EQ(Send(0x6EC, 0, P(&drawing)), 1);
  EXPECT_EQ(Send(0x6BB, W(&sheet), P(&object)), 1);
  EXPECT_EQ(Send(0x689, W(&sheet), P("a.spw")), 1);
  static std::string name = "a.spw";
  EXPECT_EQ(Send(0x68A, W(&sheet), P(&name)), 1);
  // Declared with the base class because the messages below read a pointer to a pointer; the class
  // of the object behind it is what they have to test.
  EdObject* wrong = &sheet;
  for (uint32_t msg : {0x68Fu, 0x693u, 0x6A3u, 0x6A5u, 0x6AFu}) {
    // The first parameter has to be a valid address, since 0x6A5 takes it for a bool to write to.
    bool flag = false;
    EXPECT_EQ(Send(msg, W(&flag), P(&wrong)), 1) << std::hex << msg;
  }
  // One check is enough for everything since the loop over byObject, because the log has not been
  // cleared in between.
  EXPECT_EQ(Calls(), Lines{});
  EXPECT_TRUE(host.requests.empty());
}

} // namespace

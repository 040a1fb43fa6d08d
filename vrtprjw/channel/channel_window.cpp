/*
 * Receives private window messages and carries out the work they ask for on parts lists, drawings
 * and model descriptions. Find looks a message up in the table and calls the matching handler,
 * which turns wParam and lParam back into pointers, checks them, and puts its results in fields of
 * the description or through the pointers it was given. A parts list opened for one message is
 * deleted again before the handler returns, while one that was open already is kept. Handlers
 * return 1 even when unusable parameters made them do nothing; only EvDeleteObject and
 * EvStampParameters can return something else.
 */
#include "vrtprjw/channel/channel_window.h"

#include <cstring>
#include <string>

#include "platform/editors/drawing.h"
#include "platform/editors/frame.h"
#include "platform/editors/parts_list.h"
#include "platform/vrtsys/dialogs/file_observer.h"
#include "platform/vrtsys/files/file_names.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/classlib/application.h"
#include "vrtattr/dialogs/type_catalogue.h"

namespace {

// Shared by the whole process: the commands CmInPlaceOn and CmInPlaceOff set it, and EvInPlaceEdit
// and InPlaceEdit read it.
bool inPlaceEdit = false;

// The message the main window handles for the channel window, and its record for deleting an
// object of a description that is not a drawing's.
constexpr uint32_t mainWindowRequest = 0x70E;
constexpr WPARAM requestDeleteObject = 5;
constexpr WPARAM requestIsEditable = 18;

struct DeleteObjectRequest {
  void* object = nullptr;
  void* description = nullptr;
  int16_t first = 0;
  int16_t second = 0;
  uint8_t open[8] = {}; // zero, so that nothing of this stack reaches the main window
  int32_t one = 1;
};
// With 8-byte pointers the members take 16 + 2 + 2 + 8 + 4 = 32 bytes, so each byte of the record
// belongs to a member that has an initial value. A new or reordered field can open a gap, and the
// main window must agree on the layout in any case.
static_assert(sizeof(void*) != 8 || sizeof(DeleteObjectRequest) == 32, "the record has no padding");

// The object a parameter points to, when it is of class T.
template <class T>
T* As(uintptr_t parameter) {
  // The conversion from an integer is unchecked, so the sender must pass zero or the address of a
  // live object as an EdObject pointer. Only the step from there to T is tested at run time. Zero
  // comes out as null, which the callers check for.
  return dynamic_cast<T*>(reinterpret_cast<EdObject*>(parameter));
}
// The object of class T that a parameter points to a pointer of.
template <class T>
T* AsThrough(uintptr_t parameter) {
  // Zero has to be caught here because the next line reads through the address. The pointer found
  // there may itself be null, and dynamic_cast then gives null.
  if (!parameter) return nullptr;
  return dynamic_cast<T*>(*reinterpret_cast<EdObject**>(parameter));
}
template <class T>
T* Raw(uintptr_t parameter) {
  // Nothing is checked here. It serves records, strings, counters and flags that dynamic_cast
  // can't test, so sender and handler must agree on the type, and the data must stay valid until
  // the handler returns.
  return reinterpret_cast<T*>(parameter);
}

DocSpcDescriptionEditor* EditorOf(SpcVisualDescription* d) { return SpcBlindArr::GetSpcDescriptionEditor(d); }

GrDocumentVisualEditor* VisualOf(SpcVisualDescription* d) {
  // Null when the description has no drawing, so callers test the result before they use it.
  return d->grDocument ? SpcBlindArr::GetGrDocumentVisualEditor(d->grDocument) : nullptr;
}

// The visual editor of a drawing's description; none for the other kinds.
GrDocumentVisualEditor* DrawingVisualOf(SpcVisualDescription* d) {
  return dynamic_cast<GrSpcDescription*>(d) ? VisualOf(d) : nullptr;
}

// Lets a null visual editor through as a null editor, so that callers can chain it with
// DrawingVisualOf for descriptions of any kind.
GrDocumentEditor* DrawingEditorOf(GrDocumentVisualEditor* v) { return v ? v->editor : nullptr; }

// Activate and Deactivate bracket work on a drawing. Both read v without a check, so v must not be
// null, and a handler that returns early must do so before Activate or after Deactivate to keep
// the calls paired.
void Activate(GrDocumentVisualEditor* v) { SpcBlindArr::WillActivate(v->editor); }
void Deactivate(GrDocumentVisualEditor* v) { SpcBlindArr::WillDeactivate(v->editor); }

void MarkDrawingChanged(SpcVisualDescription* d, GrDocumentVisualEditor* v) {
  if (d->grDocument) d->grDocument->flags |= 0x02 | 0x01;
  if (v->editor) v->editor->flags |= 0x02;
}

// Opens the parts list named `name`; `opened` tells whether it was opened for this call.
SpcDocumentEditor* Open(const std::string& name, bool flag, bool& opened) {
  // Cleared first, so the caller has a defined value whatever the library call does. The caller
  // must hand it on to Close, Release or Finish, because it decides whether the editor may be
  // deleted.
  opened = false;
  return GetSpcDocumentEditor(name.c_str(), &opened, flag);
}

// A document that was open already: refilled, marked modified and redrawn.
void MarkOpenDocument(SpcDocument* document) {
  if (!document) return;
  // The contents are rebuilt before the redraw at the end, so the window shows the new rows. A
  // document without a description is still marked as modified.
  if (document->description) document->description->FillCommonArray(0, 0, true);
  document->SetAutoModified(true);
  document->flags |= 0x01;
  if (document->description) document->description->InvalidateEditWindow(false);
}

// Saves the document of an editor opened for this call and deletes the editor.
void Close(SpcDocumentEditor* editor, bool opened) {
  // An editor that was open before this call is still in use elsewhere, so it is neither saved nor
  // deleted here.
  if (!editor || !opened) return;
  if (SpcDocument* document = editor->document) {
    // Bit 0x10 is cleared before each Save in this file; keep the two steps together when adding
    // another.
    document->flags &= ~0x10u;
    document->Save(nullptr, false);
  }
  delete editor;
}

// Deletes an editor opened for this call without saving.
void Release(SpcDocumentEditor* editor, bool opened) {
  if (editor && opened) delete editor;
}

// The usual end of a change to a parts list. Opened for this call, it is saved and deleted; open
// before, it stays open, marked as modified and redrawn, and the saving is left for later.
void Finish(SpcDocumentEditor* editor, bool opened) {
  if (!editor) return;
  if (opened)
    Close(editor, opened);
  else
    MarkOpenDocument(editor->document);
}

void Refill(SpcVisualDescription* d) {
  d->FillCommonArray(0, 0, true);
  d->InvalidateEditWindow(false);
}

// Rebuilds the rows and follows one object through the rebuild. The parent block is looked up from
// the old row number before the refill replaces the rows; the refill then returns the new row of
// the object with this identifier. On entry *row must therefore still belong to the old table.
void RefillAtRow(SpcVisualDescription* d, double identifier, int32_t* row) {
  *row = d->FillCommonArray(identifier, d->GetParentBlockNumb(*row), true);
}

// Works out the value left in exchange after an insertion. A style whose low three kind bits equal
// 1 gives 3, so kind 9 does as well, since 9 & 7 is 1. Otherwise an unchanged block count gives 2
// and a changed one gives 3: 4 blocks before and 5 after give 3.
int32_t NewObjectKind(SpcVisualDescription* d, int32_t blocksBefore) {
  const SpcStyle* style = d->GetSpcStyle();
  if (style && (style->kind & 7) == 1) return 3;
  return 2 + (d->blockCount != blocksBefore ? 1 : 0);
}

using CreateObject = double (*)(TWindow*, SpcVisualDescription*, GrDocumentEditor*, int32_t);

// The common path of EvNewObject and EvNewComment, which differ only in the creating function. The
// new identifier leads the refill to the new row, which goes back to the sender through wParam.
LRESULT NewObject(WPARAM wParam, LPARAM lParam, CreateObject create) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  int32_t* row = Raw<int32_t>(wParam);
  if (!d || !row) return 1;
  GrDocumentVisualEditor* v = DrawingVisualOf(d);
  // Zero is what the sender finds when nothing was created, because the return for id 0 leaves it
  // in place.
  d->exchange = 0;
  // Must be read before the object is created and the rows refilled, as NewObjectKind compares it
  // with the count afterwards.
  const int32_t blocksBefore = d->blockCount;
  const double id = create(nullptr, d, DrawingEditorOf(v), *row);
  if (id == 0) return 1;
  RefillAtRow(d, id, row);
  d->exchange = NewObjectKind(d, blocksBefore);
  if (v) v->Refresh(-1);
  return 1;
}

// One step of selecting in a drawing (mode 0: the first step of byte code 0).
void SelectionStep(SpcObject* object, SpcVisualDescription* d, GrDocumentVisualEditor* v, int32_t mode) {
  if (mode == 0) {
    SelectGroupsContainer* groups = d->selectGroups;
    if (groups && !groups->groups.empty()) {
      // When the first stored group matches the editor's current group, selectFlag is cleared.
      // EvSelection reads the flag again after this step and so picks mode 2 in place of mode 1.
      MdBaseGroup* first = groups->groups.front();
      if (first && (first->kind == 1 || first->kind == 2) && first->Compare(v->group)) d->selectFlag = false;
    }
    return;
  }
  if (v->IsAnyWindowVisible()) v->Refresh(0);
  Activate(v);
  if (mode != 2 && v->editor) v->editor->UnselectAllObjects();
  // The object remembered in identifier is rebuilt with select off before the new one is handled.
  // Zeroing identifier afterwards keeps the next step from rebuilding the same object, unless
  // something sets it again.
  if (d->identifier != 0) {
    if (SpcObject* found = d->FindObj(d->identifier, true)) {
      bool select = false;
      v->SpcRebuildInsFrg(found, &select);
    }
  }
  d->identifier = 0;
  if (d->selectGroups) d->selectGroups->groups.clear();
  if (object && d->selectFlag) {
    SelectObjectGroup group(d->grDocument ? d->grDocument->docType : 0, 0xFFFF);
    group.Fill(object);
    // Only a group that has content and counts as a group is selected. It is also stored with the
    // object's identifier, so that a later step of mode 0 has something to compare with.
    if (!group.IsEmpty() && group.IsGroup()) {
      if (v->editor) v->editor->SelectGroup(&group, true);
      if (d->selectGroups) d->selectGroups->AddSelectGroup(&group, object->identifier);
    }
    if (object->rebuild) {
      bool select = true;
      v->SpcRebuildInsFrg(object, &select);
    }
  }
  Deactivate(v);
}

} // namespace

// Binds message numbers to handlers. The numbers are an agreement with the senders, so changing
// one cuts its senders off. Numbers without an entry, such as 0x6A0 and 0x6A2, go on to the base
// class through Find. The two EvCommand entries call methods without parameters or result.
const TResponseTableEntry ApChannelWindow::table[] = {
    EvMessage<ApChannelWindow, &ApChannelWindow::EvFilesChanged>(0x605),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvFileNotice>(0x606),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvDeleteDocument>(0x685),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvAddDialog>(0x687),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvSynchronize>(0x688),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvStrictDocument>(0x689),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvStampRefresh>(0x68A),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvStyleAndSheetMove>(0x68B),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvStyleDialog>(0x68C),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvNewObject>(0x68D),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvNothing>(0x68E),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvDeleteObject>(0x68F),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvNewComment>(0x690),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvNewSection>(0x691),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvSelection>(0x692),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvGeometry>(0x693),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvNewPartsList>(0x694),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvRegulateLeaders>(0x695),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvCopy>(0x696),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvLinkerDocuments>(0x697),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvRefreshValue>(0x698),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvRemoveLinker>(0x699),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvRefreshStamp>(0x69A),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvAdditionParameters>(0x69B),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvRemoveLinkers>(0x69C),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvDocumentInWork>(0x69D),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvDeleteSheet>(0x69E),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvBufferStyle>(0x69F),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvTuningSection>(0x6A1),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvPartners>(0x6A3),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvPositionLeaders>(0x6A4),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvEditability>(0x6A5),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvColumnCheck>(0x6A6),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvSheetPartsList>(0x6A7),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvZone>(0x6A8),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvAttributeTypes>(0x6A9),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvEditList>(0x6AA),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvOptionsChanged>(0x6AB),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvCheckAndSaveAs>(0x6AC),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvChangeDrawTable>(0x6AD),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvObjectByNumber>(0x6AE),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvSheetSpecRefresh>(0x6AF),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvOpenDocs>(0x6B0),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvEqualObjects>(0x6BB),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvInPlaceEdit>(0x6DA),
    EvMessage<ApChannelWindow, &ApChannelWindow::EvStampParameters>(0x6EC),
    EvCommand<ApChannelWindow, &ApChannelWindow::CmInPlaceOn>(0x6D8),
    EvCommand<ApChannelWindow, &ApChannelWindow::CmInPlaceOff>(0x6D9),
    {},
};

ApChannelWindow::ApChannelWindow()
    : TWindow(TWindow::GetWindowPtr(GetMainWindow()), "ChannelWindow", nullptr) {
  // The window exists to receive messages, not to be seen, hence the size of one pixel and the
  // cleared WS_VISIBLE.
  Attr.X = 1;
  Attr.Y = 1;
  Attr.W = 1;
  Attr.H = 1;
  // Here the main window has a handle but no class-library object. PerformCreate then uses that
  // handle as the parent, which takes the child style.
  if (!GetParentO() && GetMainWindow()) Attr.Style |= WS_CHILD;
  Attr.Style &= ~WS_VISIBLE;
}

ApChannelWindow::~ApChannelWindow() {
  // Covers an object deleted while its window still exists. CleanupWindow covers the opposite
  // order, where the handle goes first.
  if (GetHandle()) SyFileObserver::Unregister(GetHandle(), 0, nullptr);
}

bool ApChannelWindow::Create() {
  if (!TWindow::Create()) return false;
  // File notices arrive as messages to this window, so registration waits until the window has
  // been created. If creation fails, nothing is registered.
  SpcBlindArr::RegisterObservedFiles(static_cast<TWindow*>(this));
  return true;
}

bool ApChannelWindow::PreProcessMsg(MSG&) { return true; }

bool ApChannelWindow::EnableWindow(bool enable) { return TWindow::EnableWindow(enable); }

// The own table comes first, so an entry there wins over a base class handler for the same
// message.
bool ApChannelWindow::Find(TEventInfo& info) { return SearchEntries(table, info) || TWindow::Find(info); }

LRESULT ApChannelWindow::OnFilesChanged(WPARAM wParam, LPARAM lParam) { return EvFileNotice(wParam, lParam); }

bool ApChannelWindow::InPlaceEdit() { return inPlaceEdit; }

bool ApChannelWindow::PerformCreate() {
  // A main window that is no class-library window is still the parent, by its handle.
  if (GetParentO()) return TWindow::PerformCreate();
  return CreateHandle(GetMainWindow());
}

void ApChannelWindow::CleanupWindow() {
  // The handle may go before the object (its parent destroyed first): no registration outlives it.
  SyFileObserver::Unregister(GetHandle(), 0, nullptr);
  TWindow::CleanupWindow();
}

// Message 0x605 goes through OnFilesChanged and so ends in the same code as 0x606. Its result is
// dropped in favour of a fixed 1.
LRESULT ApChannelWindow::EvFilesChanged(WPARAM wParam, LPARAM lParam) {
  OnFilesChanged(wParam, lParam);
  return 1;
}

// A notice of kind syFileChanged passes the path on to the library. Any other kind renews a
// registration: for the description in wParam, or for this window when wParam is zero.
LRESULT ApChannelWindow::EvFileNotice(WPARAM wParam, LPARAM lParam) {
  const SyFileNotice* notice = Raw<const SyFileNotice>(lParam);
  if (!notice) return 1;
  if (notice->kind == syFileChanged) {
    // The length is limited to pathSize, so a path that fills the whole array without a closing
    // zero is not read past its end.
    SpcBlindArr::FilesChanged(std::string(notice->path, ::strnlen(notice->path, SyFileNotice::pathSize)));
  } else if (wParam) {
    if (CmSpcDescription* d = As<CmSpcDescription>(wParam)) SpcBlindArr::RegisterObservedFiles(d);
  } else {
    SpcBlindArr::RegisterObservedFiles(static_cast<TWindow*>(this));
  }
  return 1;
}

LRESULT ApChannelWindow::EvDeleteDocument(WPARAM, LPARAM lParam) {
  DocSpcDescription* d = As<DocSpcDescription>(lParam);
  if (d && d->spcDocument) SpcBlindArr::DeleteSpcDocument(d->spcDocument);
  return 1;
}

// The window field of the record works both ways: it goes into the creating function and is then
// replaced by the dialog made. It becomes null when lParam is neither 1 nor 2 or when no dialog
// was made, so the sender can't mistake the old value for a result.
LRESULT ApChannelWindow::EvAddDialog(WPARAM wParam, LPARAM lParam) {
  SpcDialogRecord* record = Raw<SpcDialogRecord>(wParam);
  if (!record) return 1;
  void** made = nullptr;
  if (lParam == 1)
    made = SpcCreateDlgAddFiles(nullptr, record->window, record->container);
  else if (lParam == 2)
    made = SpcCreateDlgAddParam(nullptr, record->window, record->container);
  record->window = made ? *made : nullptr;
  return 1;
}

// The meaning of wParam depends on the description: a text for one that is not a CmSpcDescription,
// a yes or no for one that is. In the second case the model is synchronized first, then the parts
// list named by the description, if it has a name.
LRESULT ApChannelWindow::EvSynchronize(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  CmSpcDescription* cm = dynamic_cast<CmSpcDescription*>(d);
  if (!cm) {
    if (DocSpcDescriptionEditor* editor = EditorOf(d)) {
      editor->InfoSynchronizationSPtoGR(Raw<const char>(wParam), &d->partnerText, d->code != 0);
      Refill(d);
    }
    return 1;
  }
  SpcBlindArr::InfoSynchronization3dModel(nullptr, cm);
  const bool full = wParam != 0;
  bool opened = false;
  SpcDocumentEditor* editor = cm->documentName.empty() ? nullptr : Open(cm->documentName, !full, opened);
  if (editor) {
    editor->InfoSynchronizationGrtoSP(cm, full);
    Finish(editor, opened);
  }
  return 1;
}

// Sets the parts list of the link's first target from a document found by name, link name and
// identifier. The name buffer must be writable: it is emptied when no editor was obtained and the
// document is not a new one, which tells the sender that the name leads nowhere.
LRESULT ApChannelWindow::EvStrictDocument(WPARAM wParam, LPARAM lParam) {
  SpcLinkObject* link = As<SpcLinkObject>(wParam);
  char* name = Raw<char>(lParam);
  if (!link) return 1;
  SpcObject* target = link->GetTarget(0);
  if (!target || !name) return 1;
  bool opened = false;
  SpcDocumentEditor* editor =
      GetStrictSpcDocumentEditor(name, &opened, false, link->name.c_str(), link->identifier);
  if (editor) {
    if (editor->document) target->SetPartsList(editor->document->description);
    Release(editor, opened);
  } else if (!IsDocumentNew(name)) {
    name[0] = '\0';
  }
  return 1;
}

LRESULT ApChannelWindow::EvStampRefresh(WPARAM wParam, LPARAM lParam) {
  SpcLinkObject* link = As<SpcLinkObject>(wParam);
  const std::string* name = Raw<const std::string>(lParam);
  if (!link || !name) return 1;
  // A document reported as new is left alone, before its type is even asked for.
  if (IsDocumentNew(name->c_str())) return 1;
  const SysDocumentType type = GetDocType(name->c_str(), true);
  if (type == docTypeDrawing) {
    bool opened = false;
    GrDocumentEditor* editor = SpcBlindArr::GetGrDocumentEditor(true, name->c_str(), nullptr, &opened, 1);
    GrDocument* drawing = editor ? editor->document : nullptr;
    GrSheet* sheet = drawing ? drawing->currentSheet : nullptr;
    SpcObject* stamp = sheet ? sheet->GetStamp() : nullptr;
    // Only the stamp of the current sheet receives the link; the other sheets of the drawing are
    // not touched.
    if (stamp) {
      stamp->SetLinkObject(link);
      drawing->flags |= 0x02;
      if (sheet->spc && sheet->spc->visual) Refill(sheet->spc);
    }
  } else if (type == docTypePartsList) {
    bool opened = false;
    SpcDocumentEditor* editor = Open(*name, true, opened);
    if (editor) {
      if (editor->document && editor->document->description)
        editor->document->description->SetLinkObject(link);
      Finish(editor, opened);
    }
  }
  return 1;
}

// Handles a changed style and a sheet that moves to another parts list. Here a is the list the
// description names now and b the one it should end up in; they are the same unless
// IsChangedStyle(1) holds. If b is needed but can't be opened, a new document is made from the
// description.
LRESULT ApChannelWindow::EvStyleAndSheetMove(WPARAM, LPARAM lParam) {
  CmSpcDescription* d = As<CmSpcDescription>(lParam);
  if (!d) return 1;
  bool openedA = false;
  SpcDocumentEditor* a = d->documentName.empty() ? nullptr : Open(d->documentName, false, openedA);
  SpcBufferStyle* style = d->GetBufferStyle(false);
  const bool changed = d->IsChangedStyle(1);
  bool openedB = false;
  SpcDocumentEditor* b = a;
  if (changed) b = style && !style->name.empty() ? Open(style->name, false, openedB) : nullptr;
  const std::string sheet = d->nameObject ? d->nameObject->GetText() : std::string();
  if (d->IsChangedStyle(2) && b && b->document && style)
    b->document->ChangeStyle(sheet.c_str(), style->styleName.c_str(), style->value, d);
  // The marks are cleared only after both kinds of change have been read. IsChangedStyle(1) was
  // kept in a variable above for this reason.
  d->SetChangedStyle(false);
  if (changed) {
    bool ok = false;
    if (b) {
      ok = b->document && b->document->AddSheetToSPC(d, false);
    } else if (d->GetSpcStyle() && style && !style->name.empty()) {
      SpcDocument* document = new SpcDocument(d, nullptr);
      b = SpcBlindArr::RegisterNewSpcDocument(document);
      if (!b) delete document; // not taken by the library
      // A document made here counts as opened for this call, so the Close at the end saves it and
      // deletes its editor.
      openedB = b != nullptr;
      ok = b != nullptr;
    }
    // The sheet leaves the old list only once the new one has taken it. If adding or creating
    // failed, it stays where it was.
    if (ok && a) {
      a->DeleteSheetFromSPC(sheet.c_str(), true);
      if (!openedA) MarkOpenDocument(a->document);
    }
  }
  // Without a move both names stand for one editor. The test keeps it from being closed twice,
  // which would delete it twice.
  if (b != a) Close(b, openedB);
  Close(a, openedA);
  return 1;
}

// Lets the user edit a style and its tuning, then applies the tuning in one of three ways: to a
// model description with an edit window, to the document named by a model description without one,
// or to the document of any other description. Exchange becomes 3 once the change has been
// applied.
LRESULT ApChannelWindow::EvStyleDialog(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  int32_t* row = Raw<int32_t>(wParam);
  if (!d || !row) return 1;
  d->exchange = 0;
  SpcStyle* style = d->GetSpcStyle();
  SpcTuningStyle* tuning = d->tuning;
  if (!style || !tuning) return 1;
  // The dialog works on copies, so cancelling it leaves the description as it was.
  SpcStyle styleCopy = *style;
  SpcTuningStyle tuningCopy = *tuning;
  int32_t sortMode = 0;
  bool keep = (tuning->options & 0x04) != 0;
  CmSpcDescription* cm = dynamic_cast<CmSpcDescription*>(d);
  SpcStyleDlg* dialog =
      CreateSpcStyleDlg(nullptr, &styleCopy, &tuningCopy, &sortMode, cm && cm->editWindow != nullptr);
  if (!dialog) return 1;
  if (dialog->Execute() == 1 && tuningCopy.changed) {
    const bool columnsChanged = tuning->columns != tuningCopy.columns;
    // Stays true only when option bit 0x04 was set before and is now cleared. Options going from
    // 0x05 to 0x01 keep it; going from 0x05 to 0x07 does not.
    keep = keep && (tuningCopy.options & 0x04) == 0;
    *tuning = tuningCopy;
    // The copy arrives with changed set, since that was the condition for getting here, and the
    // flag must not stay set in the description.
    tuning->changed = false;
    if (cm && cm->editWindow) {
      cm->editWindow->SetChanged();
      cm->editWindow->SetTuning(&tuningCopy);
      cm->StopSubProcess();
      // Sorting moves rows, so the row number is turned into an identifier first. RefillAtRow uses
      // it below to find the same entry in its new place.
      const double r = cm->FindNumb(*row, 0);
      // Mode 3 does both steps, with the numbering mark before the sort. Mode 0 does neither.
      if (sortMode == 2 || sortMode == 3) cm->SetUnSornedNumb(true, nullptr);
      if (sortMode == 1 || sortMode == 3) cm->Sort(nullptr, true);
      if (keep && cm->sortContainer) cm->sortContainer->ClearPosAndZone();
      if (GrDocumentVisualEditor* v = VisualOf(cm)) {
        // The leaders are cleared, placed again and their texts sorted before the refresh, all
        // inside one Activate and Deactivate pair.
        Activate(v);
        cm->ClearPosLeaders();
        cm->SetPositionOnLeader();
        cm->SortPosLeadersText();
        v->Refresh(0);
        Deactivate(v);
      }
      if (columnsChanged) {
        cm->columns = true;
        cm->CheckPutColumns();
      }
      if (cm->visual) RefillAtRow(cm, r, row);
      cm->exchange = 3;
      cm->Update(true);
    } else if (cm) {
      // Without an edit window the tuning goes into the parts list named by the buffer style, and
      // exchange stays 0 if that list can't be opened.
      bool opened = false;
      const SpcBufferStyle* buffer = cm->GetBufferStyle(true);
      SpcDocumentEditor* editor = buffer ? Open(buffer->name, true, opened) : nullptr;
      if (editor && editor->document) {
        SpcDocument* document = editor->document;
        document->tuning = tuningCopy;
        document->state = 0;
        document->SetAutoModified(true);
        document->flags |= 0x01;
        editor->ChangeDrawTable(sortMode, columnsChanged, row, cm, keep);
        cm->exchange = 3;
      }
      // The new tuning is saved with a document opened here (deleting the editor alone would lose it).
      Close(editor, opened);
    } else if (SpcDocument* document = d->spcDocument) {
      // The document already belongs to the description, so nothing is opened, saved or deleted
      // here. Its table is redrawn only if an editor for it is found.
      document->tuning = tuningCopy;
      document->state = 0;
      d->Update(true);
      if (SpcDocumentEditor* editor = SpcBlindArr::GetSpcDocumentEditor(document))
        editor->ChangeDrawTable(sortMode, columnsChanged, row, nullptr, keep);
      d->exchange = 3;
    }
  }
  delete dialog;
  return 1;
}

LRESULT ApChannelWindow::EvNewObject(WPARAM wParam, LPARAM lParam) {
  return NewObject(wParam, lParam, CreateSPCObj);
}

LRESULT ApChannelWindow::EvNothing(WPARAM, LPARAM) { return 1; }

// A drawing with a visual editor is handled here; there a null object leads to a refresh only. All
// other descriptions, including a drawing's without a visual editor, are passed to the main
// window, whose answer becomes the result.
LRESULT ApChannelWindow::EvDeleteObject(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = AsThrough<SpcVisualDescription>(lParam);
  if (!d) return 1;
  SpcGraphObject* object = As<SpcGraphObject>(wParam);
  if (dynamic_cast<GrSpcDescription*>(d)) {
    if (GrDocumentVisualEditor* v = VisualOf(d)) {
      if (object) {
        Activate(v);
        if (v->editor) v->editor->DeleteSpcObject(object, nullptr, 1, true);
        MarkDrawingChanged(d, v);
        Deactivate(v);
      }
      v->Refresh(-1);
      return 1;
    }
  }
  // The record can live on the stack because SendMessage returns only after the main window has
  // handled it. With PostMessage the address would be stale by then.
  DeleteObjectRequest request;
  request.object = object;
  request.description = d;
  return ::SendMessage(GetMainWindow(), mainWindowRequest, requestDeleteObject,
                       reinterpret_cast<LPARAM>(&request));
}

LRESULT ApChannelWindow::EvNewComment(WPARAM wParam, LPARAM lParam) {
  return NewObject(wParam, lParam, CreateSPCCommentObj);
}

// Follows the same steps as NewObject, but the creating function takes its arguments in another
// order, and success always leaves 3 in exchange, whatever the block count.
LRESULT ApChannelWindow::EvNewSection(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  int32_t* row = Raw<int32_t>(wParam);
  if (!d || !row) return 1;
  GrDocumentVisualEditor* v = DrawingVisualOf(d);
  d->exchange = 0;
  const double id = CreateSPCSection(nullptr, d, *row, DrawingEditorOf(v));
  if (id == 0) return 1;
  RefillAtRow(d, id, row);
  d->exchange = 3;
  if (v) v->Refresh(-1);
  return 1;
}

// The code field of the description selects the action, and for other than drawings it also
// decides what wParam is: with code 0 the address of a byte for the answer, with 1 and 4 an
// object, with 3 just zero or not.
LRESULT ApChannelWindow::EvSelection(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (!dynamic_cast<GrSpcDescription*>(d)) {
    DocSpcDescriptionEditor* editor = EditorOf(d);
    if (!editor) return 1;
    // May not be an object at all, as with code 0, so it must not be read before the code is
    // known.
    SpcObject* object = Raw<SpcObject>(wParam); // only passed on
    switch (d->code) {
    case 0:
      if (wParam) *Raw<uint8_t>(wParam) = editor->IsSelectGroup();
      break;
    case 1:
      if (d->selectFlag)
        editor->SelectObj(object, false);
      else
        editor->UnSelectObj(true);
      break;
    case 2:
      editor->UnSelectAllSheets();
      break;
    case 3:
      editor->UnSelectObj(object != nullptr);
      break;
    case 4:
      editor->UnSelectObj(true);
      editor->SelectObj(object, true);
      break;
    case 5:
      // Brings the selection back in line: no valid group leads to UnSelectObj(false), a current
      // object of kind 2 is selected again, and otherwise UnSelectObj(true) is called.
      if (!editor->CheckSelectGroup())
        editor->UnSelectObj(false);
      else if (d->currentObject && d->currentKind == 2)
        editor->SelectObj(d->currentObject, true);
      else
        editor->UnSelectObj(true);
      break;
    default:
      break;
    }
    return 1;
  }
  d->exchange = 0;
  GrDocumentVisualEditor* v = VisualOf(d);
  if (!v) return 1;
  if (d->code == 1 || d->code == 2) {
    SelectionStep(As<SpcObject>(wParam), d, v, d->code);
  } else if (d->code == 0) {
    // Code 0 takes two steps. Say selectFlag is set and the stored group matches the editor's
    // group: this step clears the flag, so the next runs in mode 2 without an object. Without a
    // match the flag stays set, and the next step runs in mode 1 with the current object, if that
    // is of kind 2.
    SelectionStep(nullptr, d, v, 0);
    SpcObject* current = d->selectFlag && d->currentKind == 2 ? d->currentObject : nullptr;
    SelectionStep(current, d, v, d->selectFlag ? 1 : 2);
  }
  return 1;
}

// wParam is an object for a drawing or a model description, but the address of a number for a
// description with its own editor. The editor is tried before the model cast, so a description
// that has both goes to the editor.
LRESULT ApChannelWindow::EvGeometry(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = AsThrough<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (dynamic_cast<GrSpcDescription*>(d) && wParam) {
    SpcObject* object = As<SpcObject>(wParam);
    GrDocumentVisualEditor* v = VisualOf(d);
    if (!object || !v) return 1;
    Activate(v);
    ChangeGeometry(object, v->editor);
    Deactivate(v);
  } else if (DocSpcDescriptionEditor* editor = EditorOf(d)) {
    if (wParam) editor->ChangeGeometry(*Raw<int32_t>(wParam));
  } else if (CmSpcDescription* cm = dynamic_cast<CmSpcDescription*>(d); cm && wParam) {
    if (SpcObject* object = As<SpcObject>(wParam)) Change3DGeometry(object, cm);
  }
  return 1;
}

// Makes sure the parts list named by the buffer style exists, then opens it for editing if that
// was requested. An existing list is only compared with the style, while a missing one is created
// and saved.
LRESULT ApChannelWindow::EvNewPartsList(WPARAM, LPARAM lParam) {
  CmSpcDescription* d = As<CmSpcDescription>(lParam);
  if (!d) return 1;
  SpcBufferStyle* style = d->GetBufferStyle(true);
  if (!style) return 1;
  bool opened = false;
  bool equal = false;
  SpcDocumentEditor* editor = Open(style->name, false, opened);
  if (editor) {
    if (editor->document && editor->document->description)
      equal = editor->document->description->Equal(style->styleName.c_str(), style->value);
  } else {
    SpcDocument* document = new SpcDocument(d, style);
    editor = SpcBlindArr::RegisterNewSpcDocument(document);
    if (editor) {
      document->Init(nullptr);
      document->flags &= ~0x10u;
      document->Save(nullptr, false);
      // Marks the new editor for deletion by Release below. The document has been saved by then,
      // so the edit call can find it by name.
      opened = true;
    } else {
      delete document; // not taken by the library
    }
    d->ReplaceDefTuningOnNew();
  }
  Release(editor, opened);
  // The request is met only if the list was not already open, and it stays set otherwise. Options
  // from the description go along only when the list's style differs or the list is new; an equal
  // style needs none.
  if (style->editRequest && opened) {
    SpcEditOptions options;
    if (!equal) d->SetEditOptions(&options);
    _EditSpecificationDocument(style->name.c_str(), false, false, true, equal ? nullptr : &options);
    style->editRequest = false;
  }
  return 1;
}

LRESULT ApChannelWindow::EvRegulateLeaders(WPARAM wParam, LPARAM lParam) {
  GrDocument* document = As<GrDocument>(lParam);
  if (!document) return 1;
  RegulatePosLeaders(DrawingEditorOf(SpcBlindArr::GetGrDocumentVisualEditor(document)), wParam != 0);
  return 1;
}

LRESULT ApChannelWindow::EvCopy(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  int32_t* row = Raw<int32_t>(wParam);
  if (!d || !row) return 1;
  d->exchange = 0;
  const double id = CopySpcObj(d, DrawingEditorOf(DrawingVisualOf(d)));
  if (id == 0) return 1;
  d->copied = true;
  RefillAtRow(d, id, row);
  // The value depends on the number of blocks after the refill, not on a change as in
  // NewObjectKind: one block gives 2, any other count gives 3.
  d->exchange = 2 + (d->GetCountBlock() != 1 ? 1 : 0);
  return 1;
}

LRESULT ApChannelWindow::EvLinkerDocuments(WPARAM wParam, LPARAM lParam) {
  SpcDocumentLinker* linker = Raw<SpcDocumentLinker>(lParam);
  if (!linker) return 1;
  // With a list the documents are created from it; without one the linker alone is processed.
  if (SpcTextList* list = Raw<SpcTextList>(wParam))
    SpcBlindArr::CreateDocument(linker, list);
  else
    SpcBlindArr::LinkerDocuments(linker);
  return 1;
}

LRESULT ApChannelWindow::EvRefreshValue(WPARAM wParam, LPARAM lParam) {
  SpcDocumentLinker* linker = Raw<SpcDocumentLinker>(wParam);
  if (linker) SpcBlindArr::RefreshValue(linker, Raw<SpcTextList>(lParam));
  return 1;
}

LRESULT ApChannelWindow::EvRemoveLinker(WPARAM wParam, LPARAM lParam) {
  const double* identifier = Raw<const double>(wParam);
  const char* name = Raw<const char>(lParam);
  if (identifier && name) SpcBlindArr::RemoveLinkerDocument(*identifier, name);
  return 1;
}

// The parameters are the other way round than in EvRefreshValue: here the linker comes in lParam
// and the list in wParam. The linker is required, the list may be null.
LRESULT ApChannelWindow::EvRefreshStamp(WPARAM wParam, LPARAM lParam) {
  SpcDocumentLinker* linker = Raw<SpcDocumentLinker>(lParam);
  if (linker) SpcBlindArr::RefreshStamp(linker, Raw<SpcTextList>(wParam));
  return 1;
}

LRESULT ApChannelWindow::EvAdditionParameters(WPARAM wParam, LPARAM lParam) {
  SpcObject* object = As<SpcObject>(lParam);
  if (!object || !object->description) return 1;
  SpcVisualDescription* d = object->description;
  const bool result = SpcEditAdditionParametrs(nullptr, object, wParam != 0);
  // Becomes 1 or 0, so the sender can tell whether the edit was accepted. A locked description
  // still reports this but is not updated.
  d->exchange = result;
  if (result && !d->locked) d->UpdateObject(object, true);
  return 1;
}

LRESULT ApChannelWindow::EvRemoveLinkers(WPARAM, LPARAM lParam) {
  const std::vector<SpcRemoval>* removals = Raw<const std::vector<SpcRemoval>>(lParam);
  if (!removals) return 1;
  for (const SpcRemoval& removal : *removals)
    for (const std::string& name : removal.names)
      SpcBlindArr::RemoveLinkerDocument(removal.identifier, name.c_str());
  return 1;
}

LRESULT ApChannelWindow::EvDocumentInWork(WPARAM wParam, LPARAM lParam) {
  bool* inWork = Raw<bool>(wParam);
  const std::string* name = Raw<const std::string>(lParam);
  // With a missing name the flag is left as it was, so the sender should give it a value
  // beforehand.
  if (inWork && name) *inWork = SpcBlindArr::CheckSpcDocInWork(name->c_str());
  return 1;
}

// Removes one sheet from each listed parts list, finishing each document before the next is
// opened. Names that can't be opened are skipped, yet the list is emptied as a whole at the end,
// so sending the same record again does nothing.
LRESULT ApChannelWindow::EvDeleteSheet(WPARAM, LPARAM lParam) {
  SpcSheetRecord* record = Raw<SpcSheetRecord>(lParam);
  if (!record) return 1;
  for (const std::string& name : record->documents) {
    bool opened = false;
    SpcDocumentEditor* editor = Open(name, false, opened);
    if (!editor) continue;
    editor->DeleteSheetFromSPC(record->sheetName.c_str(), true);
    Finish(editor, opened);
  }
  record->documents.clear();
  return 1;
}

LRESULT ApChannelWindow::EvBufferStyle(WPARAM wParam, LPARAM lParam) {
  const char* name = Raw<const char>(wParam);
  CmSpcDescription* d = As<CmSpcDescription>(lParam);
  if (!name || !d) return 1;
  bool opened = false;
  SpcDocumentEditor* editor = Open(name, true, opened);
  if (!editor) return 1;
  SpcVisualDescription* source = editor->document ? editor->document->description : nullptr;
  const SpcStyle* style = source ? source->GetSpcStyle() : nullptr;
  SpcBufferStyle* buffer = d->GetBufferStyle(true);
  if (style && buffer) {
    // Copied while the source document is still open, because the style belongs to it and Release
    // may delete its editor.
    buffer->styleName = style->name;
    buffer->value = style->value;
  }
  Release(editor, opened);
  // Says that the document could be opened, even if it held no style to copy. When it can't be
  // opened, exchange keeps its old value.
  d->exchange = 1;
  return 1;
}

LRESULT ApChannelWindow::EvTuningSection(WPARAM wParam, LPARAM lParam) {
  int32_t* row = Raw<int32_t>(wParam);
  CmSpcDescription* d = As<CmSpcDescription>(lParam);
  if (!row || !d) return 1;
  const SpcBufferStyle* buffer = d->GetBufferStyle(true);
  if (!buffer) return 1;
  bool opened = false;
  SpcDocumentEditor* editor = Open(buffer->name, false, opened);
  if (!editor) return 1;
  if (SpcDocument* document = editor->document) {
    // Here exchange is an input: it names the section to replace, and the sender must set it
    // before the message.
    SpcTuningSection* section = document->tuning.GetSpcTuningSection(d->exchange);
    int32_t r = *row;
    if (section) {
      section->Assign(&d->tuningSection);
      document->SetAutoModified(true);
      document->flags |= 0x01;
      // Code 0 or 3 redraws with sort mode 0, while 1 and 2 are passed on as the sort mode itself.
      // Any other code stores the section without redrawing.
      if (d->code == 0 || d->code == 3)
        editor->ChangeDrawTable(0, false, &r, d, false);
      else if (d->code == 1 || d->code == 2)
        editor->ChangeDrawTable(d->code, false, &r, d, false);
    }
    // The redraw may move the row, so it works on a copy. The sender gets the new number unless
    // the current kind is 1, in which case its row stays as it was.
    if (d->currentKind != 1) *row = r;
  }
  Close(editor, opened);
  return 1;
}

// For a model description no document is opened: only a visual editor already held by the buffer
// style is told of the change. The list in wParam matters only to the other descriptions.
LRESULT ApChannelWindow::EvPartners(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = AsThrough<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (CmSpcDescription* cm = dynamic_cast<CmSpcDescription*>(d)) {
    const SpcBufferStyle* buffer = cm->GetBufferStyle(true);
    SpcDocumentEditor* visual = buffer ? buffer->visualEditor : nullptr;
    if (visual && visual->document && visual->document->description)
      visual->document->description->SetDescrChanged(true);
  } else if (DocSpcDescriptionEditor* editor = EditorOf(d)) {
    editor->ChangePartner(Raw<SArray<uint16_t>>(wParam));
  }
  return 1;
}

LRESULT ApChannelWindow::EvPositionLeaders(WPARAM wParam, LPARAM lParam) {
  GrSpcDescription* d = As<GrSpcDescription>(lParam);
  if (!d) return 1;
  GrDocumentVisualEditor* v = VisualOf(d);
  if (!v) return 1;
  // Made signed so that the special values -2 and -3 can be compared. Zero means all leaders of
  // the description, anything else its current object.
  const intptr_t mode = static_cast<intptr_t>(wParam);
  if (mode) {
    SpcObject* object = d->currentObject;
    if (!object) return 1;
    Activate(v);
    if (mode != -2 && mode != -3 && object->flag) v->Refresh(0);
    // The code acts like two switches: 1 sets the position, 2 rebuilds the object, 3 does both in
    // this order.
    if (d->code == 1 || d->code == 3) v->SetPositionOnLeader(object->group, d->value16, object->number);
    if (d->code == 2 || d->code == 3) v->SpcRebuildInsFrg(object, nullptr);
    MarkDrawingChanged(d, v);
  } else {
    Activate(v);
    d->ClearPosLeaders();
    d->SetPositionOnLeader();
    d->SortPosLeadersText();
    v->Redraw();
    MarkDrawingChanged(d, v);
  }
  Deactivate(v);
  return 1;
}

// Answers through wParam. The answer starts as true, so a description with nothing to test counts
// as editable. A drawing is editable while its editor's listCount is 0, and for a named model
// description the main window decides, a reply of 0 meaning yes.
LRESULT ApChannelWindow::EvEditability(WPARAM wParam, LPARAM lParam) {
  bool* editable = Raw<bool>(wParam);
  SpcVisualDescription* d = AsThrough<SpcVisualDescription>(lParam);
  if (!editable || !d) return 1;
  *editable = true;
  if (dynamic_cast<GrSpcDescription*>(d)) {
    GrDocumentVisualEditor* v = VisualOf(d);
    if (v && v->editor) *editable = v->editor->listCount == 0;
  } else if (CmSpcDescription* cm = dynamic_cast<CmSpcDescription*>(d)) {
    if (cm->nameObject) {
      const std::string name = cm->nameObject->GetText();
      *editable = ::SendMessage(GetMainWindow(), mainWindowRequest, requestIsEditable,
                                reinterpret_cast<LPARAM>(name.c_str())) == 0;
    }
  }
  return 1;
}

LRESULT ApChannelWindow::EvColumnCheck(WPARAM wParam, LPARAM lParam) {
  CmSpcDescription* d = As<CmSpcDescription>(lParam);
  if (!d) return 1;
  const SpcBufferStyle* buffer = d->GetBufferStyle(true);
  if (!buffer) return 1;
  bool opened = false;
  SpcDocumentEditor* editor = Open(buffer->name, true, opened);
  if (!editor) return 1;
  SpcDocument* document = editor->document;
  SpcVisualDescription* source = document ? document->description : nullptr;
  if (source) {
    // Only a document opened for this call has its columns prepared first; one that was open
    // already is checked as it stands.
    if (opened) source->CheckPutColumns();
    if (d->code != 0)
      d->columnResult2 = source->CheckColumns(2, wParam != 0, true);
    else
      d->columnResult1 = source->CheckColumns(1, wParam != 0, true);
  }
  // Close is not used because saving depends on wParam here. With zero the check leaves the file
  // untouched and the editor is simply deleted.
  if (opened) {
    if (wParam && document) {
      document->flags &= ~0x10u;
      document->Save(nullptr, false);
    }
    delete editor;
  }
  return 1;
}

LRESULT ApChannelWindow::EvSheetPartsList(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  GrSheetEditor* editor = dynamic_cast<GrSheetEditor*>(VisualOf(d));
  if (!editor) return 1;
  // A sheet whose parts list fails its check is given a new setting before visibility is switched,
  // so the switch below works on the updated sheet.
  if (GrSheet* sheet = editor->sheet; sheet && sheet->spc && !sheet->spc->CheckSheetSpc())
    sheet->SetSheetSpc(nullptr, true);
  editor->SetSheetSpcEnableVisible(wParam != 0);
  return 1;
}

LRESULT ApChannelWindow::EvZone(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (dynamic_cast<GrSpcDescription*>(d)) {
    if (GrSheetEditor* editor = dynamic_cast<GrSheetEditor*>(VisualOf(d)))
      editor->RefreshSheet(1, 0, 0, 0, 0);
  } else if (DocSpcDescriptionEditor* editor = EditorOf(d)) {
    // The code decides how wParam is read: as a text pointer when it is not 0, otherwise as an on
    // or off value.
    if (d->code != 0)
      editor->GetNameZone(Raw<const char>(wParam));
    else
      editor->SetEnableZone(wParam != 0);
  }
  return 1;
}

LRESULT ApChannelWindow::EvAttributeTypes(WPARAM wParam, LPARAM) {
  bool* result = Raw<bool>(wParam);
  ApSpcEdit* work = dynamic_cast<ApSpcEdit*>(GetActiveWorkWindow());
  SpcDocumentEditor* editor = work ? SpcBlindArr::GetActiveSpcDocumentEditor(work) : nullptr;
  if (!editor || !editor->document) {
    if (result) *result = false;
    return 1;
  }
  SpcDocument* document = editor->document;
  if (CreateEditAtributeTypes(document->types, GetFrameWindow())) {
    document->SetAutoModified(true);
    document->flags2 |= 0x01;
  }
  // Tells whether there was an active parts list to work on, not whether its types were changed,
  // so it is true after a cancelled edit as well.
  if (result) *result = true;
  return 1;
}

LRESULT ApChannelWindow::EvEditList(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (DocSpcDescriptionEditor* editor = EditorOf(d)) editor->EditList(Raw<SpcTextList>(wParam));
  return 1;
}

LRESULT ApChannelWindow::EvOptionsChanged(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (DocSpcDescriptionEditor* editor = EditorOf(d)) editor->OptionsChanged(Raw<SpcEditOptions>(wParam));
  return 1;
}

LRESULT ApChannelWindow::EvCheckAndSaveAs(WPARAM wParam, LPARAM lParam) {
  SpcDocument* document = As<SpcDocument>(lParam);
  if (!document) return 1;
  if (SpcDocumentEditor* editor = SpcBlindArr::GetSpcDocumentEditor(document))
    editor->CheckAndSaveAs(Raw<const char>(wParam), document->name.c_str());
  return 1;
}

// Sort mode and column flag are taken from the document, not from the message, so the sender must
// store them there first. wParam holds the address of the row.
LRESULT ApChannelWindow::EvChangeDrawTable(WPARAM wParam, LPARAM lParam) {
  SpcDocument* document = As<SpcDocument>(lParam);
  if (!document) return 1;
  if (SpcDocumentEditor* editor = SpcBlindArr::GetSpcDocumentEditor(document))
    editor->ChangeDrawTable(document->sortMode, document->columns, Raw<int32_t>(wParam),
                            document->description, false);
  return 1;
}

LRESULT ApChannelWindow::EvObjectByNumber(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  DocSpcDescriptionEditor* editor = EditorOf(d);
  if (!editor) return 1;
  // Only the low 16 bits count: 0x10002 looks for number 2.
  const uint16_t number = static_cast<uint16_t>(wParam);
  // Exchange is an input here and chooses between comments and ordinary objects. The answer goes
  // into foundObject, which is not touched when there is no editor.
  d->foundObject = d->exchange != 0 ? editor->GetCommentObject(number, d->identifierSlot, d->code)
                                    : editor->GetSpcObject(number, d->identifierSlot, d->code);
  return 1;
}

// lParam is the address of a pointer to the document, which may be a parts list or a drawing. For
// a drawing the current sheet supplies both the description and the editor.
LRESULT ApChannelWindow::EvSheetSpecRefresh(WPARAM, LPARAM lParam) {
  EdObject* document = lParam ? *Raw<EdObject*>(lParam) : nullptr;
  SpcVisualDescription* d = nullptr;
  GrSheetEditor* editor = nullptr;
  if (SpcDocument* spc = dynamic_cast<SpcDocument*>(document)) {
    d = spc->description;
  } else if (GrDocument* drawing = dynamic_cast<GrDocument*>(document)) {
    if (drawing->currentSheet) {
      d = drawing->currentSheet->spc;
      editor = dynamic_cast<GrSheetEditor*>(SpcBlindArr::GetGrDocumentVisualEditor(drawing));
    }
  }
  if (!d) return 1;
  const SpcStyle* style = d->GetSpcStyle();
  // Only styles whose low three kind bits equal 1 are refreshed; kinds 1 and 9 pass, kind 2 does
  // not.
  if (!style || (style->kind & 7) != 1) return 1;
  // The list on the sheet is switched off while its rows are rebuilt and switched on afterwards,
  // so it ends up enabled whatever it was before.
  if (editor) editor->SetSheetSpcEnableVisible(false);
  Refill(d);
  if (editor) editor->SetSheetSpcEnableVisible(true);
  return 1;
}

LRESULT ApChannelWindow::EvOpenDocs(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(lParam);
  if (!d) return 1;
  if (DocSpcDescriptionEditor* editor = EditorOf(d)) editor->OpenDocs(Raw<int32_t>(wParam));
  return 1;
}

// The description comes in wParam and the object in lParam, the reverse of most handlers here.
// Without an editor the equal field keeps its old value.
LRESULT ApChannelWindow::EvEqualObjects(WPARAM wParam, LPARAM lParam) {
  SpcVisualDescription* d = As<SpcVisualDescription>(wParam);
  if (!d) return 1;
  if (DocSpcDescriptionEditor* editor = EditorOf(d))
    d->equal = editor->CheckEqualObjects(As<SpcObject>(lParam));
  return 1;
}

LRESULT ApChannelWindow::EvInPlaceEdit(WPARAM wParam, LPARAM lParam) {
  SpcAbstractElmContainer* container = As<SpcAbstractElmContainer>(lParam);
  const int32_t row = static_cast<int32_t>(wParam);
  TApplication* application = GetApplicationObject();
  // Editing starts only with a main window, an application in state 0, a container and a row other
  // than 0. If one is missing, the container is left as it was.
  if (!GetMainWindow() || !application || application->GetState() != 0 || !container || row == 0) return 1;
  container->StopSubProcess();
  container->EditElement(row, -3);
  WhiteWindowForEditSpcObject(container);
  // Passes on the flag last set by CmInPlaceOn or CmInPlaceOff. Those commands don't reach a
  // container by themselves; it learns of a change at its next edit.
  container->SetInPlaceEdit(inPlaceEdit);
  return 1;
}

LRESULT ApChannelWindow::EvStampParameters(WPARAM wParam, LPARAM lParam) {
  GrSheet* sheet = As<GrSheet>(lParam);
  if (!sheet) return 1;
  const int32_t result = StampEditAdditionParametrs(nullptr, sheet);
  if (bool* stored = Raw<bool>(wParam)) *stored = result != 0;
  // Returns the dialog's own result, not the fixed 1, so a sender that passes zero in wParam still
  // gets the answer.
  return result;
}

void ApChannelWindow::CmInPlaceOn() { inPlaceEdit = true; }

void ApChannelWindow::CmInPlaceOff() { inPlaceEdit = false; }

// On success the window stays alive, and no pointer to it is kept here. The caller learns only
// whether the window could be made.
bool GENERATEPROJECTWINDOW() {
  ApChannelWindow* window = new ApChannelWindow();
  if (window->Create()) return true;
  delete window; // a window that could not be made leaves nothing behind
  return false;
}

int32_t PRJGETCURVERSION() { return 0x0590005C; }

void ProjectTail() {}

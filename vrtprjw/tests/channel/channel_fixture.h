// What the channel window's tests share: a host main window that answers the channel window's
// requests (message 0x70E), the window made by GENERATEPROJECTWINDOW, a recording stand-in of the
// editors, and fixture objects of both description kinds with their editors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/editors/drawing.h"
#include "platform/editors/frame.h"
#include "platform/editors/implementation.h"
#include "platform/editors/parts_list.h"
#include "platform/winui/classlib/application.h"
#include "vrtprjw/channel/channel_window.h"

namespace channel_test {

using Lines = std::vector<std::string>;

// The host's main window: keeps every request 0x70E it gets (its wParam and, for a record, the
// record's bytes; for a text, the text) and answers `answer`.
class HostWindow : public TWindow {
public:
  HostWindow() : TWindow(nullptr, "host") {}

  // At most one of record and text is filled; with a zero lParam both stay empty and the kind
  // alone is kept.
  struct Request {
    WPARAM kind = 0;
    std::vector<uint8_t> record;
    std::string text;
  };
  std::vector<Request> requests;
  LRESULT answer = 0;

  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TWindow::Find(info); }

private:
  // Copies the data at once, since the sender's memory need only last for the call. Kind 5 must
  // point to at least 32 readable bytes, and a nonzero lParam of another kind to a zero-terminated
  // text.
  LRESULT EvRequest(WPARAM wParam, LPARAM lParam) {
    Request request;
    request.kind = wParam;
    if (wParam == 5 && lParam) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(lParam);
      request.record.assign(bytes, bytes + 32);
    } else if (lParam) {
      request.text = reinterpret_cast<const char*>(lParam);
    }
    requests.push_back(request);
    return answer;
  }
  static const TResponseTableEntry table[];
};
// Inline, because several test sources may include this header and would otherwise each define the
// table. The empty entry ends it.
inline const TResponseTableEntry HostWindow::table[] = {EvMessage<HostWindow, &HostWindow::EvRequest>(0x70E),
                                                        {}};

// Passes the address on without any base class adjustment, so the argument's type must be the one
// the handler reads back.
template <class T>
LPARAM P(T* object) {
  return reinterpret_cast<LPARAM>(object);
}

// Holds a small linked world of drawings, parts lists and editors as plain members. Every test
// gets a new fixture, so it may rewire these objects freely after SetUp.
class ChannelFixture : public ::testing::Test {
public:
  // The order matters: the channel window takes the application's main window as its parent, so
  // the host must exist and be registered before GENERATEPROJECTWINDOW runs. Name comes after the
  // window is found, because it also names the channel.
  void SetUp() override {
    ASSERT_TRUE(host.Create());
    GetApplicationObject()->SetMainWindow(&host);
    GetApplicationObject()->SetState(0);
    ASSERT_TRUE(GENERATEPROJECTWINDOW());
    ASSERT_FALSE(host.GetChildren().empty());
    // The window just made is the host's last child; the cast gives null for any other class,
    // which the next check catches.
    channel = dynamic_cast<ApChannelWindow*>(host.GetChildren().back());
    ASSERT_NE(channel, nullptr);
    // Drops what was recorded while the window was being created, such as its registration with
    // the file observer, so that Calls starts with the message under test.
    recorder.Clear();
    Link();
    Name();
    DefaultAnswers();
  }
  // The host is a member and dies with the fixture, so the application must stop pointing to it
  // first.
  void TearDown() override {
    GetApplicationObject()->SetMainWindow(nullptr);
    GetApplicationObject()->SetState(0);
  }

  // Sends rather than posts, because the window consumes queued messages before they reach a
  // handler. On return the handler has finished, and its answer, records and written results can
  // be checked.
  LRESULT Send(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(channel->GetHandle(), msg, wParam, lParam);
  }
  const Lines& Calls() const { return recorder.Calls(); }

  // The free GetSpcDocumentEditor: names in `toOpen` are opened for the call (a new editor of
  // spcDocument, "newed"), every other name finds the open editor sed.
  void OpenAnswers(std::vector<std::string> toOpen) {
    // The list is captured by value because the answer runs later, when the parameter is gone.
    // With "a.spw" in the list, a request for it sets the flag and gets a new editor; "b.spw" gets
    // sed and leaves the flag untouched.
    recorder.Answer("GetSpcDocumentEditor", [this, toOpen](const EdCall& call) {
      for (const std::string& name : toOpen)
        if (name == call.args[0].s) {
          *call.Arg<bool>(1) = true;
          // Not deleted here: an editor opened for the call is the handler's to delete. Its name
          // makes the calls on it distinguishable from those on sed.
          auto* editor = new SpcDocumentEditor(&spcDocument);
          recorder.Name(editor, "newed");
          return EdValue(editor);
        }
      return EdValue(&sed);
    });
  }
  // The style dialog: `edit` changes the copies it gets, and Execute gives `result`.
  template <class Edit>
  void StyleDialog(int32_t result, Edit edit) {
    // Arguments 1 to 3 are dereferenced, so the handler must pass real copies. The edit is held in
    // a const closure, so a lambda marked mutable will not compile here.
    recorder.Answer("CreateSpcStyleDlg", [this, edit](const EdCall& call) {
      edit(*call.Arg<SpcStyle>(1), *call.Arg<SpcTuningStyle>(2), *call.Arg<int32_t>(3));
      auto* dialog = new SpcStyleDlg();
      recorder.Name(dialog, "dlg");
      return EdValue(dialog);
    });
    recorder.Answer("SpcStyleDlg::Execute", EdValue(result));
  }

  HostWindow host;
  ApChannelWindow* channel = nullptr;
  // Declared ahead of the editor objects, so it is destroyed after them.
  EdRecorder recorder;

  GrDocument drawing;
  GrSheet sheet;
  GrDocumentEditor ged;
  GrSheetEditor vis; // the drawing's visual editor
  MdBaseGroup visGroup;
  MdBaseGroup firstGroup;
  SelectGroupsContainer groups;
  GrSpcDescription gr;
  CmSpcDescription cm;
  DocSpcDescription doc;
  DocSpcDescriptionEditor ded;
  SpcDocument spcDocument;
  // Built from spcDocument, which therefore has to stay declared above it.
  SpcDocumentEditor sed{&spcDocument};
  SpcEditWindow editWindow;
  SpcSortContainer sortContainer;
  SpcStyle style{"ГОСТ 2.106", 1.5, 8};
  SpcTuningStyle tuning;
  SpcTuningSection section;
  SpcBufferStyle buffer{"parts.spw", "", 0.0, false, nullptr};
  SpcObject object;
  SpcObject current;
  SpcObject found;
  SpcObject nameObject;
  SpcGraphObject graphObject;
  SpcLinkObject link;
  SpcObject target;
  ApSpcEdit work;
  TWindow frame{nullptr, "frame"};
  int32_t row = 5;
  SpcVisualDescription* slot = nullptr; // for the messages that get a pointer to a description
  EdObject* documentSlot = nullptr;

private:
  // Ties each description to its own kind of owner: gr to the drawing and its sheet, doc to
  // spcDocument, cm to the edit window. The links between doc and spcDocument run both ways and
  // must be changed together.
  void Link() {
    drawing.docType = 1;
    drawing.currentSheet = &sheet;
    sheet.spc = &gr;
    ged.document = &drawing;
    vis.editor = &ged;
    vis.group = &visGroup;
    vis.sheet = &sheet;
    for (SpcVisualDescription* d :
         {static_cast<SpcVisualDescription*>(&gr), static_cast<SpcVisualDescription*>(&cm),
          static_cast<SpcVisualDescription*>(&doc)}) {
      // All three descriptions share these four objects, so a change made through one is seen
      // through the others.
      d->tuning = &tuning;
      d->sortContainer = &sortContainer;
      d->selectGroups = &groups;
      d->nameObject = &nameObject;
    }
    gr.grDocument = &drawing;
    doc.spcDocument = &spcDocument;
    cm.editWindow = &editWindow;
    spcDocument.description = &doc;
    spcDocument.name = "parts.spw";
    object.identifier = 11;
    // The object starts out in the drawing's description; a test for another kind has to point it
    // elsewhere.
    object.description = &gr;
    link.name = "link";
    link.identifier = 2.5;
  }
  // Gives addresses the names that expected call lines use, as in
  // "GetActiveSpcDocumentEditor(work)". The partner texts of cm and doc share one name, so a line
  // mentioning them reads the same for both kinds.
  void Name() {
    const std::pair<const void*, const char*> names[] = {
        {&drawing, "drawing"},
        {&sheet, "sheet"},
        {&ged, "ged"},
        {&vis, "vis"},
        {&visGroup, "visgroup"},
        {&firstGroup, "group"},
        {&groups, "groups"},
        {&gr, "gr"},
        {&cm, "cm"},
        {&doc, "doc"},
        {&ded, "ded"},
        {&spcDocument, "spcdoc"},
        {&sed, "sed"},
        {&editWindow, "win"},
        {&sortContainer, "sort"},
        {&style, "style"},
        {&tuning, "tuning"},
        {&section, "section"},
        {&buffer, "buffer"},
        {&object, "obj"},
        {&current, "current"},
        {&found, "found"},
        {&nameObject, "name"},
        {&graphObject, "gobj"},
        {&link, "link"},
        {&target, "target"},
        {&work, "work"},
        {&frame, "frame"},
        {channel, "channel"},
        {&spcDocument.tuning, "doctuning"},
        {&cm.tuningSection, "cmsection"},
        {&cm.partnerText, "partner"},
        {&doc.partnerText, "partner"},
    };
    // The loop's own object hides the fixture member of that name.
    for (const auto& [object, name] : names) recorder.Name(object, name);
  }
  void DefaultAnswers() {
    recorder.Answer("SpcBlindArr::GetSpcDescriptionEditor", EdValue(&ded));
    recorder.Answer("SpcBlindArr::GetGrDocumentVisualEditor",
                    EdValue(static_cast<GrDocumentVisualEditor*>(&vis)));
    recorder.Answer("SpcBlindArr::GetSpcDocumentEditor", EdValue(&sed));
    // This 9 and the 4 below differ, so a written result shows which call supplied it.
    recorder.Answer("SpcVisualDescription::FillCommonArray", EdValue(9));
    recorder.Answer("SpcVisualDescription::GetParentBlockNumb", EdValue(4));
    recorder.Answer("SpcObject::GetText", EdValue(std::string("Лист 1")));
    recorder.Answer("CmSpcDescription::GetBufferStyle", EdValue(&buffer));
    // With an empty list every name counts as already open and yields sed; a test calls
    // OpenAnswers again to have some opened.
    OpenAnswers({});
  }
};

} // namespace channel_test

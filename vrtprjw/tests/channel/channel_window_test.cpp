/*
 * Checks the life of the channel window that GENERATEPROJECTWINDOW creates: its attributes, its
 * parent, the call it makes on creation and what its destruction undoes. Fixture tests start with
 * one such window already made under a host main window, while some plain tests set up the main
 * window themselves, as an object, as a bare handle or not at all. A recorder logs the calls into
 * the editors and supplies their answers, and tests clear it to drop what their own set-up logged.
 * Main window and file observer are shared by the whole process, so a test has to undo what it
 * sets there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/vrtsys/dialogs/file_observer.h"
#include "platform/winui/window/message_queue.h"
#include "vrtprjw/channel/project_window.h"
#include "vrtprjw/tests/channel/channel_fixture.h"

namespace {

using ChannelWindowHost = channel_test::ChannelFixture;
using channel_test::HostWindow;
using channel_test::Lines;
using channel_test::P;

std::string TempFile(const char* name) {
  // The process id keeps test programs running side by side from sharing a file. The file is
  // neither created nor removed here; the caller does both.
  return std::string(::testing::TempDir()) + "vrtprjw_" + std::to_string(::getpid()) + "_" + name;
}

TEST(ChannelWindow, ExportsTheVersionStamp) {
  EXPECT_EQ(PRJGETCURVERSION(), 0x0590005C);
  ProjectTail(); // does nothing
}

TEST_F(ChannelWindowHost, IsAHiddenOnePixelChildOfTheMainWindow) {
  const HWND h = channel->GetHandle();
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(GetWindowText(h), "ChannelWindow");
  EXPECT_EQ(GetParent(h), host.GetHandle());
  EXPECT_EQ(channel->GetParentO(), &host);
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(h, GWL_STYLE)) & WS_VISIBLE, 0u);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(channel->Attr.X, 1);
  EXPECT_EQ(channel->Attr.Y, 1);
  EXPECT_EQ(channel->Attr.W, 1);
  EXPECT_EQ(channel->Attr.H, 1);
  EXPECT_EQ(TWindow::GetWindowPtr(h), channel);
}

TEST_F(ChannelWindowHost, ASecondCallMakesASecondWindowAndRegistersIt) {
  ASSERT_TRUE(GENERATEPROJECTWINDOW());
  ASSERT_EQ(host.GetChildren().size(), 2u);
  auto* second = dynamic_cast<ApChannelWindow*>(host.GetChildren().back());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, channel);
  EXPECT_NE(second->GetHandle(), channel->GetHandle());
  // One record for two windows: the registration of the fixture's own window is no longer in the
  // log, so the single entry belongs to the second window.
  ASSERT_EQ(recorder.Records().size(), 1u);
  EXPECT_EQ(recorder.Records()[0].name, "SpcBlindArr::RegisterObservedFiles");
  EXPECT_EQ(recorder.Records()[0].Arg<TWindow>(0), second);
}

TEST_F(ChannelWindowHost, PostedMessagesAreConsumedWithoutACall) {
  SyFileNotice notice;
  std::strcpy(notice.path, "/tmp/posted");
  // The notice keeps its default kind, which counts as a change. That the same notice does cause a
  // call when sent, further down, shows that the silence here comes from posting and not from the
  // data.
  ASSERT_TRUE(::PostMessage(channel->GetHandle(), 0x606, 0, P(&notice)));
  ASSERT_TRUE(::PostMessage(channel->GetHandle(), 0x688, 0, P(&doc)));
  PumpMessages();
  EXPECT_EQ(PostedCount(), 0u);
  EXPECT_TRUE(Calls().empty());
  // The same message sent is handled.
  EXPECT_EQ(Send(0x606, 0, P(&notice)), 1);
  EXPECT_EQ(Calls(), (Lines{"SpcBlindArr::FilesChanged(\"/tmp/posted\")"}));
}

TEST_F(ChannelWindowHost, EnableWindowReportsWhetherItWasDisabled) {
  // The result is the state before the call: false here because the window starts enabled, true in
  // the next call because this one has just disabled it.
  EXPECT_FALSE(channel->EnableWindow(false));
  EXPECT_FALSE(IsWindowEnabled(channel->GetHandle()));
  EXPECT_TRUE(channel->EnableWindow(true));
  EXPECT_TRUE(IsWindowEnabled(channel->GetHandle()));
}

TEST_F(ChannelWindowHost, FileChangesArriveFromTheObserverAndEndWithTheWindow) {
  SyFileObserver::Reset();
  const std::string file = TempFile("observed.spw");
  // The temporary stream closes at the end of the statement, so the first content is on disk
  // before the window registers the file.
  std::ofstream(file) << "first";
  // The parts list library registers the files the window shows.
  recorder.Answer("SpcBlindArr::RegisterObservedFiles", [&](const EdCall& call) {
    // Runs inside GENERATEPROJECTWINDOW, so the window must already have its handle when it asks
    // for registration; the observer keeps its files by handle.
    SyFileObserver::Register(static_cast<const TWindow*>(call.args[0].p)->GetHandle(), {file});
    return EdValue();
  });
  ASSERT_TRUE(GENERATEPROJECTWINDOW());
  auto* second = dynamic_cast<ApChannelWindow*>(host.GetChildren().back());
  ASSERT_NE(second, nullptr);
  const HWND h = second->GetHandle();
  EXPECT_EQ(SyFileObserver::Files(h), std::vector<std::string>{file});
  recorder.Clear();
  // The text grows from 5 to 14 characters, so the two states differ in size even if both writes
  // fall into the same clock tick.
  std::ofstream(file) << "second, longer";
  EXPECT_EQ(SyFileObserver::Check(), 1);
  EXPECT_EQ(Calls(), (Lines{"SpcBlindArr::FilesChanged(\"" + file + "\")"}));
  // Deleting the window has to end its registration; the file itself is unlinked only afterwards,
  // so an empty list cannot be the result of a vanished file.
  delete second;
  EXPECT_TRUE(SyFileObserver::Files(h).empty());
  ::unlink(file.c_str());
  SyFileObserver::Reset();
}

TEST(ChannelWindow, TheMainWindowDestroyingItsChildrenUnregistersThem) {
  channel_test::HostWindow* host = new channel_test::HostWindow();
  ASSERT_TRUE(host->Create());
  // Must come before GENERATEPROJECTWINDOW, which takes the parent from the application's main
  // window.
  GetApplicationObject()->SetMainWindow(host);
  EdRecorder recorder;
  recorder.Answer("SpcBlindArr::RegisterObservedFiles", [](const EdCall& call) {
    SyFileObserver::Register(static_cast<const TWindow*>(call.args[0].p)->GetHandle(), {"/tmp/any.spw"});
    return EdValue();
  });
  ASSERT_TRUE(GENERATEPROJECTWINDOW());
  // The handle is copied because the window object is gone once the host is deleted; afterwards it
  // serves only as a key for the lookup.
  const HWND h = host->GetChildren().back()->GetHandle();
  EXPECT_EQ(SyFileObserver::Files(h).size(), 1u);
  delete host; // deletes its children
  EXPECT_TRUE(SyFileObserver::Files(h).empty());
  EXPECT_EQ(GetApplicationObject()->GetMainWindow(), nullptr);
}

TEST(ChannelWindow, AMainWindowOfTheWindowSystemAloneIsTheParentByItsHandle) {
  // A window without a TWindow object has no list of children, so the new window is looked up
  // through GW_CHILD and then mapped back to its object.
  const HWND raw = CreateWindowObject(nullptr, "raw main");
  ASSERT_TRUE(SetAppMainWindow(raw));
  EdRecorder recorder;
  ASSERT_TRUE(GENERATEPROJECTWINDOW());
  const HWND h = GetWindow(raw, GW_CHILD);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetWindowText(h), "ChannelWindow");
  TWindow* window = TWindow::GetWindowPtr(h);
  ASSERT_NE(dynamic_cast<ApChannelWindow*>(window), nullptr);
  EXPECT_FALSE(IsWindowVisible(h));
  delete window; // no object owns it
  DestroyWindow(raw);
}

TEST(ChannelWindow, WithoutAMainWindowItIsAHiddenTopLevelWindow) {
  // Precondition: earlier tests must have taken down their main window, otherwise the new window
  // would get a parent.
  ASSERT_EQ(GetAppMainWindow(), nullptr);
  EdRecorder recorder;
  ASSERT_TRUE(GENERATEPROJECTWINDOW());
  ASSERT_EQ(recorder.Records().size(), 1u);
  // No parent lists this window, so the recorded argument is the way to reach it. The record holds
  // an untyped pointer, hence the cast back to TWindow before dynamic_cast checks the class.
  auto* window = static_cast<TWindow*>(const_cast<void*>(recorder.Records()[0].args[0].p));
  ASSERT_NE(dynamic_cast<ApChannelWindow*>(window), nullptr);
  EXPECT_EQ(GetParent(window->GetHandle()), nullptr);
  EXPECT_FALSE(IsWindowVisible(window->GetHandle()));
  delete window;
}

// Notes the parameters and then forwards to the base, so one message shows both that the override
// is reached and that the usual calls still follow.
class FilesWatcher : public ApChannelWindow {
public:
  LRESULT OnFilesChanged(WPARAM wParam, LPARAM lParam) override {
    seen.emplace_back(wParam, lParam);
    return ApChannelWindow::OnFilesChanged(wParam, lParam);
  }
  std::vector<std::pair<WPARAM, LPARAM>> seen;
};

TEST_F(ChannelWindowHost, Message605GoesThroughTheVirtualOnFilesChanged) {
  auto* watcher = new FilesWatcher(); // a child of the host, which deletes it
  ASSERT_TRUE(watcher->Create());
  recorder.Clear();
  SyFileNotice notice;
  notice.kind = 1; // not a change: the files are registered anew
  EXPECT_EQ(::SendMessage(watcher->GetHandle(), 0x605, P(&cm), P(&notice)), 1);
  ASSERT_EQ(watcher->seen.size(), 1u);
  EXPECT_EQ(watcher->seen[0].first, static_cast<WPARAM>(P(&cm)));
  EXPECT_EQ(Calls(), (Lines{"SpcBlindArr::RegisterObservedFiles(cm)"}));
}

TEST_F(ChannelWindowHost, InPlaceEditCommandsSetTheFlagThat6DAHandsOn) {
  SpcAbstractElmContainer container;
  recorder.Name(&container, "container");
  struct Case {
    uint32_t command; // 0: none
    int32_t state;
    WPARAM row;
    bool withContainer;
    Lines calls;
  };
  const Case cases[] = {
      {0x6D8,
       0,
       3,
       true,
       {"container->StopSubProcess()", "container->EditElement(3, -3)",
        "WhiteWindowForEditSpcObject(container)", "container->SetInPlaceEdit(true)"}},
      {0x6D9,
       0,
       3,
       true,
       {"container->StopSubProcess()", "container->EditElement(3, -3)",
        "WhiteWindowForEditSpcObject(container)", "container->SetInPlaceEdit(false)"}},
      {0x6D8, 1, 3, true, {}}, // the application is busy
      {0, 0, 0, true, {}},     // no row
      {0, 0, 3, false, {}},    // no container
  };
  for (const Case& c : cases) {
    recorder.Clear();
    // The command sets the flag even in the busy row; the state only stops what 0x6DA does
    // afterwards. Rows with command 0 keep the flag of the row before them.
    if (c.command) Send(WM_COMMAND, c.command, 0);
    EXPECT_EQ(ApChannelWindow::InPlaceEdit(),
              c.command ? c.command == 0x6D8 : ApChannelWindow::InPlaceEdit());
    GetApplicationObject()->SetState(c.state);
    EXPECT_EQ(Send(0x6DA, c.row, c.withContainer ? P(&container) : 0), 1);
    EXPECT_EQ(Calls(), c.calls) << c.command << " " << c.state << " " << c.row;
  }
  // The flag is static and outlives the fixture, so it is put back to false for the tests that
  // follow.
  Send(WM_COMMAND, 0x6D9, 0);
  EXPECT_FALSE(ApChannelWindow::InPlaceEdit());
}

TEST(ProjectWindow, IsAFrameChildWithItsOwnClassName) {
  ApProjectWindow window(nullptr, "project");
  EXPECT_STREQ(window.GetClassName(), "ApProjectWindow");
  TEventInfo info(0x605);
  EXPECT_FALSE(window.Find(info)); // an empty table of its own, then its base's
  ASSERT_TRUE(window.Create());
  EXPECT_EQ(GetClassName(window.GetHandle()), "ApProjectWindow");
}

} // namespace

/*
 * Drives the provider as a host does, by member name through its automation object, and checks its
 * answers, its message boxes and the calls that reach the test connection manager. Setting a sink
 * makes the provider load that manager and register, first with version 200 and, if the version is
 * refused, with 100; Shutdown undoes both. The first tests cover the member table and the answers
 * without a registration, the later ones registration, both sink forms, error messages and object
 * lifetime. Many checks count references or live objects, so the order of AddRef, Release and
 * Unbind matters.
 */
#include "odmagate/provider/os_provider.h"

#include <gtest/gtest.h>

#include "odmagate/provider/messages.h"
#include "odmagate/provider/server.h"
#include "odmagate/tests/provider/host_sinks.h"
#include "odmagate/tests/provider/provider_check.h"
#include "platform/automation/detail/server_count.h"
#include "platform/automation/message_loop.h"
#include "platform/automation/proxy.h"
#include "platform/winui/window/window.h"

using odmagate_test::Boxes;
using odmagate_test::DmsControl;
using odmagate_test::dmsPath;
using odmagate_test::FileNameOf;
using odmagate_test::HostProviderSink;
using odmagate_test::HostProviderSinkInterface;
using odmagate_test::LiveCount;
using odmagate_test::LoadedDms;
using odmagate_test::PlainObject;
using odmagate_test::RegisterConnectionManager;
using odmagate_test::Serve;
using odmagate_test::Utf8;

namespace {

// The UTF-8 text of a resource, as a box shows it.
std::string Text(uint32_t id) { return Cp1251ToUtf8(ResourceText(id)); }

// A provider served through its automation object and driven by name, and a host with a main
// window and a provider sink of each form.
class ProviderObjectTest : public odmagate_test::ProviderTest {
protected:
  // Serve hands over one reference and Bind takes its own, so after the Release the proxy alone
  // keeps the provider alive. The sink works the other way round: the test holds sinkObject_
  // itself and can see from its count whether the provider still has a reference.
  ProviderObjectTest() {
    provider_ = new ODMA_OSProvider;
    IDispatch* object = Serve(provider_, ODMA_OSProvider::AutoClass());
    proxy_.Bind(object);
    object->Release();
    window_ = CreateWindowObject(nullptr, "host");
    hostSink_ = new HostProviderSink;
    hostSink_->answers.mainWindow = static_cast<int32_t>(HandleNumberOfWindow(window_));
    sinkObject_ = Serve(hostSink_, HostProviderSink::Class());
  }
  // The provider goes first, while the sink and the window it may refer to still exist.
  ~ProviderObjectTest() override {
    proxy_.Unbind(); // the last reference: the provider is deleted
    sinkObject_->Release();
    DestroyWindow(window_);
  }

  // True says only that the sink was taken. Registration can fail all the same, so tests ask
  // IsRegistered separately.
  bool SetSink() { return proxy_.CallBool(u"XFSVC_SetSink", {Variant(sinkObject_)}); }
  // Member `name` called with `args`; S_OK or the failure, `*result` its result.
  HRESULT Call(const char16_t* name, std::vector<Variant> args, Variant* result) {
    // Looks the name up first and invokes by the id found, as a late-bound client does. Unlike the
    // proxy's typed calls this keeps the HRESULT and the plain Variant, so a test can tell a
    // failed call from a member that answered with an empty or zero value.
    const char16_t* names[] = {name};
    int32_t id = 0;
    const HRESULT found = proxy_.GetDispatch()->GetIDsOfNames(names, 1, LOCALE_EN_US, &id);
    if (FAILED(found)) return found;
    return proxy_.GetDispatch()->Invoke(id, LOCALE_EN_US, DISPATCH_METHOD, DispParams{std::move(args)},
                                        result, nullptr, nullptr);
  }
  uint32_t WindowNumber() const { return HandleNumberOfWindow(window_); }
  // The log line of one registration, for example "ODMRegisterApp 200 ODMA32.Vertal5 " followed by
  // the window number in decimal. The environment is 0 when the host gives no window.
  std::string Registration(uint16_t version, uint32_t environment) const {
    return "ODMRegisterApp " + std::to_string(version) + " ODMA32.Vertal5 " + std::to_string(environment);
  }

  // Not owned: valid only while the object behind proxy_ lives. A test that calls Unbind must not
  // use it afterwards.
  ODMA_OSProvider* provider_;
  TAutoProxy proxy_;
  HWND window_;
  HostProviderSink* hostSink_;
  IDispatch* sinkObject_;
};

} // namespace

// The order of the table is part of what is checked, because a member's place decides the id under
// which clients call it.
TEST(ProviderClass, ListsTheMembersInOrderWithTheirArgumentsAndTypes) {
  const TAutoClass& description = ODMA_OSProvider::AutoClass();
  EXPECT_EQ(description.GetName(), u"ODMA_OSProvider");
  EXPECT_EQ(description.GetDocumentation(), u"Vertal ODMA Connection Manager");
  EXPECT_NE(description.GetDestructor(), nullptr);
  const struct {
    const char16_t* name;
    VARTYPE result;
    std::vector<TAutoArg> args;
  } members[] = {
      {u"XFSVC_Name", VT_BSTR, {}},
      {u"XFSVC_SetSink", VT_BOOL, {{u"sink", VT_DISPATCH}}},
      {u"XFSVC_Shutdown", VT_BOOL, {}},
      {u"XFSVC_SaveName", VT_I2, {}},
      {u"XFSVC_SaveNameDoc", VT_I2, {{u"sink", VT_DISPATCH}}},
      {u"XFSVC_OpenName", VT_I2, {{u"directReadOnly", VT_BOOL}}},
      {u"XFSVC_OpenNames", VT_I2, {{u"directReadOnly", VT_BOOL}}},
      {u"XFSVC_SetAccess", VT_BOOL, {{u"fileName", VT_BSTR}, {u"readOnly", VT_BOOL}}},
      {u"XFSVC_StartOpenDoc", VT_BSTR, {{u"docID", VT_BSTR}, {u"readOnly", VT_BOOL}}},
      {u"XFSVC_JustOpen", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_DISPATCH}}},
      {u"XFSVC_JustSave", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_DISPATCH}}},
      {u"XFSVC_JustClose", VT_BOOL, {{u"fileName", VT_BSTR}}},
      {u"XFSVC_IsRelationSupport", VT_BOOL, {}},
      {u"XFSVC_GetProviderID", VT_BSTR, {}},
      {u"XFSVC_IsProviderID", VT_BOOL, {{u"providerId", VT_BSTR}}},
      {u"XFSVC_SaveRelation", VT_BSTR, {{u"mainFileName", VT_BSTR}, {u"fileName", VT_BSTR}}},
      {u"XFSVC_OpenRelation",
       VT_BOOL,
       {{u"mainFileName", VT_BSTR}, {u"fileName", VT_BSTR}, {u"docInfo", VT_BSTR}}},
      {u"XFSVC_Title", VT_BSTR, {{u"fileName", VT_BSTR}}},
      {u"XFSVC_IsProvided", VT_BOOL, {{u"fileName", VT_BSTR}}},
      {u"XFSVC_GetAccessMode", VT_I2, {{u"fileName", VT_BSTR}}},
      {u"XFSVC_IsEnableTuning", VT_BOOL, {}},
      {u"XFSVC_Tuning", VT_BOOL, {{u"hWndParent", VT_I4}}},
      {u"XFSVC_SetSink2", VT_BOOL, {{u"sink", VT_UNKNOWN}}},
      {u"XFSVC_SaveNameDoc2", VT_I2, {{u"sink", VT_UNKNOWN}}},
      {u"XFSVC_JustOpen2", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_UNKNOWN}}},
      {u"XFSVC_JustSave2", VT_BOOL, {{u"fileName", VT_BSTR}, {u"sink", VT_UNKNOWN}}},
      {u"XFSVC_GetDocAttrByName", VT_BSTR, {{u"docName", VT_BSTR}, {u"attrName", VT_BSTR}}},
      {u"XFSVC_SetDocAttrByName",
       VT_BOOL,
       {{u"docName", VT_BSTR}, {u"attrName", VT_BSTR}, {u"value", VT_BSTR}}},
  };
  // Stops the test before the loop if the counts differ, since the loop indexes the table of 28
  // rows by the description's count.
  ASSERT_EQ(description.GetCount(), 28);
  for (int32_t i = 0; i < description.GetCount(); ++i) {
    const TAutoMember& member = description.GetMember(i);
    const auto& expected = members[i];
    SCOPED_TRACE(Cp1251ToUtf8(Utf16ToCp1251(expected.name)));
    EXPECT_EQ(member.name, expected.name);
    // XFSVC_Name at index 0 is the one property; the other 27 members are methods.
    EXPECT_EQ(member.kind, i == 0 ? autoProperty : autoMethod);
    EXPECT_EQ(member.type, expected.result);
    // Has to match before the inner loop, which uses one index for both argument lists.
    ASSERT_EQ(member.args.size(), expected.args.size());
    for (size_t a = 0; a < member.args.size(); ++a) {
      EXPECT_EQ(member.args[a].name, expected.args[a].name);
      EXPECT_EQ(member.args[a].type, expected.args[a].type);
    }
    EXPECT_NE(member.build, nullptr);
  }
}

// Ids are positions counted from 1: XFSVC_Name gets 1 and XFSVC_SetDocAttrByName 28. A member
// inserted in the middle would shift the id of every member after it.
TEST_F(ProviderObjectTest, TheMembersAreBoundByName) {
  const TAutoClass& description = ODMA_OSProvider::AutoClass();
  for (int32_t i = 0; i < description.GetCount(); ++i) {
    const char16_t* names[] = {description.GetMember(i).name.c_str()};
    int32_t id = 0;
    ASSERT_EQ(proxy_.GetDispatch()->GetIDsOfNames(names, 1, LOCALE_EN_US, &id), S_OK);
    EXPECT_EQ(id, i + 1);
  }
  const char16_t* unknown[] = {u"XFSVC_NoSuchMember"};
  int32_t id = 0;
  EXPECT_EQ(proxy_.GetDispatch()->GetIDsOfNames(unknown, 1, LOCALE_EN_US, &id), DISP_E_UNKNOWNNAME);
}

// Without a registration each member gives a neutral answer that lets the host go on by itself: -1
// from the save and open members, true from the notices about a file, the file name as its own
// title. The document sinks passed in are not called either, as the empty log shows.
TEST_F(ProviderObjectTest, BeforeASinkIsSetTheMembersAnswerAsNotRegisteredWithoutAMessage) {
  // Makes the library available, so that finding it not loaded at the end means no member tried to
  // use it.
  RegisterConnectionManager(dmsPath);
  const std::u16string file = u"/home/user/Деталь.cdw";
  const struct {
    const char16_t* member;
    std::vector<Variant> args;
    Variant expected;
  } cases[] = {
      {u"XFSVC_SaveName", {}, Variant(int16_t{-1})},
      {u"XFSVC_SaveNameDoc", {Variant(sinkObject_)}, Variant(int16_t{-1})},
      {u"XFSVC_SaveNameDoc2", {Variant(static_cast<IUnknown*>(sinkObject_))}, Variant(int16_t{-1})},
      {u"XFSVC_OpenName", {Variant(false)}, Variant(int16_t{-1})},
      {u"XFSVC_OpenNames", {Variant(true)}, Variant(int16_t{-1})},
      {u"XFSVC_SetAccess", {Variant(file), Variant(false)}, Variant(true)},
      {u"XFSVC_JustOpen", {Variant(file), Variant(sinkObject_)}, Variant(true)},
      {u"XFSVC_JustOpen2", {Variant(file), Variant(static_cast<IUnknown*>(sinkObject_))}, Variant(true)},
      {u"XFSVC_JustSave", {Variant(file), Variant(sinkObject_)}, Variant(true)},
      {u"XFSVC_JustSave2", {Variant(file), Variant(static_cast<IUnknown*>(sinkObject_))}, Variant(true)},
      {u"XFSVC_JustClose", {Variant(file)}, Variant(true)},
      {u"XFSVC_IsProvided", {Variant(file)}, Variant(false)},
      {u"XFSVC_GetAccessMode", {Variant(file)}, Variant(int16_t{0})},
      {u"XFSVC_Title", {Variant(file)}, Variant(file)},
      {u"XFSVC_StartOpenDoc", {Variant(u"DOC-1"), Variant(true)}, Variant(u"DOC-1")},
      {u"XFSVC_SaveRelation", {Variant(file), Variant(file)}, Variant(u"")},
      {u"XFSVC_OpenRelation", {Variant(file), Variant(file), Variant(u"DOC-1")}, Variant(true)},
      {u"XFSVC_GetDocAttrByName", {Variant(file), Variant(u"Designation")}, Variant(u"")},
      {u"XFSVC_SetDocAttrByName", {Variant(file), Variant(u"Designation"), Variant(u"A")}, Variant(false)},
      {u"XFSVC_IsRelationSupport", {}, Variant(true)},
      {u"XFSVC_IsEnableTuning", {}, Variant(true)},
      {u"XFSVC_Tuning", {Variant(0)}, Variant(false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Cp1251ToUtf8(Utf16ToCp1251(c.member)));
    Variant result;
    // The call itself must succeed; a refusal is told through the result value, not through a
    // failing HRESULT.
    ASSERT_EQ(Call(c.member, c.args, &result), S_OK);
    EXPECT_EQ(result, c.expected);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(provider_->IsRegistered());
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath))); // nothing asked the connection manager
  EXPECT_TRUE(hostSink_->log.empty());
  // A document id is given back as the file name it stands for, cut to 255 bytes.
  const std::u16string longId(300, u'x');
  EXPECT_EQ(proxy_.CallText(u"XFSVC_StartOpenDoc", {Variant(longId), Variant(false)}), longId.substr(0, 255));
}

// No manager is registered and no sink is set. Tuning gives false with a null parent and with the
// host's window alike, and neither call shows a box.
TEST_F(ProviderObjectTest, TheRelationSupportAndTheOptionsCommandNeedNoConnectionManager) {
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_IsRelationSupport"));
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_IsEnableTuning"));
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_Tuning", {Variant(0)}));
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_Tuning", {Variant(static_cast<int32_t>(WindowNumber()))}));
  EXPECT_TRUE(Boxes().empty());
}

// One string carries several file names joined by "|", and the property gives it back unchanged.
// The provider keeps it in code page 1251, which is why each of the two Japanese characters turns
// into one "?".
TEST_F(ProviderObjectTest, TheNamePropertyKeepsWhatIsWritten) {
  EXPECT_EQ(TextOf(proxy_.GetProperty(u"XFSVC_Name")), u"");
  EXPECT_TRUE(proxy_.SetProperty(u"XFSVC_Name", Variant(u"/home/user/Сборка.a3d|/home/user/b.m3d")));
  EXPECT_EQ(TextOf(proxy_.GetProperty(u"XFSVC_Name")), u"/home/user/Сборка.a3d|/home/user/b.m3d");
  EXPECT_EQ(provider_->XFSVC_Name(), Utf8ToCp1251("/home/user/Сборка.a3d|/home/user/b.m3d"));
  // A method call reads it too; a character the code page cannot hold becomes "?".
  EXPECT_TRUE(proxy_.SetProperty(u"XFSVC_Name", Variant(u"日本.cdw")));
  EXPECT_EQ(proxy_.CallText(u"XFSVC_Name"), u"??.cdw");
  EXPECT_TRUE(proxy_.SetProperty(u"XFSVC_Name", Variant(u"")));
  EXPECT_EQ(TextOf(proxy_.GetProperty(u"XFSVC_Name")), u"");
}

// No DMS has been chosen, so the id is the class id alone. The comparison is exact: the same id in
// lower case is refused, and so is an empty one.
TEST_F(ProviderObjectTest, TheProviderIdIsTheClassIdAndTheDms) {
  EXPECT_EQ(proxy_.CallText(u"XFSVC_GetProviderID"), u"{03E6F600-59A9-11D4-A30E-00C026EE094F}");
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_IsProviderID", {Variant(u"{03E6F600-59A9-11D4-A30E-00C026EE094F}")}));
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_IsProviderID", {Variant(u"{03e6f600-59a9-11d4-a30e-00c026ee094f}")}));
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_IsProviderID", {Variant(u"")}));
}

TEST_F(ProviderObjectTest, WithoutAConnectionManagerEveryRegistrationReportsTheLoadAndTheVersion) {
  // The second round shows that a failed load is not remembered: a new sink tries both versions
  // again and reports the same three boxes.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // Drops the boxes of the round before, so the count of three holds for each attempt.
    TheMessageBoxRecorder().Clear();
    EXPECT_TRUE(SetSink());
    EXPECT_FALSE(provider_->IsRegistered());
    EXPECT_EQ(provider_->GetOdmaVersion(), 0);
    // Version 200 and version 100 each fail to load the library (unowned), then the version is
    // refused over the host's window.
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    EXPECT_NE(Boxes()[0].text.find("ODMA32.DLL"), std::string::npos);
    EXPECT_EQ(Boxes()[1].text, Boxes()[0].text);
    EXPECT_EQ(Boxes()[1].owner, nullptr);
    EXPECT_EQ(Boxes()[2].text, Text(1003));
    EXPECT_EQ(Boxes()[2].owner, window_);
    for (const MessageBoxRecord& box : Boxes()) {
      EXPECT_EQ(box.caption, "ODMA Connection Manager");
      EXPECT_EQ(box.flags, uint32_t{MB_OK | MB_ICONERROR});
    }
  }
  // With the registration failed, the members answer -1 as before any sink and add no box to the
  // three.
  EXPECT_EQ(proxy_.CallShort(u"XFSVC_SaveName"), -1);
  EXPECT_EQ(Boxes().size(), 3u);
}

// Version 200 is accepted at once, so the log holds a single registration and version 100 is never
// tried.
TEST_F(ProviderObjectTest, ASinkRegistersWithVersion200AndTheHostWindowsFullHandle) {
  RegisterConnectionManager(dmsPath);
  // A precondition of the test: 0x12345 cut to 16 bits would be 0x2345 and show up in the log,
  // while a number below 0x10000 would pass even if it were cut.
  ASSERT_GT(WindowNumber(), 0xFFFFu); // a 16-bit cut would change it
  EXPECT_TRUE(SetSink());
  EXPECT_TRUE(provider_->IsRegistered());
  EXPECT_TRUE(provider_->HasSink());
  EXPECT_EQ(provider_->GetOdmaVersion(), 200);
  TestDmsControl* dms = DmsControl();
  ASSERT_NE(dms, nullptr);
  EXPECT_EQ(dms->Log(), std::vector<std::string>{Registration(200, WindowNumber())});
  EXPECT_EQ(dms->Registrations(), 1);
  // The binding found the library through the registry and loaded it itself.
  EXPECT_EQ(TheAppDefinition().GetFlags(), AppDefinition::moduleKnown | AppDefinition::moduleLoaded);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProviderObjectTest, AConnectionManagerOfVersion100IsRegisteredWithIt) {
  RegisterConnectionManager(dmsPath);
  // Loads the library ahead of the provider, so that its answers can be set before the first
  // registration arrives.
  LoadedDms dms;
  ASSERT_TRUE(dms.Ok());
  // Refuses version 200 and accepts 100, which forces the second attempt.
  dms->AcceptVersions(false, true);
  EXPECT_TRUE(SetSink());
  EXPECT_TRUE(provider_->IsRegistered());
  EXPECT_EQ(provider_->GetOdmaVersion(), 100);
  EXPECT_EQ(dms->Log(),
            (std::vector<std::string>{Registration(200, WindowNumber()), Registration(100, WindowNumber())}));
  EXPECT_TRUE(Boxes().empty());
}

// Only ODM_E_VERSION leads to a second attempt, and the message follows the last answer. With
// {ODM_E_VERSION, ODM_E_CANTINIT} version 200 is refused, version 100 gets ODM_E_CANTINIT, and one
// box shows text 1002. ODM_E_APPSELECT and ODM_E_CANCEL end the registration silently.
TEST_F(ProviderObjectTest, ARefusedRegistrationShowsItsCodesMessage) {
  RegisterConnectionManager(dmsPath);
  LoadedDms dms;
  ASSERT_TRUE(dms.Ok());
  const struct {
    std::vector<ODMSTATUS> codes; // the answers to the registrations
    uint32_t text;                // 0: no message
    size_t calls;
  } cases[] = {
      {{ODM_E_NODMS}, 1001, 1},
      {{ODM_E_CANTINIT}, 1002, 1},
      {{ODM_E_VERSION, ODM_E_VERSION}, 1003, 2},
      {{ODM_E_VERSION, ODM_E_CANTINIT}, 1002, 2},
      {{ODM_E_FAIL}, 1006, 1},
      {{ODM_E_APPSELECT}, 0, 1},
      {{ODM_E_CANCEL}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codes[0]);
    // Starts each case with an empty log, since the number of calls is compared per case. The
    // codes are injected after it and used up one per registration.
    dms->Reset("");
    dms->Inject("ODMRegisterApp", c.codes);
    TheMessageBoxRecorder().Clear();
    EXPECT_TRUE(SetSink());
    EXPECT_FALSE(provider_->IsRegistered());
    // A failed registration leaves the version at 0, and the same provider can try again with the
    // next sink, as the loop does.
    EXPECT_EQ(provider_->GetOdmaVersion(), 0);
    EXPECT_EQ(dms->Log().size(), c.calls);
    if (c.text == 0) {
      EXPECT_TRUE(Boxes().empty());
      continue;
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Text(c.text));
    EXPECT_EQ(Boxes()[0].owner, window_);
  }
}

// The first registration is not ended when the second sink arrives. Two registrations are open
// until Shutdown ends the one behind the current handle, which leaves a count of 1.
TEST_F(ProviderObjectTest, ASecondSinkRegistersAgainKeepingWhatTheFirstOpened) {
  RegisterConnectionManager(dmsPath);
  LoadedDms dms;
  ASSERT_TRUE(dms.Ok());
  EXPECT_TRUE(SetSink());
  const ODMHANDLE first = provider_->GetOdmHandle();
  EXPECT_TRUE(SetSink());
  EXPECT_NE(provider_->GetOdmHandle(), first);
  EXPECT_EQ(dms->Log(),
            (std::vector<std::string>{Registration(200, WindowNumber()), Registration(200, WindowNumber())}));
  // Shutdown ends the registration in use.
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_Shutdown"));
  EXPECT_EQ(dms->Registrations(), 1);
  EXPECT_EQ(dms->Log().back(), "ODMUnRegisterApp");
}

TEST_F(ProviderObjectTest, ShutdownUnregistersDropsTheSinksAndUnbinds) {
  RegisterConnectionManager(dmsPath);
  HostProviderSinkInterface* sinkInterface = new HostProviderSinkInterface;
  // The test's own reference. The provider takes a second one with XFSVC_SetSink2, so the count
  // goes 1, 2 and back to 1 after Shutdown, and the final Release deletes the object.
  sinkInterface->AddRef();
  EXPECT_TRUE(SetSink());
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(sinkInterface))}));
  EXPECT_EQ(sinkInterface->Count(), 2u);
  // DmsControl reaches into the loaded library. Its pointer must be fetched anew after Shutdown,
  // which unloads that library.
  ASSERT_NE(DmsControl(), nullptr);
  EXPECT_EQ(DmsControl()->Registrations(), 2); // each sink registers

  // Nothing in this test holds the library through a LoadedDms, so the provider's own binding is
  // the last user and the module must be gone afterwards.
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_Shutdown"));
  EXPECT_FALSE(provider_->IsRegistered());
  EXPECT_FALSE(provider_->HasSink());
  EXPECT_FALSE(provider_->HasSinkInterface());
  EXPECT_EQ(sinkInterface->Count(), 1u); // given back
  EXPECT_FALSE(HasAppDefinition());
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath))); // the binding loaded it and freed it
  // Release returns the count that is left, so the pair reads the count without changing it.
  sinkObject_->AddRef();
  EXPECT_EQ(sinkObject_->Release(), 1u); // only the test holds the host's sink now
  // Members answer as before registration.
  EXPECT_EQ(proxy_.CallShort(u"XFSVC_OpenName", {Variant(false)}), -1);

  // A later sink binds and registers again, with a fresh connection manager.
  EXPECT_TRUE(SetSink());
  EXPECT_TRUE(provider_->IsRegistered());
  ASSERT_NE(DmsControl(), nullptr);
  // A single entry, although two sinks registered earlier: the library was unloaded in between, so
  // its log starts anew.
  EXPECT_EQ(DmsControl()->Log(), std::vector<std::string>{Registration(200, WindowNumber())});
  // A shutdown without registration only drops what is there.
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_Shutdown"));
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_Shutdown"));
  EXPECT_TRUE(Boxes().empty());
  sinkInterface->Release();
  EXPECT_EQ(LiveCount<HostProviderSinkInterface>(), 0);
}

// Each refusal answers false and stops before any registration. The three cases are an object
// without the interface, a null pointer, and a sink that can only be called by name.
TEST_F(ProviderObjectTest, TheInterfaceSinkIsTakenOnlyFromAnObjectThatOffersIt) {
  RegisterConnectionManager(dmsPath);
  PlainObject* plain = new PlainObject;
  // Holds the object through the refused call. That the Release below brings the live count to 0
  // shows the provider kept no reference.
  plain->AddRef();
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(plain))}));
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(nullptr))}));
  // The host's dispatch sink is no provider-sink interface either.
  EXPECT_FALSE(proxy_.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(sinkObject_))}));
  EXPECT_FALSE(provider_->IsRegistered());
  EXPECT_FALSE(provider_->HasSinkInterface());
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath))); // no registration was tried
  EXPECT_TRUE(Boxes().empty());
  plain->Release();
  EXPECT_EQ(LiveCount<PlainObject>(), 0);

  HostProviderSinkInterface* sinkInterface = new HostProviderSinkInterface;
  // A second window, different from the fixture's, lets HostWindow tell which of the two sinks
  // answered.
  HWND other = CreateWindowObject(nullptr, "other");
  sinkInterface->answers.mainWindow = static_cast<int32_t>(HandleNumberOfWindow(other));
  sinkInterface->AddRef();
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(sinkInterface))}));
  EXPECT_TRUE(provider_->IsRegistered());
  EXPECT_EQ(provider_->GetOdmaVersion(), 200);
  EXPECT_EQ(provider_->HostWindow(), other);
  ASSERT_NE(DmsControl(), nullptr);
  EXPECT_EQ(DmsControl()->Log(), std::vector<std::string>{Registration(200, HandleNumberOfWindow(other))});
  // With both forms set the late-bound one answers.
  EXPECT_TRUE(SetSink());
  EXPECT_EQ(provider_->HostWindow(), window_);
  // Goes without a Shutdown first: deleting the provider alone must release the interface. From
  // here on provider_ is no longer valid.
  proxy_.Unbind(); // the provider goes, and gives the interface back
  EXPECT_EQ(sinkInterface->Count(), 1u);
  sinkInterface->Release();
  DestroyWindow(other);
}

// The same questions are put three times: without a sink, to the late-bound form, and to the
// interface form. Answers from the host reach the provider in code page 1251.
TEST_F(ProviderObjectTest, TheHostIsAskedThroughTheSinkSet) {
  // No sink: no window, no kinds, no attributes, and the host is taken to edit every file.
  EXPECT_EQ(provider_->HostWindow(), nullptr);
  EXPECT_EQ(provider_->HostDocTypes(), "");
  EXPECT_EQ(provider_->HostAttrDescription(0), "");
  EXPECT_TRUE(provider_->HostIsDocEditing("a.cdw"));

  RegisterConnectionManager(dmsPath);
  hostSink_->answers.docTypes = u"AT";
  hostSink_->answers.attributes = {u"Обозначение|5", u"Name|7"};
  // The opposite of what the provider assumes without a sink, so a false can only come from the
  // host.
  hostSink_->answers.editing = false;
  ASSERT_TRUE(SetSink());
  EXPECT_EQ(provider_->HostWindow(), window_);
  EXPECT_EQ(provider_->HostDocTypes(), "AT");
  EXPECT_EQ(provider_->HostAttrDescription(0), Utf8ToCp1251("Обозначение|5"));
  EXPECT_EQ(provider_->HostAttrDescription(1), "Name|7");
  // Two attributes are set, so index 2 lies past the end. The empty text is how the end of the
  // list is told.
  EXPECT_EQ(provider_->HostAttrDescription(2), "");
  EXPECT_FALSE(provider_->HostIsDocEditing(Utf8ToCp1251("/home/Деталь.cdw")));
  EXPECT_EQ(hostSink_->log.back(), "IsDocEditing /home/Деталь.cdw");

  // The interface form, alone.
  EXPECT_TRUE(proxy_.CallBool(u"XFSVC_Shutdown"));
  HostProviderSinkInterface* sinkInterface = new HostProviderSinkInterface;
  // Copies the window, kinds and attributes, so the interface form has to give the same values as
  // above.
  sinkInterface->answers = hostSink_->answers;
  sinkInterface->AddRef();
  ASSERT_TRUE(proxy_.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(sinkInterface))}));
  EXPECT_EQ(provider_->HostWindow(), window_);
  EXPECT_EQ(provider_->HostDocTypes(), "AT");
  EXPECT_EQ(provider_->HostAttrDescription(0), Utf8ToCp1251("Обозначение|5"));
  EXPECT_EQ(provider_->HostAttrDescription(5), "");
  EXPECT_FALSE(provider_->HostIsDocEditing(Utf8ToCp1251("/home/Деталь.cdw")));
  EXPECT_EQ(sinkInterface->log.back(), "IsDocEditing /home/Деталь.cdw");
  sinkInterface->answers.editing = true;
  EXPECT_TRUE(provider_->HostIsDocEditing("a"));
  // Makes the provider give its reference back, so the Release after it is the last one.
  proxy_.CallBool(u"XFSVC_Shutdown");
  sinkInterface->Release();
}

// A host can fail in two ways: its method raises an error, or it does not know the name at all.
// Both have to look the same to the provider.
TEST_F(ProviderObjectTest, ASinkWhoseMethodsFailGivesEmptyZeroOrFalse) {
  RegisterConnectionManager(dmsPath);
  for (bool bare : {false, true}) {
    SCOPED_TRACE(bare ? "unknown names" : "raised errors");
    TheMessageBoxRecorder().Clear();
    HostProviderSink* failing = new HostProviderSink;
    // The failing sink holds good answers, so an empty result shows that the call failed and not
    // that there was nothing to give.
    failing->answers = hostSink_->answers;
    failing->raise = true;
    IDispatch* object = Serve(failing, bare ? HostProviderSink::Bare() : HostProviderSink::Class());
    LoadedDms dms;
    ASSERT_TRUE(dms.Ok());
    // Refuses the registration only to bring up a box, whose owner is then checked.
    dms->Inject("ODMRegisterApp", {ODM_E_CANTINIT});
    EXPECT_TRUE(proxy_.CallBool(u"XFSVC_SetSink", {Variant(object)}));
    // No window: the environment data is 0 and the box has no owner.
    EXPECT_EQ(dms->Log(), std::vector<std::string>{Registration(200, 0)});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    EXPECT_EQ(provider_->HostWindow(), nullptr);
    EXPECT_EQ(provider_->HostDocTypes(), "");
    EXPECT_EQ(provider_->HostAttrDescription(0), "");
    // Differs from the case without a sink, where the answer is true: a sink that is set but fails
    // counts as not editing.
    EXPECT_FALSE(provider_->HostIsDocEditing("a.cdw"));
    // Drops the provider's proxy of this sink, so that the Release below deletes it and only the
    // fixture's sink is left after both rounds.
    proxy_.CallBool(u"XFSVC_Shutdown");
    object->Release();
  }
  EXPECT_EQ(LiveCount<HostProviderSink>(), 1); // the fixture's own
}

// The result is what a member hands on to its host. ODM_E_APPSELECT alone gives -1, the value the
// open and save members also return without a registration; the other codes give 0, with or
// without a box. An unknown code such as -7 is silent.
TEST_F(ProviderObjectTest, ShowOdmaErrorShowsTheCodesTextAndGivesWhatTheMemberPassesOn) {
  RegisterConnectionManager(dmsPath);
  ASSERT_TRUE(SetSink());
  ASSERT_TRUE(provider_->IsRegistered());
  const struct {
    ODMSTATUS code;
    uint32_t text; // 0: no box
    int16_t result;
  } cases[] = {
      {ODM_E_FAIL, 1006, 0},    {ODM_E_CANCEL, 0, 0},     {ODM_E_NODMS, 1001, 0}, {ODM_E_CANTINIT, 1002, 0},
      {ODM_E_VERSION, 1003, 0}, {ODM_E_APPSELECT, 0, -1}, {ODM_E_USERINT, 0, 0},  {ODM_E_ACCESS, 0, 0},
      {ODM_E_INUSE, 0, 0},      {ODM_E_DOCID, 1005, 0},   {ODM_E_OTHERAPP, 0, 0}, {ODM_E_OFFLINE, 1008, 0},
      {ODM_E_ITEM, 0, 0},       {ODM_E_NOSUPPORT, 0, 0},  {ODM_SUCCESS, 0, 0},    {-7, 0, 0},
      {ODM_E_HANDLE, 1007, 0}, // last: it forgets the registration
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TheMessageBoxRecorder().Clear();
    EXPECT_EQ(provider_->ShowOdmaError(c.code), c.result);
    if (c.text == 0) {
      EXPECT_TRUE(Boxes().empty());
      // A code without a box must leave the registration alone. These rows would fail if they came
      // after ODM_E_HANDLE, which clears the handle.
      EXPECT_TRUE(provider_->IsRegistered());
      continue;
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Text(c.text));
    EXPECT_EQ(Boxes()[0].owner, window_);
    EXPECT_EQ(Boxes()[0].caption, "ODMA Connection Manager");
    EXPECT_EQ(Boxes()[0].flags, uint32_t{MB_OK | MB_ICONERROR});
  }
  EXPECT_FALSE(provider_->IsRegistered()); // code 8 forgot the handle
  EXPECT_EQ(provider_->GetOdmHandle(), nullptr);
}

// The sink is needed here only for the window that owns the boxes.
TEST_F(ProviderObjectTest, ShowAttributeErrorNamesTheWholeAttribute) {
  ASSERT_TRUE(SetSink());
  // No connection manager is registered, so setting the sink has already shown boxes that must not
  // be counted.
  TheMessageBoxRecorder().Clear();
  // In code page 1251 the Russian word takes 11 bytes, one per letter, so 11 and 1012 make a name
  // of 1023 bytes.
  const std::string name = Utf8ToCp1251("Обозначение") + std::string(1023 - 11, 'x');
  provider_->ShowAttributeError(ODM_E_ITEM, name);
  provider_->ShowAttributeError(ODM_E_NOSUPPORT, "Designation");
  for (ODMSTATUS other : {ODM_SUCCESS, ODM_E_FAIL, ODM_E_APPSELECT, ODM_E_HANDLE})
    provider_->ShowAttributeError(other, "x");
  // Two boxes from six calls: only ODM_E_ITEM and ODM_E_NOSUPPORT have an attribute message.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, Utf8(FormatText(ResourceText(1010), {name})));
  // The name ends in 1012 letters x, so the last 1001 characters of the box must all be x.
  EXPECT_EQ(Boxes()[0].text.substr(Boxes()[0].text.size() - 1001), std::string(1001, 'x'));
  EXPECT_EQ(Boxes()[1].text, Utf8(FormatText(ResourceText(1011), {"Designation"})));
  for (const MessageBoxRecord& box : Boxes()) {
    EXPECT_EQ(box.owner, window_);
    EXPECT_EQ(box.caption, "ODMA Connection Manager");
    EXPECT_EQ(box.flags, uint32_t{MB_OK | MB_ICONERROR});
  }
}

// Differs from Shutdown: the log keeps its single entry, the registration, with no
// ODMUnRegisterApp after it, and the library stays loaded.
TEST_F(ProviderObjectTest, DestructionDropsTheSinksButDoesNotUnregister) {
  RegisterConnectionManager(dmsPath);
  ASSERT_TRUE(SetSink());
  proxy_.Unbind(); // the last reference: the destructor command deletes the provider
  sinkObject_->AddRef();
  EXPECT_EQ(sinkObject_->Release(), 1u); // the provider's proxy gave its reference back
  ASSERT_NE(DmsControl(), nullptr);
  EXPECT_EQ(DmsControl()->Registrations(), 1);
  EXPECT_EQ(DmsControl()->Log().size(), 1u);
}

// The last Release sends the provider a destructor command, and the way the object was made
// decides what it does. Made inside a run it posts a quit and leaves the provider alive; otherwise
// it deletes the provider. There is no fixture, so the test cleans up the shared state itself.
TEST(ProviderDestructorCommand, ARunsProviderAsksForAQuitInsteadOfDying) {
  odmagate_test::ScopedRegistry registry;
  HostProviderSink* host = new HostProviderSink;
  IDispatch* sinkObject = Serve(host, HostProviderSink::Class());
  ODMA_OSProvider* provider = new ODMA_OSProvider;
  IDispatch* object = nullptr;
  {
    // The scope covers only the creation. It has ended before the Release below, so the object
    // must remember how it was made.
    detail::ServerScope run(nullptr, amRun); // as the registrar's run makes its object
    object = CreateAutoObject(provider, ODMA_OSProvider::AutoClass());
  }
  // The only reference, taken so that the Release further down is the last one and sets off the
  // request.
  object->AddRef();
  EXPECT_FALSE(provider->HasSink());
  // A mark to read back after the Release, as proof that the provider still exists.
  provider->XFSVC_Name("kept");
  object->Release(); // the request carries autoQuit
  int32_t code = -1;
  EXPECT_TRUE(IsQuitPosted(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(provider->XFSVC_Name(), "kept"); // alive
  // Takes the posted quit off the queue; otherwise the check for no quit in the second half would
  // find this one.
  EXPECT_TRUE(RunMessageLoop());
  // The object did not delete the provider, so the test has to.
  delete provider;

  // Outside a run the request deletes the provider, and with it its proxy of the host's sink.
  provider = new ODMA_OSProvider;
  object = Serve(provider, ODMA_OSProvider::AutoClass());
  TAutoProxy proxy;
  proxy.Bind(object);
  object->Release();
  ASSERT_TRUE(proxy.CallBool(u"XFSVC_SetSink", {Variant(sinkObject)})); // no manager: boxes only
  // Leaves the provider's proxy as the sole holder of the host's sink. The live count therefore
  // stays at 1 until Unbind deletes the provider, and then drops to 0.
  sinkObject->Release();
  EXPECT_EQ(LiveCount<HostProviderSink>(), 1);
  proxy.Unbind();
  EXPECT_FALSE(IsQuitPosted());
  EXPECT_EQ(LiveCount<HostProviderSink>(), 0);
  // Deleting the provider does not remove the application definition made when the sink was set,
  // and the boxes of the failed load are still recorded. Both are shared with other tests and are
  // cleared here.
  DeleteAppDefinition();
  TheMessageBoxRecorder().Clear();
}

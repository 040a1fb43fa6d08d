/*
 * Tests the provider server from two sides. As a host would, it registers the built library,
 * creates the provider by program id and calls members by name; from within, it calls the server
 * callback, the attach step and the library's entry points directly. Registration has to come
 * before creation, and an attach before the class object is asked for. The tests on the fixture
 * start with an empty registry in memory, no recorded boxes and no connection manager binding.
 * Reference counts matter throughout, since the last release decides when a provider, a sink or
 * the library may go.
 */
#include "odmagate/provider/server.h"

#include <gtest/gtest.h>

#include "odmagate/provider/os_provider.h"
#include "odmagate/tests/provider/host_sinks.h"
#include "odmagate/tests/provider/provider_check.h"
#include "platform/automation/message_loop.h"
#include "platform/automation/proxy.h"
#include "platform/automation/server_library.h"
#include "platform/winui/window/window.h"

using odmagate_test::Boxes;
using odmagate_test::DmsControl;
using odmagate_test::dmsPath;
using odmagate_test::FileNameOf;
using odmagate_test::HostProviderSink;
using odmagate_test::HostProviderSinkInterface;
using odmagate_test::LiveCount;
using odmagate_test::LoadedDms;
using odmagate_test::RegisterConnectionManager;
using odmagate_test::Serve;

namespace {

// Set by the build through a macro, as the paths of the test connection managers are.
const std::string libraryPath = ODMAGATE_LIBRARY;
// Relative to HKEY_CLASSES_ROOT; the class id is the "clsid" item of the registration data.
const std::string clsidKey = "CLSID\\{03E6F600-59A9-11D4-A30E-00C026EE094F}";

// The default text of the key at `path`, or "<missing>".
std::string DefaultText(const std::string& path) {
  // The size goes in as the room available. Any result but success gives "<missing>", so an absent
  // key cannot be mistaken for one with an empty text.
  char buffer[4096];
  uint32_t size = sizeof buffer;
  if (RegQueryValue(HKEY_CLASSES_ROOT, path.c_str(), buffer, &size) != ERROR_SUCCESS) return "<missing>";
  return std::string(buffer);
}

// Tells whether the key itself can be opened, whatever its text is, and closes it again.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Adds nothing to the fixture but a suite name of its own; each test gets a fresh registry from
// it.
class ServerTest : public odmagate_test::ProviderTest {};

} // namespace

TEST(ServerRegistration, TheDataAndTheTemplates) {
  const TRegList& data = RegistrationData();
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(*FindRegItem(data, "appname"), "Vertal");
  EXPECT_EQ(*FindRegItem(data, "clsid"), "{03E6F600-59A9-11D4-A30E-00C026EE094F}");
  EXPECT_EQ(*FindRegItem(data, "progid"), "Vertal.ODMA Connection Manager");
  EXPECT_EQ(*FindRegItem(data, "description"), "Vertal ODMA Connection Manager");
  // The names in angle brackets are filled from the registration items. "<progid>\CLSID = <clsid>"
  // becomes the key "Vertal.ODMA Connection Manager\CLSID" with the class id as its text, which
  // the registration test below reads back.
  const std::vector<std::string> texts = {
      "CLSID\\<clsid> = <description>",
      "CLSID\\<clsid>\\<serverctx>Server32 = <debugger> <path> <cmdline><extraopt>",
      "CLSID\\<clsid>\\ProgID = <progid>",
      "CLSID\\<clsid>\\InprocHandler32 = <handler>",
      "CLSID\\<clsid>\\VertalOpenSaveProvider = <description>",
      "<progid> = <description>",
      "<progid>\\CLSID = <clsid>",
  };
  // ASSERT, because the loop indexes both lists with the same i.
  ASSERT_EQ(ProviderTemplates().size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(ProviderTemplates()[i].text, texts[i]);
    // Ties each template to the "progid" item; the attach test shows that without this item none
    // of them is added.
    EXPECT_EQ(ProviderTemplates()[i].entry, "progid");
  }
}

TEST_F(ServerTest, RegistrationWritesTheTemplatesKeysAndUnregistrationRemovesThem) {
  // A class of someone else, present beforehand, to show that registering and unregistering leave
  // it alone. The size 17 is the length of the text without its NUL.
  RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", REG_SZ,
              "/other/library.so", 17);
  RegisterConnectionManager(dmsPath);
  // A copy, not a reference: Root() refers to the live store, and a reference would change along
  // with it and make the comparison at the end meaningless.
  const RegistryNode before = registry_.Root();

  ASSERT_EQ(RegisterServerLibrary(libraryPath), S_OK);
  EXPECT_EQ(DefaultText(clsidKey), "Vertal ODMA Connection Manager");
  // The template also has places for a debugger, a command line and options. With those empty the
  // text is the bare path, with no spaces left around it.
  EXPECT_EQ(DefaultText(clsidKey + "\\InprocServer32"), libraryPath);
  EXPECT_EQ(DefaultText(clsidKey + "\\ProgID"), "Vertal.ODMA Connection Manager");
  EXPECT_EQ(DefaultText(clsidKey + "\\VertalOpenSaveProvider"), "Vertal ODMA Connection Manager");
  EXPECT_FALSE(KeyExists(clsidKey + "\\InprocHandler32")); // no handler
  EXPECT_EQ(DefaultText("Vertal.ODMA Connection Manager"), "Vertal ODMA Connection Manager");
  EXPECT_EQ(DefaultText("Vertal.ODMA Connection Manager\\CLSID"), "{03E6F600-59A9-11D4-A30E-00C026EE094F}");
  EXPECT_EQ(DefaultText("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"),
            "/other/library.so");
  EXPECT_TRUE(Boxes().empty());

  ASSERT_EQ(UnregisterServerLibrary(libraryPath), S_OK);
  // Compares the whole tree, so a leftover empty key would fail the test as well as a missing one.
  EXPECT_EQ(registry_.Root(), before);
  // The library stays loaded after the two calls until it is asked whether it may go; the count of
  // one says that it agreed.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  EXPECT_EQ(ProviderRegistrar(), nullptr); // detached
}

// Follows a host's whole session: create, look up the members, set a sink, shut down, then repeat
// with the other kind of sink, and finally release and unregister. The provider survives a
// shutdown and can be given a new sink.
TEST_F(ServerTest, AHostMakesTheProviderByItsProgramIdAndDrivesItByName) {
  ASSERT_EQ(RegisterServerLibrary(libraryPath), S_OK);
  RegisterConnectionManager(dmsPath);
  HWND window = CreateWindowObject(nullptr, "host");
  HostProviderSink* host = new HostProviderSink;
  // The window's number travels through the sink to the connection manager and comes back in its
  // log, which shows that the provider asked the host for its window.
  host->answers.mainWindow = static_cast<int32_t>(HandleNumberOfWindow(window));
  IDispatch* sinkObject = Serve(host, HostProviderSink::Class());
  {
    TAutoProxy provider;
    void* object = nullptr;
    ASSERT_EQ(CreateObjectByProgID("Vertal.ODMA Connection Manager", IDispatch::iid, &object), S_OK);
    provider.Bind(static_cast<IDispatch*>(object));
    // The proxy holds a reference of its own, so the one from the creation is given back at once.
    // Kept, it would stop the library from unloading after the block.
    static_cast<IDispatch*>(object)->Release();
    EXPECT_TRUE(IsServerLibraryLoaded(libraryPath));

    // Each of the 28 members is found by its name.
    const char* members[] = {"XFSVC_Name",
                             "XFSVC_SetSink",
                             "XFSVC_Shutdown",
                             "XFSVC_SaveName",
                             "XFSVC_SaveNameDoc",
                             "XFSVC_OpenName",
                             "XFSVC_OpenNames",
                             "XFSVC_SetAccess",
                             "XFSVC_StartOpenDoc",
                             "XFSVC_JustOpen",
                             "XFSVC_JustSave",
                             "XFSVC_JustClose",
                             "XFSVC_IsRelationSupport",
                             "XFSVC_GetProviderID",
                             "XFSVC_IsProviderID",
                             "XFSVC_SaveRelation",
                             "XFSVC_OpenRelation",
                             "XFSVC_Title",
                             "XFSVC_IsProvided",
                             "XFSVC_GetAccessMode",
                             "XFSVC_IsEnableTuning",
                             "XFSVC_Tuning",
                             "XFSVC_SetSink2",
                             "XFSVC_SaveNameDoc2",
                             "XFSVC_JustOpen2",
                             "XFSVC_JustSave2",
                             "XFSVC_GetDocAttrByName",
                             "XFSVC_SetDocAttrByName"};
    std::vector<int32_t> ids;
    for (const char* member : members) {
      const std::u16string name = Cp1251ToUtf16(member);
      const char16_t* names[] = {name.c_str()};
      // Starts as the id for an unknown name, so a lookup that writes nothing is noticed.
      int32_t id = DISPID_UNKNOWN;
      EXPECT_EQ(provider.GetDispatch()->GetIDsOfNames(names, 1, LOCALE_EN_US, &id), S_OK) << member;
      ids.push_back(id);
    }
    // std::unique only drops equal neighbours, so the ids must be sorted first. An unchanged end
    // means that no two members share an id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // DISPID_UNKNOWN is -1 and would sort before any id from 0 up, so looking at the front is
    // enough.
    EXPECT_NE(ids.front(), DISPID_UNKNOWN);

    // Never unloaded under a live provider.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(CoFreeUnusedLibraries(), 0);

    // The late-bound sink: registered with version 200.
    EXPECT_TRUE(provider.CallBool(u"XFSVC_SetSink", {Variant(sinkObject)}));
    // Null unless the connection manager is loaded, so this also shows that setting the sink
    // loaded it from the registered path.
    TestDmsControl* dms = DmsControl();
    ASSERT_NE(dms, nullptr);
    const std::string registration = "ODMA32.Vertal5 " + std::to_string(HandleNumberOfWindow(window));
    // A single entry: version 200 was accepted, so no second attempt was made.
    EXPECT_EQ(dms->Log(), std::vector<std::string>{"ODMRegisterApp 200 " + registration});
    EXPECT_EQ(dms->Registrations(), 1);
    EXPECT_TRUE(provider.SetProperty(u"XFSVC_Name", Variant(u"Деталь.m3d")));
    EXPECT_EQ(TextOf(provider.GetProperty(u"XFSVC_Name")), u"Деталь.m3d");

    // Shutdown unregisters and unbinds.
    EXPECT_TRUE(provider.CallBool(u"XFSVC_Shutdown"));
    // DmsControl gave back its own reference, so the provider held the last one and the module
    // goes. From here on dms must not be used, because it came from that module.
    EXPECT_FALSE(IsModuleLoaded(FileNameOf(dmsPath)));

    // The interface sink, with a connection manager that refuses version 200.
    LoadedDms loaded;
    ASSERT_TRUE(loaded.Ok());
    // Refuses version 200 and accepts 100. It has to be set before the sink, since setting the
    // sink is what registers; the log then shows both attempts in order.
    loaded->AcceptVersions(false, true);
    HostProviderSinkInterface* sinkInterface = new HostProviderSinkInterface;
    sinkInterface->answers.mainWindow = host->answers.mainWindow;
    // The test's own reference. It keeps the sink alive past the shutdown, so the later Release
    // can return 0 and prove that the provider kept none.
    sinkInterface->AddRef();
    EXPECT_TRUE(provider.CallBool(u"XFSVC_SetSink2", {Variant(static_cast<IUnknown*>(sinkInterface))}));
    EXPECT_EQ(loaded->Log(), (std::vector<std::string>{"ODMRegisterApp 200 " + registration,
                                                       "ODMRegisterApp 100 " + registration}));
    EXPECT_EQ(loaded->Registrations(), 1);
    EXPECT_TRUE(provider.CallBool(u"XFSVC_Shutdown"));
    // Still readable after the shutdown because loaded holds the library; in the first half the
    // module was gone by now.
    EXPECT_EQ(loaded->Registrations(), 0);
    EXPECT_EQ(loaded->Log().back(), "ODMUnRegisterApp");
    EXPECT_EQ(sinkInterface->Release(), 0u); // the provider gave its reference back
    EXPECT_TRUE(Boxes().empty());
  }
  // The last reference went: the provider is gone, and the library may go.
  EXPECT_EQ(LiveCount<HostProviderSinkInterface>(), 0);
  // Works only after the block, where the proxy's reference to the provider ended.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  EXPECT_FALSE(IsServerLibraryLoaded(libraryPath));
  // Kept until now because the second sink copied its window number from host, which this object
  // owns.
  sinkObject->Release();
  EXPECT_EQ(LiveCount<HostProviderSink>(), 0);
  ASSERT_EQ(UnregisterServerLibrary(libraryPath), S_OK);
  // Unregistering loaded the library once more, so there is again one to free.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  void* object = nullptr;
  // The program id no longer leads to a class, so creation fails before any library is loaded.
  EXPECT_EQ(CreateObjectByProgID("Vertal.ODMA Connection Manager", IDispatch::iid, &object),
            CO_E_CLASSSTRING);
  DestroyWindow(window);
}

// Walks through the mode flags. They decide whether a request makes a new provider or serves the
// kept one, and whether an object is handed out at all.
TEST_F(ServerTest, TheCallbackServesProvidersByMode) {
  // Shutdown gives back what it is given, or null for a served application.
  IUnknown* given = reinterpret_cast<IUnknown*>(0x1000);
  // The pointer is a bare number and no object, so this passes only as long as shutdown hands it
  // back without calling through it.
  EXPECT_EQ(ServerCallback(given, amShutdown), given);
  EXPECT_EQ(ServerCallback(given, amShutdown | amServedApp), nullptr);

  // A plain request: a new provider each time, served with one reference.
  IUnknown* first = ServerCallback(nullptr, 0);
  IUnknown* second = ServerCallback(nullptr, 0);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  TAutoProxy proxy;
  ASSERT_TRUE(proxy.BindUnknown(first));
  EXPECT_TRUE(proxy.CallBool(u"XFSVC_IsRelationSupport"));
  // The proxy lets go first, so that the Release below drops the last reference to this provider.
  proxy.Unbind();
  first->Release();
  second->Release();

  // Automation without a served application keeps the provider; automation for a served application
  // then serves that one.
  EXPECT_EQ(ServerCallback(nullptr, amAutomation), nullptr);
  // Both requests are answered from the provider kept by the call before, each with a reference
  // the caller must release.
  IUnknown* kept = ServerCallback(nullptr, amAutomation | amServedApp);
  IUnknown* again = ServerCallback(nullptr, amAutomation | amServedApp);
  ASSERT_TRUE(kept && again);
  TAutoProxy a, b;
  ASSERT_TRUE(a.BindUnknown(kept) && b.BindUnknown(again));
  EXPECT_TRUE(a.SetProperty(u"XFSVC_Name", Variant(u"shared")));
  EXPECT_EQ(TextOf(b.GetProperty(u"XFSVC_Name")), u"shared"); // one provider behind both
  // The order matters: a lets go before kept is released, while b stays bound to the other object
  // until the provider has been deleted.
  a.Unbind();
  kept->Release(); // the destructor request deletes the provider
  b.Unbind();
  EXPECT_EQ(again->Release(), 0u); // cut off already: nothing left to delete
  // The kept provider is gone: the next request of that kind serves a new one.
  IUnknown* fresh = ServerCallback(nullptr, amAutomation | amServedApp);
  ASSERT_TRUE(fresh && a.BindUnknown(fresh));
  // The kept provider was named "shared"; an empty name shows that this is another one.
  EXPECT_EQ(TextOf(a.GetProperty(u"XFSVC_Name")), u"");
  a.Unbind();
  fresh->Release();
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ServerTest, TheRunModeServesItsProviderUntilTheLoopEnds) {
  bool served = false;
  // Posted before the call because run mode does not return until its message loop ends. The task
  // runs inside that loop and ends it; without it the next call would wait forever.
  PostThreadTask([&] {
    served = true;
    PostQuitMessage(0);
  });
  IUnknown* made = ServerCallback(nullptr, amRun);
  EXPECT_TRUE(served);
  ASSERT_NE(made, nullptr);
  // The loop ended and the provider was deleted: its object is cut off.
  TAutoProxy proxy;
  ASSERT_TRUE(proxy.BindUnknown(made));
  Variant result;
  // The object itself still lives through the reference in made, but its provider is gone. A call
  // therefore returns an error code and does not reach deleted memory.
  EXPECT_EQ(proxy.Invoke(u"XFSVC_IsRelationSupport", DISPATCH_METHOD, {}, &result), CO_E_OBJNOTCONNECTED);
  proxy.Unbind();
  made->Release();
}

TEST_F(ServerTest, AttachMakesTheRegistrarAndAFailureRefusesTheLibraryWithAMessage) {
  ASSERT_EQ(detail::AttachServer(RegistrationData()), 1);
  ASSERT_NE(ProviderRegistrar(), nullptr);
  // The registrar has two templates of its own and the server adds its seven, nine in all. The
  // attach without a program id below leaves just the two.
  EXPECT_EQ(ProviderRegistrar()->GetTemplates().size(), 2u + ProviderTemplates().size());
  EXPECT_EQ(ProviderRegistrar()->GetCommandLine(), GetProcessCommandLine());
  // An attached registrar alone does not hold the library; only living objects do.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_TRUE(Boxes().empty());

  // Without a program id no template of the server's is added.
  ASSERT_EQ(detail::AttachServer({{"clsid", "{03E6F600-59A9-11D4-A30E-00C026EE094F}"}}), 1);
  EXPECT_EQ(ProviderRegistrar()->GetTemplates().size(), 2u);

  EXPECT_EQ(detail::AttachServer({{"appname", "Vertal"}, {"clsid", "not a class id"}}), 0);
  // The failed attach also removes the registrar left by the successful one before it, so no stale
  // registration data stays in use.
  EXPECT_EQ(ProviderRegistrar(), nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, nullptr);
  EXPECT_EQ(Boxes()[0].caption, "ODMA Connection Manager");
  EXPECT_EQ(Boxes()[0].flags, uint32_t{MB_OK});
  // The text has to name the item at fault, so that the reader of the box knows which one was
  // refused.
  EXPECT_NE(Boxes()[0].text.find("clsid"), std::string::npos) << Boxes()[0].text;
  // Without a registrar the exports refuse, and the library may go.
  EXPECT_EQ(DllRegisterServer(), E_UNEXPECTED);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // The entry point runs the attach step itself and recovers from the failed attach above.
  EXPECT_EQ(DllEntryPoint(DLL_PROCESS_ATTACH), 1);
  EXPECT_NE(ProviderRegistrar(), nullptr);
  EXPECT_EQ(DllEntryPoint(2), 1); // other reasons change nothing
  EXPECT_NE(ProviderRegistrar(), nullptr);
  // Detaching deletes the registrar, which also keeps it from reaching the next test.
  EXPECT_EQ(DllEntryPoint(DLL_PROCESS_DETACH), 1);
  EXPECT_EQ(ProviderRegistrar(), nullptr);
}

TEST_F(ServerTest, TheLibraryIsNotUnloadableWhileAProviderOrACommandLives) {
  // The class object below is served through the registrar, which this call makes.
  ASSERT_EQ(DllEntryPoint(DLL_PROCESS_ATTACH), 1);
  CLSID clsid{};
  ASSERT_TRUE(GuidFromString(providerClassId, clsid));
  void* found = nullptr;
  ASSERT_EQ(DllGetClassObject(clsid, IClassFactory::iid, &found), S_OK);
  IClassFactory* factory = static_cast<IClassFactory*>(found);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, &object), S_OK);
  // With the factory gone, only the provider can be what keeps the library from unloading.
  factory->Release();
  TAutoProxy provider;
  provider.Bind(static_cast<IDispatch*>(object));
  static_cast<IDispatch*>(object)->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  // During a member's call the command lives: a host asked back then is told no as well.
  HostProviderSink* host = new HostProviderSink;
  IDispatch* sinkObject = Serve(host, HostProviderSink::Class());
  // Answers true although this test's registry names no connection manager.
  EXPECT_TRUE(provider.CallBool(u"XFSVC_SetSink", {Variant(sinkObject)}));
  // From here on the provider holds the only reference to the sink.
  sinkObject->Release();
  // Drops the last reference to the provider. Its end releases the sink too, so the library may go
  // and no sink is left alive.
  provider.Unbind();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(LiveCount<HostProviderSink>(), 0);
  EXPECT_EQ(DllEntryPoint(DLL_PROCESS_DETACH), 1);
}

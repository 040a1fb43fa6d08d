/*
 * Drives the test server library from outside, as a host would: it is registered, loaded, called
 * by name through proxies, unloaded and unregistered, with the registry and the loaded modules
 * checked at each stage. Objects come from the registration by way of Create, which leaves a
 * TAutoProxy as the holder of the reference. ServerCount reads the counters inside the library, so
 * it has to be asked before CoFreeUnusedLibraries takes the library away. Further tests cover a
 * server that refuses to attach, faulty registrations, and class objects and locks that keep a
 * library loaded.
 */
#include "platform/automation/server_library.h"

#include <gtest/gtest.h>

#include "platform/automation/proxy.h"
#include "platform/automation/registrar.h"
#include "platform/automation/tests/automation_check.h"
#include "platform/automation/tests/test_server.h"
#include "platform/dynload/library.h"

using automation_check::DefaultText;
using automation_check::ScopedRegistry;
using automation_check::Sink;

namespace {

// The same server source built two ways: plainly, and with TEST_SERVER_REFUSES, whose entry point
// answers 0 on attach.
const std::string serverPath = AUTOMATION_TEST_SERVER;
const std::string refusingPath = AUTOMATION_REFUSING_SERVER;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
// "/a/b.so" gives "b.so".
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A count the test server exports, read through a reference of the test's own.
int32_t ServerCount(const char* name) {
  HMODULE library = GetLoadedLibrary(serverPath);
  // -1 means not loaded or no such export, which keeps it apart from a true count of 0.
  if (!library) return -1;
  const auto count = reinterpret_cast<TestServerCountFunction>(GetProcAddress(library, name));
  const int32_t n = count ? count() : -1;
  // The exported function lives in the library, so the reference is dropped only after the call.
  FreeLibrary(library);
  return n;
}

// Makes an object of the test server by its program id, bound to a proxy.
void Create(TAutoProxy& proxy) {
  void* object = nullptr;
  // A failed ASSERT returns from this helper only, not from the test that called it, so callers
  // check IsBound before going on.
  ASSERT_EQ(CreateObjectByProgID(TEST_SERVER_PROGID, IDispatch::iid, &object), S_OK);
  proxy.Bind(static_cast<IDispatch*>(object));
  // Gives up the creation's reference once the proxy is bound, so that unbinding the proxy can end
  // the object.
  static_cast<IDispatch*>(object)->Release();
}

} // namespace

TEST(ServerLibrary, RegistersIsMadeDrivenByNameAndUnregisters) {
  ScopedRegistry registry;
  // A class that is not the server's, present from the start, shows that unregistering removes the
  // server's own keys and no others. 17 is the length of the path without its terminator.
  RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", REG_SZ,
              "/other/library.so", 17);
  const RegistryNode before = registry.Root();

  // Registration.
  ASSERT_EQ(RegisterServerLibrary(serverPath), S_OK);
  const std::string clsidKey = std::string("CLSID\\") + TEST_SERVER_CLSID;
  EXPECT_EQ(DefaultText(clsidKey), TEST_SERVER_DESCRIPTION);
  EXPECT_EQ(DefaultText(clsidKey + "\\InprocServer32"), serverPath);
  EXPECT_EQ(DefaultText(clsidKey + "\\ProgID"), TEST_SERVER_PROGID);
  // This key comes from a template the server adds itself in DllEntryPoint.
  EXPECT_EQ(DefaultText(clsidKey + "\\TestServerMark"), TEST_SERVER_DESCRIPTION);
  // The server's data has no "handler" item, so the template naming it must leave no key behind.
  EXPECT_EQ(DefaultText(clsidKey + "\\InprocHandler32"), "<missing>");
  EXPECT_EQ(DefaultText(TEST_SERVER_PROGID), TEST_SERVER_DESCRIPTION);
  EXPECT_EQ(DefaultText(std::string(TEST_SERVER_PROGID) + "\\CLSID"), TEST_SERVER_CLSID);
  // Registering loaded the library to run it; the 1 is that library being let go.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1); // nothing of it lives
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(serverPath)));

  {
    // Made by its program id: the library is loaded again, and one object made per creation.
    TAutoProxy server, second;
    Create(server);
    Create(second);
    ASSERT_TRUE(server.IsBound());
    EXPECT_TRUE(IsServerLibraryLoaded(serverPath));
    EXPECT_EQ(ServerCount("test_server_live"), 2);

    // A property put and get, methods with every argument type.
    EXPECT_TRUE(server.SetProperty(u"Name", Variant(u"Проект")));
    // Put as "Name" and read as "name": member names are matched without regard to case. The
    // second object still has its own empty name.
    EXPECT_EQ(TextOf(server.GetProperty(u"name")), u"Проект");
    EXPECT_EQ(TextOf(second.GetProperty(u"Name")), u"");
    EXPECT_EQ(server.CallLong(u"Add", {Variant(2), Variant(40)}), 42);
    EXPECT_EQ(server.CallText(u"Repeat", {Variant(u"ab"), Variant(int16_t{3}), Variant(true)}), u"ababab!");
    // The text "2" arrives where a short is declared and is converted on the way, giving "ab"
    // twice and no mark.
    EXPECT_EQ(server.CallText(u"Repeat", {Variant(u"ab"), Variant(u"2"), Variant(false)}), u"abab");

    // A sink passed as IDispatch and called back.
    Sink* sink = new Sink;
    IDispatch* sinkObject = CreateAutoObject(sink, Sink::Class());
    // The test holds a reference of its own across the calls, because the temporary Variant drops
    // the one it took as soon as its call ends.
    sinkObject->AddRef();
    EXPECT_EQ(server.CallText(u"Ping", {Variant(u"before")}), u""); // no sink yet: empty
    EXPECT_TRUE(server.CallBool(u"SetSink", {Variant(sinkObject)}));
    sinkObject->Release(); // the server's proxy keeps it
    EXPECT_EQ(server.CallText(u"Ping", {Variant(u"hello")}), u"echo:hello");
    EXPECT_TRUE(server.CallBool(u"Ask", {Variant(5)}));
    EXPECT_FALSE(server.CallBool(u"Ask", {Variant(6)}));
    // The log can still be read after the test's Release because the server's proxy keeps the sink
    // alive. It has no entry for the Ping made before SetSink.
    EXPECT_EQ(sink->log, (std::vector<std::u16string>{u"Echo hello", u"IsSupported", u"IsSupported"}));

    // Unknown names and raised errors are refused cleanly.
    Variant result(u"untouched");
    EXPECT_EQ(server.Invoke(u"NoSuchMember", DISPATCH_METHOD, {}, &result), DISP_E_UNKNOWNNAME);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(server.CallText(u"NoSuchMember"), u"");
    EXPECT_EQ(server.CallLong(u"NoSuchMember"), 0);
    EXPECT_FALSE(server.CallBool(u"Fail"));
    // Execute answers E_FAIL inside the server; the caller sees it as DISP_E_EXCEPTION.
    EXPECT_EQ(server.Invoke(u"Fail", DISPATCH_METHOD, {}, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(server.Invoke(u"Add", DISPATCH_METHOD, {Variant(1)}, nullptr), DISP_E_BADPARAMCOUNT);
    // A member name followed by a parameter name. Add has parameters a and b but no c, so the
    // second id is unknown and the whole call answers DISP_E_UNKNOWNNAME.
    const char16_t* names[] = {u"Add", u"c"};
    int32_t ids[2] = {0, 0};
    EXPECT_EQ(server.GetDispatch()->GetIDsOfNames(names, 2, LOCALE_EN_US, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    // Never unloaded under a live object.
    EXPECT_EQ(CoFreeUnusedLibraries(), 0);
    EXPECT_TRUE(IsServerLibraryLoaded(serverPath));
    // One of the two objects goes; the other is enough to hold the library.
    second.Unbind();
    EXPECT_EQ(CoFreeUnusedLibraries(), 0);
    EXPECT_EQ(ServerCount("test_server_live"), 1);
  }
  // The last references went: the objects are gone, the sink with them.
  EXPECT_EQ(ServerCount("test_server_live"), 0);
  // Both objects ended through the destructor command, one request each, and not by some other
  // route.
  EXPECT_EQ(ServerCount("test_server_destructor_requests"), 2);
  // Destroying the server destroyed its sink proxy, which held the last reference to the sink.
  EXPECT_EQ(Sink::Live(), 0);
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  EXPECT_FALSE(IsServerLibraryLoaded(serverPath));
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(serverPath)));

  // Unregistration leaves the registry as it was.
  ASSERT_EQ(UnregisterServerLibrary(serverPath), S_OK);
  EXPECT_EQ(registry.Root(), before);
  // Unregistering loaded the library once more, so there is again one to free.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  void* object = nullptr;
  EXPECT_EQ(CreateObjectByProgID(TEST_SERVER_PROGID, IDispatch::iid, &object), CO_E_CLASSSTRING);
}

TEST(ServerLibrary, ALibraryWhoseEntryPointAnswers0IsRefused) {
  ScopedRegistry registry;
  EXPECT_EQ(LoadServerLibrary(refusingPath), CO_E_ERRORINDLL);
  EXPECT_FALSE(IsServerLibraryLoaded(refusingPath));
  EXPECT_FALSE(IsModuleLoaded(FileNameOf(refusingPath)));
  EXPECT_EQ(RegisterServerLibrary(refusingPath), CO_E_ERRORINDLL);
  // A refused library must leave nothing behind in the registry.
  EXPECT_EQ(registry.Root(), RegistryNode());

  // Why: the registrar could not be made, and the server kept the message.
  HMODULE library = LoadLibrary(refusingPath);
  ASSERT_NE(library, nullptr);
  const auto entry = reinterpret_cast<DllEntryPointFunction>(GetProcAddress(library, "DllEntryPoint"));
  const auto refusal =
      reinterpret_cast<TestServerTextFunction>(GetProcAddress(library, "test_server_refusal"));
  ASSERT_TRUE(entry && refusal);
  // The attach has to come before refusal() is read, because the message is written while the
  // registrar is being made.
  EXPECT_EQ(entry(DLL_PROCESS_ATTACH), 0);
  EXPECT_NE(std::string(refusal()).find("clsid"), std::string::npos) << refusal();
  EXPECT_EQ(entry(DLL_PROCESS_DETACH), 1);
  const auto getClassObject =
      reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library, "DllGetClassObject"));
  // Not null beforehand, so the null check below proves that the failing call wrote to it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(IUnknown::iid, IClassFactory::iid, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  FreeLibrary(library);
}

TEST(ServerLibrary, ClassesAreFoundOnlyThroughSoundRegistrations) {
  ScopedRegistry registry;
  const CLSID clsid{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  const auto set = [](const std::string& path, const std::string& text) {
    RegSetValue(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, text.c_str(), static_cast<uint32_t>(text.size()));
  };
  set("Broken.Id\\CLSID", "not a class id");
  set("Good.Id\\CLSID", GuidToString(clsid));
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID("Missing.Id", found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("Broken.Id", found), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID("", found), CO_E_CLASSSTRING);
  // Registered as "Good.Id" and found as "good.id", so program ids are matched without regard to
  // case.
  ASSERT_EQ(CLSIDFromProgID("good.id", found), S_OK);
  EXPECT_EQ(found, clsid);

  void* object = reinterpret_cast<void*>(1);
  // The row with a null path must come first: a path set by one row stays registered until the
  // next row overwrites it, and nothing removes it in between.
  const struct {
    const char* path; // null: no registration
    HRESULT answer;
  } cases[] = {
      {nullptr, REGDB_E_CLASSNOTREG},
      {"", REGDB_E_CLASSNOTREG},
      {"libautomation_test_server.so", CO_E_DLLNOTFOUND}, // never searched for
      {"./libautomation_test_server.so", CO_E_DLLNOTFOUND},
      {"/no/such/library.so", CO_E_DLLNOTFOUND},
  };
  for (const auto& c : cases) {
    if (c.path) set(key, c.path);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, &object), c.answer)
        << (c.path ? c.path : "none");
    EXPECT_EQ(object, nullptr);
  }
  // A library that serves another class.
  set(key, serverPath);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  // The outer pointer is no real object, so this passes only if aggregation is refused without
  // touching it.
  EXPECT_EQ(
      CoCreateInstance(clsid, reinterpret_cast<IUnknown*>(1), CLSCTX_INPROC_SERVER, IDispatch::iid, &object),
      CLASS_E_NOAGGREGATION);
  // The registration is still in place; asked for with this context it is not used.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x4, IDispatch::iid, &object), REGDB_E_CLASSNOTREG);
  // The library loaded for the wrong class stayed loaded after the failure, and is freed here.
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
}

TEST(ServerLibrary, AClassObjectOrALockKeepsTheLibrary) {
  ScopedRegistry registry;
  ASSERT_EQ(RegisterServerLibrary(serverPath), S_OK);
  CLSID clsid{};
  ASSERT_TRUE(GuidFromString(TEST_SERVER_CLSID, clsid));
  void* found = nullptr;
  ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, IClassFactory::iid, &found), S_OK);
  IClassFactory* factory = static_cast<IClassFactory*>(found);
  EXPECT_EQ(CoFreeUnusedLibraries(), 0);
  // Locked before the class object is released, so there is no moment at which nothing holds the
  // library.
  factory->LockServer(true);
  factory->Release();
  EXPECT_EQ(CoFreeUnusedLibraries(), 0);
  EXPECT_EQ(LoadServerLibrary(serverPath), S_OK); // loaded already: used as it is
  // The first class object is gone, so a second one undoes the lock: the lock belongs to the
  // library and not to the class object that took it.
  ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, IClassFactory::iid, &found), S_OK);
  factory = static_cast<IClassFactory*>(found);
  factory->LockServer(false);
  factory->Release();
  EXPECT_EQ(UnregisterServerLibrary(serverPath), S_OK);
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  EXPECT_EQ(registry.Root(), RegistryNode());
}

/*
 * Checks the registrar that publishes a class in the registry and serves its objects. Its data and
 * templates expand into registry entries, which registering writes and unregistering takes back.
 * Its class object makes providers through the callback below, which notes each mode it is called
 * with. The registry tests each work on a ScopedRegistry and compare whole snapshots of it, while
 * the object tests count live providers and check when the server may be unloaded.
 */
#include "platform/automation/registrar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/automation/auto_class.h"
#include "platform/automation/message_loop.h"
#include "platform/automation/proxy.h"
#include "platform/automation/tests/automation_check.h"
#include "platform/automation/tests/server_callback.h"
#include "platform/dynload/library.h"

using automation_check::DefaultText;
using automation_check::ScopedRegistry;

namespace {

// In upper case, as GuidToString writes it, because a test compares the two texts.
const char* const classId = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";

// The objects of the registrar under test, made by the server callback below.
class Provider : public TAutoBase {
public:
  Provider() { ++live; }
  ~Provider() override { --live; }
  std::u16string name;
  static int live;
};
int Provider::live = 0;

class Name : public TAutoCommand {
public:
  Name(Provider& p, uint32_t attributes, TAutoStack& args) : TAutoCommand(attributes), p_(p) {
    // A put stores its value while the command is being built, so no Execute is needed. A get
    // skips this, as it brings no argument to read.
    if (IsPropertyPut()) p_.name = args.GetString(0);
  }
  void Return(Variant& result) override { result = Variant(p_.name); }

private:
  Provider& p_;
};

const TAutoClass& ProviderClass() {
  static TAutoClass description(u"Provider", u"Made by the registrar's callback");
  // Lists the property once, however often the description is asked for. Name is listed without
  // the trailing false that makes the sink's Count read only, so it can be set.
  static const bool listed = [] {
    description.Property(u"Name", VT_BSTR, &TAutoBuild<Name, Provider>);
    return true;
  }();
  (void)listed;
  return description;
}

// Shared by the tests of this file. Destroying a registrar also calls the callback, so a test that
// checks the modes has to clear them first.
std::vector<uint32_t> modes;
Provider* kept = nullptr;

// A plain function with no state of its own, which is why modes and kept are globals.
IUnknown* Callback(IUnknown* object, uint32_t mode) {
  modes.push_back(mode);
  return automation_check::ServeObject(object, mode, kept, ProviderClass());
}

// These names are what the templates put in angle brackets: <progid> becomes Test.Provider, for
// example.
const TRegList data = {
    {"appname", "Test"}, {"clsid", classId}, {"progid", "Test.Provider"}, {"description", "Test provider"}};

// The first text names the value a template is tied to: without a progid in the data none of these
// is used. The second is a key and its default text, parted by " = ".
const std::vector<TRegTemplate> providerTemplates = {
    {"progid", "CLSID\\<clsid> = <description>"},
    {"progid", "CLSID\\<clsid>\\<serverctx>Server32 = <debugger> <path> <cmdline><extraopt>"},
    {"progid", "CLSID\\<clsid>\\ProgID = <progid>"},
    {"progid", "CLSID\\<clsid>\\InprocHandler32 = <handler>"},
    {"progid", "CLSID\\<clsid>\\ProviderMark = <description>"},
    {"progid", "<progid> = <description>"},
    {"progid", "<progid>\\CLSID = <clsid>"},
};

std::unique_ptr<TRegistrar> MakeRegistrar(const TRegList& with = data) {
  std::string message;
  TRegistrar* registrar = TRegistrar::Create(with, &Callback, "host -x", message);
  // An EXPECT, since gtest's ASSERT macros return without a value and can't be used in a function
  // that returns one. The test for null below is needed because the code goes on after a failure.
  EXPECT_NE(registrar, nullptr) << message;
  if (registrar) registrar->AddTemplates(providerTemplates);
  return std::unique_ptr<TRegistrar>(registrar);
}

void SetText(const char* path, const char* text) {
  RegSetValue(HKEY_CLASSES_ROOT, path, REG_SZ, text, static_cast<uint32_t>(std::string(text).size()));
}

} // namespace

TEST(Registrar, IsMadeOnlyOverAValidClassId) {
  // Names in the data match in either case, so CLSID serves as well as clsid. The fifth id is one
  // digit short in its last group: 11 instead of 12.
  const struct {
    TRegList data;
    bool made;
  } cases[] = {
      {{{"clsid", classId}}, true},
      {{{"CLSID", classId}}, true},
      {{{"progid", "Test.Provider"}}, false},
      {{{"clsid", "not a class id"}}, false},
      {{{"clsid", "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E}"}}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // Starts with text in it, so success has to clear it and failure has to replace it with one
    // that names clsid.
    std::string message = "stale";
    std::unique_ptr<TRegistrar> registrar(TRegistrar::Create(c.data, &Callback, "", message));
    EXPECT_EQ(registrar != nullptr, c.made);
    EXPECT_EQ(message.empty(), c.made) << message;
    if (!c.made) {
      EXPECT_NE(message.find("clsid"), std::string::npos) << message;
    }
  }
  std::string message;
  // Valid data isn't enough: without a callback nothing could make the objects, so creation fails
  // with a message.
  EXPECT_EQ(TRegistrar::Create(data, nullptr, "", message), nullptr);
  EXPECT_FALSE(message.empty());

  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  EXPECT_EQ(GuidToString(registrar->GetClassId()), classId);
  EXPECT_EQ(registrar->GetLibraryPath(), GetHostProgramPath()); // the callback lies in this program
  EXPECT_EQ(registrar->GetCommandLine(), "host -x");
}

TEST(Registrar, TemplatesGiveTheirKeysOnce) {
  const std::string clsidKey = std::string("CLSID\\") + classId;
  const std::string path = GetHostProgramPath();
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  std::vector<TRegEntry> entries;
  std::string message;
  ASSERT_TRUE(registrar->Expand(entries, message)) << message;
  // Two standard templates and the seven above make nine. InprocServer32 and Test.Provider\CLSID
  // come up twice, and InprocHandler32 is dropped, which leaves six. A repeated key keeps its
  // first place.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {clsidKey + "\\InprocServer32", path}, // the standard templates first
      {"Test.Provider\\CLSID", classId},
      {clsidKey, "Test provider"},
      {clsidKey + "\\ProgID", "Test.Provider"}, // no InprocHandler32: <handler> has no value
      {clsidKey + "\\ProviderMark", "Test provider"},
      {"Test.Provider", "Test provider"},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].key, expected[i].first) << i;
    EXPECT_EQ(entries[i].value, expected[i].second) << i;
  }

  // Without a program id only the templates tied to nothing are written.
  std::unique_ptr<TRegistrar> bare = MakeRegistrar({{"clsid", classId}});
  ASSERT_TRUE(bare->Expand(entries, message));
  // The list still held the six entries from before, so a size of 1 also shows that Expand
  // replaces the contents and doesn't append.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, clsidKey + "\\InprocServer32");

  // A template without " = " is refused, and so is one that gives no key.
  bare->AddTemplates({{"", "<nothing>"}});
  EXPECT_FALSE(bare->Expand(entries, message));
  // The message quotes the refused template, so its writer can find it.
  EXPECT_NE(message.find("<nothing>"), std::string::npos);
  // The value is a single blank: <blank> has a value, so the template isn't dropped as the one
  // with <handler> is, yet the key it gives is empty.
  std::unique_ptr<TRegistrar> empty = MakeRegistrar({{"clsid", classId}, {"blank", " "}});
  empty->AddTemplates({{"", "<blank> = value"}});
  EXPECT_FALSE(empty->Expand(entries, message));
}

TEST(Registrar, UnregisteringRemovesWhatRegisteringWrote) {
  ScopedRegistry registry;
  // Another server's key under the same CLSID parent: unregistering must not take the parent away
  // with its own subkeys.
  SetText("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "/other/library.so");
  SetText("Unrelated", "kept");
  // A copy, not a reference, so it keeps the old state while the store changes.
  const RegistryNode before = registry.Root();

  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  ASSERT_EQ(registrar->RegisterServer(), S_OK);
  const std::string clsidKey = std::string("CLSID\\") + classId;
  EXPECT_EQ(DefaultText(clsidKey), "Test provider");
  EXPECT_EQ(DefaultText(clsidKey + "\\InprocServer32"), GetHostProgramPath());
  EXPECT_EQ(DefaultText(clsidKey + "\\ProgID"), "Test.Provider");
  EXPECT_EQ(DefaultText(clsidKey + "\\InprocHandler32"), "<missing>");
  EXPECT_EQ(DefaultText(clsidKey + "\\ProviderMark"), "Test provider");
  EXPECT_EQ(DefaultText("Test.Provider"), "Test provider");
  // Key names are found in either case.
  EXPECT_EQ(DefaultText("test.provider\\clsid"), classId);
  // A repeated registration needs no second unregistering: the single one below brings back the
  // starting state.
  ASSERT_EQ(registrar->RegisterServer(), S_OK); // again: the same keys

  ASSERT_EQ(registrar->UnregisterServer(), S_OK);
  EXPECT_EQ(registry.Root(), before);
  ASSERT_EQ(registrar->UnregisterServer(), S_OK); // nothing left to remove
  EXPECT_EQ(registry.Root(), before);

  // What others put into the server's keys stays.
  ASSERT_EQ(registrar->RegisterServer(), S_OK);
  // Adds a value by a name the templates don't write, as another program might.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, clsidKey.c_str(), KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const uint32_t one = 1;
  ASSERT_EQ(RegSetValueEx(key, "Extra", REG_DWORD, reinterpret_cast<const uint8_t*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(registrar->UnregisterServer(), S_OK);
  EXPECT_EQ(DefaultText(clsidKey), "<missing>");
  EXPECT_EQ(DefaultText("Test.Provider"), "<missing>");
  // The key must still open because it holds Extra, although its default text is gone. Its ProgID
  // subkey held nothing foreign and is removed.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, (clsidKey).c_str(), KEY_READ, &key), ERROR_SUCCESS);
  uint32_t size = 4;
  // No buffer is passed for the data; success alone tells that the value is still there.
  EXPECT_EQ(RegQueryValueEx(key, "Extra", nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, (clsidKey + "\\ProgID").c_str(), KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

TEST(Registrar, AFailedRegistrationChangesNothing) {
  ScopedRegistry registry;
  SetText("Unrelated", "kept");
  const RegistryNode before = registry.Root();
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  // The name is one character longer than a key's may be, while the other templates are valid.
  // Whatever was written before the refusal has to be taken back, since the whole store is
  // compared.
  registrar->AddTemplates({{"", std::string(regMaxKeyName + 1, 'k') + " = too long a name"}});
  EXPECT_EQ(registrar->RegisterServer(), SELFREG_E_CLASS);
  EXPECT_EQ(registry.Root(), before);
}

TEST(Registrar, CarriesOutRegistrationOptions) {
  ScopedRegistry registry;
  const RegistryNode before = registry.Root();
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  const std::string clsidKey = std::string("CLSID\\") + classId;
  // The option is found behind other words, and the next command shows that a slash and lower case
  // work too.
  EXPECT_EQ(registrar->RegisterCommand("host -RegServer"), S_OK);
  EXPECT_EQ(DefaultText(clsidKey), "Test provider");
  EXPECT_EQ(registrar->RegisterCommand("/unregserver"), S_OK);
  EXPECT_EQ(registry.Root(), before);
  // Both options are carried out, and registering followed by unregistering leaves the store as it
  // was.
  EXPECT_EQ(registrar->RegisterCommand("-RegServer -UnregServer"), S_OK);
  EXPECT_EQ(registry.Root(), before);
  // S_FALSE says that there was nothing to do: no text, other options only, or the word without
  // its dash or slash. The cast is needed because a bare nullptr has a type of its own and the
  // list's elements must share one.
  for (const char* none : {"", "host -x /y", "RegServer", static_cast<const char*>(nullptr)})
    EXPECT_EQ(registrar->RegisterCommand(none), S_FALSE);
  EXPECT_EQ(registry.Root(), before);
}

TEST(Registrar, ItsClassObjectMakesOneObjectPerCreation) {
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  void* found = nullptr;
  const CLSID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(registrar->GetClassObject(other, IClassFactory::iid, &found), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(found, nullptr);
  ASSERT_EQ(registrar->GetClassObject(registrar->GetClassId(), IClassFactory::iid, &found), S_OK);
  IClassFactory* factory = static_cast<IClassFactory*>(found);

  modes.clear();
  // Each CreateInstance hands over a reference that the test has to release.
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, &first), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, &second), S_OK);
  // Making an object through the class object calls the callback once, with mode 0.
  EXPECT_EQ(modes, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(Provider::live, 2);
  {
    TAutoProxy a, b;
    a.Bind(static_cast<IDispatch*>(first));
    // The second object was asked for as IUnknown, so the proxy has to get its IDispatch first.
    ASSERT_TRUE(b.BindUnknown(static_cast<IUnknown*>(second)));
    // From here the proxies hold the only references, so the end of the block deletes both
    // providers.
    static_cast<IDispatch*>(first)->Release();
    static_cast<IUnknown*>(second)->Release();
    EXPECT_TRUE(a.SetProperty(u"Name", Variant(u"first")));
    EXPECT_EQ(TextOf(a.GetProperty(u"Name")), u"first");
    EXPECT_EQ(TextOf(b.GetProperty(u"Name")), u""); // an object of its own
  }
  EXPECT_EQ(Provider::live, 0);

  // Not null at the start, so the checks show that a failing call clears it.
  void* refused = reinterpret_cast<void*>(1);
  // The factory is passed merely as some outer object that isn't null; any request for aggregation
  // is refused.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IDispatch::iid, &refused),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::iid, &refused), E_NOINTERFACE);
  EXPECT_EQ(Provider::live, 0); // the object made for nothing is gone
  factory->Release();
}

TEST(Registrar, CanUnloadOnlyWhenNothingLives) {
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  EXPECT_EQ(registrar->CanUnloadNow(), S_OK);
  void* found = nullptr;
  ASSERT_EQ(registrar->GetClassObject(registrar->GetClassId(), IClassFactory::iid, &found), S_OK);
  IClassFactory* factory = static_cast<IClassFactory*>(found);
  EXPECT_EQ(registrar->CanUnloadNow(), S_FALSE); // a class object lives
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, &object), S_OK);
  EXPECT_EQ(factory->LockServer(true), S_OK);
  factory->Release();
  EXPECT_EQ(registrar->CanUnloadNow(), S_FALSE); // the object lives, and the lock
  static_cast<IDispatch*>(object)->Release();
  EXPECT_EQ(registrar->CanUnloadNow(), S_FALSE); // the lock outlives the class object
  // The class object that took the lock is gone and a new one gives it back, so locks are counted
  // outside the class objects.
  ASSERT_EQ(registrar->GetClassObject(registrar->GetClassId(), IClassFactory::iid, &found), S_OK);
  factory = static_cast<IClassFactory*>(found);
  factory->LockServer(false);
  factory->LockServer(false); // one unlock too many changes nothing
  factory->Release();
  // Had the extra unlock taken the count below zero, a later lock would only have brought it back
  // to zero and held nothing.
  EXPECT_EQ(registrar->CanUnloadNow(), S_OK);
}

TEST(Registrar, RunServesItsObjectUntilTheLoopEnds) {
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  modes.clear();
  int seen = -1;
  // Posted before Run, which returns only when the loop has ended. The task looks at the live
  // count from inside the loop and then ends it.
  PostThreadTask([&] {
    seen = Provider::live;
    PostQuitMessage(3);
  });
  // The quit code 3 doesn't come back as the result; a run that ends by a quit gives S_OK.
  EXPECT_EQ(registrar->Run(), S_OK);
  EXPECT_EQ(seen, 1);           // the run's object lived while the loop ran
  EXPECT_EQ(Provider::live, 0); // and was deleted when it ended
  // Checked while the registrar still exists, as its destructor would add amShutdown.
  EXPECT_EQ(modes, (std::vector<uint32_t>{amRun}));
  EXPECT_EQ(registrar->CanUnloadNow(), S_OK);
}

TEST(Registrar, TellsTheServerItShutsDown) {
  std::unique_ptr<TRegistrar> registrar = MakeRegistrar();
  modes.clear();
  // Destroying the registrar is what calls the callback with amShutdown, so the modes are read
  // after this.
  registrar.reset();
  EXPECT_EQ(modes, (std::vector<uint32_t>{amShutdown}));
}

TEST(Registrar, ExportsWithoutARegistrarAnswerSafely) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(AutoServerGetClassObject(nullptr, IUnknown::iid, IClassFactory::iid, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  // Without a registrar there is nothing in use, so unloading is allowed. The registering calls
  // below can't do their work and report an error, not the S_FALSE of a command without options.
  EXPECT_EQ(AutoServerCanUnloadNow(nullptr), S_OK);
  EXPECT_EQ(AutoServerRegister(nullptr), E_UNEXPECTED);
  EXPECT_EQ(AutoServerUnregister(nullptr), E_UNEXPECTED);
  EXPECT_EQ(AutoServerRegisterCommand(nullptr, "-RegServer"), E_UNEXPECTED);
  // Needs no registrar: the command line belongs to the process.
  EXPECT_FALSE(GetProcessCommandLine().empty());
}

// In-process automation servers: the registrar of a server library, its class factory, its
// registration in the registry, and the exports through which hosts reach it.
//
// A server library keeps one registrar, made when the library is attached (DllEntryPoint) over its
// registration data and its server callback, and hands it to the exports:
//
//   std::unique_ptr<TRegistrar> registrar;      // any owning holder
//   extern "C" int32_t DllEntryPoint(uint32_t reason) { ... TRegistrar::Create(...) ... }
//   AUTOMATION_SERVER_EXPORTS(registrar.get())
//
// The server callback makes the objects. The registrar calls it as follows, so that each creation
// gives one new object:
// - CreateInstance of the class factory: callback(null, 0). The answer (with one reference, or
//   null for failure) is queried for the interface asked and its reference given back.
// - Run: callback(null, amRun). The callback makes its object and runs the thread's message loop
//   (message_loop.h) before it answers; the first automation object made in the call is the run's,
//   whose destructor request carries autoQuit (auto_class.h). The answer's reference is given back.
// - Destruction of the registrar: callback(null, amShutdown); the answer is ignored.
// amAutomation and amServedApp are never set by this registrar: they belong to servers that run as
// programs, which this system has none of.
//
// Registration writes, under HKEY_CLASSES_ROOT, the default values that the registrar's templates
// give, in one step (registry.h, RegUpdateAtomically). A template is "KEY = VALUE" with
// placeholders "<name>": every entry of the registration data by its key ("<clsid>", "<progid>",
// "<description>" ...) and the registrar's own "<serverctx>" ("Inproc"), "<path>" (the library's
// absolute path, as the bytes of the system's path), "<debugger>", "<cmdline>" and "<extraopt>"
// (all empty). A template with a placeholder that has no value is not written, nor one tied to an
// entry that the data lacks; blanks around a key or value are dropped. The standard templates,
// which make a class creatable by its program id (server_library.h), come first:
//   "CLSID\<clsid>\<serverctx>Server32 = <debugger> <path> <cmdline><extraopt>"
//   "<progid>\CLSID = <clsid>"                                  (tied to "progid")
// and a server adds its own (AddTemplates). Unregistration removes the default values that the
// templates give, and then every key of theirs that is left without values and subkeys, and every
// key above it left so: whatever else lies in those keys stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/unknown.h"

namespace detail {
class ServerCount;
}

// Modes of a server callback.
enum : uint32_t {
  amAutomation = 0x4,
  amServedApp = 0x400,
  amRun = 0x2000,
  amShutdown = 0x4000,
};

// Reasons of a server library's DllEntryPoint.
enum : uint32_t { DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1 };

// The server callback: `object` is the one given back at shutdown (null here); the answer carries
// one reference for the caller.
using TComponentFactory = IUnknown* (*)(IUnknown* object, uint32_t mode);

struct TRegItem {
  std::string key;
  std::string value;
};
using TRegList = std::vector<TRegItem>;

// The value of entry `key` of `data` (keys compared without letter case), or null.
const std::string* FindRegItem(const TRegList& data, std::string_view key);

struct TRegTemplate {
  std::string entry; // written only when the data holds this entry; empty: always
  std::string text;  // "KEY = VALUE"
};

// One key's default value as the templates give it.
struct TRegEntry {
  std::string key;
  std::string value;
};

class TRegistrar {
public:
  // The registrar of the library that holds `callback`. Null, with the reason in `message`
  // (UTF-8), when the data has no valid "clsid" or the callback lies in no library. The command
  // line is kept for the server: no option in it changes what the registrar does.
  static TRegistrar* Create(const TRegList& data, TComponentFactory callback, std::string_view commandLine,
                            std::string& message);
  ~TRegistrar();
  TRegistrar(const TRegistrar&) = delete;
  TRegistrar& operator=(const TRegistrar&) = delete;

  const TRegList& GetData() const { return data_; }
  const CLSID& GetClassId() const { return classId_; }
  const std::string& GetCommandLine() const { return commandLine_; }
  const std::string& GetLibraryPath() const { return path_; }

  // The standard templates, then the added ones, in order.
  const std::vector<TRegTemplate>& GetTemplates() const { return templates_; }
  void AddTemplates(const std::vector<TRegTemplate>& templates);
  // The entries the templates give, in order, each once; false, with the reason in `message`, for
  // a template without " = " or one that gives an empty key.
  bool Expand(std::vector<TRegEntry>& entries, std::string& message) const;

  // S_OK, or SELFREG_E_CLASS with the registry unchanged.
  HRESULT RegisterServer();
  // S_OK, or SELFREG_E_CLASS with the registry unchanged.
  HRESULT UnregisterServer();
  // The options "-RegServer" and "-UnregServer" (or with "/"; letters in any case) of
  // `commandLine`, carried out in order: S_OK when all were done, S_FALSE when there was none,
  // else the first failure.
  HRESULT RegisterCommand(const char* commandLine);

  // The class object for `clsid` (CLASS_E_CLASSNOTAVAILABLE for another class), queried for `iid`.
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);
  // S_OK when nothing the server made lives (objects, commands, class objects) and no class
  // object is locked; S_FALSE otherwise.
  HRESULT CanUnloadNow() const;
  // Runs the server in the run mode (above); E_FAIL when the callback answered null.
  HRESULT Run();

private:
  TRegistrar(const TRegList& data, const CLSID& classId, TComponentFactory callback,
             std::string_view commandLine, std::string path);

  TRegList data_;
  CLSID classId_;
  TComponentFactory callback_;
  std::string commandLine_;
  std::string path_;
  std::vector<TRegTemplate> templates_;
  detail::ServerCount* count_;
};

// What the exports do with a server's registrar, which may be null (before attach or after a
// refused one): no class, can unload, E_UNEXPECTED for the rest.
HRESULT AutoServerGetClassObject(TRegistrar* registrar, const CLSID& clsid, const IID& iid, void** object);
HRESULT AutoServerCanUnloadNow(const TRegistrar* registrar);
HRESULT AutoServerRegister(TRegistrar* registrar);
HRESULT AutoServerUnregister(TRegistrar* registrar);
HRESULT AutoServerRegisterCommand(TRegistrar* registrar, const char* commandLine);

// The exports of a server library, over the registrar that `registrar` gives at each call.
#define AUTOMATION_SERVER_EXPORTS(registrar)                                                                 \
  extern "C" HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {                  \
    return AutoServerGetClassObject(registrar, clsid, iid, object);                                          \
  }                                                                                                          \
  extern "C" HRESULT DllCanUnloadNow() { return AutoServerCanUnloadNow(registrar); }                         \
  extern "C" HRESULT DllRegisterServer() { return AutoServerRegister(registrar); }                           \
  extern "C" HRESULT DllUnregisterServer() { return AutoServerUnregister(registrar); }                       \
  extern "C" HRESULT DllRegisterCommand(const char* commandLine) {                                           \
    return AutoServerRegisterCommand(registrar, commandLine);                                                \
  }

// The exports as a host finds them. DllEntryPoint is the server's own: the host calls it after
// loading (DLL_PROCESS_ATTACH; 0 refuses the library) and before unloading (DLL_PROCESS_DETACH).
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
using DllRegisterCommandFunction = HRESULT (*)(const char* commandLine);
using DllEntryPointFunction = int32_t (*)(uint32_t reason);

// The process's command line: its arguments joined by blanks.
std::string GetProcessCommandLine();

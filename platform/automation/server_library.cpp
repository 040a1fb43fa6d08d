/*
 * Finds, loads and unloads the libraries that serve classes, and makes objects through them. A
 * program id leads to a class id, that to a library path in the registry, and Load turns the path
 * into an entry of one process-wide table, whose class object then makes the instance. Loading,
 * lookup and unloading share that table, so a library is attached once however often it is asked
 * for. Libraries stay loaded after use until CoFreeUnusedLibraries is called.
 */
#include "platform/automation/server_library.h"

#include <vector>

#include "platform/automation/registrar.h"
#include "platform/dynload/library.h"
#include "platform/registry/registry.h"

namespace {

// `path` is the one the library was first loaded under. Load guarantees getClassObject, but
// canUnloadNow and entryPoint are null when the library does not export them.
struct ServerLibrary {
  HMODULE module;
  std::string path;
  DllGetClassObjectFunction getClassObject;
  DllCanUnloadNowFunction canUnloadNow;
  DllEntryPointFunction entryPoint;
};

// Pointers that Find and Load give lead into this vector, so they hold only until the next library
// is added or removed.
std::vector<ServerLibrary>& Loaded() {
  static std::vector<ServerLibrary> libraries;
  return libraries;
}

template <class Function>
Function Symbol(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(GetProcAddress(module, name));
}

// The loaded library at `path` (or of that module), or null.
const ServerLibrary* Find(const std::string& path, HMODULE module = nullptr) {
  // The default null module matches no entry, because Load stores only modules that were loaded; a
  // search by path alone is therefore exact.
  for (const ServerLibrary& library : Loaded())
    if (library.path == path || library.module == module) return &library;
  return nullptr;
}

// Loads `path` when needed and gives its entry; null with the failure in `answer`.
const ServerLibrary* Load(const std::string& path, HRESULT& answer) {
  answer = S_OK;
  if (const ServerLibrary* known = Find(path)) return known;
  HMODULE module = LoadLibrary(path);
  if (!module) {
    answer = CO_E_DLLNOTFOUND;
    return nullptr;
  }
  // The same library under another path: one entry, one attach.
  if (const ServerLibrary* known = Find(std::string(), module)) {
    // Gives back the extra load just made, so that the entry holds one load and a single
    // FreeLibrary undoes it.
    FreeLibrary(module);
    return known;
  }
  ServerLibrary library{module, path, Symbol<DllGetClassObjectFunction>(module, "DllGetClassObject"),
                        Symbol<DllCanUnloadNowFunction>(module, "DllCanUnloadNow"),
                        Symbol<DllEntryPointFunction>(module, "DllEntryPoint")};
  // The export is tested first, so a library that cannot serve classes is never attached. A
  // missing DllEntryPoint is accepted. A library that answers 0 gets no detach call before it is
  // unloaded.
  if (!library.getClassObject || (library.entryPoint && library.entryPoint(DLL_PROCESS_ATTACH) == 0)) {
    FreeLibrary(module);
    answer = CO_E_ERRORINDLL;
    return nullptr;
  }
  Loaded().push_back(library);
  return &Loaded().back();
}

// The default text of the key at `path`, or false.
bool DefaultText(const std::string& path, std::string& text) {
  char buffer[4096];
  uint32_t size = sizeof buffer;
  // `size` counts the closing zero, so "abc" comes back as 4 and three characters are kept. The
  // test for 0 keeps size - 1 from wrapping around. Text that does not fit the buffer counts as
  // absent.
  if (RegQueryValue(HKEY_CLASSES_ROOT, path.c_str(), buffer, &size) != ERROR_SUCCESS || size == 0)
    return false;
  text.assign(buffer, size - 1);
  return true;
}

HRESULT CallRegistration(const std::string& path, const char* name) {
  HRESULT answer = S_OK;
  const ServerLibrary* library = Load(path, answer);
  if (!library) return answer;
  // DllRegisterServer and DllUnregisterServer have the same signature, so one function type serves
  // for both. E_NOTIMPL tells that the library loaded but lacks the export.
  const auto function = Symbol<DllRegisterServerFunction>(library->module, name);
  return function ? function() : E_NOTIMPL;
}

} // namespace

HRESULT CLSIDFromProgID(std::string_view progId, CLSID& clsid) {
  std::string text;
  // An empty program id would otherwise look up the path "\CLSID", which belongs to no program.
  if (progId.empty() || !DefaultText(std::string(progId) + "\\CLSID", text) || !GuidFromString(text, clsid))
    return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT GetInprocServerPath(const CLSID& clsid, std::string& path) {
  std::string text;
  if (!DefaultText("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", text) || text.empty())
    return REGDB_E_CLASSNOTREG;
  // `path` is written only on success, so the caller's string is untouched by a refusal.
  if (text[0] != '/') return CO_E_DLLNOTFOUND;
  path = text;
  return S_OK;
}

HRESULT LoadServerLibrary(const std::string& path) {
  HRESULT answer = S_OK;
  Load(path, answer);
  return answer;
}

bool IsServerLibraryLoaded(const std::string& path) { return Find(path) != nullptr; }

HRESULT RegisterServerLibrary(const std::string& path) { return CallRegistration(path, "DllRegisterServer"); }

HRESULT UnregisterServerLibrary(const std::string& path) {
  return CallRegistration(path, "DllUnregisterServer");
}

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Tests one bit, so a context that names further places besides the in-process one is accepted
  // too.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  HRESULT answer = GetInprocServerPath(clsid, path);
  if (FAILED(answer)) return answer;
  const ServerLibrary* library = Load(path, answer);
  if (!library) return answer;
  return library->getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Aggregation is refused before the registry is read or a library loaded.
  if (outer) return CLASS_E_NOAGGREGATION;
  void* found = nullptr;
  const HRESULT answer = CoGetClassObject(clsid, context, IClassFactory::iid, &found);
  if (FAILED(answer)) return answer;
  IClassFactory* factory = static_cast<IClassFactory*>(found);
  const HRESULT made = factory->CreateInstance(nullptr, iid, object);
  // Released whether or not the creation succeeded. A class object left alive would keep the
  // library's DllCanUnloadNow from agreeing.
  factory->Release();
  return made;
}

HRESULT CreateObjectByProgID(std::string_view progId, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  CLSID clsid{};
  const HRESULT found = CLSIDFromProgID(progId, clsid);
  if (FAILED(found)) return found;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

int32_t CoFreeUnusedLibraries() {
  int32_t freed = 0;
  std::vector<ServerLibrary>& loaded = Loaded();
  for (size_t i = 0; i < loaded.size();) {
    // A copy, because the erase below destroys the element while its function pointers are still
    // needed.
    const ServerLibrary library = loaded[i];
    // A library without DllCanUnloadNow cannot be asked, so it stays loaded.
    if (!library.canUnloadNow || library.canUnloadNow() != S_OK) {
      ++i;
      continue;
    }
    // The entry leaves the table before the library is detached, so nothing finds a library on its
    // way out. The index stays put because the next entry moves into this place.
    loaded.erase(loaded.begin() + static_cast<std::ptrdiff_t>(i));
    if (library.entryPoint) library.entryPoint(DLL_PROCESS_DETACH);
    FreeLibrary(library.module);
    ++freed;
  }
  return freed;
}

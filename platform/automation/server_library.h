// The host side of in-process servers: objects made by class or program id from the server
// libraries that the registry names, and those libraries loaded and unloaded.
//
// A class is found through the registry (registry.h): "<progid>\CLSID" gives its class id, and
// "CLSID\{...}\InprocServer32" the absolute path of its library (a relative path is refused, so
// that no library is ever searched for). A library is loaded once (platform/dynload) and its
// DllEntryPoint called with DLL_PROCESS_ATTACH; an answer of 0 refuses it, and it is unloaded at
// once. A library stays loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow agrees:
// never while an object it made lives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/unknown.h"

// Where a class's objects may be made: only in-process servers exist here.
enum : uint32_t { CLSCTX_INPROC_SERVER = 0x1 };

// The class id registered for program id `progId`; CO_E_CLASSSTRING when there is none or it is not
// a class id.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID& clsid);
// The absolute path of the class's registered in-process server library; REGDB_E_CLASSNOTREG when
// there is none, CO_E_DLLNOTFOUND when it is not an absolute path.
HRESULT GetInprocServerPath(const CLSID& clsid, std::string& path);

// Loads the server library at `path` as described above (a library loaded before is used as it
// is): S_OK, CO_E_DLLNOTFOUND when it cannot be loaded, CO_E_ERRORINDLL when it lacks
// DllGetClassObject or its DllEntryPoint refused it.
HRESULT LoadServerLibrary(const std::string& path);
// True while this layer holds the library at `path` loaded.
bool IsServerLibraryLoaded(const std::string& path);
// Loads the library at `path` and calls its DllRegisterServer or DllUnregisterServer.
HRESULT RegisterServerLibrary(const std::string& path);
HRESULT UnregisterServerLibrary(const std::string& path);

// The class object of `clsid` from its server library, queried for `iid`.
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object);
// A new object of the class queried for `iid`, with one reference for the caller. Aggregation is
// refused (CLASS_E_NOAGGREGATION), and so is any context but CLSCTX_INPROC_SERVER.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object);
// The same by program id.
HRESULT CreateObjectByProgID(std::string_view progId, const IID& iid, void** object);

// Unloads every server library whose DllCanUnloadNow answers S_OK, after its DllEntryPoint with
// DLL_PROCESS_DETACH; gives how many were unloaded.
int32_t CoFreeUnusedLibraries();

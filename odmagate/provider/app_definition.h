// The binding to the ODMA connection manager: the library is found through the registry, loaded
// on first use and its entry points resolved by name; the provider never links it.
//
// Where the library is: the value "Library" of the key "ODMA32" under HKEY_CLASSES_ROOT, written
// by whoever installs a connection manager, as an absolute path. The library is never searched
// for: a missing, relative or unloadable path is "not found".
#pragma once

#include <cstdint>
#include <string>

#include "odmagate/provider/odma.h"
#include "platform/dynload/library.h"

// The key and value that name the connection manager's library.
extern const char* const connectionManagerKey;   // "ODMA32"
extern const char* const connectionManagerValue; // "Library"
// The name a missing registration stands for in the message of a failed load.
extern const char* const connectionManagerName; // "ODMA32.DLL"

// The entry points, in the order they are resolved.
enum OdmaEntry : int32_t {
  odmRegisterApp,
  odmUnRegisterApp,
  odmSelectDoc,
  odmOpenDoc,
  odmSaveDoc,
  odmCloseDoc,
  odmNewDoc,
  odmSaveAs,
  odmActivate,
  odmGetDocInfo,
  odmSetDocInfo,
  odmCloseDocEx,
  odmSaveAsEx,
  odmSaveDocEx,
  odmSelectDocEx,
  odmQueryCapability,
  odmSetDocEvent,
  odmGetAlternateContent,
  odmSetAlternateContent,
  odmGetDocRelation,
  odmSetDocRelation,
  odmEntryCount
};

// The name an entry point is resolved by ("ODMRegisterApp" ...); null outside the enumeration.
const char* OdmaEntryName(int32_t entry);

class AppDefinition {
public:
  // Flags: bit 0, the library is known (one reference held); bit 1, the binding loaded it itself.
  enum : uint8_t { moduleKnown = 0x1, moduleLoaded = 0x2 };

  // Unbound: flags 0, no library, every entry point null.
  AppDefinition();
  // Gives back the reference held (whether the binding loaded the library or found it loaded), so
  // that no handle outlives the binding: a library the host loaded stays loaded.
  ~AppDefinition();
  AppDefinition(const AppDefinition&) = delete;
  AppDefinition& operator=(const AppDefinition&) = delete;

  uint8_t GetFlags() const { return flags_; }
  HMODULE GetModule() const { return module_; }
  // The entry point resolved for `entry`, or null (absent, unbound, or no such entry).
  void* GetEntry(int32_t entry) const;

  // Binds when not bound yet; true when bound. A library the process has loaded already (at the
  // registered path) is taken with a reference of its own (bit 0); otherwise the library is loaded
  // under the wait cursor (bits 0 and 1). Either way the 21 entry points are resolved. A failure
  // shows message 1120 (the path, or "ODMA32.DLL" when none is registered, with the loader's error
  // code and text) in an unowned box and leaves the binding unbound, so the next call tries again.
  bool Bind();

  // The wrappers: each binds, then calls its entry point with the published arguments, or answers
  // the code given when the entry point is absent. Output buffers are the caller's, of the published
  // sizes (odma.h: a document id or a file name ODM_*_MAX + 1 bytes, data `dataLength` bytes, the
  // ids of a selection `*docIdsLength` bytes); after the call each ends with a NUL at its last byte
  // whatever the connection manager wrote.
  // ODMRegisterApp(handle, version, appId, envData, null); absent: 5.
  ODMSTATUS ODMRegisterApp(ODMHANDLE* handle, uint16_t version, const char* appId, uint32_t envData);
  // ODMUnRegisterApp(handle); absent: nothing.
  void ODMUnRegisterApp(ODMHANDLE handle);
  // ODMSelectDoc(handle, docId, flags); absent: 6.
  ODMSTATUS ODMSelectDoc(ODMHANDLE handle, char* docId, uint32_t* flags);
  // ODMSelectDocEx(handle, docIds, docIdsLength, docCount, flags, formatFilter); absent: 19.
  ODMSTATUS ODMSelectDocEx(ODMHANDLE handle, char* docIds, uint16_t* docIdsLength, uint16_t* docCount,
                           uint32_t* flags, const char* formatFilter);
  // ODMNewDoc(handle, docId, flags, format, null); absent: 6.
  ODMSTATUS ODMNewDoc(ODMHANDLE handle, char* docId, uint32_t flags, const char* format);
  // ODMSaveAs(handle, docId, newDocId, format, null, null); absent: 6.
  ODMSTATUS ODMSaveAs(ODMHANDLE handle, const char* docId, char* newDocId, const char* format);
  // ODMOpenDoc(handle, flags, docId, docLocation); absent: 19, never success, so that no caller
  // takes an empty location for the document's file.
  ODMSTATUS ODMOpenDoc(ODMHANDLE handle, uint32_t flags, const char* docId, char* docLocation);
  // ODMSaveDoc(handle, docId, newDocId); absent: 19.
  ODMSTATUS ODMSaveDoc(ODMHANDLE handle, const char* docId, char* newDocId);
  // ODMCloseDoc(handle, docId, 0xFFFFFFFF, 0xFFFFFFFF, null, 0); absent: 19.
  ODMSTATUS ODMCloseDoc(ODMHANDLE handle, const char* docId);
  // ODMGetDocInfo(handle, docId, item, data, dataLength); absent: 19.
  ODMSTATUS ODMGetDocInfo(ODMHANDLE handle, const char* docId, uint16_t item, char* data,
                          uint16_t dataLength);
  // ODMSetDocInfo(handle, docId, item, data); absent: 19.
  ODMSTATUS ODMSetDocInfo(ODMHANDLE handle, const char* docId, uint16_t item, const char* data);

private:
  // The typed entry point after binding; null when absent.
  template <class Function>
  Function Entry(OdmaEntry entry);
  void Resolve();

  uint8_t flags_;
  HMODULE module_;
  void* entries_[odmEntryCount];
};

// The library's one binding, made unbound on the first request.
AppDefinition& TheAppDefinition();
// True while the binding exists.
bool HasAppDefinition();
// Deletes the binding (nothing when there is none); the next request makes a new one.
void DeleteAppDefinition();

// The registered path of the connection manager's library as the registry holds it; empty when
// none is registered.
std::string ConnectionManagerPath();

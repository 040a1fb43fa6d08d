/*
 * Forwards ODMA calls to the connection manager, a library found at run time through the registry
 * or by its usual name. The calls go through Entry, which binds the library on first need and
 * gives null when the library or the function is absent; the method then answers with a status of
 * its own. Text buffers filled by the manager are closed with a NUL before the caller sees them.
 * One shared object, made on demand by TheAppDefinition, holds the library and its table of
 * functions.
 */
#include "odmagate/provider/app_definition.h"

#include <vector>

#include "odmagate/provider/messages.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry.h"
#include "platform/winui/base/pointer.h"
#include "platform/winui/window/cursor.h"

namespace {

// The order must be that of OdmaEntry, since Resolve fills the table by position and Entry reads
// it by enumerator. The strings are the names looked up in the library, so they must match its
// exports exactly.
const char* const entryNames[odmEntryCount] = {"ODMRegisterApp",
                                               "ODMUnRegisterApp",
                                               "ODMSelectDoc",
                                               "ODMOpenDoc",
                                               "ODMSaveDoc",
                                               "ODMCloseDoc",
                                               "ODMNewDoc",
                                               "ODMSaveAs",
                                               "ODMActivate",
                                               "ODMGetDocInfo",
                                               "ODMSetDocInfo",
                                               "ODMCloseDocEx",
                                               "ODMSaveAsEx",
                                               "ODMSaveDocEx",
                                               "ODMSelectDocEx",
                                               "ODMQueryCapability",
                                               "ODMSetDocEvent",
                                               "ODMGetAlternateContent",
                                               "ODMSetAlternateContent",
                                               "ODMGetDocRelation",
                                               "ODMSetDocRelation"};

// One byte more than the longest id, for the NUL. Callers must pass id buffers of at least this
// size, because Terminate writes to the last byte.
constexpr uint32_t docIdSize = ODM_DOCID_MAX + 1;
constexpr uint32_t fileNameSize = ODM_FILENAME_MAX + 1;
constexpr uint32_t messageResource = 1120;

// The static is made on the first call, so it is ready even for code that runs during start-up.
TPointer<AppDefinition>& Holder() {
  static TPointer<AppDefinition> holder;
  return holder;
}

// A connection manager may leave a buffer without its NUL: the provider never reads past one.
void Terminate(char* buffer, uint32_t size) {
  // Only the last byte changes: a shorter string keeps its own NUL, and an id of ODM_DOCID_MAX
  // characters stays whole. The size test keeps size - 1 from wrapping round at zero.
  if (buffer && size > 0) buffer[size - 1] = '\0';
}

} // namespace

const char* const connectionManagerKey = "ODMA32";
const char* const connectionManagerValue = "Library";
const char* const connectionManagerName = "ODMA32.DLL";

const char* OdmaEntryName(int32_t entry) {
  return entry >= 0 && entry < odmEntryCount ? entryNames[entry] : nullptr;
}

AppDefinition::AppDefinition() : flags_(0), module_(nullptr), entries_{} {}

AppDefinition::~AppDefinition() {
  if (flags_ & moduleKnown) FreeLibrary(module_);
}

// Does not bind: before a successful Bind the result is null for any number.
void* AppDefinition::GetEntry(int32_t entry) const {
  return entry >= 0 && entry < odmEntryCount ? entries_[entry] : nullptr;
}

// Success is remembered in flags_, failure is not: after a failed load the next call tries again
// and shows the message again.
bool AppDefinition::Bind() {
  if (flags_ & moduleKnown) return true;
  const std::string registered = ConnectionManagerPath();
  // With no registered path the bare name is used, which leaves the search for the library to the
  // system.
  const std::string path = registered.empty() ? std::string(connectionManagerName) : registered;
  // A library already in the process is taken as it is, without the wait cursor or a second load.
  if (HMODULE loaded = GetLoadedLibrary(path)) {
    module_ = loaded;
    flags_ = moduleKnown;
    Resolve();
    return true;
  }
  HMODULE library = nullptr;
  {
    // The block ends the wait cursor before an error message can appear.
    TWaitCursor wait;
    library = LoadLibrary(path);
  }
  if (!library) {
    // The error is fetched before the message is built, since later system calls may replace it.
    const int32_t code = GetLastLoadError();
    const std::string reason = Utf8ToCp1251(GetLastLoadErrorText());
    // The path is the system's bytes; the message is code-page text like its pattern.
    ShowProviderError(nullptr, FormatResourceText(messageResource, {Utf8ToCp1251(path), code, reason}));
    return false;
  }
  module_ = library;
  flags_ = moduleKnown | moduleLoaded;
  Resolve();
  return true;
}

void AppDefinition::Resolve() {
  // A function the library lacks leaves a null here and does not fail Bind, so a manager without
  // the Ex calls still serves the others. module_ must be set beforehand.
  for (int32_t i = 0; i < odmEntryCount; ++i) entries_[i] = GetProcAddress(module_, entryNames[i]);
}

// The cast is unchecked: Function must be the exact signature of the entry, or the call corrupts
// its arguments. Null means either that the library did not load or that it lacks this function.
template <class Function>
Function AppDefinition::Entry(OdmaEntry entry) {
  if (!Bind()) return nullptr;
  return reinterpret_cast<Function>(entries_[entry]);
}

ODMSTATUS AppDefinition::ODMRegisterApp(ODMHANDLE* handle, uint16_t version, const char* appId,
                                        uint32_t envData) {
  const auto entry = Entry<ODMRegisterAppFunction>(odmRegisterApp);
  return entry ? entry(handle, version, appId, envData, nullptr) : ODM_E_VERSION;
}

// Does nothing without the entry, but like the other calls it may itself load the library.
void AppDefinition::ODMUnRegisterApp(ODMHANDLE handle) {
  if (const auto entry = Entry<ODMUnRegisterAppFunction>(odmUnRegisterApp)) entry(handle);
}

ODMSTATUS AppDefinition::ODMSelectDoc(ODMHANDLE handle, char* docId, uint32_t* flags) {
  const auto entry = Entry<ODMSelectDocFunction>(odmSelectDoc);
  // In ODMA this status sends the application to its own file selection, so a missing manager has
  // the same effect as that choice by the user.
  if (!entry) return ODM_E_APPSELECT;
  const ODMSTATUS result = entry(handle, docId, flags);
  Terminate(docId, docIdSize);
  return result;
}

// On entry docIdsLength holds the size of docIds in bytes; docIds must not be null when that is 2
// or more.
ODMSTATUS AppDefinition::ODMSelectDocEx(ODMHANDLE handle, char* docIds, uint16_t* docIdsLength,
                                        uint16_t* docCount, uint32_t* flags, const char* formatFilter) {
  const auto entry = Entry<ODMSelectDocExFunction>(odmSelectDocEx);
  if (!entry) return ODM_E_NOSUPPORT;
  // The size is kept before the call because the manager may store another length in the same
  // variable.
  const uint32_t size = docIdsLength ? *docIdsLength : 0;
  const ODMSTATUS result = entry(handle, docIds, docIdsLength, docCount, flags, formatFilter);
  // The list ends with an empty id: two NULs.
  if (size >= 2) docIds[size - 2] = '\0';
  Terminate(docIds, size);
  return result;
}

ODMSTATUS AppDefinition::ODMNewDoc(ODMHANDLE handle, char* docId, uint32_t flags, const char* format) {
  const auto entry = Entry<ODMNewDocFunction>(odmNewDoc);
  if (!entry) return ODM_E_APPSELECT;
  const ODMSTATUS result = entry(handle, docId, flags, format, nullptr);
  Terminate(docId, docIdSize);
  return result;
}

ODMSTATUS AppDefinition::ODMSaveAs(ODMHANDLE handle, const char* docId, char* newDocId, const char* format) {
  const auto entry = Entry<ODMSaveAsFunction>(odmSaveAs);
  if (!entry) return ODM_E_APPSELECT;
  const ODMSTATUS result = entry(handle, docId, newDocId, format, nullptr, nullptr);
  // Done whatever the status, so the buffer can be read as a string even after a failure.
  Terminate(newDocId, docIdSize);
  return result;
}

ODMSTATUS AppDefinition::ODMOpenDoc(ODMHANDLE handle, uint32_t flags, const char* docId, char* docLocation) {
  const auto entry = Entry<ODMOpenDocFunction>(odmOpenDoc);
  if (!entry) return ODM_E_NOSUPPORT;
  const ODMSTATUS result = entry(handle, flags, docId, docLocation);
  // This buffer takes a file name, not an id, so it needs fileNameSize bytes.
  Terminate(docLocation, fileNameSize);
  return result;
}

ODMSTATUS AppDefinition::ODMSaveDoc(ODMHANDLE handle, const char* docId, char* newDocId) {
  const auto entry = Entry<ODMSaveDocFunction>(odmSaveDoc);
  if (!entry) return ODM_E_NOSUPPORT;
  const ODMSTATUS result = entry(handle, docId, newDocId);
  Terminate(newDocId, docIdSize);
  return result;
}

ODMSTATUS AppDefinition::ODMCloseDoc(ODMHANDLE handle, const char* docId) {
  const auto entry = Entry<ODMCloseDocFunction>(odmCloseDoc);
  // The close passes no session data: a null pointer with length 0.
  return entry ? entry(handle, docId, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0) : ODM_E_NOSUPPORT;
}

ODMSTATUS AppDefinition::ODMGetDocInfo(ODMHANDLE handle, const char* docId, uint16_t item, char* data,
                                       uint16_t dataLength) {
  const auto entry = Entry<ODMGetDocInfoFunction>(odmGetDocInfo);
  if (!entry) return ODM_E_NOSUPPORT;
  const ODMSTATUS result = entry(handle, docId, item, data, dataLength);
  // The size here is the caller's own; a length of 0 leaves the buffer untouched.
  Terminate(data, dataLength);
  return result;
}

ODMSTATUS AppDefinition::ODMSetDocInfo(ODMHANDLE handle, const char* docId, uint16_t item, const char* data) {
  const auto entry = Entry<ODMSetDocInfoFunction>(odmSetDocInfo);
  return entry ? entry(handle, docId, item, data) : ODM_E_NOSUPPORT;
}

// Making the object loads nothing; the library comes with the first forwarded call.
AppDefinition& TheAppDefinition() {
  TPointer<AppDefinition>& holder = Holder();
  if (!holder) holder = new AppDefinition;
  return *holder;
}

// Asks without creating the object, unlike TheAppDefinition.
bool HasAppDefinition() { return Holder() != nullptr; }

// A later TheAppDefinition makes a new object, which has to bind again.
void DeleteAppDefinition() { Holder() = nullptr; }

// Gives an empty string when the key or value is missing or is not of type REG_SZ, and Bind then
// falls back on the default name.
std::string ConnectionManagerPath() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, connectionManagerKey, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return {};
  std::string path;
  uint32_t type = 0;
  uint32_t size = 0;
  // The first query only asks for the size, the second fetches the data. The type is tested again
  // because the value may change in between.
  if (RegQueryValueEx(key, connectionManagerValue, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size > 0) {
    std::vector<uint8_t> data(size);
    if (RegQueryValueEx(key, connectionManagerValue, &type, data.data(), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      path.assign(reinterpret_cast<const char*>(data.data()), size > 0 ? size - 1 : 0);
  }
  // Reached whether or not the value was found, so an opened key is closed in both cases.
  RegCloseKey(key);
  return path;
}

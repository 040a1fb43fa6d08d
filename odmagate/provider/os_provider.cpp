/*
 * Connects a host application to the ODMA connection manager through one automation object.
 * Setting a sink stores the host's callback object and then registers; shutdown unregisters, drops
 * the sinks and deletes the binding. A non-null odmHandle is what counts as registered, so failed
 * registrations and a rejected handle reset it. Questions to the host go through the Host helpers,
 * which is why a sink has to be stored before Register asks for the window.
 */
#include "odmagate/provider/os_provider.h"

#include "odmagate/provider/app_definition.h"
#include "odmagate/provider/messages.h"
#include "odmagate/provider/os_provider_sink.h"
#include "odmagate/provider/server.h"
#include "platform/codepage/codepage.h"

namespace {

constexpr size_t providerIdLimit = 149;
constexpr size_t docIdLimit = 255;

// The message of each connection-manager code that has one.
uint32_t OdmaErrorText(ODMSTATUS code) {
  switch (code) {
  case ODM_E_FAIL:
    return 1006;
  case ODM_E_NODMS:
    return 1001;
  case ODM_E_CANTINIT:
    return 1002;
  case ODM_E_VERSION:
    return 1003;
  case ODM_E_HANDLE:
    return 1007;
  case ODM_E_DOCID:
    return 1005;
  case ODM_E_OFFLINE:
    return 1008;
  default:
    return 0;
  }
}

} // namespace

const char* const providerAppId = "ODMA32.Vertal5";

ODMA_OSProvider::ODMA_OSProvider()
    : sink(nullptr), sinkInterface(nullptr), tuningEnabled(true), format("%s=%s"), odmHandle(nullptr),
      odmaVersion(0) {}

// After XFSVC_Shutdown both sink pointers are null and the clean-up here has nothing left to free.
// Without it, the registration stays open.
ODMA_OSProvider::~ODMA_OSProvider() {
  detail::ProviderGone(this);
  delete sink;
  if (sinkInterface) sinkInterface->Release();
}

bool ODMA_OSProvider::XFSVC_SetSink(IDispatch* sinkObject) {
  ReloadSettings();
  OSProviderSink* old = sink;
  // The new proxy takes its reference before the old one gives its own up, so passing the same
  // host object again does not let go of it in between. Register follows because it asks the new
  // sink for the host window.
  sink = new OSProviderSink(sinkObject);
  delete old;
  Register();
  return true;
}

bool ODMA_OSProvider::XFSVC_Shutdown() {
  // Unregister calls through TheAppDefinition, so it has to run before DeleteAppDefinition.
  Unregister();
  delete sink;
  sink = nullptr;
  if (IOSProviderSink* old = sinkInterface) {
    // Cleared before Release, so a call that comes back in during Release finds no interface.
    sinkInterface = nullptr;
    old->Release();
  }
  DeleteAppDefinition();
  return true;
}

int16_t ODMA_OSProvider::XFSVC_SaveName() { return -1; }

int16_t ODMA_OSProvider::XFSVC_SaveNameDoc(IDispatch*) { return -1; }

int16_t ODMA_OSProvider::XFSVC_OpenName(bool) { return -1; }

int16_t ODMA_OSProvider::XFSVC_OpenNames(bool) { return -1; }

bool ODMA_OSProvider::XFSVC_SetAccess(const std::string&, bool) { return true; }

std::string ODMA_OSProvider::XFSVC_StartOpenDoc(const std::string& docID, bool) {
  return docID.substr(0, docIdLimit);
}

bool ODMA_OSProvider::XFSVC_JustOpen(const std::string&, IDispatch*) { return true; }

bool ODMA_OSProvider::XFSVC_JustSave(const std::string&, IDispatch*) { return true; }

bool ODMA_OSProvider::XFSVC_JustClose(const std::string&) { return true; }

bool ODMA_OSProvider::XFSVC_IsRelationSupport() { return true; }

std::string ODMA_OSProvider::XFSVC_GetProviderID() {
  return (std::string(providerClassId) + dmsId).substr(0, providerIdLimit);
}

// The comparison is with the identifier after its cut to 149 bytes, so a longer text never
// matches.
bool ODMA_OSProvider::XFSVC_IsProviderID(const std::string& providerId) {
  return providerId == XFSVC_GetProviderID();
}

std::string ODMA_OSProvider::XFSVC_SaveRelation(const std::string&, const std::string&) { return {}; }

bool ODMA_OSProvider::XFSVC_OpenRelation(const std::string&, const std::string&, const std::string&) {
  return true;
}

std::string ODMA_OSProvider::XFSVC_Title(const std::string& fileName) { return fileName; }

bool ODMA_OSProvider::XFSVC_IsProvided(const std::string&) { return false; }

int16_t ODMA_OSProvider::XFSVC_GetAccessMode(const std::string&) { return 0; }

bool ODMA_OSProvider::XFSVC_IsEnableTuning() { return tuningEnabled; }

bool ODMA_OSProvider::XFSVC_Tuning(int32_t) { return false; }

bool ODMA_OSProvider::XFSVC_SetSink2(IUnknown* sinkObject) {
  ReloadSettings();
  void* found = nullptr;
  // A refusal here leaves the earlier sink and registration as they were. QueryInterface hands
  // over a counted reference, so it is stored without AddRef.
  if (!sinkObject || FAILED(sinkObject->QueryInterface(IOSProviderSink::iid, &found)) || !found) return false;
  IOSProviderSink* old = sinkInterface;
  sinkInterface = static_cast<IOSProviderSink*>(found);
  if (old) old->Release();
  Register();
  return true;
}

int16_t ODMA_OSProvider::XFSVC_SaveNameDoc2(IUnknown*) { return -1; }

bool ODMA_OSProvider::XFSVC_JustOpen2(const std::string&, IUnknown*) { return true; }

bool ODMA_OSProvider::XFSVC_JustSave2(const std::string&, IUnknown*) { return true; }

std::string ODMA_OSProvider::XFSVC_GetDocAttrByName(const std::string&, const std::string&) { return {}; }

bool ODMA_OSProvider::XFSVC_SetDocAttrByName(const std::string&, const std::string&, const std::string&) {
  return false;
}

void ODMA_OSProvider::Register() {
  AppDefinition& odma = TheAppDefinition();
  const uint32_t environment = HandleNumberOfWindow(HostWindow());
  ODMSTATUS result = odma.ODMRegisterApp(&odmHandle, ODM_API_VERSION, providerAppId, environment);
  if (result == ODM_SUCCESS) {
    odmaVersion = ODM_API_VERSION;
    return;
  }
  // IsRegistered looks only at this pointer, so whatever a failed call left in it is cleared
  // before the retry or the message.
  odmHandle = nullptr;
  // Only a version refusal is retried. If version 100 fails too, the second result, not the first,
  // is the one reported.
  if (result == ODM_E_VERSION) {
    result = odma.ODMRegisterApp(&odmHandle, ODM_API_VERSION_100, providerAppId, environment);
    if (result == ODM_SUCCESS) {
      odmaVersion = ODM_API_VERSION_100;
      return;
    }
    odmHandle = nullptr;
  }
  ShowOdmaError(result);
}

void ODMA_OSProvider::Unregister() {
  if (odmHandle) {
    // Each release with closing removes the first record; one that removes nothing ends the loop.
    while (documents.Count() != 0) {
      const unsigned before = documents.Count();
      ReleaseDocument(0, true);
      if (documents.Count() >= before) break;
    }
    TheAppDefinition().ODMUnRegisterApp(odmHandle);
  }
  odmHandle = nullptr;
}

int16_t ODMA_OSProvider::ShowOdmaError(ODMSTATUS code) {
  if (code == ODM_E_APPSELECT) return -1;
  const uint32_t text = OdmaErrorText(code);
  if (text == 0) return 0;
  // The handle is forgotten even when no message text is found. A later Unregister then skips both
  // closing the documents and ODMUnRegisterApp.
  if (code == ODM_E_HANDLE) odmHandle = nullptr;
  if (const char* message = ResourceText(text)) ShowProviderError(HostWindow(), message);
  return 0;
}

void ODMA_OSProvider::ShowAttributeError(ODMSTATUS code, const std::string& attributeName) {
  uint32_t text = 0;
  if (code == ODM_E_ITEM)
    text = 1010;
  else if (code == ODM_E_NOSUPPORT)
    text = 1011;
  if (text != 0) ShowProviderError(HostWindow(), FormatResourceText(text, {attributeName}));
}

HWND ODMA_OSProvider::HostWindow() {
  // Setting one form of sink does not clear the other, so both can be present and this order
  // decides.
  if (sink) return sink->XFSVCSink_GetMainHWnd();
  if (sinkInterface) return WindowOfHandleNumber(sinkInterface->XFSVCSink_GetMainHWnd());
  return nullptr;
}

std::string ODMA_OSProvider::HostDocTypes() {
  if (sink) return sink->XFSVCSink_GetDocTypes();
  if (sinkInterface) return SinkText(sinkInterface->XFSVCSink_GetDocTypes());
  return {};
}

std::string ODMA_OSProvider::HostAttrDescription(int32_t index) {
  if (sink) return sink->XFSVCSink_GetAttrDescription(index);
  if (sinkInterface) return SinkText(sinkInterface->XFSVCSink_GetAttrDescription(index));
  return {};
}

bool ODMA_OSProvider::HostIsDocEditing(const std::string& fileName) {
  if (sink) return sink->XFSVCSink_IsDocEditing(fileName);
  // The converted text is a temporary that lives only until the call returns.
  if (sinkInterface) return sinkInterface->XFSVCSink_IsDocEditing(Cp1251ToUtf16(fileName).c_str()) != 0;
  return true;
}

bool ODMA_OSProvider::ReloadSettings() { return false; }

void ODMA_OSProvider::ReleaseDocument(int32_t, bool) {}

int32_t ODMA_OSProvider::FindByFile(const std::string& fileName) const {
  // The match is exact and case-sensitive, so another spelling of the same path is not found.
  for (unsigned i = 0; i < documents.Count(); ++i)
    if (documents[i]->fileName == fileName) return static_cast<int32_t>(i);
  return -1;
}

int32_t ODMA_OSProvider::FindByDocId(const std::string& docId) const {
  for (unsigned i = 0; i < documents.Count(); ++i)
    if (documents[i]->docId == docId) return static_cast<int32_t>(i);
  return -1;
}

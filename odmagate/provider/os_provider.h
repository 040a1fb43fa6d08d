// The provider object: the one automation object odmagate serves. The host creates it by the
// program id "Vertal.ODMA Connection Manager", hands it a sink, and drives every open, save and
// close of its documents through its 28 members, which it binds by name. The object owns the
// registration with the ODMA connection manager, the documents it handed to the host and the
// attribute links of the settings.
//
// Texts are code-page (CP1251) bytes inside the provider; the members' commands convert the host's
// UTF-16 texts on the way in and out. Everything runs on the host's thread, inside the member call.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "odmagate/provider/attr_transfer.h"
#include "odmagate/provider/doc_id_and_file_name.h"
#include "odmagate/provider/odma.h"
#include "platform/automation/auto_class.h"
#include "platform/winui/base/handles.h"

class OSProviderSink;
class IOSProviderSink;

// The provider's application id for the connection manager, also the key of its settings under
// HKEY_CLASSES_ROOT.
extern const char* const providerAppId; // "ODMA32.Vertal5"

class ODMA_OSProvider : public TAutoBase {
public:
  // The commands of the members (commands.h): one class per member, and the destructor command.
  class TThisCommand;
  class TCommand_XFSVC_Name;
  class TCommand_XFSVC_SetSink;
  class TCommand_XFSVC_Shutdown;
  class TCommand_XFSVC_SaveName;
  class TCommand_XFSVC_SaveNameDoc;
  class TCommand_XFSVC_OpenName;
  class TCommand_XFSVC_OpenNames;
  class TCommand_XFSVC_SetAccess;
  class TCommand_XFSVC_StartOpenDoc;
  class TCommand_XFSVC_JustOpen;
  class TCommand_XFSVC_JustSave;
  class TCommand_XFSVC_JustClose;
  class TCommand_XFSVC_IsRelationSupport;
  class TCommand_XFSVC_GetProviderID;
  class TCommand_XFSVC_IsProviderID;
  class TCommand_XFSVC_SaveRelation;
  class TCommand_XFSVC_OpenRelation;
  class TCommand_XFSVC_Title;
  class TCommand_XFSVC_IsProvided;
  class TCommand_XFSVC_GetAccessMode;
  class TCommand_XFSVC_IsEnableTuning;
  class TCommand_XFSVC_Tuning;
  class TCommand_XFSVC_SetSink2;
  class TCommand_XFSVC_SaveNameDoc2;
  class TCommand_XFSVC_JustOpen2;
  class TCommand_XFSVC_JustSave2;
  class TCommand_XFSVC_GetDocAttrByName;
  class TCommand_XFSVC_SetDocAttrByName;
  class TCommand_dtr;

  // The automation class "ODMA_OSProvider" with its 28 members in order and its destructor command.
  static const TAutoClass& AutoClass();

  // Not registered, no sink, tuning enabled, format "%s=%s", no links, no documents.
  ODMA_OSProvider();
  // Deletes the proxy, releases the interface; the arrays delete their records. Does not
  // unregister.
  ~ODMA_OSProvider() override;

  // The members. Before registration (no sink set, registration failed, or after XFSVC_Shutdown)
  // each needing the connection manager answers without a message: -1 for the short results of
  // saving and opening, true for the document notifications, false, 0 or the text it was given for
  // the questions. The document flows, the attribute transfer and the settings are not built yet:
  // until they are, their members, ReloadSettings and ReleaseDocument answer so in every state.

  // The Name property: lastName, and its write.
  const std::string& XFSVC_Name() const { return lastName; }
  void XFSVC_Name(const std::string& name) { lastName = name; }
  // ReloadSettings, keeps a late-bound proxy of `sink` (replacing one set before), Register; true.
  bool XFSVC_SetSink(IDispatch* sink);
  // Unregister, drops both sinks, deletes the connection-manager binding; true. A later
  // XFSVC_SetSink binds and registers again.
  bool XFSVC_Shutdown();
  // Saves the current document (the one named lastName) in the DMS: 1 done, 0 nothing done, -1 not
  // registered or refused with code 6. The Doc forms write linked attributes through a sink.
  int16_t XFSVC_SaveName();
  int16_t XFSVC_SaveNameDoc(IDispatch* sink);
  // Lets the user choose one document (up to ten) and opens it; results as XFSVC_SaveName, the
  // file names in lastName.
  int16_t XFSVC_OpenName(bool directReadOnly);
  int16_t XFSVC_OpenNames(bool directReadOnly);
  // Reopens a read-only document for modification when asked; true.
  bool XFSVC_SetAccess(const std::string& fileName, bool readOnly);
  // Opens a document by its id without messages: its local file name, or the id itself (first 255
  // bytes) when it could not be opened.
  std::string XFSVC_StartOpenDoc(const std::string& docID, bool readOnly);
  // The host opened, saved or closed a file; true.
  bool XFSVC_JustOpen(const std::string& fileName, IDispatch* sink);
  bool XFSVC_JustSave(const std::string& fileName, IDispatch* sink);
  bool XFSVC_JustClose(const std::string& fileName);
  // True, with or without a connection manager.
  bool XFSVC_IsRelationSupport();
  // The provider identifier: the class id followed by dmsId, cut to 149 bytes.
  std::string XFSVC_GetProviderID();
  // The text equals the provider identifier exactly.
  bool XFSVC_IsProviderID(const std::string& providerId);
  // The document id of a related file, or empty.
  std::string XFSVC_SaveRelation(const std::string& mainFileName, const std::string& fileName);
  // Opens the related document whose id the main document stored; true.
  bool XFSVC_OpenRelation(const std::string& mainFileName, const std::string& fileName,
                          const std::string& docInfo);
  // The DMS title of the document, else the file name itself.
  std::string XFSVC_Title(const std::string& fileName);
  // The file is a document of the provider.
  bool XFSVC_IsProvided(const std::string& fileName);
  // 0 not a document of the provider, 1 read-only, 2 modifiable.
  int16_t XFSVC_GetAccessMode(const std::string& fileName);
  // tuningEnabled.
  bool XFSVC_IsEnableTuning();
  // Runs the options dialog over `hWndParent` (0: the host window); false in every case.
  bool XFSVC_Tuning(int32_t hWndParent);
  // As XFSVC_SetSink through the provider-sink interface of `sink`: ReloadSettings, then false
  // (unregistered as before) when `sink` is null or lacks the interface, else keeps the interface
  // (one reference, replacing one kept before), Register, true.
  bool XFSVC_SetSink2(IUnknown* sink);
  // The interface forms of the document members: the document-sink interface of `sink`.
  int16_t XFSVC_SaveNameDoc2(IUnknown* sink);
  bool XFSVC_JustOpen2(const std::string& fileName, IUnknown* sink);
  bool XFSVC_JustSave2(const std::string& fileName, IUnknown* sink);
  // Reads or writes one DMS-defined attribute of a listed document.
  std::string XFSVC_GetDocAttrByName(const std::string& docName, const std::string& attrName);
  bool XFSVC_SetDocAttrByName(const std::string& docName, const std::string& attrName,
                              const std::string& value);

  // Registration with the connection manager.

  // ODMRegisterApp(&odmHandle, 200, "ODMA32.Vertal5", the host window's full 32-bit handle or 0,
  // null): 0 gives odmaVersion 200; 5 tries version 100 (0 gives odmaVersion 100); any other
  // failure goes to ShowOdmaError and leaves the provider unregistered. A registration made before
  // is not ended (its documents stay listed): a caller that wants it ended unregisters first.
  void Register();
  // When registered: closes every listed document (ReleaseDocument with closing forced) and
  // ODMUnRegisterApp. odmHandle is null afterwards in every case.
  void Unregister();
  // Shows the box for connection-manager code `code`, owned by the host window, and gives what the
  // member passes on: 1 text 1006, 3 1001, 4 1002, 5 1003, 8 1007 (and the registration is
  // forgotten), 11 1005, 22 1008, each giving 0; 6 shows nothing and gives -1; every other code shows
  // nothing and gives 0.
  int16_t ShowOdmaError(ODMSTATUS code);
  // Code 14 shows text 1010, code 19 text 1011, each with the attribute's name, owned by the host
  // window; other codes show nothing.
  void ShowAttributeError(ODMSTATUS code, const std::string& attributeName);

  // The host, through the sink set (the late-bound one when both forms are): its main window (null
  // without a sink), its document kinds, host attribute `index` ("name|id"; empty after the last),
  // whether it still edits a file (true without a sink).
  HWND HostWindow();
  std::string HostDocTypes();
  std::string HostAttrDescription(int32_t index);
  bool HostIsDocEditing(const std::string& fileName);

  // Settings and documents.

  // Reads the settings of the registry (DMS, tuning, format, links); true when the DMS changed.
  bool ReloadSettings();
  // Closes (`close`, or when the use count reaches 0) or releases document `index` of the list;
  // nothing when not registered or the index is negative.
  void ReleaseDocument(int32_t index, bool close);
  // The index of the first record of that file name or document id; -1 when none.
  int32_t FindByFile(const std::string& fileName) const;
  int32_t FindByDocId(const std::string& docId) const;

  // State, as the host's calls leave it.
  ODMHANDLE GetOdmHandle() const { return odmHandle; }
  int32_t GetOdmaVersion() const { return odmaVersion; }
  bool IsRegistered() const { return odmHandle != nullptr; }
  bool HasSink() const { return sink != nullptr; }
  bool HasSinkInterface() const { return sinkInterface != nullptr; }
  const std::string& GetDmsId() const { return dmsId; }
  const std::string& GetFormat() const { return format; }
  const PArray<AttrTransfer>& GetLinks() const { return links; }
  const PArray<DocIdAndFileName>& GetDocuments() const { return documents; }

protected:
  OSProviderSink* sink;               // late-bound proxy of the host's provider sink (owned)
  IOSProviderSink* sinkInterface;     // the host's provider-sink interface (one reference)
  bool tuningEnabled;                 // result of XFSVC_IsEnableTuning
  std::string format;                 // text form of a DMS-defined attribute
  PArray<AttrTransfer> links;         // attribute links (owning)
  PArray<DocIdAndFileName> documents; // documents handed to the host (owning)
  std::string lastName;               // the Name property
  ODMHANDLE odmHandle;                // registration with the connection manager; null: none
  std::string dmsId;                  // the chosen document management system
  int32_t odmaVersion;                // 200 or 100 once registered; 0 before
};

// The document list and the open, save and close flows of the provider.
#include <cstring>
#include <memory>
#include <vector>

#include "odmagate/provider/app_definition.h"
#include "odmagate/provider/detail/document_channel.h"
#include "odmagate/provider/os_provider.h"

namespace {

constexpr size_t docIdLimit = ODM_DOCID_MAX;
// Room for one document id and its NUL.
constexpr uint16_t idSlot = ODM_DOCID_MAX + 1;
constexpr uint16_t selectionSlots = 10;

// The format of each letter the host names its document kinds by.
struct DocumentFormat {
  char letter;
  const char* format;
};
constexpr DocumentFormat documentFormats[] = {
    {'A', "QAS"}, {'B', "QMD"}, {'C', "QDW"}, {'D', "QFW"}, {'E', "QOW"}, {'F', "QSW"}, {'G', "QTP"},
    {'H', "QTL"}, {'I', "QSS"}, {'J', "QBS"}, {'K', "QPT"}, {'L', "QLA"}, {'M', "QLY"}, {'N', "QLC"},
    {'O', "QLT"}, {'P', "QLH"}, {'Q', "QRW"}, {'R', "QLS"}, {'S', "QLF"}, {'T', "BMP"}, {'U', "PCX"},
    {'V', "DCX"}, {'W', "JPG"}, {'X', "TIF"}, {'Y', "QC4"}, {'Z', "QV4"}, {'a', "QV5"}, {'b', "QSF"},
    {'c', "DXF"}, {'d', "DWG"}, {'e', "IGS"}, {'f', "X_T"}, {'g', "SAT"},
};

// The document sink of a call: the dispatch form when given, else the interface form.
std::unique_ptr<detail::DocumentChannel> MakeChannel(IDispatch* sinkObject, IUnknown* sinkUnknown) {
  if (sinkObject) return std::make_unique<detail::DocumentChannel>(sinkObject);
  return std::make_unique<detail::DocumentChannel>(sinkUnknown);
}

} // namespace

int16_t ODMA_OSProvider::XFSVC_SaveName() { return SaveDocument(nullptr, nullptr); }

int16_t ODMA_OSProvider::XFSVC_SaveNameDoc(IDispatch* sinkObject) {
  return SaveDocument(sinkObject, nullptr);
}

int16_t ODMA_OSProvider::XFSVC_OpenName(bool directReadOnly) { return SelectAndOpen(directReadOnly, false); }

int16_t ODMA_OSProvider::XFSVC_OpenNames(bool directReadOnly) { return SelectAndOpen(directReadOnly, true); }

bool ODMA_OSProvider::XFSVC_SetAccess(const std::string& fileName, bool readOnly) {
  // Only a change from viewing to modification reopens the document, as anyChange is false; a
  // request for read-only access changes nothing.
  const int32_t index = odmHandle ? FindByFile(fileName) : -1;
  if (index >= 0) ReopenInMode(documents[index]->docId, readOnly, false);
  return true;
}

std::string ODMA_OSProvider::XFSVC_StartOpenDoc(const std::string& docID, bool readOnly) {
  bool mode = readOnly;
  // OpenDocument appends its record, so the last one is the document just opened. Failures are not
  // shown here, and the caller gets the id back instead of a file name.
  if (odmHandle && OpenDocument(&mode, docID, false) == 1) return documents[documents.Count() - 1]->fileName;
  return docID.substr(0, docIdLimit);
}

bool ODMA_OSProvider::XFSVC_JustOpen(const std::string& fileName, IDispatch* sinkObject) {
  return JustOpenDocument(fileName, sinkObject, nullptr);
}

bool ODMA_OSProvider::XFSVC_JustSave(const std::string& fileName, IDispatch* sinkObject) {
  return JustSaveDocument(fileName, sinkObject, nullptr);
}

bool ODMA_OSProvider::XFSVC_JustClose(const std::string& fileName) {
  // An unlisted file gives a negative index, which ReleaseDocument ignores.
  ReleaseDocument(FindByFile(fileName), false);
  return true;
}

std::string ODMA_OSProvider::XFSVC_SaveRelation(const std::string&, const std::string& fileName) {
  const int32_t index = fileName.empty() ? -1 : FindByFile(fileName);
  return index < 0 ? std::string() : documents[index]->docId;
}

bool ODMA_OSProvider::XFSVC_OpenRelation(const std::string&, const std::string& fileName,
                                         const std::string& docInfo) {
  if (fileName.empty() || !odmHandle) return true;
  const int32_t index = FindByDocId(docInfo);
  if (index >= 0) {
    ++documents[index]->useCount;
  } else {
    // A document not yet listed is opened for viewing, and an error is shown to the user.
    bool mode = true;
    OpenDocument(&mode, docInfo, true);
  }
  return true;
}

std::string ODMA_OSProvider::XFSVC_Title(const std::string& fileName) {
  const int32_t index = odmHandle ? FindByFile(fileName) : -1;
  // A listed document whose title the DMS did not give has an empty title here; the file name is
  // returned only for unlisted files.
  return index < 0 ? fileName : documents[index]->title;
}

bool ODMA_OSProvider::XFSVC_IsProvided(const std::string& fileName) {
  return odmHandle && FindByFile(fileName) >= 0;
}

int16_t ODMA_OSProvider::XFSVC_GetAccessMode(const std::string& fileName) {
  const int32_t index = odmHandle ? FindByFile(fileName) : -1;
  if (index < 0) return 0;
  // 0 stands for a file not listed, 1 for viewing and 2 for modification.
  return documents[index]->readOnly != 0 ? 1 : 2;
}

int16_t ODMA_OSProvider::XFSVC_SaveNameDoc2(IUnknown* sinkObject) {
  return SaveDocument(nullptr, sinkObject);
}

bool ODMA_OSProvider::XFSVC_JustOpen2(const std::string& fileName, IUnknown* sinkObject) {
  return JustOpenDocument(fileName, nullptr, sinkObject);
}

bool ODMA_OSProvider::XFSVC_JustSave2(const std::string& fileName, IUnknown* sinkObject) {
  return JustSaveDocument(fileName, nullptr, sinkObject);
}

// Gives up one host use of a document, or with close set ends it whatever its use count. An index
// out of range is ignored, so callers may pass the result of a failed search.
void ODMA_OSProvider::ReleaseDocument(int32_t index, bool close) {
  if (!odmHandle || index < 0 || static_cast<unsigned>(index) >= documents.Count()) return;
  DocIdAndFileName* record = documents[index];
  // The count goes down only when close is false. From 2 it drops to 1 and the record stays; from
  // 1 it drops to 0 and the document is closed below.
  if (!close && --record->useCount > 0) {
    // The DMS need not hold a document for modification that the host no longer edits.
    if (record->readOnly == 0 && !HostIsDocEditing(record->fileName)) {
      // ReopenInMode removes this record, so the id is copied first and record must not be used
      // afterwards. It calls back here with close set, which skips this branch, so the recursion
      // ends.
      const std::string docId = record->docId;
      ReopenInMode(docId, true, true);
    }
    return;
  }
  TheAppDefinition().ODMCloseDoc(odmHandle, record->docId.c_str());
  // Comes after the close call, which still reads the id from the record. Later records change
  // position, so indexes found earlier must be looked up again.
  documents.RemoveInd(static_cast<unsigned>(index));
}

// Opens a document at the DMS and appends a record for it with use count 0. Gives 1 on success; on
// failure 0 when not interactive, otherwise what ShowOdmaError returns. The caller's readOnly may
// be changed to true.
int16_t ODMA_OSProvider::OpenDocument(bool* readOnly, const std::string& docId, bool interactive) {
  AppDefinition& odma = TheAppDefinition();
  char file[ODM_FILENAME_MAX + 1] = {};
  ODMSTATUS result =
      odma.ODMOpenDoc(odmHandle, *readOnly ? ODM_VIEWMODE : ODM_MODIFYMODE, docId.c_str(), file);
  if (result != ODM_SUCCESS) {
    if (!interactive) return 0;
    // Only a refusal of access or a document in use leads to a second try for viewing; other
    // errors are shown at once.
    if (result != ODM_E_ACCESS && result != ODM_E_INUSE) return ShowOdmaError(result);
    *readOnly = true;
    result = odma.ODMOpenDoc(odmHandle, ODM_VIEWMODE, docId.c_str(), file);
    if (result != ODM_SUCCESS) return ShowOdmaError(result);
  }
  // A title that cannot be had does not fail the opening; it is left empty.
  char title[ODM_TITLETEXT_MAX + 1] = {};
  if (odma.ODMGetDocInfo(odmHandle, docId.c_str(), ODM_TITLETEXT, title, sizeof title) != ODM_SUCCESS)
    title[0] = 0;
  auto* record = new DocIdAndFileName;
  record->docId = docId;
  record->fileName = file;
  record->title = title;
  // Records the mode actually obtained, which after the second try is viewing even if modification
  // was asked for.
  record->readOnly = *readOnly ? 1 : 0;
  documents.Add(record);
  return 1;
}

// Gives 1 when the document is already in a fitting mode, 0 when it is not listed, and otherwise
// the result of opening it again. If that opening fails, the document is no longer listed, because
// it was closed first.
int16_t ODMA_OSProvider::ReopenInMode(const std::string& docId, bool readOnly, bool anyChange) {
  const std::string id = docId; // the record holding `docId` may go
  const int32_t index = FindByDocId(id);
  if (index < 0) return 0;
  const bool isReadOnly = documents[index]->readOnly != 0;
  // With anyChange both directions count; without it only viewing to modification does, so a
  // document open for modification is not downgraded.
  const bool needed = anyChange ? isReadOnly != readOnly : isReadOnly && !readOnly;
  if (!needed) return 1;
  // Kept aside because the new record starts at 0, and the host's outstanding closes would no
  // longer match.
  const int32_t useCount = documents[index]->useCount;
  ReleaseDocument(index, true);
  bool mode = readOnly;
  const int16_t result = OpenDocument(&mode, id, true);
  if (result == 1) documents[documents.Count() - 1]->useCount = useCount;
  return result;
}

// Lets the user choose documents in the DMS, opens each one and leaves their file names in
// lastName. Gives 1 when at least one was opened, 0 when none was, -1 without a DMS handle, and
// otherwise the result of the failed step.
int16_t ODMA_OSProvider::SelectAndOpen(bool readOnly, bool multiple) {
  if (!odmHandle) return -1;
  AppDefinition& odma = TheAppDefinition();
  uint32_t flags = readOnly ? ODM_VIEWMODE : ODM_MODIFYMODE;
  const uint16_t slots = multiple ? selectionSlots : 1;
  const uint16_t declared = static_cast<uint16_t>(slots * idSlot);
  uint16_t length = declared;
  uint16_t count = slots;
  // One byte more than declared, and one for a NUL that ends the list whatever the DMS wrote.
  std::vector<char> ids(declared + 2u, '\0');
  // This starting value sends an older interface straight to the plain selection below, the same
  // path as an extended call that is not supported.
  ODMSTATUS result = ODM_E_NOSUPPORT;
  if (odmaVersion >= ODM_API_VERSION) {
    const std::string formats = FormatList();
    result = odma.ODMSelectDocEx(odmHandle, ids.data(), &length, &count, &flags, formats.c_str());
  }
  if (result == ODM_E_NOSUPPORT) {
    result = odma.ODMSelectDoc(odmHandle, ids.data(), &flags);
    // The plain call gives a single id; the second NUL ends the list even if the extended call
    // left bytes behind it.
    if (result == ODM_SUCCESS) ids[std::strlen(ids.data()) + 1] = '\0';
  }
  if (result != ODM_SUCCESS) return ShowOdmaError(result);
  ids[declared] = ids[declared + 1] = '\0';

  // Cleared only after a successful selection, so a failed one leaves the earlier name in place.
  lastName.clear();
  int32_t counted = 0;
  // Ids follow one another, each with its NUL, and an empty one ends the list: for "A1", "B2" the
  // positions are 0, 3 and 6, where the size is 0.
  for (size_t at = 0; at < declared;) {
    const size_t size = strnlen(ids.data() + at, declared - at);
    if (size == 0) break;
    const std::string id(ids.data() + at, size);
    at += size + 1;
    int16_t opened = 0;
    if (FindByDocId(id) < 0) {
      bool mode = readOnly;
      opened = OpenDocument(&mode, id, true);
    } else {
      opened = ReopenInMode(id, (flags & ODM_VIEWMODE) != 0, false);
    }
    // The first failure ends the whole selection; documents opened before it stay listed and their
    // names stay in lastName.
    if (opened != 1) return opened;
    // Searched again because reopening moves the record to the end of the list.
    const int32_t index = FindByDocId(id);
    if (index < 0) continue;
    if (!lastName.empty()) lastName += '|';
    lastName += documents[index]->fileName;
    ++counted;
  }
  return counted != 0 ? 1 : 0;
}

// Saves the document named by lastName under what may be a new id, or makes a new document when
// that name is not listed. The result is then opened for modification, counted as one host use and
// put into lastName.
int16_t ODMA_OSProvider::SaveDocument(IDispatch* sinkObject, IUnknown* sinkUnknown) {
  if (!odmHandle) return -1;
  AppDefinition& odma = TheAppDefinition();
  const std::string formats = FormatList();
  bool create = true;
  std::string id;
  const int32_t listed = FindByFile(lastName);
  if (listed < 0) {
    char made[idSlot] = {};
    // Tried silently first; the DMS is allowed to ask the user only when it answers that it needs
    // to.
    ODMSTATUS result = odma.ODMNewDoc(odmHandle, made, ODM_SILENT, formats.c_str());
    if (result == ODM_E_USERINT) {
      result = odma.ODMNewDoc(odmHandle, made, 0, formats.c_str());
      // With create false but an id present, the save-as step is skipped and that id is opened
      // directly.
      if (result == ODM_E_USERINT) create = false;
    }
    if (result != ODM_SUCCESS && result != ODM_E_USERINT) return ShowOdmaError(result);
    id = made;
    // The user stopped the new document and no id was left behind: a cancel, nothing to open and
    // nothing to report.
    if (!create && id.empty()) return 0;
    // The linked attributes are written before the save-as call below, and only for a document
    // just made.
    if (create && links.Count() != 0) {
      const std::unique_ptr<detail::DocumentChannel> channel = MakeChannel(sinkObject, sinkUnknown);
      for (unsigned i = 0; i < links.Count(); ++i)
        if (!WriteAttribute(id, static_cast<int32_t>(i), *channel, true)) break;
    }
  } else {
    id = documents[listed]->docId;
  }

  std::string newId;
  if (create) {
    char saved[idSlot] = {};
    const ODMSTATUS result = odma.ODMSaveAs(odmHandle, id.c_str(), saved, formats.c_str());
    if (result != ODM_SUCCESS) return ShowOdmaError(result);
    newId = saved;
  }
  // An empty answer from the DMS means that the document keeps its id.
  const std::string target = newId.empty() ? id : newId;
  int16_t opened = 0;
  if (FindByDocId(target) < 0) {
    bool mode = false;
    opened = OpenDocument(&mode, target, true);
  } else {
    opened = ReopenInMode(target, false, false);
  }
  if (opened != 1) return opened;
  const int32_t index = FindByDocId(target);
  if (index < 0) return 0;
  ++documents[index]->useCount;
  lastName = documents[index]->fileName;
  // If D1 was listed with use count 1 and saved as D2, D2 is now open and D1 drops to 0 and is
  // closed. This comes last because removing D1 shifts the indexes. A document just made and never
  // opened is not listed, so nothing is released.
  if (!newId.empty() && !id.empty()) ReleaseDocument(FindByDocId(id), false);
  return 1;
}

// Builds a list of NUL-terminated formats ended by an empty one: the letters "AT" give "QAS", NUL,
// "BMP", NUL, NUL. Letters not in the table are left out.
std::string ODMA_OSProvider::FormatList() {
  std::string list;
  for (const char letter : HostDocTypes()) {
    for (const DocumentFormat& entry : documentFormats) {
      if (entry.letter == letter) {
        list.append(entry.format).push_back('\0');
        break;
      }
    }
  }
  // With no format found the list still gets two NULs, an empty text and the end of the list.
  if (list.empty()) list.push_back('\0');
  list.push_back('\0');
  return list;
}

bool ODMA_OSProvider::JustOpenDocument(const std::string& fileName, IDispatch* sinkObject,
                                       IUnknown* sinkUnknown) {
  const int32_t index = odmHandle ? FindByFile(fileName) : -1;
  if (index < 0) return true;
  DocIdAndFileName* record = documents[index];
  // Counted before the channel is tested, so the later close is matched even when the host gave no
  // usable sink.
  ++record->useCount;
  const std::unique_ptr<detail::DocumentChannel> channel = MakeChannel(sinkObject, sinkUnknown);
  if (!channel->IsUsable()) return true;
  const std::string docId = record->docId;
  for (unsigned i = 0; i < links.Count(); ++i)
    if (!ReadAttribute(docId, static_cast<int32_t>(i), *channel)) break;
  if (record->readOnly != 0) channel->SetDirectAccessMode(1);
  return true;
}

bool ODMA_OSProvider::JustSaveDocument(const std::string& fileName, IDispatch* sinkObject,
                                       IUnknown* sinkUnknown) {
  const int32_t index = odmHandle ? FindByFile(fileName) : -1;
  // Documents open for viewing are never written back to the DMS.
  if (index < 0 || documents[index]->readOnly != 0) return true;
  DocIdAndFileName* record = documents[index];
  if (links.Count() != 0) {
    const std::unique_ptr<detail::DocumentChannel> channel = MakeChannel(sinkObject, sinkUnknown);
    // Usability is tested before each attribute, so writing stops as soon as the channel fails,
    // while the document itself is still saved below.
    for (unsigned i = 0; i < links.Count() && channel->IsUsable(); ++i)
      if (!WriteAttribute(record->docId, static_cast<int32_t>(i), *channel, false)) break;
  }
  char saved[idSlot] = {};
  // The DMS may have made a new version under a new id; an empty answer keeps the id.
  if (TheAppDefinition().ODMSaveDoc(odmHandle, record->docId.c_str(), saved) == ODM_SUCCESS && saved[0] != 0)
    record->docId = saved;
  return true;
}

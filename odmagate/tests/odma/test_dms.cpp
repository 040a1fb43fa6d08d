// The test connection manager (test_dms.h). ODMA_TEST_MINIMAL builds it with ODMRegisterApp and
// ODMUnRegisterApp as its only entry points.
#include "odmagate/tests/odma/test_dms.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One document as the connection manager holds it in memory. SaveDoc and SaveAs copy this record;
// they do not read edits back from the local file.
struct Document {
  std::string title;
  std::string content;
  std::map<std::string, std::string> attributes;
  // Empty until the first OpenDoc, which writes the file; once a path is set, later opens reuse
  // that file without writing it again.
  std::string file;
  // "closed", "view" or "modify". OpenDoc sets one of the last two, CloseDoc or a SaveDoc with a
  // new id sets it back.
  std::string mode = "closed";
  bool newIdOnSave = false;
  // The last version suffix used; SaveDoc raises it before use, so the first one is 1.
  int32_t versions = 0;
};

// One live registration. Its heap address is the handle given to the application, so it stays the
// same while the map that owns it changes.
struct Registration {
  std::string appId;
};

// Copies `text` into `buffer` of `size` bytes, cut to fit, with its NUL; or, for a careless
// connection manager, fills the whole buffer with "x" and no NUL.
void CopyText(const std::string& text, char* buffer, size_t size, bool careless) {
  // Besides skipping an absent buffer, this keeps `size - 1` below from wrapping round when the
  // size is 0.
  if (!buffer || size == 0) return;
  if (careless) {
    std::memset(buffer, 'x', size);
    return;
  }
  // One byte is kept back for the NUL: "DOC-1" into 4 bytes copies 3 characters and gives "DOC".
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Building a std::string from a null pointer is undefined, so a null argument appears in the log
// as "(null)".
std::string Text(const char* text) { return text ? std::string(text) : std::string("(null)"); }

// The state behind both sides of the library. A test sets it up through the TestDmsControl
// overrides, and the exported functions then act on it through the methods further down, which
// expect logging, injected codes and the handle check to have been dealt with by their caller.
class TestDms : public TestDmsControl {
public:
  // Replacing the whole state also destroys the registrations, so a handle given out earlier gets
  // ODM_E_HANDLE afterwards. The numbering of new and saved documents starts again at 1.
  void Reset(const std::string& directory) override {
    state_ = State();
    state_.directory = directory;
  }
  void AcceptVersions(bool version200, bool version100) override {
    state_.accept200 = version200;
    state_.accept100 = version100;
  }
  // For an id that exists, only title and content are replaced. Attributes, mode and local file
  // stay, so a file already written keeps its old content.
  void AddDocument(const std::string& docId, const std::string& title, const std::string& content) override {
    Document& document = state_.documents[docId];
    document.title = title;
    document.content = content;
  }
  bool HasDocument(const std::string& docId) const override { return state_.documents.count(docId) != 0; }
  // Creates the document, with an empty title and content, when the id is unknown; SetNewIdOnSave
  // does the same.
  void SetAttribute(const std::string& docId, const std::string& name, const std::string& value) override {
    state_.documents[docId].attributes[name] = value;
  }
  // Looks up with find and not with [], which would add an entry and is not allowed in a const
  // method.
  std::string GetAttribute(const std::string& docId, const std::string& name) const override {
    auto document = state_.documents.find(docId);
    if (document == state_.documents.end()) return "<none>";
    auto attribute = document->second.attributes.find(name);
    return attribute == document->second.attributes.end() ? "<none>" : attribute->second;
  }
  void SetNewIdOnSave(const std::string& docId, bool newId) override {
    state_.documents[docId].newIdOnSave = newId;
  }
  void SetSaveAsInPlace(bool inPlace) override { state_.saveAsInPlace = inPlace; }
  void SetCareless(bool careless) override { state_.careless = careless; }
  std::string OpenMode(const std::string& docId) const override {
    auto document = state_.documents.find(docId);
    return document == state_.documents.end() ? "closed" : document->second.mode;
  }
  std::string FileOf(const std::string& docId) const override {
    auto document = state_.documents.find(docId);
    return document == state_.documents.end() ? std::string() : document->second.file;
  }
  // Codes are appended, so a second Inject for the same entry point queues behind codes not yet
  // used.
  void Inject(const std::string& entry, const std::vector<ODMSTATUS>& codes) override {
    state_.injected[entry].insert(state_.injected[entry].end(), codes.begin(), codes.end());
  }
  // Replaces a script that was not used yet; scripts do not queue up.
  void ScriptSelection(const std::vector<std::string>& docIds, uint32_t flags) override {
    state_.selection = docIds;
    state_.selectionFlags = flags;
    state_.selectionScripted = true;
  }
  std::vector<std::string> Log() const override { return state_.log; }
  void ClearLog() override { state_.log.clear(); }
  int32_t Registrations() const override { return static_cast<int32_t>(state_.registrations.size()); }

  // The entry points' work, each after its call was logged.

  // The injected code of `entry` for this call (0: none, or "run as usual").
  ODMSTATUS Injected(const std::string& entry) {
    // Takes one code off the queue for each call. With {0, 5} queued, the first call gets 0 and
    // runs as usual, the second answers 5 and the third finds the queue empty.
    auto it = state_.injected.find(entry);
    if (it == state_.injected.end() || it->second.empty()) return ODM_SUCCESS;
    const ODMSTATUS code = it->second.front();
    it->second.pop_front();
    return code;
  }
  void Record(std::string line) { state_.log.push_back(std::move(line)); }
  // The handle is compared as a map key and not dereferenced, so a null or ended handle can be
  // asked about too.
  bool Valid(ODMHANDLE handle) const { return state_.registrations.count(handle) != 0; }
  // The pointer goes into the map's own node. Adding other documents leaves it valid, which
  // SaveDoc relies on; a Reset ends it.
  Document* Find(const char* docId) {
    if (!docId) return nullptr;
    auto it = state_.documents.find(docId);
    return it == state_.documents.end() ? nullptr : &it->second;
  }

  // Writes `*handle` on success only, so a refused caller keeps the value it had.
  ODMSTATUS RegisterApp(ODMHANDLE* handle, uint16_t version, const char* appId) {
    if (!handle) return ODM_E_REQARG;
    // Three ways to be refused: version 200 switched off, version 100 switched off, or any other
    // number, such as 150, whatever the switches say.
    if ((version == ODM_API_VERSION && !state_.accept200) ||
        (version == ODM_API_VERSION_100 && !state_.accept100) ||
        (version != ODM_API_VERSION && version != ODM_API_VERSION_100))
      return ODM_E_VERSION;
    // The address must be taken before the record is moved into the map, since the move leaves
    // this pointer null.
    auto registration = std::make_unique<Registration>(Registration{Text(appId)});
    *handle = registration.get();
    state_.registrations[*handle] = std::move(registration);
    return ODM_SUCCESS;
  }
  // Frees the record, after which Valid is false for the handle. Erasing an unknown handle does
  // nothing.
  void UnRegisterApp(ODMHANDLE handle) { state_.registrations.erase(handle); }

  // The first ids of the script that fit `size` bytes with a NUL each and a final NUL; the script
  // is used up.
  ODMSTATUS Select(char* buffer, size_t size, uint16_t maxCount, uint16_t* count, uint32_t* flags) {
    if (!state_.selectionScripted) return ODM_E_CANCEL;
    // Used up before the buffer is checked, so a call refused with ODM_E_REQARG also costs the
    // script. The size must be at least 2: the NUL of an id and the one that ends the list.
    state_.selectionScripted = false;
    if (!buffer || size < 2) return ODM_E_REQARG;
    // The careless answer claims `maxCount` ids and leaves `flags` untouched; the scripted ids
    // play no part.
    if (state_.careless) {
      std::memset(buffer, 'x', size);
      if (count) *count = maxCount;
      return ODM_SUCCESS;
    }
    size_t at = 0;
    uint16_t n = 0;
    for (const std::string& id : state_.selection) {
      // The 2 stands for the NUL of this id and the final one. "DOC-1" and "SAVED-1" take 6 and 8
      // bytes, so `at` ends at 14 and the final NUL goes to buffer[14], which needs a size of at
      // least 15.
      if (n == maxCount || at + id.size() + 2 > size) break;
      std::memcpy(buffer + at, id.c_str(), id.size() + 1);
      at += id.size() + 1;
      ++n;
    }
    // The check above left room for this byte; with no id taken it makes the list empty.
    buffer[at] = '\0';
    if (count) *count = n;
    if (flags) *flags = state_.selectionFlags;
    // No id taken, because the script is empty, `maxCount` is 0 or the first id does not fit,
    // counts as a cancel, though count and flags were already written.
    return n == 0 ? ODM_E_CANCEL : ODM_SUCCESS;
  }

  // Gives the path of the document's local file in `location`, which must hold ODM_FILENAME_MAX +
  // 1 bytes.
  ODMSTATUS OpenDoc(uint32_t flags, const char* docId, char* location) {
    Document* document = Find(docId);
    if (!document) return ODM_E_DOCID;
    if (state_.directory.empty()) return ODM_E_FAIL;
    if (document->file.empty()) {
      std::string name;
      // Characters other than letters and digits become "_", so an id with a slash cannot lead
      // into another directory: "DOC-1" becomes "DOC_1.dat". The cast is needed because
      // std::isalnum is undefined for negative char values.
      for (const char* c = docId; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      document->file = state_.directory + "/" + name + ".dat";
      if (std::FILE* f = std::fopen(document->file.c_str(), "wb")) {
        std::fwrite(document->content.data(), 1, document->content.size(), f);
        std::fclose(f);
      }
    }
    // Without the view bit the document is open for modifying; opening it again simply replaces
    // the mode.
    document->mode = (flags & ODM_VIEWMODE) ? "view" : "modify";
    CopyText(document->file, location, ODM_FILENAME_MAX + 1, state_.careless);
    return ODM_SUCCESS;
  }

  // Reports the id the document goes by after the save: its own, or a derived one when newIdOnSave
  // is set.
  ODMSTATUS SaveDoc(const char* docId, char* newDocId) {
    Document* document = Find(docId);
    if (!document) return ODM_E_DOCID;
    std::string id = docId;
    if (document->newIdOnSave) {
      // "DOC-1" gives "DOC-1.1" on the first save and "DOC-1.2" on the second.
      const std::string newId = id + "." + std::to_string(++document->versions);
      // Copied after the count was raised and before the old id is closed, so the new version
      // takes over the open mode, the local file and the count. Saving "DOC-1.1" in turn therefore
      // gives "DOC-1.1.2".
      Document copy = *document;
      document->mode = "closed";
      state_.documents[newId] = copy;
      id = newId;
    }
    CopyText(id, newDocId, ODM_DOCID_MAX + 1, state_.careless);
    return ODM_SUCCESS;
  }

  ODMSTATUS CloseDoc(const char* docId) {
    Document* document = Find(docId);
    if (!document) return ODM_E_DOCID;
    document->mode = "closed";
    return ODM_SUCCESS;
  }

  // The [] alone creates the empty document, so the id can be opened or given attributes at once.
  ODMSTATUS NewDoc(char* docId) {
    const std::string id = "NEW-" + std::to_string(++state_.newDocuments);
    state_.documents[id];
    CopyText(id, docId, ODM_DOCID_MAX + 1, state_.careless);
    return ODM_SUCCESS;
  }

  // With saveAsInPlace the document is not looked up and the empty id is the whole answer.
  // Otherwise an unknown or null `docId` still succeeds and gives an empty document.
  ODMSTATUS SaveAs(const char* docId, char* newDocId) {
    if (state_.saveAsInPlace) {
      CopyText("", newDocId, ODM_DOCID_MAX + 1, state_.careless);
      return ODM_SUCCESS;
    }
    const std::string id = "SAVED-" + std::to_string(++state_.savedDocuments);
    // Only title, content and attributes are carried over; the new document starts closed, without
    // a local file and with its version count at 0.
    Document copy;
    if (Document* document = Find(docId)) {
      copy.title = document->title;
      copy.content = document->content;
      copy.attributes = document->attributes;
    }
    state_.documents[id] = copy;
    CopyText(id, newDocId, ODM_DOCID_MAX + 1, state_.careless);
    return ODM_SUCCESS;
  }

  // For ODM_DMS_DEFINED `data` works both ways: it brings the attribute's name and takes its value
  // back.
  ODMSTATUS GetDocInfo(const char* docId, uint16_t item, char* data, uint16_t dataLength) {
    Document* document = Find(docId);
    if (!document) return ODM_E_DOCID;
    if (!data || dataLength == 0) return ODM_E_REQARG;
    if (item == ODM_TITLETEXT) {
      CopyText(document->title, data, dataLength, state_.careless);
      return ODM_SUCCESS;
    }
    if (item != ODM_DMS_DEFINED) return ODM_E_ITEM;
    // The name is copied out before CopyText overwrites the buffer, and strnlen stops at
    // `dataLength` if the caller's text has no NUL.
    auto attribute = document->attributes.find(std::string(data, strnlen(data, dataLength)));
    if (attribute == document->attributes.end()) return ODM_E_ITEM;
    CopyText(attribute->second, data, dataLength, state_.careless);
    return ODM_SUCCESS;
  }

  // An attribute text "name=value": the value of that name; any other text is kept whole as a
  // name without value.
  ODMSTATUS SetDocInfo(const char* docId, uint16_t item, const char* data) {
    Document* document = Find(docId);
    if (!document) return ODM_E_DOCID;
    if (!data) return ODM_E_REQARG;
    const std::string text = data;
    if (item == ODM_TITLETEXT) {
      document->title = text;
      return ODM_SUCCESS;
    }
    if (item != ODM_DMS_DEFINED) return ODM_E_ITEM;
    // Split at the first "=": "Designation=B.2" sets "B.2", and "a=b=c" sets "b=c" for "a".
    const size_t equal = text.find('=');
    if (equal == std::string::npos)
      document->attributes[text] = "";
    else
      document->attributes[text.substr(0, equal)] = text.substr(equal + 1);
    return ODM_SUCCESS;
  }

private:
  // Everything a Reset forgets.
  struct State {
    std::string directory; // none: documents cannot be opened
    bool accept200 = true;
    bool accept100 = true;
    bool saveAsInPlace = false;
    bool careless = false;
    // A map also because its nodes stay in place, which keeps the pointers from Find valid while
    // documents are added.
    std::map<std::string, Document> documents;
    std::map<ODMHANDLE, std::unique_ptr<Registration>> registrations; // a handle is its record
    // The codes still to be answered, by entry point name; the front one is next.
    std::map<std::string, std::deque<ODMSTATUS>> injected;
    std::vector<std::string> selection;
    uint32_t selectionFlags = 0;
    // Tells a script from none: an empty script still writes a count and flags before it cancels,
    // no script writes nothing.
    bool selectionScripted = false;
    int32_t newDocuments = 0;
    int32_t savedDocuments = 0;
    std::vector<std::string> log;
  };
  State state_;
};

// Made on first use and shared by the control function and the entry points, so what a test sets
// is what the next ODMA call sees.
TestDms& Dms() {
  static TestDms dms;
  return dms;
}

// Logs the call and answers its injected code, or, with a valid handle, what `work` answers.
template <class Work>
ODMSTATUS Call(const std::string& entry, const std::string& arguments, ODMHANDLE handle, Work work) {
  // The order matters: logging comes first so that refused calls show up too, and an injected code
  // wins over the handle check, so it is answered even for an invalid handle.
  TestDms& dms = Dms();
  dms.Record(entry + (arguments.empty() ? "" : " " + arguments));
  if (const ODMSTATUS injected = dms.Injected(entry)) return injected;
  if (!dms.Valid(handle)) return ODM_E_HANDLE;
  return work();
}

} // namespace

extern "C" {

// extern "C" keeps the exported name unmangled, so it can be looked up by its plain name.
TestDmsControl* odma_test_control() { return &Dms(); }

// Does not go through Call, which would demand a valid handle before one exists; logging and
// injected codes follow the same order.
ODMSTATUS ODMRegisterApp(ODMHANDLE* handle, uint16_t version, const char* appId, uint32_t envData, void*) {
  TestDms& dms = Dms();
  dms.Record("ODMRegisterApp " + std::to_string(version) + " " + Text(appId) + " " + std::to_string(envData));
  if (const ODMSTATUS injected = dms.Injected("ODMRegisterApp")) return injected;
  return dms.RegisterApp(handle, version, appId);
}

void ODMUnRegisterApp(ODMHANDLE handle) {
  TestDms& dms = Dms();
  // Validity has to be asked before the erase below, or each call would be logged as invalid.
  // Having no result, this entry point takes no injected code.
  dms.Record(std::string("ODMUnRegisterApp") + (dms.Valid(handle) ? "" : " (invalid)"));
  dms.UnRegisterApp(handle);
}

#ifndef ODMA_TEST_MINIMAL

// A selection of at most one id; the final NUL of the list needs a byte too, and no count is
// reported.
ODMSTATUS ODMSelectDoc(ODMHANDLE handle, char* docId, uint32_t* flags) {
  return Call("ODMSelectDoc", "", handle,
              [&] { return Dms().Select(docId, ODM_DOCID_MAX + 1, 1, nullptr, flags); });
}

ODMSTATUS ODMOpenDoc(ODMHANDLE handle, uint32_t flags, const char* docId, char* docLocation) {
  return Call("ODMOpenDoc", std::to_string(flags) + " " + Text(docId), handle,
              [&] { return Dms().OpenDoc(flags, docId, docLocation); });
}

ODMSTATUS ODMSaveDoc(ODMHANDLE handle, const char* docId, char* newDocId) {
  return Call("ODMSaveDoc", Text(docId), handle, [&] { return Dms().SaveDoc(docId, newDocId); });
}

ODMSTATUS ODMCloseDoc(ODMHANDLE handle, const char* docId, uint32_t activeTime, uint32_t pagesPrinted, void*,
                      uint16_t dataLength) {
  return Call("ODMCloseDoc",
              Text(docId) + " " + std::to_string(activeTime) + " " + std::to_string(pagesPrinted) + " " +
                  std::to_string(dataLength),
              handle, [&] { return Dms().CloseDoc(docId); });
}

// `docId` is an output here, so the log shows the flags and the format instead.
ODMSTATUS ODMNewDoc(ODMHANDLE handle, char* docId, uint32_t flags, const char* format, const char*) {
  return Call("ODMNewDoc", std::to_string(flags) + " " + Text(format), handle,
              [&] { return Dms().NewDoc(docId); });
}

ODMSTATUS ODMSaveAs(ODMHANDLE handle, const char* docId, char* newDocId, const char* format,
                    ODMSAVEASCALLBACK, void*) {
  return Call("ODMSaveAs", Text(docId) + " " + Text(format), handle,
              [&] { return Dms().SaveAs(docId, newDocId); });
}

// Answers success for any action and document as long as the handle is valid; the id is not looked
// up.
ODMSTATUS ODMActivate(ODMHANDLE handle, uint16_t action, const char* docId) {
  return Call("ODMActivate", std::to_string(action) + " " + Text(docId), handle, [] { return ODM_SUCCESS; });
}

ODMSTATUS ODMGetDocInfo(ODMHANDLE handle, const char* docId, uint16_t item, char* data, uint16_t dataLength) {
  // Taken before the call because the attribute's value replaces its name in the same buffer.
  // Other items bring no text in, so nothing is read from `data` for them.
  const std::string asked =
      item == ODM_DMS_DEFINED && data ? " " + std::string(data, strnlen(data, dataLength)) : "";
  return Call("ODMGetDocInfo", Text(docId) + " " + std::to_string(item) + asked, handle,
              [&] { return Dms().GetDocInfo(docId, item, data, dataLength); });
}

ODMSTATUS ODMSetDocInfo(ODMHANDLE handle, const char* docId, uint16_t item, const char* data) {
  return Call("ODMSetDocInfo", Text(docId) + " " + std::to_string(item) + " " + Text(data), handle,
              [&] { return Dms().SetDocInfo(docId, item, data); });
}

ODMSTATUS ODMSelectDocEx(ODMHANDLE handle, char* docIds, uint16_t* docIdsLength, uint16_t* docCount,
                         uint32_t* flags, const char* formatFilter) {
  // The format list: names each ended by a NUL, the list by an empty one.
  std::string formats;
  // Steps from name to name: "QAS\0BMP\0" is logged as "QAS|BMP". A null filter gives an empty
  // text.
  for (const char* f = formatFilter; f && *f; f += std::strlen(f) + 1)
    formats += (formats.empty() ? "" : "|") + std::string(f);
  // Both are read before Select runs, since it overwrites `docCount` with the number chosen. An
  // absent pointer counts as 0, and the length is not written back.
  const uint16_t length = docIdsLength ? *docIdsLength : 0;
  const uint16_t count = docCount ? *docCount : 0;
  return Call("ODMSelectDocEx", std::to_string(length) + " " + std::to_string(count) + " " + formats, handle,
              [&] { return Dms().Select(docIds, length, count, docCount, flags); });
}

// Resolved by the provider and never called: each only logs.
ODMSTATUS ODMCloseDocEx(ODMHANDLE handle, const char*, uint32_t*, uint32_t, uint32_t, void*, uint16_t) {
  // Through Call like the others, so an injected code or ODM_E_HANDLE comes before
  // ODM_E_NOSUPPORT.
  return Call("ODMCloseDocEx", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMSaveAsEx(ODMHANDLE handle, const char*, char*, const char*, ODMSAVEASCALLBACK, void*,
                      uint32_t*) {
  return Call("ODMSaveAsEx", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMSaveDocEx(ODMHANDLE handle, const char*, char*, uint32_t*) {
  return Call("ODMSaveDocEx", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMQueryCapability(ODMHANDLE handle, const char*, uint32_t, uint32_t, uint32_t) {
  return Call("ODMQueryCapability", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMSetDocEvent(ODMHANDLE handle, const char*, uint32_t, uint32_t, void*, uint32_t, const char*) {
  return Call("ODMSetDocEvent", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMGetAlternateContent(ODMHANDLE handle, const char*, uint32_t*, char*, char*) {
  return Call("ODMGetAlternateContent", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMSetAlternateContent(ODMHANDLE handle, const char*, uint32_t*, const char*, const char*) {
  return Call("ODMSetAlternateContent", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMGetDocRelation(ODMHANDLE handle, const char*, uint32_t*, char*, char*, char*) {
  return Call("ODMGetDocRelation", "", handle, [] { return ODM_E_NOSUPPORT; });
}

ODMSTATUS ODMSetDocRelation(ODMHANDLE handle, const char*, uint32_t*, const char*, const char*, const char*) {
  return Call("ODMSetDocRelation", "", handle, [] { return ODM_E_NOSUPPORT; });
}

#endif

} // extern "C"

// Each entry point has the published arguments the provider calls it with.
static_assert(std::is_same_v<decltype(&ODMRegisterApp), ODMRegisterAppFunction>);
static_assert(std::is_same_v<decltype(&ODMUnRegisterApp), ODMUnRegisterAppFunction>);
#ifndef ODMA_TEST_MINIMAL
// Under the same condition as the definitions, as the minimal build does not declare these names.
static_assert(std::is_same_v<decltype(&ODMSelectDoc), ODMSelectDocFunction>);
static_assert(std::is_same_v<decltype(&ODMOpenDoc), ODMOpenDocFunction>);
static_assert(std::is_same_v<decltype(&ODMSaveDoc), ODMSaveDocFunction>);
static_assert(std::is_same_v<decltype(&ODMCloseDoc), ODMCloseDocFunction>);
static_assert(std::is_same_v<decltype(&ODMNewDoc), ODMNewDocFunction>);
static_assert(std::is_same_v<decltype(&ODMSaveAs), ODMSaveAsFunction>);
static_assert(std::is_same_v<decltype(&ODMActivate), ODMActivateFunction>);
static_assert(std::is_same_v<decltype(&ODMGetDocInfo), ODMGetDocInfoFunction>);
static_assert(std::is_same_v<decltype(&ODMSetDocInfo), ODMSetDocInfoFunction>);
static_assert(std::is_same_v<decltype(&ODMCloseDocEx), ODMCloseDocExFunction>);
static_assert(std::is_same_v<decltype(&ODMSaveAsEx), ODMSaveAsExFunction>);
static_assert(std::is_same_v<decltype(&ODMSaveDocEx), ODMSaveDocExFunction>);
static_assert(std::is_same_v<decltype(&ODMSelectDocEx), ODMSelectDocExFunction>);
static_assert(std::is_same_v<decltype(&ODMQueryCapability), ODMQueryCapabilityFunction>);
static_assert(std::is_same_v<decltype(&ODMSetDocEvent), ODMSetDocEventFunction>);
static_assert(std::is_same_v<decltype(&ODMGetAlternateContent), ODMGetAlternateContentFunction>);
static_assert(std::is_same_v<decltype(&ODMSetAlternateContent), ODMSetAlternateContentFunction>);
static_assert(std::is_same_v<decltype(&ODMGetDocRelation), ODMGetDocRelationFunction>);
static_assert(std::is_same_v<decltype(&ODMSetDocRelation), ODMSetDocRelationFunction>);
#endif
// A caller that finds the function by name has to cast its address to this type, which the
// compiler cannot check there.
static_assert(std::is_same_v<decltype(&odma_test_control), TestDmsControlFunction>);

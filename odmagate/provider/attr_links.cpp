/*
 * Keeps the attribute links and moves attribute values between the host's document and the DMS.
 * LoadLinks and SaveLinks carry the links between the registry and memory, each packed into one
 * 32-bit number. ReadAttribute brings a DMS value to the host; WriteAttribute weighs the host's
 * value, the DMS value and the recorded one, then sends, takes or leaves it. Both record what they
 * transfer in the document's values, which the next WriteAttribute compares against. Traffic with
 * the DMS passes through QueryDmsAttribute and SendDmsAttribute, and a transfer that answers false
 * tells its caller to stop.
 */
#include "odmagate/provider/attr_transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "odmagate/provider/app_definition.h"
#include "odmagate/provider/detail/document_channel.h"
#include "odmagate/provider/os_provider.h"
#include "platform/registry/registry.h"

namespace {

constexpr uint32_t allowEmptyBit = 0x20000000;
constexpr uint32_t priorityShift = 30;
// The priority code of bits 31-30 by priority, and back.
constexpr uint32_t priorityCodes[] = {0, 2, 1, 3};
// The two tables undo each other: priority 1 is stored as code 2, and code 2 reads back as 1. A
// change to one needs the matching change to the other, or saved links come back with another
// priority.
constexpr int32_t prioritiesOfCodes[] = {0, 2, 1, 3};
// The buffers of the enumeration and of a DMS-defined attribute, with their NUL.
constexpr uint32_t linkBufferSize = 1024;
constexpr uint16_t attributeBufferSize = 1024;

// Codes after which a transfer goes on with the next link.
bool ItemErrorOrSuccess(ODMSTATUS result) {
  return result == ODM_SUCCESS || result == ODM_E_ITEM || result == ODM_E_NOSUPPORT;
}

const char* const providerKey = "ODMA32.Vertal5";
const char* const fieldsKey = "Fields";

} // namespace

// The same path as providerKey and fieldsKey joined: LoadLinks opens it whole, while SaveLinks
// needs the parent to delete and rewrite the subkey. The three strings have to change together.
const char* const linksKey = "ODMA32.Vertal5\\Fields";

std::string AttrTransfer::WriteName() const { return name.substr(0, name.find('/')); }

std::string AttrTransfer::ReadName() const {
  const size_t slash = name.find('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Id 5 with allowEmpty and priority 1 becomes 5 | 0x20000000 | 2 << 30, that is 0xA0000005. An id
// wider than 28 bits loses its upper bits here, and a priority outside 0 to 3 is stored as code 0.
uint32_t EncodeLink(const AttrTransfer& link) {
  uint32_t stored = static_cast<uint32_t>(link.id) & static_cast<uint32_t>(linkIdLimit);
  if (link.allowEmpty) stored |= allowEmptyBit;
  if (link.priority >= 0 && link.priority <= 3) stored |= priorityCodes[link.priority] << priorityShift;
  return stored;
}

bool DecodeLink(uint32_t stored, AttrTransfer* link) {
  if (stored == 0) return false;
  link->id = static_cast<int32_t>(stored & static_cast<uint32_t>(linkIdLimit));
  link->allowEmpty = (stored & allowEmptyBit) != 0;
  link->priority = prioritiesOfCodes[stored >> priorityShift];
  return true;
}

// Inserted text is not scanned again: "%s=%s" with "Title" and "50%s" gives "Title=50%s". There is
// no escape for a percent sign, so "%%s" is a "%" followed by a slot, and CountFormatSlots counts
// it the same way.
std::string ApplyFormat(const std::string& format, const std::string& name, const std::string& value) {
  std::string text;
  text.reserve(format.size() + name.size() + value.size());
  int32_t filled = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (filled < 2 && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      text += filled++ == 0 ? name : value;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

int32_t CountFormatSlots(const std::string& format) {
  int32_t count = 0;
  for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", at + 2)) ++count;
  return count;
}

void LoadLinks(PArray<AttrTransfer>& links) {
  links.Flush(defDelete);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, linksKey, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (uint32_t index = 0;; ++index) {
    char name[linkBufferSize] = {};
    uint8_t data[linkBufferSize] = {};
    // RegEnumValue overwrites both sizes with the lengths it found, so each pass sets them to the
    // full buffers again.
    uint32_t nameSize = linkBufferSize;
    uint32_t dataSize = linkBufferSize;
    uint32_t type = REG_NONE;
    const int32_t read = RegEnumValue(key, index, name, &nameSize, &type, data, &dataSize);
    // A value too long for the buffers is no link, but the links after it are: stopping there
    // would leave them out, and the options dialog would then delete them with its next OK.
    if (read == ERROR_MORE_DATA) continue;
    if (read != ERROR_SUCCESS) break;
    uint32_t stored = 0;
    if (type == REG_DWORD && dataSize == 4) {
      std::memcpy(&stored, data, 4);
    } else if (type == REG_SZ) {
      // Registry text need not end with a NUL, and strtoul relies on one. The text "2147483653" is
      // 0x80000005: id 5, priority 1.
      data[linkBufferSize - 1] = 0;
      stored = static_cast<uint32_t>(std::strtoul(reinterpret_cast<const char*>(data), nullptr, 10));
    }
    auto* link = new AttrTransfer;
    // Another type, a REG_DWORD of another size or text without a number leaves 0 here and is
    // dropped; a link that is kept belongs to the list.
    if (!DecodeLink(stored, link)) {
      delete link;
      continue;
    }
    link->name = name;
    links.Add(link);
  }
  RegCloseKey(key);
}

int32_t SaveLinks(const PArray<AttrTransfer>& links) {
  // Deleting the key and writing the links again in one step: a failure between keeps the old ones.
  return RegUpdateAtomically([&links]() -> int32_t {
    HKEY provider = nullptr;
    int32_t result = RegCreateKeyEx(HKEY_CLASSES_ROOT, providerKey, KEY_ALL_ACCESS, &provider, nullptr);
    if (result != ERROR_SUCCESS) return result;
    result = RegDeleteKey(provider, fieldsKey);
    // Having no stored links yet counts as deleted, so a first save goes on.
    if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
    if (result == ERROR_SUCCESS && links.Count() != 0) {
      std::vector<RegistryValue> values;
      for (unsigned i = 0; i < links.Count(); ++i)
        values.push_back(RegistryValue::Dword(links[i]->name, EncodeLink(*links[i])));
      result = RegReplaceValues(provider, fieldsKey, values);
    }
    RegCloseKey(provider);
    return result;
  });
}

std::string ODMA_OSProvider::XFSVC_GetDocAttrByName(const std::string& docName, const std::string& attrName) {
  if (!odmHandle || docName.empty() || attrName.empty()) return {};
  const int32_t index = FindByFile(docName);
  if (index < 0) return {};
  std::string value;
  // A failure is shown to the user and gives empty text, as QueryDmsAttribute clears the value.
  // The name goes to the DMS as given, without the "/" split that links use.
  ReportAttributeResult(QueryDmsAttribute(documents[index]->docId, attrName, &value), attrName);
  return value;
}

bool ODMA_OSProvider::XFSVC_SetDocAttrByName(const std::string& docName, const std::string& attrName,
                                             const std::string& value) {
  if (!odmHandle || docName.empty() || attrName.empty()) return false;
  const int32_t index = FindByFile(docName);
  if (index < 0) return false;
  // The recorded values are left alone, so for an attribute that is also linked the next
  // WriteAttribute can see the DMS value as changed.
  return SendDmsAttribute(documents[index]->docId, attrName, value) == ODM_SUCCESS;
}

// Records are keyed by host attribute id, not by link position, so links with the same id share
// one record and the latest transfer wins. An unknown document or a link outside the list is
// ignored.
void ODMA_OSProvider::RecordValue(const std::string& docId, int32_t link, const std::string& text) {
  const int32_t index = FindByDocId(docId);
  if (index < 0 || link < 0 || static_cast<unsigned>(link) >= links.Count()) return;
  PArray<AttributeValue>& values = documents[index]->values;
  const int32_t id = links[link]->id;
  for (unsigned i = 0; i < values.Count(); ++i) {
    if (values[i]->id == id) {
      values[i]->value = text;
      return;
    }
  }
  values.Add(new AttributeValue{id, text});
}

std::string ODMA_OSProvider::StoredValue(const std::string& docId, int32_t link) const {
  const int32_t index = FindByDocId(docId);
  if (index < 0 || link < 0 || static_cast<unsigned>(link) >= links.Count()) return {};
  const PArray<AttributeValue>& values = documents[index]->values;
  for (unsigned i = 0; i < values.Count(); ++i)
    if (values[i]->id == links[link]->id) return values[i]->value;
  return {};
}

bool ODMA_OSProvider::ReadAttribute(const std::string& docId, int32_t link, detail::DocumentChannel& sink) {
  if (link < 0 || static_cast<unsigned>(link) >= links.Count()) return true;
  const AttrTransfer& transfer = *links[link];
  if (odmaVersion < ODM_API_VERSION || !sink.IsSupportAttribute(transfer.id)) return true;
  const std::string name = transfer.ReadName();
  std::string value;
  const ODMSTATUS result = QueryDmsAttribute(docId, name, &value);
  // A value that could not be read is not passed on as an empty one: the host keeps its own.
  if (result != ODM_SUCCESS) return ReportAttributeResult(result, name);
  if (value.empty() && !transfer.allowEmpty) return true;
  // Set only on a difference, so an equal value causes no change in the host. It is recorded
  // either way, because WriteAttribute needs the baseline.
  if (sink.GetAttribute(transfer.id) != value) sink.SetAttribute(transfer.id, value);
  RecordValue(docId, link, value);
  return true;
}

// Priorities 0 and 1 differ only when both sides changed. With "A" recorded, "B" in the host and
// "C" in the DMS, priority 0 takes "C" and priority 1 sends "B"; with one side changed both carry
// that side's value over, and with none nothing happens. Priority 2 takes whatever was read;
// priority 3 and new documents send without reading.
bool ODMA_OSProvider::WriteAttribute(const std::string& docId, int32_t link, detail::DocumentChannel& sink,
                                     bool newDocument) {
  if (link < 0 || static_cast<unsigned>(link) >= links.Count()) return true;
  const AttrTransfer& transfer = *links[link];
  if (odmaVersion < ODM_API_VERSION || !sink.IsSupportAttribute(transfer.id)) return true;
  const std::string host = sink.GetAttribute(transfer.id);
  enum { nothing, send, take } action = nothing;
  std::string dms;
  if (newDocument || transfer.priority == 3) {
    action = send;
  } else {
    const std::string stored = StoredValue(docId, link);
    const bool read = QueryDmsAttribute(docId, transfer.ReadName(), &dms) == ODM_SUCCESS;
    // A DMS value that could not be read counts as unchanged, and is never taken into the host.
    if (!read) dms = stored;
    const bool dmsSame = dms == stored;
    const bool hostSame = host == stored;
    if (transfer.priority == 0)
      action = !dmsSame ? take : (hostSame ? nothing : send);
    else if (transfer.priority == 1)
      action = !hostSame ? send : (dmsSame ? nothing : take);
    else if (transfer.priority == 2 && read)
      action = take;
  }
  if (action == take) {
    sink.SetAttribute(transfer.id, dms);
    RecordValue(docId, link, dms);
    return true;
  }
  if (action == nothing) return true;
  RecordValue(docId, link, host);
  const std::string name = transfer.WriteName();
  return ItemErrorOrSuccess(SendDmsAttribute(docId, name, host));
}

ODMSTATUS ODMA_OSProvider::QueryDmsAttribute(const std::string& docId, const std::string& name,
                                             std::string* value) {
  // The DMS reads the name from the buffer and writes the value over it.
  char buffer[attributeBufferSize] = {};
  std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), attributeBufferSize - 1));
  const ODMSTATUS result = TheAppDefinition().ODMGetDocInfo(odmHandle, docId.c_str(), ODM_DMS_DEFINED, buffer,
                                                            attributeBufferSize);
  // After a failure the buffer may still hold the attribute's name, which must not pass for its
  // value.
  value->assign(result == ODM_SUCCESS ? buffer : "");
  return result;
}

ODMSTATUS ODMA_OSProvider::SendDmsAttribute(const std::string& docId, const std::string& name,
                                            const std::string& value) {
  const std::string text = ApplyFormat(format, name, value);
  const ODMSTATUS result =
      TheAppDefinition().ODMSetDocInfo(odmHandle, docId.c_str(), ODM_DMS_DEFINED, text.c_str());
  ReportAttributeResult(result, name);
  return result;
}

// ODM_E_ITEM and ODM_E_NOSUPPORT concern one attribute, so the message names it and the answer is
// true, letting the other links go on; any other failure gets the general message and false.
bool ODMA_OSProvider::ReportAttributeResult(ODMSTATUS result, const std::string& name) {
  if (result == ODM_E_ITEM || result == ODM_E_NOSUPPORT)
    ShowAttributeError(result, name);
  else if (result != ODM_SUCCESS)
    ShowOdmaError(result);
  return ItemErrorOrSuccess(result);
}

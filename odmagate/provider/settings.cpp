/*
 * Reads and writes the provider's settings in the registry and runs the options command.
 * XFSVC_Tuning collects the host's attributes, opens the dialog that UseFullOptions selects and,
 * after an OK, has ReloadSettings read the settings back into the provider. The registry is thus
 * the link between dialog and provider: WriteOptions stores the choices and ReloadSettings picks
 * them up. The Check functions only judge a dialog's input and return a message number, or 0.
 */
#include "odmagate/provider/settings.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "odmagate/provider/options_dialogs.h"
#include "odmagate/provider/os_provider.h"
#include "odmagate/provider/os_provider_sink.h"
#include "platform/dynload/library.h"
#include "platform/registry/registry.h"

namespace {

const char* const fullNameValue = "FullName";
const char* const tuningWritten = "Enable";

// The text of value `valueName` (null: the default value) of `key`; false when it is missing or
// not a text.
bool ReadText(HKEY key, const char* valueName, std::string* text) {
  // Asks twice, first for type and size, then for the bytes. On failure `*text` keeps its old
  // content, which ReloadSettings relies on.
  uint32_t type = REG_NONE;
  uint32_t size = 0;
  if (RegQueryValueEx(key, valueName, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  std::string data(size, '\0');
  if (RegQueryValueEx(key, valueName, &type, reinterpret_cast<uint8_t*>(&data[0]), &size) != ERROR_SUCCESS)
    return false;
  data.resize(std::min<size_t>(size, data.size()));
  // Taking the data as a C string ends it at the first NUL, so the stored terminator does not
  // become part of the text: the 5 bytes of "abcd" and its NUL give 4 characters.
  text->assign(data.c_str());
  return true;
}

// The default value of the key at `subKey` below HKEY_CLASSES_ROOT; false when it is missing.
bool ReadDefault(const char* subKey, std::string* text) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subKey, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  const bool read = ReadText(key, nullptr, text);
  RegCloseKey(key);
  return read;
}

// A null `subKey` writes the default value of `key` itself. The size passed counts the NUL.
int32_t WriteDefault(HKEY key, const char* subKey, const std::string& text) {
  return RegSetValue(key, subKey, REG_SZ, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

// The names of the subkeys of `key` in order.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  // The first failure ends the list, whether the names have run out or one could not be read.
  for (uint32_t index = 0;; ++index) {
    char name[regMaxKeyName + 1] = {};
    if (RegEnumKey(key, index, name, sizeof name) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  return names;
}

} // namespace

const char* const dmsKey = "ODMA32.Vertal5\\ODMA32";
const char* const tuningKey = "ODMA32.Vertal5\\Tuning";
const char* const formatKey = "ODMA32.Vertal5\\Format";
const char* const installedKey = "ODMA32";
const char* const defaultFormat = "%s=%s";
const char* const optionsCaption = "Vertal.ODMA Connection Manager";
const char* const offeredFormats[5] = {"%s:%s", "%s;%s", "%s=%s", "%s=\"%s\"", "%s='%s'"};

void InstalledDms(PArray<ItemDMS>& list) {
  // Emptied before the key is opened, so that a missing "ODMA32" key gives an empty list and not
  // the previous one.
  list.Flush(defDelete);
  HKEY installed = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, installedKey, KEY_READ, &installed) != ERROR_SUCCESS) return;
  for (const std::string& id : SubkeyNames(installed)) {
    // The id serves as the display name until a "FullName" is found, so a DMS whose key cannot be
    // opened is still listed.
    auto* item = new ItemDMS{id, id};
    HKEY dms = nullptr;
    if (RegOpenKeyEx(installed, id.c_str(), KEY_READ, &dms) == ERROR_SUCCESS) {
      std::string name;
      if (ReadText(dms, fullNameValue, &name)) {
        item->displayName = name;
      } else {
        // Key names are matched without letter case; this one must be spelt exactly.
        for (const std::string& subkey : SubkeyNames(dms)) {
          if (subkey != fullNameValue) continue;
          HKEY fullName = nullptr;
          if (RegOpenKeyEx(dms, subkey.c_str(), KEY_QUERY_VALUE, &fullName) == ERROR_SUCCESS) {
            if (ReadText(fullName, nullptr, &name)) item->displayName = name;
            RegCloseKey(fullName);
          }
          break;
        }
      }
      RegCloseKey(dms);
    }
    list.Add(item);
  }
  RegCloseKey(installed);
}

// "Title|12" gives the name "Title" and id 12. Parsing stops at the first character that is not a
// digit, so "Title|12x" also gives 12 and "Title|" gives 0. `*attribute` is written only on
// success.
bool ParseAttrDescription(const std::string& description, AttrID* attribute) {
  const size_t bar = description.find('|');
  if (bar == std::string::npos) return false;
  const std::string number = description.substr(bar + 1);
  size_t at = 0;
  while (at < number.size() && std::isspace(static_cast<unsigned char>(number[at]))) ++at;
  int64_t id = 0;
  bool negative = false;
  if (at < number.size() && (number[at] == '-' || number[at] == '+')) negative = number[at++] == '-';
  for (; at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])); ++at) {
    id = id * 10 + (number[at] - '0');
    // Tested after each digit, so that a long run of digits is refused before `id` can overflow.
    if (id > linkIdLimit) return false;
  }
  // "-0" passes as 0, while "-5" is refused.
  if (negative && id != 0) return false;
  attribute->name = description.substr(0, bar);
  attribute->id = static_cast<int32_t>(id);
  return true;
}

bool TuningEnables(const std::string& value) {
  std::string upper;
  // The cast is needed because bytes above 127 may be negative as char, which toupper does not
  // accept.
  for (const char c : value) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "ENABLE" || upper == "YES";
}

bool UseFullOptions() {
  for (const char* name :
       {"libvrtsys.so", VRTSYS_SONAME, VRTSYS_FILE_NAME, "libvw3doc.so", VW3DOC_SONAME, VW3DOC_FILE_NAME})
    if (IsModuleLoaded(name)) return true;
  return false;
}

uint32_t CheckFullOptions(const PArray<AttrTransfer>& links, const PArray<AttrID>& offered,
                          const std::string& format, int32_t* link) {
  *link = -1;
  for (unsigned i = 0; i < links.Count(); ++i) {
    const AttrTransfer& transfer = *links[i];
    uint32_t fault = 0;
    bool known = false;
    for (unsigned j = 0; j < offered.Count() && !known; ++j) known = offered[j]->id == transfer.id;
    if (transfer.name.empty()) fault = 1111;
    if (fault == 0 && !known) fault = 1112;
    // Each link is compared with earlier ones only, so the later of two equals is reported: names
    // A, B, A give 1113 with index 2.
    for (unsigned j = 0; j < i && fault == 0; ++j)
      if (links[j]->name == transfer.name) fault = 1113;
    for (unsigned j = 0; j < i && fault == 0; ++j)
      if (links[j]->id == transfer.id) fault = 1114;
    if (fault != 0) {
      *link = static_cast<int32_t>(i);
      return fault;
    }
  }
  // No links and an empty format pass together, as nothing would be formatted; a format of "%s"
  // alone fails even without links.
  if ((links.Count() != 0 || !format.empty()) && CountFormatSlots(format) != 2) return 1115;
  return 0;
}

uint32_t CheckSimpleOptions(const std::string& format) { return CountFormatSlots(format) == 2 ? 0 : 1115; }

int32_t WriteOptions(const std::string& dmsId, const std::string& format, const PArray<AttrTransfer>* links) {
  return RegUpdateAtomically([&]() -> int32_t {
    // Each write runs only if those before it succeeded, so the result is that of the first
    // failure. With null `links` the stored links are not written.
    int32_t result = WriteDefault(HKEY_CLASSES_ROOT, tuningKey, tuningWritten);
    if (result == ERROR_SUCCESS) result = WriteDefault(HKEY_CLASSES_ROOT, formatKey, format);
    if (result == ERROR_SUCCESS && !dmsId.empty()) result = WriteDefault(HKEY_CLASSES_ROOT, dmsKey, dmsId);
    if (result == ERROR_SUCCESS && links) result = SaveLinks(*links);
    return result;
  });
}

bool OpenOptionsDialog(HWND parent, const PArray<AttrID>& offered, const std::string& caption) {
  TWindow* owner = parent ? TWindow::GetWindowPtr(parent) : nullptr;
  if (UseFullOptions()) {
    ODMAOptions dialog(owner, offered, caption);
    return dialog.Execute() == IDOK;
  }
  ODMAOptionsSimple dialog(owner, caption);
  return dialog.Execute() == IDOK;
}

namespace {
constexpr int32_t kMaxHostAttributes = 65536;
} // namespace

bool ODMA_OSProvider::XFSVC_Tuning(int32_t hWndParent) {
  // The attributes offered come from the host, so without a sink of either kind there is nobody to
  // ask.
  if (!sink && !sinkInterface) return false;
  HWND parent = hWndParent != 0 ? WindowOfHandleNumber(hWndParent) : HostWindow();
  PArray<AttrID> offered;
  // A host that never answers an empty description must not hold the caller: the attribute ids
  // have 28 bits, far more than any host offers, so a bound of 65536 descriptions loses nothing.
  for (int32_t index = 0; index < kMaxHostAttributes; ++index) {
    const std::string description = HostAttrDescription(index);
    // Only an empty description ends the list. One that cannot be parsed is passed over and the
    // next index is still asked for.
    if (description.empty()) break;
    AttrID attribute;
    if (ParseAttrDescription(description, &attribute)) offered.Add(new AttrID(attribute));
  }
  // The order counts: settings are reloaded only after an OK, and registration is renewed only
  // when ReloadSettings reports another DMS. A change of format or links alone takes effect
  // without it.
  if (OpenOptionsDialog(parent, offered, optionsCaption) && ReloadSettings()) {
    Unregister();
    Register();
  }
  return false;
}

bool ODMA_OSProvider::ReloadSettings() {
  const std::string oldDms = dmsId;
  // Cleared first because ReadText leaves its target alone on failure; a missing, non-text or
  // empty value then looks the same below, an empty id.
  dmsId.clear();
  HKEY chosen = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, dmsKey, KEY_ALL_ACCESS, &chosen, nullptr) == ERROR_SUCCESS) {
    ReadText(chosen, nullptr, &dmsId);
    if (dmsId.empty()) {
      HKEY installed = nullptr;
      if (RegOpenKeyEx(HKEY_CLASSES_ROOT, installedKey, KEY_ENUMERATE_SUB_KEYS, &installed) ==
          ERROR_SUCCESS) {
        for (const std::string& id : SubkeyNames(installed)) {
          if (id.empty()) continue;
          dmsId = id;
          // The first installed DMS becomes the stored choice, so later loads find it even if the
          // order of the subkeys changes.
          WriteDefault(chosen, nullptr, dmsId);
          break;
        }
        RegCloseKey(installed);
      }
    }
    RegCloseKey(chosen);
  }
  // The defaults are set before the reads, so a missing Tuning value means enabled and a missing
  // format means "%s=%s", whatever an earlier load left here.
  tuningEnabled = true;
  format = defaultFormat;
  std::string text;
  if (ReadDefault(tuningKey, &text)) tuningEnabled = TuningEnables(text);
  if (ReadDefault(formatKey, &text)) format = text;
  LoadLinks(links);
  // Reports a change of DMS only: going from no id to a first one counts, a new format does not.
  return oldDms != dmsId;
}

/*
 * Turns a server library's registration data and callback into registry entries and class objects
 * for hosts. Create checks the class id and finds the library's path. Registration and
 * unregistration both expand the same templates against the data, so one can find what the other
 * wrote, and both work inside one atomic registry update. Class objects, runs and shutdown go to
 * the one callback, while a count shared with the class factories tells when the library may be
 * unloaded. The free functions put a null check in front of the registrar for the exports.
 */
#include "platform/automation/registrar.h"

#include <fstream>
#include <iterator>

#include "platform/automation/detail/class_factory.h"
#include "platform/automation/detail/server_count.h"
#include "platform/dynload/library.h"
#include "platform/registry/registry.h"

namespace {

// Adding 0x20 turns 'A' (0x41) into 'a' (0x61). Bytes outside A to Z, those of UTF-8 sequences
// included, pass unchanged, and the locale plays no part.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The view given back points into the caller's text. Text made of blanks alone gives an empty
// view, which Expand refuses for a key.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// `text` with its placeholders replaced; false when one has no value.
template <class Lookup>
bool Substitute(std::string_view text, const Lookup& lookup, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    // A '<' without a later '>' is no placeholder: it is copied like any other character, so "a<b"
    // stays "a<b".
    const size_t close = text[i] == '<' ? text.find('>', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out.push_back(text[i++]);
      continue;
    }
    std::string value;
    // On failure `out` keeps the part built so far, so callers must not use it.
    if (!lookup(text.substr(i + 1, close - i - 1), value)) return false;
    // The value goes to the output and is not scanned again, so a '<' inside registration data
    // cannot start another placeholder.
    out += value;
    i = close + 1;
  }
  return true;
}

// Gives at least one part, even for an empty key, so PruneEmptyKeys can read parts[0] unchecked.
// "A\B" gives "A" and "B"; a trailing backslash gives an empty last part.
std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = key.find('\\', start);
    parts.push_back(key.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A key that cannot be opened counts as not empty, which makes PruneEmptyKeys stop there without
// an error.
bool IsEmptyKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ, &key) != ERROR_SUCCESS) return false;
  char name[regMaxKeyName + 1];
  uint32_t nameSize = sizeof name;
  // Index 0 is enough: if there is no first value and no first subkey, there are none. Any answer
  // other than ERROR_NO_MORE_ITEMS, an error included, counts as not empty, so a doubtful key is
  // kept.
  const bool empty =
      RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS &&
      RegEnumKey(key, 0, name, sizeof name) == ERROR_NO_MORE_ITEMS;
  RegCloseKey(key);
  return empty;
}

// Deletes the key at `path` and each key above it while they are left without values and subkeys.
int32_t PruneEmptyKeys(const std::string& path) {
  std::vector<std::string> parts = SplitKey(path);
  // Works from the deepest key up: "CLSID\{X}\InprocServer32" is tried first, then "CLSID\{X}",
  // then "CLSID". The walk ends at the first key still in use, since the keys above it hold at
  // least that subkey.
  for (size_t n = parts.size(); n > 0; --n) {
    std::string prefix = parts[0];
    for (size_t i = 1; i < n; ++i) prefix += "\\" + parts[i];
    if (!IsEmptyKey(prefix)) return ERROR_SUCCESS;
    const int32_t deleted = RegDeleteKey(HKEY_CLASSES_ROOT, prefix.c_str());
    if (deleted != ERROR_SUCCESS) return deleted;
  }
  return ERROR_SUCCESS;
}

const std::vector<TRegTemplate>& StandardTemplates() {
  // One shared list for the process. Each registrar copies it, so AddTemplates on one does not
  // change another's.
  static const std::vector<TRegTemplate> templates = {
      {"", "CLSID\\<clsid>\\<serverctx>Server32 = <debugger> <path> <cmdline><extraopt>"},
      {"progid", "<progid>\\CLSID = <clsid>"},
  };
  return templates;
}

} // namespace

// When the data holds a key twice, the first one counts. The pointer leads into `data` and lasts
// only while that list is left unchanged.
const std::string* FindRegItem(const TRegList& data, std::string_view key) {
  for (const TRegItem& item : data)
    if (SameAscii(item.key, key)) return &item.value;
  return nullptr;
}

TRegistrar* TRegistrar::Create(const TRegList& data, TComponentFactory callback, std::string_view commandLine,
                               std::string& message) {
  const std::string* clsid = FindRegItem(data, "clsid");
  CLSID classId{};
  if (!clsid || !GuidFromString(*clsid, classId)) {
    message =
        "The registration data has no valid class identifier (\"clsid\"): \"" + (clsid ? *clsid : "") + "\"";
    return nullptr;
  }
  // The path is taken from the callback's own address, so the entry names the library that holds
  // the code. It must be absolute because GetInprocServerPath on the host side refuses anything
  // else.
  std::string path =
      callback ? GetModulePathOfAddress(reinterpret_cast<const void*>(callback)) : std::string();
  if (path.empty() || path[0] != '/') {
    message = "The server callback lies in no library whose path is known";
    return nullptr;
  }
  message.clear();
  return new TRegistrar(data, classId, callback, commandLine, std::move(path));
}

// Data, command line and templates are copied, so the arguments of Create need not outlive the
// call. The reference to count_ taken here is given back in the destructor.
TRegistrar::TRegistrar(const TRegList& data, const CLSID& classId, TComponentFactory callback,
                       std::string_view commandLine, std::string path)
    : data_(data), classId_(classId), callback_(callback), commandLine_(commandLine), path_(std::move(path)),
      templates_(StandardTemplates()), count_(detail::ServerCount::Create()) {}

TRegistrar::~TRegistrar() {
  {
    // The inner block closes the scope before count_ is released below, so the scope does not
    // outlast the registrar's reference to the count it was given.
    detail::ServerScope scope(count_, amShutdown);
    callback_(nullptr, amShutdown);
  }
  count_->Release();
}

// Add the templates before registering, and add the same ones before unregistering: keys of a
// template absent at that time are not removed.
void TRegistrar::AddTemplates(const std::vector<TRegTemplate>& templates) {
  templates_.insert(templates_.end(), templates.begin(), templates.end());
}

bool TRegistrar::Expand(std::vector<TRegEntry>& entries, std::string& message) const {
  entries.clear();
  const auto lookup = [&](std::string_view name, std::string& value) {
    // These names and "path" are looked up before the data, so an entry of the data with the same
    // key cannot replace them.
    static const struct {
      const char* name;
      const char* value;
    } own[] = {{"serverctx", "Inproc"}, {"debugger", ""}, {"cmdline", ""}, {"extraopt", ""}};
    for (const auto& o : own)
      if (SameAscii(name, o.name)) {
        value = o.value;
        return true;
      }
    if (SameAscii(name, "path")) {
      value = path_;
      return true;
    }
    const std::string* item = FindRegItem(data_, name);
    if (item) value = *item;
    return item != nullptr;
  };
  for (const TRegTemplate& t : templates_) {
    // The split is made at the first " = " of the raw template, before substitution, so a value
    // from the data that contains " = " cannot move it. "K = a = b" gives the key "K" and the
    // value "a = b".
    const size_t equals = t.text.find(" = ");
    if (equals == std::string::npos) {
      message = "A registration template without \" = \": \"" + t.text + "\"";
      return false;
    }
    // The form is checked above this test, so a malformed template fails the whole expansion even
    // when the entry it is tied to is missing.
    if (!t.entry.empty() && !FindRegItem(data_, t.entry)) continue;
    std::string key, value;
    if (!Substitute(std::string_view(t.text).substr(0, equals), lookup, key) ||
        !Substitute(std::string_view(t.text).substr(equals + 3), lookup, value))
      continue;
    // Empty placeholders leave blanks behind: "<debugger> <path> <cmdline><extraopt>" with the
    // path "/opt/a.so" becomes " /opt/a.so ". Without the trim the host would see a blank instead
    // of '/' as the first character and refuse the path.
    TRegEntry entry{std::string(Trim(key)), std::string(Trim(value))};
    if (entry.key.empty()) {
      message = "A registration template gives an empty key: \"" + t.text + "\"";
      return false;
    }
    bool seen = false;
    // Keys are compared without letter case, values exactly. Two templates may therefore give one
    // key different values; both stay, and the later one is written last.
    for (const TRegEntry& e : entries) seen = seen || (SameAscii(e.key, entry.key) && e.value == entry.value);
    if (!seen) entries.push_back(std::move(entry));
  }
  message.clear();
  return true;
}

HRESULT TRegistrar::RegisterServer() {
  std::vector<TRegEntry> entries;
  std::string message;
  // A bad template is found before the registry is touched. Its message is dropped here; call
  // Expand to get it.
  if (!Expand(entries, message)) return SELFREG_E_CLASS;
  const int32_t written = RegUpdateAtomically([&] {
    for (const TRegEntry& e : entries) {
      const int32_t set = RegSetValue(HKEY_CLASSES_ROOT, e.key.c_str(), REG_SZ, e.value.c_str(),
                                      static_cast<uint32_t>(e.value.size()));
      if (set != ERROR_SUCCESS) return set;
    }
    // The cast gives both returns of the lambda the same type, which the deduction of its return
    // type requires.
    return static_cast<int32_t>(ERROR_SUCCESS);
  });
  return written == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT TRegistrar::UnregisterServer() {
  std::vector<TRegEntry> entries;
  std::string message;
  if (!Expand(entries, message)) return SELFREG_E_CLASS;
  const int32_t removed = RegUpdateAtomically([&] {
    // Entries are undone in the reverse of the order in which they were written.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      HKEY key = nullptr;
      // A key that does not open is passed over, as when it was never written or was pruned with
      // an earlier entry, so unregistering twice succeeds.
      if (RegOpenKeyEx(HKEY_CLASSES_ROOT, it->key.c_str(), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
      const int32_t deleted = RegDeleteValue(key, nullptr);
      RegCloseKey(key);
      // A null name means the key's default value. A key without one is no failure, as it may
      // exist only to hold subkeys.
      if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return deleted;
      const int32_t pruned = PruneEmptyKeys(it->key);
      if (pruned != ERROR_SUCCESS) return pruned;
    }
    return static_cast<int32_t>(ERROR_SUCCESS);
  });
  return removed == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT TRegistrar::RegisterCommand(const char* commandLine) {
  HRESULT answer = S_FALSE;
  const std::string_view all(commandLine ? commandLine : "");
  for (size_t i = 0; i < all.size();) {
    while (i < all.size() && (all[i] == ' ' || all[i] == '\t')) ++i;
    size_t end = i;
    while (end < all.size() && all[end] != ' ' && all[end] != '\t') ++end;
    const std::string_view token = all.substr(i, end - i);
    i = end;
    // The length test comes first because blanks at the end give an empty token, and a lone "-"
    // names no option. Quotes have no meaning here: tokens end at blanks.
    if (token.size() < 2 || (token[0] != '-' && token[0] != '/')) continue;
    HRESULT done = S_FALSE;
    if (SameAscii(token.substr(1), "RegServer"))
      done = RegisterServer();
    else if (SameAscii(token.substr(1), "UnregServer"))
      done = UnregisterServer();
    else
      continue;
    // Options before the failing one have been carried out and stay so; those after it are not
    // tried. Unknown options never get here, so they leave the answer at S_FALSE.
    if (FAILED(done)) return done;
    answer = S_OK;
  }
  return answer;
}

HRESULT TRegistrar::GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != classId_) return CLASS_E_CLASSNOTAVAILABLE;
  detail::ClassFactory* factory = new detail::ClassFactory(count_, callback_);
  // This call holds its own reference during the query and then gives it back. The caller's
  // reference is the one QueryInterface adds on success.
  factory->AddRef();
  const HRESULT answer = factory->QueryInterface(iid, object);
  factory->Release();
  return answer;
}

HRESULT TRegistrar::CanUnloadNow() const {
  return count_->LiveObjects() == 0 && count_->Locks() == 0 ? S_OK : S_FALSE;
}

HRESULT TRegistrar::Run() {
  IUnknown* object = nullptr;
  {
    detail::ServerScope scope(count_, amRun);
    // The scope marks the run while the callback makes its object, and has ended by the time the
    // answer's reference is released below.
    object = callback_(nullptr, amRun);
  }
  if (!object) return E_FAIL;
  object->Release();
  return S_OK;
}

// Without a registrar the out pointer is still cleared, so a host that ignores the answer does not
// read a stale pointer.
HRESULT AutoServerGetClassObject(TRegistrar* registrar, const CLSID& clsid, const IID& iid, void** object) {
  if (!registrar) {
    if (object) *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return registrar->GetClassObject(clsid, iid, object);
}

HRESULT AutoServerCanUnloadNow(const TRegistrar* registrar) {
  return registrar ? registrar->CanUnloadNow() : S_OK;
}

HRESULT AutoServerRegister(TRegistrar* registrar) {
  return registrar ? registrar->RegisterServer() : E_UNEXPECTED;
}

HRESULT AutoServerUnregister(TRegistrar* registrar) {
  return registrar ? registrar->UnregisterServer() : E_UNEXPECTED;
}

HRESULT AutoServerRegisterCommand(TRegistrar* registrar, const char* commandLine) {
  return registrar ? registrar->RegisterCommand(commandLine) : E_UNEXPECTED;
}

std::string GetProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // The system ends each argument with a zero byte. Those at the end go first, so "a\0b\0" becomes
  // "a b" without a blank after it; empty last arguments vanish too. If the file cannot be read,
  // the result is empty.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!all.empty() && all.back() == '\0') all.pop_back();
  for (char& c : all)
    if (c == '\0') c = ' ';
  return all;
}

/*
 * Carries out the registry calls on a tree of nodes that a store lends for the length of one
 * callback. A call on a key resolves its handle to a path and rights, checks its arguments, then
 * asks ReadTree or ChangeTree for a tree and walks the path in it. Those two choose between the
 * current store and the working copy of a running RegUpdateAtomically. The handle table and the
 * pointer to that copy are shared by the calls and have no lock.
 */
#include "platform/registry/registry.h"

#include <cstring>
#include <map>
#include <string>
#include <unordered_set>

#include "platform/registry/detail/rules.h"

namespace {

// The root has this fixed number instead of an entry in the table, so Lookup and RegCloseKey test
// for it before they search there.
constexpr uintptr_t rootHandle = 0x80000000u;

// Holds a path rather than a node pointer, because a committed change replaces the store's tree
// and would leave pointers into it dangling.
struct KeyHandle {
  std::vector<std::string> path; // from the root
  uint32_t access;
};

struct Handles {
  std::map<uintptr_t, KeyHandle> open;
  // The number given last: NewHandle adds 4 before use, so the first handle is 0x1004.
  uintptr_t next = 0x1000;
};

Handles& TheHandles() {
  static Handles handles;
  return handles;
}

// The working copy of RegUpdateAtomically while its body runs, else null.
RegistryNode* atomicRoot = nullptr;

using Path = std::vector<std::string>;

int32_t Lookup(HKEY key, KeyHandle& handle) {
  const uintptr_t number = reinterpret_cast<uintptr_t>(key);
  if (number == rootHandle) {
    handle = KeyHandle{Path(), KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  const Handles& handles = TheHandles();
  auto it = handles.open.find(number);
  if (it == handles.open.end()) return ERROR_INVALID_HANDLE;
  handle = it->second;
  return ERROR_SUCCESS;
}

// Does not look at the tree: callers make sure first that the key exists. Numbers only grow and
// are not reused after RegCloseKey, so a stale handle can't reach another key's entry.
HKEY NewHandle(Path path, uint32_t access) {
  Handles& handles = TheHandles();
  handles.next += 4;
  handles.open[handles.next] = KeyHandle{std::move(path), access};
  return reinterpret_cast<HKEY>(handles.next);
}

// Splits a key path into its names; false when one breaks the rules. Null or empty is no name.
bool SplitPath(const char* subKey, Path& parts) {
  parts.clear();
  if (!subKey || !*subKey) return true;
  const std::string_view all(subKey);
  for (size_t start = 0;;) {
    // For "A\B" the first round finds the backslash at 1 and takes "A"; the second starts at 2,
    // finds none and takes "B" as the last name.
    const size_t end = all.find('\\', start);
    const std::string_view name =
        all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A leading, doubled or trailing backslash arrives here as an empty name. On a refusal `parts`
    // keeps the names before the bad one, so callers must not use it.
    if (!detail::ValidKeyName(name)) return false;
    parts.emplace_back(name);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// One template serves const and changeable trees. The walk ends with null at the first name not
// found; a `count` of 0 gives `from` itself.
template <class Node>
Node* Walk(Node& from, const Path& path, size_t count) {
  Node* node = &from;
  for (size_t i = 0; i < count && node; ++i) node = node->FindSubkey(path[i]);
  return node;
}

template <class Node>
Node* Walk(Node& from, const Path& path) {
  return Walk(from, path, path.size());
}

// Inside RegUpdateAtomically a read sees the body's changes so far, and it does not enter the
// store again while its Update is still running.
int32_t ReadTree(const RegistryStore::Reader& read) {
  return atomicRoot ? read(*atomicRoot) : CurrentRegistryStore().Read(read);
}

// Every change checks all it needs before it touches the tree, so that a failing change leaves
// the working copy of RegUpdateAtomically as it was.
int32_t ChangeTree(const RegistryStore::Changer& change) {
  return atomicRoot ? change(*atomicRoot) : CurrentRegistryStore().Update(change);
}

// A handle's key and a path below it, checked.
struct Target {
  KeyHandle handle;
  Path parts;
};

int32_t MakeTarget(HKEY key, const char* subKey, Target& target) {
  const int32_t found = Lookup(key, target.handle);
  if (found != ERROR_SUCCESS) return found;
  // The depth limit counts from the root: a handle 3 levels down with a path of 2 names counts as
  // 5.
  if (!SplitPath(subKey, target.parts) || target.handle.path.size() + target.parts.size() > regMaxDepth)
    return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

int32_t CheckValueName(const char* valueName, std::string& name) {
  name = valueName ? valueName : "";
  return detail::ValidValueName(name) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The key of `target` in `root`, creating the missing keys of its path when `create` (and the
// handle may). Nothing is created when the answer is a failure.
int32_t ReachKey(RegistryNode& root, const Target& target, bool create, RegistryNode*& node, bool& created) {
  created = false;
  node = Walk(root, target.handle.path);
  if (!node) return ERROR_KEY_DELETED;
  size_t i = 0;
  // With only "A" present, the path "A\B\C" stops here at i = 1; the second loop goes on from
  // there and appends B and C.
  for (; i < target.parts.size(); ++i) {
    RegistryNode* next = node->FindSubkey(target.parts[i]);
    if (!next) break;
    node = next;
  }
  if (i == target.parts.size()) return ERROR_SUCCESS;
  if (!create) return ERROR_FILE_NOT_FOUND;
  // Asked for only once a key is known to be missing. Every refusal comes before the first append,
  // so a failure leaves no half-made path.
  if (!(target.handle.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  for (; i < target.parts.size(); ++i) {
    // Appending may move the siblings in memory, so `node` is taken anew from the vector's end.
    node->subkeys.emplace_back();
    node = &node->subkeys.back();
    node->name = target.parts[i];
  }
  created = true;
  return ERROR_SUCCESS;
}

// Whether the key of `target` exists now: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or a failure.
int32_t KeyExists(const Target& target) {
  return ReadTree([&](const RegistryNode& root) -> int32_t {
    const RegistryNode* node = Walk(root, target.handle.path);
    if (!node) return ERROR_KEY_DELETED;
    return Walk(*node, target.parts) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Copies `bytes` out as RegQueryValueEx describes.
int32_t GiveData(const std::string& bytes, uint8_t* data, uint32_t* dataSize) {
  const uint32_t needed = static_cast<uint32_t>(bytes.size());
  if (!data) {
    if (dataSize) *dataSize = needed;
    return ERROR_SUCCESS;
  }
  // `dataSize` is not null here because callers refuse a buffer without a size. The text "abc" is
  // stored as 4 bytes, so a buffer of 3 gets nothing but the size 4.
  if (*dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *dataSize = needed;
  return ERROR_SUCCESS;
}

// Sets one value in `node`, which the caller has checked.
void PutValue(RegistryNode& node, const std::string& name, uint32_t type, std::string stored) {
  if (RegistryValue* value = node.FindValue(name)) {
    value->type = type;
    value->data = std::move(stored);
  } else {
    node.values.push_back(RegistryValue{name, type, std::move(stored)});
  }
}

// RegSetValue and RegReplaceValues: creates the key of `target` when needed and runs `put` on it.
int32_t ChangeValuesOf(const Target& target, const std::function<void(RegistryNode&)>& put) {
  if (target.parts.empty() && !(target.handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return ChangeTree([&](RegistryNode& root) -> int32_t {
    RegistryNode* node = nullptr;
    bool created = false;
    const int32_t reached = ReachKey(root, target, true, node, created);
    if (reached != ERROR_SUCCESS) return reached;
    // `put` has no way to report a failure, so its data must be checked beforehand: ReachKey may
    // just have added keys, and in a working copy nothing here would take them out again.
    put(*node);
    return ERROR_SUCCESS;
  });
}

} // namespace

const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(rootHandle);

int32_t RegOpenKeyEx(HKEY key, const char* subKey, uint32_t access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  int32_t answer = MakeTarget(key, subKey, target);
  if (answer == ERROR_SUCCESS) answer = KeyExists(target);
  if (answer != ERROR_SUCCESS) return answer;
  // The new handle gets the full path from the root: "B" opened from a handle on "A" holds "A\B"
  // and outlives that handle. Its rights are those asked for, not cut down to the parent's.
  Path path = target.handle.path;
  path.insert(path.end(), target.parts.begin(), target.parts.end());
  *result = NewHandle(std::move(path), access);
  return ERROR_SUCCESS;
}

int32_t RegCreateKeyEx(HKEY key, const char* subKey, uint32_t access, HKEY* result, uint32_t* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  int32_t answer = MakeTarget(key, subKey, target);
  if (answer != ERROR_SUCCESS) return answer;
  // Most calls find the key: look first, so that they do not rewrite the store.
  bool created = false;
  answer = KeyExists(target);
  // ReachKey searches again under the store's Update, since another process may have made the key
  // after KeyExists looked. In that case `created` stays false and the disposition reports an
  // existing key.
  if (answer == ERROR_FILE_NOT_FOUND) {
    answer = ChangeTree([&](RegistryNode& root) -> int32_t {
      RegistryNode* node = nullptr;
      return ReachKey(root, target, true, node, created);
    });
  }
  if (answer != ERROR_SUCCESS) return answer;
  Path path = target.handle.path;
  path.insert(path.end(), target.parts.begin(), target.parts.end());
  *result = NewHandle(std::move(path), access);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key) {
  if (reinterpret_cast<uintptr_t>(key) == rootHandle) return ERROR_SUCCESS;
  return TheHandles().open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int32_t RegQueryValueEx(HKEY key, const char* valueName, uint32_t* type, uint8_t* data, uint32_t* dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  KeyHandle handle;
  int32_t answer = Lookup(key, handle);
  if (answer != ERROR_SUCCESS) return answer;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name;
  if ((answer = CheckValueName(valueName, name)) != ERROR_SUCCESS) return answer;
  return ReadTree([&](const RegistryNode& root) -> int32_t {
    const RegistryNode* node = Walk(root, handle.path);
    if (!node) return ERROR_KEY_DELETED;
    const RegistryValue* value = node->FindValue(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the caller gets the type even with ERROR_MORE_DATA.
    if (type) *type = value->type;
    return GiveData(value->data, data, dataSize);
  });
}

int32_t RegSetValueEx(HKEY key, const char* valueName, uint32_t type, const uint8_t* data,
                      uint32_t dataSize) {
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  KeyHandle handle;
  int32_t answer = Lookup(key, handle);
  if (answer != ERROR_SUCCESS) return answer;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name;
  if ((answer = CheckValueName(valueName, name)) != ERROR_SUCCESS) return answer;
  std::string stored;
  // The bytes are checked and brought into stored form before a tree is asked for, so a bad value
  // never starts an Update.
  if (!detail::StoredData(type, std::string_view(reinterpret_cast<const char*>(data), data ? dataSize : 0),
                          stored))
    return ERROR_INVALID_PARAMETER;
  return ChangeTree([&](RegistryNode& root) -> int32_t {
    RegistryNode* node = Walk(root, handle.path);
    if (!node) return ERROR_KEY_DELETED;
    PutValue(*node, name, type, stored);
    return ERROR_SUCCESS;
  });
}

int32_t RegEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, uint8_t* data,
                     uint32_t* dataSize) {
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  KeyHandle handle;
  const int32_t answer = Lookup(key, handle);
  if (answer != ERROR_SUCCESS) return answer;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadTree([&](const RegistryNode& root) -> int32_t {
    const RegistryNode* node = Walk(root, handle.path);
    if (!node) return ERROR_KEY_DELETED;
    if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = node->values[index];
    const uint32_t nameLength = static_cast<uint32_t>(value.name.size());
    const uint32_t dataLength = static_cast<uint32_t>(value.data.size());
    // Both sizes are tested before anything is copied. The name "abc" needs room for 4 characters,
    // yet `*nameSize` gets 3, so a caller that retries must add one for the NUL.
    if (*nameSize < nameLength + 1 || (data && *dataSize < dataLength)) {
      *nameSize = nameLength;
      if (dataSize) *dataSize = dataLength;
      return ERROR_MORE_DATA;
    }
    std::memcpy(name, value.name.c_str(), nameLength + 1);
    *nameSize = nameLength;
    if (type) *type = value.type;
    // Can't answer ERROR_MORE_DATA: a buffer that is too small was turned away above.
    return GiveData(value.data, data, dataSize);
  });
}

int32_t RegDeleteValue(HKEY key, const char* valueName) {
  KeyHandle handle;
  int32_t answer = Lookup(key, handle);
  if (answer != ERROR_SUCCESS) return answer;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name;
  if ((answer = CheckValueName(valueName, name)) != ERROR_SUCCESS) return answer;
  return ChangeTree([&](RegistryNode& root) -> int32_t {
    RegistryNode* node = Walk(root, handle.path);
    if (!node) return ERROR_KEY_DELETED;
    for (auto it = node->values.begin(); it != node->values.end(); ++it)
      if (detail::SameName(it->name, name)) {
        // Erasing invalidates `it`, hence the return at once. Later values move down one index,
        // which matters to a caller that deletes while enumerating.
        node->values.erase(it);
        return ERROR_SUCCESS;
      }
    return ERROR_FILE_NOT_FOUND;
  });
}

int32_t RegEnumKey(HKEY key, uint32_t index, char* name, uint32_t nameSize) {
  if (!name) return ERROR_INVALID_PARAMETER;
  KeyHandle handle;
  const int32_t answer = Lookup(key, handle);
  if (answer != ERROR_SUCCESS) return answer;
  if (!(handle.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  return ReadTree([&](const RegistryNode& root) -> int32_t {
    const RegistryNode* node = Walk(root, handle.path);
    if (!node) return ERROR_KEY_DELETED;
    if (index >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& subName = node->subkeys[index].name;
    if (nameSize < subName.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(name, subName.c_str(), subName.size() + 1);
    return ERROR_SUCCESS;
  });
}

int32_t RegDeleteKey(HKEY key, const char* subKey) {
  Target target;
  const int32_t answer = MakeTarget(key, subKey, target);
  if (answer != ERROR_SUCCESS) return answer;
  // Also protects the code below: with no names, `parts.size() - 1` would wrap and `parts.back()`
  // would have no element.
  if (target.parts.empty()) return ERROR_INVALID_PARAMETER;
  if (!(target.handle.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  return ChangeTree([&](RegistryNode& root) -> int32_t {
    RegistryNode* node = Walk(root, target.handle.path);
    if (!node) return ERROR_KEY_DELETED;
    // Stops one name short, because the key is erased from its parent's list: for "A\B" it walks
    // to A and removes B there.
    RegistryNode* parent = Walk(*node, target.parts, target.parts.size() - 1);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it)
      if (detail::SameName(it->name, target.parts.back())) {
        // The subtree goes with its node. Open handles below it stay in the table and answer
        // ERROR_KEY_DELETED until a key with that path is made again.
        parent->subkeys.erase(it);
        return ERROR_SUCCESS;
      }
    return ERROR_FILE_NOT_FOUND;
  });
}

int32_t RegQueryValue(HKEY key, const char* subKey, char* buffer, uint32_t* bufferSize) {
  if (buffer && !bufferSize) return ERROR_INVALID_PARAMETER;
  Target target;
  const int32_t answer = MakeTarget(key, subKey, target);
  if (answer != ERROR_SUCCESS) return answer;
  if (target.parts.empty() && !(target.handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadTree([&](const RegistryNode& root) -> int32_t {
    const RegistryNode* node = Walk(root, target.handle.path);
    if (!node) return ERROR_KEY_DELETED;
    node = Walk(*node, target.parts);
    const RegistryValue* value = node ? node->FindValue("") : nullptr;
    if (!value || value->type != REG_SZ) return ERROR_FILE_NOT_FOUND;
    return GiveData(value->data, reinterpret_cast<uint8_t*>(buffer), bufferSize);
  });
}

int32_t RegSetValue(HKEY key, const char* subKey, uint32_t type, const char* data, uint32_t dataSize) {
  if (type != REG_SZ || (!data && dataSize)) return ERROR_INVALID_PARAMETER;
  Target target;
  const int32_t answer = MakeTarget(key, subKey, target);
  if (answer != ERROR_SUCCESS) return answer;
  std::string stored;
  if (!detail::StoredData(REG_SZ, std::string_view(data ? data : "", data ? dataSize : 0), stored))
    return ERROR_INVALID_PARAMETER;
  return ChangeValuesOf(target, [&](RegistryNode& node) { PutValue(node, std::string(), REG_SZ, stored); });
}

int32_t RegReplaceValues(HKEY key, const char* subKey, const std::vector<RegistryValue>& values) {
  Target target;
  const int32_t answer = MakeTarget(key, subKey, target);
  if (answer != ERROR_SUCCESS) return answer;
  std::vector<RegistryValue> checked;
  checked.reserve(values.size());
  std::unordered_set<std::string> names;
  for (const RegistryValue& value : values) {
    RegistryValue stored{value.name, value.type, std::string()};
    // The folded name goes into the set, so "Name" and "NAME" clash although spelled differently.
    // One bad value refuses the whole list before the tree is touched.
    if (!detail::ValidValueName(value.name) || !detail::StoredData(value.type, value.data, stored.data) ||
        !names.insert(detail::FoldName(value.name)).second)
      return ERROR_INVALID_PARAMETER;
    checked.push_back(std::move(stored));
  }
  return ChangeValuesOf(target, [&](RegistryNode& node) { node.values = checked; });
}

int32_t RegUpdateAtomically(const std::function<int32_t()>& body) {
  if (atomicRoot) {
    // The store can only drop the outer body's changes along with these, so a nested call keeps
    // its own copy to go back to. Putting it back into the same object leaves `atomicRoot` valid.
    RegistryNode saved = *atomicRoot;
    const int32_t answer = body();
    if (answer != ERROR_SUCCESS) *atomicRoot = std::move(saved);
    return answer;
  }
  return CurrentRegistryStore().Update([&](RegistryNode& root) -> int32_t {
    // Clears the pointer on every way out, an exception included. Left set, it would send later
    // calls to a copy that is gone once Update has returned.
    struct Reset {
      ~Reset() { atomicRoot = nullptr; }
    } reset;
    atomicRoot = &root;
    // The answer tells the store to keep or drop the copy. The handle table is not rolled back: a
    // handle to a key made in a dropped body stays open and answers ERROR_KEY_DELETED.
    return body();
  });
}

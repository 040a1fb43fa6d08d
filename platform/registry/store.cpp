/*
 * Finds, builds and compares the items of a registry tree, and chooses the store in use. A change
 * runs on a copy of the tree, which the memory store moves into place only on success, so a
 * failing changer leaves no trace. The user's file store is asked for only while no other store is
 * set.
 */
#include "platform/registry/store.h"

#include "platform/registry/detail/format.h"
#include "platform/registry/detail/rules.h"
#include "platform/registry/file_store.h"

namespace {

// The first match wins. The pointer is good only until the list next grows or shrinks.
template <class Item>
Item* FindNamed(std::vector<Item>& items, std::string_view name) {
  for (Item& item : items)
    if (detail::SameName(item.name, name)) return &item;
  return nullptr;
}

RegistryStore* currentStore = nullptr;

} // namespace

RegistryValue RegistryValue::Text(std::string_view name, std::string_view text) {
  RegistryValue value;
  value.name = std::string(name);
  value.type = REG_SZ;
  // Without a NUL, `find` gives npos and the whole text is kept; "ab", NUL, "cd" ends as 3 bytes,
  // "ab" and one NUL.
  const std::string_view cut = text.substr(0, text.find('\0'));
  value.data.assign(cut.data(), cut.size());
  value.data.push_back('\0');
  return value;
}

RegistryValue RegistryValue::Dword(std::string_view name, uint32_t number) {
  RegistryValue value;
  value.name = std::string(name);
  value.type = REG_DWORD;
  // Lowest byte first on any machine: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  return value;
}

RegistryNode* RegistryNode::FindSubkey(std::string_view subkeyName) { return FindNamed(subkeys, subkeyName); }

const RegistryNode* RegistryNode::FindSubkey(std::string_view subkeyName) const {
  return const_cast<RegistryNode*>(this)->FindSubkey(subkeyName);
}

RegistryValue* RegistryNode::FindValue(std::string_view valueName) { return FindNamed(values, valueName); }

const RegistryValue* RegistryNode::FindValue(std::string_view valueName) const {
  return const_cast<RegistryNode*>(this)->FindValue(valueName);
}

bool operator==(const RegistryValue& a, const RegistryValue& b) {
  return a.name == b.name && a.type == b.type && a.data == b.data;
}

bool operator==(const RegistryNode& a, const RegistryNode& b) {
  return a.name == b.name && a.values == b.values && a.subkeys == b.subkeys;
}

RegistryStore::~RegistryStore() = default;

// On failure `changed` may hold half a change or one that is too large, so callers must drop it.
int32_t RegistryStore::ChangeCopy(const RegistryNode& root, const Changer& change, RegistryNode& changed) {
  changed = root;
  const int32_t result = change(changed);
  if (result != ERROR_SUCCESS) return result;
  return detail::EncodedSize(changed) > regMaxStoreSize ? ERROR_NOT_ENOUGH_QUOTA : ERROR_SUCCESS;
}

int32_t RegistryMemoryStore::Read(const Reader& read) { return read(root_); }

int32_t RegistryMemoryStore::Update(const Changer& change) {
  RegistryNode changed;
  const int32_t result = ChangeCopy(root_, change, changed);
  if (result == ERROR_SUCCESS) root_ = std::move(changed);
  return result;
}

RegistryStore& CurrentRegistryStore() { return currentStore ? *currentStore : UserRegistryStore(); }

// Nothing here deletes a store. The old pointer, null for the user's store, can be passed back to
// restore it.
RegistryStore* SetRegistryStore(RegistryStore* store) {
  RegistryStore* old = currentStore;
  currentStore = store;
  return old;
}

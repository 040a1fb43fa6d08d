// Registry trees and the stores that keep them.
//
// A registry is a tree of keys below one root (HKEY_CLASSES_ROOT). Each key has a name, values
// and subkeys; a value has a name (the empty name is the key's default value), a type and bytes.
// Names are code-page (CP1251) text and are compared without letter case, Cyrillic letters
// included; a name keeps the spelling it was first written with. Values are listed in the order
// they were first written and subkeys in the order they were created: a rewrite keeps the place.
//
// A store holds one tree. Two stores serve the same interface: `RegistryMemoryStore` (tests,
// hosts that keep nothing) and `RegistryFileStore` (one file per user, file_store.h). Nothing is
// machine-wide: the process works on the store set last, or on the user's file store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Results of the registry functions and stores.
enum : int32_t {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,      // no such key or value
  ERROR_ACCESS_DENIED = 5,       // the handle lacks the right, or the store may not be used
  ERROR_INVALID_HANDLE = 6,      // not a key handle of this process
  ERROR_INVALID_PARAMETER = 87,  // a name or data outside the rules and bounds
  ERROR_MORE_DATA = 234,         // the caller's buffer is too small: the size needed is given
  ERROR_NO_MORE_ITEMS = 259,     // an enumeration index past the last item
  ERROR_CANTWRITE = 1013,        // the store could not be written; it is unchanged
  ERROR_KEY_DELETED = 1018,      // the handle's key is gone
  ERROR_NOT_ENOUGH_QUOTA = 1816, // the change would make the tree bigger than regMaxStoreSize
};

// Value types. REG_SZ and REG_DWORD are checked; any other type is kept as raw bytes.
enum : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

// Bounds of every store. A change that would cross one is refused whole.
constexpr uint32_t regMaxKeyName = 255;         // bytes of a key name
constexpr uint32_t regMaxValueName = 16383;     // bytes of a value name
constexpr uint32_t regMaxData = 1u << 20;       // bytes of one value's data
constexpr uint32_t regMaxDepth = 512;           // levels of keys below the root
constexpr uint32_t regMaxStoreSize = 16u << 20; // bytes of a whole tree in the file format

struct RegistryValue {
  std::string name;
  uint32_t type = 0;
  // The bytes as stored: a REG_SZ text ends with its one NUL, a REG_DWORD is 4 bytes little-endian.
  std::string data;

  // A REG_SZ value of `text` (cut at its first NUL).
  static RegistryValue Text(std::string_view name, std::string_view text);
  // A REG_DWORD value.
  static RegistryValue Dword(std::string_view name, uint32_t number);
};

struct RegistryNode {
  std::string name; // empty for the root
  std::vector<RegistryValue> values;
  std::vector<RegistryNode> subkeys;

  // The subkey or value of that name, letter case ignored; null when there is none.
  RegistryNode* FindSubkey(std::string_view subkeyName);
  const RegistryNode* FindSubkey(std::string_view subkeyName) const;
  RegistryValue* FindValue(std::string_view valueName);
  const RegistryValue* FindValue(std::string_view valueName) const;
};

// Deep equality, names compared exactly and in order: what tests use to see a tree unchanged.
bool operator==(const RegistryValue& a, const RegistryValue& b);
bool operator==(const RegistryNode& a, const RegistryNode& b);
inline bool operator!=(const RegistryNode& a, const RegistryNode& b) { return !(a == b); }

class RegistryStore {
public:
  using Reader = std::function<int32_t(const RegistryNode& root)>;
  using Changer = std::function<int32_t(RegistryNode& root)>;

  virtual ~RegistryStore();

  // Runs `read` over the tree as the store holds it now and gives its answer, or the store's
  // failure (ERROR_ACCESS_DENIED when the store may not be read) without running it.
  virtual int32_t Read(const Reader& read) = 0;
  // Runs `change` over a working copy of the tree. When it answers ERROR_SUCCESS and the copy keeps
  // regMaxStoreSize, the copy replaces the tree in one step; otherwise nothing changes. Gives the
  // answer of `change`, ERROR_NOT_ENOUGH_QUOTA for a tree too big, or the store's failure.
  virtual int32_t Update(const Changer& change) = 0;

protected:
  // The first half of every Update: `changed` := `root` changed by `change`, checked against
  // regMaxStoreSize. Gives what Update gives; `changed` is meaningful only on ERROR_SUCCESS.
  static int32_t ChangeCopy(const RegistryNode& root, const Changer& change, RegistryNode& changed);
};

class RegistryMemoryStore : public RegistryStore {
public:
  int32_t Read(const Reader& read) override;
  int32_t Update(const Changer& change) override;

  const RegistryNode& Root() const { return root_; }

private:
  RegistryNode root_;
};

// The store the registry functions work on: the one set last, else the user's file store
// (UserRegistryStore, file_store.h).
RegistryStore& CurrentRegistryStore();
// Makes `store` current (null: the user's file store again) and gives the store it replaces (null
// for the user's file store). The store stays the caller's: it must outlive its use.
RegistryStore* SetRegistryStore(RegistryStore* store);

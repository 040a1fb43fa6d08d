/*
 * Drives the registry functions as their callers do, each test once over the memory store and once
 * over the file store. `SetUp` makes the chosen store current and `TearDown` puts the earlier one
 * back, so the free helpers need only a key handle and work on whichever store is set. Tests
 * change the registry through handles and then look at it again through handles or through
 * `Tree()`, which reads the store directly. Comparing `Tree()` before and after a refused call
 * shows that nothing was left half done.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/registry/file_store.h"
#include "platform/registry/tests/registry_check.h"

namespace {

using registry_check::TempDir;

// Running the same tests on both kinds separates the rules of the functions from the work of the
// file: a test failing only for `file` points at encoding, reading back or the disk.
enum class StoreKind { memory, file };

// Every test of the interface runs on both stores.
class RegistryApi : public ::testing::TestWithParam<StoreKind> {
protected:
  // The file store's path lies in a directory that does not exist yet, so a test's first change
  // also has to create its place.
  void SetUp() override {
    if (GetParam() == StoreKind::memory)
      store_ = std::make_unique<RegistryMemoryStore>();
    else
      store_ = std::make_unique<RegistryFileStore>(dir_.Path() + "/config/registry");
    // The store replaced is remembered, since it may be one that was set before this test.
    old_ = SetRegistryStore(store_.get());
  }
  // Runs before the members are destroyed, and also after a failed `ASSERT` in the test, so the
  // current store does not outlive `store_`.
  void TearDown() override { SetRegistryStore(old_); }

  // The whole tree as the store holds it.
  RegistryNode Tree() {
    // The answer of `Read` is not checked: a store that can't be read gives an empty tree. The
    // copy stays valid after later changes, so it can serve as the "before" of a comparison.
    RegistryNode copy;
    store_->Read([&](const RegistryNode& root) {
      copy = root;
      return ERROR_SUCCESS;
    });
    return copy;
  }

  // Declared before `store_` and so destroyed after it: the directory is removed only when the
  // store is gone.
  TempDir dir_;
  // The fixture owns the store; `SetRegistryStore` is given only a plain pointer to it.
  std::unique_ptr<RegistryStore> store_;
  // Null stands for the user's own file store, and passing it back in `TearDown` selects that
  // store again.
  RegistryStore* old_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Stores, RegistryApi, ::testing::Values(StoreKind::memory, StoreKind::file),
                         [](const ::testing::TestParamInfo<StoreKind>& kind) {
                           // The text becomes the last part of the test's name, as in
                           // `Stores/RegistryApi.ValuesRoundTrip/Memory`, and may hold only
                           // letters, digits and underscores.
                           return kind.param == StoreKind::memory ? "Memory" : "File";
                         });

// Makes the missing keys of the path or opens the existing key; the caller closes the handle. It
// uses `EXPECT_EQ` because `ASSERT_EQ` can't be used in a function that returns a value, so after
// a failure the test goes on.
HKEY Create(HKEY parent, const char* path, uint32_t access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(parent, path, access, &key, nullptr), ERROR_SUCCESS) << path;
  return key;
}

// The size counts the closing NUL, which `c_str()` provides: "one" is sent as four bytes.
int32_t SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<uint32_t>(text.size() + 1));
}

// Sends the number's own memory, so the bytes are in the stored order, lowest first, on a
// little-endian machine.
int32_t SetDword(HKEY key, const char* name, uint32_t number) {
  return RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4);
}

// The text of a REG_SZ value, or "<error N>".
std::string GetText(HKEY key, const char* name) {
  char buffer[1024];
  uint32_t size = sizeof buffer, type = 0;
  const int32_t r = RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(buffer), &size);
  // The error is returned as text so that a single comparison covers both outcomes and a failure
  // prints the code: "<error 2>" for a missing value, "<error 1018>" for a deleted key.
  if (r != ERROR_SUCCESS) return "<error " + std::to_string(r) + ">";
  // The size is tested for 0 before `size - 1` is used as an index, because the unsigned
  // subtraction would wrap.
  if (type != REG_SZ || size == 0 || buffer[size - 1] != '\0') return "<not a text>";
  return std::string(buffer, size - 1);
}

std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  for (uint32_t i = 0;; ++i) {
    char name[1024];
    // Set anew in each round, because the call replaces the buffer's size with the length of the
    // name.
    uint32_t size = sizeof name;
    // Any failure ends the list, not just `ERROR_NO_MORE_ITEMS`. A name of 1024 bytes or more does
    // not fit with its NUL and would cut the list short.
    if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  // Room for the longest key name, `regMaxKeyName` (255) bytes, and its NUL.
  char name[256];
  for (uint32_t i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) names.emplace_back(name);
  return names;
}

} // namespace

TEST_P(RegistryApi, ValuesRoundTrip) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "ODMA32.Vertal5\\Fields");
  // Names and texts are kept as CP1251 bytes, so the UTF-8 literal is converted before it is used
  // as either.
  const std::string russian = Utf8ToCp1251("Обозначение");
  // The slash is an ordinary character of a value name; it does not lead to a subkey.
  ASSERT_EQ(SetText(key, "Designation/DesignationRead", russian), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, russian.c_str(), 0x80000005u), ERROR_SUCCESS);
  // A null name and the empty name mean the same default value: it is written with null here and
  // read back with "".
  ASSERT_EQ(SetText(key, nullptr, "default"), ERROR_SUCCESS);

  EXPECT_EQ(GetText(key, "Designation/DesignationRead"), russian);
  EXPECT_EQ(GetText(key, ""), "default");
  uint32_t number = 0, size = sizeof number, type = 0;
  ASSERT_EQ(RegQueryValueEx(key, russian.c_str(), &type, reinterpret_cast<uint8_t*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, uint32_t{REG_DWORD});
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(number, 0x80000005u);
  EXPECT_EQ(GetText(key, "missing"), "<error 2>");

  // Seen the same through another handle, and by the store.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "ODMA32.Vertal5\\Fields", KEY_READ, &again), ERROR_SUCCESS);
  EXPECT_EQ(GetText(again, "Designation/DesignationRead"), russian);
  // The store holds one top key with one subkey, and there the text, the number and the default
  // value. Creating the two-part path made both keys.
  const RegistryNode tree = Tree();
  ASSERT_EQ(tree.subkeys.size(), 1u);
  ASSERT_EQ(tree.subkeys[0].subkeys.size(), 1u);
  EXPECT_EQ(tree.subkeys[0].subkeys[0].values.size(), 3u);
  RegCloseKey(again);
  RegCloseKey(key);
}

TEST_P(RegistryApi, DefaultValuesOfSubkeys) {
  const std::string clsid = "CLSID\\{03E6F600-59A9-11D4-A30E-00C026EE094F}";
  const std::string desc = "Vertal ODMA Connection Manager";
  // The key does not exist yet, so setting its default value creates the whole path. The size
  // leaves out the NUL, yet the query below counts it: 30 bytes go in and 31 come back.
  ASSERT_EQ(
      RegSetValue(HKEY_CLASSES_ROOT, clsid.c_str(), REG_SZ, desc.c_str(), static_cast<uint32_t>(desc.size())),
      ERROR_SUCCESS);
  char buffer[64];
  uint32_t size = sizeof buffer;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, clsid.c_str(), buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(buffer), desc);
  EXPECT_EQ(size, desc.size() + 1);
  // The successful query left 31 in `size`, so the full buffer size has to be set again.
  size = sizeof buffer;
  // "CLSID" exists as a step of the path but was given no default value. The answer is the same as
  // for the key that does not exist in the next check.
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID", buffer, &size),
            ERROR_FILE_NOT_FOUND); // no default value
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "nothing", buffer, &size), ERROR_FILE_NOT_FOUND);
  // Four bytes would do for a `REG_DWORD`, so it is the type that is refused: this call sets texts
  // only.
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "x", REG_DWORD, "1234", 4), ERROR_INVALID_PARAMETER);
}

TEST_P(RegistryApi, KeyAndValueNamesIgnoreLetterCase) {
  const std::string mixed = Utf8ToCp1251("Настройки\\Fields");
  const std::string upper = Utf8ToCp1251("НАСТРОЙКИ\\FIELDS");
  HKEY key = Create(HKEY_CLASSES_ROOT, mixed.c_str());
  uint32_t disposition = 0;
  HKEY same = nullptr;
  // The path differs from the first in the case of both its Cyrillic and its Latin letters. It has
  // to reach the same key, which the disposition confirms.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, upper.c_str(), KEY_ALL_ACCESS, &same, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, uint32_t{REG_OPENED_EXISTING_KEY});

  ASSERT_EQ(SetText(key, "Name", "one"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(same, "Other", "two"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(same, "NAME", "three"), ERROR_SUCCESS); // the same value
  EXPECT_EQ(GetText(key, "name"), "three");
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Name", "Other"})); // first spelling and place kept

  HKEY top = nullptr;
  // A null path opens the key of the given handle itself, here the root, and gives a handle of its
  // own that has to be closed.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, nullptr, KEY_READ, &top), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(top), (std::vector<std::string>{Utf8ToCp1251("Настройки")}));
  // `key` and `same` name one key but are separate handles, so each close succeeds.
  for (HKEY k : {key, same, top}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_P(RegistryApi, EnumerationKeepsTheOrderOfWriting) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "order");
  for (const char* name : {"c", "a", "b"}) ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "a", 2), ERROR_SUCCESS); // a rewrite keeps its place
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"c", "a", "b"}));
  // Deleting by "C" removes the value written as "c". The place is lost with it, so the write that
  // follows appends at the end.
  ASSERT_EQ(RegDeleteValue(key, "C"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "c", 3), ERROR_SUCCESS); // written anew: last
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(RegDeleteValue(key, "c2"), ERROR_FILE_NOT_FOUND);

  // Closing the handle does not remove the key; the three subkeys stay to be listed.
  for (const char* name : {"z", "x", "y"}) RegCloseKey(Create(key, name));
  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"z", "x", "y"}));
  char name[8];
  // Three subkeys have the indexes 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(RegEnumKey(key, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
  uint32_t size = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 3, name, &size, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_P(RegistryApi, EnumerationAnswersMoreDataWithTheSizesNeeded) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "sizes");
  const std::string longName(1023, 'n'), longText(1022, 't');
  ASSERT_EQ(SetText(key, longName.c_str(), longText), ERROR_SUCCESS); // 1023 + NUL, 1022 + NUL: fit 1024
  // This name is 1024 bytes and needs 1025 with its NUL, one more than the buffer offered below.
  // Its data is "short" and a NUL, 6 bytes.
  ASSERT_EQ(SetText(key, (longName + "x").c_str(), "short"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "small", longText + "tt"), ERROR_SUCCESS);

  // The first sizes are the buffers offered, the last two what the call reports. A name's size
  // leaves out its NUL but a data size counts it. So "small" reports 5 yet needs a buffer of 6,
  // and a buffer of 5 gets `ERROR_MORE_DATA`; a caller that tries again has to add one.
  const struct {
    uint32_t index, nameBuffer, dataBuffer;
    int32_t answer;
    uint32_t nameSize, dataSize;
  } cases[] = {
      {0, 1024, 1024, ERROR_SUCCESS, 1023, 1023},   {0, 1023, 1024, ERROR_MORE_DATA, 1023, 1023},
      {0, 1024, 1022, ERROR_MORE_DATA, 1023, 1023}, {1, 1024, 1024, ERROR_MORE_DATA, 1024, 6},
      {2, 1024, 1024, ERROR_MORE_DATA, 5, 1025},    {2, 6, 1025, ERROR_SUCCESS, 5, 1025},
      {2, 5, 1025, ERROR_MORE_DATA, 5, 1025},
  };
  for (const auto& c : cases) {
    // The buffers are filled with '#' so that a byte written by a refused call can be seen.
    std::vector<char> name(c.nameBuffer, '#');
    std::vector<uint8_t> data(c.dataBuffer, '#');
    uint32_t nameSize = c.nameBuffer, dataSize = c.dataBuffer, type = 0;
    EXPECT_EQ(RegEnumValue(key, c.index, name.data(), &nameSize, &type, data.data(), &dataSize), c.answer)
        << c.index << " " << c.nameBuffer << " " << c.dataBuffer;
    EXPECT_EQ(nameSize, c.nameSize);
    EXPECT_EQ(dataSize, c.dataSize);
    if (c.answer == ERROR_SUCCESS) {
      EXPECT_EQ(std::strlen(name.data()), nameSize);
      EXPECT_EQ(data[dataSize - 1], 0);
    } else {
      // Neither buffer may be touched even when only the other one is too small, as in the second
      // row, where the data would have fitted.
      EXPECT_EQ(name[0], '#'); // nothing copied
      EXPECT_EQ(data[0], '#');
    }
  }
  // The data size alone, without a buffer.
  char name[2048];
  uint32_t nameSize = sizeof name, dataSize = 0;
  EXPECT_EQ(RegEnumValue(key, 2, name, &nameSize, nullptr, nullptr, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(dataSize, 1025u);
  // Queries answer the same way.
  uint8_t small[4] = {'#', '#', '#', '#'};
  uint32_t size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, "small", nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 1025u);
  EXPECT_EQ(small[0], '#');
  // With a null buffer the call only asks for the size, and the answer is success although `size`
  // says there is no room.
  size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "small", nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 1025u);
  // Five bytes hold the letters of "abcde" but not the NUL.
  char keyName[5];
  RegCloseKey(Create(key, "abcde"));
  EXPECT_EQ(RegEnumKey(key, 0, keyName, sizeof keyName), ERROR_MORE_DATA);
  RegCloseKey(key);
}

TEST_P(RegistryApi, DeletingAKeyDeletesItsSubtree) {
  HKEY leaf = Create(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32\\deeper");
  ASSERT_EQ(SetText(leaf, nullptr, "leaf"), ERROR_SUCCESS);
  HKEY sibling = Create(HKEY_CLASSES_ROOT, "CLSID\\{B}");
  ASSERT_EQ(SetText(sibling, nullptr, "kept"), ERROR_SUCCESS);

  // The path is given in small letters and names a key two levels above `leaf`, so the branch has
  // to go as a whole, found without regard to case.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "clsid\\{a}"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{A}", KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(GetText(leaf, nullptr), "<error 1018>"); // the handle's key is gone
  EXPECT_EQ(SetText(leaf, nullptr, "again"), ERROR_KEY_DELETED);
  EXPECT_EQ(GetText(sibling, nullptr), "kept");
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{A}"), ERROR_FILE_NOT_FOUND);
  // An empty path would mean the root itself, which can't be deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_INVALID_PARAMETER);

  // A handle names its key by path: the key made again is reached again.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32\\deeper"));
  // The handle opened before the deletion works again without being reopened, because its path is
  // looked up at the time of the call.
  EXPECT_EQ(SetText(leaf, nullptr, "again"), ERROR_SUCCESS);
  RegCloseKey(leaf);
  RegCloseKey(sibling);
}

TEST_P(RegistryApi, HandlesCarryTheirRights) {
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "rights\\sub"));
  HKEY read = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "rights", KEY_READ, &read), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(read, "v", 1), ERROR_ACCESS_DENIED);
  // There is no value "v", yet the answer is about the right: access is checked before the value
  // is looked for.
  EXPECT_EQ(RegDeleteValue(read, "v"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(read, "sub"), ERROR_ACCESS_DENIED);
  HKEY created = nullptr;
  EXPECT_EQ(RegCreateKeyEx(read, "new", KEY_ALL_ACCESS, &created, nullptr), ERROR_ACCESS_DENIED);
  // An empty list would clear the key's values, so it needs the right to write just as a full one
  // does.
  EXPECT_EQ(RegReplaceValues(read, nullptr, {}), ERROR_ACCESS_DENIED);
  // Opening an existing key needs no right of the handle it is opened from.
  ASSERT_EQ(RegCreateKeyEx(read, "sub", KEY_ALL_ACCESS, &created, nullptr), ERROR_SUCCESS);
  // The rights belong to the handle and not to the key or its parent: `created` may write although
  // it was opened from a handle that only reads.
  EXPECT_EQ(SetDword(created, "v", 1), ERROR_SUCCESS);
  HKEY write = nullptr;
  // Writing does not include reading, so both enumerations through this handle are refused.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "rights", KEY_WRITE, &write), ERROR_SUCCESS);
  char name[8];
  uint32_t size = sizeof name;
  EXPECT_EQ(RegEnumValue(write, 0, name, &size, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegEnumKey(write, 0, name, sizeof name), ERROR_ACCESS_DENIED);
  for (HKEY k : {read, created, write}) RegCloseKey(k);
}

TEST_P(RegistryApi, HandlesAndNamesAreChecked) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "checked");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle is no longer known, so closing it twice is answered with an error, as is using
  // it.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(key, "v", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(HKEY_CLASSES_ROOT, "root value", 1), ERROR_SUCCESS); // the root stays open

  const std::string tooLong(regMaxKeyName + 1, 'k');
  // The paths have an empty name in the middle, at the start and at the end; the last one is a
  // single name of 256 bytes, one over the bound.
  for (const std::string& path : {std::string("a\\\\b"), std::string("\\a"), std::string("a\\"), tooLong}) {
    // Starts as a value that is not null, so the check below proves that the failed call itself
    // cleared it.
    HKEY result = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), KEY_ALL_ACCESS, &result, nullptr),
              ERROR_INVALID_PARAMETER)
        << path;
    EXPECT_EQ(result, nullptr);
  }
  EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "x", KEY_ALL_ACCESS, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);

  // Depth: regMaxDepth levels below the root, not one more.
  std::string deep = "d";
  // The string already has one level, and the loop adds 511 more, which makes 512. One key below
  // that would be level 513.
  for (uint32_t i = 1; i < regMaxDepth; ++i) deep += "\\d";
  HKEY bottom = Create(HKEY_CLASSES_ROOT, deep.c_str());
  HKEY below = nullptr;
  EXPECT_EQ(RegCreateKeyEx(bottom, "one more", KEY_ALL_ACCESS, &below, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(bottom);
}

TEST_P(RegistryApi, DataFollowsTheRulesOfItsType) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "data");
  // A text without its NUL gets one; a text with an inner NUL ends there.
  ASSERT_EQ(RegSetValueEx(key, "a", REG_SZ, reinterpret_cast<const uint8_t*>("abc"), 3), ERROR_SUCCESS);
  // The literal is six bytes with its own NUL. The inner NUL ends the text, so "ab" is kept and
  // the bytes after it are dropped.
  ASSERT_EQ(RegSetValueEx(key, "b", REG_SZ, reinterpret_cast<const uint8_t*>("ab\0cd"), 6), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "a"), "abc");
  EXPECT_EQ(GetText(key, "b"), "ab");
  EXPECT_EQ(RegSetValueEx(key, "c", REG_DWORD, reinterpret_cast<const uint8_t*>("ab"), 2),
            ERROR_INVALID_PARAMETER);
  // Null data is accepted only with size 0, which makes an empty text, as the next call shows; a
  // size of 4 with nothing to read is refused.
  EXPECT_EQ(RegSetValueEx(key, "d", REG_SZ, nullptr, 4), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegSetValueEx(key, "e", REG_SZ, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(GetText(key, "e"), "");
  // The length is given because the bytes begin with a NUL. They must come back unchanged, since
  // the text rules don't apply to this type.
  const std::string raw("\0\1\2", 3);
  ASSERT_EQ(RegSetValueEx(key, "f", REG_BINARY, reinterpret_cast<const uint8_t*>(raw.data()), 3),
            ERROR_SUCCESS);
  uint8_t back[3];
  uint32_t size = sizeof back, type = 0;
  ASSERT_EQ(RegQueryValueEx(key, "f", &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, uint32_t{REG_BINARY});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size), raw);
  const std::string big(regMaxData + 1, 'x');
  EXPECT_EQ(RegSetValueEx(key, "g", REG_BINARY, reinterpret_cast<const uint8_t*>(big.data()),
                          static_cast<uint32_t>(big.size())),
            ERROR_INVALID_PARAMETER);
  // 16384 bytes, one more than a value name may have; the data is valid, so the name is what is
  // refused.
  const std::string longName(regMaxValueName + 1, 'n');
  EXPECT_EQ(SetDword(key, longName.c_str(), 1), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_P(RegistryApi, ReplacingValuesIsOneStep) {
  HKEY fields = Create(HKEY_CLASSES_ROOT, "ODMA32.Vertal5\\Fields");
  ASSERT_EQ(SetDword(fields, "Old", 5), ERROR_SUCCESS);
  RegCloseKey(Create(fields, "kept subkey"));
  // The key exists already, so this only opens it. The replacement goes through `top` with a path,
  // and the result is read through the older handle `fields`.
  HKEY top = Create(HKEY_CLASSES_ROOT, "ODMA32.Vertal5");

  ASSERT_EQ(
      RegReplaceValues(top, "Fields",
                       {RegistryValue::Dword("Designation", 0x80000005u), RegistryValue::Text("Title", "x")}),
      ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(fields), (std::vector<std::string>{"Designation", "Title"}));
  // The values are replaced as a set, so "Old" is gone, while the key's subkeys stay.
  EXPECT_EQ(SubkeyNames(fields), (std::vector<std::string>{"kept subkey"}));

  // A refused replacement changes nothing.
  const RegistryNode before = Tree();
  // "a" and "A" are one name without letter case, so the list holds a duplicate and is refused as
  // a whole.
  EXPECT_EQ(RegReplaceValues(top, "Fields", {RegistryValue::Dword("a", 1), RegistryValue::Dword("A", 2)}),
            ERROR_INVALID_PARAMETER);
  RegistryValue bad = RegistryValue::Dword("bad", 1);
  bad.data.pop_back();
  // The value with three bytes comes second, after a good one, so a replacement that wrote values
  // one by one would leave "fine" behind.
  EXPECT_EQ(RegReplaceValues(top, "Fields", {RegistryValue::Dword("fine", 1), bad}), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Tree(), before);

  // Empty: the key stays without values; a missing key is made.
  ASSERT_EQ(RegReplaceValues(top, "Fields", {}), ERROR_SUCCESS);
  EXPECT_TRUE(ValueNames(fields).empty());
  // Neither "New" nor its subkey exists, so both are made. The value has the empty name, which is
  // why `RegQueryValue` finds it.
  ASSERT_EQ(RegReplaceValues(top, "New\\Fields", {RegistryValue::Text("", "d")}), ERROR_SUCCESS);
  char text[4];
  uint32_t size = sizeof text;
  EXPECT_EQ(RegQueryValue(top, "New\\Fields", text, &size), ERROR_SUCCESS);
  RegCloseKey(fields);
  RegCloseKey(top);
}

TEST_P(RegistryApi, AFailedAtomicUpdateLeavesEverything) {
  // Deleting the links and writing them again, stopped between: nothing is lost.
  HKEY top = Create(HKEY_CLASSES_ROOT, "ODMA32.Vertal5");
  ASSERT_EQ(RegReplaceValues(top, "Fields", {RegistryValue::Dword("A", 1), RegistryValue::Dword("B", 2)}),
            ERROR_SUCCESS);
  const RegistryNode before = Tree();
  // The answer of the callback decides for all the calls made in it: anything but `ERROR_SUCCESS`
  // drops them together and is given back to the caller. Meanwhile the calls inside succeed and
  // see each other's results.
  const int32_t answer = RegUpdateAtomically([&] {
    EXPECT_EQ(RegDeleteKey(top, "Fields"), ERROR_SUCCESS);
    HKEY fields = Create(top, "Fields");
    EXPECT_EQ(SetDword(fields, "A", 1), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(fields), (std::vector<std::string>{"A"})); // inside, the work is seen
    RegCloseKey(fields);
    return ERROR_CANTWRITE; // stopped before B
  });
  EXPECT_EQ(answer, ERROR_CANTWRITE);
  // "B" was deleted and not written again inside, so finding it here shows that the deletion was
  // undone too.
  EXPECT_EQ(Tree(), before);

  // Carried through, it is one change; a failing inner part is dropped within it.
  ASSERT_EQ(RegUpdateAtomically([&] {
              // From here on the same work is done, but the callback ends with success. `top` was
              // opened before the update and can be used inside it.
              RegDeleteKey(top, "Fields");
              HKEY fields = Create(top, "Fields");
              SetDword(fields, "C", 3);
              // The inner update fails after writing "D", which takes back only that step. "C",
              // written before it, stays, and the outer update can still succeed.
              EXPECT_EQ(RegUpdateAtomically([&] {
                          SetDword(fields, "D", 4);
                          return ERROR_INVALID_PARAMETER;
                        }),
                        ERROR_INVALID_PARAMETER);
              RegCloseKey(fields);
              return ERROR_SUCCESS;
            }),
            ERROR_SUCCESS);
  HKEY fields = nullptr;
  ASSERT_EQ(RegOpenKeyEx(top, "Fields", KEY_READ, &fields), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(fields), (std::vector<std::string>{"C"}));
  RegCloseKey(fields);
  RegCloseKey(top);
}

TEST_P(RegistryApi, TheStoreSizeIsBounded) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "big");
  std::vector<RegistryValue> values;
  // The quotient is 16 and the loop includes it, so there are 17 values of 1 MiB each. Each one is
  // just within `regMaxData`, so the refusal comes from the size of the tree (16 MiB at most) and
  // not from a single value.
  for (uint32_t i = 0; i <= regMaxStoreSize / regMaxData; ++i) {
    RegistryValue v{"v" + std::to_string(i), REG_BINARY, std::string(regMaxData, 'x')};
    values.push_back(v);
  }
  const RegistryNode before = Tree();
  EXPECT_EQ(RegReplaceValues(key, nullptr, values), ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_EQ(Tree(), before);
  RegCloseKey(key);
}

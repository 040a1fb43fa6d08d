// The registry: keys under HKEY_CLASSES_ROOT with REG_SZ and REG_DWORD values, kept in the current
// store (store.h: the user's file, or a store a host or test sets).
//
// Texts are code-page (CP1251) bytes: key names, value names and REG_SZ data. A key path names
// keys from a handle's key down, separated by backslashes ("CLSID\{...}\ProgID"); every name of a
// path is 1 to regMaxKeyName bytes, and a path reaches at most regMaxDepth levels below the root.
// Key and value names are compared without letter case. Subkeys are enumerated in the order they
// were created and values in the order they were first written.
//
// A key handle names its key by its path: each call finds whatever key has that path then, and
// answers ERROR_KEY_DELETED when none has. Handles are numbers never given twice; a closed or
// unknown handle is refused with ERROR_INVALID_HANDLE. Each handle carries the rights it was
// opened with; HKEY_CLASSES_ROOT has them all and is never closed.
//
// Every function answers ERROR_SUCCESS or one of the results of store.h, and leaves the store
// unchanged when it fails. One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/registry/store.h"

struct HKEY__;
using HKEY = HKEY__*;

// The root of the registry.
extern const HKEY HKEY_CLASSES_ROOT;

// Rights of a key handle. Opening a key needs no right of the handle it is opened from; the
// functions that name a subkey and a value at once (RegQueryValue, RegSetValue, RegReplaceValues)
// need the value right only when they work on the handle's own key, and the create right only
// when they create a key.
enum : uint32_t {
  KEY_QUERY_VALUE = 0x0001,        // RegQueryValueEx, RegEnumValue
  KEY_SET_VALUE = 0x0002,          // RegSetValueEx, RegDeleteValue
  KEY_CREATE_SUB_KEY = 0x0004,     // RegCreateKeyEx when it creates, RegDeleteKey
  KEY_ENUMERATE_SUB_KEYS = 0x0008, // RegEnumKey
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_ALL_ACCESS = 0xF003F,
};

// What RegCreateKeyEx did.
enum : uint32_t { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Opens the key at `subKey` below `key` (null or empty: `key`'s own key again) with the rights
// `access`; `*result` is the new handle, or null on failure (ERROR_FILE_NOT_FOUND when there is no
// such key).
int32_t RegOpenKeyEx(HKEY key, const char* subKey, uint32_t access, HKEY* result);
// Opens the key at `subKey`, creating it and every missing key above it (which needs
// KEY_CREATE_SUB_KEY on `key`). `*disposition` (when not null) tells which happened.
int32_t RegCreateKeyEx(HKEY key, const char* subKey, uint32_t access, HKEY* result, uint32_t* disposition);
// Gives the handle back. HKEY_CLASSES_ROOT stays open.
int32_t RegCloseKey(HKEY key);

// Reads value `valueName` (null or empty: the default value). `*type` (when not null) gets its
// type. With `data` null, `*dataSize` (when not null) gets the bytes needed; otherwise `*dataSize`
// is the buffer's size in bytes and gets the bytes copied, or, when the buffer is too small, the
// bytes needed with ERROR_MORE_DATA and nothing copied. A REG_SZ text comes with its NUL.
int32_t RegQueryValueEx(HKEY key, const char* valueName, uint32_t* type, uint8_t* data, uint32_t* dataSize);
// Writes value `valueName` (null or empty: the default value) as `dataSize` bytes of `type`. A
// REG_SZ text is taken up to its first NUL (or all `dataSize` bytes) and stored with one NUL; a
// REG_DWORD must be 4 bytes. A value of that name keeps its place and its spelling.
int32_t RegSetValueEx(HKEY key, const char* valueName, uint32_t type, const uint8_t* data, uint32_t dataSize);
// The value at `index` (from 0): its name into `name`, whose size `*nameSize` counts characters
// with room for the NUL and gets the name's length without it; type and data as RegQueryValueEx.
// When the name or the data does not fit, ERROR_MORE_DATA with the sizes needed in `*nameSize`
// and `*dataSize` and nothing copied. ERROR_NO_MORE_ITEMS past the last value.
int32_t RegEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, uint8_t* data,
                     uint32_t* dataSize);
// Deletes the value (null or empty: the default value); ERROR_FILE_NOT_FOUND when there is none.
int32_t RegDeleteValue(HKEY key, const char* valueName);

// The name of the subkey at `index` (from 0) into `name` of `nameSize` characters with its NUL;
// ERROR_MORE_DATA when it does not fit, ERROR_NO_MORE_ITEMS past the last subkey.
int32_t RegEnumKey(HKEY key, uint32_t index, char* name, uint32_t nameSize);
// Deletes the key at `subKey` (not empty) with all its subkeys and values.
int32_t RegDeleteKey(HKEY key, const char* subKey);

// The default value of the key at `subKey` (null or empty: `key`'s own) as a REG_SZ text into
// `buffer`, sizes as RegQueryValueEx; ERROR_FILE_NOT_FOUND when the key or its default value is
// missing, or the default value is not a text.
int32_t RegQueryValue(HKEY key, const char* subKey, char* buffer, uint32_t* bufferSize);
// Sets the default value of the key at `subKey`, creating the key as RegCreateKeyEx does, to the
// text `data` (`dataSize` bytes, cut at a NUL). `type` must be REG_SZ.
int32_t RegSetValue(HKEY key, const char* subKey, uint32_t type, const char* data, uint32_t dataSize);

// Replaces all values of the key at `subKey` (created as RegCreateKeyEx does) by `values`, in
// their order, in one step: either the key ends with exactly these values, or nothing changes.
// Its subkeys stay. Two values of one name are ERROR_INVALID_PARAMETER.
int32_t RegReplaceValues(HKEY key, const char* subKey, const std::vector<RegistryValue>& values);

// Runs `body` so that every registry call inside it works on one working copy of the store's
// tree, which replaces the tree in one step when `body` answers ERROR_SUCCESS and is dropped
// otherwise. Gives the answer of `body`, or the store's failure to keep the change. Inside a
// running one, `body`'s changes are kept or dropped the same way, within the outer working copy.
// The file store is locked while `body` runs: keep it short.
int32_t RegUpdateAtomically(const std::function<int32_t()>& body);

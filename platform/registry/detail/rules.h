// The registry's rules for names and data, shared by the functions, the stores and the file reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace detail {

// The lower-case form of one code-page byte: Latin and Cyrillic letters fold, every other byte
// stands for itself.
unsigned char FoldCp1251(unsigned char byte);
// True when the names are equal without letter case.
bool SameName(std::string_view a, std::string_view b);
// The name with every letter folded: equal for names that SameName calls equal.
std::string FoldName(std::string_view name);

// A key name: 1 to regMaxKeyName bytes, neither NUL nor backslash (the path separator).
bool ValidKeyName(std::string_view name);
// A value name: at most regMaxValueName bytes, no NUL (the empty name is the default value).
bool ValidValueName(std::string_view name);

// The bytes to store for `data` given as a value of `type`: a REG_SZ text is cut at its first NUL
// and ends with one NUL; a REG_DWORD must be 4 bytes; any type at most regMaxData bytes. False
// (and `stored` unchanged) when the data breaks these rules.
bool StoredData(uint32_t type, std::string_view data, std::string& stored);
// True when `data` is already what StoredData makes of it: what a reader of stored trees accepts.
bool IsStoredData(uint32_t type, std::string_view data);

} // namespace detail

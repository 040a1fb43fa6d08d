// Globally unique identifiers of classes and interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// The identifier in its registry form, "{03E6F600-59A9-11D4-A30E-00C026EE094F}", hex digits in
// upper case.
std::string GuidToString(const GUID& guid);
// Reads that form (braces required, hex digits in either case, nothing before or after); false,
// and `guid` unchanged, for anything else.
bool GuidFromString(std::string_view text, GUID& guid);

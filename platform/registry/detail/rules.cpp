/*
 * Decides which names and data the registry accepts and when two names are equal. Both SameName
 * and FoldName go through one table of 256 folded bytes, built at the first use, so they cannot
 * disagree. StoredData brings data into its stored form and IsStoredData tests for that form, so a
 * change to one needs the same change in the other.
 */
#include "platform/registry/detail/rules.h"

#include <array>

#include "platform/codepage/codepage.h"
#include "platform/registry/store.h"

namespace detail {

namespace {

char32_t LowerCase(char32_t ch) {
  if (ch >= U'A' && ch <= U'Z') return ch + 0x20;
  if (ch >= 0x410 && ch <= 0x42F) return ch + 0x20; // А..Я
  if (ch >= 0x400 && ch <= 0x40F) return ch + 0x50; // Ѐ..Џ
  if (ch == 0x490) return 0x491;                    // Ґ
  return ch;
}

// Built from the code page's own table, so that the fold knows every letter the code page holds.
std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    // The byte itself is the starting value, so it stays in the table unless the conversion writes
    // another.
    unsigned char folded = static_cast<unsigned char>(b);
    const char32_t lower = LowerCase(Cp1251ToUnicode(static_cast<unsigned char>(b)));
    UnicodeToCp1251(lower, folded);
    table[static_cast<size_t>(b)] = folded;
  }
  return table;
}

} // namespace

unsigned char FoldCp1251(unsigned char byte) {
  static const std::array<unsigned char, 256> table = MakeFoldTable();
  return table[byte];
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCp1251(static_cast<unsigned char>(a[i])) != FoldCp1251(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldCp1251(static_cast<unsigned char>(c)));
  return folded;
}

bool ValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= regMaxKeyName && name.find('\0') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

bool ValidValueName(std::string_view name) {
  return name.size() <= regMaxValueName && name.find('\0') == std::string_view::npos;
}

bool StoredData(uint32_t type, std::string_view data, std::string& stored) {
  if (type == REG_SZ) {
    // Without a NUL, find gives npos and the whole data is taken. The five bytes "ab\0cd" are
    // stored as the three bytes "ab\0", and empty data as a single NUL.
    const std::string_view text = data.substr(0, data.find('\0'));
    if (text.size() + 1 > regMaxData) return false;
    stored.assign(text.data(), text.size());
    stored.push_back('\0');
    return true;
  }
  if (type == REG_DWORD && data.size() != 4) return false;
  if (data.size() > regMaxData) return false;
  stored.assign(data.data(), data.size());
  return true;
}

bool IsStoredData(uint32_t type, std::string_view data) {
  if (data.size() > regMaxData) return false;
  // The first NUL must be the last byte: "a\0b\0" fails, as 1 is not 3. The test for empty data is
  // needed because size() - 1 would wrap to npos and match a failed find.
  if (type == REG_SZ) return !data.empty() && data.find('\0') == data.size() - 1;
  if (type == REG_DWORD) return data.size() == 4;
  return true;
}

} // namespace detail

/*
 * Converts identifiers to and from their 38-character braced text. Writing goes field by field
 * through WriteHex; reading checks the fixed punctuation first and then lets ReadHex check and
 * gather the digits.
 */
#include "platform/automation/guid.h"

namespace {

// Gives the digit's value, or -1 for a character that is no hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number of `digits` hex digits at `at`; false when one is not a hex digit.
bool ReadHex(std::string_view text, size_t at, size_t digits, uint32_t& value) {
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(text[at + i]);
    if (d < 0) return false;
    // Shifts in four bits per digit: "1F" gives 1, then 1 * 16 + 15 = 31. Eight digits just fill
    // the 32 bits.
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

void WriteHex(std::string& out, uint32_t value, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  // Starts at the highest digit, so leading zeros are kept: 0x1F in four digits gives "001F".
  for (int i = digits - 1; i >= 0; --i) out.push_back(hex[(value >> (4 * i)) & 0xF]);
}

} // namespace

std::string GuidToString(const GUID& guid) {
  std::string out = "{";
  WriteHex(out, guid.Data1, 8);
  out.push_back('-');
  WriteHex(out, guid.Data2, 4);
  out.push_back('-');
  WriteHex(out, guid.Data3, 4);
  out.push_back('-');
  for (int i = 0; i < 8; ++i) {
    if (i == 2) out.push_back('-');
    WriteHex(out, guid.Data4[i], 2);
  }
  out.push_back('}');
  return out;
}

bool GuidFromString(std::string_view text, GUID& guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  GUID read{};
  uint32_t v = 0;
  if (!ReadHex(text, 1, 8, v)) return false;
  read.Data1 = v;
  if (!ReadHex(text, 10, 4, v)) return false;
  read.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 15, 4, v)) return false;
  read.Data3 = static_cast<uint16_t>(v);
  // Where the last eight bytes start: two before the dash at 24, six after it.
  static const size_t at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, at[i], 2, v)) return false;
    read.Data4[i] = static_cast<uint8_t>(v);
  }
  // Stored only after each field was read, so a failure leaves the caller's value alone.
  guid = read;
  return true;
}

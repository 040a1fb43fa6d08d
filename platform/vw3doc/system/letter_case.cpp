#include "platform/vw3doc/system/letter_case.h"

#include <array>
#include <cstdint>

#include "platform/codepage/codepage.h"

namespace {

// Capitals that fold to the next code point: the even ones of a range (or the odd ones).
bool PairedCapital(char32_t ch, char32_t first, char32_t last) {
  return ch >= first && ch <= last && ((ch - first) & 1u) == 0;
}

// The code page's 256 bytes folded, built once from the character mapping.
std::array<unsigned char, 256> MakeCp1251Fold() {
  std::array<unsigned char, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned char folded = static_cast<unsigned char>(b);
    unsigned char lower = 0;
    if (UnicodeToCp1251(FoldLetterCase(Cp1251ToUnicode(static_cast<unsigned char>(b))), lower))
      folded = lower;
    table[b] = folded;
  }
  return table;
}

// The next character of UTF-8 text at `i`, moving `i` past it; a byte that starts no well-formed
// sequence gives 0x110000 + the byte, above every character.
char32_t NextCharacter(std::string_view s, size_t& i) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  const char32_t bad = 0x110000u + b0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t length = 0;
  char32_t ch = 0;
  char32_t least = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    ch = b0 & 0x1Fu;
    least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    ch = b0 & 0x0Fu;
    least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    ch = b0 & 0x07u;
    least = 0x10000;
  }
  if (length == 0 || s.size() - i < length) {
    ++i;
    return bad;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0u) != 0x80u) {
      ++i;
      return bad;
    }
    ch = (ch << 6) | (b & 0x3Fu);
  }
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++i;
    return bad;
  }
  i += length;
  return ch;
}

} // namespace

char32_t FoldLetterCase(char32_t ch) {
  if (ch < 0x80) return ch >= 'A' && ch <= 'Z' ? ch + 0x20 : ch;
  if (ch < 0x100) return ch >= 0xC0 && ch <= 0xDE && ch != 0xD7 ? ch + 0x20 : ch;
  if (ch < 0x180) {
    // Latin Extended-A: pairs of capital and small letter, but for the dotted capital I, whose
    // small letter is the plain i, the capital Y with diaeresis, whose small letter is in
    // Latin-1, and the few letters without a pair.
    if (ch == 0x130) return 'i';
    if (ch == 0x178) return 0xFF;
    if (PairedCapital(ch, 0x100, 0x12E) || PairedCapital(ch, 0x132, 0x136) || PairedCapital(ch, 0x14A, 0x176))
      return ch + 1;
    if (PairedCapital(ch, 0x139, 0x147) || PairedCapital(ch, 0x179, 0x17D)) return ch + 1;
    return ch;
  }
  if (ch >= 0x386 && ch <= 0x3AB) {
    if (ch == 0x386) return 0x3AC;
    if (ch >= 0x388 && ch <= 0x38A) return ch + 0x25;
    if (ch == 0x38C) return 0x3CC;
    if (ch == 0x38E || ch == 0x38F) return ch + 0x3F;
    if ((ch >= 0x391 && ch <= 0x3A1) || (ch >= 0x3A3 && ch <= 0x3AB)) return ch + 0x20;
    return ch;
  }
  if (ch >= 0x400 && ch <= 0x52F) {
    if (ch <= 0x40F) return ch + 0x50;
    if (ch <= 0x42F) return ch + 0x20;
    if (ch == 0x4C0) return 0x4CF;
    if (PairedCapital(ch, 0x460, 0x480) || PairedCapital(ch, 0x48A, 0x4BE) ||
        PairedCapital(ch, 0x4C1, 0x4CD) || PairedCapital(ch, 0x4D0, 0x52E))
      return ch + 1;
    return ch;
  }
  return ch;
}

unsigned char FoldLetterCaseCp1251(unsigned char byte) {
  static const std::array<unsigned char, 256> table = MakeCp1251Fold();
  return table[byte];
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char32_t ca = Cp1251ToUnicode(FoldLetterCaseCp1251(static_cast<unsigned char>(a[i])));
    const char32_t cb = Cp1251ToUnicode(FoldLetterCaseCp1251(static_cast<unsigned char>(b[i])));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareFileNamesNoCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = FoldLetterCase(NextCharacter(a, i));
    const char32_t cb = FoldLetterCase(NextCharacter(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i == a.size() && j == b.size()) return 0;
  return i == a.size() ? -1 : 1;
}

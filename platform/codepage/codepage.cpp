#include "platform/codepage/codepage.h"

#include <array>

namespace {

// Characters of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr char16_t upperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98 (unassigned: U+0098)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

constexpr char32_t cyrillicA = 0x0410;
constexpr char32_t cyrillicYa = 0x044F;
constexpr char32_t replacement = U'?';

struct ReverseEntry {
  char16_t first;
  unsigned char second;
};

// The upper half ordered by character, for a binary search from character to byte.
constexpr std::array<ReverseEntry, 64> MakeReverse() {
  std::array<ReverseEntry, 64> r{};
  for (unsigned i = 0; i < 64; ++i) {
    const ReverseEntry e{upperHalf[i], static_cast<unsigned char>(0x80 + i)};
    unsigned j = i;
    for (; j > 0 && r[j - 1].first > e.first; --j) r[j] = r[j - 1];
    r[j] = e;
  }
  return r;
}

constexpr std::array<ReverseEntry, 64> reverseHalf = MakeReverse();

void AppendUtf8(char32_t ch, std::string& out) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Decodes the character at `p` and moves past it. A malformed sequence moves past its longest
// well-formed start (at least one byte) and gives `replacement` with `ok` false.
char32_t NextUtf8(const unsigned char*& p, const unsigned char* end, bool& ok) {
  const unsigned char lead = *p++;
  ok = true;
  if (lead < 0x80) return lead;
  unsigned more;
  char32_t ch;
  unsigned char low = 0x80, high = 0xBF; // bounds of the second byte; later ones are 0x80..0xBF
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    ch = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0; // no overlong forms
    else if (lead == 0xED)
      high = 0x9F; // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    ch = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F; // nothing above U+10FFFF
  } else {
    ok = false;
    return replacement;
  }
  for (unsigned i = 0; i < more; ++i) {
    if (p == end || *p < low || *p > high) {
      ok = false;
      return replacement;
    }
    ch = (ch << 6) | (*p++ & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return ch;
}

// Appends the byte of `ch`, or "?"; false when replaced.
bool AppendByte(char32_t ch, std::string& out) {
  unsigned char byte;
  if (UnicodeToCp1251(ch, byte)) {
    out += static_cast<char>(byte);
    return true;
  }
  out += static_cast<char>(replacement);
  return false;
}

} // namespace

char32_t Cp1251ToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return cyrillicA + (byte - 0xC0);
  return upperHalf[byte - 0x80];
}

bool UnicodeToCp1251(char32_t ch, unsigned char& byte) {
  if (ch < 0x80) {
    byte = static_cast<unsigned char>(ch);
    return true;
  }
  if (ch >= cyrillicA && ch <= cyrillicYa) {
    byte = static_cast<unsigned char>(0xC0 + (ch - cyrillicA));
    return true;
  }
  size_t lo = 0, hi = reverseHalf.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (reverseHalf[mid].first < ch)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < reverseHalf.size() && reverseHalf[lo].first == ch) {
    byte = reverseHalf[lo].second;
    return true;
  }
  return false;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) AppendUtf8(Cp1251ToUnicode(static_cast<unsigned char>(c)), out);
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view cp1251) {
  std::u16string out;
  out.reserve(cp1251.size());
  for (char c : cp1251) // every character of the code page lies in the basic plane
    out += static_cast<char16_t>(Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

bool Utf8ToCp1251(std::string_view utf8, std::string& cp1251) {
  std::string out;
  out.reserve(utf8.size());
  bool exact = true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* end = p + utf8.size();
  while (p != end) {
    bool ok;
    const char32_t ch = NextUtf8(p, end, ok);
    if (!ok) {
      out += static_cast<char>(replacement);
      exact = false;
    } else if (!AppendByte(ch, out)) {
      exact = false;
    }
  }
  cp1251.swap(out);
  return exact;
}

bool Utf16ToCp1251(std::u16string_view utf16, std::string& cp1251) {
  std::string out;
  out.reserve(utf16.size());
  bool exact = true;
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A pair stands for one character outside the basic plane, which the code page never holds;
      // a lone half is malformed. Either gives one "?".
      if (unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) ++i;
      out += static_cast<char>(replacement);
      exact = false;
    } else if (!AppendByte(unit, out)) {
      exact = false;
    }
  }
  cp1251.swap(out);
  return exact;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  Utf8ToCp1251(utf8, out);
  return out;
}

std::string Utf16ToCp1251(std::u16string_view utf16) {
  std::string out;
  Utf16ToCp1251(utf16, out);
  return out;
}

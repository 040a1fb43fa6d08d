/*
 * Converts between UTF-8 and code points, replacing what is malformed with U+FFFD instead of
 * failing. Decoding and encoding refuse the same values, surrogates and anything above U+10FFFF,
 * so the output of either is valid input for the other. Counting goes through the decoder and
 * therefore agrees with it on broken text.
 */
#include "platform/winui/base/detail/utf8.h"

#include <cctype>

namespace detail {

std::u32string Utf8ToCodePoints(std::string_view utf8) {
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length; 0 marks a stray continuation byte or a byte from 0xF8 up,
    // neither of which can start a character.
    size_t length = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    char32_t ch = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    // Checked before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    bool ok = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      ch = ch << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond the last character are as malformed as a cut.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (ch < least[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so decoding resumes right after it: E2 41 yields U+FFFD and then
      // the letter A.
      ++i;
      continue;
    }
    out.push_back(ch);
    i += length;
  }
  return out;
}

std::string CodePointsToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t ch : text) {
    // Replaced before the length is chosen, so U+FFFD takes the three-byte branch.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    if (ch < 0x80) {
      out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
      // For example, U+0416 becomes D0 96.
      out.push_back(static_cast<char>(0xC0 | ch >> 6));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | ch >> 12));
      out.push_back(static_cast<char>(0x80 | (ch >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | ch >> 18));
      out.push_back(static_cast<char>(0x80 | (ch >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (ch >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
  }
  return out;
}

size_t CountCodePoints(std::string_view utf8) { return Utf8ToCodePoints(utf8).size(); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because std::tolower is undefined for negative values, which bytes from 0x80
  // up are where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

} // namespace detail

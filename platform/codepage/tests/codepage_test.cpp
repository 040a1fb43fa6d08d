#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace {

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// The C library's own converter, an independent account of the code page.
bool SystemCp1251ToUtf8(unsigned char byte, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (ok) utf8.assign(out, op);
  return ok;
}

} // namespace

TEST(CodePage, EveryByteRoundTripsThroughUtf8AndUtf16) {
  const std::string bytes = AllBytes();
  const std::string utf8 = Cp1251ToUtf8(bytes);
  const std::u16string utf16 = Cp1251ToUtf16(bytes);
  EXPECT_EQ(utf16.size(), 256u);
  std::string back;
  EXPECT_TRUE(Utf8ToCp1251(utf8, back));
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(Utf16ToCp1251(utf16, back));
  EXPECT_EQ(back, bytes);
  for (int b = 0; b < 256; ++b) {
    unsigned char again = 0;
    ASSERT_TRUE(UnicodeToCp1251(Cp1251ToUnicode(static_cast<unsigned char>(b)), again)) << b;
    EXPECT_EQ(again, b);
  }
}

TEST(CodePage, AgreesWithTheSystemConverter) {
  std::string probe;
  if (!SystemCp1251ToUtf8('A', probe)) GTEST_SKIP() << "no CP1251 converter in the C library";
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue; // unassigned in the code page; ours stands for U+0098
    std::string expected;
    ASSERT_TRUE(SystemCp1251ToUtf8(static_cast<unsigned char>(b), expected)) << b;
    EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(b))), expected) << b;
  }
  EXPECT_EQ(Cp1251ToUnicode(0x98), U'\u0098');
}

TEST(CodePage, RussianTextsBothWays) {
  struct Case {
    const char* utf8;
    std::string cp1251;
  };
  const Case cases[] = {
      {"Отмена", "\xCE\xF2\xEC\xE5\xED\xE0"},
      {"ВЕРТАЛ", "\xC2\xC5\xD0\xD2\xC0\xCB"},
      {"Ёё№", "\xA8\xB8\xB9"},
      {"Ошибка загрузки подсистемы", "\xCE\xF8\xE8\xE1\xEA\xE0 \xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8 "
                                     "\xEF\xEE\xE4\xF1\xE8\xF1\xF2\xE5\xEC\xFB"},
      {"Код ошибки - %d\n%s", "\xCA\xEE\xE4 \xEE\xF8\xE8\xE1\xEA\xE8 - %d\n%s"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_TRUE(Utf8ToCp1251(c.utf8, bytes)) << c.utf8;
    EXPECT_EQ(bytes, c.cp1251) << c.utf8;
    EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
    std::string viaUtf16;
    EXPECT_TRUE(Utf16ToCp1251(Cp1251ToUtf16(c.cp1251), viaUtf16));
    EXPECT_EQ(viaUtf16, c.cp1251);
  }
  // Every Cyrillic letter of the code page lies in 0xC0..0xFF, the range the dictionary tests.
  const std::string alphabet =
      Utf8ToCp1251("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
  ASSERT_EQ(alphabet.size(), 64u);
  for (size_t i = 0; i < alphabet.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(alphabet[i]), 0xC0 + i);
}

TEST(CodePage, WhatTheCodePageCannotHoldBecomesQuestionMarkAndIsReported) {
  struct Case {
    const char* utf8;
    const char* cp1251;
    bool exact;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII", true},
      {"?", "?", true}, // a real question mark is no replacement
      {"日本", "??", false},
      {"Ω", "?", false},
      {"A\xF0\x9F\x98\x80Z", "A?Z", false}, // one mark for a character outside the basic plane
      {"ж€Ω", "\xE6\x88?", false},
  };
  for (const Case& c : cases) {
    std::string bytes = "old";
    EXPECT_EQ(Utf8ToCp1251(c.utf8, bytes), c.exact) << c.utf8;
    EXPECT_EQ(bytes, c.cp1251) << c.utf8;
    EXPECT_EQ(Utf8ToCp1251(std::string_view(c.utf8)), c.cp1251);
  }
  unsigned char byte = 7;
  EXPECT_FALSE(UnicodeToCp1251(U'\u00C0', byte));
  EXPECT_FALSE(UnicodeToCp1251(U'\U0010FFFF', byte));
  EXPECT_EQ(byte, 7);
}

TEST(CodePage, MalformedUtf8GivesOneMarkPerIllFormedStart) {
  struct Case {
    std::string utf8;
    std::string cp1251;
  };
  const Case cases[] = {
      {"\x80", "?"}, // a lone continuation byte
      {"a\xFF"
       "b",
       "a?b"},               // a byte that never starts a character
      {"\xC3", "?"},         // a two-byte character cut at the end
      {"\xE2\x82", "?"},     // a three-byte character cut at the end
      {"\xF0\x9F\x98", "?"}, // a four-byte character cut at the end
      {"\xE2\x82"
       "A",
       "?A"},                                         // cut before an ordinary character, which survives
      {"\xC0\xAF", "??"},                             // an overlong form: neither byte starts a character
      {"\xE0\x80\x80", "???"},                        // an overlong three-byte form
      {"\xED\xA0\x80", "???"},                        // an encoded surrogate
      {"\xF4\x90\x80\x80", "????"},                   // above U+10FFFF
      {"\xE2\x82\xAC", "\x88"},                       // the euro sign, well formed
      {std::string("\0x", 2), std::string("\0x", 2)}, // a NUL byte is a character like any other
  };
  for (const Case& c : cases) {
    std::string bytes;
    const bool exact = Utf8ToCp1251(c.utf8, bytes);
    EXPECT_EQ(bytes, c.cp1251) << testing::PrintToString(c.utf8);
    EXPECT_EQ(exact, c.cp1251.find('?') == std::string::npos) << testing::PrintToString(c.utf8);
  }
}

TEST(CodePage, NeverReadsPastTheEndOfItsInput) {
  // Exactly sized heap blocks: reading one byte further would trip the address sanitizer, and a
  // converter that did would find the rest of the euro sign there.
  const std::vector<char> cut = {'\xE2', '\x82'};
  std::string bytes;
  EXPECT_FALSE(Utf8ToCp1251(std::string_view(cut.data(), cut.size()), bytes));
  EXPECT_EQ(bytes, "?");
  const std::vector<char16_t> lead = {u'a', char16_t(0xD83D)};
  EXPECT_FALSE(Utf16ToCp1251(std::u16string_view(lead.data(), lead.size()), bytes));
  EXPECT_EQ(bytes, "a?");
}

TEST(CodePage, Utf16SurrogatesAndUnmappedCharacters) {
  struct Case {
    std::u16string utf16;
    const char* cp1251;
  };
  const Case cases[] = {
      {u"Отмена", "\xCE\xF2\xEC\xE5\xED\xE0"},
      {u"\U0001F600", "?"},                       // a pair is one character: one mark
      {std::u16string(1, char16_t(0xDC00)), "?"}, // a trailing half alone
      {std::u16string{char16_t(0xD800), u'x'}, "?x"},
      {u"日", "?"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    const bool exact = Utf16ToCp1251(c.utf16, bytes);
    EXPECT_EQ(bytes, c.cp1251);
    EXPECT_EQ(exact, std::string(c.cp1251).find('?') == std::string::npos);
    EXPECT_EQ(Utf16ToCp1251(c.utf16), c.cp1251);
  }
}

TEST(CodePage, OutputMayBeTheInput) {
  std::string s = "Отмена";
  EXPECT_TRUE(Utf8ToCp1251(s, s));
  EXPECT_EQ(s, "\xCE\xF2\xEC\xE5\xED\xE0");
}

// Comparisons without letter case: the folding against the C library's Unicode tables, code-page
// texts and UTF-8 paths.
#include "platform/vw3doc/system/letter_case.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <string>

#include "platform/codepage/codepage.h"

namespace {

// The C library's lower case of a character in its UTF-8 locale; false when it has none.
class LibraryCase {
public:
  LibraryCase() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
  ~LibraryCase() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  bool Available() const { return locale_ != static_cast<locale_t>(0); }
  char32_t Lower(char32_t ch) const {
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(ch), locale_));
  }

private:
  locale_t locale_;
};

std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

} // namespace

TEST(LetterCase, FoldingAgreesWithTheLibrarysTables) {
  LibraryCase library;
  if (!library.Available()) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Range {
    char32_t first;
    char32_t last;
  };
  const Range claimed[] = {{0x0000, 0x017F}, {0x0386, 0x03AB}, {0x0400, 0x052F}};
  int letters = 0;
  for (const Range& r : claimed) {
    for (char32_t ch = r.first; ch <= r.last; ++ch) {
      EXPECT_EQ(FoldLetterCase(ch), library.Lower(ch)) << std::hex << static_cast<uint32_t>(ch);
      if (FoldLetterCase(ch) != ch) ++letters;
    }
  }
  EXPECT_GT(letters, 250);
  // Characters outside the claimed scripts stand for themselves.
  for (char32_t ch : {U'\u0531', U'\u10A0', U'\uFF21', U'\U0001D400'}) EXPECT_EQ(FoldLetterCase(ch), ch);
}

TEST(LetterCase, EveryCodePageByteFoldsWithinTheCodePage) {
  LibraryCase library;
  int folded = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const unsigned char lower = FoldLetterCaseCp1251(byte);
    EXPECT_EQ(Cp1251ToUnicode(lower), FoldLetterCase(Cp1251ToUnicode(byte))) << b;
    if (library.Available()) {
      EXPECT_EQ(Cp1251ToUnicode(lower), library.Lower(Cp1251ToUnicode(byte))) << b;
    }
    if (lower != byte) ++folded;
  }
  // 26 Latin capitals, 32 Russian ones, Ё and the 14 further Cyrillic capitals of the code page.
  EXPECT_EQ(folded, 26 + 32 + 1 + 14);
  EXPECT_EQ(FoldLetterCaseCp1251(0xC0), 0xE0); // А а
  EXPECT_EQ(FoldLetterCaseCp1251(0xA8), 0xB8); // Ё ё
  EXPECT_EQ(FoldLetterCaseCp1251(0xA5), 0xB4); // Ґ ґ
}

TEST(LetterCase, CodePageTexts) {
  struct Case {
    std::string a;
    std::string b;
    int sign;
  };
  const Case cases[] = {
      {Cp("Исполнение"), Cp("ИСПОЛНЕНИЕ"), 0},
      {Cp("Ёлка"), Cp("ёЛКА"), 0},
      {"Library", "LIBRARY", 0},
      {Cp("абв"), Cp("АБГ"), -1},
      {Cp("Б"), Cp("а"), 1},
      {"abc", "ABCD", -1},
      {"", "", 0},
      {"", "a", -1},
      {"z", Cp("а"), -1}, // by the characters' code points: Latin before Cyrillic
  };
  for (const Case& c : cases) {
    const int r = CompareTextNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << Cp1251ToUtf8(c.a) << " / " << Cp1251ToUtf8(c.b);
    const int back = CompareTextNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

TEST(LetterCase, Utf8Paths) {
  struct Case {
    std::string a;
    std::string b;
    int sign;
  };
  const Case cases[] = {
      {"/Дом/Типы.QLA", "/дом/типы.qla", 0},
      {"/home/Ærøskøbing/ΣΧΈΔΙΟ", "/HOME/ærøskøbing/σχέδιο", 0},
      {"/a/b", "/a/B/c", -1},
      {"/a", "/ä", -1},
      {"/x\xFF", "/x\xFF", 0}, // bytes that are not UTF-8 stand for themselves
      {"/x\xFF", "/x\xD0\xAF", 1},
      {"/x\xD0", "/x\xD0\xB0", 1}, // a cut sequence is such a byte
      {"", "/", -1},
  };
  for (const Case& c : cases) {
    const int r = CompareFileNamesNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    const int back = CompareFileNamesNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
  }
}

// Substring search with and without letter case.
#include "platform/vrtsys/system/search.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"

// Runs a table of texts and substrings through the search and compares the zero-based position of
// the first match, or -1. An empty substring is found at 0, even in an empty text, while a null
// argument gives -1.
TEST(SubstringSearch, PositionOrMinusOne) {
  struct Case {
    const char* text;
    const char* sub;
    bool caseSensitive;
    int32_t position;
  };
  const Case cases[] = {
      {"Болт М8 ГОСТ 7798", "ГОСТ", true, 8},
      {"Болт М8 ГОСТ 7798", "гост", true, -1},
      {"Болт М8 ГОСТ 7798", "гост", false, 8},
      {"Болт М8 ГОСТ 7798", "БОЛТ", false, 0},
      {"Ёрш", "ё", false, 0},
      {"Steel 45", "STEEL", false, 0},
      {"Steel 45", "45", true, 6},
      {"Steel 45", "", true, 0},
      {"", "", false, 0},
      {"", "a", false, -1},
      {"abc", "abcd", false, -1},
      {"aaab", "aab", true, 1},
  };
  for (const Case& c : cases) {
    // The conversion matters for the position: "ГОСТ" starts at byte 8 in code page 1251, but at
    // byte 13 in UTF-8, where each Cyrillic letter takes two bytes.
    const std::string text = Utf8ToCp1251(c.text);
    const std::string sub = Utf8ToCp1251(c.sub);
    // Positions are bytes of the code page, one a character.
    EXPECT_EQ(Search_Substring_In_String(text.c_str(), sub.c_str(), c.caseSensitive), c.position)
        << c.text << " / " << c.sub;
  }
  EXPECT_EQ(Search_Substring_In_String(nullptr, "a", true), -1);
  EXPECT_EQ(Search_Substring_In_String("a", nullptr, true), -1);
}

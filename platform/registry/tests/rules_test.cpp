/*
 * Checks the registry's rules for names and stored data through the detail helpers, with no store
 * opened. Expected results are written out as literals or built from the limits, so a test never
 * takes its truth from the function under test. Non-ASCII letters pass through Cp first, because
 * the rules work on code-page bytes while this source holds UTF-8.
 */
#include "platform/registry/detail/rules.h"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "platform/registry/store.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

} // namespace

TEST(RegistryNames, FoldEveryLetterOfTheCodePage) {
  // Upper- and lower-case alphabets written out, so that the truth does not come from the fold.
  const struct {
    const char* upper;
    const char* lower;
  } alphabets[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
      {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
      {"ЁЂЃЄЅІЇЈЉЊЋЌЎЏҐ", "ёђѓєѕіїјљњћќўџґ"},
  };
  for (const auto& a : alphabets) {
    const std::string upper = Cp(a.upper), lower = Cp(a.lower);
    // Both rows must pair letter for letter, one byte each, or the comparisons below would mean
    // nothing; ASSERT ends the test here.
    ASSERT_EQ(upper.size(), lower.size());
    EXPECT_TRUE(detail::SameName(upper, lower)) << a.upper;
    EXPECT_EQ(detail::FoldName(upper), lower) << a.upper;
    // Folding a name that is already folded must leave it as it is.
    EXPECT_EQ(detail::FoldName(lower), lower) << a.lower;
  }
}

TEST(RegistryNames, OtherBytesStandForThemselves) {
  // Pairs that differ by the letters' case bit without being letters.
  const char* pairs[][2] = {{"@", "`"}, {"[", "{"}, {"^", "~"}, {"1", "\x11"}, {"\xA0", "\x80"}};
  for (const auto& p : pairs) EXPECT_FALSE(detail::SameName(p[0], p[1])) << p[0];
  int folded = 0;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b)
    if (detail::FoldCp1251(static_cast<unsigned char>(b)) != b) ++folded;
  // The exact total, 73, also catches a byte that folds without being one of the letters listed in
  // the test above.
  EXPECT_EQ(folded, 26 + 32 + 15); // Latin, Russian and the other Cyrillic capitals
  EXPECT_FALSE(detail::SameName("ab", "abc"));
}

TEST(RegistryNames, KeyAndValueNameRules) {
  // The limits are tried at the last accepted length and one past it. A backslash is refused only
  // in key names, an embedded null in both, and an empty name passes only for a value.
  const struct {
    std::string name;
    bool key, value;
  } cases[] = {
      {"CLSID", true, true},
      {"", false, true},
      {"a\\b", false, true},
      {std::string("a\0b", 3), false, false},
      {std::string(regMaxKeyName, 'k'), true, true},
      {std::string(regMaxKeyName + 1, 'k'), false, true},
      {std::string(regMaxValueName, 'v'), false, true},
      {std::string(regMaxValueName + 1, 'v'), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::ValidKeyName(c.name), c.key) << c.name.size();
    EXPECT_EQ(detail::ValidValueName(c.name), c.value) << c.name.size();
  }
}

TEST(RegistryNames, StoredDataOfEachType) {
  // Text gains its terminator or is cut after the first null: the six bytes of "te\0xt\0" are
  // stored as three. Text of exactly regMaxData bytes is refused, since the terminator would take
  // it over the limit.
  const struct {
    uint32_t type;
    std::string given;
    bool ok;
    std::string stored;
  } cases[] = {
      {REG_SZ, "text", true, std::string("text\0", 5)},
      {REG_SZ, std::string("text\0", 5), true, std::string("text\0", 5)},
      {REG_SZ, std::string("te\0xt\0", 6), true, std::string("te\0", 3)},
      {REG_SZ, "", true, std::string("\0", 1)},
      {REG_DWORD, std::string("\1\0\0\0", 4), true, std::string("\1\0\0\0", 4)},
      {REG_DWORD, std::string("\1\0\0", 3), false, ""},
      {REG_BINARY, std::string("\0\xFF", 2), true, std::string("\0\xFF", 2)},
      {REG_BINARY, std::string(regMaxData + 1, 'x'), false, ""},
      {REG_SZ, std::string(regMaxData, 'x'), false, ""},
  };
  for (const auto& c : cases) {
    // The marker shows that a refused call leaves the output string untouched.
    std::string stored = "unchanged";
    EXPECT_EQ(detail::StoredData(c.type, c.given, stored), c.ok) << c.type << " " << c.given.size();
    EXPECT_EQ(stored, c.ok ? c.stored : "unchanged");
    // Whatever StoredData produces must pass the check for data already stored.
    if (c.ok) {
      EXPECT_TRUE(detail::IsStoredData(c.type, stored));
    }
  }
  // Refused text has no terminator, a null before the last byte, or no bytes at all.
  EXPECT_FALSE(detail::IsStoredData(REG_SZ, "no end"));
  EXPECT_FALSE(detail::IsStoredData(REG_SZ, std::string("a\0b\0", 4)));
  EXPECT_FALSE(detail::IsStoredData(REG_SZ, ""));
}

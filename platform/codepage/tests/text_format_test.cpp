#include "platform/codepage/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

// A fixed pattern of this file given to the C library: the reference for real numbers.
std::string PrintfG(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

} // namespace

TEST(FormatText, Conversions) {
  struct Case {
    std::string expected;
    std::string result;
  };
  const std::string longArg(2000, 'x');
  const Case cases[] = {
      {"abc", FormatText("%s", {"abc"})},
      {"", FormatText("", {"abc"})},
      {"42", FormatText("%d", {42})},
      {"-7 / 7", FormatText("%ld / %i", {int32_t(-7), 7u})},
      {"-9223372036854775808", FormatText("%lld", {std::numeric_limits<int64_t>::min()})},
      {"18446744073709551615", FormatText("%llu", {std::numeric_limits<uint64_t>::max()})},
      {"12 255", FormatText("%hd %hhu", {int16_t(12), uint8_t(255)})},
      {"100%", FormatText("100%%", {})},
      {"%d", FormatText("%%d", {5})},               // "%%" is a "%", and what follows it plain text
      {"a and %d", FormatText("%s and %d", {"a"})}, // a missing argument: copied as it stands
      {"a", FormatText("%s", {"a", 1, 2.0})},       // surplus arguments: ignored
      {"%n%x a", FormatText("%n%x %s", {"a"})},     // unknown conversions take no argument
      {"%5d %-s %ls %lg", FormatText("%5d %-s %ls %lg", {})},
      {"%ls %lls 1", FormatText("%ls %lls %lld", {1})},
      {"end %", FormatText("end %", {1})},
      {"%", FormatText("%", {})},
      {"2.5 .. 1e-07", FormatText("%g .. %lg", {2.5, 1e-7})},
      {"text", FormatText("%d", {"text"})}, // each argument is written by its own type
      {"5 2.5", FormatText("%s %d", {5, 2.5f})},
      {"[]", FormatText("[%s]", {static_cast<const char*>(nullptr)})},
      {"[" + longArg + "]", FormatText("[%s]", {longArg})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
}

TEST(FormatText, RealNumbersAreWrittenAsPercentG) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  const double fixed[] = {0.0,
                          -0.0,
                          1.0,
                          0.1,
                          123456.0,
                          1234567.0,
                          1e-5,
                          0.0001,
                          1e300,
                          5e-324,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::max()};
  for (double v : fixed) EXPECT_EQ(FormatText("%g", {v}), PrintfG(v)) << v;
  for (int i = 0; i < 2000; ++i) {
    const double v = std::ldexp(mantissa(rng), exponent(rng));
    ASSERT_EQ(FormatText("%g", {v}), PrintfG(v)) << v;
  }
}

TEST(FormatText, MessagesOfTheSystemWithLongAndTranslatedArguments) {
  // A 2,000-byte path in a pattern that once went into a 1,024-byte buffer.
  const std::string path = "/" + std::string(1999, 'p');
  const std::string text = FormatText("Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s",
                                      {path, 2, "No such file or directory"});
  EXPECT_EQ(text,
            "Ошибка загрузки подсистемы\n\"" + path + "\"\n\nКод ошибки - 2\nNo such file or directory");

  // The whole-number range message, longer than 81 bytes in UTF-8 with the widest bounds.
  const std::string range =
      FormatText("Ошибка ввода целого числа. \n Разрешенный диапазон: %ld .. %ld.",
                 {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()});
  EXPECT_EQ(range, "Ошибка ввода целого числа. \n Разрешенный диапазон: -2147483648 .. 2147483647.");
  EXPECT_GT(range.size(), 81u);

  // Code-page bytes go through unchanged: the formatter never looks inside a character.
  const std::string cp = FormatText("\xC8\xEC\xFF %s \xFF", {"\xC0\xC1\x98"});
  EXPECT_EQ(cp, "\xC8\xEC\xFF \xC0\xC1\x98 \xFF");
}

TEST(SameConversions, KindsAndOrderDecide) {
  struct Case {
    const char* original;
    const char* translation;
    bool same;
  };
  const Case cases[] = {
      {"Файл %s…строка %d", "File %s, line %d", true},
      {"Файл %s…строка %d", "Line %d…file %s", false}, // the order changed
      {"%s: %d", "%s - %ld", true},                    // a length form is the same kind
      {"%d", "%u", true},
      {"%d", "%g", false},
      {"%g .. %g", "%lg - %g", true},
      {"%s", "", false},      // a conversion dropped
      {"%s", "%s %s", false}, // a conversion added
      {"", "no conversions", true},
      {"100%%", "100 %%", true},
      {"%s", "%x %s %n", true}, // copied sequences take no argument
      {"%s", "%5s", false},     // a width makes it a copied sequence
      {"Введите пароль %s", "Enter the password %s", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameConversions(c.original, c.translation), c.same) << c.original << " | " << c.translation;
}

TEST(SameConversions, KindsOfAPattern) {
  const std::vector<FormatArg::Kind> kinds = ConversionKinds("%s %%d %ld %lg %x %hhu %");
  const std::vector<FormatArg::Kind> expected = {FormatArg::textKind, FormatArg::wholeKind,
                                                 FormatArg::realKind, FormatArg::wholeKind};
  EXPECT_EQ(kinds, expected);
}

// The range validator: whole and real ranges, typed characters and the error box.
#include "platform/vrtsys/dialogs/low_range_validator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winui/window/message_box.h"

namespace {

struct Case {
  const char* text;
  bool valid;
};

void ExpectTable(ItLowRangeValidator& v, const std::vector<Case>& cases) {
  // The quotes in the failure message make blanks visible, as in "5 " against "5".
  for (const Case& c : cases) EXPECT_EQ(v.IsValid(c.text), c.valid) << '"' << c.text << '"';
}

TEST(LowRangeValidator, WholeOneToHundred) {
  // Integer bounds select the whole-number mode; the double bounds used further down select the
  // real one.
  ItLowRangeValidator v(1, 100);
  EXPECT_FALSE(v.IsReal());
  // The form is checked as well as the value: "5.0" and "1e1" lie within 1 to 100 but are not
  // whole-number notation. A sign and leading zeros are accepted, so "007" counts as 7. Blanks are
  // not trimmed.
  ExpectTable(v, {{"0", false},
                  {"1", true},
                  {"100", true},
                  {"101", false},
                  {"-1", false},
                  {"+5", true},
                  {"007", true},
                  {"", false},
                  {"+", false},
                  {"-", false},
                  {"5 ", false},
                  {" 5", false},
                  {"5.0", false},
                  {"1e1", false},
                  {"+-5", false},
                  {"99999999999999999999999", false}});
}

TEST(LowRangeValidator, WholeKeyRangeAndSwappedBounds) {
  // Bounds given in the wrong order are swapped, so 254 and 0 become a minimum of 0 and a maximum
  // of 254.
  ItLowRangeValidator v(254, 0);
  EXPECT_EQ(v.GetMin(), 0.0);
  EXPECT_EQ(v.GetMax(), 254.0);
  ExpectTable(v, {{"0", true}, {"254", true}, {"255", false}, {"-0", true}});
}

TEST(LowRangeValidator, WholeFullThirtyTwoBits) {
  // The lower bound is one above the smallest 32-bit number, so "-2147483648" is refused although
  // it would fit. The last text is 2^64 + 1, which would wrap to 1 in 64 bits: parsing in a wider
  // type is not enough without an overflow check.
  ItLowRangeValidator v(-2147483647, 2147483647);
  ExpectTable(v, {{"2147483647", true},
                  {"-2147483647", true},
                  {"2147483648", false},
                  {"-2147483648", false},
                  {"4294967297", false}, // would wrap to 1 in 32 bits
                  {"18446744073709551617", false}});
}

TEST(LowRangeValidator, ParseWholeDetectsOverflow) {
  int64_t value = 0;
  // The negative end reaches one further than the positive one, so digits gathered as a positive
  // int64_t and negated at the end would overflow on "-9223372036854775808".
  EXPECT_TRUE(ItLowRangeValidator::ParseWhole("9223372036854775807", value));
  EXPECT_EQ(value, INT64_MAX);
  EXPECT_TRUE(ItLowRangeValidator::ParseWhole("-9223372036854775808", value));
  EXPECT_EQ(value, INT64_MIN);
  // A recognisable value shows that a failed parse leaves the output alone.
  value = 7;
  EXPECT_FALSE(ItLowRangeValidator::ParseWhole("9223372036854775808", value));
  EXPECT_FALSE(ItLowRangeValidator::ParseWhole("-9223372036854775809", value));
  EXPECT_EQ(value, 7);
}

TEST(LowRangeValidator, RealRange) {
  ItLowRangeValidator v(-1e300, 1e300);
  EXPECT_TRUE(v.IsReal());
  // "1e400" is beyond the largest double, about 1.8e308, so it has to be refused as an overflow
  // and not only compared. Digits are needed on just one side of the point: ".5" and "5." pass,
  // "." does not. The words "inf" and "nan", which strtod would take, are refused.
  ExpectTable(v, {{"1e300", true},
                  {"-1e300", true},
                  {"1e301", false},
                  {"-1e301", false},
                  {"1e400", false},
                  {"0", true},
                  {".5", true},
                  {"5.", true},
                  {"+2.5E-3", true},
                  {".", false},
                  {"1e", false},
                  {"e5", false},
                  {"1.2.3", false},
                  {"inf", false},
                  {"nan", false},
                  {"", false},
                  {"1,5", false}});
}

TEST(LowRangeValidator, TypedCharacters) {
  ItLowRangeValidator whole(1, 100);
  // Only the characters are judged while typing, not the whole text: "+12-" passes here although
  // IsValid would refuse it. Arrays give the call writable text.
  char digits[] = "+12-";
  char point[] = "1.5";
  EXPECT_TRUE(whole.IsValidInput(digits, false));
  EXPECT_FALSE(whole.IsValidInput(point, false));
  ItLowRangeValidator real(0.0, 1.0);
  // Two exponents make no number, but each character may occur in one.
  char exponent[] = "1.5e-3E+";
  char letter[] = "1x";
  EXPECT_TRUE(real.IsValidInput(exponent, false));
  EXPECT_FALSE(real.IsValidInput(letter, false));
}

TEST(LowRangeValidator, ErrorShowsTheRangeWithTheWarningIcon) {
  // The recorder is shared by the whole program, so boxes from earlier tests would upset the count
  // below.
  TheMessageBoxRecorder().Clear();
  ItLowRangeValidator whole(1, 100);
  whole.Error(nullptr);
  ItLowRangeValidator real(-1e300, 1e300);
  real.Error(nullptr);
  const auto& boxes = TheMessageBoxRecorder().Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // Whole bounds are printed as plain integers, real ones in the short exponent form: 1e300 reads
  // 1e+300.
  EXPECT_EQ(boxes[0].text, "Значение должно быть в диапазоне от 1 до 100.");
  EXPECT_EQ(boxes[1].text, "Значение должно быть в диапазоне от -1e+300 до 1e+300.");
  for (const auto& box : boxes) {
    EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<uint32_t>(MB_ICONWARNING));
    EXPECT_EQ(box.caption, "Ошибка ввода");
  }
  TheMessageBoxRecorder().Clear();
}

} // namespace

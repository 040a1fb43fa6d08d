// The attribute dialogs' validators: the edge cases as one table, the error flag and the messages.
#include "vrtattr/dialogs/validators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/window/message_box.h"

namespace {

// Runs typed texts through the integer and real-number range validators and checks, for each one,
// the verdict together with the error flag. The flag belongs to the test: a validator gets its
// address at construction, and the table helper reads the same byte after every call. Later tests
// cover reversed bounds, a null flag, copying a value out of text, and the message boxes, which
// collect in a recorder shared by the whole program.
struct Case {
  const char* text;
  bool valid;
};

// The flag comes by reference and is read again after each call, so it must be the very char whose
// address `v` was given. A valid text must also clear a 1 left by the row before it.
template <class V>
void ExpectTable(V& v, const char& flag, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(v.IsValid(c.text), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(flag, c.valid ? 0 : 1) << '"' << c.text << '"';
  }
}

// Length counts as well as value: "+2147483647" is refused although the number fits, while the
// shorter "+214748364" passes.
TEST(LongRangeValidator, FullRangeOverflowRule) {
  // 7 is neither verdict, so the check for 0 proves that the constructor itself writes the flag.
  char flag = 7;
  TLongRangeValidator v(INT32_MIN, INT32_MAX, &flag);
  EXPECT_EQ(flag, 0);
  ExpectTable(v, flag,
              {{"2147483647", true},
               {"2147483648", false},
               {"-2147483648", true},
               {"-2147483649", false},
               {"+2147483647", false},
               {"99999999999", false},
               {"-999999999999", false},
               {"+214748364", true},
               {"0", true},
               {"", true},
               {"12a", false},
               {"1.5", false}});
}

TEST(LongRangeValidator, MinimumZeroRefusesMinus) {
  char flag = 0;
  TLongRangeValidator v(0, 100, &flag);
  // A lone "-" is judged while still being typed. With a minimum of 0 nothing valid can follow it,
  // with a minimum of -5 it can.
  std::string typed = "-";
  EXPECT_FALSE(v.IsValidInput(typed.data(), false));
  std::string digits = "12";
  EXPECT_TRUE(v.IsValidInput(digits.data(), false));
  ExpectTable(v, flag, {{"-1", false}, {"0", true}, {"100", true}, {"101", false}});
  TLongRangeValidator negative(-5, 5, &flag);
  EXPECT_TRUE(negative.IsValidInput(typed.data(), false));
}

TEST(LongRangeValidator, SwappedBounds) {
  char flag = 0;
  TLongRangeValidator v(5, 1, &flag);
  EXPECT_EQ(v.GetMin(), 1);
  EXPECT_EQ(v.GetMax(), 5);
  ExpectTable(v, flag, {{"3", true}, {"0", false}, {"6", false}});
}

TEST(FloatValidator, NumbersAndRange) {
  char flag = 9;
  TFloatValidator v(5, 1, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(v.GetMin(), 1.0);
  EXPECT_EQ(v.GetMax(), 5.0);
  ExpectTable(v, flag, {{"3", true}, {"0.5", false}, {"5", true}, {"1e0", true}});
  EXPECT_TRUE(v.IsValid("3"));
  EXPECT_EQ(v.GetErrorCode(), TFloatValidator::noError);

  TFloatValidator wide(-1e9, 1e9, &flag);
  ExpectTable(wide, flag,
              {{"1e5", true}, {".5", true}, {"1,5", false}, {"", true}, {"1e", false}, {"--1", false}});
  EXPECT_FALSE(wide.IsValid("1,5"));
  EXPECT_EQ(wide.GetErrorCode(), TFloatValidator::notANumber);
  EXPECT_FALSE(wide.IsValid("1e10"));
  EXPECT_EQ(wide.GetErrorCode(), TFloatValidator::outOfRange);
  // The front part 1e5 is in range, but the trailing letter makes the whole text not a number. The
  // code changes back from outOfRange, so each check sets it anew.
  EXPECT_FALSE(wide.IsValid("1e5x"));
  EXPECT_EQ(wide.GetErrorCode(), TFloatValidator::notANumber);

  TFloatValidator positive(1, 2, &flag);
  EXPECT_FALSE(positive.IsValid("")); // 0 is outside
}

TEST(Validators, NullFlagIsAllowed) {
  TFloatValidator f(0, 1, nullptr);
  EXPECT_FALSE(f.IsValid("2"));
  TLongRangeValidator l(0, 1, nullptr);
  EXPECT_FALSE(l.IsValid("2"));
}

TEST(Validators, TransferOnlyWithTheOption) {
  TFloatValidator f(0, 10, nullptr);
  char text[32] = "2.5";
  double d = 0;
  // Without voTransfer the call returns 0 bytes and leaves `d` alone. With it, the size of the
  // stored type comes back.
  EXPECT_EQ(f.Transfer(text, &d, TTransferDirection::tdGetData), 0u);
  EXPECT_EQ(d, 0.0);
  f.SetOption(voTransfer);
  EXPECT_EQ(f.Transfer(text, &d, TTransferDirection::tdGetData), sizeof(double));
  EXPECT_EQ(d, 2.5);
  TLongRangeValidator l(0, 10, nullptr);
  int32_t n = 0;
  char whole[16] = "7";
  EXPECT_EQ(l.Transfer(whole, &n, TTransferDirection::tdGetData), 0u);
  l.SetOption(voTransfer);
  EXPECT_EQ(l.Transfer(whole, &n, TTransferDirection::tdGetData), 4u);
  EXPECT_EQ(n, 7);
}

TEST(Validators, ErrorMessages) {
  TheMessageBoxRecorder().Clear();
  TFloatValidator f(-1.5, 2.5, nullptr);
  // Error() words its message by the last check: "1,5" is no number and gets the short text, "7"
  // is outside and gets the range.
  f.IsValid("1,5");
  f.Error(nullptr);
  f.IsValid("7");
  f.Error(nullptr);
  TLongRangeValidator l(-3, 2000000000, nullptr);
  l.Error(nullptr);
  const auto& boxes = TheMessageBoxRecorder().Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Ошибка ввода действительного числа");
  EXPECT_EQ(boxes[1].text, "Ошибка ввода действительного числа. \n Разрешенный диапазон: -1.5 .. 2.5.");
  EXPECT_EQ(boxes[2].text, "Ошибка ввода целого числа. \n Разрешенный диапазон: -3 .. 2000000000.");
  for (const auto& box : boxes) EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<uint32_t>(MB_ICONWARNING));
  TheMessageBoxRecorder().Clear();
}

} // namespace

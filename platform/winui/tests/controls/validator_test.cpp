// Validators: character sets, filters, whole numbers in a range, the error message.
#include "platform/winui/controls/validator.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winui/classlib/user_script.h"

TEST(CharSet, RangesAndSingleCharacters) {
  // A dash between two characters makes a range, as in 0-9; the one at the end stands for itself.
  const TCharSet real("0-9eE.+-");
  for (char c : std::string("0123456789eE.+-")) EXPECT_TRUE(real.Has(static_cast<unsigned char>(c))) << c;
  for (char c : std::string("aAfx,/ ")) EXPECT_FALSE(real.Has(static_cast<unsigned char>(c))) << c;
  TCharSet whole("0-9+-");
  EXPECT_TRUE(whole.Has('-'));
  whole -= '-';
  EXPECT_FALSE(whole.Has('-'));
  EXPECT_TRUE(whole.Has('+'));
  EXPECT_TRUE(TCharSet("-a").Has('-')); // a dash at the start stands for itself
  EXPECT_FALSE(TCharSet("a-c").Has('-'));
  EXPECT_TRUE(TCharSet("a-c").Has('b'));
  // The character lies above 255, so Has must take a whole code point and not cut it to a byte.
  EXPECT_FALSE(real.Has(U'я'));
}

TEST(FilterValidator, ChecksEveryCharacter) {
  TFilterValidator v(TCharSet("0-9+-"));
  char typed[] = "12-3";
  EXPECT_TRUE(v.IsValidInput(typed, false));
  char bad[] = "12a";
  EXPECT_FALSE(v.IsValidInput(bad, false));
  // An empty text has no character to refuse, so the filter accepts it; the range validator below
  // doesn't.
  EXPECT_TRUE(v.IsValid(""));
  EXPECT_FALSE(v.IsValid("1.5"));
  // GetValidChars gives access to the validator's own set, so taking out the dash changes what the
  // next IsValid accepts.
  v.GetValidChars() -= '-';
  EXPECT_FALSE(v.IsValid("-1"));
  EXPECT_FALSE(v.HasOption(voTransfer)); // off unless set
  EXPECT_EQ(v.Transfer(typed, nullptr, TTransferDirection::tdGetData), 0u);
}

TEST(RangeValidator, AcceptsOnlyWholeNumbersInItsRange) {
  TRangeValidator v(0, 65535);
  struct Case {
    const char* text;
    bool valid;
  };
  // The characters alone don't decide: "+" has no digit and "1-2" is no number. 4294967296 is
  // 2^32, which would wrap to 0 and pass if it were cut to 32 bits. Leading zeros are allowed.
  const Case cases[] = {{"0", true},           {"65535", true},        {"+12", true},
                        {"65536", false},      {"99999999999", false}, {"-1", false},
                        {"", false},           {"+", false},           {"1-2", false},
                        {"4294967296", false}, {"007", true}};
  for (const Case& c : cases) EXPECT_EQ(v.IsValid(c.text), c.valid) << c.text;
  // The constructor puts swapped bounds in order. The minimum is written as -2147483647 - 1
  // because the literal 2147483648 doesn't fit a 32-bit int.
  TRangeValidator wide(2147483647, -2147483647 - 1); // swapped
  EXPECT_EQ(wide.GetMin(), -2147483647 - 1);
  EXPECT_TRUE(wide.IsValid("-2147483648"));
  EXPECT_TRUE(wide.IsValid("2147483647"));
  EXPECT_FALSE(wide.IsValid("2147483648")); // beyond 32 bits, never wrapped
  EXPECT_FALSE(wide.IsValid("-2147483649"));
  // This value is beyond 64 bits as well, so a wider integer alone wouldn't be enough to judge it.
  EXPECT_FALSE(wide.IsValid("-21474836480000000000"));
}

TEST(RangeValidator, ShowsItsRangeInAWarning) {
  UserScript script;
  // Valid reports a refused text in a message box, so the answer OK has to be queued before the
  // call.
  script.Box(IDOK);
  script.Install();
  TRangeValidator v(0, 65535);
  EXPECT_FALSE(v.Valid("99999999999", nullptr));
  script.Uninstall();
  ASSERT_EQ(script.Record().Boxes.size(), 1u);
  EXPECT_EQ(script.Record().Boxes[0].Text, "Значение не в диапазоне от 0 до 65535.");
  EXPECT_EQ(script.Record().Boxes[0].Caption, "Ошибка ввода");
  // The mask leaves the icon bits alone, so the button flags don't matter here.
  EXPECT_EQ(script.Record().Boxes[0].Flags & MB_ICONMASK, static_cast<uint32_t>(MB_ICONWARNING));
}

TEST(RangeValidator, TransfersOnlyWhenAskedTo) {
  TRangeValidator v(-10, 10);
  char text[16] = "-7";
  int32_t value = 0;
  // Without voTransfer the result is 0, meaning that nothing was handled.
  EXPECT_EQ(v.Transfer(text, &value, TTransferDirection::tdGetData), 0u);
  v.SetOption(voTransfer);
  // The result is the size of the data, 4 bytes for an int32_t. tdGetData reads the text into the
  // value, tdSetData writes the value into the text.
  EXPECT_EQ(v.Transfer(text, &value, TTransferDirection::tdGetData), 4u);
  EXPECT_EQ(value, -7);
  value = 9;
  v.Transfer(text, &value, TTransferDirection::tdSetData);
  EXPECT_STREQ(text, "9");
}

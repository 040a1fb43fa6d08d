// The rules the structure grids and the column dialogs share: narrowing of kinds, range texts with
// the correction of defaults, kind texts and the ranges of default-value cells.
#include "vrtattr/dialogs/detail/column_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/codepage/codepage.h"
#include "vrtattr/model/header.h"

namespace {

using detail::StructureGrid;

StHeader Header(unsigned char kind, double min, double max, std::string defaultText) {
  StHeader header;
  header.SetKind(kind);
  header.SetMin(min);
  header.SetMax(max);
  header.SetDefault(std::move(defaultText));
  return header;
}

TEST(ColumnRules, NarrowingTable) {
  struct Case {
    unsigned char kind;
    double min;
    double max;
    unsigned char expected;
  };
  // A kind that holds the bounds is kept, even a wide one such as colLong for 0 .. 10. One that
  // cannot is replaced by the narrowest that fits, which may be smaller than before:
  // colUnsignedInt with -1 .. 10 becomes colChar. Whole kinds turn into colFloat once a bound
  // passes 32 bits, as with 3e9.
  const Case cases[] = {
      {colChar, 0, 200, colUnsignedChar},
      {colChar, 0, 1000, colInt},
      {colInt, 0, 3e9, colFloat},
      {colFloat, 0, 1e38, colDouble},
      {colLong, -2147483647.0, 2147483647.0, colLong},
      {colLong, 0, 10, colLong},
      {colUnsignedInt, -1, 10, colChar},
      {colUnsignedChar, -300, 10, colInt},
      {colUnsignedChar, 0, 3e9, colFloat},
      {colChar, 0, 0, colChar},
      {colDouble, -1e300, 1e300, colDouble},
      {colInt, -3e9, 0, colFloat},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::FitKindToRange(c.kind, c.min, c.max), c.expected)
        << int(c.kind) << " " << c.min << " " << c.max;
  // Without a present kind to keep, 0 .. 0 falls back to colInt, whereas FitKindToRange above
  // leaves colChar as it is.
  EXPECT_EQ(detail::NarrowestKind(0, 0), colInt);
  EXPECT_EQ(detail::NarrowestKind(-128, 127), colChar);
  EXPECT_EQ(detail::NarrowestKind(0, 255), colUnsignedChar);
  EXPECT_EQ(detail::NarrowestKind(0, 2147483647.0), colInt);
  // One above the largest signed 32-bit value is already too much for colInt, and the step goes to
  // colFloat.
  EXPECT_EQ(detail::NarrowestKind(0, 2147483648.0), colFloat);
  EXPECT_EQ(detail::NarrowestKind(0, 3.4e37), colFloat);
  EXPECT_EQ(detail::NarrowestKind(0, 3.5e37), colDouble);
}

// Tries the 119 ordered pairs of these 15 bounds, leaving out 0 .. 0, and checks the result from
// both sides: the chosen kind holds the range, and the kinds before it in the order do not.
TEST(ColumnRules, EveryNarrowedKindHoldsItsRangeAndNoNarrowerDoes) {
  const double bounds[] = {-1e38, -3e9, -2147483647.0, -300, -128,         -1,  0,   1,
                           127,   200,  255,           1000, 2147483647.0, 3e9, 1e38};
  // The order is part of the rule. colChar comes before colUnsignedChar, so 0 .. 127 must give
  // colChar although both could hold it.
  const unsigned char order[] = {colChar, colUnsignedChar, colInt, colUnsignedInt, colFloat, colDouble};
  for (const double min : bounds)
    for (const double max : bounds) {
      // 0 .. 0 stands for no range, and its colInt is a default and not the narrowest fit.
      if (min > max || (min == 0 && max == 0)) continue;
      const unsigned char kind = detail::NarrowestKind(min, max);
      EXPECT_TRUE(detail::KindHoldsRange(kind, min, max));
      for (const unsigned char narrower : order) {
        // Kinds after the chosen one may hold the range too, so the check ends here.
        if (narrower == kind) break;
        EXPECT_FALSE(detail::KindHoldsRange(narrower, min, max)) << min << " " << max;
      }
    }
}

TEST(ColumnRules, WholeConversionsSaturate) {
  // Converting a double outside the int32_t range is undefined in C++, so the helper must stop at
  // the nearest end itself. NaN has no nearest end and gives 0. Fractions are cut toward zero, so
  // -7.9 gives -7 and not -8.
  EXPECT_EQ(detail::TruncateToLong(3e9), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(detail::TruncateToLong(-3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(detail::TruncateToLong(-7.9), -7);
  EXPECT_EQ(detail::TruncateToLong(std::nan("")), 0);
  // Whole texts are clamped to the given limits, even when the number is far too long for an
  // integer type, and reading stops at the first character that is no digit, so "17x" gives 17.
  EXPECT_EQ(detail::ReadWhole("70000", 0, 65535), 65535);
  EXPECT_EQ(detail::ReadWhole("-5", 0, 255), 0);
  EXPECT_EQ(detail::ReadWhole("99999999999999999999999", 0, 255), 255);
  EXPECT_EQ(detail::ReadWhole("17x", 0, 255), 17);
  EXPECT_EQ(detail::ReadReal("2.5e1"), 25.0);
  // Reals behave differently: a value that overflows a double becomes 0 instead of the largest
  // one.
  EXPECT_EQ(detail::ReadReal("1e999"), 0.0);
  EXPECT_EQ(detail::ReadReal("abc"), 0.0);
}

TEST(ColumnRules, RangeTextsCorrectDefaults) {
  struct Case {
    unsigned char kind;
    double min;
    double max;
    const char* defaultText;
    const char* range;
    const char* corrected;
  };
  // A default outside the bounds goes to the minimum and not to the nearer end: 500 in 0 .. 100
  // becomes 0. An empty text reads as 0, so with 0.5 .. 2.5 it is raised to 0.5. Bounds of 0 and 0
  // do not limit, so 123456 stays. Real defaults are rewritten with 14 decimals even when the
  // value is unchanged.
  const Case cases[] = {
      {colInt, 0, 100, "500", "0 .. 100", "0"},
      {colInt, 10, 100, "-5", "10 .. 100", "10"},
      {colInt, 0, 100, "42.9", "0 .. 100", "42"},
      {colInt, 0, 0, "", "0 .. 0", "0"},
      {colChar, -5.7, 5.7, "3", "-5 .. 5", "3"},
      {colDouble, 0.5, 2.5, "", "0.5 .. 2.5", "5.00000000000000e-01"},
      {colFloat, 0.5, 2.5, "1.7", "0.5 .. 2.5", "1.70000000000000e+00"},
      {colFloat, 0, 0, "123456", "0 .. 0", "1.23456000000000e+05"},
      {colDouble, 0, 0, "1e999", "0 .. 0", "0.00000000000000e+00"},
  };
  for (const Case& c : cases) {
    StHeader header = Header(c.kind, c.min, c.max, c.defaultText);
    // RangeText does more than return a text: it also corrects the default in the header. It must
    // therefore run before GetDefault is checked.
    EXPECT_EQ(detail::RangeText(header, StructureGrid::typeGrid), c.range) << c.defaultText;
    EXPECT_EQ(header.GetDefault(), c.corrected) << c.defaultText;
  }
}

// With a limit of 3, five characters are cut to "abc", but four are left alone, being just one too
// long. A limit of 0 means no limit, so 300 characters survive.
TEST(ColumnRules, TextLengthCutsOnlyWhatIsMoreThanOneLonger) {
  StHeader five = Header(colString, 0, 0, "abcde");
  five.SetMaxLength(3);
  EXPECT_EQ(detail::RangeText(five, StructureGrid::typeGrid), "3");
  EXPECT_EQ(five.GetDefault(), "abc");
  StHeader four = Header(colString, 0, 0, "abcd");
  four.SetMaxLength(3);
  detail::RangeText(four, StructureGrid::recordGrid);
  EXPECT_EQ(four.GetDefault(), "abcd");
  StHeader unlimited = Header(colString, 0, 0, std::string(300, 'x'));
  EXPECT_EQ(detail::RangeText(unlimited, StructureGrid::typeGrid), "0");
  EXPECT_EQ(unlimited.GetDefault().size(), 300u);
}

TEST(ColumnRules, ListAndRecordTexts) {
  StHeader list = Header(colInt, 0, 100, "500");
  list.SetValueList(new PArray<std::string>());
  EXPECT_EQ(Cp1251ToUtf8(detail::RangeText(list, StructureGrid::typeGrid)), "Показать список");
  // A value list takes the place of the range, so the default of 500 is not corrected although it
  // lies outside 0 .. 100.
  EXPECT_EQ(list.GetDefault(), "500");
  EXPECT_EQ(Cp1251ToUtf8(detail::KindText(list)), "Список целых");
  StHeader record = Header(colRecord, 0, 0, " ");
  EXPECT_EQ(Cp1251ToUtf8(detail::RangeText(record, StructureGrid::typeGrid)), "Показать запись");
  EXPECT_EQ(detail::RangeText(record, StructureGrid::recordGrid), "");
  // The record kind is decided before the list, so a record that also has a value list is still
  // named as a plain record.
  record.SetValueList(new PArray<std::string>());
  EXPECT_EQ(Cp1251ToUtf8(detail::KindText(record)), "Запись");
}

TEST(ColumnRules, KindTexts) {
  struct Case {
    unsigned char kind;
    bool list;
    const char* text;
  };
  // Codes without a name of their own, 0 and colRawBlock, fall back to the whole-number text. For
  // 0 the list prefix is missing too, even though a list is set.
  const Case cases[] = {
      {colChar, false, "Целый"},           {colLong, true, "Список целых"},
      {colFloat, false, "Действительный"}, {colDouble, true, "Список действительных"},
      {colString, false, "Строка"},        {colString, true, "Список строк"},
      {colRecord, false, "Запись"},        {0, true, "Целый"},
      {colRawBlock, false, "Целый"},
  };
  for (const Case& c : cases) {
    StHeader header;
    header.SetKind(c.kind);
    if (c.list) header.SetValueList(new PArray<std::string>());
    EXPECT_EQ(Cp1251ToUtf8(detail::KindText(header)), c.text) << int(c.kind);
  }
}

TEST(ColumnRules, CellRangesOfTheTwoGrids) {
  struct Case {
    unsigned char kind;
    int32_t typeMin, typeMax, recordMin, recordMax;
  };
  constexpr int32_t lo = std::numeric_limits<int32_t>::min();
  constexpr int32_t hi = std::numeric_limits<int32_t>::max();
  // The two grids differ for colInt and colUnsignedInt: the type grid uses 16-bit limits, the
  // record grid goes up to the 32-bit signed maximum. The other kinds have the same limits in
  // both.
  const Case cases[] = {
      {colChar, -128, 127, -128, 127},   {colUnsignedChar, 0, 255, 0, 255}, {colInt, -32768, 32767, lo, hi},
      {colUnsignedInt, 0, 65535, 0, hi}, {colLong, lo, hi, lo, hi},
  };
  for (const Case& c : cases) {
    StHeader header = Header(c.kind, 0, 0, "0");
    // Neither starting value occurs among the expected results, so an output left unset by the
    // first call would be noticed.
    int32_t min = 1, max = 0;
    detail::WholeCellRange(header, StructureGrid::typeGrid, min, max);
    EXPECT_EQ(min, c.typeMin);
    EXPECT_EQ(max, c.typeMax);
    detail::WholeCellRange(header, StructureGrid::recordGrid, min, max);
    EXPECT_EQ(min, c.recordMin);
    EXPECT_EQ(max, c.recordMax);
  }
  // A range set in the header replaces the limits of the kind, with its fractions cut toward zero.
  StHeader ranged = Header(colInt, -10.9, 100.7, "0");
  int32_t min = 0, max = 0;
  detail::WholeCellRange(ranged, StructureGrid::typeGrid, min, max);
  EXPECT_EQ(min, -10);
  EXPECT_EQ(max, 100);
  double rmin = 0, rmax = 0;
  StHeader real = Header(colFloat, 0.5, 2.5, "1");
  detail::RealCellRange(real, rmin, rmax);
  EXPECT_EQ(rmin, 0.5);
  EXPECT_EQ(rmax, 2.5);
  // Once the bounds are 0 and 0, the cell falls back to the limits of the real kind, which are
  // wider for colDouble.
  real.SetMin(0), real.SetMax(0);
  detail::RealCellRange(real, rmin, rmax);
  EXPECT_EQ(rmax, 3.4e37);
  real.SetKind(colDouble);
  detail::RealCellRange(real, rmin, rmax);
  EXPECT_EQ(rmin, -1.7e307);
}

// Text and record columns get a single space so that their default is not empty, numbers get "0",
// and a default that is already there is kept.
TEST(ColumnRules, EmptyDefaults) {
  StHeader text = Header(colString, 0, 0, "");
  detail::FillEmptyDefault(text);
  EXPECT_EQ(text.GetDefault(), " ");
  StHeader record = Header(colRecord, 0, 0, "");
  detail::FillEmptyDefault(record);
  EXPECT_EQ(record.GetDefault(), " ");
  StHeader number = Header(colFloat, 0, 0, "");
  detail::FillEmptyDefault(number);
  EXPECT_EQ(number.GetDefault(), "0");
  StHeader kept = Header(colInt, 0, 0, "7");
  detail::FillEmptyDefault(kept);
  EXPECT_EQ(kept.GetDefault(), "7");
}

TEST(ColumnRules, CTypeNames) {
  // The kind code is the index into this table, so the entries must stay in code order. 0, 9 and
  // 10 share the name "record".
  const char* names[] = {"record", "char",   "unsigned char", "int",    "unsigned int", "long",
                         "float",  "double", "string",        "record", "record"};
  for (unsigned char kind = 0; kind <= 10; ++kind) EXPECT_STREQ(detail::CTypeName(kind), names[kind]);
}

} // namespace

/*
 * Tests how RenumberOldType brings a type with an outdated number up to date: it replaces the
 * number, turns one column into a float column and, for one row of the table, also inserts a
 * column. The types are built with a chosen number of headers, so that the column concerned is
 * either there or missing.
 */
#include "vrtattr/model/old_type_number.h"

#include <gtest/gtest.h>

#include "vrtattr/model/header.h"

namespace {

const char* const kVariant = "\xC8\xF1\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5";

// A new type already has headers, so at most one of the two loops runs, adding or deleting until
// the count fits.
AtAttributeType TypeWithHeaders(double number, int headers) {
  AtAttributeType t;
  t.SetNumber(number);
  bool changed = false;
  while (static_cast<int>(t.GetHeaders().Count()) < headers) t.Add(new StHeader(), 0, changed);
  while (static_cast<int>(t.GetHeaders().Count()) > headers) t.Del(0, changed);
  return t;
}

TEST(OldTypeNumber, EveryRowRenumbersAndMakesItsColumnFloat) {
  for (int row = 0; row < kOldTypeNumberRows; ++row) {
    AtAttributeType t = TypeWithHeaders(OldTypeNumberTable[row].oldNumber, 8);
    ASSERT_TRUE(RenumberOldType(t)) << row;
    EXPECT_EQ(t.GetNumber(), OldTypeNumberTable[row].newNumber) << row;
    // The table counts columns before the insertion, so column 3 of the variant row ends up as
    // column 4.
    const int column = OldTypeNumberTable[row].column + (row == kOldTypeRowWithVariant ? 1 : 0);
    EXPECT_EQ(t.GetHeaders()[column]->GetKind(), colFloat) << row;
    EXPECT_EQ(t.GetHeaders().Count(), row == kOldTypeRowWithVariant ? 9u : 8u) << row;
  }
}

TEST(OldTypeNumber, RowFiveGainsTheVariantColumnAfterColumnOne) {
  AtAttributeType t = TypeWithHeaders(140060674460.0, 4);
  ASSERT_TRUE(RenumberOldType(t));
  EXPECT_EQ(t.GetNumber(), 81764182256.0);
  ASSERT_EQ(t.GetHeaders().Count(), 5u);
  EXPECT_EQ(t.GetHeaders()[2]->GetName(), kVariant);
  EXPECT_EQ(t.GetHeaders()[2]->GetDefault(), "2");
  EXPECT_EQ(t.GetHeaders()[4]->GetKind(), colFloat);

  // With a single header there is no column 1 to follow, so the new column goes to the end, at
  // index 1.
  AtAttributeType one = TypeWithHeaders(140060674460.0, 1);
  ASSERT_TRUE(RenumberOldType(one));
  ASSERT_EQ(one.GetHeaders().Count(), 2u);
  EXPECT_EQ(one.GetHeaders()[1]->GetName(), kVariant);
}

TEST(OldTypeNumber, OtherNumbersAndMissingColumnsChangeNothingMore) {
  AtAttributeType other = TypeWithHeaders(140060674460.001, 4);
  EXPECT_FALSE(RenumberOldType(other));
  EXPECT_EQ(other.GetNumber(), 140060674460.001);
  // The column to convert lies beyond these two headers, so only the number changes, and the call
  // still returns true.
  AtAttributeType few = TypeWithHeaders(308437807397.0, 2);
  ASSERT_TRUE(RenumberOldType(few));
  EXPECT_EQ(few.GetNumber(), 313277777065.0);
  EXPECT_NE(few.GetHeaders()[0]->GetKind(), colFloat);
  EXPECT_NE(few.GetHeaders()[1]->GetKind(), colFloat);
}

} // namespace

/*
 * Finds old attribute type numbers in a table and brings a type to its new number and shape.
 * AtObjAttribute::Renumber makes the matching change to values, so the two must be changed
 * together.
 */
#include "vrtattr/model/old_type_number.h"

#include <cmath>

#include "vrtattr/model/header.h"

const OldTypeNumberRow OldTypeNumberTable[kOldTypeNumberRows] = {
    {308437807397.0, 313277777065.0, 4}, {243988490856.0, 297327484710.0, 4},
    {212644105461.0, 248802899800.0, 6}, {226603723284.0, 274996116526.0, 2},
    {174208211853.0, 119337381023.0, 4}, {140060674460.0, 81764182256.0, 3},
    {101184342340.0, 265696573173.0, 4}, {101974208512.0, 104141355891.0, 4},
};

int FindOldTypeNumberRow(double number) {
  for (int i = 0; i < kOldTypeNumberRows; ++i) {
    if (std::fabs(OldTypeNumberTable[i].oldNumber - number) < detail::kTypeNumberTolerance) return i;
  }
  return -1;
}

bool RenumberOldType(AtAttributeType& type) {
  const int row = FindOldTypeNumberRow(type.GetNumber());
  if (row < 0) return false;
  type.SetNumber(OldTypeNumberTable[row].newNumber);
  bool changed = false;
  // Done before the new header is inserted, because the table's column is an index into the old
  // layout.
  type.ChangeType(OldTypeNumberTable[row].column, colFloat, changed);
  if (row == kOldTypeRowWithVariant) {
    const int count = static_cast<int>(type.GetHeaders().Count());
    if (count > 0) {
      StHeader* variant = new StHeader();
      // "Исполнение" in the system's code page.
      variant->SetName("\xC8\xF1\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5");
      variant->SetDefault("2");
      // A header that Add refuses still belongs to this function and is deleted here.
      if (!type.Add(variant, count > 1 ? 1 : 0, changed)) delete variant;
    }
  }
  return true;
}

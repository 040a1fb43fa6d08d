// The renumbering of the built-in types of old libraries: eight old type numbers, the numbers that
// replace them and the column that became a float column. Values read and the types of an old
// library being converted are renumbered by the same table.
#pragma once

#include "vrtattr/model/attribute_type.h"

struct OldTypeNumberRow {
  double oldNumber;
  double newNumber;
  int column; // the column (header) whose kind becomes float
};

constexpr int kOldTypeNumberRows = 8;
// The row of the old number that also gains a column "Исполнение" after column 1.
constexpr int kOldTypeRowWithVariant = 5;
extern const OldTypeNumberRow OldTypeNumberTable[kOldTypeNumberRows];

// The first row whose old number is within detail::kTypeNumberTolerance of `number`, or -1.
int FindOldTypeNumberRow(double number);

// Renumbers `type` when its number is an old one: the new number, the row's header made float
// (keeping its list flag; a missing header changes nothing), and for row kOldTypeRowWithVariant a
// default header "Исполнение" with the default text "2" inserted after header 1 (after header 0 for
// a type of one header). True when a row applied.
bool RenumberOldType(AtAttributeType& type);

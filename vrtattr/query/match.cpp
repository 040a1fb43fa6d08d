/*
 * Decides whether a row of attribute values satisfies a list of column queries. MatchTable tries
 * the rows in turn, and MatchRow needs every tested column to pass. MatchCell chooses number, text
 * or record matching by the column's kind, not the query's; a record goes back into MatchRow with
 * its sub-columns and the same row index.
 */
#include "vrtattr/query/match.h"

#include <cstdint>

#include "platform/vrtsys/system/search.h"

namespace {

// The numeric cell as a double; false for a kind that holds no number or a missing cell.
bool CellNumber(const Column& column, int row, double& x) {
  const void* cell = column[row];
  if (cell == nullptr) return false;
  switch (column.GetKind()) {
  case colChar:
    x = *static_cast<const signed char*>(cell);
    return true;
  case colUnsignedChar:
    x = *static_cast<const unsigned char*>(cell);
    return true;
  case colInt:
  case colLong:
    x = *static_cast<const int32_t*>(cell);
    return true;
  case colUnsignedInt:
    x = *static_cast<const uint32_t*>(cell);
    return true;
  case colFloat:
    // Widening is exact but does not restore decimals: a float cell of 0.1 differs from the double
    // 0.1, so an equality condition on 0.1 fails for it.
    x = *static_cast<const float*>(cell);
    return true;
  case colDouble:
    x = *static_cast<const double*>(cell);
    return true;
  default:
    return false;
  }
}

bool MatchCell(const AtAttrQuery& query, const Column& column, int row) {
  switch (column.GetKind()) {
  case colChar:
  case colUnsignedChar:
  case colInt:
  case colUnsignedInt:
  case colLong:
  case colFloat:
  case colDouble: {
    double x = 0.0;
    // The cell is fetched first, so a missing one fails even an AND query without conditions.
    return CellNumber(column, row, x) && MatchNumber(x, query);
  }
  case colString: {
    const void* cell = column[row];
    return cell != nullptr && MatchText(*static_cast<const std::string*>(cell), query);
  }
  case colRecord: {
    const PArray<Column>* fields = column.GetSubColumns();
    if (fields == nullptr || query.fieldQueries == nullptr) return false;
    return MatchRow(*query.fieldQueries, *fields, row);
  }
  default:
    return true;
  }
}

} // namespace

bool MatchCondition(double x, const AtAttrQuery& query, int i) {
  if (i < 0 || static_cast<unsigned>(i) >= query.conditions.Count()) return false;
  const AtStCondition* c = query.conditions[static_cast<unsigned>(i)];
  if (c == nullptr) return false;
  switch (c->relation) {
  case relEqual:
    return x == c->value;
  case relNotEqual:
    // A NaN cell satisfies this relation only; every other comparison with it is false.
    return x != c->value;
  case relGreater:
    return x > c->value;
  case relLess:
    return x < c->value;
  case relGreaterOrEqual:
    return x >= c->value;
  case relLessOrEqual:
    return x <= c->value;
  default:
    return false;
  }
}

bool MatchNumber(double x, const AtAttrQuery& query) {
  const bool isAnd = query.isAnd != 0;
  const unsigned n = query.conditions.Count();
  // The first condition that settles the result ends the loop. For x = 5 with "> 3" and "< 4", OR
  // gives true at the first, AND gives false at the second.
  for (unsigned i = 0; i < n; ++i) {
    const bool holds = MatchCondition(x, query, static_cast<int>(i));
    if (holds && !isAnd) return true;
    if (!holds && isAnd) return false;
  }
  return isAnd;
}

bool MatchText(const std::string& text, const AtAttrQuery& query) {
  const bool isAnd = query.isAnd != 0;
  for (const std::string* sub : query.substrings) {
    // A search result of 0 counts as found; only a negative one is a miss.
    const bool holds =
        sub != nullptr && (sub->empty() || Search_Substring_In_String(text.c_str(), sub->c_str(),
                                                                      query.caseSensitive != 0) >= 0);
    if (holds && !isAnd) return true;
    if (!holds && isAnd) return false;
  }
  return isAnd;
}

bool MatchRow(const PArray<AtAttrQuery>& queries, const PArray<Column>& columns, int row) {
  // Queries and columns pair by index, so unequal counts leave no valid pairing and the row fails
  // before any index is used.
  if (queries.Count() != columns.Count()) return false;
  for (unsigned i = 0; i < columns.Count(); ++i) {
    const Column* column = columns[i];
    const AtAttrQuery* query = queries[i];
    if (column == nullptr || query == nullptr) continue;
    if (!MatchCell(*query, *column, row)) return false;
  }
  return true;
}

bool MatchTable(const PArray<AtAttrQuery>& queries, const AtObjAttribute& value) {
  const int rows = value.RowCount();
  for (int r = 0; r < rows; ++r)
    if (MatchRow(queries, value.GetColumns(), r)) return true;
  return false;
}

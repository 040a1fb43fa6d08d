// Conditions on attribute values: one comparison of a number (AtStCondition) and the condition on
// one column of a value (AtAttrQuery). Conditions live only in memory; nothing here is stored.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"

// The relation codes of a comparison; any other code never holds.
constexpr int32_t relEqual = 0;
constexpr int32_t relNotEqual = 1;
constexpr int32_t relGreater = 2;
constexpr int32_t relLess = 3;
constexpr int32_t relGreaterOrEqual = 4;
constexpr int32_t relLessOrEqual = 5;

// The kinds of a query, after the kind of the column it tests (see MakeDefaultQuery).
constexpr uint32_t queryInteger = 1;   // column kinds 1-5 and every kind not named below: conditions
constexpr uint32_t queryReal = 2;      // column kinds 6 and 7: conditions
constexpr uint32_t querySubstring = 3; // column kind 8: substrings, caseSensitive
constexpr uint32_t queryRecord = 4;    // column kind 9: fieldQueries

// One comparison of a number with `value` by `relation`. Copied member by member.
class AtStCondition {
public:
  // Value 0, relation equal.
  AtStCondition() = default;
  AtStCondition(double v, int32_t r) : value(v), relation(r) {}

  double value = 0.0;
  int32_t relation = relEqual;
};

// The condition on one column: comparisons (kinds 1 and 2) or substrings (kind 3), joined by AND
// (isAnd 1) or OR, or one query per field of a record column (kind 4). Owns its parts; texts are
// code-page (CP1251) bytes.
class AtAttrQuery {
public:
  // AND, the given kind, no parts, case-sensitive, no field queries.
  explicit AtAttrQuery(uint32_t queryKind);
  // Empty arrays and no field queries, then assignment.
  AtAttrQuery(const AtAttrQuery& other);
  // Copies caseSensitive, kind and isAnd; replaces the conditions and substrings by copies of the
  // source's; deletes its own field queries and, when the source has some, takes deep copies of
  // them (recursively) in a new owning array. Null entries stay null at their places.
  AtAttrQuery& operator=(const AtAttrQuery& other);
  // Deletes the field queries with their array, then the substrings, then the conditions.
  ~AtAttrQuery();

  // Appends a copy of the comparison / of the substring.
  void AddCondition(const AtStCondition& condition) { conditions.Add(new AtStCondition(condition)); }
  void AddSubstring(const std::string& text) { substrings.Add(new std::string(text)); }
  // Takes `queries` (made owning) as the field queries, deleting those held before; null deletes
  // them.
  void SetFieldQueries(PArray<AtAttrQuery>* queries);

  unsigned char isAnd;
  uint32_t kind;
  PArray<AtStCondition> conditions;
  PArray<std::string> substrings;
  unsigned char caseSensitive;
  PArray<AtAttrQuery>* fieldQueries;
};

namespace detail {
// Empties `target` (deleting its items) and fills it with deep copies of the source's items, null
// entries kept null; `target` is made owning. Nothing for the array itself.
void CopyQueries(PArray<AtAttrQuery>& target, const PArray<AtAttrQuery>& source);
} // namespace detail

// The text forms of conditions and queries, as the condition dialogs list them. Texts are code-page
// (CP1251) bytes, from the strings of the library's resource module.
#pragma once

#include <cstdint>
#include <string>

#include "vrtattr/query/attr_query.h"

// String resources of the conditions.
enum : uint32_t {
  idsRelEqual = 16174,          // "Равно"
  idsRelNotEqual = 16176,       // "Не равно"
  idsRelGreater = 16178,        // "Больше"
  idsRelLess = 16180,           // "Меньше"
  idsRelGreaterOrEqual = 16182, // "Больше или равно"
  idsRelLessOrEqual = 16184,    // "Меньше или равно"
  idsQueryAnd = 16198,          // "  И  ", the joiner of an AND query
  idsQueryOr = 16199,           // " ИЛИ ", the joiner of an OR query
};

// The string id of a relation's text; 0 for a code outside 0 to 5.
uint32_t RelationTextId(int32_t relation);
// The relation's text, two spaces and the value as "%g" writes it in the C locale; a relation
// outside 0 to 5 gives the two spaces and the value only. (relation 2, value 5: "Больше  5".)
std::string ConditionText(const AtStCondition& condition);
// Kinds 1 and 2: the condition texts in order; kind 3: the substrings in order; joined by string
// 16198 for AND, 16199 for OR. Empty for a query without parts, for kind 4 and every other kind.
// Null entries are left out.
std::string QueryText(const AtAttrQuery& query);

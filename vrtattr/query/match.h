// Matching of attribute values against queries, as the selection by attribute values runs it.
// Numbers are compared as doubles, exactly, without tolerance.
#pragma once

#include <string>

#include "core/containers/parray.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/query/attr_query.h"

// Condition i of the query holds for x; false for i outside the conditions, a null condition and a
// relation outside 0 to 5.
bool MatchCondition(double x, const AtAttrQuery& query, int i);
// AND: every condition holds (true without conditions); OR: some condition holds (false without).
bool MatchNumber(double x, const AtAttrQuery& query);
// The same folding over the substrings: one holds when it is empty or found in the code-page text
// (Search_Substring_In_String with the query's caseSensitive). A null substring never holds.
bool MatchText(const std::string& text, const AtAttrQuery& query);
// Every column's cell at `row` satisfies the query of its index: numeric cells by MatchNumber,
// strings by MatchText, a record column by MatchRow over its sub-columns and the query's field
// queries (false when either is missing); raw blocks and other kinds are not tested, nor a null
// column or a null query. A tested column without a cell at `row` fails. False when the counts
// differ.
bool MatchRow(const PArray<AtAttrQuery>& queries, const PArray<Column>& columns, int row);
// Some row of the value (0 to RowCount() - 1, in order) satisfies MatchRow; false without rows.
bool MatchTable(const PArray<AtAttrQuery>& queries, const AtObjAttribute& value);

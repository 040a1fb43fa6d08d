// The empty query that fits a column header.
#pragma once

#include <cstdint>

#include "vrtattr/model/header.h"
#include "vrtattr/query/attr_query.h"

// The query kind for a column kind: 1 for kinds 1-5 and every kind not named, 2 for 6 and 7, 3 for
// 8, 4 for 9.
uint32_t QueryKindOfColumn(unsigned char columnKind);
// A new query (the caller's) of the header's query kind; for a record header, kind 4 with one field
// query made the same way per field header, field 0 included, recursively (a null field header
// gives the default integer query, so the field queries keep the fields' places).
AtAttrQuery* MakeDefaultQuery(const StHeader& header);

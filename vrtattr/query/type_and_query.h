// The column conditions of one attribute type, bound to the type's number.
#pragma once

#include "core/containers/parray.h"
#include "vrtattr/query/attr_query.h"

// For a string or number type at most one query (on its value column, column 1); for a table type
// one query per column header, column 0 included, in column order. Owns its queries.
class AtTypeAndQuery {
public:
  // The number and no queries.
  explicit AtTypeAndQuery(double number) : typeNumber(number) {}
  // The number and deep copies of the queries.
  AtTypeAndQuery(const AtTypeAndQuery& other);
  // Copies the number and replaces the queries by deep copies of the source's.
  AtTypeAndQuery& operator=(const AtTypeAndQuery& other);
  // Deletes the queries (the owning array does).
  ~AtTypeAndQuery() = default;

  double typeNumber;
  PArray<AtAttrQuery> queries;
};

/*
 * Copies a type's number together with deep copies of its queries, so that two objects share no
 * query.
 */
#include "vrtattr/query/type_and_query.h"

AtTypeAndQuery::AtTypeAndQuery(const AtTypeAndQuery& other) : typeNumber(other.typeNumber) {
  detail::CopyQueries(queries, other.queries);
}

AtTypeAndQuery& AtTypeAndQuery::operator=(const AtTypeAndQuery& other) {
  if (&other == this) return *this;
  typeNumber = other.typeNumber;
  detail::CopyQueries(queries, other.queries);
  return *this;
}

/*
 * Builds a tree of queries shaped like a column header, one node per nested field, so that
 * MatchRow finds as many queries as columns.
 */
#include "vrtattr/query/default_query.h"

uint32_t QueryKindOfColumn(unsigned char columnKind) {
  switch (columnKind) {
  case colFloat:
  case colDouble:
    return queryReal;
  case colString:
    return querySubstring;
  case colRecord:
    return queryRecord;
  default:
    return queryInteger;
  }
}

AtAttrQuery* MakeDefaultQuery(const StHeader& header) {
  AtAttrQuery* query = new AtAttrQuery(QueryKindOfColumn(header.GetKind()));
  if (query->kind != queryRecord) return query;
  // Set even when the header has no field headers, since MatchCell rejects a record whose
  // fieldQueries is null.
  PArray<AtAttrQuery>* fields = new PArray<AtAttrQuery>();
  if (const PArray<StHeader>* headers = header.GetFieldHeaders()) {
    for (const StHeader* field : *headers)
      fields->Add(field != nullptr ? MakeDefaultQuery(*field) : new AtAttrQuery(queryInteger));
  }
  query->SetFieldQueries(fields);
  return query;
}

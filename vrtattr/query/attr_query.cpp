/*
 * Gives queries deep-copy value semantics: assignment clones the conditions and substrings and,
 * through CopyQueries, the whole tree of field queries. The copy constructor sets fieldQueries to
 * null first, so that assignment has no stray pointer to delete. After construction that pointer
 * changes only in SetFieldQueries, which frees the array it replaces.
 */
#include "vrtattr/query/attr_query.h"

namespace {

template <class T>
void CopyItems(PArray<T>& target, const PArray<T>& source) {
  // Without this check the flush would delete the very items about to be copied.
  if (&target == &source) return;
  target.Flush(doDelete);
  target.SetOwns(true);
  for (const T* item : source) target.Add(item != nullptr ? new T(*item) : nullptr);
}

} // namespace

AtAttrQuery::AtAttrQuery(uint32_t queryKind)
    : isAnd(1), kind(queryKind), caseSensitive(1), fieldQueries(nullptr) {}

AtAttrQuery::AtAttrQuery(const AtAttrQuery& other)
    : isAnd(1), kind(0), caseSensitive(1), fieldQueries(nullptr) {
  *this = other;
}

AtAttrQuery& AtAttrQuery::operator=(const AtAttrQuery& other) {
  if (&other == this) return *this;
  caseSensitive = other.caseSensitive;
  kind = other.kind;
  isAnd = other.isAnd;
  CopyItems(conditions, other.conditions);
  CopyItems(substrings, other.substrings);
  // The copies are made before the own field queries go, so that a source nested in them stays
  // valid while it is read.
  PArray<AtAttrQuery>* copies = nullptr;
  // Null and an empty array stay distinct: MatchCell fails a record query whose fieldQueries is
  // null, while an empty array matches a record without sub-columns.
  if (other.fieldQueries != nullptr) {
    copies = new PArray<AtAttrQuery>();
    detail::CopyQueries(*copies, *other.fieldQueries);
  }
  SetFieldQueries(copies);
  return *this;
}

AtAttrQuery::~AtAttrQuery() {
  SetFieldQueries(nullptr);
  substrings.Flush(doDelete);
  conditions.Flush(doDelete);
}

void AtAttrQuery::SetFieldQueries(PArray<AtAttrQuery>* queries) {
  // Passing in the array already held must not free it.
  if (queries == fieldQueries) return;
  PArray<AtAttrQuery>* old = fieldQueries;
  fieldQueries = queries;
  if (queries != nullptr) queries->SetOwns(true);
  if (old != nullptr) {
    old->Flush(doDelete);
    delete old;
  }
}

namespace detail {

void CopyQueries(PArray<AtAttrQuery>& target, const PArray<AtAttrQuery>& source) {
  CopyItems(target, source);
}

} // namespace detail

/*
 * Checks the query built from a column header when no conditions have been entered yet. The column
 * kind decides the query kind, and a record header yields a query with one nested query for each
 * field, in field order. The result is an AND without conditions or substrings. Headers are built
 * by the local helpers, and the returned query belongs to the test.
 */
#include "vrtattr/query/default_query.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The caller owns the header until it is put into a record's field array.
StHeader* Header(unsigned char kind) {
  auto* h = new StHeader();
  h->SetKind(kind);
  return h;
}

// A record header of the given field kinds; a record field gets the fields of `inner`.
StHeader* Record(std::initializer_list<unsigned char> kinds, StHeader* inner = nullptr) {
  StHeader* rec = Header(colRecord);
  auto* fields = new PArray<StHeader>();
  for (unsigned char k : kinds) {
    // Only the first record kind takes inner. Later ones become records without fields, because
    // inner is null by then.
    if (k == colRecord && inner != nullptr) {
      fields->Add(inner);
      inner = nullptr;
    } else {
      fields->Add(Header(k));
    }
  }
  rec->SetFieldHeaders(fields);
  // Frees inner when no kind in the list was a record; after it has been taken this deletes null,
  // which does nothing.
  delete inner;
  return rec;
}

void ExpectEmptyAnd(const AtAttrQuery& q) {
  EXPECT_EQ(q.isAnd, 1);
  EXPECT_EQ(q.caseSensitive, 1);
  EXPECT_EQ(q.conditions.Count(), 0u);
  EXPECT_EQ(q.substrings.Count(), 0u);
}

TEST(MakeDefaultQuery, KindFollowsTheColumnKind) {
  // Every kind a header's four kind bits can hold; the list flag does not count.
  const uint32_t expected[16] = {1, 1, 1, 1, 1, 1, 2, 2, 3, 4, 1, 1, 1, 1, 1, 1};
  for (unsigned char kind = 0; kind < 16; ++kind) {
    EXPECT_EQ(QueryKindOfColumn(kind), expected[kind]) << int(kind);
    // Records get field queries, which the checks below rule out, so they have their own tests.
    if (kind == colRecord) continue;
    for (bool list : {false, true}) {
      StHeader h;
      h.SetKind(kind);
      // A list of allowed values must not change the query kind, so each kind is tried with and
      // without one.
      if (list) h.SetValueList(new PArray<std::string>());
      std::unique_ptr<AtAttrQuery> q(MakeDefaultQuery(h));
      EXPECT_EQ(q->kind, expected[kind]) << int(kind);
      EXPECT_EQ(q->fieldQueries, nullptr);
      ExpectEmptyAnd(*q);
    }
  }
}

TEST(MakeDefaultQuery, RecordGetsOneQueryPerFieldRecursively) {
  std::unique_ptr<StHeader> rec(
      Record({colUnsignedInt, colString, colRecord, colFloat}, Record({colUnsignedInt, colDouble, colChar})));
  std::unique_ptr<AtAttrQuery> q(MakeDefaultQuery(*rec));
  EXPECT_EQ(q->kind, queryRecord);
  ExpectEmptyAnd(*q);
  ASSERT_NE(q->fieldQueries, nullptr);
  // The array must own the nested queries, as q is the only thing the test frees.
  EXPECT_TRUE(q->fieldQueries->Owns());
  ASSERT_EQ(q->fieldQueries->Count(), 4u);
  const uint32_t kinds[] = {queryInteger, querySubstring, queryRecord, queryReal};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ((*q->fieldQueries)[i]->kind, kinds[i]) << i;
    ExpectEmptyAnd(*(*q->fieldQueries)[i]);
  }
  const AtAttrQuery& inner = *(*q->fieldQueries)[2];
  ASSERT_NE(inner.fieldQueries, nullptr);
  ASSERT_EQ(inner.fieldQueries->Count(), 3u);
  EXPECT_EQ((*inner.fieldQueries)[0]->kind, queryInteger);
  EXPECT_EQ((*inner.fieldQueries)[1]->kind, queryReal);
  EXPECT_EQ((*inner.fieldQueries)[2]->kind, queryInteger);
  // Only records have a field array; other kinds keep a null pointer, not an empty array.
  EXPECT_EQ((*inner.fieldQueries)[2]->fieldQueries, nullptr);
}

TEST(MakeDefaultQuery, RecordWithoutFieldsGetsAnEmptyArray) {
  StHeader rec;
  rec.SetKind(colRecord);
  std::unique_ptr<AtAttrQuery> q(MakeDefaultQuery(rec));
  EXPECT_EQ(q->kind, queryRecord);
  // A record without fields differs from a plain column: its array exists and has length zero.
  ASSERT_NE(q->fieldQueries, nullptr);
  EXPECT_EQ(q->fieldQueries->Count(), 0u);
}

} // namespace

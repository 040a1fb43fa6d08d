/*
 * Checks that attribute queries, and the pairs of a type number with its queries, copy by value
 * through their whole tree. A nested sample query is copied or assigned, then walked side by side
 * with its source to prove equal contents in separate objects. Sources are often deleted or
 * flushed before the copy is read again, which would expose a shared part. The awkward assignments
 * are covered too: from itself, from a query inside the target, and over a target that already
 * holds more.
 */
#include "vrtattr/query/attr_query.h"

#include <gtest/gtest.h>

#include <string>

#include "vrtattr/query/type_and_query.h"

namespace {

// A record query of two levels: field 0 integer (> 1), field 1 substring ("ab" OR "cd", case
// ignored), field 2 a record of one real field (<= 2.5).
AtAttrQuery* NestedQuery() {
  // The caller deletes only the returned query. The field arrays and the queries in them belong to
  // their parent once SetFieldQueries has been called, so they must not be deleted separately.
  auto* q = new AtAttrQuery(queryRecord);
  auto* fields = new PArray<AtAttrQuery>();
  auto* f0 = new AtAttrQuery(queryInteger);
  f0->AddCondition(AtStCondition(1.0, relGreater));
  auto* f1 = new AtAttrQuery(querySubstring);
  f1->isAnd = 0;
  f1->caseSensitive = 0;
  f1->AddSubstring("ab");
  f1->AddSubstring("cd");
  auto* f2 = new AtAttrQuery(queryRecord);
  auto* inner = new PArray<AtAttrQuery>();
  auto* r = new AtAttrQuery(queryReal);
  r->AddCondition(AtStCondition(2.5, relLessOrEqual));
  inner->Add(r);
  f2->SetFieldQueries(inner);
  fields->Add(f0);
  fields->Add(f1);
  fields->Add(f2);
  q->SetFieldQueries(fields);
  return q;
}

// The two queries hold equal parts and none of their arrays or items is shared.
void ExpectEqualAndApart(const AtAttrQuery& a, const AtAttrQuery& b) {
  EXPECT_EQ(a.isAnd, b.isAnd);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.caseSensitive, b.caseSensitive);
  // The counts must agree before the loops index both arrays with one variable. A failed ASSERT
  // returns from this call only, so outer levels of the recursion go on.
  ASSERT_EQ(a.conditions.Count(), b.conditions.Count());
  for (unsigned i = 0; i < a.conditions.Count(); ++i) {
    EXPECT_NE(a.conditions[i], b.conditions[i]);
    EXPECT_EQ(a.conditions[i]->value, b.conditions[i]->value);
    EXPECT_EQ(a.conditions[i]->relation, b.conditions[i]->relation);
  }
  ASSERT_EQ(a.substrings.Count(), b.substrings.Count());
  for (unsigned i = 0; i < a.substrings.Count(); ++i) {
    EXPECT_NE(a.substrings[i], b.substrings[i]);
    EXPECT_EQ(*a.substrings[i], *b.substrings[i]);
  }
  // Either both have field queries or neither has; a record with an empty array is not equal to a
  // query with none.
  ASSERT_EQ(a.fieldQueries == nullptr, b.fieldQueries == nullptr);
  if (a.fieldQueries == nullptr) return;
  EXPECT_NE(a.fieldQueries, b.fieldQueries);
  // A copy that did not own its array would leak the cloned queries or depend on another owner.
  EXPECT_TRUE(b.fieldQueries->Owns());
  ASSERT_EQ(a.fieldQueries->Count(), b.fieldQueries->Count());
  for (unsigned i = 0; i < a.fieldQueries->Count(); ++i) {
    EXPECT_NE((*a.fieldQueries)[i], (*b.fieldQueries)[i]);
    // Both items are dereferenced, so this helper cannot be used on trees with null field queries;
    // those are checked by hand in their own test.
    ExpectEqualAndApart(*(*a.fieldQueries)[i], *(*b.fieldQueries)[i]);
  }
}

TEST(AtStCondition, DefaultAndCopy) {
  AtStCondition c;
  EXPECT_EQ(c.value, 0.0);
  EXPECT_EQ(c.relation, relEqual);
  AtStCondition d(-3.25, relLess);
  c = d;
  EXPECT_EQ(c.value, -3.25);
  EXPECT_EQ(c.relation, relLess);
}

TEST(AtAttrQuery, NewQueryIsAnEmptyCaseSensitiveAnd) {
  // 0 and 17 are outside the named kinds in this list; the constructor stores them unchanged.
  for (uint32_t kind : {0u, queryInteger, queryReal, querySubstring, queryRecord, 17u}) {
    AtAttrQuery q(kind);
    EXPECT_EQ(q.isAnd, 1);
    EXPECT_EQ(q.kind, kind);
    EXPECT_EQ(q.caseSensitive, 1);
    EXPECT_EQ(q.conditions.Count(), 0u);
    EXPECT_EQ(q.substrings.Count(), 0u);
    EXPECT_EQ(q.fieldQueries, nullptr);
  }
}

TEST(AtAttrQuery, CopyIsDeepAndOutlivesTheSource) {
  AtAttrQuery* source = NestedQuery();
  source->AddCondition(AtStCondition(4.0, relNotEqual));
  source->AddSubstring("Ёж");
  AtAttrQuery copy(*source);
  ExpectEqualAndApart(*source, copy);
  // From here on the copy is read alone. A pointer still shared with the source would now refer to
  // freed memory.
  delete source;
  ASSERT_NE(copy.fieldQueries, nullptr);
  ASSERT_EQ(copy.fieldQueries->Count(), 3u);
  EXPECT_EQ(*(*copy.fieldQueries)[1]->substrings[1], "cd");
  ASSERT_NE((*copy.fieldQueries)[2]->fieldQueries, nullptr);
  EXPECT_EQ((*(*copy.fieldQueries)[2]->fieldQueries)[0]->conditions[0]->value, 2.5);
}

TEST(AtAttrQuery, AssignmentReplacesEveryPart) {
  AtAttrQuery* nested = NestedQuery();
  // The target starts with a substring and a condition that the nested query lacks at its top
  // level, so an assignment that appended instead of replacing would change the counts.
  AtAttrQuery target(querySubstring);
  target.AddSubstring("old");
  target.AddCondition(AtStCondition(9.0, relEqual));
  target = *nested;
  ExpectEqualAndApart(*nested, target);

  // A source without field queries takes them away; its own parts replace the target's.
  AtAttrQuery plain(queryReal);
  plain.isAnd = 0;
  plain.caseSensitive = 0;
  plain.AddCondition(AtStCondition(-1.0, relGreaterOrEqual));
  target = plain;
  ExpectEqualAndApart(plain, target);
  EXPECT_EQ(target.fieldQueries, nullptr);
  delete nested;
}

TEST(AtAttrQuery, AssignmentFromItselfOrFromItsOwnFieldQuery) {
  AtAttrQuery* q = NestedQuery();
  // A second, independent tree keeps the expected contents, because q is changed by the
  // assignments and cannot serve as its own reference.
  AtAttrQuery* reference = NestedQuery();
  *q = *q;
  ExpectEqualAndApart(*reference, *q);
  // The source lives in the target's field queries, which the assignment deletes.
  *q = *(*q->fieldQueries)[2];
  // q has turned into its former field 2, a record with one real field. An assignment that freed
  // the old field queries before copying would have read deleted memory.
  ExpectEqualAndApart(*(*reference->fieldQueries)[2], *q);
  delete q;
  delete reference;
}

TEST(AtAttrQuery, NullFieldQueriesKeepTheirPlaces) {
  AtAttrQuery q(queryRecord);
  auto* fields = new PArray<AtAttrQuery>();
  // Positions of field queries correspond to fields, so a null has to be copied as null; dropping
  // it would shift the real query from place 1 to 0.
  fields->Add(nullptr);
  fields->Add(new AtAttrQuery(queryReal));
  q.SetFieldQueries(fields);
  AtAttrQuery copy(q);
  ASSERT_NE(copy.fieldQueries, nullptr);
  ASSERT_EQ(copy.fieldQueries->Count(), 2u);
  EXPECT_EQ((*copy.fieldQueries)[0], nullptr);
  EXPECT_EQ((*copy.fieldQueries)[1]->kind, queryReal);
}

TEST(AtTypeAndQuery, CopiesAreDeep) {
  AtTypeAndQuery a(12.5);
  EXPECT_EQ(a.typeNumber, 12.5);
  EXPECT_EQ(a.queries.Count(), 0u);
  a.queries.Add(new AtAttrQuery(queryInteger));
  a.queries.Add(NestedQuery());
  AtTypeAndQuery b(a);
  EXPECT_EQ(b.typeNumber, 12.5);
  ASSERT_EQ(b.queries.Count(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_NE(a.queries[i], b.queries[i]);
    ExpectEqualAndApart(*a.queries[i], *b.queries[i]);
  }
  // c begins with three queries and a has two, so the assignment must also remove the surplus.
  AtTypeAndQuery c(-1.0);
  c.queries.Add(new AtAttrQuery(querySubstring));
  c.queries.Add(new AtAttrQuery(querySubstring));
  c.queries.Add(new AtAttrQuery(querySubstring));
  c = a;
  EXPECT_EQ(c.typeNumber, 12.5);
  ASSERT_EQ(c.queries.Count(), 2u);
  ExpectEqualAndApart(*a.queries[1], *c.queries[1]);
  c = c;
  ASSERT_EQ(c.queries.Count(), 2u);
  // Deletes the queries of a. The comparison of b with c afterwards reads only their own copies.
  a.queries.Flush(defDelete);
  ExpectEqualAndApart(*b.queries[1], *c.queries[1]);
}

} // namespace

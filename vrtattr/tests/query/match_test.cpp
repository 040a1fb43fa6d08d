/*
 * Tests query matching at the level of a single condition, a number, a text, a table row and a
 * whole table. A small independent reference (RefCondition, RefNumber, RefText, RefRow) restates
 * the rules, and random queries from fixed seeds are run through both, while hand-written cases
 * pin the expected answers at the edges. Texts are kept in code page 1251, so literals go through
 * Cp first. In the table tests the column enum, the headers, the queries and the cells share one
 * order, so a new column has to be added to each of them.
 */
#include "vrtattr/query/match.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/query/default_query.h"

namespace {

// ---- The reference: comparisons, AND as "all", OR as "any", substring search by std::string ----

bool RefCondition(double x, const AtStCondition& c) {
  // The codes are written as plain numbers, apart from the named constants, so that a changed
  // constant shows up as a disagreement. Codes outside 0 to 5 hold for no number.
  switch (c.relation) {
  case 0:
    return !(x < c.value) && !(x > c.value);
  case 1:
    return x < c.value || x > c.value;
  case 2:
    return c.value < x;
  case 3:
    return c.value > x;
  case 4:
    return !(x < c.value);
  case 5:
    return !(x > c.value);
  default:
    return false;
  }
}

bool Fold(std::vector<bool> holds, bool isAnd) {
  // With no parts at all the loop leaves both starting values, so an empty AND is true and an
  // empty OR is false.
  bool all = true, any = false;
  for (bool h : holds) {
    all = all && h;
    any = any || h;
  }
  return isAnd ? all : any;
}

bool RefNumber(double x, const AtAttrQuery& q) {
  std::vector<bool> holds;
  for (const AtStCondition* c : q.conditions) holds.push_back(RefCondition(x, *c));
  return Fold(holds, q.isAnd != 0);
}

// Lower case of the code page's Latin and basic Cyrillic letters (the only ones the texts hold).
std::string Lower(std::string s) {
  for (char& ch : s) {
    // Letters above 0x7F are negative where char is signed, and the range tests below would then
    // miss them.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 'A' && b <= 'Z')
      ch = static_cast<char>(b + 32);
    else if (b >= 0xC0 && b <= 0xDF)
      ch = static_cast<char>(b + 32);
    else if (b == 0xA8)
      ch = static_cast<char>(0xB8);
  }
  // 0xC0 to 0xDF move up by 32 like the Latin letters. Ё lies outside that block at 0xA8, and its
  // small form is at 0xB8, only 16 higher, hence the separate branch.
  return s;
}

bool RefText(const std::string& text, const AtAttrQuery& q) {
  std::vector<bool> holds;
  for (const std::string* s : q.substrings) {
    const bool cs = q.caseSensitive != 0;
    // An empty substring is found in any text, an empty one included. When case is ignored both
    // the text and the substring are lowered before the search.
    holds.push_back(s->empty() || (cs ? text.find(*s) : Lower(text).find(Lower(*s))) != std::string::npos);
  }
  return Fold(holds, q.isAnd != 0);
}

// The match functions are given text in code page 1251, one byte a letter, while the literals in
// this source are UTF-8.
std::string Cp(const char* utf8) {
  std::string cp;
  EXPECT_TRUE(Utf8ToCp1251(utf8, cp)) << utf8;
  return cp;
}

// ---- Values at the edges ----

const std::vector<double>& ConditionValues() {
  // Holds the ends of the signed and unsigned 8 and 32 bit ranges, both zeros, and close pairs
  // such as 2.0 and 2.0000001 that a comparison with a tolerance would merge.
  static const std::vector<double> v = {-1e300,       -2147483648.0, -128.0, -5.0,  -1.0,      -0.0,
                                        0.0,          0.1,           1.0,    2.0,   2.0000001, 3.0,
                                        3.5,          5.0,           127.0,  250.0, 255.0,     2147483647.0,
                                        4000000000.0, 4294967295.0,  1e300};
  return v;
}

std::vector<double> Numbers() {
  // Starts from the condition values, so that each of them is also compared with itself, and adds
  // near misses: the doubles next to 5.0 on both sides, and 0.1f widened to double, which is not
  // equal to 0.1.
  std::vector<double> x = ConditionValues();
  for (double extra : {-DBL_MAX, std::nextafter(5.0, 6.0), std::nextafter(5.0, 4.0), 1.9999999, 4.0,
                       static_cast<double>(0.1f), DBL_MAX, DBL_MIN})
    x.push_back(extra);
  return x;
}

const std::vector<std::string>& Texts() {
  // The texts vary the case of the same words and include an empty text, so that the case setting
  // decides the outcome for many pairs with the substrings below.
  static const std::vector<std::string> t = {
      Cp("Привет, Мир"), Cp("ПРИВЕТ"), Cp("привет"), "hello World",  "HELLO", "",
      Cp("ёлка Ёж"),     "abcd",       "x",          Cp("ab МИР cd")};
  return t;
}

const std::vector<std::string>& Substrings() {
  static const std::vector<std::string> s = {
      "",   Cp("мир"), Cp("МИР"), Cp("Мир"), "world", "WORLD",           "ab",
      "cd", Cp("ё"),   Cp("Ё"),   Cp("ж"),   "zz",    Cp("привет, мир"), "x"};
  return s;
}

// A random query of `kind`: up to four parts drawn from the edge sets, AND or OR, case on or off;
// relations include codes outside 0 to 5.
AtAttrQuery* RandomQuery(std::mt19937& rng, uint32_t kind) {
  auto* q = new AtAttrQuery(kind);
  q->isAnd = static_cast<unsigned char>(rng() % 2);
  q->caseSensitive = static_cast<unsigned char>(rng() % 2);
  // Zero to four parts; zero matters because an empty AND and an empty OR give opposite answers.
  const unsigned n = rng() % 5;
  for (unsigned i = 0; i < n; ++i) {
    if (kind == querySubstring)
      q->AddSubstring(Substrings()[rng() % Substrings().size()]);
    else
      q->AddCondition(AtStCondition(ConditionValues()[rng() % ConditionValues().size()],
                                    static_cast<int32_t>(rng() % 9) - 1));
  }
  // The relation drawn above is rng() % 9 - 1, which runs from -1 to 7. The caller owns the query.
  return q;
}

TEST(MatchCondition, EachRelationAgainstTheReference) {
  for (int32_t relation = -2; relation <= 7; ++relation)
    for (double v : ConditionValues())
      for (double x : Numbers()) {
        // A new query for each pair keeps exactly one condition, so index 0 is the one under test.
        AtAttrQuery q(queryReal);
        q.AddCondition(AtStCondition(v, relation));
        EXPECT_EQ(MatchCondition(x, q, 0), RefCondition(x, *q.conditions[0]))
            << x << " rel " << relation << " " << v;
      }
}

TEST(MatchCondition, IndexOutsideTheConditionsFails) {
  AtAttrQuery q(queryInteger);
  q.AddCondition(AtStCondition(0.0, relNotEqual));
  q.AddCondition(AtStCondition(0.0, relLessOrEqual));
  // 1.0 differs from 0, so condition 0 holds; it is not at most 0, so condition 1 fails.
  EXPECT_TRUE(MatchCondition(1.0, q, 0));
  EXPECT_FALSE(MatchCondition(1.0, q, 1));
  // -1.0 satisfies both conditions, so an index clamped into range would give true. Only a real
  // bounds check gives false.
  for (int i : {-1, 2, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    EXPECT_FALSE(MatchCondition(-1.0, q, i)) << i;
}

TEST(MatchNumber, EdgeCases) {
  struct Case {
    unsigned char isAnd;
    std::vector<AtStCondition> conditions;
    double x;
    bool holds;
  };
  // As an AND this is the open interval from 1 to 5, so 1.0 and 5.0 fail. As an OR it holds for
  // every number in the table, since whatever is not above 1 is below 5.
  const std::vector<AtStCondition> between = {AtStCondition(1.0, relGreater), AtStCondition(5.0, relLess)};
  const Case cases[] = {
      {1, between, 3.0, true},
      {1, between, 5.0, false},
      {1, between, 1.0, false},
      {0, between, 3.0, true},
      {0, between, 5.0, true},
      {0, between, -1e300, true},
      {0, between, 1e300, true},
      {1, {}, -1e300, true},
      {1, {}, 0.0, true},
      {0, {}, 0.0, false},
      {0, {}, 1e300, false},
      {1, {AtStCondition(2.0, relEqual)}, 2.0000001, false},
      {1, {AtStCondition(2.0, relEqual)}, 2.0, true},
      {1, {AtStCondition(2.0, relNotEqual)}, 2.0000001, true},
      {1, {AtStCondition(0.0, relEqual)}, -0.0, true},
      {1, {AtStCondition(0.1, relEqual)}, static_cast<double>(0.1f), false},
      {0, {AtStCondition(5.0, relGreaterOrEqual), AtStCondition(1.0, relLessOrEqual)}, 5.0, true},
      {0, {AtStCondition(5.0, relGreaterOrEqual), AtStCondition(1.0, relLessOrEqual)}, 3.0, false},
      {1, {AtStCondition(1.0, 6)}, 1.0, false},
      {0, {AtStCondition(1.0, -1), AtStCondition(1.0, relEqual)}, 1.0, true},
  };
  for (const Case& c : cases) {
    // The integer and real kinds must give the same answers: 2.0000001 is not rounded to 2 under
    // an integer query.
    for (uint32_t kind : {queryInteger, queryReal}) {
      AtAttrQuery q(kind);
      q.isAnd = c.isAnd;
      for (const AtStCondition& cond : c.conditions) q.AddCondition(cond);
      EXPECT_EQ(MatchNumber(c.x, q), c.holds) << "and " << int(c.isAnd) << " x " << c.x;
      // The reference is held to the same table, which gives the random comparisons below an
      // anchor independent of both implementations.
      EXPECT_EQ(RefNumber(c.x, q), c.holds) << "and " << int(c.isAnd) << " x " << c.x;
    }
  }
}

TEST(MatchNumber, SeededRandomQueriesAgainstTheReference) {
  // A fixed seed repeats the same draws on each run, so the trial number printed by a failure is
  // enough to find the case again.
  std::mt19937 rng(65);
  const std::vector<double> numbers = Numbers();
  for (int trial = 0; trial < 600; ++trial) {
    std::unique_ptr<AtAttrQuery> q(RandomQuery(rng, trial % 2 ? queryReal : queryInteger));
    for (double x : numbers) EXPECT_EQ(MatchNumber(x, *q), RefNumber(x, *q)) << trial << " x " << x;
  }
}

TEST(MatchText, EdgeCases) {
  struct Case {
    unsigned char isAnd;
    unsigned char caseSensitive;
    std::vector<std::string> substrings;
    std::string text;
    bool holds;
  };
  // With {"zz", ""} and the text "abc", the empty substring holds and "zz" does not, so the OR is
  // true and the AND false. The last case has a substring longer than the text, which cannot be
  // found.
  const Case cases[] = {
      {1, 1, {}, "", true},
      {1, 1, {}, "abc", true},
      {0, 1, {}, "", false},
      {0, 1, {}, "abc", false},
      {1, 1, {""}, "", true},
      {1, 1, {""}, Cp("Мир"), true},
      {0, 1, {"zz", ""}, "abc", true},
      {1, 1, {"zz", ""}, "abc", false},
      {1, 1, {Cp("мир")}, Cp("Привет, Мир"), false},
      {1, 0, {Cp("мир")}, Cp("Привет, Мир"), true},
      {1, 0, {Cp("Ё")}, Cp("ёлка"), true},
      {1, 1, {Cp("Ё")}, Cp("ёлка"), false},
      {1, 0, {"WORLD", Cp("привет")}, Cp("hello world, ПРИВЕТ"), true},
      {1, 1, {"ab", "cd"}, "abcd", true},
      {1, 1, {"ab", "cd"}, "ab", false},
      {0, 1, {"ab", "cd"}, "xcdx", true},
      {0, 1, {"ab", "cd"}, "", false},
      {1, 1, {"abcd"}, "abc", false},
  };
  for (const Case& c : cases) {
    AtAttrQuery q(querySubstring);
    q.isAnd = c.isAnd;
    q.caseSensitive = c.caseSensitive;
    for (const std::string& s : c.substrings) q.AddSubstring(s);
    // The text is turned back to UTF-8 only for the failure message; matching works on the code
    // page bytes.
    EXPECT_EQ(MatchText(c.text, q), c.holds) << Cp1251ToUtf8(c.text);
    EXPECT_EQ(RefText(c.text, q), c.holds) << Cp1251ToUtf8(c.text);
  }
}

TEST(MatchText, SeededRandomQueriesAgainstTheReference) {
  std::mt19937 rng(6565);
  for (int trial = 0; trial < 600; ++trial) {
    std::unique_ptr<AtAttrQuery> q(RandomQuery(rng, querySubstring));
    for (const std::string& t : Texts())
      EXPECT_EQ(MatchText(t, *q), RefText(t, *q)) << trial << " " << Cp1251ToUtf8(t);
  }
}

// ---- Table values ----

// Columns of the test type: the row column, one of each numeric kind, a string, a record (row field,
// int, string, double) and a raw block.
enum : int { cRow, cChar, cUChar, cInt, cUInt, cLong, cFloat, cDouble, cString, cRecord, cBlock, cCount };

// The plain values of one table row, from which both the real cells and the reference answer are
// made. It has no member for the row column, the record's row field or the raw block, because the
// tests never set them.
struct Row {
  int8_t c = 0;
  uint8_t uc = 0;
  int32_t i = 0;
  uint32_t u = 0;
  int32_t l = 0;
  float f = 0.0f;
  double d = 0.0;
  std::string s;
  int32_t ri = 0;
  std::string rs;
  double rd = 0.0;
};

StHeader* Header(unsigned char kind) {
  auto* h = new StHeader();
  h->SetKind(kind);
  return h;
}

std::unique_ptr<AtAttributeType> TestType() {
  auto t = std::make_unique<AtAttributeType>();
  t->SetNumber(65.0);
  t->SetStructure(structVariableTable);
  PArray<StHeader>& h = t->GetHeaders();
  // Removes the headers a new type comes with; otherwise the ones added here would not stand at
  // the positions named by the column enum.
  h.Flush(defDelete);
  for (unsigned char k : {colUnsignedInt, colChar, colUnsignedChar, colInt, colUnsignedInt, colLong, colFloat,
                          colDouble, colString})
    h.Add(Header(k));
  // The nine plain headers fill positions 0 to 8, so the record lands at cRecord, 9, and the raw
  // block added last at cBlock, 10.
  StHeader* rec = Header(colRecord);
  auto* fields = new PArray<StHeader>();
  // Field 0 is the record's own row field, so the int, string and double are fields 1, 2 and 3.
  // MakeValue and RefRow rely on these positions.
  for (unsigned char k : {colUnsignedInt, colInt, colString, colDouble}) fields->Add(Header(k));
  rec->SetFieldHeaders(fields);
  h.Add(rec);
  h.Add(Header(colRawBlock));
  return t;
}

// A value of the test type holding the rows.
std::unique_ptr<AtObjAttribute> MakeValue(const AtAttributeType& type, const std::vector<Row>& rows) {
  // The new value may already hold rows, so the two loops below add or delete until the count is
  // right. Only then do the cells written for each row exist.
  auto v = std::make_unique<AtObjAttribute>(StHeaderAttr(), type, "", "");
  while (v->RowCount() < static_cast<int>(rows.size())) EXPECT_TRUE(v->AddRow(type));
  while (v->RowCount() > static_cast<int>(rows.size())) v->DeleteRow(v->RowCount() - 1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // A local copy, because SetVal takes pointers to non-const data and rows is const. Each
    // pointer must refer to the type that the column's kind stores.
    Row x = rows[r];
    v->SetVal(&x.c, cChar, r);
    v->SetVal(&x.uc, cUChar, r);
    v->SetVal(&x.i, cInt, r);
    v->SetVal(&x.u, cUInt, r);
    v->SetVal(&x.l, cLong, r);
    v->SetVal(&x.f, cFloat, r);
    v->SetVal(&x.d, cDouble, r);
    v->SetVal(&x.s, cString, r);
    // For a record the second argument of GetVal picks the field and the result is that field's
    // column. Its SetVal takes the row first and the value second, the reverse of the calls above.
    static_cast<Column*>(v->GetVal(cRecord, 1))->SetVal(r, &x.ri);
    static_cast<Column*>(v->GetVal(cRecord, 2))->SetVal(r, &x.rs);
    static_cast<Column*>(v->GetVal(cRecord, 3))->SetVal(r, &x.rd);
  }
  return v;
}

// The default queries of the test type.
void DefaultQueries(const AtAttributeType& type, PArray<AtAttrQuery>& queries) {
  // Adds one query per header in header order, so queries[col] belongs to column col.
  for (const StHeader* h : type.GetHeaders()) queries.Add(MakeDefaultQuery(*h));
}

// What the queries say of a row, by the reference; the row column and the record's row field hold
// their defaults (the row height, 0), the raw block is not tested.
bool RefRow(const PArray<AtAttrQuery>& q, const Row& x, double rowHeight) {
  // The nested queries belong to the record's fields, so they are read through fieldQueries and
  // not through the outer array.
  const AtAttrQuery& rec = *q[cRecord];
  // A row matches only when each tested column holds. The float cell is widened to double before
  // comparing, so a cell of 0.1f does not equal a condition of 0.1.
  return RefNumber(rowHeight, *q[cRow]) && RefNumber(x.c, *q[cChar]) && RefNumber(x.uc, *q[cUChar]) &&
         RefNumber(x.i, *q[cInt]) && RefNumber(x.u, *q[cUInt]) && RefNumber(x.l, *q[cLong]) &&
         RefNumber(static_cast<double>(x.f), *q[cFloat]) && RefNumber(x.d, *q[cDouble]) &&
         RefText(x.s, *q[cString]) && rec.fieldQueries != nullptr && rec.fieldQueries->Count() == 4 &&
         RefNumber(0.0, *(*rec.fieldQueries)[0]) && RefNumber(x.ri, *(*rec.fieldQueries)[1]) &&
         RefText(x.rs, *(*rec.fieldQueries)[2]) && RefNumber(x.rd, *(*rec.fieldQueries)[3]);
}

template <class T>
T Pick(std::mt19937& rng, const std::vector<T>& from) {
  // The list must not be empty, since the size is the divisor.
  return from[rng() % from.size()];
}

Row RandomRow(std::mt19937& rng) {
  // The lists mix range ends with values that also occur among the conditions, so equality and the
  // boundary relations get hits. The picks share one generator, so adding or moving one changes
  // the draws that follow.
  Row x;
  x.c = Pick<int8_t>(rng, {-128, -5, -1, 0, 1, 2, 3, 5, 127});
  x.uc = Pick<uint8_t>(rng, {0, 1, 2, 3, 5, 128, 250, 255});
  x.i = Pick<int32_t>(rng, {std::numeric_limits<int32_t>::min(), -5, -1, 0, 2, 3, 5, 2147483647});
  x.u = Pick<uint32_t>(rng, {0u, 1u, 3u, 5u, 2147483648u, 4000000000u, 4294967295u});
  x.l = Pick<int32_t>(rng, {std::numeric_limits<int32_t>::min(), -128, -1, 0, 3, 250, 2147483647});
  x.f = Pick<float>(rng, {-1e30f, -0.0f, 0.1f, 2.0f, 3.5f, 5.0f, FLT_MAX});
  x.d = Pick<double>(rng, {-1e300, -0.0, 0.1, 2.0, 2.0000001, 3.0, std::nextafter(5.0, 6.0), 1e300});
  x.s = Pick(rng, Texts());
  x.ri = Pick<int32_t>(rng, {-5, 0, 1, 3, 5, 2147483647});
  x.rs = Pick(rng, Texts());
  x.rd = Pick<double>(rng, {-1.0, 0.1, 2.0, 2.0000001, 3.5, 1e300});
  return x;
}

TEST(MatchTable, SeededRandomValuesAndQueriesAgainstTheReference) {
  std::unique_ptr<AtAttributeType> type = TestType();
  std::mt19937 rng(1165);
  int matchedRows = 0, failedRows = 0;
  for (int trial = 0; trial < 400; ++trial) {
    // One to six rows; a value without rows has its own test.
    std::vector<Row> rows(1 + rng() % 6);
    for (Row& x : rows) x = RandomRow(rng);
    std::unique_ptr<AtObjAttribute> value = MakeValue(*type, rows);
    ASSERT_EQ(value->RowCount(), static_cast<int>(rows.size()));
    PArray<AtAttrQuery> queries;
    DefaultQueries(*type, queries);
    // Some columns get random conditions; few enough that rows both pass and fail.
    for (int col = 0; col < cCount; ++col) {
      // About a third of the columns are replaced. With many more conditions hardly a row would
      // pass, and the counts at the end would fail.
      if (rng() % 3 != 0) continue;
      // Saved before the old query is deleted, so that the new one has the kind its column needs.
      // The raw block can be chosen too, and its random conditions must not affect the result.
      const uint32_t kind = queries[col]->kind;
      if (kind == queryRecord) {
        PArray<AtAttrQuery>& f = *queries[col]->fieldQueries;
        // Picks field 1, 2 or 3; the record's row field keeps its default query.
        const unsigned field = 1 + rng() % 3;
        // The array owns its queries, and assigning to a slot only replaces the pointer, so the
        // old query is deleted first.
        delete f[field];
        f[field] = RandomQuery(rng, field == 2 ? querySubstring : (field == 1 ? queryInteger : queryReal));
      } else {
        delete queries[col];
        queries[col] = RandomQuery(rng, kind);
      }
    }
    bool any = false;
    const double rowHeight = kObjAttrRowHeight;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const bool ref = RefRow(queries, rows[r], rowHeight);
      // Rows are compared one by one, since a wrong row could be hidden in the table's answer by
      // another row that matches.
      EXPECT_EQ(MatchRow(queries, value->GetColumns(), r), ref) << trial << " row " << r;
      any = any || ref;
      (ref ? matchedRows : failedRows)++;
    }
    // The table matches as soon as one of its rows satisfies all the queries together; columns met
    // by different rows do not add up.
    EXPECT_EQ(MatchTable(queries, *value), any) << trial;
  }
  // Guards against an empty success: if nearly all rows passed or nearly all failed, agreement
  // with the reference would prove little.
  EXPECT_GT(matchedRows, 100);
  EXPECT_GT(failedRows, 100);
}

// A value of three rows and its default queries, for the edge cases below.
class MatchTableEdges : public ::testing::Test {
protected:
  // Builds rows a, b and c with different integers, texts and record doubles; the numeric extremes
  // are in b only. Members left unset are 0, which is why c has 0.0 in the record's double.
  void SetUp() override {
    type = TestType();
    Row a, b, c;
    a.i = 3;
    a.s = Cp("Привет, Мир");
    a.rd = 2.0;
    b.i = 5;
    b.s = "hello World";
    b.rd = 2.0000001;
    b.c = -5;
    b.uc = 250;
    b.u = 4000000000u;
    b.l = -7;
    c.i = 1;
    c.s = "";
    value = MakeValue(*type, {a, b, c});
    DefaultQueries(*type, queries);
  }
  // The answer for each row in order, so a test shows which rows pass and not only that one did.
  // It reads the current queries, so it can be called again after a change.
  std::vector<bool> Rows() const {
    std::vector<bool> r;
    for (int i = 0; i < value->RowCount(); ++i) r.push_back(MatchRow(queries, value->GetColumns(), i));
    return r;
  }
  std::unique_ptr<AtAttributeType> type;
  std::unique_ptr<AtObjAttribute> value;
  PArray<AtAttrQuery> queries;
};

TEST_F(MatchTableEdges, DefaultQueriesHoldForEveryRowColumnZeroIncluded) {
  EXPECT_EQ(Rows(), std::vector<bool>({true, true, true}));
  EXPECT_TRUE(MatchTable(queries, *value));
  // Column 0 is matched as any other column: the row height.
  queries[cRow]->AddCondition(AtStCondition(kObjAttrRowHeight, relNotEqual));
  // The cells of column 0 hold kObjAttrRowHeight itself, so the condition that they differ from it
  // fails in each row.
  EXPECT_EQ(Rows(), std::vector<bool>({false, false, false}));
  EXPECT_FALSE(MatchTable(queries, *value));
}

TEST_F(MatchTableEdges, BetweenAndOrAndExactness) {
  queries[cInt]->AddCondition(AtStCondition(1.0, relGreater));
  queries[cInt]->AddCondition(AtStCondition(5.0, relLess));
  // The integers are 3, 5 and 1. Only 3 lies strictly between 1 and 5; as an OR, 5 passes by being
  // above 1 and 1 by being below 5.
  EXPECT_EQ(Rows(), std::vector<bool>({true, false, false}));
  queries[cInt]->isAnd = 0;
  EXPECT_EQ(Rows(), std::vector<bool>({true, true, true}));
  // Field 3 is the record's double: 2.0, 2.0000001 and 0.0 in the three rows. Equality with 2.0
  // must pick the first alone, without a tolerance.
  AtAttrQuery& rd = *(*queries[cRecord]->fieldQueries)[3];
  rd.AddCondition(AtStCondition(2.0, relEqual));
  EXPECT_EQ(Rows(), std::vector<bool>({true, false, false}));
  // An OR query without conditions fails every row.
  rd.conditions.Flush(defDelete);
  rd.isAnd = 0;
  EXPECT_EQ(Rows(), std::vector<bool>({false, false, false}));
  EXPECT_FALSE(MatchTable(queries, *value));
}

TEST_F(MatchTableEdges, CellsReadByTheirKinds) {
  struct Case {
    int column;
    AtStCondition condition;
    std::vector<bool> rows;
  };
  // The values in row b change when read with the wrong signedness: -5 as an unsigned byte is 251,
  // 250 as a signed byte is -6, and 4000000000 as a signed 32 bit integer is -294967296.
  for (const Case& c : {
           Case{cChar, AtStCondition(-5.0, relEqual), {false, true, false}},
           Case{cUChar, AtStCondition(250.0, relEqual), {false, true, false}},
           Case{cUInt, AtStCondition(4000000000.0, relEqual), {false, true, false}},
           Case{cLong, AtStCondition(-7.0, relEqual), {false, true, false}},
           Case{cLong, AtStCondition(0.0, relGreaterOrEqual), {true, false, true}},
       }) {
    queries[c.column]->AddCondition(c.condition);
    EXPECT_EQ(Rows(), c.rows) << c.column;
    // Restores the column's query to an empty AND, so the next case is judged on its own
    // condition.
    queries[c.column]->conditions.Flush(defDelete);
  }
}

TEST_F(MatchTableEdges, SubstringsAndTheEmptySubstring) {
  AtAttrQuery& s = *queries[cString];
  s.AddSubstring(Cp("мир"));
  // "Привет, Мир" has a capital letter, so the small "мир" is not found until case is ignored. The
  // OR with an empty substring then lets through even row c, whose text is empty.
  EXPECT_EQ(Rows(), std::vector<bool>({false, false, false}));
  s.caseSensitive = 0;
  EXPECT_EQ(Rows(), std::vector<bool>({true, false, false}));
  s.isAnd = 0;
  s.AddSubstring("");
  EXPECT_EQ(Rows(), std::vector<bool>({true, true, true}));
}

TEST_F(MatchTableEdges, RawBlockIsNotTested) {
  queries[cBlock]->isAnd = 0; // would fail every number
  EXPECT_EQ(Rows(), std::vector<bool>({true, true, true}));
}

TEST_F(MatchTableEdges, CountsMustAgree) {
  // With noDelete the array only gives up the pointer, and the outer delete frees it. Ten queries
  // now face eleven columns, and MatchRow refuses the row instead of matching the columns it
  // could.
  delete queries.RemoveInd(queries.Count() - 1, noDelete);
  EXPECT_EQ(Rows(), std::vector<bool>({false, false, false}));
  EXPECT_FALSE(MatchTable(queries, *value));
  queries.Add(new AtAttrQuery(queryInteger));
  // The second addition makes twelve queries, so a surplus is refused just as a shortage is.
  queries.Add(new AtAttrQuery(queryInteger));
  EXPECT_FALSE(MatchTable(queries, *value));
}

TEST_F(MatchTableEdges, RecordNeedsFieldQueriesOfItsFields) {
  // A record column under a query without field queries fails.
  delete queries[cRecord];
  // The outer count still agrees, so the failure comes from the record column, whose query has no
  // field array.
  queries[cRecord] = new AtAttrQuery(queryInteger);
  EXPECT_FALSE(MatchTable(queries, *value));
  // One field query fewer than the fields fails too.
  delete queries[cRecord];
  queries[cRecord] = MakeDefaultQuery(*type->GetHeaders()[cRecord]);
  // Passing again with the default record query shows that the failure above came from the
  // replaced query alone.
  EXPECT_TRUE(MatchTable(queries, *value));
  // Leaves three field queries for four fields. The remaining ones have no conditions, so only the
  // count can cause the refusal.
  queries[cRecord]->fieldQueries->RemoveInd(3);
  EXPECT_FALSE(MatchTable(queries, *value));
}

TEST_F(MatchTableEdges, NullQueryLeavesItsColumnUntested) {
  delete queries[cString];
  // The null keeps the outer count at eleven, unlike removing the query, which would make every
  // row fail.
  queries[cString] = nullptr;
  queries[cInt]->AddCondition(AtStCondition(5.0, relEqual));
  // Only row b has the integer 5, so the other columns' conditions still apply beside the null.
  EXPECT_EQ(Rows(), std::vector<bool>({false, true, false}));
}

TEST_F(MatchTableEdges, RowOutsideTheValueFails) {
  // The value has rows 0 to 2, so 3 is the first index past the end. The default queries hold for
  // any real row, so false can only come from the row check.
  EXPECT_FALSE(MatchRow(queries, value->GetColumns(), 3));
  EXPECT_FALSE(MatchRow(queries, value->GetColumns(), -1));
}

TEST_F(MatchTableEdges, ValueWithoutRowsNeverMatches) {
  while (value->RowCount() > 0) value->DeleteRow(0);
  // The default queries would accept any row, but there is none left to accept.
  EXPECT_FALSE(MatchTable(queries, *value));
  PArray<AtAttrQuery> none;
  AtObjAttribute empty(true);
  EXPECT_EQ(empty.RowCount(), 0);
  // Even with no queries to fail, a table needs at least one row to match; the rule that an empty
  // AND is true does not extend to an empty table.
  EXPECT_FALSE(MatchTable(none, empty));
}

} // namespace

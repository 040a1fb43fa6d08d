/*
 * Checks how attribute queries are turned into display text, from single string table entries up
 * to whole queries joined by И or ИЛИ. Expected texts are written as UTF-8 literals and pass
 * through Cp, because the functions under test return code page 1251. Each test builds its own
 * queries, so the tests share no state and need no order.
 */
#include "vrtattr/query/query_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/system/res_id.h"
#include "vrtattr/model/module.h"

namespace {

std::string Cp(const char* utf8) {
  std::string cp;
  EXPECT_TRUE(Utf8ToCp1251(utf8, cp)) << utf8;
  return cp;
}

TEST(QueryText, StringTableKeepsItsSpaces) {
  struct Case {
    uint32_t id;
    const char* utf8;
  };
  // The padding differs between the joiners: two spaces on each side of И, one on each side of
  // ИЛИ. The joined texts further down depend on both.
  for (const Case& c : {Case{16174, "Равно"}, Case{16176, "Не равно"}, Case{16178, "Больше"},
                        Case{16180, "Меньше"}, Case{16182, "Больше или равно"},
                        Case{16184, "Меньше или равно"}, Case{16198, "  И  "}, Case{16199, " ИЛИ "}})
    EXPECT_EQ(std::string(ItResId(c.id, *GetAtrModule())), Cp(c.utf8)) << c.id;
}

TEST(QueryText, ConditionTextIsRelationTwoSpacesAndG) {
  struct Case {
    int32_t relation;
    double value;
    const char* utf8;
  };
  for (const Case& c : {
           // Numbers keep six significant digits, so 123456789 gives 1.23457e+08 and 2.0000001
           // gives 2. Relations outside 0 to 5 have no word, but the two spaces before the number
           // stay.
           Case{2, 5.0, "Больше  5"},
           Case{0, 1.0, "Равно  1"},
           Case{1, -0.5, "Не равно  -0.5"},
           Case{3, 10.0, "Меньше  10"},
           Case{4, 1e-5, "Больше или равно  1e-05"},
           Case{5, 123456789.0, "Меньше или равно  1.23457e+08"},
           Case{0, 2.0000001, "Равно  2"},
           Case{2, -1e300, "Больше  -1e+300"},
           Case{3, 2147483647.0, "Меньше  2.14748e+09"},
           Case{6, 5.0, "  5"},
           Case{-1, 0.25, "  0.25"},
       }) {
    EXPECT_EQ(ConditionText(AtStCondition(c.value, c.relation)), Cp(c.utf8)) << c.relation << " " << c.value;
  }
  EXPECT_EQ(RelationTextId(0), 16174u);
  EXPECT_EQ(RelationTextId(5), 16184u);
  EXPECT_EQ(RelationTextId(6), 0u);
  EXPECT_EQ(RelationTextId(-1), 0u);
}

TEST(QueryText, PartsJoinedByTheJoinerOfTheQuery) {
  AtAttrQuery andNum(queryReal);
  andNum.AddCondition(AtStCondition(1.0, relEqual));
  andNum.AddCondition(AtStCondition(10.0, relLess));
  EXPECT_EQ(QueryText(andNum), Cp("Равно  1  И  Меньше  10"));
  andNum.isAnd = 0;
  EXPECT_EQ(QueryText(andNum), Cp("Равно  1 ИЛИ Меньше  10"));

  AtAttrQuery orText(querySubstring);
  orText.isAnd = 0;
  orText.AddSubstring("ab");
  orText.AddSubstring("cd");
  EXPECT_EQ(QueryText(orText), Cp("ab ИЛИ cd"));
  // An empty substring still counts as a part: it gets a joiner on both sides, which leaves two
  // adjacent spaces between the two ИЛИ.
  orText.AddSubstring("");
  orText.AddSubstring(Cp("Мир"));
  EXPECT_EQ(QueryText(orText), Cp("ab ИЛИ cd ИЛИ  ИЛИ Мир"));

  AtAttrQuery one(queryInteger);
  one.AddCondition(AtStCondition(3.0, relGreater));
  EXPECT_EQ(QueryText(one), Cp("Больше  3"));
}

TEST(QueryText, EmptyForNoPartsAndForOtherKinds) {
  for (uint32_t kind : {queryInteger, queryReal, querySubstring, queryRecord, 0u, 5u}) {
    AtAttrQuery q(kind);
    EXPECT_EQ(QueryText(q), "") << kind;
    q.isAnd = 0;
    EXPECT_EQ(QueryText(q), "") << kind;
  }
  // Only the parts of its own kind are shown.
  for (uint32_t kind : {queryRecord, 0u, 7u}) {
    AtAttrQuery q(kind);
    q.AddCondition(AtStCondition(1.0, relEqual));
    q.AddSubstring("x");
    EXPECT_EQ(QueryText(q), "") << kind;
  }
  // A numeric query ignores substrings, and a substring query ignores conditions.
  AtAttrQuery num(queryInteger);
  num.AddSubstring("x");
  EXPECT_EQ(QueryText(num), "");
  AtAttrQuery text(querySubstring);
  text.AddCondition(AtStCondition(1.0, relEqual));
  EXPECT_EQ(QueryText(text), "");
}

} // namespace

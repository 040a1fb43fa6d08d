// Selection by attribute values: 10,000 values of a ten-row table type of five columns (row
// heights, int, double, string, unsigned int) matched against three conditions per column.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "vrtattr/model/obj_attribute.h"
#include "vrtattr/query/default_query.h"
#include "vrtattr/query/match.h"

namespace {

constexpr int kValues = 10000;
constexpr int kRows = 10;

AtAttributeType& TableType() {
  static AtAttributeType type;
  if (type.GetHeaders().Count() != 5) {
    type.SetNumber(6565.0);
    type.SetStructure(structFixedTable);
    type.SetRowCount(kRows);
    type.GetHeaders().Flush(defDelete);
    const unsigned char kinds[5] = {colUnsignedInt, colInt, colDouble, colString, colUnsignedInt};
    for (unsigned char kind : kinds) {
      auto* h = new StHeader();
      h->SetKind(kind);
      type.GetHeaders().Add(h);
    }
  }
  return type;
}

// Values whose cells differ by value and row, so that rows pass and fail the conditions.
const PArray<AtObjAttribute>& Values() {
  static PArray<AtObjAttribute> values;
  if (values.Count() != 0) return values;
  for (int i = 0; i < kValues; ++i) {
    auto* v = new AtObjAttribute(StHeaderAttr(), TableType(), "", "");
    for (int r = 0; r < v->RowCount(); ++r) {
      int32_t n = (i * 7 + r * 3) % 100;
      double d = 0.5 * ((i + r) % 40);
      std::string s = "значение " + std::to_string((i * 13 + r) % 50);
      uint32_t u = static_cast<uint32_t>((i + r * 11) % 1000);
      v->SetVal(&n, 1, r);
      v->SetVal(&d, 2, r);
      v->SetVal(&s, 3, r);
      v->SetVal(&u, 4, r);
    }
    values.Add(v);
  }
  return values;
}

// Three conditions per column: numbers inside a band (AND), texts with one of three substrings (OR).
void Queries(PArray<AtAttrQuery>& queries) {
  for (const StHeader* h : TableType().GetHeaders()) {
    AtAttrQuery* q = MakeDefaultQuery(*h);
    if (q->kind == querySubstring) {
      q->isAnd = 0;
      for (const char* s : {"7", "11", "42"}) q->AddSubstring(s);
    } else {
      q->AddCondition(AtStCondition(-1.0, relGreater));
      q->AddCondition(AtStCondition(990.0, relLess));
      q->AddCondition(AtStCondition(13.0, relNotEqual));
    }
    queries.Add(q);
  }
}

void BM_MatchTable(benchmark::State& state) {
  const PArray<AtObjAttribute>& values = Values();
  PArray<AtAttrQuery> queries;
  Queries(queries);
  for (auto _ : state) {
    int selected = 0;
    for (const AtObjAttribute* v : values) selected += MatchTable(queries, *v) ? 1 : 0;
    benchmark::DoNotOptimize(selected);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_MatchTable)->Unit(benchmark::kMillisecond);

} // namespace

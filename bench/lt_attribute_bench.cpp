// The flat value interface: every row of a value of 10,000 rows and ten columns read
// (LtGetAttrRowValue) and changed (LtChangeAttrRowValue), without and with a password (checked for
// every row; after the first verification the password memo answers).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vrtattr/model/lt_attribute.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 10;

AtAttributeType& TenColumnType() {
  static AtAttributeType type;
  if (type.GetHeaders().Count() != kColumns + 1) {
    type.SetNumber(9090.0);
    type.SetStructure(structFixedTable);
    type.SetRowCount(kRows);
    type.GetHeaders().Flush(defDelete);
    type.GetHeaders().Add(new StHeader());
    for (int c = 0; c < kColumns; ++c) {
      auto* h = new StHeader();
      h->SetKind(static_cast<unsigned char>(1 + c % 8)); // every kind of cell, strings among them
      h->SetDefault("12");
      type.GetHeaders().Add(h);
    }
  }
  return type;
}

AtObjAttribute& Value(bool password) {
  static std::unique_ptr<AtObjAttribute> values[2];
  std::unique_ptr<AtObjAttribute>& v = values[password ? 1 : 0];
  if (v == nullptr) {
    StHeaderAttr keys;
    if (password) keys.password = "пароль";
    v.reset(new AtObjAttribute(keys, TenColumnType(), "", ""));
  }
  return *v;
}

void BM_GetRows(benchmark::State& state) {
  AtObjAttribute& v = Value(false);
  std::vector<uint8_t> buffer(4096);
  unsigned char flags[kColumns];
  for (auto _ : state) {
    for (unsigned r = 0; r < kRows; ++r)
      benchmark::DoNotOptimize(LtGetAttrRowValue(v, r, flags, flags, buffer.data(), 4096));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GetRows)->Unit(benchmark::kMillisecond);

void BM_ChangeRows(benchmark::State& state) {
  const bool password = state.range(0) != 0;
  AtObjAttribute& v = Value(password);
  std::vector<uint8_t> buffer(4096);
  LtGetAttrRowValue(v, 0, nullptr, nullptr, buffer.data(), 4096);
  char typed[] = "пароль";
  for (auto _ : state) {
    for (unsigned r = 0; r < kRows; ++r)
      benchmark::DoNotOptimize(
          LtChangeAttrRowValue(v, r, nullptr, nullptr, buffer.data(), 4096, password ? typed : nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ChangeRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// Attribute values through the object stream: writing and reading 100,000 values of a fixed table
// type of five columns (row heights, int, double, string, unsigned int) and ten rows; and appending
// rows to a value until it holds 10,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vrtattr/model/obj_attribute.h"

namespace {

// Times the object stream in both directions and the row-by-row growth of one value.
// FiveColumnType sets up a single static type, and Values fills a static array with values of that
// type once, so the write and read benchmarks work on the same objects. Written turns that array
// into bytes before the read loop starts. The append benchmark makes a value of its own in each
// round.
constexpr int kValues = 100000;
constexpr int kRows = 10;
constexpr int kManyRows = 10000;

AtAttributeType& FiveColumnType() {
  static AtAttributeType type;
  // The column count doubles as the done flag: once the type has its five headers, a call costs
  // one comparison, which matters inside timed loops.
  if (type.GetHeaders().Count() != 5) {
    type.SetNumber(4242.0);
    type.SetStructure(structFixedTable);
    type.SetRowCount(kRows);
    type.GetHeaders().Flush(defDelete);
    const unsigned char kinds[5] = {colUnsignedInt, colInt, colDouble, colString, colUnsignedInt};
    const char* defaults[5] = {"0", "12", "0.25", "значение", "7"};
    for (int c = 0; c < 5; ++c) {
      auto* h = new StHeader();
      h->SetKind(kinds[c]);
      h->SetDefault(defaults[c]);
      type.GetHeaders().Add(h);
    }
  }
  return type;
}

const PArray<AtObjAttribute>& Values() {
  static PArray<AtObjAttribute> values;
  if (values.Count() == 0)
    for (int i = 0; i < kValues; ++i)
      values.Add(new AtObjAttribute(StHeaderAttr(), FiveColumnType(), "a.qla", ""));
  return values;
}

std::vector<uint8_t> Written() {
  writer out;
  for (const AtObjAttribute* v : Values()) out.writeObjectPointer(v);
  return out.Bytes();
}

void BM_WriteValues(benchmark::State& state) {
  // Called for its side effect: the values are built here on first use, not in the first timed
  // round.
  Values();
  for (auto _ : state) {
    writer out;
    for (const AtObjAttribute* v : Values()) out.writeObjectPointer(v);
    benchmark::DoNotOptimize(out.Bytes().size());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WriteValues)->Unit(benchmark::kMillisecond);

void BM_ReadValues(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Written();
  for (auto _ : state) {
    reader in(bytes.data(), bytes.size());
    for (int i = 0; i < kValues; ++i) delete dynamic_cast<AtObjAttribute*>(in.readObjectPointer());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadValues)->Unit(benchmark::kMillisecond);

void BM_AddRow(benchmark::State& state) {
  for (auto _ : state) {
    AtObjAttribute v(StHeaderAttr(), FiveColumnType(), "", "");
    // The value is taken to start with the type's 10 rows, so 9,990 appends bring it to 10,000;
    // the item count below uses the same difference.
    for (int r = kRows; r < kManyRows; ++r) v.AddRow(FiveColumnType());
    benchmark::DoNotOptimize(v.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * (kManyRows - kRows));
}
BENCHMARK(BM_AddRow)->Unit(benchmark::kMillisecond);

} // namespace

// Attribute types through the object stream: writing and reading 10,000 types of ten columns (a
// record column with three fields and a list column among them); and the password check of a
// protected type, the first one (a full Argon2id verification) and repeated ones (the memo).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vrtattr/model/attribute_type.h"

namespace {

// Times two separate things about attribute types: passing them through the object stream, and
// checking a password. The stream benchmarks share one list of types, built on first use; writing
// streams it afresh in each pass, while reading decodes bytes prepared before its loop. The
// password benchmarks share one protected type and differ in whether the memo is cleared before
// each comparison.
constexpr int kTypes = 10000;
constexpr int kColumns = 10;

AtAttributeType* TenColumnType(int i) {
  auto* t = new AtAttributeType();
  t->SetName("Тип " + std::to_string(i));
  // Empties the header list first, so the type ends up with exactly the kColumns headers added
  // below.
  t->GetHeaders().Flush(defDelete);
  for (int c = 0; c < kColumns; ++c) {
    auto* h = new StHeader();
    h->SetName("Колонка " + std::to_string(c));
    // Kinds cycle through 1 to 8: columns 0 to 7 get 1 to 8, columns 8 and 9 get 1 and 2. Column 5
    // is then overridden with colRecord.
    h->SetKind(static_cast<unsigned char>(1 + c % 8));
    if (c == 5) {
      h->SetKind(colRecord);
      auto* fields = new PArray<StHeader>();
      for (int f = 0; f < 3; ++f) fields->Add(new StHeader());
      h->SetFieldHeaders(fields);
    }
    if (c == 7) {
      auto* texts = new PArray<std::string>();
      texts->Add(new std::string("первый"));
      texts->Add(new std::string("второй"));
      h->SetValueList(texts);
    }
    t->GetHeaders().Add(h);
  }
  return t;
}

const PArray<AtAttributeType>& Types() {
  static PArray<AtAttributeType> types;
  // Only the first call builds the types; later calls find the list filled and reuse it.
  if (types.Count() == 0)
    for (int i = 0; i < kTypes; ++i) types.Add(TenColumnType(i));
  return types;
}

std::vector<uint8_t> Written() {
  writer out;
  for (const AtAttributeType* t : Types()) out.writeObjectPointer(t);
  return out.Bytes();
}

void BM_WriteTypes(benchmark::State& state) {
  const PArray<AtAttributeType>& types = Types();
  size_t bytes = 0;
  for (auto _ : state) {
    writer out;
    for (const AtAttributeType* t : types) out.writeObjectPointer(t);
    bytes = out.Bytes().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteTypes)->Unit(benchmark::kMillisecond);

void BM_ReadTypes(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Written();
  for (auto _ : state) {
    reader in(bytes.data(), bytes.size());
    PArray<AtAttributeType> back;
    // The stream has no count in front, so the reader must ask for exactly as many objects as
    // Written put in.
    for (int i = 0; i < kTypes; ++i) back.Add(dynamic_cast<AtAttributeType*>(in.readObjectPointer()));
    if (!in.Good()) state.SkipWithError("stream failed");
    benchmark::DoNotOptimize(back.Count());
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadTypes)->Unit(benchmark::kMillisecond);

AtAttributeType& Protected() {
  static AtAttributeType type;
  // The static initialiser sets the password once, however many benchmarks call this.
  static const bool set = type.SetPassword("пароль типа");
  (void)set;
  return type;
}

void BM_CmpPasswordFirst(benchmark::State& state) {
  AtAttributeType& t = Protected();
  for (auto _ : state) {
    // Without this, only the first pass would pay for the full verification and the rest would
    // measure the memo.
    detail::StoredPassword::ForgetMemo();
    benchmark::DoNotOptimize(t.CmpPassword("пароль типа"));
  }
}
BENCHMARK(BM_CmpPasswordFirst)->Unit(benchmark::kMillisecond);

void BM_CmpPasswordRepeated(benchmark::State& state) {
  AtAttributeType& t = Protected();
  // This untimed call checks that the password is accepted and leaves the memo filled for the
  // loop.
  if (!t.CmpPassword("пароль типа")) state.SkipWithError("password refused");
  for (auto _ : state) benchmark::DoNotOptimize(t.CmpPassword("пароль типа"));
}
BENCHMARK(BM_CmpPasswordRepeated)->Unit(benchmark::kMicrosecond);

} // namespace

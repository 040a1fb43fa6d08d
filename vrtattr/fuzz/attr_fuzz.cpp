#include "vrtattr/fuzz/attr_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/vw3doc/containers/sparray.h"
#include "platform/vw3doc/tape.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/header.h"

namespace {

constexpr int kMaxTopLevel = 256;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The top-level types and headers of a stream, each taken once; everything else goes back.
struct Taken {
  std::vector<std::unique_ptr<AtAttributeType>> types;
  std::vector<std::unique_ptr<StHeader>> headers;
};

Taken ReadAll(reader& in) {
  Taken taken;
  for (int n = 0; in.BytesLeft() > 0 && n < kMaxTopLevel; ++n) {
    const uint32_t next = in.RegisteredCount();
    TapeBase* got = in.readObjectPointer();
    if (got == nullptr) continue;
    // Only an object made there and then is free to take: a back reference names one that its
    // first taker (a type's header list, or this list) holds already.
    const bool fresh = in.RegisteredCount() > next && in.RegisteredObject(next) == got;
    if (auto* t = fresh ? dynamic_cast<AtAttributeType*>(got) : nullptr)
      taken.types.emplace_back(t);
    else if (auto* h = fresh ? dynamic_cast<StHeader*>(got) : nullptr)
      taken.headers.emplace_back(h);
    else
      in.Discard(got);
  }
  return taken;
}

// Walks a header tree the way the dialogs do: every field, every text.
size_t Visit(const StHeader& h) {
  size_t n = h.GetName().size() + h.GetDefault().size();
  if (const PArray<std::string>* list = h.GetValueList())
    for (const std::string* text : *list) n += text != nullptr ? text->size() : 0;
  if (const PArray<StHeader>* fields = h.GetFieldHeaders())
    for (const StHeader* f : *fields) n += f != nullptr ? Visit(*f) : 0;
  return n;
}

// Copies, assigns and edits; the original stays as it was read.
void Use(AtAttributeType& t) {
  std::string name;
  CreateNameFromNumber(t.GetNumber(), name);
  // A password check costs a slow hash by design; legacy fields compare at once.
  if (!t.GetStoredPassword().IsHashed()) t.CmpPassword("пароль");
  AtAttributeType copy(t);
  Check(copy == t);
  const int count = static_cast<int>(copy.GetHeaders().Count());
  bool changed = false;
  copy.Move(0, count - 1, changed);
  copy.ChangeType(count / 2, colRecord, changed);
  StHeader* extra = new StHeader();
  if (!copy.Add(extra, count - 1, changed)) delete extra;
  copy.Del(0, changed);
  for (StHeader* h : copy.GetHeaders())
    if (h != nullptr && h->GetFieldHeaders() != nullptr) {
      h->MoveInRec(0, 1, changed);
      h->DelInRec(0, changed);
    }
  for (const StHeader* h : t.GetHeaders())
    if (h != nullptr) Visit(*h);
  AtAttributeType assigned;
  assigned = copy;
  assigned = t;
}

void Use(StHeader& h) {
  Visit(h);
  StHeader copy(h);
  bool changed = false;
  StHeader* extra = new StHeader();
  if (!copy.AddInRec(extra, 0, changed)) delete extra;
  StHeader assigned;
  assigned = copy;
  assigned = h;
}

std::vector<uint8_t> Write(const Taken& taken) {
  writer out;
  for (const auto& t : taken.types) out.writeObjectPointer(t.get());
  for (const auto& h : taken.headers) out.writeObjectPointer(h.get());
  Check(out.Good());
  return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader in(data, size);
  Taken taken = ReadAll(in);
  SPArray<AtAttributeType> byNumber(0, 1, false);
  for (const auto& t : taken.types) {
    Use(*t);
    byNumber.Add(t.get());
    // Hashing a legacy password on writing costs a slow hash by design: the tests cover it.
    t->SetPassword("");
  }
  for (size_t i = 1; i < byNumber.Count(); ++i) Check(*byNumber[i - 1] < *byNumber[i]);
  for (const auto& h : taken.headers) Use(*h);
  // Written back, the objects read back cleanly, and as the same bytes again.
  const std::vector<uint8_t> bytes = Write(taken);
  reader again(bytes.data(), bytes.size());
  Taken back = ReadAll(again);
  Check(again.Good());
  Check(back.types.size() == taken.types.size() && back.headers.size() == taken.headers.size());
  Check(Write(back) == bytes);
  return 0;
}

namespace {

using Seed = std::pair<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> Stream(std::initializer_list<const TapeBase*> objects) {
  writer out;
  for (const TapeBase* obj : objects) out.writeObjectPointer(obj);
  return out.Bytes();
}

StHeader* Header(unsigned char kind, const char* name) {
  auto* h = new StHeader();
  h->SetKind(kind);
  h->SetName(name);
  h->SetMin(-1.0);
  h->SetMax(100.0);
  h->SetMaxLength(40);
  return h;
}

// A record with `depth` levels of records below it.
StHeader* Nested(int depth) {
  StHeader* h = Header(colRecord, "запись");
  auto* fields = new PArray<StHeader>();
  fields->Add(Header(colInt, "n"));
  if (depth > 0) fields->Add(Nested(depth - 1));
  h->SetFieldHeaders(fields);
  return h;
}

// The body of a type in an older layout: without keys, with a legacy password.
void OldType(writer& out, bool keys, const char* password) {
  out.BeginRecord("AtAttributeType");
  out << 140060674460.0 << -1.0 << static_cast<unsigned char>(0x0F) << int16_t(2) << std::string("старый")
      << std::string(password) << int16_t(120) << int16_t(90) << int16_t(100) << int16_t(110)
      << static_cast<unsigned char>(1) << uint32_t(2);
  StHeader a;
  StHeader b;
  b.SetKind(colString);
  out.writeObjectPointer(&a);
  out.writeObjectPointer(&b);
  if (keys) out << uint32_t(1) << uint32_t(2) << uint32_t(3) << uint32_t(4);
  out.EndRecord();
}

} // namespace

std::vector<Seed> AttrFuzzSeeds() {
  std::vector<Seed> seeds;
  {
    AtAttributeType t;
    t.SetNumber(123456789012.0);
    seeds.emplace_back("type_default", Stream({&t}));
  }
  {
    std::vector<std::unique_ptr<StHeader>> all;
    for (unsigned char kind = 0; kind <= colRawBlock; ++kind) all.emplace_back(Header(kind, "колонка"));
    auto* texts = new PArray<std::string>();
    texts->Add(new std::string("да"));
    texts->Add(new std::string("нет"));
    all[colString]->SetValueList(texts);
    writer out;
    for (const auto& h : all) out.writeObjectPointer(h.get());
    seeds.emplace_back("header_kinds", out.Bytes());
  }
  {
    AtAttributeType t;
    t.SetNumber(5.0);
    bool changed = false;
    t.Add(Nested(4), 1, changed);
    t.SetRowCount(40000);
    for (int i = 1; i <= 4; ++i) t.SetColumnWidth(i, 60 * i);
    AtAttributeType u(t);
    u.SetNumber(4.0);
    seeds.emplace_back("type_records", Stream({&t, &u}));
  }
  for (int32_t version : {0x05300001, 0x05300002}) {
    writer out(version);
    OldType(out, version >= kTypeKeysVersion, "секрет");
    seeds.emplace_back(version >= kTypeKeysVersion ? "type_keys" : "type_old_no_keys", out.Bytes());
  }
  {
    // A header list in a type: another class where a header should be.
    writer out;
    out.BeginRecord("AtAttributeType");
    out << 7.0 << -1.0 << static_cast<unsigned char>(1) << int16_t(1) << std::string("t") << std::string()
        << int16_t(1) << int16_t(1) << int16_t(1) << int16_t(1) << static_cast<unsigned char>(1)
        << uint32_t(2);
    AtAttributeType stranger;
    stranger.SetNumber(1.0);
    StHeader h;
    out.writeObjectPointer(&stranger);
    out.writeObjectPointer(&h);
    out << uint32_t(0) << uint32_t(0) << uint32_t(0) << uint32_t(0);
    out.EndRecord();
    seeds.emplace_back("damage_other_class", out.Bytes());
  }
  {
    // One header shared by two types.
    StHeader shared;
    shared.SetFlag(1);
    AtAttributeType a(TapeInit{});
    AtAttributeType b(TapeInit{});
    a.GetHeaders().SetOwns(false);
    b.GetHeaders().SetOwns(false);
    a.GetHeaders().Add(&shared);
    b.GetHeaders().Add(&shared);
    seeds.emplace_back("damage_shared", Stream({&a, &b, &shared}));
  }
  {
    // A record whose field is the record itself (a back reference into its own record).
    writer out;
    out.BeginRecord("StHeader");
    out << std::string("r") << int16_t(1) << std::string("0") << static_cast<unsigned char>(colRecord)
        << static_cast<unsigned char>(1) << uint32_t(1);
    const uint8_t backToFirst[5] = {1, 0, 0, 0, 0};
    out.putln(backToFirst, sizeof backToFirst);
    out << static_cast<unsigned char>(0);
    out.EndRecord();
    seeds.emplace_back("damage_cycle", out.Bytes());
  }
  {
    std::unique_ptr<StHeader> deep(Nested(600));
    writer out;
    out.writeObjectPointer(deep.get()); // deeper than a stream holds: the writer stops at its bound
    seeds.emplace_back("damage_deep", out.Bytes());
  }
  {
    AtAttributeType t;
    t.SetNumber(9.0);
    std::vector<uint8_t> bytes = Stream({&t});
    bytes.resize(bytes.size() - 9);
    seeds.emplace_back("damage_cut", bytes);
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

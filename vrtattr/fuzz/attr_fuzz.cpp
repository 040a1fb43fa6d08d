#include "vrtattr/fuzz/attr_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/vw3doc/containers/sparray.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/vw3doc/tape.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/doc_attr_container.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/local_attr_types.h"
#include "vrtattr/model/lt_attribute.h"
#include "vrtattr/model/obj_attribute.h"

namespace {

constexpr int kMaxTopLevel = 256;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The top-level types and headers of a stream, each taken once; everything else goes back.
struct Taken {
  std::vector<std::unique_ptr<AtAttributeType>> types;
  std::vector<std::unique_ptr<StHeader>> headers;
  std::vector<std::unique_ptr<AtObjAttribute>> values;
  std::vector<std::unique_ptr<Column>> columns;
  std::vector<std::unique_ptr<usertype>> blocks;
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
    else if (auto* v = fresh ? dynamic_cast<AtObjAttribute*>(got) : nullptr)
      taken.values.emplace_back(v);
    else if (auto* c = fresh ? dynamic_cast<Column*>(got) : nullptr)
      taken.columns.emplace_back(c);
    else if (auto* b = fresh ? dynamic_cast<usertype*>(got) : nullptr)
      taken.blocks.emplace_back(b);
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

// Every cell of a column, sub-columns included, the way the value dialogs walk them.
size_t Visit(const Column& c) {
  size_t n = 0;
  for (int row = 0; row < c.Count(); ++row) {
    const void* cell = c[row];
    if (c.GetKind() == colString && cell != nullptr) n += static_cast<const std::string*>(cell)->size();
    if (c.GetKind() == colRawBlock && cell != nullptr)
      n += static_cast<size_t>(static_cast<const usertype*>(cell)->GetLength());
  }
  if (const PArray<Column>* sub = c.GetSubColumns())
    for (const Column* s : *sub) n += s != nullptr ? Visit(*s) : 0;
  return n;
}

bool HasNull(const PArray<Column>& columns) {
  for (const Column* c : columns)
    if (c == nullptr || (c->GetSubColumns() != nullptr && HasNull(*c->GetSubColumns()))) return true;
  return false;
}

// Reads and writes the cells through the flat interface, as a host does: sizes first, then cells.
void UseFlat(AtObjAttribute& v) {
  std::vector<uint8_t> buffer(0xFFFF);
  const int rows = std::min(v.RowCount(), 16);
  const unsigned visible = v.GetColumns().Count() > 0 ? v.GetColumns().Count() - 1 : 0;
  size_t nodes = 0;
  for (unsigned c = 0; c < visible; ++c) {
    const int n = LtGetCountCol(v, c);
    if (n > 0) nodes += static_cast<size_t>(n);
  }
  std::vector<unsigned char> allowed(nodes + 1);
  std::vector<unsigned char> keys(nodes + 1);
  for (int r = 0; r <= rows; ++r) {
    const unsigned row = static_cast<unsigned>(r);
    for (unsigned c = 0; c <= visible; ++c) {
      LtGetSizeColumn(v, row, c);
      LtGetAttrValue(v, row, c, allowed.data(), keys.data(), buffer.data(), 300);
    }
    if (LtGetAttrRowValue(v, row, allowed.data(), keys.data(), buffer.data(), 0xFFFF) == ltOk &&
        !v.HasPassword())
      LtChangeAttrRowValue(v, row, allowed.data(), keys.data(), buffer.data(), 0xFFFF, nullptr);
  }
}

// Edits a copy row by row as the value dialogs and the flat interface do; the original stays as read.
void Use(const AtObjAttribute& v) {
  for (const Column* c : v.GetColumns())
    if (c != nullptr) Visit(*c);
  AtObjAttribute copy(v);
  AtAttributeType type;
  AtObjAttribute::FillType(type.GetHeaders(), copy.GetColumns());
  // Headers rebuilt from the columns fit them, unless damage left a column null.
  Check(HasNull(copy.GetColumns()) || AtObjAttribute::CompareArr(type.GetHeaders(), copy.GetColumns()));
  type.SetNumber(copy.GetTypeNumber());
  const int rows = copy.RowCount();
  copy.AddRow(type);
  copy.AddAfterRow(rows / 2, type);
  copy.CopyRow(0, rows);
  copy.MoveRow(rows, 0);
  copy.DeleteRow(1);
  for (unsigned i = 0; i < copy.GetColumns().Count(); ++i) {
    copy.SetDef("300", static_cast<int>(i), 0);
    copy.GetVal(static_cast<int>(i), 0);
  }
  UseFlat(copy);
  AtObjAttribute assigned(false);
  assigned = copy;
  assigned = v;
}

void Use(const Column& c) {
  Visit(c);
  Column copy;
  copy = c;
  copy.Build(2);
  copy.Copy(0, 1);
  copy.Move(1, 0);
  copy.BuildAfter(1, 0);
  copy.Remove(0);
  copy.SetDef(0, "-7");
  copy.Flush();
}

std::vector<uint8_t> Write(const Taken& taken) {
  writer out;
  for (const auto& t : taken.types) out.writeObjectPointer(t.get());
  for (const auto& h : taken.headers) out.writeObjectPointer(h.get());
  for (const auto& v : taken.values) out.writeObjectPointer(v.get());
  for (const auto& c : taken.columns) out.writeObjectPointer(c.get());
  for (const auto& b : taken.blocks) out.writeObjectPointer(b.get());
  Check(out.Good());
  return out.Bytes();
}

// The bytes as the document's containers read them: its values (entry 99), then its local types.
// Used, written back and read again, they come back as many.
void UseContainers(const uint8_t* data, size_t size) {
  MdLocalAttrTypesContainer local;
  MdDocAttrContainer values;
  MdLocalAttrTypesContainer types;
  {
    reader in(data, size);
    AtObjAttribute::docAttrTypeContainer = &local;
    const bool read = values.Read(in);
    AtObjAttribute::docAttrTypeContainer = nullptr;
    if (read) types.Read(in);
  }
  local.GetTypes().StoreTmpStyles();
  for (AtObjAttribute* v : values.GetValues()) {
    if (v == nullptr) continue;
    v->SetPassword("");
    UseFlat(*v);
  }
  for (AtAttributeType* t : types.GetTypes()) t->SetPassword("");
  writer out;
  Check(values.Write(out) && types.Write(out));
  reader in(out.Bytes().data(), out.Bytes().size());
  MdDocAttrContainer valuesBack;
  MdLocalAttrTypesContainer typesBack;
  Check(valuesBack.Read(in) && typesBack.Read(in));
  Check(valuesBack.GetValues().Count() == values.GetValues().Count());
  Check(typesBack.GetTypes().Count() == types.GetTypes().Count());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseContainers(data, size);
  // Values read hand their local types to the document's container.
  MdLocalAttrTypesContainer local;
  AtObjAttribute::docAttrTypeContainer = &local;
  reader in(data, size);
  Taken taken = ReadAll(in);
  AtObjAttribute::docAttrTypeContainer = nullptr;
  local.GetTypes().RemoveTmpStyles();
  SPArray<AtAttributeType> byNumber(0, 1, false);
  for (const auto& t : taken.types) {
    Use(*t);
    byNumber.Add(t.get());
    // Hashing a legacy password on writing costs a slow hash by design: the tests cover it.
    t->SetPassword("");
  }
  for (size_t i = 1; i < byNumber.Count(); ++i) Check(*byNumber[i - 1] < *byNumber[i]);
  for (const auto& h : taken.headers) Use(*h);
  for (const auto& v : taken.values) {
    Use(*v);
    v->SetPassword("");
  }
  for (const auto& c : taken.columns) Use(*c);
  // Written back, the objects read back cleanly, and as the same bytes again.
  const std::vector<uint8_t> bytes = Write(taken);
  reader again(bytes.data(), bytes.size());
  Taken back = ReadAll(again);
  Check(again.Good());
  Check(back.types.size() == taken.types.size() && back.headers.size() == taken.headers.size());
  Check(back.values.size() == taken.values.size() && back.columns.size() == taken.columns.size() &&
        back.blocks.size() == taken.blocks.size());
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
  {
    // A table value with every column kind, its local type carried along.
    AtAttributeType t;
    t.SetNumber(77.0);
    t.SetStructure(structFixedTable);
    t.SetRowCount(3);
    bool changed = false;
    t.Add(Nested(2), 1, changed);
    for (unsigned char kind : {colChar, colFloat, colDouble, colString, colRawBlock})
      t.Add(Header(kind, "v"), 1, changed);
    AtObjAttribute v(StHeaderAttr(), t, "", "");
    const int raw = 2; // the raw-block column went in after column 1
    usertype block("\x01\x02\x03", 3);
    v.SetVal(&block, raw, 0);
    MdLocalAttrTypesContainer local;
    local.GetTypes().Add(*new AtAttributeType(t), false);
    AtObjAttribute::docAttrTypeContainer = &local;
    AtObjAttribute w(v);
    seeds.emplace_back("value_table", Stream({&v, &w}));
    AtObjAttribute::docAttrTypeContainer = nullptr;
    std::vector<uint8_t> bytes = Stream({&v});
    bytes.resize(bytes.size() * 2 / 3);
    seeds.emplace_back("damage_value_cut", bytes);
  }
  {
    // An old built-in type, renumbered on reading.
    AtAttributeType t;
    t.SetNumber(140060674460.0);
    t.GetHeaders().Flush(defDelete);
    for (int i = 0; i < 5; ++i) t.GetHeaders().Add(Header(colUnsignedInt, "7"));
    AtObjAttribute v(StHeaderAttr(), t, "/lib/old.qla", "a|b");
    seeds.emplace_back("value_renumbered", Stream({&v}));
  }
  {
    // The oldest layout: 16-bit keys, the oldest file-name form, a legacy password.
    writer out(0x05300001);
    out.BeginRecord("AtObjAttribute");
    out << std::string("old") << std::string("legacy") << 5.0;
    OpSmartFileName::WriteOldStringFileName(out, "", kObjAttrFileNameSignature);
    out << uint16_t(1) << uint16_t(1) << uint16_t(2) << uint16_t(3) << uint16_t(4);
    Column rows;
    rows.SetKind(colUnsignedInt);
    rows.Build(1);
    out << static_cast<unsigned char>(1) << uint32_t(1);
    out.writeObjectPointer(&rows);
    out.writeObjectPointer(nullptr);
    out.EndRecord();
    seeds.emplace_back("value_old_layout", out.Bytes());
  }
  {
    // A document's containers: two values, then the local types.
    AtAttributeType t;
    t.SetNumber(88.0);
    bool changed = false;
    t.Add(Header(colString, "s"), 1, changed);
    MdDocAttrContainer values;
    values.GetValues().Add(new AtObjAttribute(StHeaderAttr(), t, "", ""));
    values.GetValues().Add(new AtObjAttribute(StHeaderAttr(), t, "/lib/a.qla", "s"));
    MdLocalAttrTypesContainer types;
    types.GetTypes().Add(*new AtAttributeType(t), false);
    AtObjAttribute::docAttrTypeContainer = &types;
    writer out;
    values.Write(out);
    types.Write(out);
    AtObjAttribute::docAttrTypeContainer = nullptr;
    seeds.emplace_back("containers", out.Bytes());
  }
  {
    std::vector<std::unique_ptr<Column>> all;
    for (unsigned char kind = 0; kind <= 12; ++kind) {
      all.emplace_back(new Column());
      all.back()->SetKind(kind);
      all.back()->Build(2);
      all.back()->SetDef(1, "12");
    }
    writer out;
    for (const auto& c : all) out.writeObjectPointer(c.get());
    seeds.emplace_back("column_kinds", out.Bytes());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

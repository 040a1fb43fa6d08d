/*
 * Checks the attribute type model: its defaults, edits of the header list, copying, comparison by
 * number, stream form and password. Small builders supply the inputs: types whose headers are
 * single letters, so an edit shows up as a changed string, a type with its fields set away from
 * their defaults, and records written field by field to control the exact layout. Stream tests
 * write a type, read it back and compare the two field by field, or feed crafted or cut bytes and
 * look at the error word as well as the object. Edits answer twice, by their result and by a
 * `changed` argument, and tests that check the latter clear it first.
 */
#include "vrtattr/model/attribute_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vrtattr/tests/model/stream_check.h"

using vrtattr_test::Holds;
using vrtattr_test::ReadOne;
using vrtattr_test::ReadOneAt;
using vrtattr_test::RoundTrip;
using vrtattr_test::WriteOne;

namespace {

// Returns a bare owning pointer: an owning header array or a successful Add takes it over, and
// after a refused Add the caller still has to delete or place it.
StHeader* Named(const std::string& name, unsigned char kind = colInt) {
  auto* h = new StHeader();
  h->SetName(name);
  h->SetKind(kind);
  return h;
}

// A type whose headers are named by the letters of `names`.
std::unique_ptr<AtAttributeType> Lettered(const std::string& names) {
  // The TapeInit constructor starts with no headers, while the default one brings two; so "ABC"
  // gives exactly three headers, at indices 0 to 2.
  auto t = std::make_unique<AtAttributeType>(TapeInit());
  for (char c : names) t->GetHeaders().Add(Named(std::string(1, c)));
  return t;
}

std::string Names(const AtAttributeType& t) {
  std::string names;
  // A null header shows as "0", which keeps its position visible: a null followed by N reads "0N".
  for (const StHeader* h : t.GetHeaders()) names += h ? h->GetName() : "0";
  return names;
}

// A type with every field away from its default, a record column two deep and a list column.
std::unique_ptr<AtAttributeType> Rich() {
  auto t = std::make_unique<AtAttributeType>();
  t->SetName("Тип");
  // Whole numbers well below 2^53, which a double holds exactly, so they can be compared for
  // equality after a round trip.
  t->SetNumber(123456789012.0);
  t->SetPrevNumber(98765432109.0);
  t->SetStructure(structFixedTable);
  t->SetInUse(false);
  t->SetRowCount(17);
  // Widths count from 1 and keys from 0. The widths become 11, 21, 31 and 41, all different, so
  // two fields swapped in a copy or a stream would show.
  for (int i = 1; i <= 4; ++i) t->SetColumnWidth(i, 10 * i + 1);
  // The top bit is set in each key, so a detour through a narrower type would lose it.
  for (int i = 0; i < 4; ++i) t->SetKey(i, 0xF0000000u + static_cast<uint32_t>(i));
  StHeader* record = Named("запись", colRecord);
  auto* fields = new PArray<StHeader>();
  // The record's first field is a plain default header and its second is a record again, so that
  // comparison has to descend twice to reach "x".
  fields->Add(new StHeader());
  StHeader* inner = Named("вложенная", colRecord);
  auto* innerFields = new PArray<StHeader>();
  innerFields->Add(Named("x", colDouble));
  inner->SetFieldHeaders(innerFields);
  fields->Add(inner);
  record->SetFieldHeaders(fields);
  bool changed = false;
  // Add places a header after the given index. The default type already holds indices 0 and 1, so
  // the record lands at 2 and the list column, added after 2, at 3.
  t->Add(record, 1, changed);
  StHeader* list = Named("список", colString);
  auto* texts = new PArray<std::string>();
  texts->Add(new std::string("а"));
  list->SetValueList(texts);
  t->Add(list, 2, changed);
  return t;
}

// Compares two header arrays in depth, calling itself for the fields of record columns. A failed
// ASSERT leaves only the current call, so the caller carries on with its other checks.
void ExpectSameHeaders(const PArray<StHeader>& a, const PArray<StHeader>& b) {
  // The counts must agree before the loop, because the index runs over `a` and is used on `b` too.
  ASSERT_EQ(a.Count(), b.Count());
  for (unsigned i = 0; i < a.Count(); ++i) {
    ASSERT_EQ(a[i] == nullptr, b[i] == nullptr);
    if (a[i] == nullptr) continue;
    // Equal contents at different addresses: a copy has to own headers of its own, or both arrays
    // would delete the same object.
    EXPECT_NE(a[i], b[i]);
    EXPECT_EQ(a[i]->GetKindByte(), b[i]->GetKindByte());
    EXPECT_EQ(a[i]->GetName(), b[i]->GetName());
    EXPECT_EQ(a[i]->GetDefault(), b[i]->GetDefault());
    EXPECT_EQ(a[i]->GetRowHeight(), b[i]->GetRowHeight());
    EXPECT_EQ(a[i]->GetValueList() == nullptr, b[i]->GetValueList() == nullptr);
    // Has to stop here when just one side has fields, since the recursion dereferences both
    // pointers.
    ASSERT_EQ(a[i]->GetFieldHeaders() == nullptr, b[i]->GetFieldHeaders() == nullptr);
    if (a[i]->GetFieldHeaders() != nullptr)
      ExpectSameHeaders(*a[i]->GetFieldHeaders(), *b[i]->GetFieldHeaders());
  }
}

void ExpectSameType(const AtAttributeType& a, const AtAttributeType& b) {
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetNumber(), b.GetNumber());
  EXPECT_EQ(a.GetPrevNumber(), b.GetPrevNumber());
  // Only the low four bits are compared. The temporary flag lies above them, and neither copies
  // nor streams carry it over.
  EXPECT_EQ(a.GetFlags() & 0x0F, b.GetFlags() & 0x0F);
  EXPECT_EQ(a.GetRowCount(), b.GetRowCount());
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(a.GetColumnWidth(i), b.GetColumnWidth(i)) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.GetKey(i), b.GetKey(i)) << i;
  EXPECT_EQ(a.HasPassword(), b.HasPassword());
  ExpectSameHeaders(a.GetHeaders(), b.GetHeaders());
}

// The record of a type in the layout of a given version: number, previous number, flags, row
// count, name, password, widths 1 4 2 3, headers, keys when `keys`.
std::vector<uint8_t> CraftType(bool keys, const std::string& password = std::string()) {
  writer out;
  out.BeginRecord("AtAttributeType");
  // The casts fix the width of each field in the bytes. The flags are 0xFF, with all eight bits
  // set, so a test can tell which of them the reader keeps.
  out << 5.0 << -1.0 << static_cast<unsigned char>(0xFF) << int16_t(3) << std::string("old") << password
      << int16_t(1) << int16_t(4) << int16_t(2) << int16_t(3) << static_cast<unsigned char>(1) << uint32_t(1);
  StHeader h;
  out.writeObjectPointer(&h);
  // The keys come last, after the headers, so leaving them out does not shift the fields before
  // them.
  if (keys) out << uint32_t(11) << uint32_t(22) << uint32_t(33) << uint32_t(44);
  out.EndRecord();
  return vrtattr_test::Body(out);
}

} // namespace

TEST(AtAttributeType, DefaultType) {
  AtAttributeType t;
  ASSERT_EQ(t.GetHeaders().Count(), 2u);
  for (const StHeader* h : t.GetHeaders()) {
    EXPECT_EQ(h->GetKindByte(), colUnsignedInt);
    EXPECT_EQ(h->GetDefault(), "0");
  }
  EXPECT_TRUE(t.GetHeaders().Owns());
  EXPECT_EQ(t.GetStructure(), structVariableTable);
  EXPECT_EQ(t.GetRowCount(), 1);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(t.GetColumnWidth(i), 120);
  EXPECT_EQ(t.GetPrevNumber(), -1.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.GetKey(i), 0u);
  EXPECT_TRUE(t.IsInUse());
  EXPECT_TRUE(t.IsReserved());
  EXPECT_FALSE(t.IsTemporary());
  EXPECT_EQ(t.GetFlags(), 0x0F);
  EXPECT_EQ(t.GetName(), "");
  EXPECT_FALSE(t.HasPassword());
  // A fresh whole number of twelve digits.
  EXPECT_GE(t.GetNumber(), 1e11);
  // The range from 1e11 up to but not including 1e12 holds exactly the twelve-digit whole numbers.
  EXPECT_LT(t.GetNumber(), 1e12);
  EXPECT_EQ(t.GetNumber(), std::floor(t.GetNumber()));
  AtAttributeType other;
  // Equality looks at the number, so two types alike in every default still differ by the number
  // each one drew.
  EXPECT_FALSE(t == other);
}

TEST(AtAttributeType, FlagsAndStructure) {
  AtAttributeType t;
  for (StructureKind k : {structString, structNumber, structFixedTable, structVariableTable}) {
    t.SetStructure(k);
    EXPECT_EQ(t.GetStructure(), k);
    // The structure takes bits 1 and 2, the mask 0x06. Of the default 0x0F the remaining 0x09 must
    // survive every change of structure.
    EXPECT_EQ(t.GetFlags() & ~0x06, 0x09);
  }
  t.SetTemporary(true);
  t.SetInUse(false);
  t.SetReserved(false);
  // With the in-use and reserved bits cleared, just the structure, shifted up by one bit, and the
  // temporary flag are left.
  EXPECT_EQ(t.GetFlags(), (structVariableTable << 1) | typeTemporary);
}

TEST(AtAttributeType, AddAfterAnExistingHeaderOnly) {
  auto empty = Lettered("");
  bool changed = false;
  StHeader* h = Named("N");
  // An empty list has no header to stand after, so even index 0 is refused and `h` remains the
  // test's own.
  EXPECT_FALSE(empty->Add(h, 0, changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(empty->GetHeaders().Count(), 0u);
  struct Case {
    int index;
    const char* result;
  };
  // Index 0 puts N after A, and index 2, the last one, appends it. Index 3 equals the count and is
  // refused, as is -1.
  for (const Case& c : {Case{0, "ANBC"}, Case{2, "ABCN"}, Case{3, "ABC"}, Case{-1, "ABC"}}) {
    auto t = Lettered("ABC");
    StHeader* n = Named("N");
    changed = false;
    const bool added = t->Add(n, c.index, changed);
    EXPECT_EQ(added, changed);
    EXPECT_EQ(Names(*t), c.result) << c.index;
    // A refused header was not taken over, so it is freed here; an accepted one belongs to the
    // type's array.
    if (!added) delete n;
  }
  auto t = Lettered("AB");
  EXPECT_FALSE(t->Add(t->GetHeaders()[0], 1, changed)); // held already
  EXPECT_FALSE(t->Add(nullptr, 1, changed));
  EXPECT_EQ(Names(*t), "AB");
  empty->GetHeaders().Add(h); // the refused header is still ours to place
}

TEST(AtAttributeType, Move) {
  struct Case {
    int from, to;
    const char* result;
  };
  // The target is the index the header has once the move is done: 0 to 2 turns ABC into BCA.
  // Moving a header onto itself or using an index outside 0 to 2 is refused and leaves ABC.
  for (const Case& c : {Case{0, 2, "BCA"}, Case{2, 0, "CAB"}, Case{0, 1, "BAC"}, Case{2, 1, "ACB"},
                        Case{1, 1, "ABC"}, Case{0, 3, "ABC"}, Case{-1, 1, "ABC"}, Case{3, 0, "ABC"}}) {
    auto t = Lettered("ABC");
    // Fetched before the move, while `from` still names it, and only for an index within the
    // array.
    const StHeader* moved = c.from >= 0 && c.from < 3 ? t->GetHeaders()[c.from] : nullptr;
    bool changed = false;
    const bool done = t->Move(c.from, c.to, changed);
    EXPECT_EQ(Names(*t), c.result) << c.from << " -> " << c.to;
    EXPECT_EQ(changed, done);
    // The letters all differ, so each real move changes the string, and an unchanged "ABC" marks
    // exactly the refused cases.
    EXPECT_EQ(done, std::string(c.result) != "ABC");
    if (done) {
      EXPECT_EQ(t->GetHeaders()[c.to], moved); // the header itself moved
    }
  }
}

TEST(AtAttributeType, DelAndChangeType) {
  auto t = Lettered("ABC");
  bool changed = false;
  EXPECT_FALSE(t->Del(3, changed));
  EXPECT_FALSE(t->Del(-1, changed));
  EXPECT_FALSE(t->ChangeType(3, colDouble, changed));
  // Three refused edits in a row must leave `changed` as it was set at the start.
  EXPECT_FALSE(changed);
  EXPECT_TRUE(t->Del(1, changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(Names(*t), "AC");
  auto* texts = new PArray<std::string>();
  texts->Add(new std::string("x"));
  // After the deletion C has moved up from index 2 to 1, so the value list goes to C.
  t->GetHeaders()[1]->SetValueList(texts);
  changed = false;
  EXPECT_TRUE(t->ChangeType(1, 0x27, changed)); // the low four bits: 7
  EXPECT_TRUE(changed);
  // The list flag stands beside the new kind: the header got its value list above, and a change of
  // kind does not drop it.
  EXPECT_EQ(t->GetHeaders()[1]->GetKindByte(), colDouble | columnListFlag);
}

TEST(AtAttributeType, AssignmentAndCopies) {
  auto source = Rich();
  ASSERT_TRUE(source->SetPassword("пароль"));
  source->SetTemporary(true);
  AtAttributeType target;
  target = *source;
  ExpectSameType(target, *source);
  EXPECT_FALSE(target.IsTemporary()); // the target keeps its own
  EXPECT_TRUE(target.GetStoredPassword().SameStoredForm(source->GetStoredPassword()));
  EXPECT_TRUE(target.CmpPassword("пароль"));
  EXPECT_FALSE(target.CmpPassword("другой"));
  target.SetTemporary(true);
  target = *source;
  EXPECT_TRUE(target.IsTemporary());
  AtAttributeType copy(*source);
  ExpectSameType(copy, *source);
  EXPECT_FALSE(copy.IsTemporary()); // made clear
  // The source is destroyed before the copy is read, so a header still shared between them would
  // be caught as a dangling pointer under a sanitizer.
  source.reset();
  EXPECT_EQ(Names(copy), "запись"
                         "список");
  // A header array that does not own its headers only forgets them.
  AtAttributeType borrowing(TapeInit{});
  StHeader kept;
  // Ownership is switched off before the add, because `kept` lives on the stack and an owning
  // array would delete it.
  borrowing.GetHeaders().SetOwns(false);
  borrowing.GetHeaders().Add(&kept);
  borrowing = copy;
  EXPECT_EQ(borrowing.GetHeaders().Count(), copy.GetHeaders().Count());
  EXPECT_TRUE(borrowing.GetHeaders().Owns()); // its copies (LeakSanitizer watches)
  EXPECT_EQ(kept.GetName(), "");
}

TEST(AtAttributeType, EqualityAndOrderByNumber) {
  struct Case {
    double a, b;
    bool equal;
  };
  // The tolerance is absolute and exclusive: 0 and 1e-17 are equal, while a gap of exactly 2^-52,
  // about 2.2e-16, already counts as different. Among twelve-digit numbers neighbouring doubles
  // lie at least 2^-16 apart, so there it amounts to exact equality.
  for (const Case& c : {Case{0.0, 1e-17, true}, Case{0.0, 1e-15, false}, Case{1e-16, 2e-16, true},
                        Case{0.5, 0.5 + 1e-15, false}, Case{3.0, 3.0, true},
                        Case{0.0, detail::kTypeNumberTolerance, false}}) {
    auto a = Lettered("");
    auto b = Lettered("");
    a->SetNumber(c.a);
    b->SetNumber(c.b);
    EXPECT_EQ(*a == *b, c.equal) << c.a << " " << c.b;
    EXPECT_EQ(*b == *a, c.equal);
    // The order has no tolerance. For 0.0 and 1e-17 both `==` and `<` hold, so code that sorts by
    // `<` may keep apart two types that `==` calls equal.
    EXPECT_EQ(*a < *b, c.a < c.b);
    EXPECT_FALSE(*b < *a);
  }
  static_assert(detail::kTypeNumberTolerance == std::numeric_limits<double>::epsilon(), "2^-52");
}

TEST(AtAttributeType, SetNumbTypeDrawsWithoutStoring) {
  AtAttributeType t;
  const double number = t.GetNumber();
  // The call only returns a new number and leaves the type's own in place; a caller who wants it
  // kept has to pass it to SetNumber.
  const double fresh = t.SetNumbType();
  EXPECT_EQ(t.GetNumber(), number);
  EXPECT_GE(fresh, 1e11);
  EXPECT_LT(fresh, 1e12);
}

TEST(CreateNameFromNumber, FixedNotationWithSixDecimals) {
  std::string text;
  ASSERT_TRUE(CreateNameFromNumber(0.5, text));
  EXPECT_EQ(text, "0.500000");
  // Against the C library's own "%f", sized first.
  for (double x :
       {0.0, -0.0, 1.0, -1.25, 140060674460.0, 81764182256.0, 1e-7, 0.0000005, 123456.7890125, 1e17, 1e300,
        -1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    // With a null buffer of size 0, snprintf writes nothing and returns the length without the
    // terminating null.
    const int n = std::snprintf(nullptr, 0, "%f", x);
    ASSERT_GT(n, 0);
    // One byte more than the text, for the null that snprintf writes; the resize below drops it
    // again so that the strings compare equal.
    std::string expected(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&expected[0], expected.size(), "%f", x);
    expected.resize(static_cast<size_t>(n));
    ASSERT_TRUE(CreateNameFromNumber(x, text));
    EXPECT_EQ(text, expected);
  }
  ASSERT_TRUE(CreateNameFromNumber(1e300, text));
  // 1e300 has 301 digits before the point, and the point with six decimals adds 7, giving 308
  // characters. The text therefore needs a buffer sized by the value.
  EXPECT_EQ(text.size(), 301u + 7u);
}

TEST(AtAttributeType, StreamRoundTrip) {
  auto t = Rich();
  t->SetTemporary(true);
  std::unique_ptr<AtAttributeType> back = RoundTrip(*t);
  ASSERT_NE(back, nullptr);
  ExpectSameType(*back, *t);
  EXPECT_FALSE(back->IsTemporary()); // never written
}

TEST(AtAttributeType, KeysFromTheirVersionOn) {
  struct Case {
    int32_t version;
    bool keys;
  };
  // Keys are read from 0x05300002 on, and one version earlier the record ends without them.
  // 0x95300002 is negative as an int32_t and counts as older than the keys.
  for (const Case& c : {Case{0x05300001, false}, Case{0x05300002, true}, Case{TAPE_CURRENT_VERSION, true},
                        Case{0x05000000, false}, Case{static_cast<int32_t>(0x95300002u), false}}) {
    uint32_t error = 0;
    std::unique_ptr<AtAttributeType> t = ReadOneAt<AtAttributeType>(CraftType(c.keys), c.version, error);
    ASSERT_NE(t, nullptr) << std::hex << c.version;
    // Bits within tapeNoFailureMask do not count as failures; any other bit would mean the record
    // was misread, for instance by looking for keys that are not there.
    EXPECT_EQ(error & ~tapeNoFailureMask, 0u) << std::hex << c.version << " " << error;
    EXPECT_EQ(t->GetKey(0), c.keys ? 11u : 0u);
    EXPECT_EQ(t->GetKey(3), c.keys ? 44u : 0u);
    // The widths stand in the order 1, 4, 2, 3; the flags keep bits 0 to 3.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(t->GetColumnWidth(i), i);
    EXPECT_EQ(t->GetFlags(), 0x0F);
    EXPECT_EQ(t->GetRowCount(), 3);
    EXPECT_EQ(t->GetHeaders().Count(), 1u);
  }
}

TEST(AtAttributeType, SixteenBitFieldsAreClamped) {
  struct Case {
    int32_t value, stored;
  };
  // The setters take 32-bit values but the stream has 16 bits for each. Clamping gives 32767 for
  // 40000, where plain narrowing would wrap it to -25536.
  for (const Case& c : {Case{40000, 32767}, Case{-40000, -32768}, Case{32767, 32767}, Case{120, 120},
                        Case{std::numeric_limits<int32_t>::min(), -32768}}) {
    AtAttributeType t;
    t.SetRowCount(c.value);
    for (int i = 1; i <= 4; ++i) t.SetColumnWidth(i, c.value);
    std::unique_ptr<AtAttributeType> back = RoundTrip(t);
    EXPECT_EQ(back->GetRowCount(), c.stored) << c.value;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(back->GetColumnWidth(i), c.stored);
  }
}

TEST(AtAttributeType, StreamRefusesNumbersThatAreNotFinite) {
  writer out;
  out.BeginRecord("AtAttributeType");
  // The number is NaN and the previous number infinite. The reader reports a bad object yet still
  // returns the type, with a finite number and the default -1 as the previous one.
  out << std::numeric_limits<double>::quiet_NaN() << std::numeric_limits<double>::infinity()
      << static_cast<unsigned char>(1) << int16_t(1) << std::string("t") << std::string() << int16_t(1)
      << int16_t(1) << int16_t(1) << int16_t(1) << static_cast<unsigned char>(1) << uint32_t(0);
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<AtAttributeType> t = ReadOne<AtAttributeType>(out.Bytes(), error);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(error & tapeBadObject, 0u);
  EXPECT_TRUE(std::isfinite(t->GetNumber()));
  EXPECT_EQ(t->GetPrevNumber(), -1.0);
}

TEST(AtAttributeType, TruncatedStreamKeepsWhatWasRead) {
  // The temporary type lives until the end of this full expression, long enough for WriteOne to
  // use the bare pointer.
  std::vector<uint8_t> bytes = WriteOne(Rich().get());
  // Cuts start behind the stream header. A step of 7 shares no factor with field sizes of 2, 4 and
  // 8 bytes, so the cuts fall at varying offsets inside the fields.
  for (size_t cut = tapeHeaderSize; cut < bytes.size(); cut += 7) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    uint32_t error = 0;
    std::unique_ptr<AtAttributeType> t = ReadOne<AtAttributeType>(part, error);
    EXPECT_NE(error & ~tapeNoFailureMask, 0u) << cut;
    // A short stream may yield no object at all, but it must report an error in either case.
    if (t != nullptr) {
      AtAttributeType copy(*t); // usable: copies, writes
      WriteOne(&copy);
    }
  }
}

TEST(AtAttributeType, HeaderOfAnotherClassIsANullHeader) {
  writer out;
  out.BeginRecord("AtAttributeType");
  out << 5.0 << -1.0 << static_cast<unsigned char>(1) << int16_t(1) << std::string("t") << std::string()
      << int16_t(1) << int16_t(1) << int16_t(1) << int16_t(1) << static_cast<unsigned char>(1) << uint32_t(2);
  AtAttributeType stranger;
  // A well-formed object of the wrong class stands where a header is expected. It must not be
  // stored as a header, and its place is filled with null.
  out.writeObjectPointer(&stranger);
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<AtAttributeType> t = ReadOne<AtAttributeType>(out.Bytes(), error);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(error & tapeBadObject, 0u);
  ASSERT_EQ(t->GetHeaders().Count(), 1u);
  EXPECT_EQ(t->GetHeaders()[0], nullptr);
  // Null headers are skipped by the edits and kept by copies and streams.
  bool changed = false;
  EXPECT_TRUE(t->ChangeType(0, colDouble, changed));
  // A null entry still counts as a header to add after, so N goes to index 1.
  EXPECT_TRUE(t->Add(Named("N"), 0, changed));
  AtAttributeType copy(*t);
  EXPECT_EQ(Names(copy), "0N");
  std::unique_ptr<AtAttributeType> back = RoundTrip(copy);
  EXPECT_EQ(Names(*back), "0N");
}

TEST(AtAttributeType, SharedHeaderIsNotTakenTwice) {
  // Two types of one stream naming the same header object: the second gets a null header instead of
  // a second owner of the first one's header.
  StHeader shared;
  shared.SetFlag(1);
  AtAttributeType a(TapeInit{});
  AtAttributeType b(TapeInit{});
  // Both arrays point to one stack object, so neither may own it; otherwise it would be deleted
  // twice, and never from the heap.
  a.GetHeaders().SetOwns(false);
  b.GetHeaders().SetOwns(false);
  a.GetHeaders().Add(&shared);
  b.GetHeaders().Add(&shared);
  // Both types go through one writer and later one reader, since sharing of an object can be
  // recognised only within a single stream.
  writer out;
  out.writeObjectPointer(&a);
  out.writeObjectPointer(&b);
  reader in(out.Bytes().data(), out.Bytes().size());
  std::unique_ptr<AtAttributeType> first(dynamic_cast<AtAttributeType*>(in.readObjectPointer()));
  std::unique_ptr<AtAttributeType> second(dynamic_cast<AtAttributeType*>(in.readObjectPointer()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->GetHeaders()[0], nullptr);
  EXPECT_EQ(second->GetHeaders()[0], nullptr);
  EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
  // The written types did not own the header, but the first one read back does: its header was
  // newly made by the reader and needs an owner.
  EXPECT_TRUE(first->GetHeaders().Owns());
}

TEST(AtAttributeType, IsRegisteredUnderItsName) {
  AtAttributeType t;
  StHeader h;
  // Checked for null first, because the next line dereferences the result.
  ASSERT_NE(TapeClass::FindOf(&t), nullptr);
  EXPECT_EQ(TapeClass::FindOf(&t)->Name(), "AtAttributeType");
  ASSERT_NE(TapeClass::FindOf(&h), nullptr);
  EXPECT_EQ(TapeClass::FindOf(&h)->Name(), "StHeader");
  // The class name itself stands in the written bytes, so a new name for the class would change
  // the stream form.
  EXPECT_TRUE(Holds(WriteOne(&t), "AtAttributeType"));
}

TEST(AtAttributeType, PasswordTypedAndHashed) {
  AtAttributeType t;
  EXPECT_TRUE(t.CmpPassword("что угодно")); // not protected
  ASSERT_TRUE(t.SetPassword("секрет"));
  EXPECT_TRUE(t.HasPassword());
  EXPECT_TRUE(t.CmpPassword("секрет"));
  EXPECT_FALSE(t.CmpPassword("секре"));
  EXPECT_FALSE(t.CmpPassword(""));
  // Writing stores the encoded Argon2id hash in place of the typed text, and the type read back
  // checks passwords against that hash.
  const std::vector<uint8_t> bytes = WriteOne(&t);
  EXPECT_TRUE(Holds(bytes, "$argon2id$"));
  EXPECT_FALSE(Holds(bytes, "секрет"));
  uint32_t error = 0;
  std::unique_ptr<AtAttributeType> back = ReadOne<AtAttributeType>(bytes, error);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->GetStoredPassword().IsHashed());
  EXPECT_TRUE(back->CmpPassword("секрет"));
  EXPECT_FALSE(back->CmpPassword("другой"));
  // An empty password removes the protection, after which any text is accepted again, as for a new
  // type.
  ASSERT_TRUE(t.SetPassword(""));
  EXPECT_FALSE(t.HasPassword());
  EXPECT_TRUE(t.CmpPassword("секрет"));
}

// The stored field as the type's stream holds it.
std::string StoredField(const AtAttributeType& t) {
  // Writes only the password and reads it back as a string, which gives the stored text itself for
  // comparing two types.
  writer out;
  t.GetStoredPassword().Write(out);
  reader in(out.Bytes().data(), out.Bytes().size());
  std::string field;
  in >> field;
  return field;
}

TEST(AtAttributeType, OnePasswordGivenToTwoTypesIsStoredTwoWaysCopiesKeepTheirs) {
  AtAttributeType first;
  AtAttributeType second;
  ASSERT_TRUE(first.SetPassword("общий"));
  ASSERT_TRUE(second.SetPassword("общий"));
  // Each SetPassword call makes its own hash, so the same text gives two stored forms. Comparing
  // stored forms therefore cannot tell whether two types have the same password.
  EXPECT_FALSE(first.GetStoredPassword().SameStoredForm(second.GetStoredPassword()));
  EXPECT_NE(StoredField(first), StoredField(second));
  EXPECT_TRUE(first.GetStoredPassword().IsHashed());
  EXPECT_TRUE(second.GetStoredPassword().IsHashed());
  for (const AtAttributeType* t : {&first, &second}) {
    EXPECT_TRUE(t->CmpPassword("общий"));
    EXPECT_FALSE(t->CmpPassword("другой"));
  }
  // Copies of one field share it: the copy constructor, assignment and the stream.
  AtAttributeType copied(first);
  AtAttributeType assigned;
  assigned = first;
  uint32_t error = 0;
  std::unique_ptr<AtAttributeType> back = ReadOne<AtAttributeType>(WriteOne(&first), error);
  ASSERT_NE(back, nullptr);
  for (const AtAttributeType* t : {&copied, &assigned, back.get()}) {
    // The stored hash is carried over as it is, not made anew, so all three match the first type
    // and accept the same text.
    EXPECT_TRUE(t->GetStoredPassword().SameStoredForm(first.GetStoredPassword()));
    EXPECT_TRUE(t->CmpPassword("общий"));
    EXPECT_FALSE(t->CmpPassword("другой"));
  }
}

TEST(AtAttributeType, LegacyPasswordIsHashedOnWriting) {
  uint32_t error = 0;
  std::unique_ptr<AtAttributeType> t =
      ReadOneAt<AtAttributeType>(CraftType(true, "секрет"), 0x05700002, error);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->HasPassword());
  // A password read from this older version stays as plain text in memory, and is compared as
  // such, until the type is first written.
  EXPECT_FALSE(t->GetStoredPassword().IsHashed());
  EXPECT_TRUE(t->CmpPassword("секрет"));
  EXPECT_FALSE(t->CmpPassword("секрет "));
  EXPECT_FALSE(t->CmpPassword(""));
  // This write also changes the type: the plain text is replaced by its hash, both in the bytes
  // and in the object.
  const std::vector<uint8_t> bytes = WriteOne(t.get());
  EXPECT_TRUE(Holds(bytes, "$argon2id$"));
  EXPECT_FALSE(Holds(bytes, "секрет"));
  EXPECT_TRUE(t->GetStoredPassword().IsHashed()); // the type keeps the hash
  EXPECT_TRUE(t->CmpPassword("секрет"));
  // A second write repeats the hash kept by the first one. Hashing again on each write would give
  // different bytes for an unchanged type.
  EXPECT_EQ(WriteOne(t.get()), bytes);
  std::unique_ptr<AtAttributeType> back = ReadOne<AtAttributeType>(bytes, error);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->CmpPassword("секрет"));
  EXPECT_FALSE(back->CmpPassword("нет"));
}

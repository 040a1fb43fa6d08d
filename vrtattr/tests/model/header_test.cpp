/*
 * Builds StHeader objects by hand and checks their defaults, setters, deep copying, edits of
 * record fields and stream form. Small builders make headers on the heap and hand their arrays
 * over to the header, which frees them from then on; the tests free only what a header refused.
 * Most stream tests write a header, read it back and compare both field by field, while others lay
 * out the record themselves to feed the reader unusual bytes. The row height of a new header
 * depends on a global screen font height, so the test that changes that height puts it back.
 */
#include "vrtattr/model/header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/winui/window/screen.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/tests/model/stream_check.h"

using vrtattr_test::ReadOne;
using vrtattr_test::RoundTrip;
using vrtattr_test::WriteOne;

namespace {

// Both the list and its strings are on the heap, because the result goes straight to SetValueList
// and no test deletes it afterwards.
PArray<std::string>* Texts(std::initializer_list<const char*> texts) {
  auto* list = new PArray<std::string>();
  for (const char* t : texts) list->Add(new std::string(t));
  return list;
}

// The kind is set even when the caller leaves it out: a bare StHeader starts as colUnsignedInt, a
// header from here as colInt.
StHeader* Named(const char* name, unsigned char kind = colInt) {
  auto* h = new StHeader();
  h->SetName(name);
  h->SetKind(kind);
  return h;
}

// A record header whose fields are named by `names`.
StHeader* Record(const char* name, std::initializer_list<const char*> names) {
  StHeader* h = Named(name, colRecord);
  auto* fields = new PArray<StHeader>();
  for (const char* n : names) fields->Add(Named(n));
  h->SetFieldHeaders(fields);
  return h;
}

// Joins the names of the top level only, with no separator: fields A, B, C give "ABC". A missing
// array gives "-", a null field "0", and an unnamed field adds nothing, so it can't be seen in the
// result.
std::string FieldNames(const StHeader& h) {
  std::string names;
  if (h.GetFieldHeaders() == nullptr) return "-";
  for (const StHeader* f : *h.GetFieldHeaders()) names += f ? f->GetName() : "0";
  return names;
}

// Every field of two headers, field headers and value lists compared item by item; no array of one
// may be the other's.
void ExpectSameHeader(const StHeader& a, const StHeader& b) {
  // The kind byte holds the value-list flag as well as the kind, so this also catches a flag that
  // differs.
  EXPECT_EQ(a.GetKindByte(), b.GetKindByte());
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetMaxLength(), b.GetMaxLength());
  EXPECT_EQ(a.GetFieldKey(), b.GetFieldKey());
  EXPECT_EQ(a.GetMin(), b.GetMin());
  EXPECT_EQ(a.GetMax(), b.GetMax());
  EXPECT_EQ(a.GetDefault(), b.GetDefault());
  EXPECT_EQ(a.GetRowHeight(), b.GetRowHeight());
  // A fatal check, as the lines below dereference both lists once one is known to exist. It leaves
  // only this call; the calling test runs on.
  ASSERT_EQ(a.GetValueList() == nullptr, b.GetValueList() == nullptr);
  if (a.GetValueList() != nullptr) {
    EXPECT_NE(a.GetValueList(), b.GetValueList());
    ASSERT_EQ(a.GetValueList()->Count(), b.GetValueList()->Count());
    for (unsigned i = 0; i < a.GetValueList()->Count(); ++i)
      EXPECT_EQ(*(*a.GetValueList())[i], *(*b.GetValueList())[i]);
  }
  ASSERT_EQ(a.GetFieldHeaders() == nullptr, b.GetFieldHeaders() == nullptr);
  if (a.GetFieldHeaders() != nullptr) {
    EXPECT_NE(a.GetFieldHeaders(), b.GetFieldHeaders());
    ASSERT_EQ(a.GetFieldHeaders()->Count(), b.GetFieldHeaders()->Count());
    for (unsigned i = 0; i < a.GetFieldHeaders()->Count(); ++i) {
      EXPECT_NE((*a.GetFieldHeaders())[i], (*b.GetFieldHeaders())[i]);
      // Goes down into nested records. Both fields are dereferenced, so headers with null fields
      // can't be compared here; the test with a null field uses FieldNames and Count instead.
      ExpectSameHeader(*(*a.GetFieldHeaders())[i], *(*b.GetFieldHeaders())[i]);
    }
  }
}

// A header of every part: kind, list, range or length, nested records two deep.
std::unique_ptr<StHeader> Rich(unsigned char kind) {
  auto h = std::make_unique<StHeader>();
  h->SetName("Колонка");
  h->SetKind(kind);
  h->SetDefault("7");
  h->SetFieldKey(12);
  // Negative, yet within the 16 bits the stream keeps, so it comes back from a round trip
  // unchanged.
  h->SetRowHeight(-40);
  // Other kinds keep the default range 0 to 0. The stream drops a range the kind doesn't use, so
  // setting one for, say, a string would make the round-trip comparison fail.
  if (kind >= colChar && kind <= colDouble) {
    h->SetMin(-2.5);
    h->SetMax(1e6);
  }
  // 300 doesn't fit in one byte: a length cut to eight bits would come back as 44.
  if (kind == colString) h->SetMaxLength(300);
  if (kind == colRecord) {
    auto* fields = new PArray<StHeader>();
    // An unnamed default field comes first, so the nested record sits at index 1 and FieldNames of
    // the whole shows only the nested name.
    fields->Add(new StHeader());
    StHeader* inner = Record("вложенная", {"x", "y"});
    fields->Add(inner);
    h->SetFieldHeaders(fields);
  }
  // The empty text in the middle checks that an empty entry keeps its place and isn't skipped.
  h->SetValueList(Texts({"один", "", "три"}));
  return h;
}

// Sets the global character height for one scope and restores it at the end, also when a fatal
// check leaves the test early.
class ScreenHeight {
public:
  // The old height is read in the initializer list, before the body overwrites it.
  explicit ScreenHeight(int32_t h) : saved_(GetScreenCharHeight()) { SetScreenCharHeight(h); }
  ~ScreenHeight() { SetScreenCharHeight(saved_); }

private:
  int32_t saved_;
};

} // namespace

TEST(StHeader, DefaultsAndRowHeightFromTheScreenFont) {
  struct Case {
    int32_t charHeight;
    int32_t rowHeight; // 2 × (240 div H) + 2
  };
  // Worked through: 240 div 16 = 15 gives 2 × 15 + 2 = 32, and 240 div 7 = 34 gives 70. Heights
  // 240 and 241 lie on both sides of the point where the quotient falls from 1 to 0, giving 4 and
  // 2.
  for (const Case& c : {Case{16, 32}, Case{10, 50}, Case{7, 70}, Case{241, 2}, Case{240, 4}}) {
    ScreenHeight screen(c.charHeight);
    StHeader h;
    EXPECT_EQ(h.GetRowHeight(), c.rowHeight) << c.charHeight;
    EXPECT_EQ(h.GetKindByte(), colUnsignedInt);
    EXPECT_FALSE(h.HasValueList());
    EXPECT_EQ(h.GetValueList(), nullptr);
    EXPECT_EQ(h.GetFieldHeaders(), nullptr);
    EXPECT_EQ(h.GetName(), "");
    EXPECT_EQ(h.GetMaxLength(), 0);
    EXPECT_EQ(h.GetFieldKey(), 0);
    EXPECT_EQ(h.GetMin(), 0.0);
    EXPECT_EQ(h.GetMax(), 0.0);
    EXPECT_EQ(h.GetDefault(), "0");
  }
}

TEST(StHeader, SetKindKeepsTheListFlag) {
  StHeader h;
  h.SetValueList(Texts({"a"}));
  // The low four bits of 0xF3 are 3, which is colInt. The flag 0x10 comes from the list set above,
  // so the byte becomes 0x13.
  h.SetKind(0xF3); // only the low four bits count
  EXPECT_EQ(h.GetKindByte(), colInt | columnListFlag);
  // Taking the list away must clear the flag too, or the kind byte would announce a list that
  // isn't there.
  h.SetValueList(nullptr);
  EXPECT_EQ(h.GetKindByte(), colInt);
}

// Target and source differ in both arrays: the target has fields and no list, the source a list
// and no fields. Assignment must therefore drop one array and create the other.
TEST(StHeader, AssignmentWithValueListOntoRecord) {
  std::unique_ptr<StHeader> target(Record("запись", {"a", "b"}));
  StHeader source;
  source.SetKind(colString);
  source.SetName("список");
  source.SetValueList(Texts({"x", "y"}));
  *target = source;
  EXPECT_EQ(target->GetKind(), colString);
  EXPECT_TRUE(target->HasValueList());
  EXPECT_EQ(target->GetFieldHeaders(), nullptr);
  ExpectSameHeader(*target, source);
}

TEST(StHeader, AssignmentCopiesRecordsDeep) {
  std::unique_ptr<StHeader> source = Rich(colRecord);
  StHeader target;
  target = *source;
  ExpectSameHeader(target, *source);
  StHeader copy(*source);
  ExpectSameHeader(copy, *source);
  // The copies stand alone.
  source.reset();
  // The source is gone by now, so an array or field still shared with it would be read here after
  // being freed.
  EXPECT_EQ(FieldNames(target), "вложенная");
  EXPECT_EQ(FieldNames(*(*target.GetFieldHeaders())[1]), "xy");
}

TEST(StHeader, AssignmentDropsTheTargetsListAndStaleFields) {
  std::unique_ptr<StHeader> target(Record("r", {"a"}));
  target->SetValueList(Texts({"x"}));
  // A record turned into a number keeps its fields until it is assigned.
  target->SetKind(colDouble);
  ASSERT_NE(target->GetFieldHeaders(), nullptr);
  StHeader plain;
  *target = plain;
  EXPECT_EQ(target->GetFieldHeaders(), nullptr);
  EXPECT_EQ(target->GetValueList(), nullptr);
  EXPECT_FALSE(target->HasValueList());
  *target = *target; // self-assignment changes nothing
  ExpectSameHeader(*target, plain);
}

TEST(StHeader, AssignmentFromOwnField) {
  std::unique_ptr<StHeader> outer(Record("outer", {"a"}));
  bool changed = false;
  // The new record lands after "a", at index 1, which is where the assignment below takes it from.
  ASSERT_TRUE(outer->AddInRec(Record("inner", {"x", "y"}), 0, changed));
  *outer = *(*outer->GetFieldHeaders())[1]; // the field is deleted on the way: copied first
  EXPECT_EQ(outer->GetName(), "inner");
  EXPECT_EQ(FieldNames(*outer), "xy");
}

// Without a field array each edit returns false and leaves `changed` alone. A refused AddInRec
// doesn't take the header over, so the caller must still delete it.
TEST(StHeader, RecordEditsNeedFieldHeaders) {
  StHeader plain;
  bool changed = false;
  StHeader* extra = new StHeader();
  EXPECT_FALSE(plain.AddInRec(extra, 0, changed));
  EXPECT_FALSE(plain.DelInRec(0, changed));
  EXPECT_FALSE(plain.MoveInRec(0, 1, changed));
  EXPECT_FALSE(plain.ChangeTypeInRec(0, colDouble, changed));
  EXPECT_FALSE(changed);
  delete extra; // refused, so still ours
}

TEST(StHeader, RecordEditsOnFields) {
  struct Case {
    int from, to;
    const char* result;
    bool done;
  };
  // The moved field ends up at index `to`: moving A from 0 to 2 closes the gap to "BC" and then
  // gives "BCA". Equal indexes and indexes outside 0 to 2 change nothing and report false.
  for (const Case& c : {Case{0, 2, "BCA", true}, Case{2, 0, "CAB", true}, Case{1, 2, "ACB", true},
                        Case{1, 1, "ABC", false}, Case{-1, 0, "ABC", false}, Case{0, 3, "ABC", false}}) {
    std::unique_ptr<StHeader> r(Record("r", {"A", "B", "C"}));
    bool changed = false;
    EXPECT_EQ(r->MoveInRec(c.from, c.to, changed), c.done);
    EXPECT_EQ(changed, c.done);
    EXPECT_EQ(FieldNames(*r), c.result) << c.from << " -> " << c.to;
  }
  std::unique_ptr<StHeader> r(Record("r", {"A", "B"}));
  bool changed = false;
  EXPECT_TRUE(r->AddInRec(Named("N"), 1, changed));
  EXPECT_EQ(FieldNames(*r), "ABN");
  EXPECT_TRUE(r->DelInRec(0, changed));
  EXPECT_EQ(FieldNames(*r), "BN");
  EXPECT_TRUE(r->ChangeTypeInRec(1, colString, changed));
  EXPECT_EQ((*r->GetFieldHeaders())[1]->GetKind(), colString);
  EXPECT_TRUE(changed);
}

// A header frees and copies its fields recursively, so a record reachable from itself would never
// finish, and a field held twice would be freed twice. AddInRec has to refuse both.
TEST(StHeader, RecordCannotHoldItself) {
  std::unique_ptr<StHeader> outer(Record("outer", {"a"}));
  StHeader* inner = Record("inner", {"b"});
  bool changed = false;
  ASSERT_TRUE(outer->AddInRec(inner, 0, changed));
  // Cleared after the accepted add, so that the check below speaks for the three refusals alone.
  changed = false;
  EXPECT_FALSE(outer->AddInRec(outer.get(), 0, changed));
  EXPECT_FALSE(inner->AddInRec(outer.get(), 0, changed)); // outer holds inner
  EXPECT_FALSE(outer->AddInRec(inner, 1, changed));       // held already
  EXPECT_FALSE(changed);
  EXPECT_EQ(FieldNames(*outer), "ainner");
}

TEST(StHeader, StreamRoundTripOfEveryKind) {
  // Runs from 0 through colRawBlock, so kinds with a range, a length, fields or none of these all
  // pass through the same comparison.
  for (unsigned char kind = 0; kind <= colRawBlock; ++kind) {
    std::unique_ptr<StHeader> h = Rich(kind);
    std::unique_ptr<StHeader> back = RoundTrip(*h);
    ASSERT_NE(back, nullptr) << int(kind);
    if (kind != colString) h->SetMaxLength(0); // written for strings only
    ExpectSameHeader(*back, *h);
  }
}

TEST(StHeader, StreamOmitsWhatTheKindDoesNotUse) {
  // A number header keeps no text length, a string header no range, a plain header no fields.
  StHeader h;
  h.SetKind(colString);
  h.SetMin(1.0);
  h.SetMax(2.0);
  h.SetMaxLength(40);
  std::unique_ptr<StHeader> back = RoundTrip(h);
  // The values set before writing are gone; 0.0 is what a freshly built header starts with.
  EXPECT_EQ(back->GetMin(), 0.0);
  EXPECT_EQ(back->GetMax(), 0.0);
  EXPECT_EQ(back->GetMaxLength(), 40);
  std::unique_ptr<StHeader> stale(Record("r", {"a"}));
  // Changing the kind doesn't free the fields, so the header still holds them when written. The
  // stream goes by the kind and leaves them out.
  stale->SetKind(colInt);
  back = RoundTrip(*stale);
  EXPECT_EQ(back->GetFieldHeaders(), nullptr);
}

TEST(StHeader, RowHeightIsClampedToSixteenBits) {
  struct Case {
    int32_t height, stored;
  };
  // Plain truncation would wrap: 40000 would come back as -25536 and the largest int32_t as -1.
  // The values exactly on the limits must pass unchanged.
  for (const Case& c : {Case{40000, 32767}, Case{-40000, -32768}, Case{32767, 32767}, Case{-32768, -32768},
                        Case{-5, -5}, Case{std::numeric_limits<int32_t>::max(), 32767}}) {
    StHeader h;
    h.SetRowHeight(c.height);
    EXPECT_EQ(RoundTrip(h)->GetRowHeight(), c.stored) << c.height;
  }
}

TEST(StHeader, StreamLayout) {
  // The layout field by field: name, row height, default text, kind byte, by kind, field key, list.
  writer out;
  out.BeginRecord("StHeader");
  // The casts set how many bytes each value takes, so they are part of the layout. Kind 6 is
  // followed by two doubles for the range, then field key 9. Since 0x10 is set, a list follows: a
  // byte 1, the count 2 and the two texts.
  out << std::string("h") << int16_t(-3) << std::string("d") << static_cast<unsigned char>(0xF6) // 0x10 | 6
      << 1.5 << 2.5 << static_cast<unsigned char>(9) << static_cast<unsigned char>(1) << uint32_t(2)
      << std::string("p") << std::string("q");
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<StHeader> h = ReadOne<StHeader>(out.Bytes(), error);
  ASSERT_NE(h, nullptr);
  // Bits within tapeNoFailureMask may be set without the read counting as failed, so they are
  // masked out first.
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  EXPECT_EQ(h->GetName(), "h");
  EXPECT_EQ(h->GetRowHeight(), -3);
  EXPECT_EQ(h->GetDefault(), "d");
  EXPECT_EQ(h->GetKindByte(), colFloat | columnListFlag); // bits 5-7 carry nothing
  EXPECT_EQ(h->GetMin(), 1.5);
  EXPECT_EQ(h->GetMax(), 2.5);
  EXPECT_EQ(h->GetFieldKey(), 9);
  ASSERT_NE(h->GetValueList(), nullptr);
  ASSERT_EQ(h->GetValueList()->Count(), 2u);
  EXPECT_EQ(*(*h->GetValueList())[1], "q");
  // Written back, the same bytes but for the kind byte's unused bits.
  writer again;
  again.writeObjectPointer(h.get());
  std::vector<uint8_t> expected = out.Bytes();
  std::vector<uint8_t> actual = again.Bytes();
  // Must hold before the loop, which indexes both arrays by the same position.
  ASSERT_EQ(actual.size(), expected.size());
  size_t differ = 0;
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      ++differ;
      // 0xF6 is read as 0x16, since bits 5-7 are dropped, and is written back that way. It is the
      // one byte allowed to differ.
      EXPECT_EQ(actual[i], 0x16);
    }
  EXPECT_EQ(differ, 1u);
}

TEST(StHeader, StreamRefusesBoundsThatAreNotFinite) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    writer out;
    out.BeginRecord("StHeader");
    // The kind has no list flag, so the record ends with field key 0. The bad value stands in the
    // lower bound and a good one follows it.
    out << std::string("h") << int16_t(1) << std::string("0") << static_cast<unsigned char>(colDouble) << bad
        << 4.0 << static_cast<unsigned char>(0);
    out.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<StHeader> h = ReadOne<StHeader>(out.Bytes(), error);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    EXPECT_EQ(h->GetMin(), 0.0);
    // The upper bound still arrives: a bad lower bound is replaced by 0.0 and reported, but
    // doesn't stop the reading.
    EXPECT_EQ(h->GetMax(), 4.0);
  }
}

TEST(StHeader, FieldOfAnotherClassIsANullField) {
  // A record whose second field is a type: the field reads as null, the stream reports the damage,
  // and the type goes back to the reader, which frees it (LeakSanitizer watches).
  writer out;
  out.BeginRecord("StHeader");
  // The byte 1 announces a field array and 3 is its count. Only two entries come out, as the
  // second one is of the wrong class.
  out << std::string("r") << int16_t(1) << std::string("0") << static_cast<unsigned char>(colRecord)
      << static_cast<unsigned char>(1) << uint32_t(3);
  StHeader field;
  out.writeObjectPointer(&field);
  AtAttributeType stranger;
  out.writeObjectPointer(&stranger);
  out.writeObjectPointer(&field);
  out << static_cast<unsigned char>(0);
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<StHeader> h = ReadOne<StHeader>(out.Bytes(), error);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(error & tapeBadObject, 0u);
  ASSERT_NE(h->GetFieldHeaders(), nullptr);
  ASSERT_EQ(h->GetFieldHeaders()->Count(), 2u); // reading stops at the damage
  EXPECT_NE((*h->GetFieldHeaders())[0], nullptr);
  EXPECT_EQ((*h->GetFieldHeaders())[1], nullptr);
  // A header with a null field copies, writes and reads again.
  StHeader copy(*h);
  // The first field is unnamed and adds nothing, so "0" stands for the null second field alone.
  EXPECT_EQ(FieldNames(copy), "0");
  std::unique_ptr<StHeader> back = RoundTrip(copy);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFieldHeaders()->Count(), 2u);
}

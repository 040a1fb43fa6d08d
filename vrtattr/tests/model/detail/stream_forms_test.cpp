/*
 * Checks the functions that write arrays to a stream and read them back, and the clamp to sixteen
 * bits. A value array is a four-byte count followed by the raw cells; pointer and string arrays
 * put an owning flag byte before the count. The tests make a body by hand or with the matching
 * write function, read it, and look at the items, the ownership and the error word. A read empties
 * the target first, and when it fails midway the items read until then stay.
 */
#include "vrtattr/model/detail/stream_forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/header.h"
#include "vrtattr/tests/model/stream_check.h"

using vrtattr_test::Body;

namespace {

template <class T>
void ExpectValueArrayRoundTrip(std::initializer_list<T> values) {
  SArray<T> array;
  for (T v : values) array.Add(v);
  writer out;
  detail::WriteValueArray(out, array);
  std::vector<uint8_t> body = Body(out);
  // Four bytes of count plus the cells without padding: four doubles take 4 + 8 * 4 = 36 bytes.
  EXPECT_EQ(body.size(), 4 + sizeof(T) * values.size());
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  SArray<T> back;
  back.Add(T(1)); // emptied first
  detail::ReadValueArray(in, back);
  EXPECT_TRUE(in.Good());
  ASSERT_EQ(back.Count(), array.Count());
  // Compared as bytes because == would let 0.0 pass for -0.0.
  for (unsigned i = 0; i < array.Count(); ++i) EXPECT_EQ(std::memcmp(&back[i], &array[i], sizeof(T)), 0);
}

// The body of a pointer array: owning flag, count, then the headers named by `names` (null for "").
std::vector<uint8_t> HeaderArray(unsigned char owns, uint32_t count,
                                 std::initializer_list<const char*> names) {
  // The count is given apart from the names, so that a test can promise more headers than it
  // writes.
  writer out;
  out << owns << count;
  for (const char* n : names) {
    if (*n == '\0') {
      out.writeObjectPointer(nullptr);
      continue;
    }
    StHeader h;
    h.SetName(n);
    out.writeObjectPointer(&h);
  }
  return Body(out);
}

// Null items show as "0", so the string also tells where they are: "A0C" has one in the middle.
std::string Names(const PArray<StHeader>& a) {
  std::string s;
  for (const StHeader* h : a) s += h ? h->GetName() : "0";
  return s;
}

} // namespace

TEST(StreamForms, ValueArraysOfEveryCellType) {
  ExpectValueArrayRoundTrip<char>({'a', '\0', char(-1)});
  ExpectValueArrayRoundTrip<unsigned char>({0, 200, 255});
  ExpectValueArrayRoundTrip<int32_t>({0, -1, std::numeric_limits<int32_t>::min()});
  ExpectValueArrayRoundTrip<uint32_t>({0, 25, std::numeric_limits<uint32_t>::max()});
  ExpectValueArrayRoundTrip<float>({0.0f, -0.0f, 1.5f});
  ExpectValueArrayRoundTrip<double>({0.0, -0.0, 1e300, -2.5});
}

TEST(StreamForms, EmptyValueArrayIsFourZeroBytes) {
  SArray<double> empty;
  writer out;
  detail::WriteValueArray(out, empty);
  EXPECT_EQ(Body(out), std::vector<uint8_t>(4, 0));
  ExpectValueArrayRoundTrip<double>({});
}

TEST(StreamForms, CountBeyondTheBytesIsRefusedBeforeReserving) {
  writer out;
  // 0x40000000 doubles would need 2^33 bytes while 16 are left. In 32-bit arithmetic that product
  // wraps to 0, so a size check must not multiply in 32 bits. The zero capacity below shows that
  // nothing was reserved.
  out << uint32_t(0x40000000) << 1.0 << 2.0;
  std::vector<uint8_t> body = Body(out);
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  SArray<double> a;
  detail::ReadValueArray(in, a);
  EXPECT_NE(in.ErrorWord() & tapeBadCount, 0u);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);

  // The same rule for pointers: one header is there, 0xFFFFFFFF are promised.
  std::vector<uint8_t> pointers = HeaderArray(1, 0xFFFFFFFF, {"a"});
  reader p(pointers.data(), pointers.size(), TAPE_CURRENT_VERSION);
  PArray<StHeader> headers;
  detail::ReadObjectArray(p, headers);
  EXPECT_NE(p.ErrorWord() & tapeBadCount, 0u);
  EXPECT_EQ(headers.Count(), 0u);
  EXPECT_EQ(headers.Capacity(), 0u);
}

TEST(StreamForms, PointerArrayFailingAfterItsCount) {
  // Three headers promised, one written and a stray byte: the array holds the one read before the
  // failure.
  std::vector<uint8_t> body = HeaderArray(1, 3, {"A"});
  body.push_back(0x77); // not a tag
  body.push_back(0);
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  PArray<StHeader> a;
  a.Add(new StHeader()); // emptied first
  detail::ReadObjectArray(in, a);
  EXPECT_FALSE(in.Good());
  EXPECT_EQ(Names(a), "A");
}

TEST(StreamForms, PointerArrayKeepsNullItems) {
  std::vector<uint8_t> body = HeaderArray(1, 3, {"A", "", "C"});
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  PArray<StHeader> a;
  detail::ReadObjectArray(in, a);
  EXPECT_TRUE(in.Good());
  EXPECT_EQ(Names(a), "A0C");
  writer out;
  detail::WriteObjectArray(out, a);
  // Writing the array again gives the same bytes, so a null item is stored as a null pointer and
  // keeps its place.
  EXPECT_EQ(Body(out), body);
}

TEST(StreamForms, PointerArrayAlwaysOwnsWhatItReads) {
  // A stream that calls the array not owning: the headers read have no other owner, so the array
  // keeps them owned (LeakSanitizer watches).
  std::vector<uint8_t> body = HeaderArray(0, 2, {"A", "B"});
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  // The last argument makes the array not owning at first; the read has to switch ownership on.
  PArray<StHeader> a(0, 1, false);
  detail::ReadObjectArray(in, a);
  EXPECT_TRUE(in.Good());
  EXPECT_TRUE(a.Owns());
  EXPECT_EQ(Names(a), "AB");
}

TEST(StreamForms, PointerArrayRefusesAnotherClass) {
  writer out;
  out << static_cast<unsigned char>(1) << uint32_t(3);
  StHeader h;
  AtAttributeType t;
  out.writeObjectPointer(&h);
  out.writeObjectPointer(&t);
  out.writeObjectPointer(&h);
  std::vector<uint8_t> body = Body(out);
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  PArray<StHeader> a;
  detail::ReadObjectArray(in, a);
  EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
  // Reading stops at the foreign object: its place is kept as null, and the third item, a valid
  // header, is not added.
  ASSERT_EQ(a.Count(), 2u);
  EXPECT_NE(a[0], nullptr);
  EXPECT_EQ(a[1], nullptr);
}

TEST(StreamForms, PointerArrayRefusesAnObjectTwice) {
  StHeader h;
  h.SetFlag(1); // shared: the second pointer is a back reference
  // The array must not own its items, as both point to the same object on the stack.
  PArray<StHeader> twice(0, 1, false);
  twice.Add(&h);
  twice.Add(&h);
  writer out;
  detail::WriteObjectArray(out, twice);
  std::vector<uint8_t> body = Body(out);
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  PArray<StHeader> a;
  detail::ReadObjectArray(in, a);
  EXPECT_NE(in.ErrorWord() & tapeBadObject, 0u);
  ASSERT_EQ(a.Count(), 2u);
  EXPECT_NE(a[0], nullptr);
  // The array read owns its items and would delete a header held twice two times, so the second
  // place is null.
  EXPECT_EQ(a[1], nullptr);
}

TEST(StreamForms, NullArrayIsWrittenEmpty) {
  writer out;
  detail::WriteObjectArray(out, static_cast<const PArray<StHeader>*>(nullptr));
  detail::WriteStringArray(out, static_cast<const PArray<std::string>*>(nullptr));
  // Each null array becomes the owning flag 1 and a four-byte count of 0, the same form for
  // pointers and strings.
  EXPECT_EQ(Body(out), (std::vector<uint8_t>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(StreamForms, StringArrays) {
  PArray<std::string> texts;
  texts.Add(new std::string("a"));
  texts.Add(new std::string());
  texts.Add(new std::string("строка"));
  writer out;
  detail::WriteStringArray(out, texts);
  std::vector<uint8_t> body = Body(out);
  EXPECT_EQ(body[0], 1);
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  PArray<std::string> back(0, 1, false);
  detail::ReadStringArray(in, back);
  EXPECT_TRUE(in.Good());
  EXPECT_TRUE(back.Owns());
  ASSERT_EQ(back.Count(), 3u);
  EXPECT_EQ(*back[0], "a");
  EXPECT_EQ(*back[1], "");
  EXPECT_EQ(*back[2], "строка");
  // Cut inside the last string: the two before it stay.
  body.resize(body.size() - 2);
  reader cut(body.data(), body.size(), TAPE_CURRENT_VERSION);
  // The target still holds three strings from the read above; a count of 2 afterwards shows that
  // they were dropped first.
  detail::ReadStringArray(cut, back);
  EXPECT_FALSE(cut.Good());
  EXPECT_EQ(back.Count(), 2u);
  // A count the bytes cannot hold (four bytes a string at least).
  writer big;
  // Three strings need at least 12 bytes for their lengths, and only 8 follow the count.
  big << static_cast<unsigned char>(1) << uint32_t(3) << uint32_t(0) << uint32_t(0);
  std::vector<uint8_t> bigBody = Body(big);
  reader over(bigBody.data(), bigBody.size(), TAPE_CURRENT_VERSION);
  detail::ReadStringArray(over, back);
  EXPECT_NE(over.ErrorWord() & tapeBadCount, 0u);
  EXPECT_EQ(back.Count(), 0u);
}

TEST(StreamForms, ReadingAfterAFailureReadsNothing) {
  writer out;
  out << uint32_t(1) << 3.0;
  std::vector<uint8_t> body = Body(out);
  reader in(body.data(), body.size(), TAPE_CURRENT_VERSION);
  in.SetError(tapeBadObject);
  SArray<double> a;
  a.Add(1.0);
  detail::ReadValueArray(in, a);
  EXPECT_EQ(a.Count(), 0u);
  // The body is well formed, but with an error already set no byte of it is consumed. The array is
  // emptied all the same.
  EXPECT_EQ(in.BytesLeft(), body.size());
}

TEST(StreamForms, SixteenBitForm) {
  struct Case {
    int32_t value;
    int16_t form;
  };
  // Values outside the range go to the nearest limit. Truncation would turn 40000 into 40000 -
  // 65536 = -25536.
  for (const Case& c :
       {Case{0, 0}, Case{32767, 32767}, Case{32768, 32767}, Case{40000, 32767}, Case{-32768, -32768},
        Case{-32769, -32768}, Case{std::numeric_limits<int32_t>::min(), -32768}, Case{-7, -7}})
    EXPECT_EQ(detail::Int16Form(c.value), c.form) << c.value;
}

/*
 * Exercises a typed column of cells: creating cells from a header or a text, finding, copying,
 * moving, inserting and removing rows, and writing the column to a stream and reading it back.
 * Helpers build columns from plain vectors and turn cells back into vectors, so that a test can
 * compare all rows at once. Cells come back as untyped pointers, so a cast must match the kind set
 * before the cells were added. A record column holds one sub-column per field, and a row operation
 * on it has to reach them all. The damaged-stream tests look at both the error bits and the cells
 * that survived.
 */
#include "vrtattr/model/column.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vrtattr/tests/model/stream_check.h"

namespace {

using vrtattr_test::Body;
using vrtattr_test::ReadOne;
using vrtattr_test::ReadOneAt;
using vrtattr_test::RoundTrip;
using vrtattr_test::WriteOne;

// A string column of the given texts.
std::unique_ptr<Column> Strings(const std::vector<std::string>& texts) {
  auto c = std::make_unique<Column>();
  // The kind must be set before the first Add, because it decides what Add does with the pointer:
  // a string column keeps the heap string itself, a number column copies the value behind it.
  c->SetKind(colString);
  for (const std::string& t : texts) c->Add(new std::string(t));
  return c;
}

// Works only on a string column without null cells, since each cell is dereferenced.
std::vector<std::string> Texts(const Column& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(*static_cast<std::string*>(c[i]));
  return out;
}

std::unique_ptr<Column> Ints(const std::vector<int32_t>& cells) {
  auto c = std::make_unique<Column>();
  // No SetKind is needed because a new column is colInt. The address of a loop variable will do,
  // as number cells are copied.
  for (int32_t v : cells) c->Add(&v);
  return c;
}

std::vector<int32_t> IntCells(const Column& c) {
  std::vector<int32_t> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(*static_cast<int32_t*>(c[i]));
  return out;
}

// A record with a string field and an int field holding the rows given.
std::unique_ptr<Column> Record(const std::vector<std::string>& texts) {
  auto c = std::make_unique<Column>();
  StHeader h;
  h.SetKind(colRecord);
  // The list and its headers are heap objects handed on to the header; nothing here deletes them.
  auto* fields = new PArray<StHeader>();
  auto* s = new StHeader();
  s->SetKind(colString);
  fields->Add(s);
  // A header left at its default kind gives the int field.
  fields->Add(new StHeader());
  h.SetFieldHeaders(fields);
  c->Init(&h);
  Column& strings = *static_cast<Column*>((*c)[0]);
  Column& ints = *static_cast<Column*>((*c)[1]);
  // Init has already put one default cell into each field. Without the two flushes that cell would
  // stay in row 0 and push the given texts down by one.
  strings.Flush();
  ints.Flush();
  for (size_t i = 0; i < texts.size(); ++i) {
    strings.Add(new std::string(texts[i]));
    // The int cell holds the row number, so {"A", "B"} gives the rows A/0 and B/1. The copy and
    // move test uses it to see that both fields moved together.
    int32_t n = static_cast<int32_t>(i);
    ints.Add(&n);
  }
  return c;
}

TEST(Column, NewColumnIsAnAllowedIntColumnWithoutCells) {
  Column c;
  EXPECT_EQ(c.GetKind(), colInt);
  EXPECT_TRUE(c.IsAllowed());
  EXPECT_EQ(c.Count(), 0);
  // MaxIndex is one less than the count, hence -1 here, and indexing a missing row gives null
  // instead of failing.
  EXPECT_EQ(c.MaxIndex(), -1);
  EXPECT_EQ(c.GetWidth(), 0);
  EXPECT_EQ(c.GetFieldKey(), 0);
  EXPECT_EQ(c[0], nullptr);
}

TEST(Column, InitFromAHeaderGivesOneDefaultCell) {
  StHeader h;
  h.SetKind(colDouble);
  h.SetDefault("1.5");
  h.SetFieldKey(7);
  Column c;
  c.SetWidth(40);
  c.Init(&h);
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(*static_cast<double*>(c[0]), 1.5);
  // Init replaces the width set before it, while the key 7 comes from the header.
  EXPECT_EQ(c.GetWidth(), 0);
  EXPECT_EQ(c.GetFieldKey(), 7);
  EXPECT_TRUE(c.IsAllowed());
}

TEST(Column, InitFromARecordGivesOneSubColumnPerField) {
  StHeader h;
  h.SetKind(colRecord);
  auto* fields = new PArray<StHeader>();
  const char* defaults[3] = {"3", "abc", "2.25"};
  const unsigned char kinds[3] = {colInt, colString, colFloat};
  for (int i = 0; i < 3; ++i) {
    auto* f = new StHeader();
    f->SetKind(kinds[i]);
    f->SetDefault(defaults[i]);
    fields->Add(f);
  }
  h.SetFieldHeaders(fields);
  Column c;
  c.Init(&h);
  ASSERT_NE(c.GetSubColumns(), nullptr);
  ASSERT_EQ(c.GetSubColumns()->Count(), 3u);
  // Count gives rows, not fields: three sub-columns with one cell each are one row.
  EXPECT_EQ(c.Count(), 1);
  // On a record the outer index picks the field and the inner one the row. The result of the outer
  // index is therefore a Column, not a cell.
  EXPECT_EQ(*static_cast<int32_t*>((*static_cast<Column*>(c[0]))[0]), 3);
  EXPECT_EQ(*static_cast<std::string*>((*static_cast<Column*>(c[1]))[0]), "abc");
  EXPECT_EQ(*static_cast<float*>((*static_cast<Column*>(c[2]))[0]), 2.25f);

  // A record header without a field list leaves the sub-column pointer null, which is not the same
  // as an empty list.
  StHeader bare;
  bare.SetKind(colRecord);
  Column empty;
  empty.Init(&bare);
  EXPECT_EQ(empty.GetSubColumns(), nullptr);
  EXPECT_EQ(empty.Count(), 0);
  empty.Build(2); // ignored without sub-columns
  EXPECT_EQ(empty.Count(), 0);
}

struct DefCase {
  unsigned char kind;
  const char* text;
  int64_t expected; // the cell read as its own type, widened
};

TEST(Column, SetDefKeepsTheLowBytesOfTheNumber) {
  const DefCase cases[] = {
      {colChar, "300", 44},
      {colChar, "abc", 0},
      {colUnsignedChar, "300", 44},
      {colUnsignedChar, "-1", 255},
      {colInt, "-5", -5},
      {colInt, "4294967297", 1},
      {colUnsignedInt, "-1", 4294967295LL},
      {colLong, "99999999999999999999999", -1}, // saturates at LLONG_MAX, whose low 32 bits are -1
      {colLong, "-99999999999999999999999", 0}, // LLONG_MIN: low bytes 0
      {colInt, "12abc", 12},
  };
  // The number is parsed first and then cut to the cell's size: 300 is 0x12C, whose low byte 0x2C
  // is 44, and 4294967297 is 2^32 + 1, whose low 32 bits are 1. Parsing stops at the first
  // character that is no digit, so "12abc" gives 12 and "abc" gives 0.
  for (const DefCase& c : cases) {
    Column col;
    col.SetKind(c.kind);
    // The row must exist before SetDef, which adds none.
    col.Build(1);
    col.SetDef(0, c.text);
    int64_t got = 0;
    // Reading through the cell's own type keeps its sign: the byte 0xFF widens to 255 as unsigned
    // char. A kind added to the table needs a case here, or got stays 0 and a row expecting 0
    // passes unchecked.
    switch (c.kind) {
    case colChar:
      got = *static_cast<char*>(col[0]);
      break;
    case colUnsignedChar:
      got = *static_cast<unsigned char*>(col[0]);
      break;
    case colInt:
    // A colLong cell is read as 32 bits, like colInt.
    case colLong:
      got = *static_cast<int32_t*>(col[0]);
      break;
    case colUnsignedInt:
      got = *static_cast<uint32_t*>(col[0]);
      break;
    }
    EXPECT_EQ(got, c.expected) << int(c.kind) << " " << c.text;
  }
}

TEST(Column, SetDefOfRealsAndTexts) {
  Column f;
  f.SetKind(colFloat);
  f.Build(3);
  f.SetDef(0, "0.1");
  // 1e999 is beyond the range of a double. The cell becomes 0 and not infinity, and a null text
  // gives 0 too.
  f.SetDef(1, "1e999");
  f.SetDef(2, nullptr);
  EXPECT_EQ(*static_cast<float*>(f[0]), static_cast<float>(0.1));
  EXPECT_EQ(*static_cast<float*>(f[1]), 0.0f);
  EXPECT_EQ(*static_cast<float*>(f[2]), 0.0f);
  Column s;
  s.SetKind(colString);
  s.Build(1);
  s.SetDef(0, "текст");
  EXPECT_EQ(*static_cast<std::string*>(s[0]), "текст");
  s.SetDef(5, "x"); // no such row
  EXPECT_EQ(s.Count(), 1);
}

TEST(Column, FindComparesBytes) {
  Column d;
  d.SetKind(colDouble);
  double zero = 0.0;
  double minusZero = -0.0;
  d.Add(&zero);
  EXPECT_EQ(d.Find(&zero), 0);
  // 0.0 and -0.0 compare equal as doubles but differ in the sign bit, so a search by bytes does
  // not find one for the other.
  EXPECT_EQ(d.Find(&minusZero), -1);
  auto s = Strings({"a", "a"});
  std::string other("a");
  // The bytes of a string cell are its pointer. An equal text at another address is not found, and
  // of two equal texts the search returns the row of the very object passed in.
  EXPECT_EQ(s->Find(&other), -1);
  EXPECT_EQ(s->Find((*s)[1]), 1);
  EXPECT_EQ(s->Find(nullptr), -1);
}

struct RowCase {
  const char* what;
  bool move;
  int from;
  int to;
  std::vector<std::string> expected;
};

// Copy(from, to) inserts a copy before row `to`, so Copy(0,2) turns ABC into ABAC. Move(from, to)
// leaves the row at index `to` of the result, so Move(0,2) gives BCA. A row outside the column, or
// equal rows in Copy, changes nothing.
TEST(Column, CopyAndMoveOnAPlainColumnAndOnRecords) {
  const RowCase cases[] = {
      {"Copy(1,0)", false, 1, 0, {"B", "A", "B", "C"}}, {"Copy(0,2)", false, 0, 2, {"A", "B", "A", "C"}},
      {"Copy(0,3)", false, 0, 3, {"A", "B", "C"}},      {"Copy(1,1)", false, 1, 1, {"A", "B", "C"}},
      {"Move(0,2)", true, 0, 2, {"B", "C", "A"}},       {"Move(2,0)", true, 2, 0, {"C", "A", "B"}},
      {"Move(-1,0)", true, -1, 0, {"A", "B", "C"}},     {"Move(1,2)", true, 1, 2, {"A", "C", "B"}},
  };
  for (const RowCase& c : cases) {
    // Both columns are built anew for each case, since the calls change them in place.
    auto plain = Strings({"A", "B", "C"});
    auto record = Record({"A", "B", "C"});
    for (Column* col : {plain.get(), record.get()}) {
      if (c.move)
        col->Move(c.from, c.to);
      else
        col->Copy(c.from, c.to);
    }
    EXPECT_EQ(Texts(*plain), c.expected) << c.what;
    EXPECT_EQ(Texts(*static_cast<Column*>((*record)[0])), c.expected) << c.what;
    // The int field moved along: its cells name the row each text came from.
    std::vector<int32_t> rows;
    // Row n was given the letter 'A' + n, so the letter tells the original row: {"B", "C", "A"}
    // must come with {1, 2, 0}.
    for (const std::string& t : c.expected) rows.push_back(t[0] - 'A');
    EXPECT_EQ(IntCells(*static_cast<Column*>((*record)[1])), rows) << c.what;
    EXPECT_EQ(record->Count(), static_cast<int>(c.expected.size()));
  }
}

TEST(Column, InsertionsAtRowsInsideAndOutside) {
  auto c = Ints({1, 2, 3});
  int32_t v = 9;
  c->AddAt(&v, 1);
  EXPECT_EQ(IntCells(*c), (std::vector<int32_t>{1, 9, 2, 3}));
  // A row past the end appends, and a negative one, as below, inserts at the front.
  c->AddAt(&v, 40);
  EXPECT_EQ(IntCells(*c), (std::vector<int32_t>{1, 9, 2, 3, 9}));
  v = 7;
  c->AddAt(&v, -3);
  EXPECT_EQ(IntCells(*c), (std::vector<int32_t>{7, 1, 9, 2, 3, 9}));
  auto d = Ints({1, 2});
  v = 5;
  // From {1,2} the three calls give {1,5,2}, then {1,5,2,5} because row 9 does not exist, then
  // {5,1,5,2,5}.
  d->AddAfter(&v, 0);
  d->AddAfter(&v, 9);
  d->Insert(0, &v);
  EXPECT_EQ(IntCells(*d), (std::vector<int32_t>{5, 1, 5, 2, 5}));
  // The number of new cells comes first, then the row they follow: two zero cells after row 0.
  d->BuildAfter(2, 0);
  EXPECT_EQ(IntCells(*d), (std::vector<int32_t>{5, 0, 0, 1, 5, 2, 5}));
  d->Remove(1);
  // Rows outside the column are ignored, so of the three removals only the first takes a cell
  // away.
  d->Remove(-1);
  d->Remove(60);
  EXPECT_EQ(IntCells(*d), (std::vector<int32_t>{5, 0, 1, 5, 2, 5}));
  Column empty;
  empty.AddAfter(&v, 3);
  EXPECT_EQ(IntCells(empty), (std::vector<int32_t>{5}));
}

TEST(Column, AssignmentIsDeep) {
  auto raw = std::make_unique<Column>();
  raw->SetKind(colRawBlock);
  raw->SetAllowed(false);
  raw->SetWidth(300);
  raw->SetFieldKey(4);
  const char bytes[3] = {1, 2, 3};
  raw->Add(new usertype(bytes, 3));
  // A raw block cell may be null, and the copy must keep it as a null row instead of dropping it.
  raw->Add(nullptr);
  Column copy;
  copy = *raw;
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetKind(), colRawBlock);
  EXPECT_FALSE(copy.IsAllowed());
  EXPECT_EQ(copy.GetWidth(), 300);
  EXPECT_EQ(copy.GetFieldKey(), 4);
  EXPECT_EQ(copy[1], nullptr);
  auto* block = static_cast<usertype*>(copy[0]);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block, (*raw)[0]);
  EXPECT_EQ(std::memcmp(block->GetData(), bytes, 3), 0);

  auto record = Record({"x", "y"});
  Column rcopy;
  rcopy = *record;
  // The source is destroyed before the copy is read, so a sub-column or string shared between the
  // two would be read after its release.
  record.reset();
  EXPECT_EQ(Texts(*static_cast<Column*>(rcopy[0])), (std::vector<std::string>{"x", "y"}));

  StHeader bare;
  bare.SetKind(colRecord);
  Column noSub;
  noSub.Init(&bare);
  Column target;
  target = noSub;
  // Assignment turns the source's null sub-column pointer into an empty list, so the copy differs
  // from its source here.
  ASSERT_NE(target.GetSubColumns(), nullptr);
  EXPECT_EQ(target.GetSubColumns()->Count(), 0u);
}

TEST(Column, StreamRoundTripOfEveryKind) {
  for (unsigned char kind = 0; kind <= 12; ++kind) {
    Column c;
    c.SetKind(kind);
    c.SetAllowed(kind % 2 == 0);
    c.SetWidth(300);
    c.SetFieldKey(kind);
    if (kind == colRecord) {
      Column& r = c;
      // The assignment also brings over the record's own flag, width and key, so they are set
      // again below. The temporary lives until the end of the statement, long enough for a deep
      // copy.
      r = *Record({"a", "b"});
      r.SetAllowed(false);
      r.SetWidth(300);
      r.SetFieldKey(kind);
    } else if (kind == colString) {
      c.Add(new std::string("a"));
      c.Add(new std::string());
    } else if (kind == colRawBlock) {
      c.Add(new usertype("xyz", 3));
      c.Add(nullptr);
    } else {
      c.Build(2);
      c.SetDef(1, "77");
    }
    std::unique_ptr<Column> back = RoundTrip(c);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKindByte(), c.GetKindByte()) << int(kind);
    EXPECT_EQ(back->GetWidth(), 300);
    EXPECT_EQ(back->GetFieldKey(), kind);
    EXPECT_EQ(back->Count(), c.Count()) << int(kind);
    // Writing both columns again and comparing the bytes covers the cells of each kind without a
    // cast per kind.
    EXPECT_EQ(WriteOne(back.get()), WriteOne(&c)) << int(kind);
    EXPECT_EQ(back->GetSubColumns() != nullptr, kind == colRecord);
  }
}

TEST(Column, WidthsBeyondSixteenBitsAreClamped) {
  Column c;
  c.SetWidth(70000);
  // The stream holds the width in 16 bits. Plain truncation would turn 70000 into 70000 - 65536 =
  // 4464; clamping keeps the nearest value that fits.
  EXPECT_EQ(RoundTrip(c)->GetWidth(), 32767);
  c.SetWidth(-70000);
  EXPECT_EQ(RoundTrip(c)->GetWidth(), -32768);
}

TEST(Column, StringColumnStreamForm) {
  auto c = Strings({"a", ""});
  writer out;
  Column::Write(out, c.get());
  const std::vector<uint8_t> body = Body(out);
  // In order: the kind byte, two width bytes, the flag byte 1 of the string array, the count 2 in
  // four bytes, length 1 and 'a', length 0 for the empty text, and one closing byte.
  const std::vector<uint8_t> expected = {
      colString | 0x10, 0, 0, 1, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0};
  EXPECT_EQ(body, expected);
}

TEST(Column, FieldKeyIsNotReadFromOlderStreams) {
  Column c;
  c.SetFieldKey(9);
  c.Build(1);
  // The two versions lie on either side of the change: one below it the key comes back as
  // kColumnNoFieldKey, at it as 9.
  for (int32_t version : {kColumnFieldKeyVersion - 1, kColumnFieldKeyVersion}) {
    writer out(version);
    out.writeObjectPointer(&c);
    uint32_t error = 0;
    std::unique_ptr<Column> back = ReadOneAt<Column>(Body(out), version, error);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
    EXPECT_EQ(back->GetFieldKey(), version < kColumnFieldKeyVersion ? kColumnNoFieldKey : 9);
    EXPECT_EQ(back->Count(), 1);
  }
}

TEST(Column, DamagedStreamsReadWhatTheyHold) {
  Column c;
  c.SetKind(colDouble);
  for (int i = 0; i < 4; ++i) {
    double d = i;
    c.Add(&d);
  }
  const std::vector<uint8_t> whole = WriteOne(&c);
  // Tries each proper prefix, from no bytes to all but the last. A short one may give no object at
  // all; otherwise no more than the four cells written may appear.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    uint32_t error = 0;
    std::unique_ptr<Column> back = ReadOne<Column>(bytes, error);
    if (back != nullptr) {
      EXPECT_LE(back->Count(), 4);
    }
  }
  // A count the bytes cannot hold reserves nothing.
  writer out;
  // The record is written by hand, because a column's own count would match its cells.
  out.BeginRecord("Column");
  out << static_cast<unsigned char>(colDouble) << int16_t(0) << uint32_t(0xFFFFFFF0u);
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<Column> back = ReadOne<Column>(out.Bytes(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(error & tapeBadCount, 0u);
  EXPECT_EQ(back->Count(), 0);
  // A cell that is not finite is damage.
  writer nan;
  nan.BeginRecord("Column");
  nan << static_cast<unsigned char>(colFloat) << int16_t(0) << uint32_t(2) << 1.0f << std::nanf("")
      << static_cast<unsigned char>(0);
  nan.EndRecord();
  back = ReadOne<Column>(nan.Bytes(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(error & tapeBadObject, 0u);
  // The finite cell before the bad one stays, so one of the two promised cells is there.
  EXPECT_EQ(back->Count(), 1);
}

TEST(Column, ForeignObjectsInPointerStoresAreRefused) {
  writer out;
  out.BeginRecord("Column");
  out << static_cast<unsigned char>(colRecord) << int16_t(0) << static_cast<unsigned char>(1) << uint32_t(2);
  usertype stranger;
  Column sub;
  // The list promises two sub-columns, but the first object is of another class. Its place becomes
  // null and the error bit is set.
  out.writeObjectPointer(&stranger);
  out.writeObjectPointer(&sub);
  out << static_cast<unsigned char>(0);
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<Column> back = ReadOne<Column>(out.Bytes(), error);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(error & tapeBadObject, 0u);
  // The null sub-column is skipped by every operation.
  EXPECT_EQ(back->Count(), 0);
  // These calls need no expectations: they fail by following the null pointer.
  back->Build(1);
  back->Remove(0);
  back->Copy(0, 1);
  Column copy;
  copy = *back;
}

TEST(UserType, StreamFormIsTheLengthThenTheBytes) {
  usertype block("abc", 3);
  writer out;
  usertype::Write(out, &block);
  // The length takes two bytes, low byte first.
  const std::vector<uint8_t> expected = {3, 0, 'a', 'b', 'c'};
  EXPECT_EQ(Body(out), expected);
  std::unique_ptr<usertype> back = RoundTrip(block);
  ASSERT_EQ(back->GetLength(), 3);
  EXPECT_EQ(std::memcmp(back->GetData(), "abc", 3), 0);
}

TEST(UserType, ABlockTooLongForItsLengthIsRefused) {
  std::vector<unsigned char> big(kMaxRawBlock + 1, 7);
  usertype block(big.data(), static_cast<int32_t>(big.size()));
  writer out;
  out.writeObjectPointer(&block);
  // The limit is enforced while writing, so the error is in the writer's word. A block of exactly
  // kMaxRawBlock bytes still makes the round trip.
  EXPECT_NE(out.ErrorWord() & tapeBadObject, 0u);
  usertype fits(big.data(), kMaxRawBlock);
  std::unique_ptr<usertype> back = RoundTrip(fits);
  EXPECT_EQ(back->GetLength(), kMaxRawBlock);
}

TEST(UserType, AssignmentCopiesTheBytes) {
  usertype a("xy", 2);
  usertype b;
  b = a;
  EXPECT_EQ(b.GetLength(), 2);
  EXPECT_NE(b.GetData(), a.GetData());
  // Self-assignment must not release the bytes before copying them.
  b = b;
  EXPECT_EQ(b.GetLength(), 2);
}

} // namespace

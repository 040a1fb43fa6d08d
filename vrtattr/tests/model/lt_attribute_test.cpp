/*
 * Exercises the Lt functions, which move cells of attribute values to and from flat byte blocks.
 * Header, Record and Type build a type by hand, Value makes a value from it, and many tests pack a
 * value, unpack the bytes into a second value of the same type and compare. A row column stands
 * first in each type built by Type; the Lt calls that take a column number do not count it, while
 * GetVal and SetVal do, which explains the shifted indexes. Failures come back as result codes,
 * and LtCreateAttr returns either a code or a pointer in one integer. The last test takes its type
 * from a library file.
 */
#include "vrtattr/model/lt_attribute.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

StHeader* Header(unsigned char kind, const char* def = "0") {
  auto* h = new StHeader();
  h->SetKind(kind);
  // The default is given as text for all kinds, and the cells of a new value start from it.
  h->SetDefault(def);
  return h;
}

// A record header: its row field, then fields of the kinds given.
StHeader* Record(std::initializer_list<StHeader*> fields) {
  StHeader* h = Header(colRecord);
  auto* f = new PArray<StHeader>();
  // The row field is left out of the sizes and node counts tested below, but it shifts GetVal
  // indexes within the record by one, as it does for columns.
  f->Add(Header(colUnsignedInt));
  for (StHeader* field : fields) f->Add(field);
  h->SetFieldHeaders(f);
  return h;
}

// A type of the structure given whose columns after the row column are `headers`.
std::unique_ptr<AtAttributeType> Type(StructureKind structure, std::initializer_list<StHeader*> headers,
                                      double number = 500.0) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetNumber(number);
  t->SetStructure(structure);
  // A new type may already have headers of its own. They are cleared so that its columns are
  // exactly the row column and those given.
  t->GetHeaders().Flush(defDelete);
  t->GetHeaders().Add(Header(colUnsignedInt));
  for (StHeader* h : headers) t->GetHeaders().Add(h);
  return t;
}

std::unique_ptr<AtObjAttribute> Value(const AtAttributeType& t, const std::string& password = "") {
  StHeaderAttr keys;
  keys.password = password;
  return std::make_unique<AtObjAttribute>(keys, t, "", "");
}

// visible counts the columns as the Lt calls do, from 0 after the row column.
Column* Col(const AtObjAttribute& v, int visible) { return v.GetColumn(visible + 1); }

void SetText(AtObjAttribute& v, int visible, int row, const std::string& text) {
  // SetVal takes a pointer to a string that it may write to, so it gets a copy of the constant
  // text.
  std::string copy(text);
  v.SetVal(&copy, visible + 1, row);
}

// The bytes are copied in the host's own order, so the expected blocks suit the machine the test
// runs on.
template <class T>
std::vector<uint8_t> Bytes(T value) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

TEST(LtAttribute, RecordLayoutForSixtyFourBitHosts) {
  // The four 4-byte keys fill bytes 0 to 15, and the two pointers after them take 8 bytes each, up
  // to 32. The password starts at 36 and holds at least ten bytes, so the pointer after it falls
  // on the next multiple of eight, 48, and the whole record ends at 56.
  EXPECT_EQ(offsetof(LtAttribute, key1), 0u);
  EXPECT_EQ(offsetof(LtAttribute, key4), 12u);
  EXPECT_EQ(offsetof(LtAttribute, allowedFlags), 16u);
  EXPECT_EQ(offsetof(LtAttribute, data), 24u);
  EXPECT_EQ(offsetof(LtAttribute, dataSize), 32u);
  EXPECT_EQ(offsetof(LtAttribute, password), 36u);
  EXPECT_EQ(offsetof(LtAttribute, fieldKeys), 48u);
  EXPECT_EQ(sizeof(LtAttribute), 56u);
}

TEST(LtDelta, CellSizesByKindAndForm) {
  auto t = Type(structFixedTable,
                {Header(colChar), Header(colUnsignedChar), Header(colInt), Header(colUnsignedInt),
                 Header(colLong), Header(colFloat), Header(colDouble), Header(colString, "abc"),
                 Record({Header(colInt), Header(colString), Header(colDouble)}), Header(colRawBlock)});
  auto v = Value(*t);
  // In fixed form a string takes a slot of 255 bytes whatever its text. The record is the sum of
  // its fields, 4 + 255 + 8 = 267, and a raw block counts 0. A colLong cell takes 4 bytes, also
  // where the host's long has 8.
  const uint16_t fixed[] = {1, 1, 4, 4, 4, 4, 8, 255, 267, 0};
  // In variable form "abc" takes its three characters and a NUL, 4 bytes. The string inside the
  // record still counts its full slot, so the record stays at 267.
  const uint16_t variable[] = {1, 1, 4, 4, 4, 4, 8, 4, 267, 0};
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(LtDelta(Col(*v, c), 0, true), fixed[c]) << c;
    EXPECT_EQ(LtDelta(Col(*v, c), 0, false), variable[c]) << c;
  }
  EXPECT_EQ(LtDelta(nullptr, 0, true), 0);
}

TEST(LtPackVoidToMemory, ByteLayoutsOfEveryKind) {
  auto t =
      Type(structFixedTable, {Header(colChar, "-2"), Header(colUnsignedChar, "200"), Header(colInt, "-3"),
                              Header(colUnsignedInt, "70000"), Header(colLong, "-70000"),
                              Header(colFloat, "1.5"), Header(colDouble, "-0.25"), Header(colString, "abc")});
  auto v = Value(*t);
  const std::vector<std::vector<uint8_t>> expected = {
      Bytes<int8_t>(-2),      Bytes<uint8_t>(200), Bytes<int32_t>(-3),   Bytes<uint32_t>(70000),
      Bytes<int32_t>(-70000), Bytes<float>(1.5f),  Bytes<double>(-0.25), {'a', 'b', 'c', 0},
  };
  for (int c = 0; c < 8; ++c) {
    // The filler shows whether anything past the cell was written.
    std::vector<uint8_t> buffer(300, 0xEE);
    // Starting at 3 shows that packing begins at the offset it is given and that the cells need no
    // alignment.
    unsigned short offset = 3;
    ASSERT_EQ(LtPackVoidToMemory(Col(*v, c), 0, 300, buffer.data(), &offset, false), ltOk) << c;
    // The offset moves on by the size of the cell, so cells can be packed one after another with
    // the same variable.
    EXPECT_EQ(offset, 3 + expected[c].size());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 3, buffer.begin() + offset), expected[c]) << c;
    EXPECT_EQ(buffer[offset], 0xEE);
    // Unpacked into a fresh value, the bytes give the same cell.
    auto w = Value(*t);
    unsigned short back = 3;
    ASSERT_EQ(LtGetFromMemoryToAttribute(buffer.data(), &back, Col(*w, c), 0, 300, false), ltOk);
    EXPECT_EQ(back, offset);
    unsigned short again = 0;
    // Packing the copy again lets one comparison of bytes serve for all kinds, without reading
    // each cell by its own type.
    std::vector<uint8_t> second(300);
    LtPackVoidToMemory(Col(*w, c), 0, 300, second.data(), &again, false);
    EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.begin() + again), expected[c]);
  }
}

TEST(LtPackVoidToMemory, StringsInFixedForm) {
  auto t = Type(structVariableTable, {Header(colString)});
  auto v = Value(*t);
  SetText(*v, 0, 0, "abc");
  std::vector<uint8_t> buffer(600, 0xEE);
  unsigned short offset = 0;
  ASSERT_EQ(LtPackVoidToMemory(Col(*v, 0), 0, 600, buffer.data(), &offset, true), ltOk);
  // The offset passes the whole slot although the text fills only four bytes of it.
  EXPECT_EQ(offset, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), "abc");
  // The last byte of the slot, index 254, is cleared, and the byte after the slot keeps its
  // filler.
  EXPECT_EQ(buffer[254], 0);
  EXPECT_EQ(buffer[255], 0xEE);
  SetText(*v, 0, 0, std::string(300, 'x'));
  offset = 0;
  ASSERT_EQ(LtPackVoidToMemory(Col(*v, 0), 0, 600, buffer.data(), &offset, true), ltOk);
  EXPECT_EQ(offset, 255);
  // A text of 300 characters is cut to 253, and byte 253 holds the NUL that ends it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), std::string(253, 'x'));
  // One byte short: nothing written, the offset stays.
  std::vector<uint8_t> small(254, 0xEE);
  offset = 0;
  EXPECT_EQ(LtPackVoidToMemory(Col(*v, 0), 0, 254, small.data(), &offset, true), ltBufferTooSmall);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(small, std::vector<uint8_t>(254, 0xEE));
  // A raw block writes nothing.
  auto r = Type(structVariableTable, {Header(colRawBlock)});
  auto rv = Value(*r);
  EXPECT_EQ(LtPackVoidToMemory(Col(*rv, 0), 0, 0, nullptr, &offset, true), ltOk);
}

TEST(LtGetFromMemoryToAttribute, StringSizesAndFailures) {
  auto t = Type(structVariableTable, {Header(colString)});
  auto v = Value(*t);
  std::vector<uint8_t> buffer(400, 0);
  // The text is longer than a fixed slot: 299 characters, with the NUL at index 299. Reading does
  // not cut it at the slot, so the offset ends at 300, just past the NUL.
  std::memset(buffer.data(), 'y', 299);
  unsigned short offset = 0;
  ASSERT_EQ(LtGetFromMemoryToAttribute(buffer.data(), &offset, Col(*v, 0), 0, 400, true), ltOk);
  EXPECT_EQ(offset, 300);
  EXPECT_EQ(static_cast<std::string*>(v->GetVal(1, 0))->size(), 299u);
  // "abc" in fixed form needs its whole slot; in variable form four bytes.
  const char abc[4] = {'a', 'b', 'c', 0};
  offset = 0;
  EXPECT_EQ(LtGetFromMemoryToAttribute(const_cast<char*>(abc), &offset, Col(*v, 0), 0, 4, true),
            ltBufferTooSmall);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(LtGetFromMemoryToAttribute(const_cast<char*>(abc), &offset, Col(*v, 0), 0, 4, false), ltOk);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(*static_cast<std::string*>(v->GetVal(1, 0)), "abc");
  // No NUL within the buffer.
  const char open[3] = {'a', 'b', 'c'};
  offset = 0;
  EXPECT_EQ(LtGetFromMemoryToAttribute(const_cast<char*>(open), &offset, Col(*v, 0), 0, 3, false),
            ltBufferTooSmall);
  // A row the column does not have.
  offset = 0;
  // At this level a missing row gives ltBufferTooSmall; ltBadRow comes from the calls that take a
  // whole value and a row number.
  EXPECT_EQ(LtGetFromMemoryToAttribute(const_cast<char*>(abc), &offset, Col(*v, 0), 1, 4, false),
            ltBufferTooSmall);
  // A raw block is not transferable.
  auto r = Type(structVariableTable, {Header(colRawBlock)});
  auto rv = Value(*r);
  EXPECT_EQ(LtGetFromMemoryToAttribute(const_cast<char*>(abc), &offset, Col(*rv, 0), 0, 4, false),
            ltNotTransferable);
}

TEST(LtAttribute, RecordsNestedTwoDeep) {
  auto t = Type(structVariableTable,
                {Record({Header(colInt, "4"), Record({Header(colDouble, "2.5"), Header(colString, "in")})})});
  auto v = Value(*t);
  // Five nodes are counted: the outer record, its int, the inner record, and that record's double
  // and string. The flag and key arrays need one element for each.
  EXPECT_EQ(LtGetCountCol(*v, 0), 5);
  EXPECT_EQ(LtGetSizeColumn(*v, 0, 0), 4 + 8 + 255);
  std::vector<uint8_t> buffer(300, 0xEE);
  // The 9s stand for elements not yet written; all five must be replaced.
  unsigned char allowed[5] = {9, 9, 9, 9, 9};
  unsigned char keys[5] = {9, 9, 9, 9, 9};
  ASSERT_EQ(LtGetAttrValue(*v, 0, 0, allowed, keys, buffer.data(), 300), ltOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), Bytes<int32_t>(4));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 4, buffer.begin() + 12), Bytes<double>(2.5));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data() + 12)), "in");
  EXPECT_EQ(std::vector<uint8_t>(allowed, allowed + 5), std::vector<uint8_t>(5, 1));
  EXPECT_EQ(std::vector<uint8_t>(keys, keys + 5), std::vector<uint8_t>(5, 0));
  // Changed into another value: the same bytes, flags and keys node by node.
  auto w = Value(*t);
  // The keys all differ, so a key that reached the wrong node would show. The order is a record
  // first and then its fields, going down before going on.
  unsigned char newAllowed[5] = {1, 0, 1, 0, 1};
  unsigned char newKeys[5] = {5, 6, 7, 8, 9};
  // 267 bytes are exactly the cell, so a block without any spare byte must be accepted.
  ASSERT_EQ(LtChangeAttrValue(*w, 0, 0, newAllowed, newKeys, buffer.data(), 267, nullptr), ltOk);
  std::vector<uint8_t> again(300, 0xEE);
  ASSERT_EQ(LtGetAttrValue(*w, 0, 0, allowed, keys, again.data(), 300), ltOk);
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.begin() + 267),
            std::vector<uint8_t>(buffer.begin(), buffer.begin() + 267));
  EXPECT_EQ(std::vector<uint8_t>(allowed, allowed + 5), std::vector<uint8_t>(newAllowed, newAllowed + 5));
  EXPECT_EQ(std::vector<uint8_t>(keys, keys + 5), std::vector<uint8_t>(newKeys, newKeys + 5));
}

TEST(LtGetAttrValue, IndexTestsComeFirst) {
  auto t = Type(structFixedTable, {Header(colInt), Header(colString)});
  t->SetRowCount(2);
  // Made after SetRowCount, so that the value has both rows.
  auto v = Value(*t);
  std::vector<uint8_t> buffer(300);
  struct Case {
    unsigned row;
    unsigned column;
    int expected;
  };
  // With row and column both wrong the row is reported, so it is tested first. The largest
  // unsigned number is tried because adding one for the row column would wrap it to 0, and it must
  // be refused rather than reach that column.
  const Case cases[] = {{0, 0, ltOk},
                        {1, 1, ltOk},
                        {2, 0, ltBadRow},
                        {0, 2, ltBadColumn},
                        {2, 2, ltBadRow},
                        {0, 0xFFFFFFFFu, ltBadColumn},
                        {0xFFFFFFFFu, 0, ltBadRow}};
  for (const Case& c : cases) {
    EXPECT_EQ(LtGetAttrValue(*v, c.row, c.column, nullptr, nullptr, buffer.data(), 300), c.expected);
    const int size = LtGetSizeColumn(*v, c.row, c.column);
    // One int carries either the size or the result code: a good cell gives a positive size, a bad
    // index gives the code itself.
    EXPECT_EQ(c.expected == ltOk ? size > 0 : size == c.expected, true);
    // For a good cell the buffer holds what was just read from it, so this writes the same cell
    // back.
    EXPECT_EQ(LtChangeAttrValue(*v, c.row, c.column, nullptr, nullptr, buffer.data(), 300, nullptr),
              c.expected == ltOk ? ltOk : c.expected);
  }
  EXPECT_EQ(LtGetCountCol(*v, 2), ltBadColumn);
  EXPECT_EQ(LtGetCountCol(*v, 0xFFFFFFFFu), ltBadColumn);
}

TEST(LtGetAttrValue, ABufferTooSmallStillGetsTheFlags) {
  auto t = Type(structVariableTable, {Header(colString, "abc")});
  auto v = Value(*t);
  Col(*v, 0)->SetFieldKey(3);
  // The text needs only four bytes, but LtGetAttrValue packs in fixed form and wants the slot of
  // 255, so 254 is one too few.
  std::vector<uint8_t> buffer(254, 0xEE);
  unsigned char allowed = 9;
  unsigned char key = 9;
  EXPECT_EQ(LtGetAttrValue(*v, 0, 0, &allowed, &key, buffer.data(), 254), ltBufferTooSmall);
  EXPECT_EQ(buffer, std::vector<uint8_t>(254, 0xEE));
  EXPECT_EQ(allowed, 1);
  EXPECT_EQ(key, 3);
}

TEST(LtChangeAttrValue, NullArraysAllowTheColumnAndSetItsKeyToOne) {
  auto t = Type(structVariableTable, {Header(colInt)});
  auto v = Value(*t);
  // Flag and key are set away from the values that null arrays give, so that the change can be
  // seen.
  Col(*v, 0)->SetAllowed(false);
  Col(*v, 0)->SetFieldKey(44);
  int32_t seven = 7;
  EXPECT_EQ(LtChangeAttrValue(*v, 0, 0, nullptr, nullptr, &seven, 4, nullptr), ltOk);
  EXPECT_TRUE(Col(*v, 0)->IsAllowed());
  EXPECT_EQ(Col(*v, 0)->GetFieldKey(), 1);
  EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, 0)), 7);
  // A failed unpacking leaves flags and keys.
  Col(*v, 0)->SetAllowed(false);
  // An int needs four bytes and the size given is three. The flag was set to false just before,
  // because a success would turn it on again.
  EXPECT_EQ(LtChangeAttrValue(*v, 0, 0, nullptr, nullptr, &seven, 3, nullptr), ltBufferTooSmall);
  EXPECT_FALSE(Col(*v, 0)->IsAllowed());
}

TEST(LtChangeAttrValue, ThePasswordIsCheckedBeforeAnyChange) {
  auto t = Type(structVariableTable, {Header(colInt, "1")});
  auto v = Value(*t, "ключ");
  int32_t seven = 7;
  // This differs from the password in its last letter only, so the whole text has to be compared.
  char wrong[] = "клюв";
  char right[] = "ключ";
  EXPECT_EQ(LtChangeAttrValue(*v, 0, 0, nullptr, nullptr, &seven, 4, wrong), ltBadPassword);
  // A value with a password refuses a null one too, while a value without a password accepts null,
  // as the tests above do.
  EXPECT_EQ(LtChangeAttrValue(*v, 0, 0, nullptr, nullptr, &seven, 4, nullptr), ltBadPassword);
  EXPECT_EQ(LtChangeAttrRowValue(*v, 0, nullptr, nullptr, &seven, 4, wrong), ltBadPassword);
  // None of the three refused calls may have touched the cell, which still has its default of 1.
  EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, 0)), 1);
  EXPECT_EQ(LtChangeAttrValue(*v, 0, 0, nullptr, nullptr, &seven, 4, right), ltOk);
  EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, 0)), 7);
  // Index tests come before the password test.
  EXPECT_EQ(LtChangeAttrValue(*v, 5, 0, nullptr, nullptr, &seven, 4, wrong), ltBadRow);
}

TEST(LtRowValues, RowBlocksMoveBetweenValues) {
  auto t = Type(structVariableTable, {Header(colDouble, "1.25"), Header(colString, "s"),
                                      Record({Header(colChar, "3"), Header(colString, "f")})});
  auto v = Value(*t);
  SetText(*v, 1, 0, "строка");
  // The cells of a row follow each other in fixed form without gaps: 519 bytes here. That exact
  // size is accepted below, and one byte less is refused.
  const unsigned size = 8 + 255 + 1 + 255;
  std::vector<uint8_t> buffer(size);
  unsigned char allowed[5];
  unsigned char keys[5];
  ASSERT_EQ(LtGetAttrRowValue(*v, 0, allowed, keys, buffer.data(), size), ltOk);
  EXPECT_EQ(LtGetAttrRowValue(*v, 0, allowed, keys, buffer.data(), size - 1), ltBufferTooSmall);
  EXPECT_EQ(LtGetAttrRowValue(*v, 1, allowed, keys, buffer.data(), size), ltBadRow);
  auto w = Value(*t);
  // The arrays run over the nodes of the whole row: 0 and 1 are the first two columns, 2 is the
  // record, 3 and 4 are its fields. Element 1 is thus the string column.
  allowed[1] = 0;
  // Element 3 is the record's first field, which GetVal finds at index 1 behind the record's row
  // field.
  keys[3] = 200;
  ASSERT_EQ(LtChangeAttrRowValue(*w, 0, allowed, keys, buffer.data(), size, nullptr), ltOk);
  EXPECT_EQ(*static_cast<std::string*>(w->GetVal(2, 0)), "строка");
  EXPECT_FALSE(Col(*w, 1)->IsAllowed());
  EXPECT_EQ(static_cast<Column*>(w->GetVal(3, 1))->GetFieldKey(), 200);
  // A data block cut inside the last cell: the columns before keep their new cells.
  auto x = Value(*t);
  // 509 bytes are given. The first three cells end at 8, 263 and 264, which leaves 245 for a
  // string slot of 255. The cells are written one by one as they are read, so a failure here does
  // not undo the earlier ones.
  EXPECT_EQ(LtChangeAttrRowValue(*x, 0, nullptr, nullptr, buffer.data(), size - 10, nullptr),
            ltBufferTooSmall);
  EXPECT_EQ(*static_cast<std::string*>(x->GetVal(2, 0)), "строка");
}

TEST(LtRowValues, SizesAreTakenByTheirLowSixteenBits) {
  // Two string slots make a row block of 510 bytes, the figure that the sizes below are measured
  // against.
  auto t = Type(structVariableTable, {Header(colString, "a"), Header(colString, "b")});
  auto v = Value(*t);
  std::vector<uint8_t> buffer(70000);
  // 70,000 is taken as 4,464: room for both slots.
  EXPECT_EQ(LtGetAttrRowValue(*v, 0, nullptr, nullptr, buffer.data(), 70000), ltOk);
  // 65,536 + 300 is taken as 300: only the first slot fits.
  EXPECT_EQ(LtGetAttrRowValue(*v, 0, nullptr, nullptr, buffer.data(), 65536 + 300), ltBufferTooSmall);
  EXPECT_EQ(LtChangeAttrRowValue(*v, 0, nullptr, nullptr, buffer.data(), 65536 + 300, nullptr),
            ltBufferTooSmall);
}

TEST(LtFindAtributeType, TheLaterOfTwoArrayTypesInUse) {
  PArray<AtAttributeType> types;
  // Three types share the number and are told apart by the names 0, 1 and 2. With 2 out of use,
  // the last one still in use is 1.
  for (int i = 0; i < 3; ++i) {
    auto* t = new AtAttributeType();
    t->SetNumber(7.0);
    t->SetName(std::to_string(i));
    types.Add(t);
  }
  types[2]->SetInUse(false);
  AtAttributeType* found = LtFindAtributeType(7.0, nullptr, nullptr, &types, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetName(), "1");
  EXPECT_EQ(LtFindAtributeType(7.0, "", nullptr, &types, false), found);
  EXPECT_EQ(LtFindAtributeType(7.5, nullptr, nullptr, &types, false), nullptr);
  EXPECT_EQ(LtFindAtributeType(7.0, nullptr, nullptr, nullptr, false), nullptr);
  // Once a library path is given the array is not a fallback: it holds a 7.0, but the failed
  // library decides the result.
  EXPECT_EQ(LtFindAtributeType(7.0, "/no/such/library.qla", "", &types, false), nullptr);
}

TEST(LtCreateAttr, VariableTableTakesItsRowsFromTheDataBlock) {
  auto t = Type(structVariableTable, {Header(colInt, "9"), Header(colString, "d")}, 600.0);
  std::vector<uint8_t> data;
  // Each row block is an int and a string slot, 4 + 255 = 259 bytes, so the three rows make 777.
  for (int32_t r = 0; r < 3; ++r) {
    const std::vector<uint8_t> n = Bytes<int32_t>(r * 10);
    data.insert(data.end(), n.begin(), n.end());
    std::vector<uint8_t> slot(255, 0);
    slot[0] = static_cast<uint8_t>('a' + r);
    data.insert(data.end(), slot.begin(), slot.end());
  }
  unsigned char allowed[2] = {0, 1};
  unsigned char keys[2] = {4, 5};
  LtAttribute d{};
  // The key set here replaces the type's 99. key1 is left at 0, and the value then takes the
  // type's own 11.
  d.key2 = 22;
  d.data = data.data();
  d.dataSize = static_cast<uint16_t>(data.size());
  d.allowedFlags = allowed;
  d.fieldKeys = keys;
  t->SetKey(0, 11);
  t->SetKey(1, 99);
  // The type is passed directly, so the number 0.0 plays no part and neither a library nor an
  // array is needed.
  const intptr_t got = LtCreateAttr(&d, 0.0, nullptr, nullptr, nullptr, t.get());
  // The codes must be ruled out before the result is cast, because a code turned into a pointer
  // would be dereferenced and deleted.
  ASSERT_NE(got, ltBufferTooSmall);
  ASSERT_NE(got, ltTypeNotFound);
  std::unique_ptr<AtObjAttribute> v(reinterpret_cast<AtObjAttribute*>(got));
  EXPECT_EQ(v->RowCount(), 3);
  EXPECT_EQ(t->GetRowCount(), 3); // the caller's type changed too
  EXPECT_EQ(v->GetKey(0), 11u);
  EXPECT_EQ(v->GetKey(1), 22u);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, r)), r * 10);
    EXPECT_EQ(*static_cast<std::string*>(v->GetVal(2, r)), std::string(1, static_cast<char>('a' + r)));
    EXPECT_EQ(*static_cast<uint32_t*>(v->GetVal(0, r)), 25u);
  }
  EXPECT_FALSE(Col(*v, 0)->IsAllowed());
  EXPECT_EQ(Col(*v, 1)->GetFieldKey(), 5);
  EXPECT_FALSE(v->HasPassword());

  // No data: one default row, the type's row count 0.
  LtAttribute empty{};
  std::unique_ptr<AtObjAttribute> e(
      reinterpret_cast<AtObjAttribute*>(LtCreateAttr(&empty, 0, nullptr, nullptr, nullptr, t.get())));
  EXPECT_EQ(e->RowCount(), 1);
  EXPECT_EQ(*static_cast<int32_t*>(e->GetVal(1, 0)), 9);
  EXPECT_EQ(t->GetRowCount(), 0);
  // A block cut inside a cell.
  d.dataSize = static_cast<uint16_t>(data.size() - 1);
  // 776 bytes are not a whole number of 259-byte rows. The type's row count of 0, left by the call
  // before, does not matter, since a variable table takes it from the block.
  EXPECT_EQ(LtCreateAttr(&d, 0.0, nullptr, nullptr, nullptr, t.get()), ltBufferTooSmall);
}

TEST(LtCreateAttr, RefusedBlocks) {
  // A raw-block column with data: 8; without data the value is made.
  auto raw = Type(structVariableTable, {Header(colRawBlock)});
  uint8_t some[4] = {1, 2, 3, 4};
  LtAttribute d{};
  d.data = some;
  d.dataSize = 4;
  EXPECT_EQ(LtCreateAttr(&d, 0, nullptr, nullptr, nullptr, raw.get()), ltBufferTooSmall);
  // Only the size is cleared; the data pointer stays set, so a size of 0 alone means that there is
  // no data.
  d.dataSize = 0;
  const intptr_t made = LtCreateAttr(&d, 0, nullptr, nullptr, nullptr, raw.get());
  ASSERT_NE(made, ltBufferTooSmall);
  // A value that was made belongs to the caller, who must delete it.
  delete reinterpret_cast<AtObjAttribute*>(made);
  // Row blocks of no bytes (a record without fields) in a non-empty block.
  auto bare = Type(structVariableTable, {Record({})});
  d.dataSize = 4;
  // The row count comes from the block size and the size of a row, and with rows of 0 bytes no
  // count fits 4 bytes of data.
  EXPECT_EQ(LtCreateAttr(&d, 0, nullptr, nullptr, nullptr, bare.get()), ltBufferTooSmall);
  // More row blocks than a fixed table of two rows has.
  auto fixed = Type(structFixedTable, {Header(colChar)});
  fixed->SetRowCount(2);
  uint8_t three[3] = {1, 2, 3};
  d.data = three;
  d.dataSize = 3;
  // Each row is one byte, so three bytes mean three rows, one more than the type has. A fixed
  // table does not grow to fit its data.
  EXPECT_EQ(LtCreateAttr(&d, 0, nullptr, nullptr, nullptr, fixed.get()), ltBufferTooSmall);
  d.dataSize = 2;
  std::unique_ptr<AtObjAttribute> two(
      reinterpret_cast<AtObjAttribute*>(LtCreateAttr(&d, 0, nullptr, nullptr, nullptr, fixed.get())));
  // The second byte of the block has become the second row.
  EXPECT_EQ(*static_cast<char*>(two->GetVal(1, 1)), 2);
  // No type.
  EXPECT_EQ(LtCreateAttr(&d, 1.0, nullptr, nullptr, nullptr, nullptr), ltTypeNotFound);
}

TEST(LtCreateAttr, PasswordOfTenBytesWithoutItsNul) {
  auto t = Type(structString, {Header(colString)});
  LtAttribute d{};
  // The ten characters are copied without a NUL, so the password has to be read by length. Nine of
  // the ten must not match, which shows that the last one is kept.
  std::memcpy(d.password, "0123456789", 10);
  d.fieldKeys = nullptr;
  std::unique_ptr<AtObjAttribute> v(
      reinterpret_cast<AtObjAttribute*>(LtCreateAttr(&d, 0, nullptr, nullptr, nullptr, t.get())));
  ASSERT_TRUE(v->HasPassword());
  EXPECT_TRUE(v->CmpPassword("0123456789"));
  EXPECT_FALSE(v->CmpPassword("012345678"));
}

TEST(LtAddStringToAttribute, AppendsOrInsertsAndFills) {
  PArray<AtAttributeType> types;
  // The array takes the type over, and t stays a plain pointer to it, good as long as types lives.
  auto* t = Type(structVariableTable, {Header(colInt, "1")}, 700.0).release();
  types.Add(t);
  auto v = Value(*t);
  int32_t two = 2;
  // A position of -1 adds the row at the end, and the block then fills that new row.
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &two, 4, nullptr, -1), ltOk);
  ASSERT_EQ(v->RowCount(), 2);
  EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, 1)), 2);
  int32_t three = 3;
  // A position of 0 or more puts the new row behind the row named, so 1 gives row 2.
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &three, 4, nullptr, 1), ltOk);
  ASSERT_EQ(v->RowCount(), 3);
  EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, 2)), 3);
  int32_t four = 4;
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &four, 4, nullptr, 0), ltOk);
  // The new row went in behind row 0 and pushed the others down: the cells are now 1, 4, 2, 3.
  EXPECT_EQ(*static_cast<int32_t*>(v->GetVal(1, 1)), 4);
  // A cut block: the row stays added.
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &four, 2, nullptr, -1), ltBufferTooSmall);
  // The row is added before the block is unpacked, so the fifth row remains although two bytes
  // cannot fill an int.
  EXPECT_EQ(v->RowCount(), 5);
  // Not a variable table; no such type.
  t->SetStructure(structFixedTable);
  // The call looks the value's type up in the array by its number, so a change made through t is
  // seen at once.
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &four, 4, nullptr, -1), ltNotVariable);
  PArray<AtAttributeType> none;
  EXPECT_EQ(LtAddStringToAttribute(*v, none, nullptr, nullptr, &four, 4, nullptr, -1), ltTypeNotFound);
}

TEST(LtAddStringToAttribute, AProtectedValueGainsNoRowWithoutItsPassword) {
  PArray<AtAttributeType> types;
  auto* t = Type(structVariableTable, {Header(colInt, "1")}, 701.0).release();
  types.Add(t);
  auto v = Value(*t, "тайна");
  int32_t two = 2;
  // This is the password without its last letter, so a comparison that stopped at the shorter text
  // would let it through.
  char wrong[] = "тайн";
  char right[] = "тайна";
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &two, 4, wrong, -1), ltBadPassword);
  // The password is checked before the row is added, unlike the size of the block, whose failure
  // leaves a new row behind.
  EXPECT_EQ(v->RowCount(), 1);
  EXPECT_EQ(LtAddStringToAttribute(*v, types, nullptr, nullptr, &two, 4, right, -1), ltOk);
  EXPECT_EQ(v->RowCount(), 2);
}

// A directory of its own, removed with its files.
class LtLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/lt_attribute_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Only the name is made here; the file appears when a test opens it for writing.
    path_ = dir_ + "/types.qla";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
  std::string path_;
};

TEST_F(LtLibraryTest, TypesReadFromALibraryAreReleased) {
  auto t = Type(structVariableTable, {Header(colInt, "5")}, 800.0);
  {
    // The library is closed at the end of this scope, before the path is opened again by the
    // look-ups below.
    LibTypeAttr lib(path_, catalogReadWrite);
    lib.AddToLib(*t, "раздел", false);
  }
  // A type read from a library is a new object that the caller must delete, while one found in an
  // array stays with the array.
  std::unique_ptr<AtAttributeType> found(LtFindAtributeType(800.0, path_.c_str(), "раздел", nullptr, false));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetHeaders().Count(), 2u);
  // LtCreateAttr takes the path and the section as writable text, so the path is copied with a NUL
  // added.
  std::vector<char> lib(path_.begin(), path_.end());
  lib.push_back(0);
  char section[] = "раздел";
  // One row is a single int, so these 8 bytes make two rows.
  int32_t data[2] = {6, 7};
  LtAttribute d{};
  d.data = data;
  d.dataSize = 8;
  std::unique_ptr<AtObjAttribute> v(
      reinterpret_cast<AtObjAttribute*>(LtCreateAttr(&d, 800.0, lib.data(), section, nullptr, nullptr)));
  ASSERT_EQ(v->RowCount(), 2);
  // The value remembers the library it came from, and the last call in this test depends on that.
  EXPECT_EQ(v->GetLibName().GetFileName(), path_);
  // Failing after the look-up releases the type as well (LeakSanitizer).
  d.dataSize = 7;
  // Seven bytes are not a whole number of 4-byte rows, so the call fails after the type has
  // already been read.
  EXPECT_EQ(LtCreateAttr(&d, 800.0, lib.data(), section, nullptr, nullptr), ltBufferTooSmall);
  PArray<AtAttributeType> none;
  // The array is empty, so the type can only come from the library recorded in the value. In the
  // earlier test, where the value had no library, the same call gave ltTypeNotFound.
  EXPECT_EQ(LtAddStringToAttribute(*v, none, nullptr, nullptr, data, 4, nullptr, -1), ltOk);
  EXPECT_EQ(v->RowCount(), 3);
}

} // namespace

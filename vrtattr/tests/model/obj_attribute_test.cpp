/*
 * Tests AtObjAttribute, an attribute value held as columns of cells whose layout comes from an
 * AtAttributeType. The usual path is to build a type with TableType or FiveColumns, make a value
 * from it, change or stream it, and compare the cells. Three globals steer the results:
 * DataBank::normalReadWriteMode and docAttrTypeContainer decide whether a local type is written
 * with a value and where it lands on reading, and CurrentTypeLibrary serves values without a
 * library name. They have to be set before the call that uses them. OldValue writes the older
 * layouts by hand to test reading them.
 */
#include "vrtattr/model/obj_attribute.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/vrtsys/system/data_bank.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "vrtattr/model/local_attr_types.h"
#include "vrtattr/model/old_type_number.h"
#include "vrtattr/tests/model/stream_check.h"

namespace {

using vrtattr_test::Body;
using vrtattr_test::ReadOne;
using vrtattr_test::ReadOneAt;
using vrtattr_test::RoundTrip;
using vrtattr_test::WriteOne;

// Resets the statics a test changes.
class AtObjAttributeTest : public ::testing::Test {
protected:
  // The tests point docAttrTypeContainer at containers on their own stack, which are gone by the
  // time this runs. Left as it was, the pointer would dangle into the next test.
  void TearDown() override {
    AtObjAttribute::docAttrTypeContainer = nullptr;
    DataBank::normalReadWriteMode = false;
    CurrentTypeLibrary = nullptr;
  }
};

StHeader* Header(unsigned char kind, const char* def) {
  auto* h = new StHeader();
  h->SetKind(kind);
  h->SetDefault(def);
  return h;
}

// A table type: row column, an int "5", a string "abc", a record (row field, int "7", double "0.5").
std::unique_ptr<AtAttributeType> TableType(StructureKind structure, int rows) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetNumber(1234.0);
  t->SetName("таблица");
  t->SetStructure(structure);
  t->SetRowCount(rows);
  PArray<StHeader>& h = t->GetHeaders();
  // A new type already has headers of its own. They are removed so that the first header added
  // below is column 0 and the indexes used in the tests hold.
  h.Flush(defDelete);
  h.Add(Header(colUnsignedInt, "0"));
  h.Add(Header(colInt, "5"));
  h.Add(Header(colString, "abc"));
  StHeader* rec = Header(colRecord, "0");
  auto* fields = new PArray<StHeader>();
  fields->Add(Header(colUnsignedInt, "0"));
  fields->Add(Header(colInt, "7"));
  fields->Add(Header(colDouble, "0.5"));
  rec->SetFieldHeaders(fields);
  h.Add(rec);
  return t;
}

uint32_t U(const AtObjAttribute& v, int col, int row) { return *static_cast<uint32_t*>(v.GetVal(col, row)); }
int32_t I(const AtObjAttribute& v, int col, int row) { return *static_cast<int32_t*>(v.GetVal(col, row)); }
// For a record column the second argument of GetVal picks the field, not the row; the row is then
// an index into the returned sub-column. Sub(v, 3, 1)[2] is the int field of the record in row 2.
Column& Sub(const AtObjAttribute& v, int col, int field) {
  return *static_cast<Column*>(v.GetVal(col, field));
}

// Every column (and sub-column) of the value holds `rows` cells.
void ExpectRows(const AtObjAttribute& v, int rows) {
  for (const Column* c : v.GetColumns()) {
    // ASSERT_NE leaves only this helper when it fails; the calling test goes on with its next
    // line.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Count(), rows);
    if (c->GetSubColumns() != nullptr) {
      for (const Column* s : *c->GetSubColumns()) EXPECT_EQ(s->Count(), rows);
    }
  }
}

TEST_F(AtObjAttributeTest, ValueOfTheDefaultType) {
  AtAttributeType t;
  StHeaderAttr keys;
  keys.keys[2] = 9;
  AtObjAttribute v(keys, t, "lib.qla", "a|b");
  ASSERT_EQ(v.GetColumns().Count(), 2u);
  ExpectRows(v, 1);
  // The row column starts at 25, also where its header has the default "0", as in TableType.
  EXPECT_EQ(U(v, 0, 0), 25u);
  EXPECT_EQ(U(v, 1, 0), 0u);
  EXPECT_EQ(v.GetTypeNumber(), t.GetNumber());
  EXPECT_EQ(v.GetStructure(), structVariableTable);
  EXPECT_EQ(v.GetKey(2), 9u);
  EXPECT_EQ(v.GetLibName().GetFileName(), "lib.qla");
  EXPECT_EQ(v.GetLibName().GetFragment(), "a|b");
  EXPECT_FALSE(v.HasPassword());
}

TEST_F(AtObjAttributeTest, FixedTableHasTheRowCountOfItsType) {
  auto t = TableType(structFixedTable, 4);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  ExpectRows(v, 4);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(U(v, 0, r), 25u);
    EXPECT_EQ(I(v, 1, r), 5);
    EXPECT_EQ(*static_cast<std::string*>(v.GetVal(2, r)), "abc");
    EXPECT_EQ(*static_cast<uint32_t*>(Sub(v, 3, 0)[r]), 25u);
    EXPECT_EQ(*static_cast<int32_t*>(Sub(v, 3, 1)[r]), 7);
    EXPECT_EQ(*static_cast<double*>(Sub(v, 3, 2)[r]), 0.5);
  }
  // The same row count of 4 is ignored for a variable table, which starts with a single row.
  auto variable = TableType(structVariableTable, 4);
  AtObjAttribute w(StHeaderAttr(), *variable, "", "");
  ExpectRows(w, 1);
}

TEST_F(AtObjAttributeTest, AddRowChecksTheNumberAndGrowsEveryColumn) {
  auto t = TableType(structVariableTable, 1);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  AtAttributeType other(*t);
  // Doubles near 1234 are about 2.3e-13 apart, so adding 1e-9 really gives another number. Even so
  // small a difference must make both insertions refuse and leave the columns alone.
  other.SetNumber(t->GetNumber() + 1e-9);
  EXPECT_FALSE(v.AddRow(other));
  EXPECT_FALSE(v.AddAfterRow(0, other));
  ExpectRows(v, 1);
  EXPECT_TRUE(v.AddRow(*t));
  ExpectRows(v, 2);
  EXPECT_EQ(U(v, 0, 1), 25u);
  EXPECT_EQ(*static_cast<int32_t*>(Sub(v, 3, 1)[1]), 7);
}

TEST_F(AtObjAttributeTest, AddAfterRowInsertsBetweenRows) {
  auto t = TableType(structVariableTable, 1);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  v.AddRow(*t);
  // Both rows get values unlike the defaults, so that the checks can tell a moved row from a new
  // one. Column 1 goes from 1, 2 to 1, 5, 2, where 5 is the default of its header, and the height
  // 40 and the record field 70 move with the old second row to row 2.
  int32_t a = 1, b = 2;
  v.SetVal(&a, 1, 0);
  v.SetVal(&b, 1, 1);
  uint32_t height = 40;
  v.SetVal(&height, 0, 1);
  *static_cast<int32_t*>(Sub(v, 3, 1)[1]) = 70;
  ASSERT_TRUE(v.AddAfterRow(0, *t));
  ExpectRows(v, 3);
  EXPECT_EQ(I(v, 1, 0), 1);
  EXPECT_EQ(I(v, 1, 1), 5);
  EXPECT_EQ(I(v, 1, 2), 2);
  EXPECT_EQ(U(v, 0, 1), 25u);
  EXPECT_EQ(U(v, 0, 2), 40u);
  EXPECT_EQ(*static_cast<uint32_t*>(Sub(v, 3, 0)[1]), 25u);
  EXPECT_EQ(*static_cast<int32_t*>(Sub(v, 3, 1)[1]), 7);
  EXPECT_EQ(*static_cast<int32_t*>(Sub(v, 3, 1)[2]), 70);
  // After the last row, and after row -1 (before the first).
  v.AddAfterRow(2, *t);
  // Column 1 was 1, 5, 2, 5 after the row added at the end; the row put in front makes it 5, 1, 5,
  // 2, 5.
  v.AddAfterRow(-1, *t);
  ExpectRows(v, 5);
  EXPECT_EQ(I(v, 1, 0), 5);
  EXPECT_EQ(I(v, 1, 1), 1);
  EXPECT_EQ(I(v, 1, 4), 5);
}

TEST_F(AtObjAttributeTest, RowOperationsKeepColumnsEqual) {
  auto t = TableType(structFixedTable, 3);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  for (int r = 0; r < 3; ++r) {
    int32_t n = r;
    v.SetVal(&n, 1, r);
  }
  // The source row comes first, then the target. Column 1 goes from 0, 1, 2 to 2, 0, 1, 2; moving
  // row 0 to row 3 gives 0, 1, 2, 2, and deleting row 0 leaves 1, 2, 2.
  v.CopyRow(2, 0);
  ExpectRows(v, 4);
  v.MoveRow(0, 3);
  ExpectRows(v, 4);
  EXPECT_EQ(I(v, 1, 3), 2);
  v.DeleteRow(0);
  // A row that does not exist is ignored, so three rows remain.
  v.DeleteRow(17);
  ExpectRows(v, 3);
  EXPECT_EQ(I(v, 1, 0), 1);
  // A column out of range gives a null cell and a type of 0 instead of an error.
  EXPECT_EQ(v.GetVal(9, 0), nullptr);
  EXPECT_EQ(v.GetTypeCol(9), 0u);
  EXPECT_EQ(v.GetTypeCol(2), unsigned(colString));
  v.SetKeyColumn(2, 6);
  EXPECT_EQ(v.GetKeyColumn(2), 6);
  v.SetWidthCol(88, 2);
  EXPECT_EQ(v.GetColumn(2)->GetWidth(), 88);
}

TEST_F(AtObjAttributeTest, CopiesAreDeep) {
  auto t = TableType(structFixedTable, 2);
  StHeaderAttr keys;
  keys.password = "secret";
  keys.keys[0] = 3;
  AtObjAttribute v(keys, *t, "f.qla", "s");
  AtObjAttribute copy(v);
  // Only the source is changed, so a column shared with the copy would show up as a single row
  // there.
  v.DeleteRow(0);
  ExpectRows(copy, 2);
  EXPECT_EQ(copy.GetKey(0), 3u);
  EXPECT_EQ(copy.GetLibName().GetFragment(), "s");
  // The copy takes over the stored form of the password as it is. Hashing it a second time would
  // make the CmpPassword check below fail.
  EXPECT_TRUE(copy.GetStoredPassword().SameStoredForm(v.GetStoredPassword()));
  EXPECT_TRUE(copy.CmpPassword("secret"));
  AtObjAttribute empty(false);
  empty = copy;
  ExpectRows(empty, 2);
  EXPECT_EQ(empty.GetTypeName(), "таблица");
}

TEST_F(AtObjAttributeTest, PasswordsAreStoredHashed) {
  AtAttributeType t;
  StHeaderAttr keys;
  keys.password = "пароль";
  AtObjAttribute v(keys, t, "", "");
  EXPECT_TRUE(v.GetStoredPassword().IsHashed());
  EXPECT_TRUE(v.CmpPassword("пароль"));
  // One letter short: a matching beginning is not enough.
  EXPECT_FALSE(v.CmpPassword("парол"));
  EXPECT_FALSE(vrtattr_test::Holds(WriteOne(&v), "пароль"));
  AtObjAttribute open(StHeaderAttr(), t, "", "");
  // A value without a password accepts any text.
  EXPECT_TRUE(open.CmpPassword("anything"));
  std::unique_ptr<AtObjAttribute> back = RoundTrip(v);
  EXPECT_TRUE(back->CmpPassword("пароль"));
}

TEST_F(AtObjAttributeTest, CompareArrAndFillType) {
  auto t = TableType(structVariableTable, 1);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  EXPECT_TRUE(AtObjAttribute::CompareArr(t->GetHeaders(), v.GetColumns()));
  AtAttributeType two(*t);
  bool changed = false;
  // The record keeps two of its three fields, so the comparison has to look inside record columns;
  // the number of top-level headers is still four.
  two.GetHeaders()[3]->DelInRec(2, changed);
  EXPECT_FALSE(AtObjAttribute::CompareArr(two.GetHeaders(), v.GetColumns()));
  two.GetHeaders()[3]->AddInRec(Header(colInt, "0"), 1, changed);
  // The record has three fields again, yet the answer is still no: the count of fields alone does
  // not decide.
  EXPECT_FALSE(AtObjAttribute::CompareArr(two.GetHeaders(), v.GetColumns()));
  AtAttributeType rebuilt;
  // The new type brings its own headers, so FillType has to replace them and not append to them.
  AtObjAttribute::FillType(rebuilt.GetHeaders(), v.GetColumns());
  EXPECT_TRUE(AtObjAttribute::CompareArr(rebuilt.GetHeaders(), v.GetColumns()));
  // The columns do not keep the default of their header. The rebuilt string header therefore says
  // "0" where the original said "abc".
  EXPECT_EQ(rebuilt.GetHeaders()[2]->GetDefault(), "0");
  EXPECT_EQ(rebuilt.GetHeaders()[3]->GetFieldHeaders()->Count(), 3u);
}

TEST_F(AtObjAttributeTest, StreamRoundTripUnderBothModes) {
  auto t = TableType(structFixedTable, 3);
  MdLocalAttrTypesContainer local;
  local.GetTypes().Add(*new AtAttributeType(*t), false);
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  for (bool normal : {true, false}) {
    DataBank::normalReadWriteMode = normal;
    // Writing looks for the local type in this container, and reading puts the type it finds into
    // it. It is switched to an empty one between the two steps so that the count below shows what
    // came from the stream.
    AtObjAttribute::docAttrTypeContainer = &local;
    std::vector<uint8_t> bytes = WriteOne(&v);
    MdLocalAttrTypesContainer target;
    AtObjAttribute::docAttrTypeContainer = &target;
    uint32_t error = 0;
    std::unique_ptr<AtObjAttribute> back = ReadOne<AtObjAttribute>(bytes, error);
    ASSERT_NE(back, nullptr);
    // The mask takes out the bits that do not count as a failure; what is left must be zero.
    EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
    ExpectRows(*back, 3);
    // This write runs with `target` as the container. Outside normal mode the bytes can only match
    // because the reading has just put the local type there.
    EXPECT_EQ(WriteOne(back.get()), bytes);
    EXPECT_EQ(vrtattr_test::Holds(bytes, "AtAttributeType"), !normal);
    ASSERT_EQ(target.GetTypes().Count(), normal ? 0u : 1u);
    if (!normal) {
      EXPECT_TRUE(target.GetTypes()[0]->IsTemporary());
      EXPECT_EQ(target.GetTypes()[0]->GetNumber(), t->GetNumber());
    }
  }
  // A value of a library carries no local type; one without a local type of its number a null one.
  DataBank::normalReadWriteMode = false;
  // `target` ended with the loop body, so the pointer has to be set again before anything else is
  // written.
  AtObjAttribute::docAttrTypeContainer = &local;
  AtObjAttribute fromLib(StHeaderAttr(), *t, "x.qla", "");
  EXPECT_FALSE(vrtattr_test::Holds(WriteOne(&fromLib), "AtAttributeType"));
  AtAttributeType stranger;
  AtObjAttribute noLocal(StHeaderAttr(), stranger, "", "");
  const std::vector<uint8_t> bytes = WriteOne(&noLocal);
  EXPECT_FALSE(vrtattr_test::Holds(bytes, "AtAttributeType"));
  EXPECT_EQ(bytes.back(), 0); // the null pointer closes the record
}

TEST_F(AtObjAttributeTest, ValuesOfOneTypeShareTheirLocalType) {
  auto t = TableType(structVariableTable, 1);
  MdLocalAttrTypesContainer local;
  local.GetTypes().Add(*new AtAttributeType(*t), false);
  AtObjAttribute a(StHeaderAttr(), *t, "", "");
  AtObjAttribute b(StHeaderAttr(), *t, "", "");
  AtObjAttribute::docAttrTypeContainer = &local;
  // Both values go into one stream, so the second can refer to objects the first has already
  // written.
  writer out;
  out.writeObjectPointer(&a);
  out.writeObjectPointer(&b);
  // The first pass reads without a container. The local type in the stream then has nowhere to go
  // but must still be read past, or the second value would not be found.
  for (MdLocalAttrTypesContainer* target :
       {static_cast<MdLocalAttrTypesContainer*>(nullptr), new MdLocalAttrTypesContainer()}) {
    AtObjAttribute::docAttrTypeContainer = target;
    reader in(out.Bytes().data(), out.Bytes().size());
    std::unique_ptr<AtObjAttribute> first(dynamic_cast<AtObjAttribute*>(in.readObjectPointer()));
    std::unique_ptr<AtObjAttribute> second(dynamic_cast<AtObjAttribute*>(in.readObjectPointer()));
    EXPECT_TRUE(in.Good());
    ASSERT_NE(second, nullptr);
    if (target != nullptr) {
      // Handed twice to the container, held once.
      EXPECT_EQ(target->GetTypes().Count(), 1u);
      EXPECT_EQ(target->GetTypes().GetDiscardList().Count(), 0u);
      delete target;
    }
  }
}

// The body of a value in the layout of `version`, written as the readers of that version expect.
std::vector<uint8_t> OldValue(int32_t version, const std::string& file, const std::string& section,
                              bool localNull) {
  writer out(version);
  out.BeginRecord("AtObjAttribute");
  out << std::string("старый") << std::string() << 1234.0;
  // The file name has three layouts, chosen by version. The first two have no room for `section`,
  // which is why the reader is expected to return an empty fragment for them.
  if (version < kObjAttrFileNameVersion) {
    OpSmartFileName::WriteOldStringFileName(out, file, kObjAttrFileNameSignature);
  } else if (version < kObjAttrFragmentVersion) {
    OpSmartFileName::WriteStringFileName(out, file, kObjAttrFileNameSignature);
  } else {
    // Versions before this gate have three more bytes ahead of the name. No check looks at their
    // values; a reader that did not step over them would take them for the start of the name.
    if (version < kObjAttrNameFormVersion) out << static_cast<unsigned char>(0xAB) << uint16_t(0xCDEF);
    out << MdFileOrLibFragmentName(file, section);
  }
  out << uint16_t(2 | 0x100);
  // Keys grew from 16 to 32 bits. The last one tests the width: 0xFFFF is the largest that fits
  // the old form, while 0x10000 would come out as 0 if only its low 16 bits were read.
  if (version < kObjAttrKeysVersion)
    out << uint16_t(1) << uint16_t(2) << uint16_t(3) << uint16_t(0xFFFF);
  else
    out << uint32_t(1) << uint32_t(2) << uint32_t(3) << uint32_t(0x10000);
  Column rows;
  rows.SetKind(colUnsignedInt);
  // Build makes the row before SetDef fills cell 0.
  rows.Build(1);
  rows.SetDef(0, "25");
  out << static_cast<unsigned char>(1) << uint32_t(1);
  out.writeObjectPointer(&rows);
  // Where a value has no library name, a pointer to its local type ends the record, here a null
  // one. The caller therefore passes true just when `file` is empty.
  if (localNull) out.writeObjectPointer(nullptr);
  out.EndRecord();
  return Body(out);
}

TEST_F(AtObjAttributeTest, EveryLayoutGateReads) {
  struct Case {
    int32_t version;
    bool fragment;
  };
  // The versions come in neighbouring pairs, so that a gate moved by one is noticed. The fragment,
  // for example, is lost at 0x05700001 and kept at 0x05700002. The last case is the current
  // version.
  const Case cases[] = {
      {0x05300001, false}, {0x05300002, false}, {0x05400004, false},
      {0x05400005, false}, {0x05700001, false}, {0x05700002, true},
      {0x058000F4, true},  {0x058000F5, true},  {TAPE_CURRENT_VERSION, true},
  };
  for (const Case& c : cases) {
    for (const std::string& file : {std::string("/lib/типы.qla"), std::string()}) {
      uint32_t error = 0;
      std::unique_ptr<AtObjAttribute> v =
          ReadOneAt<AtObjAttribute>(OldValue(c.version, file, "раздел", file.empty()), c.version, error);
      ASSERT_NE(v, nullptr) << std::hex << c.version;
      EXPECT_EQ(error & ~tapeNoFailureMask, 0u) << std::hex << c.version << " " << error;
      EXPECT_EQ(v->GetTypeName(), "старый");
      EXPECT_EQ(v->GetLibName().GetFileName(), file);
      EXPECT_EQ(v->GetLibName().GetFragment(), c.fragment ? "раздел" : "") << std::hex << c.version;
      EXPECT_EQ(v->GetStructure(), structFixedTable);
      EXPECT_EQ(v->GetKey(3), c.version < kObjAttrKeysVersion ? 0xFFFFu : 0x10000u) << std::hex << c.version;
      EXPECT_EQ(v->GetKey(0), 1u);
      ASSERT_EQ(v->GetColumns().Count(), 1u);
      // A column from before this version has no field key in the stream and must be given the
      // value for none, not 0.
      EXPECT_EQ(v->GetColumn(0)->GetFieldKey(),
                c.version < kColumnFieldKeyVersion ? int(kColumnNoFieldKey) : 0);
      EXPECT_EQ(v->RowCount(), 1);
    }
  }
}

// A value of `number` with five columns and `rows` rows, column 3 an unsigned int column holding 7.
std::unique_ptr<AtObjAttribute> FiveColumns(double number, int rows, unsigned char kind3 = colUnsignedInt) {
  auto t = std::make_unique<AtAttributeType>();
  t->SetNumber(number);
  t->SetStructure(structFixedTable);
  t->SetRowCount(rows);
  PArray<StHeader>& h = t->GetHeaders();
  h.Flush(defDelete);
  // The header defaults become the cells, so column 3 holds 7 in each row. That is the column the
  // renumbering converts, and `kind3` lets a test put another kind in its place.
  for (int i = 0; i < 5; ++i)
    h.Add(Header(i == 3 ? kind3 : static_cast<unsigned char>(colUnsignedInt), i == 3 ? "7" : "1"));
  return std::make_unique<AtObjAttribute>(StHeaderAttr(), *t, "", "");
}

TEST_F(AtObjAttributeTest, OldBuiltInTypeIsRenumberedOnReading) {
  // With three rows the test also shows that the inserted column is filled to the length of the
  // others.
  for (int rows : {1, 3}) {
    std::unique_ptr<AtObjAttribute> v = FiveColumns(140060674460.0, rows);
    std::unique_ptr<AtObjAttribute> back = RoundTrip(*v);
    // The number changes while the value is read. A new column goes in at index 2, so five columns
    // become six and the old column 3 moves to 4, where its unsigned 7 becomes the float 7.0.
    EXPECT_EQ(back->GetTypeNumber(), 81764182256.0);
    ASSERT_EQ(back->GetColumns().Count(), 6u);
    ExpectRows(*back, rows);
    const Column& variant = *back->GetColumn(2);
    EXPECT_EQ(variant.GetKind(), colUnsignedInt);
    // The inserted column is marked as not allowed, while the converted one keeps its permission.
    EXPECT_FALSE(variant.IsAllowed());
    const Column& converted = *back->GetColumn(4);
    EXPECT_EQ(converted.GetKind(), colFloat);
    EXPECT_TRUE(converted.IsAllowed());
    for (int r = 0; r < rows; ++r) {
      EXPECT_EQ(*static_cast<uint32_t*>(variant[r]), 2u);
      EXPECT_EQ(*static_cast<float*>(converted[r]), 7.0f);
    }
    // Converted for good: written and read again it stays as it is.
    std::unique_ptr<AtObjAttribute> again = RoundTrip(*back);
    // The new number is not converted again, so a second reading adds no further column and the
    // bytes stay equal.
    EXPECT_EQ(WriteOne(again.get()), WriteOne(back.get()));
  }
}

TEST_F(AtObjAttributeTest, RenumberingConvertsOnlyAnUnsignedIntColumn) {
  // Column 3 a string column: the number changes, the column stays.
  std::unique_ptr<AtObjAttribute> v = FiveColumns(140060674460.0, 2, colString);
  std::unique_ptr<AtObjAttribute> back = RoundTrip(*v);
  EXPECT_EQ(back->GetTypeNumber(), 81764182256.0);
  EXPECT_EQ(back->GetColumn(4)->GetKind(), colString);
  ExpectRows(*back, 2);
  // Row 0's column 4 does not exist in a value of two columns.
  AtAttributeType t;
  // The type keeps its two default columns and only takes an old number. The reader must change
  // the number and leave out the conversion, without reaching past the last column.
  t.SetNumber(OldTypeNumberTable[0].oldNumber);
  AtObjAttribute small(StHeaderAttr(), t, "", "");
  back = RoundTrip(small);
  EXPECT_EQ(back->GetTypeNumber(), OldTypeNumberTable[0].newNumber);
  EXPECT_EQ(back->GetColumns().Count(), 2u);
  // Close to an old number, but not within 2^-52.
  std::unique_ptr<AtObjAttribute> near = FiveColumns(std::nextafter(140060674460.0, 2e11), 1);
  // Doubles of this size are 2^-15 apart, about 0.00003, which is far more than 2^-52. In practice
  // only the exact old number matches, and its nearest neighbour is left alone with its five
  // columns.
  ASSERT_NE(near->GetTypeNumber(), 140060674460.0);
  back = RoundTrip(*near);
  EXPECT_EQ(back->GetTypeNumber(), near->GetTypeNumber());
  EXPECT_EQ(back->GetColumns().Count(), 5u);
}

TEST_F(AtObjAttributeTest, TruncatedValuesNeverCrash) {
  auto t = TableType(structFixedTable, 3);
  MdLocalAttrTypesContainer local;
  local.GetTypes().Add(*new AtAttributeType(*t), false);
  AtObjAttribute::docAttrTypeContainer = &local;
  StHeaderAttr keys;
  AtObjAttribute v(keys, *t, "", "");
  const std::vector<uint8_t> whole = WriteOne(&v);
  MdLocalAttrTypesContainer target;
  AtObjAttribute::docAttrTypeContainer = &target;
  // The cuts run from an empty stream to one that lacks only its last byte, so reading breaks off
  // at different depths.
  const size_t cuts[] = {
      0, 1, 9, 12, 20, 40, whole.size() / 3, whole.size() / 2, whole.size() - 30, whole.size() - 1};
  for (size_t cut : cuts) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    uint32_t error = 0;
    std::unique_ptr<AtObjAttribute> back = ReadOne<AtObjAttribute>(bytes, error);
    // Every cut is shorter than the whole, so each one has to be reported, whether or not an
    // object comes back.
    EXPECT_NE(error & ~tapeNoFailureMask, 0u) << cut;
    if (back != nullptr) {
      // A partly read value may lack columns, rows or its type number, and still has to stand row
      // operations and writing. The results are ignored because AddRow may rightly refuse such a
      // value.
      back->AddRow(*t);
      back->CopyRow(0, 1);
      back->MoveRow(1, 0);
      back->DeleteRow(0);
      WriteOne(back.get());
    }
  }
  target.GetTypes().RemoveTmpStyles();
}

TEST_F(AtObjAttributeTest, NonFiniteTypeNumberIsDamage) {
  writer out;
  out.BeginRecord("AtObjAttribute");
  // Infinity stands where the type number is read. The check asks for the tapeBadObject bit
  // itself, so some other failure bit alone would not pass.
  out << std::string("x") << std::string() << std::numeric_limits<double>::infinity();
  out.EndRecord();
  uint32_t error = 0;
  std::unique_ptr<AtObjAttribute> back = ReadOne<AtObjAttribute>(out.Bytes(), error);
  EXPECT_NE(error & tapeBadObject, 0u);
}

// A directory of its own, removed with its files.
class SetTypeFromLibTest : public AtObjAttributeTest {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be an array that can be
    // changed, not a pointer to a literal.
    char pattern[] = "/tmp/obj_attribute_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // rmdir removes only an empty directory, so the file goes first; where a test made no file,
  // remove just returns an error. The base class is called by hand because this override replaces
  // its TearDown.
  void TearDown() override {
    std::remove((dir_ + "/lib.qla").c_str());
    rmdir(dir_.c_str());
    AtObjAttributeTest::TearDown();
  }
  std::string dir_;
};

TEST_F(SetTypeFromLibTest, FindsTheTypeInItsLibraryOrRebuildsIt) {
  auto t = TableType(structVariableTable, 1);
  const std::string path = dir_ + "/lib.qla";
  {
    // The inner block destroys `lib` before SetTypeFromLib goes to the same file.
    LibTypeAttr lib(path, catalogReadWrite);
    lib.AddToLib(*t, "раздел", false);
  }
  AtObjAttribute v(StHeaderAttr(), *t, path, "раздел");
  // The outdated name must not hinder the search, and a successful one puts the library's name
  // back into the value.
  v.SetTypeName("старое имя");
  AtAttributeType got;
  EXPECT_TRUE(v.SetTypeFromLib(got));
  EXPECT_EQ(got.GetNumber(), t->GetNumber());
  EXPECT_EQ(v.GetTypeName(), "таблица");
  // A value whose columns no longer fit.
  v.GetColumns().Add(new Column());
  AtAttributeType rebuilt;
  // The type is still in the library, but its four headers no longer match the five columns. The
  // call returns false and builds the headers from the columns instead.
  EXPECT_FALSE(v.SetTypeFromLib(rebuilt));
  EXPECT_EQ(rebuilt.GetHeaders().Count(), 5u);
  // A missing library: rebuilt from the columns.
  AtObjAttribute lost(StHeaderAttr(), *t, dir_ + "/missing.qla", "");
  AtAttributeType fallback;
  EXPECT_FALSE(lost.SetTypeFromLib(fallback));
  // A new type has headers of its own; the count of four shows that they were replaced by those of
  // the columns.
  EXPECT_EQ(fallback.GetHeaders().Count(), 4u);
}

TEST_F(SetTypeFromLibTest, LocalTypesComeFromTheCurrentTypeLibrary) {
  auto t = TableType(structVariableTable, 1);
  // With no library name the value looks to CurrentTypeLibrary, which is still null for the first
  // call.
  AtObjAttribute v(StHeaderAttr(), *t, "", "");
  AtAttributeType got;
  EXPECT_FALSE(v.SetTypeFromLib(got)); // no current library
  PArray<AtAttributeType> types;
  types.Add(new AtAttributeType(*t));
  CurrentTypeLibrary = new LibTypeAttr(types);
  // A fresh type is used so that nothing left in `got` by the failed call can pass for a result.
  AtAttributeType found;
  EXPECT_TRUE(v.SetTypeFromLib(found));
  EXPECT_EQ(found.GetHeaders().Count(), 4u);
}

} // namespace

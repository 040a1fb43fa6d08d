// Attribute values: AtObjAttribute, the keys and password a new value is made with (StHeaderAttr),
// and the module's current type library.
//
// A value is a table of cells made from an attribute type: one Column per column header of the type,
// all of one cell count, the row count. Column 0 is the row column: one cell per row, the row's
// display height (25 for a new row); a record column's sub-column 0 is its own row column.
//
// Stream form (written): type name (string), password (its stored form, detail::StoredPassword),
// type number (double), library name (MdFileOrLibFragmentName), structure (uint16), four keys
// (uint32), columns (pointer array), and, when DataBank::normalReadWriteMode is clear and the library
// file name is empty, the local type as one object pointer: the first type of docAttrTypeContainer
// whose number equals the value's exactly (marked shared, so that values of one type share one copy),
// else null. Older layouts are read by the stream's version (signed comparisons):
//   - library name: below kObjAttrFileNameVersion a file name in the oldest form, below
//     kObjAttrFragmentVersion one in the string form (both under kObjAttrFileNameSignature, resolved;
//     no section), below kObjAttrNameFormVersion one byte and one uint16 skipped before the name;
//   - keys: below kObjAttrKeysVersion four uint16.
// A type number that is not finite is damage (tapeBadObject). A local type read is handed to
// docAttrTypeContainer as temporary (MdLocalAttrTypesArray::Add, which owns it from then on, also when
// it refuses it), or given back to the reader when there is no container or it is not a type. Every
// value read is renumbered by OldTypeNumberTable (old_type_number.h): the new number; the row's column,
// when it exists and is of kind 4, becomes a float column holding its cells converted; for the row of
// kOldTypeRowWithVariant a new column of kind 4 with one cell 2 per row and its allowed flag clear
// goes directly after column 1 (appended to a value of one column or none).
//
// Row and column indices outside the value are ignored (null or 0 from the getters).
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/vw3doc/document/file_or_lib_fragment_name.h"
#include "platform/vw3doc/tape.h"
#include "platform/winui/base/pointer.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/detail/stored_password.h"
#include "vrtattr/model/lib_type_attr.h"

class MdLocalAttrTypesContainer;

// The layout gates of the value's stream form.
constexpr int32_t kObjAttrKeysVersion = 0x05300002;
constexpr int32_t kObjAttrFileNameVersion = 0x05400005;
constexpr int32_t kObjAttrFragmentVersion = 0x05700002;
constexpr int32_t kObjAttrNameFormVersion = 0x058000F5;
// The seven digits both older file-name readers are given.
constexpr const char* kObjAttrFileNameSignature = "5400005";
// The display height of a new row, in the row column.
constexpr uint32_t kObjAttrRowHeight = 25;

// What a new value takes besides its type: four keys and a password (typed, or a stored form handed
// on, such as a type's).
struct StHeaderAttr {
  uint32_t keys[4] = {0, 0, 0, 0};
  std::string password;
};

class AtObjAttribute : public virtual TapeBase {
public:
  // The local types of the document being read or written, or null; the host sets it around
  // reading and writing (not owned).
  static MdLocalAttrTypesContainer* docAttrTypeContainer;

  // A value of `type` with one row of defaults (as many rows as a fixed table's row count), the
  // library name `libraryFile` and `section`, the keys and the password of `keysAndPassword` (a typed
  // password hashed, a stored form kept).
  AtObjAttribute(const StHeaderAttr& keysAndPassword, const AtAttributeType& type,
                 const std::string& libraryFile, const std::string& section);
  // An empty value: no columns, empty names and password, structure, keys and number 0.
  explicit AtObjAttribute(bool);
  explicit AtObjAttribute(TapeInit);
  // The library name, then assignment.
  AtObjAttribute(const AtObjAttribute& other);
  // Deletes the columns.
  ~AtObjAttribute() override;

  // Copies structure, number, library name, type name, keys, deep copies of the columns (the old
  // ones deleted) and the stored password.
  AtObjAttribute& operator=(const AtObjAttribute& other);

  // Appends a row of defaults; false, nothing changed, when the type's number differs from the
  // value's (exactly). The type is expected to hold one header per column (missing ones give no
  // defaults).
  bool AddRow(const AtAttributeType& type);
  // Inserts a row of defaults directly after `row`; false when the numbers differ.
  bool AddAfterRow(int row, const AtAttributeType& type);
  // Column::Remove, Copy and Move on every column.
  void DeleteRow(int row);
  void CopyRow(int from, int to);
  void MoveRow(int from, int to);
  // Rows: the cell count of column 0 (0 without columns).
  int RowCount() const;

  // Column::operator[](row) of column `column` (a record's sub-column of index `row`).
  void* GetVal(int column, int row) const;
  void SetVal(void* value, int column, int row);
  void SetDef(const char* text, int column, int row);
  // The column's kind (0 for a missing column).
  unsigned GetTypeCol(int column) const;
  unsigned char GetKeyColumn(int column) const;
  void SetKeyColumn(int column, unsigned char key);
  void SetWidthCol(int width, int column);

  // True when the value has no password or `typed` is it (a hash verified, a legacy field compared
  // in constant time).
  bool CmpPassword(const std::string typed) const;
  bool HasPassword() const { return !password_.IsEmpty(); }
  // Stores a typed password hashed (empty: none); false, the password unchanged, when the hash cannot
  // be made.
  bool SetPassword(const std::string& typed) { return password_.SetTyped(typed); }
  const detail::StoredPassword& GetStoredPassword() const { return password_; }
  // Whether the columns fit the headers: equal counts and kinds, record fields with sub-columns
  // alike, recursively. False for null items.
  static bool CompareArr(const PArray<StHeader>& headers, const PArray<Column>& columns);
  // Rebuilds `headers` (emptied first, deleted when owned) from the columns: a default header of each
  // column's kind, a record's field headers from its sub-columns.
  static void FillType(PArray<StHeader>& headers, const PArray<Column>& columns);
  // Looks the value's type up (its library, read without changing the file; or CurrentTypeLibrary
  // for a local type) and, when it fits the columns, assigns it to `type`, takes its name and gives
  // true; otherwise rebuilds `type`'s headers from the columns (FillType) and gives false. A library
  // that cannot be opened is shown (message 16046).
  bool SetTypeFromLib(AtAttributeType& type);

  const std::string& GetTypeName() const { return typeName_; }
  void SetTypeName(const std::string& name) { typeName_ = name; }
  double GetTypeNumber() const { return typeNumber_; }
  const MdFileOrLibFragmentName& GetLibName() const { return libName_; }
  StructureKind GetStructure() const { return static_cast<StructureKind>(structure_ & 3); }
  uint32_t GetKey(int i) const { return i >= 0 && i < 4 ? keys_[i] : 0; }
  void SetKey(int i, uint32_t key) {
    if (i >= 0 && i < 4) keys_[i] = key;
  }
  PArray<Column>& GetColumns() { return columns_; }
  const PArray<Column>& GetColumns() const { return columns_; }
  Column* GetColumn(int column) const;

  static void Read(reader& in, AtObjAttribute* value);
  static void Write(writer& out, const AtObjAttribute* value);

private:
  // A new row of defaults in every column: appended, or directly after `row`.
  void FillNewRow(const AtAttributeType& type, int row, bool append);
  // The local type after the columns, handed to docAttrTypeContainer or given back to the reader.
  void ReadLocalType(reader& in);
  // The renumbering of old built-in types (OldTypeNumberTable).
  void Renumber();

  unsigned char structure_;
  MdFileOrLibFragmentName libName_;
  std::string typeName_;
  uint32_t keys_[4];
  PArray<Column> columns_;
  detail::StoredPassword password_;
  double typeNumber_;
};

// The in-memory library of the document's local types while a type or value dialog runs; empty
// otherwise. Deleted when the library unloads.
extern TPointer<LibTypeAttr> CurrentTypeLibrary;

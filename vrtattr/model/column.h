// Value columns of attribute values (Column) and the raw value blocks of kind 10 (usertype).
//
// A column holds the cells of one column of an attribute value for every row, typed by its kind
// (ColumnKind, header.h): kinds 1 to 7 hold numbers (1, 1, 4, 4, 4, 4 and 8 bytes a cell), kind 8
// owned strings, kind 10 owned raw blocks (a cell may be null), kind 9 (record) one sub-column per
// field instead of cells of its own. Any other kind value holds no cells. The kind byte carries the
// allowed flag in bit 4 (columnListFlag): set, the column may be filled.
//
// Stream form of a Column: kind byte (bits 5-7 zero), width (int16, clamped), the store of the kind
// (kinds 1-7: count (uint32) and cells; kind 8: owning flag, count, strings; kind 9: owning flag,
// count, sub-columns as object pointers; kind 10: owning flag, count, blocks as object pointers, a
// null cell as the null pointer; other kinds nothing), field key (byte; read from streams of
// kColumnFieldKeyVersion on, 255 from older ones). Readers bound every count by the bytes left, stop
// at the first failure with the cells read so far, refuse float and double cells that are not finite
// (tapeBadObject) and give an object of another class, or one handed out before, back to the reader
// (a null entry, tapeBadObject).
//
// Stream form of a usertype: length (uint16), then the bytes. A block longer than 65535 bytes cannot
// be written: it is written empty and the writer gets tapeBadObject.
//
// Row arguments: a row outside 0..Count()-1 is ignored by operator[] (null), SetVal, SetDef,
// Remove, Copy and Move; AddAt and Insert with a row beyond the count append, with a negative row
// insert at 0; AddAfter and BuildAfter after a row at or beyond the last cell append, after a negative
// row insert at 0. A record column applies every row operation to each of its sub-columns, which
// check their own rows; a record without sub-columns ignores them. Null sub-columns (only after a
// damaged stream) are skipped everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vrtattr/model/header.h"

// The first stream version whose columns carry their field key.
constexpr int32_t kColumnFieldKeyVersion = 0x058000F4;
// The field key of a column read from an older stream: not set.
constexpr unsigned char kColumnNoFieldKey = 255;
// The longest raw block the stream holds.
constexpr int32_t kMaxRawBlock = 0xFFFF;

// A counted block of bytes: the cell of a raw-block column. Owns its block.
class usertype : public virtual TapeBase {
public:
  // No data, length 0.
  usertype();
  // A copy of `length` bytes at `data` (none for a null `data` or a length below 1).
  usertype(const void* data, int32_t length);
  explicit usertype(TapeInit);
  // Its own copy of the other's bytes.
  usertype(const usertype& other);
  ~usertype() override;

  // Frees its own block and takes a copy of the other's bytes (self-assignment keeps them).
  usertype& operator=(const usertype& other);

  const unsigned char* GetData() const { return data_; }
  int32_t GetLength() const { return length_; }

  // Length (uint16) and bytes; see the stream form above.
  static void Read(reader& in, usertype* block);
  static void Write(writer& out, const usertype* block);

private:
  void Assign(const void* data, int32_t length);

  unsigned char* data_;
  int32_t length_;
};

class Column : public virtual TapeBase {
public:
  // Kind 3 with the allowed flag, width 0, field key 0, empty stores, no sub-columns.
  Column();
  // The same, for the stream to fill.
  explicit Column(TapeInit);
  // Deletes the sub-columns, the raw blocks and the strings.
  ~Column() override;
  Column(const Column&) = delete;

  // Number of cells; a record gives the count of its first sub-column (0 without sub-columns).
  int Count() const;
  int MaxIndex() const { return Count() - 1; }

  // Kinds 1-7: the cell's address; kind 8: its std::string; kind 10: its usertype (may be null);
  // kind 9: the sub-column of that index (not a row). Null for a row outside the column and for
  // other kinds.
  void* operator[](int row) const;

  // Appends a cell: kinds 1-7 copy the value's bytes (zero for a null value); kinds 8 and 10 take
  // the given std::string or usertype (the column owns it; a null string appends an empty one, a
  // null block a null cell); kind 9 and other kinds do nothing (the object given stays the caller's).
  void Add(void* value);
  // Inserts a cell at `row`, as Add does.
  void AddAt(void* value, int row);
  void Insert(int row, void* value) { AddAt(value, row); }
  // Inserts a cell directly after `row`, as Add does.
  void AddAfter(void* value, int row);
  // Appends n default cells (0, an empty string, a null block); a record on every sub-column.
  void Build(int n);
  // Inserts n default cells directly after `row`; a record on every sub-column.
  void BuildAfter(int n, int row);
  // Kinds 1-7: the first cell byte-equal to the value (0.0 and -0.0 differ); kinds 8 and 10: the cell
  // holding that very object. -1 when none, for a null value and for every other kind.
  int Find(void* value) const;
  // Removes the cell, deleting its string or block; a record on every sub-column.
  void Remove(int row);
  // Overwrites a cell: kinds 1-7 copy the value's bytes; kind 8 takes the given string's text; kind
  // 10 copies the given block's bytes into the cell (a null cell gets a new block). Nothing for a
  // null value, a record and other kinds.
  void SetVal(int row, void* value);
  // Writes a default text into a cell: kinds 1-5 its whole number (strtoll, saturating; text that
  // is no number gives 0), cut to the cell's low bytes; kinds 6 and 7 its real number (strtod; 0
  // when it is not finite); kind 8 the text. Kinds 9 and 10 do nothing. A null text is "".
  void SetDef(int row, const char* text);
  // Empties the column (value stores keep their storage); a record flushes every sub-column and keeps
  // them.
  void Flush();
  // Inserts a copy of cell `from` at `to`; nothing when they are equal or either is outside.
  void Copy(int from, int to);
  // Moves cell `from` so that it ends at `to`; nothing when they are equal or either is outside.
  void Move(int from, int to);
  // Deep copy: kind byte, width, field key and the store of the source's kind (a record's sub-columns
  // copied one by one; a record source without sub-columns gives an empty sub-column array). Stores
  // of other kinds are left as they were.
  Column& operator=(const Column& source);
  // Makes the column a header describes: the kind bits (the allowed flag kept), width 0, the header's
  // field key; then one default cell holding the header's default text, or for a record with field
  // headers one sub-column per field, each made by Init. A record header without field headers gives
  // a record without sub-columns. Nothing for a null header.
  void Init(const StHeader* header);

  // The kind byte: kind in bits 0-3, allowed flag in bit 4.
  unsigned char GetKindByte() const { return kind_; }
  // The ColumnKind (bits 0-3).
  unsigned char GetKind() const { return kind_ & columnKindMask; }
  // Sets the kind bits (low four bits of `kind`), keeping the allowed flag. The stores are left as
  // they are.
  void SetKind(unsigned char kind);
  bool IsAllowed() const { return (kind_ & columnListFlag) != 0; }
  void SetAllowed(bool on);
  int32_t GetWidth() const { return width_; }
  void SetWidth(int32_t width) { width_ = width; }
  unsigned char GetFieldKey() const { return fieldKey_; }
  void SetFieldKey(unsigned char key) { fieldKey_ = key; }
  // The sub-columns of a record; null for other kinds and for a record without them.
  PArray<Column>* GetSubColumns() const { return sub_; }

  // Kind 4 store and kind 6 store, for the renumbering of old values.
  SArray<uint32_t>& UnsignedCells() { return uints_; }
  SArray<float>& FloatCells() { return floats_; }

  // The stream form above.
  static void Read(reader& in, Column* column);
  static void Write(writer& out, const Column* column);

private:
  template <class F>
  bool WithValueStore(F&& f);
  template <class F>
  bool WithValueStore(F&& f) const;
  // The sub-columns as a new empty owning array (flushed when it exists).
  PArray<Column>& FreshSubColumns();
  // A copy of cell `from` inserted at `to` (both checked by the caller); kinds 1-8 and 10.
  void InsertCopy(int from, int to);

  PArray<Column>* sub_;
  unsigned char kind_;
  int32_t width_;
  SArray<char> chars_;
  SArray<unsigned char> uchars_;
  SArray<int32_t> ints_;
  SArray<uint32_t> uints_;
  SArray<int32_t> longs_;
  SArray<float> floats_;
  SArray<double> doubles_;
  PArray<std::string> strings_;
  PArray<usertype> blocks_;
  unsigned char fieldKey_;
};

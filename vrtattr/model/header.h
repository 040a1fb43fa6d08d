// Column headers of attribute types: StHeader, and the kinds of column values.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/vw3doc/tape.h"

// The value kinds of columns: the low four bits of a header's (and a value column's) kind byte.
enum ColumnKind : unsigned char {
  colChar = 1,          // signed 8-bit
  colUnsignedChar = 2,  // unsigned 8-bit
  colInt = 3,           // signed 32-bit
  colUnsignedInt = 4,   // unsigned 32-bit
  colLong = 5,          // signed 32-bit
  colFloat = 6,         // 32-bit real
  colDouble = 7,        // 64-bit real
  colString = 8,        // text
  colRecord = 9,        // one value per field header
  colRawBlock = 10,     // a counted block of bytes (value columns only)
  columnKindMask = 0x0F // the kind bits of a kind byte
};
// Bit 4 of a kind byte: a header's list flag (its values come from a list of allowed texts); in a
// value column, the allowed flag.
constexpr unsigned char columnListFlag = 0x10;

// One column of an attribute type: name, kind, range or text length, default text, row height in
// the type-structure table, field key, the allowed texts of a list column and the field headers of
// a record column (themselves headers, so records nest). Texts are code-page (CP1251) bytes.
//
// A header owns its value list and its field headers, and both arrays own their items. The value
// list is present exactly when the list flag is set; a record header holds a field-header array,
// possibly empty. Either array may hold null items after a damaged stream; every operation skips
// them (copies keep them null).
class StHeader : public virtual TapeBase {
public:
  // Kind unsigned int, no list, empty name, maximum length 0, field key 0, range [0, 0], default
  // text "0", row height 2 × (240 div H) + 2 for the screen's character height H.
  StHeader();
  // An empty header, then assignment.
  StHeader(const StHeader& other);
  // An empty header for the stream to fill.
  explicit StHeader(TapeInit);
  // Deletes the value list and the field headers.
  ~StHeader() override;

  // In this order: the target's field headers are deleted (when it has any); the kind bits, name,
  // maximum length, field key, minimum, maximum, row height and default text are copied; for a
  // record source, deep copies of its field headers go into a new owning array; the target's value
  // list is deleted and its list flag cleared; for a source with the list flag, the flag is set and
  // its texts are copied into a new owning value list.
  StHeader& operator=(const StHeader& other);

  // The four edits of AtAttributeType (ChangeType, Add, Del, Move) applied to the field headers;
  // nothing (false, `changed` untouched) when the header has no field-header array.
  bool ChangeTypeInRec(int index, unsigned char kind, bool& changed);
  bool AddInRec(StHeader* header, int index, bool& changed);
  bool DelInRec(int index, bool& changed);
  bool MoveInRec(int from, int to, bool& changed);

  // The kind byte: ColumnKind in bits 0-3, the list flag in bit 4.
  unsigned char GetKindByte() const { return kind_; }
  // The ColumnKind (bits 0-3).
  unsigned char GetKind() const { return kind_ & columnKindMask; }
  // Sets the kind bits to the low four bits of `kind`, keeping the list flag. The arrays are left
  // as they are (the caller gives a new record its field headers, SetFieldHeaders).
  void SetKind(unsigned char kind);
  bool IsRecord() const { return GetKind() == colRecord; }
  // The list flag.
  bool HasValueList() const { return (kind_ & columnListFlag) != 0; }

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  uint16_t GetMaxLength() const { return maxLength_; }
  void SetMaxLength(uint16_t length) { maxLength_ = length; }
  unsigned char GetFieldKey() const { return fieldKey_; }
  void SetFieldKey(unsigned char key) { fieldKey_ = key; }
  double GetMin() const { return min_; }
  void SetMin(double value) { min_ = value; }
  double GetMax() const { return max_; }
  void SetMax(double value) { max_ = value; }
  const std::string& GetDefault() const { return default_; }
  void SetDefault(const std::string& text) { default_ = text; }
  // Screen pixels; written as 16 bits (clamped to their range).
  int32_t GetRowHeight() const { return rowHeight_; }
  void SetRowHeight(int32_t height) { rowHeight_ = height; }

  // The allowed texts; null exactly when the list flag is clear.
  PArray<std::string>* GetValueList() const { return valueList_; }
  // Takes `list` (made owning) as the value list and sets the list flag; null deletes the list and
  // clears the flag.
  void SetValueList(PArray<std::string>* list);
  // The field headers; null when the header has none.
  PArray<StHeader>* GetFieldHeaders() const { return fieldHeaders_; }
  // Takes `headers` (made owning) as the field headers, deleting those held before; null deletes
  // them. The new fields must not hold this header (AddInRec refuses that; this does not look).
  void SetFieldHeaders(PArray<StHeader>* headers);

  // Stream form: name, row height (int16), default text, kind byte (bits 5-7 zero); kinds 1-7
  // minimum and maximum (doubles), kind 8 maximum length (uint16), kind 9 the field headers
  // (pointer array); field key (byte); with the list flag the value list (string array). Reading
  // refuses a bound that is not finite (tapeBadObject, the bound left 0).
  static void Read(reader& in, StHeader* header);
  static void Write(writer& out, const StHeader* header);

private:
  void DeleteValueList();
  void DeleteFieldHeaders();

  unsigned char kind_;
  std::string name_;
  uint16_t maxLength_;
  unsigned char fieldKey_;
  double min_;
  double max_;
  std::string default_;
  int32_t rowHeight_;
  PArray<std::string>* valueList_;
  PArray<StHeader>* fieldHeaders_;
};

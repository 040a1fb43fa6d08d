/*
 * Converts attribute values between their columns and flat byte buffers, and builds new values
 * from such data. A set of recursive helpers walks a column and its record fields in one fixed
 * order, to measure, write or read cells and to copy flags. The interface functions check row,
 * column and password as each needs, then run those helpers with a shared offset and flag index.
 * Offsets are worked in 32 bits and narrowed to 16 only when given back, so a cell end cannot wrap
 * past the size limit.
 */
#include "vrtattr/model/lt_attribute.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/vrtsys/system/message.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/model/lib_type_attr.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/open_lib_type_attr.h"

namespace {

// Zero means that the kind has no fixed width; callers test for it and go on to the string and
// record cases.
uint32_t ValueCellSize(unsigned kind) {
  switch (kind) {
  case colChar:
  case colUnsignedChar:
    return 1;
  case colInt:
  case colUnsignedInt:
  case colLong:
  case colFloat:
    return 4;
  case colDouble:
    return 8;
  default:
    return 0;
  }
}

bool InColumn(const Column& c, uint64_t row) { return row < static_cast<uint64_t>(c.Count()); }

// The fields of a record that travel: sub-columns 1 to n-1 (null without sub-columns).
const PArray<Column>* Fields(const Column& c) {
  return c.GetKind() == colRecord ? c.GetSubColumns() : nullptr;
}

// The cell's size in 32 bits (LtDelta gives its low 16 bits).
uint32_t CellSize(const Column& c, int row, bool fixed) {
  // Fields are always sized in fixed form, whatever form the record was asked for: a record with
  // an int and a string field gives 4 + 255 = 259. Null fields add nothing.
  const unsigned kind = c.GetKind();
  if (const uint32_t size = ValueCellSize(kind)) return size;
  if (kind == colString) {
    if (fixed) return kLtFixedStringSlot;
    const auto* text = static_cast<const std::string*>(c[row]);
    return static_cast<uint32_t>(text != nullptr ? text->size() : 0) + 1;
  }
  uint32_t size = 0;
  if (const PArray<Column>* fields = Fields(c))
    for (unsigned j = 1; j < fields->Count(); ++j)
      if ((*fields)[j] != nullptr) size += CellSize(*(*fields)[j], row, true);
  return size;
}

int Pack(const Column& c, int row, uint32_t size, unsigned char* buffer, uint32_t& offset, bool fixed) {
  const unsigned kind = c.GetKind();
  // The end of the cell is tested before the copy and the offset moves after it, so a refused cell
  // leaves both buffer and offset untouched.
  if (const uint32_t cell = ValueCellSize(kind)) {
    if (row < 0 || !InColumn(c, static_cast<uint64_t>(row)) || uint64_t(offset) + cell > size)
      return ltBufferTooSmall;
    std::memcpy(buffer + offset, c[row], cell);
    offset += cell;
    return ltOk;
  }
  if (kind == colString) {
    const auto* text = row >= 0 ? static_cast<const std::string*>(c[row]) : nullptr;
    if (text == nullptr) return ltBufferTooSmall;
    // The cut at 253 leaves at least two zero bytes in the slot. A text of 300 characters writes
    // 253 and two zeros in fixed form, but 300 and one NUL, 301 bytes, in variable form.
    const uint32_t chars = fixed ? static_cast<uint32_t>(std::min<size_t>(text->size(), kLtFixedStringChars))
                                 : static_cast<uint32_t>(text->size());
    // Summed in 64 bits so that a very long text cannot wrap to a small end and pass the test
    // below.
    const uint64_t end = static_cast<uint64_t>(offset) + (fixed ? kLtFixedStringSlot : chars + uint64_t(1));
    if (end > size) return ltBufferTooSmall;
    std::memcpy(buffer + offset, text->data(), chars);
    std::memset(buffer + offset + chars, 0, static_cast<size_t>(end - offset - chars));
    offset = static_cast<uint32_t>(end);
    return ltOk;
  }
  if (const PArray<Column>* fields = Fields(c)) {
    for (unsigned j = 1; j < fields->Count(); ++j) {
      if ((*fields)[j] == nullptr) return ltBufferTooSmall;
      if (Pack(*(*fields)[j], row, size, buffer, offset, true) != ltOk) return ltBufferTooSmall;
    }
  }
  return ltOk;
}

// Reads one cell at `offset`; stores it at `row` when `store` (otherwise only measures it).
int Unpack(const unsigned char* buffer, uint32_t& offset, Column& c, uint64_t row, uint32_t size, bool fixed,
           bool store) {
  const unsigned kind = c.GetKind();
  if (const uint32_t cell = ValueCellSize(kind)) {
    // The row is tested only when storing, because LtCreateAttr measures the data block before it
    // has added the rows. The size limit holds in both modes.
    if ((store && !InColumn(c, row)) || static_cast<uint64_t>(offset) + cell > size) return ltBufferTooSmall;
    if (store) {
      // Eight bytes hold the widest cell that ValueCellSize gives, a double.
      unsigned char bytes[8];
      std::memcpy(bytes, buffer + offset, cell);
      c.SetVal(static_cast<int>(row), bytes);
    }
    offset += cell;
    return ltOk;
  }
  if (kind == colString) {
    // Once offset is known to be below size, the length given to memchr cannot wrap below zero.
    if ((store && !InColumn(c, row)) || offset >= size) return ltBufferTooSmall;
    const void* nul = std::memchr(buffer + offset, 0, size - offset);
    if (nul == nullptr) return ltBufferTooSmall;
    const uint32_t chars = static_cast<uint32_t>(static_cast<const unsigned char*>(nul) - (buffer + offset));
    // In fixed form "abc" takes the whole slot, 255 bytes, while a text of 300 characters takes
    // 301; in variable form "abc" takes 4. Whatever follows the NUL within the slot is skipped
    // unread.
    const uint32_t taken = fixed && chars + 1 < kLtFixedStringSlot ? kLtFixedStringSlot : chars + 1;
    if (static_cast<uint64_t>(offset) + taken > size) return ltBufferTooSmall;
    if (store) {
      std::string text(reinterpret_cast<const char*>(buffer + offset), chars);
      c.SetVal(static_cast<int>(row), &text);
    }
    offset += taken;
    return ltOk;
  }
  if (kind == colRecord) {
    if (const PArray<Column>* fields = c.GetSubColumns()) {
      for (unsigned j = 1; j < fields->Count(); ++j) {
        if ((*fields)[j] == nullptr) return ltBufferTooSmall;
        // Any failure of a field becomes ltBufferTooSmall, so a field of a kind that cannot travel
        // does not give ltNotTransferable here. When storing, the fields before it keep their new
        // cells.
        if (Unpack(buffer, offset, *(*fields)[j], row, size, fixed, store) != ltOk) return ltBufferTooSmall;
      }
    }
    return ltOk;
  }
  return ltNotTransferable;
}

// Counts the nodes that GetFlags and SetFlags visit, so a host can size its arrays by it: a record
// with three plain fields besides field 0 gives 1 + 3 = 4. The three walks must skip the same
// columns.
int NodeCount(const Column& c) {
  int n = 1;
  if (const PArray<Column>* fields = Fields(c))
    for (unsigned j = 1; j < fields->Count(); ++j)
      if ((*fields)[j] != nullptr) n += NodeCount(*(*fields)[j]);
  return n;
}

// The column's nodes into the arrays given, from `index` on.
void GetFlags(const Column& c, unsigned char* allowed, unsigned char* keys, size_t& index) {
  if (allowed != nullptr) allowed[index] = c.IsAllowed() ? 1 : 0;
  if (keys != nullptr) keys[index] = c.GetFieldKey();
  // Advances even when both arrays are null, so the index depends only on the shape of the column.
  ++index;
  if (const PArray<Column>* fields = Fields(c))
    for (unsigned j = 1; j < fields->Count(); ++j)
      if ((*fields)[j] != nullptr) GetFlags(*(*fields)[j], allowed, keys, index);
}

// The column's nodes from the arrays, from `index` on; a null array sets 1 when `nullSetsOne`, else
// leaves the nodes as they are.
void SetFlags(Column& c, const unsigned char* allowed, const unsigned char* keys, size_t& index,
              bool nullSetsOne) {
  // The two arrays are judged separately: a host may give one and leave the other null.
  if (allowed != nullptr)
    c.SetAllowed(allowed[index] != 0);
  else if (nullSetsOne)
    c.SetAllowed(true);
  if (keys != nullptr)
    c.SetFieldKey(keys[index]);
  else if (nullSetsOne)
    c.SetFieldKey(1);
  ++index;
  if (const PArray<Column>* fields = Fields(c))
    for (unsigned j = 1; j < fields->Count(); ++j)
      if ((*fields)[j] != nullptr) SetFlags(*(*fields)[j], allowed, keys, index, nullSetsOne);
}

// Interface column `column` (the value's column + 1), or null.
Column* Visible(const AtObjAttribute& value, unsigned int column) {
  // Widened before the addition: column 4294967295 becomes 4294967296 and is refused, where a
  // 32-bit sum would wrap to 0 and expose the row heights.
  const uint64_t index = uint64_t(column) + 1;
  return index < value.GetColumns().Count() ? value.GetColumns()[static_cast<unsigned>(index)] : nullptr;
}

bool HasRow(const AtObjAttribute& value, unsigned int row) {
  return row < static_cast<uint64_t>(value.RowCount());
}

uint32_t Low16(unsigned int size) { return size & 0xFFFFu; }

bool PasswordFits(const AtObjAttribute& value, const char* password) {
  return value.CmpPassword(password != nullptr ? password : "");
}

// A type found for a call, released with it when it was read from a library.
struct CallType {
  // Set in both cases; while `owned` is empty it points into the caller's array and must not be
  // deleted.
  AtAttributeType* type = nullptr;
  std::unique_ptr<AtAttributeType> owned;
};

void FindForCall(CallType& found, double number, const char* library, const char* section,
                 PArray<AtAttributeType>* types) {
  found.type = LtFindAtributeType(number, library, section, types, false);
  // Must match the first test in LtFindAtributeType: only a non-empty library name gives a new
  // object. Owning a type found in the array would delete it under its holder.
  if (library != nullptr && library[0] != '\0') found.owned.reset(found.type);
}

} // namespace

// Only the low 16 bits come back: a record of 258 string fields measures 258 * 255 = 65790 and
// gives 254.
uint16_t LtDelta(Column* column, int row, bool fixed) {
  return column != nullptr ? static_cast<uint16_t>(CellSize(*column, row, fixed)) : 0;
}

int LtPackVoidToMemory(Column* column, int row, unsigned short bufferSize, void* buffer,
                       unsigned short* offset, bool fixed) {
  if (column == nullptr || offset == nullptr) return ltBufferTooSmall;
  // At offset 65530 a double would end at 65538, which 32 bits can compare with the size. A cell
  // that fits ends within bufferSize, so the narrowing afterwards loses nothing.
  uint32_t at = *offset;
  const int result =
      Pack(*column, row, buffer != nullptr ? bufferSize : 0, static_cast<unsigned char*>(buffer), at, fixed);
  *offset = static_cast<unsigned short>(at);
  return result;
}

int LtGetFromMemoryToAttribute(void* buffer, unsigned short* offset, Column* column, unsigned int row,
                               unsigned short bufferSize, bool fixed) {
  if (column == nullptr || offset == nullptr) return ltBufferTooSmall;
  uint32_t at = *offset;
  // A null buffer counts as size 0, so the bounds tests refuse a cell before any byte is read.
  const int result = Unpack(static_cast<const unsigned char*>(buffer), at, *column, row,
                            buffer != nullptr ? bufferSize : 0, fixed, true);
  *offset = static_cast<unsigned short>(at);
  return result;
}

AtAttributeType* LtFindAtributeType(double number, const char* libraryName, const char* sectionName,
                                    PArray<AtAttributeType>* types, bool report) {
  if (libraryName == nullptr || libraryName[0] == '\0') {
    if (types == nullptr) return nullptr;
    for (unsigned i = types->Count(); i-- > 0;) {
      AtAttributeType* t = (*types)[i];
      if (t != nullptr && t->GetNumber() == number && t->IsInUse()) return t;
    }
    return nullptr;
  }
  // The name comes from a stored value or a host: read the file as it stands, never convert it.
  std::unique_ptr<LibTypeAttr> lib(LibTypeAttr::openLib.OpenForLookup(libraryName));
  if (lib == nullptr) {
    if (report)
      SysMessageBoxStr(libraryName, idsCannotOpenFile, GetAtrModule()->GetHandle(), MB_ICONEXCLAMATION);
    return nullptr;
  }
  return lib->FindInLib(sectionName != nullptr ? sectionName : "", number);
}

intptr_t LtCreateAttr(LtAttribute* description, double number, char* libraryName, char* sectionName,
                      PArray<AtAttributeType>* types, AtAttributeType* type) {
  // A null description acts as one of all zeros: the type's own keys, no password, no data and no
  // flag arrays.
  LtAttribute none{};
  const LtAttribute& d = description != nullptr ? *description : none;
  CallType found;
  // A type given by the caller is used as it is, without comparing its number to `number`, and
  // stays the caller's. The library and section names still go into the value.
  if (type == nullptr) {
    FindForCall(found, number, libraryName, sectionName, types);
    type = found.type;
  }
  if (type == nullptr) return ltTypeNotFound;

  StHeaderAttr attr;
  const uint32_t keys[4] = {d.key1, d.key2, d.key3, d.key4};
  for (int i = 0; i < 4; ++i) attr.keys[i] = keys[i] != 0 ? keys[i] : type->GetKey(i);
  // At most the field's 10 bytes: the host may fill them all.
  attr.password.assign(d.password, strnlen(d.password, kLtPasswordBytes));
  std::unique_ptr<AtObjAttribute> value(new AtObjAttribute(
      attr, *type, libraryName != nullptr ? libraryName : "", sectionName != nullptr ? sectionName : ""));
  // Overwrites the local plain copy, and only now, because the constructor reads the password from
  // attr.
  attr.password.assign(attr.password.size(), '\0');

  const auto* data = static_cast<const unsigned char*>(d.data);
  // Without data the size is 0 whatever dataSize says, so the counting pass below finds no rows.
  const uint32_t size = data != nullptr ? d.dataSize : 0;
  const unsigned n = value->GetColumns().Count();
  const bool variable = type->GetStructure() == structVariableTable;
  if (variable) {
    // First pass: measures the block without storing, to learn the row count. With an int and a
    // double column a row block takes 12 bytes, so 36 bytes give 3 rows; 30 bytes fail in the
    // third block, whose double would end at 36.
    uint32_t offset = 0;
    int rows = 0;
    while (offset < size) {
      const uint32_t start = offset;
      for (unsigned c = 1; c < n; ++c) {
        Column* column = value->GetColumns()[c];
        if (column == nullptr || Unpack(data, offset, *column, 0, size, true, false) != ltOk)
          return ltBufferTooSmall;
      }
      if (offset == start) return ltBufferTooSmall; // row blocks of no bytes would never end
      ++rows;
    }
    // Stops early if AddRow refuses; the storing pass then meets a row block without a row and
    // fails.
    while (value->RowCount() < rows && value->AddRow(*type)) {
    }
    type->SetRowCount(rows);
  }
  // Second pass: stores the cells. A table of fixed structure skips the first pass, so its row
  // count is checked only here; with fewer row blocks than rows, the remaining rows are not
  // written.
  if (data != nullptr) {
    uint32_t offset = 0;
    int row = 0;
    while (offset < size) {
      if (row >= value->RowCount()) return ltBufferTooSmall; // more row blocks than rows
      const uint32_t start = offset;
      for (unsigned c = 1; c < n; ++c) {
        Column* column = value->GetColumns()[c];
        if (column == nullptr ||
            Unpack(data, offset, *column, static_cast<uint64_t>(row), size, true, true) != ltOk)
          return ltBufferTooSmall;
      }
      if (offset == start) return ltBufferTooSmall;
      ++row;
    }
    if (variable) type->SetRowCount(row);
  }
  // One index runs through all the columns, so the arrays follow each other without gaps: after a
  // plain column 1 (byte 0), a record with two fields takes bytes 1 to 3. A null array leaves the
  // flags or keys that the value was built with.
  size_t index = 0;
  for (unsigned c = 1; c < n; ++c)
    if (Column* column = value->GetColumns()[c]) SetFlags(*column, d.allowedFlags, d.fieldKeys, index, false);
  // Address and result codes share the return value, so a caller must rule out 5 and 8 before
  // using it as a pointer. From here on the caller owns the value.
  return reinterpret_cast<intptr_t>(value.release());
}

int LtGetCountCol(AtObjAttribute& value, unsigned int column) {
  const Column* c = Visible(value, column);
  return c != nullptr ? NodeCount(*c) : ltBadColumn;
}

int LtGetSizeColumn(AtObjAttribute& value, unsigned int row, unsigned int column) {
  if (!HasRow(value, row)) return ltBadRow;
  Column* c = Visible(value, column);
  if (c == nullptr) return ltBadColumn;
  return LtDelta(c, static_cast<int>(row), true);
}

int LtGetAttrValue(AtObjAttribute& value, unsigned int row, unsigned int column, unsigned char* allowedFlags,
                   unsigned char* fieldKeys, void* buffer, unsigned int bufferSize) {
  if (!HasRow(value, row)) return ltBadRow;
  const Column* c = Visible(value, column);
  if (c == nullptr) return ltBadColumn;
  // Starts at 0 for this one column, unlike the row functions, where the arrays span all columns.
  // The flags are written before the cell is packed, so they are filled in even when the buffer
  // proves too small.
  size_t index = 0;
  GetFlags(*c, allowedFlags, fieldKeys, index);
  uint32_t offset = 0;
  return Pack(*c, static_cast<int>(row), buffer != nullptr ? Low16(bufferSize) : 0,
              static_cast<unsigned char*>(buffer), offset, true);
}

int LtChangeAttrValue(AtObjAttribute& value, unsigned int row, unsigned int column,
                      unsigned char* allowedFlags, unsigned char* fieldKeys, void* data,
                      unsigned int dataSize, char* password) {
  if (!HasRow(value, row)) return ltBadRow;
  Column* c = Visible(value, column);
  if (c == nullptr) return ltBadColumn;
  if (!PasswordFits(value, password)) return ltBadPassword;
  uint32_t offset = 0;
  const int result = Unpack(static_cast<const unsigned char*>(data), offset, *c, row,
                            data != nullptr ? Low16(dataSize) : 0, true, true);
  // Flags and keys change only after the whole cell was read. A record that fails halfway keeps
  // the fields already stored, with its flags as they were.
  if (result != ltOk) return result;
  size_t index = 0;
  // Unlike in LtCreateAttr, a null array resets the column. To keep the present flags and keys, a
  // host reads them with LtGetAttrValue and passes them back.
  SetFlags(*c, allowedFlags, fieldKeys, index, true);
  return ltOk;
}

int LtGetAttrRowValue(AtObjAttribute& value, unsigned int row, unsigned char* allowedFlags,
                      unsigned char* fieldKeys, void* buffer, unsigned int bufferSize) {
  if (!HasRow(value, row)) return ltBadRow;
  const uint32_t size = buffer != nullptr ? Low16(bufferSize) : 0;
  // Offset and index are declared outside the loop because each column continues where the one
  // before ended, in the buffer and in the flag arrays.
  uint32_t offset = 0;
  size_t index = 0;
  for (unsigned i = 1; i < value.GetColumns().Count(); ++i) {
    const Column* c = value.GetColumns()[i];
    if (c == nullptr) return ltBufferTooSmall;
    GetFlags(*c, allowedFlags, fieldKeys, index);
    if (Pack(*c, static_cast<int>(row), size, static_cast<unsigned char*>(buffer), offset, true) != ltOk)
      return ltBufferTooSmall;
  }
  return ltOk;
}

int LtChangeAttrRowValue(AtObjAttribute& value, unsigned int row, unsigned char* allowedFlags,
                         unsigned char* fieldKeys, void* data, unsigned int dataSize, char* password) {
  if (!HasRow(value, row)) return ltBadRow;
  if (!PasswordFits(value, password)) return ltBadPassword;
  const uint32_t size = data != nullptr ? Low16(dataSize) : 0;
  uint32_t offset = 0;
  size_t index = 0;
  for (unsigned i = 1; i < value.GetColumns().Count(); ++i) {
    Column* c = value.GetColumns()[i];
    if (c == nullptr ||
        Unpack(static_cast<const unsigned char*>(data), offset, *c, row, size, true, true) != ltOk)
      return ltBufferTooSmall;
    // Set column by column, right after the cell: if column 3 fails, columns 1 and 2 keep both
    // their new cells and their new flags.
    SetFlags(*c, allowedFlags, fieldKeys, index, true);
  }
  return ltOk;
}

int LtAddStringToAttribute(AtObjAttribute& value, PArray<AtAttributeType>& types, unsigned char* allowedFlags,
                           unsigned char* fieldKeys, void* data, unsigned int dataSize, char* password,
                           int afterRow) {
  // The type is looked up where the value says it came from; `types` serves only when the value
  // names no library.
  const std::string& library = value.GetLibName().GetFileName();
  const std::string& section = value.GetLibName().GetFragment();
  // Must outlive the AddAfterRow and AddRow calls below, which use the type; one read from a
  // library is deleted when this goes out of scope.
  CallType found;
  FindForCall(found, value.GetTypeNumber(), library.empty() ? nullptr : library.c_str(),
              section.empty() ? nullptr : section.c_str(), &types);
  if (found.type == nullptr) return ltTypeNotFound;
  if (found.type->GetStructure() != structVariableTable) return ltNotVariable;
  // A protected value gains no row without its password.
  if (!PasswordFits(value, password)) return ltBadPassword;
  const int rows = value.RowCount();
  int newRow = 0;
  // With 4 rows, afterRow 1 puts the new row at index 2; afterRow -1 or 4 appends it at index 4,
  // the new count of 5 less one.
  if (afterRow >= 0 && afterRow < rows) {
    if (!value.AddAfterRow(afterRow, *found.type)) return ltNotVariable;
    newRow = afterRow + 1;
  } else {
    if (!value.AddRow(*found.type)) return ltNotVariable;
    newRow = value.RowCount() - 1;
  }
  return LtChangeAttrRowValue(value, static_cast<unsigned int>(newRow), allowedFlags, fieldKeys, data,
                              dataSize, password);
}

// The flat attribute value interface: twelve functions through which a host reads and writes the
// cells of attribute values as packed bytes in buffers it owns, and creates values from a flat
// description (LtAttribute).
//
// Cells (little-endian), by column kind:
//   1 char, 2 unsigned char: 1 byte; 3 int, 4 unsigned int, 5 long, 6 float: 4 bytes; 7 double: 8;
//   8 string: fixed form a 255-byte slot holding at most 253 code-page (CP1251) characters and a NUL
//     (a longer text is cut; the bytes after the NUL are zero); variable form the text and its NUL;
//   9 record: the cells of its fields 1 to n-1 (field 0 is the record's row column), each in fixed
//     form when sized or packed; unpacking passes the caller's form on;
//   10 and any other kind: no bytes; not transferable.
// Texts are CP1251 bytes; a host converts them (platform/codepage).
//
// Columns: the value's column 0 (row heights) is never transferred; interface column c is the
// value's column c + 1. A row block is the cells of columns 1 to n-1 of one row, in fixed form.
//
// Flag arrays: one byte per column node in pre-order (a column's own node, then for a record the
// nodes of its fields 1 to n-1, recursively): allowed flags (non-zero: the column may be filled;
// written as 1 or 0) and field keys (as they are). LtGetCountCol gives the node count of a column.
//
// Result codes: ltOk 1, ltNotTransferable 0, ltTypeNotFound 5, ltBufferTooSmall 8, ltNotVariable 9,
// ltBadPassword -3, ltBadColumn -6, ltBadRow -7. Index tests come before the password test and the
// password test before any change; otherwise partial effects stay (except in LtCreateAttr, which
// destroys the value it built on failure).
//
// Sizes and offsets are 16-bit counts: a caller's size given as 32 bits is taken by its low 16 bits
// (70,000 as 4,464), so a buffer can only look smaller than it is. Every offset and cell end is
// computed in 32 bits, and nothing is read or written at or beyond the size given.
//
// The interface keeps no state between calls and shows no message, but for the library message of
// LtFindAtributeType when its caller asks for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers/parray.h"
#include "vrtattr/model/attribute_type.h"
#include "vrtattr/model/column.h"
#include "vrtattr/model/obj_attribute.h"

enum : int {
  ltOk = 1,
  ltNotTransferable = 0,
  ltTypeNotFound = 5,
  ltBufferTooSmall = 8,
  ltNotVariable = 9,
  ltBadPassword = -3,
  ltBadColumn = -6,
  ltBadRow = -7,
};

// The slot of a string in fixed form, and the characters it holds.
constexpr uint16_t kLtFixedStringSlot = 255;
constexpr uint16_t kLtFixedStringChars = 253;
// The password field of LtAttribute.
constexpr size_t kLtPasswordBytes = 10;

// The flat description of a new value, owned by the host. Field order and widths are those of the
// interface; the three pointers are pointer-sized in a naturally aligned record (64-bit hosts):
//   0 key1, 4 key2, 8 key3, 12 key4 (uint32; 0 = the type's key)
//  16 allowedFlags  (allowed-flag array of columns 1 to n-1; null = the defaults)
//  24 data          (data block of row blocks; null = no cell values)
//  32 dataSize      (uint16, bytes of the data block)
//  34 two bytes not read
//  36 password      (10 chars, NUL-terminated unless all 10 are used; empty = not protected)
//  48 fieldKeys     (field-key array of columns 1 to n-1; null = the defaults)
//  56 bytes in all.
struct LtAttribute {
  uint32_t key1;
  uint32_t key2;
  uint32_t key3;
  uint32_t key4;
  unsigned char* allowedFlags;
  void* data;
  uint16_t dataSize;
  uint16_t unused;
  char password[kLtPasswordBytes];
  unsigned char* fieldKeys;
};

static_assert(offsetof(LtAttribute, key1) == 0, "LtAttribute layout");
static_assert(offsetof(LtAttribute, key2) == 4, "LtAttribute layout");
static_assert(offsetof(LtAttribute, key3) == 8, "LtAttribute layout");
static_assert(offsetof(LtAttribute, key4) == 12, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || offsetof(LtAttribute, allowedFlags) == 16, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || offsetof(LtAttribute, data) == 24, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || offsetof(LtAttribute, dataSize) == 32, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || offsetof(LtAttribute, unused) == 34, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || offsetof(LtAttribute, password) == 36, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || offsetof(LtAttribute, fieldKeys) == 48, "LtAttribute layout");
static_assert(sizeof(void*) != 8 || sizeof(LtAttribute) == 56, "LtAttribute layout");

// The byte size of the cell at `row`, as the table above gives it (a record's fields in fixed form,
// summed modulo 65536; the row matters only for a string in variable form); 0 for a null column.
uint16_t LtDelta(Column* column, int row, bool fixed);

// Writes the cell at `row` into `buffer` at `*offset` and advances `*offset` past it: 1; 8 when it
// would end beyond `bufferSize` or the row is not in the column (nothing written, the offset as it
// was). A record packs its fields in turn and gives 8 at the first that does not fit (those before
// stay written, the offset past them). Kind 10 and other kinds write nothing: 1.
int LtPackVoidToMemory(Column* column, int row, unsigned short bufferSize, void* buffer,
                       unsigned short* offset, bool fixed);

// Reads one cell from `buffer` at `*offset` into the column at `row` and advances `*offset`: 1; 8
// when it would end beyond `bufferSize`, a string finds no NUL before it, or the row is not in the
// column (nothing stored, the offset as it was); 0 for kind 10 and other kinds. A string takes its
// text to the NUL: in fixed form 255 bytes, or more for a longer text; in variable form the text and
// its NUL. A record reads its fields in turn with `fixed` and gives 8 at the first that fails.
int LtGetFromMemoryToAttribute(void* buffer, unsigned short* offset, Column* column, unsigned int row,
                               unsigned short bufferSize, bool fixed);

// With an empty or null `libraryName` and `types` given: the last type of `types` whose number is
// exactly `number` and whose in-use flag is set (the array's), or null. Otherwise the type of
// `number` in section `sectionName` of the library file (read without changing the file: an old
// library is read renumbered in memory), a new object the caller owns, or null; with `report`, a
// file that holds no library is shown (message 16046).
AtAttributeType* LtFindAtributeType(double number, const char* libraryName, const char* sectionName,
                                    PArray<AtAttributeType>* types, bool report);

// A new value, owned by the caller, of `type` (or, when null, of the type LtFindAtributeType finds
// without a message; a type read from a library is released before the call returns), with the
// description's keys (0: the type's), its password (at most 10 bytes read, stored hashed), the
// library and section names (null: empty) and, from its data block, the cells of its row blocks.
// A variable table takes as many rows as the block holds row blocks (at least one row), and its
// type's row count is set to that count (the caller's type too). Then the flag arrays, node by node.
// Gives the value's address, or 5 (no type) or 8 (a cell that cannot be read, a non-empty block whose
// row blocks take no bytes, or more row blocks than the value has rows), with no value left.
intptr_t LtCreateAttr(LtAttribute* description, double number, char* libraryName, char* sectionName,
                      PArray<AtAttributeType>* types, AtAttributeType* type);

// The node count of interface column `column`; -6 when it is not a column of the value.
int LtGetCountCol(AtObjAttribute& value, unsigned int column);

// The fixed-form byte size of the cell; -7 for a row not in the value, then -6 for a bad column.
int LtGetSizeColumn(AtObjAttribute& value, unsigned int row, unsigned int column);

// -7 / -6; then the column's allowed flags and field keys (when the arrays are given, from byte 0),
// then its cell packed at offset 0 of `buffer` (1 or 8).
int LtGetAttrValue(AtObjAttribute& value, unsigned int row, unsigned int column, unsigned char* allowedFlags,
                   unsigned char* fieldKeys, void* buffer, unsigned int bufferSize);

// -7 / -6; -3 when `password` (null: empty) is not the value's; else one cell unpacked from offset 0
// of `data` into (row, column); on 1 the column's allowed flags and field keys are set from the arrays
// node by node (a null array: every flag allowed, every key 1). Gives the unpacking result (1, 8, 0).
int LtChangeAttrValue(AtObjAttribute& value, unsigned int row, unsigned int column,
                      unsigned char* allowedFlags, unsigned char* fieldKeys, void* data,
                      unsigned int dataSize, char* password);

// -7; else for each column 1 to n-1 its flags and keys appended to the arrays (when given) and its
// cell to `buffer`; 8 at the first cell that does not fit; 1 at the end.
int LtGetAttrRowValue(AtObjAttribute& value, unsigned int row, unsigned char* allowedFlags,
                      unsigned char* fieldKeys, void* buffer, unsigned int bufferSize);

// -7; -3; else for each column 1 to n-1 its cell unpacked from `data` (8 when that fails, the columns
// before keeping theirs), then its flags and keys from the next bytes of the arrays (null: 1). 1.
int LtChangeAttrRowValue(AtObjAttribute& value, unsigned int row, unsigned char* allowedFlags,
                         unsigned char* fieldKeys, void* data, unsigned int dataSize, char* password);

// Adds a row to a value of a variable table and fills it: 5 when its type is not found (in its library
// or `types`), 9 when the type is not a variable table, -3 when `password` is not the value's (before
// any change), 9 when the row cannot be added; then a row after `afterRow` when 0 <= afterRow < rows,
// else at the end, filled by LtChangeAttrRowValue, whose result is given (the row stays added).
int LtAddStringToAttribute(AtObjAttribute& value, PArray<AtAttributeType>& types, unsigned char* allowedFlags,
                           unsigned char* fieldKeys, void* data, unsigned int dataSize, char* password,
                           int afterRow);

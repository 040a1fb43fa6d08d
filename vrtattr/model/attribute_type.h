// Attribute types: AtAttributeType, the structure kinds, and the text under which a type is filed.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/parray.h"
#include "platform/vw3doc/tape.h"
#include "vrtattr/model/detail/stored_password.h"
#include "vrtattr/model/header.h"

// How a type's values are laid out: bits 1-2 of its flags.
enum StructureKind : unsigned char {
  structString = 0,        // one text
  structNumber = 1,        // one number
  structFixedTable = 2,    // a table of the type's row count
  structVariableTable = 3, // a table whose rows are added and removed
};

// The flag bits of a type.
enum : unsigned char {
  typeInUse = 0x01,         // set on every new type; old libraries keep types without it out
  typeStructureMask = 0x06, // the StructureKind, shifted left by one
  typeReserved = 0x08,      // set on every new type, copied and streamed, read by nothing
  typeTemporary = 0x10,     // added to a document's local types and not confirmed yet; never streamed
};

namespace detail {
// Two type numbers closer than this (2^-52, absolute) are the same number.
constexpr double kTypeNumberTolerance = 2.220446049250313e-16;
} // namespace detail

// The first stream version whose types carry their four keys.
constexpr int32_t kTypeKeysVersion = 0x05300002;

// `number` formatted as "%f" does (fixed notation, six decimals, no locale) into `text`: the name of
// the type's entry in a library, never parsed back. False, and `text` unchanged, only when the number
// cannot be formatted.
bool CreateNameFromNumber(double number, std::string& text);

// A user-defined attribute type: a named table of typed columns (its headers) with a structure kind,
// a unique type number that identifies it, the number it was renumbered from, a row count for fixed
// tables, four keys, the widths of the four columns of the type-structure table and an optional
// password. Texts are code-page (CP1251) bytes. The header array owns its headers unless a caller
// turns that off; it may hold null items after a damaged stream.
class AtAttributeType : public virtual TapeBase {
public:
  // Name empty, no password, widths 120, previous number -1.0, in-use and reserved flags set,
  // structure variable table, temporary clear, row count 1, two default headers, keys 0, and a fresh
  // random number (drawn last).
  AtAttributeType();
  // Empty strings, an empty owning header array, temporary clear, then assignment.
  AtAttributeType(const AtAttributeType& other);
  // An empty type for the stream to fill: no headers, number 0.0, the other fields as a new type's.
  explicit AtAttributeType(TapeInit);
  ~AtAttributeType() override;

  // Copies the name, the stored password, the widths, the number and the previous number, flag bits
  // 0 to 3 (the temporary flag stays the target's), the row count, deep copies of the headers (the
  // old ones deleted when the array owns them, else only forgotten; the array then owns the copies)
  // and the keys.
  AtAttributeType& operator=(const AtAttributeType& other);

  // Sets the kind bits of header `index` to the low four bits of `kind`, keeping its list flag. True,
  // and `changed` set, for an index in 0..count-1; else nothing.
  bool ChangeType(int index, unsigned char kind, bool& changed);
  // Inserts `header` directly after header `index` and takes it. True, and `changed` set, for an
  // index in 0..count-1; else (and for a null header or one held already) nothing, and the header
  // stays the caller's.
  bool Add(StHeader* header, int index, bool& changed);
  // Removes header `index`, deleting it when the array owns its headers. True, and `changed` set,
  // for an index in 0..count-1.
  bool Del(int index, bool& changed);
  // Moves header `from` so that it ends at index `to` (the header object itself moves). True, and
  // `changed` set, when both are in 0..count-1 and differ.
  bool Move(int from, int to, bool& changed);

  // A fresh random type number; not stored (the caller assigns it).
  double SetNumbType() const;
  // True when the type has no password or `typed` is it.
  bool CmpPassword(const std::string& typed) const;

  // The same number: closer than detail::kTypeNumberTolerance.
  bool operator==(const AtAttributeType& other) const;
  // This number is smaller than the other's.
  bool operator<(const AtAttributeType& other) const;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // The password: stored as a hash, never returned. An empty text removes the protection; false,
  // and the password unchanged, when the hash cannot be made.
  bool SetPassword(const std::string& typed) { return password_.SetTyped(typed); }
  // True when the type is protected.
  bool HasPassword() const { return !password_.IsEmpty(); }
  // The stored form, for the objects made from the type to share (no text leaves it).
  const detail::StoredPassword& GetStoredPassword() const { return password_; }

  // Width `i` (1 to 4) of the type-structure table's columns "Название  колонки", "Тип колонки",
  // "Диапазон значений", "Значение по умолчанию"; 0 for another i (SetColumnWidth ignores it).
  // Screen pixels, written as 16 bits (clamped to their range).
  int32_t GetColumnWidth(int i) const;
  void SetColumnWidth(int i, int32_t width);

  double GetNumber() const { return number_; }
  void SetNumber(double number) { number_ = number; }
  double GetPrevNumber() const { return prevNumber_; }
  void SetPrevNumber(double number) { prevNumber_ = number; }

  unsigned char GetFlags() const { return flags_; }
  bool IsInUse() const { return (flags_ & typeInUse) != 0; }
  void SetInUse(bool on) { SetFlagBit(typeInUse, on); }
  StructureKind GetStructure() const { return static_cast<StructureKind>((flags_ & typeStructureMask) >> 1); }
  void SetStructure(StructureKind kind);
  bool IsReserved() const { return (flags_ & typeReserved) != 0; }
  void SetReserved(bool on) { SetFlagBit(typeReserved, on); }
  bool IsTemporary() const { return (flags_ & typeTemporary) != 0; }
  void SetTemporary(bool on) { SetFlagBit(typeTemporary, on); }

  // Rows of a fixed table; written as 16 bits (clamped to their range).
  int32_t GetRowCount() const { return rowCount_; }
  void SetRowCount(int32_t count) { rowCount_ = count; }

  PArray<StHeader>& GetHeaders() { return headers_; }
  const PArray<StHeader>& GetHeaders() const { return headers_; }

  // Key `i` (0 to 3); 0 for another i (SetKey ignores it).
  uint32_t GetKey(int i) const { return i >= 0 && i < 4 ? keys_[i] : 0; }
  void SetKey(int i, uint32_t key) {
    if (i >= 0 && i < 4) keys_[i] = key;
  }

  // Stream form: number, previous number (doubles), flag bits 0-3 (a byte), row count (int16), name,
  // stored password (a legacy one hashed first, the type keeping the hash), the widths 1, 4, 2, 3
  // (int16 each), the headers (pointer array), the four keys (uint32 each; read from streams of
  // kTypeKeysVersion on, 0 from older ones). Reading leaves the temporary flag as it is and refuses
  // numbers that are not finite (tapeBadObject, the number left as it was).
  static void Read(reader& in, AtAttributeType* type);
  static void Write(writer& out, const AtAttributeType* type);

private:
  void SetFlagBit(unsigned char bit, bool on) {
    flags_ = static_cast<unsigned char>(on ? flags_ | bit : flags_ & ~bit);
  }

  std::string name_;
  detail::StoredPassword password_;
  int32_t widths_[4];
  double number_;
  double prevNumber_;
  unsigned char flags_;
  int32_t rowCount_;
  PArray<StHeader> headers_;
  uint32_t keys_[4];
};

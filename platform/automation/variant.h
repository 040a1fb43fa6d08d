// Values of late-bound calls: empty, text (BSTR, UTF-16), BOOL, short (16 bits), long (32 bits)
// and the IDispatch and IUnknown interface pointers.
//
// A Variant holds one reference to the interface it carries, taken when it is made or copied and
// given back when it is changed or destroyed.
//
// Conversions (ChangeType):
//   empty      -> text "", numbers 0, false, null interfaces
//   short/long -> each other (DISP_E_OVERFLOW out of range), BOOL (non-zero is true), decimal text
//   BOOL       -> numbers -1 (true) and 0 (false), text "True" or "False"
//   text       -> numbers: decimal, with an optional sign and blanks around (DISP_E_OVERFLOW out of
//                 range); BOOL: "True" or "False" in any letter case, or a number (non-zero is true)
//   IDispatch  -> IUnknown: the same object
//   IUnknown   -> IDispatch: its QueryInterface for IDispatch (null stays null)
//   anything   -> empty
// Every other pair is DISP_E_TYPEMISMATCH.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/unknown.h"

class IDispatch;

enum VARTYPE : uint16_t {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
};

class Variant {
public:
  Variant() = default;
  Variant(int16_t value);
  Variant(int32_t value);
  Variant(bool value);
  Variant(std::u16string text);
  Variant(const char16_t* text); // null is an empty text
  Variant(IDispatch* object);
  Variant(IUnknown* object);
  Variant(const char*) = delete; // 8-bit text is converted by the caller
  Variant(char) = delete;

  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  VARTYPE GetType() const { return type_; }
  bool IsEmpty() const { return type_ == VT_EMPTY; }

  // The value held, for a Variant of exactly that type; zero, false, empty or null otherwise.
  int16_t GetShort() const;
  int32_t GetLong() const;
  bool GetBool() const;
  const std::u16string& GetText() const;
  IDispatch* GetDispatch() const; // borrowed: no reference is added
  IUnknown* GetUnknown() const;   // the same, for VT_UNKNOWN and VT_DISPATCH

  // `out` := this value as `type` by the table above; S_OK, or the failure with `out` unchanged.
  HRESULT ChangeType(VARTYPE type, Variant& out) const;

private:
  void Clear();

  VARTYPE type_ = VT_EMPTY;
  int32_t number_ = 0;         // VT_I2, VT_I4, VT_BOOL
  std::u16string text_;        // VT_BSTR
  IUnknown* object_ = nullptr; // VT_DISPATCH (an IDispatch), VT_UNKNOWN
};

// Equal types and values; interfaces compare as pointers.
bool operator==(const Variant& a, const Variant& b);
inline bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

// The value converted, or empty text, 0 or false when it cannot be: what a caller that goes on
// after a failed call uses.
std::u16string TextOf(const Variant& value);
int32_t LongOf(const Variant& value);
int16_t ShortOf(const Variant& value);
bool BoolOf(const Variant& value);

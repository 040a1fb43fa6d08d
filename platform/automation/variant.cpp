/*
 * Implements a value that carries its type with it: numbers and BOOLs share number_, text sits in
 * text_, and both interface kinds share object_, on which the Variant holds one reference when it
 * is not null. Assignment and destruction go through Clear, which gives that reference back.
 * ChangeType does the conversions, with ParseNumber reading text and ToWhole checking ranges, and
 * writes its output only on success. TextOf, LongOf, ShortOf and BoolOf build on it and turn a
 * failure into an empty or zero value.
 */
#include "platform/automation/variant.h"

#include <limits>
#include <utility>

#include "platform/automation/dispatch.h"

namespace {

// Line breaks are not blanks, so text ending in one is no number.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A decimal number with an optional sign and blanks around it. S_OK, DISP_E_OVERFLOW beyond
// 32 bits, DISP_E_TYPEMISMATCH for anything else.
HRESULT ParseNumber(const std::u16string& text, int64_t& number) {
  // For " -42 " i stops at 1 and end at 4; the sign is taken, the digits give 42 and number
  // becomes -42. On failure number is left as it was.
  size_t i = 0, end = text.size();
  while (i < end && IsBlank(text[i])) ++i;
  while (end > i && IsBlank(text[end - 1])) --end;
  bool negative = false;
  // Steps past either sign but remembers only the minus.
  if (i < end && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Nothing left: the text was empty, all blanks, or a sign alone.
  if (i == end) return DISP_E_TYPEMISMATCH;
  int64_t value = 0;
  // After an overflow the digits are no longer added but still checked, so a long number with a
  // letter at its end is a type mismatch and not an overflow.
  bool overflow = false;
  for (; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return DISP_E_TYPEMISMATCH;
    if (!overflow) value = value * 10 + (text[i] - u'0');
    // The limit is wider than a signed long on purpose of the later check: 2147483648 passes here
    // and is refused by ToWhole.
    if (value > int64_t{1} << 32) overflow = true; // stays within 64 bits while digits follow
  }
  if (overflow) return DISP_E_OVERFLOW;
  number = negative ? -value : value;
  return S_OK;
}

// Compares without regard to case for A to Z; `word` must be given in lower case. The whole text
// has to match, so "truer" and " true" do not.
bool SameLetters(const std::u16string& text, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= text.size()) return false;
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
    if (c != static_cast<char16_t>(word[i])) return false;
  }
  return i == text.size();
}

std::u16string Decimal(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Takes VT_I2 or VT_I4; any other type would be treated as VT_I4. The range is checked on the
// 64-bit value before the cast, so 70000 as a short gives DISP_E_OVERFLOW instead of a cut-off
// number, and out stays untouched.
HRESULT ToWhole(int64_t value, VARTYPE type, Variant& out) {
  if (type == VT_I2) {
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
      return DISP_E_OVERFLOW;
    out = Variant(static_cast<int16_t>(value));
  } else {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return DISP_E_OVERFLOW;
    out = Variant(static_cast<int32_t>(value));
  }
  return S_OK;
}

} // namespace

Variant::Variant(int16_t value) : type_(VT_I2), number_(value) {}

Variant::Variant(int32_t value) : type_(VT_I4), number_(value) {}

// Kept as 1 or 0; the -1 that true has as a number appears only in ChangeType.
Variant::Variant(bool value) : type_(VT_BOOL), number_(value ? 1 : 0) {}

Variant::Variant(std::u16string text) : type_(VT_BSTR), text_(std::move(text)) {}

Variant::Variant(const char16_t* text) : type_(VT_BSTR), text_(text ? text : u"") {}

// Takes a reference of its own, so the caller keeps and must still release the one it has.
Variant::Variant(IDispatch* object) : type_(VT_DISPATCH), object_(object) {
  if (object_) object_->AddRef();
}

Variant::Variant(IUnknown* object) : type_(VT_UNKNOWN), object_(object) {
  if (object_) object_->AddRef();
}

Variant::Variant(const Variant& other)
    : type_(other.type_), number_(other.number_), text_(other.text_), object_(other.object_) {
  if (object_) object_->AddRef();
}

// Takes over the other's reference without an AddRef, so the other's pointer must be nulled or its
// destructor would release it too. Its type becomes empty, which hides whatever the move left in
// its text.
Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), number_(other.number_), text_(std::move(other.text_)), object_(other.object_) {
  other.object_ = nullptr;
  other.type_ = VT_EMPTY;
  other.number_ = 0;
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // The copy is made before anything here is given up, so if copying the text throws, this
    // Variant keeps its old value.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  // Without this test a self-move would clear the value before reading it.
  if (this != &other) {
    Clear();
    type_ = other.type_;
    number_ = other.number_;
    text_ = std::move(other.text_);
    object_ = other.object_;
    other.object_ = nullptr;
    other.type_ = VT_EMPTY;
    other.number_ = 0;
  }
  return *this;
}

Variant::~Variant() { Clear(); }

int16_t Variant::GetShort() const { return type_ == VT_I2 ? static_cast<int16_t>(number_) : 0; }

int32_t Variant::GetLong() const { return type_ == VT_I4 ? number_ : 0; }

bool Variant::GetBool() const { return type_ == VT_BOOL && number_ != 0; }

const std::u16string& Variant::GetText() const {
  // A reference is returned, so other types need an empty string that outlives the call.
  static const std::u16string empty;
  return type_ == VT_BSTR ? text_ : empty;
}

IDispatch* Variant::GetDispatch() const {
  // The cast down is valid because VT_DISPATCH is set only together with a pointer that came in as
  // an IDispatch. No reference is added; a caller that keeps the pointer must add one.
  return type_ == VT_DISPATCH ? static_cast<IDispatch*>(object_) : nullptr;
}

IUnknown* Variant::GetUnknown() const {
  return type_ == VT_DISPATCH || type_ == VT_UNKNOWN ? object_ : nullptr;
}

HRESULT Variant::ChangeType(VARTYPE type, Variant& out) const {
  // Refuses unlisted target types first, so the cases below deal with the seven known ones only.
  switch (type) {
  case VT_EMPTY:
  case VT_I2:
  case VT_I4:
  case VT_BSTR:
  case VT_DISPATCH:
  case VT_BOOL:
  case VT_UNKNOWN:
    break;
  default:
    return DISP_E_BADVARTYPE;
  }
  // Converting to empty succeeds from every type and drops the value.
  if (type == type_ || type == VT_EMPTY) {
    out = type == VT_EMPTY ? Variant() : *this;
    return S_OK;
  }
  switch (type_) {
  case VT_EMPTY:
    switch (type) {
    case VT_I2:
      out = Variant(int16_t{0});
      return S_OK;
    case VT_I4:
      out = Variant(int32_t{0});
      return S_OK;
    case VT_BOOL:
      out = Variant(false);
      return S_OK;
    case VT_BSTR:
      out = Variant(std::u16string());
      return S_OK;
    case VT_DISPATCH:
      out = Variant(static_cast<IDispatch*>(nullptr));
      return S_OK;
    // Only VT_UNKNOWN can reach this: the other targets are handled above or have already
    // returned.
    default:
      out = Variant(static_cast<IUnknown*>(nullptr));
      return S_OK;
    }
  case VT_I2:
  case VT_I4:
    if (type == VT_I2 || type == VT_I4) return ToWhole(number_, type, out);
    if (type == VT_BOOL) {
      out = Variant(number_ != 0);
      return S_OK;
    }
    if (type == VT_BSTR) {
      out = Variant(Decimal(number_));
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  case VT_BOOL:
    // True is stored as 1 but converts to -1, which fits both number types.
    if (type == VT_I2 || type == VT_I4) return ToWhole(number_ ? -1 : 0, type, out);
    if (type == VT_BSTR) {
      out = Variant(std::u16string(number_ ? u"True" : u"False"));
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  case VT_BSTR: {
    // For a BOOL the words are tried first and then a number: "0" is false, "-3" is true, and
    // "yes" fails in ParseNumber. Interface targets are refused before any parsing.
    if (type == VT_BOOL) {
      if (SameLetters(text_, "true") || SameLetters(text_, "false")) {
        out = Variant(SameLetters(text_, "true"));
        return S_OK;
      }
    } else if (type != VT_I2 && type != VT_I4) {
      return DISP_E_TYPEMISMATCH;
    }
    int64_t number = 0;
    const HRESULT parsed = ParseNumber(text_, number);
    if (parsed == DISP_E_OVERFLOW && type == VT_BOOL) { // too big for a number, but not zero
      out = Variant(true);
      return S_OK;
    }
    if (FAILED(parsed)) return parsed;
    if (type == VT_BOOL) {
      out = Variant(number != 0);
      return S_OK;
    }
    return ToWhole(number, type, out);
  }
  case VT_DISPATCH:
    if (type != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    // No query is needed, as object_ is already held as an IUnknown; the new Variant adds its own
    // reference.
    out = Variant(object_);
    return S_OK;
  case VT_UNKNOWN: {
    if (type != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    if (!object_) {
      out = Variant(static_cast<IDispatch*>(nullptr));
      return S_OK;
    }
    void* found = nullptr;
    // The object itself decides whether it has an IDispatch; a success brings a reference that has
    // to be released below.
    if (FAILED(object_->QueryInterface(IDispatch::iid, &found)) || !found) return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = static_cast<IDispatch*>(found);
    out = Variant(dispatch);
    dispatch->Release(); // the Variant holds its own reference
    return S_OK;
  }
  default:
    return DISP_E_TYPEMISMATCH;
  }
}

void Variant::Clear() {
  // The fields are emptied before the Release, so code reached from it finds an empty Variant and
  // cannot release the same object twice.
  IUnknown* object = object_;
  object_ = nullptr;
  type_ = VT_EMPTY;
  number_ = 0;
  text_.clear();
  if (object) object->Release(); // last: a Release may reach this Variant again
}

bool operator==(const Variant& a, const Variant& b) {
  // No conversion takes place: a short 1 and a long 1 differ. Interfaces are equal when the
  // pointers are, and two empty Variants are equal.
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
  case VT_I2:
    return a.GetShort() == b.GetShort();
  case VT_I4:
    return a.GetLong() == b.GetLong();
  case VT_BOOL:
    return a.GetBool() == b.GetBool();
  case VT_BSTR:
    return a.GetText() == b.GetText();
  case VT_DISPATCH:
  case VT_UNKNOWN:
    return a.GetUnknown() == b.GetUnknown();
  default:
    return true;
  }
}

std::u16string TextOf(const Variant& value) {
  Variant out;
  // An interface has no text, so it gives the same empty result as an empty value.
  return SUCCEEDED(value.ChangeType(VT_BSTR, out)) ? out.GetText() : std::u16string();
}

int32_t LongOf(const Variant& value) {
  Variant out;
  // "12" gives 12, while "twelve" and numbers out of range give 0.
  return SUCCEEDED(value.ChangeType(VT_I4, out)) ? out.GetLong() : 0;
}

int16_t ShortOf(const Variant& value) {
  Variant out;
  return SUCCEEDED(value.ChangeType(VT_I2, out)) ? out.GetShort() : 0;
}

bool BoolOf(const Variant& value) {
  Variant out;
  // "maybe" is neither a word nor a number, so the conversion fails and the answer is false.
  return SUCCEEDED(value.ChangeType(VT_BOOL, out)) && out.GetBool();
}

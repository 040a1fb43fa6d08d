/*
 * Checks texts against a character set or a range of whole numbers; the base class accepts
 * everything. Valid joins the virtual steps: it calls IsValid and, on failure, Error, which shows
 * a message only in the range validator. That validator runs the filter's check first and then
 * ParseWholeNumber, which its Transfer also uses to turn text into a number.
 */
#include "platform/winui/controls/validator.h"

#include <cstring>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/window.h"
#include "platform/winui/window/message_box.h"

namespace {

enum : uint32_t { rangeErrorText = 32100, validatorCaption = 32101 };

// The window system's own strings.
const ModuleResources strings(ThisInstance(), {
                                                  {rangeErrorText, "Значение не в диапазоне от %d до %d."},
                                                  {validatorCaption, "Ошибка ввода"},
                                              });

std::string OwnString(uint32_t id) {
  TModule module("winui", ThisInstance());
  // The loaded string is converted from code page 1251 because the texts here are UTF-8.
  return Cp1251ToUtf8(module.LoadString(id));
}

HWND OwnerHandle(TWindow* owner) { return owner ? owner->GetHandle() : nullptr; }

// True when every byte of `text` (null: none) is in `set`.
bool AllInSet(const TCharSet& set, const char* text) {
  if (!text) return true;
  // The test goes by bytes, so a character of several UTF-8 bytes passes only if all of them are
  // in the set. Without the cast, a byte above 127 could become a negative char and then a huge
  // char32_t, which Has refuses.
  for (const char* p = text; *p; ++p)
    if (!set.Has(static_cast<unsigned char>(*p))) return false;
  return true;
}

} // namespace

TValidator::TValidator() = default;

TValidator::~TValidator() = default;

void TValidator::Error(TWindow*) {}

bool TValidator::IsValidInput(char*, bool) { return true; }

bool TValidator::IsValid(const char*) { return true; }

uint32_t TValidator::Transfer(char*, void*, TTransferDirection) { return 0; }

bool TValidator::Valid(const char* text, TWindow* owner) {
  if (IsValid(text)) return true;
  Error(owner);
  return false;
}

TCharSet::TCharSet(std::string_view spec) {
  for (size_t i = 0; i < spec.size(); ++i) {
    const unsigned char from = static_cast<unsigned char>(spec[i]);
    // "0-9+-" gives the ten digits as a range, then "+" and "-" singly, since too few characters
    // follow them to form a range.
    if (i + 2 < spec.size() && spec[i + 1] == '-') {
      const unsigned char to = static_cast<unsigned char>(spec[i + 2]);
      // The counter is wider than a byte, so a range that ends at 255 still stops. A range written
      // backwards adds nothing.
      for (unsigned c = from; c <= to; ++c) bits_.set(c);
      i += 2;
    } else {
      bits_.set(from);
    }
  }
}

TFilterValidator::TFilterValidator(const TCharSet& validChars) : validChars_(validChars) {}

void TFilterValidator::Error(TWindow*) {}

// TRangeValidator inherits this, so typing is checked for characters only: a lone "-" may stand
// until IsValid sees the whole text.
bool TFilterValidator::IsValidInput(char* text, bool) { return AllInSet(validChars_, text); }

bool TFilterValidator::IsValid(const char* text) { return AllInSet(validChars_, text); }

TRangeValidator::TRangeValidator(int32_t min, int32_t max)
    : TFilterValidator(TCharSet("0-9+-")), min_(min < max ? min : max), max_(min < max ? max : min) {}

void TRangeValidator::Error(TWindow* owner) {
  const std::string text = FormatText(OwnString(rangeErrorText), {min_, max_});
  MessageBox(OwnerHandle(owner), text, OwnString(validatorCaption), MB_ICONWARNING | MB_OK);
}

bool TRangeValidator::IsValid(const char* text) {
  if (!TFilterValidator::IsValid(text)) return false;
  int32_t value = 0;
  // An empty or null text passes the filter but fails here, as it has no digit.
  return ParseWholeNumber(text ? text : "", value) && value >= min_ && value <= max_;
}

uint32_t TRangeValidator::Transfer(char* text, void* buffer, TTransferDirection direction) {
  if (!HasOption(voTransfer)) return 0;
  if (direction == TTransferDirection::tdGetData && text && buffer) {
    int32_t value = 0;
    ParseWholeNumber(text, value); // a text that is not a number gives 0
    std::memcpy(buffer, &value, sizeof value);
  } else if (direction == TTransferDirection::tdSetData && text && buffer) {
    int32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    const std::string s = std::to_string(value);
    // No size is passed in, so `text` must have room for 12 bytes: the 11 characters of
    // "-2147483648" and the ending zero.
    std::memcpy(text, s.c_str(), s.size() + 1);
  }
  // Also reached for tdSizeData and for null pointers, so the size can be asked for without moving
  // anything.
  return sizeof(int32_t);
}

bool ParseWholeNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Checking after each digit keeps the 64-bit product from overflowing, however long the text.
    // 2147483648 gets through because it is valid after a minus; the test below the loop refuses
    // it otherwise.
    if (magnitude > 2147483648LL) return false; // beyond 32 bits whatever follows
  }
  if (!negative && magnitude > 2147483647LL) return false;
  // `value` is written only on success; Transfer relies on this to keep its 0 for a bad text.
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

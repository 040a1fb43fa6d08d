/*
 * Checks typed floating-point and 32-bit integer text against a range and converts between text
 * and a caller's number. Both validators filter the characters first, then parse the text to its
 * end and compare the value with the bounds. IsValid reports through the optional error flag. In
 * the float validator it also stores the code from which Error picks its message, so Error shows
 * nothing until a check has failed. Transfer converts without checking the range.
 */
#include "vrtattr/dialogs/validators.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codepage/text_format.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/model/module.h"

namespace {

const char floatChars[] = "0-9eE.+-";
const char longChars[] = "0-9+-";

// Empty text passes. The cast keeps CP1251 letters, which are negative where char is signed, from
// reaching the set as negative values.
bool AllIn(const TCharSet& set, std::string_view text) {
  for (char c : text)
    if (!set.Has(static_cast<unsigned char>(c))) return false;
  return true;
}

void SetFlag(char* flag, bool failed) {
  if (flag) *flag = failed ? 1 : 0;
}

void Show(const std::string& text) { SysMessageBox(text.c_str(), nullptr, MB_ICONWARNING | MB_OK); }

// True when the digits `digits` (all digits, same length as `limit`) are not greater than `limit`.
bool NotGreater(std::string_view digits, std::string_view limit) { return digits.compare(limit) <= 0; }

} // namespace

// Reversed bounds are swapped, so (10, 1) accepts 1 to 10. IsValid writes the flag again later, so
// it must outlive the validator.
TFloatValidator::TFloatValidator(double min, double max, char* errorFlag)
    : TFilterValidator(TCharSet(floatChars)), min_(min), max_(max), flag_(errorFlag) {
  if (min_ > max_) std::swap(min_, max_);
  SetFlag(flag_, false);
}

void TFloatValidator::Error(TWindow*) {
  if (code_ == notANumber)
    Show(GetAtrModule()->LoadString(idsFloatInputError));
  else if (code_ == outOfRange)
    Show(FormatText(GetAtrModule()->LoadString(idsFloatRangeError), {min_, max_}));
}

bool TFloatValidator::IsValid(const char* text) {
  const std::string t = text ? text : "";
  code_ = noError;
  if (!AllIn(GetValidChars(), t)) {
    code_ = notANumber;
  } else {
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    // For "1e" strtod stops before the "e", so the text is refused. Empty text reads as 0 and
    // passes only if the range includes 0.
    if (end && *end != '\0')
      code_ = notANumber;
    else if (!(min_ <= value && value <= max_))
      code_ = outOfRange;
  }
  SetFlag(flag_, code_ != noError);
  return code_ == noError;
}

uint32_t TFloatValidator::Transfer(char* text, void* buffer, TTransferDirection direction) {
  if (!HasOption(voTransfer)) return 0;
  if (direction == TTransferDirection::tdGetData && text && buffer)
    *static_cast<double*>(buffer) = std::strtod(text, nullptr);
  else if (direction == TTransferDirection::tdSetData && text && buffer)
    std::snprintf(text, 32, "%g", *static_cast<double*>(buffer));
  return sizeof(double);
}

TLongRangeValidator::TLongRangeValidator(int32_t min, int32_t max, char* errorFlag)
    : TFilterValidator(TCharSet(longChars)), min_(min), max_(max), flag_(errorFlag) {
  if (min_ > max_) std::swap(min_, max_);
  // Relies on the swap above: min_ must already be the lower bound.
  if (min_ >= 0) GetValidChars() -= '-';
  SetFlag(flag_, false);
}

void TLongRangeValidator::Error(TWindow*) {
  Show(FormatText(GetAtrModule()->LoadString(idsLongRangeError), {min_, max_}));
}

bool TLongRangeValidator::IsValid(const char* text) {
  const std::string t = text ? text : "";
  bool ok = AllIn(GetValidChars(), t);
  // Digits are compared as text before parsing because strtol clamps on overflow: with a 32-bit
  // long, "2147483648" would come back as 2147483647 and could pass.
  if (ok && t.size() == 10 && t[0] != '-') {
    ok = NotGreater(t, "2147483647");
  } else if (ok && t.size() > 10) {
    ok = t.size() == 11 && t[0] == '-' && NotGreater(std::string_view(t).substr(1), "2147483648");
  }
  if (ok) {
    char* end = nullptr;
    const long value = std::strtol(t.c_str(), &end, 10);
    ok = end && *end == '\0' && min_ <= value && value <= max_;
  }
  SetFlag(flag_, !ok);
  return ok;
}

// Returns the size even when a null pointer prevents the copy, and 0 only without voTransfer.
uint32_t TLongRangeValidator::Transfer(char* text, void* buffer, TTransferDirection direction) {
  if (!HasOption(voTransfer)) return 0;
  if (direction == TTransferDirection::tdGetData && text && buffer)
    *static_cast<int32_t*>(buffer) = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  else if (direction == TTransferDirection::tdSetData && text && buffer)
    std::snprintf(text, 16, "%d", *static_cast<int32_t*>(buffer));
  return sizeof(int32_t);
}

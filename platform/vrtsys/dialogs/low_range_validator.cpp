/*
 * Checks that an edit's text is a whole or a real number between two inclusive bounds, and names
 * those bounds in a message box on error. The constructor chosen fixes the mode: it sets the
 * character filter, orders the bounds and so decides which parser IsValid uses and which text
 * Error shows. Both parsers must consume the whole text, so a trailing blank or letter makes it
 * invalid.
 */
#include "platform/vrtsys/dialogs/low_range_validator.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/window.h"
#include "platform/winui/window/message_box.h"

namespace {

enum : uint32_t { wholeRangeText = 16950, realRangeText = 16951, rangeCaption = 16952 };

const ModuleResources texts(ThisInstance(),
                            {
                                {wholeRangeText, "Значение должно быть в диапазоне от %ld до %ld."},
                                {realRangeText, "Значение должно быть в диапазоне от %g до %g."},
                                {rangeCaption, "Ошибка ввода"},
                            });

std::string OwnText(uint32_t id) {
  const std::string* text = texts.FindString(id);
  return text ? Cp1251ToUtf8(*text) : std::string();
}

} // namespace

ItLowRangeValidator::ItLowRangeValidator(int32_t min, int32_t max)
    : TFilterValidator(TCharSet("0-9+-")), real_(false), wholeMin_(min), wholeMax_(max) {
  // IsValid relies on this order: bounds given as 10 and 1 become 1 to 10.
  if (wholeMin_ > wholeMax_) std::swap(wholeMin_, wholeMax_);
  // These copies serve GetMin and GetMax; a double holds each int32_t exactly.
  min_ = static_cast<double>(wholeMin_);
  max_ = static_cast<double>(wholeMax_);
}

ItLowRangeValidator::ItLowRangeValidator(double min, double max)
    : TFilterValidator(TCharSet("0-9eE.+-")), real_(true), min_(min), max_(max) {
  if (min_ > max_) std::swap(min_, max_);
}

void ItLowRangeValidator::Error(TWindow* owner) {
  // The arguments must match the placeholders of the text: doubles for %g, whole numbers for %ld.
  const std::string text = real_ ? FormatText(OwnText(realRangeText), {min_, max_})
                                 : FormatText(OwnText(wholeRangeText), {wholeMin_, wholeMax_});
  MessageBox(owner ? owner->GetHandle() : nullptr, text, OwnText(rangeCaption), MB_ICONWARNING | MB_OK);
}

bool ItLowRangeValidator::IsValid(const char* text) {
  // Null is read as empty text, which both parsers refuse, so an empty edit is not valid.
  const std::string_view t = text ? std::string_view(text) : std::string_view();
  if (real_) {
    double value = 0.0;
    return ParseReal(t, value) && value >= min_ && value <= max_;
  }
  int64_t value = 0;
  // The comparison is made in 64 bits: 4294967297 is compared as itself, not as a wrapped 1.
  return ParseWhole(t, value) && value >= wholeMin_ && value <= wholeMax_;
}

bool ItLowRangeValidator::ParseWhole(std::string_view text, int64_t& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  // Read unsigned because the magnitude of INT64_MIN, 9223372036854775808, is one more than
  // int64_t can hold.
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // ec reports missing digits or overflow, end reports leftovers: "12-3" stops at the "-" and is
  // refused.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  constexpr uint64_t maxPositive = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > maxPositive + 1) return false;
    // Negating this one magnitude as an int64_t would overflow, hence its own case.
    value = magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > maxPositive) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool ItLowRangeValidator::ParseReal(std::string_view text, double& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes no sign and no "inf" or "nan" here: only digits or a point may start.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
    return false;
  double magnitude = 0.0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::general);
  // "1e" stops before the "e" and "1e999" is out of range, so both are refused; ".5" is accepted.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(magnitude)) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// The system library's range validator of an edit: a whole number or a real number between two
// bounds (both included). Whole numbers are typed of "0-9+-", real numbers of "0-9eE.+-".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/winui/controls/validator.h"

class ItLowRangeValidator : public TFilterValidator {
public:
  // A whole number in [min, max] (swapped when given the other way round).
  ItLowRangeValidator(int32_t min, int32_t max);
  // A real number in [min, max] (swapped when given the other way round).
  ItLowRangeValidator(double min, double max);

  // "Значение должно быть в диапазоне от min до max." (vrtsys's own text) with the warning icon.
  void Error(TWindow* owner) override;
  // Whole: an optional sign and digits, read without wrapping (a text beyond 64 bits is out of
  // range). Real: an optional sign, digits with at most one point, an optional exponent; a value
  // that overflows or is not finite is out of range. Spaces are not allowed.
  bool IsValid(const char* text) override;

  bool IsReal() const { return real_; }
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }

  // Reads a whole number as IsValid does; false when the text is not one or beyond 64 bits.
  static bool ParseWhole(std::string_view text, int64_t& value);
  // Reads a real number as IsValid does; false when the text is not one or not finite.
  static bool ParseReal(std::string_view text, double& value);

private:
  bool real_;
  int64_t wholeMin_ = 0;
  int64_t wholeMax_ = 0;
  double min_;
  double max_;
};

// The attribute dialogs' validators of edits: a real number and a signed 32-bit whole
// number, each within a range. Each keeps an error flag, a byte owned by its creator: 0 at
// construction and after every check that passes, 1 after every check that fails (the attribute
// grid reads it). Their messages are strings of the library's module shown through the
// system library's message box.
#pragma once

#include <cstdint>

#include "platform/winui/controls/validator.h"

// String resources of the validators.
enum : uint32_t {
  idsFloatInputError = 16118, // "Ошибка ввода действительного числа"
  idsLongRangeError = 16120, // "... целого числа. \n Разрешенный диапазон: %ld .. %ld."
  idsFloatRangeError = 16121, // "... действительного числа. \n Разрешенный диапазон: %g .. %g."
};

class TFloatValidator : public TFilterValidator {
public:
  enum ErrorCode : int32_t { noError = 0, notANumber = 1, outOfRange = 2 };

  // Typed of "0-9eE.+-"; the bounds are swapped when `min` > `max`. `errorFlag` may be null.
  TFloatValidator(double min, double max, char* errorFlag);

  // Code 1: 16118; code 2: 16121 with the bounds; warning icon and OK.
  void Error(TWindow* owner) override;
  // Allowed characters only, a whole strtod conversion, the value within the range (an empty
  // text is 0).
  bool IsValid(const char* text) override;
  // Only with voTransfer: the text's value into a double, or a double as text; 8 bytes.
  uint32_t Transfer(char* text, void* buffer, TTransferDirection direction) override;

  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  int32_t GetErrorCode() const { return code_; }

private:
  double min_;
  double max_;
  int32_t code_ = noError;
  char* flag_;
};

class TLongRangeValidator : public TFilterValidator {
public:
  // Typed of "0-9+-" ("-" refused when the minimum is not negative); the bounds are swapped when
  // `min` > `max`. `errorFlag` may be null.
  TLongRangeValidator(int32_t min, int32_t max, char* errorFlag);

  // 16120 with the bounds, warning icon and OK.
  void Error(TWindow* owner) override;
  // Allowed characters, the overflow rule (10 characters not starting with "-" at most
  // "2147483647"; 11 characters only as "-" and at most "2147483648"), then strtol within range.
  bool IsValid(const char* text) override;
  // Only with voTransfer: the text's value into an int32_t, or an int32_t as text; 4 bytes.
  uint32_t Transfer(char* text, void* buffer, TTransferDirection direction) override;

  int32_t GetMin() const { return min_; }
  int32_t GetMax() const { return max_; }

private:
  int32_t min_;
  int32_t max_;
  char* flag_;
};

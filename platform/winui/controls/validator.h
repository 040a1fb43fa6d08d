// Validators of edits: they refuse typed characters (IsValidInput) and whole texts (IsValid), and
// show what is wrong (Error). Texts are UTF-8. The virtual operations stand in the class
// library's order: destructor, Error, IsValidInput, IsValid, Transfer.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

class TWindow;

// Options of a validator.
enum : uint16_t {
  voFill = 0x0001,
  voTransfer = 0x0002, // takes part in the dialog's data transfer; off unless set
  voOnAppend = 0x0004,
};

// Directions of Transfer.
enum class TTransferDirection { tdGetData, tdSetData, tdSizeData };

class TValidator {
public:
  TValidator();
  virtual ~TValidator();
  TValidator(const TValidator&) = delete;
  TValidator& operator=(const TValidator&) = delete;

  // Shows what is wrong with the text; nothing here.
  virtual void Error(TWindow* owner);
  // True when a text being typed may stand (all of it as it would be after the keystroke).
  virtual bool IsValidInput(char* text, bool suppressFill);
  // True when the whole text is valid.
  virtual bool IsValid(const char* text);
  // Moves the value between the text and `buffer` when voTransfer is set, and gives the bytes the
  // value takes; 0 (nothing moved) otherwise, and here.
  virtual uint32_t Transfer(char* text, void* buffer, TTransferDirection direction);

  // IsValid, and Error when it fails.
  bool Valid(const char* text, TWindow* owner);
  uint16_t GetOptions() const { return options_; }
  bool HasOption(uint16_t option) const { return (options_ & option) != 0; }
  void SetOption(uint16_t option) { options_ = static_cast<uint16_t>(options_ | option); }
  void UnsetOption(uint16_t option) { options_ = static_cast<uint16_t>(options_ & ~option); }

private:
  uint16_t options_ = 0;
};

// A set of the 256 byte characters, written as a text where "a-z" stands for a range; a "-" at
// the start or the end stands for itself.
class TCharSet {
public:
  TCharSet() = default;
  explicit TCharSet(std::string_view spec);

  bool Has(char32_t ch) const { return ch < 256 && bits_[ch]; }
  void EnableItem(unsigned char ch) { bits_.set(ch); }
  void DisableItem(unsigned char ch) { bits_.reset(ch); }
  TCharSet& operator+=(unsigned char ch) {
    EnableItem(ch);
    return *this;
  }
  TCharSet& operator-=(unsigned char ch) {
    DisableItem(ch);
    return *this;
  }
  bool operator==(const TCharSet& other) const { return bits_ == other.bits_; }

private:
  std::bitset<256> bits_;
};

class TFilterValidator : public TValidator {
public:
  explicit TFilterValidator(const TCharSet& validChars);

  void Error(TWindow* owner) override;
  // True when every character of the text is in the set.
  bool IsValidInput(char* text, bool suppressFill) override;
  bool IsValid(const char* text) override;

  TCharSet& GetValidChars() { return validChars_; }
  const TCharSet& GetValidChars() const { return validChars_; }

private:
  TCharSet validChars_;
};

class TRangeValidator : public TFilterValidator {
public:
  // A whole number in [min, max] (swapped when given the other way round), typed of "0-9+-".
  TRangeValidator(int32_t min, int32_t max);

  // "Значение не в диапазоне от min до max." with the warning icon.
  void Error(TWindow* owner) override;
  // A signed whole number (an optional sign and at least one digit) in [min, max]; a text beyond
  // 32 bits is out of range, never wrapped.
  bool IsValid(const char* text) override;
  // tdGetData: the text's number into an int32_t; tdSetData: the number as text; 4 bytes.
  uint32_t Transfer(char* text, void* buffer, TTransferDirection direction) override;

  int32_t GetMin() const { return min_; }
  int32_t GetMax() const { return max_; }
  void SetMin(int32_t min) { min_ = min; }
  void SetMax(int32_t max) { max_ = max; }

private:
  int32_t min_;
  int32_t max_;
};

// Reads a signed decimal whole number: an optional sign, then digits only. False when the text is
// not one or does not fit 32 bits.
bool ParseWholeNumber(std::string_view text, int32_t& value);

// Message texts: patterns with conversions, filled by typed arguments without printf and without
// fixed buffers. Patterns come from resources and translations, that is from outside the code, so
// a pattern can never make the formatter read an argument that is not there or write one it was
// not given, and a translated pattern is used only when it has the original's conversions.
//
// Conversions: "%s" (text), "%d", "%i" and "%u" (whole number, with the length forms "h", "hh",
// "l" and "ll": "%ld"), "%g" and "%lg" (real number); "%%" is one "%". Anything else after a "%"
// (flags, widths, "%n", "%x", a "%" at the end) is copied as it stands.
//
// The formatter works on bytes: pattern and text arguments may be UTF-8 or code-page text, as long
// as they share one encoding (numbers are ASCII in both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One argument of a pattern. It is written by its own type whatever the conversion at its place:
// text as it stands, whole numbers in decimal, real numbers as "%g" writes them in the C locale.
// A text argument refers to the caller's characters: it lives only for the call it is built for.
class FormatArg {
public:
  enum Kind : uint8_t { textKind, wholeKind, realKind };

  FormatArg(const char* text) : kind_(textKind), text_(text ? text : "") {} // null is empty
  FormatArg(std::string_view text) : kind_(textKind), text_(text) {}
  FormatArg(const std::string& text) : kind_(textKind), text_(text) {}
  template <class T,
            std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                             int> = 0>
  FormatArg(T value) : kind_(wholeKind), negative_(value < 0) {
    if constexpr (std::is_signed_v<T>)
      magnitude_ = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    else
      magnitude_ = value;
  }
  FormatArg(double value) : kind_(realKind), real_(value) {}
  FormatArg(char) = delete; // a character is neither a text nor a number here
  FormatArg(bool) = delete;

  Kind GetKind() const { return kind_; }
  // Appends the argument's text to `out`.
  void AppendTo(std::string& out) const;

private:
  Kind kind_;
  bool negative_ = false;
  std::string_view text_;
  uint64_t magnitude_ = 0;
  double real_ = 0.0;
};

// The pattern with its conversions replaced, in order, by the arguments. A conversion without an
// argument is copied as it stands; arguments beyond the conversions are ignored.
std::string FormatText(std::string_view pattern, std::initializer_list<FormatArg> args);

// The kinds of the pattern's conversions in order ("%%" and copied sequences are not conversions).
std::vector<FormatArg::Kind> ConversionKinds(std::string_view pattern);

// True when both patterns have conversions of the same kinds in the same order ("%d" and "%ld"
// are the same kind), so that either can be filled by the same arguments.
bool SameConversions(std::string_view original, std::string_view translation);

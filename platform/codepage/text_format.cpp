#include "platform/codepage/text_format.h"

#include <charconv>

namespace {

// Calls literal(begin, end) for each stretch copied as it stands (a "%%" gives the stretch "%")
// and conversion(kind, begin, end) for each conversion, in pattern order.
template <class Literal, class Conversion>
void Scan(std::string_view pattern, Literal&& literal, Conversion&& conversion) {
  const size_t n = pattern.size();
  size_t copied = 0; // start of the stretch not yet handed out
  size_t i = 0;
  while (i < n) {
    if (pattern[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 < n && pattern[i + 1] == '%') {
      literal(copied, i + 1); // up to and with the first "%"
      copied = i += 2;
      continue;
    }
    size_t j = i + 1;
    const size_t lengthStart = j;
    while (j < n && (pattern[j] == 'h' || pattern[j] == 'l') && j - lengthStart < 2) ++j;
    const std::string_view length = pattern.substr(lengthStart, j - lengthStart);
    const bool lengthOk =
        length.empty() || length == "h" || length == "hh" || length == "l" || length == "ll";
    bool known = false;
    FormatArg::Kind kind = FormatArg::textKind;
    if (j < n && lengthOk) {
      switch (pattern[j]) {
      case 's':
        known = length.empty();
        kind = FormatArg::textKind;
        break;
      case 'd':
      case 'i':
      case 'u':
        known = true;
        kind = FormatArg::wholeKind;
        break;
      case 'g':
        known = length.empty() || length == "l";
        kind = FormatArg::realKind;
        break;
      default:
        break;
      }
    }
    if (!known) {
      ++i; // the "%" stays, and what follows is read as ordinary text
      continue;
    }
    literal(copied, i);
    conversion(kind, i, j + 1);
    copied = i = j + 1;
  }
  literal(copied, n);
}

} // namespace

void FormatArg::AppendTo(std::string& out) const {
  char buf[32];
  switch (kind_) {
  case textKind:
    out.append(text_.data(), text_.size());
    return;
  case wholeKind: {
    char* first = buf;
    if (negative_) *first++ = '-';
    const std::to_chars_result r = std::to_chars(first, buf + sizeof buf, magnitude_);
    out.append(buf, r.ptr);
    return;
  }
  case realKind: {
    // to_chars in the general form with six digits is "%g" in the C locale, whatever the host's.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, real_, std::chars_format::general, 6);
    out.append(buf, r.ptr);
    return;
  }
  }
}

std::string FormatText(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(pattern.size());
  const FormatArg* next = args.begin();
  Scan(
      pattern, [&](size_t b, size_t e) { out.append(pattern.data() + b, e - b); },
      [&](FormatArg::Kind, size_t b, size_t e) {
        if (next == args.end()) {
          out.append(pattern.data() + b, e - b);
          return;
        }
        (next++)->AppendTo(out);
      });
  return out;
}

std::vector<FormatArg::Kind> ConversionKinds(std::string_view pattern) {
  std::vector<FormatArg::Kind> kinds;
  Scan(
      pattern, [](size_t, size_t) {}, [&](FormatArg::Kind kind, size_t, size_t) { kinds.push_back(kind); });
  return kinds;
}

bool SameConversions(std::string_view original, std::string_view translation) {
  return ConversionKinds(original) == ConversionKinds(translation);
}

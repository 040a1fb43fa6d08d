// UTF-8 text as code points and back, for controls that edit text character by character.
#pragma once

#include <string>
#include <string_view>

namespace detail {

// The code points of `utf8`; each malformed byte becomes U+FFFD.
std::u32string Utf8ToCodePoints(std::string_view utf8);
// The UTF-8 form of `text`; a value that is not a character (a surrogate, beyond U+10FFFF) is U+FFFD.
std::string CodePointsToUtf8(std::u32string_view text);
// The number of code points of `utf8`, counted as Utf8ToCodePoints counts them.
size_t CountCodePoints(std::string_view utf8);
// True when the texts are equal but for the letter case of ASCII letters (class names, item texts).
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace detail

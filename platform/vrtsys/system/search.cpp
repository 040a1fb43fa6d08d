/*
 * Finds a substring in code-page text by comparing single bytes, either as they are or with letter
 * case folded.
 */
#include "platform/vrtsys/system/search.h"

#include <algorithm>
#include <string_view>

#include "platform/vw3doc/system/letter_case.h"

int32_t Search_Substring_In_String(const char* text, const char* sub, bool caseSensitive) {
  if (text == nullptr || sub == nullptr) return -1;
  const std::string_view t(text);
  const std::string_view s(sub);
  const auto same = [caseSensitive](char a, char b) {
    if (caseSensitive) return a == b;
    return FoldLetterCaseCp1251(static_cast<unsigned char>(a)) ==
           FoldLetterCaseCp1251(static_cast<unsigned char>(b));
  };
  const auto at = std::search(t.begin(), t.end(), s.begin(), s.end(), same);
  // An empty sub in an empty text is found at the end, which is also position 0, so the end alone
  // does not mean a miss.
  if (at == t.end() && !s.empty()) return -1;
  const auto position = at - t.begin();
  return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

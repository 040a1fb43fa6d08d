// Text search of the system library, over code-page (CP1251) text.
#pragma once

#include <cstdint>

// The byte position of the first occurrence of `sub` in `text`, or -1; an empty `sub` is found at
// 0, a null text or sub is never found. Without `caseSensitive` letter case is ignored
// (FoldLetterCaseCp1251: Latin and Cyrillic letters).
int32_t Search_Substring_In_String(const char* text, const char* sub, bool caseSensitive);

// The system's comparisons that ignore letter case, for its code-page text (CP1251: names, cells,
// resource strings) and for OS paths (UTF-8 bytes).
//
// Letters are folded to lower case by the simple one-to-one mapping of Unicode for the scripts the
// system meets: Latin (Basic, Latin-1 and Extended-A), Greek (the basic letters) and Cyrillic
// (U+0400 to U+052F), which takes in every letter of the code page. Other characters stand for
// themselves. Texts compare by their folded characters in order of their code points, a shorter
// text before a longer one it begins.
#pragma once

#include <string_view>

// The lower-case form of a character, or the character itself.
char32_t FoldLetterCase(char32_t ch);
// The lower-case form of a code-page byte (also a byte of the code page).
unsigned char FoldLetterCaseCp1251(unsigned char byte);

// Code-page texts: < 0, 0 or > 0 as `a` sorts before, with or after `b`, letter case ignored.
int CompareTextNoCase(std::string_view a, std::string_view b);
// OS paths (UTF-8), the same. A byte that is no part of a well-formed UTF-8 sequence stands for
// itself and sorts after every character.
int CompareFileNamesNoCase(std::string_view a, std::string_view b);

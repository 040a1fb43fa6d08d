// The system's 8-bit text: every name, cell, resource string and dictionary line is held as bytes of
// the Cyrillic code page 1251, one byte a character. Text becomes UTF-8 only where it reaches a
// user and UTF-16 where it crosses automation, always through these functions.
//
// All 256 bytes are mapped: the one byte the code page leaves unassigned (0x98) stands for U+0098,
// so every byte string goes to UTF-8 or UTF-16 and back unchanged. A character the code page cannot
// hold becomes "?", and the converting call says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character of one code-page byte.
char32_t Cp1251ToUnicode(unsigned char byte);
// The byte of a character; false (and `byte` unchanged) when the code page cannot hold it.
bool UnicodeToCp1251(char32_t ch, unsigned char& byte);

// Code-page bytes as UTF-8 or UTF-16. Never fails.
std::string Cp1251ToUtf8(std::string_view cp1251);
std::u16string Cp1251ToUtf16(std::string_view cp1251);

// UTF-8 or UTF-16 as code-page bytes, replacing `cp1251`. Each character the code page cannot hold
// becomes one "?", and so does each malformed UTF-8 sequence (its longest ill-formed start, never
// read past the end) or lone surrogate. True when nothing was replaced.
bool Utf8ToCp1251(std::string_view utf8, std::string& cp1251);
bool Utf16ToCp1251(std::u16string_view utf16, std::string& cp1251);

// The same, for callers that accept the "?" replacements.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Utf16ToCp1251(std::u16string_view utf16);

// The provider's message texts and boxes. Every text comes from the provider's string resources
// through the language dictionary; every box carries the caption "ODMA Connection Manager" and the
// error icon. Texts here are code-page (CP1251) bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/codepage/text_format.h"
#include "platform/winui/base/handles.h"

class FsDictionary;

// The caption of every box of the provider, and the name of its resource module.
extern const char* const providerCaption;

// String resource `id` of the provider's module (cut to 1023 bytes), translated by `dictionary`
// (null: Dictionary()) unless the translation has other conversions (text_format.h) than the
// original, in a module-level buffer that the next call replaces; null when there is no such
// string.
const char* ResourceText(uint32_t id, FsDictionary* dictionary = nullptr);

// The code-page text of resource `id` with its conversions filled by `args`; empty when there is
// no such string.
std::string FormatResourceText(uint32_t id, std::initializer_list<FormatArg> args);

// Shows `text` (code-page bytes) in a box owned by `owner` (null: none) with an OK button, the
// error icon and the provider's caption; gives the box's answer. An empty text shows nothing and
// gives 0.
int32_t ShowProviderError(HWND owner, std::string_view text);

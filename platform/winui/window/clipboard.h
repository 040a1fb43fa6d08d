// The clipboard, as far as edits use it: one text (UTF-8), empty until something is copied.
#pragma once

#include <string>
#include <string_view>

std::string GetClipboardText();
void SetClipboardText(std::string_view text);
void EmptyClipboard();

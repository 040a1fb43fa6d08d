/*
 * Keeps one process-wide string, created on first use; reads return copies and writes replace it
 * whole.
 */
#include "platform/winui/window/clipboard.h"

namespace {

std::string& Clipboard() {
  static std::string text;
  return text;
}

} // namespace

std::string GetClipboardText() { return Clipboard(); }

void SetClipboardText(std::string_view text) { Clipboard() = std::string(text); }

void EmptyClipboard() { Clipboard().clear(); }

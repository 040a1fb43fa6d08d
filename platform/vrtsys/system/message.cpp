/*
 * Turns code-page texts into UTF-8 and shows them in message boxes, either from texts given
 * directly or from a string resource filled with an argument.
 */
#include "platform/vrtsys/system/message.h"

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/vw3doc/system/messages.h"
#include "platform/winui/base/module.h"
#include "platform/winui/window/window.h"

HWND GetMainWindow() { return GetAppMainWindow(); }

int32_t SysMessageBox(const char* text, const char* caption, uint32_t flags) {
  return detail::ShowSystemMessage(Cp1251ToUtf8(text ? text : ""), Cp1251ToUtf8(caption ? caption : ""),
                                   flags);
}

int32_t SysMessageBoxStr(const char* arg, uint32_t id, HINSTANCE module, uint32_t flags) {
  const std::string pattern = TModule("", module).LoadString(id);
  if (pattern.empty()) return 0;
  // Only the pattern is converted, and before it is filled: the argument is already UTF-8.
  return detail::ShowSystemMessage(FormatText(Cp1251ToUtf8(pattern), {arg}), "", flags);
}

#include "odmagate/provider/messages.h"

#include <cstring>

#include "odmagate/provider/dictionary.h"
#include "odmagate/provider/server.h"
#include "platform/codepage/codepage.h"
#include "platform/winui/base/module.h"
#include "platform/winui/window/message_box.h"

namespace {

constexpr int32_t resourceTextSize = 1024;

char* ResourceBuffer() {
  static char buffer[resourceTextSize];
  return buffer;
}

} // namespace

const char* const providerCaption = "ODMA Connection Manager";

const char* ResourceText(uint32_t id, FsDictionary* dictionary) {
  char* buffer = ResourceBuffer();
  if (ProviderModule().LoadString(id, buffer, resourceTextSize) == 0) return nullptr;
  // A translation is a pattern from outside the library: it is used only when it asks for the
  // arguments the original asks for, in the same order.
  char translated[resourceTextSize];
  if ((dictionary ? dictionary : Dictionary())->TranslateString(buffer, translated, resourceTextSize) &&
      SameConversions(buffer, translated))
    std::memcpy(buffer, translated, std::strlen(translated) + 1);
  return buffer;
}

std::string FormatResourceText(uint32_t id, std::initializer_list<FormatArg> args) {
  const char* pattern = ResourceText(id);
  return pattern ? FormatText(pattern, args) : std::string();
}

int32_t ShowProviderError(HWND owner, std::string_view text) {
  if (text.empty()) return 0;
  return MessageBox(owner, Cp1251ToUtf8(text), providerCaption, MB_OK | MB_ICONERROR);
}

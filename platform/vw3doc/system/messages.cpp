/*
 * Finds a message text, turns it from CP1251 into UTF-8 and shows it in a box. Both public
 * functions look the string up first and return 0 when there is nothing to show. Otherwise they
 * end in detail::ShowSystemMessage, which adds the main window as owner.
 */
#include "platform/vw3doc/system/messages.h"

#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/winui/base/module.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"

namespace {

// Each pattern holds exactly one "%s", matching the single argument FileErrorStrMessage passes to
// FormatText.
const ModuleResources strings(ThisInstance(),
                              {
                                  {fileErrorFormat, "Файл\n\"%s\"\nзаписан в неизвестном формате или более "
                                                    "новой версией системы."},
                                  {fileErrorRead, "Ошибка чтения документа\n\"%s\"."},
                                  {fileErrorOpen, "Не удаётся открыть файл\n\"%s\"."},
                                  {fileErrorNotLibrary, "Файл\n\"%s\"\nне является библиотекой трёхмерных "
                                                        "документов."},
                              });

} // namespace

int32_t FileErrorStrMessage(int32_t id, const char* fileName) {
  // Negative ids are stopped before the cast, which would turn -1 into 4294967295.
  const std::string* pattern = id >= 0 ? strings.FindString(static_cast<uint32_t>(id)) : nullptr;
  if (pattern == nullptr) return 0;
  // The pattern is code-page text and the name an OS path: they meet in UTF-8.
  const std::string text = FormatText(Cp1251ToUtf8(*pattern), {fileName});
  return detail::ShowSystemMessage(text, "", MB_OK | MB_ICONEXCLAMATION);
}

int32_t SysMessageBoxIdRes(uint32_t id, HINSTANCE module, uint32_t flags) {
  const TModule owner("", module);
  const std::string text = owner.LoadString(id);
  // A string that exists but is empty also ends here, without a box.
  if (text.empty()) return 0;
  return detail::ShowSystemMessage(Cp1251ToUtf8(text), "", flags);
}

namespace detail {

int32_t ShowSystemMessage(std::string_view text, std::string_view caption, uint32_t flags) {
  return MessageBox(GetAppMainWindow(), text, caption, flags);
}

} // namespace detail

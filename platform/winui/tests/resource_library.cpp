// A library with a string table and a module object of its own, both made when it is loaded and
// gone when it is unloaded.
#include "platform/winui/base/module.h"

namespace {

const ModuleResources strings(ThisInstance(),
                              {
                                  {100, "Отмена"},
                                  {101, "Ошибка загрузки подсистемы\n\"%s\"\n\nКод ошибки - %d\n%s"},
                                  {102, "plain"},
                              });

const TModule module("resources.dll", ThisInstance());

} // namespace

extern "C" const TModule* winui_test_module() { return &module; }

extern "C" bool winui_test_strings_exact() { return strings.Exact(); }

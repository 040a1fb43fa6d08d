#include "vrtattr/model/module.h"

#include "platform/winui/base/pointer.h"

namespace {

const ModuleResources strings(ThisInstance(), {
                                                  {idsCannotOpenFile, "Не могу открыть файл \n\"%s\""},
                                                  {idsOpenLibrary, "Открытие библиотеки"},
                                                  {idsOldLibraryLocked,
                                                   "Библиотека типов атрибутов \n\"%s\"\nустаревшей версии "
                                                   "недоступна для конвертации.\nФайл библиотеки закрыт "
                                                   "для записи."},
                                                  {idsOldLibraryCopyName, "%s\\%sСтарая версия.qla"},
                                              });

// Made on first use, so that static objects of other files may use it while the library loads.
TModule* Module() {
  static const TPointer<TModule> module(new TModule("atr.dll", ThisInstance()));
  return module;
}

// Made at load in any case.
[[maybe_unused]] TModule* const madeAtLoad = Module();

} // namespace

TModule* GetAtrModule() { return Module(); }

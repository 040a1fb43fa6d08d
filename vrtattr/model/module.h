// The attribute library's resource module "atr.dll": every dialog, string and bitmap of the library
// is loaded through it. It is a module object over the library's own instance, made when the library
// is loaded and deleted when it unloads; its name is only a label, no file of that name is loaded.
// The library's string tables are registered on the same instance.
#pragma once

#include "platform/winui/base/module.h"

// String resources of the attribute model.
enum : uint32_t {
  idsCannotOpenFile = 16046,     // "Не могу открыть файл \n\"%s\""
  idsOpenLibrary = 16048,        // "Открытие библиотеки"
  idsOldLibraryLocked = 16223,   // an old library that cannot be converted, "%s" its path
  idsOldLibraryCopyName = 16224, // the name of an old library's copy: "%s\%sСтарая версия.qla"
};

// The module object; never null while the library is loaded.
TModule* GetAtrModule();

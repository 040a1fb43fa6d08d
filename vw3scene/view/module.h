// The library's module object "Vw3scene_DLL": made when the library is loaded, deleted when it is
// unloaded, and the resource module of the library's string table.
#pragma once

#include <cstdint>

#include "platform/winui/base/module.h"

// Strings of the library.
enum : uint32_t {
  IDS_ASSEMBLY_MAY_DIFFER = 100, // shown when an assembly's components changed since it was built
};

// The module object of the library.
TModule& Vw3sceneModule();

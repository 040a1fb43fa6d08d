#include "vw3scene/view/module.h"

#include <memory>

namespace {

const ModuleResources
    strings(ThisInstance(),
            {{IDS_ASSEMBLY_MAY_DIFFER,
              "Возможно расхождение изображения и реального состояния компонентов сборки.\n"
              "Рекомендуется перед просмотром сборки перестроить и сохранить ее в ВЕРТАЛ-3D"}});

// Made at load, after the string table, and deleted at unload, before it.
const std::unique_ptr<TModule> module(new TModule("Vw3scene_DLL", ThisInstance()));

} // namespace

TModule& Vw3sceneModule() { return *module; }

/*
 * Loads the string once, at construction, and keeps it.
 */
#include "platform/vrtsys/system/res_id.h"

#include "platform/winui/base/module.h"

ItResId::ItResId(uint32_t id, HINSTANCE module) : text_(TModule("", module).LoadString(id)) {}

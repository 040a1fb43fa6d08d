// The system library's own module object, over which its dialogs load their templates.
#pragma once

#include "platform/winui/base/module.h"

namespace detail {

// The module of vrtsys, named "vrtsys.dll".
TModule& VrtsysModule();

} // namespace detail

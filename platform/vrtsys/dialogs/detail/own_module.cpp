/*
 * Creates the library's module object on first use and returns that same object on every call.
 */
#include "platform/vrtsys/dialogs/detail/own_module.h"

namespace detail {

TModule& VrtsysModule() {
  static TModule module("vrtsys.dll", ThisInstance());
  return module;
}

} // namespace detail

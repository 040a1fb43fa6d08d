/*
 * Keeps one process-wide OutlineServices record, which the setter overwrites whole and the getter
 * hands out by reference.
 */
#include "vw3topo/hidden/detail/outline_services.h"

namespace detail {

namespace {

OutlineServices& Registered() {
  static OutlineServices services;
  return services;
}

} // namespace

const OutlineServices& GetOutlineServices() { return Registered(); }

void SetOutlineServices(const OutlineServices& services) { Registered() = services; }

} // namespace detail

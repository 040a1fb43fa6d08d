// The server callback of the test servers, in the steps every server of this system takes.
#pragma once

#include "platform/automation/auto_class.h"
#include "platform/automation/message_loop.h"
#include "platform/automation/registrar.h"

namespace automation_check {

// Shutdown gives back `object` (null for a served application); an automation request without a
// served application makes and keeps an object for later; otherwise the kept object (automation
// for a served application) or a new one is served, and in the run mode served until the loop ends.
template <class Object>
IUnknown* ServeObject(IUnknown* object, uint32_t mode, Object*& kept, const TAutoClass& autoClass) {
  if (mode & amShutdown) return (mode & amServedApp) ? nullptr : object;
  Object* served = (mode & amAutomation) && (mode & amServedApp) && kept ? kept : new Object;
  if ((mode & amAutomation) && !(mode & amServedApp)) {
    kept = served;
    return nullptr;
  }
  IUnknown* made = CreateAutoObject(served, autoClass);
  made->AddRef();
  if (mode & amRun) {
    RunMessageLoop();
    delete served;
  }
  return made;
}

} // namespace automation_check

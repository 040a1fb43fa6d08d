/*
 * Makes objects through the server's callback while the server is current on the thread, so that
 * what the callback makes is counted for it. The factory's own tag holds a reference to the count,
 * which keeps count_ valid for as long as the factory lives.
 */
#include "platform/automation/detail/class_factory.h"

namespace detail {

ClassFactory::ClassFactory(ServerCount* count, TComponentFactory callback)
    : count_(count), callback_(callback), tag_(count) {}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const IID& id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* made = nullptr;
  {
    // Mode 0 keeps objects made here from claiming a run. The inner block restores the former
    // server before the interface is asked for.
    ServerScope scope(count_, 0);
    made = callback_(nullptr, 0);
  }
  if (!made) return E_FAIL;
  const HRESULT answer = made->QueryInterface(id, object);
  // Drops the callback's reference once QueryInterface has answered; if the interface was refused,
  // this may end the new object.
  made->Release();
  return answer;
}

HRESULT ClassFactory::LockServer(bool lock) {
  count_->Lock(lock);
  return S_OK;
}

} // namespace detail

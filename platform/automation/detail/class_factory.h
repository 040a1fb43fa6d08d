// The class object a registrar gives out: makes objects through the server callback.
#pragma once

#include "platform/automation/detail/server_count.h"
#include "platform/automation/registrar.h"

namespace detail {

class ClassFactory : public TUnknownImpl<IClassFactory> {
public:
  ClassFactory(ServerCount* count, TComponentFactory callback);

  HRESULT CreateInstance(IUnknown* outer, const IID& id, void** object) override;
  // Locks are the server's: they outlive the class object, and an unlock without a lock does nothing.
  HRESULT LockServer(bool lock) override;

private:
  ServerCount* count_;
  TComponentFactory callback_;
  ServerTag tag_; // the class object counts as the server's while it lives
};

} // namespace detail

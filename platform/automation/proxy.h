// Late-bound proxies: calls by member name to an object's IDispatch.
//
// A proxy holds one reference to the object it is bound to. Names are looked up with the proxy's
// locale (1033 unless given) once per name and binding. A call that fails in any way (not bound,
// unknown name, wrong arguments, an error the object raises) gives an empty text, 0 or false
// through the typed calls, so that a caller can go on with that value. Calls made through a proxy
// count for no server (detail/server_count.h): what the object makes during them is its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"

class TAutoProxy {
public:
  explicit TAutoProxy(uint32_t locale = LOCALE_EN_US);
  // Gives the reference back.
  virtual ~TAutoProxy();
  TAutoProxy(const TAutoProxy&) = delete;
  TAutoProxy& operator=(const TAutoProxy&) = delete;

  // Binds to `object` (null: unbinds), taking a reference and giving back the former one.
  void Bind(IDispatch* object);
  // Binds to the IDispatch of `object`; false, and unbound, when it has none.
  bool BindUnknown(IUnknown* object);
  void Unbind() { Bind(nullptr); }
  bool IsBound() const { return object_ != nullptr; }
  IDispatch* GetDispatch() const { return object_; } // borrowed

  // Calls member `name` as `flags` asks, with `args` in order; `*result` (when not null) gets the
  // result, empty on failure. S_OK, E_POINTER when not bound, or the object's failure.
  HRESULT Invoke(std::u16string_view name, uint16_t flags, std::initializer_list<Variant> args,
                 Variant* result);

  // Method calls; failures give an empty Variant, empty text, 0 or false.
  Variant Call(std::u16string_view name, std::initializer_list<Variant> args = {});
  std::u16string CallText(std::u16string_view name, std::initializer_list<Variant> args = {});
  int32_t CallLong(std::u16string_view name, std::initializer_list<Variant> args = {});
  int16_t CallShort(std::u16string_view name, std::initializer_list<Variant> args = {});
  bool CallBool(std::u16string_view name, std::initializer_list<Variant> args = {});

  // Property get (empty on failure) and put (false on failure).
  Variant GetProperty(std::u16string_view name);
  bool SetProperty(std::u16string_view name, const Variant& value);

private:
  // The dispatch id of `name` (looked up once per binding), or DISPID_UNKNOWN.
  int32_t IdOf(std::u16string_view name);

  IDispatch* object_ = nullptr;
  uint32_t locale_;
  std::map<std::u16string, int32_t, std::less<>> ids_;
};

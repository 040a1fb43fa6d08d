/*
 * Calls an object's members by name. Bind takes the reference, IdOf finds and remembers ids for
 * that binding, and Invoke makes the call, on which the typed calls and property functions rest.
 * The remembered ids belong to the bound object's class, so changing the binding empties them.
 */
#include "platform/automation/proxy.h"

#include "platform/automation/detail/server_count.h"

TAutoProxy::TAutoProxy(uint32_t locale) : locale_(locale) {}

TAutoProxy::~TAutoProxy() { Bind(nullptr); }

void TAutoProxy::Bind(IDispatch* object) {
  // The new reference is taken before the old one is given back, so binding the same object again
  // cannot destroy it. The old one is released last, when the proxy is already in its new state.
  if (object) object->AddRef();
  IDispatch* old = object_;
  object_ = object;
  ids_.clear();
  if (old) old->Release();
}

bool TAutoProxy::BindUnknown(IUnknown* object) {
  void* found = nullptr;
  if (!object || FAILED(object->QueryInterface(IDispatch::iid, &found)) || !found) {
    Bind(nullptr);
    return false;
  }
  IDispatch* dispatch = static_cast<IDispatch*>(found);
  Bind(dispatch);
  dispatch->Release(); // the binding holds its own reference
  return true;
}

HRESULT TAutoProxy::Invoke(std::u16string_view name, uint16_t flags, std::initializer_list<Variant> args,
                           Variant* result) {
  if (result) *result = Variant();
  if (!object_) return E_POINTER;
  // Makes no server current before the name lookup and the call, so objects tagged during either
  // are not counted for the calling server.
  detail::ServerScope scope(nullptr, 0);
  const int32_t id = IdOf(name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  DispParams params{std::vector<Variant>(args)};
  ExcepInfo exception;
  uint32_t argError = 0;
  // The object may drop the proxy's binding during the call (a re-entrant unbind): keep it alive.
  IDispatch* object = object_;
  object->AddRef();
  const HRESULT answer = object->Invoke(id, locale_, flags, params, result, &exception, &argError);
  object->Release();
  // Clears whatever the object may have stored before it failed.
  if (FAILED(answer) && result) *result = Variant();
  return answer;
}

// Drops the HRESULT, so a failure looks the same as an empty result; use Invoke to tell them
// apart.
Variant TAutoProxy::Call(std::u16string_view name, std::initializer_list<Variant> args) {
  Variant result;
  Invoke(name, DISPATCH_METHOD, args, &result);
  return result;
}

std::u16string TAutoProxy::CallText(std::u16string_view name, std::initializer_list<Variant> args) {
  return TextOf(Call(name, args));
}

int32_t TAutoProxy::CallLong(std::u16string_view name, std::initializer_list<Variant> args) {
  return LongOf(Call(name, args));
}

int16_t TAutoProxy::CallShort(std::u16string_view name, std::initializer_list<Variant> args) {
  return ShortOf(Call(name, args));
}

bool TAutoProxy::CallBool(std::u16string_view name, std::initializer_list<Variant> args) {
  return BoolOf(Call(name, args));
}

Variant TAutoProxy::GetProperty(std::u16string_view name) {
  Variant result;
  Invoke(name, DISPATCH_PROPERTYGET, {}, &result);
  return result;
}

// The new value goes as the last and only argument, and a put asks for no result.
bool TAutoProxy::SetProperty(std::u16string_view name, const Variant& value) {
  return SUCCEEDED(Invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr));
}

// Needs a bound object, which Invoke checks first. Unknown names are remembered too, so a failed
// lookup is not repeated until the next Bind.
int32_t TAutoProxy::IdOf(std::u16string_view name) {
  auto it = ids_.find(name);
  if (it != ids_.end()) return it->second;
  // The view may lack a closing zero, which the lookup by plain pointer needs, so the name is
  // copied.
  const std::u16string key(name);
  const char16_t* names[1] = {key.c_str()};
  int32_t id = DISPID_UNKNOWN;
  if (FAILED(object_->GetIDsOfNames(names, 1, locale_, &id))) id = DISPID_UNKNOWN;
  ids_.emplace(key, id);
  return id;
}

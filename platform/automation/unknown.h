// Objects shared by use counts and reached through interfaces named by identifiers.
//
// An interface is a class of pure virtual operations in a fixed order, starting with the three of
// IUnknown, and carries its identifier as the static member `iid`. An object is asked for an
// interface by identifier (QueryInterface), which gives a pointer with one reference more, or
// E_NOINTERFACE and null. AddRef and Release count the references; the object deletes itself when
// the last one goes. Results are HRESULT codes: negative is failure.
#pragma once

#include <cstdint>

#include "platform/automation/guid.h"

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT CO_E_OBJNOTCONNECTED = static_cast<HRESULT>(0x800401FDu);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

class IUnknown {
public:
  static constexpr IID iid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  // The interface `id` of this object with one reference more into `*object`; E_NOINTERFACE and
  // null when it has none (E_POINTER when `object` is null).
  virtual HRESULT QueryInterface(const IID& id, void** object) = 0;
  // One reference more; gives the new count.
  virtual uint32_t AddRef() = 0;
  // One reference less, deleting the object at 0; gives the new count.
  virtual uint32_t Release() = 0;

protected:
  ~IUnknown() = default; // objects go through Release
};

// The maker of one class's objects.
class IClassFactory : public IUnknown {
public:
  static constexpr IID iid{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  // A new object queried for `id` into `*object` (one reference for the caller). Objects are not
  // aggregated: a non-null `outer` is CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& id, void** object) = 0;
  // Keeps the server library loaded while locked (counted).
  virtual HRESULT LockServer(bool lock) = 0;

protected:
  ~IClassFactory() = default;
};

// The use count and QueryInterface of an object that implements `Interfaces` (each derived from
// IUnknown and carrying `iid`): it answers IUnknown and each of them. A new object starts at count
// 0 and belongs to whoever made it until the first AddRef.
template <class First, class... Others>
class TUnknownImpl : public First, public Others... {
public:
  HRESULT QueryInterface(const IID& id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (id == IUnknown::iid)
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    else if (id == First::iid)
      *object = static_cast<First*>(this);
    else
      (void)((id == Others::iid ? (*object = static_cast<Others*>(this), true) : false) || ...);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    if (--count_ != 0) return count_;
    Destroy();
    return 0;
  }

protected:
  virtual ~TUnknownImpl() = default;
  // Runs when the last reference goes: deletes the object.
  virtual void Destroy() { delete this; }
  uint32_t UseCount() const { return count_; }

private:
  uint32_t count_ = 0;
};

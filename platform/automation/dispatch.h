// Late-bound calls: members found by name and called with Variants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/unknown.h"
#include "platform/automation/variant.h"

// The locale in which names are looked up and texts converted (English, United States).
constexpr uint32_t LOCALE_EN_US = 1033;

// What a call asks of a member.
enum : uint16_t {
  DISPATCH_METHOD = 0x1,
  DISPATCH_PROPERTYGET = 0x2,
  DISPATCH_PROPERTYPUT = 0x4,
};

// The dispatch id of a name that is not known.
constexpr int32_t DISPID_UNKNOWN = -1;

// The arguments of one call, in the order of the member's arguments; a property put adds the new
// value last.
struct DispParams {
  std::vector<Variant> args;
};

// What a member that raised an error tells (with DISP_E_EXCEPTION).
struct ExcepInfo {
  HRESULT scode = S_OK;  // the member's own failure
  std::u16string source; // the class
  std::u16string description;
};

class IDispatch : public IUnknown {
public:
  static constexpr IID iid{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  // The dispatch ids of member `names[0]` and of its arguments `names[1..count-1]` into `ids`;
  // DISP_E_UNKNOWNNAME (with DISPID_UNKNOWN for each unknown name) when one is unknown.
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, uint32_t locale,
                                int32_t* ids) = 0;
  // Calls member `id` as `flags` asks with `params`; `*result` (when not null) gets its result,
  // empty when it has none. DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH or
  // DISP_E_OVERFLOW (with the argument's index in `*argError`), or DISP_E_EXCEPTION (with
  // `*exception`) when the member raised an error.
  virtual HRESULT Invoke(int32_t id, uint32_t locale, uint16_t flags, const DispParams& params,
                         Variant* result, ExcepInfo* exception, uint32_t* argError) = 0;

protected:
  ~IDispatch() = default;
};

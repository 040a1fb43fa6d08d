// The automation object of one TAutoBase object and its class description.
#pragma once

#include "platform/automation/auto_class.h"

namespace detail {

// Member names are identifiers: letters compare without case, everything else exactly.
bool SameMemberName(std::u16string_view a, std::u16string_view b);

class ServedObject : public TUnknownImpl<IDispatch> {
public:
  ServedObject(TAutoBase* object, const TAutoClass& autoClass, uint32_t destroyAttributes);

  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, uint32_t locale, int32_t* ids) override;
  HRESULT Invoke(int32_t id, uint32_t locale, uint16_t flags, const DispParams& params, Variant* result,
                 ExcepInfo* exception, uint32_t* argError) override;

  // The object died: every later call is refused.
  void Detach() { object_ = nullptr; }

protected:
  ~ServedObject() override;
  // Runs the class's destructor command for a living object, then deletes this.
  void Destroy() override;

private:
  TAutoBase* object_;
  const TAutoClass& class_;
  uint32_t destroyAttributes_;
  ServerTag tag_;
};

} // namespace detail

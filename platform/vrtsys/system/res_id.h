// A string resource of a module as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/winui/base/handles.h"

class ItResId {
public:
  // String `id` of `module` (code-page text); empty when the module has no such string or for no
  // module.
  ItResId(uint32_t id, HINSTANCE module);

  const std::string& Text() const { return text_; }
  operator const char*() const { return text_.c_str(); }
  bool IsEmpty() const { return text_.empty(); }

private:
  std::string text_;
};

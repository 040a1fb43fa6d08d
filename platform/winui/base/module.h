// Modules and their resources.
//
// A module's instance is the address at which its library (or the host program) is mapped. Each
// library registers its resource tables while it is loaded: a static `ModuleResources` object made
// over `ThisInstance()` adds its table at load and removes it at unload. String resources are
// written in UTF-8 in the library's source and held as code-page (CP1251) text, which is what
// `LoadString` gives.
//
// `TModule` is the class library's module object: a named label over an instance, through which a
// library loads its resources. Its name is only a label; no file of that name is looked for.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/dynload/library.h"
#include "platform/winui/base/handles.h"

// The instance of the module that holds `address`; null when no module does.
HINSTANCE InstanceOfAddress(const void* address);
// The instance of a library loaded through dynload; null for a handle not held.
HINSTANCE InstanceOfLibrary(HMODULE library);

namespace {
// The instance of the module whose code calls it. Internal to each translation unit, so that the
// anchor lies in the library (or program) being compiled, never in another; call it from source
// files only, not from inline functions of headers that another module may compile.
inline HINSTANCE ThisInstance() {
  static const char anchor = 0;
  return InstanceOfAddress(&anchor);
}
} // namespace

struct StringResource {
  uint32_t id;
  const char* utf8;
};

// One table of resources of a module, registered from construction to destruction. Several tables
// may serve one instance; for an id in more than one, the table registered last answers.
class ModuleResources {
public:
  ModuleResources(HINSTANCE instance, std::initializer_list<StringResource> strings);
  ~ModuleResources();
  ModuleResources(const ModuleResources&) = delete;
  ModuleResources& operator=(const ModuleResources&) = delete;

  HINSTANCE Instance() const { return instance_; }
  // True when every string was held exactly in the code page (false: "?" stands for something).
  bool Exact() const { return exact_; }
  // The code-page text of string `id`, or null.
  const std::string* FindString(uint32_t id) const;

private:
  HINSTANCE instance_;
  std::map<uint32_t, std::string> strings_;
  bool exact_;
};

// Copies string resource `id` of `instance` (code-page text) into `buffer` of `size` bytes, cut to
// size - 1 bytes and NUL-terminated; returns the bytes copied, 0 (and an empty text) when there is
// no such string.
int32_t LoadString(HINSTANCE instance, uint32_t id, char* buffer, int32_t size);

class TModule {
public:
  TModule(const char* name, HINSTANCE instance);
  virtual ~TModule();
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  const std::string& GetName() const { return name_; }
  HINSTANCE GetHandle() const { return instance_; }
  operator HINSTANCE() const { return instance_; }

  // String resource `id` as LoadString above gives it.
  int32_t LoadString(uint32_t id, char* buffer, int32_t size) const;
  // String resource `id` (code-page text); empty when there is none.
  std::string LoadString(uint32_t id) const;

  // The path of the module's library (or of the host program); empty for an instance not mapped.
  std::string GetModuleFileName() const;
  // The same into `buffer` of `size` bytes, cut to fit and NUL-terminated; the bytes copied.
  int32_t GetModuleFileName(char* buffer, int32_t size) const;

private:
  std::string name_;
  HINSTANCE instance_;
};

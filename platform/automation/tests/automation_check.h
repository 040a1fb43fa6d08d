// Helpers of the automation tests: counted objects, a sink served by name, a registry of the test's own.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/auto_class.h"
#include "platform/registry/registry.h"

namespace automation_check {

// An object with IUnknown only, counting the instances alive.
class Plain : public TUnknownImpl<IUnknown> {
public:
  Plain() { ++Live(); }
  static int& Live() {
    static int live = 0;
    return live;
  }
  uint32_t Count() const { return UseCount(); }

protected:
  ~Plain() override { --Live(); }
};

// A host's sink, served by name: Echo(text): BSTR gives "echo:" and the text; IsSupported(id: long):
// BOOL is true for 5; the read-only property Count: long counts the calls; Raise(): BOOL raises an
// error. Every call is logged.
class Sink : public TAutoBase {
public:
  Sink() { ++Live(); }
  ~Sink() override { --Live(); }
  static int& Live() {
    static int live = 0;
    return live;
  }
  static const TAutoClass& Class();

  std::vector<std::u16string> log;
};

// A registry in memory for one test, current while the object lives.
class ScopedRegistry {
public:
  ScopedRegistry() : old_(SetRegistryStore(&store_)) {}
  ~ScopedRegistry() { SetRegistryStore(old_); }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;
  const RegistryNode& Root() const { return store_.Root(); }

private:
  RegistryMemoryStore store_;
  RegistryStore* old_;
};

// The default text of the key at `path`, or "<missing>".
inline std::string DefaultText(const std::string& path) {
  char buffer[4096];
  uint32_t size = sizeof buffer;
  if (RegQueryValue(HKEY_CLASSES_ROOT, path.c_str(), buffer, &size) != ERROR_SUCCESS) return "<missing>";
  return std::string(buffer);
}

} // namespace automation_check

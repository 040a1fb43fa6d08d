// Helpers of the provider tests: a registry of the test's own, the test connection manager, the
// boxes shown, and a fixture that leaves no binding behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "odmagate/provider/app_definition.h"
#include "odmagate/tests/odma/test_dms.h"
#include "platform/codepage/codepage.h"
#include "platform/dynload/library.h"
#include "platform/registry/registry.h"
#include "platform/winui/window/cursor.h"
#include "platform/winui/window/message_box.h"

namespace odmagate_test {

// The test connection manager in full and without its optional entry points, and a library that
// is no connection manager at all.
inline const std::string dmsPath = ODMA_TEST_DMS;
inline const std::string minimalDmsPath = ODMA_TEST_DMS_MINIMAL;
inline const std::string notAManagerPath = ODMA_NOT_A_MANAGER;

// The file name of a path.
inline std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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

// Writes `path` as the registered library of the connection manager.
inline void RegisterConnectionManager(const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, connectionManagerKey, KEY_ALL_ACCESS, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, connectionManagerValue, REG_SZ, reinterpret_cast<const uint8_t*>(path.c_str()),
                          static_cast<uint32_t>(path.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The control of the test connection manager at `path` while the process has it loaded; null
// otherwise.
inline TestDmsControl* DmsControl(const std::string& path = dmsPath) {
  HMODULE library = GetLoadedLibrary(path);
  if (!library) return nullptr;
  const auto control = reinterpret_cast<TestDmsControlFunction>(GetProcAddress(library, "odma_test_control"));
  FreeLibrary(library); // others hold it loaded
  return control ? control() : nullptr;
}

// The test connection manager loaded by the host (the test) for the object's lifetime, reset.
class LoadedDms {
public:
  explicit LoadedDms(const std::string& path = dmsPath) : library_(LoadLibrary(path)) {
    if (library_) {
      const auto control =
          reinterpret_cast<TestDmsControlFunction>(GetProcAddress(library_, "odma_test_control"));
      control_ = control ? control() : nullptr;
    }
    if (control_) control_->Reset("");
  }
  ~LoadedDms() {
    if (library_) FreeLibrary(library_);
  }
  LoadedDms(const LoadedDms&) = delete;
  LoadedDms& operator=(const LoadedDms&) = delete;

  bool Ok() const { return control_ != nullptr; }
  TestDmsControl* operator->() const { return control_; }

private:
  HMODULE library_;
  TestDmsControl* control_ = nullptr;
};

// The boxes shown since the fixture started.
inline const std::vector<MessageBoxRecord>& Boxes() { return TheMessageBoxRecorder().Boxes(); }

// UTF-8 of code-page text, to compare with what boxes show.
inline std::string Utf8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// A memory registry, no boxes, no cursor changes, and no binding left when the test ends.
class ProviderTest : public ::testing::Test {
protected:
  ProviderTest() {
    TheMessageBoxRecorder().Clear();
    ClearCursorHistory();
    DeleteAppDefinition();
  }
  ~ProviderTest() override {
    DeleteAppDefinition();
    TheMessageBoxRecorder().Clear();
  }

  ScopedRegistry registry_;
};

} // namespace odmagate_test

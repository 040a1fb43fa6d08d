// A fixture of the provider tests: a provider registered with the test connection manager through
// a host's provider sink, a host document sink, and the settings the test writes in its registry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "odmagate/provider/os_provider.h"
#include "odmagate/tests/provider/host_sinks.h"
#include "odmagate/tests/provider/provider_check.h"
#include "odmagate/tests/provider/temp_directory.h"
#include "platform/registry/registry.h"

namespace odmagate_test {

// Writes `text` as the default value of `subKey` below HKEY_CLASSES_ROOT.
inline void WriteDefault(const std::string& subKey, const std::string& text) {
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, subKey.c_str(), REG_SZ, text.c_str(),
                        static_cast<uint32_t>(text.size() + 1)),
            ERROR_SUCCESS);
}

// Writes value `name` of `type` with `data` into the key at `subKey`, created when missing.
inline void WriteValue(const std::string& subKey, const std::string& name, uint32_t type,
                       const std::string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, subKey.c_str(), KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name.c_str(), type, reinterpret_cast<const uint8_t*>(data.data()),
                          static_cast<uint32_t>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

inline void WriteDword(const std::string& subKey, const std::string& name, uint32_t number) {
  WriteValue(subKey, name, REG_DWORD, RegistryValue::Dword(name, number).data);
}

class HostedProviderTest : public ProviderTest {
protected:
  HostedProviderTest() : provider_(new ODMA_OSProvider) {
    RegisterConnectionManager(dmsPath);
    dms_ = std::make_unique<LoadedDms>();
    if (dms_->Ok()) (*dms_)->Reset(directory_.Path());
    hostSink_ = new HostProviderSink;
    hostSink_->answers.docTypes = u"AT";
    sinkObject_ = Serve(hostSink_, HostProviderSink::Class());
    documentSink_ = new HostDocumentSink;
    documentObject_ = Serve(documentSink_, HostDocumentSink::Class());
  }
  ~HostedProviderTest() override {
    provider_->XFSVC_Shutdown();
    provider_.reset();
    documentObject_->Release();
    sinkObject_->Release();
  }

  // Sets the provider sink: the settings are read and the provider registers.
  void Start() {
    ASSERT_TRUE(dms_->Ok());
    ASSERT_TRUE(provider_->XFSVC_SetSink(sinkObject_));
    ASSERT_TRUE(provider_->IsRegistered());
  }
  TestDmsControl& Dms() { return *dms_->operator->(); }
  // Opens `docId` as the host's open command does, in view mode when `readOnly`; its file name.
  std::string Open(const std::string& docId, bool readOnly = false) {
    Dms().ScriptSelection({docId}, readOnly ? ODM_VIEWMODE : ODM_MODIFYMODE);
    EXPECT_EQ(provider_->XFSVC_OpenName(readOnly), 1);
    return provider_->XFSVC_Name();
  }
  const DocIdAndFileName& Record(int32_t index) const { return *provider_->GetDocuments()[index]; }
  // The calls of the log that start with `entry`.
  std::vector<std::string> Calls(const std::string& entry) {
    std::vector<std::string> calls;
    for (const std::string& call : Dms().Log())
      if (call.compare(0, entry.size(), entry) == 0) calls.push_back(call);
    return calls;
  }

  TempDirectory directory_;
  std::unique_ptr<LoadedDms> dms_;
  std::unique_ptr<ODMA_OSProvider> provider_;
  HostProviderSink* hostSink_;
  IDispatch* sinkObject_;
  HostDocumentSink* documentSink_;
  IDispatch* documentObject_;
};

} // namespace odmagate_test

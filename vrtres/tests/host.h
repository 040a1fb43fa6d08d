// The library as a host meets it: loaded by path, its entry point found by name.
#pragma once

#include <gtest/gtest.h>

#include "platform/dynload/library.h"
#include "platform/winui/base/module.h"
#include "vrtres/imgtable/img_table.h"

using ClassFactory = IfImgTable* (*)(unsigned);

// Loads vrtres for each test and gives its reference back afterwards.
class VrtresHost : public ::testing::Test {
protected:
  void SetUp() override {
    library_ = LoadLibrary(VRTRES_LIBRARY);
    ASSERT_NE(library_, nullptr) << GetLastLoadErrorText();
    factory_ = reinterpret_cast<ClassFactory>(GetProcAddress(library_, "_ClassFactoryImp"));
    ASSERT_NE(factory_, nullptr);
    instance_ = InstanceOfLibrary(library_);
  }
  void TearDown() override {
    if (library_) FreeLibrary(library_);
  }

  HMODULE library_ = nullptr;
  ClassFactory factory_ = nullptr;
  HINSTANCE instance_ = nullptr;
};

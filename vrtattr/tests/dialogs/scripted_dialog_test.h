// The fixture of the dialog tests that run scripts: the script installed for each test, every step
// of it used by the end, and the message boxes cleared before and after.
#pragma once

#include <gtest/gtest.h>

#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_box.h"

class ScriptedDialogTest : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
  }
  void TearDown() override {
    EXPECT_EQ(script.PendingSteps(), 0u) << script.Record().Describe();
    script.Uninstall();
    TheMessageBoxRecorder().Clear();
  }
  void ExpectNoRefusal() { EXPECT_TRUE(script.Record().Refused.empty()) << script.Record().Describe(); }

  UserScript script;
};

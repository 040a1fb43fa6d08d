// What the dialog tests share: inline templates, a dialog that keeps the notifications it gets,
// and a fixture with an installed script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"

namespace uitest {

// Control lines of a template, in dialog units.
inline DialogItemTemplate PushButton(int32_t id, const char* text, int32_t x, int32_t y,
                                     bool isDefault = false) {
  return DialogItemTemplate{text, id, "Button", (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                            x,    y,  50,       14};
}
inline DialogItemTemplate EditLine(int32_t id, int32_t x, int32_t y, uint32_t style = 0,
                                   const char* text = "") {
  return DialogItemTemplate{text, id, "Edit", style | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, x, y, 80, 12};
}
inline DialogItemTemplate Label(int32_t id, const char* text, int32_t x, int32_t y) {
  return DialogItemTemplate{text, id, "Static", SS_LEFT, x, y, 60, 8};
}

// A modal dialog template `id` of 200 × 100 units with `items`.
inline DialogTemplate MakeTemplate(uint32_t id, std::vector<DialogItemTemplate> items,
                                   const char* caption = "Test") {
  DialogTemplate t;
  t.Id = id;
  t.Caption = caption;
  t.Style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.FontName = "MS Sans Serif";
  t.PointSize = 8;
  t.X = 10;
  t.Y = 10;
  t.W = 200;
  t.H = 100;
  t.Items = std::move(items);
  return t;
}

// A dialog that keeps every command and notification it gets as "id:code", and runs `onSetup`
// after its set-up.
class ProbeDialog : public TDialog {
public:
  ProbeDialog(TWindow* parent, DialogTemplate t) : TDialog(parent, std::move(t)) {}

  std::vector<std::string> trace;
  std::function<void(ProbeDialog&)> onSetup;

  void SetupWindow() override {
    TDialog::SetupWindow();
    if (onSetup) onSetup(*this);
  }
  bool Find(TEventInfo& info) override {
    if (info.Msg == WM_COMMAND || info.Msg == WM_NOTIFY)
      trace.push_back(std::to_string(info.Id) + ":" + std::to_string(static_cast<int32_t>(info.Notify)));
    return TDialog::Find(info);
  }
  // The trace without the focus notifications of edits, combo and list boxes.
  std::vector<std::string> Changes() const {
    std::vector<std::string> out;
    for (const std::string& t : trace) {
      const std::string code = t.substr(t.find(':') + 1);
      if (code != std::to_string(EN_SETFOCUS) && code != std::to_string(EN_KILLFOCUS)) out.push_back(t);
    }
    return out;
  }
};

// A test with a script installed for its length.
class Scripted : public testing::Test {
protected:
  void SetUp() override {
    TheMessageBoxRecorder().Clear();
    script.Install();
  }
  void TearDown() override { script.Uninstall(); }

  UserScript script;
};

} // namespace uitest

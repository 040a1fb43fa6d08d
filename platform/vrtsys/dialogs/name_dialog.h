// The system library's name prompt: a dialog (template 16910 of vrtsys) with one edit (101), OK
// and Cancel, whose caption is a string of the caller's module.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vrtsys/dialogs/si_dialog.h"

enum : int32_t { nameDialogId = 16910, nameDialogEditId = 101, nameDialogMaxChars = 255 };

class ItNameDialog : public SiDialog {
public:
  // A prompt captioned with string `captionId` of `captionModule` (no caption when it has none),
  // its edit starting with the code-page text `name`, which OK replaces by the text entered (at
  // most nameDialogMaxChars characters, code-page text).
  ItNameDialog(TWindow* parent, uint32_t captionId, HINSTANCE captionModule, std::string& name);

  void SetupWindow() override;
  // OK: takes the edit's text and ends with IDOK.
  void CmOk() override;

private:
  std::string caption_;
  std::string& name_;
};

// Runs the name prompt; true, with `name` the text entered (code-page text), when it closed with
// OK and a name that is not empty; false, `name` unchanged, otherwise.
bool AskName(TWindow* parent, uint32_t captionId, HINSTANCE captionModule, std::string& name);

/*
 * Prompts for a name in a small modal dialog and hands the text back through a string reference.
 * AskName runs the dialog over a copy and passes the result on only when OK brought back a name
 * that is not empty. The dialog keeps the reference for its whole life, so the string must outlive
 * it.
 */
#include "platform/vrtsys/dialogs/name_dialog.h"

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/detail/own_module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/edit.h"

namespace {

const ModuleDialogs
    dialogs(ThisInstance(),
            {DialogTemplate{
                static_cast<uint32_t>(nameDialogId),
                "",
                DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                "MS Sans Serif",
                8,
                0,
                0,
                200,
                60,
                {
                    {"", nameDialogEditId, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 180, 12},
                    {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 35, 50, 14},
                    {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 110, 35, 50, 14},
                }}});

} // namespace

ItNameDialog::ItNameDialog(TWindow* parent, uint32_t captionId, HINSTANCE captionModule, std::string& name)
    : SiDialog(parent, nameDialogId, &detail::VrtsysModule()),
      caption_(TModule("", captionModule).LoadString(captionId)), name_(name) {
  // Made here so that the edit is already a child when SiDialog::SetupWindow turns on the
  // code-page filters.
  new TEdit(this, nameDialogEditId, nameDialogMaxChars + 1);
}

void ItNameDialog::SetupWindow() {
  SiDialog::SetupWindow();
  SetCaption(Cp1251ToUtf8(caption_));
  SetDlgItemTextCp(nameDialogEditId, name_);
}

void ItNameDialog::CmOk() {
  // A child that refuses to close keeps the dialog open and the name untouched.
  if (!CanClose()) return;
  name_ = GetDlgItemTextCp(nameDialogEditId, nameDialogMaxChars);
  EndDialog(IDOK);
}

bool AskName(TWindow* parent, uint32_t captionId, HINSTANCE captionModule, std::string& name) {
  std::string entered = name;
  ItNameDialog dialog(parent, captionId, captionModule, entered);
  if (dialog.Execute() != IDOK || entered.empty()) return false;
  name = entered;
  return true;
}

/*
 * Lets the user edit up to three whole numbers from 0 to 65535 in a dialog built from a template
 * in code. SetupWindow copies the caller's numbers into the edits and attaches the range
 * validators. CmOk writes them back through the caller's pointers once the validators accept, so
 * Cancel leaves them as they were.
 */
#include "vrtattr/dialogs/key_dialog.h"

#include <string>

#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/dialogs/detail/column_rules.h"
#include "vrtattr/dialogs/detail/placement.h"
#include "vrtattr/model/module.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t editStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr int32_t keyChars = 254;
constexpr int32_t keyMax = 65535;
// The index ties the arrays together: control keyIds[i] is edits_[i] and shows *keys_[i].
constexpr int32_t keyIds[3] = {idKeyFirst, idKeySecond, idKeyThird};

// Each label stands directly before its edit because a label's mnemonic moves the focus to the
// next control; Alt+В thus reaches the second edit.
const ModuleDialogs
    dialogs(ThisInstance(),
            {
                DialogTemplate{static_cast<uint32_t>(idKeyDlg),
                               "Поля ключей атрибута",
                               dialogStyle,
                               "MS Sans Serif",
                               8,
                               0,
                               0,
                               160,
                               96,
                               {
                                   {"Ключи", idKeyGroup, "Button", BS_GROUPBOX, 6, 4, 148, 62},
                                   {"п&ервое поле", -1, "Static", SS_LEFT, 12, 18, 60, 10},
                                   {"", idKeyFirst, "Edit", editStyle, 76, 16, 70, 12},
                                   {"&второе поле", -1, "Static", SS_LEFT, 12, 32, 60, 10},
                                   {"", idKeySecond, "Edit", editStyle, 76, 30, 70, 12},
                                   {"&третье поле", -1, "Static", SS_LEFT, 12, 46, 60, 10},
                                   {"", idKeyThird, "Edit", editStyle, 76, 44, 70, 12},
                                   {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 74, 50, 14},
                                   {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 90, 74, 50, 14},
                               }},
            });

} // namespace

KeyDlg::KeyDlg(TWindow* parent, uint32_t resource, bool* changed, uint32_t* first, uint32_t* second,
               uint32_t* third, int32_t x, int32_t y, bool readOnly)
    : SiDialog(parent, resource, GetAtrModule()), changed_(changed), keys_{first, second, third}, x_(x),
      y_(y), readOnly_(readOnly) {
  for (int i = 0; i < 3; ++i) edits_[i] = new TEdit(this, keyIds[i], keyChars + 1);
}

KeyDlg::~KeyDlg() = default;

void KeyDlg::SetupWindow() {
  SiDialog::SetupWindow();
  for (int i = 0; i < 3; ++i) {
    edits_[i]->SendMessage(EM_SETREADONLY, readOnly_ ? 1 : 0);
    edits_[i]->SetValidator(new TRangeValidator(0, keyMax));
    // A missing key shows as 0, and CmOk skips it when writing back.
    SetDlgItemTextCp(keyIds[i], std::to_string(keys_[i] ? *keys_[i] : 0u));
  }
  detail::MoveCornerTo(*this, x_, y_);
  // CmOk doesn't test readOnly_ itself; the disabled button is what keeps a read-only dialog from
  // writing the keys.
  if (readOnly_) EnableDlgItem(IDOK, false);
}

bool KeyDlg::Find(TEventInfo& info) { return SiDialog::Find(info); }

void KeyDlg::CmOk() {
  // The validators decide first, so that a refused OK leaves the keys and the changed byte alone.
  if (!CanClose()) return;
  for (int i = 0; i < 3; ++i)
    if (keys_[i])
      *keys_[i] = static_cast<uint32_t>(detail::ReadWhole(GetDlgItemTextCp(keyIds[i], keyChars), 0, keyMax));
  // Set on every accepted OK, even if the numbers are the same as before: 7 confirmed as 7 still
  // counts as a change. The caller may pass null when it doesn't need to know.
  if (changed_) *changed_ = true;
  EndDialog(IDOK);
}

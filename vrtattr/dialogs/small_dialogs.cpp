/*
 * Holds three small modal dialogs, for entering a password, choosing what to do with a type that
 * already exists, and editing a column's key byte, plus a message telling whether a type is text
 * or a number. The dialogs share one path: the constructor takes the caller's variables,
 * SetupWindow fills the controls once the base has created them, and a command writes the answer
 * back before it ends the dialog. The overwrite dialog answers through both its exit code and a
 * flag, so its caller needs the two together.
 */
#include "vrtattr/dialogs/small_dialogs.h"

#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/vrtsys/dialogs/low_range_validator.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/window.h"
#include "vrtattr/model/module.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Labels with id -1 are fixed text; a control the code fills or reads needs an id of its own. In
// the overwrite dialog, replacing is the default button, so Enter chooses it unless another button
// has the focus.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{static_cast<uint32_t>(idPasswordDlg),
                       "Введите новый пароль",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       180,
                       60,
                       {
                           {"", idPasswordEdit, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD,
                            10, 10, 160, 12},
                           {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 35, 50, 14},
                           {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 100, 35, 50, 14},
                       }},
        DialogTemplate{
            static_cast<uint32_t>(idOverWriteTypeDlg),
            "Сохранение типа атрибута",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            240,
            110,
            {
                {"Редактируемый тип ", -1, "Static", SS_LEFT, 10, 8, 80, 10},
                {"", idOverWriteTypeName, "Static", SS_LEFT, 90, 8, 140, 10},
                {"уже существует в  ", -1, "Static", SS_LEFT, 10, 20, 80, 10},
                {"", idOverWritePlaceName, "Static", SS_LEFT, 90, 20, 140, 10},
                {"Выберите команду :", -1, "Static", SS_LEFT, 10, 34, 120, 10},
                {"&Добавить вместо старого", idOverWriteReplace, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 10,
                 48, 140, 14},
                {"Добавить с &сохранением старого", idOverWriteKeep, "Button", BS_PUSHBUTTON | WS_TABSTOP, 10,
                 66, 140, 14},
                {"&Не добавлять ", idOverWriteCancel, "Button", BS_PUSHBUTTON | WS_TABSTOP, 10, 84, 140, 14},
                {"С&правка", IDHELP, "Button", BS_PUSHBUTTON | WS_TABSTOP, 170, 84, 60, 14},
            }},
        DialogTemplate{
            static_cast<uint32_t>(idColumnKeyDlg),
            "Редактирование ключа поля атрибута",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            200,
            70,
            {
                {"", idColumnKeyName, "Static", SS_LEFT, 10, 8, 180, 10},
                {"Ключ поля", idColumnKeyLabel, "Static", SS_LEFT, 10, 24, 60, 10},
                {"", idColumnKeyEdit, "Edit", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 80, 22, 60, 12},
                {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 48, 50, 14},
                {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 110, 48, 50, 14},
            }},
    });

// The order and types of the placeholders are part of each string's contract: the range messages
// take the lower limit and then the upper one, as %ld for integers and %g for reals.
const ModuleResources
    strings(ThisInstance(),
            {
                {idsWrongPassword, "Пароль некорректен"},
                {idsEnterPasswordOf, "Введите пароль %s"},
                {16118, "Ошибка ввода действительного числа"},
                {16120, "Ошибка ввода целого числа. \n Разрешенный диапазон: %ld .. %ld."},
                {16121, "Ошибка ввода действительного числа. \n Разрешенный диапазон: %g .. %g."},
                {idsInDocument, " документе"},
                {idsTypeIsText, "Тип \"%s\" является строкой текста"},
                {idsTypeIsNumber, "Тип \"%s\" является числом"},
            });

} // namespace

// ---- PasswordDlg ----

PasswordDlg::PasswordDlg(TWindow* parent, uint32_t resource, uint32_t captionId, std::string& result,
                         std::string name, int32_t x, int32_t y)
    : SiDialog(parent, resource, GetAtrModule()), result_(result), captionId_(captionId),
      name_(std::move(name)), x_(x), y_(y) {
  // The parent window owns the edit control, so no pointer is kept. Its size is one above the
  // count CmOk reads back; change the two together.
  new TEdit(this, idPasswordEdit, passwordMaxChars + 1);
}

PasswordDlg::~PasswordDlg() = default;

void PasswordDlg::SetupWindow() {
  SiDialog::SetupWindow();
  // Caption id 0 keeps the template's own title. With idsEnterPasswordOf and the name "A" the
  // title becomes "Введите пароль A".
  if (captionId_ != 0) SetCaption(Cp1251ToUtf8(FormatText(GetAtrModule()->LoadString(captionId_), {name_})));
  // The dialog is moved when either coordinate passes its threshold: (6, 0) moves it to exactly
  // that point, while (5, 60) leaves it where the base put it. The flags make the null window and
  // the zero sizes ignored.
  if (x_ > 5 || y_ > 60) SetWindowPos(nullptr, x_, y_, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetDlgItemTextCp(idPasswordEdit, "");
}

bool PasswordDlg::Find(TEventInfo& info) { return SiDialog::Find(info); }

// The result is assigned only once CanClose agrees, so a refusal or a cancel leaves the caller's
// string as it was. No validator is set on the box here, and an empty text is stored like any
// other.
void PasswordDlg::CmOk() {
  if (!CanClose()) return;
  result_ = GetDlgItemTextCp(idPasswordEdit, passwordMaxChars);
  EndDialog(IDOK);
}

// ---- OverWriteTypeDlg ----

const TResponseTableEntry OverWriteTypeDlg::table_[] = {
    EvCommand<OverWriteTypeDlg, &OverWriteTypeDlg::CmReplace>(idOverWriteReplace),
    EvCommand<OverWriteTypeDlg, &OverWriteTypeDlg::CmKeep>(idOverWriteKeep),
    EvCommand<OverWriteTypeDlg, &OverWriteTypeDlg::CmSkip>(idOverWriteCancel),
    {},
};

OverWriteTypeDlg::OverWriteTypeDlg(TWindow* parent, uint32_t resource, char* replace, std::string typeName,
                                   std::string& placeName)
    : SiDialog(parent, resource, GetAtrModule()), replace_(replace), typeName_(std::move(typeName)),
      placeName_(placeName) {
  // Cleared up front, so that the flag is 1 only after CmReplace; the other ways out need not
  // touch it.
  if (replace_) *replace_ = 0;
}

OverWriteTypeDlg::~OverWriteTypeDlg() = default;

void OverWriteTypeDlg::SetupWindow() {
  SiDialog::SetupWindow();
  SetDlgItemTextCp(idOverWriteTypeName, typeName_);
  // The place completes the label "уже существует в" to its left. An empty name is replaced by the
  // word for the document, so the sentence still reads whole.
  SetDlgItemTextCp(idOverWritePlaceName,
                   placeName_.empty() ? GetAtrModule()->LoadString(idsInDocument) : placeName_);
}

// The dialog's own table is asked first; commands it does not list go on to the base.
bool OverWriteTypeDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

// Replacing is IDOK with the flag at 1. A null flag pointer is allowed, but the exit code alone
// then does not tell replacing from keeping.
void OverWriteTypeDlg::CmReplace() {
  if (replace_) *replace_ = 1;
  EndDialog(IDOK);
}

// Keeping the old type is also IDOK, with the flag still at the 0 set by the constructor.
void OverWriteTypeDlg::CmKeep() { EndDialog(IDOK); }

// Not adding ends with IDCANCEL, and the flag stays 0 here too.
void OverWriteTypeDlg::CmSkip() { EndDialog(IDCANCEL); }

// ---- ColumnKeyDialog ----

ColumnKeyDialog::ColumnKeyDialog(TWindow* parent, std::string& columnName, unsigned char* key)
    : SiDialog(parent, idColumnKeyDlg, GetAtrModule()), columnName_(columnName), key_(key) {
  auto* edit = new TEdit(this, idColumnKeyEdit, 19);
  // The range stops at 254 because 255 is no ordinary key: SetupWindow treats it like a missing
  // one. The edit takes over the validator.
  edit->SetValidator(new ItLowRangeValidator(int32_t{0}, int32_t{254}));
}

ColumnKeyDialog::~ColumnKeyDialog() = default;

void ColumnKeyDialog::SetupWindow() {
  SiDialog::SetupWindow();
  // A null pointer and the value 255 are both shown as 0, other keys as they are. The int32_t
  // matters: it makes the byte print as a number, so key 65 appears as "65".
  const int32_t shown = (!key_ || *key_ == 255) ? 0 : *key_;
  SetDlgItemTextCp(idColumnKeyEdit, std::to_string(shown));
  SetDlgItemTextCp(idColumnKeyName, columnName_);
}

bool ColumnKeyDialog::Find(TEventInfo& info) { return SiDialog::Find(info); }

// CanClose comes first so that the box's validator can refuse the text while the dialog is still
// open; the key is then untouched.
void ColumnKeyDialog::CmOk() {
  if (!CanClose()) return;
  const std::string text = GetDlgItemTextCp(idColumnKeyEdit, 18);
  // Base 10 is fixed, so "010" gives 10 and not an octal 8; a text without digits gives 0. The
  // mask keeps the low byte, which leaves 0 to 254 unchanged. With a null key the dialog still
  // ends with IDOK and stores nothing.
  if (key_) *key_ = static_cast<unsigned char>(std::strtol(text.c_str(), nullptr, 10) & 0xFF);
  EndDialog(IDOK);
}

// Runs the dialog to its end, so the name and the key need to live only for this call. True means
// OK was accepted; otherwise the key keeps its old value.
bool EditColumnKey(TWindow* parent, std::string& columnName, unsigned char* key) {
  ColumnKeyDialog dialog(parent, columnName, key);
  return dialog.Execute() == IDOK;
}

// Returns true when a message was shown, so a caller can tell a plain text or number type from the
// rest. Null kinds, a negative index and kinds other than 0 and 1 give false silently. The upper
// end of the index is not tested: it must lie inside the array. With kinds {3, 1} and the name
// "A", index 1 shows that "A" is a number, and index 0 returns false.
bool ShowTypeKindMessage(const unsigned char* kinds, int32_t index, const std::string& name) {
  if (!kinds || index < 0) return false;
  const unsigned char kind = kinds[index];
  if (kind != 0 && kind != 1) return false;
  const std::string text =
      FormatText(GetAtrModule()->LoadString(kind == 0 ? idsTypeIsText : idsTypeIsNumber), {name});
  SysMessageBox(text.c_str(), nullptr, MB_ICONINFORMATION | MB_OK);
  return true;
}

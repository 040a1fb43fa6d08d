/*
 * Three dialogs that edit a table column's description: the kind of its values, their range or
 * length, and the list of permitted strings. The first two work directly on the column's header,
 * the third on an array of strings that it rewrites on OK. Numeric edits get a validator at set-up
 * that is handed the address of an error flag, and OK or Add looks at the flag before reading the
 * text. In the kind dialog some choices change the header at once, while the kind itself is
 * written only on OK, so its handlers can still compare with the old kind.
 */
#include "vrtattr/dialogs/column_dialogs.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/base/module.h"
#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/controls/button.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/controls/list_box.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/dialogs/detail/column_rules.h"
#include "vrtattr/dialogs/detail/placement.h"
#include "vrtattr/dialogs/validators.h"
#include "vrtattr/model/header.h"
#include "vrtattr/model/module.h"

namespace {

constexpr uint32_t dialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr uint32_t radioStyle = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr uint32_t editStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr int32_t keyChars = 20;
constexpr int32_t boundChars = 254;
constexpr double realBound = 1.7e307;

// WS_GROUP on the first radio button and on the check box after the last one bounds the group in
// which the automatic radio buttons clear each other. In the list dialog the default button is
// Add, so Enter adds the typed string, and OK has an id of its own that the response table maps.
const ModuleDialogs dialogs(
    ThisInstance(),
    {
        DialogTemplate{static_cast<uint32_t>(idTypeColAtrDlg),
                       "Тип значений колонки",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       200,
                       130,
                       {
                           {"Тип значений", -1, "Button", BS_GROUPBOX, 6, 4, 90, 70},
                           {"&целый", idKindInteger, "Button", radioStyle | WS_GROUP, 12, 16, 80, 12},
                           {"&действительный", idKindReal, "Button", radioStyle, 12, 30, 80, 12},
                           {"&строка", idKindString, "Button", radioStyle, 12, 44, 80, 12},
                           {"&запись", idKindRecord, "Button", radioStyle, 12, 58, 80, 12},
                           {"Зап&олнение из списка", idKindFromList, "Button",
                            BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 104, 16, 90, 12},
                           {"Ключ п&оля", -1, "Static", SS_LEFT, 104, 40, 44, 10},
                           {"", idKindFieldKey, "Edit", editStyle, 150, 38, 40, 12},
                           {"", idKindCType, "Static", SS_LEFT, 6, 80, 188, 10},
                           {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 106, 50, 14},
                           {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 80, 106, 50, 14},
                           {"С&правка", IDHELP, "Button", BS_PUSHBUTTON | WS_TABSTOP, 140, 106, 50, 14},
                       }},
        DialogTemplate{static_cast<uint32_t>(idRangeValColAtrDlg),
                       "Диапазон значений",
                       dialogStyle,
                       "MS Sans Serif",
                       8,
                       0,
                       0,
                       170,
                       90,
                       {
                           {"&Минимум", idRangeMinLabel, "Static", SS_LEFT, 8, 10, 50, 10, true},
                           {"", idRangeMin, "Edit", editStyle, 62, 8, 100, 12, true},
                           {"Ма&ксимум", idRangeMaxLabel, "Static", SS_LEFT, 8, 28, 50, 10, true},
                           {"", idRangeMax, "Edit", editStyle, 62, 26, 100, 12, true},
                           {"&Длина строки", idRangeLengthLabel, "Static", SS_LEFT, 8, 46, 50, 10, true},
                           {"", idRangeLength, "Edit", editStyle, 62, 44, 100, 12, true},
                           {"OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 68, 50, 14},
                           {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 100, 68, 50, 14},
                       }},
        DialogTemplate{
            static_cast<uint32_t>(idLstStringDlg),
            "Список значений",
            dialogStyle,
            "MS Sans Serif",
            8,
            0,
            0,
            200,
            150,
            {
                {"", idListEntry, "Edit", editStyle, 8, 8, 120, 12},
                {"", idListBox, "ListBox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 8, 26, 120, 116},
                {"&Добавить", idListAdd, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 138, 8, 54, 14},
                {"&Удалить", idListDelete, "Button", BS_PUSHBUTTON | WS_TABSTOP, 138, 26, 54, 14},
                {"OK", idListOk, "Button", BS_PUSHBUTTON | WS_TABSTOP, 138, 110, 54, 14},
                {"Отмена", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 138, 128, 54, 14},
            }},
    });

const ModuleResources strings(ThisInstance(),
                              {
                                  {idsCTypeName, "Соответствует в языке С - \"%s\""},
                                  {idsDestroyValueList, "Список значений будет уничтожен! Уничтожить ?"},
                              });

// The callers rely on bit 0x08 being set for the kinds without a numeric range, so a new kind has
// to respect it.
constexpr bool IsTextOrRecord(unsigned char kind) { return (kind & 0x08) != 0; }

std::string Whole(long value) { return std::to_string(value); }

std::string Real(double value) {
  char buffer[64];
  // %g writes six significant digits: 0.25 appears as 0.25 and 1234567 as 1.23457e+06.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// A record's fields as a new record gets them: two default headers.
PArray<StHeader>* DefaultFields() {
  // The array is passed straight to SetFieldHeaders and is not deleted by the code here.
  auto* fields = new PArray<StHeader>();
  fields->Add(new StHeader());
  fields->Add(new StHeader());
  return fields;
}

// Shows the message of an edit whose validator refused its text; true when it did.
bool ReportRefused(TEdit* edit, char error) {
  if (!error || !edit) return false;
  // The flag is only a mark left by the validator; checking again with `true` makes the edit
  // report the error to the user, and the focus then returns to the text to be corrected.
  edit->IsValid(true);
  edit->SetFocus();
  return true;
}

} // namespace

// ---- TypeColAtrDlg ----

const TResponseTableEntry TypeColAtrDlg::table_[] = {
    EvCommand<TypeColAtrDlg, &TypeColAtrDlg::CmInteger>(idKindInteger),
    EvCommand<TypeColAtrDlg, &TypeColAtrDlg::CmReal>(idKindReal),
    EvCommand<TypeColAtrDlg, &TypeColAtrDlg::CmString>(idKindString),
    EvCommand<TypeColAtrDlg, &TypeColAtrDlg::CmRecord>(idKindRecord),
    EvCommand<TypeColAtrDlg, &TypeColAtrDlg::CmFromList>(idKindFromList),
    {},
};

TypeColAtrDlg::TypeColAtrDlg(TWindow* parent, StHeader& header, int32_t x, int32_t y, bool allowRecord)
    : SiDialog(parent, idTypeColAtrDlg, GetAtrModule()), x_(x), y_(y), allowRecord_(allowRecord),
      header_(header) {
  // The buttons are reached later by their ids, so their pointers are not kept; the key edit's
  // pointer is, for its validator.
  new TRadioButton(this, idKindInteger);
  new TRadioButton(this, idKindReal);
  new TRadioButton(this, idKindString);
  new TRadioButton(this, idKindRecord);
  new TCheckBox(this, idKindFromList);
  keyEdit_ = new TEdit(this, idKindFieldKey, keyChars + 1);
}

TypeColAtrDlg::~TypeColAtrDlg() = default;

void TypeColAtrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  const bool list = header_.HasValueList();
  SendDlgItemMessage(idKindFromList, BM_SETCHECK, list ? BST_CHECKED : BST_UNCHECKED);
  const unsigned char kind = header_.GetKind();
  // Integer is the fallback: every kind that is not real, string or record checks this button,
  // whatever its width.
  int32_t checked = idKindInteger;
  if (kind == colFloat || kind == colDouble)
    checked = idKindReal;
  else if (kind == colString)
    checked = idKindString;
  else if (kind == colRecord)
    checked = idKindRecord;
  SendDlgItemMessage(checked, BM_SETCHECK, BST_CHECKED);
  detail::PlaceAtPoint(*this, x_, y_);
  // While a value list exists the kind is locked, here as well as in CmFromList.
  EnableKinds(!list);
  keyEdit_->SetValidator(new TLongRangeValidator(0, 254, &keyError_));
  // 255 lies outside the validator's range of 0 to 254, so it is replaced by 0 before the key is
  // shown.
  if (header_.GetFieldKey() == 255) header_.SetFieldKey(0);
  SetDlgItemTextCp(idKindFieldKey, Whole(header_.GetFieldKey()));
  ShowCType(kind);
}

bool TypeColAtrDlg::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void TypeColAtrDlg::CmOk() {
  // Leaving here keeps the dialog open with the key, the kind and the fields of the header
  // unchanged.
  if (ReportRefused(keyEdit_, keyError_)) return;
  header_.SetFieldKey(static_cast<unsigned char>(detail::ReadWhole(
      GetDlgItemTextCp(idKindFieldKey, keyChars), 0, std::numeric_limits<unsigned char>::max())));
  const unsigned char kind = header_.GetKind();
  unsigned char next = kind;
  if (SendDlgItemMessage(idKindInteger, BM_GETCHECK) == BST_CHECKED) {
    // An integer kind the column already has is kept: colLong stays colLong, while a column that
    // was a string or a real becomes colInt. The test depends on the integer kinds lying between
    // colChar and colLong.
    if (kind < colChar || kind > colLong) next = colInt;
  } else if (SendDlgItemMessage(idKindReal, BM_GETCHECK) == BST_CHECKED) {
    // In the same way colDouble survives, and only a column that was not real becomes colFloat.
    if (kind != colFloat && kind != colDouble) next = colFloat;
  } else if (SendDlgItemMessage(idKindString, BM_GETCHECK) == BST_CHECKED) {
    next = colString;
  } else if (SendDlgItemMessage(idKindRecord, BM_GETCHECK) == BST_CHECKED) {
    next = colRecord;
  }
  header_.SetKind(next);
  // These two lines keep the rule that a record has field headers and no other kind does. A column
  // that was a record already keeps the fields it has.
  if (next != colRecord && header_.GetFieldHeaders()) header_.SetFieldHeaders(nullptr);
  if (next == colRecord && !header_.GetFieldHeaders()) header_.SetFieldHeaders(DefaultFields());
  EndDialog(IDOK);
}

void TypeColAtrDlg::CmInteger() {
  EnableDlgItem(idKindFromList, true);
  // The header still holds the old kind here. Coming from a string or record, the bounds are reset
  // to 0; coming from a real kind they are kept, so a range of 1 to 10 survives the change.
  if (IsTextOrRecord(header_.GetKind())) {
    header_.SetMin(0.0);
    header_.SetMax(0.0);
  }
  ShowCType(colInt);
}

void TypeColAtrDlg::CmReal() {
  EnableDlgItem(idKindFromList, true);
  // Mirrors CmInteger: bounds entered for an integer column carry over to a real one.
  if (IsTextOrRecord(header_.GetKind())) {
    header_.SetMin(0.0);
    header_.SetMax(0.0);
  }
  ShowCType(colFloat);
}

void TypeColAtrDlg::CmString() {
  EnableDlgItem(idKindFromList, true);
  // The length is reset only when the column was not a string, so clicking another kind and then
  // back to string keeps it.
  if (header_.GetKind() != colString) header_.SetMaxLength(0);
  ShowCType(colString);
}

void TypeColAtrDlg::CmRecord() {
  // A record takes no value list. The reverse holds too, because the record button is disabled as
  // long as a list exists.
  EnableDlgItem(idKindFromList, false);
  ShowCType(colRecord);
}

void TypeColAtrDlg::CmFromList() {
  const bool checked = SendDlgItemMessage(idKindFromList, BM_GETCHECK) == BST_CHECKED;
  if (checked) {
    // The empty list is attached to the header right away, not on OK, and from then on the kind
    // cannot be changed.
    header_.SetValueList(new PArray<std::string>());
    EnableKinds(false);
    return;
  }
  if (!header_.HasValueList()) return;
  const std::string question = GetAtrModule()->LoadString(idsDestroyValueList);
  if (SysMessageBox(question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    header_.SetValueList(nullptr);
    EnableKinds(true);
  } else {
    // The automatic check box has already cleared itself by the time of the question, so answering
    // No has to set the mark again. BM_SETCHECK sends no click, so this handler is not entered a
    // second time.
    SendDlgItemMessage(idKindFromList, BM_SETCHECK, BST_CHECKED);
  }
}

void TypeColAtrDlg::ShowCType(unsigned char kind) {
  SetDlgItemTextCp(idKindCType, FormatText(GetAtrModule()->LoadString(idsCTypeName),
                                           {std::string(detail::CTypeName(kind))}));
}

void TypeColAtrDlg::EnableKinds(bool enable) {
  EnableDlgItem(idKindInteger, enable);
  EnableDlgItem(idKindReal, enable);
  EnableDlgItem(idKindString, enable);
  // The record button needs the caller's permission as well, so unlocking the kinds never enables
  // it for a column that may not be a record.
  EnableDlgItem(idKindRecord, enable && allowRecord_);
}

// ---- RangeValColAtrDlg ----

RangeValColAtrDlg::RangeValColAtrDlg(TWindow* parent, uint32_t resource, StHeader& header, int32_t x,
                                     int32_t y)
    : SiDialog(parent, resource, GetAtrModule()), x_(x), y_(y), header_(header) {
  // All three edits are created for every kind; set-up shows the ones that apply and gives only
  // those a validator.
  minEdit_ = new TEdit(this, idRangeMin, boundChars + 1);
  maxEdit_ = new TEdit(this, idRangeMax, boundChars + 1);
  lengthEdit_ = new TEdit(this, idRangeLength, boundChars + 1);
}

RangeValColAtrDlg::~RangeValColAtrDlg() = default;

void RangeValColAtrDlg::SetupWindow() {
  SiDialog::SetupWindow();
  // Everything is hidden first, and the controls that fit the kind are shown once it is known.
  for (const int32_t id :
       {idRangeMinLabel, idRangeMaxLabel, idRangeMin, idRangeMax, idRangeLengthLabel, idRangeLength})
    ::ShowWindow(GetDlgItem(id), SW_HIDE);
  const unsigned char kind = header_.GetKind();
  if (kind >= colChar && kind <= colLong) {
    // The header stores the bounds as doubles; for an integer kind they are cut to whole numbers
    // for display.
    SetDlgItemTextCp(idRangeMin, Whole(detail::TruncateToLong(header_.GetMin())));
    SetDlgItemTextCp(idRangeMax, Whole(detail::TruncateToLong(header_.GetMax())));
    constexpr int32_t low = std::numeric_limits<int32_t>::min();
    constexpr int32_t high = std::numeric_limits<int32_t>::max();
    minEdit_->SetValidator(new TLongRangeValidator(low, high, &minError_));
    maxEdit_->SetValidator(new TLongRangeValidator(low, high, &maxError_));
  } else if (kind == colFloat || kind == colDouble) {
    SetDlgItemTextCp(idRangeMin, Real(header_.GetMin()));
    SetDlgItemTextCp(idRangeMax, Real(header_.GetMax()));
    minEdit_->SetValidator(new TFloatValidator(-realBound, realBound, &minError_));
    maxEdit_->SetValidator(new TFloatValidator(-realBound, realBound, &maxError_));
  } else if (kind == colString) {
    SetDlgItemTextCp(idRangeLength, Whole(header_.GetMaxLength()));
    // A length of 0, which CmString sets for a new string column, lies outside this range of 1 to
    // 4000.
    lengthEdit_->SetValidator(new TLongRangeValidator(1, 4000, &lengthError_));
  } else {
    // Kinds with neither a range nor a length, such as a record, leave nothing to edit, so the
    // dialog ends as cancelled.
    EndDialog(IDCANCEL);
    return;
  }
  const bool numeric = kind != colString;
  for (const int32_t id : {idRangeMinLabel, idRangeMaxLabel, idRangeMin, idRangeMax})
    ::ShowWindow(GetDlgItem(id), numeric ? SW_SHOW : SW_HIDE);
  for (const int32_t id : {idRangeLengthLabel, idRangeLength})
    ::ShowWindow(GetDlgItem(id), numeric ? SW_HIDE : SW_SHOW);
  detail::PlaceAtPoint(*this, x_, y_);
}

bool RangeValColAtrDlg::Find(TEventInfo& info) { return SiDialog::Find(info); }

bool RangeValColAtrDlg::EvInitDialog(HWND focus) {
  SiDialog::EvInitDialog(focus);
  // Set-up may have ended the dialog for such a kind, so the handle is checked before the focus is
  // moved.
  if (!GetHandle()) return false;
  ::SetFocus(GetDlgItem(IsTextOrRecord(header_.GetKind()) ? idRangeLength : idRangeMin));
  // False tells the dialog manager that the focus is already set; with true it would move it to a
  // control of its own choice.
  return false;
}

void RangeValColAtrDlg::CmOk() {
  // Every refused edit shows its message; none of them changes the header.
  bool refused = false;
  // ReportRefused stands before the `||`, so it runs for every edit even after one was refused.
  // The minimum comes last and so ends up with the focus when several are wrong.
  for (const auto& [edit, error] :
       {std::pair{lengthEdit_, lengthError_}, std::pair{maxEdit_, maxError_}, std::pair{minEdit_, minError_}})
    refused = ReportRefused(edit, error) || refused;
  if (refused) return;
  const unsigned char kind = header_.GetKind();
  if (kind >= colChar && kind <= colDouble) {
    double min = detail::ReadReal(GetDlgItemTextCp(idRangeMin, boundChars));
    double max = detail::ReadReal(GetDlgItemTextCp(idRangeMax, boundChars));
    // Bounds typed the wrong way round are put in order: 10 and 3 are stored as 3 and 10. This has
    // to precede the kind's choice, which takes them as minimum and maximum.
    if (min > max) std::swap(min, max);
    header_.SetMin(min);
    header_.SetMax(max);
    header_.SetKind(detail::FitKindToRange(kind, min, max));
  } else if (kind == colString) {
    header_.SetMaxLength(static_cast<uint16_t>(detail::ReadWhole(GetDlgItemTextCp(idRangeLength, boundChars),
                                                                 0, std::numeric_limits<uint16_t>::max())));
  }
  EndDialog(IDOK);
}

// ---- LstString ----

const TResponseTableEntry LstString::table_[] = {
    EvCommand<LstString, &LstString::CmAdd>(idListAdd),
    EvCommand<LstString, &LstString::CmDelete>(idListDelete),
    EvCommand<LstString, &LstString::CmOk>(idListOk),
    {},
};

// The mask leaves the bare kind, so that the switch in SetupWindow can compare it with the plain
// kind constants.
LstString::LstString(TWindow* parent, uint32_t resource, bool readOnly, PArray<std::string>& list,
                     unsigned char kind, int32_t x, int32_t y)
    : SiDialog(parent, resource, GetAtrModule()), list_(list), kind_(kind & columnKindMask), x_(x), y_(y),
      readOnly_(readOnly) {
  listBox_ = new TListBox(this, idListBox);
  entry_ = new TEdit(this, idListEntry, boundChars + 1);
}

LstString::~LstString() = default;

void LstString::SetupWindow() {
  SiDialog::SetupWindow();
  // The array holds CP1251 text and the list box UTF-8; CmOk converts back. Null strings get no
  // line, so they are gone after OK.
  for (const std::string* text : list_)
    if (text) listBox_->AddString(Cp1251ToUtf8(*text));
  constexpr int32_t low = std::numeric_limits<int32_t>::min();
  constexpr int32_t high = std::numeric_limits<int32_t>::max();
  // The validator follows the column's kind, so a list for colChar accepts -128 to 127. For
  // colUnsignedInt the upper limit is that of a signed 32-bit number, 2147483647.
  switch (kind_) {
  case colChar:
    entry_->SetValidator(new TLongRangeValidator(-128, 127, &entryError_));
    break;
  case colUnsignedChar:
    entry_->SetValidator(new TLongRangeValidator(0, 255, &entryError_));
    break;
  case colUnsignedInt:
    entry_->SetValidator(new TLongRangeValidator(0, high, &entryError_));
    break;
  case colFloat:
    entry_->SetValidator(new TFloatValidator(-3.4e37, 3.4e37, &entryError_));
    break;
  case colDouble:
    entry_->SetValidator(new TFloatValidator(-realBound, realBound, &entryError_));
    break;
  case colInt:
  case colLong:
    entry_->SetValidator(new TLongRangeValidator(low, high, &entryError_));
    break;
  // Other kinds, strings among them, get no validator, and their entries are taken as typed.
  default:
    break;
  }
  detail::PlaceAtPoint(*this, x_, y_);
  // Read-only disables the entry, Add and Delete but not OK, which then writes the same lines
  // back.
  if (readOnly_) {
    EnableDlgItem(idListEntry, false);
    EnableDlgItem(idListAdd, false);
    EnableDlgItem(idListDelete, false);
  }
}

bool LstString::Find(TEventInfo& info) { return SearchEntries(table_, info) || SiDialog::Find(info); }

void LstString::CmOk() {
  // The array is changed only here, so Cancel leaves it alone. It is rebuilt in the order of the
  // lines, which the list box keeps because it has no LBS_SORT.
  list_.Flush(defDelete);
  for (int32_t i = 0; i < listBox_->GetCount(); ++i)
    list_.Add(new std::string(Utf8ToCp1251(listBox_->GetString(i))));
  EndDialog(IDOK);
}

void LstString::CmAdd() {
  if (ReportRefused(entry_, entryError_)) return;
  const std::string text = entry_->GetText(boundChars);
  // The text goes in before the selected line, or at the end (-1) when none is selected: with A,
  // B, C and B selected, X gives A, X, B, C. Empty text adds nothing, and duplicates are accepted.
  if (!text.empty())
    listBox_->InsertString(text, listBox_->GetSelIndex() >= 0 ? listBox_->GetSelIndex() : -1);
  entry_->Clear();
  entry_->SetFocus();
}

void LstString::CmDelete() {
  // The index is negative when no line is selected, and Delete then does nothing.
  const int32_t selected = listBox_->GetSelIndex();
  if (selected >= 0) listBox_->DeleteString(selected);
}

/*
 * Gives the system's dialogs their shared behaviour: tab pages that show and hide controls,
 * code-page text access and help requests. Construction makes an object for each tab control of
 * the template, set-up turns on the edits' filters and shows the current pages, and afterwards
 * Find routes tab changes to the same page switch. The page lists live in the tab objects; the
 * dialog keeps no page state of its own.
 */
#include "platform/vrtsys/dialogs/si_dialog.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "platform/codepage/codepage.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/controls/edit.h"
#include "platform/winui/window/window.h"

namespace {

// Cuts UTF-8 text to at most `maxChars` code points.
std::string FirstChars(const std::string& utf8, int32_t maxChars) {
  if (maxChars <= 0) return std::string();
  size_t pos = 0;
  int32_t count = 0;
  while (pos < utf8.size() && count < maxChars) {
    // Steps over a lead byte and then its continuation bytes (10xxxxxx), so a character is not cut
    // in two: with maxChars 1, both bytes of "Я" are kept.
    ++pos;
    while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) ++pos;
    ++count;
  }
  return utf8.substr(0, pos);
}

} // namespace

// Find picks the tab entry by its position, 1, so the order here must not change without it.
const TResponseTableEntry SiDialog::table_[] = {
    EvCommand<SiDialog, &SiDialog::CmHelp>(IDHELP),
    EvMessage<SiDialog, &SiDialog::EvTabNotify>(WM_NOTIFY),
    {},
};

SiDialog::SiDialog(TWindow* parent, uint32_t resource, TModule* module, bool modeless)
    : TDialog(parent, resource, module), modeless_(modeless) {
  MakeTabControls();
}

SiDialog::SiDialog(TWindow* parent, DialogTemplate dialogTemplate, TModule* module, bool modeless)
    : TDialog(parent, std::move(dialogTemplate), module), modeless_(modeless) {
  MakeTabControls();
}

void SiDialog::SetupWindow() {
  // The page switch below needs filled pages, and a tab from the template fills them only in its
  // own SetupWindow.
  TDialog::SetupWindow();
  for (TWindow* child : GetChildren())
    if (TEdit* edit = dynamic_cast<TEdit*>(child)) edit->SetCodePageFilter(true);
  // The qualified call bypasses a subclass's override during set-up; later tab changes, through
  // EvTabNotify, do reach the override.
  for (TWindow* child : GetChildren())
    if (ItTabControl* tab = dynamic_cast<ItTabControl*>(child)) SiDialog::TabControlSelectionProcessing(tab);
}

bool SiDialog::Find(TEventInfo& info) {
  if (info.Msg == WM_NOTIFY) {
    // Only tab changes of our tab controls are ours; every other notification goes on.
    if (static_cast<int32_t>(info.Notify) != TCN_SELCHANGE || !GetTabControl(static_cast<int32_t>(info.Id)))
      return TDialog::Find(info);
    info.Entry = &table_[1];
    return true;
  }
  return SearchEntries(table_, info) || TDialog::Find(info);
}

void SiDialog::CmOk() { TDialog::CmOk(); }

void SiDialog::CmHelp() {
  if (UserScript* script = UserScript::Active())
    script->RecordHelp(GetHelpFile(), HELP_CONTEXT, GetDlgHelpID());
}

uint32_t SiDialog::GetDlgHelpID() { return GetResourceId(); }

void SiDialog::TabControlSelectionProcessing(ItTabControl* tab) {
  if (!tab) return;
  // With pages {1, 2} and {2, 3}, selecting the second hides 1 and shows 2 and 3; the shared 2 is
  // not hidden in between. An index without a page gives an empty list, so every control on a page
  // is hidden.
  const std::vector<int32_t>& shown = tab->GetPage(tab->GetSel());
  for (int32_t page = 0; page < tab->GetPageCount(); ++page)
    for (int32_t id : tab->GetPage(page))
      if (std::find(shown.begin(), shown.end(), id) == shown.end())
        if (const HWND item = GetDlgItem(id)) ::ShowWindow(item, SW_HIDE);
  for (int32_t id : shown)
    if (const HWND item = GetDlgItem(id)) ::ShowWindow(item, SW_SHOW);
}

void SiDialog::EnableDlgItem(int32_t id, bool enable) {
  if (const HWND item = GetDlgItem(id)) ::EnableWindow(item, enable);
}

std::string SiDialog::GetDlgItemTextCp(int32_t id, int32_t maxChars) const {
  const HWND item = GetDlgItem(id);
  if (!item) return std::string();
  // An edit's own text: a masked edit's handle never holds it.
  const TEdit* edit = dynamic_cast<const TEdit*>(TWindow::GetWindowPtr(item));
  // The cut counts code points and comes before the conversion, since CP1251 has one byte for each
  // character and UTF-8 may have several.
  return Utf8ToCp1251(FirstChars(edit ? edit->GetText() : ::GetWindowText(item), maxChars));
}

bool SiDialog::SetDlgItemTextCp(int32_t id, std::string_view cp1251) {
  const HWND item = GetDlgItem(id);
  if (!item) return false;
  if (TEdit* edit = dynamic_cast<TEdit*>(TWindow::GetWindowPtr(item))) {
    edit->SetText(Cp1251ToUtf8(cp1251));
    return true;
  }
  return ::SetWindowText(item, Cp1251ToUtf8(cp1251));
}

ItTabControl* SiDialog::GetTabControl(int32_t id) const {
  // A child of another class with the same id is passed over and the search goes on.
  for (TWindow* child : GetChildren())
    if (child->GetId() == id)
      if (ItTabControl* tab = dynamic_cast<ItTabControl*>(child)) return tab;
  return nullptr;
}

std::string SiDialog::GetHelpFile() const {
  std::string name = GetModule() ? GetModule()->GetName() : std::string();
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // Only a point after the last slash starts an extension: "main.dll" gives "main.hlp",
  // "lib.d/main" gives "lib.d/main.hlp". Without a module the result is just ".hlp".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".hlp";
}

// Runs in the constructors, so that the tab objects are children before SetupWindow goes through
// them. An id that already has a tab object is skipped, so a repeated id makes only one.
void SiDialog::MakeTabControls() {
  // A dialog over a resource reads its template only as it is created: read it here too.
  DialogTemplate loaded;
  // May be redirected to the local copy, which therefore has to live until the loop below is done.
  const DialogTemplate* t = &GetTemplate();
  if (t->Items.empty() && GetModule() &&
      LoadDialogTemplate(GetModule()->GetHandle(), GetResourceId(), loaded))
    t = &loaded;
  for (const DialogItemTemplate& item : t->Items)
    if (strcasecmp(item.ClassName.c_str(), "SysTabControl32") == 0 && !GetTabControl(item.Id))
      new ItTabControl(this, item.Id, GetModule());
}

LRESULT SiDialog::EvTabNotify(WPARAM wParam, LPARAM) {
  TabControlSelectionProcessing(GetTabControl(static_cast<int32_t>(wParam)));
  return 0;
}

// The system library's dialog base: a modal dialog over a template of the caller's module, with OK
// (1), Cancel (2) and help (9), tabbed pages and the code-page rules of the system's texts.
//
// - Every tab control of the template gets an ItTabControl object, made with the dialog; a tab
//   change (TCN_SELCHANGE) runs TabControlSelectionProcessing, and set-up shows the selected
//   page of each.
// - Every edit gets the code-page filter at set-up: what CP1251 cannot hold cannot be typed.
// - Help records a request for topic GetDlgHelpID() of the module's help file (its name with the
//   extension replaced by ".hlp") with command HELP_CONTEXT through the active user script; without
//   one nothing happens.
// - OK ends the dialog only when every child can close, which runs the edits' validators first.
//
// A subclass answers from its own table first and then calls SiDialog::Find.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vrtsys/dialogs/tab_control.h"
#include "platform/winui/classlib/dialog.h"

// The help command of a topic request.
enum : uint32_t { HELP_CONTEXT = 1 };
// The help command's id.
enum : int32_t { IDHELP = 9 };

class SiDialog : public TDialog {
public:
  // A dialog over template `resource` of `module` (the parent's when null). `modeless` is kept
  // for the callers' sake only: every dialog of the system runs modally through Execute.
  SiDialog(TWindow* parent, uint32_t resource, TModule* module, bool modeless = false);
  // The same over a template given here.
  SiDialog(TWindow* parent, DialogTemplate dialogTemplate, TModule* module, bool modeless = false);

  // Turns on the edits' code-page filter and shows the selected page of every tab control.
  void SetupWindow() override;
  bool Find(TEventInfo& info) override;
  // OK: ends with IDOK when every child can close (the validators agree).
  void CmOk() override;
  // Help: records the request for GetDlgHelpID() (see above).
  virtual void CmHelp();
  // The help topic of the dialog: its resource id unless overridden.
  virtual uint32_t GetDlgHelpID();
  // On a tab change of `tab`: shows the controls of the selected page and hides those of the
  // other pages (a control on several pages is shown when one of them is selected).
  virtual void TabControlSelectionProcessing(ItTabControl* tab);

  // Enables or disables control `id`; nothing for an id the dialog does not have.
  void EnableDlgItem(int32_t id, bool enable);
  // The text of control `id` as code-page (CP1251) text of at most `maxChars` characters (a
  // character CP1251 cannot hold reads as "?"); empty for no such control.
  std::string GetDlgItemTextCp(int32_t id, int32_t maxChars) const;
  // Sets the text of control `id` from code-page text; false for no such control.
  bool SetDlgItemTextCp(int32_t id, std::string_view cp1251);
  // The tab control object of id `id`, or null.
  ItTabControl* GetTabControl(int32_t id) const;
  // The help file requests name: the module's name with its extension replaced by ".hlp".
  std::string GetHelpFile() const;
  bool IsModeless() const { return modeless_; }

private:
  void MakeTabControls();
  LRESULT EvTabNotify(WPARAM wParam, LPARAM lParam);

  bool modeless_;

  static const TResponseTableEntry table_[];
};

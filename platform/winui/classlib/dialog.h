// Dialogs: windows made from a template, with the dialog manager's keyboard handling and a modal
// loop.
//
// `Execute` runs the dialog modally: the owner is disabled for the run; the dialog and its
// template's controls are created (a child object made with (dialog, id) stands for that control;
// every other control gets a plain object of its class); WM_INITDIALOG runs SetupWindow and, when
// it answers nonzero, gives the focus to the first tab stop (0 leaves the focus where set-up put
// it); then the loop dispatches posted messages, paints, and takes the next scripted user action
// (classlib/user_script.h) until EndDialog. Without a script the dialog ends at once with IDCANCEL.
// Dialogs nest: EndDialog ends its own loop only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/winui/classlib/dialog_template.h"
#include "platform/winui/classlib/window.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/metrics.h"

// Makes the object of a template control of one class: a child of `parent` standing for control
// `id` of its template, whose style is `style`.
using TControlFactory = TWindow* (*)(TWindow* parent, int32_t id, uint32_t style, TModule* module);

// Registers the objects that template controls of `className` (compared without letter case) get,
// from construction to destruction; the registration made last answers.
class ControlClassRegistration {
public:
  ControlClassRegistration(const char* className, TControlFactory factory);
  ~ControlClassRegistration();
  ControlClassRegistration(const ControlClassRegistration&) = delete;
  ControlClassRegistration& operator=(const ControlClassRegistration&) = delete;

  const char* ClassName() const { return className_; }
  TControlFactory Factory() const { return factory_; }

private:
  const char* className_;
  TControlFactory factory_;
};

// A new object for control `id` of class `className` under `parent`; null for a class not known.
TWindow* MakeControlOfClass(std::string_view className, TWindow* parent, int32_t id, uint32_t style,
                            TModule* module);

class TDialog : public TWindow {
public:
  // A dialog over template `resId` of `module` (of the parent's module when null).
  TDialog(TWindow* parent, uint32_t resId, TModule* module = nullptr);
  // A dialog over a template given here.
  TDialog(TWindow* parent, DialogTemplate dialogTemplate, TModule* module = nullptr);

  // Runs the dialog modally and gives the code it ended with; -1 when it could not be created (no
  // such template, a control of a class not known).
  virtual int32_t Execute();
  // Ends the modal loop with `code` (the window goes when Execute returns); a dialog not running
  // modally is destroyed.
  void EndDialog(int32_t code);
  // For a modal dialog the same as EndDialog(retVal).
  void Destroy(int32_t retVal = 0) override;
  // WM_INITDIALOG: runs SetupWindow and answers true (the focus goes to the first tab stop).
  virtual bool EvInitDialog(HWND focus);
  // OK: ends with IDOK when CanClose agrees.
  virtual void CmOk();
  // Cancel, Escape and the close box: ends with IDCANCEL.
  virtual void CmCancel();

  bool Create() override;
  bool PerformCreate() override;
  const char* GetClassName() override;
  bool Find(TEventInfo& info) override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  uint32_t GetResourceId() const { return resId_; }
  const DialogTemplate& GetTemplate() const { return template_; }
  bool IsModal() const { return running_; }
  // The default button's id: the template's default push button, else IDOK, until set.
  int32_t GetDefaultId() const { return defaultId_; }
  void SetDefaultId(int32_t id) { defaultId_ = id; }
  TFontMetrics GetFontMetrics() const;

  // The next (or previous) visible, enabled tab stop among the dialog's controls after `from`
  // (null: from the start), wrapping; null when there is none.
  HWND GetNextDlgTabItem(HWND from, bool previous) const;
  // The next (or previous) visible, enabled control of the group of `from`, wrapping within it.
  HWND GetNextDlgGroupItem(HWND from, bool previous) const;

  // One key pressed with `modifiers` down, as the dialog manager takes it: Tab moves between tab
  // stops, Enter gives the default button's command (the focused push button's own), Escape
  // gives IDCANCEL, arrows move within a group, unless the focused control asks for the key
  // (WM_GETDLGCODE). Any other key goes to the focus as WM_KEYDOWN, WM_CHAR for a key that types,
  // and WM_KEYUP.
  void ProcessKey(uint32_t virtualKey, uint32_t modifiers);

  // The innermost dialog whose modal loop runs; null when none does.
  static TDialog* GetActiveDialog();

private:
  void RunModalLoop();
  bool CreateItems();

  uint32_t resId_;
  DialogTemplate template_;
  bool hasTemplate_;
  int32_t defaultId_ = IDOK;
  bool running_ = false;
  bool ended_ = false;
  int32_t result_ = 0;

  static const TResponseTableEntry table_[];
};

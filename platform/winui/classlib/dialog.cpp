/*
 * Runs dialogs made from templates and does the dialog manager's keyboard work for them. Execute
 * disables the owner, puts the dialog on the modal stack, creates its windows, then alternates
 * between pumping messages and asking the active UserScript for one action. OK, Cancel and the
 * close box arrive as commands and lead to EndDialog, which during a modal run just stores the
 * code and a flag; the window therefore outlives the handler that closed it, and Execute destroys
 * it. The modal stack has no lock, so dialogs must run on one thread, while the class registry is
 * guarded by a mutex.
 */
#include "platform/winui/classlib/dialog.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/winui/base/detail/utf8.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/message_queue.h"

namespace {

struct FactoryRegistry {
  std::mutex lock;
  std::vector<const ControlClassRegistration*> entries;
};

// Built on first use, so static registrations in other source files can add themselves whatever
// the order of initialisation. It is also destroyed after them, so their destructors still find
// it.
FactoryRegistry& Factories() {
  static FactoryRegistry registry;
  return registry;
}

std::vector<TDialog*>& ModalStack() {
  static std::vector<TDialog*> stack;
  return stack;
}

// Can take part in keyboard navigation: visible itself (the dialog may not be shown yet) and enabled.
bool Reachable(HWND window) {
  return (GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(window);
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> list;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
  return list;
}

uint32_t StyleOf(HWND window) { return static_cast<uint32_t>(GetWindowLong(window, GWL_STYLE)); }

// The character a key types with `modifiers`; 0 for a key that types nothing.
char32_t CharOfKey(uint32_t vk, uint32_t modifiers) {
  if (modifiers & modAlt) return 0;
  const bool ctrl = (modifiers & modCtrl) != 0;
  const bool shift = (modifiers & modShift) != 0;
  // Ctrl with a letter gives its control code, counted from A as 1: Ctrl+C is 67 - 65 + 1 = 3,
  // with or without Shift. Without Ctrl the same key gives 67 with Shift and 67 - 65 + 97 = 99
  // without.
  if (vk >= 'A' && vk <= 'Z') return ctrl ? static_cast<char32_t>(vk - 'A' + 1) : shift ? vk : vk - 'A' + 'a';
  if (ctrl) return vk == VK_RETURN ? U'\n' : 0;
  if (vk >= '0' && vk <= '9') return vk;
  switch (vk) {
  case VK_SPACE:
    return U' ';
  case VK_RETURN:
    return U'\r';
  case VK_BACK:
    return 8;
  case VK_TAB:
    return U'\t';
  case VK_ESCAPE:
    return 0x1B;
  default:
    return 0;
  }
}

} // namespace

ControlClassRegistration::ControlClassRegistration(const char* className, TControlFactory factory)
    : className_(className), factory_(factory) {
  FactoryRegistry& r = Factories();
  std::lock_guard<std::mutex> guard(r.lock);
  r.entries.push_back(this);
}

ControlClassRegistration::~ControlClassRegistration() {
  FactoryRegistry& r = Factories();
  std::lock_guard<std::mutex> guard(r.lock);
  r.entries.erase(std::remove(r.entries.begin(), r.entries.end(), this), r.entries.end());
}

TWindow* MakeControlOfClass(std::string_view className, TWindow* parent, int32_t id, uint32_t style,
                            TModule* module) {
  TControlFactory factory = nullptr;
  {
    FactoryRegistry& r = Factories();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.entries.rbegin(); it != r.entries.rend() && !factory; ++it)
      if (detail::EqualNoCase((*it)->ClassName(), className)) factory = (*it)->Factory();
  }
  // Called after the lock is released, so a factory may use the registry itself; the mutex is not
  // recursive.
  return factory ? factory(parent, id, style, module) : nullptr;
}

// Find searches this before TWindow's entries. The handlers are virtual, so a derived dialog
// changes OK or Cancel by overriding them.
const TResponseTableEntry TDialog::table_[] = {
    EvCommand<TDialog, &TDialog::CmOk>(IDOK),
    EvCommand<TDialog, &TDialog::CmCancel>(IDCANCEL),
    {},
};

TDialog::TDialog(TWindow* parent, uint32_t resId, TModule* module)
    : TWindow(parent, nullptr,
              module   ? module
              : parent ? parent->GetModule()
                       : nullptr),
      resId_(resId), hasTemplate_(false) {
  Attr.Style = 0;
}

TDialog::TDialog(TWindow* parent, DialogTemplate dialogTemplate, TModule* module)
    : TWindow(parent, nullptr,
              module   ? module
              : parent ? parent->GetModule()
                       : nullptr),
      resId_(dialogTemplate.Id), template_(std::move(dialogTemplate)), hasTemplate_(true) {
  Attr.Style = 0;
}

int32_t TDialog::Execute() {
  const HWND owner = GetParentO() ? GetParentO()->GetHandle() : nullptr;
  // An owner that was already disabled, say by an outer dialog over the same window, must stay so
  // when this run ends.
  const bool ownerWasDisabled = owner && !::IsWindowEnabled(owner);
  const HWND previousFocus = GetFocus();
  if (owner) ::EnableWindow(owner, false);
  // Set before Create, so that EndDialog called during set-up is stored instead of destroying the
  // window; the loop then ends before it takes a step.
  running_ = true;
  ended_ = false;
  result_ = IDCANCEL;
  ModalStack().push_back(this);
  int32_t result = -1;
  std::string caption = GetTitle();
  if (Create()) {
    RunModalLoop();
    result = result_;
    // Read while the window still stands, since the run may have changed the caption.
    caption = GetWindowText();
  }
  ModalStack().erase(std::find(ModalStack().begin(), ModalStack().end(), this));
  running_ = false;
  if (GetHandle()) ::DestroyWindow(GetHandle());
  if (owner && !ownerWasDisabled) ::EnableWindow(owner, true);
  // The window focused before may have been destroyed during the run, and a handler may have given
  // the focus elsewhere; in both cases it is left alone.
  if (previousFocus && IsWindow(previousFocus) && !GetFocus()) ::SetFocus(previousFocus);
  // Recorded on the way out, a failed creation included (as -1), so a nested dialog comes before
  // the one that opened it.
  if (UserScript* script = UserScript::Active())
    script->Record().Dialogs.push_back({resId_, caption, result});
  return result;
}

void TDialog::EndDialog(int32_t code) {
  if (running_) {
    // Nothing is destroyed here: the loop sees the flag at its next test. Of several calls in one
    // run, the last code counts.
    result_ = code;
    ended_ = true;
  } else if (GetHandle()) {
    ::DestroyWindow(GetHandle());
  }
}

void TDialog::Destroy(int32_t retVal) { EndDialog(retVal); }

bool TDialog::EvInitDialog(HWND) {
  SetupWindow();
  return true;
}

void TDialog::CmOk() {
  if (CanClose()) EndDialog(IDOK);
}

// CanClose is not asked, so contents that OK would reject do not keep the dialog open.
void TDialog::CmCancel() { EndDialog(IDCANCEL); }

bool TDialog::Create() {
  if (GetHandle()) return true;
  if (!PerformCreate()) return false;
  setUp_ = true;
  const LRESULT focusFirst =
      SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(GetNextDlgTabItem(nullptr, false)));
  if (!GetHandle()) return false; // set-up destroyed it
  if (focusFirst) {
    // Looked up again, because set-up may have hidden or disabled the control that was first
    // before it.
    if (HWND first = GetNextDlgTabItem(nullptr, false)) {
      ::SetFocus(first);
      // Selects the whole text, so that typing replaces it.
      if (::SendMessage(first, WM_GETDLGCODE) & DLGC_HASSETSEL) ::SendMessage(first, EM_SETSEL, 0, -1);
    }
  }
  if (GetHandle()) {
    Show(SW_SHOW);
    BringWindowToTop();
  }
  return GetHandle() != nullptr;
}

bool TDialog::PerformCreate() {
  if (!hasTemplate_) {
    const HINSTANCE instance = GetModule() ? GetModule()->GetHandle() : nullptr;
    if (!LoadDialogTemplate(instance, resId_, template_)) return false;
    hasTemplate_ = true;
  }
  const TFontMetrics font = GetFontMetrics();
  // Created hidden; Create shows the dialog after WM_INITDIALOG, when its controls are filled in.
  const uint32_t style = template_.Style & ~static_cast<uint32_t>(WS_VISIBLE);
  // The template gives the client size, and AdjustWindowRect grows it by the frame. With a frame
  // of 3 pixels a client 200 wide becomes -3 to 203, so the width, 206, has to be taken from both
  // edges.
  TRect r(0, 0, DialogUnitsToPixelsX(template_.W, font), DialogUnitsToPixelsY(template_.H, font));
  AdjustWindowRect(r, style);
  int32_t x = DialogUnitsToPixelsX(template_.X, font);
  int32_t y = DialogUnitsToPixelsY(template_.Y, font);
  if (style & DS_CENTER) {
    x = (GetSystemMetrics(SM_CXSCREEN) - r.Width()) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - r.Height()) / 2;
  }
  Attr.Style = style;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = r.Width();
  Attr.H = r.Height();
  // A caption set on the object beforehand wins over the template's.
  if (GetTitle().empty()) SetCaption(template_.Caption);
  const bool child = (style & WS_CHILD) != 0;
  if (child && (!GetParentO() || !GetParentO()->GetHandle())) return false;
  if (!CreateHandle(child ? GetParentO()->GetHandle() : nullptr)) return false;
  // The class is compared as well, because the same low style bits mean other things elsewhere: in
  // an Edit, 1 is ES_CENTER. Without a match the id stays as it was, IDOK unless set; with
  // several, the last one wins.
  for (const DialogItemTemplate& item : template_.Items)
    if ((item.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && detail::EqualNoCase(item.ClassName, "Button"))
      defaultId_ = item.Id;
  if (!CreateItems()) {
    ::DestroyWindow(GetHandle());
    return false;
  }
  return true;
}

bool TDialog::CreateItems() {
  const TFontMetrics font = GetFontMetrics();
  for (const DialogItemTemplate& item : template_.Items) {
    TWindow* object = nullptr;
    // An object made in advance for this id is used if it has no window yet. The handle test lets
    // items that share an id pair up with different objects, instead of all of them taking the
    // first.
    for (TWindow* c : GetChildren())
      if (c->IsFromResource() && !c->GetHandle() && c->Attr.Id == item.Id) {
        object = c;
        break;
      }
    if (!object) object = MakeControlOfClass(item.ClassName, this, item.Id, item.Style, GetModule());
    if (!object) return false; // a class not known
    object->Attr.Style = item.Style | WS_CHILD | (item.Hidden ? 0u : static_cast<uint32_t>(WS_VISIBLE));
    object->Attr.X = DialogUnitsToPixelsX(item.X, font);
    object->Attr.Y = DialogUnitsToPixelsY(item.Y, font);
    object->Attr.W = DialogUnitsToPixelsX(item.W, font);
    object->Attr.H = DialogUnitsToPixelsY(item.H, font);
    if (object->GetTitle().empty()) object->title_ = item.Text;
    if (!object->PerformCreate()) return false;
  }
  return true;
}

const char* TDialog::GetClassName() { return "Dialog"; }

bool TDialog::Find(TEventInfo& info) { return SearchEntries(table_, info) || TWindow::Find(info); }

LRESULT TDialog::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG:
    return EvInitDialog(reinterpret_cast<HWND>(wParam)) ? 1 : 0;
  case WM_CLOSE:
    // The close box goes WM_SYSCOMMAND, WM_CLOSE, then this command, so it ends in CmCancel just
    // as Escape does.
    SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    return 0;
  case WM_SYSCOMMAND:
    // The system uses the low four bits of the command itself, so 0xF063 must still count as
    // SC_CLOSE, 0xF060.
    if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
    return 0;
  case DM_GETDEFID:
    return static_cast<LRESULT>(MakeWParam(static_cast<uint32_t>(defaultId_), DC_HASDEFID));
  case DM_SETDEFID:
    defaultId_ = static_cast<int32_t>(wParam);
    return 1;
  default:
    return TWindow::DefWindowProc(msg, wParam, lParam);
  }
}

TFontMetrics TDialog::GetFontMetrics() const { return GetDialogFontMetrics(); }

HWND TDialog::GetNextDlgTabItem(HWND from, bool previous) const {
  std::vector<HWND> stops;
  for (HWND c : ChildrenOf(GetHandle()))
    if ((StyleOf(c) & WS_TABSTOP) && Reachable(c)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  // `from` need not be a tab stop itself: find its place among all children.
  const std::vector<HWND> all = ChildrenOf(GetHandle());
  auto at = std::find(all.begin(), all.end(), from);
  if (at == all.end()) return previous ? stops.back() : stops.front();
  const size_t n = all.size();
  const size_t start = static_cast<size_t>(at - all.begin());
  // Walks the whole ring and tries `from` last, so a lone tab stop is its own successor. With four
  // children and `from` at 1, going back tries (1 + 4 - 1) % 4 = 0, then 3, 2 and 1; adding n
  // keeps the unsigned sum from going below zero.
  for (size_t k = 1; k <= n; ++k) {
    const HWND c = all[(previous ? start + n - k : start + k) % n];
    if (std::find(stops.begin(), stops.end(), c) != stops.end()) return c;
  }
  return nullptr;
}

HWND TDialog::GetNextDlgGroupItem(HWND from, bool previous) const {
  const std::vector<HWND> all = ChildrenOf(GetHandle());
  auto at = std::find(all.begin(), all.end(), from);
  if (at == all.end()) return nullptr;
  // The group runs from a window with WS_GROUP up to the next one.
  size_t first = static_cast<size_t>(at - all.begin());
  while (first > 0 && !(StyleOf(all[first]) & WS_GROUP) != 0) --first;
  size_t last = first + 1;
  while (last < all.size() && !(StyleOf(all[last]) & WS_GROUP)) ++last;
  // Positions are counted within the group. For children 2 to 4 with `from` at 4, n is 3 and start
  // is 2, so the next one tried is 2 + (2 + 1) % 3 = 2, the group's first. If no other member is
  // reachable, `from` is returned.
  const size_t n = last - first;
  const size_t start = static_cast<size_t>(at - all.begin()) - first;
  for (size_t k = 1; k < n; ++k) {
    const HWND c = all[first + (previous ? start + n - k : start + k) % n];
    if (Reachable(c)) return c;
  }
  return from;
}

void TDialog::ProcessKey(uint32_t virtualKey, uint32_t modifiers) {
  const uint32_t saved = SetKeyModifiers(modifiers);
  HWND focus = GetFocus();
  // A focus outside this dialog must not get its keys; the dialog itself stands in and is not
  // asked for a dialog code.
  if (!focus || !IsChildOrSelf(GetHandle(), focus)) focus = GetHandle();
  const uint32_t code =
      focus != GetHandle() ? static_cast<uint32_t>(::SendMessage(focus, WM_GETDLGCODE, virtualKey, 0)) : 0;
  const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
  bool taken = false;
  switch (virtualKey) {
  case VK_TAB:
    if (!(code & DLGC_WANTTAB) && !wantsAll && !(modifiers & (modCtrl | modAlt))) {
      taken = true;
      if (HWND next =
              GetNextDlgTabItem(focus == GetHandle() ? nullptr : focus, (modifiers & modShift) != 0)) {
        ::SetFocus(next);
        // A focus handler may have moved the focus on, so the text is selected only if the control
        // kept it.
        if (GetFocus() == next && (::SendMessage(next, WM_GETDLGCODE) & DLGC_HASSETSEL))
          ::SendMessage(next, EM_SETSEL, 0, -1);
      }
    }
    break;
  case VK_RETURN:
    if (!wantsAll) {
      taken = true;
      int32_t id = defaultId_;
      // A focused push button answers Enter in place of the default one.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) id = GetDlgCtrlID(focus);
      const HWND button = GetDlgItem(id);
      // An id without a control still sends its command, with a null window; a hidden or disabled
      // button swallows the key.
      if (!button || Reachable(button))
        SendMessage(WM_COMMAND, MakeWParam(static_cast<uint32_t>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(button));
    }
    break;
  case VK_ESCAPE:
    if (!wantsAll) {
      taken = true;
      const HWND cancel = GetDlgItem(IDCANCEL);
      if (!cancel || ::IsWindowEnabled(cancel))
        SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    }
    break;
  case VK_LEFT:
  case VK_UP:
  case VK_RIGHT:
  case VK_DOWN:
    if (!(code & DLGC_WANTARROWS) && !wantsAll && focus != GetHandle()) {
      taken = true;
      const HWND next = GetNextDlgGroupItem(focus, virtualKey == VK_LEFT || virtualKey == VK_UP);
      if (next && next != focus) {
        ::SetFocus(next);
        // An arrow that lands on a radio button also clicks it, so the choice follows the focus.
        if (GetFocus() == next && (::SendMessage(next, WM_GETDLGCODE) & DLGC_RADIOBUTTON))
          ::SendMessage(next, BM_CLICK);
      }
    }
    break;
  default:
    break;
  }
  if (!taken) {
    ::SendMessage(focus, WM_KEYDOWN, virtualKey, 1);
    // WM_KEYDOWN may have destroyed the window, hence the test before each later message.
    if (const char32_t ch = CharOfKey(virtualKey, modifiers); ch && IsWindow(focus))
      ::SendMessage(focus, WM_CHAR, ch, 1);
    if (IsWindow(focus)) ::SendMessage(focus, WM_KEYUP, virtualKey, 1);
  }
  SetKeyModifiers(saved);
}

TDialog* TDialog::GetActiveDialog() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

void TDialog::RunModalLoop() {
  while (!ended_ && GetHandle()) {
    // Pumped before each step, so that what the previous action posted is handled first. That may
    // end the dialog, so the loop tests again before taking a step.
    PumpMessages();
    if (ended_ || !GetHandle()) break;
    UserScript* script = UserScript::Active();
    if (!script) { // nobody to answer: as if the user closed it at once
      EndDialog(IDCANCEL);
      break;
    }
    script->RunStep(*this);
  }
  if (!ended_) result_ = IDCANCEL; // the window went without EndDialog
}

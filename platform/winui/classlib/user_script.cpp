/*
 * Plays a queue of user actions against dialogs and windows and records what was shown. The
 * builder methods just append steps; a dialog's modal loop then takes them one at a time through
 * RunStep, while Play runs pointer steps where no dialog is needed. Boxes and file dialogs take
 * their answers from the front of the same queue, while the step that opened them is still
 * running. A step that cannot be done goes into the record as refused and the run continues. The
 * installed scripts form a list without a lock, so they belong to one thread.
 */
#include "platform/winui/classlib/user_script.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/winui/base/detail/utf8.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/control_messages.h"
#include "platform/winui/window/window.h"

namespace {

// The scripts installed, the active one last, and the box handler in place before the first.
struct Installation {
  std::vector<UserScript*> scripts;
  MessageBoxHandler* before = nullptr;
};

Installation& Installed() {
  static Installation installation;
  return installation;
}

// Control `id` below `root`, depth first; null when there is none.
HWND FindControl(HWND root, int32_t id) {
  // A match is returned before its own children are searched, so of controls sharing an id the
  // first in this order is used.
  for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id) return c;
    if (HWND inner = FindControl(c, id)) return inner;
  }
  return nullptr;
}

// A control can be enabled inside a disabled container, so the parents are tested as well, up to
// and including `root`. With a null `root` the climb goes to the top.
bool EnabledUpTo(HWND window, HWND root) {
  for (HWND w = window; w; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
    if (w == root) break;
  }
  return true;
}

// Control `id` of `dialog` ready for a user's action; null with `why` set when it is not.
HWND Usable(HWND dialog, int32_t id, std::string& why) {
  const HWND control = FindControl(dialog, id);
  if (!control) {
    why = "no control " + std::to_string(id);
  } else if (!IsWindowVisible(control)) {
    why = "control " + std::to_string(id) + " is hidden";
  } else if (!EnabledUpTo(control, dialog)) {
    why = "control " + std::to_string(id) + " is disabled";
  } else {
    return control;
  }
  return nullptr;
}

bool IsMasked(HWND window) {
  if (const TWindow* object = TWindow::GetWindowPtr(window)) return object->HidesText();
  return false;
}

// Alt is left out because mouse messages have no MK_ flag for it; it shows only in the key
// modifiers set for the step.
WPARAM MouseKeys(uint32_t modifiers) {
  WPARAM keys = 0;
  if (modifiers & modShift) keys |= MK_SHIFT;
  if (modifiers & modCtrl) keys |= MK_CONTROL;
  return keys;
}

// The window a pointer step at a screen point reaches: null, with why, when there is none, it lies
// outside the active dialog or it is disabled.
HWND PointerTarget(TPoint point, HWND dialog, std::string& why) {
  const HWND target = WindowFromPoint(point);
  if (!target) {
    why = "no window at the point";
    return nullptr;
  }
  // A null `dialog`, as Play passes, puts no limit on where the point may lie.
  if (dialog && !IsChildOrSelf(dialog, target)) {
    why = "the point is outside the active dialog";
    return nullptr;
  }
  if (!EnabledUpTo(target, dialog)) {
    why = "the window at the point is disabled";
    return nullptr;
  }
  return target;
}

// A press and a release (twice, the second press a double click, with `twice`) at a screen point.
bool ClickPoint(TPoint point, uint32_t modifiers, bool twice, HWND dialog, std::string& why) {
  const HWND target = PointerTarget(point, dialog, why);
  if (!target) return false;
  // The cursor and the modifiers are set before any message goes out, so that handlers which query
  // them agree with the message.
  SetCursorPos(point.x, point.y);
  const uint32_t saved = SetKeyModifiers(modifiers);
  // On the press the window takes the focus, if it is one that can.
  if (GetFocus() != target && !(SendMessage(target, WM_GETDLGCODE) & DLGC_STATIC)) SetFocus(target);
  TPoint local = point;
  ScreenToClient(target, local);
  const LPARAM at = MakePointLParam(local.x, local.y);
  const WPARAM keys = MouseKeys(modifiers);
  SendMessage(target, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
  // Lets what the press posted be handled before the button comes up, as it would be between a
  // real press and release.
  PumpMessages();
  // The button is already up here, so its flag is absent: a Shift click sends MK_SHIFT and
  // MK_LBUTTON with the press, and MK_SHIFT alone with the release.
  SendMessage(target, WM_LBUTTONUP, keys, at);
  if (twice) {
    PumpMessages();
    // The second press arrives as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, so a double
    // click sends down, up, double click, up.
    SendMessage(target, WM_LBUTTONDBLCLK, keys | MK_LBUTTON, at);
    SendMessage(target, WM_LBUTTONUP, keys, at);
  }
  SetKeyModifiers(saved);
  return true;
}

// The centre of `control` on the screen; false (with `why`) when another window lies over it.
bool ControlPoint(HWND control, TPoint& point, std::string& why) {
  TRect r;
  GetWindowRect(control, r);
  point = r.Center();
  const HWND at = WindowFromPoint(point);
  // A child of the control at its centre, such as the edit inside a combo box, counts as the
  // control. ClickPoint looks the point up again and sends the messages to that child.
  if (!IsChildOrSelf(control, at)) {
    why = "control " + std::to_string(GetDlgCtrlID(control)) + " is covered by " +
          (at ? GetClassName(at) + " #" + std::to_string(GetDlgCtrlID(at)) : std::string("nothing"));
    return false;
  }
  return true;
}

// A line feed goes through ProcessKey as Enter, so it may press the default button; other
// characters go straight to the focus as WM_CHAR. The focus is read anew for each one, because a
// character may move it: in "a\nb" the b goes wherever Enter left the focus. A character is
// dropped when the focus lies outside the dialog.
void TypeChars(HWND dialog, std::u32string_view text, TDialog& d) {
  for (char32_t ch : text) {
    if (ch == U'\n') {
      d.ProcessKey(VK_RETURN, modNone);
    } else if (const HWND focus = GetFocus(); focus && IsChildOrSelf(dialog, focus)) {
      SendMessage(focus, WM_CHAR, ch, 1);
    }
    PumpMessages();
  }
}

} // namespace

UserScript::UserScript() : answerer_(*this) {}

UserScript::~UserScript() {
  // The installed list and the box handler point into this object, so both must let go of it
  // before it dies.
  if (installed_) Uninstall();
}

UserScript& UserScript::Click(int32_t id, uint32_t modifiers) {
  Step s;
  s.kind = Step::clickStep;
  s.id = id;
  s.modifiers = modifiers;
  return Add(std::move(s));
}

UserScript& UserScript::DoubleClick(int32_t id, uint32_t modifiers) {
  Click(id, modifiers);
  // What `flag` means depends on the kind of step: a double click here, the wanted state for
  // Check, the vertical bar for Scroll, a name given for FileName.
  steps_.back().flag = true;
  return *this;
}

// `kind` must be one of the pointer kinds of Step::Kind; the cast does not check it.
UserScript& UserScript::PointerStep(int kind, TPoint point, Button button, uint32_t modifiers) {
  Step s;
  s.kind = static_cast<Step::Kind>(kind);
  s.point = point;
  s.button = button;
  s.modifiers = modifiers;
  return Add(std::move(s));
}

UserScript& UserScript::ClickAt(TPoint point, uint32_t modifiers) {
  return PointerStep(Step::clickAtStep, point, leftButton, modifiers);
}

UserScript& UserScript::DoubleClickAt(TPoint point, uint32_t modifiers) {
  ClickAt(point, modifiers);
  steps_.back().flag = true;
  return *this;
}

UserScript& UserScript::Press(TPoint point, Button button, uint32_t modifiers) {
  return PointerStep(Step::pressStep, point, button, modifiers);
}

UserScript& UserScript::MoveTo(TPoint point, uint32_t modifiers) {
  // The button given here is not used: RunPointer reports the one remembered from the press.
  return PointerStep(Step::moveStep, point, leftButton, modifiers);
}

UserScript& UserScript::Release(TPoint point, Button button, uint32_t modifiers) {
  return PointerStep(Step::releaseStep, point, button, modifiers);
}

UserScript& UserScript::Key(uint32_t virtualKey, uint32_t modifiers) {
  Step s;
  s.kind = Step::keyStep;
  s.key = virtualKey;
  s.modifiers = modifiers;
  return Add(std::move(s));
}

UserScript& UserScript::Type(std::string_view text) {
  Step s;
  s.kind = Step::typeStep;
  s.text = std::string(text);
  return Add(std::move(s));
}

UserScript& UserScript::SetText(int32_t id, std::string_view text) {
  Step s;
  s.kind = Step::setTextStep;
  s.id = id;
  s.text = std::string(text);
  return Add(std::move(s));
}

UserScript& UserScript::ChooseItem(int32_t id, std::string_view text) {
  Step s;
  s.kind = Step::chooseStep;
  s.id = id;
  s.choice.kind = ScriptChoice::itemText;
  s.choice.text = std::string(text);
  return Add(std::move(s));
}

UserScript& UserScript::ChooseItem(int32_t id, int32_t index) {
  Step s;
  s.kind = Step::chooseStep;
  s.id = id;
  s.choice.kind = ScriptChoice::itemIndex;
  s.choice.index = index;
  return Add(std::move(s));
}

UserScript& UserScript::Check(int32_t id, bool checked) {
  Step s;
  s.kind = Step::checkStep;
  s.id = id;
  s.flag = checked;
  return Add(std::move(s));
}

UserScript& UserScript::ChooseTreeNode(int32_t id, std::string_view path) {
  Step s;
  s.kind = Step::chooseStep;
  s.id = id;
  s.choice.kind = ScriptChoice::treePath;
  s.choice.text = std::string(path);
  return Add(std::move(s));
}

UserScript& UserScript::ChooseListRow(int32_t id, int32_t row, bool doubleClick) {
  Step s;
  s.kind = Step::chooseStep;
  s.id = id;
  s.choice.kind = ScriptChoice::listRow;
  s.choice.index = row;
  s.choice.doubleClick = doubleClick;
  return Add(std::move(s));
}

UserScript& UserScript::ChooseGridCell(int32_t id, int32_t row, int32_t column) {
  Step s;
  s.kind = Step::chooseStep;
  s.id = id;
  s.choice.kind = ScriptChoice::gridCell;
  s.choice.index = row;
  s.choice.column = column;
  return Add(std::move(s));
}

UserScript& UserScript::Scroll(int32_t id, bool vertical, int32_t position) {
  Step s;
  s.kind = Step::scrollStep;
  s.id = id;
  s.flag = vertical;
  // The scroll position travels in `answer`, the field that holds the button for Box.
  s.answer = position;
  return Add(std::move(s));
}

UserScript& UserScript::CloseBox() {
  Step s;
  s.kind = Step::closeBoxStep;
  return Add(std::move(s));
}

UserScript& UserScript::Box(int32_t answer, std::string_view expectedText) {
  Step s;
  s.kind = Step::boxStep;
  s.answer = answer;
  s.text = std::string(expectedText);
  return Add(std::move(s));
}

UserScript& UserScript::FileName(std::string_view name) {
  Step s;
  s.kind = Step::fileStep;
  s.text = std::string(name);
  s.flag = true;
  return Add(std::move(s));
}

// Leaves `flag` unset, which TakeFileAnswer reads as a cancel.
UserScript& UserScript::FileCancel() {
  Step s;
  s.kind = Step::fileStep;
  return Add(std::move(s));
}

UserScript& UserScript::Inspect(std::function<void(TDialog& active)> check) {
  Step s;
  s.kind = Step::inspectStep;
  s.inspect = std::move(check);
  return Add(std::move(s));
}

// Applies to the step added last, so it follows that step in the chain; on an empty queue it does
// nothing. RunStep compares the id with the dialog's resource id and refuses the step on a
// mismatch.
UserScript& UserScript::In(uint32_t dialogId) {
  if (!steps_.empty()) {
    steps_.back().inDialog = true;
    steps_.back().dialogId = dialogId;
  }
  return *this;
}

void UserScript::Install() {
  if (installed_) return;
  Installation& i = Installed();
  MessageBoxHandler* replaced = SetMessageBoxHandler(&answerer_);
  // The handler replaced is kept for the first script only; for later ones it is the previous
  // script's answerer, which Uninstall finds through the list.
  if (i.scripts.empty()) i.before = replaced;
  i.scripts.push_back(this);
  installed_ = true;
}

void UserScript::Uninstall() {
  if (!installed_) return;
  Installation& i = Installed();
  // Scripts may leave in any order: the one installed last of those left answers.
  i.scripts.erase(std::remove(i.scripts.begin(), i.scripts.end(), this), i.scripts.end());
  // With A and then B installed, removing A leaves B answering, and removing B after that brings
  // back the handler from before A.
  SetMessageBoxHandler(i.scripts.empty() ? i.before : &i.scripts.back()->answerer_);
  installed_ = false;
}

UserScript* UserScript::Active() {
  const Installation& i = Installed();
  return i.scripts.empty() ? nullptr : i.scripts.back();
}

void UserScript::RunStep(TDialog& dialog) {
  const HWND handle = dialog.GetHandle();
  if (Limited()) {
    Refuse(nullptr,
           "the step limit (" + std::to_string(limit_) + ") is reached in dialog " +
               std::to_string(dialog.GetResourceId()),
           limitRecorded_ ? nullptr : handle);
    limitRecorded_ = true;
    dialog.EndDialog(IDCANCEL);
    return;
  }
  if (steps_.empty()) {
    Refuse(nullptr,
           "no step left for dialog " + std::to_string(dialog.GetResourceId()) + ": closed as Escape",
           handle);
    dialog.ProcessKey(VK_ESCAPE, modNone);
    PumpMessages();
    if (dialog.IsModal()) dialog.EndDialog(IDCANCEL); // a dialog that ignores Escape ends all the same
    return;
  }
  // The step leaves the queue before it runs, because running it can re-enter the script: a click
  // may open a nested dialog, whose loop calls RunStep, or a box, which looks at the front. For
  // Click(5).Box(IDYES) the box must find its answer first in line, not the click.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  ++run_;
  std::string why;
  if (step.inDialog && step.dialogId != dialog.GetResourceId()) {
    why = "expected in dialog " + std::to_string(step.dialogId) + ", the active one is " +
          std::to_string(dialog.GetResourceId());
  } else if (Run(step, dialog, why)) {
    return;
  }
  // The handle is read again, since the step may have destroyed the window; a null one leaves the
  // tree empty.
  Refuse(&step, why, dialog.GetHandle());
}

bool UserScript::TakeFileAnswer(bool save, std::string_view title, std::string& name) {
  name.clear();
  bool ok = false;
  // When the next step is not a file answer, it stays queued for whoever comes next and the file
  // dialog counts as cancelled, with an empty name.
  if (Limited() || steps_.empty() || steps_.front().kind != Step::fileStep) {
    Refuse(steps_.empty() || Limited() ? nullptr : &steps_.front(),
           "a file dialog is shown: no file answer is next", nullptr);
  } else {
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    ++run_;
    ok = step.flag;
    if (ok) name = step.text;
  }
  record_.FileDialogs.push_back({save, std::string(title), name, ok});
  return ok;
}

void UserScript::RecordHelp(std::string_view file, uint32_t command, uint32_t topic) {
  record_.Help.push_back({std::string(file), command, topic});
}

int32_t UserScript::BoxAnswerer::Show(HWND, const std::string& text, const std::string& caption,
                                      uint32_t flags) {
  UserScript& s = script_;
  // Used when the script has no answer ready, so that the box returns and the caller can go on.
  int32_t answer = FirstButton(flags);
  if (s.Limited() || s.steps_.empty() || s.steps_.front().kind != Step::boxStep) {
    s.Refuse(s.steps_.empty() || s.Limited() ? nullptr : &s.steps_.front(),
             "a box is shown (\"" + text + "\"): no box answer is next", nullptr);
  } else {
    const Step step = std::move(s.steps_.front());
    s.steps_.pop_front();
    ++s.run_;
    answer = step.answer;
    // The scripted answer is given even if the text differs; the mismatch is just recorded. An
    // empty expected text accepts any.
    if (!step.text.empty() && step.text != text) s.Refuse(&step, "the box says \"" + text + "\"", nullptr);
  }
  s.record_.Boxes.push_back({text, caption, flags, answer});
  return answer;
}

UserScript& UserScript::Add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

bool UserScript::Run(Step& step, TDialog& dialog, std::string& why) {
  const HWND d = dialog.GetHandle();
  switch (step.kind) {
  case Step::clickStep:
  case Step::checkStep: {
    const HWND control = Usable(d, step.id, why);
    if (!control) return false;
    if (step.kind == Step::checkStep) {
      // Only BST_CHECKED counts as checked, so an indeterminate box compares as unchecked. If the
      // state is already the wanted one, the step is done without a click, which would toggle it.
      const bool checked = SendMessage(control, BM_GETCHECK) == BST_CHECKED;
      if (checked == step.flag) return true;
    }
    TPoint p;
    if (!ControlPoint(control, p, why)) return false;
    // For a check step `flag` is the wanted state; without the test on the kind, Check(7, true)
    // would be played as a double click.
    return ClickPoint(p, step.modifiers, step.kind == Step::clickStep && step.flag, d, why);
  }
  case Step::clickAtStep:
    return ClickPoint(step.point, step.modifiers, step.flag, d, why);
  case Step::pressStep:
  case Step::moveStep:
  case Step::releaseStep:
    return RunPointer(step, d, why);
  case Step::keyStep:
    dialog.ProcessKey(step.key, step.modifiers);
    return true;
  case Step::typeStep:
    TypeChars(d, detail::Utf8ToCodePoints(step.text), dialog);
    return true;
  case Step::setTextStep: {
    const HWND control = Usable(d, step.id, why);
    if (!control) return false;
    // Takes a control that can select its text or asks for characters; a push button, for example,
    // is refused here.
    if (!(SendMessage(control, WM_GETDLGCODE) & (DLGC_HASSETSEL | DLGC_WANTCHARS))) {
      why = "control " + std::to_string(step.id) + " takes no text";
      return false;
    }
    SetFocus(control);
    // Handlers of the focus change may post messages that move the focus again, so it is tested
    // after they have run.
    PumpMessages();
    if (GetFocus() != control) {
      why = "control " + std::to_string(step.id) + " did not keep the focus";
      return false;
    }
    // Selects the old text, so that the first character typed replaces it.
    SendMessage(control, EM_SETSEL, 0, -1);
    TypeChars(d, detail::Utf8ToCodePoints(step.text), dialog);
    return true;
  }
  case Step::chooseStep: {
    const HWND control = Usable(d, step.id, why);
    if (!control) return false;
    if (GetFocus() != control) SetFocus(control);
    PumpMessages();
    // The control is handed a pointer to the choice, which lives only as long as this step, so it
    // must finish with it before it returns. Zero means that the item was not found.
    if (!SendMessage(control, WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&step.choice))) {
      why = "control " + std::to_string(step.id) + " has no such item";
      return false;
    }
    return true;
  }
  case Step::scrollStep: {
    const HWND control = Usable(d, step.id, why);
    if (!control) return false;
    const uint32_t msg = step.flag ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(control, msg, MakeWParam(SB_THUMBPOSITION, static_cast<uint32_t>(step.answer)), 0);
    // A scroll ends with SB_ENDSCROLL, so a control that waits for the end of the movement gets
    // its notice.
    SendMessage(control, msg, MakeWParam(SB_ENDSCROLL, 0), 0);
    return true;
  }
  case Step::closeBoxStep:
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return true;
  case Step::boxStep:
    // A box takes its answer while it is open, in BoxAnswerer::Show. Reaching this step from the
    // modal loop means that the expected box never came; the file step below works the same way.
    why = "no box is shown";
    return false;
  case Step::fileStep:
    why = "no file dialog is shown";
    return false;
  case Step::inspectStep:
    if (step.inspect) step.inspect(dialog);
    return true;
  }
  return false;
}

bool UserScript::RunPointer(const Step& step, HWND dialog, std::string& why) {
  HWND target = pressed_;
  // Between a press and its release the pressed window gets the moves wherever the point lies, as
  // with mouse capture, so a drag may leave it and give negative client coordinates. A press, or a
  // step with no live pressed window, looks for the window under the point.
  if (step.kind == Step::pressStep || !IsWindow(target)) {
    target = PointerTarget(step.point, dialog, why);
    if (!target) return false;
  }
  SetCursorPos(step.point.x, step.point.y);
  const uint32_t saved = SetKeyModifiers(step.modifiers);
  TPoint local = step.point;
  ScreenToClient(target, local);
  const LPARAM at = MakePointLParam(local.x, local.y);
  WPARAM keys = MouseKeys(step.modifiers);
  const WPARAM buttonKey = step.button == middleButton ? MK_MBUTTON : MK_LBUTTON;
  switch (step.kind) {
  case Step::pressStep:
    if (GetFocus() != target && !(SendMessage(target, WM_GETDLGCODE) & DLGC_STATIC)) SetFocus(target);
    // Remembered before the message is sent, because its handler may open a dialog whose steps
    // already need to know which window is held.
    pressed_ = target;
    pressedButton_ = step.button;
    SendMessage(target, step.button == middleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN, keys | buttonKey, at);
    break;
  case Step::moveStep:
    if (pressed_ != nullptr) keys |= pressedButton_ == middleButton ? MK_MBUTTON : MK_LBUTTON;
    SendMessage(target, WM_MOUSEMOVE, keys, at);
    break;
  default:
    // Cleared before the message, so that steps played from within the release handler do not go
    // on to this window.
    pressed_ = nullptr;
    SendMessage(target, step.button == middleButton ? WM_MBUTTONUP : WM_LBUTTONUP, keys, at);
    break;
  }
  SetKeyModifiers(saved);
  PumpMessages();
  return true;
}

// Runs the queue without a dialog and counts the steps that were done. Only pointer steps fit
// here; others are refused and dropped. If a click opens a dialog while this script is active,
// that dialog's loop takes the following steps from the same queue, and they are not in the count.
// The step limit ends the loop with the remaining steps still queued.
int32_t UserScript::Play() {
  int32_t played = 0;
  while (!steps_.empty() && !Limited()) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    ++run_;
    std::string why;
    bool done = false;
    if (step.kind == Step::clickAtStep) {
      done = ClickPoint(step.point, step.modifiers, step.flag, nullptr, why);
      PumpMessages();
    } else if (step.kind == Step::pressStep || step.kind == Step::moveStep ||
               step.kind == Step::releaseStep) {
      done = RunPointer(step, nullptr, why);
    } else {
      why = "the step needs a dialog";
    }
    if (done)
      ++played;
    else
      Refuse(&step, why, nullptr);
  }
  return played;
}

// A null `step` stands for a refusal that no step caused, such as an empty queue. With a null
// `tree` no window dump is kept.
void UserScript::Refuse(const Step* step, std::string reason, HWND tree) {
  record_.Refused.push_back({step ? Describe(*step, tree) : std::string("(no step)"), std::move(reason),
                             tree ? DumpWindowTree(tree) : std::string()});
}

std::string UserScript::Describe(const Step& step, HWND dialog) const {
  const std::string id = std::to_string(step.id);
  // A text typed into a masked edit is not repeated anywhere.
  const HWND target = step.kind == Step::setTextStep ? FindControl(dialog, step.id) : GetFocus();
  const std::string text = IsMasked(target) ? std::string("(masked)") : "\"" + step.text + "\"";
  std::string out;
  switch (step.kind) {
  case Step::clickStep:
    out = (step.flag ? "DoubleClick(" : "Click(") + id + ")";
    break;
  case Step::clickAtStep:
    out = "ClickAt(" + std::to_string(step.point.x) + ", " + std::to_string(step.point.y) + ")";
    break;
  case Step::pressStep:
  case Step::moveStep:
  case Step::releaseStep:
    out = std::string(step.kind == Step::pressStep  ? "Press("
                      : step.kind == Step::moveStep ? "MoveTo("
                                                    : "Release(") +
          std::to_string(step.point.x) + ", " + std::to_string(step.point.y) + ")";
    break;
  case Step::keyStep:
    out = "Key(" + std::to_string(step.key) + ")";
    break;
  case Step::typeStep:
    out = "Type(" + text + ")";
    break;
  case Step::setTextStep:
    out = "SetText(" + id + ", " + text + ")";
    break;
  case Step::chooseStep:
    out = "Choose(" + id + ", " +
          (step.choice.text.empty() ? std::to_string(step.choice.index) : "\"" + step.choice.text + "\"") +
          ")";
    break;
  case Step::checkStep:
    out = "Check(" + id + ", " + (step.flag ? "true" : "false") + ")";
    break;
  case Step::scrollStep:
    out = "Scroll(" + id + ", " + std::to_string(step.answer) + ")";
    break;
  case Step::closeBoxStep:
    out = "CloseBox()";
    break;
  case Step::boxStep:
    out = "Box(" + std::to_string(step.answer) + (step.text.empty() ? "" : ", \"" + step.text + "\"") + ")";
    break;
  case Step::fileStep:
    out = step.flag ? "FileName(\"" + step.text + "\")" : "FileCancel()";
    break;
  case Step::inspectStep:
    out = "Inspect()";
    break;
  }
  if (step.inDialog) out += ".In(" + std::to_string(step.dialogId) + ")";
  return out;
}

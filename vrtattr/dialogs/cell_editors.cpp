/*
 * Adapts an edit field, a combo box and a button to keyboard work in a table by turning arrow
 * keys, and Enter in the edit field, into cell messages for the parent window. Each window
 * procedure picks out its keys and leaves other messages to its base class. The answers to
 * WM_GETDLGCODE matter as much as the key handling, since without them the dialog would use up
 * these keys. Arrows are posted and so handled later; Enter is sent and handled at once.
 */
#include "vrtattr/dialogs/cell_editors.h"

#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/messages.h"
#include "platform/winui/window/window.h"

namespace {

// The message of an arrow key, 0 for another key.
uint32_t ArrowMessage(WPARAM key) {
  // Callers test the result directly, so no cell message may have the value 0.
  switch (key) {
  case VK_LEFT:
    return wmCellLeft;
  case VK_RIGHT:
    return wmCellRight;
  case VK_UP:
    return wmCellUp;
  case VK_DOWN:
    return wmCellDown;
  default:
    return 0;
  }
}

// The high bit of the 16-bit state means "down" and makes it negative; a mere toggle state of 1
// does not count.
bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

HWND ParentHandle(TWindow* parent) { return parent ? parent->GetHandle() : nullptr; }

} // namespace

// ---- EditTbl ----

EditTbl::EditTbl(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                 uint32_t maxLength, bool multiline, TModule* module)
    : TEdit(parent, id, text, x, y, w, h, maxLength == 0 ? 0 : maxLength + 1, multiline, module),
      parentWindow_(parent) {}

EditTbl::~EditTbl() = default;

bool EditTbl::CanClose() {
  if (!TEdit::CanClose()) return false;
  // Once the text is accepted, losing the focus no longer consults the flag.
  errorFlag_ = nullptr;
  return true;
}

LRESULT EditTbl::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Enter must reach the field, which moves the editing on (the dialog would take it otherwise).
  if (msg == WM_GETDLGCODE && wParam == VK_RETURN)
    return TEdit::DefWindowProc(msg, wParam, lParam) | DLGC_WANTALLKEYS;
  if (msg == WM_KEYDOWN) {
    if (wParam == VK_RETURN && !CtrlDown()) {
      ::SendMessage(ParentHandle(parentWindow_), wmCellEnter, 0, 0);
      return 0;
    }
    if (const uint32_t arrow = ArrowMessage(wParam)) {
      int32_t start = 0;
      int32_t end = 0;
      GetSelection(start, end);
      // With "125" fully selected (0 to 3), Right leaves the cell; with just a caret it moves
      // within the text unless Ctrl is held.
      if (CtrlDown() || start != end) ::PostMessage(ParentHandle(parentWindow_), arrow, 0, 0);
    } else if (wParam == VK_F2) {
      // Dropping the selection lets plain arrows move the caret from the start of the text.
      SetSelection(0, 0);
    }
    return TEdit::DefWindowProc(msg, wParam, lParam);
  }
  if (msg == WM_KILLFOCUS) {
    const LRESULT result = TEdit::DefWindowProc(msg, wParam, lParam);
    const HWND next = reinterpret_cast<HWND>(wParam);
    // While the flag reports an error the field takes the focus back, unless it goes to the
    // control with id 2.
    if (errorFlag_ && *errorFlag_ && !(next && GetDlgCtrlID(next) == 2)) ::SetFocus(GetHandle());
    return result;
  }
  return TEdit::DefWindowProc(msg, wParam, lParam);
}

// ---- ComboBoxTbl ----

ComboBoxTbl::ComboBoxTbl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t style, uint32_t textLimit, TModule* module)
    : TComboBox(parent, id, x, y, w, h, style, textLimit, module), parentWindow_(parent) {}

ComboBoxTbl::~ComboBoxTbl() = default;

LRESULT ComboBoxTbl::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  // An open list keeps Enter and the arrows for itself.
  if (msg == WM_KEYDOWN && !GetDroppedState()) {
    if (wParam == VK_RETURN) {
      ShowList(true);
      return 0;
    }
    if (const uint32_t arrow = ArrowMessage(wParam)) {
      ::PostMessage(ParentHandle(parentWindow_), arrow, 0, 0);
      // Swallowed, so leaving the cell does not also change the chosen entry.
      return 0;
    }
  }
  return TComboBox::DefWindowProc(msg, wParam, lParam);
}

// ---- ButtonTbl ----

ButtonTbl::ButtonTbl(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w,
                     int32_t h, bool isDefault, TModule* module)
    : TButton(parent, id, text, x, y, w, h, isDefault, module), parentWindow_(parent) {}

ButtonTbl::~ButtonTbl() = default;

LRESULT ButtonTbl::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_DEFPUSHBUTTON | DLGC_WANTARROWS;
  // The button handles the key first; the parent then gets the arrow as a posted message.
  const LRESULT result = TButton::DefWindowProc(msg, wParam, lParam);
  if (msg == WM_KEYDOWN)
    if (const uint32_t arrow = ArrowMessage(wParam)) ::PostMessage(ParentHandle(parentWindow_), arrow, 0, 0);
  return result;
}

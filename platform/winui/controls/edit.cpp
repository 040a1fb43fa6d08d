/*
 * Keeps an edit's text as code points with an anchor and a caret, and changes it in answer to
 * window messages. Typing and pasting go through Insert, which builds the new text aside and
 * commits it only once the filter, the limit and the validator accept it; deletions go through
 * Erase. Both, like WM_SETTEXT, end in Changed, which brings the window's text, the validator and
 * the parent up to date. Anchor and caret must stay between 0 and the text's length, so code that
 * replaces the text resets them. Caret keys and deletions take the line break "\r\n" as one step.
 */
#include "platform/winui/controls/edit.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/winui/base/detail/text_buffer.h"
#include "platform/winui/base/detail/utf8.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/window/clipboard.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/metrics.h"

TEdit::TEdit(TWindow* parent, int32_t id, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
             uint32_t textLimit, bool multiline, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module), limit_(textLimit) {
  Attr.Style |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  if (multiline) Attr.Style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
  text_ = detail::Utf8ToCodePoints(text ? text : "");
}

TEdit::TEdit(TWindow* parent, int32_t resourceId, uint32_t textLimit, TModule* module)
    : TControl(parent, resourceId, module), limit_(textLimit) {}

TEdit::~TEdit() { delete validator_; }

std::string TEdit::GetText() const { return detail::CodePointsToUtf8(text_); }

std::string TEdit::GetText(int32_t maxChars) const {
  // The cut counts code points before the conversion to UTF-8, so no character is split; a
  // negative count gives an empty string.
  const size_t n = std::min(text_.size(), static_cast<size_t>(std::max(0, maxChars)));
  return detail::CodePointsToUtf8(std::u32string_view(text_).substr(0, n));
}

int32_t TEdit::GetText(char* buffer, int32_t size) const {
  return detail::CopyToBuffer(GetText(), buffer, size, true);
}

void TEdit::SetText(std::string_view text) {
  if (GetHandle()) {
    // The message carries a bare pointer and a string_view need not end in a zero, hence the
    // terminated copy, which outlives the synchronous send.
    const std::string copy(text);
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
  } else {
    // Before the window exists the text is only stored: no EN_CHANGE and no validator check.
    text_ = detail::Utf8ToCodePoints(text);
    anchor_ = caret_ = 0;
    modified_ = false;
  }
}

void TEdit::SetTextLimit(uint32_t limit) { limit_ = limit; }

void TEdit::GetSelection(int32_t& start, int32_t& end) const {
  // The anchor lies after the caret when the selection was extended leftwards, so the two are put
  // in order here.
  start = std::min(anchor_, caret_);
  end = std::max(anchor_, caret_);
}

void TEdit::SetSelection(int32_t start, int32_t end) {
  const int32_t n = static_cast<int32_t>(text_.size());
  if (start < 0) { // no selection: the caret stays
    anchor_ = caret_;
    return;
  }
  // In a text of 5 characters, (2, -1) gives anchor 2 and caret 5, and (2, 9) gives the same.
  if (end < 0 || end > n) end = n;
  anchor_ = std::min(start, n);
  caret_ = end;
  Invalidate();
}

bool TEdit::IsMultiLine() const { return (GetStyle() & ES_MULTILINE) != 0; }

bool TEdit::IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }

void TEdit::SetReadOnly(bool readOnly) {
  if (GetHandle())
    SendMessage(EM_SETREADONLY, readOnly ? 1 : 0);
  else
    Attr.Style = readOnly ? Attr.Style | ES_READONLY : Attr.Style & ~static_cast<uint32_t>(ES_READONLY);
}

bool TEdit::IsMasked() const { return (GetStyle() & ES_PASSWORD) != 0; }

void TEdit::SetValidator(TValidator* validator) {
  // Setting the same validator again must stop here, or the delete below would destroy the object
  // about to be kept. The edit owns its validator, so one object must not serve two edits.
  if (validator == validator_) return;
  delete validator_;
  validator_ = validator;
  IsValid(false); // validators that keep an error flag follow the text
}

bool TEdit::IsValid(bool reportErr) {
  if (!validator_) return true;
  const std::string text = GetText();
  if (validator_->IsValid(text.c_str())) return true;
  if (reportErr) validator_->Error(this);
  return false;
}

bool TEdit::CanClose() {
  if (IsValid(true)) return true;
  SetFocus();
  return false;
}

bool TEdit::HidesText() const { return IsMasked(); }

const char* TEdit::GetClassName() { return "Edit"; }

bool TEdit::PerformCreate() {
  if (IsFromResource()) text_ = detail::Utf8ToCodePoints(GetTitle());
  if (!TControl::PerformCreate()) return false;
  SetWindowTextDirect(GetHandle(), GetText());
  anchor_ = caret_ = 0;
  return true;
}

LRESULT TEdit::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg) {
  case WM_GETDLGCODE: {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // Claiming all keys keeps the dialog from taking Enter as its default button. Ctrl+Enter is
    // claimed in any multi-line edit, plain Enter only with ES_WANTRETURN.
    if (IsMultiLine() && ((GetStyle() & ES_WANTRETURN) || (wParam == VK_RETURN && ctrl)))
      code |= DLGC_WANTALLKEYS;
    return code;
  }
  case WM_SETTEXT:
    // Text set by code does not pass through Insert, so the read-only style, the limit, the filter
    // and IsValidInput do not hold it back. The flag is cleared before Changed so that an
    // EN_CHANGE handler already finds the edit unmodified.
    text_ = detail::Utf8ToCodePoints(lParam ? reinterpret_cast<const char*>(lParam) : "");
    anchor_ = caret_ = 0;
    modified_ = false;
    Changed();
    return 1;
  case WM_CHAR: {
    // Ctrl with a letter arrives as the letter's place in the alphabet: 1 for A, 3 for C, 0x16 for
    // V, 0x18 for X.
    const char32_t ch = static_cast<char32_t>(wParam);
    if (ch == 8) {
      Erase(true);
    } else if (ch == 1) {
      SelectAll();
    } else if (ch == 3) {
      Copy(false);
    } else if (ch == 0x18) {
      Copy(true);
    } else if (ch == 0x16) {
      Insert(detail::Utf8ToCodePoints(GetClipboardText()));
    } else if (ch == U'\r' || ch == U'\n') {
      // Ctrl+Enter arrives as '\n' and plain Enter as '\r', which is how the two are told apart.
      if (IsMultiLine() && (ch == U'\n' || (GetStyle() & ES_WANTRETURN))) Insert(U"\r\n");
    } else if (ch >= 0x20) {
      Insert(std::u32string(1, ch));
    }
    return 0;
  }
  case WM_KEYDOWN: {
    const int32_t n = static_cast<int32_t>(text_.size());
    switch (wParam) {
    // Without Shift a selection collapses to its left end instead of moving the caret one further.
    // Otherwise a line break is crossed whole: in "a\r\nb" the caret goes from 3 to 1. At the
    // start the result is -1, which MoveCaret clamps.
    case VK_LEFT:
      if (!shift && anchor_ != caret_)
        MoveCaret(std::min(anchor_, caret_), false);
      else
        MoveCaret(caret_ > 0 && text_[caret_ - 1] == U'\n' && caret_ > 1 ? caret_ - 2 : caret_ - 1, shift);
      break;
    case VK_RIGHT:
      if (!shift && anchor_ != caret_)
        MoveCaret(std::max(anchor_, caret_), false);
      else
        MoveCaret(caret_ < n && text_[caret_] == U'\r' ? caret_ + 2 : caret_ + 1, shift);
      break;
    case VK_HOME:
      MoveCaret(ctrl || !IsMultiLine() ? 0 : LineStart(caret_), shift);
      break;
    case VK_END:
      MoveCaret(ctrl || !IsMultiLine() ? n : LineEnd(caret_), shift);
      break;
    case VK_UP:
    case VK_DOWN:
      if (IsMultiLine()) {
        const int32_t column = caret_ - LineStart(caret_);
        if (wParam == VK_UP) {
          const int32_t start = LineStart(caret_);
          if (start == 0) break;
          // The previous line ends at start - 2, in front of its "\r\n". In "abc\r\nde" with the
          // caret at 7, start is 5 and column 2, so the caret lands at 2.
          const int32_t prev = LineStart(start - 2);
          MoveCaret(std::min(prev + column, start - 2), shift);
        } else {
          const int32_t end = LineEnd(caret_);
          if (end >= n) break;
          // A shorter line below stops the caret at its end: in "abcd\r\nef" from 4, next is 6 and
          // the target 10 is cut to 8.
          const int32_t next = end + 2;
          MoveCaret(std::min(next + column, LineEnd(next)), shift);
        }
      }
      break;
    case VK_DELETE:
      Erase(false);
      break;
    default:
      break;
    }
    return 0;
  }
  case WM_SETFOCUS:
    NotifyParent(EN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS: {
    NotifyParent(EN_KILLFOCUS);
    // An invalid text is reported as the focus leaves, unless it goes to Cancel.
    const HWND to = reinterpret_cast<HWND>(wParam);
    if (validator_ && !(to && GetDlgCtrlID(to) == IDCANCEL && ::GetParent(to) == ::GetParent(GetHandle())) &&
        !IsValid(false))
      validator_->Error(this);
    return 0;
  }
  case EM_GETSEL: {
    int32_t start = 0, end = 0;
    GetSelection(start, end);
    if (wParam) *reinterpret_cast<int32_t*>(wParam) = start;
    if (lParam) *reinterpret_cast<int32_t*>(lParam) = end;
    return static_cast<LRESULT>(MakeWParam(static_cast<uint32_t>(start), static_cast<uint32_t>(end)));
  }
  case EM_SETSEL:
    SetSelection(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
    return 0;
  case EM_GETMODIFY:
    return modified_ ? 1 : 0;
  case EM_SETMODIFY:
    modified_ = wParam != 0;
    return 0;
  case EM_LIMITTEXT: // characters without the terminating zero, as the window system counts them
    // A wParam of 10 is stored as 11, and Insert then lets the text grow to 10 characters.
    limit_ = wParam ? static_cast<uint32_t>(wParam) + 1 : 0;
    return 0;
  case EM_SETREADONLY:
    SetStyle(wParam ? GetStyle() | ES_READONLY : GetStyle() & ~static_cast<uint32_t>(ES_READONLY));
    Invalidate();
    return 1;
  case WM_COPY:
    Copy(false);
    return 0;
  case WM_CUT:
    Copy(true);
    return 0;
  case WM_PASTE:
    Insert(detail::Utf8ToCodePoints(GetClipboardText()));
    return 0;
  case WM_CLEAR:
    // Without a selection Erase(false) would remove the character after the caret, which WM_CLEAR
    // must not do.
    if (anchor_ != caret_) Erase(false);
    return 0;
  case WM_LBUTTONDOWN: {
    // The caret goes to the character boundary nearest the point, on the line under it.
    const TFontMetrics font = GetDialogFontMetrics();
    int32_t start = 0;
    if (IsMultiLine()) {
      // The 2 is the margin at which Paint starts the text. The walk below stops on the last line
      // when the click falls under the text.
      const int32_t line = std::max(0, (PointYOf(lParam) - 2) / font.Height);
      for (int32_t k = 0; k < line && LineEnd(start) < static_cast<int32_t>(text_.size()); ++k)
        start = LineEnd(start) + 2;
    }
    // Adding half a character width rounds to the nearest boundary: with a width of 8, x = 13
    // gives column 1 and x = 15 gives column 2.
    const int32_t column = std::max(0, (PointXOf(lParam) - 2 + font.AveWidth / 2) / font.AveWidth);
    MoveCaret(std::min(start + column, LineEnd(start)), (wParam & MK_SHIFT) != 0);
    return 0;
  }
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TEdit::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  dc.FillRect(r, IsReadOnly() ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
  const TFontMetrics font = GetDialogFontMetrics();
  if (IsMasked()) { // never the text itself
    dc.TextOut(TPoint(2, 2), std::string(text_.size(), '*'), GetSysColor(COLOR_WINDOWTEXT));
    return;
  }
  int32_t y = 2;
  size_t start = 0;
  const std::string text = GetText();
  // The test includes start == size so that an empty text, or the empty line after a final "\r\n",
  // still gets its turn; the break below ends the loop.
  while (start <= text.size()) {
    const size_t end = IsMultiLine() ? text.find("\r\n", start) : std::string::npos;
    dc.TextOut(TPoint(2, y), text.substr(start, end == std::string::npos ? std::string::npos : end - start),
               GetSysColor(COLOR_WINDOWTEXT));
    if (end == std::string::npos) break;
    start = end + 2;
    y += font.Height;
  }
}

bool TEdit::Insert(std::u32string_view chars) {
  if (IsReadOnly() || chars.empty()) return false;
  // Only the new characters are tested, and one that does not fit refuses the whole insertion, a
  // pasted text included.
  if (codePageFilter_) {
    unsigned char byte = 0;
    for (char32_t ch : chars)
      if (!UnicodeToCp1251(ch, byte)) return false;
  }
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  std::u32string next = text_;
  next.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), chars);
  // The length is measured after the selection has been replaced, so typing over a selection works
  // in a full edit. With limit 5, a result of 5 characters is refused whole, not cut to 4.
  if (limit_ > 0 && next.size() > limit_ - 1) {
    NotifyParent(EN_MAXTEXT);
    return false;
  }
  if (validator_) {
    // The validator judges the text as it would become, not the typed part alone. It gets a copy,
    // and only its verdict is used.
    std::string typed = detail::CodePointsToUtf8(next);
    if (!validator_->IsValidInput(typed.data(), false)) return false;
  }
  text_ = std::move(next);
  anchor_ = caret_ = start + static_cast<int32_t>(chars.size());
  modified_ = true;
  Changed();
  return true;
}

void TEdit::Erase(bool backwards) {
  if (IsReadOnly()) return;
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  if (start == end) {
    const int32_t n = static_cast<int32_t>(text_.size());
    if (backwards) {
      if (start == 0) return;
      // Backspace at 3 in "a\r\nb" moves start to 1, so both characters of the break go and "ab"
      // is left.
      start -= start > 1 && text_[start - 1] == U'\n' && text_[start - 2] == U'\r' ? 2 : 1;
    } else {
      if (end >= n) return;
      end += end + 1 < n && text_[end] == U'\r' && text_[end + 1] == U'\n' ? 2 : 1;
    }
  }
  text_.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
  anchor_ = caret_ = start;
  modified_ = true;
  Changed();
}

void TEdit::Changed() {
  // The parent is told last, so an EN_CHANGE handler finds the window text and the validator's
  // state already following the new text.
  if (GetHandle()) SetWindowTextDirect(GetHandle(), GetText());
  IsValid(false); // silently: validators that keep an error flag follow the text
  Invalidate();
  NotifyParent(EN_CHANGE);
}

void TEdit::MoveCaret(int32_t to, bool extend) {
  // Callers may pass positions one step outside the text; the clamp keeps the later indexing of
  // text_ in range.
  caret_ = std::clamp(to, 0, static_cast<int32_t>(text_.size()));
  if (!extend) anchor_ = caret_;
  Invalidate();
}

// Gives the position after the nearest '\n' before `pos`, or 0. LineEnd stops at '\r' instead, so
// the two bracket a line without its break.
int32_t TEdit::LineStart(int32_t pos) const {
  int32_t p = std::clamp(pos, 0, static_cast<int32_t>(text_.size()));
  while (p > 0 && text_[static_cast<size_t>(p) - 1] != U'\n') --p;
  return p;
}

int32_t TEdit::LineEnd(int32_t pos) const {
  const int32_t n = static_cast<int32_t>(text_.size());
  int32_t p = std::clamp(pos, 0, n);
  while (p < n && text_[static_cast<size_t>(p)] != U'\r') ++p;
  return p;
}

void TEdit::Copy(bool cut) {
  if (IsMasked()) return; // a masked text never leaves the edit
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  if (start == end) return;
  SetClipboardText(detail::CodePointsToUtf8(std::u32string_view(text_).substr(start, end - start)));
  if (cut) Erase(false);
}

namespace {

// Uses the template constructor with no text limit; the text then comes from the title in
// PerformCreate.
TWindow* MakeEdit(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TEdit(parent, id, 0, module);
}

const ControlClassRegistration edits("Edit", MakeEdit);

} // namespace

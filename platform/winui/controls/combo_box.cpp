/*
 * Keeps the items, the selected index and, for kinds with an edit field, the typed text of a combo
 * box, and draws the field and the open list itself. User actions go through Choose and ShowList,
 * which notify the parent; calls and messages that set the selection or text go through
 * SetSelIndex and SetText, which do not. SyncText then copies the selection into the edit text and
 * the window text. The selection must be CB_ERR or a valid index, so each change to the list
 * adjusts it.
 */
#include "platform/winui/controls/combo_box.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/winui/base/detail/text_buffer.h"
#include "platform/winui/base/detail/utf8.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/metrics.h"

// The text limit counts a terminator: 11 allows 10 typed characters, and 0 means no limit.
TComboBox::TComboBox(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style,
                     uint32_t textLimit, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module), limit_(textLimit) {
  Attr.Style |= WS_TABSTOP | style;
}

TComboBox::TComboBox(TWindow* parent, int32_t resourceId, uint32_t textLimit, TModule* module)
    : TControl(parent, resourceId, module), limit_(textLimit) {}

int32_t TComboBox::AddString(std::string_view text) {
  size_t at = items_.size();
  if (GetStyle() & CBS_SORT) {
    // Goes before the first item that compares greater, so an equal text lands after its twins:
    // "B" added to "A", "B", "C" gets index 2. The comparison is by bytes, with upper case Latin
    // letters before lower case ones.
    at = 0;
    while (at < items_.size() && items_[at] <= text) ++at;
  }
  return InsertString(text, static_cast<int32_t>(at));
}

int32_t TComboBox::InsertString(std::string_view text, int32_t index) {
  // An index equal to the count is valid and appends, as -1 does.
  if (index < -1 || index > GetCount()) return CB_ERR;
  if (index == -1) index = GetCount();
  items_.insert(items_.begin() + index, std::string(text));
  // Keeps the same item selected: with 2 selected, an insertion at 1 moves the selection to 3.
  // CB_ERR is below any valid index and stays.
  if (sel_ >= index) ++sel_;
  Invalidate();
  return index;
}

int32_t TComboBox::DeleteString(int32_t index) {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  items_.erase(items_.begin() + index);
  // Deleting the selected item leaves nothing selected; deleting one before it moves the index
  // down, from 3 to 2.
  if (sel_ == index)
    sel_ = CB_ERR;
  else if (sel_ > index)
    --sel_;
  // Without an edit field the shown text is that of the selection and must follow it; typed text
  // outlives the item it came from.
  if (!HasEditField()) SyncText();
  Invalidate();
  return GetCount();
}

void TComboBox::ClearList() {
  items_.clear();
  sel_ = CB_ERR;
  if (!HasEditField()) SyncText();
  Invalidate();
}

// Selects without CBN_SELCHANGE. An index of -1 clears the selection, which empties a plain list's
// text but leaves typed text in an edit field.
int32_t TComboBox::SetSelIndex(int32_t index) {
  if (index < -1 || index >= GetCount()) return CB_ERR;
  sel_ = index;
  SyncText();
  Invalidate();
  return index;
}

std::string TComboBox::GetString(int32_t index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : std::string();
}

int32_t TComboBox::FindStringExact(std::string_view text, int32_t start) const {
  const int32_t n = GetCount();
  // With 3 items and start 1 the order is 2, 0, 1, so the start item is tried last; start -1 gives
  // 0, 1, 2. An empty list skips the loop and so the division by zero.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = (start + k + n) % n; // from after `start`, wrapping round
    if (detail::EqualNoCase(items_[static_cast<size_t>(i)], text)) return i;
  }
  return CB_ERR;
}

std::string TComboBox::GetText() const {
  return HasEditField() ? detail::CodePointsToUtf8(edit_) : GetString(sel_);
}

// An edit field takes any text and selects the item that matches it, if there is one. Without an
// edit field the text must match an item, or nothing changes and CB_ERR comes back.
int32_t TComboBox::SetText(std::string_view text) {
  if (HasEditField()) {
    edit_ = detail::Utf8ToCodePoints(text);
    const int32_t found = FindStringExact(text);
    sel_ = found;
    // WM_SETTEXT is handled by calling SetText, so the window text must be stored without sending
    // that message, or the calls would never end.
    if (GetHandle()) SetWindowTextDirect(GetHandle(), GetText());
    Invalidate();
    return 0;
  }
  const int32_t found = FindStringExact(text);
  if (found == CB_ERR) return CB_ERR;
  return SetSelIndex(found);
}

void TComboBox::ShowList(bool show) {
  // Callers may ask for the state the list already has; returning here keeps CBN_DROPDOWN and
  // CBN_CLOSEUP paired.
  if (show == dropped_) return;
  dropped_ = show;
  Invalidate();
  NotifyParent(show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

bool TComboBox::HasEditField() const {
  const uint32_t kind = GetStyle() & CBS_TYPEMASK;
  return kind == CBS_DROPDOWN || kind == CBS_SIMPLE;
}

const char* TComboBox::GetClassName() { return "ComboBox"; }

bool TComboBox::PerformCreate() {
  if (!TControl::PerformCreate()) return false;
  // Items and a selection may be set before the window exists; only now can their text reach it.
  SyncText();
  return true;
}

LRESULT TComboBox::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE: {
    // An open list claims all keys so that Enter and Escape come here to close it, rather than
    // going to the dialog's buttons.
    if (dropped_) return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (HasEditField()) code |= DLGC_HASSETSEL;
    return code;
  }
  case WM_KEYDOWN: {
    const bool alt = GetKeyState(VK_MENU) < 0;
    switch (wParam) {
    case VK_F4:
      ShowList(!dropped_);
      break;
    case VK_DOWN:
      // Alt+Down opens a closed list; otherwise the key moves the selection, starting at item 0
      // when nothing is selected. Choose stops it at the ends.
      if (alt && !dropped_)
        ShowList(true);
      else
        Choose(sel_ < 0 ? 0 : sel_ + 1);
      break;
    case VK_UP:
      if (alt && dropped_)
        ShowList(false);
      else
        Choose(sel_ < 0 ? 0 : sel_ - 1);
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      if (dropped_) ShowList(false);
      break;
    default:
      break;
    }
    return 0;
  }
  case WM_CHAR: {
    const char32_t ch = static_cast<char32_t>(wParam);
    if (ch == U'\r' || ch == 0x1B) return 0; // taken by the key itself
    if (!HasEditField()) {
      if (ch < 0x20) return 0;
      // The next item that starts with the character.
      const std::string typed = detail::CodePointsToUtf8(std::u32string(1, ch));
      const int32_t n = GetCount();
      // Starts after the selected item, so repeating a letter steps through its matches. With
      // "Ann", "Bob", "Al" and 0 selected, "a" tries 1 and then chooses 2; a sole match comes
      // round to itself and sends nothing.
      for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = (sel_ + k + n) % n;
        const std::string& item = items_[static_cast<size_t>(i)];
        // The typed character may take several UTF-8 bytes, two for a Cyrillic letter, so the
        // prefix is measured in bytes.
        if (item.size() >= typed.size() &&
            detail::EqualNoCase(std::string_view(item).substr(0, typed.size()), typed)) {
          Choose(i);
          break;
        }
      }
      return 0;
    }
    // When the whole text is selected, a character replaces it and Backspace empties it. The work
    // is done on a copy, so a refused character leaves the text and its selection as they were.
    std::u32string next = editSelected_ ? std::u32string() : edit_;
    if (ch == 8) {
      if (!next.empty() && !editSelected_) next.pop_back();
    } else if (ch >= 0x20) {
      unsigned char byte = 0;
      // With the filter on, a character that has no Windows-1251 code is refused; the converted
      // byte itself is not needed.
      if (codePageFilter_ && !UnicodeToCp1251(ch, byte)) return 0;
      next.push_back(ch);
      if (limit_ > 0 && next.size() > limit_ - 1) return 0;
    } else {
      return 0;
    }
    edit_ = std::move(next);
    editSelected_ = false;
    // Typing an item's full text selects it, regardless of case, and any other text clears the
    // selection. The parent hears only CBN_EDITCHANGE, even when the index changes.
    sel_ = FindStringExact(GetText());
    if (GetHandle()) SetWindowTextDirect(GetHandle(), GetText());
    Invalidate();
    NotifyParent(CBN_EDITCHANGE);
    return 0;
  }
  case WM_LBUTTONDOWN:
    ShowList(!dropped_);
    return 0;
  case WM_SETFOCUS:
    NotifyParent(CBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    // The list closes first, so the parent gets CBN_CLOSEUP before CBN_KILLFOCUS.
    if (dropped_) ShowList(false);
    NotifyParent(CBN_KILLFOCUS);
    return 0;
  case WM_SETTEXT:
    SetText(lParam ? reinterpret_cast<const char*>(lParam) : "");
    return 1;
  case EM_SETSEL:
    // Only a selection of the whole text is tracked: 0 to -1 sets it, while 0 to 0 or 2 to 5
    // clears it.
    editSelected_ = static_cast<int32_t>(wParam) == 0 && static_cast<int32_t>(lParam) != 0;
    return 0;
  case WM_SCRIPTCHOICE: {
    const auto* choice = reinterpret_cast<const ScriptChoice*>(lParam);
    if (!choice) return 0;
    int32_t index = CB_ERR;
    if (choice->kind == ScriptChoice::itemText) index = FindStringExact(choice->text);
    if (choice->kind == ScriptChoice::itemIndex && choice->index >= 0 && choice->index < GetCount())
      index = choice->index;
    // An unknown item is refused before the list opens, so the parent sees no events for it.
    if (index == CB_ERR) return 0;
    // Opening, choosing and closing send the notifications a user's choice would; CBN_SELCHANGE is
    // missing if the item was already selected.
    ShowList(true);
    Choose(index);
    ShowList(false);
    return 1;
  }
  case CB_ADDSTRING:
    return AddString(lParam ? reinterpret_cast<const char*>(lParam) : "");
  case CB_INSERTSTRING:
    return InsertString(lParam ? reinterpret_cast<const char*>(lParam) : "", static_cast<int32_t>(wParam));
  case CB_DELETESTRING:
    return DeleteString(static_cast<int32_t>(wParam));
  case CB_RESETCONTENT:
    ClearList();
    return 0;
  case CB_GETCOUNT:
    return GetCount();
  case CB_GETCURSEL:
    return sel_;
  case CB_SETCURSEL:
    return SetSelIndex(static_cast<int32_t>(wParam));
  case CB_GETLBTEXT: {
    const int32_t index = static_cast<int32_t>(wParam);
    if (index < 0 || index >= GetCount()) return CB_ERR;
    const std::string& item = items_[static_cast<size_t>(index)];
    char* out = reinterpret_cast<char*>(lParam);
    // The caller's buffer must hold the item's bytes and a terminator. A null pointer just asks
    // for the length, which leaves the terminator out.
    if (out) detail::CopyToBuffer(item, out, static_cast<int32_t>(item.size()) + 1, true);
    return static_cast<LRESULT>(item.size());
  }
  case CB_FINDSTRINGEXACT:
    return FindStringExact(lParam ? reinterpret_cast<const char*>(lParam) : "", static_cast<int32_t>(wParam));
  case CB_LIMITTEXT:
    // Adds room for the terminator to match the constructor's limit: 10 is stored as 11 and
    // WM_CHAR takes up to 10 characters. 0 lifts the limit, and text already longer is not cut.
    limit_ = wParam ? static_cast<uint32_t>(wParam) + 1 : 0;
    return 1;
  case CB_SHOWDROPDOWN:
    ShowList(wParam != 0);
    return 1;
  case CB_GETDROPPEDSTATE:
    return dropped_ ? 1 : 0;
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TComboBox::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  const TFontMetrics font = GetDialogFontMetrics();
  const int32_t fieldHeight = font.Height + 6;
  dc.FillRect(TRect(0, 0, r.right, fieldHeight), GetSysColor(COLOR_WINDOW));
  dc.FrameRect(TRect(0, 0, r.right, fieldHeight), GetSysColor(COLOR_WINDOWTEXT));
  dc.TextOut(TPoint(2, 3), GetText(), GetSysColor(COLOR_WINDOWTEXT));
  if (!dropped_) return;
  for (int32_t i = 0; i < GetCount(); ++i) {
    // Rows follow the field directly: with a font 16 high the field takes 22 pixels and item 2
    // runs from 54 to 70. The open list is drawn in the control's own client area.
    const TRect item(0, fieldHeight + i * font.Height, r.right, fieldHeight + (i + 1) * font.Height);
    if (i == sel_) dc.FillRect(item, GetSysColor(COLOR_HIGHLIGHT));
    dc.TextOut(item.TopLeft(), items_[static_cast<size_t>(i)],
               GetSysColor(i == sel_ ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
}

// The user's way to select, from keys or a script. The index is clamped, so Down on the last of 5
// items asks for 5, gets 4 and returns with no notification.
void TComboBox::Choose(int32_t index) {
  // Clamping cannot yield a valid index for an empty list: it would give 0.
  if (GetCount() == 0) return;
  index = std::max(0, std::min(index, GetCount() - 1));
  if (index == sel_) return;
  sel_ = index;
  SyncText();
  Invalidate();
  NotifyParent(CBN_SELCHANGE);
}

void TComboBox::SyncText() {
  // With nothing selected the edit text stays, so clearing the selection does not erase what was
  // typed.
  if (HasEditField() && sel_ >= 0) edit_ = detail::Utf8ToCodePoints(items_[static_cast<size_t>(sel_)]);
  if (GetHandle()) SetWindowTextDirect(GetHandle(), GetText());
}

namespace {

// The style is not needed here, since the object reads its kind from the window; the 0 sets no
// text limit.
TWindow* MakeComboBox(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TComboBox(parent, id, 0, module);
}

const ControlClassRegistration comboBoxes("ComboBox", MakeComboBox);

} // namespace

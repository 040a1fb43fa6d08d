/*
 * Holds the items with a selected flag on each, and a caret and an anchor that point into them by
 * index, -1 meaning none. Clicks, arrow keys, Space and script choices all end in ChooseByUser,
 * which applies the selection rules of the style and tells the parent when the selection really
 * changed. Calls from code and the LB_ messages change the same state without LBN_SELCHANGE.
 * Insertions and deletions must shift the caret and the anchor along with the items, because only
 * the selected flags travel with them.
 */
#include "platform/winui/controls/list_box.h"

#include <algorithm>

#include "platform/winui/base/detail/text_buffer.h"
#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"
#include "platform/winui/window/metrics.h"

TListBox::TListBox(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style,
                   TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= WS_TABSTOP | WS_BORDER | WS_VSCROLL | style;
}

TListBox::TListBox(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

int32_t TListBox::AddString(std::string_view text) {
  size_t at = items_.size();
  // The scan passes items that are equal, so a new duplicate goes behind the old ones: adding "b"
  // to "a", "b", "c" gives index 2. The order is by byte value, which puts "Z" before "a".
  // InsertString itself does not sort.
  if (GetStyle() & LBS_SORT) {
    at = 0;
    while (at < items_.size() && items_[at].text <= text) ++at;
  }
  return InsertString(text, static_cast<int32_t>(at));
}

int32_t TListBox::InsertString(std::string_view text, int32_t index) {
  if (index < -1 || index > GetCount()) return LB_ERR;
  if (index == -1) index = GetCount();
  items_.insert(items_.begin() + index, Item{std::string(text), false});
  // Keeps caret and anchor on the same items: with the caret at 2, inserting at 1 moves it to 3.
  // An unset -1 stays, as index is no longer negative here.
  if (caret_ >= index) ++caret_;
  if (anchor_ >= index) ++anchor_;
  Invalidate();
  return index;
}

int32_t TListBox::DeleteString(int32_t index) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  items_.erase(items_.begin() + index);
  // A deleted caret item leaves no caret, and -1 then fails the next test. With the caret at 3,
  // deleting item 1 moves it to 2.
  if (caret_ == index) caret_ = -1;
  if (caret_ > index) --caret_;
  if (anchor_ >= index) anchor_ = anchor_ == index ? -1 : anchor_ - 1;
  Invalidate();
  return GetCount();
}

void TListBox::ClearList() {
  items_.clear();
  caret_ = anchor_ = -1;
  Invalidate();
}

std::string TListBox::GetString(int32_t index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].text : std::string();
}

int32_t TListBox::GetStringLen(int32_t index) const {
  return index >= 0 && index < GetCount()
             ? static_cast<int32_t>(items_[static_cast<size_t>(index)].text.size())
             : LB_ERR;
}

bool TListBox::IsMultipleSel() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int32_t TListBox::GetSelIndex() const {
  // In a multiple-selection list this is the caret's item, whether or not it is selected.
  if (IsMultipleSel()) return caret_;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (items_[static_cast<size_t>(i)].selected) return i;
  return LB_ERR;
}

int32_t TListBox::SetSelIndex(int32_t index) {
  // Multiple-selection lists are refused here and use SetSel. An index of -1 clears the selection
  // and is returned as it is, the same value as LB_ERR, so that result does not tell the two
  // apart.
  if (IsMultipleSel() || index < -1 || index >= GetCount()) return LB_ERR;
  for (Item& item : items_) item.selected = false;
  if (index >= 0) items_[static_cast<size_t>(index)].selected = true;
  caret_ = anchor_ = index;
  Invalidate();
  return index;
}

int32_t TListBox::GetSelCount() const {
  return static_cast<int32_t>(
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

int32_t TListBox::GetSelIndexes(int32_t* indexes, int32_t maxCount) const {
  int32_t n = 0;
  // Stops at maxCount, so the array needs no more room than that. With a null array the selected
  // items are only counted, up to the same bound.
  for (int32_t i = 0; i < GetCount() && n < maxCount; ++i)
    if (items_[static_cast<size_t>(i)].selected) {
      if (indexes) indexes[n] = i;
      ++n;
    }
  return n;
}

std::vector<int32_t> TListBox::GetSelIndexes() const {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (items_[static_cast<size_t>(i)].selected) out.push_back(i);
  return out;
}

int32_t TListBox::SetSel(int32_t index, bool select) {
  // Works only on multiple-selection lists, with -1 meaning all items. Caret and anchor stay where
  // they are.
  if (!IsMultipleSel() || index < -1 || index >= GetCount()) return LB_ERR;
  if (index == -1) {
    for (Item& item : items_) item.selected = select;
  } else {
    items_[static_cast<size_t>(index)].selected = select;
  }
  Invalidate();
  return 0;
}

bool TListBox::GetSel(int32_t index) const {
  return index >= 0 && index < GetCount() && items_[static_cast<size_t>(index)].selected;
}

const char* TListBox::GetClassName() { return "ListBox"; }

LRESULT TListBox::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_LBUTTONDOWN: {
    const int32_t index = ItemAt(PointYOf(lParam));
    if (index >= 0) ChooseByUser(index, GetKeyModifiers());
    return 0;
  }
  case WM_LBUTTONDBLCLK:
    // A double click changes no selection itself; it is reported only when it falls on an item.
    if (ItemAt(PointYOf(lParam)) >= 0) NotifyParent(LBN_DBLCLK);
    return 0;
  case WM_KEYDOWN:
    switch (wParam) {
    case VK_UP:
    case VK_DOWN: {
      // An empty list must leave here, since the clamp below would get an upper bound of -1, under
      // its lower bound.
      if (GetCount() == 0) break;
      // With no caret yet, either key goes to item 0; at the ends the caret stays where it is.
      const int32_t next =
          std::clamp(caret_ < 0 ? 0 : caret_ + (wParam == VK_DOWN ? 1 : -1), 0, GetCount() - 1);
      // With LBS_MULTIPLESEL the arrows move the caret alone, and Space toggles the item under it.
      if (GetStyle() & LBS_MULTIPLESEL) {
        caret_ = next;
        Invalidate();
      } else {
        // Ctrl is masked out because ChooseByUser would toggle the item for it; Shift stays, to
        // extend the range from the anchor.
        ChooseByUser(next, GetKeyModifiers() & modShift);
      }
      break;
    }
    case VK_SPACE:
      if ((GetStyle() & LBS_MULTIPLESEL) && caret_ >= 0) ChooseByUser(caret_, modNone);
      break;
    default:
      break;
    }
    return 0;
  case WM_SETFOCUS:
    NotifyParent(LBN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    NotifyParent(LBN_KILLFOCUS);
    return 0;
  case WM_SCRIPTCHOICE: {
    const auto* choice = reinterpret_cast<const ScriptChoice*>(lParam);
    if (!choice) return 0;
    int32_t index = LB_ERR;
    // A choice by text takes the first item that matches exactly, letter case included. A choice
    // that finds no item answers 0 and changes nothing.
    if (choice->kind == ScriptChoice::itemText) {
      for (int32_t i = 0; i < GetCount() && index == LB_ERR; ++i)
        if (items_[static_cast<size_t>(i)].text == choice->text) index = i;
    } else if ((choice->kind == ScriptChoice::itemIndex || choice->kind == ScriptChoice::listRow) &&
               choice->index >= 0 && choice->index < GetCount()) {
      index = choice->index;
    }
    if (index == LB_ERR) return 0;
    // A choice adds the item to a multiple selection; it does not take it away.
    if (!IsMultipleSel() || !GetSel(index))
      ChooseByUser(index, (GetStyle() & LBS_EXTENDEDSEL) ? modCtrl : modNone);
    if (choice->doubleClick) NotifyParent(LBN_DBLCLK);
    return 1;
  }
  case LB_ADDSTRING:
    return AddString(lParam ? reinterpret_cast<const char*>(lParam) : "");
  case LB_INSERTSTRING:
    return InsertString(lParam ? reinterpret_cast<const char*>(lParam) : "", static_cast<int32_t>(wParam));
  case LB_DELETESTRING:
    return DeleteString(static_cast<int32_t>(wParam));
  case LB_RESETCONTENT:
    ClearList();
    return 0;
  case LB_GETCOUNT:
    return GetCount();
  case LB_GETCURSEL:
    return GetSelIndex();
  case LB_SETCURSEL:
    return SetSelIndex(static_cast<int32_t>(wParam));
  case LB_GETSEL:
    return GetSel(static_cast<int32_t>(wParam)) ? 1 : 0;
  case LB_SETSEL:
    // This message carries the index in lParam and the new state in wParam, the reverse of what
    // LB_GETSEL suggests.
    return SetSel(static_cast<int32_t>(lParam), wParam != 0);
  case LB_GETSELCOUNT:
    return IsMultipleSel() ? GetSelCount() : LB_ERR;
  case LB_GETSELITEMS:
    return IsMultipleSel() ? GetSelIndexes(reinterpret_cast<int32_t*>(lParam), static_cast<int32_t>(wParam))
                           : LB_ERR;
  case LB_GETTEXT: {
    const int32_t index = static_cast<int32_t>(wParam);
    if (index < 0 || index >= GetCount()) return LB_ERR;
    const std::string& text = items_[static_cast<size_t>(index)].text;
    // The message has no field for a buffer size, so the caller must provide room for the text and
    // its terminating zero. A null pointer just asks for the length in bytes.
    if (char* out = reinterpret_cast<char*>(lParam))
      detail::CopyToBuffer(text, out, static_cast<int32_t>(text.size()) + 1, true);
    return static_cast<LRESULT>(text.size());
  }
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TListBox::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  const TFontMetrics font = GetDialogFontMetrics();
  dc.FillRect(r, GetSysColor(COLOR_WINDOW));
  for (int32_t i = 0; i < GetCount(); ++i) {
    // Row i starts at i times the font height; ItemAt divides by the same height, so the two must
    // change together.
    const TRect item(0, i * font.Height, r.right, (i + 1) * font.Height);
    const bool selected = items_[static_cast<size_t>(i)].selected;
    if (selected) dc.FillRect(item, GetSysColor(COLOR_HIGHLIGHT));
    dc.TextOut(item.TopLeft(), items_[static_cast<size_t>(i)].text,
               GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
}

void TListBox::ChooseByUser(int32_t index, uint32_t modifiers) {
  if (index < 0 || index >= GetCount()) return;
  // The selection before the change is kept for the comparison at the end: choosing the item that
  // is already the only one selected sends nothing.
  const std::vector<int32_t> before = GetSelIndexes();
  const uint32_t style = GetStyle();
  if (style & LBS_MULTIPLESEL) {
    items_[static_cast<size_t>(index)].selected = !items_[static_cast<size_t>(index)].selected;
    anchor_ = index;
  } else if ((style & LBS_EXTENDEDSEL) && (modifiers & modCtrl)) {
    items_[static_cast<size_t>(index)].selected = !items_[static_cast<size_t>(index)].selected;
    anchor_ = index;
  } else if ((style & LBS_EXTENDEDSEL) && (modifiers & modShift) && anchor_ >= 0) {
    // The range replaces the earlier selection and leaves the anchor in place, so the next Shift
    // choice starts from the same item. With anchor 4 and index 2, items 2, 3 and 4 are selected.
    for (int32_t i = 0; i < GetCount(); ++i)
      items_[static_cast<size_t>(i)].selected =
          i >= std::min(anchor_, index) && i <= std::max(anchor_, index);
  } else {
    for (Item& item : items_) item.selected = false;
    items_[static_cast<size_t>(index)].selected = true;
    anchor_ = index;
  }
  caret_ = index;
  Invalidate();
  // Sent after the flags and the caret are set, so a handler that asks for the selection gets the
  // new one.
  if (GetSelIndexes() != before) NotifyParent(LBN_SELCHANGE);
}

int32_t TListBox::ItemAt(int32_t y) const {
  const int32_t height = GetDialogFontMetrics().Height;
  const int32_t index = y / height;
  // Testing y is needed besides the index, because division rounds toward zero: with a height of
  // 16, y = -5 would give row 0.
  return y >= 0 && index < GetCount() ? index : -1;
}

namespace {

// Makes the object for a list box of a dialog template, with `id` as its resource id.
TWindow* MakeListBox(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TListBox(parent, id, module);
}

const ControlClassRegistration listBoxes("ListBox", MakeListBox);

} // namespace

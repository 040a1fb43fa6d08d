/*
 * Keeps a row of tab titles and the index of the selected one, and paints them at places worked
 * out from the widths of their texts. Clicks, arrow keys and script choices are turned into an
 * index for ChooseByUser, which alone notifies the parent. sel_ is -1 exactly when there are no
 * tabs, and the methods that edit the list adjust it to keep that so. Painting and hit testing
 * both use GetItemRect, so a tab is clicked where it is drawn.
 */
#include "platform/winui/controls/tab_control.h"

#include <algorithm>

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/metrics.h"

TTabControl::TTabControl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                         TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= WS_TABSTOP;
}

TTabControl::TTabControl(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

int32_t TTabControl::Add(std::string_view text) { return Insert(text, GetCount()); }

int32_t TTabControl::Insert(std::string_view text, int32_t index) {
  index = std::clamp(index, 0, GetCount());
  tabs_.insert(tabs_.begin() + index, std::string(text));
  // A tab put at or before the selected one pushes it right, so the index follows: with sel_ 1, an
  // insert at 1 makes it 2 and the same title stays selected.
  if (sel_ < 0)
    sel_ = 0;
  else if (sel_ >= index)
    ++sel_;
  Invalidate();
  return index;
}

bool TTabControl::Delete(int32_t index) {
  if (index < 0 || index >= GetCount()) return false;
  tabs_.erase(tabs_.begin() + index);
  // The tab that slides into the place of a deleted selected one takes the selection, or the new
  // last tab does: of three tabs with 2 selected, deleting 2 selects 1. GetCount() is already the
  // reduced count here.
  if (sel_ == index)
    sel_ = tabs_.empty() ? -1 : std::min(index, GetCount() - 1);
  else if (sel_ > index)
    --sel_;
  Invalidate();
  return true;
}

void TTabControl::DeleteAll() {
  tabs_.clear();
  sel_ = -1;
  Invalidate();
}

std::string TTabControl::GetItemText(int32_t index) const {
  return index >= 0 && index < GetCount() ? tabs_[static_cast<size_t>(index)] : std::string();
}

int32_t TTabControl::SetSel(int32_t index) {
  if (index < 0 || index >= GetCount()) return -1;
  const int32_t previous = sel_;
  sel_ = index;
  Invalidate();
  return previous;
}

TRect TTabControl::GetItemRect(int32_t index) const {
  if (index < 0 || index >= GetCount()) return TRect();
  const TFontMetrics font = GetDialogFontMetrics();
  int32_t x = 2;
  // A tab starts where the one before it ends. With texts 30 and 40 wide, tab 1 runs from 44 (2 +
  // 30 + 12) to 96.
  for (int32_t i = 0; i < index; ++i) x += GetTextExtent(font, tabs_[static_cast<size_t>(i)]).cx + 12;
  const int32_t w = GetTextExtent(font, tabs_[static_cast<size_t>(index)]).cx + 12;
  return TRect(x, 2, x + w, 2 + font.Height + 6);
}

const char* TTabControl::GetClassName() { return "SysTabControl32"; }

LRESULT TTabControl::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE:
    // Without this answer a dialog would use the arrow keys to move the focus, and WM_KEYDOWN
    // below would not get them.
    return DLGC_WANTARROWS;
  case WM_LBUTTONDOWN: {
    const TPoint at(PointXOf(lParam), PointYOf(lParam));
    for (int32_t i = 0; i < GetCount(); ++i)
      if (GetItemRect(i).Contains(at)) {
        ChooseByUser(i);
        break;
      }
    return 0;
  }
  case WM_KEYDOWN:
    // At either end the clamp gives sel_ again, which ChooseByUser turns down without a
    // notification.
    if ((wParam == VK_LEFT || wParam == VK_RIGHT) && GetCount() > 0)
      ChooseByUser(std::clamp(sel_ + (wParam == VK_RIGHT ? 1 : -1), 0, GetCount() - 1));
    return 0;
  case WM_SCRIPTCHOICE: {
    const auto* choice = reinterpret_cast<const ScriptChoice*>(lParam);
    if (!choice) return 0;
    int32_t index = -1;
    if (choice->kind == ScriptChoice::itemText) {
      // The search stops at the first match, so the leftmost of equal titles is chosen.
      for (int32_t i = 0; i < GetCount() && index < 0; ++i)
        if (tabs_[static_cast<size_t>(i)] == choice->text) index = i;
    } else if (choice->kind == ScriptChoice::itemIndex && choice->index >= 0 && choice->index < GetCount()) {
      index = choice->index;
    }
    if (index < 0) return 0;
    ChooseByUser(index);
    // 1 says that the choice named an existing tab; the answer is the same when that tab was
    // already selected or the parent refused the change.
    return 1;
  }
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TTabControl::Paint(TDC& dc, bool, const TRect&) {
  const TRect r = GetClientRect();
  dc.FillRect(r, GetSysColor(COLOR_BTNFACE));
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TRect tab = GetItemRect(i);
    dc.FrameRect(tab, GetSysColor(i == sel_ ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW));
    // 6 and 3 are half of what GetItemRect adds to the text width and the font height, which
    // centres the title; change them together.
    dc.TextOut(TPoint(tab.left + 6, tab.top + 3), tabs_[static_cast<size_t>(i)], GetSysColor(COLOR_BTNTEXT));
  }
}

bool TTabControl::ChooseByUser(int32_t index) {
  if (index == sel_ || index < 0 || index >= GetCount()) return false;
  // The parent is asked while sel_ is still the old tab, so GetSel() gives the tab being left
  // during TCN_SELCHANGING and the new one during TCN_SELCHANGE.
  if (NotifyParentNm(TCN_SELCHANGING)) return false; // the parent keeps the tab
  sel_ = index;
  Invalidate();
  NotifyParentNm(TCN_SELCHANGE);
  return true;
}

namespace {

TWindow* MakeTabControl(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TTabControl(parent, id, module);
}

const ControlClassRegistration tabControls("SysTabControl32", MakeTabControl);

} // namespace

// Combo boxes: a drop-down list (CBS_DROPDOWNLIST) or a drop-down with an edit field
// (CBS_DROPDOWN), items in insertion order unless CBS_SORT.
//
// Keys with the list closed: Up and Down change the selection, F4 and Alt+Down open the list. In
// the open list Up and Down move the selection, Enter (and F4) close it keeping the choice,
// Escape closes it. In a drop-down list a typed character selects the next item starting with it;
// the edit field of a drop-down takes typing (with the text limit and the code-page filter).
// Notifications: CBN_SELCHANGE, CBN_EDITCHANGE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SETFOCUS,
// CBN_KILLFOCUS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/controls/control.h"

class TComboBox : public TControl {
public:
  // A combo box at run time of `style` (CBS_DROPDOWN, CBS_DROPDOWNLIST, CBS_SORT), a tab stop.
  TComboBox(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style,
            uint32_t textLimit, TModule* module = nullptr);
  TComboBox(TWindow* parent, int32_t resourceId, uint32_t textLimit = 0, TModule* module = nullptr);

  // Adds an item (in order, or sorted with CBS_SORT); gives its index.
  int32_t AddString(std::string_view text);
  // Inserts an item at `index` (-1: at the end); gives its index, CB_ERR beyond the end.
  int32_t InsertString(std::string_view text, int32_t index);
  // Removes item `index`; gives the count left, CB_ERR for no such item.
  int32_t DeleteString(int32_t index);
  void ClearList();
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // The selected index, CB_ERR for none.
  int32_t GetSelIndex() const { return sel_; }
  // Selects item `index` (-1: none) without a notification; CB_ERR for no such item.
  int32_t SetSelIndex(int32_t index);
  // The item's text; empty for no such item.
  std::string GetString(int32_t index) const;
  // The first item from after `start` (-1: from the start) whose text equals `text` without
  // letter case (ASCII); CB_ERR for none.
  int32_t FindStringExact(std::string_view text, int32_t start = -1) const;
  // The text shown: the edit field's, or the selected item's.
  std::string GetText() const;
  // A drop-down's edit field takes `text`; a drop-down list selects the item of that text (CB_ERR
  // when there is none).
  int32_t SetText(std::string_view text);
  // The limit counting the terminating zero, as an edit's (0: none).
  void SetTextLimit(uint32_t limit) { limit_ = limit; }
  uint32_t GetTextLimit() const { return limit_; }
  void SetCodePageFilter(bool on) { codePageFilter_ = on; }
  // Opens or closes the list (CBN_DROPDOWN, CBN_CLOSEUP).
  void ShowList(bool show = true);
  void HideList() { ShowList(false); }
  bool GetDroppedState() const { return dropped_; }
  bool HasEditField() const;

  const char* GetClassName() override;
  bool PerformCreate() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  // Selects `index` as a user does: the text follows, CBN_SELCHANGE when it changed.
  void Choose(int32_t index);
  void SyncText();

  std::vector<std::string> items_;
  int32_t sel_ = CB_ERR;
  std::u32string edit_;
  bool editSelected_ = false;
  bool dropped_ = false;
  uint32_t limit_;
  bool codePageFilter_ = false;
};

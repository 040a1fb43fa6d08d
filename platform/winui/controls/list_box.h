// List boxes: single selection, multiple selection (LBS_MULTIPLESEL: a click toggles an item) and
// extended selection (LBS_EXTENDEDSEL: a click selects one item, Ctrl+click toggles, Shift+click
// a range), in insertion order unless LBS_SORT. Items are one font height each from the top.
// Up and Down move the caret (and the selection of a single-selection box), Space toggles in a
// multiple-selection box. Notifications: LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/controls/control.h"

class TListBox : public TControl {
public:
  // A list box at run time, a tab stop, of `style` (LBS_*).
  TListBox(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
           uint32_t style = LBS_NOTIFY, TModule* module = nullptr);
  TListBox(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  int32_t AddString(std::string_view text);
  // Inserts an item at `index` (-1: at the end); gives its index, LB_ERR beyond the end.
  int32_t InsertString(std::string_view text, int32_t index);
  // Removes item `index`; gives the count left, LB_ERR for no such item.
  int32_t DeleteString(int32_t index);
  void ClearList();
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  std::string GetString(int32_t index) const;
  int32_t GetStringLen(int32_t index) const;

  bool IsMultipleSel() const;
  // Single selection: the selected item (LB_ERR for none); multiple: the caret item.
  int32_t GetSelIndex() const;
  // Single selection: selects `index` (-1: none) without a notification; LB_ERR for a multiple
  // selection box or no such item.
  int32_t SetSelIndex(int32_t index);
  // The number of selected items.
  int32_t GetSelCount() const;
  // The selected items' indexes, in order, into `indexes` (room for `maxCount`); gives the count.
  int32_t GetSelIndexes(int32_t* indexes, int32_t maxCount) const;
  std::vector<int32_t> GetSelIndexes() const;
  // Multiple selection: selects or clears item `index` (-1: every item); LB_ERR otherwise.
  int32_t SetSel(int32_t index, bool select);
  bool GetSel(int32_t index) const;

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  struct Item {
    std::string text;
    bool selected = false;
  };
  // A user's choice of `index` with `modifiers` (modShift, modCtrl).
  void ChooseByUser(int32_t index, uint32_t modifiers);
  int32_t ItemAt(int32_t y) const;

  std::vector<Item> items_;
  int32_t caret_ = -1;
  int32_t anchor_ = -1;
};

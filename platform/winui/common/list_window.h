// The list view in report style: columns with titles and widths, rows of texts, single selection
// shown always. Window class "SysListView32". A header of `rowHeight` lies above the rows, each
// row `rowHeight` high.
//
// A change of an item's state (selection, focus), by the user or by SetItemState, sends
// LVN_ITEMCHANGED with the old and new state; with single selection, selecting one item first
// clears the one selected before (its own LVN_ITEMCHANGED). Texts change without notification.
// Clicks select the row under the point and send NM_CLICK, double clicks NM_DBLCLK; taking the
// focus sends NM_SETFOCUS, losing it NM_KILLFOCUS. Up and Down move the selection.
//
// A scripted choice (ScriptChoice::listRow) scrolls row `index` into view and clicks it (twice
// with `doubleClick`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/common/notifications.h"
#include "platform/winui/controls/control.h"

enum : uint32_t {
  LVS_REPORT = 0x0001,
  LVS_SINGLESEL = 0x0004,
  LVS_SHOWSELALWAYS = 0x0008,
};

// Item states and GetNextItem's flags.
enum : uint32_t { LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002 };
enum : uint32_t { LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002 };
// What of an item changed (uChanged).
enum : uint32_t { LVIF_TEXT = 0x0001, LVIF_STATE = 0x0008 };

enum : int32_t { LVN_ITEMCHANGED = -101 };

struct NMLISTVIEW {
  NMHDR hdr;
  int32_t iItem = -1;
  int32_t iSubItem = 0;
  uint32_t uNewState = 0;
  uint32_t uOldState = 0;
  uint32_t uChanged = 0;
  TPoint ptAction;
  uintptr_t lParam = 0; // the item data
};

class TListWindow : public TControl {
public:
  static constexpr int32_t rowHeight = 16;

  // A list made at run time, a tab stop, of `style` (LVS_*).
  TListWindow(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
              uint32_t style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, TModule* module = nullptr);
  TListWindow(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // Appends a column; gives its index.
  int32_t InsertColumn(std::string_view text, int32_t width);
  int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  std::string GetColumnText(int32_t column) const;
  // The width of a column; 0 for none.
  int32_t GetColumnWidth(int32_t column) const;
  bool SetColumnWidth(int32_t column, int32_t width);

  // Inserts a row with its first text at `index` (at most the count; beyond: at the end); gives
  // its index, or -1 for a negative index.
  int32_t InsertItem(int32_t index, std::string_view text, uintptr_t data = 0);
  // Sets the text of column `column` (0: the item's own) of row `item`; false for no such cell.
  bool SetItemText(int32_t item, int32_t column, std::string_view text);
  std::string GetItemText(int32_t item, int32_t column) const;
  uintptr_t GetItemData(int32_t item) const;
  bool SetItemData(int32_t item, uintptr_t data);
  bool DeleteItem(int32_t item);
  using TControl::DeleteItem; // the owner-draw hook
  bool DeleteAllItems();
  int32_t GetItemCount() const { return static_cast<int32_t>(rows_.size()); }

  // The item's LVIS_* under `mask`; 0 for no such item.
  uint32_t GetItemState(int32_t item, uint32_t mask) const;
  // Sets the states under `mask` to those of `state`, with LVN_ITEMCHANGED when they change;
  // false for no such item.
  bool SetItemState(int32_t item, uint32_t state, uint32_t mask);
  // The next item after `start` (-1: from the first) with every state of `flags` (LVNI_*); -1
  // when there is none.
  int32_t GetNextItem(int32_t start, uint32_t flags) const;
  // The row at the top of the client area; scrolls so that row `item` is shown.
  int32_t GetTopIndex() const { return top_; }
  bool EnsureVisible(int32_t item);
  // The rectangle of a shown row in client pixels; false when it is not shown.
  bool GetItemRect(int32_t item, TRect& rect) const;
  // The row under a client point, or -1.
  int32_t HitTest(TPoint point) const;

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  struct Column {
    std::string text;
    int32_t width = 0;
  };
  struct Row {
    std::vector<std::string> texts;
    uint32_t state = 0;
    uintptr_t data = 0;
  };
  // Moves selection and focus to `item` as a user does.
  void ChooseByUser(int32_t item);
  void ChangeState(int32_t item, uint32_t state, uint32_t mask, TPoint at);
  int32_t RowsShown() const;

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int32_t top_ = 0;
};

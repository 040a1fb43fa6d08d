// Tab controls: a row of tabs along the top, one selected. A user's change (a click on a tab,
// Left or Right) asks the parent first with TCN_SELCHANGING (a nonzero answer keeps the tab) and
// tells it after with TCN_SELCHANGE, both as WM_NOTIFY; a change by code sends neither.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winui/controls/control.h"

// Codes of a tab control's WM_NOTIFY.
enum : int32_t { TCN_SELCHANGE = -551, TCN_SELCHANGING = -552 };

class TTabControl : public TControl {
public:
  TTabControl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
              TModule* module = nullptr);
  TTabControl(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // Appends a tab; gives its index. The first tab added is selected.
  int32_t Add(std::string_view text);
  // Inserts a tab at `index` (clamped to the count); gives its index.
  int32_t Insert(std::string_view text, int32_t index);
  // Removes tab `index`; false for no such tab.
  bool Delete(int32_t index);
  void DeleteAll();
  int32_t GetCount() const { return static_cast<int32_t>(tabs_.size()); }
  std::string GetItemText(int32_t index) const;
  // The selected tab, -1 for none.
  int32_t GetSel() const { return sel_; }
  // Selects tab `index` without notifications; gives the one before, -1 for no such tab.
  int32_t SetSel(int32_t index);
  // The tab's rectangle in the client area; empty for no such tab.
  TRect GetItemRect(int32_t index) const;

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  // A user's change to `index`: TCN_SELCHANGING, the change unless refused, TCN_SELCHANGE.
  bool ChooseByUser(int32_t index);

  std::vector<std::string> tabs_;
  int32_t sel_ = -1;
};

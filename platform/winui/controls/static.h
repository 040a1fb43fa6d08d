// Statics: texts, black frames and etched lines. They never take the focus and let clicks through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winui/controls/control.h"

// The control keeps no copy of its text: GetText, SetText and Clear go through the window text,
// which Paint draws too, so a direct SetWindowText also shows in GetText.
class TStatic : public TControl {
public:
  TStatic(TWindow* parent, int32_t id, const char* title, int32_t x, int32_t y, int32_t w, int32_t h,
          uint32_t textLimit = 0, TModule* module = nullptr);
  TStatic(TWindow* parent, int32_t resourceId, uint32_t textLimit = 0, TModule* module = nullptr);

  std::string GetText() const { return GetWindowText(); }
  void SetText(std::string_view text) { SetWindowText(text); }
  void Clear() { SetText(""); }
  uint32_t GetTextLimit() const { return limit_; }

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  // Set by the constructor and not changed afterwards; 0 unless the caller gives a limit.
  uint32_t limit_;
};

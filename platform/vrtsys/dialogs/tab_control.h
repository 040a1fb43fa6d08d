// The system library's tab control: a tab control whose tabs are pages, each a list of the ids of
// the dialog's controls shown while that tab is selected.
//
// A template control gives its pages in its text: pages separated by "|", each a tab text, "=",
// then ids separated by "," where "a-b" stands for every id from a to b (at most 1000 ids a
// range):
//
//   "Общие=110-117|Файлы=130,131|Атрибуты=121-128"
//
// The pages are read when the control is set up; pages added by code before that come first.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/winui/controls/tab_control.h"

class ItTabControl : public TTabControl {
public:
  ItTabControl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
               TModule* module = nullptr);
  ItTabControl(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // Appends a tab with the controls of its page; gives its index.
  int32_t AddPage(std::string_view text, std::vector<int32_t> ids);
  // The ids of page `index`; empty for no such page.
  const std::vector<int32_t>& GetPage(int32_t index) const;
  int32_t GetPageCount() const { return static_cast<int32_t>(pages_.size()); }

  // Reads the pages of the template's text (once), then sets up as a tab control does.
  void SetupWindow() override;

  // Parses a text of pages as the template gives it into tab texts and id lists; a page without
  // "=" has no controls, a malformed id is skipped.
  static void ParsePages(std::string_view text, std::vector<std::string>& tabs,
                         std::vector<std::vector<int32_t>>& pages);

private:
  std::vector<std::vector<int32_t>> pages_;
  bool pagesRead_ = false;
};

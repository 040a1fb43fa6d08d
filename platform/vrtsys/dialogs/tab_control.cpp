/*
 * Ties a list of control ids to each tab, from which a dialog can tell what to show. A control
 * from a template carries its pages in its title, as in "General=101-103|More=104,200";
 * SetupWindow parses that once and adds each page. Tabs and lists are paired by index, so a tab
 * added without AddPage would break the pairing.
 */
#include "platform/vrtsys/dialogs/tab_control.h"

#include <charconv>
#include <string>

namespace {

// Limit on the ids of one range: "1-1000" passes (difference 999), "1-1001" is dropped whole.
constexpr int32_t maxRange = 1000;

// Blanks around the number are allowed, other leftovers are not. For "12x" id is already set to 12
// when false is returned, so callers must test the result first.
bool ParseId(std::string_view text, int32_t& id) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

ItTabControl::ItTabControl(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                           TModule* module)
    : TTabControl(parent, id, x, y, w, h, module) {}

ItTabControl::ItTabControl(TWindow* parent, int32_t resourceId, TModule* module)
    : TTabControl(parent, resourceId, module) {}

int32_t ItTabControl::AddPage(std::string_view text, std::vector<int32_t> ids) {
  pages_.push_back(std::move(ids));
  return Add(text);
}

const std::vector<int32_t>& ItTabControl::GetPage(int32_t index) const {
  // Static, so that the reference returned for an index out of range stays valid. A reference to a
  // real page lasts only until the next AddPage, which may move the lists.
  static const std::vector<int32_t> none;
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : none;
}

void ItTabControl::SetupWindow() {
  // The flag keeps a repeated set-up from adding the same pages twice.
  if (!pagesRead_ && IsFromResource()) {
    pagesRead_ = true;
    std::vector<std::string> tabs;
    std::vector<std::vector<int32_t>> pages;
    ParsePages(GetTitle(), tabs, pages);
    for (size_t i = 0; i < tabs.size(); ++i) AddPage(tabs[i], std::move(pages[i]));
  }
  TTabControl::SetupWindow();
}

void ItTabControl::ParsePages(std::string_view text, std::vector<std::string>& tabs,
                              std::vector<std::vector<int32_t>>& pages) {
  tabs.clear();
  pages.clear();
  while (!text.empty()) {
    const size_t bar = text.find('|');
    // Without a bar the length is npos and the rest is taken. "A|" gives one page, "A||B" three,
    // the middle one unnamed and empty.
    std::string_view page = text.substr(0, bar);
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    const size_t eq = page.find('=');
    tabs.emplace_back(page.substr(0, eq));
    std::vector<int32_t> ids;
    std::string_view list = eq == std::string_view::npos ? std::string_view() : page.substr(eq + 1);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string_view item = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      const size_t dash = item.find('-', 1); // a leading "-" is a sign
      // "-5--3" splits at the second "-" and gives -5, -4, -3. An item that does not parse is
      // skipped and the others still count.
      int32_t from = 0;
      int32_t to = 0;
      if (dash == std::string_view::npos) {
        if (ParseId(item, from)) ids.push_back(from);
      } else if (ParseId(item.substr(0, dash), from) && ParseId(item.substr(dash + 1), to) && from <= to &&
                 static_cast<int64_t>(to) - from < maxRange) {
        // The 64-bit counter lets a range that ends at INT32_MAX finish without overflow.
        for (int64_t id = from; id <= to; ++id) ids.push_back(static_cast<int32_t>(id));
      }
    }
    pages.push_back(std::move(ids));
  }
}

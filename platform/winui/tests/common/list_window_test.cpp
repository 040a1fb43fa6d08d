// The list view: columns, rows and texts, item states and their notifications, scripted rows.
#include "platform/winui/common/list_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"

using namespace uitest;

namespace {

constexpr int32_t listId = 120;

// A window that keeps the list notifications it gets.
class Owner : public TWindow {
public:
  Owner() : TWindow(nullptr, "owner") {}
  // Holds copies, since the structure behind lParam belongs to the sender and need not outlive the
  // call.
  std::vector<NMLISTVIEW> changes;
  std::vector<int32_t> codes;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) {
      // A notification structure begins with an NMHDR, so the code can be read before the larger
      // type is known. The cast to NMLISTVIEW waits for that code.
      const auto& h = *reinterpret_cast<NMHDR*>(lParam);
      codes.push_back(h.code);
      if (h.code == LVN_ITEMCHANGED) changes.push_back(*reinterpret_cast<NMLISTVIEW*>(lParam));
      return 0;
    }
    return TWindow::DefWindowProc(msg, wParam, lParam);
  }
};

struct ListTest : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(owner.Create());
    // Within a one-pixel border: 238 × 96 pixels, the header and five rows.
    list = new TListWindow(&owner, listId, 0, 0, 240, 6 * TListWindow::rowHeight + 2);
    ASSERT_TRUE(list->Create());
    list->InsertColumn("Имя", 100);
    // The second column takes the rest of the client width: 238 − 100 = 138.
    list->InsertColumn("Значение", list->GetClientRect().Width() - 100);
    // Row i gets the text "r" + i and the data 100 + i, so a row can still be recognised after
    // insertions have moved it.
    for (int32_t i = 0; i < 10; ++i)
      list->InsertItem(i, "r" + std::to_string(i), 100 + static_cast<uintptr_t>(i));
  }
  Owner owner;
  TListWindow* list = nullptr;
};

using ListDialog = Scripted;

} // namespace

TEST_F(ListTest, ColumnsRowsAndTexts) {
  EXPECT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumnWidth(1), 138);
  EXPECT_EQ(list->GetColumnText(0), "Имя");
  EXPECT_EQ(list->GetItemCount(), 10);
  // The new row pushes the old row 3 down to 4, where its text r3 and data 103 are looked up
  // below.
  EXPECT_EQ(list->InsertItem(3, "new"), 3);
  EXPECT_EQ(list->InsertItem(99, "end"), 11); // beyond the end: at the end
  EXPECT_EQ(list->InsertItem(-1, "no"), -1);
  EXPECT_TRUE(list->SetItemText(3, 1, "v"));
  EXPECT_FALSE(list->SetItemText(3, 2, "v"));
  // Twelve rows now exist, 0 to 11, so 12 is the first index that is refused.
  EXPECT_FALSE(list->SetItemText(12, 0, "v"));
  EXPECT_EQ(list->GetItemText(3, 0), "new");
  EXPECT_EQ(list->GetItemText(3, 1), "v");
  EXPECT_EQ(list->GetItemText(4, 0), "r3");
  EXPECT_EQ(list->GetItemData(4), 103u);
  EXPECT_TRUE(list->DeleteItem(3));
  // One deletion leaves rows 0 to 10, which makes 11 invalid.
  EXPECT_FALSE(list->DeleteItem(11));
  EXPECT_EQ(list->GetItemText(3, 0), "r3");
  EXPECT_TRUE(list->DeleteAllItems());
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_TRUE(owner.changes.empty()); // no state changed
}

TEST_F(ListTest, StatesNotifyWithOldAndNewAndSingleSelectionClearsTheOther) {
  ASSERT_TRUE(list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_TRUE(list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED)); // no change, no notification
  ASSERT_EQ(owner.changes.size(), 1u);
  EXPECT_EQ(owner.changes[0].iItem, 2);
  EXPECT_EQ(owner.changes[0].uOldState, 0u);
  EXPECT_EQ(owner.changes[0].uNewState, LVIS_SELECTED);
  EXPECT_EQ(owner.changes[0].lParam, 102u);
  ASSERT_TRUE(list->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED));
  // Single selection costs two notifications here: row 2 loses its state first, then row 5 gains
  // it, so 1 + 2 = 3.
  ASSERT_EQ(owner.changes.size(), 3u);
  EXPECT_EQ(owner.changes[1].iItem, 2);
  EXPECT_EQ(owner.changes[1].uNewState, 0u);
  EXPECT_EQ(owner.changes[2].iItem, 5);
  // The search starts after the given row, so −1 includes row 0, and starting from 5 does not find
  // row 5 again.
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 5);
  EXPECT_EQ(list->GetNextItem(5, LVNI_SELECTED), -1);
  EXPECT_EQ(list->GetNextItem(-1, LVNI_ALL), 0);
  // Two bits are asked for but one comes back: setting the selection from code has not moved the
  // focus.
  EXPECT_EQ(list->GetItemState(5, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED);
  EXPECT_FALSE(list->SetItemState(10, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_TRUE(list->SetItemText(5, 1, "text"));
  EXPECT_EQ(owner.changes.size(), 3u);
}

TEST_F(ListTest, ClicksKeysAndScrolling) {
  TRect rect;
  ASSERT_TRUE(list->GetItemRect(1, rect));
  // The point is taken from the row's own rectangle, so it hits row 1 whatever the header's height
  // is.
  list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(5, rect.top + 2));
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED), 1);
  // The click is reported after the state changes it caused, so it is the last code.
  EXPECT_EQ(owner.codes.back(), NM_CLICK);
  list->SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
  // The key moves selection and focus together, leaving row 1 with neither.
  EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), 0u);
  // Five rows fit under the header: showing row 8 scrolls.
  EXPECT_FALSE(list->GetItemRect(8, rect));
  ASSERT_TRUE(list->EnsureVisible(8));
  // Row 8 becomes the last of five visible rows, so the top one is 8 − 5 + 1 = 4.
  EXPECT_EQ(list->GetTopIndex(), 4);
  ASSERT_TRUE(list->GetItemRect(8, rect));
  EXPECT_EQ(list->HitTest(TPoint(3, rect.top + 1)), 8);
  EXPECT_EQ(list->HitTest(TPoint(3, 1)), -1); // the header
}

TEST_F(ListDialog, ScriptedRowsNotifyAndDoubleClicks) {
  ProbeDialog dialog(nullptr, MakeTemplate(720, {{"", listId, "SysListView32",
                                                  LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                                                  5, 5, 150, 60}}));
  TListWindow* list = nullptr;
  // The dialog makes the list from the class name in the template, so the pointer can be fetched
  // no earlier than set-up.
  dialog.onSetup = [&](ProbeDialog& d) {
    list = dynamic_cast<TListWindow*>(d.ChildWithId(listId));
    ASSERT_NE(list, nullptr);
    list->InsertColumn("a", 50);
    for (int32_t i = 0; i < 30; ++i) list->InsertItem(i, std::to_string(i));
  };
  std::vector<int32_t> selected;
  // Runs while Execute plays the script, after set-up has filled in the list pointer; the calls
  // below just queue it.
  auto keep = [&](TDialog&) { selected.push_back(list->GetNextItem(-1, LVNI_SELECTED)); };
  script.ChooseListRow(listId, 2).Inspect(keep);
  script.ChooseListRow(listId, 25, true).Inspect(keep);
  // Rows run from 0 to 29. A refused choice is recorded and the script goes on to Escape, with the
  // selection left alone.
  script.ChooseListRow(listId, 30); // refused
  script.Escape();
  dialog.Execute();
  EXPECT_EQ(selected, (std::vector<int32_t>{2, 25}));
  EXPECT_EQ(script.Record().Refused.size(), 1u);
  const auto code = [](int32_t c) { return std::to_string(listId) + ":" + std::to_string(c); };
  // The first choice gives focus, one change and a click. The second clears row 2, sets row 25,
  // then clicks and double-clicks. The refused one adds nothing.
  const std::vector<std::string> expected = {code(NM_SETFOCUS),     code(LVN_ITEMCHANGED), code(NM_CLICK),
                                             code(LVN_ITEMCHANGED), code(LVN_ITEMCHANGED), code(NM_CLICK),
                                             code(NM_DBLCLK)};
  std::vector<std::string> trace;
  // The colon in the prefix keeps out longer ids that start with the same digits. Losing the focus
  // is left out of the comparison.
  for (const std::string& t : dialog.trace)
    if (t.rfind(std::to_string(listId) + ":", 0) == 0 && t != code(NM_KILLFOCUS)) trace.push_back(t);
  EXPECT_EQ(trace, expected);
}

// List boxes: single, multiple and extended selection, items and notifications.
#include "platform/winui/controls/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"

using namespace uitest;

namespace {

// List `id` in the column of its last digit.
DialogItemTemplate List(int32_t id, uint32_t style) {
  // The last digit of the id sets the column: id 52 stands at x = 5 + 2 * 60 = 125. Columns are 60
  // units apart and lists 50 wide, so they don't overlap as long as no two ids in a template share
  // a last digit. Clicks go by place, so an overlap would send them to the wrong list. LBS_NOTIFY
  // is what makes a list box send its LBN_ codes to the dialog.
  return DialogItemTemplate{
      "", id, "ListBox", style | LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL, 5 + (id % 10) * 60, 5, 50, 60};
}

std::string N(int32_t id, uint32_t code) { return std::to_string(id) + ":" + std::to_string(code); }

using Lists = Scripted;

} // namespace

TEST(ListBox, SelectedItemsAfterThreeSetSelCalls) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* list = new TListBox(&parent, 5, 0, 0, 80, 80, LBS_MULTIPLESEL);
  ASSERT_TRUE(list->Create());
  for (const char* s : {"a", "b", "c", "d", "e"}) list->AddString(s);
  list->SetSel(0, true);
  list->SetSel(4, true);
  // In the raw message the flag comes first and the index second, so this selects item 2; SetSel
  // takes them the other way round.
  list->SendMessage(LB_SETSEL, 1, 2);
  int32_t items[8] = {};
  EXPECT_EQ(list->SendMessage(LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 3);
  EXPECT_EQ(std::vector<int32_t>(items, items + 3), (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(list->SendMessage(LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2); // no more than room
  EXPECT_EQ(list->GetSelCount(), 3);
  list->SetSel(2, false);
  EXPECT_EQ(list->GetSelIndexes(), (std::vector<int32_t>{0, 4}));
  // Index -1 stands for the whole list, so all five items become selected.
  list->SetSel(-1, true);
  EXPECT_EQ(list->GetSelCount(), 5);
  EXPECT_EQ(list->SetSelIndex(1), LB_ERR); // not for a multiple selection
}

TEST(ListBox, SingleSelectionItems) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* list = new TListBox(&parent, 5, 0, 0, 80, 80);
  ASSERT_TRUE(list->Create());
  list->AddString("b");
  list->AddString("a");
  // The insertion pushes "a" from 1 to 2, which gives b, c, a; the selection set below is
  // therefore on "a".
  EXPECT_EQ(list->InsertString("c", 1), 1);
  EXPECT_EQ(list->GetString(1), "c");
  EXPECT_EQ(list->SetSelIndex(2), 2);
  EXPECT_EQ(list->GetSelIndex(), 2);
  // The result is the number of items left, 2 of 3, not the index deleted.
  EXPECT_EQ(list->DeleteString(0), 2);
  EXPECT_EQ(list->GetSelIndex(), 1); // the selection moves with its item
  // SetSel and LB_GETSELITEMS belong to multiple selection and fail here, so the null buffer below
  // is never filled. GetSelCount does answer for a single selection.
  EXPECT_EQ(list->SetSel(0, true), LB_ERR);
  EXPECT_EQ(list->SendMessage(LB_GETSELITEMS, 4, 0), LB_ERR);
  EXPECT_EQ(list->GetSelCount(), 1);
}

TEST_F(Lists, ClicksChooseAsTheSelectionKindSays) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(920, {List(50, 0), List(51, LBS_MULTIPLESEL), List(52, LBS_EXTENDEDSEL)}));
  TListBox* lists[3] = {new TListBox(&dialog, 50), new TListBox(&dialog, 51), new TListBox(&dialog, 52)};
  dialog.onSetup = [&](ProbeDialog&) {
    for (TListBox* l : lists)
      for (const char* s : {"a", "b", "c", "d"}) l->AddString(s);
  };
  // A click on item i of list `id`: the items stand one font height apart from the top.
  auto at = [](TDialog& d, int32_t id, int32_t item) {
    TRect r;
    GetWindowRect(d.GetDlgItem(id), r);
    // A point 3 pixels below the top of the row and 5 from the left edge, in screen coordinates,
    // falls inside the item and not on the line between two.
    return TPoint(r.left + 5, r.top + item * GetDialogFontMetrics().Height + 3);
  };
  std::vector<std::vector<int32_t>> sel;
  // p[k][i] is the screen point of item i in list 50 + k.
  TPoint p[3][4];
  script.Inspect([&](TDialog& d) {
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t i = 0; i < 4; ++i) p[k][i] = at(d, 50 + k, i);
  });
  dialog.Execute(); // the places first; the dialog stands at the same place every run
  // This script is installed while the fixture's is still in place and uninstalled before TearDown
  // removes that one, so the two nest.
  UserScript run;
  run.Install();
  ProbeDialog again(nullptr,
                    MakeTemplate(920, {List(50, 0), List(51, LBS_MULTIPLESEL), List(52, LBS_EXTENDEDSEL)}));
  TListBox* l2[3] = {new TListBox(&again, 50), new TListBox(&again, 51), new TListBox(&again, 52)};
  again.onSetup = [&](ProbeDialog&) {
    for (TListBox* l : l2)
      for (const char* s : {"a", "b", "c", "d"}) l->AddString(s);
  };
  // The double click on the item already chosen sends LBN_DBLCLK but no third LBN_SELCHANGE.
  run.ClickAt(p[0][1]).ClickAt(p[0][2]).DoubleClickAt(p[0][2]);
  // A click toggles in a multiple selection: 1 on, 3 on, 1 off, which leaves {3}.
  run.ClickAt(p[1][1]).ClickAt(p[1][3]).ClickAt(p[1][1]);
  // In the extended list the plain click selects {0}, Shift extends it to {0, 1, 2}, Ctrl adds 3,
  // and Ctrl on 1 takes that item out again: {0, 2, 3}.
  run.ClickAt(p[2][0]).ClickAt(p[2][2], modShift).ClickAt(p[2][3], modCtrl).ClickAt(p[2][1], modCtrl);
  run.Inspect([&](TDialog&) {
    for (TListBox* l : l2) sel.push_back(l->GetSelIndexes());
  });
  run.Escape();
  again.Execute();
  run.Uninstall();
  EXPECT_EQ(sel, (std::vector<std::vector<int32_t>>{{2}, {3}, {0, 2, 3}}));
  // Changes() drops just the edit focus codes, so LBN_SETFOCUS and LBN_KILLFOCUS stay in the list.
  // LBN_SELCHANGE comes once per click in lists 51 and 52, also when the click deselects. The
  // closing "2:0" is the IDCANCEL command that Escape gives.
  EXPECT_EQ(again.Changes(),
            (std::vector<std::string>{
                N(50, LBN_SETFOCUS), N(50, LBN_SELCHANGE), N(50, LBN_SELCHANGE), N(50, LBN_DBLCLK),
                N(50, LBN_KILLFOCUS), N(51, LBN_SETFOCUS), N(51, LBN_SELCHANGE), N(51, LBN_SELCHANGE),
                N(51, LBN_SELCHANGE), N(51, LBN_KILLFOCUS), N(52, LBN_SETFOCUS), N(52, LBN_SELCHANGE),
                N(52, LBN_SELCHANGE), N(52, LBN_SELCHANGE), N(52, LBN_SELCHANGE), "2:0"}));
  EXPECT_TRUE(run.Record().Refused.empty()) << run.Record().Describe();
}

TEST_F(Lists, AChoiceByTextOrIndex) {
  ProbeDialog dialog(nullptr, MakeTemplate(920, {List(50, 0), List(51, LBS_MULTIPLESEL)}));
  auto* single = new TListBox(&dialog, 50);
  auto* multi = new TListBox(&dialog, 51);
  dialog.onSetup = [&](ProbeDialog&) {
    for (const char* s : {"а", "б", "в"}) {
      single->AddString(s);
      multi->AddString(s);
    }
  };
  // An item can be named by its text or by its index. "г" is in neither list, so that step is
  // refused, the choice in list 50 stays on "в", and the script still goes on to Escape.
  script.ChooseItem(50, "в")
      .ChooseItem(51, 0)
      .ChooseItem(51, "в")
      .ChooseItem(51, "в")
      .ChooseItem(50, "г")
      .Escape();
  dialog.Execute();
  EXPECT_EQ(single->GetSelIndex(), 2);
  EXPECT_EQ(multi->GetSelIndexes(), (std::vector<int32_t>{0, 2})); // a second choice keeps it chosen
  EXPECT_EQ(script.Record().Refused.size(), 1u);
}

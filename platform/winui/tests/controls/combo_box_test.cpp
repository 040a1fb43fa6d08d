// Combo boxes: items, the closed and the open list's keys, the edit field, notifications.
#include "platform/winui/controls/combo_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"

using namespace uitest;

namespace {

DialogItemTemplate Combo(int32_t id, uint32_t style) {
  return DialogItemTemplate{"", id, "ComboBox", style | WS_TABSTOP | WS_VSCROLL, 5, 5, 80, 60};
}

// Builds the same "id:code" text that the dialog records, so expected lists can be written with
// the CBN_ names.
std::string N(int32_t id, uint32_t code) { return std::to_string(id) + ":" + std::to_string(code); }

using Combos = Scripted;

} // namespace

TEST(ComboBox, ItemsInOrderOrSorted) {
  // No dialog or script is needed here: the boxes are children of a plain window and are driven by
  // direct calls.
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* plain = new TComboBox(&parent, 1, 0, 0, 50, 50, CBS_DROPDOWNLIST, 0);
  auto* sorted = new TComboBox(&parent, 2, 0, 0, 50, 50, CBS_DROPDOWNLIST | CBS_SORT, 0);
  ASSERT_TRUE(plain->Create() && sorted->Create());
  // Added as b, c, a: the plain box keeps that order, while CBS_SORT puts a first.
  for (const char* s : {"b", "c", "a"}) {
    plain->AddString(s);
    sorted->AddString(s);
  }
  EXPECT_EQ(plain->GetString(0), "b");
  EXPECT_EQ(sorted->GetString(0), "a");
  // The list becomes b, z, c, a. The next insert, at 9, lies past the end and adds nothing, so the
  // count stays at 4.
  EXPECT_EQ(plain->InsertString("z", 1), 1);
  EXPECT_EQ(plain->InsertString("q", 9), CB_ERR);
  EXPECT_EQ(plain->GetCount(), 4);
  EXPECT_EQ(plain->FindStringExact("C"), 2); // without letter case
  EXPECT_EQ(plain->FindStringExact("x"), CB_ERR);
  // In a drop-down list, which has no edit field, setting the text selects the item that matches
  // and returns its index; without a match it returns CB_ERR.
  EXPECT_EQ(plain->SetText("a"), 3);
  EXPECT_EQ(plain->GetSelIndex(), 3);
  EXPECT_EQ(plain->GetText(), "a");
  EXPECT_EQ(plain->SetText("nothing"), CB_ERR);
  // The return value is the number of items left, not the index: four items become three. Nothing
  // is selected afterwards.
  EXPECT_EQ(plain->DeleteString(3), 3);
  EXPECT_EQ(plain->GetSelIndex(), CB_ERR);
  EXPECT_EQ(plain->DeleteString(7), CB_ERR);
  EXPECT_EQ(plain->SendMessage(CB_GETCOUNT), 3);
  plain->ClearList();
  EXPECT_EQ(plain->GetCount(), 0);
}

TEST_F(Combos, KeysWithTheListClosedAndOpen) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(910, {Combo(107, CBS_DROPDOWNLIST), PushButton(IDOK, "OK", 5, 80, true)}));
  auto* combo = new TComboBox(&dialog, 107);
  // The items are added in setup, when the control's window exists. SetSelIndex sends no
  // notification, so the expected list has no CBN_SELCHANGE for it.
  dialog.onSetup = [&](ProbeDialog&) {
    for (const char* s : {"один", "два", "три"}) combo->AddString(s);
    combo->SetSelIndex(0);
  };
  std::vector<int32_t> sel;
  std::vector<bool> dropped;
  auto note = [&](TDialog&) {
    sel.push_back(combo->GetSelIndex());
    dropped.push_back(combo->GetDroppedState());
  };
  script.Key(VK_DOWN).Inspect(note).Key(VK_UP).Inspect(note);              // closed: the selection moves
  script.Key(VK_F4).Inspect(note).Key(VK_DOWN).Key(VK_DOWN).Inspect(note); // open: F4, then the arrows
  script.Enter().Inspect(note);                                     // Enter closes it, keeping the choice
  script.Key(VK_DOWN, modAlt).Inspect(note).Escape().Inspect(note); // Alt+Down opens, Escape closes
  // Enter on an open list only closes it, so the earlier Enter did not end the dialog. This one
  // reaches the default button because the list is shut.
  script.Enter();                                                   // closed: the default button
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(sel, (std::vector<int32_t>{1, 0, 0, 2, 2, 2, 2}));
  EXPECT_EQ(dropped, (std::vector<bool>{false, false, true, true, false, true, false}));
  EXPECT_EQ(combo->GetText(), "три");
  // Four CBN_SELCHANGE come from the four plain arrow presses, two with the list closed and two
  // with it open. Enter adds only CBN_CLOSEUP. There is no CBN_KILLFOCUS, since the focus stays in
  // the box up to the end.
  EXPECT_EQ(dialog.Changes(), (std::vector<std::string>{
                                  N(107, CBN_SETFOCUS), N(107, CBN_SELCHANGE), N(107, CBN_SELCHANGE),
                                  N(107, CBN_DROPDOWN), N(107, CBN_SELCHANGE), N(107, CBN_SELCHANGE),
                                  N(107, CBN_CLOSEUP), N(107, CBN_DROPDOWN), N(107, CBN_CLOSEUP), "1:0"}));
}

TEST_F(Combos, TheEditFieldTakesTypingWithinItsLimit) {
  ProbeDialog dialog(nullptr,
                     MakeTemplate(910, {Combo(107, CBS_DROPDOWN), PushButton(IDOK, "OK", 5, 80, true)}));
  auto* combo = new TComboBox(&dialog, 107, 4); // three characters
  combo->SetCodePageFilter(true);
  dialog.onSetup = [&](ProbeDialog&) { combo->AddString("%s-%s"); };
  // The filter drops the Chinese character and the limit of three stops "d", so "abc" remains.
  // Only the accepted characters a, b and c give a CBN_EDITCHANGE.
  script.SetText(107, "ab中cd").Inspect([&](TDialog&) { EXPECT_EQ(combo->GetText(), "abc"); });
  // The chosen item has five characters, more than can be typed here: the limit holds for typing,
  // not for a choice from the list. Its percent signs come back unchanged.
  script.ChooseItem(107, "%s-%s").Click(IDOK);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(combo->GetText(), "%s-%s");
  EXPECT_EQ(combo->GetSelIndex(), 0);
  EXPECT_EQ(dialog.Changes(),
            (std::vector<std::string>{N(107, CBN_SETFOCUS), N(107, CBN_EDITCHANGE), N(107, CBN_EDITCHANGE),
                                      N(107, CBN_EDITCHANGE), N(107, CBN_DROPDOWN), N(107, CBN_SELCHANGE),
                                      N(107, CBN_CLOSEUP), N(107, CBN_KILLFOCUS), "1:0"}));
}

TEST_F(Combos, AChoiceOfAnItemNotThereIsRefused) {
  ProbeDialog dialog(nullptr, MakeTemplate(910, {Combo(107, CBS_DROPDOWNLIST)}));
  new TComboBox(&dialog, 107);
  // No item was ever added, so both the choice by text and the choice by index fail. Each is
  // recorded as refused, and the script still goes on to Escape.
  script.ChooseItem(107, "нет").ChooseItem(107, 3).Escape();
  dialog.Execute();
  EXPECT_EQ(script.Record().Refused.size(), 2u);
}

// Tab controls: tabs, the selection, and the parent's say over a change.
#include "platform/winui/controls/tab_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"

using namespace uitest;

namespace {

// A dialog that refuses to leave tab 0 while `locked`.
class TabDialog : public ProbeDialog {
public:
  using ProbeDialog::ProbeDialog;
  bool locked = false;
  TTabControl* tabs = nullptr;
  // The dialog's own table is searched first. A TCN_SELCHANGING found there never reaches
  // ProbeDialog::Find, which does the tracing, so Changing has to add its own line to the trace;
  // TCN_SELCHANGE falls through and is traced by the base.
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || ProbeDialog::Find(info); }
  LRESULT Changing(NMHDR& header) {
    trace.push_back(std::to_string(header.idFrom) + ":" + std::to_string(header.code));
    // A result other than zero refuses the change.
    return locked ? 1 : 0;
  }
  static const TResponseTableEntry table[];
};
// The empty entry ends the table.
const TResponseTableEntry TabDialog::table[] = {
    EvNmNotify<TabDialog, &TabDialog::Changing>(60, TCN_SELCHANGING), {}};

// The code is signed here because TCN_ codes are negative, and ProbeDialog::Find prints them as
// int32_t too.
std::string N(int32_t id, int32_t code) { return std::to_string(id) + ":" + std::to_string(code); }

using Tabs = Scripted;

} // namespace

TEST_F(Tabs, AUserChangeAsksTheParentFirst) {
  TabDialog dialog(nullptr, MakeTemplate(930, {{"", 60, "SysTabControl32", WS_TABSTOP, 5, 5, 150, 80}}));
  auto* tabs = new TTabControl(&dialog, 60);
  dialog.onSetup = [&](ProbeDialog&) {
    for (const char* s : {"Общие", "Связи", "Формат"}) tabs->Add(s);
  };
  std::vector<int32_t> sel;
  auto note = [&](TDialog&) { sel.push_back(tabs->GetSel()); };
  script.ChooseItem(60, "Связи").Inspect(note).Key(VK_RIGHT).Inspect(note);
  script.Inspect([&](TDialog&) {
    dialog.locked = true;
    // SetSel returns the index it leaves, 2. It moves to tab 0 in spite of the lock, since the
    // parent isn't asked.
    EXPECT_EQ(tabs->SetSel(0), 2); // by code: no notification
  });
  // Right from tab 0 is now refused: the selection stays 0, and the trace ends with a
  // TCN_SELCHANGING that no TCN_SELCHANGE follows.
  script.Key(VK_RIGHT).Inspect(note).Escape();
  dialog.Execute();
  EXPECT_EQ(sel, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(dialog.trace,
            (std::vector<std::string>{N(60, TCN_SELCHANGING), N(60, TCN_SELCHANGE), N(60, TCN_SELCHANGING),
                                      N(60, TCN_SELCHANGE), N(60, TCN_SELCHANGING), "2:0"}));
}

TEST(TabControl, TabsKeepTheirOrder) {
  TWindow parent(nullptr, "p");
  ASSERT_TRUE(parent.Create());
  auto* tabs = new TTabControl(&parent, 1, 0, 0, 100, 50);
  ASSERT_TRUE(tabs->Create());
  // An empty control has no selection; the first tab added becomes selected by itself, the later
  // ones don't take it over.
  EXPECT_EQ(tabs->GetSel(), -1);
  tabs->Add("a");
  EXPECT_EQ(tabs->GetSel(), 0);
  tabs->Add("c");
  EXPECT_EQ(tabs->Insert("b", 1), 1);
  EXPECT_EQ(tabs->GetItemText(1), "b");
  EXPECT_EQ(tabs->GetCount(), 3);
  // The selected tab goes, and index 0 stays selected, which is now "b".
  EXPECT_TRUE(tabs->Delete(0));
  EXPECT_EQ(tabs->GetSel(), 0);
  EXPECT_FALSE(tabs->Delete(5));
  // Right below left + 1 means right <= left: neighbours may touch but not overlap.
  EXPECT_LT(tabs->GetItemRect(0).right, tabs->GetItemRect(1).left + 1);
}

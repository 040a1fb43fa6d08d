// The tree view: items and walks, deletion of subtrees, selection and expansion notifications,
// images, scripted choices over a few hundred items.
#include "platform/winui/common/tree_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/winui/tests/ui_fixture.h"

using namespace uitest;

namespace {

constexpr int32_t treeId = 398;

DialogItemTemplate Tree() {
  return DialogItemTemplate{"",
                            treeId,
                            "SysTreeView32",
                            TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                                TVS_DISABLEDRAGDROP | WS_TABSTOP,
                            5,
                            5,
                            150,
                            70};
}

// A window that keeps the tree notifications it gets.
class Owner : public TWindow {
public:
  Owner() : TWindow(nullptr, "owner") {}
  std::vector<std::string> trace;
  // Copies of the notifications that carry an old and a new item. The trace above takes every
  // code, so the two lists do not share indexes.
  std::vector<NMTREEVIEW> infos;
  bool vetoSelection = false;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) {
      const auto& h = *reinterpret_cast<NMHDR*>(lParam);
      trace.push_back(std::to_string(h.code));
      // The cast to NMTREEVIEW is made for these four codes alone; for others nothing beyond the
      // NMHDR is read.
      if (h.code == TVN_SELCHANGING || h.code == TVN_SELCHANGED || h.code == TVN_ITEMEXPANDING ||
          h.code == TVN_ITEMEXPANDED)
        infos.push_back(*reinterpret_cast<NMTREEVIEW*>(lParam));
      // A nonzero answer to TVN_SELCHANGING refuses the new selection. Other codes get 0 even
      // while the veto is on.
      return h.code == TVN_SELCHANGING && vetoSelection ? 1 : 0;
    }
    return TWindow::DefWindowProc(msg, wParam, lParam);
  }
};

struct TreeTest : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(owner.Create());
    // Exactly five rows high, with no header, so a test with more visible items than that has to
    // scroll.
    tree = new TTreeWindow(&owner, treeId, 0, 0, 200, 5 * TTreeWindow::rowHeight);
    ASSERT_TRUE(tree->Create());
  }
  Owner owner;
  TTreeWindow* tree = nullptr;
};

// Walks forward from the given node, so it lists a whole level only when started at the first
// sibling. An invalid node gives an empty list.
std::vector<std::string> Texts(TTreeNode node) {
  std::vector<std::string> out;
  for (; node.IsValid(); node = node.GetNextSibling()) out.push_back(node.GetText());
  return out;
}

} // namespace

TEST_F(TreeTest, InsertionPlacesAndSiblingWalks) {
  TTreeNode a(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "a"));
  // Both insertions go directly after a, so c comes first and b then pushes it back: a, b, c.
  TTreeNode c = a.InsertAfter("c");
  TTreeNode b = a.InsertAfter("b");
  TTreeNode first(*tree, tree->InsertItem(TVI_ROOT, TVI_FIRST, "0"));
  EXPECT_EQ(Texts(tree->GetRoot()), (std::vector<std::string>{"0", "a", "b", "c"}));
  // Backwards from the last the same items come in reverse.
  std::vector<std::string> back;
  // Inserting at the front undoes the backward walk, so the result can be compared with the
  // forward order as it is.
  for (TTreeNode n = c; n.IsValid(); n = n.GetPrevSibling()) back.insert(back.begin(), n.GetText());
  EXPECT_EQ(back, Texts(tree->GetRoot()));
  TTreeNode b1 = b.AddChild("b1");
  TTreeNode b2 = b.AddChild("b2");
  b1.InsertAfter("b1½");
  EXPECT_EQ(Texts(b.GetChild()), (std::vector<std::string>{"b1", "b1½", "b2"}));
  EXPECT_EQ(b2.GetParent().GetHandle(), b.GetHandle());
  EXPECT_FALSE(b.GetParent().IsValid()); // the top level has no parent
  // Four items at the top level and three under b.
  EXPECT_EQ(tree->GetCount(), 7);
  // A sibling of another parent is no place to insert.
  EXPECT_EQ(tree->InsertItem(a, b1, "x"), nullptr);
  // After the text come the normal image, the selected image and the item's data.
  const HTREEITEM y = tree->InsertItem(first, TVI_LAST, "y", 1, 2, 0xABC);
  EXPECT_EQ(y, tree->GetChildItem(first));
  EXPECT_EQ(tree->GetItemData(tree->GetChildItem(first)), 0xABCu);
}

TEST_F(TreeTest, StaleNodesGiveFalseOrNull) {
  TTreeNode a(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "a"));
  TTreeNode a1 = a.AddChild("a1");
  // A node refers to the item and does not own it, so the copy has to find out from the tree that
  // the item is gone.
  TTreeNode copy = a1;
  // Deleting a takes a1 with it, which makes three nodes stale at once: a, a1 and the copy.
  EXPECT_TRUE(a.Delete());
  EXPECT_FALSE(a.IsValid());
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.GetText(), "");
  EXPECT_FALSE(copy.SetText("x"));
  EXPECT_FALSE(copy.SetItemData(1));
  EXPECT_FALSE(copy.SelectItem());
  EXPECT_FALSE(copy.ExpandItem(TVE_EXPAND));
  // A failed AddChild gives an invalid node, which can itself be asked further without a check in
  // between.
  EXPECT_FALSE(copy.AddChild("z").IsValid());
  EXPECT_FALSE(copy.GetNextSibling().IsValid());
  EXPECT_FALSE(copy.Delete());
  // Zero shows both that the child went with its parent and that the refused AddChild left nothing
  // behind.
  EXPECT_EQ(tree->GetCount(), 0);
  // Handles are not reused: a new item does not revive the old node.
  tree->InsertItem(TVI_ROOT, TVI_LAST, "new");
  EXPECT_FALSE(copy.IsValid());
  EXPECT_FALSE(TTreeNode().IsValid());
}

TEST_F(TreeTest, DeletingTheSelectedSubtreeMovesTheSelectionToItsParent) {
  TTreeNode top(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "top"));
  TTreeNode mid = top.AddChild("mid");
  TTreeNode leaf = mid.AddChild("leaf");
  TTreeNode other = top.AddChild("other");
  ASSERT_TRUE(leaf.SelectItem());
  owner.infos.clear();
  // Taken while the item exists. After the deletion it serves only for comparison with the
  // notification's old item.
  const HTREEITEM leafItem = leaf;
  // The selected item is the leaf, one level below the deleted one. The selection therefore goes
  // to top, the nearest ancestor that remains.
  ASSERT_TRUE(mid.Delete());
  // One notification, not a pair: TVN_SELCHANGING is missing, so the parent gets no chance to
  // refuse this change.
  ASSERT_EQ(owner.infos.size(), 1u);
  EXPECT_EQ(owner.infos[0].hdr.code, TVN_SELCHANGED);
  EXPECT_EQ(owner.infos[0].itemOld.hItem, leafItem);
  EXPECT_EQ(owner.infos[0].itemNew.hItem, top.GetHandle());
  EXPECT_EQ(tree->GetSelectedItem(), top.GetHandle());
  EXPECT_EQ(Texts(top.GetChild()), (std::vector<std::string>{"other"}));
  // Deleting an unselected item says nothing; the top level's selection goes to none.
  owner.infos.clear();
  EXPECT_TRUE(other.Delete());
  EXPECT_TRUE(owner.infos.empty());
  EXPECT_TRUE(top.Delete());
  ASSERT_EQ(owner.infos.size(), 1u);
  EXPECT_EQ(owner.infos[0].itemNew.hItem, nullptr);
  EXPECT_FALSE(tree->GetSelection().IsValid());
}

TEST_F(TreeTest, SelectionNotificationsCarryOldAndNewAndCanBeRefused) {
  TTreeNode a(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "a", 0, 1, 11));
  TTreeNode b(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "b", 2, 3, 22));
  ASSERT_TRUE(tree->SelectItem(a, TVC_BYMOUSE));
  ASSERT_TRUE(tree->SelectItem(b, TVC_BYKEYBOARD));
  // Each selection sends a changing and a changed notification, so indexes 2 and 3 belong to the
  // move from a to b.
  ASSERT_EQ(owner.infos.size(), 4u);
  EXPECT_EQ(owner.infos[2].hdr.code, TVN_SELCHANGING);
  EXPECT_EQ(owner.infos[3].hdr.code, TVN_SELCHANGED);
  EXPECT_EQ(owner.infos[3].action, TVC_BYKEYBOARD);
  EXPECT_EQ(owner.infos[3].itemOld.hItem, a.GetHandle());
  EXPECT_EQ(owner.infos[3].itemOld.lParam, 11u);
  EXPECT_EQ(owner.infos[3].itemNew.hItem, b.GetHandle());
  EXPECT_EQ(owner.infos[3].itemNew.iSelectedImage, 3);
  owner.vetoSelection = true;
  // The veto stops the change between the two notifications, so the last one kept is
  // TVN_SELCHANGING and b stays selected.
  EXPECT_FALSE(a.SelectItem());
  EXPECT_EQ(tree->GetSelectedItem(), b.GetHandle());
  EXPECT_EQ(owner.infos.back().hdr.code, TVN_SELCHANGING);
}

TEST_F(TreeTest, ExpansionNotifiesAndCollapseHidesTheSelection) {
  TTreeNode a(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "a"));
  TTreeNode a1 = a.AddChild("a1");
  TTreeNode b = a.InsertAfter("b");
  // While a is collapsed its child does not count as visible, and the walk goes straight to b.
  EXPECT_EQ(tree->GetNextVisibleItem(a), b.GetHandle());
  ASSERT_TRUE(a.ExpandItem(TVE_EXPAND));
  EXPECT_TRUE(a.IsExpanded());
  EXPECT_EQ(tree->GetNextVisibleItem(a), a1.GetHandle());
  EXPECT_EQ(tree->GetPrevVisibleItem(b), a1.GetHandle());
  ASSERT_TRUE(a1.SelectItem());
  owner.trace.clear();
  // Since a is open, toggling collapses it. That would hide the selected a1, so the selection
  // moves up to a.
  ASSERT_TRUE(a.ExpandItem(TVE_TOGGLE));
  EXPECT_FALSE(a.IsExpanded());
  EXPECT_EQ(tree->GetSelectedItem(), a.GetHandle());
  // The selection pair falls between expanding and expanded, so a handler of the last notification
  // already finds the new selection.
  EXPECT_EQ(owner.trace,
            (std::vector<std::string>{std::to_string(TVN_ITEMEXPANDING), std::to_string(TVN_SELCHANGING),
                                      std::to_string(TVN_SELCHANGED), std::to_string(TVN_ITEMEXPANDED)}));
}

TEST_F(TreeTest, TwoImagesPerItemFromAStripWithMask) {
  // A strip of three 20 × 16 images over white.
  TBitmap strip(60, 16, 4, {MakeColor(255, 255, 255), MakeColor(0, 0, 255)});
  // The box spans x from 2 to 18, which is inside the first 20-pixel image.
  strip.Fill(2, 2, 18, 14, 1);
  TImageList images(strip, 20, 4, MakeColor(255, 255, 255));
  // The strip is cut by width: 60 / 20 = 3.
  ASSERT_EQ(images.GetImageCount(), 3);
  tree->SetImageList(&images);
  TTreeNode a(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "a", 0, 1));
  TTreeNode b(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "b", 2, 1));
  // Replaces the 1 given at insertion, so b later draws 0 when selected and 2 when not.
  ASSERT_TRUE(b.SetSelectedImageIndex(0));
  ASSERT_TRUE(a.SelectItem());
  tree->SendMessage(WM_PAINT);
  std::vector<int32_t> drawn;
  for (const TDcOp& op : tree->LastPaint())
    if (op.kind == TDcOp::imageOp) drawn.push_back(op.index);
  EXPECT_EQ(drawn, (std::vector<int32_t>{1, 2})); // a selected, b not
  ASSERT_TRUE(b.SelectItem());
  tree->SendMessage(WM_PAINT);
  drawn.clear();
  for (const TDcOp& op : tree->LastPaint())
    if (op.kind == TDcOp::imageOp) drawn.push_back(op.index);
  // The two zeros have different sources: a is back to its normal image, and b shows the selected
  // image set above.
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(b.GetImageIndex(), 2);
  EXPECT_EQ(b.GetSelectedImageIndex(), 0);
}

TEST_F(TreeTest, KeysMoveTheSelectionAndExpand) {
  TTreeNode a(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "a"));
  TTreeNode a1 = a.AddChild("a1");
  TTreeNode b = a.InsertAfter("b");
  // With nothing selected yet, Down picks the first item.
  tree->SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(tree->GetSelectedItem(), a.GetHandle());
  tree->SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(tree->GetSelectedItem(), b.GetHandle()); // a is collapsed
  tree->SendMessage(WM_KEYDOWN, VK_UP);
  // Right on a collapsed item expands it and keeps the selection; pressed again, it goes to the
  // first child.
  tree->SendMessage(WM_KEYDOWN, VK_RIGHT);
  EXPECT_TRUE(a.IsExpanded());
  tree->SendMessage(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(tree->GetSelectedItem(), a1.GetHandle());
  // Left mirrors this: from a child without children it goes to the parent, and there it collapses
  // the open item.
  tree->SendMessage(WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(tree->GetSelectedItem(), a.GetHandle());
  tree->SendMessage(WM_KEYDOWN, VK_LEFT);
  EXPECT_FALSE(a.IsExpanded());
}

TEST_F(TreeTest, EnsureVisibleExpandsAndScrolls) {
  std::vector<TTreeNode> tops;
  for (int32_t i = 0; i < 20; ++i)
    tops.emplace_back(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "t" + std::to_string(i)));
  // AddChild returns the new child, so the chain builds two levels and deep is the grandchild d of
  // t15.
  TTreeNode deep = tops[15].AddChild("c").AddChild("d");
  // A row can be shown only if its ancestors are open, so both t15 and c get expanded before the
  // scrolling.
  ASSERT_TRUE(deep.EnsureVisible());
  EXPECT_TRUE(tops[15].IsExpanded());
  EXPECT_TRUE(tops[15].GetChild().IsExpanded());
  TRect rect;
  ASSERT_TRUE(tree->GetItemRect(deep, rect));
  EXPECT_GE(rect.top, 0);
  EXPECT_LE(rect.bottom, tree->GetClientRect().bottom);
  EXPECT_EQ(tree->HitTest(TPoint(rect.left + 1, rect.top + 1)), deep.GetHandle());
  // The row's place agrees with walking the visible items from the first one shown.
  int32_t rows = 0;
  // The loop also ends on null, so a missing item shows up as a wrong row count and not as an
  // endless walk.
  for (HTREEITEM at = tree->GetFirstVisibleItem(); at && at != deep.GetHandle();
       at = tree->GetNextVisibleItem(at))
    ++rows;
  EXPECT_EQ(rect.top, rows * TTreeWindow::rowHeight);
  EXPECT_EQ(rect.left, 3 * TTreeWindow::indent); // two levels down, lines at the root
}

namespace {

// A tree that tells its parent of every double click, as the windows built on it do.
class NotifyingTree : public TTreeWindow {
public:
  using TTreeWindow::TTreeWindow;
  bool Find(TEventInfo& info) override { return SearchEntries(table, info) || TTreeWindow::Find(info); }
  LRESULT EvDblClk(WPARAM, LPARAM) {
    // The tree acts on the double click first, so the parent finds the item already expanded or
    // collapsed. The result is kept across the notification.
    const LRESULT r = DefaultProcessing();
    NotifyParent(BN_DOUBLECLICKED);
    return r;
  }
  static const TResponseTableEntry table[];
};
const TResponseTableEntry NotifyingTree::table[] = {
    EvMessage<NotifyingTree, &NotifyingTree::EvDblClk>(WM_LBUTTONDBLCLK), {}};

using TreeDialog = Scripted;

} // namespace

TEST_F(TreeDialog, ScriptedPathsOverSeveralHundredItems) {
  ProbeDialog dialog(nullptr, MakeTemplate(710, {Tree(), PushButton(IDOK, "OK", 5, 80, true)}));
  // Attached under the template's id before the dialog runs, so the dialog uses this object for
  // the control and the overridden response is in effect.
  auto* tree = new NotifyingTree(&dialog, treeId);
  dialog.onSetup = [&](ProbeDialog&) {
    // Each section brings itself and 15 children, which gives 20 × 16 = 320 items.
    for (int32_t s = 0; s < 20; ++s) {
      TTreeNode section(*tree, tree->InsertItem(TVI_ROOT, TVI_LAST, "Раздел " + std::to_string(s), 0, 1));
      for (int32_t t = 0; t < 15; ++t) section.AddChild("Тип " + std::to_string(t), 2, 3);
    }
  };
  std::vector<std::string> chosen;
  auto keep = [&](TDialog&) {
    TTreeNode n = tree->GetSelection();
    // A section has no parent, and the text of an invalid node is empty, so its entry starts with
    // the bar: "|Раздел 19 +".
    chosen.push_back(n.GetParent().GetText() + "|" + n.GetText() + (n.IsExpanded() ? " +" : ""));
  };
  script.ChooseTreeNode(treeId, "Раздел 17|Тип 14").Inspect(keep);
  // The path may be split by a slash as well as by a bar.
  script.ChooseTreeNode(treeId, "Раздел 3/Тип 2").Inspect(keep);
  script.ChooseTreeNode(treeId, "Раздел 19").Key(VK_RIGHT).Inspect(keep);
  script.ChooseTreeNode(treeId, "Раздел 3|Нет"); // refused: no such node
  // Sends the same double-click choice twice by hand: the first opens the section, the second
  // closes it. SendMessage returns after the handling, so a local structure is enough.
  script.Inspect([&](TDialog&) {
    ScriptChoice twice;
    twice.kind = ScriptChoice::treePath;
    twice.text = "Раздел 5";
    twice.doubleClick = true;
    ASSERT_EQ(tree->SendMessage(WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&twice)), 1);
    keep(dialog);
    ASSERT_EQ(tree->SendMessage(WM_SCRIPTCHOICE, 0, reinterpret_cast<LPARAM>(&twice)), 1);
    keep(dialog);
  });
  script.Escape();
  dialog.trace.clear();
  dialog.Execute();
  EXPECT_EQ(tree->GetCount(), 20 * 16);
  EXPECT_EQ(chosen, (std::vector<std::string>{"Раздел 17|Тип 14", "Раздел 3|Тип 2", "|Раздел 19 +",
                                              "|Раздел 5 +", "|Раздел 5"}));
  ASSERT_EQ(script.Record().Refused.size(), 1u);
  // Focus first, then per choice the selection pair; each double click reaches the dialog once.
  const auto code = [](int32_t c) { return std::to_string(treeId) + ":" + std::to_string(c); };
  ASSERT_FALSE(dialog.trace.empty());
  EXPECT_EQ(dialog.trace[0], code(NM_SETFOCUS));
  int32_t doubles = 0, changes = 0;
  for (const std::string& t : dialog.trace) {
    // The comparison adds 1 or 0. NotifyParent's code is counted here, while the list-style
    // NM_DBLCLK must not turn up as well.
    doubles += t == std::to_string(treeId) + ":" + std::to_string(BN_DOUBLECLICKED);
    changes += t == code(TVN_SELCHANGED);
    EXPECT_NE(t, code(NM_DBLCLK));
  }
  EXPECT_EQ(doubles, 2);
  // Four different items were selected. The refused path changes nothing, and the second double
  // click finds its section already selected.
  EXPECT_EQ(changes, 4);
}

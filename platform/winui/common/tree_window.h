// The tree view: items in a hierarchy, each with a text, item data (pointer-sized, the caller's),
// an image and a selected image from an image list (not owned), expanded or collapsed. Window
// class "SysTreeView32". Items are one row (`rowHeight`) each, the visible ones (those whose
// ancestors are all expanded) from the top, indented by `indent` a level.
//
// Selection sends TVN_SELCHANGING (a nonzero answer keeps the old selection) and TVN_SELCHANGED
// with the old and new item; expanding and collapsing send TVN_ITEMEXPANDING (nonzero refuses)
// and TVN_ITEMEXPANDED; taking the focus sends NM_SETFOCUS, losing it NM_KILLFOCUS. Deleting the
// selected item (or an ancestor of it) moves the selection to the deleted subtree's parent (null
// at the top level), with TVN_SELCHANGED (action TVC_UNKNOWN). A click selects the item under
// the point; a double click selects it and expands or collapses it, and sends no notification of
// its own (windows built on the tree add theirs in their response tables). Keys: Up and Down move
// the selection among visible items, Right expands (or goes to the first child), Left collapses
// (or goes to the parent).
//
// A scripted choice (ScriptChoice::treePath) names a node by its path of texts from the top,
// joined by "|" (or by "/" when the path has no "|"): the ancestors are expanded, the node is
// made visible and clicked, and double-clicked with `doubleClick`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/winui/common/notifications.h"
#include "platform/winui/controls/control.h"
#include "platform/winui/image/image_list.h"

// An item handle; null is no item. Handles are never reused within a tree, so a stale one is
// recognised as such.
struct TreeItemHandle;
using HTREEITEM = TreeItemHandle*;

// Insertion places.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x0FFFE));

// Styles.
enum : uint32_t {
  TVS_HASBUTTONS = 0x0001,
  TVS_HASLINES = 0x0002,
  TVS_LINESATROOT = 0x0004,
  TVS_DISABLEDRAGDROP = 0x0010,
  TVS_SHOWSELALWAYS = 0x0020,
};

// Notification codes, of the header of WM_NOTIFY.
enum : int32_t {
  TVN_SELCHANGING = -401,
  TVN_SELCHANGED = -402,
  TVN_ITEMEXPANDING = -405,
  TVN_ITEMEXPANDED = -406,
};

// What caused a selection change; how an item is expanded.
enum : uint32_t { TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2 };
enum : uint32_t { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3 };
// Item states.
enum : uint32_t { TVIS_SELECTED = 0x0002, TVIS_EXPANDED = 0x0020 };

// An item as notifications carry it.
struct TVITEM {
  HTREEITEM hItem = nullptr;
  uint32_t state = 0;
  int32_t iImage = -1;
  int32_t iSelectedImage = -1;
  uintptr_t lParam = 0; // the item data
};

struct NMTREEVIEW {
  NMHDR hdr;
  uint32_t action = 0; // TVC_* for selection, TVE_* for expansion
  TVITEM itemOld;
  TVITEM itemNew;
};

class TTreeWindow;

// An item of a tree, by handle. Operations on a node without item, or whose item has gone, give
// false, an empty text or a node without item.
class TTreeNode {
public:
  TTreeNode() = default;
  TTreeNode(TTreeWindow& tree, HTREEITEM item) : tree_(&tree), item_(item) {}

  HTREEITEM GetHandle() const { return item_; }
  operator HTREEITEM() const { return item_; }
  TTreeWindow* GetTree() const { return tree_; }
  // True while the item is in its tree.
  bool IsValid() const;

  // A new last child with `text`; a node without item when this one is not valid.
  TTreeNode AddChild(std::string_view text, int32_t image = -1, int32_t selectedImage = -1) const;
  // A new sibling right after this node.
  TTreeNode InsertAfter(std::string_view text, int32_t image = -1, int32_t selectedImage = -1) const;
  TTreeNode GetParent() const;
  TTreeNode GetChild() const;
  TTreeNode GetNextSibling() const;
  TTreeNode GetPrevSibling() const;

  std::string GetText() const;
  bool SetText(std::string_view text) const;
  uintptr_t GetItemData() const;
  bool SetItemData(uintptr_t data) const;
  int32_t GetImageIndex() const;
  int32_t GetSelectedImageIndex() const;
  bool SetImageIndex(int32_t image) const;
  bool SetSelectedImageIndex(int32_t image) const;
  bool IsExpanded() const;
  // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
  bool ExpandItem(uint32_t flag) const;
  bool SelectItem() const;
  bool EnsureVisible() const;
  // Deletes the item with its subtree; the node has no item afterwards.
  bool Delete();

private:
  TTreeWindow* tree_ = nullptr;
  HTREEITEM item_ = nullptr;
};

class TTreeWindow : public TControl {
public:
  static constexpr int32_t rowHeight = 16;
  static constexpr int32_t indent = 19;

  // A tree made at run time, a tab stop, of `style` (TVS_*).
  TTreeWindow(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
              uint32_t style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              TModule* module = nullptr);
  TTreeWindow(TWindow* parent, int32_t resourceId, TModule* module = nullptr);

  // The list the images come from (not owned; null: none).
  void SetImageList(const TImageList* images) { images_ = images; }
  const TImageList* GetImageList() const { return images_; }

  // Inserts an item under `parent` (TVI_ROOT or null: the top level) after `after` (TVI_LAST,
  // TVI_FIRST or a child of `parent`); null for a parent or sibling not in the tree.
  HTREEITEM InsertItem(HTREEITEM parent, HTREEITEM after, std::string_view text, int32_t image = -1,
                       int32_t selectedImage = -1, uintptr_t data = 0);
  // Deletes an item with its subtree (TVI_ROOT: every item); false for one not in the tree.
  bool DeleteItem(HTREEITEM item);
  using TControl::DeleteItem; // the owner-draw hook
  bool DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  int32_t GetCount() const { return static_cast<int32_t>(nodes_.size()); }
  bool IsItem(HTREEITEM item) const;

  // The first top-level item (as a node); a node without item in an empty tree.
  TTreeNode GetRoot();
  TTreeNode GetSelection();
  TTreeNode GetNode(HTREEITEM item) { return TTreeNode(*this, IsItem(item) ? item : nullptr); }
  HTREEITEM GetRootItem() const { return first_; }
  HTREEITEM GetSelectedItem() const { return selected_; }
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  // The item shown after (before) `item`, or null.
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
  // The first item shown at the top of the client area.
  HTREEITEM GetFirstVisibleItem() const;
  // The item at path `path` of texts (see above), or null.
  HTREEITEM FindPath(std::string_view path) const;

  std::string GetItemText(HTREEITEM item) const;
  bool SetItemText(HTREEITEM item, std::string_view text);
  uintptr_t GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, uintptr_t data);
  // Images; -1 for an item not in the tree.
  int32_t GetItemImage(HTREEITEM item) const;
  int32_t GetItemSelectedImage(HTREEITEM item) const;
  bool SetItemImage(HTREEITEM item, int32_t image, int32_t selectedImage);
  // TVIS_* of the item; 0 for one not in the tree.
  uint32_t GetItemState(HTREEITEM item) const;

  // Expands, collapses or toggles (TVE_*) with the notifications; false for an item not in the
  // tree or a refused change. An item without children may be expanded.
  bool Expand(HTREEITEM item, uint32_t flag);
  // Selects `item` (null: none) with the notifications, as by `action`; false for an item not in
  // the tree or a refused change (true when it is selected already).
  bool SelectItem(HTREEITEM item, uint32_t action = TVC_UNKNOWN);
  // Expands the ancestors and scrolls so that the item's row lies in the client area.
  bool EnsureVisible(HTREEITEM item);
  // The rectangle of a visible item's row (its text part from the indent on), in client pixels;
  // false for an item not shown.
  bool GetItemRect(HTREEITEM item, TRect& rect) const;
  // The item whose row holds client point `point`, or null.
  HTREEITEM HitTest(TPoint point) const;

  const char* GetClassName() override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(TDC& dc, bool erase, const TRect& rect) override;

private:
  struct Node {
    std::string text;
    uintptr_t data = 0;
    int32_t image = -1;
    int32_t selectedImage = -1;
    bool expanded = false;
    HTREEITEM parent = nullptr;
    HTREEITEM firstChild = nullptr;
    HTREEITEM lastChild = nullptr;
    HTREEITEM next = nullptr;
    HTREEITEM prev = nullptr;
  };
  const Node* NodeOf(HTREEITEM item) const;
  Node* NodeOf(HTREEITEM item);
  TVITEM ItemOf(HTREEITEM item) const;
  LRESULT NotifyTree(int32_t code, uint32_t action, HTREEITEM oldItem, HTREEITEM newItem);
  int32_t Depth(HTREEITEM item) const;
  // True for an item whose ancestors are all expanded.
  bool IsShown(HTREEITEM item) const;
  // The row of a visible item counted from the first item of the tree, or -1.
  int32_t RowOf(HTREEITEM item) const;
  HTREEITEM ItemAtRow(int32_t row) const;
  void Unlink(HTREEITEM item);
  void Erase(HTREEITEM item);
  bool IsAncestor(HTREEITEM ancestor, HTREEITEM item) const;

  std::unordered_map<uintptr_t, Node> nodes_;
  uintptr_t nextHandle_ = 1;
  HTREEITEM first_ = nullptr;
  HTREEITEM last_ = nullptr;
  HTREEITEM selected_ = nullptr;
  int32_t topRow_ = 0; // the row shown at the top
  const TImageList* images_ = nullptr;
};

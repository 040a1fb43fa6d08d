/*
 * Keeps a tree of items as nodes in a map, looked up by handle and linked to parent, first and
 * last child and both siblings; `first_` and `last_` hold the ends of the top level. No row
 * numbers are stored: painting, hit tests and scrolling walk the expanded part of the tree, with
 * `topRow_` as the first row drawn. Input ends in SelectItem and Expand, which ask the owner, make
 * the change and then report it. The owner's handler runs inside those calls and may change the
 * tree, so a node pointer must be looked up again after a notification. TTreeNode is a thin front
 * that passes its handle to the tree.
 */
#include "platform/winui/common/tree_window.h"

#include <algorithm>
#include <vector>

#include "platform/winui/classlib/dialog.h"
#include "platform/winui/classlib/user_script.h"
#include "platform/winui/window/message_queue.h"

namespace {

// A handle is a number used as map key and is never dereferenced, so the handle of a deleted item
// is simply not found.
uintptr_t Key(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }

// These values name positions, not items, and must not reach the map.
bool IsSpecial(HTREEITEM item) { return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST; }

} // namespace

// TTreeNode

bool TTreeNode::IsValid() const { return tree_ && tree_->IsItem(item_); }

// When the insertion fails, the returned node holds a null item and IsValid is false for it.
TTreeNode TTreeNode::AddChild(std::string_view text, int32_t image, int32_t selectedImage) const {
  if (!IsValid()) return {};
  return TTreeNode(*tree_, tree_->InsertItem(item_, TVI_LAST, text, image, selectedImage));
}

// The new item becomes the next sibling of this one. A top-level item has a null parent, which is
// passed on as TVI_ROOT.
TTreeNode TTreeNode::InsertAfter(std::string_view text, int32_t image, int32_t selectedImage) const {
  if (!IsValid()) return {};
  HTREEITEM parent = tree_->GetParentItem(item_);
  return TTreeNode(*tree_, tree_->InsertItem(parent ? parent : TVI_ROOT, item_, text, image, selectedImage));
}

// At the top level the result holds a null item, as do the child and sibling steps where there is
// no neighbour; a walk can therefore run until IsValid is false.
TTreeNode TTreeNode::GetParent() const {
  return IsValid() ? TTreeNode(*tree_, tree_->GetParentItem(item_)) : TTreeNode();
}

TTreeNode TTreeNode::GetChild() const {
  return IsValid() ? TTreeNode(*tree_, tree_->GetChildItem(item_)) : TTreeNode();
}

TTreeNode TTreeNode::GetNextSibling() const {
  return IsValid() ? TTreeNode(*tree_, tree_->GetNextSiblingItem(item_)) : TTreeNode();
}

TTreeNode TTreeNode::GetPrevSibling() const {
  return IsValid() ? TTreeNode(*tree_, tree_->GetPrevSiblingItem(item_)) : TTreeNode();
}

// Testing `tree_` is enough here, because the tree's own getters answer with a default for a
// handle they do not know.
std::string TTreeNode::GetText() const { return tree_ ? tree_->GetItemText(item_) : std::string(); }

bool TTreeNode::SetText(std::string_view text) const { return tree_ && tree_->SetItemText(item_, text); }

uintptr_t TTreeNode::GetItemData() const { return tree_ ? tree_->GetItemData(item_) : 0; }

bool TTreeNode::SetItemData(uintptr_t data) const { return tree_ && tree_->SetItemData(item_, data); }

int32_t TTreeNode::GetImageIndex() const { return tree_ ? tree_->GetItemImage(item_) : -1; }

int32_t TTreeNode::GetSelectedImageIndex() const { return tree_ ? tree_->GetItemSelectedImage(item_) : -1; }

// The tree sets both images at once, so the other one is read back and passed along unchanged.
bool TTreeNode::SetImageIndex(int32_t image) const {
  return IsValid() && tree_->SetItemImage(item_, image, tree_->GetItemSelectedImage(item_));
}

bool TTreeNode::SetSelectedImageIndex(int32_t image) const {
  return IsValid() && tree_->SetItemImage(item_, tree_->GetItemImage(item_), image);
}

bool TTreeNode::IsExpanded() const { return tree_ && (tree_->GetItemState(item_) & TVIS_EXPANDED) != 0; }

bool TTreeNode::ExpandItem(uint32_t flag) const { return IsValid() && tree_->Expand(item_, flag); }

bool TTreeNode::SelectItem() const { return IsValid() && tree_->SelectItem(item_); }

bool TTreeNode::EnsureVisible() const { return IsValid() && tree_->EnsureVisible(item_); }

// Only this object's handle is cleared; other TTreeNode copies for the item become invalid because
// the tree no longer finds it.
bool TTreeNode::Delete() {
  if (!IsValid()) return false;
  const bool done = tree_->DeleteItem(item_);
  item_ = nullptr;
  return done;
}

// TTreeWindow

TTreeWindow::TTreeWindow(TWindow* parent, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t style, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= WS_TABSTOP | WS_BORDER | style;
}

TTreeWindow::TTreeWindow(TWindow* parent, int32_t resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

// Returns null, with the tree unchanged, when `parent` is not an item or `after` is not one of its
// children. A null parent means the top level, as TVI_ROOT does, and TVI_ROOT as `after` appends
// like TVI_LAST.
HTREEITEM TTreeWindow::InsertItem(HTREEITEM parent, HTREEITEM after, std::string_view text, int32_t image,
                                  int32_t selectedImage, uintptr_t data) {
  if (parent == TVI_ROOT) parent = nullptr;
  if (parent && !IsItem(parent)) return nullptr;
  if (!IsSpecial(after) && (!IsItem(after) || NodeOf(after)->parent != parent)) return nullptr;
  // The counter moves on with each insertion, so the handle of a deleted item does not come to
  // name a later one.
  const auto item = reinterpret_cast<HTREEITEM>(nextHandle_++);
  Node node;
  node.text = std::string(text);
  node.data = data;
  node.image = image;
  node.selectedImage = selectedImage;
  node.parent = parent;
  // These references point into the parent's node and are written after the emplace below, so
  // `nodes_` must be a container whose elements stay in place on insertion.
  HTREEITEM& first = parent ? NodeOf(parent)->firstChild : first_;
  HTREEITEM& last = parent ? NodeOf(parent)->lastChild : last_;
  HTREEITEM prev = after == TVI_FIRST ? nullptr : after == TVI_LAST || after == TVI_ROOT ? last : after;
  node.prev = prev;
  // Inserting X after A in the list A, B gives X the neighbours A and B, and then A's next and B's
  // prev are turned to X. In an empty list both neighbours are null, and X becomes first and last.
  node.next = prev ? NodeOf(prev)->next : first;
  nodes_.emplace(Key(item), std::move(node));
  const Node& added = *NodeOf(item);
  if (added.prev)
    NodeOf(added.prev)->next = item;
  else
    first = item;
  if (added.next)
    NodeOf(added.next)->prev = item;
  else
    last = item;
  if (GetHandle()) Invalidate();
  return item;
}

bool TTreeWindow::DeleteItem(HTREEITEM item) {
  // The first item is taken anew on each pass, as every deletion moves `first_` on.
  if (item == TVI_ROOT) {
    while (first_) DeleteItem(first_);
    return true;
  }
  if (!IsItem(item)) return false;
  // Has to be found out before the nodes are erased, since the walk up from the selected item
  // needs their parent links.
  const bool selectionGoes = selected_ && (selected_ == item || IsAncestor(item, selected_));
  // The parent inherits a selection that goes: with B selected under A under R, deleting A selects
  // R. Deleting a top-level item leaves nothing selected.
  const HTREEITEM parent = NodeOf(item)->parent;
  Unlink(item);
  if (selectionGoes) {
    const HTREEITEM old = selected_;
    // The old item has gone: the notification carries its handle only.
    selected_ = parent;
    NMTREEVIEW info;
    info.hdr.hwndFrom = GetHandle();
    info.hdr.idFrom = static_cast<uintptr_t>(GetId());
    info.hdr.code = TVN_SELCHANGED;
    info.action = TVC_UNKNOWN;
    info.itemOld.hItem = old;
    // Filled in after `selected_` has moved, so the parent's state already includes TVIS_SELECTED.
    info.itemNew = ItemOf(parent);
    // The subtree goes before the message is sent, so the handler sees the finished tree. No
    // TVN_SELCHANGING is sent first, so the owner cannot refuse this change.
    Erase(item);
    if (const HWND owner = GetHandle() ? ::GetParent(GetHandle()) : nullptr)
      ::SendMessage(owner, WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&info));
  } else {
    Erase(item);
  }
  if (GetHandle()) Invalidate();
  return true;
}

bool TTreeWindow::IsItem(HTREEITEM item) const { return item && !IsSpecial(item) && nodes_.count(Key(item)); }

TTreeNode TTreeWindow::GetRoot() { return TTreeNode(*this, first_); }

TTreeNode TTreeWindow::GetSelection() { return TTreeNode(*this, selected_); }

HTREEITEM TTreeWindow::GetParentItem(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->parent : nullptr;
}

HTREEITEM TTreeWindow::GetChildItem(HTREEITEM item) const {
  // The children of TVI_ROOT are the top-level items, which lets a caller start a walk without a
  // special case.
  if (item == TVI_ROOT) return first_;
  const Node* n = NodeOf(item);
  return n ? n->firstChild : nullptr;
}

HTREEITEM TTreeWindow::GetNextSiblingItem(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->next : nullptr;
}

HTREEITEM TTreeWindow::GetPrevSiblingItem(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->prev : nullptr;
}

// Visible means that all ancestors are expanded, not that the row lies in the client area. The
// next row is the first child of an expanded item, or else the next sibling of the nearest item on
// the way up that has one.
HTREEITEM TTreeWindow::GetNextVisibleItem(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  if (!n || !IsShown(item)) return nullptr;
  if (n->expanded && n->firstChild) return n->firstChild;
  for (HTREEITEM at = item; at; at = NodeOf(at)->parent)
    if (NodeOf(at)->next) return NodeOf(at)->next;
  return nullptr;
}

// The row above is the last shown descendant of the previous sibling, found by following last
// children through expanded items, or the parent when there is no previous sibling.
HTREEITEM TTreeWindow::GetPrevVisibleItem(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  if (!n || !IsShown(item)) return nullptr;
  if (!n->prev) return n->parent;
  HTREEITEM at = n->prev;
  while (NodeOf(at)->expanded && NodeOf(at)->lastChild) at = NodeOf(at)->lastChild;
  return at;
}

HTREEITEM TTreeWindow::GetFirstVisibleItem() const { return ItemAtRow(topRow_); }

HTREEITEM TTreeWindow::FindPath(std::string_view path) const {
  // A '|' anywhere in the path makes it the separator, so that item texts in such a path may
  // contain '/'.
  const char separator = path.find('|') != std::string_view::npos ? '|' : '/';
  HTREEITEM level = first_;
  HTREEITEM found = nullptr;
  size_t start = 0;
  // The bound is inclusive so that the last part is handled too, even an empty one. "A/B" gives
  // "A" from 0 to 1 and "B" from 2 to 3, then start is 4 and the loop ends. An empty path looks
  // for a top-level item with empty text.
  while (start <= path.size()) {
    const size_t end = std::min(path.find(separator, start), path.size());
    const std::string_view part = path.substr(start, end - start);
    found = nullptr;
    // Takes the first of several siblings with the same text and does not return to try the others
    // if a later part fails.
    for (HTREEITEM at = level; at && !found; at = NodeOf(at)->next)
      if (NodeOf(at)->text == part) found = at;
    if (!found) return nullptr;
    level = NodeOf(found)->firstChild;
    start = end + 1;
  }
  return found;
}

std::string TTreeWindow::GetItemText(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->text : std::string();
}

bool TTreeWindow::SetItemText(HTREEITEM item, std::string_view text) {
  Node* n = NodeOf(item);
  if (!n) return false;
  n->text = std::string(text);
  if (GetHandle()) Invalidate();
  return true;
}

uintptr_t TTreeWindow::GetItemData(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->data : 0;
}

bool TTreeWindow::SetItemData(HTREEITEM item, uintptr_t data) {
  Node* n = NodeOf(item);
  if (!n) return false;
  n->data = data;
  return true;
}

int32_t TTreeWindow::GetItemImage(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->image : -1;
}

int32_t TTreeWindow::GetItemSelectedImage(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  return n ? n->selectedImage : -1;
}

bool TTreeWindow::SetItemImage(HTREEITEM item, int32_t image, int32_t selectedImage) {
  Node* n = NodeOf(item);
  if (!n) return false;
  n->image = image;
  n->selectedImage = selectedImage;
  if (GetHandle()) Invalidate();
  return true;
}

uint32_t TTreeWindow::GetItemState(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  if (!n) return 0;
  // Selection is not stored in the nodes but compared with `selected_`, so two items cannot be
  // selected at once.
  return (n->expanded ? TVIS_EXPANDED : 0u) | (item == selected_ ? TVIS_SELECTED : 0u);
}

// An item already in the wanted state gives true without notifications. One without children can
// be expanded as well; children added later then show at once.
bool TTreeWindow::Expand(HTREEITEM item, uint32_t flag) {
  Node* n = NodeOf(item);
  if (!n || flag < TVE_COLLAPSE || flag > TVE_TOGGLE) return false;
  const bool expand = flag == TVE_TOGGLE ? !n->expanded : flag == TVE_EXPAND;
  if (expand == n->expanded) return true;
  const uint32_t action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  // A nonzero answer from the owner refuses the change.
  if (NotifyTree(TVN_ITEMEXPANDING, action, nullptr, item)) return false;
  n = NodeOf(item); // the handler may have changed the tree
  if (!n) return false;
  n->expanded = expand;
  // A selection hidden by the collapse moves up to the collapsed item.
  if (!expand && selected_ && IsAncestor(item, selected_)) SelectItem(item, TVC_UNKNOWN);
  // A collapse takes rows away, and when `topRow_` then lies past the last one the view returns to
  // the top.
  if (!ItemAtRow(topRow_)) topRow_ = 0;
  if (GetHandle()) Invalidate();
  NotifyTree(TVN_ITEMEXPANDED, action, nullptr, item);
  return true;
}

// A null item clears the selection. Selecting the selected item again succeeds without
// notifications.
bool TTreeWindow::SelectItem(HTREEITEM item, uint32_t action) {
  if (item && !IsItem(item)) return false;
  if (item == selected_) return true;
  const HTREEITEM old = selected_;
  if (NotifyTree(TVN_SELCHANGING, action, old, item)) return false;
  // The TVN_SELCHANGING handler may have deleted the item, and `selected_` must not be set to a
  // handle without a node.
  if (item && !IsItem(item)) return false;
  selected_ = item;
  if (GetHandle()) Invalidate();
  NotifyTree(TVN_SELCHANGED, action, old, item);
  return true;
}

// Opens the collapsed ancestors from the nearest one upwards, since an item has a row only when
// all of them are expanded. If the owner refuses one, the result is false and those opened before
// it stay open.
bool TTreeWindow::EnsureVisible(HTREEITEM item) {
  if (!IsItem(item)) return false;
  for (HTREEITEM at = NodeOf(item)->parent; at; at = NodeOf(at)->parent)
    if (!NodeOf(at)->expanded && !Expand(at, TVE_EXPAND)) return false;
  const int32_t row = RowOf(item);
  if (row < 0) return false;
  // With room for 5 rows and `topRow_` 0, row 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show. An item
  // already in view does not scroll the tree.
  const int32_t shown = std::max(GetClientRect().Height() / rowHeight, 1);
  if (row < topRow_)
    topRow_ = row;
  else if (row >= topRow_ + shown)
    topRow_ = row - shown + 1;
  if (GetHandle()) Invalidate();
  return true;
}

// Fails only for an item without a row; one scrolled out of view still gets a rectangle, with a
// negative top if it lies above. The right edge is kept at least a pixel past the left, so a deep
// item in a narrow window has some width.
bool TTreeWindow::GetItemRect(HTREEITEM item, TRect& rect) const {
  const int32_t row = RowOf(item);
  if (row < 0) return false;
  const int32_t top = (row - topRow_) * rowHeight;
  const int32_t level = Depth(item) + ((GetStyle() & TVS_LINESATROOT) ? 1 : 0);
  rect = TRect(level * indent, top, std::max(GetClientRect().right, level * indent + 1), top + rowHeight);
  return true;
}

// The whole width of a row counts as its item, including the space left of the text.
HTREEITEM TTreeWindow::HitTest(TPoint point) const {
  if (!GetClientRect().Contains(point)) return nullptr;
  return ItemAtRow(topRow_ + point.y / rowHeight);
}

const char* TTreeWindow::GetClassName() { return "SysTreeView32"; }

LRESULT TTreeWindow::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_LBUTTONDOWN:
    if (const HTREEITEM item = HitTest(TPoint(PointXOf(lParam), PointYOf(lParam))))
      SelectItem(item, TVC_BYMOUSE);
    return 0;
  case WM_LBUTTONDBLCLK:
    if (const HTREEITEM item = HitTest(TPoint(PointXOf(lParam), PointYOf(lParam)))) {
      SelectItem(item, TVC_BYMOUSE);
      // Selecting runs the owner's handlers, which may have deleted the item.
      if (IsItem(item)) Expand(item, TVE_TOGGLE);
    }
    return 0;
  case WM_KEYDOWN: {
    const HTREEITEM at = selected_;
    switch (wParam) {
    case VK_DOWN:
    case VK_UP: {
      // Without a selection either key starts at the first item. At the first or last row there is
      // no next item and the selection stays.
      HTREEITEM next = !at ? first_ : wParam == VK_DOWN ? GetNextVisibleItem(at) : GetPrevVisibleItem(at);
      if (next && SelectItem(next, TVC_BYKEYBOARD)) EnsureVisible(next);
      break;
    }
    // The first press expands the item, the next moves to its first child; Left mirrors this by
    // collapsing first and then moving to the parent.
    case VK_RIGHT:
      if (at && !NodeOf(at)->expanded)
        Expand(at, TVE_EXPAND);
      else if (at && NodeOf(at)->firstChild)
        SelectItem(NodeOf(at)->firstChild, TVC_BYKEYBOARD);
      break;
    case VK_LEFT:
      if (at && NodeOf(at)->expanded)
        Expand(at, TVE_COLLAPSE);
      else if (at && NodeOf(at)->parent)
        SelectItem(NodeOf(at)->parent, TVC_BYKEYBOARD);
      break;
    default:
      break;
    }
    return 0;
  }
  case WM_SETFOCUS:
    NotifyParentNm(NM_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    NotifyParentNm(NM_KILLFOCUS);
    return 0;
  case WM_SCRIPTCHOICE: {
    const auto* choice = reinterpret_cast<const ScriptChoice*>(lParam);
    if (!choice || choice->kind != ScriptChoice::treePath) return 0;
    const HTREEITEM item = FindPath(choice->text);
    TRect rect;
    // EnsureVisible comes first because it expands the ancestors and scrolls, both of which decide
    // the rectangle to click in.
    if (!item || !EnsureVisible(item) || !GetItemRect(item, rect)) return 0;
    // The text part, clear of the buttons, as a user points at it.
    const TPoint p(std::min(rect.left + 2, rect.right - 1), rect.top + rowHeight / 2);
    const LPARAM at = MakePointLParam(p.x, p.y);
    ::SendMessage(GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(GetHandle(), WM_LBUTTONUP, 0, at);
    if (choice->doubleClick) {
      ::SendMessage(GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      ::SendMessage(GetHandle(), WM_LBUTTONUP, 0, at);
    }
    // Says that the clicks were sent; the owner may still have refused the selection.
    return 1;
  }
  default:
    return TControl::DefWindowProc(msg, wParam, lParam);
  }
}

void TTreeWindow::Paint(TDC& dc, bool, const TRect&) {
  const TRect client = GetClientRect();
  dc.FillRect(client, GetSysColor(COLOR_WINDOW));
  const uint32_t style = GetStyle();
  const COLORREF lineColor = GetSysColor(COLOR_BTNSHADOW);
  int32_t y = 0;
  // Starts at the top row and steps through shown items only, stopping at the lower edge, so rows
  // above or below the view cost no drawing.
  for (HTREEITEM item = ItemAtRow(topRow_); item && y < client.bottom; item = GetNextVisibleItem(item)) {
    const Node& n = *NodeOf(item);
    TRect rect;
    GetItemRect(item, rect);
    const int32_t mid = rect.top + rowHeight / 2;
    // Without TVS_LINESATROOT top-level items start at x 0, which leaves no room on their left for
    // a line or button.
    const bool rooted = n.parent || (style & TVS_LINESATROOT);
    if ((style & TVS_HASLINES) && rooted)
      dc.Line(TPoint(rect.left - indent / 2, mid), TPoint(rect.left, mid), lineColor);
    if ((style & TVS_HASBUTTONS) && rooted && n.firstChild) {
      // A 9 by 9 box centred half an indent left of the item: from 4 before the centre up to, but
      // not including, 5 after it. The horizontal stroke alone is a minus, and a collapsed item
      // gets the vertical one as well for a plus.
      const TRect box(rect.left - indent / 2 - 4, mid - 4, rect.left - indent / 2 + 5, mid + 5);
      dc.FrameRect(box, lineColor);
      dc.Line(TPoint(box.left + 2, mid), TPoint(box.right - 2, mid), GetSysColor(COLOR_WINDOWTEXT));
      if (!n.expanded)
        dc.Line(TPoint(box.left + 4, box.top + 2), TPoint(box.left + 4, box.bottom - 2),
                GetSysColor(COLOR_WINDOWTEXT));
    }
    int32_t x = rect.left;
    const bool selected = item == selected_;
    const int32_t image = selected ? n.selectedImage : n.image;
    // An index outside the image list draws no image, and the text then starts at the left edge of
    // the item.
    if (images_ && image >= 0 && image < images_->GetImageCount()) {
      dc.DrawImage(TPoint(x, rect.top), *images_, image);
      x += images_->GetImageWidth() + 2;
    }
    const bool shown = selected && (::GetFocus() == GetHandle() || (style & TVS_SHOWSELALWAYS));
    if (shown) dc.FillRect(TRect(x, rect.top, rect.right, rect.bottom), GetSysColor(COLOR_HIGHLIGHT));
    dc.TextOut(TPoint(x + 1, rect.top + 1), n.text,
               GetSysColor(shown ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    y += rowHeight;
  }
}

// Null, the special values and unknown handles all give null; the getters build their defaults on
// this.
const TTreeWindow::Node* TTreeWindow::NodeOf(HTREEITEM item) const {
  if (!item || IsSpecial(item)) return nullptr;
  const auto it = nodes_.find(Key(item));
  return it == nodes_.end() ? nullptr : &it->second;
}

TTreeWindow::Node* TTreeWindow::NodeOf(HTREEITEM item) {
  // Casting the const away is allowed because this overload is called on a tree that is not const.
  return const_cast<Node*>(static_cast<const TTreeWindow&>(*this).NodeOf(item));
}

// For no item the result keeps TVITEM's defaults, as for the old side of a first selection.
TVITEM TTreeWindow::ItemOf(HTREEITEM item) const {
  TVITEM out;
  if (const Node* n = NodeOf(item)) {
    out.hItem = item;
    out.state = GetItemState(item);
    out.iImage = n->image;
    out.iSelectedImage = n->selectedImage;
    out.lParam = n->data;
  }
  return out;
}

// Without a handle or parent the answer is 0, which SelectItem and Expand take as consent. `info`
// lives on the stack, so a handler must not keep the pointer.
LRESULT TTreeWindow::NotifyTree(int32_t code, uint32_t action, HTREEITEM oldItem, HTREEITEM newItem) {
  const HWND owner = GetHandle() ? ::GetParent(GetHandle()) : nullptr;
  if (!owner) return 0;
  NMTREEVIEW info;
  info.hdr.hwndFrom = GetHandle();
  info.hdr.idFrom = static_cast<uintptr_t>(GetId());
  info.hdr.code = code;
  info.action = action;
  info.itemOld = ItemOf(oldItem);
  info.itemNew = ItemOf(newItem);
  return ::SendMessage(owner, WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&info));
}

int32_t TTreeWindow::Depth(HTREEITEM item) const {
  int32_t depth = 0;
  for (const Node* n = NodeOf(item); n && n->parent; n = NodeOf(n->parent)) ++depth;
  return depth;
}

bool TTreeWindow::IsShown(HTREEITEM item) const {
  const Node* n = NodeOf(item);
  if (!n) return false;
  for (const Node* p = NodeOf(n->parent); p; p = NodeOf(p->parent))
    if (!p->expanded) return false;
  return true;
}

// With A expanded over A1 and A2, followed by B, the row of B is 3 (A, A1, A2) and that of A2 is 2
// (A1 and the parent A). An item under a collapsed ancestor has no row and gives -1.
int32_t TTreeWindow::RowOf(HTREEITEM item) const {
  if (!IsShown(item)) return -1;
  // The rows before the item: those of the earlier siblings' shown subtrees, on every level up.
  std::vector<HTREEITEM> stack;
  int32_t row = 0;
  for (HTREEITEM at = item; at; at = NodeOf(at)->parent) {
    for (HTREEITEM s = NodeOf(at)->prev; s; s = NodeOf(s)->prev) {
      stack.push_back(s);
      while (!stack.empty()) {
        const HTREEITEM top = stack.back();
        stack.pop_back();
        ++row;
        const Node& t = *NodeOf(top);
        // The order in which the stack yields the items does not matter, as they are only counted.
        if (t.expanded)
          for (HTREEITEM c = t.firstChild; c; c = NodeOf(c)->next) stack.push_back(c);
      }
    }
    if (NodeOf(at)->parent) ++row; // the parent's own row
  }
  return row;
}

// The inverse of RowOf, stepping down from the first item. Null for a row past the end, which is
// how Expand and Erase notice that `topRow_` has become too large.
HTREEITEM TTreeWindow::ItemAtRow(int32_t row) const {
  if (row < 0) return nullptr;
  HTREEITEM at = first_;
  for (int32_t i = 0; i < row && at; ++i) {
    const Node& n = *NodeOf(at);
    if (n.expanded && n.firstChild) {
      at = n.firstChild;
      continue;
    }
    HTREEITEM up = at;
    at = nullptr;
    // Leaves the finished subtree by climbing until a level has a next sibling; if none has, `at`
    // stays null and the loop ends.
    for (; up && !at; up = NodeOf(up)->parent) at = NodeOf(up)->next;
  }
  return at;
}

// Takes the item out of its sibling list but leaves its parent and child links, which Erase needs
// to reach the subtree. It must run before Erase, or the neighbours would keep the handle of an
// erased node.
void TTreeWindow::Unlink(HTREEITEM item) {
  Node& n = *NodeOf(item);
  HTREEITEM& first = n.parent ? NodeOf(n.parent)->firstChild : first_;
  HTREEITEM& last = n.parent ? NodeOf(n.parent)->lastChild : last_;
  if (n.prev)
    NodeOf(n.prev)->next = n.next;
  else
    first = n.next;
  if (n.next)
    NodeOf(n.next)->prev = n.prev;
  else
    last = n.prev;
  n.prev = n.next = nullptr;
}

void TTreeWindow::Erase(HTREEITEM item) {
  std::vector<HTREEITEM> stack{item};
  while (!stack.empty()) {
    const HTREEITEM at = stack.back();
    stack.pop_back();
    // The children are put on the stack before their parent is erased, since the link to them is
    // in its node.
    for (HTREEITEM c = NodeOf(at)->firstChild; c; c = NodeOf(c)->next) stack.push_back(c);
    nodes_.erase(Key(at));
  }
  if (!ItemAtRow(topRow_)) topRow_ = 0;
}

// An item is not its own ancestor, so DeleteItem compares for equality separately.
bool TTreeWindow::IsAncestor(HTREEITEM ancestor, HTREEITEM item) const {
  for (const Node* n = NodeOf(item); n && n->parent; n = NodeOf(n->parent))
    if (n->parent == ancestor) return true;
  return false;
}

namespace {

TWindow* MakeTree(TWindow* parent, int32_t id, uint32_t, TModule* module) {
  return new TTreeWindow(parent, id, module);
}

// Constructed during static initialisation under the name that GetClassName returns; the two have
// to match.
const ControlClassRegistration trees("SysTreeView32", MakeTree);

} // namespace

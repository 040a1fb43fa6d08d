/*
 * Mirrors a catalog in a tree view and carries the user's create, rename and delete commands back
 * into it. A load empties the tree, opens the catalog and lets Fill walk it recursively, giving
 * each shown entry an item that owns a NodeData. Nodes hold entry names, not entry pointers, so
 * FindEntry looks an entry up again from the root whenever a command needs it. That lets the tree
 * outlive the catalog object, which Reopen replaces after a file catalog is written. Each command
 * checks for frozen nodes first, then pairs OpenCatalog with CloseCatalog around its change, and
 * only the last close writes.
 */
#include "platform/vrtsys/tree/tree_for_catalog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/name_dialog.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/window/message_box.h"
#include "platform/winui/window/message_queue.h"

namespace {
constexpr int nameBufferSize = 256;

std::string NameText(const EntryName& name) {
  return name.IsNumber() ? std::to_string(name.Number()) : name.Text();
}

// An entry other than `self` in `dir` shown as `name`: a text name, or a numbered entry whose
// decimal form is the text (the tree shows both alike).
bool Clashes(DirEntry* dir, const std::string& name, const Entry* self) {
  // A null directory never clashes, so callers must still test it themselves before they change
  // anything.
  if (!dir) return false;
  const EntryName text(name);
  std::vector<EntryName> names{text};
  // Only the plain decimal form of a 16-bit number gets a second candidate: "12" is looked up as
  // text and as number 12, while "012" and "70000" are looked up as text alone. The length test
  // comes before std::stoi, which would throw on a value too large for int.
  if (!name.empty() && name.size() <= 5 && name.find_first_not_of("0123456789") == std::string::npos &&
      (name.size() == 1 || name[0] != '0') && std::stoi(name) < 0x10000)
    names.emplace_back(std::stoi(name));
  for (const EntryName& n : names) {
    const Entry* d = dir->FindDir(n);
    const Entry* f = dir->FindFile(n);
    // Directories and files are both searched because they appear side by side under one parent.
    // `self` is left out so that an entry being renamed does not clash with itself.
    if ((d && d != self) || (f && f != self)) return true;
  }
  return false;
}
} // namespace

// Only stores the settings; no catalog is opened until one of the SetNewNameCatalog calls. A null
// catalog name becomes an empty string, since std::string must not be built from a null pointer.
TreeForCatalog::TreeForCatalog(const std::string& text, TWindow* parent, const char* catalogName,
                               unsigned char folderAttr, unsigned char leafAttr, int32_t id,
                               const std::array<uint32_t, messageCount>& messages, uint32_t bitmapId,
                               const std::array<int32_t, imageCount>& images, const std::string& text2,
                               HINSTANCE module, int32_t version, CatalogForTree* memory)
    : TTreeWindow(parent, id), text_(text), catalogName_(catalogName ? catalogName : ""),
      folderAttr_(folderAttr), leafAttr_(leafAttr), messages_(messages), bitmapId_(bitmapId), images_(images),
      text2_(text2), module_(module), version_(version), memory_(memory) {}

TreeForCatalog::TreeForCatalog(const std::string& text, TWindow* parent, const char* catalogName,
                               unsigned char folderAttr, unsigned char leafAttr, int32_t id, int32_t x,
                               int32_t y, int32_t w, int32_t h,
                               const std::array<uint32_t, messageCount>& messages, uint32_t bitmapId,
                               const std::array<int32_t, imageCount>& images, const std::string& text2,
                               HINSTANCE module, int32_t version, CatalogForTree* memory)
    : TTreeWindow(parent, id, x, y, w, h), text_(text), catalogName_(catalogName ? catalogName : ""),
      folderAttr_(folderAttr), leafAttr_(leafAttr), messages_(messages), bitmapId_(bitmapId), images_(images),
      text2_(text2), module_(module), version_(version), memory_(memory) {}

// A virtual call in a destructor runs this class's DeleteCatalog, not an override. A subclass that
// needs its own cleanup must do it in its own destructor.
TreeForCatalog::~TreeForCatalog() { DeleteCatalog(); }

CatalogForTree* TreeForCatalog::CreateCatalog(const char* path, unsigned short mode, const char* name,
                                              bool reserved) {
  return new CatalogForTree(path, mode, EntryName(name), reserved);
}

bool TreeForCatalog::CheckAndMakeConvertOldVersion(CatalogForTree*&, const std::string&) { return true; }

bool TreeForCatalog::MakeNameFromEntry(EntryIterator& it, char* buffer, int size, bool& numbered,
                                       void*& nodeData, int& dataKind) {
  Entry* e = it.Current();
  numbered = false;
  nodeData = nullptr;
  if (!e || size < 2) return false;
  if (e->Name().IsNumber()) {
    // Five digits and the terminator need six bytes, so a smaller buffer hides the entry instead
    // of cutting its number short.
    if (size <= 5) return false;
    std::snprintf(buffer, static_cast<size_t>(size), "%d", e->Name().Number());
    numbered = true;
  } else {
    const std::string& t = e->Name().Text();
    // Text that does not fit hides the entry. With a 256-byte buffer the longest name shown has
    // 254 characters.
    if (t.size() >= static_cast<size_t>(size - 1)) return false;
    std::memcpy(buffer, t.c_str(), t.size() + 1);
  }
  // Every bit of leafAttr_ must be set for a leaf. The test for zero is needed because a zero mask
  // would otherwise match all directories and turn them into leaves.
  if (e->IsDir())
    dataKind = leafAttr_ != 0 && (e->Attribute() & leafAttr_) == leafAttr_ ? nodeKindLeaf : nodeKindFolder;
  else
    dataKind = nodeKindFile;
  return true;
}

void TreeForCatalog::GetParentName(TTreeNode& node, FreezeReg mode) {
  pathList_.clear();
  HTREEITEM item = node.GetHandle();
  // The root has no NodeData to count on, so its first child stands in for it. In an empty tree
  // there is no child, and the path list stays empty.
  if (!IsItem(item) || item == rootItem_) item = GetChildItem(rootItem_);
  for (; item && item != rootItem_; item = GetParentItem(item)) {
    NodeData* data = GetNodeData(item);
    if (!data) break;
    if (mode == freezeRaise) ++data->freeze;
    // The count must not go below zero: CreateNode on an empty tree raises nothing, then lowers on
    // the section it has just inserted, whose count is still 0.
    if (mode == freezeLower && data->freeze > 0) --data->freeze;
    char buffer[nameBufferSize];
    TTreeNode n = GetNode(item);
    GetTextFromNode(n, buffer, nameBufferSize, false);
    PathName p;
    if (data->name.IsNumber())
      p.number = std::atoi(buffer);
    else
      p.text = buffer;
    // The walk goes upwards, so inserting at the front leaves the names in order from the root
    // down.
    pathList_.insert(pathList_.begin(), p);
  }
}

void TreeForCatalog::GetTextFromNode(TTreeNode& node, char* buffer, int size, bool label) {
  if (size < 1) return;
  buffer[0] = 0;
  std::string t;
  NodeData* data = GetNodeData(node.GetHandle());
  // The stored name is preferred for catalog work because a subclass may show a different label.
  // Text too long for the buffer yields an empty string, never a truncated one.
  if (!label && data)
    t = NameText(data->name);
  else
    t = Utf8ToCp1251(node.GetText());
  if (t.size() < static_cast<size_t>(size)) std::memcpy(buffer, t.c_str(), t.size() + 1);
}

bool TreeForCatalog::OpenCatalog() {
  if (IsReadOnly()) return false;
  // Each successful call must be matched by one CloseCatalog, including on failure paths, or the
  // file is never written.
  ++openCount_;
  return true;
}

bool TreeForCatalog::CreateNode() {
  if (!catalog_ || !rootItem_) return false;
  TTreeNode place = GetSelection();
  if (!place.IsValid()) place = RootNode();
  if (place.GetHandle() != rootItem_) {
    NodeData* d = GetNodeData(place.GetHandle());
    // A section can only go into a folder node. With a file or a leaf directory selected, the new
    // section becomes its sibling.
    if (!d || !d->isDir || d->kind != nodeKindFolder) place = place.GetParent();
  }
  if (CheckAndWarningFrozen(place)) return false;
  if (!OpenCatalog()) return false;
  // Raised before the prompt, so that commands which check for frozen nodes refuse this path until
  // the matching freezeLower. Every exit below has to lower it again.
  GetParentName(place, freezeRaise);
  std::string name;
  bool made = false;
  if (AskName(GetParentO(), messages_[msgNewSection], module_, name)) {
    Entry* e = FindEntry(place);
    DirEntry* dir = e ? e->AsDir() : nullptr;
    const EntryName en(name);
    if (Clashes(dir, name, nullptr)) {
      Message(msgClash, Cp1251ToUtf8(name), MB_OK | MB_ICONWARNING);
    } else {
      DirEntry* was = catalog_->GetCurrentDir();
      DirEntry* entry = nullptr;
      // "|" separates sections in catalog paths, so no name may hold it.
      if (dir && name.find('|') == std::string::npos && catalog_->Enter(dir))
        entry = catalog_->md(en, folderAttr_);
      // The catalog's current directory is put back whether or not the section was made, since
      // Enter(dir) moved it.
      catalog_->Enter(was);
      if (!entry) {
        Message(msgCreateError, Cp1251ToUtf8(name), MB_OK | MB_ICONWARNING);
      } else {
        CreateFileForDir(entry);
        HTREEITEM item = InsertItem(place.GetHandle(), TVI_LAST, Cp1251ToUtf8(name), images_[2], images_[3]);
        SetItemData(item, reinterpret_cast<uintptr_t>(new NodeData(en, nodeKindFolder, true, nullptr)));
        made = true;
        // Lowered while the tree is still as the raise left it, apart from the new last child, so
        // the same nodes are counted down.
        GetParentName(place, freezeLower);
        Expand(place.GetHandle(), TVE_EXPAND);
        SelectItem(item);
        return CloseCatalog();
      }
    }
  }
  GetParentName(place, freezeLower);
  CloseCatalog();
  return made;
}

bool TreeForCatalog::DeleteNode(bool confirm) {
  TTreeNode sel = GetSelection();
  if (!catalog_ || !sel.IsValid() || sel.GetHandle() == rootItem_) return false;
  if (CheckAndWarningFrozen(sel)) return false;
  if (confirm && Message(msgAskDelete, sel.GetText(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  if (!OpenCatalog()) return false;
  Entry* e = FindEntry(sel);
  // The entry goes first and the node follows only on success, so a failed deletion leaves the
  // tree matching the catalog.
  const bool done = e && catalog_->del(e);
  if (done) {
    // prevSel_ is checked before and after the deletion: here for the node itself, and below for a
    // descendant whose item disappears along with it.
    if (prevSel_ && (prevSel_ == sel.GetHandle() || !IsItem(prevSel_))) prevSel_ = nullptr;
    FreeData(sel.GetHandle());
    DeleteItem(sel.GetHandle());
    if (prevSel_ && !IsItem(prevSel_)) prevSel_ = nullptr;
  }
  // Runs even when nothing was deleted, to balance OpenCatalog. The result is true only if the
  // entry is gone and the file was written.
  const bool closed = CloseCatalog();
  return done && closed;
}

bool TreeForCatalog::CopyToBuf() { return false; }
bool TreeForCatalog::CutToBuf() { return false; }

bool TreeForCatalog::IsReadOnly() { return !catalog_ || readOnly_; }

void TreeForCatalog::DeleteCatalog() {
  ClearTree();
  // The memory catalog belongs to whoever passed it in, so it is neither closed nor deleted here
  // and can be shown again later.
  if (catalog_ && catalog_ != memory_) {
    catalog_->Close();
    delete catalog_;
  }
  catalog_ = nullptr;
  path_.clear();
  readOnly_ = true;
  openCount_ = 0;
}

CatalogForTree* TreeForCatalog::CreateTmpCatalog() { return nullptr; }

void TreeForCatalog::SetupWindow() {
  TTreeWindow::SetupWindow();
  // Covers a catalog that was set before the window was ready; an existing root item means the
  // tree is already filled.
  if (catalog_ && !rootItem_) Fill();
}

TTreeNode TreeForCatalog::AddSiblingEntry(TTreeNode& parent, EntryIterator& it) {
  char buffer[nameBufferSize];
  bool numbered = false;
  void* extra = nullptr;
  int kind = nodeKindFolder;
  if (!MakeNameFromEntry(it, buffer, nameBufferSize, numbered, extra, kind)) {
    // MakeNameFromEntry may have set the extra data before refusing the entry, and no NodeData
    // exists yet to own it. The pointer comes back through void*, so an override must store it as
    // a NodeExtra*.
    delete static_cast<NodeExtra*>(extra);
    return TTreeNode();
  }
  Entry* e = it.Current();
  const bool folder = kind == nodeKindFolder;
  HTREEITEM item = InsertItem(parent.GetHandle(), TVI_LAST, Cp1251ToUtf8(buffer), images_[folder ? 2 : 4],
                              images_[folder ? 3 : 5]);
  // From here NodeData owns the extra data, so deleting it after a failed insert releases both. It
  // keeps the entry's real name rather than the label, which is what FindEntry relies on.
  auto* data = new NodeData(e->Name(), kind, e->IsDir(), static_cast<NodeExtra*>(extra));
  if (!item) {
    delete data;
    return TTreeNode();
  }
  SetItemData(item, reinterpret_cast<uintptr_t>(data));
  return GetNode(item);
}

bool TreeForCatalog::CreateFileForDir(DirEntry*) { return true; }
bool TreeForCatalog::GetOnlyControlName() { return false; }

bool TreeForCatalog::SetNewNameCatalog(const std::string& path) {
  // Must come before DeleteCatalog, which empties the tree. After a failed load there is no root
  // item, so the path remembered earlier is kept.
  if (rootItem_) reloadPath_ = GetPathInCatalog();
  DeleteCatalog();
  // A first open for reading tells whether the file is usable at all and which error to show. The
  // second open, for writing, may fail without a message and merely leaves the tree read-only.
  CatalogForTree* c = CreateCatalog(path.c_str(), catalogRead, catalogName_.c_str(), false);
  if (!c || (c->State() & catalogErrorMask) != 0) {
    const bool damaged = c && (c->State() & catalogBadFormat) != 0;
    delete c;
    Message(damaged ? msgBadStructure : msgOpenError, path, MB_OK | MB_ICONWARNING);
    return false;
  }
  bool readOnly = true;
  CatalogForTree* w = CreateCatalog(path.c_str(), catalogReadWrite, catalogName_.c_str(), false);
  if (w && (w->State() & catalogErrorMask) == 0 && (w->Flags() & catalogCanWrite) != 0) {
    delete c;
    c = w;
    readOnly = false;
  } else {
    delete w;
  }
  // The name is compared only from version_ on: with version_ 3, a version 2 catalog is accepted
  // under any name and goes on to the conversion hook.
  if (c->Version() >= version_ && !(c->Name() == EntryName(catalogName_))) {
    delete c;
    Message(msgBadStructure, path, MB_OK | MB_ICONWARNING);
    return false;
  }
  // The hook takes the pointer by reference and may replace it or set it to null, so `c` must be
  // read again afterwards. Deleting a null pointer is harmless.
  if (!CheckAndMakeConvertOldVersion(c, path) || !c) {
    delete c;
    return false;
  }
  catalog_ = c;
  path_ = path;
  readOnly_ = readOnly;
  Fill();
  return true;
}

bool TreeForCatalog::SetNewNameCatalog() {
  if (rootItem_) reloadPath_ = GetPathInCatalog();
  DeleteCatalog();
  if (!memory_) return false;
  catalog_ = memory_;
  readOnly_ = false;
  Fill();
  return true;
}

bool TreeForCatalog::CloseCatalog() {
  if (openCount_ == 0) return true;
  // With two nested OpenCatalog calls, the first close lowers the count to 1 and returns; the
  // second reaches 0 and writes the file. A memory catalog has no file to write, so its last close
  // just succeeds.
  if (--openCount_ > 0 || !catalog_ || catalog_ == memory_) return true;
  return Reopen();
}

bool TreeForCatalog::Rename() {
  TTreeNode sel = GetSelection();
  if (!catalog_ || !sel.IsValid() || sel.GetHandle() == rootItem_) return false;
  if (CheckAndWarningFrozen(sel)) return false;
  if (IsReadOnly()) return false;
  char buffer[nameBufferSize];
  GetTextFromNode(sel, buffer, nameBufferSize, true);
  std::string name = buffer;
  GetParentName(sel, freezeRaise);
  bool done = false;
  // OpenCatalog stands last in the condition, so a cancelled prompt or a refused question leaves
  // nothing open, and the path at the bottom only has to lower the freeze.
  if (AskName(GetParentO(), messages_[msgNewName], module_, name) &&
      Message(msgAskRename, sel.GetText(), MB_YESNO | MB_ICONQUESTION) == IDYES && OpenCatalog()) {
    Entry* e = FindEntry(sel);
    const EntryName en(name);
    DirEntry* dir = e ? e->Parent() : nullptr;
    if (e && e->Name() == en) {
      done = true; // the same name
    } else if (Clashes(dir, name, e)) {
      Message(msgClash, Cp1251ToUtf8(name), MB_OK | MB_ICONWARNING);
    } else if (e && name.find('|') == std::string::npos && catalog_->Rename(e, en)) {
      NodeData* data = GetNodeData(sel.GetHandle());
      // The stored name must change together with the label, or FindEntry would go on searching
      // for the old name.
      if (data) data->name = en;
      sel.SetText(Cp1251ToUtf8(name));
      done = true;
    } else {
      Message(msgCreateError, Cp1251ToUtf8(name), MB_OK | MB_ICONWARNING);
    }
    GetParentName(sel, freezeLower);
    return CloseCatalog() && done;
  }
  GetParentName(sel, freezeLower);
  return false;
}

bool TreeForCatalog::CheckAndWarningFrozen(TTreeNode& node) {
  // For the root this covers the whole tree, so nothing can be created directly under the root
  // while any node is frozen.
  if (!IsItem(node.GetHandle()) || !IsFrozenBelow(node.GetHandle())) return false;
  Message(msgFrozen, node.GetText(), MB_OK | MB_ICONWARNING);
  return true;
}

std::string TreeForCatalog::GetPathInCatalog() {
  TTreeNode sel = GetSelection();
  if (!sel.IsValid() || sel.GetHandle() == rootItem_) return std::string();
  GetParentName(sel, freezeNone);
  std::string out;
  // A text "Pumps" holding number 12 gives "Pumps|12". Numbers and texts look alike in the result,
  // and SetCurrentNode compares them the same way. The call also replaces the path list.
  for (const PathName& p : pathList_) {
    if (!out.empty()) out += '|';
    out += p.text.empty() && p.number >= 0 ? std::to_string(p.number) : p.text;
  }
  return out;
}

bool TreeForCatalog::SetCurrentNode(const std::string& path) {
  if (!rootItem_) return false;
  HTREEITEM at = rootItem_;
  size_t start = 0;
  // Each turn matches one name among the children of `at`: "A|12" finds "A" first, then "12" below
  // it. An empty path skips the loop and selects the root, and a missing name returns before the
  // selection is touched.
  while (!path.empty() && start <= path.size()) {
    const size_t bar = path.find('|', start);
    const std::string part = path.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    HTREEITEM found = nullptr;
    for (HTREEITEM c = GetChildItem(at); c && !found; c = GetNextSiblingItem(c)) {
      char buffer[nameBufferSize];
      TTreeNode n = GetNode(c);
      GetTextFromNode(n, buffer, nameBufferSize, false);
      if (part == buffer) found = c;
    }
    if (!found) return false;
    at = found;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  EnsureVisible(at);
  return SelectItem(at);
}

bool TreeForCatalog::SetCurrentNodeOrUnfreeze() {
  if (!rootItem_) return false;
  if (!reloadPath_.empty() && SetCurrentNode(reloadPath_)) return true;
  return SelectItem(rootItem_);
}

void TreeForCatalog::SetSelectionPrevSelNode() {
  if (prevSel_ && IsItem(prevSel_)) SelectItem(prevSel_);
}

int TreeForCatalog::IsDirOrIsFile() {
  NodeData* data = GetNodeData(GetSelectedItem());
  if (!data) return 0;
  return data->isDir ? 1 : 2;
}

NodeData* TreeForCatalog::GetNodeData(HTREEITEM item) const {
  // Null covers the root, a missing item and a stale handle, so callers must test the result.
  if (!item || item == rootItem_ || !IsItem(item)) return nullptr;
  return reinterpret_cast<NodeData*>(GetItemData(item));
}

Entry* TreeForCatalog::FindEntry(TTreeNode node) {
  if (!catalog_ || !IsItem(node.GetHandle())) return nullptr;
  std::vector<NodeData*> chain;
  for (HTREEITEM item = node.GetHandle(); item && item != rootItem_; item = GetParentItem(item)) {
    NodeData* data = GetNodeData(item);
    if (!data) return nullptr;
    chain.push_back(data);
  }
  Entry* at = catalog_->Root();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    DirEntry* dir = at ? at->AsDir() : nullptr;
    if (!dir) return nullptr;
    // The kind of entry picks the search, so a directory and a file with the same name are told
    // apart. For the root node the chain is empty and the catalog's root is returned.
    at = (*it)->isDir ? static_cast<Entry*>(dir->FindDir((*it)->name)) : dir->FindFile((*it)->name);
  }
  return at;
}

LRESULT TreeForCatalog::DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Read before the base class handles the message, so it is the selection at the moment the focus
  // leaves.
  if (msg == WM_KILLFOCUS) prevSel_ = GetSelectedItem();
  const LRESULT result = TTreeWindow::DefWindowProc(msg, wParam, lParam);
  if (msg == WM_LBUTTONDBLCLK) {
    // Posted, so that the host sees one notification after the tree has finished its own work.
    const HWND self = GetHandle();
    const int32_t id = GetId();
    // The task captures the handle and id by value instead of `this`, because the window object
    // may be destroyed before the task runs. IsWindow then drops the notification for a closed
    // window.
    PostThreadTask([self, id] {
      if (!IsWindow(self)) return;
      const HWND parent = ::GetParent(self);
      NMHDR header;
      header.hwndFrom = self;
      header.idFrom = static_cast<uintptr_t>(id);
      header.code = NM_DBLCLK;
      if (parent)
        ::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
    });
  }
  return result;
}

void TreeForCatalog::Fill() {
  ClearTree();
  if (!catalog_) return;
  char label[nameBufferSize];
  LoadString(module_, messages_[msgRoot], label, nameBufferSize);
  // The root item gets no NodeData; GetNodeData and the upward walks recognise it by comparing
  // with rootItem_.
  rootItem_ = InsertItem(TVI_ROOT, TVI_LAST, Cp1251ToUtf8(label), images_[0], images_[1]);
  TTreeNode root = GetNode(rootItem_);
  FillDir(root, catalog_->Root());
  Expand(rootItem_, TVE_EXPAND);
  SelectItem(rootItem_);
}

void TreeForCatalog::FillDir(TTreeNode& parent, DirEntry* dir) {
  EntryIterator it(dir, 3, EntryName(), 0x80, 0);
  // AddSiblingEntry reads it.Current(), so the loop depends on the increment leaving Current() at
  // the entry it returned. A hidden directory is not descended into, while a leaf directory still
  // gets its children.
  while (Entry* e = it++) {
    TTreeNode node = AddSiblingEntry(parent, it);
    if (node.IsValid() && e->IsDir()) FillDir(node, e->AsDir());
  }
}

void TreeForCatalog::ClearTree() {
  // The data can be reached only through the items, so it has to be freed before they are deleted.
  for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) FreeData(item);
  DeleteAllItems();
  rootItem_ = nullptr;
  prevSel_ = nullptr;
}

void TreeForCatalog::FreeData(HTREEITEM item) {
  for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) FreeData(c);
  NodeData* data = GetNodeData(item);
  if (data) {
    // Cleared before the delete, so that a later GetNodeData on this item gives null instead of a
    // dangling pointer.
    SetItemData(item, 0);
    delete data;
  }
}

bool TreeForCatalog::IsFrozenBelow(HTREEITEM item) const {
  const NodeData* data = GetNodeData(item);
  if (data && data->freeze > 0) return true;
  for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c))
    if (IsFrozenBelow(c)) return true;
  return false;
}

int32_t TreeForCatalog::Message(int index, const std::string& arg, uint32_t flags) {
  return SysMessageBoxStr(arg.c_str(), messages_[index], module_, flags);
}

bool TreeForCatalog::Reopen() {
  // Close writes the file, and its result is what the caller gets, even if the catalog can then be
  // reopened only for reading. Entry pointers obtained before this call must not be used
  // afterwards.
  const bool written = catalog_->Close();
  delete catalog_;
  catalog_ = CreateCatalog(path_.c_str(), catalogReadWrite, catalogName_.c_str(), false);
  if (!catalog_ || (catalog_->State() & catalogErrorMask) != 0) {
    delete catalog_;
    catalog_ = CreateCatalog(path_.c_str(), catalogRead, catalogName_.c_str(), false);
    readOnly_ = true;
  }
  return written;
}

// The catalog tree window: a tree view showing a catalog (CatalogForTree), its directories as
// folders and its file entries as leaves, under one root node labelled with the first message.
// Subclasses make the catalog, convert old layouts, label entries and name nodes through the
// virtual operations; the window makes, renames and deletes entries with the system's prompts and
// questions, protects nodes in use (frozen), and keeps the selection a host restores before its
// commands.
//
// Settings given at construction
//   catalog name  checked against a loaded catalog from the version value on;
//   folder, leaf  entry attributes of the directories the window makes (folder) and of the
//                 directories a subclass shows as leaves (leaf);
//   messages[10]  string ids of the module: the root's label, the name prompt of a new section,
//                 the prompt of a new name, the creation error, the delete question ("%s"), the
//                 rename question ("%s"), the wrong-structure error, the open error, the name
//                 clash, the frozen-node refusal ("%s");
//   images[6]     the root, the root selected, a folder, a folder selected, a leaf, a leaf
//                 selected: indexes into the bitmap strip `bitmapId` (the strip itself is loaded
//                 by whoever sets the image list);
//   version       a catalog at or above it must carry the catalog name (else the wrong-structure
//                 error and the load fails); below it the name is not read.
//
// Catalogs: one object serves as the first and the second catalog: a file catalog opened in mode 3
// when writable, in mode 1 (IsReadOnly true) otherwise, or the memory catalog given at
// construction (not owned). A file catalog is owned by the window.
//
// Names are code-page (CP1251) text in the catalog and UTF-8 in the tree.
//
// Pinned and not built here: CopyToBuf and CutToBuf do nothing and answer false (the subclasses'
// clipboards do that work); CreateTmpCatalog answers null; AddSiblingEntry, CreateFileForDir and
// GetOnlyControlName are the hooks described at their declarations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vrtsys/catalog/catalog_for_tree.h"
#include "platform/winui/common/tree_window.h"

// What GetParentName does to the freeze counts on its way up: nothing, raise (1), lower (2).
enum FreezeReg { freezeNone = 0, freezeRaise = 1, freezeLower = 2 };

// Kinds of node data. A subclass may use kinds of its own from nodeKindUser on.
enum NodeKind : int {
  nodeKindRoot = 0,
  nodeKindFolder = 1,
  nodeKindLeaf = 2,
  nodeKindFile = 3,
  nodeKindUser = 9
};

// Extra data a subclass hangs on a node (MakeNameFromEntry gives it as a void* made with new of a
// class derived from this one); the node deletes it.
class NodeExtra {
public:
  virtual ~NodeExtra() = default;
};

// A node's data: the entry's name, its kind, the subclass's data (owned), a freeze count.
class NodeData {
public:
  NodeData(const EntryName& name, int kind, bool isDir, NodeExtra* extra)
      : name(name), kind(kind), isDir(isDir), extra(extra) {}
  EntryName name;
  int kind;
  bool isDir; // the entry is a directory (a file entry otherwise; the root counts as one)
  std::unique_ptr<NodeExtra> extra;
  int freeze = 0;
};

// One name of the path list: a number (text empty) or a text (number -1).
struct PathName {
  int number = -1;
  std::string text; // code-page text
};

class TreeForCatalog : public TTreeWindow {
public:
  enum : int { messageCount = 10, imageCount = 6 };
  // Indexes of the messages.
  enum : int {
    msgRoot = 0,
    msgNewSection,
    msgNewName,
    msgCreateError,
    msgAskDelete,
    msgAskRename,
    msgBadStructure,
    msgOpenError,
    msgClash,
    msgFrozen
  };

  // A window on the tree view `id` of the parent's template. `memory` (not owned, may be null)
  // is the catalog SetNewNameCatalog() shows.
  TreeForCatalog(const std::string& text, TWindow* parent, const char* catalogName, unsigned char folderAttr,
                 unsigned char leafAttr, int32_t id, const std::array<uint32_t, messageCount>& messages,
                 uint32_t bitmapId, const std::array<int32_t, imageCount>& images, const std::string& text2,
                 HINSTANCE module, int32_t version, CatalogForTree* memory = nullptr);
  // The same on a tree made at run time at (x, y, w, h).
  TreeForCatalog(const std::string& text, TWindow* parent, const char* catalogName, unsigned char folderAttr,
                 unsigned char leafAttr, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                 const std::array<uint32_t, messageCount>& messages, uint32_t bitmapId,
                 const std::array<int32_t, imageCount>& images, const std::string& text2, HINSTANCE module,
                 int32_t version, CatalogForTree* memory = nullptr);
  ~TreeForCatalog() override;

  // ---- virtual operations, in slot order ----
  // A new catalog on `path` in `mode` named `name` (a CatalogForTree here).
  virtual CatalogForTree* CreateCatalog(const char* path, unsigned short mode, const char* name,
                                        bool reserved);
  // Converts a catalog of an older layout (may replace it); false refuses it. Here: true.
  virtual bool CheckAndMakeConvertOldVersion(CatalogForTree*& catalog, const std::string& path);
  // The label of the iterator's current entry into `buffer` (code-page text), whether it is a
  // numbered entry, the node data's extra and kind; false hides the entry. Here: numbers in
  // decimal, texts that fit as they stand; directories are folders (leaves when they carry the
  // leaf attribute), files are files.
  virtual bool MakeNameFromEntry(EntryIterator& it, char* buffer, int size, bool& numbered, void*& nodeData,
                                 int& dataKind);
  // Records the catalog names from `node` (the first node below the root for the root or an empty
  // node) up to the root in the path list, nearest the root first, raising or lowering the freeze
  // counts on the way.
  virtual void GetParentName(TTreeNode& node, FreezeReg mode);
  // The node's text (code-page) into `buffer`; `label` false asks for its catalog name.
  virtual void GetTextFromNode(TTreeNode& node, char* buffer, int size, bool label);
  // Begins a writing command; false for a read-only catalog or none. Nested calls count.
  virtual bool OpenCatalog();
  // Asks a name (prompt 1) and makes a section under the selected node (its folder, or the
  // folder holding a leaf); false when not made. A clash shows the clash message, a failure the
  // creation error, a frozen place the frozen refusal.
  virtual bool CreateNode();
  // Deletes the selected node's entry (a directory with everything in it) and the node; with
  // `confirm` the delete question asks first. The root is never deleted.
  virtual bool DeleteNode(bool confirm);
  virtual bool CopyToBuf();
  virtual bool CutToBuf();
  // True when no catalog is loaded or it cannot be written.
  virtual bool IsReadOnly();
  // Closes and forgets the catalog; the tree is emptied.
  virtual void DeleteCatalog();
  virtual CatalogForTree* CreateTmpCatalog();
  void SetupWindow() override;
  // Adds the node of the iterator's current entry under `parent` (hook of the fill); the node, or
  // a node without item when the entry is hidden.
  virtual TTreeNode AddSiblingEntry(TTreeNode& parent, EntryIterator& it);
  // Called after CreateNode made directory `dir`: a subclass may put a file in it. Here: true.
  virtual bool CreateFileForDir(DirEntry* dir);
  // True when the tree shows names only (here: false, the labels MakeNameFromEntry gives).
  virtual bool GetOnlyControlName();

  // ---- loading ----
  // Loads the catalog file `path` (mode 3 when writable, mode 1 otherwise); false, the tree empty
  // and no catalog loaded, when it cannot be opened (open error) or has the wrong structure.
  bool SetNewNameCatalog(const std::string& path);
  // Shows the memory catalog; false when there is none.
  bool SetNewNameCatalog();
  CatalogForTree* GetCatalog() const { return catalog_; }
  bool ShowsMemoryCatalog() const { return catalog_ && catalog_ == memory_; }
  // Ends a writing command begun by OpenCatalog: the last close commits a file catalog (its file
  // is rewritten) and reopens it, keeping the tree and its selection. False when the file could
  // not be written.
  bool CloseCatalog();

  // ---- commands ----
  // Asks a new name (prompt 2), the rename question, and renames the selected node's entry.
  bool Rename();
  // True, after the frozen refusal naming the node, when the node or one below it is frozen.
  bool CheckAndWarningFrozen(TTreeNode& node);

  // ---- selection ----
  // The selected node's catalog path: its names from below the root joined by "|" (numbers in
  // decimal); empty for the root or no selection.
  std::string GetPathInCatalog();
  // Selects the node at a catalog path (as GetPathInCatalog gives); false when there is none.
  bool SetCurrentNode(const std::string& path);
  // Selects the node selected before the last load, or the root when it is gone.
  bool SetCurrentNodeOrUnfreeze();
  // Selects the node that was selected when the tree last lost the focus.
  void SetSelectionPrevSelNode();
  // 1 for a directory (not the root), 2 for a file entry, 0 for the root or no selection.
  int IsDirOrIsFile();

  // The node data of a node; null for the root's or none.
  NodeData* GetNodeData(HTREEITEM item) const;
  // The entry of a node in the catalog; the root for the root node; null when gone.
  Entry* FindEntry(TTreeNode node);
  // The path list of the last GetParentName.
  const std::vector<PathName>& PathList() const { return pathList_; }
  TTreeNode RootNode() { return GetNode(rootItem_); }

  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

protected:
  std::string text_;
  std::string catalogName_;
  unsigned char folderAttr_;
  unsigned char leafAttr_;
  std::array<uint32_t, messageCount> messages_;
  uint32_t bitmapId_;
  std::array<int32_t, imageCount> images_;
  std::string text2_;
  HINSTANCE module_;
  int32_t version_;
  CatalogForTree* memory_;
  CatalogForTree* catalog_ = nullptr; // the shown catalog (owned unless it is memory_)
  std::string path_;                  // the file shown
  bool readOnly_ = true;
  int openCount_ = 0;
  std::vector<PathName> pathList_;
  HTREEITEM rootItem_ = nullptr;
  HTREEITEM prevSel_ = nullptr;
  std::string reloadPath_; // the selection kept across a load

private:
  void Fill();
  void FillDir(TTreeNode& parent, DirEntry* dir);
  void ClearTree();
  void FreeData(HTREEITEM item);
  bool Load(CatalogForTree* catalog, const std::string& path);
  std::string NodeName(TTreeNode node); // UTF-8 label for messages
  bool IsFrozenBelow(HTREEITEM item) const;
  int32_t Message(int index, const std::string& arg, uint32_t flags);
  bool Reopen();
};

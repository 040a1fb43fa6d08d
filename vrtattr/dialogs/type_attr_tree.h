// The type-library tree: a catalog tree window (TreeForCatalog) over a type library, or over a
// document's local types held in a memory library. Sections are folders; a type is a leaf labelled
// with its name, filed in a directory named by its number (CreateNameFromNumber). The tree can hide
// types whose keys do not match a filter, stores and reads types at the selection, and copies,
// cuts and pastes sections and types through one clipboard library (ClipBoardForCatalog) that
// outlives the dialogs, so that types copied in one library can be pasted into another.
//
// The first and the second catalog of the tree are one object here (TreeForCatalog has one).
// Texts of the model are code-page (CP1251) text; strings and the bitmap come from "atr.dll".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vrtsys/tree/tree_for_catalog.h"
#include "platform/winui/base/pointer.h"
#include "platform/winui/image/image_list.h"
#include "vrtattr/model/lib_type_attr.h"

// Resources of the tree.
enum : uint32_t {
  idsTypeExistsOverwrite = 16110, // "Тип \"%s\" в библиотеке cуществует. Перезаписать?"
  idsTreeRoot = 16213, // "Типы атрибутов", the first of the tree's ten messages
  idbTypeTree = 16202, // the strip of 20 × 16 pictures of the tree's nodes
};

// The data of a type leaf: the type's number and whether it is a string or a number (no table).
class TypeNodeExtra : public NodeExtra {
public:
  TypeNodeExtra(double number, bool simple) : number(number), simple(simple) {}
  double number;
  bool simple;
};

// The clipboard of the type trees: a type library on a temporary file of its own (issued by
// GetUniqueSystemFileName: O_EXCL, mode 0600, in the user's own directory), created empty (mode
// 35). When no such file can be made the library is in error and nothing can be copied into it.
// The destructor closes the library and then gives the file back (it is deleted).
class ClipBoardForCatalog : public LibTypeAttr {
public:
  ClipBoardForCatalog();
  ~ClipBoardForCatalog() override;

  // Something was copied into it completely.
  bool IsFilled() const { return filled_; }
  void SetFilled(bool filled) { filled_ = filled; }
  const std::string& FileName() const { return fileName_; }

private:
  ClipBoardForCatalog(const std::string& fileName);
  std::string text_;
  bool filled_;
  std::string fileName_;
};

// The one clipboard of the module (null before the first copy or cut); deleted at unload.
ClipBoardForCatalog* GetClipBoardForCatalog();
// Deletes the clipboard (its file goes with it).
void ReleaseClipBoardForCatalog();

class TypeAttrTree : public TreeForCatalog {
public:
  // A tree on tree control `id` of the parent's template over the libraries it loads, whose memory
  // catalog is the library held by `lib` when the tree is made (may be null). No key filter.
  TypeAttrTree(const std::string& text, TPointer<LibTypeAttr>& lib, TWindow* parent, int32_t id);
  // The same on a tree made at run time at (x, y, w, h) of the parent's client area.
  TypeAttrTree(const std::string& text, TPointer<LibTypeAttr>& lib, TWindow* parent, int32_t id, int32_t x,
               int32_t y, int32_t w, int32_t h);
  // A tree without memory catalog that shows only the types whose key i equals k_i for every i
  // whose use flag is set.
  TypeAttrTree(const std::string& text, TWindow* parent, int32_t id, unsigned k1, unsigned k2, unsigned k3,
               unsigned k4, bool use1, bool use2, bool use3, bool use4);
  ~TypeAttrTree() override;

  // A LibTypeAttr on the path in the mode.
  CatalogForTree* CreateCatalog(const char* path, unsigned short mode, const char* name,
                                bool reserved) override;
  // Converts a library of an old layout (LibTypeAttr::openLib) and opens the converted file again
  // in its mode; false refuses the library (the catalog is then null or to be deleted by the caller).
  bool CheckAndMakeConvertOldVersion(CatalogForTree*& catalog, const std::string& path) override;
  // Numbered entries as numbers, sections by their name, a type directory by its type's name
  // (its type file read once; hidden when missing, unreadable or filtered out). The entries inside a
  // type directory are never shown.
  bool MakeNameFromEntry(EntryIterator& it, char* buffer, int size, bool& numbered, void*& nodeData,
                         int& dataKind) override;
  void GetParentName(TTreeNode& node, FreezeReg mode) override;
  // A type leaf's catalog name (label false) is its directory name, or empty when that does not fit.
  void GetTextFromNode(TTreeNode& node, char* buffer, int size, bool label) override;
  void SetupWindow() override;

  // Stores `type` at the selection: into the selected section, the root, or the section of the
  // selected type. When its previous number is above 0 and a type of that number stands in that
  // section, the question 16680 asks first (cancel: nothing stored; replace: the old type's
  // directory deleted). True when the type was stored and the catalog committed without error.
  bool WriteTypeAttr(AtAttributeType& type);
  // The type of the selected leaf (owned by the caller); null for another node or a read failure.
  AtAttributeType* ReadTypeAttr();
  // Stores `type` in the current directory of `lib` and relabels the selected node when it is the
  // leaf of that type. True when stored and `lib` shows no error.
  bool ProcWrireTypeAttr(LibTypeAttr& lib, AtAttributeType& type);
  // The selected node is a type.
  bool IsSelNodeAbleToView();
  // The selected node is a table type.
  bool IsSelNodeAbleToEdit();
  // The type passes the key filter (always, with the filter off).
  bool CompareTypeByKeys(AtAttributeType& type);

  // Copies (`copy`) or cuts the selected entry (not the root) into a new clipboard. A cut deletes
  // the entry only when every section and type of it reached the clipboard and the clipboard shows
  // no error; otherwise the source stays and the clipboard is left empty. True when the clipboard
  // holds the whole entry (and, for a cut, the source is gone).
  bool CopyOrCutToBuf(bool copy);
  // Pastes the clipboard at the selection (into the nearest section at or above it). A type whose
  // number the library holds already asks 16110: Yes overwrites it where it is, No stops the paste.
  // A type that cannot be read or stored stops the paste too; what was stored before stays. The
  // tree is loaded again afterwards. True when the paste ran to the end and was committed.
  bool InsertFromBuf();

  // The library shown (null when none).
  LibTypeAttr* GetLibrary() const { return static_cast<LibTypeAttr*>(GetCatalog()); }
  // The path of the file shown (empty for the memory catalog or none).
  const std::string& GetPath() const { return path_; }
  // The type files read to label nodes since the tree was made (each load reads each once).
  int64_t TypeFilesRead() const { return typeFilesRead_; }

private:
  void InitImages();
  TypeNodeExtra* SelectedTypeData();
  AtAttributeType* ReadTypeOfDir(LibTypeAttr& lib, DirEntry* dir);
  bool CopyEntry(LibTypeAttr& from, Entry* entry, ClipBoardForCatalog& to);
  bool CopyDir(LibTypeAttr& from, DirEntry* dir, ClipBoardForCatalog& to);
  void CreateSections(DirEntry* from, DirEntry* to, LibTypeAttr& lib);
  int PasteDir(DirEntry* from, DirEntry* to, LibTypeAttr& lib, ClipBoardForCatalog& clip);
  bool Reload();

  bool keyFilter_ = false;
  unsigned keys_[4] = {0, 0, 0, 0};
  bool use_[4] = {false, false, false, false};
  std::string typeFileName_;
  std::unique_ptr<TImageList> images_;
  int64_t typeFilesRead_ = 0;
};

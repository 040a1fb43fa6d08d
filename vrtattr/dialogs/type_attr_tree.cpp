/*
 * Shows attribute types as leaves of a catalog tree and reads, stores, copies and pastes them. A
 * type is a directory marked `libTypeDir` with one type file in it; MakeNameFromEntry reads that
 * file to label the leaf and attaches a TypeNodeExtra, by which later calls know that the
 * selection is a type. Writing runs between OpenCatalog and CloseCatalog, and the result of the
 * close counts towards success. New entries go into a library's current directory, so the code
 * enters the target first and goes back afterwards. Copy and paste meet in one module-wide
 * clipboard library, which CopyOrCutToBuf fills and InsertFromBuf reads, possibly from another
 * tree.
 */
#include "vrtattr/dialogs/type_attr_tree.h"

#include <cstring>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vrtsys/dialogs/file_observer.h"
#include "platform/vrtsys/files/unique_file.h"
#include "platform/vrtsys/system/message.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/winui/image/bitmap.h"
#include "platform/winui/window/cursor.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/dialogs/small_dialogs.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/open_lib_type_attr.h"

namespace {

constexpr int nameBufferSize = 256;
constexpr int32_t imageWidth = 20;
constexpr int32_t imageHeight = 16;
constexpr COLORREF imageMask = MakeColor(255, 255, 255);

// An id listed here needs its text in `strings` below. std::array fills a missing entry with 0 and
// the compiler does not complain, so keep the list complete when messageCount changes.
constexpr std::array<uint32_t, TreeForCatalog::messageCount> treeMessages = {
    16213, 16214, 16215, 16216, 16217, 16218, 16219, 16220, 16221, 16222};
// Indexes into the strip drawn by DrawTreePictures: the library pair (4, 5) comes first, then the
// folders (0, 1), then the types (2, 3). Moving a picture in the strip means changing these
// numbers too.
constexpr std::array<int32_t, TreeForCatalog::imageCount> treeImages = {4, 5, 0, 1, 2, 3};

const ModuleResources
    strings(ThisInstance(),
            {
                {idsTypeExistsOverwrite, "Тип \"%s\" в библиотеке cуществует. Перезаписать?"},
                {16213, "Типы атрибутов"},
                {16214, "Введите имя раздела"},
                {16215, "Введите новое имя"},
                {16216, "Ошибка создания раздела с данным именем"},
                {16217, "Удалить \"%s\"?"},
                {16218, "Переименовывать \"%s\"?"},
                {16219, "Неверная структура библиотеки типов атрибутов"},
                {16220, "Ошибка открытия библиотеки"},
                {16221, "Раздел с таким именем уже существует"},
                {16222, "Невозможно  удалить, переименовать или перезаписать\n раздел \"%s\"."},
            });

// The six pictures of the tree, side by side: a folder and an open folder (0, 1), a type and a
// selected type (2, 3), the library and the selected library (4, 5). White is transparent.
TBitmap DrawTreePictures() {
  // The values are positions in the colour list given to `strip`, so both must keep one order.
  // White is entry 0 and has the colour of imageMask.
  enum : uint8_t { white, black, yellow, brown, blue, navy };
  TBitmap strip(6 * imageWidth, imageHeight, 4,
                {imageMask, MakeColor(0, 0, 0), MakeColor(255, 221, 87), MakeColor(176, 128, 32),
                 MakeColor(80, 130, 220), MakeColor(20, 40, 120)});
  for (int32_t i = 0; i < 6; ++i) {
    // Picture i starts at 20 * i, so picture 3 starts at 60. The offsets below stay under 20,
    // which keeps each drawing inside its own cell.
    const int32_t x = i * imageWidth;
    switch (i) {
    case 0:
    case 1:
      strip.Fill(x + 2, 3, x + 9, 5, brown);
      strip.Fill(x + 2, 5, x + 18, 14, i == 0 ? yellow : brown);
      // Painted over the brown body two pixels further right and down, so a brown edge remains at
      // the left and the top and the folder looks open.
      if (i == 1) strip.Fill(x + 4, 7, x + 18, 14, yellow);
      break;
    case 2:
    case 3:
      strip.Fill(x + 5, 1, x + 15, 15, black);
      strip.Fill(x + 6, 2, x + 14, 14, i == 2 ? white : blue);
      // Runs for y = 4, 7 and 10: three lines of writing on the sheet.
      for (int32_t y = 4; y < 13; y += 3) strip.Fill(x + 7, y, x + 13, y + 1, i == 2 ? black : white);
      break;
    default:
      strip.Fill(x + 3, 2, x + 17, 14, i == 4 ? blue : navy);
      strip.Fill(x + 5, 4, x + 15, 5, white);
      break;
    }
  }
  return strip;
}

const ModuleImages pictures(ThisInstance(), {BitmapResource{idbTypeTree, DrawTreePictures()}});

// Built at first use and shared by the trees of the module; this is what lets one tree paste what
// another one copied.
std::unique_ptr<ClipBoardForCatalog>& ClipBoardHolder() {
  static std::unique_ptr<ClipBoardForCatalog> holder;
  return holder;
}

// Only the `libTypeDir` bit tells a type's directory from a section. Null is accepted, so results
// of FindEntry, FindDir and Parent can be passed in unchecked.
bool IsTypeDir(const Entry* e) {
  return e && e->IsDir() && !e->IsRoot() && (e->Attribute() & libTypeDir) != 0;
}

// The section at or above `e`: the entry itself when it is a section or the root, else its parent.
DirEntry* SectionOf(Entry* e) {
  if (!e) return nullptr;
  if (e->IsDir() && !IsTypeDir(e)) return e->AsDir();
  return e->Parent();
}

// The directory `name` in `dir` of `lib`, made with `attribute` when missing; null when it cannot be.
DirEntry* FindOrMakeDir(LibTypeAttr& lib, DirEntry* dir, const EntryName& name, unsigned char attribute) {
  // `attribute` applies to a new directory only; one that is found is returned with the attribute
  // it has. `md` works in the current directory, hence the Enter before it and the return to `was`
  // after it, also when the making failed.
  if (DirEntry* found = dir->FindDir(name)) return found;
  DirEntry* was = lib.GetCurrentDir();
  DirEntry* made = lib.Enter(dir) ? lib.md(name, attribute) : nullptr;
  lib.Enter(was);
  return made;
}

} // namespace

// ---- ClipBoardForCatalog ----

ClipBoardForCatalog::ClipBoardForCatalog() : ClipBoardForCatalog(GetUniqueSystemFileName(true)) {}

// Takes the name as a parameter because it is needed twice, for the base class and for
// `fileName_`. The public constructor asks for a unique name once and passes it on here.
ClipBoardForCatalog::ClipBoardForCatalog(const std::string& fileName)
    : LibTypeAttr(fileName, catalogNewReadWrite), filled_(false), fileName_(fileName) {}

ClipBoardForCatalog::~ClipBoardForCatalog() {
  // Closed first: a close after the release would write the file anew.
  Close();
  // An empty name means that no file was issued, so there is nothing to give back.
  if (!fileName_.empty()) ReleaseUniqueFileName(fileName_);
}

// Do not keep this pointer: each CopyOrCutToBuf that gets past its first checks destroys the
// clipboard and makes another.
ClipBoardForCatalog* GetClipBoardForCatalog() { return ClipBoardHolder().get(); }

void ReleaseClipBoardForCatalog() { ClipBoardHolder().reset(); }

// ---- TypeAttrTree ----

TypeAttrTree::TypeAttrTree(const std::string& text, TPointer<LibTypeAttr>& lib, TWindow* parent, int32_t id)
    : TreeForCatalog(text, parent, LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY, libSection, libTypeDir, id,
                     treeMessages, idbTypeTree, treeImages, "", GetAtrModule()->GetHandle(),
                     kTypeLibraryNamedVersion, static_cast<LibTypeAttr*>(lib)),
      typeFileName_(LibTypeAttr::TYPE_FILE_NAME) {
  InitImages();
}

TypeAttrTree::TypeAttrTree(const std::string& text, TPointer<LibTypeAttr>& lib, TWindow* parent, int32_t id,
                           int32_t x, int32_t y, int32_t w, int32_t h)
    : TreeForCatalog(text, parent, LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY, libSection, libTypeDir, id, x, y, w,
                     h, treeMessages, idbTypeTree, treeImages, "", GetAtrModule()->GetHandle(),
                     kTypeLibraryNamedVersion, static_cast<LibTypeAttr*>(lib)),
      typeFileName_(LibTypeAttr::TYPE_FILE_NAME) {
  InitImages();
}

TypeAttrTree::TypeAttrTree(const std::string& text, TWindow* parent, int32_t id, unsigned k1, unsigned k2,
                           unsigned k3, unsigned k4, bool use1, bool use2, bool use3, bool use4)
    : TreeForCatalog(text, parent, LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY, libSection, libTypeDir, id,
                     treeMessages, idbTypeTree, treeImages, "", GetAtrModule()->GetHandle(),
                     kTypeLibraryNamedVersion),
      keyFilter_(true), keys_{k1, k2, k3, k4}, use_{use1, use2, use3, use4},
      typeFileName_(LibTypeAttr::TYPE_FILE_NAME) {
  InitImages();
}

TypeAttrTree::~TypeAttrTree() = default;

CatalogForTree* TypeAttrTree::CreateCatalog(const char* path, unsigned short mode, const char*, bool) {
  // A std::string must not be built from a null pointer, so a null path becomes an empty one. The
  // caller gets the new object to own.
  return new LibTypeAttr(path ? path : "", mode);
}

bool TypeAttrTree::CheckAndMakeConvertOldVersion(CatalogForTree*& catalog, const std::string& path) {
  auto* lib = static_cast<LibTypeAttr*>(catalog);
  // Taken before the conversion, because `lib` may be null afterwards and the mode could no longer
  // be read from it.
  const bool writable = lib && (lib->Flags() & catalogCanWrite) != 0;
  const bool ok = LibTypeAttr::openLib.CheckAndMakeConvertOldVersion(lib, path);
  catalog = lib;
  // Success with `lib` still set means that the library in hand stays in use; only a null `lib` is
  // opened anew, for writing when the former one could be written.
  if (ok && !lib) {
    // Converted: the file now holds the current layout.
    lib = new LibTypeAttr(path, writable ? catalogReadWrite : catalogRead);
    // A library that opens with an error is deleted here and `catalog` set to null, so the caller
    // is left with nothing to free.
    if ((lib->State() & catalogErrorMask) != 0) {
      delete lib;
      catalog = nullptr;
      return false;
    }
    catalog = lib;
  }
  return ok;
}

// Returning false hides the entry. Sections and entries with a number for a name go to the base
// class; other type directories are labelled from their type file, so loading a level costs one
// file read for each type in it.
bool TypeAttrTree::MakeNameFromEntry(EntryIterator& it, char* buffer, int size, bool& numbered,
                                     void*& nodeData, int& dataKind) {
  Entry* e = it.Current();
  numbered = false;
  nodeData = nullptr;
  if (!e || size < 2) return false;
  // The type file (and anything else) inside a type directory belongs to the type's leaf.
  if (IsTypeDir(e->Parent())) return false;
  if (e->Name().IsNumber() || !IsTypeDir(e))
    return TreeForCatalog::MakeNameFromEntry(it, buffer, size, numbered, nodeData, dataKind);
  // The directory name must fit as well, because GetTextFromNode later works with names of this
  // kind. With a 256-byte buffer a name of 254 characters passes and one of 255 is refused.
  if (e->Name().Text().size() >= static_cast<size_t>(size - 1)) return false;
  LibTypeAttr* lib = GetLibrary();
  if (!lib) return false;
  std::unique_ptr<AtAttributeType> type(ReadTypeOfDir(*lib, e->AsDir()));
  if (!type || !CompareTypeByKeys(*type)) return false;
  const std::string& name = type->GetName();
  // A longer type name is cut, not refused: 256 bytes take 255 characters and the closing zero.
  // The text is CP1251, one byte per character, so the cut cannot split one.
  const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  const StructureKind kind = type->GetStructure();
  // Converted to NodeExtra* before it becomes a void*, since a void* may only be turned back into
  // the pointer type it was made from. The object passes to the caller together with the result
  // true.
  nodeData = static_cast<NodeExtra*>(
      new TypeNodeExtra(type->GetNumber(), kind == structString || kind == structNumber));
  dataKind = nodeKindUser;
  return true;
}

void TypeAttrTree::GetParentName(TTreeNode& node, FreezeReg mode) {
  TreeForCatalog::GetParentName(node, mode);
}

void TypeAttrTree::GetTextFromNode(TTreeNode& node, char* buffer, int size, bool label) {
  NodeData* data = GetNodeData(node.GetHandle());
  // Only the catalog name of a type leaf is handled here. It is rebuilt from the number, because
  // the leaf's visible text is the type's name and not the name of its directory.
  if (label || !data || data->kind != nodeKindUser) {
    TreeForCatalog::GetTextFromNode(node, buffer, size, label);
    return;
  }
  if (size < 1) return;
  buffer[0] = 0;
  auto* extra = dynamic_cast<TypeNodeExtra*>(data->extra.get());
  std::string name;
  if (!extra || !CreateNameFromNumber(extra->number, name)) return;
  // Copies the closing zero too, so a name of size - 1 characters just fits; for a longer one the
  // buffer stays the empty string set above.
  if (name.size() < static_cast<size_t>(size)) std::memcpy(buffer, name.c_str(), name.size() + 1);
}

void TypeAttrTree::SetupWindow() { TreeForCatalog::SetupWindow(); }

bool TypeAttrTree::WriteTypeAttr(AtAttributeType& type) {
  TTreeNode sel = GetSelection();
  if (!sel.IsValid()) return false;
  if (!OpenCatalog()) return false;
  // Library and entry are looked up after OpenCatalog, so no pointer from before the opening is
  // used. From here on each way out has to pass through CloseCatalog.
  LibTypeAttr* lib = GetLibrary();
  Entry* e = FindEntry(sel);
  DirEntry* section = e && (e->IsDir()) ? SectionOf(e) : nullptr;
  if (!lib || !section) {
    CloseCatalog();
    return false;
  }
  // A previous number above 0 says that the type was stored under another number before. If it was
  // 12 and is now 13, and the section still has the directory of 12, the user decides about that
  // directory.
  if (type.GetPrevNumber() > 0) {
    std::string oldName;
    DirEntry* old = nullptr;
    if (CreateNameFromNumber(type.GetPrevNumber(), oldName)) {
      old = section->FindDir(EntryName(oldName));
      if (!IsTypeDir(old)) old = nullptr;
    }
    std::string newName;
    CreateNameFromNumber(type.GetNumber(), newName);
    // Equal names mean that the type goes back into its own directory, so there is nothing to ask.
    if (old && oldName != newName) {
      char replace = 0;
      // A memory library has no path; the empty place makes the dialog name the document instead.
      // A file's path is UTF-8 and the dialog's texts are CP1251.
      std::string place = lib == memory_ ? std::string() : Utf8ToCp1251(path_);
      OverWriteTypeDlg ask(GetParentO(), idOverWriteTypeDlg, &replace, type.GetName(), place);
      if (ask.Execute() != IDOK) {
        CloseCatalog();
        return false;
      }
      // With "keep" the dialog also ends with IDOK but leaves `replace` at 0: the old directory
      // stays and the type is stored beside it.
      if (replace) lib->del(old);
    }
  }
  DirEntry* was = lib->GetCurrentDir();
  bool stored = lib->Enter(section) && ProcWrireTypeAttr(*lib, type);
  lib->Enter(was);
  // Closed in a statement of its own, so that a failed store does not skip the close through the
  // short circuit of `&&`.
  const bool closed = CloseCatalog();
  return stored && closed;
}

AtAttributeType* TypeAttrTree::ReadTypeAttr() {
  LibTypeAttr* lib = GetLibrary();
  if (!lib || !SelectedTypeData()) return nullptr;
  Entry* e = FindEntry(GetSelection());
  // The entry must belong to the library that is going to read it.
  if (!IsTypeDir(e) || e->GetCatalog() != lib) return nullptr;
  return ReadTypeOfDir(*lib, e->AsDir());
}

bool TypeAttrTree::ProcWrireTypeAttr(LibTypeAttr& lib, AtAttributeType& type) {
  if (!lib.ProcWrireTypeAttr(type) || lib.IsError()) return false;
  TTreeNode sel = GetSelection();
  TypeNodeExtra* extra = SelectedTypeData();
  // Labels are UTF-8, the model's names CP1251. Only the selected leaf is updated here; after a
  // paste the other leaves get their labels through Reload.
  if (sel.IsValid() && extra && extra->number == type.GetNumber()) sel.SetText(Cp1251ToUtf8(type.GetName()));
  return true;
}

bool TypeAttrTree::IsSelNodeAbleToView() { return SelectedTypeData() != nullptr; }

bool TypeAttrTree::IsSelNodeAbleToEdit() {
  TypeNodeExtra* extra = SelectedTypeData();
  // Answered from the flag set when the leaf was labelled, without reading the type file again.
  return extra && !extra->simple;
}

bool TypeAttrTree::CompareTypeByKeys(AtAttributeType& type) {
  return !keyFilter_ || LibTypeAttr::CompareTypeByKeys(type, keys_, use_);
}

bool TypeAttrTree::CopyOrCutToBuf(bool copy) {
  TTreeNode sel = GetSelection();
  LibTypeAttr* lib = GetLibrary();
  if (!sel.IsValid() || sel.GetHandle() == rootItem_ || !lib) return false;
  if (!copy && CheckAndWarningFrozen(sel)) return false;
  auto& holder = ClipBoardHolder();
  // The former contents are given up before the new copy starts, so a copy that fails leaves no
  // clipboard at all.
  holder.reset();
  holder.reset(new ClipBoardForCatalog);
  ClipBoardForCatalog& clip = *holder;
  if (!copy && !OpenCatalog()) return false;
  Entry* e = FindEntry(sel);
  bool complete = false;
  {
    TWaitCursor wait;
    // Three checks: the temporary library opened without error, every entry was copied, and no
    // write left an error behind.
    complete = e && (clip.State() & catalogErrorMask) == 0 && CopyEntry(*lib, e, clip) && !clip.IsError();
  }
  if (!complete) {
    // Half a clipboard would paste as if it were whole.
    holder.reset();
    if (!copy) CloseCatalog();
    return false;
  }
  // InsertFromBuf refuses a clipboard without this mark, so it is set only after the copy is known
  // to be whole.
  clip.SetFilled(true);
  bool done = true;
  if (!copy) {
    done = DeleteNode(false);
    // The remembered item may be the one just deleted, so the root takes its place.
    prevSel_ = rootItem_;
    // CloseCatalog stands first in the `&&` so that it runs even when the deletion failed.
    done = CloseCatalog() && done;
  }
  return done;
}

bool TypeAttrTree::InsertFromBuf() {
  ClipBoardForCatalog* clip = GetClipBoardForCatalog();
  LibTypeAttr* lib = GetLibrary();
  if (IsReadOnly() || !clip || !clip->IsFilled() || !lib) return false;
  // After this line there is no early return; failures are carried in `frozen` and `result`, so
  // that RestartObserve is reached on every path.
  SyFileObserver::StopObserve();
  bool result = false;
  TTreeNode sel = GetSelection();
  bool frozen = false;
  if (sel.IsValid() && sel.GetHandle() != rootItem_) {
    std::string top;
    EntryIterator first(clip->Root(), 3, EntryName(), 0x80, 0);
    Entry* e = first++;
    if (IsTypeDir(e)) top = e->Name().Text();
    // When the clipboard starts with a type, the nodes beside the selection are searched for the
    // same directory name. A frozen one stops the paste before the catalog is opened.
    if (!top.empty()) {
      TTreeNode parent = sel.GetParent();
      for (HTREEITEM c = GetChildItem(parent.GetHandle()); c && !frozen; c = GetNextSiblingItem(c)) {
        char buffer[nameBufferSize];
        TTreeNode n = GetNode(c);
        GetTextFromNode(n, buffer, nameBufferSize, false);
        if (FileNameCompare(buffer, top.c_str()) && CheckAndWarningFrozen(n)) frozen = true;
      }
    }
  }
  if (!frozen && OpenCatalog()) {
    DirEntry* at = SectionOf(sel.IsValid() ? FindEntry(sel) : lib->Root());
    // With no entry found for the selection the paste goes to the root.
    if (!at) at = lib->Root();
    {
      TWaitCursor wait;
      // Makes sections ahead of the types, so those made here exist even if PasteDir is stopped by
      // a No. PasteDir finds them again through FindOrMakeDir.
      CreateSections(clip->Root(), at, *lib);
      result = PasteDir(clip->Root(), at, *lib, *clip) == 1;
    }
    // Closes the catalog also after a stopped paste, which is why the types stored up to then
    // remain.
    result = CloseCatalog() && result;
    Reload();
  }
  SyFileObserver::RestartObserve();
  return result;
}

void TypeAttrTree::InitImages() {
  // Cuts the strip into pictures 20 pixels wide with white as the mask. The tree gets a plain
  // pointer, so `images_` has to keep the list alive.
  images_ = std::make_unique<TImageList>(GetAtrModule()->GetHandle(), idbTypeTree, imageWidth, 1, imageMask);
  SetImageList(images_.get());
}

// The one test for "the selection is a type", used for viewing, editing, reading and relabelling;
// null for a section or the root.
TypeNodeExtra* TypeAttrTree::SelectedTypeData() {
  NodeData* data = GetNodeData(GetSelectedItem());
  if (!data || data->kind != nodeKindUser) return nullptr;
  return dynamic_cast<TypeNodeExtra*>(data->extra.get());
}

AtAttributeType* TypeAttrTree::ReadTypeOfDir(LibTypeAttr& lib, DirEntry* dir) {
  if (!dir) return nullptr;
  FileEntry* file = dir->FindFile(EntryName(typeFileName_));
  if (!file) return nullptr;
  // Counts reads for copying, pasting and ReadTypeAttr as well as those for labels, and counts a
  // read before knowing whether it succeeds.
  ++typeFilesRead_;
  return lib.ReadType(file);
}

bool TypeAttrTree::CopyEntry(LibTypeAttr& from, Entry* entry, ClipBoardForCatalog& to) {
  if (!entry->IsDir() || entry->IsRoot()) return false; // a plain file is not a section or a type
  DirEntry* root = to.Root();
  if (IsTypeDir(entry)) {
    std::unique_ptr<AtAttributeType> type(ReadTypeOfDir(from, entry->AsDir()));
    if (!type) return false;
    DirEntry* dir = FindOrMakeDir(to, root, entry->Name(), libTypeDir);
    if (!dir || !to.Enter(dir)) return false;
    FileEntry* file = to.create(EntryName(typeFileName_), libTypeFile, iobuf::defaultVersion());
    // WriteTypeAttr asks about an old type only when the previous number is above 0; with -1 the
    // copy carries no such number along.
    type->SetPrevNumber(-1.0);
    to.WriteType(file, type.get());
    to.Enter(root);
    return file && !to.IsError();
  }
  DirEntry* target = root;
  // An entry named like the clipboard library itself gets no directory of its own; its contents go
  // straight into the root.
  if (!(entry->Name() == to.Name())) target = FindOrMakeDir(to, root, entry->Name(), entry->Attribute());
  if (!target) return false;
  DirEntry* was = to.GetCurrentDir();
  const bool ok = to.Enter(target) && CopyDir(from, entry->AsDir(), to);
  to.Enter(was);
  return ok;
}

bool TypeAttrTree::CopyDir(LibTypeAttr& from, DirEntry* dir, ClipBoardForCatalog& to) {
  // Entries are created below the directory that is current on entry. The code returns to it after
  // each one, otherwise the next sibling would land inside the previous one. After a failure
  // CopyEntry restores the current directory.
  DirEntry* here = to.GetCurrentDir();
  EntryIterator it(dir, 2, EntryName(), 0x80, 0);
  while (Entry* e = it++) {
    if (IsTypeDir(e)) {
      // The directory of a deleted type stays behind without its file: no type, nothing to copy.
      // A file that is there and cannot be read fails the copy.
      if (!e->AsDir()->FindFile(EntryName(typeFileName_))) continue;
      std::unique_ptr<AtAttributeType> type(ReadTypeOfDir(from, e->AsDir()));
      if (!type) return false;
      DirEntry* typeDir = FindOrMakeDir(to, here, e->Name(), libTypeDir);
      if (!typeDir || !to.Enter(typeDir)) return false;
      FileEntry* file = to.create(EntryName(typeFileName_), libTypeFile, iobuf::defaultVersion());
      type->SetPrevNumber(-1.0);
      to.WriteType(file, type.get());
      to.Enter(here);
      if (!file || to.IsError()) return false;
    } else {
      DirEntry* section = FindOrMakeDir(to, here, e->Name(), e->Attribute());
      if (!section || !to.Enter(section)) return false;
      const bool ok = CopyDir(from, e->AsDir(), to);
      to.Enter(here);
      if (!ok) return false;
    }
  }
  return true;
}

void TypeAttrTree::CreateSections(DirEntry* from, DirEntry* to, LibTypeAttr& lib) {
  EntryIterator it(from, 3, EntryName(), 0x80, 0);
  while (Entry* e = it++) {
    // The first type met ends this level only; the calling level goes on with its next section.
    if (!e->IsDir() || IsTypeDir(e)) return;
    DirEntry* made = FindOrMakeDir(lib, to, e->Name(), e->Attribute());
    if (!made) return;
    CreateSections(e->AsDir(), made, lib);
  }
}

// 1: the level ran to its end; 0: stopped (No, or a failure).
int TypeAttrTree::PasteDir(DirEntry* from, DirEntry* to, LibTypeAttr& lib, ClipBoardForCatalog& clip) {
  EntryIterator it(from, 2, EntryName(), 0x80, 0);
  while (Entry* e = it++) {
    if (!IsTypeDir(e)) {
      DirEntry* section = FindOrMakeDir(lib, to, e->Name(), e->Attribute());
      // A 0 from a lower level is passed up at once, so one No ends the whole paste and not just
      // the current section.
      if (!section || PasteDir(e->AsDir(), section, lib, clip) != 1) return 0;
      continue;
    }
    std::unique_ptr<AtAttributeType> type(ReadTypeOfDir(clip, e->AsDir()));
    if (!type) return 0;
    std::string found;
    FileEntry* existing = lib.FindEntryInLib("", type->GetNumber(), found);
    DirEntry* target = to;
    if (existing) {
      const std::string shown = found.empty() ? type->GetName() : found + "|" + type->GetName();
      if (SysMessageBoxStr(Cp1251ToUtf8(shown).c_str(), idsTypeExistsOverwrite, module_,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
      // The file's parent is the type's directory and the parent of that is its section. A type
      // already filed in section A is thus overwritten in A, even when the paste was aimed at B.
      target = existing->Parent() ? existing->Parent()->Parent() : nullptr;
    }
    DirEntry* was = lib.GetCurrentDir();
    const bool stored = target && lib.Enter(target) && ProcWrireTypeAttr(lib, *type);
    lib.Enter(was);
    if (!stored) return 0;
  }
  return 1;
}

bool TypeAttrTree::Reload() {
  if (ShowsMemoryCatalog()) return SetNewNameCatalog() && SetCurrentNodeOrUnfreeze();
  // A copy, because SetNewNameCatalog may change `path_` while it still reads its argument.
  const std::string path = path_;
  return SetNewNameCatalog(path) && SetCurrentNodeOrUnfreeze();
}

// Attribute type libraries: catalog files (".qla", catalog name "types attributes library") that hold
// attribute types for reuse across documents.
//
// Current layout (catalog version 0x05700002 on): a type is a directory with the entry attribute 8,
// named CreateNameFromNumber(number), holding one file entry "file name for write type of attribute
// to dir" (attribute 1) with one AtAttributeType written as one object pointer. Other directories are
// sections (attribute 4 from the tree window, 0 when made on the way by AddToLib); they nest, and a
// section path is their names from the root joined by "|". Collecting functions keep the first type
// of each number.
//
// Old layout (below 0x05700002): every type is a file entry named by its number in the type
// directory ("dir_type" at the root when present, else the root); bit 0 of its attribute set means
// the type reads with its in-use flag clear.
//
// Name index (current layout): the library keeps, from its first search of the whole library on, the
// type directories of each name, so that a search by name costs no walk of the library: it gives the
// same directory as the depth-first walk (GetSibling), the first one in depth-first order that is
// reachable through sections and holds its file. The index follows the library's own changes
// (AddToLib, ProcWrireTypeAttr, DeleteAttributeType) and is rebuilt when the catalog's entry count
// changes otherwise; a change made through the catalog that keeps the count (renaming an entry,
// changing its attribute) is followed by InvalidateNameIndex.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/parray.h"
#include "platform/vrtsys/catalog/catalog_for_tree.h"
#include "platform/vw3doc/containers/sparray.h"
#include "vrtattr/model/attribute_type.h"

// The first catalog version of the current layout.
constexpr int32_t kTypeLibraryVersion = 0x05700002;
// The first catalog version whose name is checked.
constexpr int32_t kTypeLibraryNamedVersion = 0x05400001;
// Entry attributes of the current layout.
enum : unsigned char {
  libSectionAuto = 0, // a section made on the way by AddToLib
  libTypeFile = 1,    // the file of a type directory
  libSection = 4,     // a section made in the type-library tree
  libTypeDir = 8,     // a type directory
};

class OpenLibTypeAttr;

class LibTypeAttr : public CatalogForTree {
public:
  // The one checker and opener of library files (open_lib_type_attr.h).
  static OpenLibTypeAttr openLib;
  // "types attributes library".
  static const char* const TYPES_ATTRIBUTES_LIBRARY;
  // "file name for write type of attribute to dir".
  static const char* const TYPE_FILE_NAME;

  // Opens the catalog file `path` with `mode` (1 read, 3 read and write creating a missing file);
  // a catalog created here is named TYPES_ATTRIBUTES_LIBRARY. Failures show in the catalog's state.
  LibTypeAttr(const std::string& path, unsigned short mode);
  // A library in memory, current layout, into which every type of `types` is added at the root with
  // replacement; `types` is then emptied (its items deleted when it owns them).
  explicit LibTypeAttr(PArray<AtAttributeType>& types);
  ~LibTypeAttr() override;

  bool IsOldLayout() const { return oldLayout_; }
  // The directory of an old layout's types; null in the current layout.
  DirEntry* GetTypeDir() const { return typeDir_; }

  // Every type of the library into `out` (emptied first), first of each number kept, ascending by
  // number; unreadable entries are skipped.
  void PutFromCatalogToArray(PArray<AtAttributeType>& out);
  // The old layout's half, in catalog order; true when every entry was read whole (none skipped,
  // none damaged while reading), which a conversion needs lest it drop a type.
  bool PutFromCatalogToArrayOld(PArray<AtAttributeType>& out);
  void PutFromCatalogToArrayNew(PArray<AtAttributeType>& out);

  // Stores `type` (a copy of it) under `section` ("|"-separated path, missing sections made); with
  // `replace`, a type of the same number found anywhere (FindEntryInLib) is written over instead.
  // Always true.
  bool AddToLib(AtAttributeType& type, const std::string& section, bool replace);

  // The file entry holding the type of `number` and, in `foundSection`, the section where it was:
  // first `section` itself, then the whole library depth first. Null when there is none.
  FileEntry* FindEntryInLib(const std::string& section, double number, std::string& foundSection);
  FileEntry* FindEntryInLibOld(const std::string& section, double number, std::string& foundSection);
  FileEntry* FindEntryInLibNew(const std::string& section, double number, std::string& foundSection);

  // The type of `number` read into a new object owned by the caller; null when absent or unreadable.
  AtAttributeType* FindInLib(const std::string& section, double number);

  // Every type whose key i equals k_i for each i with use_i set, ascending by number, first of each
  // number kept, into `out` (emptied first). No flag set: every type.
  void FindByKeys(PArray<AtAttributeType>& out, unsigned k1, unsigned k2, unsigned k3, unsigned k4, bool use1,
                  bool use2, bool use3, bool use4);
  void FindByKeysOld(PArray<AtAttributeType>& out, const unsigned keys[4], const bool use[4]);
  void FindByKeysNew(PArray<AtAttributeType>& out, const unsigned keys[4], const bool use[4]);
  // Whether `type` passes the key filter.
  static bool CompareTypeByKeys(const AtAttributeType& type, const unsigned keys[4], const bool use[4]);

  // One type read from `entry` at the entry's version (owned by the caller), null for a null or
  // unreadable entry; a stream damaged while reading is shown and gives what was read.
  AtAttributeType* ReadType(FileEntry* entry);
  // Writes `type` into `entry` at the entry's version; nothing when it cannot be opened.
  void WriteType(FileEntry* entry, AtAttributeType* type);

  // Stores `type` in the current layout under the current directory: its type directory (made when
  // missing) gets a new file holding it. The type's previous number becomes -1.0 (the caller's
  // object too). The current directory is the same afterwards. True when the type directory could
  // be entered.
  bool ProcWrireTypeAttr(AtAttributeType& type);

  // Removes the stored type of `type`'s number; in the current layout its directory stays, empty.
  void DeleteAttributeType(const std::string& section, const AtAttributeType& type);

  // Depth-first walkers of the current layout from `dir`: every type into `sorted` (first of each
  // number kept); with keys, only the types that pass them.
  void GetSibling(DirEntry* dir, SPArray<AtAttributeType>& sorted);
  void GetSibling(DirEntry* dir, SPArray<AtAttributeType>& sorted, const unsigned keys[4], const bool use[4]);
  // The type directory named `name` below `dir` with its file, depth first through sections;
  // `path` is extended with the sections walked into and restored when the type is not there.
  FileEntry* GetSibling(DirEntry* dir, const EntryName& name, std::string& path);

  // Forgets the name index; the next search by name builds it anew.
  void InvalidateNameIndex();

private:
  // The index matches the catalog: built, and no entry added or deleted behind it.
  bool NameIndexInSync() const { return indexBuilt_ && indexCount_ == EntryCount(); }
  // After one of the library's own changes that began with the index in sync.
  void NameIndexFollowed(bool wasInSync) {
    if (wasInSync) indexCount_ = EntryCount();
  }
  void BuildNameIndex(DirEntry* dir);
  // The search of GetSibling(Root(), name, path) through the index.
  FileEntry* FindIndexed(const EntryName& name, std::string& path);

  void SetLayout();
  // The types of `sorted` copied into `out`, ascending.
  static void CopyOut(SPArray<AtAttributeType>& sorted, PArray<AtAttributeType>& out);
  // Adds a type read from a file to `sorted` when it passes (null keys: every type), deleting it
  // otherwise.
  static void Gather(SPArray<AtAttributeType>& sorted, AtAttributeType* type, const unsigned* keys,
                     const bool* use);

  DirEntry* typeDir_;
  bool oldLayout_;
  // The type directories of each text name, in no particular order; stale ones are passed over.
  std::unordered_map<std::string, std::vector<DirEntry*>> typeDirs_;
  bool indexBuilt_;
  uint32_t indexCount_;
};

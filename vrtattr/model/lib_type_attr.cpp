/*
 * Finds, reads, stores and deletes attribute types in a catalog, in the layout that SetLayout
 * picks from the catalog's version. A lookup yields a FileEntry, which ReadType or WriteType opens
 * on the catalog's stream and closes again before returning. Key searches and the current layout's
 * listing pass each type read through Gather into a sorted array, from which CopyOut fills the
 * caller's array. The name index serves only while its saved entry count equals the catalog's, so
 * methods that add or delete entries note NameIndexInSync first and call NameIndexFollowed
 * afterwards. The current directory is shared state as well: AddToLib moves it to the section
 * where ProcWrireTypeAttr then writes.
 */
#include "vrtattr/model/lib_type_attr.h"

#include "platform/vrtsys/system/message.h"

const char* const LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY = "types attributes library";
// Part of the stored format: lookups in the current layout ask for exactly this name, so a changed
// text would leave the types of existing libraries unfound.
const char* const LibTypeAttr::TYPE_FILE_NAME = "file name for write type of attribute to dir";

namespace {

const char* const kOldTypeDirName = "dir_type";

// The live directory `name` in `dir` whose attribute holds `mask`'s bits (0x80 and above: any).
DirEntry* FindDirIn(DirEntry* dir, const EntryName& name, unsigned char mask) {
  EntryIterator it(dir, 2, name, mask, 0);
  Entry* e = it++;
  return e != nullptr ? e->AsDir() : nullptr;
}

FileEntry* FindFileIn(DirEntry* dir, const EntryName& name, unsigned char mask) {
  EntryIterator it(dir, 1, name, mask, 0);
  Entry* e = it++;
  return e != nullptr ? e->AsFile() : nullptr;
}

// The directories from below the root down to `dir`.
std::vector<DirEntry*> Chain(DirEntry* dir) {
  std::vector<DirEntry*> chain;
  // The root itself is left out, so the root or a null `dir` gives an empty chain.
  for (DirEntry* d = dir; d != nullptr && !d->IsRoot(); d = d->Parent()) chain.push_back(d);
  return std::vector<DirEntry*>(chain.rbegin(), chain.rend());
}

// True when `a` comes before `b` in a depth-first walk that meets directories in creation order
// (neither holds the other).
bool DepthFirstBefore(DirEntry* a, DirEntry* b) {
  const std::vector<DirEntry*> ca = Chain(a);
  const std::vector<DirEntry*> cb = Chain(b);
  size_t i = 0;
  while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
  // One chain is the start of the other: the shorter one, the outer directory, comes first, and
  // equal chains give false.
  if (i == ca.size() || i == cb.size()) return ca.size() < cb.size();
  // The chains part at index i, so ca[i] and cb[i] share a parent and its iteration order decides.
  // For A|B|X and A|C|Y, i is 1 and the order of B and C within A settles it.
  EntryIterator it(ca[i]->Parent(), 2, EntryName(), 0x80, 0);
  for (Entry* e = it++; e != nullptr; e = it++) {
    if (e == ca[i]) return true;
    if (e == cb[i]) return false;
  }
  return false;
}

std::string TypeName(double number) {
  std::string name;
  CreateNameFromNumber(number, name);
  return name;
}

} // namespace

LibTypeAttr::LibTypeAttr(const std::string& path, unsigned short mode)
    : CatalogForTree(path.c_str(), mode, mode >= 2 ? EntryName(TYPES_ATTRIBUTES_LIBRARY) : EntryName(),
                     false),
      typeDir_(nullptr), oldLayout_(false), indexBuilt_(false), indexCount_(0) {
  // Needs the version of the catalog that the base constructor has just opened or created.
  SetLayout();
}

LibTypeAttr::LibTypeAttr(PArray<AtAttributeType>& types)
    : CatalogForTree(EntryName(TYPES_ATTRIBUTES_LIBRARY)), typeDir_(nullptr), oldLayout_(false),
      indexBuilt_(false), indexCount_(0) {
  // A memory catalog starts at the stream's default version; a library in memory is always current.
  if (Version() < kTypeLibraryVersion) SetVersion(kTypeLibraryVersion);
  for (unsigned i = 0; i < types.Count(); ++i) {
    // With replacement on, a later item of the same number writes over the earlier one, so the
    // last duplicate in `types` is the one kept.
    if (types[i] != nullptr) AddToLib(*types[i], "", true);
  }
  types.Flush(defDelete);
}

LibTypeAttr::~LibTypeAttr() { Close(); }

void LibTypeAttr::SetLayout() {
  // Version 0x05700001 is still old, 0x05700002 is already current.
  oldLayout_ = Version() < kTypeLibraryVersion;
  typeDir_ = nullptr;
  if (!oldLayout_) return;
  typeDir_ = FindDirIn(Root(), kOldTypeDirName, 131);
  // Falling back to the root keeps typeDir_ usable by the old-layout iterators, which take it
  // without a null test.
  if (typeDir_ == nullptr) typeDir_ = Root();
}

void LibTypeAttr::PutFromCatalogToArray(PArray<AtAttributeType>& out) {
  if (oldLayout_)
    PutFromCatalogToArrayOld(out);
  else
    PutFromCatalogToArrayNew(out);
}

bool LibTypeAttr::PutFromCatalogToArrayOld(PArray<AtAttributeType>& out) {
  out.Flush(defDelete);
  bool whole = true;
  // Catalog order, duplicates kept: an old library names every type once by its number.
  EntryIterator it(typeDir_, 1, EntryName(), 130, 0);
  for (Entry* e = it++; e != nullptr; e = it++) {
    AtAttributeType* type = ReadType(e->AsFile());
    whole = whole && type != nullptr && IsStreamGood(In()); // the error word outlives the entry
    if (type == nullptr) continue;
    // Bit 0 is inverted: attribute 3 clears the in-use flag, attribute 2 sets it.
    type->SetInUse((e->Attribute() & 1) == 0);
    out.Add(type);
  }
  return whole;
}

void LibTypeAttr::PutFromCatalogToArrayNew(PArray<AtAttributeType>& out) {
  out.Flush(defDelete);
  SPArray<AtAttributeType> sorted;
  GetSibling(Root(), sorted);
  CopyOut(sorted, out);
}

bool LibTypeAttr::AddToLib(AtAttributeType& type, const std::string& section, bool replace) {
  // Noted before SetCatalogPointer may make sections, since each new entry changes the count the
  // index is checked against.
  const bool synced = NameIndexInSync();
  if (replace) {
    std::string found;
    FileEntry* entry = FindEntryInLib(section, type.GetNumber(), found);
    if (entry != nullptr) {
      // The type stays in the section where it was found, whatever `section` says, and keeps its
      // previous number, unlike one stored by ProcWrireTypeAttr.
      WriteType(entry, &type);
      return true;
    }
  }
  DirEntry* target = SetCatalogPointer(section.c_str(), true);
  // Sections made on the way hold no type yet.
  NameIndexFollowed(synced);
  // Relies on SetCatalogPointer having made `target` the current directory, because
  // ProcWrireTypeAttr writes below that.
  if (target != nullptr) ProcWrireTypeAttr(type);
  return true;
}

FileEntry* LibTypeAttr::FindEntryInLib(const std::string& section, double number, std::string& foundSection) {
  return oldLayout_ ? FindEntryInLibOld(section, number, foundSection)
                    : FindEntryInLibNew(section, number, foundSection);
}

FileEntry* LibTypeAttr::FindEntryInLibOld(const std::string& section, double number,
                                          std::string& foundSection) {
  // Old libraries have no sections to search, so the caller's section is handed back unchanged,
  // even when nothing is found.
  foundSection = section;
  return FindFileIn(typeDir_, TypeName(number), 131);
}

FileEntry* LibTypeAttr::FindEntryInLibNew(const std::string& section, double number,
                                          std::string& foundSection) {
  const std::string name = TypeName(number);
  // FindIndexed appends to this string, so a leftover text would become a false prefix of the
  // section path.
  foundSection.clear();
  DirEntry* saved = GetCurrentDir();
  // The type's directory is addressed as the last step of the path: section "A|B" gives "A|B|"
  // followed by the type's name.
  const std::string path = section.empty() ? name : section + "|" + name;
  DirEntry* dir = SetCatalogPointer(path.c_str(), false);
  if (dir != nullptr) {
    // SetCatalogPointer moved into the type directory; a mere search must leave the caller's
    // current directory as it was.
    Enter(saved);
    foundSection = section;
    return FindFileIn(dir, TYPE_FILE_NAME, 0x80);
  }
  return FindIndexed(name, foundSection);
}

AtAttributeType* LibTypeAttr::FindInLib(const std::string& section, double number) {
  std::string found;
  return ReadType(FindEntryInLib(section, number, found));
}

void LibTypeAttr::FindByKeys(PArray<AtAttributeType>& out, unsigned k1, unsigned k2, unsigned k3, unsigned k4,
                             bool use1, bool use2, bool use3, bool use4) {
  const unsigned keys[4] = {k1, k2, k3, k4};
  const bool use[4] = {use1, use2, use3, use4};
  if (oldLayout_)
    FindByKeysOld(out, keys, use);
  else
    FindByKeysNew(out, keys, use);
}

void LibTypeAttr::FindByKeysOld(PArray<AtAttributeType>& out, const unsigned keys[4], const bool use[4]) {
  out.Flush(defDelete);
  SPArray<AtAttributeType> sorted;
  EntryIterator it(typeDir_, 1, EntryName(), 131, 0);
  for (Entry* e = it++; e != nullptr; e = it++) {
    AtAttributeType* type = ReadType(e->AsFile());
    // Set before Gather, which may delete the type or hand it to `sorted`.
    if (type != nullptr) type->SetInUse((e->Attribute() & 1) == 0);
    Gather(sorted, type, keys, use);
  }
  CopyOut(sorted, out);
}

void LibTypeAttr::FindByKeysNew(PArray<AtAttributeType>& out, const unsigned keys[4], const bool use[4]) {
  out.Flush(defDelete);
  SPArray<AtAttributeType> sorted;
  GetSibling(Root(), sorted, keys, use);
  CopyOut(sorted, out);
}

bool LibTypeAttr::CompareTypeByKeys(const AtAttributeType& type, const unsigned keys[4], const bool use[4]) {
  for (int i = 0; i < 4; ++i) {
    // Keys whose flag is clear are ignored: with use {true, false, true, false} only keys 0 and 2
    // must match.
    if (use[i] && type.GetKey(i) != keys[i]) return false;
  }
  return true;
}

AtAttributeType* LibTypeAttr::ReadType(FileEntry* entry) {
  if (entry == nullptr) return nullptr;
  if (!Open(entry, entryRead) || !IsStreamGood(In())) {
    CloseStream();
    SysMessageBox("Bad stream before read", "attrlibtype::ReadType", 0);
    return nullptr;
  }
  TapeBase* got = In().readObjectPointer();
  AtAttributeType* type = dynamic_cast<AtAttributeType*>(got);
  // An object of another class is given back to the stream to dispose of, as the caller sees only
  // null and could not free it.
  if (type == nullptr && got != nullptr) In().Discard(got);
  if (!IsStreamGood(In())) SysMessageBox("Bad stream after read", "attrlibtype::ReadType", 0);
  CloseStream();
  return type;
}

void LibTypeAttr::WriteType(FileEntry* entry, AtAttributeType* type) {
  if (entry == nullptr || type == nullptr) return;
  if (!Open(entry, entryWrite) || !IsStreamGood(Out())) {
    CloseStream();
    SysMessageBox("Bad stream before write", "attrlibtype::WriteType", 0);
    return;
  }
  // Changes the caller's object, not just the stored copy.
  type->SetFlag(0);
  Out().writeObjectPointer(type);
  CloseStream();
  // Tested after closing, so an error set during the close is shown as well.
  if (!IsStreamGood(Out())) SysMessageBox("Bad stream after write", "attrlibtype::WriteType", 0);
}

bool LibTypeAttr::ProcWrireTypeAttr(AtAttributeType& type) {
  const bool synced = NameIndexInSync();
  const std::string name = TypeName(type.GetNumber());
  DirEntry* parent = GetCurrentDir();
  // The mask demands the type-directory bit, so a section that happens to bear the same name is
  // not taken for the type.
  DirEntry* dir = FindDirIn(parent, name, libTypeDir);
  if (dir == nullptr) {
    dir = md(name, libTypeDir);
    // An index out of step gets no addition, since the next search rebuilds it from the catalog
    // anyway.
    if (dir != nullptr && synced) typeDirs_[name].push_back(dir);
  }
  // Called before the early return below, so that the new directory is accounted for even when it
  // cannot be entered.
  NameIndexFollowed(synced);
  if (dir == nullptr || !Enter(dir)) return false;
  // The old file is deleted rather than written over, because WriteType keeps an entry's version
  // and the new file is to have the stream's default one.
  if (FileEntry* old = FindFile(TYPE_FILE_NAME)) del(old);
  FileEntry* file = create(TYPE_FILE_NAME, libTypeFile, iobuf::defaultVersion());
  // Must precede WriteType for the stored type to carry it.
  type.SetPrevNumber(-1.0);
  WriteType(file, &type);
  Enter(parent);
  NameIndexFollowed(synced);
  return true;
}

void LibTypeAttr::DeleteAttributeType(const std::string& section, const AtAttributeType& type) {
  std::string found;
  FileEntry* entry = FindEntryInLib(section, type.GetNumber(), found);
  // Noted after the search, which may itself have rebuilt the index, and before the deletion,
  // which changes the count.
  const bool synced = NameIndexInSync();
  // The directory stays: the index keeps it and passes it over while it has no file.
  if (entry != nullptr) del(entry);
  NameIndexFollowed(synced);
}

void LibTypeAttr::GetSibling(DirEntry* dir, SPArray<AtAttributeType>& sorted) {
  // Null keys make Gather skip the key filter.
  GetSibling(dir, sorted, nullptr, nullptr);
}

void LibTypeAttr::GetSibling(DirEntry* dir, SPArray<AtAttributeType>& sorted, const unsigned keys[4],
                             const bool use[4]) {
  // Depth is bounded by the catalog (catalogMaxDepth), so the recursion is too.
  EntryIterator it(dir, 2, EntryName(), 0x80, 0);
  for (Entry* e = it++; e != nullptr; e = it++) {
    DirEntry* sub = e->AsDir();
    if (sub == nullptr) continue;
    if ((sub->Attribute() & libTypeDir) != 0) {
      FileEntry* file = FindFileIn(sub, TYPE_FILE_NAME, 0x80);
      // A type directory emptied by DeleteAttributeType has no file and adds nothing.
      if (file != nullptr) Gather(sorted, ReadType(file), keys, use);
    } else {
      GetSibling(sub, sorted, keys, use);
    }
  }
}

FileEntry* LibTypeAttr::GetSibling(DirEntry* dir, const EntryName& name, std::string& path) {
  EntryIterator it(dir, 2, EntryName(), 0x80, 0);
  for (Entry* e = it++; e != nullptr; e = it++) {
    DirEntry* sub = e->AsDir();
    if (sub == nullptr) continue;
    if ((sub->Attribute() & libTypeDir) != 0) {
      if (sub->Name() != name) continue;
      FileEntry* file = FindFileIn(sub, TYPE_FILE_NAME, 0x80);
      // Without a file the walk goes on, so a type of the same name in a later section is still
      // found.
      if (file != nullptr) return file;
    } else {
      // Sections made on the way (attribute 0) hold types as well as the tree's own (attribute 4).
      const size_t keep = path.size();
      if (!path.empty()) path += "|";
      path += sub->Name().Text();
      FileEntry* file = GetSibling(sub, name, path);
      if (file != nullptr) return file;
      // Drops the section just tried: from "A", a vain walk into B made "A|B", and this restores
      // "A" for B's next sibling.
      path.resize(keep);
    }
  }
  return nullptr;
}

void LibTypeAttr::InvalidateNameIndex() {
  typeDirs_.clear();
  indexBuilt_ = false;
}

void LibTypeAttr::BuildNameIndex(DirEntry* dir) {
  // The walk of GetSibling: type directories are indexed, every other directory is descended into.
  EntryIterator it(dir, 2, EntryName(), 0x80, 0);
  for (Entry* e = it++; e != nullptr; e = it++) {
    DirEntry* sub = e->AsDir();
    if (sub == nullptr) continue;
    if ((sub->Attribute() & libTypeDir) != 0) {
      // Names that are not text stay out of the index; FindIndexed sends searches for them to the
      // GetSibling walk.
      if (sub->Name().IsText()) typeDirs_[sub->Name().Text()].push_back(sub);
    } else {
      BuildNameIndex(sub);
    }
  }
}

FileEntry* LibTypeAttr::FindIndexed(const EntryName& name, std::string& path) {
  // An equal count does not prove the entries are the same, as one deletion and one addition
  // cancel out; hence the checks on each directory below.
  if (!NameIndexInSync()) {
    InvalidateNameIndex();
    BuildNameIndex(Root());
    indexBuilt_ = true;
    indexCount_ = EntryCount();
  }
  if (!name.IsText()) return GetSibling(Root(), name, path);
  auto found = typeDirs_.find(name.Text());
  if (found == typeDirs_.end()) return nullptr;
  DirEntry* best = nullptr;
  FileEntry* bestFile = nullptr;
  std::vector<DirEntry*>& dirs = found->second;
  for (size_t i = 0; i < dirs.size();) {
    DirEntry* dir = dirs[i];
    // The membership test comes first, so that the attribute and name of a directory no longer in
    // this catalog are not read.
    if (!dir->mine(this) || (dir->Attribute() & libTypeDir) == 0 || dir->Name() != name) {
      dirs.erase(dirs.begin() + static_cast<long>(i)); // gone, or no longer a type of this name
      continue;
    }
    ++i;
    // Reached by the walk only through sections.
    bool reachable = true;
    // GetSibling does not descend into type directories, so a directory with one above it must be
    // passed over here too.
    for (DirEntry* up = dir->Parent(); up != nullptr && !up->IsRoot(); up = up->Parent())
      reachable = reachable && (up->Attribute() & libTypeDir) == 0;
    FileEntry* file = reachable ? FindFileIn(dir, TYPE_FILE_NAME, 0x80) : nullptr;
    // The empty directory stays indexed, since a type may be stored in it again.
    if (file == nullptr) continue;
    // The index lists directories in no set order, so the walk's first match is found by comparing
    // each candidate with the best so far.
    if (best == nullptr || DepthFirstBefore(dir, best)) {
      best = dir;
      bestFile = file;
    }
  }
  if (best != nullptr) {
    // The sections walked into, as GetSibling extends the path.
    const std::vector<DirEntry*> chain = Chain(best->Parent());
    for (DirEntry* section : chain) {
      if (!path.empty()) path += "|";
      path += section->Name().Text();
    }
  }
  return bestFile;
}

void LibTypeAttr::CopyOut(SPArray<AtAttributeType>& sorted, PArray<AtAttributeType>& out) {
  for (unsigned i = 0; i < sorted.Count(); ++i) out.Add(new AtAttributeType(*sorted[i]));
}

void LibTypeAttr::Gather(SPArray<AtAttributeType>& sorted, AtAttributeType* type, const unsigned* keys,
                         const bool* use) {
  if (type == nullptr) return;
  // Add is tried only for a type that passes the filter; a null result means `sorted` did not take
  // it, so it is deleted below like one filtered out.
  if ((keys == nullptr || CompareTypeByKeys(*type, keys, use)) && sorted.Add(type) != nullptr) return;
  delete type;
}

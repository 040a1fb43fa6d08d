// Entries of a catalog: names, file and directory entries, and the iterator over a directory.
//
// A catalog (catalog.h) is a tree of directories holding file entries (byte streams) and further
// directories. Every entry has a name, an attribute byte and a version of its own. Entries belong to
// their catalog and stay valid, as objects, as long as the catalog: an entry deleted from the tree
// is only marked dead (IsAlive() false), so a pointer kept by a caller never dangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Catalog;
class DirEntry;
class FileEntry;

// The name of an entry or of a catalog: a number below 0x10000, a text (bytes, CP1251 for the
// system's own names), or none. The number 140 and the text "140" are different names. An
// iterator takes none as "every name"; a catalog may have none.
class EntryName {
public:
  enum Form : uint8_t { none = 0, number = 1, text = 2 };

  EntryName() : form_(none), number_(0) {}
  EntryName(std::nullptr_t) : form_(none), number_(0) {}
  EntryName(int n) : form_(number), number_(n) {}
  // A null text is no name.
  EntryName(const char* t) : form_(t ? text : none), number_(0), text_(t ? t : "") {}
  EntryName(const std::string& t) : form_(text), number_(0), text_(t) {}

  Form GetForm() const { return form_; }
  bool IsNone() const { return form_ == none; }
  bool IsNumber() const { return form_ == number; }
  bool IsText() const { return form_ == text; }
  // The number (0 for a text or none).
  int Number() const { return form_ == number ? number_ : 0; }
  // The text (empty for a number or none).
  const std::string& Text() const { return text_; }
  // True for a number in [0, 0x10000) or a text of 1 to 0xFFFF bytes: the names an entry can take.
  bool IsValid() const;

  bool operator==(const EntryName& o) const {
    return form_ == o.form_ && (form_ != number || number_ == o.number_) &&
           (form_ != text || text_ == o.text_);
  }
  bool operator!=(const EntryName& o) const { return !(*this == o); }

private:
  Form form_;
  int number_;
  std::string text_;
};

// Common part of file and directory entries.
class Entry {
public:
  enum Type : uint8_t { file = 1, directory = 2 };

  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() = default;

  const EntryName& Name() const { return name_; }
  unsigned char Attribute() const { return attribute_; }
  // The kind nibble: bits 4 to 7 of the attribute.
  unsigned char Kind() const { return static_cast<unsigned char>(attribute_ >> 4); }
  int32_t Version() const { return version_; }
  // Change the attribute or the version; false (nothing changed) when the catalog is not open
  // for writing or the entry is dead.
  bool SetAttribute(unsigned char attribute);
  bool SetVersion(int32_t version);

  Type GetType() const { return type_; }
  bool IsFile() const { return type_ == file; }
  bool IsDir() const { return type_ == directory; }
  // The root directory of a catalog has no parent and no name.
  bool IsRoot() const { return parent_ == nullptr && type_ == directory; }
  // False once the entry, or a directory above it, was deleted.
  bool IsAlive() const { return alive_; }
  // The directory holding this entry; null for the root.
  DirEntry* Parent() const { return parent_; }
  // The root directory of the entry's catalog (the entry itself for the root).
  DirEntry* root() const;
  Catalog* GetCatalog() const { return catalog_; }
  // Null when the entry is of the other type.
  FileEntry* AsFile();
  DirEntry* AsDir();

protected:
  Entry(Catalog* catalog, Type type, DirEntry* parent, const EntryName& name, unsigned char attribute,
        int32_t version)
      : catalog_(catalog), parent_(parent), prev_(nullptr), next_(nullptr), seq_(0), name_(name),
        version_(version), attribute_(attribute), type_(type), alive_(true) {}

private:
  friend class Catalog;
  friend class DirEntry;
  friend class EntryIterator;

  Catalog* catalog_;
  DirEntry* parent_;
  Entry* prev_; // siblings in creation order; a dead entry keeps its last next_ for iterators
  Entry* next_;
  uint64_t seq_; // creation order within the parent, rising
  EntryName name_;
  int32_t version_;
  unsigned char attribute_;
  Type type_;
  bool alive_;
};

// A file entry: a byte stream, opened through its catalog's stream (Catalog::Open).
class FileEntry : public Entry {
public:
  // Length of its bytes.
  uint64_t Size() const { return inMemory_ ? bytes_.size() : length_; }

private:
  friend class Catalog;
  FileEntry(Catalog* catalog, DirEntry* parent, const EntryName& name, unsigned char attribute,
            int32_t version)
      : Entry(catalog, file, parent, name, attribute, version), inMemory_(true), offset_(0), length_(0),
        crc_(0), objects_(0), classes_(0) {}

  // The bytes are either in the catalog's file (offset into its data area, length, checksum), read
  // only when the entry is opened, or held here once written or loaded.
  bool inMemory_;
  uint64_t offset_;
  uint64_t length_;
  uint32_t crc_;
  std::vector<uint8_t> bytes_;
  // Object table and class list counts of the stream body at its end, where appending continues.
  uint32_t objects_;
  uint32_t classes_;
};

// A directory entry: holds entries in creation order.
class DirEntry : public Entry {
public:
  // True when this is a live directory of `catalog`.
  bool mine(const Catalog* catalog) const { return catalog && catalog_ == catalog && alive_; }
  // Live entries directly inside.
  uint32_t Count() const { return count_; }
  // The live file or directory of that name directly inside (hashed look-up), or null.
  FileEntry* FindFile(const EntryName& name) const;
  DirEntry* FindDir(const EntryName& name) const;

private:
  friend class Catalog;
  friend class EntryIterator;
  DirEntry(Catalog* catalog, DirEntry* parent, const EntryName& name, unsigned char attribute,
           int32_t version)
      : Entry(catalog, directory, parent, name, attribute, version), first_(nullptr), last_(nullptr),
        count_(0), nextSeq_(1), depth_(parent ? parent->depth_ + 1 : 0) {}

  Entry* first_;
  Entry* last_;
  uint32_t count_;
  uint64_t nextSeq_;
  uint32_t depth_; // directories above it
};

// Walks the live entries of one directory in creation order.
//   kind: 1 file entries, 2 directories, 3 both.
//   name: one name (hashed look-up), or none (EntryName(), nullptr) for every name.
//   mask: with bit 7 (0x80) set every entry passes, whatever its attribute; otherwise an entry
//         passes when its attribute holds every bit of the mask (0 passes every entry). So the
//         masks 130 and 131 pass every entry.
//   skip: the first `skip` entries that pass are passed over (0: none).
// Entries created while iterating are met when they come after the current one; entries deleted
// while iterating (the current one included) are not met again. A null or dead directory gives
// no entries.
class EntryIterator {
public:
  EntryIterator(DirEntry* dir, int kind, const EntryName& name, unsigned char mask, int32_t skip);

  // The next entry that passes, null at the end (and after it).
  Entry* operator++(int);
  // The entry the last step gave; null before the first step and at the end.
  Entry* Current() const { return current_; }
  DirEntry* Directory() const { return dir_; }

private:
  bool Passes(const Entry* e) const;
  Entry* Step();

  DirEntry* dir_;
  int kind_;
  EntryName name_;
  unsigned char mask_;
  int32_t skip_;
  Entry* current_; // the entry given last, kept even after the end is reached as the position
  Entry* position_;
  uint64_t lastSeq_;
  bool started_;
  bool ended_;
};

// Catalogs: files (or memory) holding a tree of named entries, each file entry an object stream.
//
// A catalog is opened by file name with a mode, or built in memory from a catalog name. It has a
// signed 32-bit version, a name, a state byte whose low four bits are its error state, open flags
// (1 read, 2 write), a current directory, and one stream, a reader (In) and a writer (Out) of the
// object stream (tape.h), on which its file entries are opened one at a time.
//
// Modes
//   1   read only; the file must be a catalog.
//   3   read and write; the file must be a catalog, or missing: then it is created at once as an
//       empty catalog with the given name.
//   35  read and write on a catalog created empty: the file (missing or not, whatever it held) is
//       replaced at once by an empty catalog with the given name.
// The name given at opening is used only when the catalog is created (modes 3 and 35). A writable
// catalog whose content changed writes a new file at Close: the catalog goes to a temporary file
// in the same directory, which is synced and then renamed over the file (keeping its permission
// bits), so that a crash or a failed write leaves the earlier file whole. A memory catalog is
// readable and writable and writes nothing.
//
// Entry streams
//   Open(entry, 1, v) reads the entry (In()), Open(entry, 2, v) writes it anew (Out()), and
//   Open(entry, 6, v) appends to it (Out()); v becomes the stream's version, and for writing the
//   entry's version. An entry's bytes are a bare stream body (no stream header); every opening has
//   an object table of its own, starting empty, so each entry reads alone (AddNullEntries aligns
//   indexes with a table counted elsewhere); appending continues the object table and class list
//   of the bytes already there. Opening closes the entry opened before; the error word of the
//   stream starts at 0 at each opening. A refused opening (false) leaves the stream closed with
//   tapeIoError (not allowed by the flags, a dead entry, another catalog's entry, the file could
//   not be read) or tapeBadFormat (the entry's bytes fail their checksum). Reading after the entry
//   was closed gives zeros and tapeTruncated; bytes written after it are never stored (tapeIoError
//   when the writer hands them over, at its Flush or Close). An entry opened for reading is read
//   whole and checked against its checksum; entries written are held in memory until Close.
//
// Error test: a catalog is in error when the low four bits of its state are set or its stream's
// error word has a bit outside 0x00100001 (IsError).
//
// Byte form of a catalog file (format revision 1, catalogFormatRevision; little-endian)
// -------------------------------------------------------------------------------------
// Header, 48 bytes:
//    0  magic "VWCT"
//    4  uint32 format revision
//    8  int32  catalog version
//   12  uint32 entry count (table records; the root has none)
//   16  uint64 table length; the table starts at byte 48
//   24  uint64 data length; the data area follows the table and ends the file
//   32  uint32 CRC-32 of the table
//   36  uint32 0, 40 uint32 0 (reserved)
//   44  uint32 CRC-32 of bytes 0 to 43
// Table: the catalog's name, then one record per entry, a directory's records after its own, each
// directory's entries in creation order.
//   name:   uint8 form (0 none, only for the catalog; 1 number: uint16; 2 text: uint16 byte count,
//           then the bytes)
//   record: uint8 type (1 file, 2 directory), uint8 attribute, int32 version, uint32 parent (0 the
//           root, i the i-th record, a directory before this one), name; a file then has uint64
//           offset into the data area, uint64 length, uint32 CRC-32 of its bytes, uint32 object
//           count and uint32 class-name count of its stream body.
// Data: the file entries' bytes, in record order, without overlap.
// Opening reads the header and the table only; an entry's bytes are read when it is opened. Every
// count, length, offset, name length and depth is checked against the file's size and the caps
// below before anything is allocated; a file that fails any check opens with catalogBadFormat and
// no entries (and a writable one is never written over).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vw3doc/catalog/entry.h"
#include "platform/vw3doc/tape.h"

namespace detail {
struct NameKey;
struct NameKeyHash;
} // namespace detail

constexpr uint32_t catalogFormatRevision = 1;
constexpr size_t catalogHeaderSize = 48;
// Caps: directories below the root, entries of a catalog, bytes of its table.
constexpr uint32_t catalogMaxDepth = 255;
constexpr uint32_t catalogMaxEntries = 1u << 24;
constexpr uint64_t catalogMaxTable = uint64_t(1) << 30;

// Open modes.
enum CatalogMode : unsigned short { catalogRead = 1, catalogReadWrite = 3, catalogNewReadWrite = 35 };
// Open flags.
enum CatalogFlag : unsigned { catalogCanRead = 1, catalogCanWrite = 2 };
// State bits. The low four are the error state.
enum CatalogState : unsigned char {
  catalogIoError = 0x01,     // the file could not be opened, created, or is not writable for a writing mode
  catalogBadFormat = 0x02,   // not a catalog, a newer format revision, or damaged
  catalogWriteFailed = 0x04, // the new file could not be written at Close (the earlier one stays)
  catalogBadMode = 0x08,     // a mode other than 1, 3 or 35
  catalogClosed = 0x10,      // closed (not an error)
};
constexpr unsigned char catalogErrorMask = 0x0F;
// Entry stream modes.
enum EntryMode : unsigned { entryRead = 1, entryWrite = 2, entryAppend = 6 };

class Catalog {
public:
  // Opens the catalog file `path` with `mode` (above); `name` names a catalog created here. A
  // failure leaves the catalog with its state bits set, no flags and an empty root; its stream's
  // error word then holds tapeIoError or tapeBadFormat.
  Catalog(const char* path, unsigned short mode, const EntryName& name = EntryName());
  // A catalog in memory, readable and writable, named `name`, at the default version.
  explicit Catalog(const EntryName& name);
  // Closes (Close).
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // Ends the entry stream and, for a writable file catalog whose content changed, writes the new
  // file. Afterwards the catalog is closed: no flags, catalogClosed set, entries dead. False when
  // the file could not be written (catalogWriteFailed; the earlier file is left as it was).
  bool Close();

  const std::string& Path() const { return path_; }
  bool IsMemory() const { return memory_; }
  int32_t Version() const { return version_; }
  // Sets the version (fixtures of older layouts); false when not writable.
  bool SetVersion(int32_t version);
  const EntryName& Name() const { return name_; }
  unsigned char State() const { return state_; }
  unsigned Flags() const { return flags_; }
  // The stream's error word: that of the stream opened last (0 before any opening), with the
  // bits of a failed catalog opening.
  uint32_t StreamError() const;
  // State error bits, or a failure bit in the stream's error word.
  bool IsError() const {
    return (state_ & catalogErrorMask) != 0 || (StreamError() & ~tapeNoFailureMask) != 0;
  }
  // Live entries, the root not counted.
  uint32_t EntryCount() const { return liveCount_; }

  DirEntry* Root() const { return root_; }
  DirEntry* GetCurrentDir() const { return current_; }
  // Makes a live directory of this catalog current; false (unchanged) otherwise.
  bool Enter(DirEntry* dir);
  // Makes the current directory's parent current; false at the root.
  bool Leave();

  // The file entry `name` in the current directory, made when missing (attribute, version given);
  // an existing one keeps its bytes and takes the attribute and version anew. Null when not
  // writable, the name is not valid, or the catalog holds catalogMaxEntries entries.
  FileEntry* create(const EntryName& name, unsigned char attribute, int32_t version);
  // The directory `name` in the current directory, made when missing; an existing one is given as
  // it is. Null when not writable, the name is not valid, or too deep or too many.
  DirEntry* md(const EntryName& name, unsigned char attribute, int32_t version = iobuf::defaultVersion());
  // Deletes a live entry of this catalog (a directory with everything in it); the root cannot be.
  // The stream is closed when its entry goes; a current directory that goes leaves its parent
  // current. False when not writable or not such an entry.
  bool del(Entry* entry);
  // Renames a live entry (not the root); false when not writable, the name is not valid or
  // another entry of the same type has it in the same directory.
  bool Rename(Entry* entry, const EntryName& name);
  // Look-ups in the current directory (DirEntry::FindFile, FindDir).
  FileEntry* FindFile(const EntryName& name) const;
  DirEntry* FindDir(const EntryName& name) const;

  // The directory at a "|"-separated path of text names from the root ("" is the root), made
  // current; null (current directory unchanged) when a section is missing or the path is not
  // valid (an empty section). With `create`, missing sections are made with attribute 0.
  DirEntry* SetCatalogPointer(const char* path, bool create = false);

  // Opens `entry` on the catalog's stream (modes 1, 2, 6 above) at `version`; false when refused.
  bool Open(FileEntry* entry, unsigned mode, int32_t version);
  // The same at the entry's version.
  bool Open(FileEntry* entry, unsigned mode);
  // Ends the opening (a writer hands its bytes to the entry); the error word stays.
  void CloseStream();
  // The catalog's reader and writer; each knows this catalog (iobuf::GetCatalog).
  reader& In() { return in_; }
  writer& Out() { return out_; }
  // The entry open on the stream, or null.
  FileEntry* OpenEntry() const { return openEntry_; }

private:
  friend class Entry;
  friend class DirEntry;
  friend class EntryIterator;

  class EntrySink : public TapeSink {
  public:
    bool Put(const uint8_t* data, size_t n) override;
    std::vector<uint8_t>* bytes = nullptr;
  };
  class NoSink : public TapeSink {
  public:
    bool Put(const uint8_t*, size_t) override { return false; }
    bool IsOpen() const override { return false; }
  };

  void Reset();
  void OpenFile(unsigned short mode, const EntryName& name);
  void Fail(unsigned char state, uint32_t streamBits);
  bool Parse(const std::vector<uint8_t>& table, uint32_t count, uint64_t dataLength);
  bool WriteFile(const std::string& target);
  bool Writable() const { return (flags_ & catalogCanWrite) != 0 && (state_ & catalogErrorMask) == 0; }
  void Changed() { changed_ = true; }
  bool Owns(const Entry* e) const { return e && e->catalog_ == this && e->alive_; }
  DirEntry* NewDir(DirEntry* parent, const EntryName& name, unsigned char attribute, int32_t version);
  FileEntry* NewFile(DirEntry* parent, const EntryName& name, unsigned char attribute, int32_t version);
  void Link(Entry* e);
  void Unlink(Entry* e);
  Entry* Find(const DirEntry* dir, Entry::Type type, const EntryName& name) const;
  bool LoadBytes(FileEntry* f, std::vector<uint8_t>& into, uint32_t& bits);
  void FinishStream();
  void RefuseRead(uint32_t bits);
  void RefuseWrite(uint32_t bits);

  std::string path_;
  std::string target_; // the file written at Close: the path with symbolic links resolved
  bool memory_;
  int fd_; // the file read lazily, or -1
  uint64_t dataStart_;
  uint64_t dataLength_;
  EntryName name_;
  int32_t version_;
  unsigned char state_;
  unsigned flags_;
  uint32_t openError_;
  bool changed_;
  uint32_t liveCount_;
  std::vector<std::unique_ptr<DirEntry>> dirs_; // every directory ever made, the root first
  std::vector<std::unique_ptr<FileEntry>> files_;
  std::unique_ptr<std::unordered_map<detail::NameKey, Entry*, detail::NameKeyHash>> index_;
  DirEntry* root_;
  DirEntry* current_;

  EntrySink sink_;
  NoSink noSink_;
  TapeMemorySource source_;
  std::vector<uint8_t> readBuf_;
  reader in_;
  writer out_;
  iobuf* stream_; // the stream opened last, or null
  FileEntry* openEntry_;
  unsigned openMode_;
};

// True when a stream is in a good state: its catalog (if any) has no error bits in its state and
// its error word has no failure bit.
bool IsStreamGood(const iobuf& stream);

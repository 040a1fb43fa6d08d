/*
 * Keeps a tree of directories and files in one container file, or in memory only, and lends out
 * one reading or writing stream at a time over a file entry. Opening checks the header and builds
 * the tree from the table, while entry bytes stay on disk until an entry is opened. Edits change
 * only memory; Close writes the whole container anew, copying untouched entries from the old file,
 * which stays open until then. The entry lists, the name index and the live count must agree, so
 * entries join them through Link and leave through Unlink.
 */
#include "platform/vw3doc/catalog/catalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/vw3doc/catalog/detail/file_io.h"
#include "platform/vw3doc/file_reading.h"

namespace detail {

// Key of the catalog-wide name index: (directory, type, name). A text key views the text of the
// entry it indexes, which lives as long as the entry does not change its name.
struct NameKey {
  const DirEntry* dir;
  uint8_t type;
  uint8_t form;
  int number;
  std::string_view text;

  // Text is borrowed, not copied. A key stored in the index must therefore be built from the
  // entry's own name, and erased before that name changes, as Rename does.
  NameKey(const DirEntry* d, Entry::Type t, const EntryName& n)
      : dir(d), type(t), form(n.GetForm()), number(n.Number()), text(n.Text()) {}
  bool operator==(const NameKey& o) const {
    return dir == o.dir && type == o.type && form == o.form && number == o.number && text == o.text;
  }
};

struct NameKeyHash {
  size_t operator()(const NameKey& k) const {
    size_t h = std::hash<const void*>()(k.dir);
    size_t n =
        k.form == EntryName::text ? std::hash<std::string_view>()(k.text) : static_cast<size_t>(k.number);
    h ^= n + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    // The type takes part because a file and a directory of one name may stand side by side in a
    // directory.
    return h ^ (static_cast<size_t>(k.type) << 1 | k.form);
  }
};

} // namespace detail

namespace {

constexpr uint8_t kMagic[4] = {'V', 'W', 'C', 'T'};
// Smallest table record: a directory with a one-byte-number name (type, attribute, version,
// parent, name form, number).
constexpr uint64_t kMinRecord = 1 + 1 + 4 + 4 + 1 + 2;
// Entries whose bytes reach this size are released from the reading buffer once closed.
constexpr size_t kKeepReadBuffer = size_t(16) << 20;

// Little-endian cursor over a table held in memory; every read is bounded by the bytes left.
class Cursor {
public:
  Cursor(const uint8_t* data, size_t size) : p_(data), left_(size), ok_(true) {}
  bool Ok() const { return ok_; }
  size_t Left() const { return left_; }
  template <class T>
  T Get() {
    // A short read also drops the bytes left, so later reads fail too and return 0. A caller can
    // read a run of fields and ask Ok once at the end.
    if (left_ < sizeof(T)) {
      ok_ = false;
      left_ = 0;
      return 0;
    }
    uint64_t v = 0;
    // The lowest byte comes first: 01 02 read as 16 bits gives 0x0201, which is 513.
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(p_[i]) << (8 * i);
    p_ += sizeof(T);
    left_ -= sizeof(T);
    return static_cast<T>(v);
  }
  bool Name(EntryName& name) {
    uint8_t form = Get<uint8_t>();
    if (form == EntryName::none) {
      name = EntryName();
    } else if (form == EntryName::number) {
      name = EntryName(static_cast<int>(Get<uint16_t>()));
    } else if (form == EntryName::text) {
      uint16_t n = Get<uint16_t>();
      if (!ok_ || n == 0 || n > left_) return ok_ = false;
      name = EntryName(std::string(reinterpret_cast<const char*>(p_), n));
      p_ += n;
      left_ -= n;
    } else {
      ok_ = false;
    }
    // Returning the flag instead of true also refuses a number name cut short by the end of the
    // table.
    return ok_;
  }

private:
  const uint8_t* p_;
  size_t left_;
  bool ok_;
};

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  // Widening a negative value extends its sign, and only its own low bytes are kept: -2 as 32 bits
  // goes out as FE FF FF FF, which Cursor::Get turns back into -2.
  for (size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

void PutName(std::vector<uint8_t>& out, const EntryName& name) {
  Put<uint8_t>(out, name.GetForm());
  if (name.IsNumber()) Put<uint16_t>(out, static_cast<uint16_t>(name.Number()));
  if (name.IsText()) {
    Put<uint16_t>(out, static_cast<uint16_t>(name.Text().size()));
    out.insert(out.end(), name.Text().begin(), name.Text().end());
  }
}

// A catalog's own name may be none or any name an entry may take.
bool CatalogNameFits(const EntryName& name) { return name.IsNone() || name.IsValid(); }

} // namespace

// ---------------------------------------------------------------------------------------------

Catalog::Catalog(const char* path, unsigned short mode, const EntryName& name)
    : path_(path ? path : ""), memory_(false), fd_(-1), dataStart_(0), dataLength_(0),
      version_(iobuf::defaultVersion()), state_(0), flags_(0), openError_(0), changed_(false), liveCount_(0),
      index_(new std::unordered_map<detail::NameKey, Entry*, detail::NameKeyHash>), root_(nullptr),
      current_(nullptr), source_(nullptr, 0), in_(nullptr, 0, iobuf::defaultVersion()), out_(noSink_),
      stream_(nullptr), openEntry_(nullptr), openMode_(0) {
  // The back pointers let IsStreamGood weigh the catalog's state together with the stream's own.
  in_.catalog_ = this;
  out_.catalog_ = this;
  // The root must exist before OpenFile, which sets its version and hangs the parsed entries below
  // it.
  Reset();
  OpenFile(mode, name);
}

Catalog::Catalog(const EntryName& name)
    : memory_(true), fd_(-1), dataStart_(0), dataLength_(0),
      name_(CatalogNameFits(name) ? name : EntryName()), version_(iobuf::defaultVersion()), state_(0),
      flags_(catalogCanRead | catalogCanWrite), openError_(0), changed_(false), liveCount_(0),
      index_(new std::unordered_map<detail::NameKey, Entry*, detail::NameKeyHash>), root_(nullptr),
      current_(nullptr), source_(nullptr, 0), in_(nullptr, 0, iobuf::defaultVersion()), out_(noSink_),
      stream_(nullptr), openEntry_(nullptr), openMode_(0) {
  in_.catalog_ = this;
  out_.catalog_ = this;
  Reset();
}

// A failed write goes unreported here, so a caller who needs the result calls Close first; the
// second Close then returns at once.
Catalog::~Catalog() { Close(); }

void Catalog::Reset() {
  index_->clear();
  files_.clear();
  dirs_.clear();
  liveCount_ = 0;
  // The root is made directly and not through NewDir, so it is neither in the index nor in the
  // live count.
  dirs_.emplace_back(new DirEntry(this, nullptr, EntryName(), 0, version_));
  root_ = current_ = dirs_.back().get();
}

// Whatever was parsed so far is dropped and an empty root remains, so current_ and root_ can still
// be followed. With no flags left, both reading and writing are refused.
void Catalog::Fail(unsigned char state, uint32_t streamBits) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Reset();
  state_ |= state;
  openError_ |= streamBits;
  flags_ = 0;
}

void Catalog::OpenFile(unsigned short mode, const EntryName& name) {
  if (mode != catalogRead && mode != catalogReadWrite && mode != catalogNewReadWrite) {
    Fail(catalogBadMode, tapeIoError);
    return;
  }
  if (path_.empty()) {
    Fail(catalogIoError, tapeIoError);
    return;
  }
  target_ = detail::ResolvedPath(path_);
  bool writing = mode != catalogRead;
  // Asked before anything is read, so a target that cannot be replaced is refused now and not at
  // Close, after the edits.
  if (writing && !detail::CanReplace(target_)) {
    Fail(catalogIoError, tapeIoError);
    return;
  }
  // A new catalog skips opening, so an existing file is simply replaced. A forbidden read sets
  // EACCES because a leftover ENOENT would look like a missing file, and read-write mode would
  // then create an empty catalog in its place.
  int fd = mode == catalogNewReadWrite             ? -1
           : !vw3doc::MayReadFile(target_.c_str()) ? (errno = EACCES, -1)
                                                   : ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (mode == catalogRead || (mode == catalogReadWrite && errno != ENOENT)) {
      Fail(catalogIoError, tapeIoError);
      return;
    }
    // Created empty, at once, so that the file exists from here on.
    name_ = CatalogNameFits(name) ? name : EntryName();
    version_ = iobuf::defaultVersion();
    root_->version_ = version_;
    if (!WriteFile(target_)) {
      Fail(catalogIoError, tapeIoError);
      return;
    }
    // changed_ is still false, so closing without an edit does not write the file a second time.
    flags_ = catalogCanRead | catalogCanWrite;
    return;
  }
  fd_ = fd;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Fail(catalogIoError, tapeIoError);
    return;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  uint8_t h[catalogHeaderSize];
  if (size < catalogHeaderSize || !detail::ReadAt(fd_, 0, h, sizeof h)) {
    Fail(catalogBadFormat, tapeBadFormat);
    return;
  }
  Cursor c(h, sizeof h);
  // Braced initializers are evaluated from left to right, so the four reads take the bytes in file
  // order.
  uint8_t magic[4] = {c.Get<uint8_t>(), c.Get<uint8_t>(), c.Get<uint8_t>(), c.Get<uint8_t>()};
  uint32_t revision = c.Get<uint32_t>();
  int32_t version = c.Get<int32_t>();
  uint32_t count = c.Get<uint32_t>();
  uint64_t tableLength = c.Get<uint64_t>();
  uint64_t dataLength = c.Get<uint64_t>();
  uint32_t tableCrc = c.Get<uint32_t>();
  // The two words that WriteFile fills with 0 are stepped over, so that the next read lands on the
  // header checksum.
  c.Get<uint32_t>();
  c.Get<uint32_t>();
  uint32_t headerCrc = c.Get<uint32_t>();
  uint64_t room = size - catalogHeaderSize;
  // Everything is checked before the table is allocated. Table and data must fill the rest of the
  // file exactly: with 1000 bytes after the header and a table of 130, the data must be 870. At 13
  // bytes for the smallest record, that table can claim 10 entries at most. Testing tableLength
  // against room first keeps the subtraction from wrapping.
  if (std::memcmp(magic, kMagic, 4) != 0 || headerCrc != detail::Crc32(h, catalogHeaderSize - 4) ||
      revision == 0 || revision > catalogFormatRevision || tableLength > room ||
      tableLength > catalogMaxTable || dataLength != room - tableLength || count > catalogMaxEntries ||
      count > tableLength / kMinRecord) {
    Fail(catalogBadFormat, tapeBadFormat);
    return;
  }
  std::vector<uint8_t> table(static_cast<size_t>(tableLength));
  if (!detail::ReadAt(fd_, catalogHeaderSize, table.data(), table.size())) {
    Fail(catalogIoError, tapeIoError);
    return;
  }
  version_ = version;
  root_->version_ = version;
  // Parse may fail with part of the tree already built; Fail then resets it.
  if (detail::Crc32(table.data(), table.size()) != tableCrc || !Parse(table, count, dataLength)) {
    Fail(catalogBadFormat, tapeBadFormat);
    return;
  }
  dataStart_ = catalogHeaderSize + tableLength;
  dataLength_ = dataLength;
  flags_ = writing ? catalogCanRead | catalogCanWrite : catalogCanRead;
}

// Rebuilds the tree from records numbered from 1, with 0 standing for the root. A parent must have
// a smaller number than its child and be a directory, so the records cannot form a cycle.
bool Catalog::Parse(const std::vector<uint8_t>& table, uint32_t count, uint64_t dataLength) {
  Cursor c(table.data(), table.size());
  EntryName catalogName;
  if (!c.Name(catalogName)) return false;
  std::vector<DirEntry*> dirAt(1, root_); // directory of each record index, null for files
  dirAt.reserve(count + 1);
  index_->reserve(count);
  uint64_t dataEnd = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    uint8_t type = c.Get<uint8_t>();
    uint8_t attribute = c.Get<uint8_t>();
    int32_t version = c.Get<int32_t>();
    uint32_t parentIndex = c.Get<uint32_t>();
    EntryName name;
    if (!c.Name(name) || !name.IsValid() || parentIndex >= i || !dirAt[parentIndex]) return false;
    DirEntry* parent = dirAt[parentIndex];
    if (type == Entry::directory) {
      if (parent->depth_ >= catalogMaxDepth || Find(parent, Entry::directory, name)) return false;
      dirAt.push_back(NewDir(parent, name, attribute, version));
    } else if (type == Entry::file) {
      uint64_t offset = c.Get<uint64_t>();
      uint64_t length = c.Get<uint64_t>();
      uint32_t crc = c.Get<uint32_t>();
      uint32_t objects = c.Get<uint32_t>();
      uint32_t classes = c.Get<uint32_t>();
      // Files must lie in ascending order without overlap, though gaps are accepted. With 100 data
      // bytes and the last file ending at 40, offset 30 is refused, and so is offset 60 with
      // length 50, as only 40 bytes remain. The offset is tested first so that the subtraction
      // cannot wrap.
      if (!c.Ok() || offset < dataEnd || offset > dataLength || length > dataLength - offset ||
          Find(parent, Entry::file, name))
        return false;
      dataEnd = offset + length;
      FileEntry* f = NewFile(parent, name, attribute, version);
      f->inMemory_ = false;
      f->offset_ = offset;
      f->length_ = length;
      f->crc_ = crc;
      f->objects_ = objects;
      f->classes_ = classes;
      // The null keeps the numbering in step and makes a later record that names this file as its
      // parent fail.
      dirAt.push_back(nullptr);
    } else {
      return false;
    }
  }
  if (!c.Ok() || c.Left() != 0) return false;
  name_ = catalogName;
  return true;
}

// Calling it again changes nothing and repeats the first result.
bool Catalog::Close() {
  if (state_ & catalogClosed) return (state_ & catalogWriteFailed) == 0;
  // An open writer is finished first, because its object and class counts go into the table.
  FinishStream();
  bool ok = true;
  if (!memory_ && changed_ && Writable()) {
    ok = WriteFile(target_);
    if (!ok) state_ |= catalogWriteFailed;
  }
  // The old file may be closed only now, since WriteFile copies the entries that were never loaded
  // from it.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Entries are marked dead but not freed, so pointers that callers still hold stay valid until
  // the catalog itself goes.
  for (auto& d : dirs_) d->alive_ = false;
  for (auto& f : files_) {
    f->alive_ = false;
    std::vector<uint8_t>().swap(f->bytes_);
  }
  index_->clear();
  liveCount_ = 0;
  flags_ = 0;
  state_ |= catalogClosed;
  return ok;
}

bool Catalog::WriteFile(const std::string& target) {
  // The table, and the files in the order their bytes follow it, from a walk in creation order.
  std::vector<uint8_t> table;
  PutName(table, name_);
  std::vector<FileEntry*> order;
  uint64_t dataLength = 0;
  uint32_t records = 0;
  struct Level {
    Entry* next;
    uint32_t index;
  };
  // The walk numbers a directory before its contents. With directory A holding x, followed by file
  // y, the records are 1 A under 0, 2 x under 1 and 3 y under 0, which is the order Parse demands.
  std::vector<Level> stack{{root_->first_, 0}};
  while (!stack.empty()) {
    Entry* e = stack.back().next;
    if (!e) {
      stack.pop_back();
      continue;
    }
    // The level moves on before a directory is pushed, because the push changes the top of the
    // stack and may move its storage.
    stack.back().next = e->next_;
    uint32_t parent = stack.back().index;
    uint32_t index = ++records;
    Put<uint8_t>(table, e->type_);
    Put<uint8_t>(table, e->attribute_);
    Put<int32_t>(table, e->version_);
    Put<uint32_t>(table, parent);
    PutName(table, e->name_);
    if (DirEntry* d = e->AsDir()) {
      stack.push_back({d->first_, index});
      continue;
    }
    FileEntry* f = e->AsFile();
    uint64_t length = f->Size();
    Put<uint64_t>(table, dataLength);
    Put<uint64_t>(table, length);
    // An entry still on disk keeps the checksum from the old table, so its bytes need not be
    // loaded here.
    Put<uint32_t>(table, f->inMemory_ ? detail::Crc32(f->bytes_.data(), f->bytes_.size()) : f->crc_);
    Put<uint32_t>(table, f->objects_);
    Put<uint32_t>(table, f->classes_);
    dataLength += length;
    order.push_back(f);
  }
  std::vector<uint8_t> header;
  header.insert(header.end(), kMagic, kMagic + 4);
  Put<uint32_t>(header, catalogFormatRevision);
  Put<int32_t>(header, version_);
  Put<uint32_t>(header, records);
  Put<uint64_t>(header, table.size());
  Put<uint64_t>(header, dataLength);
  Put<uint32_t>(header, detail::Crc32(table.data(), table.size()));
  Put<uint32_t>(header, 0);
  Put<uint32_t>(header, 0);
  // The last field covers all that was put before it, so it has to be added last.
  Put<uint32_t>(header, detail::Crc32(header.data(), header.size()));

  detail::ReplacingFile out(target);
  bool ok = out.IsOpen() && out.Write(header.data(), header.size()) && out.Write(table.data(), table.size());
  for (size_t i = 0; ok && i < order.size(); ++i) {
    const FileEntry* f = order[i];
    // Offsets of unloaded entries still refer to the old file, so they are used with the old
    // dataStart_ and not with the offsets just put in the new table.
    ok = f->inMemory_ ? out.Write(f->bytes_.data(), f->bytes_.size())
                      : out.CopyFrom(fd_, dataStart_ + f->offset_, f->length_);
  }
  return ok && out.Commit();
}

// Only the catalog and its root take the new version; entries already made keep theirs.
bool Catalog::SetVersion(int32_t version) {
  if (!Writable()) return false;
  version_ = version;
  root_->version_ = version;
  Changed();
  return true;
}

// stream_ stays set after FinishStream, so the last stream's error can still be asked for once the
// entry is closed.
uint32_t Catalog::StreamError() const { return openError_ | (stream_ ? stream_->ErrorWord() : 0); }

bool Catalog::Enter(DirEntry* dir) {
  if (!Owns(dir) || !dir->IsDir()) return false;
  current_ = dir;
  return true;
}

bool Catalog::Leave() {
  if (!current_->parent_) return false;
  current_ = current_->parent_;
  return true;
}

// An existing file in the current directory is reused: it takes the new attribute and version but
// keeps its bytes, which only opening for entryWrite clears.
FileEntry* Catalog::create(const EntryName& name, unsigned char attribute, int32_t version) {
  if (!Writable() || !name.IsValid()) return nullptr;
  FileEntry* f = current_->FindFile(name);
  if (!f) {
    // OpenFile refuses a table with more entries than this, so the limit is kept while the tree
    // grows.
    if (liveCount_ >= catalogMaxEntries) return nullptr;
    f = NewFile(current_, name, attribute, version);
  }
  f->attribute_ = attribute;
  f->version_ = version;
  Changed();
  return f;
}

DirEntry* Catalog::md(const EntryName& name, unsigned char attribute, int32_t version) {
  if (!Writable() || !name.IsValid()) return nullptr;
  // Unlike create, an existing directory is returned as it stands, without taking the given
  // attribute or version.
  if (DirEntry* d = current_->FindDir(name)) return d;
  if (liveCount_ >= catalogMaxEntries || current_->depth_ >= catalogMaxDepth) return nullptr;
  Changed();
  return NewDir(current_, name, attribute, version);
}

bool Catalog::del(Entry* entry) {
  if (!Writable() || !Owns(entry) || entry->IsRoot()) return false;
  // Climbs from the open entry towards the root. If the doomed entry is met, the stream is closed
  // before Unlink frees the bytes it works on.
  for (Entry* e = openEntry_; e; e = e->parent_) {
    if (e == entry) {
      CloseStream();
      break;
    }
  }
  // If the current directory is the doomed one or lies below it, its parent takes over, so
  // current_ stays in the live tree.
  for (Entry* e = current_; e; e = e->parent_) {
    if (e == entry) {
      current_ = entry->parent_;
      break;
    }
  }
  Unlink(entry);
  Changed();
  return true;
}

bool Catalog::Rename(Entry* entry, const EntryName& name) {
  if (!Writable() || !Owns(entry) || entry->IsRoot() || !name.IsValid()) return false;
  if (entry->name_ == name) return true;
  if (Find(entry->parent_, entry->type_, name)) return false;
  // The stored key views the old text, so it is erased before the name is assigned.
  index_->erase(detail::NameKey(entry->parent_, entry->type_, entry->name_));
  entry->name_ = name;
  index_->emplace(detail::NameKey(entry->parent_, entry->type_, entry->name_), entry);
  Changed();
  return true;
}

FileEntry* Catalog::FindFile(const EntryName& name) const { return current_->FindFile(name); }

DirEntry* Catalog::FindDir(const EntryName& name) const { return current_->FindDir(name); }

// Follows a path from the root, not from the current directory: "a|b" leads to b inside a, and an
// empty path to the root. All sections are checked first, so "a||b" is refused before any
// directory is made. current_ moves only when the whole path was found or created.
DirEntry* Catalog::SetCatalogPointer(const char* path, bool create) {
  if (!path || !root_->alive_) return nullptr;
  std::vector<std::string> sections;
  if (*path) {
    const char* p = path;
    for (;;) {
      const char* bar = std::strchr(p, '|');
      sections.push_back(bar ? std::string(p, bar) : std::string(p));
      if (!EntryName(sections.back()).IsValid()) return nullptr; // an empty section, or one too long
      if (!bar) break;
      p = bar + 1;
    }
  }
  DirEntry* d = root_;
  for (const std::string& section : sections) {
    DirEntry* next = d->FindDir(section);
    if (!next) {
      if (!create || !Writable() || liveCount_ >= catalogMaxEntries || d->depth_ >= catalogMaxDepth)
        return nullptr;
      next = NewDir(d, section, 0, iobuf::defaultVersion());
      Changed();
    }
    d = next;
  }
  current_ = d;
  return d;
}

bool Catalog::Open(FileEntry* entry, unsigned mode, int32_t version) {
  // There is one stream at a time, so the previous one ends even if this opening is then refused.
  FinishStream();
  bool reading = mode == entryRead;
  if ((mode != entryRead && mode != entryWrite && mode != entryAppend) || !Owns(entry) ||
      (reading ? (flags_ & catalogCanRead) == 0 || (state_ & catalogErrorMask) != 0 : !Writable())) {
    // A refusal still leaves a stream set, carrying the error, so code that goes on streaming
    // meets it.
    if (reading)
      RefuseRead(tapeIoError);
    else
      RefuseWrite(tapeIoError);
    return false;
  }
  uint32_t bits = 0;
  if (reading) {
    if (entry->inMemory_) {
      // The reader works directly on the entry's bytes, which is why FinishStream must part it
      // from them.
      source_ = TapeMemorySource(entry->bytes_.data(), entry->bytes_.size());
    } else if (LoadBytes(entry, readBuf_, bits)) {
      // Bytes read from disk go to the shared buffer and the entry stays unloaded, so Close still
      // copies it from the old file.
      source_ = TapeMemorySource(readBuf_.data(), readBuf_.size());
    } else {
      RefuseRead(bits);
      return false;
    }
    in_.Restart(source_, version);
    in_.directory_ = entry->parent_;
    stream_ = &in_;
  } else {
    if (mode == entryWrite) {
      entry->bytes_.clear();
      entry->objects_ = entry->classes_ = 0;
    } else if (!entry->inMemory_ && !LoadBytes(entry, entry->bytes_, bits)) {
      RefuseWrite(bits);
      return false;
    }
    entry->inMemory_ = true;
    entry->version_ = version;
    sink_.bytes = &entry->bytes_;
    // The writer's counts go on from the entry's own when appending, and start at 0 after
    // entryWrite.
    out_.Restart(sink_, version, entry->objects_, entry->classes_);
    out_.directory_ = entry->parent_;
    stream_ = &out_;
    Changed();
  }
  openEntry_ = entry;
  openMode_ = mode;
  return true;
}

bool Catalog::Open(FileEntry* entry, unsigned mode) {
  // The default version is taken for a null entry only so that the pointer is not followed here.
  return Open(entry, mode, entry ? entry->version_ : iobuf::defaultVersion());
}

void Catalog::CloseStream() { FinishStream(); }

// ---------------------------------------------------------------------------------------------

bool Catalog::EntrySink::Put(const uint8_t* data, size_t n) {
  if (!bytes) return false;
  bytes->insert(bytes->end(), data, data + n);
  return true;
}

DirEntry* Catalog::NewDir(DirEntry* parent, const EntryName& name, unsigned char attribute, int32_t version) {
  // Entries are held through pointers, so their addresses hold while the list grows. Deleted ones
  // stay here too, until Reset or the end of the catalog.
  dirs_.emplace_back(new DirEntry(this, parent, name, attribute, version));
  Link(dirs_.back().get());
  return dirs_.back().get();
}

FileEntry* Catalog::NewFile(DirEntry* parent, const EntryName& name, unsigned char attribute,
                            int32_t version) {
  files_.emplace_back(new FileEntry(this, parent, name, attribute, version));
  Link(files_.back().get());
  return files_.back().get();
}

// Appends at the tail, which gives the creation order WriteFile walks in. Sequence numbers are not
// reused after a deletion, since Unlink leaves nextSeq_ alone.
void Catalog::Link(Entry* e) {
  DirEntry* p = e->parent_;
  e->seq_ = p->nextSeq_++;
  e->prev_ = p->last_;
  e->next_ = nullptr;
  if (p->last_)
    p->last_->next_ = e;
  else
    p->first_ = e;
  p->last_ = e;
  ++p->count_;
  ++liveCount_;
  index_->emplace(detail::NameKey(p, e->type_, e->name_), e);
}

void Catalog::Unlink(Entry* e) {
  // The entry leaves its directory's list but keeps its successor, through which an iterator
  // standing on it goes on (entry.cpp).
  DirEntry* p = e->parent_;
  (e->prev_ ? e->prev_->next_ : p->first_) = e->next_;
  (e->next_ ? e->next_->prev_ : p->last_) = e->prev_;
  --p->count_;
  // Everything below a directory dies with it, staying linked inside it.
  std::vector<Entry*> dying{e};
  // Only children are pushed, never the successor of the removed entry, so its siblings survive.
  // Each dying entry leaves the index under its own parent.
  while (!dying.empty()) {
    Entry* d = dying.back();
    dying.pop_back();
    d->alive_ = false;
    --liveCount_;
    index_->erase(detail::NameKey(d->parent_, d->type_, d->name_));
    if (FileEntry* f = d->AsFile()) {
      std::vector<uint8_t>().swap(f->bytes_);
      f->inMemory_ = true;
    } else {
      for (Entry* c = d->AsDir()->first_; c; c = c->next_) dying.push_back(c);
    }
  }
}

Entry* Catalog::Find(const DirEntry* dir, Entry::Type type, const EntryName& name) const {
  if (!name.IsValid()) return nullptr;
  auto it = index_->find(detail::NameKey(dir, type, name));
  return it == index_->end() ? nullptr : it->second;
}

// On failure the target is left empty, and bits tells unreadable bytes from bytes whose checksum
// does not match.
bool Catalog::LoadBytes(FileEntry* f, std::vector<uint8_t>& into, uint32_t& bits) {
  // The length was checked against the file's size when the catalog was opened.
  into.resize(static_cast<size_t>(f->length_));
  if (fd_ < 0 || !detail::ReadAt(fd_, dataStart_ + f->offset_, into.data(), into.size())) {
    into.clear();
    bits = tapeIoError;
    return false;
  }
  if (detail::Crc32(into.data(), into.size()) != f->crc_) {
    into.clear();
    bits = tapeBadFormat;
    return false;
  }
  return true;
}

void Catalog::FinishStream() {
  if (!openEntry_) return;
  if (openMode_ == entryRead) {
    // The reader must not reach the bytes once they may change: it goes on over nothing.
    uint32_t word = in_.ErrorWord();
    source_ = TapeMemorySource(nullptr, 0);
    in_.Restart(source_, in_.Version());
    // The error word is saved before Restart and put back, so a read error outlives the closing of
    // the entry.
    in_.error_ = word;
    in_.directory_ = openEntry_->parent_;
    // A buffer of 16 MiB or more is given back; a smaller one is kept for the next entry.
    if (readBuf_.capacity() >= kKeepReadBuffer) std::vector<uint8_t>().swap(readBuf_);
  } else {
    // The writer is closed before its counts are taken for the table.
    out_.Close();
    openEntry_->objects_ = out_.RegisteredCount();
    openEntry_->classes_ = out_.ClassCount();
  }
  openEntry_ = nullptr;
  openMode_ = 0;
}

void Catalog::RefuseRead(uint32_t bits) {
  source_ = TapeMemorySource(nullptr, 0);
  in_.Restart(source_, in_.Version());
  // The error is set after Restart, so that the restart cannot wipe it.
  in_.error_ = bits;
  stream_ = &in_;
}

void Catalog::RefuseWrite(uint32_t bits) {
  out_.Restart(noSink_, out_.Version(), 0, 0);
  out_.error_ = bits;
  stream_ = &out_;
}

// ---------------------------------------------------------------------------------------------

bool IsStreamGood(const iobuf& stream) {
  const Catalog* catalog = stream.GetCatalog();
  // A stream without a catalog is judged by its own state alone.
  return (!catalog || (catalog->State() & catalogErrorMask) == 0) && stream.Good();
}

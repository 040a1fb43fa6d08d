// The object stream: the binary form in which every persistent class is written and read.
//
// Byte framing (little-endian, fixed widths)
// ------------------------------------------
// Whole stream:   magic "VWTP" (4 bytes), version (int32), then the body.
//                 A bare body (reader over bytes with a chosen version) has no header.
// Primitives:     char, signed char, unsigned char, bool: 1 byte (a nonzero byte reads as true);
//                 int16/uint16: 2; int32/uint32/float: 4; double: 8; char16_t: 2.
// Strings:        std::string: uint32 byte count, then the bytes; std::u16string: uint32 unit
//                 count, then 2 bytes per unit. A `string*` is written as a string (null as "").
// Object pointer: one tag byte, then
//                 0  null
//                 1  back reference: uint32 index into the stream's object table
//                 2  new object, class by name: uint16 name length, name bytes,
//                    uint32 record length, record
//                 3  new object, class by index: uint32 class index (order in which class names
//                    first appeared in this stream), uint32 record length, record
//                 Every new object (tags 2 and 3) takes the next index of the object table, in the
//                 order the tags appear (before its record is read). The writer remembers an object
//                 by address only when its flag byte is nonzero (shared): a shared object is written
//                 once and referred to afterwards; an object whose flag is 0 is written in full at
//                 each reference (so that temporaries at a reused address stay apart), except that a
//                 reference to it from inside its own record (a cycle) is a back reference, which a
//                 reader turns into null and tapeCycle.
// Embedded object (writeObject): the same tags 0, 2 or 3 and record, but no table index is taken.
// Record:         whatever the class's Write wrote. The record length lets a reader skip a record
//                 of an unknown class, and bounds a class's Read: reads past the record's end give
//                 zeros and a failure bit; bytes a Read leaves unread are skipped.
// Nesting:        records nest at most tapeMaxDepth deep, counted as if every back reference
//                 stood for its object's records written in full: an object's height is 1 + the
//                 largest height of what its record holds (new objects, embedded records and
//                 objects referred back to), and a pointer inside a record at level L (the top
//                 level's records are at level 1) fits when L + height <= tapeMaxDepth. So a
//                 record at that depth holds no object pointer at all, not even a null one (its
//                 holder would stand in for the missing object one level deeper), nor an embedded
//                 record. A writer reports tapeDepth for a pointer that does not fit (a new
//                 object's becomes a null tag, a back reference is written as it is); a reader
//                 refuses the innermost object around it whole (its taker gets null, tapeDepth; a
//                 later back reference that fits may still take it). A record read with a failure
//                 is written back as its class writes what it made of it, which may hold an
//                 embedded record or a pointer where the damage stood: the reader counts it at
//                 least two levels high, so it refuses such a record at the deepest level. So
//                 what a reader hands out, written back in any order, nests no deeper than fits.
//
// Error word (reader and writer, 32 bits; ORed in, never cleared)
// ---------------------------------------------------------------
// The stream has failed when any bit outside 0x00100001 is set (word & 0xFFEFFFFE != 0); the
// bits are listed in TapeError below. Bit 0 alone says the reader has reached the end of its data.
// When the framing of a record is lost (a bad tag, class index, count or length), the reader
// drops the rest of that record and goes on after it: damage stays inside the record it hit.
//
// Ownership: objects a reader makes start with use count 0 and belong to whoever takes them. A
// taker that will not keep what readObjectPointer gave it (its cast failed, or it refuses the
// object) must not delete it, since a later back reference may hand the same object to a taker
// that keeps it: it calls Discard instead. The reader counts, per object, its hand-outs (the new
// object and each back reference to it) and its discards, and its destructor deletes exactly the
// objects whose every hand-out was discarded. RegisteredObject lists every object the reader
// made, once each; it is not a hand-out, so an object seen only through it may still be deleted
// by the reader's destructor when all its hand-outs were discarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vw3doc/detail/object_pool.h"

// The address checker must see each object on its own; every other build pools them.
#if !defined(VW_TAPE_POOL)
#if defined(__SANITIZE_ADDRESS__)
#define VW_TAPE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VW_TAPE_POOL 0
#endif
#endif
#endif
#if !defined(VW_TAPE_POOL)
#define VW_TAPE_POOL 1
#endif

class reader;
class writer;
class Catalog;
class DirEntry;
namespace tape_detail {
template <class X>
struct Maker;
template <class X>
struct Putter;
} // namespace tape_detail

constexpr int32_t TAPE_CURRENT_VERSION = 0x0590005C;

namespace tape_detail {
// Values are stored little-endian; on a big-endian host each is turned around.
template <class T>
inline void FromLittle(T& v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) {
    unsigned char c = b[i];
    b[i] = b[sizeof(T) - 1 - i];
    b[sizeof(T) - 1 - i] = c;
  }
  std::memcpy(&v, b, sizeof(T));
#else
  (void)v;
#endif
}
// A value stored unaligned with its own type. A byte copy may change anything, so after one the
// compiler loads the writer's position again; a store typed as T changes no pointer, and a run of
// values keeps the position in a register.
template <class T>
struct __attribute__((packed)) Unaligned {
  T v;
};
} // namespace tape_detail

// Error-word bits.
enum TapeError : uint32_t {
  tapeEndOfData = 0x00000001,    // the reader has reached the end of its data (not a failure alone)
  tapeTruncated = 0x00000002,    // a read ran past the end of the data or of its record: zeros given
  tapeUnknownClass = 0x00000004, // a class name not registered (reader), or an unregistered object (writer)
  tapeBadObject = 0x00000008,    // set by class readers: an object they need is missing
  tapeCycle = 0x00000010,        // a reference to an object whose own reading has not finished
  tapeDepth = 0x00000020,        // nesting deeper than tapeMaxDepth (see Nesting above): null given
  tapeBadCount = 0x00000040,     // a count or length larger than the bytes left
  tapeBadReference = 0x00000080, // a bad tag byte, object index or class index
  tapeIoError = 0x00000100,      // a file did not open, or the sink refused bytes
  tapeWrongClass = 0x00000200,   // an embedded record of another class than the object given
  tapeBadFormat = 0x00080000,    // not a stream of this format, or of a version newer than this build
  tapeSkipped = 0x00100000,      // notice: a record's reader left bytes unread; they were skipped
};
constexpr uint32_t tapeNoFailureMask = 0x00100001;
constexpr unsigned tapeMaxDepth = 512;
constexpr size_t tapeHeaderSize = 8;

// Empty tag of the constructors that build an empty object for a reader to fill.
struct TapeInit {};

// Root of every persistent object. Its data is one flag byte, 0 when built, which a writer sets
// just before writing a pointer to the object (nonzero: shared, write once).
class TapeBase {
public:
  TapeBase() : tapeFlag_(0) {}
  TapeBase(const TapeBase&) : tapeFlag_(0) {} // the flag belongs to the object, not its value
  TapeBase& operator=(const TapeBase&) { return *this; }
  virtual ~TapeBase();
  virtual void dummy();

  // Persistent objects come from small-block pools (platform/vw3doc/detail/object_pool.h), each
  // still deleted on its own; a build with the address checker takes them from operator new, so
  // that the checker sees every object. Inline, so that a class's new costs a free-list pop.
  static void* operator new(size_t size) {
#if VW_TAPE_POOL
    return detail::PoolAllocate(size);
#else
    return ::operator new(size);
#endif
  }
  static void operator delete(void* p, size_t size) noexcept {
#if VW_TAPE_POOL
    detail::PoolFree(p, size);
#else
    (void)size;
    ::operator delete(p);
#endif
  }

  unsigned char GetFlag() const { return tapeFlag_; }
  void SetFlag(unsigned char flag) { tapeFlag_ = flag; }

private:
  unsigned char tapeFlag_;
};

// Registration of one persistent class under its explicit name. Built at library load, removed
// from the registry by its destructor at unload. `create` makes an empty object (use count 0);
// `cast` gives the object as the class (null for another class): `read` and `write` receive
// exactly what `cast` returns. `type` (optional) lets writers find the class of an object
// without making a sample; without it the class makes one object once to learn its type.
class TapeClass {
public:
  using CreateFn = TapeBase* (*)();
  using CastFn = void* (*)(const TapeBase*);
  using ReadFn = void (*)(reader&, void*);
  using WriteFn = void (*)(writer&, void*);
  // Makes, enters and reads a new object whose record, from `record` to `recordEnd`, lies whole in
  // the reader's current chunk (TAPE_REGISTER's classes: the reader's common case in one call).
  using MakeFn = TapeBase* (*)(reader&, const uint8_t* record, const uint8_t* recordEnd);
  // Writes a new object (`as` is what `cast` gave for `obj`) whose framing the writer has checked to
  // fit its buffer at `at` (TAPE_REGISTER's classes: the writer's common case in one call).
  using PutFn = void (*)(writer&, const TapeBase* obj, const void* as, uint8_t* at);

  TapeClass(const char* name, CreateFn create, CastFn cast, ReadFn read, WriteFn write,
            const std::type_info* type = nullptr, MakeFn make = nullptr, PutFn put = nullptr);
  ~TapeClass();
  TapeClass(const TapeClass&) = delete;
  TapeClass& operator=(const TapeClass&) = delete;

  const std::string& Name() const { return name_; }
  CreateFn Create() const { return create_; }
  CastFn Cast() const { return cast_; }
  ReadFn Read() const { return read_; }
  WriteFn Write() const { return write_; }
  MakeFn Make() const { return make_; }
  PutFn Put() const { return put_; }

  // The class registered under `name` (the latest one when several are), or null.
  static const TapeClass* Find(const std::string& name);
  // The registered class whose objects have exactly the dynamic type of `obj`, or null.
  static const TapeClass* FindOf(const TapeBase* obj);
  // Changes whenever a class is removed, so that a remembered class can be checked.
  static uint64_t Generation();

private:
  friend struct TapeRegistry;
  std::string name_;
  CreateFn create_;
  CastFn cast_;
  ReadFn read_;
  WriteFn write_;
  mutable const std::type_info* type_;
  MakeFn make_;
  PutFn put_;
};

// Byte source of a reader: a memory block, a file, later a catalog entry.
class TapeSource {
public:
  virtual ~TapeSource();
  // Hands out the next chunk of bytes (valid until the next call) and its size; 0 at the end.
  virtual size_t Next(const uint8_t*& data) = 0;
  // Bytes not yet handed out.
  virtual uint64_t Left() const = 0;
  // True when the source could be opened.
  virtual bool IsOpen() const { return true; }
};

// Byte sink of a writer.
class TapeSink {
public:
  virtual ~TapeSink();
  // Appends n bytes; false when they could not be stored.
  virtual bool Put(const uint8_t* data, size_t n) = 0;
  virtual bool IsOpen() const { return true; }
};

class TapeMemorySource : public TapeSource {
public:
  TapeMemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  size_t Next(const uint8_t*& data) override;
  uint64_t Left() const override { return size_; }

private:
  const uint8_t* data_;
  size_t size_;
};

// Reads a plain file; IsOpen() false when it could not be opened.
class TapeFileSource : public TapeSource {
public:
  explicit TapeFileSource(const char* path);
  ~TapeFileSource() override;
  size_t Next(const uint8_t*& data) override;
  uint64_t Left() const override { return left_; }
  bool IsOpen() const override { return file_ != nullptr; }

private:
  std::FILE* file_;
  uint64_t left_;
  std::vector<uint8_t> buf_;
};

// Writes (creates or truncates) a plain file; IsOpen() false when it could not be created.
class TapeFileSink : public TapeSink {
public:
  explicit TapeFileSink(const char* path);
  ~TapeFileSink() override;
  bool Put(const uint8_t* data, size_t n) override;
  bool IsOpen() const override { return file_ != nullptr; }
  // Flushes and closes the file; false when anything failed. Put fails afterwards.
  bool Close();

private:
  std::FILE* file_;
  bool ok_;
};

// State shared by readers and writers: the version and the error word, and for the streams of a
// catalog the catalog and the directory of the entry opened last.
class iobuf {
public:
  int32_t Version() const { return version_; }
  uint32_t ErrorWord() const { return error_; }
  void SetError(uint32_t bits) {
    error_ |= bits;
    if (bits & ~tapeNoFailureMask) ++failures_;
  }
  bool Good() const { return (error_ & ~tapeNoFailureMask) == 0; }
  static int32_t defaultVersion() { return TAPE_CURRENT_VERSION; }
  // The catalog whose stream this is; null for streams over memory and plain files.
  Catalog* GetCatalog() const { return catalog_; }
  // The directory holding the entry opened last on this stream; null before the first opening.
  DirEntry* GetDirectory() const { return directory_; }

protected:
  explicit iobuf(int32_t version)
      : version_(version), error_(0), failures_(0), catalog_(nullptr), directory_(nullptr) {}
  int32_t version_;
  uint32_t error_;
  uint64_t failures_; // SetError calls with a failure bit, so that a record can tell one of its own

private:
  friend class Catalog;
  Catalog* catalog_;
  DirEntry* directory_;
};

class reader : public iobuf {
public:
  // Whole stream in memory (header first). The bytes must outlive the reader.
  reader(const void* data, size_t size);
  // Bare body bytes read as a stream of the given version (no header).
  reader(const void* data, size_t size, int32_t version);
  // Whole stream from a source (header first); the source must outlive the reader.
  explicit reader(TapeSource& source);
  // Bare body from a source at the given version.
  reader(TapeSource& source, int32_t version);
  // A stream file (header first), as writer(file, 2, nullptr) writes it. Only mode 1 with no
  // catalog opens it (a catalog's entries open through the catalog's own streams); any other
  // mode or a catalog gives a stream with tapeIoError, as does a file that does not open.
  reader(const char* file, int mode, Catalog* catalog);
  ~reader();
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;

  reader& operator>>(char& v);
  reader& operator>>(signed char& v);
  reader& operator>>(unsigned char& v);
  reader& operator>>(bool& v);
  reader& operator>>(int16_t& v);
  reader& operator>>(uint16_t& v);
  reader& operator>>(int32_t& v);
  reader& operator>>(uint32_t& v);
  reader& operator>>(char16_t& v);
  reader& operator>>(float& v);
  reader& operator>>(double& v);
  // Empty on failure (count beyond the bytes left, or truncation).
  reader& operator>>(std::string& v);
  reader& operator>>(std::u16string& v);
  // Always a new string owned by the caller (empty on failure); a string held before is not freed.
  reader& operator>>(std::string*& v);

  // Reads exactly n raw bytes; true on success. On a short stream: false, the n bytes zeroed.
  bool getln(void* data, size_t n);

  // The next object reference: null, an object read earlier from this stream, or a new object
  // made by its class and filled by its Read. Use counts are left alone: the caller casts and,
  // when the cast is not null, takes its use. Null with an error bit for an unknown class, a
  // cycle, a bad reference or too deep nesting.
  TapeBase* readObjectPointer();
  // Gives back an object that readObjectPointer handed out and the caller will not keep (no use
  // count taken): once every hand-out of it is discarded, the reader's destructor deletes it; an
  // object some taker kept (a hand-out not discarded) is never deleted. Null and objects this
  // reader did not make are ignored. Call it once per hand-out, never for an object kept.
  void Discard(TapeBase* obj);
  // As the stream's SetError; a light record being read is made whole first, so that its end
  // counts the failure as the general way does.
  void SetError(uint32_t bits) {
    LeanCheck();
    iobuf::SetError(bits);
  }
  // The object as a T, as dynamic_cast gives it (null for null and for an object of another class),
  // for an object this reader handed out. The answer for a pair of T and the object's dynamic type is
  // remembered, so that reading many objects of one class walks the class hierarchy once, not once
  // per object and base (which compares type names as strings across the libraries).
  template <class T>
  T* As(TapeBase* obj);
  // Fills `obj` from an embedded record written by writeObject. A record of another class is
  // skipped (tapeWrongClass); a null record leaves obj unchanged. obj may be null (record skipped).
  void readObject(TapeBase* obj);

  // True when `count` items of at least `minBytesPerItem` bytes each (0 counts as 1) fit in the
  // bytes left of the current record; otherwise false, tapeBadCount, and the rest of the record is
  // dropped (later reads in it give zeros). Call before allocating for a stored count.
  bool CheckCount(uint64_t count, size_t minBytesPerItem);
  // Bytes left for the current record (or the stream, outside any record).
  uint64_t BytesLeft() const;

  // The object table: objects in the order they appeared (null entries included).
  uint32_t RegisteredCount() const { return tableCount_; }
  // Appends null entries until the table holds `count` (nothing when it holds as many already),
  // so that the indexes of later objects line up with a table counted elsewhere.
  void AddNullEntries(uint32_t count);
  // The object at a table index, null for a null entry or an index not in the table.
  TapeBase* RegisteredObject(uint32_t index) const;
  // Enters an object another stream read (of another entry of the same catalog) at table index
  // `index`, so that back references to that index give it: references across the entries of a
  // catalog. The reader never deletes it (the caller keeps it alive for the reader's life, or
  // until the next Restart) and does not count its hand-outs. Ignored for null, or for an index
  // below the table's count (entries are entered in increasing order, before the body's own).
  void AddKnownEntry(uint32_t index, TapeBase* obj);

private:
  friend class Catalog;
  template <class X>
  friend struct tape_detail::Maker;
  struct Entry {
    // Built in place field by field: a braced temporary is stored to the stack in pieces and
    // loaded back whole, which stalls.
    // Constant neighbours next to each other, so that they are stored together.
    Entry(TapeBase* o, uint32_t i, uint16_t h = 0)
        : obj(o), index(i), height(h), refused(false), unused(0), handed(1), discarded(0) {}
    TapeBase* obj;
    uint32_t index;
    uint16_t height; // levels of records it stands for (see Nesting above); 0 while its record is read
    bool refused;    // its record needed a level more than fits: never handed out again
    uint8_t unused;
    uint32_t handed;    // times readObjectPointer gave obj out (UINT32_MAX: too many, always kept)
    uint32_t discarded; // times obj was given back through Discard
  };
  // The object table's storage: plain entries appended at the end, the memory grown by doubling;
  // an append is a compare and a store where a vector's call would not be inlined.
  class EntryTable {
  public:
    EntryTable() = default;
    ~EntryTable() { std::free(data_); }
    EntryTable(const EntryTable&) = delete;
    EntryTable& operator=(const EntryTable&) = delete;
    size_t size() const { return static_cast<size_t>(next_ - data_); }
    // True when position i is in the table, without dividing by the entry's size.
    bool Holds(size_t i) const {
      return i * sizeof(Entry) <
             static_cast<size_t>(reinterpret_cast<const char*>(next_) - reinterpret_cast<const char*>(data_));
    }
    size_t capacity() const { return static_cast<size_t>(limit_ - data_); }
    Entry& operator[](size_t i) { return data_[i]; }
    const Entry& operator[](size_t i) const { return data_[i]; }
    Entry* begin() { return data_; }
    Entry* end() { return next_; }
    const Entry* begin() const { return data_; }
    const Entry* end() const { return next_; }
    void clear() { next_ = data_; }
    void swap(EntryTable& other) {
      std::swap(data_, other.data_);
      std::swap(next_, other.next_);
      std::swap(limit_, other.limit_);
    }
    Entry& Append(TapeBase* obj, uint32_t index, uint16_t height = 0) {
      if (next_ == limit_) Grow();
      Entry* e = new (next_) Entry(obj, index, height);
      ++next_;
      return *e;
    }

  private:
    void Grow(); // bad_alloc as operator new when memory runs out
    Entry* data_ = nullptr;
    Entry* next_ = nullptr;  // past the last entry
    Entry* limit_ = nullptr; // past the memory
  };
  // A class as this stream numbers it. What one class's Create makes is of one type, at one offset
  // from its TapeBase part: the first object's cast gives the offset, each later one is checked to
  // be of that type.
  struct ClassSlot {
    const TapeClass* cls; // null for a name not registered
    TapeClass::CreateFn create;
    TapeClass::ReadFn read;
    const std::type_info* castType; // null until the offset is known
    std::ptrdiff_t castOffset;
    TapeClass::MakeFn make; // the class's own, or MakeInGeneral
    void* unused[2];        // a power of two in size, so that the count of slots is a shift
  };
  void Init(TapeSource* source, bool header, int32_t version);
  // Starts over on a bare body at `version`: the objects of the earlier stream are left as the
  // destructor leaves them, the object and class tables start empty and the error word is 0.
  void Restart(TapeSource& source, int32_t version);
  void ReleaseObjects();
  bool Take(void* dst, size_t n);
  bool Refill();
  bool SkipBytes(uint64_t n);
  uint64_t Position() const { return consumed_ + static_cast<uint64_t>(cur_ - chunk_); }
  uint64_t AvailableToEnd() const;
  template <class T>
  T TakeValue();
  template <class T>
  T TakeValueSlow();
  template <class T>
  bool TakeInto(T& v);
  // Reads the class reference after `tag` and makes it the current class (lastClassIndex_).
  bool ReadClassRef(uint8_t tag);
  Entry* FindEntry(uint32_t index);
  // The entry of `index` at its own place in the table (no null entry before it), or null.
  Entry* EntryInPlace(uint32_t index) {
    return table_.Holds(index) && table_[index].index == index ? &table_[index] : nullptr;
  }
  Entry* FindEntrySlow(uint32_t index);
  void* CastCreated(uint32_t classIndex, TapeBase* obj);
  void* CastCreatedSlow(uint32_t classIndex, TapeBase* obj);
  // Per thread: the table memory the last reader left (see the writer's spare buffer).
  static EntryTable* SpareTable(); // null once the thread's spares are gone (at its exit)
  // The new object of the current class whose record of `length` bytes (known to fit) follows.
  TapeBase* ReadNewObject(uint64_t length);
  TapeBase* ReadNewFast(uint32_t classIndex, uint64_t length);
  // Enters the read object's height in its table entry at `at`; null when its record was refused.
  TapeBase* EndNewObject(TapeBase* obj, size_t at, unsigned height, bool outerTooDeep);
  // What a record's reading changes of the reader, kept to be restored at its end.
  struct RecordFrame {
    uint64_t limit;
    const uint8_t* stop;
    const uint8_t* fast;
    const uint8_t* chunk;
    const uint8_t* end; // the record's end when it lies whole in the chunk, else null
    unsigned below;
    uint64_t failures;
    size_t at; // for a light record made whole: its object's table position
  };
  void BeginRecord(RecordFrame& f, uint64_t length);
  // Ends the record (skipping what its reader left) and gives its height (see Nesting above).
  unsigned EndRecord(const RecordFrame& f);
  // A made object's end when its record took more than inline reads (see tape_detail::Maker).
  TapeBase* EndMadeObject(TapeBase* obj);
  // Turns the light record being read into a whole one (its frame on frames_), as if it had been
  // begun so. Everything but the inline reads calls it first (LeanCheck), since only they are
  // right with the light record's bounds alone.
  void Materialize();
  void LeanCheck() {
    if (leanEnd_) Materialize();
  }
  __attribute__((noinline)) TapeBase* ReadObjectPointerInLean();
  // readObjectPointer without a class's own function, and its general way.
  __attribute__((noinline)) TapeBase* ReadObjectPointerSlow();
  // The make of a class without a function of its own: the general way, from the framing on.
  static TapeBase* MakeInGeneral(reader& r, const uint8_t* record, const uint8_t* recordEnd);
  __attribute__((noinline)) TapeBase* ReadBackRef();
  __attribute__((noinline)) TapeBase* ReadPointer();
  // Reads the record and gives its height (see Nesting above).
  unsigned ReadRecordInto(TapeClass::ReadFn read, void* obj, uint64_t length);
  void TooDeep();
  void Abandon();
  void CheckEnd();
  void UpdateStop();

  TapeMemorySource ownSource_;
  std::unique_ptr<TapeSource> fileSource_;
  TapeSource* source_;
  const uint8_t* chunk_; // start of the current chunk
  const uint8_t* cur_;   // next byte
  const uint8_t* end_;   // end of the current chunk
  const uint8_t* stop_;  // end of the current chunk within the current record
  // How far inline reads go: stop_, or one byte short of it when it is the chunk's end, so that
  // only Take reaches the end of a chunk and notes the end of the data.
  const uint8_t* fast_;
  const uint8_t* FastFor(const uint8_t* stop) const { return stop && stop == end_ ? stop - 1 : stop; }
  void SetStop(const uint8_t* stop) {
    stop_ = stop;
    fast_ = FastFor(stop);
  }
  bool InFastReach(size_t n) const { return fast_ - cur_ >= static_cast<std::ptrdiff_t>(n); }
  uint64_t consumed_; // bytes before chunk_
  uint64_t limit_;    // absolute end of the current record (or of everything)
  unsigned depth_;
  bool tooDeep_;   // the record being read asked for a level beyond tapeMaxDepth
  unsigned below_; // the largest height of what the record being read holds so far
  EntryTable table_;
  bool anyDiscarded_; // some entry's discarded count is not 0
  uint32_t tableCount_;
  std::vector<ClassSlot> classes_;
  uint32_t classCount_;     // classes_.size(), at hand
  uint32_t lastClassIndex_; // index of the class read last
  // Table position of each object, for Discard: built only once something is discarded, and
  // brought up to date at each Discard (the latest entry wins when an address was reused).
  std::unordered_map<const TapeBase*, size_t> positions_;
  size_t positioned_; // entries of table_ already in positions_
  // A light record: a new object's record, which ends before the chunk does, begun with only fast_
  // set to its end (leanEnd_); stop_, the limit, the depth and the heights are still the enclosing
  // record's (its fast_ follows from its stop_), its object the table's last entry, and no failure
  // counted since it began (SetError makes it whole first). Null when none is being read. At most
  // one at a time: any call but an inline read makes it whole first.
  const uint8_t* leanEnd_;
  std::vector<RecordFrame> frames_; // frames of light records made whole, innermost last
  // As's answers: a direct-mapped table by the pair of types, an entry overwritten by the next pair
  // that maps to its place.
  struct CastMemo {
    const std::type_info* target; // null: empty
    const std::type_info* type;   // the dynamic type of the objects
    std::ptrdiff_t offset;        // from the object's TapeBase part to its T part, or kNotCast
  };
  static constexpr std::ptrdiff_t kNotCast = PTRDIFF_MIN;
  static constexpr unsigned kCastMemoBits = 5;
  static CastMemo& Memo(CastMemo* memos, const std::type_info* target, const std::type_info* type) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(target) ^ (reinterpret_cast<uintptr_t>(type) * 3);
    return memos[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCastMemoBits)];
  }
  CastMemo casts_[1u << kCastMemoBits] = {};
};

class writer : public iobuf {
public:
  // Memory stream with its header, at the current version (or a chosen one, for tests).
  explicit writer(int32_t version = TAPE_CURRENT_VERSION);
  // Stream into a sink (header first); the sink must outlive the writer. Bytes go to the sink
  // between top-level objects and at Flush or destruction.
  explicit writer(TapeSink& sink, int32_t version = TAPE_CURRENT_VERSION);
  // Creates or truncates a stream file and writes the stream into it (header first). Only mode 2
  // with no catalog opens it; any other mode or a catalog gives a stream with tapeIoError whose
  // bytes go nowhere, as does a file that cannot be created.
  writer(const char* file, int mode, Catalog* catalog);
  ~writer();
  writer(const writer&) = delete;
  writer& operator=(const writer&) = delete;

  writer& operator<<(char v);
  writer& operator<<(signed char v);
  writer& operator<<(unsigned char v);
  writer& operator<<(bool v);
  writer& operator<<(int16_t v);
  writer& operator<<(uint16_t v);
  writer& operator<<(int32_t v);
  writer& operator<<(uint32_t v);
  writer& operator<<(char16_t v);
  writer& operator<<(float v);
  writer& operator<<(const double& v);
  writer& operator<<(const std::string& v);
  writer& operator<<(const std::u16string& v);
  writer& operator<<(const char* v);        // as a std::string; null as ""
  writer& operator<<(const std::string* v); // as a std::string; null as ""

  // Writes exactly n raw bytes.
  void putln(const void* data, size_t n);

  // Writes a reference: null, a back reference to a shared object written before, or the
  // object itself (its class, then its record). An object of an unregistered class is written
  // as null with tapeUnknownClass.
  void writeObjectPointer(const TapeBase* obj);
  // Writes `obj` embedded in place (its class and record, no table entry); null writes a null tag.
  void writeObject(const TapeBase* obj);

  // Crafting facility (tests, converters): opens a new-object record of the named class, whose
  // body the caller writes with the primitives; EndRecord closes it. Takes a table index.
  void BeginRecord(const char* className);
  void EndRecord();

  // Count of objects entered into this stream's object table (null entries included).
  uint32_t RegisteredCount() const { return tableCount_; }
  // Makes the next object take index `count` at least, as a reader's AddNullEntries expects.
  void AddNullEntries(uint32_t count) {
    LeanCheck(); // a light record's index is the last taken
    if (count > tableCount_) tableCount_ = count;
  }
  // Enters a shared object (flag set) written by another stream at table index `index`, so that
  // this stream writes back references to it, as a reader's AddKnownEntry resolves them. Ignored
  // for null, an object not flagged shared or entered already, or an index below the table's count.
  void AddKnownEntry(uint32_t index, const TapeBase* obj);

  // The bytes not yet handed to a sink: for a memory writer the whole stream, header included.
  // The reference is valid until the next write.
  const std::vector<uint8_t>& Bytes() const;
  // Hands the buffered bytes to the sink (memory writers keep them). False on a sink failure.
  bool Flush();
  // Ends the stream: closes the records left open and hands every byte to the sink; a stream file
  // is then closed. False (tapeIoError) when not every byte was stored. A sink writer fails every
  // later write (tapeIoError at the next hand-over); a memory writer keeps its bytes.
  bool Close();

private:
  friend class Catalog;
  template <class X>
  friend struct tape_detail::Putter;
  // Starts over on a bare body (no header) into `sink` at `version`, whose object table and class
  // list continue from `objects` and `classes` (0 for a new body), with the error word 0.
  void Restart(TapeSink& sink, int32_t version, uint32_t objects, uint32_t classes);
  // Class names this body has numbered, counted from the start of the whole body.
  uint32_t ClassCount() const { return classBase_ + static_cast<uint32_t>(classes_.size()); }
  template <class T>
  void PutValue(T v);
  // PutValue's way when the value does not fit as the buffer stands; by value, so that the
  // common case keeps the value in a register.
  template <class T>
  void PutValueSlow(T v);
  void PutBytes(const void* data, size_t n);
  void WriteClassRef(const TapeClass* cls);
  void WriteClassRefSlow(const TapeClass* cls);
  void WriteClassRefByName(const std::string& name);
  size_t OpenRecord();
  void CloseRecord(size_t lengthAt);
  // Writes the record and gives its height (see Nesting above).
  unsigned WriteRecord(const TapeClass* cls, const TapeBase* obj);
  const TapeClass* ClassOf(const TapeBase* obj);
  // writeObjectPointer's common case for a class without a function of its own, and its general way.
  __attribute__((noinline)) void WriteNew(const TapeBase* obj);
  __attribute__((noinline)) void WritePointer(const TapeBase* obj);
  // Turns the light record being written into a whole one, as if it had been begun so (see leanObj_).
  void Materialize();
  void LeanCheck() {
    if (leanObj_) Materialize();
  }
  __attribute__((noinline)) void WritePointerInLean(const TapeBase* obj);
  // Writes the back reference of a shared object written before (a reference too deep noted as
  // the general way notes it); false, nothing written, for any other object.
  __attribute__((noinline)) bool WriteKnownShared(const TapeBase* obj);
  // A put object's end when its record took more than inline writes (see tape_detail::Putter).
  void EndPutObject();
  const TapeClass* ClassOfSlow(const std::type_info& type, const TapeBase* obj);

  TapeSink* sink_;
  std::unique_ptr<TapeFileSink> fileSink_;
  mutable std::vector<uint8_t> buf_; // bytes [0, Used()) are the stream's
  mutable uint8_t* pos_;             // the next byte in buf_
  size_t Used() const { return static_cast<size_t>(pos_ - buf_.data()); }
  // A value ending at or before this position is copied in place; beyond it PutBytes grows the
  // buffer or hands bytes to the sink. Kept by SetFastLimit whenever buf_ or sink_ changes.
  mutable uint8_t* fastEnd_;
  void SetFastLimit() const;
  std::vector<size_t> open_; // length positions of the records open
  unsigned depth_;
  unsigned below_; // the largest height of what the record being written holds so far
  uint32_t tableCount_;
  uint32_t classBase_; // class indexes taken by the earlier part of a body being continued
  struct Shared {
    uint32_t index;
    unsigned height; // 0 while its record is being written
  };
  // The shared objects written, by address: open addressing over a power of two of slots, at most
  // half of them used, so that a look-up is a multiplication and a probe or two.
  class SharedTable {
  public:
    SharedTable() = default;
    ~SharedTable() { std::free(slots_); }
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;
    Shared* Find(const TapeBase* obj) {
      if (!mask_) return nullptr;
      for (size_t i = Home(obj);; i = (i + 1) & mask_) {
        if (slots_[i].obj == obj) return &slots_[i].shared;
        if (!slots_[i].obj) return nullptr;
      }
    }
    void Insert(const TapeBase* obj, Shared shared); // obj not in the table yet
    // Empties the table; a large one gives its memory back.
    void Clear();

  private:
    struct Slot {
      const TapeBase* obj; // null: empty
      Shared shared;
    };
    size_t Home(const TapeBase* obj) const {
      return static_cast<size_t>((reinterpret_cast<uintptr_t>(obj) * 0x9E3779B97F4A7C15ull) >> shift_) &
             mask_;
    }
    void Grow();
    Slot* slots_ = nullptr;
    size_t mask_ = 0; // slot count - 1, 0 before the first insert
    unsigned shift_ = 64;
    size_t count_ = 0;
  };
  SharedTable objects_;
  std::unordered_map<std::string, uint32_t> classes_;
  std::unordered_map<const TapeClass*, uint32_t> classIndex_;      // saves hashing names per object
  std::vector<std::pair<const TapeBase*, uint32_t>> unsharedOpen_; // unshared objects being written
  const std::type_info* lastType_; // the class of the previous object, most often the next one's
  const TapeClass* lastClass_;
  uint64_t lastGeneration_;
  std::ptrdiff_t lastCastOffset_; // lastClass_'s cast of an object of lastType_, as a byte offset
  bool lastCastKnown_;
  const TapeClass* lastRefClass_; // the class whose index WriteClassRef wrote last
  uint32_t lastRefIndex_;
  // The class's own function for the next object of lastType_ when the cast and the class index are
  // known (see writeObjectPointer), else null; kept by UpdateLastPut whenever those change.
  TapeClass::PutFn lastPut_;
  void UpdateLastPut() {
    lastPut_ = lastCastKnown_ && lastClass_ && lastClass_ == lastRefClass_ ? lastClass_->Put() : nullptr;
  }
  // One bit per hash of the objects in objects_: most objects are not shared, and a clear bit
  // answers for them without a look-up in the map.
  std::vector<uint64_t> sharedBits_;
  const uint64_t* sharedWords_ = nullptr; // sharedBits_'s words once it has any
  bool MaybeShared(const TapeBase* obj) const;
  void MarkShared(const TapeBase* obj);
  void* CastFor(const TapeClass* cls, const TapeBase* obj);
  // A light record: a new object's record begun with nothing but its framing written (at leanAt_),
  // the depth, the heights and the objects being written still the enclosing record's, its index
  // the last taken. Null when none is being written. At most one at a time: any call but an inline
  // write makes it whole.
  const TapeBase* leanObj_;
  uint8_t* leanAt_;
  struct Frame {
    size_t lengthAt;
    unsigned below;
  };
  std::vector<Frame> frames_; // frames of light records made whole, innermost last
};

// TAPE_REGISTER(X) registers class X under the name "X". X needs X(TapeInit), static void
// Read(reader&, X*) and static void Write(writer&, const X*). Write it once, at namespace scope,
// in one .cpp. TAPE_REGISTER_NAMED(X, "Name", Id) does the same under a chosen stored name, for a
// qualified X (Id: any identifier unique in that .cpp).
#define TAPE_REGISTER_NAMED(X, NAME, ID)                                                                     \
  static TapeBase* TapeCreate_##ID() { return new X(TapeInit()); }                                           \
  static void* TapeCast_##ID(const TapeBase* b) { return const_cast<X*>(dynamic_cast<const X*>(b)); }        \
  static void TapeRead_##ID(reader& r, void* p) { X::Read(r, static_cast<X*>(p)); }                          \
  static void TapeWrite_##ID(writer& w, void* p) { X::Write(w, static_cast<const X*>(p)); }                  \
  static TapeClass tapeClass_##ID(NAME, TapeCreate_##ID, TapeCast_##ID, TapeRead_##ID, TapeWrite_##ID,       \
                                  &typeid(X), &tape_detail::Maker<X>::Make, &tape_detail::Putter<X>::Put)
#define TAPE_REGISTER(X) TAPE_REGISTER_NAMED(X, #X, X)

namespace tape_detail {
// The reader's common case for a class of TAPE_REGISTER, in the class's own function: the object
// made, entered in the table and read as a light record (only the bounds of inline reads set; see
// reader::leanEnd_), and when its Read used nothing but inline reads, the record ended in a few
// stores; otherwise the reader's careful end. The reader calls it only outside a refused record,
// with a table index left and the record whole in its chunk, ending before the chunk does.
template <class X>
struct Maker {
  static TapeBase* Make(reader& r, const uint8_t* record, const uint8_t* recordEnd) {
    X* const made = new X(TapeInit());
    TapeBase* const obj = made;
    // Entered one level high, as the common end leaves it: Materialize marks it as being read.
    r.table_.Append(obj, r.tableCount_++, 1);
    // The enclosing bound stays in a register for the common end; Materialize finds it from stop_.
    const uint8_t* const fast = r.fast_;
    r.leanEnd_ = recordEnd;
    r.fast_ = recordEnd; // not the chunk's end
    // Stored last, so that the first read takes the position from a register, not from memory.
    r.cur_ = record;
    X::Read(r, made);
    if (r.leanEnd_ && r.cur_ == recordEnd) {
      // Nothing but inline reads, all of the record, no failure: it holds no object, so it stands
      // one level high.
      r.leanEnd_ = nullptr;
      r.fast_ = fast;
      if (r.below_ == 0) r.below_ = 1;
      return obj;
    }
    return r.EndMadeObject(obj);
  }
};

// The writer's common case for a class of TAPE_REGISTER, in the class's own function: the framing
// and the record written as a light record (see writer::leanObj_), and when its Write used nothing
// but inline writes, the length patched in place; otherwise the writer's careful end. The writer
// calls it only for an object it enters nowhere (not shared, not being written), of the class and
// cast it met last, outside a refused record, with a table index left and the framing in reach.
template <class X>
struct Putter {
  static void Put(writer& w, const TapeBase* obj, const void* as, uint8_t* at) {
    at[0] = 3; // new object, class by index
    uint32_t classIndex = w.lastRefIndex_;
    FromLittle(classIndex);
    reinterpret_cast<Unaligned<uint32_t>*>(at + 1)->v = classIndex;
    w.leanObj_ = obj;
    ++w.tableCount_;
    w.leanAt_ = at;
    // Stored last, so that the first write takes the position from a register, not from memory.
    w.pos_ = at + 9;
    X::Write(w, static_cast<const X*>(as));
    const size_t length = static_cast<size_t>(w.pos_ - (at + 9));
    if (w.leanObj_ && length <= UINT32_MAX) {
      // Nothing but inline writes, which stay short of a sink's hand-over: the record holds no
      // object, so it stands one level high.
      w.leanObj_ = nullptr;
      uint32_t field = static_cast<uint32_t>(length);
      FromLittle(field);
      reinterpret_cast<Unaligned<uint32_t>*>(at + 5)->v = field;
      if (w.below_ == 0) w.below_ = 1;
      return;
    }
    w.EndPutObject();
  }
};
} // namespace tape_detail

// ---------------------------------------------------------------------------------------------
// The primitives are inline: a class's Read or Write is mostly a run of them, and a call each
// costs as much as the copy.

template <class T>
inline bool reader::TakeInto(T& v) {
  if (InFastReach(sizeof(T))) {
    std::memcpy(&v, cur_, sizeof(T));
    cur_ += sizeof(T);
  } else if (!Take(&v, sizeof(T))) {
    return false; // v is zero
  }
  tape_detail::FromLittle(v);
  return true;
}

template <class T>
inline T reader::TakeValue() {
  const uint8_t* const at = cur_;
  // As addresses, so that the bound is one add and one compare.
  if (reinterpret_cast<uintptr_t>(at) + sizeof(T) <= reinterpret_cast<uintptr_t>(fast_)) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    cur_ = at + sizeof(T);
    tape_detail::FromLittle(v);
    return v;
  }
  return TakeValueSlow<T>();
}

inline reader& reader::operator>>(char& v) {
  v = static_cast<char>(TakeValue<uint8_t>());
  return *this;
}
inline reader& reader::operator>>(signed char& v) {
  v = static_cast<signed char>(TakeValue<uint8_t>());
  return *this;
}
inline reader& reader::operator>>(unsigned char& v) {
  v = TakeValue<uint8_t>();
  return *this;
}
inline reader& reader::operator>>(bool& v) {
  v = TakeValue<uint8_t>() != 0;
  return *this;
}
inline reader& reader::operator>>(int16_t& v) {
  v = TakeValue<int16_t>();
  return *this;
}
inline reader& reader::operator>>(uint16_t& v) {
  v = TakeValue<uint16_t>();
  return *this;
}
inline reader& reader::operator>>(int32_t& v) {
  v = TakeValue<int32_t>();
  return *this;
}
inline reader& reader::operator>>(uint32_t& v) {
  v = TakeValue<uint32_t>();
  return *this;
}
inline reader& reader::operator>>(char16_t& v) {
  v = static_cast<char16_t>(TakeValue<uint16_t>());
  return *this;
}
// A value assignment, not a byte copy: a copy into the caller's object may change anything, so
// the reader's position would be loaded again after it.
inline reader& reader::operator>>(float& v) {
  v = __builtin_bit_cast(float, TakeValue<uint32_t>());
  return *this;
}
inline reader& reader::operator>>(double& v) {
  v = __builtin_bit_cast(double, TakeValue<uint64_t>());
  return *this;
}

template <class T>
inline T* reader::As(TapeBase* obj) {
  static_assert(!std::is_const<T>::value, "As gives a pointer to a changeable object");
  if (!obj) return nullptr;
  const std::type_info* const type = &typeid(*obj);
  const std::type_info* const target = &typeid(T);
  CastMemo& m = Memo(casts_, target, type);
  if (m.type == type && m.target == target) {
    if (m.offset == kNotCast) return nullptr;
    return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(obj) + m.offset));
  }
  T* const t = dynamic_cast<T*>(obj);
  m.target = target;
  m.type = type;
  m.offset = t ? static_cast<char*>(static_cast<void*>(t)) - reinterpret_cast<char*>(obj) : kNotCast;
  return t;
}

inline reader::Entry* reader::FindEntry(uint32_t index) {
  // Without null entries an object's index is its place in the table.
  if (Entry* e = EntryInPlace(index)) return e;
  return FindEntrySlow(index);
}

template <class T>
inline void writer::PutValue(T v) {
  tape_detail::FromLittle(v);
  // Through a local: a byte store may alias pos_ itself, which would be loaded again.
  uint8_t* const at = pos_;
  // As addresses, so that the bound is one add and one compare.
  if (reinterpret_cast<uintptr_t>(at) + sizeof(T) <= reinterpret_cast<uintptr_t>(fastEnd_)) {
    reinterpret_cast<tape_detail::Unaligned<T>*>(at)->v = v;
    pos_ = at + sizeof(T);
    return;
  }
  PutValueSlow(v);
}

template <class T>
__attribute__((noinline)) void writer::PutValueSlow(T v) {
  PutBytes(&v, sizeof(T));
}

inline writer& writer::operator<<(char v) {
  PutValue<uint8_t>(static_cast<uint8_t>(v));
  return *this;
}
inline writer& writer::operator<<(signed char v) {
  PutValue<uint8_t>(static_cast<uint8_t>(v));
  return *this;
}
inline writer& writer::operator<<(unsigned char v) {
  PutValue<uint8_t>(v);
  return *this;
}
inline writer& writer::operator<<(bool v) {
  PutValue<uint8_t>(v ? 1 : 0);
  return *this;
}
inline writer& writer::operator<<(int16_t v) {
  PutValue(v);
  return *this;
}
inline writer& writer::operator<<(uint16_t v) {
  PutValue(v);
  return *this;
}
inline writer& writer::operator<<(int32_t v) {
  PutValue(v);
  return *this;
}
inline writer& writer::operator<<(uint32_t v) {
  PutValue(v);
  return *this;
}
inline writer& writer::operator<<(char16_t v) {
  PutValue<uint16_t>(static_cast<uint16_t>(v));
  return *this;
}
inline writer& writer::operator<<(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutValue(bits);
  return *this;
}
inline writer& writer::operator<<(const double& v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutValue(bits);
  return *this;
}

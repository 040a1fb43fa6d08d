#include "platform/vw3doc/tape.h"

#include "platform/vw3doc/file_reading.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeindex>

using tape_detail::FromLittle;

namespace {

constexpr uint8_t kMagic[4] = {'V', 'W', 'T', 'P'};
constexpr uint8_t kTagNull = 0;
constexpr uint8_t kTagBackRef = 1;
constexpr uint8_t kTagNewByName = 2;
constexpr uint8_t kTagNewByIndex = 3;
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
// A file writer hands its bytes over between top-level objects once this much is buffered.
constexpr size_t kFlushThreshold = size_t(1) << 20;

// Where a closed writer's bytes go: nowhere, so that writing after Close fails.
class ClosedSink : public TapeSink {
public:
  bool Put(const uint8_t*, size_t) override { return false; }
  bool IsOpen() const override { return false; }
};
ClosedSink closedSink;

// The largest buffer a finished writer leaves to the next one on its thread. Fresh memory of
// that size costs a page fault per page on first use, which is most of what writing a large
// stream costs otherwise; a buffer beyond the cap is freed as before.
constexpr size_t kSpareCap = size_t(64) << 20;

// Set on a thread once its spares are destroyed (at its exit): a stream destroyed later on it, a
// static one at the program's end, keeps its memory to itself. Plain thread data, never destroyed.
__thread bool sparesGone = false;

struct SpareBuffer {
  std::vector<uint8_t> bytes;
  ~SpareBuffer() { sparesGone = true; }
};

// This thread's spare writer buffer; null once the thread's spares are gone.
std::vector<uint8_t>* ThreadSpareBuffer() {
  if (sparesGone) return nullptr;
  thread_local SpareBuffer spare;
  return &spare.bytes;
}

constexpr unsigned kSharedBitsLog = 16;

// Changes whenever a class is removed (TapeClass::Generation). A plain variable, zero before any
// constructor runs, so that writers read it without the registry's guard.
uint64_t registryGeneration = 0;

size_t SharedBit(const void* obj) {
  // Objects are at least 8-byte aligned; the multiplication spreads the rest over the bits.
  uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(obj)) >> 3) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> (64 - kSharedBitsLog));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Registry. Deliberately never destroyed: registrations of other libraries may be torn down after
// this library's statics at exit, and must still find it.

struct TapeRegistry {
  std::unordered_map<std::string, std::vector<TapeClass*>> byName;
  std::unordered_map<std::type_index, std::vector<TapeClass*>> byType;
  std::vector<TapeClass*> untyped;

  static TapeRegistry& Get() {
    static TapeRegistry* registry = new TapeRegistry;
    return *registry;
  }

  static void Erase(std::vector<TapeClass*>& v, TapeClass* c) {
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
  }

  void AddTyped(TapeClass* c) { byType[std::type_index(*c->type_)].push_back(c); }

  // Classes registered without their type learn it from one sample object.
  void ResolveUntyped() {
    std::vector<TapeClass*> pending;
    pending.swap(untyped);
    for (TapeClass* c : pending) {
      TapeBase* sample = c->create_ ? c->create_() : nullptr;
      if (!sample) continue; // cannot be found by type; still readable by name
      c->type_ = &typeid(*sample);
      delete sample;
      AddTyped(c);
    }
  }
};

TapeClass::TapeClass(const char* name, CreateFn create, CastFn cast, ReadFn read, WriteFn write,
                     const std::type_info* type, MakeFn make, PutFn put)
    : name_(name ? name : ""), create_(create), cast_(cast), read_(read), write_(write), type_(type),
      make_(make), put_(put) {
  TapeRegistry& r = TapeRegistry::Get();
  r.byName[name_].push_back(this);
  if (type_)
    r.AddTyped(this);
  else
    r.untyped.push_back(this);
}

TapeClass::~TapeClass() {
  TapeRegistry& r = TapeRegistry::Get();
  ++registryGeneration;
  auto n = r.byName.find(name_);
  if (n != r.byName.end()) {
    TapeRegistry::Erase(n->second, this);
    if (n->second.empty()) r.byName.erase(n);
  }
  TapeRegistry::Erase(r.untyped, this);
  if (type_) {
    auto t = r.byType.find(std::type_index(*type_));
    if (t != r.byType.end()) {
      TapeRegistry::Erase(t->second, this);
      if (t->second.empty()) r.byType.erase(t);
    }
  }
}

const TapeClass* TapeClass::Find(const std::string& name) {
  TapeRegistry& r = TapeRegistry::Get();
  auto n = r.byName.find(name);
  return n == r.byName.end() || n->second.empty() ? nullptr : n->second.back();
}

uint64_t TapeClass::Generation() { return registryGeneration; }

const TapeClass* TapeClass::FindOf(const TapeBase* obj) {
  if (!obj) return nullptr;
  TapeRegistry& r = TapeRegistry::Get();
  std::type_index type(typeid(*obj));
  auto t = r.byType.find(type);
  if (t == r.byType.end() && !r.untyped.empty()) {
    r.ResolveUntyped();
    t = r.byType.find(type);
  }
  return t == r.byType.end() || t->second.empty() ? nullptr : t->second.back();
}

// ---------------------------------------------------------------------------------------------

TapeBase::~TapeBase() {}
void TapeBase::dummy() {}

TapeSource::~TapeSource() {}
TapeSink::~TapeSink() {}

size_t TapeMemorySource::Next(const uint8_t*& data) {
  data = data_;
  size_t n = size_;
  data_ += n;
  size_ = 0;
  return n;
}

TapeFileSource::TapeFileSource(const char* path)
    : file_(vw3doc::MayReadFile(path) ? std::fopen(path, "rb") : nullptr), left_(0) {
  if (!file_) return;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    long size = std::ftell(file_);
    if (size > 0) left_ = static_cast<uint64_t>(size);
  }
  std::fseek(file_, 0, SEEK_SET);
  buf_.resize(64 * 1024);
}

TapeFileSource::~TapeFileSource() {
  if (file_) std::fclose(file_);
}

size_t TapeFileSource::Next(const uint8_t*& data) {
  if (!file_ || left_ == 0) return 0;
  size_t want = static_cast<size_t>(std::min<uint64_t>(left_, buf_.size()));
  size_t got = std::fread(buf_.data(), 1, want, file_);
  // A file that shrank under us ends here; Left() must never promise more than Next gives.
  left_ = got == want ? left_ - got : 0;
  data = buf_.data();
  return got;
}

TapeFileSink::TapeFileSink(const char* path)
    : file_(path ? std::fopen(path, "wb") : nullptr), ok_(file_ != nullptr) {}

TapeFileSink::~TapeFileSink() { Close(); }

bool TapeFileSink::Put(const uint8_t* data, size_t n) {
  if (!file_) return false;
  if (n && std::fwrite(data, 1, n, file_) != n) ok_ = false;
  return ok_;
}

bool TapeFileSink::Close() {
  if (!file_) return false;
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
  return ok_;
}

// ---------------------------------------------------------------------------------------------
// reader

reader::reader(const void* data, size_t size) : iobuf(TAPE_CURRENT_VERSION), ownSource_(data, size) {
  Init(&ownSource_, true, TAPE_CURRENT_VERSION);
}

reader::reader(const void* data, size_t size, int32_t version) : iobuf(version), ownSource_(data, size) {
  Init(&ownSource_, false, version);
}

reader::reader(TapeSource& source) : iobuf(TAPE_CURRENT_VERSION), ownSource_(nullptr, 0) {
  Init(&source, true, TAPE_CURRENT_VERSION);
}

reader::reader(TapeSource& source, int32_t version) : iobuf(version), ownSource_(nullptr, 0) {
  Init(&source, false, version);
}

reader::reader(const char* file, int mode, Catalog* catalog)
    : iobuf(TAPE_CURRENT_VERSION), ownSource_(nullptr, 0) {
  if (mode != 1 || catalog || !file) {
    Init(&ownSource_, false, TAPE_CURRENT_VERSION);
    SetError(tapeIoError);
    return;
  }
  fileSource_.reset(new TapeFileSource(file));
  Init(fileSource_.get(), true, TAPE_CURRENT_VERSION);
}

reader::~reader() {
  ReleaseObjects();
  // The next reader on this thread starts with this table's memory, already mapped.
  EntryTable* spare = SpareTable();
  if (spare && table_.capacity() * sizeof(Entry) <= kSpareCap && table_.capacity() > spare->capacity()) {
    table_.clear();
    spare->swap(table_);
  }
}

reader::EntryTable* reader::SpareTable() {
  if (sparesGone) return nullptr;
  struct Spare {
    EntryTable table;
    ~Spare() { sparesGone = true; }
  };
  thread_local Spare spare;
  return &spare.table;
}

void reader::EntryTable::Grow() {
  static_assert(std::is_trivially_copyable<Entry>::value, "entries move as bytes");
  const size_t size = this->size();
  const size_t capacity = this->capacity() ? 2 * this->capacity() : 64;
  if (capacity > std::numeric_limits<size_t>::max() / sizeof(Entry)) throw std::bad_alloc();
  void* grown = std::realloc(data_, capacity * sizeof(Entry));
  if (!grown) throw std::bad_alloc();
  data_ = static_cast<Entry*>(grown);
  next_ = data_ + size;
  limit_ = data_ + capacity;
}

void reader::ReleaseObjects() {
  // Only objects no taker kept: each was either never kept or given back at every hand-out. Every
  // entry was handed out once at least, so without a discard there is nothing to delete.
  if (!anyDiscarded_) return;
  for (const Entry& e : table_)
    if (e.handed != std::numeric_limits<uint32_t>::max() && e.discarded == e.handed) delete e.obj;
}

void reader::Restart(TapeSource& source, int32_t version) {
  ReleaseObjects();
  table_.clear();
  classes_.clear();
  classCount_ = 0;
  positions_.clear();
  fileSource_.reset();
  error_ = 0;
  Init(&source, false, version);
}

void reader::Discard(TapeBase* obj) {
  if (!obj) return;
  for (; positioned_ < table_.size(); ++positioned_) positions_[table_[positioned_].obj] = positioned_;
  auto it = positions_.find(obj);
  if (it == positions_.end()) return;
  // Never capped: a caller discarding more often than it was given the object leaves it alone
  // rather than deleting what another taker may hold.
  uint32_t& discarded = table_[it->second].discarded;
  if (discarded != std::numeric_limits<uint32_t>::max()) ++discarded;
  anyDiscarded_ = true;
}

void reader::Init(TapeSource* source, bool header, int32_t version) {
  if (table_.capacity() == 0)
    if (EntryTable* spare = SpareTable()) table_.swap(*spare);
  source_ = source;
  chunk_ = cur_ = end_ = stop_ = fast_ = nullptr;
  consumed_ = 0;
  limit_ = kNoLimit;
  depth_ = 0;
  tooDeep_ = false;
  below_ = 0;
  tableCount_ = 0;
  positioned_ = 0;
  anyDiscarded_ = false;
  lastClassIndex_ = 0;
  classCount_ = static_cast<uint32_t>(classes_.size());
  leanEnd_ = nullptr;
  frames_.clear();
  version_ = version;
  if (!source_->IsOpen()) {
    SetError(tapeIoError | tapeEndOfData);
    limit_ = 0;
    return;
  }
  if (header) {
    uint8_t magic[4];
    int32_t v = 0;
    bool ok = Take(magic, 4) && Take(&v, 4);
    FromLittle(v);
    if (!ok || std::memcmp(magic, kMagic, 4) != 0 || v > TAPE_CURRENT_VERSION) {
      // Not ours, or written by a newer build whose layouts we cannot know: refuse it whole.
      SetError(tapeBadFormat);
      version_ = ok ? v : 0;
      limit_ = Position();
      UpdateStop();
      return;
    }
    version_ = v;
  }
  CheckEnd();
}

void reader::UpdateStop() {
  uint64_t pos = Position();
  uint64_t inChunk = static_cast<uint64_t>(end_ - cur_);
  uint64_t toLimit = limit_ > pos ? limit_ - pos : 0;
  SetStop(cur_ + static_cast<size_t>(std::min(inChunk, toLimit)));
}

bool reader::Refill() {
  consumed_ += static_cast<uint64_t>(end_ - chunk_);
  const uint8_t* data = nullptr;
  size_t n = source_->Next(data);
  if (n == 0 || !data) {
    chunk_ = cur_ = end_ = nullptr;
    stop_ = fast_ = nullptr;
    return false;
  }
  chunk_ = cur_ = data;
  end_ = data + n;
  UpdateStop();
  return true;
}

uint64_t reader::AvailableToEnd() const { return static_cast<uint64_t>(end_ - cur_) + source_->Left(); }

uint64_t reader::BytesLeft() const {
  if (leanEnd_) return static_cast<uint64_t>(leanEnd_ - cur_); // a light record lies in the chunk
  uint64_t pos = Position();
  uint64_t toLimit = limit_ > pos ? limit_ - pos : 0;
  return std::min(toLimit, AvailableToEnd());
}

void reader::CheckEnd() {
  if (cur_ == end_ && source_->Left() == 0) SetError(tapeEndOfData);
}

bool reader::SkipBytes(uint64_t n) {
  LeanCheck();
  while (n > 0) {
    if (cur_ == end_ && !Refill()) return false;
    uint64_t step = std::min<uint64_t>(n, static_cast<uint64_t>(end_ - cur_));
    cur_ += step;
    n -= step;
  }
  UpdateStop();
  return true;
}

void reader::TooDeep() {
  SetError(tapeDepth);
  tooDeep_ = true;
}

void reader::Abandon() {
  LeanCheck();
  // The framing of the current record is lost: drop what is left of it so that reading resumes
  // at the next sound boundary (the end of the enclosing record), and later reads in it fail.
  SkipBytes(BytesLeft());
  CheckEnd();
}

bool reader::Take(void* dst, size_t n) {
  // A light record leaves stop_ to the enclosing record: its own end is leanEnd_.
  if (static_cast<size_t>((leanEnd_ ? leanEnd_ : stop_) - cur_) >= n) {
    if (n) std::memcpy(dst, cur_, n);
    cur_ += n;
    if (cur_ == end_) CheckEnd();
    return true;
  }
  LeanCheck();
  uint8_t* out = static_cast<uint8_t*>(dst);
  if (BytesLeft() >= n) {
    while (n > 0) {
      if (cur_ == stop_ && !Refill()) break; // cannot happen: BytesLeft promised the bytes
      size_t step = std::min(n, static_cast<size_t>(stop_ - cur_));
      std::memcpy(out, cur_, step);
      out += step;
      cur_ += step;
      n -= step;
    }
    if (n == 0) {
      CheckEnd();
      return true;
    }
  }
  std::memset(out, 0, n);
  uint32_t bits = tapeTruncated;
  if (limit_ == kNoLimit || AvailableToEnd() <= limit_ - std::min(limit_, Position())) bits |= tapeEndOfData;
  SetError(bits);
  Abandon();
  return false;
}

reader& reader::operator>>(std::string& v) {
  v.clear();
  uint32_t n = TakeValue<uint32_t>();
  if (n == 0 || !CheckCount(n, 1)) return *this;
  v.resize(n);
  if (!Take(&v[0], n)) v.clear();
  return *this;
}

reader& reader::operator>>(std::u16string& v) {
  v.clear();
  uint32_t n = TakeValue<uint32_t>();
  if (n == 0 || !CheckCount(n, 2)) return *this;
  v.resize(n);
  bool ok = true;
  for (uint32_t i = 0; i < n && ok; ++i) {
    uint16_t unit = 0;
    ok = TakeInto(unit);
    v[i] = static_cast<char16_t>(unit);
  }
  if (!ok) v.clear();
  return *this;
}

reader& reader::operator>>(std::string*& v) {
  v = new std::string;
  return *this >> *v;
}

template <class T>
T reader::TakeValueSlow() {
  T v{};
  if (Take(&v, sizeof(T))) FromLittle(v);
  return v;
}
template uint8_t reader::TakeValueSlow<uint8_t>();
template int16_t reader::TakeValueSlow<int16_t>();
template uint16_t reader::TakeValueSlow<uint16_t>();
template int32_t reader::TakeValueSlow<int32_t>();
template uint32_t reader::TakeValueSlow<uint32_t>();
template uint64_t reader::TakeValueSlow<uint64_t>();

bool reader::getln(void* data, size_t n) { return Take(data, n); }

bool reader::CheckCount(uint64_t count, size_t minBytesPerItem) {
  uint64_t left = BytesLeft();
  uint64_t per = minBytesPerItem ? minBytesPerItem : 1;
  if (count <= left / per) return true;
  LeanCheck();
  SetError(tapeBadCount);
  Abandon();
  return false;
}

void reader::AddNullEntries(uint32_t count) {
  if (count > tableCount_) tableCount_ = count; // null entries take indexes, not memory
}

reader::Entry* reader::FindEntrySlow(uint32_t index) {
  auto it = std::lower_bound(table_.begin(), table_.end(), index,
                             [](const Entry& e, uint32_t i) { return e.index < i; });
  return it != table_.end() && it->index == index ? &*it : nullptr;
}

void reader::AddKnownEntry(uint32_t index, TapeBase* obj) {
  if (!obj || index < tableCount_) return;
  // Read whole (height 1: it holds no records of this stream), handed out for good.
  Entry& e = table_.Append(obj, index, 1);
  e.handed = std::numeric_limits<uint32_t>::max();
  tableCount_ = index + 1;
}

TapeBase* reader::RegisteredObject(uint32_t index) const {
  Entry* e = const_cast<reader*>(this)->FindEntry(index);
  return e ? e->obj : nullptr;
}

bool reader::ReadClassRef(uint8_t tag) {
  if (tag == kTagNewByName) {
    uint16_t n = TakeValue<uint16_t>();
    if (!CheckCount(n, 1)) return false;
    std::string name(n, '\0');
    if (n && !Take(&name[0], n)) return false;
    const TapeClass* cls = TapeClass::Find(name);
    lastClassIndex_ = static_cast<uint32_t>(classes_.size());
    ++classCount_;
    classes_.push_back(ClassSlot{cls,
                                 cls ? cls->Create() : nullptr,
                                 cls ? cls->Read() : nullptr,
                                 nullptr,
                                 0,
                                 cls && cls->Make() ? cls->Make() : &MakeInGeneral,
                                 {}});
    return true;
  }
  uint32_t index = 0;
  if (!TakeInto(index)) return false;
  if (index >= classes_.size()) {
    SetError(tapeBadReference);
    Abandon();
    return false;
  }
  lastClassIndex_ = index;
  return true;
}

inline void* reader::CastCreated(uint32_t classIndex, TapeBase* obj) {
  ClassSlot& slot = classes_[classIndex];
  const std::type_info& type = typeid(*obj);
  if (&type == slot.castType) return reinterpret_cast<char*>(obj) + slot.castOffset;
  return CastCreatedSlow(classIndex, obj);
}

void* reader::CastCreatedSlow(uint32_t classIndex, TapeBase* obj) {
  ClassSlot& slot = classes_[classIndex];
  if (slot.castType && typeid(*obj) == *slot.castType) return reinterpret_cast<char*>(obj) + slot.castOffset;
  void* as = slot.cls->Cast() ? slot.cls->Cast()(obj) : nullptr;
  if (as) {
    slot.castOffset = static_cast<char*>(as) - reinterpret_cast<char*>(obj);
    slot.castType = &typeid(*obj);
  }
  return as;
}

inline __attribute__((always_inline)) void reader::BeginRecord(RecordFrame& f, uint64_t length) {
  f.limit = limit_;
  f.stop = stop_;
  f.fast = fast_;
  f.chunk = chunk_;
  f.below = below_;
  f.failures = failures_;
  // Most records lie whole in the current chunk: their end is then a pointer, and the outer stop
  // comes back as it was.
  f.end = length <= static_cast<uint64_t>(end_ - cur_) ? cur_ + static_cast<size_t>(length) : nullptr;
  limit_ = Position() + length;
  if (f.end)
    SetStop(f.end);
  else
    UpdateStop();
  below_ = 0;
  ++depth_;
}

unsigned reader::EndRecord(const RecordFrame& f) {
  unsigned height = below_ + 1;
  if (failures_ != f.failures && height < 2) {
    // Written back, the object is what its class made of a damaged record, which may hold an
    // embedded record or a pointer where the damage stood: one level more, which does not fit at
    // the deepest level.
    height = 2;
    if (depth_ >= tapeMaxDepth) TooDeep();
  }
  --depth_;
  below_ = f.below;
  if (f.end && chunk_ == f.chunk) {
    if (cur_ != f.end) {
      SetError(tapeSkipped);
      cur_ = f.end;
    }
    limit_ = f.limit;
    stop_ = f.stop;
    fast_ = f.fast;
    if (cur_ == end_) CheckEnd();
    return height;
  }
  uint64_t left = BytesLeft();
  if (left > 0) {
    SetError(tapeSkipped);
    SkipBytes(left);
  }
  limit_ = f.limit;
  UpdateStop();
  CheckEnd();
  return height;
}

unsigned reader::ReadRecordInto(TapeClass::ReadFn read, void* obj, uint64_t length) {
  RecordFrame f;
  BeginRecord(f, length);
  if (read) read(*this, obj);
  return EndRecord(f);
}

TapeBase* reader::EndNewObject(TapeBase* obj, size_t at, unsigned height, bool outerTooDeep) {
  Entry& e = table_[at];
  e.height = static_cast<uint16_t>(height);
  const bool refused = tooDeep_;
  tooDeep_ = outerTooDeep;
  if (refused) {
    // Its record needs a level more than fits (what a writer would refuse to write): the object is
    // refused whole, as if its hand-out had been discarded, and a later back reference gives null too.
    e.discarded = 1;
    anyDiscarded_ = true;
    e.refused = true;
    return nullptr;
  }
  below_ = std::max(below_, height);
  return obj;
}

TapeBase* reader::ReadNewObject(uint64_t length) {
  if (tableCount_ == std::numeric_limits<uint32_t>::max()) {
    SetError(tapeBadReference);
    SkipBytes(length);
    return nullptr;
  }
  const uint32_t index = tableCount_++;
  const ClassSlot& slot = classes_[lastClassIndex_];
  const TapeClass::ReadFn read = slot.read;
  TapeBase* obj = nullptr;
  void* as = nullptr;
  if (depth_ >= tapeMaxDepth) {
    // refused when its tag was read
  } else if (!slot.cls) {
    SetError(tapeUnknownClass);
  } else if ((obj = slot.create ? slot.create() : nullptr) == nullptr ||
             (as = CastCreated(lastClassIndex_, obj)) == nullptr) {
    delete obj;
    obj = nullptr;
    SetError(tapeUnknownClass);
  }
  if (!obj) {
    SkipBytes(length);
    CheckEnd();
    return nullptr;
  }
  const size_t at = table_.size();
  table_.Append(obj, index);
  const bool outer = tooDeep_;
  tooDeep_ = false;
  const unsigned height = ReadRecordInto(read, as, length);
  return EndNewObject(obj, at, height, outer);
}

inline __attribute__((always_inline)) TapeBase* reader::ReadNewFast(uint32_t classIndex, uint64_t length) {
  // ReadNewObject for a class whose objects were cast before, a record known to lie whole in the
  // chunk, and a table with room for an index: when the record reads cleanly, its end is a
  // handful of stores.
  const ClassSlot& slot = classes_[classIndex];
  const TapeClass::ReadFn read = slot.read;
  const std::type_info* const castType = slot.castType;
  const std::ptrdiff_t castOffset = slot.castOffset;
  TapeBase* obj = slot.create();
  const uint32_t index = tableCount_++;
  void* as;
  if (obj && &typeid(*obj) == castType) {
    as = reinterpret_cast<char*>(obj) + castOffset;
  } else if ((as = obj ? CastCreatedSlow(classIndex, obj) : nullptr) == nullptr) {
    delete obj;
    SetError(tapeUnknownClass);
    SkipBytes(length);
    CheckEnd();
    return nullptr;
  }
  const size_t at = table_.size();
  table_.Append(obj, index);
  const bool outer = tooDeep_;
  tooDeep_ = false;
  RecordFrame f;
  BeginRecord(f, length);
  read(*this, as);
  if (failures_ != f.failures || tooDeep_ || chunk_ != f.chunk || cur_ != f.end)
    return EndNewObject(obj, at, EndRecord(f), outer);
  --depth_;
  const unsigned height = below_ + 1;
  limit_ = f.limit;
  stop_ = f.stop;
  fast_ = f.fast;
  tooDeep_ = outer;
  below_ = std::max(f.below, height);
  table_[at].height = static_cast<uint16_t>(height);
  if (cur_ == end_) CheckEnd();
  return obj;
}

void reader::Materialize() {
  RecordFrame f;
  f.limit = limit_;
  f.stop = stop_;
  f.fast = FastFor(stop_); // as SetStop made it
  f.chunk = chunk_;
  f.end = leanEnd_;
  f.below = below_;
  f.failures = failures_;
  f.at = table_.size() - 1; // nothing but inline reads since it was entered
  frames_.push_back(f);
  // The record lies whole in the chunk, which only a whole record's reads could have left; it ends
  // before the chunk does, so its fast_ is its end already.
  limit_ = consumed_ + static_cast<uint64_t>(leanEnd_ - chunk_);
  stop_ = leanEnd_;
  below_ = 0;
  ++depth_;
  leanEnd_ = nullptr;
  table_[f.at].height = 0; // being read
}

TapeBase* reader::EndMadeObject(TapeBase* obj) {
  LeanCheck(); // still light: a failure set, or bytes left unread
  const RecordFrame f = frames_.back();
  frames_.pop_back();
  return EndNewObject(obj, f.at, EndRecord(f), false);
}

TapeBase* reader::ReadObjectPointerInLean() {
  Materialize();
  return readObjectPointer();
}

TapeBase* reader::readObjectPointer() {
  if (leanEnd_) return ReadObjectPointerInLean();
  // The common case: a new object of a class of TAPE_REGISTER this stream has named, its tag,
  // class index and length in reach of the current chunk and record, its record no longer than
  // what is left: the class's own function reads it. No frame of its own, so that the call is a jump.
  const uint8_t* const at = cur_;
  const size_t inReach = static_cast<size_t>(stop_ - at);
  if (inReach >= 9 && at[0] == kTagNewByIndex && depth_ < tapeMaxDepth && !tooDeep_ &&
      tableCount_ != std::numeric_limits<uint32_t>::max()) {
    uint32_t classIndex = 0, length = 0;
    std::memcpy(&classIndex, at + 1, 4);
    std::memcpy(&length, at + 5, 4);
    FromLittle(classIndex);
    FromLittle(length);
    // A record ending the chunk takes the general way, which notes the end of the data.
    if (classIndex < classCount_ && length <= inReach - 9 && at + 9 + length != end_) {
      // It moves cur_ to its record.
      return classes_[classIndex].make(*this, at + 9, at + 9 + length);
    }
  } else if (inReach >= 5 && at[0] == kTagBackRef) {
    return ReadBackRef();
  }
  return ReadObjectPointerSlow();
}

TapeBase* reader::MakeInGeneral(reader& r, const uint8_t*, const uint8_t*) {
  return r.ReadObjectPointerSlow();
}

TapeBase* reader::ReadBackRef() {
  // A back reference in reach, not ending the data, to an object read whole that fits here.
  if (depth_ < tapeMaxDepth && cur_ + 5 != end_) {
    uint32_t index = 0;
    std::memcpy(&index, cur_ + 1, 4);
    FromLittle(index);
    // An object at its own place in the table (no null entry before it); any other takes the
    // general way, which searches, so that this one calls nothing.
    Entry* e = EntryInPlace(index);
    if (e && e->height != 0 && !e->refused && depth_ + e->height <= tapeMaxDepth) {
      cur_ += 5;
      below_ = std::max<unsigned>(below_, e->height);
      if (e->handed != std::numeric_limits<uint32_t>::max()) ++e->handed;
      return e->obj;
    }
  }
  return ReadPointer();
}

TapeBase* reader::ReadObjectPointerSlow() {
  const size_t inReach = static_cast<size_t>(stop_ - cur_);
  // A new object of a class named before, its framing and record in reach as above.
  if (inReach >= 9 && cur_[0] == kTagNewByIndex && depth_ < tapeMaxDepth) {
    uint32_t classIndex = 0, length = 0;
    std::memcpy(&classIndex, cur_ + 1, 4);
    std::memcpy(&length, cur_ + 5, 4);
    FromLittle(classIndex);
    FromLittle(length);
    if (classIndex < classes_.size() && length <= inReach - 9) {
      cur_ += 9;
      if (cur_ == end_) CheckEnd();
      lastClassIndex_ = classIndex;
      const ClassSlot& slot = classes_[classIndex];
      if (slot.castType && slot.read && tableCount_ != std::numeric_limits<uint32_t>::max())
        return ReadNewFast(classIndex, length);
      return ReadNewObject(length);
    }
  }
  return ReadPointer();
}

TapeBase* reader::ReadPointer() {
  uint8_t tag = TakeValue<uint8_t>();
  // Inside a record at the deepest level no pointer fits, whatever follows: even a back reference
  // stands for its object's record one level deeper.
  if (depth_ >= tapeMaxDepth) TooDeep();
  if (tag == kTagNull) return nullptr;
  if (tag == kTagBackRef) {
    uint32_t index = 0;
    if (!TakeInto(index)) return nullptr;
    if (index >= tableCount_) {
      SetError(tapeBadReference);
      return nullptr;
    }
    Entry* e = FindEntry(index);
    if (!e) return nullptr; // a null entry: an object not read, or of an unknown class
    if (e->height == 0) {   // its record is being read
      SetError(tapeCycle);
      return nullptr;
    }
    // A refused object stays refused: taken at another place it would nest there as deep as its
    // record needed where it was refused, and no writer can write that.
    if (e->refused) return nullptr;
    // The object may be written back here in full (its first taker may have let it go): its
    // records must fit below this one.
    if (depth_ + e->height > tapeMaxDepth) {
      TooDeep();
      return nullptr;
    }
    below_ = std::max<unsigned>(below_, e->height);
    if (e->handed != std::numeric_limits<uint32_t>::max()) ++e->handed;
    return e->obj;
  }
  if (tag != kTagNewByName && tag != kTagNewByIndex) {
    SetError(tapeBadReference);
    Abandon();
    return nullptr;
  }
  if (!ReadClassRef(tag)) return nullptr;
  uint32_t length = 0;
  if (!TakeInto(length)) return nullptr;
  if (!CheckCount(length, 1)) return nullptr;
  return ReadNewObject(length);
}

void reader::readObject(TapeBase* obj) {
  LeanCheck();
  uint8_t tag = TakeValue<uint8_t>();
  if (tag != kTagBackRef && depth_ >= tapeMaxDepth) TooDeep();
  // Whatever the stream holds here (a null record leaves obj as it was), its holder writes obj
  // back as a record.
  if (obj) below_ = std::max(below_, 1u);
  if (tag == kTagNull) return;
  if (tag != kTagNewByName && tag != kTagNewByIndex) {
    SetError(tapeBadReference);
    Abandon();
    return;
  }
  if (!ReadClassRef(tag)) return;
  const TapeClass* cls = classes_[lastClassIndex_].cls;
  uint32_t length = 0;
  if (!TakeInto(length)) return;
  if (!CheckCount(length, 1)) return;
  void* as = nullptr;
  if (!cls) {
    SetError(tapeUnknownClass);
  } else if (obj) {
    const TapeClass* own = TapeClass::FindOf(obj);
    if (!own || own->Name() != cls->Name() || !cls->Cast() || (as = cls->Cast()(obj)) == nullptr)
      SetError(tapeWrongClass);
    else if (depth_ >= tapeMaxDepth) {
      as = nullptr;
      SetError(tapeDepth);
    }
  }
  if (!as) {
    SkipBytes(length);
    CheckEnd();
    return;
  }
  below_ = std::max(below_, ReadRecordInto(cls->Read(), as, length));
}

// ---------------------------------------------------------------------------------------------
// writer

writer::writer(int32_t version)
    : iobuf(version), sink_(nullptr), pos_(nullptr), fastEnd_(nullptr), depth_(0), below_(0), tableCount_(0),
      classBase_(0), lastType_(nullptr), lastClass_(nullptr), lastGeneration_(0), lastCastOffset_(0),
      lastCastKnown_(false), lastRefClass_(nullptr), lastRefIndex_(0), lastPut_(nullptr), leanObj_(nullptr),
      leanAt_(nullptr) {
  PutBytes(kMagic, 4);
  PutValue<int32_t>(version);
}

writer::writer(TapeSink& sink, int32_t version)
    : iobuf(version), sink_(&sink), pos_(nullptr), fastEnd_(nullptr), depth_(0), below_(0), tableCount_(0),
      classBase_(0), lastType_(nullptr), lastClass_(nullptr), lastGeneration_(0), lastCastOffset_(0),
      lastCastKnown_(false), lastRefClass_(nullptr), lastRefIndex_(0), lastPut_(nullptr), leanObj_(nullptr),
      leanAt_(nullptr) {
  if (!sink.IsOpen()) SetError(tapeIoError);
  PutBytes(kMagic, 4);
  PutValue<int32_t>(version);
}

writer::writer(const char* file, int mode, Catalog* catalog)
    : iobuf(TAPE_CURRENT_VERSION), sink_(nullptr), pos_(nullptr), fastEnd_(nullptr), depth_(0), below_(0),
      tableCount_(0), classBase_(0), lastType_(nullptr), lastClass_(nullptr), lastGeneration_(0),
      lastCastOffset_(0), lastCastKnown_(false), lastRefClass_(nullptr), lastRefIndex_(0), lastPut_(nullptr),
      leanObj_(nullptr), leanAt_(nullptr) {
  if (mode == 2 && !catalog && file) fileSink_.reset(new TapeFileSink(file));
  sink_ = fileSink_ ? static_cast<TapeSink*>(fileSink_.get()) : &closedSink;
  SetFastLimit();
  if (!sink_->IsOpen()) SetError(tapeIoError);
  PutBytes(kMagic, 4);
  PutValue<int32_t>(TAPE_CURRENT_VERSION);
}

writer::~writer() {
  if (sink_) {
    while (!open_.empty()) EndRecord();
    Flush();
  }
  std::vector<uint8_t>* spare = ThreadSpareBuffer();
  if (spare && buf_.capacity() <= kSpareCap && buf_.capacity() > spare->capacity()) spare->swap(buf_);
}

bool writer::Close() {
  LeanCheck();
  while (!open_.empty()) EndRecord();
  if (!sink_) return Good();
  bool ok = Flush();
  if (fileSink_ && sink_ == fileSink_.get() && !fileSink_->Close()) {
    SetError(tapeIoError);
    ok = false;
  }
  sink_ = &closedSink;
  SetFastLimit();
  return ok;
}

void writer::Restart(TapeSink& sink, int32_t version, uint32_t objects, uint32_t classes) {
  sink_ = &sink;
  fileSink_.reset();
  pos_ = buf_.data();
  SetFastLimit();
  open_.clear();
  depth_ = 0;
  below_ = 0;
  tableCount_ = objects;
  classBase_ = classes;
  objects_.Clear();
  classes_.clear();
  classIndex_.clear();
  unsharedOpen_.clear();
  leanObj_ = nullptr;
  frames_.clear();
  lastRefClass_ = nullptr;
  UpdateLastPut();
  std::fill(sharedBits_.begin(), sharedBits_.end(), 0);
  version_ = version;
  error_ = sink.IsOpen() ? 0u : static_cast<uint32_t>(tapeIoError);
}

void writer::SharedTable::Insert(const TapeBase* obj, Shared shared) {
  if (2 * (count_ + 1) > mask_ + 1) Grow();
  size_t i = Home(obj);
  while (slots_[i].obj) i = (i + 1) & mask_;
  slots_[i].obj = obj;
  slots_[i].shared = shared;
  ++count_;
}

void writer::SharedTable::Grow() {
  const size_t old = mask_ ? mask_ + 1 : 0;
  const size_t count = old ? 2 * old : 64;
  if (count > std::numeric_limits<size_t>::max() / sizeof(Slot)) throw std::bad_alloc();
  Slot* grown = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
  if (!grown) throw std::bad_alloc();
  Slot* slots = slots_;
  slots_ = grown;
  mask_ = count - 1;
  --shift_;
  if (old == 0) shift_ = 64 - 6;
  for (size_t k = 0; k < old; ++k) {
    if (!slots[k].obj) continue;
    size_t i = Home(slots[k].obj);
    while (slots_[i].obj) i = (i + 1) & mask_;
    slots_[i] = slots[k];
  }
  std::free(slots);
}

void writer::SharedTable::Clear() {
  if (mask_ + 1 > 4096) {
    std::free(slots_);
    slots_ = nullptr;
    mask_ = 0;
    shift_ = 64;
  } else if (slots_) {
    std::memset(static_cast<void*>(slots_), 0, (mask_ + 1) * sizeof(Slot));
  }
  count_ = 0;
}

void writer::SetFastLimit() const {
  // A sink writer hands its bytes over once kFlushThreshold are buffered, which PutBytes checks.
  fastEnd_ = buf_.data() + (sink_ ? std::min(buf_.size(), kFlushThreshold - 1) : buf_.size());
}

bool writer::Flush() {
  LeanCheck();
  if (!sink_) return Good();
  if (depth_ > 0) return false; // an open record still needs its length patched
  if (Used() > 0) {
    if (!sink_->Put(buf_.data(), Used())) SetError(tapeIoError);
    pos_ = buf_.data();
  }
  return (error_ & tapeIoError) == 0;
}

void writer::PutBytes(const void* data, size_t n) {
  LeanCheck();
  // buf_ is kept larger than what is used, so that a value costs one copy; Bytes() trims it.
  const size_t used = Used();
  if (buf_.size() - used < n) {
    // The buffer grows by doubling, within the memory held as beyond it. Growing a vector fills
    // the new part with zeros: doubling keeps that fill below what the stream has written, where
    // growing to the whole memory held (a spare buffer of an earlier large stream) would fill
    // megabytes for a few bytes. A spare buffer (its pages mapped already) comes with the size its
    // last stream left it, bytes that need no fill.
    size_t want = std::max<size_t>({buf_.size() * 2, used + n, 4096});
    std::vector<uint8_t>* spare = buf_.empty() ? ThreadSpareBuffer() : nullptr;
    if (spare && spare->capacity() >= want) {
      buf_.swap(*spare);
      want = std::max(buf_.size(), want);
    } else if (used + n <= buf_.capacity()) {
      want = std::min(want, buf_.capacity());
    }
    buf_.resize(want);
    pos_ = buf_.data() + used;
    SetFastLimit();
  }
  if (n) std::memcpy(pos_, data, n);
  pos_ += n;
  if (sink_ && depth_ == 0 && Used() >= kFlushThreshold) Flush();
}

writer& writer::operator<<(const std::string& v) {
  if (v.size() > std::numeric_limits<uint32_t>::max()) {
    SetError(tapeBadCount);
    PutValue<uint32_t>(0);
    return *this;
  }
  PutValue(static_cast<uint32_t>(v.size()));
  PutBytes(v.data(), v.size());
  return *this;
}

writer& writer::operator<<(const std::u16string& v) {
  if (v.size() > std::numeric_limits<uint32_t>::max()) {
    SetError(tapeBadCount);
    PutValue<uint32_t>(0);
    return *this;
  }
  PutValue(static_cast<uint32_t>(v.size()));
  for (char16_t c : v) PutValue<uint16_t>(static_cast<uint16_t>(c));
  return *this;
}

writer& writer::operator<<(const char* v) { return *this << std::string(v ? v : ""); }
writer& writer::operator<<(const std::string* v) { return v ? *this << *v : *this << std::string(); }

void writer::putln(const void* data, size_t n) {
  if (n) PutBytes(data, n);
}

void writer::WriteClassRefByName(const std::string& name) {
  auto it = classes_.find(name);
  if (it != classes_.end()) {
    PutValue<uint8_t>(kTagNewByIndex);
    PutValue<uint32_t>(it->second);
    return;
  }
  uint32_t index = ClassCount();
  classes_.emplace(name, index);
  PutValue<uint8_t>(kTagNewByName);
  PutValue<uint16_t>(static_cast<uint16_t>(name.size()));
  PutBytes(name.data(), name.size());
}

inline void writer::WriteClassRef(const TapeClass* cls) {
  if (cls == lastRefClass_) {
    PutValue<uint8_t>(kTagNewByIndex);
    PutValue<uint32_t>(lastRefIndex_);
    return;
  }
  WriteClassRefSlow(cls);
}

void writer::WriteClassRefSlow(const TapeClass* cls) {
  auto it = classIndex_.find(cls);
  if (it != classIndex_.end()) {
    PutValue<uint8_t>(kTagNewByIndex);
    PutValue<uint32_t>(it->second);
    lastRefClass_ = cls;
    UpdateLastPut();
    lastRefIndex_ = it->second;
    return;
  }
  WriteClassRefByName(cls->Name());
  classIndex_.emplace(cls, classes_[cls->Name()]);
}

inline size_t writer::OpenRecord() {
  // The record is open before its length field is written: a sink writer hands its bytes over
  // only outside records, and the field must stay in the buffer until it is patched.
  ++depth_;
  const size_t at = Used();
  PutValue<uint32_t>(0);
  return at;
}

inline void writer::CloseRecord(size_t lengthAt) {
  --depth_;
  // Nothing a record's writer can call hands bytes over while a record is open (Flush refuses),
  // so its length field is still in the buffer.
  const size_t used = Used();
  if (used >= lengthAt + 4) {
    uint64_t length = used - lengthAt - 4;
    if (length > std::numeric_limits<uint32_t>::max()) {
      SetError(tapeBadCount);
      length = 0;
    }
    uint32_t v = static_cast<uint32_t>(length);
    FromLittle(v);
    std::memcpy(&buf_[lengthAt], &v, 4);
  } else {
    SetError(tapeBadCount); // the field left the buffer: the stream is not sound
  }
  if (sink_ && depth_ == 0 && used >= kFlushThreshold) Flush();
}

const std::vector<uint8_t>& writer::Bytes() const {
  const size_t used = Used();
  if (buf_.size() != used) {
    buf_.resize(used);
    pos_ = buf_.data() + used;
    SetFastLimit();
  }
  return buf_;
}

inline bool writer::MaybeShared(const TapeBase* obj) const {
  if (!sharedWords_) return false;
  size_t bit = SharedBit(obj);
  return (sharedWords_[bit >> 6] >> (bit & 63)) & 1u;
}

void writer::MarkShared(const TapeBase* obj) {
  if (sharedBits_.empty()) {
    sharedBits_.assign((size_t(1) << kSharedBitsLog) / 64, 0);
    sharedWords_ = sharedBits_.data();
  }
  size_t bit = SharedBit(obj);
  sharedBits_[bit >> 6] |= uint64_t(1) << (bit & 63);
}

inline void* writer::CastFor(const TapeClass* cls, const TapeBase* obj) {
  // An object of one dynamic type always sits at the same offset from its TapeBase part, so the
  // cast of the type met last is remembered as an offset.
  const std::type_info& type = typeid(*obj);
  if (cls == lastClass_ && lastCastKnown_ && &type == lastType_)
    return const_cast<char*>(reinterpret_cast<const char*>(obj)) + lastCastOffset_;
  void* as = cls->Cast() ? cls->Cast()(obj) : nullptr;
  if (as && cls == lastClass_ && lastType_ && *lastType_ == type) {
    lastType_ = &type;
    lastCastOffset_ = static_cast<char*>(as) - reinterpret_cast<const char*>(obj);
    lastCastKnown_ = true;
    UpdateLastPut();
  }
  return as;
}

inline const TapeClass* writer::ClassOf(const TapeBase* obj) {
  const std::type_info& type = typeid(*obj);
  if (&type == lastType_ && lastGeneration_ == registryGeneration) return lastClass_;
  return ClassOfSlow(type, obj);
}

const TapeClass* writer::ClassOfSlow(const std::type_info& type, const TapeBase* obj) {
  if (lastType_ && *lastType_ == type && lastGeneration_ == registryGeneration) {
    // The same type through another type_info object (one per library that holds the class's
    // virtual table): the remembered cast stays right.
    lastType_ = &type;
    return lastClass_;
  }
  const TapeClass* cls = TapeClass::FindOf(obj);
  // Only found classes are remembered: a class may be registered between two objects.
  if (cls) {
    lastType_ = &type;
    lastClass_ = cls;
    lastGeneration_ = registryGeneration;
    lastCastKnown_ = false;
    UpdateLastPut();
  }
  return cls;
}

inline __attribute__((always_inline)) unsigned writer::WriteRecord(const TapeClass* cls,
                                                                   const TapeBase* obj) {
  const unsigned outerBelow = below_;
  below_ = 0;
  size_t at = OpenRecord();
  void* as = CastFor(cls, obj);
  if (as && cls->Write())
    cls->Write()(*this, as);
  else
    SetError(tapeUnknownClass);
  CloseRecord(at);
  const unsigned height = below_ + 1;
  below_ = std::max(outerBelow, height);
  return height;
}

// Class names longer than a uint16 length cannot be framed.
static bool NameFits(const std::string& name) { return name.size() <= std::numeric_limits<uint16_t>::max(); }

void writer::WriteNew(const TapeBase* obj) {
  // The common case (see writeObjectPointer) for a class without a function of its own: written
  // here when its cast and class index are known, else the general way.
  const TapeClass* cls = lastClass_;
  const TapeClass::WriteFn write = cls ? cls->Write() : nullptr;
  if (!lastCastKnown_ || cls != lastRefClass_ || !write) return WritePointer(obj);
  const uint32_t index = tableCount_++;
  uint8_t* at = pos_;
  at[0] = kTagNewByIndex;
  uint32_t classIndex = lastRefIndex_;
  FromLittle(classIndex);
  std::memcpy(at + 1, &classIndex, 4);
  const size_t lengthAt = Used() + 5;
  pos_ += 9;
  unsharedOpen_.emplace_back(obj, index);
  const unsigned outerBelow = below_;
  below_ = 0;
  ++depth_;
  write(*this, const_cast<char*>(reinterpret_cast<const char*>(obj)) + lastCastOffset_);
  CloseRecord(lengthAt);
  below_ = std::max(outerBelow, below_ + 1);
  unsharedOpen_.pop_back();
}

void writer::Materialize() {
  unsharedOpen_.emplace_back(leanObj_, tableCount_ - 1);
  frames_.push_back(Frame{static_cast<size_t>(leanAt_ + 5 - buf_.data()), below_});
  below_ = 0;
  ++depth_;
  leanObj_ = nullptr;
}

void writer::EndPutObject() {
  LeanCheck(); // still light: a record longer than its length field holds
  const Frame f = frames_.back();
  frames_.pop_back();
  CloseRecord(f.lengthAt);
  below_ = std::max(f.below, below_ + 1);
  unsharedOpen_.pop_back();
}

void writer::AddKnownEntry(uint32_t index, const TapeBase* obj) {
  LeanCheck(); // a light record's index is the last taken
  if (!obj || obj->GetFlag() == 0 || index < tableCount_ || objects_.Find(obj)) return;
  objects_.Insert(obj, Shared{index, 1});
  MarkShared(obj);
  tableCount_ = index + 1;
}

bool writer::WriteKnownShared(const TapeBase* obj) {
  if (!MaybeShared(obj)) return false;
  const Shared* found = objects_.Find(obj);
  if (!found) return false;
  // A reader may write the object back here in full: its records must fit below this one (a
  // record still being written, a cycle, is no pointer a reader takes).
  const unsigned height = found->height;
  const uint32_t index = found->index;
  if (depth_ >= tapeMaxDepth || depth_ + height > tapeMaxDepth) SetError(tapeDepth);
  below_ = std::max(below_, height);
  PutValue<uint8_t>(kTagBackRef);
  PutValue<uint32_t>(index);
  return true;
}

void writer::WritePointerInLean(const TapeBase* obj) {
  Materialize();
  writeObjectPointer(obj);
}

void writer::writeObjectPointer(const TapeBase* obj) {
  if (leanObj_) return WritePointerInLean(obj);
  // Null and shared objects take the general way, but for a shared object written before whose
  // back reference fits as the general way would write it.
  if (!obj || obj->GetFlag() != 0) {
    if (obj && WriteKnownShared(obj)) return;
    return WritePointer(obj);
  }
  // The common case: an object of the type met last, not entered as shared nor being written,
  // outside a refused record, with a table index left and its framing in reach of the buffer. For a
  // class of TAPE_REGISTER its own function writes it, with no frame here, so that the call is a jump.
  if (&typeid(*obj) == lastType_ && lastGeneration_ == registryGeneration && depth_ < tapeMaxDepth &&
      tableCount_ != std::numeric_limits<uint32_t>::max() && fastEnd_ - pos_ >= 9 && !MaybeShared(obj)) {
    // Only inside a record is an unshared object being written.
    bool open = false;
    if (depth_ != 0)
      for (const auto& o : unsharedOpen_) open = open || o.first == obj;
    if (!open) {
      if (const TapeClass::PutFn put = lastPut_)
        return put(*this, obj, reinterpret_cast<const char*>(obj) + lastCastOffset_, pos_); // it moves pos_
      return WriteNew(obj);
    }
  }
  WritePointer(obj);
}

void writer::WritePointer(const TapeBase* obj) {
  if (!obj) {
    // A reader would give the holder a stand-in one level deeper, which does not fit.
    if (depth_ >= tapeMaxDepth) SetError(tapeDepth);
    PutValue<uint8_t>(kTagNull);
    return;
  }
  if (WriteKnownShared(obj)) return;
  // An unshared object is entered nowhere but here while its own record is written, so that a
  // reference back to it (a cycle) is written as such instead of recursing without end.
  for (const auto& open : unsharedOpen_) {
    if (open.first == obj) {
      if (depth_ >= tapeMaxDepth) SetError(tapeDepth);
      PutValue<uint8_t>(kTagBackRef);
      PutValue<uint32_t>(open.second);
      return;
    }
  }
  const TapeClass* cls = ClassOf(obj);
  uint32_t bits = 0;
  if (!cls || !NameFits(cls->Name()))
    bits = tapeUnknownClass;
  else if (depth_ >= tapeMaxDepth)
    bits = tapeDepth;
  else if (tableCount_ == std::numeric_limits<uint32_t>::max())
    bits = tapeBadReference;
  if (bits) {
    SetError(bits);
    PutValue<uint8_t>(kTagNull);
    return;
  }
  uint32_t index = tableCount_++;
  bool shared = obj->GetFlag() != 0;
  if (shared) {
    objects_.Insert(obj, Shared{index, 0});
    MarkShared(obj);
  } else
    unsharedOpen_.emplace_back(obj, index);
  WriteClassRef(cls);
  const unsigned height = WriteRecord(cls, obj);
  if (shared)
    objects_.Find(obj)->height = height; // found again: the table may have grown meanwhile
  else
    unsharedOpen_.pop_back();
}

void writer::writeObject(const TapeBase* obj) {
  LeanCheck();
  if (!obj) {
    if (depth_ >= tapeMaxDepth) SetError(tapeDepth);
    // A reader leaves its own object in place of a null record, which it writes back as a record.
    below_ = std::max(below_, 1u);
    PutValue<uint8_t>(kTagNull);
    return;
  }
  const TapeClass* cls = ClassOf(obj);
  uint32_t bits = 0;
  if (!cls || !NameFits(cls->Name()))
    bits = tapeUnknownClass;
  else if (depth_ >= tapeMaxDepth)
    bits = tapeDepth;
  if (bits) {
    SetError(bits);
    PutValue<uint8_t>(kTagNull);
    return;
  }
  WriteClassRef(cls);
  WriteRecord(cls, obj);
}

void writer::BeginRecord(const char* className) {
  LeanCheck();
  std::string name(className ? className : "");
  if (!NameFits(name)) name.resize(std::numeric_limits<uint16_t>::max());
  ++tableCount_;
  WriteClassRefByName(name);
  open_.push_back(OpenRecord());
}

void writer::EndRecord() {
  LeanCheck();
  if (open_.empty()) return;
  const size_t at = open_.back();
  open_.pop_back();
  CloseRecord(at);
}

// The writer's and reader's shortcuts (the filter in front of the shared-object map, the remembered
// class and cast, the buffer handed from one writer to the next) change no byte and no object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/vw3doc/fuzz/chunk_source.h"
#include "platform/vw3doc/tape.h"

namespace {

struct FastBase : TapeBase {
  int32_t v = 0;
};
// A second base ahead of TapeBase, so that the cast moves the pointer.
struct Padding {
  virtual ~Padding() = default;
  double pad[3] = {1, 2, 3};
};
class FastItem : public Padding, public FastBase {
public:
  FastItem() = default;
  explicit FastItem(TapeInit) {}
  static void Read(reader& r, FastItem* p) { r >> p->v; }
  static void Write(writer& w, const FastItem* p) { w << p->v; }
};
class OtherItem : public TapeBase {
public:
  OtherItem() = default;
  explicit OtherItem(TapeInit) {}
  static void Read(reader& r, OtherItem* p) { r >> p->d; }
  static void Write(writer& w, const OtherItem* p) { w << p->d; }
  double d = 0.5;
};

// Holds two objects and a count of values, so that records nest and a count bounds a loop. What
// it reads it notes and gives back (the reader then frees it).
class HolderItem : public TapeBase {
public:
  HolderItem() = default;
  explicit HolderItem(TapeInit) {}
  static void Read(reader& r, HolderItem* p) {
    p->first = r.readObjectPointer();
    r.Discard(p->first);
    p->second = r.readObjectPointer();
    r.Discard(p->second);
    uint32_t n = 0;
    r >> n;
    if (!r.CheckCount(n, 2)) return;
    p->values.resize(n);
    for (uint16_t& v : p->values) r >> v;
  }
  static void Write(writer& w, const HolderItem* p) {
    w.writeObjectPointer(p->first);
    w.writeObjectPointer(p->second);
    w << static_cast<uint32_t>(p->values.size());
    for (uint16_t v : p->values) w << v;
  }
  TapeBase* first = nullptr;
  TapeBase* second = nullptr;
  std::vector<uint16_t> values;
};

// Reads its record in one of several ways, chosen by the record's first value: each leaves the
// inline reads in its own way (a failure of its own, a string, a read past the record's end, a value
// left unread, an embedded record, a loop bounded by the bytes left).
class ProbeItem : public TapeBase {
public:
  ProbeItem() = default;
  explicit ProbeItem(TapeInit) {}
  static void Read(reader& r, ProbeItem* p) {
    r >> p->mode >> p->a;
    switch (p->mode) {
    case 1:
      r.SetError(tapeBadObject);
      r >> p->b;
      break;
    case 2:
      r >> p->text >> p->b;
      break;
    case 3:
      r >> p->b >> p->b; // one value more than written
      break;
    case 5:
      r.readObject(&p->embedded);
      r >> p->b;
      break;
    case 6:
      while (r.BytesLeft() >= 4) r >> p->b;
      break;
    default: // 4: a value is left unread
      break;
    }
  }
  static void Write(writer& w, const ProbeItem* p) {
    w << p->mode << p->a;
    switch (p->mode) {
    case 1:
    case 3:
      w << p->b;
      break;
    case 2:
      w << p->text << p->b;
      break;
    case 4:
      w << p->b;
      break;
    case 5:
      w.writeObject(&p->embedded);
      w << p->b;
      break;
    case 6:
      for (int i = 0; i < 3; ++i) w << p->b;
      break;
    default:
      break;
    }
  }
  std::string Show() const {
    return "probe " + std::to_string(mode) + " " + std::to_string(a) + " " + std::to_string(b) + " " + text +
           " " + std::to_string(embedded.v);
  }
  int32_t mode = 0, a = 0, b = 0;
  std::string text;
  FastItem embedded;
};

// Registered by hand, without functions of its own: the writer's and reader's common cases for
// such a class are their own.
class HandItem : public TapeBase {
public:
  HandItem() = default;
  explicit HandItem(TapeInit) {}
  int32_t v = 0;
};
TapeBase* CreateHand() { return new HandItem(TapeInit()); }
void* CastHand(const TapeBase* b) { return const_cast<HandItem*>(dynamic_cast<const HandItem*>(b)); }
void ReadHand(reader& r, void* p) { r >> static_cast<HandItem*>(p)->v; }
void WriteHand(writer& w, void* p) { w << static_cast<HandItem*>(p)->v; }
TapeClass handClass("HandItem", CreateHand, CastHand, ReadHand, WriteHand, &typeid(HandItem));

} // namespace

TAPE_REGISTER(FastItem);
TAPE_REGISTER(OtherItem);
TAPE_REGISTER(HolderItem);
TAPE_REGISTER(ProbeItem);

namespace {

// The bytes of a stream spelled out: header, then per reference its tag and body.
std::vector<uint8_t> Expected(const std::vector<std::vector<uint8_t>>& pieces) {
  std::vector<uint8_t> b = {'V', 'W', 'T', 'P'};
  int32_t version = TAPE_CURRENT_VERSION;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(uint32_t(version) >> (8 * i)));
  for (const auto& p : pieces) b.insert(b.end(), p.begin(), p.end());
  return b;
}

std::vector<uint8_t> U32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST(TapeFastPaths, SharedObjectMetAgainUnflaggedIsABackReference) {
  FastItem a, b;
  a.v = 7;
  b.v = 8;
  a.SetFlag(1);
  writer w;
  w.writeObjectPointer(&a); // new, by name, shared
  w.writeObjectPointer(&b); // new, by index, not shared
  a.SetFlag(0);
  w.writeObjectPointer(&a); // still a back reference: it was entered while shared
  w.writeObjectPointer(&b); // written again: it was never entered
  std::vector<uint8_t> name = {'F', 'a', 's', 't', 'I', 't', 'e', 'm'};
  std::vector<uint8_t> first = {2, 8, 0};
  first.insert(first.end(), name.begin(), name.end());
  for (uint8_t x : U32(4)) first.push_back(x);
  for (uint8_t x : U32(7)) first.push_back(x);
  std::vector<uint8_t> second = {3};
  for (uint8_t x : U32(0)) second.push_back(x);
  for (uint8_t x : U32(4)) second.push_back(x);
  for (uint8_t x : U32(8)) second.push_back(x);
  std::vector<uint8_t> back = {1};
  for (uint8_t x : U32(0)) back.push_back(x);
  std::vector<uint8_t> third = {3};
  for (uint8_t x : U32(0)) third.push_back(x);
  for (uint8_t x : U32(4)) third.push_back(x);
  for (uint8_t x : U32(8)) third.push_back(x);
  EXPECT_EQ(w.Bytes(), Expected({first, second, back, third}));
}

TEST(TapeFastPaths, ManySharedAmongUnsharedReadBackAsWritten) {
  // More shared objects than the filter has bits for some of them: collisions send objects to the
  // map, which must still answer for the unshared ones.
  std::vector<std::unique_ptr<FastItem>> items(20000);
  std::vector<std::unique_ptr<OtherItem>> others(2000);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i] = std::make_unique<FastItem>();
    items[i]->v = static_cast<int32_t>(i);
    items[i]->SetFlag(i % 3 == 0 ? 1 : 0);
  }
  for (auto& o : others) o = std::make_unique<OtherItem>();
  std::vector<const TapeBase*> refs;
  for (size_t i = 0; i < items.size(); ++i) {
    refs.push_back(items[i].get());
    if (i % 10 == 0) refs.push_back(others[i / 10].get());
    if (i % 7 == 0) refs.push_back(items[i / 2].get());
  }
  std::vector<uint8_t> bytes;
  {
    writer w;
    for (const TapeBase* p : refs) w.writeObjectPointer(p);
    ASSERT_TRUE(w.Good());
    bytes = w.Bytes();
  }
  // A second writer (taking over the first one's buffer) writes the same bytes.
  {
    writer w;
    for (const TapeBase* p : refs) w.writeObjectPointer(p);
    EXPECT_EQ(w.Bytes(), bytes);
  }
  reader r(bytes.data(), bytes.size());
  std::vector<TapeBase*> got;
  for (size_t i = 0; i < refs.size(); ++i) got.push_back(r.readObjectPointer());
  EXPECT_EQ(r.ErrorWord() & ~static_cast<uint32_t>(tapeEndOfData), 0u);
  for (size_t i = 0; i < refs.size(); ++i) {
    ASSERT_NE(got[i], nullptr) << i;
    if (auto* f = dynamic_cast<const FastItem*>(refs[i])) {
      auto* g = dynamic_cast<FastItem*>(got[i]);
      ASSERT_NE(g, nullptr) << i;
      EXPECT_EQ(g->v, f->v) << i; // the remembered cast found the right part of the object
      if (f->GetFlag()) {
        // a shared object comes back as one object wherever it was referred to
        for (size_t j = 0; j < i; ++j)
          if (refs[j] == refs[i]) {
            EXPECT_EQ(got[j], got[i]) << i;
            break;
          }
      }
    } else {
      EXPECT_NE(dynamic_cast<OtherItem*>(got[i]), nullptr) << i;
    }
  }
  // Every object was handed out and kept: they are the test's to free.
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i) delete r.RegisteredObject(i);
}

TEST(TapeFastPaths, LargeStreamsInTurnKeepTheirBytes) {
  // A writer after a much larger one, and one after a smaller one, each write exactly their own.
  auto write = [](int n) {
    std::vector<FastItem> items(static_cast<size_t>(n));
    writer w;
    for (int i = 0; i < n; ++i) {
      items[static_cast<size_t>(i)].v = i;
      w.writeObjectPointer(&items[static_cast<size_t>(i)]);
    }
    return w.Bytes();
  };
  std::vector<uint8_t> small = write(3);
  std::vector<uint8_t> large = write(200000);
  EXPECT_EQ(write(3), small);
  EXPECT_EQ(write(200000), large);
  EXPECT_EQ(small.size(), 8u + (3 + 8 + 4 + 4) + 2 * (1 + 4 + 4 + 4));
}

// A stream of every kind of reference: new objects of three classes in turn and in runs, nested
// records, shared objects met again, a null, and plain values around them.
std::vector<uint8_t> MixedStream() {
  std::vector<FastItem> fast(6);
  OtherItem other;
  FastItem shared;
  shared.v = 99;
  shared.SetFlag(1);
  HolderItem holder, outer;
  holder.first = &fast[0];
  holder.second = &shared;
  holder.values = {1, 2, 3};
  outer.first = &holder;
  outer.second = &other;
  outer.values = {7};
  writer w;
  w << int32_t(5);
  for (size_t i = 0; i < fast.size(); ++i) {
    fast[i].v = static_cast<int32_t>(10 + i);
    w.writeObjectPointer(&fast[i]);
  }
  w.writeObjectPointer(&shared);
  w.writeObjectPointer(&other);
  w.writeObjectPointer(&outer);
  w.writeObjectPointer(&shared);
  w.writeObjectPointer(nullptr);
  w.writeObjectPointer(&fast[1]);
  std::vector<ProbeItem> probes(7);
  for (size_t i = 0; i < probes.size(); ++i) {
    probes[i].mode = static_cast<int32_t>(i);
    probes[i].a = static_cast<int32_t>(100 + i);
    probes[i].b = static_cast<int32_t>(200 + i);
    probes[i].text = "text" + std::to_string(i);
    probes[i].embedded.v = static_cast<int32_t>(300 + i);
    w.writeObjectPointer(&probes[i]);
  }
  HolderItem cycle; // holds itself: read back as a null and tapeCycle
  cycle.first = &cycle;
  cycle.values = {4, 5};
  w.writeObjectPointer(&cycle);
  w.writeObjectPointer(&probes[2]);
  w << double(0.25) << uint16_t(3);
  return w.Bytes();
}

constexpr int kMixedReferences = 21;

// What a reader made of a stream: the error word after each read, and each object as text. Every
// object is given back, so that the reader frees them all.
std::vector<std::string> ReadAll(reader& r) {
  std::vector<std::string> seen;
  int32_t head = 0;
  r >> head;
  seen.push_back("head " + std::to_string(head) + " " + std::to_string(r.ErrorWord()));
  for (int k = 0; k < kMixedReferences; ++k) {
    TapeBase* obj = r.readObjectPointer();
    std::string what = "null";
    if (auto* p = dynamic_cast<ProbeItem*>(obj)) what = p->Show();
    if (auto* f = dynamic_cast<FastItem*>(obj)) what = "fast " + std::to_string(f->v);
    if (auto* o = dynamic_cast<OtherItem*>(obj)) what = "other " + std::to_string(o->d);
    if (auto* h = dynamic_cast<HolderItem*>(obj))
      what =
          "holder " + std::to_string(h->values.size()) + (h->first ? " a" : " -") + (h->second ? " b" : " -");
    seen.push_back(what + " " + std::to_string(r.ErrorWord()));
    r.Discard(obj);
  }
  double d = 0;
  uint16_t u = 0;
  r >> d >> u;
  seen.push_back("tail " + std::to_string(d) + " " + std::to_string(u) + " " + std::to_string(r.ErrorWord()));
  seen.push_back("table " + std::to_string(r.RegisteredCount()));
  return seen;
}

} // namespace

TEST(TapeFastPaths, PiecesReadAsWholeBytesThroughDamage) {
  // The shortcuts over a record that lies whole in the bytes at hand must give what the careful
  // way gives over the same bytes in pieces: intact, cut short anywhere, or with any byte changed.
  const std::vector<uint8_t> good = MixedStream();
  std::vector<std::vector<uint8_t>> streams = {good};
  for (size_t n = 0; n < good.size(); ++n)
    streams.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  for (size_t i = tapeHeaderSize; i < good.size(); ++i)
    for (uint8_t change : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      streams.push_back(good);
      streams.back()[i] ^= change;
    }
  int differing = 0;
  for (const std::vector<uint8_t>& bytes : streams) {
    reader whole(bytes.data(), bytes.size());
    const std::vector<std::string> expected = ReadAll(whole);
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64)}) {
      ChunkSource source(bytes.data(), bytes.size(), piece);
      reader pieces(source);
      if (ReadAll(pieces) != expected) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // The intact stream reads as written, and ends exactly at its last byte.
  reader r(good.data(), good.size());
  const std::vector<std::string> seen = ReadAll(r);
  EXPECT_EQ(seen[1], "fast 10 0");
  EXPECT_EQ(seen[8], "other 0.500000 0");
  EXPECT_EQ(seen[9], "holder 1 a b 0");
  EXPECT_EQ(seen[10], "fast 99 0");
  EXPECT_EQ(seen[11], "null 0");
  EXPECT_EQ(seen[12], "fast 11 0");
  EXPECT_EQ(seen[13], "probe 0 100 0  0 0");
  const uint32_t bad = tapeBadObject, skipped = tapeSkipped, truncated = tapeTruncated;
  EXPECT_EQ(seen[14], "probe 1 101 201  0 " + std::to_string(bad));
  EXPECT_EQ(seen[15], "probe 2 102 202 text2 0 " + std::to_string(bad));
  EXPECT_EQ(seen[16], "probe 3 103 0  0 " + std::to_string(bad | truncated));
  EXPECT_EQ(seen[17], "probe 4 104 0  0 " + std::to_string(bad | truncated | skipped));
  EXPECT_EQ(seen[18], "probe 5 105 205  305 " + std::to_string(bad | truncated | skipped));
  EXPECT_EQ(seen[19], "probe 6 106 206  0 " + std::to_string(bad | truncated | skipped));
  EXPECT_EQ(seen[20], "holder 2 - - " + std::to_string(bad | truncated | skipped | tapeCycle));
  EXPECT_EQ(seen[21], "probe 2 102 202 text2 0 " + std::to_string(bad | truncated | skipped | tapeCycle));
  EXPECT_EQ(seen[22],
            "tail 0.250000 3 " + std::to_string(bad | truncated | skipped | tapeCycle | tapeEndOfData));
}

TEST(TapeFastPaths, EndOfDataAtTheLastByteInAnyPieces) {
  // Values of every width up to the last byte: the end is noted on the read that takes the last
  // byte, not before, however the bytes come.
  writer w;
  w << uint8_t(1) << uint16_t(2) << uint32_t(3) << double(4) << uint8_t(5) << double(6);
  const std::vector<uint8_t> bytes = w.Bytes();
  for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(8), size_t(9), size_t(100)}) {
    ChunkSource source(bytes.data(), bytes.size(), piece);
    reader r(source);
    uint8_t a = 0, e = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    double d = 0, f = 0;
    r >> a >> b >> c >> d >> e;
    EXPECT_EQ(r.ErrorWord(), 0u) << piece;
    r >> f;
    EXPECT_EQ(r.ErrorWord(), static_cast<uint32_t>(tapeEndOfData)) << piece;
    EXPECT_EQ(f, 6.0);
  }
}

TEST(TapeFastPaths, SinkWriterHandsOverTheMemoryWritersBytes) {
  // Past the hand-over threshold, between objects and inside none.
  struct Collect : TapeSink {
    bool Put(const uint8_t* data, size_t n) override {
      bytes.insert(bytes.end(), data, data + n);
      ++puts;
      return true;
    }
    std::vector<uint8_t> bytes;
    int puts = 0;
  } sink;
  std::vector<FastItem> items(300000);
  writer memory;
  {
    writer streamed(sink);
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].v = static_cast<int32_t>(i);
      memory.writeObjectPointer(&items[i]);
      streamed.writeObjectPointer(&items[i]);
    }
    EXPECT_TRUE(streamed.Close());
  }
  EXPECT_GT(sink.puts, 1);
  const std::vector<uint8_t>& expected = memory.Bytes();
  ASSERT_EQ(sink.bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sink.bytes.begin()))
      << std::mismatch(expected.begin(), expected.end(), sink.bytes.begin()).first - expected.begin();
}

TEST(TapeFastPaths, StreamsOutlivingTheirThreadsSparesFreeTheirOwnMemory) {
  // Streams destroyed after their thread's spare memory (a thread-local made before it, or a
  // static one at the program's end) neither hand memory to the destroyed spares nor leak it.
  static std::vector<uint8_t> bytes;
  {
    FastItem item;
    item.v = 3;
    writer w;
    for (int i = 0; i < 1000; ++i) w.writeObjectPointer(&item);
    bytes = w.Bytes();
  }
  std::thread t([] {
    struct Late {
      std::unique_ptr<writer> w;
      std::unique_ptr<reader> r;
    };
    thread_local Late late; // made first, so destroyed after the spares
    late.w.reset(new writer);
    late.r.reset(new reader(bytes.data(), bytes.size()));
    {
      writer w; // leaves a spare buffer
      for (int i = 0; i < 1000; ++i) w << int32_t(i);
      reader r(bytes.data(), bytes.size()); // leaves a spare table
      for (int i = 0; i < 1000; ++i) r.Discard(r.readObjectPointer());
    }
    for (int i = 0; i < 100000; ++i) *late.w << int32_t(i);
    for (int i = 0; i < 1000; ++i) late.r->Discard(late.r->readObjectPointer());
    EXPECT_EQ(late.r->ErrorWord(), static_cast<uint32_t>(tapeEndOfData));
  });
  t.join();
}

TEST(TapeFastPaths, StreamsAfterALargeOneOnTheSameThreadWriteTheSameBytes) {
  // A writer after a large stream takes that stream's memory (its spare buffer) and grows inside it;
  // what each writes is the same as on a fresh thread, for streams of every size around the growth
  // steps, in turn.
  const size_t counts[] = {0, 1, 1000, 1023, 1024, 5000, 300000, 2, 70000};
  auto streams = [&](bool afterLarge) {
    std::vector<std::vector<uint8_t>> out;
    std::thread t([&] {
      if (afterLarge) {
        writer large;
        const std::vector<uint8_t> chunk(size_t(1) << 20, 0xa5);
        for (int i = 0; i < 12; ++i) large.putln(chunk.data(), chunk.size());
        EXPECT_EQ(large.Bytes().size(), tapeHeaderSize + (size_t(12) << 20));
      }
      for (size_t n : counts) {
        writer w;
        for (size_t i = 0; i < n; ++i) w << int32_t(i * 7);
        w << std::string("end");
        out.push_back(w.Bytes());
      }
    });
    t.join();
    return out;
  };
  const std::vector<std::vector<uint8_t>> fresh = streams(false), after = streams(true);
  ASSERT_EQ(fresh.size(), after.size());
  for (size_t k = 0; k < fresh.size(); ++k) {
    EXPECT_EQ(fresh[k].size(), tapeHeaderSize + 4 * counts[k] + 7) << k;
    EXPECT_TRUE(fresh[k] == after[k]) << k;
  }
}

TEST(TapeFastPaths, RecordsWrittenByTheClassesOwnWayMatchTheGeneralWay) {
  // The first object of a class is written the general way (its class goes by name); the same
  // object again takes the class's own function, whatever its Write calls (a string, an embedded
  // record, object pointers): the record after the framing is the same bytes. The classes inside
  // are named before, so that the two records name nothing.
  FastItem inner;
  inner.v = 42;
  for (int32_t mode = 0; mode < 7; ++mode) {
    ProbeItem probe;
    probe.mode = mode;
    probe.a = 1;
    probe.b = 2;
    probe.text = "some text";
    probe.embedded.v = 3;
    HolderItem holder;
    holder.first = &inner;
    holder.second = &probe;
    holder.values = {9};
    for (bool holds : {false, true}) {
      writer w;
      w.writeObjectPointer(&inner);
      if (holds) w.writeObjectPointer(&probe);
      const TapeBase* obj = holds ? static_cast<const TapeBase*>(&holder) : &probe;
      const size_t start = w.Bytes().size();
      w.writeObjectPointer(obj);
      const size_t second = w.Bytes().size();
      w.writeObjectPointer(obj);
      ASSERT_TRUE(w.Good()) << mode;
      const std::vector<uint8_t> bytes = w.Bytes();
      ASSERT_EQ(bytes[start], 2) << mode;
      ASSERT_EQ(bytes[second], 3) << mode;
      const size_t generalRecord = start + 3 + bytes[start + 1] + 256u * bytes[start + 2]; // its length field
      const size_t ownRecord = second + 5;
      ASSERT_EQ(bytes.size() - ownRecord, second - generalRecord) << mode << holds;
      EXPECT_TRUE(std::equal(bytes.begin() + static_cast<long>(ownRecord), bytes.end(),
                             bytes.begin() + static_cast<long>(generalRecord)))
          << mode << holds;
    }
  }
}

TEST(TapeFastPaths, AClassRegisteredByHandWritesAndReadsInTurn) {
  std::vector<HandItem> items(4);
  writer w;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].v = static_cast<int32_t>(10 * i + 1);
    w.writeObjectPointer(&items[i]);
  }
  const std::vector<uint8_t> bytes = w.Bytes();
  // The first object names its class; each later one is tag, class index 0, length 4, value.
  const size_t later = tapeHeaderSize + 3 + 8 + 4 + 4;
  ASSERT_EQ(bytes.size(), later + 3 * 13);
  for (size_t k = 0; k < 3; ++k) {
    std::vector<uint8_t> record = {3, 0, 0, 0, 0, 4, 0, 0, 0};
    for (uint8_t x : U32(static_cast<uint32_t>(10 * (k + 1) + 1))) record.push_back(x);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), bytes.begin() + static_cast<long>(later + 13 * k)))
        << k;
  }
  reader r(bytes.data(), bytes.size());
  for (const HandItem& item : items) {
    auto* got = dynamic_cast<HandItem*>(r.readObjectPointer());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->v, item.v);
    delete got;
  }
  EXPECT_EQ(r.ErrorWord(), static_cast<uint32_t>(tapeEndOfData));
}

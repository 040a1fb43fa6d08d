// The writer's and reader's shortcuts (the filter in front of the shared-object map, the remembered
// class and cast, the buffer handed from one writer to the next) change no byte and no object.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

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

} // namespace

TAPE_REGISTER(FastItem);
TAPE_REGISTER(OtherItem);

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

} // namespace

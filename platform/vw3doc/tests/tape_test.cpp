// Object stream: primitives, object identity, registration, versions, and damaged input.
#include "platform/vw3doc/tape.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/vw3doc/tests/alloc_watch.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Persistent test classes.

class Leaf : public TapeBase {
public:
  Leaf() = default;
  explicit Leaf(int32_t v) : value(v) {}
  explicit Leaf(TapeInit) {}
  static void Read(reader& r, Leaf* p) { r >> p->value; }
  static void Write(writer& w, const Leaf* p) { w << p->value; }
  int32_t value = 0;
};

// A node refers to other objects without owning them: tests free what a reader made through the
// reader's object table, which holds every object it made exactly once.
class Node : public TapeBase {
public:
  Node() = default;
  explicit Node(TapeInit) {}
  static void Read(reader& r, Node* p) {
    r >> p->id >> p->name;
    uint32_t n = 0;
    r >> n;
    if (!r.CheckCount(n, sizeof(double))) return;
    p->data.resize(n);
    for (double& d : p->data) r >> d;
    uint32_t k = 0;
    r >> k;
    if (!r.CheckCount(k, 1)) return;
    for (uint32_t i = 0; i < k; ++i) p->kids.push_back(r.readObjectPointer());
    r.readObject(&p->inner);
  }
  static void Write(writer& w, const Node* p) {
    w << p->id << p->name << static_cast<uint32_t>(p->data.size());
    for (double d : p->data) w << d;
    w << static_cast<uint32_t>(p->kids.size());
    for (const TapeBase* k : p->kids) w.writeObjectPointer(k);
    w.writeObject(&p->inner);
  }
  int32_t id = 0;
  std::string name;
  std::vector<double> data;
  std::vector<TapeBase*> kids;
  Leaf inner;
};

// TapeBase is the second base: its address differs from the object's.
struct Payload {
  virtual ~Payload() = default;
  double a = 0, b = 0;
};
class Mixed : public Payload, public TapeBase {
public:
  Mixed() = default;
  explicit Mixed(TapeInit) {}
  static void Read(reader& r, Mixed* p) {
    lastRead = p;
    r >> p->a >> p->b >> p->tag;
  }
  static void Write(writer& w, const Mixed* p) {
    lastWritten = p;
    w << p->a << p->b << p->tag;
  }
  int16_t tag = 0;
  static const Mixed* lastRead;
  static const Mixed* lastWritten;
};
const Mixed* Mixed::lastRead = nullptr;
const Mixed* Mixed::lastWritten = nullptr;

// Registered by hand without its type: writers learn the type from one sample.
class Legacy : public TapeBase {
public:
  Legacy() = default;
  explicit Legacy(TapeInit) {}
  double x = 0;
};
TapeBase* CreateLegacy() { return new Legacy(TapeInit()); }
void* CastLegacy(const TapeBase* b) { return const_cast<Legacy*>(dynamic_cast<const Legacy*>(b)); }
void ReadLegacy(reader& r, void* p) { r >> static_cast<Legacy*>(p)->x; }
void WriteLegacy(writer& w, void* p) { w << static_cast<Legacy*>(p)->x; }
TapeClass legacyClass("LegacyThing", CreateLegacy, CastLegacy, ReadLegacy, WriteLegacy);

// Counts its live objects, so that tests see which ones a reader deleted.
class Watched : public TapeBase {
public:
  Watched() { ++live; }
  explicit Watched(TapeInit) { ++live; }
  ~Watched() override { --live; }
  static void Read(reader& r, Watched* p) { r >> p->value; }
  static void Write(writer& w, const Watched* p) { w << p->value; }
  int32_t value = 0;
  static int live;
};
int Watched::live = 0;

// Keeps the one object of its record only when it is a Leaf, and discards anything else.
class LeafTaker : public TapeBase {
public:
  LeafTaker() = default;
  explicit LeafTaker(TapeInit) {}
  ~LeafTaker() override { delete leaf; }
  static void Read(reader& r, LeafTaker* p) {
    TapeBase* got = r.readObjectPointer();
    p->leaf = dynamic_cast<Leaf*>(got);
    if (!p->leaf) r.Discard(got);
  }
  static void Write(writer& w, const LeafTaker* p) { w.writeObjectPointer(p->out); }
  Leaf* leaf = nullptr;
  const TapeBase* out = nullptr; // what Write writes (not owned)
};

// Never registered.
class Secret : public TapeBase {};

} // namespace

TAPE_REGISTER(Leaf);
TAPE_REGISTER(Node);
TAPE_REGISTER(Mixed);
TAPE_REGISTER(Watched);
TAPE_REGISTER(LeafTaker);

namespace {

reader ReaderOver(const writer& w) { return reader(w.Bytes().data(), w.Bytes().size()); }

// Frees every object a reader made.
void FreeAll(const reader& r) {
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i) delete r.RegisteredObject(i);
}

template <class T>
T* As(TapeBase* b) {
  return dynamic_cast<T*>(b);
}

bool Failed(uint32_t word) { return (word & 0xFFEFFFFE) != 0; }

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(Tape, HeaderAndWidths) {
  writer w;
  ASSERT_EQ(w.Bytes().size(), tapeHeaderSize);
  const uint8_t header[8] = {'V', 'W', 'T', 'P', 0x5C, 0x00, 0x90, 0x05};
  EXPECT_EQ(std::memcmp(w.Bytes().data(), header, 8), 0);
  EXPECT_EQ(w.Version(), TAPE_CURRENT_VERSION);

  struct Width {
    const char* what;
    void (*put)(writer&);
    size_t bytes;
  };
  const Width widths[] = {
      {"char", [](writer& x) { x << 'a'; }, 1},
      {"signed char", [](writer& x) { x << static_cast<signed char>(-1); }, 1},
      {"unsigned char", [](writer& x) { x << static_cast<unsigned char>(200); }, 1},
      {"bool", [](writer& x) { x << true; }, 1},
      {"short", [](writer& x) { x << static_cast<int16_t>(-2); }, 2},
      {"unsigned short", [](writer& x) { x << static_cast<uint16_t>(2); }, 2},
      {"int", [](writer& x) { x << int32_t(1); }, 4},
      {"unsigned int", [](writer& x) { x << uint32_t(1); }, 4},
      {"char16_t", [](writer& x) { x << u'\u0416'; }, 2},
      {"float", [](writer& x) { x << 1.5f; }, 4},
      {"double", [](writer& x) { x << 1.5; }, 8},
      {"string", [](writer& x) { x << std::string("abc"); }, 7},
      {"u16string", [](writer& x) { x << std::u16string(u"ab"); }, 8},
      {"null object", [](writer& x) { x.writeObjectPointer(nullptr); }, 1},
  };
  for (const Width& c : widths) {
    size_t before = w.Bytes().size();
    c.put(w);
    EXPECT_EQ(w.Bytes().size() - before, c.bytes) << c.what;
  }
  // Little-endian.
  writer le;
  le << int32_t(0x01020304);
  const uint8_t expect[4] = {4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(le.Bytes().data() + tapeHeaderSize, expect, 4), 0);
}

TEST(Tape, PrimitivesRoundTrip) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  writer w;
  w << 'z' << static_cast<signed char>(-128) << static_cast<unsigned char>(255) << true << false
    << static_cast<int16_t>(-32768) << static_cast<uint16_t>(65535) << std::numeric_limits<int32_t>::min()
    << std::numeric_limits<uint32_t>::max() << u'\uFFFF' << -0.0f << -0.0 << nan
    << std::numeric_limits<double>::denorm_min() << 1e308;
  reader r = ReaderOver(w);
  char c;
  signed char sc;
  unsigned char uc;
  bool t, f;
  int16_t s;
  uint16_t us;
  int32_t i;
  uint32_t u;
  char16_t ch;
  float fz;
  double dz, dn, dd, dm;
  r >> c >> sc >> uc >> t >> f >> s >> us >> i >> u >> ch >> fz >> dz >> dn >> dd >> dm;
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(sc, -128);
  EXPECT_EQ(uc, 255);
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(s, -32768);
  EXPECT_EQ(us, 65535);
  EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(u, std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(ch, u'\uFFFF');
  EXPECT_TRUE(fz == 0.0f && std::signbit(fz));
  EXPECT_TRUE(dz == 0.0 && std::signbit(dz));
  EXPECT_TRUE(std::isnan(dn));
  EXPECT_EQ(dd, std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(dm, 1e308);
  EXPECT_TRUE(r.Good());
  // Reading exactly to the end is the end-of-data notice, not a failure.
  EXPECT_EQ(r.ErrorWord(), static_cast<uint32_t>(tapeEndOfData));
}

TEST(Tape, BoolReadsAnyNonzeroByteAsTrue) {
  const uint8_t body[] = {0, 1, 2, 0xFF};
  reader r(body, sizeof body, TAPE_CURRENT_VERSION);
  bool b[4];
  r >> b[0] >> b[1] >> b[2] >> b[3];
  EXPECT_FALSE(b[0]);
  EXPECT_TRUE(b[1] && b[2] && b[3]);
}

TEST(Tape, Strings) {
  const std::string withNul("a\0b", 3);
  const std::string longText(100000, 'q');
  writer w;
  w << std::string() << withNul << longText << "literal" << static_cast<const char*>(nullptr);
  const std::string pointed("pointed");
  w << &pointed << static_cast<const std::string*>(nullptr);
  w << std::u16string(u"\u0416\u0437") << std::u16string();
  reader r = ReaderOver(w);
  std::string a, b, c, d, e;
  r >> a >> b >> c >> d >> e;
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, withNul);
  EXPECT_EQ(c, longText);
  EXPECT_EQ(d, "literal");
  EXPECT_EQ(e, "");
  std::string* p1 = nullptr;
  std::string* p2 = nullptr;
  r >> p1 >> p2;
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(*p1, "pointed");
  EXPECT_EQ(*p2, ""); // a null string* is stored as empty; reading always gives a new string
  delete p1;
  delete p2;
  // A failure reported earlier (here by a class reader) does not spoil later sound values.
  r.SetError(tapeBadObject);
  std::u16string w1, w2;
  r >> w1 >> w2;
  EXPECT_EQ(w1, u"\u0416\u0437");
  EXPECT_TRUE(w2.empty());
  EXPECT_EQ(r.ErrorWord(), uint32_t(tapeBadObject | tapeEndOfData));
}

TEST(Tape, RawBytes) {
  const uint8_t raw[5] = {9, 8, 7, 6, 5};
  writer w;
  w.putln(raw, sizeof raw);
  reader r = ReaderOver(w);
  uint8_t back[5] = {};
  EXPECT_TRUE(r.getln(back, 5));
  EXPECT_EQ(std::memcmp(raw, back, 5), 0);
  uint8_t more[3] = {1, 1, 1};
  EXPECT_FALSE(r.getln(more, 3)); // nothing left: zeros and a failure
  EXPECT_EQ(more[0] | more[1] | more[2], 0);
  EXPECT_FALSE(r.Good());
}

TEST(Tape, ReadPastEndGivesZerosAndFails) {
  writer w;
  w << int16_t(7);
  reader r = ReaderOver(w);
  int32_t i = 99;
  double d = 99;
  std::string s = "x";
  r >> i >> d >> s; // the int needs 4 bytes, only 2 are there
  EXPECT_EQ(i, 0);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(s, "");
  EXPECT_EQ(r.readObjectPointer(), nullptr);
  EXPECT_TRUE(r.ErrorWord() & tapeEndOfData);
  EXPECT_TRUE(r.ErrorWord() & tapeTruncated);
  EXPECT_TRUE(Failed(r.ErrorWord()));
}

TEST(Tape, SharedObjectWrittenOnceIdentityKept) {
  Leaf a(11), b(22);
  a.SetFlag(1);
  b.SetFlag(1);
  Node n1, n2;
  n1.SetFlag(1);
  n1.kids = {&a, &a, &b, nullptr};
  n2.kids = {&n1, &a};
  writer w;
  w.writeObjectPointer(&n2);
  w.writeObjectPointer(&a);
  w.writeObjectPointer(&n1);
  EXPECT_EQ(w.RegisteredCount(), 4u); // n2, n1, a, b
  reader r = ReaderOver(w);
  Node* m2 = As<Node>(r.readObjectPointer());
  TapeBase* ra = r.readObjectPointer();
  Node* m1 = As<Node>(r.readObjectPointer());
  ASSERT_TRUE(m2 && m1 && ra);
  ASSERT_EQ(m2->kids.size(), 2u);
  EXPECT_EQ(m2->kids[0], m1);
  EXPECT_EQ(m2->kids[1], ra);
  ASSERT_EQ(m1->kids.size(), 4u);
  EXPECT_EQ(m1->kids[0], ra);
  EXPECT_EQ(m1->kids[1], ra);
  EXPECT_EQ(m1->kids[3], nullptr);
  EXPECT_EQ(As<Leaf>(ra)->value, 11);
  EXPECT_EQ(As<Leaf>(m1->kids[2])->value, 22);
  EXPECT_EQ(r.RegisteredCount(), w.RegisteredCount());
  EXPECT_EQ(ra->GetFlag(), 0); // objects are made with flag 0; the flag is the writer's business
  EXPECT_TRUE(r.Good());
  FreeAll(r);
}

TEST(Tape, UnsharedObjectIsWrittenAtEachReference) {
  Leaf a(5); // flag 0: its holder says it has one use
  Node n;
  n.kids = {&a, &a};
  writer w;
  w.writeObjectPointer(&n);
  reader r = ReaderOver(w);
  Node* m = As<Node>(r.readObjectPointer());
  ASSERT_TRUE(m && m->kids.size() == 2 && m->kids[0] && m->kids[1]);
  EXPECT_NE(m->kids[0], m->kids[1]);
  EXPECT_EQ(As<Leaf>(m->kids[1])->value, 5);
  EXPECT_TRUE(r.Good());
  FreeAll(r);
}

TEST(Tape, FieldsAndEmbeddedObjectRoundTrip) {
  Node n;
  n.id = -42;
  n.name = "node";
  n.data = {1.0, -2.5, 1e-300};
  n.inner.value = 77;
  writer w;
  w.writeObjectPointer(&n);
  w.writeObject(&n.inner);
  w.writeObject(nullptr);
  reader r = ReaderOver(w);
  Node* m = As<Node>(r.readObjectPointer());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->id, -42);
  EXPECT_EQ(m->name, "node");
  EXPECT_EQ(m->data, n.data);
  EXPECT_EQ(m->inner.value, 77);
  Leaf l(1), untouched(3);
  r.readObject(&l);
  r.readObject(&untouched); // a null record leaves the object as it was
  EXPECT_EQ(l.value, 77);
  EXPECT_EQ(untouched.value, 3);
  EXPECT_EQ(r.RegisteredCount(), 1u); // embedded objects take no table index
  EXPECT_TRUE(r.Good());
  FreeAll(r);
}

TEST(Tape, EmbeddedRecordOfAnotherClassIsSkipped) {
  Mixed mx;
  mx.a = 1;
  writer w;
  w.writeObject(&mx);
  w << int32_t(123);
  reader r = ReaderOver(w);
  Leaf l(9);
  r.readObject(&l);
  int32_t after = 0;
  r >> after;
  EXPECT_EQ(l.value, 9);
  EXPECT_EQ(after, 123);
  EXPECT_TRUE(r.ErrorWord() & tapeWrongClass);
}

TEST(Tape, MultipleInheritanceCastIsWhatReadAndWriteReceive) {
  Mixed mx;
  mx.a = 1.25;
  mx.b = -3;
  mx.tag = 9;
  const TapeBase* asBase = &mx;
  ASSERT_NE(static_cast<const void*>(asBase), static_cast<const void*>(&mx));
  writer w;
  w.writeObjectPointer(asBase);
  EXPECT_EQ(Mixed::lastWritten, &mx);
  reader r = ReaderOver(w);
  TapeBase* got = r.readObjectPointer();
  Mixed* m = As<Mixed>(got);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Mixed::lastRead, m);
  EXPECT_EQ(m->a, 1.25);
  EXPECT_EQ(m->b, -3);
  EXPECT_EQ(m->tag, 9);
  delete got;
}

TEST(Tape, ReadersCastAsDynamicCastDoesAndRememberIt) {
  // Objects of several classes interleaved, the second base's offset among them, cast to each class
  // (and to a base of one that is not a stream class) several times over, so that remembered
  // answers are asked for as well as new ones.
  std::vector<std::unique_ptr<TapeBase>> made;
  writer w;
  for (int i = 0; i < 12; ++i) {
    TapeBase* o = nullptr;
    if (i % 3 == 0) o = new Leaf(i);
    if (i % 3 == 1) o = new Mixed();
    if (i % 3 == 2) o = new Node();
    made.emplace_back(o);
    w.writeObjectPointer(o);
  }
  w.writeObjectPointer(nullptr);
  reader r = ReaderOver(w);
  std::vector<TapeBase*> got;
  for (int i = 0; i < 13; ++i) got.push_back(r.readObjectPointer());
  ASSERT_TRUE(r.Good());
  ASSERT_EQ(got.back(), nullptr);
  for (int pass = 0; pass < 3; ++pass)
    for (TapeBase* o : got) {
      EXPECT_EQ(r.As<Leaf>(o), dynamic_cast<Leaf*>(o));
      EXPECT_EQ(r.As<Mixed>(o), dynamic_cast<Mixed*>(o));
      EXPECT_EQ(r.As<Payload>(o), dynamic_cast<Payload*>(o));
      EXPECT_EQ(r.As<Node>(o), dynamic_cast<Node*>(o));
      EXPECT_EQ(r.As<TapeBase>(o), o);
    }
  Mixed* m = r.As<Mixed>(got[1]);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(static_cast<void*>(m), static_cast<void*>(got[1]));
  EXPECT_EQ(static_cast<TapeBase*>(m), got[1]);
  for (TapeBase* o : got) delete o;
}

TEST(Tape, ClassRegisteredWithoutTypeIsFoundForWriting) {
  Legacy lg;
  lg.x = 2.75;
  writer w;
  w.writeObjectPointer(&lg);
  EXPECT_TRUE(w.Good());
  reader r = ReaderOver(w);
  TapeBase* got = r.readObjectPointer();
  ASSERT_NE(As<Legacy>(got), nullptr);
  EXPECT_EQ(As<Legacy>(got)->x, 2.75);
  delete got;
}

TEST(Tape, Registry) {
  EXPECT_EQ(TapeClass::Find("Leaf")->Name(), "Leaf");
  EXPECT_EQ(TapeClass::Find("NoSuchClass"), nullptr);
  Leaf l;
  EXPECT_EQ(TapeClass::FindOf(&l), TapeClass::Find("Leaf"));
  Secret s;
  EXPECT_EQ(TapeClass::FindOf(&s), nullptr);
  // A later registration under the same name shadows the earlier one until it goes away.
  const TapeClass* original = TapeClass::Find("Leaf");
  {
    TapeClass again("Leaf", original->Create(), original->Cast(), original->Read(), original->Write());
    EXPECT_EQ(TapeClass::Find("Leaf"), &again);
  }
  EXPECT_EQ(TapeClass::Find("Leaf"), original);
}

TEST(Tape, UnregisteredObjectIsWrittenAsNull) {
  Secret s;
  Leaf l(4);
  writer w;
  w.writeObjectPointer(&s);
  w.writeObject(&s);
  w.writeObjectPointer(&l);
  EXPECT_TRUE(w.ErrorWord() & tapeUnknownClass);
  EXPECT_FALSE(w.Good());
  reader r = ReaderOver(w);
  EXPECT_EQ(r.readObjectPointer(), nullptr);
  Leaf into(1);
  r.readObject(&into);
  EXPECT_EQ(into.value, 1);
  TapeBase* got = r.readObjectPointer();
  ASSERT_NE(As<Leaf>(got), nullptr);
  EXPECT_EQ(As<Leaf>(got)->value, 4);
  EXPECT_TRUE(r.Good());
  delete got;
}

TEST(Tape, UnknownClassIsSkippedAndGivesNull) {
  Leaf l(8);
  writer w;
  w.BeginRecord("NoSuchClass");
  w << 1.0 << std::string("payload");
  w.EndRecord();
  w.BeginRecord("NoSuchClass"); // second use: by class index
  w.EndRecord();
  w.writeObjectPointer(&l);
  reader r = ReaderOver(w);
  EXPECT_EQ(r.readObjectPointer(), nullptr);
  EXPECT_TRUE(r.ErrorWord() & tapeUnknownClass);
  EXPECT_EQ(r.readObjectPointer(), nullptr);
  TapeBase* got = r.readObjectPointer();
  ASSERT_NE(As<Leaf>(got), nullptr);
  EXPECT_EQ(As<Leaf>(got)->value, 8);
  EXPECT_EQ(r.RegisteredCount(), 3u); // unknown objects keep their indexes as null entries
  EXPECT_EQ(r.RegisteredObject(0), nullptr);
  EXPECT_EQ(r.RegisteredObject(2), got);
  delete got;
}

TEST(Tape, ReaderSkipsWhatAClassLeavesUnreadAndStopsAtItsRecord) {
  // A newer record (more fields than Leaf reads) and a shorter one (fewer bytes than it reads).
  writer w;
  w.BeginRecord("Leaf");
  w << int32_t(5) << 3.0 << 4.0;
  w.EndRecord();
  w.BeginRecord("Leaf");
  w << int16_t(1);
  w.EndRecord();
  w << int32_t(-7);
  reader r = ReaderOver(w);
  TapeBase* longer = r.readObjectPointer();
  ASSERT_NE(As<Leaf>(longer), nullptr);
  EXPECT_EQ(As<Leaf>(longer)->value, 5);
  EXPECT_TRUE(r.ErrorWord() & tapeSkipped);
  EXPECT_TRUE(r.Good()); // skipping is a notice, not a failure
  TapeBase* shorter = r.readObjectPointer();
  ASSERT_NE(As<Leaf>(shorter), nullptr);
  EXPECT_EQ(As<Leaf>(shorter)->value, 0);
  EXPECT_TRUE(r.ErrorWord() & tapeTruncated);
  int32_t after = 0;
  r >> after;
  EXPECT_EQ(after, -7); // the damage stays inside its record
  delete longer;
  delete shorter;
}

TEST(Tape, CycleGivesNullAndAnErrorBit) {
  for (unsigned char flag : {0, 1}) {
    Node a, b;
    a.SetFlag(flag);
    b.SetFlag(flag);
    a.kids = {&b};
    b.kids = {&a, &b};
    writer w;
    w.writeObjectPointer(&a); // terminates whatever the flags say
    EXPECT_TRUE(w.Good());
    reader r = ReaderOver(w);
    Node* ra = As<Node>(r.readObjectPointer());
    ASSERT_NE(ra, nullptr) << int(flag);
    ASSERT_EQ(ra->kids.size(), 1u);
    Node* rb = As<Node>(ra->kids[0]);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->kids, (std::vector<TapeBase*>{nullptr, nullptr}));
    EXPECT_TRUE(r.ErrorWord() & tapeCycle);
    EXPECT_TRUE(Failed(r.ErrorWord()));
    FreeAll(r);
  }
}

namespace {
// A chain a -> b -> c ... of n nodes; the caller owns them through the vector.
std::vector<std::unique_ptr<Node>> Chain(unsigned n) {
  std::vector<std::unique_ptr<Node>> v;
  for (unsigned i = 0; i < n; ++i) v.push_back(std::make_unique<Node>());
  for (unsigned i = 0; i + 1 < n; ++i) v[i]->kids = {v[i + 1].get()};
  return v;
}
unsigned ChainLength(TapeBase* b) {
  unsigned n = 0;
  while (Node* m = As<Node>(b)) {
    ++n;
    b = m->kids.empty() ? nullptr : m->kids[0];
  }
  return n;
}
// Frees a chain read from a stream: its takers own the nodes; what the reader refused it frees itself.
void FreeChain(TapeBase* b) {
  while (Node* m = As<Node>(b)) {
    b = m->kids.empty() ? nullptr : m->kids[0];
    delete m;
  }
}
} // namespace

TEST(Tape, NestingDepthIsCapped) {
  {
    // Embedded records nest too: the last node's embedded leaf is the deepest record.
    auto chain = Chain(tapeMaxDepth - 1);
    writer w;
    w.writeObjectPointer(chain[0].get());
    EXPECT_TRUE(w.Good());
    reader r = ReaderOver(w);
    EXPECT_EQ(ChainLength(r.readObjectPointer()), tapeMaxDepth - 1);
    EXPECT_TRUE(r.Good());
    FreeAll(r);
  }
  {
    // The deepest node that fits would hold a kid (null here) one level deeper: the writer says so,
    // and the reader refuses that node whole, so that what it gives a writer can write again.
    auto chain = Chain(tapeMaxDepth + 5);
    writer w;
    w.writeObjectPointer(chain[0].get());
    EXPECT_TRUE(w.ErrorWord() & tapeDepth);
    reader r = ReaderOver(w);
    TapeBase* head = r.readObjectPointer();
    EXPECT_EQ(ChainLength(head), tapeMaxDepth - 1);
    EXPECT_TRUE(r.ErrorWord() & tapeDepth);
    writer again;
    again.writeObjectPointer(head);
    EXPECT_TRUE(again.Good());
    reader back = ReaderOver(again);
    TapeBase* copy = back.readObjectPointer();
    EXPECT_EQ(ChainLength(copy), tapeMaxDepth - 1);
    EXPECT_TRUE(back.Good());
    FreeChain(copy);
    FreeChain(head);
  }
  {
    // Crafted nesting far past the cap: the reader skips the deep part without recursing.
    writer w;
    const unsigned deep = 20000;
    for (unsigned i = 0; i < deep; ++i) {
      w.BeginRecord("Node");
      w << int32_t(i) << std::string() << uint32_t(0) << uint32_t(1);
    }
    for (unsigned i = 0; i < deep; ++i) {
      w << uint8_t(0); // null embedded Leaf
      w.EndRecord();
    }
    reader r = ReaderOver(w);
    TapeBase* head = r.readObjectPointer();
    EXPECT_EQ(ChainLength(head), tapeMaxDepth - 1);
    EXPECT_TRUE(r.ErrorWord() & tapeDepth);
    FreeChain(head);
  }
  for (unsigned nodes : {tapeMaxDepth - 2, tapeMaxDepth - 1}) {
    // A record may refer back to an object read before where that object's record would fit if
    // written there in full: one level above the deepest, not at it.
    const bool fits = nodes + 1 < tapeMaxDepth; // the taker's record is at level nodes + 1
    SCOPED_TRACE(nodes);
    writer w;
    w.BeginRecord("Leaf");
    w << int32_t(7);
    w.EndRecord();
    for (unsigned i = 0; i < nodes; ++i) {
      w.BeginRecord("Node");
      w << int32_t(i) << std::string() << uint32_t(0) << uint32_t(1);
    }
    w.BeginRecord("LeafTaker");
    w << uint8_t(1) << uint32_t(0); // back reference to the leaf
    w.EndRecord();
    for (unsigned i = 0; i < nodes; ++i) {
      w << uint8_t(0); // null embedded Leaf
      w.EndRecord();
    }
    reader r = ReaderOver(w);
    Leaf* leaf = As<Leaf>(r.readObjectPointer());
    TapeBase* head = r.readObjectPointer();
    EXPECT_EQ(r.Good(), fits);
    EXPECT_EQ((r.ErrorWord() & tapeDepth) != 0, !fits);
    EXPECT_EQ(ChainLength(head), nodes);
    TapeBase* last = head;
    for (unsigned i = 1; i < nodes; ++i) last = As<Node>(last)->kids[0];
    LeafTaker* taker = As<LeafTaker>(As<Node>(last)->kids[0]);
    FreeChain(head);
    if (fits) {
      ASSERT_NE(taker, nullptr);
      EXPECT_EQ(taker->leaf, leaf);
      delete taker; // and the leaf it kept
    } else {
      EXPECT_EQ(taker, nullptr); // refused whole, freed by the reader
      delete leaf;
    }
  }
  {
    // Anything but a back reference there, even a new object whose length does not fit, refuses
    // the object that reads it.
    writer w;
    const unsigned nodes = tapeMaxDepth - 1;
    for (unsigned i = 0; i < nodes; ++i) {
      w.BeginRecord("Node");
      w << int32_t(i) << std::string() << uint32_t(0) << uint32_t(1);
    }
    w.BeginRecord("LeafTaker");
    w << uint8_t(3) << uint32_t(0) << uint32_t(1000000); // class 0 (Node), a length beyond the data
    w.EndRecord();
    for (unsigned i = 0; i < nodes; ++i) {
      w << uint8_t(0);
      w.EndRecord();
    }
    reader r = ReaderOver(w);
    TapeBase* head = r.readObjectPointer();
    EXPECT_TRUE(r.ErrorWord() & tapeDepth);
    EXPECT_EQ(ChainLength(head), nodes);
    TapeBase* last = head;
    for (unsigned i = 1; i < nodes; ++i) last = As<Node>(last)->kids[0];
    EXPECT_EQ(As<Node>(last)->kids, (std::vector<TapeBase*>{nullptr}));
    FreeChain(head);
  }
  {
    // A node refused at the limit stays refused: a later back reference to it, from a record as
    // deep as the one that held it, gives null, so what the reader hands out writes again cleanly.
    auto chain = Chain(tapeMaxDepth + 1);
    writer w;
    w.writeObjectPointer(chain[0].get()); // node tapeMaxDepth - 1 (table index 511) is refused
    const unsigned nodes = tapeMaxDepth - 1;
    for (unsigned i = 0; i < nodes; ++i) {
      w.BeginRecord("Node");
      w << int32_t(i) << std::string() << uint32_t(0) << uint32_t(1);
    }
    w << uint8_t(1) << uint32_t(tapeMaxDepth - 1); // back reference to the refused node
    for (unsigned i = 0; i < nodes; ++i) {
      w << uint8_t(0);
      w.EndRecord();
    }
    reader r = ReaderOver(w);
    TapeBase* first = r.readObjectPointer();
    TapeBase* second = r.readObjectPointer();
    EXPECT_TRUE(r.ErrorWord() & tapeDepth);
    EXPECT_EQ(ChainLength(first), tapeMaxDepth - 1);
    EXPECT_EQ(ChainLength(second), nodes);
    TapeBase* last = second;
    for (unsigned i = 1; i < nodes; ++i) last = As<Node>(last)->kids[0];
    EXPECT_EQ(As<Node>(last)->kids, (std::vector<TapeBase*>{nullptr}));
    writer again;
    again.writeObjectPointer(first);
    again.writeObjectPointer(second);
    EXPECT_TRUE(again.Good()) << std::hex << again.ErrorWord();
    reader back = ReaderOver(again);
    TapeBase* copy1 = back.readObjectPointer();
    TapeBase* copy2 = back.readObjectPointer();
    EXPECT_TRUE(back.Good()) << std::hex << back.ErrorWord();
    FreeChain(copy1);
    FreeChain(copy2);
    FreeChain(first);
    FreeChain(second);
  }
}

namespace {
// Crafts the records of a chain of Nodes: Open the next one (its kid count), Close the innermost
// (a null embedded Leaf: the node keeps its own, which it writes back, so a node at the end of a
// chain is two levels high, as written).
struct CraftedChain {
  writer& w;
  void Open(unsigned id, uint32_t kids) {
    w.BeginRecord("Node");
    w << int32_t(id) << std::string() << uint32_t(0) << kids;
  }
  void Close(unsigned count = 1) {
    for (unsigned i = 0; i < count; ++i) {
      w << uint8_t(0);
      w.EndRecord();
    }
  }
};

// The node `steps` kids below b (first kids), or null.
TapeBase* Below(TapeBase* b, unsigned steps) {
  for (unsigned i = 0; i < steps && b; ++i) {
    Node* n = As<Node>(b);
    b = n && !n->kids.empty() ? n->kids[0] : nullptr;
  }
  return b;
}

// Writes what a reader made back, every object shared, from `top`; true when the writer reports
// nothing and its stream reads back without failure to the same bytes.
bool WritesBackCleanly(const reader& r, const std::vector<TapeBase*>& top) {
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i)
    if (TapeBase* obj = r.RegisteredObject(i)) obj->SetFlag(1);
  writer w;
  for (const TapeBase* obj : top) w.writeObjectPointer(obj);
  if (!w.Good()) return false;
  reader back = ReaderOver(w);
  std::vector<TapeBase*> copies;
  while (back.BytesLeft() > 0) copies.push_back(back.readObjectPointer());
  bool good = back.Good();
  for (uint32_t i = 0; i < back.RegisteredCount(); ++i)
    if (TapeBase* obj = back.RegisteredObject(i)) obj->SetFlag(1);
  writer again;
  for (const TapeBase* obj : copies) again.writeObjectPointer(obj);
  good = good && again.Bytes() == w.Bytes();
  FreeAll(back);
  return good;
}
} // namespace

TEST(Tape, WhatIsReadWritesBackWithinTheDepth) {
  {
    // Found by the fuzz target: the deepest record whose kid count is refused read without a depth
    // error, but its class writes back its embedded leaf, which does not fit there.
    writer w;
    CraftedChain chain{w};
    for (unsigned i = 0; i < tapeMaxDepth; ++i) chain.Open(i, i + 1 < tapeMaxDepth ? 1 : 0x7FFFFFFF);
    chain.Close(tapeMaxDepth);
    reader r = ReaderOver(w);
    TapeBase* head = r.readObjectPointer();
    EXPECT_TRUE(r.ErrorWord() & tapeBadCount);
    EXPECT_TRUE(r.ErrorWord() & tapeDepth); // refused whole
    EXPECT_EQ(ChainLength(head), tapeMaxDepth - 1);
    EXPECT_TRUE(WritesBackCleanly(r, {head}));
    FreeChain(head);
  }
  const unsigned tall = 100; // nodes of a chain the first taker lets go, tall + 1 levels high
  for (unsigned level : {tapeMaxDepth - tall - 1, tapeMaxDepth - tall}) {
    // A LeafTaker refuses the chain it reads; a record at `level` then refers back to that chain,
    // which written back goes there in full: it must fit below that record.
    const bool fits = level + tall + 1 <= tapeMaxDepth;
    SCOPED_TRACE(level);
    writer w;
    CraftedChain chain{w};
    w.BeginRecord("LeafTaker");
    for (unsigned i = 0; i < tall; ++i) chain.Open(i, i + 1 < tall ? 1 : 0);
    chain.Close(tall);
    w.EndRecord();
    for (unsigned i = 0; i < level; ++i) chain.Open(i, 1);
    w << uint8_t(1) << uint32_t(1); // back reference to the head of the refused chain
    chain.Close(level);
    reader r = ReaderOver(w);
    std::unique_ptr<TapeBase> taker(r.readObjectPointer());
    ASSERT_NE(As<LeafTaker>(taker.get()), nullptr);
    TapeBase* head = r.readObjectPointer();
    EXPECT_EQ(r.Good(), fits);
    EXPECT_EQ((r.ErrorWord() & tapeDepth) != 0, !fits);
    // Refused, the record holding the reference leaves its holder a null kid.
    EXPECT_EQ(ChainLength(head), fits ? level + tall : level - 1);
    EXPECT_TRUE(WritesBackCleanly(r, {head}));
    if (!fits) FreeChain(Below(r.RegisteredObject(1), 1)); // the reader frees the head it gave back
    FreeChain(head);
  }
  for (unsigned level : {tapeMaxDepth - tall - 1, tapeMaxDepth - tall}) {
    // The writer counts a back reference as the records it stands for, as the reader does: a tall
    // shared chain referred to from deep down is reported where it would not fit, and read back
    // the reader agrees.
    const bool fits = level + tall + 1 <= tapeMaxDepth;
    SCOPED_TRACE(level);
    auto shared = Chain(tall);
    auto deep = Chain(level);
    for (auto& n : shared) n->SetFlag(1);
    deep.back()->kids = {shared.front().get()};
    writer w;
    w.writeObjectPointer(shared.front().get());
    w.writeObjectPointer(deep.front().get());
    EXPECT_EQ(w.Good(), fits);
    EXPECT_EQ((w.ErrorWord() & tapeDepth) != 0, !fits);
    reader r = ReaderOver(w);
    TapeBase* first = r.readObjectPointer();
    TapeBase* second = r.readObjectPointer();
    EXPECT_EQ(r.Good(), fits);
    EXPECT_EQ(ChainLength(first), tall);
    EXPECT_EQ(ChainLength(second), fits ? level + tall : level - 1);
    Node* last = As<Node>(Below(second, level - 1));
    if (fits && last) last->kids.clear(); // the shared chain is freed through `first`
    FreeChain(first);
    FreeChain(second);
  }
}

TEST(Tape, CheckCount) {
  const uint8_t body[16] = {};
  reader r(body, sizeof body, TAPE_CURRENT_VERSION);
  EXPECT_TRUE(r.CheckCount(2, 8));
  EXPECT_TRUE(r.CheckCount(16, 1));
  EXPECT_TRUE(r.CheckCount(16, 0)); // zero-size items count as one byte each
  EXPECT_TRUE(r.Good());
  EXPECT_FALSE(r.CheckCount(3, 8));
  EXPECT_TRUE(r.ErrorWord() & tapeBadCount);
  // A refused count drops what is left, so that later reads cannot read garbage as data.
  EXPECT_EQ(r.BytesLeft(), 0u);

  reader big(body, sizeof body, TAPE_CURRENT_VERSION);
  EXPECT_FALSE(big.CheckCount(std::numeric_limits<uint64_t>::max(), 8));
  EXPECT_FALSE(big.Good());
}

TEST(Tape, VersionsAreSignedAndChosenByTests) {
  for (int32_t v : {0x05000000, 0x0580001C, TAPE_CURRENT_VERSION, -1, std::numeric_limits<int32_t>::min()}) {
    writer w(v);
    w << int32_t(v);
    reader r = ReaderOver(w);
    EXPECT_EQ(r.Version(), v);
    int32_t back = 0;
    r >> back;
    EXPECT_EQ(back, v);
    EXPECT_TRUE(r.Good());
  }
  // A bare body at a chosen version: what tests use to craft the layouts of older streams.
  const uint8_t body[] = {0x2A, 0, 0, 0};
  reader old(body, sizeof body, 0x056FFFFF);
  EXPECT_EQ(old.Version(), 0x056FFFFF);
  EXPECT_LT(old.Version(), 0x05700000);
  int32_t v = 0;
  old >> v;
  EXPECT_EQ(v, 42);
  reader negative(body, sizeof body, -5);
  EXPECT_LT(negative.Version(), 0x05700000);
}

TEST(Tape, ForeignOrNewerStreamIsRefused) {
  writer newer(TAPE_CURRENT_VERSION + 1);
  newer << int32_t(1);
  std::vector<uint8_t> foreign = newer.Bytes();
  foreign[0] = 'X';
  const std::vector<uint8_t> shortHeader = {'V', 'W', 'T'};
  const std::vector<uint8_t>* streams[] = {&newer.Bytes(), &foreign, &shortHeader};
  for (const std::vector<uint8_t>* bytes : streams) {
    reader r(bytes->data(), bytes->size());
    int32_t v = 5;
    r >> v;
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(r.ErrorWord() & tapeBadFormat);
    EXPECT_TRUE(Failed(r.ErrorWord()));
  }
}

TEST(Tape, NullEntriesAlignIndexesWithATableCountedElsewhere) {
  Leaf a(3);
  a.SetFlag(1);
  writer w;
  w.AddNullEntries(5); // objects of this document written in other streams
  w.writeObjectPointer(&a);
  w.writeObjectPointer(&a);
  EXPECT_EQ(w.RegisteredCount(), 6u);
  {
    reader r = ReaderOver(w);
    r.AddNullEntries(5);
    r.AddNullEntries(2); // a smaller count than the table holds appends nothing
    EXPECT_EQ(r.RegisteredCount(), 5u);
    TapeBase* first = r.readObjectPointer();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(r.readObjectPointer(), first);
    EXPECT_EQ(r.RegisteredObject(5), first);
    EXPECT_EQ(r.RegisteredObject(4), nullptr);
    EXPECT_TRUE(r.Good());
    delete first;
  }
  {
    // Without the null entries the back reference points past the table.
    reader r = ReaderOver(w);
    TapeBase* first = r.readObjectPointer();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(r.readObjectPointer(), nullptr);
    EXPECT_TRUE(r.ErrorWord() & tapeBadReference);
    delete first;
  }
  {
    // A reference to a null entry is a null object, not an error.
    writer v;
    v << uint8_t(1) << uint32_t(2);
    reader r(v.Bytes().data(), v.Bytes().size());
    r.AddNullEntries(3);
    EXPECT_EQ(r.readObjectPointer(), nullptr);
    EXPECT_TRUE(r.Good());
  }
}

TEST(Tape, KnownEntriesCarryReferencesAcrossStreams) {
  // Stream one writes two shared objects; stream two refers to the second by its index there.
  Leaf a(3), b(4), unshared(5);
  a.SetFlag(1);
  b.SetFlag(1);
  writer one;
  one.writeObjectPointer(&a);
  one.writeObjectPointer(&b);
  writer two;
  two.AddKnownEntry(1, &b);
  two.AddKnownEntry(0, &a);        // below the count: ignored
  two.AddKnownEntry(2, &unshared); // not flagged shared: ignored
  EXPECT_EQ(two.RegisteredCount(), 2u);
  two.writeObjectPointer(&b);
  two.writeObjectPointer(&a); // not entered: written in full at index 2
  EXPECT_EQ(two.RegisteredCount(), 3u);

  reader first = ReaderOver(one);
  TapeBase* readA = first.readObjectPointer();
  TapeBase* readB = first.readObjectPointer();
  ASSERT_NE(readB, nullptr);
  {
    reader r = ReaderOver(two);
    r.AddKnownEntry(1, readB);
    r.AddKnownEntry(0, readA); // below the count: ignored
    r.AddKnownEntry(3, nullptr);
    EXPECT_EQ(r.RegisteredCount(), 2u);
    EXPECT_EQ(r.RegisteredObject(0), nullptr);
    EXPECT_EQ(r.readObjectPointer(), readB);
    r.Discard(readB); // known objects are the caller's: never deleted by this reader
    TapeBase* copyA = r.readObjectPointer();
    ASSERT_NE(copyA, nullptr);
    EXPECT_NE(copyA, readA);
    EXPECT_TRUE(r.Good());
    delete copyA;
  }
  EXPECT_EQ(static_cast<Leaf*>(readB)->value, 4);
  {
    // Without the entry the reference points past the table.
    reader r = ReaderOver(two);
    EXPECT_EQ(r.readObjectPointer(), nullptr);
    EXPECT_TRUE(r.ErrorWord() & tapeBadReference);
  }
  delete readA;
  delete readB;
}

namespace {
std::string TempPath(const char* stem) {
  return std::string(::testing::TempDir()) + stem + std::to_string(::getpid()) + ".tape";
}
} // namespace

TEST(Tape, DiscardedObjectsAreDeletedOnlyWhenNoTakerKeptThem) {
  Watched wrong;
  wrong.SetFlag(1); // shared: a later reference is a back reference to the same object
  LeafTaker taker;
  taker.out = &wrong;
  Leaf right(5);
  LeafTaker keeper;
  keeper.out = &right;
  writer w;
  w.writeObjectPointer(&taker);
  w.writeObjectPointer(&keeper);
  w.writeObjectPointer(&wrong);
  ASSERT_TRUE(w.Good());
  const int before = Watched::live;
  {
    // The wrong-class object, discarded at its only hand-out, goes with the reader.
    reader r = ReaderOver(w);
    std::unique_ptr<TapeBase> t(r.readObjectPointer());
    std::unique_ptr<TapeBase> k(r.readObjectPointer());
    ASSERT_NE(As<LeafTaker>(t.get()), nullptr);
    EXPECT_EQ(As<LeafTaker>(t.get())->leaf, nullptr);
    ASSERT_NE(As<LeafTaker>(k.get())->leaf, nullptr); // a kept object is the taker's
    EXPECT_EQ(As<LeafTaker>(k.get())->leaf->value, 5);
    EXPECT_EQ(Watched::live, before + 1);
  }
  EXPECT_EQ(Watched::live, before);
  {
    // Discarded once but kept by the back reference after it: not deleted.
    reader r = ReaderOver(w);
    std::unique_ptr<TapeBase> t(r.readObjectPointer());
    std::unique_ptr<TapeBase> k(r.readObjectPointer());
    TapeBase* again = r.readObjectPointer();
    ASSERT_NE(As<Watched>(again), nullptr);
    EXPECT_EQ(again, r.RegisteredObject(1));
    r.Discard(nullptr); // ignored
    Leaf stranger;
    r.Discard(&stranger); // not this reader's: ignored
    std::unique_ptr<Watched> kept(As<Watched>(again));
    t.reset();
    k.reset();
    EXPECT_EQ(Watched::live, before + 1);
  }
  EXPECT_EQ(Watched::live, before);
  {
    // Every hand-out discarded (the taker's and the caller's): deleted.
    reader r = ReaderOver(w);
    std::unique_ptr<TapeBase> t(r.readObjectPointer());
    std::unique_ptr<TapeBase> k(r.readObjectPointer());
    r.Discard(r.readObjectPointer());
    EXPECT_EQ(Watched::live, before + 1);
  }
  EXPECT_EQ(Watched::live, before);
  Watched* extra = nullptr;
  {
    // Discarded more often than handed out: a caller's mistake, left to the caller, never freed twice.
    reader r = ReaderOver(w);
    std::unique_ptr<TapeBase> t(r.readObjectPointer());
    std::unique_ptr<TapeBase> k(r.readObjectPointer());
    extra = As<Watched>(r.RegisteredObject(1));
    ASSERT_NE(extra, nullptr);
    r.Discard(extra);
    r.Discard(extra);
  }
  EXPECT_EQ(Watched::live, before + 1);
  delete extra;
  EXPECT_EQ(Watched::live, before);
}

TEST(Tape, FilesRoundTrip) {
  const std::string path = TempPath("vw3doc_files_");
  // Large enough to cross the reader's chunks and the writer's hand-over threshold.
  const unsigned count = 60000;
  std::vector<std::unique_ptr<Leaf>> leaves;
  for (unsigned i = 0; i < count; ++i) {
    leaves.push_back(std::make_unique<Leaf>(static_cast<int32_t>(i)));
    leaves.back()->SetFlag(i % 3 == 0);
  }
  {
    TapeFileSink sink(path.c_str());
    ASSERT_TRUE(sink.IsOpen());
    writer w(sink);
    w << uint32_t(count) << std::string(300000, 'f');
    for (unsigned i = 0; i < count; ++i) {
      w.writeObjectPointer(leaves[i].get());
      w.writeObjectPointer(leaves[(i * 7) % (i + 1)].get());
    }
    EXPECT_TRUE(w.Flush());
    EXPECT_TRUE(w.Good());
  }
  TapeFileSource source(path.c_str());
  ASSERT_TRUE(source.IsOpen());
  reader r(source);
  uint32_t n = 0;
  std::string s;
  r >> n >> s;
  ASSERT_EQ(n, count);
  EXPECT_EQ(s.size(), 300000u);
  std::vector<TapeBase*> first(count);
  bool allRight = true;
  for (unsigned i = 0; i < count; ++i) {
    first[i] = r.readObjectPointer();
    TapeBase* second = r.readObjectPointer();
    unsigned j = (i * 7) % (i + 1);
    Leaf* l1 = As<Leaf>(first[i]);
    Leaf* l2 = As<Leaf>(second);
    allRight = allRight && l1 && l2 && l1->value == int32_t(i) && l2->value == int32_t(j);
    if (j % 3 == 0) allRight = allRight && second == first[j]; // shared: the same object
  }
  EXPECT_TRUE(allRight);
  EXPECT_TRUE(r.Good());
  EXPECT_TRUE(r.ErrorWord() & tapeEndOfData);
  FreeAll(r);
  std::remove(path.c_str());

  TapeFileSource missing("/nonexistent/dir/none.tape");
  EXPECT_FALSE(missing.IsOpen());
  reader bad(missing);
  EXPECT_TRUE(bad.ErrorWord() & tapeIoError);
  EXPECT_EQ(bad.readObjectPointer(), nullptr);
  TapeFileSink noSink("/nonexistent/dir/none.tape");
  writer badWriter(noSink);
  EXPECT_TRUE(badWriter.ErrorWord() & tapeIoError);
}

TEST(Tape, ClassOfAnotherLibraryRegistersAtLoadAndLeavesAtUnload) {
  void* lib = dlopen(VW3DOC_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto make = reinterpret_cast<TapeBase* (*)(int32_t)>(dlsym(lib, "vw3doc_plugin_make"));
  auto value = reinterpret_cast<int32_t (*)(const TapeBase*)>(dlsym(lib, "vw3doc_plugin_value"));
  ASSERT_TRUE(make && value);
  ASSERT_NE(TapeClass::Find("PluginItem"), nullptr);

  TapeBase* item = make(1234);
  writer w;
  w.writeObjectPointer(item);
  delete item;
  std::vector<uint8_t> bytes = w.Bytes();
  {
    reader r(bytes.data(), bytes.size());
    TapeBase* got = r.readObjectPointer();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(value(got), 1234);
    delete got;
  }
  EXPECT_EQ(dlclose(lib), 0);
  EXPECT_EQ(TapeClass::Find("PluginItem"), nullptr);
  reader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.readObjectPointer(), nullptr);
  EXPECT_TRUE(r.ErrorWord() & tapeUnknownClass);
}

// ---------------------------------------------------------------------------------------------
// Damaged input: every prefix, every single-byte change, random bytes and hand-made hostile
// streams are read without a crash, a hang, or an allocation out of proportion to the input.

namespace {

std::vector<uint8_t> RichStream() {
  static Leaf shared(1);
  static Node a, b, c;
  static Mixed mx;
  static Legacy lg;
  shared.SetFlag(1);
  a.SetFlag(1);
  b.SetFlag(1);
  a.id = 1;
  a.name = "alpha";
  a.data = {1, 2, 3};
  a.kids = {&shared, &b, &mx, nullptr, &lg};
  b.id = 2;
  b.kids = {&a, &shared, &c}; // a cycle back to a
  c.data = {4, 5};
  c.kids = {&shared};
  c.inner.value = 6;
  writer w(0x05800000);
  w << int32_t(17) << std::string("head");
  w.writeObjectPointer(&a);
  w.writeObjectPointer(&shared);
  w.writeObject(&c);
  w.writeObjectPointer(&c);
  w << std::u16string(u"tail");
  return w.Bytes();
}

// A source that hands its bytes out in small pieces of varying size, as a file or a catalog
// entry may: every value can straddle two pieces.
class PieceSource : public TapeSource {
public:
  PieceSource(const uint8_t* data, size_t size, unsigned seed) : data_(data), left_(size), seed_(seed) {}
  size_t Next(const uint8_t*& data) override {
    seed_ = seed_ * 1103515245u + 12345u;
    size_t n = std::min<size_t>(left_, 1 + (seed_ >> 16) % 7);
    data = data_;
    data_ += n;
    left_ -= n;
    return n;
  }
  uint64_t Left() const override { return left_; }

private:
  const uint8_t* data_;
  size_t left_;
  unsigned seed_;
};

// Reads a stream the way a document reader would, then frees what it made.
uint32_t ReadLikeADocument(const uint8_t* data, size_t size, bool bare, bool pieces = false) {
  PieceSource source(data, size, static_cast<unsigned>(size));
  std::unique_ptr<reader> r(pieces ? (bare ? new reader(source, 0x05800000) : new reader(source))
                            : bare ? new reader(data, size, 0x05800000)
                                   : new reader(data, size));
  int32_t i = 0;
  std::string s;
  *r >> i >> s;
  for (int k = 0; k < 2; ++k) r->readObjectPointer();
  Node embedded;
  r->readObject(&embedded);
  r->readObjectPointer();
  std::u16string tail;
  *r >> tail;
  uint32_t word = r->ErrorWord();
  FreeAll(*r);
  return word;
}

// No allocation for reading may exceed a fixed allowance plus a small multiple of the input.
size_t Allowance(size_t inputSize) { return 4096 + 16 * inputSize; }

} // namespace

TEST(TapeDamaged, IntactRichStreamReads) {
  std::vector<uint8_t> s = RichStream();
  for (bool pieces : {false, true}) {
    uint32_t word = ReadLikeADocument(s.data(), s.size(), false, pieces);
    EXPECT_EQ(word & ~static_cast<uint32_t>(tapeCycle), static_cast<uint32_t>(tapeEndOfData)) << pieces;
  }
}

TEST(Tape, SourceInSmallPiecesReadsAsMemory) {
  std::vector<uint8_t> s = RichStream();
  PieceSource source(s.data(), s.size(), 7);
  reader a(source);
  reader b(s.data(), s.size());
  for (reader* r : {&a, &b}) {
    int32_t i = 0;
    std::string head;
    *r >> i >> head;
    EXPECT_EQ(i, 17);
    EXPECT_EQ(head, "head");
    Node* n = As<Node>(r->readObjectPointer());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->name, "alpha");
    EXPECT_EQ(n->data, (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(n->kids.size(), 5u);
    EXPECT_EQ(As<Legacy>(n->kids[4])->x, 0.0);
    EXPECT_EQ(r->readObjectPointer(), n->kids[0]); // the shared leaf
    Node embedded;
    r->readObject(&embedded);
    EXPECT_EQ(embedded.data, (std::vector<double>{4, 5}));
    EXPECT_EQ(embedded.inner.value, 6);
    EXPECT_NE(As<Node>(r->readObjectPointer()), nullptr);
    std::u16string tail;
    *r >> tail;
    EXPECT_EQ(tail, u"tail");
    FreeAll(*r);
  }
  EXPECT_EQ(a.ErrorWord(), b.ErrorWord());
  EXPECT_EQ(a.RegisteredCount(), b.RegisteredCount());
}

TEST(Tape, RefusingSinkSetsTheIoBit) {
  struct Refusing : TapeSink {
    bool Put(const uint8_t*, size_t) override { return false; }
  } sink;
  writer w(sink);
  w << int32_t(1);
  EXPECT_FALSE(w.Flush());
  EXPECT_TRUE(w.ErrorWord() & tapeIoError);
}

TEST(TapeDamaged, EveryPrefix) {
  std::vector<uint8_t> s = RichStream();
  AllocWatch watch;
  size_t failures = 0;
  for (size_t n = 0; n < s.size(); ++n) {
    std::vector<uint8_t> prefix(s.begin(), s.begin() + n); // exact size, so ASan sees overreads
    for (bool pieces : {false, true})
      failures += Failed(ReadLikeADocument(prefix.data(), prefix.size(), false, pieces)) ? 1 : 0;
  }
  EXPECT_EQ(failures, 2 * s.size()); // a truncated stream never reads as sound
  EXPECT_LE(watch.Largest(), Allowance(s.size()));
}

TEST(TapeDamaged, EverySingleByteChange) {
  std::vector<uint8_t> s = RichStream();
  AllocWatch watch;
  for (size_t at = 0; at < s.size(); ++at) {
    for (uint8_t v : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF}) {
      std::vector<uint8_t> m = s;
      m[at] = v;
      ReadLikeADocument(m.data(), m.size(), false, v & 1);
    }
  }
  EXPECT_LE(watch.Largest(), Allowance(s.size()));
}

TEST(TapeDamaged, RandomBytes) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> rich = RichStream();
  AllocWatch watch;
  for (int round = 0; round < 3000; ++round) {
    size_t n = rng() % 400;
    std::vector<uint8_t> m(n);
    for (uint8_t& b : m) b = static_cast<uint8_t>(rng());
    // Bias towards tags and small numbers, which reach deeper into the object framing.
    if (round % 2) {
      for (uint8_t& b : m) b = static_cast<uint8_t>(rng() % 5);
    }
    if (round % 3 == 0 && n >= tapeHeaderSize) std::memcpy(m.data(), rich.data(), tapeHeaderSize);
    ReadLikeADocument(m.data(), m.size(), round % 3 == 1);
  }
  // Splices of the intact stream: sound pieces in wrong places.
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> m = rich;
    size_t from = rng() % m.size(), to = rng() % m.size(), len = rng() % 16;
    for (size_t k = 0; k < len && from + k < m.size() && to + k < m.size(); ++k) m[to + k] = rich[from + k];
    ReadLikeADocument(m.data(), m.size(), false);
  }
  EXPECT_LE(watch.Largest(), Allowance(400 + rich.size()));
}

TEST(TapeDamaged, HandMadeHostileStreams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> body; // after a valid header
    uint32_t expect;           // bits that must be set
  };
  auto le32 = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<uint8_t> intHead = {17, 0, 0, 0};
  const std::vector<uint8_t> leafName = {2, 4, 0, 'L', 'e', 'a', 'f'};
  const std::vector<uint8_t> nodeName = {2, 4, 0, 'N', 'o', 'd', 'e'};
  const Case cases[] = {
      {"string count 4e9", cat({intHead, le32(0xFFFFFFF0u)}), tapeBadCount},
      {"record length beyond the data", cat({intHead, le32(0), leafName, le32(0x7FFFFFFF)}), tapeBadCount},
      {"back reference to nothing", cat({intHead, le32(0), {1}, le32(0)}), tapeBadReference},
      {"back reference at the index limit", cat({intHead, le32(0), {1}, le32(0xFFFFFFFFu)}),
       tapeBadReference},
      {"class index never defined", cat({intHead, le32(0), {3}, le32(7), le32(0)}), tapeBadReference},
      {"unknown tag", cat({intHead, le32(0), {9, 1, 2, 3}}), tapeBadReference},
      {"class name longer than the data", cat({intHead, le32(0), {2, 0xFF, 0xFF, 'x'}}), tapeBadCount},
      {"unknown class name", cat({intHead, le32(0), {2, 3, 0, 'Z', 'z', 'z'}, le32(2), {1, 2}}),
       tapeUnknownClass},
      // A node whose record holds a reference to itself: index 0 while it is being read.
      {"self reference",
       cat({intHead, le32(0), nodeName, le32(21), le32(0), le32(0), le32(0), le32(1), {1}, le32(0)}),
       tapeCycle},
      {"node claiming 1e9 doubles",
       cat({intHead, le32(0), nodeName, le32(12), le32(0), le32(0), le32(1000000000)}), tapeBadCount},
      {"node claiming 4e9 children",
       cat({intHead, le32(0), nodeName, le32(16), le32(0), le32(0), le32(0), le32(0xFFFFFFFFu)}),
       tapeBadCount},
      {"embedded back reference", cat({intHead, le32(0), {0, 0}, {1}, le32(0)}), tapeBadReference},
  };
  writer header;
  AllocWatch watch;
  for (const Case& c : cases) {
    std::vector<uint8_t> s = header.Bytes();
    s.insert(s.end(), c.body.begin(), c.body.end());
    uint32_t word = ReadLikeADocument(s.data(), s.size(), false);
    EXPECT_EQ(word & c.expect, c.expect) << c.what << " word " << std::hex << word;
    EXPECT_TRUE(Failed(word)) << c.what;
  }
  EXPECT_LE(watch.Largest(), Allowance(64));

  // Many class definitions and objects: memory grows with the input only.
  std::vector<uint8_t> many = header.Bytes();
  many.insert(many.end(), intHead.begin(), intHead.end());
  for (int k = 0; k < 4; ++k) many.push_back(0);
  for (int k = 0; k < 20000; ++k) many.insert(many.end(), {2, 1, 0, uint8_t('a' + k % 26), 0, 0, 0, 0});
  std::unique_ptr<reader> r;
  size_t largest = 0;
  {
    AllocWatch manyWatch;
    r.reset(new reader(many.data(), many.size()));
    int32_t i;
    std::string s;
    *r >> i >> s;
    for (int k = 0; k < 20000; ++k) r->readObjectPointer();
    largest = manyWatch.Largest();
  }
  EXPECT_TRUE(r->ErrorWord() & tapeUnknownClass);
  EXPECT_LE(largest, Allowance(many.size()));
  EXPECT_EQ(r->RegisteredCount(), 20000u);
}

TEST(Tape, FlagIsZeroWhenBuiltAndNotCopied) {
  Leaf a(1);
  EXPECT_EQ(a.GetFlag(), 0);
  a.SetFlag(1);
  Leaf b(a);
  EXPECT_EQ(b.GetFlag(), 0); // the flag belongs to an object, not to its value
  Leaf c(2);
  c.SetFlag(3);
  c = a;
  EXPECT_EQ(c.GetFlag(), 3);
  EXPECT_EQ(c.value, 1);
}

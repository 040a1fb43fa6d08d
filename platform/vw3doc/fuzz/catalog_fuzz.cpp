/*
 * Feeds arbitrary bytes to the catalog library and aborts when a property does not hold. RunOne
 * surveys the input read-only, then opens a copy for writing: an unsound one must stay as it was,
 * a sound one is changed, surveyed as text, closed and reopened, and both surveys must be equal.
 * Survey also passes the entries' objects to UseObjects, which sends them through a memory stream
 * and compares graph signatures. Runs share two scratch files, so they must follow one another.
 * The seed writer at the end builds starting catalogs from the same node class.
 */
#include "platform/vw3doc/fuzz/catalog_fuzz.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/catalog/detail/file_io.h"
#include "platform/vw3doc/fuzz/file_bytes.h"

namespace {

// The persistent class of the target: a value, a name and references to further objects, which
// it does not own: it gives each back to the reader, which deletes them all when it is done.
class FuzzNode : public TapeBase {
public:
  FuzzNode() = default;
  explicit FuzzNode(TapeInit) {}
  static void Read(reader& r, FuzzNode* p) {
    r >> p->value >> p->name;
    uint32_t n = 0;
    r >> n;
    // n comes straight from the input, so it is checked before the loop; a refused count leaves
    // the node without kids.
    if (!r.CheckCount(n, 1)) return;
    for (uint32_t i = 0; i < n && r.Good(); ++i) {
      p->kids.push_back(r.readObjectPointer());
      // The pointer stays in kids after being given back, and is followed later, so a node must
      // not be used once its reader is gone.
      r.Discard(p->kids.back());
    }
  }
  static void Write(writer& w, const FuzzNode* p) {
    w << p->value << p->name << static_cast<uint32_t>(p->kids.size());
    // Null kids are written too, so that the pointers match the count in front of them.
    for (const TapeBase* k : p->kids) w.writeObjectPointer(k);
  }
  int32_t value = 0;
  std::string name;
  std::vector<TapeBase*> kids; // not owned
};

} // namespace

// The stream name differs from the class name, since the tape fuzz classes register a FuzzNode of
// their own.
TAPE_REGISTER_NAMED(FuzzNode, "CatalogFuzzNode", FuzzNode);

namespace {

// Unlike assert it also works with NDEBUG set; the do-while makes it a single statement that can
// stand unbraced under an if.
#define FUZZ_CHECK(cond)                                                                                     \
  do {                                                                                                       \
    if (!(cond)) {                                                                                           \
      std::fprintf(stderr, "catalog fuzz: %s failed at line %d\n", #cond, __LINE__);                         \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (0)

const char* const kTypeFile = "file name for write type of attribute to dir";

// Files of the target, in a directory of its own (in memory when /dev/shm can be used, so that
// the syncs of a catalog written at close cost nothing).
class Scratch {
public:
  // Made on first use and kept for the whole process, so each run overwrites the same two files.
  // They are removed at normal exit, but not after an abort, which runs no destructors.
  static Scratch& Get() {
    static Scratch scratch;
    return scratch;
  }
  std::string input, work;

private:
  Scratch() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/vw3doc_catalog_fuzz_XXXXXX";
    // mkdtemp fills in the X's in place, so it needs a writable copy with its own terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    dir_ = ::mkdtemp(buf.data()) ? buf.data() : "/tmp";
    input = dir_ + "/input.cat";
    work = dir_ + "/work.cat";
  }
  ~Scratch() {
    std::remove(input.c_str());
    std::remove(work.c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_;
};

// Folds v into h so that order counts: the same kids in another order give a different signature,
// barring a collision.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

// A value of an object graph that equal graphs share: a reader gives acyclic graphs, and the
// memo keeps shared parts from being walked again.
uint64_t Signature(const TapeBase* obj, std::unordered_map<const TapeBase*, uint64_t>& memo) {
  if (!obj) return 1;
  const auto* n = dynamic_cast<const FuzzNode*>(obj);
  if (!n) return 2;
  auto it = memo.find(obj);
  if (it != memo.end()) return it->second;
  uint64_t h = Mix(3, static_cast<uint32_t>(n->value));
  for (unsigned char c : n->name) h = Mix(h, c);
  for (const TapeBase* k : n->kids) h = Mix(h, Signature(k, memo));
  // Stored only after the kids are walked, so the memo saves repeated work but would not end a
  // cycle.
  memo[obj] = h;
  return h;
}

// Reads every object of the open entry, then writes the ones read at the top level into a memory
// stream, reads that back and compares the two graphs. Gives everything back to the readers.
void UseObjects(reader& r) {
  // Reading stops at a fault as well as at the end of data; whatever came before a fault still
  // goes through the round trip.
  std::vector<TapeBase*> top;
  while (r.Good() && !(r.ErrorWord() & tapeEndOfData)) top.push_back(r.readObjectPointer());
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i)
    if (TapeBase* obj = r.RegisteredObject(i)) obj->SetFlag(1); // shared: written once, as the graph holds it
  writer w;
  for (const TapeBase* obj : top) w.writeObjectPointer(obj);
  FUZZ_CHECK(w.Good());
  {
    reader back(w.Bytes().data(), w.Bytes().size());
    // Each graph has its own memo, kept across all top objects. The keys are addresses, so this
    // relies on discarded objects living until their reader is destroyed.
    std::unordered_map<const TapeBase*, uint64_t> memoA, memoB;
    for (const TapeBase* obj : top) {
      TapeBase* again = back.readObjectPointer();
      FUZZ_CHECK(Signature(obj, memoA) == Signature(again, memoB));
      back.Discard(again);
    }
    FUZZ_CHECK(back.Good());
  }
  for (TapeBase* obj : top) r.Discard(obj);
}

// Everything a catalog shows, as text: each entry in creation order, directories after their
// parents, with its name, attribute, version and size, and for a file its bytes' checksum or why
// it did not open. With `objects` the objects of every entry are read and used as well.
std::string Survey(Catalog& cat, bool objects) {
  std::string out;
  std::vector<DirEntry*> dirs{cat.Root()};
  // The list grows while it is walked: subdirectories are appended and visited later, so deep
  // nesting costs no call stack. It is indexed because push_back may move the elements, and the
  // index also stands for the directory in the text.
  for (size_t i = 0; i < dirs.size(); ++i) {
    DirEntry* dir = dirs[i];
    uint32_t seen = 0;
    EntryIterator it(dir, 3, EntryName(), 0x80, 0);
    while (Entry* e = it++) {
      ++seen;
      FUZZ_CHECK(e->IsAlive() && e->Parent() == dir && e->GetCatalog() == &cat);
      FUZZ_CHECK(e->IsFile() ? dir->FindFile(e->Name()) == e : dir->FindDir(e->Name()) == e);
      // Searching by kind (1 for files, 2 for directories) and exact name must give this entry
      // once and then nothing, so a name is unique within its kind.
      EntryIterator one(dir, e->IsFile() ? 1 : 2, e->Name(), 131, 0);
      FUZZ_CHECK(one++ == e && one++ == nullptr);
      out += std::to_string(i) + (e->IsDir() ? " D " : " F ");
      // The number 205 prints as #205 and the text 205 as '205', since both can stand in one
      // directory as different names.
      out += e->Name().IsNumber() ? "#" + std::to_string(e->Name().Number()) : "'" + e->Name().Text() + "'";
      out += " " + std::to_string(e->Attribute()) + " " + std::to_string(e->Version());
      if (DirEntry* d = e->AsDir()) {
        FUZZ_CHECK(d->mine(&cat));
        dirs.push_back(d);
      } else {
        FileEntry* f = e->AsFile();
        out += " " + std::to_string(f->Size());
        // Even a sound catalog may hold an entry that does not open, but only with tapeBadFormat.
        // The refusal goes into the text, so it must be the same after the catalog is written and
        // reopened.
        if (!cat.Open(f, entryRead)) {
          FUZZ_CHECK(cat.StreamError() == tapeBadFormat);
          out += " refused";
        } else {
          std::vector<uint8_t> bytes(static_cast<size_t>(f->Size()));
          FUZZ_CHECK(cat.In().getln(bytes.data(), bytes.size()));
          out += " " + std::to_string(detail::Crc32(bytes.data(), bytes.size()));
          if (objects) {
            // getln has used up the stream, so the entry is opened again to read its objects from
            // the first byte.
            FUZZ_CHECK(cat.Open(f, entryRead));
            UseObjects(cat.In());
          }
        }
        cat.CloseStream();
      }
      out += "\n";
    }
    FUZZ_CHECK(seen == dir->Count());
  }
  return out;
}

// Changes every kind of thing in a sound catalog, the same way for the same catalog.
void Change(Catalog& cat) {
  DirEntry* root = cat.Root();
  Entry* firstFile = nullptr;
  Entry* firstDir = nullptr;
  Entry* last = nullptr;
  // The entries are picked before the first change, so this iterator does not walk a directory
  // that is being altered.
  EntryIterator it(root, 3, EntryName(), 0, 0);
  while (Entry* e = it++) {
    Entry*& first = e->IsFile() ? firstFile : firstDir;
    if (!first) first = e;
    last = e;
  }
  cat.Enter(root);
  if (FileEntry* made = cat.create("fuzz new", 3, -1)) {
    FUZZ_CHECK(cat.Open(made, entryWrite));
    FuzzNode a, b;
    a.value = 1;
    a.name = "a";
    b.value = 2;
    // The same kid twice and a null: with its flag set below, a is written once and then referred
    // to.
    b.kids = {&a, &a, nullptr};
    a.SetFlag(1);
    cat.Out() << int32_t(7) << std::string("text");
    cat.Out().writeObjectPointer(&b);
    cat.CloseStream();
  }
  if (firstFile && cat.Open(firstFile->AsFile(), entryAppend)) cat.Out() << 1.25;
  cat.SetCatalogPointer("fuzz|made", true);
  cat.Enter(root);
  if (firstDir) cat.Rename(firstDir, "renamed by fuzz");
  // An entry already appended to or renamed is spared: with a single file in the root, last equals
  // firstFile and nothing is deleted.
  if (last && last != firstFile && last != firstDir) cat.del(last);
  cat.CloseStream();
}

int RunOne(const uint8_t* data, size_t size) {
  Scratch& s = Scratch::Get();
  // A failed write says nothing about the catalog code, so the input is skipped rather than
  // reported.
  if (!file_bytes::Write(s.input, data, size)) return 0;
  bool sound = false;
  {
    Catalog cat(s.input.c_str(), catalogRead);
    sound = (cat.State() & catalogErrorMask) == 0;
    if (!sound) {
      FUZZ_CHECK(cat.Flags() == 0 && cat.EntryCount() == 0 && cat.Root()->Count() == 0);
      FUZZ_CHECK(cat.StreamError() == tapeBadFormat);
    } else {
      // The text is dropped here; the call is made for the checks and object reads inside it.
      Survey(cat, true);
    }
  }
  if (!file_bytes::Write(s.work, data, size)) return 0;
  std::string expected;
  {
    Catalog cat(s.work.c_str(), catalogReadWrite);
    // Both ways of opening must judge the same bytes alike.
    FUZZ_CHECK(((cat.State() & catalogErrorMask) == 0) == sound);
    if (!sound) {
      FUZZ_CHECK(cat.create(1, 0, 0) == nullptr);
      FUZZ_CHECK(cat.Close());
      std::vector<uint8_t> after = file_bytes::Read(s.work);
      // The size is tested first because data() of an empty vector may be null, which memcmp must
      // not be given.
      FUZZ_CHECK(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0));
      return 0;
    }
    Change(cat);
    // Taken before Close, so it shows the catalog as the writing side holds it. The objects flag
    // adds checks but no text, so this result can be compared with the survey below that does read
    // objects.
    expected = Survey(cat, false);
    FUZZ_CHECK(cat.Close());
  }
  Catalog again(s.work.c_str(), catalogRead);
  FUZZ_CHECK(!again.IsError());
  FUZZ_CHECK(Survey(again, true) == expected);
  return 0;
}

// Seeds -----------------------------------------------------------------------------------------

void WriteNodes(writer& w, int count, int seed) {
  std::vector<std::unique_ptr<FuzzNode>> nodes;
  for (int i = 0; i < count; ++i) {
    nodes.emplace_back(new FuzzNode);
    nodes.back()->value = seed * 100 + i;
    nodes.back()->name = "\xF3\xE7\xE5\xEB " + std::to_string(i); // "узел" in CP1251
    nodes.back()->SetFlag(i % 2);
    // Node 5 refers to nodes 2 and 4, node 2 to node 1 twice, and node 1 to node 0 alone. Links
    // run only to lower numbers, so the graph has shared parts but no cycle.
    if (i > 0) nodes.back()->kids.push_back(nodes[static_cast<size_t>(i / 2)].get());
    if (i > 1) nodes.back()->kids.push_back(nodes[static_cast<size_t>(i - 1)].get());
  }
  for (const auto& n : nodes) w.writeObjectPointer(n.get());
}

// A null entry or a failed open writes nothing, so the result of create can be passed straight in.
// Seed 3 puts 3, 1.5 and "seed 3" in front of the nodes.
void WriteTo(Catalog& cat, FileEntry* e, int nodes, int seed) {
  if (!e || !cat.Open(e, entryWrite)) return;
  cat.Out() << int32_t(seed) << double(seed) * 0.5 << std::string("seed ") + std::to_string(seed);
  WriteNodes(cat.Out(), nodes, seed);
  cat.CloseStream();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  // The weak symbol is null outside a fuzzing build; the bytes then change only through the
  // repair, which keeps their length.
  size_t n = LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
  // Three changes in four get right checksums, so that they reach the table and the entries.
  if (seed % 4) RepairCatalogChecksums(data, n);
  return n;
}

std::vector<std::string> WriteCatalogFuzzSeeds(const std::string& dir) {
  std::vector<std::string> names;
  // Lists the name in the same step that gives the path, so no seed is missing from the result.
  auto path = [&](const char* name) {
    names.push_back(name);
    return dir + "/" + name;
  };
  { Catalog empty(path("empty.cat").c_str(), catalogNewReadWrite); }
  {
    Catalog cat(path("document.cat").c_str(), catalogNewReadWrite, EntryName(4));
    WriteTo(cat, cat.create(140, 0, iobuf::defaultVersion()), 0, 1);
    WriteTo(cat, cat.create(190, 0, 0x05900010), 0, 2);
    cat.Enter(cat.md(160, 0x10));
    WriteTo(cat, cat.create(120, 0, 0x0580001C), 0, 3);
    WriteTo(cat, cat.create(110, 0, iobuf::defaultVersion()), 12, 4);
    cat.Enter(cat.Root());
    // The number 205 and the text "205" side by side, both left without content.
    cat.create(205, 0, iobuf::defaultVersion());
    cat.create("205", 1, iobuf::defaultVersion());
  }
  {
    Catalog cat(path("library.cat").c_str(), catalogNewReadWrite, EntryName("types attributes library"));
    const char* sections[] = {"\xD0\xE0\xE7\xE4\xE5\xEB", "\xD0\xE0\xE7\xE4\xE5\xEB|sub", "other"};
    for (int s = 0; s < 3; ++s) {
      cat.SetCatalogPointer(sections[s], true)->SetAttribute(4);
      for (int t = 0; t < 2; ++t) {
        DirEntry* type = cat.md(std::to_string(s * 10 + t) + ".000000", 8);
        cat.Enter(type);
        WriteTo(cat, cat.create(kTypeFile, 1, iobuf::defaultVersion()), 1, s * 10 + t);
        cat.Leave();
      }
    }
  }
  {
    Catalog cat(path("deep.cat").c_str(), catalogNewReadWrite, EntryName(6));
    for (int i = 0; i < 40; ++i) cat.Enter(cat.md(i, static_cast<unsigned char>(i)));
    WriteTo(cat, cat.create(1, 0, 0), 3, 5);
  }
  {
    Catalog cat(path("wide.cat").c_str(), catalogNewReadWrite, EntryName("wide"));
    // The attribute wraps at 256, so entry 299 gets 43; versions run from -150 to 149 and node
    // counts cycle through 0, 1 and 2.
    for (int i = 0; i < 300; ++i)
      WriteTo(cat, cat.create(i, static_cast<unsigned char>(i), i - 150), i % 3, i);
    for (int i = 0; i < 20; ++i) cat.md("d" + std::to_string(i), 0);
  }
  {
    Catalog cat(path("cycle.cat").c_str(), catalogNewReadWrite);
    FuzzNode a, b;
    a.value = 1;
    b.value = 2;
    a.kids = {&b};
    b.kids = {&a};
    // Both nodes are flagged as shared, so each is written once and the way back from b to a
    // becomes a reference instead of endless nesting.
    a.SetFlag(1);
    b.SetFlag(1);
    FileEntry* e = cat.create(1, 0, 0);
    cat.Open(e, entryWrite);
    cat.Out().writeObjectPointer(&a);
    cat.Out().writeObjectPointer(&b);
  }
  {
    Catalog cat(path("appended.cat").c_str(), catalogNewReadWrite);
    FileEntry* e = cat.create(1, 0, 0);
    WriteTo(cat, e, 4, 1);
    // The two appended parts use seeds 10 and 11, so their node values, 1000 to 1002 and 1100 to
    // 1102, differ from the first part's 100 to 103.
    for (int k = 0; k < 2; ++k) {
      cat.Open(e, entryAppend);
      WriteNodes(cat.Out(), 3, 10 + k);
      cat.CloseStream();
    }
  }
  {
    // A chain nested deeper than a reader follows.
    Catalog cat(path("nested.cat").c_str(), catalogNewReadWrite);
    // Owns the nodes, while kids only link them; growing the vector moves the owning pointers, not
    // the nodes, so the links stay valid.
    std::vector<std::unique_ptr<FuzzNode>> chain;
    for (int i = 0; i < 600; ++i) {
      chain.emplace_back(new FuzzNode);
      chain.back()->value = i;
      if (i > 0) chain[static_cast<size_t>(i - 1)]->kids.push_back(chain.back().get());
    }
    FileEntry* e = cat.create(1, 0, 0);
    cat.Open(e, entryWrite);
    cat.Out().writeObjectPointer(chain.front().get());
  }
  {
    Catalog cat(path("versions.cat").c_str(), catalogNewReadWrite, EntryName(0xFFFF));
    cat.SetVersion(0x05700001);
    WriteTo(cat, cat.create(0, 0, -1), 1, 1);
    // The largest name number and attribute together with the smallest version; the text "0" below
    // differs from the number 0 above.
    WriteTo(cat, cat.create(0xFFFF, 0xFF, std::numeric_limits<int32_t>::min()), 1, 2);
    WriteTo(cat, cat.create("0", 0, std::numeric_limits<int32_t>::max()), 1, 3);
  }
  {
    // One entry whose bytes no longer match their checksum.
    std::string p = path("damaged_entry.cat");
    {
      Catalog cat(p.c_str(), catalogNewReadWrite);
      WriteTo(cat, cat.create(1, 0, 0), 2, 1);
      WriteTo(cat, cat.create(2, 0, 0), 2, 2);
    }
    std::vector<uint8_t> bytes = file_bytes::Read(p);
    // The last byte lies in the data area, behind header and table, so their checksums still hold
    // and only the entry's fails.
    if (!bytes.empty()) bytes.back() ^= 0x20;
    file_bytes::Write(p, bytes.data(), bytes.size());
  }
  std::sort(names.begin(), names.end());
  return names;
}

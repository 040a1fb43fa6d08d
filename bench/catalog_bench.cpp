// Catalog files: writing and reading 10^4 entries of 1 KB in 100 directories, opening a catalog
// of 10^5 entries, and look-ups by name in a directory of 10^4 entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/vw3doc/catalog/catalog.h"

namespace {

// Times a catalog's life on disk and in memory: writing a tree, reading it back, opening a large
// table, and finding names. The file benchmarks take their paths from one static BenchDir, which
// deletes them when the program ends, and the read and open benchmarks prepare their file before
// the timed loop. The two look-up benchmarks share one static in-memory catalog and step through
// its names alike, so their times can be compared directly.
constexpr int kDirs = 100;
constexpr int kFilesPerDir = 100;
constexpr size_t kEntryBytes = 1024;
constexpr int kBigCatalog = 100000;
constexpr int kLookupDir = 10000;

// A directory for the benchmark's files, removed at exit.
struct BenchDir {
  std::string path;
  std::vector<std::string> files;
  BenchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/vw3doc_catalog_bench_XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy of the
    // pattern. If it fails, the files go straight into /tmp.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path = ::mkdtemp(buf.data()) ? buf.data() : "/tmp";
  }
  ~BenchDir() {
    // The files have to go first, since rmdir removes only an empty directory.
    for (const std::string& f : files) std::remove(f.c_str());
    ::rmdir(path.c_str());
  }
  // Records the path for removal at exit, so each benchmark file must get its name here.
  std::string File(const char* name) {
    files.push_back(path + "/" + name);
    return files.back();
  }
};

BenchDir& Dir() {
  static BenchDir dir;
  return dir;
}

void WriteTree(const std::string& path) {
  std::vector<uint8_t> payload(kEntryBytes);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  Catalog cat(path.c_str(), catalogNewReadWrite, EntryName("bench"));
  for (int d = 0; d < kDirs; ++d) {
    // Back to the root before each md; otherwise each directory would be created inside the one
    // before it.
    cat.Enter(cat.Root());
    cat.Enter(cat.md("dir " + std::to_string(d), 4));
    for (int f = 0; f < kFilesPerDir; ++f) {
      cat.Open(cat.create(f, 1, iobuf::defaultVersion()), entryWrite);
      cat.Out().putln(payload.data(), payload.size());
    }
  }
  cat.Close();
}

// Written to a file (closing writes it, synced), the catalog's bytes per second.
void BM_CatalogWrite10kEntries(benchmark::State& state) {
  std::string path = Dir().File("write.cat");
  for (auto _ : state) WriteTree(path);
  state.SetItemsProcessed(state.iterations() * kDirs * kFilesPerDir);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDirs * kFilesPerDir *
                          static_cast<int64_t>(kEntryBytes));
}
BENCHMARK(BM_CatalogWrite10kEntries)->Unit(benchmark::kMillisecond);

// Opened and every entry read back.
void BM_CatalogRead10kEntries(benchmark::State& state) {
  std::string path = Dir().File("read.cat");
  WriteTree(path);
  std::vector<uint8_t> got(kEntryBytes);
  for (auto _ : state) {
    Catalog cat(path.c_str(), catalogRead);
    // The second argument picks the kind of entry: 2 for the directories, 1 for the files inside
    // them. Each iterator returns null at its end, which stops its loop.
    EntryIterator dirs(cat.Root(), 2, EntryName(), 0x80, 0);
    while (Entry* d = dirs++) {
      EntryIterator files(d->AsDir(), 1, EntryName(), 0x80, 0);
      while (Entry* f = files++) {
        cat.Open(f->AsFile(), entryRead);
        cat.In().getln(got.data(), got.size());
        benchmark::DoNotOptimize(got.data());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kDirs * kFilesPerDir);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDirs * kFilesPerDir *
                          static_cast<int64_t>(kEntryBytes));
}
BENCHMARK(BM_CatalogRead10kEntries)->Unit(benchmark::kMillisecond);

// Opening reads the header and the table of 10^5 entries (1000 directories of 99 small files).
void BM_CatalogOpen100kEntries(benchmark::State& state) {
  std::string path = Dir().File("open.cat");
  {
    // The enclosing block destroys this catalog before the timed loop opens the same file for
    // reading.
    Catalog cat(path.c_str(), catalogNewReadWrite);
    int made = 0;
    // Directories count as entries too: each adds 1 + 99 = 100, so the loop ends after 1,000
    // directories at exactly 100,000.
    for (int d = 0; made < kBigCatalog; ++d) {
      cat.Enter(cat.Root());
      cat.Enter(cat.md(d, 0));
      ++made;
      for (int f = 0; f < 99 && made < kBigCatalog; ++f, ++made) {
        cat.Open(cat.create("entry " + std::to_string(f), 0, 0), entryWrite);
        cat.Out() << int32_t(f);
      }
    }
  }
  for (auto _ : state) {
    Catalog cat(path.c_str(), catalogRead);
    benchmark::DoNotOptimize(cat.EntryCount());
  }
  state.SetItemsProcessed(state.iterations() * kBigCatalog);
}
BENCHMARK(BM_CatalogOpen100kEntries)->Unit(benchmark::kMillisecond);

// Look-ups by name among 10^4 entries of one directory: hashed, against a walk of the directory.
struct LookupDir {
  Catalog cat{EntryName("lookup")};
  std::vector<std::string> names;
  LookupDir() {
    for (int i = 0; i < kLookupDir; ++i) {
      // Scatters the names so they do not follow creation order: i = 1 gives 7919 and i = 13 gives
      // 102947 % 100003 = 2944. As 100003 is prime and larger than i, no name occurs twice.
      names.push_back(std::to_string(i * 7919 % 100003) + ".000000");
      cat.create(names.back(), 8, 0);
    }
  }
};

LookupDir& Lookups() {
  static LookupDir dir;
  return dir;
}

void BM_CatalogLookupHashed(benchmark::State& state) {
  LookupDir& l = Lookups();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.cat.FindFile(l.names[i]));
    // 7 and 10,000 share no factor, so every name is looked up once before any repeats: after 9996
    // comes 3.
    i = (i + 7) % l.names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogLookupHashed);

void BM_CatalogLookupWalk(benchmark::State& state) {
  LookupDir& l = Lookups();
  size_t i = 0;
  for (auto _ : state) {
    EntryName name(l.names[i]);
    EntryIterator it(l.cat.Root(), 1, EntryName(), 0x80, 0);
    Entry* e;
    // The loop body is empty because the condition does the work: it steps, then stops at a match
    // or at null. With distinct names, a full cycle averages about 5,000 steps per look-up.
    while ((e = it++) && e->Name() != name) {
    }
    benchmark::DoNotOptimize(e);
    i = (i + 7) % l.names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatalogLookupWalk);

} // namespace

// The documents of the surface stream's benchmarks as files, checked against a build, and their
// reading and writing in a loop for an instruction count.
//
//   surface_stream_counts write DIR        writes each document's bytes to DIR/<class>.tape
//   surface_stream_counts check DIR        reads each file: its bytes must be what this build
//                                          writes, what it reads must be the same as what was
//                                          made (IsSame and IsEqual) and written back give
//                                          the file's bytes again
//   surface_stream_counts read KIND N      N rounds of reading document KIND (0 to 9, as the
//   surface_stream_counts write KIND N     benchmark numbers them), or of writing it, for a
//                                          count under callgrind with
//                                          --toggle-collect='*ReadOnce*' (or '*LoopWrite*')
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/surface_stream_documents.h"

namespace {

using surface_stream::Document;
using surface_stream::kKinds;
using surface_stream::kNames;

std::string FileOf(const std::string& dir, int kind) { return dir + "/" + kNames[kind] + ".tape"; }

bool WriteFiles(const std::string& dir) {
  for (int kind = 0; kind <= kKinds; ++kind) {
    Document doc(kind);
    std::ofstream out(FileOf(dir, kind), std::ios::binary);
    out.write(reinterpret_cast<const char*>(doc.bytes.data()),
              static_cast<std::streamsize>(doc.bytes.size()));
    if (!out) return false;
  }
  return true;
}

// Reads the document's bytes: the objects read (each with a use taken), or fewer on a failure.
std::vector<GeometricItem*> ReadItems(const std::vector<uint8_t>& bytes, size_t count, bool& good) {
  std::vector<GeometricItem*> got;
  reader r(bytes.data(), bytes.size());
  for (size_t i = 0; i < count; ++i) {
    auto* item = static_cast<GeometricItem*>(r.readObjectPointer());
    if (item == nullptr) break;
    ++item->useCount;
    got.push_back(item);
  }
  good = r.Good();
  return got;
}

bool CheckFiles(const std::string& dir) {
  bool all = true;
  for (int kind = 0; kind <= kKinds; ++kind) {
    std::ifstream in(FileOf(dir, kind), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Document doc(kind);
    const bool sameBytes = bytes == doc.bytes;
    bool good = false;
    std::vector<GeometricItem*> got = ReadItems(bytes, doc.items.size(), good);
    size_t same = 0, equal = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i]->IsSame(*doc.items[i])) ++same;
      if (got[i]->IsEqual(*doc.items[i])) ++equal;
    }
    writer w;
    for (GeometricItem* item : got) {
      item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
      w.writeObjectPointer(item);
    }
    const bool again = w.Bytes() == bytes;
    for (GeometricItem* item : got) item->Release();
    const bool ok = sameBytes && good && got.size() == doc.items.size() && same == got.size() &&
                    equal == got.size() && again;
    std::printf("%-20s %8zu bytes  written %s  read %zu/%zu same, %zu equal  %s  written back %s  %s\n",
                kNames[kind], bytes.size(), sameBytes ? "same" : "DIFFERENT", same, doc.items.size(), equal,
                good ? "good" : "FAILED", again ? "same" : "DIFFERENT", ok ? "ok" : "MISMATCH");
    all = all && ok;
  }
  return all;
}

// One reading of the document, as the benchmark times it (the objects' release not counted).
__attribute__((noinline)) void ReadOnce(const Document& doc, std::vector<GeometricItem*>& got) {
  reader r(doc.bytes.data(), doc.bytes.size());
  for (size_t i = 0; i < doc.items.size(); ++i) {
    auto* item = static_cast<GeometricItem*>(r.readObjectPointer());
    if (item && item->useCount++ == 0) got.push_back(item);
  }
}

void LoopRead(const Document& doc, int rounds) {
  std::vector<GeometricItem*> got;
  got.reserve(doc.items.size());
  for (int k = 0; k < rounds; ++k) {
    ReadOnce(doc, got);
    for (GeometricItem* item : got) item->Release();
    got.clear();
  }
}

__attribute__((noinline)) size_t LoopWrite(const Document& doc, int rounds) {
  size_t size = 0;
  for (int k = 0; k < rounds; ++k) {
    writer w;
    for (GeometricItem* item : doc.items) w.writeObjectPointer(item);
    size += w.Bytes().size();
  }
  return size;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return WriteFiles(argv[2]) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return CheckFiles(argv[2]) ? 0 : 1;
  if (argc == 4 && (std::strcmp(argv[1], "read") == 0 || std::strcmp(argv[1], "write") == 0)) {
    const int kind = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    if (kind < 0 || kind > kKinds || rounds < 0) return 2;
    Document doc(kind);
    for (GeometricItem* item : doc.items) item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
    if (argv[1][0] == 'r') {
      LoopRead(doc, rounds);
    } else {
      std::printf("%zu\n", LoopWrite(doc, rounds));
    }
    std::printf("%s: %zu objects, %zu bytes\n", kNames[kind], doc.items.size(), doc.bytes.size());
    return 0;
  }
  std::fprintf(stderr, "usage: surface_stream_counts write DIR | check DIR | read KIND N | write KIND N\n");
  return 2;
}

// The provider's file utilities: look-ups in a sorted language dictionary of 100,000 lines, with a
// fresh index and with an index that has every key, and sequential reading of a 100 MB file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "odmagate/provider/dictionary.h"
#include "odmagate/provider/file.h"

namespace {

constexpr int kLines = 100000;
constexpr int kLookups = 10000;
constexpr size_t kFileBytes = 100u << 20;

// A directory of its own, removed at exit.
struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "odmagate_benchXXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

void WriteFile(const std::string& path, const std::string& content) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
}

// Words of Cyrillic code-page letters, sorted (so by their keys too), each with a translation; and
// the words looked up, in random order.
struct DictionaryFile {
  std::string path;
  std::vector<std::string> queries;
  DictionaryFile() {
    std::mt19937 random(42);
    std::vector<std::string> words;
    while (words.size() < static_cast<size_t>(kLines)) {
      std::string word(6 + random() % 6, '\0');
      for (char& c : word) c = static_cast<char>(0xC0 + random() % 64);
      words.push_back(word);
    }
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      });
    });
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string content;
    for (size_t i = 0; i < words.size(); ++i)
      content += "\"" + words[i] + "\" \"translation " + std::to_string(i) + "\"\n";
    path = TheScratch().path + "/bench.dic";
    WriteFile(path, content);
    for (int i = 0; i < kLookups; ++i) queries.push_back(words[random() % words.size()]);
  }
};

const DictionaryFile& TheDictionaryFile() {
  static DictionaryFile file;
  return file;
}

void LookUp(FsLangDictionary& dictionary, const std::vector<std::string>& queries, benchmark::State& state) {
  char target[256];
  for (const std::string& query : queries)
    if (!dictionary.TranslateString(query.c_str(), target, sizeof target)) state.SkipWithError("not found");
  benchmark::DoNotOptimize(target);
}

// Each round starts from an empty index, as the first texts of a session do.
void BM_DictionaryLookupCold(benchmark::State& state) {
  const DictionaryFile& file = TheDictionaryFile();
  for (auto _ : state) {
    FsLangDictionary dictionary(file.path.c_str());
    LookUp(dictionary, file.queries, state);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_DictionaryLookupCold)->Unit(benchmark::kMillisecond);

// The index has every key: each look-up reads the lines of one key.
void BM_DictionaryLookupWarm(benchmark::State& state) {
  const DictionaryFile& file = TheDictionaryFile();
  FsLangDictionary dictionary(file.path.c_str());
  LookUp(dictionary, file.queries, state);
  char target[256];
  dictionary.TranslateString("\xFF\xFF\xFF", target,
                             sizeof target); // a key past every other: scans to the end
  for (auto _ : state) LookUp(dictionary, file.queries, state);
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_DictionaryLookupWarm)->Unit(benchmark::kMillisecond);

void BM_XFileSequentialRead(benchmark::State& state) {
  static const std::string path = [] {
    const std::string p = TheScratch().path + "/big.bin";
    std::string content(kFileBytes, '\0');
    std::mt19937 random(7);
    for (size_t i = 0; i < content.size(); i += 4096) content[i] = static_cast<char>(random());
    WriteFile(p, content);
    return p;
  }();
  const uint32_t chunk = static_cast<uint32_t>(state.range(0));
  std::vector<char> buffer(chunk);
  for (auto _ : state) {
    XFile file;
    if (file.Open(path.c_str(), 0) != 0) {
      state.SkipWithError("cannot open");
      break;
    }
    uint32_t done = 0;
    uint64_t total = 0;
    do {
      file.Read(buffer.data(), chunk, &done);
      total += done;
    } while (done > 0);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_XFileSequentialRead)->Arg(512)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

// The catalog fuzz target run as a test: its seed corpus, then random changes of the corpus.
#include "platform/vw3doc/fuzz/catalog_fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/vw3doc/tests/catalog/catalog_check.h"

using catalog_check::ReadBytes;
using catalog_check::TempDir;
using catalog_check::WriteBytes;

namespace {

const std::string kCorpus = VW3DOC_CATALOG_CORPUS;

std::vector<std::vector<uint8_t>> Corpus() {
  std::vector<std::vector<uint8_t>> files;
  if (DIR* d = ::opendir(kCorpus.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") files.push_back(ReadBytes(kCorpus + "/" + name));
    }
    ::closedir(d);
  }
  return files;
}

} // namespace

// The seeds in the repository are those the generator writes now; VW3DOC_WRITE_CORPUS=1 rewrites
// them after a change of the byte form or of the generator.
TEST(CatalogFuzz, SeedCorpusIsCurrent) {
  TempDir dir;
  std::vector<std::string> names = WriteCatalogFuzzSeeds(dir.Path());
  ASSERT_GE(names.size(), 8u);
  bool rewrite = std::getenv("VW3DOC_WRITE_CORPUS") != nullptr;
  for (const std::string& name : names) {
    std::vector<uint8_t> bytes = ReadBytes(dir.File(name));
    if (rewrite)
      EXPECT_TRUE(WriteBytes(kCorpus + "/" + name, bytes)) << name;
    else
      EXPECT_EQ(ReadBytes(kCorpus + "/" + name), bytes) << name << ": run with VW3DOC_WRITE_CORPUS=1";
  }
}

TEST(CatalogFuzz, EveryCorpusFileRuns) {
  std::vector<std::vector<uint8_t>> corpus = Corpus();
  ASSERT_GE(corpus.size(), 8u);
  for (const std::vector<uint8_t>& bytes : corpus) LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

TEST(CatalogFuzz, RandomChangesOfTheCorpus) {
  std::vector<std::vector<uint8_t>> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  std::mt19937 rng(20240523);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> m = corpus[rng() % corpus.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      size_t at = m.empty() ? 0 : rng() % m.size();
      switch (rng() % 7) {
      case 0: // one bit
        if (!m.empty()) m[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1: // a byte, biased towards small numbers and the edges of their widths
        if (!m.empty()) m[at] = static_cast<uint8_t>(rng() % 2 ? rng() % 4 : 0xFF - rng() % 2);
        break;
      case 2: // an inserted byte
        m.insert(m.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
        break;
      case 3: // a range taken out
        m.erase(m.begin() + static_cast<long>(at),
                m.begin() + static_cast<long>(std::min(m.size(), at + 1 + rng() % 16)));
        break;
      case 4: // cut short
        m.resize(at);
        break;
      case 5: { // a piece of another file in its place
        const std::vector<uint8_t>& other = corpus[rng() % corpus.size()];
        size_t from = other.empty() ? 0 : rng() % other.size();
        for (size_t j = 0; j < 1 + rng() % 24 && at + j < m.size() && from + j < other.size(); ++j)
          m[at + j] = other[from + j];
        break;
      }
      default: // a 32-bit field set to a bound
        if (at + 4 <= m.size()) {
          uint32_t v = rng() % 2 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng() % 300);
          for (int b = 0; b < 4; ++b) m[at + static_cast<size_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
        }
      }
    }
    // Most changes get right checksums, so that they reach the table and the entries.
    if (rng() % 4 && !m.empty()) RepairCatalogChecksums(m.data(), m.size());
    LLVMFuzzerTestOneInput(m.data(), m.size());
  }
}

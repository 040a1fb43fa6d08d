// The attribute stream fuzz target run as a test: its seed corpus, then random changes of it.
#include "vrtattr/fuzz/attr_fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kCorpus = VRTATTR_FUZZ_CORPUS;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

} // namespace

// The seeds in the repository are those the generator makes now; VRTATTR_WRITE_CORPUS=1 rewrites
// them after a change of a stream form or of the generator.
TEST(AttrFuzz, SeedCorpusIsCurrent) {
  const bool rewrite = std::getenv("VRTATTR_WRITE_CORPUS") != nullptr;
  const auto seeds = AttrFuzzSeeds();
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& seed : seeds) {
    const std::string path = kCorpus + "/" + seed.first;
    if (rewrite)
      EXPECT_TRUE(WriteFile(path, seed.second)) << path;
    else
      EXPECT_EQ(ReadFile(path), seed.second) << seed.first << ": run with VRTATTR_WRITE_CORPUS=1";
  }
}

TEST(AttrFuzz, EverySeedRuns) {
  for (const auto& seed : AttrFuzzSeeds()) LLVMFuzzerTestOneInput(seed.second.data(), seed.second.size());
}

TEST(AttrFuzz, RandomChangesOfTheSeeds) {
  const auto seeds = AttrFuzzSeeds();
  std::mt19937 rng(2600);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> m = seeds[rng() % seeds.size()].second;
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !m.empty(); --edits) {
      const size_t at = rng() % m.size();
      switch (rng() % 4) {
      case 0:
        m[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        m[at] = static_cast<uint8_t>(rng() % 2 ? rng() % 3 : 0xFF);
        break;
      case 2:
        m.erase(m.begin() + static_cast<long>(at));
        break;
      default:
        m.resize(at);
      }
    }
    LLVMFuzzerTestOneInput(m.data(), m.size());
  }
}

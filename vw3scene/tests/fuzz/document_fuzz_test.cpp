// The document fuzz target run as a test: its seed corpus, then random changes of the corpus.
#include "vw3scene/fuzz/document_fuzz.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/vw3doc/fuzz/file_bytes.h"

namespace {

const std::string kCorpus = VW3SCENE_DOCUMENT_CORPUS;

std::vector<std::vector<uint8_t>> Corpus() {
  std::vector<std::vector<uint8_t>> files;
  if (DIR* d = ::opendir(kCorpus.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") files.push_back(file_bytes::Read(kCorpus + "/" + name));
    }
    ::closedir(d);
  }
  return files;
}

} // namespace

// The seeds in the repository are those the generator writes now; VW3SCENE_WRITE_CORPUS=1
// rewrites them after a change of a stream form or of the generator.
TEST(DocumentFuzz, SeedCorpusIsCurrent) {
  const std::string dir = ::testing::TempDir();
  const std::vector<std::string> names = WriteDocumentFuzzSeeds(dir);
  ASSERT_EQ(names.size(), 6u);
  const bool rewrite = std::getenv("VW3SCENE_WRITE_CORPUS") != nullptr;
  for (const std::string& name : names) {
    const std::vector<uint8_t> bytes = file_bytes::Read(dir + "/" + name);
    std::remove((dir + "/" + name).c_str());
    if (rewrite)
      EXPECT_TRUE(file_bytes::Write(kCorpus + "/" + name, bytes.data(), bytes.size())) << name;
    else
      EXPECT_EQ(file_bytes::Read(kCorpus + "/" + name), bytes)
          << name << ": run with VW3SCENE_WRITE_CORPUS=1";
  }
}

TEST(DocumentFuzz, EveryCorpusFileRuns) {
  const std::vector<std::vector<uint8_t>> corpus = Corpus();
  ASSERT_GE(corpus.size(), 5u);
  for (const std::vector<uint8_t>& bytes : corpus) LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

TEST(DocumentFuzz, RandomChangesOfTheCorpus) {
  const std::vector<std::vector<uint8_t>> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  std::mt19937 rng(20261227);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = corpus[rng() % corpus.size()];
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes && !bytes.empty(); ++c) {
      const size_t at = rng() % bytes.size();
      switch (rng() % 3) {
      case 0:
        bytes[at] = static_cast<uint8_t>(rng());
        break;
      case 1:
        bytes.resize(at);
        break;
      default:
        bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
        break;
      }
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
}

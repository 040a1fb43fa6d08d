// The document fuzz target run as a test: the hostile documents, its seed corpus, then random
// changes of the corpus.
#include "vw3scene/fuzz/document_fuzz.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/vw3doc/fuzz/catalog_checksums.h"
#include "platform/vw3doc/fuzz/file_bytes.h"
#include "testkit/scene/assembly_document.h"

namespace {

const std::string kCorpus = VW3SCENE_DOCUMENT_CORPUS;

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<CorpusFile> Corpus() {
  std::vector<CorpusFile> files;
  if (DIR* d = ::opendir(kCorpus.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") files.push_back({name, file_bytes::Read(kCorpus + "/" + name)});
    }
    ::closedir(d);
  }
  return files;
}

void ExpectSound(const DocumentFuzzOutcome& outcome, const std::string& name) {
  EXPECT_TRUE(outcome.sound) << name << ": " << outcome.complaint;
  EXPECT_TRUE(outcome.sameTwice) << name;
}

} // namespace

// Each hostile document: no crash, a refusal of damage or a sound document, the same lumps when read
// again.
TEST(DocumentFuzz, HostileDocumentsAreRefusedOrSound) {
  for (const HostileDocument& hostile : HostileDocuments()) {
    const std::vector<uint8_t> bytes = CatalogFileBytes(hostile.image);
    ASSERT_FALSE(bytes.empty()) << hostile.name;
    const DocumentFuzzOutcome outcome = RunDocumentFuzzInput(bytes.data(), bytes.size());
    ExpectSound(outcome, hostile.name);
    EXPECT_EQ(outcome.read, !hostile.refused) << hostile.name;
    if (outcome.read) {
      EXPECT_FALSE(outcome.lumps.empty()) << hostile.name;
    }
  }
}

// A document naming a file outside the scratch folder (by an absolute name or by climbing out of
// it) gets nothing from it: the target reads no other file. The same part named inside is read.
TEST(DocumentFuzz, ReadsNoFileOutsideItsFolder) {
  const char* tmp = std::getenv("TMPDIR"); // the folder the scratch folder lies in
  const std::string base = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
  std::string outside = base + "/vw3scene_outside_XXXXXX";
  ASSERT_NE(::mkdtemp(&outside[0]), nullptr);
  const std::string part = outside + "/box.d3d";
  const std::vector<uint8_t> box = file_bytes::Read(kCorpus + "/part-box-current");
  ASSERT_TRUE(file_bytes::Write(part, box.data(), box.size()));
  auto assemblyNaming = [](const std::string& name) {
    testkit::AssemblyDocumentContent a;
    a.definitions = {testkit::ExternalDefinition(name)};
    a.instances = {testkit::Instance(1, 0)};
    return CatalogFileBytes(testkit::MakeAssemblyImage(a));
  };
  const std::vector<uint8_t> inside = assemblyNaming("box.d3d");
  const DocumentFuzzOutcome near = RunDocumentFuzzInput(inside.data(), inside.size());
  ASSERT_TRUE(near.read);
  for (const std::string& name : {part, "../" + outside.substr(base.size() + 1) + "/box.d3d"}) {
    const std::vector<uint8_t> bytes = assemblyNaming(name);
    const size_t refusedBefore = DocumentFuzzRefusedReads();
    const DocumentFuzzOutcome far = RunDocumentFuzzInput(bytes.data(), bytes.size());
    ExpectSound(far, name);
    EXPECT_GT(DocumentFuzzRefusedReads(), refusedBefore) << name;
    EXPECT_NE(far.lumps, near.lumps) << name;
  }
  std::remove(part.c_str());
  ::rmdir(outside.c_str());
}

// The seeds in the repository are those the generator writes now; VW3SCENE_WRITE_CORPUS=1
// rewrites them after a change of a stream form or of the generator.
TEST(DocumentFuzz, SeedCorpusIsCurrent) {
  const std::string dir = ::testing::TempDir();
  const std::vector<std::string> names = WriteDocumentFuzzSeeds(dir);
  ASSERT_FALSE(names.empty());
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
  const std::vector<CorpusFile> corpus = Corpus();
  ASSERT_GE(corpus.size(), 5u);
  for (const CorpusFile& file : corpus)
    ExpectSound(RunDocumentFuzzInput(file.bytes.data(), file.bytes.size()), file.name);
}

TEST(DocumentFuzz, RandomChangesOfTheCorpus) {
  std::vector<CorpusFile> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  std::mt19937 rng(20261227);
  for (int round = 0; round < 4000; ++round) {
    const CorpusFile& file = corpus[rng() % corpus.size()];
    if (file.bytes.size() > 65536) continue; // the long paths: their changes are slow and alike
    std::vector<uint8_t> bytes = file.bytes;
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
    // Three in four get right checksums, so that the changes reach the entries' readers.
    if (rng() % 4 != 0) RepairCatalogChecksums(bytes.data(), bytes.size());
    ExpectSound(RunDocumentFuzzInput(bytes.data(), bytes.size()), file.name);
  }
}

// Writes the seed corpus of tape_fuzz into the folder given: one stream per class, shared and
// nested objects, a cycle, a chain deeper than the reader's nesting cap and an unknown class.
// Run by hand when the fuzz classes change; the streams are kept in corpus/tape_fuzz/.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vw3doc/fuzz/tape_fuzz_classes.h"
#include "platform/vw3doc/tape.h"

namespace {

bool Save(const std::string& folder, const char* name, const writer& w) {
  std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::vector<uint8_t>& bytes = w.Bytes();
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

FuzzLeaf Leaf(int32_t value) {
  FuzzLeaf leaf;
  leaf.flag = true;
  leaf.small = -7;
  leaf.value = value;
  leaf.single = 0.5f;
  leaf.real = 1.25;
  leaf.name = "leaf";
  leaf.text = u"λ";
  return leaf;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;

  FuzzLeaf leaf = Leaf(42);
  {
    writer w;
    w.writeObjectPointer(&leaf);
    ok &= Save(folder, "leaf", w);
  }

  FuzzNode node;
  node.data = {0.0, -1.5, 3.0};
  node.kids = {&leaf, nullptr};
  node.inner = Leaf(7);
  {
    writer w;
    w.writeObjectPointer(&node);
    ok &= Save(folder, "node", w);
  }

  // Two nodes sharing one leaf (a back reference), then a class by index at top level.
  {
    FuzzLeaf shared = Leaf(1);
    shared.SetFlag(1);
    FuzzNode a, b;
    a.kids = {&shared};
    b.kids = {&shared, &shared};
    writer w;
    w.writeObjectPointer(&a);
    w.writeObjectPointer(&b);
    w.writeObjectPointer(&shared);
    ok &= Save(folder, "shared", w);
  }

  // A node that refers to itself: written as a back reference into its own record.
  {
    FuzzNode loop;
    loop.kids = {&loop};
    writer w;
    w.writeObjectPointer(&loop);
    ok &= Save(folder, "cycle", w);
  }

  // A chain of nodes nested deeper than tapeMaxDepth, crafted record by record (a writer stops
  // at the cap): each node holds no values, one kid (the next node) and no embedded leaf.
  {
    const unsigned depth = tapeMaxDepth + 8;
    writer w;
    for (unsigned i = 0; i < depth; ++i) {
      w.BeginRecord("FuzzNode");
      w << uint32_t(0) << uint32_t(i + 1 < depth ? 1 : 0);
    }
    for (unsigned i = 0; i < depth; ++i) {
      w << uint8_t(0); // the null tag of the embedded leaf
      w.EndRecord();
    }
    ok &= Save(folder, "deep", w);
  }

  // A class no one registered, then a leaf after it.
  {
    writer w;
    w.BeginRecord("FuzzMissing");
    w << int32_t(5) << 2.5;
    w.EndRecord();
    w.writeObjectPointer(&leaf);
    ok &= Save(folder, "unknown", w);
  }

  if (!ok) std::fprintf(stderr, "%s: could not write every seed into %s\n", argv[0], folder.c_str());
  return ok ? 0 : 1;
}

// Reads any bytes as an object stream of the fuzz classes: the reader must survive every damage
// (truncation, bad tags, counts and lengths, unknown classes, cycles, deep nesting) without a
// crash or a leak, read the same whether its bytes come whole or in small chunks, and a stream
// written back from what it read must read back cleanly to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/vw3doc/fuzz/chunk_source.h"
#include "platform/vw3doc/fuzz/tape_fuzz_classes.h"
#include "platform/vw3doc/tape.h"

namespace {

// Bounds the top-level objects read from one input.
constexpr int kMaxTopLevel = 1024;

// Reads top-level objects until the stream is used up (or the bound is reached).
std::vector<TapeBase*> ReadAll(reader& r) {
  std::vector<TapeBase*> top;
  while (r.BytesLeft() > 0 && top.size() < size_t(kMaxTopLevel)) top.push_back(r.readObjectPointer());
  return top;
}

// Writes every object read as shared, so that each is written once however often it is referred to.
std::vector<uint8_t> WriteBack(const reader& r, const std::vector<TapeBase*>& top) {
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i)
    if (TapeBase* obj = r.RegisteredObject(i)) obj->SetFlag(1);
  writer w;
  for (const TapeBase* obj : top) w.writeObjectPointer(obj);
  return w.Bytes();
}

// Gives every hand-out back (the top-level objects and the kids of every node), so that the
// reader's destructor deletes all it made.
void DiscardAll(reader& r, const std::vector<TapeBase*>& top) {
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i)
    if (auto* node = dynamic_cast<FuzzNode*>(r.RegisteredObject(i)))
      for (TapeBase* kid : node->kids) r.Discard(kid);
  for (TapeBase* obj : top) r.Discard(obj);
}

std::vector<uint8_t> ReadAndWriteBack(reader& r) {
  std::vector<TapeBase*> top = ReadAll(r);
  std::vector<uint8_t> bytes = WriteBack(r, top);
  DiscardAll(r, top);
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> whole;
  {
    reader r(data, size);
    whole = ReadAndWriteBack(r);
  }
  {
    ChunkSource source(data, size, 1 + size % 7);
    reader r(source);
    if (ReadAndWriteBack(r) != whole) std::abort(); // chunking changed what was read
  }
  {
    reader r(whole.data(), whole.size());
    std::vector<uint8_t> again = ReadAndWriteBack(r);
    if (!r.Good() || again != whole) std::abort(); // our own output does not read back
  }
  return 0;
}

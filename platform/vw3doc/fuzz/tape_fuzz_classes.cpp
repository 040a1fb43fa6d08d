/*
 * Streams the two fuzz classes and registers both. Each Read takes the fields in exactly the order
 * its Write puts them, so the two must change together.
 */
#include "platform/vw3doc/fuzz/tape_fuzz_classes.h"

void FuzzLeaf::Read(reader& r, FuzzLeaf* p) {
  r >> p->flag >> p->small >> p->value >> p->single >> p->real >> p->name >> p->text;
}

void FuzzLeaf::Write(writer& w, const FuzzLeaf* p) {
  w << p->flag << p->small << p->value << p->single << p->real << p->name << p->text;
}

void FuzzNode::Read(reader& r, FuzzNode* p) {
  uint32_t n = 0;
  r >> n;
  // Checked before resize, which would otherwise allocate whatever a damaged count asks for.
  if (!r.CheckCount(n, sizeof(double))) return;
  p->data.resize(n);
  for (double& d : p->data) r >> d;
  uint32_t k = 0;
  r >> k;
  if (!r.CheckCount(k, 1)) return;
  for (uint32_t i = 0; i < k; ++i) p->kids.push_back(r.readObjectPointer());
  // A refused count returns before this, leaving inner at its defaults.
  r.readObject(&p->inner);
}

void FuzzNode::Write(writer& w, const FuzzNode* p) {
  w << static_cast<uint32_t>(p->data.size());
  for (double d : p->data) w << d;
  w << static_cast<uint32_t>(p->kids.size());
  for (const TapeBase* k : p->kids) w.writeObjectPointer(k);
  w.writeObject(&p->inner);
}

TAPE_REGISTER(FuzzLeaf);
TAPE_REGISTER(FuzzNode);

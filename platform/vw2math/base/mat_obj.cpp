/*
 * Supplies the counted release for shared objects and the empty base stream records.
 */
#include "platform/vw2math/base/mat_obj.h"

MatObj::~MatObj() = default;

int MatObj::Release() {
  // Kept in a local because the member is gone after the delete.
  int count = --useCount;
  if (count < 1) delete this;
  return count;
}

void MatObj::Read(reader&, MatObj*) {}
void MatObj::Write(writer&, const MatObj*) {}

#pragma once
// The basis curve of the wrapper kinds (trimmed, reparametrised and offset curves), held by one use
// count: how it is taken, replaced, stood in for and streamed, in one place for all of them.

#include "platform/vw2math/curve/curve.h"
#include "platform/vw3doc/tape.h"

namespace detail {

// c itself (same) or a new duplicate of it, with its use count raised. A curve that gives no
// duplicate (a projection curve over a part whose duplicate fails) is held itself.
MbCurve2D* HoldBasis(MbCurve2D& c, bool same);
// A new point curve at the origin over [0, 1] (count 0): the basis of a wrapper made for the
// stream, until its record is read (and kept when the record has none).
MbCurve2D* NewStandInBasis();
// Holds curve in place of the basis in slot: curve's count is raised before the old basis is
// released, so that a curve held only through the old basis survives.
void ReplaceBasis(MbCurve2D*& slot, MbCurve2D& curve);
// Transforms a line basis by m and returns the stretch k of its direction: the line keeps
// measuring arc length from its moved origin, so the image of its point at t lies at t·k
// afterwards (k = 1 when m collapses the direction, which the line then keeps).
double TransformLineBasis(MbCurve2D& line, const MbMatrix& m);
// Writes the basis as a shared object pointer (written once however many wrappers hold it).
void WriteBasis(writer& out, MbCurve2D* basis);

// Reads the basis object pointer of a wrapper's record: a curve that accept(curve) takes replaces
// the basis in slot (ReplaceBasis); anything else (null, not a curve, refused) leaves the slot as
// it is, sets tapeBadObject, and gives the object back to the reader (Discard).
template <class Accept>
void ReadBasis(reader& in, MbCurve2D*& slot, Accept accept) {
  TapeBase* got = in.readObjectPointer();
  MbCurve2D* b = in.As<MbCurve2D>(got);
  if (b != nullptr && accept(*b)) {
    ReplaceBasis(slot, *b);
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
}

} // namespace detail

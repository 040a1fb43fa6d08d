// A curve held by one use count as the basis of what holds it (the trimmed and reparametrised
// curves, the contour's segments, the form curve of the swept surfaces): how it is taken,
// replaced, stood in for and streamed, in one place for all of them. Shared by every library
// that holds curves this way.
#pragma once

#include "platform/vw3doc/tape.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/line_segment3d.h"

namespace detail {

// c itself (same) or a new duplicate of it, with its use count raised.
inline MbCurve3D* HoldBasis(MbCurve3D& c, bool same) {
  MbCurve3D* h = same ? &c : c.Duplicate();
  ++h->useCount;
  return h;
}

// A degenerate segment at the origin, held (count 1): the basis of a wrapper made for the stream,
// until its record is read (and kept when the record has none).
inline MbCurve3D* HoldStandInBasis() {
  return HoldBasis(*new MbLineSegment3D(MbCartPoint3D(), MbCartPoint3D()), true);
}

// Holds curve in place of the basis in slot: curve's count is raised before the old basis is
// released, so that a curve held only through the old basis survives.
inline void ReplaceBasis(MbCurve3D*& slot, MbCurve3D& curve) {
  ++curve.useCount;
  slot->Release();
  slot = &curve;
}

// True when holding curve would make holder hold itself: curve is holder, or holder lies on the
// chain of curve's bases (GetBasisCurve). A chain that does not end within a generous depth is
// taken as reaching it.
inline bool ReachesHolder(MbCurve3D& curve, const MbCurve3D& holder) {
  MbCurve3D* c = &curve;
  for (int depth = 0; depth < 1024; ++depth) {
    if (c == &holder) return true;
    MbCurve3D* b = &c->GetBasisCurve();
    if (b == c) return false;
    c = b;
  }
  return true;
}

// Writes the basis as an object pointer, shared (written once) when it has several holders.
inline void WriteBasis(writer& out, MbCurve3D* basis) {
  basis->SetFlag(basis->useCount > 1 ? 1 : 0);
  out.writeObjectPointer(basis);
}

// Reads the basis object pointer of a wrapper's record: a curve that accept(curve) takes replaces
// the basis in slot (ReplaceBasis); anything else (null, not a curve, refused) leaves the slot as
// it is, sets tapeBadObject, and gives the object back to the reader (Discard).
template <class Accept>
void ReadBasis(reader& in, MbCurve3D*& slot, Accept accept) {
  TapeBase* got = in.readObjectPointer();
  MbCurve3D* b = in.As<MbCurve3D>(got);
  if (b != nullptr && accept(*b)) {
    ReplaceBasis(slot, *b);
  } else {
    in.Discard(got);
    in.SetError(tapeBadObject);
  }
}

} // namespace detail

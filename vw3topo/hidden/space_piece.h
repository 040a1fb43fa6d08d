#pragma once
// The space piece of a detach curve: the part of its edge's space curve between two parameters as
// a new 3D curve, carried into the common frame of the lumps by its lump's matrix when the engine
// works on lumps.

class MbCurve3D;
class MbDetachCurve;
class MbDetachVisLines3D;

// curve := the edge curve's Trimmed(t0, t1, 1), transformed by the lump matrix of the piece's
// solid for lump input (a solid index without a matrix leaves the piece in its solid's frame). A
// new curve at use count 0, the caller's. False, curve null, when the piece has no edge or space
// curve or the trim gives nothing.
bool SpacePiece(const MbDetachVisLines3D& engine, const MbDetachCurve& piece, double t0, double t1,
                MbCurve3D*& curve);

// Structural equality and in-place copying of the 2D library's math objects.
#pragma once

class MatObj;

// The same tree of kinds, so that SetEqual can copy b into a: false for a null pointer or
// different kinds; kinds built on a basis compare their bases, contours their segments pair by
// pair, holders (kind 2) their held objects; kind 3 is never equal; every other kind is.
// Geometry is not compared: two circles of different radii are equal.
bool IsEqual(MatObj* a, MatObj* b);

// a takes over b's data in place, keeping a and the objects it holds alive (nothing is
// allocated for a). False, a unchanged, for a null pointer, different kinds, a structure that
// does not match (bases, segments) or a kind that cannot be copied (cubic splines, point
// curves, ...).
bool SetEqual(MatObj* a, MatObj* b);

namespace detail {

// A math object that holds one other math object (kind 2); no class of the 2D library has
// this kind, so holders from elsewhere derive from this to take part.
class MatObjHolder {
public:
  virtual ~MatObjHolder() = default;
  virtual MatObj* GetHeldObject() const = 0;
  // Copies the holder's data other than the held object.
  virtual void CopyOwnData(const MatObjHolder& other) = 0;
};

} // namespace detail

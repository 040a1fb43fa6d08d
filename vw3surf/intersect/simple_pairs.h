// The pair table of MakeSimpleCurves and the builders its handlers share: the closed-form pieces
// of intersection between two known points of both parameter planes (segments, arcs, circles).
#pragma once

#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/vector3d.h"

class MbCartPoint3D;
class MbCurve2D;
class MbPlane;
class MbSurface;

// (s1, uv1Start, uv1End, s2, uv2Start, uv2End, direction, curve1, curve2) -> recognised. s1 is
// the surface of the table row. On true both curves are new and the caller's; on false neither
// output holds a new curve (an output never touched keeps the caller's value).
using SegmentPairHandler = bool (*)(const MbSurface&, const MbCartPoint&, const MbCartPoint&,
                                    const MbSurface&, const MbCartPoint&, const MbCartPoint&,
                                    const MbVector3D&, MbCurve2D*&, MbCurve2D*&);

// The cell [row][column] (rows as ElementaryPairIndex numbers them); null for an empty cell, a
// cell below the diagonal or an index out of the table.
SegmentPairHandler SegmentPairTable(int row, int column);

// handler := the cell of the kinds of s1 and s2 (their own IsA), null when either has no row or
// the cell is empty. True (swapped) when s1's row is greater than s2's.
bool FindSegmentPair(const MbSurface& s1, const MbSurface& s2, SegmentPairHandler& handler);

// curve1 := the segment uv1Start -> uv1End, curve2 := uv2Start -> uv2End (overwritten, not
// deleted); true. The points are joined as given.
bool MakeSegmentPair(const MbCartPoint& uv1Start, const MbCartPoint& uv1End, const MbCartPoint& uv2Start,
                     const MbCartPoint& uv2End, MbCurve2D*& curve1, MbCurve2D*& curve2);

// The circle about centre in plane's parameters from uv1Start to uv1End (counter-clockwise unless
// the direction runs the other way; a full circle from uv1Start for equal ends), and on s2 the
// segment uv2Start -> uv2End over the arc's parameter range. False, outputs untouched, when s2's
// segment runs against the direction, the two radii differ by Math3D::paramRegion or more, or a
// value is not finite.
bool MakeArcSegmentPair(const MbVector3D& direction, const MbCartPoint3D& centre, const MbPlane& plane,
                        const MbSurface& s2, const MbCartPoint& uv1Start, const MbCartPoint& uv1End,
                        const MbCartPoint& uv2Start, const MbCartPoint& uv2End, MbCurve2D*& curve1,
                        MbCurve2D*& curve2);

// curve1 (made by the caller in plane's parameters, or null) cut to its piece between the feet of
// uv1Start and uv1End (each within Math3D::paramRegion of the curve), run with the direction (a
// closed curve with equal feet covers one period), and on s2 the segment uv2Start -> uv2End over
// that piece's parameter range. False, curve1 deleted and null and curve2 untouched, when curve1 is
// null, a point is off it, the piece would run against the travel or a value is not finite.
bool MakePlaneCurvePair(const MbVector3D& direction, const MbPlane& plane, const MbCartPoint& uv1Start,
                        const MbCartPoint& uv1End, const MbCartPoint& uv2Start, const MbCartPoint& uv2End,
                        MbCurve2D*& curve1, MbCurve2D*& curve2);

class MbSmoothSurface;
class MbSurfaceCurve;

// The piece along a contact curve of a chamfer or fillet on the surface other that carries it:
// for the first contact curve, then the second, whose support maps into other's parameters
// (GetMatrixToSurface, the matrix carried from one test to the next), BoundSegmentPair with the
// contact's 2D curve so mapped. blendCurve in the blend's plane, otherCurve in other's. Under an
// exact identity map the feet are found on the contact's own 2D curve, which keeps its sampling
// between calls; the answer is the same to the bit.
bool SmoothBoundSegmentPair(const MbSmoothSurface& blend, const MbCartPoint& uvBStart,
                            const MbCartPoint& uvBEnd, const MbSurface& other, const MbCartPoint& uvOStart,
                            const MbCartPoint& uvOEnd, const MbVector3D& direction, MbCurve2D*& blendCurve,
                            MbCurve2D*& otherCurve);

// The pieces of the blend's border on side (GetBound) and of mapped between the points projected
// on them (both within Math3D::paramRegion), with the sense of the contact curve's tangent against
// the direction. False, outputs untouched and nothing left behind, when a point is off its curve
// or either piece cannot be made.
bool BoundSegmentPair(const MbSmoothSurface& blend, const MbSurfaceCurve& contact, const MbCurve2D& mapped,
                      bool side, const MbCartPoint& uvBStart, const MbCartPoint& uvBEnd,
                      const MbCartPoint& uvOStart, const MbCartPoint& uvOEnd, const MbVector3D& direction,
                      MbCurve2D*& blendCurve, MbCurve2D*& otherCurve);

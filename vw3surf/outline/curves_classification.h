// The pieces of curves on a surface that lie inside the contours of a bounded surface on it.
#pragma once

template <class T>
class RPArray;
class MbCurveBoundedSurface;
class MbSurfaceCurve;

// A break of a curve at its 2D parameter t. Kinds: 0 start, 1 end, 2 touching or undecided, 3
// leaving the region, 4 entering it. Two breaks count as one when their t lie within
// Math3D::paramRegion (==); < orders breaks farther apart than that, so an ordered array of them
// (SSArray) rejects a break near one it holds and names the one held.
struct SortOutBreak {
  double t;
  int kind;

  bool operator==(const SortOutBreak& other) const;
  bool operator<(const SortOutBreak& other) const;
};

// Appends to result the pieces of every curve of curves that lie inside surface's region (inside
// or on the border by PairsPointClassification). Curves whose surface is not surface.GetSurface()
// (the very object) are skipped. Each curve is cut at its crossings with every contour segment
// (CurveCurveIntersection with the surface's u and v epsilons); a crossing enters when the curve
// turns left from the segment's direction, leaves when it turns right, and touches when the
// tangents are parallel within Math3D::paramEpsilon; crossings within Math3D::paramRegion merge,
// into a touching break when their kinds differ. A zero tangent is retried at most 3 times with a
// nudged parameter; a crossing without tangents adds no break. Pieces between entering and leaving
// (or the curve's ends) are kept; next to a touching break the middle point decides. A piece is the
// curve's Trimmed(t1, t2, 1), a new curve; a curve without crossings inside is kept whole as a new
// MbSurfaceCurve over its own 2D curve (shared, not copied). Nothing is removed from result, and the
// input curves are not changed.
void CurvesClassification(const MbCurveBoundedSurface& surface, const RPArray<MbSurfaceCurve>& curves,
                          RPArray<MbSurfaceCurve>& result);

#pragma once
// What the surface curve asks of a bounded surface without naming its class: a segment of one of
// its contours. The bounded surface defines it; until then it finds nothing.

class MbCurve2D;
class MbSurface;

namespace detail {

// A new duplicate (count 0) of segment j of contour i of the bounded surface s, both counted from 1
// and taken cyclically over the contours and their segments; null when s has no such segment.
MbCurve2D* NewBoundarySegment(const MbSurface& s, int i, int j);

} // namespace detail

#pragma once
// Contours of sketch profiles for the tests of named contours and contour nesting: closed
// polygons of line segments.

#include <cmath>
#include <initializer_list>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"

namespace topotest {

// The closed polygon through the points, one segment between each pair (the last back to the first).
inline MbContour* Polygon(std::initializer_list<MbCartPoint> points) {
  auto* c = new MbContour();
  const MbCartPoint* first = points.begin();
  for (const MbCartPoint* p = points.begin(); p != points.end(); ++p) {
    const MbCartPoint* q = p + 1 == points.end() ? first : p + 1;
    c->AddSegment(new MbLineSegment(*p, *q));
  }
  c->Calculate();
  return c;
}

// The axis-parallel rectangle, counter-clockwise from its lower left corner.
inline MbContour* Rectangle(double left, double bottom, double right, double top) {
  return Polygon({MbCartPoint(left, bottom), MbCartPoint(right, bottom), MbCartPoint(right, top),
                  MbCartPoint(left, top)});
}

} // namespace topotest

// What the bounded surface's tests share: an object held while a test runs, and regions given as
// polygon loops in the parameter plane.
#pragma once

#include <vector>

#include "core/containers/parray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "vw3surf/elementary/curve_bounded_surface.h"

namespace bounded_fixture {

// An object held by the test for as long as it runs.
template <class T>
struct Held {
  explicit Held(T* o) : obj(o) { ++obj->useCount; }
  ~Held() { obj->Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return obj; }
  T& operator*() const { return *obj; }
  T* obj;
};

using Loop = std::vector<MbCartPoint>;

// The closed polygon through the points, as line segments.
inline MbContour* Polygon(const Loop& pts) {
  MbContour* c = new MbContour();
  for (size_t i = 0; i < pts.size(); ++i) c->AddSegment(new MbLineSegment(pts[i], pts[(i + 1) % pts.size()]));
  c->SetClosed(true);
  return c;
}

inline Loop Rect(double x0, double y0, double x1, double y1, bool ccw) {
  if (ccw) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// A bounded surface on the basis with the loops as its contours (the first the outer one).
inline MbCurveBoundedSurface* Bounded(const MbSurface& basis, const std::vector<Loop>& loops) {
  PArray<MbContour> contours(0, 1, false);
  for (const Loop& l : loops) contours.Add(Polygon(l));
  return new MbCurveBoundedSurface(basis, contours, true);
}

} // namespace bounded_fixture

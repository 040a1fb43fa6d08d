#pragma once
// The extrusions the tests of the extrusion surface share, and a holder that keeps one use count.

#include <cmath>
#include <vector>

#include "testkit/nurbs_shapes.h"
#include "testkit/plane_curves.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/swept/extrusion_surface.h"

namespace swept {

// Holds one use count of obj (also a new one at 0) for the scope.
template <class T>
struct Held {
  T* obj;
  explicit Held(T* o) : obj(o) { ++obj->useCount; }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { obj->Release(); }
  T* operator->() const { return obj; }
  T& operator*() const { return *obj; }
};

// The benchmark's direction: (0.3, 0.4, 0.866) made unit.
inline MbVector3D ObliqueDirection() {
  MbVector3D d(0.3, 0.4, 0.866);
  return d / d.Length();
}

// A tilted placement: origin (1, -2, 0.5), z along (1, 2, 2) / 3.
inline MbPlacement3D TiltedPlace() {
  return MbPlacement3D(MbCartPoint3D(1.0, -2.0, 0.5), MbVector3D(1.0, 2.0, 2.0) / 3.0, false);
}

// New extrusions (use count 0): of a segment, of the plane circle of radius 2 along the
// placement's normal (height 3), of the open NURBS half circle (radius 1.5, along the normal
// and a little across, length 2.5), and of the helix along the oblique direction, length 5.
inline MbExtrusionSurface* SegmentExtrusion() {
  MbLineSegment3D* seg = new MbLineSegment3D(MbCartPoint3D(0.0, 0.0, 0.0), MbCartPoint3D(3.0, 1.0, 0.0));
  return new MbExtrusionSurface(*seg, MbVector3D(0.0, 0.5, 2.0), true);
}
inline MbExtrusionSurface* CircleExtrusion(const MbPlacement3D& place = TiltedPlace(), double h = 3.0) {
  return new MbExtrusionSurface(*testkit::PlaneCircle(place, 2.0), place.axisZ * h, true);
}
inline MbExtrusionSurface* ArcExtrusion() {
  const MbPlacement3D place = TiltedPlace();
  return new MbExtrusionSurface(*testkit::PlaneNurbsArc(place, 1.5), place.axisZ * 2.5, true);
}
inline MbExtrusionSurface* HelixExtrusion() {
  return new MbExtrusionSurface(*HelixNurbs3D(false), ObliqueDirection() * 5.0, true);
}

} // namespace swept

#pragma once
// Curve edges on plain 3D curves for the tests of the edge graph: segments between points and a
// closed circle; Face(n) gives a face to stand on an edge's side.

#include <cstdint>
#include <memory>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3surf/elementary/plane.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"

namespace topotest {

inline MbLineSegment3D* Segment(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return new MbLineSegment3D(a, b);
}

inline MbCircle3D* Circle(double r) { return new MbCircle3D(MbPlacement3D(), r); }

// A distinct face without loops on a plane of its own, for the back pointers of edges; it lives
// until the test program ends.
inline MbFace* Face(int n) {
  static std::unique_ptr<MbFace> faces[8];
  if (!faces[n]) faces[n] = std::make_unique<MbFace>(*new MbPlane(), true);
  return faces[n].get();
}

} // namespace topotest

#pragma once
// Curve edges on plain 3D curves for the tests of the edge graph: segments between points and a
// closed circle. Faces are not built here: where a test needs a face pointer, Face(n) gives a
// distinct stand-in that nothing dereferences.

#include <cstdint>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3topo/topology/curve_edge.h"

namespace topotest {

inline MbLineSegment3D* Segment(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return new MbLineSegment3D(a, b);
}

inline MbCircle3D* Circle(double r) { return new MbCircle3D(MbPlacement3D(), r); }

// A distinct face pointer for the back pointers of edges; never dereferenced.
inline MbFace* Face(int n) {
  alignas(16) static unsigned char faces[8][16];
  return reinterpret_cast<MbFace*>(faces[n]);
}

} // namespace topotest

#pragma once
// The fixtures of brep_fixtures.h with every edge on a surface intersection curve of its two
// faces' surfaces (type code 37), as a modeller leaves them: the loop polygons, the face grids and
// the edge normals need the image of each edge on both of its faces.

#include "vw3topo/topology/solid.h"

namespace testkit {

// Replaces the curve of every edge of the solid (a fixture of the bare form, each edge on an
// MbSurfaceCurve over a 2D line segment in one face's surface) by an intersection curve: image one
// the edge curve's own segment on its surface, image two its image on the other face's surface (a
// straight segment on a plane or across a seam, a whole-turn arc for a circle on a disk's plane),
// exact (build type 0) and on the parameter range of image one. Returns the solid.
MbSolid* WithIntersectionEdges(MbSolid* solid);

} // namespace testkit

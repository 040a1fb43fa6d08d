#pragma once
// A brute-force visibility oracle for the tests of the hidden-line calculation: whether some face of
// a solid lies between a point and the eye. It knows nothing of the hidden-line code: it casts the
// ray from the point towards the eye, meets every face's surface with it (in closed form for planes,
// cylinders and spheres on orthonormal placements, else by the surface's CurveIntersection with the
// ray's segment), and keeps the meeting points whose foot lies inside the face (the face's own
// DistanceToBorder over its edges' images, at least 0, tried a period away on a closed surface).
//
// Views are given as the hidden-line functions take them: a placement whose Z axis points from the
// scene towards the viewer, and a perspective distance. A view is central when
// Math3D::lengthEpsilon < |distance| < Math3D::lengthMax, with the eye at the placement's origin; it
// is parallel otherwise, the eye at infinity along Z. With one solid, point and placement are in
// the solid's coordinates; with lumps (solids placed by matrices into the model, as
// CalculateHiddenLines takes them), in the model's, every lump hiding the others as well as itself.
// Distances and the tolerance are model lengths.
//
// Use: OracleIsHidden(*solid, edgePoint, OracleView(place, distance), 1e-6 * modelSize), or
// OracleIsHidden(lumps, modelPoint, OracleView(place, distance), tolerance). The fixtures of
// brep_fixtures.h serve in either form: a face measures to the images of its edges on it, whatever
// their curves.

#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3topo/hidden/lump.h"
#include "vw3topo/topology/solid.h"

namespace testkit {

struct OracleView {
  MbPlacement3D place;
  double distance;

  explicit OracleView(const MbPlacement3D& p, double d = 0.0) : place(p), distance(d) {}
  // Math3D::lengthEpsilon < |distance| < Math3D::lengthMax.
  bool IsCentral() const;
  // The unit direction from p towards the eye: the placement's Z (parallel), towards the placement's
  // origin (central; zero at the eye itself).
  MbVector3D TowardsEye(const MbCartPoint3D& p) const;
};

// One meeting point of the ray with a face.
struct OracleHit {
  unsigned lump;       // position of the lump (0 for a single solid)
  unsigned face;       // position of the face in MbSolid::GetFacesArray
  MbCartPoint uv;      // the foot's parameters on the face's carrier (the basis of a bounded surface)
  MbCartPoint3D point; // the meeting point (model coordinates for lumps)
  double distance;     // from the tested point along the ray towards the eye
};

// Appends to hits every meeting point of the ray from point towards the eye with a face of the
// solid whose foot lies inside the face and whose distance along the ray exceeds tolerance (and, in
// a central view, is below the distance to the eye). A parallel ray ends twice the diagonal of the
// solid's box beyond the point. Surfaces that the ray only grazes (tangent, or a plane along the
// ray) give nothing. Returns the count appended; nothing for a point that is not finite.
unsigned OracleHits(const MbSolid& solid, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance, std::vector<OracleHit>& hits);

// True when OracleHits finds some face between the point and the eye.
bool OracleIsHidden(const MbSolid& solid, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance);

// The same over every lump's solid placed by its matrix (lumps without a solid are skipped); the
// parallel ray ends twice the diagonal of the lumps' model box beyond the point.
unsigned OracleHits(const SArray<MbLump>& lumps, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance, std::vector<OracleHit>& hits);
bool OracleIsHidden(const SArray<MbLump>& lumps, const MbCartPoint3D& point, const OracleView& view,
                    double tolerance);

} // namespace testkit

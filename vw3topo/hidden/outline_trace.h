#pragma once
// Silhouette tracing: follows the zero line of the view z of a face's normal (SurfaceNormalZ)
// through the face's parameter plane from the outline seeds of its detach surface, and turns the
// traced polylines of a body's faces into outline curves on their surfaces.

#include <cstdint>

#include "core/containers/rparray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3surf/surface/intersector.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detach_surface.h"
#include "vw3topo/hidden/parray_sort.h"

// The context of a one-variable solve of NormalZ = 0 on one detach surface.
struct MbIntersectNormalZ {
  const MbDetachSurface* surface;
  double umin, umax, vmin, vmax; // the face surface's domain
  double hu, hv;                 // difference steps: 1e-4 of the u and v ranges
  double lo, hi;                 // search range of the free variable, in order
  uint8_t flags;                 // bit 0 closed in u, bit 1 closed in v, bit 2 the free variable is u

  static constexpr uint8_t closedU = 1;
  static constexpr uint8_t closedV = 2;
  static constexpr uint8_t alongU = 4;

  // Domain and steps from the face's surface, closedness from its basis, an empty search range,
  // the free variable v.
  explicit MbIntersectNormalZ(const MbDetachSurface& s);
  bool AlongU() const { return (flags & alongU) != 0; }
};

// a := NormalZ at (u + hu, v), or at (u - hu, v) past the highest u; b := NormalZ at (u, v + hv), or
// at (u, v - hv) past the highest v. Values, not differences.
void NormalZGradient(const MbIntersectNormalZ& record, const MbCartPoint& uv, double& a, double& b);
// The problem function of a one-variable solve whose data is an MbIntersectNormalZ: x[0] the free
// parameter (clamped into the search range), x[1] the fixed one; f = NormalZ, df by a one-sided
// difference along the free parameter.
void NormalZFunc(MbIntersector& solver);

// Traces the seeds of the surface (consuming them) with the angular sag |sag| and appends one new
// polyline per silhouette to out: the backward trace, the seed, the forward trace. A trace that
// turns by more than pi and comes back to its seed closes on it; seeds passed by a trace are
// absorbed; at most 150 points per direction. True when a polyline was appended.
bool TraceOutlines(MbDetachSurface& surface, double sag, PArraySort<SArray<MbCartPoint>>& out);
// Prepares every surface of the body without hot places, traces those with seeds and appends their
// silhouettes to curves as new surface curves on the faces' surfaces (the caller owns them); on a
// curve-bounded surface only the parts inside its boundary. True when any face gave a polyline.
bool CalculateBodyOutlines(MbDetachBody& body, RPArray<MbCurve3D>& curves, double sag);

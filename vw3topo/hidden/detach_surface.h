#pragma once
// MbDetachSurface: one face of a solid in a hidden-line calculation: the face and its solid's view
// transform (neither owned), the outline seeds, hot places and exact outline curves found for it
// (owned), the view box of its hot places, the parameter steps of its sample net, and its evaluation
// surface (counted) and net (the face's cache, not owned), both set by the net step, and the region
// of the face's loops for the inside test (owned, made on first use).

#include "platform/vw2math/base/cart_point.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/hot_place.h"
#include "vw3topo/hidden/parray_sort.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/net_data.h"

namespace detail {
class LoopRegion;
} // namespace detail

class MbDetachSurface {
public:
  MbFace* face;
  MbDetachMatrix* matrix;
  PArraySort<MbCartPoint> seeds;    // owning, delta 10: outline seeds in the parameter plane
  PArraySort<MbHotPlace> hotPlaces; // owning, delta 10
  PArray<MbSurfaceCurve> outlines;  // owning, delta 5: exact outline curves of the surface
  double box[6];                    // view box of the hot places: x, y and depth ranges, min then max
  double uStep, vStep;              // parameter distances of neighbouring net nodes
  bool edgeOn;                      // no net node faces the view beyond the angle tolerance
  bool hasOutlines;                 // exact outline curves or outline seeds are there
  MbSurface* surface;               // evaluation surface, counted; null until the net step
  PArray<MbNetData>* net;           // the face's sample net, null until the net step
  // Owned; null until GetLoopRegion makes it.
  mutable detail::LoopRegion* loopRegion;

  // Empty arrays, empty box, zero steps, edgeOn set, hasOutlines clear, no surface, no net and no
  // loop region.
  MbDetachSurface(MbDetachMatrix* matrix, MbFace* face);
  MbDetachSurface(const MbDetachSurface&) = delete;
  MbDetachSurface& operator=(const MbDetachSurface&) = delete;
  // Deletes the loop region, releases the surface, then deletes the outlines, hot places and seeds.
  virtual ~MbDetachSurface();

  // Empties seeds and hotPlaces, deleting their items.
  void ResetSeedsAndHotPlaces();
  // Replaces the evaluation surface (the new one counted, the old one released).
  void SetSurface(MbSurface* s);
  // The region of the face's loops (detail/loop_region.h), made from the face as it is at the first
  // call and kept from then on; not usable where the face's surface bounds the face itself. The
  // face must be there.
  const detail::LoopRegion& GetLoopRegion() const;
};

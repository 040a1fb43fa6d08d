/*
 * Manages what one face owns during the calculation: its counted evaluation surface, its seeds and
 * its loop region, made on first request.
 */
#include "vw3topo/hidden/detach_surface.h"

#include "vw3surf/surface/surface.h"
#include "vw3topo/hidden/detail/loop_region.h"

// Each box range starts inverted, 1e300 down to -1e300, which marks it as empty.
MbDetachSurface::MbDetachSurface(MbDetachMatrix* m, MbFace* f)
    : face(f), matrix(m), seeds(10, true), hotPlaces(10, true),
      outlines(0, 5, true), box{1e300, -1e300, 1e300, -1e300, 1e300, -1e300}, uStep(0.0), vStep(0.0),
      edgeOn(true), hasOutlines(false), surface(nullptr), net(nullptr), loopRegion(nullptr) {}

MbDetachSurface::~MbDetachSurface() {
  delete loopRegion;
  SetSurface(nullptr);
}

void MbDetachSurface::ResetSeedsAndHotPlaces() {
  seeds.Flush(doDelete);
  hotPlaces.Flush(doDelete);
}

void MbDetachSurface::SetSurface(MbSurface* s) {
  if (s == surface) return;
  // The new surface is counted before the old one is released.
  if (s != nullptr) ++s->useCount;
  MbSurface* old = surface;
  surface = s;
  if (old != nullptr) old->Release();
}

const detail::LoopRegion& MbDetachSurface::GetLoopRegion() const {
  if (loopRegion == nullptr) loopRegion = new detail::LoopRegion(*face);
  return *loopRegion;
}

/*
 * Builds triangles and quadrangles that hold only vertex indices, and answers x-y extent questions
 * about them. Each query takes the point array the indices refer to. One helper checks the indices
 * and forms the box, which is then compared with a rectangle or handed out.
 */
#include "vw3curve/base/triangle.h"

#include <algorithm>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/rect.h"

namespace {
// x-y bounds of the element's vertices; false when pts is too short or an index is out of range.
bool Bounds(const uint32_t* idx, unsigned n, const SArray<MbFloatPoint3D>& pts, MbRect& b) {
  // This compares the array's size, not the number of distinct vertices: indices 0, 1, 2, 2 fail
  // against three points.
  if (pts.Count() < n) return false;
  for (unsigned i = 0; i < n; ++i)
    if (idx[i] >= pts.Count()) return false;
  // Reached only once every index has passed, so a refused element leaves b untouched.
  b.SetEmpty();
  for (unsigned i = 0; i < n; ++i) b.Include(pts[idx[i]].x, pts[idx[i]].y);
  return true;
}

bool Overlap(const MbRect& b, const MbRect& r) {
  if (std::max(b.left, r.left) > std::min(b.right, r.right)) return false;
  if (std::max(b.bottom, r.bottom) > std::min(b.top, r.top)) return false;
  return true;
}
} // namespace

MbTriangle::MbTriangle(uint32_t i0, uint32_t i1, uint32_t i2, bool orientation) {
  j0 = orientation ? i0 : i2;
  j1 = i1;
  j2 = orientation ? i2 : i0;
}

bool MbTriangle::IntersectRect(const MbRect& r, const SArray<MbFloatPoint3D>& pts) const {
  const uint32_t idx[3] = {j0, j1, j2};
  MbRect b;
  // Only boxes are compared, so a rectangle lying in an empty corner of the triangle's box still
  // counts.
  return Bounds(idx, 3, pts, b) && Overlap(b, r);
}

void MbTriangle::GetGabRect(MbRect& r, const SArray<MbFloatPoint3D>& pts) const {
  const uint32_t idx[3] = {j0, j1, j2};
  MbRect b;
  if (Bounds(idx, 3, pts, b)) r = b;
}

MbQuadrangle::MbQuadrangle(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, bool orientation) {
  if (orientation) {
    j0 = i0;
    j1 = i1;
    j2 = i2;
    j3 = i3;
  } else {
    j0 = i3;
    j1 = i2;
    j2 = i1;
    j3 = i0;
  }
}

bool MbQuadrangle::IntersectRect(const MbRect& r, const SArray<MbFloatPoint3D>& pts) const {
  const uint32_t idx[4] = {j0, j1, j2, j3};
  MbRect b;
  return Bounds(idx, 4, pts, b) && Overlap(b, r);
}

void MbQuadrangle::GetGabRect(MbRect& r, const SArray<MbFloatPoint3D>& pts) const {
  const uint32_t idx[4] = {j0, j1, j2, j3};
  MbRect b;
  if (Bounds(idx, 4, pts, b)) r = b;
}

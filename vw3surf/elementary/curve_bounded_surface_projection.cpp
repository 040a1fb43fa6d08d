// The point projection of the bounded surface: the basis answers, the region filters, and a
// region that reaches across the seam of a closed basis takes the basis's feet a period over.
#include <cmath>

#include "core/containers/sarray.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"

namespace {

// Distance squared between two space points.
double Dist2(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// The copies of (u, v) one period across each seam of the basis that the region reaches over, in
// the order they are tried: u - P, u + P, then v - P, v + P. Answers how many were written.
int PeriodCopies(const MbCurveBoundedSurface& s, double u, double v, MbCartPoint copies[4]) {
  const MbSurface& basis = s.GetSurface();
  int n = 0;
  if (basis.IsUClosed()) {
    const double period = basis.GetUMax() - basis.GetUMin();
    if (s.GetUMin() < basis.GetUMin()) copies[n++] = MbCartPoint(u - period, v);
    if (s.GetUMax() > basis.GetUMax()) copies[n++] = MbCartPoint(u + period, v);
  }
  if (basis.IsVClosed()) {
    const double period = basis.GetVMax() - basis.GetVMin();
    if (s.GetVMin() < basis.GetVMin()) copies[n++] = MbCartPoint(u, v - period);
    if (s.GetVMax() > basis.GetVMax()) copies[n++] = MbCartPoint(u, v + period);
  }
  return n;
}

// (u, v) := the first period copy that is not outside the region; false, (u, v) untouched, when
// none is.
bool ShiftIntoRegion(const MbCurveBoundedSurface& s, double& u, double& v) {
  MbCartPoint copies[4];
  const int n = PeriodCopies(s, u, v, copies);
  for (int i = 0; i < n; ++i)
    if (s.PointClassification(copies[i]) != -1) {
      u = copies[i].x;
      v = copies[i].y;
      return true;
    }
  return false;
}

// A foot (u, v) found on the extended surface: accepted as it is when ext is set or it lies in the
// region, or a period over when that copy lies in the region. With ext a foot outside stays a foot
// (the caller allowed it), but the copy inside is preferred: an image of a curve started from it
// would otherwise run a period away from the region.
bool AcceptFoot(const MbCurveBoundedSurface& s, bool ext, double& u, double& v) {
  if (s.PointClassification(MbCartPoint(u, v)) != -1) return true;
  if (ShiftIntoRegion(s, u, v)) return true;
  return ext;
}

} // namespace

bool MbCurveBoundedSurface::NearPointProjection(const MbCartPoint3D& p, double& u, double& v,
                                                bool ext) const {
  double bu = u, bv = v;
  if (basisSurface->NearPointProjection(p, bu, bv, true)) {
    u = bu;
    v = bv;
    if (AcceptFoot(*this, ext, u, v)) return true;
  } else {
    u = bu;
    v = bv;
    double gu = u, gv = v;
    if (MbSurface::NearPointProjection(p, gu, gv, true)) {
      u = gu;
      v = gv;
      if (AcceptFoot(*this, ext, u, v)) return true;
    }
  }
  if (curves.Count() == 0) return MbSurface::NearPointProjection(p, u, v, ext);
  // No foot lies in the region: its nearest point is on the border.
  double best = 1e300;
  for (const MbContourOnSurface* c : curves) {
    if (c->GetSegmentsCount() == 0) continue; // nothing to measure, and it writes no point
    double t = c->GetTMin();
    c->NearPointProjection(p, t, false);
    MbCartPoint3D q;
    c->PointOn(t, q);
    const double d = Dist2(p, q);
    if (d < best) {
      best = d;
      c->GetSurfacePar(t, u, v);
    }
  }
  return false;
}

void MbCurveBoundedSurface::PointProjection(const MbCartPoint3D& p, SArray<MbCartPoint>& result,
                                            bool ext) const {
  basisSurface->PointProjection(p, result, true);
  if (ext) return;
  // From the last entry down: copies appended behind the walk are not visited, and a removal
  // moves only entries already seen.
  for (unsigned i = result.Count(); i-- > 0;) {
    const MbCartPoint uv = result[i];
    MbCartPoint copies[4];
    const int n = PeriodCopies(*this, uv.x, uv.y, copies);
    for (int k = 0; k < n; ++k)
      if (PointClassification(copies[k]) != -1) result.Add(copies[k]);
    if (PointClassification(uv) == -1) result.RemoveInd(i);
  }
}

void MbCurveBoundedSurface::DirectPointProjection(const MbCartPoint3D& p, MbVector3D& direction,
                                                  SArray<MbCartPoint>& result, bool ext) const {
  basisSurface->DirectPointProjection(p, direction, result, true);
  if (ext) return;
  for (unsigned i = result.Count(); i-- > 0;)
    if (PointClassification(result[i]) == -1) result.RemoveInd(i);
}

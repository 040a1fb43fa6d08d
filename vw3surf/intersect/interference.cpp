/*
 * Finds where two surfaces meet by halving pairs of parameter patches until they are small, then
 * running Newton from the centres of the small pairs. Perform sets the minimal steps, has
 * InterferencePolyhedrons pair the partition patches by their boxes and hands each pair to
 * Subdivide, which drops it once the volumes are apart. A terminal pair is kept in domains1 and
 * domains2 for a later ComputeBeginSectionPoints or, with computePoints set, solved at once.
 * Border and centre solutions both end in CorrectAppendSectionPoint, which stores the point or, in
 * a detection, writes the mutable detectionResult and continueSearch; through these a const member
 * ends the recursion.
 */
#include "vw3surf/intersect/interference.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3surf/intersect/box_grid.h"
#include "vw3surf/intersect/surface_partition.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_pair_newton.h"

namespace {

// After an append the growth step follows the count, up to kMaxListGrowthStep.
template <class T>
void GrowGeometrically(SArray<T>& list) {
  // The step is only raised: 10 entries leave a step of 64 alone, 200 entries lift it to 200, so
  // the next growth about doubles the list. The cap keeps the cast to uint16_t from wrapping.
  const unsigned step = std::min(std::max(list.Count(), 1u), kMaxListGrowthStep);
  if (step > list.Delta()) list.SetDelta(uint16_t(step));
}

// A range of 6 with a count of 12 gives 6 * 0.5 / 12 = 0.25. The floor of Math3D::paramRegion
// keeps a range of zero length from giving a zero step, by which CompareSurfacePatches and
// SplitPatch would divide.
void SurfaceSteps(const MbSurface& s, double& du, double& dv) {
  const int nu = std::max(s.GetUCount(), 3), nv = std::max(s.GetVCount(), 3);
  const double su = s.GetUMax() - s.GetUMin(), sv = s.GetVMax() - s.GetVMin();
  du = std::isfinite(su) ? std::max(su * 0.5 / nu, Math3D::paramRegion) : Math3D::paramRegion;
  dv = std::isfinite(sv) ? std::max(sv * 0.5 / nv, Math3D::paramRegion) : Math3D::paramRegion;
}

double Span(double a, double b) { return b - a; }

MbParameterDomain PatchDomain(const MbSurfacePartition& p, int k) {
  MbParameterDomain d;
  p.GetPatchRange(k, d.umin, d.umax, d.vmin, d.vmax);
  return d;
}

} // namespace

// With a closed [0, 6] a t of -7 needs k = ceil(7 / 6) = 2 periods and becomes 5. A t of exactly 6
// lies above top, drops one period to 0 and, with a small tolerance, snaps to the lower end. An
// open t is not wrapped, only snapped.
void SnapParamToBound(bool closed, double tmin, double tmax, double& t, bool& snapped, double tolerance) {
  const double period = tmax - tmin;
  // Whole periods at once (at most 2^52 of them), so that a far t costs no more than a near one.
  const double kMaxPeriods = 4503599627370496.0;
  if (closed && period > 0.0 && std::isfinite(period) && std::isfinite(t)) {
    if (t < tmin) {
      const double k = std::ceil((tmin - t) / period);
      if (k < kMaxPeriods) {
        t += k * period;
        // Rounding in k * period can leave t a hair below tmin; one more period lifts it back.
        if (t < tmin) t += period;
      }
    }
    const double top = tmax - Math3D::paramRegion;
    if (t > top) {
      const double k = std::ceil((t - top) / period);
      if (k < kMaxPeriods) t -= k * period;
    }
  }
  // The comparison is strict, so a zero tolerance snaps nothing, not even a t already on the
  // bound. A NaN t comes out unchanged and unsnapped.
  snapped = std::fabs(t - tmax) < tolerance;
  if (snapped) {
    t = tmax;
    return;
  }
  snapped = std::fabs(t - tmin) < tolerance;
  if (snapped) t = tmin;
}

// The volumes are cleared first because PatchParallelEpiped returns without writing them for a
// zero or non-finite span and for a degenerate patch whose samples coincide.
MbIntfPatch::MbIntfPatch(const MbSurface& surface, const MbParameterDomain& d) : domain(d), box(), solid() {
  Calculate(surface);
}

void MbIntfPatch::Calculate(const MbSurface& surface) {
  // The first digit names the u end and the second the v end, so p01 is (umin, vmax).
  // PatchParallelEpiped derives its chords from this order.
  MbCartPoint3D p00, p01, p10, p11;
  surface._PointOn(domain.umin, domain.vmin, p00);
  surface._PointOn(domain.umin, domain.vmax, p01);
  surface._PointOn(domain.umax, domain.vmin, p10);
  surface._PointOn(domain.umax, domain.vmax, p11);
  double deviation = 0.0;
  PatchParallelEpiped(surface, domain.umin, domain.umax, domain.vmin, domain.vmax, p00, p01, p10, p11, solid,
                      box, deviation, nullptr);
}

double MbIntfPatch::DiagonalSquared() const { return (solid.A + solid.B + solid.C).Length2(); }

MbIntfInterference::MbIntfInterference(const MbSurface& s1, const MbSurface& s2, MbSurfacePartition& p1,
                                       MbSurfacePartition& p2)
    : surface1(&s1), surface2(&s2), partition1(&p1), partition2(&p2), ownsPartitions(false) {
  Start();
}

// Only the partitions belong to the object here; the surfaces are held by pointer, as in the other
// constructor, and must outlive it.
MbIntfInterference::MbIntfInterference(const MbSurface& s1, double umin1, double umax1, double vmin1,
                                       double vmax1, const MbSurface& s2, double umin2, double umax2,
                                       double vmin2, double vmax2)
    : surface1(&s1), surface2(&s2), partition1(new MbSurfacePartition(s1, umin1, umax1, vmin1, vmax1)),
      partition2(new MbSurfacePartition(s2, umin2, umax2, vmin2, vmax2)), ownsPartitions(true) {
  Start();
}

// Copying is deleted, so an owned partition has one owner and is freed once.
MbIntfInterference::~MbIntfInterference() {
  if (ownsPartitions) {
    delete partition1;
    delete partition2;
  }
}

// Runs in the constructor bodies, after the surface pointers are set, since InitSelfIntersect
// dereferences them. The steps get a provisional value that ComputeDeltaUVMin replaces.
void MbIntfInterference::Start() {
  selfIntersect = false;
  detectionResult = 0;
  computePoints = false;
  detection = false;
  continueSearch = true;
  ownBorderCount = 0;
  givenBorderCount = 0;
  terminalPairs = 0;
  points1.SetDelta(128);
  points2.SetDelta(128);
  InitSelfIntersect();
  du1 = dv1 = du2 = dv2 = Math3D::paramDeltaMin;
}

void MbIntfInterference::InitSelfIntersect() {
  const MbSurface& a = surface1->GetSurface();
  const MbSurface& b = surface2->GetSurface();
  selfIntersect = &a == &b || b.IsSame(a);
}

void MbIntfInterference::ComputeDeltaUVMin() {
  SurfaceSteps(*surface1, du1, dv1);
  SurfaceSteps(*surface2, du2, dv2);
}

// continueSearch is not raised again here: after a detection that stopped at an interior point, a
// plain Perform renews the steps, empties the domain lists and pairs nothing. IntersectDetection
// raises the flag before it calls.
void MbIntfInterference::Perform() {
  ComputeDeltaUVMin();
  domains1.Flush();
  domains2.Flush();
  terminalPairs = 0;
  SArray<MbIntfPatch> pairs1(0, 64), pairs2(0, 64);
  InterferencePolyhedrons(*partition1, *partition2, pairs1, pairs2);
  for (unsigned i = 0; i < pairs1.Count() && continueSearch; ++i) IntersectPatches(pairs1[i], pairs2[i]);
}

// A contact on both borders records 2 and lets the search go on, because a later interior point
// may still turn the answer into 1. So touch can be decided only after Perform has returned.
bool MbIntfInterference::IntersectDetection(bool& touch) {
  computePoints = true;
  detection = true;
  continueSearch = true;
  touch = false;
  detectionResult = 0;
  Perform();
  touch = detectionResult == 2;
  return detectionResult != 0;
}

bool MbIntfInterference::InterferencePolyhedrons(const MbSurfacePartition& p1, const MbSurfacePartition& p2,
                                                 SArray<MbIntfPatch>& pairs1,
                                                 SArray<MbIntfPatch>& pairs2) const {
  if (!continueSearch) return pairs1.Count() != 0;
  const int k1 = p1.GetPatchCount(), k2 = p2.GetPatchCount();
  // Indexing the larger side keeps the number of queries small: 24 patches against 10 put the 24
  // in the grid and ask it 10 times.
  const bool indexOne = k1 > k2;
  const MbSurfacePartition& indexed = indexOne ? p1 : p2;
  const MbSurfacePartition& queries = indexOne ? p2 : p1;
  MbSortedCubeSet set(indexed.GetBoxes(), indexed.GetBox());
  SArray<int> found(0, 16);
  for (int q = 0; q < queries.GetPatchCount(); ++q) {
    found.Flush();
    set.GetIntersected(queries.GetBoxes()[unsigned(q)], found);
    // The volumes are copied from the partition, not calculated again.
    const MbIntfPatch query(PatchDomain(queries, q), queries.GetBoxes()[unsigned(q)],
                            queries.GetSolids()[unsigned(q)]);
    for (int p : found) {
      const MbIntfPatch hit(PatchDomain(indexed, p), indexed.GetBoxes()[unsigned(p)],
                            indexed.GetSolids()[unsigned(p)]);
      // Whichever side was indexed, pairs1 receives the patch of p1 and pairs2 that of p2, at the
      // same index. Perform and Subdivide rely on this, as they read the steps by surface number.
      pairs1.Add(indexOne ? hit : query);
      pairs2.Add(indexOne ? query : hit);
      GrowGeometrically(pairs1);
      GrowGeometrically(pairs2);
    }
  }
  return pairs1.Count() != 0;
}

// The small slack lets a patch halved down to exactly one step count as terminal: with a step of
// 0.25, a span of 1 becomes 0.5, then 0.25, and stops there in spite of rounding.
bool MbIntfInterference::IsTerminatePatch(const MbIntfPatch& patch, int surface) const {
  const double du = surface == 1 ? du1 : du2, dv = surface == 1 ? dv1 : dv2;
  return Span(patch.domain.umin, patch.domain.umax) < du + Math3D::paramRegion &&
         Span(patch.domain.vmin, patch.domain.vmax) < dv + Math3D::paramRegion;
}

// Thicknesses 3 and 1 give a = 2 / 4 = 0.5; sizes of 2 and 6 steps give b = -4 / 8 = -0.5; the
// result 0.5 - 0.075 = 0.425 selects p. Size decides only when the thicknesses are nearly equal,
// since its share is at most 0.15.
double MbIntfInterference::CompareSurfacePatches(const MbIntfPatch& p, const MbIntfPatch& q) const {
  const double mp =
      std::max(Span(p.domain.umin, p.domain.umax) / du1, Span(p.domain.vmin, p.domain.vmax) / dv1);
  const double mq =
      std::max(Span(q.domain.umin, q.domain.umax) / du2, Span(q.domain.vmin, q.domain.vmax) / dv2);
  const double hp = p.solid.C.Length(), hq = q.solid.C.Length();
  // Two zero thicknesses would give 0 / 0. The 1 put in its place outweighs the size term, so the
  // patch of surface one is chosen.
  const double a = hp + hq == 0.0 ? 1.0 : (hp - hq) / (hp + hq);
  const double b = mp + mq == 0.0 ? 1.0 : (mp - mq) / (mp + mq);
  return a + 0.15 * b;
}

void MbIntfInterference::SplitPatch(const MbIntfPatch& patch, int surface, MbIntfPatch*& first,
                                    MbIntfPatch*& second) const {
  first = second = nullptr;
  const MbSurface& s = surface == 1 ? *surface1 : *surface2;
  const double du = surface == 1 ? du1 : du2, dv = surface == 1 ? dv1 : dv2;
  const MbParameterDomain& d = patch.domain;
  const double ru = Span(d.umin, d.umax) / du, rv = Span(d.vmin, d.vmax) / dv;
  // Directions are compared in steps, not in raw parameter length: a u span of 1 at step 0.25 is 4
  // steps and is halved before a v span of 2 at step 1. The halves share the middle value, so no
  // gap opens between them, and each gets volumes of its own from the surface.
  if (ru > rv) {
    const double um = (d.umin + d.umax) * 0.5;
    first = new MbIntfPatch(s, MbParameterDomain(d.umin, um, d.vmin, d.vmax));
    second = new MbIntfPatch(s, MbParameterDomain(um, d.umax, d.vmin, d.vmax));
  } else {
    const double vm = (d.vmin + d.vmax) * 0.5;
    first = new MbIntfPatch(s, MbParameterDomain(d.umin, d.umax, d.vmin, vm));
    second = new MbIntfPatch(s, MbParameterDomain(d.umin, d.umax, vm, d.vmax));
  }
}

// The cheap box test comes before the parallelepipeds. Halving tightens the volumes, so pairs that
// are apart drop out at some level and the rest shrink towards the common curve.
void MbIntfInterference::Subdivide(const MbIntfPatch& p, const MbIntfPatch& q, int depth) {
  if (!continueSearch) return;
  if (!p.box.Intersect(q.box) || !PatchesOverlap(p.solid, q.solid)) return;
  const bool t1 = IsTerminatePatch(p, 1), t2 = IsTerminatePatch(q, 2);
  const double c = CompareSurfacePatches(p, q);
  // A pair is terminal when the patch that c selects is at its minimal size, not when either one
  // is. With p minimal, q not and c = -0.3, the recursion goes on and halves q. Writing !(c > 0.0)
  // gives a NaN c to q, as the else branch below does.
  if ((t1 && c > 0.0) || (t2 && !(c > 0.0)) || depth >= kMaxSubdivisionDepth) {
    ++terminalPairs;
    if (computePoints) {
      IntersectFinitePatches(p.domain, points1, q.domain, points2);
    } else {
      domains1.Add(p.domain);
      domains2.Add(q.domain);
      GrowGeometrically(domains1);
      GrowGeometrically(domains2);
    }
    return;
  }
  MbIntfPatch *a = nullptr, *b = nullptr;
  // The sign of c selects the same patch as in the test above, so the one halved is not yet
  // minimal.
  if (c > 0.0) {
    SplitPatch(p, 1, a, b);
    // SplitPatch returns raw pointers; taking both over at once frees the halves on each way out
    // of the recursion.
    std::unique_ptr<MbIntfPatch> first(a), second(b);
    Subdivide(*first, q, depth + 1);
    if (continueSearch) Subdivide(*second, q, depth + 1);
  } else {
    SplitPatch(q, 2, a, b);
    std::unique_ptr<MbIntfPatch> first(a), second(b);
    Subdivide(p, *first, depth + 1);
    if (continueSearch) Subdivide(p, *second, depth + 1);
  }
}

// ---- section points ------------------------------------------------------------------------------

void MbIntfInterference::ComputeBeginSectionPoints(SArray<MbCartPoint>& list1,
                                                   SArray<MbCartPoint>& list2) const {
  // Does nothing after a run that solved its pairs at once, since such a run leaves the domain
  // lists empty.
  if (domains1.Count() == 0 || list1.Count() != 0) return;
  // A count left over from an earlier list would put new border points behind interior ones.
  BorderCountFor(list1) = 0;
  for (unsigned i = 0; i < domains1.Count() && i < domains2.Count(); ++i)
    IntersectFinitePatches(domains1[i], list1, domains2[i], list2);
}

bool MbIntfInterference::IntersectFinitePatches(const MbParameterDomain& d1, SArray<MbCartPoint>& list1,
                                                const MbParameterDomain& d2,
                                                SArray<MbCartPoint>& list2) const {
  MbCartPoint uv1((d1.umin + d1.umax) * 0.5, (d1.vmin + d1.vmax) * 0.5);
  MbCartPoint uv2((d2.umin + d2.umax) * 0.5, (d2.vmin + d2.vmax) * 0.5);
  MbVector3D su1, sv1, n1, su2, sv2, n2;
  // u and v are reloaded before each evaluation, so each starts from the centre even if the call
  // before changed its arguments.
  double u = uv1.x, v = uv1.y;
  surface1->DeriveU(u, v, su1);
  u = uv1.x, v = uv1.y;
  surface1->DeriveV(u, v, sv1);
  u = uv1.x, v = uv1.y;
  surface1->Normal(u, v, n1);
  u = uv2.x, v = uv2.y;
  surface2->DeriveU(u, v, su2);
  u = uv2.x, v = uv2.y;
  surface2->DeriveV(u, v, sv2);
  u = uv2.x, v = uv2.y;
  surface2->Normal(u, v, n2);
  return CorrectSectionPointNewton(uv1, su1, sv1, n1, uv2, su2, sv2, n2, list1, list2);
}

namespace {

// 1 when the curve runs closer to the surface's u direction (hold u, let v move), else 0.
int Selector(const MbVector3D& t, const MbVector3D& su, const MbVector3D& sv) {
  // A derivative of almost no length has no direction to compare; such a case gives 0, as does a
  // tie. Dividing by the lengths compares angles, so unequal parameter speeds do not sway the
  // choice.
  const double lu = su.Length(), lv = sv.Length();
  if (lu > Math3D::lengthEpsilon && lv > Math3D::lengthEpsilon &&
      std::fabs(t * sv) / lv < std::fabs(t * su) / lu)
    return 1;
  return 0;
}

} // namespace

bool MbIntfInterference::CorrectSectionPointNewton(const MbCartPoint& uv1, const MbVector3D& su1,
                                                   const MbVector3D& sv1, const MbVector3D& n1,
                                                   const MbCartPoint& uv2, const MbVector3D& su2,
                                                   const MbVector3D& sv2, const MbVector3D& n2,
                                                   SArray<MbCartPoint>& list1,
                                                   SArray<MbCartPoint>& list2) const {
  const bool c1u = surface1->IsUClosed(), c1v = surface1->IsVClosed();
  const bool c2u = surface2->IsUClosed(), c2v = surface2->IsVClosed();
  bool border = false;
  // The |= does not short-circuit, so the four attempts all run and a pair near a corner can yield
  // several border points. Each one starts afresh from the same centres.
  border |= CorrectSectionBoundPointNewton(uv1, c1u, c1v, uv2, c2u, c2v, true, 1, list1, list2);
  border |= CorrectSectionBoundPointNewton(uv1, c1u, c1v, uv2, c2u, c2v, false, 1, list1, list2);
  border |= CorrectSectionBoundPointNewton(uv1, c1u, c1v, uv2, c2u, c2v, true, 0, list1, list2);
  border |= CorrectSectionBoundPointNewton(uv1, c1u, c1v, uv2, c2u, c2v, false, 0, list1, list2);
  // border tells of stored points only. In a detection nothing is stored, and a duplicate is
  // refused, so in both cases the centre attempt below still runs.
  if (border) return true;

  MbVector3D t = n1 | n2;
  double w1u = uv1.x, w1v = uv1.y, w2u = uv2.x, w2v = uv2.y;
  // Parallel normals give no curve direction. The gap between the two centres, turned by n1,
  // supplies one in the tangent plane of surface one instead.
  if (t.Length() < Math3D::angleEpsilon) {
    MbCartPoint3D p1, p2;
    surface1->PointOn(w1u, w1v, p1);
    surface2->PointOn(w2u, w2v, p2);
    t = (p1 - p2) | n1;
  }
  t.Normalize();
  const double eps = Math3D::metricEpsilon;
  int m = 0;
  // m = 0 lets a pole on surface two count as a failed attempt, which leads to the attempt on
  // surface one's isoline. In either attempt the touch solver is the fallback when the ordinary
  // Newton does not return 1.
  if (!surface2->IsPole(w2u, w2v)) {
    const int free = Selector(t, su2, sv2);
    m = surface1->SurfaceIntersectNewton(*surface2, free, eps, 8, w1u, w1v, w2u, w2v, false, false);
    if (m != 1)
      m = IntersectNewtonTouch(*surface1, *surface2, free, eps, 12, w1u, w1v, w2u, w2v, false, false);
  }
  if (m != 1) {
    // Back to the centres, so that the second attempt does not start from wherever a failed one
    // left the parameters.
    w1u = uv1.x, w1v = uv1.y, w2u = uv2.x, w2v = uv2.y;
    if (!surface1->IsPole(w1u, w1v)) {
      const int free = Selector(t, su1, sv1);
      m = surface2->SurfaceIntersectNewton(*surface1, free, eps, 8, w2u, w2v, w1u, w1v, false, false);
      if (m != 1)
        m = IntersectNewtonTouch(*surface2, *surface1, free, eps, 12, w2u, w2v, w1u, w1v, false, false);
    }
  }
  if (m != 1) return false;
  MbCartPoint w1(w1u, w1v), w2(w2u, w2v);
  return CorrectAppendSectionPoint(w1, c1u, c1v, w2, c2u, c2v, BorderCountFor(list1), false, list1, list2);
}

bool MbIntfInterference::CorrectSectionBoundPointNewton(const MbCartPoint& uv1, bool c1u, bool c1v,
                                                        const MbCartPoint& uv2, bool c2u, bool c2v,
                                                        bool onSurface1, int inU, SArray<MbCartPoint>& list1,
                                                        SArray<MbCartPoint>& list2) const {
  // m stays -1, and nothing is stored, when the centre is too far from the border or the snapped
  // point is a pole.
  double w1u = uv1.x, w1v = uv1.y, w2u = uv2.x, w2v = uv2.y;
  const bool alongU = inU == 1;
  int m = -1;
  bool snapped = false;
  if (onSurface1) {
    const MbSurfacePartition& p = *partition1;
    // t refers to one of the working parameters, so the snap moves the start point itself while
    // the other parameter stays at the centre.
    double& t = alongU ? w1u : w1v;
    // A minimal patch that touches the border has its centre about half a step from it, well
    // within the 0.9.
    SnapParamToBound(alongU ? c1u : c1v, alongU ? p.GetUMin() : p.GetVMin(),
                     alongU ? p.GetUMax() : p.GetVMax(), t, snapped, 0.9 * (alongU ? du1 : dv1));
    // inU has the meaning of Selector's result: 1 holds the snapped u on the border and lets v
    // move.
    if (snapped && !surface1->IsPole(w1u, w1v))
      m = surface2->SurfaceIntersectNewton(*surface1, inU, Math3D::metricEpsilon, 8, w2u, w2v, w1u, w1v,
                                           false, false);
  } else {
    const MbSurfacePartition& p = *partition2;
    double& t = alongU ? w2u : w2v;
    SnapParamToBound(alongU ? c2u : c2v, alongU ? p.GetUMin() : p.GetVMin(),
                     alongU ? p.GetUMax() : p.GetVMax(), t, snapped, 0.9 * (alongU ? du2 : dv2));
    if (snapped && !surface2->IsPole(w2u, w2v))
      m = surface1->SurfaceIntersectNewton(*surface2, inU, Math3D::metricEpsilon, 8, w1u, w1v, w2u, w2v,
                                           false, false);
  }
  if (m != 1) return false;
  MbCartPoint w1(w1u, w1v), w2(w2u, w2v);
  return CorrectAppendSectionPoint(w1, c1u, c1v, w2, c2u, c2v, BorderCountFor(list1), true, list1, list2);
}

bool MbIntfInterference::CorrectAppendSectionPoint(MbCartPoint& w1, bool c1u, bool c1v, MbCartPoint& w2,
                                                   bool c2u, bool c2v, int& borderCount, bool borderPoint,
                                                   SArray<MbCartPoint>& list1,
                                                   SArray<MbCartPoint>& list2) const {
  // A NaN must go first: it fails every comparison in the duplicate test below and would be stored
  // as a new point.
  if (!std::isfinite(w1.x) || !std::isfinite(w1.y) || !std::isfinite(w2.x) || !std::isfinite(w2.y))
    return false;
  // A trace cannot start at a pole; a detection counts a contact there like any other.
  const bool pole = surface1->IsPole(w1.x, w1.y) || surface2->IsPole(w2.x, w2.y);
  if (pole && !(computePoints && detection)) return false;
  const double r1u = surface1->GetURegion(), r1v = surface1->GetVRegion();
  const double r2u = surface2->GetURegion(), r2v = surface2->GetVRegion();
  const MbSurfacePartition &p1 = *partition1, &p2 = *partition2;
  CorrectParameter(false, c1u, p1.GetUMin(), p1.GetUMax(), w1.x, r1u);
  CorrectParameter(false, c1v, p1.GetVMin(), p1.GetVMax(), w1.y, r1v);
  CorrectParameter(false, c2u, p2.GetUMin(), p2.GetUMax(), w2.x, r2u);
  CorrectParameter(false, c2v, p2.GetVMin(), p2.GetVMax(), w2.y, r2v);
  // On a surface met with itself every point matches its own copy; only pairs with distinct
  // parameters are real crossings.
  if (selfIntersect && std::fabs(w1.x - w2.x) <= r1u && std::fabs(w1.y - w2.y) <= r1v) return false;

  if (computePoints && detection) {
    // The other attempts of the same terminal pair still arrive after an interior answer; without
    // this test a border contact could overwrite 1 with 2.
    if (!continueSearch) return false;
    const int k1 = surface1->PointClassification(w1), k2 = surface2->PointClassification(w2);
    // A negative class on either surface discards the point. Two zeros mean both borders; a single
    // positive class is enough for the answer 1.
    if (k1 < 0 || k2 < 0) return false;
    if (k1 == 0 && k2 == 0) {
      detectionResult = 2;
    } else {
      detectionResult = 1;
      continueSearch = false;
    }
    return false;
  }

  // A tenth of a step counts as the same point, but no less than the surface's own region: a step
  // of 0.25 gives 0.025.
  const double t1u = std::max(0.1 * du1, r1u), t1v = std::max(0.1 * dv1, r1v);
  const double t2u = std::max(0.1 * du2, r2u), t2v = std::max(0.1 * dv2, r2v);
  const MbCartPoint c1((p1.GetUMin() + p1.GetUMax()) * 0.5, (p1.GetVMin() + p1.GetVMax()) * 0.5);
  const MbCartPoint c2((p2.GetUMin() + p2.GetUMax()) * 0.5, (p2.GetVMin() + p2.GetVMax()) * 0.5);
  auto dist2 = [](const MbCartPoint& a, const MbCartPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
  };
  const unsigned count = std::min(list1.Count(), list2.Count());
  for (unsigned i = 0; i < count; ++i) {
    const MbCartPoint &q1 = list1[i], &q2 = list2[i];
    // Parameters on both surfaces must agree, so two points that share a place on one surface but
    // not on the other stay separate.
    if (std::fabs(w1.x - q1.x) <= t1u && std::fabs(w1.y - q1.y) <= t1v && std::fabs(w2.x - q2.x) <= t2u &&
        std::fabs(w2.y - q2.y) <= t2v) {
      if (borderPoint && dist2(c1, w1) > dist2(c1, q1) && dist2(c2, w2) > dist2(c2, q2)) {
        list1[i] = w1;
        list2[i] = w2;
      }
      return false;
    }
  }
  if (borderPoint) {
    // With 2 border points in lists of 5, the entry at index 2 moves to index 5, the new point
    // takes index 2 and the count becomes 3. The clamp keeps a count larger than the list from
    // indexing past its end.
    borderCount = std::min(std::max(borderCount, 0), int(count));
    const unsigned at = unsigned(borderCount);
    if (at < count) {
      // The entry standing there moves to the end of its list.
      const MbCartPoint moved1 = list1[at], moved2 = list2[at];
      list1.Add(moved1);
      list2.Add(moved2);
      list1[at] = w1;
      list2[at] = w2;
    } else {
      list1.Add(w1);
      list2.Add(w2);
    }
    ++borderCount;
  } else {
    list1.Add(w1);
    list2.Add(w2);
  }
  return true;
}

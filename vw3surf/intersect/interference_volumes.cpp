/*
 * Builds the bounding volumes of a surface patch, a box and a parallelepiped (origin with edges A,
 * B and C), and tests two parallelepipeds for overlap. PatchParallelEpiped works from samples and
 * adds margins for what lies between them; it takes one way for patches whose chords span no
 * plane, one for elementary surfaces and one, using edge derivatives, for the rest. PatchesOverlap
 * turns both solids into SolidFrame and looks for a face normal that separates them. The
 * subdivision drops a pair on a false answer, while a needless true costs it only further halving.
 */
#include "vw3surf/intersect/interference_volumes.h"

#include <algorithm>
#include <cmath>

#include "vw3curve/base/cube.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"

namespace {

MbVector3D Unit(const MbVector3D& v) {
  MbVector3D u(v);
  return u.Normalize();
}

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// For these kinds the edge middles are evaluated on the surface; the others are extended along
// derivatives instead.
bool IsElementaryKind(int type) {
  return type == gt_Plane || type == gt_ConeSurface || type == gt_CylinderSurface ||
         type == gt_SphereSurface || type == gt_TorusSurface;
}

// The patch whose chord derivatives span no plane: the box of its nine samples w[0..8], widened
// by half its largest extent (the turn between samples a whole period apart), and that box as an
// axis-aligned solid. Nothing written when the samples coincide or one is not finite.
void DegeneratePatch(const MbCartPoint3D* w, MbIntfParallelEpiped& solid, MbCube& box, MbCube* accumulated) {
  MbCube own;
  for (int i = 0; i < 9; ++i) {
    if (!Finite(w[i])) return;
    own.IncludePoint(w[i]);
  }
  const double extent = std::max({own.pmax.x - own.pmin.x, own.pmax.y - own.pmin.y, own.pmax.z - own.pmin.z});
  if (!(extent > Math3D::lengthEpsilon)) return;
  // Samples spanning 4 by 2 by 0 are widened by 2 on each side to 8 by 6 by 4, so even a flat set
  // gives a solid without a zero edge.
  WidenBox(own, std::max(Math3D::lengthRegion, 0.5 * extent));
  box = own;
  solid.origin = own.pmin;
  solid.A = MbVector3D(own.pmax.x - own.pmin.x, 0.0, 0.0);
  solid.B = MbVector3D(0.0, own.pmax.y - own.pmin.y, 0.0);
  solid.C = MbVector3D(0.0, 0.0, own.pmax.z - own.pmin.z);
  if (accumulated != nullptr) accumulated->IncludeCube(own);
}

} // namespace

void WidenBox(MbCube& box, double t) {
  box.pmin.x -= t;
  box.pmin.y -= t;
  box.pmin.z -= t;
  box.pmax.x += t;
  box.pmax.y += t;
  box.pmax.z += t;
}

// deviation is written only on the last of the three ways; on the others the caller's value
// stands.
void PatchParallelEpiped(const MbSurface& surface, double umin, double umax, double vmin, double vmax,
                         const MbCartPoint3D& p00, const MbCartPoint3D& p01, const MbCartPoint3D& p10,
                         const MbCartPoint3D& p11, MbIntfParallelEpiped& solid, MbCube& box,
                         double& deviation, MbCube* accumulated) {
  const double spanU = umax - umin;
  const double spanV = vmax - vmin;
  // The negated comparisons also turn away NaN, and solid and box are then left as they came.
  if (!(spanU > 0.0) || !(spanV > 0.0) || !std::isfinite(spanU) || !std::isfinite(spanV)) return;
  const double um = 0.5 * (umin + umax);
  const double vm = 0.5 * (vmin + vmax);
  // The mean of two opposite chords per unit of parameter: chords of 4 and 6 over a span of 2 give
  // 10 / 4 = 2.5, and times the span the mean edge of 5.
  const MbVector3D du = ((p10 - p00) + (p11 - p01)) / (2.0 * spanU);
  const MbVector3D dv = ((p01 - p00) + (p11 - p10)) / (2.0 * spanV);
  const MbVector3D normal = du | dv;

  MbCartPoint3D w[13];
  w[0] = p00;
  w[1] = p01;
  w[2] = p10;
  w[3] = p11;
  surface._PointOn(um, vm, w[4]);

  const bool elementary = IsElementaryKind(surface.IsA());
  if (!(normal.Length() > Math3D::lengthEpsilon)) {
    surface._PointOn(um, vmin, w[5]);
    surface._PointOn(um, vmax, w[6]);
    surface._PointOn(umin, vm, w[7]);
    surface._PointOn(umax, vm, w[8]);
    DegeneratePatch(w, solid, box, accumulated);
    return;
  }

  // x1 is square to dv and x2 to du, both in the plane of the chords. Measuring along them gives
  // the true widths across a skewed patch.
  const MbVector3D x1 = Unit(dv | normal);
  const MbVector3D x2 = Unit(normal | du);
  const MbVector3D n = Unit(normal);

  if (elementary) {
    surface._PointOn(um, vmin, w[5]);
    surface._PointOn(um, vmax, w[6]);
    surface._PointOn(umin, vm, w[7]);
    surface._PointOn(umax, vm, w[8]);
    // The range starts at 0, the height of p00 itself, so the loop can begin at 1.
    double hmin = 0.0, hmax = 0.0;
    for (int i = 1; i < 9; ++i) {
      const double h = (w[i] - p00) * n;
      hmin = std::min(hmin, h);
      hmax = std::max(hmax, h);
    }
    const double t = std::max(hmax - hmin, Math3D::lengthRegion);
    // How far the edge middles leave the straight lines through the corners, within the plane.
    const double bulge = std::max({std::fabs((w[6] - p01) * x2), std::fabs((w[5] - p00) * x2),
                                   std::fabs((w[7] - p00) * x1), std::fabs((w[8] - p10) * x1)});
    // Heights from 0 to 2 give t = 2, lo = -0.1 and hi = 2.1, so C is 2.2 long.
    const double lo = hmin - 0.05 * t;
    const double hi = hmax + 0.05 * t;
    const MbVector3D eu = Unit(du) * (1.05 * bulge);
    const MbVector3D ev = Unit(dv) * (1.05 * bulge);
    // The origin steps back by eu and ev and the edges grow by twice as much, which leaves the
    // same margin at both ends.
    solid.origin = p00 + n * lo - eu - ev;
    solid.A = du * spanU + eu * 2.0;
    solid.B = dv * spanV + ev * 2.0;
    solid.C = n * (hi - lo);
    // Only the base corners and the patch centre are taken; the samples and the widening by t
    // account for the height.
    const MbCartPoint3D five[5] = {solid.origin, solid.origin + solid.A, solid.origin + solid.B,
                                   solid.origin + solid.A + solid.B, w[4]};
    box.SetEmpty();
    for (const MbCartPoint3D& p : five) box.IncludePoint(p);
    for (int i = 0; i < 9; ++i) box.IncludePoint(w[i]);
    WidenBox(box, t);
    if (accumulated != nullptr)
      for (const MbCartPoint3D& p : five) accumulated->IncludePoint(p);
    return;
  }

  MbVector3D du0, du1, dv0, dv1;
  surface._DeriveU(umin, vm, du0);
  surface._DeriveU(umax, vm, du1);
  surface._DeriveV(um, vmin, dv0);
  surface._DeriveV(um, vmax, dv1);
  double margin = std::max(dv0.Length(), du0.Length()) * Math3D::paramRegion + Math3D::lengthRegion;
  if (margin < Math3D::lengthEpsilon + 1e-8) margin = Math3D::lengthEpsilon + 1e-8;
  const MbCartPoint3D& pm = w[4];
  // From the centre, the derivatives of both opposite edges are followed to both ends: 2 and 3
  // over a half span of 1 reach -2, -3, 2 and 3. Edges that differ spread the points and so
  // enlarge the solid.
  w[5] = pm + du0 * (umin - um);
  w[6] = pm + du1 * (umin - um);
  w[7] = pm + du0 * (umax - um);
  w[8] = pm + du1 * (umax - um);
  w[9] = pm + dv0 * (vmin - vm);
  w[10] = pm + dv1 * (vmin - vm);
  w[11] = pm + dv0 * (vmax - vm);
  w[12] = pm + dv1 * (vmax - vm);
  double hmin = 0.0, hmax = 0.0, amin = 0.0, amax = 0.0, bmin = 0.0, bmax = 0.0;
  for (int i = 1; i < 13; ++i) {
    const MbVector3D d = w[i] - p00;
    const double h = d * n, a = d * x1, b = d * x2;
    hmin = std::min(hmin, h);
    hmax = std::max(hmax, h);
    amin = std::min(amin, a);
    amax = std::max(amax, a);
    bmin = std::min(bmin, b);
    bmax = std::max(bmax, b);
  }
  hmin -= margin;
  hmax += margin;
  amin -= margin;
  amax += margin;
  bmin -= margin;
  bmax += margin;
  const MbVector3D uHat = Unit(du);
  const MbVector3D vHat = Unit(dv);
  // The edges run along du and dv, not along x1 and x2, so widths are stretched by the skew. At 60
  // degrees x1 * uHat is 0.866, and a width of 2 needs an edge of 2.31.
  const double ku = 1.0 / (x1 * uHat);
  const double kv = 1.0 / (x2 * vHat);
  solid.origin = p00 + n * hmin + uHat * (ku * amin) + vHat * (kv * bmin);
  solid.A = uHat * (ku * (amax - amin));
  solid.B = vHat * (kv * (bmax - bmin));
  solid.C = n * (hmax - hmin);
  box.SetEmpty();
  for (const MbCartPoint3D& p : w) box.IncludePoint(p);
  // accumulated receives the box before it is widened.
  if (accumulated != nullptr && !box.IsEmpty()) accumulated->IncludeCube(box);
  deviation = 0.05 * solid.C.Length() + margin;
  WidenBox(box, deviation);
}

namespace {

struct SolidFrame {
  MbCartPoint3D corners[8];
  MbVector3D normals[3];
};

void MakeFrame(const MbIntfParallelEpiped& s, SolidFrame& f) {
  MbVector3D c = s.C;
  // A flat solid gets a thin C along A | B; otherwise the two normals built from c would have no
  // direction.
  if (std::fabs(c.x) < Math3D::lengthRegion && std::fabs(c.y) < Math3D::lengthRegion &&
      std::fabs(c.z) < Math3D::lengthRegion)
    c = Unit(s.A | s.B) * Math3D::lengthRegion;
  // Corners 0 and 7 must stay opposite ends of the solid, because Separates reads its interval
  // from them alone.
  f.corners[0] = s.origin;
  f.corners[1] = s.origin + s.A;
  f.corners[2] = s.origin + s.B;
  f.corners[3] = s.origin + c;
  f.corners[4] = s.origin + s.A + s.B;
  f.corners[5] = f.corners[1] + c;
  f.corners[6] = f.corners[2] + c;
  f.corners[7] = f.corners[4] + c;
  f.normals[0] = Unit(s.A | s.B);
  f.normals[1] = Unit(s.B | c);
  f.normals[2] = Unit(c | s.A);
}

void Range(const SolidFrame& f, const MbCartPoint3D& o, const MbVector3D& s, double& lo, double& hi) {
  lo = hi = (f.corners[0] - o) * s;
  for (int j = 1; j < 8; ++j) {
    const double t = (f.corners[j] - o) * s;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
}

// Whether the intervals of own (between its corners 0 and 7) and other on s are apart.
bool Separates(const SolidFrame& own, const SolidFrame& other, const MbCartPoint3D& o, const MbVector3D& s) {
  // s is a face normal of own, so two of its edges are square to s and the remaining corners
  // project onto one of these two values.
  const double a = (own.corners[0] - o) * s;
  const double b = (own.corners[7] - o) * s;
  const double ownLo = std::min(a, b), ownHi = std::max(a, b);
  double lo, hi;
  Range(other, o, s, lo, hi);
  // Strict comparisons: [0, 1] and [1, 3] touch and are not apart.
  return ownHi < lo || hi < ownLo;
}

} // namespace

// Only the six face normals are tried, so two solids passing edge to edge can be reported as
// overlapping though they are apart.
bool PatchesOverlap(const MbIntfParallelEpiped& p, const MbIntfParallelEpiped& q) {
  SolidFrame fp, fq;
  MakeFrame(p, fp);
  MakeFrame(q, fq);
  const MbCartPoint3D& o = p.origin;
  for (const MbVector3D& s : fp.normals)
    if (Separates(fp, fq, o, s)) return false;
  for (const MbVector3D& s : fq.normals)
    if (Separates(fq, fp, o, s)) return false;
  return true;
}

// The silhouette tracer: predictor steps from the surface's deviation steps along the zero line
// of NormalZ, each corrected by one difference step and a short Newton solve across it.
#include "vw3topo/hidden/outline_trace.h"

#include <cmath>

#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/outline/curves_classification.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/surface_net.h"
#include "vw3topo/hidden/view_projection.h"

namespace {

constexpr unsigned kMaxPoints = 150; // per direction of one seed
// Each failed try cuts the step to a tenth, so the eighth and last one searches at 1e-7 of the
// first step.
constexpr int kTries = 8;
constexpr double kPi = 3.141592653589793;

double Z(const MbIntersectNormalZ& r, double u, double v) { return SurfaceNormalZ(*r.surface, u, v); }

double Clamp(double t, double lo, double hi) { return t < lo ? lo : (t > hi ? hi : t); }

// The parameter box of a step: P widened by 0.8 of the steps, and C.
struct StepBox {
  double u0, u1, v0, v1;
  bool Contains(const MbCartPoint& p) const { return p.x >= u0 && p.x <= u1 && p.y >= v0 && p.y <= v1; }
};

StepBox MakeBox(const MbCartPoint& c, const MbCartPoint& p, double su, double sv) {
  const double e = Math3D::lengthEpsilon, r = Math3D::constParamRegion;
  // With c = (0, 0), p = (1, 0) and both steps 1, the box runs from about 0 to 1.8 in u and from
  // -0.8 to 0.8 in v. The lines below stretch it back to c, which the 0.8 margin alone does not
  // reach.
  StepBox b{p.x - 0.8 * su - e, p.x + 0.8 * su + e, p.y - 0.8 * sv - e, p.y + 0.8 * sv + e};
  if (c.x - r < b.u0) b.u0 = c.x - r;
  if (c.x + r > b.u1) b.u1 = c.x + r;
  if (c.y - r < b.v0) b.v0 = c.y - r;
  if (c.y + r > b.v1) b.v1 = c.y + r;
  return b;
}

// The step of lengths (stepU, stepV) along d, as the larger share of d allows.
MbCartPoint StepAlong(const MbCartPoint& d, double stepU, double stepV) {
  // The direction's larger component takes its full step and the other follows in proportion; if
  // that exceeds its own limit, both are scaled back. For d = (0.6, 0.8) and steps (2, 1) the
  // result is (0.75, 1); with stepU = 0.5 it becomes (0.5, 0.667). The direction is kept either
  // way, and neither limit is exceeded.
  const double au = std::fabs(d.x), av = std::fabs(d.y);
  double su, sv;
  if (av > au) {
    sv = stepV;
    su = stepV * au / av;
    if (su > stepU) {
      su = stepU;
      sv = stepU * av / au;
    }
  } else {
    su = stepU;
    sv = au > 0.0 ? stepU * av / au : 0.0;
    if (sv > stepV) {
      sv = stepV;
      su = av > 0.0 ? stepV * au / av : 0.0;
    }
  }
  return MbCartPoint(d.x > 0.0 ? su : -su, d.y > 0.0 ? sv : -sv);
}

// One search of the next point from c by step (tries cut the step by 0.1). False when none.
bool NextPoint(MbIntersectNormalZ& r, const MbCartPoint& c, const MbCartPoint& d, MbCartPoint step,
               double stepU, double stepV, MbCartPoint& n) {
  const MbSurface& basis = r.surface->face->GetSurface()->GetSurface();
  // The middle of the range stands in for the other parameter when a border is tested for being a
  // pole.
  const double bu = 0.5 * (basis.GetUMin() + basis.GetUMax());
  const double bv = 0.5 * (basis.GetVMin() + basis.GetVMax());
  // The correction moves the parameter that the line's direction changes least, so that it runs
  // across the line and not along it.
  bool solveU = std::fabs(d.y) > std::fabs(d.x);
  // This solver belongs to the surface's matrix and also serves the face-point solves, so
  // everything it needs is set anew before each run below.
  MbIntersector& solver = r.surface->matrix->solver;
  for (int attempt = 0; attempt < kTries; ++attempt, step.x *= 0.1, step.y *= 0.1) {
    n = MbCartPoint(c.x + step.x, c.y + step.y);
    // A prediction beyond the range is put on the border. The border coordinate then stays fixed
    // and the other one is solved, unless the border is a pole, where the roles are swapped.
    if (n.x < r.umin || n.x > r.umax) {
      n.x = n.x < r.umin ? r.umin : r.umax;
      solveU = basis.IsPole(n.x, bv);
    }
    if (n.y < r.vmin || n.y > r.vmax) {
      n.y = n.y < r.vmin ? r.vmin : r.vmax;
      solveU = !basis.IsPole(bu, n.y);
    }
    const double z = Z(r, n.x, n.y);
    // A value that is not finite ends the search, while an overlong correction or a failed solve
    // goes on to a shorter step.
    if (!std::isfinite(z)) return false;
    if (std::fabs(z) <= Math3D::angleEpsilon) return true;
    // One difference step across the line, then the solve.
    double& t = solveU ? n.x : n.y;
    // The difference looks forward, or backward where a forward probe would pass the upper bound;
    // w below is ordered so that its sign is that of the slope in both cases.
    const double h = solveU ? r.hu : r.hv;
    const double hiBound = solveU ? r.umax : r.vmax;
    const double loBound = solveU ? r.umin : r.vmin;
    const double reach = 0.8 * (solveU ? stepU : stepV);
    const bool forward = t + h <= hiBound;
    const double probe = forward ? t + h : t - h;
    const double zp = solveU ? Z(r, probe, n.y) : Z(r, n.x, probe);
    const double w = forward ? zp - z : z - zp;
    // Z hardly changes across the line here, so the division below would give a meaningless
    // correction. The negated comparison also catches NaN.
    if (!(std::fabs(w) > Math3D::determinantMin)) return false;
    // This is z divided by the slope w / h. With h = 0.001, z = 0.02 and w = 0.004 the slope is 4
    // and the correction 0.005.
    const double correction = h * z / w;
    if (!(std::fabs(correction) < reach)) continue;
    t = Clamp(t - correction, loBound, hiBound);
    // NormalZFunc clamps the unknown into this window, which keeps the solve from running off to
    // another branch of the zero line far away.
    r.lo = Clamp(t - reach, loBound, hiBound);
    r.hi = Clamp(t + reach, loBound, hiBound);
    r.flags = static_cast<uint8_t>(solveU ? (r.flags | MbIntersectNormalZ::alongU)
                                          : (r.flags & ~MbIntersectNormalZ::alongU));
    // x[0] is the unknown and x[1] only carries the fixed coordinate to NormalZFunc; the alongU
    // flag set above tells it which is which.
    solver.x[0] = t;
    solver.x[1] = solveU ? n.y : n.x;
    solver.SetNumber(5, 2);
    solver.InitOne(&r, NormalZFunc);
    if (!solver.OneDimIterator()) continue;
    t = solver.x[0];
    return true;
  }
  return false;
}

// Removes the seeds inside the box, deleting them when the array owns them (as a seed taken out
// to be traced is).
void AbsorbSeeds(PArraySort<MbCartPoint>& seeds, const StepBox& box) {
  // Walking down from the end keeps the indices still to be visited valid after a removal.
  for (unsigned i = seeds.Count(); i-- > 0;) {
    if (seeds[i] != nullptr && box.Contains(*seeds[i])) seeds.RemoveInd(i, defDelete);
  }
}

} // namespace

MbIntersectNormalZ::MbIntersectNormalZ(const MbDetachSurface& s)
    : surface(&s), umin(1e300), umax(-1e300), vmin(1e300), vmax(-1e300), hu(0), hv(0), lo(1e300), hi(-1e300),
      flags(0) {
  const MbSurface& fs = *s.face->GetSurface();
  umin = fs.GetUMin();
  umax = fs.GetUMax();
  vmin = fs.GetVMin();
  vmax = fs.GetVMax();
  // The difference steps are a ten-thousandth of the range: a range of 0 to 2 gives 0.0002.
  hu = 0.0001 * (umax - umin);
  hv = 0.0001 * (vmax - vmin);
  // Closedness is asked of the underlying surface, whereas the ranges above are those of the
  // face's own surface.
  const MbSurface& basis = fs.GetSurface();
  if (basis.IsUClosed()) flags |= closedU;
  if (basis.IsVClosed()) flags |= closedV;
}

// The results are plain values of Z one difference step away, neither reduced by the value at uv
// nor divided by the step. They therefore describe the slope only for a uv on the zero line, as a
// seed is expected to be.
void NormalZGradient(const MbIntersectNormalZ& r, const MbCartPoint& uv, double& a, double& b) {
  a = Z(r, uv.x + r.hu <= r.umax ? uv.x + r.hu : uv.x - r.hu, uv.y);
  b = Z(r, uv.x, uv.y + r.hv <= r.vmax ? uv.y + r.hv : uv.y - r.hv);
}

void NormalZFunc(MbIntersector& solver) {
  const MbIntersectNormalZ& r = *static_cast<const MbIntersectNormalZ*>(solver.data);
  const double t = Clamp(solver.x[0], r.lo, r.hi);
  // The clamped value is written back so that the solver goes on from the point that was really
  // evaluated.
  solver.x[0] = t;
  const double fixed = solver.x[1];
  const bool u = r.AlongU();
  auto z = [&](double c) { return u ? Z(r, c, fixed) : Z(r, fixed, c); };
  const double f = z(t);
  solver.f[0] = f;
  // When no fresh derivative is asked for, the one from an earlier call stays in df.
  if (!solver.recompute) return;
  const double h = u ? r.hu : r.hv;
  const double top = u ? r.umax : r.vmax;
  // A range without width gives a zero step; a zero slope is reported instead of dividing by it.
  if (!(h > 0.0)) {
    solver.df[0][0] = 0.0;
    return;
  }
  solver.df[0][0] = t + h <= top ? (z(t + h) - f) / h : (f - z(t - h)) / h;
}

bool TraceOutlines(MbDetachSurface& s, double sag, PArraySort<SArray<MbCartPoint>>& out) {
  if (s.face == nullptr || s.face->GetSurface() == nullptr || s.surface == nullptr || s.matrix == nullptr)
    return false;
  sag = std::fabs(sag);
  const MbSurface& fs = *s.face->GetSurface();
  const MbSurface& e = *s.surface;
  MbIntersectNormalZ record(s);
  SArray<MbCartPoint> forward(0, 1);
  SArray<MbCartPoint> backward(0, 1);
  bool any = false;
  // Seeds are used up, last one first. Every round takes one out and tracing absorbs others near
  // the line, so the loop ends and a line with several seeds is not traced again from each of
  // them.
  while (s.seeds.Count() > 0) {
    MbCartPoint* taken = s.seeds[s.seeds.Count() - 1];
    s.seeds.DetachInd(s.seeds.Count() - 1);
    if (taken == nullptr) continue;
    // The seed is copied because the original may be deleted on the next line, while the trace
    // needs its position to the end.
    const MbCartPoint seed = *taken;
    if (s.seeds.Owns()) delete taken;
    if (fs.IsPole(seed.x, seed.y)) continue;
    const double stepU0 = e.DeviationStepU(seed.x, seed.y, sag);
    const double stepV0 = e.DeviationStepV(seed.x, seed.y, sag);
    double a = 0.0, b = 0.0;
    NormalZGradient(record, seed, a, b);
    const double len = std::hypot(a, b);
    // A step that is not finite would make a box that absorbs every seed.
    if (!(len >= Math3D::constDoubleRegion) || !std::isfinite(len) || !(stepU0 > 0.0) || !(stepV0 > 0.0) ||
        !std::isfinite(stepU0) || !std::isfinite(stepV0))
      continue;
    // The tangent is the gradient turned by a right angle: a = 3, b = 4 gives (-0.8, 0.6), whose
    // dot product with (3, 4) is 0.
    const MbCartPoint d0(-b / len, a / len);
    bool ended = false; // the trace of this seed ends without a backward pass
    for (int pass = 0; pass < 2 && !ended; ++pass) {
      const bool isForward = pass == 0;
      MbCartPoint c = seed;
      MbCartPoint d = isForward ? d0 : MbCartPoint(-d0.x, -d0.y);
      double stepU = stepU0, stepV = stepV0, turning = 0.0;
      SArray<MbCartPoint>& points = isForward ? forward : backward;
      for (;;) {
        const MbCartPoint step = StepAlong(d, stepU, stepV);
        const MbCartPoint p(c.x + step.x, c.y + step.y);
        const StepBox box = MakeBox(c, p, stepU, stepV);
        AbsorbSeeds(s.seeds, box);
        // Being near the seed closes the loop only after enough turning, since the first steps are
        // near it too. The last point is replaced by the seed, so the finished line starts and
        // ends at the same point.
        if (isForward && forward.Count() > 0 && std::fabs(turning) > kPi && box.Contains(seed)) {
          forward[forward.Count() - 1] = seed;
          ended = true;
          break;
        }
        // The backward pass has met the far end of the forward one. Its newest point, kept at
        // index 0, is set to that end to close the line exactly.
        if (!isForward && forward.Count() > 0 && backward.Count() > 0 &&
            box.Contains(forward[forward.Count() - 1])) {
          backward[0] = forward[forward.Count() - 1];
          ended = true;
          break;
        }
        MbCartPoint n;
        if (!NextPoint(record, c, d, step, stepU, stepV, n)) break;
        const MbCartPoint moved(n.x - c.x, n.y - c.y);
        const double ml = std::hypot(moved.x, moved.y);
        // A point that has hardly moved gives no usable direction, and going on could repeat it
        // without end.
        if (!(ml >= Math3D::constParamEpsilon)) break;
        bool goesOn = !fs.IsPole(n.x, n.y);
        if (goesOn) {
          const MbCartPoint nd(moved.x / ml, moved.y / ml);
          // The cross product of two unit directions is the sine of the angle between them, so
          // turning sums signed sines: five equal turns of 45 degrees give about 3.54, just past
          // kPi. Bends in opposite directions cancel out.
          if (isForward) turning += nd.x * d.y - nd.y * d.x;
          d = nd;
          // On a border the trace goes on only if the last move ran along it. At a corner the v
          // test, coming second, decides.
          if (std::fabs(n.x - record.umin) < Math3D::constParamEpsilon ||
              std::fabs(n.x - record.umax) < Math3D::constParamEpsilon)
            goesOn = std::fabs(d.x) < Math3D::constParamEpsilon;
          if (std::fabs(n.y - record.vmin) < Math3D::constParamEpsilon ||
              std::fabs(n.y - record.vmax) < Math3D::constParamEpsilon)
            goesOn = std::fabs(d.y) < Math3D::constParamEpsilon;
        }
        // The point is stored before goesOn is looked at, so a line that ends at a pole or border
        // includes its end point there.
        c = n;
        if (isForward)
          points.Add(n);
        else
          points.InsertInd(0, n);
        // The test follows the insertion, so a pass stops at 151 points. In the forward pass this
        // also skips the backward one.
        if (points.Count() > kMaxPoints) {
          ended = true;
          break;
        }
        if (!goesOn) break;
        stepU = e.DeviationStepU(c.x, c.y, sag);
        stepV = e.DeviationStepV(c.x, c.y, sag);
        if (!(stepU > 0.0) || !(stepV > 0.0) || !std::isfinite(stepU) || !std::isfinite(stepV)) break;
      }
    }
    if (forward.Count() == 0 && backward.Count() == 0) continue;
    // Backward points were inserted at the front and are already in line order: B2, B1, seed, F1,
    // F2.
    auto* line = new SArray<MbCartPoint>(forward.Count() + backward.Count() + 1, 1);
    for (unsigned i = 0; i < backward.Count(); ++i) line->Add(backward[i]);
    line->Add(seed);
    for (unsigned i = 0; i < forward.Count(); ++i) line->Add(forward[i]);
    out.Add(line);
    forward.Flush();
    backward.Flush();
    any = true;
  }
  return any;
}

bool CalculateBodyOutlines(MbDetachBody& body, RPArray<MbCurve3D>& curves, double sag) {
  if (body.surfaces.Count() == 0) return false;
  PrepareAllSurfaces(body, false);
  PArraySort<SArray<MbCartPoint>> lines(2, true);
  PArray<MbSurfaceCurve> bounded(0, 2, true);
  RPArray<MbSurfaceCurve> inside(0, 2);
  bool any = false;
  for (unsigned k = 0; k < body.surfaces.Count(); ++k) {
    MbDetachSurface* s = body.surfaces[k];
    if (s == nullptr || s->seeds.Count() == 0) continue;
    TraceOutlines(*s, sag, lines);
    const MbSurface& fs = *s->face->GetSurface();
    const bool isBounded = fs.IsA() == gt_CurveBoundedSurface;
    // bounded collects the curves of all faces, and first marks where those of this face begin.
    const unsigned first = bounded.Count();
    for (unsigned i = 0; i < lines.Count(); ++i) {
      auto* polyline = new MbPolyline(*lines[i], false);
      auto* curve = new MbSurfaceCurve(fs, *polyline, true);
      if (isBounded)
        bounded.Add(curve);
      else
        curves.Add(curve);
      any = true;
    }
    // Emptying the list here lets the loop above start at 0 and still see only the current face's
    // lines.
    lines.Flush(defDelete);
    if (isBounded && bounded.Count() > first) {
      RPArray<MbSurfaceCurve> these(0, 2);
      for (unsigned i = first; i < bounded.Count(); ++i) these.Add(bounded[i]);
      inside.Flush();
      // Curves on a curve-bounded surface reach the caller only through this classification. The
      // cast relies on the IsA test above.
      CurvesClassification(static_cast<const MbCurveBoundedSurface&>(fs), these, inside);
      for (unsigned i = 0; i < inside.Count(); ++i) curves.Add(inside[i]);
    }
  }
  // True means that some line was traced, even if the classification left none of them in curves.
  return any;
}

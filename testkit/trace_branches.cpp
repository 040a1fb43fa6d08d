#include "testkit/trace_branches.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/curve/curve.h"
#include "testkit/surface_pairs.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/curve2d/curve2d_segment.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/intersect/interference.h"
#include "vw3surf/intersect/tracing.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/surface/surface.h"

namespace testkit {

TracedBranches::~TracedBranches() {
  for (MbSurfaceIntersectionCurve* c : curves) c->Release();
}

namespace {

bool OnOpenBound(const MbSurface& s, const MbCartPoint& p) {
  const double ru = s.GetURegion(), rv = s.GetVRegion();
  if (!s.IsUClosed() && (std::fabs(p.x - s.GetUMin()) <= ru || std::fabs(p.x - s.GetUMax()) <= ru))
    return true;
  if (!s.IsVClosed() && (std::fabs(p.y - s.GetVMin()) <= rv || std::fabs(p.y - s.GetVMax()) <= rv))
    return true;
  return false;
}

MbVector3D CurveDirection(const MbSurface& s1, const MbCartPoint& p1, const MbSurface& s2,
                          const MbCartPoint& p2) {
  MbVector3D n1, n2;
  s1._Normal(p1.x, p1.y, n1);
  s2._Normal(p2.x, p2.y, n2);
  MbVector3D d = n1 | n2;
  return d.Normalize();
}

void AddBranch(TracedBranches& out, const MbSurface& s1, const MbSurface& s2, SArray<MbCartPoint>& l1,
               SArray<MbCartPoint>& l2) {
  out.lists1.push_back(l1);
  out.lists2.push_back(l2);
  MbCurve2D* c1 = CreatePolyCurve(l1, mt_Polyline);
  MbCurve2D* c2 = CreatePolyCurve(l2, mt_Polyline);
  if (c1 == nullptr || c2 == nullptr) {
    delete c1;
    delete c2;
    return;
  }
  auto* curve = new MbSurfaceIntersectionCurve(s1, *c1, s2, *c2, 1, true, true);
  ++curve->useCount;
  out.curves.push_back(curve);
}

} // namespace

namespace {

// RemoveCoveredPointPairs against the branch and against its copies a period away in each closed
// direction in which the branch runs out of the range or near its bound (the traced lists run on
// unwrapped past a seam; start points lie in the range).
void RemoveCovered(const MbSurface& s1, const MbSurface& s2, SArray<MbCartPoint>& a, SArray<MbCartPoint>& b,
                   const SArray<MbCartPoint>& c, const SArray<MbCartPoint>& d) {
  // The shifts of one list's direction that bring a part of it back into the range.
  auto shifts = [](const SArray<MbCartPoint>& l, bool closed, double lo, double hi, bool u) {
    std::vector<double> out{0.0};
    if (!closed) return out;
    const double period = hi - lo;
    double mn = 1e300, mx = -1e300;
    for (const MbCartPoint& p : l) {
      mn = std::min(mn, u ? p.x : p.y);
      mx = std::max(mx, u ? p.x : p.y);
    }
    // Near a bound counts too: a start point just across the seam.
    if (mn < lo + 0.05 * period) out.push_back(period);
    if (mx > hi - 0.05 * period) out.push_back(-period);
    return out;
  };
  const auto su1 = shifts(c, s1.IsUClosed(), s1.GetUMin(), s1.GetUMax(), true);
  const auto sv1 = shifts(c, s1.IsVClosed(), s1.GetVMin(), s1.GetVMax(), false);
  const auto su2 = shifts(d, s2.IsUClosed(), s2.GetUMin(), s2.GetUMax(), true);
  const auto sv2 = shifts(d, s2.IsVClosed(), s2.GetVMin(), s2.GetVMax(), false);
  for (double a1 : su1)
    for (double b1 : sv1)
      for (double a2 : su2)
        for (double b2 : sv2) {
          if (a1 == 0.0 && b1 == 0.0 && a2 == 0.0 && b2 == 0.0) {
            RemoveCoveredPointPairs(a, b, c, d);
            continue;
          }
          SArray<MbCartPoint> cc(c), dd(d);
          for (MbCartPoint& p : cc) p = MbCartPoint(p.x + a1, p.y + b1);
          for (MbCartPoint& p : dd) p = MbCartPoint(p.x + a2, p.y + b2);
          RemoveCoveredPointPairs(a, b, cc, dd);
        }
}

// A traced loop that turns back on itself somewhere (a branch that is not closed, traced there and
// back) or has collapsed to its start.
bool TurnsBack(const MbSurface& s, const SArray<MbCartPoint>& l) {
  if (l.Count() < 3) return true;
  MbCartPoint3D prev, cur;
  s._PointOn(l[0].x, l[0].y, prev);
  s._PointOn(l[1].x, l[1].y, cur);
  MbVector3D chord = cur - prev;
  for (unsigned i = 2; i < l.Count(); ++i) {
    MbCartPoint3D next;
    s._PointOn(l[i].x, l[i].y, next);
    const MbVector3D step = next - cur;
    if (chord * step < 0.0) return true;
    chord = step;
    cur = next;
  }
  return false;
}

void CurveVertices(const MbCurve2D& c, int result, SArray<MbCartPoint>& l) {
  if (result == 1) {
    // A polyline's parameter is its vertex index.
    for (double t = c.GetTMin(); t <= c.GetTMax() + 1e-9; t += 1.0) {
      double s = t;
      MbCartPoint p;
      c.PointOn(s, p);
      l.Add(p);
    }
  } else if (c.IsA() == mt_LineSegment) {
    l.Add(c.GetLimitPoint(1));
    l.Add(c.GetLimitPoint(2));
  } else {
    // A closed-form arc, circle or reparametrised segment: dense enough samples for a polyline.
    constexpr int samples = 64;
    const double a = c.GetTMin(), b = c.GetTMax();
    for (int i = 0; i <= samples; ++i) {
      double t = a + (b - a) * i / samples;
      MbCartPoint p;
      c.PointOn(t, p);
      l.Add(p);
    }
  }
}

// Both ways from an inner point of a branch that is not closed, joined into one list pair.
bool ProlongBothWays(const MbSurface& s1, const MbCartPoint& p1, const MbSurface& s2, const MbCartPoint& p2,
                     double sag, SArray<MbCartPoint>& l1, SArray<MbCartPoint>& l2) {
  SArray<MbCartPoint> f1, f2, b1, b2;
  int kind = 1;
  MbVector3D d = CurveDirection(s1, p1, s2, p2);
  const bool fw = ProlongIntersection(s1, p1, s2, p2, d, sag, f1, f2, kind, false, false);
  d = -CurveDirection(s1, p1, s2, p2);
  const bool bw = ProlongIntersection(s1, p1, s2, p2, d, sag, b1, b2, kind, false, false);
  if (!fw && !bw) return false;
  if (bw)
    for (unsigned i = b1.Count(); i-- > 1;) {
      l1.Add(b1[i]);
      l2.Add(b2[i]);
    }
  if (fw) {
    for (unsigned i = 0; i < f1.Count(); ++i) {
      l1.Add(f1[i]);
      l2.Add(f2[i]);
    }
  } else {
    l1.Add(p1);
    l2.Add(p2);
  }
  return l1.Count() >= 2;
}

} // namespace

namespace {
void SeedBySearches(const MbSurface& s1, const MbSurface& s2, SArray<MbCartPoint>& start1,
                    SArray<MbCartPoint>& start2);
void TraceFromStarts(TracedBranches& out, const MbSurface& s1, const MbSurface& s2, double sag,
                     SArray<MbCartPoint>& start1, SArray<MbCartPoint>& start2);
} // namespace

TracedBranches TraceAllBranches(const MbSurface& s1, const MbSurface& s2, double sag, StartSeeds seeds) {
  TracedBranches out;
  SArray<MbCartPoint> start1, start2;
  if (seeds == StartSeeds::interference) {
    MbIntfInterference search(s1, s1.GetUMin(), s1.GetUMax(), s1.GetVMin(), s1.GetVMax(), s2, s2.GetUMin(),
                              s2.GetUMax(), s2.GetVMin(), s2.GetVMax());
    search.Perform();
    search.ComputeBeginSectionPoints(start1, start2);
  } else {
    SeedBySearches(s1, s2, start1, start2);
  }
  out.startPoints = int(start1.Count());
  TraceFromStarts(out, s1, s2, sag, start1, start2);
  return out;
}

namespace {

void SeedBySearches(const MbSurface& s1, const MbSurface& s2, SArray<MbCartPoint>& start1,
                    SArray<MbCartPoint>& start2) {
  s1.InitIntersection(s2, s1.GetUMin(), s1.GetUMax(), s1.GetVMin(), s1.GetVMax(), s1.IsUClosed(),
                      s1.IsVClosed(), s2.GetUMin(), s2.GetUMax(), s2.GetVMin(), s2.GetVMax(), s2.IsUClosed(),
                      s2.IsVClosed(), start1, start2);
}

void TraceFromStarts(TracedBranches& out, const MbSurface& s1, const MbSurface& s2, double sag,
                     SArray<MbCartPoint>& start1, SArray<MbCartPoint>& start2) {
  // Open ends first.
  for (unsigned i = 0; i < start1.Count();) {
    const MbCartPoint p1 = start1[i], p2 = start2[i];
    if (!OnOpenBound(s1, p1) && !OnOpenBound(s2, p2)) {
      ++i;
      continue;
    }
    SArray<MbCartPoint> l1, l2;
    int kind = 1;
    MbVector3D d = CurveDirection(s1, p1, s2, p2);
    bool ok = ProlongIntersection(s1, p1, s2, p2, d, sag, l1, l2, kind, false, false) && l1.Count() >= 3;
    if (!ok) {
      l1.Flush();
      l2.Flush();
      d = -CurveDirection(s1, p1, s2, p2);
      ok = ProlongIntersection(s1, p1, s2, p2, d, sag, l1, l2, kind, false, false);
    }
    const unsigned before = start1.Count();
    if (ok && l1.Count() >= 2) {
      RemoveCovered(s1, s2, start1, start2, l1, l2);
      AddBranch(out, s1, s2, l1, l2);
    }
    if (start1.Count() == before) {
      // The point was not on its own branch: drop it so the walk moves on.
      start1.RemoveInd(i);
      start2.RemoveInd(i);
    }
  }
  // Then closed loops through each remaining start point; a loop that turns back is a branch whose
  // ends the searches missed, traced both ways from the point instead.
  while (start1.Count() > 0) {
    const MbCartPoint p1 = start1[0], p2 = start2[0];
    MbVector3D d = CurveDirection(s1, p1, s2, p2);
    MbCurve2D *c1 = nullptr, *c2 = nullptr;
    const int r = MakeCurvesOn(s1, p1, p1, s2, p2, p2, d, sag, c1, c2, false, false);
    SArray<MbCartPoint> l1, l2;
    if (r >= 0 && c1 != nullptr && c2 != nullptr) {
      CurveVertices(*c1, r, l1);
      CurveVertices(*c2, r, l2);
    }
    delete c1;
    delete c2;
    if (l1.Count() != l2.Count() || TurnsBack(s1, l1)) {
      l1.Flush();
      l2.Flush();
      ProlongBothWays(s1, p1, s2, p2, sag, l1, l2);
    }
    const unsigned before = start1.Count();
    if (l1.Count() >= 2 && l1.Count() == l2.Count()) {
      RemoveCovered(s1, s2, start1, start2, l1, l2);
      AddBranch(out, s1, s2, l1, l2);
    }
    if (start1.Count() == before) {
      start1.RemoveInd(0);
      start2.RemoveInd(0);
    }
  }
}

} // namespace

BranchCheck CheckBranches(const MbSurface& s1, const MbSurface& s2,
                          const std::function<double(const MbCartPoint3D&)>& signed1,
                          const std::function<double(const MbCartPoint3D&)>& signed2,
                          const TracedBranches& traced) {
  BranchCheck check;
  std::vector<MbCartPoint3D> vertices;
  for (const MbSurfaceIntersectionCurve* c : traced.curves) {
    // The polylines' vertices lie at whole parameters; the midpoints between, and a dense
    // sampling (for the scan), through the refining PointOn.
    const double t0 = c->GetTMin(), t1 = c->GetTMax();
    const int n = std::max(1, int(std::lround(t1 - t0)));
    for (int k = 0; k <= 2 * n; ++k) {
      double t = t0 + (t1 - t0) * k / (2.0 * n);
      MbCartPoint3D p;
      c->PointOn(t, p);
      const double d = std::max(DistanceToSurface(s1, signed1, p), DistanceToSurface(s2, signed2, p));
      if (k % 2 == 0)
        check.worstVertex = std::max(check.worstVertex, d);
      else
        check.worstMidpoint = std::max(check.worstMidpoint, d);
    }
    const int dense = std::max(400, 8 * n);
    for (int k = 0; k <= dense; ++k) {
      double t = t0 + (t1 - t0) * k / dense;
      MbCartPoint3D p;
      c->PointOn(t, p);
      vertices.push_back(p);
    }
  }
  if (!signed2) return check;
  const int n = 400;
  const double u0 = s1.GetUMin(), u1 = s1.GetUMax(), v0 = s1.GetVMin(), v1 = s1.GetVMax();
  std::vector<double> f((n + 1) * (n + 1));
  std::vector<MbCartPoint3D> at((n + 1) * (n + 1));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      MbCartPoint3D p;
      s1._PointOn(u0 + (u1 - u0) * i / n, v0 + (v1 - v0) * j / n, p);
      at[i * (n + 1) + j] = p;
      f[i * (n + 1) + j] = signed2(p);
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double a = f[i * (n + 1) + j], b = f[(i + 1) * (n + 1) + j], c = f[i * (n + 1) + j + 1],
                   d = f[(i + 1) * (n + 1) + j + 1];
      if ((a < 0) == (b < 0) && (a < 0) == (c < 0) && (a < 0) == (d < 0)) continue;
      ++check.signCells;
      // Two cells: the largest extent of the 5 x 5 block of cells around this one.
      double reach = 0.0;
      const MbCartPoint3D& centre = at[i * (n + 1) + j];
      for (int di = -2; di <= 3; ++di)
        for (int dj = -2; dj <= 3; ++dj) {
          const int x = std::min(std::max(i + di, 0), n), y = std::min(std::max(j + dj, 0), n);
          reach = std::max(reach, (at[x * (n + 1) + y] - centre).Length());
        }
      bool near = false;
      for (const MbCartPoint3D& q : vertices)
        if ((q - centre).Length() <= reach) {
          near = true;
          break;
        }
      if (!near) ++check.missedCells;
    }
  return check;
}

} // namespace testkit

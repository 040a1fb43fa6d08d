// The lines of a view without occlusion: outline curves from the surfaces, copies of the edge
// curves, their polygons, and the lump forms that carry each lump's view into its solid's frame and
// its polygons back.
#include "vw3topo/hidden/visial_lines.h"

#include <algorithm>
#include <cmath>

#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3surf/outline/out_data.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3topo/hidden/detach_body.h"
#include "vw3topo/hidden/detach_matrix.h"
#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/outline_trace.h"
#include "vw3topo/topology/curve_edge.h"
#include "vw3topo/topology/face.h"
#include "vw3topo/topology/solid.h"

namespace {
bool IsFinite(const MbCartPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool IsFinite(const MbVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

bool detail::IsCalculableView(const MbPlacement3D& place, double distance, double sag) {
  return IsFinite(place.origin) && IsFinite(place.axisX) && IsFinite(place.axisY) && IsFinite(place.axisZ) &&
         std::isfinite(distance) && std::isfinite(sag);
}

namespace {

bool IsFiniteView(const MbPlacement3D& place, double distance, double sag) {
  return detail::IsCalculableView(place, distance, sag);
}

// More than one point, and not all at one place: the walk of a curve of zero length repeats its
// one point, which draws no line.
bool HasLength(const MbPolygon3D& polygon) {
  if (polygon.Count() < 2) return false;
  const MbCartPoint3D first = polygon[0].GetCartPoint();
  for (unsigned i = 1; i < polygon.Count(); ++i) {
    if (polygon[i].GetCartPoint().DistanceToPoint(first) > Math3D::lengthEpsilon) return true;
  }
  return false;
}

// The list emptied by its owning flag; capacity kept.
template <class T>
void Empty(PArray<T>& list) {
  list.Flush(defDelete);
}

// The view placement expressed in the lump's solid frame: carried by the inverse of its matrix
// (the unit matrix when that cannot be inverted).
MbPlacement3D LumpView(const MbPlacement3D& place, const MbLump& lump) {
  MbMatrix3D inverse;
  lump.placement.Div(inverse);
  MbPlacement3D local(place);
  local.Transform(inverse);
  return local;
}

// Moves the polygons of work into out, carried by the lump's matrix; work ends empty.
void TakeLumpPolygons(const MbLump& lump, PArray<MbPolygon3D>& work, PArray<MbPolygon3D>& out) {
  for (unsigned i = 0; i < work.Count(); ++i) {
    MbPolygon3D* polygon = work[i];
    if (polygon == nullptr) continue;
    polygon->Transform(lump.placement);
    out.Add(polygon);
  }
  work.Flush(noDelete);
}

void TakeLumpPolygons(const MbLump& lump, PArray<MbPolygon3D>& work, PArray<MbPolygon3DSolid>& out) {
  for (unsigned i = 0; i < work.Count(); ++i) {
    MbPolygon3D* polygon = work[i];
    if (polygon == nullptr) continue;
    polygon->Transform(lump.placement);
    out.Add(new MbPolygon3DSolid(lump.component, polygon));
  }
  work.Flush(noDelete);
}

template <class Out>
void VisialLinesOfLumps(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance, double sag,
                        PArray<Out>& lines, PArray<Out>& smooth) {
  Empty(lines);
  Empty(smooth);
  if (!IsFiniteView(place, distance, sag)) return;
  PArray<MbPolygon3D> workLines(0, 5, false);
  PArray<MbPolygon3D> workSmooth(0, 5, false);
  for (unsigned i = 0; i < lumps.Count(); ++i) {
    const MbLump& lump = lumps[i];
    if (lump.solid == nullptr) continue;
    CalculateVisialLines(*lump.solid, LumpView(place, lump), distance, sag, workLines, workSmooth);
    TakeLumpPolygons(lump, workLines, lines);
    TakeLumpPolygons(lump, workSmooth, smooth);
  }
}

template <class Out>
void OutsOfLumps(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance, double sag,
                 PArray<Out>& outs) {
  Empty(outs);
  if (!IsFiniteView(place, distance, sag)) return;
  PArray<MbPolygon3D> work(0, 5, false);
  for (unsigned i = 0; i < lumps.Count(); ++i) {
    const MbLump& lump = lumps[i];
    if (lump.solid == nullptr) continue;
    CalculateOuts(*lump.solid, LumpView(place, lump), distance, sag, work);
    TakeLumpPolygons(lump, work, outs);
  }
}

} // namespace

void CollectFaces(const MbSolid& solid, PArraySort<MbFace>& faces) {
  const unsigned n = solid.GetFacesCount();
  faces.SetDelta(static_cast<uint16_t>(n > 0xFFFFu ? 0xFFFFu : (n == 0 ? 1u : n)));
  for (unsigned i = 0; i < n; ++i) {
    MbFace* face = solid.GetFace(static_cast<int>(i));
    // A face read without its surface (a damaged document) has nothing to show or hide.
    if (face != nullptr && face->GetSurface() != nullptr) faces.Add(face);
  }
}

void CalculateOutCurves(const MbSolid& solid, const MbPlacement3D& place, double distance,
                        PArray<MbCurve3D>& curves) {
  PArraySort<MbFace> faces(1, false);
  CollectFaces(solid, faces);
  MbDetachMatrix matrix(place, distance);
  MbOutData request;
  request.matrix = &matrix.matrix;
  request.perspective = matrix.central;
  request.distance = distance;
  request.hotPlaces = nullptr;
  // GetOut appends surface curves; they are moved over to the caller's curves after each face.
  RPArray<MbSurfaceCurve> found(0, 4);
  request.curves = &found;
  for (unsigned i = 0; i < faces.Count();) {
    const MbSurface* surface = faces[i]->GetSurface();
    if (surface == nullptr) {
      ++i;
      continue;
    }
    request.umin = surface->GetUMin();
    request.umax = surface->GetUMax();
    request.vmin = surface->GetVMin();
    request.vmax = surface->GetVMax();
    found.Flush();
    const bool done = surface->GetOut(request);
    for (unsigned k = 0; k < found.Count(); ++k) {
      if (found[k] != nullptr) curves.Add(found[k]);
    }
    found.Flush();
    if (done)
      faces.DetachInd(i);
    else
      ++i;
  }
  if (faces.Count() == 0) return;
  // The faces left have outlines only a trace along NormalZ = 0 finds.
  MbDetachBody body;
  body.AddFaces(&matrix, faces);
  CalculateBodyOutlines(body, curves, Math3D::deviateSag);
}

void CalculateVisialCurves(const MbPlacement3D& place, double distance, const MbSolid& solid,
                           PArray<MbCurve3D>& lines, PArray<MbCurve3D>& smooth) {
  CalculateOutCurves(solid, place, distance, lines);
  PArray<MbCurveEdge> edges(0, 10, false);
  solid.GetEdgesArray(edges);
  for (unsigned k = edges.Count(); k-- > 0;) {
    const MbCurveEdge* edge = edges[k];
    if (edge == nullptr || edge->IsPole()) continue;
    const bool isSmooth = edge->IsSmooth();
    if (isSmooth && edge->IsSeam()) continue;
    const MbCurve3D* curve = edge->GetSpaceCurve();
    if (curve == nullptr) continue;
    MbCurve3D* copy = curve->Duplicate();
    if (copy == nullptr) continue;
    (isSmooth ? smooth : lines).Add(copy);
  }
}

namespace {

// Whether the curve's polygon is MbCurve3D's own walk (the default and the point-defined curves'
// CalculatePolygon): from _PointOn(tmin) by Step(t, sag) to exactly _PointOn(tmax). The others
// (segments, reparametrised and intersection curves) make theirs their own way.
bool WalksByDefault(const MbCurve3D& c) {
  const int type = c.IsA();
  return type != gt_LineSegment3D && type != gt_ReparamCurve3D && type != gt_SurfaceIntersectionCurve;
}

// The polygon of one curve: the default walk drawn from the budget, which each curve grows by an
// allowance of its own (the same points as its own
// CalculatePolygon while the budget lasts; past it the one interval to the end), else the curve's
// own polygon.
void BudgetedPolygon(MbCurve3D& c, double sag, MbPolygon3D& poly, detail::WalkBudget& budget) {
  if (!WalksByDefault(c)) {
    c.CalculatePolygon(sag, poly);
    return;
  }
  const double tmin = c.GetTMin(), tmax = c.GetTMax();
  budget.Grant(detail::PolygonAllowance(c));
  MbCartPoint3D p;
  c._PointOn(tmin, p);
  poly.Add(MbFloatPoint3D(p));
  detail::WalkRule rule;
  rule.endEps = Math3D::paramEpsilon;
  budget.Walk(
      tmin, tmax, rule, [&c, sag](double t) { return c.Step(t, sag); },
      [&c, &poly](double, double b) {
        MbCartPoint3D q;
        c._PointOn(b, q);
        if (poly.Count() == poly.Capacity()) poly.Reserve(std::max(poly.Count(), 16u));
        poly.Add(MbFloatPoint3D(q));
      });
  poly.Adjust();
}

} // namespace

int detail::PolygonAllowance(MbCurve3D& c) {
  if (c.IsA() != gt_TrimmedCurve3D) return kPolygonIntervalsPerCurve;
  const auto& piece = static_cast<const MbTrimmedCurve3D&>(c);
  const MbCurve3D& basis = c.GetBasisCurve();
  const double share = std::fabs(piece.GetTrim2() - piece.GetTrim1()) / (basis.GetTMax() - basis.GetTMin());
  if (!(share < 1.0)) return kPolygonIntervalsPerCurve;
  return std::max(kPolygonIntervalsPerPiece, static_cast<int>(std::ceil(share * kPolygonIntervalsPerCurve)));
}

void CurvesToPolygons(PArray<MbCurve3D>& curves, double sag, PArray<MbPolygon3D>& polygons) {
  detail::WalkBudget budget;
  CurvesToPolygons(curves, sag, polygons, budget);
}

void CurvesToPolygons(PArray<MbCurve3D>& curves, double sag, PArray<MbPolygon3D>& polygons,
                      detail::WalkBudget& budget) {
  for (unsigned i = 0; i < curves.Count(); ++i) {
    MbCurve3D* curve = curves[i];
    if (curve == nullptr) continue;
    auto* polygon = new MbPolygon3D();
    BudgetedPolygon(*curve, sag, *polygon, budget);
    if (HasLength(*polygon))
      polygons.Add(polygon);
    else
      delete polygon;
  }
  curves.Flush(defDelete);
  curves.SetMaxCount(0);
}

void SolidCurvesToPolygons(PArray<MbCurve3DSolid>& curves, double sag, PArray<MbPolygon3DSolid>& polygons) {
  detail::WalkBudget budget;
  SolidCurvesToPolygons(curves, sag, polygons, budget);
}

void SolidCurvesToPolygons(PArray<MbCurve3DSolid>& curves, double sag, PArray<MbPolygon3DSolid>& polygons,
                           detail::WalkBudget& budget) {
  for (unsigned i = 0; i < curves.Count(); ++i) {
    const MbCurve3DSolid* item = curves[i];
    if (item == nullptr || item->curve == nullptr) continue;
    auto* polygon = new MbPolygon3D();
    BudgetedPolygon(*item->curve, sag, *polygon, budget);
    if (HasLength(*polygon))
      polygons.Add(new MbPolygon3DSolid(item->tag, polygon));
    else
      delete polygon;
  }
  curves.Flush(defDelete);
  curves.SetMaxCount(0);
}

void CalculateVisialLines(MbSolid& solid, const MbPlacement3D& place, double distance, double sag,
                          PArray<MbPolygon3D>& lines, PArray<MbPolygon3D>& smooth) {
  Empty(lines);
  Empty(smooth);
  if (!IsFiniteView(place, distance, sag)) return;
  PArray<MbCurve3D> workLines(0, 20, true);
  PArray<MbCurve3D> workSmooth(0, 20, true);
  CalculateVisialCurves(place, distance, solid, workLines, workSmooth);
  CurvesToPolygons(workLines, sag, lines);
  CurvesToPolygons(workSmooth, sag, smooth);
}

void CalculateVisialLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3D>& lines, PArray<MbPolygon3D>& smooth) {
  VisialLinesOfLumps(lumps, place, distance, sag, lines, smooth);
}

void CalculateVisialLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3DSolid>& lines, PArray<MbPolygon3DSolid>& smooth) {
  VisialLinesOfLumps(lumps, place, distance, sag, lines, smooth);
}

void CalculateOuts(MbSolid& solid, const MbPlacement3D& place, double distance, double sag,
                   PArray<MbPolygon3D>& outs) {
  Empty(outs);
  if (!IsFiniteView(place, distance, sag)) return;
  PArray<MbCurve3D> work(0, 10, true);
  CalculateOutCurves(solid, place, distance, work);
  CurvesToPolygons(work, sag, outs);
}

void CalculateOuts(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance, double sag,
                   PArray<MbPolygon3D>& outs) {
  OutsOfLumps(lumps, place, distance, sag, outs);
}

void CalculateOuts(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance, double sag,
                   PArray<MbPolygon3DSolid>& outs) {
  OutsOfLumps(lumps, place, distance, sag, outs);
}

// Reads any bytes as a document of surfaces and curves and uses every surface and every curve on a
// surface read as a host would: evaluation by both forms, normals, curvatures, steps, breaks, the
// box, the tesselation and the grid, the point projections, iso-curves, the conversion to a spline
// surface, classification of parameter points, nearest points and intersection with a moved and
// turned copy. Nothing may crash, hang, leak or blow up the memory; what was read must write again,
// that stream must read back cleanly (or report again only the damage that the objects read keep by
// design), and every copy read back must be the same object as what was written.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/vector.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/blend/blended_edge.h"
#include "vw3surf/blend/intersection.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

// Whether a and b are both null or the same object of the stream's classes.
template <class T>
bool SamePart(const T* a, const T* b) {
  return a == nullptr ? b == nullptr : b != nullptr && a->IsSame(*b);
}

// The guided intersection curve is the same as no other curve (its IsSame is always false): a copy
// or a read-back is compared by its five parts. A blend bound is never the same as another (it
// stands for its edge): any bound will do. Every other object by IsSame.
bool SameItem(const GeometricItem& copy, const GeometricItem& item) {
  if (dynamic_cast<const MbBlendBound*>(&item) != nullptr)
    return dynamic_cast<const MbBlendBound*>(&copy) != nullptr;
  if (auto* a = dynamic_cast<const MbIntersection*>(&item)) {
    auto* b = dynamic_cast<const MbIntersection*>(&copy);
    return b != nullptr && SamePart(a->GetGuide(), b->GetGuide()) &&
           SamePart(a->GetSurface1(), b->GetSurface1()) && SamePart(a->GetSurface2(), b->GetSurface2()) &&
           SamePart(a->GetCurve1(), b->GetCurve1()) && SamePart(a->GetCurve2(), b->GetCurve2());
  }
  return copy.IsSame(item);
}

// A guided intersection curve read without one of its parts is written without it, and its record
// then reads back with tapeBadObject again.
bool WithoutAPart(const GeometricItem& item) {
  auto* c = dynamic_cast<const MbIntersection*>(&item);
  return c != nullptr &&
         (!c->GetGuide() || !c->GetSurface1() || !c->GetSurface2() || !c->GetCurve1() || !c->GetCurve2());
}

// Top-level objects taken from one input, and the contours of a bounded surface used each.
constexpr int kMaxTopLevel = 16;
constexpr int kMaxContours = 4;

// The sag of the grids, polygons and steps: coarse enough that a well-formed seed stays quick in
// the instrumented build, fine enough that every walk takes many steps.
constexpr double kSag = 0.05;

// The moved and turned copy's change of place.
MbMatrix3D CopyPlace() {
  MbMatrix3D m;
  m.Rotate(MbAxis3D(MbCartPoint3D(0.3, -0.2, 0.1), MbVector3D(1, 2, 3)), 0.7);
  m.Move(MbVector3D(0.25, -0.5, 0.125));
  return m;
}

template <class T>
struct Released {
  void operator()(T* p) const {
    if (p) {
      ++p->useCount;
      p->Release();
    }
  }
};
template <class T>
using Held = std::unique_ptr<T, Released<T>>;

// Parameters of a range: its ends, inside, beyond, and values that are not numbers or not finite.
std::vector<double> Params(double a, double b) {
  return {a, b, 0.5 * (a + b), 0.25 * a + 0.75 * b, a - 1.0, b + 1.0, std::nan(""), HUGE_VAL};
}

void UseCurveLightly(MbCurve3D& c) {
  double a = c.GetTMin(), b = c.GetTMax();
  for (double t : {a, b, 0.5 * (a + b)}) {
    MbCartPoint3D p;
    MbVector3D d;
    double u = t;
    c.PointOn(u, p);
    u = t;
    c.FirstDer(u, d);
  }
  MbPolygon3D poly;
  c.CalculatePolygon(kSag, poly);
}

void UseCurve(MbCurve3D& c) {
  double a = c.GetTMin(), b = c.GetTMax();
  for (double t : Params(a, b)) {
    MbCartPoint3D p;
    MbVector3D d;
    double u = t;
    c.PointOn(u, p);
    u = t;
    c.FirstDer(u, d);
    u = t;
    c.SecondDer(u, d);
    u = t;
    c.ThirdDer(u, d);
    c._PointOn(t, p);
    (void)c.Curvature(t);
    (void)c.Step(t, kSag);
    (void)c.DeviationStep(t, Math3D::deviateSag);
  }
  MbCube box;
  c.AddYourGabaritTo(box);
  (void)c.GetLengthEvaluation();
  (void)c.GetMetricLength();
  MbBreakInfo breaks;
  (void)c.GetBreakInfo(breaks);
  double t = 0.0;
  c.NearPointProjection(MbCartPoint3D(1, 2, 3), t, false);
  MbPolygon3D poly;
  c.CalculatePolygon(kSag, poly);
  MbNurbs3D nurbs;
  (void)c.Nurbs(nurbs, true);

  std::unique_ptr<GeometricItem> copy(c.Duplicate());
  // A copy of the same class must be the same curve (a weighted spline's Duplicate is unweighted,
  // of another class, and is not compared).
  if (!copy) return;
  const GeometricItem& same = *copy;
  if (typeid(same) == typeid(c) && !SameItem(*copy, c)) std::abort();
  auto* moved = dynamic_cast<MbCurve3D*>(copy.get());
  if (!moved) return;
  moved->Transform(CopyPlace());
  double t1 = a, t2 = moved->GetTMin(), dist = 0.0;
  (void)c.NearestPoints(*moved, t1, t2, false, false, dist);
  SArray<double> t1s, t2s;
  (void)c.CurveIntersection(*moved, t1s, t2s);
}

// The parameter points of a surface at which it is evaluated: corners, inside, beyond, not finite.
std::vector<MbCartPoint> SurfaceParams(const MbSurface& s) {
  std::vector<double> us = Params(s.GetUMin(), s.GetUMax()), vs = Params(s.GetVMin(), s.GetVMax());
  std::vector<MbCartPoint> uv;
  for (size_t i = 0; i < us.size(); ++i) {
    uv.emplace_back(us[i], vs[i]);
    uv.emplace_back(us[i], vs[(i + 2) % vs.size()]);
  }
  return uv;
}

void Evaluate(const MbSurface& s) {
  for (const MbCartPoint& q : SurfaceParams(s)) {
    MbCartPoint3D p;
    MbVector3D d;
    double u = q.x, v = q.y;
    s.PointOn(u, v, p);
    u = q.x, v = q.y;
    s.DeriveU(u, v, d);
    u = q.x, v = q.y;
    s.DeriveV(u, v, d);
    u = q.x, v = q.y;
    s.DeriveUU(u, v, d);
    u = q.x, v = q.y;
    s.DeriveVV(u, v, d);
    u = q.x, v = q.y;
    s.DeriveUV(u, v, d);
    u = q.x, v = q.y;
    s.DeriveUUU(u, v, d);
    u = q.x, v = q.y;
    s.DeriveUUV(u, v, d);
    u = q.x, v = q.y;
    s.DeriveUVV(u, v, d);
    u = q.x, v = q.y;
    s.DeriveVVV(u, v, d);
    u = q.x, v = q.y;
    s.TangentU(u, v, d);
    u = q.x, v = q.y;
    s.TangentV(u, v, d);
    u = q.x, v = q.y;
    s.Normal(u, v, d);
    u = q.x, v = q.y;
    s.NormalU(u, v, d);
    u = q.x, v = q.y;
    s.NormalV(u, v, d);
    s._PointOn(q.x, q.y, p);
    s._DeriveUV(q.x, q.y, d);
    s._Normal(q.x, q.y, d);
    s._NormalD(q.x, q.y, 1.0, -0.5, d);
    (void)s.CurvatureU(q.x, q.y);
    (void)s.CurvatureV(q.x, q.y);
    (void)s.NormalCurvatureU(q.x, q.y);
    (void)s.NormalCurvatureV(q.x, q.y);
    (void)s.NormalCurvature(q.x, q.y, 0.6, 0.8);
    (void)s.StepU(q.x, q.y, kSag);
    (void)s.StepV(q.x, q.y, kSag);
    (void)s.DeviationStepU(q.x, q.y, Math3D::deviateSag);
    (void)s.DeviationStepV(q.x, q.y, Math3D::deviateSag);
    (void)s.IsPole(q.x, q.y);
    (void)s.PointClassification(q);
    double eps = 0.0;
    (void)s.DistanceToBorder(q, eps);
    (void)s.GetUParamToUnit(q.x, q.y);
  }
  for (int k = 0; k < 5; ++k) {
    MbCartPoint3D p;
    MbCartPoint uv;
    s.GetLimitPoint(k, p);
    s.GetLimitPoint(k, uv);
  }
  MbBreakInfo bu, bv;
  (void)s.GetBreakInfoU(bu);
  (void)s.GetBreakInfoV(bv);
  (void)s.GetUCount();
  (void)s.GetVCount();
  (void)s.IsPlanar();
  (void)s.GetRadius();
  MbAxis3D axis;
  (void)s.GetCylinderAxis(axis);
}

void Sample(MbSurface& s) {
  MbCube box;
  s.AddYourGabaritTo(box);
  MbCube fresh;
  s.CalculateGabarit(fresh);
  SArray<double> us, vs;
  s.GetTesselation(kSag, 0, s.GetUMin(), s.GetUMax(), s.GetVMin(), s.GetVMax(), us, vs);
  MbGrid grid;
  s.CalculateGrid(kSag, static_cast<MbeGridType>(0), grid, 1);
  MbMesh mesh;
  s.CalculateMesh(kSag, mesh);
  MbPolygon3D poly;
  double v = 0.5 * (s.GetVMin() + s.GetVMax());
  s.CalculatePolygon(s.GetUMin(), s.GetUMax(), v, 0, kSag, poly);
}

void Project(const MbSurface& s) {
  MbCartPoint3D centre(0, 0, 0);
  MbCube box;
  if (!s.gabarit.IsEmpty()) box = s.gabarit;
  if (!box.IsEmpty())
    centre = MbCartPoint3D(0.5 * (box.pmin.x + box.pmax.x), 0.5 * (box.pmin.y + box.pmax.y),
                           0.5 * (box.pmin.z + box.pmax.z));
  for (const MbCartPoint3D& p : {centre, MbCartPoint3D(1, 2, 3), MbCartPoint3D(-7, 0.5, 11)}) {
    double u = s.GetUMin(), v = s.GetVMin();
    (void)s.NearPointProjection(p, u, v, false);
    u = s.GetUMin(), v = s.GetVMin();
    (void)s.NearPointProjection(p, u, v, true);
    SArray<MbCartPoint> feet;
    s.PointProjection(p, feet, false);
    MbVector3D dir(0.2, 0.3, 1.0);
    SArray<MbCartPoint> hits;
    s.DirectPointProjection(p, dir, hits, false);
    (void)s.DistanceToPoint(p);
  }
}

// Iso-curves, the conversion to a spline surface and the line across the rectangle classified.
void Derive(MbSurface& s) {
  double um = 0.5 * (s.GetUMin() + s.GetUMax()), vm = 0.5 * (s.GetVMin() + s.GetVMax());
  Held<MbCurve3D> cu(s.CurveU(vm, nullptr));
  if (cu) UseCurveLightly(*cu);
  Held<MbCurve3D> cv(s.CurveV(um, nullptr));
  if (cv) UseCurveLightly(*cv);
  Held<MbSplineSurface> nurbs(s.Nurbs(true));
  if (nurbs) {
    MbCartPoint3D p;
    double u = um, v = vm;
    nurbs->PointOn(u, v, p);
    MbCube box;
    nurbs->AddYourGabaritTo(box);
  }
  MbLineSegment across(MbCartPoint(s.GetUMin(), s.GetVMin()), MbCartPoint(s.GetUMax(), s.GetVMax()));
  SArray<double> params;
  SArray<MbVector> shifts;
  (void)s.CurveClassification(across, params, shifts);
  SArray<double> borders;
  SArray<MbVector> borderShifts;
  (void)s.SurfaceBorderIntersection(across, borders, borderShifts);
  if (MbContour* contour = s.MakeContour(true)) {
    contour->AddRef();
    contour->Release();
  }
}

// A moved and turned copy: nearest points and distances of the pair, and the copy's iso-curve
// crossing this surface.
void Pair(MbSurface& s) {
  Held<MbSurface> copy(s.Duplicate());
  if (!copy) return;
  const GeometricItem& same = *copy;
  // A blend bound is never the same as another (its copy included): it stands for its edge.
  if (typeid(same) == typeid(s) && s.IsA() != gt_BlendBound && !copy->IsSame(s)) std::abort();
  copy->Transform(CopyPlace());
  double ua = s.GetUMin(), va = s.GetVMin(), ub = copy->GetUMin(), vb = copy->GetVMin(), dist = 0.0;
  (void)s.NearestPoints(*copy, ua, va, ub, vb, false, false, dist);
  ua = s.GetUMin(), va = s.GetVMin(), ub = copy->GetUMin(), vb = copy->GetVMin();
  (void)s.DistanceToSurface(*copy, ua, va, ub, vb);
  Held<MbCurve3D> iso(copy->CurveU(0.5 * (copy->GetVMin() + copy->GetVMax()), nullptr));
  if (!iso) return;
  double u = s.GetUMin(), v = s.GetVMin(), t = iso->GetTMin();
  (void)s.NearestPoints(*iso, u, v, t, false, false, dist);
  u = s.GetUMin(), v = s.GetVMin(), t = iso->GetTMin();
  (void)s.DistanceToCurve(*iso, u, v, t);
  SArray<MbCartPoint> uv;
  SArray<double> tt;
  s.CurveIntersection(*iso, uv, tt, false, false);
}

void UseContourOnSurface(MbContourOnSurface& c) {
  const MbSurface& s = c.GetSurface();
  for (const MbCartPoint& q : SurfaceParams(s)) {
    (void)c.PointClassification(q);
    (void)c.DistanceToBorder(q);
  }
  (void)c.Area();
  SArray<MbCartPoint> pairs;
  c.GetUPairs(0.5 * (s.GetVMin() + s.GetVMax()), pairs);
  SArray<MbCartPoint> poly;
  (void)c.CreatePoly(kSag, 0, poly);
}

void UseBounded(MbCurveBoundedSurface& s) {
  SArray<MbCartPoint> pairs;
  (void)s.GetUPairs(0.5 * (s.GetVMin() + s.GetVMax()), pairs);
  pairs.Flush();
  (void)s.GetVPairs(0.5 * (s.GetUMin() + s.GetUMax()), pairs);
  for (int i = 0; i < std::min(s.GetCurvesCount(), kMaxContours); ++i) {
    MbContourOnSurface* c = s.GetCurve(i);
    if (c) {
      UseCurveLightly(*c);
      UseContourOnSurface(*c);
    }
  }
}

void UseSurface(MbSurface& s) {
  Evaluate(s);
  Sample(s);
  Project(s);
  Derive(s);
  Pair(s);
  if (auto* bounded = dynamic_cast<MbCurveBoundedSurface*>(&s)) UseBounded(*bounded);
}

// A curve on a surface: a surface curve, a contour on a surface or an intersection curve.
bool OnSurface(const MbCurve3D& c) {
  return dynamic_cast<const MbSurfaceCurve*>(&c) || dynamic_cast<const MbContourOnSurface*>(&c) ||
         dynamic_cast<const MbSurfaceIntersectionCurve*>(&c);
}

// A blended edge read without a surface or its spine, or without the section solver it needs, is
// stored as it is and reports the same damage (tapeBadObject) each time it is read again; so is
// the empty edge of a bound read without its edge.
bool KeepsBlendDamage(const TapeBase* obj) {
  const auto* e = dynamic_cast<const MbBlendedEdge*>(obj);
  if (const auto* bound = dynamic_cast<const MbBlendBound*>(obj)) e = &bound->GetBlendedEdge();
  if (e == nullptr) return false;
  if (e->GetSurfaceOne() == nullptr || e->GetSurfaceTwo() == nullptr || e->GetSpine() == nullptr) return true;
  return e->GetSectionFun() == nullptr && std::fabs(e->GetRadiusOne()) > Math3D::absEpsilon;
}

// A projection curve read without one of its parts keeps the others and is written with them: its
// record lacks the same parts and reads back with tapeBadObject again, as every record of a
// projection curve that lacks a part must.
bool KeepsProjectionDamage(const TapeBase* obj) {
  const auto* c = dynamic_cast<const MbProjCurve*>(obj);
  return c != nullptr && (!c->GetSurfacePtr() || !c->GetSpaceCurvePtr() || !c->GetUVCurvePtr());
}

bool AnyRegistered(const reader& r, bool (*keeps)(const TapeBase*)) {
  for (uint32_t i = 0; i < r.RegisteredCount(); ++i)
    if (keeps(r.RegisteredObject(i))) return true;
  return false;
}

// The stream of the objects, each held by the caller (use count 1 at least) and flagged shared as
// the first write flags them.
std::vector<uint8_t> Written(const std::vector<GeometricItem*>& objects) {
  writer w;
  for (GeometricItem* item : objects) {
    item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(item);
  }
  return w.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<GeometricItem*> items;
  bool blendDamage = false;
  uint32_t firstError = 0;
  {
    reader r(data, size);
    for (int i = 0; i < kMaxTopLevel && r.Good() && r.BytesLeft() > 0; ++i) {
      TapeBase* got = r.readObjectPointer();
      auto* item = dynamic_cast<GeometricItem*>(got);
      if (!dynamic_cast<MbSurface*>(item) && !dynamic_cast<MbCurve3D*>(item)) {
        r.Discard(got);
        continue;
      }
      // An object met again (a back reference) is held once.
      if (std::find(items.begin(), items.end(), item) != items.end()) continue;
      ++item->useCount;
      items.push_back(item);
    }
    for (uint32_t i = 0; i < r.RegisteredCount() && !blendDamage; ++i)
      blendDamage = KeepsBlendDamage(r.RegisteredObject(i));
    firstError = r.ErrorWord();
  }
  for (GeometricItem* item : items) {
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      UseSurface(*s);
    } else if (auto* c = dynamic_cast<MbCurve3D*>(item)) {
      if (OnSurface(*c)) {
        UseCurve(*c);
        if (auto* contour = dynamic_cast<MbContourOnSurface*>(c)) UseContourOnSurface(*contour);
      } else {
        UseCurveLightly(*c);
      }
    }
  }

  writer w;
  for (GeometricItem* item : items) {
    item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(item);
  }
  if (!w.Good()) std::abort(); // the writer refused what the reader handed out
  {
    reader back(w.Bytes().data(), w.Bytes().size());
    std::vector<GeometricItem*> copies;
    for (GeometricItem* item : items) {
      TapeBase* got = back.readObjectPointer();
      auto* copy = dynamic_cast<GeometricItem*>(got);
      if (!copy || !SameItem(*copy, *item)) std::abort(); // our own output reads back as another object
      ++copy->useCount; // held as the item is, so that it is flagged as the item was when written
      copies.push_back(copy);
    }
    uint32_t allowed = tapeNoFailureMask | tapeEndOfData;
    if (blendDamage) allowed |= tapeBadObject;
    for (const GeometricItem* item : items)
      if (WithoutAPart(*item)) allowed |= tapeBadObject;
    // The damage of a projection curve that lacks a part is reported again by its read-back. It
    // is accepted only when the first read reported it too and the read-back writes the very
    // bytes that were read back: nothing was lost or changed on the way. (The error word does not
    // say which object set a bit: other damage of the same kind in the same stream passes too.)
    if ((back.ErrorWord() & tapeBadObject) != 0 && (firstError & tapeBadObject) != 0 &&
        AnyRegistered(back, KeepsProjectionDamage)) {
      if (Written(copies) != w.Bytes()) std::abort(); // the read-back writes another stream
      allowed |= tapeBadObject;
    }
    if ((back.ErrorWord() & ~allowed) != 0) std::abort();
    for (GeometricItem* copy : copies) copy->Release();
  }
  for (GeometricItem* item : items) item->Release();
  return 0;
}

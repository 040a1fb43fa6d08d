// The offset surface's conversion into a spline surface: exact copies of elementary bases resized
// by the distance, new surfaces of the basis's kind built on the offset's own lines, and for the
// rest rows and columns interpolated through the offset's points at parameters chosen from its
// iso-lines.
#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/array2.h"
#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/curve/functions.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/extrusion_surface.h"
#include "vw3surf/swept/fillet_surface.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3surf/swept/revolution_surface.h"

namespace {

constexpr int kOrder = 4;
constexpr int kRefinementRounds = 3;
// Every eighth iso-line across gives the parameters of the other direction.
constexpr unsigned kAcrossStep = 8;

// One use count held for a scope and given back without deleting: the surface curves built on
// the offset hold and release it, which must not delete an offset nobody else holds.
class CountHold {
public:
  explicit CountHold(GeometricItem& item) : held(item) { ++held.useCount; }
  ~CountHold() { --held.useCount; }
  CountHold(const CountHold&) = delete;
  CountHold& operator=(const CountHold&) = delete;

private:
  GeometricItem& held;
};

// The iso-line of s at the fixed parameter c from a to b, its parameter running over [a, b]:
// along u (v = c) or along v (u = c). New, use count 0; it holds s.
MbSurfaceCurve* IsoLine(const MbSurface& s, bool alongU, double c, double a, double b) {
  MbLineSegment* line = alongU ? new MbLineSegment(MbCartPoint(a, c), MbCartPoint(b, c))
                               : new MbLineSegment(MbCartPoint(c, a), MbCartPoint(c, b));
  MbReparamCurve* run = new MbReparamCurve(*line, a, b);
  return new MbSurfaceCurve(s, *run, true);
}

// The interpolation parameters of an iso-line, appended to lists as a new set; false when fewer
// than two come out.
bool SampleIso(const MbSurface& s, bool alongU, double c, double a, double b, double eps,
               PArray<SArray<double>>& lists) {
  std::unique_ptr<MbSurfaceCurve> curve(IsoLine(s, alongU, c, a, b));
  std::unique_ptr<SArray<double>> params(new SArray<double>(0, 16));
  SArray<MbCartPoint3D> points;
  bool closed = false;
  CrtIntrpltnPr(kRefinementRounds, eps, *curve, points, *params, closed);
  const bool ok = params->Count() > 1;
  lists.Add(params.release());
  return ok;
}

bool Merge(PArray<SArray<double>>& lists, SArray<double>& result) {
  return CreateStepParams(lists, result) && result.Count() > 1;
}

// The open cubic row of s along u at v through the points at every u of U, with s's u derivatives
// at U's ends.
bool RowAt(const MbSurface& s, const SArray<double>& U, double v, MbNurbs3D& row) {
  SArray<MbCartPoint3D> q(U.Count(), 1);
  for (unsigned k = 0; k < U.Count(); ++k) {
    MbCartPoint3D p;
    s._PointOn(U[k], v, p);
    q.Add(p);
  }
  MbVector3D d0, d1;
  s._DeriveU(U[0], v, d0);
  s._DeriveU(U[U.Count() - 1], v, d1);
  return row.CreateNURBS4(q, U, d0, d1, false, true, true);
}

// The bicubic surface of rows at every v of V, their control points interpolated along v.
MbSplineSurface* RowsAndColumns(const MbSurface& s, const SArray<double>& U, const SArray<double>& V) {
  std::vector<SArray<MbCartPoint3D>> columns;
  SArray<double> uKnots, vKnots;
  for (unsigned r = 0; r < V.Count(); ++r) {
    MbNurbs3D row;
    if (!RowAt(s, U, V[r], row)) return nullptr;
    if (r == 0) columns.assign(row.pointList.Count(), SArray<MbCartPoint3D>(V.Count(), 1));
    if (row.pointList.Count() != columns.size()) return nullptr;
    for (unsigned c = 0; c < columns.size(); ++c) columns[c].Add(row.pointList[c]);
    uKnots = row.knots;
  }
  if (columns.empty()) return nullptr;
  Array2<MbCartPoint3D> net;
  Array2<double> weights;
  for (unsigned c = 0; c < columns.size(); ++c) {
    MbNurbs3D column;
    if (!column.CreateNURBS4(columns[c], V, false)) return nullptr;
    if (c == 0) {
      net.SetSize(column.pointList.Count(), unsigned(columns.size()));
      weights.SetSize(column.pointList.Count(), unsigned(columns.size()));
    }
    if (column.pointList.Count() != net.RowCount()) return nullptr;
    for (unsigned r = 0; r < net.RowCount(); ++r) {
      net(r, c) = column.pointList[r];
      weights(r, c) = 1.0;
    }
    vKnots = column.knots;
  }
  return new MbSplineSurface(kOrder, kOrder, false, false, net, weights, uKnots, vKnots);
}

// A surface of two control rows straight in v between va and vb.
MbSplineSurface* TwoRows(const MbNurbs3D& row0, const MbNurbs3D& row1, double va, double vb) {
  const unsigned n = unsigned(row0.pointList.Count());
  if (n == 0 || row1.pointList.Count() != n || row0.weights.Count() != n || row1.weights.Count() != n)
    return nullptr;
  Array2<MbCartPoint3D> net;
  Array2<double> weights;
  net.SetSize(2, n);
  weights.SetSize(2, n);
  for (unsigned c = 0; c < n; ++c) {
    net(0, c) = row0.pointList[c];
    net(1, c) = row1.pointList[c];
    weights(0, c) = row0.weights[c];
    weights(1, c) = row1.weights[c];
  }
  SArray<double> vKnots(4, 1);
  vKnots.Add(va);
  vKnots.Add(va);
  vKnots.Add(vb);
  vKnots.Add(vb);
  return new MbSplineSurface(row1.order, 2, false, false, net, weights, row1.knots, vKnots);
}

// Null for a surface its constructor left empty.
MbSplineSurface* Filled(MbSplineSurface* s) {
  if (s != nullptr && s->GetUDegree() == 0) {
    delete s;
    return nullptr;
  }
  return s;
}

// The copy of an elementary basis is the offset where its points agree with the offset's on a
// grid over the range (the placement and normal orientation are then as the radius rule assumed).
bool AgreesWithOffset(const MbSurface& offset, const MbSurface& copy, double ua, double ub, double va,
                      double vb) {
  constexpr int kSteps = 4;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; j <= kSteps; ++j) {
      const double u = ua + (ub - ua) * i / kSteps, v = va + (vb - va) * j / kSteps;
      MbCartPoint3D p, q;
      offset._PointOn(u, v, p);
      copy._PointOn(u, v, q);
      const double size = 1.0 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
      if (!(p.DistanceToPoint(q) <= Math3D::lengthEpsilon * size)) return false;
    }
  return true;
}

// The distance from the axis, centre or tube centre after the offset: the radius r moved by d
// times the component of the unit normal n along the unit direction away from it, e (for a
// negative radius e points back to it). False when the moved radius crosses to the other side or
// comes within Math3D::lengthEpsilon of it.
bool MovedRadius(double r, double d, const MbVector3D& n, const MbVector3D& e, double& result) {
  result = r + d * (n * e);
  const double side = r < 0.0 ? -result : result;
  return std::isfinite(result) && side >= Math3D::lengthEpsilon;
}

MbVector3D Radial(const MbPlacement3D& place, double u) {
  return place.axisX * std::cos(u) + place.axisY * std::sin(u);
}

// The conversion of a resized copy, released afterwards; the generic one when the copy is not the
// offset.
MbSplineSurface* CopyNurbs(MbOffsetSurface& offset, MbSurface* copy, double ua, double ub, double va,
                           double vb, bool flag, bool& generic) {
  generic = false;
  if (copy == nullptr) return nullptr;
  ++copy->useCount;
  MbSplineSurface* result = nullptr;
  if (AgreesWithOffset(offset, *copy, ua, ub, va, vb))
    result = copy->Nurbs(ua, ub, va, vb, flag);
  else
    generic = true;
  copy->Release();
  return result;
}

} // namespace

MbSplineSurface* MbOffsetSurface::Nurbs(double ua, double ub, double va, double vb, bool flag) {
  if (standIn) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub)) return nullptr;
  if (!CheckExParamRgn(vmin, vmax, vclosed, va, vb)) return nullptr;
  switch (basis->GetSurface().IsA()) {
  case gt_Plane:
    return CasePlane(ua, ub, va, vb, flag);
  case gt_ConeSurface:
    return CaseCone(ua, ub, va, vb, flag);
  case gt_CylinderSurface:
    return CaseCylinder(ua, ub, va, vb, flag);
  case gt_SphereSurface:
    return CaseSphere(ua, ub, va, vb, flag);
  case gt_TorusSurface:
    return CaseTorus(ua, ub, va, vb, flag);
  case gt_ExtrusionSurface:
    return CaseExtrusion(ua, ub, va, vb, flag);
  case gt_RevolutionSurface:
    return CaseRevolution(ua, ub, va, vb, flag);
  case gt_EvolutionSurface:
  case gt_ExactionSurface:
  case gt_ExpansionSurface:
    return CaseSwept(ua, ub, va, vb, flag);
  case gt_RuledSurface:
  case gt_SectorSurface:
  case gt_ChamferSurface:
    return CaseLine(ua, ub, va, vb, flag);
  case gt_SplineSurface:
    return CaseSpline(ua, ub, va, vb, flag);
  case gt_LoftedSurface:
    return CaseLofted(ua, ub, va, vb, flag);
  case gt_FilletSurface:
    return CaseFillets(ua, ub, va, vb, flag);
  default:
    return MbSurface::Nurbs(ua, ub, va, vb, flag);
  }
}

MbSplineSurface* MbOffsetSurface::CasePlane(double ua, double ub, double va, double vb, bool flag) {
  // K is the held basis or the basis of the held surface; its conversion changes nothing of it.
  MbSurface& k = const_cast<MbSurface&>(basis->GetSurface());
  if (k.IsA() != gt_Plane) return MbSurface::Nurbs(ua, ub, va, vb, flag);
  MbSplineSurface* s = k.Nurbs(ua, ub, va, vb, flag);
  if (s == nullptr) return nullptr;
  MbVector3D n;
  basis->_Normal(ua, va, n);
  s->Move(n * distance);
  return s;
}

MbSplineSurface* MbOffsetSurface::CaseCylinder(double ua, double ub, double va, double vb, bool flag) {
  const MbCylinderSurface* k = dynamic_cast<const MbCylinderSurface*>(&basis->GetSurface());
  if (k == nullptr || k->CheckType() != 'N') return MbSurface::Nurbs(ua, ub, va, vb, flag);
  const double um = (ua + ub) / 2, vm = (va + vb) / 2;
  MbVector3D n;
  k->_Normal(um, vm, n);
  double r = 0.0;
  if (!MovedRadius(k->GetRadius(), distance, n, Radial(k->GetPlacement(), um), r)) return nullptr;
  MbCylinderSurface* copy = static_cast<MbCylinderSurface*>(k->Duplicate());
  copy->SetRadius(r);
  bool generic = false;
  MbSplineSurface* result = CopyNurbs(*this, copy, ua, ub, va, vb, flag, generic);
  return generic ? MbSurface::Nurbs(ua, ub, va, vb, flag) : result;
}

MbSplineSurface* MbOffsetSurface::CaseSphere(double ua, double ub, double va, double vb, bool flag) {
  const MbSphereSurface* k = dynamic_cast<const MbSphereSurface*>(&basis->GetSurface());
  if (k == nullptr || k->CheckType() != 'N') return MbSurface::Nurbs(ua, ub, va, vb, flag);
  const double um = (ua + ub) / 2, vm = (va + vb) / 2;
  const MbPlacement3D& place = k->GetPlacement();
  MbVector3D n;
  k->_Normal(um, vm, n);
  const MbVector3D e = Radial(place, um) * std::cos(vm) + place.axisZ * std::sin(vm);
  double r = 0.0;
  if (!MovedRadius(k->GetRadius(), distance, n, e, r)) return nullptr;
  MbSphereSurface* copy = static_cast<MbSphereSurface*>(k->Duplicate());
  copy->SetRadius(r);
  bool generic = false;
  MbSplineSurface* result = CopyNurbs(*this, copy, ua, ub, va, vb, flag, generic);
  return generic ? MbSurface::Nurbs(ua, ub, va, vb, flag) : result;
}

MbSplineSurface* MbOffsetSurface::CaseTorus(double ua, double ub, double va, double vb, bool flag) {
  const MbTorusSurface* k = dynamic_cast<const MbTorusSurface*>(&basis->GetSurface());
  if (k == nullptr || k->CheckType() != 'N' || !(k->GetMinorRadius() > 0.0))
    return MbSurface::Nurbs(ua, ub, va, vb, flag);
  const double um = (ua + ub) / 2, vm = (va + vb) / 2;
  const MbPlacement3D& place = k->GetPlacement();
  MbVector3D n;
  k->_Normal(um, vm, n);
  const MbVector3D e = Radial(place, um) * std::cos(vm) + place.axisZ * std::sin(vm);
  const double minor = k->GetMinorRadius();
  double r = 0.0;
  if (!MovedRadius(minor, distance, n, e, r)) return nullptr;
  // The torus's own offset sets the minor radius (with the sign of its handedness on unit axes)
  // and narrows the v limits where the tube reaches the axis.
  std::unique_ptr<MbTorusSurface> same(static_cast<MbTorusSurface*>(k->Duplicate()));
  MbSurface* copy = same->Offset(place.left ? minor - r : r - minor, false);
  bool generic = false;
  MbSplineSurface* result = CopyNurbs(*this, copy, ua, ub, va, vb, flag, generic);
  return generic ? MbSurface::Nurbs(ua, ub, va, vb, flag) : result;
}

MbSplineSurface* MbOffsetSurface::CaseCone(double ua, double ub, double va, double vb, bool flag) {
  const MbConeSurface* k = dynamic_cast<const MbConeSurface*>(&basis->GetSurface());
  if (k == nullptr || k->CheckType() != 'N') return MbSurface::Nurbs(ua, ub, va, vb, flag);
  const double um = (ua + ub) / 2, vm = (va + vb) / 2;
  const MbPlacement3D& place = k->GetPlacement();
  // The normal's components across and along the axis are the same everywhere on a cone: the
  // sections grow by d times the first, the origin slides by d times the second.
  MbVector3D n;
  k->_Normal(um, vm, n);
  const double across = n * Radial(place, um), along = n * place.axisZ;
  const double r = k->GetRadius() + distance * across;
  if (!std::isfinite(r)) return nullptr;
  MbConeSurface* copy = static_cast<MbConeSurface*>(k->Duplicate());
  copy->Move(place.axisZ * (distance * along));
  copy->SetRadius(r);
  bool generic = false;
  MbSplineSurface* result = CopyNurbs(*this, copy, ua, ub, va, vb, flag, generic);
  return generic ? MbSurface::Nurbs(ua, ub, va, vb, flag) : result;
}

MbSplineSurface* MbOffsetSurface::CaseExtrusion(double ua, double ub, double va, double vb, bool) {
  const MbExtrusionSurface* k = dynamic_cast<const MbExtrusionSurface*>(&basis->GetSurface());
  if (k == nullptr) return nullptr;
  CountHold hold(*this);
  const double w0 = k->GetVMin(), w1 = k->GetVMax();
  if (!(std::fabs(w1 - w0) > Math3D::paramRegion)) return nullptr;
  PArray<SArray<double>> lists(1, 1, true);
  SArray<double> U;
  if (!SampleIso(*this, true, w0, ua, ub, Math::LengthEps, lists) || !Merge(lists, U)) return nullptr;
  MbNurbs3D g;
  if (!RowAt(*this, U, w0, g)) return nullptr;
  // The normal of an extrusion does not change along v: the offset's rows are translates.
  const MbVector3D motion = k->GetDirection() * (k->GetDistance() / (w1 - w0));
  MbNurbs3D rows[2] = {g, g};
  const double at[2] = {va, vb};
  for (int i = 0; i < 2; ++i) {
    const MbVector3D t = motion * (at[i] - w0);
    if (std::fabs(t.x) > Math3D::lengthEpsilon || std::fabs(t.y) > Math3D::lengthEpsilon ||
        std::fabs(t.z) > Math3D::lengthEpsilon)
      for (unsigned c = 0; c < rows[i].pointList.Count(); ++c) rows[i].pointList[c] += t;
  }
  return Filled(TwoRows(rows[0], rows[1], va, vb));
}

MbSplineSurface* MbOffsetSurface::CaseRevolution(double ua, double ub, double va, double vb, bool flag) {
  const MbRevolutionSurface* k = dynamic_cast<const MbRevolutionSurface*>(&basis->GetSurface());
  if (k == nullptr) return nullptr;
  CountHold hold(*this);
  PArray<SArray<double>> lists(1, 1, true);
  SArray<double> U;
  if (!SampleIso(*this, true, 0.0, ua, ub, Math::LengthEps, lists) || !Merge(lists, U)) return nullptr;
  MbNurbs3D* form = new MbNurbs3D();
  ++form->useCount;
  MbSplineSurface* result = nullptr;
  if (RowAt(*this, U, 0.0, *form)) {
    // The normal at v = 0 lies in the meridian plane: the offset turns the offset form curve.
    MbRevolutionSurface* turned =
        new MbRevolutionSurface(*form, k->GetAxis(), k->GetVMin(), k->GetVMax(), true);
    ++turned->useCount;
    result = turned->Nurbs(ua, ub, va, vb, flag);
    turned->Release();
  }
  form->Release();
  return result;
}

MbSplineSurface* MbOffsetSurface::CaseSwept(double ua, double ub, double va, double vb, bool) {
  CountHold hold(*this);
  PArray<SArray<double>> first(1, 1, true);
  SArray<double> U;
  if (!SampleIso(*this, true, va, ua, ub, Math::LengthEps, first) || !Merge(first, U)) return nullptr;
  const unsigned p = U.Count();
  const unsigned g = (uclosed && p > 2) ? p - 2 : p - 1;
  PArray<SArray<double>> lists(4, 4, true);
  for (unsigned i = 0; i < g; i += kAcrossStep)
    if (!SampleIso(*this, false, U[i], va, vb, Math::LengthEps, lists)) return nullptr;
  if (!SampleIso(*this, false, U[g], va, vb, Math::LengthEps, lists)) return nullptr;
  SArray<double> V;
  if (!Merge(lists, V)) return nullptr;
  return Filled(RowsAndColumns(*this, U, V));
}

MbSplineSurface* MbOffsetSurface::CaseLine(double ua, double ub, double va, double vb, bool flag) {
  CountHold hold(*this);
  PArray<SArray<double>> lists(2, 1, true);
  SArray<double> U;
  if (!SampleIso(*this, true, va, ua, ub, Math::LengthEps, lists) ||
      !SampleIso(*this, true, vb, ua, ub, Math::LengthEps, lists) || !Merge(lists, U))
    return nullptr;
  MbNurbs3D row0, row1;
  if (!RowAt(*this, U, va, row0) || !RowAt(*this, U, vb, row1)) return nullptr;
  // The offset of a ruled surface is straight in v only where the basis normal keeps along the
  // ruling (a developable basis); otherwise the rows cannot carry it and the generic conversion
  // does.
  const double vm = (va + vb) / 2;
  for (unsigned k = 0; k < U.Count(); ++k) {
    MbCartPoint3D a, b, m;
    _PointOn(U[k], va, a);
    _PointOn(U[k], vb, b);
    _PointOn(U[k], vm, m);
    const double size = 1.0 + std::fabs(m.x) + std::fabs(m.y) + std::fabs(m.z);
    const MbCartPoint3D mid((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    if (!(mid.DistanceToPoint(m) <= Math3D::approxEpsilon * size))
      return MbSurface::Nurbs(ua, ub, va, vb, flag);
  }
  return Filled(TwoRows(row0, row1, va, vb));
}

namespace {

// The parameters of the iso-lines across one direction of a spline basis, one at each distinct
// knot from the minimum on (the knots beyond the maximum not when the direction is closed).
bool KnotWalk(const MbSurface& offset, bool alongU, const SArray<double>& knots, double tmin, double tmax,
              bool closed, double a, double b, SArray<double>& result) {
  PArray<SArray<double>> lists(knots.Count() + 1, 1, true);
  double t = tmin;
  unsigned next = 0;
  for (unsigned guard = 0; guard <= knots.Count(); ++guard) {
    if (!std::isfinite(t) || (closed && t > tmax - Math3D::paramRegion && guard > 0)) break;
    // An iso-line across the sampled direction: along u for the v parameters, and so on.
    if (!SampleIso(offset, !alongU, t, a, b, Math::LengthEps, lists)) return false;
    const double floor = t + Math3D::paramRegion;
    while (next < knots.Count() && !(knots[next] >= floor)) ++next;
    if (next == knots.Count()) break;
    t = knots[next];
  }
  return Merge(lists, result);
}

} // namespace

MbSplineSurface* MbOffsetSurface::CaseSpline(double ua, double ub, double va, double vb, bool) {
  const MbSplineSurface* k = dynamic_cast<const MbSplineSurface*>(&basis->GetSurface());
  if (k == nullptr) return nullptr;
  CountHold hold(*this);
  SArray<double> U, V;
  // Iso-lines at u knots (along v) give the v parameters; at v knots (along u) the u ones.
  if (!KnotWalk(*this, false, k->GetUKnots(), k->GetUMin(), k->GetUMax(), k->IsUClosed(), va, vb, V) ||
      !KnotWalk(*this, true, k->GetVKnots(), k->GetVMin(), k->GetVMax(), k->IsVClosed(), ua, ub, U))
    return nullptr;
  return Filled(RowsAndColumns(*this, U, V));
}

MbSplineSurface* MbOffsetSurface::CaseLofted(double ua, double ub, double va, double vb, bool) {
  const MbLoftedSurface* k = dynamic_cast<const MbLoftedSurface*>(&basis->GetSurface());
  if (k == nullptr) return nullptr;
  if (!CheckExParamRgn(umin, umax, uclosed, ua, ub) || !CheckExParamRgn(vmin, vmax, vclosed, va, vb))
    return nullptr;
  CountHold hold(*this);
  const double eps = Math3D::approxEpsilon;
  // u parameters: the iso-lines at va, at the sections inside the range and at vb.
  PArray<SArray<double>> uLists(8, 8, true);
  if (!SampleIso(*this, true, va, ua, ub, eps, uLists)) return nullptr;
  const SArray<double>& sections = k->GetParams();
  const unsigned m = sections.Count();
  if (m > 1) {
    const double period = vmax - vmin;
    double w1 = va, w2 = vb;
    if (vclosed && period > Math3D::paramRegion) {
      w1 -= std::floor((w1 - vmin) / period) * period;
      w2 -= std::floor((w2 - vmin) / period) * period;
    }
    int firstIndex = 0, lastIndex = -1;
    TrimmedKnots(Math3D::paramEpsilon, sections, w1, w2, k->IsVClosed(), firstIndex, lastIndex);
    const double span = sections[m - 1] - sections[0];
    for (int i = std::max(firstIndex, 0); i <= lastIndex && i < int(2 * m); ++i) {
      const unsigned idx = unsigned(i);
      if (idx == m - 1 && k->IsVClosed()) continue;
      const double c = idx < m ? sections[idx] : sections[idx - (m - 1)] + span;
      if (!SampleIso(*this, true, c, ua, ub, eps, uLists)) return nullptr;
    }
  }
  if (!SampleIso(*this, true, vb, ua, ub, eps, uLists)) return nullptr;
  SArray<double> U, V;
  if (!Merge(uLists, U)) return nullptr;
  const unsigned p = U.Count();
  PArray<SArray<double>> vLists(4, 4, true);
  for (unsigned i = 0; i < p; i += kAcrossStep)
    if (!SampleIso(*this, false, U[i], va, vb, eps, vLists)) return nullptr;
  if (!Merge(vLists, V)) return nullptr;
  const unsigned q = V.Count();

  // Columns along v at every u, and the curves of the u derivatives at both ends.
  SArray<MbCartPoint3D> points(q, 1);
  auto column = [&](double u, bool derivative, MbNurbs3D& curve) {
    points.Flush();
    for (unsigned j = 0; j < q; ++j) {
      MbVector3D d;
      MbCartPoint3D pt;
      if (derivative) {
        _DeriveU(u, V[j], d);
        pt = MbCartPoint3D(d.x, d.y, d.z);
      } else {
        _PointOn(u, V[j], pt);
      }
      points.Add(pt);
    }
    MbVector3D e0, e1;
    if (derivative) {
      _DeriveUV(u, V[0], e0);
      _DeriveUV(u, V[q - 1], e1);
    } else {
      _DeriveV(u, V[0], e0);
      _DeriveV(u, V[q - 1], e1);
    }
    return curve.CreateNURBS4(points, V, e0, e1, false, true, true);
  };
  std::vector<SArray<MbCartPoint3D>> lists;
  SArray<double> vKnots;
  for (unsigned i = 0; i < p; ++i) {
    MbNurbs3D curve;
    if (!column(U[i], false, curve)) return nullptr;
    if (i == 0) lists.assign(curve.pointList.Count(), SArray<MbCartPoint3D>(p, 1));
    if (curve.pointList.Count() != lists.size()) return nullptr;
    for (unsigned j = 0; j < lists.size(); ++j) lists[j].Add(curve.pointList[j]);
    vKnots = curve.knots;
  }
  MbNurbs3D start, end;
  if (!column(U[0], true, start) || !column(U[p - 1], true, end) || start.pointList.Count() != lists.size() ||
      end.pointList.Count() != lists.size())
    return nullptr;
  // Rows along u through each list with the cross derivatives as end conditions.
  Array2<MbCartPoint3D> net;
  Array2<double> weights;
  SArray<double> uKnots;
  for (unsigned j = 0; j < lists.size(); ++j) {
    const MbCartPoint3D& a = start.pointList[j];
    const MbCartPoint3D& b = end.pointList[j];
    MbNurbs3D row;
    if (!row.CreateNURBS4(lists[j], U, MbVector3D(a.x, a.y, a.z), MbVector3D(b.x, b.y, b.z), false, true,
                          true))
      return nullptr;
    if (j == 0) {
      net.SetSize(unsigned(lists.size()), row.pointList.Count());
      weights.SetSize(unsigned(lists.size()), row.pointList.Count());
    }
    if (row.pointList.Count() != net.ColumnCount()) return nullptr;
    for (unsigned c = 0; c < net.ColumnCount(); ++c) {
      net(j, c) = row.pointList[c];
      weights(j, c) = 1.0;
    }
    uKnots = row.knots;
  }
  return Filled(new MbSplineSurface(kOrder, kOrder, false, false, net, weights, uKnots, vKnots));
}

MbSplineSurface* MbOffsetSurface::CaseFillets(double ua, double ub, double va, double vb, bool flag) {
  const MbFilletSurface* k = dynamic_cast<const MbFilletSurface*>(&basis->GetSurface());
  if (k == nullptr) return nullptr;
  CountHold hold(*this);
  const double m = (k->GetUMin() + k->GetUMax()) / 2;
  MbCartPoint3D c, q;
  MbVector3D n;
  k->GetCentrePoint(m, c);
  k->_PointOn(m, 0.0, q);
  k->_Normal(m, 0.0, n);
  // Away from the ball centre the offset grows the ball: the new distances are negated.
  const bool away = (q - c) * n > 0.0;
  double r[2];
  for (int i = 0; i < 2; ++i) {
    const double side = std::fabs(k->GetDistance(i == 0));
    r[i] = away ? -(side + distance) : side - distance;
  }
  MbSurfaceCurve* first = IsoLine(*this, true, 0.0, ua, ub);
  MbSurfaceCurve* second = IsoLine(*this, true, 1.0, ua, ub);
  MbFilletSurface* fillet = new MbFilletSurface(*first, *second, r[0], r[1]);
  ++fillet->useCount;
  MbSplineSurface* result = fillet->Nurbs(ua, ub, va, vb, flag);
  fillet->Release();
  return result;
}
